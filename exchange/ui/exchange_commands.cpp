#include "exchange/ui/exchange_commands.h"

#include <cstdio>
#include <memory>

#include <QDialog>

#include "exchange/converters.h"
#include "exchange/export_tables.h"
#include "exchange/import_tables.h"
#include "exchange/ui/converter_wizard_form.h"
#include "exchange/ui/fundir_horarios_form.h"
#include "generation/pre_generation_check.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/ordering.h"
#include "platform/codepage.h"
#include "shell/file_commands.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

void Translate(TMainForm& main, QWidget& form)
{
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(form, *language);
}

// The general-parameters dialog of an import: shown again while it refuses
// what was entered; false when the user cancelled it (the import stops).
class ParametersDialog final : public ImportSteps {
public:
    explicit ParametersDialog(TMainForm& main) : main_(main) {}
    bool EditGeneralParameters(Model&) override
    {
        const auto maker = Windows().dialogs.find("TFormParaGen");
        if (maker == Windows().dialogs.end())
            return true;
        std::unique_ptr<QDialog> dialog(maker->second(main_));
        if (!dialog)
            return true;
        Translate(main_, *dialog);
        int result = 0;
        do
            result = dialog->exec();
        while (result == 3);
        return result == 1;
    }

private:
    TMainForm& main_;
};

// After an import or a merge that did not happen: the data set in memory
// shown again as it was; the hidden frame of start-up when there is none.
void ShowKeptDataSet(TMainForm& main)
{
    if (main.model().DataLoaded)
        ShowDataAgain(main);
    else
        main.CreateHiddenDataFrame();
}

// The new data set is named "anonimo.dat" in `folder` (no final '/').
void NameAnonymous(TMainForm& main, const std::string& folder)
{
    Program& p = main.program;
    p.app.CurrentDataFile = folder + "/anonimo.dat";
    SplitCurrentDataFile(p.app);
    p.settings.DataFolder = folder + "/";
}

// The importer of a wizard choice.
ExchangeResult RunImporter(TMainForm& main, int choice)
{
    Program& p = main.program;
    ParametersDialog steps(main);
    if (choice == kImportFolderItem)
        return ImportarDatosGestionP10(p.model, p.dm, steps);
    if (choice == 2)
        return ImportarDatosGrupos(p.model, p.dm, steps);
    return ImportardatosGestion(p.model, p.dm, steps);
}

} // namespace

void ImportCommand(TMainForm& main)
{
    Program& p = main.program;
    Model& m = p.model;
    Host& host = main.host();
    if (!main.AskSaveModified(true))
        return;

    int choice = -1;
    {
        TFormAsistenteImportarDatos wizard(main);
        Translate(main, wizard);
        wizard.exec();
        choice = wizard.Tag();
    }
    if (choice < 0)
        return;
    // A converter's answer: 1 or more done, below 0 failed. "IES 2000" is
    // closed by hand and may give none.
    if (StartsConverter(ConverterDirection::Import, choice)) {
        const int answer = ReadHandshake(ProgramIniPath(p.app));
        if (answer < 0 || (answer == 0 && choice != kImportIES)) {
            host.ShowMessage(MessageText(host, "SImportNada",
                                         "El programa de conversión no ha podido exportar los datos de su programa "
                                         "de gestión: no se ha importado nada."),
                             CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
            return;
        }
    }

    // The import starts: the data set in memory gives way (the importer
    // keeps it aside and gives it back when the import fails or is
    // cancelled).
    const int32_t formerNoNew = m.NoNuevosNomasgProfGrupAula;
    CloseWhatShowsTheData(main);
    m.NoNuevosNomasgProfGrupAula = 1;
    if (RunImporter(main, choice) != ExchangeResult::Done) {
        m.NoNuevosNomasgProfGrupAula = formerNoNew;
        ShowKeptDataSet(main);
        return;
    }

    std::snprintf(m.FileHeader.data(), m.FileHeader.size(), "%s", DataFileMagic);
    // The imported week is shown whole: the layouts' ranges were those of
    // the data set before.
    ShowWholeDay(p.settings.CellLayouts, m.Periods);
    NameAnonymous(main, ReadLastDataFolder(p.app));
    ResetSessions(m, 1);
    m.DataLoaded = 1;
    m.SolutionExists = 1;
    m.SolutionModified = 0;
    m.SessionsUpToDate = 0;
    m.DataModified = 0;
    m.DataChanged = 1;
    // The frame reads the imported working tables into the model.
    main.ShowDataFrame(1);
    NoteDataSetUnsaved(m);
    main.UpdateCaption();
    main.SizePanelsOfNewDataSet();
    if (main.MarcoDatos)
        main.MarcoDatos->setFocus();

    // A fresh solution with every session unplaced.
    m.FullChecksPending = 0;
    ResetSessions(m, 0);
    GenerationPreparation checks(p.run, p.tables.checks);
    AssignmentOrder order;
    const bool prepared = Numerar(m, checks, order) && Apila(m, order);
    m.FullChecksPending = 1;
    if (!prepared)
        return;
    main.OpenSolutionFrame();
}

void ExportCommand(TMainForm& main)
{
    Program& p = main.program;
    main.CommitDataFrame();
    // The converter must not take tables that were not written whole.
    if (Exportar(p.model, p.dm) != ExchangeResult::Done)
        return;
    if (Exportar2(p.model, p.dm) != ExchangeResult::Done)
        return;
    TFormAsistenteExportar wizard(main);
    Translate(main, wizard);
    wizard.exec();
}

void OpenMergeWizard(TMainForm& main)
{
    Program& p = main.program;
    Model& m = p.model;
    main.CommitDataFrame();
    int merged = 0;
    bool gaveWay = false;
    {
        TFormAsistenteFundirHorarios wizard(main);
        wizard.DataSetGivesWay = [&main] { CloseWhatShowsTheData(main); };
        Translate(main, wizard);
        wizard.exec();
        merged = wizard.Tag;
        gaveWay = wizard.GaveWay();
    }
    if (!gaveWay)
        return;
    if (merged != 1) {
        ShowKeptDataSet(main);
        return;
    }

    // One line per cell in the first model of each view, and the merged
    // day whole in every layout: the ranges in memory were set for the
    // day of the first timetable alone.
    for (auto& models : p.settings.CellLayouts)
        models[0].LineCount = 1;
    ShowWholeDay(p.settings.CellLayouts, m.Periods);
    main.OpenSolutionFrame();
    std::string folder = FolderWithoutSeparator(p.settings.DataFolder);
    if (folder.empty())
        folder = p.dm.StartFolder;
    NameAnonymous(main, folder);
    main.UpdateCaption();
    if (main.MarcoDatos)
        main.MarcoDatos->setFocus();
    main.ShowAutoReorganize(p.settings.AutoReorganize != 0);
    // The merged set is in memory only, under the name it will be saved as.
    Host& host = *m.host;
    host.ShowStatus(FormattedMessage(host, "SCombinadoEn", "Horarios combinados en %s (sin salvar todavía)",
                                     Utf8ToCp1252(p.app.CurrentDataFile)));
}

void RegisterExchangeCommands(TMainForm& main)
{
    CommandRegistry& c = main.Commands();
    TMainForm* w = &main;
    // The import needs the frame that reads the imported tables.
    c.Define("MImportardatosClick", [w] { ImportCommand(*w); });
    c.Enable("MImportardatosClick", static_cast<bool>(Windows().dataFrame));
    // Enabled by the first solution frame.
    c.Define("MExportarClick", [w] { ExportCommand(*w); });
    c.Connect("OpenMergeWizard", [w] { OpenMergeWizard(*w); });
    c.Enable("MAsistenteCombinarHorarios2Click");
}

} // namespace zw
