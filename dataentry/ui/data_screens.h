#pragma once

// Pictures of the data-entry frame for the screens program: every page of
// the main window's docked frame over the data set loaded, each written as
// "MarcoDatos-<sheet>.png" into `folder`. Returns the files written.

#include <string>
#include <vector>

class QWidget;

namespace zw {

class TMainForm;

std::vector<std::string> AddDataFrameScreens(TMainForm& main, const std::string& folder);

// The main window with the data-entry wizard over it at each of its ten
// steps, "AsistenteEntrarDatos-Paso<n>.png"; the wizard is closed again.
std::vector<std::string> AddEntryWizardScreens(TMainForm& main, const std::string& folder);

// The windows of the data frame's editing tools over the line tab of the
// main window's frame: the filter dialog (with a condition), the subject
// look-up of the current line and the find window. Null without a frame.
QWidget* MakeFilterDialogScreen(TMainForm& main);
QWidget* MakeLookupDialogScreen(TMainForm& main);
QWidget* MakeFindWindowScreen(TMainForm& main);

// The connection distribution panel on the first flexible connection of the
// data set that has a grid (on none without one).
QWidget* MakeConnectionPanelScreen(TMainForm& main);

} // namespace zw
