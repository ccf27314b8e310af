/*
 * Carries out the edit commands on the rows of the line grids, keeping table and model in step: a
 * row's ID is the model slot it fills. A command first gets its table from Target, which also
 * commits what is being typed, and finds enough free slots before it changes a row. Cut, copied
 * and suppressed rows go into one shared deposit table, from which paste, recover, duplicate and
 * replicate insert them again and read each into its slot. After rows were added or deleted, the
 * sessions of subject lines are made to follow and the model is marked as changed. On the
 * cross-table page, cut, copy, paste and delete act on a cell instead.
 */
#include "dataentry/line_commands.h"

#include <algorithm>

#include "dataentry/cross_table.h"
#include "dataentry/data_frame.h"
#include "model/host.h"
#include "model/line_sessions.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

namespace {

using C = EditCommand;

// The lower of the table's limit and the vector's real size, so that an index below it lies inside
// the vector.
int32_t Held(int32_t limit, size_t size) { return std::min<int32_t>(limit, static_cast<int32_t>(size)); }

// The index is not checked here: callers must keep it from 0 to below SlotCapacity.
// SlotTable::None gives false, so no slot is ever offered for it.
bool SlotFree(const Model& m, SlotTable t, int32_t i)
{
    const auto k = static_cast<size_t>(i);
    switch (t) {
    case SlotTable::SubjectNames: return m.SubjectNames[k].id == kNone;
    case SlotTable::SubjectLines: return m.SubjectAssignments[k].id == kNone;
    case SlotTable::SubjectTeacherRows: return m.SubjectTeacherRows[k].id == kNone;
    case SlotTable::DepartmentLines: return m.DepartmentLines[k].id == kNone;
    case SlotTable::None: break;
    }
    return false;
}

bool HasRow(dbf::Cursor& t) { return t.Active() && t.RecNo() >= 0; }

// A subject name is in use while a session, a line (as its subject or its
// activity) or a subject-teacher row names it.
bool SubjectNameInUse(const Model& m, int32_t id)
{
    // LastSession is an index and is included in the loop. With no sessions the bound is at most
    // -1 and the loop does not run.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t s = 0; s <= last; ++s)
        if (m.Sessions[static_cast<size_t>(s)].subjectName == id)
            return true;
    const int32_t lines = SubjectLinesInUse(m);
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && (a.subjectName == id || a.activity == id))
            return true;
    }
    const int32_t rows = SubjectTeacherRowsInUse(m);
    for (int32_t i = 0; i < rows; ++i) {
        const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.id != kNone && r.subjectName == id)
            return true;
    }
    return false;
}

} // namespace

// Tables are told apart by address, not by name. The two subject-line cursors share one set of
// slots, and a table that gives None is refused by Target.
SlotTable SlotTableOf(DataMod& dm, const dbf::Cursor* table)
{
    if (table == &dm.TablaNomAsg)
        return SlotTable::SubjectNames;
    if (table == &dm.TablaAsig || table == &dm.TablaAsigEstruct)
        return SlotTable::SubjectLines;
    if (table == &dm.TablaAsigProf)
        return SlotTable::SubjectTeacherRows;
    if (table == &dm.TablaAsigDepart)
        return SlotTable::DepartmentLines;
    return SlotTable::None;
}

int32_t SlotCapacity(const Model& m, SlotTable t)
{
    switch (t) {
    case SlotTable::SubjectNames: return Held(MaxSubjectNames, m.SubjectNames.size());
    case SlotTable::SubjectLines: return Held(MaxSubjectAssignments, m.SubjectAssignments.size());
    case SlotTable::SubjectTeacherRows: return Held(MaxSubjectTeacherRows, m.SubjectTeacherRows.size());
    case SlotTable::DepartmentLines: return Held(MaxDepartmentLines, m.DepartmentLines.size());
    case SlotTable::None: break;
    }
    return 0;
}

// A slot counts as free only if the model has nothing in it and no table row carries it as ID. A
// row whose ID is 7 thus keeps slot 7 from being given out, even while the model's slot 7 is
// empty. The result can be shorter than `wanted`; TakeSlots tests for that.
std::vector<int32_t> FreeSlots(const Model& m, SlotTable t, size_t wanted, const std::vector<int32_t>& rowIds)
{
    std::vector<int32_t> ids = rowIds;
    std::sort(ids.begin(), ids.end());
    const auto available = [&](int32_t i) {
        return SlotFree(m, t, i) && !std::binary_search(ids.begin(), ids.end(), i);
    };
    // A line slot that sessions still name goes last: another line there
    // would take those sessions over.
    if (t == SlotTable::SubjectLines)
        return ChooseLineSlots(m, wanted, available);
    return ChooseSlots(SlotCapacity(m, t), wanted, {}, available);
}

// ---- Life ---------------------------------------------------------------------------------

LineCommands::LineCommands(DataFrameCore& core, GridAccess& grid)
    : core_(core), view_(grid), m_(core.model()), dm_(core.dataMod()), deposit_(core.dataMod().Engine())
{
}

// The handlers hold `this`, so they must be gone before the object is. An object that never
// installed its own leaves the command set as it is.
LineCommands::~LineCommands()
{
    if (!installed_)
        return;
    for (C c : {C::Cut, C::Copy, C::Paste, C::Delete, C::Insert, C::Suppress, C::Recover, C::Duplicate,
                C::Replicate})
        core_.Commands().SetHandler(c, nullptr);
}

void LineCommands::InstallHandlers()
{
    EditCommandSet& set = core_.Commands();
    set.SetHandler(C::Cut, [this] { CutRows(); });
    set.SetHandler(C::Copy, [this] { CopyRows(); });
    set.SetHandler(C::Paste, [this] { PasteRows(); });
    set.SetHandler(C::Delete, [this] { DeleteRows(); });
    set.SetHandler(C::Insert, [this] { InsertRow(); });
    set.SetHandler(C::Suppress, [this] {
        SuppressRows(true);
        core_.HideUnusedColumns();
    });
    set.SetHandler(C::Recover, [this] { RecoverRows(); });
    set.SetHandler(C::Duplicate, [this] { DuplicateRow(); });
    // The kind is read when the command runs, so a change of replicateKind after the installation
    // takes effect.
    set.SetHandler(C::Replicate, [this] { ReplicateRow(core_.replicateKind); });
    installed_ = true;
    core_.CommandsChanged();
}

void LineCommands::Changed() { core_.CommandsChanged(); }

// ---- Shared steps ----------------------------------------------------------------------------

dbf::Cursor* LineCommands::Target()
{
    // A null result tells the command to do nothing. The tests come before the commit below, so a
    // refused table has no edits posted by it.
    if (core_.CurrentGrid() == DataGrid::None)
        return nullptr;
    dbf::Cursor* t = core_.CurrentTable();
    if (!t || !t->Active())
        return nullptr;
    const SlotTable s = SlotTableOf(dm_, t);
    // Department lines reach the model only through the readDepartmentRecord hook. Without it a
    // new row would stay in the table and never fill its slot.
    if (s == SlotTable::None || (s == SlotTable::DepartmentLines && !core_.hooks.readDepartmentRecord))
        return nullptr;
    // What is being typed reaches the table first.
    core_.CommitPendingEdits();
    return t;
}

dbf::Cursor* LineCommands::TargetWithRows()
{
    dbf::Cursor* t = Target();
    if (t && t->IsEmpty()) {
        core_.DisableEditCommands();
        return nullptr;
    }
    return t;
}

dbf::Cursor* LineCommands::DepositTarget()
{
    dbf::Cursor* t = Target();
    // The deposit may have been filled from another table. Rows of a different structure are
    // refused with a message before any slot is looked for.
    if (t && !DepositMatchesTable()) {
        RefuseDeposit();
        return nullptr;
    }
    return t;
}

CrossTable* LineCommands::CrossPage()
{
    // Cut, copy, paste and delete ask for this page before they look for a target table; the other
    // commands do not.
    return core_.ActivePage() == DataPage::PGA ? &core_.Cross() : nullptr;
}

SlotTable LineCommands::Slots(dbf::Cursor& t) { return SlotTableOf(dm_, &t); }

std::vector<int32_t> LineCommands::RowIds(dbf::Cursor& t)
{
    std::vector<int32_t> ids;
    // A second cursor reads the IDs, so `t` stays on its row. When the table cannot be opened or
    // has no ID, the list is empty and FreeSlots goes by the model alone.
    dbf::Cursor all(dm_.Engine(), t.DatabaseName(), t.TableName());
    if (!all.Open())
        return ids;
    const dbf::Field id = all.FieldByName("ID");
    if (!id)
        return ids;
    for (uint32_t rec : all.VisibleRecords())
        ids.push_back(LeadingNumber(all.ValueAt(rec, id.Index())));
    return ids;
}

std::optional<std::vector<int32_t>> LineCommands::TakeSlots(dbf::Cursor& t, size_t wanted)
{
    const SlotTable s = Slots(t);
    std::vector<int32_t> slots = FreeSlots(m_, s, wanted, RowIds(t));
    // It is all or nothing: for 3 rows and 2 free slots the user is told and the caller gets no
    // slots. The slots are chosen here but not marked as taken, so they must be filled before the
    // next call, or that call may choose them again.
    if (slots.size() >= wanted)
        return slots;
    Host& h = *m_.host;
    h.ShowMessage(FormattedMessage(h, "SSinSitioFilas",
                                   "No caben más filas en esta tabla: hacen falta %d y quedan %d libres de un "
                                   "máximo de %d. No se ha cambiado nada.",
                                   static_cast<int>(wanted), static_cast<int>(slots.size()),
                                   static_cast<int>(SlotCapacity(m_, s))),
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
    return std::nullopt;
}

void LineCommands::RefuseDeposit()
{
    Host& h = *m_.host;
    h.ShowMessage(MessageText(h, "SDepositoDistinto",
                              "Las filas guardadas son de una tabla de otra estructura y no se pueden poner en "
                              "esta."),
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
}

void LineCommands::ReadRow(dbf::Cursor& t, SlotTable s, int32_t slot)
{
    switch (s) {
    case SlotTable::SubjectNames: ReadNomAsgRecord(m_, dm_, core_, slot); break;
    case SlotTable::SubjectLines: {
        // ReadAsigRecord is given no cursor, so `t`, which can be either of the two subject-line
        // tables, is made the current table for the call. The former one is put back afterwards,
        // because the commands work on the current table.
        dbf::Cursor* saved = core_.CurrentTable();
        core_.SetCurrentTable(&t);
        ReadAsigRecord(m_, dm_, core_, slot);
        core_.SetCurrentTable(saved);
        break;
    }
    case SlotTable::SubjectTeacherRows: ReadAsigProfRecord(m_, dm_, core_, slot); break;
    case SlotTable::DepartmentLines:
        if (core_.hooks.readDepartmentRecord)
            core_.hooks.readDepartmentRecord(slot);
        break;
    case SlotTable::None: break;
    }
}

// Inserts, copies, overwrites, posts and then reads the row into its slot, in that order: the
// model sees only a row that was posted. On false no new row is left in the table.
bool LineCommands::InsertFromDeposit(dbf::Cursor& t, SlotTable s, uint32_t rec, int32_t slot, int32_t number,
                                     const FieldValue* replaced)
{
    dbf::Cursor& deposit = *deposit_.Table();
    if (!deposit.GotoRecNo(rec))
        return false;
    if (!t.Insert()) {
        core_.Report(t.LastResult().ok() ? dbf::Result::Fail("a row could not be added") : t.LastResult());
        return false;
    }
    dbf::Result r = CopyRowValues(deposit, t);
    RowWriter w(t);
    // The copied ID and N belong to the deposited row, so they are written over after the copy. A
    // negative `number` keeps the copied N.
    w.Number("ID", slot);
    if (number >= 0)
        w.Number("N", number);
    if (replaced)
        w.Text(replaced->first, replaced->second);
    // The numbering result is taken only if the copy succeeded, so that the first error is the one
    // reported.
    if (r)
        r = w.Result("the new row could not be numbered");
    if (!r || !t.Post()) {
        core_.Report(r ? t.LastResult() : r);
        // Cancelling drops the half-filled row; otherwise the table would stay in its insertion.
        t.Cancel();
        return false;
    }
    // The row may have left the rows the grid shows (a filter it does not
    // pass): the row posted is the one read.
    t.ReadPosted([&] { ReadRow(t, s, slot); });
    return true;
}

// Adds `by` to N in each row numbered `from` or higher. With rows 1, 2, 3, 4, from 3 by 1 gives 1,
// 2, 4, 5; a negative `by` closes the gap again.
void LineCommands::OpenGap(dbf::Cursor& t, int32_t from, int32_t by)
{
    if (by == 0 || !t.FieldByName("N"))
        return;
    const dbf::Bookmark mark = t.GetBookmark();
    // The records are listed first and then visited by record number. Writing N can move a row
    // within an index on N, and a step-by-step walk could then meet it twice or miss it.
    for (uint32_t rec : RowSnapshot(t)) {
        if (!t.GotoRecNo(rec))
            continue;
        const int32_t n = FieldInteger(t, "N");
        if (n < from)
            continue;
        RowWriter w(t);
        w.Edit();
        w.Number("N", n + by);
        w.Post();
        core_.Report(w.Result("a row could not be numbered"));
    }
    if (!mark.empty())
        t.GotoBookmark(mark);
}

bool LineCommands::InsertDepositRows(dbf::Cursor& t, std::span<const uint32_t> rows, std::span<const int32_t> slots)
{
    const SlotTable s = Slots(t);
    // The new rows take the number of the row the cursor stands on. Without such a row it is -1:
    // no gap is opened and the rows keep the N they were deposited with.
    const int32_t number = HasRow(t) ? FieldInteger(t, "N") : -1;
    bool inserted = false;
    ScopedFlag bulk(dm_.LoadingTables);
    ControlsOff off(t);
    // The gap is one number wide however many rows come in, since they share the number. Three
    // rows put in at 5 all get 5, and the former 5 becomes 6.
    if (number >= 0)
        OpenGap(t, number, 1);
    for (size_t i = 0; i < rows.size() && i < slots.size(); ++i) {
        // The first failure ends the loop, but rows already inserted stay. The result is therefore
        // true as soon as one row went in, and the caller must treat the data as changed.
        if (!InsertFromDeposit(t, s, rows[i], slots[i], number))
            break;
        inserted = true;
    }
    return inserted;
}

void LineCommands::ShowConnectionChange()
{
    if (core_.CurrentGrid() != DataGrid::Conex)
        return;
    AsignaClav(m_);
    if (core_.hooks.showConexPanel)
        core_.hooks.showConexPanel();
}

// ---- Cut, copy, paste, delete ---------------------------------------------------------------

bool LineCommands::OpenDepositTable()
{
    dbf::Cursor* t = core_.CurrentTable();
    if (!t)
        return false;
    const dbf::Result r = deposit_.Prepare(*t);
    core_.Report(r);
    return r.ok();
}

bool LineCommands::DepositMatchesTable()
{
    dbf::Cursor* t = core_.CurrentTable();
    return t && deposit_.Matches(*t);
}

bool LineCommands::DepositSelection(dbf::Cursor& t, bool cut)
{
    const std::vector<uint32_t> selected = view_.SelectedRecords();
    // An empty selection is turned away before the deposit is prepared, so the deposit keeps what
    // it held.
    if (selected.empty() || !OpenDepositTable())
        return false;
    const dbf::Bookmark mark = t.GetBookmark();
    ControlsOff off(t);
    bool deleted = false;
    for (uint32_t rec : selected) {
        if (!t.GotoRecNo(rec))
            continue;
        // The row is deposited before it is deleted. If the deposit fails, the loop stops and this
        // row and those after it stay in the table.
        if (const dbf::Result r = deposit_.Append(t); !r) {
            core_.Report(r);
            break;
        }
        // The delete handler frees the row's model slot.
        if (cut && t.Delete())
            deleted = true;
    }
    if (cut)
        view_.ClearSelection();
    // After a cut the marked row may be gone, and the cursor then goes to the first row. After a
    // copy it is not sent there.
    if ((mark.empty() || !t.GotoBookmark(mark)) && cut)
        t.First();
    if (deleted)
        DataChanged();
    // True says that the deposit was prepared and the selection gone through, not that each row
    // was deposited or deleted.
    return true;
}

void LineCommands::LinesMoved(dbf::Cursor& t)
{
    // Sessions name their line by its slot, so they have to be brought along when a line leaves
    // its slot for another. The other tables need no such step.
    if (Slots(t) == SlotTable::SubjectLines)
        FollowMovedLines(m_);
}

void LineCommands::DataChanged()
{
    // Callers come here only after a row was really added or deleted, so a command that was
    // refused or failed at once leaves these flags alone.
    m_.DataModified = 1;
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
}

void LineCommands::CutRows()
{
    if (CrossTable* cross = CrossPage()) {
        cross->CutCell();
        return;
    }
    dbf::Cursor* t = TargetWithRows();
    if (!t)
        return;
    if (!DepositSelection(*t, true))
        return;
    LinesMoved(*t);
    EditCommandSet& set = core_.Commands();
    set.Enable({C::Paste});
    // The cut has emptied the selection, so cut and copy have nothing to work on for now.
    set.Disable({C::Cut, C::Copy, C::Recover, C::SendToDepart});
    view_.Repaint();
    Changed();
}

void LineCommands::CopyRows()
{
    if (CrossTable* cross = CrossPage()) {
        cross->CopyCell();
        return;
    }
    dbf::Cursor* t = Target();
    if (!t || !DepositSelection(*t, false))
        return;
    core_.Commands().Enable({C::Paste});
    // Recover takes the deposit's first row, which is now a copied row and not a suppressed one.
    core_.Commands().Disable({C::Recover});
    Changed();
}

void LineCommands::PasteRows()
{
    if (CrossTable* cross = CrossPage()) {
        cross->PasteCell();
        return;
    }
    dbf::Cursor* t = DepositTarget();
    if (!t)
        return;
    const std::vector<uint32_t> rows = deposit_.Rows();
    if (rows.empty())
        return;
    // Slots for all the rows are found before the first is inserted, so a paste does not stop
    // halfway for lack of room.
    const std::optional<std::vector<int32_t>> slots = TakeSlots(*t, rows.size());
    if (!slots)
        return;
    const bool pasted = InsertDepositRows(*t, rows, *slots);
    core_.Commands().Enable({C::Paste});
    if (pasted) {
        LinesMoved(*t);
        DataChanged();
    }
    view_.Repaint();
    Changed();
}

void LineCommands::DeleteRows()
{
    if (CrossTable* cross = CrossPage()) {
        cross->DeleteCell();
        return;
    }
    dbf::Cursor* t = TargetWithRows();
    if (!t)
        return;
    bool deleted = false;
    {
        ControlsOff off(*t);
        // Unlike a cut, this puts nothing in the deposit, so paste and recover cannot bring these
        // rows back.
        for (uint32_t rec : view_.SelectedRecords())
            if (t->GotoRecNo(rec) && t->Delete())
                deleted = true;
        view_.ClearSelection();
        t->First();
    }
    if (deleted) {
        LinesMoved(*t);
        DataChanged();
    }
    if (t->IsEmpty()) {
        core_.DisableEditCommands();
    } else {
        core_.Commands().Disable({C::Cut, C::Copy, C::Paste, C::Recover, C::SendToDepart});
        Changed();
    }
    view_.Repaint();
}

// ---- Lines -----------------------------------------------------------------------------------

void LineCommands::InsertRow()
{
    dbf::Cursor* t = Target();
    if (!t)
        return;
    // The slots returned are dropped on purpose: this call only makes sure there is room and tells
    // the user if there is none.
    if (!TakeSlots(*t, 1))
        return;
    const bool lines = Slots(*t) == SlotTable::SubjectLines;
    const int32_t number = HasRow(*t) ? FieldInteger(*t, "N") : -1;
    if (number >= 0) {
        ScopedFlag bulk(dm_.LoadingTables);
        ControlsOff off(*t);
        // The gap must be open before the insertion: the row numbered 4 and those after it move up
        // by one, which leaves 4 for the new row.
        OpenGap(*t, number, 1);
    }
    // The table's new-row handler gives the row its slot, ID, number and
    // defaults; the row is the user's to fill.
    view_.InsertingBeforeCurrent();
    if (!t->Insert()) {
        if (number >= 0) {
            ScopedFlag bulk(dm_.LoadingTables);
            ControlsOff off(*t);
            // The insertion failed, so the gap is closed again. If 4, 5, 6 had become 5, 6, 7,
            // moving the rows from 5 on by -1 restores 4, 5, 6.
            OpenGap(*t, number + 1, -1);
        }
        return;
    }
    if (lines)
        view_.SetSelectedField("EDIFICIO");
    // Set after the insertion, because the new-row handler has already given the row a number of
    // its own.
    if (number >= 0) {
        if (const dbf::Field n = t->FieldByName("N"))
            n.SetAsInteger(number);
        core_.Report(t->SetIndex("N"));
    }
    view_.Repaint();
    Changed();
}

// Deposits the current row and then deletes it. `done` is true only if the row really went; it
// stays false when the user says no, the deposit fails or the delete handler refuses. With `ask`
// false the question about a subject name in use is left out.
void LineCommands::SuppressCurrent(dbf::Cursor& t, bool ask, bool* done)
{
    *done = false;
    const SlotTable s = Slots(t);
    if (s == SlotTable::SubjectLines)
        view_.SetSelectedField("EDIFICIO");
    if (s == SlotTable::SubjectNames && ask) {
        const int32_t id = FieldInteger(t, "ID");
        // The range test must come first, since SlotFree indexes the model without checking. An ID
        // outside the slots, or one whose slot is empty, is suppressed without a question.
        if (id >= 0 && id < SlotCapacity(m_, s) && !SlotFree(m_, s, id) && SubjectNameInUse(m_, id)) {
            Host& h = *m_.host;
            const std::string question = MessageText(
                h, "SAsigUsada",
                "Hay asignaturas que usan este nombre. Si lo borra, será eliminado de ellas. Puede cambiar la "
                "abreviatura. ¿Borrar?");
            if (h.ShowMessage(question, DefaultMessageText("Atención"), MessageButtons::YesNo, MessageIcon::Question) != IDYES)
                return;
        }
    }
    if (!OpenDepositTable())
        return;
    {
        ControlsOff off(t);
        // Without a copy in the deposit the row is not deleted, as there would be nothing to
        // recover it from.
        if (const dbf::Result r = deposit_.Append(t); !r) {
            core_.Report(r);
            return;
        }
        {
            ScopedFlag bulk(dm_.LoadingTables);
            // The delete handler frees the slot (and clears a subject name's
            // references); it may refuse, and the row then stays.
            *done = t.Delete();
        }
        view_.ClearSelection();
    }
    view_.Repaint();
    ShowConnectionChange();
    if (s != SlotTable::SubjectNames)
        core_.Commands().Enable({C::Recover});
    if (*done)
        DataChanged();
    Changed();
}

void LineCommands::SuppressRows(bool ask)
{
    dbf::Cursor* t = TargetWithRows();
    if (!t || !HasRow(*t))
        return;
    bool done = false;
    SuppressCurrent(*t, ask, &done);
    // LinesMoved is called here and not in SuppressCurrent, because DuplicateRow also uses that
    // method and must wait until its copies are in place.
    if (done)
        LinesMoved(*t);
}

bool LineCommands::RecoverInto(dbf::Cursor& t, int32_t slot)
{
    const std::vector<uint32_t> rows = deposit_.Rows();
    if (rows.empty())
        return false;
    // Only the deposit's first row is used, with the one slot given, so calling this again with
    // another slot makes a second copy of the same row.
    const bool recovered = InsertDepositRows(t, std::span(rows).first(1), std::span(&slot, 1));
    ShowConnectionChange();
    if (recovered)
        DataChanged();
    view_.Repaint();
    Changed();
    return recovered;
}

void LineCommands::RecoverRows()
{
    dbf::Cursor* t = DepositTarget();
    if (!t)
        return;
    if (deposit_.Rows().empty())
        return;
    if (const std::optional<std::vector<int32_t>> slots = TakeSlots(*t, 1))
        if (RecoverInto(*t, slots->front()))
            LinesMoved(*t);
}

void LineCommands::DuplicateRow()
{
    dbf::Cursor* t = Target();
    if (!t || !HasRow(*t))
        return;
    // Two new slots, neither the one the line has, before anything changes.
    const std::optional<std::vector<int32_t>> slots = TakeSlots(*t, 2);
    if (!slots)
        return;
    bool suppressed = false;
    // The duplicate is a suppression followed by two recoveries. A line in slot 7 given slots 3
    // and 9 comes back in both, and 7 is left empty. If the suppression is refused, the line stays
    // single.
    SuppressCurrent(*t, false, &suppressed);
    if (!suppressed)
        return;
    for (int32_t slot : *slots)
        if (!RecoverInto(*t, slot))
            break;
    // The line's sessions go with the first copy.
    LinesMoved(*t);
    // The grid shows the row it stands on again.
    if (t->Next())
        t->Prior();
    core_.HideUnusedColumns();
}

void LineCommands::ReplicateRow(int kind)
{
    // Only the main subject-line table can be replicated, with kind 1 for the teachers and 2 for
    // the groups. Another kind does nothing.
    if (core_.CurrentGrid() == DataGrid::None || core_.CurrentTable() != &dm_.TablaAsig || (kind != 1 && kind != 2))
        return;
    dbf::Cursor* t = Target();
    if (!t || !HasRow(*t))
        return;
    const bool teachers = kind == 1;
    const char* field = teachers ? "PROF" : "GRUP";
    const std::string own = FieldText(*t, field);
    const ResourceTable& records = teachers ? m_.Teachers : m_.Groups;
    std::vector<std::string> others;
    // Count is held between 0 and the number of records stored, so the loop cannot index past
    // them.
    const int32_t count = std::clamp<int32_t>(records.Count, 0, static_cast<int32_t>(records.Records().size()));
    for (int32_t i = 0; i < count; ++i) {
        const Resource& r = records[static_cast<size_t>(i)];
        const std::string abbreviation(TextOf(r.ABREV));
        // Records with an id of kSeveral or above are left out, and so is the one the line already
        // names. For a line of A with teachers A, B and C, two lines are added, for B and C.
        if (r.id < kSeveral && abbreviation != own)
            others.push_back(abbreviation);
    }
    if (others.empty())
        return;
    // The slots come first: if there are too few, the deposit is not prepared and keeps its rows.
    const std::optional<std::vector<int32_t>> slots = TakeSlots(*t, others.size());
    if (!slots || !OpenDepositTable())
        return;
    const dbf::Bookmark mark = t->GetBookmark();
    bool replicated = false;
    {
        ControlsOff off(*t);
        if (const dbf::Result r = deposit_.Append(*t); !r) {
            core_.Report(r);
            return;
        }
        // The row just appended is taken as the deposit's first, which relies on OpenDepositTable
        // having left no earlier rows there.
        const uint32_t source = deposit_.Rows().front();
        ScopedFlag bulk(dm_.LoadingTables);
        for (size_t i = 0; i < others.size(); ++i) {
            // The copy names the other teacher or group; every other field,
            // N included, stays the source line's.
            const FieldValue other{field, others[i]};
            // The -1 keeps the source's N, so no gap is opened. A failure ends the loop, and the
            // copies already made stay.
            if (!InsertFromDeposit(*t, SlotTable::SubjectLines, source, (*slots)[i], -1, &other))
                break;
            replicated = true;
        }
        if (!mark.empty())
            t->GotoBookmark(mark);
    }
    if (replicated) {
        LinesMoved(*t);
        DataChanged();
    }
    view_.Repaint();
    Changed();
}

} // namespace zw
