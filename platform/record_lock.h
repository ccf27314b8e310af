#pragma once

// The locks of files that programs on several computers share: a record
// lock on a file of the program's own marked name (a lock file) in a shared
// folder, as the lock of a data set (platform/data_set_lock.h) and of the
// department exchange folder take it.

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/lock_wait.h"

namespace zw {

// A lock that programs on several computers take on a file of the program's
// own marked name (a lock file) in a shared folder: a record lock (fcntl,
// on the open file description where the system has those) on the whole
// file, opened for reading and writing, the kind of lock that NFS and SMB
// clients pass to their server; never a folder's flock (NFS refuses it on a
// file opened for reading only, SMB servers lock byte ranges of files).
// Readers share it, a writer holds it alone. The file is made by the first
// writer that needs it (a reader makes nothing), with the rights of the
// file or folder Lock names, and stays there; something else in its place
// (a link, a folder, a pipe) is never followed nor changed: no lock is then
// had.
//
// Within one process a lock held may be taken again (nothing waits for
// itself), also for writing while it is held for reading; a child process
// made by fork holds nothing of its parent's.
class RecordLock {
public:
    enum class Mode { Read, Write };
    enum class State {
        Held,    // held as asked
        Busy,    // another program held it for the whole wait (see holder()): nothing is held
        None,    // no lock could be taken (see error()): the caller goes on unlocked
    };
    RecordLock() = default;
    ~RecordLock() { Unlock(); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // Locks the lock file `file` for `mode`, waiting up to `wait` for
    // another program to let it go, the wait shown through `show`. A writer
    // that finds no file makes it with the rights of `like`: those of a
    // regular file (its mode, group and ACL) or the mode of a folder
    // (whoever may write in the folder may lock), or a new file's where
    // `like` names neither. A lock this object held is let go first; an
    // empty `file` gives None with no error.
    State Lock(const std::string& file, const std::string& like, Mode mode, std::chrono::milliseconds wait,
               LockWaitShow* show = nullptr);
    void Unlock();
    // A read hold taken for writing as well, without waiting, where no other
    // program reads now (a reader that finds a stopped save to finish):
    // false, the read hold kept, when another program reads or this one may
    // not write the lock file. True for a write hold.
    bool UpgradeNow();

    // After Busy: what the other program was doing at the end of the wait.
    LockHolder holder() const { return holder_; }
    // After None: why no lock was taken (an errno; 0 when no file was
    // named).
    int error() const { return error_; }
    // After None: a reader found no lock file (or no folder) to lock.
    bool absent() const { return !held_ && error_ == ENOENT; }
    // The lock file.
    const std::string& file() const { return file_; }
    // True, once in the life of the process for each lock file, when no
    // lock could be taken in a folder that this user may write, so that it
    // is told (and not at every save).
    bool TellUnlocked() const;

private:
    std::string file_;
    std::pair<unsigned long long, unsigned long long> key_{};   // device and inode of the lock file
    Mode mode_ = Mode::Read;
    bool held_ = false;
    LockHolder holder_ = LockHolder::Unknown;
    int error_ = 0;
};

// How long a save or a read waits for another program's save or read of
// the same data set before it says so, and an export or import for another
// program's in the exchange folder.
inline constexpr std::chrono::milliseconds kFileSetLockWait{10000};

// ---- For tests ----------------------------------------------------------------------

// Called before each record lock is set on a lock file, with its path: 0
// lets it go on, another value makes it fail with that errno (ENOLCK: a
// file system or a server that keeps no locks). Without a hook every lock
// is tried.
using RecordLockHook = std::function<int(std::string_view file)>;
void SetRecordLockHook(RecordLockHook hook);

} // namespace zw
