/*
 * Builds the session search dialog and hands back what was typed in it as ANSI texts; the search
 * itself is left to the caller. The constructor fills the four look-up fields from the model and
 * then empties their edit texts. RunSessionSearch is the modal route, which translates the dialog,
 * runs it and copies Fields() when it is accepted. RegisterSessionSearch offers a second route, a
 * factory that the main window's dialog table can call by name.
 */
#include "solution/ui/buscar_sesion_form.h"

#include <memory>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/host.h"
#include "model/model.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/lookup_fields.h"

namespace zw {

TFormBuscarSesion::TFormBuscarSesion(Model& m, QWidget* owner) : QDialog(owner)
{
    setObjectName("FormBuscarSesion");
    setWindowTitle("Buscar sesion");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Host& h = *m.host;
    auto label = [this](const char* name, const char* text) { return NamedLabel(this, name, text); };
    LBuscar = label("LBuscar", "Buscar una sesión con las siguientes características:");
    LAsig = label("LAsig", "Asig:");
    LProf = label("LProf", "Prof:");
    LGrup = label("LGrup", "Grupo:");
    LAula = label("LAula", "Aula:");
    LSesion = label("LSesion", "Sesión:");
    wwDBLookupComboDlgNomAsg = MakeLookupField(
        this, "wwDBLookupComboDlgNomAsg", FromAnsi(h.Translate("SListaNomAsig", "Lista de nombres de asignaturas")));
    wwDBLookupComboDlgProfes =
        MakeLookupField(this, "wwDBLookupComboDlgProfes", FromAnsi(h.Translate("SListaProf", "Lista de profesores")));
    wwDBLookupComboDlgGrupos =
        MakeLookupField(this, "wwDBLookupComboDlgGrupos", FromAnsi(h.Translate("SListaGrup", "Lista de grupos")));
    wwDBLookupComboDlgAulas =
        MakeLookupField(this, "wwDBLookupComboDlgAulas", FromAnsi(h.Translate("SListaAulas", "Lista de aulas")));
    FillSubjectField(*wwDBLookupComboDlgNomAsg, m);
    FillResourceField(*wwDBLookupComboDlgProfes, m.Teachers);
    FillResourceField(*wwDBLookupComboDlgGrupos, m.Groups);
    FillResourceField(*wwDBLookupComboDlgAulas, m.Rooms);
    EdSesion = new QLineEdit(this);
    EdSesion->setObjectName("EdSesion");
    EdSesion->setMaxLength(4);
    // Filling a combo box can make its first entry current, so the texts are emptied after the
    // fills. Otherwise an untouched field could be read as a search condition.
    for (QComboBox* box : {wwDBLookupComboDlgNomAsg, wwDBLookupComboDlgProfes, wwDBLookupComboDlgGrupos,
                           wwDBLookupComboDlgAulas})
        box->setEditText({});

    // The two button members get their values in this call, through its arguments.
    QHBoxLayout* buttons = OkCancelRow(this, BOK, BCancelar);

    auto* grid = new QGridLayout;
    const std::pair<QLabel*, QWidget*> rows[] = {{LAsig, wwDBLookupComboDlgNomAsg},
                                                 {LProf, wwDBLookupComboDlgProfes},
                                                 {LGrup, wwDBLookupComboDlgGrupos},
                                                 {LAula, wwDBLookupComboDlgAulas},
                                                 {LSesion, EdSesion}};
    int r = 0;
    // The buddy lets a mnemonic in a label move the focus to the field beside it.
    for (const auto& [l, w] : rows) {
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1);
        l->setBuddy(w);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LBuscar);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    MarkDesignedCaptions(*this);
}

// The values are given in the order in which SessionSearchFields declares its members, so a change
// there has to be followed here. The duration stays a text and is not checked as a number.
SessionSearchFields TFormBuscarSesion::Fields() const
{
    return {FieldText(*wwDBLookupComboDlgNomAsg), FieldText(*wwDBLookupComboDlgProfes),
            FieldText(*wwDBLookupComboDlgGrupos), FieldText(*wwDBLookupComboDlgAulas), ToAnsi(EdSesion->text())};
}

bool RunSessionSearch(Model& m, const IniFile* language, QWidget* owner, SessionSearchFields& out)
{
    // The pointer frees the dialog on both ways out, so its fields are copied before the function
    // returns.
    auto dialog = std::make_unique<TFormBuscarSesion>(m, owner);
    if (language)
        TranslateForm(*dialog, *language);
    // A cancelled dialog leaves out as the caller passed it.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    out = dialog->Fields();
    return true;
}

void RegisterSessionSearch()
{
    Windows().dialogs["TFormBuscarSesion"] = [](TMainForm& main) -> QDialog* {
        // The main window is the Qt parent, so it deletes the dialog with itself if nothing has
        // done so earlier.
        return new TFormBuscarSesion(main.program.model, &main);
    };
}

} // namespace zw
