#pragma once
// What reached the target of a link put in the place of a lock file while
// a test's work ran: whether the target was opened (the system's own
// notice of each open, inotify), locked through the link's name (the record
// lock hook, called once a lock file is open), changed (its bytes or
// times), or, for a link to nothing, made.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lock_elsewhere.h"
#include "platform/record_lock.h"

namespace zw::testing {

class LinkTargetWatch {
public:
    // Watches `target`, which the link `link` names, from now on.
    LinkTargetWatch(std::string link, std::string target) : link_(std::move(link)), target_(std::move(target))
    {
        existed_ = ::stat(target_.c_str(), &before_) == 0;
        if (existed_)
            bytes_ = Bytes();
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) {
            // A file there: every open of it; none: whatever is made in its
            // folder.
            const std::string watched = existed_ ? target_ : std::filesystem::path(target_).parent_path().string();
            const uint32_t events = existed_ ? IN_OPEN | IN_MODIFY | IN_ATTRIB : IN_CREATE | IN_MOVED_TO;
            if (::inotify_add_watch(fd_, watched.c_str(), events) < 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        SetRecordLockHook([this](std::string_view file) {
            if (file == link_)
                ++locks_;
            return 0;
        });
    }
    ~LinkTargetWatch()
    {
        SetRecordLockHook({});
        if (fd_ >= 0)
            ::close(fd_);
    }
    LinkTargetWatch(const LinkTargetWatch&) = delete;
    LinkTargetWatch& operator=(const LinkTargetWatch&) = delete;

    // Whether the system tells of each open here (else only the rest is
    // looked at).
    bool Watching() const { return fd_ >= 0; }

    // What reached the target since the watch began: "" for nothing.
    std::string Reached()
    {
        std::string said;
        const auto say = [&](const char* what) {
            if (said.find(what) == std::string::npos)
                said += (said.empty() ? "" : ", ") + std::string(what);
        };
        // The system's notices first: the looks below open the file too.
        if (fd_ >= 0) {
            alignas(inotify_event) char buffer[4096];
            for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->mask & IN_OPEN)
                        say("opened");
                    if (event->mask & (IN_MODIFY | IN_ATTRIB))
                        say("changed");
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        say("made");
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        }
        if (locks_ > 0)
            say("locked through the link");
        struct stat now {};
        const bool exists = ::stat(target_.c_str(), &now) == 0;
        if (exists && !existed_)
            say("made");
        if (existed_) {
            if (!exists || Bytes() != bytes_ || now.st_mtim.tv_sec != before_.st_mtim.tv_sec
                || now.st_mtim.tv_nsec != before_.st_mtim.tv_nsec || now.st_ctim.tv_sec != before_.st_ctim.tv_sec
                || now.st_ctim.tv_nsec != before_.st_ctim.tv_nsec)
                say("changed");
            if (!LocksHeldBy(::getpid(), target_).empty())
                say("locked");
        }
        return said;
    }

private:
    std::string Bytes() const
    {
        std::ifstream in(target_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::string link_, target_;
    bool existed_ = false;
    struct stat before_ {};
    std::string bytes_;
    int fd_ = -1;
    int locks_ = 0;
};

} // namespace zw::testing
