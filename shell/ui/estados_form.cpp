/*
 * Runs the dialog that lists the saved states of the current data file and restores or deletes
 * them. Each line carries the number of its state, and the buttons pass that number on, so the
 * text of a line is not read back. The list is filled at construction and again after deleting
 * all; deleting one state takes out just its own line. Data file, lock wait and messages are
 * reached through the main form, which must outlive the dialog.
 */
#include "shell/ui/estados_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/saved_states.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"

namespace zw {

TFormEstados::TFormEstados(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormEstados");
    setWindowTitle("Estados anteriores");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    Label1 = new QLabel("Fecha y hora de los archivos conservados", this);
    Label1->setObjectName("Label1");
    ListBoxEstados = new QListWidget(this);
    ListBoxEstados->setObjectName("ListBoxEstados");
    ListBoxEstados->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont mono = ListBoxEstados->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily("Monospace");
    ListBoxEstados->setFont(mono);
    ListBoxEstados->setMinimumSize(280, 200);
    auto button = [this](const char* name, const char* text) { return NamedButton(this, name, text); };
    BRecuperar = button("BRecuperar", "Recuperar");
    BCancelar = button("BCancelar", "Cancelar");
    BBorrar = button("BBorrar", "Borrar");
    BBorrartodos = button("BBorrartodos", "Borrar todos");

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BRecuperar, BCancelar, BBorrar, BBorrartodos})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(ListBoxEstados, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(body, 1);

    connect(BRecuperar, &QPushButton::clicked, this, &TFormEstados::BRecuperarClick);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBorrar, &QPushButton::clicked, this, &TFormEstados::BBorrarClick);
    connect(BBorrartodos, &QPushButton::clicked, this, &TFormEstados::BBorrartodosClick);
    // Needs the list box built above; the dialog is filled before it is first shown.
    FormCreate();
    MarkDesignedCaptions(*this);
}

void TFormEstados::FormCreate()
{
    ListBoxEstados->clear();
    // What a stopped save or deletion of a state left is settled first: a
    // committed state is listed whole, and no leftover stays behind.
    ClearStateLeftovers(main_.program.app.CurrentDataFile, main_.model().dataFile->Files(),
                        main_.model().dataFile->LockWait(), main_.host());
    std::vector<SavedState> states;
    // On a false result the box stays empty, as it was cleared above.
    if (!ListSavedStates(main_.program.app.CurrentDataFile, states))
        return;
    for (const SavedState& state : states) {
        auto* item = new QListWidgetItem(QString::fromStdString(SavedStateLine(state)), ListBoxEstados);
        // SelectedNumber reads this number back. As 0 means no selection there, a state numbered 0
        // could not be chosen.
        item->setData(Qt::UserRole, state.number);
    }
}

int TFormEstados::SelectedNumber() const
{
    // A list can have a current item that is not selected, so both are asked; otherwise a button
    // could act on a line that is not highlighted.
    const QListWidgetItem* item = ListBoxEstados->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

void TFormEstados::BRecuperarClick()
{
    const int number = SelectedNumber();
    if (number == 0)
        return;
    // A result of 1 closes the dialog; after another result it stays open and the user can pick
    // another state.
    if (RestoreStateCommand(main_, number) == 1)
        accept();
}

void TFormEstados::BBorrarClick()
{
    const int number = SelectedNumber();
    if (number == 0)
        return;
    FileError refused;
    if (DeleteStates(main_.program.app.CurrentDataFile, number, main_.model().dataFile->Files(),
                     main_.model().dataFile->LockWait(), main_.host(), &refused) > 0) {
        // Deleting the item also takes it out of the list widget. SelectedNumber took the number
        // from the current item, so line and state match.
        delete ListBoxEstados->currentItem();
        return;
    }
    TellNotDeleted(refused);
}

void TFormEstados::BBorrartodosClick()
{
    FileError refused;
    // The number -1 stands for all states. The result is not looked at: whether something stayed
    // is judged by the list read again below.
    DeleteStates(main_.program.app.CurrentDataFile, -1, main_.model().dataFile->Files(),
                 main_.model().dataFile->LockWait(), main_.host(), &refused);
    // The list shows what is left on disk: a state that could not be
    // deleted keeps its line.
    FormCreate();
    if (ListBoxEstados->count() > 0)
        TellNotDeleted(refused);
}

void TFormEstados::TellNotDeleted(const FileError& refused)
{
    Host& host = main_.host();
    // Another program that kept the school says why; other failures keep
    // the plain message.
    const std::string text =
        refused.kind == FileError::Kind::None
            ? MessageText(host, "SEstadoNoBorrado", "No se ha podido borrar el estado.")
            : FormattedMessage(host, "SEstadoNoBorradoCausa", "No se ha podido borrar el estado: %s.",
                               FileCauseText(host, refused, true));
    host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace zw
