#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/school_builder.h"
#include "model/time_frames.h"

using namespace zw;

namespace {

void SetStart(PeriodRow& row, const char* text)
{
    std::memset(row.start, 0, sizeof row.start);
    std::strncpy(row.start, text, sizeof row.start - 1);
    row.startLength = static_cast<uint8_t>(std::strlen(row.start));
}

void SetDuration(PeriodRow& row, const char* text)
{
    std::memset(row.duration, 0, sizeof row.duration);
    std::strncpy(row.duration, text, sizeof row.duration - 1);
    row.durationLength = static_cast<uint8_t>(std::strlen(row.duration));
}

// Row `row` of `frame` runs from hh:mm for `minutes`.
void SetPeriod(Model& m, int frame, int row, const char* start, const char* minutes)
{
    SetStart(m.PeriodTexts[frame][row], start);
    SetDuration(m.PeriodTexts[frame][row], minutes);
}

struct TimeFramesTest : ::testing::Test {
    Model m;
    void SetUp() override { test::SchoolBuilder b(m); }
};

TEST_F(TimeFramesTest, PeriodTimesAreNormalisedAndRead)
{
    struct Case {
        const char* start;
        const char* duration;
        const char* startAfter;
        const char* durationAfter;
        int startMinutes;
        int durationMinutes;
    };
    const Case cases[] = {
        {" 8: 5", "55", "08:05", "55", 485, 55},
        {"10:30", "", "10:30", "60", 630, 60},       // empty duration
        {"23:59", "0", "23:59", "60", 1439, 60},     // zero duration
        {"", " 45", "00:00", " 45", 0, 45},          // empty start, leading blank
        {"09:15", "abc", "09:15", "60", 555, 60},    // no digits: the default
        {"xx:yy", "90", "xx:yy", "90", 0, 90},       // not digits: read as 0, kept
        {"8:05", "55", "08:05", "55", 485, 55},      // a one-digit hour, as a settings file or a table may hold it
        {"7:30 ", "50", "07:30", "50", 450, 50},
        {"9:15:00", "50", "09:15", "50", 555, 50},   // seconds are no part of a start
        {"08:5", "50", "08:50", "50", 530, 50},      // as older settings files may hold it
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        SetPeriod(m, static_cast<int>(i % 2), static_cast<int>(i), cases[i].start, cases[i].duration);
    NormalizePeriodTimes(m);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const PeriodRow& row = m.PeriodTexts[i % 2][i];
        SCOPED_TRACE(std::string("start '") + c.start + "' duration '" + c.duration + "'");
        EXPECT_STREQ(row.start, c.startAfter);
        EXPECT_EQ(row.startLength, std::strlen(c.startAfter));
        EXPECT_STREQ(row.duration, c.durationAfter);
        EXPECT_EQ(row.durationLength, std::strlen(c.durationAfter));
        EXPECT_EQ(row.startMinutes, c.startMinutes);
        EXPECT_EQ(row.durationMinutes, c.durationMinutes);
    }
}

// A start is taken as it is written (typed, imported) or not at all; only
// the program's own files are read with the spellings older ones hold, as
// they always were.
TEST(StartTimeOfDayTest, ReadsHoursWithOneOrTwoDigitsAndNothingElse)
{
    const struct {
        const char* text;
        const char* typed;    // StartTimeOfDay; null: no time of day
        const char* stored;   // StoredStartTime
    } cases[] = {
        {"08:05", "08:05", "08:05"},     {"8:05", "08:05", "08:05"},       {" 8:05", "08:05", "08:05"},
        {"8:05 ", "08:05", "08:05"},     {" 08:05 ", "08:05", "08:05"},    {"0:00", "00:00", "00:00"},
        {"23:59", "23:59", "23:59"},     {"9:59", "09:59", "09:59"},       {"10:05:00", "10:05", "10:05"},
        {"7:30:59", "07:30", "07:30"},
        // Not as written: refused when typed; files keep their old reading.
        {"08:5", nullptr, "08:50"},      {"07:3", nullptr, "07:30"},       {" 8: 5", nullptr, "08:05"},
        {"1 :05", nullptr, "10:05"},     {"", nullptr, "00:00"},           {"   ", nullptr, "00:00"},
        {"08:", nullptr, "08:00"},
        // No time of day anywhere.
        {"7:3", nullptr, nullptr},       {"24:00", nullptr, nullptr},      {"00:60", nullptr, nullptr},
        {"9:60", nullptr, nullptr},      {"0730", nullptr, nullptr},       {"8h05", nullptr, nullptr},
        {"8:05x", nullptr, nullptr},     {"18:05:60", nullptr, nullptr},   {"108:05", nullptr, nullptr},
        {"8:", nullptr, nullptr},        {"12:345", nullptr, nullptr},     {"-1:30", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const std::optional<std::string> typed = StartTimeOfDay(c.text);
        ASSERT_EQ(typed.has_value(), c.typed != nullptr);
        if (c.typed) {
            EXPECT_EQ(*typed, c.typed);
        }
        const std::optional<std::string> stored = StoredStartTime(c.text);
        ASSERT_EQ(stored.has_value(), c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(*stored, c.stored);
        }
    }
}

TEST_F(TimeFramesTest, LengthByteLeftShortStillReadsTheWholeText)
{
    PeriodRow& row = m.PeriodTexts[0][0];
    SetStart(row, "08:20");
    row.startLength = 0;
    SetDuration(row, "50");
    row.durationLength = 0;
    NormalizePeriodTimes(m);
    EXPECT_STREQ(row.start, "08:20");
    EXPECT_EQ(row.startMinutes, 500);
    EXPECT_EQ(row.durationMinutes, 50);
    EXPECT_EQ(row.durationLength, 2);
}

TEST_F(TimeFramesTest, FramesInUseFollowTheGroups)
{
    test::SchoolBuilder b(m);
    b.Group("1A", 1);
    b.Group("1B", 1);
    const int32_t gone = b.Group("OLD", 0);
    m.Groups[static_cast<size_t>(gone)].id = kNone;   // an emptied record
    b.Group("BAD", 7);                                   // a frame outside the table

    ComputeTimeFrameUsed(m);
    EXPECT_EQ(m.TimeFrameUsed[0], 1) << "without time frames only frame 0 is in use";
    EXPECT_EQ(m.TimeFrameUsed[1], 0);

    m.UsarBandas = 1;
    ComputeTimeFrameUsed(m);
    EXPECT_EQ(m.TimeFrameUsed[0], 0);
    EXPECT_EQ(m.TimeFrameUsed[1], 1);

    b.Group("2A", 0);
    ComputeTimeFrameUsed(m);
    EXPECT_EQ(m.TimeFrameUsed[0], 1);
    EXPECT_EQ(m.TimeFrameUsed[1], 1);
}

TEST_F(TimeFramesTest, OverlapOfTwoFrames)
{
    test::SchoolBuilder b(m);
    b.Group("1A", 0);
    b.Group("1B", 1);
    m.UsarBandas = 1;
    // Frame 0: 08:00-10:00 (row 0), 10:00-11:00 (row 2), a half row 10:00-10:30 (row 3).
    SetPeriod(m, 0, 0, "08:00", "120");
    SetPeriod(m, 0, 2, "10:00", "60");
    SetPeriod(m, 0, 3, "10:00", "30");
    // Frame 1: 08:30-09:00 (row 0), 09:30-10:30 (row 2), 11:00-12:00 (row 4).
    SetPeriod(m, 1, 0, "08:30", "30");
    SetPeriod(m, 1, 2, "09:30", "60");
    SetPeriod(m, 1, 4, "11:00", "60");
    for (int f = 0; f < 2; ++f)
        for (int r = 5; r < PeriodRowsPerFrame; ++r)
            SetPeriod(m, f, r, "23:00", "1");

    UpdateTimeFrames(m);
    ASSERT_EQ(m.TimeFrameUsed[0], 1);
    ASSERT_EQ(m.TimeFrameUsed[1], 1);
    // 08:30-09:00 starts inside 08:00-10:00, but 08:00-10:00 neither starts
    // nor ends inside 08:30-09:00: the table is not symmetric.
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 0, 0), 1);
    EXPECT_EQ(FrameOverlapAt(m, 1, 0, 0, 0), 0);
    // 09:30-10:30 starts inside 08:00-10:00 and 10:00-11:00 starts inside it.
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 0, 2), 1);
    EXPECT_EQ(FrameOverlapAt(m, 1, 0, 2, 2), 1);
    // A period that ends where the other starts does not overlap it.
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 2, 4), 0);
    EXPECT_EQ(FrameOverlapAt(m, 1, 0, 4, 2), 0);
    // Odd rows are left out without half periods, filled with them.
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 3, 2), 0);
    m.MediasHoras = 1;
    ComputeFrameOverlap(m);
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 3, 2), 1);
    // A frame with itself is never filled; indices outside the table read 0.
    EXPECT_EQ(FrameOverlapAt(m, 0, 0, 0, 0), 0);
    EXPECT_EQ(FrameOverlapAt(m, 0, 2, 0, 0), 0);
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, 40, 0), 0);
    EXPECT_EQ(FrameOverlapAt(m, 0, 1, -1, 0), 0);
}

TEST_F(TimeFramesTest, WithoutTimeFramesTheOverlapStaysEmpty)
{
    test::SchoolBuilder(m).Group("1A", 1);
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < PeriodRowsPerFrame; ++r)
            SetPeriod(m, f, r, "08:00", "60");
    std::memset(m.FrameOverlap, 1, sizeof m.FrameOverlap);
    UpdateTimeFrames(m);
    const auto* bytes = &m.FrameOverlap[0][0][0][0];
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof m.FrameOverlap, [](uint8_t b) { return b == 0; }));
}

} // namespace
