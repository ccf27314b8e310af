// The given-groups counts of the teachers chosen for undetermined-teacher
// ("*") sessions: every edit that takes rings out and puts them back leaves
// them as a recount of the placed sessions gives them.

#include <functional>
#include <string>
#include <vector>

#include "model/session_plans.h"
#include "solution/reassignment.h"
#include "solution/session_editing.h"
#include "solution/view_fixture.h"

using namespace zw;
using zw::test::FakeChanges;
using zw::test::OccupancyFindings;
using zw::test::ViewTest;

namespace {

// Build makes the school, Drag, the editor's moves or Moves() change it, and CountsAndRecount
// compares the stored counts with fresh ones. The session ids are valid only after Build, which
// must run before any helper uses them.
struct WildcardCountsTest : ViewTest {
    TimetableViewEvents events;
    FakeChanges changes;
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, car = 0;
    int32_t efA = 0, efB = 0, mat = 0, len = 0;   // sessions

    // 1A and 1B take EF with "*", given to ANA and BEA by one subject-teacher
    // row; CAR teaches MAT to 1A and a fixed LEN to 1B.
    void Build()
    {
        // Build runs once per case on the same fixture, so the builder is made anew and each id
        // below is assigned again.
        b = std::make_unique<zw::test::SchoolBuilder>(m);
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        car = b->Teacher("CAR");
        for (int32_t t : {ana, bea, car})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        b->Room("AU1");
        // kSeveral stands where a teacher would be: the line names none, and the subject-teacher
        // row below holds the candidates.
        const int32_t efLineA = b->Assignment("EF", g1, kSeveral, kNone);
        const int32_t efLineB = b->Assignment("EF", g2, kSeveral, kNone);
        SubjectTeacherRow& row = m.SubjectTeacherRows[0];
        row.id = 0;
        row.subjectName = m.SubjectAssignments[static_cast<size_t>(efLineA)].subjectName;
        row.teachers[0] = ana;
        row.teachers[1] = bea;
        row.NGR[0] = row.NGR[1] = 1;
        m.SubjectTeacherRowCount = 1;
        // Both lines must carry the same subject name, since the one row serves 1A and 1B alike.
        m.SubjectAssignments[static_cast<size_t>(efLineB)].subjectName = row.subjectName;
        efA = b->Single(efLineA);
        efB = b->Single(efLineB);
        mat = b->Single(b->Assignment("MAT", g1, car, kNone));
        len = b->Single(b->Assignment("LEN", g2, car, kNone));
        // The sessions are tied to row 0 and to their teachers by hand before the recount below,
        // which is expected to give one group to each teacher.
        for (auto [s, t] : {std::pair{efA, ana}, std::pair{efB, bea}}) {
            S(s).subjectTeacherRow = 0;
            S(s).chosenTeacher = t;
        }
        Place(efA, Cell(0, 0));
        Place(efB, Cell(0, 2));
        Place(mat, Cell(2, 0));
        Place(len, Cell(3, 0));
        // Fixed only once it is placed; this makes LEN the obstacle that the refused drop runs
        // into.
        S(len).flags = kFixed;
        FillWildcardTeachers(m);
        ASSERT_EQ(Given(ana), 1);
        ASSERT_EQ(Given(bea), 1);
        changes.editor = editor.get();
        confirmation.answer = kMovePlaced;
    }
    int Given(int32_t teacher) const
    {
        const SubjectTeacherRow& row = m.SubjectTeacherRows[0];
        // A teacher in neither of the first two places gives -1, which cannot be mistaken for a
        // count of 0.
        return row.teachers[0] == teacher ? row.given[0] : row.teachers[1] == teacher ? row.given[1] : -1;
    }
    // The counts as they stand, then as a recount of the placed sessions
    // gives them.
    std::pair<std::vector<int>, std::vector<int>> CountsAndRecount()
    {
        std::pair<std::vector<int>, std::vector<int>> out;
        // The counts are copied before FillWildcardTeachers overwrites them in the model; read
        // afterwards, both halves would hold the recount and always agree.
        out.first = {Given(ana), Given(bea)};
        FillWildcardTeachers(m);
        out.second = {Given(ana), Given(bea)};
        return out;
    }
    void Drag(int32_t group, int dayFrom, int slotFrom, int dayTo, int slotTo)
    {
        state.ResourceIndex = group;
        // The resource must be set before Lay, and At reads the geometry that Lay computes, so the
        // points are taken only after it.
        Lay(ViewGroup);
        TimetableInput in{*editor, state, g, sel, events};
        const Point p = At(dayFrom, slotFrom), q = At(dayTo, slotTo);
        in.DrawGridMouseDown(p.x, p.y);
        in.DrawGridMouseUp(q.x, q.y);
    }
    MultiMoves& Moves()
    {
        if (!moves) {
            moves = std::make_unique<MultiMoves>(*editor);
            moves->SetChangesWindow(&changes);
        }
        return *moves;
    }
    // Made on first use by Moves() and dropped before each Build, so that no case goes on with the
    // object of the one before.
    std::unique_ptr<MultiMoves> moves;
};

TEST_F(WildcardCountsTest, EveryEditLeavesTheCountsOfARecount)
{
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::vector<int> counts;   // ANA, BEA afterwards
    };
    // The edits capture by reference and run after Build, so they see the ids of the school just
    // built; when this table is filled, the ids are still 0.
    const std::vector<Case> cases = {
        {"a refused drop",
         [&] {
             Drag(g2, 0, 2, 3, 0);   // the fixed LEN is in the way
             EXPECT_TRUE(confirmation.lastImpossible);
             EXPECT_EQ(S(efB).cell, Cell(0, 2));
         },
         {1, 1}},
        {"a paste with a pending reassignment",
         [&] {
             ReassignmentFields f;
             editor->SelectSession(efB);
             // Teacher and group get the same text as their labels, leaving the room as the only
             // new value. The session is selected first because the names are read from the
             // current session.
             f.teacher = f.teacherLabel = editor->CurrentSessionNames.teacher;
             f.group = f.groupLabel = editor->CurrentSessionNames.group;
             f.room = "AU1";
             EXPECT_EQ(PlaceWithPendingReassignment(*editor, efB, f, -1), kMovePlaced);
             EXPECT_EQ(S(efB).cell, Cell(0, 2));
         },
         {1, 1}},
        {"a displaced ring placed again",
         [&] {
             editor->RemoveFromCell(m.Groups, g1, 0, 2, 0);
             EXPECT_EQ(Move(mat, 0, 0), kMovePlaced);   // takes EF of 1A out
             EXPECT_EQ(S(efA).cell, -1);
             // MAT and EF both belong to 1A, so MAT arriving at day 0, slot 0 displaces EF. ANA's
             // count drops from 1 to 0 here and must be back at 1 once EF is placed on day 4.
             EXPECT_EQ(Given(ana), 0);
             EXPECT_EQ(Move(efA, 4, 0), kMovePlaced);
         },
         {1, 1}},
        {"an unplaced ring whose teacher the move chooses",
         [&] {
             editor->RemoveFromCell(m.Groups, g1, 0, 0, 0);
             EXPECT_EQ(S(efA).cell, -1);
             S(efA).chosenTeacher = kNone;   // as a session never placed
             EXPECT_EQ(Given(ana), 0);
             EXPECT_EQ(Move(efA, 4, 0), kMovePlaced);
             // With ANA at 0 and BEA still at 1 from 1B, the group is expected to go to ANA.
             EXPECT_EQ(S(efA).chosenTeacher, ana);
         },
         {1, 1}},
        {"the session editor closed on an unplaced ring, then a hand move",
         [&] {
             editor->RemoveFromCell(m.Groups, g1, 0, 0, 0);
             S(efA).chosenTeacher = kNone;
             m.StoredSession = efA;
             SessionEditing e(*editor, {});
             e.Load();
             e.Close({});
             EXPECT_EQ(S(efA).chosenTeacher, ana);
             // Closing the editor chooses a teacher while the ring is still out, so the counts are
             // checked here as well. The check itself recounts, and the move below therefore
             // starts from recounted values.
             const auto [closed, recount] = CountsAndRecount();
             EXPECT_EQ(closed, recount);
             EXPECT_EQ(Move(efA, 4, 0), kMovePlaced);
         },
         {1, 1}},
        {"a permutation",
         [&] {
             Moves().MarkForPermutation(efA, Cell(0, 0));
             Moves().MarkForPermutation(mat, Cell(2, 0));
             EXPECT_EQ(Moves().Permute(), kMultiDone);
             // The two marked sessions trade cells: EF goes to day 2, where MAT was.
             EXPECT_EQ(S(efA).cell, Cell(2, 0));
         },
         {1, 1}},
        {"a swap of two days",
         [&] {
             SwapRequest r;
             r.day1 = 0;
             r.day2 = 1;
             EXPECT_EQ(Moves().SwapCellsOrBands(r), kMultiDone);
             // Day 0 holds both EF sessions and day 1 is empty; 1B's EF changes day and keeps its
             // slot, 2.
             EXPECT_EQ(S(efB).cell, Cell(1, 2));
         },
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        moves.reset();
        Build();
        c.edit();
        const auto [counts, recount] = CountsAndRecount();
        EXPECT_EQ(counts, recount);
        // Agreement with the recount is not enough, as both could be wrong in the same way; the
        // literal counts rule that out.
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(OccupancyFindings(m), "");
    }
}

TEST_F(WildcardCountsTest, AnUnplacedSessionBeforeAPlacedOneDoesNotHideItsGroup)
{
    Build();
    // EF of 1A taken out, and a later session of the same line placed with
    // the same chosen teacher.
    UnplaceRing(m, efA);
    const int32_t later = b->Single(S(efA).assignment);
    // The new session shares line, row and teacher with the unplaced one, so only its cell sets it
    // apart.
    S(later).chosenTeacher = ana;
    S(later).subjectTeacherRow = 0;
    Place(later, Cell(4, 0));
    FillWildcardTeachers(m);
    // The unplaced session adds nothing and the placed one adds the group, giving 1. A recount
    // that settled the line at its first session would give 0.
    EXPECT_EQ(Given(ana), 1);
}

} // namespace
