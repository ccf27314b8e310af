#pragma once

// The cell layout: what a timetable cell shows and how a printed timetable
// page looks. Each of the six view kinds owns five layouts ("models"); the
// settings files store all thirty, each as a 956-byte record image followed
// by its 34 fonts.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/model.h"

namespace zw {

// ---- View kinds ---------------------------------------------------------------
enum ViewKind : int {
    ViewTeacher = 1,
    ViewGroup = 2,
    ViewRoom = 3,
    ViewAllTeachers = 4,
    ViewAllGroups = 5,
    ViewAllRooms = 6,
};
inline constexpr int ViewKinds = 6;
inline constexpr int CellLayoutModels = 5;
inline constexpr int CellElementSlots = 10;
inline constexpr int HeaderElementSlots = 20;
inline constexpr int ElementCodeSize = 5;

constexpr bool IsViewKind(int v) { return v >= ViewTeacher && v <= ViewAllRooms; }
// Teacher, group or room view of one resource (not an overview).
constexpr bool IsSingleView(int v) { return v >= ViewTeacher && v <= ViewRoom; }
// The resource table a view kind shows.
ResourceKind ViewResourceKind(int viewKind);

// ---- Fonts ----------------------------------------------------------------------
// Colours are Windows colour values: 0x00BBGGRR, or a system colour when the
// high byte is 0x80 (the low byte numbers it).
inline constexpr uint32_t kWindowTextColour = 0x80000008;
inline constexpr uint32_t kBlack = 0;

enum FontStyleBits : uint8_t { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

inline constexpr int FontFaceSize = 52;

// A font as the settings files store it (the 64-byte saved font record).
struct FontRecord {
    uint32_t colour = kWindowTextColour;
    char face[FontFaceSize] = "Arial";
    int32_t size = 10;                    // points
    uint8_t style = 0;                    // FontStyleBits

    bool operator==(const FontRecord&) const = default;
};

// The attributes of a newly made font: Arial, 10 points, regular, in the
// window-text colour.
FontRecord DefaultFont();
// `face` in Windows-1252, cut to fit.
FontRecord MakeFont(std::string_view face, int32_t size, uint32_t colour = kWindowTextColour, uint8_t style = 0);
// The face name of a font record (Windows-1252).
std::string_view FaceName(const FontRecord& font);

// The sizes a font may have, in points.
inline constexpr int32_t MinFontPoints = 1, MaxFontPoints = 400;

// A font as a file may hold it, each attribute brought to the default
// font's where it is out of range: a size outside MinFontPoints to
// MaxFontPoints, style bits past strike-out, a colour that is neither a
// colour value (0x00BBGGRR) nor one of the system colours (0x80000000 to
// 0x8000001E), a face name that is empty or holds a control character.
// True when something was out of range.
bool BoundFont(FontRecord& font);

inline constexpr int SavedFontSize = 64;
void WriteSavedFont(std::string& out, const FontRecord& font);
// Reads a 64-byte saved font from `bytes` (which must hold 64 bytes).
FontRecord ReadSavedFont(const char* bytes);

// ---- The record -------------------------------------------------------------------
struct LayoutRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const LayoutRect&) const = default;
};

using ElementCode = std::array<char, ElementCodeSize>;

struct CellLayout {
    int32_t LineCount = 0;                // lines of a cell (1..10)
    int32_t LineHeight = 0;               // height of one cell line, pixels
    int32_t CellWidth = 0;                // pixels
    int32_t HeaderHeight = 0;             // page-header band, pixels
    int32_t HeaderWidth = 0;
    std::array<ElementCode, CellElementSlots> CellCodes = {};      // "." empty
    std::array<ElementCode, HeaderElementSlots> HeaderCodes = {};  // "." empty
    std::array<uint8_t, 2> filler170 = {};
    std::array<LayoutRect, CellElementSlots> CellRects = {};
    std::array<LayoutRect, HeaderElementSlots> HeaderRects = {};
    int32_t FirstPeriod = 0;              // 1-based
    int32_t LastPeriod = 0;
    uint8_t DrawLines = 0;
    uint8_t Draft = 0;
    uint8_t ColourFlags = 0;              // bit 0 colours on screen, bit 1 in print
    uint8_t AddList = 0;
    uint8_t AddComments = 0;
    uint8_t OnePerSheet = 0;
    uint8_t FitCellHeight = 0;
    uint8_t AccumulateGroups = 0;
    uint8_t RepeatInEveryCell = 0;
    uint8_t HideHoursColumn = 0;
    std::array<uint8_t, 2> filler670 = {};
    int32_t SelectedLayer = 0;            // view state of the solution view
    int32_t PaperIndex = 0;               // row of the paper table
    int32_t Orientation = 0;              // 0 portrait, 1 landscape
    float PaperWidth = 0;                 // mm
    float PaperHeight = 0;
    int32_t Columns = 0;                  // timetables side by side
    float MarginTop = 0, MarginLeft = 0, MarginBottom = 0, MarginRight = 0;  // mm
    std::array<uint8_t, 80> reserved = {};
    ResourceKind BoundTable = ResourceKind::Teacher;  // set from the view kind
    int32_t SelectedResource = 0;         // view state
    int32_t SelectedDay = 0;
    int32_t SelectedSlot = 0;
    int32_t SelectedSession = 0;

    std::array<FontRecord, CellElementSlots> CellFonts = {};
    std::array<FontRecord, HeaderElementSlots> HeaderFonts = {};
    FontRecord OtherFont;                 // other texts and empty slots
    FontRecord Row0Font;                  // day names row
    FontRecord Column0Font;               // periods column
    FontRecord ListFont;                  // lists printed with a timetable

    bool operator==(const CellLayout&) const = default;
};

// Byte sizes of the stored forms.
inline constexpr int CellLayoutImageSize = 956;
inline constexpr int CellLayoutFonts = 34;
inline constexpr int CellLayoutBlockSize = CellLayoutImageSize + CellLayoutFonts * SavedFontSize;  // 3132

// Sets an element code (at most 4 characters).
void SetCode(ElementCode& code, std::string_view text);
std::string_view CodeText(const ElementCode& code);
// A slot is in use when its code has at least two characters ("." is empty).
bool CodeInUse(const ElementCode& code);

// The six view kinds' five models, indexed [view kind - 1][model].
using CellLayoutGrid = std::array<std::array<CellLayout, CellLayoutModels>, ViewKinds>;

// The record of a view kind (1..6) and model (0..4); null outside them.
CellLayout* LayoutAt(CellLayoutGrid& layouts, int viewKind, int model);
const CellLayout* LayoutAt(const CellLayoutGrid& layouts, int viewKind, int model);

// ---- Defaults -----------------------------------------------------------------------
enum LayoutPart : int { LayoutAll = 0, LayoutCellPart = 1, LayoutPagePart = 2 };

// Applies the defaults of one part of `record`, which belongs to view kind
// `viewKind` (it decides the page header); `periods` is the last period
// shown. The orientation is never changed.
void CellLayoutDefaults(CellLayout& record, int viewKind, int part, int periods);
// CellLayoutDefaults of that record, its bound table, then the model's own
// cell elements, sizes and orientation (whatever the part).
void ViewCellLayoutDefaults(CellLayoutGrid& layouts, int viewKind, int model, int part, int periods);
// The same for one record, of view kind `viewKind` and model `model`
// (nothing outside them).
void ViewCellLayoutDefaults(CellLayout& record, int viewKind, int model, int part, int periods);
// The defaults of that view kind and model, part 0, as a record of its own.
CellLayout ViewCellLayoutDefault(int viewKind, int model);
// Every model of every view kind, part 0.
void AllCellLayoutDefaults(CellLayoutGrid& layouts, int periods);

// The first period 1 and the last `periods` in the thirty layouts: every
// layout shows the whole day of a data set of `periods` periods. A data set
// that brings no range of its own (read without its settings file, imported,
// merged or new) shows its day whole this way.
void ShowWholeDay(CellLayoutGrid& layouts, int periods);

// ---- Ranges -------------------------------------------------------------------------
inline constexpr int32_t MaxCellLines = 10;
inline constexpr int32_t PaperSizeCount = 43;     // rows of the paper table
inline constexpr int32_t DefaultPaperIndex = 7;   // A4
// Element rectangles lie inside a cell or a page header of at most this
// many pixels each way.
inline constexpr int32_t MaxLayoutCoordinate = 10000;
// The least width and line height of a cell, as the designer sizes it.
inline constexpr int32_t MinCellBand = 5;

// The printed page: paper of 10 to 5000 mm a side, 1 to 20 timetables
// side by side.
inline constexpr float MinPaperMm = 10.0f, MaxPaperMm = 5000.0f;
inline constexpr int32_t MaxPageColumns = 20;

// The sheet a layout prints on: its paper turned as its orientation lays
// it (a landscape layout on paper that stands upright is the paper on its
// side).
struct LayoutSheet {
    float width = 0, height = 0;
};
LayoutSheet SheetOfLayout(const CellLayout& record);

// What a page of a layout's sheet holds inside its margins, in pixels of
// 1/96 inch: the width inside the left and right margins and the height
// inside the top and bottom ones.
struct LayoutPageRoom {
    int32_t width = 0, height = 0;
};
LayoutPageRoom PageRoomOf(const CellLayout& record);

// ---- The one range of each layout value ------------------------------------------
// The reader of a settings file, the print dialog and both designers take
// their limits from here: what one of them accepts, the others accept.
struct LayoutRange {
    int32_t least = 0, most = 0;
    bool Holds(int64_t v) const { return v >= least && v <= most; }
};
// A margin, in mm, against the side of the sheet it lies along: from 0 to
// one millimetre less than half the side.
float MostMargin(float side);
// The bands, each inside the page its sheet and margins leave: the header
// band at most half the page's height; the lines of a cell (line count
// times line height) at most half of it too, so that the day names and a
// row of cells stay on the page; a cell at most as wide as the page; a line
// and a cell at least MinCellBand. Where the page holds less than the
// least, the most is the least the page holds.
LayoutRange HeaderHeightRange(const CellLayout& record);
LayoutRange LineHeightRange(const CellLayout& record);
LayoutRange CellWidthRange(const CellLayout& record);
// The lines a cell of the record's line height may have on its page.
LayoutRange LineCountRange(const CellLayout& record);
// Whether the page the record's sheet and margins leave holds its bands
// as they are: its header band, its cell's lines and its cell width, each
// at least its least.
bool PageHoldsBands(const CellLayout& record);

// The least element box of a cell, each way: what the cell designer's size
// handles leave.
inline constexpr int32_t LeastElementBox = MinCellBand;
// The codes of the cell elements ("." marks a free slot).
std::span<const std::string_view> CellElementCodes();
// A code's own spelling when it names a cell element, whatever its case;
// empty when it names none.
std::string_view KnownCellCode(std::string_view code);
// Whether a cell element's box is one the designer makes: inside one line
// of the cell (CellWidth x LineHeight) and at least LeastElementBox each
// way (a line smaller than that: the line's size).
bool CellBoxFits(const CellLayout& record, const LayoutRect& box);
// `box` brought into one line of the cell at no less than the least size
// (a line smaller than it gives the whole line).
LayoutRect CellBoxIntoLine(const CellLayout& record, LayoutRect box);

// Brings the values that later index or size something into their ranges:
// the lines of a cell to 1..10, the first period to 1..20 and the last to
// the first..20, a paper index outside the paper table to A4, an
// orientation other than portrait or landscape to portrait, every element
// rectangle inside 0..MaxLayoutCoordinate with its right and bottom not
// before its left and top, the columns to 1..20. The sizes, in this order,
// each inside what the ones before leave: a paper side 10..5000 mm; each
// margin 0..MostMargin of its side of the sheet; the bands in their ranges
// above (HeaderHeightRange, LineHeightRange, CellWidthRange); the header's
// width 0..MaxLayoutCoordinate. Then the cell elements, each as the
// designer makes it: a code other than "." and the element codes takes the
// slot's code in `fallback` (a code of another case, its own spelling); an
// element's box the designer could not make (CellBoxFits) takes
// `fallback`'s box of the slot where that slot holds an element, or else
// its own, brought into the line (CellBoxIntoLine); a free slot's box lies
// inside the line. A value out of its range (a size, the columns) takes
// `fallback`'s (the record's defaults), brought into the range where that
// is out of it too; without `fallback`, the nearest value in range (A4's
// sides for a paper, "." for a code). Then, each to its default: an
// option byte other than 0 or 1 (the colour flags: other than 0 to 3), a
// selected time frame, day or half-slot outside the week, a selected
// resource outside its table's limit (-1 allowed), a selected session that
// is neither an index nor -1 or -11. A record in range is left as it is.
// True when something was out of range.
bool ClampCellLayout(CellLayout& record, const CellLayout* fallback = nullptr);

// ---- Storage --------------------------------------------------------------------------
// Appends the 956-byte image of the record and its 34 saved fonts (other
// texts, row 0, column 0, list, the 10 cell fonts, the 20 header fonts). The
// font and table references of the image are written as zeros.
void WriteCellLayout(std::string& out, const CellLayout& record);
// Reads one block written by WriteCellLayout from `bytes` (3132 bytes, or
// fewer for a cut file). The image is taken as stored when it is whole
// (element codes are kept NUL-terminated) and then clamped (ClampCellLayout);
// every font becomes the default font and takes a stored font whose colour
// is not 0, bounded by BoundFont. A size out of its range takes the value
// of the defaults of `viewKind` and `model`. The bound table is rebound
// from `viewKind`. Returns the bytes used; `outOfRange` (when given) is set
// when a value read was out of its range and replaced.
size_t ReadCellLayout(std::string_view bytes, CellLayout& record, int viewKind, bool* outOfRange = nullptr,
                      int model = 0);

} // namespace zw
