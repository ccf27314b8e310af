/*
 * Checks that generation weights live in a real table on disk, by writing rows through a cursor
 * and reading them back. The fixture gives each test its own directory and an empty table, reached
 * through an engine alias. One test applies presets and reopens the file with a second engine; the
 * other appends the default rows and compares them one by one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "generation/conditions.h"
#include "generation/run_state.h"
#include "generation/weights_table_dbf.h"
#include "model/model.h"
#include "platform/dbf/dbf_engine.h"

using namespace zw;

namespace {

struct WeightsFileTest : ::testing::Test {
    std::filesystem::path dir;
    dbf::Engine engine;

    void SetUp() override
    {
        // The random suffix keeps test processes running at the same time out of each other's
        // directories.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("zw_weights_" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        engine.SetAlias(dbf::kAliasZentas, dir.string());
        // A fatal failure here makes the framework skip the test body, while TearDown still
        // removes the directory.
        ASSERT_TRUE(engine.CreateTable(dbf::kAliasZentas, kWeightsFileName, WeightsTableDefinition()));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

} // namespace

TEST_F(WeightsFileTest, PresetRowIsAddedOnceAndKeptInTheFile)
{
    Model m;
    GenerationRun run;
    GenerationControls controls = ControlsFromRun(m, run);
    {
        dbf::Cursor cursor(engine, std::string(dbf::kAliasZentas), std::string(kWeightsFileName));
        ASSERT_TRUE(cursor.Open());
        DbfWeightsTable table(cursor);
        // With no rows there is no current one: the index is -1 and the weights read as zeros.
        EXPECT_EQ(table.CurrentIndex(), -1);
        EXPECT_EQ(ReadCurrentWeights(&table), (GenerationWeights{0, 0, 0, 0, 0}));

        ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, table, GenerationPreset::Medium2, false));
        // The same preset again finds its row, so the count stays at 1.
        ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, table, GenerationPreset::Medium2, false));
        EXPECT_EQ(table.RowCount(), 1);
        ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, table, GenerationPreset::High, false));
        EXPECT_EQ(table.RowCount(), 2);
        EXPECT_EQ(table.CurrentIndex(), 1);
        ReadGenerationConditions(m, run, controls, &table);
        EXPECT_EQ(run.Weights, (GenerationWeights{100, 100, 25, 25, 100}));
        cursor.Close();
    }
    // A fresh engine shares no state with the fixture's, so these rows must come from the file.
    dbf::Engine later;
    later.SetAlias(dbf::kAliasZentas, dir.string());
    // The literal name pins the file's name on disk, should the constant change.
    dbf::Cursor cursor(later, std::string(dbf::kAliasZentas), "CONFGEN");
    ASSERT_TRUE(cursor.Open());
    DbfWeightsTable table(cursor);
    ASSERT_EQ(table.RowCount(), 2);
    const WeightsRow first = table.Row(0);
    EXPECT_EQ(first.ALTER, 100);
    EXPECT_EQ(first.PONDER, 50);
    EXPECT_NE(first.DESCRIP.find("(100,80,50,100,50)"), std::string::npos);
    // The expected ending is 19 characters long; a shorter description would make substr throw.
    EXPECT_EQ(table.Row(1).DESCRIP.substr(table.Row(1).DESCRIP.size() - 19), "(100,100,25,100,25)");
    EXPECT_EQ(PositionOnWeights(table, GenerationWeights{100, 100, 25, 25, 100}), 1);
}

TEST_F(WeightsFileTest, ShippedRowsRoundTrip)
{
    dbf::Cursor cursor(engine, std::string(dbf::kAliasZentas), std::string(kWeightsFileName));
    ASSERT_TRUE(cursor.Open());
    DbfWeightsTable table(cursor);
    for (const WeightsRow& row : DefaultWeightsRows())
        ASSERT_TRUE(table.Append(row));
    const std::vector<WeightsRow> rows = DefaultWeightsRows();
    // Stops before the loop, which indexes the expected rows by the table's count.
    ASSERT_EQ(table.RowCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < table.RowCount(); ++i)
        EXPECT_EQ(table.Row(i), rows[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(table.MoveTo(0));
    EXPECT_EQ(ReadCurrentWeights(&table), GenerationWeights{});
    EXPECT_FALSE(table.MoveTo(99));
}
