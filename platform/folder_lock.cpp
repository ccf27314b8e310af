/*
 * Takes an exclusive flock on a folder and makes sure the path still names the folder that was
 * locked. The open descriptor carries the lock, so closing it is what releases it. The check for
 * left-over folders tries without waiting and goes by the folder's age where no lock can be had.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace zw {

namespace fs = std::filesystem;

FolderLock::State FolderLock::Lock(const std::string& path, bool wait)
{
    Unlock();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return State::None;
        int r;
        while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            // Kept before close, which may change errno.
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? State::Busy : State::None;
        }
        // Another folder may have taken the path while this waited (a
        // user's rename, a folder swap of older versions): the lock counts
        // only on the folder the path names now.
        struct stat held {}, now {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev
            && held.st_ino == now.st_ino) {
            fd_ = fd;
            return State::Held;
        }
        ::close(fd);
    }
    // A path that changes hands in 100 rounds counts as not lockable.
    return State::None;
}

void FolderLock::Unlock()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool LeftStagingFolder(const std::string& path, FolderLock& lock)
{
    const FolderLock::State state = lock.Lock(path, false);
    if (state == FolderLock::State::Busy)
        return false;
    std::error_code ec;
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(path, ec);
    // An unreadable time answers false, and a lock taken above is given back.
    if (ec || (state == FolderLock::State::None && age < std::chrono::hours(1))) {
        lock.Unlock();
        return false;
    }
    return true;
}

} // namespace zw
