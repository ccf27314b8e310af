#pragma once

// Definitions shared by the dBase table layer: field and index definitions,
// table definitions and the result of an operation that may fail.
//
// Texts in the tables are Windows-1252 bytes; field names are ASCII.

#include <string>
#include <string_view>
#include <vector>

namespace zw::dbf {

// The names of the program's databases (aliases that point at folders).
inline constexpr std::string_view kAliasZentas = "Zentas";
inline constexpr std::string_view kAliasZentasPl = "ZentasPl";
inline constexpr std::string_view kAliasZentasDepart = "ZentasDepart";

// Physical field types. `Other` is a type this layer does not interpret (a
// binary field of another program): it reads as its raw bytes and cannot be
// written.
enum class FieldType {
    Character, // 'C'
    Numeric,   // 'N', with decimals
    Float,     // 'F', with decimals
    Logical,   // 'L'
    Date,      // 'D', YYYYMMDD
    Memo,      // 'M', text in the .dbt file beside the table
    Long,      // 'I' or '+' of level 7: 32-bit binary, read only as a number
    Double,    // 'O' of level 7: 64-bit binary, read only as a number
    Other,
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Character;
    int width = 0;
    int decimals = 0;
    char typeChar = 'C'; // the file's type letter (kept for `Other`)
};

// Helpers for the logical types the program's tables use.
FieldDef CharField(std::string name, int width);
FieldDef ShortIntField(std::string name);  // N(6,0)
FieldDef IntegerField(std::string name);   // N(11,0)
FieldDef FloatField(std::string name);     // N(20,4)
FieldDef NumericField(std::string name, int width, int decimals);
FieldDef LogicalField(std::string name);
FieldDef DateField(std::string name);
FieldDef MemoField(std::string name);

// An index tag kept in memory: a field name, or fields joined with '+'
// ("TURNO+NIVEL+CURSO+GRUPO"), ascending or descending.
struct IndexDef {
    std::string name;
    std::string expression;
    bool descending = false;
};

struct TableDef {
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
};

// What went wrong, for the callers that show it to the user in the
// program's language; `Other` failures carry only their message.
enum class ErrorCode {
    Other,
    NotFound,          // subject: the table's path
    NotRegular,        // subject: the path, which is a folder, a device or a pipe
    OpenFailed,        // subject: the file; detail: the system's reason
    ReadFailed,        // subject: the file; detail: the system's reason
    WriteFailed,       // subject: the file; detail: the system's reason
    InUse,             // subject: the table's path
    NoIndex,           // subject: the table's path; detail: the index name
    MemoMissing,       // subject: the table's path
    Full,              // subject: the table or memo file
    RowGone,           // subject: the table's path
    BadFilter,         // detail: what is wrong and where
    // A damaged table file (subject: its path; detail: the figures)
    DamagedTooShort,
    DamagedHeader,     // header length too small or past the end
    DamagedFieldList,  // no end mark, no fields, a field without a name
    DamagedFieldWidth, // a field of width 0 or fields past the record
    DamagedFieldCount, // more fields than a table may hold
    DamagedRowCount,   // the record count runs past the end of the file
};

// The outcome of an operation that may fail; the message says why, in
// English, for logs; the code and its subject let the callers show it in the
// user's language.
class Result {
public:
    Result() = default;
    static Result Fail(std::string message)
    {
        Result r;
        r.ok_ = false;
        r.message_ = std::move(message);
        return r;
    }
    static Result Fail(ErrorCode code, std::string subject, std::string detail, std::string message)
    {
        Result r = Fail(std::move(message));
        r.code_ = code;
        r.subject_ = std::move(subject);
        r.detail_ = std::move(detail);
        return r;
    }
    // The same failure with its subject named (a path put before a message
    // that did not name it).
    Result WithSubject(const std::string& subject) const
    {
        Result r = *this;
        r.subject_ = subject;
        r.message_ = subject + ": " + message_;
        return r;
    }
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }
    ErrorCode code() const { return code_; }
    const std::string& subject() const { return subject_; }
    const std::string& detail() const { return detail_; }

private:
    bool ok_ = true;
    ErrorCode code_ = ErrorCode::Other;
    std::string message_;
    std::string subject_;
    std::string detail_;
};

// ASCII case-insensitive comparison of names (fields, tags, aliases, files).
bool SameName(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view s);

} // namespace zw::dbf
