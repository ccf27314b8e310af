#pragma once
// Another program holding the lock of a data set, for the tests of what a
// save, a read or a state's road does meanwhile: a forked process takes the
// lock, says whether it got it, and keeps it until it is released. And the
// locks held on a file, by one process or by all, as the system lists them,
// and a file system that keeps no record locks.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/data_set_lock.h"

namespace zw::testing {

namespace detail {

// One open file of a process.
struct OpenFile {
    pid_t pid;
    int fd;
};

// Adds to `found` the locks that the process `pid` holds, through each of
// its open files of the file `wanted`, and that no open file of `counted`
// (the same open file, a copy of a descriptor or one a fork passed on)
// holds already.
inline void AddLocksOf(pid_t pid, const struct stat& wanted, std::vector<OpenFile>& counted,
                       std::vector<std::string>& found)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    // A process that ends meanwhile ends the listing of its files.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || st.st_dev != wanted.st_dev || st.st_ino != wanted.st_ino)
            continue;
        const int fd = std::atoi(it->path().filename().c_str());
        const bool copy = std::any_of(counted.begin(), counted.end(), [&](const OpenFile& other) {
            return ::syscall(SYS_kcmp, pid, other.pid, KCMP_FILE, fd, other.fd) == 0;
        });
        if (copy)
            continue;
        counted.push_back({pid, fd});
        std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
        for (std::string line; std::getline(info, line);) {
            // "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0 EOF"
            std::istringstream fields(line);
            std::string label, number, kind, advisory, type;
            if (fields >> label >> number >> kind >> advisory >> type && label == "lock:" && kind != "->")
                found.push_back(kind + " " + type);
        }
    }
}

} // namespace detail

// The locks the process `pid` holds on the file `path` (a regular file or a
// folder): kind and type of each ("OFDLCK WRITE", "POSIX READ", "FLOCK
// WRITE" ...), as /proc/<pid>/fdinfo lists them for each of its open
// files. Each open file's list names only the locks of that process (of
// that open file, for a lock of the open file description) and is made in
// one piece, so that what other programs lock and let go meanwhile neither
// enters the count nor repeats a line of it, as it does in /proc/locks,
// which is read in pages while it changes. An open file reached through
// two descriptors is counted once.
inline std::vector<std::string> LocksHeldBy(pid_t pid, const std::string& path)
{
    struct stat wanted {};
    std::vector<detail::OpenFile> counted;
    std::vector<std::string> found;
    if (pid > 0 && ::stat(path.c_str(), &wanted) == 0)
        detail::AddLocksOf(pid, wanted, counted, found);
    return found;
}

// The locks held on the file `path` by every process this one may look
// at (all of them for root; a test's own children otherwise), read as
// LocksHeldBy reads them: each lock once.
inline std::vector<std::string> LocksOn(const std::string& path)
{
    struct stat wanted {};
    std::vector<detail::OpenFile> counted;
    std::vector<std::string> found;
    if (::stat(path.c_str(), &wanted) != 0)
        return found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            detail::AddLocksOf(static_cast<pid_t>(std::atol(name.c_str())), wanted, counted, found);
    }
    return found;
}

// Every record lock fails, as on a file system or a server that keeps
// none (ENOLCK), while the object lives; `calls` counts the refusals.
struct NoRecordLocks {
    int calls = 0;
    NoRecordLocks()
    {
        SetRecordLockHook([this](std::string_view) {
            ++calls;
            return ENOLCK;
        });
    }
    ~NoRecordLocks() { SetRecordLockHook({}); }
    NoRecordLocks(const NoRecordLocks&) = delete;
    NoRecordLocks& operator=(const NoRecordLocks&) = delete;
};

class LockHeldElsewhere {
public:
    using Take = std::function<DataSetLock::State(DataSetLock&)>;

    // The other process takes the lock with `take`, without waiting.
    explicit LockHeldElsewhere(const Take& take)
    {
        int held[2], release[2];
        if (::pipe(held) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(held[0]);
            ::close(held[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(held[0]);
            ::close(release[1]);
            DataSetLock lock;
            const char state = take(lock) == DataSetLock::State::Held ? 'h' : 'n';
            if (::write(held[1], &state, 1) != 1)
                ::_exit(1);
            char c;
            (void)!::read(release[0], &c, 1);   // ends when the test lets go
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        release_ = release[1];
        char state = 0;
        held_ = pid_ > 0 && ::read(held[0], &state, 1) == 1 && state == 'h';
        ::close(held[0]);
    }
    // The other process locks the data set of `dataFile` for `mode`.
    explicit LockHeldElsewhere(const std::string& dataFile, DataSetLock::Mode mode = DataSetLock::Mode::Write)
        : LockHeldElsewhere([dataFile, mode](DataSetLock& l) { return l.Lock(dataFile, mode, std::chrono::milliseconds(0)); })
    {
    }
    ~LockHeldElsewhere() { Release(); }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    // Whether the other process holds the lock.
    bool Held() const { return held_; }
    // The other process (its locks: LocksHeldBy).
    pid_t pid() const { return pid_; }

    // Lets the lock go and waits for the other process to end: true when
    // it ended as it should.
    bool Release()
    {
        if (release_ >= 0) {
            ::close(release_);
            release_ = -1;
        }
        if (pid_ <= 0)
            return false;
        int status = 0;
        const bool ended = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return ended;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

} // namespace zw::testing
