/*
 * Checks the text that DbfErrorText builds for a failed dbf::Result: the Spanish default, a
 * translation from the host that replaces it, and the plain message of a result made without an
 * error code. The stub host answers from a map filled by the test. The text comes back in code
 * page 1252, so it is converted to UTF-8 before it is compared.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/codepage.h"
#include "tables/dbf_messages.h"

namespace zw {
namespace {

// Gives the language file's text of a few keys.
class TranslatingHost : public Host {
public:
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        // A key without an entry falls through to the base class, so the cases with no text of
        // their own test the default wording.
        auto it = texts.find(std::string(key));
        return it != texts.end() ? it->second : Host::Translate(key, utf8Default);
    }
    std::map<std::string, std::string> texts;
};

TEST(DbfMessages, FailuresReadInTheLanguageOfTheProgram)
{
    TranslatingHost host;
    // The InUse case reads this text, with prof.dbf in the place of %s.
    host.texts["SDbfEnUso"] = "The table %s is busy.";
    host.texts["SDbfNoAbre"] = "Bad %d format"; // other conversions: the default serves
    struct Case {
        dbf::Result failure;
        const char* expected; // UTF-8
    };
    const Case cases[] = {
        {dbf::Result::Fail(dbf::ErrorCode::NotFound, "/datos/asig.dbf", {}, "there is no table"),
         "No existe la tabla /datos/asig.dbf."},
        {dbf::Result::Fail(dbf::ErrorCode::OpenFailed, "/datos/\xC3\xB1.dbf", "Permission denied", "cannot open"),
         "No se puede abrir /datos/\xC3\xB1.dbf (Permission denied)."},
        {dbf::Result::Fail(dbf::ErrorCode::InUse, "prof.dbf", {}, "in use"), "The table prof.dbf is busy."},
        {dbf::Result::Fail(dbf::ErrorCode::DamagedFieldWidth, "x.dbf", "field \"A\" has width 0", "x"),
         "La tabla x.dbf está dañada: el ancho de un campo no cabe en el registro."},
        {dbf::Result::Fail(dbf::ErrorCode::BadFilter, {}, "a closing parenthesis is missing at position 7", "f"),
         "El filtro no es válido: a closing parenthesis is missing at position 7."},
        {dbf::Result::Fail("something else"), "something else"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp1252ToUtf8(DbfErrorText(host, c.failure)), c.expected);
}

} // namespace
} // namespace zw
