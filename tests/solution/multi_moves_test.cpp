// The edit commands of the pop-up menus, the permutation of marked sessions,
// the swaps of cells, days or periods and of two lines' teachers, and their
// undo.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "model/data_file.h"
#include "model/week_shape.h"
#include "platform/dbf_test_util.h"
#include "solution/edit_commands.h"
#include "solution/editing_fixture.h"
#include "solution/permutation.h"
#include "solution/report_tables.h"
#include "solution/session_flags.h"
#include "tables/copy_subject_lines.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::FakeChanges;
using zw::test::OccupancyFindings;

namespace {

class FakeGeneration : public GenerationLauncher {
public:
    std::vector<std::string> modes;
    void OpenGeneration(std::string_view mode) override { modes.emplace_back(mode); }
};

class FakeSessionEditor : public SessionEditorLauncher {
public:
    std::vector<SessionEditorRequest> shown;
    void ShowSessionEditor(const SessionEditorRequest& r) override { shown.push_back(r); }
};

struct MultiMovesTest : EditingTest {
    int32_t g1 = 0, g2 = 0, g3 = 0, ana = 0, bea = 0, car = 0, mat = 0, len = 0, fis = 0;
    FakeChanges changes;
    FakeGeneration generation;
    FakeSessionEditor sessionEditor;
    std::unique_ptr<MultiMoves> moves;
    std::unique_ptr<EditCommands> commands;
    int refreshed = 0;

    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        g3 = b->Group("1C");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        car = b->Teacher("CAR");
        for (int32_t t : {ana, bea, car})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b->Assignment("MAT", g1, ana, kNone);
        len = b->Assignment("LEN", g2, bea, kNone);
        fis = b->Assignment("FIS", g3, car, kNone);
        changes.editor = editor.get();
        moves = std::make_unique<MultiMoves>(*editor);
        moves->SetChangesWindow(&changes);
        moves->SetGeneration(&generation);
        moves->SetRefresh([this] { ++refreshed; });
        commands = std::make_unique<EditCommands>(*editor);
        commands->SetGeneration(&generation);
        commands->SetSessionEditor(&sessionEditor);
        commands->SetRefresh([this] { ++refreshed; });
    }
    int32_t PlacedSingle(int32_t line, int day, int halfSlot)
    {
        const int32_t s = b->Single(line);
        Place(s, Cell(day, halfSlot));
        return s;
    }
    GridCell TeacherCell(int32_t t, int day, int halfSlot) { return {&m.Teachers, t, 0, day, halfSlot}; }
};

// ---- Permutation ------------------------------------------------------------------------------

TEST_F(MultiMovesTest, PermutationRotatesThroughTheMarkedCellsAndNoPonerPutsThemBack)
{
    const int32_t a = PlacedSingle(mat, 0, 0), bb = PlacedSingle(len, 1, 2), c = PlacedSingle(fis, 2, 4);
    S(bb).flags = kFixed;
    for (int32_t s : {a, bb, c})
        moves->PermutationCommand(kPermuteMark, s, S(s).cell);
    ASSERT_EQ(moves->ListedCount(), 3);

    // Declined: every ring back where it was, with its flags.
    changes.alwaysWarn = true;
    changes.answer = 2;
    m.SolutionModified = 1;
    const std::string before = DataFileImage(m);
    EXPECT_EQ(moves->PermutationCommand(kPermute, -1, 0), kMultiUndone);
    EXPECT_EQ(DataFileImage(m), before);
    EXPECT_EQ(S(bb).flags, kFixed);
    EXPECT_EQ(moves->ListedCount(), 3);

    // Carried out: A to B's cell, B to C's, C to A's; the list is emptied.
    changes.answer = 0;
    EXPECT_EQ(moves->PermutationCommand(kPermute, -1, 0), kMultiDone);
    EXPECT_EQ(S(a).cell, Cell(1, 2));
    EXPECT_EQ(S(bb).cell, Cell(2, 4));
    EXPECT_EQ(S(c).cell, Cell(0, 0));
    EXPECT_EQ(moves->ListedCount(), 0);
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(MultiMovesTest, AnImpossiblePermutationIsUndone)
{
    // A fixed session of ANA stands at B's cell.
    const int32_t a = PlacedSingle(mat, 0, 0), bb = PlacedSingle(len, 1, 0);
    const int32_t other = b->Assignment("QUI", g3, ana, kNone);
    const int32_t fixed = PlacedSingle(other, 1, 0);
    S(fixed).flags = kFixed;
    moves->MarkForPermutation(a, S(a).cell);
    moves->MarkForPermutation(bb, S(bb).cell);
    m.SolutionModified = 1;
    const std::string before = DataFileImage(m);
    EXPECT_EQ(moves->Permute(), kMultiUndone);
    EXPECT_EQ(DataFileImage(m), before);
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_EQ(changes.messages[0], DefaultMessageText("¡¡¡Imposible efectuar cambios!!!."));
    EXPECT_TRUE(generation.modes.empty());
}

TEST_F(MultiMovesTest, MarkingListsNineRingsAndUnmarksARingByAnyMember)
{
    const int32_t block = b->Block(mat, 2);
    Place(block, Cell(0, 0));
    // The second piece marks the ring with its first piece's cell.
    EXPECT_TRUE(moves->MarkForPermutation(block + 1, Cell(0, 2)));
    EXPECT_EQ(moves->PermutationList[1], (PermutationEntry{block + 1, Cell(0, 0)}));
    std::vector<int32_t> singles;
    for (int k = 0; k < 9; ++k)
        singles.push_back(b->Single(len));
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(moves->MarkForPermutation(singles[k], Cell(1, k)));
    EXPECT_EQ(moves->ListedCount(), 9);
    EXPECT_FALSE(moves->MarkForPermutation(singles[8], Cell(2, 0)));   // a tenth
    EXPECT_EQ(moves->ListedCount(), 9);

    // Marking the ring again through its other piece closes the gap.
    EXPECT_TRUE(moves->MarkForPermutation(block, Cell(0, 0)));
    EXPECT_EQ(moves->ListedCount(), 8);
    EXPECT_EQ(moves->PermutationList[1].session, singles[0]);
    EXPECT_EQ(moves->PermutationList[9], PermutationEntry{});

    moves->PermutationCommand(kPermuteClear, -1, 0);
    EXPECT_EQ(moves->ListedCount(), 0);
    // Fewer than two: nothing moves, but the solution counts as modified.
    m.SolutionModified = 0;
    EXPECT_EQ(moves->PermutationCommand(kPermute, -1, 0), kMultiNothing);
    EXPECT_EQ(m.SolutionModified, 1);
}

TEST_F(MultiMovesTest, TheListFollowsItsSessionsNumberedAgainAndIsEmptiedWithThem)
{
    const int32_t a = PlacedSingle(mat, 0, 0), x = PlacedSingle(len, 1, 0), c = PlacedSingle(fis, 2, 0);
    const int32_t block = b->Block(mat, 2);
    Place(block, Cell(3, 0));
    const int32_t y = PlacedSingle(len, 3, 4), late = PlacedSingle(fis, 4, 0);
    for (int32_t s : {a, x, block, c, y, late})
        ASSERT_TRUE(moves->MarkForPermutation(s, S(s).cell));

    // A regeneration numbered them again: a and c swapped their indices, x
    // is gone, y became a piece of the block's ring (listed already), and
    // late lies past the old sessions the regeneration knew.
    std::vector<int32_t> newOfOld(static_cast<size_t>(late));
    for (int32_t i = 0; i < late; ++i)
        newOfOld[static_cast<size_t>(i)] = i;
    newOfOld[static_cast<size_t>(a)] = c;
    newOfOld[static_cast<size_t>(c)] = a;
    newOfOld[static_cast<size_t>(x)] = -1;
    newOfOld[static_cast<size_t>(y)] = block + 1;
    editor->SessionsRenumbered(m, newOfOld);
    std::array<PermutationEntry, 10> expected{};
    expected[1] = {c, Cell(0, 0)};
    expected[2] = {block, Cell(3, 0)};
    expected[3] = {a, Cell(2, 0)};
    EXPECT_EQ(moves->PermutationList, expected);

    // A new data set or a new run empties the sessions: the listed indices
    // would name other sessions.
    ResetSessions(m, 0);
    EXPECT_EQ(moves->ListedCount(), 0);
}

// Whoever paints the marks hears of every change of the list, once it is
// made, and of nothing that leaves the list as it stands.
TEST_F(MultiMovesTest, EveryChangeOfTheListIsToldOnceAndOnlyAChange)
{
    const int32_t a = PlacedSingle(mat, 0, 0), bb = PlacedSingle(len, 1, 2);
    std::vector<std::array<PermutationEntry, 10>> told;
    moves->SetMarksChanged([&] { told.push_back(moves->PermutationList); });
    auto step = [&](const char* what, const std::function<void()>& act, bool changes) {
        SCOPED_TRACE(what);
        const auto before = moves->PermutationList;
        told.clear();
        act();
        EXPECT_EQ(moves->PermutationList != before, changes);
        ASSERT_EQ(told.size(), changes ? 1u : 0u);
        if (changes) {
            EXPECT_EQ(told[0], moves->PermutationList);
        }
    };
    step("marked", [&] { moves->PermutationCommand(kPermuteMark, a, S(a).cell); }, true);
    step("a second marked", [&] { moves->PermutationCommand(kPermuteMark, bb, S(bb).cell); }, true);
    step("unmarked", [&] { moves->PermutationCommand(kPermuteMark, bb, S(bb).cell); }, true);
    step("no session", [&] { moves->MarkForPermutation(-1, 0); }, false);
    step("closed", [&] { moves->PermutationCommand(kPermuteClose, a, S(a).cell); }, false);
    step("marked again", [&] { moves->PermutationCommand(kPermuteMark, bb, S(bb).cell); }, true);
    std::vector<int32_t> same(static_cast<size_t>(std::max(a, bb)) + 1);
    for (size_t i = 0; i < same.size(); ++i)
        same[i] = static_cast<int32_t>(i);
    std::vector<int32_t> swapped = same;
    std::swap(swapped[static_cast<size_t>(a)], swapped[static_cast<size_t>(bb)]);
    step("numbered as they were", [&] { editor->SessionsRenumbered(m, same); }, false);
    step("numbered again", [&] { editor->SessionsRenumbered(m, swapped); }, true);
    step("declined", [&] {
        changes.alwaysWarn = true;
        changes.answer = 2;
        moves->PermutationCommand(kPermute, -1, 0);
    }, false);
    step("permuted", [&] {
        changes.alwaysWarn = false;
        changes.answer = 0;
        moves->PermutationCommand(kPermute, -1, 0);
    }, true);
    step("cleared when empty", [&] { moves->PermutationCommand(kPermuteClear, -1, 0); }, false);
    step("marked once more", [&] { moves->PermutationCommand(kPermuteMark, a, S(a).cell); }, true);
    step("cleared", [&] { moves->PermutationCommand(kPermuteClear, -1, 0); }, true);
    step("marked before a reset", [&] { moves->PermutationCommand(kPermuteMark, a, S(a).cell); }, true);
    step("sessions reset", [&] { ResetSessions(m, 0); }, true);
}

TEST_F(MultiMovesTest, TheListFollowsItsCellsWhenTheWeekChangesItsShape)
{
    // Marks on day 0 and on later days; then a period goes in at the start
    // of every day (day 0 first, a later day second) and a day goes in
    // before day 2: each entry names its session's new cell, and the
    // permutation moves the sessions where the user sees them.
    const int32_t a = PlacedSingle(mat, 0, 4), bb = PlacedSingle(len, 2, 8), c = PlacedSingle(fis, 4, 10);
    for (int32_t s : {a, bb, c})
        ASSERT_TRUE(moves->MarkForPermutation(s, S(s).cell));
    for (const auto& change : {std::function<WeekShapeResult()>([&] { return InsertPeriod(m, 0); }),
                               std::function<WeekShapeResult()>([&] { return InsertDay(m, 2); })}) {
        ASSERT_TRUE(change().changed);
        ASSERT_EQ(moves->ListedCount(), 3);
        for (int e = 1; e <= 3; ++e) {
            const PermutationEntry& entry = moves->PermutationList[static_cast<size_t>(e)];
            EXPECT_EQ(entry.cell, S(entry.session).cell) << "entry " << e;
        }
    }
    EXPECT_EQ(S(a).cell, Cell(0, 6));
    EXPECT_EQ(S(bb).cell, Cell(3, 10));
    const std::array<int, 3> seen = {S(a).cell, S(bb).cell, S(c).cell};
    changes.answer = 0;
    ASSERT_EQ(moves->Permute(), kMultiDone);
    EXPECT_EQ(S(a).cell, seen[1]);
    EXPECT_EQ(S(bb).cell, seen[2]);
    EXPECT_EQ(S(c).cell, seen[0]);
    EXPECT_EQ(OccupancyFindings(m), "");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MultiMovesTest, AListedCellThatGoesWithItsPeriodEmptiesTheListWithAMessage)
{
    const int32_t a = PlacedSingle(mat, 0, 0), bb = PlacedSingle(len, 1, 4);
    for (int32_t s : {a, bb})
        ASSERT_TRUE(moves->MarkForPermutation(s, S(s).cell));
    // A period no listed cell lies in: the list follows.
    ASSERT_TRUE(DeletePeriod(m, 1).changed);
    EXPECT_EQ(moves->ListedCount(), 2);
    EXPECT_EQ(moves->PermutationList[2].cell, Cell(1, 2));
    EXPECT_TRUE(host.messages.empty());
    // The period of b's cell.
    ASSERT_TRUE(DeletePeriod(m, 1).changed);
    EXPECT_EQ(moves->ListedCount(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("permutar se ha vaciado"), std::string::npos) << host.messages[0];
}

// ---- Swap of cells, days and periods --------------------------------------------------------------

TEST_F(MultiMovesTest, SwappingTwoDaysOfATeacherKeepsTheHalfSlots)
{
    const int32_t x = PlacedSingle(mat, 1, 0), y = PlacedSingle(mat, 1, 4), z = PlacedSingle(mat, 3, 2);
    const int32_t other = PlacedSingle(len, 1, 0);
    const int32_t block = b->Block(mat, 2);   // both pieces lie in the band: the ring moves once
    Place(block, Cell(1, 6));
    SwapRequest r;
    r.day1 = 1;
    r.day2 = 3;
    r.teacherPattern = "ANA";

    // Declined: byte for byte as it was.
    changes.alwaysWarn = true;
    changes.answer = 2;
    m.SolutionModified = 1;
    const std::string before = DataFileImage(m);
    EXPECT_EQ(moves->SwapCommand(1, r), kMultiUndone);
    EXPECT_EQ(DataFileImage(m), before);

    changes.answer = 0;
    EXPECT_EQ(moves->SwapCommand(1, r), kMultiDone);
    EXPECT_EQ(S(x).cell, Cell(3, 0));
    EXPECT_EQ(S(y).cell, Cell(3, 4));
    EXPECT_EQ(S(z).cell, Cell(1, 2));
    EXPECT_EQ(S(other).cell, Cell(1, 0));
    EXPECT_EQ(S(block).cell, Cell(3, 6));
    EXPECT_EQ(S(block + 1).cell, Cell(3, 8));
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(MultiMovesTest, SwappingTwoPeriodsOnEveryDayKeepsEachSessionOnItsDay)
{
    const int32_t x = PlacedSingle(mat, 0, 4), y = PlacedSingle(len, 2, 4), z = PlacedSingle(fis, 4, 8);
    SwapRequest r;
    r.hour1 = 2;   // period 3
    r.hour2 = 4;   // period 5
    EXPECT_EQ(moves->SwapCellsOrBands(r), kMultiDone);
    EXPECT_EQ(S(x).cell, Cell(0, 8));
    EXPECT_EQ(S(y).cell, Cell(2, 8));
    EXPECT_EQ(S(z).cell, Cell(4, 4));
    EXPECT_EQ(changes.shown, 0);
}

// With half periods a session may start at the second half of a period: it
// moves with its period, to the second half of the other one.
TEST_F(MultiMovesTest, WithHalfPeriodsASessionFromASecondHalfMovesWithItsPeriod)
{
    m.MediasHoras = 1;
    const int32_t x = PlacedSingle(mat, 0, 5), y = PlacedSingle(len, 2, 9), z = PlacedSingle(fis, 4, 4);
    SwapRequest r;
    r.hour1 = 2;   // period 3: half-slots 4 and 5
    r.hour2 = 4;   // period 5: half-slots 8 and 9
    EXPECT_EQ(moves->SwapCellsOrBands(r), kMultiDone);
    EXPECT_EQ(S(x).cell, Cell(0, 9));
    EXPECT_EQ(S(y).cell, Cell(2, 5));
    EXPECT_EQ(S(z).cell, Cell(4, 8));
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(MultiMovesTest, ABlockStraddlingTwoSwappedPeriodsIsToldOrTheSwapIsUndone)
{
    // ANA teaches 1A a block over periods 2 and 3 and 1B in period 4;
    // swapping periods 3 and 4 of Monday sends the block over periods 3 and
    // 4 and the 1B session to period 3: one of them must leave.
    const int32_t ana1B = b->Assignment("LEN", g2, ana, kNone);
    const int32_t block = b->Block(mat, 2);
    Place(block, Cell(0, 2));
    const int32_t single = PlacedSingle(ana1B, 0, 6);
    SwapRequest r;
    r.day1 = r.day2 = 0;
    r.hour1 = 2;
    r.hour2 = 3;
    struct Case {
        int answer;
        int result;
    };
    for (const Case c : {Case{2, kMultiUndone}, Case{6, kMultiDone}, Case{0, kMultiDone}}) {
        SCOPED_TRACE(c.answer);
        changes.answer = c.answer;
        changes.shown = 0;
        generation.modes.clear();
        const std::string before = DataFileImage(m);
        EXPECT_EQ(moves->SwapCommand(1, r), c.result);
        // The window told what stays out.
        EXPECT_EQ(changes.shown, 1);
        if (c.result == kMultiUndone) {
            EXPECT_EQ(DataFileImage(m), before);
            continue;
        }
        EXPECT_EQ(generation.modes, c.answer == 6 ? std::vector<std::string>{"PonerDesplazadas"}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(S(single).cell, Cell(0, 4));
        EXPECT_EQ(S(block).cell, -1);
        EXPECT_EQ(S(block + 1).cell, -1);
        EXPECT_EQ(OccupancyFindings(m), "");
        // Back as it was for the next answer.
        editor->RemoveFromCell(m.Teachers, ana, 0, 0, 4);
        Place(block, Cell(0, 2));
        Place(single, Cell(0, 6));
    }
}

TEST_F(MultiMovesTest, SwapRequestsThatNameNoTwoBandsChangeNothing)
{
    const int32_t x = PlacedSingle(mat, 0, 0);
    struct Case {
        int day1, hour1, day2, hour2;
    };
    const Case cases[] = {
        {-1, -1, -1, -1},   // days 0 and hours 0
        {1, -1, -1, -1},    // a day on one side only
        {-1, 0, -1, -1},    // an hour on one side only
        {0, -1, 5, -1},     // a day past the week
        {0, 0, 0, 6},       // a period past the day
        {0, 0, 0, 0},       // the same cell
    };
    for (const Case& c : cases) {
        SwapRequest r;
        r.day1 = c.day1;
        r.hour1 = c.hour1;
        r.day2 = c.day2;
        r.hour2 = c.hour2;
        EXPECT_EQ(moves->SwapCellsOrBands(r), kMultiNothing) << c.day1 << c.hour1 << c.day2 << c.hour2;
    }
    EXPECT_EQ(S(x).cell, Cell(0, 0));
    EXPECT_EQ(changes.opened, 0);
}

TEST_F(MultiMovesTest, PatternsChooseTheSessionsThatMove)
{
    const int32_t ana1B = b->Assignment("QUI", g2, ana, kNone);
    const int32_t noTeacher = b->Assignment("TUT", g3, kNone, kNone);
    const int32_t x = PlacedSingle(mat, 0, 0), y = PlacedSingle(ana1B, 0, 2), z = PlacedSingle(noTeacher, 0, 4);
    SwapRequest r;
    r.day1 = 0;
    r.day2 = 1;
    r.teacherPattern = "ANA";
    r.groupPattern = "1B";
    EXPECT_EQ(moves->SwapCellsOrBands(r), kMultiDone);
    EXPECT_EQ(S(x).cell, Cell(0, 0));   // group 1A does not match
    EXPECT_EQ(S(y).cell, Cell(1, 2));
    EXPECT_EQ(S(z).cell, Cell(0, 4));   // no teacher to match ANA
    r.groupPattern = "*";
    r.day1 = 1;
    r.day2 = 2;
    EXPECT_EQ(moves->SwapCellsOrBands(r), kMultiDone);
    EXPECT_EQ(S(y).cell, Cell(2, 2));
}

// ---- Swap of two lines' teachers -------------------------------------------------------------------

TEST_F(MultiMovesTest, SwappingTeachersOfTwoLines)
{
    const int32_t x = PlacedSingle(mat, 0, 0), y = PlacedSingle(len, 1, 0);
    const int32_t unplaced = b->Single(mat);
    SwapRequest r;
    r.subject1 = "MAT";
    r.group1 = "1A";
    r.teacher1 = "ANA";
    r.subject2 = "LEN";
    r.group2 = "1B";
    r.teacher2 = "BEA";

    changes.alwaysWarn = true;
    changes.answer = 2;
    m.SolutionModified = 1;
    const std::string before = DataFileImage(m);
    EXPECT_EQ(moves->SwapCommand(6, r), kMultiUndone);
    EXPECT_EQ(DataFileImage(m), before);

    changes.answer = 0;
    m.DataModified = 0;
    EXPECT_EQ(moves->SwapCommand(6, r), kMultiDone);
    EXPECT_EQ(S(x).teacher, bea);
    EXPECT_EQ(S(unplaced).teacher, bea);
    EXPECT_EQ(S(y).teacher, ana);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, Cell(1, 0)), y);
    EXPECT_STREQ(m.SubjectAssignments[static_cast<size_t>(mat)].PROF, "BEA");
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(len)].teacher, ana);
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(MultiMovesTest, TeacherSwapRefusals)
{
    PlacedSingle(mat, 0, 0);
    struct Case {
        const char *s1, *g1, *t1, *s2, *g2, *t2;
        const char* message;
    };
    const Case cases[] = {
        {"MAT", "1A", "ANA", "LEN", "", "BEA", "Datos incompletos"},
        {"MAT", "1A", "ANA", "LEN", "1B", "ANA", "El profesor es el mismo."},
        {"MAT", "1A", "ANA", "LEN", "1B", "BEA", "La segunda asignatura, no existe o no tiene profesor fijo"},
        {"MAT", "1A", "BEA", "MAT", "1A", "ANA", "La primera asignatura, no existe o no tiene profesor fijo"},
    };
    const std::string before = DataFileImage(m);
    for (const Case& c : cases) {
        host.messages.clear();
        const SwapRequest r{-1, -1, -1, -1, "*", "*", "*", c.s1, c.g1, c.t1, c.s2, c.g2, c.t2};
        EXPECT_EQ(moves->SwapCommand(6, r), kMultiNothing);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], DefaultMessageText(c.message));
    }
    EXPECT_EQ(DataFileImage(m), before);
}

TEST_F(MultiMovesTest, SwappedTeachersSurviveTheLinesReadBack)
{
    dbf::testing::TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm).ok());
    DataFrameServices frame;
    ASSERT_TRUE(WriteAsigTable(m, dm, frame).ok());
    PlacedSingle(mat, 0, 0);
    PlacedSingle(len, 1, 0);
    std::vector<std::string> failures;
    moves->SetLineWriter([&](int32_t line) {
        if (dbf::Result r = WriteSubjectLineTeacher(m, dm, line); !r)
            failures.push_back(r.message());
    });
    const SwapRequest r{-1, -1, -1, -1, "*", "*", "*", "MAT", "1A", "ANA", "LEN", "1B", "BEA"};
    ASSERT_EQ(moves->SwapCommand(6, r), kMultiDone);
    EXPECT_TRUE(failures.empty()) << failures.front();

    frame.SetCurrentTable(&dm.TablaAsig);
    ASSERT_TRUE(ReadAsigTable(m, dm, frame).ok());
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(mat)].teacher, bea);
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(len)].teacher, ana);
}

// ---- Edit commands -----------------------------------------------------------------------------------

TEST_F(MultiMovesTest, CopyAndPasteASession)
{
    // Copying an empty cell stores nothing to paste.
    commands->Copy(TeacherCell(ana, 0, 0));
    EXPECT_EQ(m.StoredSession, -1);
    EXPECT_EQ(commands->Paste(TeacherCell(ana, 1, 0)), kMoveNothingHeld);

    // A copied placed session stays; an unplaced one of its line goes to the cell.
    const int32_t x = PlacedSingle(mat, 0, 0), spare = b->Single(mat);
    commands->Copy(TeacherCell(ana, 0, 0));
    EXPECT_EQ(m.StoredSession, x);
    EXPECT_EQ(commands->Paste(TeacherCell(ana, 2, 0)), kMovePlaced);
    EXPECT_EQ(S(x).cell, Cell(0, 0));
    EXPECT_EQ(S(spare).cell, Cell(2, 0));
    EXPECT_GT(refreshed, 0);
}

TEST_F(MultiMovesTest, PastingALaterPieceLandsItOnTheCell)
{
    struct Case {
        int halfSlot, ringCell;
    };
    // Second piece on period 3: the first on period 2; on period 2, its own
    // offset, the first starts the day; on period 1 the first piece takes
    // the clicked cell.
    for (const Case c : {Case{4, 2}, Case{2, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.halfSlot);
        const int32_t block = b->Block(mat, 2);
        m.StoredSession = block + 1;
        m.StoredCellText = -1;
        EXPECT_EQ(commands->Paste(TeacherCell(ana, 3, c.halfSlot)), kMovePlaced);
        EXPECT_EQ(S(block).cell, Cell(3, c.ringCell));
        EXPECT_EQ(S(block + 1).cell, Cell(3, c.ringCell + 2));
        UnplaceRing(m, block);
    }
}

TEST_F(MultiMovesTest, CutTakesTheClickedRingOutKeepingItsFlags)
{
    const int32_t x = PlacedSingle(mat, 0, 0), shown = PlacedSingle(mat, 1, 0);
    S(x).flags = kFixed;
    m.EditedSession = shown;
    commands->Cut(TeacherCell(ana, 0, 0));
    EXPECT_EQ(m.StoredSession, x);
    EXPECT_EQ(S(x).cell, -1);
    EXPECT_EQ(S(x).flags, kFixed);
    EXPECT_EQ(S(shown).cell, Cell(1, 0));
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(MultiMovesTest, EditorAndGenerationEntryPoints)
{
    const int32_t x = PlacedSingle(mat, 0, 0), spare = b->Single(mat);
    // The editor on an empty cell works on the stored unplaced session.
    m.StoredSession = spare;
    commands->Edit(TeacherCell(ana, 2, 0));
    ASSERT_EQ(sessionEditor.shown.size(), 1u);
    EXPECT_EQ(sessionEditor.shown[0].session, spare);
    EXPECT_EQ(sessionEditor.shown[0].day, 2);

    commands->EditReportRow(x, &m.Teachers, ana);
    EXPECT_EQ(sessionEditor.shown.back().session, x);
    EXPECT_EQ(m.StoredSession, x);
    EXPECT_EQ(m.CurrentSession, x);

    commands->PlaceByGeneration(-1);
    commands->PlaceByGeneration(spare);
    commands->MoveByGeneration(-1, TeacherCell(ana, 4, 0));   // an empty cell: nothing
    commands->MoveByGeneration(-1, TeacherCell(ana, 0, 0));
    EXPECT_EQ(generation.modes, (std::vector<std::string>{"PonerEditada", "MoverEditada"}));
    EXPECT_EQ(m.StoredSession, x);

    // The fix command on the cell.
    commands->Fix(TeacherCell(ana, 0, 0));
    EXPECT_EQ(S(x).flags, kFixed);
    commands->Fix(TeacherCell(ana, 0, 40));   // outside the day: nothing
    EXPECT_EQ(S(x).flags, kFixed);
}

TEST_F(MultiMovesTest, FixAndMarkOnARoomCellTakeTheSessionOfTheCellsTimeFrame)
{
    // The evening group's session came first into the room: it holds the
    // room's first capacity layer.
    m.UsarBandas = 1;
    const int32_t evening = b->Group("2N", 1);
    const int32_t lab = b->Room("LAB", '2');
    const int32_t y = PlacedSingle(b->Assignment("LAB", evening, bea, lab), 0, 0);
    const int32_t x = PlacedSingle(b->Assignment("LAB", g1, ana, lab), 0, 0);
    ASSERT_EQ(S(y).timeFrame, 1);
    ASSERT_EQ(SessionInCell(m, m.Rooms, lab, 0, 0, 0), y);
    commands->Fix({&m.Rooms, lab, 0, 0, 0});
    EXPECT_EQ(S(x).flags, kFixed);
    EXPECT_EQ(S(y).flags, 0);
    commands->Mark({&m.Rooms, lab, 1, 0, 0});
    EXPECT_EQ(S(y).flags, kMarked);
    EXPECT_EQ(S(x).flags, kFixed);
    commands->MarkTimetable({&m.Rooms, lab, 0, 0, 0});   // x is not marked: nothing of the room is
    EXPECT_EQ(S(x).flags, 0);
    EXPECT_EQ(S(y).flags, 0);
    commands->Fix({&m.Rooms, lab, 1, 0, 2});   // an empty cell
    EXPECT_EQ(S(y).flags, 0);
}

TEST_F(MultiMovesTest, TheSessionOfARoomCellFollowsTheTimeFrame)
{
    const int32_t lab = b->Room("LAB", '2');
    const int32_t line = b->Assignment("LAB", g1, ana, lab);
    const int32_t x = PlacedSingle(line, 0, 0);
    EXPECT_EQ(SessionOfGridCell(m, {&m.Rooms, lab, 0, 0, 0}), x);
    EXPECT_EQ(SessionOfGridCell(m, {&m.Rooms, lab, 1, 0, 0}), -1);
    EXPECT_EQ(SessionOfGridCell(m, {&m.Rooms, lab, 0, 0, 2}), -1);
}

} // namespace
