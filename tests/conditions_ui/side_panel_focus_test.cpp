// The focus between the data-entry frame and the preference editor docked
// beside it, on the X server where a click gives the focus as on a desktop:
// the lines grid keeps its own numbering while the editor has the focus, and
// the first click into the editor's grid takes the keys typed next.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/form_pref.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry_ui/grid_cells.h"
#include "model/lookup.h"
#include "school_window.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "tables/copy_common.h"

namespace zw::test {
namespace {

struct SidePanelFocusTest : SchoolWindowTest {
    // The first real teacher with at least two lines (past the row of the
    // undetermined ones), on the teachers' page.
    int32_t ShowTeacherWithLines()
    {
        Page(DataPage::Profes);
        for (int tries = 0; tries < 200; ++tries) {
            const std::string abbreviation = FieldText(dm().TablaProf, "ABREV");
            const int32_t t = FindResourceByName(m(), m().Teachers, abbreviation, -1);
            if (abbreviation != "*" && IsRealIndex(t) && frame->DBGridAsigProf->Model().rowCount() >= 2)
                return t;
            Next(frame->wwDBNavigator1);
        }
        return -1;
    }
    std::vector<int> Numbers()
    {
        std::vector<int> numbers;
        DataGridView* lines = frame->DBGridAsigProf;
        for (int r = 0; r < lines->Model().rowCount(); ++r)
            numbers.push_back(CellText(lines, r, "N").toInt());
        return numbers;
    }
    static std::vector<int> OneToN(size_t n)
    {
        std::vector<int> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = static_cast<int>(i) + 1;
        return v;
    }
    // A click on a cell of the teacher's preference grid, as a user's.
    void ClickPreferenceCell(int row, int column)
    {
        PrefGridView* grid = pref()->gridPrefProf;
        const QRect cell = grid->visualRect(grid->Model().index(row, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    }
};

TEST_F(SidePanelFocusTest, TheLinesKeepTheirNumbersWhileThePreferenceEditorHasTheFocus)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    ASSERT_GE(ShowTeacherWithLines(), 0);
    DataGridView* lines = frame->DBGridAsigProf;
    const int rows = lines->Model().rowCount();
    EXPECT_EQ(Numbers(), OneToN(static_cast<size_t>(rows)));
    // The second line is the current one when the focus goes.
    lines->setFocus();
    lines->setCurrentIndex(lines->Model().index(1, lines->Model().ColumnOfField("ASIG")));
    QApplication::processEvents();
    const int64_t current = lines->Model().RecNoOfRow(lines->currentIndex().row());

    ClickPreferenceCell(0, 0);
    ASSERT_EQ(QApplication::focusWidget(), pref()->gridPrefProf);
    EXPECT_EQ(lines->Model().rowCount(), rows);
    EXPECT_EQ(Numbers(), OneToN(static_cast<size_t>(rows)));
    EXPECT_EQ(lines->Model().RecNoOfRow(lines->currentIndex().row()), current);

    // And back into the lines: the same numbers.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                      lines->visualRect(lines->Model().index(0, lines->Model().ColumnOfField("ASIG"))).center());
    QApplication::processEvents();
    EXPECT_EQ(Numbers(), OneToN(static_cast<size_t>(rows)));
}

TEST_F(SidePanelFocusTest, TheFirstClickIntoThePreferenceGridAfterALayoutSwitchTakesTheKeys)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    const int32_t teacher = ShowTeacherWithLines();
    ASSERT_GE(teacher, 0);
    Resource& r = m().Teachers[static_cast<size_t>(teacher)];
    // Straight from the lines grid, and after each layout switch.
    for (const char* layout : {"", "SBLayout2", "SBLayout1"}) {
        SCOPED_TRACE(layout);
        std::fill(r.grid.begin(), r.grid.end(), '.');
        r.distribution = {};
        frame->DBGridAsigProf->setFocus();
        QApplication::processEvents();
        if (*layout) {
            auto* button = main->findChild<QToolButton*>(layout);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }

        ClickPreferenceCell(1, 0);
        ASSERT_EQ(QApplication::focusWidget(), pref()->gridPrefProf);
        for (int k = 0; k < 3; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
            QApplication::processEvents();
        }
        EXPECT_EQ(std::count(r.grid.begin(), r.grid.begin() + m().CellsInUse(), 'x'), 3 * (m().MediasHoras ? 1 : 2));
    }
}

} // namespace
} // namespace zw::test
