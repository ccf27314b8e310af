/*
 * Supplies the helpers that copies between the model and the working tables share. The cursor
 * helpers check, flush, empty and reopen a table, and the conversion helpers bring texts, grids
 * and numbers into the range the other side can hold. RowWriter wraps one cursor: a copy appends
 * or edits a row, sets its fields, posts it, and asks for the result at the end, because a failed
 * write is recorded and does not stop the copy.
 */
#include "tables/copy_common.h"

#include <algorithm>
#include <limits>

#include "model/distribution.h"
#include "tables/data_module.h"

namespace zw {

std::vector<uint32_t> RowSnapshot(const dbf::Cursor& c)
{
    if (!c.Active())
        return {};
    return c.VisibleRecords();
}

dbf::Result OpenEmptied(DataMod& dm, dbf::Cursor& t)
{
    if (dbf::Result r = dm.EmptyTable(t); !r)
        return r;
    return t.Open();
}

dbf::Result ReadyToRead(dbf::Cursor& c, std::string_view table, std::string_view row)
{
    if (!c.Active())
        return dbf::Result::Fail(std::string(table) + " is not open");
    if (!c.FlushBuffers())
        return dbf::Result::Fail(std::string(row) + " being edited cannot be stored: " + c.LastError());
    return {};
}

// Gathers digits in 64 bits and stops at the first other character, so "-12b" gives -12 and "b12"
// gives 0.
int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        value = value * 10 + (text[i] - '0');
        // 2^32 already lies past both int32 limits, so holding the value here leaves the clamped
        // outcome the same, while a long run of digits cannot overflow the 64 bits.
        if (value > int64_t{1} << 32)
            value = int64_t{1} << 32; // held; clamped below
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(value);
}

void SplitGrid(const Model& m, const PreferenceGrid& grid, std::string& cuad1, std::string& cuad2)
{
    // With 6 days and 20 periods this is 240 codes: 200 go to CUAD1 and 40 to CUAD2.
    const int count = std::clamp(m.Days * m.Periods * 2, 0, GridCells);
    std::string codes(grid.data(), static_cast<size_t>(count));
    // A grid never written holds no codes.
    codes.resize(std::min(codes.size(), codes.find('\0')));
    cuad1 = codes.substr(0, std::min<size_t>(codes.size(), 200));
    cuad2 = codes.size() > 200 ? codes.substr(200) : std::string();
}

std::string PrefText(const DistributionCode& code)
{
    char text[81] = {};
    DistributionCodeToText(code, text);
    return std::string(text);
}

std::string FieldText(dbf::Cursor& c, std::string_view field)
{
    const dbf::Field f = c.FieldByName(field);
    return f ? f.AsString() : std::string();
}

int32_t FieldInteger(dbf::Cursor& c, std::string_view field)
{
    const dbf::Field f = c.FieldByName(field);
    if (!f)
        return 0;
    return static_cast<int32_t>(
        std::clamp<int64_t>(f.AsInteger(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void RowWriter::Failed(std::string what)
{
    // Past 20 entries further failures are dropped, which bounds the message; the list is not
    // empty by then, so the copy still counts as failed.
    if (failures_.size() < 20)
        failures_.push_back(std::move(what));
}

void RowWriter::Text(std::string_view field, std::string_view text)
{
    const dbf::Field f = c_.FieldByName(field);
    if (!f)
        Failed("no field " + std::string(field));
    else if (!f.SetAsString(text))
        Failed(std::string(field) + ": " + c_.LastError());
}

void RowWriter::Number(std::string_view field, int64_t value)
{
    const dbf::Field f = c_.FieldByName(field);
    if (!f)
        Failed("no field " + std::string(field));
    else if (!f.SetAsInteger(value))
        Failed(std::string(field) + ": " + c_.LastError());
}

void RowWriter::Boolean(std::string_view field, bool value)
{
    const dbf::Field f = c_.FieldByName(field);
    if (!f)
        Failed("no field " + std::string(field));
    else if (!f.SetAsBoolean(value))
        Failed(std::string(field) + ": " + c_.LastError());
}

void RowWriter::TableFailed(std::string what)
{
    // A successful first_ means no table failure is held yet, so a later one does not replace the
    // first.
    if (first_)
        first_ = c_.LastResult();
    Failed(std::move(what));
}

bool RowWriter::Append()
{
    if (c_.Append())
        return true;
    TableFailed("append: " + c_.LastError());
    return false;
}

bool RowWriter::Edit()
{
    if (c_.Edit())
        return true;
    Failed("edit: " + c_.LastError());
    return false;
}

bool RowWriter::Post()
{
    if (c_.Post())
        return true;
    // The error is taken before Cancel, which gives up the row so that the next one starts afresh.
    TableFailed("post: " + c_.LastError());
    c_.Cancel();
    return false;
}

dbf::Result RowWriter::Result(std::string_view what) const
{
    if (failures_.empty())
        return {};
    std::string message(what);
    for (const std::string& f : failures_)
        message += "; " + f;
    // Field and edit failures leave first_ successful and give a plain message; a failed append or
    // post also passes on its code, subject and detail.
    if (!first_)
        return dbf::Result::Fail(first_.code(), first_.subject(), first_.detail(), std::move(message));
    return dbf::Result::Fail(std::move(message));
}

} // namespace zw
