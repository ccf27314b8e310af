#pragma once

// The error list of the data-entry frame leads to its rows: a double click
// on a finding makes its page current, puts its table on the finding's row
// (LINEA, counted from 0 in the order of the row numbers N, as the checks
// count it) and its grid on the finding's field (ITEM); a finding about the
// time frames opens the general parameters and checks the time frames
// again. The error pane stays open while there are data errors.

#include <optional>
#include <string>
#include <string_view>

#include "dataentry/row_changes.h"

namespace zw {

class ValidationTables;

class ErrorNavigation {
public:
    // All must outlive it.
    ErrorNavigation(DataFrameCore& core, ValidationTables& checks, RowChangeView& view);

    // gridErroresDblClick: the finding of the errors table's current row.
    void gridErroresDblClick();
    // A finding: TABLA, LINEA and ITEM of its row. A section heading (or a
    // TABLA nothing is kept under) only brings the side panel up to date.
    void GoToFinding(std::string_view table, int line, int item);

    // The field a finding names: position item + 1 of the field list its
    // section's checks count ITEM by, the first (N) for -1 or a position
    // past the list.
    static std::string FindingField(std::string_view table, int item);

    // Where the error pane's splitter goes in a frame `height` high whose
    // splitter stands at `position`: with data errors, 150 above the bottom
    // when it stands within 50 of it; without, at the bottom (closed) when
    // the frame was resized. Nothing when it stays.
    static std::optional<int> SplitPosition(int height, int position, bool dataErrors, bool frameResized);

private:
    // Puts `t` on row `line` of its order; a line past the end leaves it on
    // its last row. `pseudoFirst`: the pseudo row ("*") counts as the first
    // row, as the checks count it.
    void Position(dbf::Cursor& t, int line, bool pseudoFirst);
    void ShowLinesUnfiltered();
    void TimeFrameFinding();

    DataFrameCore& core_;
    ValidationTables& checks_;
    RowChangeView& view_;
};

} // namespace zw
