/*
 * Converts each record type between its struct in memory and a byte image of fixed size. ImageOut
 * clears the target span and stores fields at given offsets, and ImageIn fetches them back the
 * same way. Each WriteImage is paired with a ReadImage that uses the same offsets and widths, so a
 * change to one has to be made in the other. Resource images also need the record's kind, which
 * selects the table of text fields for the two areas laid out by kind. No state survives a call,
 * and numbers are taken as the image holds them, without range checks.
 */
#include "model/record_io.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace zw {

namespace {

// Writes fields at fixed offsets of a zero-filled image.
class ImageOut {
public:
    // Clearing the whole span first makes every hole and every slot that no call writes come out
    // as 0, whatever the buffer held before. Wrapping the same bytes a second time would erase the
    // fields already written.
    explicit ImageOut(std::span<char> bytes) : b_(bytes) { std::fill(b_.begin(), b_.end(), '\0'); }

    void U8(size_t off, uint8_t v) { Int(off, v, 1); }
    // The signed writers go through the unsigned type of the same width, which keeps the bit
    // pattern: -1 is stored as FF here, as FF FF by I16 and as four FF bytes by I32.
    void I8(size_t off, int8_t v) { Int(off, static_cast<uint8_t>(v), 1); }
    void I16(size_t off, int16_t v) { Int(off, static_cast<uint16_t>(v), 2); }
    void I32(size_t off, int32_t v) { Int(off, static_cast<uint32_t>(v), 4); }
    // A text field of n bytes; its last byte is always written as NUL.
    void Text(size_t off, const char* s, size_t n)
    {
        // All n bytes are copied, so s must have n readable bytes, and whatever follows its own
        // NUL goes along. The last byte is overwritten afterwards: with n = 4, the bytes "ABCD"
        // are stored as "ABC" and a NUL. n must be at least 1.
        Raw(off, s, n);
        b_[off + n - 1] = '\0';
    }
    // The width comes from the type of the array, so resizing a text array in a record also
    // changes how many bytes its image field takes and can run it into the next field.
    template <size_t N>
    void Text(size_t off, const char (&s)[N]) { Text(off, s, N); }
    template <size_t N>
    void Text(size_t off, const std::array<char, N>& s) { Text(off, s.data(), N); }
    // Bytes without a terminator (condition grids).
    void Raw(size_t off, const char* s, size_t n)
    {
        // Offsets and widths are fixed by the code and not by file contents, so a failure here
        // means a wrong offset in one of the WriteImage functions.
        assert(off + n <= b_.size());
        std::memcpy(b_.data() + off, s, n);
    }

private:
    // Stores the low n bytes of v, lowest first, independent of the byte order of the machine.
    // 29999 is 0x752F, so a 4-byte field holds 2F 75 00 00 and a 2-byte field 2F 75.
    void Int(size_t off, uint32_t v, size_t n)
    {
        assert(off + n <= b_.size());
        for (size_t i = 0; i < n; ++i, v >>= 8)
            b_[off + i] = static_cast<char>(v & 0xFF);
    }
    std::span<char> b_;
};

// Reads fields at fixed offsets of an image.
class ImageIn {
public:
    explicit ImageIn(std::span<const char> bytes) : b_(bytes) {}

    uint8_t U8(size_t off) const { return static_cast<uint8_t>(Int(off, 1)); }
    int8_t I8(size_t off) const { return static_cast<int8_t>(static_cast<uint8_t>(Int(off, 1))); }
    // Narrowing to 16 bits before the change of sign gives negative values back: the bytes FF FF
    // are assembled as 65535 and returned as -1. I8 does the same with one byte.
    int16_t I16(size_t off) const { return static_cast<int16_t>(static_cast<uint16_t>(Int(off, 2))); }
    int32_t I32(size_t off) const { return static_cast<int32_t>(Int(off, 4)); }
    // A text field of n bytes into dest[n]; its last byte becomes NUL.
    void Text(size_t off, char* dest, size_t n) const
    {
        // The copy has to come first, as it may bring a non-NUL last byte that the next line
        // replaces. dest must have room for n bytes, and n must be at least 1.
        Raw(off, dest, n);
        dest[n - 1] = '\0';
    }
    template <size_t N>
    void Text(size_t off, char (&dest)[N]) const { Text(off, dest, N); }
    template <size_t N>
    void Text(size_t off, std::array<char, N>& dest) const { Text(off, dest.data(), N); }
    void Raw(size_t off, char* dest, size_t n) const
    {
        assert(off + n <= b_.size());
        std::memcpy(dest, b_.data() + off, n);
    }

private:
    // Rebuilds the number from n bytes, lowest first, as the inverse of ImageOut::Int. Bytes 2F 75
    // give 0x2F + (0x75 << 8) = 29999.
    uint32_t Int(size_t off, size_t n) const
    {
        assert(off + n <= b_.size());
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b_[off + i])) << (8 * i);
        return v;
    }
    std::span<const char> b_;
};

// The fields of the names and description areas by kind: offset inside the
// area and size of each text field.
struct AreaField {
    // Relative to the start of the area, both in the image and in the struct's array, so one value
    // serves for both sides of the copy.
    size_t offset;
    size_t size;
};
// The offsets must agree with the accessors of Resource (NIVEL() is names + 2, and so on). The
// fields touch each other and end at 14 + 11 = 25; bytes 25 to 80 of a group's names area stay 0.
constexpr AreaField kGroupNames[] = {{0, kTurnoSize}, {2, kNivelSize}, {8, kCursoSize},
                                     {12, kGrupoSize}, {14, kTutorSize}};
// Teachers and rooms use the whole 81-byte area as one text.
constexpr AreaField kWholeName[] = {{0, 81}};
constexpr AreaField kTeacherDescription[] = {{0, kDepartSize}};
constexpr AreaField kGroupDescription[] = {{0, kDescripSize}};
constexpr AreaField kRoomDescription[] = {{0, kEdificioSize}};

// The returned span refers to a constant table with static lifetime, so it stays valid after the
// call.
std::span<const AreaField> NamesFields(ResourceKind kind)
{
    if (kind == ResourceKind::Group)
        return kGroupNames;
    return kWholeName;
}

std::span<const AreaField> DescriptionFields(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return kTeacherDescription;
    case ResourceKind::Group: return kGroupDescription;
    case ResourceKind::Room: return kRoomDescription;
    }
    // Reached only by a value that is none of the three kinds; it is then treated like a group,
    // whose single field covers the full 81 bytes.
    return kGroupDescription;
}

// Copies only the listed fields, each closed by its own NUL. For a group's names at base 8, NIVEL
// goes to 8 + 2 = 10 and fills bytes 10 to 15. The rest of the area keeps the zeros from
// ImageOut's constructor.
void WriteArea(ImageOut& o, size_t base, const char* area, std::span<const AreaField> fields)
{
    for (const AreaField& f : fields)
        o.Text(base + f.offset, area + f.offset, f.size);
}

void ReadArea(const ImageIn& in, size_t base, char* area, size_t areaSize, std::span<const AreaField> fields)
{
    // Bytes outside the kind's fields are not read, so without this they would keep the record's
    // former contents and also count in Resource's operator==, which compares the whole arrays.
    std::fill(area, area + areaSize, '\0');
    for (const AreaField& f : fields)
        in.Text(base + f.offset, area + f.offset, f.size);
}

} // namespace

// ---- SubjectName ---------------------------------------------------------------

void WriteImage(const SubjectName& r, std::span<char, SubjectNameImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.id);
    o.Text(4, r.NOMBRE);
    o.Text(85, r.ABREV);
    o.Text(96, r.ABREV8);
    o.I8(107, r.POND);
    o.Text(108, r.DENIVEL);
    o.Text(114, r.DECURSO);
    o.I32(120, r.COLORFONDO);
    o.I32(124, r.ESTILOFOND);
    o.I32(128, r.COLORFUENT);
    o.I32(132, r.ACTIV);
}

void ReadImage(std::span<const char, SubjectNameImageSize> bytes, SubjectName& r)
{
    const ImageIn in(bytes);
    r.id = in.I32(0);
    in.Text(4, r.NOMBRE);
    in.Text(85, r.ABREV);
    in.Text(96, r.ABREV8);
    r.POND = in.I8(107);
    in.Text(108, r.DENIVEL);
    in.Text(114, r.DECURSO);
    r.COLORFONDO = in.I32(120);
    r.ESTILOFOND = in.I32(124);
    r.COLORFUENT = in.I32(128);
    r.ACTIV = in.I32(132);
}

// ---- Resource --------------------------------------------------------------------

void WriteImage(const Resource& r, ResourceKind kind, std::span<char, ResourceImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.id);
    o.I32(4, r.N);
    // The image does not tell its kind, so it must be read with the kind it was written with. A
    // group's area read as a teacher's would show at most one character, because TURNO's
    // terminator sits at byte 1.
    WriteArea(o, 8, r.names, NamesFields(kind));
    o.Text(89, r.ABREV);
    o.I32(100, r.MAXHDIA);
    o.I32(104, r.MINHDIA);
    WriteArea(o, 108, r.description, DescriptionFields(kind));
    o.Text(189, r.distribution);
    // Raw and not Text, since the grid has one code per cell and no terminator: Text would wipe
    // the code of cell 279. The grid ends at 230 + 280 = 510.
    o.Raw(230, r.grid.data(), GridCells);
    // 512: a memory reference in files that older versions wrote; always
    // written as 0 and never read.
    o.I32(516, r.timeFrame);
    o.I32(520, r.reserved);
    o.Text(524, r.EMAIL);
}

void ReadImage(std::span<const char, ResourceImageSize> bytes, ResourceKind kind, Resource& r)
{
    const ImageIn in(bytes);
    r.id = in.I32(0);
    r.N = in.I32(4);
    ReadArea(in, 8, r.names, sizeof r.names, NamesFields(kind));
    in.Text(89, r.ABREV);
    r.MAXHDIA = in.I32(100);
    r.MINHDIA = in.I32(104);
    ReadArea(in, 108, r.description, sizeof r.description, DescriptionFields(kind));
    in.Text(189, r.distribution);
    in.Raw(230, r.grid.data(), GridCells);
    r.timeFrame = in.I32(516);
    r.reserved = in.I32(520);
    in.Text(524, r.EMAIL);
}

// ---- SubjectAssignment ---------------------------------------------------------

void WriteImage(const SubjectAssignment& r, std::span<char, SubjectAssignmentImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.id);
    o.Text(4, r.ASIG);
    o.Text(15, r.GRUP);
    o.Text(26, r.PROF);
    // Five texts of 11 bytes placed back to back: the last starts at 37 + 44 = 81 and ends just
    // before ACTIV at 92.
    for (size_t k = 0; k < 5; ++k)
        o.Text(37 + 11 * k, r.AULA[k]);
    o.Text(92, r.ACTIV);
    o.I32(104, r.subjectName);
    o.I32(108, r.group);
    o.I32(112, r.teacher);
    o.I32(116, r.room);
    o.I32(120, r.activity);
    o.U8(124, r.EDIFICIO);
    o.Text(125, r.NHORAS);
    o.Text(129, r.SESI);
    o.I16(158, r.NALUM);
    o.U8(160, r.TIPO);
    // The connection numbers take only 2 bytes; their empty value 29999 still fits, as the limit
    // is 32767.
    o.I16(162, r.NCON);
    o.I16(164, r.NCONFLEX);
    o.U8(166, r.legacyFlag);
    o.I16(168, r.NIVELCON);
    o.Text(170, r.SESICON);
    o.Text(199, r.distribution);
    o.Raw(240, r.grid.data(), GridCells);
    o.U8(520, r.MARCA);
}

void ReadImage(std::span<const char, SubjectAssignmentImageSize> bytes, SubjectAssignment& r)
{
    const ImageIn in(bytes);
    r.id = in.I32(0);
    in.Text(4, r.ASIG);
    in.Text(15, r.GRUP);
    in.Text(26, r.PROF);
    for (size_t k = 0; k < 5; ++k)
        in.Text(37 + 11 * k, r.AULA[k]);
    in.Text(92, r.ACTIV);
    r.subjectName = in.I32(104);
    r.group = in.I32(108);
    r.teacher = in.I32(112);
    r.room = in.I32(116);
    r.activity = in.I32(120);
    r.EDIFICIO = in.U8(124);
    in.Text(125, r.NHORAS);
    in.Text(129, r.SESI);
    r.NALUM = in.I16(158);
    r.TIPO = in.U8(160);
    r.NCON = in.I16(162);
    r.NCONFLEX = in.I16(164);
    r.legacyFlag = in.U8(166);
    r.NIVELCON = in.I16(168);
    in.Text(170, r.SESICON);
    in.Text(199, r.distribution);
    in.Raw(240, r.grid.data(), GridCells);
    r.MARCA = in.U8(520);
}

// ---- SubjectTeacherRow ------------------------------------------------------------

void WriteImage(const SubjectTeacherRow& r, std::span<char, SubjectTeacherRowImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.id);
    o.I32(4, r.subjectName);
    o.Text(8, r.ASIG);
    o.Text(19, r.NIVEL);
    o.Text(25, r.CURSO);
    // Four separate arrays rather than ten interleaved groups, each with its own stride. For k = 9
    // the fields start at 68, 171, 191 and 201, so no array reaches the start of the next.
    for (size_t k = 0; k < 10; ++k) {
        o.I32(32 + 4 * k, r.teachers[k]);
        o.Text(72 + 11 * k, r.PR[k]);
        o.U8(182 + k, r.NGR[k]);
        o.U8(192 + k, r.given[k]);
    }
}

void ReadImage(std::span<const char, SubjectTeacherRowImageSize> bytes, SubjectTeacherRow& r)
{
    const ImageIn in(bytes);
    r.id = in.I32(0);
    r.subjectName = in.I32(4);
    in.Text(8, r.ASIG);
    in.Text(19, r.NIVEL);
    in.Text(25, r.CURSO);
    for (size_t k = 0; k < 10; ++k) {
        r.teachers[k] = in.I32(32 + 4 * k);
        in.Text(72 + 11 * k, r.PR[k]);
        r.NGR[k] = in.U8(182 + k);
        r.given[k] = in.U8(192 + k);
    }
}

// ---- DepartmentLine -----------------------------------------------------------------

void WriteImage(const DepartmentLine& r, std::span<char, DepartmentLineImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.id);
    o.U8(4, r.MARCA);
    o.Text(5, r.DEPART);
    o.I32(48, r.subjectName);
    o.Text(52, r.ASIG);
    o.Text(63, r.NIVEL);
    o.Text(69, r.CURSO);
    o.Text(73, r.NHORAS);
    o.Text(77, r.SESI);
    o.U8(106, r.TIPO);
    o.I32(108, r.NGRUPOS);
    o.I32(112, r.THORAS);
    o.Text(116, r.GRUPOS);
    o.U8(157, r.PROFINDET);
    // The same arrangement as in SubjectTeacherRow, but NGR takes 4 bytes per entry here instead
    // of 1. The last GR text starts at 352 + 189 = 541 and ends at 561, inside the 564 bytes.
    for (size_t k = 0; k < 10; ++k) {
        o.I32(160 + 4 * k, r.teachers[k]);
        o.Text(200 + 11 * k, r.PR[k]);
        o.I32(312 + 4 * k, r.NGR[k]);
        o.Text(352 + 21 * k, r.GR[k]);
    }
}

void ReadImage(std::span<const char, DepartmentLineImageSize> bytes, DepartmentLine& r)
{
    const ImageIn in(bytes);
    r.id = in.I32(0);
    r.MARCA = in.U8(4);
    in.Text(5, r.DEPART);
    r.subjectName = in.I32(48);
    in.Text(52, r.ASIG);
    in.Text(63, r.NIVEL);
    in.Text(69, r.CURSO);
    in.Text(73, r.NHORAS);
    in.Text(77, r.SESI);
    r.TIPO = in.U8(106);
    r.NGRUPOS = in.I32(108);
    r.THORAS = in.I32(112);
    in.Text(116, r.GRUPOS);
    r.PROFINDET = in.U8(157);
    for (size_t k = 0; k < 10; ++k) {
        r.teachers[k] = in.I32(160 + 4 * k);
        in.Text(200 + 11 * k, r.PR[k]);
        r.NGR[k] = in.I32(312 + 4 * k);
        in.Text(352 + 21 * k, r.GR[k]);
    }
}

// ---- Connection header and cell -------------------------------------------------------

void WriteImage(const Connection& r, std::span<char, ConnectionHeaderImageSize> out)
{
    ImageOut o(out);
    // 0 and 20: memory references in files that older versions wrote;
    // always written as 0 and never read.
    o.I32(4, r.backgroundColour);
    o.I32(8, r.fillStyle);
    o.I32(12, r.fontColour);
    o.I32(16, r.kind);
    o.I32(24, r.rows);
    o.I32(28, r.columns);
}

// Once this returns, rows and columns may no longer match the size of the grid vector the record
// already had, so the grid must not be indexed by them until the caller has settled it.
void ReadImage(std::span<const char, ConnectionHeaderImageSize> bytes, Connection& r)
{
    const ImageIn in(bytes);
    r.backgroundColour = in.I32(4);
    r.fillStyle = in.I32(8);
    r.fontColour = in.I32(12);
    r.kind = in.I32(16);
    r.rows = in.I32(24);
    r.columns = in.I32(28);
}

void WriteImage(const ConnectionCell& r, std::span<char, ConnectionCellImageSize> out)
{
    ImageOut o(out);
    o.I32(0, r.assignment);
    o.U8(4, r.length);
    // Signed 2-byte fields: the -1 of an unset piece is stored as FF FF and comes back as -1.
    o.I16(6, r.piece);
    o.I16(8, r.pieces);
    o.I16(10, r.ringOffset);
    o.I16(12, r.connection);
    o.I16(14, r.block);
    o.I32(16, r.placedCell);
    o.I32(20, r.session);
}

void ReadImage(std::span<const char, ConnectionCellImageSize> bytes, ConnectionCell& r)
{
    const ImageIn in(bytes);
    r.assignment = in.I32(0);
    r.length = in.U8(4);
    r.piece = in.I16(6);
    r.pieces = in.I16(8);
    r.ringOffset = in.I16(10);
    r.connection = in.I16(12);
    r.block = in.I16(14);
    r.placedCell = in.I32(16);
    r.session = in.I32(20);
}

// ---- Session -------------------------------------------------------------------------

void WriteImage(const Session& r, std::span<char, SessionImageSize> out)
{
    ImageOut o(out);
    // The position in this list is the file layout: word k lies at 4 x k, so next, the fourteenth,
    // lies at 52. ReadImage lists the same fields in the same order; a swap in only one of them
    // would exchange two fields on loading.
    const int32_t words[14] = {r.assignment, r.subjectName, r.group, r.teacher, r.chosenTeacher,
                               r.savedTeacher, r.room, r.chosenRoom, r.savedRoom, r.reassignedGroup,
                               r.reassignedTeacher, r.reassignedRoom, r.subjectTeacherRow, r.next};
    for (size_t k = 0; k < 14; ++k)
        o.I32(4 * k, words[k]);
    // The mask is 1 | 2 = 3, so flags of 5 (kFixed and kMovedBySearch) are stored as 1.
    o.U8(56, static_cast<uint8_t>(r.flags & (kFixed | kMarked)));
    o.I32(60, r.cell);
    o.U8(64, r.length);
    o.I32(68, r.NALUM);
    o.U8(72, r.TIPO);
    o.I16(74, r.ringOffset);
    o.I16(76, r.piece);
    o.I16(78, r.pieces);
    o.I16(80, r.block);
    o.U8(82, r.EDIFICIO);
    o.I16(84, r.NCON);
    o.I16(86, r.NCONFLEX);
    o.I16(88, r.NIVELCON);
    o.U8(90, r.split);
    o.U8(91, r.connectionColumn);
    o.U8(92, r.connectionRow);
    o.I32(96, r.matched);
    o.U8(100, r.timeFrame);
}

void ReadImage(std::span<const char, SessionImageSize> bytes, Session& r)
{
    const ImageIn in(bytes);
    // Pointers to the members in the order of the list in WriteImage, so that the loop can fill
    // them by position.
    int32_t* words[14] = {&r.assignment, &r.subjectName, &r.group, &r.teacher, &r.chosenTeacher,
                          &r.savedTeacher, &r.room, &r.chosenRoom, &r.savedRoom, &r.reassignedGroup,
                          &r.reassignedTeacher, &r.reassignedRoom, &r.subjectTeacherRow, &r.next};
    for (size_t k = 0; k < 14; ++k)
        *words[k] = in.I32(4 * k);
    r.flags = in.U8(56);
    // Read as signed, so that an unplaced session gets its -1 back.
    r.cell = in.I32(60);
    r.length = in.U8(64);
    r.NALUM = in.I32(68);
    r.TIPO = in.U8(72);
    r.ringOffset = in.I16(74);
    r.piece = in.I16(76);
    r.pieces = in.I16(78);
    r.block = in.I16(80);
    r.EDIFICIO = in.U8(82);
    r.NCON = in.I16(84);
    r.NCONFLEX = in.I16(86);
    r.NIVELCON = in.I16(88);
    r.split = in.U8(90);
    r.connectionColumn = in.U8(91);
    r.connectionRow = in.U8(92);
    r.matched = in.I32(96);
    r.timeFrame = in.U8(100);
}

// ---- CellText and ResourceNote ----------------------------------------------------------

void WriteImage(const CellText& r, std::span<char, CellTextImageSize> out)
{
    ImageOut o(out);
    // A cell takes 2 bytes here, against 4 in a Session; the highest cell of the grid, 279, and
    // the -1 of a free record both fit.
    o.I16(0, r.cell);
    o.I32(4, r.teacher);
    o.I32(8, r.group);
    o.I32(12, r.room);
    for (size_t k = 0; k < 4; ++k)
        o.Text(16 + 26 * k, r.lines[k]);
    // One byte shorter than the four lines before it, hence outside the loop: it fills 120 to 144,
    // and timeFrame follows directly at 145.
    o.Text(120, r.line5);
    o.U8(145, r.timeFrame);
}

void ReadImage(std::span<const char, CellTextImageSize> bytes, CellText& r)
{
    const ImageIn in(bytes);
    r.cell = in.I16(0);
    r.teacher = in.I32(4);
    r.group = in.I32(8);
    r.room = in.I32(12);
    for (size_t k = 0; k < 4; ++k)
        in.Text(16 + 26 * k, r.lines[k]);
    in.Text(120, r.line5);
    r.timeFrame = in.U8(145);
}

void WriteImage(const ResourceNote& r, std::span<char, ResourceNoteImageSize> out)
{
    ImageOut o(out);
    o.U8(0, r.kind);
    o.I32(4, r.resource);
    // The text fills the image to its end: 8 + 300 = 308.
    o.Text(8, r.text);
}

void ReadImage(std::span<const char, ResourceNoteImageSize> bytes, ResourceNote& r)
{
    const ImageIn in(bytes);
    r.kind = in.U8(0);
    r.resource = in.I32(4);
    in.Text(8, r.text);
}

} // namespace zw
