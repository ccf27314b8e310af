#pragma once

// The solution frame: six timetable views (one teacher, group or room, and
// all of them), the session lists and reports, and the comments. Slot 0 is
// docked in the main window, slots 1 to 9 are windows of their own; the main
// window keeps the slots and the active frame.

#include <array>
#include <memory>
#include <string>

#include <QFrame>
#include <QPointer>

#include "platform/dbf/dbf_cursor.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/ui/frames.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace zw {

struct CellLayout;
struct ResourceTable;
class SolutionEditor;
class SolutionTools;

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
    std::array<QWidget*, 6> DrawGrids{};
    QLabel *LabelProf = nullptr, *LabelGrup = nullptr, *LabelAula = nullptr;
    QLabel *LVerMarcosProfe = nullptr, *LVerMarcosAula = nullptr;
    QCheckBox *CBVerMarco0Prof = nullptr, *CBVerMarco1Prof = nullptr, *CBVerMarco0Aula = nullptr,
              *CBVerMarco1Aula = nullptr;
    QPlainTextEdit* MemoComent = nullptr;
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
    void SetupReportGridColumns();
    void TitleButtonClick(const std::string& reportName, const std::string& field);
    void PopupMenuSolPopup();
    void PopupMenuSinColocarPopup();
    void PopupMenuOtrosInformesPopup();
    void ShowReportRowSession();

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

private:
    QWidget* BuildSingleTab(int kind, const char* tab, const char* grid);
    QWidget* BuildOverviewTab(int kind, const char* tab, const char* grid);
    // The timetable grid of a view (a plain area until the drawn view is in).
    void AddGrid(QWidget* page, int kind, const char* grid);
    QWidget* BuildReportTab(QTabWidget* pages, const char* tab, const char* caption, int index);
    void BuildMenus();
    void OpenTables();
    void ShowResourceLabel(int kind);
    void ApplyToolPanel(bool timetable, bool comment);
    dbf::Cursor& TableOfKind(int kind);
    bool activating_ = false;
    bool following_ = false;
};

// Registers the solution frame maker with the main window's makers.
void RegisterSolutionFrame();

} // namespace zw
