#pragma once

// What the main window keeps about the program's run that other parts read:
// the start folder, the current data file and the parts of its path, the
// recent files and the open language file. Paths are as this system names
// its files (UTF-8), not Windows-1252 texts.

#include <array>
#include <string>

#include "shell/language.h"

namespace zw {

inline constexpr int RecentFileSlots = 6;    // slots 0..4 the list (4 the newest), 5 spare

struct AppState {
    std::string StartFolder;                 // with its trailing '/'
    std::string CurrentDataFile;             // empty when none
    std::string CurrentFileDrive;            // always empty on this system
    std::string CurrentFileFolder;           // with its trailing '/'
    std::string CurrentFileName;             // without folder or extension
    std::string CurrentFileExt;              // with its dot
    std::string SolutionFile;                // the last solution file of an older data file chosen
    std::array<std::string, RecentFileSlots> RecentFiles;
    Language LanguageFile;
};

// Splits CurrentDataFile into its drive, folder, name and extension.
void SplitCurrentDataFile(AppState& app);

// The text the window caption shows after "Zentawin  ": drive, folder and
// name of the current data file as the file system spells them (as named
// when it is not there), without its extension when that is ".DAT" (any
// case) and with it otherwise (a restored saved state, "escuela.Z03"), so
// that it names the file a save writes (empty when none). Refreshes the
// four parts, which keep the current data file's own spelling.
std::string CaptionPathText(AppState& app);
inline constexpr const char* CaptionPrefix = "Zentawin  ";

} // namespace zw
