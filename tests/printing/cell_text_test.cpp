/*
 * Checks the text made for one timetable cell, both as padded clipboard text and as separate
 * captions for the overview. Each test builds a small school, places sessions in it, chooses the
 * layout's element codes and compares the text together with the result code. A result of 1 means
 * the line has text, -1 that the resource has no session on that line, and -2 that the cell is
 * free or that groups are accumulated and the line is not the first. Times count in half slots,
 * two to a period.
 */
#include <gtest/gtest.h>

#include "printing/cell_text.h"
#include "printing/printing_fixture.h"

namespace zw {
namespace {

using test::PrintingSchool;

// The clipboard text of line `line` of the cell (day, period) of the view.
int Compose(const Model& m, const TimetableView& v, int day, int period, int line, std::string& out,
            bool firstHalf = true)
{
    DaySessionTable t;
    BuildDaySessionTable(m, ViewTable(m, v.viewKind), v.resourceIndex, day, false, t);
    // Half slot within the day, counted from 0: period 1 gives 0 and 1, and the second half of
    // period 2 gives 3.
    const int h = (period - 1) * 2 + (firstHalf ? 0 : 1);
    return ComposeClipboardCellText(m, v, t, firstHalf, t.at[0][static_cast<size_t>(h)], out, '\t', " ", line,
                                    period, day);
}

TEST(ClipboardCellText, ElementsAreCutAndPaddedToTheirWidths)
{
    PrintingSchool s;
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA");
    const int32_t line = s.b.Assignment("MAT", g, t, kNone);
    s.Place(line, 0);
    // Only NOMBRE and ABREV8 are overwritten, so As4 still gives MAT while As40 and As8 show the
    // new texts.
    SubjectName& subject = s.m.SubjectNames[static_cast<size_t>(s.m.SubjectAssignments[0].subjectName)];
    CopyText(subject.NOMBRE, std::string(50, 'N'));
    CopyText(subject.ABREV8, "ABCDEFGHIJ");

    // An element is padded to its width and a separator goes between elements, not after the last:
    // MAT fills 10 places and the separator makes 8 spaces before 1A, but As4 alone has 7 before
    // the tab.
    struct Case {
        std::initializer_list<const char*> codes;
        std::string expected;
    } cases[] = {
        {{"As4", "Gr"}, "MAT" + std::string(8, ' ') + "1A" + std::string(8, ' ') + "\t"},
        {{"as4"}, "MAT" + std::string(7, ' ') + "\t"},             // codes ignore case
        {{"As40"}, std::string(40, 'N') + "\t"},                    // cut at 40
        {{"As8", "Gr"}, "ABCDEFGH" + std::string(3, ' ') + "1A" + std::string(8, ' ') + "\t"},  // 8 in 10
        {{"Con", "Edif"}, std::string(4, ' ') + std::string(2, ' ') + "\t"},   // no connection, no building
        {{"Dura"}, "[60m]\t"},
        {{"Hora", "Pref"}, "08:00 .\t"},
        {{"HorD", "Xyz", "."}, "\t"},                               // ignored codes write nothing
        {{"Pr4", "Au4", "Gru"}, "ANA" + std::string(8, ' ') + "A \t"},  // no room: nothing at all
    };
    for (const Case& c : cases) {
        // Layout is called anew for each case, so the codes of one case do not carry over into the
        // next.
        TimetableView v{ViewTeacher, t, &s.Layout(ViewTeacher, c.codes)};
        std::string out;
        ASSERT_EQ(Compose(s.m, v, 0, 1, 0, out), 1);
        EXPECT_EQ(out, c.expected) << *c.codes.begin();
    }
}

TEST(ClipboardCellText, LinesWalkTheSessionsOfTheResourceAndAccumulatedModeJoinsGroups)
{
    PrintingSchool s;
    const int32_t ga = s.Group("1A", "A"), gb = s.Group("1B", "B"), t = s.b.Teacher("ANA");
    const int32_t la = s.b.Assignment("MAT", ga, t, kNone), lb = s.b.Assignment("MAT", gb, t, kNone);
    s.m.SubjectAssignments[static_cast<size_t>(la)].NALUM = 20;
    s.m.SubjectAssignments[static_cast<size_t>(lb)].NALUM = 12;
    // Both groups have the same teacher at the same time, so the teacher's cell has two lines and
    // a group's cell has one.
    const int32_t ring = s.b.Ring({{la, 2, 0, 0}, {lb, 2, 0, 0}});
    ASSERT_EQ(PlaceRing(s.m, ring, 0), 1);

    // The lines follow the ring from the session the teacher's grid holds.
    const bool aFirst = s.m.Teachers.Occ(static_cast<size_t>(t), 0, 0) == ring;
    CellLayout& layout = s.Layout(ViewTeacher, {"Gr", "NAI"});
    TimetableView v{ViewTeacher, t, &layout};
    std::string out;
    ASSERT_EQ(Compose(s.m, v, 0, 1, 0, out), 1);
    EXPECT_EQ(out, aFirst ? "1A         20 \t" : "1B         12 \t");
    ASSERT_EQ(Compose(s.m, v, 0, 1, 1, out), 1);
    EXPECT_EQ(out.substr(0, 2), aFirst ? "1B" : "1A");
    // The ring has only two sessions, so a third line finds none.
    EXPECT_EQ(Compose(s.m, v, 0, 1, 2, out), -1);

    layout.AccumulateGroups = 1;
    // This refills the layout v already points to, and AccumulateGroups stays set. The one line
    // left joins the group names in ring order and adds up the pupils, 20 + 12 = 32.
    s.Layout(ViewTeacher, {"Gru", "NAI"});
    ASSERT_EQ(Compose(s.m, v, 0, 1, 0, out), 1);
    EXPECT_EQ(out, std::string(aFirst ? "A,B" : "B,A") + std::string(8, ' ') + "32 \t");
    EXPECT_EQ(Compose(s.m, v, 0, 1, 1, out), -2);

    // A group's timetable is not accumulated.
    TimetableView group{ViewGroup, gb, &s.Layout(ViewGroup, {"Gr"})};
    ASSERT_EQ(Compose(s.m, group, 0, 1, 0, out), 1);
    EXPECT_EQ(out, "1B" + std::string(8, ' ') + "\t");
    EXPECT_EQ(Compose(s.m, group, 0, 1, 1, out), -1);
}

TEST(ClipboardCellText, NegativeSessionAndUnchosenStarTeacher)
{
    PrintingSchool s;
    const int32_t g = s.Group("1A", "A");
    // With kSeveral there is no single teacher to name, so the teacher and department codes write
    // nothing, not even padding or a separator, and the line begins with the subject.
    const int32_t line = s.b.Assignment("MAT", g, kSeveral, kNone);
    s.Place(line, 0);
    TimetableView v{ViewGroup, g, &s.Layout(ViewGroup, {"Pr4", "Pr40", "Dep", "As4"})};
    DaySessionTable t;
    BuildDaySessionTable(s.m, s.m.Groups, g, 0, false, t);
    std::string out;
    // Called directly, because Compose takes the session from the table and could not pass -1 for
    // an occupied cell.
    EXPECT_EQ(ComposeClipboardCellText(s.m, v, t, true, -1, out, '\t', " ", 0, 1, 0), -2);
    ASSERT_EQ(Compose(s.m, v, 0, 1, 0, out), 1);
    EXPECT_EQ(out, "MAT" + std::string(7, ' ') + "\t");
}

TEST(ClipboardCellText, SecondHalfReadsTheOddHalfSlotOfItsDay)
{
    PrintingSchool s;
    s.m.MediasHoras = 1;
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA");
    const int32_t line = s.b.Assignment("MAT", g, t, kNone);
    PreferenceGrid& grid = s.m.Teachers[static_cast<size_t>(t)].grid;
    TimetableView v{ViewTeacher, t, &s.Layout(ViewTeacher, {"Pref", "Hora", "Dura"})};
    // The second half of period 1 on Monday and on Wednesday, each day's
    // cell with its own condition.
    const int dayLength = 2 * s.m.Periods;
    // Different codes on the two days show that the day counts in the lookup: a grid read by the
    // slot within the day alone would find Monday's p on Wednesday too.
    for (const auto& [day, code] : {std::pair{0, 'p'}, std::pair{2, 'x'}}) {
        SCOPED_TRACE(day);
        // The grid runs through the week in half slots, so Monday's cell is 1 and Wednesday's is 2
        // * dayLength + 1. Compose works out the same slot 1 within the day.
        const int cell = day * dayLength + 1;
        s.Place(line, cell, 1);
        grid[static_cast<size_t>(cell)] = code;
        std::string out;
        ASSERT_EQ(Compose(s.m, v, day, 1, 0, out, false), 1);
        // Half a period after 08:00, and 30 minutes long because the session was placed with a
        // length of one half slot.
        EXPECT_EQ(out, std::string(1, code) + " 08:30 [30m]\t");
    }
}

} // namespace
} // namespace zw

namespace zw {
namespace {

TEST(OverviewCellText, WholeTextsAndTheResultsOfALine)
{
    test::PrintingSchool s;
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), other = s.b.Teacher("BEA");
    const int32_t session = s.Place(s.b.Assignment("MATEMATICAS", g, t, kNone), 0);
    // Half slot 2 is the first half of period 2 on the first day, which the session at slot 0
    // leaves free.
    s.m.Teachers[static_cast<size_t>(t)].grid[2] = 'p';
    CopyText(s.m.SubjectNames[static_cast<size_t>(s.m.Sessions[static_cast<size_t>(session)].subjectName)].NOMBRE,
             std::string(50, 'N'));
    CellLayout& layout = s.Layout(ViewAllTeachers, {"As40", "Dura", "HorD", "Pref"});
    std::array<std::string, CellElementSlots> captions;

    ASSERT_EQ(FillOverviewCell(s.m, {ViewAllTeachers, t, &layout}, session, 0, 0, 0, captions), 1);
    EXPECT_EQ(captions[0], std::string(50, 'N'));   // whole, not cut to 40
    EXPECT_EQ(captions[1], "[60m]");
    // An element that writes nothing keeps its place, so a caption's position matches its code's
    // position in the layout.
    EXPECT_EQ(captions[2], "");
    EXPECT_EQ(captions[3], ".");
    // The session exists, but this teacher does not take part in it.
    EXPECT_EQ(FillOverviewCell(s.m, {ViewAllTeachers, other, &layout}, session, 0, 0, 0, captions), -1);
    // A free cell shows its condition code alone, that day's.
    EXPECT_EQ(FillOverviewCell(s.m, {ViewAllTeachers, t, &layout}, -1, 0, 0, 2, captions), -2);
    EXPECT_EQ(captions[3], "p");
    // The subject text from the first call must be gone, since the same array is used again.
    EXPECT_EQ(captions[0], "");
    // Day 3, same half slot: three whole days of 2 * Periods slots, then 2 more.
    s.m.Teachers[static_cast<size_t>(t)].grid[static_cast<size_t>(3 * 2 * s.m.Periods + 2)] = 'x';
    EXPECT_EQ(FillOverviewCell(s.m, {ViewAllTeachers, t, &layout}, -1, 3, 0, 2, captions), -2);
    EXPECT_EQ(captions[3], "x");
    layout.AccumulateGroups = 1;
    EXPECT_EQ(FillOverviewCell(s.m, {ViewAllTeachers, t, &layout}, session, 0, 1, 0, captions), -2);
}

} // namespace
} // namespace zw
