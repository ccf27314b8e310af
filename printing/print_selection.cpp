/*
 * Turns what is typed for a print into filters and decides, timetable by timetable, whether each
 * one prints. Typed texts are trimmed and cut to length first; the list gets its enclosing commas
 * here, and PassesPrintFilters later has ListNames split it again. The last two functions take the
 * printed periods and the sheet from a layout without changing it.
 */
#include "printing/print_selection.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

#include "model/text.h"
#include "platform/ascii.h"

namespace zw {

void ClearPrintSelection(PrintSelection& s)
{
    s.OnlyCurrent = false;
    s.FirstNumber = 0;
    s.LastNumber = 0;
    s.AbbreviationList.clear();
    s.DepartmentFilter.clear();
    s.TimetableCounter = 0;
}

int32_t LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at every digit, so a long run of digits cannot overflow; the lowest result is
        // -INT_MAX.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

std::string TrimmedSelectionText(std::string_view typed)
{
    while (!typed.empty() && typed.back() == ' ')
        typed.remove_suffix(1);
    return std::string(typed.substr(0, kSelectionTextLimit));
}

std::string WrapAbbreviationList(std::string_view typed)
{
    while (!typed.empty() && typed.back() == ' ')
        typed.remove_suffix(1);
    // Blanks alone must give an empty list: bare commas would switch the list filter on, and no
    // timetable would match it.
    if (typed.empty())
        return {};
    return "," + std::string(typed.substr(0, kSelectionTextLimit - 2)) + ",";
}

bool ListNames(std::string_view list, std::string_view abbreviation)
{
    abbreviation = StripBlanks(abbreviation);
    // The wrapped list opens with a comma, so its first item is empty and a blank abbreviation
    // would match it.
    if (abbreviation.empty())
        return false;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (StripBlanks(list.substr(0, comma)) == abbreviation)
            return true;
        // Without this stop npos + 1 wraps to 0, nothing is removed and the loop never ends.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

bool PassesPrintFilters(const PrintSelection& s, int32_t counter, std::string_view abbreviation,
                        std::string_view department, bool teacherPage)
{
    if (!abbreviation.empty() && abbreviation.front() == '*')
        return false;
    if (s.OnlyCurrent)
        return abbreviation == s.CurrentAbbreviation;
    // Both ends must be at least 1: 5 to 0 is no range and the next filter is tried, while 5 to 3
    // prints nothing.
    if (s.FirstNumber >= 1 && s.LastNumber >= 1)
        return counter >= s.FirstNumber && counter <= s.LastNumber;
    if (!s.AbbreviationList.empty())
        return ListNames(s.AbbreviationList, abbreviation);
    if (teacherPage && !s.DepartmentFilter.empty())
        return EqualNoCase(department, s.DepartmentFilter);
    return true;
}

PeriodRange PrintedPeriods(const CellLayout& layout, int periods)
{
    periods = std::clamp(periods, 1, MaxPeriods);
    const int first = std::max(1, layout.FirstPeriod);
    // Tested before the clamp, whose lower bound may not exceed its upper one. In a week of 6
    // periods, a layout of 3 to 8 gives 3 to 6 and one of 7 to 8 gives 1 to 6.
    if (first > periods)
        return {1, periods};
    return {first, std::clamp(layout.LastPeriod, first, periods)};
}

PrintedSheet SheetOf(const CellLayout& layout)
{
    const LayoutSheet sheet = SheetOfLayout(layout);
    return {sheet.width, sheet.height};
}

} // namespace zw
