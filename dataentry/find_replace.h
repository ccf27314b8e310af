#pragma once

// Find and replace in the data-entry frame's grids, without the window: the
// search walks the frame's current table from the current row up or down,
// comparing the field of the current grid's selected column with the text
// searched; a replacement sets that field of a row to the replacement text
// whole. A replacement is posted as a typed value is, so the row handlers
// run on it: a subject name's abbreviation replaced is carried into every
// line that names it, and a rename to an abbreviation another name has is
// refused there. The window (dataentry/ui/form_buscar.h) holds the texts
// and options and shows the messages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dataentry/line_commands.h"

namespace zw {

class DataFrameCore;

struct FindOptions {
    std::string searched;    // Windows-1252
    std::string replacement; // Windows-1252
    bool up = false;         // RBDireccion item 1
    bool wholeValue = false; // CBPalabraCompleta
    bool ignoreCase = true;  // CBMayoMin
};

// Whether a field value matches the text searched: with `ignoreCase` both in
// upper case (Windows-1252 letters, accented ones too); then equal with
// `wholeValue`, else the text occurs in the value. An empty text searched
// matches an empty value whole, and any value otherwise.
bool TextMatches(std::string_view value, std::string_view searched, bool wholeValue, bool ignoreCase);

class FindReplace {
public:
    // Both must outlive it.
    FindReplace(DataFrameCore& core, GridAccess& grid);

    FindOptions options;

    // The window's caption: "Buscar" in the language's words, a blank and
    // the title of the selected column (Windows-1252).
    std::string Caption() const;

    // Moves to the next row (up: the previous one) whose value matches,
    // leaving the start row out; without one the table rests on its last
    // (first) row. Whether a row matched.
    bool FindNextMatch();
    // BBusca: FindNextMatch, and at the end of the list the message saying so.
    bool Find();
    // BReemplazar: when the selected field of the current row matches, it
    // becomes the replacement, posted; false (with the reason shown) when it
    // could not. On a row that does not match nothing is replaced: the
    // table moves on to the next match as Find() does, and false.
    bool Replace();
    // BReemplazaTodo: every match after the current row (up: before it) is
    // replaced once, each row as the grid showed it when the walk began,
    // whether or not the replacement keeps it in the grid's filter; the walk
    // stops at the first replacement refused. Says how many values were
    // replaced, and answers it.
    int ReplaceAll();

private:
    dbf::Cursor* Table() const;
    bool Matches(std::string_view value) const;
    // The field of the selected column when it may be searched ("" none).
    std::string SearchedField() const;
    // Whether the user may change `field` of the current table.
    bool Replaceable(const std::string& field) const;
    // Says that `field` is not replaced, when it is not (true then).
    bool RefuseColumn(const std::string& field) const;
    bool ReplaceCurrent(const std::string& field, bool report);

    DataFrameCore& core_;
    GridAccess& grid_;
    // A row Replace() took out of the rows shown: the rows shown before and
    // after it (-1 none) and the row the table went on to. The next search
    // from there goes on from the place of the row replaced.
    struct LeftRow {
        const dbf::Cursor* table = nullptr;
        std::int64_t before = -1, after = -1, landed = -1;
    };
    std::optional<LeftRow> left_;
};

} // namespace zw
