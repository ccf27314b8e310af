#pragma once

// The exchange tables: the folders they live in, every table with the fields
// this program reads or writes and who writes and reads it, and the pieces
// every import and export shares:
//
//   - `SourceTable`: a whole table of another program read into memory, its
//     required fields checked, its values kept as texts and converted only
//     through the checked readers below;
//   - `Staging`: the tables an operation writes are built in a private
//     folder first and copied over their targets only when every one of them
//     was written whole, so that a failure leaves every target as it was;
//   - the byte copy of a table, which never carries an index file along and
//     clears the production-index mark of the copy.
//
// Texts are Windows-1252 bytes as the tables hold them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

// ---- Folders ------------------------------------------------------------------

struct ExchangeFolders {
    std::string start;     // the working tables
    std::string exchange;  // the configured exchange folder (ZTEMP under the start folder by default)
    std::string exportTo;  // <start>/Export
    std::string import;    // <start>/Import

    static ExchangeFolders Of(const DataMod& dm);
};

inline constexpr std::string_view kExportFolderName = "Export";

// ---- The tables -----------------------------------------------------------------

enum class ExchangeFolder { Exchange, Export, Import };

// Who writes and who reads a table.
enum ExchangeParty : uint32_t {
    kConverter = 1,        // the converter programs of the management systems
    kGroupOrganiser = 2,   // the group organiser
    kExportAdds = 4,       // the export appends missing rows / updates rows
    kExportWrites = 8,     // the export writes the whole table
    kTableImport = 16,     // the exchange-table import
    kGroupImport = 32,     // the group-organiser import
    kDataFrame = 64,       // the data-entry frame
    kOutsideReaders = 128, // anybody who reads dBase files
    kImportFolderImport = 256,
    kImportWizardDeletes = 512,
};

enum class ReadAs { Text, Integer, Number, Logical };

struct ExchangeField {
    std::string_view name;
    ReadAs readAs;
    bool optional;
};

struct ExchangeTableInfo {
    std::string_view file;        // file name as the program names it
    ExchangeFolder folder;
    uint32_t writers;
    uint32_t readers;
    std::span<const ExchangeField> fields;
    std::string_view indexTag;    // "" none
};

// Every exchange table, in the order the tables are described.
std::span<const ExchangeTableInfo> ExchangeTables();
// The table of that file name (any case) in that folder, or null.
const ExchangeTableInfo* FindExchangeTable(ExchangeFolder folder, std::string_view file);
// The names of the required fields of a table (for SourceTable::Load).
std::vector<std::string> RequiredFields(const ExchangeTableInfo& table);

inline constexpr std::string_view kAsigNomt = "AsigNomt.DBF";
inline constexpr std::string_view kGrupost = "GRUPOST.DBF";
inline constexpr std::string_view kProft = "proft.DBF";
inline constexpr std::string_view kAulat = "AULAT.DBF";
inline constexpr std::string_view kAsigt = "ASIGT.DBF";
inline constexpr std::string_view kDiasHorast = "DIASHORAST.DBF";
inline constexpr std::string_view kTipgrup = "TIPGRUP.DBF";
inline constexpr std::string_view kConex = "CONEX.DBF";
inline constexpr std::string_view kAsigcurt = "ASIGCURT.DBF";
inline constexpr std::string_view kSoluc = "SOLUC.DBF";
inline constexpr std::string_view kMatib = "MATIB.DBF";

// ---- Paths -----------------------------------------------------------------------

// The existing file `name` in `folder`, whatever its case; "" when there is
// none, and "" for a name that would lead out of the folder (a separator,
// "..", a NUL).
std::string FileInFolder(const std::string& folder, std::string_view name);
// True for a plain file name that stays inside the folder it is joined to.
bool PlainFileName(std::string_view name);

// ---- Reading a table of another program ------------------------------------------

class SourceTable {
public:
    // Reads the whole table `file` of `folder`. A missing file gives an empty
    // table whose Exists() is false. A damaged file, or one that lacks a
    // field of `required`, fails with a message naming the table.
    dbf::Result Load(const std::string& folder, std::string_view file, const std::vector<std::string>& required);

    bool Exists() const { return exists_; }
    const std::string& Name() const { return name_; }
    size_t Rows() const { return rows_.size(); }
    bool Has(std::string_view field) const;
    // The text of a field as the table engine shows it ("" for a field the
    // table lacks).
    const std::string& Text(size_t row, std::string_view field) const;

    // The checked readers record the first failure (table, row, field and
    // value) and answer 0; Error() tells whether one occurred.
    // A whole number: digits with blanks around (a number with a fraction is
    // cut toward zero); blank counts as 0.
    int64_t Integer(size_t row, std::string_view field);
    // A number in plain decimal notation; blank counts as 0.
    double Number(size_t row, std::string_view field);
    // "True"/"T"/"Y" and the like; blank is false.
    bool Logical(size_t row, std::string_view field);
    const std::string& Error() const { return error_; }
    void Fail(size_t row, std::string_view field, std::string_view why);

private:
    int Column(std::string_view field) const;
    bool exists_ = false;
    std::string name_;
    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    std::string error_;
};

// The number a text holds (blanks around it allowed); nothing when it is
// not a number. Blank gives 0.
std::optional<double> ReadNumberText(std::string_view text);

// ---- Writing tables through a staging folder -------------------------------------

// One value of a row to be written.
using CellValue = std::variant<std::string, int64_t, double>;
struct OutRow {
    std::vector<std::pair<std::string, CellValue>> values;
    OutRow& Set(std::string field, CellValue v)
    {
        values.emplace_back(std::move(field), std::move(v));
        return *this;
    }
};

class Staging {
public:
    // A private folder beside the start folder's files; removed with the
    // object.
    explicit Staging(const std::string& startFolder);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    bool Ready() const { return !folder_.empty(); }
    dbf::Engine& Engine() { return engine_; }

    // A staged table that will replace `target` (a full path): created empty
    // with `def`. Returns the staged path ("" on failure, with the reason in
    // the result).
    dbf::Result Create(const std::string& target, const dbf::TableDef& def, std::string* staged);
    // A staged byte copy of the existing file `source` that will replace
    // `target`; `empty` drops its rows.
    dbf::Result CopyOf(const std::string& source, const std::string& target, bool empty, std::string* staged);

    // Appends the rows to a staged table. Fails on the first value that
    // does not fit.
    dbf::Result Append(const std::string& staged, const std::vector<OutRow>& rows);
    // Rewrites rows of a staged table: `edit(row)` gives the values of the
    // row-th row in file order (nothing: the row stays as it is).
    dbf::Result Update(const std::string& staged, const std::function<std::optional<OutRow>(size_t)>& edit);
    // Deletes every row of a staged table for which `doomed` is true.
    dbf::Result DeleteRows(const std::string& staged, const std::function<bool(dbf::Cursor&)>& doomed);

    // Copies every staged table over its target (each replaced whole, and
    // the index file of the same name beside it removed, as none is kept in
    // step). Nothing is copied unless every staged table is there.
    dbf::Result Commit();

private:
    std::string NewStagedPath(const std::string& target);
    std::string folder_;
    dbf::Engine engine_;
    std::vector<std::pair<std::string, std::string>> staged_; // (staged, target)
    int counter_ = 0;
};

// Copies a table file byte for byte and clears the production-index mark of
// the copy (no index file goes with it).
dbf::Result CopyTableBytes(const std::string& destination, const std::string& source);
// Clears byte 28 (the production-index mark) of a .dbf file in place.
dbf::Result ClearProductionIndexMark(const std::string& path);

// ---- What the exchanges ask of a person --------------------------------------

// The general-parameters dialog, shown while an import runs. The default
// accepts the parameters as they are.
class ImportSteps {
public:
    virtual ~ImportSteps() = default;
    // Shows the dialog over the model's parameters (days, periods, breaks,
    // half periods, time frames, period texts) until it accepts them; false
    // when the user cancelled, and then the import stops with the model as
    // it was before the import.
    virtual bool EditGeneralParameters(Model&) { return true; }

    static ImportSteps& Null();
};

enum class ExchangeResult { Done, Cancelled, Failed };

// Shows "the exchange could not be completed" with `detail` under the
// warning caption.
void ReportExchangeFailure(Model& m, std::string_view detail);

// The model's parameters that an import sets before the general-parameters
// dialog, saved so that a cancelled import gives them back.
struct SavedParameters {
    explicit SavedParameters(const Model& m);
    void Restore(Model& m) const;

    int32_t Days, Periods, MaxHorasDia, MinHorasDia, BlockCount;
    std::array<int32_t, 6> Cortes;
    std::array<int32_t, 10> BlockBounds;
    int32_t MediasHoras, SesionesMitadHora, PrGrAs, ProfIndet, AulaIndet, ConexFlex, MacrosPref,
        NoNuevosNomasgProfGrupAula, AulasAlter, UsarBandas, UsarNombresAsig;
    std::vector<PeriodRow> periodTexts;
    std::vector<char> dayNames;
};

} // namespace zw
