/*
 * Turns records of the older format letters into the model's current records, along two paths. For
 * 'H' to 'S', LayoutOfLetter gives the record sizes and one reader per record kind either hands
 * the bytes to ReadImage, padded with zeros where the old record is a shorter prefix, or picks the
 * fields out by offset through OldRecord. For '2' to 'G', ReadOlderSections walks the whole body
 * with one running position. The section order matters there, because subject lines and
 * subject-teacher rows find their subjects, groups, teachers and rooms by abbreviation in tables
 * filled just before. The readers do not check lengths themselves, so the size checks have to come
 * first.
 */
#include "model/data_file_legacy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "model/lookup.h"
#include "model/record_io.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace zw {

namespace {

// Fields of an older record at their offsets (little-endian). Callers have
// checked that the record is whole.
class OldRecord {
public:
    // Keeps only a view of the bytes: the file buffer must outlive the record and any text
    // returned by View.
    explicit OldRecord(std::span<const char> b) : b_(b) {}

    uint8_t U8(size_t off) const { return static_cast<uint8_t>(b_[off]); }
    // The step through uint16_t brings the sign back: bytes FF FF are read as 65535 and become -1.
    int16_t I16(size_t off) const { return static_cast<int16_t>(static_cast<uint16_t>(Int(off, 2))); }
    int32_t I32(size_t off) const { return static_cast<int32_t>(Int(off, 4)); }
    // n bytes at `off` into the first bytes of a field of `size` bytes; the
    // rest of the field is zero and its last byte a NUL.
    void Text(size_t off, size_t n, char* field, size_t size) const
    {
        // Clearing the whole field first means that no earlier text survives behind a shorter
        // copy.
        std::fill(field, field + size, '\0');
        std::memcpy(field, b_.data() + off, std::min(n, size));
        // When n is at least `size`, the last copied byte gives way to the NUL, so `size` must be
        // at least 1.
        field[size - 1] = '\0';
    }
    template <size_t N>
    void Text(size_t off, size_t n, char (&field)[N]) const { Text(off, n, field, N); }
    template <size_t N>
    void Text(size_t off, size_t n, std::array<char, N>& field) const { Text(off, n, field.data(), N); }
    // The text in n bytes at `off` (up to its first NUL).
    std::string_view View(size_t off, size_t n) const { return TextOf(b_.data() + off, n); }
    std::span<const char> Bytes() const { return b_; }

private:
    // Builds the value byte by byte, so neither alignment nor the byte order of the machine
    // matters: bytes 2C 01 give 0x012C, which is 300. The inner cast to uint8_t keeps a byte above
    // 7F from being sign-extended over the higher bytes.
    uint32_t Int(size_t off, size_t n) const
    {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b_[off + i])) << (8 * i);
        return v;
    }
    std::span<const char> b_;
};

// The current image of a record whose older layout is a prefix of it.
template <size_t Size>
std::array<char, Size> PaddedImage(std::span<const char> in)
{
    // The braces zero the image, so fields that the older layout lacks read as 0 or empty text.
    // Input longer than Size is cut.
    std::array<char, Size> image{};
    std::memcpy(image.data(), in.data(), std::min(in.size(), Size));
    return image;
}

// Every text field of a group's names area ends with its NUL, and so does
// the description area of each kind, whatever an older layout put there.
void TerminateAreas(ResourceKind kind, Resource& r)
{
    // A group's names area holds several fields at fixed offsets (0, 2, 8, 12 and 14), each
    // needing its own NUL. The other kinds keep one text there.
    if (kind == ResourceKind::Group) {
        r.names[kTurnoSize - 1] = '\0';
        r.names[2 + kNivelSize - 1] = '\0';
        r.names[8 + kCursoSize - 1] = '\0';
        r.names[12 + kGrupoSize - 1] = '\0';
        r.names[14 + kTutorSize - 1] = '\0';
        r.description[kDescripSize - 1] = '\0';
    } else if (kind == ResourceKind::Teacher) {
        r.names[sizeof r.names - 1] = '\0';
        // Clears from the last byte of the shorter department field to the end of the area, so
        // that leftovers of an older layout do not stay behind the text.
        std::fill(r.description + kDepartSize - 1, r.description + kDescripSize, '\0');
    } else {
        r.names[sizeof r.names - 1] = '\0';
        std::fill(r.description + kEdificioSize - 1, r.description + kDescripSize, '\0');
    }
    r.ABREV[sizeof r.ABREV - 1] = '\0';
    r.distribution.back() = '\0';
}

// The packed hours of older resource records: maximum v mod 256, minimum
// v div 256.
void UnpackHours(int16_t v, Resource& r)
{
    // For example, 520 is 2 * 256 + 8: a maximum of 8 and a minimum of 2.
    r.MAXHDIA = v % 256;
    r.MINHDIA = v / 256;
}

bool Between(char letter, char first, char last) { return letter >= first && letter <= last; }

} // namespace

// ---- Letters 'H' to 'S' ------------------------------------------------------------------

SectionLayout LayoutOfLetter(char letter)
{
    SectionLayout l;
    if (!Between(letter, 'H', 'S'))
        return l;
    // Each size holds for a run of letters, so the chains test the upper end of each run in rising
    // order. 'M', for instance, gets 76, 440, 188, 136, 500 and 100 bytes, in the order of the
    // lines below.
    l.subjectName = letter <= 'J' ? 72 : letter <= 'N' ? 76 : letter == 'O' ? 124 : SubjectNameImageSize;
    l.resource = letter <= 'J' ? 432 : letter <= 'N' ? 440 : letter <= 'R' ? 524 : ResourceImageSize;
    l.subjectAssignment = letter <= 'J' ? 156 : letter <= 'L' ? 168 : letter <= 'N' ? 188
                        : letter <= 'R' ? 520 : SubjectAssignmentImageSize;
    l.subjectTeacherRow = letter <= 'N' ? 136 : SubjectTeacherRowImageSize;
    l.departmentLine = letter <= 'K' ? 0 : letter <= 'N' ? 500 : DepartmentLineImageSize;
    l.session = letter <= 'Q' ? 100 : SessionImageSize;
    l.grids = letter >= 'K';
    l.olderCellTexts = letter == 'H';
    return l;
}

// From 'P' on the record is the current image. Before that the fields are taken one by one, since
// the texts were shorter and everything behind them lies at other offsets.
void ReadSubjectNameOf(Model&, char letter, std::span<const char> in, int32_t, SubjectName& r)
{
    if (letter >= 'P') {
        ReadImage(in.first<SubjectNameImageSize>(), r);
        return;
    }
    const OldRecord o(in);
    r = SubjectName{};
    r.id = o.I32(0);
    if (letter == 'O') {
        o.Text(4, 81, r.NOMBRE);
        o.Text(85, 11, r.ABREV);
        o.Text(96, 11, r.ABREV8);
        r.POND = static_cast<int8_t>(o.U8(107));
        r.COLORFONDO = o.I32(108);
        r.ESTILOFOND = o.I32(112);
        r.COLORFUENT = o.I32(116);
        r.ACTIV = o.I32(120);
        return;
    }
    // 'H' to 'N': the layout of 'D' to 'G' after the id.
    o.Text(4, 41, r.NOMBRE);
    o.Text(45, 5, r.ABREV);
    o.Text(50, 9, r.ABREV8);
    r.POND = static_cast<int8_t>(o.U8(59));
    r.COLORFONDO = o.I32(60);
    r.ESTILOFOND = o.I32(64);
    r.COLORFUENT = o.I32(68);
    // Records up to 'J' are 72 bytes long and end with COLORFUENT at 68, so reading offset 72
    // there would run past the record.
    r.ACTIV = letter >= 'K' ? o.I32(72) : 0;
}

// Three cases: 'S' is the current image, 'O' to 'R' are a 524-byte prefix of it that is padded
// with zeros, and 'H' to 'N' are decoded field by field.
void ReadResourceOf(char letter, std::span<const char> in, ResourceKind kind, Resource& r)
{
    if (letter >= 'S') {
        ReadImage(in.first<ResourceImageSize>(), kind, r);
        return;
    }
    if (letter >= 'O') {
        const auto image = PaddedImage<ResourceImageSize>(in);
        ReadImage(std::span<const char, ResourceImageSize>(image), kind, r);
        return;
    }
    const OldRecord o(in);
    r = Resource{};
    r.id = o.I32(0);
    r.N = o.I32(4);
    // Copied as one block with its inner NULs, because for a group these bytes are several fields.
    // TerminateAreas closes them at the end.
    o.Text(8, 40, r.names);
    o.Text(49, 4, r.ABREV);
    r.MAXHDIA = o.I32(56);
    r.MINHDIA = o.I32(60);
    o.Text(64, 41, r.description);
    o.Text(105, 41, r.distribution);
    std::memcpy(r.grid.data(), in.data() + 146, GridCells);
    // Only the 440-byte records of 'K' to 'N' have these two fields; the 432-byte ones end just
    // before them.
    if (letter >= 'K') {
        r.timeFrame = o.I32(432);
        r.reserved = o.I32(436);
    }
    TerminateAreas(kind, r);
}

// The early return for 'S' keeps the stored indices, room and grid. All other letters fall through
// to the common end, which resets them.
void ReadSubjectAssignmentOf(char letter, std::span<const char> in, SubjectAssignment& r)
{
    if (letter >= 'S') {
        ReadImage(in.first<SubjectAssignmentImageSize>(), r);
        return;
    }
    if (letter >= 'O') {
        std::array<char, SubjectAssignmentImageSize> image{};
        // Only the first 240 bytes are taken over; what follows them in the older record is
        // dropped and stays zero in the image.
        std::memcpy(image.data(), in.data(), 240);
        ReadImage(std::span<const char, SubjectAssignmentImageSize>(image), r);
    } else {
        const OldRecord o(in);
        r = SubjectAssignment{};
        r.id = o.I32(0);
        o.Text(4, 5, r.ASIG);
        o.Text(9, 5, r.GRUP);
        o.Text(14, 5, r.PROF);
        // Offsets of the fields after the texts, by letter.
        size_t rest = 0;
        // The fields behind the texts keep the same order and spacing in all three variants, so
        // one base offset is enough. They span 116 bytes from `rest`: 40 + 116 = 156, 52 + 116 =
        // 168 and 72 + 116 = 188, the record sizes in LayoutOfLetter.
        if (letter <= 'J') {
            o.Text(19, 5, r.AULA[0]);
            rest = 40;
        } else if (letter <= 'L') {
            o.Text(19, 5, r.AULA[0]);
            o.Text(24, 5, r.ACTIV);
            rest = 52;
        } else {
            for (size_t k = 0; k < 5; ++k)
                o.Text(19 + 5 * k, 5, r.AULA[k]);
            o.Text(44, 5, r.ACTIV);
            rest = 72;
        }
        r.EDIFICIO = o.U8(rest);
        o.Text(rest + 1, 4, r.NHORAS);
        o.Text(rest + 5, 29, r.SESI);
        r.NALUM = o.I16(rest + 34);
        r.TIPO = o.U8(rest + 36);
        r.NCON = o.I16(rest + 38);
        r.NCONFLEX = o.I16(rest + 40);
        r.legacyFlag = o.U8(rest + 42);
        r.NIVELCON = o.I16(rest + 44);
        o.Text(rest + 46, 29, r.SESICON);
        o.Text(rest + 75, 41, r.distribution);
    }
    // The names are resolved later; the room by the reader.
    r.subjectName = r.group = r.teacher = 0;
    // Must come after both branches, since ReadImage has filled these fields from the padded
    // image. A zero grid byte is not the empty code; '.' is.
    r.room = kNone;
    r.activity = kNone;
    r.grid.fill('.');
    r.MARCA = 0;
}

// Before 'O' the record has 136 bytes, with the ten teachers in parallel arrays: indices from 24,
// abbreviations from 64, and two runs of single bytes from 114 and 124.
void ReadSubjectTeacherRowOf(char letter, std::span<const char> in, SubjectTeacherRow& r)
{
    if (letter >= 'O') {
        ReadImage(in.first<SubjectTeacherRowImageSize>(), r);
        return;
    }
    const OldRecord o(in);
    // Starts from the empty row so that whatever the older record does not supply has its empty
    // value.
    r = EmptySubjectTeacherRow();
    r.id = o.I32(0);
    r.subjectName = o.I32(4);
    o.Text(8, 5, r.ASIG);
    o.Text(13, 6, r.NIVEL);
    o.Text(19, 4, r.CURSO);
    for (size_t k = 0; k < 10; ++k) {
        r.teachers[k] = o.I32(24 + 4 * k);
        o.Text(64 + 5 * k, 5, r.PR[k]);
        r.NGR[k] = o.U8(114 + k);
        r.given[k] = o.U8(124 + k);
    }
}

// Meant for 'L' and later: LayoutOfLetter gives size 0 up to 'K', where the section is absent.
void ReadDepartmentLineOf(char letter, std::span<const char> in, DepartmentLine& r)
{
    if (letter >= 'O') {
        ReadImage(in.first<DepartmentLineImageSize>(), r);
        return;
    }
    // 'L' to 'N': the department name is not taken.
    const OldRecord o(in);
    r = EmptyDepartmentLine();
    r.id = o.I32(0);
    r.MARCA = o.U8(4);
    r.subjectName = o.I32(48);
    o.Text(52, 5, r.ASIG);
    o.Text(57, 6, r.NIVEL);
    o.Text(63, 4, r.CURSO);
    o.Text(67, 4, r.NHORAS);
    o.Text(71, 29, r.SESI);
    r.TIPO = o.U8(100);
    r.NGRUPOS = o.I32(104);
    r.THORAS = o.I32(108);
    o.Text(112, 41, r.GRUPOS);
    r.PROFINDET = o.U8(153);
    for (size_t k = 0; k < 10; ++k) {
        r.teachers[k] = o.I32(156 + 4 * k);
        o.Text(196 + 5 * k, 5, r.PR[k]);
        r.NGR[k] = o.I32(248 + 4 * k);
        // Each entry takes 21 bytes in the file, of which the first 11 are kept: entry 1 starts at
        // 309, entry 9 at 477.
        o.Text(288 + 21 * k, 11, r.GR[k]);
    }
}

void ReadSessionOf(char letter, std::span<const char> in, Session& r)
{
    if (letter >= 'R') {
        ReadImage(in.first<SessionImageSize>(), r);
        return;
    }
    // The first 100 bytes of the current image: time frame 0.
    const auto image = PaddedImage<SessionImageSize>(in.first(100));
    ReadImage(std::span<const char, SessionImageSize>(image), r);
}

// From 'I' on the record is already the current image. For 'H' an image is assembled first, and
// the three resources are set after ReadImage, which would otherwise overwrite them.
void ReadCellTextOf(Model& m, char letter, std::span<const char, CellTextImageSize> in, CellText& r)
{
    if (letter != 'H') {
        ReadImage(in, r);
        return;
    }
    // Resources by abbreviation; the text lines and the time frame one byte
    // further on than now.
    std::array<char, CellTextImageSize> image{};
    std::memcpy(image.data(), in.data(), 2);
    // The three 5-byte abbreviations fill bytes 2 to 16 of the old record, so its texts start at
    // 17 instead of 16. Bytes 2 to 15 of the image stay zero and are replaced by the lookups
    // below.
    std::memcpy(image.data() + 16, in.data() + 17, 130);
    ReadImage(std::span<const char, CellTextImageSize>(image), r);
    const OldRecord o(in);
    // CheckIndex turns a result outside the table into none, so an abbreviation without a match
    // cannot leave a bad index in the record.
    r.teacher = CheckIndex(FindResourceByName(m, m.Teachers, o.View(2, 5), -1), MaxTeachers);
    r.group = CheckIndex(FindResourceByName(m, m.Groups, o.View(7, 5), -1), MaxGroups);
    r.room = CheckIndex(FindResourceByName(m, m.Rooms, o.View(12, 5), -1), MaxRooms);
}

// ---- Letters '2' to 'G' ------------------------------------------------------------------

namespace {

// Record sizes in bytes and the optional sections of one file of the letters '2' to 'G'. Both the
// size check and the reader take them from here, so the two cannot disagree.
struct OlderLayout {
    size_t subjectName = 0;
    size_t resource = 0;
    // Bytes per resource in the grid section, which follows the records of each resource table.
    size_t grid = 0;
    size_t subjectAssignment = 0;
    size_t subjectTeacherRow = 0;     // 0: absent
    bool dataComment = false;
    bool connectionHeaders = false;
};

inline constexpr size_t OlderConnectionHeaderSize = 16;
inline constexpr size_t OlderSubjectTeacherRowSize = 85;

// The comparisons rely on digits sorting before capitals: `letter < 'A'` covers '2' to '9', and
// `letter <= 'B'` takes in the digits too.
OlderLayout OlderLayoutOf(const DataFileHeader& h)
{
    const char letter = h.letter;
    OlderLayout l;
    if (letter <= '4')
        l.subjectName = 26;
    else if (letter <= 'B')
        l.subjectName = h.magic.size() > 10 && h.magic[10] == '0' ? 27 : 47;
    else if (letter == 'C')
        l.subjectName = 56;
    else
        l.subjectName = 68;
    l.resource = letter < 'A' ? 37 : letter == 'A' ? 98 : letter == 'B' ? 100 : 144;
    // Grid entries follow the file's own week, not the fixed current grid: 5 days of 6 periods
    // take 30 bytes up to '8' and 60 from '9', where each half-slot has its code.
    const size_t cells = static_cast<size_t>(h.values[HDays]) * static_cast<size_t>(h.values[HPeriods]);
    l.grid = letter <= '8' ? cells : 2 * cells;
    l.subjectAssignment = letter <= '8' ? 42 : letter <= 'A' ? 100 : letter <= 'C' ? 102 : letter == 'D' ? 106 : 136;
    l.subjectTeacherRow = letter >= 'A' ? OlderSubjectTeacherRowSize : 0;
    l.dataComment = letter >= '4';
    l.connectionHeaders = letter >= 'D';
    return l;
}

// A negative count is taken as 0; cast straight to size_t it would become a huge number.
size_t OlderCount(const DataFileHeader& h, DataHeaderField f)
{
    return static_cast<size_t>(std::max<int32_t>(h.values[static_cast<size_t>(f)], 0));
}

// Adds up everything ReadOlderSections consumes, starting at the body's offset. A section added to
// one of the two functions must be added to the other.
size_t OlderFileSize(const DataFileHeader& h, const OlderLayout& l)
{
    size_t size = h.body;
    size += l.subjectName * OlderCount(h, HSubjectNames);
    for (DataHeaderField f : {HGroups, HTeachers, HRooms})
        size += (l.resource + l.grid) * OlderCount(h, f);
    size += l.subjectAssignment * OlderCount(h, HSubjectAssignments);
    size += l.subjectTeacherRow * OlderCount(h, HSubjectTeacherRows);
    size += l.dataComment ? CommentSize : 0;
    size += l.connectionHeaders ? OlderConnectionHeaderSize * MaxConnections : 0;
    return size;
}

// These records hold no id, so the table position becomes the id. Name, abbreviation and the later
// fields follow each other without gaps, which is why the offsets are summed up.
void ReadOlderSubjectName(Model& m, char letter, const OlderLayout& l, const OldRecord& o, int32_t slot, SubjectName& r)
{
    r = SubjectName{};
    r.id = slot;
    // The sizes add up as name + 5 for ABREV + 1 for POND: 21 + 5 + 1 = 27 and 41 + 5 + 1 = 47.
    // The 26-byte record is the short one without POND, which then gets 1.
    const size_t nameSize = l.subjectName == 26 || l.subjectName == 27 ? 21 : 41;
    o.Text(0, nameSize, r.NOMBRE);
    o.Text(nameSize, 5, r.ABREV);
    size_t pos = nameSize + 5;
    if (letter >= 'C') {
        o.Text(pos, 9, r.ABREV8);
        pos += 9;
    }
    r.POND = l.subjectName == 26 ? 1 : static_cast<int8_t>(o.U8(pos));
    // From 'D' on three 4-byte values follow POND: with POND at 55 they lie at 56, 60 and 64 and
    // end the 68-byte record. Earlier letters store no colours, so the background comes from the
    // palette by position.
    if (letter >= 'D') {
        r.COLORFONDO = o.I32(pos + 1);
        r.ESTILOFOND = o.I32(pos + 5);
        r.COLORFUENT = o.I32(pos + 9);
    } else {
        r.COLORFONDO = PaletteColour(m, slot);
        r.ESTILOFOND = 4;
        r.COLORFUENT = 0;
    }
}

// Covers three layouts: digits, 'A' and 'B', and 'C' to 'G'. Only the last one stores N;
// ReadOlderSections numbers the resources of the others at its end.
void ReadOlderResource(char letter, ResourceKind kind, const OldRecord& o, int32_t slot, Resource& r)
{
    r = Resource{};
    r.id = slot;
    if (letter < 'A') {
        o.Text(0, 20, r.names);
        o.Text(21, 4, r.ABREV);
        UnpackHours(o.I16(26), r);
    } else if (letter <= 'B') {
        o.Text(0, 40, r.names);
        o.Text(41, 4, r.ABREV);
        UnpackHours(o.I16(46), r);
        o.Text(49, 41, r.distribution);
    } else {
        r.N = o.I16(0);
        o.Text(2, 40, r.names);
        o.Text(43, 4, r.ABREV);
        UnpackHours(o.I16(48), r);
        // The width depends on the kind: a room has a 4-byte text here and the other kinds 41. For
        // the distribution at 92 it is the group that has the long one.
        o.Text(50, kind == ResourceKind::Room ? 4 : 41, r.description);
        o.Text(92, kind == ResourceKind::Group ? 41 : 4, r.distribution);
    }
    // Letter '9' keeps a group's names as one text, rebuilt into the fields
    // once the records are read.
    if (!(letter == '9' && kind == ResourceKind::Group))
        TerminateAreas(kind, r);
}

// Letter '9' kept a group's names as one text: its level from the 7th
// character, its course before the last character and the group letter last.
void RebuildGroupNames(Resource& g)
{
    // A copy, because the fields written below lie in the same bytes that are cleared next.
    const std::string t(TextOf(g.names, 20));
    std::fill(std::begin(g.names), std::end(g.names), '\0');
    if (t.size() > 6)
        CopyText(g.NIVEL(), kNivelSize, std::string_view(t).substr(6, 5));
    // The course takes the leading characters, at most three and never the last one. "1A" gives
    // course "1" and group letter "A", with no level, since that needs more than six characters.
    if (!t.empty())
        CopyText(g.CURSO(), kCursoSize, std::string_view(t).substr(0, std::min<size_t>(t.size() - 1, 3)));
    if (t.size() >= 2)
        CopyText(g.GRUPO(), kGrupoSize, std::string_view(t).substr(t.size() - 1));
}

// Level, course and group letter from an abbreviation of 1 to 4 characters.
void GroupNamesFromAbbreviation(Resource& g)
{
    // Names that are already there win; the abbreviation only serves a group with all three fields
    // empty.
    if (g.NIVEL()[0] || g.CURSO()[0] || g.GRUPO()[0])
        return;
    const std::string_view a = TextOf(g.ABREV);
    const size_t n = std::min<size_t>(a.size(), 4);
    if (n == 0)
        return;
    // "ES1A" gives level "ES", course "1" and letter "A"; "E1A" gives "E", "1" and "A". With two
    // characters the first serves as both level and course, and with one character it fills all
    // three.
    CopyText(g.NIVEL(), kNivelSize, a.substr(0, n == 4 ? 2 : 1));
    CopyText(g.CURSO(), kCursoSize, a.substr(n <= 2 ? 0 : n - 2, 1));
    CopyText(g.GRUPO(), kGrupoSize, a.substr(n - 1, 1));
}

// A grid section entry into the current grid: one code per half-slot from
// letter '9', one per period (into both its half-slots) before.
void ReadOlderGrid(char letter, std::span<const char> in, int days, int periods, PreferenceGrid& grid)
{
    // Cells beyond the file's week keep the empty code.
    grid.fill('.');
    const size_t cells = static_cast<size_t>(days) * static_cast<size_t>(periods);
    if (letter >= '9') {
        std::memcpy(grid.data(), in.data(), std::min<size_t>(2 * cells, GridCells));
        return;
    }
    // Period k fills half-slots 2k and 2k + 1, so period 3 goes to 6 and 7. The second condition
    // stops before the end of the fixed grid if the file's week is larger.
    for (size_t k = 0; k < cells && 2 * k + 1 < GridCells; ++k)
        grid[2 * k] = grid[2 * k + 1] = in[k];
}

// Unlike the other readers this one does not reset the record first, so fields a letter lacks keep
// the values of the emptied model. The four abbreviations come first for all letters and are
// resolved at once.
void ReadOlderAssignment(Model& m, char letter, const OldRecord& o, int32_t slot, SubjectAssignment& a)
{
    a.id = slot;
    o.Text(0, 5, a.ASIG);
    o.Text(5, 5, a.GRUP);
    o.Text(10, 5, a.PROF);
    o.Text(15, 5, a.AULA[0]);
    a.subjectName = CheckIndex(FindSubjectName(m, TextOf(a.ASIG), -1), MaxSubjectNames);
    a.group = CheckIndex(FindResourceByName(m, m.Groups, TextOf(a.GRUP), -1), MaxGroups);
    a.teacher = CheckIndex(FindResourceByName(m, m.Teachers, TextOf(a.PROF), -1), MaxTeachers);
    a.room = CheckIndex(FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1), MaxRooms);
    if (letter <= '8') {
        // The hours are a single number byte here and a text in the current record: byte 12
        // becomes "12".
        CopyText(a.NHORAS, std::to_string(o.U8(20)));
        o.Text(21, 8, a.SESI);
        a.NALUM = o.I16(29);
        a.TIPO = o.U8(31);
        a.NCON = o.I16(32);
        o.Text(34, 8, a.SESICON);
        return;
    }
    if (letter >= 'E') {
        o.Text(21, 4, a.NHORAS);
        o.Text(25, 29, a.SESI);
        a.NALUM = o.I16(54);
        a.TIPO = o.U8(56);
        a.NCON = o.I16(58);
        a.NCONFLEX = o.I16(60);
        a.legacyFlag = o.U8(62);
        a.NIVELCON = o.I16(64);
        o.Text(66, 29, a.SESICON);
        o.Text(95, 41, a.distribution);
        return;
    }
    // '9' to 'D': 15-character session texts; 'B' to 'D' have filler bytes.
    const bool lead = letter >= 'C';                 // a filler byte before NHORAS
    const bool gaps = letter >= 'B';                 // filler bytes after SESI ('B') and TIPO
    // The running offset absorbs the filler bytes. For '9' and 'A' NHORAS is at 20 and NALUM at
    // 39. 'B' has its filler after SESI and 'C' before NHORAS, so both reach NALUM at 40. The last
    // text ends at 100, 102 or, for 'D', 106, the record sizes in OlderLayoutOf.
    size_t p = 20 + (lead ? 1 : 0);
    o.Text(p, 4, a.NHORAS);
    o.Text(p + 4, 15, a.SESI);
    p += 19;
    if (letter == 'B')
        ++p;
    a.NALUM = o.I16(p);
    a.TIPO = o.U8(p + 2);
    p += gaps ? 4 : 3;
    a.NCON = o.I16(p);
    p += 2;
    if (letter == 'D') {
        // Letter 'D' stores one connection number and a flag: with 'F' the number belongs in
        // NCONFLEX and NCON becomes none.
        if (o.U8(p) == 'F') {
            a.NCONFLEX = a.NCON;
            a.NCON = static_cast<int16_t>(kNone);
        }
        a.legacyFlag = o.U8(p);
        a.NIVELCON = o.I16(p + 2);
        p += 4;
    }
    o.Text(p, 15, a.SESICON);
    o.Text(p + 15, 41, a.distribution);
}

// Subject-teacher rows of letters 'A' to 'G', joined to the model by names.
void ReadOlderSubjectTeacherRow(Model& m, const OldRecord& o, int32_t slot, SubjectTeacherRow& r)
{
    r = EmptySubjectTeacherRow();
    r.id = slot;
    o.Text(0, 5, r.ASIG);
    o.Text(5, 6, r.NIVEL);
    o.Text(11, 4, r.CURSO);
    const int32_t subject = FindSubjectName(m, o.View(0, 5), -1);
    // An unknown subject leaves the file's abbreviation in ASIG and the index empty. A match takes
    // over the spelling of the subject table.
    if (IsRealIndex(subject) && subject < MaxSubjectNames) {
        r.subjectName = subject;
        CopyText(r.ASIG, TextOf(m.SubjectNames[static_cast<size_t>(subject)].ABREV));
    }
    for (size_t k = 0; k < 10; ++k) {
        const std::string_view abbreviation = o.View(15 + 5 * k, 5);
        if (abbreviation.empty())
            continue;
        const int32_t t = FindResourceByName(m, m.Teachers, abbreviation, -1);
        // A teacher that is not found leaves the whole slot empty, including its two counts, so no
        // count stands without a teacher.
        if (!IsRealIndex(t) || t >= MaxTeachers)
            continue;
        r.teachers[k] = t;
        CopyText(r.PR[k], TextOf(m.Teachers[static_cast<size_t>(t)].ABREV));
        r.NGR[k] = o.U8(65 + k);
        r.given[k] = o.U8(75 + k);
    }
}

// Looks only at the first character of each code, which is enough to tell an empty text from a
// used one.
bool AnyDistributionCode(const ResourceTable& t)
{
    for (int32_t i = 0; i < t.Count; ++i) {
        if (t[static_cast<size_t>(i)].distribution[0] != '\0')
            return true;
    }
    return false;
}

// Letter '9' wrote the first character of a term as a digit where later
// letters write 'A' to 'I'.
void ShiftTermDigits(DistributionCode& d)
{
    for (size_t term = 0; term < 10; ++term) {
        // Terms are 4 characters apart, so their first characters are at 0, 4, up to 36. Adding 16
        // turns '1' (49) into 'A' (65) and '9' into 'I'.
        char& c = d[4 * term];
        if (c >= '1' && c <= '9')
            c = static_cast<char>(c + 16);
    }
}

// Stops at the first NUL, so an area that holds several fields needs one call per field.
void ConvertText(char* s, size_t size)
{
    for (size_t i = 0; i < size && s[i] != '\0'; ++i)
        s[i] = Oem850ToCp1252(s[i]);
}

template <size_t N>
void ConvertText(char (&s)[N]) { ConvertText(s, N); }
template <size_t N>
void ConvertText(std::array<char, N>& s) { ConvertText(s.data(), N); }

} // namespace

size_t OlderDataFileSize(const DataFileHeader& h)
{
    return OlderFileSize(h, OlderLayoutOf(h));
}

// Must accept a file before ReadOlderSections runs on it. Extra bytes at the end are allowed; a
// single missing one is not.
HeaderCheck CheckOlderSections(std::span<const char> bytes, const DataFileHeader& h)
{
    if (!Between(h.letter, OldestFormatLetter, 'G'))
        return HeaderCheck::Incompatible;
    return OlderFileSize(h, OlderLayoutOf(h)) <= bytes.size() ? HeaderCheck::Accepted : HeaderCheck::Incompatible;
}

bool ReadOlderSections(Model& m, std::span<const char> b, const DataFileHeader& h)
{
    const char letter = h.letter;
    const OlderLayout l = OlderLayoutOf(h);
    size_t pos = h.body;
    // Hands out the next record and moves `pos` past it, so it must be called exactly once per
    // record and in file order. A skipped or repeated call would shift everything read after it.
    auto next = [&](size_t size) {
        const OldRecord r(b.subspan(pos, size));
        pos += size;
        return r;
    };

    for (int32_t i = 0; i < m.SubjectNameCount; ++i)
        ReadOlderSubjectName(m, letter, l, next(l.subjectName), i, m.SubjectNames[static_cast<size_t>(i)]);

    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
        for (int32_t i = 0; i < table->Count; ++i)
            ReadOlderResource(letter, table->Kind(), next(l.resource), i, (*table)[static_cast<size_t>(i)]);
        // A second pass, because a table's grids follow only after all of its records.
        for (int32_t i = 0; i < table->Count; ++i) {
            Resource& r = (*table)[static_cast<size_t>(i)];
            if (table->Kind() == ResourceKind::Group && letter == '9') {
                RebuildGroupNames(r);
                TerminateAreas(ResourceKind::Group, r);
            }
            ReadOlderGrid(letter, next(l.grid).Bytes(), m.Days, m.Periods, r.grid);
            if (table->Kind() == ResourceKind::Group) {
                // Drops the stored names of these letters, so that GroupNamesFromAbbreviation
                // finds the fields empty and builds them from the abbreviation.
                if (letter <= '8')
                    std::fill(r.names, r.names + 41, '\0');
                GroupNamesFromAbbreviation(r);
            }
            // For letter '2' the general daily limits of the model replace the hours unpacked from
            // the teacher's record.
            if (table->Kind() == ResourceKind::Teacher && letter == '2') {
                r.MAXHDIA = m.MaxHorasDia;
                r.MINHDIA = m.MinHorasDia;
            }
        }
        if (table->Kind() == ResourceKind::Teacher) {
            FillDepartmentPickList(m, false);
            if (AnyDistributionCode(m.Teachers))
                m.MacrosPref = 1;
        }
    }

    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ReadOlderAssignment(m, letter, next(l.subjectAssignment), i, a);
        if (letter == '9')
            ShiftTermDigits(a.distribution);
        CheckAssignmentIndices(a);
    }
    // The rooms need no second search, since ReadOlderAssignment has just looked them up.
    SettleLineOptions(m, false);
    if (AnyDistributionCode(m.Groups) || AnyDistributionCode(m.Rooms))
        m.MacrosPref = 1;

    if (l.subjectTeacherRow) {
        for (int32_t i = 0; i < m.SubjectTeacherRowCount; ++i)
            ReadOlderSubjectTeacherRow(m, next(l.subjectTeacherRow), i, m.SubjectTeacherRows[static_cast<size_t>(i)]);
    } else {
        m.SubjectTeacherRowCount = 0;
    }
    if (l.dataComment) {
        std::memcpy(m.DataComment.data(), b.data() + pos, CommentSize);
        // The comment is copied as raw bytes, so the file may have filled it to the last one.
        m.DataComment.back() = '\0';
        pos += CommentSize;
    }
    if (l.connectionHeaders) {
        for (int n = 0; n < MaxConnections; ++n) {
            const OldRecord o = next(OlderConnectionHeaderSize);
            Connection& c = m.Connections[static_cast<size_t>(n)];
            // The first 4 bytes of the header are not taken; only the three display values are.
            c.backgroundColour = o.I32(4);
            c.fillStyle = o.I32(8);
            c.fontColour = o.I32(12);
        }
    }
    // Runs whether or not the file had headers: every connection ends up without lines or grid,
    // and only the display values read above remain.
    for (Connection& c : m.Connections) {
        c.assignments.clear();
        c.grid.clear();
        c.kind = c.rows = c.columns = 0;
    }

    // Has to wait until all lookups are done: until then the abbreviations in the lines and in the
    // tables are in the same code page and can be matched.
    if (letter < 'B')
        OemNamesToAnsi(m);
    if (letter < 'C') {
        for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
            // Numbers the resources in steps of ten by position: 10, 20, 30.
            for (int32_t i = 0; i < table->Count; ++i)
                (*table)[static_cast<size_t>(i)].N = 10 * (i + 1);
        }
    }
    return true;
}

// Not repeatable: a second run would take characters already converted for OEM ones and change
// them again. The counts are limited to the table sizes, so a count that is too large cannot lead
// past the records.
void OemNamesToAnsi(Model& m)
{
    for (int32_t i = 0; i < m.SubjectNameCount && static_cast<size_t>(i) < m.SubjectNames.size(); ++i) {
        SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        ConvertText(s.ABREV);
        ConvertText(s.NOMBRE);
    }
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
        const int32_t count = std::clamp<int32_t>(table->Count, 0, static_cast<int32_t>(table->Records().size()));
        for (int32_t i = 0; i < count; ++i) {
            Resource& r = (*table)[static_cast<size_t>(i)];
            ConvertText(r.ABREV);
            // A group's names are converted field by field, as a single pass over the area would
            // end at the first field's NUL.
            if (table->Kind() == ResourceKind::Group) {
                ConvertText(r.TURNO(), kTurnoSize);
                ConvertText(r.NIVEL(), kNivelSize);
                ConvertText(r.CURSO(), kCursoSize);
                ConvertText(r.GRUPO(), kGrupoSize);
            } else {
                ConvertText(r.names);
            }
            ConvertText(r.distribution);
        }
    }
    const int32_t lines = std::clamp<int32_t>(m.SubjectAssignmentCount, 0,
                                              static_cast<int32_t>(std::min<size_t>(m.SubjectAssignments.size(), MaxSubjectAssignments)));
    for (int32_t i = 0; i < lines; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ConvertText(a.ASIG);
        ConvertText(a.GRUP);
        ConvertText(a.PROF);
        for (auto& room : a.AULA)
            ConvertText(room);
        ConvertText(a.distribution);
    }
    ConvertText(m.DataComment);
}

} // namespace zw
