#include "platform/files.h"

#include "platform/staging.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The program's temporary files beside a file "<name>": "<name>.tmp~" and a
// marked name (platform/staging.h) for a file being written, "<name>.lista~"
// and a marked name for the list of temporaries with which a replacement of
// several files commits.
constexpr std::string_view kTempStem = ".tmp~";
constexpr std::string_view kListStem = ".lista~";
// What earlier versions named them: "<name>.tmp" and six letters or digits,
// and "<name>.tmp-commit" holding the whole paths of the temporaries. Names
// a person may choose as well: only a list that reads as one is taken for
// one, and only the temporaries such a list names.
constexpr std::string_view kOldTempMark = ".tmp";
constexpr size_t kOldTempRandom = 6;
constexpr std::string_view kOldListSuffix = ".tmp-commit";
constexpr size_t kListLimit = 64 * 1024;

bool IsLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsOldTempOf(std::string_view entry, std::string_view name)
{
    if (name.empty() || entry.size() != name.size() + kOldTempMark.size() + kOldTempRandom
        || entry.substr(0, name.size()) != name || entry.substr(name.size(), kOldTempMark.size()) != kOldTempMark)
        return false;
    for (char c : entry.substr(name.size() + kOldTempMark.size())) {
        if (!IsLetterOrDigit(c))
            return false;
    }
    return true;
}

bool IsListOf(std::string_view entry, std::string_view name)
{
    return !name.empty() && IsStagingName(entry, std::string(name) + std::string(kListStem));
}

// The name of the file that `entry` is a temporary of ("" when it is none):
// of the program's marking, or (`old`) of an earlier version's.
std::string TempTarget(std::string_view entry, bool old)
{
    if (old) {
        if (entry.size() <= kOldTempMark.size() + kOldTempRandom)
            return {};
        const std::string name(entry.substr(0, entry.size() - kOldTempMark.size() - kOldTempRandom));
        return IsOldTempOf(entry, name) ? name : std::string();
    }
    const size_t at = entry.rfind(kTempStem);
    if (at == std::string_view::npos || at == 0)
        return {};
    const std::string name(entry.substr(0, at));
    return IsProgramTempOf(entry, name) ? name : std::string();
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

// True when the two folders ("" for the current one) are one folder,
// however each is spelled.
bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return stat(a.empty() ? "." : a.c_str(), &sa) == 0 && stat(b.empty() ? "." : b.c_str(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FolderOfPath(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

std::string NameOfPath(const std::string& path)
{
    return fs::path(path).filename().string();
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
    NewFileRights rights;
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
    // replaces a file takes that file's permissions, group and ACL, and a
    // file that holds secrets the permissions asked for (set before
    // anything is written).
    t.rights.createMode = permissions || exists ? 0600 : 0666;
    if (permissions) {
        t.rights.mode = *permissions & 07777;
    } else if (exists) {
        t.rights.mode = old.st_mode & 07777;
        t.rights.like = t.path;
    }
    return true;
}

// Writes the replacement of `t` into a new temporary file beside it; its
// path in `temp`.
bool WriteTemp(const Target& t, std::string_view bytes, FileOps& ops, std::string& temp, FileError& why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = Join(t.folder, NewStagingName(t.name + std::string(kTempStem)));
        if (ops.WriteNew(temp, bytes, t.rights))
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

// Why renaming `temp` over its file failed with `e`: a temporary that
// someone else took away is told as such, not as a missing folder.
bool FailedRename(FileError& why, const std::string& temp, int e)
{
    struct stat st {};
    const std::string folder = FolderOfPath(temp);
    struct stat folderStat {};
    if (e == ENOENT && lstat(temp.c_str(), &st) != 0 && stat(folder.empty() ? "." : folder.c_str(), &folderStat) == 0
        && S_ISDIR(folderStat.st_mode))
        return Fail(why, FileError::Kind::Vanished, e);
    return Fail(why, FileError::Kind::System, e);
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
        FailedRename(why, temp, e);
        ops.Remove(temp);
        errno = e;
        return false;
    }
    SyncFolder(t.folder);
    RemoveLeftoverTemps(t.folder, t.name, ops);
    return true;
}

// Gives the open file `fd` the access ACL of the file `from`: 0, or the
// errno of the step that failed. A file without one (or a file system
// without ACLs) gives nothing.
int CopyAccessAcl(const std::string& from, int fd)
{
    static constexpr char kAccessAcl[] = "system.posix_acl_access";
    std::vector<char> value(256);
    for (int attempt = 0;; ++attempt) {
        const ssize_t n = getxattr(from.c_str(), kAccessAcl, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            break;
        }
        if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)
            return 0;
        if (errno != ERANGE || attempt >= 4)
            return errno;
        const ssize_t need = getxattr(from.c_str(), kAccessAcl, nullptr, 0);
        if (need < 0)
            return errno == ENODATA ? 0 : errno;
        value.resize(static_cast<size_t>(need) + 64);
    }
    if (value.empty())
        return 0;
    return fsetxattr(fd, kAccessAcl, value.data(), value.size(), 0) == 0 ? 0 : errno;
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
    return !name.empty() && IsStagingName(entry, std::string(name) + std::string(kTempStem));
}

bool IsTempFileOf(std::string_view entry, std::string_view name)
{
    return IsProgramTempOf(entry, name) || IsOldTempOf(entry, name);
}

bool FileOps::WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(rights.createMode));
    if (fd < 0)
        return false;
    int error = 0;
    struct stat like {};
    const bool hasLike = !rights.like.empty() && stat(rights.like.c_str(), &like) == 0;
    // The group first (a change of group may clear bits the mode gives
    // back). Best effort: a group this user is not in cannot be given.
    if (struct stat now {}; hasLike && fstat(fd, &now) == 0 && now.st_gid != like.st_gid) {
        if (fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
        }
    }
    if (rights.mode && fchmod(fd, static_cast<mode_t>(*rights.mode & 07777)) != 0)
        error = errno;
    if (error == 0 && hasLike)
        error = CopyAccessAcl(rights.like, fd);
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
            t.folder = FolderOfPath(t.path);
            t.name = NameOfPath(t.path);
            targets.push_back(std::move(t));
        }
    }
    return targets;
}

// One file of a committed replacement: the temporary that holds its new
// bytes (gone once renamed) and the file it replaces.
struct Committed {
    std::string temp;
    std::string target;
};

// The commit lists beside `first`: the program's, in name order, then one
// an earlier version left.
std::vector<std::pair<std::string, bool>> CommitLists(const Target& first)
{
    std::vector<std::pair<std::string, bool>> lists;
    if (DIR* dir = opendir(first.folder.empty() ? "." : first.folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (IsListOf(e->d_name, first.name) && OwnRegularFile(Join(first.folder, e->d_name)))
                lists.emplace_back(Join(first.folder, e->d_name), false);
        }
        closedir(dir);
    }
    std::sort(lists.begin(), lists.end());
    const std::string old = Join(first.folder, first.name + std::string(kOldListSuffix));
    if (OwnRegularFile(old))
        lists.emplace_back(old, true);
    return lists;
}

// The file of `targets` that lies in `folder` under `name`, if any.
const Target* TargetIn(const std::vector<Target>& targets, const std::string& folder, const std::string& name)
{
    for (const Target& t : targets) {
        if (t.name == name && SameFolder(t.folder, folder))
            return &t;
    }
    return nullptr;
}

// Reads the commit list `list` of the set whose files are `targets` (the
// list lies beside the first): what it commits, in `entries`. False when it
// cannot be read. `mine` is false for a file with an earlier version's
// list name that is no such list (a person's own file): it is left alone.
//
// A temporary named by its name alone lies in the list's folder, whatever
// path reached that folder, and replaces the file of its name there. One
// named by a whole path lies in another folder: it is taken only for a
// file of the set in that folder. An earlier version named every
// temporary by its whole path: one of that name in the list's folder is
// taken first (the folder reached by another path, or copied), else the
// path as written when it is the folder of a file of the set.
bool ReadCommitList(const std::string& list, bool old, const std::vector<Target>& targets,
                    std::vector<Committed>& entries, bool& mine)
{
    entries.clear();
    mine = true;
    FileError error;
    const std::optional<std::string> text = ReadRegularFile(list, kListLimit, &error);
    if (!text) {
        errno = error.code != 0 ? error.code : EIO;
        return false;
    }
    const std::string folder = FolderOfPath(list);
    const Target& first = targets.front();
    size_t at = 0;
    bool firstLine = true;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        const std::string name = NameOfPath(line);
        const std::string targetName = TempTarget(name, old);
        if (old) {
            // An earlier version wrote the paths of its temporaries, the
            // first file's first.
            if (targetName.empty() || (firstLine && targetName != first.name)) {
                mine = false;
                entries.clear();
                return true;
            }
            firstLine = false;
            const std::string here = Join(folder, name);
            if (OwnRegularFile(here)) {
                entries.push_back({here, Join(folder, targetName)});
            } else if (const Target* t = TargetIn(targets, FolderOfPath(line), targetName)) {
                entries.push_back({Join(t->folder, name), t->path});
            }
            continue;
        }
        if (targetName.empty())
            continue;   // names nothing of the program's: never renamed
        if (line.find('/') == std::string::npos) {
            entries.push_back({Join(folder, name), Join(folder, targetName)});
        } else if (const Target* t = TargetIn(targets, FolderOfPath(line), targetName)) {
            entries.push_back({Join(t->folder, name), t->path});
        }
    }
    if (old && firstLine)
        mine = false;   // an empty file of that name
    return true;
}

// Finishes every committed replacement of the set `targets`, then removes
// the program's temporaries of its files. False (errno of the failed step
// in `code`) when a list could not be read or a file not renamed: the rest
// is then left for a later try.
bool SettleTargets(const std::vector<Target>& targets, FileOps& ops, int& code)
{
    code = 0;
    if (targets.empty())
        return true;
    std::vector<std::pair<std::string, std::string>> files;   // folder and name of each file to clear
    for (const Target& t : targets)
        files.emplace_back(t.folder, t.name);
    bool finished = true;
    for (const auto& [list, old] : CommitLists(targets.front())) {
        std::vector<Committed> entries;
        bool mine = true;
        if (!ReadCommitList(list, old, targets, entries, mine)) {
            code = errno != 0 ? errno : EIO;
            finished = false;
            continue;
        }
        if (!mine)
            continue;
        bool whole = true;
        for (const Committed& c : entries) {
            files.emplace_back(FolderOfPath(c.target), NameOfPath(c.target));
            if (OwnRegularFile(c.temp) && !ops.Rename(c.temp, c.target)) {
                if (code == 0)
                    code = errno;
                whole = false;
            }
        }
        if (whole) {
            SyncFolder(FolderOfPath(list));
            if (!ops.Remove(list)) {
                if (code == 0)
                    code = errno;
                whole = false;
            }
        }
        finished = finished && whole;
    }
    if (!finished)
        return false;
    for (const auto& [folder, name] : files)
        RemoveLeftoverTemps(folder, name, ops);
    return true;
}

} // namespace

bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops)
{
    int code = 0;
    return SettleTargets(SetTargets(paths), ops, code);
}

std::optional<std::vector<std::string>> CommittedFilesOf(const std::vector<std::string>& paths,
                                                         std::vector<std::string>* midway)
{
    std::vector<std::string> read = paths;
    const std::vector<Target> targets = SetTargets(paths);
    if (targets.empty())
        return read;
    for (const auto& [list, old] : CommitLists(targets.front())) {
        std::vector<Committed> entries;
        bool mine = true;
        if (!ReadCommitList(list, old, targets, entries, mine)) {
            if (midway) {
                midway->clear();
                for (const std::string& p : paths) {
                    if (!p.empty())
                        midway->push_back(p);
                }
            }
            return std::nullopt;
        }
        if (!mine)
            continue;
        for (const Committed& c : entries) {
            if (!OwnRegularFile(c.temp))
                continue;
            for (size_t i = 0; i < paths.size(); ++i) {
                if (paths[i].empty())
                    continue;
                std::string real = paths[i];
                FollowLinks(real);
                if (NameOfPath(real) == NameOfPath(c.target) && SameFolder(FolderOfPath(real), FolderOfPath(c.target)))
                    read[i] = c.temp;
            }
        }
    }
    return read;
}

std::vector<std::string> ProgramTempsOf(const std::string& path)
{
    std::string target = path;
    FollowLinks(target);
    const std::string folder = FolderOfPath(target);
    const std::string name = NameOfPath(target);
    std::vector<std::string> found = LeftoverTemps(folder, name);
    Target t;
    t.folder = folder;
    t.name = name;
    for (const auto& [list, old] : CommitLists(t)) {
        if (!old)
            found.push_back(list);
    }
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
    // reached its commit, else its temporaries removed. One that cannot be
    // finished now stops this one, which would otherwise be finished over
    // by it later.
    if (int code = 0; !SettleTargets(targets, ops, code)) {
        Fail(why, FileError::Kind::Unfinished, code != 0 ? code : EIO);
        return failAt(0);
    }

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
    const Target& first = targets.front();
    const std::string commit = Join(first.folder, NewStagingName(first.name + std::string(kListStem)));
    if (files.size() > 1) {
        std::string list;
        for (size_t i = 0; i < temps.size(); ++i) {
            if (SameFolder(targets[i].folder, first.folder)) {
                list += NameOfPath(temps[i]) + '\n';
            } else {
                std::error_code ec;
                const fs::path whole = fs::weakly_canonical(fs::absolute(temps[i], ec), ec);
                list += (ec ? temps[i] : whole.string()) + '\n';
            }
        }
        std::string listTemp;
        if (!WriteTemp(first, list, ops, listTemp, why)) {
            removeTemps();
            return failAt(0);
        }
        if (!ops.Rename(listTemp, commit)) {
            const int e = errno;
            FailedRename(why, listTemp, e);
            ops.Remove(listTemp);
            removeTemps();
            errno = e;
            return failAt(0);
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (ops.Rename(temps[i], targets[i].path))
            continue;
        const int e = errno;
        FailedRename(why, temps[i], e);
        // Nothing replaced yet: undone, unless the commit cannot be taken
        // back, when the next run finishes it. Part replaced: the rest is
        // left for the next save or read to finish.
        if (i == 0 && (files.size() == 1 || ops.Remove(commit)))
            removeTemps();
        errno = e;
        return failAt(i);
    }
    SyncFolder(first.folder);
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


} // namespace zw
