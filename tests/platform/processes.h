#pragma once
// Work done in several processes at once, for the tests of what the program
// shares through files with other copies of itself, and a process held
// between the steps of its work.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zw::testing {

// Runs `work(p)` for p = 0 .. processes-1, each in a child process of its
// own, all at once; `work` returns how many of its steps failed, which the
// child gives as its exit status. Fails the test for a child that did not
// end normally or had failures (`what` names them).
template <typename Work>
void RunInProcesses(int processes, Work work, const std::string& what)
{
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(work(p));
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << what << " that failed in one process";
    }
}

// A child process, forked from the test, that does its work up to a point
// where it stops (Hold) until the test lets it go: the test waits until it
// is there (Reached), looks at what it holds meanwhile, and lets it go on
// (Resume). On every way out of the test, the early return of a failed
// assertion included, the guard kills and reaps a child that still runs
// and removes the scratch folder it was given; a child held when the
// test's process ends ends too (the pipe it waits on closes).
class StoppedChild {
public:
    // The child runs `work`, which calls Hold() where it stops, and ends
    // with what it returns as its exit status.
    explicit StoppedChild(const std::function<int(StoppedChild&)>& work, std::filesystem::path scratch = {})
        : scratch_(std::move(scratch))
    {
        if (::pipe(there_) != 0)
            return;
        if (::pipe(go_) != 0) {
            Close(there_);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(there_[0]);
            ::close(go_[1]);
            there_[0] = go_[1] = -1;
            ::_exit(work(*this));
        }
        ::close(there_[1]);
        ::close(go_[0]);
        there_[1] = go_[0] = -1;
    }
    ~StoppedChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        Close(there_);
        Close(go_);
        if (!scratch_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(scratch_, ec);
        }
    }
    StoppedChild(const StoppedChild&) = delete;
    StoppedChild& operator=(const StoppedChild&) = delete;

    pid_t pid() const { return pid_; }

    // In the child: says that it is there and waits until the test lets it
    // go; it ends when the test can no longer do so.
    void Hold()
    {
        char c = 0;
        if (::write(there_[1], "h", 1) != 1 || ::read(go_[0], &c, 1) != 1)
            ::_exit(9);
    }
    // In the test: true once the child is held, false when it ended (or
    // could not be made) before.
    bool Reached()
    {
        char c = 0;
        return pid_ > 0 && ::read(there_[0], &c, 1) == 1;
    }
    // In the test: lets the child go on and waits for its end; its exit
    // status, -1 when it did not end by itself.
    int Resume()
    {
        if (pid_ <= 0)
            return -1;
        if (go_[1] >= 0)
            (void)!::write(go_[1], "g", 1);
        int status = 0;
        const bool ended = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static void Close(int (&fds)[2])
    {
        for (int& fd : fds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    std::filesystem::path scratch_;
    pid_t pid_ = -1;
    int there_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

} // namespace zw::testing
