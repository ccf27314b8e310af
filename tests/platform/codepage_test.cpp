/*
 * Pins the conversions between Windows-1252, UTF-8 and OEM 850 on fixed strings, both ways for the
 * first pair, with a question mark standing for whatever has no Windows-1252 form.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace zw;

TEST(CodePage, Cp1252RoundTripsEveryByte)
{
    std::string all;
    // Starts at 1, so the NUL byte is left out and the string holds 255 bytes.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(CodePage, KnownCharacters)
{
    struct Case { std::string cp1252; std::string utf8; };
    const Case cases[] = {
        {"\xBD", "½"},
        {"Atenci\xF3n", "Atención"},
        {"\x80", "€"},
        {"\xD1" "AND\xDA", "ÑANDÚ"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(CodePage, Utf8WithoutCp1252EquivalentOrMalformedBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x94\x80" "b"), "a?b");   // box drawing
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                 // truncated sequence
    // 0xFF cannot begin a UTF-8 sequence, so it is replaced alone.
    EXPECT_EQ(Utf8ToCp1252("\xFF" "x"), "?x");
}

TEST(CodePage, Oem850ToCp1252)
{
    // OEM: 0xA4 ñ, 0xA5 Ñ, 0x82 é, 0xAB ½, 0xA7 º, 0xC4 box line.
    EXPECT_EQ(Oem850ToCp1252(std::string("\xA4\xA5\x82\xAB\xA7" "A\xC4")),
              std::string("\xF1\xD1\xE9\xBD\xBA" "A?"));
}
