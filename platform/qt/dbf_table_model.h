#pragma once

// A Qt table model over a dBase cursor, for the data grids: one row per row
// the cursor shows (its order, range and filter), plus the new row while the
// cursor is inserting (at the end, or before the row the cursor stood on when
// it was inserted there, see InsertNext); one column per visible field, with a title and a
// display width. Texts cross from Windows-1252 to UTF-8 here and back on
// edit. The model listens to the cursor, so edits made through any cursor on
// the same file show at once.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/dbf_cursor.h"

namespace zw {

struct DbfColumn {
    std::string field;  // field name in the table
    QString title;      // "~" splits the title into two lines
    bool visible = true;
    int width = 0;      // display width in characters; 0 = the field's width
    bool readOnly = false;
};

class DbfTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The cursor must outlive the model (or the model be deleted first).
    explicit DbfTableModel(dbf::Cursor& cursor, QObject* parent = nullptr);
    ~DbfTableModel() override;

    // The columns in display order; an empty list shows every field of the
    // open table under its own name.
    void SetColumns(std::vector<DbfColumn> columns);
    const std::vector<DbfColumn>& Columns() const { return columns_; }
    bool SetColumnVisible(const std::string& field, bool visible);
    // Shows or hides many columns at once (names not among the columns are
    // passed over), with one reset of the views.
    void SetColumnsVisible(const std::vector<std::pair<std::string, bool>>& fields);
    bool SetColumnTitle(const std::string& field, const QString& title);
    bool SetColumnWidth(const std::string& field, int width);
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Of a visible column: its definition, field index and width.
    const DbfColumn* ColumnAt(int column) const;
    int FieldIndexOfColumn(int column) const;
    int ColumnWidth(int column) const;
    int ColumnOfField(const std::string& field) const;

    // The next row the cursor starts is one inserted before the cursor's
    // row (shown there) rather than one appended at the end.
    void InsertNext();

    // The record number shown in a row (-1 for the new row or none), the row
    // of the cursor's current row, and moving the cursor to a row.
    std::int64_t RecNoOfRow(int row) const;
    // The row that shows a record (-1 when none does).
    int RowOfRecNo(std::int64_t recno) const;
    int CurrentRow() const;
    bool SetCurrentRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The cursor moved to another row (-1 when it has none).
    void currentRowChanged(int row);

private:
    void OnNotification(const dbf::Notification& n);
    void RebuildVisible();
    bool InsertRowShown() const;
    // insertShown_ follows the cursor, taking the new row's place when an
    // insert starts.
    void FollowInsert();
    // The row that shows the row being inserted (-1 none).
    int NewRow() const;

    dbf::Cursor& cursor_;
    int listener_ = 0;
    std::vector<DbfColumn> columns_;
    std::vector<int> visible_;      // indices into columns_
    std::vector<int> fieldIndex_;   // field index per entry of columns_ (-1 unknown)
    bool explicitColumns_ = false;
    bool readOnly_ = false;
    bool insertShown_ = false;
    bool insertNext_ = false;
    std::int64_t insertBefore_ = -1;  // the row the new row stands before (-1: at the end)
    bool inSetData_ = false;
};

} // namespace zw
