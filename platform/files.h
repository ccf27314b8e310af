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
                       // (`other` empty: the list does not name that one)
        Raced,         // another program replaced the files of a set while this one read them, and
                       // no lock keeps it out (DataSetLock)
        ChangedSince,  // another program saved the files after this one read or wrote them: not
                       // replaced unasked
    };
    FileError() = default;
    FileError(Kind k, int c, std::string f = {}) : kind(k), code(c), file(std::move(f)) {}
    Kind kind = Kind::None;
    int code = 0;      // the errno of the step that failed (System; also set for the others when known)
    std::string file;  // the file to remove for the files to be saved and read again (Unfinished, ForeignSave,
                       // Mixed)
    // OthersFile, and Unfinished where such a file stopped it: that file (its owner in `owner`).
    // Unfinished with a list (`file`): a file it names twice. Mixed: the temporary that is gone.
    std::string other;
    std::optional<unsigned> owner;
};

// Reads a whole regular file as bytes; nothing when it cannot be opened or
// read, or names a folder, a device, a pipe or a socket (which are never
// read, so that a device that never ends or a pipe nobody writes to cannot
// hold the program).
std::optional<std::string> ReadWholeFile(const std::string& path);
// The same, refusing a file of more than `maxBytes` bytes; `error` (when
// given) says why nothing was read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileError* error = nullptr);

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

// ---- The program's temporary files, and files replaced together -----------------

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
    // Reads a whole regular file as ReadRegularFile does: the files of a
    // set, and what a list records of them, are read through here.
    virtual std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error);

    static FileOps& System();
};

// What a settle of a set of files met that its user is to be told,
// though the files it leaves are whole.
struct FileSetNote {
    enum class Kind {
        // A stopped replacement (its list `list`) whose temporary `file` of
        // the file `target` is gone, or is not a regular file, before that
        // file was replaced (`file` empty: the list does not name `target`):
        // its other temporaries and its list were removed (`undone`), or,
        // where this user may not change the folder, left; the files stay
        // as they were before it.
        Incomplete,
        // Another user's (`owner`) list that the program refuses (`why`:
        // Unfinished or ForeignSave): it is never applied, and the files
        // are taken as they stand; only that user, or whoever owns the
        // folder, may remove it.
        Refused,
    };
    Kind kind = Kind::Incomplete;
    std::string list;
    std::string file;
    std::string target;
    bool undone = false;
    unsigned owner = 0;
    FileError why;
};

struct FileToWrite {
    std::string path;
    std::string_view bytes;
    std::optional<unsigned> permissions;   // as AtomicWriteFile's `permissions`
};

// Replaces every file of `files` as AtomicWriteFile does one, so that all
// of them are replaced or none: each is written whole to a temporary file;
// then (for more than one) a list of the temporaries is put in place beside
// the first file in one rename, which commits the replacement; then the
// temporaries are renamed over their files and the list removed. False when
// a step failed (`error`, and in `*failed` the index of the file it
// concerned): before the commit nothing was replaced and the temporaries
// are gone; after it, a file that could not be renamed is left to the next
// SettleFileSet, which finishes the replacement. What an earlier
// replacement of the same files left is settled first; when that cannot be
// finished, nothing is written (FileError::Kind::Unfinished).
//
// The list ("<first file>.lista~" and a marked name like a temporary's)
// names each temporary by its name alone when it lies in the list's
// folder (the usual case: a data file and the settings file beside it),
// so that the folder reached by any path, by a link, or copied whole is
// settled the same way; a temporary in another folder (a file that is a
// link into it) is named by its whole path. Beside each temporary it
// records what the file it replaces held at the commit (its size and a
// digest of its bytes, or that there was none), so that a list is never
// replayed over a file that changed since. The caller holds the set's
// lock (DataSetLock), so that nobody else's live temporaries are taken
// for left over.
//
// The temporaries and lists of any user count: a save that another user's
// program stopped is finished by whoever may write the folder.
//
// A list is applied whole or not at all. Beside what each file held at the
// commit it records what the temporary holds, so that a temporary gone
// tells whether it was put in place: one that is gone, or is not a regular
// file, before its file was replaced undoes the lines not yet done (the
// files stay as the list found them; a FileSetNote says so); where a file
// of the list is already replaced the set cannot be made whole, and the
// list is left as it is (FileError::Kind::Mixed). A replacement goes on
// over such a list (it makes the set whole), and over another user's list
// that is never applied (a FileSetNote).
//
// In a folder with the sticky bit, a file of another user that is not the
// folder's owner's either is never replaced (FileError::Kind::OthersFile):
// the rename would be refused once part of the set was replaced.
bool ReplaceFileSet(const std::vector<FileToWrite>& files, FileError& error, size_t* failed = nullptr,
                    FileOps& ops = FileOps::System(), std::vector<FileSetNote>* notes = nullptr);

// Settles what an interrupted ReplaceFileSet of the files `paths` (the
// first one as there; empty paths ignored) left: a committed replacement is
// finished, and then the program's temporary files of each are removed. A
// list is applied whole or not at all, and removed only once every file it
// names is finished or undone:
// - a list of this user's may name, beside files of `paths`, a file of its
//   own folder; one of another user's only files of `paths` (a list that
//   names anything else is left as it is, and so is a line naming a file in
//   another folder that `paths` does not hold);
// - a list whose files changed after its commit (another save came
//   between) is undone: its temporaries left are removed, the later save's
//   files kept;
// - a list whose temporary is gone (or is not a regular file) before its
//   file was replaced is undone, the files kept as they were (a
//   FileSetNote); so is one that does not name a file of `paths` that is
//   there (a save names every file it replaces). Where a file of it was
//   replaced already, the set cannot be made whole: it is left as it is
//   and nothing more is changed (FileError::Kind::Mixed);
// - a list that cannot be read, names what it may not or names a file
//   twice is never applied; nor is, in a folder with the sticky bit, a list
//   of another user's that would move that user's file over a file he does
//   not own (which he could not do himself). One of this user's blocks the
//   set, to be removed by him; one of another user's is left as it is, and
//   so are the temporaries it names, and the files are taken as they stand
//   (a FileSetNote), unless part of it was done (Mixed).
// A list left by an earlier version of the program ("<first
// file>.tmp-commit", whole paths of temporaries "<name>.tmp" and six
// letters or digits) is finished too when it is one and this user's; a
// file of that name that is not is left alone. Each file of the set is
// read and digested at most once. False when a committed replacement could
// not be finished (its files are then left as they are, for a later try:
// see CommittedFilesOf; `error`, when given, says why and names the list to
// remove where that is what blocks); `notes` (when given) gets what the
// user is to be told. The caller holds the set's lock.
bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops = FileOps::System(),
                   FileError* error = nullptr, std::vector<FileSetNote>* notes = nullptr);

// For a set whose committed replacement cannot be finished now (a folder
// this user may only read): the file that holds what each of `paths` is
// committed to, the temporary its list names where that is still there,
// else the file itself, so that a read sees the files of one replacement
// (a list whose files changed since its commit: the files themselves).
// Nothing when a list is there but cannot be read or would not be applied
// (SettleFileSet); `midway` (when given) then names the files of the set
// and `error` why.
// A list whose temporary is gone before anything of it was done gives the
// files themselves (a FileSetNote), one of another user's that is never
// applied too; one whose temporary is gone after part of it was done gives
// nothing (Mixed).
std::optional<std::vector<std::string>> CommittedFilesOf(const std::vector<std::string>& paths,
                                                         std::vector<std::string>* midway = nullptr,
                                                         FileError* error = nullptr,
                                                         std::vector<FileSetNote>* notes = nullptr);

// How the files `paths` stand: each one's identity and times, and the
// program's temporaries and commit lists beside them. Two stamps equal
// when nothing of the set was replaced, made or removed between them, so
// that a reader without a lock tells a set that another program replaced
// while it read.
std::string FileSetStamp(const std::vector<std::string>& paths);

// The program's temporary files of `path` and the commit lists beside it,
// as they are now, whoever's they are.
std::vector<std::string> ProgramTempsOf(const std::string& path);

// True when `path` is a regular file of this user, not a link: only such a
// file is ever taken for one the program left behind.
bool IsOwnRegularFile(const std::string& path);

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
