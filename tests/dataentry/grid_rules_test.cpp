// The rules of the frame's grids and pages that no other test reaches: the
// Shift-click range, the activity mark a line keeps, a page shown twice, a
// connection page without connections, the deactivation with a second
// solution window open and the numbering of an empty table.

#include "dataentry/grid_selection.h"
#include "frame_fixture.h"
#include "model/school_builder.h"

namespace zw::test {
namespace {

TEST(ShiftClick, RangesRunFromTheSelectionToTheClickedRow)
{
    // Rows 10..17 in table order, numbered 1..8.
    const std::vector<uint32_t> rows{10, 11, 12, 13, 14, 15, 16, 17};
    auto number = [](uint32_t rec) { return static_cast<int32_t>(rec) - 9; };
    using V = std::vector<uint32_t>;
    // Below the selection: from the first selected row down to the click.
    EXPECT_EQ(ShiftClickRows(rows, {12}, number, 15), (V{12, 13, 14, 15}));
    // Between selected rows: the same rule.
    EXPECT_EQ(ShiftClickRows(rows, {16, 11}, number, 13), (V{11, 12, 13}));
    // Above every selected row: from the last selected row up to the click.
    EXPECT_EQ(ShiftClickRows(rows, {14, 15}, number, 11), (V{15, 14, 13, 12, 11}));
    // On the selected row itself, and with nothing selected.
    EXPECT_EQ(ShiftClickRows(rows, {13}, number, 13), (V{13}));
    EXPECT_EQ(ShiftClickRows(rows, {}, number, 16), (V{16}));
    // Numbers out of table order stop at the first row that reaches the
    // clicked one's.
    auto shuffled = [](uint32_t rec) { return rec == 12 ? 9 : static_cast<int32_t>(rec) - 9; };
    EXPECT_EQ(ShiftClickRows(rows, {10}, shuffled, 15), (V{10, 11, 12}));
}

struct SmallFrameTest : FrameTest {
    int32_t activity = -1, plain = -1;
    void Build(bool connections)
    {
        SchoolBuilder b(m);
        const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("A1");
        b.Subject("MAT");
        activity = b.Subject("ACT");
        plain = b.Subject("GUA");
        m.SubjectNames[static_cast<size_t>(activity)].ACTIV = 1;
        m.SubjectNames[static_cast<size_t>(plain)].ACTIV = 1;
        const int32_t a = b.Assignment("MAT", g, t, r);
        CopyText(m.SubjectAssignments[static_cast<size_t>(a)].ACTIV, "ACT");
        m.SubjectAssignments[static_cast<size_t>(a)].activity = activity;
        const int32_t a2 = b.Assignment("MAT", b.Group("1B"), b.Teacher("LUIS"), b.Room("A2"));
        b.Assignment("MAT", g, t, r);
        if (connections) {
            m.SubjectAssignments[static_cast<size_t>(a)].NCON = 3;
            m.SubjectAssignments[static_cast<size_t>(a2)].NCON = 3;
        }
        // The builder names a subject for every line: one name each, with a
        // weight the checks take.
        for (int32_t i = 0; i < m.SubjectNameCount; ++i) {
            SubjectName& n = m.SubjectNames[static_cast<size_t>(i)];
            n.POND = 1;
            for (int32_t k = 0; k < i; ++k)
                if (n.id != kNone && TextOf(n.ABREV) == TextOf(m.SubjectNames[static_cast<size_t>(k)].ABREV))
                    n = SubjectName{};
        }
        m.host = &host;
        m.DataChanged = 1;
        AsignaClav(m);
        Start(0);
    }
    void ClearActivity(const char* subject)
    {
        ASSERT_TRUE(GoTo(dm->TablaNomAsg, "ABREV", subject));
        ASSERT_TRUE(dm->TablaNomAsg.Edit());
        ASSERT_TRUE(dm->TablaNomAsg.FieldByName("ACTIV").SetAsInteger(0));
        ASSERT_TRUE(dm->TablaNomAsg.Post());
    }
};

TEST_F(SmallFrameTest, ASubjectNameUsedAsAnActivityKeepsItsMark)
{
    Build(false);
    ClearActivity("ACT");
    EXPECT_EQ(FieldInteger(dm->TablaNomAsg, "ACTIV"), 1);
    EXPECT_EQ(m.SubjectNames[static_cast<size_t>(activity)].ACTIV, 1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Actividad usada, no se puede desactivar");
    // One no line uses keeps the new value.
    ClearActivity("GUA");
    EXPECT_EQ(FieldInteger(dm->TablaNomAsg, "ACTIV"), 0);
    EXPECT_EQ(m.SubjectNames[static_cast<size_t>(plain)].ACTIV, 0);
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(SmallFrameTest, ShowingAPageAgainChangesNothing)
{
    Build(false);
    core->ChangePage(DataPage::Profes);
    dbf::Cursor& lines = dm->TablaAsigEstruct;
    const auto rows = Rows(lines);
    const std::string filter = lines.FilterText();
    ASSERT_EQ(rows.size(), 2u); // ANA's two lines
    core->ShowPage(DataPage::Profes);
    EXPECT_EQ(Rows(lines), rows);
    EXPECT_TRUE(lines.Filtered());
    EXPECT_EQ(lines.FilterText(), filter);
}

TEST_F(SmallFrameTest, AConnectionPageWithoutConnectionsKeepsItsGridOff)
{
    Build(false);
    core->ChangePage(DataPage::Asig);
    core->ChangePage(DataPage::Conex);
    EXPECT_FALSE(core->Flags().conexGridEnabled);
    // The grid of the page before stays the current one; the next show
    // repeats the work.
    EXPECT_EQ(core->CurrentGrid(), DataGrid::Asig);
    EXPECT_EQ(core->EntityTable(), &dm->TablaConex);
}

TEST_F(SmallFrameTest, AConnectionPageListsItsConnectionsLines)
{
    Build(true);
    core->ChangePage(DataPage::Conex);
    EXPECT_TRUE(core->Flags().conexGridEnabled);
    EXPECT_EQ(core->CurrentGrid(), DataGrid::Conex);
    EXPECT_EQ(Texts(dm->TablaAsigEstruct, "NCON"), (std::vector<std::string>{"003", "003"}));
}

TEST_F(SmallFrameTest, DeactivationLeavesThePageUnlessASecondSolutionWindowIsOpen)
{
    Build(false);
    m.DataModified = 0;
    view.undocked = true;
    core->FormDeactivate();
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(core->ShownResources(), nullptr);
    view.undocked = false;
    core->FormActivate();
    EXPECT_EQ(core->ShownResources(), &m.Teachers);
    core->FormDeactivate();
    EXPECT_EQ(m.DataErrors, 0);
    // Nothing was changed.
    EXPECT_EQ(m.DataModified, 0);
}

TEST_F(SmallFrameTest, NumberingAnEmptyTableLeavesItOrderedByN)
{
    Build(false);
    dbf::Cursor& t = dm->TablaAsigDepart;
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.SetIndex("ASIG"));
    core->SetCurrentTable(&t);
    core->RenumberRows();
    EXPECT_EQ(t.IndexName(), "N");
    EXPECT_TRUE(t.IsEmpty());
}

} // namespace
} // namespace zw::test
