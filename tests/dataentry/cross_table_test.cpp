// The teacher-group-subject cross table: its axes and matrix at sizes the
// old fixed matrix could not hold, which line a cell shows and how "Otra
// Asig." steps through the others, the colours, the panel's commit with
// its refusals, the drag of a line to another cell, the cell clipboard, and
// a line entered in the table that reaches asig.dbf, the model and a
// generation.

#include <algorithm>

#include "dataentry/cross_table.h"
#include "dataentry/line_commands.h"
#include "frame_fixture.h"
#include "generation/run.h"
#include "model/grids.h"
#include "model/lookup.h"
#include "model/school_builder.h"

namespace zw::test {
namespace {

using K = CrossKind;

// Keeps each status text so that a test can count the refusals reported to the user.
class StatusHost : public Host {
public:
    void ShowStatus(std::string_view text) override { status.emplace_back(text); }
    std::vector<std::string> status;
};

// The model's lines, compared whole before and after a refused step.
std::vector<SubjectAssignment> Lines(const Model& m)
{
    // Copies every slot, free ones included, so a refused step that touched an unused record would
    // show up too.
    return {m.SubjectAssignments.begin(), m.SubjectAssignments.begin() + SubjectLineSlots(m)};
}

// A small school built in the model: teachers, groups and subject names by
// abbreviation, lines joining them.
struct CrossFixture : FrameTest {
    std::unique_ptr<SchoolBuilder> b;
    std::unique_ptr<CrossTable> cross;
    StatusHost status;

    void SetUp() override
    {
        FrameTest::SetUp();
        b = std::make_unique<SchoolBuilder>(m);
        m.host = &status;
        // The table works directly on the model and the data module of the base fixture, so both
        // must exist before it is made.
        cross = std::make_unique<CrossTable>(m, *dm);
    }
    void TearDown() override
    {
        // Released before the base teardown, because the table was built on the model and data
        // module that the base looks after.
        cross.reset();
        FrameTest::TearDown();
    }
    int32_t Subject(const char* abrev) { return b->Subject(abrev); }
    // A line of subject name s for group g and teacher t (kSeveral: '*').
    int32_t Line(int32_t s, int32_t g, int32_t t)
    {
        // Appends at the count and never looks for a free slot, so in an empty model the lines are
        // numbered 0, 1, 2 in the order of the calls. Several tests rely on those numbers. The
        // caller must leave room, as no limit is checked here.
        const int32_t i = m.SubjectAssignmentCount++;
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a = EmptySubjectAssignment();
        a.id = i;
        a.subjectName = s;
        CopyText(a.ASIG, TextOf(m.SubjectNames[static_cast<size_t>(s)].ABREV));
        a.group = g;
        CopyText(a.GRUP, TextOf(m.Groups[static_cast<size_t>(g)].ABREV));
        a.teacher = t;
        // kSeveral is a marker and not a teacher's index, so it must not be used to look up an
        // abbreviation.
        CopyText(a.PROF, t == kSeveral ? std::string_view("*") : TextOf(m.Teachers[static_cast<size_t>(t)].ABREV));
        return i;
    }
    void Axes(std::vector<int32_t> teachers, std::vector<int32_t> groups, std::vector<int32_t> subjects)
    {
        // The three orders come first because Build works out the matrix from them. Places count
        // from 1: the first entity given is row or column 1, and 0 is the heading.
        cross->SetOrder(K::Teacher, teachers);
        cross->SetOrder(K::Group, groups);
        cross->SetOrder(K::Subject, subjects);
        cross->Build();
    }
    void Select(int32_t row, int32_t column)
    {
        // A press and a release on the same cell select it without moving its line.
        cross->Press(CrossCell{row, column}, true);
        cross->Release(CrossCell{row, column});
    }
};

// ---- Axes and matrix -----------------------------------------------------------------------------

TEST_F(CrossFixture, FourHundredTeachersByThreeHundredSubjectsFitAndEveryIndexIsChecked)
{
    std::vector<int32_t> teachers, subjects;
    const int32_t g = b->Group("1A");
    for (int i = 0; i < 400; ++i)
        teachers.push_back(b->Teacher(("P" + std::to_string(i)).c_str()));
    for (int i = 0; i < 300; ++i)
        subjects.push_back(Subject(("S" + std::to_string(i)).c_str()));
    // The last teacher and subject have indexes 399 and 299 in the lists, so this line belongs at
    // row 400, column 300. The line made next belongs at 1, 1, which covers both corners.
    const int32_t last = Line(subjects[299], g, teachers[399]);
    const int32_t first = Line(subjects[0], g, teachers[0]);
    Axes(teachers, {g}, subjects);
    // With teachers down and subjects across, the group is the kind left over, and that is what
    // the cell text shows.
    ASSERT_TRUE(cross->ChooseColumns(K::Subject));
    EXPECT_EQ(cross->Rows(), 400);
    EXPECT_EQ(cross->Columns(), 300);
    EXPECT_EQ(cross->CrossCellGet(400, 300), last);
    EXPECT_EQ(cross->CrossCellGet(1, 1), first);
    EXPECT_EQ(cross->CellText(400, 300), "1A");
    EXPECT_EQ(cross->Abbreviation(K::Subject, 300), "S299");
    // Past the last row or column, and the headings, hold nothing.
    cross->CrossCellSet(first, 401, 1);
    // Writes past the last column or into the heading row must be dropped without an error, like
    // the one past the last row.
    cross->CrossCellSet(first, 1, 301);
    cross->CrossCellSet(first, 0, 1);
    EXPECT_EQ(cross->CrossCellGet(401, 1), kNone);
    EXPECT_EQ(cross->CrossCellGet(1, 301), kNone);
    EXPECT_EQ(cross->CrossCellGet(400, 0), kNone);
    EXPECT_EQ(cross->Abbreviation(K::Subject, 301), "");
    // Entities of every slot of their table get a place (subject names
    // beyond 1000 as well).
    for (int i = 300; i < 1200; ++i)
        subjects.push_back(Subject(("S" + std::to_string(i)).c_str()));
    // Subject index 1199 becomes column 1200 and teacher index 5 becomes row 6, the cell read back
    // below.
    const int32_t high = Line(subjects[1199], g, teachers[5]);
    Axes(teachers, {g}, subjects);
    ASSERT_TRUE(cross->ChooseColumns(K::Subject));
    EXPECT_EQ(cross->CrossCellGet(6, 1200), high);
}

TEST_F(CrossFixture, AxisListsKeepRecordsInUseOnceAndAnAxisNeverShowsTheOtherAxisKind)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A");
    // The list names the same teacher three times, mixed with a negative number and two indexes
    // for which no teacher was made. One entry is left.
    cross->SetOrder(K::Teacher, {t, t, 29998, -1, 999, t});
    EXPECT_EQ(cross->Order(K::Teacher), std::vector<int32_t>{t});
    Axes({t}, {g}, {});
    // Groups are already across, so the choice is refused and the rows stay as they were.
    EXPECT_FALSE(cross->ChooseRows(K::Group));
    EXPECT_EQ(cross->RowKind(), K::Teacher);
    EXPECT_FALSE(cross->ChooseColumns(K::Teacher));
    EXPECT_EQ(cross->ColumnKind(), K::Group);
    // Subjects are on neither axis and may take the rows. With groups still across, the teacher
    // becomes the third kind, shown inside the cells.
    EXPECT_TRUE(cross->ChooseRows(K::Subject));
    EXPECT_EQ(cross->ThirdKind(), K::Teacher);
}

TEST_F(CrossFixture, TheHighestLineShowsAndOtraAsigStepsThroughTheLinesOfTheCell)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), s = Subject("MAT"), s2 = Subject("LEN");
    const int32_t low = Line(s, g, t), other = Line(s2, b->Group("1B"), t), high = Line(s, g, t);
    Axes({t}, {g, 1}, {s, s2});
    ASSERT_EQ(cross->CrossCellGet(1, 1), high);
    EXPECT_EQ(cross->CrossCellGet(1, 2), other);
    Select(1, 1);
    EXPECT_EQ(cross->Current(), (CrossCell{1, 1}));
    EXPECT_EQ(cross->LinesOfCell(1, 1), 2);
    EXPECT_EQ(cross->Colours(1, 1), kCrossHiddenLines);
    // With two lines in the cell the steps go from 2 to 0 and then wrap round to 2.
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 1), low);
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 1), high);

    // A cell whose line is the only one: "Otra Asig." empties it and shows
    // it again; empty and current it is grey with yellow text.
    Select(1, 2);
    // With a single line the empty state is one of the steps: the line, nothing, then the line
    // again.
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 2), kNone);
    EXPECT_EQ(cross->Colours(1, 2), kCrossHiddenLines);
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 2), other);
}

TEST_F(CrossFixture, OtraAsigWithoutAnyLineFindsNone)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A");
    Axes({t}, {g}, {});
    ASSERT_EQ(m.SubjectAssignmentCount, 0);
    // With no line in the model the search for another one must still come to an end and leave the
    // cell empty.
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 1), kNone);
    // An empty axis: no data cell, nothing to step or make.
    Axes({}, {g}, {});
    // Row 0, column 0 stands for no current cell. A commit there gives None and not Refused, as
    // there is nowhere to put a line.
    EXPECT_EQ(cross->Current(), (CrossCell{0, 0}));
    cross->OtherLine();
    EXPECT_EQ(cross->Commit(CrossPanel{.subject = "MAT"}), CrossEdit::None);
}

TEST_F(CrossFixture, TheUndeterminedTeachersLinesShowOnlyWithoutATeacherAxis)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), s = Subject("EF");
    // A line with several teachers has no single row on a teacher axis, so it stays out of the
    // matrix while teachers are shown there.
    const int32_t star = Line(s, g, kSeveral);
    Axes({t}, {g}, {s});
    EXPECT_EQ(cross->CrossCellGet(1, 1), kNone);
    // Once subjects replace teachers on the rows, subject and group are enough to place the line,
    // and the teacher appears as the asterisk in the cell.
    ASSERT_TRUE(cross->ChooseRows(K::Subject));
    EXPECT_EQ(cross->CrossCellGet(1, 1), star);
    EXPECT_EQ(cross->CellText(1, 1), "*");
}

TEST_F(CrossFixture, TheLinesOfTheCurrentLinesConnectionTurnBlack)
{
    const int32_t t = b->Teacher("ANA"), t2 = b->Teacher("EVA"), g = b->Group("1A"), s = Subject("REL");
    const int32_t s2 = Subject("VAL");
    // The lines sit at row 1 column 1, row 2 column 1, and row 2 column 2. The first two share
    // connection 7, and the third has none.
    const int32_t a = Line(s, g, t), c = Line(s2, g, t2), lone = Line(s, b->Group("1B"), t2);
    m.SubjectAssignments[a].NCON = m.SubjectAssignments[c].NCON = 7;
    m.Connections[7].backgroundColour = 0x00FF00;
    m.Connections[7].fontColour = 0x0000FF;
    m.SubjectNames[s].COLORFONDO = 0x123456;
    m.SubjectNames[s].COLORFUENT = 0x654321;
    Axes({t, t2}, {g, 1}, {s, s2});
    Select(2, 2);
    ASSERT_EQ(cross->CurrentLine(), lone);
    // The line's subject has colours of its own, but those of the connection win while the cell is
    // not linked to the current line.
    EXPECT_EQ(cross->Colours(1, 1), (CrossColours{0x00FF00, 0x0000FF}));
    // The current cell gets the linked colours even though its line belongs to no connection.
    EXPECT_EQ(cross->Colours(2, 2), kCrossLinked);
    Select(1, 1);
    // Now the current line is in connection 7, so its partner in row 2 changes with it, while the
    // unconnected line goes back to its subject's colours.
    EXPECT_EQ(cross->Colours(1, 1), kCrossLinked);
    EXPECT_EQ(cross->Colours(2, 1), kCrossLinked);
    EXPECT_EQ(cross->Colours(2, 2), (CrossColours{0x123456, 0x654321}));
    EXPECT_EQ(cross->Colours(1, 2), CrossColours{});
}

// ---- The panel and its commit -------------------------------------------------------------------

TEST_F(CrossFixture, NuevaAsigMakesASecondLineInTheFirstFreeSlotFromAClearedRecord)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), s = Subject("MAT"), s2 = Subject("LEN");
    const int32_t first = Line(s, g, t);
    // Slot 1 is free though it still names a subject: freeness is the ID.
    const int32_t used = Line(s2, b->Group("1B"), t);
    const int32_t freed = Line(s2, b->Group("1C"), t);
    // The three lines are numbers 0, 1 and 2, and clearing the id frees number 2 while its other
    // fields keep their old contents. The new line must land there.
    m.SubjectAssignments[freed].id = kNone;
    // Filled with zero characters so that the check for dots further down proves the record was
    // reset before use.
    m.SubjectAssignments[freed].grid.fill('\0');
    (void)used;
    Axes({t}, {g}, {s, s2});
    Select(1, 1);
    // Empties the cell on screen without removing its line from the model. Teacher and group are
    // fixed by the cell, so only the subject remains to be typed.
    cross->NewLine();
    EXPECT_EQ(cross->CrossCellGet(1, 1), kNone);
    const CrossPanel empty = cross->Panel();
    EXPECT_EQ(empty.teacher, "ANA");
    EXPECT_EQ(empty.group, "1A");
    EXPECT_EQ(empty.subject, "");
    EXPECT_TRUE(cross->LookupEditable(K::Subject));
    EXPECT_FALSE(cross->LookupEditable(K::Teacher));

    CrossPanel p = empty;
    p.subject = "LEN";
    p.hours = "2";
    p.sessions = "11";
    // Both counters start from zero so that the commit's own increase can be read below.
    dm->EditsPendingCheck = dm->EditsPendingRebuild = 0;
    ASSERT_EQ(cross->Commit(p), CrossEdit::Changed);
    EXPECT_EQ(cross->CrossCellGet(1, 1), freed);
    const SubjectAssignment& a = m.SubjectAssignments[freed];
    EXPECT_EQ(a.id, freed);
    EXPECT_EQ(TextOf(a.ASIG), "LEN");
    EXPECT_EQ(TextOf(a.PROF), "ANA");
    EXPECT_EQ(TextOf(a.GRUP), "1A");
    EXPECT_EQ(a.subjectName, s2);
    EXPECT_EQ(a.teacher, t);
    EXPECT_EQ(a.group, g);
    EXPECT_EQ(TextOf(a.NHORAS), "2");
    EXPECT_EQ(a.NCON, kNone);
    EXPECT_TRUE(std::all_of(a.grid.begin(), a.grid.end(), [](char c) { return c == '.'; }));
    EXPECT_EQ(dm->EditsPendingCheck, 1);
    EXPECT_EQ(dm->EditsPendingRebuild, 1);
    // The earlier line is still in the cell beside the new one, and stepping on brings it back.
    EXPECT_EQ(cross->LinesOfCell(1, 1), 2);
    cross->OtherLine();
    EXPECT_EQ(cross->CrossCellGet(1, 1), first);
}

TEST_F(CrossFixture, TheCommitStoresThePanelsNumbersAndRefusesWhatNamesNothing)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), s = Subject("MAT");
    const int32_t line = Line(s, g, t);
    m.SubjectAssignments[line].NALUM = 25;
    m.SubjectAssignments[line].NCON = 4;
    Axes({t}, {g}, {s});
    Select(1, 1);
    CrossPanel p = cross->Panel();
    // The panel shows set numbers as text, and a flexible connection that was never set as an
    // empty field.
    EXPECT_EQ(p.pupils, "25");
    EXPECT_EQ(p.connection, "4");
    EXPECT_EQ(p.flexible, "");

    struct Case {
        const char* pupils;
        const char* connection;
        int16_t nalum, ncon;
    };
    // An empty pupil field stores 0, while an empty connection and a connection of 0 both store
    // kNone. 999 is the highest connection number accepted.
    for (const Case& c : {Case{"", "", 0, kNone}, Case{"30", "0", 30, kNone}, Case{"7", "999", 7, 999}}) {
        p.pupils = c.pupils;
        p.connection = c.connection;
        cross->Commit(p);
        EXPECT_EQ(m.SubjectAssignments[line].NALUM, c.nalum) << c.pupils;
        EXPECT_EQ(m.SubjectAssignments[line].NCON, c.ncon) << c.connection;
    }

    // Refused: a connection past 999, a level past 20, a subject that names
    // nothing. The lines stay as they were; the status line says why.
    const std::vector<SubjectAssignment> before = Lines(m);
    for (auto change : std::initializer_list<void (*)(CrossPanel&)>{
             [](CrossPanel& q) { q.connection = "1000"; }, [](CrossPanel& q) { q.level = "21"; },
             [](CrossPanel& q) { q.subject = "XYZ"; }}) {
        // Each case starts from a fresh panel with one wrong field, and the status list is
        // emptied, so the single message counted belongs to this refusal.
        CrossPanel q = cross->Panel();
        change(q);
        status.status.clear();
        EXPECT_EQ(cross->Commit(q), CrossEdit::Refused);
        EXPECT_EQ(status.status.size(), 1u);
        EXPECT_EQ(Lines(m), before);
    }
    // A new line for a name that names nothing: nothing made.
    cross->NewLine();
    CrossPanel q = cross->Panel();
    q.subject = "XYZ";
    EXPECT_EQ(cross->Commit(q), CrossEdit::Refused);
    EXPECT_EQ(Lines(m), before);
    // After the refusal the cell is still empty, waiting for the new line, and has not gone back
    // to the old one.
    EXPECT_EQ(cross->CrossCellGet(1, 1), kNone);
}

TEST_F(CrossFixture, WithEverySlotTakenANewLineIsRefusedAndNothingChanges)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), g2 = b->Group("1B"), s = Subject("MAT");
    // Fills every slot with lines of group 1B, which leaves the cell of 1A empty but no slot free
    // for a line in it.
    const int32_t limit = SubjectLineSlots(m);
    for (int32_t i = 0; i < limit; ++i)
        Line(s, g2, t);
    Axes({t}, {g}, {s});
    Select(1, 1);
    ASSERT_EQ(cross->CurrentLine(), kNone);
    const std::vector<SubjectAssignment> before = Lines(m);
    const int32_t count = m.SubjectAssignmentCount;
    CrossPanel p = cross->Panel();
    p.subject = "MAT";
    EXPECT_EQ(cross->Commit(p), CrossEdit::Refused);
    ASSERT_EQ(status.status.size(), 1u);
    EXPECT_EQ(Lines(m), before);
    EXPECT_EQ(m.SubjectAssignmentCount, count);
    // Paste likewise.
    Select(1, 1);
    // Adds 1B, group index 1, as a second column so that there is a line to copy. Pasting it into
    // column 1 would need a free slot.
    cross->SetOrder(K::Group, {g, 1});
    cross->Build();
    Select(1, 2);
    cross->CopyCell();
    Select(1, 1);
    EXPECT_EQ(cross->PasteCell(), CrossEdit::Refused);
    EXPECT_EQ(Lines(m), before);
}

// ---- Dragging -------------------------------------------------------------------------------------------

TEST_F(CrossFixture, ADraggedLineTakesTheTargetsColumnEntityAndAFreeSlot)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), g2 = b->Group("1B"), s = Subject("MAT");
    const int32_t spare = Line(s, g2, t);
    m.SubjectAssignments[spare] = EmptySubjectAssignment(); // a free slot below the moved line
    // The freed slot is number 0 and this line is number 1. The drag stores the line in slot 0 and
    // frees slot 1, so a moved line can change its number.
    const int32_t moved = Line(s, g, t);
    m.SubjectAssignments[moved].NALUM = 12;
    Axes({t}, {g, g2}, {s});
    // While a release is still to be ignored, a press starts no drag. The release that follows
    // ends this state, and the second press works as usual.
    cross->IgnoreNextRelease();
    cross->Press(CrossCell{1, 1}, true); // ignored: the first release only ends that state
    EXPECT_FALSE(cross->Dragging());
    cross->Release(CrossCell{1, 1});
    cross->Press(CrossCell{1, 1}, true);
    ASSERT_TRUE(cross->Dragging());
    ASSERT_EQ(cross->Release(CrossCell{1, 2}), CrossEdit::Changed);
    EXPECT_EQ(cross->CrossCellGet(1, 1), kNone);
    EXPECT_EQ(cross->CrossCellGet(1, 2), spare);
    // The selection follows the line to the target cell.
    EXPECT_EQ(cross->Current(), (CrossCell{1, 2}));
    const SubjectAssignment& a = m.SubjectAssignments[spare];
    EXPECT_EQ(a.id, spare);
    EXPECT_EQ(TextOf(a.GRUP), "1B");
    // The group's index changes together with its abbreviation, and the fields the target cell
    // does not decide, such as the 12 pupils, come along.
    EXPECT_EQ(a.group, g2);
    EXPECT_EQ(TextOf(a.PROF), "ANA");
    EXPECT_EQ(a.NALUM, 12);
    EXPECT_EQ(m.SubjectAssignments[moved].id, kNone);
    // The line stays where it went whatever axes come next.
    ASSERT_TRUE(cross->ChooseRows(K::Subject));
    EXPECT_EQ(cross->CrossCellGet(1, 2), spare);
}

TEST_F(CrossFixture, AReleaseOnTheOriginOrOutsideTheTableMovesNothing)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), g2 = b->Group("1B"), s = Subject("MAT");
    Line(s, g, t);
    Axes({t}, {g, g2}, {s});
    const std::vector<SubjectAssignment> before = Lines(m);
    cross->Press(CrossCell{1, 1}, true);
    // A release on the origin counts as a plain click and gives None. One outside the table,
    // passed as nullopt, is a failed move: Refused, with a status message.
    EXPECT_EQ(cross->Release(CrossCell{1, 1}), CrossEdit::None);
    cross->Press(CrossCell{1, 1}, true);
    EXPECT_EQ(cross->Release(std::nullopt), CrossEdit::Refused);
    EXPECT_EQ(status.status.size(), 1u);
    EXPECT_EQ(Lines(m), before);
    EXPECT_EQ(cross->Current(), (CrossCell{1, 1}));
    // A cell only partly in view, or without a line, starts no drag.
    cross->Press(CrossCell{1, 1}, false);
    EXPECT_FALSE(cross->Dragging());
    cross->Press(CrossCell{1, 2}, true);
    EXPECT_FALSE(cross->Dragging());
    // With no drag under way, a release on a cell that holds a line gives None.
    EXPECT_EQ(cross->Release(CrossCell{1, 1}), CrossEdit::None);
    EXPECT_EQ(Lines(m), before);
}

// ---- The cell clipboard -----------------------------------------------------------------------------------

TEST_F(CrossFixture, CutPasteCopyAndDeleteOfCells)
{
    const int32_t t = b->Teacher("ANA"), g = b->Group("1A"), g2 = b->Group("1B"), s = Subject("MAT");
    const int32_t a = Line(s, g, t), twin = Line(s, g, t);
    m.SubjectAssignments[twin].NALUM = 9;
    Axes({t}, {g, g2}, {s});
    Select(1, 1);
    ASSERT_EQ(cross->CurrentLine(), twin);
    // The cut frees slot 1, so the first paste below goes into slot 1 again and the second into
    // slot 2.
    ASSERT_EQ(cross->CutCell(), CrossEdit::Changed);
    EXPECT_TRUE(cross->ClipboardHoldsLine());
    EXPECT_EQ(m.SubjectAssignments[twin].id, kNone);
    EXPECT_EQ(cross->CrossCellGet(1, 1), a); // the cell shows the other line of the cell
    Select(1, 2);
    ASSERT_EQ(cross->PasteCell(), CrossEdit::Changed);
    EXPECT_EQ(cross->CurrentLine(), twin); // the first free slot
    EXPECT_EQ(TextOf(m.SubjectAssignments[twin].GRUP), "1B");
    EXPECT_EQ(m.SubjectAssignments[twin].NALUM, 9);
    ASSERT_EQ(cross->PasteCell(), CrossEdit::Changed); // the clipboard keeps its line
    EXPECT_EQ(cross->CurrentLine(), 2);

    // Copy of an empty cell empties the clipboard.
    cross->NewLine();
    cross->CopyCell();
    EXPECT_FALSE(cross->ClipboardHoldsLine());
    cross->OtherLine();
    cross->CopyCell();
    EXPECT_TRUE(cross->ClipboardHoldsLine());
    // Delete empties the clipboard and frees the line.
    const int32_t shown = cross->CurrentLine();
    ASSERT_EQ(cross->DeleteCell(), CrossEdit::Changed);
    EXPECT_FALSE(cross->ClipboardHoldsLine());
    EXPECT_EQ(m.SubjectAssignments[shown].id, kNone);
    EXPECT_EQ(cross->PasteCell(), CrossEdit::None);
}

// ---- The page in the frame ---------------------------------------------------------------------------------

struct CrossPageTest : FrameTest {
    // Adds nothing to GridAccess. It is here because LineCommands takes one by reference, and it
    // must live as long as the commands do.
    struct NoGrid : GridAccess {} grid;
    std::unique_ptr<LineCommands> commands;

    void StartOnCrossTable()
    {
        StartWithExample();
        m.PrGrAs = 1;
        commands = std::make_unique<LineCommands>(*core, grid);
        // The handlers are installed before the page is shown, so the edit commands can already
        // answer for the cross table.
        commands->InstallHandlers();
        core->ChangePage(DataPage::PGA);
    }
    void TearDown() override
    {
        // The commands were built on the core, so they go before the base teardown.
        commands.reset();
        FrameTest::TearDown();
    }
    CrossTable& Cross() { return core->Cross(); }
};

TEST_F(CrossPageTest, ShowingThePageStartsWithTeachersByGroupsAndTheCommandsFollowTheCell)
{
    StartOnCrossTable();
    CrossTable& x = Cross();
    EXPECT_EQ(x.RowKind(), K::Teacher);
    EXPECT_EQ(x.ColumnKind(), K::Group);
    EXPECT_EQ(x.Rows(), 45);
    EXPECT_EQ(x.Columns(), 20);
    // Changes the rows, then leaves the page and returns, to show that each display starts again
    // with teachers down. Showing the page also arms the ignored release.
    x.ChooseRows(K::Subject);
    core->ChangePage(DataPage::Asig);
    core->ChangePage(DataPage::PGA);
    EXPECT_EQ(x.RowKind(), K::Teacher);
    EXPECT_TRUE(x.IgnoringRelease());

    // A cell with a line: cut, copy and delete; paste only with a line held.
    x.Release(std::nullopt);
    // Cells count from 1, so 0 means not found yet, and both loops stop at the first cell with a
    // line.
    int32_t row = 0, column = 0;
    for (int32_t r = 1; r <= x.Rows() && !row; ++r)
        for (int32_t c = 1; c <= x.Columns() && !row; ++c)
            if (x.CrossCellGet(r, c) != kNone)
                row = r, column = c;
    ASSERT_GT(row, 0);
    x.Press(CrossCell{row, column}, true);
    x.Release(CrossCell{row, column});
    using C = EditCommand;
    EXPECT_TRUE(core->Commands().Enabled(C::Cut));
    EXPECT_TRUE(core->Commands().Enabled(C::Delete));
    EXPECT_FALSE(core->Commands().Enabled(C::Paste));
    EXPECT_FALSE(core->Commands().Enabled(C::Insert));
    ASSERT_TRUE(core->Commands().Run(C::Copy));
    EXPECT_TRUE(core->Commands().Enabled(C::Paste));
    // The cell is now shown empty, which disables Cut, while the copied line stays on the
    // clipboard for the paste.
    x.NewLine();
    EXPECT_FALSE(core->Commands().Enabled(C::Cut));
    // Counted after NewLine, so the paste has to add exactly one line and the delete has to take
    // that one away again.
    const int32_t before = x.LinesOfCell(row, column);
    ASSERT_TRUE(core->Commands().Run(C::Paste));
    EXPECT_EQ(x.LinesOfCell(row, column), before + 1);
    ASSERT_TRUE(core->Commands().Run(C::Delete));
    EXPECT_EQ(x.LinesOfCell(row, column), before);
    // Delete empties the clipboard as well, so there is nothing left to paste.
    EXPECT_FALSE(core->Commands().Enabled(C::Paste));
}

TEST_F(CrossPageTest, ALineEnteredInTheCrossTableReachesAsigDbfTheModelAndAGeneration)
{
    StartOnCrossTable();
    CrossTable& x = Cross();
    x.Release(std::nullopt);
    // The group and the teacher with the fewest hours, and a cell of theirs
    // without a line.
    int32_t row = 0, column = 0;
    // The first row is taken to begin with and replaced only by a strictly smaller load, so a tie
    // keeps the earlier one. The columns are searched in the same way.
    for (int32_t r = 1; r <= x.Rows(); ++r)
        if (!row || TeacherLoad(m, x.EntityAt(K::Teacher, r)) < TeacherLoad(m, x.EntityAt(K::Teacher, row)))
            row = r;
    for (int32_t c = 1; c <= x.Columns(); ++c)
        if (!column || GroupLoad(m, x.EntityAt(K::Group, c)) < GroupLoad(m, x.EntityAt(K::Group, column)))
            column = c;
    ASSERT_GT(row, 0);
    ASSERT_GT(column, 0);
    // The group's load must be below the number of cells in the week, or the generation at the end
    // could have no room for the new session.
    ASSERT_LT(GroupLoad(m, x.EntityAt(K::Group, column)), 2 * m.Days * m.Periods);
    const std::string teacher = x.Abbreviation(K::Teacher, row), group = x.Abbreviation(K::Group, column);
    x.Press(CrossCell{row, column}, true);
    x.Release(CrossCell{row, column});
    // Starts a new line even if the chosen cell already holds one, so the commit adds a line and
    // changes none.
    x.NewLine();
    CrossPanel p = x.Panel();
    EXPECT_EQ(p.teacher, teacher);
    EXPECT_EQ(p.group, group);
    p.subject = "TUT";
    p.hours = "1";
    p.sessions = "1";
    ASSERT_EQ(x.Commit(p), CrossEdit::Changed);
    // The line's number is also its ID in the table, and it is kept here to find the record and
    // later its sessions.
    const int32_t line = x.CurrentLine();
    ASSERT_NE(line, kNone);

    core->ChangePage(DataPage::Asig);
    // Moving to the subject page and finding the ID there shows that the line reached the table
    // and not just the model.
    ASSERT_TRUE(GoTo(dm->TablaAsig, "ID", std::to_string(line)));
    EXPECT_EQ(FieldText(dm->TablaAsig, "PROF"), teacher);
    EXPECT_EQ(FieldText(dm->TablaAsig, "GRUP"), group);
    EXPECT_EQ(FieldText(dm->TablaAsig, "ASIG"), "TUT");
    const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(line)];
    EXPECT_EQ(a.teacher, x.EntityAt(K::Teacher, row));
    EXPECT_EQ(a.group, x.EntityAt(K::Group, column));
    EXPECT_EQ(a.subjectName, FindSubjectName(m, "TUT", -1));

    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    int sessions = 0, placed = 0;
    // LastSession is the index of the last session in use, so the loop includes it.
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.assignment == line) {
            ++sessions;
            // A cell number of 0 or more means the session was placed. One hour in one session
            // must give exactly one session, and it must be placed.
            placed += s.cell >= 0;
        }
    }
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(placed, 1);
}

} // namespace
} // namespace zw::test
