// The side panels of the real data-entry frame in the real main window over
// the example school, driven offscreen: the preference editor docked beside
// the frame follows the pages and rows, a condition typed into it reaches the
// model and a generation keeps it, and the colour sample stands beside the
// subject names.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/expression_box.h"
#include "conditions/ui/form_pref.h"
#include "conditions/ui/side_panels.h"
#include "school_window.h"
#include "dataentry/cross_table.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "model/distribution.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "shell/message_boxes.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

using SidePanelsTest = SchoolWindowTest;

TEST_F(SidePanelsTest, AConditionTypedOnATeacherReachesTheModelAndTheGenerationKeepsIt)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    Page(DataPage::Profes);
    ASSERT_NE(pref(), nullptr);
    // The first real teacher (past the row of the undetermined ones).
    if (FieldText(dm().TablaProf, "ABREV") == "*")
        Next(frame->wwDBNavigator1);
    const std::string abbreviation = FieldText(dm().TablaProf, "ABREV");
    const int32_t teacher = FindResourceByName(m(), m().Teachers, abbreviation, -1);
    ASSERT_TRUE(IsRealIndex(teacher));
    EXPECT_TRUE(Shown(pref()));
    EXPECT_EQ(Name(PrefBlock::Teacher), abbreviation);
    EXPECT_FALSE(pref()->Panel(PrefBlock::Teacher)->isHidden());
    const QString label = pref()->LProf->text();
    EXPECT_TRUE(label.startsWith(QString::fromUtf8("Profesor:\n") + QString::fromStdString(abbreviation)))
        << label.toStdString();

    // The whole of Monday absolutely prohibited, typed cell by cell.
    Resource& r = m().Teachers[static_cast<size_t>(teacher)];
    r.distribution = {};
    PrefGridView* grid = pref()->gridPrefProf;
    grid->setFocus();
    for (int row = 0; row < m().Periods; ++row) {
        grid->setCurrentIndex(grid->Model().index(row, 0));
        QTest::keyClick(grid, Qt::Key_Z, Qt::ShiftModifier);
    }
    for (int cell = 0; cell < m().Periods * 2; ++cell)
        ASSERT_EQ(r.grid[static_cast<size_t>(cell)], 'z') << cell;
    EXPECT_EQ(grid->Model().data(grid->Model().index(3, 0), Qt::DisplayRole).toString(), "z");
    // Tuesday's first period as an expression, stored when the box is left.
    ExpressionBox* box = pref()->EditPrefProf;
    box->setFocus();
    box->SetText("mz(0,1)");
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(DistributionCodeToText(r.distribution), "Mz(0,1)");
    EXPECT_EQ(box->Text(), "Mz(0,1)");

    // Another page, then a generation: the teacher has no session there.
    Page(DataPage::NomAsg);
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    EXPECT_EQ(m().SolutionExists, 1);
    EXPECT_EQ(r.grid[0], 'z');
    int sessions = 0;
    for (int cell = 0; cell < m().CellsInUse(); ++cell)
        sessions += m().Teachers.Occ(static_cast<size_t>(teacher), 0, cell) >= 0;
    EXPECT_GT(sessions, 0);
    for (int cell = 0; cell < m().Periods * 2; ++cell)
        EXPECT_EQ(m().Teachers.Occ(static_cast<size_t>(teacher), 0, cell), -1) << cell;
    const int tuesday = m().Periods * 2;
    EXPECT_EQ(m().Teachers.Occ(static_cast<size_t>(teacher), 0, tuesday), -1);
    EXPECT_EQ(m().Teachers.Occ(static_cast<size_t>(teacher), 0, tuesday + 1), -1);
}

TEST_F(SidePanelsTest, ThePanelsFollowThePagesAndTheRows)
{
    // Subject names: the colour sample, no editor.
    Page(DataPage::NomAsg);
    auto* colours = qobject_cast<TFormColorNomAsg*>(main->FormColorNomAsg.data());
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(Shown(colours));
    EXPECT_TRUE(!pref() || pref()->isHidden());
    const int32_t back = LeadingNumber(FieldText(dm().TablaNomAsg, "COLORFONDO"));
    EXPECT_EQ(colours->ShapeMuestraSolido->BrushColour(), back);

    // Groups: the editor with the group's block; the next row shows the next group.
    Page(DataPage::Grupos);
    ASSERT_NE(pref(), nullptr);
    EXPECT_TRUE(Shown(pref()));
    EXPECT_TRUE(colours->isHidden());
    const std::string first = FieldText(dm().TablaGrup, "ABREV");
    EXPECT_EQ(Name(PrefBlock::Group), first);
    Next(frame->wwDBNavigator2);
    const std::string second = FieldText(dm().TablaGrup, "ABREV");
    ASSERT_NE(second, first);
    EXPECT_EQ(Name(PrefBlock::Group), second);

    // While the group's lines grid has the focus the current line's blocks
    // come too; they stay when the grid is left (so that the line's grid can
    // be edited), and go with the next row.
    DataGridView* lines = frame->DBGridAsigGrup;
    ASSERT_GT(lines->Model().rowCount(), 0);
    lines->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(SidePanelsOf(*frame)->LinesGridFocused());
    // A cell move refills the blocks (the line grids' cell rules).
    lines->setCurrentIndex(lines->Model().index(0, lines->Model().ColumnOfField("ASIG")));
    QApplication::processEvents();
    const std::string subject = FieldText(dm().TablaAsigEstruct, "ASIG");
    EXPECT_EQ(Name(PrefBlock::Line), subject);
    EXPECT_EQ(Name(PrefBlock::Group), second);
    EXPECT_FALSE(pref()->Panel(PrefBlock::Line)->isHidden());
    frame->wwDBEditDescripGrup->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(SidePanelsOf(*frame)->LinesGridFocused());
    EXPECT_EQ(Name(PrefBlock::Line), subject);
    EXPECT_FALSE(pref()->Panel(PrefBlock::Line)->isHidden());
    dm().TablaGrup.Prior();
    frame->Core().DataChanged({DataSource::Grup, DataChangeKind::Moved});
    EXPECT_EQ(Name(PrefBlock::Group), first);
    EXPECT_TRUE(Name(PrefBlock::Line).empty());
    EXPECT_TRUE(pref()->Panel(PrefBlock::Line)->isHidden());

    // A window over the frame that hid the panels (the incidences list's
    // print) hands them back to the page and its row.
    SidePanelsOf(*frame)->HideSidePanels(kAllSidePanels);
    EXPECT_TRUE(pref()->isHidden());
    static_cast<DataEntryFrame*>(frame)->UpdatePreferencePanel();
    EXPECT_TRUE(Shown(pref()));
    EXPECT_EQ(Name(PrefBlock::Group), first);

    // Departments: the editor is neither filled nor shown.
    Page(DataPage::Depart);
    EXPECT_TRUE(pref()->isHidden());

    // Teachers: the row of the undetermined teachers hides the editor, a
    // real teacher shows it again.
    Page(DataPage::Profes);
    dbf::Cursor& teachers = dm().TablaProf;
    bool pseudo = false;
    for (uint32_t rec : RowSnapshot(teachers))
        if (teachers.GotoRecNo(rec) && FieldText(teachers, "ABREV") == "*") {
            pseudo = true;
            break;
        }
    if (pseudo) {
        frame->Core().DataChanged({DataSource::Prof, DataChangeKind::Moved});
        QApplication::processEvents();
        EXPECT_TRUE(pref()->isHidden());
        teachers.First();
        if (FieldText(teachers, "ABREV") == "*")
            teachers.Next();
        frame->Core().DataChanged({DataSource::Prof, DataChangeKind::Moved});
        frame->Core().hooks.showPreferenceEditor();
        frame->Core().RefreshPreferencePanel();
        EXPECT_TRUE(Shown(pref()));
        EXPECT_EQ(Name(PrefBlock::Teacher), FieldText(teachers, "ABREV"));
    }

    // Connections: no editor.
    Page(DataPage::Conex);
    EXPECT_TRUE(pref()->isHidden());
    EXPECT_TRUE(colours->isHidden());
}

TEST_F(SidePanelsTest, ThePreferenceSummaryLeavesTheSidePanelEmpty)
{
    // From each page with a docked window: the editor of a teacher, the
    // colour sample, the connection panel.
    for (DataPage from : {DataPage::Profes, DataPage::NomAsg, DataPage::Conex}) {
        Page(from);
        // A real teacher (past the row of the undetermined ones).
        if (from == DataPage::Profes && FieldText(dm().TablaProf, "ABREV") == "*")
            Next(frame->wwDBNavigator1);
        QApplication::processEvents();
        const bool docked = Shown(main->FormPref) || Shown(main->FormColorNomAsg) || Shown(main->FormDistriConex);
        EXPECT_TRUE(docked) << static_cast<int>(from);
        Page(DataPage::ResPref);
        QApplication::processEvents();
        for (QWidget* w : {main->FormPref.data(), main->FormColorNomAsg.data(), main->FormDistriConex.data(),
                           main->FormInfoSesion.data()})
            EXPECT_TRUE(!w || w->isHidden()) << static_cast<int>(from) << " " << w->objectName().toStdString();
    }
}

TEST_F(SidePanelsTest, TheCrossTablesCurrentCellFillsTheBlocksOfItsLine)
{
    Page(DataPage::PGA);
    ASSERT_NE(pref(), nullptr);
    EXPECT_TRUE(Shown(pref()));
    CrossTable& cross = frame->Core().Cross();
    std::optional<CrossCell> filled, empty;
    for (int32_t r = 1; r <= cross.Rows(); ++r)
        for (int32_t c = 1; c <= cross.Columns(); ++c) {
            const bool line = cross.CrossCellGet(r, c) != kNone;
            // A line past the first row and column, so that index 0 proves nothing.
            if (line && !filled && r > 1 && c > 1)
                filled = CrossCell{r, c};
            if (!line && !empty)
                empty = CrossCell{r, c};
        }
    ASSERT_TRUE(filled && empty);
    cross.Release(std::nullopt); // the page's first release is ignored
    cross.Press(*filled, false);
    QApplication::processEvents();
    const int32_t slot = cross.CurrentLine();
    ASSERT_TRUE(IsRealIndex(slot));
    const SubjectAssignment& line = m().SubjectAssignments[static_cast<size_t>(slot)];
    EXPECT_EQ(pref()->Editor().Line(), slot);
    EXPECT_EQ(Name(PrefBlock::Line), TextOf(line.ASIG));
    EXPECT_EQ(Name(PrefBlock::Group), TextOf(line.GRUP));
    EXPECT_FALSE(pref()->Panel(PrefBlock::Line)->isHidden());
    EXPECT_FALSE(pref()->Panel(PrefBlock::Group)->isHidden());

    // A cell without a line leaves every block empty.
    cross.Press(*empty, false);
    QApplication::processEvents();
    EXPECT_EQ(pref()->Editor().Line(), kNone);
    for (PrefBlock b : {PrefBlock::Line, PrefBlock::Teacher, PrefBlock::Group, PrefBlock::Room}) {
        EXPECT_TRUE(Name(b).empty());
        EXPECT_TRUE(pref()->Panel(b)->isHidden());
    }
}

TEST_F(SidePanelsTest, TheColourSampleFollowsTheSubjectNamesAndItsPickerReachesTheModel)
{
    Page(DataPage::NomAsg);
    auto* colours = qobject_cast<TFormColorNomAsg*>(main->FormColorNomAsg.data());
    ASSERT_NE(colours, nullptr);
    dbf::Cursor& names = dm().TablaNomAsg;
    // Another subject name whose colour differs from the one shown.
    const int32_t shown = colours->ShapeMuestraSolido->BrushColour();
    bool other = false;
    for (uint32_t rec : RowSnapshot(names))
        if (names.GotoRecNo(rec) && LeadingNumber(FieldText(names, "COLORFONDO")) != shown) {
            other = true;
            break;
        }
    ASSERT_TRUE(other);
    frame->Core().DataChanged({DataSource::NomAsg, DataChangeKind::Moved});
    EXPECT_EQ(colours->ShapeMuestraSolido->BrushColour(), LeadingNumber(FieldText(names, "COLORFONDO")));

    const int32_t id = FieldInteger(names, "ID");
    colours->runPicker = [](TFormColor& picker) {
        picker.SetChoice({0x123456, 0x00FF00, 6});
        return 1;
    };
    QTest::mouseClick(colours->BColorAsig, Qt::LeftButton);
    const SubjectName& name = m().SubjectNames[static_cast<size_t>(id)];
    EXPECT_EQ(name.COLORFONDO, 0x123456);
    EXPECT_EQ(name.COLORFUENT, 0x00FF00);
    EXPECT_EQ(name.ESTILOFOND, 6);
    EXPECT_EQ(colours->ShapeMuestra->Style(), 6);
    EXPECT_EQ(colours->ShapeMuestraSolido->Style(), 0);
}

TEST_F(SidePanelsTest, ANewTeachersEmptyLinesGridGetsALineWhenEntered)
{
    Page(DataPage::Profes);
    const int32_t before = m().SubjectAssignmentCount;
    QTest::mouseClick(frame->wwDBNavigator1->InsertButton(), Qt::LeftButton);
    QLineEdit* abbreviation = frame->wwDBEditAbrevProf;
    abbreviation->setFocus();
    abbreviation->selectAll();
    abbreviation->insert("NUEVO");
    abbreviation->setModified(true);
    QTest::keyClick(abbreviation, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(FieldText(dm().TablaProf, "ABREV"), "NUEVO");
    frame->Core().RefreshPreferencePanel();
    EXPECT_EQ(Name(PrefBlock::Teacher), "NUEVO");
    ASSERT_EQ(frame->DBGridAsigProf->Model().rowCount(), 0);

    frame->DBGridAsigProf->setFocus();
    QApplication::processEvents();
    dbf::Cursor& lines = dm().TablaAsigEstruct;
    EXPECT_EQ(lines.State(), dbf::CursorState::Insert);
    EXPECT_EQ(FieldText(lines, "PROF"), "NUEVO");
    EXPECT_EQ(frame->DBGridAsigProf->Model().rowCount(), 1);
    // Left untouched, the new line goes again and the model keeps its lines.
    frame->wwDBEditNomProf->setFocus();
    QApplication::processEvents();
    lines.First();
    EXPECT_EQ(frame->DBGridAsigProf->Model().rowCount(), 0);
    EXPECT_EQ(m().SubjectAssignmentCount, before);
}

TEST_F(SidePanelsTest, TheSubjectLinePageShowsTheRoomOfTheColumnWithAlternativeRooms)
{
    // A line with a room.
    int32_t line = -1;
    for (int32_t i = 0; i < m().SubjectAssignmentCount && line < 0; ++i) {
        const SubjectAssignment& a = m().SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && !TextOf(a.AULA[0]).empty() && IsRealIndex(FindResourceByName(m(), m().Rooms, TextOf(a.AULA[0]), -1)))
            line = i;
    }
    ASSERT_GE(line, 0);
    SubjectAssignment& a = m().SubjectAssignments[static_cast<size_t>(line)];
    // Two other rooms in its second and third room columns.
    std::vector<std::string> others;
    for (int32_t r = 0; r < m().Rooms.Count && others.size() < 2; ++r) {
        const Resource& room = m().Rooms[static_cast<size_t>(r)];
        if (room.id != kNone && TextOf(room.ABREV) != TextOf(a.AULA[0]))
            others.emplace_back(TextOf(room.ABREV));
    }
    ASSERT_EQ(others.size(), 2u);
    m().AulasAlter = 1;
    Page(DataPage::Asig);
    dbf::Cursor& asig = dm().TablaAsig;
    bool found = false;
    for (uint32_t rec : RowSnapshot(asig))
        if (asig.GotoRecNo(rec) && FieldInteger(asig, "ID") == line) {
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    {
        RowWriter w(asig);
        w.Edit();
        w.Text("AULA1", others[0]);
        w.Text("AULA2", others[1]);
        ASSERT_TRUE(w.Post());
    }
    // The cell of the line in the third room column, the second, then in
    // the group's and the first.
    DataGridView* grid = frame->DBGridAsig;
    int row = -1;
    for (int r = 0; r < grid->Model().rowCount() && row < 0; ++r)
        if (grid->Model().RecNoOfRow(r) == asig.RecNo())
            row = r;
    ASSERT_GE(row, 0);
    for (const auto& [field, room] : {std::pair<std::string, std::string>{"AULA2", others[1]},
                                      std::pair<std::string, std::string>{"AULA1", others[0]},
                                      std::pair<std::string, std::string>{"GRUP", std::string(TextOf(a.AULA[0]))},
                                      std::pair<std::string, std::string>{"AULA0", std::string(TextOf(a.AULA[0]))}}) {
        SCOPED_TRACE(field);
        const int column = grid->Model().ColumnOfField(field);
        ASSERT_GE(column, 0);
        grid->setCurrentIndex(grid->Model().index(row, column));
        frame->Core().RefreshPreferencePanel();
        EXPECT_EQ(Name(PrefBlock::Line), TextOf(a.ASIG));
        EXPECT_EQ(Name(PrefBlock::Room), room);
    }
}

} // namespace
} // namespace zw::test
