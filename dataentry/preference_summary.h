#pragma once

// The preference summary of the data-entry frame (tab "Resumen de pref."):
// for every half-slot of the week, how many of the chosen condition grids
// leave it usable and how many prohibit it, as a read-only grid of texts:
//
//               col 0    col 2d+1        col 2d+2
//   row 0                day name d
//   row 1       "Hora"   "1ª/2"          "2ª/2"        (with half periods)
//   row 2                ".p/xz"         ".p/xz"
//   row p+3     " 1"     usable/prohib.  usable/prohib.  (first, second half)
//
// The counting is the model's (AvailabilityCounts, model/grids.h). Without
// half periods the second column of each day is hidden (width 0) but filled.

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zw {

// The kinds of grids counted, as the tab's buttons number them less one.
enum SummaryKind : int { SummaryLines = 0, SummaryGroups = 1, SummaryTeachers = 2, SummaryRooms = 3 };

// The four name patterns ("*" matches every name), as the combos give them.
struct SummaryPatterns {
    std::string subject = "*", group = "*", teacher = "*", room = "*";
};

// A combo's text as a pattern: its first 10 characters, blanks removed at
// both ends.
std::string SummaryPattern(std::string_view comboText);

struct PreferenceSummary {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> cells;      // row by row, Windows-1252
    std::vector<bool> hiddenColumns;     // width 0

    const std::string& At(int row, int column) const
    {
        return cells[static_cast<size_t>(row * columns + column)];
    }
};

// Counts the grids of `kind` that match the patterns and lays the summary
// out: (2 x Days + 1) columns and (Periods + 3) rows. The hour title is
// looked up through m.host ("SHora", "Hora").
PreferenceSummary BuildPreferenceSummary(Model& m, int kind, const SummaryPatterns& patterns);

} // namespace zw
