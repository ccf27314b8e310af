#pragma once

// The automatic backup: while a data set is loaded, the whole data set is
// copied at a fixed interval into "<backup name>.DAT" in the start folder,
// with its settings in "<backup name>.CFG" beside it, as a save writes them,
// so that opening the copy gives the school as it was (its period times
// and texts included). The copy is only a copy: the data set keeps its
// name, its modification flags, its own settings file and its place in the
// recent files, so that the user is still asked to save what was changed
// since the last real save.

#include <cstdint>
#include <string>

namespace zw {

struct Model;
struct Settings;

// The clock the main window's idle hook ticks. Both times are whole seconds
// (the C library's time).
struct BackupClock {
    int64_t lastSecond = 0;   // the second in which the tick last did its work
    int64_t lastBackup = 0;   // the time of the last copy (or of the clock's creation)
    bool failureTold = false; // a failed copy was told, and none has been written since

    BackupClock() = default;
    explicit BackupClock(int64_t now) : lastSecond(now), lastBackup(now) {}
};

// The seconds since the epoch now.
int64_t NowSeconds();

// What one tick did.
enum class BackupTickResult {
    SameSecond,      // already ticked in this second
    NoData,          // no data set loaded
    NotDue,          // the interval has not passed
    Skipped,         // due, but a generation window is open: the interval starts again
    Written,         // the copy was written
    Failed,          // due, and the copy could not be written: the interval starts again
};

// One tick of the clock at `now`: at most once a second, and when a data set
// is loaded and more than `BackupMinutes` have passed since the last copy,
// the model is copied to `path` unless `generationWindowOpen`.
BackupTickResult BackupTick(BackupClock& clock, int64_t now, Model& m, const Settings& s, const std::string& path,
                            bool generationWindowOpen);

// Whether the result of a tick is to be told to the user: a failed copy is
// told once, and again only after a copy was written in between, so that a
// backup that keeps failing does not interrupt the user every interval.
bool BackupFailureToTell(BackupClock& clock, BackupTickResult result);

// The backup file: "<backup name>.DAT" in `startFolder` (with or without its
// trailing '/'). A backup name that is empty or not a plain file name gives
// "RESPALDO", so that the copy stays in the start folder.
std::string BackupBaseName(const Settings& s);   // UTF-8, without ".DAT"
std::string BackupFileName(const Settings& s);
std::string BackupFilePath(const std::string& startFolder, const Settings& s);

// Writes the data set to `path` as a data file and the settings file beside
// it, both or neither (model/data_file.h WriteDataSetFiles), and changes
// nothing else: no flag, no current data file, no recent file. Nothing is
// written while no data set is loaded. True when written.
bool WriteBackupCopy(Model& m, const std::string& path);

} // namespace zw
