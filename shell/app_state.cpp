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
    // A data file of another extension than ".DAT" (a restored saved state)
    // is named with it: a save writes that file, not the school's.
    const bool dataExtension = EqualNoCase(app.CurrentFileExt, ".DAT") || app.CurrentFileExt.empty();
    return app.CurrentFileDrive + app.CurrentFileFolder + app.CurrentFileName
           + (dataExtension ? std::string() : app.CurrentFileExt);
}

} // namespace zw
