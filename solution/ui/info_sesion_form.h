#pragma once

// The session panel, docked in the main window's PanelInfo: the session of
// the selected cell (or report row) with its names, position, duration and
// the pieces of its line or connection, the clipboard buttons of sessions,
// the reassignment fields, and the free-text tab. The logic lives in
// solution/session_panel.h; this window mirrors it.

#include <array>
#include <functional>
#include <optional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "solution/session_panel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QFrame;

namespace zw {

class TMainForm;
class SolutionEditor;
class TMarcoSoluc;
class ConexGrid;

class TFormInfoSesion : public QWidget {
    Q_OBJECT
public:
    TFormInfoSesion(TMainForm& main, SolutionEditor& editor, QWidget* parent = nullptr);
    ~TFormInfoSesion() override;

    SessionPanel& Panel() { return *panel_; }
    // The solution window the panel acts on (null: none), forgotten when
    // `owner` goes.
    void SetWindow(PanelWindow* window, QObject* owner);

    // ---- Components ---------------------------------------------------------
    QLabel* labHoras = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *TabSesion = nullptr, *TabTextoLibre = nullptr;
    QLabel *labNomAsg = nullptr, *labProf = nullptr, *labGrup = nullptr, *labAula = nullptr;
    QLabel *labProfVar = nullptr, *labAulaVar = nullptr;
    QLabel *labConex = nullptr, *labConexFlex = nullptr, *labBanda = nullptr, *labses = nullptr, *labdh = nullptr;
    QComboBox *wwDBLookupComboDlgProfesLib = nullptr, *wwDBLookupComboDlgGruposLib = nullptr,
              *wwDBLookupComboDlgAulasLib = nullptr;
    QPushButton *BLimpiar = nullptr, *BBuscaSesion = nullptr, *BDisgregar = nullptr, *BCopiar = nullptr,
                *BQuitar = nullptr, *BPoner = nullptr, *BEditar = nullptr;
    ConexGrid* DGConex = nullptr;
    QLabel* LSesEditada = nullptr;
    std::array<QComboBox*, 5> DBLookupComboDlgTexto{};
    QComboBox *wwDBLookupComboDlgProfesTexto = nullptr, *wwDBLookupComboDlgGruposTexto = nullptr,
              *wwDBLookupComboDlgAulasTexto = nullptr, *wwDBComboBoxMarcoTexto = nullptr;
    QPushButton *BCopiarTexto = nullptr, *BLimpiarTexto = nullptr, *BPonerTexto = nullptr, *BQuitarTexto = nullptr;

    // ---- Behaviour ------------------------------------------------------------
    void SetPanelLookupCaptions();
    void RefreshSessionPanel();
    void ShowCellSession();
    // The statistics text of the current timetable.
    void ShowStats(const QString& text);

    void BCopiarClick();
    void BQuitarClick();
    void BPonerClick();
    void BLimpiarClick();
    void BEditarClick();
    void BDisgregarClick();
    void BBuscaSesionClick();
    void DGConexSelectCell(int column, int row);
    void DGConexDblClick();
    void wwDBLookupComboDlgAulasLibEnter();
    void BCopiarTextoClick();
    void BLimpiarTextoClick();
    void BPonerTextoClick();
    void BQuitarTextoClick();
    void DBLookupComboDlgTextoExit(int line);

    // Mirrors the logic's state into the controls, and the typed fields back.
    void Sync();
    void ReadFields();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSessionTab();
    QWidget* BuildTextTab();
    void FillLists();
    // Runs a panel operation with the fields read before and shown after,
    // the stored session's description going to LSesEditada.
    template <typename F>
    void Run(F&& operation);

    TMainForm& main_;
    SolutionEditor& editor_;
    std::unique_ptr<SessionPanel> panel_;
    bool syncing_ = false;
    QPointer<QObject> windowOwner_;
};

// Shows the session panel for the session and cell text of the selected
// cell of `frame` (each -1 none), or hides it where the frame's page has no
// session to describe (the comments, the teacher availability and report
// pages, an empty cell outside the single timetables). The panel is made
// on first need, docked in the main window's PanelInfo.
void ShowSessionInfoPanel(TMarcoSoluc& frame, SolutionEditor& editor, PanelWindow& window, int32_t session,
                          int32_t cellText);

// The same for a solution frame: the panel acts on the frame's view, its
// selected cell (`selectedCell`, nothing when none is selected) and the
// program's shared editor.
void ShowSessionInfoPanel(TMarcoSoluc& frame, std::function<std::optional<GridCell>()> selectedCell,
                          int32_t session, int32_t cellText);

// The panel when it exists.
TFormInfoSesion* SessionInfoPanel(TMainForm& main);

// Registers the panel's maker with the main window's makers
// ("TFormInfoSesion"): the program's main() calls it.
void RegisterSessionPanel();

} // namespace zw
