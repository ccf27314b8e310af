/*
 * Builds default cell layouts, stores them as a fixed-size image followed by their fonts, and
 * reads them back within bounds. Defaults come in two layers: general values first, then the boxes
 * of one view and model on top. Reading fills the record, passes it through ClampCellLayout with
 * those defaults as fallback, and then treats the fonts one by one. Paper, orientation and margins
 * decide the page room from which the size ranges follow, so corrections run in that order. Writer
 * and reader must name the same fields in the same order.
 */
#include "model/cell_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "model/byte_image.h"

namespace zw {

ResourceKind ViewResourceKind(int viewKind)
{
    switch (viewKind) {
    case ViewGroup:
    case ViewAllGroups: return ResourceKind::Group;
    case ViewRoom:
    case ViewAllRooms: return ResourceKind::Room;
    // An unknown number also ends here, so callers that need a valid view kind must check it
    // first.
    default: return ResourceKind::Teacher;
    }
}

// ---- Fonts ----------------------------------------------------------------------

FontRecord DefaultFont()
{
    return FontRecord{};
}

FontRecord MakeFont(std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    FontRecord f;
    // WriteSavedFont stores the whole array, so the default name is cleared first; otherwise its
    // tail would stay behind a shorter one. The copy stops one byte early to keep a NUL.
    std::memset(f.face, 0, sizeof f.face);
    std::memcpy(f.face, face.data(), std::min(face.size(), sizeof f.face - 1));
    f.size = size;
    f.colour = colour;
    f.style = style;
    return f;
}

std::string_view FaceName(const FontRecord& font)
{
    // The length is bounded by the array, so a face without a NUL is read as the full field
    // instead of running on.
    return std::string_view(font.face, strnlen(font.face, sizeof font.face));
}

void WriteSavedFont(std::string& out, const FontRecord& font)
{
    ByteImageWriter w(out);
    w.U32(font.colour);
    w.Bytes(font.face, sizeof font.face);
    w.I32(font.size);
    w.U8(font.style);
    // Three bytes of padding after the one-byte style; ReadSavedFont does not read them, but they
    // belong to the font's stored size.
    w.Zeros(3);
}

// `bytes` must hold at least SavedFontSize bytes, since the reader is told that length and cannot
// check it.
FontRecord ReadSavedFont(const char* bytes)
{
    FontRecord f;
    ByteImageReader r(bytes, SavedFontSize);
    r.Int(f.colour);
    r.Text(f.face, sizeof f.face);
    r.Int(f.size);
    r.Int(f.style);
    return f;
}

// Judges size, style, colour and face separately, so one bad part does not cost the others. True
// means at least one part was replaced by the default font's.
bool BoundFont(FontRecord& f)
{
    const FontRecord fallback = DefaultFont();
    bool changed = false;
    if (f.size < MinFontPoints || f.size > MaxFontPoints) {
        f.size = fallback.size;
        changed = true;
    }
    // One unknown bit discards the whole style; the known bits are not kept.
    if ((f.style & ~(FontBold | FontItalic | FontUnderline | FontStrikeOut)) != 0) {
        f.style = fallback.style;
        changed = true;
    }
    constexpr uint32_t kLastSystemColour = 30;
    const bool rgb = (f.colour & 0xFF000000u) == 0;
    // Two forms pass: a plain colour with a zero top byte, or 0x80000000 plus an index up to 30.
    // So 0x8000001E is kept and 0x8000001F is replaced.
    const bool system = (f.colour & 0xFFFFFF00u) == 0x80000000u && (f.colour & 0xFFu) <= kLastSystemColour;
    if (!rgb && !system) {
        f.colour = fallback.colour;
        changed = true;
    }
    const std::string_view face = FaceName(f);
    const bool printable = std::all_of(face.begin(), face.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the test below; the
        // cast lets accented letters in a face name through.
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7F;
    });
    if (face.empty() || !printable) {
        std::memset(f.face, 0, sizeof f.face);
        std::memcpy(f.face, fallback.face, sizeof fallback.face);
        changed = true;
    }
    return changed;
}

// ---- Codes and access --------------------------------------------------------------

void SetCode(ElementCode& code, std::string_view text)
{
    // Clearing first leaves no remains of a longer code, and copying at most size - 1 bytes keeps
    // the terminator. `text` must not point into `code`, or it would be wiped before the copy.
    code.fill('\0');
    std::memcpy(code.data(), text.data(), std::min(text.size(), code.size() - 1));
}

std::string_view CodeText(const ElementCode& code)
{
    return std::string_view(code.data(), strnlen(code.data(), code.size()));
}

bool CodeInUse(const ElementCode& code)
{
    // Both an empty code and the one-character mark \".\" count as not in use.
    return CodeText(code).size() >= 2;
}

CellLayout* LayoutAt(CellLayoutGrid& layouts, int viewKind, int model)
{
    if (!IsViewKind(viewKind) || model < 0 || model >= CellLayoutModels)
        return nullptr;
    // View kinds count from 1 and models from 0, so only the view needs shifting: view 1, model 0
    // is layouts[0][0].
    return &layouts[static_cast<size_t>(viewKind - 1)][static_cast<size_t>(model)];
}

const CellLayout* LayoutAt(const CellLayoutGrid& layouts, int viewKind, int model)
{
    if (!IsViewKind(viewKind) || model < 0 || model >= CellLayoutModels)
        return nullptr;
    return &layouts[static_cast<size_t>(viewKind - 1)][static_cast<size_t>(model)];
}

// ---- Defaults -----------------------------------------------------------------------

namespace {

void SetElement(std::array<ElementCode, CellElementSlots>& codes, std::array<LayoutRect, CellElementSlots>& rects,
                int slot, const char* code, LayoutRect rect)
{
    // A null code keeps the code already in the slot and changes just its box.
    if (code)
        SetCode(codes[slot], code);
    rects[slot] = rect;
}

void SetHeader(CellLayout& r, int slot, const char* code, LayoutRect rect)
{
    SetCode(r.HeaderCodes[slot], code);
    r.HeaderRects[slot] = rect;
}

} // namespace

void CellLayoutDefaults(CellLayout& r, int viewKind, int part, int periods)
{
    const FontRecord arial10 = MakeFont("Arial", 10);
    // `part` chooses the cell values, the page values or both; the fields of a part not asked for
    // keep what they hold.
    if (part == LayoutAll || part == LayoutCellPart) {
        r.LineCount = 2;
        for (int i = 0; i < CellElementSlots; ++i) {
            SetCode(r.CellCodes[i], ".");
            r.CellRects[i] = {};
        }
        // ViewCellLayoutDefaults builds on these three: it frees the slots a view does not show
        // and passes a null code where one of these is to stay.
        SetCode(r.CellCodes[0], "As4");
        SetCode(r.CellCodes[1], "Pr4");
        SetCode(r.CellCodes[2], "Gr");
        // The same -11 that ClampCellLayout accepts beside the ordinary session numbers.
        r.SelectedSession = -11;
        r.DrawLines = 1;
        r.Draft = 0;
        r.ColourFlags = 1;
        r.AddList = r.AddComments = r.OnePerSheet = r.FitCellHeight = 0;
        r.AccumulateGroups = r.RepeatInEveryCell = r.HideHoursColumn = 0;
        r.FirstPeriod = 1;
        r.LastPeriod = periods;
        r.SelectedDay = 0;
        r.SelectedSlot = 0;
        r.SelectedLayer = 0;
        r.LineHeight = 24;
        r.CellWidth = 92;
        r.OtherFont = arial10;
        r.CellFonts.fill(arial10);
    }
    if (part == LayoutAll || part == LayoutPagePart) {
        for (int i = 0; i < HeaderElementSlots; ++i) {
            SetCode(r.HeaderCodes[i], ".");
            r.HeaderRects[i] = {};
        }
        SetHeader(r, 0, "ZWM", {70, 0, 170, 18});
        SetHeader(r, 1, "Cen", {190, 0, 490, 18});
        SetHeader(r, 2, "Tit", {70, 20, 220, 38});
        SetHeader(r, 3, "Pag", {270, 20, 350, 38});
        SetHeader(r, 10, "Log1", {0, 0, 65, 75});
        r.HeaderHeight = 40;
        if (IsSingleView(viewKind)) {
            SetHeader(r, 4, "Num", {70, 40, 120, 58});
            SetHeader(r, 5, "Abr", {130, 40, 190, 58});
            if (viewKind == ViewTeacher || viewKind == ViewRoom)
                SetHeader(r, 6, "Nom", {270, 40, 570, 58});
            if (viewKind == ViewGroup)
                SetHeader(r, 7, "TNCG", {270, 40, 440, 58});
            if (viewKind == ViewTeacher)
                SetHeader(r, 8, "Dep", {70, 60, 270, 78});
            if (viewKind == ViewGroup)
                SetHeader(r, 9, "Tut", {70, 60, 270, 78});
            // The fourth row of header texts spans 60 to 78 and needs a height of 80. A room has
            // no text in that row; its last texts end at 58, so 60 is enough.
            r.HeaderHeight = viewKind == ViewRoom ? 60 : 80;
        }
        r.HeaderWidth = 700;
        r.PaperIndex = 7;
        r.PaperWidth = 210.0f;
        r.PaperHeight = 297.0f;
        r.Columns = 1;
        r.MarginTop = r.MarginLeft = r.MarginBottom = r.MarginRight = 10.0f;
        r.Row0Font = arial10;
        r.Column0Font = arial10;
        r.ListFont = arial10;
        r.HeaderFonts.fill(arial10);
    }
}

void ViewCellLayoutDefaults(CellLayoutGrid& layouts, int viewKind, int model, int part, int periods)
{
    if (CellLayout* rec = LayoutAt(layouts, viewKind, model))
        ViewCellLayoutDefaults(*rec, viewKind, model, part, periods);
}

CellLayout ViewCellLayoutDefault(int viewKind, int model)
{
    CellLayout r;
    // Asks for both parts and the longest day, giving ReadCellLayout a complete record to fall
    // back on.
    ViewCellLayoutDefaults(r, viewKind, model, LayoutAll, MaxPeriods);
    return r;
}

void ViewCellLayoutDefaults(CellLayout& r, int viewKind, int model, int part, int periods)
{
    // This overload takes a record directly, without passing through LayoutAt, so it repeats the
    // check; a bad view or model leaves the record as it was.
    if (!IsViewKind(viewKind) || model < 0 || model >= CellLayoutModels)
        return;
    // Must come first: the line height, cell width and codes set below override these general
    // values.
    CellLayoutDefaults(r, viewKind, part, periods);
    r.BoundTable = ViewResourceKind(viewKind);

    auto& codes = r.CellCodes;
    auto& rects = r.CellRects;
    auto el = [&](int slot, const char* code, LayoutRect rect) { SetElement(codes, rects, slot, code, rect); };
    auto empty = [&](int slot) { SetCode(codes[slot], "."); };
    // The boxes of a line, left to right: an abbreviation gets room for six
    // characters of the cell font (a group such as 1ºESOA whole), a
    // condition code for one. Longer texts are fitted by the painting.
    constexpr int32_t kAbbreviation = 56, kCondition = 20, kGap = 4;
    // Places start 60 apart: place 0 spans 4 to 60, place 1 spans 64 to 120 and place 2 spans 124
    // to 180, or 124 to 144 for a condition. The cell widths below add one more gap, giving 124
    // for two abbreviations, 184 for three and 148 with a condition.
    auto box = [](int32_t place, int32_t width, int32_t top) {
        const int32_t left = kGap + place * (kAbbreviation + kGap);
        return LayoutRect{left, top, left + width, top + 16};
    };
    const LayoutRect first = box(0, kAbbreviation, 4), second = box(1, kAbbreviation, 4);
    const LayoutRect third = box(2, kAbbreviation, 4), condition = box(2, kCondition, 4);
    const int32_t twoWide = second.right + kGap, threeWide = third.right + kGap, withCondition = condition.right + kGap;
    // A box of height 16 at top 4 ends at 20, which leaves the same gap of 4 below it.
    r.LineHeight = 24;
    r.CellWidth = twoWide;

    // Teacher views free slot 1 and group views slot 2. Room views free slot 2 as well, except in
    // model 1, which shows all three.
    switch (ViewResourceKind(viewKind)) {
    case ResourceKind::Teacher:
        switch (model) {
        case 0:
        case 1:
        case 2:
            empty(1);
            el(0, nullptr, first);
            el(2, nullptr, second);
            if (model == 1) {
                el(3, "Au4", third);
                r.CellWidth = threeWide;
            } else if (model == 2) {
                el(3, "Pref", condition);
                r.CellWidth = withCondition;
            }
            break;
        // Two rows of boxes in one line, 4 to 20 and 22 to 38, hence the line height of 40. The
        // upper box ends at 164 and the gap brings the width to 168.
        case 3:
            empty(1);
            el(0, "As40", {4, 4, 164, 20});
            el(2, nullptr, box(0, kAbbreviation, 22));
            el(3, "Au4", box(1, kAbbreviation, 22));
            r.CellWidth = 168;
            r.LineHeight = 40;
            r.Orientation = 1;
            break;
        case 4:
            empty(1);
            el(0, nullptr, {4, 4, 84, 20});
            el(2, nullptr, {88, 4, 168, 20});
            r.CellWidth = 172;
            break;
        }
        break;
    case ResourceKind::Group:
        switch (model) {
        case 0:
        case 1:
        case 2:
            empty(2);
            el(0, nullptr, first);
            el(1, nullptr, second);
            if (model == 1) {
                el(3, "Au4", third);
                r.CellWidth = threeWide;
            } else if (model == 2) {
                el(3, "Pref", condition);
                r.CellWidth = withCondition;
            }
            break;
        case 3:
            empty(2);
            el(0, "As40", {4, 4, 164, 20});
            // The long code in slot 0 takes the full width, so slot 1 is freed and the room for a
            // second row goes to slot 3.
            empty(1);
            el(3, "Au4", box(0, kAbbreviation, 22));
            r.CellWidth = 168;
            r.LineHeight = 40;
            r.Orientation = 1;
            break;
        case 4:
            empty(2);
            el(0, "As40", {4, 4, 132, 20});
            empty(1);
            r.CellWidth = 136;
            r.Orientation = 1;
            break;
        }
        break;
    case ResourceKind::Room:
        switch (model) {
        case 0:
            empty(2);
            el(0, nullptr, first);
            el(1, nullptr, second);
            break;
        case 1:
            el(0, nullptr, first);
            el(1, nullptr, second);
            el(2, nullptr, third);
            r.CellWidth = threeWide;
            break;
        case 2:
            empty(2);
            el(0, nullptr, first);
            el(1, nullptr, second);
            el(3, "Pref", condition);
            r.CellWidth = withCondition;
            break;
        case 3:
            empty(2);
            el(0, "As40", {4, 4, 164, 20});
            empty(1);
            el(3, "Pr40", {4, 22, 164, 38});
            r.CellWidth = 168;
            r.LineHeight = 40;
            r.Orientation = 1;
            break;
        case 4:
            empty(2);
            el(0, "Pr40", {4, 4, 164, 20});
            empty(1);
            r.CellWidth = 168;
            r.Orientation = 1;
            break;
        }
        break;
    }
}

void AllCellLayoutDefaults(CellLayoutGrid& layouts, int periods)
{
    for (int model = 0; model < CellLayoutModels; ++model)
        for (int view = ViewTeacher; view <= ViewAllRooms; ++view)
            ViewCellLayoutDefaults(layouts, view, model, LayoutAll, periods);
}

void ShowWholeDay(CellLayoutGrid& layouts, int periods)
{
    // With at least one period the range 1 to LastPeriod is never empty, even for a count of 0.
    periods = std::clamp(periods, 1, MaxPeriods);
    for (auto& models : layouts) {
        for (CellLayout& layout : models) {
            layout.FirstPeriod = 1;
            layout.LastPeriod = periods;
        }
    }
}

// ---- Storage --------------------------------------------------------------------------

namespace {

// The fonts in their stored order.
template <typename Layout, typename Fn>
void ForEachFont(Layout& r, Fn fn)
{
    // Writer and reader both go through here, so this order is part of the stored format; changing
    // it would hand the fonts of existing files to the wrong fields. The record type is a
    // parameter so that a const layout can be written and a mutable one read.
    fn(r.OtherFont);
    fn(r.Row0Font);
    fn(r.Column0Font);
    fn(r.ListFont);
    for (auto& f : r.CellFonts)
        fn(f);
    for (auto& f : r.HeaderFonts)
        fn(f);
}

void WriteRect(ByteImageWriter& w, const LayoutRect& rect)
{
    // The order of the sides must stay the same as in ReadRect.
    w.I32(rect.left);
    w.I32(rect.top);
    w.I32(rect.right);
    w.I32(rect.bottom);
}

void ReadRect(ByteImageReader& r, LayoutRect& rect)
{
    r.Int(rect.left);
    r.Int(rect.top);
    r.Int(rect.right);
    r.Int(rect.bottom);
}

} // namespace

void WriteCellLayout(std::string& out, const CellLayout& r)
{
    ByteImageWriter w(out);
    w.I32(r.LineCount);
    w.I32(r.LineHeight);
    w.I32(r.CellWidth);
    w.I32(r.HeaderHeight);
    w.I32(r.HeaderWidth);
    for (const ElementCode& c : r.CellCodes)
        w.Bytes(c.data(), c.size());
    for (const ElementCode& c : r.HeaderCodes)
        w.Bytes(c.data(), c.size());
    // The filler and reserved bytes are kept on reading and written back here, so a layout that is
    // read and saved does not lose them.
    w.Bytes(r.filler170.data(), r.filler170.size());
    for (const LayoutRect& rect : r.CellRects)
        WriteRect(w, rect);
    for (const LayoutRect& rect : r.HeaderRects)
        WriteRect(w, rect);
    w.I32(r.FirstPeriod);
    w.I32(r.LastPeriod);
    for (uint8_t b : {r.DrawLines, r.Draft, r.ColourFlags, r.AddList, r.AddComments, r.OnePerSheet, r.FitCellHeight,
                      r.AccumulateGroups, r.RepeatInEveryCell, r.HideHoursColumn})
        w.U8(b);
    w.Bytes(r.filler670.data(), r.filler670.size());
    w.I32(r.SelectedLayer);
    w.I32(r.PaperIndex);
    w.I32(r.Orientation);
    w.F32(r.PaperWidth);
    w.F32(r.PaperHeight);
    w.I32(r.Columns);
    w.F32(r.MarginTop);
    w.F32(r.MarginLeft);
    w.F32(r.MarginBottom);
    w.F32(r.MarginRight);
    w.Bytes(r.reserved.data(), r.reserved.size());
    // The reader skips these bytes and derives BoundTable from the view kind instead.
    w.Zeros(4);                           // 792: table reference
    w.I32(r.SelectedResource);
    w.I32(r.SelectedDay);
    w.I32(r.SelectedSlot);
    w.I32(r.SelectedSession);
    // Pads from offset 812 to the fixed size, which ReadCellLayout needs in full before it takes a
    // field. A field added above must come out of this padding, with the reader's skip changed
    // alike.
    w.Zeros(CellLayoutImageSize - 812);   // 812..955: font references
    // The writer appends to `out` itself, so the fonts land directly behind the image.
    ForEachFont(r, [&](const FontRecord& f) { WriteSavedFont(out, f); });
}

LayoutSheet SheetOfLayout(const CellLayout& rec)
{
    LayoutSheet sheet{rec.PaperWidth, rec.PaperHeight};
    // Turns an upright sheet only: 210 by 297 becomes 297 by 210, while paper already wider than
    // high stays as it is.
    if (rec.Orientation == 1 && sheet.width < sheet.height)
        std::swap(sheet.width, sheet.height);
    return sheet;
}

LayoutPageRoom PageRoomOf(const CellLayout& rec)
{
    const LayoutSheet sheet = SheetOfLayout(rec);
    auto pixels = [](double mm) {
        // Millimetres become pixels at 96 to the inch. A4 upright with margins of 10 leaves 190 by
        // 277 mm, which gives 718 by 1046. Margins wider than the sheet give 0, and so does a
        // value that is not finite, since it has no integer form.
        return std::isfinite(mm) ? static_cast<int32_t>(std::clamp(mm / 25.4 * 96.0, 0.0, 1e6)) : 0;
    };
    return {pixels(static_cast<double>(sheet.width) - rec.MarginLeft - rec.MarginRight),
            pixels(static_cast<double>(sheet.height) - rec.MarginTop - rec.MarginBottom)};
}

float MostMargin(float side)
{
    // Two opposite margins at this limit still leave 2 mm between them: a side of 210 allows 104
    // each.
    return side / 2 - 1;
}

namespace {

LayoutRange Range(int32_t least, int32_t most)
{
    // When the page is too small for `least`, both ends become `most`: Range(1, 0) gives 0 to 0.
    // The clamps that use these ranges need the lower end not to exceed the upper.
    return {std::min(least, most), most};
}

} // namespace

LayoutRange HeaderHeightRange(const CellLayout& rec)
{
    return Range(0, PageRoomOf(rec).height / 2);
}

LayoutRange LineHeightRange(const CellLayout& rec)
{
    // All lines of a cell together may take half the page. A room of 1046 with 2 lines allows 1046
    // / 2 / 2 = 261 each. The clamp keeps a line count of 0 out of the division.
    return Range(MinCellBand, PageRoomOf(rec).height / 2 / std::clamp(rec.LineCount, 1, MaxCellLines));
}

LayoutRange CellWidthRange(const CellLayout& rec)
{
    return Range(MinCellBand, PageRoomOf(rec).width);
}

LayoutRange LineCountRange(const CellLayout& rec)
{
    const int32_t height = std::max(rec.LineHeight, MinCellBand);
    // A line higher than half the page divides to 0, and Range then gives 0 to 0 instead of a
    // least of 1.
    return Range(1, std::min(MaxCellLines, PageRoomOf(rec).height / 2 / height));
}

bool PageHoldsBands(const CellLayout& rec)
{
    const LayoutPageRoom room = PageRoomOf(rec);
    // Multiplied in 64 bits because a stored line height may be large enough to overflow 32.
    const int64_t lines = int64_t{std::clamp(rec.LineCount, 1, MaxCellLines)} * std::max(rec.LineHeight, MinCellBand);
    // Header and cell lines are each held against half the page, so the larger of the two decides.
    return room.width >= std::max(rec.CellWidth, MinCellBand) && room.height / 2 >= std::max<int64_t>(rec.HeaderHeight, lines);
}

namespace {

// The free mark \".\" is not listed, so KnownCellCode answers it with an empty view and callers
// must test for it themselves.
constexpr std::string_view kCellElementCodes[] = {"Pref", "As4", "As8",  "As40", "Pr4", "Pr40", "Dep",
                                                  "Gr",   "Tur", "Niv",  "Cur",  "Gru", "Au4",  "Au40",
                                                  "Edif", "Con", "Hora", "Dura", "NAI", "DG",   "HorD"};

bool SameLetters(std::string_view a, std::string_view b)
{
    // Folds the ASCII letters only and does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

} // namespace

std::span<const std::string_view> CellElementCodes()
{
    return kCellElementCodes;
}

std::string_view KnownCellCode(std::string_view code)
{
    for (std::string_view known : kCellElementCodes) {
        if (SameLetters(code, known))
            return known;
    }
    return {};
}

bool CellBoxFits(const CellLayout& rec, const LayoutRect& box)
{
    // A line smaller than the least box holds boxes of the line's size.
    const int64_t leastWidth = std::min(LeastElementBox, rec.CellWidth);
    const int64_t leastHeight = std::min(LeastElementBox, rec.LineHeight);
    // The differences are taken in 64 bits because corners not yet bounded could overflow a 32-bit
    // subtraction.
    return box.left >= 0 && box.top >= 0 && box.right <= rec.CellWidth && box.bottom <= rec.LineHeight &&
           int64_t{box.right} - box.left >= leastWidth && int64_t{box.bottom} - box.top >= leastHeight;
}

LayoutRect CellBoxIntoLine(const CellLayout& rec, LayoutRect box)
{
    auto side = [](int32_t& lo, int32_t& hi, int32_t band) {
        band = std::max(band, 0);
        const int32_t least = std::min(LeastElementBox, band);
        // The near edge moves back far enough to leave the least size, then the far edge follows
        // from it. If the least were 8, a band of 24 would turn 30 to 50 into 16 to 24. A band
        // below the least is filled whole.
        lo = std::clamp(lo, 0, band - least);
        hi = std::clamp(hi, lo + least, band);
    };
    side(box.left, box.right, rec.CellWidth);
    side(box.top, box.bottom, rec.LineHeight);
    return box;
}

// Brings the fields into range in order of dependence: orientation and paper, margins, band sizes,
// then the element boxes inside the line. BoundTable must be set beforehand, since it decides the
// limit of SelectedResource. `fallback` may be null. Fonts are not bounded here; ReadCellLayout
// does that with BoundFont.
bool ClampCellLayout(CellLayout& rec, const CellLayout* fallback)
{
    // Compared with the result at the end, so the single steps need not report what they changed.
    const CellLayout before = rec;
    rec.LineCount = std::clamp(rec.LineCount, 1, MaxCellLines);
    // The orientation first: it turns the sheet the sizes are bounded by.
    if (rec.Orientation != 0 && rec.Orientation != 1)
        rec.Orientation = 0;
    rec.FirstPeriod = std::clamp(rec.FirstPeriod, 1, MaxPeriods);
    // Takes the corrected first period as its lower end, so a range stored as 5 to 3 becomes 5 to
    // 5.
    rec.LastPeriod = std::clamp(rec.LastPeriod, rec.FirstPeriod, MaxPeriods);
    if (rec.PaperIndex < 0 || rec.PaperIndex >= PaperSizeCount)
        rec.PaperIndex = DefaultPaperIndex;
    auto fit = [](LayoutRect& r) {
        r.left = std::clamp(r.left, 0, MaxLayoutCoordinate);
        r.top = std::clamp(r.top, 0, MaxLayoutCoordinate);
        // The right side is bounded by the corrected left one: 50 to 30 becomes an empty box at
        // 50, never a reversed one.
        r.right = std::clamp(r.right, r.left, MaxLayoutCoordinate);
        r.bottom = std::clamp(r.bottom, r.top, MaxLayoutCoordinate);
    };
    for (LayoutRect& r : rec.CellRects)
        fit(r);
    for (LayoutRect& r : rec.HeaderRects)
        fit(r);
    if (rec.Columns < 1 || rec.Columns > MaxPageColumns)
        rec.Columns = std::clamp(fallback ? fallback->Columns : rec.Columns, 1, MaxPageColumns);

    // The paper, then the margins inside it, then the sizes inside the page
    // they leave. A value out of its range takes the default's (brought
    // into the range where the default itself is not); without defaults,
    // the nearest value in range.
    auto paper = [](float& side, float fallback) {
        if (!std::isfinite(side) || side < MinPaperMm || side > MaxPaperMm)
            side = fallback;
    };
    paper(rec.PaperWidth, fallback ? fallback->PaperWidth : 210.0f);
    paper(rec.PaperHeight, fallback ? fallback->PaperHeight : 297.0f);
    paper(rec.PaperWidth, 210.0f);     // a default that is itself no paper
    paper(rec.PaperHeight, 297.0f);
    // Taken once paper and orientation are final, because the margins are measured against the
    // turned sheet.
    const LayoutSheet sheet = SheetOfLayout(rec);
    auto margin = [&](float& m, float side, float CellLayout::*field) {
        const float most = MostMargin(side);
        if (std::isfinite(m) && m >= 0.0f && m <= most)
            return;
        const float wanted = !fallback ? (std::isfinite(m) ? m : 0.0f) : fallback->*field;
        // On a side of 210 a margin of 150 becomes the default's 10, or 104 without a default. The
        // finite test comes before the clamp because a NaN would pass through it.
        m = std::clamp(std::isfinite(wanted) ? wanted : 0.0f, 0.0f, most);
    };
    margin(rec.MarginLeft, sheet.width, &CellLayout::MarginLeft);
    margin(rec.MarginRight, sheet.width, &CellLayout::MarginRight);
    margin(rec.MarginTop, sheet.height, &CellLayout::MarginTop);
    margin(rec.MarginBottom, sheet.height, &CellLayout::MarginBottom);

    // The bands inside the page the margins leave.
    auto size = [&](int32_t& v, LayoutRange range, int32_t CellLayout::*field) {
        if (range.Holds(v))
            return;
        v = std::clamp(fallback ? fallback->*field : v, range.least, range.most);
    };
    // These ranges read the margins and the line count corrected above. Line height and cell width
    // must be settled here, since the boxes below are fitted into them.
    size(rec.HeaderHeight, HeaderHeightRange(rec), &CellLayout::HeaderHeight);
    size(rec.LineHeight, LineHeightRange(rec), &CellLayout::LineHeight);
    size(rec.CellWidth, CellWidthRange(rec), &CellLayout::CellWidth);
    size(rec.HeaderWidth, {0, MaxLayoutCoordinate}, &CellLayout::HeaderWidth);

    // The cell elements as the designer makes them: a code it knows, and an
    // element's box inside one line of the cell and no smaller than the
    // least. An unknown code takes the slot's default element, box and all;
    // a box the designer could not make takes the default's where the
    // default places an element there, or else its own brought into the
    // line. A free slot's box only lies inside the line.
    for (size_t e = 0; e < rec.CellCodes.size(); ++e) {
        ElementCode& code = rec.CellCodes[e];
        LayoutRect& box = rec.CellRects[e];
        const std::string_view text = CodeText(code);
        const std::string_view known = KnownCellCode(text);
        // A known code in other letter case is respelled and keeps its box; \"as4\" becomes
        // \"As4\". A code not in the table gives way to the default's code and box.
        if (text != "." && (known.empty() || known != text)) {
            if (!known.empty()) {
                SetCode(code, known);
            } else {
                code = fallback ? fallback->CellCodes[e] : ElementCode{'.'};
                if (fallback)
                    box = fallback->CellRects[e];
                // The default's slot may itself be free or hold an unknown code; the slot then
                // ends up free.
                if (KnownCellCode(CodeText(code)).empty())
                    SetCode(code, ".");
            }
        }
        if (CodeText(code) == ".") {
            // Touched only when it reaches past the line, because CellBoxIntoLine would otherwise
            // blow up the empty box of a free slot to the least size.
            if (box.right > rec.CellWidth || box.bottom > rec.LineHeight)
                box = CellBoxIntoLine(rec, box);
            continue;
        }
        if (CellBoxFits(rec, box))
            continue;
        if (fallback && !KnownCellCode(CodeText(fallback->CellCodes[e])).empty())
            box = fallback->CellRects[e];
        // Applied to the default's box as well: it was made for the default line, and this
        // record's line may be smaller.
        box = CellBoxIntoLine(rec, box);
    }

    // Values that only name a choice: out of range, the default's.
    auto choice = [](auto& value, int32_t lo, int32_t hi, int32_t fallback) {
        if (value < lo || value > hi)
            value = static_cast<std::remove_reference_t<decltype(value)>>(fallback);
    };
    for (uint8_t* flag : {&rec.DrawLines, &rec.Draft, &rec.AddList, &rec.AddComments, &rec.OnePerSheet,
                          &rec.FitCellHeight, &rec.AccumulateGroups, &rec.RepeatInEveryCell, &rec.HideHoursColumn})
        choice(*flag, 0, 1, flag == &rec.DrawLines ? 1 : 0);
    choice(rec.ColourFlags, 0, 3, 1);
    choice(rec.SelectedLayer, 0, TimeFrames - 1, 0);
    choice(rec.SelectedDay, 0, MaxDays - 1, 0);
    choice(rec.SelectedSlot, 0, PeriodRowsPerFrame - 1, 0);
    const int32_t resources = rec.BoundTable == ResourceKind::Group  ? MaxGroups
                              : rec.BoundTable == ResourceKind::Room ? MaxRooms
                                                                     : MaxTeachers;
    // -1 is accepted beside the real indexes, whose number depends on the table the view shows.
    choice(rec.SelectedResource, -1, resources - 1, 0);
    constexpr int32_t kNoSessionYet = -11;
    // The starting value lies outside the range checked here, and it is also what a bad session
    // number becomes.
    if (rec.SelectedSession != kNoSessionYet)
        choice(rec.SelectedSession, -1, MaxSessions - 1, kNoSessionYet);
    return !(rec == before);
}

// Returns the number of bytes used, so a caller can go on behind this layout. Input shorter than
// the image is used up whole and changes nothing in `rec` but BoundTable. `outOfRange` is set but
// never cleared, so one flag can serve several calls.
size_t ReadCellLayout(std::string_view bytes, CellLayout& rec, int viewKind, bool* outOfRange, int model)
{
    ByteImageReader r(bytes);
    bool bounded = false;
    rec.BoundTable = ViewResourceKind(viewKind);
    // Checked once for the whole image, which is why the results of the reads below are not looked
    // at.
    if (r.Has(CellLayoutImageSize)) {
        r.Int(rec.LineCount);
        r.Int(rec.LineHeight);
        r.Int(rec.CellWidth);
        r.Int(rec.HeaderHeight);
        r.Int(rec.HeaderWidth);
        for (ElementCode& c : rec.CellCodes)
            r.Text(c.data(), c.size());
        for (ElementCode& c : rec.HeaderCodes)
            r.Text(c.data(), c.size());
        r.Bytes(rec.filler170.data(), rec.filler170.size());
        for (LayoutRect& rect : rec.CellRects)
            ReadRect(r, rect);
        for (LayoutRect& rect : rec.HeaderRects)
            ReadRect(r, rect);
        r.Int(rec.FirstPeriod);
        r.Int(rec.LastPeriod);
        for (uint8_t* b : {&rec.DrawLines, &rec.Draft, &rec.ColourFlags, &rec.AddList, &rec.AddComments,
                           &rec.OnePerSheet, &rec.FitCellHeight, &rec.AccumulateGroups, &rec.RepeatInEveryCell,
                           &rec.HideHoursColumn})
            r.Int(*b);
        r.Bytes(rec.filler670.data(), rec.filler670.size());
        r.Int(rec.SelectedLayer);
        r.Int(rec.PaperIndex);
        r.Int(rec.Orientation);
        r.F32(rec.PaperWidth);
        r.F32(rec.PaperHeight);
        r.Int(rec.Columns);
        r.F32(rec.MarginTop);
        r.F32(rec.MarginLeft);
        r.F32(rec.MarginBottom);
        r.F32(rec.MarginRight);
        r.Bytes(rec.reserved.data(), rec.reserved.size());
        r.Skip(4);
        r.Int(rec.SelectedResource);
        r.Int(rec.SelectedDay);
        r.Int(rec.SelectedSlot);
        r.Int(rec.SelectedSession);
        // Leaves the position exactly at the end of the image, where the first font begins.
        r.Skip(CellLayoutImageSize - 812);
        const CellLayout defaults = ViewCellLayoutDefault(viewKind, model);
        bounded = ClampCellLayout(rec, &defaults);

        // Every font is made anew; a stored font applies unless its colour is
        // 0, which marks a record not to apply. A font past the end of a cut
        // file stays at the defaults.
        ForEachFont(rec, [&](FontRecord& f) {
            f = DefaultFont();
            char saved[SavedFontSize];
            // A failed read moves to the end of the input, so the fonts after a cut one stay at
            // the defaults too.
            if (r.Bytes(saved, sizeof saved)) {
                FontRecord stored = ReadSavedFont(saved);
                if (stored.colour != 0) {
                    // BoundFont stands on the left so that it still runs when an earlier
                    // correction has already set `bounded`.
                    bounded = BoundFont(stored) || bounded;
                    f = stored;
                }
            }
        });
    } else {
        r.Skip(r.Remaining());
    }
    rec.BoundTable = ViewResourceKind(viewKind);
    if (outOfRange && bounded)
        *outOfRange = true;
    return r.Position();
}

} // namespace zw
