#pragma once

// Hooks for the screens program: the exchange windows made ready to show
// without servers.

class QWidget;

namespace zw {

class TMainForm;

// The store's window as a save opens it, with three stored timetables
// listed.
QWidget* MakeNubeScreen(TMainForm& main);

} // namespace zw
