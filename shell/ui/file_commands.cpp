/*
 * Carries out the main window's file commands: new, open, save as, recent files, new solution and
 * saved states. Open, recent files and in-place reads share two steps: one checks the file, closes
 * the windows and reads, the other shows the result and marks it as saved. Where a command here
 * changes the current file name, it splits the name again at once, so that the parts taken from it
 * agree. ConnectFileCommands binds the handlers to the main form, whose address they keep, so the
 * form must outlive them.
 */
#include "shell/ui/file_commands.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "generation/pre_generation_check.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/saved_states.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/window_fit.h"
#include "shell/file_commands.h"
#include "shell/ui/about_form.h"
#include "shell/ui/estados_form.h"
#include "shell/ui/legacy_solution_command.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "tables/rebuild.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252)
{
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

// Runs Qt's own dialog; when it is cancelled, or accepted with nothing selected, the answer is
// empty. For saving, a name that does not exist yet is allowed, and one typed without an extension
// gets "dat".
std::optional<QString> QtFileDialog(QWidget* parent, const FileDialogRequest& r)
{
    QFileDialog dialog(parent, r.caption, r.folder, r.filter);
    WidenFileColumns(dialog);
    ResizeWithinScreen(dialog, 860, 520);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("dat");
    if (!r.file.isEmpty())
        dialog.selectFile(r.file);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

// The main window's side of the solution commands.
class MainSolutionServices final : public SolutionCommandServices {
public:
    explicit MainSolutionServices(TMainForm& main) : main_(main) {}
    std::string CurrentDataFile() override { return main_.program.app.CurrentDataFile; }
    int SaveCurrentDataFile(Model&) override { return main_.SaveCurrentDataFile() ? 1 : 0; }
    void CloseChildWindows(Model&) override { main_.CloseChildWindows(); }
    // The zw:: is needed: inside the class the plain name finds this member, which takes a Model,
    // and not the free function.
    void RebuildWorkTables(Model&) override { zw::RebuildWorkTables(main_.program.dm); }
    void ShowDataFrame(Model&) override { main_.ShowDataFrame(0); }
    void OpenSolutionFrame(Model&) override { main_.OpenSolutionFrame(); }
    void FocusDataFrame(Model&) override
    {
        if (main_.MarcoDatos)
            main_.MarcoDatos->setFocus();
    }
    void ShowDataAgain(Model&) override;

private:
    TMainForm& main_;
};

void MainSolutionServices::ShowDataAgain(Model&) { zw::ShowDataAgain(main_); }

void ExtensionRefused(TMainForm& main)
{
    main.host().ShowMessage(MessageText(main.host(), "SExtension", "La extensión debe ser ") + " 'DAT'",
                            CaptionAtencion(main.host()), MessageButtons::Ok, MessageIcon::Error);
}

// After a data file was read: the frames and the solution.
void ShowReadDataSet(TMainForm& main)
{
    Model& m = main.model();
    main.ShowDataFrame(0);
    // The ninth byte of the file header decides how the solution comes up: from
    // FirstSectionedLetter on the frame opens directly, below it the registered command
    // MAbrirSolClick runs.
    if (m.FileHeader[8] >= FirstSectionedLetter)
        main.OpenSolutionFrame();
    else
        main.Commands().Run("MAbrirSolClick");
    // What showing the data set settles (the sessions' keys, the
    // connections' grids) and the solution made ready for a file without one
    // are part of reading it, no change of the data set.
    NoteDataSetSaved(m);
    if (!m.SolutionExists) {
        NewSolutionCommand(main);
        NoteDataSetSaved(m);
    }
    main.UpdateCaption();
    // Whatever width a new or imported data set gave the info panel, a data
    // set read from its file has the usual one.
    main.FitInfoPanelToItsContent();
    if (main.MarcoDatos)
        main.MarcoDatos->setFocus();
}

// Reads `path` in place of the current data set: the file is checked
// before anything is closed; a read that fails all the same shows the data
// set that stayed in memory again.
bool ReadInPlace(TMainForm& main, const std::string& path)
{
    if (!DataFileAccepted(main.model(), path))
        return false;
    // The windows go before Leer touches the model they show, so none of them draws from a
    // half-read data set.
    CloseWhatShowsTheData(main);
    if (!Leer(main.model(), path)) {
        ShowDataAgain(main);
        return false;
    }
    return true;
}

// The general-parameters dialog of a new data set, shown again while it
// refuses what was entered; confirmed or not, the new set goes on.
void RunGeneralParameters(TMainForm& main)
{
    const auto maker = Windows().dialogs.find("TFormParaGen");
    if (maker == Windows().dialogs.end())
        return;
    // The unique_ptr owns what the maker returns, so a maker must give a dialog on the heap that
    // it does not delete itself; null means there is none to show.
    std::unique_ptr<QDialog> dialog(maker->second(main));
    if (!dialog)
        return;
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(*dialog, *language);
    // Result 3 is the dialog's refusal. The same object runs again, without being rebuilt or
    // translated anew; another result ends the loop.
    while (dialog->exec() == 3) {
    }
}

int RunTranslated(TMainForm& main, QDialog& dialog)
{
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(dialog, *language);
    return dialog.exec();
}

} // namespace

void CloseWhatShowsTheData(TMainForm& main)
{
    // ChecksEnabled is 0 while the child windows close and is set to 1 afterwards, whatever it was
    // before, so a caller's own 0 does not survive this call.
    main.model().ChecksEnabled = 0;
    main.CloseChildWindows();
    main.model().ChecksEnabled = 1;
    RebuildWorkTables(main.program.dm);
}

void ShowDataAgain(TMainForm& main)
{
    if (!main.model().DataLoaded)
        return;
    main.ShowDataFrame(0);
    if (main.model().SolutionExists)
        main.OpenSolutionFrame();
    main.UpdateCaption();
}

FileDialogFunction& FileDialogs()
{
    static FileDialogFunction dialogs = QtFileDialog;
    return dialogs;
}

std::optional<QString> ChooseFile(TMainForm& main, const FileDialogRequest& request)
{
    const FileDialogFunction& dialogs = FileDialogs();
    // Calling an empty std::function throws, so an emptied one falls back to Qt's dialog.
    return dialogs ? dialogs(&main, request) : QtFileDialog(&main, request);
}

// The question about unsaved changes is the one point where the command can stop. From
// CloseWhatShowsTheData on it runs to its end, and cancelling the general parameters does not
// bring the old data set back.
void FileNew(TMainForm& main)
{
    Model& m = main.model();
    Program& p = main.program;
    if (!main.AskSaveModified(true))
        return;
    CloseWhatShowsTheData(main);
    const std::string folder = ReadLastDataFolder(p.app);
    // With the last folder "/datos" the file becomes "/datos/anonimo.dat" and DataFolder, set
    // below, "/datos/". This names the file without writing it.
    p.app.CurrentDataFile = folder + "/anonimo.dat";
    SplitCurrentDataFile(p.app);
    NewDataSet(m, p.settings);
    std::snprintf(m.FileHeader.data(), m.FileHeader.size(), "%s", DataFileMagic);
    p.settings.DataFolder = folder + "/";
    RunGeneralParameters(main);
    m.DataLoaded = 1;
    m.SolutionExists = 0;
    m.SolutionModified = 0;
    m.SessionsUpToDate = 0;
    m.DataChanged = 1;
    main.host().ShowMessage(MessageText(main.host(), "SHabilDatos",
                                        "Se ha habilitado espacio para un nuevo conjunto de datos. Su nombre es "
                                        "'ANONIMO.DAT'"),
                            CaptionInformacion(main.host()), MessageButtons::Ok, MessageIcon::Warning);
    main.ShowDataFrame(0);
    main.OpenSolutionFrame();
    // The new data set as its general parameters made it: a save is due once
    // something changes it.
    NoteDataSetSaved(m);
    main.UpdateCaption();
    main.ShowAutoReorganize(p.settings.AutoReorganize != 0);
    main.SizePanelsOfNewDataSet();
}

bool FileOpen(TMainForm& main)
{
    Program& p = main.program;
    if (!main.AskSaveModified(true))
        return false;
    FileDialogRequest request;
    request.folder = QString::fromStdString(ReadLastDataFolder(p.app));
    request.filter = Ui(MessageText(main.host(), "SArchiDatos", "Archivos de datos de Zentas")) + " (*.dat *.DAT)";
    const std::optional<QString> chosen = ChooseFile(main, request);
    if (!chosen)
        return false;
    const std::string path = chosen->toStdString();
    if (!HasDataExtension(path)) {
        ExtensionRefused(main);
        return false;
    }
    if (!ReadInPlace(main, path))
        return false;
    // The folders are noted after the read succeeded, so a refused file does not change where the
    // next dialog starts.
    p.settings.DataFolder = ExtractFilePath(path);
    WriteLastDataFolder(p.app, FolderWithoutSeparator(path));
    ShowReadDataSet(main);
    return true;
}

bool SaveDataAs(TMainForm& main)
{
    Model& m = main.model();
    Program& p = main.program;
    if (!m.DataLoaded)
        return false;
    main.PrepareDataSetForSave();
    // The filter below shows CurrentFileName, so the parts are taken afresh from CurrentDataFile:
    // for "anonimo" the filter names "(anonimo.dat)".
    SplitCurrentDataFile(p.app);
    FileDialogRequest request;
    request.save = true;
    request.folder = QString::fromStdString(p.settings.DataFolder);
    request.filter = Ui(MessageText(main.host(), "SArchiDatos", "Archivos de datos de Zentas ") + " ("
                        + p.app.CurrentFileName + ".dat)")
                     + " (*.dat *.DAT)";
    request.file = QString::fromStdString(p.app.CurrentDataFile);
    const std::optional<QString> chosen = ChooseFile(main, request);
    if (!chosen)
        return false;
    // Kept to undo the renaming when the save fails, and to tell MoveNotesCompanion which file the
    // notes belonged to.
    const std::string oldFile = p.app.CurrentDataFile;
    const std::string newFile = DataFileNameFor(chosen->toStdString());
    std::error_code error;
    // The question comes up when three things hold: DataFileNameFor changed the chosen name, the
    // result is not the current file, which may be saved over, and it exists. The error_code form
    // of exists does not throw; a failed look counts as not existing.
    if (newFile != chosen->toStdString() && !SameFile(newFile, oldFile)
        && std::filesystem::exists(newFile, error)) {
        // The file dialog asked only about the name as typed: a file found
        // under another case or extension is replaced only when the user says so.
        const std::string question = FormattedMessage(main.host(), "SReemplazarArchivo",
                                                      "El archivo %s ya existe. ¿Reemplazarlo?",
                                                      Utf8ToCp1252(newFile));
        if (main.host().ShowMessage(question, CaptionAdvertencia(main.host()), MessageButtons::YesNo,
                                    MessageIcon::Question)
            != IDYES)
            return false;
    }
    // The new name is in place before SaveDataFile runs, so the failure branch has to put back the
    // file name, its parts and DataFolder.
    p.app.CurrentDataFile = newFile;
    SplitCurrentDataFile(p.app);
    p.settings.DataFolder = ExtractFilePath(newFile);
    WriteLastDataFolder(p.app, FolderWithoutSeparator(newFile));
    if (SaveDataFile(m, newFile) != 1) {
        // Nothing was written under the new name: the data set keeps the
        // name it has on disk.
        p.app.CurrentDataFile = oldFile;
        SplitCurrentDataFile(p.app);
        p.settings.DataFolder = ExtractFilePath(oldFile);
        main.UpdateCaption();
        return false;
    }
    // Runs once the data is on disk under the new name, so a failed save leaves the notes with the
    // old file.
    MoveNotesCompanion(oldFile, newFile);
    main.UpdateCaption();
    main.ShowDataFileSaved();
    return true;
}

// Goes on like FileOpen from the extension test, but does not call WriteLastDataFolder: picking a
// recent file leaves the stored last folder alone.
bool OpenRecentFile(TMainForm& main, const std::string& path)
{
    Program& p = main.program;
    if (!main.AskSaveModified(false))
        return false;
    if (!HasDataExtension(path)) {
        ExtensionRefused(main);
        return false;
    }
    if (!ReadInPlace(main, path))
        return false;
    p.settings.DataFolder = ExtractFilePath(path);
    ShowReadDataSet(main);
    return true;
}

bool ReadDataFileInPlace(TMainForm& main, const std::string& path)
{
    if (!ReadInPlace(main, path))
        return false;
    ShowReadDataSet(main);
    return true;
}

int NewSolutionCommand(TMainForm& main)
{
    Program& p = main.program;
    GenerationPreparation checks(p.run, p.tables.checks);
    MainSolutionServices ui(main);
    return NewSolution(p.model, checks, ui);
}

int SaveStateCommand(TMainForm& main)
{
    if (!main.model().DataLoaded || main.program.app.CurrentDataFile.empty())
        return 0;
    return SaveCurrentState(main.model(), main.program.app.CurrentDataFile);
}

int RestoreStateCommand(TMainForm& main, int number)
{
    MainSolutionServices ui(main);
    return RestoreSavedState(main.model(), ui, number);
}

void ConnectFileCommands(TMainForm& main)
{
    CommandRegistry& c = main.Commands();
    TMainForm* w = &main;
    c.Connect("FileNew", [w] { FileNew(*w); });
    c.Connect("FileOpen", [w] { FileOpen(*w); });
    c.Connect("MSalvarDatosComoClick", [w] { SaveDataAs(*w); });
    // The main form gets the same handler as a callable member, with the bool result that the
    // registered command drops.
    main.SaveAs = [w] { return SaveDataAs(*w); };
    c.Connect("MHistClick", [w](QObject* sender) {
        // The path travels in the action's data; a sender that is no QAction, null included, does
        // nothing.
        if (auto* item = qobject_cast<QAction*>(sender))
            OpenRecentFile(*w, item->data().toString().toStdString());
    });
    c.Connect("NuevaSolucClick", [w] { NewSolutionCommand(*w); });
    ConnectLegacySolutionCommand(main);
    c.Connect("MSalvarestadoactualClick", [w] {
        // SaveStateCommand does not prepare the data set itself, so the handler does it first; a
        // direct caller has to do it too.
        w->PrepareDataSetForSave();
        SaveStateCommand(*w);
    });
    c.Connect("MRecuperarEstadosAnterioresClick", [w] {
        TFormEstados dialog(*w);
        RunTranslated(*w, dialog);
    });
    c.Connect("HelpAbout", [w] {
        TFormAcercade dialog(w);
        const std::string ini = ProgramIniPath(w->program.app);
        dialog.FormCreate(ReadCentreName(ini), ReadCentreId(ini));
        RunTranslated(*w, dialog);
    });
}

} // namespace zw
