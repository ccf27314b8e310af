/*
 * Keeps the working tables, the model and the page state of the data-entry frame in step, without
 * drawing anything. FormCreate either fills the tables from the model or reads the model from
 * them. After that, a posted row travels from the cursor's AfterPost through DataChanged into its
 * model slot, and a move of an entity table refilters the lines shown below it. The nested
 * counters LoadingTables, CheckingTables and derivedWrites_ mark writes the program makes itself,
 * so that these are not taken for user edits. FormCreate sets the page that FirstShow and
 * FormActivate show, so it has to run before them.
 */
#include "dataentry/data_frame.h"

#include <algorithm>
#include <utility>

#include "dataentry/cross_table.h"
#include "model/data_file.h"
#include "generation/validation.h"
#include "model/host.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "platform/files.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"
#include "tables/handlers.h"

namespace zw {

namespace {

// SubjectTeacherRows leaves the switch and takes the return below it, which also gives the
// function a result on every path.
WorkingTable WorkingTableOf(RowNumberTable t)
{
    switch (t) {
    case RowNumberTable::SubjectNames: return WorkingTable::SubjectNames;
    case RowNumberTable::Teachers: return WorkingTable::Teachers;
    case RowNumberTable::Groups: return WorkingTable::Groups;
    case RowNumberTable::Rooms: return WorkingTable::Rooms;
    case RowNumberTable::SubjectTeacherRows: break;
    }
    return WorkingTable::SubjectTeachers;
}

} // namespace

// The array is built once, on the first call, from InitialSortOrders. Callers get a reference to
// it, so an order changed through it lasts for the rest of the program and is shared by every
// frame.
std::array<std::string, kSortSlotCount>& ProgramSortOrders()
{
    static std::array<std::string, kSortSlotCount> orders = [] {
        std::array<std::string, kSortSlotCount> o;
        const auto initial = InitialSortOrders();
        for (size_t i = 0; i < o.size(); ++i)
            o[i] = std::string(initial[i]);
        return o;
    }();
    return orders;
}

// ---- Construction ---------------------------------------------------------------------

DataFrameCore::DataFrameCore(Model& m, DataMod& dm, ValidationTables& checks, DataFrameView& view)
    : m_(m), dm_(dm), checks_(checks), view_(view)
{
    pageVisible_.fill(true);
    // The order matters: WatchTables runs last and saves the AfterPost and AfterDelete it finds on
    // each table, so hooks set before it are chained and not lost. The destructor undoes the steps
    // in reverse.
    handlers_ = std::make_unique<WorkingTableHandlers>(m_, dm_, *this);
    cross_ = std::make_unique<CrossTable>(m_, dm_);
    cross_->changed = [this] { CrossTableChanged(); };
    SetUpColumns();
    WatchTables();
}

// The listeners and hooks capture this frame, while the tables belong to the data module. They
// must come off here, or a later post would call into a destroyed object. The earlier hooks are
// put back before handlers_ goes.
DataFrameCore::~DataFrameCore()
{
    for (const Watch& w : watches_) {
        w.table->RemoveListener(w.listener);
        w.table->AfterPost = w.previousAfterPost;
        w.table->AfterDelete = w.previousAfterDelete;
    }
    handlers_.reset();
}

// derivedWrites_ is above zero while WriteWithoutChange runs; writes made then leave
// tablesChanged_ as it was.
void DataFrameCore::NoteTableWrite()
{
    if (derivedWrites_ == 0)
        tablesChanged_ = true;
}

void DataFrameCore::WriteWithoutChange(const std::function<void()>& write)
{
    ScopedFlag derived(derivedWrites_);
    write();
}

// Each table is heard in two ways: a listener for row notifications, and hooks wrapped around its
// AfterPost and AfterDelete. The listener reports moves; the post hook reports rows to be read
// into the model. Both note writes.
void DataFrameCore::WatchTables()
{
    const std::pair<dbf::Cursor*, DataSource> sources[] = {
        {&dm_.TablaNomAsg, DataSource::NomAsg},         {&dm_.TablaProf, DataSource::Prof},
        {&dm_.TablaGrup, DataSource::Grup},             {&dm_.TablaAula, DataSource::Aula},
        {&dm_.TablaAsig, DataSource::Asig},             {&dm_.TablaAsigEstruct, DataSource::AsigEstruct},
        {&dm_.TablaAsigProf, DataSource::AsigProf},     {&dm_.TablaConex, DataSource::Conex},
        {&dm_.TablaAsigDepart, DataSource::AsigDepart},
    };
    for (const auto& [table, source] : sources) {
        Watch w;
        w.table = table;
        // The lambdas outlive this loop, so they capture copies and not the loop's bindings.
        const DataSource s = source;
        // For these four a change of the whole data set can put another entity under the cursor,
        // so it is handled like a move. For the others only a real move counts.
        const bool entity = s == DataSource::Prof || s == DataSource::Grup || s == DataSource::Aula ||
                            s == DataSource::Conex;
        w.listener = table->AddListener([this, s, entity](const dbf::Notification& n) {
            using K = dbf::Notification::Kind;
            if (n.kind == K::RowChanged || n.kind == K::RowInserted || n.kind == K::RowDeleted)
                NoteTableWrite();
            if (n.kind == K::RowMoved || (entity && n.kind == K::DataSetChanged))
                DataChanged({s, DataChangeKind::Moved});
        });
        w.previousAfterPost = table->AfterPost;
        auto previous = w.previousAfterPost;
        table->AfterPost = [this, s, previous](dbf::Cursor& c) {
            if (previous)
                previous(c);
            // Heard even with the controls off, as a command's rows are.
            NoteTableWrite();
            // With the controls off the post has been noted as a table write, but it goes no
            // further: the row is not read into the model from here.
            if (c.ControlsDisabled())
                return;
            // This must come before DataChanged. If the user clears the mark of an activity still
            // in use, the row is set back to 1 first, and DataChanged then reads 1 and not 0 into
            // the model.
            if (s == DataSource::NomAsg)
                KeepUsedActivity();
            DataChanged({s, DataChangeKind::Posted});
        };
        w.previousAfterDelete = table->AfterDelete;
        // A deletion is only noted as a write; unlike a post, it sends no DataChanged.
        table->AfterDelete = [this, previous = w.previousAfterDelete](dbf::Cursor& c) {
            if (previous)
                previous(c);
            NoteTableWrite();
        };
        watches_.push_back(std::move(w));
    }
}

// ---- Life -----------------------------------------------------------------------------

void DataFrameCore::Report(const dbf::Result& r)
{
    // A success, or a model without a host, passes silently. The message is all that happens on
    // failure: the caller carries on, so code that needs the table has to test Active() itself.
    if (r || !m_.host)
        return;
    const std::string text = MessageText(*m_.host, "SErrTablas", "No se han podido escribir o leer las tablas de trabajo:")
                             + "\n" + r.message();
    m_.host->ShowMessage(text, CaptionAtencion(*m_.host), MessageButtons::Ok, MessageIcon::Error);
}

void DataFrameCore::EnsureOpen(dbf::Cursor& c)
{
    if (!c.Active())
        Report(c.Open());
}

// Mode 0 takes the model as the source and writes every table from it; any other mode takes the
// tables as the source. Unlike Report, this needs m_.host to be set.
void DataFrameCore::FormCreate(int mode)
{
    // A counter left above zero would make DefaultDataChange drop every later post, so they are
    // cleared before anything else.
    dm_.LoadingTables = 0;
    dm_.CheckingTables = 0;
    dm_.Repositioning = 0;
    current_ = nullptr;
    commentLoaded_ = false;
    namesShown_ = false;
    cross_->EndDrag();
    {
        BusyIndication busy(*m_.host);
        for (dbf::Cursor* c : {&dm_.TablaAsigProf, &dm_.TablaConex, &dm_.TablaDepart})
            EnsureOpen(*c);
        dm_.EditsPendingCheck = 1;
        dm_.EditsPendingRebuild = 1;

        // The lines start without any filter.
        EnsureOpen(dm_.TablaAsig);
        dm_.TablaAsig.SetFiltered(false);
        if (hooks.clearFilterDialog)
            hooks.clearFilterDialog();
        dm_.TablaAsig.Close();

        if (mode == 0) {
            Report(WriteNomAsgTable(m_, dm_, *this));
            Report(WriteProfTable(m_, dm_, *this));
            Report(WriteGrupTable(m_, dm_, *this));
            Report(WriteAulaTable(m_, dm_, *this));
            Report(WriteConexTable(m_, dm_, *this));
            Report(WriteAsigTable(m_, dm_, *this));
            Report(WriteAsigProfTable(m_, dm_, *this));
            if (hooks.writeDepartmentLines)
                hooks.writeDepartmentLines();
            // The departments and cell-text lines of the data set, which
            // only a read puts there otherwise.
            RefillPickLists(m_);
        } else {
            ReadModeTables();
        }
        // The look-up copies of the grids.
        for (dbf::Cursor* c : {&dm_.TablaNomAsgList, &dm_.TablaProfList, &dm_.TablaGrupList, &dm_.TablaAulaList})
            EnsureOpen(*c);

        ClearErrorsTable();
        view_.AdjustErrorPane();
    }
    // page_ is set here without ShowPage; the full showing waits for FirstShow.
    page_ = DataPage::NomAsg;
    ShowOwnTable(&dm_.TablaNomAsg, DataGrid::NomAsg);
    TranslateDataFrameTexts();
    m_.ChecksEnabled = 1;
    view_.UpdateCaption();
    OpenMatIB();
    // The tables were written from the data set: nothing changed yet.
    tablesChanged_ = false;
    Changed();
}

void DataFrameCore::ReadModeTables()
{
    for (dbf::Cursor* c : {&dm_.TablaNomAsg, &dm_.TablaNomAsgList, &dm_.TablaProf, &dm_.TablaProfList,
                           &dm_.TablaGrup, &dm_.TablaGrupList, &dm_.TablaAula, &dm_.TablaAulaList, &dm_.TablaAsig,
                           &dm_.TablaAsigEstruct, &dm_.TablaAsigDepart})
        EnsureOpen(*c);
    // The checks stay off for the whole reading; FormCreate turns them on again once the first
    // table is set up.
    m_.ChecksEnabled = 0;
    Report(ReadNomAsgTable(m_, dm_, *this));

    // The line table is unfiltered and opened again before each of the three entity reads, so that
    // a filter or a closed table left by the step before does not carry over.
    dm_.TablaAsigEstruct.SetFiltered(false);
    EnsureOpen(dm_.TablaAsigEstruct);
    Report(ReadProfTable(m_, dm_, *this));

    // The departments of the teachers; "-" stands for a teacher without one.
    EnsureOpen(dm_.TablaDepart);
    bool departmentsChanged = false;
    // The smaller of the two bounds keeps the loop inside the record array even if Count is larger
    // than it.
    const int32_t teachers = std::min<int32_t>(m_.Teachers.Count, static_cast<int32_t>(m_.Teachers.Records().size()));
    for (int32_t t = 0; t < teachers; ++t) {
        Resource& r = m_.Teachers[static_cast<size_t>(t)];
        if (r.id == kNone)
            continue;
        std::string dep(TextOf(r.DEPART(), kDepartSize));
        // The "-" goes into the model's record as well as into the department table, so the
        // teachers' table is out of date until it is written again below.
        if (dep.empty()) {
            dep = "-";
            CopyText(r.DEPART(), kDepartSize, dep);
            departmentsChanged = true;
        }
        AddDepartment(dep);
    }
    // With no teacher in use the loop adds nothing, so the table gets its "-" row here.
    if (dm_.TablaDepart.Active() && dm_.TablaDepart.IsEmpty())
        AddDepartment("-");
    dm_.TablaDepart.Close();
    // The teachers' table shows the "-" the model now holds.
    if (departmentsChanged)
        Report(WriteProfTable(m_, dm_, *this));

    dm_.TablaAsigEstruct.SetFiltered(false);
    EnsureOpen(dm_.TablaAsigEstruct);
    Report(ReadGrupTable(m_, dm_, *this));
    dm_.TablaAsigEstruct.SetFiltered(false);
    EnsureOpen(dm_.TablaAsigEstruct);
    Report(ReadAulaTable(m_, dm_, *this));

    // current_ tells the line readers which of the two line tables to work on, as in
    // DefaultDataChange. It is not restored here, because FormCreate goes on to ShowOwnTable.
    current_ = &dm_.TablaAsig;
    EnsureOpen(dm_.TablaAsig);
    Report(ReadAsigTable(m_, dm_, *this));
    AsignaClav(m_);
    EnsureOpen(dm_.TablaNomAsg);
    Report(ReadNomAsgTable(m_, dm_, *this));
    current_ = &dm_.TablaAsig;
    EnsureOpen(dm_.TablaAsig);
    Report(ReadAsigTable(m_, dm_, *this));
    AsignaClav(m_);
    // The lines are written back last, so that the table matches the model after the second
    // reading and AsignaClav.
    Report(WriteAsigTable(m_, dm_, *this));
}

// Adding a department twice is harmless: a key already in the index returns true without a new
// row. False means that the table is closed or the row could not be written.
bool DataFrameCore::AddDepartment(const std::string& dep)
{
    dbf::Cursor& d = dm_.TablaDepart;
    if (!d.Active())
        return false;
    // FindKey looks in the index that is set, so DEP has to be the current one before the search.
    if (d.IndexName() != "DEP")
        d.SetIndex("DEP");
    if (d.FindKey(dep))
        return true;
    RowWriter w(d);
    w.Append();
    w.Text("DEP", dep);
    w.Post();
    Report(w.Result("the department could not be added"));
    return w.ok();
}

void DataFrameCore::OpenMatIB()
{
    // Dropping the old cursor first means that matib_ is null whenever the file is absent or does
    // not open; it is filled only after Open has succeeded.
    matib_.reset();
    // A converter leaves it in the exchange folder; nothing is looked for
    // anywhere else.
    const std::string path = FindPathNoCase(dm_.ExchangeFolder + "/MatIB.dbf");
    if (path.empty())
        return;
    auto c = std::make_unique<dbf::Cursor>(dm_.Engine(), dm_.ExchangeFolder, "MatIB.dbf");
    if (!c->Open())
        return;
    c->SetIndex("ABREV");
    matib_ = std::move(c);
}

// Works once per frame. The flag is set before ShowPage, so a nested call would return at once.
void DataFrameCore::FirstShow()
{
    if (shown_)
        return;
    shown_ = true;
    ShowPage(page_);
    Changed();
}

void DataFrameCore::FormActivate()
{
    shownResources_ = &m_.Teachers;
    if (!textsTranslated_) {
        if (hooks.translateForm)
            hooks.translateForm();
        TranslateDataFrameTexts();
        textsTranslated_ = true;
    }
    view_.ShowDataPanels();
    view_.EnableGenerationCommands(true, m_.SolutionExists != 0);
    // The four pages with line grids are shown afresh; the cross table and department pages only
    // get their preference panel updated, and the rest need neither.
    switch (page_) {
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas:
    case DataPage::Asig:
        Call(hooks.updatePreferencePanel);
        ShowPage(page_);
        break;
    case DataPage::PGA:
    case DataPage::Depart:
        Call(hooks.updatePreferencePanel);
        break;
    default:
        break;
    }
    view_.AdjustErrorPane();
    Changed();
}

void DataFrameCore::FormDeactivate()
{
    if (!view_.UndockedSolutionOpen()) {
        // Leaving numbers the whole subject-line table; the page stays in
        // sight (the focus went to the side panel or another window), so the
        // lines of its teacher, group, room or connection are numbered from 1
        // again, as the page showed them, on the line that was current.
        dbf::Cursor& lines = dm_.TablaAsigEstruct;
        // True only when the page's own grid is active and the subject-line table is the current
        // one; otherwise there is no entity filter to put back.
        const bool entityLines = grid_ == PageInfo(page_).grid && &lines == current_;
        // The record number is taken before LeaveDataPage, which works on the same table and can
        // move the cursor.
        const int64_t line = entityLines && lines.Active() ? lines.RecNo() : -1;
        LeaveDataPage();
        // grid_ is tested again because leaving the page may have changed it.
        if (entityLines && grid_ == PageInfo(page_).grid) {
            FilterLinesToEntity();
            // The test for a negative number matters: -1 cast to uint32_t would ask for record
            // 4294967295.
            if (line >= 0 && lines.Active())
                lines.GotoRecNo(static_cast<uint32_t>(line));
        }
    }
    // Cleared even when the undocked solution is open; FormActivate points it at the teachers
    // again.
    shownResources_ = nullptr;
}

void DataFrameCore::FormClose()
{
    // Cleared before the page is left, so that errors recorded during the leave are still there
    // when the pane is adjusted.
    ClearErrorsTable();
    LeaveDataPage();
    view_.AdjustErrorPane();
}

// ---- Commands ------------------------------------------------------------------------------

void DataFrameCore::DisableEditCommands()
{
    commands_.DisableAll();
    Changed();
}

void DataFrameCore::SelectionChanged(int rows)
{
    // The subject-name grid keeps no selection; the department grid takes
    // line commands once the department lines can be read row by row.
    if (grid_ == DataGrid::NomAsg || grid_ == DataGrid::None ||
        (grid_ == DataGrid::AsigDepart && !hooks.readDepartmentRecord))
        rows = 0;
    // Zero rows are passed on too, so the commands are also updated when a selection ends.
    // SendToDepart is corrected afterwards, since this call may have enabled it.
    EnableForSelection(commands_, rows, current_ == &dm_.TablaAsigEstruct);
    // Only the rows of a subject-line grid are subject lines to send.
    if (current_ != &dm_.TablaAsig && current_ != &dm_.TablaAsigEstruct)
        commands_.Set(EditCommand::SendToDepart, false);
    Changed();
}

void DataFrameCore::LinesGridEntered()
{
    if (page_ == DataPage::Depart && !hooks.readDepartmentRecord)
        return;
    EnableForGridEntry(commands_, page_);
    Changed();
}

// Three cases, in this order. With line errors there is no filtering, and the function returns
// before Replicate and Search are enabled. With a combo filter applied the panel shows and the
// Filter command is off. Otherwise the command is on, and the panel shows unless the filter dialog
// is active.
void DataFrameCore::AsigGridEntered()
{
    using C = EditCommand;
    if (m_.SubjectLineErrors) {
        flags_.filterPanelVisible = false;
        commands_.Set(C::Filter, false);
        Changed();
        return;
    }
    if (ComboFilterApplied()) {
        flags_.filterPanelVisible = true;
        commands_.Set(C::Filter, false);
    } else {
        commands_.Set(C::Filter, true);
        flags_.filterPanelVisible = !filterDialogActive_;
    }
    commands_.Enable({C::Replicate, C::Search});
    Changed();
}

void DataFrameCore::AsigGridExited()
{
    // Search is left as it is; only the other two end with the grid.
    commands_.Disable({EditCommand::Filter, EditCommand::Replicate});
    Changed();
}

RecordPanelState DataFrameCore::PanelState(DataPage page) const
{
    RecordPanelState s;
    dbf::Cursor* t = nullptr;
    switch (page) {
    case DataPage::Profes: t = &dm_.TablaProf; break;
    case DataPage::Grupos: t = &dm_.TablaGrup; break;
    case DataPage::Aulas: t = &dm_.TablaAula; break;
    default: return s;
    }
    // RecNo is tested before the field is read, as an empty table has no current row. With "*" in
    // ABREV the teacher and room pages lose their edits, while the group page keeps them.
    // NoNuevosNomasgProfGrupAula closes the abbreviation alone.
    const bool pseudo = t->Active() && t->RecNo() >= 0 && FieldText(*t, "ABREV") == "*";
    // The pseudo row of the undetermined teachers or rooms is no record.
    s.editsEnabled = !pseudo || page == DataPage::Grupos;
    s.abbreviationEnabled = s.editsEnabled && !m_.NoNuevosNomasgProfGrupAula;
    return s;
}

// ---- Services -------------------------------------------------------------------------------

dbf::Cursor& DataFrameCore::TableOfGrid(DataGrid g)
{
    // An unknown table name falls back to the subject names, so callers get a valid reference in
    // every case.
    dbf::Cursor* c = dm_.TableByName(GridInfo(g).table);
    return c ? *c : dm_.TablaNomAsg;
}

DataTab DataFrameCore::ActiveTab()
{
    switch (page_) {
    case DataPage::Profes: return DataTab::Profes;
    case DataPage::Grupos: return DataTab::Grupos;
    case DataPage::Aulas: return DataTab::Aulas;
    case DataPage::Conex: return DataTab::Conex;
    default: return DataTab::Other;
    }
}

bool DataFrameCore::ConnectionShownFlexible() const
{
    dbf::Cursor& c = dm_.TablaConex;
    if (page_ != DataPage::Conex || !c.Active() || c.RecNo() < 0)
        return false;
    // ABREV holds the connection's number, which is used directly as an index: "12" reads
    // Connections[12]. Entry 0 is not accepted, and with 20 entries the highest number accepted is
    // 19.
    const int32_t n = LeadingNumber(FieldText(c, "ABREV"));
    return n >= 1 && n < static_cast<int32_t>(m_.Connections.size()) && m_.Connections[static_cast<size_t>(n)].kind != 0;
}

void DataFrameCore::RefreshPreferencePanel()
{
    // While tables are being loaded or checked their rows are in transit, so the refresh is
    // skipped and not queued.
    if (dm_.LoadingTables || dm_.CheckingTables)
        return;
    Call(hooks.refreshPreferencePanel);
}

// Cut, Copy and Delete need a line in the current cell, but Paste depends on the clipboard alone,
// so it is also offered on an empty cell. Off the cross table page the commands belong to another
// grid and are left alone, while the hook still runs.
void DataFrameCore::CrossTableChanged()
{
    if (page_ == DataPage::PGA) {
        const bool line = cross_->CurrentLine() != kNone;
        commands_.Set(EditCommand::Cut, line);
        commands_.Set(EditCommand::Copy, line);
        commands_.Set(EditCommand::Delete, line);
        commands_.Set(EditCommand::Paste, cross_->ClipboardHoldsLine());
    }
    Call(hooks.crossTableChanged);
    if (page_ == DataPage::PGA)
        RefreshPreferencePanel();
    Changed();
}

void DataFrameCore::ShowConnectionsGrid(bool show)
{
    flags_.conexGridEnabled = show;
    Changed();
}

void DataFrameCore::SaveAndClearLineFilterDialog() { Call(hooks.saveAndClearFilterDialog); }

void DataFrameCore::RestoreLineFilterDialog() { Call(hooks.restoreFilterDialog); }

void DataFrameCore::BindLineLookups() { Call(hooks.bindLineLookups); }

void DataFrameCore::SetRowNumber(RowNumberTable t, int32_t slot, int32_t row)
{
    checks_.positions.Set(WorkingTableOf(t), slot, row);
}

// The zw:: is needed: inside the class the plain name finds this member, which hides the free
// function.
void DataFrameCore::CheckSubjectNames(Model& m) { zw::CheckSubjectNames(m, checks_); }

void DataFrameCore::CheckGroupsTeachersRooms(Model& m, std::string_view kind)
{
    zw::CheckGroupsTeachersRooms(m, checks_, kind, -1);
}

void DataFrameCore::CheckTeacherAssignments(Model& m) { zw::CheckTeacherAssignments(m, checks_); }

void DataFrameCore::AddMissingAsigProfRows(Model& m) { zw::AddMissingAsigProfRows(m); }

void DataFrameCore::ClearErrorsTable() { zw::ClearErrorsTable(m_, checks_); }

void DataFrameCore::HideSidePanels(unsigned panels)
{
    if (hooks.hideSidePanels)
        hooks.hideSidePanels(panels);
}

// ---- Row changes -------------------------------------------------------------------------------

void DataFrameCore::KeepUsedActivity()
{
    dbf::Cursor& t = dm_.TablaNomAsg;
    if (dm_.LoadingTables || dm_.CheckingTables || !t.Active() || t.RecNo() < 0 || FieldInteger(t, "ACTIV") != 0)
        return;
    // The model still holds the mark from before the post, and comparing it with the row's 0 is
    // what shows that the user has just removed it. Once the row has been read into the model this
    // can no longer be told.
    const int32_t id = FieldInteger(t, "ID");
    const SubjectName* name = IsRealIndex(id) ? SubjectNameAt(m_, id) : nullptr;
    // Only a mark the user has just taken away.
    if (!name || name->ACTIV == 0)
        return;
    const int32_t lines = SubjectLinesInUse(m_);
    bool used = false;
    for (int32_t i = 0; i < lines && !used; ++i) {
        const SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        // Free slots are skipped, because a freed line may still carry an old activity number.
        used = a.id != kNone && a.activity == id;
    }
    if (!used)
        return;
    {
        // The Post below fires this table's AfterPost again. With LoadingTables raised, the nested
        // call returns at the top of this function and DefaultDataChange ignores the row. The
        // block ends before the message, so the flag is down while the dialog is open.
        ScopedFlag loading(dm_.LoadingTables);
        RowWriter w(t);
        w.Edit();
        w.Number("ACTIV", 1);
        w.Post();
        Report(w.Result("the activity mark could not be kept"));
    }
    m_.host->ShowMessage("Actividad usada, no se puede desactivar", CaptionAtencion(*m_.host), MessageButtons::Ok,
                         MessageIcon::Warning);
}

void DataFrameCore::DataChanged(const DataChange& change)
{
    // An installed hook replaces the default handling entirely: it then has to bring the row into
    // the model itself.
    if (hooks.dataChange)
        hooks.dataChange(change);
    else
        DefaultDataChange(change);
}

void DataFrameCore::DefaultDataChange(const DataChange& change)
{
    // Posts made while loading, checking, reading or filling a new record come from the program;
    // reading them back could overwrite model slots with half-finished rows.
    if (dm_.LoadingTables || dm_.CheckingTables || dm_.NewRecordSlot >= 0 || reading_)
        return;
    if (change.kind == DataChangeKind::Moved) {
        // Only the table of the page in sight matters: a move in the teachers' table while the
        // groups page is open changes nothing on screen.
        const bool entityMoved =
            (change.source == DataSource::Prof && page_ == DataPage::Profes) ||
            (change.source == DataSource::Grup && page_ == DataPage::Grupos) ||
            (change.source == DataSource::Aula && page_ == DataPage::Aulas) ||
            (change.source == DataSource::Conex && page_ == DataPage::Conex);
        if (entityMoved && grid_ == PageInfo(page_).grid) {
            FilterLinesToEntity();
            RefreshPreferencePanel();
            if (change.source == DataSource::Prof)
                Call(hooks.showTeacherSubjectSummary);
            Changed();
        }
        return;
    }

    // A posted row reaches its model slot.
    auto rowId = [](dbf::Cursor& c) { return c.Active() && c.RecNo() >= 0 ? FieldInteger(c, "ID") : -1; };
    switch (change.source) {
    case DataSource::NomAsg:
        ReadNomAsgRecord(m_, dm_, *this, rowId(dm_.TablaNomAsg));
        break;
    case DataSource::Prof:
        ReadProfRecord(m_, dm_, *this, rowId(dm_.TablaProf));
        break;
    case DataSource::Grup:
        ReadGrupRecord(m_, dm_, *this, rowId(dm_.TablaGrup));
        break;
    case DataSource::Aula:
        ReadAulaRecord(m_, dm_, *this, rowId(dm_.TablaAula));
        break;
    case DataSource::Asig:
    case DataSource::AsigEstruct: {
        dbf::Cursor& t = change.source == DataSource::Asig ? dm_.TablaAsig : dm_.TablaAsigEstruct;
        // Both line tables share ReadAsigRecord, which works through current_. It is pointed at
        // the posted table for this one call and then put back, so the active grid keeps its
        // table.
        dbf::Cursor* saved = current_;
        current_ = &t;
        ReadAsigRecord(m_, dm_, *this, rowId(t));
        current_ = saved;
        dm_.EditsPendingRebuild = 1;
        break;
    }
    case DataSource::AsigProf:
        ReadAsigProfRecord(m_, dm_, *this, rowId(dm_.TablaAsigProf));
        dm_.EditsPendingRebuild = 1;
        break;
    case DataSource::Conex:
    case DataSource::AsigDepart:
        // Returns and does not break, so that these two sources set neither DataModified nor
        // EditsPendingCheck.
        return;
    }
    m_.DataModified = 1;
    dm_.EditsPendingCheck = 1;
}

// Hooks are optional, and calling an empty std::function throws, so an unset one is skipped.
void DataFrameCore::Call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace zw
