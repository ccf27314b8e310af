// Whether the program asks to save the data set before it reads another:
// after every kind of change the data file keeps, whichever window made it,
// and never after only looking (on the X server of the window tests too,
// where entering a tab docks and refreshes its side panels).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/form_pref.h"
#include "dataentry/cross_table.h"
#include "dataentry/general_parameters.h"
#include "dataentry/table_rows.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/edit_tools.h"
#include "dataentry/ui/form_buscar.h"
#include "dataentry/ui/form_distri_conex.h"
#include "dataentry/ui/form_modif_estruct.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "model/connections.h"
#include "model/placement.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "shell/ui/file_commands.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

// Every test gets a program started without data, and each one opens the example school itself, so
// the helpers below that go through Data() or M() expect that to have happened already.
struct DataModifiedTest : ProgramTest {
    void SetUp() override { Start(); }
    Model& M() { return program->model; }
    DataGridView* Grid(DataGrid g) { return Data()->Grid(g); }
    // A value written into a cell of a grid as its editor writes it when
    // it is left (through the grid's model).
    void TypeCell(DataGrid g, int row, const char* field, const QString& text)
    {
        DataGridView* grid = Grid(g);
        ASSERT_NE(grid, nullptr);
        const QModelIndex cell = grid->Model().index(row, grid->Model().ColumnOfField(field));
        // An ASSERT here returns from TypeCell alone. The caller carries on, and the test still
        // counts as failed.
        ASSERT_TRUE(cell.isValid()) << field;
        // The new text must differ from what the cell shows. Writing the same value would change
        // nothing, and a save question could then not be put down to this edit.
        ASSERT_NE(grid->Model().data(cell).toString(), text);
        grid->setCurrentIndex(cell);
        ASSERT_TRUE(grid->Model().setData(cell, text));
        Settle();
    }
    // A click on a row of a grid (with Ctrl: the row is selected).
    void ClickRow(DataGrid g, int row, Qt::KeyboardModifiers mods)
    {
        DataGridView* grid = Grid(g);
        grid->setFocus();
        // visualRect answers in viewport coordinates, so the click goes to the viewport rather
        // than to the grid. The grid must have a GRUP column and the row must be scrolled into
        // view, or the point lies on no cell of that row.
        const QRect cell = grid->visualRect(grid->Model().index(row, grid->Model().ColumnOfField("GRUP")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cell.center());
        Settle();
    }
    // The connection panel over the example's first flexible connection of
    // two rows or more, its first row selected.
    TFormDistriConex& FlexibleConnection()
    {
        // kNone doubles as "not found yet": the loop starts at connection 1 and stops at the first
        // flexible one with at least two rows.
        int32_t flexible = kNone;
        for (int32_t c = 1; c < MaxConnections && flexible == kNone; ++c)
            if (M().Connections[static_cast<size_t>(c)].kind == kFlexibleConnection &&
                M().Connections[static_cast<size_t>(c)].rows >= 2)
                flexible = c;
        // EXPECT is used in this helper because the ASSERT macros return without a value, which a
        // function returning a reference does not allow.
        EXPECT_NE(flexible, kNone);
        ClickTab(DataPage::Conex);
        char number[8];
        // The ABREV key is the number padded to three digits, so connection 7 is looked up as
        // "007". Moving the table there is what brings the panel to the connection, as the check
        // of CurrentConnection confirms after Settle.
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(flexible));
        EXPECT_TRUE(GoToValue(program->dm.TablaConex, "ABREV", number));
        Settle();
        auto* panel = qobject_cast<TFormDistriConex*>(main->FormDistriConex.data());
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(panel->Logic().CurrentConnection(), flexible);
        panel->Logic().SelectRow(2);
        return *panel;
    }

    // "Abrir horario...", the file dialog closed without a choice: how many
    // times the save question was asked first.
    int SaveQuestionsOnOpen()
    {
        // An empty optional stands for a dialog closed without a choice. The open command
        // therefore stops after its question and the loaded data set stays, which lets a case call
        // this and go on changing the same data.
        FileDialogs() = [](QWidget*, const FileDialogRequest&) -> std::optional<QString> { return std::nullopt; };
        zw::testing::MessageBoxes no(QMessageBox::No);
        EXPECT_TRUE(main->Commands().Run("FileOpen"));
        Settle();
        // The hook is global to the program, so it is emptied again before the helper returns.
        FileDialogs() = {};
        int asked = 0;
        // Each text that contains "Salvar?" adds 1 and any other box adds 0, so an unrelated
        // message does not pass for the save question.
        for (const std::string& t : no.texts)
            asked += t.find("Salvar?") != std::string::npos;
        return asked;
    }
};

// Each tab (its place among the data pages) a test of its own, over a data
// set freshly read.
struct DataModifiedTabTest : DataModifiedTest, ::testing::WithParamInterface<size_t> {};

TEST_P(DataModifiedTabTest, LeavingAnyTabOfAFreshlyReadDataSetAsksNothing)
{
    const DataPageInfo& info = DataPages()[GetParam()];
    OpenExampleSchool();
    // Page visibility is asked only after the school is loaded. A page that is not shown has no
    // tab to click, so it is reported as skipped, not passed.
    if (!Data()->Core().PageVisible(info.page))
        GTEST_SKIP() << info.sheet << " is not shown for the example school";
    ClickTab(info.page);
    // Leaving needs a different tab as the target: NomAsg goes to Profes, and every other page
    // goes to NomAsg.
    ClickTab(info.page == DataPage::NomAsg ? DataPage::Profes : DataPage::NomAsg);
    EXPECT_EQ(SaveQuestionsOnOpen(), 0);
}

// Range excludes its end, so the parameter runs from 0 to DataPages().size() - 1 and is always a
// valid index. The sheet names become test name suffixes, so they must be unique and hold only
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Tabs, DataModifiedTabTest, ::testing::Range(size_t{0}, DataPages().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(DataPages()[p.param].sheet); });

// The windows that change the data set, a test each: the data grids, the
// side panels (and the timetable), the general parameters.
enum class ChangeWindow { Grids, Panels, Parameters };

// The result serves both as test name suffix and as printed parameter, so each must be unique and
// free of blanks and punctuation.
const char* WindowName(ChangeWindow w)
{
    switch (w) {
    case ChangeWindow::Grids: return "DataGrids";
    case ChangeWindow::Panels: return "PanelsAndTimetable";
    case ChangeWindow::Parameters: return "GeneralParameters";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChangeWindow. Without it a failure would show the parameter in a less readable form.
void PrintTo(ChangeWindow w, std::ostream* out) { *out << WindowName(w); }

struct DataModifiedChangesTest : DataModifiedTest, ::testing::WithParamInterface<ChangeWindow> {};

// One table holds the cases of all windows, and each instance runs those of its own parameter.
// Every case goes through the same steps: read the school afresh, see that opening asks nothing,
// make one change without any message, then see that opening asks exactly once.
TEST_P(DataModifiedChangesTest, EveryChangeTheDataFileKeepsAsksBeforeTheDataSetGoes)
{
    using enum ChangeWindow;
    const struct {
        ChangeWindow window;
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {Grids, "a typed cell",
         [&] {
             ClickTab(DataPage::Asig);
             TypeCell(DataGrid::Asig, 1, "NALUM", "17");
         }},
        {Grids, "a deleted line",
         [&] {
             ClickTab(DataPage::Asig);
             ClickRow(DataGrid::Asig, 2, Qt::ControlModifier);
             ASSERT_TRUE(main->Commands().Run("MBorrarClick"));
         }},
        {Grids, "a pasted line",
         [&] {
             ClickTab(DataPage::Asig);
             ClickRow(DataGrid::Asig, 2, Qt::ControlModifier);
             ASSERT_TRUE(main->Commands().Run("MCopiarClick"));
             // The plain click moves to another line before pasting, so the copy is not pasted
             // where it was taken.
             ClickRow(DataGrid::Asig, 6, Qt::NoModifier);
             ASSERT_TRUE(main->Commands().Run("MPegarClick"));
         }},
        {Grids, "a replaced value",
         [&] {
             ClickTab(DataPage::Asig);
             DataGridView* grid = Grid(DataGrid::Asig);
             grid->setFocus();
             // The find window is opened with the NALUM cell of the fourth line current (rows
             // count from 0). Only the replacement text is filled in afterwards.
             grid->setCurrentIndex(grid->Model().index(3, grid->Model().ColumnOfField("NALUM")));
             Settle();
             ASSERT_TRUE(main->Commands().Run("MBuscarClick"));
             Settle();
             TFormBuscar* find = Data()->EditTools().FindWindow();
             ASSERT_NE(find, nullptr);
             find->TextoReemplazar->setText("29");
             find->BReemplazar->click();
             Settle();
         }},
        {Grids, "the cross table",
         [&] {
             // Shown as its option shows it; a line dragged to an empty cell.
             Data()->Core().ShowPageTab(DataPage::PGA);
             ClickTab(DataPage::PGA);
             CrossTable& cross = Data()->Core().Cross();
             // Only the outer loop tests whether both were found, so a row is always scanned to
             // its end and the last cell of each kind wins. With columns 1 and 2 full and 3 to 5
             // empty in row 1, the drag goes from (1, 2) to (1, 5).
             std::optional<CrossCell> full, empty;
             for (int32_t r = 1; r <= cross.Rows() && !(full && empty); ++r)
                 for (int32_t c = 1; c <= cross.Columns(); ++c)
                     (cross.CrossCellGet(r, c) != kNone ? full : empty) = CrossCell{r, c};
             ASSERT_TRUE(full && empty);
             // A press and release on the same cell comes first; the drag is begun by the second
             // press, as the check of Dragging confirms.
             cross.Press(full, true);
             cross.Release(full);
             cross.Press(full, true);
             ASSERT_TRUE(cross.Dragging());
             cross.Release(empty);
             // Shows that the line really landed, so a refused drop fails here and not as a
             // missing save question.
             ASSERT_NE(cross.CrossCellGet(empty->row, empty->column), kNone);
         }},
        {Panels, "the preference grid",
         [&] {
             // A code typed into the teacher's grid, as a user types it.
             ClickTab(DataPage::Profes);
             // The navigator's button is found by object name: the navigator's own name followed
             // by "Next".
             auto* next = Data()->wwDBNavigator1->findChild<QToolButton*>(Data()->wwDBNavigator1->objectName() + "Next");
             ASSERT_NE(next, nullptr);
             QTest::mouseClick(next, Qt::LeftButton);
             Settle();
             // Qt gives keyboard focus only within the active window, so this comes before the
             // setFocus on the preference grid.
             Activate();
             TFormPref* pref = PreferenceEditorOf(*main);
             ASSERT_NE(pref, nullptr);
             ASSERT_TRUE(pref->gridPrefProf->isVisible());
             // A copy, not a reference, so that it still holds the old codes when compared after
             // the key.
             const PreferenceGrid before = pref->Editor().Block(PrefBlock::Teacher).stored;
             pref->gridPrefProf->setFocus();
             pref->gridPrefProf->setCurrentIndex(pref->gridPrefProf->model()->index(0, 0));
             // The key is picked to differ from the first stored code: P when that is 'x',
             // otherwise X. A fixed key could repeat the code already there and change nothing.
             QTest::keyClick(pref->gridPrefProf, before[0] == 'x' ? Qt::Key_P : Qt::Key_X);
             Settle();
             ASSERT_NE(pref->Editor().Block(PrefBlock::Teacher).stored, before);
         }},
        {Panels, "a cell dragged in the connection panel",
         [&] {
             ConnectionDistribution& panel = FlexibleConnection().Logic();
             ASSERT_TRUE(panel.Press(2, 0));
             // The target is one past the used columns: with 4 in use, column 5. The result must
             // be Changed, so a drop without effect is caught here.
             ASSERT_EQ(panel.Release(panel.UsedColumns() + 1), PanelMove::Changed);
         }},
        {Panels, "\"Otra combinación por nivel\"", [&] { FlexibleConnection().BOtra2->click(); }},
        {Panels, "\"Otra combinación\"", [&] { FlexibleConnection().BOtra->click(); }},
        {Panels, "\"Actualizar/Primera/Quitar\"",
         [&] {
             // Rearranged and saved first: the rebuild brings the first
             // arrangement back.
             FlexibleConnection().BOtra->click();
             // Saving clears the change made by BOtra, and the next line proves it. Otherwise the
             // question counted at the end could come from BOtra even if the rebuild left the data
             // unmarked.
             ASSERT_TRUE(main->Commands().Run("MSalvarDatosClick"));
             ASSERT_EQ(SaveQuestionsOnOpen(), 0);
             FlexibleConnection().BActDistribSes->click();
         }},
        {Grids, "the department grid",
         [&] {
             ClickTab(DataPage::Depart);
             TypeCell(DataGrid::AsigDepart, 0, "ASIG", "LCL");
         }},
        {Parameters, "the general parameters",
         [&] {
             GeneralParameters([](TFormParaGen& f) {
                 // Counting up from the present value guarantees a change whatever the example
                 // holds, as long as it is below the spin box's maximum, where setValue would
                 // clamp it.
                 f.EdMaxHoras->setValue(f.EdMaxHoras->value() + 1);
                 f.BOK->click();
             });
         }},
        {Parameters, "a period's start time",
         [&] {
             GeneralParameters([](TFormParaGen& f) {
                 QAbstractItemModel* periods = f.OvcTableHoras->model();
                 // The column constants count from 1 and the model's columns from 0, hence the -
                 // 1. Row 0 is the first period.
                 ASSERT_TRUE(periods->setData(periods->index(0, PeriodStartColumn - 1), "07:15"));
                 f.BOK->click();
             });
         }},
        {Parameters, "a period's text",
         [&] {
             GeneralParameters([](TFormParaGen& f) {
                 QAbstractItemModel* periods = f.OvcTableHoras->model();
                 ASSERT_TRUE(periods->setData(periods->index(2, PeriodTextColumn - 1), "Segunda"));
                 f.BOK->click();
             });
         }},
        {Parameters, "a per-day label",
         [&] {
             GeneralParameters([](TFormParaGen& f) {
                 QAbstractItemModel* days = f.OvcTableDiasHoras->model();
                 ASSERT_TRUE(days->setData(days->index(2, 3), "J-2"));
                 f.BOK->click();
             });
         }},
        {Parameters, "the week's shape",
         [&] {
             GeneralParameters([](TFormParaGen& f) {
                 // This hook takes the place of running the nested dialog: it presses the insert
                 // button and hands back the dialog's result, so no event loop waits for a user.
                 // The cast relies on the structure dialog being the one passed in.
                 f.RunStructureDialog = [](QDialog& d) {
                     QTest::mouseClick(static_cast<TFormModifEstructHorario&>(d).BInsertarDia, Qt::LeftButton);
                     return d.result();
                 };
                 f.BEstructHor->click();
             });
         }},
        {Grids, "the comment",
         [&] {
             ClickTab(DataPage::Coment);
             Data()->MemoComent->setPlainText("Claustro el lunes");
         }},
        {Panels, "a session moved",
         [&] {
             bool placed = false;
             // Ring 0 is offered to one cell after another until PlaceRing returns 1. The call
             // goes straight to the model, with no window in between.
             for (int32_t c = 0; c < M().CellsInUse() && !placed; ++c)
                 placed = PlaceRing(M(), 0, c) == 1;
             ASSERT_TRUE(placed);
         }},
    };
    const int32_t days = 5;
    for (const auto& c : cases) {
        if (c.window != GetParam())
            continue;
        // Names the case in every failure reported during this pass, since many cases share one
        // test.
        SCOPED_TRACE(c.name);
        {
            // The data set left unsaved goes without a word.
            zw::testing::MessageBoxes boxes;
            OpenExampleSchool();
            EXPECT_EQ(boxes.texts, std::vector<std::string>{});
        }
        Activate();
        // The week must be the example's own again, also after a case that changed its shape.
        ASSERT_EQ(M().Days, days);
        // The baseline: were a question already due here, the count after the change would prove
        // nothing.
        ASSERT_EQ(SaveQuestionsOnOpen(), 0);
        {
            // The change says nothing.
            zw::testing::MessageBoxes boxes;
            // A failed ASSERT inside a change leaves only its lambda, so the checks below still
            // run and may add a second failure.
            c.change();
            EXPECT_EQ(boxes.texts, std::vector<std::string>{});
        }
        // Exactly one is expected: 0 means the change went unnoticed, 2 that the user is asked
        // twice.
        EXPECT_EQ(SaveQuestionsOnOpen(), 1);
    }
}

// A new ChangeWindow enumerator must be added here as well, or its cases in the table are never
// run.
INSTANTIATE_TEST_SUITE_P(Windows, DataModifiedChangesTest,
                         ::testing::Values(ChangeWindow::Grids, ChangeWindow::Panels, ChangeWindow::Parameters),
                         [](const ::testing::TestParamInfo<ChangeWindow>& p) { return WindowName(p.param); });

} // namespace
} // namespace zw::test
