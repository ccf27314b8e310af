/*
 * Checks the picture masks twice: first the matcher alone, with a table of values and masks, then
 * its effect when rows are posted through the data module's cursors. A refused post leaves the
 * field's name in MaskFailure and the row in edit, and LoadingTables switches the check off.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tables/data_module.h"
#include "tables/input_mask.h"
#include "tables/rebuild.h"
#include "tables_test_util.h"

namespace zw {
namespace {

TEST(PictureMask, MasksOfTheSubjectLines)
{
    // In code page 1252 the half sign is one byte, in UTF-8 two. Value and mask are both
    // converted, so that "12½" counts as three characters for *3.
    const std::string half = Utf8ToCp1252("½");
    struct Case {
        std::string value;
        const char* picture;
        bool match;
    };
    // Brackets hold optional parts, so "#[#][#]" takes one to three digits. A star with a number
    // allows up to that many repeats, a comma separates alternatives, and a semicolon makes the
    // next character literal. Braces demand one choice, which is why "55" fails "{ ,#}".
    const Case cases[] = {
        {"7", "#[#][#]", true},
        {"123", "#[#][#]", true},
        {"1234", "#[#][#]", false},
        {"1a", "#[#][#]", false},
        {"", "#[#][#]", true}, // a blank field is not checked
        {"2" + half, "*3[#,½]", true},
        {"12" + half, "*3[#,½]", true},
        {"1234", "*3[#,½]", false},
        {"2.2.1" + half, "*14[#,½,.]", true},
        {"2.2.1.1.1.1.1.1", "*14[#,½,.]", false}, // 15 characters
        {"(2.2)1", "*14[#,(,),½,.]", true},
        {"2-2", "*14[#,(,),½,.]", false},
        {"5", "{ ,#}", true},
        {" ", "{ ,#}", true},
        {"55", "{ ,#}", false},
        // The rest of the picture language.
        {"AB12", "&&##", true},
        {"aB12", "&&##", false},
        {"x-1", "?;-#", true},
        {"ab", "*?", true},
        {"", "*?", true},
        {"a;", "@;;", true},
        {"1", "[#", false}, // malformed
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPictureMask(c.value, Utf8ToCp1252(c.picture)), c.match) << c.value << " ~ " << c.picture;
}

TEST(PictureMask, RowsTypedAgainstTheirMasksAreHeldInEdit)
{
    testing::TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    dbf::Cursor& asig = dm.TablaAsig;
    ASSERT_TRUE(asig.Open());
    ASSERT_TRUE(asig.Append());
    ASSERT_TRUE(asig.FieldByName("NALUM").SetAsString("1000"));
    EXPECT_FALSE(asig.Post());
    EXPECT_EQ(dm.MaskFailure, "NALUM");
    // The refused row stays in Insert state, so the value can be corrected and the same row posted
    // again.
    EXPECT_EQ(asig.State(), dbf::CursorState::Insert);
    ASSERT_TRUE(asig.FieldByName("NALUM").SetAsString("30"));
    ASSERT_TRUE(asig.FieldByName("NHORAS").SetAsString(Utf8ToCp1252("3½")));
    EXPECT_TRUE(asig.Post());
    EXPECT_TRUE(dm.MaskFailure.empty());

    // Rows that code writes are not checked.
    dm.LoadingTables = 1;
    ASSERT_TRUE(asig.Append());
    ASSERT_TRUE(asig.FieldByName("NALUM").SetAsString("1000"));
    EXPECT_TRUE(asig.Post());
    // Must go back to 0, or the refusal expected from the lines tab below would not come.
    dm.LoadingTables = 0;
    EXPECT_EQ(asig.TableRowCount(), 2);

    // The structures grid has no NCONFLEX mask; the lines tab has.
    ASSERT_TRUE(dm.TablaAsigEstruct.Open());
    // The same "x" is posted through two cursors on one table; the masks belong to the cursor, not
    // to the table.
    ASSERT_TRUE(dm.TablaAsigEstruct.Append());
    ASSERT_TRUE(dm.TablaAsigEstruct.FieldByName("NCONFLEX").SetAsString("x"));
    EXPECT_TRUE(dm.TablaAsigEstruct.Post());
    ASSERT_TRUE(asig.Append());
    ASSERT_TRUE(asig.FieldByName("NCONFLEX").SetAsString("x"));
    EXPECT_FALSE(asig.Post());
    // Drops the refused row, which would otherwise stay pending in the cursor.
    asig.Cancel();
    EXPECT_TRUE(dm.MasksOf(dm.TablaProf).empty());
    EXPECT_EQ(dm.MasksOf(dm.TablaAsigTemp).size(), 6u);
}

} // namespace
} // namespace zw
