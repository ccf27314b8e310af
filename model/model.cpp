/*
 * Sizes, blanks and releases the tables of a Model and gives bounds-checked access to their
 * records. AllocateModel sizes the tables and hands over to InitModel, which writes the
 * free-record values; EmptySessions, called separately, covers what InitModel leaves alone: the
 * session records, the free texts and the selection. Free records are marked by kNone or by cell
 * -1 and not by zero, since 0 is a valid index. The note functions at the end pass their text
 * through the model's shared NoteBuffer.
 */
#include "model/model.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/data_file.h"
#include "model/host.h"
#include "model/solution_services.h"

namespace zw {

// ---- ResourceTable ----------------------------------------------------------

ResourceTable::ResourceTable(ResourceKind kind, int limit) : kind_(kind), limit_(limit) {}

// The letter is also stored as the kind of a ResourceNote, so changing one would cut existing
// notes off from their resources.
char ResourceTable::KindLetter() const
{
    switch (kind_) {
    case ResourceKind::Teacher: return 'P';
    case ResourceKind::Group: return 'G';
    case ResourceKind::Room: return 'A';
    }
    return '?';
}

// Tested against the allocated records and not limit_, so every index gives null before Allocate
// and after Free.
Resource* ResourceTable::At(int32_t i)
{
    return (i >= 0 && static_cast<size_t>(i) < records_.size()) ? &records_[i] : nullptr;
}

const Resource* ResourceTable::At(int32_t i) const
{
    return (i >= 0 && static_cast<size_t>(i) < records_.size()) ? &records_[i] : nullptr;
}

// The grids lie end to end in one vector, record after record. With two layers of 280 cells a grid
// takes 560 entries, and record 3 starts at entry 1680. The index is not checked here: i must be
// below the number of allocated records.
std::span<int32_t> ResourceTable::Occupancy(size_t i)
{
    const size_t n = static_cast<size_t>(Layers()) * GridCells;
    return std::span<int32_t>(occupancy_).subspan(i * n, n);
}

std::span<const int32_t> ResourceTable::Occupancy(size_t i) const
{
    const size_t n = static_cast<size_t>(Layers()) * GridCells;
    return std::span<const int32_t>(occupancy_).subspan(i * n, n);
}

void ResourceTable::ClearOccupancy()
{
    // -1 in every entry: all bytes 0xFF. One memset, since every data-file
    // read clears these grids (about 16 MB) twice.
    static_assert(kEmptyCell == -1);
    // An empty vector may return a null data(), which memset must not be given even for zero
    // bytes.
    if (!occupancy_.empty())
        std::memset(occupancy_.data(), 0xFF, occupancy_.size() * sizeof(int32_t));
}

// Records and grids are had together or not at all: if the second assign fails, Free drops the
// records too, so Allocated() cannot report a table without grids.
bool ResourceTable::Allocate()
{
    try {
        records_.assign(static_cast<size_t>(limit_), Resource{});
        occupancy_.assign(static_cast<size_t>(limit_) * Layers() * GridCells, kEmptyCell);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

// clear() alone would keep the capacity, so shrink_to_fit asks for the memory back. Count goes to
// 0 with the records, or a loop bounded by it would index an empty vector.
void ResourceTable::Free()
{
    records_.clear();
    records_.shrink_to_fit();
    occupancy_.clear();
    occupancy_.shrink_to_fit();
    Count = 0;
}

// ---- Model ------------------------------------------------------------------

Model::Model() : host(&Host::Null()), solution(&SolutionServices::Null()), dataFile(&DataFileServices::Null()) {}
// The three seams are plain pointers that the model does not own, so nothing is deleted through
// them.
Model::~Model() = default;

namespace {

template <typename T>
void Release(std::vector<T>& v)
{
    v.clear();
    v.shrink_to_fit();
}

// Empties the lists inside each connection but leaves the connection records themselves in the
// table.
void ReleaseConnections(std::vector<Connection>& list)
{
    for (Connection& c : list) {
        Release(c.assignments);
        Release(c.grid);
    }
}

constexpr int32_t kPalette[PaletteSize] = {
    0xFFFFFF, 0x000000,
    0xFF2020, 0xFF4040, 0xFF6060, 0xFF8080,
    0x00FF00, 0x00DF00, 0x00BF00, 0x009F00,
    0x2020FF, 0x4040FF, 0x6060FF, 0x8080FF,
    0xFFFF00, 0xFFFF40, 0xFFFF80, 0xFFFFC0,
    0x00FFFF, 0x40FFFF, 0x80FFFF, 0xC0FFFF,
    0xFF00FF, 0xFF40FF, 0xFF80FF, 0xFFC0FF,
};

// The occupancy grids belong to the table and not to the record, so overwriting the records does
// not touch them and they need their own clearing. On an unallocated table this only sets Count to
// 0.
void EmptyResourceTable(ResourceTable& t)
{
    for (Resource& r : t.Records()) {
        r = Resource{};
        r.id = kNone;
        r.grid.fill('.');
    }
    t.ClearOccupancy();
    t.Count = 0;
}

} // namespace

// Cell -1 is what keeps a free text from being found: FindCellText searches for cells from 0 up,
// and HalfPeriodsInUse skips negative ones.
void EmptyCellText(CellText& t)
{
    t = CellText{};
    t.cell = -1;
    t.teacher = t.group = t.room = kNone;
}

// Zeroing comes first for the remaining fields; the index fields are then raised to kNone, because
// a zero left there would name record 0.
SubjectTeacherRow EmptySubjectTeacherRow()
{
    SubjectTeacherRow r{};
    r.id = kNone;
    r.subjectName = kNone;
    std::fill(std::begin(r.teachers), std::end(r.teachers), kNone);
    return r;
}

DepartmentLine EmptyDepartmentLine()
{
    DepartmentLine d{};
    d.id = kNone;
    d.subjectName = kNone;
    std::fill(std::begin(d.teachers), std::end(d.teachers), kNone);
    return d;
}

SubjectAssignment EmptySubjectAssignment()
{
    SubjectAssignment a{};
    a.id = a.subjectName = a.group = a.teacher = a.room = a.activity = kNone;
    // These fields are 16 bits wide; kNone (29999) still fits below the limit of 32767.
    a.NCON = a.NCONFLEX = a.NIVELCON = static_cast<int16_t>(kNone);
    a.grid.fill('.');
    return a;
}

// The tables get SpareRecords beyond their maximum, which the accessors below refuse to hand out.
// SessionPlans is not sized here and stays empty until sessions are prepared.
int AllocateModel(Model& m)
{
    try {
        m.SubjectAssignments.assign(MaxSubjectAssignments + SpareRecords, SubjectAssignment{});
        m.Sessions.assign(MaxSessions + SpareRecords, Session{});
        m.SubjectTeacherRows.assign(MaxSubjectTeacherRows + SpareRecords, SubjectTeacherRow{});
        m.DepartmentLines.assign(MaxDepartmentLines + SpareRecords, DepartmentLine{});
        m.SubjectNames.assign(MaxSubjectNames + SpareRecords, SubjectName{});
        // Allocate reports failure by its result, so it is turned into the exception that the
        // vectors throw, and a single handler then releases whatever was already taken.
        if (!m.Teachers.Allocate() || !m.Groups.Allocate() || !m.Rooms.Allocate())
            throw std::bad_alloc();
        m.CellTexts.assign(MaxCellTexts, CellText{});
        m.ResourceNotes.assign(MaxResourceNotes, ResourceNote{});
        m.Connections.assign(MaxConnections + 2, Connection{});
        m.PreviousConnections.assign(MaxConnections + 2, Connection{});
    } catch (const std::bad_alloc&) {
        FreeModel(m);
        return 0;
    }
    m.Days = 5;
    m.Periods = 6;
    m.Cortes.fill(0);
    m.MaxHorasDia = 5;
    m.MinHorasDia = 2;
    InitModel(m);
    return 1;
}

// The counts and LastSession are zeroed along with the tables, so that nothing still claims
// records that are gone. Works on a partly allocated model too, which AllocateModel relies on when
// memory runs out.
void FreeModel(Model& m)
{
    ReleaseConnections(m.Connections);
    ReleaseConnections(m.PreviousConnections);
    Release(m.Connections);
    Release(m.PreviousConnections);
    Release(m.SubjectAssignments);
    Release(m.Sessions);
    Release(m.SubjectTeacherRows);
    Release(m.DepartmentLines);
    Release(m.SubjectNames);
    m.Teachers.Free();
    m.Groups.Free();
    m.Rooms.Free();
    Release(m.CellTexts);
    Release(m.ResourceNotes);
    Release(m.SessionPlans);
    m.SubjectNameCount = m.SubjectAssignmentCount = m.SubjectTeacherRowCount = 0;
    m.DepartmentLineCount = m.CellTextCount = 0;
    m.LastSession = 0;
}

// Blanks the records without changing the size of a table. Days, Periods and the breaks keep their
// values, so a caller wanting the defaults must set them itself, as AllocateModel does.
void InitModel(Model& m)
{
    for (SubjectName& s : m.SubjectNames) {
        s = SubjectName{};
        s.id = kNone;
    }
    EmptyResourceTable(m.Teachers);
    EmptyResourceTable(m.Groups);
    EmptyResourceTable(m.Rooms);
    const SubjectTeacherRow emptyRow = EmptySubjectTeacherRow();
    std::fill(m.SubjectTeacherRows.begin(), m.SubjectTeacherRows.end(), emptyRow);
    const DepartmentLine emptyLine = EmptyDepartmentLine();
    std::fill(m.DepartmentLines.begin(), m.DepartmentLines.end(), emptyLine);
    const SubjectAssignment emptyAssignment = EmptySubjectAssignment();
    std::fill(m.SubjectAssignments.begin(), m.SubjectAssignments.end(), emptyAssignment);
    m.DataComment.fill(0);
    m.SolutionComment.fill(0);
    for (ResourceNote& n : m.ResourceNotes) {
        n = ResourceNote{};
        n.resource = kNone;
    }
    // The palette has to be filled before the loop below, since PaletteColour reads it from the
    // model.
    std::copy(std::begin(kPalette), std::end(kPalette), m.Palette.begin());
    // One index runs over both connection tables, so they must have the same size; AllocateModel
    // gives both MaxConnections + 2.
    for (size_t number = 0; number < m.Connections.size(); ++number) {
        m.Connections[number] = Connection{};
        m.PreviousConnections[number] = Connection{};
        m.Connections[number].backgroundColour = PaletteColour(m, static_cast<int32_t>(number));
        m.Connections[number].fillStyle = 5;
        m.Connections[number].fontColour = 0;
    }
    m.SubjectNameCount = 0;
    m.SubjectAssignmentCount = 0;
    m.SubjectTeacherRowCount = 0;
    m.DepartmentLineCount = 0;
    m.CellTextCount = 0;
    m.TimeFrameUsed.fill(0);
}

// The solution view is told last, when the sessions and grids it may look at are already empty.
void ResetSessions(Model& m, int withCellTexts)
{
    EmptySessions(m, withCellTexts);
    m.solution->SessionsReset(m);
}

// Grids and sessions are emptied together because the grids hold session indices; clearing only
// one side would leave entries that refer to blank sessions.
void EmptySessions(Model& m, int withCellTexts)
{
    m.Teachers.ClearOccupancy();
    m.Groups.ClearOccupancy();
    m.Rooms.ClearOccupancy();
    Session empty{};
    empty.cell = 0;
    empty.length = 0;
    empty.next = 0;
    empty.flags = 0;
    empty.subjectTeacherRow = 0;
    // Limited to MaxSessions, so the spare records at the end of the table are not written.
    const size_t n = std::min<size_t>(m.Sessions.size(), MaxSessions);
    std::fill_n(m.Sessions.begin(), n, empty);
    m.LastSession = 0;
    for (SubjectTeacherRow& r : m.SubjectTeacherRows)
        std::fill(std::begin(r.given), std::end(r.given), 0);
    if (withCellTexts) {
        for (CellText& t : m.CellTexts)
            EmptyCellText(t);
    }
    ClearSessionPlans(m);
    // The old indices would now point at blank records, so the edited and stored selections are
    // dropped.
    m.EditedSession = m.StoredSession = m.EditedCellText = m.StoredCellText = -1;
}

// Resets the plans in place and keeps their number; when no plans are prepared there is nothing to
// do.
void ClearSessionPlans(Model& m)
{
    std::fill(m.SessionPlans.begin(), m.SessionPlans.end(), SessionPlan{});
}

namespace {

// The text may fill its field without a terminator, so strnlen sets the length and memchr stays
// within it. Byte 0xBD is the one-half sign in Latin-1.
bool HoldsHalf(const char* s, size_t n)
{
    return std::memchr(s, '\xBD', strnlen(s, n)) != nullptr;
}

} // namespace

// The result tells where the first half period was found: 1 in the texts of a subject line, 2 in
// the start of a session, 3 in a free text, 0 nowhere. Later sources are not examined once one has
// matched.
int HalfPeriodsInUse(Model& m)
{
    const int lines = std::min<int>(m.SubjectAssignmentCount, static_cast<int>(m.SubjectAssignments.size()));
    for (int i = 0; i < lines && i < MaxSubjectAssignments; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[i];
        if (HoldsHalf(a.NHORAS, sizeof a.NHORAS) || HoldsHalf(a.SESI, sizeof a.SESI)
            || HoldsHalf(a.SESICON, sizeof a.SESICON))
            return 1;
    }
    // Used as a divisor below, so a model without periods ends here.
    const int perDay = m.HalfSlotsPerDay();
    if (perDay <= 0)
        return 0;
    if (m.SolutionExists) {
        const int sessions = static_cast<int>(std::min<size_t>(m.Sessions.size(), MaxSessions));
        for (int s = 0; s <= m.LastSession && s < sessions; ++s) {
            const int32_t cell = m.Sessions[s].cell;
            // With 6 periods a day has 12 half-slots: cell 17 gives 17 % 12 = 5, which is odd, so
            // the session starts in the middle of a period.
            if (cell >= 0 && (cell % perDay) % 2 == 1)
                return 2;
        }
    }
    // Runs before the scan so that only the texts it leaves can count. This call is why the
    // function takes a model it may change.
    m.solution->PurgeCellTexts(m);
    for (const CellText& t : m.CellTexts) {
        if (t.cell >= 0 && (t.cell % perDay) % 2 == 1)
            return 3;
    }
    return 0;
}

void RecomputeBlocks(Model& m)
{
    // 0, twice each break (filled from the left), twice the periods; the
    // day's end bound is set even when there is no break at all.
    m.BlockBounds.fill(-1);
    m.BlockCount = 1;
    m.BlockBounds[0] = 0;
    m.BlockBounds[1] = 2 * m.Periods;
    // Each break overwrites the end of day at j and moves that end to j + 1. With 6 periods and
    // breaks after 2 and 4, the bounds go from 0, 12 to 0, 4, 12 and then 0, 4, 8, 12, with
    // BlockCount 3. A 0 ahead of a break would leave the bounds out of order.
    for (int j = 1; j <= 6; ++j) {
        if (m.Cortes[j - 1] > 0) {
            ++m.BlockCount;
            m.BlockBounds[j] = 2 * m.Cortes[j - 1];
            m.BlockBounds[j + 1] = 2 * m.Periods;
        }
    }
}

// ---- Accessors ----------------------------------------------------------------

namespace {

// Two bounds are needed: limit shuts out the spare records, and the size covers a table that is
// not allocated. The pointer holds only until the vector is resized.
template <typename T>
T* Slot(std::vector<T>& v, int32_t i, int limit)
{
    if (i < 0 || i >= limit || static_cast<size_t>(i) >= v.size())
        return nullptr;
    return &v[static_cast<size_t>(i)];
}

} // namespace

int32_t SubjectNameSlots(const Model& m)
{
    return std::min<int32_t>(MaxSubjectNames, static_cast<int32_t>(m.SubjectNames.size()));
}

int32_t SubjectLineSlots(const Model& m)
{
    return std::min<int32_t>(MaxSubjectAssignments, static_cast<int32_t>(m.SubjectAssignments.size()));
}

int32_t SubjectTeacherRowSlots(const Model& m)
{
    return std::min<int32_t>(MaxSubjectTeacherRows, static_cast<int32_t>(m.SubjectTeacherRows.size()));
}

// A negative count gives 0 and one beyond the table gives the number of slots, so a loop up to
// this value stays inside the table whatever the count says.
int32_t SubjectNamesInUse(const Model& m) { return std::clamp<int32_t>(m.SubjectNameCount, 0, SubjectNameSlots(m)); }

int32_t SubjectLinesInUse(const Model& m)
{
    return std::clamp<int32_t>(m.SubjectAssignmentCount, 0, SubjectLineSlots(m));
}

int32_t SubjectTeacherRowsInUse(const Model& m)
{
    return std::clamp<int32_t>(m.SubjectTeacherRowCount, 0, SubjectTeacherRowSlots(m));
}

SubjectAssignment* SubjectAssignmentAt(Model& m, int32_t i) { return Slot(m.SubjectAssignments, i, MaxSubjectAssignments); }
Session* SessionAt(Model& m, int32_t i) { return Slot(m.Sessions, i, MaxSessions); }
// Null for every index while the plans are not prepared, so callers must expect that even for a
// valid subject line.
SessionPlan* SessionPlanAt(Model& m, int32_t i) { return Slot(m.SessionPlans, i, MaxSubjectAssignments); }
CellText* CellTextAt(Model& m, int32_t i) { return Slot(m.CellTexts, i, MaxCellTexts); }
SubjectName* SubjectNameAt(Model& m, int32_t i) { return Slot(m.SubjectNames, i, MaxSubjectNames); }

// Texts are matched by the resource's id, not by its index in the table, so the index is first
// translated through the record. All text records are searched, whatever CellTextCount says.
int FindCellText(const Model& m, int day, int halfSlot, const ResourceTable& table, int32_t index)
{
    const int dayLength = 2 * std::clamp<int>(m.Periods, 1, MaxPeriods);
    // A half-slot past the day's end must be refused: with 12 half-slots a day, half-slot 12 of
    // day 0 would otherwise be taken for the first cell of day 1.
    if (!IsRealIndex(index) || !table.Allocated() || day < 0 || halfSlot < 0 || halfSlot >= dayLength)
        return -1;
    const Resource* r = table.At(index);
    if (!r || r->id >= kNone)
        return -1;
    // With 6 periods, day 2 and half-slot 3 give 2 x 12 + 3 = cell 27.
    const int cell = day * dayLength + halfSlot;
    for (size_t i = 0; i < m.CellTexts.size(); ++i) {
        const CellText& t = m.CellTexts[i];
        const int32_t owner = table.Kind() == ResourceKind::Teacher ? t.teacher
                              : table.Kind() == ResourceKind::Group ? t.group
                                                                    : t.room;
        if (t.cell == cell && owner == r->id)
            return static_cast<int>(i);
    }
    return -1;
}

ConnectionCell* ConnectionCellAt(Model& m, int32_t connection, int32_t row, int32_t column)
{
    if (connection < 0 || static_cast<size_t>(connection) >= m.Connections.size())
        return nullptr;
    Connection& c = m.Connections[static_cast<size_t>(connection)];
    // Rows run from 0 to c.rows inclusive, so a grid has rows + 1 lines, while columns end at
    // columns - 1.
    if (c.grid.empty() || row < 0 || row > c.rows || column < 0 || column >= c.columns)
        return nullptr;
    const size_t pos = static_cast<size_t>(row) * static_cast<size_t>(c.columns) + static_cast<size_t>(column);
    // Guards against a grid shorter than its stated rows and columns.
    return pos < c.grid.size() ? &c.grid[pos] : nullptr;
}

int32_t PaletteColour(const Model& m, int32_t i)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 22
    // and so entry 24. Entries 0 and 1, white and black in kPalette, are passed over; 0 and 23
    // both give entry 2.
    const int32_t k = ((i % 23) + 23) % 23;
    return m.Palette[static_cast<size_t>(2 + k)];
}

// ---- Notes --------------------------------------------------------------------

namespace {

// A resource keeps one note, so there are never more notes to hold than resources. Records past
// this sum are not searched, so the three counts must be current before a note is read or stored.
int UsedNoteRecords(const Model& m)
{
    const int n = m.Teachers.Count + m.Groups.Count + m.Rooms.Count;
    return std::clamp(n, 0, static_cast<int>(m.ResourceNotes.size()));
}

void FreeNote(ResourceNote& n)
{
    n = ResourceNote{};
    n.resource = kNone;
}

} // namespace

// Leaves the text in NoteBuffer, which is cleared first so that a failed lookup cannot show the
// previous note. It also tidies the records: the first match wins and later duplicates are freed.
int GetResourceNote(Model& m, const ResourceTable& table, int32_t index)
{
    m.NoteBuffer.fill(0);
    const Resource* r = table.At(index);
    if (!r)
        return 0;
    const uint8_t kind = static_cast<uint8_t>(table.KindLetter());
    const int used = UsedNoteRecords(m);
    int found = -1;
    for (int i = 0; i < used; ++i) {
        ResourceNote& n = m.ResourceNotes[i];
        if (n.resource == kNone) {
            // Wipes any text still left in a record that is already marked free.
            FreeNote(n);
            continue;
        }
        if (n.kind != kind || n.resource != r->id)
            continue;
        if (found < 0) {
            found = i;
            std::copy(std::begin(n.text), std::end(n.text), m.NoteBuffer.begin());
            m.NoteBuffer[NoteSize - 1] = 0;
        } else {
            FreeNote(n);   // a resource keeps one note
        }
    }
    return found >= 0 ? 1 : 0;
}

void SetResourceNote(Model& m, const ResourceTable& table, int32_t index)
{
    // An empty buffer stores nothing and leaves an existing note as it is.
    if (m.NoteBuffer[0] == 0)
        return;
    const Resource* r = table.At(index);
    if (!r)
        return;
    const uint8_t kind = static_cast<uint8_t>(table.KindLetter());
    const int used = UsedNoteRecords(m);
    ResourceNote* target = nullptr;
    for (int i = 0; i < used && !target; ++i) {
        ResourceNote& n = m.ResourceNotes[i];
        if (n.resource != kNone && n.kind == kind && n.resource == r->id)
            target = &n;
    }
    // A free record is taken only after the whole range has been searched for the resource's own
    // note; taking the first free one at once could create a second note.
    for (int i = 0; i < used && !target; ++i) {
        if (m.ResourceNotes[i].resource == kNone)
            target = &m.ResourceNotes[i];
    }
    // With neither an own nor a free record in range, the note is not stored and the caller is not
    // told.
    if (!target)
        return;
    target->resource = r->id;
    target->kind = kind;
    std::copy(m.NoteBuffer.begin(), m.NoteBuffer.end(), std::begin(target->text));
    target->text[NoteSize - 1] = 0;
}

} // namespace zw
