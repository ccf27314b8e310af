#include "printing/text_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "printing/cell_text.h"

namespace zw {

// ---- Fitting a text to its box ---------------------------------------------------------------

void FitText(TextMeasure& measure, const FontRecord& font, double width, std::string& text, FontRecord& fitted,
             std::string_view ending)
{
    fitted = font;
    if (text.empty() && ending.empty())
        return;
    if (measure.Width(font, text + std::string(ending)) <= width) {
        text += ending;
        return;
    }
    for (int32_t size = font.size - 1; size >= kFitFloorPoints; --size) {
        fitted.size = size;
        if (measure.Width(fitted, text + std::string(ending)) <= width) {
            text += ending;
            return;
        }
    }
    fitted.size = std::min<int32_t>(font.size, kFitFloorPoints);
    const std::string tail = ending.starts_with(kEllipsis) ? std::string(ending) : std::string(kEllipsis) + std::string(ending);
    while (!text.empty() && measure.Width(fitted, text + tail) > width)
        text.pop_back();
    text += tail;
}

// ---- The lines of a cell ---------------------------------------------------------------------

int LargestCellFont(const CellLayout& layout)
{
    int32_t largest = std::max<int32_t>(1, layout.OtherFont.size);
    for (int e = 0; e < CellElementSlots; ++e)
        if (CodeInUse(layout.CellCodes[static_cast<size_t>(e)]))
            largest = std::max(largest, layout.CellFonts[static_cast<size_t>(e)].size);
    return largest;
}

double FloorScale(int largestFont)
{
    return std::min(1.0, static_cast<double>(kFitFloorPoints) / std::max(1, largestFont));
}

CellLineShape CellLineShapeOf(const CellLayout& layout, TextMeasure& measure)
{
    CellLineShape shape;
    shape.lineHeight = std::max(1, layout.LineHeight);
    shape.largestFont = LargestCellFont(layout);
    const double floor = FloorScale(shape.largestFont);
    shape.textLineHeight = measure.Height(ScaledFont(layout.OtherFont, floor));
    shape.floorTextHeight = shape.textLineHeight;
    bool any = false;
    for (int e = 0; e < CellElementSlots; ++e) {
        if (!CodeInUse(layout.CellCodes[static_cast<size_t>(e)]))
            continue;
        const LayoutRect& rect = layout.CellRects[static_cast<size_t>(e)];
        const double top = std::clamp<double>(rect.top, 0, shape.lineHeight);
        const double bottom = std::clamp<double>(rect.bottom, top, shape.lineHeight);
        shape.elementsTop = any ? std::min(shape.elementsTop, top) : top;
        shape.elementsBottom = any ? std::max(shape.elementsBottom, bottom) : bottom;
        any = true;
        shape.floorTextHeight = std::max(
            shape.floorTextHeight, measure.Height(ScaledFont(layout.CellFonts[static_cast<size_t>(e)], floor)));
    }
    return shape;
}

namespace {

// The height of a session's line and of a line of text at the smallest
// readable size, closed up to their boxes and texts.
struct TightLines {
    double session = 1, text = 1;
};

TightLines TightLinesOf(const CellLineShape& shape)
{
    const double floor = FloorScale(shape.largestFont);
    const double least = std::max(1, shape.lineHeight) * floor;
    const double band = std::max(0.0, shape.elementsBottom - shape.elementsTop);
    TightLines tight;
    tight.session = std::clamp(std::max(band * floor, shape.floorTextHeight), 1.0, least);
    tight.text = std::clamp(shape.textLineHeight, 1.0, tight.session);
    return tight;
}

} // namespace

double LeastInnerForSessions(int sessions, int texts, const CellLineShape& shape)
{
    if (sessions <= 0)
        return 0;
    const TightLines tight = TightLinesOf(shape);
    return sessions * tight.session + (texts > 0 ? tight.text : 0);
}

double LeastInnerForLines(int sessions, int texts, const CellLineShape& shape)
{
    const TightLines tight = TightLinesOf(shape);
    return std::max(0, sessions) * tight.session + std::max(0, texts) * tight.text;
}

double CellLineFit::Top(int line) const
{
    return line <= sessions ? line * pitch : sessions * pitch + (line - sessions) * textPitch;
}

CellLineFit FitCellLines(int sessions, int texts, double inner, const CellLineShape& shape)
{
    CellLineFit fit;
    const double full = std::max(1, shape.lineHeight);
    fit.pitch = fit.textPitch = full;
    sessions = std::max(0, sessions);
    texts = std::max(0, texts);
    const int lines = sessions + texts;
    if (lines == 0)
        return fit;
    fit.sessions = sessions;
    fit.texts = texts;
    if (lines * full <= inner)
        return fit;
    const double floor = FloorScale(shape.largestFont);
    const double least = full * floor;
    const double each = inner / lines;
    if (each >= least) {
        fit.pitch = fit.textPitch = each;
        fit.scale = fit.textScale = each / full;
        return fit;
    }
    // At the smallest size a session's line needs the height of its element
    // boxes and of its text, not the layout's space around them; a line of
    // text the height of its text.
    const double band = std::max(0.0, shape.elementsBottom - shape.elementsTop);
    const TightLines closed = TightLinesOf(shape);
    const double tight = closed.session, textTight = closed.text;
    fit.scale = fit.textScale = floor;
    auto fits = [&](int s, int t, int marks) { return s * tight + (t + marks) * textTight <= inner + 1e-9; };
    auto most = [&](double room, double pitch) { return std::max(0, static_cast<int>(std::floor(room / pitch + 1e-9))); };
    if (fits(sessions, texts, 0)) {
        // Everything shows: the room left is shared by the lines, none
        // higher than at the point where the sharing stopped.
        const double k = inner / (sessions * tight + texts * textTight);
        fit.pitch = std::min(least, tight * k);
        fit.textPitch = std::min(least, textTight * k);
    } else if (sessions == 0) {
        fit.pitch = tight;
        fit.textPitch = textTight;
        fit.texts = std::clamp(most(inner, textTight), 1, texts);
        fit.textCut = fit.texts < texts;
    } else if (fits(sessions, texts > 0 ? 1 : 0, 0)) {
        // Every session, and the text as far as it goes.
        fit.pitch = tight;
        fit.textPitch = textTight;
        fit.texts = std::clamp(most(inner - sessions * tight, textTight), 1, texts);
        fit.textCut = fit.texts < texts;
    } else {
        // Sessions left out: as many as have room for their lines (and
        // the first line of the text after them); the mark says how many
        // are left out, on a line of its own where there is room for it,
        // else beside the last line (of the text, or of the sessions).
        fit.pitch = tight;
        fit.textPitch = textTight;
        const int textLines = texts > 0 ? 1 : 0;
        fit.sessions = std::min(sessions - 1, most(inner - textLines * textTight, tight));
        fit.markOwnLine = fits(fit.sessions, textLines, 1) || (textLines == 0 && fit.sessions == 0);
        fit.hidden = sessions - fit.sessions;
        if (texts > 0) {
            const double left = inner - fit.sessions * tight - (fit.markOwnLine ? textTight : 0);
            fit.texts = std::clamp(most(left, textTight), 1, texts);
            fit.textCut = fit.texts < texts;
        }
    }
    // What is left of the space around the boxes is shared above and below
    // them as the layout shares it.
    const double around = full - band;
    const double above = around > 0 ? (fit.pitch - band * floor) * shape.elementsTop / around : 0;
    fit.offset = above - shape.elementsTop * floor;
    return fit;
}

std::string TextLineEnding(const CellLineFit& fit, int t)
{
    if (t + 1 != fit.texts)
        return {};
    std::string ending = fit.textCut ? std::string(kEllipsis) : std::string();
    if (fit.hidden > 0 && !fit.markOwnLine)
        ending += " " + HiddenLinesMark(fit.hidden);
    return ending;
}

std::string SessionLineEnding(const CellLineFit& fit, int line)
{
    if (fit.hidden > 0 && !fit.markOwnLine && fit.texts == 0 && line + 1 == fit.sessions)
        return " " + HiddenLinesMark(fit.hidden);
    return {};
}

int ElementTakingEnding(const std::vector<double>& rights)
{
    int chosen = -1;
    for (size_t e = 0; e < rights.size(); ++e)
        if (rights[e] >= 0 && (chosen < 0 || rights[e] > rights[static_cast<size_t>(chosen)]))
            chosen = static_cast<int>(e);
    return chosen;
}

std::string MarkLine(const CellLineFit& fit)
{
    return fit.hidden > 0 && fit.markOwnLine ? HiddenLinesMark(fit.hidden) : std::string();
}

FontRecord ScaledFont(const FontRecord& font, double scale)
{
    FontRecord out = font;
    if (scale < 1)
        out.size = std::max<int32_t>(std::min<int32_t>(font.size, kFitFloorPoints), Trunc(font.size * scale));
    return out;
}

} // namespace zw
