// The departments tab in the real frame of the real main window over the
// example school: the panel shows the department, its teachers and totals
// and follows the navigator; the rebuild fills the grid; an hour type is
// picked from its drop-down; a line typed into the grid reaches the model;
// a cancelled import asks nothing more and changes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "grid_cells.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "program_window.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

struct DepartPanelTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;
    DepartPanel* panel = nullptr;

    void SetUp() override
    {
        frame = StartWithExampleSchool();
        ASSERT_NE(frame, nullptr);
        panel = frame->findChild<DepartPanel*>();
        ASSERT_NE(panel, nullptr);
        frame->PageControl->setCurrentWidget(frame->TabDepart);
        QApplication::processEvents();
        ASSERT_EQ(frame->Core().ActivePage(), DataPage::Depart);
    }
    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    std::string Department() { return Utf8ToCp1252(panel->LDepartDepart2->text().toStdString()); }
    int TeachersOf(const std::string& dep)
    {
        int n = 0;
        for (int32_t t = 0; t < m().Teachers.Count; ++t)
            n += m().Teachers[static_cast<size_t>(t)].id != kNone &&
                 TextOf(m().Teachers[static_cast<size_t>(t)].DEPART(), kDepartSize) == dep;
        return n;
    }
};

TEST_F(DepartPanelTest, ThePanelFollowsTheDepartmentAndTheRebuildFillsTheGrid)
{
    EXPECT_TRUE(frame->Draw3D7->isVisible());
    const std::string first = Department();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, "-");
    EXPECT_EQ(panel->LNumProfDepart2->text().toInt(), TeachersOf(first));
    EXPECT_EQ(panel->DBGridProfesDepart->model()->rowCount(), TeachersOf(first));

    QTest::mouseClick(panel->BReconstruirDepart, Qt::LeftButton);
    QApplication::processEvents();
    DataGridView* grid = frame->DBGridAsigDepart;
    ASSERT_GT(grid->Model().rowCount(), 1);
    EXPECT_GT(m().DepartmentLineCount, 0);
    EXPECT_NE(panel->LTotalHorasDepart2->text(), QStringLiteral("0"));

    // The next department: the panel, the teachers and the lines follow.
    QTest::mouseClick(panel->wwDBNavigator4->findChild<QToolButton*>("wwDBNavigator4Next"), Qt::LeftButton);
    QApplication::processEvents();
    const std::string second = Department();
    EXPECT_NE(second, first);
    EXPECT_EQ(panel->DBGridProfesDepart->model()->rowCount(), TeachersOf(second));
    dbf::Cursor& lines = dm().TablaAsigDepart;
    for (uint32_t rec : RowSnapshot(lines))
        EXPECT_EQ(lines.ValueAt(rec, lines.FieldByName("DEPART").Index()), second);
}

TEST_F(DepartPanelTest, ALineTypedIntoTheGridReachesTheModel)
{
    // A department without lines starts with one new row.
    DataGridView* grid = frame->DBGridAsigDepart;
    ASSERT_EQ(grid->Model().rowCount(), 1);
    dbf::Cursor& t = dm().TablaAsigDepart;
    ASSERT_TRUE(t.First());
    const int32_t id = FieldInteger(t, "ID");
    ASSERT_TRUE(IsRealIndex(id));
    const std::string subject(TextOf(m().SubjectNames[0].ABREV));
    QLineEdit* editor = EditCell(grid, 0, "ASIG", QString::fromStdString(Cp1252ToUtf8(subject)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // A double quote in the hours is the half sign.
    editor = EditCell(grid, 0, "NHORAS", QStringLiteral("2\""));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QString::fromUtf8("2½"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The cell rules run once the move to a cell has ended, as when a
    // person clicks it before typing: the hours gave the sessions.
    grid->setCurrentIndex(grid->Model().index(0, grid->Model().ColumnOfField("NGRUPOS")));
    QApplication::processEvents();
    EXPECT_EQ(FieldText(t, "SESI"), "11\xBD");
    editor = EditCell(grid, 0, "NGRUPOS", QStringLiteral("3"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    grid->CommitEditor();
    ASSERT_TRUE(t.FlushBuffers());
    const DepartmentLine& d = m().DepartmentLines[static_cast<size_t>(id)];
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(TextOf(d.ASIG), subject);
    EXPECT_EQ(d.NGRUPOS, 3);
    EXPECT_EQ(TextOf(d.NHORAS), "2\xBD");
    EXPECT_EQ(panel->LTotalHorasDepart2->text(), QLocale().toString(7.5, 'g', 7));
    EXPECT_EQ(TextOf(d.DEPART), Department());

    // The hour type comes from its drop-down.
    const QModelIndex tipo = grid->Model().index(0, grid->Model().ColumnOfField("TIPO"));
    grid->setCurrentIndex(tipo);
    grid->edit(tipo);
    auto* box = qobject_cast<QComboBox*>(grid->indexWidget(tipo));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 3);
    box->setCurrentIndex(1);
    grid->CommitEditor();
    ASSERT_TRUE(t.FlushBuffers());
    EXPECT_EQ(FieldText(t, "TIPO"), "G");
    EXPECT_EQ(d.TIPO, 'G');
}

TEST_F(DepartPanelTest, ACancelledImportChangesNothing)
{
    QTest::mouseClick(panel->BReconstruirDepart, Qt::LeftButton);
    const std::vector<DepartmentLine> lines = m().DepartmentLines;
    const PreferenceGrid grid = m().Teachers[0].grid;
    int asked = 0;
    panel->chooseFolder = [&](const QString& prompt) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(prompt, QStringLiteral("Seleccione un origen"));
        return std::nullopt;
    };
    QTest::mouseClick(panel->BImportarDepart, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m().DepartmentLines == lines);
    EXPECT_EQ(m().Teachers[0].grid, grid);
}

} // namespace
} // namespace zw::test
