// The commands of the main window's menus and tool panels.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "generation/incidences.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "shell/ui/backup_form.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/font_commands.h"
#include "shell/ui/language_forms.h"
#include "shell/ui/fonts.h"
#include "shell/ui/main_form.h"
#include "shell/ui/wizard_form.h"
#include "shell/ui/translate_form.h"
#include "shell/window_layout.h"
#include "tables/rebuild.h"

namespace zw {

namespace {

// The generation commands that name their mode.
struct ModeCommand {
    const char* command;
    // The mode text handed to OpenGenerationMode when the command runs.
    const char* mode;
};
// A pair added here needs nothing more in DefineCommands, whose loop defines the command and
// enables it when a generation window is registered.
constexpr ModeCommand kModeCommands[] = {
    {"MPonerTodasClick", kModePlaceAll},
    {"MPonerNoColocadasClick", kModePlaceUnplaced},
    {"MPonerEditadaClick", kModePlaceEdited},
    {"MPonerAsigMarcadasClick", kModePlaceMarked},
    {"MMoverNoCondicClick", kModeMoveUnconditioned},
    {"MMoverMarcadasClick", kModeMoveMarked},
    {"MMoverEditadaClick", kModeMoveEdited},
};

// The data frame's edit commands of the main window's edit menu and data
// tool panel.
constexpr const char* kDataEditCommands[] = {
    "MCortarClick",        "MCopiarClick",         "MPegarClick",  "MBorrarClick",
    "MInsertarClick",      "MDuplicarLineaClick",  "MSuprimirLineaClick",
    "MRecuperarLineaClick", "MFiltroClick",        "MBuscarClick", "MEnviaraDepartClick",
};

// The modal dialogs that a command opens as they are (algorithm of the
// "other modal dialogs").
struct DialogCommand {
    const char* command;
    // The key of the dialog's maker in Windows().dialogs, which is also the name RunDialog looks
    // up.
    const char* dialog;
};
constexpr DialogCommand kDialogCommands[] = {
    {"MHorarioAsignatClick", "TFormSelecAsig"},
    {"MExportaraZentaControlClick", "TFormExportarZentaControl"},
    {"MRecuperarEstadosAnterioresClick", "TFormEstados"},
    {"MConfigurarplantillasClick", "TMarcoPlanti"},
    {"HelpAbout", "TFormAcercade"},
};

// The dialogs that read nothing of the data set: the data frame's editors
// stay as they are while they show.
constexpr std::string_view kDialogsWithoutData[] = {"TFormAcercade", "TFormConfigRed"};

// Tells whether a maker is stored under this class name. DefineCommands leaves a command disabled
// when its dialog has none, so the user does not meet an entry that opens nothing.
bool Registered(const char* dialog)
{
    return Windows().dialogs.count(dialog) > 0;
}

} // namespace

// Gives the window's commands their handlers. The constructor calls this before it makes host_, so
// host_ may be used inside the lambdas, which run later, but not directly in this body. Where a
// command depends on a window that other libraries provide, Define is followed by an Enable that
// tests whether its maker is registered.
void TMainForm::DefineCommands()
{
    CommandRegistry& c = commands_;
    // The application object outlives this window and reports focus moves for every widget of the
    // program. The destructor cuts this connection before it deletes the frames.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    WatchWorkingFrame();

    // Built here.
    c.Connect("FileExit", [this] { close(); });
    c.Connect("MSalvarDatosClick", [this] { SaveCurrentDataFile(); });
    c.Connect("MCopiaSeguridadClick", [this] { MCopiaSeguridadClick(); });
    c.Connect("MContenidosClick", [this] { OpenHelp(); });
    c.Connect("MComoUsarClick", [this] { OpenHelp(); });
    c.Connect("LayoutClick", [this](QObject* sender) { LayoutClick(sender); });
    c.Connect("MMarcoDatosClick", [this] { MMarcoDatosClick(); });
    c.Connect("MReorganizarAutomatClick", [this] {
        Settings& s = program.settings;
        // The setting decides and the menu's check mark follows it, so the two agree whatever the
        // click itself did to the mark.
        s.AutoReorganize = s.AutoReorganize ? 0 : 1;
        ShowAutoReorganize(s.AutoReorganize != 0);
    });
    // Enabled by the first solution frame.
    c.Define("MMarcoSolucionesClick", [this] { OpenSolutionFrame(); });

    // Wizards and the online store: enabled when their windows are made by
    // the libraries that build them.
    c.Define("MAsistenteEntrarDatos1Click", [this] {
        commands_.Run("FileNew");
        OpenDataEntryWizard();
    });
    c.Define("MAsistenteEntrarDatos2Click", [this] {
        // Unlike the first wizard entry, this one keeps a data set that is already shown and
        // begins a new one just when there is no data frame.
        if (!MarcoDatos)
            commands_.Run("FileNew");
        OpenDataEntryWizard();
    });
    // Looked up once, while the window is being built, so the wizard's maker must be registered
    // before the main window is constructed.
    const bool dataEntryWizard = Windows().windows.count("TFormAsistenteEntrarDatos") > 0;
    c.Enable("MAsistenteEntrarDatos1Click", dataEntryWizard);
    c.Enable("MAsistenteEntrarDatos2Click", dataEntryWizard);
    // "OpenMergeWizard" is connected by the merging; this entry asks about
    // the current data set first (Cancel stops; enable it with the wizard).
    // The data set stays shown until the merge really starts.
    c.Define("MAsistenteCombinarHorarios2Click", [this] {
        if (!AskSaveModified(true))
            return;
        commands_.Run("OpenMergeWizard");
    });
    c.Define("MSalvarhorarioenlanubeClick", [this] { OpenNube(1); });
    c.Define("MAbrirhorariodesdelanube0Click", [this] { OpenNube(2); });
    // Yes saves into the store; the open goes on only after that save
    // happened, so that the data set it replaces is kept somewhere.
    c.Define("MAbrirhorariodesdelanubeClick", [this] {
        if (!AskSaveModified(true, [this] { return OpenNube(1); }))
            return;
        OpenNube(2);
    });
    if (Registered("TFormNube")) {
        for (const char* name : {"MSalvarhorarioenlanubeClick", "MAbrirhorariodesdelanube0Click",
                                 "MAbrirhorariodesdelanubeClick"})
            c.Enable(name);
    }

    // The other modal dialogs.
    for (const DialogCommand& d : kDialogCommands) {
        const std::string dialog = d.dialog;
        c.Define(d.command, [this, dialog] { RunDialog(dialog); });
        c.Enable(d.command, Registered(d.dialog));
    }
    c.Define("MEnviarEmailClick", [this] {
        // The title is set in the prepare step, which RunDialog calls after translating the
        // dialog, so it replaces the title the translation left.
        RunDialog("TFormEnviarEmail", [this](QDialog& dialog) {
            dialog.setWindowTitle(QString::fromStdString(
                Cp1252ToUtf8(MessageText(*host_, "SEnviarEmail", "Enviar emails"))));
        });
    });
    c.Enable("MEnviarEmailClick", Registered("TFormEnviarEmail"));
    c.Define("MParametrosGeneralesClick", [this] { MParametrosGeneralesClick(); });
    c.Enable("MParametrosGeneralesClick", Registered("TFormParaGen"));

    // Generation.
    c.Define("MAsistenteGenerarClick", [this](QObject* sender) { MAsistenteGenerarClick(sender); });
    c.Enable("MAsistenteGenerarClick", static_cast<bool>(Windows().generationWindow));
    for (const ModeCommand& mc : kModeCommands) {
        // The lambda keeps this pointer and not a copy of the text. It stays valid because the
        // constexpr table can point only to constants that last as long as the program.
        const char* mode = mc.mode;
        c.Define(mc.command, [this, mode] { OpenGenerationMode(mode); });
        c.Enable(mc.command, static_cast<bool>(Windows().generationWindow));
    }
    c.Define("MPonerActualClick", [this] {
        if (MarcoSoluc)
            MarcoSoluc->MPonerGenerarClick();
    });
    c.Define("MMoverActualClick", [this] {
        if (MarcoSoluc)
            MarcoSoluc->MMoverGenerarClick();
    });
    c.Connect("MReorganizarSistemaClick", [this] { MReorganizarSistemaClick(); });

    // The data frame's line commands: only while its tool panel shows.
    auto onData = [this](void (DataEntryFrame::*op)()) {
        // The tests are made at each run and not when the command is defined, since the frame and
        // its panel come and go later. Hiding the panel also disables these commands, through
        // ShowPanel and DataEditCommandsShown; this is a second guard.
        return [this, op] {
            if (PanelShown(PanelSBDatos) && MarcoDatos)
                (MarcoDatos.data()->*op)();
        };
    };
    const std::pair<const char*, void (DataEntryFrame::*)()> dataCommands[] = {
        {"MCortarClick", &DataEntryFrame::CutRows},
        {"MCopiarClick", &DataEntryFrame::CopyRows},
        {"MPegarClick", &DataEntryFrame::PasteRows},
        {"MBorrarClick", &DataEntryFrame::DeleteRows},
        {"MInsertarClick", &DataEntryFrame::InsertRow},
        {"MRecuperarLineaClick", &DataEntryFrame::RecoverRows},
        {"MFiltroClick", &DataEntryFrame::RunFilterDialog},
        {"MBuscarClick", &DataEntryFrame::MBuscarClick},
        {"MEnviaraDepartClick", &DataEntryFrame::MEnviaraDepartClick},
        {"MDuplicarLineaClick", &DataEntryFrame::MDuplicarLineaClick},
    };
    for (const auto& [command, op] : dataCommands)
        c.Define(command, onData(op));
    // Kept out of the table because SuppressRows takes an argument and does not fit its type of
    // member pointer.
    c.Define("MSuprimirLineaClick", [this] {
        if (PanelShown(PanelSBDatos) && MarcoDatos)
            MarcoDatos->SuppressRows(1);
    });

    // The solution frame's buttons: on the current solution frame.
    auto onSolution = [this](void (SolutionFrame::*op)()) {
        // MarcoSoluc is read when the button is pressed, so the operation goes to the solution
        // frame that is current then; without one the button does nothing.
        return [this, op] {
            if (MarcoSoluc)
                (MarcoSoluc.data()->*op)();
        };
    };
    // Editing and copying have one method for the timetable tab and another for the rest, so the
    // active tab picks the method at each click.
    c.Define("SpeedButtonEditarClick", [this] {
        if (MarcoSoluc)
            MarcoSoluc->TimetableTabActive() ? MarcoSoluc->MEditarClick() : MarcoSoluc->MEditar2Click();
    });
    c.Define("SpeedButtonCopiarClick", [this] {
        if (MarcoSoluc)
            MarcoSoluc->TimetableTabActive() ? MarcoSoluc->MCopiarClick() : MarcoSoluc->MCopiar1Click();
    });
    const std::pair<const char*, void (SolutionFrame::*)()> solutionCommands[] = {
        {"SpeedButtonQuitarClick", &SolutionFrame::MQuitarClick},
        {"SpeedButtonPonerClick", &SolutionFrame::MPonerClick},
        {"SpeedButtonFijarClick", &SolutionFrame::MFijarClick},
        {"SpeedButtonfijartodoClick", &SolutionFrame::MFijartodoClick},
        {"SpeedButtonFijarhorarioClick", &SolutionFrame::MFijarhorarioClick},
        {"SpeedButtonMarcarClick", &SolutionFrame::MMarcarClick},
        {"SpeedButtonMarcartodoClick", &SolutionFrame::MMarcartodoClick},
        {"SpeedButtonPermutarClick", &SolutionFrame::MPermutarClick},
        {"SpeedButtonIntercambiarClick", &SolutionFrame::MIntercambiarClick},
    };
    for (const auto& [command, op] : solutionCommands)
        c.Define(command, onSolution(op));
    c.Define("SpeedButtonConfCeldaClick", [this] {
        if (!MarcoSoluc)
            return;
        // The order matters: the new cell layout first, then the font applied to the frames, then
        // the settings written to disk. The save is made at once and does not wait for the one in
        // the destructor.
        MarcoSoluc->ConfigureCellLayout();
        ApplyScreenFont();
        SaveSettingsKeepingTheDataSet(program.model, program.settings, program.app, *host_);
    });
    c.Define("SpeedButtonCopiaClipClick", [this] {
        if (!MarcoSoluc)
            return;
        const int view = MarcoSoluc->ViewCode();
        // View codes 1 to 3 copy the timetables and 4 to 6 the overview; for another code the
        // clipboard stays as it was.
        if (view >= 1 && view <= 3)
            MarcoSoluc->CopyTimetablesToClipboard();
        else if (view >= 4 && view <= 6)
            MarcoSoluc->CopyOverviewToClipboard();
    });

    // The lambdas above that run a command by name, such as "FileNew", look it up when they run,
    // so it does not matter that these calls come after them.
    ConnectFileCommands(*this);
    ConnectFontCommands(*this);
    ConnectLanguageCommands(*this);
}

// Hiding disables the whole list, whereas showing does not enable it blindly: the data frame sets
// the state of its own commands. Without a data frame, showing changes nothing.
void TMainForm::DataEditCommandsShown(bool shown)
{
    if (!shown) {
        for (const char* command : kDataEditCommands)
            commands_.Enable(command, false);
    } else if (MarcoDatos) {
        MarcoDatos->ApplyEditCommands();
    }
}

// ---- Panel layout ------------------------------------------------------------------------

void TMainForm::LayoutClick(QObject* sender)
{
    Settings& s = program.settings;
    // The three layout buttons share one command and are told apart by objectName, "SBLayout1" to
    // "SBLayout3". Renaming a button would therefore break its layout. A null sender gives an
    // empty name.
    const std::string name = sender ? sender->objectName().toStdString() : std::string();
    const std::optional<int> height =
        LayoutSolutionHeight(name, this->height(), PanelSBAbrir->height(), SplitHor->height(),
                             program.model.DataErrors != 0);
    // The test is on the optional and not on the number, so a height of 0 is applied like any
    // other. Without a value the panels and both stored heights stay as they are.
    if (height) {
        s.SolutionPanelHeight = *height;
        s.LastSolutionPanelHeight = *height;
        SetSolutionPanelHeight(*height);
    }
    if (MarcoDatos)
        MarcoDatos->RenumberRows();
}

// Gives a new data set the layout of the first button, computed as if the data had no errors. If
// no height comes back, the solution panel is closed with 0. Both stored heights are set, so no
// height from an earlier data set remains.
void TMainForm::SizePanelsOfNewDataSet()
{
    Settings& s = program.settings;
    FitInfoPanel(true);
    const std::optional<int> height =
        LayoutSolutionHeight("SBLayout1", this->height(), PanelSBAbrir->height(), SplitHor->height(), false);
    s.SolutionPanelHeight = height.value_or(0);
    s.LastSolutionPanelHeight = s.SolutionPanelHeight;
    SetSolutionPanelHeight(s.SolutionPanelHeight);
}

// Leaves the data part alone on view by closing the solution panel, and clears the last height as
// well as the present one.
void TMainForm::MMarcoDatosClick()
{
    Settings& s = program.settings;
    FitInfoPanel(true);
    s.SolutionPanelHeight = 0;
    s.LastSolutionPanelHeight = 0;
    SetSolutionPanelHeight(0);
}

void TMainForm::SplitHorMoved()
{
    Settings& s = program.settings;
    s.SolutionPanelHeight = SolutionPanelHeightNow();
    // While the data has errors, a drag changes the present height but leaves the last one as it
    // was before the errors.
    if (!program.model.DataErrors)
        s.LastSolutionPanelHeight = s.SolutionPanelHeight;
    if (MarcoDatos)
        MarcoDatos->RenumberRows();
}

void TMainForm::SplitVertMoved()
{
    // Qt sends splitterMoved for a dragged handle and not for setSizes, so the stored width is the
    // user's own choice and not one that FitInfoPanel made. With sizes 900 and 300, 300 is stored;
    // FitInfoPanel later reads it as the chosen width.
    const QList<int> sizes = SplitVert->sizes();
    program.settings.InfoPanelWidth = sizes.size() > 1 ? sizes[1] : 0;
}

// ---- General parameters and reorganisation ------------------------------------------

void TMainForm::MParametrosGeneralesClick()
{
    // This dialog does not go through RunDialog, because the same object may have to be shown
    // several times before its result is final.
    const auto maker = Windows().dialogs.find("TFormParaGen");
    if (maker == Windows().dialogs.end())
        return;
    std::unique_ptr<QDialog> dialog(maker->second(*this));
    if (!dialog)
        return;
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*dialog, *language);
    int result = 0;
    // Result 3 shows the same dialog again with its contents kept. Result 1 goes on to the rebuild
    // below, and any other result ends the command with the frames and tables untouched.
    do
        result = dialog->exec();
    while (result == 3);
    // Destroyed here and not at the end of the function, so the dialog is gone before the child
    // windows close and the tables are rebuilt.
    dialog.reset();
    if (result != 1)
        return;
    Model& m = program.model;
    // The checks are off while the child windows close and on again before the rebuild. The new
    // solution frame opens last, over the rebuilt work tables.
    m.ChecksEnabled = 0;
    CloseChildWindows();
    m.ChecksEnabled = 1;
    RebuildWorkTables(program.dm);
    OpenSolutionFrame();
}

void TMainForm::MReorganizarSistemaClick()
{
    Model& m = program.model;
    // Marks the sessions as out of date before the tables are read again, so the old state does
    // not count as current if the check below finds errors.
    m.SessionsUpToDate = 0;
    program.generation.ReadAllTablesIntoModel(m);
    // When CheckAllData reports errors, the && skips the regeneration. The frames are still
    // refreshed, but the status message with the count of unplaced sessions is left out.
    const bool done = !program.generation.CheckAllData(m) && RegenerateSolution(m, program.run);
    if (MarcoDatos)
        MarcoDatos->ShowFirstTab();
    ShowDataFrame(0);
    RefreshSolutionFrames();
    if (MarcoSoluc)
        MarcoSoluc->RefreshStatsPanel();
    // The timetable in memory was rebuilt from the data: what it holds now.
    if (done)
        host_->ShowStatus(FormattedMessage(*host_, "SReorganizado",
                                           "Sistema reorganizado desde los datos: %d sesiones sin colocar",
                                           CountUnplacedSessions(m)));
}

// ---- Wizards, the online store and the other dialogs ---------------------------------

void TMainForm::OpenDataEntryWizard()
{
    const auto maker = Windows().windows.find("TFormAsistenteEntrarDatos");
    if (maker == Windows().windows.end())
        return;
    QWidget* wizard = maker->second(*this);
    if (!wizard)
        return;
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*wizard, *language);
    // The wizard is not modal: show() returns at once and nothing here keeps the pointer. This
    // attribute makes Qt delete the window when it closes.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
}

// True means that the caller may go on: nothing was modified, the user said No, or the save
// succeeded. With `cancel` the question also offers Cancel, which gives false. A `save` function
// takes the place of the normal save, as when opening from the online store first saves there.
bool TMainForm::AskSaveModified(bool cancel, const std::function<bool()>& save)
{
    // Text still in a cell editor is committed before the test, since it may be the one change
    // that makes the data set modified.
    CommitDataFrame();
    if (!DataSetModified(program.model))
        return true;
    const std::string question = FormattedMessage(*host_, "SArchivActModif",
                                                  "Archivo actual (%s) ha sido modificado. ¿Salvar?",
                                                  program.app.CurrentFileName.c_str());
    const int answer = host_->ShowMessage(question, CaptionAdvertencia(*host_),
                                          cancel ? MessageButtons::YesNoCancel : MessageButtons::YesNo,
                                          MessageIcon::Question);
    if (answer == IDCANCEL)
        return false;
    // A save that failed (it was shown) or a Save As left without a name
    // stops the command: the modified data set stays rather than being lost.
    if (answer == IDYES)
        return save ? save() : SaveCurrentDataFile();
    return true;
}

// Makes, translates, prepares and runs a modal dialog by class name and returns its result. It
// gives -1 when there is no maker or the maker returns null; this differs from QDialog::Accepted,
// so OpenNube reads it as not accepted.
int TMainForm::RunDialog(const std::string& className, const std::function<void(QDialog&)>& prepare)
{
    const auto maker = Windows().dialogs.find(className);
    if (maker == Windows().dialogs.end())
        return -1;
    // A cell still in its editor or a comment typed is part of the data the
    // dialog reads (the store, the attendance export, the e-mail...).
    if (std::find(std::begin(kDialogsWithoutData), std::end(kDialogsWithoutData), className)
        == std::end(kDialogsWithoutData))
        CommitDataFrame();
    // The unique_ptr owns the dialog, which is destroyed on return; callers get the result code
    // and no access to the dialog afterwards.
    std::unique_ptr<QDialog> dialog(maker->second(*this));
    if (!dialog)
        return -1;
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*dialog, *language);
    // Runs after the translation and before the dialog shows, so titles and states set by the
    // caller are the ones the user sees.
    if (prepare)
        prepare(*dialog);
    return dialog->exec();
}

// Tag 1 saves to the online store and tag 2 opens from it. The tag travels as the dynamic property
// "Tag", set before the dialog runs. The result is true just for an accepted dialog, which lets
// AskSaveModified use it as its save function.
bool TMainForm::OpenNube(int tag)
{
    return RunDialog("TFormNube", [this, tag](QDialog& dialog) {
        dialog.setProperty("Tag", tag);
        // The name can be typed when saving, but not when opening.
        if (auto* name = dialog.findChild<QLineEdit*>("EdNombre"))
            name->setEnabled(tag == 1);
        const std::string caption = tag == 1
                                        ? MessageText(*host_, "SSalvarEnNube", "Salvar horario en la nube")
                                        : MessageText(*host_, "SAbrirDesdeNube", "Abrir horario desde la nube");
        dialog.setWindowTitle(QString::fromStdString(Cp1252ToUtf8(caption)));
    }) == QDialog::Accepted;
}

void TMainForm::MAsistenteGenerarClick(QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    // The menu entry's objectName picks the wizard's starting tag: 2 for placing, 3 for either of
    // the moving entries, and 1 for any other sender or none.
    int tag = 1;
    if (name == "MAsistentePonerGenerar")
        tag = 2;
    else if (name == "MAsistenteMoverGenerar" || name == "MAsistenteMoverGenerar2")
        tag = 3;
    // The flag is set for the whole call, including the generation that the wizard starts through
    // the callback, and cleared once the wizard returns.
    generationWizardOpen_ = 1;
    RunGenerationWizard(this, program.model, tag, program.app.LanguageFile.File(),
                        [this](const std::string& mode) { OpenGeneration(program.model, program.run, mode); });
    generationWizardOpen_ = 0;
}

void TMainForm::MCopiaSeguridadClick()
{
    TFormRespaldo dialog(this);
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(dialog, *language);
    // The dialog edits its own copy of the values: Load fills it, and Store writes back after an
    // accepted dialog, so Cancel leaves the settings unchanged.
    dialog.Load(program.settings);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Store(program.settings);
}

void TMainForm::OpenHelp()
{
    // The help file in the start folder, in the desktop's viewer. When it is
    // missing, or nothing can show it, the user is told rather than left
    // with a command that does nothing.
    const std::string wanted = program.InStartFolder(kHelpFileName);
    // The search ignores case, because the file may have been installed as "AYUDA" where the
    // program writes "ayuda", and this system treats those as two names. An empty result means
    // that there is no such file.
    const std::string path = FindPathNoCase(wanted);
    if (!path.empty() && QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        return;
    // An empty path means a missing file, so the message names the wanted path; otherwise the file
    // exists and the viewer failed, and the message names the path found. Paths are UTF-8 and
    // message texts code page 1252, hence the conversion.
    const std::string text =
        path.empty() ? FormattedMessage(*host_, "SAyudaNoInstalada", "La ayuda no está instalada: falta el archivo %s.",
                                        Utf8ToCp1252(wanted).c_str())
                     : FormattedMessage(*host_, "SAyudaNoAbre", "No hay ningún programa que muestre la ayuda %s.",
                                        Utf8ToCp1252(path).c_str());
    host_->ShowMessage(text, CaptionInformacion(*host_), MessageButtons::Ok, MessageIcon::Information);
}

// Climbs from the widget itself through its parents to the first TMainForm. A null widget, or one
// outside a main window, gives null, so callers must test the result.
TMainForm* MainFormOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* main = qobject_cast<TMainForm*>(w))
            return main;
    }
    return nullptr;
}

// Of the solution frames, just the current one gets the font here.
void TMainForm::ApplyScreenFont()
{
    const QFont font = ToQFont(program.settings.ScreenFont);
    if (MarcoDatos)
        MarcoDatos->ApplyScreenFont(font);
    if (MarcoSoluc)
        MarcoSoluc->ApplyScreenFont(font);
}

// ---- Generation ----------------------------------------------------------------------------

void TMainForm::OpenGenerationMode(const char* mode)
{
    OpenGeneration(program.model, program.run, mode);
}

// Runs the registered generation window and returns when it is finished. The flag and the
// suspension cover exactly that time, so every path past the first test must reach the lines that
// undo them.
void TMainForm::RunGenerationWindow(Model& m, GenerationRun& run, bool applyPreset)
{
    if (!Windows().generationWindow)
        return;
    // The run lets events through: the window's own commands wait for it.
    generationWindowOpen_ = true;
    commands_.Suspend(true);
    Windows().generationWindow(*this, m, run, applyPreset);
    commands_.Suspend(false);
    generationWindowOpen_ = false;
    // The run changed the timetable behind the open frames: they show it
    // again, and the statistics of the active one follow.
    RefreshSolutionFrames();
    if (MarcoSoluc)
        MarcoSoluc->RefreshStatsPanel();
}

void TMainForm::ShowIncidences(const std::vector<IncidenceRow>& rows)
{
    if (Windows().incidencesWindow)
        Windows().incidencesWindow(*this, rows);
}

void TMainForm::ShowSubjectNamesTab()
{
    if (MarcoDatos)
        MarcoDatos->ShowFirstTab();
}

} // namespace zw
