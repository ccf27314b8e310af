/*
 * Drives the advanced placement of a ring through a small school whose line has very few allowed
 * cells, so that the whole set of combinations can be predicted. A search tree becomes records in
 * run.Combinations, these are scored and sorted ascending, and one of them is applied to the
 * model, either the best or the one the changes window answers. The later tests call the
 * recording, scoring, sorting, resetting and statistics steps on their own. The model, the run and
 * the fake window are shared within a test, so settings and placements carry over from one call to
 * the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "generation/advanced.h"
#include "generation/combinations.h"
#include "generation/search.h"
#include "search_fixture.h"

using namespace zw;
using zw::test::SearchFixture;

namespace {

// The members are initialised in the order written, and each builder call uses the results of
// earlier ones: the line needs g and ana, and x needs the line. Keep that order when adding
// members.
struct AdvancedTest : SearchFixture {
    int32_t g = b.Group("1A");
    int32_t ana = b.Teacher("ANA");
    int32_t line = b.Assignment("MAT", g, ana, kNone);
    int32_t x = b.Single(line);
    int k1 = Cell(1, 2), k2 = Cell(3, 6);

    void SetUp() override
    {
        SearchFixture::SetUp();
        // The marks below are set after this call. The displacement test, which calls it again,
        // has to put the teacher's marks back.
        FreeGrids();
        run.AdvancedGeneration = 1;
        run.MaxCombinations = 200;
        // Two cells only: k1 is obligatory for the line but unwanted by the
        // teacher, so it comes first and scores worse than k2.
        PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(line)].grid;
        grid.fill('z');
        // A cell is marked together with the one after it, and the statistics count such a pair as
        // 1, not 2.
        for (int c : {k1, k1 + 1})
            grid[static_cast<size_t>(c)] = 'o';
        for (int c : {k2, k2 + 1})
            grid[static_cast<size_t>(c)] = '.';
        for (int c : {k1, k1 + 1})
            m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(c)] = 'p';
    }
};

} // namespace

TEST_F(AdvancedTest, TheBestCombinationIsAppliedWithoutAsking)
{
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 1);
    EXPECT_EQ(run.Combinations.CombinationCount, 2);
    EXPECT_EQ(window.lastCombinationCount, 2);
    EXPECT_EQ(S(x).cell, k2);
    // The records are in ascending order of score after the search, so record 0 is the one applied
    // when nobody is asked.
    const CombinationRecord& best = run.Combinations.records[0];
    const CombinationRecord& worse = run.Combinations.records[1];
    EXPECT_EQ(best.moves[0].newCell, k2);
    EXPECT_EQ(worse.moves[0].newCell, k1);
    EXPECT_EQ(worse.unwanted, 1.0f);
    EXPECT_LT(best.score, worse.score);
    EXPECT_EQ(window.changesShown, 0);
    EXPECT_EQ(window.running.back(), true);
    // Zero here means that every node of the search tree was given back.
    EXPECT_EQ(run.SearchMemory, 0);
    ExpectSound();
}

TEST_F(AdvancedTest, TheChangesWindowChoosesStopsOrDeclines)
{
    run.Levels.showChanges = 1;
    window.changesAnswer = -1;   // the second best
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 1);
    EXPECT_EQ(S(x).cell, k1);
    ExpectSound();

    // The first answer left x placed at k1; it must be out again before the next search starts.
    UnplaceRing(m, x);
    window.changesAnswer = 3;
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 0);
    EXPECT_EQ(S(x).cell, -1);
    EXPECT_EQ(run.StopRequest, 1);
    EXPECT_EQ(run.UserStopped, 1);

    // The answer 3 left a stop request in the run, which is cleared by hand so that it does not
    // reach the next call.
    run.StopRequest = 0;
    run.GenerationMode = kModePlaceEdited;
    window.changesAnswer = 2;
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 0);
    EXPECT_EQ(S(x).cell, -1);
    EXPECT_EQ(window.closed, 1);

    // A stop pressed during the search becomes a quiet stop once the user
    // has chosen.
    run.GenerationMode = kModePlaceAll;
    window.changesAnswer = 0;
    // cellsSeen keeps counting over the whole test, so the stop is set relative to it: two cells
    // into this search.
    window.stopAfterCells = window.cellsSeen + 2;
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 1);
    EXPECT_EQ(run.StopRequest, 3);
}

TEST_F(AdvancedTest, WithoutACombinationTheRingStaysOut)
{
    // With 'z' on every cell of the line there is nowhere to put x, so no combination is recorded.
    m.SubjectAssignments[static_cast<size_t>(line)].grid.fill('z');
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 0);
    EXPECT_EQ(S(x).cell, -1);
    ASSERT_FALSE(window.running.empty());
    EXPECT_EQ(window.running.back(), false);   // Generar and Salir again
}

TEST_F(AdvancedTest, CombinationsStopAtTheLimit)
{
    // The whole week is open here, so far more than five placements exist and the limit is what
    // ends the search. The combinations found by then still serve to place the ring.
    m.SubjectAssignments[static_cast<size_t>(line)].grid.fill('.');
    run.MaxCombinations = 5;
    run.SearchPower = 2;
    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 1);
    EXPECT_EQ(run.Combinations.CombinationCount, 5);
    EXPECT_NE(S(x).cell, -1);
    ExpectSound();
}

TEST_F(AdvancedTest, EqualMovesAreStoredOnce)
{
    SearchTreeNode* root = NewSearchNode(run);
    root->entries[0] = SearchEntry{x, -1, k2, nullptr, nullptr};
    ASSERT_EQ(PlaceRing(m, x, k2), 1);
    EXPECT_EQ(RecordCombination(m, run, root), 1);
    EXPECT_EQ(RecordCombination(m, run, root), 0);
    EXPECT_EQ(run.Combinations.CombinationCount, 1);
    // Only the cell the ring came from changes, which shows that it is part of the comparison
    // along with the ring and its new cell.
    root->entries[0].formerCell = k1;   // another move: stored
    EXPECT_EQ(RecordCombination(m, run, root), 1);
    EXPECT_EQ(run.Combinations.CombinationCount, 2);
    FreeSearchTree(m, run, root);
}

TEST_F(AdvancedTest, ATreeOfMoreMovesThanARecordHoldsIsDropped)
{
    // 10 + 10 x 10 + 10 x 10 entries: 210 moves.
    SearchTreeNode* root = NewSearchNode(run);
    int32_t ring = 0;
    for (int i = 0; i < 10; ++i) {
        SearchEntry& e = root->entries[static_cast<size_t>(i)];
        e.ring = ring++;
        e.child = NewSearchNode(run);
        for (int j = 0; j < 10; ++j) {
            SearchEntry& ce = e.child->entries[static_cast<size_t>(j)];
            ce.ring = ring++;
            if (i == 0) {
                ce.child = NewSearchNode(run);
                for (SearchEntry& ge : ce.child->entries)
                    ge.ring = ring++;
            }
        }
    }
    // The move log is filled up to its limit and no further, and the truncated list is not stored
    // as a combination.
    EXPECT_EQ(RecordCombination(m, run, root), 0);
    EXPECT_EQ(run.Combinations.CombinationCount, 0);
    EXPECT_EQ(run.Combinations.MoveLog().moveCount, MaxCombinationMoves);
    FreeSearchTree(m, run, root);
    EXPECT_EQ(run.SearchMemory, 0);
}

TEST_F(AdvancedTest, ScoresWeighTheFiguresAndSortAscending)
{
    CombinationRecord r;
    r.gaps = 2;
    r.brokenRules = 1;
    r.minimumFailures = 1;
    r.prohibited = 3;
    r.unwanted = 4;
    r.weightingFailures = 5;
    r.alternationDeficit = -1;
    const GenerationWeights w{50, 20, 10, 5, 50};
    // The terms add up to 1275. The 100 and the 1000, for the broken rule and the failed minimum,
    // are not among the five weights; a negative alternation figure lowers the score.
    EXPECT_FLOAT_EQ(CombinationScore(r, w), 100 + 100 + 1000 + 60 + 40 + 25 - 50);

    CombinationTable& t = run.Combinations;
    const float scores[] = {5, 1, 3, 1, 0};
    for (int i = 0; i < 5; ++i) {
        t.records[static_cast<size_t>(i)].score = scores[i];
        // Tags each record with its first position, to show that sorting moves whole records: the
        // score 0 starts at index 4 and must bring session 4 to the front.
        t.records[static_cast<size_t>(i)].moves[0].session = i;
    }
    t.CombinationCount = 5;
    EXPECT_EQ(CompareCombinationScores(t, 0, 1), 1);
    EXPECT_EQ(CompareCombinationScores(t, 1, 3), 0);
    SortCombinations(t);
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(t.records[static_cast<size_t>(i - 1)].score, t.records[static_cast<size_t>(i)].score);
    EXPECT_EQ(t.records[0].moves[0].session, 4);

    ResetChangeTable(t, 1);
    EXPECT_EQ(t.CombinationCount, 0);
    EXPECT_EQ(t.records[0].score, 0.0f);   // mode 1 empties the move log only
    ResetChangeTable(t, 0);
    // After sorting, record 4 held the score 5, so a zero here shows that mode 0 clears the
    // records too.
    EXPECT_EQ(t.records[4].score, 0.0f);
    EXPECT_EQ(t.records[4].moves[0].session, -1);
}

TEST_F(AdvancedTest, SolutionStatisticsCountTheTimetableInMemory)
{
    ASSERT_EQ(PlaceRing(m, x, k1), 1);
    m.SubjectAssignments[static_cast<size_t>(line)].TIPO = 'G';
    run.Weights = GenerationWeights{50, 20, 10, 0, 50};
    ComputeSolutionStatistics(m, run);
    const CombinationRecord& s = run.Combinations.Statistics();
    EXPECT_EQ(s.unwanted, 1.0f);             // the teacher's unwanted cell
    EXPECT_EQ(s.alternationDeficit, -1.0f);  // a "G" session lowers it by one
    // One unwanted cell at weight 10, less one alternation at weight 50, gives -40.
    EXPECT_FLOAT_EQ(s.score, 10.0f - 50.0f);

    // A combination also counts the line's own conditions.
    CombinationRecord c;
    m.SubjectAssignments[static_cast<size_t>(line)].grid[static_cast<size_t>(k1)] = 'x';
    m.SubjectAssignments[static_cast<size_t>(line)].grid[static_cast<size_t>(k1) + 1] = 'x';
    ComputeCombinationStatistics(m, run, c);
    EXPECT_EQ(c.prohibited, 1.0f);
    // The teacher's mark gives 1 and the line's 'x' another 1, so a prohibited cell of the line
    // counts in both figures.
    EXPECT_EQ(c.unwanted, 2.0f);
}

TEST_F(AdvancedTest, ADisplacementIsRecordedWithTheRingItMovesAndTakenBack)
{
    const int32_t bea = b.Teacher("BEA");
    // Both lines belong to the same group, so y at k2 blocks x there although their teachers
    // differ.
    const int32_t other = b.Assignment("LEN", g, bea, kNone);
    const int32_t y = b.Single(other);
    const int c1 = Cell(4, 0);
    FreeGrids();
    for (int c : {k1, k1 + 1})
        m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(c)] = 'p';
    PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(other)].grid;
    grid.fill('z');
    // LEN may only be at k2 or c1, which leaves c1 as the one place it can be moved to.
    for (int c : {k2, k2 + 1, c1, c1 + 1})
        grid[static_cast<size_t>(c)] = '.';
    ASSERT_EQ(PlaceRing(m, y, k2), 1);
    run.SearchPower = 2;

    EXPECT_EQ(PlaceRingAdvanced(m, run, x, -1), 1);
    // k1 at both depths (stored once), and k2 after moving LEN to c1.
    ASSERT_EQ(run.Combinations.CombinationCount, 2);
    const CombinationRecord& best = run.Combinations.records[0];
    // The ring asked for comes first and the one it displaced second. Two moves still win, because
    // k1 is unwanted by the teacher.
    ASSERT_EQ(best.moveCount, 2);
    EXPECT_EQ(best.moves[0].session, x);
    EXPECT_EQ(best.moves[0].newCell, k2);
    EXPECT_EQ(best.moves[1].session, y);
    EXPECT_EQ(best.moves[1].formerCell, k2);
    EXPECT_EQ(best.moves[1].newCell, c1);
    EXPECT_EQ(run.Combinations.records[1].moveCount, 1);
    EXPECT_EQ(S(x).cell, k2);
    EXPECT_EQ(S(y).cell, c1);
    EXPECT_EQ(run.SearchMemory, 0);
    ExpectSound();
}
