#pragma once

// What the copies between the model and the working tables, and the row
// handlers of the data module, need of the data-entry frame, the solution
// windows and the data checks: the frame's current table, its active tab
// and line filters, its side panels, the solution windows' resource tables,
// and the checks that a read-back runs. The data-entry frame implements it;
// the base class does nothing (a frame without grids, filters or checks) and
// keeps the current table itself, so tests use it as it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"

namespace zw {

namespace dbf {
class Cursor;
}

// The tabs of the data-entry frame that decide what a new line is tied to.
enum class DataTab { Other, Profes, Grupos, Aulas, Conex };

// The filter combo boxes of the line tab, in the order a new line takes them.
enum class LineFilter { Asig, Prof, Grup, Aula, Conex };

// The model arrays whose records carry the row the checks report them under.
enum class RowNumberTable { SubjectNames, Teachers, Groups, Rooms, SubjectTeacherRows };

class DataFrameServices {
public:
    virtual ~DataFrameServices() = default;

    // ---- The frame's grids ----------------------------------------------------
    // The table the shown tab edits (the subject-line readers work on it);
    // null when the tab edits none.
    virtual dbf::Cursor* CurrentTable() { return current_; }
    virtual void SetCurrentTable(dbf::Cursor* table) { current_ = table; }
    virtual DataTab ActiveTab() { return DataTab::Other; }
    // The text of a filter combo of the line tab as typed.
    virtual std::string LineFilterText(LineFilter) { return {}; }
    // True while the connection tab shows a flexible connection.
    virtual bool FlexibleConnectionShown() { return false; }
    virtual void RefreshPreferencePanel() {}

    // The lines grid's filter dialog: its conditions are put aside (and the
    // empty filter applied) while the lines are read back, then restored.
    virtual void SaveAndClearLineFilterDialog() {}
    virtual void RestoreLineFilterDialog() {}
    // Applies the filter of the line tab's filter combos to the lines table.
    virtual void ApplyLineFilter() {}
    // Binds the look-up combos of the lines grid to the rewritten table.
    virtual void BindLineLookups() {}
    // Shows or hides the connections grid.
    virtual void ShowConnectionsGrid(bool /*show*/) {}
    // What is on screen reaches the tables and the model: an editor open in
    // a grid, a row being edited, the comment memo (before a save and
    // before the tables are read back).
    virtual void CommitPendingEdits() {}
    // The department lines and the data comment, read back from the frame.
    virtual void ReadDepartmentLines() {}
    virtual void ReadDataComment() {}
    // Every working table was read back into the model: the frame shows its
    // page as it was (the lines of the current teacher, group, room or
    // connection, the line tab's filter).
    virtual void AfterReadBack() {}

    // ---- The solution windows ----------------------------------------------------
    // Every open solution window closes (and later reopens) its own table on
    // the teachers, groups or rooms, so that the file can be emptied.
    virtual void CloseSolutionTables(ResourceKind) {}
    virtual void ReopenSolutionTables(ResourceKind) {}

    // ---- The data checks -------------------------------------------------------
    // The row under which the checks report record `slot`.
    virtual void SetRowNumber(RowNumberTable, int32_t /*slot*/, int32_t /*row*/) {}
    virtual void CheckSubjectNames(Model&) {}
    // kind "Prof", "Grup" or "Aula": every record of that kind.
    virtual void CheckGroupsTeachersRooms(Model&, std::string_view /*kind*/) {}
    virtual void CheckTeacherAssignments(Model&) {}
    // Adds the subject-teacher rows that the lines with teacher '*' need.
    virtual void AddMissingAsigProfRows(Model&) {}
    virtual void AdjustErrorPane() {}

private:
    dbf::Cursor* current_ = nullptr;
};

} // namespace zw
