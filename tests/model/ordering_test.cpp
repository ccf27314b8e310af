#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/duration.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "model/text.h"

using namespace zw;
using zw::test::SchoolBuilder;

namespace {

class RecordingHost : public Host {
public:
    std::vector<std::string> outOfMemory, statuses;
    bool busy = false;

    void ShowOutOfMemory(std::string_view tag) override { outOfMemory.emplace_back(tag); }
    void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
    void SetBusy(bool b) override { busy = b; }
};

// Stands in for the checks of the generation engine: fills the line indices,
// usable cells and connection weights as the real check does, then lets the
// test adjust them.
class FakeChecks : public PreparationChecks {
public:
    int result = 1;
    int taken = 0, released = 0, checked = 0;
    std::vector<int32_t> groupLoads = std::vector<int32_t>(MaxGroups + SpareRecords, 0);
    std::map<int32_t, uint8_t> difficulties;
    std::function<void(Model&, AssignmentOrder&, OrderingWeights&)> adjust;

    int TakeWorkingTables(Model&) override
    {
        ++taken;
        difficulties.clear();
        return 1;
    }
    void ReleaseWorkingTables(Model&) override { ++released; }
    int CheckDataBeforeGeneration(Model& m, AssignmentOrder& order, OrderingWeights& weights) override
    {
        ++checked;
        FillLineUsableCells(m, order);
        FillConnectionWeights(m, weights);
        if (adjust)
            adjust(m, order, weights);
        return result;
    }
    int32_t GroupLoad(int32_t g) const override { return groupLoads[static_cast<size_t>(g)]; }
    void SetGroupDifficulty(int32_t g, uint8_t d) override { difficulties[g] = d; }
};

struct OrderingTest : ::testing::Test {
    Model m;
    RecordingHost host;
    FakeChecks checks;
    AssignmentOrder order;

    void SetUp() override { ASSERT_EQ(AllocateModel(m), 1); }

    // The builder resets the model; the host is set again afterwards.
    SchoolBuilder Builder(int days = 5, int periods = 6)
    {
        SchoolBuilder b(m, days, periods);
        m.host = &host;
        return b;
    }

    void Plans()
    {
        m.DataChanged = 1;
        ASSERT_EQ(AsignaClav(m), 1);
        m.DataChanged = 0;
    }

    // An order that stacks the given lines in that sequence.
    static AssignmentOrder OrderOf(std::initializer_list<int32_t> lines)
    {
        AssignmentOrder o;
        for (int32_t l : lines)
            o.push_back({l, 0, 0.0f});
        return o;
    }

    const Session& S(int32_t i) const { return m.Sessions[static_cast<size_t>(i)]; }

    bool Fits(int32_t i, int32_t c) const { return zw::test::RingFitsAt(m, i, c); }

    // The members of the ring of i in link order.
    std::vector<int32_t> RingOf(int32_t i) const
    {
        std::vector<int32_t> ring;
        WalkRing(m, i, [&](int32_t k) {
            ring.push_back(k);
            return true;
        });
        return ring;
    }
};

// ---- Difficulty ------------------------------------------------------------------

TEST_F(OrderingTest, DistributionWeightOfPlans)
{
    Builder();
    m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
    struct Case {
        std::vector<int8_t> lengths, connection;
        float expected;
    };
    const Case cases[] = {
        {{2, 2}, {}, 20.4f},                          // 2 x 5 x 2 + 2 / 5
        {{2, 3}, {}, (3 * 5 * 2 + 0.4f) * 10},         // a half period
        {{2, 2}, {'(', 2, 2, ')'}, 20.4f * 50},        // b = 5
        {{2, 2}, {2, ')', '(', 2, ')'}, 20.4f},        // ")" before any "("
        {{'*', 2}, {}, 42 * 10 + 0.4f},                // a crossed-out length counts as its code
        {{}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SessionPlan& p = m.SessionPlans[0];
        p = SessionPlan{};
        std::copy(c.lengths.begin(), c.lengths.end(), p.lengths);
        std::copy(c.connection.begin(), c.connection.end(), p.connectionLengths);
        EXPECT_FLOAT_EQ(DistributionWeight(m, 0), c.expected) << c.expected;
    }
    EXPECT_EQ(DistributionWeight(m, -1), 0.0f);
    EXPECT_EQ(DistributionWeight(m, MaxSubjectAssignments), 0.0f);
}

TEST_F(OrderingTest, BaseFollowsHoursOverUsableCells)
{
    auto b = Builder();
    // Four hours each (8 half-slots); no group, teacher, room or sessions,
    // so the difficulty is the base alone.
    for (int i = 0; i < 3; ++i)
        b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "4", "");
    checks.adjust = [](Model&, AssignmentOrder& o, OrderingWeights&) {
        o[0].usableCells = 0;    // taken as 1: ratio 8, base 160
        o[1].usableCells = 8;    // ratio 1, base 20
        o[2].usableCells = 40;   // ratio 0.2, base 0.4
    };
    ASSERT_EQ(Numerar(m, checks, order), 1);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0].line, 2);
    EXPECT_FLOAT_EQ(order[0].difficulty, 0.4f);
    EXPECT_EQ(order[1].line, 1);
    EXPECT_FLOAT_EQ(order[1].difficulty, 20.0f);
    EXPECT_EQ(order[2].line, 0);
    EXPECT_FLOAT_EQ(order[2].difficulty, 160.0f);
    EXPECT_EQ(order.size(), 3u + SpareRecords);
    // The progress text and the busy cursor stay for Apila.
    EXPECT_EQ(host.statuses.back(), "-Un momento... organizando 2");
    EXPECT_TRUE(host.busy);
}

TEST_F(OrderingTest, DifficultyAddsResourceAndConnectionWeights)
{
    auto b = Builder();
    const int32_t g1a = b.Group("1A"), g1b = b.Group("1B");
    const int32_t ana = b.Teacher("ANA");
    const int32_t au1 = b.Room("AU1"), lab = b.Room("LAB");
    // Group weight 1.5, '*' teacher (0), two rooms (0.5), connection 3 of two
    // lines (2).
    const int32_t a = b.Assignment("FRA", g1a, kSeveral, au1);
    b.ExtraRoom(a, 1, lab);
    b.Sessions(a, "1", "1", "1", 3);
    // Teacher weight 0.25, room AU1 weight 0.75, group 1B not weighed.
    const int32_t c = b.Assignment("ALE", g1b, ana, au1);
    b.Sessions(c, "1", "1", "1", 3);
    // A flexible connection counts twice: 2 x 1.
    const int32_t f = b.Assignment("REL", g1b, kNone, kNone);
    b.Sessions(f, "1", "1", "1", kNone, 9, 1);
    m.DataChanged = 1;
    checks.adjust = [&](Model&, AssignmentOrder& o, OrderingWeights& w) {
        for (int i = 0; i < 3; ++i)
            o[static_cast<size_t>(i)].usableCells = 40;   // H = 2: ratio 0.05, base 0.1
        w.GroupWeights[static_cast<size_t>(g1a)] = 1.5f;
        w.TeacherWeights[static_cast<size_t>(ana)] = 0.25f;
        w.RoomWeights[static_cast<size_t>(au1)] = 0.75f;
    };
    ASSERT_EQ(Numerar(m, checks, order), 1);
    std::map<int32_t, float> byLine;
    for (int i = 0; i < 3; ++i)
        byLine[order[static_cast<size_t>(i)].line] = order[static_cast<size_t>(i)].difficulty;
    const float dw = 2 * 5 * 2 + 1.0f / 5;   // one session of one period
    EXPECT_FLOAT_EQ(byLine[a], dw + 1.5f + 0.0f + 0.5f + 0.1f + 2.0f);
    EXPECT_FLOAT_EQ(byLine[c], dw + 0.0f + 0.25f + 0.75f + 0.1f + 2.0f);
    EXPECT_FLOAT_EQ(byLine[f], dw + 0.1f + 2.0f * 1.0f);
    EXPECT_LE(order[0].difficulty, order[1].difficulty);
    EXPECT_LE(order[1].difficulty, order[2].difficulty);
}

TEST_F(OrderingTest, EqualDifficultiesKeepLineOrder)
{
    auto b = Builder();
    for (int i = 0; i < 6; ++i)
        b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "2", "11");
    ASSERT_EQ(Numerar(m, checks, order), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)].line, i);
}

TEST_F(OrderingTest, NumerarFillsGroupDifficultiesAndZeroesGivenCounts)
{
    auto b = Builder();
    const int32_t g = b.Group("1A");
    const int32_t a = b.Assignment("MAT", g, kNone, kNone);
    m.SubjectNames[static_cast<size_t>(m.SubjectAssignments[static_cast<size_t>(a)].subjectName)].POND = 4;
    b.Sessions(a, "3", "111");
    m.SubjectTeacherRows[0].given[3] = 9;
    checks.groupLoads[static_cast<size_t>(g)] = 4;
    ASSERT_EQ(Numerar(m, checks, order), 1);
    // Weight 4 x 6 half-slots / load 4 + 1.
    EXPECT_EQ(checks.difficulties[g], 4 * 6 / 4 + 1);
    EXPECT_EQ(m.SubjectTeacherRows[0].given[3], 0);
}

TEST_F(OrderingTest, NumerarGivesUpWhenTheChecksStopIt)
{
    auto b = Builder();
    b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "2", "11");
    checks.result = 0;
    EXPECT_EQ(Numerar(m, checks, order), 0);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(checks.taken, 1);
    EXPECT_EQ(checks.released, 1);
    EXPECT_EQ(host.statuses.back(), "");
    EXPECT_FALSE(host.busy);
}

TEST_F(OrderingTest, NumerarStopsWhenTheKeysCannotBeRebuilt)
{
    auto b = Builder();
    // 101 lines in one connection: the key rebuild refuses them.
    for (int i = 0; i < 101; ++i)
        b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "1", "1", "1", 4);
    m.DataChanged = 1;
    EXPECT_EQ(Numerar(m, checks, order), 0);
    EXPECT_EQ(checks.taken, 0);
    EXPECT_EQ(checks.checked, 0);
}

// ---- Stacking ----------------------------------------------------------------------

TEST_F(OrderingTest, OwnSessionsOfOnePeriodUnit)
{
    auto b = Builder();
    const int32_t a = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), b.Room("AU1"));
    m.SubjectAssignments[static_cast<size_t>(a)].NALUM = 25;
    m.SubjectAssignments[static_cast<size_t>(a)].TIPO = 'N';
    m.Rooms[0].EDIFICIO()[0] = 'B';
    b.Sessions(a, "6", "2211");
    Plans();
    m.BlockCounter = 10;
    order = OrderOf({a});
    ASSERT_EQ(Apila(m, order), 1);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(m.SolutionExists, 1);
    ASSERT_EQ(m.LastSession, 5);
    // Two rings of two pieces (first -> second -> first) with new block ids,
    // then two rings of one.
    const int16_t pieces[] = {2, 2, 2, 2, 1, 1};
    const int16_t piece[] = {0, 1, 0, 1, 0, 0};
    const int16_t block[] = {11, 11, 12, 12, static_cast<int16_t>(kNone), static_cast<int16_t>(kNone)};
    const int32_t next[] = {1, 0, 3, 2, 4, 5};
    for (int32_t i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S(i).assignment, a);
        EXPECT_EQ(S(i).pieces, pieces[i]);
        EXPECT_EQ(S(i).piece, piece[i]);
        EXPECT_EQ(S(i).block, block[i]);
        EXPECT_EQ(S(i).next, next[i]);
        EXPECT_EQ(S(i).length, 2);
        EXPECT_EQ(S(i).ringOffset, 0);
        EXPECT_EQ(S(i).cell, -1);
        EXPECT_EQ(S(i).connectionColumn, i);
        EXPECT_EQ(S(i).connectionRow, 0);
        EXPECT_EQ(S(i).NCON, kNone);
        EXPECT_EQ(S(i).chosenTeacher, kNone);
        EXPECT_EQ(S(i).NALUM, 25);
        EXPECT_EQ(S(i).TIPO, 'N');
        EXPECT_EQ(S(i).EDIFICIO, 'B');   // the room's, the line has none
        EXPECT_EQ(S(i).teacher, 0);
    }
    EXPECT_EQ(m.BlockCounter, 12);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

TEST_F(OrderingTest, OwnSessionsWithHalfPeriods)
{
    auto b = Builder();
    const int32_t a = b.Assignment("MAT", b.Group("1A"), kNone, kNone);
    b.Sessions(a, "2", "1\xBD");   // one session of three half-slots
    m.MediasHoras = 1;
    Plans();
    const int32_t before = m.BlockCounter;
    order = OrderOf({a});
    ASSERT_EQ(Apila(m, order), 1);
    ASSERT_EQ(m.LastSession, 2);
    EXPECT_EQ(RingOf(0), (std::vector<int32_t>{0, 2, 1}));
    for (int32_t i = 0; i <= 2; ++i) {
        EXPECT_EQ(S(i).length, 1);
        EXPECT_EQ(S(i).pieces, 3);
        EXPECT_EQ(S(i).piece, i);
        EXPECT_EQ(S(i).block, before + 1);
    }
}

TEST_F(OrderingTest, OrdinaryConnectionIsStackedOnceAndCrossesOutItsLengths)
{
    auto b = Builder();
    const int32_t x = b.Assignment("FRA", b.Group("1A"), b.Teacher("ANA"), b.Room("AU1"));
    const int32_t y = b.Assignment("ALE", b.Group("1B"), b.Teacher("BEA"), b.Room("LAB"));
    b.Sessions(x, "2", "11", "1", 5);
    b.Sessions(y, "1", "1", "1", 5);
    Plans();
    order = OrderOf({x, y});
    ASSERT_EQ(Apila(m, order), 1);
    ASSERT_EQ(m.LastSession, 2);
    // The connection column: both lines at once, one ring.
    EXPECT_EQ(RingOf(0), (std::vector<int32_t>{0, 1}));
    for (int32_t i = 0; i <= 1; ++i) {
        EXPECT_EQ(S(i).assignment, i == 0 ? x : y);
        EXPECT_EQ(S(i).NCON, 5);
        EXPECT_EQ(S(i).connectionRow, i);
        EXPECT_EQ(S(i).connectionColumn, 0);
        EXPECT_EQ(S(i).length, 2);
        EXPECT_EQ(S(i).group, i);
    }
    // x keeps one own session; y has none left.
    EXPECT_EQ(S(2).assignment, x);
    EXPECT_EQ(S(2).NCON, kNone);
    EXPECT_EQ(S(2).next, 2);
    const SessionPlan& px = m.SessionPlans[static_cast<size_t>(x)];
    const SessionPlan& py = m.SessionPlans[static_cast<size_t>(y)];
    EXPECT_EQ(px.lengths[0], '*');
    EXPECT_EQ(px.lengths[1], 2);
    EXPECT_EQ(px.connectionLengths[0], '*');
    EXPECT_EQ(py.lengths[0], '*');
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

TEST_F(OrderingTest, BlockOfTwoColumnsInThreeRowsHasFillers)
{
    auto b = Builder();
    const int32_t p = b.Assignment("FRA", b.Group("1A"), b.Teacher("ANA"), kNone);
    const int32_t q = b.Assignment("ALE", b.Group("1B"), b.Teacher("BEA"), kNone);
    const int32_t r = b.Assignment("ITA", b.Group("2A"), b.Teacher("CAR"), kNone);
    b.Sessions(p, "2", "2", "2", 6);
    b.Sessions(q, "2", "2", "2", 6);
    b.Sessions(r, "1", "1", "1", 6);
    Plans();
    order = OrderOf({r, p, q});
    ASSERT_EQ(Apila(m, order), 1);
    ASSERT_EQ(m.LastSession, 5);
    EXPECT_EQ(RingOf(0), (std::vector<int32_t>{0, 5, 4, 3, 2, 1}));
    const int32_t lines[] = {p, q, r, p, q, kNone};
    for (int32_t i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S(i).assignment, lines[i]);
        EXPECT_EQ(S(i).connectionRow, i % 3);
        EXPECT_EQ(S(i).connectionColumn, i / 3);
        EXPECT_EQ(S(i).NCON, 6);
        EXPECT_EQ(S(i).cell, -1);
    }
    EXPECT_EQ(S(3).piece, 1);
    EXPECT_EQ(S(3).pieces, 2);
    EXPECT_EQ(S(3).ringOffset, 0);
    EXPECT_EQ(S(2).pieces, 1);
    EXPECT_EQ(S(5).length, 0);
    EXPECT_EQ(S(5).group, kNone);
    EXPECT_EQ(S(5).timeFrame, 0);
    EXPECT_TRUE(CheckOccupancy(m).empty());
    // Placed as a ring, every real member takes its column.
    ASSERT_EQ(PlaceRing(m, 0, 0), 1);
    EXPECT_EQ(S(3).cell, 2);
    EXPECT_EQ(S(2).cell, 0);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

TEST_F(OrderingTest, TooManySessionsAreRefused)
{
    // Seven days: the count of the first seven lengths of every line is over
    // the table's size; five days: that count fits but the sessions built
    // do not, and none is written past the table.
    for (int days : {7, 5}) {
        SCOPED_TRACE(days);
        auto b = Builder(days, 2);
        const int lines = days == 7 ? 3000 : 1500;
        const char* sesi = days == 7 ? "1111111" : "11111111111111";
        for (int i = 0; i < lines; ++i)
            b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "9", sesi);
        Plans();
        AssignmentOrder o;
        for (int i = 0; i < m.SubjectAssignmentCount; ++i)
            o.push_back({i, 0, 0.0f});
        host.outOfMemory.clear();
        EXPECT_EQ(Apila(m, o), 0);
        EXPECT_EQ(host.outOfMemory, (std::vector<std::string>{"EN APILA"}));
        EXPECT_EQ(m.Sessions[MaxSessions].assignment, kNone);
    }
}

// What a line's session list will need is what Apila builds for it:
// random lists (digits, half signs, block and gap signs, blanks, letters, a
// '0' that ends the list, more items than a plan keeps) in weeks of 1 to 7
// days, with and without half periods.
TEST_F(OrderingTest, SessionsToStackIsWhatApilaBuilds)
{
    const std::string alphabet = std::string("0123456789().  Az~1111") + kHalfSign + kHalfSign;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto b = Builder(1 + static_cast<int>(rng() % 7), 8);
        m.MediasHoras = static_cast<int32_t>(rng() % 2);
        int expected = 0;
        const int lines = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < lines; ++i) {
            std::string sesi;
            for (size_t k = rng() % 20; k > 0; --k)
                sesi += alphabet[rng() % alphabet.size()];
            const SubjectAssignment& a = b.Sessions(b.Assignment("MAT", kNone, kNone, kNone), "9", sesi.c_str());
            expected += SessionsToStack(TextOf(a.SESI), m.Unit());
        }
        Plans();
        AssignmentOrder o;
        for (int i = 0; i < m.SubjectAssignmentCount; ++i)
            o.push_back({i, 0, 0.0f});
        ASSERT_EQ(Apila(m, o), 1);
        EXPECT_EQ(m.LastSession + 1, expected);
    }
}

// Lines that need exactly the session table are stacked with no word; one
// session past it is refused, whatever the days: a two-period session, or
// three days, keep the first count of the lines within the table but not
// their sessions.
TEST_F(OrderingTest, TheSessionTableIsFilledToItsCapacityAndNoFurther)
{
    const struct {
        int days, lines;
        const char* last;   // the last line's list; the others hold four sessions
        bool fits;
    } cases[] = {{5, 5000, "1111", true}, {5, 5000, "11111", false}, {5, 5000, "1112", false}, {3, 5001, "1111", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.days) + " " + std::to_string(c.lines) + " " + c.last);
        auto b = Builder(c.days, 2);
        b.Assignment("MAT", kNone, kNone, kNone);
        int needed = 0;
        for (int i = 0; i < c.lines; ++i) {
            m.SubjectAssignments[static_cast<size_t>(i)] = m.SubjectAssignments[0];
            m.SubjectAssignments[static_cast<size_t>(i)].id = i;
            const SubjectAssignment& a = b.Sessions(i, "9", i + 1 == c.lines ? c.last : "1111");
            needed += SessionsToStack(TextOf(a.SESI), m.Unit());
        }
        m.SubjectAssignmentCount = c.lines;
        EXPECT_EQ(needed > MaxSessions, !c.fits);
        Plans();
        AssignmentOrder o;
        for (int i = 0; i < m.SubjectAssignmentCount; ++i)
            o.push_back({i, 0, 0.0f});
        host.outOfMemory.clear();
        EXPECT_EQ(Apila(m, o), c.fits ? 1 : 0);
        EXPECT_EQ(host.outOfMemory, c.fits ? std::vector<std::string>{} : std::vector<std::string>{"EN APILA"});
        if (c.fits) {
            EXPECT_EQ(m.LastSession, MaxSessions - 1);
        }
    }
}

TEST_F(OrderingTest, ClearOccupancyEmptiesEveryLayer)
{
    Builder();
    m.Groups.Occ(3, 1, 17) = 4;
    m.Teachers.Occ(0, 0, 0) = 2;
    m.Rooms.Occ(999, 9, 279) = 1;
    ClearOccupancy(m);
    EXPECT_EQ(m.Groups.Occ(3, 1, 17), -1);
    EXPECT_EQ(m.Teachers.Occ(0, 0, 0), -1);
    EXPECT_EQ(m.Rooms.Occ(999, 9, 279), -1);
}

// A school with ordinary and flexible connections, a '*' teacher, a line
// with two rooms and groups in two time frames, ordered and stacked, then
// placed ring by ring.
TEST_F(OrderingTest, SchoolIsStackedIntoSoundRings)
{
    auto b = Builder();
    m.UsarBandas = 1;
    const int32_t g1a = b.Group("1A"), g1b = b.Group("1B"), g2a = b.Group("2A", 1);
    const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR"), dan = b.Teacher("DAN");
    const int32_t au1 = b.Room("AU1"), lab = b.Room("LAB", '2');
    std::vector<int32_t> lines;
    auto line = [&](const char* s, int32_t g, int32_t t, int32_t r, const char* sesi, const char* sesicon = "",
                    int ncon = kNone, int flex = kNone, int level = kNone) {
        const int32_t a = b.Assignment(s, g, t, r);
        b.Sessions(a, "9", sesi, sesicon, ncon, flex, level);
        lines.push_back(a);
        return a;
    };
    line("MAT", g1a, ana, au1, "211");
    line("LEN", g1b, bea, au1, "111");
    const int32_t fis = line("FIS", g2a, car, lab, "2");
    const int32_t ing = line("ING", g2a, kSeveral, au1, "11");
    b.ExtraRoom(ing, 1, lab);
    const int32_t fra = line("FRA", g1a, car, lab, "11", "1", 5);
    const int32_t ale = line("ALE", g1b, dan, au1, "1", "1", 5);
    const int32_t rel = line("REL", g1a, bea, kNone, "2", "2", kNone, 7, 1);
    const int32_t val = line("VAL", g1b, dan, kNone, "1", "1", kNone, 7, 2);
    m.DataChanged = 1;

    ASSERT_EQ(Numerar(m, checks, order), 1);
    ASSERT_EQ(Apila(m, order), 1);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.statuses.back(), "");

    // Every line gets one session per period of its sessions, the connected
    // ones partly from the grid; the sessions of one line never repeat a
    // connection column.
    std::map<int32_t, int> perLine;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        if (IsRealMember(S(i)))
            ++perLine[S(i).assignment];
    const std::map<int32_t, int> expected = {{lines[0], 4}, {lines[1], 3}, {fis, 2}, {ing, 2},
                                             {fra, 2},      {ale, 1},      {rel, 2}, {val, 1}};
    EXPECT_EQ(perLine, expected);

    // Rings: consecutive members, first -> last -> ... -> second.
    std::set<int32_t> seen;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (seen.count(i))
            continue;
        const std::vector<int32_t> ring = RingOf(i);
        for (size_t k = 0; k < ring.size(); ++k) {
            seen.insert(ring[k]);
            const int32_t want = k == 0 ? i : i + static_cast<int32_t>(ring.size() - k);
            EXPECT_EQ(ring[k], want) << "ring of " << i;
        }
    }
    EXPECT_EQ(static_cast<int32_t>(seen.size()), m.LastSession + 1);

    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = S(i);
        if (s.assignment == fis) {
            EXPECT_EQ(s.timeFrame, 1);
        }
        if (s.assignment == ing) {
            EXPECT_EQ(s.teacher, kSeveral);
            EXPECT_EQ(s.room, kSeveral);
        }
        if (s.assignment == fra && s.NCON == 5) {
            EXPECT_TRUE(SameRing(m, i, i + 1) && S(i + 1).assignment == ale);
        }
        if (s.assignment == rel) {
            EXPECT_EQ(s.NCONFLEX, 7);
        }
    }
    EXPECT_TRUE(CheckOccupancy(m).empty());

    // Place every ring at the first cell that takes it.
    for (int32_t i = m.LastSession; i >= 0; --i) {
        if (!IsRealMember(S(i)) || S(i).cell != -1)
            continue;
        bool placed = false;
        for (int32_t c = 0; c < UsedCells(m) && !placed; c += m.Unit())
            placed = Fits(i, c) && PlaceRing(m, i, c) == 1;
        EXPECT_TRUE(placed) << "session " << i;
    }
    const std::vector<std::string> findings = CheckOccupancy(m);
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());
}

} // namespace
