#pragma once

// The real main window with the real data-entry frame, the general
// parameters and the exchange commands, over a scratch start folder; helpers
// that act on windows when they show, and fake converters: shell scripts
// the test writes, configured in Zentawin.ini as the program starts them
// ("/bin/sh" and the script).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "exchange/converters.h"
#include "exchange/ui/exchange_commands.h"
#include "exchange/ui/exchange_ui.h"
#include "model/data_file.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "shell/file_commands.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"

namespace zw::test {

// While it lives: runs `act` once on the first visible top-level window
// named `name` (its objectName), from the event loop.
class WhenShown {
public:
    WhenShown(const char* name, std::function<void(QWidget*)> act) : name_(name), act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->objectName().toStdString() == name_) {
                    timer_.stop();
                    act_(w);
                    return;
                }
            }
        });
        timer_.start();
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

private:
    std::string name_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
};

inline void Click(QWidget* window, const char* button)
{
    auto* b = window->findChild<QAbstractButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
    b->click();
}

// Lets the event loop run for `ms` milliseconds.
inline void RunEvents(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    while (t.isActive())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct ExchangeCommandsTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
        RegisterDataFrame();
        RegisterGeneralParameters();
        RegisterExchangeWindows();
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        RegisterExchangeCommands(*main);
        main->CreateHiddenDataFrame();
        main->resize(1200, 800);
    }
    void TearDown() override
    {
        FileDialogs() = nullptr;
        if (program)
            program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
    }

    Model& m() { return program->model; }
    std::string Ini() const { return ProgramIniPath(program->app); }

    // Reads a data file as the open command does: the data frame and a
    // solution frame shown.
    void Open(const std::string& path)
    {
        ASSERT_EQ(Leer(m(), path), 1);
        main->ShowDataFrame(0);
        main->OpenSolutionFrame();
        NoteDataSetSaved(m());
    }

    // The converter of `program` (a key of [Conversores]) is the shell
    // script `body`, started with one argument that holds a blank.
    void Converter(std::string_view programName, const std::string& body)
    {
        const std::string script = dir.File("conversor-" + std::string(programName) + ".sh");
        ASSERT_TRUE(AtomicWriteFile(script, body));
        IniFile ini(Ini());
        ini.WriteString(kConverterSection, programName, "/bin/sh \"" + script + "\" \"con espacios\"");
        ASSERT_TRUE(ini.Save());
    }
};

// A script line that writes the handshake value `value`.
inline std::string Answer(int value)
{
    return "sed -i 's/^Transformado=.*/Transformado=" + std::to_string(value) + "/' \"$ZENTAWIN_INI\"\n";
}

} // namespace zw::test
