#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "model/duration.h"
#include "model/records.h"

using namespace zw;

TEST(DurationTest, ParseDurationReadsThreeCharactersOfPeriods)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"3", 6}, {"2\xBD", 5}, {" 1\xBD ", 3}, {"1\xBD" "2", 2}, {"abc", 0}, {"1234", 246},
        {"", 0}, {"\xBD", 1}, {"10\xBD", 21}, {"12", 24}, {"\xBD\xBD", 0}, {"1\xBD,3", 3},
        {"\xBD,3", 1}, {"  7", 14}, {"4x", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDuration(std::string_view(c.text)), c.expected) << c.text;
}

TEST(DurationTest, FixedFieldsAreNeverReadPastTheirEnd)
{
    char field[4];
    std::memcpy(field, "1234", 4);   // no terminator
    EXPECT_EQ(ParseDuration(field), 246);
    char list[3];
    std::memcpy(list, "234", 3);
    EXPECT_EQ(DurationItem(list, 2), 8);
    EXPECT_EQ(DurationItem(list, 3), 0);
    EXPECT_EQ(SumDurationItems(list), 18);
}

TEST(DurationTest, DurationItemsOfAList)
{
    const std::string_view list = "2(1\xBD" "1).";
    const int expected[] = {4, 40, 3, 2, 41, 46, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DurationItem(list, i), expected[i]) << i;
    EXPECT_EQ(DurationItem(list, -1), 0);
    EXPECT_EQ(SumDurationItems(list), 9);
    EXPECT_EQ(DurationItem("\xBD", 0), 26);   // a lone half sign: (0xBD - '0') x 2 mod 256
}

TEST(DurationTest, FillDurationItemsStopsAtThePlanCapacity)
{
    int8_t lengths[15];
    int total = 0;
    // Fifteen sessions: fourteen are kept, the terminator stays, the count
    // tells the caller that one was left out.
    EXPECT_EQ(FillDurationItems("111111111111111", lengths, &total), MaxPlanItems);
    EXPECT_EQ(total, 15);
    EXPECT_EQ(lengths[13], 2);
    EXPECT_EQ(lengths[14], 0);

    EXPECT_EQ(FillDurationItems("2(1\xBD)", lengths, &total), 4);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(lengths[1], '(');
    EXPECT_EQ(lengths[2], 3);
    EXPECT_EQ(lengths[4], 0);

    // A '0' item ends the list as its end does.
    EXPECT_EQ(FillDurationItems("203", lengths, &total), 1);
    EXPECT_EQ(total, 1);
}

TEST(DurationTest, RandomDurationsReadBackTheirText)
{
    std::mt19937 rng(1213);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const int halfSlots = static_cast<int>(rng() % 200);
        const std::string text = DurationText(halfSlots);
        ASSERT_EQ(ParseDuration(text), halfSlots) << text;
        ASSERT_EQ(ParseDuration(" " + text.substr(0, 2)), ParseDuration(text.substr(0, 2)));
        // A one-session list of a short duration gives it back as its item.
        if (halfSlots >= 2 && halfSlots < 20) {
            ASSERT_EQ(DurationItem(text, 0), halfSlots) << text;
            ASSERT_EQ(DurationItem(text, 1), 0);
        }

        // Any bytes at all: read without going astray.
        std::string junk(rng() % 40, '\0');
        for (char& c : junk)
            c = static_cast<char>(rng() % 256);
        const int value = ParseDuration(junk);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 1999);
        int8_t lengths[PlanLengths];
        int total = 0;
        const int written = FillDurationItems(junk, lengths, &total);
        ASSERT_LE(written, MaxPlanItems);
        ASSERT_EQ(lengths[PlanLengths - 1], 0);
        ASSERT_EQ(written, std::min(total, MaxPlanItems));
        for (int i = 0; i < written; ++i)
            ASSERT_EQ(static_cast<uint8_t>(lengths[i]), DurationItem(junk, i));
    }
    EXPECT_EQ(DurationText(-3), "0");
    EXPECT_EQ(DurationText(1), "\xBD");
    EXPECT_EQ(DurationText(21), "10\xBD");
}
