#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// `name` inside `folder` ("" for the current folder).
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
}

// The entry of `folder` whose name equals `name` without regard to case; the
// exact name first, then the first match in name order (so the answer does
// not depend on the order the file system lists entries in).
std::string MatchEntry(const std::string& folder, const std::string& name)
{
    if (Exists(Join(folder, name)))
        return name;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    if (ec)
        return {};
    std::vector<std::string> found;
    for (const fs::directory_entry& e : it) {
        std::string entry = e.path().filename().string();
        if (EqualNoCase(entry, name))
            found.push_back(std::move(entry));
    }
    if (found.empty())
        return {};
    return *std::min_element(found.begin(), found.end());
}

std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        const size_t j = path.find('/', i);
        const size_t end = j == std::string_view::npos ? path.size() : j;
        if (end > i)
            parts.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// Resolves every component of `path`; with `lastMayBeMissing` the last one is
// kept as given when no entry matches it.
std::string Resolve(const std::string& path, bool lastMayBeMissing)
{
    if (path.empty())
        return {};
    if (Exists(path))
        return path;
    const bool absolute = path.front() == '/';
    std::string current = absolute ? "/" : "";
    const std::vector<std::string> parts = Components(path);
    if (parts.empty())
        return absolute ? "/" : std::string();
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        const bool last = k + 1 == parts.size();
        if (part == "." || part == "..") {
            current = Join(current, part);
            continue;
        }
        std::string match = MatchEntry(current, part);
        if (match.empty()) {
            if (last && lastMayBeMissing)
                match = part;
            else
                return {};
        }
        current = Join(current, match);
    }
    if (!path.empty() && path.back() == '/' && current != "/")
        current += '/';
    return current;
}

} // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileError* error)
{
    FileError none;
    FileError& why = error ? *error : none;
    why = {};
    auto fail = [&](FileError::Kind kind, int code) -> std::optional<std::string> {
        why.kind = kind;
        why.code = code;
        return std::nullopt;
    };
    if (path.empty())
        return fail(FileError::Kind::Missing, ENOENT);
    // Without blocking, so that opening a pipe nobody writes to returns at once.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(e == ENOENT || e == ENOTDIR ? FileError::Kind::Missing : FileError::Kind::System, e);
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail(FileError::Kind::System, errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileError::Kind::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > maxBytes)
        return fail(FileError::Kind::TooLarge, EFBIG);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileError::Kind::System, errno);
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            return fail(FileError::Kind::TooLarge, EFBIG);
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    return ReadRegularFile(path, std::numeric_limits<size_t>::max());
}

namespace {

constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempRandom = 6;
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// True for a temporary file that a save of `name` creates: "<name>.tmp" and
// six letters or digits.
bool IsTempOf(std::string_view entry, std::string_view name)
{
    const size_t mark = sizeof kTempMark - 1;
    if (entry.size() != name.size() + mark + kTempRandom || entry.substr(0, name.size()) != name
        || entry.substr(name.size(), mark) != kTempMark)
        return false;
    for (char c : entry.substr(name.size() + mark)) {
        if (std::strchr(kTempLetters, c) == nullptr || c == '\0')
            return false;
    }
    return true;
}

// Creates a new temporary file "<folder>/<name>.tmpXXXXXX" for writing;
// the path in `temp`. -1 with errno set when none could be made.
int CreateTemp(const std::string& folder, const std::string& name, mode_t mode, std::string& temp)
{
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(kTempRandom, 'x');
        for (char& c : suffix)
            c = kTempLetters[random() % (sizeof kTempLetters - 1)];
        temp = Join(folder, name + kTempMark + suffix);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Follows symbolic links from `path` to the file they name (which may not
// exist yet). False with errno set for a loop of links.
bool FollowLinks(std::string& path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        std::string next(target.data(), static_cast<size_t>(n));
        if (next.empty() || next.front() != '/') {
            const std::string folder = fs::path(path).parent_path().string();
            next = Join(folder, next);
        }
        path = next;
    }
    errno = ELOOP;
    return false;
}

void RemoveLeftoverTemps(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* e = readdir(dir)) {
        if (IsTempOf(e->d_name, name))
            leftovers.emplace_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& entry : leftovers) {
        const std::string p = Join(folder, entry);
        struct stat st {};
        if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(p.c_str());
    }
}

bool WriteAtomically(const std::string& path, std::string_view bytes, const unsigned* permissions, FileError& why)
{
    why = {};
    auto fail = [&](FileError::Kind kind, int code) {
        why.kind = kind;
        why.code = code;
        errno = code;
        return false;
    };
    if (path.empty())
        return fail(FileError::Kind::Missing, ENOENT);
    std::string target = path;
    if (!FollowLinks(target))
        return fail(FileError::Kind::System, errno);

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno == ENOTDIR ? FileError::Kind::Missing : FileError::Kind::System, errno);
    if (exists) {
        if (!S_ISREG(old.st_mode))
            return fail(FileError::Kind::NotRegular, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        // No write permission for anyone, or none for this user.
        if ((old.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) {
            const int e = (old.st_mode & 0222) == 0 ? EACCES : errno;
            if (e == EROFS)
                return fail(FileError::Kind::System, e);
            return fail(FileError::Kind::ReadOnly, e);
        }
    }

    const fs::path t(target);
    const std::string folder = t.parent_path().string();
    const std::string name = t.filename().string();
    if (name.empty() || name == "." || name == "..")
        return fail(FileError::Kind::NotRegular, EISDIR);
    // A new file is created as a document under the user's umask; one that
    // replaces a file takes that file's permissions, and a file that holds
    // secrets the permissions asked for (set before anything is written).
    std::string temp;
    const int fd = CreateTemp(folder, name, permissions || exists ? 0600 : 0666, temp);
    if (fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? FileError::Kind::Missing : FileError::Kind::System, errno);
    int error = 0;
    if (permissions) {
        if (fchmod(fd, static_cast<mode_t>(*permissions & 07777)) != 0)
            error = errno;
    } else if (exists && fchmod(fd, old.st_mode & 07777) != 0) {
        error = errno;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (error == 0 && left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        return fail(FileError::Kind::System, error);
    }
    // Make the rename itself durable (best effort: some file systems refuse).
    const int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    RemoveLeftoverTemps(folder, name);
    return true;
}

} // namespace

bool AtomicWriteFile(const std::string& path, std::string_view bytes)
{
    FileError error;
    return WriteAtomically(path, bytes, nullptr, error);
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, FileError& error)
{
    return WriteAtomically(path, bytes, nullptr, error);
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions)
{
    FileError error;
    return WriteAtomically(path, bytes, &permissions, error);
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions, FileError& error)
{
    return WriteAtomically(path, bytes, &permissions, error);
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    const std::string ra = ResolvePathForWriting(a);
    const std::string rb = ResolvePathForWriting(b);
    return !ra.empty() && ra == rb;
}

std::string FindPathNoCase(const std::string& path)
{
    return Resolve(path, false);
}

std::string ResolvePathForWriting(const std::string& path)
{
    return Resolve(path, true);
}

// ---- Windows-style path parts --------------------------------------------------

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t NameStart(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]) || path[i - 1] == ':')
            return i;
    }
    return 0;
}

size_t ExtStart(std::string_view path)
{
    const size_t name = NameStart(path);
    for (size_t i = path.size(); i > name; --i) {
        if (path[i - 1] == '.')
            return i - 1;
    }
    return path.size();
}

} // namespace

PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        parts.drive = std::string(path.substr(0, 2));
        pos = 2;
    }
    const size_t name = std::max(NameStart(path), pos);
    const size_t ext = std::max(ExtStart(path), name);
    parts.folder = std::string(path.substr(pos, name - pos));
    parts.name = std::string(path.substr(name, ext - name));
    parts.ext = std::string(path.substr(ext));
    return parts;
}

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path)
{
    return std::string(path.substr(ExtStart(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    std::string out(path.substr(0, ExtStart(path)));
    out += ext;
    return out;
}

std::string ToNativePath(std::string_view path)
{
    std::string out;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        pos = 2;
    out.reserve(path.size() - pos);
    for (size_t i = pos; i < path.size(); ++i)
        out += path[i] == '\\' ? '/' : path[i];
    return out;
}

bool IsTempFileOf(std::string_view entry, std::string_view name) { return IsTempOf(entry, name); }

} // namespace zw
