#include "shell/engine_tables.h"

#include <cmath>
#include <optional>
#include <utility>

#include "generation/weights_table.h"
#include "generation/weights_table_dbf.h"
#include "model/records.h"
#include "platform/dbf/dbf_format.h"

namespace zw {

namespace {

// Keeps a cursor's controls disabled for the life of the object.
class ControlsSuspended {
public:
    explicit ControlsSuspended(dbf::Cursor& c) : c_(c) { c_.DisableControls(); }
    ~ControlsSuspended() { c_.EnableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    dbf::Cursor& c_;
};

// The ID column's value; a blank or unreadable one names no record.
int32_t IdOf(const std::string& text)
{
    const std::optional<double> v = dbf::ParseNumber(text);
    if (!v || !std::isfinite(*v) || *v < -2147483648.0 || *v > 2147483647.0)
        return kNone;
    return static_cast<int32_t>(std::lround(*v));
}

int FieldIndex(dbf::Cursor& c, std::string_view name)
{
    const dbf::Field f = c.FieldByName(name);
    return f ? f.Index() : -1;
}

} // namespace

ValidationFrame& ValidationFrame::Null()
{
    static ValidationFrame none;
    return none;
}

DbfValidationTables::DbfValidationTables(DataMod& dm, ValidationFrame* frame)
    : dm_(dm), frame_(frame ? frame : &ValidationFrame::Null())
{
}

bool DbfValidationTables::Fail(std::string message)
{
    lastError_ = std::move(message);
    return false;
}

// ---- The errors table ---------------------------------------------------------

void DbfValidationTables::ClearErrorRows()
{
    dbf::Cursor& t = dm_.TablaErrores;
    t.Close();
    if (dbf::Result r = dm_.EmptyTable(t); !r)
        Fail("cannot empty the errors table: " + r.message());
    if (dbf::Result r = t.Open(); !r)
        Fail("cannot open the errors table: " + r.message());
}

void DbfValidationTables::AppendErrorRow(std::string_view text, std::string_view section, int line, int item)
{
    dbf::Cursor& t = dm_.TablaErrores;
    if (!t.Active()) {
        if (dbf::Result r = t.Open(); !r) {
            Fail("cannot open the errors table: " + r.message());
            return;
        }
    }
    // TEXTO keeps its first 100 characters: the column cuts it.
    const bool ok = t.Append() && t.FieldByName("TEXTO").SetAsString(text)
                    && t.FieldByName("TABLA").SetAsString(section) && t.FieldByName("LINEA").SetAsInteger(line)
                    && t.FieldByName("ITEM").SetAsInteger(item) && t.Post();
    if (!ok) {
        Fail("cannot write a row of the errors table: " + t.LastError());
        t.Cancel();
    }
}

void DbfValidationTables::SuspendErrorList(bool suspend)
{
    if (suspend)
        dm_.TablaErrores.DisableControls();
    else
        dm_.TablaErrores.EnableControls();
}

// ---- Walking the working tables -------------------------------------------------

void DbfValidationTables::SetValidating(bool on)
{
    // A count, so that a walk inside a check does not lower the word the
    // check raised.
    if (on)
        ++dm_.Validating;
    else if (dm_.Validating > 0)
        --dm_.Validating;
}

dbf::Cursor& DbfValidationTables::CursorOf(WorkingTable table)
{
    switch (table) {
    case WorkingTable::SubjectNames: return dm_.TablaNomAsg;
    case WorkingTable::Groups: return dm_.TablaGrup;
    case WorkingTable::Teachers: return dm_.TablaProf;
    case WorkingTable::Rooms: return dm_.TablaAula;
    case WorkingTable::SubjectLines: return dm_.TablaAsig;
    case WorkingTable::SubjectTeachers: return dm_.TablaAsigProf;
    }
    return dm_.TablaNomAsg;
}

bool DbfValidationTables::PostPending(dbf::Cursor& c)
{
    if (c.State() != dbf::CursorState::Edit && c.State() != dbf::CursorState::Insert)
        return true;
    if (!c.Modified()) {
        c.Cancel();
        return true;
    }
    if (c.Post())
        return true;
    // The user's edit stays in the buffer; the walk reads the stored rows.
    return Fail("cannot post the pending edit of " + c.TableName() + ": " + c.LastError());
}

std::vector<int32_t> DbfValidationTables::VisibleIds(dbf::Cursor& c)
{
    std::vector<int32_t> ids;
    const int id = FieldIndex(c, "ID");
    const std::vector<std::uint32_t> rows = c.VisibleRecords();
    ids.reserve(rows.size());
    for (const std::uint32_t recno : rows)
        ids.push_back(id >= 0 ? IdOf(c.ValueAt(recno, id)) : kNone);
    return ids;
}

bool DbfValidationTables::RowIds(WorkingTable table, std::vector<int32_t>& ids)
{
    ids.clear();
    dbf::Cursor& c = CursorOf(table);
    if (table != WorkingTable::SubjectLines) {
        if (!c.Active())
            return false;
        // The rows are read where they stand: the cursor does not move, so
        // the frame's row-change handlers see nothing.
        ControlsSuspended off(c);
        if (PostPending(c))
            c.Refresh();
        ids = VisibleIds(c);
        return true;
    }

    // The subject lines: the structures grid's cursor on the same file first
    // gives up its pending edit.
    dbf::Cursor& structures = dm_.TablaAsigEstruct;
    const bool structuresOpen = structures.Active();
    if (structuresOpen) {
        PostPending(structures);
        structures.DisableControls();
    }
    bool open = c.Active();
    if (open) {
        ControlsSuspended off(c);
        const bool posted = PostPending(c);
        const bool byAbbreviation = frame_->CurrentTable() == &structures;
        if (byAbbreviation && posted)
            (void)c.SetIndex("ASIG");
        else if (posted)
            c.Refresh();
        if (!c.Filtered()) {
            ids = VisibleIds(c);
        } else {
            // A line filter is dropped when the lines are found in error:
            // every line is numbered, in the order the frame then numbers
            // them, so that a finding names the row the user will see.
            std::string order = byAbbreviation ? std::string("ASIG") : frame_->SubjectLineOrder();
            if (order.empty())
                order = c.IndexName();
            dbf::Cursor own(dm_.Engine(), c.DatabaseName(), c.TableName());
            if (dbf::Result r = own.Open(); r && own.SetIndex(order))
                ids = VisibleIds(own);
            else
                ids = VisibleIds(c);
        }
    }
    if (structuresOpen)
        structures.EnableControls();
    return open;
}

bool DbfValidationTables::NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids)
{
    ids.clear();
    dbf::Cursor& lines = dm_.TablaAsig;
    if (!lines.Active())
        return false;
    SetValidating(true);
    struct Lower {
        DbfValidationTables& t;
        ~Lower() { t.SetValidating(false); }
    } lower{*this};

    dbf::Cursor& structures = dm_.TablaAsigEstruct;
    if (structures.Active())
        PostPending(structures);
    PostPending(lines);

    ControlsSuspended offLines(lines);
    std::optional<ControlsSuspended> offStructures;
    if (structures.Active())
        offStructures.emplace(structures);

    // A cursor of its own on the file: every row is numbered, whatever filter
    // or range the grid's cursor shows, and the grid's row stays current.
    dbf::Cursor own(dm_.Engine(), lines.DatabaseName(), lines.TableName());
    if (dbf::Result r = own.Open(); !r)
        return Fail("cannot open the subject lines: " + r.message());
    const int n2 = FieldIndex(own, "N2");
    const int n = FieldIndex(own, "N");
    if (n2 < 0 || n < 0)
        return Fail("the subject-line table has no N or N2 field");

    // N2 := 1, 2, 3 ... in the order of the abbreviations; then N := N2 in
    // the order of N2, which keeps the numbering in the table.
    auto number = [&](std::string_view order, auto&& value) -> bool {
        if (dbf::Result r = own.SetIndex(order); !r)
            return Fail("cannot order the subject lines by " + std::string(order) + ": " + r.message());
        int32_t k = 0;
        own.First();
        while (!own.Eof()) {
            ++k;
            if (!own.Edit() || !value(k) || !own.Post()) {
                own.Cancel();
                return Fail("cannot number the subject lines: " + own.LastError());
            }
            own.Next();
        }
        return true;
    };
    if (!number("ASIG", [&](int32_t k) { return own.FieldAt(n2).SetAsInteger(k); }))
        return false;
    if (!number("N2", [&](int32_t) { return own.FieldAt(n).SetAsInteger(own.FieldAt(n2).AsInteger()); }))
        return false;
    if (dbf::Result r = own.SetIndex("N"); !r)
        return Fail("cannot order the subject lines by N: " + r.message());
    ids = VisibleIds(own);
    own.Close();

    // The grid's cursor shows the new numbering in its order.
    if (dbf::Result r = lines.SetIndex("N"); !r)
        Fail("cannot order the subject lines by N: " + r.message());
    if (structures.Active())
        structures.Refresh();
    return true;
}

// ---- The weights table ---------------------------------------------------------

bool FillDefaultWeightsRows(dbf::Cursor& table)
{
    DbfWeightsTable weights(table);
    for (const WeightsRow& row : DefaultWeightsRows()) {
        if (!weights.Append(row))
            return false;
    }
    return true;
}

void ConfigureDataModule(DataMod& dm)
{
    dm.SetWeightsTableSource(WeightsTableDefinition(), FillDefaultWeightsRows);
}

} // namespace zw
