#pragma once

// The frames the main window hosts and the windows it opens, as the main
// window sees them. The real data-entry frame, solution frames, dialogs and
// the generation window live in libraries built on this one; the program's
// main() registers their makers in `Windows()` before the main window is
// made:
//
//   zw::Windows().dataFrame = [](zw::TMainForm& main, bool readTables) {
//       return new TMarcoDatos(main, readTables);   // derives from DataEntryFrame
//   };
//   zw::Windows().solutionFrame = [](zw::TMainForm& main) { return new TMarcoSoluc(main); };
//   zw::Windows().dialogs["TFormParaGen"] = [](zw::TMainForm& main) { return new TFormParaGen(&main); };
//
// A command that opens a registered dialog is enabled when the main window
// is made. Until a frame is registered, the main window opens empty frames
// of these base classes, which do nothing.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QFrame>

class QDialog;
class QFont;

namespace zw::dbf {
class Cursor;
}

namespace zw {

class TMainForm;
struct Model;
struct GenerationRun;
struct IncidenceRow;
class DataFrameServices;
class ValidationFrame;

// The data-entry frame: docked in the main window's PanelDat, objectName
// "MarcoDatos". The line commands act on the grid of the current tab.
class DataEntryFrame : public QFrame {
    Q_OBJECT
public:
    explicit DataEntryFrame(TMainForm& main, QWidget* parent = nullptr);

    TMainForm& Main() const { return main_; }

    virtual void CutRows() {}
    virtual void CopyRows() {}
    virtual void PasteRows() {}
    virtual void DeleteRows() {}
    virtual void InsertRow() {}
    virtual void SuppressRows(int /*mode*/) {}
    virtual void RecoverRows() {}
    virtual void RunFilterDialog() {}
    virtual void MBuscarClick() {}
    virtual void MEnviaraDepartClick() {}
    virtual void MDuplicarLineaClick() {}
    // The main window's edit entries show the frame's command state again.
    virtual void ApplyEditCommands() {}
    // Numbers the rows of the current table 1, 2, 3 ... in its order.
    virtual void RenumberRows() {}
    virtual void HideFindDialog() {}
    // The docked side panels follow the current page and row again (after a
    // window over the frame, such as the incidences list's print, took the
    // focus away from it).
    virtual void UpdatePreferencePanel() {}
    // The first tab (subject names) becomes the active one.
    virtual void ShowFirstTab() {}
    // The subject-names grid receives the focus.
    virtual void FocusFirstGrid() {}
    // The error splitter: the height of the grid area above the error pane.
    virtual int ErrorSplitPosition() const { return height(); }
    virtual void SetErrorSplitPosition(int /*position*/) {}
    // The screen font for the grids and the comment memo.
    virtual void ApplyScreenFont(const QFont&) {}
    // What the working-table copies and the data checks ask of the frame;
    // null: the program's own frameless services.
    virtual DataFrameServices* TableServices() { return nullptr; }
    virtual ValidationFrame* Validation() { return nullptr; }
    // Translates the texts that are not component captions.
    virtual void TranslateTexts() {}
    // The frame became the active one (after the main window switched its
    // tool panels to it).
    virtual void FrameActivated() {}

private:
    TMainForm& main_;
};

// A solution frame: slot 0 docked in the main window's PanelSol, slots 1 to
// 9 windows of their own; objectName "MarcoSoluc" ("MarcoSoluc_<slot>" in
// slots 1 to 9, all translated from the section "Soluciones"); its Tag is
// its slot.
// Closing it frees it and its slot.
class SolutionFrame : public QFrame {
    Q_OBJECT
public:
    explicit SolutionFrame(TMainForm& main, QWidget* parent = nullptr);

    TMainForm& Main() const { return main_; }
    int Tag = -1;

    // The active tab is one of the six timetable tabs (TabProfe, TabProfes,
    // TabGrupo, TabGrupos, TabAula, TabAulas).
    virtual bool TimetableTabActive() const { return false; }
    // 1 teacher, 2 group, 3 room, 4 all teachers, 5 all groups, 6 all rooms;
    // 0 none.
    virtual int ViewCode() const { return 0; }

    virtual void MEditarClick() {}
    virtual void MEditar2Click() {}
    virtual void MCopiarClick() {}
    virtual void MCopiar1Click() {}
    virtual void MQuitarClick() {}
    virtual void MPonerClick() {}
    virtual void MFijarClick() {}
    virtual void MFijartodoClick() {}
    virtual void MFijarhorarioClick() {}
    virtual void MMarcarClick() {}
    virtual void MMarcartodoClick() {}
    virtual void MPermutarClick() {}
    virtual void MIntercambiarClick() {}
    virtual void MPonerGenerarClick() {}
    virtual void MMoverGenerarClick() {}
    virtual void ConfigureCellLayout() {}
    virtual void CopyTimetablesToClipboard() {}
    virtual void CopyOverviewToClipboard() {}
    virtual void RefreshStatsPanel() {}
    virtual void ApplyScreenFont(const QFont&) {}
    virtual void TranslateTexts() {}
    // The frame's own list of teachers (1), groups (2) or rooms (3), whose
    // row is the resource its single timetable shows; null when it has none.
    virtual dbf::Cursor* ResourceList(int /*kind*/) { return nullptr; }
    // The frame became the active one (after the main window switched its
    // tool panels and made it MarcoSoluc).
    virtual void FrameActivated() {}
    // The frame closes: forget what it held (the selected session).
    virtual void FrameClosing() {}
    // The timetable in memory changed outside the frame (a run ended, the
    // sessions were regenerated): the frame shows it again.
    virtual void TimetableChanged() {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMainForm& main_;
};

// The makers of the windows that other libraries build.
struct WindowMakers {
    // `readTables`: the frame reads the working tables into the model
    // instead of writing the model into them.
    std::function<DataEntryFrame*(TMainForm&, bool readTables)> dataFrame;
    std::function<SolutionFrame*(TMainForm&)> solutionFrame;
    // Modal dialogs by class name ("TFormParaGen", "TFormAcercade", ...):
    // made with the main window as parent; the opener translates, shows and
    // frees them.
    std::map<std::string, std::function<QDialog*(TMainForm&)>> dialogs;
    // Modeless windows by class name ("TFormAsistenteEntrarDatos").
    std::map<std::string, std::function<QWidget*(TMainForm&)>> windows;
    // The generation window: made, translated, shown modally over the run,
    // freed (`applyPreset`: the wizard's preset applies).
    std::function<void(TMainForm&, Model&, GenerationRun&, bool applyPreset)> generationWindow;
    // The incidences window over these rows.
    std::function<void(TMainForm&, const std::vector<IncidenceRow>&)> incidencesWindow;
};

// The program-wide makers; main() fills them before the main window is made.
WindowMakers& Windows();

} // namespace zw
