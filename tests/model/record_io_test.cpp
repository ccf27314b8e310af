/*
 * Checks that records keep their values and byte positions when they pass between memory and
 * fixed-size binary images. Fields set by hand are looked up at literal offsets through small
 * readers that do not go through ReadImage, so a mistake shared by writer and reader still shows.
 * Random records are then written, read back and compared. Further tests give ReadImage images
 * full of non-zero bytes to see where it puts terminators, and read a connection header into a
 * record that already holds lists. The random generators leave out what an image does not store,
 * since it could not compare equal afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "model/record_io.h"

using namespace zw;

namespace {

template <size_t N>
using Image = std::array<char, N>;

// Builds the value from the highest byte down, so the image is read as little-endian whatever the
// byte order of the machine. Bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
int32_t I32At(const char* p, size_t off)
{
    // Unsigned, because shifting a negative signed value left is not portable; the sign comes back
    // with the final cast.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(p[off + i]);
    return static_cast<int32_t>(v);
}

// Each byte goes through uint8_t first. Where char is signed, a low byte of 0xFF would otherwise
// widen to -1 and set all the high bits, whatever the second byte held.
int16_t I16At(const char* p, size_t off)
{
    return static_cast<int16_t>(static_cast<uint8_t>(p[off]) | (static_cast<uint8_t>(p[off + 1]) << 8));
}

// Reads up to the first zero byte, so the image must hold one at or after off; there is no bound
// to stop it at the end of the image.
std::string TextAt(const char* p, size_t off) { return std::string(p + off); }

// A range of length 0 counts as zero, which lets the callers pass empty ranges for record kinds
// that have no gap there.
bool AllZero(const char* p, size_t off, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[off + i] != 0)
            return false;
    }
    return true;
}

// The seed is fixed, so a failing round comes back in the next run. The values depend on the order
// of the draws: adding or moving a Fill changes all the records after it.
struct Random {
    std::mt19937 gen{20261213};
    // Keeps the low bits of one 32-bit draw, so narrow fields get their full range, negative
    // values included.
    template <typename T>
    T Int() { return static_cast<T>(gen()); }
    template <typename T>
    void Fill(T& v) { v = Int<T>(); }
    // Random bytes with the terminator that every text field in memory has.
    void Text(char* p, size_t n)
    {
        // A zero may also be drawn before the end, so the texts vary in length and can have random
        // bytes behind their first terminator.
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<char>(gen());
        p[n - 1] = '\0';
    }
    template <size_t N>
    void Text(char (&p)[N]) { Text(p, N); }
    template <size_t N>
    void Text(std::array<char, N>& p) { Text(p.data(), N); }
    // For grids, which use all N bytes and have no terminator; Text would force the last cell to
    // zero.
    template <size_t N>
    void Raw(std::array<char, N>& p)
    {
        for (char& c : p)
            c = static_cast<char>(gen());
    }
};

SubjectName RandomSubjectName(Random& r)
{
    SubjectName s;
    r.Fill(s.id); r.Text(s.NOMBRE); r.Text(s.ABREV); r.Text(s.ABREV8); r.Fill(s.POND);
    r.Text(s.DENIVEL); r.Text(s.DECURSO); r.Fill(s.COLORFONDO); r.Fill(s.ESTILOFOND);
    r.Fill(s.COLORFUENT); r.Fill(s.ACTIV);
    return s;
}

// The kind decides how the two text areas are divided. Just the parts that this kind stores are
// filled; the rest keeps its initial value, because random bytes there would be lost in the image
// and the comparison in RoundTrip would fail.
Resource RandomResource(Random& r, ResourceKind kind)
{
    Resource x;
    r.Fill(x.id); r.Fill(x.N); r.Text(x.ABREV); r.Fill(x.MAXHDIA); r.Fill(x.MINHDIA);
    if (kind == ResourceKind::Group) {
        r.Text(x.TURNO(), kTurnoSize); r.Text(x.NIVEL(), kNivelSize); r.Text(x.CURSO(), kCursoSize);
        r.Text(x.GRUPO(), kGrupoSize); r.Text(x.TUTOR(), kTutorSize);
        r.Text(x.DESCRIP(), kDescripSize);
    } else {
        r.Text(x.names);
        r.Text(x.description, kind == ResourceKind::Teacher ? kDepartSize : kEdificioSize);
    }
    r.Text(x.distribution); r.Raw(x.grid); r.Fill(x.timeFrame); r.Fill(x.reserved); r.Text(x.EMAIL);
    return x;
}

SubjectAssignment RandomAssignment(Random& r)
{
    SubjectAssignment a;
    r.Fill(a.id); r.Text(a.ASIG); r.Text(a.GRUP); r.Text(a.PROF);
    for (auto& room : a.AULA)
        r.Text(room);
    r.Text(a.ACTIV); r.Fill(a.subjectName); r.Fill(a.group); r.Fill(a.teacher); r.Fill(a.room);
    r.Fill(a.activity); r.Fill(a.EDIFICIO); r.Text(a.NHORAS); r.Text(a.SESI); r.Fill(a.NALUM);
    r.Fill(a.TIPO); r.Fill(a.NCON); r.Fill(a.NCONFLEX); r.Fill(a.legacyFlag); r.Fill(a.NIVELCON);
    r.Text(a.SESICON); r.Text(a.distribution); r.Raw(a.grid); r.Fill(a.MARCA);
    return a;
}

SubjectTeacherRow RandomTeacherRow(Random& r)
{
    SubjectTeacherRow t;
    r.Fill(t.id); r.Fill(t.subjectName); r.Text(t.ASIG); r.Text(t.NIVEL); r.Text(t.CURSO);
    for (int k = 0; k < 10; ++k) {
        r.Fill(t.teachers[k]); r.Text(t.PR[k]); r.Fill(t.NGR[k]); r.Fill(t.given[k]);
    }
    return t;
}

DepartmentLine RandomDepartmentLine(Random& r)
{
    DepartmentLine d;
    r.Fill(d.id); r.Fill(d.MARCA); r.Text(d.DEPART); r.Fill(d.subjectName); r.Text(d.ASIG);
    r.Text(d.NIVEL); r.Text(d.CURSO); r.Text(d.NHORAS); r.Text(d.SESI); r.Fill(d.TIPO);
    r.Fill(d.NGRUPOS); r.Fill(d.THORAS); r.Text(d.GRUPOS); r.Fill(d.PROFINDET);
    for (int k = 0; k < 10; ++k) {
        r.Fill(d.teachers[k]); r.Text(d.PR[k]); r.Fill(d.NGR[k]); r.Text(d.GR[k]);
    }
    return d;
}

Connection RandomConnection(Random& r)
{
    Connection c;
    r.Fill(c.backgroundColour); r.Fill(c.fillStyle); r.Fill(c.fontColour); r.Fill(c.kind);
    r.Fill(c.rows); r.Fill(c.columns);
    return c;
}

ConnectionCell RandomCell(Random& r)
{
    ConnectionCell c;
    r.Fill(c.assignment); r.Fill(c.length); r.Fill(c.piece); r.Fill(c.pieces); r.Fill(c.ringOffset);
    r.Fill(c.connection); r.Fill(c.block); r.Fill(c.placedCell); r.Fill(c.session);
    return c;
}

Session RandomSession(Random& r)
{
    Session s;
    // The fields are grouped by width, since each loop needs pointers of one type. A new stored
    // field belongs in the list of its width, or the round trip will test it with its initial
    // value alone.
    for (int32_t* w : {&s.assignment, &s.subjectName, &s.group, &s.teacher, &s.chosenTeacher, &s.savedTeacher,
                       &s.room, &s.chosenRoom, &s.savedRoom, &s.reassignedGroup, &s.reassignedTeacher,
                       &s.reassignedRoom, &s.subjectTeacherRow, &s.next, &s.cell, &s.NALUM, &s.matched})
        r.Fill(*w);
    // Random bits outside these two flags must be masked off: the image does not keep the search's
    // flag, so the record read back would differ.
    s.flags = static_cast<uint8_t>(r.Int<uint8_t>() & (kFixed | kMarked));
    for (uint8_t* b : {&s.length, &s.TIPO, &s.EDIFICIO, &s.split, &s.connectionColumn, &s.connectionRow,
                       &s.timeFrame})
        r.Fill(*b);
    for (int16_t* h : {&s.ringOffset, &s.piece, &s.pieces, &s.block, &s.NCON, &s.NCONFLEX, &s.NIVELCON})
        r.Fill(*h);
    return s;
}

CellText RandomCellText(Random& r)
{
    CellText t;
    r.Fill(t.cell); r.Fill(t.teacher); r.Fill(t.group); r.Fill(t.room);
    for (auto& line : t.lines)
        r.Text(line);
    r.Text(t.line5); r.Fill(t.timeFrame);
    return t;
}

ResourceNote RandomNote(Random& r)
{
    ResourceNote n;
    r.Fill(n.kind); r.Fill(n.resource); r.Text(n.text);
    return n;
}

// Writes, checks the unused ranges are zero, reads back and compares.
template <size_t N, typename T, typename... Kind>
void RoundTrip(const T& record, std::initializer_list<std::pair<size_t, size_t>> unused, Kind... kind)
{
    Image<N> image;
    // A non-zero filling, so that a byte WriteImage leaves untouched is still 0x5A and fails the
    // check for zero. Starting from a zeroed image would hide it.
    image.fill('\x5A');
    // The pack is empty for most records and holds the ResourceKind for resources, so one template
    // serves both forms of the call.
    WriteImage(record, kind..., std::span<char, N>(image));
    for (const auto& [off, n] : unused)
        EXPECT_TRUE(AllZero(image.data(), off, n)) << "unused bytes at " << off;
    T back;
    ReadImage(std::span<const char, N>(image), kind..., back);
    EXPECT_EQ(back, record);
}

} // namespace

// Neighbouring fields get different values where a swap is likely, and arrays are probed at their
// last entry, which proves the entry width as well as the start.
TEST(RecordImages, FieldsSitAtTheirOffsets)
{
    Session s;
    s.split = 1;
    s.connectionColumn = 7;
    s.connectionRow = 3;
    s.timeFrame = 1;
    s.cell = -1;
    s.NIVELCON = 4;
    s.flags = kFixed | kMarked | kMovedBySearch;
    Image<SessionImageSize> si;
    WriteImage(s, si);
    EXPECT_EQ(si[90], 1);
    EXPECT_EQ(si[91], 7);   // the column comes before the row
    EXPECT_EQ(si[92], 3);
    EXPECT_EQ(si[100], 1);
    EXPECT_EQ(I32At(si.data(), 60), -1);
    EXPECT_EQ(I16At(si.data(), 88), 4);
    EXPECT_EQ(si[56], kFixed | kMarked);   // the search's flag is not stored

    CellText t;
    std::strcpy(t.lines[3], "LINE4");
    std::strcpy(t.line5, "FIFTH");
    t.timeFrame = 1;
    t.cell = 279;
    Image<CellTextImageSize> ti;
    WriteImage(t, ti);
    EXPECT_EQ(TextAt(ti.data(), 94), "LINE4");
    EXPECT_EQ(TextAt(ti.data(), 120), "FIFTH");
    EXPECT_EQ(ti[145], 1);
    EXPECT_EQ(I16At(ti.data(), 0), 279);

    Resource r;
    r.timeFrame = 1;
    std::strcpy(r.EMAIL, "profe@centro.es");
    std::strcpy(r.TUTOR(), "PEREZ");
    std::strcpy(r.GRUPO(), "B");
    r.grid.fill('.');
    r.grid[0] = 'x';
    Image<ResourceImageSize> ri;
    WriteImage(r, ResourceKind::Group, ri);
    EXPECT_EQ(I32At(ri.data(), 516), 1);
    EXPECT_EQ(TextAt(ri.data(), 524), "profe@centro.es");
    EXPECT_EQ(TextAt(ri.data(), 22), "PEREZ");
    EXPECT_EQ(TextAt(ri.data(), 20), "B");
    EXPECT_EQ(ri[230], 'x');
    // The grid has 280 cells from byte 230, so its last one is at 230 + 279 = 509.
    EXPECT_EQ(ri[509], '.');
    EXPECT_TRUE(AllZero(ri.data(), 510, 6));   // unused and the occupancy reference

    DepartmentLine d;
    d.NGR[0] = 2;
    d.NGR[9] = -3;
    std::strcpy(d.GR[0], "A,B");
    std::strcpy(d.GR[9], "C");
    std::strcpy(d.PR[9], "LOPEZ");
    Image<DepartmentLineImageSize> di;
    WriteImage(d, di);
    EXPECT_EQ(I32At(di.data(), 312), 2);
    // Four bytes an entry: 312 + 9 * 4 = 348. The negative value shows that the sign survives.
    EXPECT_EQ(I32At(di.data(), 348), -3);
    EXPECT_EQ(TextAt(di.data(), 352), "A,B");
    // An entry of GR takes 21 bytes, 20 characters and the terminator: 352 + 9 * 21 = 541.
    EXPECT_EQ(TextAt(di.data(), 541), "C");
    EXPECT_EQ(TextAt(di.data(), 299), "LOPEZ");

    SubjectAssignment a;
    a.grid.fill('p');
    a.NCON = 12;
    std::strcpy(a.AULA[4], "LAB");
    Image<SubjectAssignmentImageSize> ai;
    WriteImage(a, ai);
    EXPECT_EQ(ai[240], 'p');
    EXPECT_EQ(ai[519], 'p');
    EXPECT_EQ(I16At(ai.data(), 162), 12);
    EXPECT_EQ(TextAt(ai.data(), 81), "LAB");

    SubjectTeacherRow tr;
    tr.NGR[0] = 5;
    tr.given[9] = 9;
    Image<SubjectTeacherRowImageSize> tri;
    WriteImage(tr, tri);
    // NGR and given take one byte an entry and follow each other: NGR fills 182 to 191 and given
    // 192 to 201.
    EXPECT_EQ(tri[182], 5);
    EXPECT_EQ(tri[201], 9);

    SubjectName sn;
    sn.POND = -2;
    sn.ACTIV = 1;
    Image<SubjectNameImageSize> sni;
    WriteImage(sn, sni);
    // POND is one signed byte, so -2 is stored as 0xFE. The cast is needed because a signed char
    // would compare as -2.
    EXPECT_EQ(static_cast<uint8_t>(sni[107]), 0xFE);
    EXPECT_EQ(I32At(sni.data(), 132), 1);

    ConnectionCell c;
    c.block = 77;
    c.session = 1234;
    Image<ConnectionCellImageSize> ci;
    WriteImage(c, ci);
    // This byte was not set above: 255 is what a new ConnectionCell writes there.
    EXPECT_EQ(static_cast<uint8_t>(ci[4]), 255);
    EXPECT_EQ(I16At(ci.data(), 14), 77);
    EXPECT_EQ(I32At(ci.data(), 20), 1234);
}

TEST(RecordImages, RandomRecordsRoundTripWithUnusedBytesZero)
{
    Random r;
    for (int round = 0; round < 50; ++round) {
        RoundTrip<SubjectNameImageSize>(RandomSubjectName(r), {{118, 2}});
        for (ResourceKind kind : {ResourceKind::Group, ResourceKind::Teacher, ResourceKind::Room}) {
            const bool group = kind == ResourceKind::Group;
            // The first text area starts at byte 8 and the second at 108, both 81 bytes long. A
            // group uses 25 bytes of the first (2 + 6 + 4 + 2 + 11), leaving 56, and all of the
            // second. A teacher uses 41 bytes of the second, leaving 40; a room uses 2, leaving
            // 79.
            RoundTrip<ResourceImageSize>(RandomResource(r, kind),
                                         {{8 + (group ? 25 : 81), group ? 56u : 0u},
                                          {108 + (group ? 81 : kind == ResourceKind::Teacher ? 41 : 2),
                                           group ? 0u : kind == ResourceKind::Teacher ? 40u : 79u},
                                          {510, 6}, {625, 3}},
                                         kind);
        }
        RoundTrip<SubjectAssignmentImageSize>(RandomAssignment(r), {{103, 1}, {161, 1}, {167, 1}, {521, 3}});
        RoundTrip<SubjectTeacherRowImageSize>(RandomTeacherRow(r), {{29, 3}, {202, 2}});
        RoundTrip<DepartmentLineImageSize>(RandomDepartmentLine(r),
                                           {{46, 2}, {107, 1}, {158, 2}, {310, 2}, {562, 2}});
        RoundTrip<ConnectionHeaderImageSize>(RandomConnection(r), {{0, 4}, {20, 4}});
        RoundTrip<ConnectionCellImageSize>(RandomCell(r), {{5, 1}});
        RoundTrip<SessionImageSize>(RandomSession(r), {{57, 3}, {65, 3}, {73, 1}, {83, 1}, {93, 3}, {101, 3}});
        RoundTrip<CellTextImageSize>(RandomCellText(r), {{2, 2}, {146, 2}});
        RoundTrip<ResourceNoteImageSize>(RandomNote(r), {{1, 3}});
    }
}

// The images hold no zero byte at all, so any terminator found after reading was put there by
// ReadImage. The expected lengths are therefore the field sizes less one.
TEST(RecordImages, ReadingTerminatesEveryTextField)
{
    Image<ResourceImageSize> ri;
    ri.fill('A');
    Resource group;
    ReadImage(ri, ResourceKind::Group, group);
    EXPECT_EQ(std::string(group.TURNO()), "A");
    EXPECT_EQ(std::string(group.NIVEL()), "AAAAA");
    EXPECT_EQ(std::string(group.CURSO()), "AAA");
    EXPECT_EQ(std::string(group.GRUPO()), "A");
    EXPECT_EQ(std::string(group.TUTOR()), std::string(10, 'A'));
    EXPECT_EQ(std::string(group.DESCRIP()), std::string(80, 'A'));
    EXPECT_EQ(group.names[80], 0);   // unused rest of the area
    EXPECT_EQ(std::string(group.EMAIL), std::string(100, 'A'));
    EXPECT_EQ(group.distribution[40], 0);
    EXPECT_EQ(group.grid[279], 'A');  // grids have no terminator

    Resource teacher;
    ReadImage(ri, ResourceKind::Teacher, teacher);
    EXPECT_EQ(std::string(teacher.NOMBRE()), std::string(80, 'A'));
    EXPECT_EQ(std::string(teacher.DEPART()), std::string(40, 'A'));
    Resource room;
    ReadImage(ri, ResourceKind::Room, room);
    EXPECT_EQ(std::string(room.EDIFICIO()), "A");

    Image<CellTextImageSize> ti;
    ti.fill('B');
    CellText t;
    ReadImage(ti, t);
    for (const auto& line : t.lines)
        EXPECT_EQ(std::string(line), std::string(25, 'B'));
    // One character less than the other lines: line5 has the 25 bytes from 120 to 144, and the
    // time frame follows at 145.
    EXPECT_EQ(std::string(t.line5), std::string(24, 'B'));

    Image<DepartmentLineImageSize> di;
    di.fill('C');
    DepartmentLine d;
    ReadImage(di, d);
    EXPECT_EQ(std::string(d.GR[9]), std::string(20, 'C'));
    EXPECT_EQ(std::string(d.PR[0]), std::string(10, 'C'));
    EXPECT_EQ(std::string(d.GRUPOS), std::string(40, 'C'));

    Image<SubjectAssignmentImageSize> ai;
    // All bits set tells signed from unsigned fields: the 16-bit NCON reads as -1, while the
    // single byte MARCA reads as 255.
    ai.fill('\xFF');
    SubjectAssignment a;
    ReadImage(ai, a);
    EXPECT_EQ(a.SESICON[28], 0);
    EXPECT_EQ(a.NCON, -1);
    EXPECT_EQ(a.MARCA, 255);

    Image<ResourceNoteImageSize> ni;
    ni.fill('N');
    ResourceNote n;
    ReadImage(ni, n);
    EXPECT_EQ(std::strlen(n.text), static_cast<size_t>(NoteSize - 1));

    // A text without its terminator in memory is still written terminated.
    SubjectName s;
    // Overwrites the terminator too. The writer must give up the eleventh character: ten Zs come
    // back from offset 85, then a zero.
    std::memset(s.ABREV, 'Z', sizeof s.ABREV);
    Image<SubjectNameImageSize> si;
    WriteImage(s, si);
    EXPECT_EQ(TextAt(si.data(), 85), std::string(10, 'Z'));
}

TEST(RecordImages, ConnectionHeaderReadKeepsListAndGrid)
{
    Connection c;
    // The list and the grid are not part of the header image. They are given sizes here so that a
    // ReadImage that assigned a whole new Connection would be noticed.
    c.assignments = {4, 9};
    c.grid.resize(3);
    // Differs from the stored 2, so the check below proves that the old value was replaced.
    c.rows = 9;
    Image<ConnectionHeaderImageSize> image{};
    Connection stored;
    stored.rows = 2;
    stored.columns = 5;
    stored.kind = 1;
    WriteImage(stored, image);
    ReadImage(image, c);
    EXPECT_EQ(c.rows, 2);
    EXPECT_EQ(c.columns, 5);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.assignments.size(), 2u);
    EXPECT_EQ(c.grid.size(), 3u);
}
