#pragma once

// The pages of the data-entry frame and the grids on them: which grid each
// page shows, which working table the grid edits, which entity table heads
// the page, and the slot of the page's sort order. Everything here is a
// fixed table; the frame (dataentry/data_frame.h) keeps the state.

#include <array>
#include <span>
#include <string_view>

namespace zw {

// The tab sheets of the frame's page control, in page order.
enum class DataPage : int {
    NomAsg = 0, // subject names
    Profes,     // teachers and their lines
    Grupos,     // groups and their lines
    Aulas,      // rooms and their lines
    Depart,     // department planning
    PGA,        // teacher-group-subject cross table
    Asig,       // every subject line
    AsigProf,   // subject-teacher rows
    Conex,      // connections and their lines
    ResPref,    // preference summary
    Coment,     // the data set's comment
};
inline constexpr int kDataPageCount = 11;

// The data grids of the frame.
enum class DataGrid : int {
    None = -1,
    NomAsg = 0, // DBGridNomAsg: subject names
    AsigProf,   // DBGridAsigProf: the current teacher's lines
    AsigGrup,   // DBGridAsigGrup: the current group's lines
    AsigAula,   // DBGridAsigAula: the current room's lines
    AsigDepart, // DBGridAsigDepart: department lines
    Asig,       // DBGridAsig: every subject line
    AsigDeProf, // DBGridAsigDeProf: subject-teacher rows
    Conex,      // DBGridConex: the current connection's lines
};
inline constexpr int kDataGridCount = 8;

// The slots of the sort orders (TabSortIndex), one per page with a grid.
enum class SortSlot : int { NomAsg = 0, AsigProf, Asig, Profes, Grupos, Aulas, Conex, Depart, None = -1 };
inline constexpr int kSortSlotCount = 8;

struct DataPageInfo {
    DataPage page;
    const char* sheet;        // objectName of the tab sheet
    const char* caption;      // Spanish caption (UTF-8)
    int helpContext;
    DataGrid grid;            // the grid the page's show makes current
    const char* table;        // data-module component of that grid ("" none)
    const char* entityTable;  // table of the record panel heading the page ("" none)
    SortSlot sortSlot;        // the slot whose order the page's rows follow
};

struct DataGridInfo {
    DataGrid grid;
    const char* name;  // objectName
    const char* table; // data-module component it shows
};

std::span<const DataPageInfo> DataPages();
const DataPageInfo& PageInfo(DataPage page);
std::span<const DataGridInfo> DataGrids();
const DataGridInfo& GridInfo(DataGrid grid);
// The page of a sheet name, -1 when none.
int PageOfSheet(std::string_view sheet);

// The first values of the eight sort orders.
std::array<std::string_view, kSortSlotCount> InitialSortOrders();

// The grids over the subject lines (asig.dbf).
inline bool IsLinesGrid(DataGrid g)
{
    return g == DataGrid::Asig || g == DataGrid::AsigProf || g == DataGrid::AsigGrup || g == DataGrid::AsigAula ||
           g == DataGrid::Conex;
}

} // namespace zw
