#pragma once

// The dialogs of the many-session edits: TFormPermutar (mark, permute,
// clear the marked sessions) and TFormIntercambiar (swap two cells, days or
// periods of the sessions that match resource patterns, or the teachers of
// two subject lines), and the two commands of the solution frame that run
// them on the selected cell.

#include <optional>

#include <QDialog>

#include "solution/permutation_dialogs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zw {

class TMainForm;
struct TimetableViewState;

class TFormPermutar : public QDialog {
    Q_OBJECT
public:
    // `listed`: the sessions marked so far, shown under the buttons.
    explicit TFormPermutar(int listed, QWidget* parent = nullptr);
    QPushButton *BMarcar = nullptr, *BPermutar = nullptr, *BLimpiar = nullptr, *BCerrar = nullptr;
    QLabel* LMarcadas = nullptr;
};

class TFormIntercambiar : public QDialog {
    Q_OBJECT
public:
    // Opens with `fields` (SwapDialogStart); the lists come from the model.
    TFormIntercambiar(Model& m, const SwapDialogFields& fields, QWidget* parent = nullptr);
    // The controls' values (read whatever the answer).
    SwapDialogFields Fields() const;
    void SetLookupCaptions(Host& host);

    QTabWidget* PageControl = nullptr;
    QWidget *TabDiasHoras = nullptr, *TabTextoLibre = nullptr;
    QSpinBox *EdDia1 = nullptr, *EdHora1 = nullptr, *EdDia2 = nullptr, *EdHora2 = nullptr;
    QComboBox *wwDBLookupComboDlgProfes = nullptr, *wwDBLookupComboDlgGrupos = nullptr,
              *wwDBLookupComboDlgAulas = nullptr;
    QComboBox *wwDBLookupComboDlgNomAsg1 = nullptr, *wwDBLookupComboDlgGrupos1 = nullptr,
              *wwDBLookupComboDlgProfes1 = nullptr, *wwDBLookupComboDlgNomAsg2 = nullptr,
              *wwDBLookupComboDlgGrupos2 = nullptr, *wwDBLookupComboDlgProfes2 = nullptr;
    QPushButton *BOKdh = nullptr, *BCancelardh = nullptr, *BOKProfes = nullptr, *BCancelarProfes = nullptr;

private:
    SwapDialogFields start_;
};

// The permutation and swap commands of a solution frame on its selected
// cell: the dialog is made, translated, shown modally and freed; `moves`
// carries the marked list from one command to the next.
int PermutationCommand(TMainForm& main, MultiMoves& moves, SolutionEditor& editor, const GridCell& cell);
int SwapCommand(TMainForm& main, MultiMoves& moves, const GridCell& cell);

class TMarcoSoluc;

// The frame's "Perm&utar" and "&Intercambiar" on its selected cell (nothing
// without one), with the program's shared editor and marked list; the
// frame's view and statistics follow.
void FramePermutationCommand(TMarcoSoluc& frame, const std::optional<GridCell>& cell);
// The marked list as it stands, into a view's state (what its marks paint).
void TakePermutationMarks(TimetableViewState& state, const MultiMoves& moves);
// Every view of every open frame paints the marks as the list now stands.
void ShowPermutationMarksInEveryFrame(TMainForm& main, const MultiMoves& moves);
void FrameSwapCommand(TMarcoSoluc& frame, const std::optional<GridCell>& cell);

} // namespace zw
