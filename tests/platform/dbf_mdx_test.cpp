#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbf_test_util.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_mdx.h"

using namespace zw::dbf;
using namespace zw::dbf::testing;

namespace {

// Reads one tag of an index file with an independent reader (Perl's XBase),
// one "key|record" a line in the tag's order.
const char* kTagReader = R"(
use XBase::Index;
my ($file, $tag) = @ARGV;
my $index = XBase::Index->new($file, 'tag' => $tag) or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $record) = $index->fetch) { print "$key|$record\n"; }
)";

// Lists the tag table of an index file as the same reader sees it: each
// tag's name, the entry its forward thread names and its backward thread.
const char* kTagTableReader = R"(
use XBase::Index;
my $index = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;
my $tags = $index->{'tags'};
for my $name (sort keys %$tags) { print "$name $tags->{$name}{'fwd_high'} $tags->{$name}{'backward'}\n"; }
)";

bool PerlXBase() { return RunCapture("perl -MXBase::Index -e 1 2>/dev/null && echo yes") == "yes\n"; }

// A table of `rows` rows of two codes, written by this layer.
void MakeSolution(const TempDir& dir, int rows, std::vector<std::pair<std::string, std::string>>& codes)
{
    Engine engine;
    ASSERT_TRUE(engine.CreateTable(dir.path(), "SOLUC.DBF",
                                   TableDef{{CharField("ASIG", 10), CharField("PROF", 10), NumericField("DIA", 2, 0)}, {}}));
    Cursor c(engine, dir.path(), "SOLUC.DBF");
    ASSERT_TRUE(c.Open());
    std::mt19937 random(7);
    for (int i = 0; i < rows; ++i) {
        std::string subject = "S" + std::to_string(random() % 97), teacher = "P" + std::to_string(random() % 1000);
        codes.emplace_back(subject, teacher);
        ASSERT_TRUE(c.Append());
        c.FieldByName("ASIG").SetAsString(subject);
        c.FieldByName("PROF").SetAsString(teacher);
        c.FieldByName("DIA").SetAsInteger(i % 5 + 1);
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
}

std::string Expected(const std::vector<std::pair<std::string, std::string>>& codes, bool bySubject)
{
    std::vector<std::pair<std::string, int>> keys;
    for (size_t i = 0; i < codes.size(); ++i) {
        std::string key = bySubject ? codes[i].first : codes[i].second;
        key.resize(10, ' ');
        keys.emplace_back(key, static_cast<int>(i + 1));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [key, record] : keys)
        out += key + "|" + std::to_string(record) + "\n";
    return out;
}

// The production index of a table, one leaf or several levels of
// branches, reads back in key order with every record once, and the
// table's header names it.
TEST(DbfMdx, AProductionIndexReadsBackInAnotherReader)
{
    if (!PerlXBase())
        GTEST_SKIP() << "Perl's XBase (libdbd-xbase-perl) is not installed";
    for (int rows : {0, 40, 63, 64, 3000}) {
        SCOPED_TRACE(rows);
        TempDir dir;
        std::vector<std::pair<std::string, std::string>> codes;
        MakeSolution(dir, rows, codes);
        ASSERT_TRUE(WriteProductionIndex(dir.File("SOLUC.DBF"), dir.File("SOLUC.MDX"),
                                         {{"PROF", "PROF", false}, {"ASIG", "ASIG", false}}));
        EXPECT_EQ(ReadAll(dir.File("SOLUC.DBF"))[28], 1);
        WriteAll(dir.File("read.pl"), kTagReader);
        for (const bool bySubject : {true, false}) {
            int status = 0;
            const std::string out = RunCapture("perl " + dir.File("read.pl") + " " + dir.File("SOLUC.MDX") + " " +
                                                   (bySubject ? "ASIG" : "PROF") + " 2>&1",
                                               &status);
            EXPECT_EQ(status, 0) << out;
            EXPECT_EQ(out, Expected(codes, bySubject));
        }
        // The table still opens here, with its rows.
        Engine engine;
        Cursor c(engine, dir.path(), "SOLUC.DBF");
        ASSERT_TRUE(c.Open());
        EXPECT_EQ(c.RecordCount(), rows);
    }
}

// Three tags: the tag table threads each to the next in name order and the
// last to none, and every tag reads back whole.
TEST(DbfMdx, SeveralTagsAreThreadedInNameOrder)
{
    if (!PerlXBase())
        GTEST_SKIP() << "Perl's XBase (libdbd-xbase-perl) is not installed";
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> codes;
    MakeSolution(dir, 200, codes);
    ASSERT_TRUE(WriteProductionIndex(dir.File("SOLUC.DBF"), dir.File("SOLUC.MDX"),
                                     {{"PROF", "PROF", false}, {"MATERIA", "ASIG", false}, {"ASIG", "ASIG", false}}));
    WriteAll(dir.File("tags.pl"), kTagTableReader);
    WriteAll(dir.File("read.pl"), kTagReader);
    int status = 0;
    std::string out = RunCapture("perl " + dir.File("tags.pl") + " " + dir.File("SOLUC.MDX") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "ASIG 2 0\nMATERIA 3 1\nPROF 0 2\n");
    for (const auto& [tag, bySubject] : {std::pair{"ASIG", true}, std::pair{"MATERIA", true}, std::pair{"PROF", false}}) {
        out = RunCapture("perl " + dir.File("read.pl") + " " + dir.File("SOLUC.MDX") + " " + tag + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, Expected(codes, bySubject)) << tag;
    }
}

TEST(DbfMdx, OnlyCharacterKeysAreBuilt)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> codes;
    MakeSolution(dir, 3, codes);
    const std::string before = ReadAll(dir.File("SOLUC.DBF"));
    for (const char* expression : {"DIA", "NADA", "ASIG+DIA"}) {
        SCOPED_TRACE(expression);
        EXPECT_FALSE(WriteProductionIndex(dir.File("SOLUC.DBF"), dir.File("SOLUC.MDX"), {{"T", expression, false}}));
        EXPECT_EQ(ReadAll(dir.File("SOLUC.DBF")), before);
        EXPECT_FALSE(std::filesystem::exists(dir.File("SOLUC.MDX")));
    }
}

} // namespace
