#pragma once

// The solution frame: six timetable views (one teacher, group or room, and
// all of them), the session lists and reports, and the comments. Slot 0 is
// docked in the main window, slots 1 to 9 are windows of their own; the main
// window keeps the slots and the active frame.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QFrame>
#include <QPointer>

#include "platform/dbf/dbf_cursor.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/ui/frames.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace zw {

struct CellLayout;
struct ResourceTable;
class SolutionEditor;
class SolutionTools;
class TimetableGrid;
class TimetableViewEvents;
class EditCommands;
struct GridCell;
class ResourceNavigator;
enum class NavigatorStep;

// A report grid's table model: the title of the last sorted column is red.
class ReportTableModel : public DbfTableModel {
    Q_OBJECT
public:
    ReportTableModel(dbf::Cursor& cursor, std::string reportName, QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const std::string& ReportName() const { return reportName_; }

private:
    std::string reportName_;
};

class TMarcoSoluc : public SolutionFrame {
    Q_OBJECT
public:
    explicit TMarcoSoluc(TMainForm& main, QWidget* parent = nullptr);
    ~TMarcoSoluc() override;

    // ---- Components ---------------------------------------------------------
    QTabWidget* PageControl = nullptr;
    QWidget *TabProfe = nullptr, *TabGrupo = nullptr, *TabAula = nullptr;
    QWidget *TabProfes = nullptr, *TabGrupos = nullptr, *TabAulas = nullptr;
    QWidget *TabSinColocar = nullptr, *TabColocadas = nullptr, *TabOtros = nullptr, *TabComent = nullptr;
    QTabWidget* PageControlOtros = nullptr;
    QWidget *TabFijas = nullptr, *TabMarcadas = nullptr, *TabLibres = nullptr, *TabNoProhib = nullptr,
            *TabNoPrefer = nullptr, *TabNoAlter = nullptr, *TabInfHorProf = nullptr, *TabProfDisp = nullptr,
            *TabAulasDisp = nullptr;
    // The six timetable grids (by view kind 1..6 at index kind-1).
    std::array<TimetableGrid*, 6> DrawGrids{};
    // The top panels of the single views: the abbreviation and the name of
    // the resource shown, and the navigator over the frame's list.
    QLabel *LabelProf = nullptr, *LabelGrup = nullptr, *LabelAula = nullptr;
    QLabel *LabelNombreProf = nullptr, *LabelNombreGrup = nullptr, *LabelNombreAula = nullptr;
    ResourceNavigator *wwDBNavigatorProf = nullptr, *wwDBNavigatorGrup = nullptr, *wwDBNavigatorAula = nullptr;
    QLabel *LVerMarcosProfe = nullptr, *LVerMarcosAula = nullptr;
    QCheckBox *CBVerMarco0Prof = nullptr, *CBVerMarco1Prof = nullptr, *CBVerMarco0Aula = nullptr,
              *CBVerMarco1Aula = nullptr;
    // The comments tab: the private comment on the whole solution, and the
    // note of the current timetable with the abbreviations it goes to.
    QLabel *LComentSoluc = nullptr, *LComentHor = nullptr, *LAplicar = nullptr;
    QPlainTextEdit *MemoComent = nullptr, *MemoComentIndiv = nullptr;
    QLineEdit* EdAplicar = nullptr;
    QMenu* PopupMenuSol = nullptr;
    QMenu* PopupMenuSinColocar = nullptr;
    QMenu* PopupMenuOtrosInformes = nullptr;

    // The report grids by report key ("sincolocar" .. "aulasdisp").
    struct ReportGrid {
        const char* key;
        QTableView* view = nullptr;
        std::unique_ptr<ReportTableModel> model;
    };
    std::array<ReportGrid, 11> ReportGrids;
    QTableView* ReportGridOf(const std::string& key) const;

    // This frame's own cursors on the teacher, group and room lists.
    dbf::Cursor TablaProf, TablaGrup, TablaAula;

    // ---- View state -----------------------------------------------------------
    const ResourceTable* ResourceTableShown = nullptr;
    int ResourceIndex = 0;
    CellLayout* CurrentLayout = nullptr;
    // The grid of the current view (one of DrawGrids).
    QWidget* CurrentGrid = nullptr;
    int ViewKind = 1;
    int DragState = 0;
    std::string ReportName;

    // The editor every frame of the main window shares (it outlives the
    // frames and goes with the main window), and the rest of that set.
    SolutionEditor& Editor();
    SolutionTools& Tools();

    // ---- Behaviour ---------------------------------------------------------------
    void PageControlChange();
    // Focus entering the tab control: refused while the data have errors.
    bool PageControlEnter();
    void PageControlOtrosEnter();
    // A resource list moved: the shown resource follows (kind 1..3).
    void ResourceListChanged(int kind);
    // The navigator of a single view (kind 1..3): a step along the frame's
    // list, or the search dialog ("Buscar profesor" ..) that moves it.
    void NavigateResource(int kind, NavigatorStep step);
    // Shows resource `index` of kind 1..3 (teachers, groups, rooms): the
    // frame's list moves to it, so that the single view shows it, and an
    // overview of that kind shows its row.
    void ShowResource(int kind, int32_t index);
    // The timetable on show follows session s: its teacher, group or room
    // (as the view's kind) is shown. Nothing on a report tab.
    void ShowSessionTimetable(int32_t s);
    // The timetable in memory changed outside the frame (a run ended, the
    // sessions were regenerated): the views show it again.
    void TimetableChanged() override;
    // The comments tab shown: the solution comment and the current
    // resource's note are loaded. Left (or the frame closed): what the
    // memos hold is stored, the note going to every resource of the kind
    // whose abbreviation matches "Aplicar a:".
    void TabComentShow();
    void TabComentExit();
    void SetupReportGridColumns();
    void TitleButtonClick(const std::string& reportName, const std::string& field);
    void PopupMenuSolPopup();
    void PopupMenuSinColocarPopup();
    void PopupMenuOtrosInformesPopup();
    void ShowReportRowSession();
    // The report on show is rebuilt from the timetable in memory.
    void FillShownReport();
    // The session panel on a session and a cell text (-1 none).
    void ShowSessionInfoPanel(int32_t session, int32_t cellText);

    // The grid of the current view shows the frame's view state again (kind,
    // layout, resource, overview rows, time frames, permutation marks).
    void ShowCurrentView();
    // The grid of the current view when a timetable tab is active.
    TimetableGrid* CurrentTimetable() const;
    // The selected cell of the current timetable view, if it is a valid one.
    std::optional<GridCell> SelectedCell() const;
    // The session of the current row of the session list on show; -1 none.
    int32_t ReportRowSession() const;

    // ---- Edit commands ----------------------------------------------------------
    void MCopiarClick() override;
    void MCopiar1Click() override;
    void MQuitarClick() override;
    void MEditarClick() override;
    void MEditar2Click() override;
    void MPermutarClick() override;
    void MIntercambiarClick() override;
    void MPonerClick() override;
    void MFijarClick() override;
    void MFijartodoClick() override;
    void MFijarhorarioClick() override;
    void MMarcarClick() override;
    void MMarcartodoClick() override;
    void MPonerGenerarClick() override;
    void MMoverGenerarClick() override;
    void RefreshStatsPanel() override;
    // The cell-layout designer on the view's layout, then the grid laid out
    // again; the copy of the view's timetables to the clipboard
    // (frame_printing.cpp).
    void ConfigureCellLayout() override;
    void CopyTimetablesToClipboard() override;
    void CopyOverviewToClipboard() override;

    // ---- SolutionFrame --------------------------------------------------------------
    bool TimetableTabActive() const override;
    int ViewCode() const override;
    dbf::Cursor* ResourceList(int kind) override;
    void ApplyScreenFont(const QFont& font) override;
    void TranslateTexts() override;
    void FrameActivated() override;
    void FrameClosing() override;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSingleTab(int kind, const char* tab, const char* grid);
    QWidget* BuildOverviewTab(int kind, const char* tab, const char* grid);
    // The drawn timetable grid of a view, with its pop-up menu.
    void AddGrid(QWidget* page, int kind, const char* grid);
    QWidget* BuildReportTab(QTabWidget* pages, const char* tab, const char* caption, int index);
    void BuildMenus();
    void BuildCommentTab();
    // Stores the memos as they stand (while the tab is on show).
    void StoreComments();
    // Cuts a memo's text to what can be stored.
    void LimitMemo(QPlainTextEdit* memo, size_t limit);
    void AttachShortcuts();
    void OpenTables();
    void ShowResourceLabel(int kind);
    void ApplyToolPanel(bool timetable, bool comment);
    dbf::Cursor& TableOfKind(int kind);
    // The report table behind the active tab (session lists only); null none.
    dbf::Cursor* ReportRowTable() const;
    void EnableSolutionCommands();
    // Runs an edit command on the selected cell; nothing without one.
    void OnSelectedCell(void (EditCommands::*command)(const GridCell&));
    void RegenerateIfStale();
    void GridSelectionChanged(TimetableGrid* grid);
    class ViewEvents;
    std::unique_ptr<TimetableViewEvents> events_;
    bool activating_ = false;
    bool following_ = false;
    bool switching_ = false;
    // The list moves back (the pseudo-row is skipped backwards).
    bool stepBack_ = false;
    // An overview picked the row's resource: the list follows quietly.
    bool picking_ = false;
    // The comments tab is on show (its memos hold the stored texts).
    bool commentsShown_ = false;
    bool loadingComments_ = false;
};

// Registers the solution frame maker with the main window's makers.
void RegisterSolutionFrame();
// Registers the print command's reports of the frame's pages
// (frame_printing.cpp).
void RegisterSolutionPrints();

} // namespace zw
