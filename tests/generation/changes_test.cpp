/*
 * Checks the records that tell the user which sessions a change moves, and the check made before a
 * session is put down by hand. Plain tests drive the message list, the move log and the paging
 * state directly. Those on ChangesModel build a small school, log moves by session index and
 * compare what the grids and lists derive from log and model together. Those on ManualMove script
 * the answers of the solution services, run the check, then read its outcome from the messages,
 * the log and the two result flags. These outputs are shared fixture state, so a test that checks
 * twice has to reset them in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "../model/school_builder.h"
#include "generation/changes.h"
#include "generation/describe.h"
#include "generation/manual_move.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace zw {
namespace {

using test::SchoolBuilder;

// Builds the log through AppendMove, so a record in a test obeys the same limits as a real one.
// Each entry reads {session, new cell, former cell}, with -1 for being out of the timetable: {5,
// -1, 10} takes session 5 out of cell 10. The failure is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
CombinationRecord Record(std::initializer_list<CombinationMove> moves)
{
    CombinationRecord r;
    for (const CombinationMove& mv : moves)
        EXPECT_TRUE(AppendMove(r, mv.session, mv.newCell, mv.formerCell));
    return r;
}

TEST(ChangeMessages, KeepAHundredLinesOfNinetyNineCharacters)
{
    ChangeMessages messages;
    messages.Add(std::string(150, 'a'));
    EXPECT_EQ(messages.Lines()[0].size(), 99u);
    for (int i = 1; i < 100; ++i)
        messages.Add("linea " + std::to_string(i));
    ASSERT_EQ(messages.Lines().size(), 100u);
    messages.Add("la 101");
    EXPECT_EQ(messages.Lines().size(), 100u);
    EXPECT_EQ(messages.Lines().back(), "linea 99");
}

TEST(MoveLog, HoldsTwoHundredMoves)
{
    CombinationRecord r;
    for (int i = 0; i < MaxCombinationMoves; ++i)
        ASSERT_TRUE(AppendMove(r, i, 0, -1));
    // A full log refuses the move and leaves the count as it was, so a caller learns of the loss
    // only from the returned value.
    EXPECT_FALSE(AppendMove(r, 7, 0, -1));
    EXPECT_EQ(r.moveCount, MaxCombinationMoves);
}

// Covers the two uses of the window: paging through the combinations of a search, and showing the
// log of a manual move, where the result no longer comes from the page number.
TEST(ChangesWindowState, PagingAnswersAndButtons)
{
    ChangesState s;
    s.mode = kChangesModeCombinations;
    ShowNextCombination(s, 3);
    ShowNextCombination(s, 3);
    ShowNextCombination(s, 3);   // from the third: nothing
    // The index starts at 0, so with three combinations two steps reach 2 and the third step has
    // nowhere to go.
    EXPECT_EQ(s.shownCombination, 2);
    ShowPriorCombination(s);
    // "Put" answers with the negated index of the combination shown: stepping back from 2 leaves
    // index 1, hence -1, and the first combination gives 0.
    EXPECT_EQ(ChangesResult(s, kChangesPut), -1);
    ShowFirstCombination(s);
    ShowPriorCombination(s);
    EXPECT_EQ(s.shownCombination, 0);
    EXPECT_EQ(ChangesResult(s, kChangesPut), 0);
    ShowLastCombination(s, 3);
    EXPECT_EQ(s.shownCombination, 2);
    EXPECT_EQ(ChangesResult(s, kChangesHalt), 3);
    EXPECT_EQ(ChangesResult(s, 0), kChangesDontPut);   // closed

    ChangesState manual;
    CombinationRecord log = Record({{1, 0, -1}, {2, -1, 4}});
    std::array<int32_t, 205> out{};
    // This call is what turns the state into that of a manual move: it sets shownCombination to
    // kMoveLogRecord, which "Put" then returns in place of a combination's index.
    CollectDisplacedSessions(manual, log, out);
    EXPECT_EQ(ChangesResult(manual, kChangesPut), kMoveLogRecord);
    EXPECT_EQ(ChangesResult(manual, kChangesPutDisplaced), 6);
    // Two moves: no "Poner desplazadas"; three: offered; a blocked move
    // offers neither.
    EXPECT_TRUE(ChangesButtonsFor(manual, log).put);
    EXPECT_FALSE(ChangesButtonsFor(manual, log).putDisplaced);
    // The third move is the one that matters to the button: the same log with two entries did not
    // offer it just above.
    AppendMove(log, 3, -1, 6);
    EXPECT_TRUE(ChangesButtonsFor(manual, log).putDisplaced);
    manual.MoveBlocked = 1;
    EXPECT_FALSE(ChangesButtonsFor(manual, log).put);
    EXPECT_FALSE(ChangesButtonsFor(manual, log).putDisplaced);
}

// What counts is a session's last entry in the log, not whether it was ever taken out. The list
// follows the order of those last entries: 7 leaves for good at the fourth, 6 only at the sixth,
// so 7 comes first although 6 was displaced earlier.
TEST(ChangesWindowState, DisplacedSessionsEnterOnceWhenTheirLastMoveTakesThemOut)
{
    ChangesState s;
    s.shownCombination = 4;
    // 5 goes and comes back, 6 goes twice, 7 goes, a free text is passed
    // over, 8 is moved to another cell.
    const CombinationRecord log = Record({{5, -1, 10}, {6, -1, 12}, {5, 14, -1}, {7, -1, 3},
                                          {kSkippedMove, -1, 20}, {6, -1, 30}, {8, 2, 4}});
    std::array<int32_t, 205> out;
    // The filler differs from -1 so that the checks on out[2] and out[204] prove the unused tail
    // was written, and not merely left alone.
    out.fill(99);
    CollectDisplacedSessions(s, log, out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(out[204], -1);
    EXPECT_EQ(s.shownCombination, kMoveLogRecord);
}

// The model has to be declared before the builder, since members are initialised in order of
// declaration and the builder is given the model.
struct ChangesModel : ::testing::Test {
    Model m;
    SchoolBuilder b{m};
    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
};

// Two chained moves in one group give each kind of cell: one only left, one only reached, and cell
// 4, which MAT leaves and LEN takes.
TEST_F(ChangesModel, CellsLeftAndReachedAreColouredAndShowTheArrivingSession)
{
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), u = b.Teacher("BEA");
    const int32_t a1 = b.Assignment("MAT", g, t, kNone), a2 = b.Assignment("LEN", g, u, kNone);
    const int32_t s1 = b.Single(a1), s2 = b.Single(a2);
    // MAT leaves cell 4 for cell 8; LEN leaves cell 0 for cell 4.
    const CombinationRecord r = Record({{s1, 8, 4}, {s2, 4, 0}});

    // When a cell is both left and reached, the arriving session is the one named, as that is what
    // the cell will hold after the change.
    const MoveAtCell both = FindMoveAtCell(m, r, ResourceKind::Group, g, 4);
    EXPECT_EQ(both.session, s2);
    EXPECT_EQ(MoveCellColour(both), kColourLeftAndReached);
    // The session field carries two negative answers: -2 for a cell that is left and gets nothing
    // in return, -1 for a cell the moves do not touch. Only the second has no colour.
    const MoveAtCell left = FindMoveAtCell(m, r, ResourceKind::Group, g, 0);
    EXPECT_EQ(left.session, -2);
    EXPECT_EQ(MoveCellColour(left), kColourLeft);
    const MoveAtCell reached = FindMoveAtCell(m, r, ResourceKind::Teacher, t, 8);
    EXPECT_EQ(reached.session, s1);
    EXPECT_EQ(MoveCellColour(reached), kColourReached);
    // ANA's grid knows nothing of LEN's moves.
    EXPECT_EQ(FindMoveAtCell(m, r, ResourceKind::Teacher, t, 0).session, -1);
    EXPECT_EQ(MoveCellColour(FindMoveAtCell(m, r, ResourceKind::Teacher, t, 0)), -1);

    // The group is shared by both moves and is listed once; the rooms stay empty because kNone is
    // not collected as a resource.
    const TouchedResources touched = CollectTouchedResources(m, r);
    EXPECT_EQ(touched.Of(ResourceKind::Group), std::vector<int32_t>{g});
    EXPECT_EQ(touched.Of(ResourceKind::Teacher), (std::vector<int32_t>{t, u}));
    EXPECT_TRUE(touched.Of(ResourceKind::Room).empty());
}

// A session given to another group, teacher or room is that resource's:
// the move grid names it, it is the timetable listed as changed, and its
// grid shows the session leaving and arriving; the session's own resource
// of that kind shows nothing of it.
TEST_F(ChangesModel, AReassignedSessionBelongsToTheResourceItWasGiven)
{
    const int32_t g1 = b.Group("1A"), g2 = b.Group("1B");
    const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");
    const int32_t au1 = b.Room("AU1"), lab = b.Room("LAB");
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, au1));
    const struct {
        ResourceKind kind;
        // A pointer to member lets one loop body write the group, teacher or room field of the
        // session, so the three kinds go through the same checks.
        int32_t Session::*reassigned;
        int32_t own, given;
        // Position in the grid row of the name that changes; the other columns have to keep the
        // session's own names.
        size_t column;
        const char* name;
    } cases[] = {
        {ResourceKind::Group, &Session::reassignedGroup, g1, g2, 2, "1B"},
        {ResourceKind::Teacher, &Session::reassignedTeacher, ana, bea, 3, "BEA"},
        {ResourceKind::Room, &Session::reassignedRoom, au1, lab, 4, "LAB"},
    };
    // From Monday's third half-slot to its fifth.
    const CombinationRecord r = Record({{s, 4, 2}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case gave away, so that exactly one resource is reassigned each
        // time. Without it the teacher case would still carry group 1B.
        S(s).reassignedGroup = S(s).reassignedTeacher = S(s).reassignedRoom = kNone;
        S(s).*c.reassigned = c.given;

        // Cells are half-slots, shown as cell / 2 + 1: cell 2 gives 2.0 and cell 4 gives 3.0. No
        // day names are set in this test, so nothing stands before the brackets.
        ChangeGridRow expected{"  1", "MAT", "1A", "ANA", "AU1", "1.0", "", "", "(2.0)", "(3.0)"};
        expected[c.column] = c.name;
        const std::vector<ChangeGridRow> rows = CombinationRows(m, r);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], expected);

        const TouchedResources touched = CollectTouchedResources(m, r);
        EXPECT_EQ(touched.Of(c.kind), std::vector<int32_t>{c.given});
        // The two kinds that are not reassigned still report the session's own resource, so a
        // reassignment must not leak from one kind into another.
        EXPECT_EQ(touched.Of(ResourceKind::Group), std::vector<int32_t>{c.kind == ResourceKind::Group ? g2 : g1});
        EXPECT_EQ(touched.Of(ResourceKind::Room), std::vector<int32_t>{c.kind == ResourceKind::Room ? lab : au1});

        const MoveAtCell reached = FindMoveAtCell(m, r, c.kind, c.given, 4);
        EXPECT_EQ(reached.session, s);
        EXPECT_EQ(MoveCellColour(reached), kColourReached);
        EXPECT_EQ(FindMoveAtCell(m, r, c.kind, c.given, 2).session, -2);
        EXPECT_EQ(MoveCellColour(FindMoveAtCell(m, r, c.kind, c.given, 2)), kColourLeft);
        // Both ends of the move are tried on the own resource, because neither the cell left nor
        // the cell reached belongs to its timetable any more.
        for (int cell : {2, 4}) {
            EXPECT_EQ(FindMoveAtCell(m, r, c.kind, c.own, cell).session, -1) << cell;
            EXPECT_EQ(MoveCellColour(FindMoveAtCell(m, r, c.kind, c.own, cell)), -1) << cell;
        }
    }
}

// A grid cell reached by a connection shows the subject of the member that
// is in that resource's timetable: not one of its own given to another
// resource, but another member that is its own.
TEST_F(ChangesModel, TheSubjectShownIsThatOfTheMemberTheResourceHolds)
{
    const int32_t g1 = b.Group("1A"), g2 = b.Group("1B"), g3 = b.Group("1C");
    const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR");
    const int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2"), au3 = b.Room("AU3");
    const int32_t mat = b.Assignment("MAT", g1, ana, au1);
    const int32_t len = b.Assignment("LEN", g2, bea, au2);
    const int32_t ing = b.Assignment("ING", g3, car, au3);
    const struct {
        ResourceKind kind;
        int32_t Session::*reassigned;
        int32_t Session::*own;
        int32_t given;
        const char* name;
    } cases[] = {
        {ResourceKind::Group, &Session::reassignedGroup, &Session::group, g2, "group"},
        {ResourceKind::Teacher, &Session::reassignedTeacher, &Session::teacher, bea, "teacher"},
        {ResourceKind::Room, &Session::reassignedRoom, &Session::room, au2, "room"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the last index at -1 the model holds no sessions, so the resources changed in the
        // previous case cannot influence this ring.
        m.LastSession = -1;
        // The members take consecutive places, which is why the second and third are reached below
        // as first + 1 and first + 2.
        const int32_t first = b.Ring({{mat, 2, 0, 0}, {len, 2, 0, 0}, {ing, 2, 0, 0}});
        // The first member's resource is given to the second's; the third
        // member is made the first's resource's own.
        const int32_t own = S(first).*c.own;
        // After these two writes the first member (MAT) counts for the second's resource, and the
        // third (ING) for the one MAT had. In the group case, 1A is now held by ING alone, while
        // 1B is held by both MAT and LEN.
        S(first).*c.reassigned = c.given;
        S(first + 2).*c.own = own;

        // The walk starts at the first member but must pass over it: its own field still says this
        // resource, yet the reassigned one takes precedence.
        EXPECT_EQ(SubjectShownFor(m, first, c.kind, own), S(first + 2).subjectName);
        EXPECT_EQ(SubjectShownFor(m, first, c.kind, c.given), S(first).subjectName);
        // Walked from the second member, each finds the first member it
        // holds from there on.
        EXPECT_EQ(SubjectShownFor(m, first + 1, c.kind, c.given), S(first + 1).subjectName);
        EXPECT_EQ(SubjectShownFor(m, first + 1, c.kind, own), S(first + 2).subjectName);
        // No member of the ring in that timetable: the session's own.
        EXPECT_EQ(SubjectShownFor(m, first + 1, c.kind, kNone), S(first + 1).subjectName);
    }
    EXPECT_EQ(SubjectShownFor(m, -1, ResourceKind::Teacher, ana), kNone);
}

// 101 teachers share one group, so only the teacher list overflows and the dropped count is 1. The
// first hundred are kept, which leaves index 99 as the last entry and teacher T100 as the one
// lost.
TEST_F(ChangesModel, ResourceListsHoldAHundredOfAKind)
{
    const int32_t g = b.Group("1A");
    CombinationRecord r;
    for (int i = 0; i < 101; ++i) {
        const int32_t t = b.Teacher(("T" + std::to_string(i)).c_str());
        AppendMove(r, b.Single(b.Assignment("MAT", g, t, kNone)), 0, -1);
    }
    const TouchedResources touched = CollectTouchedResources(m, r);
    ASSERT_EQ(touched.Of(ResourceKind::Teacher).size(), 100u);
    EXPECT_EQ(touched.Of(ResourceKind::Teacher).back(), 99);
    EXPECT_EQ(touched.dropped, 1);
}

TEST_F(ChangesModel, MoveGridRowsAndValuation)
{
    CopyText(m.DayNames[0], "Lunes");
    CopyText(m.DayNames[1], "Martes");
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA");
    const int32_t a = b.Assignment("MAT", g, t, kNone);
    m.SubjectAssignments[static_cast<size_t>(a)].NCON = 12;
    // The two pieces of the block sit at s and s + 1. Only s is logged, yet the row gives the
    // length of the whole block, 2.0.
    const int32_t s = b.Block(a, 2);
    S(s).pieces = S(s + 1).pieces = 2;
    CombinationRecord r = Record({{s, 13, 2}});
    const std::vector<ChangeGridRow> rows = CombinationRows(m, r);
    ASSERT_EQ(rows.size(), 1u);   // only the first piece of the block
    // Cell 13 is the second half-slot of Tuesday: a day has 12 cells, 13 - 12 = 1, and 1 / 2 + 1
    // gives 1.5.
    EXPECT_EQ(rows[0], (ChangeGridRow{"  1", "MAT", "1A", "ANA", "", "2.0", "", "12", "Lunes(2.0)", "Martes(1.5)"}));

    // The grid keeps its rows: 60 moves list 49.
    CombinationRecord many;
    for (int i = 0; i < 60; ++i)
        AppendMove(many, b.Single(a), i, -1);
    EXPECT_EQ(CombinationRows(m, many).size(), static_cast<size_t>(kChangeGridRows));

    r.gaps = 7;
    r.score = 3.25f;
    m.Teachers.Count = 0;
    EXPECT_EQ(ValuationTexts(m, r)[1], "0.00");   // no teachers: no division
    m.Teachers.Count = 2;
    // The second text is the gaps per teacher, 7 / 2 = 3.50, with two decimals where the total has
    // one.
    const auto v = ValuationTexts(m, r);
    EXPECT_EQ(v[0], "7.0");
    EXPECT_EQ(v[1], "3.50");
    // 3.25 is exact in binary, so it lies just halfway between 3.2 and 3.3; the expected text
    // takes the even digit. A different rounding in the formatting would show here first.
    EXPECT_EQ(v[6], "3.2");
}

// ---- The manual move check -------------------------------------------------------

class FakeSolution : public SolutionServices {
public:
    int atCell = 0;                   // flags x 256 (+ entries added)
    // The entries are copied to the caller's array without a bound, so a test must not list more
    // than the 20 that the fixture's array holds.
    std::vector<int32_t> toDisplace;  // rings added to the list
    // 1 is the answer that raises no message. The negative values used below each stand for one
    // objection to the cell.
    int preferences = 1;
    int textPreferences = 1;
    int CheckSessionAtCell(Model&, int32_t, int, int32_t* displaced) override
    {
        int n = 0;
        for (int32_t k : toDisplace)
            displaced[n++] = k;
        // One number carries two answers: the flags above the low byte and the count of entries in
        // it. With flags 1, 8 and 16 and one ring it is 25 * 256 + 1 = 6401. The sum stays
        // readable only while the count is below 256.
        return atCell + n;
    }
    int CheckSessionCellPreferences(Model&, int32_t, int) override { return preferences; }
    int CheckCellTextPreferences(Model&, int) override { return textPreferences; }
};

// Puts the key in front of the default text, so an expected line proves both which message was
// asked for and how it reads. The default arrives in UTF-8 and is converted, as the message list
// holds code page 1252.
class KeyHost : public Host {
public:
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        return "[" + std::string(key) + "]" + Utf8ToCp1252(utf8Default);
    }
};

// Everything CheckManualMove reads or writes, kept between calls. What is being moved is taken
// from the model, either CurrentSession or HeldCellText, so a test sets that first and then calls
// Check with the target cell.
struct ManualMove : ChangesModel {
    FakeSolution solution;
    KeyHost host;
    ChangesState state;
    CombinationRecord log;
    std::array<int32_t, 20> displaced;
    int blocked = 0, warned = 0;
    int32_t g = 0, t = 0, r = 0;

    void SetUp() override
    {
        m.solution = &solution;
        m.host = &host;
        displaced.fill(-1);
        CopyText(m.DayNames[0], "Lunes");
        g = b.Group("1A");
        t = b.Teacher("ANA");
        r = b.Room("AU1");
    }
    void Check(int cell) { CheckManualMove(m, state, log, cell, blocked, warned, displaced.data()); }
    // Converts the messages back to UTF-8, so that they can be compared with the literals of this
    // source.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (const std::string& l : state.messages.Lines())
            out.push_back(Cp1252ToUtf8(l));
        return out;
    }
};

TEST_F(ManualMove, NothingHeldOrAPlacedSessionIsBlocked)
{
    Check(0);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(state.MoveBlocked, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[SSesDesc]Sesión desconocida."});

    const int32_t s = b.Single(b.Assignment("MAT", g, t, r));
    ASSERT_EQ(PlaceSession(m, S(s), s, 0, 1), 1);
    m.CurrentSession = s;
    // Clears the messages of the first check as well as its blocked mark; the comparison below is
    // with the whole list.
    state = {};
    Check(4);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[SSesColoc]Sesión ya colocada."});
    // The log was not reset between the two checks, so this covers both: a move refused this early
    // leaves no trace in it.
    EXPECT_EQ(log.moveCount, 0);
}

TEST_F(ManualMove, FixedSessionInTheWayBlocksAndEndsTheCheck)
{
    const int32_t fixed = b.Single(b.Assignment("LEN", g, b.Teacher("BEA"), kNone));
    ASSERT_EQ(PlaceSession(m, S(fixed), fixed, 2, 1), 1);
    S(fixed).flags |= kFixed;
    const int32_t held = b.Single(b.Assignment("MAT", g, t, r));
    m.CurrentSession = held;
    solution.atCell = (4 | 1) * 256;   // a fixed session, and the subject that day
    // An objection that would normally add a warning. It is set to show that the check stops at
    // the fixed session before it gets to the preferences, and the same goes for flag 1 above.
    solution.preferences = -1;
    Check(2);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(warned, 0);
    EXPECT_EQ(state.MoveBlocked, 1);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[SParaPoner]Para poner " + Cp1252ToUtf8(DescribeSession(m, held)) + " -> Lunes(2.0)");
    // A line keeps 99 characters.
    const std::string fixedLine =
        Utf8ToCp1252("[SDesplazarSesFija]Es necesario desplazar una sesión fija: (") + DescribeSession(m, fixed) + ")";
    // The cut is made on the code page 1252 text, where each accented letter is one byte, and only
    // then is it converted. Cutting the UTF-8 form would count those letters twice and end the
    // line too soon.
    EXPECT_EQ(lines[1], Cp1252ToUtf8(fixedLine.substr(0, kChangeMessageWidth)));
    // The held ring is logged to the target cell.
    ASSERT_EQ(log.moveCount, 1);
    EXPECT_EQ(log.moves[0].session, held);
    EXPECT_EQ(log.moves[0].newCell, 2);
}

// The fixed sessions in the way are looked for in the timetables the held
// session goes to: a reassigned group, teacher or room, not its own.
TEST_F(ManualMove, FixedSessionsInTheWayAreThoseOfTheReassignedResource)
{
    const int32_t g2 = b.Group("1B"), bea = b.Teacher("BEA"), lab = b.Room("LAB");
    const int32_t held = b.Single(b.Assignment("MAT", g, t, r));
    // A fixed session at the target in the timetable of one resource each.
    auto fixedAt = [&](const char* subject, int32_t group, int32_t teacher, int32_t room) {
        // Each of these sessions has a single resource and kNone for the others, so all six can
        // stand in the same cell without sharing anything, and each one can be found through one
        // timetable only.
        const int32_t k = b.Single(b.Assignment(subject, group, teacher, room));
        EXPECT_EQ(PlaceSession(m, S(k), k, 6, 1), 1);
        S(k).flags |= kFixed;
        return k;
    };
    // The initialisers place all six fixed sessions before the loop starts. Every case therefore
    // finds both the own and the given resource occupied, and the check has to choose.
    const struct {
        const char* what;
        int32_t Session::*reassigned;
        int32_t given;
        int32_t ofOwn, ofGiven;   // the fixed sessions of the own and of the given resource
    } cases[] = {
        {"group", &Session::reassignedGroup, g2, fixedAt("G1", g, kNone, kNone), fixedAt("G2", g2, kNone, kNone)},
        {"teacher", &Session::reassignedTeacher, bea, fixedAt("T1", kNone, t, kNone), fixedAt("T2", kNone, bea, kNone)},
        {"room", &Session::reassignedRoom, lab, fixedAt("R1", kNone, kNone, r), fixedAt("R2", kNone, kNone, lab)},
    };
    auto fixedLine = [&](int32_t k) {
        const std::string line =
            Utf8ToCp1252("[SDesplazarSesFija]Es necesario desplazar una sesión fija: (") + DescribeSession(m, k) + ")";
        return Cp1252ToUtf8(line.substr(0, kChangeMessageWidth));
    };
    m.CurrentSession = held;
    // The scripted flag only says that some fixed session is in the way. Which ones they are must
    // come from the model, since the fake lists none.
    solution.atCell = 4 * 256;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state = {};
        log = {};
        blocked = warned = 0;
        S(held).reassignedGroup = S(held).reassignedTeacher = S(held).reassignedRoom = kNone;
        S(held).*c.reassigned = c.given;
        Check(6);
        EXPECT_EQ(blocked, 1);
        EXPECT_EQ(state.MoveBlocked, 1);
        // Every other kind of resource is the held session's own: their fixed
        // sessions stand in the way too.
        std::vector<std::string> expected;
        // Takes the given resource's session for the kind under test and the own one for the rest:
        // the teacher case expects G1, T2 and R1.
        for (const auto& o : cases)
            expected.push_back(fixedLine(&o == &c ? o.ofGiven : o.ofOwn));
        std::vector<std::string> lines = Lines();
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());   // "Para poner ..."
        // Both sides are sorted because only the set of sessions named matters here, not the order
        // in which the kinds are looked up.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(ManualMove, TooFewTeachersForTheConnectionNamesIt)
{
    const int32_t a = b.Assignment("MAT", g, kSeveral, r);
    const int32_t held = b.Single(a);
    // A number set on the session itself, so that the message can be seen to take the connection
    // from there.
    S(held).NCON = 17;
    m.CurrentSession = held;
    solution.atCell = 128 * 256;
    Check(0);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(Lines().back(), "[SNoSufProfes]No hay suficientes profesores para la conexión 17.");
}

TEST_F(ManualMove, WarningsNeverBlockAndDisplacedRingsAreLogged)
{
    const int32_t held = b.Single(b.Assignment("MAT", g, t, r));
    const int32_t other = b.Single(b.Assignment("LEN", g, b.Teacher("BEA"), kNone));
    ASSERT_EQ(PlaceSession(m, S(other), other, 6, 1), 1);
    m.CurrentSession = held;
    // Three flags that each add one warning line; together with the preference below they show
    // that warnings pile up without ever setting the blocked mark.
    solution.atCell = (1 | 8 | 16) * 256;
    solution.toDisplace = {other};
    solution.preferences = -5;
    Check(6);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(state.MoveBlocked, 0);
    // The warnings quote only the first ten characters of this description, while the opening line
    // has it whole.
    const std::string d = Cp1252ToUtf8(DescribeSession(m, held));
    const std::vector<std::string> expected = {
        "[SParaPoner]Para poner " + d + " -> Lunes(4.0)",
        d.substr(0, 10) + "[SYaExiste], ya existe en ese día.",
        "[SMasHosrasProf]Más horas de las permitidas por profesor y día para  ANA",
        d.substr(0, 10) + "[SSobreCorte], se colocará sobre un corte.",
        "[SCeldaNoDeseProfe]Celda no deseada por el profesor ANA",
        "[SNecDespl]Es necesario desplazar: ",
        " - " + Cp1252ToUtf8(DescribeSession(m, other)),
    };
    EXPECT_EQ(Lines(), expected);
    // The held ring comes first, then those that make room for it, each with new cell -1 and the
    // cell it leaves.
    ASSERT_EQ(log.moveCount, 2);
    EXPECT_EQ(log.moves[1].session, other);
    EXPECT_EQ(log.moves[1].newCell, -1);
    EXPECT_EQ(log.moves[1].formerCell, 6);
}

// Nine rings to displace are told and let through; ten block the move and
// end the check before any is listed.
TEST_F(ManualMove, TenSessionsToDisplaceBlockAndNineDoNot)
{
    const int32_t held = b.Single(b.Assignment("MAT", g, t, r));
    const int32_t line = b.Assignment("LEN", b.Group("1B"), b.Teacher("BEA"), kNone);
    std::vector<int32_t> others;
    for (int i = 0; i < 10; ++i) {
        others.push_back(b.Single(line));
        // All ten belong to one group and teacher, so they are spread over the even cells 0 to 18
        // to be placed without clashing.
        ASSERT_EQ(PlaceSession(m, S(others.back()), others.back(), 2 * i, 1), 1);
    }
    m.CurrentSession = held;
    for (const int count : {9, 10}) {
        SCOPED_TRACE(count);
        state = {};
        log = {};
        blocked = warned = 0;
        displaced.fill(-1);
        // The fake reports these rings whatever cell is asked for, so the count alone decides.
        // Nine leave the held ring plus nine in the log; ten leave the held ring only.
        solution.toDisplace.assign(others.begin(), others.begin() + count);
        Check(6);
        const std::vector<std::string> lines = Lines();
        const std::string excess = "[SExcesoSesDespl]Exceso de sesiones para desplazar.";
        EXPECT_EQ(blocked, count == 10 ? 1 : 0);
        EXPECT_EQ(state.MoveBlocked, blocked);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), excess), count == 10 ? 1 : 0);
        // The held ring, then the rings listed to leave.
        EXPECT_EQ(log.moveCount, count == 10 ? 1 : 1 + count);
    }
}

// A free text has no session number, so its removal is logged under kSkippedMove, the mark that
// the collecting of displaced sessions passes over.
TEST_F(ManualMove, FreeTextOverAnotherOfTheSameTeacherRemovesIt)
{
    m.CellTexts[0].cell = 3;
    m.CellTexts[0].teacher = t;
    m.CellTexts[1].cell = 3;
    m.CellTexts[1].teacher = b.Teacher("BEA");   // someone else's: stays
    m.HeldCellText.cell = 9;
    m.HeldCellText.teacher = t;
    // Without group and room the teacher is the only thing the held text can share with those
    // already in the cell.
    m.HeldCellText.group = kNone;
    m.HeldCellText.room = kNone;
    solution.textPreferences = -2;
    Check(3);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[SCeldaProhibProfe]Celda prohibida para el profesor  ANA",
                           "[SElimTexto]Se eliminará un texto del prof: ANA grupo:  y aula: . dia: 1 hora: 2.5"}));
    // A single entry: neither the held text nor the one of the other teacher is logged. Cell 3
    // appears in the message as hour 3 / 2 + 1 = 2.5.
    ASSERT_EQ(log.moveCount, 1);
    EXPECT_EQ(log.moves[0].session, kSkippedMove);
    EXPECT_EQ(log.moves[0].newCell, -1);
    EXPECT_EQ(log.moves[0].formerCell, 3);
}

} // namespace
} // namespace zw
