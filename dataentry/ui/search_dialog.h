#pragma once

// The search dialog of the frame's navigators: a box to type into and the
// rows of a table that begin with what is typed (by their key field) or hold
// it (in their name field), the current row chosen first; accepting it moves
// the table to the row chosen.

#include <QString>

class QWidget;

namespace zw {

class DataFrameCore;

namespace dbf {
class Cursor;
}

// True when the user chose a row and `table` stands on it. `dialog` is the
// dialog's objectName and the key of its translated title; `nameField` may
// be null; `maxHeight` 0 leaves the height free.
bool RunSearchDialog(QWidget* parent, DataFrameCore& core, dbf::Cursor& table, const char* dialog,
                     const QString& title, const char* keyField, const char* nameField, int maxHeight = 0);

} // namespace zw
