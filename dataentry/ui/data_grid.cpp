#include "dataentry/ui/data_grid.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyle>

#include "dataentry/cell_colours.h"
#include "dataentry/grid_selection.h"
#include "dataentry/lookups.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/fonts.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The field of a grid column.
std::string FieldOf(const DbfTableModel& model, int column)
{
    const DbfColumn* c = model.ColumnAt(column);
    return c ? c->field : std::string();
}

} // namespace

// ---- The model --------------------------------------------------------------------------

DataGridModel::DataGridModel(dbf::Cursor& cursor, DataFrameCore& core, DataGrid grid, QObject* parent)
    : DbfTableModel(cursor, parent), core_(core), grid_(grid)
{
}

void DataGridModel::ApplyColumns(const GridColumns& columns)
{
    if (columns == applied_)
        return;
    bool sameFields = columns.size() == applied_.size();
    for (size_t i = 0; sameFields && i < columns.size(); ++i)
        sameFields = columns[i].field == applied_[i].field && columns[i].readOnly == applied_[i].readOnly &&
                     columns[i].width == applied_[i].width;
    if (!sameFields) {
        std::vector<DbfColumn> cs;
        for (const GridColumn& c : columns) {
            DbfColumn d;
            d.field = c.field;
            d.title = QString::fromStdString(Cp1252ToUtf8(c.title));
            d.visible = c.visible;
            d.width = c.width;
            d.readOnly = c.readOnly;
            cs.push_back(std::move(d));
        }
        SetColumns(std::move(cs));
    } else {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].visible != applied_[i].visible)
                SetColumnVisible(columns[i].field, columns[i].visible);
            if (columns[i].title != applied_[i].title)
                SetColumnTitle(columns[i].field, QString::fromStdString(Cp1252ToUtf8(columns[i].title)));
        }
    }
    applied_ = columns;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return DbfTableModel::data(index, role);
    if (!index.isValid())
        return {};
    const std::string field = FieldOf(*this, index.column());
    const std::int64_t recno = RecNoOfRow(index.row());
    // Selected rows: white on blue, the row number column and the current
    // cell apart (so that the current cell can still be seen).
    if (selection_ && recno >= 0 && field != "N" && focused_ != index &&
        std::find(selection_->begin(), selection_->end(), static_cast<uint32_t>(recno)) != selection_->end())
        return role == Qt::BackgroundRole ? QColor(Qt::blue) : QColor(Qt::white);
    if (grid_ == DataGrid::NomAsg || (field != "ASIG" && field != "NCON" && field != "NCONFLEX"))
        return {};
    const std::string text = Utf8ToCp1252(DbfTableModel::data(index, Qt::DisplayRole).toString().toStdString());
    const std::optional<CellColours> colours = LineCellColours(core_.model(), field, text);
    if (!colours)
        return {};
    const int32_t value = role == Qt::BackgroundRole ? colours->background : colours->text;
    if (value < 0)
        return {};
    return ToQColor(static_cast<uint32_t>(value));
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole) {
        const std::string field = FieldOf(*this, section);
        return core_.TitleIsSortField(grid_, field) ? QColor(Qt::red) : QColor(Qt::black);
    }
    return DbfTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = DbfTableModel::flags(index);
    if (allReadOnly_)
        f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    return f;
}

// ---- The editors -----------------------------------------------------------------------------

namespace {

const char* kLookupKey = "zwLookupField";
// The cell the editor edits (a QPersistentModelIndex).
const char* kLookupCell = "zwLookupCell";
// The editor's list is open.
const char* kLookupOpen = "zwLookupOpen";

// Opens the look-up of the editor's field and puts the value chosen in;
// `letters` were typed into the cell as it opened. The list is a modal
// window: on a desktop it takes the focus, and the view would commit and
// drop the editor that lost it. While the list is open the editor keeps its
// place (its loss of focus goes unheard); should it be gone all the same
// when the list closes (the rows rebuilt meanwhile), the value chosen goes
// into its record through the model, or the user is told.
void OpenLookup(QLineEdit* line, const QString& letters = {})
{
    DataGridView* found = nullptr;
    for (QObject* o = line->parent(); o && !found; o = o->parent())
        found = qobject_cast<DataGridView*>(o);
    if (!found)
        return;
    const QPointer<DataGridView> grid = found;
    const QPointer<QLineEdit> editor = line;
    const QPersistentModelIndex cell = line->property(kLookupCell).value<QPersistentModelIndex>();
    const std::string field = line->property(kLookupKey).toString().toStdString();
    const std::int64_t record = cell.isValid() ? grid->Model().RecNoOfRow(cell.row()) : -1;
    line->setProperty(kLookupOpen, true);
    const std::optional<QString> chosen = grid->RunLookup(field, line->text(), letters);
    if (editor)
        editor->setProperty(kLookupOpen, false);
    if (!chosen || !grid)
        return;
    if (editor && cell.isValid() && grid->indexWidget(cell) == editor) {
        editor->setText(*chosen);
        editor->setFocus();
    } else if (cell.isValid() && (record < 0 || grid->Model().RecNoOfRow(cell.row()) == record)) {
        grid->model()->setData(cell, *chosen, Qt::EditRole);
        grid->setCurrentIndex(cell);
        grid->setFocus();
    } else {
        grid->PutChosenValue(record, field, *chosen);
    }
}

// The search box of the look-up list open over the application, if any.
QLineEdit* OpenListSearchBox()
{
    QWidget* list = QApplication::activeModalWidget();
    return list ? list->findChild<QLineEdit*>("EditBuscar") : nullptr;
}

// The grid an editor edits in.
DataGridView* GridOf(QObject* editor)
{
    for (QObject* o = editor ? editor->parent() : nullptr; o; o = o->parent())
        if (auto* grid = qobject_cast<DataGridView*>(o))
            return grid;
    return nullptr;
}

// A key of the window's commands (Ctrl+U "Buscar", Ctrl+D "Duplicar
// línea") that a line editor of this desktop would take as one of its own
// (erase the line, delete a character): the command's, with the answer
// whether the command is on. The editor keeps the keys of its own text:
// clipboard, undo, select all and words.
std::optional<bool> CommandKey(QWidget* editor, const QKeyEvent* key)
{
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    for (const QKeySequence::StandardKey own :
         {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::SelectAll, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord,
          QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
          QKeySequence::SelectPreviousWord})
        if (key->matches(own))
            return std::nullopt;
    const QKeySequence typed(key->keyCombination());
    std::optional<bool> found;
    for (QAction* a : editor->window()->findChildren<QAction*>()) {
        if (a->shortcuts().contains(typed))
            found = (found && *found) || a->isEnabled();
    }
    return found;
}

} // namespace

QWidget* LookupCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    const auto* grid = qobject_cast<const DataGridView*>(this->parent());
    const auto* model = qobject_cast<const DbfTableModel*>(index.model());
    const std::string field = model ? FieldOf(*model, index.column()) : std::string();
    if (line && grid)
        grid->HoldEditorToField(*line, field);
    if (line && grid && grid->OffersLookup(field)) {
        line->setProperty(kLookupKey, QString::fromStdString(field));
        line->setProperty(kLookupCell, QVariant::fromValue(QPersistentModelIndex(index)));
        QAction* open = line->addAction(line->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
        open->setObjectName("LookupButton");
        open->setToolTip(QString::fromUtf8("Lista (F4)"));
        QObject::connect(open, &QAction::triggered, line, [line] { OpenLookup(line); });
        line->setReadOnly(grid->LookupListOnly(field));
        line->installEventFilter(const_cast<LookupCellDelegate*>(this));
    }
    return editor;
}

bool LookupCellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The editor's list took the focus: the editor stays open under it.
    if (event->type() == QEvent::FocusOut && watched->property(kLookupOpen).toBool())
        return false;
    // A command's key over the editor: with the command on, the text typed
    // goes into its cell (as Return puts it) and the command acts; with it
    // off, the key does nothing. The editor never takes it as its own.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const std::optional<bool> on = CommandKey(static_cast<QWidget*>(watched), key)) {
            if (event->type() == QEvent::ShortcutOverride) {
                if (*on)
                    if (DataGridView* grid = GridOf(watched))
                        grid->CommitEditor();
                event->ignore();
            }
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* line = qobject_cast<QLineEdit*>(watched);
        const bool typed = !key->text().isEmpty() && key->text()[0].isPrint();
        // Letters that still reach the cell while its list opens go on to
        // the list's search box.
        if (line && typed && line->property(kLookupOpen).toBool()) {
            if (QLineEdit* search = OpenListSearchBox())
                search->insert(key->text());
            return true;
        }
        if (line && line->property(kLookupKey).isValid() &&
            (key->key() == Qt::Key_F4 || (typed && line->isReadOnly()))) {
            // A letter typed into a cell that takes only listed values is
            // the start of the list's search.
            OpenLookup(line, typed && line->isReadOnly() ? key->text() : QString());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QWidget* LineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = LookupCellDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const auto* model = qobject_cast<const DbfTableModel*>(index.model());
        const std::string field = model ? FieldOf(*model, index.column()) : std::string();
        line->setProperty("zwField", QString::fromStdString(field));
        line->installEventFilter(const_cast<LineCellDelegate*>(this));
    }
    return editor;
}

bool FilterLineCellKey(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* line = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (line && text.size() == 1 && text[0].isPrint()) {
            const std::string field = line->property("zwField").toString().toStdString();
            const QChar ch = text[0];
            const char typed = ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '\x01';
            const char taken = typed == '\x01' ? (FilterLineKey(field, 'x') == 'x' ? '\x01' : 0)
                                               : FilterLineKey(field, typed);
            if (taken == 0)
                return true; // dropped
            if (taken == static_cast<char>(0xBD)) {
                line->insert(QString(QChar(0x00BD)));
                return true;
            }
        }
    }
    return false;
}

bool LineCellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    return FilterLineCellKey(watched, event) || LookupCellDelegate::eventFilter(watched, event);
}

// ---- The view ------------------------------------------------------------------------------------

DataGridView::DataGridView(dbf::Cursor& cursor, DataFrameCore& core, DataGrid grid, QWidget* parent)
    : QTableView(parent), cursor_(cursor), core_(core), grid_(grid),
      model_(std::make_unique<DataGridModel>(cursor, core, grid))
{
    setObjectName(GridInfo(grid).name);
    setModel(model_.get());
    model_->SetSelection(&selection_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    if (IsLinesGrid(grid))
        setItemDelegate(new LineCellDelegate(this));
    else
        setItemDelegate(new LookupCellDelegate(this));

    focusConnection_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const std::string field = FieldOf(*model_, section);
        if (!field.empty())
            core_.TitleButtonClick(grid_, field);
    });
    // The cursor's row and the view's current row follow each other.
    connect(model_.get(), &DbfTableModel::currentRowChanged, this, [this](int row) {
        if (syncing_ || row < 0)
            return;
        syncing_ = true;
        const int column = std::max(currentIndex().column(), 0);
        if (currentIndex().row() != row)
            setCurrentIndex(model_->index(row, column));
        syncing_ = false;
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) { model_->SetFocusedCell(now); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                if (syncing_ || !now.isValid())
                    return;
                syncing_ = true;
                model_->SetCurrentRow(now.row());
                syncing_ = false;
            });
    // A reset forgets the current cell: the grid stays in its field.
    connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { fieldBeforeReset_ = CurrentField(); });
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        // Rows that left the table leave the selection.
        std::erase_if(selection_, [this](uint32_t rec) {
            const auto& rows = cursor_.VisibleRecords();
            return std::find(rows.begin(), rows.end(), rec) == rows.end();
        });
        const int row = model_->CurrentRow();
        const int column = currentIndex().isValid() ? currentIndex().column()
                                                    : model_->ColumnOfField(fieldBeforeReset_);
        if (row >= 0) {
            syncing_ = true;
            setCurrentIndex(model_->index(row, std::max(column, 0)));
            syncing_ = false;
        }
    });
}

DataGridView::~DataGridView()
{
    // Its children go after it, and the focus with them.
    disconnect(focusConnection_);
}

void DataGridView::ClearSelection()
{
    selection_.clear();
    viewport()->update();
}

bool DataGridView::IsSelected(uint32_t recno) const
{
    return std::find(selection_.begin(), selection_.end(), recno) != selection_.end();
}

void DataGridView::SelectRecord(uint32_t recno, bool on)
{
    if (on && !IsSelected(recno))
        selection_.push_back(recno);
    else if (!on)
        std::erase(selection_, recno);
    viewport()->update();
}

int32_t DataGridView::NumberOf(uint32_t recno) const
{
    const dbf::Field n = const_cast<dbf::Cursor&>(cursor_).FieldByName("N");
    if (!n)
        return 0;
    return LeadingNumber(cursor_.ValueAt(recno, n.Index()));
}

void DataGridView::ShiftSelect(uint32_t target)
{
    const std::vector<uint32_t> added = ShiftClickRows(
        cursor_.VisibleRecords(), selection_, [this](uint32_t rec) { return NumberOf(rec); }, target);
    for (uint32_t rec : added)
        SelectRecord(rec, true);
}

void DataGridView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    if (grid_ == DataGrid::NomAsg)
        return;
    const bool entityLines = &cursor_ == &core_.dataMod().TablaAsigEstruct;
    if (!entityLines && event->button() == Qt::LeftButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        const std::int64_t recno = at.isValid() ? model_->RecNoOfRow(at.row()) : -1;
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & Qt::ControlModifier) {
            if (recno >= 0)
                SelectRecord(static_cast<uint32_t>(recno), !IsSelected(static_cast<uint32_t>(recno)));
        } else if (mods & Qt::ShiftModifier) {
            if (recno >= 0)
                ShiftSelect(static_cast<uint32_t>(recno));
        } else {
            ClearSelection();
        }
    }
    core_.HideUnusedColumns();
    core_.SelectionChanged(entityLines ? 0 : static_cast<int>(selection_.size()));
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    // Down from the last row adds a row (the table's new-row handler gives
    // it its slot and number).
    if (event->key() == Qt::Key_Down && allowInsert_ && state() != EditingState && cursor_.Active() &&
        cursor_.State() == dbf::CursorState::Browse && model_->rowCount() > 0 &&
        currentIndex().row() == model_->rowCount() - 1 && (model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
        const int column = currentIndex().column();
        if (cursor_.Append()) {
            const int row = model_->CurrentRow();
            if (row >= 0)
                setCurrentIndex(model_->index(row, std::max(column, 0)));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGridView::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    if (grid_ != DataGrid::NomAsg)
        core_.SelectionChanged(static_cast<int>(selection_.size()));
}

void DataGridView::FocusChanged(QWidget* now)
{
    // The grid is entered when the focus comes to it or its editor from
    // elsewhere in its window, and left when the focus goes on elsewhere in
    // its window. The focus moving between the grid and its editor, lent
    // to another window (a list, a dialog, a message: it comes back) or to
    // the menu bar while a menu is chosen, or gone with the window's
    // activation, neither enters nor leaves it.
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside && !focusInside_) {
        focusInside_ = true;
        emit entered();
    } else if (!inside && focusInside_ && now && now->window() == window() && !qobject_cast<QMenuBar*>(now)) {
        focusInside_ = false;
        emit exited();
    }
}

bool DataGridView::focusNextPrevChild(bool next)
{
    // An editor that had the focus and is hidden by the rows being rebuilt
    // (a new line posted by its first value, say) asks for the next child,
    // which an item view answers by moving the current cell as Tab does.
    // That would move the table's cursor in the middle of the post: the
    // focus stays in the grid instead, on the cell it was in.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != this && isAncestorOf(focused) && focused->isHidden()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void DataGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool move =
        hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    // The editor's value was written and the rows rebuilt, which already
    // dropped the editor: Tab and Shift+Tab still go on to the next cell.
    const bool dropped = editor && editor->isHidden() && indexWidget(currentIndex()) != editor;
    if (!dropped)
        QTableView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    if (!move)
        return;
    // The value written may have taken the line elsewhere in the order or
    // out of the grid's rows (another teacher's line on a teacher's page):
    // Tab goes on from the edited line where it now stands; a line that left
    // the grid leaves the current cell where the rows put it, with no editor
    // open on another line.
    if (editedRecord_ >= 0 && model_->RecNoOfRow(currentIndex().row()) != editedRecord_) {
        const int row = model_->RowOfRecNo(editedRecord_);
        const int column = model_->ColumnOfField(editedField_);
        if (row < 0 || column < 0)
            return;
        setCurrentIndex(model_->index(row, column));
    }
    // Tab and Shift+Tab after an edit: the next or previous column of the
    // row that takes a value, from the cell the edit left current.
    const QModelIndex to = NextEditableCell(hint == QAbstractItemDelegate::EditNextItem);
    if (!to.isValid())
        return;
    setCurrentIndex(to);
    if (model_->flags(to) & Qt::ItemIsEditable)
        edit(to);
}

bool DataGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && index.isValid()) {
        editedRecord_ = model_->RecNoOfRow(index.row());
        editedField_ = FieldOf(*model_, index.column());
    }
    return editing;
}

QModelIndex DataGridView::NextEditableCell(bool next)
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const QHeaderView* header = horizontalHeader();
        const int step = next ? 1 : -1;
        for (int v = header->visualIndex(current.column()) + step; v >= 0 && v < header->count(); v += step) {
            const int column = header->logicalIndex(v);
            const QModelIndex cell = model_->index(current.row(), column);
            if (!isColumnHidden(column) && (model_->flags(cell) & Qt::ItemIsEditable))
                return cell;
        }
    }
    // None left in the row: on to the next or previous row, as Tab without
    // an edit goes.
    return moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
}

std::string DataGridView::CurrentField() const { return FieldOf(*model_, currentIndex().column()); }

void DataGridView::SetCurrentField(const std::string& field)
{
    const int column = model_->ColumnOfField(field);
    if (column < 0)
        return;
    const int row = std::max(currentIndex().row(), 0);
    if (row < model_->rowCount())
        setCurrentIndex(model_->index(row, column));
}

void DataGridView::CommitEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DataGridView::OffersLookup(const std::string& field) const
{
    return lookup_ && LookupOf(grid_, field).has_value();
}

bool DataGridView::LookupListOnly(const std::string& field) const
{
    const std::optional<LookupRequest> request = lookup_ ? LookupOf(grid_, field) : std::nullopt;
    return request && request->listOnly;
}

std::optional<QString> DataGridView::RunLookup(const std::string& field, const QString& typed,
                                               const QString& letters) const
{
    if (!OffersLookup(field))
        return std::nullopt;
    return lookup_(field, typed, letters);
}

bool DataGridView::PutChosenValue(std::int64_t recno, const std::string& field, const QString& value)
{
    const int column = model_->ColumnOfField(field);
    const int row = model_->RowOfRecNo(recno);
    if (row >= 0 && column >= 0) {
        const QModelIndex at = model_->index(row, column);
        setCurrentIndex(at);
        setFocus();
        // A value the line refuses is told by the line's own checks.
        model_->setData(at, value, Qt::EditRole);
        return true;
    }
    Host& host = *core_.model().host;
    host.ShowMessage(FormattedMessage(host, "SListaLineaIda",
                                      "El valor elegido en la lista (%s) no se ha puesto: la línea ya no está "
                                      "en la tabla.",
                                      value.toStdString()),
                     CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

void DataGridView::HoldEditorToField(QLineEdit& editor, const std::string& field) const
{
    const dbf::Field f = cursor_.FieldByName(field);
    if (f && f.Type() == dbf::FieldType::Character)
        RefuseTextTheFileLoses(editor, f.Size(), *core_.model().host);
}

void DataGridView::ApplyColumns(const GridColumns& columns)
{
    model_->ApplyColumns(columns);
    SizeColumns();
}

void DataGridView::SizeColumns()
{
    // Wide enough for the title's longest line and for the field's values.
    const QFontMetrics values(font());
    const QFontMetrics titles(horizontalHeader()->font());
    const int average = values.horizontalAdvance(QStringLiteral("0123456789ABCDEFGHIJ")) / 20;
    int maxTitleLines = 1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        int titleWidth = 0;
        const QStringList lines = title.split('\n');
        maxTitleLines = std::max(maxTitleLines, static_cast<int>(lines.size()));
        for (const QString& line : lines)
            titleWidth = std::max(titleWidth, titles.horizontalAdvance(line));
        const int chars = std::clamp(model_->ColumnWidth(c), 1, 40);
        const int width = std::max(titleWidth + 16, chars * average + 12);
        setColumnWidth(c, width);
    }
    horizontalHeader()->setMinimumHeight(titles.height() * maxTitleLines + 10);
}

} // namespace zw
