// Teachers and rooms added one by one or in numbered blocks: the scratch
// table the dialog edits, the block's numbers, and the confirmation that
// writes the rows back into the working table with free model slots.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "conditions/bulk_resources.h"
#include "dataentry/frame_fixture.h"
#include "tables/copy_resources.h"

namespace zw::test {
namespace {

struct BulkTest : FrameTest {
    DataFrameServices frame;

    void Teacher(int32_t slot, const char* abbreviation, const char* name, const char* department = "")
    {
        Resource& r = m.Teachers[static_cast<size_t>(slot)];
        r.id = slot;
        r.N = (slot + 1) * 10;
        CopyText(r.ABREV, abbreviation);
        CopyText(r.names, name);
        CopyText(r.description, department);
        r.MAXHDIA = 5;
        r.MINHDIA = 1;
        m.Teachers.Count = std::max(m.Teachers.Count, slot + 1);
    }
    void WriteTeachers() { ASSERT_TRUE(WriteProfTable(m, *dm, frame)); }

    // (ABREV, NOMBRE) of a table's rows in its order.
    std::vector<std::pair<std::string, std::string>> Rows(dbf::Cursor& c)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            rows.emplace_back(FieldText(c, "ABREV"), FieldText(c, "NOMBRE"));
        }
        return rows;
    }
    bool Delete(dbf::Cursor& c, const std::string& abbreviation)
    {
        return GoTo(c, "ABREV", abbreviation) && c.Delete();
    }
    ResourceBlock Block(int count, std::string prefix = "Pr", std::string names = "Profesor")
    {
        ResourceBlock b;
        b.count = count;
        b.abbreviationPrefix = std::move(prefix);
        b.namePrefix = std::move(names);
        return b;
    }
};

TEST_F(BulkTest, ABlockSkipsTheNumbersOfTheTeachersThereAre)
{
    Teacher(0, "Pr01", "Ana");
    Teacher(1, "Pr02", "Luis");
    Teacher(2, "Pr04", "Eva");
    WriteTeachers();
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    EXPECT_EQ(bulk.Scratch().RecordCount(), 3);
    EXPECT_EQ(bulk.DefaultAbbreviationPrefix(), "Pr");
    EXPECT_EQ(bulk.DefaultNamePrefix(), "Profesor");

    ResourceBlock block = Block(3);
    block.department = "Lengua";
    ASSERT_TRUE(bulk.AddBlock(block));
    std::set<std::pair<std::string, std::string>> added;
    for (const auto& row : Rows(bulk.Scratch()))
        added.insert(row);
    for (const auto& row : std::vector<std::pair<std::string, std::string>>{
             {"Pr03", "Profesor 3"}, {"Pr05", "Profesor 5"}, {"Pr06", "Profesor 6"}})
        EXPECT_TRUE(added.count(row)) << row.first;
    ASSERT_TRUE(GoTo(bulk.Scratch(), "ABREV", "Pr05"));
    EXPECT_EQ(FieldText(bulk.Scratch(), "DEPART"), "Lengua");
    EXPECT_EQ(FieldInteger(bulk.Scratch(), "MAXHDIA"), m.MaxHorasDia);
    EXPECT_EQ(FieldText(bulk.Scratch(), "CUAD1"), std::string(200, '.'));

    // A second block goes on after the first one's numbers.
    ASSERT_TRUE(bulk.AddBlock(Block(5)));
    std::set<std::string> abbreviations;
    for (const auto& row : Rows(bulk.Scratch()))
        abbreviations.insert(row.first);
    EXPECT_EQ(abbreviations.size(), 11u);
    EXPECT_TRUE(abbreviations.count("Pr11"));
}

TEST_F(BulkTest, ABlockNeverMeetsATeacherDeletedFromTheList)
{
    // Pr03 is a teacher, deleted from the dialog's list only; a new Pr02 is
    // in the list: the next number is 4, not Pr03.
    Teacher(0, "Pr01", "Ana");
    Teacher(1, "Pr03", "Eva");
    WriteTeachers();
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    ASSERT_TRUE(Delete(bulk.Scratch(), "Pr03"));
    ASSERT_TRUE(bulk.Scratch().Append());
    ASSERT_TRUE(bulk.Scratch().FieldByName("ABREV").SetAsString("Pr02"));
    ASSERT_TRUE(bulk.Scratch().FieldByName("NOMBRE").SetAsString("Nuevo"));
    ASSERT_TRUE(bulk.Scratch().Post());
    std::vector<BulkResources::Candidate> candidates;
    ASSERT_TRUE(bulk.Candidates(Block(1), &candidates));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].abbreviation, "Pr04");
    ASSERT_TRUE(bulk.AddBlock(Block(1)));
    ASSERT_TRUE(bulk.Confirm());
    // Eva is as she was; Pr02 and Pr04 are new.
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "Pr03"));
    EXPECT_EQ(FieldText(dm->TablaProf, "NOMBRE"), "Eva");
    EXPECT_EQ(dm->TablaProf.RecordCount(), 4);
}

TEST_F(BulkTest, PrefixesThatTheFieldWouldCutAreRefusedBeforeAnythingIsAdded)
{
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    // Nine characters: refused.
    EXPECT_FALSE(bulk.AddBlock(Block(2, "Matematic")));
    EXPECT_EQ(bulk.Scratch().RecordCount(), 0);
    // Eight: 01 to 99 fit ...
    ASSERT_TRUE(bulk.AddBlock(Block(3, "Matemati")));
    EXPECT_EQ(Rows(bulk.Scratch()).front().first, "Matemati01");
    // ... 100 does not: the whole block is refused.
    ASSERT_TRUE(bulk.AddBlock(Block(96, "Matemati")));
    EXPECT_EQ(bulk.Scratch().RecordCount(), 99);
    EXPECT_FALSE(bulk.AddBlock(Block(1, "Matemati")));
    EXPECT_EQ(bulk.Scratch().RecordCount(), 99);
    // An empty prefix gives the bare numbers; an empty name prefix a blank
    // before the number.
    ASSERT_TRUE(bulk.AddBlock(Block(2, "", "")));
    EXPECT_TRUE(GoTo(bulk.Scratch(), "ABREV", "01"));
    EXPECT_EQ(bulk.Scratch().FieldByName("NOMBRE").AsString(), " 1");
    // A count below one adds nothing.
    ASSERT_TRUE(bulk.AddBlock(Block(0)));
    EXPECT_EQ(bulk.Scratch().RecordCount(), 101);
}

TEST_F(BulkTest, ConfirmingUpdatesTheTeachersThereAreAndGivesTheNewOnesFreeSlots)
{
    Teacher(0, "Pr01", "Ana", "Lengua");
    Teacher(2, "Pr02", "Luis");
    WriteTeachers();
    // Slot 1 is free in the model but named by a row of the table: not given.
    ASSERT_TRUE(dm->TablaProf.Append());
    ASSERT_TRUE(dm->TablaProf.FieldByName("ABREV").SetAsString("XX"));
    ASSERT_TRUE(dm->TablaProf.FieldByName("ID").SetAsInteger(1));
    ASSERT_TRUE(dm->TablaProf.Post());
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    ASSERT_TRUE(GoTo(bulk.Scratch(), "ABREV", "Pr01"));
    ASSERT_TRUE(bulk.Scratch().Edit());
    ASSERT_TRUE(bulk.Scratch().FieldByName("NOMBRE").SetAsString("Ana María"));
    ASSERT_TRUE(bulk.Scratch().Post());
    ASSERT_TRUE(Delete(bulk.Scratch(), "Pr02"));
    ResourceBlock block = Block(2);
    block.department = "Ciencias";
    ASSERT_TRUE(bulk.AddBlock(block));
    const int rowsBefore = dm->TablaProf.RecordCount();
    ASSERT_TRUE(bulk.Confirm());

    dbf::Cursor& t = dm->TablaProf;
    EXPECT_EQ(t.RecordCount(), rowsBefore + 2);
    // The edited teacher keeps its number and slot.
    ASSERT_TRUE(GoTo(t, "ABREV", "Pr01"));
    EXPECT_EQ(FieldText(t, "NOMBRE"), "Ana María");
    EXPECT_EQ(FieldInteger(t, "ID"), 0);
    EXPECT_EQ(FieldInteger(t, "N"), 10);
    // A teacher deleted from the list stays.
    EXPECT_TRUE(GoTo(t, "ABREV", "Pr02"));
    // The new ones: slots 3 and 4, N from the rows there are.
    ASSERT_TRUE(GoTo(t, "ABREV", "Pr03"));
    EXPECT_EQ(FieldInteger(t, "ID"), 3);
    EXPECT_EQ(FieldInteger(t, "N"), (rowsBefore + 1) * 10);
    ASSERT_TRUE(GoTo(t, "ABREV", "Pr04"));
    EXPECT_EQ(FieldInteger(t, "ID"), 4);
    // The block's department joined the department table.
    EXPECT_EQ(bulk.Departments(), (std::vector<std::string>{"Ciencias", "Lengua"}));

    // Read back, each lands at its slot.
    ASSERT_TRUE(ReadProfTable(m, *dm, frame));
    EXPECT_EQ(TextOf(m.Teachers[3].ABREV), "Pr03");
    EXPECT_EQ(TextOf(m.Teachers[3].names), "Profesor 3");
    EXPECT_EQ(TextOf(m.Teachers[4].description), "Ciencias");
}

TEST_F(BulkTest, ConfirmingWithoutSlotsForEveryNewRowWritesNothing)
{
    // Every slot but two is taken: 997 teachers in the table, one more in
    // the model only.
    for (int32_t i = 0; i < MaxTeachers - 3; ++i) {
        m.Teachers[static_cast<size_t>(i)].id = i;
        CopyText(m.Teachers[static_cast<size_t>(i)].ABREV, ("T" + std::to_string(i)).c_str());
    }
    m.Teachers.Count = MaxTeachers - 3;
    WriteTeachers();
    m.Teachers[MaxTeachers - 3].id = MaxTeachers - 3;
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    ASSERT_TRUE(bulk.AddBlock(Block(3)));
    const std::string before = dbf::testing::ReadAll(dir.File("prof.dbf"));
    dbf::Result r = bulk.Confirm();
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("1000"), std::string::npos);
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("prof.dbf")), before);
    // Two fit exactly, in the last two slots.
    ASSERT_TRUE(GoTo(bulk.Scratch(), "ABREV", "Pr03"));
    ASSERT_TRUE(bulk.Scratch().Delete());
    ASSERT_TRUE(bulk.Confirm());
    EXPECT_EQ(dm->TablaProf.RecordCount(), MaxTeachers - 1);
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "Pr02"));
    EXPECT_EQ(FieldInteger(dm->TablaProf, "ID"), MaxTeachers - 1);
}

// A free slot that a session still names (its teacher or room gone from
// the data while the session keeps it) is given after every other: the
// new teacher or room would take the session over.
TEST_F(BulkTest, ASlotThatSessionsStillNameIsGivenAfterEveryOther)
{
    struct Case {
        ResourceKind kind;
        int32_t Session::*field;
        const char* prefix;
        std::set<int32_t> ids; // of the table's rows afterwards
    };
    Teacher(0, "Pr01", "Ana");
    WriteTeachers();
    m.LastSession = 1;
    // Teachers: Pr01 holds slot 0; rooms: none yet.
    for (const Case& c : {Case{ResourceKind::Teacher, &Session::reassignedTeacher, "Pr", {0, 2, 3}},
                          Case{ResourceKind::Room, &Session::chosenRoom, "Au", {0, 2}}}) {
        SCOPED_TRACE(c.prefix);
        // Slot 1 of either kind is free and named by the second session.
        m.Sessions[1].*c.field = 1;
        BulkResources bulk(m, *dm, c.kind);
        ASSERT_TRUE(bulk.Open());
        ASSERT_TRUE(bulk.AddBlock(Block(2, c.prefix, c.prefix)));
        ASSERT_TRUE(bulk.Confirm());
        std::set<int32_t> ids;
        for (uint32_t rec : RowSnapshot(bulk.Working())) {
            bulk.Working().GotoRecNo(rec);
            ids.insert(FieldInteger(bulk.Working(), "ID"));
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(BulkTest, RowsWithoutAnAbbreviationStopTheConfirmation)
{
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    ASSERT_TRUE(bulk.AddBlock(Block(1)));
    // An empty row is passed over; a named one without abbreviation is not.
    ASSERT_TRUE(bulk.Scratch().Append());
    ASSERT_TRUE(bulk.Scratch().FieldByName("CUAD1").SetAsString(std::string(200, '.')));
    ASSERT_TRUE(bulk.Scratch().Post());
    ASSERT_TRUE(bulk.Confirm());
    EXPECT_EQ(dm->TablaProf.RecordCount(), 1);
    ASSERT_TRUE(bulk.Scratch().Append());
    ASSERT_TRUE(bulk.Scratch().FieldByName("NOMBRE").SetAsString("Sin abreviatura"));
    ASSERT_TRUE(bulk.Scratch().Post());
    EXPECT_FALSE(bulk.Confirm());
    EXPECT_EQ(dm->TablaProf.RecordCount(), 1);
}

TEST_F(BulkTest, RoomsTakeTheirBuildingAndPupils)
{
    BulkResources bulk(m, *dm, ResourceKind::Room);
    ASSERT_TRUE(bulk.Open());
    EXPECT_EQ(bulk.DefaultAbbreviationPrefix(), "Au");
    EXPECT_EQ(bulk.DefaultNamePrefix(), "Aula");
    ResourceBlock block = Block(2, "Au", "Aula");
    block.building = "B";
    block.maxPupils = 30;
    ASSERT_TRUE(bulk.AddBlock(block));
    ASSERT_TRUE(bulk.Confirm());
    ASSERT_TRUE(ReadAulaTable(m, *dm, frame));
    EXPECT_EQ(TextOf(m.Rooms[0].ABREV), "Au01");
    EXPECT_EQ(TextOf(m.Rooms[1].names), "Aula 2");
    EXPECT_EQ(m.Rooms[1].MAXHDIA, 30);
    EXPECT_EQ(TextOf(m.Rooms[1].description), "B");
}

TEST_F(BulkTest, OpeningDropsTheLoneRowWithoutName)
{
    Teacher(0, "", "");
    WriteTeachers();
    ASSERT_EQ(dm->TablaProf.RecordCount(), 1);
    BulkResources bulk(m, *dm, ResourceKind::Teacher);
    ASSERT_TRUE(bulk.Open());
    EXPECT_EQ(dm->TablaProf.RecordCount(), 0);
    EXPECT_EQ(bulk.Scratch().RecordCount(), 0);
}

} // namespace
} // namespace zw::test
