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

} // namespace zw::test
