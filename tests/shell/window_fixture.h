#pragma once

// The real main window over a scratch folder: what the window tests of every
// folder start from and leave behind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"

namespace zw::test {

struct WindowFixture : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    // Registers the windows, then makes the program over the start folder
    // `start` and its main window.
    void MakeWindow(const std::string& start, const std::function<void()>& registerWindows)
    {
        zw::testing::QtApp();
        Windows() = {};
        registerWindows();
        program = std::make_unique<Program>(start);
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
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
