#include <gtest/gtest.h>

#include <string>

#include "dataentry/preference_summary.h"
#include "dataentry_fixture.h"
#include "model/school_builder.h"
#include "model/text.h"

namespace zw {
namespace {

using test::KeyedHost;
using test::SchoolBuilder;

struct PreferenceSummaryTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};   // 5 days x 6 periods
    KeyedHost host;
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");

    void SetUp() override
    {
        m.host = &host;
        for (int d = 0; d < MaxDays; ++d)
            CopyText(m.DayNames[d], std::string("Dia") + std::to_string(d));
        m.Teachers[ana].grid.fill('.');
        m.Teachers[bea].grid.fill('p');
        // ANA: Tuesday's period 2 prohibited in its first half only.
        m.Teachers[ana].grid[12 + 4] = 'x';
        // BEA: absolutely prohibited all Friday.
        std::fill(m.Teachers[bea].grid.begin() + 48, m.Teachers[bea].grid.begin() + 60, 'z');
    }
};

TEST_F(PreferenceSummaryTest, AFiveDaySixPeriodWeekGivesElevenColumnsAndNineRows)
{
    const PreferenceSummary s = BuildPreferenceSummary(m, SummaryTeachers, {});
    ASSERT_EQ(s.columns, 11);
    ASSERT_EQ(s.rows, 9);
    EXPECT_EQ(s.At(0, 1), "Dia0");
    EXPECT_EQ(s.At(0, 9), "Dia4");
    EXPECT_EQ(s.At(0, 2), "");
    EXPECT_EQ(s.At(1, 0), "[SHora]Hora");
    EXPECT_EQ(s.At(2, 3), ".p/xz");
    EXPECT_EQ(s.At(2, 4), ".p/xz");
    EXPECT_EQ(s.At(3, 0), " 1");
    EXPECT_EQ(s.At(8, 0), " 6");
    // Tuesday's period 2 (row 5, columns 3 and 4): ANA's first half is
    // prohibited, its second usable; BEA's both usable.
    EXPECT_EQ(s.At(5, 3), "1/1");
    EXPECT_EQ(s.At(5, 4), "2/0");
    // Friday: BEA prohibits both halves.
    EXPECT_EQ(s.At(3, 9), "1/1");
    EXPECT_EQ(s.At(3, 10), "1/1");
    EXPECT_EQ(s.At(3, 1), "2/0");
    // Without half periods the second column of each day is hidden but
    // filled, and row 1 names no halves.
    for (int c = 0; c < s.columns; ++c)
        EXPECT_EQ(s.hiddenColumns[static_cast<size_t>(c)], c > 0 && c % 2 == 0) << c;
    EXPECT_EQ(s.At(1, 1), "");
}

TEST_F(PreferenceSummaryTest, HalfPeriodsShowBothHalvesAndPatternsNarrowTheCount)
{
    m.MediasHoras = 1;
    SummaryPatterns patterns;
    patterns.teacher = SummaryPattern("  ANA      x");   // first 10 characters, trimmed
    EXPECT_EQ(patterns.teacher, "ANA");
    const PreferenceSummary s = BuildPreferenceSummary(m, SummaryTeachers, patterns);
    EXPECT_EQ(s.At(1, 1), "1\xAA/2");
    EXPECT_EQ(s.At(1, 2), "2\xAA/2");
    for (bool hidden : s.hiddenColumns)
        EXPECT_FALSE(hidden);
    EXPECT_EQ(s.At(5, 3), "0/1");
    EXPECT_EQ(s.At(5, 4), "1/0");
    EXPECT_EQ(s.At(3, 9), "1/0");

    // A pattern that matches nothing gives 0/0 everywhere; rooms were asked.
    patterns.teacher = "*";
    patterns.room = "NADA";
    const PreferenceSummary none = BuildPreferenceSummary(m, SummaryRooms, patterns);
    for (int row = 3; row < none.rows; ++row)
        for (int col = 1; col < none.columns; ++col)
            EXPECT_EQ(none.At(row, col), "0/0");
}

TEST_F(PreferenceSummaryTest, TheGridFollowsTheShapeOfTheWeek)
{
    m.Days = 7;
    m.Periods = 20;
    const PreferenceSummary s = BuildPreferenceSummary(m, SummaryGroups, {});
    EXPECT_EQ(s.columns, 15);
    EXPECT_EQ(s.rows, 23);
    EXPECT_EQ(s.At(22, 0), "20");
    m.Days = 1;
    m.Periods = 1;
    const PreferenceSummary one = BuildPreferenceSummary(m, SummaryLines, {});
    EXPECT_EQ(one.columns, 3);
    EXPECT_EQ(one.rows, 4);
}

} // namespace
} // namespace zw
