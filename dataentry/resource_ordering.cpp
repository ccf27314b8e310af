/*
 * Changes the order of teachers, groups or rooms, and takes in those added through a dialog. Both
 * paths change the tables first and then read them back into the model, so that the model follows
 * the tables. The frame core supplies the model, the tables and the error reporting, and its error
 * pane is adjusted at the end.
 */
#include "dataentry/resource_ordering.h"

#include "dataentry/data_frame.h"
#include "model/line_sessions.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/data_module.h"

namespace zw {

namespace {

dbf::Cursor& ScratchCursor(DataMod& dm, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return dm.TablaProfTemp;
    case ResourceKind::Group: return dm.TablaGrupTemp;
    case ResourceKind::Room: break;
    }
    return dm.TablaAulaTemp;
}

bool OnEntityPage(const DataFrameCore& core)
{
    const DataPage p = core.ActivePage();
    return p == DataPage::Profes || p == DataPage::Grupos || p == DataPage::Aulas;
}

} // namespace

// Tags run from 1 to 4. Tag 4 for groups and tags out of range give an empty name, on which
// OrderResources returns without touching anything.
std::string_view OrderingIndex(ResourceKind kind, int tag)
{
    static constexpr std::string_view teachers[] = {"N", "ABREV", "NOMBRE", "DEPART"};
    static constexpr std::string_view groups[] = {"N", "ABREV", "TNCG", ""};
    static constexpr std::string_view rooms[] = {"N", "NOMBRE", "ABREV", "EDIFICIO"};
    if (tag < 1 || tag > 4)
        return {};
    const size_t i = static_cast<size_t>(tag - 1);
    switch (kind) {
    case ResourceKind::Teacher: return teachers[i];
    case ResourceKind::Group: return groups[i];
    case ResourceKind::Room: break;
    }
    return rooms[i];
}

void OrderResources(DataFrameCore& core, ResourceKind kind, int tag, dbf::Cursor* solutionList)
{
    const std::string index(OrderingIndex(kind, tag));
    if (index.empty())
        return;
    DataMod& dm = core.dataMod();
    {
        // Covers just the index changes and is released before the table is read back.
        ScopedFlag reordering(dm.Reordering);
        for (dbf::Cursor* t : {&ResourceCursor(dm, kind), &ResourceListCursor(dm, kind), &ScratchCursor(dm, kind),
                               solutionList}) {
            if (!t)
                continue;
            // An open cursor is reordered at once; a closed one keeps the name for its next
            // opening. solutionList may be null and is then skipped.
            if (t->Active())
                core.Report(t->SetIndex(index));
            else
                t->SetIndexName(index);
        }
    }
    core.ClearErrorsTable();
    // The model is read again in the new order, after the old errors are cleared so that those of
    // this read remain.
    core.Report(ReadResourceTable(core.model(), dm, core, kind));
    core.AdjustErrorPane();
    if (core.hooks.updatePreferencePanel)
        core.hooks.updatePreferencePanel();
}

void AddResourcesThroughDialog(DataFrameCore& core, ResourceKind kind, const std::function<void()>& runDialog)
{
    DataMod& dm = core.dataMod();
    Model& m = core.model();
    dbf::Cursor& table = ResourceCursor(dm, kind);
    // What was typed in the panel reaches the table first.
    if (table.Active() && !table.FlushBuffers())
        core.Report(table.LastResult());
    if (kind == ResourceKind::Teacher)
        core.Report(ReadResourceTable(m, dm, core, kind));
    {
        ControlsOff off(table);
        if (runDialog)
            runDialog();
    }
    // Set whether or not the dialog added anything, since it returns no result.
    m.DataModified = 1;
    dm.EditsPendingRebuild = 1;
    dm.EditsPendingCheck = 1;
    // The group dialog also adds subject names and subject lines: the names
    // and the groups the new lines name are read before the lines.
    if (kind == ResourceKind::Group)
        core.Report(ReadNomAsgTable(m, dm, core));
    core.Report(ReadResourceTable(m, dm, core, kind));
    if (kind == ResourceKind::Group) {
        // The lines are read in "N" order, whatever order the grid had.
        if (dm.TablaAsig.Active())
            core.Report(dm.TablaAsig.SetIndex("N"));
        core.Report(ReadAsigTable(m, dm, core));
        // A group made again has new lines: the sessions of its old ones
        // go with the lines that repeat them.
        FollowMovedLines(m);
    }
    if (table.Active()) {
        table.Refresh();
        // If the refresh leaves no current row, the first one is taken, so that the line filter
        // below has an entity.
        if (table.RecNo() < 0)
            table.First();
    }
    // FilterLinesToEntity would also act on the Conex page, which is left as it is here.
    if (OnEntityPage(core))
        core.FilterLinesToEntity();
    core.AdjustErrorPane();
}

} // namespace zw
