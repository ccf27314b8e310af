#pragma once

// The copy of timetables to the clipboard as tab-separated text: one block
// of lines per timetable shaped like the weekly grid (periods down, days
// across), or, for all the timetables of a kind, one group of lines per
// timetable with every day and period across. Each period keeps the lines
// its layout gives; a cell holding more sessions ends its last line with
// "+n", n the sessions left out. Cells are separated by TAB, lines end with
// LF; the text is Windows-1252 and grows as needed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "printing/cell_text.h"
#include "printing/report_rows.h"

namespace zw {

// The options of the copy dialog.
struct ClipboardOptions {
    bool onlyCurrent = false;
    std::string from, to;                 // timetable numbers as typed
    std::string list;                     // abbreviations separated by commas, as typed
    std::string department;               // teachers only: their department, as chosen ("" all)
    bool identifier = false;              // single timetables only
    bool dayHeader = false;
    bool hourHeader = false;
    bool marks = true;                    // single timetables only
};

// The lines of a period for its first and second half-slot: the layout's
// line count without half periods, else split ceil/floor.
struct PeriodLines {
    int first = 0, second = 0;
};
PeriodLines LinesPerPeriod(const Model& m, const CellLayout& layout);

// The text of a single-timetable copy (view kinds 1 to 3) of the rows
// (`rows`: the kind's working table in its index order). `view` names the
// current timetable; empty text when there is none.
std::string CopyTimetablesText(Model& m, const TimetableView& view, const ClipboardOptions& options,
                               std::span<const ReportRow> rows);
// The text of an overview copy (view kinds 4 to 6).
std::string CopyOverviewText(Model& m, const TimetableView& view, const ClipboardOptions& options,
                             std::span<const ReportRow> rows);

} // namespace zw
