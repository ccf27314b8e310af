/*
 * Drives the general-parameters dialog and the structure dialog it opens by clicking their
 * widgets, then checks three things: the model, the result the dialog closed with and the message
 * keys the host recorded. Most cases build the form straight over a small school, without a main
 * window, and the model has to be prepared before the form is built, because the form shows the
 * values it finds then. Some edits wait for OK, while the period texts and the second time frame
 * reach the model at once. The last case runs the same form through the main window's commands,
 * where a changed week also replaces the data frame.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

#include "dataentry/dataentry_fixture.h"
#include "dataentry/ui/form_modif_estruct.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/program_window.h"
#include "generation/run_state.h"
#include "generation/validation.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "platform/dbf_test_util.h"
#include "shell/message_boxes.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/qt_host.h"

namespace zw {
namespace {

using test::KeyedHost;
using test::SchoolBuilder;

// The form is the last member, so it is destroyed first, while the model, layouts, tables and run
// handed to it still exist. The group and teacher come after the builder because their
// initializers call it.
struct ParaGenFormTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};   // 5 days x 6 periods, a solution present
    KeyedHost host;
    InMemoryValidationTables tables;
    CellLayoutGrid layouts = {};
    GenerationRun run;
    int32_t g = b.Group("1A"), t = b.Teacher("ANA");
    std::unique_ptr<TFormParaGen> form;

    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, which is why the form
        // is built in Open() and not as a plain member.
        zw::testing::QtApp();
        m.host = &host;
        test::SetSchoolDay(m);
    }
    // Each call replaces the form, so a reference from an earlier call is dead once this returns.
    // Tests call it again to see how a changed model is shown.
    TFormParaGen& Open()
    {
        form = std::make_unique<TFormParaGen>(m, layouts, tables, run);
        return *form;
    }
    // Clicks and gives the result the dialog closed with (-1: still open).
    int Click(QPushButton* button)
    {
        // A QDialog's result starts at 0, which is also its rejected code; -1 can therefore only
        // mean that the click closed nothing.
        form->setResult(-1);
        QTest::mouseClick(button, Qt::LeftButton);
        return form->result();
    }
};

TEST_F(ParaGenFormTest, OpensWithTheModelsValuesAndTheWeekLockedUnderASolution)
{
    m.Cortes = {3, 0, 0, 0, 0, 0};
    m.ConexFlex = 1;
    TFormParaGen& f = Open();
    EXPECT_EQ(f.EdDias->value(), 5);
    EXPECT_EQ(f.EdHoras->value(), 6);
    EXPECT_EQ(f.EdCortes[0]->value(), 3);
    EXPECT_EQ(f.EdCortes[0]->objectName(), "EdCorte1");
    EXPECT_TRUE(f.CBConexFlex->isChecked());
    EXPECT_FALSE(f.EdDias->isEnabled());
    EXPECT_FALSE(f.EdHoras->isEnabled());
    EXPECT_FALSE(f.PageControlMarcos->isTabVisible(1));
    // One row per period without half periods; a column per day of the week.
    EXPECT_EQ(f.OvcTableHoras->model()->rowCount(), 12);
    EXPECT_FALSE(f.OvcTableHoras->isRowHidden(0));
    EXPECT_TRUE(f.OvcTableHoras->isRowHidden(1));
    EXPECT_FALSE(f.OvcTableDiasHoras->isColumnHidden(4));
    EXPECT_TRUE(f.OvcTableDiasHoras->isColumnHidden(5));

    // The same model without a solution unlocks the week, and with half periods on, row 1, hidden
    // above, is shown.
    m.SolutionExists = 0;
    m.MediasHoras = 1;
    TFormParaGen& g2 = Open();
    EXPECT_TRUE(g2.EdDias->isEnabled());
    EXPECT_FALSE(g2.OvcTableHoras->isRowHidden(1));
}

TEST_F(ParaGenFormTest, RefusedBreaksShowTheDialogAgainWithWhatWasTyped)
{
    TFormParaGen& f = Open();
    // The first and third breaks are set and the second stays 0. This gap is refused, and the
    // model's own breaks stay untouched at 0 while the fields keep 3 and 5.
    f.EdCortes[0]->setValue(3);
    f.EdCortes[2]->setValue(5);
    EXPECT_EQ(Click(f.BOK), ParaGenShowAgain);
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"SCortesAcumulados"});
    EXPECT_EQ(f.EdCortes[0]->value(), 3);
    EXPECT_EQ(f.EdCortes[2]->value(), 5);
    EXPECT_EQ(m.Cortes[0], 0);

    // Filling the gap gives 3, 4, 5, which is accepted: three breaks cut the day into four blocks.
    f.EdCortes[1]->setValue(4);
    EXPECT_EQ(Click(f.BOK), ParaGenAccepted);
    EXPECT_EQ(m.BlockCount, 4);
}

TEST_F(ParaGenFormTest, FlagsTheDataNeedAreTickedAfterOk)
{
    // The line has kSeveral where a teacher would stand. OK finds that the data need the flag,
    // sets it in the model and ticks the box, although the user left it clear.
    const int32_t line = b.Assignment("MAT", g, kSeveral, kNone);
    b.Sessions(line, "2", "11");
    TFormParaGen& f = Open();
    ASSERT_FALSE(f.CBProfIndet->isChecked());
    EXPECT_EQ(Click(f.BOK), ParaGenAccepted);
    EXPECT_TRUE(f.CBProfIndet->isChecked());
    EXPECT_EQ(m.ProfIndet, 1);
}

TEST_F(ParaGenFormTest, TwoTimeFramesFollowTheClickAndStayWhileAGroupUsesFrameOne)
{
    TFormParaGen& f = Open();
    QTest::mouseClick(f.CBUsarBandas, Qt::LeftButton);
    EXPECT_EQ(m.UsarBandas, 1);   // at the click, not at OK
    EXPECT_TRUE(f.PageControlMarcos->isTabVisible(1));
    QTest::mouseClick(f.CBUsarBandas, Qt::LeftButton);
    EXPECT_EQ(m.UsarBandas, 0);
    EXPECT_FALSE(f.PageControlMarcos->isTabVisible(1));

    m.Groups[g].timeFrame = 1;
    m.UsarBandas = 1;
    TFormParaGen& again = Open();
    // This click would clear the box, but a group still uses time frame 1, so the box and the
    // second tab stay as they were.
    QTest::mouseClick(again.CBUsarBandas, Qt::LeftButton);
    EXPECT_TRUE(again.CBUsarBandas->isChecked());
    EXPECT_TRUE(again.PageControlMarcos->isTabVisible(1));
}

TEST_F(ParaGenFormTest, PeriodTextsChangeAtOnceAndCancelKeepsThem)
{
    TFormParaGen& f = Open();
    QAbstractItemModel* periods = f.OvcTableHoras2->model();
    ASSERT_TRUE(periods->setData(periods->index(2, 0), QString::fromUtf8("Tercera sesión de mañana"), Qt::EditRole));
    // The second table writes to PeriodTexts[1]. The text is cut after conversion to a single-byte
    // code page, where the accented letter is the one byte F3: "Tercera " is 8 characters and
    // "sesión " 7 more, 15 in all.
    EXPECT_STREQ(m.PeriodTexts[1][2].secondLabel, "Tercera sesi\xF3n ");   // 15 characters
    ASSERT_TRUE(periods->setData(periods->index(2, 1), "10:05", Qt::EditRole));
    EXPECT_STREQ(m.PeriodTexts[1][2].start, "10:05");
    QAbstractItemModel* days = f.OvcTableDiasHoras->model();
    // The table has periods as rows and days as columns, while the array takes the day first: row
    // 4, column 6 lands in [6][4]. Column 6 lies beyond the five-day week, yet the model accepts
    // the edit.
    ASSERT_TRUE(days->setData(days->index(4, 6), "Domingo", Qt::EditRole));
    EXPECT_STREQ(m.FrameDayPeriodTexts[0][6][4], "Domingo");
    EXPECT_EQ(days->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(m.DayNames[0]));
    // The texts were written by setData, not by OK, so Cancel has nothing to take back.
    EXPECT_EQ(Click(f.BCancelar), ParaGenCancelled);
    EXPECT_STREQ(m.PeriodTexts[1][2].start, "10:05");
}

TEST_F(ParaGenFormTest, AStartThatIsNoTimeOfDayIsRefusedWithAMessageOnAnyRow)
{
    TFormParaGen& f = Open();
    QAbstractItemModel* periods = f.OvcTableHoras->model();
    for (int row : {0, 10}) {
        for (const char* typed : {"99:99", "08:5", "07:3", ""}) {
            SCOPED_TRACE(std::to_string(row) + " '" + typed + "'");
            // A copy, not a pointer into the model, so that an overwritten start would show up in
            // the comparison.
            const std::string before = m.PeriodTexts[0][row].start;
            // The host gathers messages across calls; clearing them first lets the check below
            // demand exactly one refusal for each text.
            host.messages.clear();
            EXPECT_FALSE(periods->setData(periods->index(row, 1), typed, Qt::EditRole));
            EXPECT_EQ(m.PeriodTexts[0][row].start, before);
            EXPECT_EQ(host.Keys(), std::vector<std::string>{"SHoraNoValida"});
        }
        host.messages.clear();
        EXPECT_TRUE(periods->setData(periods->index(row, 1), "23:59", Qt::EditRole));
        EXPECT_STREQ(m.PeriodTexts[0][row].start, "23:59");
        EXPECT_TRUE(host.messages.empty());
    }
}

// Typed into the start cell's editor on the X server, with the program's
// real message box: one refusal, the dialog and the row as they were.
TEST_F(ParaGenFormTest, AStartTypedIntoTheEditorIsRefusedOnceWithARealMessageBox)
{
    // Records the message as the base host does, so Keys() still works, and then shows a real box.
    // The answer has to be arranged before the box is shown, since showing it waits until it is
    // closed.
    struct BoxHost : KeyedHost {
        int boxes = 0;
        int ShowMessage(std::string_view text, std::string_view caption, MessageButtons buttons,
                        MessageIcon icon) override
        {
            ++boxes;
            KeyedHost::ShowMessage(text, caption, buttons, icon);
            // Answered as a person does: once the box is the active window
            // (which takes the focus from the cell's editor).
            zw::testing::OnNextModalOf<QMessageBox>([](QMessageBox* box) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(box, zw::testing::kWindowWait));
                box->button(QMessageBox::Ok)->click();
            });
            return ShowMessageBox(QApplication::activeModalWidget(), text, caption, buttons, icon);
        }
    } boxHost;
    m.host = &boxHost;
    TFormParaGen& f = Open();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTableView* table = f.OvcTableHoras;
    const QModelIndex start = table->model()->index(0, 1);
    const std::string before = m.PeriodTexts[0][0].start;
    table->setFocus();
    table->setCurrentIndex(start);
    table->edit(start);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(start));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "08:5");   // a digit short: not taken as 08:50
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the text, and losing the focus to the box can commit it again. Pending events
    // are run first so that a second refusal would be counted below.
    QApplication::processEvents();
    EXPECT_EQ(boxHost.boxes, 1);
    EXPECT_EQ(boxHost.Keys(), std::vector<std::string>{"SHoraNoValida"});
    EXPECT_EQ(m.PeriodTexts[0][0].start, before);
    EXPECT_TRUE(f.isVisible());

    // The next text typed goes into the cell, and Return takes it there
    // (the dialog stays open) as before the refusal.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, zw::testing::kWindowWait));
    // A widget is not its own ancestor, so this waits for the focus to be on a child of the table,
    // not on the table itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isAncestorOf(QApplication::focusWidget()); },
                                zw::testing::kWindowWait));
    QWidget* typing = QApplication::focusWidget();
    // Selects what the cell holds, so that the new text replaces it instead of being added to it.
    QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typing, "7:30");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // A one-digit hour is padded with a zero, whereas the one-digit minutes of "08:5" were
    // refused.
    EXPECT_STREQ(m.PeriodTexts[0][0].start, "07:30");
    EXPECT_EQ(boxHost.boxes, 1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.result(), 0);
    // boxHost ends with this function, but the model and the form live on until the fixture is
    // destroyed, so the model gets the fixture's host back.
    m.host = &host;
}

TEST_F(ParaGenFormTest, TheStructureButtonChangesTheWeekAndClosesTheDialog)
{
    const int32_t line = b.Assignment("MAT", g, t, kNone);
    b.Sessions(line, "1", "1");
    const int32_t s = b.Single(line);
    ASSERT_EQ(PlaceRing(m, s, 12 + 6), 1);   // Tuesday, period 3
    TFormParaGen& f = Open();

    // Cancelled, the parameters stay open.
    f.RunStructureDialog = [](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>("BCancelar"), Qt::LeftButton);
        return d.result();
    };
    EXPECT_EQ(Click(f.BEstructHor), -1);
    EXPECT_EQ(m.Days, 5);

    // A day inserted at position 1: the week grows, the layouts show the
    // whole day, and the parameters close with 1.
    f.RunStructureDialog = [](QDialog& d) {
        auto& s = static_cast<TFormModifEstructHorario&>(d);
        // Each list has one entry more than the week has days or periods, 5 + 1 and 6 + 1; the
        // extra one stands for the place after the last.
        EXPECT_EQ(s.CBDia->count(), 6);
        EXPECT_EQ(s.CBHora->count(), 7);
        QTest::mouseClick(s.BInsertarDia, Qt::LeftButton);
        return d.result();
    };
    EXPECT_EQ(Click(f.BEstructHor), 1);
    EXPECT_EQ(m.Days, 6);
    // A day takes 12 cells, so a day put in before the session moves it from 12 + 6 = 18 to 2 * 12
    // + 6 = 30: one day later, at the same period.
    EXPECT_EQ(m.Sessions[s].cell, 2 * 12 + 6);
    EXPECT_EQ(layouts[2][4].FirstPeriod, 1);
    EXPECT_EQ(layouts[2][4].LastPeriod, 6);
}

TEST_F(ParaGenFormTest, StructureButtonsStayOffWhereTheyCannotAct)
{
    TFormModifEstructHorario s(m, run);
    s.CBHora->setCurrentIndex(6);   // "7": append
    EXPECT_TRUE(s.BInsertarHora->isEnabled());
    // Index 6 is the place after the sixth period, so there is nothing to delete there; index 5 is
    // period 6, which exists.
    EXPECT_FALSE(s.BEliminarHora->isEnabled());
    s.CBHora->setCurrentIndex(5);
    EXPECT_TRUE(s.BEliminarHora->isEnabled());

    // The only period: the dialog refuses and stays open.
    SchoolBuilder one(m, 1, 1);
    TFormModifEstructHorario single(m, run);
    single.setResult(-1);
    QTest::mouseClick(single.BEliminarHora, Qt::LeftButton);
    EXPECT_EQ(single.result(), -1);
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"SUnicaHora"});
    EXPECT_EQ(m.Periods, 1);
    // The refused dialog can still be used: inserting takes the week from one period to two and
    // closes it with 1.
    QTest::mouseClick(single.BInsertarHora, Qt::LeftButton);
    EXPECT_EQ(single.result(), 1);
    EXPECT_EQ(m.Periods, 2);
}

// ---- In the program ------------------------------------------------------------------------

struct GeneralParametersCommandTest : test::ProgramWindowTest {
    void SetUp() override
    {
        Start([] {
            RegisterDataFrame();
            RegisterGeneralParameters();
        });
    }
};

TEST_F(GeneralParametersCommandTest, TheNewDataSetCommandOpensTheDialogAndKeepsWhatItStored)
{
    EXPECT_TRUE(main->Commands().IsEnabled("MParametrosGeneralesClick"));
    zw::testing::MessageBoxes boxes;
    // The handler must be in place before the command runs, because Run does not return until the
    // modal dialog has been closed.
    zw::testing::OnNextModal([](QWidget* w) {
        auto* f = qobject_cast<TFormParaGen*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->EdHoras->isEnabled());
        f->EdHoras->setValue(7);
        f->EdCortes[0]->setValue(4);
        f->BOK->click();
    });
    main->Commands().Run("FileNew");
    Model& m = program->model;
    EXPECT_EQ(m.Periods, 7);
    EXPECT_EQ(m.Cortes[0], 4);
    EXPECT_EQ(program->settings.CellLayouts[0][0].LastPeriod, 7);
    EXPECT_TRUE(main->MarcoDatos);

    // The general-parameters command, cancelled, changes nothing.
    zw::testing::OnNextModal([](QWidget* w) {
        auto* f = qobject_cast<TFormParaGen*>(w);
        ASSERT_NE(f, nullptr);
        f->EdCortes[0]->setValue(2);
        f->BCancelar->click();
    });
    main->Commands().Run("MParametrosGeneralesClick");
    EXPECT_EQ(m.Cortes[0], 4);
    // A QPointer becomes null when its object is deleted, so it can be compared safely after the
    // frames have been made again.
    QPointer<DataEntryFrame> frame = main->MarcoDatos;

    // A day inserted through the structure button: the parameters close
    // with 1 and the frames are made again over the new week.
    zw::testing::OnNextModal([](QWidget* w) {
        auto* f = qobject_cast<TFormParaGen*>(w);
        ASSERT_NE(f, nullptr);
        f->RunStructureDialog = [](QDialog& d) {
            QTest::mouseClick(static_cast<TFormModifEstructHorario&>(d).BInsertarDia, Qt::LeftButton);
            return d.result();
        };
        f->BEstructHor->click();
    });
    main->Commands().Run("MParametrosGeneralesClick");
    EXPECT_EQ(m.Days, 6);
    // Objects given to deleteLater go only when their deferred-delete events are handled. Sending
    // these now removes an old frame waiting for deletion, so a non-null MarcoDatos afterwards is
    // a live frame; the last check fails if the old one was simply kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->MarcoDatos);
    EXPECT_NE(main->MarcoDatos.data(), frame.data());
}

} // namespace
} // namespace zw
