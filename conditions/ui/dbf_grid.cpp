/*
 * Shows a dBase cursor as an editable table in three layers: a model that fills look-up columns
 * and leaves the rest to its base class, a delegate that picks each cell's editor by field name,
 * and a grid that turns keys and clicks into inserts, deletes and moves of the cursor. The current
 * row is held both by the model and by the view's selection, and syncing_ stops a change on one
 * side from echoing back from the other. InsertRow writes the open editor and posts the pending
 * record before it adds anything.
 */
#include "conditions/ui/dbf_grid.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "dataentry/data_frame.h"
#include "dataentry/ui/data_grid.h"
#include "model/host.h"
#include "platform/codepage.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

} // namespace

// ---- The model ---------------------------------------------------------------------------------

void LookupTableModel::SetLookup(const std::string& field, std::function<std::string(std::int64_t)> lookup)
{
    // A second call for the same field replaces the first function. No change is signalled, so
    // cells already drawn keep their old text until the view repaints.
    lookups_[field] = std::move(lookup);
}

// An unknown column gives "", so the result can serve as a map key without a check.
std::string LookupTableModel::FieldOfColumn(int column) const
{
    const DbfColumn* c = ColumnAt(column);
    return c ? c->field : std::string();
}

QVariant LookupTableModel::data(const QModelIndex& index, int role) const
{
    // Only a column with no field index in the table is looked up; a function registered for a
    // real field is passed over in favour of the stored value.
    if (index.isValid() && FieldIndexOfColumn(index.column()) < 0 &&
        (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const auto it = lookups_.find(FieldOfColumn(index.column()));
        if (it != lookups_.end() && index.row() < rowCount())
            return Ui(it->second(RecNoOfRow(index.row())));
    }
    return DbfTableModel::data(index, role);
}

QVariant LookupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The sorted field is asked for at paint time, so whoever changes the order must have the
    // header repainted for the red to move. An empty sortedTitle leaves the titles to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && sortedTitle &&
        sortedTitle(FieldOfColumn(section)))
        return QColor(Qt::red);
    return DbfTableModel::headerData(section, orientation, role);
}

// ---- The editors -------------------------------------------------------------------------------

void GridCellEditors::SetChoices(const std::string& field, Choices choices, bool editable)
{
    choices_[field] = ChoiceEditor{std::move(choices), editable};
}

void GridCellEditors::SetSpin(const std::string& field, int minimum, int maximum)
{
    // Both ends belong to the range. Choices set for the same field win, since createEditor looks
    // for them first.
    spins_[field] = {minimum, maximum};
}

void GridCellEditors::SetDurationField(const std::string& field, const std::string& asField)
{
    // The second name is the one the key filter gets to see, so SetDurationField("A", "SESICON")
    // makes column A follow the key rules of SESICON.
    durations_[field] = asField;
}

namespace {

// An index of another kind of model gives "", and its cell falls through to the stock editor.
std::string FieldAt(const QModelIndex& index)
{
    const auto* model = qobject_cast<const LookupTableModel*>(index.model());
    return model ? model->FieldOfColumn(index.column()) : std::string();
}

} // namespace

QWidget* GridCellEditors::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const std::string field = FieldAt(index);
    if (const auto c = choices_.find(field); c != choices_.end()) {
        auto* box = new QComboBox(parent);
        box->setEditable(c->second.editable);
        // Typed text must not become an entry: it would carry no data, and setModelData would find
        // it and store an empty value.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The list is asked for each time an editor opens, so it follows changes in its source
        // table. The pair ("MAT", "Matemáticas") shows as "MAT  -  Matemáticas" and keeps "MAT" as
        // its data.
        for (const auto& [value, description] : c->second.choices()) {
            const QString shown = description.empty() ? Ui(value) : Ui(value) + "  -  " + Ui(description);
            box->addItem(shown, Ui(value));
        }
        return box;
    }
    if (const auto s = spins_.find(field); s != spins_.end()) {
        auto* spin = new QSpinBox(parent);
        spin->setRange(s->second.first, s->second.second);
        return spin;
    }
    // The stock delegate chooses by the value's type. Each line edit it makes gets the filter, not
    // just duration fields; zwField carries the field's own name or the one borrowed. The cast is
    // needed because Qt takes a non-const filter object and this method is const.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const auto d = durations_.find(field);
        line->setProperty("zwField", QString::fromStdString(d == durations_.end() ? field : d->second));
        line->installEventFilter(const_cast<GridCellEditors*>(this));
    }
    return editor;
}

void GridCellEditors::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString().trimmed();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // The search is by data, since the text shown also holds the description. A value missing
        // from the list is shown as text only in an editable box.
        const int at = box->findData(value);
        if (at >= 0)
            box->setCurrentIndex(at);
        else if (box->isEditable())
            box->setEditText(value);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Read as a double so that "3.00" gives 3, where toInt would fail and give 0. Empty text
        // gives 0, which the spin box raises to its minimum if that is higher.
        spin->setValue(value.toDouble());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridCellEditors::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // The text decides, not the current index, because the user may have typed after choosing.
        // "MAT  -  Matemáticas" matches an entry and stores "MAT"; a bare "FIS" matches none and
        // is stored as typed, trimmed.
        const int at = box->findText(box->currentText());
        const QString value = at >= 0 ? box->itemData(at).toString() : box->currentText().trimmed();
        model->setData(index, value, Qt::EditRole);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Digits still being typed are taken in first; value() could otherwise return the previous
        // number.
        spin->interpretText();
        model->setData(index, QString::number(spin->value()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridCellEditors::eventFilter(QObject* watched, QEvent* event)
{
    // The field's key rules come first; what they don't consume reaches the stock filter, which
    // handles Enter, Tab and Escape.
    return FilterLineCellKey(watched, event) || QStyledItemDelegate::eventFilter(watched, event);
}

// ---- The grid ------------------------------------------------------------------------------------

DbfGrid::DbfGrid(dbf::Cursor& cursor, Host& host, const char* name, QWidget* parent)
    : QTableView(parent), cursor_(cursor), host_(host), model_(std::make_unique<LookupTableModel>(cursor)),
      editors_(new GridCellEditors(this))
{
    setObjectName(name);
    setModel(model_.get());
    setItemDelegate(editors_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A title given later (in the interface's language) widens its column
    // to show it whole.
    connect(model_.get(), &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation != Qt::Horizontal)
                    return;
                for (int c = first; c <= last; ++c)
                    setColumnWidth(c, std::max(columnWidth(c), horizontalHeader()->sectionSizeHint(c)));
            });
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(true);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const std::string field = FieldOf(section);
        if (!field.empty())
            emit titleClicked(field);
    });
    // From the model to the view. Setting the index fires currentChanged below, which would move
    // the cursor again but for syncing_. The column is kept, or is 0 when there was none.
    connect(model_.get(), &DbfTableModel::currentRowChanged, this, [this](int row) {
        if (syncing_ || row < 0)
            return;
        syncing_ = true;
        if (currentIndex().row() != row)
            setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
        syncing_ = false;
    });
    // From the view to the model, and only when the row changes, so moving along a row leaves the
    // cursor alone. setModel creates the selection model, so this must come after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (!syncing_ && now.isValid() && now.row() != before.row()) {
                    syncing_ = true;
                    model_->SetCurrentRow(now.row());
                    syncing_ = false;
                }
                emit cellChanged();
            });
    // A reset drops the view's current index, so the cursor's row is selected again.
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        const int row = model_->CurrentRow();
        if (row >= 0) {
            syncing_ = true;
            setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
            syncing_ = false;
        }
    });
}

// Members are destroyed before the QTableView base, so model_ goes while the view still exists.
DbfGrid::~DbfGrid()
{
    // The view lets go of the model before it goes.
    setModel(nullptr);
}

void DbfGrid::SetColumns(std::vector<DbfColumn> columns)
{
    model_->SetColumns(std::move(columns));
    const int em = fontMetrics().averageCharWidth();
    // Ten characters at 7 pixels give 10 * 7 + 12 = 82, unless the title needs more.
    for (int c = 0; c < model_->columnCount(); ++c)
        setColumnWidth(c, std::max(model_->ColumnWidth(c) * em + 12, horizontalHeader()->sectionSizeHint(c)));
}

void DbfGrid::CommitEditor()
{
    // commitData runs the delegate's setModelData but leaves the editor open.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = indexWidget(currentIndex()))
            commitData(editor);
    }
}

bool DbfGrid::InsertRow()
{
    if (!cursor_.Active())
        return false;
    // The order matters: the cell's text enters the pending record, the record is posted, and only
    // then does beforeInsert run. A refused post adds nothing.
    CommitEditor();
    if (cursor_.State() != dbf::CursorState::Browse && !cursor_.Post())
        return false;
    if (beforeInsert)
        beforeInsert();
    // Read before the insert, which may reset the model and lose the current column.
    const int column = std::max(currentIndex().column(), 0);
    const bool ok = insertAtCurrent_ && !cursor_.IsEmpty() ? cursor_.Insert() : cursor_.Append();
    if (ok) {
        const int row = model_->CurrentRow();
        if (row >= 0)
            setCurrentIndex(model_->index(row, column));
    }
    return ok;
}

bool DbfGrid::DeleteRow(bool ask)
{
    if (!cursor_.Active() || cursor_.IsEmpty())
        return false;
    // A row not yet posted is simply cancelled, without the question, and counts as deleted.
    if (cursor_.State() == dbf::CursorState::Insert) {
        cursor_.Cancel();
        return true;
    }
    if (cursor_.RecNo() < 0)
        return false;
    if (ask && host_.ShowMessage(MessageText(host_, "SwwBorrarRegistro", "¿Borrar registro actual?"),
                                 CaptionAdvertencia(host_), MessageButtons::YesNo,
                                 MessageIcon::Question) != IDYES)
        return false;
    return cursor_.Delete();
}

void DbfGrid::keyPressEvent(QKeyEvent* event)
{
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && event->key() == Qt::Key_Insert && allowInsert_) {
        InsertRow();
        return;
    }
    if (!editing && event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier) && allowDelete_) {
        DeleteRow();
        return;
    }
    if (!editing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const QModelIndex at = currentIndex();
        // With four columns Enter goes from 0 to 3; on column 3 the key goes on to the base class.
        if (at.isValid() && at.column() + 1 < model_->columnCount()) {
            setCurrentIndex(model_->index(at.row(), at.column() + 1));
            return;
        }
    }
    // Browse is required so that Down on a row still being inserted doesn't add another. This path
    // appends even when insertAtCurrent_ is set.
    if (!editing && event->key() == Qt::Key_Down && allowInsert_ && cursor_.Active() &&
        cursor_.State() == dbf::CursorState::Browse && model_->rowCount() > 0 &&
        currentIndex().row() == model_->rowCount() - 1) {
        if (beforeInsert)
            beforeInsert();
        if (cursor_.Append()) {
            const int row = model_->CurrentRow();
            if (row >= 0)
                setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbfGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    emit entered();
}

void DbfGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter moves on to the next column.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        // The delegate commits before it closes, so the value is already in the model when the
        // cell moves.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex at = currentIndex();
        if (at.isValid() && at.column() + 1 < model_->columnCount())
            setCurrentIndex(model_->index(at.row(), at.column() + 1));
        return;
    }
    QTableView::closeEditor(editor, hint);
}

} // namespace zw
