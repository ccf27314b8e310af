#pragma once

// The whole program in a scratch start folder: every window registered and
// every command installed as main() does (app/program_windows.h), the main
// window shown offscreen.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/program_windows.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/window_waits.h"

namespace zw::test {

// The application of these tests: on the offscreen platform, one screen of
// a common laptop's 1366 x 768 pixels, so that the windows are sized for
// it as a school's computer has it.
inline QApplication& LaptopScreenApp()
{
    if (!QCoreApplication::instance()) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen") {
            const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                                 ("zw_laptop_screen_" + std::to_string(::getpid()) + ".json");
            std::ofstream(config) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0,)"
                                     R"( "width": 1366, "height": 768, "logicalDpi": 96}]})";
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
            QApplication& app = zw::testing::QtApp();
            std::error_code ec;
            std::filesystem::remove(config, ec);
            return app;
        }
    }
    return zw::testing::QtApp();
}

// Lets the event loop run the work the windows posted.
inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

struct ProgramTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    // Makes the program over the start folder `start` (the scratch folder
    // by default) and shows its main window, as main() does.
    void Start(const std::string& start = {})
    {
        LaptopScreenApp();
        Windows() = {};
        RegisterProgramWindows();
        program = std::make_unique<Program>(start.empty() ? dir.path() : start);
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        InstallProgramCommands(*main);
        main->CreateHiddenDataFrame();
        zw::testing::FitOnScreen(*main, {1280, 860});
        main->show();
        Activate();
        main->FormActivate();
        Settle();
    }

    // Makes the main window the active one again (after a dialog, say), so
    // that focus moves as a user's clicks move it.
    void Activate()
    {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
        Settle();
    }

    // Opens a copy of the example school (so that whatever is saved stays in
    // the scratch folder) as the open command does; the copy's path.
    std::string OpenExampleSchool()
    {
        const std::string file = dir.File("ejemplo.dat");
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(ReadDataFileInPlace(*main, file));
        Settle();
        return file;
    }

    // The data frame, once a data set shows.
    TMarcoDatos* Data() { return qobject_cast<TMarcoDatos*>(main->MarcoDatos.data()); }

    // Clicks the data frame's tab of page `p`, as a user does.
    void ClickTab(DataPage p)
    {
        TMarcoDatos* data = Data();
        ASSERT_NE(data, nullptr);
        QTabBar* bar = data->PageControl->tabBar();
        const int index = data->PageControl->indexOf(data->Page(p));
        ASSERT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        Settle();
        ASSERT_EQ(data->Core().ActivePage(), p);
    }

    // Runs `act` on the general-parameters dialog, opened from its command.
    void GeneralParameters(const std::function<void(TFormParaGen&)>& act)
    {
        zw::testing::OnNextModal([&](QWidget* w) {
            auto* f = qobject_cast<TFormParaGen*>(w);
            ASSERT_NE(f, nullptr);
            act(*f);
        });
        ASSERT_TRUE(main->Commands().Run("MParametrosGeneralesClick"));
        Settle();
    }

    // Ends the program as a user who has answered the closing question.
    void Quit()
    {
        if (program)
            program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
    }

    void TearDown() override { Quit(); }
};

} // namespace zw::test
