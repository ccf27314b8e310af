#include <gtest/gtest.h>

#include <initializer_list>

#include "model/distribution.h"
#include "model/rules.h"

using namespace zw;

namespace {

// 5 days x 6 periods: a day is 12 half-slots; period p of day d starts at
// cell d x 12 + 2p.
constexpr int Cell(int day, int period) { return day * 12 + period * 2; }

struct RulesTest : ::testing::Test {
    Model m;
    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        InitModel(m);
        m.Groups.Count = m.Teachers.Count = m.Rooms.Count = 2;
        m.SubjectAssignmentCount = 4;
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
    }
    DistributionCode Compile(const char* text)
    {
        DistributionCode code;
        DistributionTextToCode(m, code, text);
        return code;
    }
    // Puts session `s` (a one-member ring of `line`, subject = line, group 0)
    // into the cells of a resource's layer.
    void Place(ResourceTable& t, int32_t resource, int32_t s, int32_t line, std::initializer_list<int> cells,
               int layer = 0)
    {
        Session& session = m.Sessions[static_cast<size_t>(s)];
        session.assignment = line;
        session.subjectName = line;
        session.group = 0;
        session.next = s;
        for (int c : cells)
            t.Occ(static_cast<size_t>(resource), layer, c) = s;
    }
    std::span<const int32_t> TeacherGrid() { return m.Teachers.Occupancy(0); }
};

} // namespace

TEST_F(RulesTest, CountTermsApplyFromTheirLevel)
{
    const DistributionCode code = Compile("2x(0,1)");
    ASSERT_EQ(std::string(code.data(), 4), "2x02");
    for (int day = 0; day < 4; ++day)
        Place(m.Teachers, 0, day + 1, 0, {Cell(day, 0)}, day == 3 ? 1 : 0);   // layer 1 counts too
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(4, 3), 'x'), 1);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(4, 3), 'p'), 1);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(4, 3), 'z'), 0);
    // A candidate inside the last free range takes it as well.
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(4, 0), 'x'), 2);
    DistributionCode empty = {};
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), empty, Cell(4, 0), 'p'), 0);
}

// A candidate uses the day's range up from the range's first half-slot to
// its last one; before and after it leaves the range free.
TEST_F(RulesTest, ACandidateTakesACountRangeFromItsStartToItsLastHalfSlot)
{
    const DistributionCode code = Compile("2x(2,3)");   // periods 3 free on two days
    ASSERT_EQ(std::string(code.data(), 4), "2x46");
    for (int day = 0; day < 3; ++day)
        Place(m.Teachers, 0, day + 1, 0, {Cell(day, 2)});
    const struct {
        const char* what;
        int halfSlot;   // of day 4; the range is half-slots 4 and 5
        int expected;
    } cases[] = {
        {"just before", 3, 0},
        {"at the start", 4, 1},
        {"at the last half-slot", 5, 1},
        {"just after", 6, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, 4 * 12 + c.halfSlot, 'x'), c.expected) << c.what;
}

TEST_F(RulesTest, IntervalPairs)
{
    const DistributionCode every = Compile("I(1,2)(3,4)");
    ASSERT_EQ(std::string(every.data(), 8), "@I24@i68");
    Place(m.Teachers, 0, 1, 0, {Cell(0, 1)});
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), every, Cell(0, 3), 'p'), 2);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), every, Cell(1, 3), 'p'), 0);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), every, Cell(0, 4), 'p'), 0);   // outside both ranges

    // Day heads: the pair is looked at only for a candidate on Monday in the
    // first range or on Tuesday in the second.
    const DistributionCode days = Compile("LI(1,2)M(3,4)");
    Place(m.Teachers, 1, 2, 0, {Cell(1, 3)});
    const auto other = m.Teachers.Occupancy(1);
    EXPECT_EQ(CheckRuleI(m, other, days, Cell(0, 1), 'p'), 2);
    EXPECT_EQ(CheckRuleI(m, other, days, Cell(0, 3), 'p'), 0);
    EXPECT_EQ(CheckRuleI(m, other, days, Cell(2, 1), 'p'), 0);
}

TEST_F(RulesTest, BlocksRules)
{
    m.Cortes = {3, 0, 0, 0, 0, 0};
    RecomputeBlocks(m);
    ASSERT_EQ(m.BlockCount, 2);
    const DistributionCode code = Compile("B(1)");
    ASSERT_EQ(std::string(code.data(), 4), "@B1@");
    Place(m.Teachers, 0, 1, 0, {Cell(0, 0)});
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(0, 4), 'p'), 1);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(0, 1), 'p'), 0);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(1, 4), 'p'), 0);
    // A rule for Tuesday leaves Monday alone.
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), Compile("MB(1)"), Cell(0, 4), 'p'), 0);
    // More blocks than the day has: one fewer than there are must stay free.
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), Compile("B(5)"), Cell(1, 4), 'p'), 0);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), Compile("B(5)"), Cell(0, 4), 'p'), 1);

    // Without breaks the day is one block, which the candidate takes.
    m.Cortes = {};
    RecomputeBlocks(m);
    EXPECT_EQ(CheckRuleI(m, TeacherGrid(), code, Cell(1, 4), 'p'), 1);
}

TEST_F(RulesTest, LineRulesLookAtTheLinesOwnSessions)
{
    const DistributionCode code = Compile("I(1,2)(3,4)");
    Session s;
    s.assignment = 3;
    s.group = 0;
    Place(m.Groups, 0, 1, 3, {Cell(0, 1)});
    Place(m.Groups, 0, 2, 1, {Cell(0, 3)});   // another line's session
    // With head '@' the pair is examined on the candidate's day wherever it is.
    EXPECT_EQ(CheckRuleB(m, s, code, Cell(0, 3), 'p'), 2);
    EXPECT_EQ(CheckRuleB(m, s, code, Cell(0, 5), 'p'), 0);
    Place(m.Groups, 0, 3, 3, {Cell(0, 3) + 1});
    EXPECT_EQ(CheckRuleB(m, s, code, Cell(0, 5), 'p'), 2);
    EXPECT_EQ(CheckRuleI(m, m.Groups.Occupancy(0), code, Cell(0, 5), 'p'), 0);

    // Without any resource, or with a chosen teacher of a named one, no grid.
    Session lone;
    lone.assignment = 3;
    lone.chosenTeacher = 0;
    EXPECT_EQ(CheckRuleB(m, lone, code, Cell(0, 3), 'p'), 0);
    lone.teacher = kSeveral;
    Place(m.Teachers, 0, 4, 3, {Cell(0, 1)});
    EXPECT_EQ(CheckRuleB(m, lone, code, Cell(0, 3), 'p'), 2);
}

TEST_F(RulesTest, CountsOverTheWholeTimetable)
{
    m.Cortes = {3, 0, 0, 0, 0, 0};
    RecomputeBlocks(m);
    // An empty timetable keeps every rule, with room to spare.
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("B(1),2x(0,1),I(1,2)(3,4)")), 0);
    // A rule kept with room to spare does not hide one that is broken.
    for (int day = 0; day < 4; ++day)
        Place(m.Teachers, 0, day + 1, 0, {Cell(day, 0)});
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("B(1),2x(0,1)")), 1);
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("B(2)")), 4);
    Place(m.Teachers, 0, 6, 0, {Cell(0, 3)});
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("I(0,1)(3,4)")), 2);
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("LI(0,1)M(3,4)")), 0);
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("LI(0,1)L(3,4),Alt")), 2);
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), Compile("LI(\xBD,1)L(3,4)")), 0);
    EXPECT_EQ(CheckRuleCounts(m, TeacherGrid(), DistributionCode{}), 0);
}

namespace {

struct AlternationTest : RulesTest {
    Session s;
    void SetUp() override
    {
        RulesTest::SetUp();
        s.assignment = 2;
        s.subjectName = 2;
        s.group = 0;
    }
    void Sessions(int n) { m.SessionPlans[2].sameSubjectAndGroup = n; }
    // A session of the same subject and group on `day`, reached through the
    // ring of a session of another subject.
    void UseDay(int day)
    {
        const int32_t a = 100 + 2 * day, b = a + 1;
        Place(m.Groups, 0, a, 1, {Cell(day, 2)});
        m.Sessions[static_cast<size_t>(a)].next = b;
        Session& partner = m.Sessions[static_cast<size_t>(b)];
        partner.assignment = 2;
        partner.subjectName = 2;
        partner.group = 0;
        partner.next = a;
    }
};

} // namespace

TEST_F(AlternationTest, TwoDaysMoreThanSessionsAllowsEvenDays)
{
    Sessions(3);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 2), -1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 2), 3);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 0), 3);   // mode 0 without "Alt"
    DistributionTextToCode(m, m.SubjectAssignments[2].distribution, "Alt");
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 0), -1);
    m.SubjectAssignments[2].TIPO = 'G';
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 2), 3);
}

TEST_F(AlternationTest, OneDayMoreThanSessions)
{
    Sessions(4);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(0, 0), 2), 3);
    UseDay(1);
    UseDay(3);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 2), -1);
    DistributionTextToCode(m, m.SubjectAssignments[2].distribution, "Alt");
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(4, 0), 0), 2);
}

TEST_F(AlternationTest, OneDayMoreThanSessionsWithAFreeInnerDay)
{
    Sessions(4);
    UseDay(1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 2), 3);
}

TEST_F(AlternationTest, NeighbouringDays)
{
    Sessions(2);
    UseDay(1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 2), -1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(3, 0), 2), 3);
    // Only a session at the start of a period marks its day.
    Place(m.Groups, 0, 200, 2, {Cell(3, 1) + 1});
    m.Sessions[200].group = 0;
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(4, 0), 2), 3);
    Sessions(1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 2), 3);
}

TEST_F(AlternationTest, WeakerRule)
{
    Sessions(2);
    UseDay(1);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 1), 0);   // Tuesday used, Monday free
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(4, 0), 1), 1);
}

TEST_F(AlternationTest, WeakerRuleLooksAhead)
{
    Sessions(2);
    UseDay(0);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 1), 1);   // Monday used, Wednesday and Thursday free
    UseDay(3);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 1), 0);   // Thursday used, Friday free
    UseDay(4);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(2, 0), 1), 1);
    UseDay(2);
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(3, 0), 1), 0);   // both neighbours of Thursday used
}

TEST_F(AlternationTest, NoReferenceGridOrFillerSession)
{
    Sessions(3);
    Session none;
    none.assignment = 2;
    EXPECT_EQ(CheckDistributionAtCell(m, none, Cell(1, 0), 2), 3);
    s.assignment = MaxSubjectAssignments + 3;
    EXPECT_EQ(CheckDistributionAtCell(m, s, Cell(1, 0), 2), 3);
}
