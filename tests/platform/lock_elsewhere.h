#pragma once
// Another program holding the lock of a data set, for the tests of what a
// save, a read or a state's road does meanwhile: a forked process takes the
// lock, says whether it got it, and keeps it until it is released. And a
// file system that keeps no record locks.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/folder_lock.h"

namespace zw::testing {

// The locks /proc/locks shows held on the file `path`: kind and type of
// each ("OFDLCK WRITE", "FLOCK WRITE" ...).
inline std::vector<std::string> LocksOn(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::vector<std::string> found;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, type, pid, file;
        if (fields >> number >> kind >> advisory >> type >> pid >> file && kind != "->" && file == id)
            found.push_back(kind + " " + type);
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
