#pragma once

// Locks on folders, for the hidden staging folders in which the program
// builds a set of files before it puts them in place: each process holds
// the lock of the staging folder it fills, so that another one that finds
// it (several copies of the program share one start folder) leaves it
// alone, and takes for left over only a folder that nobody holds. And the
// locks of files that programs on several computers share: a record lock
// on a file of the program's own (RecordLock), as the lock of a data set
// (DataSetLock) and of the department exchange folder.

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

// What another program that holds a lock is doing, as far as its lock
// tells: reading (a read lock), saving (a write lock), or not known (a
// folder's lock; a lock let go as it was asked about).
enum class LockHolder { Unknown, Reading, Writing };

// What a wait for another program's lock shows while it lasts (the busy
// cursor and a line naming the other program's work): Waiting when the
// wait begins and again when what the other program does changes,
// StillWaiting at each look at the lock after that (so that the windows
// keep painting), and WaitOver once when the wait ends, whether the lock
// was taken or not. Nothing is shown when the lock is free at once.
class LockWaitShow {
public:
    virtual ~LockWaitShow() = default;
    virtual void Waiting(LockHolder holder) = 0;
    virtual void StillWaiting() {}
    virtual void WaitOver() = 0;
};

// An exclusive lock (flock) on a folder, held while the object lives.
class FolderLock {
public:
    enum class State { Held, Busy, None };
    FolderLock() = default;
    ~FolderLock() { Unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Locks the folder that `path` names, waiting for it (`wait`) or not.
    // Busy when another holds it and `wait` is false; None when the folder
    // cannot be opened or the file system has no locks. The lock counts
    // only on the folder the path names once it is taken.
    State Lock(const std::string& path, bool wait);
    void Unlock();

private:
    int fd_ = -1;
};

// True when the staging folder `path` is one that a stopped run left, and
// may be put right or removed: nobody holds its lock (held in `lock` when
// the answer is true), and, where the file system has no locks, it is older
// than an hour. Its maker locked it while it held the lock of the folder it
// is in (platform/staging.h), which the caller holds too.
bool LeftStagingFolder(const std::string& path, FolderLock& lock);

// ---- Record locks on files of the program's own -----------------------------------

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

// ---- The lock of a data set ------------------------------------------------------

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
