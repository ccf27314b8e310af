#pragma once

// The row changes of the data-entry frame reach the model: every move and
// every post of the frame's data sources (DataFrameCore::hooks.dataChange)
// is handled here, per source, as the model's mirror wants it. A posted row
// is read into its model slot at once; a changed abbreviation of a subject
// name, teacher, group or room is carried into every record and working
// table that repeats it (the subject lines, the subject-teacher rows, the
// department lines, the groups' tutors); a row moved on the teacher, group,
// room or connection page shows that entity's lines, renumbered, and the
// solution frame follows it when "Sincro" is ticked. Before a subject name,
// teacher, group or room is posted, a rename that would give it the
// abbreviation of another record (or none) is refused with a message and
// leaves everything as it was; a teacher without department gets "-",
// which the departments table then holds.
//
// The grid cell rules of the line grids (dataentry/line_cell_rules.cpp)
// and the error list (dataentry/error_navigation.h) sit beside it.
//
// ---- What the next pieces hang on --------------------------------------------
//
//   RowChangeHandlers::hooks   linesGridExit (the lines grid's exit work of
//                              the side panels), repaintConexGrid (the
//                              connection panel), updateFindDialogCaption
//                              (find and replace), updateDepartTotals
//                              (departments), afterChange (called once a
//                              change has been handled, with the change).
//   The handlers by name       DataSourceProfDataChange(...) and the other
//                              seven, ShowTeacherSubjectSummary, and the
//                              cell rules
//                              DBGridAsigCellChanged(...) and its three
//                              siblings: a line command that moves or posts
//                              rows with BulkLoad raised calls the one it
//                              needs afterwards.
//   The core's hooks used      showNomAsgColorPanel, showConexPanel,
//                              refreshPreferencePanel (through the core),
//                              hideSidePanels, showPreferenceEditor,
//                              showTeacherSubjectSummary (set here),
//                              writeDepartmentLines (AsigDepart.DBF
//                              rewritten after a rename).
//
// Every state word a handler raises (BulkLoad, Reordering) and the
// ConnectionToRebuild number it sets is held by a scope guard, so that no
// way out of a handler leaves one set.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataentry/data_frame.h"
#include "tables/copy_common.h"

namespace zw {

// What the handlers, the cell rules and the error list ask of the window.
// The default does nothing (tests fake it).
class RowChangeView {
public:
    virtual ~RowChangeView() = default;
    // The teacher panel's list of the teacher's subject-teacher rows
    // (Windows-1252 lines).
    virtual void SetTeacherSummary(const std::vector<std::string>& /*lines*/) {}
    // A solution window other than the docked one is open.
    virtual bool UndockedSolutionOpen() { return false; }
    // The solution frame shows the resource that is current on the data page
    // (when "Sincro" is ticked and the frame shows that kind).
    virtual void FollowInSolution() {}
    virtual void FocusGrid(DataGrid) {}
    // The record panel of a page shows another record (its edits and its
    // navigator follow).
    virtual void RecordShown(DataPage) {}
    // ---- The error list ---------------------------------------------------------
    // The grid's current column becomes that field's (nothing when hidden).
    virtual void SetCurrentColumn(DataGrid, const std::string& /*field*/) {}
    // The line tab's five filter combos are emptied.
    virtual void ClearLineFilters() {}
    // The general parameters, shown again while they ask to be; the result
    // (1 accepted, 2 cancelled; 0 when the dialog is not available).
    virtual int RunGeneralParameters() { return 0; }
    virtual void RepaintErrors() {}
};

struct RowChangeHooks {
    std::function<void()> linesGridExit;
    std::function<void()> repaintConexGrid;
    std::function<void()> updateFindDialogCaption;
    std::function<void()> updateDepartTotals;
    std::function<void(const DataChange&)> afterChange;
};

class RowChangeHandlers {
public:
    // Installs itself as the core's hooks.dataChange and
    // hooks.showTeacherSubjectSummary and on the BeforePost events of the
    // subject names, teachers, groups and rooms; the destructor gives them
    // back. Both must outlive it.
    RowChangeHandlers(DataFrameCore& core, RowChangeView& view);
    ~RowChangeHandlers();
    RowChangeHandlers(const RowChangeHandlers&) = delete;
    RowChangeHandlers& operator=(const RowChangeHandlers&) = delete;

    RowChangeHooks hooks;

    // Hands a change to its source's handler.
    void DataChanged(const DataChange& change);

    // ---- The data sources -----------------------------------------------------
    void DataSourceNomAsgDataChange(DataChangeKind kind);
    void DataSourceProfDataChange(DataChangeKind kind) { ResourceDataChange(ResourceKind::Teacher, kind); }
    void DataSourceGrupDataChange(DataChangeKind kind) { ResourceDataChange(ResourceKind::Group, kind); }
    void DataSourceAulaDataChange(DataChangeKind kind) { ResourceDataChange(ResourceKind::Room, kind); }
    void DataSourceAsigDataChange(DataChangeKind kind) { LinesDataChange(DataSource::Asig, kind); }
    void DataSourceAsigEstructDataChange(DataChangeKind kind) { LinesDataChange(DataSource::AsigEstruct, kind); }
    void DataSourceAsigProfDataChange(DataChangeKind kind);
    void DataSourceConexDataChange(DataChangeKind kind);

    // Refills the teacher panel's list with the subject-teacher rows of the
    // current teacher.
    void ShowTeacherSubjectSummary();

    // ---- Before a post (the working tables' BeforePost events) -----------------
    // False, with the message shown and the row given back its stored
    // values, for a rename that is refused.
    bool BeforePostNomAsg(dbf::Cursor& c);
    bool BeforePostResource(ResourceKind kind, dbf::Cursor& c);

    // ---- The cell rules of the line grids (line_cell_rules.cpp) ---------------
    void DBGridAsigCellChanged();
    void DBGridAsigEstructCellChanged();
    void DBGridAsigDeProfCellChanged();
    void DBGridAsigDepartCellChanged();
    // The rule of the grid that shows `grid` (nothing for the other grids).
    void CellChanged(DataGrid grid);

private:
    bool Idle() const;
    void ResourceDataChange(ResourceKind kind, DataChangeKind change);
    void LinesDataChange(DataSource source, DataChangeKind change);
    void CarryResourceRename(ResourceKind kind, int32_t id);
    void CarrySubjectNameRename(int32_t id);
    void RecordChange(ResourceKind kind, dbf::Cursor& t);
    void RefreshSubjectName(dbf::Cursor& t, int32_t id);
    bool RefuseRename(dbf::Cursor& c, std::string_view key, std::string_view text);
    void EnsureDepartment(dbf::Cursor& teacher);
    // The "." and SESI rules on the current row of `t`; `post` posts what
    // they changed.
    bool PlaceholderSubject(dbf::Cursor& t, bool post);
    void DefaultSessions(dbf::Cursor& t, bool post);

    DataFrameCore& core_;
    RowChangeView& view_;
    Model& m_;
    DataMod& dm_;
    // The record number of the teachers', groups' and rooms' table at the
    // last record change handled (-1 none).
    std::array<int64_t, 3> lastRow_{-1, -1, -1};
    std::function<void(const DataChange&)> previousDataChange_;
    std::function<void()> previousSummary_;
    std::array<dbf::Cursor::Hook, 4> previousBeforePost_;
};

// The lines of the teacher panel's list for teacher `abbreviation`: one per
// teacher slot of a subject-teacher row that names it, "g grups de ASIG niv
// NIVEL cur CURSO (h h)" with the slot's groups and their weekly hours.
std::vector<std::string> TeacherSubjectSummary(const Model& m, std::string_view abbreviation);

// ---- Line grid cell rules (line_cell_rules.cpp) -----------------------------

// The default session pattern (SESI) for weekly hours NHORAS: one-period
// sessions up to 14 periods, two-period sessions from 14½ to 28, a half or
// single period closing the odd rest; nothing from 28½ on. "½" is the
// Windows-1252 character 0xBD.
std::string DefaultSessionsFromHours(std::string_view hours);

} // namespace zw
