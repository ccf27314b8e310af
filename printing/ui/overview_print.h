#pragma once

// The overview print: the timetables of all teachers, groups or rooms on
// one sheet, from a solution window's overview pages. The print-selection
// dialog sets the page and chooses the rows (a range of row numbers, a list
// of abbreviations, a department), then the report is laid out and shown.

#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/report.h"
#include "printing/overview_report.h"
#include "printing/ui/weekly_print.h"

class QWidget;

namespace zw {

// TFormHorarios: the report of the overview of view kind `viewKind` (4..6) over `rows`
// (resource indexes in overview order) with `layout`; null for another
// kind. Pages of the layout's size and margins, in one column.
std::unique_ptr<report::Report> MakeFormHorarios(PrintContext& ctx, int viewKind, const CellLayout& layout,
                                                         const std::vector<int32_t>& rows,
                                                         OverviewPrintSelection& selection);

// The print command on an overview page: the dialog on the kind's selected
// layout, then the report previewed (`preview` null: the preview window).
// Nothing for another kind or when the dialog is cancelled.
void PrintTimetables(PrintContext& ctx, int viewKind, const std::vector<int32_t>& rows,
                     PrintSelectionDialog& dialog, QWidget* parent,
                     const std::function<void(const report::Report&)>& preview = {});

} // namespace zw
