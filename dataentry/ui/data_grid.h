#pragma once

// The data grids of the data-entry frame: a QTableView over the dBase table
// model of platform/qt, edited in place. The grid shows its columns as the
// frame's state says, paints the title of the column it is sorted by in
// red, colours subject abbreviations, connection numbers and the selected
// rows, keeps its own selection of rows (Ctrl adds or removes a row, Shift
// adds a range, a plain click empties it), lets only the characters of a
// field's rules into the line cells, and adds a new row when the cursor
// moves down from the last one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStyledItemDelegate>
#include <QTableView>

class QLineEdit;

#include "dataentry/data_frame.h"
#include "platform/qt/dbf_table_model.h"

namespace zw {

class DataGridModel : public DbfTableModel {
    Q_OBJECT
public:
    DataGridModel(dbf::Cursor& cursor, DataFrameCore& core, DataGrid grid, QObject* parent = nullptr);

    DataGrid Grid() const { return grid_; }
    // Shows the columns of the core's state (only what changed).
    void ApplyColumns(const GridColumns& columns);
    // The record numbers of the selected rows (read by the paint).
    void SetSelection(const std::vector<uint32_t>* selection) { selection_ = selection; }
    // The grid's current cell, which keeps its own colours in a selected row.
    void SetFocusedCell(const QModelIndex& cell) { focused_ = cell; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void SetAllReadOnly(bool readOnly) { allReadOnly_ = readOnly; }

private:
    DataFrameCore& core_;
    DataGrid grid_;
    GridColumns applied_;
    const std::vector<uint32_t>* selection_ = nullptr;
    QPersistentModelIndex focused_;
    bool allReadOnly_ = false;
};

// The editor of a cell whose field has a look-up list offers it: a button
// at its end, or F4, opens the list, and the value chosen is put in. A
// field that takes only listed values is not typed into: a key opens its
// list.
class LookupCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A key typed into the editor of a line cell (the editor's property
// "zwField" names its field): true when it was dropped because the field
// does not take it, or when it was written as "½" (a double quote in an
// hour field).
bool FilterLineCellKey(QObject* watched, QEvent* event);

// The editor of a line cell takes only the characters its field allows.
class LineCellDelegate : public LookupCellDelegate {
    Q_OBJECT
public:
    using LookupCellDelegate::LookupCellDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class DataGridView : public QTableView {
    Q_OBJECT
public:
    DataGridView(dbf::Cursor& cursor, DataFrameCore& core, DataGrid grid, QWidget* parent = nullptr);
    ~DataGridView() override;
    using QTableView::edit;

    DataGrid Grid() const { return grid_; }
    DataGridModel& Model() { return *model_; }
    dbf::Cursor& Cursor() { return cursor_; }

    // The selection as record numbers, in the order the rows were added.
    const std::vector<uint32_t>& SelectedRecords() const { return selection_; }
    void ClearSelection();
    void SelectRecord(uint32_t recno, bool on);
    bool IsSelected(uint32_t recno) const;
    // Shows the core's columns and sizes them to their titles and values.
    void ApplyColumns(const GridColumns& columns);
    // Whether moving down from the last row adds a row.
    void SetAllowInsert(bool allow) { allowInsert_ = allow; }
    // The field of the current column ("" none).
    std::string CurrentField() const;
    void SetCurrentField(const std::string& field);
    // The editor open in the grid writes its value into the row.
    void CommitEditor();
    // Opens the look-up list of `field` over the editor's text and answers
    // the value chosen (UTF-8), or nothing; `letters` are letters typed that
    // opened the list, which its search box starts with. Without one no cell
    // offers a list.
    using LookupRunner = std::function<std::optional<QString>(const std::string& field, const QString& typed,
                                                              const QString& letters)>;
    void SetLookupRunner(LookupRunner runner) { lookup_ = std::move(runner); }
    bool OffersLookup(const std::string& field) const;
    // The field takes only a value of its list (its editor is not typed into).
    bool LookupListOnly(const std::string& field) const;
    std::optional<QString> RunLookup(const std::string& field, const QString& typed,
                                     const QString& letters = {}) const;
    // A value chosen in a look-up list whose editor went meanwhile (the rows
    // rebuilt): it goes into `field` of record `recno` when the grid still
    // shows it; otherwise the user is told that it was not put. True when
    // written.
    bool PutChosenValue(std::int64_t recno, const std::string& field, const QString& value);
    // Makes the editor of a text cell of `field` refuse what its field cannot
    // hold (a character outside Windows-1252, text past its width).
    void HoldEditorToField(QLineEdit& editor, const std::string& field) const;

signals:
    // The focus came into the grid (or its editor) from elsewhere in its
    // window, or went on elsewhere in its window.
    void entered();
    void exited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void FocusChanged(QWidget* now);
    // The cell that Tab (Shift+Tab) after an edit goes to.
    QModelIndex NextEditableCell(bool next);
    void ShiftSelect(uint32_t target);
    int32_t NumberOf(uint32_t recno) const;
    void SizeColumns();

    dbf::Cursor& cursor_;
    DataFrameCore& core_;
    DataGrid grid_;
    std::unique_ptr<DataGridModel> model_;
    std::vector<uint32_t> selection_;
    bool allowInsert_ = true;
    bool syncing_ = false;
    bool focusInside_ = false;
    QMetaObject::Connection focusConnection_;
    std::string fieldBeforeReset_;
    // The record and field of the editor last opened (-1: the new row).
    std::int64_t editedRecord_ = -1;
    std::string editedField_;
    LookupRunner lookup_;
};

} // namespace zw
