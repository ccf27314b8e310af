#include "model/data_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "model/connections.h"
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

DataFileServices& DataFileServices::Null()
{
    static DataFileServices services;
    return services;
}

namespace {

// ---- Messages and progress --------------------------------------------------------

void ShowError(Model& m, std::string_view key, std::string_view utf8Default)
{
    m.host->ShowMessage(MessageText(*m.host, key, utf8Default), CaptionAtencion(*m.host), MessageButtons::Ok,
                        MessageIcon::Error);
}

void ShowCannotOpen(Model& m) { ShowError(m, "SImposibleAbrir", "Imposible abrir archivo."); }

void ShowRefusal(Model& m, HeaderCheck check)
{
    if (check == HeaderCheck::TooLarge)
        ShowError(m, "SArchivNoCabe", "Este archivo no cabe en la memoria.");
    else
        ShowError(m, "SArchivNoComp", "Archivo incompatible.");
}

// " - Trabajando . . .: <path>" in the status line and the busy cursor, for
// as long as the object lives.
class Working {
public:
    Working(Model& m, const std::string& path) : m_(m)
    {
        m_.host->ShowStatus(m_.host->Translate("STrabajando", " - Trabajando . . .") + ": " + Utf8ToCp1252(path));
        m_.host->SetBusy(true);
    }
    ~Working()
    {
        m_.host->ShowStatus("");
        m_.host->SetBusy(false);
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

private:
    Model& m_;
};

} // namespace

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

// ---- Header ---------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void SkipBlanks(std::string_view b, size_t& pos)
{
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
}

// One decimal integer as "%d" scans it; nothing when there is none or it
// does not fit in 32 bits.
std::optional<int32_t> ScanInteger(std::string_view b, size_t& pos)
{
    SkipBlanks(b, pos);
    bool negative = false;
    if (pos < b.size() && (b[pos] == '-' || b[pos] == '+'))
        negative = b[pos++] == '-';
    const size_t start = pos;
    int64_t v = 0;
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
        v = v * 10 + (b[pos++] - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (pos == start)
        return std::nullopt;
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// The older header's 15 integers at their current positions.
void PlaceOlderHeader(const std::array<int32_t, OlderHeaderIntegers>& v, DataFileHeader& h)
{
    h.values.fill(0);
    h.values[HDays] = v[0];
    h.values[HPeriods] = v[1];
    h.values[HBreak1] = v[2] % 21;
    h.values[HBreak5] = v[2] / 21;
    h.values[HBreak2] = v[3] % 21;
    h.values[HBreak6] = v[3] / 21;
    h.values[HMaxHorasDia] = v[4];
    h.values[HMinHorasDia] = v[5];
    h.values[HSubjectNames] = v[6];
    h.values[HGroups] = v[7];
    h.values[HTeachers] = v[8];
    h.values[HRooms] = v[9];
    h.values[HSubjectAssignments] = v[10];
    h.values[HBreak3] = v[11];
    h.values[HBreak4] = v[12];
    h.values[HMediasHoras] = v[13];
    h.values[HSubjectTeacherRows] = v[14];
    h.values[HLastSession] = 0;
}

} // namespace

HeaderCheck ScanDataFileHeader(std::string_view b, DataFileHeader& h)
{
    h = DataFileHeader{};
    size_t pos = 0;
    SkipBlanks(b, pos);
    const size_t start = pos;
    while (pos < b.size() && !IsBlank(b[pos]))
        ++pos;
    h.magic.assign(b.substr(start, pos - start));
    if (h.magic.size() < 9)
        return HeaderCheck::Incompatible;
    for (size_t i = 0; i < 8; ++i) {
        if (UpperAscii(h.magic[i]) != DataFileMagic[i])
            return HeaderCheck::Incompatible;
    }
    h.letter = UpperAscii(h.magic[8]);
    if (h.letter < OldestFormatLetter || h.letter > CurrentFormatLetter)
        return HeaderCheck::Incompatible;

    if (h.letter >= FirstSectionedLetter) {
        for (int i = 0; i < HeaderIntegers; ++i) {
            const std::optional<int32_t> v = ScanInteger(b, pos);
            if (!v)
                return HeaderCheck::Incompatible;
            h.values[static_cast<size_t>(i)] = *v;
        }
    } else {
        std::array<int32_t, OlderHeaderIntegers> v{};
        for (int32_t& x : v) {
            const std::optional<int32_t> scanned = ScanInteger(b, pos);
            if (!scanned)
                return HeaderCheck::Incompatible;
            x = *scanned;
        }
        PlaceOlderHeader(v, h);
    }
    // The body starts one byte after the last integer.
    if (pos >= b.size())
        return HeaderCheck::Incompatible;
    h.body = pos + 1;

    const auto& v = h.values;
    for (int f : {HSubjectNames, HGroups, HTeachers, HRooms, HSubjectAssignments, HSubjectTeacherRows, HCellTexts,
                  HDepartmentLines}) {
        if (v[static_cast<size_t>(f)] < 0)
            return HeaderCheck::Incompatible;
    }
    // Sessions 0..last are stored; -1 stores none.
    if (v[HLastSession] < -1)
        return HeaderCheck::Incompatible;
    if (v[HSubjectNames] > MaxSubjectNames || v[HSubjectAssignments] > MaxSubjectAssignments
        || v[HGroups] > MaxGroups || v[HTeachers] > MaxTeachers || v[HRooms] > MaxRooms
        || v[HSubjectTeacherRows] > MaxSubjectTeacherRows || v[HDepartmentLines] > MaxDepartmentLines
        || v[HCellTexts] > MaxCellTexts || v[HLastSession] >= MaxSessions || v[HDays] < 1 || v[HDays] > MaxDays
        || v[HPeriods] < 1 || v[HPeriods] > MaxPeriods)
        return HeaderCheck::TooLarge;
    return HeaderCheck::Accepted;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

template <size_t Size, typename Record, typename... Extra>
void Append(std::string& out, const Record& r, Extra... extra)
{
    std::array<char, Size> image{};
    WriteImage(r, extra..., std::span<char, Size>(image));
    out.append(image.data(), Size);
}

int32_t ClampCount(int32_t count, size_t available)
{
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(available));
}

// The header and grid of a connection as the file stores them: the column
// count cut to the last column used by a line (1 when none); rows and
// columns 0 for a connection without a usable grid.
struct StoredConnection {
    Connection header;
    int32_t stride = 0;       // the grid's row width in memory
    bool withGrid = false;
};

StoredConnection StoreConnection(const Connection& c)
{
    StoredConnection s;
    s.header.backgroundColour = c.backgroundColour;
    s.header.fillStyle = c.fillStyle;
    s.header.fontColour = c.fontColour;
    s.header.kind = c.kind;
    s.header.rows = c.rows;
    s.header.columns = c.columns;
    if (c.rows <= 0 || c.columns <= 0)
        return s;
    const size_t rows = static_cast<size_t>(c.rows);
    const size_t width = static_cast<size_t>(c.columns);
    // A grid too small for its header is stored as none.
    if (c.grid.size() < (rows + 1) * width + 1) {
        s.header.rows = s.header.columns = 0;
        return s;
    }
    int32_t last = -1;
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < width; ++k) {
            const int32_t a = c.grid[r * width + k].assignment;
            if (a >= 0 && a < MaxSubjectAssignments)
                last = std::max<int32_t>(last, static_cast<int32_t>(k));
        }
    }
    s.header.columns = last + 1 > 0 ? last + 1 : 1;
    s.stride = c.columns;
    s.withGrid = true;
    return s;
}

} // namespace

std::string DataFileImage(Model& m)
{
    int32_t cellTexts = 0;
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            ++cellTexts;
    }
    m.CellTextCount = cellTexts;

    const int32_t subjectNames = ClampCount(m.SubjectNameCount, std::min<size_t>(m.SubjectNames.size(), MaxSubjectNames));
    const int32_t groups = ClampCount(m.Groups.Count, m.Groups.Records().size());
    const int32_t teachers = ClampCount(m.Teachers.Count, m.Teachers.Records().size());
    const int32_t rooms = ClampCount(m.Rooms.Count, m.Rooms.Records().size());
    const int32_t lines = ClampCount(m.SubjectAssignmentCount,
                                     std::min<size_t>(m.SubjectAssignments.size(), MaxSubjectAssignments));
    const int32_t rows = ClampCount(m.SubjectTeacherRowCount,
                                    std::min<size_t>(m.SubjectTeacherRows.size(), MaxSubjectTeacherRows));
    const int32_t departmentLines = ClampCount(m.DepartmentLineCount,
                                               std::min<size_t>(m.DepartmentLines.size(), MaxDepartmentLines));
    const int32_t lastSession = std::clamp<int32_t>(
        m.LastSession, -1, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    const int32_t notes = ClampCount(teachers + groups + rooms, m.ResourceNotes.size());

    const int32_t header[HeaderIntegers] = {
        m.Days, m.Periods, subjectNames, groups, teachers, rooms, lines, rows, lastSession, cellTexts,
        m.Cortes[0], m.Cortes[1], m.Cortes[2], m.Cortes[3], m.Cortes[4], m.Cortes[5], m.MaxHorasDia,
        m.MinHorasDia, m.MediasHoras, m.SesionesMitadHora, m.PrGrAs, m.ProfIndet, m.AulaIndet, m.ConexFlex,
        m.MacrosPref, m.NoNuevosNomasgProfGrupAula, departmentLines, m.AulasAlter, m.UsarBandas,
        m.UsarNombresAsig,
    };

    std::string out;
    out.reserve(1 << 20);
    out += DataFileMagic;
    out += ' ';
    for (int32_t v : header) {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", v);
        out += number;
    }

    for (int32_t i = 0; i < subjectNames; ++i)
        Append<SubjectNameImageSize>(out, m.SubjectNames[static_cast<size_t>(i)]);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
        const int32_t count = table == &m.Groups ? groups : table == &m.Teachers ? teachers : rooms;
        for (int32_t i = 0; i < count; ++i)
            Append<ResourceImageSize>(out, (*table)[static_cast<size_t>(i)], table->Kind());
    }
    for (int32_t i = 0; i < lines; ++i)
        Append<SubjectAssignmentImageSize>(out, m.SubjectAssignments[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < rows; ++i)
        Append<SubjectTeacherRowImageSize>(out, m.SubjectTeacherRows[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < departmentLines; ++i)
        Append<DepartmentLineImageSize>(out, m.DepartmentLines[static_cast<size_t>(i)]);

    std::vector<StoredConnection> stored;
    stored.reserve(MaxConnections);
    for (int n = 0; n < MaxConnections; ++n) {
        stored.push_back(static_cast<size_t>(n) < m.Connections.size() ? StoreConnection(m.Connections[static_cast<size_t>(n)])
                                                                        : StoredConnection{});
        Append<ConnectionHeaderImageSize>(out, stored.back().header);
    }
    for (int n = 0; n < MaxConnections; ++n) {
        const StoredConnection& s = stored[static_cast<size_t>(n)];
        if (!s.withGrid)
            continue;
        const Connection& c = m.Connections[static_cast<size_t>(n)];
        for (int32_t r = 0; r <= s.header.rows; ++r) {
            for (int32_t k = 0; k <= s.header.columns; ++k)
                Append<ConnectionCellImageSize>(out, c.grid[static_cast<size_t>(r) * static_cast<size_t>(s.stride) + static_cast<size_t>(k)]);
        }
    }

    out.append(m.DataComment.data(), CommentSize - 1);
    out += '\0';
    for (int32_t i = 0; i <= lastSession; ++i)
        Append<SessionImageSize>(out, m.Sessions[static_cast<size_t>(i)]);
    out.append(m.SolutionComment.data(), CommentSize - 1);
    out += '\0';
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            Append<CellTextImageSize>(out, t);
    }
    for (int32_t i = 0; i < notes; ++i)
        Append<ResourceNoteImageSize>(out, m.ResourceNotes[static_cast<size_t>(i)]);
    return out;
}

int SaveDataFile(Model& m, const std::string& path)
{
    std::string name = ExtractFileName(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (name == "anonimo.dat") {
        const std::string question = MessageText(
            *m.host, "SGuardaAnonimo", "Es recomendable guardar el archivo con un nombre distinto de ANONIMO. ¿Salvar?");
        if (m.host->ShowMessage(question, CaptionAdvertencia(*m.host), MessageButtons::YesNo, MessageIcon::Question)
            == IDNO)
            return 0;
    }
    const std::string target = ResolvePathForWriting(path);
    bool written = false;
    {
        Working working(m, path);
        if (!target.empty())
            written = AtomicWriteFile(target, DataFileImage(m));
    }
    if (!written) {
        ShowCannotOpen(m);
        return 0;
    }
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    for (int32_t i = 0; i <= last; ++i)
        m.Sessions[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(kFixed | kMarked);
    m.SolutionModified = 0;
    m.DataModified = 0;
    m.dataFile->UpdateRecentFiles();
    m.dataFile->SaveDataFileSettings();
    return 1;
}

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

HeaderCheck PlanSections(Bytes b, const DataFileHeader& h, SectionedPlan& p)
{
    p.layout = LayoutOfLetter(h.letter);
    const SectionLayout& l = p.layout;
    if (l.subjectName == 0)
        return HeaderCheck::Incompatible;
    size_t pos = h.body;
    auto take = [&](size_t& at, size_t size) {
        at = pos;
        pos += size;
    };
    take(p.subjectNames, l.subjectName * Count(h, HSubjectNames));
    take(p.groups, l.resource * Count(h, HGroups));
    take(p.teachers, l.resource * Count(h, HTeachers));
    take(p.rooms, l.resource * Count(h, HRooms));
    take(p.lines, l.subjectAssignment * Count(h, HSubjectAssignments));
    take(p.rows, l.subjectTeacherRow * Count(h, HSubjectTeacherRows));
    take(p.departmentLines, l.departmentLine * Count(h, HDepartmentLines));
    take(p.connectionHeaders, ConnectionHeaderImageSize * MaxConnections);
    if (pos > b.size())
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
            if (c.rows > MaxAssignmentsPerConnection || c.columns > p.gridWidth)
                return HeaderCheck::Incompatible;
            pos += static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns + 1) * ConnectionCellImageSize;
        }
    }
    take(p.dataComment, CommentSize);
    take(p.sessions, l.session * static_cast<size_t>(h.values[HLastSession] + 1));
    take(p.solutionComment, CommentSize);
    take(p.cellTexts, CellTextImageSize * Count(h, HCellTexts));
    p.notes = pos;
    // Everything up to the notes must be there; the notes may be short.
    return pos <= b.size() ? HeaderCheck::Accepted : HeaderCheck::Incompatible;
}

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

// Puts the stored sessions back into the occupancy grids. A session whose
// room has no capacity left at one of its half-slots has its whole ring
// taken out.
void PlaceStoredSessions(Model& m)
{
    // The occupancy grids are empty: the reader emptied the sessions first.
    // The counts of the wildcard teachers are rebuilt from the placed sessions.
    for (SubjectTeacherRow& r : m.SubjectTeacherRows)
        std::fill(std::begin(r.given), std::end(r.given), 0);

    const int32_t cells = m.CellsInUse();
    const int day = m.HalfSlotsPerDay();
    int shown = -1;
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        if (x.length == 1)
            m.MediasHoras = 1;
        FillWildcardTeacher(m, s);
        const int p = static_cast<int>(static_cast<int64_t>(s) * 100 / (m.LastSession + 1));
        if (p % 2 == 0 && p != shown) {
            m.dataFile->SetMeter(p);
            shown = p;
        }
        if (x.cell < 0 || x.cell >= cells) {
            x.cell = -1;
            continue;
        }
        const int rest = day - x.cell % day;
        if (x.length > rest)
            x.length = static_cast<uint8_t>(rest);
        const int frame = x.timeFrame < TimeFrames ? x.timeFrame : 0;
        const int32_t g = FirstInUse(m.Groups, {x.reassignedGroup, x.group});
        const int32_t t = x.teacher == kSeveral ? FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher, x.chosenTeacher})
                                                : FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher});
        const int32_t r = x.room == kSeveral ? FirstInUse(m.Rooms, {x.reassignedRoom, x.room, x.chosenRoom})
                                             : FirstInUse(m.Rooms, {x.reassignedRoom, x.room});
        const int cap = r >= 0 ? std::clamp(RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, x.cell, x.length), 0, RoomLayers) : 0;
        const int slot = x.cell % day;
        const bool sameClock = !m.UsarBandas || FrameOverlapAt(m, 0, 1, slot, slot);
        const int32_t cell = x.cell;
        const int length = x.length;
        for (int j = 0; j < length; ++j) {
            const int q = cell + j;
            if (g >= 0)
                m.Groups.Occ(static_cast<size_t>(g), frame, q) = s;
            if (t >= 0)
                m.Teachers.Occ(static_cast<size_t>(t), frame, q) = s;
            if (r < 0)
                continue;
            bool taken = false;
            if (sameClock) {
                for (int layer = 0; layer < cap && !taken; ++layer) {
                    int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                    if (entry >= 0 && SameRing(m, entry, s)) {
                        taken = true;
                    } else if (entry == -1) {
                        entry = s;
                        taken = true;
                    }
                }
            } else {
                int byFrame[TimeFrames] = {};
                for (int layer = 0; layer < RoomLayers; ++layer) {
                    const int32_t entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                    if (IsSessionIndex(m, entry)) {
                        const uint8_t f = m.Sessions[static_cast<size_t>(entry)].timeFrame;
                        ++byFrame[f < TimeFrames ? f : 0];
                    }
                }
                if (byFrame[frame] < cap) {
                    for (int layer = 0; layer < RoomLayers && !taken; ++layer) {
                        int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                        if (entry == -1 || (entry >= 0 && SameRing(m, entry, s))) {
                            entry = s;
                            taken = true;
                        }
                    }
                }
            }
            if (!taken) {
                UnplaceRing(m, s);
                break;
            }
        }
    }
}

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
        if (a.ASIG[0] == '\0') {
            // A blank line read from a file keeps a grid of zeros.
            a = EmptySubjectAssignment();
            a.grid = {};
        }
        CheckId(a.id, i);
        CheckAssignmentIndices(a);
    }
    SettleLineOptions(m, true);
    bool distribution = AnyDistribution(m.Teachers) || AnyDistribution(m.Groups) || AnyDistribution(m.Rooms);
    for (int32_t i = 0; i < m.SubjectAssignmentCount && !distribution; ++i)
        distribution = HasDistribution(m.SubjectAssignments[static_cast<size_t>(i)].distribution);
    if (distribution)
        m.MacrosPref = 1;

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

    size_t gridPos = p.grids;
    const size_t width = static_cast<size_t>(p.gridWidth);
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
        c.columns = p.gridWidth;
    }

    ReadComment(b, p.dataComment, m.DataComment);
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        ReadSessionOf(letter, b.subspan(p.sessions + l.session * static_cast<size_t>(s), l.session), x);
        CheckSession(m, x, s);
    }
    PlaceStoredSessions(m);
    ReadComment(b, p.solutionComment, m.SolutionComment);

    for (int32_t i = 0; i < m.CellTextCount; ++i) {
        CellText& t = m.CellTexts[static_cast<size_t>(i)];
        ReadCellTextOf(m, letter, b.subspan(p.cellTexts + CellTextImageSize * static_cast<size_t>(i)).first<CellTextImageSize>(), t);
        CheckCellText(m, t);
    }
    for (int32_t i = 0; i < m.CellTextCount; ++i) {
        const CellText& t = m.CellTexts[static_cast<size_t>(i)];
        if (t.cell == -1)
            continue;
        for (const auto& line : t.lines) {
            if (line[0] != '\0')
                m.dataFile->AddCellTextLine(TextOf(line));
        }
        if (t.line5[0] != '\0')
            m.dataFile->AddCellTextLine(TextOf(t.line5));
    }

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
    m.DataModified = 0;
    m.DataChanged = 1;
    m.dataFile->UpdateCaption();
    m.dataFile->DataFileLoaded();
    m.dataFile->SetMeter(0);
}

// Reads `bytes` after checking all of it; `fromLetter` is the first letter
// the caller takes.
int ReadChecked(Model& m, std::string_view bytes, const std::string& path, char fromLetter)
{
    const Bytes b(bytes.data(), bytes.size());
    DataFileHeader h;
    HeaderCheck check = ScanDataFileHeader(bytes, h);
    if (check == HeaderCheck::Accepted && h.letter < fromLetter)
        check = HeaderCheck::Incompatible;
    SectionedPlan plan;
    if (check == HeaderCheck::Accepted) {
        check = h.letter >= FirstSectionedLetter ? PlanSections(b, h, plan) : CheckOlderSections(b, h);
    }
    if (check != HeaderCheck::Accepted) {
        ShowRefusal(m, check);
        return 0;
    }

    // Only an accepted file becomes the current data file: after a refusal
    // the data set in memory still belongs to the file named before.
    m.dataFile->SetCurrentDataFile(path);
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    m.dataFile->UpdateRecentFiles();
    {
        Working working(m, path);
        if (h.letter >= FirstSectionedLetter) {
            ReadSectioned(m, b, h, plan, path);
        } else {
            TakeHeader(m, h);
            if (!ReadOlderSections(m, b, h))
                return 0;
        }
    }
    FinishRead(m, h, h.letter >= FirstSectionedLetter ? 1 : 0);
    return 1;
}

std::optional<std::string> ReadDataFileFrom(Model& m, const std::string& path)
{
    const std::string found = FindPathNoCase(path);
    std::optional<std::string> bytes = found.empty() ? std::nullopt : ReadWholeFile(found);
    if (!bytes)
        ShowCannotOpen(m);
    return bytes;
}

} // namespace

int ReadDataFileBytes(Model& m, std::string_view bytes, const std::string& path)
{
    return ReadChecked(m, bytes, path, OldestFormatLetter);
}

int Leer(Model& m, const std::string& path)
{
    m.dataFile->LoadDataFileSettings();
    const std::optional<std::string> bytes = ReadDataFileFrom(m, path);
    if (!bytes)
        return 0;
    return ReadChecked(m, *bytes, path, OldestFormatLetter);
}

int ReadDataFileCurrent(Model& m, const std::string& path)
{
    const std::optional<std::string> bytes = ReadDataFileFrom(m, path);
    if (!bytes)
        return 0;
    return ReadChecked(m, *bytes, path, FirstSectionedLetter);
}

} // namespace zw
