/*
 * Runs the department page of the data window: it shows the lines and teachers of one department
 * at a time and moves those lines between their table, the model, the subject lines and an
 * exchange folder. A posted edit travels from the table through the row-change hook into the
 * model, and then into the totals shown. Creating subject lines starts by reading the table into
 * the model, while filing subject lines flushes the table, works on the model and writes the table
 * back. The slot numbering in numbers_ is shared by these steps, and the Validating flag silences
 * this class's change handlers while a page is being set up.
 */
#include "dataentry/departments.h"

#include <filesystem>
#include <system_error>

#include "dataentry/depart_exchange.h"
#include "dataentry/depart_subject_lines.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "tables/copy_common.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The warnings of the department exchange carry this caption, untranslated.
std::string AttentionCaption() { return Utf8ToCp1252("Atención"); }

// Each entry gets its line break in front, so the result can follow a heading directly: {"a", "b"}
// gives "\na\nb", and an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "\n" + l;
    return out;
}

} // namespace

// The core's row-change hook while the planning lives: whatever handled the
// changes before, then the department lines' own handling.
struct DepartmentPlanning::ChangeForwarder {
    // Besides reaching the planning, this pointer lets the destructor recognise the forwarder that
    // this very object installed.
    DepartmentPlanning* owner;
    void operator()(const DataChange& change) const
    {
        // The forwarder occupies the core's only row-change hook, so with no earlier handler the
        // core's default handling has to be called from here, or it would not run at all.
        if (owner->previousDataChange_)
            owner->previousDataChange_(change);
        else
            owner->core_.DefaultDataChange(change);
        if (change.source == DataSource::AsigDepart)
            owner->DataSourceAsigDepartDataChange(change.kind);
    }
};

// The hooks capture this, so the object must stay at one address and be destroyed before the core,
// which the destructor still uses.
DepartmentPlanning::DepartmentPlanning(DataFrameCore& core, DepartmentView& view)
    : core_(core), view_(view), numbers_(NewDepartmentLineNumbers())
{
    DataFrameHooks& h = core_.hooks;
    h.showDepartTab = [this] { TabDepartShow(); };
    h.writeDepartmentLines = [this] { WriteAsigDepartTable(); };
    h.readDepartmentLines = [this] { ReadAsigDepartTable(); };
    h.readDepartmentRecord = [this](int32_t slot) { ReadAsigDepartRecord(slot); };
    // The earlier handler is saved before the hook is overwritten. In the opposite order the
    // forwarder would find itself as the previous handler and call itself without end.
    previousDataChange_ = h.dataChange;
    h.dataChange = ChangeForwarder{this};
    core_.Commands().SetHandler(EditCommand::SendToDepart, [this] { MEnviaraDepartClick(); });
    departListener_ = core_.dataMod().TablaDepart.AddListener([this](const dbf::Notification& n) {
        if (n.kind == dbf::Notification::Kind::RowMoved)
            DataSourceDepartDataChange();
    });
    // What an export stopped by the end of the program left is put right.
    RecoverDepartExchangeFolder(DepartExchangeFolder(core_.dataMod()));
}

// The four table hooks and the command handler are cleared, not put back to an earlier value; only
// the row-change hook has a saved predecessor.
DepartmentPlanning::~DepartmentPlanning()
{
    core_.dataMod().TablaDepart.RemoveListener(departListener_);
    DataFrameHooks& h = core_.hooks;
    h.showDepartTab = nullptr;
    h.writeDepartmentLines = nullptr;
    h.readDepartmentLines = nullptr;
    h.readDepartmentRecord = nullptr;
    // Given back only while it is still ours (the handlers installed before
    // may have given back theirs already).
    if (const ChangeForwarder* f = h.dataChange.target<ChangeForwarder>(); f && f->owner == this)
        h.dataChange = previousDataChange_;
    core_.Commands().SetHandler(EditCommand::SendToDepart, nullptr);
}

// The handlers below use this to ignore table changes made while another page is in front.
bool DepartmentPlanning::OnPage() const { return core_.CurrentGrid() == DataGrid::AsigDepart; }

void DepartmentPlanning::Warn(const std::string& text)
{
    core_.model().host->ShowMessage(text, AttentionCaption(), MessageButtons::Ok, MessageIcon::Warning);
}

void DepartmentPlanning::Notice(const std::string& text)
{
    Host& h = *core_.model().host;
    h.ShowMessage(text, CaptionInformacion(h), MessageButtons::Ok, MessageIcon::Information);
}

// ---- The tab ---------------------------------------------------------------------------------

void DepartmentPlanning::TabDepartShow()
{
    DataMod& dm = core_.dataMod();
    dbf::Cursor& departs = dm.TablaDepart;
    // The departments table holds at least the department "-".
    if (!departs.Active())
        core_.Report(departs.Open());
    // Without a row there would be no current department to filter by, so the placeholder is added
    // before anything else is shown.
    if (departs.Active() && departs.IsEmpty()) {
        RowWriter w(departs);
        w.Append();
        w.Text("DEP", "-");
        w.Post();
        core_.Report(w.Result("the department \"-\" could not be added"));
    }
    core_.DisableEditCommands();
    if (core_.hooks.hideSidePanels)
        core_.hooks.hideSidePanels(kAllSidePanels);
    view_.SetCurrentColumn("NHORAS");

    // From here to the end, the cursor moves below do not reach ShowDepartment through the
    // departments listener. It runs once, from the last line, when the final department is
    // current.
    ScopedFlag validating(dm.Validating);
    dbf::Cursor& lines = dm.TablaAsigDepart;
    if (!lines.Active())
        core_.Report(lines.Open());
    if (!departs.Active())
        core_.Report(departs.Open());
    core_.SetCurrentTable(&lines);
    lines.First();
    // A real department first, when there is one.
    departs.First();
    // Only the first row is tested. With "-" followed by "HIST" the cursor moves on to "HIST";
    // with "-" alone it stays there.
    if (departs.Active() && FieldText(departs, "DEP") == "-" && departs.RecordCount() > 1)
        departs.Next();
    ShowDepartment();
}

// Follows the cursor of the departments table. Moves made during a bulk load, under Validating or
// for another page are ignored, as is an empty table.
void DepartmentPlanning::DataSourceDepartDataChange()
{
    DataMod& dm = core_.dataMod();
    if (dm.BulkLoad || dm.Validating || !OnPage() || !dm.TablaDepart.Active() || dm.TablaDepart.IsEmpty())
        return;
    ShowDepartment();
}

// Switches both tables to the current department. The lines are filtered and sorted before their
// rows are renumbered, and the teachers are filtered before the totals are worked out.
void DepartmentPlanning::ShowDepartment()
{
    DataMod& dm = core_.dataMod();
    dbf::Cursor& lines = dm.TablaAsigDepart;
    const std::string department = CurrentDepartment(dm);
    if (lines.Active()) {
        // A pending edit belongs to the department being left, so it is written before the filter
        // changes. A failure is reported, but the switch still goes ahead.
        if (!lines.FlushBuffers())
            core_.Report(lines.LastResult());
        core_.Report(FilterToDepartment(lines, department));
        core_.Report(lines.SetIndex(core_.SortOrder(SortSlot::Depart)));
        core_.RenumberRows();
    }
    dbf::Cursor& teachers = dm.TablaProfList;
    if (!teachers.Active())
        core_.Report(teachers.Open());
    core_.Report(FilterToDepartment(teachers, department));
    teachers.First();
    UpdateDepartTotals();
    // An empty department gets a first line at once (its new-row handling
    // takes a free slot and posts it).
    if (lines.Active() && lines.IsEmpty())
        core_.WriteWithoutChange([&lines] { lines.Append(); });
}

// Brings a posted department line into the model. The record is read before the totals are
// updated, because they are computed from the model as well as the tables.
void DepartmentPlanning::DataSourceAsigDepartDataChange(DataChangeKind kind)
{
    DataMod& dm = core_.dataMod();
    if (kind != DataChangeKind::Posted || dm.BulkLoad || dm.Validating || !OnPage())
        return;
    // The empty line a department opens with holds no data yet.
    if (!core_.WritingWithoutChange())
        core_.model().DataModified = 1;
    // These two are set for the empty first line too; only DataModified makes the distinction.
    dm.EditsPendingRebuild = 1;
    dm.EditsPendingCheck = 1;
    dbf::Cursor& lines = dm.TablaAsigDepart;
    // The ID field holds the line's slot in the model, and it can only be read while the cursor
    // stands on a row.
    if (lines.Active() && lines.RecNo() >= 0)
        ReadAsigDepartRecord(FieldInteger(lines, "ID"));
    // The grid stores each cell as it is left: the totals follow at once.
    UpdateDepartTotals();
}

// Gives an empty department its first line when the grid is entered. The Browse test prevents a
// second append while a row is already being inserted.
void DepartmentPlanning::DBGridAsigDepartEnter()
{
    dbf::Cursor& lines = core_.dataMod().TablaAsigDepart;
    if (OnPage() && lines.Active() && lines.IsEmpty() && lines.State() == dbf::CursorState::Browse)
        core_.WriteWithoutChange([&lines] { lines.Append(); });
}

void DepartmentPlanning::DBGridAsigDepartExit()
{
    // With no grid current, the selection and the commands are left as they are.
    if (core_.CurrentGrid() == DataGrid::None)
        return;
    view_.ClearSelection();
    core_.Commands().Disable({EditCommand::Paste, EditCommand::Recover});
    core_.SelectionChanged(0); // cut, copy and send to departments with them
}

void DepartmentPlanning::UpdateDepartTotals()
{
    dbf::Result failure;
    // The qualifier is needed because the member of the same name hides the free function. The
    // totals are shown even when a failure was reported.
    const DepartTotals totals = zw::UpdateDepartTotals(core_.model(), core_.dataMod(), &failure);
    core_.Report(failure);
    view_.ShowTotals(totals);
}

void DepartmentPlanning::Mark(bool on)
{
    core_.Report(SetDepartmentMarks(core_.model(), core_.dataMod(), on, numbers_));
}

// ---- The model and AsigDepart.DBF ------------------------------------------------------------------

void DepartmentPlanning::WriteAsigDepartTable()
{
    core_.Report(zw::WriteAsigDepartTable(core_.model(), core_.dataMod(), numbers_));
}

void DepartmentPlanning::ReadAsigDepartTable()
{
    core_.Report(zw::ReadAsigDepartTable(core_.model(), core_.dataMod(), numbers_));
    core_.AdjustErrorPane();
}

void DepartmentPlanning::ReadAsigDepartRecord(int32_t id)
{
    zw::ReadAsigDepartRecord(core_.model(), core_.dataMod().TablaAsigDepart, id, numbers_);
}

// Shows the page again after the whole table was written. Validating keeps a first line appended
// for an empty department from being taken by this class as a user's edit, so the change flags
// stay as the caller left them.
void DepartmentPlanning::LinesRewritten()
{
    if (!OnPage())
        return;
    ScopedFlag validating(core_.dataMod().Validating);
    ShowDepartment();
}

// ---- Subject lines ------------------------------------------------------------------------------------

void DepartmentPlanning::BCrearAsignaturasClick()
{
    Model& m = core_.model();
    DataMod& dm = core_.dataMod();
    Host& h = *m.host;
    // The checks work on the model's lines, so the table is read into it first. If that fails,
    // nothing is created from outdated lines.
    if (dbf::Result r = zw::ReadAsigDepartTable(m, dm, numbers_); !r) {
        core_.Report(r);
        return;
    }
    const CreateSubjectLinesResult result = CreateSubjectLines(m, core_.Checks(), CurrentDepartment(dm), numbers_);
    using Outcome = CreateSubjectLinesResult::Outcome;
    // The first two outcomes end without a message: either no line gave a subject line, or the
    // findings are already in the errors table.
    switch (result.outcome) {
    case Outcome::NothingToDo:
    case Outcome::Findings:
        return;
    case Outcome::NoRoom:
        Warn(FormattedMessage(h, "SErrDepartSinSitio",
                              "Los datos no tienen sitio para %d líneas de asignaturas y %d filas de profesores "
                              "de asignaturas más. No se ha creado ninguna.",
                              result.linesWithoutRoom, result.rowsWithoutRoom));
        return;
    case Outcome::Stored:
        break;
    }
    // Only the Stored outcome gets here. The flags are set before the tables are written, so they
    // stand even if a write fails, since the model has changed by then.
    m.DataModified = 1;
    dm.EditsPendingCheck = 1;
    dm.EditsPendingRebuild = 1;
    // Both tables are written before either result is looked at, so one failure does not hide the
    // other. The closing notice needs both to succeed.
    const dbf::Result lines = WriteAsigTable(m, dm, core_);
    const dbf::Result rows = WriteAsigProfTable(m, dm, core_);
    core_.Report(lines);
    core_.Report(rows);
    if (lines && rows)
        Notice(MessageText(h, "SProcesoFin", "Proceso terminado"));
}

// An empty department selects the rebuild by teachers: the current department then serves as the
// filter, and no selection is needed.
void DepartmentPlanning::BReconstruirDepartClick() { FileSubjectLines({}, {}); }

void DepartmentPlanning::MEnviaraDepartClick()
{
    if (!view_.ChooseDepartment())
        return;
    // The choice is read back from the current row of the departments table, so this must come
    // after the dialog.
    const std::string department = CurrentDepartment(core_.dataMod());
    // An empty name would turn the request into a rebuild by teachers, so it stops here.
    if (department.empty())
        return;
    // Without a current grid the list of ids is empty, and as the department is named, no subject
    // line is filed.
    FileSubjectLines(department, core_.CurrentGrid() != DataGrid::None ? view_.SelectedIds() : std::vector<int32_t>{});
}

// Serves both commands. With a department, the selected ids are filed under it; without one, the
// lines of the current department's teachers are gathered.
void DepartmentPlanning::FileSubjectLines(const std::string& department, const std::vector<int32_t>& selected)
{
    DataMod& dm = core_.dataMod();
    // The table is written again from the model further down, so a line still being edited must be
    // posted first. If it cannot be, nothing is filed.
    if (dm.TablaAsigDepart.Active() && !dm.TablaAsigDepart.FlushBuffers()) {
        core_.Report(dm.TablaAsigDepart.LastResult());
        return;
    }
    // Just one of the two names is used: an empty department with "HIST" current gives the filter
    // "HIST", while the department "MAT" leaves the filter empty.
    const std::string filter = department.empty() ? CurrentDepartment(dm) : std::string();
    const RebuildResult result = RebuildDepartLines(core_.model(), department, filter, selected, numbers_);
    // Lines that could not be filed do not count as a change by themselves.
    if (result.added || result.extended) {
        core_.model().DataModified = 1;
        dm.EditsPendingCheck = 1;
    }
    WriteAsigDepartTable();
    LinesRewritten();
    if (result.notFiled)
        Warn(FormattedMessage(*core_.model().host, "SDepartNoIncluidas",
                              "%d líneas de asignaturas no se han podido incluir en las líneas del departamento "
                              "(no queda sitio en los datos o en las letras de los grupos).",
                              result.notFiled));
}

// ---- The exchange with ZentasDep ------------------------------------------------------------------------

void DepartmentPlanning::BExportarDepartClick()
{
    // Exports in two stages: the tables are written to the exchange folder, then copied to the
    // folder the user picks. Cancelling the choice ends the export but leaves the tables of the
    // first stage written.
    Model& m = core_.model();
    DataMod& dm = core_.dataMod();
    Host& h = *m.host;
    core_.ClearErrorsTable();
    core_.AdjustErrorPane();
    std::vector<LeftStaging> left;
    const dbf::Result written = WriteDepartExchangeTables(m, dm, CurrentDepartment(dm), &left);
    if (!written)
        Warn(MessageText(h, "SErrExpDepart", "No se han podido escribir las tablas de intercambio del departamento:") +
             "\n" + written.message());
    // A folder the export had to leave is named once, whatever its outcome.
    if (!left.empty())
        Warn(LeftStagingText(h, left));
    if (!written)
        return;
    const std::optional<std::string> target = view_.ChooseFolder(h.Translate("SSelecDestino", "Seleccione un destino"));
    if (!target)
        return;
    const std::string folder = DepartExchangeFolder(dm);
    if (SameFolder(*target, folder)) {
        Warn(MessageText(h, "SNoExpCarpeta", "No se puede exportar a esta carpeta."));
        return;
    }
    // The copy's outcome is kept outside the block so that the folder is released before the
    // messages below wait for the user.
    FolderCopy copy;
    {
        const HeldDepartExchangeFolder held(folder, h);   // one whole set goes out
        if (held.busy()) {
            Warn(ExchangeFolderBusy(h, folder).message());
            return;
        }
        copy = CopyFolderFiles(folder, *target, false, true);
        left = held.left();
    }
    if (!left.empty())
        Warn(LeftStagingText(h, left));
    if (!copy.failures.empty()) {
        Warn(MessageText(h, "SErrCopiaDepart", "No se han podido copiar estos archivos:") + Joined(copy.failures));
        return;
    }
    Notice(MessageText(h, "SProcesoFin", "Proceso terminado"));
}

void DepartmentPlanning::BImportarDepartClick()
{
    Model& m = core_.model();
    DataMod& dm = core_.dataMod();
    Host& h = *m.host;
    core_.ClearErrorsTable();
    core_.AdjustErrorPane();
    const std::optional<std::string> source = view_.ChooseFolder(h.Translate("SSelecOrigen", "Seleccione un origen"));
    if (!source)
        return;
    const std::string folder = DepartExchangeFolder(dm);
    if (SameFolder(*source, folder)) {
        Warn(MessageText(h, "SNoImpCarpeta", "No se puede importar desde esta carpeta."));
        return;
    }
    // The name is matched whatever its case. A source without this table is refused before the
    // exchange folder is held or overwritten.
    if (FileInFolderNoCase(*source, "AsigDeProf.dbf").empty()) {
        Warn(MessageText(h, "SNoDatosImport", "No hay datos para importar"));
        return;
    }
    // The tables come in and are read while the folder is held (what a
    // stopped export left put right first): the import reads the set it
    // copied, whole, whatever other programs export meanwhile.
    FolderCopy copy;
    DepartImport result;
    dbf::Result read;
    std::vector<LeftStaging> left;
    {
        const HeldDepartExchangeFolder held(folder, h);
        if (held.busy()) {
            Warn(ExchangeFolderBusy(h, folder).message());
            return;
        }
        left = held.left();
        copy = CopyIntoDepartExchangeFolder(*source, held);
        // The tables are read only when each file arrived; otherwise new tables could be read
        // together with ones left from an earlier exchange. After a failed copy, the check below
        // returns before the unused read result is looked at.
        if (copy.failures.empty())
            read = ReadDepartExchangeTables(m, dm, CurrentDepartment(dm), numbers_, &result, held);
    }
    if (!left.empty())
        Warn(LeftStagingText(h, left));
    if (!copy.failures.empty()) {
        Warn(MessageText(h, "SErrCopiaDepart", "No se han podido copiar estos archivos:") + Joined(copy.failures));
        return;
    }
    if (!read) {
        Warn(read.message());
        return;
    }
    core_.RefreshPreferencePanel();
    if (OnPage())
        UpdateDepartTotals();
    // A successful read can still find nothing for the current department, and zero matches then
    // gives a warning in place of the closing notice.
    if (result.matches == 0)
        Warn(MessageText(h, "SNoDatosDepart", "No hay datos de este departamento."));
    else
        Notice(MessageText(h, "SProcesoFin", "Proceso terminado"));
}

} // namespace zw
