// The keys of the data grids in the whole program, where the side panels
// hear the lines grids being entered and left: Tab and Shift+Tab after
// typing go to the next and previous column of the row that takes a
// value; a menu opened by keyboard (Alt and its letter) while a lines grid
// has the focus changes no data, no order and no current cell, and its
// title stays in the menu bar.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/data_page.h"
#include "dataentry_ui/grid_cells.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

struct GridKeysTest : ProgramTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        Start();
        OpenExampleSchool();
        Activate();
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
    }
    // The lines grid of `page`, its third row's teacher clicked as a user
    // clicks it: null unless the grid then has the focus.
    DataGridView* ClickLinesGrid(DataPage page)
    {
        Activate();
        ShowDataPage(*frame, page);
        DataGridView* grid = frame->CurrentGridView();
        if (!grid || grid->Model().rowCount() <= 2)
            return nullptr;
        const QModelIndex at = grid->Model().index(2, grid->Model().ColumnOfField("PROF"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        QApplication::processEvents();
        return grid->hasFocus() ? grid : nullptr;
    }
};

struct TabCase {
    DataPage page;
    const char* field;  // the column typed into
    bool back;          // Shift+Tab
    const char* reaches;
    // The value typed is another teacher's or group's, which takes the line
    // out of the rows of the page's teacher or group.
    bool leaves = false;
};

// The next column that takes a value, read-only ones (the mark) passed by.
const TabCase kTabCases[] = {
    {DataPage::Profes, "GRUP", false, "PROF"},
    {DataPage::Profes, "GRUP", true, "ASIG"},
    {DataPage::Profes, "ASIG", true, "N"},
    {DataPage::Profes, "AULA0", false, "ACTIV"},
    {DataPage::Profes, "EDIFICIO", false, "NALUM"},
    {DataPage::Grupos, "PROF", false, "AULA0"},
    {DataPage::Grupos, "NALUM", true, "EDIFICIO"},
    {DataPage::Aulas, "GRUP", false, "PROF"},
    {DataPage::Asig, "GRUP", false, "PROF"},
    {DataPage::Asig, "ASIG", true, "N"},
    {DataPage::Conex, "NHORAS", false, "SESI"},
    {DataPage::AsigProf, "PR1", false, "NGR1"},
    {DataPage::AsigProf, "NIVEL", true, "ASIG"},
    {DataPage::NomAsg, "NOMBRE", false, "POND"},
    {DataPage::NomAsg, "ABREV8", true, "ABREV"},
    {DataPage::Profes, "PROF", false, "", true},
    {DataPage::Profes, "PROF", true, "", true},
    {DataPage::Grupos, "GRUP", false, "", true},
};

// Of the teachers (PROF) or groups (GRUP), an abbreviation other than `not`.
QString OtherAbbreviation(const Model& m, const std::string& field, const QString& other)
{
    const ResourceTable& table = field == "PROF" ? m.Teachers : m.Groups;
    for (int32_t i = 0; i < table.Count; ++i) {
        const QString abbreviation = QString::fromStdString(Cp1252ToUtf8(TextOf(table[static_cast<size_t>(i)].ABREV)));
        if (!abbreviation.isEmpty() && abbreviation != other)
            return abbreviation;
    }
    return {};
}

TEST_F(GridKeysTest, TabAfterTypingGoesToTheNextColumnThatTakesAValue)
{
    zw::testing::MessageBoxes boxes; // whatever the rows' handlers say
    for (const TabCase& c : kTabCases) {
        const std::string what =
            std::string(c.field) + (c.back ? " Shift+Tab" : " Tab") + " on page " + std::to_string(int(c.page));
        SCOPED_TRACE(what);
        Activate();
        ShowDataPage(*frame, c.page);
        DataGridView* grid = frame->CurrentGridView();
        ASSERT_NE(grid, nullptr);
        constexpr int row = 1;
        ASSERT_GT(grid->Model().rowCount(), row);
        // A value the column takes that the cell does not hold: another
        // row's where one differs (some columns hold one value on every
        // line of the example); typed whole, it may not be ASCII.
        const QString before = CellText(grid, row, c.field);
        QString typed = before;
        for (int r = 0; r < grid->Model().rowCount() && typed == before; ++r)
            typed = CellText(grid, r, c.field);
        if (c.leaves) {
            typed = OtherAbbreviation(program->model, c.field, before);
            ASSERT_NE(typed, before);
        }
        const int64_t record = grid->Model().RecNoOfRow(row);
        QLineEdit* editor = EditCell(grid, row, c.field, QString());
        ASSERT_NE(editor, nullptr);
        editor->insert(typed);
        QTest::keyClick(editor, c.back ? Qt::Key_Backtab : Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        if (c.leaves) {
            // The line went with the value typed; no editor waits on another
            // line for what the user types next.
            EXPECT_EQ(RecordText(grid, record, c.field), typed);
            for (int r = 0; r < grid->Model().rowCount(); ++r)
                ASSERT_NE(grid->Model().RecNoOfRow(r), record);
            EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
            for (const QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
                EXPECT_FALSE(open->isVisible());
            continue;
        }
        EXPECT_EQ(grid->CurrentField(), c.reaches);
        EXPECT_EQ(grid->currentIndex().row(), row);
        // Its editor is open, ready for the next value.
        EXPECT_NE(qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())), nullptr);
        EXPECT_EQ(CellText(grid, row, c.field), typed);
        grid->CommitEditor();
        QApplication::processEvents();
    }
}

// The rows of a grid as shown: each record with its number.
std::vector<std::pair<int64_t, std::string>> ShownRows(DataGridView* grid)
{
    std::vector<std::pair<int64_t, std::string>> rows;
    dbf::Cursor& c = grid->Cursor();
    const int n = c.FieldByName("N").Index();
    for (int r = 0; r < grid->Model().rowCount(); ++r) {
        const int64_t rec = grid->Model().RecNoOfRow(r);
        rows.emplace_back(rec, rec < 0 ? std::string() : c.ValueAt(static_cast<uint32_t>(rec), n));
    }
    return rows;
}

// Opened by Alt and its letter (the menu bar takes the keyboard) or by a
// click on its title (the menu takes it): while the menu is open and after
// it closes, the grid keeps its rows, their numbers and its current cell,
// the frame keeps its commands (the filter of the lines among them), and
// the menu's title stays where it was.
TEST_F(GridKeysTest, AMenuOpenedOverALinesGridChangesNothing)
{
    QMenu* edit = main->findChild<QMenu*>("MEdicion");
    ASSERT_NE(edit, nullptr);
    QMenuBar* bar = edit->menuAction()->associatedObjects().isEmpty()
                        ? nullptr
                        : qobject_cast<QMenuBar*>(edit->menuAction()->associatedObjects().first());
    ASSERT_NE(bar, nullptr);
    const std::vector<std::pair<const char*, std::function<void(DataGridView*)>>> ways = {
        {"Alt+E", [](DataGridView* grid) { QTest::keyClick(grid, Qt::Key_E, Qt::AltModifier); }},
        {"click", [&](DataGridView*) {
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
         }},
    };
    for (const DataPage page : {DataPage::Profes, DataPage::Asig}) {
        for (const auto& [way, open] : ways) {
            SCOPED_TRACE(std::string(way) + " on page " + std::to_string(int(page)));
            DataGridView* grid = ClickLinesGrid(page);
            ASSERT_NE(grid, nullptr);
            const auto rows = ShownRows(grid);
            const QModelIndex current = grid->currentIndex();
            const bool filter = main->Commands().IsEnabled("MFiltroClick");
            EXPECT_EQ(filter, page == DataPage::Asig);

            open(grid);
            ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, zw::testing::kWindowWait));
            EXPECT_TRUE(edit->menuAction()->isVisible());
            EXPECT_EQ(ShownRows(grid), rows);
            EXPECT_EQ(main->Commands().IsEnabled("MFiltroClick"), filter);
            // Closed as it was opened: the menu, then the menu bar's hold.
            QTest::keyClick(edit, Qt::Key_Escape);
            if (QApplication::focusWidget() != grid)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible() && grid->hasFocus(); }, zw::testing::kWindowWait));
            EXPECT_EQ(ShownRows(grid), rows);
            EXPECT_EQ(grid->currentIndex(), current);
            EXPECT_TRUE(edit->menuAction()->isVisible());
            EXPECT_EQ(main->Commands().IsEnabled("MFiltroClick"), filter);
        }
    }
}

// The lines' filter dialog opened from the lines grid and cancelled, each
// way a user does it: the grid has the focus again, nothing is filtered and
// "Filtro" (the command and its toolbar button) is at hand for the next try.
TEST_F(GridKeysTest, AFilterDialogCancelledLeavesFiltroAtHand)
{
    auto* speed = main->findChild<QAbstractButton*>("SpeedButtonFiltro");
    ASSERT_NE(speed, nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> opens = {
        {"toolbar", [&] { QTest::mouseClick(speed, Qt::LeftButton); }},
        {"Ctrl+F", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier); }},
    };
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> cancels = {
        {"Escape", [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); }},
        {"Cancelar", [](QDialog* d) {
             auto* box = d->findChild<QDialogButtonBox*>("Botones");
             ASSERT_NE(box, nullptr);
             QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
    };
    for (const auto& [openWay, open] : opens) {
        for (const auto& [cancelWay, cancel] : cancels) {
            SCOPED_TRACE(std::string(openWay) + ", " + cancelWay);
            DataGridView* grid = ClickLinesGrid(DataPage::Asig);
            ASSERT_NE(grid, nullptr);
            ASSERT_TRUE(speed->isEnabled());
            const auto rows = ShownRows(grid);

            bool shown = false;
            zw::testing::OnNextModalOf<QDialog>([&](QDialog* d) {
                EXPECT_EQ(d->objectName(), "wwFilterDialogAsig");
                EXPECT_TRUE(QTest::qWaitForWindowActive(d, zw::testing::kWindowWait));
                shown = true;
                cancel(d);
                // The way of cancelling closed it (else it is closed here,
                // so that the test goes on).
                EXPECT_FALSE(d->isVisible());
                if (d->isVisible())
                    d->reject();
            });
            open();
            ASSERT_TRUE(shown);
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, zw::testing::kWindowWait));
            Settle();
            EXPECT_EQ(ShownRows(grid), rows);
            EXPECT_TRUE(main->Commands().IsEnabled("MFiltroClick"));
            EXPECT_TRUE(speed->isEnabled());
        }
    }
}

} // namespace
} // namespace zw::test
