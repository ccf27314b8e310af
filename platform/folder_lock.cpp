#include "platform/folder_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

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
    if (ec || (state == FolderLock::State::None && age < std::chrono::hours(1))) {
        lock.Unlock();
        return false;
    }
    return true;
}

// ---- Files saved and read together ------------------------------------------------

namespace {

using FolderKey = std::pair<unsigned long long, unsigned long long>;

// The folders this process holds, each with its descriptor and the number
// of holders.
struct HeldFolder {
    FolderKey key;
    int fd = -1;
    int holders = 0;
};

std::mutex& HeldMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A child process is another program: what its parent held is not its own
// to hold again (the shared descriptors are let go in the child, which
// leaves the parent's lock in place).
void ForgetHeldInChild();

std::vector<HeldFolder>& HeldFolders()
{
    static std::vector<HeldFolder> held;
    static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, ForgetHeldInChild) == 0; }();
    (void)registered;
    return held;
}

void ForgetHeldInChild()
{
    for (const HeldFolder& h : HeldFolders())
        ::close(h.fd);
    HeldFolders().clear();
}

// The folder that holds the file `path` once every link is followed (the
// file itself need not exist), and its identity.
bool FolderOf(const std::string& path, std::string& folder, FolderKey& key)
{
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return false;
    folder = real.parent_path().string();
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    key = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

enum class Taken { Held, Busy, None };

// Takes the lock of `folder` (`key`) for this process, waiting until
// `until` while another process holds it.
Taken TakeFolder(const std::string& folder, const FolderKey& key, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(HeldMutex());
            for (HeldFolder& h : HeldFolders()) {
                if (h.key == key) {
                    ++h.holders;
                    return Taken::Held;
                }
            }
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return Taken::None;
            int r;
            while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
            }
            if (r == 0) {
                // The lock counts only on the folder the path still names.
                struct stat held {}, now {};
                if (::fstat(fd, &held) == 0 && ::stat(folder.c_str(), &now) == 0 && held.st_dev == now.st_dev
                    && held.st_ino == now.st_ino
                    && FolderKey{static_cast<unsigned long long>(held.st_dev),
                                 static_cast<unsigned long long>(held.st_ino)}
                           == key) {
                    HeldFolders().push_back({key, fd, 1});
                    return Taken::Held;
                }
                ::close(fd);
                return Taken::None;
            }
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK)
                return Taken::None;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return Taken::Busy;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now,
                                                                                  std::chrono::milliseconds(20)));
    }
}

void ReleaseFolder(const FolderKey& key)
{
    std::lock_guard<std::mutex> guard(HeldMutex());
    std::vector<HeldFolder>& held = HeldFolders();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->key != key)
            continue;
        if (--it->holders == 0) {
            ::close(it->fd);
            held.erase(it);
        }
        return;
    }
}

} // namespace

FileSetLock::State FileSetLock::Lock(const std::vector<std::string>& paths, std::chrono::milliseconds wait)
{
    Unlock();
    std::vector<std::pair<FolderKey, std::string>> folders;
    for (const std::string& path : paths) {
        std::string folder;
        FolderKey key;
        if (!path.empty() && FolderOf(path, folder, key))
            folders.emplace_back(key, folder);
    }
    // One order for every holder, each folder once.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  folders.end());
    const auto until = std::chrono::steady_clock::now() + wait;
    for (const auto& [key, folder] : folders) {
        switch (TakeFolder(folder, key, until)) {
        case Taken::Held:
            held_.push_back(key);
            break;
        case Taken::Busy:
            Unlock();
            return State::Busy;
        case Taken::None:
            break;
        }
    }
    return held_.empty() ? State::None : State::Held;
}

void FileSetLock::Unlock()
{
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        ReleaseFolder(*it);
    held_.clear();
}

} // namespace zw
