#include "dataentry/find_replace.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "dataentry/data_frame.h"
#include "model/host.h"
#include "platform/dbf/dbf_filter.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The fields the program numbers or keys itself.
bool OwnField(const std::string& field)
{
    return dbf::SameName(field, "N") || dbf::SameName(field, "N2") || dbf::SameName(field, "ID");
}

} // namespace

bool TextMatches(std::string_view value, std::string_view searched, bool wholeValue, bool ignoreCase)
{
    std::string v(value), s(searched);
    if (ignoreCase) {
        v = dbf::UpperCp1252(v);
        s = dbf::UpperCp1252(s);
    }
    if (wholeValue)
        return v == s;
    return v.find(s) != std::string::npos;
}

FindReplace::FindReplace(DataFrameCore& core, GridAccess& grid) : core_(core), grid_(grid) {}

bool FindReplace::Matches(std::string_view value) const
{
    return TextMatches(value, options.searched, options.wholeValue, options.ignoreCase);
}

dbf::Cursor* FindReplace::Table() const
{
    dbf::Cursor* t = core_.CurrentTable();
    return core_.CurrentGrid() != DataGrid::None && t && t->Active() ? t : nullptr;
}

std::string FindReplace::SearchedField() const
{
    dbf::Cursor* t = Table();
    if (!t)
        return {};
    const std::string field = grid_.SelectedField();
    return !field.empty() && t->FieldByName(field) ? field : std::string();
}

std::string FindReplace::Caption() const
{
    std::string caption = core_.model().host->Translate("SBuscar", "Buscar");
    const std::string field = grid_.SelectedField();
    if (core_.CurrentGrid() == DataGrid::None || field.empty())
        return caption;
    for (const GridColumn& c : core_.Columns(core_.CurrentGrid())) {
        if (!dbf::SameName(c.field, field))
            continue;
        std::string title = c.title;
        std::replace(title.begin(), title.end(), '~', ' ');
        caption += " " + title;
        break;
    }
    return caption;
}

bool FindReplace::FindNextMatch()
{
    dbf::Cursor* t = Table();
    const std::string field = SearchedField();
    if (!t || field.empty() || t->RecNo() < 0)
        return false;
    if (!t->FlushBuffers()) {
        core_.Report(t->LastResult());
        return false;
    }
    const std::optional<LeftRow> left = std::exchange(left_, std::nullopt);
    bool found = false;
    {
        ControlsOff off(*t);
        // A replacement that took its row out of the grid left the table on
        // the row shown in its place: the walk goes on from the place of the
        // row replaced, so the row shown next to it is searched first.
        bool more = true;
        if (left && left->table == t && t->RecNo() == left->landed) {
            const std::int64_t next = options.up ? left->before : left->after;
            if (next < 0)
                more = false;
            else if (t->GotoRecNo(static_cast<uint32_t>(next)))
                found = Matches(FieldText(*t, field));
        }
        while (more && !found && (options.up ? t->Prior() : t->Next()))
            found = Matches(FieldText(*t, field));
    }
    // The grid shows the row and the column.
    grid_.SetSelectedField("EDIFICIO");
    grid_.SetSelectedField(field);
    return found;
}

bool FindReplace::Find()
{
    if (FindNextMatch())
        return true;
    Host& h = *core_.model().host;
    h.ShowMessage(MessageText(h, "SFinalLista", "Se ha llegado al final de la lista"), CaptionAtencion(h),
                  MessageButtons::Ok, MessageIcon::Information);
    return false;
}

bool FindReplace::Replaceable(const std::string& field) const
{
    if (field.empty() || OwnField(field))
        return false;
    for (const GridColumn& c : core_.Columns(core_.CurrentGrid()))
        if (dbf::SameName(c.field, field))
            return !c.readOnly;
    return false;
}

bool FindReplace::ReplaceCurrent(const std::string& field, bool report)
{
    dbf::Cursor& t = *Table();
    Host& h = *core_.model().host;
    // The replacement takes the characters typing would let in.
    std::string text;
    if (IsLinesGrid(core_.CurrentGrid())) {
        for (char ch : options.replacement)
            if (const char taken = FilterLineKey(field, ch); taken != 0 && taken != '\b')
                text += taken;
    } else {
        text = options.replacement;
    }
    const dbf::Field f = t.FieldByName(field);
    if (f.Type() == dbf::FieldType::Character && static_cast<int>(text.size()) > f.Size()) {
        // Never cut to fit: the value stays as it was.
        if (report)
            h.ShowMessage(FormattedMessage(h, "STextoLargo", "Caben como mucho %d caracteres.", f.Size()),
                          CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    if (!t.Edit() || !f.SetAsString(text)) {
        const std::string reason = t.LastError();
        if (t.State() == dbf::CursorState::Edit)
            t.Cancel();
        if (report)
            h.ShowMessage(MessageText(h, "SErrValor", "No se ha podido guardar el valor:") + "\n" + reason,
                          CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    // Posted as typed: the row handlers carry a rename or refuse it (and
    // then say why themselves).
    if (!t.Post()) {
        if (t.State() != dbf::CursorState::Browse)
            t.Cancel();
        return false;
    }
    return true;
}

bool FindReplace::RefuseColumn(const std::string& field) const
{
    if (Replaceable(field))
        return false;
    Host& h = *core_.model().host;
    h.ShowMessage(MessageText(h, "SColumnaFija", "Los valores de esta columna no se pueden reemplazar."),
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Information);
    return true;
}

bool FindReplace::Replace()
{
    dbf::Cursor* t = Table();
    const std::string field = SearchedField();
    if (!t || t->RecNo() < 0 || RefuseColumn(field))
        return false;
    // Only a value that matches is replaced: on any other row the button
    // finds the next match (or says there is none) and changes nothing, so
    // that the next press replaces what the user now sees.
    if (!Matches(FieldText(*t, field))) {
        Find();
        return false;
    }
    left_.reset();
    const std::int64_t row = t->RecNo();
    LeftRow left{t};
    const std::vector<uint32_t>& shown = t->VisibleRecords();
    if (const auto here = std::find(shown.begin(), shown.end(), static_cast<uint32_t>(row)); here != shown.end()) {
        if (here != shown.begin())
            left.before = *std::prev(here);
        if (std::next(here) != shown.end())
            left.after = *std::next(here);
    }
    if (!ReplaceCurrent(field, true))
        return false;
    if (t->RecNo() != row) {
        left.landed = t->RecNo();
        left_ = left;
    }
    return true;
}

int FindReplace::ReplaceAll()
{
    left_.reset();
    dbf::Cursor* t = Table();
    const std::string field = SearchedField();
    if (!t || t->RecNo() < 0 || RefuseColumn(field))
        return 0;
    if (!t->FlushBuffers()) {
        core_.Report(t->LastResult());
        return 0;
    }
    // The rows after the current one (up: before it) as the grid shows them
    // when the walk begins: a replacement that takes a row out of the
    // filter or moves it in the order neither skips the next row nor brings
    // a row round again, so each match is replaced once.
    const std::vector<uint32_t> rows = RowSnapshot(*t);
    const auto here = std::find(rows.begin(), rows.end(), static_cast<uint32_t>(t->RecNo()));
    std::vector<uint32_t> walk;
    if (options.up)
        walk.assign(std::make_reverse_iterator(here), rows.rend());
    else
        walk.assign(here == rows.end() ? here : here + 1, rows.end());
    const int column = t->FieldByName(field).Index();
    int replaced = 0;
    bool refused = false;
    for (uint32_t rec : walk) {
        if (!Matches(t->ValueAt(rec, column)) || !t->GotoRecNo(rec))
            continue;
        if (!ReplaceCurrent(field, replaced == 0)) {
            refused = true;
            break;
        }
        ++replaced;
    }
    // As a search that finds nothing more, the walk ends on the last row
    // (up: the first), unless a replacement was refused on its row.
    if (!refused)
        options.up ? t->First() : t->Last();
    grid_.SetSelectedField("EDIFICIO");
    grid_.SetSelectedField(field);
    Host& h = *core_.model().host;
    h.ShowMessage(FormattedMessage(h, "SReemplazados", "Se han reemplazado %d valores.", replaced),
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Information);
    return replaced;
}

} // namespace zw
