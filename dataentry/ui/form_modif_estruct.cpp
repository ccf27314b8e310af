/*
 * Builds a dialog that inserts or deletes one period or one day at a position chosen in one of two
 * lists. The constructor fills the lists from the model's counts, connects the signals and sets
 * the buttons once by hand; from then on each list change runs UpdateButtons. The four click
 * handlers share Run, which repeats the test that enables the buttons, performs the change on the
 * model and closes with 1 unless the change was refused. Cancelling ends with 2 and touches
 * nothing in the model.
 */
#include "dataentry/ui/form_modif_estruct.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

// A group of a position list and its two buttons.
QGroupBox* PositionGroup(QWidget* parent, const char* name, QLabel*& label, const char* labelName,
                         const QString& caption, QComboBox*& list, const char* listName, QPushButton*& insert,
                         const char* insertName, QPushButton*& remove, const char* removeName)
{
    // The new widgets go back through the reference parameters, which is how the form's members
    // get set. Qt's parent chain owns them: the group belongs to the form and its contents to the
    // group.
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    label = NamedLabel(group, labelName, caption);
    list = new QComboBox(group);
    list->setObjectName(listName);
    list->setMinimumContentsLength(3);
    label->setBuddy(list);
    insert = NamedButton(group, insertName, QString::fromUtf8("Insertar "));
    remove = NamedButton(group, removeName, QString::fromUtf8("Eliminar"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(label);
    row->addWidget(list);
    row->addStretch(1);
    row->addWidget(insert);
    row->addWidget(remove);
    return group;
}

void Fill(QComboBox* list, int count)
{
    // The entry at index i is position i + 1, and the zero-based index is what Run passes on. With
    // 5 days the list holds 1 to 6, and index 5 is the appending one.
    for (const std::string& text : StructurePositions(count))
        list->addItem(QString::fromStdString(text));
    list->setCurrentIndex(0);
}

} // namespace

TFormModifEstructHorario::TFormModifEstructHorario(Model& m, GenerationRun& run, QWidget* parent)
    : QDialog(parent), m_(m), run_(run)
{
    setObjectName("FormModifEstructHorario");
    setWindowTitle(QString::fromUtf8("Modificar la estructura del horario"));

    LExplicacion = NamedLabel(this, "LExplicacion",
                              QString::fromUtf8("Puede cambiar  el número de días y de horas, pero tenga en cuenta que "
                                                "algunas sesiones pueden ser  quitadas. Es conveniente guardar el "
                                                "archivo antes de ejecutar esta acción"));
    LExplicacion->setWordWrap(true);
    GBHora = PositionGroup(this, "GBHora", LHora, "LHora", QString::fromUtf8("Hora:"), CBHora, "CBHora",
                           BInsertarHora, "BInsertarHora", BEliminarHora, "BEliminarHora");
    GBDia = PositionGroup(this, "GBDia", LDia, "LDia", QString::fromUtf8("Dia:"), CBDia, "CBDia", BInsertarDia,
                          "BInsertarDia", BEliminarDia, "BEliminarDia");
    BCancelar = NamedButton(this, "BCancelar", QString::fromUtf8("Cancelar"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BCancelar);
    auto* column = new QVBoxLayout(this);
    column->addWidget(LExplicacion);
    column->addWidget(GBHora);
    column->addWidget(GBDia);
    column->addLayout(buttons);
    setMinimumWidth(420);

    // The positions 1 .. count + 1: the last appends.
    Fill(CBHora, m_.Periods);
    Fill(CBDia, m_.Days);
    // Connected after both lists are filled, because filling changes the current index and
    // UpdateButtons reads both lists. The first state of the buttons therefore comes from the
    // explicit call that ends the constructor.
    connect(CBHora, &QComboBox::currentIndexChanged, this, &TFormModifEstructHorario::UpdateButtons);
    connect(CBDia, &QComboBox::currentIndexChanged, this, &TFormModifEstructHorario::UpdateButtons);
    connect(BInsertarHora, &QPushButton::clicked, this, &TFormModifEstructHorario::BInsertarHoraClick);
    connect(BEliminarHora, &QPushButton::clicked, this, &TFormModifEstructHorario::BEliminarHoraClick);
    connect(BInsertarDia, &QPushButton::clicked, this, &TFormModifEstructHorario::BInsertarDiaClick);
    connect(BEliminarDia, &QPushButton::clicked, this, &TFormModifEstructHorario::BEliminarDiaClick);
    connect(BCancelar, &QPushButton::clicked, this, &TFormModifEstructHorario::reject);
    MarkDesignedCaptions(*this);
    UpdateButtons();
}

void TFormModifEstructHorario::UpdateButtons()
{
    const int hour = CBHora->currentIndex(), day = CBDia->currentIndex();
    BInsertarHora->setEnabled(StructureOperationEnabled(m_, StructureOperation::InsertPeriod, hour));
    BEliminarHora->setEnabled(StructureOperationEnabled(m_, StructureOperation::DeletePeriod, hour));
    BInsertarDia->setEnabled(StructureOperationEnabled(m_, StructureOperation::InsertDay, day));
    BEliminarDia->setEnabled(StructureOperationEnabled(m_, StructureOperation::DeleteDay, day));
}

void TFormModifEstructHorario::Run(StructureOperation op, QComboBox* list)
{
    // The handlers are public and can be called without a click, so a disabled button alone would
    // not stop an operation that is not possible at this position.
    if (list->currentText().isEmpty() || !StructureOperationEnabled(m_, op, list->currentIndex()))
        return;
    const StructureChange change = ChangeWeekStructure(m_, run_, op, list->currentIndex());
    // A refused change leaves the dialog open for another choice. After a successful one the lists
    // would still show the old count, so the dialog closes instead of offering a second operation.
    if (!change.refused)
        done(1);
}

void TFormModifEstructHorario::BInsertarHoraClick() { Run(StructureOperation::InsertPeriod, CBHora); }
void TFormModifEstructHorario::BEliminarHoraClick() { Run(StructureOperation::DeletePeriod, CBHora); }
void TFormModifEstructHorario::BInsertarDiaClick() { Run(StructureOperation::InsertDay, CBDia); }
void TFormModifEstructHorario::BEliminarDiaClick() { Run(StructureOperation::DeleteDay, CBDia); }

// Escape and the window's close button also arrive here through QDialog, so they give 2 as well,
// not Qt's usual 0.
void TFormModifEstructHorario::reject() { done(2); }

} // namespace zw
