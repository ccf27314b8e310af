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
//     clears the production-index mark of the copy; the production index
//     that readers of a table need is written when it is put in place.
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
class Host;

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
    std::string_view indexTags;   // the tags of its production index, each on the field of its name ("A,B"); "" none
};

// Every exchange table, in the order the tables are described.
std::span<const ExchangeTableInfo> ExchangeTables();
// The table of that file name (any case) in that folder, or null.
const ExchangeTableInfo* FindExchangeTable(ExchangeFolder folder, std::string_view file);
// The tags of a table's production index.
std::vector<dbf::IndexDef> IndexTagsOf(const ExchangeTableInfo& table);
// The names of the required fields of a table (for SourceTable::Load).
std::vector<std::string> RequiredFields(const ExchangeTableInfo& table);
// The names of its optional fields.
std::vector<std::string> OptionalFields(const ExchangeTableInfo& table);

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
    // Reads the fields `required` (each must be there) and `optional` (where
    // the table has them) of every row of the table `file` of `folder`; the
    // other fields, memos above all, are not read. A text is read up to
    // kSourceTextLimit bytes. A missing file gives an empty table whose
    // Exists() is false. A damaged file, a folder or a pipe under the name,
    // a missing required field or a table too large for the memory fails
    // with a message (Windows-1252, through `host`) naming the table.
    dbf::Result Load(Host& host, const std::string& folder, std::string_view file,
                     const std::vector<std::string>& required, const std::vector<std::string>& optional = {});

    bool Exists() const { return exists_; }
    const std::string& Name() const { return name_; }
    size_t Rows() const { return rows_.size(); }
    // The table has the field (read or not).
    bool Has(std::string_view field) const;
    // The width of a character field, 0 for other types and missing fields.
    int Width(std::string_view field) const;
    // The text of a field as the table engine shows it ("" for a field that
    // was not read).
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
    // A code: refused (as a failure of the row) when it is longer than
    // `width`, the field a code is written to; two codes cut to one would
    // become one record.
    const std::string& Code(size_t row, std::string_view field, int width);
    // The first failure, "" when none.
    const std::string& Error() const { return error_; }
    // Records a failure of a row: `why` is Windows-1252 text.
    void Fail(size_t row, std::string_view field, std::string_view why);
    dbf::Result Checked() const { return error_.empty() ? dbf::Result{} : dbf::Result::Fail(error_); }

private:
    int Column(std::string_view field) const;
    Host* host_ = nullptr;
    bool exists_ = false;
    std::string name_;
    std::vector<std::string> fields_;
    std::vector<int> widths_;
    std::vector<int> read_;         // the column of each field among the values read, -1 not read
    std::vector<std::vector<std::string>> rows_;
    std::string error_;
};

// The longest text a source value is read to.
inline constexpr size_t kSourceTextLimit = 4096;

// The number a text holds (blanks around it allowed); nothing when it is
// not a number. Blank gives 0.
std::optional<double> ReadNumberText(std::string_view text);

// ---- Writing tables through a staging folder -------------------------------------

// One value of a row to be written.
using CellValue = std::variant<std::string, int64_t, double>;
struct OutRow {
    struct Value {
        std::string field;
        CellValue value;
        std::string from;   // the source field, for the note of a shortened text
    };
    std::vector<Value> values;
    // The source row ("AsigNomt.DBF, fila 3"); a text of such a row that is
    // cut to its field is noted. Rows without one are cut silently.
    std::string origin;
    OutRow& Set(std::string field, CellValue v, std::string from = {})
    {
        values.push_back(Value{std::move(field), std::move(v), std::move(from)});
        return *this;
    }
};

class Staging {
public:
    // A private folder beside the start folder's files; removed with the
    // object.
    Staging(Host& host, const std::string& startFolder);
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
    // does not fit; a text longer than its field is cut (and noted when the
    // row names its origin).
    dbf::Result Append(const std::string& staged, const std::vector<OutRow>& rows);
    // Rewrites rows of a staged table: `edit(row)` gives the values of the
    // row-th row in file order (nothing: the row stays as it is).
    dbf::Result Update(const std::string& staged, const std::function<std::optional<OutRow>(size_t)>& edit);
    // Deletes every row of a staged table for which `doomed` is true.
    dbf::Result DeleteRows(const std::string& staged, const std::function<bool(dbf::Cursor&)>& doomed);
    // The staged table goes in place with a production index of these tags
    // (those its readers open it with) beside it.
    void IndexWith(const std::string& staged, std::vector<dbf::IndexDef> tags);

    // The texts cut to their fields so far: "AsigNomt.DBF, fila 3, NOMBRE".
    const std::vector<std::string>& Shortened() const { return shortened_; }

    // Puts every staged table in place of its target together: each is
    // first copied to a temporary file beside its target, and only when
    // all of them were written are they renamed over the targets (a failed
    // rename puts back the targets already replaced). On failure the
    // temporary files are removed and no target has changed.
    //
    // The index file of another program beside a target stays, with the
    // table's mark that names it, when the rows were only rewritten in place
    // in fields that none of its tags names: its keys and record numbers
    // still hold. Otherwise the production index is written again for the
    // new rows, with the tags of IndexWith and those of the index file that
    // was there; when one of those cannot be built, the index file is
    // removed and the new table names none.
    dbf::Result Commit();

private:
    std::string NewStagedPath(const std::string& target);
    dbf::Result StoreRow(dbf::Cursor& c, const OutRow& row, size_t i, const std::string& table);
    Host& host_;
    std::string folder_;
    dbf::Engine engine_;
    struct Staged {
        std::string staged, target;
        bool rowsChanged = false;                 // rows added, deleted, or a new table
        std::vector<std::string> fieldsChanged;   // fields rewritten in place
        std::vector<dbf::IndexDef> tags;          // the tags its readers need
    };
    Staged* Find(const std::string& staged);
    std::vector<Staged> staged_;
    std::vector<std::string> shortened_;
    int counter_ = 0;
};

// Copies a table file byte for byte and clears the production-index mark of
// the copy (no index file goes with it).
dbf::Result CopyTableBytes(const std::string& destination, const std::string& source);
// Clears byte 28 (the production-index mark) of a .dbf file in place.
dbf::Result ClearProductionIndexMark(const std::string& path);
// A tag of a dBase IV index file: its name, key expression and order, and
// whether this program can build it again (a key of character fields, not
// unique).
struct IndexTag {
    dbf::IndexDef def;
    bool buildable = false;
};
// The tags of a dBase IV index file (its bytes); nothing when they cannot
// be read.
std::optional<std::vector<IndexTag>> IndexTags(std::string_view mdx);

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

// Shows "the exchange could not be completed" with the failure (a failure
// of the dBase layer in the user's language) under the warning caption.
void ReportExchangeFailure(Model& m, const dbf::Result& failure);

// The data set in memory put aside while an import or a merge builds a new
// one in the same model. The model is left empty, as emptying it leaves it:
// its days, periods, breaks, options, texts of days and periods and
// settings stay. Restore() gives the data set back whole, tables, grids and
// flags; otherwise it is dropped with the object.
class HeldDataSet {
public:
    explicit HeldDataSet(Model& m);
    ~HeldDataSet();
    HeldDataSet(const HeldDataSet&) = delete;
    HeldDataSet& operator=(const HeldDataSet&) = delete;
    // False when there was no memory for the empty model (it is then the
    // data set as it was, and nothing is held).
    bool Held() const { return held_ != nullptr; }
    void Restore();

private:
    Model& m_;
    std::unique_ptr<Model> held_;
};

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
