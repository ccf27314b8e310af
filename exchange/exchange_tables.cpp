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
#include "platform/files.h"
#include "tables/data_module.h"

namespace zw {

namespace fs = std::filesystem;

// ---- Folders ----------------------------------------------------------------------

ExchangeFolders ExchangeFolders::Of(const DataMod& dm)
{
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
constexpr ExchangeField kNoFields[] = {{"", Text, true}};

constexpr uint32_t kExport = kExportAdds;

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
    {kSoluc, ExchangeFolder::Exchange, kExportWrites, kConverter, kSolucFields, "ASIG"},
    {kMatib, ExchangeFolder::Exchange, kConverter, kDataFrame | kImportWizardDeletes, kMatibFields, "ABREV"},
    {"soluc.dbf", ExchangeFolder::Export, kExportWrites, kOutsideReaders, kSolucFields, "ASIG"},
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

const ExchangeTableInfo* FindExchangeTable(ExchangeFolder folder, std::string_view file)
{
    for (const ExchangeTableInfo& t : kTables) {
        if (t.folder == folder && dbf::SameName(t.file, file))
            return &t;
    }
    return nullptr;
}

std::vector<std::string> RequiredFields(const ExchangeTableInfo& table)
{
    std::vector<std::string> names;
    for (const ExchangeField& f : table.fields) {
        if (!f.optional)
            names.emplace_back(f.name);
    }
    return names;
}

// ---- Paths ------------------------------------------------------------------------------

bool PlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

std::string FileInFolder(const std::string& folder, std::string_view name)
{
    if (!PlainFileName(name) || folder.empty())
        return {};
    const std::string found = FindPathNoCase((fs::path(folder) / std::string(name)).string());
    std::error_code ec;
    if (found.empty() || !fs::is_regular_file(found, ec))
        return {};
    return found;
}

// ---- Source tables ------------------------------------------------------------------------

std::optional<double> ReadNumberText(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    if (a == b)
        return 0.0;
    const std::optional<double> v = dbf::ParseNumber(text.substr(a, b - a));
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

dbf::Result SourceTable::Load(const std::string& folder, std::string_view file, const std::vector<std::string>& required)
{
    exists_ = false;
    name_ = std::string(file);
    fields_.clear();
    rows_.clear();
    error_.clear();
    const std::string path = FileInFolder(folder, file);
    if (path.empty())
        return {};
    exists_ = true;
    dbf::Engine engine;
    const fs::path p(path);
    dbf::Cursor c(engine, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return dbf::Result::Fail(name_ + ": " + r.message());
    for (int i = 0; i < c.FieldCount(); ++i)
        fields_.push_back(dbf::UpperAscii(c.FieldDefAt(i).name));
    for (const std::string& f : required) {
        if (!Has(f)) {
            c.Close();
            return dbf::Result::Fail(name_ + ": no field " + f);
        }
    }
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        std::vector<std::string> row;
        row.reserve(fields_.size());
        for (int i = 0; i < c.FieldCount(); ++i)
            row.push_back(c.FieldAt(i).AsString());
        rows_.push_back(std::move(row));
    }
    c.Close();
    return {};
}

int SourceTable::Column(std::string_view field) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (dbf::SameName(fields_[i], field))
            return static_cast<int>(i);
    }
    return -1;
}

bool SourceTable::Has(std::string_view field) const { return Column(field) >= 0; }

const std::string& SourceTable::Text(size_t row, std::string_view field) const
{
    static const std::string empty;
    const int col = Column(field);
    if (col < 0 || row >= rows_.size())
        return empty;
    return rows_[row][static_cast<size_t>(col)];
}

void SourceTable::Fail(size_t row, std::string_view field, std::string_view why)
{
    if (!error_.empty())
        return;
    error_ = name_ + ", row " + std::to_string(row + 1) + ", " + std::string(field) + ": " + std::string(why);
}

double SourceTable::Number(size_t row, std::string_view field)
{
    const std::string& t = Text(row, field);
    const std::optional<double> v = ReadNumberText(t);
    if (!v) {
        Fail(row, field, "\"" + Cp1252ToUtf8(t) + "\" is not a number");
        return 0;
    }
    return *v;
}

int64_t SourceTable::Integer(size_t row, std::string_view field)
{
    const double v = Number(row, field);
    if (v > 2147483647.0 || v < -2147483648.0) {
        Fail(row, field, "number out of range");
        return 0;
    }
    return static_cast<int64_t>(std::trunc(v));
}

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
    Fail(row, field, "\"" + Cp1252ToUtf8(t) + "\" is not true or false");
    return false;
}

// ---- Byte copies -------------------------------------------------------------------------------

dbf::Result CopyTableBytes(const std::string& destination, const std::string& source)
{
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

// ---- Staging ----------------------------------------------------------------------------------------

Staging::Staging(const std::string& startFolder)
{
    std::error_code ec;
    fs::path base = startFolder.empty() ? fs::current_path(ec) : fs::path(startFolder);
    std::string tmpl = (base / ".zw-exchange-XXXXXX").string();
    std::vector<char> buffer(tmpl.begin(), tmpl.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        folder_ = buffer.data();
}

Staging::~Staging()
{
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string Staging::NewStagedPath(const std::string& target)
{
    std::string name = fs::path(target).filename().string();
    if (!PlainFileName(name))
        name = "table.dbf";
    return (fs::path(folder_) / ("t" + std::to_string(++counter_) + "_" + name)).string();
}

dbf::Result Staging::Create(const std::string& target, const dbf::TableDef& def, std::string* staged)
{
    staged->clear();
    if (!Ready())
        return dbf::Result::Fail("cannot create a working folder for the exchange");
    const std::string path = NewStagedPath(target);
    const fs::path p(path);
    if (dbf::Result r = engine_.CreateTable(p.parent_path().string(), p.filename().string(), def); !r)
        return r;
    staged_.emplace_back(path, target);
    *staged = path;
    return {};
}

dbf::Result Staging::CopyOf(const std::string& source, const std::string& target, bool empty, std::string* staged)
{
    staged->clear();
    if (!Ready())
        return dbf::Result::Fail("cannot create a working folder for the exchange");
    const std::string path = NewStagedPath(target);
    if (dbf::Result r = CopyTableBytes(path, source); !r)
        return r;
    if (empty) {
        const fs::path p(path);
        if (dbf::Result r = engine_.EmptyTable(p.parent_path().string(), p.filename().string()); !r)
            return r;
    }
    staged_.emplace_back(path, target);
    *staged = path;
    return {};
}

namespace {

std::string StagedTableName(const fs::path& p)
{
    const std::string name = p.filename().string();
    return name.substr(name.find('_') + 1);
}

// Puts the values of `row` into the edit buffer of `c`; the name of the
// first field that is missing or refuses its value, "" when all fit.
std::string PutValues(dbf::Cursor& c, const OutRow& row)
{
    for (const auto& [name, value] : row.values) {
        const dbf::Field f = c.FieldByName(name);
        if (!f)
            return name;
        bool ok = true;
        const bool text = f.Type() == dbf::FieldType::Character || f.Type() == dbf::FieldType::Memo;
        if (const std::string* s = std::get_if<std::string>(&value)) {
            ok = f.SetAsString(*s);
        } else if (const int64_t* n = std::get_if<int64_t>(&value)) {
            const std::string digits = std::to_string(*n);
            ok = text ? static_cast<int>(digits.size()) <= f.Size() && f.SetAsString(digits) : f.SetAsInteger(*n);
        } else {
            const double d = std::get<double>(value);
            const std::string digits = dbf::FormatNumber(d);
            ok = text ? static_cast<int>(digits.size()) <= f.Size() && f.SetAsString(digits) : f.SetAsFloat(d);
        }
        if (!ok)
            return name;
    }
    return {};
}

// The values of the row-th row into the cursor's edit buffer, posted; the
// edit is cancelled when a value does not fit or the row cannot be stored.
dbf::Result StoreRow(dbf::Cursor& c, const OutRow& row, size_t i, const std::string& table)
{
    if (const std::string bad = PutValues(c, row); !bad.empty()) {
        c.Cancel();
        return dbf::Result::Fail(table + ", row " + std::to_string(i + 1) + ": the value of " + bad
                                 + " does not fit the table");
    }
    if (!c.Post()) {
        const std::string why = c.LastError();
        c.Cancel();
        return dbf::Result::Fail(table + ": cannot store a row: " + why);
    }
    return {};
}

} // namespace

dbf::Result Staging::Append(const std::string& staged, const std::vector<OutRow>& rows)
{
    const fs::path p(staged);
    const std::string table = StagedTableName(p);
    dbf::Cursor c(engine_, p.parent_path().string(), p.filename().string());
    if (dbf::Result r = c.Open(); !r)
        return r;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!c.Append())
            return dbf::Result::Fail(table + ": cannot append a row: " + c.LastError());
        if (dbf::Result r = StoreRow(c, rows[i], i, table); !r)
            return r;
    }
    return {};
}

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
        if (!c.Edit())
            return dbf::Result::Fail(table + ": cannot edit a row: " + c.LastError());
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
    std::vector<std::uint32_t> rows;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        if (doomed(c))
            rows.push_back(static_cast<std::uint32_t>(c.RecNo()));
    }
    for (std::uint32_t rec : rows) {
        if (!c.GotoRecNo(rec) || !c.Delete())
            return dbf::Result::Fail(StagedTableName(p) + ": cannot delete a row: " + c.LastError());
    }
    return {};
}

dbf::Result Staging::Commit()
{
    std::error_code ec;
    for (const auto& [staged, target] : staged_) {
        if (!fs::is_regular_file(staged, ec))
            return dbf::Result::Fail("the staged copy of " + target + " is missing");
        const fs::path folder = fs::path(target).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return dbf::Result::Fail("the folder of " + target + " does not exist");
    }
    for (const auto& [staged, target] : staged_) {
        if (dbf::Result r = CopyTableBytes(target, staged); !r)
            return r;
        const std::string index = FindPathNoCase(ChangeFileExt(target, ".mdx"));
        if (!index.empty())
            fs::remove(index, ec);
    }
    staged_.clear();
    return {};
}

// ---- Seams and messages ---------------------------------------------------------------------------

ImportSteps& ImportSteps::Null()
{
    static ImportSteps steps;
    return steps;
}

void ReportExchangeFailure(Model& m, std::string_view detail)
{
    std::string text = MessageText(*m.host, "SErrIntercambio", "No se ha podido completar el intercambio de datos.");
    if (!detail.empty())
        text += "\n" + Utf8ToCp1252(detail);
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

SavedParameters::SavedParameters(const Model& m)
    : Days(m.Days), Periods(m.Periods), MaxHorasDia(m.MaxHorasDia), MinHorasDia(m.MinHorasDia),
      BlockCount(m.BlockCount), Cortes(m.Cortes), BlockBounds(m.BlockBounds), MediasHoras(m.MediasHoras),
      SesionesMitadHora(m.SesionesMitadHora), PrGrAs(m.PrGrAs), ProfIndet(m.ProfIndet), AulaIndet(m.AulaIndet),
      ConexFlex(m.ConexFlex), MacrosPref(m.MacrosPref), NoNuevosNomasgProfGrupAula(m.NoNuevosNomasgProfGrupAula),
      AulasAlter(m.AulasAlter), UsarBandas(m.UsarBandas), UsarNombresAsig(m.UsarNombresAsig)
{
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
    std::copy(periodTexts.begin(), periodTexts.end(), &m.PeriodTexts[0][0]);
    std::memcpy(&m.DayNames[0][0], dayNames.data(), dayNames.size());
}

} // namespace zw
