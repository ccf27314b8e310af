/*
 * Presents a dBase cursor as a weights table. A row index is a position among the cursor's visible
 * records, not a record number, so methods translate through VisibleRecords. Writes open an insert
 * or an edit, fill the fields and post, or cancel when a field is refused. The current row is the
 * cursor's own position, so moving here moves it for whoever else uses that cursor.
 */
#include "generation/weights_table_dbf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/dbf/dbf_format.h"

namespace zw {

namespace {

// A number column's value as an integer; blank or unreadable text gives 0.
int32_t IntegerOf(const std::string& text)
{
    const std::optional<double> v = dbf::ParseNumber(text);
    // Infinity and NaN have no integer to round to, so they count as 0 like blank text.
    if (!v || !std::isfinite(*v))
        return 0;
    // Halves round away from zero: 12.5 gives 13.
    return static_cast<int32_t>(std::clamp(std::lround(*v), -2147483647L, 2147483647L));
}

} // namespace

dbf::TableDef WeightsTableDefinition()
{
    dbf::TableDef def;
    for (const WeightsColumn& c : kWeightsColumns) {
        if (c.type == 'C')
            def.fields.push_back(dbf::CharField(std::string(c.name), c.width));
        else
            def.fields.push_back(dbf::NumericField(std::string(c.name), c.width, c.decimals));
    }
    return def;
}

int DbfWeightsTable::RowCount() const
{
    return cursor_.Active() ? static_cast<int>(cursor_.VisibleRecords().size()) : 0;
}

WeightsRow DbfWeightsTable::Row(int i) const
{
    WeightsRow row;
    if (i < 0 || i >= RowCount())
        return row;
    const uint32_t recno = cursor_.VisibleRecords()[static_cast<size_t>(i)];
    // A column the file lacks gives empty text, hence an empty description or a weight of 0, not a
    // failure.
    auto text = [&](std::string_view name) -> std::string {
        for (int f = 0; f < cursor_.FieldCount(); ++f) {
            if (dbf::SameName(cursor_.FieldDefAt(f).name, name))
                return cursor_.ValueAt(recno, f);
        }
        return {};
    };
    row.DESCRIP = text("DESCRIP");
    // dBase pads character fields with spaces to their full width; without the trim a short
    // description would come back padded to the column's width.
    while (!row.DESCRIP.empty() && row.DESCRIP.back() == ' ')
        row.DESCRIP.pop_back();
    row.HUECOS = IntegerOf(text("HUECOS"));
    row.PROHIB = IntegerOf(text("PROHIB"));
    row.PREFER = IntegerOf(text("PREFER"));
    row.ALTER = IntegerOf(text("ALTER"));
    row.PONDER = IntegerOf(text("PONDER"));
    return row;
}

int DbfWeightsTable::CurrentIndex() const
{
    if (!cursor_.Active() || cursor_.IsEmpty())
        return -1;
    const std::int64_t recno = cursor_.RecNo();
    const auto& rows = cursor_.VisibleRecords();
    const auto at = std::find(rows.begin(), rows.end(), static_cast<uint32_t>(recno));
    // The negative test matters because the search casts to unsigned: -1 would look for record
    // 4294967295. A record outside the visible ones also gives -1.
    return recno < 0 || at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

bool DbfWeightsTable::MoveTo(int i)
{
    if (i < 0 || i >= RowCount())
        return false;
    return cursor_.GotoRecNo(cursor_.VisibleRecords()[static_cast<size_t>(i)]);
}

namespace {

bool SetFields(dbf::Cursor& c, const WeightsRow& row)
{
    // The chain stops at the first refused field with the earlier ones already set, so callers
    // must cancel on false.
    return c.FieldByName("DESCRIP").SetAsString(row.DESCRIP) && c.FieldByName("HUECOS").SetAsInteger(row.HUECOS)
           && c.FieldByName("PROHIB").SetAsInteger(row.PROHIB) && c.FieldByName("PREFER").SetAsInteger(row.PREFER)
           && c.FieldByName("ALTER").SetAsInteger(row.ALTER) && c.FieldByName("PONDER").SetAsInteger(row.PONDER);
}

} // namespace

bool DbfWeightsTable::Append(const WeightsRow& row)
{
    if (!cursor_.Active() || !cursor_.Append())
        return false;
    if (!SetFields(cursor_, row)) {
        cursor_.Cancel();
        return false;
    }
    return cursor_.Post();
}

bool DbfWeightsTable::Update(int i, const WeightsRow& row)
{
    // MoveTo checks the range and leaves row i current, which MemoryWeightsTable::Update does not
    // do.
    if (!MoveTo(i) || !cursor_.Edit())
        return false;
    if (!SetFields(cursor_, row)) {
        cursor_.Cancel();
        return false;
    }
    return cursor_.Post();
}

bool DbfWeightsTable::Remove(int i)
{
    return MoveTo(i) && cursor_.Delete();
}

} // namespace zw
