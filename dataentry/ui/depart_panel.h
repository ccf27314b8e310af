#pragma once

// The department panel `Draw3D7` of the data-entry frame's departments tab:
// the department shown with its number of teachers and total hours, the
// navigator over the departments, the marking buttons, the buttons of the
// department planning (export to and import from ZentasDep, subject lines
// from the department's lines, department lines from the subject lines) and
// the list of the department's teachers. Its logic is DepartmentPlanning
// (dataentry/departments.h); the panel is its view, and the frame's
// department grid gets its TIPO drop-down here.
//
// RegisterDepartmentPlanning() adds the panel to every data-entry frame made
// afterwards (main() and the screens program call it).

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "dataentry/departments.h"

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace zw {

class DbfNavigator;
class DbfTableModel;
class TMarcoDatos;

class DepartPanel : public QWidget, public DepartmentView {
    Q_OBJECT
public:
    DepartPanel(TMarcoDatos& frame, QWidget* parent);
    ~DepartPanel() override;

    DepartmentPlanning& Planning() { return *planning_; }

    QLabel *LDepartDepart2 = nullptr, *LNumProfDepart2 = nullptr, *LTotalHorasDepart2 = nullptr;
    DbfNavigator* wwDBNavigator4 = nullptr;
    QToolButton *BGuardarDepart = nullptr, *BVolverDepart = nullptr;
    QPushButton *BMarcarDepart = nullptr, *BDesmarcarDepart = nullptr, *BExportarDepart = nullptr,
                *BImportarDepart = nullptr, *BCrearAsignaturas = nullptr, *BReconstruirDepart = nullptr;
    QTableView* DBGridProfesDepart = nullptr;

    // The folder browser; tests put their own answer in its place.
    std::function<std::optional<QString>(const QString& prompt)> chooseFolder;
    // The department search; tests put their own in its place.
    std::function<bool()> chooseDepartment;

    // ---- DepartmentView ---------------------------------------------------------------
    void ShowTotals(const DepartTotals& totals) override;
    std::optional<std::string> ChooseFolder(const std::string& prompt) override;
    bool ChooseDepartment() override;
    std::vector<int32_t> SelectedIds() override;
    void SetCurrentColumn(const std::string& field) override;
    void ClearSelection() override;

private:
    bool SearchDepartment();
    void UseTipoEditor();

    TMarcoDatos& frame_;
    std::unique_ptr<DbfTableModel> teachersModel_;
    std::unique_ptr<DepartmentPlanning> planning_;
    dbf::Bookmark remembered_;
};

void RegisterDepartmentPlanning();

} // namespace zw
