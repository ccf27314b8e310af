#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "model/cell_layout.h"
#include "printing/cell_text.h"
#include "printing/element_designer.h"

namespace zw {
namespace {

CellLayoutGrid DefaultLayouts(int periods = 6)
{
    CellLayoutGrid g;
    AllCellLayoutDefaults(g, periods);
    return g;
}

std::vector<std::string> ShownTexts(const ElementDesigner& d)
{
    std::vector<std::string> texts;
    for (const DesignerElement& e : d.elements)
        if (e.shown)
            texts.push_back(e.text);
    return texts;
}

TEST(HeaderDesigner, BuiltFromTheDefaultsOfTheTeacherAndTheAllGroupsPages)
{
    CellLayoutGrid g = DefaultLayouts();
    HeaderTexts texts;
    texts.centre = "IES Ejemplo";
    HeaderDesigner teacher;
    teacher.Build(*LayoutAt(g, ViewTeacher, 0), ViewTeacher, texts);
    EXPECT_EQ(teacher.bandWidth, 700);
    EXPECT_EQ(teacher.bandHeight, 80);
    EXPECT_EQ(ShownTexts(teacher), (std::vector<std::string>{"Zentawin", "IES Ejemplo", "HORARIO - PROFESOR", "Pag: --",
                                                             "N\xBA: --", "Abrev", "Nombre PROFESOR", "Departamento:",
                                                             "Logo1"}));
    EXPECT_TRUE(teacher.elements[10].grey);
    EXPECT_EQ(teacher.elements[6].rect, (LayoutRect{270, 40, 570, 58}));

    HeaderDesigner groups;
    groups.Build(*LayoutAt(g, ViewAllGroups, 0), ViewAllGroups, texts);
    EXPECT_EQ(groups.bandHeight, 40);
    EXPECT_EQ(ShownTexts(groups),
              (std::vector<std::string>{"Zentawin", "IES Ejemplo", "HORARIO x GRUPO", "Pag: --", "Logo1"}));

    // A band below 10 pixels opens at 650 x 100; an unknown code is a free slot.
    CellLayout odd = *LayoutAt(g, ViewRoom, 0);
    odd.HeaderWidth = 9;
    odd.HeaderHeight = 0;
    SetCode(odd.HeaderCodes[4], "Xyz");
    HeaderDesigner room;
    room.Build(odd, ViewRoom, texts);
    EXPECT_EQ(room.bandWidth, 650);
    EXPECT_EQ(room.bandHeight, 100);
    EXPECT_FALSE(room.elements[4].shown);

    // What the print of a page does not show is a free slot: a tutor line
    // on a teacher's page, a title named twice but the last.
    CellLayout twice = *LayoutAt(g, ViewTeacher, 0);
    SetCode(twice.HeaderCodes[14], "Tut");
    SetCode(twice.HeaderCodes[15], "Tit");
    HeaderDesigner teacherAgain;
    teacherAgain.Build(twice, ViewTeacher, texts);
    EXPECT_FALSE(teacherAgain.elements[14].shown);
    EXPECT_FALSE(teacherAgain.elements[2].shown);
    EXPECT_TRUE(teacherAgain.elements[15].shown);
    EXPECT_TRUE(teacherAgain.Shows(3));
    EXPECT_FALSE(teacherAgain.Shows(10));
    teacherAgain.Store(twice);
    EXPECT_EQ(CodeText(twice.HeaderCodes[14]), ".");
    EXPECT_EQ(CodeText(twice.HeaderCodes[2]), ".");
    EXPECT_EQ(CodeText(twice.HeaderCodes[15]), "Tit");

    EXPECT_FALSE(HeaderButtonEnabled(8, ViewTeacher));
    EXPECT_FALSE(HeaderButtonEnabled(10, ViewTeacher));
    EXPECT_FALSE(HeaderButtonEnabled(10, ViewRoom));
    EXPECT_FALSE(HeaderButtonEnabled(9, ViewRoom));
    EXPECT_TRUE(HeaderButtonEnabled(10, ViewGroup));
    EXPECT_FALSE(HeaderButtonEnabled(0, ViewAllTeachers));   // the lists' font
    EXPECT_TRUE(HeaderButtonEnabled(11, ViewAllRooms));
}

TEST(HeaderDesigner, TargetsAddingPlacingSizingDeletingAndStoring)
{
    CellLayoutGrid g = DefaultLayouts();
    CellLayout layout = *LayoutAt(g, ViewTeacher, 0);
    HeaderDesigner d;
    d.Build(layout, ViewTeacher, HeaderTexts{});

    // The band sizes only until the first placement, never below 400 x 40.
    ASSERT_TRUE(d.Select(kBandTarget));
    d.SizeTarget({0, 0, 300, 20});
    EXPECT_EQ(d.bandWidth, 400);
    EXPECT_EQ(d.bandHeight, 40);
    d.SizeTarget({0, 0, 720, 90});
    EXPECT_EQ(d.bandWidth, 720);
    EXPECT_FALSE(d.Select(0));                        // the product name
    ASSERT_TRUE(d.Select(1));                         // the centre: sized, not moved or deleted
    const TargetRules centre = d.Rules(1);
    EXPECT_FALSE(centre.move || centre.deletable);
    d.MoveTarget(300, 30);
    EXPECT_EQ(d.elements[1].rect.left, 190);
    d.SizeTarget({190, 0, 200, 5});
    EXPECT_EQ(d.elements[1].Width(), 100);
    EXPECT_EQ(d.elements[1].Height(), 18);
    EXPECT_FALSE(d.DeleteTarget());

    // "Página" goes to the first free slot (7 on the teacher page).
    ASSERT_TRUE(d.BeginAdd(4, "P\xE1gina", 50, 18));
    EXPECT_EQ(d.pending, 7);
    EXPECT_EQ(d.bandTag, kBandPlacing);
    EXPECT_FALSE(d.HasTarget());
    EXPECT_FALSE(d.Select(kBandTarget));
    ASSERT_TRUE(d.PlaceAt(400, 60));
    EXPECT_EQ(d.elements[7].rect, (LayoutRect{400, 60, 450, 78}));
    EXPECT_EQ(d.bandTag, kBandIdle);
    EXPECT_FALSE(d.Select(kBandTarget));              // no more band sizing
    EXPECT_FALSE(d.PlaceAt(10, 10));

    ASSERT_TRUE(d.Select(7));
    d.MoveTarget(705, -4);                            // kept inside the band
    EXPECT_EQ(d.elements[7].rect, (LayoutRect{670, 0, 720, 18}));
    d.SizeTarget({670, 0, 672, 18});                  // at the minimum of 10
    EXPECT_EQ(d.elements[7].Width(), 10);
    d.SizeTarget({660, 0, 680, 18});                  // the left edge moves too
    EXPECT_EQ(d.elements[7].rect, (LayoutRect{660, 0, 680, 18}));

    // A logo takes no font; deleting the title frees its slot.
    ASSERT_TRUE(d.Select(10));
    EXPECT_FALSE(d.Rules(10).fontControls);
    ASSERT_TRUE(d.Select(2));
    const LayoutRect titleRect = d.elements[2].rect;
    ASSERT_TRUE(d.DeleteTarget());
    EXPECT_FALSE(d.elements[2].shown);

    layout.OtherFont = MakeFont("Courier", 9);
    d.Store(layout);
    EXPECT_EQ(layout.HeaderWidth, 720);
    EXPECT_EQ(CodeText(layout.HeaderCodes[7]), "Pag");
    EXPECT_EQ(layout.HeaderRects[7], (LayoutRect{660, 0, 680, 18}));
    EXPECT_EQ(CodeText(layout.HeaderCodes[2]), ".");
    EXPECT_EQ(layout.HeaderRects[2], titleRect);      // a deleted element's place stays
    EXPECT_EQ(layout.HeaderFonts[2], layout.OtherFont);
    EXPECT_EQ(layout.HeaderRects[1].right - layout.HeaderRects[1].left, 100);
}

TEST(HeaderDesigner, TheTwentyFirstElementIsRefused)
{
    CellLayout layout;
    CellLayoutDefaults(layout, ViewTeacher, LayoutAll, 6);
    HeaderDesigner d;
    d.Build(layout, ViewTeacher, HeaderTexts{});
    int added = 0;
    while (d.BeginAdd(3, "T\xEDtulo", 40, 18)) {
        ASSERT_TRUE(d.PlaceAt(added, 0));
        ++added;
    }
    EXPECT_EQ(added, HeaderElementSlots - 9);
    EXPECT_EQ(d.pending, -1);
    EXPECT_EQ(d.bandTag, kBandIdle);
    EXPECT_EQ(d.FirstFreeSlot(), -1);
}

TEST(CellDesigner, LoadSnapAndTheEleventhElement)
{
    CellLayoutGrid g = DefaultLayouts();
    CellLayout layout = *LayoutAt(g, ViewTeacher, 0);
    CellDesigner d;
    d.Load(layout);
    EXPECT_EQ(d.bandWidth, 124);
    EXPECT_EQ(d.bandHeight, 24);
    EXPECT_EQ(ShownTexts(d), (std::vector<std::string>{"ASIG", "GRUPO"}));

    // Moves and sizes snap to the grid of 8; the band too, at least 5 x 5.
    ASSERT_TRUE(d.Select(2));
    d.MoveTarget(13, 3);
    EXPECT_EQ(d.elements[2].rect, (LayoutRect{16, 0, 72, 16}));
    d.SizeTarget({16, 0, 60, 16});
    EXPECT_EQ(d.elements[2].rect, (LayoutRect{16, 0, 64, 16}));
    d.SizeTarget({16, 0, 17, 16});
    EXPECT_EQ(d.elements[2].Width(), 5);
    ASSERT_TRUE(d.Select(kBandTarget));
    d.SizeTarget({0, 0, 2, 30});
    EXPECT_EQ(d.bandWidth, 5);
    EXPECT_EQ(d.bandHeight, 32);

    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(d.BeginAdd(13, "AULA", 30, 16));
        ASSERT_TRUE(d.PlaceAt(0, 0));
    }
    EXPECT_FALSE(d.BeginAdd(13, "AULA", 30, 16));
    EXPECT_EQ(d.pending, -1);

    // A band below the least a cell may have opens at 150 x 25; one at it,
    // as it is.
    CellLayout small = layout;
    small.CellWidth = small.LineHeight = MinCellBand - 1;
    d.Load(small);
    EXPECT_EQ(d.bandWidth, 150);
    EXPECT_EQ(d.bandHeight, 25);
    small.CellWidth = small.LineHeight = MinCellBand;
    d.Load(small);
    EXPECT_EQ(d.bandWidth, MinCellBand);
    EXPECT_EQ(d.bandHeight, MinCellBand);
}

// A new element goes with its corner at the click, as far as it stays
// inside the band: near each edge, at the far corner, at the origin, and
// larger than the band (a logo on a band of 40); moves and sizes past an
// edge stop at it. Both designers.
TEST(ElementDesigner, PlacedMovedAndSizedElementsStayInsideTheBand)
{
    CellLayoutGrid g = DefaultLayouts();
    HeaderDesigner header;
    header.Build(*LayoutAt(g, ViewTeacher, 0), ViewTeacher, HeaderTexts{});
    CellDesigner cell;
    cell.Load(*LayoutAt(g, ViewTeacher, 0));
    ASSERT_EQ(header.bandWidth, 700);
    ASSERT_EQ(header.bandHeight, 80);
    ASSERT_EQ(cell.bandWidth, 124);
    ASSERT_EQ(cell.bandHeight, 24);
    const struct {
        ElementDesigner* d;
        int width, height;                // of the new element
        int x, y;                         // the click
        LayoutRect placed;
    } cases[] = {
        {&header, 50, 18, 0, 0, {0, 0, 50, 18}},
        {&header, 50, 18, 2, 30, {2, 30, 52, 48}},             // near the left edge: as clicked
        {&header, 50, 18, 660, 30, {650, 30, 700, 48}},        // near the right edge
        {&header, 50, 18, 300, 1, {300, 1, 350, 19}},          // near the top
        {&header, 50, 18, 300, 70, {300, 62, 350, 80}},        // near the bottom
        {&header, 50, 18, 699, 79, {650, 62, 700, 80}},        // the far corner
        {&header, 65, 75, 699, 79, {635, 5, 700, 80}},         // a logo
        {&cell, 40, 16, 0, 0, {0, 0, 40, 16}},
        {&cell, 40, 16, 100, 4, {84, 4, 124, 20}},
        {&cell, 40, 16, 8, 20, {8, 8, 48, 24}},
        {&cell, 40, 16, 123, 23, {84, 8, 124, 24}},
        {&cell, 150, 16, 10, 2, {0, 2, 124, 18}},              // wider than the band
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.d->bandWidth) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y));
        ASSERT_TRUE(c.d->BeginAdd(3, "T", c.width, c.height));
        const int slot = c.d->pending;
        ASSERT_TRUE(c.d->PlaceAt(c.x, c.y));
        EXPECT_EQ(c.d->elements[static_cast<size_t>(slot)].rect, c.placed);
        // Moved past each edge and sized past the far ones, it stays in.
        ASSERT_TRUE(c.d->Select(slot));
        for (const auto& [x, y] : {std::pair{-40, -40}, std::pair{2000, 2000}, std::pair{-3, 2000}, std::pair{2000, -3}}) {
            c.d->MoveTarget(x, y);
            const LayoutRect& r = c.d->elements[static_cast<size_t>(slot)].rect;
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, c.d->bandWidth);
            EXPECT_LE(r.bottom, c.d->bandHeight);
        }
        LayoutRect grown = c.d->elements[static_cast<size_t>(slot)].rect;
        grown.right += 500;
        grown.bottom += 500;
        c.d->SizeTarget(grown);
        const LayoutRect& r = c.d->elements[static_cast<size_t>(slot)].rect;
        EXPECT_EQ(r.right, c.d->bandWidth);
        EXPECT_EQ(r.bottom, c.d->bandHeight);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        ASSERT_TRUE(c.d->DeleteTarget());
    }
    // A logo on the overview pages' band of 40 takes the band's height.
    HeaderDesigner low;
    low.Build(*LayoutAt(g, ViewAllGroups, 0), ViewAllGroups, HeaderTexts{});
    ASSERT_EQ(low.bandHeight, 40);
    ASSERT_TRUE(low.BeginAdd(12, "Logo2", kLogoWidth, kLogoHeight, true));
    const int slot = low.pending;
    ASSERT_TRUE(low.PlaceAt(500, 10));
    EXPECT_EQ(low.elements[static_cast<size_t>(slot)].rect, (LayoutRect{500, 0, 565, 40}));
}

// The cell band sized smaller than its elements brings each inside it,
// moved back and then cut: the layout stored reads back as it was stored,
// with nothing out of its range.
TEST(CellDesigner, ABandSizedSmallerKeepsItsElementsInside)
{
    CellLayoutGrid g = DefaultLayouts();
    CellLayout layout = *LayoutAt(g, ViewTeacher, 0);
    CellDesigner d;
    d.Load(layout);
    ASSERT_EQ(d.elements[0].rect, (LayoutRect{4, 4, 60, 20}));
    ASSERT_EQ(d.elements[2].rect, (LayoutRect{64, 4, 120, 20}));
    ASSERT_TRUE(d.Select(kBandTarget));
    d.SizeTarget({0, 0, 80, 16});
    ASSERT_EQ(d.bandWidth, 80);
    ASSERT_EQ(d.bandHeight, 16);
    EXPECT_EQ(d.elements[0].rect, (LayoutRect{4, 0, 60, 16}));
    EXPECT_EQ(d.elements[2].rect, (LayoutRect{24, 0, 80, 16}));
    d.SizeTarget({0, 0, 40, 16});
    EXPECT_EQ(d.elements[0].rect, (LayoutRect{0, 0, 40, 16}));
    EXPECT_EQ(d.elements[2].rect, (LayoutRect{0, 0, 40, 16}));

    d.Store(layout);
    std::string bytes;
    WriteCellLayout(bytes, layout);
    CellLayout read;
    bool told = false;
    ReadCellLayout(bytes, read, ViewTeacher, &told);
    EXPECT_FALSE(told);
    EXPECT_EQ(read, layout);
}

TEST(CellLayoutEdit, SwitchDefaultsCommitAndCancel)
{
    const CellLayoutGrid original = DefaultLayouts();
    CellLayoutGrid layouts = original;
    std::array<int32_t, ViewKinds> models{};

    CellLayoutEdit edit(layouts, ViewGroup, 0, 6);
    CellDesigner d;
    d.Load(edit.Current());
    CellOptions o = CellOptionsOf(edit.Current());
    ASSERT_TRUE(d.Select(0));
    ASSERT_TRUE(d.DeleteTarget());
    o.lineCount = 3;
    edit.SwitchModel(3, d, o);
    EXPECT_EQ(edit.Model(), 3);
    EXPECT_EQ(d.bandWidth, 168);
    EXPECT_EQ(o.lineCount, LayoutAt(original, ViewGroup, 3)->LineCount);
    // Cancel: the dialog's copy goes, the layouts are as they were.
    EXPECT_EQ(layouts, original);

    // The defaults of "Modelo 4" of groups: As40 above Au4 on a 168 x 40 band, landscape.
    edit.Current().Orientation = 0;
    edit.Defaults(d, o);
    EXPECT_EQ(ShownTexts(d), (std::vector<std::string>{"ASIGNATURA", "AULA"}));
    EXPECT_EQ(d.elements[3].rect, (LayoutRect{4, 22, 60, 38}));
    EXPECT_EQ(d.bandHeight, 40);
    EXPECT_EQ(edit.Current().Orientation, 1);

    o.firstPeriod = 5;
    o.lastPeriod = 2;                                 // the last follows the first
    edit.Commit(d, o, layouts, models);
    EXPECT_EQ(models[ViewGroup - 1], 3);
    const CellLayout& group0 = *LayoutAt(layouts, ViewGroup, 0);
    EXPECT_EQ(CodeText(group0.CellCodes[0]), ".");    // the edit made before the switch
    EXPECT_EQ(group0.LineCount, 3);
    const CellLayout& group3 = *LayoutAt(layouts, ViewGroup, 3);
    EXPECT_EQ(group3.FirstPeriod, 5);
    EXPECT_EQ(group3.LastPeriod, 5);
    // Other kinds untouched.
    EXPECT_EQ(layouts[ViewTeacher - 1], original[ViewTeacher - 1]);
    EXPECT_EQ(layouts[ViewAllGroups - 1], original[ViewAllGroups - 1]);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

ElementCode ElementCodeOf(std::string_view text)
{
    ElementCode code;
    SetCode(code, text);
    return code;
}

// A layout as the settings file holds it, read back: told or not.
bool ReadsBackUntold(const CellLayout& layout, int view, int model)
{
    std::string bytes;
    WriteCellLayout(bytes, layout);
    CellLayout read;
    bool told = false;
    ReadCellLayout(bytes, read, view, &told, model);
    EXPECT_EQ(read, layout);
    return !told;
}

// The codes the reader keeps are the ones the designer's buttons make and
// the cell texts know, each spelled as the button spells it.
TEST(CellDesigner, ItsCodesAreTheOnesTheReaderKeeps)
{
    std::set<std::string> buttons, known;
    for (const CellButton& b : CellButtons()) {
        buttons.insert(b.code);
        EXPECT_EQ(KnownCellCode(b.code), b.code);
        EXPECT_NE(ElementOfCode(ElementCodeOf(b.code)), CellElement::None) << b.code;
    }
    for (const std::string_view c : CellElementCodes())
        known.emplace(c);
    EXPECT_EQ(buttons, known);
}

// The bands are sized up to what the layout's page holds and no further:
// on A4 with margins of 10 mm a cell 718 pixels wide standing, 1046 lying,
// a line half the page's height (523 standing, 359 lying) over the lines of
// a cell, a header band half the page's height; an element down to the least box. The lines of
// a cell are as many as the page holds of the band's height. Whatever the
// designers make reads back as they made it, untold.
TEST(CellDesigner, TheBandsAreSizedUpToWhatThePageHolds)
{
    const struct {
        int model;
        int width, lineHeight, header;    // the bands at their largest
    } cases[] = {{0, 718, 261, 523}, {3, 1046, 179, 359}};
    for (const auto& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        CellLayout layout = ViewCellLayoutDefault(ViewTeacher, c.model);
        CellDesigner d;
        d.Load(layout);
        ASSERT_TRUE(d.Select(kBandTarget));
        d.SizeTarget({0, 0, 1200, 400});
        EXPECT_EQ(d.bandWidth, c.width);
        EXPECT_EQ(d.bandHeight, c.lineHeight);
        d.SizeTarget({0, 0, 640, 160});
        EXPECT_EQ(d.bandWidth, 640);
        EXPECT_EQ(d.bandHeight, 160);
        d.SizeTarget({0, 0, 1200, 400});
        // An element is placed and sized no smaller than the least box.
        ASSERT_TRUE(d.BeginAdd(13, "AULA", 2, 2));
        const int slot = d.pending;
        ASSERT_TRUE(d.PlaceAt(c.width, c.lineHeight));
        EXPECT_EQ(d.elements[static_cast<size_t>(slot)].rect,
                  (LayoutRect{c.width - LeastElementBox, c.lineHeight - LeastElementBox, c.width, c.lineHeight}));
        CellOptions o = CellOptionsOf(layout);
        o.lineCount = MaxCellLines;
        StoreCellOptions(layout, o, 6);
        d.Store(layout);
        EXPECT_EQ(layout.CellWidth, c.width);
        EXPECT_EQ(layout.LineCount, 2);                  // half the page over the line
        EXPECT_TRUE(ReadsBackUntold(layout, ViewTeacher, c.model));

        HeaderDesigner header;
        header.Build(layout, ViewTeacher, HeaderTexts{});
        ASSERT_TRUE(header.Select(kBandTarget));
        header.SizeTarget({0, 0, 20000, 1000});
        EXPECT_EQ(header.bandWidth, MaxLayoutCoordinate);
        EXPECT_EQ(header.bandHeight, c.header);
        header.Store(layout);
        EXPECT_TRUE(ReadsBackUntold(layout, ViewTeacher, c.model));
    }
}

// The designers driven at random, as a user would with the handles (bands
// and elements sized and moved anywhere, elements added of any size and
// deleted, lines and paper of any kind): what they store reads back as
// stored, untold.
TEST(CellDesigner, WhatTheDesignersStoreReadsBackUntold)
{
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const int view = 1 + pick(ViewKinds), model = pick(CellLayoutModels);
        SCOPED_TRACE("seed " + std::to_string(seed));
        CellLayout layout = ViewCellLayoutDefault(view, model);
        layout.Orientation = pick(2);
        layout.PaperWidth = static_cast<float>(60 + pick(400));
        layout.PaperHeight = static_cast<float>(60 + pick(400));
        layout.MarginTop = layout.MarginBottom = static_cast<float>(pick(20));
        layout.MarginLeft = layout.MarginRight = static_cast<float>(pick(20));
        // A band the page holds: the reader brings the rest in.
        ClampCellLayout(layout);
        CellDesigner d;
        d.Load(layout);
        CellOptions o = CellOptionsOf(layout);
        for (int step = 0; step < 12; ++step) {
            const int t = pick(CellElementSlots + 1) - 1;
            const int x = pick(1400) - 100, y = pick(500) - 100;
            switch (pick(5)) {
            case 0:
                if (d.Select(kBandTarget))
                    d.SizeTarget({0, 0, x, y});
                break;
            case 1:
                if (d.BeginAdd(1 + pick(kCellTags), "E", pick(200), pick(60)))
                    d.PlaceAt(x, y);
                break;
            case 2:
                if (d.Select(t))
                    d.MoveTarget(x, y);
                break;
            case 3:
                if (d.Select(t)) {
                    const LayoutRect r = d.elements[static_cast<size_t>(std::max(t, 0))].rect;
                    d.SizeTarget({pick(2) ? x : r.left, pick(2) ? y : r.top, pick(2) ? x : r.right,
                                  pick(2) ? y : r.bottom});
                }
                break;
            default: o.lineCount = 1 + pick(MaxCellLines); break;
            }
        }
        StoreCellOptions(layout, o, 6);
        d.Store(layout);
        EXPECT_TRUE(ReadsBackUntold(layout, view, model));
    }
}

} // namespace
} // namespace zw
