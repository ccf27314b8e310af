/*
 * Shows the rows of a look-up in a table, narrows them as the user types and answers the value of
 * the row chosen. The constructor builds the widgets, enters the look-up and fills the table; the
 * two extra buttons change the look-up's state and fill it again. Fill copies the rows into rows_
 * and ends in Narrow, which hides the rows that do not match and keeps the current row on a
 * visible one. Table row numbers also index rows_.records, so the table must keep the order Fill
 * gave it. CloseUp belongs after the dialog has closed.
 */
#include "dataentry/ui/lookup_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataentry/data_frame.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// The dialog's title when the frame gives none.
const char* DefaultTitle(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Subject:
    case LookupKind::DepartSubject: return "Nombres de asignaturas";
    case LookupKind::Activity: return "Actividades";
    case LookupKind::Teacher: return "Profesores";
    case LookupKind::Group: return "Grupos";
    case LookupKind::Room: return "Aulas";
    case LookupKind::LevelCourse: return "Lista de Niveles y Cursos";
    }
    return "";
}

} // namespace

// The typed text is trimmed once here, so blanks around the cell's text do not stop Fill from
// finding its row.
TLookupDialog::TLookupDialog(DataFrameCore& core, const LookupRequest& request, const QString& typed, QWidget* parent)
    : QDialog(parent), core_(core), lookup_(core, request), typed_(typed.trimmed())
{
    setObjectName(QString::fromStdString(request.dialog));
    const std::string& title = core.TranslatedText(request.dialog);
    setWindowTitle(title.empty() ? QString::fromUtf8(DefaultTitle(request.kind)) : Ui(title));

    auto* column = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    EditBuscar = new QLineEdit(this);
    EditBuscar->setObjectName("EditBuscar");
    EditBuscar->setClearButtonEnabled(true);
    const std::string& label = core.TranslatedText("SearchDialog.SearchCharLabel");
    QLabel* l = NamedLabel(this, "LBuscar", label.empty() ? QString::fromUtf8("&Buscar caracteres") : Ui(label));
    l->setBuddy(EditBuscar);
    search->addWidget(l);
    search->addWidget(EditBuscar, 1);
    column->addLayout(search);

    Lista = new QTableWidget(this);
    Lista->setObjectName("Lista");
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->verticalHeader()->setVisible(false);
    Lista->verticalHeader()->setDefaultSectionSize(Lista->fontMetrics().height() + 6);
    Lista->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(Lista, 1);

    auto* bottom = new QHBoxLayout;
    UserButton1 = NamedButton(this, "UserButton1", QString());
    UserButton2 = NamedButton(this, "UserButton2", QString());
    bottom->addWidget(UserButton1);
    bottom->addWidget(UserButton2);
    bottom->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Host& h = *core.model().host;
    buttons->button(QDialogButtonBox::Ok)->setText(Ui(h.Translate("SAceptar", "Aceptar")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Ui(h.Translate("SCancelar", "Cancelar")));
    bottom->addWidget(buttons);
    column->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Lista, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // Search inserts its letters through the box, so they narrow the list by this same connection.
    connect(EditBuscar, &QLineEdit::textChanged, this, [this] { Narrow(); });
    connect(UserButton1, &QPushButton::clicked, this, [this] {
        lookup_.ShowAll();
        Fill();
    });
    connect(UserButton2, &QPushButton::clicked, this, [this] {
        lookup_.ToggleLevelCourse();
        Fill();
    });

    EditBuscar->installEventFilter(this);
    // The look-up is entered before the first Fill, which reads its rows, titles and button texts.
    lookup_.Enter();
    Fill();
    resize(520, 420);
}

void TLookupDialog::Search(const QString& letters)
{
    if (letters.isEmpty())
        return;
    // Inserting at the cursor keeps the text already in the box, where setting the text would
    // replace it.
    EditBuscar->insert(letters);
    EditBuscar->setFocus();
}

void TLookupDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing a dialog hands the focus to its first box as Tab does, which
    // selects the box's text.
    if (visible && !EditBuscar->text().isEmpty()) {
        // With "ma" left selected, typing "r" would give "r"; with the cursor at the end it gives
        // "mar".
        EditBuscar->deselect();
        EditBuscar->end(false);
    }
}

bool TLookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditBuscar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The arrows of the number pad carry the keypad modifier and count as plain ones; with
            // Shift, Ctrl or Alt the key stays with the search box.
            if (key->modifiers() & ~Qt::KeypadModifier)
                break;
            // The list moves its current row over the rows the search shows.
            if (Lista->currentRow() < 0 || Lista->isRowHidden(Lista->currentRow())) {
                // Without a visible current row the key only selects the first match, if there is
                // one, and is used up, so that match is not skipped.
                Narrow();
                return true;
            }
            QCoreApplication::sendEvent(Lista, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLookupDialog::Fill()
{
    // The texts are read at each fill, since a button can change the look-up's state; an empty
    // text hides its button.
    UserButton1->setText(Ui(lookup_.Button1()));
    UserButton2->setText(Ui(lookup_.Button2()));
    UserButton1->setVisible(!lookup_.Button1().empty());
    UserButton2->setVisible(!lookup_.Button2().empty());

    rows_ = lookup_.Rows();
    const LookupRows& rows = rows_;
    const auto value = std::find(rows.fields.begin(), rows.fields.end(), lookup_.Request().listField);
    // When the field the request names is not among the columns, the first column gives the value.
    // With fields N, ABREV and listField ABREV this is 1.
    valueColumn_ = value == rows.fields.end() ? 0 : static_cast<int>(value - rows.fields.begin());
    const std::vector<std::string> titles = lookup_.Titles(rows.fields);
    Lista->clear();
    Lista->setColumnCount(static_cast<int>(rows.fields.size()));
    Lista->setRowCount(static_cast<int>(rows.rows.size()));
    QStringList headers;
    for (const std::string& t : titles)
        headers << Ui(t);
    Lista->setHorizontalHeaderLabels(headers);
    int current = -1;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        for (size_t c = 0; c < rows.rows[r].size(); ++c)
            Lista->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Ui(rows.rows[r][c])));
        // The first row whose value equals the typed text, case included, becomes the current one;
        // a row too short to have the value column is passed over.
        if (current < 0 && !typed_.isEmpty() && static_cast<size_t>(valueColumn_) < rows.rows[r].size() &&
            Ui(rows.rows[r][static_cast<size_t>(valueColumn_)]) == typed_)
            current = static_cast<int>(r);
    }
    Lista->resizeColumnsToContents();
    if (Lista->rowCount() > 0)
        Lista->selectRow(current >= 0 ? current : 0);
    // The search text outlives a refill, so the new rows are narrowed by it at once.
    Narrow();
}

void TLookupDialog::Narrow()
{
    const QString wanted = EditBuscar->text().trimmed();
    int first = -1;
    for (int r = 0; r < Lista->rowCount(); ++r) {
        bool match = wanted.isEmpty();
        for (int c = 0; c < Lista->columnCount() && !match; ++c) {
            const QTableWidgetItem* item = Lista->item(r, c);
            // The first column has to start with the text, the others need only contain it: "ma"
            // finds "Programa" in the second column but not in the first.
            match = item && (c == 0 ? item->text().startsWith(wanted, Qt::CaseInsensitive)
                                    : item->text().contains(wanted, Qt::CaseInsensitive));
        }
        Lista->setRowHidden(r, !match);
        if (match && first < 0)
            first = r;
    }
    // A selected row that still matches stays selected; otherwise the first match takes over.
    // Clearing the selection does not reset the table's current row, so ChosenRow has to test for
    // a hidden row itself.
    const int selected = Lista->currentRow();
    if (selected < 0 || Lista->isRowHidden(selected)) {
        if (first >= 0)
            Lista->selectRow(first);
        else
            Lista->clearSelection();
    }
}

int TLookupDialog::ChosenRow() const
{
    const int r = Lista->currentRow();
    if (r < 0 || Lista->isRowHidden(r) || static_cast<size_t>(r) >= rows_.records.size())
        return -1;
    return r;
}

QString TLookupDialog::Chosen() const
{
    const int r = ChosenRow();
    const QTableWidgetItem* item = r >= 0 ? Lista->item(r, valueColumn_) : nullptr;
    return item ? item->text() : QString();
}

std::optional<QString> TLookupDialog::CloseUp(bool accepted)
{
    const int r = accepted ? ChosenRow() : -1;
    // The look-up's close-up runs after a cancel or without a choice too, then with no record.
    lookup_.CloseUp(r >= 0 ? std::optional<uint32_t>(rows_.records[static_cast<size_t>(r)]) : std::nullopt);
    // An empty value counts as no choice unless the look-up is list-only, although the close-up
    // has already been given the row's record.
    if (r < 0 || (Chosen().isEmpty() && !lookup_.Request().listOnly))
        return std::nullopt;
    return Chosen();
}

} // namespace zw
