/*
 * Checks that data files of the letters '2' to 'R' are converted into the current model when read.
 * A test fills an OlderLayout, OlderFile turns it into bytes in memory, and ReadDataFileBytes
 * loads them into a model whose host and services are small fakes that record messages and
 * departments. The parameterized test compares the whole result with what the letter is expected
 * to carry; the fixture tests after it change one or two layout fields to reach a single
 * conversion, a refusal, or the code page conversion called directly.
 */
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

using test::OlderFile;
using test::OlderLayout;
using test::Rec;

// Keeps departments in the order they are first added and drops repeats, so a test can compare the
// whole list with one expected vector.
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

// Answers OK to whatever is asked and keeps only the texts, in order. An empty list therefore
// means the read raised no message.
class MessageHost : public Host {
public:
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        return IDOK;
    }
};

struct LegacyTest : ::testing::Test {
    Model m;
    MessageHost host;
    Departments departments;

    // The model must be allocated before anything is read into it. It then holds plain pointers to
    // the two fakes, which are members of the same fixture and so last as long as the model.
    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        m.host = &host;
        m.dataFile = &departments;
    }
    // The bytes come from memory, and the path names a folder that should not exist, so no
    // companion notes file beside it can add to the result.
    int Read(const OlderLayout& s) { return ReadDataFileBytes(m, OlderFile(s), "/nonexistent/old.dat"); }
};

// ---- One fixture per letter ------------------------------------------------------------------

struct EveryLetter : LegacyTest, ::testing::WithParamInterface<char> {};

TEST_P(EveryLetter, ReadsIntoTheCurrentModel)
{
    OlderLayout s;
    s.letter = GetParam();
    // A failed read shows its first message, which tells the reason better than the bare result.
    ASSERT_EQ(Read(s), 1) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_TRUE(host.messages.empty());
    const char l = s.letter;
    // From 'H' on the file also holds a solution: sessions, cell texts, notes and its comment.
    // Below that, SolutionExists must stay 0.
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
    // Letters before 'D' give no colours of their own here, so the subject takes the palette
    // colour of its slot, 0.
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
    // A teacher without a department reads as "-", and that dash is also registered as a
    // department.
    EXPECT_EQ(TextOf(t.DEPART(), kDepartSize), l >= 'C' ? "Ciencias" : "-");
    EXPECT_EQ(departments.rows, (std::vector<std::string>{l >= 'C' ? "Ciencias" : "-"}));
    EXPECT_EQ(TextOf(t.distribution), l >= 'A' ? "A2  " : "");
    // From letter '9' on the lines carry distribution codes too.
    EXPECT_EQ(m.MacrosPref, l >= '9' ? 1 : 0);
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
    // Three ranges meet here: palette colour of the connection's number before 'D', one stored
    // colour for 'D' to 'G', and a different one from 'H' on.
    EXPECT_EQ(m.Connections[1].backgroundColour, l >= 'H' ? 0x445566 : l >= 'D' ? 0x112233 : PaletteColour(m, 1));
    // The size is 61: two rows of 30 cells (5 days of 6 periods) and one cell more. Before 'K' the
    // grid stays empty.
    EXPECT_EQ(m.Connections[1].grid.size(), l >= 'K' ? 2u * 30 + 1 : 0u);

    if (sectioned) {
        EXPECT_EQ(m.Cortes[0], 1);
        EXPECT_EQ(m.Cortes[4], 2);
        EXPECT_EQ(m.UsarBandas, 1);
        EXPECT_EQ(m.DepartmentLineCount, l >= 'O' ? 1 : 0);
        EXPECT_EQ(m.LastSession, 0);
        EXPECT_EQ(m.Sessions[0].cell, 2);
        EXPECT_EQ(m.Sessions[0].timeFrame, l == 'R' ? 1 : 0);
        // The session starts at cell 2, so finding it at cell 3 shows that its later cell was
        // placed too. For 'R' it lies in time frame 1, and the occupancy is looked up there.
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
    // Walks the character codes, so the seven signs between '9' and 'A', from ':' to '@', are
    // tested as format letters as well: 33 values in all.
    for (char c = '2'; c <= 'R'; ++c)
        letters.push_back(c);
    return letters;
}

// Test names may hold only letters, digits and underscores, so a sign is named by its code: ':'
// becomes "x58".
INSTANTIATE_TEST_SUITE_P(Letters, EveryLetter, ::testing::ValuesIn(OlderLetters()), [](const auto& info) {
    const char c = info.param;
    return std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "x" + std::to_string(static_cast<int>(c));
});

// ---- Letter-specific conversions ----------------------------------------------------------------

TEST_F(LegacyTest, GroupNamesFromTheAbbreviation)
{
    // The last character is the group, the one before it the course, and what is left the level:
    // "1ESA" gives "1E", "S", "A". When too little is left, a part repeats its neighbour: "3B" has
    // level and course "3", and "C" fills all three.
    for (const auto& [abrev, nivel, curso, grupo] :
         std::vector<std::array<std::string, 4>>{{"12A", "1", "2", "A"}, {"3B", "3", "3", "B"},
                                                 {"C", "C", "C", "C"}, {"1ESA", "1E", "S", "A"}}) {
        OlderLayout s;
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
    OlderLayout s;
    s.letter = '9';
    s.groupNames = "1 ESO BACHI";
    s.distribution = "1A  2B  x";
    ASSERT_EQ(Read(s), 1);
    const Resource& g = m.Groups[0];
    // Of "1 ESO BACHI" the level is the last five characters, the course the first three and the
    // group the final one.
    EXPECT_EQ(TextOf(g.NIVEL(), kNivelSize), "BACHI");
    EXPECT_EQ(TextOf(g.CURSO(), kCursoSize), "1 E");
    EXPECT_EQ(TextOf(g.GRUPO(), kGrupoSize), "I");
    // Codes are four characters wide, and a digit that leads one becomes a letter: "1A" turns into
    // "AA", "2B" into "BB". A digit in second place stays, as the "A2  " expected for '9' in
    // EveryLetter shows.
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].distribution), "AA  BB  x");

    // From 'A' on the same text must come through unchanged, in the assignment and in the teacher.
    s.letter = 'A';
    ASSERT_EQ(Read(s), 1);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].distribution), "1A  2B  x");
    EXPECT_EQ(TextOf(m.Teachers[0].distribution), "1A  2B  x");
}

TEST_F(LegacyTest, LetterDFlexibleFlagMovesTheConnectionNumber)
{
    OlderLayout s;
    s.letter = 'D';
    s.ncon = 7;
    s.legacyFlag = 'F';
    ASSERT_EQ(Read(s), 1);
    // With the flag 'F' the number 7 lands in NCONFLEX and NCON is left at kNone, so the line does
    // not count as belonging to both. The model-wide ConexFlex is raised as well.
    EXPECT_EQ(m.SubjectAssignments[0].NCONFLEX, 7);
    EXPECT_EQ(m.SubjectAssignments[0].NCON, kNone);
    EXPECT_EQ(m.SubjectAssignments[0].NIVELCON, 3);
    EXPECT_EQ(m.ConexFlex, 1);
}

TEST_F(LegacyTest, OemTextsUpToLetterA)
{
    OlderLayout s;
    // The literal is split because 'e' is a hexadecimal digit and would otherwise be taken into
    // the escape.
    s.teacherName = "Ib\xA4" "ez";      // code page 850 n-tilde
    for (char letter : {'2', 'A', 'B'}) {
        s.letter = letter;
        ASSERT_EQ(Read(s), 1);
        // 'A' is the last letter converted: byte A4 becomes F1 for '2' and 'A', while for 'B' it
        // is kept as it stands.
        EXPECT_EQ(TextOf(m.Teachers[0].NOMBRE(), 81), letter < 'B' ? "Ib\xF1" "ez" : "Ib\xA4" "ez") << letter;
    }
}

TEST_F(LegacyTest, SubjectNamesWithTheLongerNameField)
{
    OlderLayout s;
    s.letter = '5';
    s.eleventh = '1';
    ASSERT_EQ(Read(s), 1);
    // With the default layout letter '5' yields just "Matematicas". The abbreviation and POND are
    // checked too, since a wrong name width could misplace the other fields of the record.
    EXPECT_EQ(TextOf(m.SubjectNames[0].NOMBRE), "Matematicas y mas cosas");
    EXPECT_EQ(TextOf(m.SubjectNames[0].ABREV), "MAT");
    EXPECT_EQ(m.SubjectNames[0].POND, 3);
}

TEST_F(LegacyTest, SubjectTeacherRowWithAnUnknownSubjectKeepsItsSlot)
{
    OlderLayout s;
    s.letter = 'C';
    s.rowSubject = "XYZ";
    ASSERT_EQ(Read(s), 1);
    // Only the subject link is lost: the row keeps its id, equal to its slot, and its teacher is
    // still found.
    EXPECT_EQ(m.SubjectTeacherRows[0].id, 0);
    EXPECT_EQ(m.SubjectTeacherRows[0].subjectName, kNone);
    EXPECT_EQ(m.SubjectTeacherRows[0].teachers[0], 0);
}

TEST_F(LegacyTest, ShortOlderFilesAndUnknownLettersAreRefused)
{
    OlderLayout s;
    s.letter = 'E';
    const std::string bytes = OlderFile(s);
    // One missing byte is enough for a refusal, with a single message. DataLoaded is still 0
    // because this model has not loaded anything before.
    EXPECT_EQ(ReadDataFileBytes(m, bytes.substr(0, bytes.size() - 1), "old.dat"), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Archivo da\xF1" "ado.\nold.dat termina antes de acabar las secciones que anuncia su cabecera.");
    EXPECT_EQ(m.DataLoaded, 0);

    s.letter = 'J';
    const std::string sectioned = OlderFile(s);
    // The notes may be short; the cell texts may not.
    EXPECT_EQ(ReadDataFileBytes(m, sectioned.substr(0, sectioned.size() - 3 * 308), "old.dat"), 1);
    // The three notes of 308 bytes end the file. Cutting exactly those 924 bytes still loads; one
    // byte more reaches into the cell texts and is refused.
    EXPECT_EQ(ReadDataFileBytes(m, sectioned.substr(0, sectioned.size() - 3 * 308 - 1), "old.dat"), 0);
}

TEST_F(LegacyTest, OemNamesToAnsiConvertsTheListedTexts)
{
    // No file is read here, so the counts are set by hand to make slot 0 of each table a record in
    // use.
    m.SubjectNameCount = 1;
    CopyText(m.SubjectNames[0].NOMBRE, "Espa\xA4ol");
    m.Groups.Count = 1;
    CopyText(m.Groups[0].NIVEL(), kNivelSize, "\x82");
    m.SubjectAssignmentCount = 1;
    // The last index used here, 4, shows that the conversion goes beyond the first room of a line.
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
