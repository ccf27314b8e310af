#pragma once
// Multi-step file operations taken step by step: the steps an operation
// takes, each made to fail in turn, and a process stopped before any one
// of them (as a kill would stop it), through the hook of platform/staging.h.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/staging.h"

namespace zw::testing {

// The hook, installed while the object lives.
class ScopedFileSteps {
public:
    explicit ScopedFileSteps(FileStepHook hook) { SetFileStepHook(std::move(hook)); }
    ~ScopedFileSteps() { SetFileStepHook(nullptr); }
    ScopedFileSteps(const ScopedFileSteps&) = delete;
    ScopedFileSteps& operator=(const ScopedFileSteps&) = delete;
};

// The steps `work` takes when none fails.
inline std::vector<std::string> StepsOf(const std::function<void()>& work)
{
    std::vector<std::string> steps;
    ScopedFileSteps hook([&](std::string_view step) {
        steps.emplace_back(step);
        return 0;
    });
    work();
    return steps;
}

// Runs `work` with its step number `k` (from 0) failing with EIO; the name
// of that step ("" when it took fewer steps).
inline std::string FailingStep(int k, const std::function<void()>& work)
{
    int step = 0;
    std::string failed;
    ScopedFileSteps hook([&](std::string_view what) {
        if (step++ != k)
            return 0;
        failed = what;
        return EIO;
    });
    work();
    return failed;
}

// Runs `work` in a child process that is stopped (ended at once, nothing
// cleaned up, as by a kill) before its step number `k`, after `atStop`.
// True when the child was stopped there, false when it ended before.
inline bool StoppedBeforeStep(int k, const std::function<void()>& work, const std::function<void()>& atStop = {})
{
    constexpr int kStopped = 42;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        return false;
    }
    if (pid == 0) {
        int step = 0;
        SetFileStepHook([&](std::string_view) {
            if (step++ == k) {
                if (atStop)
                    atStop();
                ::_exit(kStopped);
            }
            return 0;
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == kStopped;
}

} // namespace zw::testing
