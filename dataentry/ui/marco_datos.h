#pragma once

// The data-entry frame `TMarcoDatos`: docked in the main window's data
// panel, one page per kind of data in data-aware grids over the working
// tables, with the record panels of the teachers, groups, rooms and
// connections, the line filter panel, the comment memo and the errors grid
// under the pages. Its rules live in `DataFrameCore` (dataentry/data_frame.h);
// this window shows the core's state and hands it the user's actions.
//
// ---- How the next pieces of the data face hang on it ----------------------------
//
//   Register a maker of the additions with DataFrameExtensions() before the
//   first frame is made (main() does it); each runs in every new frame,
//   after its widgets and core are made and before its creation writes or
//   reads the working tables:
//
//     zw::DataFrameExtensions().push_back([](zw::TMarcoDatos& f) {
//         f.Core().Commands().SetHandler(zw::EditCommand::Cut, [&f] { ... });
//         f.Core().hooks.showCrossTable = [&f] { ... };
//         f.PanelPGA->layout()->addWidget(new MyCrossTable(f));
//     });
//
//   - Core(): the frame's rules and state (current grid and tables, sort
//     orders, edit commands, hooks of the row changes and of the pages).
//   - Grid(DataGrid) / CurrentGridView(): the grids, with their selection
//     (SelectedRecords) for the line commands.
//   - The components below by their names, the containers of the pages
//     (PanelPGA with the cross table, PanelResPref, Draw3D7), and
//     Buttons(): the frame's own buttons by handler name ("BAnadirProfesClick",
//     "BOrdenarProfClick", ...), disabled until a handler is connected.
//   - PopupMenu1: the pop-up menu of the grids with the edit commands.

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

#include <QPointer>

#include "dataentry/data_frame.h"
#include "printing/grid_lists.h"
#include "shell/engine_tables.h"
#include "shell/ui/commands.h"
#include "shell/ui/frames.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace zw {

class DataEditTools;
class DataGridView;
class DbfFieldCombo;
class DbfFieldEdit;
class DbfNavigator;
class DbfTableModel;
class RowChangesUi;
class TCrossTable;

class TMarcoDatos : public DataEntryFrame, public DataFrameView, public ValidationFrame {
    Q_OBJECT
public:
    // `readTables`: after an import the working tables are read into the
    // model (mode 1); otherwise the model is written into them (mode 0).
    TMarcoDatos(TMainForm& main, bool readTables, QWidget* parent = nullptr);
    ~TMarcoDatos() override;

    DataFrameCore& Core() { return *core_; }
    // The row-change handlers, the line grids' cell rules and the error
    // list (dataentry/ui/row_changes_ui.h).
    RowChangesUi& RowChanges() { return *rowChanges_; }
    // The line commands, the filter dialog, find and replace and the grids'
    // look-up lists.
    DataEditTools& EditTools() { return *editTools_; }
    CommandRegistry& Buttons() { return buttons_; }

    // ---- Components -----------------------------------------------------------
    QSplitter* SplitErrores = nullptr;
    QTabWidget* PageControl = nullptr;
    std::array<QWidget*, kDataPageCount> Pages{};
    QWidget *TabNomAsg = nullptr, *TabProfes = nullptr, *TabGrupos = nullptr, *TabAulas = nullptr,
            *TabDepart = nullptr, *TabPGA = nullptr, *TabAsig = nullptr, *TabAsigProf = nullptr,
            *TabConex = nullptr, *TabResPref = nullptr, *TabComent = nullptr;
    std::array<DataGridView*, kDataGridCount> Grids{};
    DataGridView *DBGridNomAsg = nullptr, *DBGridAsigProf = nullptr, *DBGridAsigGrup = nullptr,
                 *DBGridAsigAula = nullptr, *DBGridAsigDepart = nullptr, *DBGridAsig = nullptr,
                 *DBGridAsigDeProf = nullptr, *DBGridConex = nullptr;
    QTableView* gridErrores = nullptr;
    // Record panels and their navigators.
    QWidget *Draw3D1 = nullptr, *Draw3D2 = nullptr, *Draw3D3 = nullptr, *Draw3D5 = nullptr, *Draw3D7 = nullptr,
            *Draw3D8 = nullptr;
    DbfNavigator *wwDBNavigator1 = nullptr, *wwDBNavigator2 = nullptr, *wwDBNavigator3 = nullptr,
                 *wwDBNavigatorConex = nullptr;
    DbfFieldEdit *wwDBEditAbrevProf = nullptr, *wwDBEditNumProf = nullptr, *wwDBEditNomProf = nullptr,
                 *wwDBEditMaxHProf = nullptr, *wwDBEditMinHProf = nullptr, *wwDBEditemailProf = nullptr;
    DbfFieldCombo* wwDBLookupDepartProf = nullptr;
    QListWidget* LBAsigProf = nullptr;
    DbfFieldEdit *wwDBEditAbrevGrup = nullptr, *wwDBEditNumGrup = nullptr, *wwDBEditTurnoGrup = nullptr,
                 *wwDBEditMaxAGrup = nullptr, *wwDBEditNivelGrup = nullptr, *wwDBEditCursoGrup = nullptr,
                 *wwDBEditGrupoGrup = nullptr, *wwDBEditDescripGrup = nullptr;
    DbfFieldCombo *wwDBLookupTutorGrup = nullptr, *wwDBComboBandah = nullptr;
    QLabel* LGrupMarco = nullptr;
    DbfFieldEdit *wwDBEditAbrevAula = nullptr, *wwDBEditNumAula = nullptr, *wwDBEditNomAula = nullptr,
                 *wwDBEditMaxAAula = nullptr, *wwDBEditEdif = nullptr;
    DbfFieldEdit* wwDBEditConex = nullptr;
    QLabel* LFlex = nullptr;
    QPushButton *BAnadirProfes = nullptr, *BAnadirGrupo = nullptr, *BAnadirAulas = nullptr;
    // The line filter panel.
    QComboBox *CBAsigFiltro = nullptr, *CBProfFiltro = nullptr, *CBGrupFiltro = nullptr, *CBAulaFiltro = nullptr,
              *CBConexFiltro = nullptr;
    QToolButton* DBGridAsigIButton = nullptr;
    QPlainTextEdit* MemoComent = nullptr;
    // The containers other pieces fill.
    QWidget *PanelPGA = nullptr, *PanelResPref = nullptr;
    // The cross table in PanelPGA (dataentry/ui/cross_table_view.h).
    TCrossTable* CrossTableView = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::array<QAction*, kEditCommandCount> PopupItems{};

    DataGridView* Grid(DataGrid g) const;
    DataGridView* CurrentGridView() const;
    // The page of a sheet widget.
    QWidget* Page(DataPage p) const { return Pages[static_cast<size_t>(p)]; }

    // ---- DataEntryFrame ------------------------------------------------------------
    void CutRows() override;
    void CopyRows() override;
    void PasteRows() override;
    void DeleteRows() override;
    void InsertRow() override;
    void SuppressRows(int mode) override;
    void RecoverRows() override;
    void RunFilterDialog() override;
    void MBuscarClick() override;
    void MEnviaraDepartClick() override;
    void MDuplicarLineaClick() override;
    void ApplyEditCommands() override { ApplyCommands(); }
    void RenumberRows() override;
    void HideFindDialog() override;
    void UpdatePreferencePanel() override;
    void ShowFirstTab() override;
    void FocusFirstGrid() override;
    int ErrorSplitPosition() const override;
    void SetErrorSplitPosition(int position) override;
    void ApplyScreenFont(const QFont& font) override;
    DataFrameServices* TableServices() override { return core_.get(); }
    ValidationFrame* Validation() override { return this; }
    void TranslateTexts() override;

    // ---- DataFrameView ----------------------------------------------------------------
    void StateChanged() override;
    std::string LineFilterText(LineFilter f) override;
    void SetLineFilterItems(LineFilter f, const std::vector<std::string>& items) override;
    void SetLineFilterText(LineFilter f, const std::string& text) override;
    std::string CommentText() override;
    void SetCommentLines(const std::vector<std::string>& lines) override;
    void CommitEditors() override;
    void FocusGrid(DataGrid g) override;
    void AdjustErrorPane() override;
    void UpdateCaption() override;
    void SyncSolutionWithData() override;
    void ShowDataPanels() override;
    void EnableGenerationCommands(bool first, bool others) override;
    void EnablePrint(bool on) override;
    void EnableSolutionOnlyLayout(bool on) override;
    bool UndockedSolutionOpen() override;
    void CloseSolutionTables(ResourceKind kind) override;
    void ReopenSolutionTables(ResourceKind kind) override;

    // ---- ValidationFrame -------------------------------------------------------------------
    const dbf::Cursor* CurrentTable() override { return core_->CurrentTable(); }
    void SubjectLinesChecked(bool linesInError) override;
    void ShowTeacherAssignmentsTab() override;
    std::string SubjectLineOrder() override { return core_->SortOrder(SortSlot::Asig); }

    // Frame activation: focus came into the frame from the rest of the
    // program, or left it for another frame.
    void FormActivate();
    void FormDeactivate();
    bool Active() const { return active_; }
    // The main window made the frame its active one: the user works in it.
    // The focus given back to it while a solution frame was the active one
    // entered nothing; it is entered now.
    void FrameActivated() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPages();
    QWidget* BuildTeacherPanel(QWidget* page);
    QWidget* BuildGroupPanel(QWidget* page);
    QWidget* BuildRoomPanel(QWidget* page);
    QWidget* BuildConexPanel(QWidget* page);
    QWidget* BuildFilterPanel(QWidget* page);
    // A panel's edit or combo on a field of its table (`largest` > 0: a
    // number up to it), and its bar of navigator, ordering buttons and add
    // button (returned) on the grid's third row.
    DbfFieldEdit* PanelEdit(QWidget* panel, dbf::Cursor& table, const char* name, const char* field, int chars,
                            int largest = 0);
    DbfFieldCombo* PanelCombo(QWidget* panel, dbf::Cursor& table, const char* name, const char* field);
    QPushButton* PanelBar(QGridLayout* grid, int span, DbfNavigator* nav, const char* orderLabel,
                          std::initializer_list<std::pair<const char*, const char*>> orderButtons,
                          const char* orderCommand, const char* addName, const char* addCaption);
    void BuildPopupMenu();
    DataGridView* AddGrid(QWidget* page, DataGrid g);
    void ConnectNavigator(DbfNavigator* nav, DataPage page);
    void NavigatorMoved(DataPage page);
    void SearchRecord(dbf::Cursor& table, const char* dialog);
    void InsertRecord(dbf::Cursor& table, DataPage page);
    void DeleteRecord(dbf::Cursor& table);
    void ApplyCommands();
    void ApplyPanels();
    void FocusChanged(QWidget* old, QWidget* now);
    bool Inside(QWidget* w) const;
    bool InProgram(QWidget* w) const;
    void ShowFailure(const std::string& message);
    QComboBox* FilterCombo(LineFilter f) const;
    void RunExtensions();

    std::unique_ptr<DataFrameCore> core_;
    std::unique_ptr<RowChangesUi> rowChanges_;
    std::unique_ptr<DataEditTools> editTools_;
    CommandRegistry buttons_;
    std::unique_ptr<DbfTableModel> errorsModel_;
    std::vector<DbfFieldEdit*> edits_;
    std::vector<DbfFieldCombo*> combos_;
    QMetaObject::Connection focusConnection_;
    bool rendering_ = false;
    bool active_ = false;
    // The focus is in the frame, given back to it while a solution frame
    // was the active one: neither the frame nor its pages were entered.
    bool entryHeld_ = false;
    bool filling_ = false;
};

// The additions of the next pieces of the data face (see the header
// comment); each runs in every new frame.
std::vector<std::function<void(TMarcoDatos&)>>& DataFrameExtensions();

// Registers the data-entry frame's maker with the main window's makers.
void RegisterDataFrame();
// The ordering buttons of the teacher, group and room panels
// (resource_ordering_ui.cpp); every frame connects them when it is made.
void ConnectResourceOrdering(TMarcoDatos& frame);
// Registers the print command's list of the frame's pages (data_printing.cpp).
void RegisterDataListPrint();

// What the frame's cross table shows as its printed list reads it: its two
// kinds, the abbreviations along its rows and columns, and each cell's
// text, read from the table when the list asks for it.
CrossTableContent CrossTableContentOf(const CrossTable& table);

} // namespace zw
