/*
 * Copies the subject lines between the model and their table. The writer builds the table anew
 * from the slots in use. The reader clears the slots, fills each from the row whose ID names it
 * and writes the tidied values back to that row. Texts come before indexes: a name is copied into
 * the slot first, room texts are closed up, and the index is then looked up from the text. A
 * raised CheckingTables word keeps the rows from being rewritten.
 */
#include "tables/copy_subject_lines.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/lookup.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/rebuild.h"

namespace zw {

namespace {

constexpr const char* kRoomFields[5] = {"AULA0", "AULA1", "AULA2", "AULA3", "AULA4"};

// A line emptied for reading: everything cleared but the distribution code
// and the condition grid, which live only in the model.
void ResetLine(SubjectAssignment& a)
{
    const DistributionCode code = a.distribution;
    const PreferenceGrid grid = a.grid;
    a = SubjectAssignment{};
    a.distribution = code;
    a.grid = grid;
}

// Room index of a line from its (closed-up) room texts.
int32_t RoomIndexOf(Model& m, const SubjectAssignment& a)
{
    // No room text gives kNone, one plain name is looked up, and two names or a "*" anywhere give
    // kSeveral. The lookup reads AULA[0] alone, so CloseUpRooms has to run first: a lone room in
    // AULA[2] would otherwise be missed.
    int named = 0;
    bool star = false;
    for (const auto& room : a.AULA) {
        const std::string_view text = TextOf(room);
        if (!text.empty())
            ++named;
        if (text.find('*') != std::string_view::npos)
            star = true;
    }
    if (named == 0)
        return kNone;
    if (named >= 2 || star)
        return kSeveral;
    return FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1);
}

// The room texts moved to the front, in their order.
void CloseUpRooms(SubjectAssignment& a)
{
    // Gathers in a separate buffer and then copies all five back, so the places left over are
    // blanked: "", "A1", "", "B2", "" becomes "A1", "B2" and three empty texts.
    char rooms[5][11] = {};
    int k = 0;
    for (const auto& room : a.AULA)
        if (!TextOf(room).empty())
            CopyText(rooms[k++], TextOf(room));
    for (int i = 0; i < 5; ++i)
        CopyText(a.AULA[i], TextOf(rooms[i]));
}

// The N of a real record of `table`, else the sentinel as it is.
int32_t NumberOf(const ResourceTable& table, int32_t index)
{
    if (!IsRealIndex(index))
        return index == kSeveral ? kSeveral : kNone;
    const Resource* r = table.At(index);
    return r ? r->N : kNone;
}

// The numbers (N) of the line's teacher, group and room, by which the
// lines sort "(num)": several teachers or rooms write the several-sentinel.
void WriteResourceNumbers(RowWriter& w, Model& m, const SubjectAssignment& a)
{
    // The text decides first: a "*" at its start means several teachers, whatever index the slot
    // holds. A group has no such case, and the room number is worked out from the room texts, not
    // from a.room.
    w.Number("PROFN", TextOf(a.PROF).starts_with('*') ? kSeveral
                      : IsRealIndex(a.teacher)        ? NumberOf(m.Teachers, a.teacher)
                                                      : kNone);
    w.Number("GRUPN", IsRealIndex(a.group) ? NumberOf(m.Groups, a.group) : kNone);
    w.Number("AULAN", WrittenRoomNumber(m, a));
}

// A zero byte stands for an empty field and must not reach the table as a NUL character.
std::string OneCharacter(uint8_t c) { return c ? std::string(1, static_cast<char>(c)) : std::string(); }

int16_t InRangeOrNone(int32_t value, int32_t low, int32_t high)
{
    // The range is checked in 32 bits before narrowing, so 65537 gives kNone instead of wrapping
    // round to 1.
    return static_cast<int16_t>(value >= low && value <= high ? value : kNone);
}

// Writes slot `id`'s normalised values into the current row of `t`.
void Normalise(Model& m, DataMod& dm, dbf::Cursor& t, int32_t id)
{
    const SubjectAssignment* a = SubjectAssignmentAt(m, id);
    if (!a || !t.Active() || t.RecNo() < 0)
        return;
    // NormaliseAsigRecord returns while this word is raised, so a call to it set off by the edits
    // below does nothing.
    ScopedFlag loading(dm.LoadingTables);
    RowWriter w(t);
    if (!w.Edit())
        return;
    for (int i = 0; i < 5; ++i)
        w.Text(kRoomFields[i], TextOf(a->AULA[i]));
    WriteResourceNumbers(w, m, *a);
    // Written only when the row's text differs from the three-digit form: "7" becomes "007", "007"
    // stays. A number outside 1 to 999 was read as kNone, and then the row keeps its own text.
    if (a->NCON != kNone && FieldText(t, "NCON") != ConnectionText(a->NCON))
        w.Text("NCON", ConnectionText(a->NCON));
    if (a->NCONFLEX != kNone && FieldText(t, "NCONFLEX") != ConnectionText(a->NCONFLEX))
        w.Text("NCONFLEX", ConnectionText(a->NCONFLEX));
    w.Post();
}

// Slot `id` from the current row of the lines table `t`.
void ReadAsigRow(Model& m, DataMod& dm, dbf::Cursor& t, int32_t id)
{
    if (id < 0 || id >= SubjectLineSlots(m))
        return;
    const std::string asig = FieldText(t, "ASIG");
    if (SessionPlan* plan = m.SessionPlans.empty() ? nullptr : SessionPlanAt(m, id))
        plan->rowNumber = FieldInteger(t, "N");

    SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(id)];
    ResetLine(a);
    CopyText(a.ASIG, asig);
    a.id = id;
    a.subjectName = FindSubjectName(m, TextOf(a.ASIG), -1);

    CopyText(a.GRUP, FieldText(t, "GRUP"));
    a.group = FindResourceByName(m, m.Groups, TextOf(a.GRUP), -1);
    // Teacher and room indexes may be kSeveral, but a group's may not, so that answer is taken as
    // no group.
    if (a.group == kSeveral)
        a.group = kNone;
    CopyText(a.PROF, FieldText(t, "PROF"));
    // The star is tested before the lookup, so it means several teachers without needing a record
    // of that name; kSeveral from the lookup itself counts as no teacher.
    if (TextOf(a.PROF).starts_with('*')) {
        a.teacher = kSeveral;
    } else {
        a.teacher = FindResourceByName(m, m.Teachers, TextOf(a.PROF), -1);
        if (a.teacher == kSeveral)
            a.teacher = kNone;
    }

    for (int i = 0; i < 5; ++i)
        CopyText(a.AULA[i], FieldText(t, kRoomFields[i]));
    CloseUpRooms(a);
    a.room = RoomIndexOf(m, a);

    CopyText(a.ACTIV, FieldText(t, "ACTIV"));
    a.activity = FindSubjectName(m, TextOf(a.ACTIV), -1);

    const std::string building = FieldText(t, "EDIFICIO");
    a.EDIFICIO = building.empty() ? 0 : static_cast<uint8_t>(building[0]);
    // NALUM is 16 bits wide: "40000" is held at 32767, and a blank reads as 0, which
    // WriteAsigTable writes back as a blank.
    a.NALUM = static_cast<int16_t>(std::clamp<int32_t>(LeadingNumber(FieldText(t, "NALUM")), -32768, 32767));
    CopyText(a.NHORAS, FieldText(t, "NHORAS"));
    CopyText(a.SESI, FieldText(t, "SESI"));
    const std::string type = FieldText(t, "TIPO");
    a.TIPO = type.empty() ? 0 : static_cast<uint8_t>(type[0]);
    a.NCON = InRangeOrNone(LeadingNumber(FieldText(t, "NCON")), 1, 999);
    a.NCONFLEX = InRangeOrNone(LeadingNumber(FieldText(t, "NCONFLEX")), 1, 999);
    a.NIVELCON = InRangeOrNone(LeadingNumber(FieldText(t, "NIVELCON")), 1, 20);
    CopyText(a.SESICON, FieldText(t, "SESICON"));
    const dbf::Field mark = t.FieldByName("MARCA");
    a.MARCA = mark && mark.AsBoolean() ? 1 : 0;

    if (id >= m.SubjectAssignmentCount)
        m.SubjectAssignmentCount = id + 1;

    // The row takes the line's normalised form unless a check walks the
    // tables; whatever the caller had raised stays raised.
    if (dm.CheckingTables == 0)
        Normalise(m, dm, t, id);
}

bool IsLinesTable(dbf::Cursor* t) { return t && t->Active() && t->FieldByName("SESICON").Valid(); }

} // namespace

// Padding to three digits makes the texts sort as the numbers do: 7 gives "007", which comes
// before "012". 0 and 1000 give an empty text.
std::string ConnectionText(int32_t number)
{
    if (number < 1 || number > 999)
        return {};
    char text[8];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(number));
    return text;
}

int32_t WrittenRoomNumber(Model& m, const SubjectAssignment& a)
{
    int named = 0;
    bool star = false;
    for (const auto& room : a.AULA) {
        const std::string_view text = TextOf(room);
        named += text.empty() ? 0 : 1;
        star = star || text.find('*') != std::string_view::npos;
    }
    if (named >= 2 || star)
        return kSeveral;
    return NumberOf(m.Rooms, FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1));
}

dbf::Result WriteAsigTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    ScopedFlag loading(dm.LoadingTables);
    dm.TablaAsig.Close();
    dm.TablaAsigEstruct.Close();
    if (dbf::Result r = CreateAsigTable(dm); !r)
        return r;
    dbf::Cursor& t = dm.TablaAsig;
    if (dbf::Result r = t.Open(); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        int32_t row = 1;
        const bool plans = !m.SessionPlans.empty();
        const int32_t count = SubjectLinesInUse(m);
        for (int32_t slot = 0; slot < count; ++slot) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(slot)];
            if (a.id < 0 || a.id >= MaxSubjectAssignments)
                continue;
            if (SessionPlan* plan = plans ? SessionPlanAt(m, slot) : nullptr)
                plan->rowNumber = slot + 1;
            if (!w.Append())
                continue;
            // Counts the rows appended, so N has no gap where a slot is skipped or an append
            // fails.
            w.Number("N", row++);
            w.Number("ID", a.id);
            w.Text("ASIG", TextOf(a.ASIG));
            const SubjectName* name = IsRealIndex(a.subjectName) ? SubjectNameAt(m, a.subjectName) : nullptr;
            w.Text("NOMASIG", name ? TextOf(name->NOMBRE) : std::string_view());
            w.Text("GRUP", TextOf(a.GRUP));
            w.Text("PROF", TextOf(a.PROF));
            for (int i = 0; i < 5; ++i)
                w.Text(kRoomFields[i], TextOf(a.AULA[i]));
            w.Text("ACTIV", TextOf(a.ACTIV));
            w.Text("EDIFICIO", OneCharacter(a.EDIFICIO));
            w.Text("NALUM", a.NALUM != 0 ? std::to_string(a.NALUM) : std::string());
            w.Text("NHORAS", TextOf(a.NHORAS));
            w.Text("SESI", TextOf(a.SESI));
            w.Text("TIPO", OneCharacter(a.TIPO));
            w.Text("NCON", ConnectionText(a.NCON));
            w.Text("NCONFLEX", ConnectionText(a.NCONFLEX));
            w.Text("NIVELCON", a.NIVELCON >= 1 && a.NIVELCON <= 20 ? std::to_string(a.NIVELCON) : std::string());
            w.Text("SESICON", TextOf(a.SESICON));
            w.Text("PREF", PrefText(a.distribution));
            std::string cuad1, cuad2;
            SplitGrid(m, a.grid, cuad1, cuad2);
            w.Text("CUAD1", cuad1);
            w.Text("CUAD2", cuad2);
            WriteResourceNumbers(w, m, a);
            w.Boolean("MARCA", a.MARCA != 0);
            w.Post();
        }
        t.First();
    }
    frame.BindLineLookups();
    return w.Result("the subject lines could not all be written");
}

dbf::Result ReadAsigTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaAsig;
    if (dbf::Result r = ReadyToRead(t, "the subject-line table", "the subject line"); !r)
        return r;
    // The second cursor may hold an edit of its own; it is stored before the model changes, so a
    // failure here leaves the lines as they were.
    if (dm.TablaAsigEstruct.Active()) {
        if (!dm.TablaAsigEstruct.FlushBuffers())
            return dbf::Result::Fail("the subject line being edited cannot be stored: " +
                                     dm.TablaAsigEstruct.LastError());
        dm.TablaAsigEstruct.Refresh();
    }
    // An empty table leaves the model's lines untouched instead of clearing them.
    if (t.TableRowCount() == 0)
        return {};

    // Taken before SetCurrentTable below, after which this test could no longer tell whether the
    // user's table was this one.
    const dbf::Bookmark mark = frame.CurrentTable() == &t ? t.GetBookmark() : dbf::Bookmark{};
    for (int32_t i = 0; i < SubjectLineSlots(m); ++i)
        ResetLine(m.SubjectAssignments[static_cast<size_t>(i)]);
    {
        ControlsOff off(t);
        frame.SaveAndClearLineFilterDialog();
        // With a filter on, the snapshot would miss the hidden rows and their lines would stay
        // cleared, so the filter returns only after the walk.
        t.SetFiltered(false);
        dm.TablaAsigEstruct.Close();
        t.First();
        m.SubjectAssignmentCount = 0;
        frame.SetCurrentTable(&t);
        // Needs the snapshot walk because ReadAsigRow may edit the row it stands on, and a changed
        // key such as PROFN could move that row within the order.
        ForEachRecordRow(t, MaxSubjectAssignments, [&](int32_t id) { ReadAsigRow(m, dm, t, id); });
        AsignaClav(m);
        frame.RestoreLineFilterDialog();
        frame.ApplyLineFilter();
        if (!mark.empty())
            t.GotoBookmark(mark);
    }
    frame.AddMissingAsigProfRows(m);
    frame.AdjustErrorPane();
    if (dbf::Result r = dm.TablaAsigEstruct.Open(); !r)
        return r;
    return {};
}

// Works on the current row of whichever table the frame calls current; a closed table, one without
// a SESICON column or one without a current row leaves the slot alone.
void ReadAsigRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id)
{
    dbf::Cursor* t = frame.CurrentTable();
    if (!IsLinesTable(t) || t->RecNo() < 0)
        return;
    ReadAsigRow(m, dm, *t, id);
}

// Unlike ReadAsigRecord this rereads nothing: the slot's values go into the current row. It stands
// aside while tables are being loaded or checked.
void NormaliseAsigRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id)
{
    if (dm.LoadingTables != 0 || dm.CheckingTables != 0)
        return;
    dbf::Cursor* t = frame.CurrentTable();
    if (!IsLinesTable(t) || id < 0 || id >= SubjectLineSlots(m))
        return;
    Normalise(m, dm, *t, id);
}

} // namespace zw
