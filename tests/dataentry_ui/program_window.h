#pragma once

// The real main window over a scratch start folder, with the windows a test
// registers made before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>

#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/frames.h"
#include "model/data_file.h"
#include "shell/ui/main_form.h"

namespace zw::test {

// A copy of the example school (so that saving writes nothing of the
// sources) read into the program and shown in its window with the
// data-entry frame; the copy's path.
inline std::string ShowExampleSchool(TMainForm& main, const dbf::testing::TempDir& dir)
{
    const std::string file = dir.File("ejemplo.dat");
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file);
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"));
    EXPECT_EQ(Leer(main.program.model, file), 1);
    main.resize(1200, 800);
    main.show();
    main.ShowDataFrame(0);
    QApplication::processEvents();
    return file;
}

struct ProgramWindowTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    // Registers the windows, then makes the program and its main window with
    // the hidden data-entry frame of start-up.
    void Start(const std::function<void()>& registerWindows)
    {
        zw::testing::QtApp();
        Windows() = {};
        registerWindows();
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        main->CreateHiddenDataFrame();
    }
    void TearDown() override
    {
        if (program)
            program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
    }
};

} // namespace zw::test
