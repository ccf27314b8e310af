#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/duration.h"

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
