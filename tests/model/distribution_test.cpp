#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "model/distribution.h"
#include "model/distribution_codes.h"
#include "model/grids.h"

using namespace zw;
using zw::test::CodeString;
using zw::test::Compile;

namespace {

DistributionCode CodeOf(const char* terms)
{
    DistributionCode code = {};
    std::strncpy(code.data(), terms, 40);
    return code;
}

struct DistributionTest : ::testing::Test {
    Model m;   // 5 days, 6 periods
};

} // namespace

TEST_F(DistributionTest, CompilesTheExamples)
{
    struct Case { const char* text; const char* code; };
    const Case cases[] = {
        {"", ""},
        {"Lx(1,3)", "Ax26"},
        {"3p(0,2)", "3p04"},
        {"x(2,1)", "@x24"},
        {"Lx(1,9)", "Ax2<"},
        {"x(5,9)", "@x:<"},
        {"LI(1,2)M(3,4)", "AI24Bi68"},
        {"LI(1,2)(3,4)", "@I24@i68"},
        {"I(1,2)(3,4)", "@I24@i68"},
        {"Alt,Lx(0,1)", "T@@@Ax02"},
        {"Alt", "T@@@"},
        {"Alt,alt,x(0,1)", "T@@@@x02"},
        {"p(0,1),Alt", "@p02T@@@"},
        {"lx(0,2),3P(5,6),alt", "Ax043p:<T@@@"},
        {"o(0,1)", "@o02"},
        {"p(4)", "@p08"},
        {"B(0)", "@B1@"},
        {"b(9)", "@B7@"},
        {"B(10)", "@B1@"},
        {"LB(2)", "AB2@"},
        {"Xx(0,1)", "Cx02"},
        {"XX(0,1)", "Cx02"},
        {"X(0,1)", "@x02"},
        {"x(\xBD,1\xBD)", "@x13"},
        {"5x(0,2)", "5x04"},              // a count of every day of the week
        {"5B(2)", "5B2@"},
        {"6x(0,1)", "@x02"},              // one past it is every day
        {"9x(0,1)", "@x02"},              // a count above the week is every day
        {"(0,1),x(0,1)", ""},             // a '(' with no type ends it
        {"x(0,1),q(0,1),p(0,1)", "@x02"}, // so does an unknown type
        {"I(1,2)", ""},                   // a pair without its second range
        {"I(1,2)(3,4),x(0,1)", "@I24@i68@x02"},
        {"LI(1,2)x(3,4),p(0,1)", "AI24Ci68@p02"},   // x is also Wednesday
        {"LI(1,2)q(3,4)", "@I24@i68"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeString(Compile(m, c.text)), c.code) << c.text;

    m.Days = 2;
    EXPECT_EQ(CodeString(Compile(m, "3x(0,2)")), "@x04");
}

TEST_F(DistributionTest, KeepsTenTermsAtMost)
{
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "x(0,1),";
    EXPECT_EQ(CodeString(Compile(m, eleven)).size(), 40u);

    std::string pairLast;
    for (int i = 0; i < 9; ++i)
        pairLast += "x(0,1),";
    pairLast += "I(1,2)(3,4)";
    const DistributionCode code = Compile(m, pairLast);
    EXPECT_EQ(CodeString(code).substr(36), "@I24");

    // Only the first 80 characters are read.
    std::string longText(79, ' ');
    longText += "x(0,1)";
    EXPECT_EQ(CodeString(Compile(m, longText)), "");
}

TEST_F(DistributionTest, RendersNormalisedText)
{
    struct Case { const char* code; const char* text; };
    const Case cases[] = {
        {"", ""},
        {"Ax043p:<T@@@", "Lx(0,2),3p(5,6),Alt"},
        {"T@@@Ax02", "Alt,Lx(0,1)"},
        {"AI24Bi68", "LI(1,2)M(3,4)"},
        {"@I24@i68", "I(1,2)(3,4)"},
        {"@x:<", "x(5,6)"},
        {"@B1@", "B(1)"},
        {"@x02@B2@", "x(0,1)\r\nB(2)"},
        {"@p02@x24@z46@o02", "p(0,1),x(1,2),z(2,3)\r\no(0,1)"},
        {"@x13", "x(\xBD,1\xBD)"},
        {"@.0:", ".(0,5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistributionCodeToText(CodeOf(c.code)), c.text) << c.code;
}

// What the expression boxes show after compiling what the user typed.
TEST_F(DistributionTest, NormalisesWhatTheUserTypes)
{
    struct Case { const char* typed; const char* shown; };
    const Case cases[] = {
        {"lx(0,2),3P(5,6),alt", "Lx(0,2),3p(5,6),Alt"},
        {"Alt,Lx(0,1)", "Alt,Lx(0,1)"},
        {"alt", "Alt"},
        {"p(0,1),Alt", "p(0,1),Alt"},
        {"p(4)", "p(0,4)"},
        {"x(5,9)", "x(5,6)"},
        {"B(0)", "B(1)"},
        {"b(9)", "B(7)"},
        {"x(0,1),b(2)", "x(0,1)\r\nB(2)"},
        {"LI(1,2)(3,4)", "I(1,2)(3,4)"},
        {"li(1,2)m(3,4)", "LI(1,2)M(3,4)"},
        {"Xx(0,1) XX(0,1) X(0,1)", "Xx(0,1),Xx(0,1),x(0,1)"},
        {"x(2,1)", "x(1,2)"},
        {"p(0,1),x(1,2),z(2,3),o(0,1)", "p(0,1),x(1,2),z(2,3)\r\no(0,1)"},
        {"5x(0,2)", "5x(0,2)"},
        {"5B(2)", "5B(2)"},
        {"6x(0,2)", "x(0,2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistributionCodeToText(Compile(m, c.typed)), c.shown) << c.typed;

    // A count above the days of the week is an every-day term.
    m.Days = 2;
    EXPECT_EQ(DistributionCodeToText(Compile(m, "3x(0,2)")), "x(0,2)");
}

TEST_F(DistributionTest, TheTextOfTenLongTermsFitsThePrefColumnInWholeTerms)
{
    // Ten terms of the longest form render to about 120 characters; the PREF
    // column and the expression boxes hold 80.
    m.Days = 7;
    m.Periods = 20;
    std::string terms;
    for (int i = 0; i < 10; ++i)
        terms += "3xEW";   // 3x(10\xBD,19\xBD)
    const DistributionCode full = CodeOf(terms.c_str());
    ASSERT_GT(DistributionCodeToText(full).size(), 100u);
    char column[81];
    const size_t n = DistributionCodeToText(full, column);
    EXPECT_LE(n, 80u);
    // What the column keeps compiles back to the first terms of the code.
    const DistributionCode kept = Compile(m, std::string_view(column, n));
    const std::string keptCode = CodeString(kept);
    ASSERT_FALSE(keptCode.empty());
    EXPECT_EQ(keptCode, CodeString(full).substr(0, keptCode.size()));
    EXPECT_EQ(keptCode.size() % 4, 0u);
}

TEST_F(DistributionTest, BoundedRenderingCutsAtATermBoundary)
{
    const DistributionCode code = Compile(m, "Lx(1\xBD,2\xBD),Mx(1\xBD,2\xBD),Xx(1\xBD,2\xBD),Jx(1\xBD,2\xBD),"
                                             "Vx(1\xBD,2\xBD),I(1,2)(3,4)");
    const std::string full = DistributionCodeToText(code);
    ASSERT_GT(full.size(), 30u);

    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    const size_t n = DistributionCodeToText(code, buffer, 30);
    EXPECT_EQ(std::string(buffer, n), "Lx(1\xBD,2\xBD),Mx(1\xBD,2\xBD),Xx(1\xBD,2\xBD)");
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[30], '#');

    // An interval pair is kept or left out as a whole.
    const size_t upToPair = full.find(",I(");
    ASSERT_NE(upToPair, std::string::npos);
    std::vector<char> out(upToPair + 8, '#');
    EXPECT_EQ(DistributionCodeToText(code, out.data(), out.size()), upToPair);

    char whole[DistributionTextBuffer];
    EXPECT_EQ(DistributionCodeToText(code, whole), full.size());
    EXPECT_EQ(std::string(whole), full);
}

TEST_F(DistributionTest, StampsPlainTermsOnly)
{
    PreferenceGrid grid;
    grid.fill('.');
    const DistributionCode obligatory = Compile(m, "o(0,1)");
    StampCode(m, grid, obligatory, 0);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 'o'), 0);
    StampCode(m, grid, obligatory, 1);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 'o'), 10);
    for (int d = 0; d < 5; ++d) {
        EXPECT_EQ(grid[d * 12], 'o');
        EXPECT_EQ(grid[d * 12 + 1], 'o');
        EXPECT_EQ(grid[d * 12 + 2], '.');
    }

    grid.fill('.');
    // Counts, blocks, pairs, "Alt" and days past the week stamp nothing.
    StampCode(m, grid, Compile(m, "3x(0,2),B(1),I(1,2)(3,4),Alt,Sx(0,6)"), 1);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), '.'), GridCells);
    StampCode(m, grid, Compile(m, "Vz(5,6)"), 0);
    EXPECT_EQ(grid[4 * 12 + 10], 'z');
    EXPECT_EQ(grid[4 * 12 + 11], 'z');
    EXPECT_EQ(std::count(grid.begin(), grid.end(), 'z'), 2);
}

TEST_F(DistributionTest, MergeCodeKeepsTheStrongerCode)
{
    PreferenceGrid grid;
    grid.fill('.');
    grid[0] = 'z';
    grid[1] = 'p';
    EXPECT_EQ(MergeCode(m, grid, Compile(m, "x(0,1)"), 0), 9);   // cell 0 stays 'z'
    EXPECT_EQ(grid[0], 'z');
    EXPECT_EQ(grid[1], 'x');
    EXPECT_EQ(grid[12], 'x');
    EXPECT_TRUE(HasAlternation(Compile(m, "x(0,1),Alt")));
    EXPECT_FALSE(HasAlternation(Compile(m, "x(0,1)")));
}

namespace {

// A random expression: mostly well-formed terms, with now and then a slip.
std::string RandomExpression(std::mt19937& rng)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* heads[] = {"", "", "L", "m", "X", "j", "V", "s", "D", "1", "2", "3", "5", "7", "9"};
    static const char* types[] = {".", "p", "x", "z", "o", "a", "d", "3", "P", "X", "Z"};
    auto bound = [&]() {
        std::string b = std::to_string(pick(25));
        if (pick(3) == 0)
            b += '\xBD';
        if (pick(10) == 0)
            b = "\xBD";
        return b;
    };
    auto range = [&]() { return "(" + bound() + "," + bound() + ")"; };
    std::string text;
    const int terms = pick(14);
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            text += pick(5) == 0 ? "\r\n" : ",";
        switch (pick(8)) {
        case 0:
            text += pick(2) ? "Alt" : "alt";
            break;
        case 1:
            text += std::string(heads[pick(15)]) + (pick(2) ? "B" : "b") + "(" + std::to_string(pick(12)) + ")";
            break;
        case 2:
            text += std::string(heads[pick(15)]) + (pick(2) ? "I" : "i") + range() + heads[pick(9)] + range();
            break;
        case 3: {   // a slip: random characters
            const char alphabet[] = "(),.xpzI0123456789LMAlt \xBD";
            const int n = pick(6);
            for (int k = 0; k < n; ++k)
                text += alphabet[pick(static_cast<int>(sizeof alphabet) - 1)];
            break;
        }
        default:
            text += std::string(heads[pick(15)]) + types[pick(11)] + range();
            break;
        }
    }
    return text;
}

// Drops an interval pair's first range left without its second in the last
// slot: its text cannot be compiled back.
DistributionCode WithoutLonePair(DistributionCode code)
{
    const size_t last = (MaxDistributionTerms - 1) * DistributionTermSize;
    if (code[last + 1] == 'I')
        std::fill(code.begin() + static_cast<long>(last), code.begin() + static_cast<long>(last + 4), '\0');
    return code;
}

} // namespace

TEST_F(DistributionTest, RandomExpressionsSurviveRenderingAndRecompiling)
{
    std::mt19937 rng(20261213);
    int compared = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        m.Days = 1 + static_cast<int>(rng() % 7);
        m.Periods = 1 + static_cast<int>(rng() % 20);
        const std::string text = RandomExpression(rng);
        const DistributionCode code = WithoutLonePair(Compile(m, text));

        char bounded[MaxDistributionText + 1];
        DistributionCodeToText(code, bounded);
        const DistributionCode again = Compile(m, bounded);
        // The bounded text is a fixed point of compiling and rendering.
        ASSERT_EQ(DistributionCodeToText(again), std::string(bounded)) << text;
        // When the whole text fits, nothing is lost.
        if (DistributionCodeToText(code).size() <= MaxDistributionText) {
            ASSERT_EQ(CodeString(again), CodeString(code)) << text;
            ++compared;
        }
        // Every compiled bound lies within the day.
        for (int t = 0; t < MaxDistributionTerms; ++t) {
            const char* term = code.data() + t * 4;
            if (term[0] == '\0' || term[0] == 'T' || term[1] == 'B')
                continue;
            ASSERT_LE(term[2], term[3]);
            ASSERT_LE(term[3] - '0', 2 * m.Periods);
        }
        PreferenceGrid grid;
        grid.fill('.');
        StampCode(m, grid, code, 2);
        MergeCode(m, grid, code, 0);
    }
    EXPECT_GT(compared, 1000);
}

TEST_F(DistributionTest, AnyBytesCompileToACodeThatRendersBack)
{
    std::mt19937 rng(7);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string text(rng() % 120, '\0');
        for (char& c : text)
            c = static_cast<char>(rng() % 256);
        if (iteration % 2 == 0)   // plenty of parentheses and commas
            for (char& c : text)
                if (rng() % 4 == 0)
                    c = "(),"[rng() % 3];
        const DistributionCode code = WithoutLonePair(Compile(m, text));
        char bounded[DistributionTextBuffer];
        DistributionCodeToText(code, bounded);
        ASSERT_LE(std::strlen(bounded), DistributionTextBuffer - 1);
        const DistributionCode again = Compile(m, bounded);
        char second[DistributionTextBuffer];
        DistributionCodeToText(again, second);
        if (std::strlen(bounded) <= MaxDistributionText) {
            ASSERT_STREQ(second, bounded);
        }
    }
}
