#pragma once

// The main window's import, export and merge commands.
//
// The import asks whether to save a modified data set (Cancel stops), lets
// the user choose the management system in the import wizard, and only
// then, when there is something to import, closes the frames of the data
// set in memory and runs the importer of the choice (the exchange tables,
// the group organiser's tables or the Import folder), with the
// general-parameters dialog. A cancelled wizard, a converter that failed,
// a failed or cancelled import leave the data set as it was and show it
// again. A completed import becomes a new data set "anonimo.dat": the data
// frame reads the working tables into the model, the sessions are prepared
// and a solution frame opens.
//
// The export writes the Export folder and the exchange tables, then shows
// the export wizard, which hands them to the chosen system's converter.
//
// The merge shows the merge wizard over the data set in memory, which gives
// way only when both files were read and checked; a merged timetable is
// opened as a new data set "anonimo.dat".

namespace zw {

class TMainForm;

// Connects MImportardatosClick, MExportarClick (enabled by the first
// solution frame) and OpenMergeWizard, and enables the data menu's merge
// entry.
void RegisterExchangeCommands(TMainForm& main);

void ImportCommand(TMainForm& main);
void ExportCommand(TMainForm& main);
void OpenMergeWizard(TMainForm& main);

} // namespace zw
