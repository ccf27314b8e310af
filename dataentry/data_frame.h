#pragma once

// The data-entry frame without its widgets: the frame's state and every rule
// of it that is not drawing. The window (dataentry/ui/marco_datos.h,
// `TMarcoDatos`) owns one `DataFrameCore`, shows its state and hands it the
// user's actions; tests drive the core alone with a fake view.
//
// ---- What the next pieces of the data face hang on ---------------------------
//
//   Current grid and tables  CurrentGrid() (CurrentDataGrid()), CurrentTable(),
//                            EntityTable(), EntityRecords(), FilterSourceTable(),
//                            ShownResources(), ActivePage(): set by every page
//                            show; the line commands, sorting, filters and find
//                            act on them.
//   Sort orders              SortOrder(slot) / SetSortOrder (TabSortIndex).
//   Edit commands            Commands(): the enabling rules; a command's
//                            handler is installed with
//                            Commands().SetHandler(EditCommand::Cut, ...) and
//                            the command stays disabled until it has one.
//                            DisableEditCommands(), SelectionChanged(n).
//   Row changes              hooks.dataChange: called for every row move and
//                            every post of the frame's tables (DataChange says
//                            which data source and which); without it the
//                            core's own handling runs (DefaultDataChange: the
//                            posted row read into its model slot, the lines of
//                            the record panel's entity shown again; it carries
//                            no rename into the records that repeat a name).
//   Page pieces              hooks.showDepartTab (the department page shown
//                            anew) / writeDepartmentLines /
//                            readDepartmentLines (departments; until they are
//                            set the department grid is read-only),
//                            showCrossTable and crossTableChanged (the cross
//                            table's window), showPreferenceSummary
//                            (preference summary), the side-panel hooks, the
//                            filter dialog's hooks and SetFilterDialogActive.
//   Texts                    TranslatedText(name): the dialog titles and the
//                            texts of the search, filter and navigator dialogs
//                            in the language's words.
//   Cross table              Cross(): the cross table's state and edits
//                            (dataentry/cross_table.h), which its window and
//                            the printed cross table read.
//   Services                 RenumberRows(), HideUnusedColumns(), LeaveDataPage(),
//                            CheckAllData(), ReadAllTablesIntoModel(),
//                            FilterLinesToEntity(), ApplyAsigFilter(),
//                            BuildNivCurTable(), CommitPendingEdits().
//
// The frame implements the working tables' `DataFrameServices`, so that the
// copies and the row handlers of tables/ read through its current table and
// tab; while it lives the row handlers of tables/ are installed on the data
// module (every insert and delete in a grid goes through them).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataentry/data_pages.h"
#include "dataentry/edit_commands.h"
#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/data_frame_services.h"

namespace zw {

class CrossTable;
class DataMod;
class ValidationTables;
class WorkingTableHandlers;

// A column of a data grid: the field, its title ("~" breaks it into two
// lines; Windows-1252), whether it shows, and its display width in
// characters (0: the field's).
struct GridColumn {
    std::string field;
    std::string title;
    bool visible = true;
    bool readOnly = false;
    int width = 0;
    bool operator==(const GridColumn&) const = default;
};
using GridColumns = std::vector<GridColumn>;

// The data sources whose changes the frame reports.
enum class DataSource { NomAsg, Prof, Grup, Aula, Asig, AsigEstruct, AsigProf, Conex, AsigDepart };
enum class DataChangeKind {
    Moved,  // the source's current row is another one
    Posted, // the current row was posted (an edit or a new row stored)
};
struct DataChange {
    DataSource source;
    DataChangeKind kind;
};

// What the core asks of the window. The default does nothing.
class DataFrameView {
public:
    virtual ~DataFrameView() = default;
    // The core's state (active page, pages shown, grid columns, commands,
    // panels) changed: show it.
    virtual void StateChanged() {}
    // The filter combos of the line tab: their texts (Windows-1252), their
    // lists, and setting a text back.
    virtual std::string LineFilterText(LineFilter) { return {}; }
    virtual void SetLineFilterItems(LineFilter, const std::vector<std::string>& /*items*/) {}
    virtual void SetLineFilterText(LineFilter, const std::string&) {}
    // The comment memo (Windows-1252, lines joined with "\r\n").
    virtual std::string CommentText() { return {}; }
    virtual void SetCommentLines(const std::vector<std::string>& /*lines*/) {}
    // The editor open in a grid or record panel writes its value.
    virtual void CommitEditors() {}
    virtual void FocusGrid(DataGrid) {}

    // ---- The main window --------------------------------------------------
    virtual void AdjustErrorPane() {}
    virtual void UpdateCaption() {}
    virtual void SyncSolutionWithData() {}
    // The data tool panels shown, the solution's hidden, the data menu.
    virtual void ShowDataPanels() {}
    // The generation commands: the two that need no solution, and the others.
    virtual void EnableGenerationCommands(bool first, bool others)
    {
        (void)first;
        (void)others;
    }
    // The print button and item, and the font boxes.
    virtual void EnablePrint(bool) {}
    virtual void EnableSolutionOnlyLayout(bool) {}
    // A solution window other than the docked one is open.
    virtual bool UndockedSolutionOpen() { return false; }
    virtual void CloseSolutionTables(ResourceKind) {}
    virtual void ReopenSolutionTables(ResourceKind) {}
    virtual void HideFindDialog() {}
};

// The pieces the next parts of the data face plug into the frame. Each is
// optional; an empty one does nothing (see the header comment).
struct DataFrameHooks {
    std::function<void(const DataChange&)> dataChange;
    // The component captions of the frame from the language file (the
    // first activation runs it before the frame's own texts).
    std::function<void()> translateForm;
    // The line tab's filter dialog: its conditions cleared, put aside and
    // restored around a read of the lines; the look-up combos bound to the
    // rewritten line table.
    std::function<void()> clearFilterDialog, saveAndClearFilterDialog, restoreFilterDialog, bindLineLookups;
    // The filter dialog's conditions applied to the line table again (after
    // the combo filter found nothing to apply).
    std::function<void()> applyFilterDialog;
    // Departments: the page's show, the model's department lines into
    // AsigDepart.DBF and back.
    std::function<void()> showDepartTab, writeDepartmentLines, readDepartmentLines;
    // Department line `slot` from the current row of AsigDepart.DBF into the
    // model (the line commands' paste and recover). Until it is set the line
    // commands leave the department grid alone.
    std::function<void(int32_t slot)> readDepartmentRecord;
    // The cross table: the page's show and its leave (after the lines were
    // written back from the model).
    std::function<void()> showCrossTable;
    // The cross table's state changed (its cells, current cell or panel):
    // the window shows it again.
    std::function<void()> crossTableChanged;
    std::function<void()> showPreferenceSummary;
    // The find window (hidden when the pages are left).
    std::function<void()> hideFindDialog;
    // Side panels.
    std::function<void()> updatePreferencePanel, refreshPreferencePanel, showNomAsgColorPanel, showConexPanel,
        showTeacherSubjectSummary, showPreferenceEditor;
    // Hides the panels named (a combination of SidePanel bits).
    std::function<void(unsigned)> hideSidePanels;
};

enum SidePanel : unsigned {
    kConexPanel = 1,     // FormDistriConex
    kColorPanel = 2,     // FormColorNomAsg
    kSessionPanel = 4,   // FormInfoSesion
    kPreferencePanel = 8 // FormPref
};
inline constexpr unsigned kAllSidePanels = 15;

// Record panels: which of their edits may be typed into.
struct RecordPanelState {
    bool editsEnabled = true;
    bool abbreviationEnabled = true;
    bool operator==(const RecordPanelState&) const = default;
};

// Flags of the core's state that the window shows.
struct DataFrameFlags {
    bool filterPanelVisible = true;   // Draw3D8 on the line tab
    bool filterButtonEnabled = false; // DBGridAsigIButton
    bool conexGridEnabled = true;     // DBGridConex
    bool timeFrameBoxVisible = false; // wwDBComboBandah and LGrupMarco
    bool teacherSummaryVisible = true; // LBAsigProf
    bool noNewRecords = false;        // insert and delete of names and resources refused
    bool operator==(const DataFrameFlags&) const = default;
};

class DataFrameCore : public DataFrameServices {
public:
    // All must outlive the core. Installs the working tables' row handlers
    // on the data module for the core's life.
    DataFrameCore(Model& m, DataMod& dm, ValidationTables& checks, DataFrameView& view);
    ~DataFrameCore() override;
    DataFrameCore(const DataFrameCore&) = delete;
    DataFrameCore& operator=(const DataFrameCore&) = delete;

    Model& model() { return m_; }
    DataMod& dataMod() { return dm_; }
    DataFrameHooks hooks;

    // ---- Life --------------------------------------------------------------
    // Mode 0: the model is written into the working tables. Mode 1 (after an
    // import): the tables are read into the model, the departments taken
    // from the teachers, the lines prepared and written back.
    void FormCreate(int mode);
    // The frame is shown for the first time: the show of its page.
    void FirstShow();
    void FormActivate();
    void FormDeactivate();
    void FormClose();
    bool TextsTranslated() const { return textsTranslated_; }
    // The level and course table a converter left in the exchange folder
    // (MatIB.dbf), open; null when there is none.
    dbf::Cursor* MatIBTable() const { return matib_.get(); }

    // ---- Pages -------------------------------------------------------------
    DataPage ActivePage() const { return page_; }
    bool PageVisible(DataPage p) const { return pageVisible_[Index(p)]; }
    // Shows a page's tab that the options hid.
    void ShowPageTab(DataPage p)
    {
        pageVisible_[Index(p)] = true;
        Changed();
    }
    // The data-entry wizard (dataentry/entry_wizard.h): only the tab of
    // `page` is shown, and that page is the active one, until ShowAllPages
    // shows every tab the options allow again.
    void ShowOnlyPage(DataPage page);
    void ShowAllPages();
    bool OnlyPageShown() const { return onlyPage_ >= 0; }
    // The page control was entered or left.
    void PageControlEnter();
    void PageControlExit();
    // The user chose another page: the page left is left, the new one shown.
    // A page that may not be shown now (an empty model) is replaced.
    void ChangePage(DataPage page);
    // The show of a page (its OnShow): current grid and tables, filter,
    // order and numbering, commands. Showing the page shown is cheap.
    void ShowPage(DataPage page);
    void PageControlChanging();
    void PageControlChange();
    // The work done when the page shown is left: numbering, derived tables,
    // the page's checks, the comment.
    void LeaveDataPage();

    // ---- Current grid and tables ------------------------------------------
    DataGrid CurrentGrid() const { return grid_; }
    DataGrid CurrentDataGrid() const { return grid_; }
    dbf::Cursor* CurrentTable() override { return current_; }
    void SetCurrentTable(dbf::Cursor* t) override { current_ = t; }
    dbf::Cursor* EntityTable() const { return entity_; }
    dbf::Cursor* FilterSourceTable() const { return filterSource_; }
    ResourceTable* EntityRecords() const { return entityRecords_; }
    ResourceTable* ShownResources() const { return shownResources_; }
    // The table a grid shows.
    dbf::Cursor& TableOfGrid(DataGrid g);

    // ---- Sorting and numbering ----------------------------------------------
    const std::string& SortOrder(SortSlot slot) const;
    void SetSortOrder(SortSlot slot, std::string order);
    // The sort order of the page shown ("" on pages without one).
    std::string PageSortOrder() const;
    // N of the current table 1..n in its order; the table is left in the
    // order of N.
    void RenumberRows();
    // Runs a write of the frame's own that is no change of the data set:
    // the empty row a grid opens with, its placeholder subject.
    void WriteWithoutChange(const std::function<void()>& write);
    bool WritingWithoutChange() const { return derivedWrites_ > 0; }
    // The lines grid under a record panel shows the lines of the panel's
    // current entity again, ordered and numbered.
    void FilterLinesToEntity();

    // ---- Columns ------------------------------------------------------------
    const GridColumns& Columns(DataGrid g) const { return columns_[Index(g)]; }
    // Hides the columns of the subject lines whose options are off.
    void HideUnusedColumns();
    // The titles of PROF, GRUP and AULA0 of the line grids with the mark of
    // the order they are sorted by.
    void SetLineSortTitles();
    // Every text of the frame that is not a component caption, in the
    // language's words, and the option switches.
    void TranslateDataFrameTexts();
    // A text that routine set for something other than a grid column: a
    // dialog's title by its name ("wwSearchDialogProf"), a look-up table's
    // field label ("TablaProfList.NOMBRE"), a text of the search, filter and
    // navigator dialogs ("Navigator.ConfirmDeleteMessage"). "" when none.
    const std::string& TranslatedText(std::string_view target) const;

    // ---- The cross table ------------------------------------------------------
    CrossTable& Cross() { return *cross_; }
    const CrossTable& Cross() const { return *cross_; }
    // After every change of the cross table: on its page cut, copy and
    // delete follow the current cell's line and paste the cell clipboard;
    // the window and the preference panel follow.
    void CrossTableChanged();

    // ---- Commands and panels -------------------------------------------------
    EditCommandSet& Commands() { return commands_; }
    const EditCommandSet& Commands() const { return commands_; }
    // The commands' state changed (their enabling, after a command): the
    // window shows it.
    void CommandsChanged() { Changed(); }
    // The replicate command's kind: 1 every teacher, 2 every group (the
    // item chosen sets it before the command runs).
    int replicateKind = 1;
    void DisableEditCommands();
    // The selection of the current grid holds `rows` rows.
    void SelectionChanged(int rows);
    // The lines grid (or the department grid) of the page shown was entered.
    void LinesGridEntered();
    // The line tab's grid was entered or left.
    void AsigGridEntered();
    void AsigGridExited();
    RecordPanelState PanelState(DataPage page) const;
    const DataFrameFlags& Flags() const { return flags_; }

    // ---- Filters -----------------------------------------------------------
    // The filter of the line tab's combos applied to the line table.
    void ApplyAsigFilter();
    // A filter combo changed.
    void LineFilterChanged();
    // The five filter combos of the line tab emptied.
    void ClearLineFilterTexts();
    // The line tab's filter dialog holds conditions (it then hides the
    // filter panel).
    bool FilterDialogActive() const { return filterDialogActive_; }
    void SetFilterDialogActive(bool active);
    // The line table holds the combo filter (filtered, not by the dialog).
    bool ComboFilterApplied() const;

    // ---- Read-back and checks ---------------------------------------------------
    // Every working table into the model (before a generation, on a
    // reorganisation), through the program's read-back; the current table
    // and the line filter are given back.
    std::function<void()> readAllTables;
    void ReadAllTablesIntoModel();
    // Every data check; DataErrors. Through `checkAllData` (the program's
    // check before a generation) when it is set.
    std::function<int()> checkAllData;
    int CheckAllData();
    // After the checks of the subject lines: with lines in error the line
    // filters are dropped and the line tab shown.
    void SubjectLinesChecked(bool linesInError);
    // Whether the checks asked for the line tab since the last call (the
    // window then changes to it once the work under way has ended).
    bool TakeLinesPageRequest()
    {
        const bool asked = showLinesAfterChange_ && page_ != DataPage::Asig;
        showLinesAfterChange_ = false;
        return asked;
    }
    // The comment memo into the data comment (at most 1190 characters).
    void ReadDataComment() override;
    void ReadDepartmentLines() override { Call(hooks.readDepartmentLines); }
    // Commits what is on screen: the grid's open editor, the pending rows
    // of the frame's tables, the comment memo. Before every save.
    void CommitPendingEdits() override;
    // Rebuilds nivcur.dbf from the groups: mode 1 levels and pairs, 2 pairs.
    dbf::Result BuildNivCurTable(int mode);
    // The close-ups of the level and course look-ups of the subject names
    // (DENIVEL, DECURSO) and the subject-teacher rows (NIVEL, CURSO): with a
    // row chosen (`lookupTable` on it) the row being edited in `fillTable`
    // takes the row's level and course, the field looked up and the other
    // half of the pair alike; without a choice nothing changes.
    void wwDBLookupComboDlgNivCurNivCloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable, bool modified);
    void wwDBLookupComboDlgNivCurCurCloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable, bool modified);
    void wwDBLookupComboDlgNivCurNiv2CloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable, bool modified);
    void wwDBLookupComboDlgNivCurCur2CloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable, bool modified);

    // ---- Grid events ----------------------------------------------------------
    // A title was clicked: sort (with the renumbering and the read-back) or
    // clear the marks; nothing for N or a field without an index.
    void TitleButtonClick(DataGrid grid, const std::string& field);
    // Clears the MARCA of the lines the grid shows after the question (true
    // when cleared).
    bool ClearAllMarks();
    // The red title of a grid (the field it is sorted by).
    bool TitleIsSortField(DataGrid grid, const std::string& field) const;

    // The row change handling of the core (without hooks.dataChange).
    void DefaultDataChange(const DataChange& change);
    // Reports a change of a data source (from the window's listeners).
    void DataChanged(const DataChange& change);

    // ---- DataFrameServices -------------------------------------------------
    DataTab ActiveTab() override;
    std::string LineFilterText(LineFilter f) override { return view_.LineFilterText(f); }
    bool FlexibleConnectionShown() override { return ConnectionShownFlexible(); }
    bool ConnectionShownFlexible() const;
    void RefreshPreferencePanel() override;
    void ApplyLineFilter() override { ApplyAsigFilter(); }
    void SaveAndClearLineFilterDialog() override;
    void RestoreLineFilterDialog() override;
    void BindLineLookups() override;
    void AfterReadBack() override;
    void ShowConnectionsGrid(bool show) override;
    void CloseSolutionTables(ResourceKind k) override { view_.CloseSolutionTables(k); }
    void ReopenSolutionTables(ResourceKind k) override { view_.ReopenSolutionTables(k); }
    void SetRowNumber(RowNumberTable t, int32_t slot, int32_t row) override;
    void CheckSubjectNames(Model&) override;
    void CheckGroupsTeachersRooms(Model&, std::string_view kind) override;
    void CheckTeacherAssignments(Model&) override;
    void AddMissingAsigProfRows(Model&) override;
    void AdjustErrorPane() override { view_.AdjustErrorPane(); }

    // The errors table emptied (DataErrors cleared).
    void ClearErrorsTable();
    // The errors table and the walks of the data checks.
    ValidationTables& Checks() { return checks_; }
    // What a table write or read could not do, shown to the user.
    void Report(const dbf::Result& r);

private:
    static size_t Index(DataPage p) { return static_cast<size_t>(p); }
    static size_t Index(DataGrid g) { return static_cast<size_t>(g); }
    void Changed() { view_.StateChanged(); }
    void SetUpColumns();
    void SetFieldVisible(bool asig, bool estruct, const std::string& field, bool visible);
    void SetFieldTitle(bool asig, bool estruct, const std::string& field, const std::string& title);
    void SetColumnTitle(DataGrid g, const std::string& field, const std::string& title);
    GridColumn* Column(DataGrid g, const std::string& field);

    void ShowNomAsgPage();
    void ShowResourcePage(DataPage page);
    void ShowConexPage();
    void ShowAsigPage();
    void ShowAsigProfPage();
    void ShowComentPage();
    // A page without a data grid: no current grid or table, no command.
    void ShowPageWithoutGrid();
    // The grid `grid` over `table`, a table of no entity and no filter.
    void ShowOwnTable(dbf::Cursor* table, DataGrid grid);
    void HideSidePanels(unsigned panels);

    // Renumbers `t` by `order` (its index) and leaves it ordered by N.
    void RenumberTable(dbf::Cursor& t, const std::string& order);
    void LeaveLinesPage(const char* kind, SortSlot slot, bool writeConex, bool postEstruct);
    void ReadBackSortedRows(dbf::Cursor& t);
    void ResetLineTitles();
    void SetLineSortTitles(DataGrid grid, const std::string& order);
    void ReadModeTables();
    bool AddDepartment(const std::string& dep);
    void OpenMatIB();
    void EnsureOpen(dbf::Cursor& c);
    bool HasIndex(dbf::Cursor& t, const std::string& field) const;
    void WatchTables();
    // A subject name that a line takes as its activity keeps its mark.
    void KeepUsedActivity();
    static void Call(const std::function<void()>& f);

    struct Watch {
        dbf::Cursor* table = nullptr;
        int listener = 0;
        dbf::Cursor::After previousAfterPost;
        dbf::Cursor::After previousAfterDelete;
    };
    std::vector<Watch> watches_;
    std::unique_ptr<dbf::Cursor> matib_;

    Model& m_;
    DataMod& dm_;
    ValidationTables& checks_;
    DataFrameView& view_;
    std::unique_ptr<WorkingTableHandlers> handlers_;
    std::unique_ptr<CrossTable> cross_;

    DataPage page_ = DataPage::NomAsg;
    std::array<bool, kDataPageCount> pageVisible_{};
    DataGrid grid_ = DataGrid::None;
    dbf::Cursor* current_ = nullptr;
    dbf::Cursor* entity_ = nullptr;
    dbf::Cursor* filterSource_ = nullptr;
    ResourceTable* entityRecords_ = nullptr;
    ResourceTable* shownResources_ = nullptr;
    std::array<GridColumns, kDataGridCount> columns_;
    EditCommandSet commands_;
    DataFrameFlags flags_;
    std::map<std::string, std::string> texts_;
    // The titles of PROF, GRUP and AULA0 before the order's mark.
    std::array<std::string, 3> lineTitles_{"Prof.", "Grupo", "Aula"};
    bool textsTranslated_ = false;
    // The page the data-entry wizard leaves alone on show (-1: none).
    int onlyPage_ = -1;
    bool shown_ = false;
    bool inPageChange_ = false;
    bool filterDialogActive_ = false;
    // The comment memo holds the model's comment (the comment page was shown).
    bool commentLoaded_ = false;
    // The subject-name page was shown since the tables were written.
    bool namesShown_ = false;
    // A read of whole tables is under way: no row change reaches the model.
    bool reading_ = false;
    // A row of a data table was posted, added or deleted, or the comment
    // changed, since the data set was last marked modified; the frame's own
    // rewrites of the tables (derivedWrites_ above 0) do not count.
    bool tablesChanged_ = false;
    int32_t derivedWrites_ = 0;
    // Marks the data set modified when a table changed since the last mark.
    void MarkModifiedIfChanged();
    // A row of a watched table was posted, added or deleted: a change unless
    // the frame is rewriting the tables itself.
    void NoteTableWrite();
    // A row typed into and not yet posted is a change, whoever posts it.
    void NotePendingEdit(dbf::Cursor& c);
    // The line checks asked for the line tab during a page change.
    bool showLinesAfterChange_ = false;
};

// The sort orders live for the whole run of the program, across frames.
std::array<std::string, kSortSlotCount>& ProgramSortOrders();

// The characters a line grid takes in a field: digits only in the counts and
// connection numbers, the double quote becoming "½" (Windows-1252 0xBD) in
// the duration and session fields. 0 drops the key.
char FilterLineKey(std::string_view field, char key);

} // namespace zw
