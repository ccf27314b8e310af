#pragma once
// Work done in other processes, and as other users, for the tests of files
// that several programs and users share (a school folder on a server):
// - AsUser: a forked child takes a numeric user and groups that nobody has
//   (no user or group is made on the machine) and does one piece of work;
// - HelperProcess: a process made once (as another user, or not) that does
//   the work asked of it again and again, in itself or in a child of its
//   own that a stop (as a kill) may end.
// Only a test run as root can act as another user; elsewhere such tests are
// skipped.
//
// Why a helper process: a fork makes the forking process fault on every
// page it writes next, and a program's read writes all of its tables (tens
// of megabytes), so that a read after each fork costs a hundredfold a read
// alone. A test that stops a save at every step forks a helper's process
// each time, never its own, and reads in processes that do not fork.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zw::testing {

struct TestUser {
    uid_t uid;
    gid_t gid;                  // its own group
    std::vector<gid_t> groups;  // the groups it is a member of besides
};

inline bool CanActAsOtherUsers() { return ::geteuid() == 0; }

namespace detail {

inline bool WriteAll(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

inline bool ReadExactly(int fd, std::string& bytes, size_t size)
{
    bytes.resize(size);
    for (size_t at = 0; at < size;) {
        const ssize_t n = ::read(fd, bytes.data() + at, size - at);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

inline std::string ReadToEnd(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// A message: its length (8 decimal digits), then its bytes.
inline bool Send(int fd, const std::string& text)
{
    char length[9];
    std::snprintf(length, sizeof length, "%08zu", text.size());
    return WriteAll(fd, std::string(length, 8) + text);
}

inline bool Receive(int fd, std::string& text)
{
    std::string length;
    return ReadExactly(fd, length, 8) && ReadExactly(fd, text, std::stoul(length));
}

// Becomes `user` (with its groups); false when it could not.
inline bool Become(const TestUser& user)
{
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
        || ::setresuid(user.uid, user.uid, user.uid) != 0)
        return false;
    // Changing the user makes the process undumpable, which keeps the
    // sanitizers from reading its own /proc entries.
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

// Runs `work` in a child process; what it wrote before it ended, and
// "<crashed>" before that when it did not end normally.
inline std::string InChild(const std::function<std::string()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "<no pipe>";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "<no fork>";
    if (pid == 0) {
        ::close(pipeFds[0]);
        WriteAll(pipeFds[1], work());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const std::string out = ReadToEnd(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return "<crashed>" + out;
    return out;
}

} // namespace detail

// Runs `work` in a child process as `user` and gives back what it returned;
// "<crashed>" and what came before when the child did not end normally,
// "<no user>" when it could not become that user.
inline std::string AsUser(const TestUser& user, const std::function<std::string()>& work)
{
    return detail::InChild([&] { return detail::Become(user) ? work() : std::string("<no user>"); });
}

// A process made once, a copy of the test's as it stands (its objects,
// and the works given, which may refer to them), that runs one of `works`
// with an argument each time it is asked: in itself (its objects then keep
// what the work did) or in a child of its own (which a stop there, as a
// kill, ends without a word). As `user` when one is given.
class HelperProcess {
public:
    using Work = std::function<std::string(const std::string& argument)>;

    explicit HelperProcess(std::vector<Work> works, const TestUser* user = nullptr) : works_(std::move(works))
    {
        int toHelper[2], fromHelper[2];
        if (::pipe(toHelper) != 0)
            return;
        if (::pipe(fromHelper) != 0) {
            ::close(toHelper[0]);
            ::close(toHelper[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toHelper[1]);
            ::close(fromHelper[0]);
            Serve(toHelper[0], fromHelper[1], user);
            ::_exit(0);
        }
        ::close(toHelper[0]);
        ::close(fromHelper[1]);
        to_ = toHelper[1];
        from_ = fromHelper[0];
    }
    ~HelperProcess()
    {
        if (to_ >= 0)
            ::close(to_);
        if (from_ >= 0)
            ::close(from_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // works[which](argument) in the helper process.
    std::string Run(size_t which, const std::string& argument = {}) { return Ask('s', which, argument); }
    // works[which](argument) in a child of the helper process.
    std::string RunInChild(size_t which, const std::string& argument = {}) { return Ask('c', which, argument); }

private:
    std::string Ask(char where, size_t which, const std::string& argument)
    {
        std::string answer;
        if (to_ < 0 || !detail::Send(to_, std::string(1, where) + std::to_string(which) + ":" + argument)
            || !detail::Receive(from_, answer))
            return "<no helper>";
        return answer;
    }

    void Serve(int in, int out, const TestUser* user)
    {
        if (user && !detail::Become(*user)) {
            std::string request;
            while (detail::Receive(in, request))
                detail::Send(out, "<no user>");
            return;
        }
        std::string request;
        while (detail::Receive(in, request)) {
            const size_t colon = request.find(':');
            const size_t which = std::stoul(request.substr(1, colon - 1));
            const std::string argument = request.substr(colon + 1);
            std::string answer = "<no such work>";
            if (which < works_.size()) {
                answer = request[0] == 'c' ? detail::InChild([&] { return works_[which](argument); })
                                           : works_[which](argument);
            }
            if (!detail::Send(out, answer))
                return;
        }
    }

    std::vector<Work> works_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

} // namespace zw::testing
