#pragma once

// Pictures of the preference editor, its assistant, the colour picker and the
// side panels for the screens program, over the data set loaded.

#include <string>
#include <vector>

class QWidget;

namespace zw {

class TMainForm;

// The editor on its own, its four blocks filled for a subject line that has
// a teacher, a group and a room.
QWidget* MakePreferenceEditorScreen(TMainForm& main);
// The assistant over an expression.
QWidget* MakePreferenceAssistantScreen(TMainForm& main);
// The colour picker on a subject's colours.
QWidget* MakeColourPickerScreen(TMainForm& main);

// The main window with the data frame and the panel docked beside it, on
// the teacher page (with its line's blocks), the subject-line page and the
// subject-name page: "MainForm-FormPref-TabProfes.png" and the like in
// `folder`. Returns the files written.
std::vector<std::string> AddSidePanelScreens(TMainForm& main, const std::string& folder);

} // namespace zw
