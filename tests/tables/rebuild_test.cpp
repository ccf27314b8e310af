/*
 * Rebuilds the working tables in a temporary folder and checks what is left on disk, what a new
 * engine or data module reads back, and what happens to rows, stale files and the Import folder.
 * The working tables come out empty on each successful run, while tables in Import keep their rows
 * unless Asig has the wrong layout. Cursors of the data module are closed for the rebuild; a
 * cursor held elsewhere makes it fail for that table. CreateAsigTable and CopyFileBytes are also
 * tested on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "tables/schema.h"
#include "tables_test_util.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using testing::AppendRow;
using testing::FilesIn;
using testing::LowerNamesIn;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Made to be compared with LowerNamesIn. Twin names go in as they stand, so they match a
// lower-case listing only if the schema spells them that way.
std::set<std::string> ExpectedStartFolderFiles()
{
    std::set<std::string> names;
    for (const WorkTable& t : WorkTables())
        names.insert(testing::Lower(std::string(t.fileBase)) + ".dbf");
    for (const WorkTable& t : TwinTables())
        names.insert(std::string(t.fileBase) + ".dbf");
    return names;
}

// Compares by position, so a changed field order fails too. The size check comes first because the
// loop indexes both lists; its failure returns from this helper, not from the calling test.
void ExpectSameFields(const dbf::TableDef& got, const dbf::TableDef& want, const std::string& table)
{
    ASSERT_EQ(got.fields.size(), want.fields.size()) << table;
    for (size_t i = 0; i < want.fields.size(); ++i) {
        const dbf::FieldDef& g = got.fields[i];
        const dbf::FieldDef& w = want.fields[i];
        EXPECT_EQ(g.name, w.name) << table << " field " << i;
        EXPECT_EQ(g.type, w.type) << table << " " << w.name;
        EXPECT_EQ(g.width, w.width) << table << " " << w.name;
        EXPECT_EQ(g.decimals, w.decimals) << table << " " << w.name;
    }
}

// Tag order is part of the layout, so this compares by position as well.
void ExpectSameTags(const dbf::TableDef& got, const dbf::TableDef& want, const std::string& table)
{
    ASSERT_EQ(got.indexes.size(), want.indexes.size()) << table;
    for (size_t i = 0; i < want.indexes.size(); ++i) {
        EXPECT_EQ(got.indexes[i].name, want.indexes[i].name) << table;
        EXPECT_EQ(got.indexes[i].expression, want.indexes[i].expression) << table;
        EXPECT_EQ(got.indexes[i].descending, want.indexes[i].descending) << table;
    }
}

// Holds just the folder. The tests make their own DataMod, because some must put files in place
// before the module exists and others use more than one.
class RebuildTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string Import() const { return dir.File("Import"); }
};

TEST_F(RebuildTest, LeavesExactlyTheWorkingTablesWithTheirLayouts)
{
    ASSERT_FALSE(fs::exists(dir.File("ZTEMP")));
    {
        // The module lives in this block alone and is gone before the files are listed and read
        // back.
        DataMod dm(dir.path());
        ASSERT_TRUE(fs::is_directory(dm.ExchangeFolder));
        fs::remove_all(dm.ExchangeFolder); // the rebuild needs no exchange folder
        const dbf::Result r = RebuildWorkTables(dm);
        ASSERT_TRUE(r) << r.message();
        // The rebuild must not bring the folder back either.
        EXPECT_FALSE(fs::exists(dm.ExchangeFolder));
    }

    // 25 tables and 4 twins, nothing else; no index files (tags live in
    // memory) and none of a former run.
    std::set<std::string> files = LowerNamesIn(dir.path());
    // The listing takes regular files only, so the Import folder does not show up in it.
    EXPECT_EQ(files, ExpectedStartFolderFiles());
    EXPECT_EQ(files.size(), 29u);

    // Read back through an engine that never saw the rebuild.
    dbf::Engine fresh;
    fresh.SetAlias(dbf::kAliasZentas, dir.path());
    // Fields and row count only: the tags are not in the files, so an engine without a data module
    // has none to compare.
    auto check = [&](const WorkTable& t) {
        dbf::TableDef def;
        ASSERT_TRUE(fresh.ReadDefinition(dbf::kAliasZentas, t.createdAs, &def)) << t.createdAs;
        ExpectSameFields(def, t.definition(), std::string(t.createdAs));
        dbf::Cursor c(fresh, std::string(dbf::kAliasZentas), std::string(t.createdAs));
        ASSERT_TRUE(c.Open()) << t.createdAs;
        EXPECT_EQ(c.TableRowCount(), 0) << t.createdAs;
    };
    for (const WorkTable& t : WorkTables())
        check(t);
    for (const WorkTable& t : TwinTables())
        check(t);

    // A data module made in a later run knows every tag of every table.
    DataMod later(dir.path());
    // This module has not run a rebuild itself, so the tags must come from making it.
    for (const WorkTable& t : WorkTables()) {
        dbf::TableDef def;
        ASSERT_TRUE(later.Engine().ReadDefinition(dbf::kAliasZentas, t.createdAs, &def));
        ExpectSameTags(def, t.definition(), std::string(t.createdAs));
    }
    // The twins have exactly the fields and tags of their tables.
    for (const WorkTable& t : WorkTables()) {
        // An empty name means that the table has no twin.
        if (t.twin.empty())
            continue;
        dbf::TableDef table, twin;
        ASSERT_TRUE(later.Engine().ReadDefinition(dbf::kAliasZentas, t.createdAs, &table));
        ASSERT_TRUE(later.Engine().ReadDefinition(dbf::kAliasZentas, t.twin, &twin));
        ExpectSameFields(twin, table, std::string(t.twin));
        ExpectSameTags(twin, table, std::string(t.twin));
    }
}

TEST_F(RebuildTest, LayoutsHaveTheirFieldAndTagCountsAndTagOrder)
{
    struct Case {
        dbf::TableDef def;
        size_t fields, tags;
    };
    // The counts are written out by hand. The other tests compare files with these same
    // definitions and would not notice a field dropped from the definition itself.
    const Case cases[] = {
        {NomAsgDefinition(), 13, 9},   {AsigDefinition(), 29, 20},     {ProfDefinition(), 11, 4},
        {GrupDefinition(), 14, 3},     {AulaDefinition(), 9, 4},       {AsigProfDefinition(), 26, 5},
        {AsigDepartDefinition(), 45, 6}, {ErroresDefinition(), 4, 0},  {SessionListDefinition(), 16, 16},
        {InfoprofDefinition(), 9, 9},  {ProfdispDefinition(), 143, 43}, {AulasdispDefinition(), 143, 43},
        {IncidenDefinition(), 2, 1},   {ImportAsigDefinition(), 15, 7}, {SolucDefinition(), 14, 2},
    };
    // The first field's name serves as a label, to tell which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(c.def.fields.size(), c.fields) << c.def.fields[0].name;
        EXPECT_EQ(c.def.indexes.size(), c.tags) << c.def.fields[0].name;
    }
    // The day tags: descending, on the first eight periods of five days.
    const dbf::TableDef disp = ProfdispDefinition();
    // Three fields and three tags come before the day columns, so both series start at position 3.
    // Eight periods on five days give 40 tags, 43 with the first three, ending in V8. The 143
    // fields leave 140 for the days, up to D20.
    EXPECT_EQ(disp.fields[3].name, "L1");
    EXPECT_EQ(disp.fields.back().name, "D20");
    EXPECT_EQ(disp.indexes[3].name, "L1");
    EXPECT_TRUE(disp.indexes[3].descending);
    EXPECT_EQ(disp.indexes.back().name, "V8");
    // NIVELCON before CONFLEX among the session lists' tags.
    const dbf::TableDef list = SessionListDefinition();
    EXPECT_EQ(list.indexes[13].name, "NIVELCON");
    EXPECT_EQ(list.indexes[14].name, "CONFLEX");
    // The expression tag of the groups.
    EXPECT_EQ(GrupDefinition().indexes[2].expression, "TURNO+NIVEL+CURSO+GRUPO");
}

TEST_F(RebuildTest, SecondRebuildGivesTheSameFilesAndDropsRows)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    // Names as spelt on disk with their sizes, so the comparison below also catches a changed
    // spelling or a file that grew, but not changed contents.
    const auto first = FilesIn(dir.path());
    const auto firstImport = FilesIn(Import());

    // Both cursors stay open on purpose, with rows posted, so the rebuild has to close them before
    // it can replace the tables.
    ASSERT_TRUE(dm.TablaProf.Open());
    AppendRow(dm.TablaProf, {{"ABREV", "PEP"}, {"NOMBRE", "Pepe"}});
    ASSERT_TRUE(dm.TablaErrores.Open());
    AppendRow(dm.TablaErrores, {{"TEXTO", "x"}});

    const dbf::Result r = RebuildWorkTables(dm);
    ASSERT_TRUE(r) << r.message();
    EXPECT_FALSE(dm.TablaProf.Active());
    EXPECT_EQ(FilesIn(dir.path()), first);
    EXPECT_EQ(FilesIn(Import()), firstImport);
    ASSERT_TRUE(dm.TablaProf.Open());
    EXPECT_EQ(dm.TablaProf.TableRowCount(), 0);
}

TEST_F(RebuildTest, StaleFilesOfAnyCaseAreReplaced)
{
    // Files of an earlier installation: other spellings and index files.
    WriteAll(dir.File("NOMASG.DBF"), "old");
    WriteAll(dir.File("nomasg.mdx"), "old index");
    WriteAll(dir.File("ASIGTEMP.MDX"), "old index");
    WriteAll(dir.File("Errores.DBF"), "junk");
    DataMod dm(dir.path());
    const dbf::Result r = RebuildWorkTables(dm);
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(LowerNamesIn(dir.path()), ExpectedStartFolderFiles());
    dbf::TableDef def;
    // The names alone cannot tell an old file from a new one; 13 fields can only be read from a
    // table that was really made.
    ASSERT_TRUE(dm.Engine().ReadDefinition(dbf::kAliasZentas, "nomasg.dbf", &def));
    EXPECT_EQ(def.fields.size(), 13u);
}

TEST_F(RebuildTest, ImportFolderIsSeededOnceAndKeepsWhatItHas)
{
    DataMod dm(dir.path());
    // Making the module does not create Import; the rebuild does.
    ASSERT_FALSE(fs::exists(Import()));
    ASSERT_TRUE(RebuildWorkTables(dm));

    // First run: the five model tables, with asig replaced at once by an
    // empty table in the import layout.
    EXPECT_EQ(LowerNamesIn(Import()),
              (std::set<std::string>{"nomasg.dbf", "prof.dbf", "grup.dbf", "aula.dbf", "asig.dbf"}));
    dbf::TableDef def;
    // A folder path is accepted here in place of an alias.
    ASSERT_TRUE(dm.Engine().ReadDefinition(Import(), "Asig", &def));
    ExpectSameFields(def, ImportAsigDefinition(), "Import/Asig");
    ExpectSameTags(def, ImportAsigDefinition(), "Import/Asig");
    dbf::TableDef prof;
    ASSERT_TRUE(dm.Engine().ReadDefinition(Import(), "prof", &prof));
    ExpectSameFields(prof, ProfDefinition(), "Import/prof");
    ExpectSameTags(prof, ProfDefinition(), "Import/prof");

    // Rows put into Import are kept by later runs: an Import/Asig in the
    // import layout and a seeded table alike, whatever the case of its name.
    {
        // The cursor ends with its block, so it does not hold the table when the rebuild runs.
        dbf::Cursor asig(dm.Engine(), Import(), "Asig");
        ASSERT_TRUE(asig.Open());
        AppendRow(asig, {{"ASIG", "MAT"}, {"TIPOCON", "F"}});
    }
    // Renamed to capitals to check that seeding recognises a table already there by its name
    // without regard to case.
    fs::rename(fs::path(Import()) / "Grup.dbf", fs::path(Import()) / "GRUP.DBF");
    {
        dbf::Cursor grup(dm.Engine(), Import(), "GRUP.DBF");
        ASSERT_TRUE(grup.Open());
        AppendRow(grup, {{"ABREV", "1A"}});
    }
    ASSERT_TRUE(RebuildWorkTables(dm));
    EXPECT_EQ(LowerNamesIn(Import()).size(), 5u);
    dbf::Cursor asig(dm.Engine(), Import(), "asig.dbf");
    ASSERT_TRUE(asig.Open());
    // A table seeded or replaced again would have 0 rows; the one row shows that it was kept.
    EXPECT_EQ(asig.TableRowCount(), 1);
    dbf::Cursor grup(dm.Engine(), Import(), "grup");
    ASSERT_TRUE(grup.Open());
    EXPECT_EQ(grup.TableRowCount(), 1);
}

TEST_F(RebuildTest, ImportAsigOfTheWorkingLayoutIsReplaced)
{
    fs::create_directory(Import());
    {
        // A separate engine writes the table and is gone before the module is made, as if the file
        // came from an earlier run.
        dbf::Engine e;
        ASSERT_TRUE(e.CreateTable(Import(), "ASIG.DBF", AsigDefinition()));
        dbf::Cursor c(e, Import(), "ASIG.DBF");
        ASSERT_TRUE(c.Open());
        AppendRow(c, {{"ASIG", "MAT"}});
    }
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    dbf::Cursor c(dm.Engine(), Import(), "asig");
    ASSERT_TRUE(c.Open());
    // The MAT row goes with the old table; rows are not carried over into the new layout.
    EXPECT_EQ(c.TableRowCount(), 0);
    // Two fields tell the layouts apart: TIPOCON has to be there and NOMASIG must be gone.
    EXPECT_TRUE(c.FieldByName("TIPOCON").Valid());
    EXPECT_FALSE(c.FieldByName("NOMASIG").Valid());
    EXPECT_EQ(LowerNamesIn(Import()).count("asig.dbf"), 1u);
}

TEST_F(RebuildTest, DamagedImportAsigIsReportedAndKept)
{
    fs::create_directory(Import());
    WriteAll(fs::path(Import()) / "asig.dbf", "not a table");
    DataMod dm(dir.path());
    const dbf::Result r = RebuildWorkTables(dm);
    // A readable Asig of the wrong layout is replaced, but a file that cannot be read is left byte
    // for byte, and the result names it.
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("asig.dbf"), std::string::npos) << r.message();
    EXPECT_EQ(ReadAll((fs::path(Import()) / "asig.dbf").string()), "not a table");
    // The working tables themselves were all made.
    EXPECT_EQ(LowerNamesIn(dir.path()), ExpectedStartFolderFiles());
}

TEST_F(RebuildTest, TableThatCannotBeCreatedIsReported)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    {
        dbf::Cursor grup(dm.Engine(), "Zentas", "grup");
        ASSERT_TRUE(grup.Open());
        AppendRow(grup, {{"ABREV", "1A"}});
    }
    ASSERT_TRUE(dm.TablaAula.Open());
    AppendRow(dm.TablaAula, {{"ABREV", "A1"}});

    // Another window's cursor still holds prof.dbf open.
    dbf::Cursor held(dm.Engine(), "Zentas", "prof");
    ASSERT_TRUE(held.Open());
    AppendRow(held, {{"ABREV", "PEP"}});
    const dbf::Result r = RebuildWorkTables(dm);
    ASSERT_FALSE(r);
    // Leaves out the first letter, so that both "prof" and "Prof" match.
    EXPECT_NE(r.message().find("rof"), std::string::npos) << r.message();
    // prof keeps its row rather than being half made; the others were
    // rebuilt, the data module's own cursors closed for it.
    EXPECT_EQ(held.TableRowCount(), 1);
    dbf::Cursor grup(dm.Engine(), "Zentas", "grup");
    ASSERT_TRUE(grup.Open());
    // One table that fails does not stop the run: grup had a row and is now empty.
    EXPECT_EQ(grup.TableRowCount(), 0);
    EXPECT_FALSE(dm.TablaAula.Active());

    // Both must go before the next attempt. The grup cursor was opened just for the check above,
    // but it would block its table as held did.
    held.Close();
    grup.Close();
    const dbf::Result again = RebuildWorkTables(dm);
    EXPECT_TRUE(again) << again.message();
}

TEST_F(RebuildTest, CreateAsigTableClosesTheModulesCursorsOnIt)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    ASSERT_TRUE(dm.TablaAsig.Open());
    AppendRow(dm.TablaAsig, {{"ASIG", "MAT"}});
    // Opens further module cursors on the same table, since closing TablaAsig alone would still
    // leave the file in use.
    ASSERT_TRUE(dm.TablaAsigEstruct.Open());
    ASSERT_TRUE(dm.TablaAsigEditSes.Open());

    ASSERT_TRUE(CreateAsigTable(dm));
    EXPECT_FALSE(dm.TablaAsig.Active());
    EXPECT_FALSE(dm.TablaAsigEstruct.Active());
    ASSERT_TRUE(dm.TablaAsig.Open());
    EXPECT_EQ(dm.TablaAsig.TableRowCount(), 0);
    // The index is set again on reopening, not lost with the close.
    EXPECT_EQ(dm.TablaAsig.IndexName(), "ASIG");
    // With the module's cursor closed, the one below is the sole reason for the refusal.
    dm.TablaAsig.Close();

    dbf::Cursor other(dm.Engine(), "Zentas", "ASIG.DBF");
    ASSERT_TRUE(other.Open());
    // A cursor outside the module is not closed for the caller; the call fails instead.
    EXPECT_FALSE(CreateAsigTable(dm));
}

TEST_F(RebuildTest, CopyFileBytes)
{
    const std::string empty = dir.File("empty.bin"), data = dir.File("data.bin");
    WriteAll(empty, "");
    std::string bytes;
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, zero and line ends
    // included, so a copy in text mode or one that stops at a zero byte would differ. The length
    // goes beyond 64 KiB.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7);
    WriteAll(data, bytes);

    // The destination comes first, the source second. An empty source still gives a file.
    ASSERT_TRUE(CopyFileBytes(dir.File("out1"), empty));
    EXPECT_EQ(fs::file_size(dir.File("out1")), 0u);
    WriteAll(dir.File("out2"), std::string(100000, 'x')); // longer: truncated
    // The file is called data.bin, so the source is found whatever the case of its name.
    ASSERT_TRUE(CopyFileBytes(dir.File("out2"), dir.File("DATA.BIN")));
    EXPECT_EQ(ReadAll(dir.File("out2")), bytes);

    // Failures are reported and leave the destination alone.
    WriteAll(dir.File("keep"), "keep");
    // The source has to be opened before the destination is truncated, or "keep" would be empty
    // after this.
    const dbf::Result missing = CopyFileBytes(dir.File("keep"), dir.File("nothing"));
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message().find("nothing"), std::string::npos);
    EXPECT_EQ(ReadAll(dir.File("keep")), "keep");
    // A missing destination folder is an error and is not created.
    EXPECT_FALSE(CopyFileBytes(dir.File("no_folder/out"), data));
    EXPECT_FALSE(CopyFileBytes(dir.File("out3"), dir.path())); // a folder is no source
}

} // namespace
} // namespace zw
