#include "shell/app_state.h"

#include "platform/files.h"

namespace zw {

void SplitCurrentDataFile(AppState& app)
{
    const PathParts parts = SplitPath(app.CurrentDataFile);
    app.CurrentFileDrive = parts.drive;
    app.CurrentFileFolder = parts.folder;
    app.CurrentFileName = parts.name;
    app.CurrentFileExt = parts.ext;
}

std::string CaptionPathText(AppState& app)
{
    SplitCurrentDataFile(app);
    // The file as the file system spells it (one named in another case is
    // found whatever its case); a file not there yet as it is named.
    const std::string found = FindPathNoCase(app.CurrentDataFile);
    const PathParts shown = SplitPath(found.empty() ? app.CurrentDataFile : found);
    // A data file of another extension than ".DAT" (a restored saved state)
    // is named with it: a save writes that file, not the school's.
    const bool dataExtension = EqualNoCase(shown.ext, ".DAT") || shown.ext.empty();
    return shown.drive + shown.folder + shown.name + (dataExtension ? std::string() : shown.ext);
}

} // namespace zw
