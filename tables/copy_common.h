#pragma once

// Pieces shared by the copies between the model and the working tables:
// state words raised for the length of a scope, controls switched off for a
// scope, walks over a snapshot of a cursor's rows, the colour and style
// rules, the condition-grid split into CUAD1 and CUAD2, and the conversions
// of number columns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

// Sets a variable to a value for the life of the object and then gives it
// back the value it had, on every way out of the scope.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = value; }
    ~ScopedValue() { variable_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};

// Raises a state word for the life of the object and then gives it back the
// value it had, so that a word a caller raised stays raised.
class ScopedFlag : public ScopedValue<int32_t> {
public:
    explicit ScopedFlag(int32_t& flag) : ScopedValue(flag, 1) {}
};

// Keeps a cursor's data-aware controls disabled for the life of the object.
class ControlsOff {
public:
    explicit ControlsOff(dbf::Cursor& c) : c_(c) { c_.DisableControls(); }
    ~ControlsOff() { c_.EnableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    dbf::Cursor& c_;
};

// The record numbers of the rows a cursor shows, in its current order, taken
// once: a walk over them visits every row once, whatever the visit changes
// in the keys of the order.
std::vector<uint32_t> RowSnapshot(const dbf::Cursor& c);

// Empties the file of the closed cursor `t` (every cursor on the file must be
// closed) and opens `t` again, for a copy that writes every row anew.
dbf::Result OpenEmptied(DataMod& dm, dbf::Cursor& t);

// Success when a cursor about to be read into the model is open and its
// pending edit is stored; otherwise "<table> is not open" or "<row> being
// edited cannot be stored: <reason>". A pending edit that cannot be stored
// would leave every row out of reach, so the model must stay as it is then.
dbf::Result ReadyToRead(dbf::Cursor& c, std::string_view table, std::string_view row);

// Goes to each row of a snapshot of the cursor's rows in turn and calls
// `visit(id)` for each row whose ID names a record (0 to limit - 1); other
// rows, such as a pseudo row, are passed over.
template <class Visit>
void ForEachRecordRow(dbf::Cursor& c, int32_t limit, Visit visit);
// ForEachRecordRow with the cursor's controls off; the cursor is left on
// the row it stood on.
template <class Visit>
void ReadRecordRowsInPlace(dbf::Cursor& c, int32_t limit, Visit visit);

// ---- Conversions ------------------------------------------------------------------

// The leading decimal number of a text (blanks before it and a sign
// allowed), held to the int32 range; 0 when the text starts with none.
int32_t LeadingNumber(std::string_view text);

// A colour of white (0xFFFFFF) or more becomes `replacement`; values are
// compared as signed numbers, so negative system colours pass unchanged.
inline int32_t ColourRule(int32_t colour, int32_t replacement)
{
    return colour >= 0xFFFFFF ? replacement : colour;
}
// A brush style outside 0 to 7 becomes 0.
inline int32_t StyleRule(int32_t style) { return style < 0 || style >= 8 ? 0 : style; }

// CUAD1 and CUAD2 of a condition grid: the first days x periods x 2 codes,
// at most 200 in CUAD1 and the rest (at most 80) in CUAD2.
void SplitGrid(const Model& m, const PreferenceGrid& grid, std::string& cuad1, std::string& cuad2);

// The PREF column of a distribution code (whole terms, at most 80
// characters).
std::string PrefText(const DistributionCode& code);

// ---- Fields -------------------------------------------------------------------------

// The text of a field of the current row ("" when the cursor has no such
// field).
std::string FieldText(dbf::Cursor& c, std::string_view field);
// The integer of a number field of the current row, held to the int32
// range (0 when blank or absent).
int32_t FieldInteger(dbf::Cursor& c, std::string_view field);

// Collects the failures of the field writes of a copy, so that a copy that
// could not write everything says so.
class RowWriter {
public:
    explicit RowWriter(dbf::Cursor& c) : c_(c) {}
    void Text(std::string_view field, std::string_view text);
    void Number(std::string_view field, int64_t value);
    void Boolean(std::string_view field, bool value);
    bool Append();
    bool Edit();
    bool Post();
    bool ok() const { return failures_.empty(); }
    // The failures joined, or success.
    dbf::Result Result(std::string_view what) const;

private:
    void Failed(std::string what);
    void TableFailed(std::string what);
    dbf::Cursor& c_;
    std::vector<std::string> failures_;
    dbf::Result first_; // the first failure of the table itself, with its code
};

template <class Visit>
void ForEachRecordRow(dbf::Cursor& c, int32_t limit, Visit visit)
{
    for (uint32_t rec : RowSnapshot(c)) {
        if (!c.GotoRecNo(rec))
            continue;
        const int32_t id = FieldInteger(c, "ID");
        if (id >= 0 && id < limit)
            visit(id);
    }
}

template <class Visit>
void ReadRecordRowsInPlace(dbf::Cursor& c, int32_t limit, Visit visit)
{
    const dbf::Bookmark mark = c.GetBookmark();
    ControlsOff off(c);
    ForEachRecordRow(c, limit, visit);
    if (!mark.empty())
        c.GotoBookmark(mark);
}

} // namespace zw
