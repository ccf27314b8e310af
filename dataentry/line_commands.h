#pragma once

// The line commands of the data-entry frame's grids: cut, copy, paste,
// delete, insert line, suppress line, recover line, duplicate line and
// replicate a subject line in every teacher or every group. They act on the
// frame's current table and the selection of its current grid, move rows
// through the deposit table (dataentry/deposit.h), and keep the model in
// step: a row put into a table takes a free model slot of its entity as ID
// and is read into that slot at once; a row deleted goes through the
// working tables' delete handler, which frees its slot.
//
// Every command that adds rows first makes sure the entity has a free slot
// for each of them (a slot free in the model and named by no row of the
// table); without enough it says so and changes nothing. A deposit made from
// a table of another structure is refused with a message. After each command
// the edit commands are enabled as the command's row of the enabling table
// says.
//
// On the teacher-group-subject cross table's page, cut, copy, paste and
// delete act on the line of the table's current cell and hold one line in
// memory instead of the deposit (CrossTable's cell clipboard,
// dataentry/cross_table.h); the page enables none of the other commands.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dataentry/deposit.h"
#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"

namespace zw {

class CrossTable;
class DataFrameCore;
class DataMod;

// The model table whose slots the rows of a working table mirror.
enum class SlotTable { None, SubjectNames, SubjectLines, SubjectTeacherRows, DepartmentLines };

// The slot table of a frame table: subject names (NomAsg.dbf), subject lines
// (both cursors on asig.dbf), subject-teacher rows, department lines.
SlotTable SlotTableOf(DataMod& dm, const dbf::Cursor* table);
// The capacity of a slot table (4000, 10000, 1000, 1000), held to the
// records allocated.
int32_t SlotCapacity(const Model& m, SlotTable t);
// The lowest `wanted` slots that are free in the model (ID 29999) and not
// named by any row's ID in `rowIds`; fewer when fewer are free.
std::vector<int32_t> FreeSlots(const Model& m, SlotTable t, size_t wanted, const std::vector<int32_t>& rowIds);

// What the line commands and the find window ask of the frame's current
// grid. The default does nothing (tests fake it).
class GridAccess {
public:
    virtual ~GridAccess() = default;
    // The selected rows of the current grid (record numbers), in the order
    // they were selected.
    virtual std::vector<uint32_t> SelectedRecords() { return {}; }
    virtual void ClearSelection() {}
    // The current grid's selected column becomes the one of `field` (when
    // the grid shows it).
    virtual void SetSelectedField(const std::string& /*field*/) {}
    // The field of the current grid's selected column ("" none).
    virtual std::string SelectedField() { return {}; }
    virtual void Repaint() {}
    // The next row the current grid's table starts is inserted before its
    // current row, and shows there.
    virtual void InsertingBeforeCurrent() {}
};

class LineCommands {
public:
    // Both must outlive it. InstallHandlers() gives the frame's commands
    // their handlers; the destructor takes them away again.
    LineCommands(DataFrameCore& core, GridAccess& grid);
    ~LineCommands();
    LineCommands(const LineCommands&) = delete;
    LineCommands& operator=(const LineCommands&) = delete;

    void InstallHandlers();

    // ---- The commands (each does nothing without a current grid) ---------------
    void CutRows();
    void CopyRows();
    void PasteRows();
    void DeleteRows();
    void InsertRow();
    // `ask`: a subject name in use is suppressed only after the question.
    void SuppressRows(bool ask);
    void RecoverRows();
    void DuplicateRow();
    // Kind 1: a copy of the current subject line for every other teacher;
    // kind 2: for every other group.
    void ReplicateRow(int kind);

    // Prepares Deposito.dbf from the current table (a failure is shown).
    bool OpenDepositTable();
    bool DepositMatchesTable();
    DepositTable& Deposit() { return deposit_; }

private:
    // The cross table while its page is shown, else null.
    CrossTable* CrossPage();
    // The table the commands act on, or null (no grid, or a table whose rows
    // cannot be read into the model here).
    dbf::Cursor* Target();
    // Target(), or null after every command was disabled when it is empty.
    dbf::Cursor* TargetWithRows();
    // Target(), or null after the message when the deposit's rows are of a
    // table of another structure.
    dbf::Cursor* DepositTarget();
    SlotTable Slots(dbf::Cursor& t);
    // The IDs of every row of `t`'s file, filtered out or not.
    std::vector<int32_t> RowIds(dbf::Cursor& t);
    // `wanted` free slots of `t`'s entity, or nothing after the message.
    std::optional<std::vector<int32_t>> TakeSlots(dbf::Cursor& t, size_t wanted);
    // Reads the current row of `t` into model slot `slot`.
    void ReadRow(dbf::Cursor& t, SlotTable s, int32_t slot);
    // Inserts a copy of deposit row `rec` into `t` with ID `slot` and N
    // `number` (when >= 0), posted and read into the model.
    // `replaced`: a field given another value than the deposit row's.
    using FieldValue = std::pair<const char*, std::string>;
    bool InsertFromDeposit(dbf::Cursor& t, SlotTable s, uint32_t rec, int32_t slot, int32_t number,
                           const FieldValue* replaced = nullptr);
    // Moves the rows of `t` numbered `from` or more `by` places on, so that
    // rows given the number `from` show before them.
    void OpenGap(dbf::Cursor& t, int32_t from, int32_t by);
    // Inserts deposit rows `rows` with IDs `slots` (as many) before the
    // current row of `t`, numbered as it is, until one fails; true when any
    // was inserted.
    bool InsertDepositRows(dbf::Cursor& t, std::span<const uint32_t> rows, std::span<const int32_t> slots);
    bool RecoverInto(dbf::Cursor& t, int32_t slot);
    void SuppressCurrent(dbf::Cursor& t, bool ask, bool* done);
    void RefuseDeposit();
    // On the connections' grid, the keys made again and the connection
    // panel shown as the connection now stands.
    void ShowConnectionChange();
    // Puts the selected rows of `t` into the deposit in the order they were
    // selected, and with `cut` takes them out of `t`; false when there was
    // nothing to put or the deposit could not be made.
    bool DepositSelection(dbf::Cursor& t, bool cut);
    // Subject lines were taken out or put in: the sessions of a line that
    // moved to another slot name it there, before anything can save them.
    void LinesMoved(dbf::Cursor& t);
    // Rows were added or taken away: the data is to be saved, checked and
    // its sessions made again.
    void DataChanged();
    void Changed();

    DataFrameCore& core_;
    GridAccess& view_;
    Model& m_;
    DataMod& dm_;
    DepositTable deposit_;
    bool installed_ = false;
};

} // namespace zw
