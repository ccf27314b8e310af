/*
 * Moves department lines between the model's slots and AsigDepart.DBF, and works out the hours and
 * marks of the department shown. A row finds its slot through its ID field, so rows may be read
 * back in whatever order the table gives them. Reading the table whole and storing hours in rows
 * not being edited go through private cursors, which leaves the shown TablaAsigDepart on its row
 * and filter; rewriting the table and setting marks use the shown cursor itself.
 * ReadAsigDepartRecord is the one place where a row becomes a line, shared by the whole read and
 * the marks.
 */
#include "dataentry/depart_lines.h"

#include <algorithm>
#include <cmath>

#include "model/duration.h"
#include "model/lookup.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The slot index k counts from 0 and the columns from 1: k = 0 is PR1 and k = 9 is PR10.
std::string PrField(int k) { return "PR" + std::to_string(k + 1); }
std::string NgrField(int k) { return "NGR" + std::to_string(k + 1); }
std::string GrField(int k) { return "GR" + std::to_string(k + 1); }

// The constant and the real size of the vector both bound a slot, so an index from 0 up to this
// value is valid for either.
int32_t Slots(const Model& m) { return std::min<int32_t>(MaxDepartmentLines, static_cast<int32_t>(m.DepartmentLines.size())); }

bool Subject(std::string_view asig) { return !asig.empty() && asig != "-" && asig != "."; }

// A slot beyond the span is passed over, so a caller may hand in a short or empty span.
void SetNumber(std::span<int32_t> numbers, int32_t slot, int32_t n)
{
    if (slot >= 0 && static_cast<size_t>(slot) < numbers.size())
        numbers[static_cast<size_t>(slot)] = n;
}

// A private cursor on the whole of AsigDepart.DBF.
dbf::Result OpenWhole(DataMod& dm, dbf::Cursor& c)
{
    c.SetDatabaseName(dm.TablaAsigDepart.DatabaseName());
    c.SetTableName(dm.TablaAsigDepart.TableName());
    return c.Open();
}

} // namespace

DepartmentLineNumbers NewDepartmentLineNumbers() { return DepartmentLineNumbers(MaxDepartmentLines, 0); }

// ParseDuration counts half-periods, hence the 0.5: five half-periods for 3 groups give 3 * 2.5 =
// 7.5 hours.
double LineHours(std::string_view nhoras, int32_t ngrupos) { return ngrupos * (ParseDuration(nhoras) * 0.5); }

// ---- The table ---------------------------------------------------------------------

dbf::Result WriteAsigDepartTable(Model& m, DataMod& dm, std::span<int32_t> numbers)
{
    dbf::Cursor& t = dm.TablaAsigDepart;
    t.Close();
    if (dbf::Result r = OpenEmptied(dm, t); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.BulkLoad);
        // The rows of every department are written; the filter comes back after.
        const bool filtered = t.Filtered();
        t.SetFiltered(false);
        int32_t n = 1;
        const int32_t count = std::clamp(m.DepartmentLineCount, 0, Slots(m));
        for (int32_t i = 0; i < count; ++i) {
            const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(i)];
            // An unused slot takes no row number: with slots 0 and 2 in use, their rows are
            // numbered 1 and 2.
            if (d.id < 0 || d.id >= MaxDepartmentLines)
                continue;
            if (!w.Append())
                continue;
            SetNumber(numbers, i, n);
            w.Number("N", n++);
            w.Number("ID", d.id);
            w.Text("DEPART", TextOf(d.DEPART));
            w.Boolean("MARCA", d.MARCA != 0);
            w.Text("ASIG", TextOf(d.ASIG));
            w.Text("NIVEL", TextOf(d.NIVEL));
            w.Text("CURSO", TextOf(d.CURSO));
            w.Text("NHORAS", TextOf(d.NHORAS));
            w.Text("SESI", TextOf(d.SESI));
            // A zero TIPO is stored as empty text, not as a character of value 0.
            w.Text("TIPO", d.TIPO ? std::string(1, static_cast<char>(d.TIPO)) : std::string());
            w.Number("NGRUPOS", d.NGRUPOS);
            w.Number("THORAS", d.THORAS);
            w.Text("GRUPOS", TextOf(d.GRUPOS));
            w.Boolean("PROFINDET", d.PROFINDET != 0);
            for (int k = 0; k < 10; ++k) {
                w.Text(PrField(k), TextOf(d.PR[k]));
                // An empty slot shows no count.
                const bool empty = d.NGR[k] == 0 && TextOf(d.PR[k]).empty();
                w.Text(NgrField(k), empty ? std::string() : std::to_string(d.NGR[k]));
                w.Text(GrField(k), TextOf(d.GR[k]));
            }
            w.Post();
        }
        t.SetFiltered(filtered);
        t.First();
    }
    return w.Result("the department lines could not all be written");
}

void ReadAsigDepartRecord(Model& m, dbf::Cursor& t, int32_t id, std::span<int32_t> numbers)
{
    // Both refusals come before the reset below, so a row that is turned down leaves its slot as
    // it was, while an accepted one keeps nothing of the line that stood there.
    if (id < 0 || id >= Slots(m))
        return;
    const std::string asig = FieldText(t, "ASIG");
    if (!Subject(asig))
        return;
    DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(id)];
    d = EmptyDepartmentLine();
    d.id = id;
    SetNumber(numbers, id, FieldInteger(t, "N"));
    const dbf::Field marca = t.FieldByName("MARCA");
    d.MARCA = marca && marca.AsBoolean() ? 1 : 0;
    CopyText(d.DEPART, FieldText(t, "DEPART"));
    CopyText(d.ASIG, asig);
    d.subjectName = FindSubjectName(m, TextOf(d.ASIG), -1);
    CopyText(d.NIVEL, FieldText(t, "NIVEL"));
    CopyText(d.CURSO, FieldText(t, "CURSO"));
    CopyText(d.NHORAS, FieldText(t, "NHORAS"));
    CopyText(d.SESI, FieldText(t, "SESI"));
    const std::string tipo = FieldText(t, "TIPO");
    d.TIPO = tipo.empty() ? 0 : static_cast<uint8_t>(tipo[0]);
    d.NGRUPOS = FieldInteger(t, "NGRUPOS");
    const dbf::Field thoras = t.FieldByName("THORAS");
    // The column can hold halves and the line cannot: 7.5 is read as 7. The clamp comes before the
    // cast because converting a double outside the int32_t range is undefined.
    const double hours = thoras ? std::trunc(thoras.AsFloat()) : 0.0;
    d.THORAS = static_cast<int32_t>(std::clamp(hours, -2.0e9, 2.0e9));
    CopyText(d.GRUPOS, FieldText(t, "GRUPOS"));
    const dbf::Field profindet = t.FieldByName("PROFINDET");
    d.PROFINDET = profindet && profindet.AsBoolean() ? 1 : 0;
    for (int k = 0; k < 10; ++k) {
        CopyText(d.PR[k], FieldText(t, PrField(k)));
        const int32_t teacher = FindResourceByName(m, m.Teachers, TextOf(d.PR[k]), -1);
        if (IsRealIndex(teacher) || teacher == kSeveral) {
            d.teachers[k] = teacher;
            // NGR is written as text, so the count is taken from its leading number.
            d.NGR[k] = LeadingNumber(FieldText(t, NgrField(k)));
            CopyText(d.GR[k], FieldText(t, GrField(k)));
        }
    }
    // The count only grows here, to one past the slot just filled; ReadAsigDepartTable sets it to
    // 0 before it reads.
    if (id >= m.DepartmentLineCount)
        m.DepartmentLineCount = id + 1;
}

dbf::Result ReadAsigDepartTable(Model& m, DataMod& dm, std::span<int32_t> numbers)
{
    dbf::Cursor& shown = dm.TablaAsigDepart;
    if (shown.Active() && !shown.FlushBuffers())
        return dbf::Result::Fail("the department line being edited cannot be stored: " + shown.LastError());
    dbf::Cursor all(dm.Engine());
    if (dbf::Result r = OpenWhole(dm, all); !r)
        return r;
    // Clearing waits until the edit is stored and the private cursor is open, since a failure
    // after it would lose the lines.
    for (int32_t i = 0; i < Slots(m); ++i)
        m.DepartmentLines[static_cast<size_t>(i)] = EmptyDepartmentLine();
    m.DepartmentLineCount = 0;
    for (uint32_t rec : RowSnapshot(all)) {
        if (!all.GotoRecNo(rec))
            continue;
        const int32_t id = FieldInteger(all, "ID");
        // When two rows with a subject carry the same ID, the later one read replaces the earlier,
        // because each read resets the slot.
        if (id >= 0 && id < MaxDepartmentLines)
            ReadAsigDepartRecord(m, all, id, numbers);
    }
    return {};
}

// ---- The tab ------------------------------------------------------------------------

dbf::Result FilterToDepartment(dbf::Cursor& t, const std::string& department)
{
    // The old filter goes off first; when the new one is refused, the cursor stays unfiltered.
    t.SetFiltered(false);
    if (dbf::Result r = t.SetFilter(dbf::Predicate::Equals("DEPART", department)); !r)
        return r;
    t.SetFiltered(true);
    return {};
}

std::string CurrentDepartment(DataMod& dm)
{
    dbf::Cursor& d = dm.TablaDepart;
    return d.Active() && d.RecNo() >= 0 ? FieldText(d, "DEP") : std::string();
}

DepartTotals UpdateDepartTotals(Model& m, DataMod& dm, dbf::Result* failure)
{
    DepartTotals totals;
    totals.department = CurrentDepartment(dm);
    {
        dbf::Cursor prof(dm.Engine(), dm.TablaProf.DatabaseName(), dm.TablaProf.TableName());
        if (prof.Open()) {
            const dbf::Field dep = prof.FieldByName("DEPART");
            if (dep)
                for (uint32_t rec : prof.VisibleRecords()) {
                    std::string v = prof.ValueAt(rec, dep.Index());
                    // Padding blanks at the end would make the exact comparison below fail.
                    while (!v.empty() && v.back() == ' ')
                        v.pop_back();
                    totals.teachers += v == totals.department ? 1 : 0;
                }
        }
    }

    dbf::Cursor& t = dm.TablaAsigDepart;
    if (!t.Active())
        return totals;
    ScopedFlag loading(dm.BulkLoad);
    dbf::Cursor other(dm.Engine());
    const bool otherOpen = static_cast<bool>(OpenWhole(dm, other));
    const bool editing = t.State() != dbf::CursorState::Browse;
    const int64_t current = t.RecNo();
    auto store = [&](dbf::Cursor& c, double hours) {
        const dbf::Field f = c.FieldByName("THORAS");
        if (!f || f.AsFloat() == hours)
            return true;
        return f.SetAsFloat(hours);
    };
    // The slot takes the hours only when the line in it bears this ID, so a row not yet read into
    // the model changes nothing there.
    auto readSlot = [&](dbf::Cursor& c, double hours) {
        const int32_t id = FieldInteger(c, "ID");
        if (id >= 0 && id < Slots(m) && m.DepartmentLines[static_cast<size_t>(id)].id == id)
            m.DepartmentLines[static_cast<size_t>(id)].THORAS = static_cast<int32_t>(std::trunc(hours));
    };
    // The row being typed into (a new row has no record yet) takes the value
    // in its buffer; the others are stored through a cursor of their own.
    if (editing) {
        const double hours = LineHours(FieldText(t, "NHORAS"), FieldInteger(t, "NGRUPOS"));
        store(t, hours);
        totals.hours += static_cast<float>(hours);
        if (t.State() == dbf::CursorState::Edit)
            readSlot(t, hours);
    }
    for (uint32_t rec : t.VisibleRecords()) {
        // This row was added above from its edit buffer; adding its stored value too would count
        // it twice.
        if (editing && static_cast<int64_t>(rec) == current)
            continue;
        const int fNhoras = t.FieldByName("NHORAS").Index(), fNgrupos = t.FieldByName("NGRUPOS").Index();
        const double hours = LineHours(t.ValueAt(rec, fNhoras), LeadingNumber(t.ValueAt(rec, fNgrupos)));
        // Added before the writing cursor is tried, so the total includes the row even when its
        // THORAS cannot be stored.
        totals.hours += static_cast<float>(hours);
        if (!otherOpen || !other.GotoRecNo(rec))
            continue;
        const dbf::Field f = other.FieldByName("THORAS");
        if (f && f.AsFloat() != hours) {
            if (!other.Edit() || !store(other, hours) || !other.Post()) {
                // The first failure is kept: once *failure no longer tests as success, later ones
                // leave it alone.
                if (failure && *failure)
                    *failure = other.LastResult();
                other.Cancel();
                continue;
            }
        }
        readSlot(other, hours);
    }
    return totals;
}

dbf::Result SetDepartmentMarks(Model& m, DataMod& dm, bool on, std::span<int32_t> numbers)
{
    dbf::Cursor& t = dm.TablaAsigDepart;
    if (!t.Active())
        return {};
    // A pending edit must be stored before the walk below moves the cursor.
    if (!t.FlushBuffers())
        return t.LastResult();
    const dbf::Bookmark mark = t.GetBookmark();
    dbf::Result result;
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.BulkLoad);
        for (uint32_t rec : RowSnapshot(t)) {
            if (!t.GotoRecNo(rec))
                continue;
            const dbf::Field f = t.FieldByName("MARCA");
            if (!f)
                break;
            // Rows that already carry the wanted mark are not posted, so the model is flagged as
            // modified only when a mark really changes; they are still read into their slots.
            if (f.AsBoolean() != on) {
                if (!t.Edit() || !f.SetAsBoolean(on) || !t.Post()) {
                    result = t.LastResult();
                    t.Cancel();
                    // The rows marked before the failure keep their new mark, and the cursor still
                    // goes back to its bookmark.
                    break;
                }
                m.DataModified = 1;
                dm.EditsPendingCheck = 1;
                dm.EditsPendingRebuild = 1;
            }
            ReadAsigDepartRecord(m, t, FieldInteger(t, "ID"), numbers);
        }
        if (!mark.empty())
            t.GotoBookmark(mark);
    }
    return result;
}

} // namespace zw
