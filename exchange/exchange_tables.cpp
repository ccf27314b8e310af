/*
 * Moves timetable data between the program's model and dBASE tables in the exchange, export and
 * import folders. A static catalogue describes the tables, their folders, fields and index tags;
 * the field lists drawn from it can tell SourceTable::Load which columns to hold in memory as
 * text, which typed getters convert later while keeping the first error. For output, Staging
 * builds or edits copies in a working folder of its own, and Commit, called last, puts the staged
 * tables and their indexes in place together or takes the replacements back. HeldDataSet and
 * SavedParameters set the current model aside while another is filled. File and table failures
 * travel as dbf::Result, which ReportExchangeFailure can show to the user.
 */
#include "exchange/exchange_tables.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "model/host.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_mdx.h"
#include "platform/files.h"
#include "tables/data_module.h"
#include "tables/dbf_messages.h"

namespace zw {

namespace fs = std::filesystem;

// ---- Folders ----------------------------------------------------------------------

ExchangeFolders ExchangeFolders::Of(const DataMod& dm)
{
    // The start and exchange folders are copied as the data module has them; the export and import
    // folders are derived through InStartFolder.
    ExchangeFolders f;
    f.start = dm.StartFolder;
    f.exchange = dm.ExchangeFolder;
    f.exportTo = dm.InStartFolder(kExportFolderName);
    f.import = dm.InStartFolder("Import");
    return f;
}

// ---- The tables ---------------------------------------------------------------------

namespace {

using enum ReadAs;

// The last value of an entry says whether the field is optional. RequiredFields and OptionalFields
// split a list on it: Load refuses a table that lacks a required field, while a missing optional
// one later reads as empty text.
constexpr ExchangeField kAsigNomtFields[] = {
    {"NOMBRE", Text, false}, {"COD", Text, false},     {"CODLARGO", Text, false},
    {"DENIVEL", Text, true}, {"DECURSO", Text, true}, {"ESTAREA", Logical, true},
};
constexpr ExchangeField kGrupostFields[] = {
    {"ABREV", Text, false},    {"TURNO", Text, false},     {"NIVEL", Text, false},
    {"CURSO", Text, false},    {"GRUPO", Text, false},     {"MARCO", Integer, true},
    {"MAXALUM", Integer, true}, {"DESCRIP", Text, true},   {"TUTOR", Text, true},
};
constexpr ExchangeField kProftFields[] = {
    {"ABREV", Text, false}, {"NOMBRE", Text, false}, {"DEPART", Text, false}, {"EMAIL", Text, false},
};
constexpr ExchangeField kAulatFields[] = {
    {"ABREV", Text, false}, {"NOMBRE", Text, false}, {"EDIFICIO", Text, false}, {"MAXALUM", Integer, true},
};
constexpr ExchangeField kAsigtFields[] = {
    {"CASIG", Text, false},   {"CPROF", Text, false},    {"CGRUP", Text, false}, {"CAULA", Text, false},
    {"HORAS", Number, false}, {"SESIONES", Text, false}, {"CTAREA", Text, true}, {"NCONEX", Text, true},
};
// MARCO is required text here and in kSolucFields, but an optional integer in kGrupostFields, so a
// field's type has to be looked up per table and not by its name alone.
constexpr ExchangeField kDiasHorastFields[] = {
    {"DIA", Text, false},       {"HORA", Text, false},      {"MARCO", Text, false},
    {"TEXTODIA", Text, false},  {"TEXTOHOR", Text, true},   {"HORADESDE", Text, false},
    {"HORAHASTA", Text, true},  {"MINUTOS", Text, false},   {"DIHO", Text, true},
};
constexpr ExchangeField kTipgrupFields[] = {
    {"TNCG", Text, false}, {"TNC", Text, false},
};
constexpr ExchangeField kConexFields[] = {
    {"TNCCON", Text, false}, {"NCON", Integer, false},
};
constexpr ExchangeField kAsigcurtFields[] = {
    {"NIVEL", Text, false}, {"CURSO", Text, false}, {"ASIG", Text, false}, {"HORAS", Number, false},
};
constexpr ExchangeField kSolucFields[] = {
    {"ASIG", Text, false},  {"PROF", Text, false},    {"CODGRUPO", Text, false}, {"TURNO", Text, false},
    {"NIVEL", Text, false}, {"CURSO", Text, false},   {"GRUPO", Text, false},    {"AULA", Text, false},
    {"TAREA", Text, false}, {"DIA", Integer, false},  {"HORA", Number, false},   {"SESIONES", Number, false},
    {"NALUM", Text, false}, {"MARCO", Text, false},
};
constexpr ExchangeField kMatibFields[] = {
    {"ABREV", Text, false}, {"NIVEL", Text, false}, {"CURSO", Text, false},
};
// C++ has no arrays of length zero, so this one dummy entry gives the catalogue something to point
// at; the rows that use it take a span of length 0 and therefore list no fields.
constexpr ExchangeField kNoFields[] = {{"", Text, true}};

constexpr uint32_t kExport = kExportAdds;

// The folder is part of a row's identity: prof.dbf in Export and PROF.DBF in Import are separate
// rows with different flags. The last column holds index tag names separated by commas without
// spaces, the form IndexTagsOf splits; an empty string asks for no tags.
const ExchangeTableInfo kTables[] = {
    {kAsigNomt, ExchangeFolder::Exchange, kConverter | kExport, kTableImport | kGroupImport, kAsigNomtFields, ""},
    {kGrupost, ExchangeFolder::Exchange, kConverter | kGroupOrganiser | kExport, kTableImport | kGroupImport,
     kGrupostFields, ""},
    {kProft, ExchangeFolder::Exchange, kConverter | kExport, kTableImport | kGroupImport, kProftFields, ""},
    {kAulat, ExchangeFolder::Exchange, kConverter | kExport, kTableImport | kGroupImport, kAulatFields, ""},
    {kAsigt, ExchangeFolder::Exchange, kConverter, kTableImport, kAsigtFields, ""},
    {kDiasHorast, ExchangeFolder::Exchange, kConverter | kExport, kTableImport, kDiasHorastFields, ""},
    {kTipgrup, ExchangeFolder::Exchange, kGroupOrganiser, kGroupImport, kTipgrupFields, ""},
    {kConex, ExchangeFolder::Exchange, kGroupOrganiser | kGroupImport, kGroupImport, kConexFields, "TNCCON"},
    {kAsigcurt, ExchangeFolder::Exchange, kGroupOrganiser, kGroupImport, kAsigcurtFields, ""},
    {kSoluc, ExchangeFolder::Exchange, kExportWrites, kConverter, kSolucFields, "ASIG,PROF"},
    {kMatib, ExchangeFolder::Exchange, kConverter, kDataFrame | kImportWizardDeletes, kMatibFields, "ABREV"},
    {"soluc.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, kSolucFields, "ASIG,PROF"},
    {"nomasg.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, std::span(kNoFields, 0), ""},
    {"prof.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, std::span(kNoFields, 0), ""},
    {"grup.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, std::span(kNoFields, 0), ""},
    {"aula.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, std::span(kNoFields, 0), ""},
    {"asig.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, std::span(kNoFields, 0), ""},
    {"ASIG.DBF", ExchangeFolder::Import, kOutsideReaders, kImportFolderImport, std::span(kNoFields, 0), ""},
    {"NOMASG.DBF", ExchangeFolder::Import, kOutsideReaders, kImportFolderImport, std::span(kNoFields, 0), ""},
    {"GRUP.DBF", ExchangeFolder::Import, kOutsideReaders, kImportFolderImport, std::span(kNoFields, 0), ""},
    {"PROF.DBF", ExchangeFolder::Import, kOutsideReaders, kImportFolderImport, std::span(kNoFields, 0), ""},
    {"AULA.DBF", ExchangeFolder::Import, kOutsideReaders, kImportFolderImport, std::span(kNoFields, 0), ""},
};

} // namespace

std::span<const ExchangeTableInfo> ExchangeTables() { return kTables; }

// Returns a pointer into the static catalogue, so it stays valid for the whole run and must not be
// freed. A file that is listed under another folder, or not at all, gives null.
const ExchangeTableInfo* FindExchangeTable(ExchangeFolder folder, std::string_view file)
{
    for (const ExchangeTableInfo& t : kTables) {
        if (t.folder == folder && dbf::SameName(t.file, file))
            return &t;
    }
    return nullptr;
}

// Turns the comma list of a catalogue row into index definitions whose name is also their key
// expression, so a tag can be a plain field but not a compound key. The result is in the form
// Staging::IndexWith takes.
std::vector<dbf::IndexDef> IndexTagsOf(const ExchangeTableInfo& table)
{
    std::vector<dbf::IndexDef> tags;
    std::string_view rest = table.indexTags;
    while (!rest.empty()) {
        // For "ASIG,PROF" the first pass finds the comma at 4, takes "ASIG" and leaves "PROF"; the
        // second finds none, so substr takes the whole remainder and the loop ends.
        const size_t comma = rest.find(',');
        const std::string name(rest.substr(0, comma));
        tags.push_back(dbf::IndexDef{name, name, false});
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return tags;
}

// Keeps the catalogue order, which decides which missing field Load names first, since Load stops
// at the first one it cannot find.
std::vector<std::string> RequiredFields(const ExchangeTableInfo& table)
{
    std::vector<std::string> names;
    for (const ExchangeField& f : table.fields) {
        if (!f.optional)
            names.emplace_back(f.name);
    }
    return names;
}

std::vector<std::string> OptionalFields(const ExchangeTableInfo& table)
{
    std::vector<std::string> names;
    for (const ExchangeField& f : table.fields) {
        if (f.optional)
            names.emplace_back(f.name);
    }
    return names;
}

// ---- Paths ------------------------------------------------------------------------------

bool PlainFileName(std::string_view name)
{
    // Such a name is joined to a folder path, so separators and the two dot names are refused to
    // keep the result inside that folder: "../a.dbf" fails, "a..b.dbf" passes. An embedded zero
    // byte is refused because system calls would end the name there.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

// An empty string stands for every kind of failure: a name that is not plain, an empty folder, no
// match, or a match that is not a file. On success the path is the one FindPathNoCase gave, whose
// letter case may differ from the name asked for.
std::string FileInFolder(const std::string& folder, std::string_view name)
{
    if (!PlainFileName(name) || folder.empty())
        return {};
    const std::string found = FindPathNoCase((fs::path(folder) / std::string(name)).string());
    std::error_code ec;
    // The error_code form makes an unreadable path count as "not a file" instead of throwing.
    // Symbolic links are followed, so a link to a regular file is accepted and a directory is not.
    if (found.empty() || !fs::is_regular_file(found, ec))
        return {};
    return found;
}

// ---- Source tables ------------------------------------------------------------------------

std::optional<double> ReadNumberText(std::string_view text)
{
    // The range [a, b) shrinks from both ends over blanks and tabs: "  12 " ends with a = 2 and b
    // = 4. Text of blanks alone ends with a == b.
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    // A blank field counts as zero and not as an error, which lets an empty or missing optional
    // number pass through Number and Integer without a complaint.
    if (a == b)
        return 0.0;
    // Infinity and NaN are refused here because later code relies on a finite value: NaN would
    // pass both limit comparisons in Integer and reach a cast whose result is undefined.
    const std::optional<double> v = dbf::ParseNumber(text.substr(a, b - a));
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// A table that is absent is not a failure: the result is a success with exists_ left false and no
// rows, so callers have to tell that case from an empty table. State from an earlier load is
// cleared first, which makes the object reusable. The host is kept by pointer for later error
// texts and must outlive this object.
dbf::Result SourceTable::Load(Host& host, const std::string& folder, std::string_view file,
                              const std::vector<std::string>& required, const std::vector<std::string>& optional)
{
    host_ = &host;
    exists_ = false;
    name_ = std::string(file);
    fields_.clear();
    widths_.clear();
    read_.clear();
    rows_.clear();
    error_.clear();
    if (!PlainFileName(file) || folder.empty())
        return {};
    const std::string found = FindPathNoCase((fs::path(folder) / std::string(file)).string());
    if (found.empty())
        return {};
    // This check comes before exists_ is set, so a file that fails it is reported as an error
    // while still counting as absent; failures further down leave exists_ true.
    if (dbf::Result r = dbf::CheckTableFile(found); !r)
        return dbf::Result::Fail(DbfErrorText(host, r));
    exists_ = true;
    dbf::Engine engine;
    const fs::path p(found);
    dbf::Cursor c(engine, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return dbf::Result::Fail(DbfErrorText(host, r));
    // fields_ and widths_ run in parallel, indexed by column number. Width 0 marks a column that
    // is not of character type, the same answer Width gives for an unknown field.
    for (int i = 0; i < c.FieldCount(); ++i) {
        const dbf::FieldLayout& f = c.FieldDefAt(i);
        fields_.push_back(dbf::UpperAscii(f.name));
        widths_.push_back(f.type == dbf::FieldType::Character ? f.width : 0);
    }
    // Required fields are checked before a row is read, so a table of the wrong layout fails early
    // and leaves rows_ empty.
    for (const std::string& f : required) {
        if (!Has(f))
            return dbf::Result::Fail(FormattedMessage(host, "SIntercFaltaCampo", "%s: falta el campo %s.", name_, f));
    }
    // Only the fields asked for are read, each to a bounded length: a
    // table's memos can be far larger than the table.
    std::vector<int> columns;
    // read_ maps a table column to its place in a stored row, with -1 for columns not loaded. With
    // columns A, B, C and the request C, then A, columns becomes {2, 0} and read_ becomes {1, -1,
    // 0}.
    read_.assign(fields_.size(), -1);
    for (const std::vector<std::string>* list : {&required, &optional}) {
        for (const std::string& f : *list) {
            const int col = Column(f);
            // An unknown name is skipped, which here can happen just for optional fields, and the
            // test on read_ keeps a field named twice from being stored twice.
            if (col >= 0 && read_[static_cast<size_t>(col)] < 0) {
                read_[static_cast<size_t>(col)] = static_cast<int>(columns.size());
                columns.push_back(col);
            }
        }
    }
    try {
        for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
            std::vector<std::string> row;
            row.reserve(columns.size());
            for (int col : columns)
                row.push_back(c.FieldAt(col).AsString(kSourceTextLimit));
            rows_.push_back(std::move(row));
        }
    } catch (const std::bad_alloc&) {
        // The rows are given back before the message is built, since formatting it needs memory
        // too. No partly loaded table is left behind.
        rows_.clear();
        rows_.shrink_to_fit();
        return dbf::Result::Fail(
            FormattedMessage(host, "SIntercSinMemoria", "%s: no hay memoria suficiente para leer la tabla.", name_));
    }
    return {};
}

// Returns the first matching column, or -1. It is a linear search run again for each value
// fetched, so loops over many rows pay for it per access.
int SourceTable::Column(std::string_view field) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (dbf::SameName(fields_[i], field))
            return static_cast<int>(i);
    }
    return -1;
}

bool SourceTable::Has(std::string_view field) const { return Column(field) >= 0; }

int SourceTable::Width(std::string_view field) const
{
    const int col = Column(field);
    return col < 0 ? 0 : widths_[static_cast<size_t>(col)];
}

// An unknown field, a field not loaded and a row past the end give the same empty text, so absence
// cannot be told from an empty value here; Has answers for the field. The reference points into
// rows_ or to a static string, and a new Load invalidates the former.
const std::string& SourceTable::Text(size_t row, std::string_view field) const
{
    static const std::string empty;
    const int col = Column(field);
    if (col < 0 || row >= rows_.size())
        return empty;
    const int at = read_[static_cast<size_t>(col)];
    return at < 0 ? empty : rows_[row][static_cast<size_t>(at)];
}

// Keeps the first error and ignores later ones, so a caller can convert a whole table and check
// once at the end. Rows are counted from 1 in the message: index 0 is reported as row 1.
void SourceTable::Fail(size_t row, std::string_view field, std::string_view why)
{
    if (!error_.empty())
        return;
    if (!host_) {
        error_ = name_ + ", " + std::to_string(row + 1) + ", " + std::string(field) + ": " + std::string(why);
        return;
    }
    error_ = FormattedMessage(*host_, "SIntercFila", "%s, fila %d, campo %s: %s.", name_, static_cast<int64_t>(row + 1),
                              std::string(field), std::string(why));
}

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

// Returns 0 after recording an error, so a returned 0 may mean zero, blank or unreadable text; the
// recorded error tells the last case apart.
double SourceTable::Number(size_t row, std::string_view field)
{
    const std::string& t = Text(row, field);
    const std::optional<double> v = ReadNumberText(t);
    if (!v) {
        Fail(row, field, host_ ? FormattedMessage(*host_, "SIntercNoNumero", "%s no es un número", Quoted(t)) : t);
        return 0;
    }
    return *v;
}

// Limits the value to the 32-bit range although the return type is wider, and drops decimals
// towards zero: 3.9 gives 3 and -3.9 gives -3. The limits are tested before truncation, so
// 2147483647.5 is refused. After a failed Number the 0 passes and the first error stands.
int64_t SourceTable::Integer(size_t row, std::string_view field)
{
    const double v = Number(row, field);
    if (v > 2147483647.0 || v < -2147483648.0) {
        Fail(row, field, host_ ? MessageText(*host_, "SIntercFueraLimites", "el número está fuera de los límites") : "");
        return 0;
    }
    return static_cast<int64_t>(std::trunc(v));
}

// The first character alone decides, in either case: "true", "y" and "S" are true, "no" is false.
// Empty text is false without an error; anything else is recorded and read as false.
bool SourceTable::Logical(size_t row, std::string_view field)
{
    const std::string& t = Text(row, field);
    if (t.empty())
        return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (c == 'T' || c == 'Y' || c == 'S')
        return true;
    if (c == 'F' || c == 'N')
        return false;
    Fail(row, field, host_ ? FormattedMessage(*host_, "SIntercNoLogico", "%s no es verdadero ni falso", Quoted(t)) : t);
    return false;
}

// The text is returned whole even when it is too long, so the recorded error is the sole sign of
// the problem and must be checked before the code is used. A width of 0 or less turns the check
// off. Length is counted in bytes.
const std::string& SourceTable::Code(size_t row, std::string_view field, int width)
{
    const std::string& t = Text(row, field);
    if (width > 0 && t.size() > static_cast<size_t>(width))
        Fail(row, field,
             host_ ? FormattedMessage(*host_, "SIntercCodigoLargo",
                                      "el código %s tiene más de %d caracteres y se confundiría con otro", Quoted(t),
                                      static_cast<int64_t>(width))
                   : t);
    return t;
}

// ---- Byte copies -------------------------------------------------------------------------------

dbf::Result CopyTableBytes(const std::string& destination, const std::string& source)
{
    // Byte 28 of a dBASE header says that a production index belongs to the table. The copy has no
    // index file beside it yet, so the mark is cleared; CopyProductionIndexMark can set it again.
    // Memo and index files are not copied.
    std::optional<std::string> bytes = ReadWholeFile(source);
    if (!bytes)
        return dbf::Result::Fail("cannot read " + source);
    if (bytes->size() > 28)
        (*bytes)[28] = '\0';
    const std::string target = ResolvePathForWriting(destination);
    if (target.empty() || !AtomicWriteFile(target, *bytes))
        return dbf::Result::Fail("cannot write " + destination);
    return {};
}

// A table whose mark is already zero, or too short to have one, is left unwritten and counts as
// success.
dbf::Result ClearProductionIndexMark(const std::string& path)
{
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return dbf::Result::Fail("cannot read " + path);
    if (bytes->size() <= 28 || (*bytes)[28] == '\0')
        return {};
    (*bytes)[28] = '\0';
    if (!AtomicWriteFile(path, *bytes))
        return dbf::Result::Fail("cannot write " + path);
    return {};
}

// ---- Index files of other programs ------------------------------------------------------

std::optional<std::vector<IndexTag>> IndexTags(std::string_view mdx)
{
    // The header: the tags in use at 28, the tag table from 544, 32 bytes
    // an entry (the 512-byte page of the tag header, the name, the key
    // format, the key type at 20); the tag header's key expression starts
    // at its byte 24.
    constexpr size_t kTagTable = 544, kEntry = 32, kPage = 512, kExpression = 24, kExpressionMax = 220;
    // The length test covers the fixed header, which makes the reads of bytes 28 and 29 below
    // valid. A file that fails this or a later test gives nullopt, unlike a well-formed index
    // without tags, which gives an empty list.
    if (mdx.size() < kTagTable || mdx[0] != 2)
        return std::nullopt;
    // The count is little-endian. It is limited to 48 and checked against the file size before an
    // entry is read; 48 tags need 544 + 48 * 32 = 2080 bytes.
    const uint16_t tags = static_cast<uint16_t>(static_cast<uint8_t>(mdx[28]) | static_cast<uint8_t>(mdx[29]) << 8);
    if (tags > 48 || mdx.size() < kTagTable + tags * kEntry)
        return std::nullopt;
    std::vector<IndexTag> found;
    for (size_t t = 0; t < tags; ++t) {
        const size_t entry = kTagTable + t * kEntry;
        uint32_t page = 0;
        // The page number is stored low byte first, so it is built from byte 3 down to byte 0. The
        // bytes 04 00 00 00 give page 4, whose key expression starts at 4 * 512 + 24 = 2072. The
        // offset is computed in 64 bits because a large page number would overflow 32.
        for (int k = 3; k >= 0; --k)
            page = page << 8 | static_cast<uint8_t>(mdx[entry + static_cast<size_t>(k)]);
        const uint64_t at = static_cast<uint64_t>(page) * kPage + kExpression;
        if (page == 0 || at >= mdx.size())
            return std::nullopt;
        const std::string_view rest = mdx.substr(static_cast<size_t>(at), kExpressionMax);
        // The expression has to be non-empty and end with a zero byte inside the slice, which
        // substr may have shortened at the end of the file. One bad tag rejects the whole index.
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos || end == 0)
            return std::nullopt;
        IndexTag tag;
        // The name takes up to 11 bytes and ends at the first zero; with no zero, substr keeps the
        // 11.
        const std::string_view name = mdx.substr(entry + 4, 11);
        tag.def.name = std::string(name.substr(0, name.find('\0')));
        tag.def.expression = std::string(rest.substr(0, end));
        const uint8_t format = static_cast<uint8_t>(mdx[entry + 15]);
        tag.def.descending = (format & 0x08) != 0;
        // A tag can be rebuilt here if its key is made of plain fields, such as NIVEL+CURSO. A
        // function call fails on its parentheses, as do key types other than 'C' and entries with
        // bit 0x40 set. Commit drops the index if one of its tags is not buildable.
        bool fieldsOnly = !tag.def.name.empty();
        for (char c : tag.def.expression)
            fieldsOnly = fieldsOnly && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == ' ');
        tag.buildable = fieldsOnly && mdx[entry + 20] == 'C' && (format & 0x40) == 0;
        found.push_back(std::move(tag));
    }
    return found;
}

// ---- Staging ----------------------------------------------------------------------------------------

Staging::Staging(Host& host, const std::string& startFolder) : host_(host)
{
    // mkdtemp writes the final name over the X characters, so it needs a modifiable buffer ending
    // in a zero byte. If it fails, folder_ stays empty and the calls that stage a table return an
    // error, as a constructor has no result to give.
    std::error_code ec;
    fs::path base = startFolder.empty() ? fs::current_path(ec) : fs::path(startFolder);
    std::string tmpl = (base / ".zw-exchange-XXXXXX").string();
    std::vector<char> buffer(tmpl.begin(), tmpl.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        folder_ = buffer.data();
}

// Removes the working folder with whatever was staged. Since targets are touched in Commit alone,
// destroying the object without that call abandons the exchange and leaves them as they were.
Staging::~Staging()
{
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// The counter keeps two targets of the same name in different folders apart: they become
// "t1_soluc.dbf" and "t2_soluc.dbf". StagedTableName relies on this prefix, so the two must change
// together.
std::string Staging::NewStagedPath(const std::string& target)
{
    std::string name = fs::path(target).filename().string();
    if (!PlainFileName(name))
        name = "table.dbf";
    return (fs::path(folder_) / ("t" + std::to_string(++counter_) + "_" + name)).string();
}

namespace {

dbf::Result NoWorkingFolder(Host& host)
{
    return dbf::Result::Fail(
        MessageText(host, "SIntercSinTemporal", "No se puede crear una carpeta de trabajo para el intercambio."));
}

} // namespace

// On success *staged holds the path by which the other methods recognise this table; on failure it
// is empty and nothing is registered for Commit. The true marks the rows as changed, so an index
// already beside the target is not kept for a new table.
dbf::Result Staging::Create(const std::string& target, const dbf::TableDef& def, std::string* staged)
{
    staged->clear();
    if (!Ready())
        return NoWorkingFolder(host_);
    const std::string path = NewStagedPath(target);
    const fs::path p(path);
    if (dbf::Result r = engine_.CreateTable(p.parent_path().string(), p.filename().string(), def); !r)
        return r;
    staged_.push_back(Staged{path, target, true, {}, {}});
    *staged = path;
    return {};
}

// Works on a byte copy, so layout and data stay those of the source until edited. Emptying the
// copy counts as a row change, which rules out keeping the old index in Commit; a plain copy
// starts as unchanged.
dbf::Result Staging::CopyOf(const std::string& source, const std::string& target, bool empty, std::string* staged)
{
    staged->clear();
    if (!Ready())
        return NoWorkingFolder(host_);
    const std::string path = NewStagedPath(target);
    if (dbf::Result r = CopyTableBytes(path, source); !r)
        return r;
    if (empty) {
        const fs::path p(path);
        if (dbf::Result r = engine_.EmptyTable(p.parent_path().string(), p.filename().string()); !r)
            return r;
    }
    staged_.push_back(Staged{path, target, empty, {}, {}});
    *staged = path;
    return {};
}

// The pointer leads into staged_ and is valid until another table is staged or Commit clears the
// list.
Staging::Staged* Staging::Find(const std::string& staged)
{
    for (Staged& s : staged_) {
        if (s.staged == staged)
            return &s;
    }
    return nullptr;
}

namespace {

std::string StagedTableName(const fs::path& p)
{
    // Cuts at the first underscore, which belongs to the prefix because a counter has digits only:
    // "t2_my_table.dbf" gives "my_table.dbf". The result is for messages.
    const std::string name = p.filename().string();
    return name.substr(name.find('_') + 1);
}

} // namespace

// The values of the row-th row into the cursor's edit buffer, posted; the
// edit is cancelled when a value does not fit or the row cannot be stored.
dbf::Result Staging::StoreRow(dbf::Cursor& c, const OutRow& row, size_t i, const std::string& table)
{
    std::string bad;
    for (const OutRow::Value& v : row.values) {
        const dbf::Field f = c.FieldByName(v.field);
        if (!f) {
            bad = v.field;
            break;
        }
        bool ok = true;
        const bool text = f.Type() == dbf::FieldType::Character || f.Type() == dbf::FieldType::Memo;
        // Text longer than a character field is noted in shortened_ when the row has an origin to
        // name, and still handed to SetAsString. The note prefers the source field's name, v.from,
        // over the target's.
        if (const std::string* s = std::get_if<std::string>(&v.value)) {
            if (f.Type() == dbf::FieldType::Character && s->size() > static_cast<size_t>(f.Size()) && !row.origin.empty())
                shortened_.push_back(row.origin + ", " + (v.from.empty() ? v.field : v.from));
            ok = f.SetAsString(*s);
        } else if (const int64_t* n = std::get_if<int64_t>(&v.value)) {
            // A number going into a text field is checked for length first, as cutting digits
            // would change its value: 12345 into a field of 4 is refused, not stored as 1234.
            const std::string digits = std::to_string(*n);
            ok = text ? static_cast<int>(digits.size()) <= f.Size() && f.SetAsString(digits) : f.SetAsInteger(*n);
        } else {
            const double d = std::get<double>(v.value);
            const std::string digits = dbf::FormatNumber(d);
            ok = text ? static_cast<int>(digits.size()) <= f.Size() && f.SetAsString(digits) : f.SetAsFloat(d);
        }
        if (!ok) {
            bad = v.field;
            break;
        }
    }
    if (!bad.empty()) {
        c.Cancel();
        return dbf::Result::Fail(FormattedMessage(host_, "SIntercNoCabe", "%s, fila %d: el valor de %s no cabe en la tabla.",
                                                  table, static_cast<int64_t>(i + 1), bad));
    }
    // The reason is fetched before Cancel so that the cancel cannot replace it. A specific error
    // code is passed on; the general code Other gets a message naming the table.
    if (!c.Post()) {
        const dbf::Result why = c.LastResult();
        c.Cancel();
        if (why.code() != dbf::ErrorCode::Other)
            return why;
        return dbf::Result::Fail(FormattedMessage(host_, "SIntercNoGuarda", "%s: no se puede guardar una fila.", table));
    }
    return {};
}

// Replaces the tags asked for earlier and does nothing for an unknown path. The tags are used when
// Commit writes the index, so this may come before or after the rows are filled in.
void Staging::IndexWith(const std::string& staged, std::vector<dbf::IndexDef> tags)
{
    if (Staged* s = Find(staged))
        s->tags = std::move(tags);
}

// Stops at the first row that cannot be stored. Rows appended before it remain in the staged copy,
// so after a failure the caller should abandon the staging and not commit it.
dbf::Result Staging::Append(const std::string& staged, const std::vector<OutRow>& rows)
{
    if (Staged* s = Find(staged); s && !rows.empty())
        s->rowsChanged = true;
    const fs::path p(staged);
    const std::string table = StagedTableName(p);
    dbf::Cursor c(engine_, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return r;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!c.Append())
            return dbf::Result::Fail(FormattedMessage(host_, "SIntercNoGuarda", "%s: no se puede guardar una fila.", table));
        if (dbf::Result r = StoreRow(c, rows[i], i, table); !r)
            return r;
    }
    return {};
}

// Calls edit once per row with its position from 0 in cursor order; nullopt leaves the row alone.
// The position advances for skipped rows too, so it can match rows read in the same order
// elsewhere.
dbf::Result Staging::Update(const std::string& staged, const std::function<std::optional<OutRow>(size_t)>& edit)
{
    const fs::path p(staged);
    const std::string table = StagedTableName(p);
    dbf::Cursor c(engine_, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return r;
    size_t i = 0;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next(), ++i) {
        const std::optional<OutRow> row = edit(i);
        if (!row)
            continue;
        // Field names are noted even if the value written equals the old one, and may repeat.
        // IndexStillHolds compares them with the words of the tag expressions; a field missing
        // from this list could leave a stale index in use.
        if (Staged* s = Find(staged)) {
            for (const OutRow::Value& v : row->values)
                s->fieldsChanged.push_back(v.field);
        }
        if (!c.Edit())
            return dbf::Result::Fail(FormattedMessage(host_, "SIntercNoGuarda", "%s: no se puede guardar una fila.", table));
        if (dbf::Result r = StoreRow(c, *row, i, table); !r)
            return r;
    }
    return {};
}

dbf::Result Staging::DeleteRows(const std::string& staged, const std::function<bool(dbf::Cursor&)>& doomed)
{
    const fs::path p(staged);
    dbf::Cursor c(engine_, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return r;
    // Record numbers are gathered in a first pass and deleted in a second, so the walk through the
    // table does not depend on rows vanishing under the cursor.
    std::vector<std::uint32_t> rows;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        if (doomed(c))
            rows.push_back(static_cast<std::uint32_t>(c.RecNo()));
    }
    if (Staged* s = Find(staged); s && !rows.empty())
        s->rowsChanged = true;
    for (std::uint32_t rec : rows) {
        if (!c.GotoRecNo(rec) || !c.Delete())
            return dbf::Result::Fail(FormattedMessage(host_, "SIntercNoBorra", "%s: no se puede borrar una fila.",
                                                      StagedTableName(p)));
    }
    return {};
}

namespace {

// The words of a key expression: field names and function names.
std::vector<std::string> ExpressionWords(std::string_view expression)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank closes the last word. "UPPER(ABREV)+CURSO" gives UPPER, ABREV and CURSO; a
    // function name that happens to equal a changed field costs no more than an unneeded rebuild.
    for (char c : std::string(expression) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// The other program's index beside a target still matches the new table:
// its header promised it, no row was added or deleted, and no tag names a
// field that was rewritten.
bool IndexStillHolds(const std::string& target, const std::string& index, bool rowsChanged,
                     const std::vector<std::string>& fieldsChanged)
{
    if (rowsChanged)
        return false;
    // The mark is read from the old target and not from the staged copy, where CopyTableBytes has
    // already cleared it.
    const std::optional<std::string> table = ReadWholeFile(target);
    if (!table || table->size() <= 28 || (*table)[28] == '\0')
        return false;
    const std::optional<std::string> bytes = ReadWholeFile(index);
    if (!bytes)
        return false;
    const std::optional<std::vector<IndexTag>> tags = IndexTags(*bytes);
    if (!tags)
        return false;
    for (const IndexTag& tag : *tags) {
        for (const std::string& word : ExpressionWords(tag.def.expression)) {
            for (const std::string& changed : fieldsChanged) {
                if (dbf::SameName(word, changed))
                    return false;
            }
        }
    }
    return true;
}

// Byte 28 of `target`'s header put into the table file `path`.
dbf::Result CopyProductionIndexMark(const std::string& path, const std::string& target)
{
    // Both files are read whole and must reach byte 28; the target has to be read before Commit
    // replaces it.
    const std::optional<std::string> from = ReadWholeFile(target);
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!from || !bytes || from->size() <= 28 || bytes->size() <= 28)
        return dbf::Result::Fail(dbf::ErrorCode::ReadFailed, path, {}, "cannot read " + path);
    (*bytes)[28] = (*from)[28];
    if (!AtomicWriteFile(path, *bytes))
        return dbf::Result::Fail(dbf::ErrorCode::WriteFailed, path, {}, "cannot write " + path);
    return {};
}

// The index file of a table: its name with the extension ".MDX", in
// capitals when the table's extension is.
std::string IndexPathFor(const std::string& table)
{
    const std::string ext = fs::path(table).extension().string();
    const bool capitals = !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back()));
    return ChangeFileExt(table, capitals ? ".MDX" : ".mdx");
}

// A name beside `target` that no file has: "<dir>/.<name>.<tag>-N".
std::string FreeSibling(const std::string& target, std::string_view tag)
{
    const fs::path p(target);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const fs::path candidate =
            p.parent_path() / ("." + p.filename().string() + "." + std::string(tag) + "-" + std::to_string(n));
        // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
        // For soluc.dbf and the tag zw-nuevo the first try is ".soluc.dbf.zw-nuevo-1".
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate.string();
    }
}

} // namespace

// Works in three stages: check the staged files and target folders, write the new tables and
// indexes under temporary names, then rename them over their targets. Failures in the first two
// stages leave the targets untouched; one in the third has undo put back what was replaced. Staged
// files are copied, not moved, and staged_ is cleared on success alone.
dbf::Result Staging::Commit()
{
    std::error_code ec;
    for (const Staged& s : staged_) {
        if (!fs::is_regular_file(s.staged, ec))
            return dbf::Result::Fail(FormattedMessage(host_, "SIntercFaltaCopia", "Falta la copia preparada de %s.",
                                                      Utf8ToCp1252(s.target)));
        const fs::path folder = fs::path(s.target).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return dbf::Result::Fail(FormattedMessage(host_, "SIntercSinCarpeta", "No existe la carpeta %s.",
                                                      Utf8ToCp1252(folder.string())));
    }

    // One file to put in place, a table or an index. A non-empty temp or backup is a file undo
    // still has to deal with; index is an old index file to delete after success, and empty when
    // there is none or it must stay.
    struct Step {
        std::string target, temp, backup, index;
        bool replaced = false;
    };
    std::vector<Step> steps;
    auto undo = [&]() {
        // Goes backwards, so the last replacement is reversed first. A replaced step with a backup
        // gets its old file renamed back; without one the target did not exist before and is
        // removed. An unreplaced step loses its backup link, its target being still the old file.
        // Errors are ignored because the original failure is the one to report.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            std::error_code e;
            if (it->replaced) {
                if (!it->backup.empty())
                    fs::rename(it->backup, it->target, e);
                else
                    fs::remove(it->target, e);
            } else if (!it->backup.empty()) {
                fs::remove(it->backup, e);
            }
            if (!it->temp.empty())
                fs::remove(it->temp, e);
        }
    };

    // Every table is written beside its target first ...
    for (const Staged& s : staged_) {
        Step step;
        step.target = ResolvePathForWriting(s.target);
        if (step.target.empty())
            step.target = s.target;
        // The new file is placed in the target's own folder so that the later rename stays within
        // one folder and can replace the target in one step.
        step.temp = FreeSibling(step.target, "zw-nuevo");
        step.index = FindPathNoCase(ChangeFileExt(step.target, ".mdx"));
        // Pushed before the copy is made, so undo also removes a temporary file from a copy that
        // fails. The local step keeps its own index path, which is needed below after the stored
        // one has been cleared.
        steps.push_back(step);
        if (dbf::Result r = CopyTableBytes(steps.back().temp, s.staged); !r) {
            undo();
            return r;
        }
        // The old index can stay if it still fits. The temporary table then needs the mark back
        // that copying cleared, and the index path is cleared so that the last loop does not
        // delete the file.
        if (!step.index.empty() && IndexStillHolds(step.target, step.index, s.rowsChanged, s.fieldsChanged)) {
            if (dbf::Result r = CopyProductionIndexMark(steps.back().temp, step.target); !r) {
                undo();
                return r;
            }
            steps.back().index.clear();
            continue;
        }
        // The index written again for the new rows: the tags its readers
        // need and those of the index that was there.
        std::vector<dbf::IndexDef> tags = s.tags;
        bool buildable = true;
        if (!step.index.empty()) {
            const std::optional<std::string> bytes = ReadWholeFile(step.index);
            const std::optional<std::vector<IndexTag>> old = bytes ? IndexTags(*bytes) : std::nullopt;
            // An old index that cannot be read or parsed counts as not buildable, since its tags
            // would be lost without notice in a rebuilt one.
            buildable = old.has_value();
            for (const IndexTag& tag : old.value_or(std::vector<IndexTag>{})) {
                buildable = buildable && tag.buildable;
                // On equal names the tag requested through IndexWith wins over the old definition.
                const bool named = std::any_of(tags.begin(), tags.end(),
                                               [&](const dbf::IndexDef& d) { return dbf::SameName(d.name, tag.def.name); });
                if (!named)
                    tags.push_back(tag.def);
            }
        }
        // No index is written in this case. The temporary table has its mark cleared already, and
        // the old index path stays in the step so that the outdated file is deleted at the end.
        if (tags.empty() || !buildable)
            continue;
        Step index;
        index.target = step.index.empty() ? IndexPathFor(step.target) : step.index;
        index.temp = FreeSibling(index.target, "zw-nuevo");
        // The new index will be renamed over this same path, so the table's step must not delete
        // it afterwards; the final loop would otherwise remove the index just written.
        steps.back().index.clear();
        steps.push_back(index);
        // The index step was just pushed, so its table is the one before it. The index is built
        // from the temporary table, whose rows are the new ones.
        if (!dbf::WriteProductionIndex(steps[steps.size() - 2].temp, index.temp, tags)) {
            // A tag on a field this program cannot key (a number, a date):
            // the table goes without an index, and names none.
            std::error_code e;
            fs::remove(index.temp, e);
            steps.pop_back();
            // The old index does not match the new table either, so its path goes back into the
            // table's step for deletion at the end.
            steps.back().index = step.index;
            if (dbf::Result r = ClearProductionIndexMark(steps.back().temp); !r) {
                undo();
                return r;
            }
        }
    }
    // ... then each replaces its target; the old file is kept under another
    // name until all of them are in place.
    for (Step& step : steps) {
        // A second hard link keeps the old contents reachable while the target name stays in place
        // until the rename replaces it. On a file system without hard links this step fails and so
        // does the commit.
        if (fs::exists(fs::symlink_status(step.target, ec))) {
            step.backup = FreeSibling(step.target, "zw-antes");
            fs::create_hard_link(step.target, step.backup, ec);
            if (ec) {
                // No link was made, so the name is cleared to keep undo from acting on it. The
                // reason is taken before undo runs.
                step.backup.clear();
                const std::string reason = ec.message();
                undo();
                return dbf::Result::Fail(dbf::ErrorCode::WriteFailed, step.target, reason,
                                         "cannot write " + step.target + ": " + reason);
            }
        }
        fs::rename(step.temp, step.target, ec);
        if (ec) {
            const std::string reason = ec.message();
            undo();
            return dbf::Result::Fail(dbf::ErrorCode::WriteFailed, step.target, reason,
                                     "cannot write " + step.target + ": " + reason);
        }
        // The temporary name is gone after the rename. These two lines tell undo to restore or
        // remove the target and not to look for a temporary file.
        step.temp.clear();
        step.replaced = true;
    }
    // From here the exchange has succeeded, so failures to delete backups or outdated indexes are
    // ignored; at worst a leftover file remains.
    for (const Step& step : steps) {
        if (!step.backup.empty())
            fs::remove(step.backup, ec);
        if (!step.index.empty())
            fs::remove(step.index, ec);
    }
    // Forgets the staged tables, so a second Commit finds nothing to do. Their files stay in the
    // working folder until the destructor.
    staged_.clear();
    return {};
}

// ---- Seams and messages ---------------------------------------------------------------------------

ImportSteps& ImportSteps::Null()
{
    // Built on the first call and shared by the callers, so a change made through the reference is
    // seen by the others.
    static ImportSteps steps;
    return steps;
}

// Needs m.host to be set. The detail goes on a line of its own and is left out when the failure
// has no text.
void ReportExchangeFailure(Model& m, const dbf::Result& failure)
{
    std::string text = MessageText(*m.host, "SErrIntercambio", "No se ha podido completar el intercambio de datos.");
    const std::string detail = DbfErrorText(*m.host, failure);
    if (!detail.empty())
        text += "\n" + detail;
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

// Moves the current data into held_ and gives m a fresh allocation under the same parameters. If
// allocation fails, the data are moved back before the message is shown, and held_ is left empty
// as the sign that nothing is held.
HeldDataSet::HeldDataSet(Model& m) : m_(m), held_(std::make_unique<Model>(std::move(m)))
{
    // What is left in `m` after the move is all but its tables.
    const SavedParameters parameters(m);
    if (!AllocateModel(m)) {
        m = std::move(*held_);
        held_.reset();
        m.host->ShowOutOfMemory("EN INTERCAMBIO");
        return;
    }
    // Saved before AllocateModel and written back after it, so the new data set starts with the
    // same parameters whatever the allocation did to them.
    parameters.Restore(m);
    ResetSessions(m, 1);
}

// Does not restore: without a call to Restore the held data are discarded and the model keeps the
// new set.
HeldDataSet::~HeldDataSet() = default;

// Replaces whatever the model holds now with the data set aside. A second call, or one after a
// failed allocation, does nothing.
void HeldDataSet::Restore()
{
    if (!held_)
        return;
    m_ = std::move(*held_);
    held_.reset();
}

// A parameter added to this list must also be added to Restore, or it would be saved and then
// lost.
SavedParameters::SavedParameters(const Model& m)
    : Days(m.Days), Periods(m.Periods), MaxHorasDia(m.MaxHorasDia), MinHorasDia(m.MinHorasDia),
      BlockCount(m.BlockCount), Cortes(m.Cortes), BlockBounds(m.BlockBounds), MediasHoras(m.MediasHoras),
      SesionesMitadHora(m.SesionesMitadHora), PrGrAs(m.PrGrAs), ProfIndet(m.ProfIndet), AulaIndet(m.AulaIndet),
      ConexFlex(m.ConexFlex), MacrosPref(m.MacrosPref), NoNuevosNomasgProfGrupAula(m.NoNuevosNomasgProfGrupAula),
      AulasAlter(m.AulasAlter), UsarBandas(m.UsarBandas), UsarNombresAsig(m.UsarNombresAsig)
{
    // Both arrays are copied as one flat run from their first element. The sizeof counts bytes, so
    // the second copy is right as long as DayNames has elements of one byte.
    periodTexts.assign(&m.PeriodTexts[0][0], &m.PeriodTexts[0][0] + TimeFrames * PeriodRowsPerFrame);
    dayNames.assign(&m.DayNames[0][0], &m.DayNames[0][0] + sizeof m.DayNames);
}

void SavedParameters::Restore(Model& m) const
{
    m.Days = Days;
    m.Periods = Periods;
    m.MaxHorasDia = MaxHorasDia;
    m.MinHorasDia = MinHorasDia;
    m.BlockCount = BlockCount;
    m.Cortes = Cortes;
    m.BlockBounds = BlockBounds;
    m.MediasHoras = MediasHoras;
    m.SesionesMitadHora = SesionesMitadHora;
    m.PrGrAs = PrGrAs;
    m.ProfIndet = ProfIndet;
    m.AulaIndet = AulaIndet;
    m.ConexFlex = ConexFlex;
    m.MacrosPref = MacrosPref;
    m.NoNuevosNomasgProfGrupAula = NoNuevosNomasgProfGrupAula;
    m.AulasAlter = AulasAlter;
    m.UsarBandas = UsarBandas;
    m.UsarNombresAsig = UsarNombresAsig;
    // Writes back as many elements as the constructor took, so the sizes agree with the model's
    // arrays without a check.
    std::copy(periodTexts.begin(), periodTexts.end(), &m.PeriodTexts[0][0]);
    std::memcpy(&m.DayNames[0][0], dayNames.data(), dayNames.size());
}

} // namespace zw
