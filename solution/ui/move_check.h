#pragma once

// The program's side of the editing core: the manual-move check with its
// consequences window, the same window for the edits that move many sessions
// at once, the room dialog "Seleccionar aula", the description of the
// selection on the status line, and the one editor, selection and command set
// that every solution frame of a main window shares.
//
//   SolutionTools& tools = SolutionToolsOf(main);   // made on first use
//   tools.Editor().SelectSession(s);

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <span>

#include "generation/changes.h"
#include "solution/edit_commands.h"
#include "solution/grid_input.h"
#include "solution/permutation.h"
#include "solution/solution_editor.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace zw {

class TMainForm;
class IniFile;

// Shows a filled consequences window and returns its answer (the button's
// result: 2 "&No poner", 6 "Poner desplazadas (&Generar)", anything else
// places). The program shows the real window; tests answer in its place.
using ChangesWindowShow = std::function<int(Model&, CombinationTable&, ChangesState&)>;

// The real changes window, owned by `parent`, translated by `language` (may
// be null); in a manual move it hands the sessions the move log takes out to
// `displacedOut` (the generation's list for "PonerDesplazadas").
ChangesWindowShow RealChangesWindow(std::function<QWidget*()> parent, std::function<const IniFile*()> language,
                                    std::span<int32_t> displacedOut);

// One manual move: the check fills the window's lines and the move log
// (record 200 of `table`, emptied by the caller), and the window is shown
// only when the move is impossible or carries warnings.
class ManualMoveCheck : public MoveConfirmation {
public:
    ManualMoveCheck(CombinationTable& table, ChangesWindowShow show);
    int ConfirmMove(Model& m, int cell, int32_t* displaced, bool& impossible) override;
    // The lines of the last check (what the window showed, or would have).
    const ChangesState& LastCheck() const { return state_; }
    void SetShow(ChangesWindowShow show) { show_ = std::move(show); }

private:
    CombinationTable& table_;
    ChangesWindowShow show_;
    ChangesState state_;
};

// The consequences window of a permutation or a swap: every move is checked
// into the same lines and move log, then the window is shown once.
class ManyMovesCheck : public ChangesWindow {
public:
    ManyMovesCheck(CombinationTable& table, ChangesWindowShow show);
    void Open() override;
    void CheckMove(Model& m, int anchor, bool& impossible, bool& warnings, int32_t* displaced) override;
    void AddMessage(std::string_view text) override;
    int Show() override;
    const ChangesState& State() const { return state_; }
    void SetShow(ChangesWindowShow show) { show_ = std::move(show); }

private:
    CombinationTable& table_;
    ChangesWindowShow show_;
    ChangesState state_;
    Model* model_ = nullptr;
};

// The window's answer as a move answer: 2 refused, 6 place and re-place the
// displaced rings by generation, anything else placed.
int MoveAnswerOf(int windowAnswer);

// "Seleccionar aula": the rooms a session of several rooms may take.
class TFormSelecAula : public QDialog {
    Q_OBJECT
public:
    TFormSelecAula(QWidget* parent, const RoomRequest& request);

    QLabel *labAulaActual = nullptr, *labAulasDisp = nullptr;
    QCheckBox* CBCualquiera = nullptr;
    QLabel *LCualquiera = nullptr, *LEscriba = nullptr, *LAula = nullptr;
    QComboBox* CBAula = nullptr;
    QPushButton *BOK = nullptr, *BCancelar = nullptr;

    // The answer after the dialog closed with `result`.
    RoomAnswer Answer(int result) const;
    void CBCualquieraClick();

private:
    std::vector<int32_t> rooms_;
};

// The dialog as the editor's room chooser.
class RoomDialog : public RoomChooser {
public:
    RoomDialog(std::function<QWidget*()> parent, std::function<const IniFile*()> language, const Model& m);
    RoomAnswer ChooseRoom(const RoomRequest& request) override;

private:
    std::function<QWidget*()> parent_;
    std::function<const IniFile*()> language_;
    const Model& m_;
};

// What the frames of one main window share: the editor installed on the
// model, the selected cell, the edit commands and the many-session edits,
// with the program's windows behind their seams. A child of the main window:
// it outlives every frame and goes with the window.
class SolutionTools : public QObject {
    Q_OBJECT
public:
    explicit SolutionTools(TMainForm& main);
    ~SolutionTools() override;

    SolutionEditor& Editor() { return *editor_; }
    GridSelection& Selection() { return selection_; }
    EditCommands& Commands() { return *commands_; }
    MultiMoves& Moves() { return *moves_; }
    ManualMoveCheck& MoveCheck() { return *moveCheck_; }
    ManyMovesCheck& ManyMoves() { return *manyMoves_; }
    // The session editor's window, set by the library that builds it.
    void SetSessionEditor(SessionEditorLauncher* e) { commands_->SetSessionEditor(e); }
    // Opens the generation window in `mode` (the program's generation entry;
    // tests replace it).
    std::function<void(std::string_view)> openGeneration;
    // The status line's description of the selection.
    QLabel* SelectionLabel() const { return selectionLabel_; }

private:
    class Display;
    class Generation;
    TMainForm& main_;
    GridSelection selection_;
    std::unique_ptr<SolutionEditor> editor_;
    std::unique_ptr<ManualMoveCheck> moveCheck_;
    std::unique_ptr<ManyMovesCheck> manyMoves_;
    std::unique_ptr<RoomDialog> rooms_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Generation> generation_;
    std::unique_ptr<EditCommands> commands_;
    std::unique_ptr<MultiMoves> moves_;
    QPointer<QLabel> selectionLabel_;
};

// The shared set of `main`, made (and its editor installed on the model) on
// first use.
SolutionTools& SolutionToolsOf(TMainForm& main);

} // namespace zw
