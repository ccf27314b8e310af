/*
 * Checks the helpers that imports and exports rely on: finding a file by name inside one folder,
 * copying a table byte for byte, looking up the list of exchange tables, and committing staged
 * tables. The first three are tested by direct calls. The staging test follows the order Create,
 * Append, Commit, makes one Commit fail and then repeats it on the same object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "exchange/exchange_tables.h"
#include "exchange_fixture.h"

namespace zw::testing {
namespace {

TEST(ExchangePaths, NamesFromFilesStayInsideTheirFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("sub"));
    dbf::testing::WriteAll(dir.File("sub/T.DBF"), "x");
    // This file exists one level up, so the empty result for its path below means the path was
    // refused, not that the file was missing.
    dbf::testing::WriteAll(dir.File("outside.dbf"), "x");
    const std::string folder = dir.File("sub");
    EXPECT_EQ(FileInFolder(folder, "t.dbf"), dir.File("sub/T.DBF"));
    for (const char* name : {"../outside.dbf", "..", ".", "", "sub/T.DBF", "..\\outside.dbf", "missing.dbf"})
        EXPECT_EQ(FileInFolder(folder, name), "") << name;
}

TEST(ExchangePaths, ByteCopiesLeaveTheIndexFileBehind)
{
    TempDir dir;
    std::string header(40, 'h');
    // Byte 28 of a dBase header says that the table has a production index. None is copied with
    // the table, so the mark must be cleared in the copy while the source keeps its own.
    header[28] = '\x01';
    dbf::testing::WriteAll(dir.File("a.dbf"), header);
    ASSERT_TRUE(CopyTableBytes(dir.File("b.dbf"), dir.File("a.dbf")));
    const std::string copy = dbf::testing::ReadAll(dir.File("b.dbf"));
    ASSERT_EQ(copy.size(), header.size());
    EXPECT_EQ(copy[28], '\0');
    EXPECT_EQ(copy.substr(0, 28), header.substr(0, 28));
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("a.dbf"))[28], '\x01');
}

TEST(ExchangeTablesMatrix, EveryTableHasItsReadersAndWriters)
{
    for (const ExchangeTableInfo& t : ExchangeTables()) {
        EXPECT_NE(t.writers, 0u) << t.file;
        EXPECT_NE(t.readers, 0u) << t.file;
        // Comparing addresses shows that the lookup returns the list's own entry; if two entries
        // shared folder and file, one of them would fail here.
        EXPECT_EQ(FindExchangeTable(t.folder, t.file), &t) << t.file;
    }
    EXPECT_EQ(FindExchangeTable(ExchangeFolder::Import, "asigt.dbf"), nullptr);
    ASSERT_NE(FindExchangeTable(ExchangeFolder::Exchange, "asigt.dbf"), nullptr);
    EXPECT_EQ(RequiredFields(*FindExchangeTable(ExchangeFolder::Exchange, "asigt.dbf")),
              (std::vector<std::string>{"CASIG", "CPROF", "CGRUP", "CAULA", "HORAS", "SESIONES"}));
}

} // namespace
} // namespace zw::testing

namespace zw::testing {
namespace {

// The staged tables replace their targets together: when one cannot take
// its place, the targets already replaced are put back and no temporary
// file is left beside them.
TEST(ExchangeStaging, ACommitThatFailsHalfWayChangesNothing)
{
    TempDir dir;
    const std::string folder = dir.path() + "/destino";
    std::filesystem::create_directories(folder);
    MakeTable(folder, "uno.dbf", {"ABREV"}, {{"VIEJO"}});
    // The second target is a folder: no file can be renamed over it.
    std::filesystem::create_directories(folder + "/dos.dbf/dentro");
    const std::string before = dbf::testing::ReadAll(folder + "/uno.dbf");

    RecordingHost host;
    Staging st(host, dir.path());
    dbf::TableDef def;
    def.fields = {dbf::CharField("ABREV", 10)};
    for (const char* name : {"uno.dbf", "dos.dbf"}) {
        std::string staged;
        ASSERT_TRUE(st.Create(folder + "/" + name, def, &staged));
        OutRow row;
        row.Set("ABREV", std::string("NUEVO"));
        ASSERT_TRUE(st.Append(staged, {row}));
    }
    EXPECT_FALSE(st.Commit());
    EXPECT_EQ(dbf::testing::ReadAll(folder + "/uno.dbf"), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dos.dbf", "uno.dbf"}));

    // Both in place once the second can be written.
    std::filesystem::remove_all(folder + "/dos.dbf");
    // No new Create or Append comes before this call, so a failed Commit has to keep its staged
    // rows.
    EXPECT_TRUE(st.Commit());
    EXPECT_EQ(ReadRows(folder, "uno.dbf").at(0).at("ABREV"), "NUEVO");
    EXPECT_EQ(ReadRows(folder, "dos.dbf").at(0).at("ABREV"), "NUEVO");
}

} // namespace
} // namespace zw::testing
