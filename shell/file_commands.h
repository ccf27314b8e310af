#pragma once

// What the file commands of the main window decide without a window: the
// folder of the last data file kept in Zentawin.ini, the defaults of a new
// data set, the name a file is saved under and the move of its notes
// companion.

#include <string>

#include "model/model.h"
#include "shell/app_state.h"
#include "shell/settings.h"

namespace zw {

// Zentawin.ini in the start folder (found whatever the case of its name).
std::string ProgramIniPath(const AppState& app);
// [Path] Path: the folder of the last data file opened or saved under a new
// name, without a final '/'; the start folder when it is not set.
std::string ReadLastDataFolder(const AppState& app);
// Writes [Path] Path; false when the file could not be written.
bool WriteLastDataFolder(const AppState& app, const std::string& folder);
// The folder of `path` without its final '/' ("" when it has none).
std::string FolderWithoutSeparator(const std::string& path);

// An empty data set with the defaults of a new one: the model emptied, the
// sessions reset, 5 days of 6 periods without breaks, 2 to 5 hours a day,
// every option off, the printed words, day names and period texts of a new
// set, every cell layout showing the whole day, automatic reorganisation on
// and no solution; no file holds it (Model::FilesSeen).
void NewDataSet(Model& m, Settings& s);

// True when the extension of `path` is ".DAT" in any case.
bool HasDataExtension(const std::string& path);
// The file a data set chosen as `chosen` is saved to: the name as typed when
// its extension is ".dat" in any case, else with its extension replaced by
// ".DAT" (added when it has none). A file already there under that name in
// another case is that file, so that no second one appears beside it.
std::string DataFileNameFor(const std::string& chosen);

// Moves the notes companion of `oldDataFile` (".ZOM", any case) to that of
// `newDataFile`: renamed, or copied when it cannot be renamed. The old one
// is deleted only once the new one is whole. True when there was nothing
// to move or it was moved.
bool MoveNotesCompanion(const std::string& oldDataFile, const std::string& newDataFile);

} // namespace zw
