// The pages of the data-entry frame: entering and leaving the page control,
// changing pages, and the show of each page (its grid, tables, filter,
// order, numbering and commands).

#include <algorithm>
#include <cstdio>

#include "dataentry/data_frame.h"
#include "dataentry/cross_table.h"
#include "dataentry/line_filters.h"
#include "generation/validation.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

// ---- The page control ------------------------------------------------------------------

void DataFrameCore::PageControlEnter()
{
    // Runs when the focus enters the page control. It renews the commands, panels and texts for
    // the page already active and shows it again where it has panels of its own; it neither leaves
    // nor checks anything.
    view_.ShowDataPanels();
    // Without errors the generation may start; moving sessions needs a
    // solution. The warnings that stopped the last generation are no
    // errors: the next one may skip their tests.
    const bool errors = m_.DataErrors != 0 && checks_.stoppingWarnings == 0;
    // For example, DataErrors = 3 with stoppingWarnings = 1 still enables the generation, while
    // DataErrors = 3 with stoppingWarnings = 0 disables it. Moving sessions needs SolutionExists
    // as well.
    view_.EnableGenerationCommands(!errors, !errors && m_.SolutionExists != 0);
    if (page_ == DataPage::NomAsg)
        Call(hooks.showNomAsgColorPanel);
    switch (page_) {
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas:
    case DataPage::Asig:
    case DataPage::Depart:
    case DataPage::AsigProf:
        Call(hooks.updatePreferencePanel);
        // Cheap on a page already set up: its show finds its own grid in grid_ and does little or
        // nothing more.
        ShowPage(page_);
        if (page_ == DataPage::Asig)
            Call(hooks.showPreferenceEditor);
        break;
    case DataPage::Conex:
        Call(hooks.showConexPanel);
        ShowPage(page_);
        break;
    default:
        break;
    }
    TranslateDataFrameTexts();
    if (page_ == DataPage::AsigProf && m_.NoNuevosNomasgProfGrupAula)
        commands_.Enable({EditCommand::Suppress, EditCommand::Insert, EditCommand::Duplicate, EditCommand::Recover});
    view_.AdjustErrorPane();
    Changed();
}

void DataFrameCore::PageControlExit()
{
    view_.HideFindDialog();
    // Wider than the test in LeaveDataPage: a change already marked in DataModified also makes the
    // sessions out of date here.
    if (dm_.EditsPendingCheck || dm_.EditsPendingRebuild || m_.DataModified)
        m_.SessionsUpToDate = 0;
    view_.EnableSolutionOnlyLayout(m_.DataErrors == 0);
}

// Leaves the old page, then shows the new one, in that order. PageControlChanging needs the old
// value of page_ because LeaveDataPage commits by it; ShowPage and PageControlChange need the new
// one.
void DataFrameCore::ChangePage(DataPage page)
{
    if (inPageChange_ || page == page_)
        return;
    // While this is set, a nested request to change the page is dropped. It is cleared before the
    // request for the lines page is taken, since otherwise that second ChangePage would return at
    // once.
    inPageChange_ = true;
    PageControlChanging();
    page_ = page;
    ShowPage(page_);
    PageControlChange();
    inPageChange_ = false;
    Changed();
    // The line checks found errors during the change: the lines are shown.
    if (TakeLinesPageRequest())
        ChangePage(DataPage::Asig);
}

void DataFrameCore::PageControlChanging()
{
    view_.EnablePrint(true);
    // The edited tables are flushed before their list cursors are refreshed, so that the lists
    // pick up the rows just posted.
    for (dbf::Cursor* c : {&dm_.TablaNomAsg, &dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula}) {
        if (c->Active() && !c->FlushBuffers())
            Report(c->LastResult());
    }
    for (dbf::Cursor* c : {&dm_.TablaNomAsgList, &dm_.TablaProfList, &dm_.TablaGrupList, &dm_.TablaAulaList})
        if (c->Active())
            c->Refresh();
    view_.HideFindDialog();
    // Has to precede LeaveDataPage, whose checks report anew; clearing afterwards would drop their
    // errors.
    ClearErrorsTable();
    LeaveDataPage();
    view_.AdjustErrorPane();
    view_.EnableSolutionOnlyLayout(m_.DataErrors == 0);
}

// Second half of a page change, run once page_ is set and shown. It may still move to another
// page, so everything below the two fallbacks reads page_ again.
void DataFrameCore::PageControlChange()
{
    commands_.Set(EditCommand::Replicate, false);
    // Teacher assignments need both subject names and teachers. With neither, the first test moves
    // to NomAsg and the second no longer applies, so the user is asked for names first.
    if (page_ == DataPage::AsigProf && SubjectNamesInUse(m_) == 0) {
        page_ = DataPage::NomAsg;
        ShowPage(page_);
    }
    if (page_ == DataPage::AsigProf && m_.Teachers.Count == 0) {
        page_ = DataPage::Profes;
        ShowPage(page_);
    }
    AsignaClav(m_);
    switch (page_) {
    case DataPage::NomAsg: Call(hooks.showNomAsgColorPanel); break;
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas:
    case DataPage::Asig:
    case DataPage::PGA: Call(hooks.updatePreferencePanel); break;
    case DataPage::Conex: Call(hooks.showConexPanel); break;
    default: break;
    }
    // shownResources_ is set by the resource pages and not reset by the other shows, so the
    // summary is also renewed on pages opened after Profes.
    if (shownResources_ == &m_.Teachers)
        Call(hooks.showTeacherSubjectSummary);
    if (page_ == DataPage::NomAsg)
        DataChanged({DataSource::NomAsg, DataChangeKind::Moved});
    if (page_ == DataPage::Conex)
        DataChanged({DataSource::Conex, DataChangeKind::Moved});
    if (page_ == DataPage::Asig) {
        using C = EditCommand;
        commands_.Set(C::Replicate, true);
        // Lines in error must stay visible, so neither way of filtering is offered. Otherwise the
        // combos and the filter dialog exclude each other: a combo filter turns the dialog's
        // command off, and an active dialog hides the combo panel.
        if (m_.SubjectLineErrors) {
            commands_.Set(C::Filter, false);
            flags_.filterPanelVisible = false;
        } else {
            commands_.Set(C::Filter, true);
            flags_.filterPanelVisible = true;
            if (ComboFilterApplied())
                commands_.Set(C::Filter, false);
            else if (filterDialogActive_)
                flags_.filterPanelVisible = false;
        }
    }
    SetLineSortTitles();
    // Departments may keep a filter on the teacher list; on other pages the list has to offer all
    // teachers.
    if (page_ != DataPage::Depart)
        dm_.TablaProfList.SetFiltered(false);
    view_.UpdateCaption();
    view_.FocusGrid(grid_);
    view_.SyncSolutionWithData();
}

// ---- The shows ---------------------------------------------------------------------------

void DataFrameCore::ShowPage(DataPage page)
{
    // The shows use grid_ to remember which page is set up: several return early when it already
    // holds their grid. A show that takes over the frame must therefore set grid_, or going back
    // to the earlier page would skip its setup.
    switch (page) {
    case DataPage::NomAsg: ShowNomAsgPage(); break;
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas: ShowResourcePage(page); break;
    case DataPage::Conex: ShowConexPage(); break;
    case DataPage::Asig: ShowAsigPage(); break;
    case DataPage::AsigProf: ShowAsigProfPage(); break;
    case DataPage::Coment: ShowComentPage(); break;
    case DataPage::Depart: {
        // Showing Depart again keeps the cursor, the order and the commands as they are, and just
        // turns printing off again.
        const bool anew = grid_ != DataGrid::AsigDepart;
        if (anew) {
            commands_.DisableAll();
            EnsureOpen(dm_.TablaAsigDepart);
            EnsureOpen(dm_.TablaDepart);
            current_ = &dm_.TablaAsigDepart;
            filterSource_ = nullptr;
            entity_ = &dm_.TablaDepart;
            entityRecords_ = nullptr;
            grid_ = DataGrid::AsigDepart;
            if (current_->Active()) {
                current_->SetIndex(SortOrder(SortSlot::Depart));
                if (!current_->IsEmpty())
                    RenumberRows();
            }
        }
        view_.EnablePrint(false);
        if (anew)
            Call(hooks.showDepartTab);
        break;
    }
    case DataPage::PGA:
        ShowPageWithoutGrid();
        cross_->Show();
        Call(hooks.showCrossTable);
        break;
    case DataPage::ResPref:
        ShowPageWithoutGrid();
        // The side panel stays empty: no editor may keep writing into the
        // record of the page left.
        HideSidePanels(kAllSidePanels);
        Call(hooks.showPreferenceSummary);
        break;
    }
    Changed();
}

// Unlike most shows it has no early return, so each call rebuilds the commands and renumbers.
// namesShown_ is what keeps the user's row on later calls.
void DataFrameCore::ShowNomAsgPage()
{
    Report(BuildNivCurTable(1));
    ShowOwnTable(&dm_.TablaNomAsg, DataGrid::NomAsg);
    commands_.DisableAll();
    EnableForPage(commands_, DataPage::NomAsg, m_.NoNuevosNomasgProfGrupAula != 0);
    EnsureOpen(dm_.TablaNomAsg);
    DataChanged({DataSource::NomAsg, DataChangeKind::Moved});
    RenumberTable(dm_.TablaNomAsg, SortOrder(SortSlot::NomAsg));
    // The names of a data set just shown start at the first; later shows
    // keep the row the user was on.
    if (!namesShown_ && dm_.TablaNomAsg.Active() && dm_.TablaNomAsg.State() == dbf::CursorState::Browse)
        dm_.TablaNomAsg.First();
    namesShown_ = true;
    // An empty model opens on a new row ready for entry.
    if (SubjectNamesInUse(m_) == 0 && dm_.TablaNomAsg.Active() && dm_.TablaNomAsg.IsEmpty() &&
        !m_.NoNuevosNomasgProfGrupAula)
        dm_.TablaNomAsg.Append();
}

// Teachers, groups and rooms share TablaAsigEstruct; what differs is the table whose current row
// selects the lines. The filtering goes by page_ and not by the argument, so page_ must already
// name this page.
void DataFrameCore::ShowResourcePage(DataPage page)
{
    const DataGrid own = PageInfo(page).grid;
    if (grid_ == own)
        return;
    commands_.DisableAll();
    EnsureOpen(dm_.TablaAsigEstruct);
    current_ = &dm_.TablaAsigEstruct;
    switch (page) {
    case DataPage::Profes:
        filterSource_ = &dm_.TablaProf;
        entityRecords_ = &m_.Teachers;
        break;
    case DataPage::Grupos:
        filterSource_ = &dm_.TablaGrup;
        entityRecords_ = &m_.Groups;
        break;
    // Stands for Aulas: ShowPage sends just the three resource pages here.
    default:
        filterSource_ = &dm_.TablaAula;
        entityRecords_ = &m_.Rooms;
        break;
    }
    entity_ = filterSource_;
    EnsureOpen(*filterSource_);
    HideUnusedColumns();
    if (page == DataPage::Grupos)
        flags_.timeFrameBoxVisible = m_.UsarBandas != 0;
    grid_ = own;
    FilterLinesToEntity();
    BindLineLookups();
    shownResources_ = entityRecords_;
}

// Narrows the structures table to the lines of the entity in the current row of the page's own
// table, then renumbers what is left. Pages without such an entity return without touching the
// filter.
void DataFrameCore::FilterLinesToEntity()
{
    dbf::Cursor& lines = dm_.TablaAsigEstruct;
    dbf::Cursor* source = nullptr;
    SortSlot slot = SortSlot::Profes;
    switch (page_) {
    case DataPage::Profes: source = &dm_.TablaProf; slot = SortSlot::Profes; break;
    case DataPage::Grupos: source = &dm_.TablaGrup; slot = SortSlot::Grupos; break;
    case DataPage::Aulas: source = &dm_.TablaAula; slot = SortSlot::Aulas; break;
    case DataPage::Conex: source = &dm_.TablaConex; slot = SortSlot::Conex; break;
    default: return;
    }
    if (!lines.Active())
        return;
    lines.SetFiltered(false);
    dbf::Predicate filter;
    // A negative RecNo means no current row, so First is tried before giving up; record 0 is a
    // valid row.
    const bool hasRow = source->Active() && !source->IsEmpty() && (source->RecNo() >= 0 || source->First());
    if (!hasRow) {
        // A filter is set even without an entity, because an unfiltered table would show the lines
        // of every entity.
        filter = page_ == DataPage::Profes   ? NoLinesFilter("PROF")
                 : page_ == DataPage::Grupos ? NoLinesFilter("GRUP")
                 : page_ == DataPage::Aulas  ? NoLinesFilter("AULA0")
                                             : NoLinesFilter("NCON");
    } else {
        const std::string abbreviation = FieldText(*source, "ABREV");
        switch (page_) {
        case DataPage::Profes: filter = TeacherLinesFilter(abbreviation); break;
        case DataPage::Grupos: filter = GroupLinesFilter(abbreviation); break;
        case DataPage::Aulas: filter = RoomLinesFilter(abbreviation); break;
        default: {
            // The abbreviation of a connection starts with its number, which is also its index in
            // Connections. Index 0 and numbers past the end count as not flexible: with 40
            // elements, 39 is looked up and 40 is not.
            const int32_t n = LeadingNumber(abbreviation);
            const bool flexible = n >= 1 && n < static_cast<int32_t>(m_.Connections.size()) &&
                                  m_.Connections[static_cast<size_t>(n)].kind != 0;
            filter = ConnectionLinesFilter(abbreviation, flexible);
            break;
        }
        }
    }
    Report(lines.SetFilter(filter));
    lines.SetFiltered(true);
    RenumberTable(lines, SortOrder(slot));
}

// Takes over grid_ just when there is a connection to show. current_ and the entity pointers are
// set in either case.
void DataFrameCore::ShowConexPage()
{
    if (grid_ == DataGrid::Conex)
        return;
    HideSidePanels(kColorPanel | kSessionPanel | kPreferencePanel);
    m_.FlexRotations.fill(0);
    commands_.DisableAll();
    EnsureOpen(dm_.TablaAsigEstruct);
    current_ = &dm_.TablaAsigEstruct;
    filterSource_ = &dm_.TablaConex;
    entity_ = &dm_.TablaConex;
    entityRecords_ = nullptr;
    HideUnusedColumns();
    EnsureOpen(dm_.TablaConex);
    if (dm_.TablaConex.Active() && !dm_.TablaConex.IsEmpty()) {
        flags_.conexGridEnabled = true;
        grid_ = DataGrid::Conex;
        FilterLinesToEntity();
        BindLineLookups();
    } else {
        // No connection: the lines grid stays disabled, and showing the page
        // again repeats the work.
        flags_.conexGridEnabled = false;
    }
}

// Sets up the grid of all lines: reopens the tables, refills the filter combos, then filters and
// renumbers. The filter comes after the combos because it is built from their texts.
void DataFrameCore::ShowAsigPage()
{
    if (grid_ == DataGrid::Asig)
        return;
    Report(BuildNivCurTable(1));
    // The chosen filter texts are saved before the combo lists are replaced and put back
    // afterwards, so that coming back to the page keeps the user's filter.
    std::array<std::string, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = view_.LineFilterText(static_cast<LineFilter>(i));

    // Both line cursors are closed first; the index name is set on the closed TablaAsig and
    // applies when it opens.
    dm_.TablaAsigEstruct.Close();
    dm_.TablaAsig.Close();
    filterSource_ = nullptr;
    entity_ = nullptr;
    entityRecords_ = nullptr;
    current_ = &dm_.TablaAsig;
    dm_.TablaAsig.SetIndexName("N");
    EnsureOpen(dm_.TablaAsig);
    HideUnusedColumns();
    grid_ = DataGrid::Asig;

    using C = EditCommand;
    commands_.DisableAll();
    EnableForPage(commands_, DataPage::Asig, m_.NoNuevosNomasgProfGrupAula != 0);
    // A first setting from the state before filtering; ApplyAsigFilter below turns the command off
    // if the combos hold a condition.
    commands_.Set(C::Filter, !m_.SubjectLineErrors && !ComboFilterApplied());
    flags_.filterButtonEnabled = filterDialogActive_;

    // The filter combos list the names in use.
    auto abbreviations = [](dbf::Cursor& c) {
        // The empty first item is the choice of no condition. Values are read by record number
        // from a snapshot, which leaves the list cursor on its row.
        std::vector<std::string> items{std::string()};
        if (!c.Active())
            return items;
        for (uint32_t rec : RowSnapshot(c))
            items.push_back(c.ValueAt(rec, c.FieldByName("ABREV").Index()));
        return items;
    };
    view_.SetLineFilterItems(LineFilter::Asig, abbreviations(dm_.TablaNomAsgList));
    view_.SetLineFilterItems(LineFilter::Prof, abbreviations(dm_.TablaProfList));
    view_.SetLineFilterItems(LineFilter::Grup, abbreviations(dm_.TablaGrupList));
    view_.SetLineFilterItems(LineFilter::Aula, abbreviations(dm_.TablaAulaList));
    std::vector<std::string> connections{std::string()};
    // Lists connections that have assignments, from 1 up to 999 at most: with 1500 elements the
    // loop ends at 999, with 40 at 39.
    for (int32_t n = 1; n < std::min<int32_t>(1000, static_cast<int32_t>(m_.Connections.size())); ++n)
        if (!m_.Connections[static_cast<size_t>(n)].assignments.empty())
            connections.push_back(ConnectionText(n));
    view_.SetLineFilterItems(LineFilter::Conex, connections);
    for (size_t i = 0; i < texts.size(); ++i)
        view_.SetLineFilterText(static_cast<LineFilter>(i), texts[i]);

    ApplyAsigFilter();
    RenumberTable(dm_.TablaAsig, SortOrder(SortSlot::Asig));
    HideSidePanels(kColorPanel | kConexPanel | kSessionPanel | kPreferencePanel);
    // An empty model opens on a new line ready for entry.
    if (SubjectLinesInUse(m_) == 0 && dm_.TablaAsig.Active() && dm_.TablaAsig.TableRowCount() == 0)
        dm_.TablaAsig.Append();
}

// The level table is rebuilt on each show, even when the grid is already up. The assignments are
// written from the model just when the page is set up anew, before their table becomes the current
// one.
void DataFrameCore::ShowAsigProfPage()
{
    Report(BuildNivCurTable(2));
    if (grid_ == DataGrid::AsigDeProf)
        return;
    HideSidePanels(kAllSidePanels);
    {
        // These rows repeat what the model holds, so writing them must not count as an edit by the
        // user.
        ScopedFlag derived(derivedWrites_);
        Report(WriteAsigProfTable(m_, dm_, *this));
    }
    ShowOwnTable(&dm_.TablaAsigProf, DataGrid::AsigDeProf);
    commands_.DisableAll();
    EnableForPage(commands_, DataPage::AsigProf, m_.NoNuevosNomasgProfGrupAula != 0);
    if (dm_.TablaAsigProf.Active())
        dm_.TablaAsigProf.SetIndex(SortOrder(SortSlot::AsigProf));
}

void DataFrameCore::ShowPageWithoutGrid()
{
    commands_.DisableAll();
    ShowOwnTable(nullptr, DataGrid::None);
}

// For grids that show a whole table: no entity selects the rows. Passing null and DataGrid::None
// also makes the next grid page set itself up from the start, as grid_ no longer matches it.
void DataFrameCore::ShowOwnTable(dbf::Cursor* table, DataGrid grid)
{
    current_ = table;
    filterSource_ = nullptr;
    entity_ = nullptr;
    entityRecords_ = nullptr;
    grid_ = grid;
}

void DataFrameCore::ShowComentPage()
{
    ShowPageWithoutGrid();
    HideSidePanels(kAllSidePanels);
    view_.EnablePrint(false);
    view_.SetCommentLines(DataCommentLines(m_));
    // Set once the memo holds the model's text; until then ReadDataComment ignores the memo, so an
    // unfilled one cannot erase the comment.
    commentLoaded_ = true;
}

// ---- The line filters ---------------------------------------------------------------------------

void DataFrameCore::ApplyAsigFilter()
{
    dbf::Cursor* t = current_ == &dm_.TablaAsig ? current_ : &dm_.TablaAsig;
    std::array<std::string, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = view_.LineFilterText(static_cast<LineFilter>(i));
    // The combos win over the dialog: one condition in them clears the dialog and replaces its
    // filter. With all combos empty the table is left unfiltered unless the dialog is active.
    const ComboFilter f = BuildComboFilter(m_, texts);
    t->SetFiltered(false);
    if (!f.any) {
        // The filter dialog's conditions, when it holds some, filter again.
        if (filterDialogActive_)
            Call(hooks.applyFilterDialog);
        return;
    }
    Call(hooks.clearFilterDialog);
    filterDialogActive_ = false;
    commands_.Set(EditCommand::Filter, false);
    Report(t->SetFilter(f.predicate));
    t->SetFiltered(true);
    Changed();
}

// Commits and checks before filtering, since a changed line might drop out of the new filter. If
// the check finds lines in error it stops, leaving them unfiltered.
void DataFrameCore::LineFilterChanged()
{
    LeaveDataPage();
    if (m_.SubjectLineErrors)
        return;
    ApplyAsigFilter();
    if (current_ == &dm_.TablaAsig)
        RenumberTable(dm_.TablaAsig, SortOrder(SortSlot::Asig));
    if (ComboFilterApplied())
        commands_.Set(EditCommand::Filter, false);
    Changed();
}

void DataFrameCore::ClearLineFilterTexts()
{
    for (size_t i = 0; i < 5; ++i)
        view_.SetLineFilterText(static_cast<LineFilter>(i), {});
}

// Both ways of filtering use the same cursor, so the filter counts as the combos' whenever the
// dialog is inactive. Keep filterDialogActive_ and the cursor's filter in step, or this answers
// wrongly.
bool DataFrameCore::ComboFilterApplied() const { return dm_.TablaAsig.Filtered() && !filterDialogActive_; }

// Activating takes the combos' filter off the table, but does not apply the dialog's own
// conditions; that is left to the caller or to ApplyAsigFilter.
void DataFrameCore::SetFilterDialogActive(bool active)
{
    filterDialogActive_ = active;
    flags_.filterButtonEnabled = active;
    if (active) {
        dm_.TablaAsig.SetFiltered(false);
        flags_.filterPanelVisible = false;
    } else {
        flags_.filterPanelVisible = true;
    }
    Changed();
}

// Removes whatever could hide a line in error: combo texts, dialog and table filter. A check
// without errors changes nothing, so filters removed earlier do not come back by themselves.
void DataFrameCore::SubjectLinesChecked(bool linesInError)
{
    if (!linesInError)
        return;
    for (size_t i = 0; i < 5; ++i)
        view_.SetLineFilterText(static_cast<LineFilter>(i), {});
    flags_.filterPanelVisible = false;
    if (dm_.TablaAsig.Filtered() || filterDialogActive_) {
        Call(hooks.clearFilterDialog);
        filterDialogActive_ = false;
        flags_.filterButtonEnabled = false;
        dm_.TablaAsig.SetFiltered(false);
        commands_.Set(EditCommand::Filter, false);
        if (current_ == &dm_.TablaAsig)
            RenumberTable(dm_.TablaAsig, SortOrder(SortSlot::Asig));
    }
    // The line tab is shown once the work under way has ended (a check
    // runs inside a page change, a leave or a generation).
    if (page_ != DataPage::Asig)
        showLinesAfterChange_ = true;
    Changed();
}

} // namespace zw
