#pragma once

// What the data frame writes into the preference editor for the row it
// shows: the blocks of the teacher, group or room of a record panel, or of
// a subject line (with its teacher, group and room) of a lines grid, the
// subject-line table or the cross table. A name that is no record (or that
// matches several as a pattern) leaves its block empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "conditions/preference_editor.h"
#include "dataentry/data_pages.h"

namespace zw {

namespace dbf {
class Cursor;
}

struct PreferencePanelSource {
    DataPage page = DataPage::NomAsg;
    dbf::Cursor* currentTable = nullptr;  // the frame's CurrentTable
    dbf::Cursor* entityTable = nullptr;   // the frame's EntityTable
    bool entityIsDepart = false;          // EntityTable is the departments table
    bool linesGridFocused = false;        // a lines grid under a record panel has the focus
    std::string currentField;             // the field of the current grid's current column
    int32_t crossLine = kNone;            // the line at the cross table's current cell
};

// What becomes of the editor's window.
enum class PreferencePanelShow { Unchanged, Show, Hide };

// Fills the editor's blocks for the page shown (the editor is emptied
// first, except on the departments page, where nothing is done).
PreferencePanelShow LoadPreferencePanel(PreferenceEditor& editor, const PreferencePanelSource& source);

// Fills the blocks from the current row of a subject-line table: the line
// whose id is the row's ID, its group, teacher and room (with alternative
// rooms, the room of the AULA column `currentField` names, else AULA0).
// False when no line has that id.
bool LoadPreferencePanelEntity(PreferenceEditor& editor, dbf::Cursor& row, std::string_view currentField);

} // namespace zw
