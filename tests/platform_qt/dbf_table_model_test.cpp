/*
 * Checks that a table model mirrors a dBase cursor in both directions. The fixture writes a
 * three-row table into a fresh temporary folder, and the tests open their own cursors on it and
 * hand one to the model. Rows follow that cursor's index and filter, columns follow the list given
 * to the model, and signal counters show when views are told to reset or repaint. Model row
 * numbers therefore shift whenever the index, the filter or the data changes.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>

#include "platform/dbf/dbf_cursor.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/qt_app.h"

using namespace zw;
using namespace zw::dbf;

namespace {

class DbfTableModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zw::testing::QtApp();
    }

    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string;
        // folder takes the finished name only afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zw_dbfqt_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        folder = tmpl;
        TableDef def;
        def.fields = {ShortIntField("N"), CharField("ABREV", 10), CharField("NOMBRE", 80), LogicalField("MARCA")};
        def.indexes = {{"ABREV", "ABREV", false}};
        ASSERT_TRUE(engine.CreateTable(folder, "prof", def));
        Cursor c(engine, folder, "prof");
        ASSERT_TRUE(c.Open());
        // The literal is split after \xED because a hex escape swallows the hex digits that
        // follow, and the "a" would be taken as one. Names are stored one byte per letter, not as
        // UTF-8.
        const char* rows[][3] = {{"1", "MGL", "Mar\xED" "a G\xF3mez"}, {"2", "ABC", "Ana"}, {"3", "ZZ", "Zoe"}};
        for (const auto& r : rows) {
            ASSERT_TRUE(c.Append());
            c.FieldByName("N").SetAsString(r[0]);
            c.FieldByName("ABREV").SetAsString(r[1]);
            c.FieldByName("NOMBRE").SetAsString(r[2]);
            // Only the record with N = 2 is marked.
            c.FieldByName("MARCA").SetAsBoolean(r[0][0] == '2');
            ASSERT_TRUE(c.Post());
        }
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
    Engine engine;
};

} // namespace

TEST_F(DbfTableModelTest, ShowsTheCursorsRowsAndColumns)
{
    Cursor c(engine, folder, "prof", "ABREV");
    DbfTableModel model(c);
    EXPECT_EQ(model.rowCount(), 0); // closed
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    // By ABREV the order is ABC, MGL, ZZ, that is N = 2, 1, 3, so row 0 is the marked record and
    // row 1 the accented name.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "ABC");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString::fromUtf8("María Gómez"));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Checked);

    // A tilde in a title becomes a line break, and a width of 0 falls back to the field's. NOMBRE
    // starts hidden but stays in the list, so it can be shown later by name in either case.
    model.SetColumns({{"ABREV", "Abrev.", true, 6}, {"N", "N\xC2\xBA~Prof", true, 0}, {"NOMBRE", "Nombre", false, 0}});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Nº\nProf"));
    EXPECT_EQ(model.ColumnWidth(0), 6);
    EXPECT_EQ(model.ColumnWidth(1), 6); // the field's width
    ASSERT_TRUE(model.SetColumnVisible("nombre", true));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.ColumnOfField("NOMBRE"), 2);

    ASSERT_TRUE(c.SetFilterText("N >= 2"));
    c.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    // The filter leaves N = 2 and 3, and ABC comes first by N as well. Column 0 is ABREV since
    // SetColumns.
    ASSERT_TRUE(c.SetIndex("N"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "ABC");

    // Many columns at once: the views are reset once, and not at all when
    // nothing changes; names not among the columns are passed over.
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    model.SetColumnsVisible({{"abrev", false}, {"N", false}, {"NOMBRE", true}, {"MARCA", false}, {"OTRO", true}});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.ColumnOfField("NOMBRE"), 0);
    model.SetColumnsVisible({{"ABREV", false}, {"NOMBRE", true}});
    EXPECT_EQ(resets, 1);
    model.SetColumnsVisible({{"N", true}});
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.ColumnOfField("N"), 0);
    EXPECT_EQ(model.ColumnOfField("NOMBRE"), 1);
    // Applied in order, as one by one: the last word on a column holds.
    model.SetColumnsVisible({{"N", false}, {"N", true}});
    EXPECT_EQ(resets, 2);
    // ABREV is switched on and off again, so NOMBRE going is the only net change: one reset, with
    // N left alone.
    model.SetColumnsVisible({{"ABREV", true}, {"NOMBRE", false}, {"abrev", false}});
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.ColumnOfField("N"), 0);
}

TEST_F(DbfTableModelTest, EditsReachTheTableAndOtherCursorsShowInTheModel)
{
    Cursor c(engine, folder, "prof", "ABREV");
    // Both spellings of the name open the same table, so what one cursor posts must reach the
    // other.
    Cursor other(engine, folder, "PROF.DBF", "N");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(other.Open());
    DbfTableModel model(c);
    int resets = 0, changes = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });

    // Without SetColumns the columns are the table's fields in order; row 2 is ZZ, the record with
    // N = 3.
    ASSERT_TRUE(model.setData(model.index(2, 2), QString::fromUtf8("Zoë Pérez")));
    ASSERT_TRUE(other.FindKey("3"));
    EXPECT_EQ(other.FieldByName("NOMBRE").AsString(), "Zo\xEB P\xE9rez");
    // A refused value must not leave the cursor in the middle of an edit.
    EXPECT_FALSE(model.setData(model.index(2, 0), "not a number"));
    EXPECT_EQ(c.State(), CursorState::Browse);
    // Setting a cell also moves the cursor to its row, which is why MARCA can be read through c
    // next.
    ASSERT_TRUE(model.setData(model.index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(c.FieldByName("MARCA").AsBoolean());
    EXPECT_GE(changes, 2);

    ASSERT_TRUE(other.Edit());
    other.FieldByName("NOMBRE").SetAsString("Zoe");
    ASSERT_TRUE(other.Post());
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), "Zoe");

    ASSERT_TRUE(c.Append());
    EXPECT_EQ(model.rowCount(), 4); // the new row shows while it is edited
    EXPECT_EQ(model.CurrentRow(), 3);
    // While being edited the row stays last; once posted it moves to its place in the index, and
    // AAA sorts before ABC, so it becomes row 0 and the current row follows it.
    c.FieldByName("ABREV").SetAsString("AAA");
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), "AAA");
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "AAA");
    EXPECT_EQ(model.CurrentRow(), 0);

    // This removes MGL, leaving AAA, ABC and ZZ, so row 2 is ZZ below.
    ASSERT_TRUE(other.FindKey("1"));
    ASSERT_TRUE(other.Delete());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_GE(resets, 3);
    EXPECT_TRUE(model.SetCurrentRow(2));
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "ZZ");
}
