#include "platform/files.h"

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

// Whose temporaries of a file are taken for left over: this user's alone,
// or (under the set's lock, which keeps every program's live work apart)
// anyone's.
enum class Whose { Mine, Anyones };

std::vector<std::string> LeftoverTemps(const std::string& folder, const std::string& name, Whose whose)
{
    std::vector<std::string> leftovers;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return leftovers;
    while (const dirent* e = readdir(dir)) {
        const std::string path = Join(folder, e->d_name);
        if (IsProgramTempOf(e->d_name, name) && (whose == Whose::Mine ? OwnRegularFile(path) : RegularFile(path)))
            leftovers.push_back(path);
    }
    closedir(dir);
    std::sort(leftovers.begin(), leftovers.end());
    return leftovers;
}

// Best effort: another user's temporary stays where this user may not
// remove it (a folder with the sticky bit). The temporaries named in
// `kept` (by name: those of a list left in place) stay as well.
void RemoveLeftoverTemps(const std::string& folder, const std::string& name, FileOps& ops, Whose whose,
                         const std::set<std::string>* kept = nullptr)
{
    for (const std::string& p : LeftoverTemps(folder, name, whose)) {
        if (!kept || !kept->contains(NameOfPath(p)))
            ops.Remove(p);
    }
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
// A file of another user that the folder's sticky bit keeps his is told
// as such, not as a folder this user may not write.
bool FailedRename(FileError& why, const std::string& temp, int e, const std::string& target = {})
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

FileOps& FileOps::System()
{
    static FileOps ops;
    return ops;
}

std::optional<std::string> FileOps::Read(const std::string& path, size_t maxBytes, FileError* error)
{
    return ReadRegularFile(path, maxBytes, error);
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

// What a commit list records of the file a temporary replaces (its size
// and a digest of its bytes, or that there was none) and of the temporary
// itself. A copy of the folder keeps both; another save of the file
// changes them.
struct ReplacedFile {
    bool exists = false;
    uint64_t size = 0;
    uint64_t digest = 0;
    bool operator==(const ReplacedFile&) const = default;
};

ReplacedFile RecordOf(std::string_view bytes)
{
    uint64_t digest = 14695981039346656037ull;   // 64-bit FNV-1a
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return ReplacedFile{true, bytes.size(), digest};
}

// What `path` holds now, as a list records it; nothing when that cannot be
// told (a file this user may not read).
std::optional<ReplacedFile> ReplacedFileOf(const std::string& path, FileOps& ops)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::optional<ReplacedFile>(ReplacedFile{}) : std::nullopt;
    const std::optional<std::string> bytes = ops.Read(path, std::numeric_limits<size_t>::max(), nullptr);
    if (!bytes)
        return std::nullopt;
    return RecordOf(*bytes);
}

// What the files a settle looks at hold, each read and digested once
// while the settle does not replace it.
class Records {
public:
    explicit Records(FileOps& ops) : ops_(ops) {}
    FileOps& ops() { return ops_; }
    std::optional<ReplacedFile> Of(const std::string& path)
    {
        if (const auto found = known_.find(path); found != known_.end())
            return found->second;
        return known_.emplace(path, ReplacedFileOf(path, ops_)).first->second;
    }
    // `path` now holds `now` (nothing: to be read again when asked).
    void Replaced(const std::string& path, const std::optional<ReplacedFile>& now)
    {
        if (now)
            known_[path] = now;
        else
            known_.erase(path);
    }

private:
    FileOps& ops_;
    std::map<std::string, std::optional<ReplacedFile>> known_;
};

// "-" for no file, else "<size>:<digest in 16 hex digits>".
std::string RecordText(const ReplacedFile& r)
{
    if (!r.exists)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(r.size),
                  static_cast<unsigned long long>(r.digest));
    return text;
}

std::optional<ReplacedFile> ParseRecord(std::string_view text)
{
    if (text == "-")
        return ReplacedFile{};
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || text.size() - colon - 1 != 16)
        return std::nullopt;
    ReplacedFile r{true, 0, 0};
    for (const char c : text.substr(0, colon)) {
        if (c < '0' || c > '9' || r.size > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            return std::nullopt;
        r.size = r.size * 10 + static_cast<uint64_t>(c - '0');
    }
    for (const char c : text.substr(colon + 1)) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        r.digest = (r.digest << 4) | static_cast<uint64_t>(v);
    }
    return r;
}

// The record after the last tab of `line` ("?": not known), taken off it.
// False, `line` as it was, when there is none.
bool TakeRecord(std::string& line, std::optional<ReplacedFile>& record)
{
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos)
        return false;
    const std::string_view text = std::string_view(line).substr(tab + 1);
    record.reset();
    if (text != "?" && !(record = ParseRecord(text)))
        return false;
    line.resize(tab);
    return true;
}

// One file of a committed replacement: the temporary that holds its new
// bytes (gone once renamed), the file it replaces, what that file held at
// the commit and what the temporary holds (nothing: not recorded, by an
// earlier version).
struct Committed {
    std::string temp;
    std::string target;
    std::optional<ReplacedFile> replaced;
    std::optional<ReplacedFile> becomes;
};

// A commit list beside the first file of a set.
struct ListFile {
    std::string path;
    bool old = false;   // an earlier version's
};

// The commit lists beside `first`: the program's, of any user, in name
// order, then one an earlier version left (this user's: its name is one a
// person may choose).
std::vector<ListFile> CommitLists(const Target& first)
{
    std::vector<ListFile> lists;
    if (DIR* dir = opendir(first.folder.empty() ? "." : first.folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (IsListOf(e->d_name, first.name) && RegularFile(Join(first.folder, e->d_name)))
                lists.push_back({Join(first.folder, e->d_name), false});
        }
        closedir(dir);
    }
    std::sort(lists.begin(), lists.end(), [](const ListFile& a, const ListFile& b) { return a.path < b.path; });
    const std::string old = Join(first.folder, first.name + std::string(kOldListSuffix));
    if (OwnRegularFile(old))
        lists.push_back({old, true});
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

// A commit list as read.
struct ListRead {
    std::vector<Committed> entries;
    // False for a file with an earlier version's list name that is no such
    // list (a person's own file): it is left alone.
    bool mine = true;
    // False when a line names what the list may not be taken for (a file
    // outside the set whose temporary is still there, or, in another
    // user's list, anything but a temporary of a file of the set): the
    // list is then neither applied nor removed.
    bool whole = true;
    // A file that two lines name (a damaged list: never applied).
    std::string twice;
};

// Reads the commit list `list` of the set whose files are `targets` (the
// list lies beside the first) through `ops`. False (errno set) when it
// cannot be read.
//
// A line names a temporary, then (after a tab each) what its file held at
// the commit and what the temporary holds; an earlier version wrote the
// first record alone, or none.
//
// A temporary named by its name alone lies in the list's folder, whatever
// path reached that folder, and replaces the file of its name there. One
// named by a whole path lies in another folder: it is taken only for a
// file of the set in that folder. An earlier version named every
// temporary by its whole path: one of that name in the list's folder is
// taken first (the folder reached by another path, or copied), else the
// path as written when it is the folder of a file of the set.
bool ReadCommitList(const ListFile& list, const std::vector<Target>& targets, FileOps& ops, ListRead& out)
{
    out = {};
    FileError error;
    const std::optional<std::string> text = ops.Read(list.path, kListLimit, &error);
    if (!text) {
        errno = error.code != 0 ? error.code : EIO;
        return false;
    }
    const bool foreign = !OwnRegularFile(list.path);
    const std::string folder = FolderOfPath(list.path);
    const Target& first = targets.front();
    std::set<std::string> named;
    size_t at = 0;
    bool firstLine = true;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        std::string line = text->substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        std::optional<ReplacedFile> replaced, becomes;
        if (!list.old) {
            std::optional<ReplacedFile> last;
            if (TakeRecord(line, last)) {
                if (TakeRecord(line, replaced))
                    becomes = last;
                else
                    replaced = last;
            }
        }
        const std::string name = NameOfPath(line);
        const std::string targetName = TempTarget(name, list.old);
        const size_t before = out.entries.size();
        if (list.old) {
            // An earlier version wrote the paths of its temporaries, the
            // first file's first.
            if (targetName.empty() || (firstLine && targetName != first.name)) {
                out.mine = false;
                out.entries.clear();
                return true;
            }
            firstLine = false;
            const std::string here = Join(folder, name);
            if (OwnRegularFile(here)) {
                out.entries.push_back({here, Join(folder, targetName), std::nullopt, std::nullopt});
            } else if (const Target* t = TargetIn(targets, FolderOfPath(line), targetName)) {
                out.entries.push_back({Join(t->folder, name), t->path, std::nullopt, std::nullopt});
            }
        } else if (targetName.empty()) {
            // Names nothing of the program's: never renamed, and another
            // user's list that holds it is none of the program's.
            if (foreign)
                out.whole = false;
        } else {
            const bool here = line.find('/') == std::string::npos;
            const Target* t = TargetIn(targets, here ? folder : FolderOfPath(line), targetName);
            if (t) {
                out.entries.push_back({Join(t->folder, name), t->path, replaced, becomes});
            } else if (here && !foreign) {
                out.entries.push_back({Join(folder, name), Join(folder, targetName), replaced, becomes});
            } else if (RegularFile(here ? Join(folder, name) : line)) {
                // A file it may not be taken for, still to be put in place.
                out.whole = false;
            }
        }
        // A file named twice: the list is damaged, and each of its lines
        // would cost a read of the file.
        if (out.entries.size() > before && !named.insert(out.entries.back().target).second && out.twice.empty())
            out.twice = out.entries.back().target;
    }
    if (list.old && firstLine)
        out.mine = false;   // an empty file of that name
    return true;
}

// Where a line of a committed list stands:
//   Todo     its temporary is there, its file as the commit found it;
//   Done     its temporary is gone and its file holds what the temporary
//            held (put in place);
//   Gone     its temporary is gone (or is not a regular file), its file as
//            the commit found it: it can no longer be put in place;
//   Changed  its file changed after the commit (another save came between).
enum class Line { Todo, Done, Gone, Changed };

Line StateOf(const Committed& c, bool old, Records& records)
{
    if (old ? OwnRegularFile(c.temp) : RegularFile(c.temp)) {
        if (!c.replaced)
            return Line::Todo;
        const std::optional<ReplacedFile> now = records.Of(c.target);
        return now && *now != *c.replaced ? Line::Changed : Line::Todo;
    }
    // A list of an earlier version records not what its temporaries hold:
    // one gone was put in place.
    if (!c.becomes)
        return Line::Done;
    const std::optional<ReplacedFile> now = records.Of(c.target);
    if (!now || *now == *c.becomes)
        return Line::Done;
    if (!c.replaced || *now == *c.replaced)
        return Line::Gone;
    return Line::Changed;
}

// True when renaming another user's temporary over its file would do what
// the folder's sticky bit keeps that user from doing: moving it over a file
// that is neither his nor in a folder of his.
bool ForeignUnderSticky(const Committed& c)
{
    struct stat folder {}, temp {}, target {};
    if (stat(FolderOfPath(c.temp).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
        return false;
    if (lstat(c.temp.c_str(), &temp) != 0 || temp.st_uid == geteuid() || temp.st_uid == folder.st_uid)
        return false;
    return stat(c.target.c_str(), &target) == 0 && target.st_uid != temp.st_uid;
}

// A commit list beside the set `targets` as it stands: what it commits,
// where each of its lines stands, and why it is refused, if it is.
struct ListState {
    ListRead read;
    std::vector<Line> lines;   // one for each of read.entries
    bool skip = false;         // none of the program's (a person's file), or gone meanwhile
    bool foreign = false;      // another user's
    unsigned owner = 0;
    // Why it is never applied: it cannot be read, names what it may not
    // or a file twice, or would move another user's file over one the
    // sticky bit keeps from him.
    std::optional<FileError> refused;

    bool Any(Line state) const { return std::find(lines.begin(), lines.end(), state) != lines.end(); }
    const Committed* First(Line state) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == state)
                return &read.entries[i];
        }
        return nullptr;
    }
    // A file of it replaced and another not: the set can no longer be
    // made whole by it. Nothing when it is not so.
    std::optional<FileError> Mixed(const ListFile& list) const
    {
        if (!Any(Line::Done))
            return std::nullopt;
        const Committed* missing = First(Line::Gone);
        if (!missing)
            missing = First(Line::Todo);
        if (!missing || Any(Line::Changed))
            return std::nullopt;
        FileError e{FileError::Kind::Mixed, ENOENT, list.path};
        e.other = missing->temp;
        return e;
    }
};

void Examine(const ListFile& list, const std::vector<Target>& targets, Records& records, ListState& state)
{
    struct stat st {};
    if (lstat(list.path.c_str(), &st) != 0) {
        state.skip = true;
        return;
    }
    state.owner = static_cast<unsigned>(st.st_uid);
    state.foreign = st.st_uid != geteuid();
    if (!ReadCommitList(list, targets, records.ops(), state.read)) {
        const int e = errno != 0 ? errno : EIO;
        // Finished or undone by another program meanwhile.
        state.skip = e == ENOENT;
        state.refused = FileError{FileError::Kind::Unfinished, e, list.path};
        return;
    }
    state.skip = !state.read.mine;
    if (state.skip)
        return;
    if (!state.read.whole) {
        state.refused = FileError{FileError::Kind::Unfinished, 0, list.path};
        return;
    }
    if (!state.read.twice.empty()) {
        state.refused = FileError{FileError::Kind::Unfinished, 0, list.path};
        state.refused->other = state.read.twice;
        return;
    }
    for (const Committed& c : state.read.entries)
        state.lines.push_back(StateOf(c, list.old, records));
    // A file of the set that the list does not name cannot be put in place
    // by it (a save names every file it replaces).
    if (!list.old) {
        for (const Target& t : targets) {
            const bool named = std::any_of(state.read.entries.begin(), state.read.entries.end(),
                                           [&](const Committed& c) { return c.target == t.path; });
            if (!named && Exists(t.path)) {
                state.read.entries.push_back({{}, t.path, std::nullopt, std::nullopt});
                state.lines.push_back(Line::Gone);
            }
        }
    }
    if (!state.foreign || state.Any(Line::Changed))
        return;
    for (size_t i = 0; i < state.lines.size(); ++i) {
        if (state.lines[i] == Line::Todo && ForeignUnderSticky(state.read.entries[i])) {
            state.refused = FileError{FileError::Kind::ForeignSave, EPERM, list.path};
            return;
        }
    }
}

// The temporaries of a list that is left in place, by name: nothing of
// it is removed.
void Keep(const ListState& state, std::set<std::string>& kept)
{
    for (const Committed& c : state.read.entries)
        kept.insert(NameOfPath(c.temp));
}

// The temporaries of the lines of `state` still to be put in place from
// the line `from` on, and then its list, removed: true when all went.
bool Undo(const ListFile& list, const ListState& state, size_t from, FileOps& ops)
{
    bool all = true;
    for (size_t i = from; i < state.lines.size(); ++i) {
        if (state.lines[i] == Line::Todo)
            all = ops.Remove(state.read.entries[i].temp) && all;
    }
    return ops.Remove(list.path) && all;
}

FileSetNote IncompleteNote(const ListFile& list, const Committed& missing, bool undone)
{
    FileSetNote note;
    note.kind = FileSetNote::Kind::Incomplete;
    note.list = list.path;
    note.file = missing.temp;
    note.target = missing.target;
    note.undone = undone;
    return note;
}

FileSetNote RefusedNote(const ListFile& list, const ListState& state)
{
    FileSetNote note;
    note.kind = FileSetNote::Kind::Refused;
    note.list = list.path;
    note.owner = state.owner;
    note.why = *state.refused;
    return note;
}

// Why this user cannot put the temporaries of `state` still to be put in
// place: one of them, or the file it replaces, is another user's in a
// folder with the sticky bit. Nothing when he can.
std::optional<FileError> KeptFromThisUser(const ListState& state)
{
    for (size_t i = 0; i < state.lines.size(); ++i) {
        if (state.lines[i] != Line::Todo)
            continue;
        for (const std::string& file : {state.read.entries[i].temp, state.read.entries[i].target}) {
            if (const std::optional<unsigned> owner = KeptByOther(file)) {
                FileError e{FileError::Kind::Unfinished, EPERM, {}};
                e.other = file;
                e.owner = owner;
                return e;
            }
        }
    }
    return std::nullopt;
}

// What a settle of a set left: why it could not be finished (`blocks`), a
// list left because the set cannot be made whole by it (`mixed`: nothing
// of it changed), the temporaries of lists left in place, by name, and
// what the user is to be told.
struct Settled {
    FileError blocks;
    FileError mixed;
    std::set<std::string> kept;
    std::vector<FileSetNote> notes;
};

// Finishes every committed replacement of the set `targets`, or undoes one
// whose files changed since its commit or whose temporary is gone before
// its file was replaced, then removes the program's temporaries of its
// files. False when a list could not be read, may not be applied, a file
// not renamed, or the set cannot be made whole: the rest is then left for
// a later try.
bool SettleTargets(const std::vector<Target>& targets, FileOps& ops, Records& records, Settled& out)
{
    out = {};
    if (targets.empty())
        return true;
    std::vector<std::pair<std::string, std::string>> files;   // folder and name of each file to clear
    for (const Target& t : targets)
        files.emplace_back(t.folder, t.name);
    bool finished = true;
    auto block = [&](FileError e) {
        if (out.blocks.kind == FileError::Kind::None)
            out.blocks = std::move(e);
        finished = false;
    };
    auto leaveMixed = [&](FileError e, const ListState& state) {
        if (out.mixed.kind == FileError::Kind::None)
            out.mixed = std::move(e);
        Keep(state, out.kept);
        finished = false;
    };
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        if (state.skip)
            continue;
        if (state.refused) {
            if (!state.foreign) {
                // This user's own: to be removed by him.
                block(std::move(*state.refused));
                Keep(state, out.kept);
            } else if (std::optional<FileError> mixed = state.Mixed(list)) {
                leaveMixed(std::move(*mixed), state);
            } else {
                // Never applied, by anyone: the files stand as they are.
                out.notes.push_back(RefusedNote(list, state));
                Keep(state, out.kept);
            }
            continue;
        }
        for (const Committed& c : state.read.entries)
            files.emplace_back(FolderOfPath(c.target), NameOfPath(c.target));
        // Taken back when another save came after the commit (that save is
        // kept); what cannot be removed stays, never to be applied.
        if (state.Any(Line::Changed)) {
            Undo(list, state, 0, ops);
            continue;
        }
        if (const Committed* gone = state.First(Line::Gone)) {
            if (std::optional<FileError> mixed = state.Mixed(list))
                leaveMixed(std::move(*mixed), state);
            else
                out.notes.push_back(IncompleteNote(list, *gone, Undo(list, state, 0, ops)));
            continue;
        }
        if (std::optional<FileError> kept = KeptFromThisUser(state)) {
            block(std::move(*kept));
            Keep(state, out.kept);
            continue;
        }
        // Put in place in the order of the list; stopped at the first
        // that fails, so that no later file is replaced before it.
        bool done = state.Any(Line::Done), stopped = false;
        int code = 0;
        FileError cause;
        for (size_t i = 0; i < state.lines.size() && !stopped && code == 0; ++i) {
            if (state.lines[i] != Line::Todo)
                continue;
            const Committed& c = state.read.entries[i];
            if (ops.Rename(c.temp, c.target)) {
                records.Replaced(c.target, c.becomes);
                done = true;
                continue;
            }
            const int e = errno != 0 ? errno : EIO;
            if (e == ENOENT && !RegularFile(c.temp)) {
                // Taken away meanwhile (where no lock keeps other programs
                // out): put in place by another, or gone.
                records.Replaced(c.target, std::nullopt);
                state.lines[i] = StateOf(c, list.old, records);
                if (state.lines[i] == Line::Done) {
                    done = true;
                    continue;
                }
                stopped = true;
                if (!done) {
                    out.notes.push_back(IncompleteNote(list, c, Undo(list, state, i + 1, ops)));
                } else {
                    FileError mixed{FileError::Kind::Mixed, ENOENT, list.path};
                    mixed.other = c.temp;
                    leaveMixed(std::move(mixed), state);
                }
                break;
            }
            code = e;
            FailedRename(cause, c.temp, e, c.target);
        }
        if (!stopped && code == 0) {
            SyncFolder(FolderOfPath(list.path));
            if (!ops.Remove(list.path))
                code = errno != 0 ? errno : EIO;
        }
        if (code != 0) {
            FileError e{FileError::Kind::Unfinished, code, {}};
            if (cause.kind == FileError::Kind::OthersFile) {
                e.other = cause.other;
                e.owner = cause.owner;
            }
            block(std::move(e));
        }
    }
    if (!finished)
        return false;
    for (const auto& [folder, name] : files)
        RemoveLeftoverTemps(folder, name, ops, Whose::Anyones, &out.kept);
    return true;
}

} // namespace

bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops, FileError* error,
                   std::vector<FileSetNote>* notes)
{
    Records records(ops);
    Settled out;
    const bool settled = SettleTargets(SetTargets(paths), ops, records, out);
    const FileError& why = out.blocks.kind != FileError::Kind::None ? out.blocks : out.mixed;
    if (error)
        *error = why;
    if (notes)
        notes->insert(notes->end(), out.notes.begin(), out.notes.end());
    if (!settled)
        errno = why.code != 0 ? why.code : EIO;
    return settled;
}

std::optional<std::vector<std::string>> CommittedFilesOf(const std::vector<std::string>& paths,
                                                         std::vector<std::string>* midway, FileError* error,
                                                         std::vector<FileSetNote>* notes)
{
    std::vector<std::string> read = paths;
    const std::vector<Target> targets = SetTargets(paths);
    Records records(FileOps::System());
    if (error)
        *error = {};
    if (targets.empty())
        return read;
    const auto refuse = [&](FileError why) -> std::optional<std::vector<std::string>> {
        if (error)
            *error = std::move(why);
        if (midway) {
            midway->clear();
            for (const std::string& p : paths) {
                if (!p.empty())
                    midway->push_back(p);
            }
        }
        return std::nullopt;
    };
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        if (state.skip)
            continue;
        if (state.refused) {
            if (!state.foreign)
                return refuse(std::move(*state.refused));
            if (std::optional<FileError> mixed = state.Mixed(list))
                return refuse(std::move(*mixed));
            if (notes)
                notes->push_back(RefusedNote(list, state));
            continue;
        }
        // A list whose files changed since: they are the later save's.
        if (state.Any(Line::Changed))
            continue;
        if (const Committed* gone = state.First(Line::Gone)) {
            if (std::optional<FileError> mixed = state.Mixed(list))
                return refuse(std::move(*mixed));
            // Nothing of it done: the files as they were before it.
            if (notes)
                notes->push_back(IncompleteNote(list, *gone, false));
            continue;
        }
        for (size_t k = 0; k < state.lines.size(); ++k) {
            if (state.lines[k] != Line::Todo)
                continue;
            const Committed& c = state.read.entries[k];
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

std::string FileSetStamp(const std::vector<std::string>& paths)
{
    std::string stamp;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        std::string real = path;
        FollowLinks(real);
        struct stat st {};
        if (stat(real.c_str(), &st) == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%llu:%llu:%lld:%lld.%09ld:%lld.%09ld",
                          static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                          static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                          st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
            stamp += text;
        } else {
            stamp += "-";
        }
        stamp += '\n';
        for (const std::string& f : ProgramTempsOf(real))
            stamp += f + '\n';
    }
    return stamp;
}

bool IsOwnRegularFile(const std::string& path) { return OwnRegularFile(path); }

std::string UserNameOf(unsigned uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::vector<std::string> ProgramTempsOf(const std::string& path)
{
    std::string target = path;
    FollowLinks(target);
    const std::string folder = FolderOfPath(target);
    const std::string name = NameOfPath(target);
    std::vector<std::string> found = LeftoverTemps(folder, name, Whose::Anyones);
    Target t;
    t.folder = folder;
    t.name = name;
    for (const ListFile& list : CommitLists(t)) {
        if (!list.old)
            found.push_back(list.path);
    }
    return found;
}

bool ReplaceFileSet(const std::vector<FileToWrite>& files, FileError& why, size_t* failed, FileOps& ops,
                    std::vector<FileSetNote>* notes)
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
    // What an earlier replacement of these files left (this user's program
    // or another's): finished when it had reached its commit, else its
    // temporaries removed. One that cannot be finished now stops this one,
    // which would otherwise be finished over by it later; one that left
    // the files of two replacements does not: this one makes them whole.
    Records records(ops);
    Settled settled;
    const bool clear = SettleTargets(targets, ops, records, settled);
    if (notes)
        notes->insert(notes->end(), settled.notes.begin(), settled.notes.end());
    if (!clear && settled.blocks.kind != FileError::Kind::None) {
        why = settled.blocks;
        if (why.kind != FileError::Kind::ForeignSave)
            why.kind = FileError::Kind::Unfinished;
        if (why.code == 0 && why.file.empty())
            why.code = EIO;
        errno = why.code != 0 ? why.code : EIO;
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
    // The commit: a list of the temporaries, each with what the file it
    // replaces holds now and what the temporary holds, put in place in one
    // rename. From then on a run that stops is finished by the next one,
    // unless another save of the files comes first.
    const Target& first = targets.front();
    const std::string commit = Join(first.folder, NewStagingName(first.name + std::string(kListStem)));
    if (files.size() > 1) {
        std::string list;
        for (size_t i = 0; i < temps.size(); ++i) {
            if (SameFolder(targets[i].folder, first.folder)) {
                list += NameOfPath(temps[i]);
            } else {
                std::error_code ec;
                const fs::path whole = fs::weakly_canonical(fs::absolute(temps[i], ec), ec);
                list += ec ? temps[i] : whole.string();
            }
            const std::optional<ReplacedFile> replaced = records.Of(targets[i].path);
            list += '\t' + (replaced ? RecordText(*replaced) : std::string("?"));
            list += '\t' + RecordText(RecordOf(files[i].bytes));
            list += '\n';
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
        FailedRename(why, temps[i], e, targets[i].path);
        // Put in place by another program that finished this replacement
        // meanwhile (where no lock keeps it out): going on.
        if (why.kind == FileError::Kind::Vanished && files.size() > 1
            && ReplacedFileOf(targets[i].path, ops) == RecordOf(files[i].bytes)) {
            why = {};
            continue;
        }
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
        RemoveLeftoverTemps(t.folder, t.name, ops, Whose::Anyones, &settled.kept);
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
