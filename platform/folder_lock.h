#pragma once

// Locks on folders, for the hidden staging folders in which the program
// builds a set of files before it puts them in place: each process holds
// the lock of the staging folder it fills, so that another one that finds
// it (several copies of the program share one start folder) leaves it
// alone, and takes for left over only a folder that nobody holds. And the
// lock of a set of files saved and read together (FileSetLock).

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zw {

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

// ---- Files saved and read together ------------------------------------------------

// The lock of a set of files that the program saves and reads together (a
// data set's data file and the settings file beside it). A save or a read of
// them holds it from its first step to its last, so that two programs on
// one school (two computers on a shared folder, or the program started
// twice) take turns and never meet each other's files half replaced. It is
// the lock of the folders that hold the files (their links followed), the
// same lock the exports and templates take on their folders: any spelling of
// a folder takes the same one. Folders are taken in one order, so that two
// holders of overlapping sets cannot wait for each other. Within one process
// a set may be locked again while it is held (nothing waits for itself).
class FileSetLock {
public:
    enum class State {
        Held,    // every folder that has locks is held
        Busy,    // another program held a folder for the whole wait: nothing is held
        None,    // no folder could be locked (a file system without locks, a folder that
                 // cannot be opened): the caller goes on unlocked, as before locks
    };
    FileSetLock() = default;
    ~FileSetLock() { Unlock(); }
    FileSetLock(const FileSetLock&) = delete;
    FileSetLock& operator=(const FileSetLock&) = delete;

    // Locks the folders of `paths` (empty ones ignored), waiting up to
    // `wait` for another program to let them go.
    State Lock(const std::vector<std::string>& paths, std::chrono::milliseconds wait);
    void Unlock();

private:
    std::vector<std::pair<unsigned long long, unsigned long long>> held_;   // device and inode of each folder
};

// How long a save or a read waits for another program's save or read of
// the same files before it says so.
inline constexpr std::chrono::milliseconds kFileSetLockWait{10000};

} // namespace zw
