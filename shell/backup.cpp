/*
 * Paces the automatic copy of the loaded data set and builds the path it goes to. The caller
 * passes the time in and keeps one BackupClock, which BackupTick advances; BackupFailureToTell
 * then takes the tick's result and updates the same clock.
 */
#include "shell/backup.h"

#include <ctime>

#include "model/data_file.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "shell/settings.h"

namespace zw {

int64_t NowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

BackupTickResult BackupTick(BackupClock& clock, int64_t now, Model& m, const Settings& s, const std::string& path,
                            bool generationWindowOpen)
{
    if (now == clock.lastSecond)
        return BackupTickResult::SameSecond;
    clock.lastSecond = now;
    if (!m.DataLoaded)
        return BackupTickResult::NoData;
    // The comparison is strict: with 10 minutes, 600 elapsed seconds are not yet due and 601 are.
    if (static_cast<double>(now - clock.lastBackup) <= s.BackupMinutes * 60.0)
        return BackupTickResult::NotDue;
    // Set before the outcome is known, so a skipped or failed copy waits a full interval instead
    // of retrying the next second.
    clock.lastBackup = now;
    if (generationWindowOpen)
        return BackupTickResult::Skipped;
    return WriteBackupCopy(m, path) ? BackupTickResult::Written : BackupTickResult::Failed;
}

bool BackupFailureToTell(BackupClock& clock, BackupTickResult result)
{
    if (result == BackupTickResult::Written)
        clock.failureTold = false;
    // A failure already told stays silent until the reset above.
    if (result != BackupTickResult::Failed || clock.failureTold)
        return false;
    clock.failureTold = true;
    return true;
}

std::string BackupBaseName(const Settings& s)
{
    const std::string name = Cp1252ToUtf8(TextOf(s.BackupName));
    // A separator or ".." could lead out of the start folder, and a NUL would cut the path short
    // in C file calls.
    const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos
                       && name.find('\0') == std::string::npos;
    return plain ? name : std::string(DefaultBackupName);
}

std::string BackupFileName(const Settings& s)
{
    return BackupBaseName(s) + ".DAT";
}

std::string BackupFilePath(const std::string& startFolder, const Settings& s)
{
    std::string folder = startFolder;
    // An empty folder gets no slash, which would otherwise point at the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + BackupFileName(s);
}

bool WriteBackupCopy(Model& m, const std::string& path)
{
    if (!m.DataLoaded)
        return false;
    FileError error;
    std::string failedPath;
    return WriteDataSetFiles(m, path, error, failedPath);
}

} // namespace zw
