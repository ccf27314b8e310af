#pragma once

// Locks on folders, for the hidden staging folders in which the program
// builds a set of files before it puts them in place: each process holds
// the lock of the staging folder it fills, so that another one that finds
// it (several copies of the program share one start folder) leaves it
// alone, and takes for left over only a folder that nobody holds. The
// locks of files that programs on several computers share are record
// locks (platform/record_lock.h).

#include <string>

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

} // namespace zw
