/*
 * Turns a failed result of the dBase layer into the Windows-1252 sentence the user reads. A fixed
 * table pairs error codes with a message key and a Spanish default; the lookup walks it, converts
 * the subject and the detail from UTF-8 and passes key, default and arguments to FormattedMessage.
 * A code without an entry ends in the result's own message.
 */
#include "tables/dbf_messages.h"

#include "platform/codepage.h"

namespace zw {

namespace {

struct CodeText {
    dbf::ErrorCode code;
    const char* key;
    const char* text; // UTF-8; %s the subject, then the detail when it has two
    // Must agree with the number of %s in `text`, because it decides whether one or two arguments
    // are passed. BadFilter stays false: it has one argument, though that one is the detail.
    bool detail;
};

// Searched from the top, so a code needs one row here and a second row for it would never be
// reached.
constexpr CodeText kTexts[] = {
    {dbf::ErrorCode::NotFound, "SDbfNoExiste", "No existe la tabla %s.", false},
    {dbf::ErrorCode::NotRegular, "SDbfNoNormal", "%s: no es un archivo normal (es una carpeta, un dispositivo o una tubería).",
     false},
    {dbf::ErrorCode::OpenFailed, "SDbfNoAbre", "No se puede abrir %s (%s).", true},
    {dbf::ErrorCode::ReadFailed, "SDbfNoLee", "No se puede leer %s (%s).", true},
    {dbf::ErrorCode::WriteFailed, "SDbfNoEscribe", "No se puede escribir %s (%s).", true},
    {dbf::ErrorCode::InUse, "SDbfEnUso", "La tabla %s está en uso.", false},
    {dbf::ErrorCode::NoIndex, "SDbfSinIndice", "La tabla %s no tiene el índice %s.", true},
    {dbf::ErrorCode::MemoMissing, "SDbfSinMemo", "Falta el fichero de textos de la tabla %s.", false},
    {dbf::ErrorCode::Full, "SDbfLlena", "%s está lleno.", false},
    {dbf::ErrorCode::RowGone, "SDbfFilaBorrada", "La fila ya no existe en %s.", false},
    {dbf::ErrorCode::BadFilter, "SDbfFiltro", "El filtro no es válido: %s.", false},
    {dbf::ErrorCode::DamagedTooShort, "SDbfCorta", "La tabla %s está dañada: es demasiado corta.", false},
    {dbf::ErrorCode::DamagedHeader, "SDbfCabecera", "La tabla %s está dañada: la longitud de su cabecera no es válida.",
     false},
    {dbf::ErrorCode::DamagedFieldList, "SDbfCampos", "La tabla %s está dañada: su lista de campos no es válida.",
     false},
    {dbf::ErrorCode::DamagedFieldWidth, "SDbfAnchoCampo",
     "La tabla %s está dañada: el ancho de un campo no cabe en el registro.", false},
    {dbf::ErrorCode::DamagedFieldCount, "SDbfDemasiadosCampos", "La tabla %s está dañada: tiene demasiados campos.",
     false},
    {dbf::ErrorCode::DamagedRowCount, "SDbfRegistros",
     "La tabla %s está dañada: el número de registros pasa del final del fichero.", false},
};

} // namespace

std::string DbfErrorText(Host& host, const dbf::Result& failure)
{
    for (const CodeText& t : kTexts) {
        if (t.code != failure.code())
            continue;
        // Paths and the system's reasons are UTF-8; messages Windows-1252.
        const std::string subject = Utf8ToCp1252(failure.subject());
        const std::string detail = Utf8ToCp1252(failure.detail());
        // The filter text is the only one whose argument is the detail.
        if (t.code == dbf::ErrorCode::BadFilter)
            return FormattedMessage(host, t.key, t.text, detail);
        if (t.detail)
            return FormattedMessage(host, t.key, t.text, subject, detail);
        // With the default text, NotFound on "aula.DBF" reads "No existe la tabla aula.DBF."
        return FormattedMessage(host, t.key, t.text, subject);
    }
    // Reached only when no row of kTexts carries the code.
    return failure.message();
}

} // namespace zw
