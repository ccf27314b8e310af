#pragma once

// The side panels of the data-entry frame: beside the frame, in the main
// window's side panel PanelInfo, one window is docked according to the page
// shown: the preference editor (TFormPref) on the teachers', groups', rooms',
// subject lines' and cross-table pages, the colour sample of the subject
// names (TFormColorNomAsg) on the subject-name page, the connection panel
// (TFormDistriConex, made by its registered maker) on the connection page.
// The solution view's session panel shares the place and is hidden whenever
// one of these is shown. Each window is made the first time a page needs it
// and afterwards only shown and hidden; the main window frees them with its
// child windows, and they go with the frame at the latest.
//
// The panels hang on the frame's hooks (DataFrameCore::hooks:
// updatePreferencePanel, refreshPreferencePanel, showNomAsgColorPanel,
// showConexPanel, hideSidePanels, showPreferenceEditor) and on the focus of
// the lines grids of the teacher, group, room and connection pages; while
// one of those has the focus the editor shows its current line too.
// RegisterSidePanels() (main() calls it) adds them to every data frame.

#include <QObject>
#include <QPointer>

#include "conditions/preference_panel.h"

class QWidget;

namespace zw {

class TFormColorNomAsg;
class TFormPref;
class TMainForm;
class TMarcoDatos;

class DataSidePanels : public QObject {
    Q_OBJECT
public:
    // Installs itself on the frame's hooks; a child of the frame.
    explicit DataSidePanels(TMarcoDatos& frame);
    // The windows docked for the frame go with it.
    ~DataSidePanels() override;

    // Docks or hides the preference editor for the page shown.
    void UpdatePreferencePanel();
    // Fills the editor again and shows its blocks (while it is shown and no
    // table is being loaded or checked).
    void RefreshPreferencePanel();
    // Fills the editor's blocks for the page shown.
    void LoadPreferencePanel();
    void ShowNomAsgColorPanel();
    void ShowConexPanel();
    // Hides the windows named by SidePanel bits (dataentry/data_frame.h).
    void HideSidePanels(unsigned panels);
    // The editor shown again on its pages (after the pseudo row hid it).
    void ShowPreferenceEditor();

    // A lines grid of the teacher, group, room or connection page was
    // entered or left.
    void DBGridAsigEstructEnter();
    void DBGridAsigEstructExit();
    bool LinesGridFocused() const { return linesGridFocused_; }

private:
    TFormPref* EnsurePreferenceEditor();
    TFormColorNomAsg* EnsureColourPanel();
    QWidget* ConnectionPanel();
    void Dock(QWidget* w);
    void Hide(QPointer<QWidget>& w);

    TMarcoDatos& frame_;
    TMainForm& main_;
    bool linesGridFocused_ = false;
};

// The side panels of a frame (null when none were installed).
DataSidePanels* SidePanelsOf(TMarcoDatos& frame);

// Adds the side panels to every data-entry frame made from now on.
void RegisterSidePanels();

} // namespace zw
