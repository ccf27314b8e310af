#pragma once

// The real main window over a scratch start folder, with the windows a test
// registers made before it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"

namespace zw::test {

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
