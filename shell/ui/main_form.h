#pragma once

// The program's main window: two main menus (MenuInicio until a data frame
// exists, MenuDatos after), a tool bar of four panels, the data frame docked
// in PanelDat, solution frame 0 docked in PanelSol and solution frames 1 to 9
// in windows of their own, the side panel PanelInfo and the status line.
//
// Making it runs the creation steps in their order: the model allocated
// (ModelAllocated() false when that failed: the user was told and nothing
// else was done), the program-wide settings read, the language file opened
// ("Castellano" by default), the recent files listed, the working tables
// rebuilt empty, the backup clock started, the idle hook installed and the
// help file named. Every activation translates it; closing asks to save the
// current data set; destroying it writes the program-wide settings and frees
// the model.
//
// Commands are reached by name through Commands() (shell/ui/commands.h); the
// windows other libraries build are made through Windows()
// (shell/ui/frames.h).

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include "shell/backup.h"
#include "shell/data_file_services.h"
#include "shell/generation_services.h"
#include "shell/program.h"
#include "shell/ui/commands.h"
#include "shell/ui/frames.h"
#include "shell/ui/qt_host.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QFontComboBox;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace zw {

inline constexpr int SolutionSlots = 10;
inline constexpr const char* kHelpFileName = "zentawinp16.chm";

class TMainForm : public QMainWindow, public DataFileWindow, public GenerationFrames {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Zentawin. Generador de horarios ";

    explicit TMainForm(Program& program, QWidget* parent = nullptr);
    ~TMainForm() override;

    // False when the model could not be allocated at creation: the message
    // was shown and the program should end.
    bool ModelAllocated() const { return allocated_; }

    Program& program;
    Model& model() { return program.model; }
    QtHost& host() { return *host_; }
    CommandRegistry& Commands() { return commands_; }

    // ---- Components ---------------------------------------------------------
    QWidget* MenuHost = nullptr;
    QMenuBar* MenuInicio = nullptr;
    QMenuBar* MenuDatos = nullptr;
    // The history submenus: items MHist01..MHist05 and MHist1..MHist5, the
    // newest file first, each with its path as its data.
    QMenu* MHistoria0 = nullptr;
    QMenu* MHistoria = nullptr;
    QMenu* MSoluciones = nullptr;
    QToolBar* SpeedBarInicio = nullptr;
    QWidget* PanelSBAbrir = nullptr;
    QWidget* PanelSBGuardar = nullptr;
    QWidget* PanelSBDatos = nullptr;
    QWidget* PanelSBSoluc = nullptr;
    QCheckBox* CBSincro = nullptr;
    QFontComboBox* OvcFontComboBox = nullptr;
    QComboBox* OvcComboSizeFontBox = nullptr;
    QSplitter* SplitVert = nullptr;   // Panel1 | PanelInfo
    QWidget* Panel1 = nullptr;
    QSplitter* SplitHor = nullptr;    // PanelDat / PanelSol
    QWidget* PanelDat = nullptr;
    QWidget* PanelSol = nullptr;
    QWidget* PanelInfo = nullptr;
    QStatusBar* StatusLine = nullptr;
    QProgressBar* OvcMeter1 = nullptr;

    // Shows or hides a tool panel; whether it is shown.
    void ShowPanel(QWidget* panel, bool shown);
    bool PanelShown(QWidget* panel) const;
    // The main menu shown.
    QMenuBar* CurrentMenu() const;

    // ---- Frames -------------------------------------------------------------
    QPointer<DataEntryFrame> MarcoDatos;
    QPointer<SolutionFrame> MarcoSoluc;
    std::array<QPointer<SolutionFrame>, SolutionSlots> ListaMarcoSoluc;
    std::array<int, SolutionSlots> SlotInUse = {};
    // The side windows of the frames (set by the libraries that make them).
    QPointer<QWidget> FormPref, FormInfoSesion, FormColorNomAsg, FormDistriConex;

    // The data-entry frame of start-up: made hidden, it writes the (empty)
    // model into the working tables.
    void CreateHiddenDataFrame();
    // Shows the data frame, making it (and switching to MenuDatos) when there
    // is none; `skipPrepare` 1: the subject lines are not prepared and the
    // frame reads the working tables into the model.
    void ShowDataFrame(int skipPrepare);
    void ShowDataFrame() override { ShowDataFrame(0); }
    // Opens a solution frame in the first free slot (nothing when all ten
    // are in use).
    void OpenSolutionFrame() override;
    // Closes and frees the side windows, the data frame and every solution
    // frame.
    void CloseChildWindows();
    // Closes and frees the ten solution frames.
    void CloseSolutionFrames();
    void AdjustErrorPane();
    // Empties the errors table; its record count after (0), or -1 when it
    // could not be emptied.
    int ClearErrorsTable();
    void RefreshDataFrame();
    // A solution frame closes (its close handler): its slot becomes free.
    void SolutionFrameClosed(SolutionFrame* frame);
    // Every open solution frame shows the timetable in memory again (after
    // a run or a regeneration changed it behind them); the statistics are
    // the caller's.
    void RefreshSolutionFrames();
    // A frame became the active one: the tool panels follow it.
    void FrameActivated(QWidget* frame);
    // The print command's answers, given by the printing library when it
    // registers "FilePrint" (null until then): whether it prints the place
    // the user works in, and whether it prints the incidences list.
    std::function<bool()> PrintAvailable;
    std::function<bool()> IncidencesPrintAvailable;
    // The print command follows the frame, page and focus the user works in.
    void UpdatePrintCommand();
    // The frame the main window's tool panels follow, the one the user
    // worked in last; null when none.
    QWidget* ActiveFrame() const;
    // While FocusMoving is told: the focus only goes back where it was in a
    // window made active again (a click on its title bar, tool bar or menu)
    // or that its menu bar, chosen from the keyboard, gives back; the user
    // did not put it there.
    bool FocusGivenBack() const { return focusGivenBack_; }

    // ---- Life -----------------------------------------------------------------
    // Translation, message captions, day names and caption.
    void FormActivate();
    void UpdateCaption() override;
    // The idle hook: one tick of the backup clock.
    void AppIdle();
    BackupClock& Backup() { return backupClock_; }
    // The clock the backup reads (seconds); the C library's by default. Whoever
    // gives a clock of its own drives the idle ticks too (AppIdle): the idle
    // timer stops, so that no tick lands between the caller's own.
    void SetClock(std::function<int64_t()> clock);
    BackupTickResult LastBackupTick() const { return lastTick_; }
    // The backup file of the settings in the start folder.
    std::string BackupPath() const;

    // Saves the current data set to its file ("Salvar horario"): Save As for
    // a data set never saved. True when saved; nothing is saved while no
    // data set is loaded.
    bool SaveCurrentDataFile();
    // Save As, given by the file commands; false (nothing saved) until then.
    std::function<bool()> SaveAs;
    // Says on the status line that the data set was written to its file.
    void ShowDataFileSaved();

    // ---- Commands of the window --------------------------------------------
    void LayoutClick(QObject* sender);
    // A new data set's panels: the info panel as wide as what it shows needs
    // (FitInfoPanel), the solution panel half the window below the tool bar.
    void SizePanelsOfNewDataSet();
    // The info panel of a data set read from a file: the width its side
    // panels need (closed without one), whatever width a new or imported
    // data set gave it before.
    void FitInfoPanelToItsContent();
    void MMarcoDatosClick();
    void SplitHorMoved();
    void SplitVertMoved();
    void MParametrosGeneralesClick();
    void MReorganizarSistemaClick();
    void OpenDataEntryWizard();
    void MAsistenteGenerarClick(QObject* sender);
    void MCopiaSeguridadClick();
    // The help file (kHelpFileName in the start folder) in the desktop's
    // viewer; a message when it is not installed or cannot be shown.
    void OpenHelp();
    // Asks "SArchivActModif" when the data set is modified; Yes saves (the
    // current data file, or what `save` does). False when the user
    // cancelled (with `cancel` offered) or the save did not happen (it
    // failed, was refused, or Save As was left without a name): the
    // command that asked stops.
    bool AskSaveModified(bool cancel, const std::function<bool()>& save = {});
    // Makes the dialog registered under `className`, translates it, shows it
    // modally and frees it; its result, or -1 when none is registered. The
    // data frame is committed first, since the dialogs read the data set.
    int RunDialog(const std::string& className, const std::function<void(QDialog&)>& prepare = {});
    // The online store: Tag 1 save, 2 open. True when the dialog ended with
    // its work done (a save that happened, an open).
    bool OpenNube(int tag);
    void ApplyScreenFont();
    // The screen font commands and the synchronisation of the solution frame
    // with the data frame (font_commands.cpp).
    void MFuenteClick();
    void OvcFontComboBoxChange();
    void OvcComboSizeFontBoxChange();
    // The font boxes show the screen font's name and size (without running
    // their change handlers).
    void ShowScreenFontInCombos();
    void SyncSolutionWithData();
    bool GenerationWindowOpen() const { return generationWindowOpen_; }

    // ---- Generation (GenerationFrames) ----------------------------------------
    void RunGenerationWindow(Model& m, GenerationRun& run, bool applyPreset) override;
    bool GenerationWizardOpen() override { return generationWizardOpen_ != 0; }
    bool SolutionFrameOpen() override;
    void ShowIncidences(const std::vector<IncidenceRow>& rows) override;
    void ShowSubjectNamesTab() override;
    void SaveCurrentData(Model&) override { SaveCurrentDataFile(); }
    void ReadDepartmentLines(Model&) override;
    void ReadDataComment(Model&) override;
    // What the data frame shows reaches the model (an open editor, a row
    // being edited, the comment): before a save and its question.
    void CommitDataFrame();
    // Before the data set is written (a save, a save as, a saved state, a
    // copy for the store): what the data frame shows is committed, and a
    // changed data set is checked and its sessions follow it, as leaving
    // the data for the timetable does, so that the file reads back as it
    // was written. Never while a generation runs, which keeps its sessions.
    void PrepareDataSetForSave();
    bool DataFrameHoldsTables() override { return MarcoDatos != nullptr; }

    // ---- Data file (DataFileWindow) -------------------------------------------
    void RecentFilesChanged() override;
    void ShowAutoReorganize(bool on) override;
    void SetMeter(int percent) override;

signals:
    // The focus moves from `old` to `now` (either may be null), told before
    // the main window activates the frame the focus entered: the data frame
    // leaves its pages (and marks the sessions stale) before a solution
    // frame, entered, brings them up to date.
    void FocusMoving(QWidget* old, QWidget* now);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void BuildMenus();
    void AddUtilitiesAndHelp(QMenuBar* bar, bool start);
    void BuildToolBar();
    QWidget* AddPanel(const char* name);
    void BuildPanels();
    void DefineCommands();
    void SetSolutionPanelHeight(int height);
    void SetInfoPanelWidth(int width);
    // The info panel at InfoPanelWidthFor's width, the work area taking the
    // rest: with `shrink` that width either way, without only when it is
    // wider than the panel now.
    void FitInfoPanel(bool shrink);
    int SolutionPanelHeightNow() const;
    void WriteModelIntoTables();
    void OpenGenerationMode(const char* mode);
    void SwitchToDataMenu();
    // Every move of the focus in the program: the frame it entered becomes
    // the active one, after FocusMoving told whoever follows the focus. A
    // window made active gives the focus back where it was in it: the main
    // window so made (a click on its menu or tool bar) leaves the frame the
    // user last worked in the active one, a floating solution frame so made
    // becomes it. So does the focus that the menu bar gives back. While no
    // frame is the active one (the one worked in last closed), the frame
    // the focus goes back to becomes it.
    void FocusChanged(QWidget* old, QWidget* now);
    // Follows the user into the frames: the widget the focus last came to
    // and why, and a click or a key (not a modifier alone, which starts a
    // shortcut or a menu's letter) in a frame that is not the active one
    // (the widget the focus went back to) makes it the active one.
    void WatchWorkingFrame();
    void WorkedIn(QWidget* widget);
    // The data frame's edit commands follow its tool panel: off while a
    // solution frame is the active one (its grids own the same keys), the
    // frame's state again when the panel shows.
    void DataEditCommandsShown(bool shown);

    std::unique_ptr<QtHost> host_;
    CommandRegistry commands_;
    bool allocated_ = false;
    int generationWizardOpen_ = 0;
    bool generationWindowOpen_ = false;
    BackupClock backupClock_;
    BackupTickResult lastTick_ = BackupTickResult::SameSecond;
    std::function<int64_t()> clock_;
    QTimer* idleTimer_ = nullptr;
    bool dataMenuShown_ = false;
    QHash<QWidget*, QAction*> panels_;
    QHash<QWidget*, bool> shownPanels_;
    QPointer<QWidget> lastFocused_;
    Qt::FocusReason lastFocusReason_ = Qt::OtherFocusReason;
    bool focusGivenBack_ = false;
};

// The main window `widget` belongs to (itself, or the first ancestor that
// is one); null when none.
TMainForm* MainFormOf(QWidget* widget);

} // namespace zw
