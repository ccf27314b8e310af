/*
 * Turns availability counts into a grid of texts that can be shown as it is. SummaryPattern cleans
 * a combo's text into a name pattern; BuildPreferenceSummary passes four such patterns to the
 * model's counting, then writes titles and counts into one flat, row-by-row vector. It keeps no
 * state between calls.
 */
#include "dataentry/preference_summary.h"

#include <algorithm>
#include <cstdio>

#include "model/grids.h"
#include "model/host.h"
#include "model/text.h"

namespace zw {

std::string SummaryPattern(std::string_view comboText)
{
    // The cut comes before the trimming, so leading blanks use up the ten characters: two blanks
    // and ten letters give a pattern of eight letters.
    std::string_view text = comboText.substr(0, std::min<size_t>(comboText.size(), 10));
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

PreferenceSummary BuildPreferenceSummary(Model& m, int kind, const SummaryPatterns& patterns)
{
    // Clamped to at least 1, so an empty model still yields a valid grid.
    const int days = std::clamp(m.Days, 1, MaxDays);
    const int periods = std::clamp(m.Periods, 1, MaxPeriods);
    std::vector<AvailabilityCounter> counts;
    AvailabilityCounts(m, patterns.subject, patterns.group, patterns.teacher, patterns.room, kind, counts);

    PreferenceSummary s;
    // With 5 days and 6 periods this gives 11 columns and 9 rows.
    s.columns = 2 * days + 1;
    s.rows = periods + 3;
    s.cells.assign(static_cast<size_t>(s.rows * s.columns), std::string());
    s.hiddenColumns.assign(static_cast<size_t>(s.columns), false);
    auto cell = [&](int row, int column) -> std::string& {
        return s.cells[static_cast<size_t>(row * s.columns + column)];
    };

    cell(1, 0) = m.host->Translate("SHora", "Hora");
    for (int d = 0; d < days; ++d) {
        cell(0, 2 * d + 1) = std::string(TextOf(m.DayNames[d]));
        if (m.MediasHoras) {
            cell(1, 2 * d + 1) = "1\xAA/2";
            cell(1, 2 * d + 2) = "2\xAA/2";
        } else {
            s.hiddenColumns[static_cast<size_t>(2 * d + 2)] = true;
        }
        cell(2, 2 * d + 1) = ".p/xz";
        cell(2, 2 * d + 2) = ".p/xz";
    }
    char text[32];
    for (int p = 0; p < periods; ++p) {
        std::snprintf(text, sizeof text, "%2d", p + 1);
        cell(p + 3, 0) = text;
        for (int d = 0; d < days; ++d) {
            // Counts run day by day: with 6 periods, d = 2 and p = 3 give 15. An index past the
            // end shows zeros.
            const size_t k = static_cast<size_t>(d * periods + p);
            const AvailabilityCounter c = k < counts.size() ? counts[k] : AvailabilityCounter{};
            std::snprintf(text, sizeof text, "%d/%d", c[0], c[1]);
            cell(p + 3, 2 * d + 1) = text;
            std::snprintf(text, sizeof text, "%d/%d", c[2], c[3]);
            cell(p + 3, 2 * d + 2) = text;
        }
    }
    return s;
}

} // namespace zw
