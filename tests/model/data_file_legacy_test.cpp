#include "model/data_file_legacy.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/text.h"

namespace zw {
namespace {

using test::DataFileBuilder;
using test::Rec;

class Departments : public DataFileServices {
public:
    std::vector<std::string> rows;
    void AddDepartment(std::string_view d) override
    {
        for (const std::string& r : rows)
            if (r == d)
                return;
        rows.emplace_back(d);
    }
    bool DepartmentsEmpty() override { return rows.empty(); }
};

class MessageHost : public Host {
public:
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        return IDOK;
    }
};

// What a fixture of an older letter holds: one subject MAT, one group, a
// teacher PER (Ana, 5 and 1 hours), a room A1, the line MAT/<group>/PER/A1,
// and from 'A' a subject-teacher row; from 'H' a session, a cell text, notes
// and (from 'L') a department line. Each field is written at its offset in
// the layout of the letter.
struct OlderSpec {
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

std::string Magic(const OlderSpec& s)
{
    std::string magic = "ZENTAS-VS.00E";
    magic[8] = s.letter;
    magic[10] = s.eleventh;
    return magic;
}

Rec SubjectNameOf(const OlderSpec& s)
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

enum Kind { G, T, R };

// A resource record; the condition code 'x' at half-slots 2 and 3.
Rec ResourceOf(const OlderSpec& s, Kind kind)
{
    const char l = s.letter;
    const std::string abrev = kind == G ? s.group : kind == T ? "PER" : "A1";
    const std::string names = kind == G ? s.groupNames : kind == T ? s.teacherName : "Aula uno";
    const std::string description = kind == T ? "Ciencias" : kind == G ? "Primero" : "B";
    const int16_t packed = static_cast<int16_t>(s.storedMax + 256 * s.storedMin);
    const std::string dist = kind == T ? s.distribution : "";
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
        if (kind == G)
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
    if (kind == G)
        r.Text(10, "1").Text(16, "2").Text(20, "A");
    else
        r.Text(8, names);
    return r;
}

// The grid section entry of letters before 'H' for 5 days of 6 periods.
Rec GridOf(const OlderSpec& s)
{
    if (s.letter <= '8')
        return Rec(30).Fill(0, 30, '.').U8(1, 'x');
    return Rec(60).Fill(0, 60, '.').Fill(2, 2, 'x');
}

Rec LineOf(const OlderSpec& s)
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

Rec SubjectTeacherRowOf(const OlderSpec& s)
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

std::string OlderFile(const OlderSpec& s)
{
    const char l = s.letter;
    if (l < 'H') {
        const bool rows = l >= 'A';
        DataFileBuilder f(Magic(s), {5, 6, s.breaks15, 0, s.maxHours, s.minHours, 1, 1, 1, 1, 1, 0, 0, 0, rows ? 1 : 0});
        f.Add(SubjectNameOf(s));
        for (Kind k : {G, T, R})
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
    for (Kind k : {G, T, R})
        f.Add(ResourceOf(s, k));
    f.Add(LineOf(s)).Add(SubjectTeacherRowOf(s));
    if (l >= 'L' && l <= 'N')
        f.Add(Rec(500).I32(0, 0).Text(5, "Ciencias").I32(48, 0).Text(52, "MAT").I32(104, 2));
    else if (l >= 'O')
        f.Add(Rec(564).I32(0, 0).Text(5, "Ciencias").I32(48, 0).Text(52, "MAT").I32(108, 2));
    for (int n = 0; n < 1000; ++n)
        f.Add(test::ConnectionHeaderRec(0x445566, 5, 0, n == 1 && l >= 'K' ? 1 : 0, n == 1 && l >= 'K' ? 1 : 0));
    if (l >= 'K') {
        for (int k = 0; k < 4; ++k)
            f.Add(k == 0 ? test::ConnectionCellRec(0, 2, 0, 1, 0, 0) : test::EmptyCellRec());
    }
    f.Comment("Comentario");
    Rec session = test::SessionRec(0, 0, 0, 0, 0, 1, 2, 2);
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
        f.Add(test::CellTextRec(4, 0, {"Hola", "mundo"}).I32(12, 0));
    f.Add(test::NoteRec('P', 0, "Nota")).Add(test::FreeNoteRec()).Add(test::FreeNoteRec());
    return f.Bytes();
}

struct LegacyTest : ::testing::Test {
    Model m;
    MessageHost host;
    Departments departments;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        m.host = &host;
        m.dataFile = &departments;
    }
    int Read(const OlderSpec& s) { return ReadDataFileBytes(m, OlderFile(s), "/nonexistent/old.dat"); }
};

// ---- One fixture per letter ------------------------------------------------------------------

struct EveryLetter : LegacyTest, ::testing::WithParamInterface<char> {};

TEST_P(EveryLetter, ReadsIntoTheCurrentModel)
{
    OlderSpec s;
    s.letter = GetParam();
    ASSERT_EQ(Read(s), 1) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_TRUE(host.messages.empty());
    const char l = s.letter;
    const bool sectioned = l >= 'H';

    EXPECT_EQ(m.FileHeader[8], l);
    EXPECT_EQ(m.Days, 5);
    EXPECT_EQ(m.Periods, 6);
    EXPECT_EQ(m.SolutionExists, sectioned ? 1 : 0);
    EXPECT_EQ(m.DataLoaded, 1);
    EXPECT_EQ(m.DataChanged, 1);

    const SubjectName& mat = m.SubjectNames[0];
    EXPECT_EQ(mat.id, 0);
    EXPECT_EQ(TextOf(mat.ABREV), "MAT");
    EXPECT_EQ(TextOf(mat.NOMBRE), "Matematicas");
    EXPECT_EQ(mat.POND, l <= '4' ? 1 : 3);
    EXPECT_EQ(TextOf(mat.ABREV8), l >= 'C' ? "MATES" : "");
    EXPECT_EQ(mat.COLORFONDO, l >= 'D' ? 0x123456 : PaletteColour(m, 0));
    EXPECT_EQ(mat.ESTILOFOND, l >= 'D' ? 2 : 4);
    EXPECT_EQ(mat.ACTIV, l >= 'K' ? 1 : 0);

    const Resource& g = m.Groups[0];
    EXPECT_EQ(TextOf(g.ABREV), "12A");
    EXPECT_EQ(TextOf(g.NIVEL(), kNivelSize), "1");
    EXPECT_EQ(TextOf(g.CURSO(), kCursoSize), "2");
    EXPECT_EQ(TextOf(g.GRUPO(), kGrupoSize), "A");
    const Resource& t = m.Teachers[0];
    EXPECT_EQ(TextOf(t.ABREV), "PER");
    EXPECT_EQ(TextOf(t.NOMBRE(), 81), "Ana");
    EXPECT_EQ(t.MAXHDIA, l == '2' ? 5 : 6);
    EXPECT_EQ(t.MINHDIA, l == '2' ? 1 : 2);
    EXPECT_EQ(TextOf(t.DEPART(), kDepartSize), l >= 'C' ? "Ciencias" : "-");
    EXPECT_EQ(departments.rows, (std::vector<std::string>{l >= 'C' ? "Ciencias" : "-"}));
    EXPECT_EQ(TextOf(t.distribution), l >= 'A' ? "A2  " : "");
    EXPECT_EQ(m.MacrosPref, l >= 'A' ? 1 : 0);
    EXPECT_EQ(t.grid[1], '.');
    EXPECT_EQ(t.grid[2], 'x');
    EXPECT_EQ(t.grid[3], 'x');
    EXPECT_EQ(t.grid[4], '.');
    EXPECT_EQ(TextOf(m.Rooms[0].ABREV), "A1");
    EXPECT_EQ(t.N, l < 'C' ? 10 : l <= 'G' ? 7 : 10);

    const SubjectAssignment& a = m.SubjectAssignments[0];
    EXPECT_EQ(TextOf(a.ASIG), "MAT");
    EXPECT_EQ(TextOf(a.GRUP), "12A");
    EXPECT_EQ(TextOf(a.PROF), "PER");
    EXPECT_EQ(TextOf(a.AULA[0]), "A1");
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.subjectName, 0);
    EXPECT_EQ(a.group, 0);
    EXPECT_EQ(a.teacher, 0);
    EXPECT_EQ(a.room, (l >= 'M' && l <= 'N') ? kSeveral : 0);   // 'M', 'N' name a second room
    EXPECT_EQ(a.NCON, 1);
    EXPECT_EQ(TextOf(a.NHORAS), "2");
    EXPECT_EQ(TextOf(a.SESI), "1 1");
    EXPECT_EQ(a.NALUM, 25);
    EXPECT_EQ(a.grid[0], '.');
    EXPECT_EQ(TextOf(a.distribution), l >= '9' ? "A2  " : "");
    EXPECT_EQ(TextOf(m.DataComment), l >= '4' ? "Comentario" : "");

    if (l >= 'A') {
        const SubjectTeacherRow& row = m.SubjectTeacherRows[0];
        EXPECT_EQ(m.SubjectTeacherRowCount, 1);
        EXPECT_EQ(row.id, 0);
        EXPECT_EQ(row.subjectName, 0);
        EXPECT_EQ(TextOf(row.PR[0]), "PER");
        EXPECT_EQ(row.teachers[0], 0);
        EXPECT_EQ(row.NGR[0], 2);
        EXPECT_EQ(row.teachers[1], kNone);     // ZZZ names no teacher
    }
    EXPECT_EQ(m.Connections[1].backgroundColour, l >= 'H' ? 0x445566 : l >= 'D' ? 0x112233 : PaletteColour(m, 1));
    EXPECT_EQ(m.Connections[1].grid.size(), l >= 'K' ? 2u * 30 + 1 : 0u);

    if (sectioned) {
        EXPECT_EQ(m.Cortes[0], 1);
        EXPECT_EQ(m.Cortes[4], 2);
        EXPECT_EQ(m.UsarBandas, 1);
        EXPECT_EQ(m.DepartmentLineCount, l >= 'O' ? 1 : 0);
        EXPECT_EQ(m.LastSession, 0);
        EXPECT_EQ(m.Sessions[0].cell, 2);
        EXPECT_EQ(m.Sessions[0].timeFrame, l == 'R' ? 1 : 0);
        EXPECT_EQ(m.Groups.Occ(0, l == 'R' ? 1 : 0, 3), 0);
        EXPECT_EQ(m.CellTexts[0].cell, 4);
        EXPECT_EQ(m.CellTexts[0].teacher, 0);
        EXPECT_EQ(m.CellTexts[0].room, 0);
        EXPECT_EQ(TextOf(m.CellTexts[0].lines[1]), "mundo");
        EXPECT_EQ(TextOf(m.ResourceNotes[0].text), "Nota");
        EXPECT_EQ(TextOf(m.SolutionComment), "Solucion");
    } else {
        EXPECT_EQ(m.Cortes[0], 1);
        EXPECT_EQ(m.Cortes[4], 2);
        EXPECT_EQ(m.DepartmentLineCount, 0);
        EXPECT_EQ(m.UsarBandas, 0);
    }
}

std::vector<char> OlderLetters()
{
    std::vector<char> letters;
    for (char c = '2'; c <= 'R'; ++c)
        letters.push_back(c);
    return letters;
}

INSTANTIATE_TEST_SUITE_P(Letters, EveryLetter, ::testing::ValuesIn(OlderLetters()), [](const auto& info) {
    const char c = info.param;
    return std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "x" + std::to_string(static_cast<int>(c));
});

// ---- Letter-specific conversions ----------------------------------------------------------------

TEST_F(LegacyTest, GroupNamesFromTheAbbreviation)
{
    for (const auto& [abrev, nivel, curso, grupo] :
         std::vector<std::array<std::string, 4>>{{"12A", "1", "2", "A"}, {"3B", "3", "3", "B"},
                                                 {"C", "C", "C", "C"}, {"1ESA", "1E", "S", "A"}}) {
        OlderSpec s;
        s.group = abrev;
        ASSERT_EQ(Read(s), 1);
        const Resource& g = m.Groups[0];
        EXPECT_EQ(TextOf(g.NIVEL(), kNivelSize), nivel) << abrev;
        EXPECT_EQ(TextOf(g.CURSO(), kCursoSize), curso) << abrev;
        EXPECT_EQ(TextOf(g.GRUPO(), kGrupoSize), grupo) << abrev;
    }
}

TEST_F(LegacyTest, LetterNineRebuildsGroupNamesAndShiftsTermDigits)
{
    OlderSpec s;
    s.letter = '9';
    s.groupNames = "1 ESO BACHI";
    s.distribution = "1A  2B  x";
    ASSERT_EQ(Read(s), 1);
    const Resource& g = m.Groups[0];
    EXPECT_EQ(TextOf(g.NIVEL(), kNivelSize), "BACHI");
    EXPECT_EQ(TextOf(g.CURSO(), kCursoSize), "1 E");
    EXPECT_EQ(TextOf(g.GRUPO(), kGrupoSize), "I");
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].distribution), "AA  BB  x");

    s.letter = 'A';
    ASSERT_EQ(Read(s), 1);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].distribution), "1A  2B  x");
    EXPECT_EQ(TextOf(m.Teachers[0].distribution), "1A  2B  x");
}

TEST_F(LegacyTest, LetterDFlexibleFlagMovesTheConnectionNumber)
{
    OlderSpec s;
    s.letter = 'D';
    s.ncon = 7;
    s.legacyFlag = 'F';
    ASSERT_EQ(Read(s), 1);
    EXPECT_EQ(m.SubjectAssignments[0].NCONFLEX, 7);
    EXPECT_EQ(m.SubjectAssignments[0].NCON, kNone);
    EXPECT_EQ(m.SubjectAssignments[0].NIVELCON, 3);
    EXPECT_EQ(m.ConexFlex, 1);
}

TEST_F(LegacyTest, OemTextsUpToLetterA)
{
    OlderSpec s;
    s.teacherName = "Ib\xA4" "ez";      // code page 850 n-tilde
    for (char letter : {'2', 'A', 'B'}) {
        s.letter = letter;
        ASSERT_EQ(Read(s), 1);
        EXPECT_EQ(TextOf(m.Teachers[0].NOMBRE(), 81), letter < 'B' ? "Ib\xF1" "ez" : "Ib\xA4" "ez") << letter;
    }
}

TEST_F(LegacyTest, SubjectNamesWithTheLongerNameField)
{
    OlderSpec s;
    s.letter = '5';
    s.eleventh = '1';
    ASSERT_EQ(Read(s), 1);
    EXPECT_EQ(TextOf(m.SubjectNames[0].NOMBRE), "Matematicas y mas cosas");
    EXPECT_EQ(TextOf(m.SubjectNames[0].ABREV), "MAT");
    EXPECT_EQ(m.SubjectNames[0].POND, 3);
}

TEST_F(LegacyTest, SubjectTeacherRowWithAnUnknownSubjectKeepsItsSlot)
{
    OlderSpec s;
    s.letter = 'C';
    s.rowSubject = "XYZ";
    ASSERT_EQ(Read(s), 1);
    EXPECT_EQ(m.SubjectTeacherRows[0].id, 0);
    EXPECT_EQ(m.SubjectTeacherRows[0].subjectName, kNone);
    EXPECT_EQ(m.SubjectTeacherRows[0].teachers[0], 0);
}

TEST_F(LegacyTest, ShortOlderFilesAndUnknownLettersAreRefused)
{
    OlderSpec s;
    s.letter = 'E';
    const std::string bytes = OlderFile(s);
    EXPECT_EQ(ReadDataFileBytes(m, bytes.substr(0, bytes.size() - 1), "old.dat"), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Archivo incompatible.");
    EXPECT_EQ(m.DataLoaded, 0);

    s.letter = 'J';
    const std::string sectioned = OlderFile(s);
    // The notes may be short; the cell texts may not.
    EXPECT_EQ(ReadDataFileBytes(m, sectioned.substr(0, sectioned.size() - 3 * 308), "old.dat"), 1);
    EXPECT_EQ(ReadDataFileBytes(m, sectioned.substr(0, sectioned.size() - 3 * 308 - 1), "old.dat"), 0);
}

TEST_F(LegacyTest, OemNamesToAnsiConvertsTheListedTexts)
{
    m.SubjectNameCount = 1;
    CopyText(m.SubjectNames[0].NOMBRE, "Espa\xA4ol");
    m.Groups.Count = 1;
    CopyText(m.Groups[0].NIVEL(), kNivelSize, "\x82");
    m.SubjectAssignmentCount = 1;
    CopyText(m.SubjectAssignments[0].AULA[4], "\x87");
    CopyText(m.DataComment, "\xA0");
    CopyText(m.Groups[0].DESCRIP(), kDescripSize, "\xA4");   // not converted
    OemNamesToAnsi(m);
    EXPECT_EQ(TextOf(m.SubjectNames[0].NOMBRE), "Espa\xF1ol");
    EXPECT_EQ(TextOf(m.Groups[0].NIVEL(), kNivelSize), "\xE9");
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].AULA[4]), "\xE7");
    EXPECT_EQ(TextOf(m.DataComment), "\xE1");
    EXPECT_EQ(TextOf(m.Groups[0].DESCRIP(), kDescripSize), "\xA4");
}

} // namespace
} // namespace zw
