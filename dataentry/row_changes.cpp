/*
 * Carries row moves and posts from the working tables into the model, and renamed abbreviations
 * from the model back into the tables that repeat them. BeforePost hooks run first, while the
 * model slot still holds the stored abbreviation, so a new one can be compared and refused.
 * Accepted posts and row moves then reach DataChanged, which marks the data as modified and passes
 * the change to its source's handler. A rename rereads the record, corrects its copies in the
 * model and rewrites the affected tables from there. The handlers share the data module's state
 * words: BulkLoad, Validating and InsertingSlot hold them back, and Reordering cuts a resource
 * change short.
 */
#include "dataentry/row_changes.h"

#include <algorithm>
#include <cstdio>

#include "dataentry/line_filters.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The kind's position in lastRow_. A room leaves the switch and takes the final return, which also
// gives every path a value.
size_t KindIndex(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return 0;
    case ResourceKind::Group: return 1;
    case ResourceKind::Room: break;
    }
    return 2;
}

DataPage PageOf(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return DataPage::Profes;
    case ResourceKind::Group: return DataPage::Grupos;
    case ResourceKind::Room: break;
    }
    return DataPage::Aulas;
}

// The cursor stands on a row: while a post is heard, that is the posted row,
// even when the filter no longer shows it (and shows no other).
bool HasRow(dbf::Cursor& t) { return t.Active() && t.RecNo() >= 0; }

// The record slots of a resource table a loop may visit.
int32_t InUse(const ResourceTable& table)
{
    // Count is bounded by both the table's limit and the records really held, so a loop cannot
    // index past either. With a count of 50, a limit of 40 and 45 records the result is 40; a
    // negative count gives 0.
    return std::clamp<int32_t>(table.Count, 0,
                               std::min<int32_t>(table.Limit(), static_cast<int32_t>(table.Records().size())));
}

// The text of an ABREV field as the tables hold it, without blanks round it.
std::string Trimmed(std::string text)
{
    // Used on the typed text before it is compared with stored abbreviations, so that blanks round
    // it do not pass for a rename.
    TrimRight(text);
    TrimLeft(text);
    return text;
}

// Copies `to` into a text field that holds `from`, exactly; true when it did.
template <size_t N>
bool Rename(char (&field)[N], std::string_view from, std::string_view to)
{
    // An empty `from` would match every unused slot and write the new abbreviation into it.
    if (from.empty() || TextOf(field) != from)
        return false;
    CopyText(field, to);
    return true;
}

// Sets a text field to `to` unless it holds it already; true when it changed.
template <size_t N>
bool SetIfDifferent(char (&field)[N], std::string_view to)
{
    // The result feeds the callers' flags, so a table is rewritten only when a record really
    // changed.
    if (TextOf(field) == to)
        return false;
    CopyText(field, to);
    return true;
}

} // namespace

// ---- Installation -----------------------------------------------------------------------

RowChangeHandlers::RowChangeHandlers(DataFrameCore& core, RowChangeView& view)
    : core_(core), view_(view), m_(core.model()), dm_(core.dataMod())
{
    // The earlier hooks are kept for the destructor to give back. They are replaced, not chained:
    // DataChanged does not call the previous one, whereas the BeforePost hooks below do.
    previousDataChange_ = core_.hooks.dataChange;
    previousSummary_ = core_.hooks.showTeacherSubjectSummary;
    core_.hooks.dataChange = [this](const DataChange& c) { DataChanged(c); };
    core_.hooks.showTeacherSubjectSummary = [this] { ShowTeacherSubjectSummary(); };

    // The position in this array decides the case taken in the switch below and the slot in
    // previousBeforePost_. A change of order must be made in all of them and in the destructor.
    dbf::Cursor* tables[4] = {&dm_.TablaNomAsg, &dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula};
    for (size_t i = 0; i < 4; ++i) {
        previousBeforePost_[i] = tables[i]->BeforePost;
        // Captured by value, so the hook works from its own copy and not from the member array.
        auto previous = previousBeforePost_[i];
        tables[i]->BeforePost = [this, i, previous](dbf::Cursor& c) {
            // The earlier hook has the first word; when it refuses, the post ends before the
            // checks of this class can show a message or add a department.
            if (previous && !previous(c))
                return false;
            switch (i) {
            case 0: return BeforePostNomAsg(c);
            case 1: return BeforePostResource(ResourceKind::Teacher, c);
            case 2: return BeforePostResource(ResourceKind::Group, c);
            default: return BeforePostResource(ResourceKind::Room, c);
            }
        };
    }
}

RowChangeHandlers::~RowChangeHandlers()
{
    // Same order as in the constructor, so each saved hook returns to its own table. The installed
    // lambdas hold `this` and must be gone before the object is.
    dbf::Cursor* tables[4] = {&dm_.TablaNomAsg, &dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula};
    for (size_t i = 0; i < 4; ++i)
        tables[i]->BeforePost = previousBeforePost_[i];
    core_.hooks.dataChange = previousDataChange_;
    core_.hooks.showTeacherSubjectSummary = previousSummary_;
}

// True while the row handlers must keep out because the program itself is moving or writing rows.
// InsertingSlot counts from 0, so slot 0 already means an insertion is under way and a negative
// value means none.
bool RowChangeHandlers::Idle() const
{
    return dm_.BulkLoad != 0 || dm_.Validating != 0 || dm_.InsertingSlot >= 0;
}

void RowChangeHandlers::DataChanged(const DataChange& change)
{
    // A row the user posted is a change of the data, whichever table it is
    // in; a row the frame writes on its own (a department's empty opening
    // line) is not.
    if (change.kind == DataChangeKind::Posted && dm_.BulkLoad == 0 && dm_.Validating == 0
        && !core_.WritingWithoutChange()) {
        m_.DataModified = 1;
        dm_.EditsPendingCheck = 1;
    }
    // Moves are dispatched as well as posts, and each handler decides what concerns it. Department
    // lines have no handler here, but their posts have been marked as modifications above.
    switch (change.source) {
    case DataSource::NomAsg: DataSourceNomAsgDataChange(change.kind); break;
    case DataSource::Prof: DataSourceProfDataChange(change.kind); break;
    case DataSource::Grup: DataSourceGrupDataChange(change.kind); break;
    case DataSource::Aula: DataSourceAulaDataChange(change.kind); break;
    case DataSource::Asig: DataSourceAsigDataChange(change.kind); break;
    case DataSource::AsigEstruct: DataSourceAsigEstructDataChange(change.kind); break;
    case DataSource::AsigProf: DataSourceAsigProfDataChange(change.kind); break;
    case DataSource::Conex: DataSourceConexDataChange(change.kind); break;
    case DataSource::AsigDepart: break;
    }
    // Called even when the handler returned early, for example during a bulk load.
    if (hooks.afterChange)
        hooks.afterChange(change);
}

// ---- Subject names ------------------------------------------------------------------------

void RowChangeHandlers::DataSourceNomAsgDataChange(DataChangeKind kind)
{
    if (Idle())
        return;
    dbf::Cursor& t = dm_.TablaNomAsg;
    if (kind == DataChangeKind::Posted && HasRow(t)) {
        m_.DataModified = 1;
        dm_.EditsPendingCheck = 1;
        // Only a post can have changed the abbreviation; a plain move goes straight on to the
        // colour panel.
        CarrySubjectNameRename(FieldInteger(t, "ID"));
    }
    if (core_.hooks.showNomAsgColorPanel)
        core_.hooks.showNomAsgColorPanel();
}

// Brings the copies of a subject name's abbreviation up to date. Records are found by id, so the
// old text is not needed: when name 7 changes from "MAT" to "MATE", each line whose subjectName is
// 7 gets "MATE" in ASIG, and a line that already holds it counts as unchanged.
void RowChangeHandlers::CarrySubjectNameRename(int32_t id)
{
    ReadNomAsgRecord(m_, dm_, core_, id);
    // The slot must carry the id asked for; an empty slot or one holding another id has nothing to
    // carry.
    const SubjectName* name = IsRealIndex(id) ? SubjectNameAt(m_, id) : nullptr;
    if (!name || name->id != id)
        return;
    const std::string abbreviation(TextOf(name->ABREV));

    bool lines = false;
    const int32_t count = SubjectLinesInUse(m_);
    for (int32_t i = 0; i < count; ++i) {
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone)
            continue;
        // The operator |= evaluates its right side even when the flag is already true, so later
        // records are still updated. A short-circuiting || would stop at the first change.
        if (a.subjectName == id)
            lines |= SetIfDifferent(a.ASIG, abbreviation);
        // A subject name taken as a line's activity is named there too.
        if (a.activity == id)
            lines |= SetIfDifferent(a.ACTIV, abbreviation);
    }
    // One write after the loop, since the whole lines table is written from the model.
    if (lines)
        core_.Report(WriteAsigTable(m_, dm_, core_));

    bool rows = false;
    const int32_t rowCount = SubjectTeacherRowsInUse(m_);
    for (int32_t i = 0; i < rowCount; ++i) {
        SubjectTeacherRow& r = m_.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.id != kNone && r.subjectName == id)
            rows |= SetIfDifferent(r.ASIG, abbreviation);
    }
    bool departments = false;
    const int32_t departCount = std::clamp<int32_t>(m_.DepartmentLineCount, 0,
                                                    static_cast<int32_t>(m_.DepartmentLines.size()));
    for (int32_t i = 0; i < departCount; ++i) {
        DepartmentLine& d = m_.DepartmentLines[static_cast<size_t>(i)];
        if (d.id != kNone && d.subjectName == id)
            departments |= SetIfDifferent(d.ASIG, abbreviation);
    }
    if (rows) {
        core_.Report(WriteAsigProfTable(m_, dm_, core_));
        AsignaClav(m_);
    }
    // The department lines are also written out when only subject-teacher rows changed.
    if ((rows || departments) && core_.hooks.writeDepartmentLines)
        core_.hooks.writeDepartmentLines();
}

// ---- Teachers, groups and rooms ---------------------------------------------------------

void RowChangeHandlers::ResourceDataChange(ResourceKind kind, DataChangeKind change)
{
    dbf::Cursor& t = ResourceCursor(dm_, kind);
    ResourceTable& records = ResourcesOf(m_, kind);
    // Only the table of the entity on the current page drives the lines and panels; a change in
    // another resource table ends here.
    if (core_.EntityRecords() != &records || core_.EntityTable() != &t || Idle())
        return;
    // A row still being inserted has not been posted, so there is no finished record to follow
    // yet.
    if (t.State() == dbf::CursorState::Insert)
        return;
    const bool row = HasRow(t);
    const int32_t id = row ? FieldInteger(t, "ID") : kNone;

    // The lines of the entity, numbered in the page's order.
    core_.FilterLinesToEntity();
    // While the rows are being reordered only the line filter follows; the solution frame, the
    // model and the record panel stay as they are.
    if (dm_.Reordering)
        return;

    // The solution frame follows, but never to the pseudo row of the
    // undetermined teachers or rooms.
    const std::string abbreviation = row ? FieldText(t, "ABREV") : std::string();
    if (row && !view_.UndockedSolutionOpen() && (abbreviation != "*" || kind == ResourceKind::Group)) {
        // Should following move the resource table, the change that comes back stops at the
        // Reordering check above instead of starting another round.
        ScopedFlag reordering(dm_.Reordering);
        view_.FollowInSolution();
    }
    AsignaClav(m_);

    if (change == DataChangeKind::Posted && row)
        CarryResourceRename(kind, id);
    // Asked again instead of relying on `row`, because the rename above may have rewritten and
    // renumbered tables in between.
    if (HasRow(t))
        RecordChange(kind, t);
}

// Reads a posted resource into the model and carries a new abbreviation to its copies. Copies tied
// to an id are set by that id; department teachers, tutors and a line's further rooms are matched
// by the old text, so these need a real rename.
void RowChangeHandlers::CarryResourceRename(ResourceKind kind, int32_t id)
{
    ResourceTable& records = ResourcesOf(m_, kind);
    m_.DataModified = 1;
    dm_.EditsPendingCheck = 1;
    // The id must lie within the table's limit and within the records held before it may be used
    // as an index.
    const bool real =
        IsRealIndex(id) && id < records.Limit() && static_cast<size_t>(id) < records.Records().size();
    // The old abbreviation has to be saved before ReadResourceRecord overwrites the slot. It stays
    // empty when the slot did not hold this id, as for a new record.
    const std::string before = real && records[static_cast<size_t>(id)].id == id
                                   ? std::string(TextOf(records[static_cast<size_t>(id)].ABREV))
                                   : std::string();
    bool lines = false, rows = false, departments = false, tutors = false;
    {
        // Held over the reading and all the writes, so that row changes they raise stop at Idle.
        ScopedFlag bulk(dm_.BulkLoad);
        ReadResourceRecord(m_, dm_, core_, kind, id);
        if (real && records[static_cast<size_t>(id)].id == id) {
            const std::string after(TextOf(records[static_cast<size_t>(id)].ABREV));
            // With no old text there is nothing to search for, so a new record does not count as
            // renamed.
            const bool renamed = !before.empty() && before != after;

            const int32_t count = SubjectLinesInUse(m_);
            for (int32_t i = 0; i < count; ++i) {
                SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
                if (a.id == kNone)
                    continue;
                switch (kind) {
                case ResourceKind::Teacher:
                    if (a.teacher == id)
                        lines |= SetIfDifferent(a.PROF, after);
                    break;
                case ResourceKind::Group:
                    if (a.group == id)
                        lines |= SetIfDifferent(a.GRUP, after);
                    break;
                case ResourceKind::Room:
                    // The line's room id goes with the first AULA entry. When room "B2" becomes
                    // "B3", a line whose id is another room but whose second entry is "B2" is
                    // caught by the text match below.
                    if (a.room == id)
                        lines |= SetIfDifferent(a.AULA[0], after);
                    // A line that names the room among others names it anew.
                    if (renamed)
                        for (auto& room : a.AULA)
                            lines |= Rename(room, before, after);
                    break;
                }
            }

            if (kind == ResourceKind::Teacher) {
                const int32_t rowCount = SubjectTeacherRowsInUse(m_);
                for (int32_t i = 0; i < rowCount; ++i) {
                    SubjectTeacherRow& r = m_.SubjectTeacherRows[static_cast<size_t>(i)];
                    if (r.id == kNone)
                        continue;
                    // The slots of `teachers` and PR run in parallel: the id in slot k decides
                    // whether the text in slot k is replaced.
                    for (int k = 0; k < 10; ++k)
                        if (r.teachers[k] == id)
                            rows |= SetIfDifferent(r.PR[k], after);
                }
                // Department lines and tutors are matched by the teacher's text here, hence the
                // need for the old abbreviation.
                if (renamed) {
                    const int32_t departCount = std::clamp<int32_t>(m_.DepartmentLineCount, 0,
                                                                    static_cast<int32_t>(m_.DepartmentLines.size()));
                    for (int32_t i = 0; i < departCount; ++i) {
                        DepartmentLine& d = m_.DepartmentLines[static_cast<size_t>(i)];
                        if (d.id == kNone)
                            continue;
                        for (int k = 0; k < 10; ++k)
                            departments |= Rename(d.PR[k], before, after);
                    }
                    const int32_t groups = InUse(m_.Groups);
                    for (int32_t g = 0; g < groups; ++g) {
                        Resource& group = m_.Groups[static_cast<size_t>(g)];
                        // The whole text must match: renaming "GAR" leaves a tutor "GARC" alone.
                        if (group.id != kNone && TextOf(group.TUTOR(), kTutorSize) == before) {
                            CopyText(group.TUTOR(), kTutorSize, after);
                            tutors = true;
                        }
                    }
                }
            }
        }

        if (lines) {
            core_.Report(WriteAsigTable(m_, dm_, core_));
            // If the page's current table is closed after the rewrite, it is opened again so that
            // the grid has rows to show.
            if (dbf::Cursor* current = core_.CurrentTable(); current && !current->Active())
                core_.Report(current->Open());
        }
        if (rows)
            core_.Report(WriteAsigProfTable(m_, dm_, core_));
        if ((rows || departments) && core_.hooks.writeDepartmentLines)
            core_.hooks.writeDepartmentLines();
        if (tutors)
            core_.Report(WriteGrupTable(m_, dm_, core_));
        // Run after the tables are written, and only if lines or subject-teacher rows changed.
        if (lines || rows)
            AsignaClav(m_);
    }
    // Runs after BulkLoad is released, and after every post of a resource, renamed or not.
    core_.RenumberRows();
}

// Updates the side panels when a different record becomes current. Callers guarantee a row, so
// RecNo is 0 or more and the initial -1 cannot match: the first record shown counts as a change.
// Changes that stay on the same row, such as posting an edit, end at the first check.
void RowChangeHandlers::RecordChange(ResourceKind kind, dbf::Cursor& t)
{
    int64_t& last = lastRow_[KindIndex(kind)];
    if (t.RecNo() == last)
        return;
    last = t.RecNo();
    if (kind != ResourceKind::Group) {
        // The pseudo row of the undetermined teachers or rooms has no
        // conditions of its own.
        if (FieldText(t, "ABREV") == "*") {
            if (core_.hooks.hideSidePanels)
                core_.hooks.hideSidePanels(kPreferencePanel);
        } else if (core_.hooks.showPreferenceEditor) {
            core_.hooks.showPreferenceEditor();
        }
    }
    if (hooks.linesGridExit)
        hooks.linesGridExit();
    core_.RefreshPreferencePanel();
    if (kind == ResourceKind::Teacher)
        ShowTeacherSubjectSummary();
    view_.RecordShown(PageOf(kind));
}

// ---- Subject lines ---------------------------------------------------------------------------

void RowChangeHandlers::LinesDataChange(DataSource source, DataChangeKind change)
{
    if (Idle())
        return;
    // The same lines are browsed through two cursors: TablaAsigEstruct on the teacher, group, room
    // and connection pages, TablaAsig on the line page.
    const bool structures = source == DataSource::AsigEstruct;
    dbf::Cursor& t = structures ? dm_.TablaAsigEstruct : dm_.TablaAsig;
    if (!t.Active() || t.State() == dbf::CursorState::Insert)
        return;
    const DataGrid g = core_.CurrentGrid();
    const bool mine = structures ? (g == DataGrid::AsigProf || g == DataGrid::AsigGrup || g == DataGrid::AsigAula ||
                                    g == DataGrid::Conex)
                                 : g == DataGrid::Asig;
    // Only a post in the grid the user is working in is taken up; the other cursor's changes and
    // plain moves are ignored.
    if (!mine || change != DataChangeKind::Posted || !HasRow(t) || core_.CurrentTable() != &t)
        return;

    const int32_t id = FieldInteger(t, "ID");
    m_.DataModified = 1;
    // A line's post asks for a rebuild as well as a check, unlike a renamed name or resource,
    // which asks for the check alone.
    dm_.EditsPendingRebuild = 1;
    dm_.EditsPendingCheck = 1;
    ReadAsigRecord(m_, dm_, core_, id);
    // Must follow ReadAsigRecord, because the name is looked up through the subject id in the slot
    // just read.
    RefreshSubjectName(t, id);

    dbf::Cursor& conex = dm_.TablaConex;
    // Without connections there is nothing to build anew, so the edit ends with the model slot and
    // the name.
    if (!conex.Active() || conex.IsEmpty())
        return;
    // A line edited on the connection page has its connection built anew
    // from its lines; elsewhere the build keeps the arrangements it can.
    int32_t rebuild = kNone;
    if (g == DataGrid::Conex && conex.RecNo() >= 0) {
        // An abbreviation that yields 12 has connection 12 rebuilt; one that yields 0 or 1000
        // leaves `rebuild` at kNone.
        const int32_t n = LeadingNumber(FieldText(conex, "ABREV"));
        if (n >= 1 && n <= 999)
            rebuild = n;
    }
    {
        // AsignaClav takes the number from the model, and the guard puts the former value back
        // once the build is done.
        ScopedValue<int32_t> connection(m_.ConnectionToRebuild, rebuild);
        AsignaClav(m_);
    }
    if (g == DataGrid::Conex && hooks.repaintConexGrid)
        hooks.repaintConexGrid();
}

void RowChangeHandlers::RefreshSubjectName(dbf::Cursor& t, int32_t id)
{
    const SubjectAssignment* a = IsRealIndex(id) ? SubjectAssignmentAt(m_, id) : nullptr;
    if (!a || a->id != id || !HasRow(t))
        return;
    // A subject that names no subject name shows no name.
    const SubjectName* name = IsRealIndex(a->subjectName) ? SubjectNameAt(m_, a->subjectName) : nullptr;
    const std::string text(name ? TextOf(name->NOMBRE) : std::string_view());
    // Equal text needs no post, which spares the row a second write after each ordinary edit.
    if (FieldText(t, "NOMASIG") == text)
        return;
    // The post below would otherwise come back to LinesDataChange as an edit by the user.
    ScopedFlag bulk(dm_.BulkLoad);
    RowWriter w(t);
    w.Edit();
    w.Text("NOMASIG", text);
    w.Post();
    core_.Report(w.Result("the subject's name could not be shown in its line"));
}

// ---- Subject-teacher rows and connections ----------------------------------------------------

void RowChangeHandlers::DataSourceAsigProfDataChange(DataChangeKind kind)
{
    if (dm_.BulkLoad || dm_.Validating || core_.CurrentGrid() != DataGrid::AsigDeProf)
        return;
    dbf::Cursor& t = dm_.TablaAsigProf;
    if (kind != DataChangeKind::Posted || !HasRow(t))
        return;
    m_.DataModified = 1;
    dm_.EditsPendingRebuild = 1;
    dm_.EditsPendingCheck = 1;
    dbf::Cursor* current = core_.CurrentTable();
    // The current table's row gives the ID when it has one; the posted cursor is the fallback.
    ReadAsigProfRecord(m_, dm_, core_, FieldInteger(current && HasRow(*current) ? *current : t, "ID"));
}

// The kind of change does not matter: a move and a post both refilter the lines, rebuild and show
// the connection panel.
void RowChangeHandlers::DataSourceConexDataChange(DataChangeKind)
{
    dbf::Cursor& conex = dm_.TablaConex;
    if (core_.CurrentGrid() != DataGrid::Conex || !core_.EntityTable() || Idle() || !conex.Active() || conex.IsEmpty())
        return;
    core_.FilterLinesToEntity();
    // The lines go to their first row only while browsing; a line being edited is left where it
    // is.
    if (dbf::Cursor* lines = core_.CurrentTable(); lines && lines->Active() && lines->State() == dbf::CursorState::Browse)
        lines->First();
    AsignaClav(m_);
    if (hooks.linesGridExit)
        hooks.linesGridExit();
    if (core_.hooks.showConexPanel)
        core_.hooks.showConexPanel();
}

// ---- The teacher panel's list ---------------------------------------------------------------

std::vector<std::string> TeacherSubjectSummary(const Model& m, std::string_view abbreviation)
{
    std::vector<std::string> lines;
    // Unused teacher slots hold empty text and would all match an empty abbreviation.
    if (abbreviation.empty())
        return lines;
    const int32_t count = SubjectTeacherRowsInUse(m);
    for (int32_t i = 0; i < count; ++i) {
        const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.id == kNone)
            continue;
        for (int k = 0; k < 10; ++k) {
            // The search goes on after a match, so a teacher named in two slots of one row gets
            // two lines.
            if (TextOf(r.PR[k]) != abbreviation)
                continue;
            const int groups = static_cast<int8_t>(r.NGR[k]);
            // The course's figure counts half hours: 7 of them for 2 groups give 7 × 0.5 × 2 = 7.0
            // h.
            const double hours =
                SubjectHoursForCourse(m, TextOf(r.ASIG), TextOf(r.NIVEL), TextOf(r.CURSO)) * 0.5 * groups;
            const std::string asig(TextOf(r.ASIG)), level(TextOf(r.NIVEL)), course(TextOf(r.CURSO));
            char text[160];
            // Bounded by the buffer, so a longer line is cut at 159 characters.
            std::snprintf(text, sizeof text, "%d grups de %s niv %s cur %s (%2.1f h)", groups, asig.c_str(),
                          level.c_str(), course.c_str(), hours);
            lines.emplace_back(text);
        }
    }
    return lines;
}

void RowChangeHandlers::ShowTeacherSubjectSummary()
{
    dbf::Cursor& t = dm_.TablaProf;
    // Without a current teacher the empty abbreviation gives an empty list, which clears the
    // panel.
    view_.SetTeacherSummary(TeacherSubjectSummary(m_, HasRow(t) ? FieldText(t, "ABREV") : std::string()));
}

// ---- Before a post ---------------------------------------------------------------------------------

bool RowChangeHandlers::RefuseRename(dbf::Cursor& c, std::string_view key, std::string_view text)
{
    // The row goes back to what it holds, so that nothing is half renamed.
    c.Cancel();
    // Without a host the rename is refused all the same, just without a message.
    if (m_.host)
        m_.host->ShowMessage(MessageText(*m_.host, key, text), CaptionAtencion(*m_.host), MessageButtons::Ok,
                             MessageIcon::Warning);
    return false;
}

// Checks a changed abbreviation against the model, whose slot keeps the stored text until the post
// has gone through and been read back. Only edits of existing rows are checked; rows in other
// states pass.
bool RowChangeHandlers::BeforePostNomAsg(dbf::Cursor& c)
{
    if (dm_.BulkLoad || dm_.Validating || c.State() != dbf::CursorState::Edit)
        return true;
    const int32_t id = FieldInteger(c, "ID");
    const SubjectName* name = IsRealIndex(id) ? SubjectNameAt(m_, id) : nullptr;
    if (!name || name->id != id)
        return true;
    const std::string before(TextOf(name->ABREV));
    const std::string after = Trimmed(FieldText(c, "ABREV"));
    // An unchanged abbreviation passes before the search for duplicates, so the other fields of a
    // row can still be edited if its abbreviation already occurs twice.
    if (after == before)
        return true;
    if (after.empty())
        return RefuseRename(c, "SAbrevVacia", "La abreviatura no puede quedar vacía.");
    const int32_t count = SubjectNamesInUse(m_);
    for (int32_t i = 0; i < count; ++i) {
        const SubjectName& other = m_.SubjectNames[static_cast<size_t>(i)];
        // Ids are slot numbers, so `i != id` leaves out the record itself; empty slots do not
        // count as holders of an abbreviation.
        if (i != id && other.id != kNone && TextOf(other.ABREV) == after)
            return RefuseRename(c, "SAbrevExiste", "Ya hay otro con esa abreviatura.");
    }
    return true;
}

// Applies the same rename checks to a resource, but does not return early for an inserted row,
// because a new teacher still needs a department.
bool RowChangeHandlers::BeforePostResource(ResourceKind kind, dbf::Cursor& c)
{
    if (dm_.BulkLoad || dm_.Validating)
        return true;
    if (c.State() == dbf::CursorState::Edit) {
        const ResourceTable& records = ResourcesOf(m_, kind);
        const int32_t id = FieldInteger(c, "ID");
        const Resource* r = IsRealIndex(id) ? records.At(id) : nullptr;
        if (r && r->id == id && static_cast<size_t>(id) < records.Records().size()) {
            const std::string before(TextOf(r->ABREV));
            const std::string after = Trimmed(FieldText(c, "ABREV"));
            if (after != before) {
                if (after.empty())
                    return RefuseRename(c, "SAbrevVacia", "La abreviatura no puede quedar vacía.");
                const int32_t count = InUse(records);
                for (int32_t i = 0; i < count; ++i) {
                    const Resource& other = records[static_cast<size_t>(i)];
                    if (i != id && other.id != kNone && TextOf(other.ABREV) == after)
                        return RefuseRename(c, "SAbrevExiste", "Ya hay otro con esa abreviatura.");
                }
            }
        }
    }
    // Comes after the checks, so a refused rename adds no department.
    if (kind == ResourceKind::Teacher)
        EnsureDepartment(c);
    return true;
}

// Tidies the teacher's DEPART before the row is posted and makes sure the departments table has a
// row for it. The pseudo teacher "*" is left without one.
void RowChangeHandlers::EnsureDepartment(dbf::Cursor& teacher)
{
    if (FieldText(teacher, "ABREV") == "*")
        return;
    const dbf::Field field = teacher.FieldByName("DEPART");
    if (!field)
        return;
    // "-" stands for a teacher without department.
    std::string dep = TrimmedFilterText(field.AsString());
    if (dep.empty())
        dep = "-";
    // The field is touched only when trimming or the "-" changed its text.
    if (dep != field.AsString())
        field.SetAsString(dep);
    dbf::Cursor& d = dm_.TablaDepart;
    if (!d.Active())
        core_.Report(d.Open());
    if (!d.Active())
        return;
    // FindKey searches the index in use, so DEP has to be selected before the lookup.
    if (d.IndexName() != "DEP")
        core_.Report(d.SetIndex("DEP"));
    // Taken before the search and the append move the cursor, so that the former row can be made
    // current again after adding; an empty mark means there was none.
    const dbf::Bookmark mark = d.GetBookmark();
    if (d.FindKey(dep))
        return;
    RowWriter w(d);
    w.Append();
    w.Text("DEP", dep);
    w.Post();
    core_.Report(w.Result("the department could not be added"));
    if (!mark.empty())
        d.GotoBookmark(mark);
}

} // namespace zw
