// The cell rules of the line grids: when the current cell of a lines grid
// moves, a subject left as the placeholder "." becomes "-", and a row with
// its hours but no session pattern gets the default pattern for its hours.
// The subject-line grid also refreshes the side panel and the find dialog's
// caption and tells the data module the current line's number.

#include <string>

#include "dataentry/line_filters.h"
#include "dataentry/row_changes.h"
#include "model/duration.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

constexpr char kHalf = '\xBD';

// A stored row is current (a row being inserted is the user's to fill).
bool StoredRowCurrent(dbf::Cursor* t)
{
    return t && t->Active() && t->RecNo() >= 0 && t->State() != dbf::CursorState::Insert;
}

} // namespace

std::string DefaultSessionsFromHours(std::string_view hours)
{
    const int h = ParseDuration(hours);
    if (h <= 0 || h >= 57)
        return {};
    // A lone half period is the session "0½": a pattern cannot start with
    // the half sign.
    if (h == 1)
        return std::string("0") + kHalf;
    std::string sessions;
    if (h < 29) {
        sessions.assign(static_cast<size_t>(h / 2), '1');
        if (h % 2)
            sessions += kHalf;
        return sessions;
    }
    sessions.assign(static_cast<size_t>(h / 4), '2');
    switch (h % 4) {
    case 1: sessions += kHalf; break;
    case 2: sessions += '1'; break;
    case 3:
        sessions += '1';
        sessions += kHalf;
        break;
    default: break;
    }
    return sessions;
}

bool RowChangeHandlers::PlaceholderSubject(dbf::Cursor& t, bool post)
{
    if (FieldText(t, "ASIG") != ".")
        return false;
    core_.WriteWithoutChange([&] {
        RowWriter w(t);
        w.Edit();
        w.Text("ASIG", "-");
        if (post)
            w.Post();
        core_.Report(w.Result("the subject could not be set"));
    });
    return true;
}

void RowChangeHandlers::DefaultSessions(dbf::Cursor& t, bool post)
{
    const std::string hours = FieldText(t, "NHORAS");
    if (TrimmedFilterText(hours).empty() || !TrimmedFilterText(FieldText(t, "SESI")).empty())
        return;
    const std::string sessions = DefaultSessionsFromHours(hours);
    if (sessions.empty())
        return;
    RowWriter w(t);
    w.Edit();
    w.Text("SESI", sessions);
    if (post)
        w.Post();
    core_.Report(w.Result("the sessions could not be set"));
}

void RowChangeHandlers::DBGridAsigCellChanged()
{
    if (dm_.BulkLoad)
        return;
    dbf::Cursor* t = core_.CurrentTable();
    if (t == &dm_.TablaAsig && t->Active()) {
        core_.RefreshPreferencePanel();
        if (hooks.updateFindDialogCaption)
            hooks.updateFindDialogCaption();
        if (StoredRowCurrent(t)) {
            if (PlaceholderSubject(*t, false))
                return;
            DefaultSessions(*t, false);
        }
    }
    if (t && t->Active() && (t->RecNo() >= 0 || t->State() == dbf::CursorState::Insert))
        dm_.CurrentLineNumber = FieldInteger(*t, "N");
}

void RowChangeHandlers::DBGridAsigEstructCellChanged()
{
    dbf::Cursor* t = core_.CurrentTable();
    if (dm_.BulkLoad || t != &dm_.TablaAsigEstruct || !t->Active())
        return;
    core_.RefreshPreferencePanel();
    if (!StoredRowCurrent(t) || PlaceholderSubject(*t, false))
        return;
    DefaultSessions(*t, false);
}

void RowChangeHandlers::DBGridAsigDeProfCellChanged()
{
    dbf::Cursor* t = core_.CurrentTable();
    if (dm_.BulkLoad || t != &dm_.TablaAsigProf || !StoredRowCurrent(t))
        return;
    PlaceholderSubject(*t, true);
}

void RowChangeHandlers::DBGridAsigDepartCellChanged()
{
    if (dm_.BulkLoad)
        return;
    ScopedFlag bulk(dm_.BulkLoad);
    dbf::Cursor* t = core_.CurrentTable();
    if (t != &dm_.TablaAsigDepart || !t->Active())
        return;
    if (t->Modified() && hooks.updateDepartTotals)
        hooks.updateDepartTotals();
    if (!StoredRowCurrent(t))
        return;
    PlaceholderSubject(*t, true);
    const std::string before = FieldText(*t, "SESI");
    DefaultSessions(*t, true);
    // A row given its pattern is ready for the next edit.
    if (FieldText(*t, "SESI") != before && t->State() == dbf::CursorState::Browse)
        t->Edit();
}

void RowChangeHandlers::CellChanged(DataGrid grid)
{
    switch (grid) {
    case DataGrid::Asig: DBGridAsigCellChanged(); break;
    case DataGrid::AsigProf:
    case DataGrid::AsigGrup:
    case DataGrid::AsigAula:
    case DataGrid::Conex: DBGridAsigEstructCellChanged(); break;
    case DataGrid::AsigDeProf: DBGridAsigDeProfCellChanged(); break;
    case DataGrid::AsigDepart: DBGridAsigDepartCellChanged(); break;
    default: break;
    }
}

} // namespace zw
