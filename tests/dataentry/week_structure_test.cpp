/*
 * Checks how inserting or deleting a day or a period reshapes the week, from the state of the
 * buttons to the moved timetable. Small models built by hand cover the refusal and the message
 * about what was lost. The example school is then generated and taken through two insertions and
 * the two deletions that undo them. At each step a Picture is taken before and after, and
 * ExpectMoved compares them through the cell mapping of WeekShapeChange. That mapping has to be
 * made before the model changes, as it starts from the old week.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dataentry/week_shape.h"
#include "dataentry_fixture.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/distribution.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"

namespace zw {
namespace {

using test::KeyedHost;
using test::OccupancyFindings;
using test::SchoolBuilder;

// An insertion can go before each entry or after the last, so three entries give four positions.
TEST(StructureDialog, PositionsAndWhatTheButtonsCanDo)
{
    EXPECT_EQ(StructurePositions(3), (std::vector<std::string>{"1", "2", "3", "4"}));
    Model m;
    m.Days = 5;
    m.Periods = 6;
    using Op = StructureOperation;
    struct Case {
        Op op;
        int index;
        bool enabled;
    };
    // With 6 periods, index 6 is valid for inserting, behind the last one, but not for deleting,
    // where 5 is the highest. A negative index enables nothing.
    const Case cases[] = {
        {Op::InsertPeriod, 6, true},  {Op::InsertPeriod, 7, false}, {Op::DeletePeriod, 5, true},
        {Op::DeletePeriod, 6, false}, {Op::InsertDay, 5, true},     {Op::DeleteDay, 5, false},
        {Op::DeleteDay, 0, true},     {Op::InsertDay, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StructureOperationEnabled(m, c.op, c.index), c.enabled)
            << static_cast<int>(c.op) << " at " << c.index;
    // At 20 periods and 7 days the week is full, and no index allows an insertion.
    m.Periods = 20;
    m.Days = 7;
    EXPECT_FALSE(StructureOperationEnabled(m, Op::InsertPeriod, 0));
    EXPECT_FALSE(StructureOperationEnabled(m, Op::InsertDay, 7));
    m.Periods = 1;
    EXPECT_TRUE(StructureOperationEnabled(m, Op::DeletePeriod, 0));   // refused with a message
}

// The run is handed to ChangeWeekStructure, which may generate again after the change.
struct StructureTest : ::testing::Test {
    Model m;
    KeyedHost host;
    GenerationRun run;
};

TEST_F(StructureTest, TheOnlyPeriodOrDayIsNotDeleted)
{
    for (StructureOperation op : {StructureOperation::DeletePeriod, StructureOperation::DeleteDay}) {
        // Sets the shared model back to one day of one period for each operation.
        SchoolBuilder b(m, 1, 1);
        m.host = &host;
        // The host serves both turns, so the message of the first must not count in the second.
        host.messages.clear();
        const StructureChange c = ChangeWeekStructure(m, run, op, 0);
        EXPECT_TRUE(c.refused);
        EXPECT_FALSE(c.result.changed);
        EXPECT_EQ(host.Keys(), std::vector<std::string>{op == StructureOperation::DeletePeriod ? "SUnicaHora"
                                                                                               : "SUnicoDia"});
        EXPECT_EQ(m.Days, 1);
        EXPECT_EQ(m.Periods, 1);
        // A refusal must not mark the data as modified, as nothing was changed.
        EXPECT_EQ(m.DataModified, 0);
    }
}

TEST_F(StructureTest, TheUserHearsWhatNoLongerFits)
{
    SchoolBuilder b(m);
    m.host = &host;
    // Keeps the deletion below from generating again, so the placements seen afterwards are the
    // moved ones.
    m.SolutionExists = 0;
    const int32_t line = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), kNone);
    const int32_t monday = b.Single(line), tuesday = b.Block(line, 2);
    // Each period takes two cells. Cell 2 starts the second period of the first day and cell 12
    // the first period of a later day, so deleting period 0 spares the first and takes the second.
    ASSERT_EQ(PlaceRing(m, monday, 2), 1);
    ASSERT_EQ(PlaceRing(m, tuesday, 12), 1);
    // Cell 13 is the second half of the period at 12 and disappears with it.
    m.CellTexts[7].cell = 13;

    // Nothing lost: nothing said.
    EXPECT_TRUE(ChangeWeekStructure(m, run, StructureOperation::InsertDay, 5).result.changed);
    EXPECT_TRUE(host.messages.empty());

    const StructureChange c = ChangeWeekStructure(m, run, StructureOperation::DeletePeriod, 0);
    EXPECT_FALSE(c.regenerated);   // no solution: nothing to regenerate
    // The block counts as two sessions; the single one keeps its place.
    EXPECT_EQ(c.result.sessionsUnplaced, 2);
    EXPECT_EQ(c.result.textsFreed, 1);
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"SEstructQuitadas"});
    // The message must name both counts: 2 sessions and 1 text.
    EXPECT_NE(host.messages[0].find(" 2 "), std::string::npos);
    EXPECT_NE(host.messages[0].find(" 1 "), std::string::npos);
    // Deleting period 0 removes cells 0 and 1 of the day, so the session moves from 2 to 0.
    EXPECT_EQ(m.Sessions[monday].cell, 2 - 2);
    EXPECT_EQ(OccupancyFindings(m), "");
}

// ---- The example school ---------------------------------------------------------------

// What the checks compare: every condition grid and stamped expression of
// groups, teachers, rooms and subject lines, and the placed sessions.
struct Picture {
    int days = 0, periods = 0;
    std::vector<std::string> grids;
    std::vector<std::string> codes;   // rendered
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> placed;   // assignment, cell, teacher, room

    // Reads the model without changing it. Resources and lines are added in a fixed order, so
    // index k means the same owner in two pictures as long as the counts agree.
    static Picture Of(const Model& m)
    {
        Picture p;
        p.days = m.Days;
        p.periods = m.Periods;
        // Two cells for each period of each day: 5 days of 6 periods use 60. The grids are longer,
        // and what lies beyond is not compared.
        const size_t used = static_cast<size_t>(m.Days * m.Periods * 2);
        auto add = [&](const PreferenceGrid& grid, const DistributionCode& code) {
            p.grids.emplace_back(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(used));
            // The expression is compared by the conditions it stamps on an empty grid, since its
            // stored form may change with the week while its effect stays.
            PreferenceGrid stamped;
            stamped.fill('.');
            StampCode(m, stamped, code, 1);
            p.codes.emplace_back(stamped.begin(), stamped.begin() + static_cast<std::ptrdiff_t>(used));
        };
        for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms})
            for (int32_t i = 0; i < t->Count; ++i)
                add((*t)[static_cast<size_t>(i)].grid, (*t)[static_cast<size_t>(i)].distribution);
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
            add(m.SubjectAssignments[static_cast<size_t>(i)].grid, m.SubjectAssignments[static_cast<size_t>(i)].distribution);
        // LastSession is an index and not a count, hence the <=.
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (s.cell >= 0 && IsRealMember(s))
                p.placed.emplace_back(s.assignment, s.cell, s.chosenTeacher, s.chosenRoom);
        }
        // Sorted so that the position of a session in the array plays no part.
        std::sort(p.placed.begin(), p.placed.end());
        return p;
    }
};

// `after` is `before` moved by `change`: every old cell that lives on holds
// what it held, new cells hold no condition, every placement moved.
void ExpectMoved(const Picture& before, const Picture& after, const WeekShapeChange& change)
{
    // Fatal, because the loop below uses one index for both pictures.
    ASSERT_EQ(after.grids.size(), before.grids.size());
    for (size_t k = 0; k < before.grids.size(); ++k) {
        // Starts without conditions, so a cell that no old cell maps to must hold '.' afterwards.
        std::string expectedGrid(after.grids[k].size(), '.');
        for (size_t c = 0; c < before.grids[k].size(); ++c) {
            // Negative for a cell that is gone. Deleting period 0 maps cell 2 to 0 and gives cell
            // 0 no successor.
            const int32_t n = change.Cell(static_cast<int32_t>(c));
            if (n >= 0)
                expectedGrid[static_cast<size_t>(n)] = before.grids[k][c];
        }
        EXPECT_EQ(after.grids[k], expectedGrid) << "grid " << k;
        // Expressions: every surviving cell keeps its stamped condition.
        for (size_t c = 0; c < before.codes[k].size(); ++c) {
            const int32_t n = change.Cell(static_cast<int32_t>(c));
            // Unlike the grids, new cells are not compared here. One failure per expression is
            // reported, then the next one is taken.
            if (n >= 0 && after.codes[k][static_cast<size_t>(n)] != before.codes[k][c]) {
                ADD_FAILURE() << "expression " << k << " at cell " << c;
                break;
            }
        }
    }
    auto moved = before.placed;
    // A placement on a deleted cell would get a negative cell here and match nothing, so this
    // expects that no session was lost.
    for (auto& [assignment, cell, teacher, room] : moved)
        cell = change.Cell(cell);
    std::sort(moved.begin(), moved.end());
    EXPECT_TRUE(after.placed == moved) << "placed before " << before.placed.size() << ", after "
                                       << after.placed.size();
}

TEST_F(StructureTest, TheExampleSchoolSurvivesInsertingAndDeletingADayAndAPeriod)
{
    ASSERT_EQ(AllocateModel(m), 1);
    ASSERT_EQ(Leer(m, std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"), 1);
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    m.host = &host;
    const Picture original = Picture::Of(m);
    // Guards against a nearly empty timetable, with which the comparisons would prove little.
    ASSERT_GT(original.placed.size(), 800u);

    struct Step {
        StructureOperation op;
        int index;
    };
    // Each deletion takes the index of its insertion, so it removes the day or period that was
    // added and still holds nothing. That is why no step may unplace a session.
    const Step steps[] = {
        {StructureOperation::InsertDay, 2},
        {StructureOperation::InsertPeriod, 2},
        {StructureOperation::DeleteDay, 2},
        {StructureOperation::DeletePeriod, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.op));
        const Picture before = Picture::Of(m);
        // Built while the model still has the old days and periods; after the change it would
        // describe a different move.
        const WeekShapeChange change = [&] {
            switch (step.op) {
            case StructureOperation::InsertDay:
                return WeekShapeChange::InsertDay(m, step.index);
            case StructureOperation::DeleteDay:
                return WeekShapeChange::DeleteDay(m, step.index);
            case StructureOperation::InsertPeriod:
                return WeekShapeChange::InsertPeriod(m, step.index);
            default:
                return WeekShapeChange::DeletePeriod(m, step.index);
            }
        }();
        const StructureChange c = ChangeWeekStructure(m, run, step.op, step.index);
        EXPECT_TRUE(c.result.changed);
        // There is a solution this time, unlike in the small model above, so the generation state
        // is built again.
        EXPECT_TRUE(c.regenerated);
        EXPECT_EQ(c.result.sessionsUnplaced, 0);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        EXPECT_EQ(OccupancyFindings(m), "");
        ExpectMoved(before, Picture::Of(m), change);
    }
    // Back to the week it had, everything where it was.
    const Picture last = Picture::Of(m);
    EXPECT_EQ(last.days, original.days);
    EXPECT_EQ(last.periods, original.periods);
    EXPECT_TRUE(last.grids == original.grids);
    EXPECT_TRUE(last.codes == original.codes);
    EXPECT_TRUE(last.placed == original.placed);
}

} // namespace
} // namespace zw
