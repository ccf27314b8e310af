#pragma once

// The real main window over a scratch start folder, with the windows a test
// registers made before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>

#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/marco_datos.h"
#include "model/data_file.h"
#include "shell/window_fixture.h"
#include "shell/window_waits.h"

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
    zw::testing::FitOnScreen(main, {1200, 800});
    main.show();
    main.ShowDataFrame(0);
    QApplication::processEvents();
    return file;
}

struct ProgramWindowTest : WindowFixture {
    // Registers the windows, then makes the program and its main window with
    // the hidden data-entry frame of start-up.
    void Start(const std::function<void()>& registerWindows)
    {
        MakeWindow(dir.path(), registerWindows);
        if (HasFatalFailure())
            return;
        main->CreateHiddenDataFrame();
    }
    // Registers the data-entry frame and the department planning, shows the
    // example school in the window and answers the frame showing it.
    TMarcoDatos* StartWithExampleSchool()
    {
        Start([] {
            RegisterDataFrame();
            RegisterDepartmentPlanning();
        });
        if (HasFatalFailure())
            return nullptr;
        ShowExampleSchool(*main, dir);
        return qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
    }
};

} // namespace zw::test
