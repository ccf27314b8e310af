#pragma once

// Hooks for the screens program: the exchange windows made ready to show
// without servers.

class QWidget;

namespace zw {

class TMainForm;

// The store's window as a save opens it, with three stored timetables
// listed.
QWidget* MakeNubeScreen(TMainForm& main);
// The attendance export over the school's teachers.
QWidget* MakeZentaControlScreen(TMainForm& main);
// The e-mail window on its page `page` (0 teachers, 1 administration, 2
// settings) with a message written.
QWidget* MakeEnviarEmailScreen(TMainForm& main, int page);

// The import wizard: step 0 its list, 1 waiting for a converter (a
// stand-in that sleeps), 2 a converter that is not installed here.
QWidget* MakeImportWizardScreen(TMainForm& main, int step);
// The export wizard: step 0 its list, 1 a converter not installed here.
QWidget* MakeExportWizardScreen(TMainForm& main, int step);
// The merge wizard on page `page`, the data file in memory chosen twice.
QWidget* MakeMergeWizardScreen(TMainForm& main, int page);

} // namespace zw
