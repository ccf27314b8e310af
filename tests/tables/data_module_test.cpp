/*
 * Exercises the data module against real table files in a fresh temporary folder: its starting
 * state, folder aliases, table layouts, indexes, events and the weights table. Each test builds a
 * DataMod on the folder, and most then call RebuildWorkTables, because the cursors they open need
 * the files that it creates. Rows go in through the module's own cursors. Where stored widths
 * matter, they are read back through separate cursors on the same engine, so the check covers the
 * file and not a cursor's buffer. Handlers and the weights source are installed on the module by
 * the test, and their effect shows in return values and row counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/ini.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "tables/schema.h"
#include "tables_test_util.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using testing::AppendRow;
using testing::TempDir;
using testing::WriteAll;

class DataModTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no files carry over between tests. As a
    // fixture member, the folder also outlives the DataMod objects local to a test body.
    TempDir dir;
};

TEST_F(DataModTest, StartsWithItsStateWordsAndDatabases)
{
    DataMod dm(dir.path());
    EXPECT_EQ(dm.LoadingTables, 0);
    EXPECT_EQ(dm.CheckingTables, 0);
    EXPECT_EQ(dm.Repositioning, 0);
    EXPECT_EQ(dm.NewRecordSlot, -1);
    EXPECT_EQ(dm.NextRowNumber, 0);
    // The other names of the words are the same words.
    dm.BulkLoad = 1;
    // Writing through one name and reading through another proves that the two share storage;
    // equal starting values would not.
    dm.TemplateRowN = 7;
    EXPECT_EQ(dm.LoadingTables, 1);
    EXPECT_EQ(dm.CurrentLineNumber, 7);
    EXPECT_EQ(&dm.SyncInProgress, &dm.Repositioning);

    EXPECT_EQ(dm.StartFolder, dir.path());
    // The differing letter case is deliberate: aliases resolve however they are capitalised, as
    // "zentasdepart" here and "ZentasDepart" in the next test show.
    EXPECT_EQ(dm.Engine().AliasFolder("ZENTAS"), dir.path());
    EXPECT_EQ(dm.Engine().AliasFolder("ZentasPl"), dir.File("plantillas/general"));
    EXPECT_EQ(dm.Engine().AliasFolder("zentasdepart"), dir.File("Departamentos"));
    // Moving the database object must change what the engine returns for its alias, since cursors
    // name their database by alias.
    dm.SetDatabaseFolder(dm.DatabasePlanti, dir.File("plantillas/otra"));
    EXPECT_EQ(dm.Engine().AliasFolder("ZentasPl"), dir.File("plantillas/otra"));
    for (const DataModTable& t : DataMod::Tables())
        EXPECT_FALSE((dm.*t.member).Active()) << t.name;
    // A fixed count makes adding or dropping a table entry a conscious change: update it together
    // with the table list.
    EXPECT_EQ(DataMod::Tables().size(), 41u);
}

TEST_F(DataModTest, LongStartFolder)
{
    std::string deep = dir.path();
    // Each pass adds a slash and at most 40 letters, so single folder names stay short while the
    // whole path grows. The slash is not counted in the min, so the result is 255 or 256
    // characters: from 20, five passes of 41 give 225, then a slash and 30 letters give 256.
    while (deep.size() < 255)
        deep += "/" + std::string(std::min<size_t>(40, 255 - deep.size()), 'a');
    fs::create_directories(deep);
    // The trailing slash must be dropped, or StartFolder would differ from deep and the alias
    // folders would get a double slash.
    DataMod dm(deep + "/");
    EXPECT_EQ(dm.StartFolder, deep);
    EXPECT_EQ(dm.Engine().AliasFolder("ZentasDepart"), deep + "/Departamentos");
    ASSERT_TRUE(RebuildWorkTables(dm));
    EXPECT_TRUE(dm.TablaAsig.Open());
}

TEST_F(DataModTest, ExchangeFolderFollowsTheProgramIni)
{
    {
        // The inner scope ends this module before the ini file is written. The folder is checked
        // straight after construction, so the constructor itself must read the setting and make
        // the folder.
        DataMod dm(dir.path());
        EXPECT_EQ(dm.ExchangeFolder, dir.File("ZTEMP"));
        EXPECT_TRUE(fs::is_directory(dir.File("ZTEMP")));
    }
    IniFile ini(dir.File("Zentawin.ini"));
    // A relative value is taken from the start folder and its backslash becomes a slash, giving
    // scratch/ex under the test folder.
    ini.WriteString("Carpetas", "ZTEMP", "scratch\\ex");
    ASSERT_TRUE(ini.Save());
    {
        DataMod dm(dir.path());
        EXPECT_EQ(dm.ExchangeFolder, dir.File("scratch/ex"));
        EXPECT_TRUE(fs::is_directory(dm.ExchangeFolder));
    }
    // A folder that cannot be made is reported when asked for, and does not
    // stop the data module or the rebuild.
    WriteAll(dir.File("blocker"), "a file");
    // The parent in this path is a regular file, so creating the folder fails whatever the user's
    // permissions are.
    ini.WriteString("Carpetas", "ZTEMP", dir.File("blocker/ztemp"));
    ASSERT_TRUE(ini.Save());
    DataMod dm(dir.path());
    EXPECT_FALSE(dm.EnsureExchangeFolder());
    EXPECT_TRUE(RebuildWorkTables(dm));
}

TEST_F(DataModTest, EveryWorkingTableCursorOpensWithItsIndex)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    for (const DataModTable& t : DataMod::Tables()) {
        // The table entry holds a pointer to a DataMod member, so the same static list works for
        // any module instance.
        dbf::Cursor& c = dm.*t.member;
        // Template tables, the level table and the weights table are not
        // working tables of the rebuild.
        if (t.database != dbf::kAliasZentas || t.name == "TablaNivCur" || t.name == "TablaConfGen")
            continue;
        const dbf::Result r = c.Open();
        ASSERT_TRUE(r) << t.name << ": " << r.message();
        EXPECT_EQ(c.IndexName(), t.index) << t.name;
    }
    // Cursors skipped above were never opened, so the check below is meaningful only for the
    // working tables.
    dm.CloseAllTables();
    for (const DataModTable& t : DataMod::Tables())
        EXPECT_FALSE((dm.*t.member).Active()) << t.name;
}

TEST_F(DataModTest, PersistentFieldsAndDeclaredWidths)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    ASSERT_TRUE(dm.TablaAsigEditSes.Open());
    // A field that the cursor doesn't carry yields an object whose Valid() is false, so absence
    // can be tested without an exception.
    EXPECT_TRUE(dm.TablaAsigEditSes.FieldByName("SESICON").Valid());
    EXPECT_FALSE(dm.TablaAsigEditSes.FieldByName("NOMASIG").Valid());
    ASSERT_TRUE(dm.TablaAsig.Open());
    EXPECT_TRUE(dm.TablaAsig.FieldByName("CUAD2").Valid());
    ASSERT_TRUE(dm.TablaGrupTemp.Open());
    EXPECT_FALSE(dm.TablaGrupTemp.FieldByName("PREF").Valid());

    // The twins that the bulk dialogs fill take texts at the widths of their
    // files.
    ASSERT_TRUE(dm.TablaAulaTemp.Open());
    // The texts are ten and sixty characters long; a narrower field would cut them and fail the
    // comparisons below.
    AppendRow(dm.TablaAulaTemp, {{"ABREV", "LABORATORI"}, {"NOMBRE", std::string(60, 'n')}});
    ASSERT_TRUE(dm.TablaAsigTemp.Open());
    AppendRow(dm.TablaAsigTemp, {{"ASIG", "MATEMATICA"}, {"PROF", "GONZALEZ"}, {"AULA0", "LABORATORI"}});
    dbf::Cursor aulaTemp(dm.Engine(), "Zentas", "aulatemp");
    ASSERT_TRUE(aulaTemp.Open());
    ASSERT_TRUE(aulaTemp.First());
    EXPECT_EQ(aulaTemp.FieldByName("ABREV").AsString(), "LABORATORI");
    EXPECT_EQ(aulaTemp.FieldByName("NOMBRE").AsString(), std::string(60, 'n'));
    dbf::Cursor asigTemp(dm.Engine(), "Zentas", "asigtemp");
    ASSERT_TRUE(asigTemp.Open());
    ASSERT_TRUE(asigTemp.First());
    EXPECT_EQ(asigTemp.FieldByName("ASIG").AsString(), "MATEMATICA");
    EXPECT_EQ(asigTemp.FieldByName("AULA0").AsString(), "LABORATORI");

    // The session editor's view of the lines writes abbreviations whole.
    AppendRow(dm.TablaAsigEditSes,
              {{"ASIG", "MATEMATICA"}, {"GRUP", "1ESO-A"}, {"PROF", "GONZALEZ"}, {"AULA0", "LABORATORI"}});
    dbf::Cursor raw(dm.Engine(), "Zentas", "asig");
    ASSERT_TRUE(raw.Open());
    // The asig file holds only the row just added through TablaAsigEditSes, so First lands on it.
    ASSERT_TRUE(raw.First());
    EXPECT_EQ(raw.FieldByName("ASIG").AsString(), "MATEMATICA");
    EXPECT_EQ(raw.FieldByName("GRUP").AsString(), "1ESO-A");
    EXPECT_EQ(raw.FieldByName("PROF").AsString(), "GONZALEZ");
    EXPECT_EQ(raw.FieldByName("AULA0").AsString(), "LABORATORI");
}

TEST_F(DataModTest, EmptyTableKeepsFieldsAndTags)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    for (dbf::Cursor* c : {&dm.TablaErrores, &dm.TablaGrup}) {
        ASSERT_TRUE(c->Open());
        AppendRow(*c, {{c == &dm.TablaErrores ? "TEXTO" : "ABREV", "x"}});
        AppendRow(*c, {{c == &dm.TablaErrores ? "TEXTO" : "ABREV", "y"}});
        // The cursor is closed before emptying and reopened afterwards, so the count of 0 comes
        // from a new open of the file.
        c->Close();
        ASSERT_TRUE(dm.EmptyTable(*c));
        ASSERT_TRUE(c->Open());
        EXPECT_EQ(c->TableRowCount(), 0);
        c->Close();
    }
    dbf::TableDef def;
    // The definition is read back from the file, which shows that emptying removed rows but left
    // the fields and the three indexes in place.
    ASSERT_TRUE(dm.Engine().ReadDefinition("Zentas", "grup", &def));
    EXPECT_EQ(def.fields.size(), GrupDefinition().fields.size());
    EXPECT_EQ(def.indexes.size(), 3u);
    // A table that does not exist is reported.
    EXPECT_FALSE(dm.EmptyTable(dm.TablaNivCur));
}

TEST_F(DataModTest, KeyOrdersOfTheLayouts)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    // Groups by shift, level, course and group letter at full widths.
    ASSERT_TRUE(dm.TablaGrup.Open());
    // Rows are added out of order, and the letters spell the expected result. Shift comes first,
    // so d, a BACH row in shift T, sorts after both ESO rows of shift M; course outranks group
    // letter, so b (1, B) precedes c (2, A).
    AppendRow(dm.TablaGrup, {{"ABREV", "c"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "2"}, {"GRUPO", "A"}});
    AppendRow(dm.TablaGrup, {{"ABREV", "a"}, {"TURNO", "M"}, {"NIVEL", "BACH"}, {"CURSO", "1"}, {"GRUPO", "B"}});
    AppendRow(dm.TablaGrup, {{"ABREV", "b"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"GRUPO", "B"}});
    AppendRow(dm.TablaGrup, {{"ABREV", "d"}, {"TURNO", "T"}, {"NIVEL", "BACH"}, {"CURSO", "1"}, {"GRUPO", "A"}});
    ASSERT_TRUE(dm.TablaGrup.SetIndex("TNCG"));
    std::string order;
    for (dm.TablaGrup.First(); !dm.TablaGrup.Eof(); dm.TablaGrup.Next())
        order += dm.TablaGrup.FieldByName("ABREV").AsString();
    EXPECT_EQ(order, "abcd");
    // The key joins the parts padded to their field widths: "M", "ESO" plus two blanks, "1" plus
    // two blanks, then "B". Without the padding the parts would not line up with the index key.
    ASSERT_TRUE(dm.TablaGrup.FindKey("MESO  1  B"));
    EXPECT_EQ(dm.TablaGrup.FieldByName("ABREV").AsString(), "b");

    // The teacher report sorted by gaps lists the most gaps first.
    ASSERT_TRUE(dm.TablaInfoProf.Open());
    // P2 is neither the first row added nor the lowest value, so finding it first proves
    // descending order. Its 7.5 also shows that the fraction is stored.
    for (const auto& [prof, gaps] : std::vector<std::pair<std::string, double>>{{"P1", 2}, {"P2", 7.5}, {"P3", 0}}) {
        ASSERT_TRUE(dm.TablaInfoProf.Append());
        ASSERT_TRUE(dm.TablaInfoProf.FieldByName("PROF").SetAsString(prof));
        ASSERT_TRUE(dm.TablaInfoProf.FieldByName("HUECOS").SetAsFloat(gaps));
        ASSERT_TRUE(dm.TablaInfoProf.Post());
    }
    ASSERT_TRUE(dm.TablaInfoProf.SetIndex("HUECOS"));
    ASSERT_TRUE(dm.TablaInfoProf.First());
    EXPECT_EQ(dm.TablaInfoProf.FieldByName("PROF").AsString(), "P2");
    EXPECT_DOUBLE_EQ(dm.TablaInfoProf.FieldByName("HUECOS").AsFloat(), 7.5);
}

// Records every handler call and cancels what it is told to.
class RecordingHandlers : public DataModHandlers {
public:
    std::vector<std::string> calls;
    bool allowNewProf = true;
    bool TablaProfNewRecord(dbf::Cursor& c) override
    {
        calls.push_back("ProfNew");
        // N is filled while the new record is being set up, so the value is already there when
        // Append returns. Returning false instead makes Append fail.
        if (allowNewProf)
            c.FieldByName("N").SetAsInteger(10);
        return allowNewProf;
    }
    bool TablaAsigBeforeDelete(dbf::Cursor&) override
    {
        calls.push_back("AsigDelete");
        return false;
    }
};

TEST_F(DataModTest, TableEventsReachTheHandlers)
{
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    RecordingHandlers h;
    dm.SetHandlers(&h);
    ASSERT_TRUE(dm.TablaProf.Open());
    ASSERT_TRUE(dm.TablaProf.Append());
    EXPECT_EQ(dm.TablaProf.FieldByName("N").AsInteger(), 10);
    ASSERT_TRUE(dm.TablaProf.Post());
    h.allowNewProf = false;
    EXPECT_FALSE(dm.TablaProf.Append());
    // The refused Append leaves no row behind; only the posted one counts.
    EXPECT_EQ(dm.TablaProf.TableRowCount(), 1);

    ASSERT_TRUE(dm.TablaAsig.Open());
    AppendRow(dm.TablaAsig, {{"ASIG", "MAT"}});
    EXPECT_FALSE(dm.TablaAsig.Delete());
    EXPECT_EQ(dm.TablaAsig.TableRowCount(), 1);
    // ProfNew appears twice because the refused Append also reached the handler. Adding the
    // TablaAsig row leaves no entry, as this class overrides no handler for that.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"ProfNew", "ProfNew", "AsigDelete"}));

    // Back to the default handlers: everything goes through.
    dm.SetHandlers(nullptr);
    EXPECT_TRUE(dm.TablaAsig.Delete());
    EXPECT_EQ(h.calls.size(), 3u);
}

dbf::TableDef WeightsLayout()
{
    // The second, empty list means that the table has no indexes.
    return dbf::TableDef{{dbf::CharField("DESCRIP", 200), dbf::NumericField("HUECOS", 4, 0)}, {}};
}

TEST_F(DataModTest, WeightsTableIsCreatedWithItsRowsOnlyWhenMissing)
{
    DataMod dm(dir.path());
    // Without a source the file is not made.
    ASSERT_TRUE(RebuildWorkTables(dm));
    EXPECT_FALSE(dm.Engine().TableExists("Zentas", "confgen.DBF"));

    int fills = 0;
    // The callback receives a cursor on the new table and reports success through its return
    // value, stopping at the first step that fails. Counting the calls shows whether a rebuild
    // filled the table again.
    dm.SetWeightsTableSource(WeightsLayout(), [&](dbf::Cursor& c) {
        ++fills;
        for (const char* d : {"Normal", "Sin huecos"}) {
            if (!c.Append() || !c.FieldByName("DESCRIP").SetAsString(d) ||
                !c.FieldByName("HUECOS").SetAsInteger(50) || !c.Post())
                return false;
        }
        return true;
    });
    ASSERT_TRUE(RebuildWorkTables(dm));
    EXPECT_EQ(fills, 1);
    ASSERT_TRUE(dm.TablaConfGen.Open());
    EXPECT_EQ(dm.TablaConfGen.TableRowCount(), 2);
    // With no index in the layout, rows come in the order they were added, so the last is the
    // second one filled in.
    ASSERT_TRUE(dm.TablaConfGen.Last());
    EXPECT_EQ(dm.TablaConfGen.FieldByName("DESCRIP").AsString(), "Sin huecos");
    AppendRow(dm.TablaConfGen, {{"DESCRIP", "Mía"}});

    // Later rebuilds keep the user's rows.
    ASSERT_TRUE(RebuildWorkTables(dm));
    EXPECT_EQ(fills, 1);
    ASSERT_TRUE(dm.TablaConfGen.Open());
    // Two rows from the callback plus the one added above; a recreated table would hold 2.
    EXPECT_EQ(dm.TablaConfGen.TableRowCount(), 3);
}

TEST_F(DataModTest, WeightsTableThatCannotBeFilledIsNotLeftBehind)
{
    DataMod dm(dir.path());
    dm.SetWeightsTableSource(WeightsLayout(), [](dbf::Cursor& c) {
        // The row is posted before the callback reports failure, so a table with content already
        // exists and EnsureWeightsTable has to remove it. Otherwise a later call would find the
        // file and take it as complete.
        return c.Append() && c.FieldByName("DESCRIP").SetAsString("a") && c.Post() && false;
    });
    const dbf::Result r = dm.EnsureWeightsTable();
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("confgen"), std::string::npos) << r.message();
    EXPECT_FALSE(dm.Engine().TableExists("Zentas", "confgen.DBF"));
}

} // namespace
} // namespace zw
