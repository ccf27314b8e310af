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
    return app.CurrentFileDrive + app.CurrentFileFolder + app.CurrentFileName;
}

} // namespace zw
