// The cross table of the real data-entry frame over the example school,
// driven offscreen with the mouse and the keyboard: the first click after
// the page is shown only ends that state, a click selects a cell and fills
// the panel, a new line typed into the panel reaches the model and
// asig.dbf, a drag moves a line to another cell, and the pop-up menu's
// copy and paste make a second line.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "dataentry/cross_table.h"
#include "dataentry/ui/cross_table_view.h"
#include "dataentry/ui/marco_datos.h"
#include "model/lookup.h"
#include "model/text.h"
#include "program_window.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

// Opens the frame on the cross table page. No click is made here, so each test still has the first
// one, which only ends the state after the show, ahead of it.
struct CrossTableUiTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;
    TCrossTable* view = nullptr;

    void SetUp() override
    {
        Start([] { RegisterDataFrame(); });
        ShowExampleSchool(*main, dir);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        frame->Core().ShowPageTab(DataPage::PGA);
        frame->PageControl->setCurrentWidget(frame->Page(DataPage::PGA));
        // Lets the pending events of the page change run before the active page is checked.
        QApplication::processEvents();
        ASSERT_EQ(frame->Core().ActivePage(), DataPage::PGA);
        view = frame->CrossTableView;
        ASSERT_NE(view, nullptr);
    }
    CrossTable& Cross() { return frame->Core().Cross(); }
    // Rows and columns of the cross table count from 1, those of the Qt model from 0. The
    // scrolling comes first because visualRect gives a useful place only for a cell in view. The
    // point is relative to the viewport, so mouse events must go there too.
    QPoint CellPoint(int32_t row, int32_t column)
    {
        QTableView* t = view->OvcTablePGA;
        const QModelIndex index = t->model()->index(row - 1, column - 1);
        t->scrollTo(index);
        return t->visualRect(index).center();
    }
    void Click(int32_t row, int32_t column)
    {
        QTest::mouseClick(view->OvcTablePGA->viewport(), Qt::LeftButton, {}, CellPoint(row, column));
        QApplication::processEvents();
    }
    // The first cell of the table with a line and one without in the same row.
    std::pair<CrossCell, CrossCell> LineAndEmpty()
    {
        // Walks row by row and keeps the first column of each sort. Both cells share a row, and
        // thus a teacher, so a drag between them changes the group alone.
        CrossTable& x = Cross();
        for (int32_t r = 1; r <= x.Rows(); ++r) {
            int32_t full = 0, empty = 0;
            for (int32_t c = 1; c <= x.Columns(); ++c) {
                // 0 means not found yet, which works because columns count from 1.
                int32_t& first = x.CrossCellGet(r, c) != kNone ? full : empty;
                if (!first)
                    first = c;
            }
            if (full && empty)
                return {{r, full}, {r, empty}};
        }
        // Without such a row all is zero, which the tests catch by asking for a row above 0.
        return {};
    }
};

TEST_F(CrossTableUiTest, AClickSelectsTheCellAndFillsThePanelAfterTheFirstOne)
{
    const auto [full, empty] = LineAndEmpty();
    ASSERT_GT(full.row, 0);
    Click(full.row, full.column); // only ends the state left by the page's show
    EXPECT_EQ(Cross().Current(), (CrossCell{1, 1}));
    Click(full.row, full.column);
    ASSERT_EQ(Cross().Current(), full);
    // CurrentLine is an index into the model's lines, so the panel is compared with the model and
    // not with the table's own text.
    const SubjectAssignment& a = main->program.model.SubjectAssignments[static_cast<size_t>(Cross().CurrentLine())];
    EXPECT_EQ(view->wwDBLookupComboDlgAsig2->edit->text().toStdString(), std::string(TextOf(a.ASIG)));
    EXPECT_EQ(view->wwDBLookupComboDlgProf2->edit->text().toStdString(), std::string(TextOf(a.PROF)));
    // The row already fixes the teacher, so only the subject can be changed here.
    EXPECT_FALSE(view->wwDBLookupComboDlgProf2->isEnabled());
    EXPECT_TRUE(view->wwDBLookupComboDlgAsig2->isEnabled());
    // The Qt index is one below the row of the cross table.
    EXPECT_EQ(view->OvcTablePGA->currentIndex().row(), full.row - 1);
    // A key that moves the table's cell is answered by bringing it back.
    QTest::keyClick(view->OvcTablePGA, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(view->OvcTablePGA->currentIndex().row(), full.row - 1);
    EXPECT_EQ(Cross().Current(), full);
}

TEST_F(CrossTableUiTest, ALineTypedIntoThePanelOfAnEmptyCellReachesTheModelAndAsigDbf)
{
    const auto [full, empty] = LineAndEmpty();
    ASSERT_GT(empty.row, 0);
    Click(empty.row, empty.column);
    // The second click is the one that selects, as in the test above.
    Click(empty.row, empty.column);
    ASSERT_EQ(Cross().Current(), empty);
    ASSERT_EQ(Cross().CurrentLine(), kNone);
    // Rows stand for teachers and columns for groups; the new line must take both from its cell,
    // as neither is typed.
    const std::string teacher = Cross().Abbreviation(CrossKind::Teacher, empty.row);
    const std::string group = Cross().Abbreviation(CrossKind::Group, empty.column);
    EXPECT_EQ(view->wwDBLookupComboDlgProf2->edit->text().toStdString(), teacher);
    EXPECT_FALSE(view->BNuevaAsig->isEnabled());

    QLineEdit* hours = view->EdNHoras;
    hours->setFocus();
    // The quote key enters the half. The edit shows it as a Unicode character, while the model
    // keeps it as the single byte 0xBD, checked further down.
    QTest::keyClicks(hours, "2\"");
    EXPECT_EQ(hours->text(), QString::fromUtf8("2½"));
    QLineEdit* subject = view->wwDBLookupComboDlgAsig2->edit;
    subject->setFocus();
    QTest::keyClicks(subject, "TUT");
    // Leaving the subject by Tab completes the entry. The cell had no line before, so the index is
    // read only afterwards.
    QTest::keyClick(subject, Qt::Key_Tab);
    QApplication::processEvents();
    const int32_t line = Cross().CurrentLine();
    ASSERT_NE(line, kNone);
    Model& m = main->program.model;
    const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(line)];
    EXPECT_EQ(TextOf(a.ASIG), "TUT");
    EXPECT_EQ(TextOf(a.PROF), teacher);
    EXPECT_EQ(TextOf(a.GRUP), group);
    EXPECT_EQ(TextOf(a.NHORAS), "2\xBD");
    EXPECT_EQ(view->OvcTablePGA->model()->index(empty.row - 1, empty.column - 1).data().toString(), "TUT");

    // The table of the lines is read after its page has been shown.
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::Asig));
    QApplication::processEvents();
    dbf::Cursor& lines = main->program.dm.TablaAsig;
    bool found = false;
    for (uint32_t rec : RowSnapshot(lines)) {
        lines.GotoRecNo(rec);
        // The row is found by its ID, which is the line's index in the model, so another line with
        // the same texts does not count.
        if (FieldInteger(lines, "ID") == line)
            found = FieldText(lines, "ASIG") == "TUT" && FieldText(lines, "PROF") == teacher &&
                    FieldText(lines, "GRUP") == group;
    }
    EXPECT_TRUE(found);
}

TEST_F(CrossTableUiTest, ADragMovesTheLineAndThePopupsCopyAndPasteMakeASecond)
{
    const auto [full, empty] = LineAndEmpty();
    ASSERT_GT(full.row, 0);
    // Spends the first click after the show, so that the press below can begin a drag.
    Click(full.row, full.column);
    const std::string text = Cross().CellText(full.row, full.column);
    QWidget* cells = view->OvcTablePGA->viewport();
    QTest::mousePress(cells, Qt::LeftButton, {}, CellPoint(full.row, full.column));
    QApplication::processEvents();
    // The press alone starts the drag, with no mouse movement in between.
    ASSERT_TRUE(Cross().Dragging());
    QTest::mouseRelease(cells, Qt::LeftButton, {}, CellPoint(empty.row, empty.column));
    QApplication::processEvents();
    // The selection follows the line to its new cell, and that is the cell the copy below works
    // on.
    EXPECT_EQ(Cross().Current(), empty);
    EXPECT_EQ(Cross().CellText(empty.row, empty.column), text);
    EXPECT_EQ(main->program.model.DataModified, 1);

    // The pop-up menu's copy, then paste on the cell the line came from.
    QMenu* menu = view->PopupMenu2;
    // The actions are found by object name, so renaming one makes the lookup return null.
    auto item = [menu](const char* name) { return menu->findChild<QAction*>(name); };
    ASSERT_NE(item("MCopiar0"), nullptr);
    item("MCopiar0")->trigger();
    ASSERT_TRUE(Cross().ClipboardHoldsLine());
    // Paste goes to the selected cell, so the cell the line came from is selected first.
    Click(full.row, full.column);
    // Counted after the drag, as the cell may still hold other lines; the paste must add exactly
    // one.
    const int32_t before = Cross().LinesOfCell(full.row, full.column);
    ASSERT_TRUE(frame->Core().Commands().Enabled(EditCommand::Paste));
    item("MPegar0")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Cross().LinesOfCell(full.row, full.column), before + 1);
    EXPECT_EQ(Cross().CellText(full.row, full.column), text);
}

} // namespace
} // namespace zw::test
