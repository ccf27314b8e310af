/*
 * Builds exchange dialogs already brought to a given state, so that a caller can show them without
 * anyone clicking through. Each function constructs the real form, fills its public widgets or
 * calls its public click handlers, and returns it as a plain QWidget pointer without showing it.
 * The state is set in the order a user would produce it: choices and files first, then the step
 * forward.
 */
#include "exchange/ui/exchange_screens.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "exchange/ui/converter_wizard_form.h"
#include "exchange/ui/enviar_email_form.h"
#include "exchange/ui/exportar_zentacontrol_form.h"
#include "exchange/ui/fundir_horarios_form.h"
#include "exchange/ui/nube_form.h"
#include "platform/ini.h"
#include "shell/file_commands.h"
#include "shell/ui/main_form.h"

namespace zw {

QWidget* MakeNubeScreen(TMainForm& main)
{
    auto* d = new TFormNube(main, std::make_unique<CloudStore>(NetworkSettings{}, main.program.app.StartFolder));
    d->setProperty("Tag", 1);
    d->setWindowTitle("Salvar horario en la nube");
    // ShowList is given a list built here, so the rows shown are these fixed ones and do not come
    // from a request to the store.
    StoreList list;
    list.entries = {{"horario_definitivo", "2016-09-01 09:12:44"},
                    {"horario_provisional", "2016-07-15 18:03:10"},
                    {"prueba_bachillerato", "2016-06-30 11:47:02"}};
    list.fileCount = 4;
    d->ShowList(list);
    return d;
}

QWidget* MakeZentaControlScreen(TMainForm& main)
{
    auto* d = new TFormExportarZentaControl(main);
    d->resize(900, 560);
    return d;
}

QWidget* MakeEnviarEmailScreen(TMainForm& main, int page)
{
    auto* d = new TFormEnviarEmail(main);
    d->EdTituloEmailProfes->setText("Horario del curso 2016-2017");
    d->MemoTextoEmailProfes->setPlainText(QString::fromUtf8(
        "Estimado profesor:\n\nSe adjunta su horario definitivo para el curso 2016-2017.\n\nJefatura de estudios"));
    d->EdDireccionEmailAdmin->setText("secretaria@iesejemplo.es");
    d->EdTituloEmailAdmin->setText("Horarios del centro");
    d->MemoTextoEmailAdmin->setPlainText(QString::fromUtf8("Se adjuntan los horarios de profesores y grupos."));
    d->EdDireccionEmailCentro->setText("jefatura@iesejemplo.es");
    d->EdSMTPEmailCentro->setText("smtp.iesejemplo.es");
    d->EdUsuarioEmailCentro->setText("jefatura");
    d->EdPasswordEmailCentro->setText("secreto");
    d->PageControl1->setCurrentIndex(page);
    d->resize(1000, 640);
    return d;
}

QWidget* MakeImportWizardScreen(TMainForm& main, int step)
{
    if (step == 1) {
        // The waiting program is the shell's own process (exec), so that the
        // wizard's close ends it: a child left behind would outlive the
        // screens program and hold its output open.
        IniFile ini(ProgramIniPath(main.program.app));
        // Saved to the program's ini before the wizard is built and clicked, so the command is on
        // disk whichever of the two reads it. The entry stays in that ini afterwards.
        ini.WriteString(kConverterSection, "TransZentasDelphos", "/bin/sh -c \"exec sleep 60\"");
        ini.Save();
    }
    auto* w = new TFormAsistenteImportarDatos(main);
    if (step > 0) {
        // Step 1 picks item 4 and any higher step item 8. The item is clicked before
        // BSiguienteClick, which moves on from the choice made.
        w->Items[step == 1 ? 4 : 8]->click();
        w->BSiguienteClick();
    }
    return w;
}

QWidget* MakeExportWizardScreen(TMainForm& main, int step)
{
    auto* w = new TFormAsistenteExportar(main);
    if (step > 0) {
        w->Items[7]->click();
        w->BSiguienteClick();
    }
    return w;
}

QWidget* MakeMergeWizardScreen(TMainForm& main, int page)
{
    auto* w = new TFormAsistenteFundirHorarios(main);
    const std::string& file = main.program.app.CurrentDataFile;
    w->SetFile(1, file);
    w->SetFile(2, file);
    if (page >= 2)
        w->BSiguienteClick();
    // Page 3 is set directly after the one step forward above, then ShowMergeWizardStep redraws
    // the wizard for the new PageNumber.
    if (page == 3) {
        w->PageNumber = 3;
        w->ShowMergeWizardStep();
    }
    return w;
}

} // namespace zw
