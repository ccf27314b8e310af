#pragma once

// The real main window over a scratch start folder, with the solution frame
// registered, for the tests of the solution frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "platform/files.h"
#include "shell/window_fixture.h"
#include "solution/ui/marco_soluc.h"

namespace zw::test {

struct MainWindowTest : WindowFixture {
    // Makes the window over an empty model, with the windows that
    // `registerWindows` registers (the solution frame alone by default).
    void Start(const std::function<void()>& registerWindows = RegisterSolutionFrame)
    {
        MakeWindow(dir.path(), registerWindows);
    }
    // Makes the window and reads the data file at `path` into its model.
    void StartWith(const std::string& path, const std::function<void()>& registerWindows = RegisterSolutionFrame)
    {
        Start(registerWindows);
        if (HasFatalFailure())
            return;
        main->CreateHiddenDataFrame();
        ASSERT_EQ(Leer(program->model, path), 1);
    }
    // Makes the window and reads a copy of the example school made in the
    // scratch folder, so that whatever a test saves beside it stays there.
    void StartWithExampleSchool(const std::function<void()>& registerWindows = RegisterSolutionFrame)
    {
        const std::string source = std::string(ZW_SOURCE_DIR) + "/data/example/";
        for (const char* name : {"ejemplo.dat", "ejemplo.CFG"})
            std::filesystem::copy_file(source + name, dir.File(name), std::filesystem::copy_options::overwrite_existing);
        StartWith(dir.File("ejemplo.dat"), registerWindows);
    }
    // Makes the window over the tests' small school, written as Centro.DAT
    // in the scratch folder, and shows the data frame.
    void StartWithSmallSchool()
    {
        const std::string path = dir.File("Centro.DAT");
        ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
        StartWith(path);
        if (HasFatalFailure())
            return;
        main->ShowDataFrame(0);
    }
};

} // namespace zw::test
