// The colours and brush styles as the tables keep them and the picker and
// the samples read them.

#include <gtest/gtest.h>

#include "dataentry/colour_choice.h"

namespace zw::test {
namespace {

TEST(ColourChoice, StoredTextsThatAreNoNumberAreNoColour)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Spaces round a number are accepted, but 12ab is refused whole instead of being read as 12.
    // 2147483647 is the largest int32_t, and one more gives no colour instead of wrapping.
    const Case cases[] = {
        {"255", 255},        {" 16777215 ", 0xFFFFFF}, {"0", 0},           {"-5", -5},
        {"", std::nullopt},  {"   ", std::nullopt},    {"rojo", std::nullopt}, {"12ab", std::nullopt},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColourFromText(c.text), c.value);
    }
}

TEST(ColourChoice, ThePickerStartsOnBlackWhereNothingUsableIsStored)
{
    EXPECT_EQ(ChoiceFromStored("", 0, ""), (ColourChoice{0, 0, 0}));
    // Each part falls back by itself: verde becomes 0, style 9 becomes 0, and the valid 255 is
    // kept.
    EXPECT_EQ(ChoiceFromStored("verde", 9, "255"), (ColourChoice{0, 255, 0}));
    EXPECT_EQ(ChoiceFromStored("65280", 7, "x"), (ColourChoice{65280, 0, 7}));
    EXPECT_EQ(ChoiceFromStored("65280", 8, ""), (ColourChoice{65280, 0, 0}));
    EXPECT_EQ(ChoiceFromStored("65280", -1, ""), (ColourChoice{65280, 0, 0}));
}

TEST(ColourChoice, ASampleKeepsItsColourForAnEmptyTextAndShowsTheDefaultForAWrongOne)
{
    // The 7 is the colour the sample already has, and a blank text hands it back.
    EXPECT_EQ(SampleColour("", 7, kDefaultSampleBackground), 7);
    EXPECT_EQ(SampleColour("    ", 7, kDefaultSampleBackground), 7);
    EXPECT_EQ(SampleColour("azul", 7, kDefaultSampleBackground), kDefaultSampleBackground);
    // This number fits an int32_t and still gives the default, so being readable is not enough for
    // a sample.
    EXPECT_EQ(SampleColour("-2147483640", 7, kDefaultSampleBackground), kDefaultSampleBackground);
    EXPECT_EQ(SampleColour("42", 7, kDefaultSampleBackground), 42);
}

TEST(ColourChoice, TheStylesAndColoursOfTheLists)
{
    ASSERT_EQ(BrushStyleNames().size(), 8u);
    EXPECT_STREQ(BrushStyleNames()[0].key, "SSolido");
    EXPECT_STREQ(BrushStyleNames()[6].key, "SCruz");
    EXPECT_STREQ(BrushStyleNames()[7].key, "SCruzDiagonal");
    ASSERT_EQ(CustomColours().size(), 26u);
    EXPECT_EQ(CustomColours()[0], 0xFFFFFFu);
    EXPECT_EQ(CustomColours()[25], 0xFFC0FFu);
    EXPECT_EQ(GreyScale()[1], 0x0A0A0Au);
    // Eight names mean styles 0 to 7, so 7 is kept and 8, one past the end, becomes 0.
    EXPECT_EQ(BrushStyleOf(7), 7);
    EXPECT_EQ(BrushStyleOf(8), 0);
}

} // namespace
} // namespace zw::test
