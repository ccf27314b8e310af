/*
 * Runs the incidences table and the pick lists against work tables rebuilt in a temporary folder
 * for the test at hand. The adapters are called through references to their base interfaces, and
 * the results are then read back through the cursors below them. Further tests delete a table's
 * file first and expect an error text instead of a crash.
 */
#include <gtest/gtest.h>

#include <string>

#include "generation/incidences.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"
#include "tables/pick_lists.h"
#include "tables/rebuild.h"
#include "tables_test_util.h"

namespace zw {
namespace {

using testing::TempDir;

class TablesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a half-made folder.
        const dbf::Result r = RebuildWorkTables(dm);
        ASSERT_TRUE(r) << r.message();
    }
    // Declared before dm, which is built from its path and destroyed first, so the folder outlives
    // the module.
    TempDir dir;
    DataMod dm{dir.path()};
};

using IncidencesTableTest = TablesFixture;

TEST_F(IncidencesTableTest, OneRowPerLineThroughTheEnginesInterface)
{
    IncidencesTable table(dm);
    TableIncidenceSink<IncidenceSink> sink(table);
    IncidenceSink& engine = sink;
    EXPECT_FALSE(engine.HasIncidence(12));
    engine.AddIncidence(12, "no cabe");
    engine.AddIncidence(3, std::string(250, 'x'));
    EXPECT_TRUE(engine.HasIncidence(12));
    EXPECT_TRUE(engine.HasIncidence(3));
    // 1 and 120 share digits with the stored 12, so a match on part of the number would show here.
    EXPECT_FALSE(engine.HasIncidence(1));
    EXPECT_FALSE(engine.HasIncidence(120));

    // In NASIG order, texts cut to 200 characters.
    dbf::Cursor& c = table.Cursor();
    // 12 was added first, and as text "12" would sort before "3"; finding 3 here shows a numeric
    // order.
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("NASIG").AsInteger(), 3);
    EXPECT_EQ(c.FieldByName("TEXTO").AsString(), std::string(200, 'x'));
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.FieldByName("TEXTO").AsString(), "no cabe");

    // Emptied before a run, open or closed.
    ASSERT_TRUE(table.Empty());
    EXPECT_FALSE(table.HasIncidence(12));
    table.Close();
    // The table was just closed, so adding has to open it again by itself.
    ASSERT_TRUE(table.AddIncidence(5, "x"));
    table.Close();
    ASSERT_TRUE(table.Empty());
    EXPECT_FALSE(table.HasIncidence(5));
}

TEST_F(IncidencesTableTest, MissingTableIsReported)
{
    ASSERT_TRUE(dm.Engine().DeleteTable("Zentas", "inciden.dbf"));
    IncidencesTable table(dm);
    EXPECT_FALSE(table.AddIncidence(1, "x"));
    EXPECT_NE(table.LastError().find("inciden"), std::string::npos) << table.LastError();
    EXPECT_FALSE(table.HasIncidence(1));
}

// The shape of the data file's services, as the pick lists implement it.
class PickListSeam {
public:
    virtual ~PickListSeam() = default;
    virtual void AddDepartment(std::string_view) {}
    // The base answers false, so the first check below, which expects true, passes through an
    // override alone.
    virtual bool DepartmentsEmpty() { return false; }
    virtual void AddCellTextLine(std::string_view) {}
};

using PickListsTest = TablesFixture;

TEST_F(PickListsTest, ValuesAreAddedOnce)
{
    TablePickListServices<PickListSeam> services(dm);
    PickListSeam& seam = services;
    EXPECT_TRUE(seam.DepartmentsEmpty());
    seam.AddDepartment("Lengua");
    seam.AddDepartment("-");
    seam.AddDepartment("Lengua");
    seam.AddDepartment("");
    EXPECT_FALSE(seam.DepartmentsEmpty());
    // Four calls leave two rows: the second "Lengua" adds nothing, and just one of "-" and the
    // empty text counts as a value.
    EXPECT_EQ(dm.TablaDepart.TableRowCount(), 2);
    EXPECT_EQ(dm.TablaDepart.IndexName(), "DEP");

    // A line longer than the column is stored cut and found again as such.
    const std::string longLine(30, 'L');
    seam.AddCellTextLine(longLine);
    seam.AddCellTextLine(longLine);
    seam.AddCellTextLine("Guardia");
    seam.AddCellTextLine("guardia"); // texts are compared as stored
    // The two long lines share one row, while "Guardia" and "guardia" take one each. Comparing the
    // uncut 30 characters with the 25 stored would miss the match and add a fourth row.
    EXPECT_EQ(dm.TablaTextosCelda.TableRowCount(), 3);
    ASSERT_TRUE(dm.TablaTextosCelda.FindKey(std::string(25, 'L')));
    EXPECT_TRUE(services.PickLists().LastError().empty());
}

TEST_F(PickListsTest, MissingTableIsReportedNotFatal)
{
    ASSERT_TRUE(dm.Engine().DeleteTable("Zentas", "Depart"));
    TablePickLists lists(dm);
    lists.AddDepartment("Lengua");
    EXPECT_NE(lists.LastError().find("Depart"), std::string::npos) << lists.LastError();
    // A list that cannot be read counts as empty.
    EXPECT_TRUE(lists.DepartmentsEmpty());
}

} // namespace
} // namespace zw
