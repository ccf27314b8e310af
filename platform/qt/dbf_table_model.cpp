/*
 * Shows the records of a dbf cursor as a Qt table that can be edited in place, with the cursor as
 * the only store of the data. Views ask by row and column; the model turns a row into a record
 * number and a column into a field index, then reads or writes through the cursor. Changes come
 * back as cursor notifications, which become Qt signals or model resets. While the cursor is
 * inserting, one extra row without a record number stands among the visible records, and every row
 * conversion allows for it.
 */
#include "platform/qt/dbf_table_model.h"

#include <algorithm>

#include "platform/codepage.h"

namespace zw {

namespace {

QString ToQt(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Text crosses between Qt and the cursor only through this pair, since the cursor's values are in
// code page 1252.
std::string FromQt(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

} // namespace

DbfTableModel::DbfTableModel(dbf::Cursor& cursor, QObject* parent) : QAbstractTableModel(parent), cursor_(cursor)
{
    // The callback holds `this`, so the destructor has to remove it; the cursor is kept by
    // reference and must outlive the model.
    listener_ = cursor_.AddListener([this](const dbf::Notification& n) { OnNotification(n); });
    SetColumns({});
}

DbfTableModel::~DbfTableModel() { cursor_.RemoveListener(listener_); }

void DbfTableModel::SetColumns(std::vector<DbfColumn> columns)
{
    // An empty list means one column for each field of the cursor, rebuilt whenever the data set
    // changes; a list that is not empty is kept as given. The emptiness is read before the move
    // takes the list away.
    beginResetModel();
    explicitColumns_ = !columns.empty();
    columns_ = std::move(columns);
    RebuildVisible();
    FollowInsert();
    endResetModel();
}

// Refreshes the two lookups behind every column access. `fieldIndex_` runs parallel to `columns_`,
// with -1 where the cursor has no such field; `visible_` holds positions in `columns_`. With
// columns A, B, C and B hidden, `visible_` is {0, 2}, so view column 1 is C. Call it inside a
// model reset, as the column count may change.
void DbfTableModel::RebuildVisible()
{
    if (!explicitColumns_) {
        columns_.clear();
        for (int i = 0; i < cursor_.FieldCount(); ++i) {
            DbfColumn c;
            c.field = cursor_.FieldDefAt(i).name;
            c.title = QString::fromStdString(c.field);
            columns_.push_back(std::move(c));
        }
    }
    fieldIndex_.clear();
    visible_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const dbf::Field f = cursor_.FieldByName(columns_[i].field);
        fieldIndex_.push_back(f.Valid() ? f.Index() : -1);
        if (columns_[i].visible)
            visible_.push_back(static_cast<int>(i));
    }
}

bool DbfTableModel::SetColumnVisible(const std::string& field, bool visible)
{
    for (DbfColumn& c : columns_)
        if (dbf::SameName(c.field, field)) {
            if (c.visible != visible) {
                beginResetModel();
                c.visible = visible;
                // Set before RebuildVisible, which would otherwise build the columns anew from the
                // cursor and lose the change.
                explicitColumns_ = true;
                RebuildVisible();
                endResetModel();
            }
            return true;
        }
    return false;
}

void DbfTableModel::SetColumnsVisible(const std::vector<std::pair<std::string, bool>>& fields)
{
    // Every reset makes the views measure all their headers again: the
    // changes, applied in order as one by one, are made under one reset, and
    // none when the columns shown end as they were.
    std::vector<bool> shown;
    shown.reserve(columns_.size());
    for (const DbfColumn& c : columns_)
        shown.push_back(c.visible);
    for (const auto& [field, visible] : fields) {
        const auto c = std::find_if(columns_.begin(), columns_.end(),
                                    [&](const DbfColumn& k) { return dbf::SameName(k.field, field); });
        // A name without a column is skipped, and when a field is listed twice the later entry
        // wins.
        if (c != columns_.end())
            shown[static_cast<std::size_t>(c - columns_.begin())] = visible;
    }
    bool changed = false;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        changed = changed || shown[i] != columns_[i].visible;
    if (!changed)
        return;
    beginResetModel();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].visible = shown[i];
    explicitColumns_ = true;
    RebuildVisible();
    endResetModel();
}

bool DbfTableModel::SetColumnTitle(const std::string& field, const QString& title)
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (dbf::SameName(columns_[i].field, field)) {
            columns_[i].title = title;
            explicitColumns_ = true;
            // A hidden column has no view position: its title is stored, but there is no header to
            // announce.
            const int col = ColumnOfField(field);
            if (col >= 0)
                emit headerDataChanged(Qt::Horizontal, col, col);
            return true;
        }
    return false;
}

// No signal is emitted: the width is only stored, for ColumnWidth to return when asked.
bool DbfTableModel::SetColumnWidth(const std::string& field, int width)
{
    for (DbfColumn& c : columns_)
        if (dbf::SameName(c.field, field)) {
            c.width = width;
            explicitColumns_ = true;
            return true;
        }
    return false;
}

const DbfColumn* DbfTableModel::ColumnAt(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= visible_.size())
        return nullptr;
    return &columns_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(column)])];
}

// Goes from the view column through `visible_` to the column, then to its field; -1 covers both a
// column out of range and one whose field the cursor lacks.
int DbfTableModel::FieldIndexOfColumn(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= visible_.size())
        return -1;
    return fieldIndex_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(column)])];
}

int DbfTableModel::ColumnWidth(int column) const
{
    const DbfColumn* c = ColumnAt(column);
    if (!c)
        return 0;
    if (c->width > 0)
        return c->width;
    // Without a width of its own, a column takes that of its field, held between 1 and 80: a field
    // 200 wide gives 80. A column without a field gets 10.
    const int fi = FieldIndexOfColumn(column);
    return fi < 0 ? 10 : std::clamp(cursor_.FieldDefAt(fi).width, 1, 80);
}

int DbfTableModel::ColumnOfField(const std::string& field) const
{
    for (std::size_t v = 0; v < visible_.size(); ++v)
        if (dbf::SameName(columns_[static_cast<std::size_t>(visible_[v])].field, field))
            return static_cast<int>(v);
    return -1;
}

bool DbfTableModel::InsertRowShown() const { return cursor_.State() == dbf::CursorState::Insert; }

// To be called before the cursor enters its insert state: FollowInsert uses the mark up when the
// new row appears, and without it the row goes to the end.
void DbfTableModel::InsertNext() { insertNext_ = true; }

// Brings `insertShown_` in line with the cursor's state. The row count depends on that flag, not
// on the live state, so it may change only between beginResetModel and endResetModel. The position
// is taken once, as the insert begins.
void DbfTableModel::FollowInsert()
{
    const bool shown = InsertRowShown();
    if (shown && !insertShown_) {
        // A row inserted stands before the cursor's row; one appended at
        // the end.
        insertBefore_ = insertNext_ ? cursor_.RecNo() : -1;
        insertNext_ = false;
    } else if (!shown) {
        insertBefore_ = -1;
    }
    insertShown_ = shown;
}

// With visible records 3, 5, 8 and an insert before record 5, the new row is row 1. If that record
// is no longer among the visible ones, the new row falls to the end.
int DbfTableModel::NewRow() const
{
    if (!insertShown_)
        return -1;
    // Where it was inserted: before the row it was inserted before, else
    // at the end.
    const auto& rows = cursor_.VisibleRecords();
    const std::int64_t before = insertBefore_;
    if (before >= 0) {
        auto it = std::find(rows.begin(), rows.end(), static_cast<std::uint32_t>(before));
        if (it != rows.end())
            return static_cast<int>(it - rows.begin());
    }
    return static_cast<int>(rows.size());
}

int DbfTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !cursor_.Active())
        return 0;
    return static_cast<int>(cursor_.VisibleRecords().size()) + (insertShown_ ? 1 : 0);
}

int DbfTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

std::int64_t DbfTableModel::RecNoOfRow(int row) const
{
    const auto& rows = cursor_.VisibleRecords();
    const int newRow = NewRow();
    // Rows below the new one are shifted by one: with records 3, 5, 8 and the new row at 1, row 2
    // is record 5 and row 3 is record 8. The new row itself has no record, hence -1.
    if (newRow >= 0) {
        if (row == newRow)
            return -1;
        if (row > newRow)
            --row;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return -1;
    return rows[static_cast<std::size_t>(row)];
}

// The inverse of RecNoOfRow, by a linear search of the visible records. Negative numbers are
// turned away first, as the cast to unsigned would make them large record numbers.
int DbfTableModel::RowOfRecNo(std::int64_t recno) const
{
    if (recno < 0)
        return -1;
    const auto& rows = cursor_.VisibleRecords();
    auto it = std::find(rows.begin(), rows.end(), static_cast<std::uint32_t>(recno));
    if (it == rows.end())
        return -1;
    const int row = static_cast<int>(it - rows.begin());
    const int newRow = NewRow();
    return newRow >= 0 && row >= newRow ? row + 1 : row;
}

int DbfTableModel::CurrentRow() const
{
    if (insertShown_)
        return NewRow();
    return RowOfRecNo(cursor_.RecNo());
}

bool DbfTableModel::SetCurrentRow(int row)
{
    // The new row has no record number, so the lookup below would refuse it although the cursor is
    // already there.
    if (insertShown_ && row == NewRow())
        return true;
    const std::int64_t recno = RecNoOfRow(row);
    if (recno < 0)
        return false;
    if (cursor_.RecNo() == recno && cursor_.State() == dbf::CursorState::Browse)
        return true;
    return cursor_.GotoRecNo(static_cast<std::uint32_t>(recno));
}

QVariant DbfTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int fi = FieldIndexOfColumn(index.column());
    if (fi < 0)
        return {};
    // Tested apart from the record number, because RecNoOfRow gives -1 both for the new row and
    // for a row out of range.
    const bool newRow = insertShown_ && index.row() == NewRow();
    const std::int64_t recno = newRow ? -1 : RecNoOfRow(index.row());
    // While a row is being inserted the cursor's row shows its own values:
    // the edit buffer is the new row's.
    const bool current = newRow || (!insertShown_ && recno >= 0 && recno == cursor_.RecNo());
    std::string text;
    if (current) {
        text = cursor_.FieldAt(fi).AsString(); // the edit buffer while editing
    } else if (recno >= 0) {
        text = cursor_.ValueAt(static_cast<std::uint32_t>(recno), fi);
    }
    const dbf::FieldType type = cursor_.FieldDefAt(fi).type;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A logical field gives no display text, so that the cell shows only its check box; its
        // value goes out through the edit and check state roles.
        if (type == dbf::FieldType::Logical)
            return role == Qt::EditRole ? QVariant(text == "True") : QVariant();
        return ToQt(text);
    case Qt::CheckStateRole:
        if (type == dbf::FieldType::Logical)
            return text == "True" ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (type == dbf::FieldType::Numeric || type == dbf::FieldType::Float || type == dbf::FieldType::Long ||
            type == dbf::FieldType::Double)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default: return {};
    }
}

QVariant DbfTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const DbfColumn* c = ColumnAt(section);
    if (!c)
        return {};
    QString title = c->title.isEmpty() ? QString::fromStdString(c->field) : c->title;
    // A '~' in a title breaks the line: "Unit~price" is shown on two lines.
    title.replace(QLatin1Char('~'), QLatin1Char('\n'));
    return title;
}

Qt::ItemFlags DbfTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const DbfColumn* c = ColumnAt(index.column());
    const int fi = FieldIndexOfColumn(index.column());
    if (readOnly_ || !c || c->readOnly || fi < 0)
        return f;
    // Logical fields are toggled by their check box and open no text editor. setData tests these
    // same flags, so a read-only column is refused there too.
    if (cursor_.FieldDefAt(fi).type == dbf::FieldType::Logical)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

// Each accepted cell is posted at once: move to the row, open an edit, set the field, post. On the
// new row the cursor is already inserting, so no edit is opened and the post applies to the
// insert.
bool DbfTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int fi = FieldIndexOfColumn(index.column());
    // Keeps OnNotification from resetting the model in the middle of this write when the changed
    // record is not among the visible rows.
    inSetData_ = true;
    bool ok = SetCurrentRow(index.row());
    if (ok && cursor_.State() == dbf::CursorState::Browse)
        ok = cursor_.Edit();
    if (ok) {
        dbf::Field f = cursor_.FieldAt(fi);
        if (role == Qt::CheckStateRole)
            ok = f.SetAsBoolean(value.toInt() == Qt::Checked);
        else if (f.Type() == dbf::FieldType::Logical && value.userType() == QMetaType::Bool)
            ok = f.SetAsBoolean(value.toBool());
        else
            ok = f.SetAsString(FromQt(value.toString()));
    }
    if (ok)
        ok = cursor_.Post();
    else if (cursor_.State() == dbf::CursorState::Edit && !cursor_.Modified())
        cursor_.Cancel();
    inSetData_ = false;
    // Asked again instead of using the index passed in, since posting may have ended the insert or
    // moved the record to another row.
    const int row = CurrentRow();
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return ok;
}

void DbfTableModel::OnNotification(const dbf::Notification& n)
{
    using Kind = dbf::Notification::Kind;
    switch (n.kind) {
    case Kind::RowChanged: {
        const int row = RowOfRecNo(n.recno);
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        if (row < 0 && !inSetData_) { // it left or joined the rows shown
            beginResetModel();
            endResetModel();
        }
        break;
    }
    // A field changed in the edit buffer, which belongs to the current row; the whole row is
    // announced.
    case Kind::FieldChanged: {
        const int row = CurrentRow();
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case Kind::RowMoved:
        emit currentRowChanged(CurrentRow());
        break;
    case Kind::StateChanged:
        // Resets only when the new row appears or goes; a change between browsing and editing
        // leaves the rows as they are.
        if (InsertRowShown() != insertShown_) {
            beginResetModel();
            FollowInsert();
            endResetModel();
            emit currentRowChanged(CurrentRow());
        }
        break;
    case Kind::DataSetChanged:
    case Kind::RowInserted:
    case Kind::RowDeleted:
        beginResetModel();
        // Only a changed data set can bring other fields; an inserted or deleted row leaves the
        // columns valid.
        if (n.kind == Kind::DataSetChanged)
            RebuildVisible();
        FollowInsert();
        endResetModel();
        // Sent after the reset has ended, because a reset makes views drop their current index and
        // they need the row again.
        emit currentRowChanged(CurrentRow());
        break;
    }
}

} // namespace zw
