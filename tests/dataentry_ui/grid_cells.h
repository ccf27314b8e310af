#pragma once

// Reaching the cells of a data grid from a test: the row that shows a
// record, the text a cell holds, and an editor opened on a cell with text
// typed into it.

#include <cstdint>
#include <string>

#include <QLineEdit>
#include <QTest>

#include "dataentry/ui/data_grid.h"
#include "platform/codepage.h"
#include "tables/copy_common.h"

namespace zw::test {

// The row of `grid` that shows the record whose ID is `id`; -1 when none.
inline int RowOf(DataGridView* grid, int32_t id)
{
    dbf::Cursor& c = grid->Cursor();
    const int idField = c.FieldByName("ID").Index();
    for (int r = 0; r < grid->Model().rowCount(); ++r) {
        const int64_t rec = grid->Model().RecNoOfRow(r);
        if (rec >= 0 && LeadingNumber(c.ValueAt(static_cast<uint32_t>(rec), idField)) == id)
            return r;
    }
    return -1;
}

// The text of `field` in record `rec` of the grid's table (UTF-8, blanks
// trimmed); empty for no record or no such field.
inline QString RecordText(DataGridView* grid, int64_t rec, const std::string& field)
{
    dbf::Cursor& c = grid->Cursor();
    const dbf::Field f = c.FieldByName(field);
    if (!f || rec < 0)
        return {};
    return QString::fromStdString(Cp1252ToUtf8(c.ValueAt(static_cast<uint32_t>(rec), f.Index()))).trimmed();
}

// The same for the record shown at `row`.
inline QString CellText(DataGridView* grid, int row, const std::string& field)
{
    return RecordText(grid, grid->Model().RecNoOfRow(row), field);
}

// Opens the editor of a cell and types into it (an empty text empties it);
// null when no editor opened.
inline QLineEdit* EditCell(DataGridView* grid, int row, const std::string& field, const QString& text)
{
    const QModelIndex at = grid->Model().index(row, grid->Model().ColumnOfField(field));
    grid->setFocus();
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
    if (!editor)
        return nullptr;
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    return editor;
}

// Types into a field of a record panel as a user does (any text: QTest
// types ASCII only) and leaves it with Return.
inline void TypeIntoField(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    edit->setModified(true);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace zw::test
