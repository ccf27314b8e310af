#include <gtest/gtest.h>

#include "printing/clipboard.h"
#include "printing/printing_fixture.h"

namespace zw {
namespace {

using test::PrintingSchool;

TEST(ClipboardCopy, TwoDaysOnePeriodWithIdentifierAndHeaders)
{
    PrintingSchool s(2, 1);
    const int32_t ga = s.Group("1A", "A"), gb = s.Group("1B", "B"), t = s.b.Teacher("ANA");
    s.Place(s.b.Assignment("MAT", ga, t, kNone), 0);
    s.Place(s.b.Assignment("LEN", gb, t, kNone), 2);
    CopyText(s.m.PeriodTexts[0][0].secondLabel, "1a");
    CellLayout& layout = s.Layout(ViewTeacher, {"As4", "Gr"});
    layout.LineCount = 1;
    ClipboardOptions o;
    o.marks = false;
    o.identifier = o.dayHeader = o.hourHeader = true;
    const auto rows = ReportRowsFromModel(s.m, ResourceKind::Teacher);
    const std::string text = CopyTimetablesText(s.m, {ViewTeacher, t, &layout}, o, rows);
    EXPECT_EQ(text, "ANA\t\n"
                    "\tLUNES\tMARTES\n"
                    "1a\tMAT        1A        \tLEN        1B        \n"
                    "\t\n");

    // No current timetable: nothing at all.
    EXPECT_EQ(CopyTimetablesText(s.m, {ViewTeacher, -1, &layout}, o, rows), "");
}

TEST(ClipboardCopy, HalfPeriodsSplitTheLinesAndMarksFrameEachTimetable)
{
    PrintingSchool s(1, 1);
    s.m.MediasHoras = 1;
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA");
    s.Place(s.b.Assignment("MAT", g, t, kNone), 1, 1);
    CellLayout& layout = s.Layout(ViewTeacher, {"As4"});
    layout.LineCount = 3;
    ClipboardOptions o;   // marks on by default
    const std::string text =
        CopyTimetablesText(s.m, {ViewTeacher, t, &layout}, o, ReportRowsFromModel(s.m, ResourceKind::Teacher));
    // Two lines for the first half, one (holding the session) for the second.
    EXPECT_EQ(text, "ZINICIO\n\n\nMAT       \nZFIN\n\n");
}

// A cell with more sessions than the layout's lines keeps the lines, its
// last one ending with the count of those left out; a cell with as many
// sessions as lines, and every cell once the lines are enough, has no mark.
TEST(ClipboardCopy, AFullCellEndsItsLastLineWithWhatIsLeftOut)
{
    PrintingSchool s(2, 1);
    const int32_t g = s.Group("1A", "A");
    auto ring = [&](std::initializer_list<const char*> subjects, int cell) {
        std::vector<test::SchoolBuilder::Member> members;
        for (const char* subject : subjects)
            members.push_back({s.b.Assignment(subject, g, s.b.Teacher(subject), kNone)});
        ASSERT_EQ(PlaceRing(s.m, s.b.Ring(members), cell), 1);
    };
    ring({"ING", "EF"}, 0);                  // Monday: as many as two lines
    ring({"MAT", "LEN", "FRA"}, 2);          // Tuesday: one more
    CellLayout& layout = s.Layout(ViewGroup, {"As4"});
    ClipboardOptions o;
    o.marks = false;
    const auto rows = ReportRowsFromModel(s.m, ResourceKind::Group);
    const struct {
        int lineCount;
        std::string text;
    } cases[] = {
        {2, "EF        \tFRA       \n"
            "ING       \tMAT        +1\n"
            "\t\n"},
        {3, "EF        \tFRA       \n"
            "ING       \tMAT       \n"
            "\tLEN       \n"
            "\t\n"},
    };
    for (const auto& c : cases) {
        layout.LineCount = c.lineCount;
        EXPECT_EQ(CopyTimetablesText(s.m, {ViewGroup, g, &layout}, o, rows), c.text) << c.lineCount;
    }
    // The overview copy says it the same way.
    CellLayout& all = s.Layout(ViewAllGroups, {"As4"});
    all.LineCount = 2;
    EXPECT_EQ(CopyOverviewText(s.m, {ViewAllGroups, -1, &all}, o, rows), "1A\tEF        \tFRA       \t\n"
                                                                          "\tING       \tMAT        +1\t\n");
}

TEST(ClipboardCopy, RangeListAndFreeTexts)
{
    PrintingSchool s(1, 1);
    for (const char* name : {"T1", "T2", "T3", "T4", "T5", "A", "B"})
        s.b.Teacher(name);
    CellLayout& layout = s.Layout(ViewTeacher, {"As4"});
    layout.LineCount = 6;
    // A free text in teacher T2's first cell.
    s.m.CellTexts[0].cell = 0;
    s.m.CellTexts[0].teacher = 1;
    CopyText(s.m.CellTexts[0].lines[0], "uno");
    CopyText(s.m.CellTexts[0].lines[1], "dos");
    CopyText(s.m.CellTexts[0].line5, "cinco");
    s.m.CellTextCount = 1;
    const auto rows = ReportRowsFromModel(s.m, ResourceKind::Teacher);

    ClipboardOptions o;
    o.marks = false;
    o.identifier = true;
    auto idents = [&](const ClipboardOptions& opt) {
        std::string ids;
        const std::string text = CopyTimetablesText(s.m, {ViewTeacher, 0, &layout}, opt, rows);
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (!line.empty() && line[0] != '\t' && line.find('\t') == std::string::npos && line.size() < 3)
                ids += line + ";";
            at = end + 1;
        }
        return ids;
    };
    o.from = "2";
    o.to = "4";
    EXPECT_EQ(idents(o), "T2;T3;T4;");
    o.list = "T3, T4";     // the names are taken without the blanks around them
    EXPECT_EQ(idents(o), "T3;T4;");
    o.from = "x";
    o.list = "A,B";
    EXPECT_EQ(idents(o), "A;B;");

    // The free text of teacher T2's first cell, line by line; the sixth line is empty.
    ClipboardOptions plain;
    plain.marks = false;
    plain.list = "T2";
    EXPECT_EQ(CopyTimetablesText(s.m, {ViewTeacher, 1, &layout}, plain, rows), "uno\ndos\n\n\ncinco\n\n\n");
}

TEST(ClipboardCopy, DepartmentChoosesTheTeachersAsTheWeeklyPrintDoes)
{
    PrintingSchool s(1, 1);
    for (const char* name : {"T1", "T2", "T3"})
        s.b.Teacher(name);
    CopyText(s.m.Teachers[0].DEPART(), kDepartSize, "LENGUA");
    CopyText(s.m.Teachers[1].DEPART(), kDepartSize, "Ciencias  ");
    CopyText(s.m.Teachers[2].DEPART(), kDepartSize, "lengua");
    CellLayout& layout = s.Layout(ViewAllTeachers, {"As4"});
    layout.LineCount = 1;
    const auto rows = ReportRowsFromModel(s.m, ResourceKind::Teacher);
    auto firstColumn = [&](const ClipboardOptions& o) {
        std::string names;
        const std::string text = CopyOverviewText(s.m, {ViewAllTeachers, -1, &layout}, o, rows);
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
            names += text.substr(at, text.find('\t', at) - at) + ";";
        return names;
    };
    ClipboardOptions o;
    EXPECT_EQ(firstColumn(o), "T1;T2;T3;");
    o.department = "Lengua  ";            // letter case and trailing blanks do not count
    EXPECT_EQ(firstColumn(o), "T1;T3;");
    o.department = "CIENCIAS";
    EXPECT_EQ(firstColumn(o), "T2;");
    o.list = "T1";                        // every filter in force applies
    EXPECT_EQ(firstColumn(o), "");

    // Groups have no department: the choice does not filter them.
    const int32_t g = s.Group("1A", "A");
    CopyText(s.m.Groups[static_cast<size_t>(g)].DEPART(), kDepartSize, "X");
    CellLayout& groups = s.Layout(ViewAllGroups, {"As4"});
    groups.LineCount = 1;
    ClipboardOptions byDepartment;
    byDepartment.department = "LENGUA";
    EXPECT_EQ(CopyOverviewText(s.m, {ViewAllGroups, -1, &groups}, byDepartment,
                               ReportRowsFromModel(s.m, ResourceKind::Group)),
              "1A\t\t\n");
}

TEST(ClipboardCopy, LayoutFromALongerWeekCopiesTheWholeWeekAndStaysAsStored)
{
    PrintingSchool s(1, 3);
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA");
    s.Place(s.b.Assignment("MAT", g, t, kNone), 4);     // period 3
    CellLayout& layout = s.Layout(ViewTeacher, {"As4"});
    layout.LineCount = 1;
    ClipboardOptions o;
    o.marks = false;
    const auto rows = ReportRowsFromModel(s.m, ResourceKind::Teacher);
    struct Case {
        int first, last;
        const char* text;
    };
    for (const Case& c : {Case{3, 3, "MAT       \n\n"}, Case{4, 9, "\n\nMAT       \n\n"},
                          Case{2, 9, "\nMAT       \n\n"}, Case{3, 2, "MAT       \n\n"}}) {
        layout.FirstPeriod = c.first;
        layout.LastPeriod = c.last;
        EXPECT_EQ(CopyTimetablesText(s.m, {ViewTeacher, t, &layout}, o, rows), c.text) << c.first << ".." << c.last;
        EXPECT_EQ(layout.FirstPeriod, c.first);
        EXPECT_EQ(layout.LastPeriod, c.last);
    }
}

TEST(ClipboardCopy, OverviewStartsEachGroupWithItsAbbreviation)
{
    PrintingSchool s(1, 2);
    const int32_t ga = s.Group("1A", "A");
    s.Group("1B", "B");
    s.Place(s.b.Assignment("MAT", ga, kNone, kNone), 2);
    CellLayout& layout = s.Layout(ViewAllGroups, {"As4"});
    layout.LineCount = 2;
    ClipboardOptions o;
    o.dayHeader = o.hourHeader = true;
    CopyText(s.m.PeriodTexts[0][0].secondLabel, "P1");
    CopyText(s.m.PeriodTexts[0][2].secondLabel, "P2");
    const std::string text =
        CopyOverviewText(s.m, {ViewAllGroups, -1, &layout}, o, ReportRowsFromModel(s.m, ResourceKind::Group));
    EXPECT_EQ(text, "\tLUNES\t\n"
                    "\tP1\tP2\n"
                    "1A\t\tMAT       \t\n"
                    "\t\t\t\n"
                    "1B\t\t\t\n"
                    "\t\t\t\n");
}

// The lines of a cell are the sessions placed over it, and "+n" counts
// those of them the copy leaves out: a connection of two lines of two
// periods each and a third of one period, on Wednesday's first and second
// periods, gives three sessions in the first period and two in the second,
// each lesson once, never a piece of the other period.
TEST(ClipboardCopy, ACellCountsTheSessionsPlacedOverItOnce)
{
    PrintingSchool s(3, 2);
    const int32_t g = s.Group("2B", "B");
    const int32_t epv = s.b.Assignment("EPV", g, s.b.Teacher("DIB1"), kNone);
    const int32_t mus = s.b.Assignment("MUS", g, s.b.Teacher("MUS1"), kNone);
    const int32_t tec = s.b.Assignment("TEC", g, s.b.Teacher("TEC1"), kNone);
    ASSERT_EQ(PlaceRing(s.m, s.b.Ring({{epv, 2, 0, 0}, {epv, 2, 0, 1}, {mus, 2, 0, 0}, {mus, 2, 0, 1}, {tec, 2, 0, 0}}),
                        2 * 4),
              1);

    auto cell = [](const char* subject, const char* teacher) {
        std::string text = subject;
        text.resize(11, ' ');
        text += teacher;
        text.resize(21, ' ');
        return text;
    };
    ClipboardOptions o;
    o.marks = false;
    o.list = "2B";
    CellLayout& layout = s.Layout(ViewGroup, {"As4", "Pr4"});
    layout.LineCount = 2;
    const auto groups = ReportRowsFromModel(s.m, ResourceKind::Group);
    EXPECT_EQ(CopyTimetablesText(s.m, {ViewGroup, g, &layout}, o, groups),
              "\t\t" + cell("TEC", "TEC1") + "\n" +
              "\t\t" + cell("EPV", "DIB1") + " +1\n" +
              "\t\t" + cell("MUS", "MUS1") + "\n" +
              "\t\t" + cell("EPV", "DIB1") + "\n" +
              "\t\t\n");
    // The overview copy: Monday, Tuesday and Wednesday, two periods each.
    CellLayout& all = s.Layout(ViewAllGroups, {"As4", "Pr4"});
    all.LineCount = 2;
    EXPECT_EQ(CopyOverviewText(s.m, {ViewAllGroups, -1, &all}, o, groups),
              "2B\t\t\t\t\t" + cell("TEC", "TEC1") + "\t" + cell("MUS", "MUS1") + "\t\n" +
              "\t\t\t\t\t" + cell("EPV", "DIB1") + " +1\t" + cell("EPV", "DIB1") + "\t\n");
    // With a third line the first period shows all three and no mark.
    layout.LineCount = 3;
    const std::string three = CopyTimetablesText(s.m, {ViewGroup, g, &layout}, o, groups);
    EXPECT_NE(three.find(cell("TEC", "TEC1") + "\n"), std::string::npos) << three;
    EXPECT_EQ(three.find('+'), std::string::npos) << three;
}

} // namespace
} // namespace zw
