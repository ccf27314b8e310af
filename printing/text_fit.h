#pragma once

// Fitting what a printed timetable shows to its boxes: a text to the width
// of its box, in smaller sizes down to the smallest readable one and then
// cut with an ellipsis, and the lines of a cell (its sessions, its text and
// the mark of the sessions left out) to the cell's height.
//
// No Qt here: the user interface measures text through `TextMeasure`.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"

namespace zw {

// Report pixels of a place or a size reckoned from what a file holds (a
// period's minutes come from texts of up to nine digits) are held inside
// this before they become an int; every real page lies far inside it, and
// sums of a few of them still fit.
inline constexpr double kReportPixelLimit = 1 << 24;

// A report position cut to whole pixels, toward zero.
inline int Trunc(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kReportPixelLimit, kReportPixelLimit));
}

// Text measurement of the report's fonts at 96 dots per inch.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The line height of the font.
    virtual double Height(const FontRecord& font) = 0;
    virtual double Width(const FontRecord& font, std::string_view text) = 0;
};

// The smallest font size, in points, an element's text is made to fit in.
inline constexpr int kFitFloorPoints = 6;
// The ellipsis that ends a text cut to its box (Windows-1252).
inline constexpr std::string_view kEllipsis = "\x85";

// Fits `text` (Windows-1252) into `width` pixels, never cutting it
// silently: `font` as it is when the text fits; else the same font a point
// smaller at a time, down to kFitFloorPoints, until it fits; else, at that
// size, the text cut and ended with an ellipsis. `fitted` gets the font to
// draw with. An `ending` follows the text whole (the text is cut before
// it, and an ending that starts with the ellipsis is not given another).
void FitText(TextMeasure& measure, const FontRecord& font, double width, std::string& text, FontRecord& fitted,
             std::string_view ending = {});

// The largest point size of the fonts a cell of the layout prints in.
int LargestCellFont(const CellLayout& layout);
// The scale of the fonts and boxes of a line at the smallest readable size,
// for a cell whose largest font is `largestFont` points.
double FloorScale(int largestFont);

// What sizes the lines of a printed cell: the layout's line height, the
// largest point size of the cell's fonts, the band of the line its element
// boxes take (pixels from the line's top), the height of a line of text in
// the largest of those fonts at the smallest readable size, and that of a
// line of plain text (a cell text, the mark of the lines left out) at that
// size.
struct CellLineShape {
    int lineHeight = 1;
    int largestFont = 1;
    double elementsTop = 0, elementsBottom = 0;
    double floorTextHeight = 0;
    double textLineHeight = 0;
};
CellLineShape CellLineShapeOf(const CellLayout& layout, TextMeasure& measure);

// How the lines of a cell share its height: its sessions first, then the
// lines of its cell text, then the mark "+n" of the sessions left out. A
// cell whose lines fit at the layout's line height keeps it; else they
// share the height in smaller fonts, down to `kFitFloorPoints` for the
// largest font of the cell; at that size a session's line gives up the
// space above and below its element boxes, down to a line as high as its
// boxes (and its text), and a line of text is as high as its text. Past
// that the sessions that do not fit are left out and counted by the mark:
// a cell shows every session it has room for at that pitch (with the
// first line of its text after them), the mark on a line of its own where
// there is room for it, else beside its last line; the cell's text is
// printed before the mark (its first line at least), a text whose lines do
// not all fit ends its last printed line with an ellipsis, and a cell
// without sessions never shows the mark. Only a cell without a text lower
// than a session's line shows the mark alone.
struct CellLineFit {
    double pitch = 0;                     // pixels from one session line to the next
    double textPitch = 0;                 // pixels from one line of text to the next
    double scale = 1;                     // of the layout's element boxes and fonts
    double textScale = 1;                 // of the fonts of the lines of text
    double offset = 0;                    // added to the top of every element box of a line
    int sessions = 0;                     // session lines drawn
    int texts = 0;                        // lines of the cell text drawn
    int hidden = 0;                       // sessions left out, 0 when all show
    bool textCut = false;                 // lines of the text left out
    bool markOwnLine = true;              // false: the mark follows the last line of text, or the
                                          // session's line where the cell has room for one line alone
    // The lines drawn, the mark's own line included.
    int Lines() const { return sessions + texts + (hidden > 0 && markOwnLine ? 1 : 0); }
    // Pixels from the top of the first line to the top of line `line`.
    double Top(int line) const;
};
// `sessions` session lines and `texts` lines of text to place in `inner`
// pixels.
CellLineFit FitCellLines(int sessions, int texts, double inner, const CellLineShape& shape);
// The least `inner` in which FitCellLines prints all `sessions` session
// lines (and the first line of the cell text after them when the cell has
// `texts` lines of it): any lower and sessions are left out. 0 for a cell
// without sessions, which leaves none out.
double LeastInnerForSessions(int sessions, int texts, const CellLineShape& shape);
// The least `inner` in which FitCellLines prints every line, the sessions'
// and the cell text's, closed up at the smallest readable size.
double LeastInnerForLines(int sessions, int texts, const CellLineShape& shape);
// What follows line `t` of the cell text as `fit` prints it (FitText's
// ending): the ellipsis on its last line when lines are left out, and the
// mark beside it when the mark has no line of its own.
std::string TextLineEnding(const CellLineFit& fit, int t);
// What follows session line `line` as `fit` prints it: the mark, after a
// blank, when the mark has no line of its own and no text follows; empty
// otherwise. It goes after the text of the line's element that reaches
// furthest right (ElementTakingEnding), across the line when none has one.
std::string SessionLineEnding(const CellLineFit& fit, int line);
// Of a line's elements, by the right edge of each box (negative: an element
// without a text), the one an ending follows: the furthest right, the first
// of equals; -1 when none has a text.
int ElementTakingEnding(const std::vector<double>& rights);
// The mark of the sessions `fit` leaves out, on a line of its own after
// the text; empty when it has none.
std::string MarkLine(const CellLineFit& fit);
// A font `scale` (below 1) times its size, never below the smallest
// readable size (nor above its own).
FontRecord ScaledFont(const FontRecord& font, double scale);

} // namespace zw
