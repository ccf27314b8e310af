#pragma once

// The session panel and the permutation and swap dialogs over the program's
// data set, for pictures of the windows: the panel describes the first
// placed session as a click on the first teacher's timetable would show it.

class QWidget;

namespace zw {

class TMainForm;

QWidget* MakeSessionPanelScreen(TMainForm& main);
QWidget* MakePermutarScreen(TMainForm& main);
QWidget* MakeIntercambiarScreen(TMainForm& main);

} // namespace zw
