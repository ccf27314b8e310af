// Reading a data file's bytes into the model: the sections of each format
// letter found and checked before anything changes, the records taken and
// checked, the pick lists and the stored sessions settled, and the
// commands that read a data file (Leer and its kin), which take the bytes
// from the data set's files (model/data_set_files.cpp).

#include "model/data_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "model/connections.h"
#include "model/data_file_internal.h"
#include "model/data_file_legacy.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/record_io.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace zw {

using namespace data_file_internal;

// ---- Checks of what a file holds ----------------------------------------------------

int32_t CheckIndex(int32_t v, int limit)
{
    return (v >= 0 && v < limit) || v == kNone || v == kSeveral ? v : kNone;
}

namespace {

int16_t CheckConnectionNumber(int16_t v)
{
    return (v >= 0 && v < MaxConnections) || v == kNone || v == kSeveral ? v : static_cast<int16_t>(kNone);
}

bool IsGridCode(char c, bool room)
{
    switch (c) {
    case '.': case 'p': case 'x': case 'z': case 'o': case 'a': case 'd': return true;
    default: return room && c >= '0' && c <= '9';
    }
}

} // namespace

void CheckAssignmentIndices(SubjectAssignment& a)
{
    a.subjectName = CheckIndex(a.subjectName, MaxSubjectNames);
    a.group = CheckIndex(a.group, MaxGroups);
    a.teacher = CheckIndex(a.teacher, MaxTeachers);
    a.room = CheckIndex(a.room, MaxRooms);
    a.activity = CheckIndex(a.activity, MaxSubjectNames);
    a.NCON = CheckConnectionNumber(a.NCON);
    a.NCONFLEX = CheckConnectionNumber(a.NCONFLEX);
}

void CheckSubjectTeacherRow(SubjectTeacherRow& r)
{
    r.subjectName = CheckIndex(r.subjectName, MaxSubjectNames);
    for (int32_t& t : r.teachers)
        t = CheckIndex(t, MaxTeachers);
}

namespace {

// A record's id is its slot while the record is in use and 29999 when it is
// free; lookups answer with ids, which callers take as indices.
void CheckId(int32_t& id, int32_t slot)
{
    if (id != slot)
        id = kNone;
}

void CheckDepartmentLine(DepartmentLine& d)
{
    d.subjectName = CheckIndex(d.subjectName, MaxSubjectNames);
    for (int32_t& t : d.teachers)
        t = CheckIndex(t, MaxTeachers);
}

void CheckSession(const Model& m, Session& s, int32_t index)
{
    s.assignment = CheckIndex(s.assignment, MaxSubjectAssignments);
    s.subjectName = CheckIndex(s.subjectName, MaxSubjectNames);
    for (int32_t* g : {&s.group, &s.reassignedGroup})
        *g = CheckIndex(*g, MaxGroups);
    for (int32_t* t : {&s.teacher, &s.chosenTeacher, &s.savedTeacher, &s.reassignedTeacher})
        *t = CheckIndex(*t, MaxTeachers);
    for (int32_t* r : {&s.room, &s.chosenRoom, &s.savedRoom, &s.reassignedRoom})
        *r = CheckIndex(*r, MaxRooms);
    s.subjectTeacherRow = CheckIndex(s.subjectTeacherRow, MaxSubjectTeacherRows);
    if (s.next < 0 || s.next > m.LastSession)
        s.next = index;
    s.flags &= static_cast<uint8_t>(kFixed | kMarked);
    if (s.timeFrame >= TimeFrames)
        s.timeFrame = 0;
    s.NCON = CheckConnectionNumber(s.NCON);
    s.NCONFLEX = CheckConnectionNumber(s.NCONFLEX);
    const int day = m.HalfSlotsPerDay();
    if (s.length > day)
        s.length = static_cast<uint8_t>(day);
}

void CheckConnectionCell(const Model& m, ConnectionCell& c)
{
    c.assignment = CheckIndex(c.assignment, MaxSubjectAssignments);
    if (c.session < -1 || c.session >= MaxSessions)
        c.session = -1;
    if (c.placedCell < -1 || c.placedCell >= m.CellsInUse())
        c.placedCell = -1;
}

void CheckCellText(const Model& m, CellText& t)
{
    if (t.cell < -1 || t.cell >= m.CellsInUse())
        t.cell = -1;
    t.teacher = CheckIndex(t.teacher, MaxTeachers);
    t.group = CheckIndex(t.group, MaxGroups);
    t.room = CheckIndex(t.room, MaxRooms);
    if (t.timeFrame >= TimeFrames)
        t.timeFrame = 0;
}

int NoteLimit(uint8_t kind)
{
    switch (kind) {
    case 'P': return MaxTeachers;
    case 'G': return MaxGroups;
    case 'A': return MaxRooms;
    default: return 0;
    }
}

void CheckNote(ResourceNote& n)
{
    const int limit = NoteLimit(n.kind);
    if (n.resource < 0 || n.resource >= limit)
        n.resource = kNone;
}

} // namespace

// ---- Reading -------------------------------------------------------------------------------

namespace {

using Bytes = std::span<const char>;

// Where each section of a file of the letters 'H' to 'S' starts, worked out
// from the header and the connection headers before anything is read.
struct SectionedPlan {
    SectionLayout layout;
    size_t subjectNames = 0, groups = 0, teachers = 0, rooms = 0, lines = 0, rows = 0, departmentLines = 0;
    size_t connectionHeaders = 0, grids = 0, dataComment = 0, sessions = 0, solutionComment = 0;
    size_t cellTexts = 0, notes = 0;
    int32_t gridWidth = 0;
};

size_t Count(const DataFileHeader& h, DataHeaderField f)
{
    return static_cast<size_t>(std::max<int32_t>(h.values[static_cast<size_t>(f)], 0));
}

// Width of a connection grid row for the header's week.
int32_t GridWidth(const DataFileHeader& h)
{
    return h.values[HDays] * h.values[HPeriods] * (h.values[HMediasHoras] ? 2 : 1);
}

HeaderCheck PlanSections(Bytes b, const DataFileHeader& h, SectionedPlan& p, DataFileProblem& why)
{
    p.layout = LayoutOfLetter(h.letter);
    const SectionLayout& l = p.layout;
    if (l.subjectName == 0) {
        why.kind = DataFileProblem::Kind::UnknownLetter;
        why.letter = h.letter;
        return HeaderCheck::Incompatible;
    }
    size_t pos = h.body;
    // The first section the file ends in.
    bool shortFile = false;
    auto take = [&](size_t& at, size_t size, DataFileSection section) {
        at = pos;
        pos += size;
        if (pos > b.size() && !shortFile) {
            shortFile = true;
            why.kind = DataFileProblem::Kind::ShortFile;
            why.section = section;
        }
    };
    take(p.subjectNames, l.subjectName * Count(h, HSubjectNames), DataFileSection::SubjectNames);
    take(p.groups, l.resource * Count(h, HGroups), DataFileSection::Groups);
    take(p.teachers, l.resource * Count(h, HTeachers), DataFileSection::Teachers);
    take(p.rooms, l.resource * Count(h, HRooms), DataFileSection::Rooms);
    take(p.lines, l.subjectAssignment * Count(h, HSubjectAssignments), DataFileSection::SubjectAssignments);
    take(p.rows, l.subjectTeacherRow * Count(h, HSubjectTeacherRows), DataFileSection::SubjectTeacherRows);
    take(p.departmentLines, l.departmentLine * Count(h, HDepartmentLines), DataFileSection::DepartmentLines);
    take(p.connectionHeaders, ConnectionHeaderImageSize * MaxConnections, DataFileSection::ConnectionHeaders);
    if (shortFile)
        return HeaderCheck::Incompatible;
    p.grids = pos;
    p.gridWidth = GridWidth(h);
    if (l.grids) {
        for (int n = 0; n < MaxConnections; ++n) {
            Connection c;
            ReadImage(b.subspan(p.connectionHeaders + ConnectionHeaderImageSize * static_cast<size_t>(n))
                          .first<ConnectionHeaderImageSize>(),
                      c);
            if (c.rows <= 0 || c.columns <= 0)
                continue;
            if (c.rows > MaxAssignmentsPerConnection || c.columns > p.gridWidth) {
                why.kind = DataFileProblem::Kind::BadConnection;
                why.value = n;
                return HeaderCheck::Incompatible;
            }
            size_t ignored = 0;
            take(ignored, static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns + 1) * ConnectionCellImageSize,
                 DataFileSection::ConnectionGrids);
        }
    }
    take(p.dataComment, CommentSize, DataFileSection::DataComment);
    take(p.sessions, l.session * static_cast<size_t>(h.values[HLastSession] + 1), DataFileSection::Sessions);
    take(p.solutionComment, CommentSize, DataFileSection::SolutionComment);
    take(p.cellTexts, CellTextImageSize * Count(h, HCellTexts), DataFileSection::CellTexts);
    p.notes = pos;
    // Everything up to the notes must be there; the notes may be short.
    return shortFile ? HeaderCheck::Incompatible : HeaderCheck::Accepted;
}

} // namespace

DataFileExtent DataFileExtentOf(std::string_view head, bool whole)
{
    using Kind = DataFileExtent::Kind;
    // The header line is a few hundred bytes; a head of this many that holds
    // no whole header holds none.
    constexpr size_t kHeaderRoom = 4096;
    DataFileHeader h;
    DataFileProblem why;
    if (ScanDataFileHeader(head, h, &why) != HeaderCheck::Accepted) {
        if (!whole && head.size() < kHeaderRoom)
            return {Kind::More, kHeaderRoom, 0};
        return {};
    }
    if (h.letter < FirstSectionedLetter) {
        const size_t size = OlderDataFileSize(h);
        return {Kind::Size, size, size};
    }
    SectionedPlan p;
    const Bytes b(head.data(), head.size());
    if (PlanSections(b, h, p, why) != HeaderCheck::Accepted) {
        const bool later = why.kind == DataFileProblem::Kind::ShortFile
                           && static_cast<int>(why.section) > static_cast<int>(DataFileSection::ConnectionHeaders);
        if (why.kind == DataFileProblem::Kind::ShortFile && !later) {
            // The connection headers, which give the grids' sizes, first.
            if (whole)
                return {};
            return {Kind::More, p.connectionHeaders + ConnectionHeaderImageSize * MaxConnections, 0};
        }
        if (!later)
            return {};
    }
    const size_t notes = std::min<size_t>(Count(h, HGroups) + Count(h, HTeachers) + Count(h, HRooms), MaxResourceNotes);
    return {Kind::Size, p.notes, p.notes + ResourceNoteImageSize * notes};
}

namespace {

void ReadComment(Bytes b, size_t at, std::array<char, CommentSize>& comment)
{
    std::memcpy(comment.data(), b.data() + at, CommentSize);
    comment[CommentSize - 1] = '\0';
}

// The header's parameters and options into the model.
void TakeHeader(Model& m, const DataFileHeader& h)
{
    const auto& v = h.values;
    m.Days = v[HDays];
    m.Periods = v[HPeriods];
    for (size_t j = 0; j < 6; ++j)
        m.Cortes[j] = std::clamp<int32_t>(v[HBreak1 + j], 0, MaxPeriods);
    m.MaxHorasDia = v[HMaxHorasDia];
    m.MinHorasDia = v[HMinHorasDia];
    auto flag = [&](DataHeaderField f) { return v[static_cast<size_t>(f)] != 0 ? 1 : 0; };
    m.MediasHoras = flag(HMediasHoras);
    m.SesionesMitadHora = flag(HSesionesMitadHora);
    m.PrGrAs = flag(HPrGrAs);
    m.ProfIndet = flag(HProfIndet);
    m.AulaIndet = flag(HAulaIndet);
    m.ConexFlex = flag(HConexFlex);
    m.MacrosPref = flag(HMacrosPref);
    m.NoNuevosNomasgProfGrupAula = flag(HNoNuevos);
    m.AulasAlter = flag(HAulasAlter);
    m.UsarBandas = flag(HUsarBandas);
    m.UsarNombresAsig = flag(HUsarNombresAsig);
    m.SubjectNameCount = v[HSubjectNames];
    m.Groups.Count = v[HGroups];
    m.Teachers.Count = v[HTeachers];
    m.Rooms.Count = v[HRooms];
    m.SubjectAssignmentCount = v[HSubjectAssignments];
    m.SubjectTeacherRowCount = v[HSubjectTeacherRows];
    m.LastSession = v[HLastSession];
    m.CellTextCount = v[HCellTexts];
    m.DepartmentLineCount = v[HDepartmentLines];
    RecomputeBlocks(m);
}

void CleanGridCodes(Model& m, ResourceTable& table)
{
    const size_t used = static_cast<size_t>(m.CellsInUse());
    const bool room = table.Kind() == ResourceKind::Room;
    for (int32_t i = 0; i < table.Count; ++i) {
        Resource& r = table[static_cast<size_t>(i)];
        for (size_t c = 0; c < used; ++c) {
            if (!IsGridCode(r.grid[c], room))
                r.grid[c] = '.';
        }
        if (r.timeFrame < 0 || r.timeFrame >= TimeFrames)
            r.timeFrame = 0;
    }
}

// The text of a field without the characters below code 33 at its ends.
std::string_view TrimControls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 33)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.remove_suffix(1);
    return s;
}

}  // namespace

void FillDepartmentPickList(Model& m, bool addDash)
{
    for (int32_t i = 0; i < m.Teachers.Count; ++i) {
        Resource& t = m.Teachers[static_cast<size_t>(i)];
        if (t.id == kNone)
            continue;
        std::string d(TrimControls(TextOf(t.DEPART(), kDepartSize)));
        if (d.empty()) {
            d = "-";
            CopyText(t.DEPART(), kDepartSize, d);
        }
        m.dataFile->AddDepartment(d);
    }
    if (addDash && m.dataFile->DepartmentsEmpty())
        m.dataFile->AddDepartment("-");
}

void RefillPickLists(Model& m)
{
    if (!m.DataLoaded)
        return;
    if (m.Teachers.Allocated()) {
        const int32_t teachers = std::clamp<int32_t>(m.Teachers.Count, 0, m.Teachers.Limit());
        for (int32_t i = 0; i < teachers; ++i) {
            Resource& t = m.Teachers[static_cast<size_t>(i)];
            if (t.id == kNone)
                continue;
            const std::string_view d = TrimControls(TextOf(t.DEPART(), kDepartSize));
            m.dataFile->AddDepartment(d.empty() ? std::string_view("-") : d);
        }
    }
    if (m.dataFile->DepartmentsEmpty())
        m.dataFile->AddDepartment("-");
    AddCellTextPickLines(m, m.CellTexts);
}

void AddCellTextPickLines(Model& m, std::span<const CellText> texts)
{
    for (const CellText& t : texts) {
        if (t.cell == -1)
            continue;
        for (const auto& line : t.lines) {
            if (line[0] != '\0')
                m.dataFile->AddCellTextLine(TextOf(line));
        }
        if (t.line5[0] != '\0')
            m.dataFile->AddCellTextLine(TextOf(t.line5));
    }
}

void SettleLineOptions(Model& m, bool findRooms)
{
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (findRooms)
            a.room = CheckIndex(RoomFromNames(m, a), MaxRooms);
        RaiseLineOptionFlags(m, a);
    }
    if (HalfPeriodsInUse(m))
        m.MediasHoras = 1;
}

namespace {

bool HasDistribution(const DistributionCode& d) { return d[0] != '\0'; }

bool AnyDistribution(const ResourceTable& t)
{
    for (int32_t i = 0; i < t.Count; ++i) {
        if (HasDistribution(t[static_cast<size_t>(i)].distribution))
            return true;
    }
    return false;
}

// Preference expressions are in use when a line or a resource has one.
void RaiseMacrosPref(Model& m)
{
    bool distribution = AnyDistribution(m.Teachers) || AnyDistribution(m.Groups) || AnyDistribution(m.Rooms);
    for (int32_t i = 0; i < m.SubjectAssignmentCount && !distribution; ++i)
        distribution = HasDistribution(m.SubjectAssignments[static_cast<size_t>(i)].distribution);
    if (distribution)
        m.MacrosPref = 1;
}

// A line without a subject read from a file is a free slot; it keeps a grid
// of zeros.
void ClearBlankLine(SubjectAssignment& a)
{
    if (a.ASIG[0] != '\0')
        return;
    a = EmptySubjectAssignment();
    a.grid = {};
}

// What the reader of the current letters puts right, applied to a file of
// the letters '2' to 'G', so that the data set read is the one its next
// save and read give back: lines without a subject, grid codes no grid
// knows, the preference expressions of the lines, and the groups given to
// the teachers of the subject-teacher rows (these letters store no
// sessions: none yet).
void SettleOlderData(Model& m)
{
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
        ClearBlankLine(m.SubjectAssignments[static_cast<size_t>(i)]);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms})
        CleanGridCodes(m, *table);
    RaiseMacrosPref(m);
    for (SubjectTeacherRow& r : m.SubjectTeacherRows)
        std::fill(std::begin(r.given), std::end(r.given), 0);
}

// An effective resource for the re-placement: the first candidate below
// 29998 whose record is in use.
int32_t FirstInUse(const ResourceTable& t, std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c) && c < t.Limit() && t[static_cast<size_t>(c)].id < kNone)
            return c;
    }
    return -1;
}

// The resources under which a stored session is placed: the first
// candidate below 29998 whose record is in use (-1: none).
struct StoredResources {
    int32_t group = -1;
    int32_t teacher = -1;
    int32_t room = -1;
};

StoredResources ResourcesOf(const Model& m, const Session& x)
{
    StoredResources r;
    r.group = FirstInUse(m.Groups, {x.reassignedGroup, x.group});
    r.teacher = x.teacher == kSeveral ? FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher, x.chosenTeacher})
                                      : FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher});
    r.room = x.room == kSeveral ? FirstInUse(m.Rooms, {x.reassignedRoom, x.room, x.chosenRoom})
                                : FirstInUse(m.Rooms, {x.reassignedRoom, x.room});
    return r;
}

} // namespace

// What the stored sessions hold before they are placed: a cell outside the
// week becomes -1, a length that runs past the end of the day is cut there,
// and a length of one half-slot switches half periods on. Rings are put
// right: a session whose links lead into a ring without coming back to it
// becomes a ring of its own (as the regeneration makes a broken ring). The
// result holds, for every session, the lowest index of its ring.
std::vector<int32_t> SettleStoredSessions(Model& m)
{
    const int32_t n = m.LastSession + 1;
    if (n <= 0)
        return {};
    const int32_t cells = m.CellsInUse();
    const int day = m.HalfSlotsPerDay();
    for (int32_t s = 0; s < n; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        if (x.cell < 0 || x.cell >= cells)
            x.cell = -1;
        else
            x.length = static_cast<uint8_t>(std::min<int>(x.length, day - x.cell % day));
        if (x.length == 1)
            m.MediasHoras = 1;
    }

    // The links form a function on 0..n-1 (CheckSession keeps them inside):
    // every walk ends in a cycle. The members of a cycle keep their ring;
    // those on the way into one are made single.
    std::vector<int32_t> ring(static_cast<size_t>(n), -1);
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);   // 0 unseen, 1 on this walk, 2 done
    std::vector<int32_t> walk;
    for (int32_t s = 0; s < n; ++s) {
        if (state[static_cast<size_t>(s)] != 0)
            continue;
        walk.clear();
        int32_t k = s;
        while (state[static_cast<size_t>(k)] == 0) {
            state[static_cast<size_t>(k)] = 1;
            walk.push_back(k);
            k = m.Sessions[static_cast<size_t>(k)].next;
        }
        size_t tail = walk.size();
        if (state[static_cast<size_t>(k)] == 1) {
            // A new cycle: from k to the end of the walk.
            tail = static_cast<size_t>(std::find(walk.begin(), walk.end(), k) - walk.begin());
            const int32_t lowest = *std::min_element(walk.begin() + static_cast<std::ptrdiff_t>(tail), walk.end());
            for (size_t i = tail; i < walk.size(); ++i)
                ring[static_cast<size_t>(walk[i])] = lowest;
        }
        for (size_t i = 0; i < tail; ++i) {
            const int32_t t = walk[i];
            Session& x = m.Sessions[static_cast<size_t>(t)];
            x.next = t;
            x.piece = 0;
            x.pieces = 1;
            x.block = kNone;
            x.split = 1;
            ring[static_cast<size_t>(t)] = t;
        }
        for (int32_t w : walk)
            state[static_cast<size_t>(w)] = 2;
    }
    return ring;
}

namespace {

// Takes the ring of session s out of the grids while the stored sessions
// are placed in index order: the members placed so far (below s, and s
// itself in part) free their entries; every member becomes unplaced and
// loses its fixed and marked flags. Each ring is taken out at most once, so
// the whole placement stays linear in the sessions and their lengths.
void TakeOutStoredRing(Model& m, const std::vector<int32_t>& ring, int32_t s)
{
    const int32_t id = ring[static_cast<size_t>(s)];
    auto sameRing = [&](int32_t e) { return e >= 0 && e <= m.LastSession && ring[static_cast<size_t>(e)] == id; };
    int32_t k = s;
    do {
        Session& x = m.Sessions[static_cast<size_t>(k)];
        if (k <= s && x.cell >= 0) {
            const StoredResources res = ResourcesOf(m, x);
            const int frame = x.timeFrame < TimeFrames ? x.timeFrame : 0;
            for (int q = x.cell; q < x.cell + x.length; ++q) {
                if (res.group >= 0 && sameRing(m.Groups.Occ(static_cast<size_t>(res.group), frame, q)))
                    m.Groups.Occ(static_cast<size_t>(res.group), frame, q) = kEmptyCell;
                if (res.teacher >= 0 && sameRing(m.Teachers.Occ(static_cast<size_t>(res.teacher), frame, q)))
                    m.Teachers.Occ(static_cast<size_t>(res.teacher), frame, q) = kEmptyCell;
                if (res.room < 0)
                    continue;
                int kept = 0;
                for (int layer = 0; layer < RoomLayers; ++layer) {
                    const int32_t e = m.Rooms.Occ(static_cast<size_t>(res.room), layer, q);
                    if (sameRing(e))
                        continue;
                    m.Rooms.Occ(static_cast<size_t>(res.room), kept++, q) = e;
                }
                for (int layer = kept; layer < RoomLayers; ++layer)
                    m.Rooms.Occ(static_cast<size_t>(res.room), layer, q) = kEmptyCell;
            }
        }
        x.cell = -1;
        x.flags = 0;
        k = x.next;
    } while (k != s);
}

} // namespace

// Puts the stored sessions back into the occupancy grids, in index order. A
// session that meets another ring at one of its half-slots in its group's
// or its teacher's grid, or finds no capacity left in its room, has its
// whole ring taken out: the later ring gives way, so that the grids never
// name one session where two are placed.
void PlaceStoredSessions(Model& m, const std::vector<int32_t>& ring)
{
    const int day = m.HalfSlotsPerDay();
    int shown = -1;
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        const int p = static_cast<int>(static_cast<int64_t>(s) * 100 / (m.LastSession + 1));
        if (p % 2 == 0 && p != shown) {
            m.dataFile->SetMeter(p);
            shown = p;
        }
        Session& x = m.Sessions[static_cast<size_t>(s)];
        if (x.cell < 0)
            continue;
        const int32_t id = ring[static_cast<size_t>(s)];
        auto otherRing = [&](int32_t e) { return e >= 0 && ring[static_cast<size_t>(e)] != id; };
        const int frame = x.timeFrame < TimeFrames ? x.timeFrame : 0;
        const StoredResources res = ResourcesOf(m, x);
        const int32_t r = res.room;
        const int cap = r >= 0 ? std::clamp(RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, x.cell, x.length), 0, RoomLayers) : 0;
        const int slot = x.cell % day;
        const bool sameClock = !m.UsarBandas || FrameOverlapAt(m, 0, 1, slot, slot);
        const int32_t cell = x.cell;
        const int length = x.length;
        for (int j = 0; j < length; ++j) {
            const int q = cell + j;
            bool taken = true;
            for (auto [table, res] : {std::pair{&m.Groups, res.group}, std::pair{&m.Teachers, res.teacher}}) {
                if (res < 0)
                    continue;
                int32_t& entry = table->Occ(static_cast<size_t>(res), frame, q);
                if (otherRing(entry))
                    taken = false;
                else
                    entry = s;
            }
            if (taken && r >= 0) {
                taken = false;
                if (sameClock) {
                    for (int layer = 0; layer < cap && !taken; ++layer) {
                        int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                        if (entry >= 0 && !otherRing(entry)) {
                            taken = true;
                        } else if (entry == kEmptyCell) {
                            entry = s;
                            taken = true;
                        }
                    }
                } else {
                    int byFrame[TimeFrames] = {};
                    for (int layer = 0; layer < RoomLayers; ++layer) {
                        const int32_t entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                        if (entry >= 0) {
                            const uint8_t f = m.Sessions[static_cast<size_t>(entry)].timeFrame;
                            ++byFrame[f < TimeFrames ? f : 0];
                        }
                    }
                    if (byFrame[frame] < cap) {
                        for (int layer = 0; layer < RoomLayers && !taken; ++layer) {
                            int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                            if (entry == kEmptyCell || !otherRing(entry)) {
                                entry = s;
                                taken = true;
                            }
                        }
                    }
                }
            }
            if (!taken) {
                TakeOutStoredRing(m, ring, s);
                break;
            }
        }
    }
}

namespace {

// The notes of the older companion file beside the data file.
void ReadNotesCompanion(Model& m, const std::string& dataFile)
{
    const std::string path = FindPathNoCase(ChangeFileExt(dataFile, NotesCompanionExtension));
    if (path.empty())
        return;
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes || bytes->size() <= NotesCompanionSkip)
        return;
    size_t slot = 0;
    for (size_t pos = NotesCompanionSkip; pos < bytes->size() && slot < m.ResourceNotes.size();
         pos += NotesCompanionRecord) {
        char record[NotesCompanionRecord] = {};
        std::memcpy(record, bytes->data() + pos, std::min(NotesCompanionRecord, bytes->size() - pos));
        const uint8_t kind = static_cast<uint8_t>(record[0]);
        if (kind != 'P' && kind != 'G' && kind != 'A' && kind != 0xFF)
            break;
        ResourceNote& note = m.ResourceNotes[slot++];
        note.kind = kind;
        if (kind != 0xFF) {
            const ResourceTable& table = kind == 'P' ? m.Teachers : kind == 'G' ? m.Groups : m.Rooms;
            const int32_t found = FindResourceByName(m, table, TextOf(record + 1, 5), -1);
            note.resource = IsRealIndex(found) && found < table.Limit() ? found : kNone;
        }
        CopyText(note.text, TextOf(record + 6, NoteSize));
    }
}

// Reads a file of the letters 'H' to 'S' whose header and sections have
// been checked, into the emptied model.
void ReadSectioned(Model& m, Bytes b, const DataFileHeader& h, const SectionedPlan& p, const std::string& path)
{
    const SectionLayout& l = p.layout;
    const char letter = h.letter;
    TakeHeader(m, h);

    for (int32_t i = 0; i < m.SubjectNameCount; ++i) {
        SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        ReadSubjectNameOf(m, letter, b.subspan(p.subjectNames + l.subjectName * static_cast<size_t>(i), l.subjectName),
                          i, s);
        CheckId(s.id, i);
    }
    const std::pair<ResourceTable*, size_t> tables[] = {{&m.Groups, p.groups}, {&m.Teachers, p.teachers}, {&m.Rooms, p.rooms}};
    for (const auto& [table, at] : tables) {
        for (int32_t i = 0; i < table->Count; ++i) {
            Resource& r = (*table)[static_cast<size_t>(i)];
            ReadResourceOf(letter, b.subspan(at + l.resource * static_cast<size_t>(i), l.resource), table->Kind(), r);
            CheckId(r.id, i);
        }
        CleanGridCodes(m, *table);
    }
    FillDepartmentPickList(m, true);

    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ReadSubjectAssignmentOf(letter, b.subspan(p.lines + l.subjectAssignment * static_cast<size_t>(i), l.subjectAssignment), a);
        ClearBlankLine(a);
        CheckId(a.id, i);
        CheckAssignmentIndices(a);
    }
    SettleLineOptions(m, true);
    RaiseMacrosPref(m);

    for (int32_t i = 0; i < m.SubjectTeacherRowCount; ++i)
        ReadSubjectTeacherRowOf(letter, b.subspan(p.rows + l.subjectTeacherRow * static_cast<size_t>(i), l.subjectTeacherRow),
                                m.SubjectTeacherRows[static_cast<size_t>(i)]);
    int32_t highest = -1;
    for (int32_t i = 0; i < MaxSubjectTeacherRows; ++i) {
        SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.id != kNone && r.id != i)
            r = EmptySubjectTeacherRow();
        CheckSubjectTeacherRow(r);
        if (r.id != kNone)
            highest = i;
    }
    m.SubjectTeacherRowCount = highest + 1;

    if (l.departmentLine == 0)
        m.DepartmentLineCount = 0;
    for (int32_t i = 0; i < m.DepartmentLineCount; ++i)
        ReadDepartmentLineOf(letter, b.subspan(p.departmentLines + l.departmentLine * static_cast<size_t>(i), l.departmentLine),
                             m.DepartmentLines[static_cast<size_t>(i)]);
    highest = -1;
    for (int32_t i = 0; i < MaxDepartmentLines; ++i) {
        DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(i)];
        if (d.DEPART[0] == '\0')
            d = EmptyDepartmentLine();
        CheckDepartmentLine(d);
        if (d.id != kNone)
            highest = i;
    }
    m.DepartmentLineCount = highest + 1;

    // The sessions come before the connection grids: a session of one
    // half-slot switches half periods on, which sets the width of the grids.
    ReadComment(b, p.dataComment, m.DataComment);
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        ReadSessionOf(letter, b.subspan(p.sessions + l.session * static_cast<size_t>(s), l.session), x);
        CheckSession(m, x, s);
    }
    const std::vector<int32_t> ring = SettleStoredSessions(m);

    // The grids in memory are as wide as the week's placement units; the
    // stored columns (at most the width the header gives) fill each row's
    // start.
    const int32_t gridWidth = m.Days * m.Periods * (m.MediasHoras ? 2 : 1);
    size_t gridPos = p.grids;
    const size_t width = static_cast<size_t>(gridWidth);
    for (int n = 0; n < MaxConnections; ++n) {
        Connection& c = m.Connections[static_cast<size_t>(n)];
        ReadImage(b.subspan(p.connectionHeaders + ConnectionHeaderImageSize * static_cast<size_t>(n))
                      .first<ConnectionHeaderImageSize>(),
                  c);
        c.assignments.clear();
        c.grid.clear();
        if (!l.grids) {
            // No grid follows these headers; sizes it could not hold are dropped.
            if (c.rows < 0 || c.rows > MaxAssignmentsPerConnection || c.columns < 0 || c.columns > p.gridWidth)
                c.rows = c.columns = 0;
            continue;
        }
        if (c.rows <= 0 || c.columns <= 0)
            continue;
        const size_t rows = static_cast<size_t>(c.rows);
        const size_t stored = static_cast<size_t>(c.columns);
        c.grid.assign((rows + 1) * width + 1, ConnectionCell{});
        for (ConnectionCell& cell : c.grid)
            InitConnectionCell(cell);
        for (size_t r = 0; r <= rows; ++r) {
            for (size_t k = 0; k <= stored; ++k) {
                ConnectionCell& cell = c.grid[r * width + k];
                ReadImage(b.subspan(gridPos).first<ConnectionCellImageSize>(), cell);
                CheckConnectionCell(m, cell);
                gridPos += ConnectionCellImageSize;
            }
        }
        c.columns = gridWidth;
    }

    // The clock times of the two time frames decide whether a room's
    // sessions of different frames meet: they come from the settings file
    // read before the data.
    UpdateTimeFrames(m);
    PlaceStoredSessions(m, ring);
    FillWildcardTeachers(m);
    ReadComment(b, p.solutionComment, m.SolutionComment);

    for (int32_t i = 0; i < m.CellTextCount; ++i) {
        CellText& t = m.CellTexts[static_cast<size_t>(i)];
        ReadCellTextOf(m, letter, b.subspan(p.cellTexts + CellTextImageSize * static_cast<size_t>(i)).first<CellTextImageSize>(), t);
        CheckCellText(m, t);
    }
    AddCellTextPickLines(m, std::span<const CellText>(m.CellTexts).first(static_cast<size_t>(m.CellTextCount)));

    ReadNotesCompanion(m, path);
    const size_t notes = std::min<size_t>(static_cast<size_t>(m.Teachers.Count + m.Groups.Count + m.Rooms.Count),
                                          m.ResourceNotes.size());
    for (size_t i = 0; i < notes; ++i) {
        const size_t at = p.notes + ResourceNoteImageSize * i;
        if (at + ResourceNoteImageSize > b.size())
            break;
        ResourceNote& n = m.ResourceNotes[i];
        ReadImage(b.subspan(at).first<ResourceNoteImageSize>(), n);
        CheckNote(n);
    }
}

// The end of every successful read.
void FinishRead(Model& m, const DataFileHeader& h, uint8_t solutionExists)
{
    std::fill(m.FileHeader.begin(), m.FileHeader.end(), '\0');
    std::memcpy(m.FileHeader.data(), h.magic.data(), std::min(h.magic.size(), m.FileHeader.size() - 1));
    m.DataLoaded = 1;
    m.SolutionExists = solutionExists;
    m.SolutionModified = 0;
    m.SessionsUpToDate = 0;
    m.DataChanged = 1;
    NoteDataSetSaved(m);
    m.dataFile->UpdateCaption();
    m.dataFile->DataFileLoaded();
    m.dataFile->SetMeter(0);
}

// Reads `bytes` after checking all of it; `fromLetter` is the first letter
// the caller takes.
// Every check the readers make before they change anything: the header,
// the letter and the sections.
HeaderCheck CheckBeforeReading(std::string_view bytes, char fromLetter, DataFileHeader& h, SectionedPlan& plan,
                               DataFileProblem& problem)
{
    const Bytes b(bytes.data(), bytes.size());
    HeaderCheck check = ScanDataFileHeader(bytes, h, &problem);
    if (check == HeaderCheck::Accepted && h.letter < fromLetter) {
        check = HeaderCheck::Incompatible;
        problem.kind = DataFileProblem::Kind::UnknownLetter;
        problem.letter = h.letter;
    }
    if (check == HeaderCheck::Accepted) {
        if (h.letter >= FirstSectionedLetter) {
            check = PlanSections(b, h, plan, problem);
        } else {
            check = CheckOlderSections(b, h);
            problem.kind = DataFileProblem::Kind::ShortFile;
            problem.section = DataFileSection::OlderSections;
        }
    }
    return check;
}

// `seen`: what the files read held (none: the bytes are not a file's).
int ReadChecked(Model& m, std::string_view bytes, const std::string& path, char fromLetter, bool withSettings,
                const std::optional<std::string>& settings = std::nullopt, const DataSetFilesSeen* seen = nullptr)
{
    const Bytes b(bytes.data(), bytes.size());
    DataFileHeader h;
    DataFileProblem problem;
    SectionedPlan plan;
    if (CheckBeforeReading(bytes, fromLetter, h, plan, problem) != HeaderCheck::Accepted) {
        ShowRefusal(m, path, problem);
        return 0;
    }

    // Only an accepted file becomes the current data file, and only then
    // are its settings read: after a refusal the data set in memory and its
    // week still belong to the file named before. The header's week then
    // overrides the one of the settings file.
    m.dataFile->SetCurrentDataFile(path);
    m.FilesSeen = seen ? std::optional<DataSetFilesSeen>(*seen) : std::nullopt;
    if (withSettings)
        m.dataFile->LoadDataFileSettings(settings);
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    m.dataFile->UpdateRecentFiles();
    {
        BusyIndication working(*m.host, ": " + Utf8ToCp1252(path));
        if (h.letter >= FirstSectionedLetter) {
            ReadSectioned(m, b, h, plan, path);
        } else {
            TakeHeader(m, h);
            if (!ReadOlderSections(m, b, h))
                return 0;
            SettleOlderData(m);
        }
    }
    FinishRead(m, h, h.letter >= FirstSectionedLetter ? 1 : 0);
    return 1;
}

} // namespace

int ReadDataFileBytes(Model& m, std::string_view bytes, const std::string& path)
{
    return ReadChecked(m, bytes, path, OldestFormatLetter, false);
}

int Leer(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, true);
    if (!images)
        return 0;
    return ReadChecked(m, images->data, path, OldestFormatLetter, true, images->settings, &images->seen);
}

int DataFileAccepted(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, false);
    if (!images)
        return 0;
    DataFileHeader h;
    DataFileProblem problem;
    SectionedPlan plan;
    if (CheckBeforeReading(images->data, OldestFormatLetter, h, plan, problem) != HeaderCheck::Accepted) {
        ShowRefusal(m, path, problem);
        return 0;
    }
    return 1;
}

int ReadDataFileCurrent(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, false);
    if (!images)
        return 0;
    return ReadChecked(m, images->data, path, FirstSectionedLetter, false, std::nullopt, &images->seen);
}

} // namespace zw
