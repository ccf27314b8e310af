/*
 * Builds the parts of a printed table list: the band size, headings and labels, the row texts read
 * from a table, and the split of a wide list over pages. ListColumnPages decides which columns go
 * on which page and how far they shift, then ColumnPageLayout makes the layout of one such page
 * from a copy. TableListFields gives the fields of a table and ApplyColumnList reorders them. The
 * functions keep no state between calls.
 */
#include "printing/list_report.h"

#include <algorithm>

#include "platform/dbf/dbf_cursor.h"
#include "printing/weekly_report.h"

namespace zw {

// The sizes are for the upright sheet; orientation 1 turns it, so sheet 1 becomes 420 x 297.
ListSheetSize ListSheetSizeOf(const ListPaper& paper)
{
    ListSheetSize s = paper.sheet == 1 ? ListSheetSize{297, 420} : ListSheetSize{210, 297};
    if (paper.orientation == 1)
        std::swap(s.widthMm, s.heightMm);
    return s;
}

int ListBandWidth(const ListPaper& paper)
{
    const ListSheetSize s = ListSheetSizeOf(paper);
    return std::max(0, static_cast<int>(MmToReportPixels(s.widthMm - 2 * kListMarginMm)));
}

// False means there is nothing to print, and the label is unchanged. On a band of 750, a label at
// 700 of width 100 is cut to 50.
bool ClipToBand(ListLabel& label, double bandWidth)
{
    if (label.left >= bandWidth || label.width <= 0)
        return false;
    if (label.left + label.width > bandWidth)
        label.width = bandWidth - label.left;
    return true;
}

void FitListLabel(TextMeasure& measure, ListLabel& label)
{
    if (label.wrap || label.text.find('\n') != std::string::npos)
        return;
    FontRecord fitted;
    FitText(measure, label.font, label.width, label.text, fitted);
    label.font = fitted;
}

// A tilde sets the break whatever the width. Without one, a text that fits stays whole and a
// longer one is tried at every position. The width of the wider line goes out in needed, from
// which CrossTableLayout widens its columns.
std::string TwoLineHeading(TextMeasure& measure, const FontRecord& font, std::string_view text, double width,
                           double& needed, HeadingBreak where)
{
    if (const size_t tilde = text.find('~'); tilde != std::string_view::npos) {
        const std::string first(text.substr(0, tilde));
        std::string second(text.substr(tilde + 1));
        // Later tildes become blanks, which keeps the heading to two lines: "Prof~de~aula" gives
        // "Prof" and "de aula".
        std::replace(second.begin(), second.end(), '~', ' ');
        needed = std::max(measure.Width(font, first), measure.Width(font, second));
        return first + "\r\n" + second;
    }
    needed = measure.Width(font, text);
    if (needed <= width || text.size() < 2)
        return std::string(text);
    // The two lines of a break before character k (a blank at the break is
    // dropped) and the width of the wider.
    auto lines = [&](size_t k) {
        std::string_view first = text.substr(0, k), second = text.substr(k);
        if (first.size() > 1 && first.back() == ' ')
            first.remove_suffix(1);
        return std::pair(std::string(first), std::string(second));
    };
    auto wider = [&](size_t k) {
        const auto [first, second] = lines(k);
        return std::max(measure.Width(font, first), measure.Width(font, second));
    };
    // 0 stands for no break found, as k starts at 1. Starting from the width of the whole text
    // rejects a break that makes a line wider, and <= lets the later of two equal breaks win.
    size_t best = 0, bestAtMark = 0;
    double widest = needed, widestAtMark = needed;
    for (size_t k = 1; k < text.size(); ++k) {
        const double w = wider(k);
        if (w <= widest)
            widest = w, best = k;
        if (std::string_view("- ./").find(text[k - 1]) != std::string_view::npos && w <= widestAtMark)
            widestAtMark = w, bestAtMark = k;
    }
    // Otherwise a break after a mark wins if its wider line fits the width or is no wider than the
    // best break anywhere. At 6 pixels a character, "Ed. Fisica" with width 36 gives "Ed." and
    // "Fisica"; with width 30 it gives "Ed. F" and "isica".
    if (where == HeadingBreak::BetweenWords)
        best = bestAtMark, widest = widestAtMark;
    else if (bestAtMark > 0 && widestAtMark <= std::max(width, widest))
        best = bestAtMark, widest = widestAtMark;
    // Without a usable break the text stays on one line, and needed still holds its full width.
    if (best == 0)
        return std::string(text);
    needed = widest;
    const auto [first, second] = lines(best);
    return first + "\r\n" + second;
}

ListLabel MakeListLabel(std::string text, const FontRecord& font, double left, double top, double width, double height,
                        bool rightAligned)
{
    ListLabel l;
    l.text = std::move(text);
    l.font = font;
    l.left = left;
    l.top = top;
    l.width = width;
    l.height = height;
    l.rightAligned = rightAligned;
    return l;
}

namespace {

ListLabel HeadingLabel(std::string text, FontRecord font, int size, uint8_t style, double left, double top, double width,
                       double height, bool right)
{
    font.size = size;
    font.style = style;
    return MakeListLabel(std::move(text), font, left, top, width, height, right);
}

} // namespace

ListHeading LayOutListHeading(const ListHeadingTexts& t, double bandWidth)
{
    constexpr double kTextLeft = kListLogoWidth + 15;
    constexpr double kRightWidth = 170;
    // The texts lie between the logo and the right-hand block, 10 pixels short of it. On a narrow
    // band the values stop at 0 instead of going negative.
    const double textWidth = std::max(0.0, bandWidth - kTextLeft - kRightWidth - 10);
    const double right = std::max(0.0, bandWidth - kRightWidth);
    ListHeading h;
    h.title = HeadingLabel(t.title, t.font, 12, FontBold, kTextLeft, 6, textWidth, 24, false);
    h.centre = HeadingLabel(t.centre, t.font, 10, 0, kTextLeft, 36, textWidth, 20, false);
    h.dateTime = HeadingLabel(t.dateTime, t.font, 8, 0, right, 6, kRightWidth, 16, true);
    h.product = HeadingLabel(std::string(kProductLabel), t.font, 8, 0, right, 24, kRightWidth, 16, true);
    h.page = HeadingLabel(std::string(kListPageLabel), t.font, 8, 0, right, 42, kRightWidth, 16, true);
    return h;
}

std::vector<std::string> ColumnFields(const ListLayout& layout)
{
    std::vector<std::string> fields;
    fields.reserve(layout.columns.size());
    for (const ListColumn& c : layout.columns)
        fields.push_back(c.field);
    return fields;
}

ListRows ReadListRows(dbf::Cursor& table, const std::vector<std::string>& fields)
{
    ListRows rows;
    if (!table.Active())
        return rows;
    // Fields are matched to the table once, before the records are read. A name the table lacks
    // keeps -1 and its texts stay empty, so a row still has one text per field.
    std::vector<int> index(fields.size(), -1);
    std::vector<bool> logical(fields.size(), false);
    for (size_t i = 0; i < fields.size(); ++i) {
        for (int f = 0; f < table.FieldCount(); ++f) {
            if (dbf::SameName(table.FieldDefAt(f).name, fields[i])) {
                index[i] = f;
                logical[i] = table.FieldDefAt(f).type == dbf::FieldType::Logical;
                break;
            }
        }
    }
    const std::vector<std::uint32_t> records = table.VisibleRecords();
    rows.reserve(records.size());
    for (std::uint32_t recno : records) {
        std::vector<std::string> row(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            if (index[i] < 0)
                continue;
            std::string text = table.ValueAt(recno, index[i]);
            if (logical[i])
                text = text == "True" ? "X" : "";
            row[i] = std::move(text);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

double ColumnLeft(const ListColumn& c)
{
    return std::min(c.title.left, c.data.left);
}

double ColumnRight(const ListColumn& c)
{
    return std::max(c.title.left + c.title.width, c.data.left + c.data.width);
}

} // namespace

// The fixed columns repeat unshifted; the others slide so that a page's first one starts where the
// first non-fixed column stood. With one fixed column, the others 32 wide from 40 on and a band of
// 100, column 2 (72 to 104) no longer fits and opens page two with shift -32.
std::vector<ListColumnPage> ListColumnPages(const ListLayout& layout, size_t fixed, double bandWidth)
{
    const size_t n = layout.columns.size();
    fixed = std::min(fixed, n);
    ListColumnPage base;
    for (size_t i = 0; i < fixed; ++i) {
        base.columns.push_back(i);
        base.shifts.push_back(0);
    }
    std::vector<ListColumnPage> pages;
    if (fixed == n) {
        pages.push_back(std::move(base));
        return pages;
    }
    const double start = ColumnLeft(layout.columns[fixed]);
    constexpr double kTolerance = 1e-6;
    size_t i = fixed;
    while (i < n) {
        ListColumnPage page = base;
        const double shift = start - ColumnLeft(layout.columns[i]);
        const size_t first = i;
        for (; i < n; ++i) {
            // The first column of a page is taken even when too wide; otherwise i would not
            // advance and the loop would not end. The tolerance absorbs rounding in the sums.
            if (i > first && ColumnRight(layout.columns[i]) + shift > bandWidth + kTolerance) {
                // A group that began on this page after its first column
                // goes whole onto the next.
                const int group = layout.columns[i].group;
                // A column number here, hiding the left edge of the same name outside. If columns
                // 4 to 6 are one group and 6 overflows, it goes back to 4, and 4 and 5 leave the
                // page. A group that began with the page's first column is split at i.
                size_t start = i;
                while (group >= 0 && start > first && layout.columns[start - 1].group == group)
                    --start;
                if (start > first && start < i) {
                    page.columns.resize(page.columns.size() - (i - start));
                    page.shifts.resize(page.shifts.size() - (i - start));
                    i = start;
                }
                break;
            }
            page.columns.push_back(i);
            page.shifts.push_back(shift);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

ListLayout ColumnPageLayout(const ListLayout& layout, const ListColumnPage& page)
{
    ListLayout out = layout;
    out.columns.clear();
    for (size_t k = 0; k < page.columns.size() && k < page.shifts.size(); ++k) {
        const size_t i = page.columns[k];
        if (i >= layout.columns.size())
            continue;
        ListColumn c = layout.columns[i];
        // A group cut by a page break has its leading column on an earlier page, so its first
        // column here takes leadTitle. The swap comes before the shift, which then moves the new
        // title too.
        const bool leads = c.group >= 0 && i > 0 && layout.columns[i - 1].group == c.group &&
                           (k == 0 || page.columns[k - 1] != i - 1);
        if (leads && !c.leadTitle.text.empty())
            c.title = c.leadTitle;
        c.title.left += page.shifts[k];
        c.data.left += page.shifts[k];
        out.columns.push_back(std::move(c));
    }
    return out;
}

std::vector<ListField> TableListFields(dbf::Cursor& table)
{
    std::vector<ListField> fields;
    if (!table.Active())
        return fields;
    for (int f = 0; f < table.FieldCount(); ++f) {
        const auto& def = table.FieldDefAt(f);
        ListField field;
        field.name = def.name;
        field.label = def.name;
        field.width = def.type == dbf::FieldType::Character ? def.width : 10;
        fields.push_back(std::move(field));
    }
    return fields;
}

void ApplyColumnList(std::vector<ListField>& fields, const std::vector<ColumnListLine>& lines)
{
    std::vector<ListField> listed;
    std::vector<bool> taken(fields.size(), false);
    for (const ColumnListLine& line : lines) {
        for (size_t i = 0; i < fields.size(); ++i) {
            // A field is listed once: a second line with its name finds nothing more, unless the
            // table has another field so named. Lines that match no field drop out.
            if (taken[i] || !dbf::SameName(fields[i].name, line.field))
                continue;
            ListField f = fields[i];
            if (line.width > 0)
                f.width = line.width;
            if (!line.title.empty())
                f.label = line.title;
            listed.push_back(std::move(f));
            taken[i] = true;
            break;
        }
    }
    // Fields that no line names follow in their old order, so the list is reordered but loses
    // none.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!taken[i])
            listed.push_back(std::move(fields[i]));
    }
    fields = std::move(listed);
}

std::string JoinedRooms(const std::vector<std::string>& rooms)
{
    std::string joined;
    for (std::string_view room : rooms) {
        while (!room.empty() && room.front() == ' ')
            room.remove_prefix(1);
        while (!room.empty() && room.back() == ' ')
            room.remove_suffix(1);
        // Skipped before the separator is added, which avoids double blanks: " A1 ", "" and "B2"
        // give "A1 B2".
        if (room.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += room;
    }
    return joined;
}

// No blank replaces the tilde, so "Asig~natura" reads "Asignatura".
std::string JoinedLabel(std::string_view label)
{
    std::string text(label);
    if (const size_t tilde = text.find('~'); tilde != std::string::npos)
        text.erase(tilde, 1);
    return text;
}

} // namespace zw
