// A group created from a template course: its abbreviation, the group's
// subject list and the optional list, moving subjects between them, the
// rows written into the working tables, the slots they take, deleting a
// created group, and a school made of such a group generated.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "conditions/group_from_template.h"
#include "conditions/templates.h"
#include "conditions_fixture.h"
#include "dataentry/resource_ordering.h"
#include "generation/run.h"
#include "model/placement.h"
#include "tables/copy_resources.h"

namespace zw::test {
namespace {

struct GroupTest : TemplatesTest {
    std::unique_ptr<GroupFromTemplate> g;

    void SetUp() override
    {
        TemplatesTest::SetUp();
        Start(0);
        g = std::make_unique<GroupFromTemplate>(m, *dm);
        ASSERT_TRUE(g->Open(""));
        ASSERT_EQ(g->TemplateName(), "general");
    }
    void TearDown() override
    {
        g.reset();
        TemplatesTest::TearDown();
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        dbf::Cursor& t = g->GroupSubjects();
        for (uint32_t rec : RowSnapshot(t)) {
            t.GotoRecNo(rec);
            out.push_back(FieldText(t, "ASIG"));
        }
        return out;
    }
    std::vector<std::string> Optional()
    {
        std::vector<std::string> out;
        for (const auto& o : g->Optionals())
            out.push_back(o.abbreviation);
        return out;
    }
    // The lines of asig.dbf of a group: (ASIG, NHORAS, SESI, ID).
    std::vector<std::tuple<std::string, std::string, std::string, int32_t>> LinesOf(const std::string& group)
    {
        std::vector<std::tuple<std::string, std::string, std::string, int32_t>> out;
        dbf::Cursor& t = dm->TablaAsig;
        for (uint32_t rec : RowSnapshot(t)) {
            t.GotoRecNo(rec);
            if (FieldText(t, "GRUP") == group)
                out.emplace_back(FieldText(t, "ASIG"), FieldText(t, "NHORAS"), FieldText(t, "SESI"),
                                 FieldInteger(t, "ID"));
        }
        return out;
    }
    // The group through the frame's add button: the read-back follows.
    void CreateThroughTheFrame(const std::string& shift, const std::string& letter, const std::string& abbreviation)
    {
        AddResourcesThroughDialog(*core, ResourceKind::Group, [&] {
            ASSERT_TRUE(g->AbbreviationChanged(abbreviation));
            ASSERT_TRUE(g->CreateGroup(shift, letter, abbreviation));
        });
    }
};

TEST_F(GroupTest, TheAbbreviationIsMadeOfShiftLevelCourseAndLetter)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    EXPECT_EQ(g->CourseLabel(), "ESO 1");
    EXPECT_EQ(g->AbbreviationFor("", "A"), "E1A");
    EXPECT_EQ(g->AbbreviationFor("M", "A"), "ME1A");
    EXPECT_EQ(g->AbbreviationFor("M", ""), "ME1");
    ASSERT_TRUE(g->ChooseCourse("BACH2"));
    EXPECT_EQ(g->AbbreviationFor("", "C"), "B2C");
    EXPECT_FALSE(g->ChooseCourse("FP1"));
    EXPECT_EQ(g->ChosenCourse().nivcur, "BACH2");
}

TEST_F(GroupTest, ANewGroupListsTheCommonSubjectsAndOffersTheOptionalOnes)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    ASSERT_TRUE(g->AbbreviationChanged("E1A"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"LEN", "MAT", "ING", "GEH", "BYG", "EF", "EPV", "MUS", "TUT"}));
    EXPECT_EQ(Optional(), (std::vector<std::string>{"FRA", "RMA", "RLE", "REL", "AE"}));
    EXPECT_EQ(g->Optionals()[0].name, Utf8ToCp1252("Segunda Lengua Extranjera: Francés"));
    ASSERT_TRUE(GoTo(g->GroupSubjects(), "ASIG", "MAT"));
    EXPECT_EQ(FieldText(g->GroupSubjects(), "NHORAS"), "4");
    EXPECT_EQ(FieldText(g->GroupSubjects(), "SESI"), "1111");
    EXPECT_EQ(FieldText(g->GroupSubjects(), "GRUP"), "E1A");

    // FRA moves right with its hours and the list closes its gap; back
    // left it goes to the first empty row.
    ASSERT_TRUE(g->MoveRight(0));
    EXPECT_EQ(Optional(), (std::vector<std::string>{"RMA", "RLE", "REL", "AE"}));
    ASSERT_TRUE(GoTo(g->GroupSubjects(), "ASIG", "FRA"));
    EXPECT_EQ(FieldText(g->GroupSubjects(), "SESI"), "11");
    ASSERT_TRUE(g->MoveLeft());
    EXPECT_EQ(Optional(), (std::vector<std::string>{"RMA", "RLE", "REL", "AE", "FRA"}));
    EXPECT_EQ(Listed().size(), 9u);
    // Out of range and empty rows move nothing.
    EXPECT_FALSE(g->MoveRight(5));
    EXPECT_FALSE(g->MoveRight(-1));

    g->MoveAllRight();
    EXPECT_TRUE(Optional().empty());
    EXPECT_EQ(Listed().size(), 14u);
    g->MoveAllLeft();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Optional().size(), 14u);
}

// The optional list has a row for each of its 100 entries: a course with
// exactly that many optional subjects shows them all; one more is not
// listed, and a full list takes no subject moved left.
TEST_F(GroupTest, TheOptionalListHoldsItsRowsAndNoMore)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    ASSERT_TRUE(g->AbbreviationChanged("E1A"));
    ASSERT_EQ(Optional().size(), 5u);
    dbf::Cursor subjects(dm->Engine(), dm->DatabasePlanti.name, "AsigCurPl.DBF");
    ASSERT_TRUE(subjects.Open());
    const auto addOptional = [&](int k) {
        ASSERT_TRUE(subjects.Append());
        const std::string abbreviation = "O" + std::to_string(100 + k);
        ASSERT_TRUE(subjects.FieldByName("N").SetAsInteger(1000 + k));
        ASSERT_TRUE(subjects.FieldByName("NIVCUR").SetAsString("ESO1"));
        ASSERT_TRUE(subjects.FieldByName("ABREV").SetAsString(abbreviation));
        ASSERT_TRUE(subjects.FieldByName("BLOQUE").SetAsString("O"));
        ASSERT_TRUE(subjects.FieldByName("NHORAS").SetAsString("1"));
        ASSERT_TRUE(subjects.FieldByName("SESIONES").SetAsString("1"));
        ASSERT_TRUE(subjects.Post());
    };
    for (int k = 0; k < kOptionalRows - 5; ++k)
        addOptional(k);
    ASSERT_TRUE(g->AbbreviationChanged("E1B"));
    const std::vector<std::string> full = Optional();
    ASSERT_EQ(full.size(), static_cast<size_t>(kOptionalRows));
    EXPECT_EQ(full.back(), "O194");
    EXPECT_EQ(Listed().size(), 9u);

    // Full: a subject moved left stays in the group's list.
    g->GroupSubjects().Last();
    EXPECT_FALSE(g->MoveLeft());
    EXPECT_EQ(Listed().size(), 9u);
    EXPECT_EQ(Optional(), full);

    // One optional subject more than the rows: not listed.
    addOptional(kOptionalRows - 5);
    ASSERT_TRUE(g->AbbreviationChanged("E1C"));
    EXPECT_EQ(Optional(), full);
    g->MoveAllRight();
    EXPECT_TRUE(Optional().empty());
    EXPECT_EQ(Listed().size(), 9u + kOptionalRows);
}

TEST_F(GroupTest, CreatingWritesTheGroupItsLinesAndTheSubjectNamesItLacks)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    ASSERT_TRUE(g->AbbreviationChanged("E1A"));
    ASSERT_TRUE(g->MoveRight(0)); // FRA
    const int groupsBefore = dm->TablaGrup.TableRowCount();
    ASSERT_TRUE(g->CreateGroup("", "A", "E1A"));

    dbf::Cursor& groups = dm->TablaGrup;
    ASSERT_TRUE(GoTo(groups, "ABREV", "E1A"));
    EXPECT_EQ(FieldInteger(groups, "N"), (groupsBefore + 1) * 10);
    EXPECT_EQ(FieldText(groups, "TURNO"), "");
    EXPECT_EQ(FieldText(groups, "NIVEL"), "ESO");
    EXPECT_EQ(FieldText(groups, "CURSO"), "1");
    EXPECT_EQ(FieldText(groups, "GRUPO"), "A");
    EXPECT_EQ(FieldText(groups, "CUAD1"), std::string(200, '.'));
    EXPECT_EQ(FieldInteger(groups, "ID"), 0);
    const auto lines = LinesOf("E1A");
    ASSERT_EQ(lines.size(), 10u);
    const auto fra = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return std::get<0>(l) == "FRA"; });
    ASSERT_NE(fra, lines.end());
    EXPECT_EQ(std::get<1>(*fra), "2");
    EXPECT_EQ(std::get<2>(*fra), "11");
    std::vector<int32_t> ids;
    for (const auto& l : lines)
        ids.push_back(std::get<3>(l));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 9);

    // The subject names: from the template, palette colours, numbered in
    // abbreviation order.
    dbf::Cursor& names = dm->TablaNomAsg;
    EXPECT_EQ(names.TableRowCount(), 10);
    ASSERT_TRUE(GoTo(names, "ABREV", "LEN"));
    EXPECT_EQ(FieldText(names, "NOMBRE"), "Lengua Castellana y Literatura");
    const int32_t slot = FieldInteger(names, "ID");
    EXPECT_EQ(FieldText(names, "COLORFONDO"), std::to_string(PaletteColour(m, slot)));
    EXPECT_EQ(FieldInteger(names, "ESTILOFOND"), 4);
    ASSERT_TRUE(names.SetIndex("ABREV"));
    int32_t n = 0;
    for (uint32_t rec : RowSnapshot(names)) {
        names.GotoRecNo(rec);
        EXPECT_EQ(FieldInteger(names, "N"), ++n);
    }
    EXPECT_EQ(g->IssuedGroups(), 1);
    EXPECT_EQ(g->IssuedLines(), 10);
    EXPECT_EQ(g->IssuedNames(), 10);

    // Again: the group is found, its lines replaced, nothing duplicated.
    ASSERT_TRUE(g->AbbreviationChanged("E1A"));
    EXPECT_EQ(Listed().size(), 10u);
    EXPECT_EQ(Optional(), (std::vector<std::string>{"RMA", "RLE", "REL", "AE"}));
    ASSERT_TRUE(GoTo(g->GroupSubjects(), "ASIG", "MUS"));
    ASSERT_TRUE(g->MoveLeft());
    ASSERT_TRUE(g->CreateGroup("", "A", "E1A"));
    EXPECT_EQ(dm->TablaGrup.TableRowCount(), groupsBefore + 1);
    EXPECT_EQ(LinesOf("E1A").size(), 9u);
    EXPECT_EQ(names.TableRowCount(), 10);
}

TEST_F(GroupTest, AnEmptyAbbreviationOrTooFewSlotsWriteNothing)
{
    ASSERT_TRUE(g->ChooseCourse("ESO2"));
    ASSERT_TRUE(g->AbbreviationChanged("E2A"));
    const std::string grup = dbf::testing::ReadAll(dir.File("grup.dbf"));
    const std::string asig = dbf::testing::ReadAll(dir.File("asig.dbf"));
    dbf::Result r = g->CreateGroup("", "A", "  ");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("abreviatura"), std::string::npos);

    // Every line slot but five taken: the nine lines do not fit.
    for (int32_t i = 0; i < MaxSubjectAssignments - 5; ++i)
        m.SubjectAssignments[static_cast<size_t>(i)].id = i;
    r = g->CreateGroup("", "A", "E2A");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("10000"), std::string::npos);
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("grup.dbf")), grup);
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("asig.dbf")), asig);
    EXPECT_EQ(g->IssuedGroups() + g->IssuedLines() + g->IssuedNames(), 0);
    // Four subjects fit in the five.
    for (int i = 0; i < 5; ++i) {
        dbf::Cursor& t = g->GroupSubjects();
        t.Last();
        ASSERT_TRUE(g->MoveLeft());
    }
    ASSERT_TRUE(g->CreateGroup("", "A", "E2A"));
    EXPECT_EQ(LinesOf("E2A").size(), 4u);
}

TEST_F(GroupTest, AnExistingGroupShowsItsLinesAndTheCourseSubjectsItLacks)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    CreateThroughTheFrame("", "B", "E1B");
    // A teacher on one of its lines, typed in the frame.
    ASSERT_TRUE(GoTo(dm->TablaAsig, "ASIG", "MAT"));
    ASSERT_TRUE(dm->TablaAsig.Edit());
    ASSERT_TRUE(dm->TablaAsig.FieldByName("PROF").SetAsString("PR1"));
    ASSERT_TRUE(dm->TablaAsig.Post());

    // Typed again: its lines on the right in subject order, teacher and
    // all; the course's other subjects on the left.
    ASSERT_TRUE(g->AbbreviationChanged("E1B"));
    std::vector<std::string> listed = Listed();
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed.size(), 9u);
    ASSERT_TRUE(GoTo(g->GroupSubjects(), "ASIG", "MAT"));
    EXPECT_EQ(FieldText(g->GroupSubjects(), "PROF"), "PR1");
    EXPECT_EQ(Optional(), (std::vector<std::string>{"FRA", "RMA", "RLE", "REL", "AE"}));

    // Deleting it from the created groups removes its lines too.
    dbf::Cursor& created = g->CreatedGroups();
    ASSERT_TRUE(GoTo(created, "ABREV", "E1B"));
    ASSERT_TRUE(g->DeleteCreatedGroup());
    EXPECT_TRUE(LinesOf("E1B").empty());
    EXPECT_FALSE(GoTo(dm->TablaGrup, "ABREV", "E1B"));
    // Every line record of the model is free again.
    for (const SubjectAssignment& a : m.SubjectAssignments)
        EXPECT_EQ(a.id, kNone);
}

TEST_F(GroupTest, AGroupCreatedFromTheShippedTemplateGenerates)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    CreateThroughTheFrame("", "A", "E1A");
    ASSERT_TRUE(g->ChooseCourse("ESO2"));
    CreateThroughTheFrame("", "A", "E2A");
    EXPECT_EQ(m.Groups.Count, 2);
    EXPECT_EQ(TextOf(m.Groups[1].ABREV), "E2A");
    EXPECT_EQ(SubjectLinesInUse(m), 18);
    EXPECT_EQ(dm->TablaAsig.IndexName(), "N");
    int32_t sessions = 0;
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ASSERT_NE(a.subjectName, kNone) << TextOf(a.ASIG);
        ASSERT_NE(a.group, kNone);
        sessions += LeadingNumber(TextOf(a.NHORAS));
    }
    EXPECT_EQ(sessions, 50);

    core->ReadAllTablesIntoModel();
    ASSERT_EQ(core->CheckAllData(), 0) << host.shown.size();
    ASSERT_EQ(GenerateUnattended(m, 3), 1);
    EXPECT_EQ(m.SolutionExists, 1);
    int32_t placed = 0;
    for (int32_t s = 0; s <= m.LastSession; ++s)
        if (m.Sessions[static_cast<size_t>(s)].assignment != kNone && m.Sessions[static_cast<size_t>(s)].cell >= 0)
            ++placed;
    EXPECT_EQ(placed, 50);
}

// Over a timetable: a line of E1A taken out leaves its sessions naming its
// free slot, and E2A's new lines leave that slot alone; E1A made again
// without MUS takes new slots, and the sessions of its lines go with them
// while MUS's keep naming the slot they name.
TEST_F(GroupTest, NewLinesLeaveTheSlotsThatSessionsStillName)
{
    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    CreateThroughTheFrame("", "A", "E1A");
    core->ReadAllTablesIntoModel();
    ASSERT_EQ(core->CheckAllData(), 0);
    ASSERT_EQ(GenerateUnattended(m, 3), 1);

    // The sessions of each line in use, by subject: their cells; and how
    // many sessions name a line in use they were not made of.
    int wrong = 0;
    const auto onLines = [&] {
        std::multiset<std::pair<std::string, int32_t>> cells;
        wrong = 0;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            const SubjectAssignment* a = SubjectAssignmentAt(m, s.assignment);
            if (!IsRealMember(s) || !a || a->id == kNone)
                continue;
            if (s.subjectName != a->subjectName || s.group != a->group || s.teacher != a->teacher
                || s.room != a->room || s.NCON != a->NCON || s.NCONFLEX != a->NCONFLEX)
                ++wrong;
            cells.emplace(std::string(TextOf(a->ASIG)), s.cell);
        }
        return cells;
    };
    auto before = onLines();
    ASSERT_EQ(wrong, 0);

    // The dialog opened again: the slots it handed out before are free for
    // it once more.
    g = std::make_unique<GroupFromTemplate>(m, *dm);
    ASSERT_TRUE(g->Open(""));
    ASSERT_TRUE(GoTo(dm->TablaAsig, "ASIG", "LEN"));
    const int32_t len = FieldInteger(dm->TablaAsig, "ID");
    ASSERT_TRUE(dm->TablaAsig.Delete());
    ASSERT_EQ(m.SubjectAssignments[static_cast<size_t>(len)].id, kNone);
    std::erase_if(before, [](const auto& e) { return e.first == "LEN"; });

    ASSERT_TRUE(g->ChooseCourse("ESO2"));
    CreateThroughTheFrame("", "A", "E2A");
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(len)].id, kNone);
    EXPECT_EQ(onLines(), before);
    EXPECT_EQ(wrong, 0);

    ASSERT_TRUE(g->ChooseCourse("ESO1"));
    ASSERT_TRUE(g->AbbreviationChanged("E1A"));
    ASSERT_TRUE(GoTo(g->GroupSubjects(), "ASIG", "MUS"));
    ASSERT_TRUE(g->MoveLeft());
    AddResourcesThroughDialog(*core, ResourceKind::Group, [&] { ASSERT_TRUE(g->CreateGroup("", "A", "E1A")); });
    std::erase_if(before, [](const auto& e) { return e.first == "MUS"; });
    EXPECT_EQ(onLines(), before);
    EXPECT_EQ(wrong, 0);
    int orphans = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        orphans += IsRealMember(s) && m.SubjectAssignments[static_cast<size_t>(s.assignment)].id == kNone ? 1 : 0;
    }
    EXPECT_GT(orphans, 0) << "the sessions of LEN and MUS";
}

} // namespace
} // namespace zw::test
