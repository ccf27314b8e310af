// The program driven from the keyboard alone, with the keys a user presses
// sent through the X server: a school opened from the file menu's letters,
// generated in the generation window with Return, saved, and the print
// command on its timetables once F6 has taken the focus from frame to frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "generation/run.h"
#include "platform/files.h"
#include "printing/ui/form_selec_imprimir.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "shell/server_input.h"
#include "shell/ui/frames.h"
#include "shell/ui/generation_form.h"

namespace zw::test {
namespace {

using zw::testing::OnNextModalOf;
using zw::testing::ServerInput;

struct KeyboardRoadTest : ProgramTest {
    // Made once the application is there: it asks which platform it is on.
    std::optional<ServerInput> keys;

    Model& M() { return program->model; }

    // Where a key goes: the open menu, else the active window.
    QWidget* KeyWindow()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return main.get();
    }
    // A key pressed, and what it started done: a modal window it opens is
    // answered by what the test set for it before this returns.
    void Press(uint32_t keysym, uint16_t state = 0)
    {
        keys->Key(*KeyWindow(), keysym, state);
        const int mark = keys->Mark(*main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys->Seen(mark); }, zw::testing::kWindowWait));
        Settle();
    }
    // The frame the focus is in; null in none.
    QWidget* FocusedFrame()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<SolutionFrame*>(w) || qobject_cast<DataEntryFrame*>(w))
                return w;
        }
        return nullptr;
    }
};

TEST_F(KeyboardRoadTest, ASchoolIsOpenedGeneratedSavedAndItsTimetablesPrintedFromTheKeyboard)
{
    // On the X server the test command gives (the program's tests are
    // offscreen otherwise): keys, menus and focus as on a desktop.
    zw::testing::QtApp();
    Start();
    keys.emplace();
    if (!zw::testing::OnDesktop("keys sent through the X server") || !keys->Ready("the keys"))
        GTEST_SKIP() << "the keys go through an X server";
    const std::string file = dir.File("ejemplo.dat");
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file);
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"));
    program->run.FixedSeed = 1;
    // What the program tells on the way is read and closed.
    zw::testing::MessageBoxes boxes;

    // ---- "&Archivo", "&Abrir horario...", the name typed, Return --------------------------
    OnNextModalOf<QFileDialog>([&](QFileDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, zw::testing::kWindowWait));
        keys->Type(*dialog, file);
        Press(ServerInput::kReturn);
        // A list of names that completes the typed one takes the first Return.
        if (dialog->isVisible())
            Press(ServerInput::kReturn);
    });
    Press('a', ServerInput::kAlt);
    Press('a');
    ASSERT_EQ(M().DataLoaded, 1) << "the school was not opened";
    Activate();

    // ---- "&Generar", "&Poner", "&Todas las sesiones": Return starts the run -----------------
    bool generated = false, started = false, stopped = false, left = false;
    QElapsedTimer waiting;
    OnNextModalOf<TFormGenerar>([&](TFormGenerar* form) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, zw::testing::kWindowWait));
        // Once the run has placed every session the user stops it if it goes
        // on ("&Parar"), and leaves the window once it has ended ("&Salir").
        // A run that never starts is a failure, not a wait for ever.
        waiting.start();
        auto* watch = new QTimer(form);
        QObject::connect(watch, &QTimer::timeout, form, [&, form] {
            started = started || form->RunInProgress() || program->run.RunFinished != 0;
            if (left)
                return;
            if (!started) {
                if (waiting.hasExpired(zw::testing::kWindowWait)) {
                    left = true;
                    ADD_FAILURE() << "Return did not start the run";
                    keys->Key(*form, 's', ServerInput::kAlt);
                }
                return;
            }
            if (form->RunInProgress()) {
                if (!stopped && M().SolutionExists && CountUnplacedSessions(M()) == 0) {
                    stopped = true;
                    keys->Key(*form, 'p', ServerInput::kAlt);
                }
                return;
            }
            left = true;
            generated = M().SolutionExists != 0;
            keys->Key(*form, 's', ServerInput::kAlt);
        });
        watch->start(20);
        Press(ServerInput::kReturn);
    });
    Press('g', ServerInput::kAlt);
    Press('p');
    Press('t');
    ASSERT_TRUE(generated) << "no timetable came of the run";
    Activate();

    // ---- "&Archivo", "&Salvar horario" ----------------------------------------------------
    ASSERT_NE(M().SolutionModified, 0);
    Press('a', ServerInput::kAlt);
    Press('s');
    EXPECT_EQ(M().SolutionModified, 0) << "not saved";

    // ---- F6 and Shift+F6 go from frame to frame; printing follows -------------------------
    QWidget* data = main->MarcoDatos;
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 12 && FocusedFrame() != data; ++i)
        Press(ServerInput::kF6);
    ASSERT_EQ(FocusedFrame(), data) << "F6 never reached the data-entry frame";
    EXPECT_EQ(main->ActiveFrame(), data);
    Press(ServerInput::kF6, ServerInput::kShift);
    ASSERT_NE(qobject_cast<SolutionFrame*>(FocusedFrame()), nullptr) << "Shift+F6 left the focus in the data";
    EXPECT_EQ(main->ActiveFrame(), FocusedFrame());

    // ---- "&Archivo", "&Imprimir": the timetables' print dialog, not the data lists -------
    bool timetables = false;
    OnNextModalOf<TFormSelecImprimir>([&](TFormSelecImprimir* dialog) {
        timetables = true;
        dialog->reject();
    });
    Press('a', ServerInput::kAlt);
    // "&Imprimir" and "Sal&ir" share their letter: the first is chosen,
    // and Return takes it.
    Press('i');
    if (QApplication::activePopupWidget())
        Press(ServerInput::kReturn);
    EXPECT_TRUE(timetables) << "the print command did not print the timetables";
}

} // namespace
} // namespace zw::test
