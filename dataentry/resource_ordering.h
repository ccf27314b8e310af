#pragma once

// The ordering and add buttons of the record panels of the teachers,
// groups and rooms. An ordering button ("Ordenar por: Número, Abrev., ...")
// changes the order in which the entity's rows are browsed everywhere at
// once: the panel's table, the look-up list, the bulk-creation scratch
// table and the solution frame's list; the rows' numbers N stay as they
// are. The add buttons open the bulk-creation dialogs and then read the
// entity's table (and, for groups, the subject names and lines the group
// dialog adds) back into the model.

#include <functional>
#include <string_view>

#include "model/model.h"

namespace zw {

class DataFrameCore;
namespace dbf {
class Cursor;
}

// The index an ordering button selects by its tag (1 to 4): teachers N,
// ABREV, NOMBRE, DEPART; groups N, ABREV, TNCG (shift, level, course and
// letter); rooms N, NOMBRE, ABREV, EDIFICIO. "" for a tag without one.
std::string_view OrderingIndex(ResourceKind kind, int tag);

// The entity's four tables on the index of `tag` (the solution frame's
// list, null when no solution frame is active, too), with the data
// module's Reordering raised meanwhile so that the row changes do not move
// the solution frame; then the errors table emptied, the entity's table
// read into the model (its checks fill the error list), the error pane and
// the preference panel shown again. Nothing for a tag without an index.
void OrderResources(DataFrameCore& core, ResourceKind kind, int tag, dbf::Cursor* solutionList);

// An add button: the entity's controls held still while `runDialog` shows
// the bulk-creation dialog; then the data marked as modified and the tables
// the dialog writes read back into the model, whatever the dialog's
// result. Teachers are read into the model before the dialog too.
void AddResourcesThroughDialog(DataFrameCore& core, ResourceKind kind, const std::function<void()>& runDialog);

} // namespace zw
