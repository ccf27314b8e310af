#pragma once

// The subject lines of the model and their working table asig.dbf. The
// writer re-creates the table and appends one row per used slot, with the
// derived columns NOMASIG, PROFN, GRUPN and AULAN; the table reader rebuilds
// every line from the rows, resolving the names they hold to model indices,
// and then brings the derived structures of the model up to date; the record
// reader copies the current row of the frame's current table into one slot
// and writes the line's normalised form (rooms closed up, indices,
// three-digit connection numbers) back into the row.
//
// A line's distribution code and condition grid are never taken from the
// table: they live in the model and survive every read.

#include <cstdint>
#include <string>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

// Fails, writing nothing, when the table cannot be re-created or opened;
// fails after writing the rest when a row could not be written whole.
dbf::Result WriteAsigTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Needs TablaAsig open: fails, leaving the model as it was, when it is
// closed or its pending edit cannot be posted. An empty table leaves the
// model's lines as they are. The rows are visited once each, in the
// table's order as it stood when the read began.
dbf::Result ReadAsigTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Slot `id` (ignored unless 0 <= id < MaxSubjectAssignments) from the
// current row of the frame's current table, when that is a lines table; the
// row is then normalised unless a data check is under way. The data
// module's LoadingTables keeps the value it had.
void ReadAsigRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id);

// Writes slot `id`'s normalised values into the current row of the frame's
// current table; does nothing while LoadingTables or CheckingTables is set.
void NormaliseAsigRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id);

// The AULAN of a line as the writer puts it: 29998 when two or more rooms or
// a room with '*' are named, else the N of the room AULA0 names, 29998 for a
// pattern match, 29999 when none.
int32_t WrittenRoomNumber(Model& m, const SubjectAssignment& a);

// The three-digit text of a connection number ("%03d") when it is 1 to 999,
// else empty.
std::string ConnectionText(int32_t number);

} // namespace zw
