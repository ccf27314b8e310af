#pragma once

// The department lines of the model and their working table AsigDepart.DBF:
// the table written from the lines (one row per used slot, numbered 1, 2,
// 3 ... in slot order), read back whole, or one row into its slot; the
// totals of a department (its teachers, the hours of its lines); the marks
// of its lines; and the department filter of the tab.
//
// A row becomes a department line only once it names a subject (its ASIG is
// not empty, "-" or "."); until then it lives in the table alone (and its ID
// holds its slot: the table's new-row handler gives another row another).
//
// `numbers` (DepartmentLineNumbers) keeps, per slot, the row number N that
// the slot was last read from or written to: messages name lines by it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

// One entry per department-line slot.
using DepartmentLineNumbers = std::vector<int32_t>;
DepartmentLineNumbers NewDepartmentLineNumbers();

// ---- The table ---------------------------------------------------------------------

// Re-creates the rows of AsigDepart.DBF from the model's lines, in slot
// order, numbered from 1 (the numbers are kept in `numbers`). Fails, writing
// nothing, when the table cannot be emptied or opened; fails after writing
// the rest when a row could not be written whole. TablaAsigDepart is left
// open on its first row, with the filter it had.
dbf::Result WriteAsigDepartTable(Model& m, DataMod& dm, std::span<int32_t> numbers);

// Every department line from the whole of AsigDepart.DBF, whatever filter
// TablaAsigDepart shows: every slot is cleared and each row with a subject
// read into the slot its ID names (IDs of MaxDepartmentLines or more are
// passed over). The pending edit of TablaAsigDepart is stored first; when it
// cannot be, the model stays as it was and the failure is returned.
// TablaAsigDepart keeps its row and filter.
dbf::Result ReadAsigDepartTable(Model& m, DataMod& dm, std::span<int32_t> numbers);

// Slot `id` from the current row of `t` (a cursor on AsigDepart.DBF).
// Nothing for an id outside 0..MaxDepartmentLines-1 or a row without a
// subject. A teacher abbreviation that names a teacher exactly gives its id,
// its NGR and its GR; one that only matches as a pattern (the "*" of the
// undetermined teacher) gives 29998 with the row's NGR and GR; any other
// gives no teacher (29999), NGR 0 and GR empty, while PR keeps the text.
void ReadAsigDepartRecord(Model& m, dbf::Cursor& t, int32_t id, std::span<int32_t> numbers);

// ---- The tab ------------------------------------------------------------------------

// The rows of `t` limited to the department (exact comparison; the name is a
// value, never part of a filter text).
dbf::Result FilterToDepartment(dbf::Cursor& t, const std::string& department);

// The current department: the DEP of the current row of TablaDepart ("" when
// it has none).
std::string CurrentDepartment(DataMod& dm);

struct DepartTotals {
    std::string department;
    int32_t teachers = 0; // rows of prof.dbf whose DEPART equals it exactly
    float hours = 0;      // THORAS added over the lines TablaAsigDepart shows
};

// THORAS := NGRUPOS x NHORAS (halves included) on every line TablaAsigDepart
// shows, without moving it or storing its pending edit (the row being edited
// gets the value in its edit buffer); each line's slot takes the whole part.
// Writes under the data module's BulkLoad.
DepartTotals UpdateDepartTotals(Model& m, DataMod& dm, dbf::Result* failure = nullptr);

// MARCA := `on` on every line TablaAsigDepart shows, each read into its slot;
// the table stays on its row. Fails at the first row that cannot be stored.
dbf::Result SetDepartmentMarks(Model& m, DataMod& dm, bool on, std::span<int32_t> numbers);

// THORAS of a line as the table holds it: NGRUPOS x the hours of NHORAS.
double LineHours(std::string_view nhoras, int32_t ngrupos);

} // namespace zw
