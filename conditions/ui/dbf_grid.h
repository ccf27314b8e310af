#pragma once

// The editable grids of the template editor and the bulk-creation dialogs:
// a QTableView over a dBase cursor, edited in place. Enter moves to the
// next column; Insert adds a row (at the current one or at the end) and
// Ctrl+Delete deletes the current row after the question "¿Borrar registro
// actual?"; moving down from the last row adds one too. A column may show a
// value looked up from the row (a name), be chosen from a list, or take a
// number from a spin box; the double quote typed into a duration or
// sessions field becomes "½". The title of the column the grid is sorted
// by shows in red.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/qt/dbf_table_model.h"

namespace zw {

class Host;

// A table model whose extra columns (fields the table lacks) show a value
// looked up from their row, and whose sorted column's title is red.
class LookupTableModel : public DbfTableModel {
    Q_OBJECT
public:
    using DbfTableModel::DbfTableModel;
    // The value (Windows-1252) of the look-up column `field` in record `recno`
    // (-1: the row being inserted).
    void SetLookup(const std::string& field, std::function<std::string(std::int64_t recno)> lookup);
    // Whether a column's title is the sorted one.
    std::function<bool(const std::string& field)> sortedTitle;
    std::string FieldOfColumn(int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::map<std::string, std::function<std::string(std::int64_t)>> lookups_;
};

// The editors of the cells: a list of choices, a spin box, or a line edit
// whose keys pass the filter.
class GridCellEditors : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // (value, description) pairs, Windows-1252; `editable`: other values may
    // be typed.
    using Choices = std::function<std::vector<std::pair<std::string, std::string>>()>;
    void SetChoices(const std::string& field, Choices choices, bool editable);
    void SetSpin(const std::string& field, int minimum, int maximum);
    // The duration and sessions fields (the quote gives "½", only digits,
    // "½" and "." are taken, and "(" ")" in SESICON).
    void SetDurationField(const std::string& field, const std::string& asField);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ChoiceEditor {
        Choices choices;
        bool editable = false;
    };
    std::map<std::string, ChoiceEditor> choices_;
    std::map<std::string, std::pair<int, int>> spins_;
    std::map<std::string, std::string> durations_;
};

class DbfGrid : public QTableView {
    Q_OBJECT
public:
    DbfGrid(dbf::Cursor& cursor, Host& host, const char* name, QWidget* parent = nullptr);
    ~DbfGrid() override;

    LookupTableModel& Model() { return *model_; }
    dbf::Cursor& Cursor() { return cursor_; }
    GridCellEditors& Editors() { return *editors_; }
    void SetColumns(std::vector<DbfColumn> columns);
    // The field of a column ("" none) and of the current column.
    std::string FieldOf(int column) const { return model_->FieldOfColumn(column); }
    std::string CurrentField() const { return FieldOf(currentIndex().column()); }
    // Whether the keyboard and the last row add rows, and where: Insert()
    // at the current row or Append() at the end.
    void SetAllowInsert(bool allow) { allowInsert_ = allow; }
    void SetInsertAtCurrentRow(bool at) { insertAtCurrent_ = at; }
    void SetAllowDelete(bool allow) { allowDelete_ = allow; }
    // Runs before a row is added (the template editor sets the new row's N).
    std::function<void()> beforeInsert;
    // Adds a row as Insert would; false when the table refused it.
    bool InsertRow();
    // Deletes the current row after the question; false when not deleted.
    bool DeleteRow(bool ask = true);
    // The editor open writes its value.
    void CommitEditor();

signals:
    void titleClicked(const std::string& field);
    // The current row or column changed (the cell the user is on).
    void cellChanged();
    void entered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    dbf::Cursor& cursor_;
    Host& host_;
    std::unique_ptr<LookupTableModel> model_;
    GridCellEditors* editors_;
    bool allowInsert_ = true;
    bool allowDelete_ = true;
    bool insertAtCurrent_ = false;
    bool syncing_ = false;
};

} // namespace zw
