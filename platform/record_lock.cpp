#include "platform/record_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

// One try at a lock: taken, kept by another program (doing `holder`), or
// not to be had (`error`).
struct Attempt {
    enum class Kind { Held, Busy, None } kind = Kind::None;
    LockHolder holder = LockHolder::Unknown;
    int error = 0;
};

// Tries `attempt` until it is no longer Busy or `wait` has passed, showing
// the wait through `show` meanwhile.
Attempt TryWhileBusy(const std::function<Attempt()>& attempt, std::chrono::milliseconds wait, LockWaitShow* show)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    bool shown = false;
    LockHolder showing = LockHolder::Unknown;
    for (;;) {
        const Attempt a = attempt();
        const auto now = std::chrono::steady_clock::now();
        if (a.kind != Attempt::Kind::Busy || now >= until) {
            if (shown)
                show->WaitOver();
            return a;
        }
        if (show && (!shown || a.holder != showing)) {
            show->Waiting(a.holder);
            shown = true;
            showing = a.holder;
        }
        if (show)
            show->StillWaiting();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now,
                                                                                  std::chrono::milliseconds(20)));
    }
}

using FileKey = std::pair<unsigned long long, unsigned long long>;

FileKey KeyOf(const struct stat& st)
{
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// A lock file this process holds: its descriptor, whether it was opened for
// writing, and how many holders read and write.
struct HeldLockFile {
    FileKey key;
    int fd = -1;
    bool writable = false;
    int readers = 0;
    int writers = 0;
};

std::mutex& HeldMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<HeldLockFile>& HeldLockFiles();

// A child process is another program: what its parent held is not its own
// to hold again. Its copies of the descriptors are let go (the parent's
// locks stay), with the table locked around the fork so that the child
// finds it whole.
void LockBeforeFork() { HeldMutex().lock(); }
void UnlockAfterFork() { HeldMutex().unlock(); }
void ForgetHeldInChild()
{
    for (const HeldLockFile& h : HeldLockFiles())
        ::close(h.fd);
    HeldLockFiles().clear();
    HeldMutex().unlock();
}

std::vector<HeldLockFile>& HeldLockFiles()
{
    static std::vector<HeldLockFile> held;
    static const bool registered = [] {
        return ::pthread_atfork(LockBeforeFork, UnlockAfterFork, ForgetHeldInChild) == 0;
    }();
    (void)registered;
    return held;
}

HeldLockFile* FindHeld(const FileKey& key)
{
    for (HeldLockFile& h : HeldLockFiles()) {
        if (h.key == key)
            return &h;
    }
    return nullptr;
}

// Record locks of the open file description where the system has them (a
// lock of one descriptor, whatever else the process opens or closes),
// else the process's own.
std::atomic<bool> descriptionLocks{true};

struct flock WholeFile(short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    return fl;
}

RecordLockHook& LockHook()
{
    static RecordLockHook hook;
    return hook;
}

// 0, or the errno of the refusal (EAGAIN or EACCES: another holds it).
int SetLock(int fd, short type)
{
    for (;;) {
        struct flock fl = WholeFile(type);
        const bool ofd = descriptionLocks.load();
        if (::fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &fl) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (ofd && errno == EINVAL) {
            descriptionLocks.store(false);
            continue;
        }
        return errno;
    }
}

bool KeptByAnother(int error) { return error == EAGAIN || error == EACCES; }

// What the lock that keeps `type` from `fd` is.
LockHolder HolderOf(int fd, short type)
{
    struct flock fl = WholeFile(type);
    if (::fcntl(fd, descriptionLocks.load() ? F_OFD_GETLK : F_GETLK, &fl) != 0)
        return LockHolder::Unknown;
    return fl.l_type == F_WRLCK ? LockHolder::Writing : fl.l_type == F_RDLCK ? LockHolder::Reading : LockHolder::Unknown;
}

// What a lock file made now is made with: the rights of `like` (see
// RecordLock::Lock).
NewFileRights LockFileRights(const std::string& like)
{
    NewFileRights rights;
    struct stat st {};
    if (like.empty() || ::stat(like.c_str(), &st) != 0)
        return rights;
    if (S_ISREG(st.st_mode)) {
        rights.mode = st.st_mode & 0666;
        rights.like = like;
    } else if (S_ISDIR(st.st_mode)) {
        rights.mode = st.st_mode & 0666;
    }
    return rights;
}

// Opens the lock file `file` for reading and writing, or only for reading
// where a reader may not write it; a writer makes it when it is missing,
// with the rights of `like`. -1 with `error` set when it cannot be opened
// (ENOENT: a reader found none), or is not a regular file (a link, a
// folder, a pipe put in its place).
int OpenLockFile(const std::string& file, const std::string& like, RecordLock::Mode mode, bool& writable, int& error)
{
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(file.c_str(), O_RDWR | kFlags);
        writable = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EROFS) && mode == RecordLock::Mode::Read)
            fd = ::open(file.c_str(), O_RDONLY | kFlags);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                return fd;
            error = ENODEV;
            ::close(fd);
            return -1;
        }
        if (errno != ENOENT || mode == RecordLock::Mode::Read) {
            error = errno;
            return -1;
        }
        if (!FileOps::System().WriteNew(file, {}, LockFileRights(like)) && errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EAGAIN;
    return -1;
}

// One try at the lock file `file` for `mode`, for the holder `key` names
// once held.
Attempt TryLockFile(const std::string& file, const std::string& like, RecordLock::Mode mode, FileKey& key)
{
    const short type = mode == RecordLock::Mode::Read ? F_RDLCK : F_WRLCK;
    std::lock_guard<std::mutex> guard(HeldMutex());
    // 0, or why `file` (open as `fd`) cannot be locked for `kind` now.
    const auto take = [&](int fd, short kind) {
        if (const RecordLockHook& hook = LockHook())
            if (const int e = hook(file); e != 0)
                return e;
        return SetLock(fd, kind);
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (HeldLockFile* h = FindHeld(KeyOf(st))) {
                // Held by this process already: taken again, for writing
                // too once no other program reads.
                if (mode == RecordLock::Mode::Write && h->writers == 0) {
                    if (!h->writable)
                        return {Attempt::Kind::None, LockHolder::Unknown, EACCES};
                    if (const int e = take(h->fd, F_WRLCK); e != 0)
                        return KeptByAnother(e) ? Attempt{Attempt::Kind::Busy, HolderOf(h->fd, F_WRLCK)}
                                                : Attempt{Attempt::Kind::None, LockHolder::Unknown, e};
                }
                ++(mode == RecordLock::Mode::Read ? h->readers : h->writers);
                key = h->key;
                return {Attempt::Kind::Held};
            }
        }
        bool writable = false;
        int error = 0;
        const int fd = OpenLockFile(file, like, mode, writable, error);
        if (fd < 0)
            return {Attempt::Kind::None, LockHolder::Unknown, error};
        if (const int e = take(fd, type); e != 0) {
            const Attempt a = KeptByAnother(e) ? Attempt{Attempt::Kind::Busy, HolderOf(fd, type)}
                                               : Attempt{Attempt::Kind::None, LockHolder::Unknown, e};
            ::close(fd);
            return a;
        }
        // The lock counts only on the file the name still names (one put in
        // its place meanwhile is the one the others lock).
        struct stat held {}, now {};
        if (::fstat(fd, &held) != 0 || ::lstat(file.c_str(), &now) != 0 || KeyOf(held) != KeyOf(now)) {
            ::close(fd);
            continue;
        }
        key = KeyOf(held);
        HeldLockFiles().push_back({key, fd, writable, mode == RecordLock::Mode::Read ? 1 : 0,
                                   mode == RecordLock::Mode::Write ? 1 : 0});
        return {Attempt::Kind::Held};
    }
    return {Attempt::Kind::None, LockHolder::Unknown, EAGAIN};
}

void ReleaseLockFile(const FileKey& key, RecordLock::Mode mode)
{
    std::lock_guard<std::mutex> guard(HeldMutex());
    std::vector<HeldLockFile>& held = HeldLockFiles();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->key != key)
            continue;
        --(mode == RecordLock::Mode::Read ? it->readers : it->writers);
        if (it->readers + it->writers <= 0) {
            ::close(it->fd);
            held.erase(it);
        } else if (mode == RecordLock::Mode::Write && it->writers == 0) {
            (void)SetLock(it->fd, F_RDLCK);   // a downgrade is never refused
        }
        return;
    }
}

} // namespace

RecordLock::State RecordLock::Lock(const std::string& file, const std::string& like, Mode mode,
                                   std::chrono::milliseconds wait, LockWaitShow* show)
{
    Unlock();
    holder_ = LockHolder::Unknown;
    error_ = 0;
    file_ = file;
    if (file_.empty())
        return State::None;
    const Attempt a = TryWhileBusy([&] { return TryLockFile(file_, like, mode, key_); }, wait, show);
    switch (a.kind) {
    case Attempt::Kind::Held:
        held_ = true;
        mode_ = mode;
        return State::Held;
    case Attempt::Kind::Busy:
        holder_ = a.holder;
        return State::Busy;
    case Attempt::Kind::None:
        break;
    }
    error_ = a.error;
    return State::None;
}

void RecordLock::Unlock()
{
    if (held_)
        ReleaseLockFile(key_, mode_);
    held_ = false;
}

bool RecordLock::UpgradeNow()
{
    if (!held_ || mode_ == Mode::Write)
        return held_;
    std::lock_guard<std::mutex> guard(HeldMutex());
    HeldLockFile* h = FindHeld(key_);
    if (!h || (h->writers == 0 && (!h->writable || SetLock(h->fd, F_WRLCK) != 0)))
        return false;
    --h->readers;
    ++h->writers;
    mode_ = Mode::Write;
    return true;
}

bool RecordLock::TellUnlocked() const
{
    if (held_ || error_ == 0 || absent() || file_.empty())
        return false;
    const std::string folder = fs::path(file_).parent_path().string();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return false;
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(mutex);
    return told.insert(file_).second;
}

void SetRecordLockHook(RecordLockHook hook)
{
    std::lock_guard<std::mutex> guard(HeldMutex());
    LockHook() = std::move(hook);
}

} // namespace zw
