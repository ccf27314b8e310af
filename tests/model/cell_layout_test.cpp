#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include <cstring>
#include <memory>
#include <vector>

#include "model/byte_image.h"
#include "model/cell_layout.h"
#include "model/damaged_layouts.h"

using namespace zw;

namespace {

std::vector<std::string> Codes(const auto& codes)
{
    std::vector<std::string> out;
    for (const ElementCode& c : codes)
        out.emplace_back(CodeText(c));
    return out;
}

// The header codes in use, in slot order.
std::vector<std::string> UsedHeaderCodes(const CellLayout& r)
{
    std::vector<std::string> out;
    for (const ElementCode& c : r.HeaderCodes)
        if (CodeInUse(c))
            out.emplace_back(CodeText(c));
    return out;
}

// Every cell element's box at the least size the designer makes, in the
// line's top left corner (a free slot's empty).
void LeastBoxes(CellLayout& r)
{
    for (size_t e = 0; e < r.CellRects.size(); ++e)
        r.CellRects[e] = CodeInUse(r.CellCodes[e]) ? LayoutRect{0, 0, LeastElementBox, LeastElementBox} : LayoutRect{};
}

int32_t I32At(const std::string& bytes, size_t offset)
{
    int32_t v = 0;
    ByteImageReader r(std::string_view(bytes).substr(offset));
    r.Int(v);
    return v;
}

float F32At(const std::string& bytes, size_t offset)
{
    float v = 0;
    ByteImageReader r(std::string_view(bytes).substr(offset));
    r.F32(v);
    return v;
}

struct Layouts : ::testing::Test {
    std::unique_ptr<CellLayoutGrid> grid = std::make_unique<CellLayoutGrid>();
    void SetUp() override { AllCellLayoutDefaults(*grid, 6); }
    CellLayout& At(int view, int model) { return *LayoutAt(*grid, view, model); }
};

} // namespace

TEST_F(Layouts, SingleViewDefaultsFollowTheirKind)
{
    const CellLayout& t = At(ViewTeacher, 0);
    EXPECT_EQ(Codes(t.CellCodes), (std::vector<std::string>{"As4", ".", "Gr", ".", ".", ".", ".", ".", ".", "."}));
    EXPECT_EQ(UsedHeaderCodes(t),
              (std::vector<std::string>{"ZWM", "Cen", "Tit", "Pag", "Num", "Abr", "Nom", "Dep", "Log1"}));
    EXPECT_EQ(t.HeaderWidth, 700);
    EXPECT_EQ(t.HeaderHeight, 80);
    EXPECT_EQ(t.PaperIndex, 7);
    EXPECT_EQ(t.Orientation, 0);
    EXPECT_EQ(t.PaperWidth, 210.0f);
    EXPECT_EQ(t.PaperHeight, 297.0f);
    EXPECT_EQ(t.Columns, 1);
    EXPECT_EQ(t.MarginTop, 10.0f);
    EXPECT_EQ(t.MarginRight, 10.0f);
    EXPECT_EQ(t.LineCount, 2);
    EXPECT_EQ(t.FirstPeriod, 1);
    EXPECT_EQ(t.LastPeriod, 6);
    EXPECT_EQ(t.SelectedSession, -11);
    EXPECT_EQ(t.DrawLines, 1);
    EXPECT_EQ(t.ColourFlags, 1);
    EXPECT_EQ(t.BoundTable, ResourceKind::Teacher);
    EXPECT_EQ(t.HeaderRects[8], (LayoutRect{70, 60, 270, 78}));
    EXPECT_EQ(t.CellFonts[3], MakeFont("Arial", 10));

    const CellLayout& g = At(ViewGroup, 0);
    EXPECT_EQ(UsedHeaderCodes(g),
              (std::vector<std::string>{"ZWM", "Cen", "Tit", "Pag", "Num", "Abr", "TNCG", "Tut", "Log1"}));
    EXPECT_EQ(g.HeaderHeight, 80);
    EXPECT_EQ(g.BoundTable, ResourceKind::Group);

    const CellLayout& r = At(ViewRoom, 0);
    EXPECT_EQ(UsedHeaderCodes(r), (std::vector<std::string>{"ZWM", "Cen", "Tit", "Pag", "Num", "Abr", "Nom", "Log1"}));
    EXPECT_EQ(r.HeaderHeight, 60);
    EXPECT_EQ(r.BoundTable, ResourceKind::Room);

    for (int view : {ViewAllTeachers, ViewAllGroups, ViewAllRooms}) {
        const CellLayout& all = At(view, 0);
        EXPECT_EQ(UsedHeaderCodes(all), (std::vector<std::string>{"ZWM", "Cen", "Tit", "Pag", "Log1"})) << view;
        EXPECT_EQ(all.HeaderHeight, 40);
        EXPECT_EQ(all.HeaderWidth, 700);
        // The overview takes the cell defaults of its single view.
        const CellLayout& single = At(view - 3, 0);
        EXPECT_EQ(all.CellCodes, single.CellCodes);
        EXPECT_EQ(all.CellRects, single.CellRects);
        EXPECT_EQ(all.BoundTable, single.BoundTable);
    }
}

TEST_F(Layouts, ModelDefaultsTable)
{
    struct Case {
        int view, model;
        std::vector<std::string> codes;   // slots 0..3
        std::vector<LayoutRect> rects;    // slots 0..3
        int width, height, orientation;
    };
    const LayoutRect z{};
    // Abbreviations in boxes of 56 pixels, a condition code in 20.
    const LayoutRect a1{4, 4, 60, 20}, a2{64, 4, 120, 20}, a3{124, 4, 180, 20}, c3{124, 4, 144, 20};
    const Case cases[] = {
        {ViewTeacher, 0, {"As4", ".", "Gr", "."}, {a1, z, a2, z}, 124, 24, 0},
        {ViewTeacher, 1, {"As4", ".", "Gr", "Au4"}, {a1, z, a2, a3}, 184, 24, 0},
        {ViewTeacher, 2, {"As4", ".", "Gr", "Pref"}, {a1, z, a2, c3}, 148, 24, 0},
        {ViewTeacher, 3, {"As40", ".", "Gr", "Au4"}, {{4, 4, 164, 20}, z, {4, 22, 60, 38}, {64, 22, 120, 38}}, 168, 40, 1},
        {ViewTeacher, 4, {"As4", ".", "Gr", "."}, {{4, 4, 84, 20}, z, {88, 4, 168, 20}, z}, 172, 24, 0},
        {ViewGroup, 0, {"As4", "Pr4", ".", "."}, {a1, a2, z, z}, 124, 24, 0},
        {ViewGroup, 1, {"As4", "Pr4", ".", "Au4"}, {a1, a2, z, a3}, 184, 24, 0},
        {ViewGroup, 2, {"As4", "Pr4", ".", "Pref"}, {a1, a2, z, c3}, 148, 24, 0},
        {ViewGroup, 3, {"As40", ".", ".", "Au4"}, {{4, 4, 164, 20}, z, z, {4, 22, 60, 38}}, 168, 40, 1},
        {ViewGroup, 4, {"As40", ".", ".", "."}, {{4, 4, 132, 20}, z, z, z}, 136, 24, 1},
        {ViewRoom, 0, {"As4", "Pr4", ".", "."}, {a1, a2, z, z}, 124, 24, 0},
        {ViewRoom, 1, {"As4", "Pr4", "Gr", "."}, {a1, a2, a3, z}, 184, 24, 0},
        {ViewRoom, 2, {"As4", "Pr4", ".", "Pref"}, {a1, a2, z, c3}, 148, 24, 0},
        {ViewRoom, 3, {"As40", ".", ".", "Pr40"}, {{4, 4, 164, 20}, z, z, {4, 22, 164, 38}}, 168, 40, 1},
        {ViewRoom, 4, {"Pr40", ".", ".", "."}, {{4, 4, 164, 20}, z, z, z}, 168, 24, 1},
    };
    for (const Case& c : cases) {
        for (int view : {c.view, c.view + 3}) {
            SCOPED_TRACE(testing::Message() << "view " << view << " model " << c.model);
            const CellLayout& r = At(view, c.model);
            const auto codes = Codes(r.CellCodes);
            EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 4), c.codes);
            EXPECT_EQ(std::vector<LayoutRect>(r.CellRects.begin(), r.CellRects.begin() + 4), c.rects);
            EXPECT_EQ(r.CellWidth, c.width);
            EXPECT_EQ(r.LineHeight, c.height);
            EXPECT_EQ(r.Orientation, c.orientation);
            EXPECT_EQ(CodeText(r.CellCodes[9]), ".");
        }
    }
}

TEST_F(Layouts, DefaultsNeverTurnLandscapeBackToPortrait)
{
    CellLayout& r = At(ViewGroup, 4);
    r.Orientation = 0;
    ViewCellLayoutDefaults(*grid, ViewGroup, 4, LayoutCellPart, 6);
    EXPECT_EQ(r.Orientation, 1);

    CellLayout& t = At(ViewTeacher, 0);
    t.Orientation = 1;
    for (int part : {LayoutAll, LayoutCellPart, LayoutPagePart})
        ViewCellLayoutDefaults(*grid, ViewTeacher, 0, part, 6);
    EXPECT_EQ(t.Orientation, 1);
}

TEST_F(Layouts, PartsTouchOnlyTheirFields)
{
    CellLayout& r = At(ViewTeacher, 0);
    r.PaperIndex = 3;
    r.HeaderWidth = 9;
    r.ListFont = MakeFont("Courier", 12);
    r.LineCount = 5;
    r.OtherFont = MakeFont("Courier", 12);
    r.SelectedResource = 77;

    CellLayoutDefaults(r, ViewTeacher, LayoutCellPart, 8);
    EXPECT_EQ(r.LineCount, 2);
    EXPECT_EQ(r.LastPeriod, 8);
    EXPECT_EQ(r.OtherFont, MakeFont("Arial", 10));
    EXPECT_EQ(r.PaperIndex, 3);
    EXPECT_EQ(r.HeaderWidth, 9);
    EXPECT_EQ(r.ListFont, MakeFont("Courier", 12));

    r.LineCount = 5;
    CellLayoutDefaults(r, ViewTeacher, LayoutPagePart, 8);
    EXPECT_EQ(r.LineCount, 5);
    EXPECT_EQ(r.PaperIndex, 7);
    EXPECT_EQ(r.HeaderWidth, 700);
    EXPECT_EQ(r.ListFont, MakeFont("Arial", 10));
    EXPECT_EQ(r.SelectedResource, 77);
}

TEST_F(Layouts, ImageFieldsLieAtTheirOffsets)
{
    CellLayout r = At(ViewTeacher, 0);
    r.LineCount = 3;
    r.HeaderWidth = 701;
    r.FirstPeriod = 2;
    r.LastPeriod = 5;
    r.HideHoursColumn = 1;
    r.SelectedLayer = 41;
    r.Orientation = 1;
    r.Columns = 2;
    r.MarginRight = 12.5f;
    r.reserved[0] = 0xAB;
    r.SelectedResource = 42;
    r.SelectedSession = 43;
    r.OtherFont = MakeFont("Courier New", 14, 0x0000FF, FontBold | FontItalic);
    r.HeaderFonts[19] = MakeFont("Times", 9, 0x123456);

    std::string bytes;
    WriteCellLayout(bytes, r);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(CellLayoutBlockSize));
    ASSERT_EQ(CellLayoutBlockSize, 3132);
    EXPECT_EQ(I32At(bytes, 0), 3);
    EXPECT_EQ(I32At(bytes, 4), 24);
    EXPECT_EQ(I32At(bytes, 8), 124);
    EXPECT_EQ(I32At(bytes, 12), 80);
    EXPECT_EQ(I32At(bytes, 16), 701);
    EXPECT_STREQ(bytes.data() + 20, "As4");
    EXPECT_STREQ(bytes.data() + 25, ".");
    EXPECT_STREQ(bytes.data() + 30, "Gr");
    EXPECT_STREQ(bytes.data() + 70, "ZWM");
    EXPECT_STREQ(bytes.data() + 70 + 5 * 10, "Log1");
    EXPECT_EQ(I32At(bytes, 172), 4);                 // cell rect 0 left
    EXPECT_EQ(I32At(bytes, 172 + 2 * 16), 64);       // cell rect 2 left
    EXPECT_EQ(I32At(bytes, 332 + 16 * 1), 190);      // header rect 1 left
    EXPECT_EQ(I32At(bytes, 332 + 16 * 10 + 12), 75); // header rect 10 bottom
    EXPECT_EQ(I32At(bytes, 652), 2);
    EXPECT_EQ(I32At(bytes, 656), 5);
    EXPECT_EQ(bytes[660], 1);
    EXPECT_EQ(bytes[662], 1);
    EXPECT_EQ(bytes[669], 1);
    EXPECT_EQ(I32At(bytes, 672), 41);
    EXPECT_EQ(I32At(bytes, 676), 7);
    EXPECT_EQ(I32At(bytes, 680), 1);
    EXPECT_EQ(F32At(bytes, 684), 210.0f);
    EXPECT_EQ(F32At(bytes, 688), 297.0f);
    EXPECT_EQ(I32At(bytes, 692), 2);
    EXPECT_EQ(F32At(bytes, 696), 10.0f);
    EXPECT_EQ(F32At(bytes, 708), 12.5f);
    EXPECT_EQ(static_cast<uint8_t>(bytes[712]), 0xAB);
    EXPECT_EQ(I32At(bytes, 796), 42);
    EXPECT_EQ(I32At(bytes, 808), 43);
    // The first saved font is the font of other texts.
    EXPECT_EQ(I32At(bytes, 956), 0x0000FF);
    EXPECT_STREQ(bytes.data() + 960, "Courier New");
    EXPECT_EQ(I32At(bytes, 956 + 56), 14);
    EXPECT_EQ(bytes[956 + 60], FontBold | FontItalic);
    // The last is header font 19.
    EXPECT_STREQ(bytes.data() + 956 + 33 * 64 + 4, "Times");
}

TEST_F(Layouts, BlockRoundTripsAndRebindsItsTable)
{
    CellLayout r = At(ViewRoom, 3);
    r.CellFonts[2] = MakeFont("Verdana", 11, 0x00FF00, FontUnderline);
    r.SelectedResource = 12;
    r.filler170 = {1, 2};
    std::string bytes;
    WriteCellLayout(bytes, r);

    CellLayout back;
    EXPECT_EQ(ReadCellLayout(bytes, back, ViewAllRooms), bytes.size());
    EXPECT_EQ(back, r);

    EXPECT_EQ(ReadCellLayout(bytes, back, ViewTeacher), bytes.size());
    EXPECT_EQ(back.BoundTable, ResourceKind::Teacher);
}

TEST_F(Layouts, BlackLayoutFontsComeBackAsDefaultFonts)
{
    CellLayout r = At(ViewTeacher, 0);
    r.CellFonts[0] = MakeFont("Courier", 20, kBlack, FontBold);
    r.ListFont = MakeFont("Courier", 20, kBlack);
    std::string bytes;
    WriteCellLayout(bytes, r);
    CellLayout back;
    ReadCellLayout(bytes, back, ViewTeacher);
    EXPECT_EQ(back.CellFonts[0], DefaultFont());
    EXPECT_EQ(back.ListFont, DefaultFont());
    EXPECT_EQ(back.CellFonts[1], r.CellFonts[1]);
}

TEST_F(Layouts, CutOrGarbageBlocksAreReadSafely)
{
    CellLayout r = At(ViewGroup, 1);
    r.HeaderFonts[0] = MakeFont("Verdana", 11, 0x00FF00);
    std::string bytes;
    WriteCellLayout(bytes, r);

    // Cut inside the image: the record stays as it was.
    CellLayout kept = At(ViewTeacher, 2);
    const CellLayout before = kept;
    EXPECT_EQ(ReadCellLayout(std::string_view(bytes).substr(0, 900), kept, ViewTeacher), 900u);
    EXPECT_EQ(kept, before);

    // Cut inside the fonts: the image is taken, the missing fonts are defaults.
    CellLayout part;
    const size_t cut = CellLayoutImageSize + 10 * SavedFontSize + 3;
    EXPECT_EQ(ReadCellLayout(std::string_view(bytes).substr(0, cut), part, ViewGroup), cut);
    EXPECT_EQ(part.CellWidth, r.CellWidth);
    EXPECT_EQ(part.CellFonts[5], r.CellFonts[5]);
    EXPECT_EQ(part.HeaderFonts[0], DefaultFont());

    // Garbage: codes and font names stay terminated inside their fields; a
    // cell's codes are its elements' or ".".
    std::string garbage(CellLayoutBlockSize, '\xEE');
    CellLayout g;
    ReadCellLayout(garbage, g, ViewRoom);
    for (const ElementCode& c : g.HeaderCodes)
        EXPECT_EQ(CodeText(c).size(), 4u);
    for (const ElementCode& c : g.CellCodes)
        EXPECT_TRUE(CodeText(c) == "." || test::IsOwnCode(CodeText(c))) << CodeText(c);
    EXPECT_EQ(std::strlen(g.OtherFont.face), static_cast<size_t>(FontFaceSize - 1));
}

// A size read out of its range takes the default of its view kind and
// model, never its limit, and so do the columns and a cell element's box
// outside the cell's line; each limit holds at its edge and one past it. On
// A4 with margins of 10 mm the page holds 718 pixels inside the margins of
// its shorter side and 1046 of its longer one: the header band and a
// cell's lines get half of its height (523 standing, 359 lying), a cell its
// whole width (718 standing, 1046 lying), a margin one millimetre less
// than half its side of the sheet. A free slot's box past the line is
// brought into it.
TEST_F(Layouts, ASizeOutOfItsRangeTakesItsDefaultAndEachLimitHoldsAtItsEdge)
{
    struct Case {
        const char* what;
        void (*set)(CellLayout&);
        bool kept;                          // as written, or else the default's
        void (*fit)(CellLayout&) = nullptr; // what stays of the case beside the default
    } cases[] = {
        {"header band of half the page", [](CellLayout& r) { r.HeaderHeight = r.Orientation ? 359 : 523; }, true},
        {"header band one past it", [](CellLayout& r) { r.HeaderHeight = r.Orientation ? 360 : 524; }, false},
        {"header band 10000", [](CellLayout& r) { r.HeaderHeight = 10000; }, false},
        {"header band 44624", [](CellLayout& r) { r.HeaderHeight = 44624; }, false},
        {"header band -11", [](CellLayout& r) { r.HeaderHeight = -11; }, false},
        {"header band 0", [](CellLayout& r) { r.HeaderHeight = 0; }, true},
        {"two lines of half the page", [](CellLayout& r) { r.LineHeight = r.Orientation ? 179 : 261; }, true},
        {"two lines one past it", [](CellLayout& r) { r.LineHeight = r.Orientation ? 180 : 262; }, false},
        {"ten lines of half the page",
         [](CellLayout& r) { r.LineCount = 10, r.LineHeight = r.Orientation ? 35 : 52, LeastBoxes(r); }, true},
        {"ten lines one past it",
         [](CellLayout& r) { r.LineCount = 10, r.LineHeight = r.Orientation ? 36 : 53, LeastBoxes(r); }, false,
         [](CellLayout& r) {
             r.LineCount = 10, r.LineHeight = std::min(r.LineHeight, r.Orientation ? 35 : 52);
             LeastBoxes(r);
         }},
        {"line height 29999", [](CellLayout& r) { r.LineHeight = 29999; }, false},
        {"cell width of the page", [](CellLayout& r) { r.CellWidth = r.Orientation ? 1046 : 718; }, true},
        {"cell width one past it", [](CellLayout& r) { r.CellWidth = r.Orientation ? 1047 : 719; }, false},
        {"cell width 51068", [](CellLayout& r) { r.CellWidth = 51068; }, false},
        {"cell width -1", [](CellLayout& r) { r.CellWidth = -1; }, false},
        {"header width 10000", [](CellLayout& r) { r.HeaderWidth = MaxLayoutCoordinate; }, true},
        {"header width 10001", [](CellLayout& r) { r.HeaderWidth = MaxLayoutCoordinate + 1; }, false},
        {"left margin 104 or 147.5", [](CellLayout& r) { r.MarginLeft = r.Orientation ? 147.5f : 104; }, true},
        {"left margin past it", [](CellLayout& r) { r.MarginLeft = r.Orientation ? 148 : 104.5f; }, false},
        {"top margin 147.5 or 104", [](CellLayout& r) { r.MarginTop = r.Orientation ? 104 : 147.5f; }, true},
        {"top margin past it", [](CellLayout& r) { r.MarginTop = r.Orientation ? 104.5f : 148; }, false},
        {"top margin -3", [](CellLayout& r) { r.MarginTop = -3; }, false},
        {"paper 10 by 5000", [](CellLayout& r) { r.PaperWidth = MinPaperMm, r.PaperHeight = MaxPaperMm,
                                                   r.MarginLeft = 4, r.MarginRight = 0, r.MarginTop = 0,
                                                   r.MarginBottom = 0, r.HeaderHeight = 18, r.LineHeight = 9,
                                                   r.CellWidth = 22, LeastBoxes(r); }, true},
        {"paper NaN", [](CellLayout& r) { r.PaperWidth = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"paper 9.5", [](CellLayout& r) { r.PaperHeight = 9.5f; }, false},
        {"no columns", [](CellLayout& r) { r.Columns = 0; }, false},
        {"20 columns", [](CellLayout& r) { r.Columns = MaxPageColumns; }, true},
        {"21 columns", [](CellLayout& r) { r.Columns = MaxPageColumns + 1; }, false},
        {"65537 columns", [](CellLayout& r) { r.Columns = 65537; }, false},
        // The least cell line, its boxes inside it.
        {"line height 5", [](CellLayout& r) { r.LineHeight = MinCellBand, LeastBoxes(r); }, true},
        {"line height 4", [](CellLayout& r) { r.LineHeight = MinCellBand - 1, LeastBoxes(r); }, false, LeastBoxes},
        {"cell width 5", [](CellLayout& r) { r.CellWidth = MinCellBand, LeastBoxes(r); }, true},
        {"cell width 0", [](CellLayout& r) { r.CellWidth = 0, LeastBoxes(r); }, false, LeastBoxes},
        // A cell element's box inside one line of the cell, first slot and
        // last: at the line's edges, one past its right, one past its
        // bottom, and reaching far below it.
        {"box 0 as the line", [](CellLayout& r) { r.CellRects[0] = {0, 0, r.CellWidth, r.LineHeight}; }, true},
        {"box 9 as the line", [](CellLayout& r) { r.CellRects[9] = {0, 0, r.CellWidth, r.LineHeight}; }, true},
        {"box 0 past the right", [](CellLayout& r) { r.CellRects[0] = {0, 0, r.CellWidth + 1, r.LineHeight}; }, false},
        {"box 9 past the right", [](CellLayout& r) { r.CellRects[9] = {0, 0, r.CellWidth + 1, r.LineHeight}; }, false,
         [](CellLayout& r) { r.CellRects[9] = {0, 0, r.CellWidth, r.LineHeight}; }},
        {"box 0 past the bottom", [](CellLayout& r) { r.CellRects[0] = {0, 0, r.CellWidth, r.LineHeight + 1}; }, false},
        {"box 9 past the bottom", [](CellLayout& r) { r.CellRects[9] = {0, 0, r.CellWidth, r.LineHeight + 1}; },
         false, [](CellLayout& r) { r.CellRects[9] = {0, 0, r.CellWidth, r.LineHeight}; }},
        {"box 0 to 10000", [](CellLayout& r) { r.CellRects[0] = {4, 11, 60, MaxLayoutCoordinate}; }, false},
    };
    for (const int view : {ViewTeacher, ViewAllRooms}) {
        for (const int model : {0, 3}) {
            const CellLayout defaults = ViewCellLayoutDefault(view, model);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", view " + std::to_string(view) + ", model " +
                             std::to_string(model));
                CellLayout r = defaults;
                c.set(r);
                std::string bytes;
                WriteCellLayout(bytes, r);
                CellLayout read;
                bool told = false;
                ReadCellLayout(bytes, read, view, &told, model);
                CellLayout expected = c.kept ? r : defaults;
                if (c.fit)
                    c.fit(expected);
                EXPECT_EQ(told, !c.kept);
                EXPECT_EQ(read, expected);
            }
        }
    }
}

// On a paper too small for the defaults' own sizes, what is read out of
// range fits the page all the same.
TEST_F(Layouts, OnASmallPaperEverySizeFitsThePage)
{
    const CellLayout defaults = ViewCellLayoutDefault(ViewTeacher, 3);
    for (const float side : {MinPaperMm, 50.0f}) {
        SCOPED_TRACE(side);
        CellLayout r = defaults;
        r.PaperWidth = r.PaperHeight = side;
        r.MarginTop = r.MarginBottom = r.MarginLeft = r.MarginRight = side / 2;   // past the range
        r.HeaderHeight = r.LineHeight = r.CellWidth = 44624;
        std::string bytes;
        WriteCellLayout(bytes, r);
        CellLayout read;
        ReadCellLayout(bytes, read, ViewTeacher, nullptr, 3);
        const LayoutPageRoom room = PageRoomOf(read);
        EXPECT_GT(room.height, 0);
        EXPECT_LE(read.HeaderHeight, room.height / 2);
        EXPECT_LE(read.LineHeight * read.LineCount, room.height / 2);
        EXPECT_LE(read.CellWidth, room.width);
        EXPECT_EQ(read.HeaderHeight, std::min(defaults.HeaderHeight, room.height / 2));
        // What was read is in range: read again, it stands.
        bytes.clear();
        WriteCellLayout(bytes, read);
        CellLayout again;
        bool told = false;
        ReadCellLayout(bytes, again, ViewTeacher, &told, 3);
        EXPECT_FALSE(told);
        EXPECT_EQ(again, read);
    }
}

// A cell element is read as the designer makes it: a code it knows and a
// box inside one line of the cell no smaller than its least. A code it does
// not know takes the slot's default element and box; a box it could not
// make takes the default's, or where the slot's default is free, its own
// brought into the line at the least size. The teachers' first model holds
// the subject in slot 0 (4,4,60,20), nothing in 1, the group in 2
// (64,4,120,20) on a line of 124 x 24; the groups' the subject in 0 and
// the teacher in 1 (64,4,120,20).
TEST_F(Layouts, ACellElementIsReadAsTheDesignerMakesIt)
{
    struct Case {
        const char* what;
        int view;
        int slot;
        const char* code;                   // null: the default's
        LayoutRect box;                     // {-7}: the default's
        const char* readCode;
        LayoutRect readBox;
        bool told;
    };
    const LayoutRect kDefault{-7, 0, 0, 0};
    const Case cases[] = {
        {"the subject's bottom at -1", ViewTeacher, 0, nullptr, {4, 4, 60, -1}, "As4", {4, 4, 60, 20}, true},
        {"the subject's box empty", ViewTeacher, 0, nullptr, {4, 4, 60, 4}, "As4", {4, 4, 60, 20}, true},
        {"the groups' teacher's right at -1", ViewGroup, 1, nullptr, {64, 4, -1, 20}, "Pr4", {64, 4, 120, 20}, true},
        {"the least box, at the line's end", ViewTeacher, 2, nullptr, {119, 19, 124, 24}, "Gr", {119, 19, 124, 24},
         false},
        {"a box one short of the least wide", ViewTeacher, 2, nullptr, {64, 4, 68, 20}, "Gr", {64, 4, 120, 20}, true},
        {"a box one short of the least high", ViewTeacher, 0, nullptr, {4, 4, 60, 8}, "As4", {4, 4, 60, 20}, true},
        {"the group's code read as G", ViewTeacher, 2, "G", kDefault, "Gr", {64, 4, 120, 20}, true},
        {"an unknown code with a box of its own", ViewTeacher, 2, "Gx", {0, 0, 10, 10}, "Gr", {64, 4, 120, 20}, true},
        {"an empty code", ViewGroup, 0, "", kDefault, "As4", {4, 4, 60, 20}, true},
        {"a code of another case", ViewTeacher, 2, "gR", kDefault, "Gr", {64, 4, 120, 20}, true},
        {"garbage in a free slot", ViewTeacher, 1, "\x01\xEE", {0, 0, 124, 24}, ".", {}, true},
        {"garbage in the last free slot", ViewTeacher, 9, "Zz9", kDefault, ".", {}, true},
        {"an element deleted", ViewTeacher, 0, ".", kDefault, ".", {4, 4, 60, 20}, false},
        {"the user's room in a free slot", ViewTeacher, 1, "Au4", {64, 4, 120, 20}, "Au4", {64, 4, 120, 20}, false},
        {"the user's room, its bottom at -1", ViewTeacher, 1, "Au4", {64, 4, 120, -1}, "Au4", {64, 4, 120, 9}, true},
        {"the user's room, its right past the line", ViewTeacher, 9, "Au4", {100, 4, 10001, 20}, "Au4",
         {100, 4, 124, 20}, true},
        {"the user's room left of the line", ViewTeacher, 9, "Au4", {-30, -30, -20, -20}, "Au4", {0, 0, 5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CellLayout defaults = ViewCellLayoutDefault(c.view, 0);
        CellLayout r = defaults;
        if (c.code)
            SetCode(r.CellCodes[static_cast<size_t>(c.slot)], c.code);
        if (!(c.box == kDefault))
            r.CellRects[static_cast<size_t>(c.slot)] = c.box;
        std::string bytes;
        WriteCellLayout(bytes, r);
        CellLayout read;
        bool told = false;
        ReadCellLayout(bytes, read, c.view, &told, 0);
        EXPECT_EQ(told, c.told);
        CellLayout expected = r;
        SetCode(expected.CellCodes[static_cast<size_t>(c.slot)], c.readCode);
        expected.CellRects[static_cast<size_t>(c.slot)] = c.readBox;
        EXPECT_EQ(Codes(read.CellCodes), Codes(expected.CellCodes));
        EXPECT_EQ(read.CellRects, expected.CellRects);
        // What was read stands when read again.
        bytes.clear();
        WriteCellLayout(bytes, read);
        CellLayout again;
        told = false;
        ReadCellLayout(bytes, again, c.view, &told, 0);
        EXPECT_FALSE(told);
        EXPECT_EQ(again, read);
    }
}

// Damaged layouts of every view kind and model, made four ways (bytes at
// random over the block, single fields at random, random codes in random
// slots, the designer's own values at and past their edges): what is read
// is a layout the designer makes, reads again as it stands and untold, and
// keeps every element the file held as the designer makes it.
TEST_F(Layouts, EveryDamagedLayoutReadsAsOneTheDesignerMakes)
{
    for (uint32_t seed = 1; seed <= 160; ++seed) {
        std::mt19937 random(seed);
        const int view = static_cast<int>(random() % ViewKinds) + 1;
        const int model = static_cast<int>(random() % CellLayoutModels);
        const auto damage = static_cast<test::Damage>(seed % test::kDamages);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << test::DamageName(damage) << ", view " << view
                                          << ", model " << model);
        const std::string block = test::DamagedLayoutBlock(ViewCellLayoutDefault(view, model), damage, random);
        CellLayout read;
        ReadCellLayout(block, read, view, nullptr, model);
        EXPECT_EQ(test::NotAsTheDesignerMakes(read), std::vector<std::string>{});
        for (const size_t e : test::ElementsHeldWhole(block, read)) {
            EXPECT_EQ(CodeText(read.CellCodes[e]), test::BlockCode(block, e)) << "slot " << e;
            EXPECT_EQ(read.CellRects[e], test::BlockRect(block, e)) << "slot " << e;
        }
        EXPECT_TRUE(test::ReadsBackUntold(read, view, model));
    }
}

// A font's every bound at its edge and one past it: a size of 1 and of 400
// points and every style to strike-out are a font's own; the default's
// value stands for anything past them.
TEST(Fonts, EachBoundHoldsAtItsEdgeAndOnePast)
{
    struct Case {
        int32_t size;
        uint8_t style;
        uint32_t colour;
        const char* face;
        bool kept;
    } cases[] = {
        {1, 0, 0, "Arial", true},
        {0, 0, 0, "Arial", false},
        {400, 0, 0, "Arial", true},
        {401, 0, 0, "Arial", false},
        {10, FontStrikeOut, 0, "Arial", true},
        {10, FontBold | FontItalic | FontUnderline | FontStrikeOut, 0, "Arial", true},
        {10, 16, 0, "Arial", false},
        {10, 0, 0x00FFFFFF, "Arial", true},
        {10, 0, 0x01000000, "Arial", false},
        {10, 0, 0x8000001E, "Arial", true},
        {10, 0, 0x8000001F, "Arial", false},
        {10, 0, 0, " ", true},
        {10, 0, 0, "", false},
        {10, 0, 0, "A\x1F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " points, style " << int(c.style) << ", colour " << std::hex
                                          << c.colour << ", face '" << c.face << "'");
        const FontRecord written = MakeFont(c.face, c.size, c.colour, c.style);
        FontRecord f = written;
        EXPECT_EQ(BoundFont(f), !c.kept);
        if (c.kept)
            EXPECT_EQ(f, written);
        else
            EXPECT_NE(f, written);
    }
}

TEST(CellLayoutAccess, OutOfRangeViewOrModelGivesNull)
{
    auto grid = std::make_unique<CellLayoutGrid>();
    EXPECT_EQ(LayoutAt(*grid, 0, 0), nullptr);
    EXPECT_EQ(LayoutAt(*grid, 7, 0), nullptr);
    EXPECT_EQ(LayoutAt(*grid, 1, 5), nullptr);
    EXPECT_EQ(LayoutAt(*grid, 1, -1), nullptr);
    EXPECT_EQ(LayoutAt(*grid, 6, 4), &(*grid)[5][4]);
    ViewCellLayoutDefaults(*grid, 9, 0, 0, 6);   // ignored
}
