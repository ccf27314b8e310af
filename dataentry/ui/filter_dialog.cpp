/*
 * Lets the user edit one filter condition per field of the subject lines, working straight on the
 * FilterConditions object it was given. field_ names the field on the right side: StoreCondition
 * writes the boxes into its condition, ShowCondition reads them back, and FillFields and
 * FillSummary redraw the lists from all conditions. A change of field must store before field_
 * moves on, or the boxes would be saved under the wrong name. loading_ marks the times when the
 * code itself fills the widgets, so that their signals are not taken for edits by the user. Texts
 * are Windows-1252 in the data and UTF-16 in the widgets, with Ui and Ansi converting between
 * them.
 */
#include "dataentry/ui/filter_dialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dataentry/data_frame.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_filter.h"
#include "shell/ui/named_widgets.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// Both conversions pass through UTF-8, the form QString and the code page functions share.
QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

} // namespace

// The widgets get their defaults first, then the signals are connected, and the fields are loaded
// last. Setting a default radio button therefore runs no handler while conditions_ still has to be
// shown.
TFilterDialogAsig::TFilterDialogAsig(DataFrameCore& core, FilterConditions& conditions, QWidget* parent)
    : QDialog(parent), core_(core), conditions_(conditions)
{
    setObjectName("wwFilterDialogAsig");
    setWindowTitle(Ui(core.model().host->Translate("SFiltrarAsig", "Filtrar asignaturas")));

    auto* column = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    column->addLayout(sides, 1);

    // The fields.
    auto* fieldsBox = new QGroupBox(Ui(core.model().host->Translate("SCampos", "Campos")), this);
    fieldsBox->setObjectName("GBCampos");
    auto* fieldsColumn = new QVBoxLayout(fieldsBox);
    auto* which = new QHBoxLayout;
    RBTodos = Radio(fieldsBox, "RBTodos", Ui(Text("FilterDialog.AllFieldsLabel", "&Todos")));
    RBBuscados = Radio(fieldsBox, "RBBuscados", Ui(Text("FilterDialog.SearchedFieldsLabel", "&Buscados")));
    RBTodos->setChecked(true);
    // Radio buttons with the same parent exclude one another by default. These two and the two
    // order buttons all sit in fieldsBox, so without a group for each pair only one of the four
    // could be checked.
    auto* whichGroup = new QButtonGroup(fieldsBox);
    whichGroup->addButton(RBTodos);
    whichGroup->addButton(RBBuscados);
    which->addWidget(RBTodos);
    which->addWidget(RBBuscados);
    which->addStretch(1);
    fieldsColumn->addLayout(which);
    FieldsListBox = new QListWidget(fieldsBox);
    FieldsListBox->setObjectName("FieldsListBox");
    FieldsListBox->setMinimumWidth(180);
    fieldsColumn->addWidget(FieldsListBox, 1);
    fieldsColumn->addWidget(
        NamedLabel(fieldsBox, "LOrdenCampos", Ui(Text("FilterDialog.FieldOrderLabel", "Orden de los campos"))));
    auto* order = new QHBoxLayout;
    RBLogico = Radio(fieldsBox, "RBLogico", Ui(Text("FilterDialog.LogicalLabel", "&Lógico")));
    RBAlfabetico = Radio(fieldsBox, "RBAlfabetico", Ui(Text("FilterDialog.AlphabeticLabel", "&Alfabético")));
    RBLogico->setChecked(true);
    auto* orderGroup = new QButtonGroup(fieldsBox);
    orderGroup->addButton(RBLogico);
    orderGroup->addButton(RBAlfabetico);
    order->addWidget(RBLogico);
    order->addWidget(RBAlfabetico);
    order->addStretch(1);
    fieldsColumn->addLayout(order);
    sides->addWidget(fieldsBox, 2);

    // The condition of the field chosen.
    auto* right = new QVBoxLayout;
    auto* valueBox = new QGroupBox(Ui(Text("FilterDialog.FieldValueLabel", "&Valor del campo")), this);
    valueBox->setObjectName("GBValorCampo");
    auto* value = new QGridLayout(valueBox);
    RBPorValor = Radio(valueBox, "RBPorValor", Ui(Text("FilterDialog.ByValueLabel", "por &Valor")));
    RBPorRango = Radio(valueBox, "RBPorRango", Ui(Text("FilterDialog.ByRangeLabel", "por &Rango")));
    RBPorValor->setChecked(true);
    auto* kindGroup = new QButtonGroup(valueBox);
    kindGroup->addButton(RBPorValor);
    kindGroup->addButton(RBPorRango);
    EditValor = new QLineEdit(valueBox);
    EditValor->setObjectName("EditValor");
    EditDesde = new QLineEdit(valueBox);
    EditDesde->setObjectName("EditDesde");
    EditHasta = new QLineEdit(valueBox);
    EditHasta->setObjectName("EditHasta");
    BLimpiar = NamedButton(valueBox, "BLimpiar", Ui(Text("FilterDialog.BtnClearFilterValue", "Limpiar")));
    value->addWidget(RBPorValor, 0, 0);
    value->addWidget(EditValor, 0, 1);
    value->addWidget(RBPorRango, 1, 0);
    QLabel* from = NamedLabel(valueBox, "LDesde", Ui(Text("FilterDialog.StartingRangeLabel", "&Comienzo del intervalo")));
    // The buddy makes the label's & shortcut move the focus to the edit box, which has no caption
    // of its own.
    from->setBuddy(EditDesde);
    QLabel* to = NamedLabel(valueBox, "LHasta", Ui(Text("FilterDialog.EndingRangeLabel", "&Final del intervalo")));
    to->setBuddy(EditHasta);
    value->addWidget(from, 2, 0);
    value->addWidget(EditDesde, 2, 1);
    value->addWidget(to, 3, 0);
    value->addWidget(EditHasta, 3, 1);
    value->addWidget(BLimpiar, 4, 1, Qt::AlignRight);
    value->setColumnStretch(1, 1);
    right->addWidget(valueBox);

    auto* typeBox = new QGroupBox(Ui(Text("FilterDialog.SearchTypeLabel", "Tipo de Búsqueda")), this);
    typeBox->setObjectName("GBTipoBusqueda");
    auto* type = new QVBoxLayout(typeBox);
    RBExacta = Radio(typeBox, "RBExacta", Ui(Text("FilterDialog.MatchExactLabel", "coincidencia &Exacta")));
    RBComienzo = Radio(typeBox, "RBComienzo", Ui(Text("FilterDialog.MatchStartLabel", "&Parcial al comienzo")));
    RBCualquiera = Radio(typeBox, "RBCualquiera", Ui(Text("FilterDialog.MatchAnyLabel", "Parcial &cualquier lugar")));
    RBComienzo->setChecked(true);
    auto* typeGroup = new QButtonGroup(typeBox);
    for (QRadioButton* r : {RBExacta, RBComienzo, RBCualquiera}) {
        typeGroup->addButton(r);
        type->addWidget(r);
    }
    CBMayusculas = new QCheckBox(Ui(Text("FilterDialog.CaseSensitiveLabel", "Sensible mayúsculas")), typeBox);
    CBMayusculas->setObjectName("CBMayusculas");
    type->addWidget(CBMayusculas);
    right->addWidget(typeBox);
    right->addStretch(1);
    sides->addLayout(right, 3);

    ListaResumen = new QListWidget(this);
    ListaResumen->setObjectName("ListaResumen");
    ListaResumen->setMaximumHeight(90);
    ListaResumen->hide();
    column->addWidget(ListaResumen);

    auto* bottom = new QHBoxLayout;
    BVerResumen = NamedButton(this, "BVerResumen", Ui(Text("FilterDialog.BtnViewSummary", "Ver resumen")));
    BVerResumen->setCheckable(true);
    BOtraBusqueda = NamedButton(this, "BOtraBusqueda", Ui(Text("FilterDialog.BtnNewSearch", "Otra búsqueda")));
    bottom->addWidget(BVerResumen);
    bottom->addWidget(BOtraBusqueda);
    bottom->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("Botones");
    buttons->button(QDialogButtonBox::Ok)->setText(Ui(core.model().host->Translate("SAceptar", "Aceptar")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Ui(core.model().host->Translate("SCancelar", "Cancelar")));
    bottom->addWidget(buttons);
    column->addLayout(bottom);

    // Stores once more before accepting, so the caller finds the final state of the boxes in
    // conditions_.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        StoreCondition();
        accept();
    });
    // Cancelling does not undo anything in conditions_, as edits are stored while they are made.
    // The caller has to go by the dialog's result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A row of -1 comes when the list is emptied or nothing is current. The boxes still belong to
    // the old field_ at this point, hence the store before SelectField. The field name is read
    // from the item's user data, because the visible text is a title and may carry a star.
    connect(FieldsListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (loading_ || row < 0)
            return;
        StoreCondition();
        SelectField(FieldsListBox->item(row)->data(Qt::UserRole).toString().toStdString());
    });
    // Switching a pair sends toggled twice, once for the button going off and once for the one
    // going on; only the latter refills the list. Storing first lets the Buscados list judge the
    // current field by what its boxes now hold.
    for (QRadioButton* r : {RBTodos, RBBuscados, RBLogico, RBAlfabetico})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !loading_) {
                StoreCondition();
                FillFields();
            }
        });
    // Runs at each keystroke and refreshes only the summary. The star in the field list waits for
    // the next FillFields.
    auto store = [this] {
        if (!loading_) {
            StoreCondition();
            FillSummary();
        }
    };
    for (QLineEdit* e : {EditValor, EditDesde, EditHasta})
        connect(e, &QLineEdit::textEdited, this, store);
    // ShowCondition follows the store to enable the boxes of the side now chosen and to empty
    // those of the other. Typing a value and then choosing the range therefore drops the value.
    for (QRadioButton* r : {RBPorValor, RBPorRango, RBExacta, RBComienzo, RBCualquiera})
        connect(r, &QRadioButton::toggled, this, [this, store](bool on) {
            if (on) {
                store();
                ShowCondition();
            }
        });
    connect(CBMayusculas, &QCheckBox::toggled, this, store);
    // The condition is replaced by one that has only its field name. Nothing is stored beforehand,
    // since that would put the old box contents back.
    connect(BLimpiar, &QPushButton::clicked, this, [this] {
        FilterCondition none;
        none.field = field_;
        conditions_.Set(none);
        ShowCondition();
        FillFields();
    });
    // Drops the conditions of all fields, not just the current one; field_ stays, so the right
    // side shows the same field, now empty.
    connect(BOtraBusqueda, &QPushButton::clicked, this, [this] {
        conditions_.Clear();
        ShowCondition();
        FillFields();
    });
    // The list is made visible first because FillSummary returns at once while it is hidden.
    connect(BVerResumen, &QPushButton::toggled, this, [this](bool on) {
        ListaResumen->setVisible(on);
        FillSummary();
    });

    // The fields of the lines in the table's order, under their titles.
    dbf::Cursor& lines = core.dataMod().TablaAsig;
    // Hidden columns and ID are left out. With the table open, a column without a matching table
    // field goes too, which keeps the FieldByName calls of the sort below valid. With the table
    // closed that test cannot be made, and the grid's column order stands.
    for (const GridColumn& c : core.Columns(DataGrid::Asig)) {
        if (!c.visible || c.field == "ID" || (lines.Active() && !lines.FieldByName(c.field)))
            continue;
        std::string title = c.title;
        // A ~ in a grid title becomes a space, so "Horas~clase" would be listed as "Horas clase".
        std::replace(title.begin(), title.end(), '~', ' ');
        fields_.push_back({c.field, title});
    }
    if (lines.Active())
        std::stable_sort(fields_.begin(), fields_.end(), [&](const FieldItem& a, const FieldItem& b) {
            return lines.FieldByName(a.field).Index() < lines.FieldByName(b.field).Index();
        });
    // The default field is the subject's.
    field_ = "ASIG";
    // field_ is set before this call so that FillFields can mark its row as the current one.
    FillFields();
    ShowCondition();
    resize(640, 420);
}

// Gives Windows-1252 in both cases. The defaults are UTF-8 literals and need converting: the ó of
// "&Lógico" is two bytes there and one in the result. A translation is passed on as it is.
std::string TFilterDialogAsig::Text(const char* target, const char* utf8Default) const
{
    const std::string& t = core_.TranslatedText(target);
    return t.empty() ? Utf8ToCp1252(utf8Default) : t;
}

// Rebuilds the list from fields_. Clearing it and setting the row both send currentRowChanged,
// which loading_ makes the handler ignore; otherwise each refill would store and select again.
void TFilterDialogAsig::FillFields()
{
    loading_ = true;
    std::vector<FieldItem> shown;
    for (const FieldItem& f : fields_)
        if (RBTodos->isChecked() || !conditions_.Of(f.field).Empty())
            shown.push_back(f);
    // Titles are compared in upper case, so case does not affect the order. Equal titles stay as
    // they are in fields_, and under RBLogico that order is left untouched.
    if (RBAlfabetico->isChecked())
        std::stable_sort(shown.begin(), shown.end(), [](const FieldItem& a, const FieldItem& b) {
            return dbf::UpperCp1252(a.title) < dbf::UpperCp1252(b.title);
        });
    FieldsListBox->clear();
    int current = -1;
    for (const FieldItem& f : shown) {
        std::string text = f.title;
        if (!conditions_.Of(f.field).Empty())
            text += "  *";
        // Building the item with the list as parent appends it, which is why the newest row is
        // count() - 1. The list owns the item and deletes it on clear().
        auto* item = new QListWidgetItem(Ui(text), FieldsListBox);
        item->setData(Qt::UserRole, QString::fromStdString(f.field));
        item->setToolTip(QString::fromStdString(f.field));
        if (f.field == field_)
            current = FieldsListBox->count() - 1;
    }
    // When field_ is not listed, as with Buscados and an empty condition, current is still -1 and
    // no row is selected. The right side goes on editing field_ all the same.
    FieldsListBox->setCurrentRow(current);
    loading_ = false;
    FillSummary();
}

// Overwrites the boxes without saving them, so anything not yet stored must go through
// StoreCondition first, as the list's handler does.
void TFilterDialogAsig::SelectField(const std::string& field)
{
    field_ = field;
    ShowCondition();
    FillFields();
}

void TFilterDialogAsig::ShowCondition()
{
    loading_ = true;
    const FilterCondition c = conditions_.Of(field_);
    // An empty condition cannot tell which side the user wants, so the radio button decides. After
    // a click on RBPorRango with nothing typed, c is empty and the button is checked: range stays
    // true and the range boxes open for typing. A non-empty value condition gives false whatever
    // the button says.
    const bool range = c.byRange ? true : RBPorRango->isChecked() && c.Empty();
    RBPorRango->setChecked(range);
    // Needed as well as the line before: in an exclusive group the checked button cannot be
    // switched off by itself, only by checking the other one.
    RBPorValor->setChecked(!range);
    EditValor->setText(Ui(c.value));
    EditDesde->setText(Ui(c.low));
    EditHasta->setText(Ui(c.high));
    // For an empty condition the match kind and the case box keep their last setting. After an
    // exact search on one field, the next empty field thus starts with exact matching too.
    if (!c.Empty()) {
        RBExacta->setChecked(c.match == FilterMatch::Exact);
        RBComienzo->setChecked(c.match == FilterMatch::Start);
        RBCualquiera->setChecked(c.match == FilterMatch::Anywhere);
        CBMayusculas->setChecked(c.caseSensitive);
    }
    EditValor->setEnabled(!range);
    EditDesde->setEnabled(range);
    EditHasta->setEnabled(range);
    loading_ = false;
}

void TFilterDialogAsig::StoreCondition()
{
    if (field_.empty())
        return;
    FilterCondition c;
    c.field = field_;
    c.byRange = RBPorRango->isChecked();
    c.value = Ansi(EditValor->text());
    c.low = Ansi(EditDesde->text());
    c.high = Ansi(EditHasta->text());
    // Start is the fallback when neither of the other two buttons is checked, in line with the
    // default set in the constructor.
    c.match = RBExacta->isChecked() ? FilterMatch::Exact
              : RBCualquiera->isChecked() ? FilterMatch::Anywhere
                                          : FilterMatch::Start;
    c.caseSensitive = CBMayusculas->isChecked();
    // Only the side in use counts.
    if (c.byRange)
        c.value.clear();
    else
        c.low.clear(), c.high.clear();
    conditions_.Set(c);
}

// Rebuilt from conditions_ each time. isVisible() is also false until the dialog itself is on
// screen, so the call made while constructing does nothing.
void TFilterDialogAsig::FillSummary()
{
    if (!ListaResumen->isVisible())
        return;
    ListaResumen->clear();
    for (const FilterCondition& c : conditions_.All()) {
        // The field name stands in when fields_ has no title for it. A range from 10 to 20 on a
        // field titled Horas reads "Horas: 10 .. 20".
        std::string title = c.field;
        for (const FieldItem& f : fields_)
            if (f.field == c.field)
                title = f.title;
        const std::string text = c.byRange ? title + ": " + c.low + " .. " + c.high : title + ": " + c.value;
        ListaResumen->addItem(Ui(text));
    }
}

} // namespace zw
