/*
 * Gives the user two ways to choose a record of a list: a row of buttons that hands each press to
 * a callback, and a dialog that moves to the record matching typed text. The dialog opens its own
 * cursor on the table of the caller's list, lays a read-only model over it and shows that in a
 * grid. Clicks and searches both pass their row to the model, and PickedId then reads the ID from
 * the cursor, so it must be asked before the dialog is destroyed.
 */
#include "solution/ui/resource_navigator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/dbf_table_model.h"
#include "shell/ui/named_widgets.h"
#include "solution/ui/lookup_fields.h"

namespace zw {

// ---- The navigator ---------------------------------------------------------------------------

ResourceNavigator::ResourceNavigator(const char* name, std::function<void(NavigatorStep)> step, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // The rows stand in the order of NavigatorStep, since Button() uses the step's number as the
    // place in buttons_: Search, the fifth value, is at 4.
    const struct {
        NavigatorStep step;
        const char* suffix;
        const char* text;
        const char* hint;
    } kButtons[] = {
        {NavigatorStep::First, "First", "|<", "Primer registro"},
        {NavigatorStep::Prior, "Prior", "<", "Registro anterior"},
        {NavigatorStep::Next, "Next", ">", "Registro siguiente"},
        {NavigatorStep::Last, "Last", ">|", "Último registro"},
        {NavigatorStep::Search, "Search", "Buscar...", "Buscar"},
    };
    for (const auto& b : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name) + b.suffix);
        button->setText(QString::fromUtf8(b.text));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setAutoRaise(false);
        const NavigatorStep s = b.step;
        // The handler holds its own copies of `step` and `s`, because the constructor's argument
        // and the table are gone by the time of a click. An empty `step` would throw on the first
        // press.
        connect(button, &QToolButton::clicked, this, [step, s] { step(s); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
}

QToolButton* ResourceNavigator::Button(NavigatorStep step) const
{
    const auto i = static_cast<size_t>(step);
    // A value outside the enumeration gives null, not a read past the end.
    return i < buttons_.size() ? buttons_[i] : nullptr;
}

// ---- The search dialog ------------------------------------------------------------------------

ResourceSearchDialog::ResourceSearchDialog(dbf::Engine& engine, const dbf::Cursor& list, const char* name,
                                           const QString& caption, const std::vector<std::string>& fields,
                                           QWidget* parent)
    : QDialog(parent), cursor_(engine, list.DatabaseName(), list.TableName(), list.IndexName()), fields_(fields)
{
    setObjectName(name);
    // If the cursor is not active after this, the dialog is still built, but SearchFor answers
    // false and PickedId -1.
    cursor_.Open();
    // The "*" rows of the undetermined teacher and of several rooms are no
    // timetable to show.
    if (cursor_.Active()) {
        cursor_.SetFilter(dbf::Predicate::Compare("ABREV", dbf::CompareOp::NotEqual, "*"));
        cursor_.SetFiltered(true);
    }
    model_ = std::make_unique<DbfTableModel>(cursor_);
    model_->SetReadOnly(true);
    static const std::pair<const char*, const char*> kTitles[] = {
        {"ABREV", "Abrev."}, {"NOMBRE", "Nombre"}, {"TURNO", "Turno"},
        {"NIVEL", "Nivel"},  {"CURSO", "Curso"},   {"GRUPO", "Grupo"}};
    std::vector<DbfColumn> columns;
    for (const std::string& f : fields) {
        // A field without an entry in kTitles keeps its own name as the title.
        QString title = QString::fromStdString(f);
        for (const auto& [field, text] : kTitles) {
            if (f == field)
                title = QString::fromUtf8(text);
        }
        columns.push_back(DbfColumn{f, title, true, 0, true});
    }
    model_->SetColumns(std::move(columns));

    LBuscar = new QLabel("Buscar:", this);
    LBuscar->setObjectName("LBuscar");
    EdBuscar = new QLineEdit(this);
    EdBuscar->setObjectName("EdBuscar");
    LBuscar->setBuddy(EdBuscar);
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setModel(model_.get());
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    const int charWidth = Grid->fontMetrics().averageCharWidth();
    // The width in characters is held between 6 and 30, then turned into pixels with 12 to spare:
    // at 7 pixels a character, 40 characters give 30 * 7 + 12 = 222, and 3 give 6 * 7 + 12 = 54.
    for (int c = 0; c < model_->columnCount(); ++c)
        Grid->setColumnWidth(c, std::max(6, std::min(30, model_->ColumnWidth(c))) * charWidth + 12);
    QHBoxLayout* buttons = OkCancelRow(this, BOK, BCancelar);
    connect(Grid, &QTableView::doubleClicked, this, &QDialog::accept);
    // textEdited comes from the user's typing and not from setText, so code that fills the box
    // must call SearchFor itself.
    connect(EdBuscar, &QLineEdit::textEdited, this, [this](const QString& t) { SearchFor(t); });
    // The selection model exists only once setModel has run, so this connection has to come after
    // it.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { model_->SetCurrentRow(now.row()); });

    auto* top = new QHBoxLayout;
    top->addWidget(LBuscar);
    top->addWidget(EdBuscar, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    // The dialog opens on the row the frame shows.
    if (cursor_.Active() && list.Active()) {
        const dbf::Bookmark b = list.GetBookmark();
        if (cursor_.BookmarkValid(b))
            cursor_.GotoBookmark(b);
    }
    const int row = model_->CurrentRow();
    if (row >= 0)
        Grid->setCurrentIndex(model_->index(row, 0));
    int width = 40;
    for (int c = 0; c < model_->columnCount(); ++c)
        width += Grid->columnWidth(c);
    // Columns of 222 and 54 make 316 with the 40 added, so the dialog opens at the minimum of 420.
    resize(std::max(420, std::min(760, width)), 440);
    EdBuscar->setFocus();
    // The rest is translated by name; the title is the caller's, looked up
    // by its message key.
    MarkDesignedCaptions(*this);
    setWindowTitle(caption);
}

ResourceSearchDialog::~ResourceSearchDialog()
{
    // The grid is a child widget and outlives this body, so it lets go of the model first. The
    // model goes next, while the cursor it was built on is still there.
    Grid->setModel(nullptr);
    model_.reset();
    cursor_.Close();
}

// Two passes are made, so a match at the start of the first column wins over an earlier row that
// holds the text elsewhere. With rows "JUA, Ana" and "ANT, Luis", typing "an" picks the second.
// Blank text leaves the row as it was.
bool ResourceSearchDialog::SearchFor(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || !cursor_.Active() || fields_.empty())
        return false;
    const int rows = model_->rowCount();
    auto cellText = [&](int row, int column) {
        return model_->data(model_->index(row, column), Qt::DisplayRole).toString().trimmed();
    };
    int found = -1;
    for (int r = 0; r < rows && found < 0; ++r) {
        if (cellText(r, 0).startsWith(wanted, Qt::CaseInsensitive))
            found = r;
    }
    for (int r = 0; r < rows && found < 0; ++r) {
        for (int c = 1; c < model_->columnCount() && found < 0; ++c) {
            if (cellText(r, c).contains(wanted, Qt::CaseInsensitive))
                found = r;
        }
    }
    if (found < 0)
        return false;
    model_->SetCurrentRow(found);
    // This also fires currentRowChanged when the row differs, which sets the same row in the model
    // again.
    Grid->setCurrentIndex(model_->index(found, 0));
    Grid->scrollTo(model_->index(found, 0));
    return true;
}

int32_t ResourceSearchDialog::PickedId() const
{
    if (!cursor_.Active() || model_->CurrentRow() < 0)
        return -1;
    // The ID comes from the cursor's record and not from a grid column, so `fields` need not name
    // it. The cast is there because this method is const.
    const dbf::Field id = const_cast<dbf::Cursor&>(cursor_).FieldByName("ID");
    return id ? static_cast<int32_t>(id.AsInteger()) : -1;
}

} // namespace zw
