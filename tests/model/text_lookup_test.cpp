/*
 * Pins down the text helpers, the name lookups and the two index algorithms by small tables of
 * inputs and expected results. The text tests need no model; the lookup tests fill one by hand,
 * writing keys directly, so that a search can be checked without a rebuild. The lookups build on
 * the same ideas as WildcardMatch: an exact name gives an index, a pattern gives kSeveral and no
 * match gives kNone. The sorting tests work through callbacks or a plain index list and check the
 * exact order of steps as well as the outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/lookup.h"
#include "model/text.h"

using namespace zw;

// Runs each case through the char buffer and the std::string forms, which must agree. The text is
// put back before each trim, so that one trim does not work on what another has left.
TEST(Text, Trims)
{
    struct Case { const char* in; const char* right; const char* left; };
    const Case cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"  ab c  ", "  ab c", "ab c  "},
        {"abc", "abc", "abc"},
        {"\tab\t", "\tab\t", "\tab\t"},   // blanks only, not tabs
    };
    for (const Case& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(TrimRight(buf), c.right) << '"' << c.in << '"';
        std::strcpy(buf, c.in);
        EXPECT_STREQ(TrimLeft(buf), c.left) << '"' << c.in << '"';
        std::string s = c.in;
        EXPECT_EQ(TrimRight(s), c.right);
        s = c.in;
        EXPECT_EQ(TrimLeft(s), c.left);
    }
}

TEST(Text, FixedFieldsAndPositionedCopies)
{
    // The field is filled with X first and compared over its full six bytes, because a comparison
    // up to the terminator would miss leftovers. Five characters and a zero fit; the shorter text
    // must then clear the old "cde" as well.
    char field[6];
    std::memset(field, 'X', sizeof field);
    CopyText(field, "abcdefgh");
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));
    CopyText(field, "ab");
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
    EXPECT_EQ(TextOf(field), "ab");
    char full[4] = {'a', 'b', 'c', 'd'};   // no terminator: the view stops at the size
    EXPECT_EQ(TextOf(full), "abcd");
    std::array<char, 3> arr{};
    CopyText(arr, "xyz");
    EXPECT_EQ(TextOf(arr), "xy");

    char line[10];
    std::memset(line, '.', sizeof line);
    // Unlike CopyText, PutText adds neither terminator nor padding: the dots around the text stay.
    // At position 8 of 10 only two characters fit, so "WXYZ" leaves "WX".
    PutText(line, "ab", 3);
    EXPECT_EQ(std::string(line, sizeof line), "...ab.....");
    PutText(line, "WXYZ", 8);      // only what fits
    EXPECT_EQ(std::string(line, sizeof line), "...ab...WX");
    PutText(line, "Q", 10);        // past the end: nothing
    EXPECT_EQ(std::string(line, sizeof line), "...ab...WX");
}

// A '*' at the end asks for a prefix, and a '*' only at the front asks for the rest anywhere in
// the name. In the middle it is an ordinary character, so "M*E" matches only itself.
TEST(Text, WildcardMatch)
{
    struct Case { const char* pattern; const char* name; bool ignoreCase; int expected; };
    // The literal "\xD1" "A" is split because A is a hex digit and would otherwise be taken into
    // the escape.
    const Case cases[] = {
        {"MAT*", "MATE", false, 1},
        {"MAT*", "MA", false, 0},
        {"MAT*", "MAT", false, 1},
        {"*TE", "MATE", false, 1},     // at the end counts
        {"*AT", "MATE", false, 1},     // anywhere
        {"*TX", "MATE", false, 0},
        {"*", "", false, 1},
        {"*", "ANY", false, 1},
        {"M*E", "MATE", false, 0},
        {"M*E", "M*E", false, 1},      // equal texts always match
        {"*A*", "MATE", false, 0},     // last '*' at the end, first not: prefix "*A"
        {"*A*", "*AB", false, 1},
        {"mat", "MAT", true, 1},
        {"mat", "MAT", false, 0},
        {"ma*", "MATE", true, 1},
        {"\xF1" "*", "\xD1" "A", true, 0},   // only ASCII letters fold
        {"", "", false, 1},
        {"", "A", false, 0},
        {"AB", "ABC", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name, c.ignoreCase), c.expected) << c.pattern << " / " << c.name;

    // Texts are taken by their first 127 characters, however long they are.
    const std::string longName = std::string(127, 'A') + "TAIL";
    // Both texts shrink to the same 127 letters, so their different endings no longer count. For
    // the same reason "*TAIL" finds nothing below, and the last pattern loses its '*' and matches
    // as an equal text.
    EXPECT_EQ(WildcardMatch(std::string(127, 'A') + "OTHER", longName, false), 1);
    EXPECT_EQ(WildcardMatch("*TAIL", longName, false), 0);
    EXPECT_EQ(WildcardMatch(std::string(5000, 'A') + "*", std::string(6000, 'A'), true), 1);
}

namespace {

// Tables are filled from the front with id equal to index, and the matching count is raised with
// each entry, since the lookups go by the counts.
struct LookupTest : ::testing::Test {
    Model m;
    void SetUp() override { ASSERT_EQ(AllocateModel(m), 1); }

    void AddResource(ResourceTable& t, const char* abbrev)
    {
        Resource& r = t[static_cast<size_t>(t.Count)];
        r.id = t.Count;
        CopyText(r.ABREV, abbrev);
        ++t.Count;
    }
    void AddSubject(const char* abbrev)
    {
        SubjectName& s = m.SubjectNames[static_cast<size_t>(m.SubjectNameCount)];
        s.id = m.SubjectNameCount;
        CopyText(s.ABREV, abbrev);
        ++m.SubjectNameCount;
    }
    // Takes keys as given, including kSeveral and numbers outside a table, so a test can set up
    // lines that no text would describe. Returns the index of the new line.
    int32_t AddLine(int32_t subject, int32_t group, int32_t teacher, int16_t ncon = static_cast<int16_t>(kNone))
    {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(m.SubjectAssignmentCount)];
        a.id = m.SubjectAssignmentCount;
        a.subjectName = subject;
        a.group = group;
        a.teacher = teacher;
        a.NCON = ncon;
        return m.SubjectAssignmentCount++;
    }
};

} // namespace

TEST_F(LookupTest, FindSubjectName)
{
    AddSubject("MAT");
    AddSubject("LEN");
    AddSubject("MAT");
    m.SubjectNames[3].id = 3;
    CopyText(m.SubjectNames[3].ABREV, "FIS");   // past the count: not looked at
    EXPECT_EQ(FindSubjectName(m, "MAT", -1), 0);
    // The last argument passes over one row: with 0 the first MAT is left out and the second, at
    // 2, is found. With -1 nothing is left out.
    EXPECT_EQ(FindSubjectName(m, "MAT", 0), 2);
    EXPECT_EQ(FindSubjectName(m, "LEN", 1), kNone);
    EXPECT_EQ(FindSubjectName(m, "mat", -1), kNone);
    EXPECT_EQ(FindSubjectName(m, "FIS", -1), kNone);
    EXPECT_EQ(FindSubjectName(m, "", -1), kNone);
    m.SubjectNameCount = 1 << 30;   // a damaged count stays inside the table
    EXPECT_EQ(FindSubjectName(m, "NONE", -1), kNone);
}

// The search has two passes. An exact name gives its index; failing that, a pattern match gives
// kSeveral, even if just one entry fits, as with "1*".
TEST_F(LookupTest, FindResourceByName)
{
    AddResource(m.Groups, "1A");
    AddResource(m.Groups, "2B");
    AddResource(m.Teachers, "1X");
    struct Case { const char* name; int32_t skip; int32_t expected; };
    // With "1A" and skip 0 the exact pass leaves out the only such group. The pattern pass then
    // meets that same entry, so the answer is kSeveral and not kNone.
    const Case cases[] = {
        {"1A", -1, 0},
        {"2B", -1, 1},
        {"1*", -1, kSeveral},    // no exact name; a pattern match
        {"1A", 0, kSeveral},     // the pattern pass does not skip
        {"*B", -1, kSeveral},
        {"3C", -1, kNone},
        {"1a", -1, kNone},       // case kept
        {"", -1, kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindResourceByName(m, m.Groups, c.name, c.skip), c.expected) << c.name << " skip " << c.skip;
    // Each table is searched within its own count.
    EXPECT_EQ(FindResourceByName(m, m.Teachers, "1X", -1), 0);
    EXPECT_EQ(FindResourceByName(m, m.Teachers, "2B", -1), kNone);
    EXPECT_EQ(FindResourceByName(m, m.Rooms, "1A", -1), kNone);
    m.Rooms.Count = 5000;   // a damaged count stays inside the table
    EXPECT_EQ(FindResourceByName(m, m.Rooms, "1A", -1), kNone);
}

TEST_F(LookupTest, FindSubjectAssignment)
{
    AddSubject("MAT");
    AddSubject("LEN");
    AddResource(m.Groups, "1A");
    AddResource(m.Teachers, "PEREZ");
    AddResource(m.Teachers, "LOPEZ");
    AddLine(0, 0, 0);                 // 0: MAT/1A/PEREZ
    AddLine(0, 0, 0, 3);              // 1: MAT/1A/PEREZ in connection 3
    AddLine(1, 0, kSeveral);          // 2: LEN/1A/*
    AddLine(1, kNone, kNone);         // 3: LEN with no group or teacher
    // The search for MAT/1A/LOPEZ gets as far as this line, because subject and group fit, and
    // must then treat 500 as no match without reading the teacher table there.
    AddLine(0, 0, 500);               // 4: a teacher index past the table

    struct Case { const char* s; const char* g; const char* t; int32_t expected; };
    const Case cases[] = {
        {"MAT", "1A", "PEREZ", 0},
        {"MAT", "1A", "LOPEZ", kNone},
        {"LEN", "1A", "LOPEZ", 2},    // '*' takes any teacher
        {"LEN", "1A", "", 2},
        {"LEN", "", "", 3},           // none must be empty
        {"LEN", "", "PEREZ", kNone},
        {"MAT", "1a", "PEREZ", kNone},
        {"", "", "", kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSubjectAssignment(m, c.s, c.g, c.t), c.expected) << c.s << "/" << c.g << "/" << c.t;

    EXPECT_EQ(FindSubjectAssignmentKeyed(m, "MAT", "1A", "PEREZ", 3), 1);
    EXPECT_EQ(FindSubjectAssignmentKeyed(m, "MAT", "1A", "PEREZ", 5), 0);
    EXPECT_EQ(FindSubjectAssignmentKeyed(m, "MAT", "1A", "LOPEZ", 3), kNone);
}

// ShellSort sees only indices, so the callbacks must compare and exchange the same data. With
// fewer than two elements neither callback may be called.
TEST(Sorting, ShellSortFollowsItsGapsAndLeavesEqualsAlone)
{
    int calls = 0;
    for (int n : {0, 1}) {
        ShellSort(n, [&](int, int) { ++calls; return 0; }, [&](int, int) { ++calls; });
    }
    EXPECT_EQ(calls, 0);

    // A fixed seed gives the same keys on each run. Only five key values exist, so 10 and 101
    // elements are sure to contain duplicates.
    std::mt19937 gen(7);
    for (int n : {2, 3, 10, 101}) {
        std::vector<std::pair<int, int>> v;   // key, original position
        for (int i = 0; i < n; ++i)
            v.emplace_back(static_cast<int>(gen() % 5), i);
        auto sorted = v;
        ShellSort(n, [&](int i, int j) { return sorted[i].first - sorted[j].first; },
                  [&](int i, int j) { std::swap(sorted[i], sorted[j]); });
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
    }

    // The exchanges of the method itself, for four elements 3 2 1 0: gap 2
    // then gap 1.
    std::vector<int> w = {3, 2, 1, 0};
    std::vector<std::pair<int, int>> swaps;
    ShellSort(4, [&](int i, int j) { return w[i] - w[j]; },
              [&](int i, int j) { swaps.emplace_back(i, j); std::swap(w[i], w[j]); });
    EXPECT_EQ(w, (std::vector<int>{0, 1, 2, 3}));
    // Step by step: 3 2 1 0 becomes 1 2 3 0, then 1 0 3 2 with gap 2; gap 1 gives 0 1 3 2 and then
    // 0 1 2 3.
    EXPECT_EQ(swaps, (std::vector<std::pair<int, int>>{{0, 2}, {1, 3}, {0, 1}, {2, 3}}));

    // Equal elements are never exchanged.
    int equalSwaps = 0;
    ShellSort(9, [](int, int) { return 0; }, [&](int, int) { ++equalSwaps; });
    EXPECT_EQ(equalSwaps, 0);
}

// Advances in place, moving the lowest index that has room and resetting those below it: after {1,
// 2} the upper index goes to 3 and the lower returns to 0.
TEST(Sorting, AdvanceCombinationEnumeratesEverySubset)
{
    std::vector<uint8_t> idx = {0, 1};
    std::vector<std::vector<uint8_t>> seen;
    int r;
    while ((r = AdvanceCombination(idx, 4, 2)) > 0)
        seen.push_back(idx);
    // Two of four make six pairs, but the list has five: the starting pair {0, 1} is set by the
    // caller and not reported by an advance.
    EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{{0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}}));
    EXPECT_LE(r, 0);

    // Three of six: every subset once (C(6,3) = 20, the first included).
    std::vector<uint8_t> c = {0, 1, 2};
    std::set<std::vector<uint8_t>> all = {c};
    while (AdvanceCombination(c, 6, 3) > 0)
        all.insert(c);
    EXPECT_EQ(all.size(), 20u);

    std::vector<uint8_t> small = {0};
    // Asking for two indices from a list of one must give 0 and leave the list untouched, and so
    // must asking for none.
    EXPECT_EQ(AdvanceCombination(small, 4, 2), 0);   // m larger than the array
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(AdvanceCombination(small, 4, 0), 0);
}
