#pragma once

// The changes window "Cambios": what a set of moves would do before anything
// is committed. Mode 2 pages through the combinations the advanced
// generation found; mode 1 lists the warnings of a manual move. For every
// teacher, group and room the shown moves touch, a small week grid colours
// the cells the moves leave and reach.

#include <QDialog>

#include <functional>
#include <span>
#include <vector>

#include "generation/changes.h"

class QBoxLayout;
class QLabel;
class QLayout;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTabWidget;

namespace zw {

struct Model;
class IniFile;

class ResourceWeekGrid;

class TFormVerCambios : public QDialog {
    Q_OBJECT
public:
    // `table` holds the records; `state` the mode, the record shown, the
    // warning lines and MoveBlocked. Both must outlive the window.
    TFormVerCambios(QWidget* parent, Model& m, CombinationTable& table, ChangesState& state);
    ~TFormVerCambios() override;

    // Rebuilds the window for the record shown.
    void Actualiza();
    // Before the window is shown: in mode 1 the sessions the move log takes
    // out are collected (into `displacedOut`) and the move log is shown; then
    // Actualiza.
    void PrepareShow(std::span<int32_t> displacedOut = {});
    // The week grids listed for a kind (tests and screens).
    int GridCount(ResourceKind kind) const;
    void SetSaveState(std::function<void()> save) { saveState_ = std::move(save); }

    const CombinationRecord& Shown() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void DescribeCombination();
    void LayoutGrids();
    void Navigate(int how);
    void FitTopBand();

    Model& m_;
    CombinationTable& table_;
    ChangesState& state_;
    std::function<void()> saveState_;
    QString combinationsCaption_, currentCaption_;
    QPushButton *BSalvarEstado_, *BPoner_, *BNoPoner_, *BAlto_, *BPonerDesplazadas_;
    QPushButton *BPrimera_, *BAnterior_, *BSiguiente_, *BUltima_;
    QLabel *LCombinaciones_, *LActual_;
    QLabel* valuation_[2][7];
    QLabel* LPropuesta_;
    QTableWidget* StringGridCambios_;
    QListWidget* ListBox_;
    QTabWidget* PageControl1_;
    QScrollArea* scroll_[3];
    std::vector<ResourceWeekGrid*> grids_[3];
    // The buttons beside the valuation and its legend, or above them where
    // the window is too narrow for both in a row.
    QBoxLayout* band_ = nullptr;
    QLayout* actions_ = nullptr;
    QLayout* figures_ = nullptr;
};

// Shows the changes window modally and returns its answer (ChangesResult):
// Poner gives minus the record shown in mode 2 and the record shown in mode
// 1; otherwise 2 No poner (or closed), 3 Alto, 6 Poner desplazadas. In mode
// 1 the sessions the move log takes out are written to `displacedOut`.
// "Salvar estado actual" runs `saveState`; without one, the saved-state
// command of the main window the window is opened over.
int ShowChangesWindow(QWidget* parent, Model& m, CombinationTable& table, ChangesState& state,
                      const IniFile* language, std::span<int32_t> displacedOut = {},
                      std::function<void()> saveState = {});

// The window while it exists (null otherwise).
TFormVerCambios* CurrentChangesForm();

} // namespace zw
