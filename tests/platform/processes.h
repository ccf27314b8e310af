#pragma once
// Work done in several processes at once, for the tests of what the program
// shares through files with other copies of itself.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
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

} // namespace zw::testing
