#pragma once

// Data-file fixtures for tests, made byte by byte: a record is a zero-filled
// image whose fields are set at their offsets in the file layout, and a file
// is its header text followed by the records appended in section order. The
// builder knows nothing of the model's own readers and writers, so that a
// fixture checks them against the layout rather than against themselves.
//
//   zw::test::Rec name(136);
//   name.I32(0, 0).Text(4, "Matematicas").Text(85, "MAT");
//   zw::test::DataFileBuilder f("ZENTAS-VS.00E", header);   // 30 integers
//   f.Add(name);
//   std::string bytes = f.Bytes();
//
// SmallSchool is a ready-made file of the current format, OlderFile one of an
// older letter.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zw::test {

// A fixed-size record image with fields set at offsets (little-endian).
class Rec {
public:
    explicit Rec(size_t size) : b_(size, '\0') {}

    Rec& U8(size_t off, uint8_t v) { return Int(off, v, 1); }
    Rec& I16(size_t off, int16_t v) { return Int(off, static_cast<uint16_t>(v), 2); }
    Rec& I32(size_t off, int32_t v) { return Int(off, static_cast<uint32_t>(v), 4); }
    // Text bytes without their terminator (the image is zero-filled).
    Rec& Text(size_t off, std::string_view s)
    {
        Check(off, s.size());
        std::memcpy(b_.data() + off, s.data(), s.size());
        return *this;
    }
    Rec& Fill(size_t off, size_t n, char c)
    {
        Check(off, n);
        std::memset(b_.data() + off, c, n);
        return *this;
    }
    const std::string& Bytes() const { return b_; }
    size_t Size() const { return b_.size(); }

private:
    void Check(size_t off, size_t n) const
    {
        if (off + n > b_.size())
            throw std::out_of_range("field outside the record");
    }
    Rec& Int(size_t off, uint32_t v, size_t n)
    {
        Check(off, n);
        for (size_t i = 0; i < n; ++i, v >>= 8)
            b_[off + i] = static_cast<char>(v & 0xFF);
        return *this;
    }
    std::string b_;
};

// A data file: "<magic> " and each integer followed by a blank, then the
// body.
class DataFileBuilder {
public:
    DataFileBuilder(std::string_view magic, const std::vector<int32_t>& integers, std::string_view afterHeader = "")
    {
        out_.append(magic);
        out_ += ' ';
        for (int32_t v : integers)
            out_ += std::to_string(v) + ' ';
        out_.append(afterHeader);
    }

    DataFileBuilder& Add(const Rec& r)
    {
        out_ += r.Bytes();
        return *this;
    }
    DataFileBuilder& Add(const std::vector<Rec>& records)
    {
        for (const Rec& r : records)
            out_ += r.Bytes();
        return *this;
    }
    DataFileBuilder& Raw(std::string_view bytes)
    {
        out_.append(bytes);
        return *this;
    }
    DataFileBuilder& Zeros(size_t n)
    {
        out_.append(n, '\0');
        return *this;
    }
    // A comment block: the text, then NULs up to 1200 bytes.
    DataFileBuilder& Comment(std::string_view text)
    {
        Rec c(1200);
        c.Text(0, text);
        return Add(c);
    }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// ---- Current-format records (letter 'S') --------------------------------------------

inline Rec SubjectNameRec(int32_t id, std::string_view nombre, std::string_view abrev)
{
    Rec r(136);
    r.I32(0, id).Text(4, nombre).Text(85, abrev);
    return r;
}

// A resource image: id, N, names area text at 8, ABREV at 89, condition
// grid of `cells` codes `code` then '.' up to 280.
inline Rec ResourceRec(int32_t id, std::string_view names, std::string_view abrev, char code = '.')
{
    Rec r(628);
    r.I32(0, id).I32(4, 10 * (id + 1)).Text(8, names).Text(89, abrev).Fill(230, 280, code);
    return r;
}

// An empty connection cell, as the grids hold it.
inline Rec EmptyCellRec()
{
    Rec r(24);
    r.I32(0, 29999).U8(4, 255).I16(6, -1).I16(8, -1).I16(12, 29999).I16(14, 29999).I32(16, -1).I32(20, -1);
    return r;
}

inline Rec ConnectionCellRec(int32_t assignment, uint8_t length, int16_t piece, int16_t pieces, int16_t block,
                             int32_t session)
{
    Rec r(24);
    r.I32(0, assignment).U8(4, length).I16(6, piece).I16(8, pieces).I16(10, 0).I16(12, 1).I16(14, block)
        .I32(16, -1).I32(20, session);
    return r;
}

inline Rec ConnectionHeaderRec(int32_t colour, int32_t style, int32_t kind, int32_t rows, int32_t columns)
{
    Rec r(32);
    r.I32(4, colour).I32(8, style).I32(12, 0).I32(16, kind).I32(24, rows).I32(28, columns);
    return r;
}

// A session image: the 14 index words (assignment, subject, group, teacher,
// chosen/saved teacher 29999, room, chosen/saved room 29999, reassigned
// 29999, subject-teacher row 29999, next), flags, cell, length.
inline Rec SessionRec(int32_t assignment, int32_t group, int32_t teacher, int32_t room, int32_t next, uint8_t flags,
                      int32_t cell, uint8_t length)
{
    Rec r(104);
    const int32_t words[14] = {assignment, 0, group, teacher, 29999, 29999, room, 29999, 29999,
                               29999, 29999, 29999, 29999, next};
    for (size_t k = 0; k < 14; ++k)
        r.I32(4 * k, words[k]);
    r.U8(56, flags).I32(60, cell).U8(64, length).I16(78, 1).I16(80, 29999).I16(84, 29999).I16(86, 29999)
        .I16(88, 29999).U8(91, 255).U8(92, 255);
    return r;
}

inline Rec CellTextRec(int16_t cell, int32_t teacher, std::initializer_list<std::string_view> lines)
{
    Rec r(148);
    r.I16(0, cell).I32(4, teacher).I32(8, 29999).I32(12, 29999);
    size_t k = 0;
    for (std::string_view line : lines)
        r.Text(16 + 26 * k++, line);
    return r;
}

inline Rec NoteRec(char kind, int32_t resource, std::string_view text)
{
    Rec r(308);
    r.U8(0, static_cast<uint8_t>(kind)).I32(4, resource).Text(8, text);
    return r;
}

inline Rec FreeNoteRec() { return NoteRec('\0', 29999, ""); }

// A small school in the current format, section by section, so that a test
// can change one piece and build the file again. 5 days of 6 periods (grid
// rows of 30 columns); subjects MAT, LEN; groups 1A, 1B; teachers PER
// (Ciencias, a distribution code), LOP (Letras); rooms A1 (capacity 1), LAB
// (capacity 2); lines MAT/1A/PER/A1 and LEN/1B/LOP/A1 in connection 1,
// MAT/1B/PER/LAB; a subject-teacher row and a department line; connection 1
// with a grid of 2 rows cut to 2 columns, connection 2 with one row whose
// last column (29) is used, so its row images are 31 cells; sessions: 0
// fixed in LAB at cell 0, ring 1-2 at cells 12 and 14 (2 marked), 3
// unplaced; two cell texts; notes for teacher 0 and group 1.
struct SmallSchool {
    enum : size_t { Width = 30 };

    std::vector<int32_t> header = {5, 6, 2, 2, 2, 2, 3, 1, 3, 2, 3, 0, 0, 0, 0, 0, 5, 1,
                                   0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    std::vector<Rec> subjectNames, groups, teachers, rooms, lines, rows, departmentLines, connectionHeaders;
    std::string grids;
    std::string dataComment = "Datos del centro\r\nSegunda linea";
    std::vector<Rec> sessions;
    std::string solutionComment = "Solucion 1";
    std::vector<Rec> cellTexts, notes;

    SmallSchool()
    {
        Rec mat = SubjectNameRec(0, "Matematicas", "MAT");
        mat.Text(96, "MATES").U8(107, 3).Text(108, "ESO").Text(114, "1").I32(120, 0xFF8080).I32(124, 4)
            .I32(128, 0x000080).I32(132, 1);
        subjectNames = {mat, SubjectNameRec(1, "Lengua", "LEN")};

        for (int32_t i = 0; i < 2; ++i) {
            Rec g = ResourceRec(i, "", i == 0 ? "1A" : "1B");
            g.Text(8, "M").Text(10, "ESO").Text(16, "1").Text(20, i == 0 ? "A" : "B").Text(22, "PEREZ")
                .I32(100, 25).Text(108, i == 0 ? "Primero A" : "Primero B").Text(524, "grupo@centro.es");
            groups.push_back(g);
        }
        groups[0].U8(230 + 5, 'x');
        teachers = {ResourceRec(0, "Ana Perez", "PER"), ResourceRec(1, "Luis Lopez", "LOP")};
        teachers[0].I32(100, 5).I32(104, 1).Text(108, "Ciencias").Text(189, "A2  ");
        teachers[1].I32(100, 4).I32(104, 0).Text(108, "Letras");
        rooms = {ResourceRec(0, "Aula 1", "A1"), ResourceRec(1, "Laboratorio", "LAB", '2')};
        rooms[0].Text(108, "B");

        lines = {Line(0, "MAT", "1A", "PER", "A1", 0, 0, 0, 0, 1), Line(1, "LEN", "1B", "LOP", "A1", 1, 1, 1, 0, 1),
                 Line(2, "MAT", "1B", "PER", "LAB", 0, 1, 0, 1, 29999)};

        Rec row(204);
        row.I32(0, 0).I32(4, 0).Text(8, "MAT").Text(19, "ESO").Text(25, "1");
        for (size_t k = 0; k < 10; ++k)
            row.I32(32 + 4 * k, k == 0 ? 0 : 29999);
        row.Text(72, "PER").U8(182, 2);
        rows = {row};

        Rec dept(564);
        dept.I32(0, 0).Text(5, "Ciencias").I32(48, 0).Text(52, "MAT").Text(63, "ESO").Text(69, "1").Text(73, "2")
            .Text(77, "1 1").I32(108, 2).I32(112, 4).Text(116, "1A,1B");
        for (size_t k = 0; k < 10; ++k)
            dept.I32(160 + 4 * k, k == 0 ? 0 : 29999);
        dept.Text(200, "PER").I32(312, 2).Text(352, "1A");
        departmentLines = {dept};

        for (int n = 0; n < 1000; ++n)
            connectionHeaders.push_back(ConnectionHeaderRec(0x808080, 5, 0, 0, 0));
        connectionHeaders[1] = ConnectionHeaderRec(0xFF2020, 5, 0, 2, 2);
        connectionHeaders[2] = ConnectionHeaderRec(0x20FF20, 4, 1, 1, static_cast<int32_t>(Width));
        // Connection 1: rows 0 and 1 use columns 0 and 1; the pattern row.
        Rec pattern = EmptyCellRec();
        pattern.U8(4, 1);
        Append({ConnectionCellRec(0, 2, 0, 2, 0, 1), ConnectionCellRec(0, 2, 1, 2, 0, 2), EmptyCellRec()});
        Append({ConnectionCellRec(1, 2, 0, 2, 0, -1), ConnectionCellRec(1, 2, 1, 2, 0, -1), EmptyCellRec()});
        Append({pattern, pattern, EmptyCellRec()});
        // Connection 2: one row using column 29; each row image ends with the
        // first cell of the next row (the pattern row's first cell), and the
        // pattern row's image with the spare cell after the grid.
        Rec first = EmptyCellRec();
        first.U8(4, 7);
        for (size_t k = 0; k < Width - 1; ++k)
            Append({EmptyCellRec()});
        Append({ConnectionCellRec(2, 2, 0, 1, 1, 0), first});
        Append({first});
        for (size_t k = 1; k < Width - 1; ++k)
            Append({EmptyCellRec()});
        Append({pattern, EmptyCellRec()});

        Rec s2 = SessionRec(0, 0, 0, 0, 1, 2, 14, 2);
        s2.I16(76, 1);
        sessions = {SessionRec(2, 1, 0, 1, 0, 1, 0, 2), SessionRec(0, 0, 0, 0, 2, 0, 12, 2), s2,
                    SessionRec(1, 1, 1, 0, 3, 0, -1, 2)};
        cellTexts = {CellTextRec(20, 1, {"Reunion", "de", "departamento"}), CellTextRec(31, 0, {"Guardia"})};
        notes = {NoteRec('P', 0, "Tutor de 1A"), NoteRec('G', 1, "Grupo bilingue"), FreeNoteRec(), FreeNoteRec(),
                 FreeNoteRec(), FreeNoteRec()};
    }

    static Rec Line(int32_t id, std::string_view asig, std::string_view grup, std::string_view prof,
                    std::string_view aula, int32_t subject, int32_t group, int32_t teacher, int32_t room, int16_t ncon)
    {
        Rec r(524);
        r.I32(0, id).Text(4, asig).Text(15, grup).Text(26, prof).Text(37, aula).I32(104, subject).I32(108, group)
            .I32(112, teacher).I32(116, room).I32(120, 29999).Text(125, "2").Text(129, "1 1").I16(158, 25)
            .I16(162, ncon).I16(164, 29999).I16(168, 29999).Fill(240, 280, '.');
        return r;
    }

    void Append(std::initializer_list<Rec> cells)
    {
        for (const Rec& c : cells)
            grids += c.Bytes();
    }

    std::string Bytes(std::string_view magic = "ZENTAS-VS.00E", std::string_view afterHeader = "") const
    {
        DataFileBuilder f(magic, header, afterHeader);
        f.Add(subjectNames).Add(groups).Add(teachers).Add(rooms).Add(lines).Add(rows).Add(departmentLines)
            .Add(connectionHeaders).Raw(grids).Comment(dataComment).Add(sessions).Comment(solutionComment)
            .Add(cellTexts).Add(notes);
        return f.Bytes();
    }
};

// ---- Older letters --------------------------------------------------------------------

// What a fixture of an older letter holds: one subject MAT, one group, a
// teacher PER (Ana, 5 and 1 hours), a room A1, the line MAT/<group>/PER/A1,
// and from 'A' a subject-teacher row; from 'H' a session, a cell text, notes
// and (from 'L') a department line. Each field is written at its offset in
// the layout of the letter.
struct OlderLayout {
    char letter = 'G';
    char eleventh = '0';              // the magic word's 11th character
    std::string group = "12A";
    std::string groupNames;           // names area text of letters before 'H'
    std::string teacherName = "Ana";
    int16_t teacherN = 7;
    std::string distribution = "A2  ";
    int16_t ncon = 1;
    uint8_t legacyFlag = 0;
    std::string rowSubject = "MAT";
    int32_t breaks15 = 43;            // break 1 = 1, break 5 = 2
    int32_t maxHours = 5, minHours = 1;
    int32_t storedMax = 6, storedMin = 2;
};

inline std::string Magic(const OlderLayout& s)
{
    std::string magic = "ZENTAS-VS.00E";
    magic[8] = s.letter;
    magic[10] = s.eleventh;
    return magic;
}

inline Rec SubjectNameOf(const OlderLayout& s)
{
    const char l = s.letter;
    if (l <= '4')
        return Rec(26).Text(0, "Matematicas").Text(21, "MAT");
    if (l <= 'B') {
        if (s.eleventh == '0')
            return Rec(27).Text(0, "Matematicas").Text(21, "MAT").U8(26, 3);
        return Rec(47).Text(0, "Matematicas y mas cosas").Text(41, "MAT").U8(46, 3);
    }
    if (l == 'C')
        return Rec(56).Text(0, "Matematicas").Text(41, "MAT").Text(46, "MATES").U8(55, 3);
    if (l <= 'G')
        return Rec(68).Text(0, "Matematicas").Text(41, "MAT").Text(46, "MATES").U8(55, 3).I32(56, 0x123456)
            .I32(60, 2).I32(64, 0x80);
    if (l <= 'N') {
        Rec r(l <= 'J' ? 72 : 76);
        r.I32(0, 0).Text(4, "Matematicas").Text(45, "MAT").Text(50, "MATES").U8(59, 3).I32(60, 0x123456).I32(64, 2)
            .I32(68, 0x80);
        if (l >= 'K')
            r.I32(72, 1);
        return r;
    }
    if (l == 'O')
        return Rec(124).I32(0, 0).Text(4, "Matematicas").Text(85, "MAT").Text(96, "MATES").U8(107, 3)
            .I32(108, 0x123456).I32(112, 2).I32(116, 0x80).I32(120, 1);
    return Rec(136).I32(0, 0).Text(4, "Matematicas").Text(85, "MAT").Text(96, "MATES").U8(107, 3)
        .I32(120, 0x123456).I32(124, 2).I32(128, 0x80).I32(132, 1);
}

enum class OlderKind { G, T, R };

// A resource record; the condition code 'x' at half-slots 2 and 3.
inline Rec ResourceOf(const OlderLayout& s, OlderKind kind)
{
    const char l = s.letter;
    const std::string abrev = kind == OlderKind::G ? s.group : kind == OlderKind::T ? "PER" : "A1";
    const std::string names = kind == OlderKind::G ? s.groupNames : kind == OlderKind::T ? s.teacherName : "Aula uno";
    const std::string description = kind == OlderKind::T ? "Ciencias" : kind == OlderKind::G ? "Primero" : "B";
    const int16_t packed = static_cast<int16_t>(s.storedMax + 256 * s.storedMin);
    const std::string dist = kind == OlderKind::T ? s.distribution : "";
    if (l < 'A')
        return Rec(37).Text(0, names).Text(21, abrev).I16(26, packed);
    if (l <= 'B')
        return Rec(l == 'A' ? 98 : 100).Text(0, names).Text(41, abrev).I16(46, packed).Text(49, dist);
    if (l <= 'G')
        return Rec(144).I16(0, s.teacherN).Text(2, names).Text(43, abrev).I16(48, packed).Text(50, description)
            .Text(92, dist);
    if (l <= 'N') {
        Rec r(l <= 'J' ? 432 : 440);
        r.I32(0, 0).I32(4, 10).Text(49, abrev).I32(56, s.storedMax).I32(60, s.storedMin).Text(64, description)
            .Text(105, dist).Fill(146, 280, '.').Fill(148, 2, 'x');
        if (kind == OlderKind::G)
            r.Text(10, "1").Text(16, "2").Text(20, "A");
        else
            r.Text(8, names);
        if (l >= 'K')
            r.I32(432, 0);
        return r;
    }
    Rec r(524);
    r.I32(0, 0).I32(4, 10).Text(89, abrev).I32(100, s.storedMax).I32(104, s.storedMin).Text(108, description)
        .Text(189, dist).Fill(230, 280, '.').Fill(232, 2, 'x');
    if (kind == OlderKind::G)
        r.Text(10, "1").Text(16, "2").Text(20, "A");
    else
        r.Text(8, names);
    return r;
}

// The grid section entry of letters before 'H' for 5 days of 6 periods.
inline Rec GridOf(const OlderLayout& s)
{
    if (s.letter <= '8')
        return Rec(30).Fill(0, 30, '.').U8(1, 'x');
    return Rec(60).Fill(0, 60, '.').Fill(2, 2, 'x');
}

inline Rec LineOf(const OlderLayout& s)
{
    const char l = s.letter;
    const std::string& d = s.distribution;
    auto texts = [&](Rec r) { return r.Text(0, "MAT").Text(5, s.group).Text(10, "PER").Text(15, "A1"); };
    if (l <= '8')
        return texts(Rec(42)).U8(20, 2).Text(21, "1 1").I16(29, 25).I16(32, s.ncon);
    if (l <= 'A')
        return texts(Rec(100)).Text(20, "2").Text(24, "1 1").I16(39, 25).I16(42, s.ncon).Text(59, d);
    if (l == 'B')
        return texts(Rec(102)).Text(20, "2").Text(24, "1 1").I16(40, 25).I16(44, s.ncon).Text(61, d);
    if (l == 'C')
        return texts(Rec(102)).Text(21, "2").Text(25, "1 1").I16(40, 25).I16(44, s.ncon).Text(61, d);
    if (l == 'D')
        return texts(Rec(106)).Text(21, "2").Text(25, "1 1").I16(40, 25).I16(44, s.ncon).U8(46, s.legacyFlag)
            .I16(48, 3).Text(65, d);
    if (l <= 'G')
        return texts(Rec(136)).Text(21, "2").Text(25, "1 1").I16(54, 25).I16(58, s.ncon).I16(60, 29999)
            .I16(64, 29999).Text(95, d);
    auto rest = [&](Rec r, size_t at) {
        return r.Text(at + 1, "2").Text(at + 5, "1 1").I16(at + 34, 25).I16(at + 38, s.ncon).I16(at + 40, 29999)
            .I16(at + 44, 29999).Text(at + 75, d);
    };
    auto ids = [&](Rec r) { return r.I32(0, 0).Text(4, "MAT").Text(9, s.group).Text(14, "PER").Text(19, "A1"); };
    if (l <= 'J')
        return rest(ids(Rec(156)), 40);
    if (l <= 'L')
        return rest(ids(Rec(168)).Text(24, "ACT"), 52);
    if (l <= 'N')
        return rest(ids(Rec(188)).Text(24, "A2").Text(44, "ACT"), 72);
    return Rec(520).I32(0, 0).Text(4, "MAT").Text(15, s.group).Text(26, "PER").Text(37, "A1").I32(104, 777)
        .I32(108, 777).I32(112, 777).I32(116, 777).I32(120, 777).Text(125, "2").Text(129, "1 1").I16(158, 25)
        .I16(162, s.ncon).I16(164, 29999).I16(168, 29999).Text(199, d).Fill(240, 280, 'x');
}

inline Rec SubjectTeacherRowOf(const OlderLayout& s)
{
    const char l = s.letter;
    if (l <= 'G')
        return Rec(85).Text(0, s.rowSubject).Text(5, "ESO").Text(11, "1").Text(15, "PER").Text(20, "ZZZ")
            .U8(65, 2).U8(66, 1).U8(75, 1);
    Rec r(l <= 'N' ? 136 : 204);
    r.I32(0, 0).I32(4, 0);
    if (l <= 'N') {
        r.Text(8, "MAT").Text(13, "ESO").Text(19, "1").Text(64, "PER").U8(114, 2);
        for (size_t k = 0; k < 10; ++k)
            r.I32(24 + 4 * k, k == 0 ? 0 : 29999);
    } else {
        r.Text(8, "MAT").Text(19, "ESO").Text(25, "1").Text(72, "PER").U8(182, 2);
        for (size_t k = 0; k < 10; ++k)
            r.I32(32 + 4 * k, k == 0 ? 0 : 29999);
    }
    return r;
}

inline std::string OlderFile(const OlderLayout& s)
{
    const char l = s.letter;
    if (l < 'H') {
        const bool rows = l >= 'A';
        DataFileBuilder f(Magic(s), {5, 6, s.breaks15, 0, s.maxHours, s.minHours, 1, 1, 1, 1, 1, 0, 0, 0, rows ? 1 : 0});
        f.Add(SubjectNameOf(s));
        for (OlderKind k : {OlderKind::G, OlderKind::T, OlderKind::R})
            f.Add(ResourceOf(s, k)).Add(GridOf(s));
        f.Add(LineOf(s));
        if (rows)
            f.Add(SubjectTeacherRowOf(s));
        if (l >= '4')
            f.Comment("Comentario");
        if (l >= 'D') {
            for (int n = 0; n < 1000; ++n)
                f.Add(Rec(16).I32(4, n == 1 ? 0x112233 : 0).I32(8, 5));
        }
        return f.Bytes();
    }
    const bool departments = l >= 'L';
    DataFileBuilder f(Magic(s), {5, 6, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 2, 0, s.maxHours, s.minHours, 0, 0, 0, 0,
                                 0, 0, 0, 0, departments ? 1 : 0, 0, 1, 0});
    f.Add(SubjectNameOf(s));
    for (OlderKind k : {OlderKind::G, OlderKind::T, OlderKind::R})
        f.Add(ResourceOf(s, k));
    f.Add(LineOf(s)).Add(SubjectTeacherRowOf(s));
    if (l >= 'L' && l <= 'N')
        f.Add(Rec(500).I32(0, 0).Text(5, "Ciencias").I32(48, 0).Text(52, "MAT").I32(104, 2));
    else if (l >= 'O')
        f.Add(Rec(564).I32(0, 0).Text(5, "Ciencias").I32(48, 0).Text(52, "MAT").I32(108, 2));
    for (int n = 0; n < 1000; ++n)
        f.Add(ConnectionHeaderRec(0x445566, 5, 0, n == 1 && l >= 'K' ? 1 : 0, n == 1 && l >= 'K' ? 1 : 0));
    if (l >= 'K') {
        for (int k = 0; k < 4; ++k)
            f.Add(k == 0 ? ConnectionCellRec(0, 2, 0, 1, 0, 0) : EmptyCellRec());
    }
    f.Comment("Comentario");
    Rec session = SessionRec(0, 0, 0, 0, 0, 1, 2, 2);
    if (l <= 'Q') {
        f.Raw(session.Bytes().substr(0, 100));
    } else {
        session.U8(100, 1);
        f.Add(session);
    }
    f.Comment("Solucion");
    if (l == 'H')
        f.Add(Rec(148).I16(0, 4).Text(2, "PER").Text(12, "A1").Text(17, "Hola").Text(17 + 26, "mundo"));
    else
        f.Add(CellTextRec(4, 0, {"Hola", "mundo"}).I32(12, 0));
    f.Add(NoteRec('P', 0, "Nota")).Add(FreeNoteRec()).Add(FreeNoteRec());
    return f.Bytes();
}

} // namespace zw::test
