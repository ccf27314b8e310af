#include "platform/staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace zw {

namespace {

constexpr size_t kRandomLetters = 12;
constexpr size_t kCheckDigits = 8;
// The longest name of a folder entry (NAME_MAX), in bytes.
constexpr size_t kLongestEntry = 255;
// What a shortened stem puts after the bytes of the name it keeps: "~" and
// sixteen hex digits.
constexpr size_t kNameDigestLength = 17;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The check code of a name: FNV-1a over the program's key, the stem and the
// random letters, in eight lower-case hex digits.
std::string CheckCode(std::string_view stem, std::string_view letters)
{
    uint32_t h = 2166136261u;
    auto add = [&](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 16777619u;
        }
    };
    add("Zentawin staging folder\n");
    add(stem);
    add("\n");
    add(letters);
    char out[kCheckDigits + 1];
    std::snprintf(out, sizeof out, "%08x", h);
    return out;
}

FileStepHook& Hook()
{
    static FileStepHook hook;
    return hook;
}

} // namespace

std::string NewStagingName(std::string_view stem)
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::string letters(kRandomLetters, 'x');
    for (char& c : letters)
        c = kLetters[random() % (sizeof kLetters - 1)];
    return std::string(stem) + letters + "-" + CheckCode(stem, letters);
}

std::string FittingName(std::string_view name, std::string_view mark, size_t room)
{
    if (name.size() + mark.size() + room <= kLongestEntry)
        return std::string(name) + std::string(mark);
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    const size_t added = room + mark.size() + kNameDigestLength;
    size_t keep = added < kLongestEntry ? std::min(kLongestEntry - added, name.size()) : 0;
    // A name is bytes, but a character of UTF-8 is kept whole.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    char digest[kNameDigestLength + 1];
    std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(h));
    return std::string(name.substr(0, keep)) + digest + std::string(mark);
}

std::string MarkedStem(std::string_view name, std::string_view mark)
{
    return FittingName(name, mark, kRandomLetters + 1 + kCheckDigits);
}

bool IsStagingName(std::string_view name, std::string_view stem)
{
    if (name.size() != stem.size() + kRandomLetters + 1 + kCheckDigits || !name.starts_with(stem))
        return false;
    const std::string_view letters = name.substr(stem.size(), kRandomLetters);
    for (char c : letters)
        if (!IsLetterOrDigit(c))
            return false;
    return name[stem.size() + kRandomLetters] == '-'
           && name.substr(stem.size() + kRandomLetters + 1) == CheckCode(stem, letters);
}

unsigned StagingMode(unsigned parentMode)
{
    // Its maker alone writes in it, whoever else may write the folder:
    // nobody else can put a file of his own into a set between two steps
    // (which would keep the folder for good, as it holds what the program
    // did not write). Whoever may read the folder may read it (the group
    // bit of the folder kept, so that what is made in it keeps the group).
    return parentMode & (S_ISGID | 0755);
}

StagingFolder::StagingFolder(const std::string& parent, std::string_view stem)
{
    struct stat like {};
    if (::stat(parent.c_str(), &like) != 0) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = parent + "/" + NewStagingName(stem);
        if (const int e = FileStep("make " + candidate); e != 0) {
            error_ = e;
            return;
        }
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            error_ = errno;
            return;
        }
        mode_ = StagingMode(like.st_mode);
        placedMode_ = like.st_mode & (S_ISGID | 0777);
        (void)::chmod(candidate.c_str(), mode_);
        path_ = candidate;
        lock_.Lock(path_, true);
        return;
    }
    error_ = EEXIST;
}

int MakeStagingSubfolder(const std::string& path, const std::string& like)
{
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0)
        return errno;
    if (const int e = FileStep("make " + path); e != 0)
        return e;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    (void)::chmod(path.c_str(), st.st_mode & (S_ISGID | 0777));
    return 0;
}

void SetFileStepHook(FileStepHook hook) { Hook() = std::move(hook); }

int FileStep(std::string_view step)
{
    const FileStepHook& hook = Hook();
    return hook ? hook(step) : 0;
}

int StepRename(const std::string& from, const std::string& to)
{
    if (const int e = FileStep("rename " + from + " -> " + to); e != 0)
        return e;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int StepRenameNoReplace(const std::string& from, const std::string& to)
{
    if (const int e = FileStep("rename " + from + " -> " + to); e != 0)
        return e;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link never replaces (then the old
    // name goes); where there are no links, a look first.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int StepRemoveFile(const std::string& path)
{
    if (const int e = FileStep("remove " + path); e != 0)
        return e;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int StepRemoveFolder(const std::string& path)
{
    if (const int e = FileStep("remove folder " + path); e != 0)
        return e;
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

} // namespace zw
