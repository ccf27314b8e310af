#pragma once

// The lock of a data set (a data file, its settings file and its saved
// states), and the name of its lock file.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/record_lock.h"

namespace zw {

// The lock of a data set: a data file and the files that go with it (the
// settings file beside it, its numbered saved states), which programs on
// several computers may save and read at once. Every save holds it as a
// write lock from its first step to its last, every read as a read lock, so
// that a read never meets a save half done and two saves take turns.
//
// It is a record lock (RecordLock) on a file of the program's own marked
// name beside the data file, ".<NAME>.bloqueo~zentawin" (the data file's
// name without its extension, in capitals: a school and its saved states
// share it, and any spelling of the name takes the same one). It is never
// a lock on the data files themselves (an SMB server would then refuse
// other programs' reads of them). The file is made by the first save that
// needs it, with the rights of the data file (its mode, group and ACL);
// where there is none, no save has begun since it could have been made,
// and a reader that finds none reads unlocked and then looks again (a save
// makes it before its first step). The folder is the data file's once
// links are followed, so that any spelling of the folder takes the same
// lock and another school in the same folder another one.
class DataSetLock : public RecordLock {
public:
    // Locks the data set of the data file `dataFile` for `mode`, waiting up
    // to `wait` for another program to let it go, the wait shown through
    // `show`. A lock this object held is let go first.
    State Lock(const std::string& dataFile, Mode mode, std::chrono::milliseconds wait,
               LockWaitShow* show = nullptr);
};

// The lock file of the data set of `dataFile` ("" when it names none).
std::string DataSetLockPath(const std::string& dataFile);
// True when `entry` (a name without folder) is the lock file of a data set.
bool IsDataSetLockName(std::string_view entry);

} // namespace zw
