// The preference assistant's terms and its day choices.

#include <gtest/gtest.h>

#include "conditions/preference_assistant.h"
#include "model/school_builder.h"

namespace zw::test {
namespace {

struct AssistantTest : ::testing::Test {
    Model m;
    void SetUp() override { SchoolBuilder b(m); }

    AssistantChoice Choice(char type, const char* from, const char* to)
    {
        AssistantChoice c = InitialAssistantChoice(m);
        c.type = type;
        c.from = from;
        c.to = to;
        return c;
    }
};

TEST_F(AssistantTest, StartsWithAProhibitionOfTheWholeDayOnEveryDay)
{
    const AssistantChoice c = InitialAssistantChoice(m);
    EXPECT_EQ(c.type, 'x');
    EXPECT_EQ(c.from, "0");
    EXPECT_EQ(c.to, "6");
    EXPECT_TRUE(c.days.allDays);
    EXPECT_FALSE(c.days.countDays);
    EXPECT_EQ(AssistantAdd(m, "", c), "x(0,6)");
    // Saturday and Sunday only in a week that has them.
    EXPECT_TRUE(AssistantDayOffered(m, 4));
    EXPECT_FALSE(AssistantDayOffered(m, 5));
    m.Days = 7;
    EXPECT_TRUE(AssistantDayOffered(m, 6));
}

TEST_F(AssistantTest, TermsPerDayOrCount)
{
    AssistantChoice days = Choice('x', "0", "2");
    days.days.SetDay(0, true);
    days.days.SetDay(2, true);
    EXPECT_EQ(AssistantAdd(m, "", days), "Lx(0,2),Xx(0,2)");

    AssistantChoice count = Choice('p', "1", "2");
    count.days.SetCountDays(true);
    count.count = "3";
    EXPECT_EQ(AssistantAdd(m, "", count), "3p(1,2)");
    // A count above the days of the week is no count.
    count.count = "7";
    EXPECT_EQ(AssistantAdd(m, "", count), "p(1,2)");

    // Bounds given the wrong way round are swapped.
    EXPECT_EQ(AssistantAdd(m, "", Choice('z', "4", "2")), "z(2,4)");
    // A sample edited by hand without a closing ")" gets no comma, and the
    // normalisation still yields separate terms; a term after one ending
    // with ")" gets one.
    EXPECT_EQ(AssistantAdd(m, "Mo(1,2) ", Choice('a', "0", "1")), "Mo(1,2),a(0,1)");
    EXPECT_EQ(AssistantAdd(m, "Mo(1,2)", Choice('d', "5", "6")), "Mo(1,2),d(5,6)");
}

TEST_F(AssistantTest, AnEleventhTermIsDroppedAndTheSampleStaysInItsBox)
{
    auto terms = [](const std::string& text) {
        size_t n = 0;
        for (char ch : text)
            n += ch == '(';
        return n;
    };
    std::string sample;
    const AssistantChoice every = Choice('x', "0", "1");
    for (int i = 0; i < 11; ++i)
        sample = AssistantAdd(m, sample, every);
    EXPECT_EQ(terms(sample), 10u);
    // Ten terms of a day would render to 82 characters: the sample keeps
    // the nine that fit.
    sample.clear();
    AssistantChoice tuesday = every;
    tuesday.days.SetDay(1, true);
    for (int i = 0; i < 11; ++i)
        sample = AssistantAdd(m, sample, tuesday);
    EXPECT_EQ(terms(sample), 9u);
    EXPECT_LE(sample.size(), 80u);
    EXPECT_EQ(sample.back(), ')');
}

TEST_F(AssistantTest, TheDayChoicesExcludeEachOther)
{
    AssistantDays d;
    d.SetDay(3, true);
    EXPECT_FALSE(d.allDays);
    EXPECT_TRUE(d.day[3]);
    d.SetDay(5, true);
    EXPECT_TRUE(d.day[3] && d.day[5]);
    d.SetCountDays(true);
    EXPECT_EQ(d, (AssistantDays{false, {}, true}));
    d.SetCountDays(false);
    EXPECT_EQ(d, (AssistantDays{false, {}, false}));
    d.SetDay(0, true);
    d.SetAllDays(true);
    EXPECT_EQ(d, (AssistantDays{true, {}, false}));
    // Unchecking a day or every day changes nothing else.
    d.SetDay(2, true);
    d.SetDay(2, false);
    EXPECT_EQ(d, (AssistantDays{false, {}, false}));
    d.SetAllDays(true);
    d.SetAllDays(false);
    EXPECT_EQ(d, (AssistantDays{false, {}, false}));
    // A day outside the week is ignored.
    d.SetDay(7, true);
    EXPECT_EQ(d, (AssistantDays{false, {}, false}));
}

} // namespace
} // namespace zw::test
