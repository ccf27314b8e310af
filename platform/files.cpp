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

// The program's temporary files beside a file "<name>": "<name>.tmp" and
// six letters or digits for a file being written, "<name>.tmp-commit" for
// the list of temporaries a replacement of several files renames.
constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempRandom = 6;
constexpr char kCommitSuffix[] = ".tmp-commit";
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string CommitName(const std::string& name)
{
    return name + kCommitSuffix;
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

// A regular file of this user (never a link): only such a file is taken
// for one the program left behind.
bool OwnRegularFile(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

std::vector<std::string> LeftoverTemps(const std::string& folder, const std::string& name)
{
    std::vector<std::string> leftovers;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return leftovers;
    while (const dirent* e = readdir(dir)) {
        if (IsProgramTempOf(e->d_name, name) && OwnRegularFile(Join(folder, e->d_name)))
            leftovers.push_back(Join(folder, e->d_name));
    }
    closedir(dir);
    std::sort(leftovers.begin(), leftovers.end());
    return leftovers;
}

void RemoveLeftoverTemps(const std::string& folder, const std::string& name, FileOps& ops)
{
    for (const std::string& p : LeftoverTemps(folder, name))
        ops.Remove(p);
}

// A file about to be replaced: where it really is and what its
// replacement is made with.
struct Target {
    std::string path;      // links followed
    std::string folder;
    std::string name;
    mode_t createMode = 0666;
    std::optional<unsigned> chmodTo;
};

bool Fail(FileError& why, FileError::Kind kind, int code)
{
    why.kind = kind;
    why.code = code;
    errno = code;
    return false;
}

bool PrepareTarget(const std::string& path, const unsigned* permissions, Target& t, FileError& why)
{
    if (path.empty())
        return Fail(why, FileError::Kind::Missing, ENOENT);
    t.path = path;
    if (!FollowLinks(t.path))
        return Fail(why, FileError::Kind::System, errno);
    struct stat old {};
    const bool exists = stat(t.path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return Fail(why, errno == ENOTDIR ? FileError::Kind::Missing : FileError::Kind::System, errno);
    if (exists) {
        if (!S_ISREG(old.st_mode))
            return Fail(why, FileError::Kind::NotRegular, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        // No write permission for anyone, or none for this user.
        if ((old.st_mode & 0222) == 0 || access(t.path.c_str(), W_OK) != 0) {
            const int e = (old.st_mode & 0222) == 0 ? EACCES : errno;
            if (e == EROFS)
                return Fail(why, FileError::Kind::System, e);
            return Fail(why, FileError::Kind::ReadOnly, e);
        }
    }
    const fs::path p(t.path);
    t.folder = p.parent_path().string();
    t.name = p.filename().string();
    if (t.name.empty() || t.name == "." || t.name == "..")
        return Fail(why, FileError::Kind::NotRegular, EISDIR);
    // A new file is created as a document under the user's umask; one that
    // replaces a file takes that file's permissions, and a file that holds
    // secrets the permissions asked for (set before anything is written).
    t.createMode = permissions || exists ? 0600 : 0666;
    if (permissions)
        t.chmodTo = *permissions & 07777;
    else if (exists)
        t.chmodTo = old.st_mode & 07777;
    return true;
}

// Writes the replacement of `t` into a new temporary file beside it; its
// path in `temp`.
bool WriteTemp(const Target& t, std::string_view bytes, FileOps& ops, std::string& temp, FileError& why)
{
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(kTempRandom, 'x');
        for (char& c : suffix)
            c = kTempLetters[random() % (sizeof kTempLetters - 1)];
        temp = Join(t.folder, t.name + kTempMark + suffix);
        if (ops.WriteNew(temp, bytes, t.createMode, t.chmodTo ? &*t.chmodTo : nullptr))
            return true;
        if (errno != EEXIST)
            break;
    }
    const int e = errno;
    temp.clear();
    return Fail(why, e == ENOENT || e == ENOTDIR ? FileError::Kind::Missing : FileError::Kind::System, e);
}

void SyncFolder(const std::string& folder)
{
    // Best effort: some file systems refuse.
    const int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

bool WriteAtomically(const std::string& path, std::string_view bytes, const unsigned* permissions, FileError& why)
{
    why = {};
    Target t;
    if (!PrepareTarget(path, permissions, t, why))
        return false;
    FileOps& ops = FileOps::System();
    std::string temp;
    if (!WriteTemp(t, bytes, ops, temp, why))
        return false;
    if (!ops.Rename(temp, t.path)) {
        const int e = errno;
        ops.Remove(temp);
        return Fail(why, FileError::Kind::System, e);
    }
    SyncFolder(t.folder);
    RemoveLeftoverTemps(t.folder, t.name, ops);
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

// ---- The program's temporary files and sets of files replaced together -------

bool IsProgramTempOf(std::string_view entry, std::string_view name)
{
    const size_t mark = sizeof kTempMark - 1;
    if (name.empty() || entry.size() != name.size() + mark + kTempRandom || entry.substr(0, name.size()) != name
        || entry.substr(name.size(), mark) != kTempMark)
        return false;
    for (char c : entry.substr(name.size() + mark)) {
        if (c == '\0' || std::strchr(kTempLetters, c) == nullptr)
            return false;
    }
    return true;
}

bool FileOps::WriteNew(const std::string& path, std::string_view bytes, unsigned createMode, const unsigned* chmodTo)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(createMode));
    if (fd < 0)
        return false;
    int error = 0;
    if (chmodTo && fchmod(fd, static_cast<mode_t>(*chmodTo & 07777)) != 0)
        error = errno;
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
    if (error != 0) {
        unlink(path.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool FileOps::Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileOps::Remove(const std::string& path)
{
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

FileOps& FileOps::System()
{
    static FileOps ops;
    return ops;
}

namespace {

// The files of a set as they are on disk (links followed); empty paths
// are left out.
std::vector<Target> SetTargets(const std::vector<std::string>& paths)
{
    std::vector<Target> targets;
    for (const std::string& path : paths) {
        Target t;
        FileError ignored;
        if (!path.empty() && PrepareTarget(path, nullptr, t, ignored))
            targets.push_back(std::move(t));
        else if (!path.empty()) {
            // A file that may not be written now still has its
            // temporaries: name it as it stands.
            t.path = path;
            FollowLinks(t.path);
            const fs::path p(t.path);
            t.folder = p.parent_path().string();
            t.name = p.filename().string();
            targets.push_back(std::move(t));
        }
    }
    return targets;
}

std::string CommitPathOf(const Target& first)
{
    return Join(first.folder, CommitName(first.name));
}

// Renames the temporaries that the commit list of `targets` names over
// their files. True when there was no list, or every file it names is in
// place and the list is gone.
bool FinishCommitted(const std::vector<Target>& targets, FileOps& ops)
{
    if (targets.empty())
        return true;
    const std::string commit = CommitPathOf(targets.front());
    if (!OwnRegularFile(commit))
        return true;
    const std::optional<std::string> list = ReadRegularFile(commit, 64 * 1024);
    if (!list)
        return false;
    bool finished = true;
    size_t at = 0;
    while (at < list->size()) {
        size_t end = list->find('\n', at);
        if (end == std::string::npos)
            end = list->size();
        const std::string temp = list->substr(at, end - at);
        at = end + 1;
        // Only a temporary of one of the set's own files, beside it, is
        // ever renamed: the list names nothing else.
        const fs::path p(temp);
        for (const Target& t : targets) {
            if (p.parent_path().string() != t.folder || !IsProgramTempOf(p.filename().string(), t.name))
                continue;
            if (OwnRegularFile(temp) && !ops.Rename(temp, t.path))
                finished = false;
            break;
        }
    }
    if (!finished)
        return false;
    SyncFolder(targets.front().folder);
    return ops.Remove(commit);
}

} // namespace

bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops)
{
    const std::vector<Target> targets = SetTargets(paths);
    if (!FinishCommitted(targets, ops))
        return false;
    for (const Target& t : targets)
        RemoveLeftoverTemps(t.folder, t.name, ops);
    return true;
}

bool IsOwnRegularFile(const std::string& path) { return OwnRegularFile(path); }

std::vector<std::string> ProgramTempsOf(const std::string& path)
{
    std::string target = path;
    FollowLinks(target);
    const fs::path p(target);
    std::vector<std::string> found = LeftoverTemps(p.parent_path().string(), p.filename().string());
    const std::string commit = Join(p.parent_path().string(), CommitName(p.filename().string()));
    if (OwnRegularFile(commit))
        found.push_back(commit);
    return found;
}

bool ReplaceFileSet(const std::vector<FileToWrite>& files, FileError& why, size_t* failed, FileOps& ops)
{
    why = {};
    auto failAt = [&](size_t i) {
        if (failed)
            *failed = i;
        return false;
    };
    if (files.empty())
        return true;
    std::vector<Target> targets(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!PrepareTarget(files[i].path, files[i].permissions ? &*files[i].permissions : nullptr, targets[i], why))
            return failAt(i);
    }
    // What an earlier replacement of these files left: finished when it had
    // reached its commit, else its temporaries removed.
    std::vector<std::string> paths;
    for (const Target& t : targets)
        paths.push_back(t.path);
    (void)SettleFileSet(paths, ops);

    std::vector<std::string> temps;
    auto removeTemps = [&] {
        for (const std::string& temp : temps)
            ops.Remove(temp);
    };
    for (size_t i = 0; i < files.size(); ++i) {
        std::string temp;
        if (!WriteTemp(targets[i], files[i].bytes, ops, temp, why)) {
            removeTemps();
            return failAt(i);
        }
        temps.push_back(temp);
    }
    // The commit: a list of the temporaries, put in place in one rename.
    // From then on a run that stops is finished by the next one.
    const std::string commit = CommitPathOf(targets.front());
    if (files.size() > 1) {
        std::string list;
        for (const std::string& temp : temps)
            list += temp + '\n';
        std::string listTemp;
        if (!WriteTemp(targets.front(), list, ops, listTemp, why)) {
            removeTemps();
            return failAt(0);
        }
        if (!ops.Rename(listTemp, commit)) {
            const int e = errno;
            ops.Remove(listTemp);
            removeTemps();
            Fail(why, FileError::Kind::System, e);
            return failAt(0);
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (ops.Rename(temps[i], targets[i].path))
            continue;
        const int e = errno;
        Fail(why, FileError::Kind::System, e);
        // Nothing replaced yet: undone, unless the commit cannot be taken
        // back, when the next run finishes it. Part replaced: the rest is
        // left for the next save or read to finish.
        if (i == 0 && (files.size() == 1 || ops.Remove(commit)))
            removeTemps();
        errno = e;
        return failAt(i);
    }
    SyncFolder(targets.front().folder);
    if (files.size() > 1)
        ops.Remove(commit);
    for (const Target& t : targets)
        RemoveLeftoverTemps(t.folder, t.name, ops);
    return true;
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

bool IsTempFileOf(std::string_view entry, std::string_view name) { return IsProgramTempOf(entry, name); }

} // namespace zw
