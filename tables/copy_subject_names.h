#pragma once

// The subject names of the model and their working table NomAsg.dbf: the
// writer empties the table and appends one row per used slot; the table
// reader rebuilds every slot from the rows and runs the subject-name checks;
// the record reader copies the current row of TablaNomAsg into one slot.
// Colours and brush styles pass the colour and style rules on the way out
// and on the way in, and the model keeps the corrected values.

#include <cstdint>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

// Fails, writing nothing, when the table cannot be emptied or opened; fails
// after writing the rest when a row could not be written whole.
dbf::Result WriteNomAsgTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Needs TablaNomAsg open: fails, leaving the model as it was, when it is
// closed or its pending edit cannot be posted.
dbf::Result ReadNomAsgTable(Model& m, DataMod& dm, DataFrameServices& frame);

// Slot `id` (ignored unless 0 <= id < MaxSubjectNames) from the current row.
void ReadNomAsgRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id);

} // namespace zw
