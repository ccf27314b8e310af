#pragma once

// What the solution frames share and decide without widgets: the overview
// rows read from a resource list, the resource a list row shows, the report
// tables behind the report keys, the sort key of the report titles and the
// enabling of the frame's pop-up menus.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"

namespace zw {

class DataMod;

inline constexpr int kOverviewRowLimit = 1000;

// The rows of the overview views: resource indexes in list order.
struct OverviewRows {
    std::array<int32_t, kOverviewRowLimit> rows{};
    int count = 0;
};
OverviewRows& OverviewRowList();

// Rebuilds `out` from `table` in its current order: -1 everywhere, then the
// ID of each row below `limit` (at most kOverviewRowLimit), skipping the "*"
// pseudo-row when `skipStar`. The table's position is kept.
void BuildOverviewRows(dbf::Cursor& table, int32_t limit, bool skipStar, OverviewRows& out);

// Moves `table` off the "*" pseudo-row when it has more than one row:
// forward, else back; `backward` (after a step back) the other way round.
void SkipPseudoRow(dbf::Cursor& table, bool backward = false);

// Moves `table` to the row whose ID is `id`; false, the row kept, when no
// row it shows has it.
bool MoveListToId(dbf::Cursor& table, int32_t id);

// The first resource whose abbreviation equals `abbrev` byte for byte, or 0.
int32_t ResourceIndexOfAbbrev(const ResourceTable& table, std::string_view abbrev);

// The report table of a report key ("sincolocar" .. "aulasdisp") and its
// component name; null / empty for any other key.
dbf::Cursor* ReportTableOf(DataMod& dm, std::string_view reportName);
std::string_view ReportTableName(std::string_view reportName);

// The table component + field of the last sort by a report title; never
// cleared during a run.
std::string& ReportSortKey();

// Whether a title click on `field` of the report `reportName` sorts: the
// availability reports have no index on Saturday, Sunday or periods over 8.
bool ReportFieldSortable(std::string_view reportName, std::string_view field);
// Sorts the report table by `field` and records the sort key; false when
// nothing was done.
bool SortReportByTitle(DataMod& dm, std::string_view reportName, std::string_view field);
// Whether the title of `field` is the one sorted last (painted red).
bool ReportTitleSorted(std::string_view reportName, std::string_view field);

// 1 while a session list fills its table: the list grids ignore row
// changes meanwhile.
int& ReportFilling();

// The pop-up items that depend on the solution are enabled only with a
// solution in memory and no data errors.
bool SolutionItemsEnabled(const Model& m);

} // namespace zw
