#pragma once

// The department planning of the data-entry frame without its widgets: the
// departments tab (the department shown, its lines filtered to it, its
// teachers and totals, the marks), the creation of subject lines from the
// department's active lines, the rebuilding of department lines from
// subject lines and "send to departments", and the exchange with ZentasDep.
//
// One `DepartmentPlanning` lives beside a frame's core (the window makes it
// with the core; tests make it over a core and a fake view). It installs the
// core's department hooks (showDepartTab, writeDepartmentLines,
// readDepartmentLines), the handler of "send to departments", and its own
// handling of the posted department lines and of the moves of the
// departments table; its destructor gives them back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataentry/data_frame.h"
#include "dataentry/depart_lines.h"

namespace zw {

// What the planning asks of the window. The default does nothing and
// answers every choice with a cancel.
class DepartmentView {
public:
    virtual ~DepartmentView() = default;
    // The panel's three value labels.
    virtual void ShowTotals(const DepartTotals&) {}
    // The folder browser: the chosen folder, or nothing when cancelled.
    // The prompt is Windows-1252.
    virtual std::optional<std::string> ChooseFolder(const std::string& /*prompt*/) { return std::nullopt; }
    // The department search dialog ("Buscar departamento"): true when the
    // user confirmed, TablaDepart then standing on the department chosen.
    virtual bool ChooseDepartment() { return false; }
    // The IDs of the rows selected in the current grid, in selection order.
    virtual std::vector<int32_t> SelectedIds() { return {}; }
    // The department grid's current column becomes that field's.
    virtual void SetCurrentColumn(const std::string& /*field*/) {}
    // The department grid's selection is emptied.
    virtual void ClearSelection() {}
};

class DepartmentPlanning {
public:
    // Both must outlive it.
    DepartmentPlanning(DataFrameCore& core, DepartmentView& view);
    ~DepartmentPlanning();
    DepartmentPlanning(const DepartmentPlanning&) = delete;
    DepartmentPlanning& operator=(const DepartmentPlanning&) = delete;

    const DepartmentLineNumbers& Numbers() const { return numbers_; }

    // ---- The tab ------------------------------------------------------------------
    // The tab is shown anew (the core's show of the page calls it).
    void TabDepartShow();
    // TablaDepart moved to another department.
    void DataSourceDepartDataChange();
    // A department line was posted by the user: read into its slot.
    void DataSourceAsigDepartDataChange(DataChangeKind kind);
    void DBGridAsigDepartEnter();
    void DBGridAsigDepartExit();
    // THORAS of the department's lines and the panel's totals.
    void UpdateDepartTotals();
    void BMarcarDepartClick() { Mark(true); }
    void BDesmarcarDepartClick() { Mark(false); }

    // ---- The model and AsigDepart.DBF -------------------------------------------------
    void WriteAsigDepartTable();
    void ReadAsigDepartTable();
    // Slot `id` from the current row of TablaAsigDepart.
    void ReadAsigDepartRecord(int32_t id);

    // ---- Subject lines ----------------------------------------------------------------
    void BCrearAsignaturasClick();
    void BReconstruirDepartClick();
    void MEnviaraDepartClick();

    // ---- The exchange with ZentasDep ----------------------------------------------------
    void BExportarDepartClick();
    void BImportarDepartClick();

private:
    void Mark(bool on);
    // The department filter on the lines and the teacher list, the lines
    // renumbered in the tab's order, the totals, and a first line for an
    // empty department.
    void ShowDepartment();
    // The lines renumbered and shown again after the table was rewritten.
    void LinesRewritten();
    // The subject lines filed into department lines and the table rewritten:
    // those of the department shown (`department` empty), or the `selected`
    // ones under `department`.
    void FileSubjectLines(const std::string& department, const std::vector<int32_t>& selected);
    void Warn(const std::string& text);
    void Notice(const std::string& text);
    bool OnPage() const;
    struct ChangeForwarder;

    DataFrameCore& core_;
    DepartmentView& view_;
    DepartmentLineNumbers numbers_;
    std::function<void(const DataChange&)> previousDataChange_;
    int departListener_ = 0;
};

} // namespace zw
