/*
 * Carries the dialog's values between a layout and its boxes. PageBoxTextsOf and PrintOptionsOf
 * fill the dialog from a layout; on OK, ReadPageBoxes turns the texts back into numbers or names
 * the first box refused, and StorePrintPage writes the result. The store checks only the paper row
 * and the orientation, so it must run only after a reading without an error. Values are compared
 * and stored in single precision, and NumberText prints them at that precision too.
 */
#include "printing/print_dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "printing/paper_sizes.h"
#include "printing/print_selection.h"

namespace zw {

PrintDialogShown PrintDialogControls(int viewKind, bool usarBandas)
{
    PrintDialogShown s;
    s.singleOptions = IsSingleView(viewKind);
    s.fitCells = IsSingleView(viewKind) && !usarBandas;
    s.department = viewKind == ViewTeacher || viewKind == ViewAllTeachers;
    return s;
}

// ---- Number texts ------------------------------------------------------------

std::string NumberText(double value, char decimalPoint)
{
    // The boxes hold the layout's single-precision values: their shortest
    // form is the one that reads back as the same float.
    char buf[64];
    // Narrowing first keeps the noise of the wider type out of the box: a float holding 12.1
    // prints as "12.1", not as the long double expansion.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
    // The shortest form may be an exponent: 100000 comes out as "1e+05", which ParseDecimal would
    // refuse. The fixed form "100000.000000" is then cut back to "100000".
    if (s.find_first_of("eE") != std::string::npos) {
        // Plain digits for the boxes, also for very small or large values.
        std::snprintf(buf, sizeof buf, "%.6f", value);
        s = buf;
        // Zeros are dropped only down to the point, so those of the whole part survive; the point
        // itself goes next if nothing follows it.
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // Done last, because the trimming above looks for '.'.
    for (char& c : s) {
        if (c == '.')
            c = decimalPoint;
    }
    return s;
}

namespace {

std::string_view Trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

} // namespace

// Rebuilds the text with '.' as separator, so that from_chars can read it whatever separator was
// typed. A second separator is refused, so "1.234,5" is not a number.
std::optional<double> ParseDecimal(std::string_view text)
{
    text = Trimmed(text);
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            plain += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            plain += '.';
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty box, a lone sign and a lone separator, while ",5" and "5," pass.
    if (!digits)
        return std::nullopt;
    double value = 0;
    // from_chars takes a leading '-' but not a '+', so the plus is stepped over. The digits check
    // above guarantees that plain has a first character.
    const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseWhole(std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end test is what refuses "3.5"
    // or "2 x"; a number too large for int fails through ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// ---- The page boxes --------------------------------------------------------------

std::string& PageBoxTexts::operator[](PageBox box)
{
    switch (box) {
    case PageBox::Width: return width;
    case PageBox::Height: return height;
    case PageBox::Columns: return columns;
    case PageBox::MarginTop: return marginTop;
    case PageBox::MarginLeft: return marginLeft;
    case PageBox::MarginBottom: return marginBottom;
    case PageBox::MarginRight: break;
    }
    // Also reached by MarginRight, so that every path returns a reference.
    return marginRight;
}

const std::string& PageBoxTexts::operator[](PageBox box) const
{
    // The cast is harmless to a const object: the other overload only picks a member and writes
    // nothing.
    return const_cast<PageBoxTexts&>(*this)[box];
}

PageBoxTexts PageBoxTextsOf(const CellLayout& l, char decimalPoint)
{
    PageBoxTexts t;
    const PrintedSheet sheet = SheetOf(l);
    t.width = NumberText(sheet.width, decimalPoint);
    t.height = NumberText(sheet.height, decimalPoint);
    t.columns = std::to_string(l.Columns);
    t.marginTop = NumberText(l.MarginTop, decimalPoint);
    t.marginLeft = NumberText(l.MarginLeft, decimalPoint);
    t.marginBottom = NumberText(l.MarginBottom, decimalPoint);
    t.marginRight = NumberText(l.MarginRight, decimalPoint);
    return t;
}

// The paper is read before the margins because their limits depend on it. On an error the values
// are only partly filled: boxes not accepted keep their defaults.
PageBoxesRead ReadPageBoxes(const PageBoxTexts& texts, int orientation, const CellLayout* bands)
{
    PageBoxesRead r;
    auto refuse = [&](PageBox box, PageBoxError::Kind kind, double low = 0, double high = 0) {
        r.error = PageBoxError{box, kind, low, high};
    };
    // Does nothing once a box has been refused, so calls can follow one another and the first
    // error stands.
    auto decimal = [&](PageBox box, double& out, double low, double high) {
        if (r.error)
            return;
        const std::optional<double> v = ParseDecimal(texts[box]);
        if (!v) {
            refuse(box, PageBoxError::NotANumber);
            return;
        }
        // Held as the layout holds it, in single precision.
        const float held = static_cast<float>(*v);
        // The check is on the narrowed value: 5000.0001 becomes 5000 as a float and passes a limit
        // of 5000.
        if (!(held >= low && held <= high)) {
            refuse(box, PageBoxError::OutOfRange, low, high);
            return;
        }
        out = *v;
    };
    PageValues& p = r.values;
    decimal(PageBox::Width, p.width, MinPaperMm, MaxPaperMm);
    decimal(PageBox::Height, p.height, MinPaperMm, MaxPaperMm);
    // Without this guard a bad column count would replace the error of the width or height.
    if (!r.error) {
        const std::optional<int> columns = ParseWhole(texts.columns);
        if (!columns)
            refuse(PageBox::Columns, PageBoxError::NotWhole);
        else if (*columns < 1 || *columns > MaxPageColumns)
            refuse(PageBox::Columns, PageBoxError::OutOfRange, 1, MaxPageColumns);
        else
            p.columns = *columns;
    }
    if (r.error)
        return r;
    // The margins as the layout's reader bounds them: against the sides of
    // the sheet the layout prints on.
    CellLayout page = bands ? *bands : CellLayout{};
    page.Orientation = orientation == 1 ? 1 : 0;
    page.PaperWidth = static_cast<float>(p.width);
    page.PaperHeight = static_cast<float>(p.height);
    const LayoutSheet sheet = SheetOfLayout(page);
    decimal(PageBox::MarginTop, p.marginTop, 0, MostMargin(sheet.height));
    decimal(PageBox::MarginLeft, p.marginLeft, 0, MostMargin(sheet.width));
    decimal(PageBox::MarginBottom, p.marginBottom, 0, MostMargin(sheet.height));
    decimal(PageBox::MarginRight, p.marginRight, 0, MostMargin(sheet.width));
    if (r.error || !bands)
        return r;
    // The page the margins leave holds the layout's header band, a row of
    // its cells and a cell's width: refused at the later margin of the
    // pair that leaves too little.
    page.MarginTop = static_cast<float>(p.marginTop);
    page.MarginLeft = static_cast<float>(p.marginLeft);
    page.MarginBottom = static_cast<float>(p.marginBottom);
    page.MarginRight = static_cast<float>(p.marginRight);
    if (!PageHoldsBands(page)) {
        const LayoutPageRoom room = PageRoomOf(page);
        // Tells which side is short. If the width suffices, the height must be what fails and the
        // bottom margin is refused; if the width is short, the right margin is, even when the
        // height is short too.
        const bool wide = room.width >= std::max(page.CellWidth, MinCellBand);
        refuse(wide ? PageBox::MarginBottom : PageBox::MarginRight, PageBoxError::NoRoom);
    }
    return r;
}

// ---- The options -----------------------------------------------------------------

PrintOptions PrintOptionsOf(const CellLayout& l)
{
    PrintOptions o;
    o.drawLines = l.DrawLines != 0;
    o.draft = l.Draft != 0;
    // Only bit 2 is the dialog's colour option; bit 1 is kept apart and has no box here.
    o.colour = (l.ColourFlags & 2) != 0;
    o.comments = l.AddComments != 0;
    o.subjectList = l.AddList != 0;
    o.onePerSheet = l.OnePerSheet != 0;
    o.fitCells = l.FitCellHeight != 0;
    return o;
}

void StorePrintPage(CellLayout& l, const PrintOptions& o, int paperIndex, int orientation, const PageValues& p)
{
    l.DrawLines = o.drawLines;
    l.Draft = o.draft;
    // Replaces bit 2 and keeps bit 1: flags 3 with colour off become 1, flags 1 with colour on
    // become 3.
    l.ColourFlags = static_cast<uint8_t>((l.ColourFlags & 1) | (o.colour ? 2 : 0));
    // Must follow the line above, which would otherwise set the colour bit again for a draft.
    if (l.Draft)
        l.ColourFlags = 0;
    l.AddComments = o.comments;
    l.AddList = o.subjectList;
    l.OnePerSheet = o.onePerSheet;
    l.FitCellHeight = o.fitCells;
    // No row chosen: the sizes typed are the user's own.
    l.PaperIndex = paperIndex >= 0 && paperIndex < static_cast<int>(PaperSizes().size()) ? paperIndex : 0;
    l.Orientation = orientation == 1 ? 1 : 0;
    l.PaperWidth = static_cast<float>(p.width);
    l.PaperHeight = static_cast<float>(p.height);
    l.Columns = p.columns;
    l.MarginTop = static_cast<float>(p.marginTop);
    l.MarginLeft = static_cast<float>(p.marginLeft);
    l.MarginBottom = static_cast<float>(p.marginBottom);
    l.MarginRight = static_cast<float>(p.marginRight);
}

} // namespace zw
