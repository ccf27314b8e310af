#pragma once
// File steps for the tests of what the program replaces in several steps:
// they fail at one call, or end the process there as a kill would, so that
// a test can try every step of a replacement in turn.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/files.h"

namespace zw::testing {

// The commit list `list` of a stopped replacement with its seal (its last
// line) cut off: damaged, every line of it still readable.
inline void CutSealOf(const std::string& list)
{
    const std::string text = ReadRegularFile(list, 1 << 20).value_or("");
    std::ofstream(list, std::ios::binary | std::ios::trunc) << text.substr(0, text.rfind('\t'));
}

// A commit list's text (its seal its last line) sealed again over what it
// holds now, as the program seals one: a digest of 64-bit FNV-1a, after a
// tab, with the size of what it seals.
inline std::string Resealed(const std::string& text)
{
    const size_t last = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    const std::string body = last == std::string::npos ? std::string() : text.substr(0, last + 1);
    uint64_t digest = 14695981039346656037ull;
    for (const char c : body) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    char seal[48];
    std::snprintf(seal, sizeof seal, "\t%zu:%016llx\n", body.size(), static_cast<unsigned long long>(digest));
    return body + seal;
}

// Counts the calls of WriteNew, Rename and Remove alike, from 1; with Fail
// the call `at` fails (errno EIO), with Stop the process ends before it (a
// WriteNew stopped there leaves half its bytes on disk).
class StepOps : public FileOps {
public:
    enum class Mode { Count, Fail, Stop };
    StepOps(Mode mode, int at) : mode_(mode), at_(at) {}
    int calls = 0;

    bool WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights) override
    {
        if (mode_ == Mode::Stop && calls + 1 == at_) {
            FileOps::System().WriteNew(path, bytes.substr(0, bytes.size() / 2), rights);
            ::_exit(0);
        }
        return !Failed() && FileOps::System().WriteNew(path, bytes, rights);
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        return !Failed() && FileOps::System().Rename(from, to);
    }
    bool Remove(const std::string& path) override { return !Failed() && FileOps::System().Remove(path); }

private:
    bool Failed()
    {
        ++calls;
        if (mode_ == Mode::Stop && calls == at_)
            ::_exit(0);
        if (mode_ != Mode::Fail || calls != at_)
            return false;
        errno = EIO;
        return true;
    }
    Mode mode_;
    int at_;
};

// A disk made read-only (or a file made immutable) while a save runs:
// counted as StepOps counts, every write, rename and removal from the call
// `at` on fails with `code`, and so does the look at whether the folder may
// be written.
class ReadOnlyFromOps : public FileOps {
public:
    ReadOnlyFromOps(int at, int code) : at_(at), code_(code) {}
    int calls = 0;
    bool WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights) override
    {
        return !Refused() && FileOps::System().WriteNew(path, bytes, rights);
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        return !Refused() && FileOps::System().Rename(from, to);
    }
    bool Remove(const std::string& path) override { return !Refused() && FileOps::System().Remove(path); }
    bool MayWriteIn(const std::string& folder) override
    {
        if (calls + 1 >= at_) {
            errno = code_;
            return false;
        }
        return FileOps::System().MayWriteIn(folder);
    }

private:
    bool Refused()
    {
        if (++calls < at_)
            return false;
        errno = code_;
        return true;
    }
    int at_;
    int code_;
};

// File steps of a folder this user may only read: every rename and removal
// fails (EROFS).
struct ReadOnlyFolderOps : FileOps {
    bool Rename(const std::string&, const std::string&) override
    {
        errno = EROFS;
        return false;
    }
    bool Remove(const std::string&) override
    {
        errno = EROFS;
        return false;
    }
};

// File steps of a folder on a disk mounted read-only: as a folder this user
// may only read, and the folder's rights say so too (EROFS), as no rights
// given would change.
struct ReadOnlyDiskOps : ReadOnlyFolderOps {
    bool MayWriteIn(const std::string&) override
    {
        errno = EROFS;
        return false;
    }
};

} // namespace zw::testing
