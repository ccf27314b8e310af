// The picture of the timetable views: boxes, their marks and texts, checked
// item by item and against golden display lists of a small school.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "solution/cell_painting.h"
#include "solution/cell_texts.h"
#include "solution/view_fixture.h"

using namespace zw;
using zw::test::ViewTest;

namespace {

// Builds a school of three groups, two teachers and two rooms, paints one timetable view of it
// into a display list and queries that list. SetUp places three rings and gives MAT its colours; a
// test then calls Defaults, adjusts the layout, calls Paint and looks at the result through Count,
// Frames or the raw items. Paint works on the layout as it stands, so Defaults has to come first
// and a later change needs another Paint. The last test compares whole dumps with stored lists
// instead of single items, and can rewrite them.
struct PaintTest : ViewTest {
    DisplayList list;
    int32_t g1 = 0, g2 = 0, g3 = 0, ana = 0, bea = 0, au1 = 0, gym = 0;
    int32_t mat = 0, len = 0, efA = 0, efB = 0, efC = 0;
    int32_t matLong = 0, lenA = 0, ef = 0;

    void SetUp() override
    {
        ViewTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        g3 = b->Group("1C");
        // The letters are what an accumulated line joins: A, B and C give "A,B,C".
        for (auto [g, letter] : {std::pair{g1, "A"}, {g2, "B"}, {g3, "C"}})
            std::strcpy(m.Groups[static_cast<size_t>(g)].GRUPO(), letter);
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        gym = b->Room("GYM", '3');
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b->Assignment("MAT", g1, ana, au1);
        len = b->Assignment("LEN", g2, bea, au1);
        efA = b->Assignment("EF", g1, bea, gym);
        efB = b->Assignment("EF", g2, bea, gym);
        efC = b->Assignment("EF", g3, bea, gym);
        // Ten each, so that the accumulated line of the ring shows 10 + 10 + 10 = 30.
        for (int32_t a : {efA, efB, efC})
            m.SubjectAssignments[static_cast<size_t>(a)].NALUM = 10;
        matLong = b->Single(mat, 4);                 // two periods in one session
        lenA = b->Single(len);
        // One ring of three sessions at the same cell, all with BEA in the gym: the case for
        // merging groups and for a box with more lines than it can hold.
        ef = b->Ring({{efA, 2, 0, 0}, {efB, 2, 0, 0}, {efC, 2, 0, 0}});
        Place(matLong, Cell(0, 0));
        Place(lenA, Cell(1, 2));
        Place(ef, Cell(2, 4));
        // Subject colours: MAT light blue on navy text.
        SubjectName& sm = m.SubjectNames[static_cast<size_t>(S(matLong).subjectName)];
        // Colours are held blue first: 0xFFE0C0 is blue FF, green E0, red C0.
        sm.COLORFONDO = 0xFFE0C0;
        sm.COLORFUENT = 0x800000;
        // A break after the third period; BreakLinesFollowTheBreaks counts on it.
        m.Cortes[0] = 3;
        // Every cell gets a dot but one, Friday's half-slot 10, so a lone x in the picture can
        // only come from there.
        m.Teachers[static_cast<size_t>(ana)].grid.fill('.');
        m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(Cell(4, 10))] = 'x';
    }

    // The resource is stored before the grid is laid out and drawn. Passing true keeps the layout
    // values the test has set. Each call replaces the list, so counts do not add up over repeated
    // calls.
    void Paint(int kind, int32_t resource)
    {
        state.ResourceIndex = resource;
        Lay(kind, true);
        BuildTimetableDisplayList(m, state, g, list);
    }
    void Defaults(int kind) { layout = zw::test::DefaultLayout(kind, m.Periods); }

    int Count(DisplayItem::Kind kind, const std::string& text) const
    {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const DisplayItem& it) {
            return it.kind == kind && it.text == text;
        }));
    }
    // Frames of a colour and pen width, in list order.
    std::vector<const DisplayItem*> Frames(uint32_t colour, int pen) const
    {
        // The pointers lead into list, so they are good only until the next Paint rebuilds it.
        std::vector<const DisplayItem*> out;
        for (const DisplayItem& it : list)
            if (it.kind == DisplayItem::Frame && it.colour == colour && it.pen == pen)
                out.push_back(&it);
        return out;
    }
    // Position in the list stands for drawing order; the item must belong to the present list.
    size_t IndexOf(const DisplayItem* it) const { return static_cast<size_t>(it - list.data()); }
};

TEST_F(PaintTest, ASessionOfSeveralHalfSlotsIsOneBoxUnlessRepeated)
{
    Defaults(ViewTeacher);
    Paint(ViewTeacher, ana);
    EXPECT_EQ(Count(DisplayItem::Text, "MAT"), 1);
    const auto boxes = Frames(kGreyTextColour, 1);
    // Column 0 and row 0 hold the headers, so this corner is Monday's first period, where the
    // session starts.
    const auto tall = std::find_if(boxes.begin(), boxes.end(), [&](const DisplayItem* f) {
        return f->left == g.ColumnLeft(1) && f->top == g.RowTop(1);
    });
    ASSERT_NE(tall, boxes.end());
    EXPECT_EQ((*tall)->bottom, g.RowTop(3)) << "two periods tall";

    // The same session now writes its text in both periods it covers.
    layout.RepeatInEveryCell = 1;
    Paint(ViewTeacher, ana);
    EXPECT_EQ(Count(DisplayItem::Text, "MAT"), 2);

    // Across in an overview.
    Defaults(ViewAllTeachers);
    Paint(ViewAllTeachers, ana);
    EXPECT_EQ(Count(DisplayItem::Text, "MAT"), 1);
}

TEST_F(PaintTest, SubjectColoursFillTheElementsWhenColoursAreOn)
{
    Defaults(ViewTeacher);
    Paint(ViewTeacher, ana);
    const auto it = std::find_if(list.begin(), list.end(), [](const DisplayItem& i) { return i.text == "MAT"; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->back, 0xFFE0C0u);
    EXPECT_EQ(it->colour, 0x800000u);
    layout.ColourFlags = 0;
    Paint(ViewTeacher, ana);
    const auto plain = std::find_if(list.begin(), list.end(), [](const DisplayItem& i) { return i.text == "MAT"; });
    ASSERT_NE(plain, list.end());
    EXPECT_EQ(plain->back, 0xFFFFFFu);
    EXPECT_EQ(plain->colour, 0u);
}

TEST_F(PaintTest, SelectionFixedAndMarkedFramesAreDrawnInOrder)
{
    // ToggleFixedRing clears the mark, so both bits are set by hand to get all the frames on one
    // box.
    S(lenA).flags = kFixed | kMarked;   // as a damaged file may hold
    Defaults(ViewTeacher);
    layout.SelectedDay = 1;
    layout.SelectedSlot = 2;
    layout.SelectedLayer = 0;
    layout.SelectedResource = bea;
    layout.SelectedSession = lenA;
    Paint(ViewTeacher, bea);
    const auto maroon = Frames(0x000080, 3), red = Frames(0x0000FF, 3), green = Frames(0x00FF00, 3),
               aqua = Frames(0xFFFF00, 3);
    ASSERT_EQ(maroon.size(), 1u);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(green.size(), 1u);
    ASSERT_EQ(aqua.size(), 1u);
    // Later items paint over earlier ones, so the order in the list decides which frame stays
    // visible.
    EXPECT_LT(IndexOf(maroon[0]), IndexOf(red[0]));
    EXPECT_LT(IndexOf(green[0]), IndexOf(aqua[0]));
    EXPECT_EQ(green[0]->left, red[0]->left + 2) << "the inner frame";

    // An empty selected half-slot: a thick grey border.
    layout.SelectedDay = 3;
    layout.SelectedSession = -1;
    Paint(ViewTeacher, bea);
    EXPECT_EQ(Frames(kGreyTextColour, 3).size(), 1u);
    // lenA keeps both flags, yet no red frame remains once no session is selected, so that colour
    // goes with the selection.
    EXPECT_TRUE(Frames(0x0000FF, 3).empty());
}

TEST_F(PaintTest, ATeacherViewMayAccumulateTheGroupsOfARing)
{
    Defaults(ViewTeacher);
    // Two more elements: the group, and a number that adds up over the groups. Three lines are
    // needed because without accumulation the ring takes one line per group.
    SetCode(layout.CellCodes[1], "Gru");
    layout.CellRects[1] = {48, 4, 88, 20};
    SetCode(layout.CellCodes[3], "NAI");
    layout.CellRects[3] = {92, 4, 112, 20};
    layout.CellWidth = 136;
    layout.LineCount = 3;
    Paint(ViewTeacher, bea);
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 3) << "one line a group";
    layout.AccumulateGroups = 1;
    Paint(ViewTeacher, bea);
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 1);
    EXPECT_EQ(Count(DisplayItem::Text, "A,B,C"), 1);
    EXPECT_EQ(Count(DisplayItem::Text, "30"), 1);
}

TEST_F(PaintTest, ARoomShowsEveryLayerEachLineOnceAndMarksWhatABoxCannotHold)
{
    Defaults(ViewRoom);
    Paint(ViewRoom, gym);
    // Three layers of one subject and teacher read as one line.
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 1);
    EXPECT_EQ(Count(DisplayItem::Text, "+2"), 0);
    // With their groups they are three lines; a box of one period holds
    // two: the first, then the mark of the two left out.
    SetCode(layout.CellCodes[2], "Gr");
    // The group makes the lines differ, so they no longer merge; the cell is widened to 184 to
    // take a rectangle ending at 180.
    layout.CellRects[2] = {124, 4, 180, 20};
    layout.CellWidth = 184;
    Paint(ViewRoom, gym);
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 1);
    // Three lines, one shown: 3 - 1 = 2 left out. The mark itself takes up the second line.
    EXPECT_EQ(Count(DisplayItem::Text, "+2"), 1);
    // A box of one line keeps its session, the mark at its end.
    layout.LineCount = 1;
    Paint(ViewRoom, gym);
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 1);
    EXPECT_EQ(Count(DisplayItem::Text, "+2"), 1);
    layout.LineCount = 3;
    Paint(ViewRoom, gym);
    EXPECT_EQ(Count(DisplayItem::Text, "EF"), 3);
    EXPECT_EQ(Count(DisplayItem::Text, "+2"), 0);
}

TEST_F(PaintTest, EmptyHalfSlotsShowTheirConditionCharacter)
{
    Defaults(ViewTeacher);
    SetCode(layout.CellCodes[3], "Pref");
    layout.CellRects[3] = {92, 4, 112, 20};
    layout.CellWidth = 116;
    Paint(ViewTeacher, ana);
    EXPECT_EQ(Count(DisplayItem::Text, "x"), 1);
    EXPECT_GT(Count(DisplayItem::Text, "."), 20);
}

TEST_F(PaintTest, BreakLinesFollowTheBreaks)
{
    Defaults(ViewAllGroups);
    // Half-slot 4 is the third period, so this session adds the fourth line. MAT on Monday ends
    // with the second period and LEN on Tuesday lies in it, so neither adds one.
    Place(b->Single(mat), Cell(3, 4));
    Paint(ViewAllGroups, g1);
    int lines = 0;
    for (const DisplayItem& it : list)
        if (it.kind == DisplayItem::Line) {
            ++lines;
            EXPECT_EQ(it.left, it.right) << "vertical in an overview";
        }
    EXPECT_EQ(lines, 4) << "under the boxes that end the third period: 1A, 1B and 1C on Wednesday, 1A on Thursday";
    layout.DrawLines = 0;
    Paint(ViewAllGroups, g1);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const DisplayItem& i) { return i.kind == DisplayItem::Line; }),
              0);
}

// The display lists of a small school against the files in
// tests/data/view (ZW_UPDATE_GOLDEN=1 rewrites them).
TEST_F(PaintTest, SmallSchoolPicturesMatchTheirGoldenLists)
{
    const int t = AllocCellText(m);
    CellText& text = m.CellTexts[static_cast<size_t>(t)];
    text.cell = static_cast<int16_t>(Cell(3, 2));
    text.teacher = ana;
    SetCellTextLine(text, 0, "GUARDIA");
    S(lenA).flags = kFixed;
    state.PermutationList[1] = ef;
    struct Case {
        const char* file;
        int kind;
        int32_t resource;
    } cases[] = {
        {"teacher_ana.txt", ViewTeacher, ana},
        {"group_1b.txt", ViewGroup, g2},
        {"all_teachers.txt", ViewAllTeachers, 0},
    };
    for (const Case& c : cases) {
        // Starts each case from fresh defaults, since the layout is shared; the selection is then
        // the same for all three views.
        Defaults(c.kind);
        layout.SelectedDay = 0;
        layout.SelectedSlot = 0;
        layout.SelectedResource = ana;
        layout.SelectedSession = matLong;
        Paint(c.kind, c.resource);
        const std::string dump = DumpDisplayList(list);
        const std::string path = std::string(ZW_TEST_DATA_DIR) + "/view/" + c.file;
        // The variable only has to exist, whatever its value. The case is then written and not
        // compared.
        if (std::getenv("ZW_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << dump;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream want;
        want << in.rdbuf();
        // The first line that differs, not the whole list.
        std::istringstream got(dump), expected(want.str());
        std::string a, e;
        int line = 1;
        for (; std::getline(got, a); ++line) {
            if (!std::getline(expected, e) || a != e)
                break;
        }
        // got still reads true only if the loop was left by break, that is at a differing or
        // surplus line. Otherwise the dump ran out, and the file must have no further line either.
        if (got)
            ADD_FAILURE() << c.file << " line " << line << ": got \"" << a << "\", want \"" << e << "\"";
        else
            EXPECT_FALSE(std::getline(expected, e)) << c.file << " ends early at line " << line;
    }
}

} // namespace
