// The preference grid editor without its window: the keys typed into a
// grid, the storing of cells and expression boxes into the model's records,
// the clipboard and "Pegar en", and the labels of counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "conditions/preference_editor.h"
#include "model/distribution.h"
#include "model/school_builder.h"
#include "model/text.h"

namespace zw::test {
namespace {

std::string Code(const Model& m, const DistributionCode& code)
{
    (void)m;
    return DistributionCodeToText(code);
}

DistributionCode Compiled(const Model& m, std::string_view text)
{
    DistributionCode c{};
    DistributionTextToCode(m, c, text);
    return c;
}

// A small school (5 days x 6 periods): groups 1A, 1B; teachers ANA, BEA;
// rooms AU1, LAB; a line MAT of 1A with ANA in AU1 (3 periods) and a line
// LEN of 1B with BEA in LAB.
struct EditorTest : ::testing::Test {
    Model m;
    int32_t g1a = 0, g1b = 0, ana = 0, bea = 0, au1 = 0, lab = 0, mat = 0, len = 0;
    std::unique_ptr<PreferenceEditor> e;

    void SetUp() override
    {
        SchoolBuilder b(m);
        g1a = b.Group("1A");
        g1b = b.Group("1B");
        ana = b.Teacher("ANA");
        bea = b.Teacher("BEA");
        au1 = b.Room("AU1");
        lab = b.Room("LAB");
        mat = b.Assignment("MAT", g1a, ana, au1);
        b.Sessions(mat, "3", "111");
        len = b.Assignment("LEN", g1b, bea, lab);
        b.Sessions(len, "2", "11");
        CopyText(m.Teachers[static_cast<size_t>(ana)].names, "Ana Ruiz");
        e = std::make_unique<PreferenceEditor>(m);
    }

    Resource& Teacher(int32_t i) { return m.Teachers[static_cast<size_t>(i)]; }
    Resource& Group(int32_t i) { return m.Groups[static_cast<size_t>(i)]; }
    Resource& Room(int32_t i) { return m.Rooms[static_cast<size_t>(i)]; }
    SubjectAssignment& Line(int32_t i) { return m.SubjectAssignments[static_cast<size_t>(i)]; }

    void FillFrom(PrefBlock b, const Resource& r)
    {
        e->SetBlock(b, TextOf(r.ABREV), r.distribution, r.grid);
    }
    // The blocks as the data frame fills them for line `line`.
    void FillLine(int32_t line)
    {
        e->Clear();
        const SubjectAssignment& a = Line(line);
        e->SetBlock(PrefBlock::Line, TextOf(a.ASIG), a.distribution, a.grid);
        e->SetLine(line);
        FillFrom(PrefBlock::Teacher, Teacher(a.teacher));
        FillFrom(PrefBlock::Group, Group(a.group));
        FillFrom(PrefBlock::Room, Room(a.room));
        e->LoadPreferenceGrids();
    }
    void FillTeacher(int32_t t)
    {
        e->Clear();
        FillFrom(PrefBlock::Teacher, Teacher(t));
        e->LoadPreferenceGrids();
    }
    int Cell(int day, int period, int half = 0) { return day * m.Periods * 2 + period * 2 + half; }
};

TEST_F(EditorTest, GridCellsAndCursorFollowTheWeek)
{
    // Row r, column c: day (c-1)/2, half (c-1)%2.
    EXPECT_EQ(PrefGridCell(m, 1, 1), 0);
    EXPECT_EQ(PrefGridCell(m, 2, 2), 3);
    EXPECT_EQ(PrefGridCell(m, 6, 10), 4 * 12 + 5 * 2 + 1);
    EXPECT_EQ(PrefGridCell(m, 7, 1), -1);
    EXPECT_EQ(PrefGridCell(m, 1, 11), -1);
    EXPECT_EQ(PrefGridCell(m, 0, 1), -1);
    // Without half periods only the first column of each day shows, and the
    // cursor goes from the last one (Days x 2 - 1) to column 1 of the next row.
    EXPECT_TRUE(PrefColumnVisible(m, 9));
    EXPECT_FALSE(PrefColumnVisible(m, 10));
    EXPECT_EQ(NextPrefGridPosition(m, {1, 1}), (PrefGridPosition{1, 3}));
    EXPECT_EQ(NextPrefGridPosition(m, {1, 9}), (PrefGridPosition{2, 1}));
    EXPECT_EQ(NextPrefGridPosition(m, {6, 9}), (PrefGridPosition{6, 9}));
    m.MediasHoras = 1;
    EXPECT_TRUE(PrefColumnVisible(m, 10));
    EXPECT_FALSE(PrefColumnVisible(m, 11));
    EXPECT_EQ(NextPrefGridPosition(m, {1, 1}), (PrefGridPosition{1, 2}));
    EXPECT_EQ(NextPrefGridPosition(m, {3, 10}), (PrefGridPosition{4, 1}));
}

TEST_F(EditorTest, KeysBecomeCodesByTheGridsRules)
{
    struct Case {
        PrefBlock block;
        char before;
        char key;
        char after;
        bool advance;
    };
    const Case cases[] = {
        {PrefBlock::Teacher, '.', 'X', 'x', true},  {PrefBlock::Teacher, '.', 'p', 'p', true},
        {PrefBlock::Teacher, '.', '5', '.', true},  {PrefBlock::Room, '.', '5', '5', true},
        {PrefBlock::Teacher, 'x', 'q', '.', true},  {PrefBlock::Room, 'o', ' ', '1', false},
        {PrefBlock::Teacher, 'o', ' ', '.', false}, {PrefBlock::Room, '9', ' ', '.', false},
        {PrefBlock::Teacher, '.', ' ', 'p', false}, {PrefBlock::Group, 'd', ' ', 'o', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, PrefBlockLetter(c.block)) + " '" + c.before + "' + '" + c.key + "'");
        Resource& r = c.block == PrefBlock::Teacher ? Teacher(ana) : c.block == PrefBlock::Room ? Room(au1) : Group(g1a);
        r.grid.fill('.');
        r.distribution = {};
        const int cell = Cell(2, 3);
        r.grid[static_cast<size_t>(cell)] = c.before;
        r.grid[static_cast<size_t>(cell + 1)] = c.before;
        e->Clear();
        FillFrom(c.block, r);
        e->LoadPreferenceGrids();
        const PreferenceEditor::KeyResult k = e->TypeKey(c.block, cell, c.key);
        EXPECT_EQ(k.code, c.after);
        EXPECT_EQ(k.advance, c.advance);
        EXPECT_EQ(r.grid[static_cast<size_t>(cell)], c.after);
    }
    // Enter moves on and changes nothing.
    const PreferenceGrid before = Teacher(ana).grid;
    FillTeacher(ana);
    const PreferenceEditor::KeyResult k = e->TypeKey(PrefBlock::Teacher, 0, '\r');
    EXPECT_TRUE(k.advance);
    EXPECT_EQ(k.code, 0);
    EXPECT_EQ(Teacher(ana).grid, before);
}

TEST_F(EditorTest, ACellTakesBothHalvesWithoutHalfPeriods)
{
    for (int halves : {0, 1}) {
        SCOPED_TRACE(halves);
        m.MediasHoras = halves;
        Teacher(ana).grid.fill('.');
        FillTeacher(ana);
        for (int cell : {Cell(0, 0), Cell(3, 4)}) {
            e->TypeKey(PrefBlock::Teacher, cell, 'x');
            EXPECT_EQ(Teacher(ana).grid[static_cast<size_t>(cell)], 'x');
            EXPECT_EQ(Teacher(ana).grid[static_cast<size_t>(cell + 1)], halves ? '.' : 'x');
            EXPECT_EQ(e->Block(PrefBlock::Teacher).stored[static_cast<size_t>(cell + 1)], halves ? '.' : 'x');
        }
        // Only the two cells (or the one) changed.
        int changed = 0;
        for (char c : Teacher(ana).grid)
            changed += c != '.';
        EXPECT_EQ(changed, halves ? 2 : 4);
    }
}

TEST_F(EditorTest, TheExpressionWinsOverTheCellsItCovers)
{
    // Monday, the first two periods prohibited by the expression; the grid
    // holds 'p' underneath at the first period.
    Teacher(ana).grid.fill('.');
    Teacher(ana).grid[0] = Teacher(ana).grid[1] = 'p';
    Teacher(ana).distribution = Compiled(m, "Lx(0,2)");
    FillTeacher(ana);
    EXPECT_EQ(e->Displayed(PrefBlock::Teacher, 0), 'x');
    const PreferenceEditor::KeyResult k = e->TypeKey(PrefBlock::Teacher, 0, 'z');
    EXPECT_EQ(k.code, 'x');
    EXPECT_EQ(e->Displayed(PrefBlock::Teacher, 0), 'x');
    EXPECT_EQ(e->Block(PrefBlock::Teacher).stored[0], 'p');
    EXPECT_EQ(Teacher(ana).grid[0], 'p');
    // A cell outside the expression takes the code.
    e->TypeKey(PrefBlock::Teacher, Cell(1, 0), 'z');
    EXPECT_EQ(Teacher(ana).grid[static_cast<size_t>(Cell(1, 0))], 'z');
}

TEST_F(EditorTest, ALineCellReachesTheLineAndTheTeachersReachTheMergedLineGrid)
{
    FillLine(mat);
    ASSERT_TRUE(e->BlocksLoaded());
    // Typed into the line's grid: the line's own grid, including the first
    // period of Monday.
    e->TypeKey(PrefBlock::Line, 0, 'z');
    EXPECT_EQ(Line(mat).grid[0], 'z');
    EXPECT_EQ(Line(mat).grid[1], 'z');
    EXPECT_EQ(e->Displayed(PrefBlock::Line, 0), 'z');
    // Typed into the teacher's grid: the teacher's, and the line shows it
    // merged with its own.
    const int cell = Cell(4, 5);
    e->TypeKey(PrefBlock::Teacher, cell, 'x');
    EXPECT_EQ(Teacher(ana).grid[static_cast<size_t>(cell)], 'x');
    EXPECT_EQ(Line(mat).grid[static_cast<size_t>(cell)], '.');
    EXPECT_EQ(e->Displayed(PrefBlock::Line, cell), 'x');
    // Other lines and resources are left alone.
    for (char c : Line(len).grid)
        ASSERT_EQ(c, '.');
    for (char c : Teacher(bea).grid)
        ASSERT_EQ(c, '.');
}

TEST_F(EditorTest, ABlockWhoseNameIsNotARecordWritesNothing)
{
    const Resource teachers[] = {Teacher(ana), Teacher(bea)};
    for (const char* name : {"NADIE", "AN*"}) {
        SCOPED_TRACE(name);
        e->Clear();
        e->SetBlock(PrefBlock::Teacher, name, {}, Teacher(ana).grid);
        e->LoadPreferenceGrids();
        e->TypeKey(PrefBlock::Teacher, 0, 'x');
        e->Enter(PrefBlock::Teacher, false);
        e->LeaveBox("x(0,6)");
        // The window shows the edits ...
        EXPECT_EQ(e->Block(PrefBlock::Teacher).stored[0], 'x');
        EXPECT_EQ(e->Block(PrefBlock::Teacher).text, "x(0,6)");
        // ... and no record changed.
        EXPECT_EQ(Teacher(ana), teachers[0]);
        EXPECT_EQ(Teacher(bea), teachers[1]);
    }
    // Without a line the line block writes nothing either.
    const SubjectAssignment lines[] = {Line(mat), Line(len)};
    e->Clear();
    e->SetBlock(PrefBlock::Line, "MAT", {}, Line(mat).grid);
    e->LoadPreferenceGrids();
    e->TypeKey(PrefBlock::Line, 0, 'x');
    e->Enter(PrefBlock::Line, false);
    e->LeaveBox("Alt");
    EXPECT_EQ(Line(mat), lines[0]);
    EXPECT_EQ(Line(len), lines[1]);
}

TEST_F(EditorTest, TheBoxOfAResourceDropsAltAndTheRoomsDigitTerms)
{
    struct Case {
        PrefBlock block;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {PrefBlock::Teacher, "Alt", ""},
        {PrefBlock::Teacher, "p(0,1),ALT,x(1,2)", "p(0,1),x(1,2)"},
        {PrefBlock::Line, "Alt", "Alt"},
        {PrefBlock::Line, "p(0,1),alt", "p(0,1),Alt"},
        {PrefBlock::Room, "L3(0,2)", ""},
        {PrefBlock::Room, "x(0,1),3(2,4),2x(1,2)", "x(0,1),2x(1,2)"},
        {PrefBlock::Teacher, "L3(0,2)", "L3(0,2)"},
        {PrefBlock::Group, "lx(0,2),3P(5,6)", "Lx(0,2),3p(5,6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FillLine(mat);
        e->Enter(c.block, false);
        e->LeaveBox(c.typed);
        EXPECT_EQ(e->Block(c.block).text, c.shown);
        const DistributionCode& stored = c.block == PrefBlock::Line      ? Line(mat).distribution
                                         : c.block == PrefBlock::Teacher ? Teacher(ana).distribution
                                         : c.block == PrefBlock::Group   ? Group(g1a).distribution
                                                                         : Room(au1).distribution;
        EXPECT_EQ(Code(m, stored), c.shown);
        // The teacher's box writes the teacher, never the line.
        if (c.block != PrefBlock::Line) {
            EXPECT_EQ(Code(m, Line(mat).distribution), "");
        }
        Line(mat).distribution = {};
        Teacher(ana).distribution = Group(g1a).distribution = Room(au1).distribution = {};
    }
}

TEST_F(EditorTest, ANormalisedExpressionNeverPassesTheBox)
{
    // Ten long terms render to more than 80 characters: the text is cut
    // before the first term that does not fit, and the record keeps the
    // terms shown.
    // "Lp(2½)" reads as Lp(0,2½): ten of them, 60 characters typed, render
    // to 92.
    std::string ten;
    for (const char* day : {"L", "M", "X", "J", "V", "L", "M", "X", "J", "V"})
        ten += std::string(day) + "p(2\xBD)";
    ASSERT_GT(DistributionCodeToText(Compiled(m, ten)).size(), kPrefBoxSize);
    FillTeacher(ana);
    e->Enter(PrefBlock::Teacher, false);
    // The box holds 80 characters; what it passes on is read.
    e->LeaveBox(ten);
    const std::string& shown = e->Block(PrefBlock::Teacher).text;
    EXPECT_LE(shown.size(), kPrefBoxSize);
    EXPECT_EQ(shown.back(), ')');
    EXPECT_EQ(Code(m, Teacher(ana).distribution), shown);
    EXPECT_EQ(NormalisedExpression(m, shown), shown);
}

TEST_F(EditorTest, CopyThenPasteIntoTwoGroups)
{
    Teacher(ana).grid.fill('.');
    Teacher(ana).grid[static_cast<size_t>(Cell(1, 2))] = 'z';
    Teacher(ana).distribution = Compiled(m, "Mx(0,1)");
    FillTeacher(ana);
    EXPECT_FALSE(e->Commands().paste);
    e->Enter(PrefBlock::Teacher, true);
    e->Copy();
    EXPECT_TRUE(e->Commands().paste);
    EXPECT_TRUE(e->Commands().pasteInto);
    // On a group block (shown on the group tab), into both groups.
    e->Clear();
    FillFrom(PrefBlock::Group, Group(g1a));
    e->LoadPreferenceGrids();
    e->Enter(PrefBlock::Group, true);
    EXPECT_TRUE(e->Commands().pasteInto);
    EXPECT_EQ(e->PasteInto({"1A", "1B", "9Z"}), 2);
    for (int32_t g : {g1a, g1b}) {
        EXPECT_EQ(Group(g).grid, Teacher(ana).grid);
        EXPECT_EQ(Code(m, Group(g).distribution), "Mx(0,1)");
    }
    // The group shown shows what it got.
    EXPECT_EQ(e->Block(PrefBlock::Group).text, "Mx(0,1)");
    EXPECT_EQ(e->Displayed(PrefBlock::Group, Cell(1, 0)), 'x');
    // The line's grid offers no "Pegar en".
    FillLine(mat);
    e->Enter(PrefBlock::Line, true);
    EXPECT_TRUE(e->Commands().paste);
    EXPECT_FALSE(e->Commands().pasteInto);
}

TEST_F(EditorTest, CutEmptiesTheRecordAndPasteGivesItToAnother)
{
    Teacher(ana).grid.fill('p');
    Teacher(ana).distribution = Compiled(m, "x(0,1),Alt");
    const PreferenceGrid grid = Teacher(ana).grid;
    FillLine(mat);
    e->Enter(PrefBlock::Teacher, false);
    e->Cut();
    for (int c = 0; c < m.CellsInUse(); ++c)
        ASSERT_EQ(Teacher(ana).grid[static_cast<size_t>(c)], '.');
    EXPECT_EQ(Code(m, Teacher(ana).distribution), "");
    EXPECT_EQ(e->Block(PrefBlock::Teacher).text, "");
    EXPECT_TRUE(std::equal(grid.begin(), grid.begin() + m.CellsInUse(), e->BufferGrid().begin()));
    // Pasted into the line block: every cell, the first of Monday too, and
    // the expression with its Alt.
    e->Enter(PrefBlock::Line, true);
    e->Paste();
    EXPECT_EQ(Line(mat).grid[0], 'p');
    for (int c = 0; c < m.CellsInUse(); ++c)
        ASSERT_EQ(Line(mat).grid[static_cast<size_t>(c)], 'p');
    EXPECT_EQ(Code(m, Line(mat).distribution), "x(0,1),Alt");
    // Into the group block the Alt is left out.
    e->Enter(PrefBlock::Group, true);
    e->Paste();
    EXPECT_EQ(Code(m, Group(g1a).distribution), "x(0,1)");
}

TEST_F(EditorTest, TheUndeterminedTeacherAndRoomShowNoBlock)
{
    e->Clear();
    e->SetBlock(PrefBlock::Teacher, "*", {}, Teacher(ana).grid);
    e->SetBlock(PrefBlock::Room, "*", {}, Room(au1).grid);
    e->SetBlock(PrefBlock::Group, "1A", {}, Group(g1a).grid);
    e->LoadPreferenceGrids();
    EXPECT_FALSE(e->Block(PrefBlock::Teacher).visible);
    EXPECT_FALSE(e->Block(PrefBlock::Room).visible);
    EXPECT_TRUE(e->Block(PrefBlock::Group).visible);
    EXPECT_EQ(e->LegendWidth(), kLegendWidth);
    e->Clear();
    e->LoadPreferenceGrids();
    EXPECT_FALSE(e->BlocksLoaded());
    EXPECT_EQ(e->LegendWidth(), 0);
}

TEST_F(EditorTest, CountsOfTheBlocks)
{
    // ANA teaches MAT (3) and, through a subject-teacher row, two groups of
    // the course whose '*' line of FQ has 2 periods.
    SchoolBuilder b(m);
    const int32_t g = b.Group("3A");
    CopyText(m.Groups[static_cast<size_t>(g)].NIVEL(), kNivelSize, "ESO");
    CopyText(m.Groups[static_cast<size_t>(g)].CURSO(), kCursoSize, "3");
    const int32_t t = b.Teacher("ANA");
    CopyText(m.Teachers[static_cast<size_t>(t)].names, "Ana Ruiz");
    const int32_t a = b.Assignment("MAT", g, t, kNone);
    b.Sessions(a, "3", "111");
    const int32_t star = b.Assignment("FQ", g, kSeveral, kNone);
    b.Sessions(star, "2", "11");
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    CopyText(row.ASIG, "FQ");
    CopyText(row.NIVEL, "ESO");
    CopyText(row.CURSO, "3");
    CopyText(row.PR[1], "ANA");
    row.NGR[1] = 2;
    m.SubjectTeacherRowCount = 1;
    m.Teachers[static_cast<size_t>(t)].grid.fill('.');
    m.Teachers[static_cast<size_t>(t)].grid[0] = 'x';
    m.Teachers[static_cast<size_t>(t)].grid[1] = 'x';

    e->Clear();
    e->SetBlock(PrefBlock::Line, "MAT", {}, m.SubjectAssignments[static_cast<size_t>(a)].grid);
    e->SetLine(a);
    FillFrom(PrefBlock::Teacher, m.Teachers[static_cast<size_t>(t)]);
    e->LoadPreferenceGrids();
    const PrefBlockState& teacher = e->Block(PrefBlock::Teacher);
    EXPECT_EQ(teacher.nameLabel, "Profesor:\nANA >> Ana Ruiz");
    // Tot: 3 + 2 x 2 periods; Disp: 30 periods less the one prohibited.
    EXPECT_EQ(teacher.countLabel.substr(0, 9), "Tot:7.0 R");
    EXPECT_NE(teacher.countLabel.find("Disp:29.0 "), std::string::npos) << teacher.countLabel;
    // The line: no load of its own is shown.
    const PrefBlockState& line = e->Block(PrefBlock::Line);
    EXPECT_EQ(line.nameLabel, "Asignatura:\nMAT >> MAT");
    EXPECT_EQ(line.countLabel, "Tot:3.0 Real: Disp:30.0 ");
}

} // namespace
} // namespace zw::test
