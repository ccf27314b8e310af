/*
 * Connects the template editor and the bulk-creation dialogs to the main window and to the
 * data-entry frames, and builds the same windows for pictures. Registration stores functions only:
 * an editor is made when its dialog is asked for, and the add buttons are connected as each frame
 * is made. The add dialogs run modally inside AddResourcesThroughDialog, after which the frame is
 * told that its state changed.
 */
#include "conditions/ui/template_windows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "conditions/ui/form_anadir_grupo.h"
#include "conditions/ui/form_anadir_recursos.h"
#include "conditions/ui/marco_planti.h"
#include "dataentry/resource_ordering.h"
#include "dataentry/ui/marco_datos.h"
#include "model/text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Looks the file up at each call, so a window made earlier follows a change of language. It holds
// a reference to the main window, which must outlive the function.
std::function<const IniFile*()> LanguageOf(TMainForm& main)
{
    return [&main] { return main.program.app.LanguageFile.File(); };
}

TMarcoPlanti* MakeEditor(TMainForm& main)
{
    Program& p = main.program;
    return new TMarcoPlanti(p.model, p.dm, p.settings, LanguageOf(main), &main);
}

// Translates and shows a dialog modally.
void RunTranslated(TMainForm& main, QDialog& dialog)
{
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(dialog, *language);
    dialog.exec();
}

void ConnectAddButtons(TMarcoDatos& f)
{
    TMainForm& main = f.Main();
    Program& p = main.program;
    f.Buttons().Connect("BAnadirProfesClick", [&f, &main, &p] {
        AddResourcesThroughDialog(f.Core(), ResourceKind::Teacher, [&] {
            // Lives on the stack inside the callback, so it is gone before StateChanged() runs.
            TFormAnadirProfes dialog(p.model, p.dm, &f);
            RunTranslated(main, dialog);
        });
        f.StateChanged();
    });
    f.Buttons().Connect("BAnadirAulasClick", [&f, &main, &p] {
        AddResourcesThroughDialog(f.Core(), ResourceKind::Room, [&] {
            TFormAnadirAulas dialog(p.model, p.dm, &f);
            RunTranslated(main, dialog);
        });
        f.StateChanged();
    });
    f.Buttons().Connect("BAnadirGrupoClick", [&f, &main, &p] {
        AddResourcesThroughDialog(f.Core(), ResourceKind::Group, [&] {
            TFormAnadirGrupo dialog(p.model, p.dm, std::string(TextOf(p.settings.CurrentTemplateName)), &f);
            RunTranslated(main, dialog);
        });
        f.StateChanged();
    });
}

} // namespace

void RegisterTemplateWindows()
{
    Windows().dialogs["TMarcoPlanti"] = [](TMainForm& main) -> QDialog* { return MakeEditor(main); };
    // Affects frames made after this call, so it has to run before the first one is created.
    DataFrameExtensions().push_back(ConnectAddButtons);
}

QWidget* MakeTemplateEditorScreen(TMainForm& main, bool coursesTab)
{
    TMarcoPlanti* editor = MakeEditor(main);
    if (coursesTab)
        editor->PageControl->setCurrentWidget(editor->TabCursos);
    return editor;
}

QWidget* MakeBulkResourcesScreen(TMainForm& main, bool rooms)
{
    Program& p = main.program;
    if (rooms)
        return new TFormAnadirAulas(p.model, p.dm, &main);
    return new TFormAnadirProfes(p.model, p.dm, &main);
}

QWidget* MakeAddGroupScreen(TMainForm& main)
{
    Program& p = main.program;
    auto* dialog = new TFormAnadirGrupo(p.model, p.dm, std::string(TextOf(p.settings.CurrentTemplateName)), &main);
    // The course is found by its item data, not its caption. If it is not in the list, findData
    // gives -1 and the combo is left without a selection.
    dialog->wwDBLookupComboNivCur->setCurrentIndex(dialog->wwDBLookupComboNivCur->findData("ESO3"));
    dialog->EdGrupo->setText("A");
    // Calls the button's handler directly, once course and group name are filled in, so the
    // picture shows the dialog as it is after that click.
    dialog->SBDerClick();
    return dialog;
}

} // namespace zw
