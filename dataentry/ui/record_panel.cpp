/*
 * Binds an edit, a combo and a navigator to a table cursor that other code shares. Each control
 * registers a listener on the cursor, so moves and changes made elsewhere refresh what it shows.
 * The edit and the combo send typed text through StoreValue, which edits and posts the row in one
 * go, and then reload, so they end up showing what the row really holds. The navigator moves the
 * cursor itself but leaves inserting, deleting and searching to whoever receives its signals. The
 * cursor is held by reference and must outlive the controls.
 */
#include "dataentry/ui/record_panel.h"

#include <algorithm>
#include <optional>

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/codepage.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// Gives the field's text, or an empty string when the table is closed, has no current row or lacks
// the field. A row being inserted counts as current even if its record number is negative.
std::string RowValue(dbf::Cursor& c, const std::string& field)
{
    if (!c.Active() || (c.RecNo() < 0 && c.State() != dbf::CursorState::Insert))
        return {};
    const dbf::Field f = c.FieldByName(field);
    if (!f)
        return {};
    std::string v = f.AsString();
    // Trailing blanks are cut so that a padded "MAT  " compares equal to a typed "MAT" in
    // StoreValue.
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

// Stores `value` into the current row's field and posts it. Nothing when it
// was stored; the failure's message when the table refused it, empty when a
// handler of the table refused it, gave the row back and said why itself.
std::optional<std::string> StoreValue(dbf::Cursor& c, const std::string& field, const std::string& value)
{
    // With no row to write to there is nothing to refuse, so the callers see this as success.
    if (!c.Active() || (c.RecNo() < 0 && c.State() != dbf::CursorState::Insert))
        return std::nullopt;
    // An unchanged value neither edits nor posts the row, so just passing through a control does
    // not set off the table's handlers.
    if (RowValue(c, field) == value)
        return std::nullopt;
    if (!c.Edit())
        return c.LastError();
    const dbf::Field f = c.FieldByName(field);
    if (!f || !f.SetAsString(value)) {
        // The message is read before Cancel, so that it does not depend on what Cancel does to it.
        // A row that reports changes is not cancelled here.
        const std::string why = c.LastError();
        if (!c.Modified())
            c.Cancel();
        // An empty message means that a handler has already explained itself, so a missing reason
        // is replaced by a text to be shown.
        return why.empty() ? "the value does not fit the field " + field : why;
    }
    if (!c.Post()) {
        // A failed post that leaves the cursor in Browse means the row was already given back, so
        // there is nothing to cancel.
        if (c.State() == dbf::CursorState::Browse)
            return std::string();
        const std::string why = c.LastError();
        c.Cancel();
        return why;
    }
    return std::nullopt;
}

} // namespace

// ---- Edit ------------------------------------------------------------------------------------

DbfFieldEdit::DbfFieldEdit(dbf::Cursor& cursor, std::string field, QWidget* parent)
    : QLineEdit(parent), cursor_(cursor), field_(std::move(field))
{
    listener_ = cursor_.AddListener([this](const dbf::Notification& n) {
        using K = dbf::Notification::Kind;
        // Notifications set off by the edit's own store are skipped; Store reloads once at the
        // end.
        if (!storing_ && (n.kind == K::RowMoved || n.kind == K::DataSetChanged || n.kind == K::RowChanged ||
                          n.kind == K::StateChanged))
            Reload();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { Store(); });
    Reload();
}

// The listener captures this, so it must be removed before the control goes away.
DbfFieldEdit::~DbfFieldEdit() { cursor_.RemoveListener(listener_); }

void DbfFieldEdit::Reload()
{
    const QString v = Ui(RowValue(cursor_, field_));
    // Setting equal text again would needlessly move the caret and drop the undo history.
    if (text() != v)
        setText(v);
    // Needed when setText was skipped: text typed back to the row's value would otherwise still
    // count as modified.
    setModified(false);
}

bool DbfFieldEdit::Store()
{
    // storing_ stops a second store if the focus leaves the edit while the first is still running,
    // for example because a handler opens a dialog.
    if (storing_ || !isModified())
        return true;
    storing_ = true;
    const std::optional<std::string> why = StoreValue(cursor_, field_, Ansi(text().trimmed()));
    storing_ = false;
    Reload();
    // The failure is shown after the reload has cleared the modified flag, so losing the focus to
    // a message box does not store again. An empty reason shows nothing, but the result is still
    // false.
    if (why && !why->empty() && failure_)
        failure_(*why);
    return !why;
}

void DbfFieldEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Store();
}

// ---- Combo -----------------------------------------------------------------------------------

DbfFieldCombo::DbfFieldCombo(dbf::Cursor& cursor, std::string field, QWidget* parent)
    : QComboBox(parent), cursor_(cursor), field_(std::move(field))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    listener_ = cursor_.AddListener([this](const dbf::Notification& n) {
        using K = dbf::Notification::Kind;
        if (n.kind == K::RowMoved || n.kind == K::DataSetChanged || n.kind == K::RowChanged)
            Reload();
    });
    connect(this, &QComboBox::activated, this, [this] { Store(); });
    if (lineEdit())
        connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { Store(); });
    Reload();
}

DbfFieldCombo::~DbfFieldCombo() { cursor_.RemoveListener(listener_); }

void DbfFieldCombo::Reload()
{
    // Store does nothing while loading_ is set, so text put in by the program is not written back
    // to the row.
    loading_ = true;
    setEditText(Ui(RowValue(cursor_, field_)));
    loading_ = false;
}

bool DbfFieldCombo::Store()
{
    if (loading_)
        return true;
    // The text is converted before StoreValue starts, so a reload by the listener during the store
    // cannot alter the value. There is no modified flag here; StoreValue's comparison filters out
    // unchanged values.
    const std::optional<std::string> why = StoreValue(cursor_, field_, Ansi(currentText().trimmed()));
    Reload();
    if (why && !why->empty() && failure_)
        failure_(*why);
    return !why;
}

void DbfFieldCombo::showPopup()
{
    if (source_) {
        // clear() also empties the edit line, so the typed text is kept and put back after the
        // refill. loading_ covers that gap, in which a store would write an empty value.
        const QString typed = currentText();
        loading_ = true;
        clear();
        for (const std::string& item : source_())
            addItem(Ui(item));
        setEditText(typed);
        loading_ = false;
    }
    QComboBox::showPopup();
}

void DbfFieldCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    Store();
}

// ---- Navigator ---------------------------------------------------------------------------------

DbfNavigator::DbfNavigator(dbf::Cursor& cursor, const QString& name, QWidget* parent)
    : QWidget(parent), cursor_(cursor)
{
    // The name and the layout must be set before the first Add, which builds each button's name
    // from objectName() and places it in layout().
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    first_ = Add("First", QStringLiteral("|<"), QString::fromUtf8("Primero"));
    priorPage_ = Add("PriorPage", QStringLiteral("<<"), QString::fromUtf8("Página anterior"));
    prior_ = Add("Prior", QStringLiteral("<"), QString::fromUtf8("Anterior"));
    next_ = Add("Next", QStringLiteral(">"), QString::fromUtf8("Siguiente"));
    nextPage_ = Add("NextPage", QStringLiteral(">>"), QString::fromUtf8("Página siguiente"));
    last_ = Add("Last", QStringLiteral(">|"), QString::fromUtf8("Último"));
    insert_ = Add("Insert", QStringLiteral("+"), QString::fromUtf8("Insertar registro nuevo"));
    delete_ = Add("Delete", QStringLiteral("-"), QString::fromUtf8("Borrar registro actual"));
    search_ = Add("SearchDialog", QString(), QString::fromUtf8("Buscar"));
    search_->setText(QString::fromUtf8("Buscar"));
    search_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Measured after the text and the style are set, because the size hint depends on both.
    search_->setMinimumWidth(search_->sizeHint().width());
    row->addStretch(1);

    connect(first_, &QToolButton::clicked, this, [this] {
        if (cursor_.First())
            emit moved();
    });
    connect(last_, &QToolButton::clicked, this, [this] {
        if (cursor_.Last())
            emit moved();
    });
    connect(prior_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { Step(1); });
    // pageRows_ is read at each click, so a later SetPageRows takes effect without reconnecting.
    connect(priorPage_, &QToolButton::clicked, this, [this] { Step(-pageRows_); });
    connect(nextPage_, &QToolButton::clicked, this, [this] { Step(pageRows_); });
    connect(insert_, &QToolButton::clicked, this, [this] { emit insertClicked(); });
    connect(delete_, &QToolButton::clicked, this, [this] { emit deleteClicked(); });
    connect(search_, &QToolButton::clicked, this, [this] { emit searchClicked(); });
    listener_ = cursor_.AddListener([this](const dbf::Notification&) { UpdateButtons(); });
    UpdateButtons();
}

DbfNavigator::~DbfNavigator() { cursor_.RemoveListener(listener_); }

QToolButton* DbfNavigator::Add(const char* part, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(objectName() + QString::fromLatin1(part));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumWidth(28);
    layout()->addWidget(b);
    return b;
}

// Moves up to |rows| rows, forward when positive, and stops at the end of the table. With 3 rows
// below and a page of 10, three steps count, the fourth meets Eof and Last() returns to the last
// row. Starting on the last row, no step counts and moved() is not emitted.
void DbfNavigator::Step(int rows)
{
    bool moved = false;
    for (int i = 0; i < std::abs(rows); ++i) {
        if (rows > 0 ? !cursor_.Next() || cursor_.Eof() : !cursor_.Prior() || cursor_.Bof())
            break;
        moved = true;
    }
    if (rows > 0 && cursor_.Eof())
        cursor_.Last();
    if (rows < 0 && cursor_.Bof())
        cursor_.First();
    if (moved)
        emit this->moved();
    UpdateButtons();
}

void DbfNavigator::SetEditButtonsShown(bool shown)
{
    // Set before UpdateButtons, which reads it; later notifications then keep the hidden buttons
    // disabled.
    editButtons_ = shown;
    insert_->setVisible(shown);
    delete_->setVisible(shown);
    UpdateButtons();
}

void DbfNavigator::UpdateButtons()
{
    const bool open = cursor_.Active();
    const bool rows = open && !cursor_.IsEmpty();
    const auto& visible = open ? cursor_.VisibleRecords() : std::vector<uint32_t>{};
    const std::int64_t rec = open ? cursor_.RecNo() : -1;
    // Ends are judged by the visible records: with 4, 7 and 9 visible, record 4 disables the
    // backward buttons, 9 the forward ones and 7 none. An empty or closed table counts as both
    // ends. A record number of -1 matches neither.
    const bool atFirst = !rows || (!visible.empty() && rec == visible.front());
    const bool atLast = !rows || (!visible.empty() && rec == visible.back());
    first_->setEnabled(!atFirst);
    priorPage_->setEnabled(!atFirst);
    prior_->setEnabled(!atFirst);
    next_->setEnabled(!atLast);
    nextPage_->setEnabled(!atLast);
    last_->setEnabled(!atLast);
    // Inserting needs just an open table, so that an empty one can get its first row; deleting and
    // searching need rows.
    insert_->setEnabled(open && editButtons_);
    delete_->setEnabled(rows && editButtons_);
    search_->setEnabled(rows);
}

} // namespace zw
