/*
 * Loads an older solution file, with its optional companion of cell texts, into the model. The
 * letter in the header picks the record layout, and the fixed-width names in each record are
 * looked up in the model to become indices, so the model's resources must be there first. Both
 * files are read whole and checked into local vectors, while a Problem carries the first fault to
 * a message box. Sessions are decoded twice: once to check them, and again after AsignaClav, so
 * that the names resolve through the prepared subject lines. Only then are the model's sessions
 * and texts replaced and the new sessions placed.
 */
#include "model/legacy_solution.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_legacy.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/record_io.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace zw {

namespace {

// ---- Record layouts -------------------------------------------------------------------

constexpr int kAbsent = -1;

// Where the fields of a session record sit (kAbsent: not stored).
struct SessionLayout {
    // Distance from one record to the next. The offsets below must stay inside it, because Fields
    // does not check them.
    size_t size;
    // One width for all the names of a layout: with 11 they start at 0, 11, 22 and so on.
    size_t nameSize;
    // subject, group, teacher, chosen teacher, room, chosen room, reassigned
    // group, reassigned teacher, reassigned room
    int names[9];
    // Present in every layout, so they have no default and are read without a test for kAbsent.
    int next, flags, cell, length, pupils, kind;
    // A table that lists fewer values leaves the rest at kAbsent. The tables fill the members by
    // position, so a member added or moved here shifts the meaning of the numbers in them.
    int connection = kAbsent, piece = kAbsent, block = kAbsent, flexibleMark = kAbsent, level = kAbsent;
    int ringOffset = kAbsent, pieces = kAbsent, flexibleConnection = kAbsent;
    int split = kAbsent, row = kAbsent, column = kAbsent, timeFrame = kAbsent;
    bool periods = false;     // cell (u8, 255 unplaced) and length in periods
};

constexpr int A = kAbsent;

// Letters below '9': cell and length in periods, one byte each.
constexpr SessionLayout kPeriodLayout{33, 5, {0, 5, 10, A, 15, 20, A, A, A}, 25, 27, 28, 29, 30, 32,
                                      A, A, A, A, A, A, A, A, A, A, A, A, true};
constexpr SessionLayout kLayout9{34, 5, {0, 5, 10, A, 15, 20, A, A, A}, 25, 27, 28, 30, 31, 33};
constexpr SessionLayout kLayoutA{39, 5, {0, 5, 10, 15, 20, 25, A, A, A}, 30, 32, 33, 35, 36, 38};
constexpr SessionLayout kLayoutBC{48, 5, {0, 5, 10, 15, 20, 25, A, A, A}, 30, 33, 34, 36, 37, 39, 40, 42, 44};
// After the names this reads: next 46, flags 49, cell 50, length 52, pupils 53, kind 56,
// connection 58, piece 60, block 62, flexibleMark 65, level 66.
constexpr SessionLayout kLayoutD{68, 5, {0, 5, 10, 15, 20, 25, 30, 35, 40}, 46, 49, 50, 52, 53, 56, 58, 60, 62, 65, 66};
constexpr SessionLayout kLayoutO{122, 11, {0, 11, 22, 33, 44, 55, 66, 77, 88}, 100, 103, 104, 106, 107, 110,
                                 112, 114, 116, 119, 120};
// The later fields are interleaved with the earlier ones: connection 112, ringOffset 114, piece
// 116, pieces 118, block 120, level 124, flexibleConnection 126. Four single bytes at 128 to 131
// end the record.
constexpr SessionLayout kLayoutFull{132, 11, {0, 11, 22, 33, 44, 55, 66, 77, 88}, 100, 102, 104, 106, 108, 110,
                                    112, 116, 120, A, 124, 114, 118, 126, 128, 129, 130, 131};

// Letters compare by character code. One that has no case of its own gets the full layout, so a
// letter with different records needs a case here.
const SessionLayout& LayoutOf(char letter)
{
    if (letter < '9')
        return kPeriodLayout;
    switch (letter) {
    case '9': return kLayout9;
    case 'A': return kLayoutA;
    case 'B':
    case 'C': return kLayoutBC;
    case 'D': return kLayoutD;
    case 'O': return kLayoutO;
    default: return kLayoutFull;
    }
}

// Letters below this one store their texts in the OEM code page.
constexpr char FirstAnsiLetter = 'B';

// Reads the fields of one record. The span is borrowed, so the file's bytes must outlive it, and
// the caller must pass offsets that lie inside the record.
class Fields {
public:
    explicit Fields(std::span<const char> b) : b_(b) {}
    uint8_t U8(int off) const { return static_cast<uint8_t>(b_[static_cast<size_t>(off)]); }
    int16_t I16(int off) const
    {
        // Low byte first: 2C 01 gives 300 and FF FF gives -1. Putting the value together from
        // bytes also allows odd offsets, such as 25 in the short layouts.
        return static_cast<int16_t>(static_cast<uint16_t>(U8(off) | (U8(off + 1) << 8)));
    }
    // A name of `n` bytes: up to its first NUL, converted from OEM when
    // `oem`, without trailing blanks.
    std::string Name(int off, size_t n, bool oem) const
    {
        std::string s(TextOf(b_.data() + off, n));
        if (oem)
            s = Oem850ToCp1252(s);
        return TrimRight(s);
    }

private:
    std::span<const char> b_;
};

// Connection numbers run from 1 to MaxConnections - 1. Zero, negative and larger values count as
// no connection, not as an error in the file.
int16_t ConnectionNumber(int16_t v) { return v >= 1 && v < MaxConnections ? v : static_cast<int16_t>(kNone); }

// ---- Headers ------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "%s%d" and one separator byte.
struct LegacyHeader {
    // The first word of the file in its own case, possibly longer than nine characters;
    // SetFileHeader stores it in the model.
    std::string magic;
    // The ninth character of the word, in upper case; it decides layouts, record sizes and code
    // page.
    char letter = 0;
    // In a solution file the index of the last session, -1 for none; in the companion the number
    // of records.
    int64_t count = 0;
    size_t body = 0;
};

// Why a file is refused. RefusalText words each of these, so a new value needs a case there.
enum class Refusal {
    None, CannotOpen, NotSolution, UnknownLetter, DamagedHeader, BadCount, TooMany, ShortFile,
    BadLink, BadCell, BadTimeFrame, BadTextCell,
};

// Which stretch of a file a bad count or a short file concerns; it picks the noun in the message.
enum class Part { Sessions, Comment, CellTexts };

// Valid only once `kind` is set: ReadSessions, for one, writes `a` for each session before it
// checks it.
struct Problem {
    Refusal kind = Refusal::None;
    std::string path;        // the file refused (UTF-8)
    Part part = Part::Sessions;
    // For counts, `a` is the number found and `b` the limit. For a bad record, `a` is its index
    // from 0 and `b` the value refused.
    int64_t a = 0, b = 0;    // the values the message names
    char letter = 0;
};

// Takes blanks, a word, blanks and a signed number. With a nine-character word, one blank and
// "12", the digits are at 10 and 11, the separator is at 12 and the records start at 13. After a
// refusal `h` may be partly filled.
Refusal ScanHeader(std::string_view b, LegacyHeader& h, char& letter)
{
    size_t pos = 0;
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < b.size() && !IsBlank(b[pos]))
        ++pos;
    h.magic.assign(b.substr(start, pos - start));
    if (h.magic.size() < 9)
        return Refusal::NotSolution;
    for (size_t i = 0; i < 8; ++i) {
        if (UpperAscii(h.magic[i]) != DataFileMagic[i])
            return Refusal::NotSolution;
    }
    h.letter = UpperAscii(h.magic[8]);
    if (h.letter < OldestSolutionLetter) {
        // The message shows the character as the file has it, before the change to upper case.
        letter = h.magic[8];
        return Refusal::UnknownLetter;
    }
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
    bool negative = false;
    if (pos < b.size() && (b[pos] == '-' || b[pos] == '+'))
        negative = b[pos++] == '-';
    const size_t digits = pos;
    int64_t v = 0;
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
        // Capped at 2^40, so that a long run of digits cannot overflow; the callers' own limits
        // then deal with the large value.
        v = std::min<int64_t>(v * 10 + (b[pos++] - '0'), int64_t{1} << 40);
    }
    // A byte must follow the digits, which keeps `body` from lying past the end of the file.
    if (pos == digits || pos >= b.size())
        return Refusal::DamagedHeader;
    h.count = negative ? -v : v;
    // Exactly one byte is skipped: the first byte of a binary record may itself look like a blank.
    h.body = pos + 1;
    return Refusal::None;
}

// ---- Messages ------------------------------------------------------------------------------

std::string RefusalText(Host& host, const Problem& p)
{
    // Message texts are Windows-1252, while the path is held in UTF-8.
    const std::string path = Utf8ToCp1252(p.path);
    const std::string incompatible = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
    auto countName = [&] {
        return p.part == Part::CellTexts ? MessageText(host, "SCuentaTextos", "textos de celda")
                                         : MessageText(host, "SCuentaSesiones", "sesiones");
    };
    std::string head = incompatible;
    std::string detail;
    switch (p.kind) {
    case Refusal::None:
    case Refusal::CannotOpen:
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        detail = path;
        break;
    case Refusal::NotSolution:
        detail = FormattedMessage(host, "SArchivNoEsSoluc", "%s no es un archivo de solución.", path);
        break;
    case Refusal::UnknownLetter:
        detail = FormattedMessage(host, "SArchivFormatoDesc", "%s es de un formato (%s) que este programa no lee.",
                                  path, std::string(1, p.letter));
        break;
    case Refusal::DamagedHeader:
        detail = FormattedMessage(host, "SArchivCabecera", "La cabecera de %s no se puede leer.", path);
        break;
    case Refusal::BadCount:
        // The casts must fit the conversions in the default text: %lld takes a long long, %d an
        // int.
        detail = FormattedMessage(host, "SArchivCuentaMal", "%s indica %lld %s, un número que no es válido.", path,
                                  static_cast<long long>(p.a), countName());
        break;
    case Refusal::TooMany:
        head = MessageText(host, "SArchivNoCabe", "Este archivo no cabe en la memoria.");
        detail = FormattedMessage(host, "SArchivCuentaMax", "%s indica %lld %s; caben como máximo %lld.", path,
                                  static_cast<long long>(p.a), countName(), static_cast<long long>(p.b));
        break;
    case Refusal::ShortFile: {
        const std::string part = p.part == Part::Sessions ? MessageText(host, "SSeccSesiones", "las sesiones")
                                 : p.part == Part::Comment
                                     ? MessageText(host, "SSeccComentSoluc", "el comentario de la solución")
                                     : MessageText(host, "SSeccTextos", "los textos de celda");
        detail = FormattedMessage(host, "SArchivCorto", "%s termina antes de acabar %s.", path, part);
        break;
    }
    case Refusal::BadLink:
        detail = FormattedMessage(host, "SSolEnlace", "%s: la sesión %d enlaza con la sesión %d, que no existe.",
                                  path, static_cast<int>(p.a), static_cast<int>(p.b));
        break;
    case Refusal::BadCell:
        detail = FormattedMessage(host, "SSolCelda", "%s: la sesión %d está en la celda %d, fuera de toda semana.",
                                  path, static_cast<int>(p.a), static_cast<int>(p.b));
        break;
    case Refusal::BadTimeFrame:
        detail = FormattedMessage(host, "SSolBanda", "%s: la sesión %d es de la banda horaria %d, que no existe.",
                                  path, static_cast<int>(p.a), static_cast<int>(p.b));
        break;
    case Refusal::BadTextCell:
        detail = FormattedMessage(host, "STextoCelda",
                                  "%s: el texto de celda %d está en la celda %d, fuera de toda semana.", path,
                                  static_cast<int>(p.a), static_cast<int>(p.b));
        break;
    }
    return head + "\n" + detail;
}

void ShowRefusal(Model& m, const Problem& p)
{
    m.host->ShowMessage(RefusalText(*m.host, p), CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

// ---- The two files ---------------------------------------------------------------------------

// A file read whole with its header checked and its records' extent known.
struct LegacyFile {
    std::string path;
    // Record returns views into this string, so it must not change while they are in use.
    std::string bytes;
    LegacyHeader header;
    size_t records = 0;       // records to read
    size_t recordSize = 0;
};

// Reads the file whole and scans its header.
bool ReadHeader(LegacyFile& f, Problem& why)
{
    why.path = f.path;
    // An empty result means that no such name was found; the path is then tried as given.
    const std::string found = FindPathNoCase(f.path);
    std::optional<std::string> bytes = ReadRegularFile(found.empty() ? f.path : found, MaxLegacySolutionFileSize);
    if (!bytes) {
        why.kind = Refusal::CannotOpen;
        return false;
    }
    f.bytes = std::move(*bytes);
    why.kind = ScanHeader(f.bytes, f.header, why.letter);
    return why.kind == Refusal::None;
}

// The solution file: its header, LastSession within the model, every record
// and the comment there.
bool OpenSolution(LegacyFile& f, Problem& why)
{
    if (!ReadHeader(f, why))
        return false;
    const int64_t last = f.header.count;
    why.part = Part::Sessions;
    // The header holds an index, not a count: -1 is a valid file without sessions, and 0 means one
    // session.
    if (last < -1) {
        why.kind = Refusal::BadCount;
        why.a = last + 1;
        return false;
    }
    if (last + 1 > MaxSessions) {
        why.kind = Refusal::TooMany;
        why.a = last + 1;
        why.b = MaxSessions;
        return false;
    }
    f.records = static_cast<size_t>(last + 1);
    f.recordSize = SolutionRecordSize(f.header.letter);
    // `records` is within MaxSessions by now, which keeps the product small. With letter '9', a
    // last index of 9 and a body at 13, the sessions take 10 * 34 = 340 bytes and end at 353,
    // where the comment starts. Bytes after the comment are ignored.
    const size_t sessionsEnd = f.header.body + f.records * f.recordSize;
    if (sessionsEnd > f.bytes.size() || sessionsEnd + CommentSize > f.bytes.size()) {
        why.kind = Refusal::ShortFile;
        why.part = sessionsEnd > f.bytes.size() ? Part::Sessions : Part::Comment;
        return false;
    }
    return true;
}

// The companion: its header and as many records as it announces, held to
// the capacity of the cell-text table.
bool OpenCompanion(LegacyFile& f, Problem& why)
{
    if (!ReadHeader(f, why))
        return false;
    why.part = Part::CellTexts;
    if (f.header.count < 0) {
        why.kind = Refusal::BadCount;
        why.a = f.header.count;
        return false;
    }
    // Too many sessions refuse a solution, but too many texts do not: the first MaxCellTexts are
    // read and the others ignored. The file need only be long enough for those read.
    f.records = static_cast<size_t>(std::min<int64_t>(f.header.count, MaxCellTexts));
    f.recordSize = CellTextRecordSize(f.header.letter);
    if (f.header.body + f.records * f.recordSize > f.bytes.size()) {
        why.kind = Refusal::ShortFile;
        return false;
    }
    return true;
}

// `i` must be below `f.records`; the length checks made on opening then keep the view inside the
// file's bytes.
std::span<const char> Record(const LegacyFile& f, size_t i)
{
    return std::span<const char>(f.bytes).subspan(f.header.body + i * f.recordSize, f.recordSize);
}

// Every session of the file, checked: links inside the file, cells inside
// the largest week (a cell past this data set's week is unplaced later),
// time frames that exist.
bool ReadSessions(Model& m, const LegacyFile& f, std::vector<Session>& sessions, Problem& why)
{
    sessions.assign(f.records, Session{});
    // Links are indices into this same file, so 0 to `last` is their whole range. A negative link
    // is not an end mark: it is refused.
    const int32_t last = static_cast<int32_t>(f.records) - 1;
    for (size_t i = 0; i < f.records; ++i) {
        Session& s = sessions[i];
        ReadSolutionSession(m, f.header.letter, Record(f, i), s);
        why.a = static_cast<int64_t>(i);
        if (s.next < 0 || s.next > last) {
            why.kind = Refusal::BadLink;
            why.b = s.next;
            return false;
        }
        if (s.cell >= GridCells) {
            why.kind = Refusal::BadCell;
            why.b = s.cell;
            return false;
        }
        if (s.timeFrame >= TimeFrames) {
            why.kind = Refusal::BadTimeFrame;
            why.b = s.timeFrame;
            return false;
        }
        // Any negative cell means unplaced and is brought to the single value -1.
        if (s.cell < 0)
            s.cell = -1;
    }
    return true;
}

// A cell-text record of the companion of `letter`.
bool ReadCellText(Model& m, char letter, std::span<const char> record, CellText& t)
{
    const Fields f(record);
    const bool oem = letter < FirstAnsiLetter;
    int32_t cell = 0;
    int names = 0;
    size_t nameSize = 11;
    if (letter < '9') {
        // One unsigned byte here, with 255 for no cell; from '9' on it is a signed 16-bit number,
        // negative for no cell.
        cell = f.U8(0) == 255 ? -1 : f.U8(0);
        names = 1;
    } else {
        cell = f.I16(0);
        names = 2;
        if (letter != 'A')
            nameSize = 5;
    }
    t = CellText{};
    t.cell = static_cast<int16_t>(cell < 0 ? -1 : cell);
    if (cell >= GridCells)
        return false;
    // A cell of the largest week that lies outside the week in use does not refuse the file: the
    // text is kept without a cell.
    if (cell >= m.CellsInUse())
        t.cell = -1;
    // Three names, then five lines of 26 bytes. With the names at 1 and a width of 11 they start
    // at 1, 12 and 23, and the lines run from 34 to 164, the size CellTextRecordSize gives.
    const int step = static_cast<int>(nameSize);
    // The teacher comes before the group here, the reverse of a session record.
    t.teacher = CheckIndex(FindResourceByName(m, m.Teachers, f.Name(names, nameSize, oem), -1), MaxTeachers);
    t.group = CheckIndex(FindResourceByName(m, m.Groups, f.Name(names + step, nameSize, oem), -1), MaxGroups);
    t.room = CheckIndex(FindResourceByName(m, m.Rooms, f.Name(names + 2 * step, nameSize, oem), -1), MaxRooms);
    const size_t text = static_cast<size_t>(names + 3 * step);
    for (size_t k = 0; k < 5; ++k) {
        std::string line(TextOf(record.data() + text + 26 * k, 26));
        if (oem)
            line = Oem850ToCp1252(line);
        if (k < 4)
            CopyText(t.lines[k], line);
        else
            CopyText(t.line5, line);
    }
    return true;
}

bool ReadCellTexts(Model& m, const LegacyFile& f, std::vector<CellText>& texts, Problem& why)
{
    texts.assign(f.records, CellText{});
    for (size_t i = 0; i < f.records; ++i) {
        // The companion is decoded by the letter of its own header, which may differ from the
        // solution's.
        if (!ReadCellText(m, f.header.letter, Record(f, i), texts[i])) {
            why.kind = Refusal::BadTextCell;
            why.a = static_cast<int64_t>(i);
            why.b = Fields(Record(f, i)).I16(0);
            return false;
        }
    }
    return true;
}

void SetFileHeader(Model& m, const std::string& magic)
{
    // Clearing first and copying at most size - 1 bytes leaves the text ended by NUL, with nothing
    // of a longer earlier one behind it.
    std::fill(m.FileHeader.begin(), m.FileHeader.end(), '\0');
    std::memcpy(m.FileHeader.data(), magic.data(), std::min(magic.size(), m.FileHeader.size() - 1));
}

} // namespace

size_t SolutionRecordSize(char letter) { return LayoutOf(letter).size; }

// Must agree with the offsets ReadCellText works out: the cell, three names and 5 * 26 = 130 bytes
// of lines. That makes 164 below '9' and 165 for 'A'.
size_t CellTextRecordSize(char letter)
{
    if (letter < '9')
        return 1 + 3 * 11 + 130;
    if (letter == 'A')
        return 2 + 3 * 11 + 130;
    return CellTextImageSize;
}

// Replaces the second letter of the extension: "x.abc" gives "x.aTc" and "x.asc" gives "x.aLc". An
// extension of fewer than two letters gives an empty name, which the caller takes as no companion.
// The new letter is upper case whatever the others are, so the result has to be looked up without
// regard to case.
std::string CellTextCompanionName(std::string_view path)
{
    const std::string ext = ExtractFileExt(path);
    if (ext.size() < 3)
        return {};
    std::string name(path);
    char& second = name[name.size() - ext.size() + 2];
    second = UpperAscii(second) == 'S' ? 'L' : 'T';
    return name;
}

// Overwrites `s` whole; what the layout lacks gets a default. The indices depend on the model's
// tables at the time of the call. Link, cell and time frame are passed on as stored, for
// ReadSessions to check. `record` must hold SolutionRecordSize(letter) bytes.
void ReadSolutionSession(Model& m, char letter, std::span<const char> record, Session& s)
{
    const SessionLayout& l = LayoutOf(letter);
    const Fields f(record);
    const bool oem = letter < FirstAnsiLetter;
    std::string names[9];
    for (size_t k = 0; k < 9; ++k) {
        if (l.names[k] != kAbsent)
            names[k] = f.Name(l.names[k], l.nameSize, oem);
    }
    const std::string& subject = names[0];
    s = Session{};
    // Set before the assignment is looked up, because from 'B' on the number is part of the search
    // key.
    s.NCON = l.connection != kAbsent ? ConnectionNumber(f.I16(l.connection)) : static_cast<int16_t>(kNone);
    s.assignment = CheckIndex(letter < FirstAnsiLetter ? FindSubjectAssignment(m, subject, names[1], names[2])
                                                       : FindSubjectAssignmentKeyed(m, subject, names[1], names[2], s.NCON),
                              MaxSubjectAssignments);
    s.subjectName = CheckIndex(FindSubjectName(m, subject, -1), MaxSubjectNames);
    auto group = [&](size_t k) { return CheckIndex(FindResourceByName(m, m.Groups, names[k], -1), MaxGroups); };
    auto teacher = [&](size_t k) { return CheckIndex(FindResourceByName(m, m.Teachers, names[k], -1), MaxTeachers); };
    auto room = [&](size_t k) { return CheckIndex(FindResourceByName(m, m.Rooms, names[k], -1), MaxRooms); };
    s.group = group(1);
    s.teacher = teacher(2);
    s.chosenTeacher = s.savedTeacher = teacher(3);
    s.room = room(4);
    s.chosenRoom = s.savedRoom = room(5);
    s.reassignedGroup = group(6);
    s.reassignedTeacher = teacher(7);
    s.reassignedRoom = room(8);

    s.next = f.I16(l.next);
    // Other bits of the stored byte are dropped.
    s.flags = static_cast<uint8_t>(f.U8(l.flags) & (kFixed | kMarked));
    int length = 0;
    if (l.periods) {
        // Periods become half slots: a stored cell 7 and length 2 give cell 14 and length 4.
        s.cell = f.U8(l.cell) == 255 ? -1 : 2 * f.U8(l.cell);
        length = 2 * f.U8(l.length);
    } else {
        s.cell = f.I16(l.cell);
        length = f.U8(l.length);
    }
    // Limited to one day before it is narrowed: a doubled length can reach 510, more than a byte
    // holds.
    s.length = static_cast<uint8_t>(std::min(length, m.HalfSlotsPerDay()));
    s.NALUM = f.I16(l.pupils);
    s.TIPO = f.U8(l.kind);
    // `otherwise` stands in for a field the layout lacks: such a session is a single piece, number
    // 0, with no block and no level.
    auto i16 = [&](int off, int16_t otherwise) { return off != kAbsent ? f.I16(off) : otherwise; };
    s.ringOffset = i16(l.ringOffset, 0);
    s.piece = i16(l.piece, 0);
    s.pieces = i16(l.pieces, 1);
    s.block = i16(l.block, static_cast<int16_t>(kNone));
    s.NIVELCON = i16(l.level, static_cast<int16_t>(kNone));
    if (l.flexibleConnection != kAbsent)
        s.NCONFLEX = ConnectionNumber(f.I16(l.flexibleConnection));
    if (l.split != kAbsent) {
        s.split = f.U8(l.split);
        s.connectionRow = f.U8(l.row);
        s.connectionColumn = f.U8(l.column);
        s.timeFrame = f.U8(l.timeFrame);
    }
    // Records below 'B' store no connection number. It comes from the assignment found by the
    // names, or is kNone when there is no assignment.
    if (letter < FirstAnsiLetter) {
        const SubjectAssignment* a = SubjectAssignmentAt(m, s.assignment);
        s.NCON = a ? a->NCON : static_cast<int16_t>(kNone);
    }
    // With the mark 'F' the stored number is a flexible connection: 12 moves to NCONFLEX and NCON
    // becomes kNone. This has to come after the assignment lookup, which uses the number as NCON.
    if (letter == 'D' && f.U8(l.flexibleMark) == 'F') {
        s.NCONFLEX = s.NCON;
        s.NCON = static_cast<int16_t>(kNone);
    }
}

// Returns 1 once the solution is in the model and 0 otherwise. Faults found by the checks are
// shown to the user; when AsignaClav fails, nothing is shown from here.
int ReadSolutionFile(Model& m, const std::string& path)
{
    // Both files are read and their extent checked before anything changes.
    Problem why;
    LegacyFile solution;
    solution.path = path;
    if (!OpenSolution(solution, why)) {
        ShowRefusal(m, why);
        return 0;
    }
    // The companion of a file whose extension has 'T' second would be the
    // file itself: such a file has none.
    const std::string found = FindPathNoCase(path);
    const std::string companionName = CellTextCompanionName(found.empty() ? path : found);
    LegacyFile companion;
    // A companion that does not exist is no error, but one that exists and cannot be read refuses
    // the solution as well.
    companion.path = companionName.empty() ? std::string() : FindPathNoCase(companionName);
    const bool withCompanion = !companion.path.empty() && !SameFile(companion.path, found.empty() ? path : found);
    if (withCompanion && !OpenCompanion(companion, why)) {
        ShowRefusal(m, why);
        return 0;
    }

    // Lives until the function returns, by whichever way, and then clears the status line and the
    // busy cursor.
    const BusyIndication busy(*m.host);
    // Every record is checked before anything changes: links, cells and
    // time frames do not depend on the names, so the check reads the
    // records as they are, before the subject lines are prepared.
    std::vector<Session> sessions;
    std::vector<CellText> texts;
    // Opening the companion left its path in `why`, so the solution's is put back for the messages
    // of this check.
    why.path = solution.path;
    if (!ReadSessions(m, solution, sessions, why)) {
        ShowRefusal(m, why);
        return 0;
    }
    why.path = companion.path;
    if (withCompanion && !ReadCellTexts(m, companion, texts, why)) {
        ShowRefusal(m, why);
        return 0;
    }
    // The names of the sessions are resolved through the subject lines,
    // which are prepared once the file is accepted.
    if (!AsignaClav(m))
        return 0;
    // This pass reads the same bytes against the same limits, and serves to renew the indices; its
    // Problem is kept apart and not shown.
    Problem again;
    if (!ReadSessions(m, solution, sessions, again))
        return 0;

    // Accepted: the sessions and cell texts in memory give way.
    ResetSessions(m, 1);
    AsignaClav(m);
    // Gives -1 for a file without sessions, the same convention as in the header.
    m.LastSession = static_cast<int32_t>(sessions.size()) - 1;
    std::copy(sessions.begin(), sessions.end(), m.Sessions.begin());
    // The result is handed to PlaceStoredSessions below, so these calls depend on their order.
    const std::vector<int32_t> ring = SettleStoredSessions(m);
    UpdateTimeFrames(m);
    PlaceStoredSessions(m, ring);
    FillWildcardTeachers(m);

    const size_t comment = solution.header.body + solution.records * solution.recordSize;
    std::memcpy(m.SolutionComment.data(), solution.bytes.data() + comment, CommentSize);
    // The stored comment may fill its whole field, so the last byte is given up for the NUL.
    m.SolutionComment.back() = '\0';
    if (solution.header.letter < FirstAnsiLetter) {
        for (char& c : m.SolutionComment)
            c = Oem850ToCp1252(c);
    }

    std::copy(texts.begin(), texts.end(), m.CellTexts.begin());
    // Without a companion `texts` is empty and the count becomes 0, so texts of the previous
    // solution do not stay in use.
    m.CellTextCount = static_cast<int32_t>(texts.size());
    AddCellTextPickLines(m, texts);

    // When there is a companion, the model keeps the first word of that file, not the solution's.
    SetFileHeader(m, withCompanion ? companion.header.magic : solution.header.magic);
    m.SolutionExists = 1;
    m.SessionsUpToDate = 0;
    m.SolutionModified = 0;
    m.DataChanged = 1;
    m.dataFile->UpdateCaption();
    m.dataFile->SetMeter(0);
    return 1;
}

} // namespace zw
