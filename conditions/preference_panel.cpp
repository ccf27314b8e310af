/*
 * Picks the records that fill the editor's blocks for the page and row in view, and tells the
 * caller whether to show, hide or leave the panel. LoadPreferencePanel empties the editor and then
 * follows the page: a table row or a crossed line fills the line block with its group, teacher and
 * room, while a resource page fills the block of its own kind. Names may come from table rows, but
 * expressions and grids are taken from the model. The grids are not worked out here, so
 * LoadPreferenceGrids has to follow.
 */
#include "conditions/preference_panel.h"

#include "model/lookup.h"
#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

std::string Trim(std::string s) { return TrimRight(s); }

// A null cursor, a closed one and one without a current record all count as having no row.
bool HasRow(dbf::Cursor* t) { return t && t->Active() && t->RecNo() >= 0; }

// The block of a teacher, group or room named `name`, when it is a record.
bool FillResource(PreferenceEditor& editor, PrefBlock b, const std::string& name)
{
    Model& m = editor.model();
    ResourceTable& table = b == PrefBlock::Teacher ? m.Teachers : b == PrefBlock::Group ? m.Groups : m.Rooms;
    if (name.empty())
        return false;
    // When the name has no record the block is left untouched, and the caller decides whether to
    // fill it another way.
    const int32_t i = FindResourceByName(m, table, name, -1);
    if (!IsRealIndex(i) || i >= table.Limit())
        return false;
    const Resource& r = table[static_cast<size_t>(i)];
    editor.SetBlock(b, name, r.distribution, r.grid);
    return true;
}

// Searches the lines in use and returns the first slot with this id. Ids and slots are different
// numbers, so an id must not be used as an index.
int32_t LineWithId(Model& m, int32_t id)
{
    if (!IsRealIndex(id))
        return kNone;
    const int32_t lines = SubjectLinesInUse(m);
    for (int32_t i = 0; i < lines; ++i)
        if (m.SubjectAssignments[static_cast<size_t>(i)].id == id)
            return i;
    return kNone;
}

// The results are ignored: a name that is empty or has no record leaves its block as it was.
void FillLineResources(PreferenceEditor& editor, const std::string& group, const std::string& teacher,
                       const std::string& room)
{
    FillResource(editor, PrefBlock::Group, group);
    FillResource(editor, PrefBlock::Teacher, teacher);
    FillResource(editor, PrefBlock::Room, room);
}

} // namespace

// Changes nothing in the editor until the row's id has been found among the model's lines, so a
// false result leaves the blocks as they were.
bool LoadPreferencePanelEntity(PreferenceEditor& editor, dbf::Cursor& row, std::string_view currentField)
{
    if (!HasRow(&row) || !row.FieldByName("ID") || !row.FieldByName("ASIG"))
        return false;
    Model& m = editor.model();
    const int32_t slot = LineWithId(m, FieldInteger(row, "ID"));
    if (slot == kNone)
        return false;
    const SubjectAssignment& line = m.SubjectAssignments[static_cast<size_t>(slot)];
    editor.SetBlock(PrefBlock::Line, Trim(FieldText(row, "ASIG")), line.distribution, line.grid);
    editor.SetLine(slot);
    // With AulasAlter set and the cursor in "AULA3", the room block follows that column; from any
    // other kind of column, such as "GRUP", it follows "AULA0".
    std::string roomField = "AULA0";
    if (m.AulasAlter && currentField.size() == 5 && currentField.substr(0, 4) == "AULA" && currentField[4] >= '0' &&
        currentField[4] <= '4')
        roomField = std::string(currentField);
    FillLineResources(editor, Trim(FieldText(row, "GRUP")), Trim(FieldText(row, "PROF")),
                      Trim(FieldText(row, roomField)));
    return true;
}

PreferencePanelShow LoadPreferencePanel(PreferenceEditor& editor, const PreferencePanelSource& s)
{
    // This returns before Clear, so the blocks already loaded stay in place.
    if (s.entityIsDepart)
        return PreferencePanelShow::Unchanged;
    editor.Clear();
    Model& m = editor.model();

    if (s.page == DataPage::Asig) {
        if (s.currentTable)
            LoadPreferencePanelEntity(editor, *s.currentTable, s.currentField);
        return PreferencePanelShow::Unchanged;
    }
    if (s.page == DataPage::PGA) {
        if (s.currentTable)
            return PreferencePanelShow::Unchanged;
        // The line the cell shows stands for the line that bears its id.
        if (!IsRealIndex(s.crossLine) || s.crossLine >= SubjectLinesInUse(m))
            return PreferencePanelShow::Unchanged;
        const int32_t slot = LineWithId(m, m.SubjectAssignments[static_cast<size_t>(s.crossLine)].id);
        if (slot == kNone)
            return PreferencePanelShow::Unchanged;
        const SubjectAssignment& line = m.SubjectAssignments[static_cast<size_t>(slot)];
        editor.SetBlock(PrefBlock::Line, TextOf(line.ASIG), line.distribution, line.grid);
        editor.SetLine(slot);
        FillLineResources(editor, std::string(TextOf(line.GRUP)), std::string(TextOf(line.PROF)),
                          std::string(TextOf(line.AULA[0])));
        return PreferencePanelShow::Unchanged;
    }
    if (!s.currentTable || !HasRow(s.entityTable) || !s.entityTable->FieldByName("ABREV"))
        return PreferencePanelShow::Unchanged;
    PrefBlock block = PrefBlock::None;
    switch (s.page) {
    case DataPage::Profes: block = PrefBlock::Teacher; break;
    case DataPage::Grupos: block = PrefBlock::Group; break;
    case DataPage::Aulas: block = PrefBlock::Room; break;
    default: return PreferencePanelShow::Unchanged;
    }
    // The name comes from the entity's row, while the current table supplies the line when its
    // grid has the focus.
    const std::string name = Trim(FieldText(*s.entityTable, "ABREV"));
    // The block is shown with the name even when it is no record yet (a
    // row being typed): it then writes nothing.
    if (!FillResource(editor, block, name)) {
        // The array starts with indeterminate values, so it is filled with '.' before it is copied
        // into the block.
        PreferenceGrid free;
        free.fill('.');
        editor.SetBlock(block, name, DistributionCode{}, free);
    }
    else if (s.linesGridFocused)
        LoadPreferencePanelEntity(editor, *s.currentTable, s.currentField);
    // LoadPreferenceGrids does not make a teacher or room block visible for "*", so the panel is
    // hidden to match. A group named "*" is still shown.
    if (block != PrefBlock::Group && name == "*")
        return PreferencePanelShow::Hide;
    return PreferencePanelShow::Show;
}

} // namespace zw
