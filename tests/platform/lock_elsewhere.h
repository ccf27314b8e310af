#pragma once
// Another program holding the lock of a data set, for the tests of what a
// save, a read or a state's road does meanwhile: a forked process takes the
// lock, says whether it got it, and keeps it until it is released.

#include <chrono>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/folder_lock.h"

namespace zw::testing {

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
