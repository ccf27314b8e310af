/*
 * Keeps a scratch copy of the teacher or room table, adds numbered blocks of rows to it and writes
 * the result back to the working table. Open comes first: while the scratch table is closed,
 * AddBlock adds and Confirm writes nothing. AddBlock takes its abbreviations from Candidates,
 * which decides on the whole block before a row is added. Confirm walks the scratch rows twice,
 * first to check and count, then to write, and takes the IDs of new rows from FreeSlots. The
 * choice between teachers and rooms rests on kind_ throughout.
 */
#include "conditions/bulk_resources.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "model/host.h"
#include "model/line_sessions.h"
#include "model/text.h"
#include "platform/dbf/dbf_engine.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The width of the abbreviation field of prof.dbf and aula.dbf.
constexpr size_t kAbbreviationWidth = 10;
// The longest prefix whose two-digit numbers still fit the field.
constexpr size_t kLongestPrefix = kAbbreviationWidth - 2;

std::string Trimmed(std::string s) { return TrimLeft(TrimRight(s)); }

// A cursor of the dialog's own on a working-folder table (no handlers of
// the data module run on it), on its ABREV index.
struct OwnTable {
    dbf::Cursor c;
    dbf::Result opened;
    // `like` lends its database and table names; the new cursor has its own position, so a look-up
    // here does not move the row the grid shows.
    OwnTable(DataMod& dm, const dbf::Cursor& like, std::string_view index)
        : c(dm.Engine(), like.DatabaseName(), like.TableName(), std::string(index))
    {
        opened = c.Open();
    }
    // A hit leaves the cursor on the found row, which Confirm relies on when it calls Edit
    // straight after. A table that did not open counts as holding nothing, so callers test
    // `opened` first.
    bool Has(const std::string& abbreviation) { return opened && c.FindKey(abbreviation); }
};

} // namespace

const std::vector<std::string>& BulkCopiedFields(ResourceKind kind)
{
    // N and ID are not in the lists: Confirm gives them to new rows itself, and an existing row
    // keeps its own. The lists are static, so a caller may hold the returned reference.
    static const std::vector<std::string> teachers = {"ABREV", "NOMBRE", "DEPART", "MAXHDIA",
                                                      "MINHDIA", "PREF",   "CUAD1",  "CUAD2"};
    static const std::vector<std::string> rooms = {"ABREV", "NOMBRE", "EDIFICIO", "MAXALUM", "PREF", "CUAD1", "CUAD2"};
    return kind == ResourceKind::Room ? rooms : teachers;
}

// Any kind other than Room is stored as Teacher, so the tests on kind_ have just two cases.
BulkResources::BulkResources(Model& m, DataMod& dm, ResourceKind kind)
    : m_(m), dm_(dm), kind_(kind == ResourceKind::Room ? ResourceKind::Room : ResourceKind::Teacher)
{
}

dbf::Cursor& BulkResources::Working() { return kind_ == ResourceKind::Room ? dm_.TablaAula : dm_.TablaProf; }
dbf::Cursor& BulkResources::Scratch() { return kind_ == ResourceKind::Room ? dm_.TablaAulaTemp : dm_.TablaProfTemp; }
int BulkResources::Limit() const { return kind_ == ResourceKind::Room ? MaxRooms : MaxTeachers; }

std::string BulkResources::Text(std::string_view key, std::string_view utf8Default) const
{
    return MessageText(*m_.host, key, utf8Default);
}

std::string BulkResources::DefaultAbbreviationPrefix() const { return kind_ == ResourceKind::Room ? "Au" : "Pr"; }

std::string BulkResources::DefaultNamePrefix() const
{
    return kind_ == ResourceKind::Room ? Text("SAula", "Aula") : Text("SProfe", "Profesor");
}

std::string BulkResources::DepartmentAbbreviationPrefix(const std::string& department) const
{
    // A department of one character, or none, comes back whole.
    return department.substr(0, 2);
}

std::string BulkResources::DepartmentNamePrefix(const std::string& department) const
{
    return Text("SProfe", "Profesor") + " " + department;
}

// ---- Opening -------------------------------------------------------------------------

dbf::Result BulkResources::Open()
{
    dbf::Cursor& working = Working();
    if (!working.Active())
        if (dbf::Result r = working.Open(); !r)
            return r;
    // A failed flush ends the opening before the scratch table has been touched.
    if (!working.FlushBuffers())
        return working.LastResult();
    // A failure here does not stop the opening: Departments tries the table again and returns an
    // empty list if it stays closed.
    if (kind_ == ResourceKind::Teacher && !dm_.TablaDepart.Active())
        (void)dm_.TablaDepart.Open();
    // The lone row a new data set may hold, without a name, goes through the
    // data module (whose handler may keep it).
    if (working.RecordCount() == 1) {
        working.First();
        if (FieldText(working, "NOMBRE").empty())
            working.Delete();
    }
    dbf::Cursor& scratch = Scratch();
    scratch.Close();
    if (dbf::Result r = dm_.EmptyTable(scratch); !r)
        return r;
    if (dbf::Result r = scratch.Open(); !r)
        return r;
    ControlsOff off(scratch);
    const std::vector<std::string>& fields = BulkCopiedFields(kind_);
    dbf::Result result;
    for (uint32_t rec : RowSnapshot(working)) {
        // Rows beyond the limit are missing from the scratch copy but not lost, because Confirm
        // deletes nothing from the working table.
        if (scratch.TableRowCount() >= Limit())
            break;
        if (!working.GotoRecNo(rec))
            continue;
        RowWriter w(scratch);
        w.Append();
        if (kind_ == ResourceKind::Teacher)
            w.Number("N", FieldInteger(working, "N"));
        for (const std::string& f : fields)
            w.Text(f, FieldText(working, f));
        w.Post();
        // The failing row is cancelled and the rows copied before it stay; the error is returned
        // after the cursor has gone to the first row.
        if (!w.ok()) {
            scratch.Cancel();
            result = w.Result("a row could not be copied");
            break;
        }
    }
    scratch.First();
    return result;
}

// ---- Blocks -----------------------------------------------------------------------------

dbf::Result BulkResources::Candidates(const ResourceBlock& block, std::vector<Candidate>* out)
{
    // A count below 1 is no error: the list stays empty and AddBlock adds nothing.
    out->clear();
    if (block.count < 1)
        return {};
    const std::string prefix = block.abbreviationPrefix;
    // A prefix of 8 characters passes, since "01" brings it to 10; one of 9 is refused.
    if (prefix.size() > kLongestPrefix)
        return dbf::Result::Fail(FormattedMessage(*m_.host, "SPrefijoLargo",
                                                  "La abreviatura puede empezar con %d caracteres como máximo.",
                                                  static_cast<int>(kLongestPrefix)));
    // The block is counted as a whole, so one that would fit only in part is refused too.
    if (Scratch().Active() && Scratch().TableRowCount() + block.count > Limit())
        return dbf::Result::Fail(FormattedMessage(*m_.host, "SBloqueDemasiados",
                                                  "No caben más de %d filas en la lista.", Limit()));
    OwnTable working(dm_, Working(), "ABREV");
    OwnTable scratch(dm_, Scratch(), "ABREV");
    if (!working.opened)
        return working.opened;
    if (!scratch.opened)
        return scratch.opened;
    std::set<std::string> taken;
    // The number runs on through the block and never goes back. With prefix "Pr", a count of 3 and
    // "Pr02" already in a table, the block gets Pr01, Pr03 and Pr04.
    int number = 1;
    for (int i = 0; i < block.count; ++i) {
        // A number is taken when either table, or this block, has it.
        std::string candidate;
        for (;; ++number) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%02d", number);
            candidate = prefix + digits;
            // A candidate the field would cut is never looked up.
            if (candidate.size() > kAbbreviationWidth ||
                (!working.Has(candidate) && !scratch.Has(candidate) && !taken.count(candidate)))
                break;
        }
        // The loop ends on a free abbreviation or on one that is too long, and this test tells
        // them apart. A prefix of 8 characters lasts up to 99, because 100 makes 11 characters.
        if (candidate.size() > kAbbreviationWidth)
            return dbf::Result::Fail(FormattedMessage(*m_.host, "SBloqueNoCabe",
                                                      "Las abreviaturas del bloque no caben en %d caracteres: "
                                                      "use una abreviatura más corta.",
                                                      static_cast<int>(kAbbreviationWidth)));
        taken.insert(candidate);
        out->push_back({candidate, number});
        ++number;
    }
    return {};
}

dbf::Result BulkResources::AddBlock(const ResourceBlock& block)
{
    std::vector<Candidate> candidates;
    // A refused block may have left some candidates in the list; returning here keeps them out of
    // the table.
    if (dbf::Result r = Candidates(block, &candidates); !r)
        return r;
    dbf::Cursor& scratch = Scratch();
    if (candidates.empty() || !scratch.Active())
        return {};
    if (!scratch.FlushBuffers())
        return scratch.LastResult();
    const std::string freeCells(200, '.');
    ControlsOff off(scratch);
    for (const Candidate& c : candidates) {
        RowWriter w(scratch);
        w.Append();
        w.Text("ABREV", c.abbreviation);
        // The number has no leading zero here: with the default prefixes "Pr01" goes with
        // "Profesor 1".
        w.Text("NOMBRE", block.namePrefix + " " + std::to_string(c.number));
        if (kind_ == ResourceKind::Teacher) {
            w.Text("DEPART", block.department);
            w.Number("MAXHDIA", m_.MaxHorasDia);
            w.Number("MINHDIA", m_.MinHorasDia);
        } else {
            w.Text("EDIFICIO", block.building.substr(0, 1));
            w.Number("MAXALUM", block.maxPupils);
        }
        w.Text("CUAD1", freeCells);
        w.Text("CUAD2", freeCells);
        w.Post();
        if (!w.ok()) {
            // Only this row is cancelled; rows of the block posted before it stay in the scratch
            // table.
            scratch.Cancel();
            return w.Result("a row of the block could not be added");
        }
    }
    return {};
}

// ---- Confirming ---------------------------------------------------------------------------

std::vector<int32_t> BulkResources::FreeSlots(int32_t wanted)
{
    ResourceTable& records = kind_ == ResourceKind::Room ? m_.Rooms : m_.Teachers;
    // Held to the size of the record list as well, so that indexing `records` below stays in
    // range.
    const int32_t limit = std::min<int32_t>(Limit(), static_cast<int32_t>(records.Records().size()));
    std::vector<bool> rowNamed(static_cast<size_t>(std::max(limit, 0)), false);
    dbf::Cursor& working = Working();
    const int idField = working.FieldByName("ID").Index();
    // The working table can name slots the model has not read yet, so its IDs count as taken too.
    // IDs outside the range are passed over.
    for (uint32_t rec : RowSnapshot(working)) {
        const int32_t id = LeadingNumber(working.ValueAt(rec, idField));
        if (id >= 0 && id < limit)
            rowNamed[static_cast<size_t>(id)] = true;
    }
    return ChooseResourceSlots(m_, kind_, static_cast<size_t>(std::max(wanted, 0)), [&](int32_t i) {
        return i < limit && records[static_cast<size_t>(i)].id == kNone && !rowNamed[static_cast<size_t>(i)];
    });
}

dbf::Result BulkResources::Confirm()
{
    dbf::Cursor& scratch = Scratch();
    if (!scratch.Active())
        return {};
    if (!scratch.FlushBuffers())
        return scratch.LastResult();
    if (!Working().FlushBuffers())
        return Working().LastResult();
    OwnTable working(dm_, Working(), "ABREV");
    if (!working.opened)
        return working.opened;
    const std::vector<std::string>& fields = BulkCopiedFields(kind_);

    // What the walk will do, before anything is written.
    std::vector<uint32_t> rows;
    std::set<std::string> added;
    for (uint32_t rec : RowSnapshot(scratch)) {
        scratch.GotoRecNo(rec);
        const std::string abbreviation = Trimmed(FieldText(scratch, "ABREV"));
        bool any = false;
        // CUAD1 and CUAD2 do not count as content, because AddBlock fills them with dots; a row
        // with nothing else is passed over as empty.
        for (const std::string& f : fields)
            any = any || (f != "CUAD1" && f != "CUAD2" && !Trimmed(FieldText(scratch, f)).empty());
        if (!any)
            continue; // a row left empty
        if (abbreviation.empty())
            return dbf::Result::Fail(
                Text("SFilaSinAbrev", "Hay filas sin abreviatura. Escriba su abreviatura o bórrelas."));
        rows.push_back(rec);
        // A set, so an abbreviation found on two scratch rows counts as one new row. With "Pr07"
        // twice, the second walk appends it once, then finds it and edits that same row.
        if (!working.Has(abbreviation))
            added.insert(abbreviation);
    }
    const int32_t newRows = static_cast<int32_t>(added.size());
    const std::vector<int32_t> slots = FreeSlots(newRows);
    // Free model slots and room in the table are separate conditions; if either fails, the
    // function ends before its first write.
    if (static_cast<int32_t>(slots.size()) < newRows || working.c.TableRowCount() + newRows > Limit())
        return dbf::Result::Fail(FormattedMessage(
            *m_.host, kind_ == ResourceKind::Room ? "SNoCabenAulas" : "SNoCabenProfes",
            kind_ == ResourceKind::Room ? "No caben %d aulas nuevas: el máximo es %d aulas."
                                        : "No caben %d profesores nuevos: el máximo es %d profesores.",
            static_cast<int>(newRows), Limit()));

    size_t nextSlot = 0;
    std::set<std::string> departments;
    for (uint32_t rec : rows) {
        scratch.GotoRecNo(rec);
        const std::string abbreviation = Trimmed(FieldText(scratch, "ABREV"));
        RowWriter w(working.c);
        if (working.Has(abbreviation)) {
            w.Edit();
        } else {
            // Taken before Append, so the new row is not counted: with 12 rows in the table it
            // gets (12 + 1) * 10 = 130.
            const int32_t n = (working.c.TableRowCount() + 1) * 10;
            w.Append();
            w.Number("N", n);
            w.Number("ID", slots[nextSlot++]);
        }
        for (const std::string& f : fields)
            w.Text(f, f == "ABREV" ? abbreviation : FieldText(scratch, f));
        w.Post();
        // Rows written before the failure stay in the working table, and the departments below are
        // then not added.
        if (!w.ok()) {
            working.c.Cancel();
            return w.Result("a row could not be written");
        }
        if (kind_ == ResourceKind::Teacher)
            departments.insert(Trimmed(FieldText(scratch, "DEPART")));
    }
    for (const std::string& d : departments)
        if (!d.empty())
            if (dbf::Result r = AddDepartment(d); !r)
                return r;
    return {};
}

// ---- Departments -------------------------------------------------------------------------

dbf::Result BulkResources::AddDepartment(const std::string& department)
{
    dbf::Cursor& t = dm_.TablaDepart;
    if (!t.Active())
        if (dbf::Result r = t.Open(); !r)
            return r;
    OwnTable own(dm_, t, "DEP");
    if (!own.opened)
        return own.opened;
    // A department already there counts as success, so Confirm can pass on every name it
    // collected.
    if (own.Has(department))
        return {};
    RowWriter w(own.c);
    w.Append();
    w.Text("DEP", department);
    w.Post();
    return w.Result("the department could not be added");
}

std::vector<std::string> BulkResources::Departments()
{
    std::vector<std::string> out;
    dbf::Cursor& t = dm_.TablaDepart;
    if (!t.Active())
        (void)t.Open();
    if (!t.Active())
        return out;
    const dbf::Field f = t.FieldByName("DEP");
    if (!f)
        return out;
    // Names are trimmed before they are compared and the first occurrence keeps its place, so the
    // list follows the table's order without duplicates.
    for (uint32_t rec : RowSnapshot(t)) {
        std::string d = Trimmed(t.ValueAt(rec, f.Index()));
        if (!d.empty() && std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(std::move(d));
    }
    return out;
}

} // namespace zw
