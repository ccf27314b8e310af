#pragma once

// File helpers for the engine: whole-file reads, atomic writes, and path
// lookup that ignores the case of each name, as the files the program works
// with were named on a case-insensitive file system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace zw {

// Why a file could not be read or written.
struct FileError {
    enum class Kind {
        None,
        Missing,       // the file (reading) or its folder (writing) does not exist
        NotRegular,    // a folder, a device, a pipe or a socket
        TooLarge,      // larger than the caller's limit
        ReadOnly,      // a file that may not be written
        System,        // see `code`
        Busy,          // another program is saving or reading the same files (DataSetLock)
        BusyWriting,   // another program is saving them
        BusyReading,   // another program is reading them
        Unfinished,    // an interrupted save of the same files cannot be finished now (`code`;
                       // `file`: its commit list, when that list cannot be read or applied)
        Vanished,      // a temporary file of this save was taken away by someone else
        ForeignSave,   // another user's interrupted save (`file`, its commit list) that the folder's
                       // sticky bit would not let that user finish: not applied
        OthersFile,    // `other` is a file of another user (`owner`) in a folder with the sticky bit
                       // that is not this user's either: only he, or whoever owns the folder, may
                       // replace or remove it
        Mixed,         // the files of a set hold two replacements: a file of the list `file` is
                       // already replaced, and the temporary `other` of another one is gone
                       // (`leftOut`: `other` is a file of the set that the list does not name)
        Removed,       // a file of a set (`other`) was removed after the list `file` committed its
                       // replacement, and the list cannot put it back (its temporary is gone too, or
                       // another of its temporaries is): the list and its temporaries are kept
        Linked,        // a symbolic link (or, `stands`, a folder, a pipe, a device, a socket: nothing
                       // a save puts there) now stands where the list `file` replaces the file
                       // `other` of a set: the list does not replace what it did not write, and is
                       // kept
        Raced,         // another program replaced the files of a set while this one read them, and
                       // no lock keeps it out (DataSetLock)
        ChangedSince,  // another program saved the files after this one read or wrote them: not
                       // replaced unasked
        Damaged,       // the list `file` of a stopped save is damaged (why: `code`, `other` named
                       // twice, `leftOut`, or a line outside the set) and the files of the set
                       // `changed` changed after it was written: they may hold part of its save
        Crossed,       // the file of a set `file` reaches its other file `other` (a link, or
                       // another name of it, `stands`): one file cannot hold both
        Spoiled,       // the temporary `other` of the list `file` of a stopped save no longer holds
                       // what the list records of it (cut short, or other bytes; `code` ENOENT: it is
                       // gone): it is never put in place nor read, and the list is kept; `changed`:
                       // the files of the set that the list already put in place
        ChangedAlone,  // the file `other` of a set changed after the list `file` committed its
                       // replacement while another file of the set still stands as the commit found
                       // it or holds what the list put there: no later save of the set, so the
                       // list is kept; `changed`: the files the list already put in place
        Unread,        // the file or temporary `other` of the list `file` of a stopped save may not
                       // be read by this user, so what it holds cannot be told: the list is kept
                       // for one who may (`owner`, the owner of `other`)
    };
    // What stands where a file of a set is named (Linked: in the place of `other`;
    // Crossed: `file`, a symbolic link or another name of `other`).
    enum class Stands { Link, DanglingLink, Folder, Fifo, Device, Socket, OtherName };
    // Why a commit list is damaged (Damaged; Unfinished with a list `file`).
    enum class ListDamage {
        None,
        Unreadable,   // it cannot be read (`code`), or is larger than any list
        Cut,          // its last line does not end, or a line cannot be read
        Empty,        // it names nothing
        Twice,        // it names the file `other` twice
        LeftOut,      // it does not name the file of the set `other` (`leftOut`)
        Outside,      // a line names a file outside the set
    };
    // What unblocks a set that the list of a stopped save keeps (Mixed, Removed, Linked,
    // Damaged), so that the advice, followed, loses nothing:
    enum class Remedy {
        None,
        MoveAside,        // the user moves what stands in the place of `other` elsewhere: the
                          // next read finishes the save (its file put back)
        ReturnFile,       // the file `other` is gone with what the save committed of it: only a
                          // copy put back in its place brings it back
        Finish,           // the program puts the temporaries `kept` in place, with the user's
                          // answer: the save is finished
        PutAside,         // the program moves the list and `kept` aside (named), with the
                          // user's answer: the files are then read as they stand
        AskWhoMayChange,  // only someone who may change the folder (`owner`, the owner of the
                          // list, or of `ownerOf` where given, or whoever administers it) can do
                          // one of those
        CopyFolder,       // the folder is on a disk that cannot be written (mounted read-only):
                          // nobody can do any of those there; the user copies the folder to a
                          // disk that can be written and settles the save in the copy
    };
    FileError() = default;
    FileError(Kind k, int c, std::string f = {}) : kind(k), code(c), file(std::move(f)) {}
    Kind kind = Kind::None;
    int code = 0;      // the errno of the step that failed (System; also set for the others when known)
    std::string file;  // the list of a stopped save that keeps the files (Unfinished, ForeignSave, Mixed,
                       // Removed, Linked, Damaged); Crossed: the file that reaches the other
    // OthersFile, and Unfinished where such a file stopped it: that file (its owner in `owner`).
    // Unfinished with a list (`file`): a file it names twice, or (`leftOut`) a file of the set
    // it does not name. Mixed: the temporary that is gone, or (`leftOut`) the file the list
    // does not name. Removed, Linked: the file of the set.
    std::string other;
    std::optional<unsigned> owner;
    bool leftOut = false;
    Stands stands = Stands::Link;
    ListDamage damage = ListDamage::None;
    Remedy remedy = Remedy::None;
    // Damaged: the files of the set that hold what only its save put there (every file of
    // the set, beside a list that is never applied: each holds what its save put there);
    // Spoiled: those it already put in place.
    std::vector<std::string> changed;
    std::vector<std::string> unclear;   // Damaged: the files its lines that can be read tell nothing of
    std::vector<std::string> kept;      // the temporaries kept with the list `file`
    std::string ownerOf;                // AskWhoMayChange: the file `owner` owns (none: the list)
};

// Reads a whole regular file as bytes; nothing when it cannot be opened or
// read, or names a folder, a device, a pipe or a socket (which are never
// read, so that a device that never ends or a pipe nobody writes to cannot
// hold the program).
std::optional<std::string> ReadWholeFile(const std::string& path);
// The same, refusing a file of more than `maxBytes` bytes; `error` (when
// given) says why nothing was read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileError* error = nullptr);

// The first `maxBytes` bytes of a regular file (all of a shorter one);
// nothing where it cannot be read or is no regular file.
std::optional<std::string> ReadFileHead(const std::string& path, size_t maxBytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. False when any step failed; the old file is then
// left whole, the temporary file removed and errno names the failure. The
// path is taken as it is: use ResolvePathForWriting first to replace a file
// whose name differs in case.
// - A file that is replaced keeps its permissions; a new file gets those of
//   a new document under the user's umask.
// - A symbolic link is followed: its target is replaced and the link stays.
// - A file that may not be written (no write permission) is refused, and so
//   is anything but a regular file.
// - A file that is replaced keeps its group (where this user may give it)
//   and its access ACL, so that whoever was given rights on it keeps them.
// - Temporary files of the program's making (IsProgramTempOf) that an
//   interrupted save left beside the file (regular files of this user) are
//   removed once the file has been replaced; nothing else is.
bool AtomicWriteFile(const std::string& path, std::string_view bytes);
// True when `entry` is the name of a temporary file of `name` that this
// program, or an earlier version of it, writes ("<name>.tmp" and six
// letters or digits): only for folders that hold nothing but the
// program's own (a staging folder), since a person may choose such a name.
bool IsTempFileOf(std::string_view entry, std::string_view name);
bool AtomicWriteFile(const std::string& path, std::string_view bytes, FileError& error);
// The same, and the file gets the `permissions` given (for example 0600 for
// a file that holds a password), whatever the file it replaces had.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions);
bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions, FileError& error);

// ---- The program's temporary files, and the steps of a replacement ---------------

// True when `entry` (a name without folder) is one of the program's
// temporary files of the file `name`: "<name>.tmp~", twelve letters or
// digits, "-" and a check code of them (platform/staging.h), a name no
// person would choose.
bool IsProgramTempOf(std::string_view entry, std::string_view name);

// What a new file is made with.
struct NewFileRights {
    unsigned createMode = 0666;        // its permissions as created, under the umask
    std::optional<unsigned> mode;      // then given whatever the umask
    // A file whose group and access ACL it then takes ("": none). When the
    // new file gets another owner than `like` had, the previous owner keeps
    // the rights it had as a named entry of the ACL, and so does the
    // previous group where the group cannot be given.
    std::string like;
};

// The single steps of a replacement, so that a test can make one fail or
// stop there. The system's by default.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates `path`, which must not exist, with `rights`, writes `bytes`
    // and flushes them to disk. False with errno set (also when the ACL of
    // `rights.like` cannot be given to it); a file it created is then
    // removed.
    virtual bool WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights);
    virtual bool Rename(const std::string& from, const std::string& to);
    // True also when there was no such file.
    virtual bool Remove(const std::string& path);
    // The access ACL of `path` as the system stores it (empty when the
    // file has none beyond its mode). False with errno set when it cannot be
    // read; ENOTSUP or EOPNOTSUPP: a file system without ACLs, which
    // WriteNew takes as no ACL.
    virtual bool ReadAccessAcl(const std::string& path, std::string& value);
    // Gives the open file `fd` the access ACL `value`. False with errno set.
    virtual bool WriteAccessAcl(int fd, const std::string& value);
    // True when this user may make and remove files in `folder`; false
    // with errno set where not: EROFS where its mount is read-only (a
    // read-only bind mount too, whatever this user's rights), EPERM where
    // the folder is immutable (WriteBlockOf), EACCES where this user lacks
    // the right.
    virtual bool MayWriteIn(const std::string& folder);
    // Reads a whole regular file as ReadRegularFile does: the files of a
    // set, and what a list records of them, are read through here.
    virtual std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error);

    static FileOps& System();
};

// What keeps everyone, whatever his rights, from changing `path` (a file or
// a folder, links followed): its mount is read-only (also a read-only bind
// mount of a writable disk), or it is immutable or append-only. Only an
// administrator can lift either; a copy elsewhere can be written.
enum class WriteBlock { None, ReadOnlyMount, Immutable };
WriteBlock WriteBlockOf(const std::string& path);

// True when `path` is a regular file of this user, not a link: only such a
// file is ever taken for one the program left behind.
bool IsOwnRegularFile(const std::string& path);

// Why this user may not write `path` by itself, as a write of it would be
// refused: a file nobody or this user may not write, anything but a regular
// file, another user's file in a folder with the sticky bit, a folder this
// user may not write (the temporary is made there). Nothing when
// it may be written (or made).
std::optional<FileError> OwnWriteRefusal(const std::string& path);

// The name the system gives the user `uid`, or its number where it has none.
std::string UserNameOf(unsigned uid);

// True when the two paths name the same file: the same existing file (also
// through links), or, when a file does not exist yet, the same path once its
// folders are resolved.
bool SameFile(const std::string& a, const std::string& b);

// The existing file or folder that `path` names, whatever the case of each of
// its components; the exact path wins when it exists. Empty when there is
// none. An empty path gives empty; a relative path stays relative.
std::string FindPathNoCase(const std::string& path);

// `path` with its folders resolved without regard to case and its last
// component as found (any case) or, when there is no such file yet, as given.
// Empty when a folder of it does not exist. For files about to be written.
std::string ResolvePathForWriting(const std::string& path);

// A path taken apart into the four parts the program names files by:
// drive ("C:" or empty), folder (with its trailing separator, may be empty),
// name without extension, and extension (with its dot, may be empty).
// Both '\\' and '/' separate folders.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string ext;
};
PathParts SplitPath(std::string_view path);

// The folder of `path` with its trailing separator ("" when it has none).
std::string ExtractFilePath(std::string_view path);
// The last component of `path` (name and extension).
std::string ExtractFileName(std::string_view path);
// The extension of `path` with its dot, "" when the name has none.
std::string ExtractFileExt(std::string_view path);
// `path` with its extension replaced by `ext` (which carries its dot, or is
// empty to remove it).
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// A Windows-style path with backslashes turned into slashes and a drive
// letter dropped, for use on this system.
std::string ToNativePath(std::string_view path);

} // namespace zw
