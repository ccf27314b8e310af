#pragma once

// Three smaller mirrors of the model: the subject-teacher rows and their
// table AsigProf.DBF (written, read back whole, or one row at a time), the
// colours of the connections in use, written into conex.dbf and never read
// back, and the data comment as the lines of the comment tab's memo.

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

// Fails, writing nothing, when the table cannot be emptied or opened; fails
// after writing the rest when a row could not be written whole.
dbf::Result WriteAsigProfTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Needs TablaAsigProf open: fails, leaving the model as it was, when it is
// closed or its pending edit cannot be posted. Makes TablaAsigProf the
// frame's current table and runs the subject-teacher checks.
dbf::Result ReadAsigProfTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Slot `id` (ignored unless 0 <= id < MaxSubjectTeacherRows) from the
// current row of TablaAsigProf; a row whose ASIG is empty, "-" or "."
// leaves the slot as it was.
void ReadAsigProfRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id);

// One row per connection in use, in number order, with its colours after
// the colour and style rules (the connection keeps the corrected values);
// shows the connections grid when there is a row.
dbf::Result WriteConexTable(Model& m, DataMod& dm, DataFrameServices& frame);

// The lines the comment tab's memo shows for the data comment: its text
// split at its line breaks, without an empty last line.
std::vector<std::string> DataCommentLines(const Model& m);

} // namespace zw
