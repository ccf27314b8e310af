#include "platform/files.h"

#include "platform/replace_steps.h"
#include "platform/staging.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zw {

namespace fs = std::filesystem;

namespace replace_steps {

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

} // namespace replace_steps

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

std::optional<std::string> ReadFileHead(const std::string& path, size_t maxBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string bytes(maxBytes, '\0');
    size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = read(fd, bytes.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    return ReadRegularFile(path, std::numeric_limits<size_t>::max());
}

namespace replace_steps {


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
    return !name.empty() && IsStagingName(entry, MarkedStem(name, kListStem));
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
// for one the program left behind where no lock keeps others' live work
// apart (AtomicWriteFile), and for a name a person may choose.
bool OwnRegularFile(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// A regular file of any user (never a link): a file of the program's
// marked names is taken for the program's, whoever's program wrote it.
bool RegularFile(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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


std::vector<std::string> EntriesIn(const std::string& folder,
                                   const std::function<bool(std::string_view entry, const std::string& path)>& takes)
{
    std::vector<std::string> entries;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* e = readdir(dir)) {
        std::string path = Join(folder, e->d_name);
        if (takes(e->d_name, path))
            entries.push_back(std::move(path));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> LeftoverTemps(const std::string& folder, const std::string& name, Whose whose)
{
    return EntriesIn(folder, [&](std::string_view entry, const std::string& path) {
        return IsProgramTempOf(entry, name) && (whose == Whose::Mine ? OwnRegularFile(path) : RegularFile(path));
    });
}

// Best effort: another user's temporary stays where this user may not
// remove it (a folder with the sticky bit). The temporaries named in
// `kept` (by name: those of a list left in place) stay as well.
void RemoveLeftoverTemps(const std::string& folder, const std::string& name, FileOps& ops, Whose whose,
                         const std::set<std::string>* kept)
{
    for (const std::string& p : LeftoverTemps(folder, name, whose)) {
        if (!kept || !kept->contains(NameOfPath(p)))
            ops.Remove(p);
    }
}


bool Fail(FileError& why, FileError::Kind kind, int code)
{
    why.kind = kind;
    why.code = code;
    errno = code;
    return false;
}

// The owner of `path` where this user may not move, replace or remove it:
// it is another user's, in a folder with the sticky bit that is not this
// user's either (nor is this user the administrator). Nothing otherwise.
std::optional<unsigned> KeptByOther(const std::string& path)
{
    const uid_t me = geteuid();
    if (me == 0)
        return std::nullopt;
    const std::string folder = FolderOfPath(path);
    struct stat dir {}, file {};
    if (stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 || dir.st_uid == me
        || lstat(path.c_str(), &file) != 0 || file.st_uid == me)
        return std::nullopt;
    return static_cast<unsigned>(file.st_uid);
}

bool FailKeptByOther(FileError& why, const std::string& path, unsigned owner)
{
    why.other = path;
    why.owner = owner;
    return Fail(why, FileError::Kind::OthersFile, EPERM);
}

bool PrepareTarget(const std::string& path, const unsigned* permissions, Target& t, FileError& why)
{
    if (path.empty())
        return Fail(why, FileError::Kind::Missing, ENOENT);
    t.path = path;
    t.place = path;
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
        // Writable, but the folder keeps it its owner's: the rename over it
        // would be refused.
        if (const std::optional<unsigned> owner = KeptByOther(t.path))
            return FailKeptByOther(why, t.path, *owner);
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
        temp = Join(t.folder, NewStagingName(MarkedStem(t.name, kTempStem)));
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
// A file of another user that the folder's sticky bit keeps his is told
// as such, not as a folder this user may not write.
bool FailedRename(FileError& why, const std::string& temp, int e, const std::string& target)
{
    struct stat st {};
    const std::string folder = FolderOfPath(temp);
    struct stat folderStat {};
    if (e == ENOENT && lstat(temp.c_str(), &st) != 0 && stat(folder.empty() ? "." : folder.c_str(), &folderStat) == 0
        && S_ISDIR(folderStat.st_mode))
        return Fail(why, FileError::Kind::Vanished, e);
    if (e == EPERM || e == EACCES) {
        for (const std::string& file : {target, temp}) {
            if (const std::optional<unsigned> owner = file.empty() ? std::nullopt : KeptByOther(file)) {
                FailKeptByOther(why, file, *owner);
                why.code = e;
                errno = e;
                return false;
            }
        }
    }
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
        FailedRename(why, temp, e, t.path);
        ops.Remove(temp);
        errno = e;
        return false;
    }
    SyncFolder(t.folder);
    RemoveLeftoverTemps(t.folder, t.name, ops, Whose::Mine);
    return true;
}

// ---- Access ACLs --------------------------------------------------------------------
//
// An access ACL as the system stores it in the extended attribute
// "system.posix_acl_access": a 4-byte version (2), then 8-byte entries
// (16-bit tag, 16-bit permissions, 32-bit id), little-endian, in the order
// of their tags and, within a tag, of their ids.

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                   kAclOther = 0x20;
constexpr uint32_t kAclNoId = 0xFFFFFFFFu;

struct AclEntry {
    uint16_t tag = 0;
    uint16_t perm = 0;
    uint32_t id = kAclNoId;
};

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t width)
{
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    return v;
}

// The entries of an ACL value; nothing when it is not one this code knows.
std::optional<std::vector<AclEntry>> ParseAcl(const std::string& value)
{
    if (value.size() < 4 || (value.size() - 4) % 8 != 0 || LittleEndian(value, 0, 4) != kAclVersion)
        return std::nullopt;
    std::vector<AclEntry> entries;
    for (size_t at = 4; at < value.size(); at += 8) {
        entries.push_back({static_cast<uint16_t>(LittleEndian(value, at, 2)),
                           static_cast<uint16_t>(LittleEndian(value, at + 2, 2)), LittleEndian(value, at + 4, 4)});
    }
    return entries;
}

std::string AclValue(std::vector<AclEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const AclEntry& a, const AclEntry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    std::string value;
    auto put = [&](uint32_t v, size_t width) {
        for (size_t k = 0; k < width; ++k)
            value += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    put(kAclVersion, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

// The ACL `value` (empty: the file's mode `mode` alone) with the rights of
// a previous owner `uid` and of a previous owning group `group` (each
// unless null), given as named entries: each gets the rights it had (the
// owner's bits; the group's as the mask let them), every other entry keeps
// the rights it had in effect, and the mask lets the new entries through.
// Nothing when `value` is no ACL this code knows.
std::optional<std::string> WithPreviousOwner(const std::string& value, unsigned mode, const uint32_t* uid,
                                             const uint32_t* group)
{
    std::vector<AclEntry> entries;
    if (value.empty()) {
        entries = {{kAclUserObj, static_cast<uint16_t>((mode >> 6) & 7), kAclNoId},
                   {kAclGroupObj, static_cast<uint16_t>((mode >> 3) & 7), kAclNoId},
                   {kAclOther, static_cast<uint16_t>(mode & 7), kAclNoId}};
    } else if (const auto parsed = ParseAcl(value)) {
        entries = *parsed;
    } else {
        return std::nullopt;
    }
    uint16_t owner = 0, mask = 7;
    for (const AclEntry& e : entries) {
        if (e.tag == kAclUserObj)
            owner = e.perm;
        else if (e.tag == kAclMask)
            mask = e.perm;
    }
    uint16_t groupRights = 0;
    for (AclEntry& e : entries) {
        if (e.tag == kAclGroupObj)
            groupRights = e.perm & mask;
        // What the mask let through stays what it lets through.
        if (e.tag == kAclGroupObj || e.tag == kAclUser || e.tag == kAclGroup)
            e.perm &= mask;
    }
    auto give = [&](uint16_t tag, uint32_t id, uint16_t perm) {
        for (AclEntry& e : entries) {
            if (e.tag == tag && e.id == id) {
                e.perm = perm;
                return;
            }
        }
        entries.push_back({tag, perm, id});
    };
    if (uid)
        give(kAclUser, *uid, owner);
    if (group)
        give(kAclGroup, *group, groupRights);
    uint16_t newMask = 0;
    for (const AclEntry& e : entries) {
        if (e.tag == kAclGroupObj || e.tag == kAclUser || e.tag == kAclGroup)
            newMask |= e.perm;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const AclEntry& e) { return e.tag == kAclMask; }),
                  entries.end());
    entries.push_back({kAclMask, newMask, kAclNoId});
    return AclValue(std::move(entries));
}

bool NoAclsHere(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// Gives the open file `fd` (just created by this user) the access ACL of
// the file `like`, whose status is `old`, and the rights its owner and
// group had where they are not the new file's owner and group: 0, or the
// errno of the step that failed. A file system without ACLs gives nothing.
int GiveAccessRights(FileOps& ops, const std::string& like, const struct stat& old, int fd)
{
    std::string value;
    if (!ops.ReadAccessAcl(like, value)) {
        if (NoAclsHere(errno))
            return 0;
        return errno;
    }
    struct stat now {};
    if (fstat(fd, &now) != 0)
        return errno;
    const bool ownerChanged = now.st_uid != old.st_uid;
    const bool groupChanged = now.st_gid != old.st_gid;
    const uint32_t oldOwner = old.st_uid, oldGroup = old.st_gid;
    if (ownerChanged || groupChanged) {
        const std::optional<std::string> kept = WithPreviousOwner(value, old.st_mode & 0777,
                                                                  ownerChanged ? &oldOwner : nullptr,
                                                                  groupChanged ? &oldGroup : nullptr);
        if (kept) {
            // Where the file system keeps no ACL, the rights stay those of
            // the mode.
            if (!ops.WriteAccessAcl(fd, *kept))
                return value.empty() && NoAclsHere(errno) ? 0 : errno;
            return 0;
        }
    }
    if (value.empty())
        return 0;
    return ops.WriteAccessAcl(fd, value) ? 0 : errno;
}

} // namespace replace_steps

using namespace replace_steps;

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
    return !name.empty() && IsStagingName(entry, MarkedStem(name, kTempStem));
}

bool IsTempFileOf(std::string_view entry, std::string_view name)
{
    return IsProgramTempOf(entry, name) || IsOldTempOf(entry, name);
}

bool FileOps::ReadAccessAcl(const std::string& path, std::string& value)
{
    value.clear();
    std::vector<char> buffer(256);
    for (int attempt = 0;; ++attempt) {
        const ssize_t n = getxattr(path.c_str(), kAccessAcl, buffer.data(), buffer.size());
        if (n >= 0) {
            value.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (errno == ENODATA)
            return true;
        if (errno != ERANGE || attempt >= 4)
            return false;
        const ssize_t need = getxattr(path.c_str(), kAccessAcl, nullptr, 0);
        if (need < 0)
            return errno == ENODATA;
        buffer.resize(static_cast<size_t>(need) + 64);
    }
}

bool FileOps::WriteAccessAcl(int fd, const std::string& value)
{
    return fsetxattr(fd, kAccessAcl, value.data(), value.size(), 0) == 0;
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
        error = GiveAccessRights(*this, rights.like, like, fd);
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

WriteBlock WriteBlockOf(const std::string& path)
{
    const char* at = path.empty() ? "." : path.c_str();
    // The mount's own flags: a read-only bind mount of a writable disk
    // says so here, whatever a user's rights answer first.
    struct statvfs vfs {};
    if (statvfs(at, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
        return WriteBlock::ReadOnlyMount;
    struct statx sx {};
    if (statx(AT_FDCWD, at, 0, STATX_BASIC_STATS, &sx) == 0
        && (sx.stx_attributes_mask & sx.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0)
        return WriteBlock::Immutable;
    return WriteBlock::None;
}

bool FileOps::MayWriteIn(const std::string& folder)
{
    switch (WriteBlockOf(folder)) {
    case WriteBlock::ReadOnlyMount:
        errno = EROFS;
        return false;
    case WriteBlock::Immutable:
        errno = EPERM;
        return false;
    case WriteBlock::None:
        break;
    }
    return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

FileOps& FileOps::System()
{
    static FileOps ops;
    return ops;
}

std::optional<std::string> FileOps::Read(const std::string& path, size_t maxBytes, FileError* error)
{
    return ReadRegularFile(path, maxBytes, error);
}

bool IsOwnRegularFile(const std::string& path) { return OwnRegularFile(path); }

std::optional<FileError> OwnWriteRefusal(const std::string& path)
{
    Target t;
    FileError why;
    if (!PrepareTarget(path, nullptr, t, why))
        return why;
    // The file is replaced by a temporary made beside it: a folder this
    // user may not write refuses the write whatever the file allows.
    if (access(t.folder.empty() ? "." : t.folder.c_str(), W_OK | X_OK) != 0
        && (errno == EACCES || errno == EPERM || errno == EROFS))
        return FileError{FileError::Kind::System, errno};
    return std::nullopt;
}

std::string UserNameOf(unsigned uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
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
