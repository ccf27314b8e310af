/*
 * Copies teachers, groups and rooms between the model and their database tables, with one code
 * path for the three kinds. Small selectors turn a kind into its cursors, model table and
 * row-number list, and the columns that differ by kind sit in a switch. Writing closes the cursors
 * on the file, empties it, appends a row per used slot and then reopens the rest. Reading stores a
 * pending edit, walks a snapshot of the rows and lets each row's ID choose the slot, whatever the
 * order of the rows.
 */
#include "tables/copy_resources.h"

#include <algorithm>
#include <string>

#include "model/text.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

// Rooms are the way out of the switch, here and in the other selectors by kind, so a new kind
// would be treated as a room until it gets a case of its own.
RowNumberTable RowsOf(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return RowNumberTable::Teachers;
    case ResourceKind::Group: return RowNumberTable::Groups;
    case ResourceKind::Room: break;
    }
    return RowNumberTable::Rooms;
}

const char* CheckKind(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return "Prof";
    case ResourceKind::Group: return "Grup";
    case ResourceKind::Room: break;
    }
    return "Aula";
}

// The number of slots that can be indexed: 0 before the table is allocated, else the smaller of
// its limit and its record count, so an index below it stays inside the records.
int32_t Slots(const ResourceTable& t)
{
    return t.Allocated() ? std::min<int32_t>(t.Limit(), static_cast<int32_t>(t.Records().size())) : 0;
}

// Fills the row that the caller has appended and will post. ABREV is written here for each kind,
// whereas N, ID, PREF and the grid columns come from the caller.
void WriteKindColumns(RowWriter& w, const Resource& r, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher:
        w.Text("NOMBRE", TextOf(r.names));
        w.Text("ABREV", TextOf(r.ABREV));
        w.Number("MAXHDIA", r.MAXHDIA);
        w.Number("MINHDIA", r.MINHDIA);
        w.Text("DEPART", TextOf(r.DEPART(), kDepartSize));
        w.Text("EMAIL", TextOf(r.EMAIL));
        break;
    case ResourceKind::Group:
        w.Text("ABREV", TextOf(r.ABREV));
        w.Text("TURNO", TextOf(r.TURNO(), kTurnoSize));
        w.Text("NIVEL", TextOf(r.NIVEL(), kNivelSize));
        w.Text("CURSO", TextOf(r.CURSO(), kCursoSize));
        w.Text("GRUPO", TextOf(r.GRUPO(), kGrupoSize));
        w.Text("TUTOR", TextOf(r.TUTOR(), kTutorSize));
        w.Number("MAXALUM", r.MAXALUM());
        w.Text("DESCRIP", TextOf(r.DESCRIP(), kDescripSize));
        w.Text("BANDAH", std::to_string(r.timeFrame));
        break;
    case ResourceKind::Room:
        w.Text("ABREV", TextOf(r.ABREV));
        w.Text("NOMBRE", TextOf(r.names));
        w.Text("EDIFICIO", TextOf(r.EDIFICIO(), kEdificioSize));
        w.Number("MAXALUM", r.MAXALUM());
        break;
    }
}

} // namespace

dbf::Cursor& ResourceCursor(DataMod& dm, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return dm.TablaProf;
    case ResourceKind::Group: return dm.TablaGrup;
    case ResourceKind::Room: break;
    }
    return dm.TablaAula;
}

dbf::Cursor& ResourceListCursor(DataMod& dm, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return dm.TablaProfList;
    case ResourceKind::Group: return dm.TablaGrupList;
    case ResourceKind::Room: break;
    }
    return dm.TablaAulaList;
}

ResourceTable& ResourcesOf(Model& m, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return m.Teachers;
    case ResourceKind::Group: return m.Groups;
    case ResourceKind::Room: break;
    }
    return m.Rooms;
}

dbf::Result WriteResourceTable(Model& m, DataMod& dm, DataFrameServices& frame, ResourceKind kind)
{
    dbf::Cursor& t = ResourceCursor(dm, kind);
    ResourceTable& table = ResourcesOf(m, kind);
    t.Close();
    ResourceListCursor(dm, kind).Close();
    // No other cursor may hold the file while it is emptied.
    frame.CloseSolutionTables(kind);
    // Its destructor runs on every return below, so the solution tables come back even when
    // emptying or opening fails, and on success only after the look-up cursor is open again.
    struct Reopen {
        DataFrameServices& frame;
        ResourceKind kind;
        ~Reopen() { frame.ReopenSolutionTables(kind); }
    } reopen{frame, kind};

    if (dbf::Result r = OpenEmptied(dm, t); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.LoadingTables);
        // A Count of 60 over 50 slots gives 50, and a negative one gives 0, so the index below
        // stays in range.
        const int32_t count = std::clamp(table.Count, 0, Slots(table));
        for (int32_t slot = 0; slot < count; ++slot) {
            const Resource& r = table[static_cast<size_t>(slot)];
            // A slot whose id lies outside the table is not in use; written out, its row would
            // name no slot when read back.
            if (r.id < 0 || r.id >= table.Limit())
                continue;
            frame.SetRowNumber(RowsOf(kind), slot, slot + 1);
            // The failure is already recorded in w, and without a new row the field writes would
            // fall on whatever row is current.
            if (!w.Append())
                continue;
            w.Number("N", r.N);
            w.Number("ID", r.id);
            WriteKindColumns(w, r, kind);
            w.Text("PREF", PrefText(r.distribution));
            std::string cuad1, cuad2;
            SplitGrid(m, r.grid, cuad1, cuad2);
            w.Text("CUAD1", cuad1);
            w.Text("CUAD2", cuad2);
            w.Post();
        }
        const bool pseudo = kind == ResourceKind::Teacher ? m.ProfIndet != 0
                          : kind == ResourceKind::Room   ? (m.AulaIndet != 0 || m.AulasAlter != 0)
                                                         : false;
        if (pseudo && w.Append()) {
            w.Number("N", 0);
            // kSeveral is no slot number, so ForEachRecordRow passes this row over when the table
            // is read.
            w.Number("ID", kSeveral);
            w.Text("ABREV", "*");
            w.Text("NOMBRE", kind == ResourceKind::Teacher ? kPseudoTeacherName : kPseudoRoomName);
            w.Post();
        }
    }
    // The scope above has ended, so this function's hold on the controls is released and the
    // loading word has its earlier value when the cursor moves.
    t.First();
    if (dbf::Result r = ResourceListCursor(dm, kind).Open(); !r)
        return r;
    return w.Result("the records could not all be written");
}

dbf::Result ReadResourceTable(Model& m, DataMod& dm, DataFrameServices& frame, ResourceKind kind)
{
    dbf::Cursor& t = ResourceCursor(dm, kind);
    ResourceTable& table = ResourcesOf(m, kind);
    if (dbf::Result r = ReadyToRead(t, "the table " + t.TableName(), "the row"); !r)
        return r;
    // The look-up cursor works on the same rows and must show the edit just stored.
    if (dbf::Cursor& list = ResourceListCursor(dm, kind); list.Active())
        list.Refresh();
    if (kind == ResourceKind::Group && t.TableRowCount() == 0)
        return {};

    // ReadResourceRecord raises Count again to one past the highest ID so far: rows with IDs 0, 4
    // and 2 take it to 1, 5 and 5.
    table.Count = 0;
    int32_t row = 1;
    ReadRecordRowsInPlace(t, table.Limit(), [&](int32_t id) {
        ReadResourceRecord(m, dm, frame, kind, id);
        frame.SetRowNumber(RowsOf(kind), id, row++);
    });
    frame.CheckGroupsTeachersRooms(m, CheckKind(kind));
    frame.AdjustErrorPane();
    return {};
}

// Relies on the main cursor standing on the wanted row, as the walk in ReadResourceTable leaves
// it; id only picks the slot and is not compared with the row's ID.
void ReadResourceRecord(Model& m, DataMod& dm, DataFrameServices&, ResourceKind kind, int32_t id)
{
    ResourceTable& table = ResourcesOf(m, kind);
    if (id < 0 || id >= Slots(table))
        return;
    dbf::Cursor& t = ResourceCursor(dm, kind);
    Resource& r = table[static_cast<size_t>(id)];
    CopyText(r.ABREV, FieldText(t, "ABREV"));
    r.N = FieldInteger(t, "N");
    r.id = id;
    switch (kind) {
    case ResourceKind::Teacher:
        CopyText(r.names, FieldText(t, "NOMBRE"));
        CopyText(r.DEPART(), kDepartSize, FieldText(t, "DEPART"));
        CopyText(r.EMAIL, FieldText(t, "EMAIL"));
        r.MAXHDIA = FieldInteger(t, "MAXHDIA");
        r.MINHDIA = FieldInteger(t, "MINHDIA");
        break;
    case ResourceKind::Group:
        CopyText(r.TURNO(), kTurnoSize, FieldText(t, "TURNO"));
        CopyText(r.NIVEL(), kNivelSize, FieldText(t, "NIVEL"));
        CopyText(r.CURSO(), kCursoSize, FieldText(t, "CURSO"));
        CopyText(r.GRUPO(), kGrupoSize, FieldText(t, "GRUPO"));
        CopyText(r.TUTOR(), kTutorSize, FieldText(t, "TUTOR"));
        CopyText(r.DESCRIP(), kDescripSize, FieldText(t, "DESCRIP"));
        r.MAXALUM() = FieldInteger(t, "MAXALUM");
        // The time frame picks the group's occupancy layer: another number
        // than 0 or 1 reads as 0.
        if (const int32_t frame = LeadingNumber(FieldText(t, "BANDAH")); frame >= 0 && frame < TimeFrames)
            r.timeFrame = frame;
        else
            r.timeFrame = 0;
        break;
    case ResourceKind::Room:
        CopyText(r.names, FieldText(t, "NOMBRE"));
        CopyText(r.EDIFICIO(), kEdificioSize, FieldText(t, "EDIFICIO"));
        r.MAXALUM() = FieldInteger(t, "MAXALUM");
        break;
    }
    // The occupancy grid belongs to the table and stays as it is.
    if (id >= table.Count)
        table.Count = id + 1;
}

} // namespace zw
