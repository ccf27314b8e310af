#include <gtest/gtest.h>

#include <array>

#include "model/host.h"
#include "model/message_format.h"

using namespace zw;

TEST(MessageBuffer, CutsAndBreaksLines)
{
    struct Case {
        std::string text;
        size_t capacity;
        std::string expected;
    };
    const Case cases[] = {
        {"uno\\ndos", 500, "uno \ndos"},
        {"a\\n\\nb", 500, "a \n \nb"},
        {"fin\\", 500, "fin\\"},
        {std::string(600, 'x'), 500, std::string(499, 'x')},
        {"Atenci\xF3n de una caption larga", 10, "Atenci\xF3n "},
        // A backslash-n cut in half stays a backslash.
        {"abcdefgh\\n", 10, "abcdefgh\\"},
        {"", 500, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBufferText(c.text, c.capacity), c.expected) << c.text;

    std::array<char, 21> word;
    FillMessageBuffer(word, "MIERCOLES Y MUCHO MAS TEXTO");
    EXPECT_STREQ(word.data(), "MIERCOLES Y MUCHO MA");
}

TEST(MessageFormat, ConversionsMustMatchTheDefault)
{
    struct Case {
        const char* translated;
        const char* reference;
        bool same;
    };
    const Case cases[] = {
        {"File %s changed", "Archivo %s modificado", true},
        {"%5d of %-3d", "%d de %d", true},
        {"%d of %s", "%s de %d", false},       // swapped
        {"%s", "%s %s", false},                // fewer
        {"%s %s", "%s", false},                // more
        {"%ld", "%d", false},                  // other length
        {"%x", "%u", true},                    // same unsigned type
        {"%*d", "%d", false},                  // consumes a width
        {"%n", "%n", false},                   // never accepted
        {"%1$s", "%s", false},                 // positional
        {"100%% %s", "%s", true},
        {"%", "", false},                      // unfinished
        {"%q", "%q", false},
        {"%999999d", "%d", false},             // width beyond a message
        {"%.2f", "%f", true},
        {"no values", "sin valores", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameConversions(c.translated, c.reference), c.same) << c.translated << " / " << c.reference;
}

TEST(MessageFormat, FormatsOnlyMatchingTranslations)
{
    EXPECT_EQ(FormatMessageText("File %s has %d lines", "Archivo %s con %d líneas", "a.dat", 3),
              "File a.dat has 3 lines");
    // A translation with other conversions gives the default, formatted.
    EXPECT_EQ(FormatMessageText("File %d has %s lines", "Archivo %s con %d lineas", "a.dat", 3),
              "Archivo a.dat con 3 lineas");
    EXPECT_EQ(FormatMessageText("Boom %s%s%s%s%n", "Archivo %s", "a.dat"), "Archivo a.dat");
    EXPECT_EQ(FormatMessageText("%5.1f%%", "%f", 2.25), "  2.2%");
    EXPECT_EQ(FormatMessageText("[%*d]", "[%*d]", -4, 7), "[7   ]");
    EXPECT_EQ(FormatMessageText("%hhd %c", "%hhd %c", 300, 65), "44 A");
    // Values that do not fit the default: the default stands unformatted.
    EXPECT_EQ(FormatMessageText("%d", "%d", "text"), "%d");
    EXPECT_EQ(FormatMessageText("%s %s", "%s %s", "one"), "%s %s");
}

// Only the text of a message is bounded; what it is formatted with comes
// out whole: a value at the buffer's size and past it, a path as deep as the
// system allows, a message put into another, padding that makes the result
// longer than a buffer.
TEST(MessageFormat, ValuesComeOutWhole)
{
    for (const size_t size : {size_t{499}, size_t{500}, size_t{501}, size_t{4095}}) {
        const std::string value = "/" + std::string(size - 1, 'y');
        EXPECT_EQ(FormatMessageText("%s!", "%s!", value), value + "!") << size;
        EXPECT_EQ(FormatMessageText("[%-4s] %d", "[%-4s] %d", value, 7), "[" + value + "] 7") << size;
    }
    const std::string inner = FormatMessageText("falta %s", "falta %s", "/" + std::string(700, 'c'));
    const std::string outer = FormatMessageText("%s y %s.", "%s y %s.", "/" + std::string(700, 'd'), inner);
    EXPECT_EQ(outer, "/" + std::string(700, 'd') + " y falta /" + std::string(700, 'c') + ".");
    EXPECT_EQ(FormatMessageText("%300s%300s", "%300s%300s", "a", "b"),
              std::string(299, ' ') + "a" + std::string(299, ' ') + "b");
    // A value that does not fit the default's conversions still gives the
    // default as it stands.
    const std::string longDefault(480, 'z');
    EXPECT_EQ(FormatMessageText("%d", longDefault + "%d", "texto"), longDefault + "%d");
}

namespace {

struct DictionaryHost : Host {
    std::string value;
    std::string Translate(std::string_view, std::string_view utf8Default) override
    {
        return value.empty() ? Host::Translate("", utf8Default) : value;
    }
};

} // namespace

TEST(MessageFormat, HostMessagesBreakLinesAndFallBack)
{
    DictionaryHost host;
    host.value = "Fichero\\n%s modificado";
    EXPECT_EQ(MessageText(host, "SX", "Archivo %s"), "Fichero \n%s modificado");
    EXPECT_EQ(FormattedMessage(host, "SX", "Archivo %s", "Centro"), "Fichero \nCentro modificado");
    host.value = "Fichero %d";
    EXPECT_EQ(FormattedMessage(host, "SX", "Archivo %s ¿guardar?", "Centro"), "Archivo Centro \xBFguardar?");
    host.value.clear();
    EXPECT_EQ(FormattedMessage(host, "SX", "Año %d", 2024), "A\xF1o 2024");
    EXPECT_EQ(CaptionAtencion(host), "Atenci\xF3n");
    host.value = std::string(60, 'c');
    EXPECT_EQ(CaptionAdvertencia(host), std::string(49, 'c'));
}
