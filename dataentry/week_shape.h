#pragma once

// The structure dialog's logic (TFormModifEstructHorario): one period or day
// inserted or deleted while the data and the timetable are kept. The model's
// week-shape operations (model/week_shape.h) move every grid, expression,
// placement and free text; then the sessions are regenerated from the data
// with the placements carried over, and the user is told what no longer
// fitted.
//
//   if (StructureOperationEnabled(m, op, index)) {
//       const StructureChange c = ChangeWeekStructure(m, run, op, index);
//       if (!c.refused) dialog.done(1);
//   }

#include <string>
#include <vector>

#include "model/model.h"
#include "model/week_shape.h"

namespace zw {

struct GenerationRun;

enum class StructureOperation { InsertPeriod, DeletePeriod, InsertDay, DeleteDay };

// The texts of a position list: "1" to count + 1 (the last appends).
std::vector<std::string> StructurePositions(int count);

// Whether the operation can act at the 0-based position: an insertion while
// the week has fewer than 20 periods or 7 days, at a position up to the end;
// a deletion of a period or day that exists. Deleting the only period or day
// counts as possible: it is refused with a message.
bool StructureOperationEnabled(const Model& m, StructureOperation op, int index);

struct StructureChange {
    bool refused = false;        // told the user why; nothing changed
    bool regenerated = false;    // the sessions were rebuilt from the data
    WeekShapeResult result;
};

// Performs the operation. Deleting the only period or day is refused with a
// message. After a change, while a solution exists, the sessions are
// regenerated through `run`'s preparation (its stored, edited and displaced
// sessions follow them); then a message says how many sessions were taken
// out and how many free texts freed, when any.
StructureChange ChangeWeekStructure(Model& m, GenerationRun& run, StructureOperation op, int index);

} // namespace zw
