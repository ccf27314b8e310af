// The session editor driven offscreen: its colour grid and line table on a
// line of its own and on a connection, splitting, choosing a line, and the
// free-text page with its faults.

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

#include <QTimer>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "shell/ui/wizard_form.h"
#include "shell/ui/wizard_pages.h"
#include "solution/edit_commands.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution/cell_texts.h"
#include "solution/editing_fixture.h"
#include "solution/ui/editar_sesion_form.h"
#include "solution/ui/lookup_fields.h"
#include "solution_ui/main_window_fixture.h"
#include "tables/copy_subject_lines.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;

namespace {

// Drives the session editor form offscreen against a small in-memory timetable and checks what it
// shows and what it writes back to the model. The first fixture builds two groups, two teachers
// and two assignments. Its tests arrange sessions, copy the assignment lines into the work tables
// with WriteLines, then open the form with Show, in that order. The form and the tests share the
// model m, so results are read both from widgets and from fields such as StoredSession. The second
// fixture starts the main window instead and reaches the editor and the wizard through commands
// and menu entries, inspecting each modal dialog from a queued timer.
struct EditorWindowTest : zw::test::EditingTest {
    dbf::testing::TempDir dir;
    std::unique_ptr<DataMod> dm;
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, mat = 0, len = 0;

    void SetUp() override
    {
        zw::testing::QtApp();
        EditingTest::SetUp();
        dm = std::make_unique<DataMod>(dir.path());
        // The work tables must exist before WriteLines fills them or a form is opened on them.
        ASSERT_TRUE(RebuildWorkTables(*dm).ok());
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        mat = b->Assignment("MAT", g1, ana, au1);
        len = b->Assignment("LEN", g2, bea, kNone);
    }
    void TearDown() override
    {
        // The data module goes before the base fixture is torn down, and before the temporary
        // directory it was opened on, which is a member and so outlives this call.
        dm.reset();
        EditingTest::TearDown();
    }
    // Copies the model's assignment lines into the work tables. Call it once the sessions are
    // arranged and before Show, since changes made to the model afterwards are not carried over by
    // this helper.
    void WriteLines()
    {
        DataFrameServices frame;
        ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    }
    // The session is passed through m.StoredSession, so it has to be set before the form is
    // constructed; -1 means no session. The form is shown without a modal loop, so the test keeps
    // control, and the caller owns it.
    std::unique_ptr<TFormEditarSesion1> Show(int32_t session, EditorCell cell = {})
    {
        m.StoredSession = session;
        auto form = std::make_unique<TFormEditarSesion1>(*editor, *dm, cell);
        form->show();
        return form;
    }
    int Rows(TFormEditarSesion1& f) { return f.DBGridAsig->model()->rowCount(); }
};

TEST_F(EditorWindowTest, ALineOfItsOwnDrawsOneColumnPerPeriodOrHalfPeriod)
{
    struct Case {
        const char* nhoras;
        int halfPeriods;
        int columns;
    };
    // Whole periods give one column each, so "3" gives 3. With half periods switched on, two and a
    // half periods are drawn as 5 halves.
    for (const Case c : {Case{"3", 0, 3}, Case{"2\xBD", 1, 5}}) {
        b->Sessions(mat, c.nhoras, "1");
        m.MediasHoras = c.halfPeriods;
        const int32_t s = b->Single(mat);
        WriteLines();
        auto f = Show(s);
        EXPECT_EQ(f->Editing().GridColumns(), c.columns) << c.nhoras;
        // One cell per column, each wide enough for two letters.
        const int cell = (f->DGConex->width() - 1) / c.columns - 1;
        // The cell size was found by integer division, so this equality also proves that no pixels
        // are left over. With 3 columns and a width of 64, the cell is 63 / 3 - 1 = 20, and 3 * 21
        // + 1 gives 64 again.
        EXPECT_EQ(f->DGConex->width(), c.columns * (cell + 1) + 1);
        EXPECT_GE(cell, f->DGConex->fontMetrics().horizontalAdvance("WW"));
        EXPECT_EQ(f->PageControl->currentWidget(), f->TabSesion);
        EXPECT_EQ(Rows(*f), 1);   // the session's own line
        EXPECT_EQ(f->DBGridAsig->model()->columnCount(), 11);   // no flexible-connection columns
        EXPECT_EQ(f->labNomAsg->text(), "MAT");
        EXPECT_EQ(f->labProf->text(), "ANA");
        EXPECT_TRUE(f->wwDBLookupComboDlgProfesLib->isEnabled());
        EXPECT_FALSE(f->BDisgregar->isEnabled());
    }
}

TEST_F(EditorWindowTest, AConnectionListsItsLinesAndSplitsIntoColumns)
{
    b->Sessions(mat, "2", "1+1", "", 4);
    b->Sessions(len, "2", "1+1", "", 4);
    // Two columns: each a ring of MAT (row 0) and LEN (row 1) taught at once.
    const int32_t ring = b->Ring({{mat, 2, 0, 0}, {len, 2, 0, 0}});
    const int32_t ring2 = b->Ring({{mat, 2, 0, 0}, {len, 2, 0, 0}});
    Connection& c = m.Connections[4];
    c.rows = 2;
    c.columns = 2;
    // One row more than the connection has lines, plus one extra element: (2 + 1) * 2 + 1 = 7
    // here.
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    for (int32_t first : {ring, ring2}) {
        for (int k = 0; k < 2; ++k) {
            // Ring numbers its members consecutively, so first + 0 is the MAT session and first +
            // 1 the LEN one.
            Session& x = S(first + k);
            x.NCON = 4;
            x.connectionRow = static_cast<uint8_t>(k);
            x.connectionColumn = static_cast<uint8_t>(first == ring ? 0 : 1);
            x.pieces = 2;   // the two columns make one block
            x.piece = static_cast<int16_t>(first == ring ? 0 : 1);
            x.block = 5;
            // The connection's grid repeats what the sessions say about assignment and pieces, so
            // both sides are filled with the same values.
            ConnectionCell* cell = ConnectionCellAt(m, 4, k, x.connectionColumn);
            cell->assignment = x.assignment;
            cell->pieces = 2;
            cell->piece = x.piece;
        }
    }
    WriteLines();
    auto f = Show(ring);
    EXPECT_EQ(f->Editing().ShownConnection, 4);
    EXPECT_EQ(Rows(*f), 2);   // both lines of the connection
    EXPECT_EQ(f->Editing().GridColumns(), 2);
    EXPECT_EQ(f->Editing().GridRows(), 3);
    // The second column continues the block begun in the first, so it is painted joined to it
    // until the split.
    EXPECT_TRUE(f->Editing().PaintCell(0, 1).widen);
    ASSERT_TRUE(f->BDisgregar->isEnabled());

    QTest::mouseClick(f->BDisgregar, Qt::LeftButton);
    EXPECT_FALSE(f->Editing().PaintCell(0, 1).widen);
    // Splitting separates the columns only: MAT and LEN within a column still point at each other
    // and stay simultaneous.
    EXPECT_EQ(S(ring).next, ring + 1);
    EXPECT_EQ(S(ring + 1).next, ring);
    EXPECT_EQ(S(ring2).pieces, 1);
    EXPECT_EQ(m.SolutionModified, 1);
}

TEST_F(EditorWindowTest, ChoosingALineShowsItsFirstUnplacedSession)
{
    b->Sessions(mat, "1", "1", "", 6);
    b->Sessions(len, "2", "1+1", "", 6);
    const int32_t m1 = b->Single(mat);
    const int32_t l1 = b->Single(len), l2 = b->Single(len);
    S(m1).NCON = S(l1).NCON = S(l2).NCON = 6;
    m.Connections[6].rows = 1;
    // With the first LEN session placed, choosing the LEN line has to pass over l1 and stop at l2.
    Place(l1, Cell(0, 0));
    WriteLines();
    auto f = Show(m1);
    ASSERT_EQ(Rows(*f), 2);
    // The row order is not assumed; the name in the first column decides, trimmed because the
    // table may pad it.
    const int lenRow = f->DBGridAsig->model()->index(0, 0).data().toString().trimmed() == "LEN" ? 0 : 1;
    f->DBGridAsig->selectionModel()->setCurrentIndex(f->DBGridAsig->model()->index(lenRow, 0),
                                                     QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(f->Editing().EditorSession, l2);
    EXPECT_EQ(m.StoredSession, l2);
    EXPECT_EQ(f->labNomAsg->text(), "LEN");
}

TEST_F(EditorWindowTest, AnEmptyCellOpensTheTextPageAndAnUnknownOwnerKeepsItOpen)
{
    WriteLines();
    auto f = Show(-1, {&m.Teachers, bea, 1, 2, true});
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabTextoLibre);
    EXPECT_EQ(Rows(*f), 0);
    // Opening on an empty cell reserves a text entry. This is an ASSERT because the index is used
    // on CellTexts below.
    ASSERT_GE(m.StoredCellText, 0);
    EXPECT_EQ(f->wwDBLookupComboDlgProfesTexto->currentText(), "BEA");

    f->wwDBLookupComboDlgTexto[0]->setEditText("Guardia");
    f->wwDBLookupComboDlgProfesTexto->setEditText("NADIE");
    QTest::mouseClick(f->BOKTextos, Qt::LeftButton);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Profesor desconocido");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->wwDBLookupComboDlgTexto[0]->currentText(), "Guardia");
    // A cell of -1 marks the reserved entry as still unused, so the refused attempt stored
    // nothing.
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(m.StoredCellText)].cell, -1);

    // Only the owner is corrected; "Guardia" is still in the field from the first attempt.
    f->wwDBLookupComboDlgProfesTexto->setEditText("BEA");
    QTest::mouseClick(f->BOKTextos, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_GE(FindCellText(m, 1, 2, m.Teachers, bea), 0);
}

TEST_F(EditorWindowTest, OpenedFromAReportRowTheTextPageIsDisabled)
{
    const int32_t s = b->Single(mat);
    WriteLines();
    m.EditedCellText = 0;
    // The last value, false here and true for the empty cell above, is what rules out the text
    // page.
    auto f = Show(s, {&m.Teachers, ana, 0, 0, false});
    EXPECT_FALSE(f->PageControl->isTabEnabled(f->PageControl->indexOf(f->TabTextoLibre)));
    EXPECT_EQ(m.StoredCellText, -1);   // nothing reserved for it
    QTest::mouseClick(f->BOKTextos, Qt::LeftButton);
    EXPECT_EQ(m.CellTexts[0].cell, -1);
}

TEST_F(EditorWindowTest, ANewLineTextIsOfferedByEveryLineField)
{
    WriteLines();
    auto f = Show(-1, {&m.Teachers, bea, 0, 0, true});
    f->wwDBLookupComboDlgTexto[2]->setEditText("Biblioteca");
    // The exit handler is called directly with the field's index, so the test does not depend on
    // focus moving.
    f->wwDBLookupComboDlgTextoExit(2);
    for (QComboBox* box : f->wwDBLookupComboDlgTexto)
        EXPECT_GE(box->findText("Biblioteca"), 0);
    // One stored record serves all the fields; the text is not added once per box.
    EXPECT_EQ(dm->TablaTextosCelda.RecordCount(), 1);
}

// ---- Opened by the frames' edit commands -------------------------------------------------

struct EditorFromFrameTest : test::MainWindowTest {
    // Set from inside the modal callback. Without it, a command that opened no editor would pass
    // unnoticed.
    bool seen = false;

    void SetUp() override
    {
        StartWithSmallSchool();
        // A fatal assertion in a helper returns only from that helper, so this stops before an
        // incomplete main window is used.
        if (HasFatalFailure())
            return;
        main->OpenSolutionFrame();
    }
    // Looks at the editor once it is up, then closes it.
    void Inspect(std::function<void(TFormEditarSesion1&)> look)
    {
        // Queued before the command runs, because the command blocks in the dialog's own event
        // loop. The callback is captured by value since Inspect has returned by then.
        QTimer::singleShot(0, [this, look] {
            zw::testing::ActOnModal([&] {
                auto* f = qobject_cast<TFormEditarSesion1*>(QApplication::activeModalWidget());
                ASSERT_NE(f, nullptr);
                seen = true;
                look(*f);
                // Closing the dialog ends its loop and lets the waiting command return.
                f->reject();
            });
        });
    }
};

TEST_F(EditorFromFrameTest, TheEditCommandsOpenTheEditorOnACellOrAReportRow)
{
    Model& m = program->model;
    EXPECT_TRUE(main->Commands().IsEnabled("SpeedButtonEditarClick"));
    EditCommands& commands = SolutionToolsOf(*main).Commands();

    // Session 1 stands at cell 12 (day 1, first half-slot) of teacher 0.
    Inspect([](TFormEditarSesion1& f) {
        EXPECT_EQ(f.Editing().EditorSession, 1);
        EXPECT_TRUE(f.PageControl->isTabEnabled(1));
        EXPECT_EQ(f.PageControl->currentWidget(), f.TabSesion);
    });
    commands.Edit({&m.Teachers, 0, 0, 1, 0});
    EXPECT_TRUE(seen);

    // Cleared so that the second check cannot be met by the first opening.
    seen = false;
    Inspect([](TFormEditarSesion1& f) {
        EXPECT_EQ(f.Editing().EditorSession, 3);
        EXPECT_FALSE(f.PageControl->isTabEnabled(1));
    });
    commands.EditReportRow(3, &m.Teachers, 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(m.StoredSession, 3);
}

TEST_F(EditorFromFrameTest, TheWizardEntriesOpenTheWizardOnTheCurrentSession)
{
    auto* frame = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
    ASSERT_NE(frame, nullptr);
    struct Case {
        QMenu* menu;
        const char* entry;
        WizardOption preset;
    };
    // The menu of unplaced sessions must preselect placing the current session; the other two must
    // preselect moving it.
    for (const Case c : {Case{frame->PopupMenuSinColocar, "MAsistentePonerGenerar", WizardOption::PlaceCurrent},
                         Case{frame->PopupMenuSol, "MAsistenteMoverGenerar2", WizardOption::MoveCurrent},
                         Case{frame->PopupMenuOtrosInformes, "MAsistenteMoverGenerar", WizardOption::MoveCurrent}}) {
        QAction* entry = c.menu->findChild<QAction*>(c.entry);
        ASSERT_NE(entry, nullptr) << c.entry;
        bool opened = false;
        // Capturing locals by reference works because trigger() below does not return until the
        // wizard closes, so they are still alive when the callback runs.
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                auto* w = qobject_cast<TFormAsistenteGenerar*>(QApplication::activeModalWidget());
                ASSERT_NE(w, nullptr);
                opened = true;
                EXPECT_TRUE(w->Option(c.preset)->isChecked()) << c.entry;
                w->reject();
            });
        });
        entry->trigger();
        EXPECT_TRUE(opened) << c.entry;
    }
}

} // namespace
