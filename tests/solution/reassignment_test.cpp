// Reassigning teachers, groups and rooms from the session editor and the
// session panel, the panel's paste of a pending reassignment, and the rooms
// free over a session's span.

#include "platform/dbf_test_util.h"
#include "solution/reassignment.h"
#include "solution/editing_fixture.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::ModelImage;
using zw::test::OccupancyFindings;

namespace {

struct ReassignTest : EditingTest {
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, car = 0, au1 = 0, au2 = 0;
    int32_t mat = 0, other = 0, ring = 0;
    ReassignmentFields fields;

    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        car = b->Teacher("CAR");
        au1 = b->Room("AU1");
        au2 = b->Room("AU2");
        for (int32_t t : {ana, bea, car})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 5;
        mat = b->Assignment("MAT", g1, ana, au1);
        other = b->Assignment("LEN", g2, bea, au2);
        // A three-piece block (id 7) tied to another line's session.
        ring = b->Ring({{mat, 2, 0, 0}, {mat, 2, 0, 1}, {mat, 2, 0, 2}, {other, 2, 0, 0}});
        for (int k = 0; k < 3; ++k) {
            S(ring + k).block = 7;
            S(ring + k).pieces = 3;
            S(ring + k).connectionColumn = static_cast<uint8_t>(k);
        }
        S(ring + 3).connectionColumn = 0;
        fields.teacherLabel = "ANA";
        fields.groupLabel = "1A";
        fields.roomLabel = "AU1";
        fields.teacher = "ANA";
        fields.group = "1A";
        fields.room = "AU1";
    }
    std::vector<int32_t> Teachers() const
    {
        std::vector<int32_t> out;
        for (int k = 0; k < 4; ++k)
            out.push_back(m.Sessions[static_cast<size_t>(ring + k)].reassignedTeacher);
        return out;
    }
};

TEST_F(ReassignTest, ATeacherGoesToThePiecesOfTheBlockAfterTheQuestion)
{
    fields.teacher = "BEA";
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_EQ(Teachers(), (std::vector<int32_t>{bea, bea, bea, kNone}));
    ASSERT_EQ(host.messages.size(), 1u);   // LEN is taught by BEA
    EXPECT_EQ(host.messages[0],
              "El profesor reasignado tiene LEN del grupo 1B en esa misma sesi\xF3n. \n \xBF" "Efectuar el cambio?.");
    EXPECT_EQ(m.SolutionModified, 1);
    // A member already reassigned to the new teacher gives no question.
    S(ring + 3).reassignedTeacher = car;
    host.messages.clear();
    fields.teacher = "CAR";
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(Teachers(), (std::vector<int32_t>{car, car, car, car}));
}

// The question about another member of the ring that already has the new
// teacher: by its own teacher, by the teacher chosen for its undetermined
// one, unless it is reassigned to the new teacher already.
TEST_F(ReassignTest, TheClashQuestionNamesEveryMemberThatHasTheNewTeacher)
{
    const struct {
        const char* what;
        int32_t teacher, chosen, reassigned;
        bool asked;
    } cases[] = {
        {"its own teacher", car, kNone, kNone, true},
        {"the chosen teacher of *", kSeveral, car, kNone, true},
        {"another chosen teacher of *", kSeveral, ana, kNone, false},
        {"reassigned to it already", car, kNone, car, false},
        {"its own, reassigned elsewhere", car, kNone, ana, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 3; ++k)
            S(ring + k).reassignedTeacher = kNone;
        Session& len = S(ring + 3);
        len.teacher = c.teacher;
        len.chosenTeacher = c.chosen;
        len.reassignedTeacher = c.reassigned;
        host.messages.clear();
        fields.teacher = "CAR";
        ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
        EXPECT_EQ(host.messages.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Teachers(), (std::vector<int32_t>{car, car, car, c.reassigned}));
    }
}

TEST_F(ReassignTest, NoKeepsTheReassignmentAndTheKindsNotYetProcessed)
{
    S(ring).reassignedTeacher = car;
    S(ring).reassignedRoom = au2;
    fields.teacher = "BEA";
    fields.room = "AU2";
    host.answers = {IDNO};
    const ModelImage before(m);
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_TRUE(ModelImage(m) == before);
    EXPECT_EQ(S(ring).reassignedTeacher, car);
    EXPECT_EQ(S(ring).reassignedRoom, au2);
}

TEST_F(ReassignTest, LabelsPatternsAndPlacedSessions)
{
    // The own teacher typed clears the reassignment without a question; a
    // pattern is stored as "several".
    S(ring).reassignedTeacher = car;
    fields.group = "1*";
    editor->CurrentSessionNames.duration = ".5";
    fields.typeLabel = "  B   x";
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_EQ(S(ring).reassignedTeacher, kNone);
    EXPECT_EQ(S(ring).reassignedGroup, kSeveral);
    EXPECT_EQ(S(ring + 2).reassignedGroup, kSeveral);
    EXPECT_EQ(S(ring + 3).reassignedGroup, kNone);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(editor->CurrentSessionNames.duration, "");
    EXPECT_EQ(editor->CurrentSessionNames.type, "B");
    // A placed session is not reassigned.
    Place(ring, Cell(0, 0));
    fields.teacher = "CAR";
    const ModelImage before(m);
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    ApplyPanelReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_TRUE(ModelImage(m) == before);
}

TEST_F(ReassignTest, ARoomGoesToTheMembersOfTheSameTeacherWithinAFlexibleColumn)
{
    // The other line taught by ANA too, in column 0; a piece of the block in
    // a flexible connection's other column keeps its room.
    S(ring + 3).teacher = ana;
    S(ring + 1).NCONFLEX = 3;
    fields.room = "AU2";
    ApplyReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_EQ(host.messages.size(), 1u);     // LEN has AU2 as its own room
    std::vector<int32_t> rooms;
    for (int k = 0; k < 4; ++k)
        rooms.push_back(S(ring + k).reassignedRoom);
    EXPECT_EQ(rooms, (std::vector<int32_t>{au2, kNone, au2, au2}));
    // The panel asks only about the members of the same column, and an empty
    // room field reassigns nothing.
    for (int k = 0; k < 4; ++k)
        S(ring + k).reassignedRoom = kNone;
    S(ring + 3).connectionColumn = 2;
    host.messages.clear();
    ApplyPanelReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(S(ring + 2).reassignedRoom, au2);
    fields.room = "";
    ApplyPanelReassignment(m, editor->CurrentSessionNames, ring, fields);
    EXPECT_EQ(S(ring).reassignedRoom, kNone);
    EXPECT_EQ(S(ring + 2).reassignedRoom, au2);
}

// Without a teacher a member shares no teacher with the others: a new room
// goes to its own block (or to itself alone) and to no other member that has
// no teacher either.
TEST_F(ReassignTest, ARoomOfAMemberWithoutATeacherGoesToItsBlockOnly)
{
    const int32_t au3 = b->Room("AU3");
    for (int k = 0; k < 4; ++k)
        S(ring + k).teacher = kNone;
    const struct {
        const char* what;
        int at;
        std::vector<int32_t> rooms;
    } cases[] = {
        {"a session of its own", 3, {kNone, kNone, kNone, au3}},
        {"a piece of a block", 0, {au3, au3, au3, kNone}},
        {"a later piece of a block", 2, {au3, au3, au3, kNone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 4; ++k)
            S(ring + k).reassignedRoom = kNone;
        ReassignmentFields f;
        f.teacher = f.teacherLabel = "";
        f.group = f.groupLabel = c.at == 3 ? "1B" : "1A";
        f.roomLabel = c.at == 3 ? "AU2" : "AU1";
        f.room = "AU3";
        ApplyReassignment(m, editor->CurrentSessionNames, ring + c.at, f);
        EXPECT_TRUE(host.messages.empty());
        std::vector<int32_t> rooms;
        for (int k = 0; k < 4; ++k)
            rooms.push_back(S(ring + k).reassignedRoom);
        EXPECT_EQ(rooms, c.rooms);
    }
}

TEST_F(ReassignTest, APendingReassignmentIsPlacedBackThroughTheCheckOrNotAtAll)
{
    // The ring stands on day 0; CAR teaches elsewhere at its first period.
    S(ring).flags = S(ring + 1).flags = S(ring + 2).flags = S(ring + 3).flags = kFixed;
    S(ring + 3).reassignedGroup = g1;         // another member's reassignment
    Place(ring, Cell(0, 0));
    const int32_t busy = b->Single(b->Assignment("FIS", b->Group("2A"), car, kNone));
    Place(busy, Cell(0, 0));
    S(busy).flags = kFixed;
    fields.teacher = "CAR";
    fields.group = "";
    EXPECT_TRUE(ReassignmentPending(m, ring, fields));
    m.SolutionModified = 0;                   // as just saved
    const ModelImage before(m);
    EXPECT_EQ(PlaceWithPendingReassignment(*editor, ring, fields, Cell(4, 0)), kMoveRefused);
    EXPECT_TRUE(ModelImage(m) == before);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(OccupancyFindings(m), "");

    // Without the clash it is placed where it stood, under the new teacher,
    // and stays fixed.
    S(busy).flags = 0;
    UnplaceRing(m, busy);
    EXPECT_EQ(PlaceWithPendingReassignment(*editor, ring, fields, Cell(4, 0)), kMovePlaced);
    EXPECT_EQ(S(ring).cell, Cell(0, 0));
    EXPECT_EQ(S(ring).reassignedTeacher, car);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(car), 0, Cell(0, 0)), ring);
    EXPECT_EQ(S(ring + 2).flags, kFixed);
    EXPECT_EQ(OccupancyFindings(m), "");

    // An unplaced ring goes to the cell given, through the same check.
    const int32_t loose = b->Single(b->Assignment("ING", g2, ana, kNone));
    fields = {};
    fields.teacher = "BEA";
    fields.teacherLabel = "ANA";
    EXPECT_EQ(PlaceWithPendingReassignment(*editor, loose, fields, Cell(4, 2)), kMovePlaced);
    EXPECT_EQ(S(loose).cell, Cell(4, 2));
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(bea), 0, Cell(4, 2)), loose);
    EXPECT_EQ(PlaceWithPendingReassignment(*editor, b->Single(other), fields, -1), kMoveRefused);
}

// ---- Free rooms ------------------------------------------------------------------------------

TEST_F(ReassignTest, FreeRoomsByCapacityAndWithoutACell)
{
    const int32_t lab = b->Room("LAB", '2'), zed = b->Room("ZED");
    m.Rooms[static_cast<size_t>(zed)].grid[static_cast<size_t>(Cell(1, 0))] = 'z';
    const int32_t x = b->Single(b->Assignment("FIS", b->Group("2A"), car, lab));
    const int32_t s = b->Single(b->Assignment("QUI", b->Group("2B"), bea, kNone));
    Place(x, Cell(1, 0));
    std::vector<int32_t> list;
    EXPECT_EQ(FindFreeRooms(m, s, Cell(1, 0), 2, list), 4);
    EXPECT_EQ(list, (std::vector<int32_t>{au1, au2, lab, -1}));
    // The second layer of LAB taken too: LAB is no longer free.
    Place(b->Single(b->Assignment("BIO", b->Group("2C"), ana, lab)), Cell(1, 0));
    FindFreeRooms(m, s, Cell(1, 0), 2, list);
    EXPECT_EQ(list, (std::vector<int32_t>{au1, au2, -1, -1}));
    // Over a span reaching past the week nothing is free; without a cell
    // everything is.
    FindFreeRooms(m, s, UsedCells(m) - 1, 2, list);
    EXPECT_EQ(list, (std::vector<int32_t>{-1, -1, -1, -1}));
    FindFreeRooms(m, s, -1, 2, list);
    EXPECT_EQ(list, (std::vector<int32_t>{au1, au2, lab, zed}));
}

TEST_F(ReassignTest, EveryRoomIsListedBeyondFourHundred)
{
    for (int i = 0; i < 450; ++i)
        b->Room(("R" + std::to_string(i)).c_str());
    const int32_t last = m.Rooms.Count - 1;
    const int32_t x = b->Single(b->Assignment("FIS", b->Group("2A"), car, last));
    Place(x, Cell(1, 0));
    std::vector<int32_t> list;
    EXPECT_EQ(FindFreeRooms(m, x, Cell(1, 0), 2, list), m.Rooms.Count);
    EXPECT_EQ(list[static_cast<size_t>(last)], -1);
    EXPECT_EQ(list[static_cast<size_t>(last - 1)], last - 1);
}

TEST_F(ReassignTest, FreeRoomTableMarksTheRoomsInUse)
{
    dbf::testing::TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    // AU1 taken over the block, AU2 by LEN at its first period only, AU3 by
    // FIS at its last period only: over the rest of the block from its
    // second piece (two periods, each piece one long), AU2 is free and AU3
    // is not.
    const int32_t au3 = b->Room("AU3");
    Place(ring, Cell(0, 0));
    Place(b->Single(b->Assignment("FIS", b->Group("2A"), car, au3)), Cell(0, 4));
    std::string error;
    ASSERT_TRUE(FillFreeRoomTable(dm, m, ring + 1, &error)) << error;
    dbf::Cursor& t = dm.TablaSTOcup;
    EXPECT_EQ(t.IndexName(), "OCUP");
    EXPECT_EQ(dm.LoadingTables, 0);
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back(t.FieldByName("N").AsString() + "|" + t.FieldByName("ID").AsString() + "|"
                       + t.FieldByName("OCUP").AsString() + "|" + t.FieldByName("ABREV").AsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"2|1||AU2", "1|0|X|AU1", "3|2|X|AU3"}));

    // The same on a later day: a room taken only in the second period of
    // the span is not free, one taken just after it is.
    Place(b->Single(b->Assignment("QUI", b->Group("2B"), bea, au2)), Cell(3, 2));
    Place(b->Single(b->Assignment("BIO", b->Group("2C"), ana, au3)), Cell(3, 4));
    std::vector<int32_t> list;
    EXPECT_EQ(FindFreeRooms(m, ring + 1, Cell(3, 0), 4, list), 3);
    EXPECT_EQ(list, (std::vector<int32_t>{au1, -1, au3}));
}

} // namespace
