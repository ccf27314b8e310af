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

// The outcome of an operation that may fail; the message says why, in
// English, for logs and for the message box of the caller.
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
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

private:
    bool ok_ = true;
    std::string message_;
};

// ASCII case-insensitive comparison of names (fields, tags, aliases, files).
bool SameName(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view s);

} // namespace zw::dbf
