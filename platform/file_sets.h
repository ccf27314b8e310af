#pragma once

// Sets of files replaced together (a data file and its settings file): all
// of them or none, committed by a list of the temporaries that replace
// them, settled after a stop, and read as committed where they cannot be
// settled now.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zw {

// What a settle of a set of files met that its user is to be told,
// though the files it leaves are whole.
struct FileSetNote {
    enum class Kind {
        // A stopped replacement (its list `list`) whose temporary `file` of
        // the file `target` is gone, or is not a regular file, before that
        // file was replaced: its other temporaries and its list were
        // removed (`undone`), or, where this user may not change the
        // folder, left; the files stay as they were before it.
        Incomplete,
        // A stopped replacement (its list `list`) whose file `target` was
        // removed after its commit: its temporary `file` was put in that
        // file's place and the replacement finished (`finished`), or,
        // where the set may not be changed now, is read in its place and
        // left with its list.
        Restored,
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
    bool finished = false;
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
// list is left as it is (FileError::Kind::Mixed). A file of the set that
// is gone after the commit is no later save (no save removes one): its
// temporary is put back in its place (a FileSetNote says so), or, where
// that temporary is gone too, the list is kept whole
// (FileError::Kind::Removed). A symbolic link put where the list replaces
// a file is never replaced: the list is kept (FileError::Kind::Linked)
// while the file the link names holds what the commit found there. A
// replacement goes on over such lists (it makes the set whole), and over
// another user's list that is never applied (a FileSetNote).
//
// The lists of a set are looked for beside its first file, links followed,
// and, where a link stands in the place the set names it by, beside that
// place under the name it has there: whatever stands in a file's place,
// the list of a save made before it was put there is found.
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
//   FileSetNote). Where a file of it was replaced already, the set cannot
//   be made whole: it is left as it is and nothing more is changed
//   (FileError::Kind::Mixed);
// - a file of the list removed after its commit is put back from its
//   temporary (a FileSetNote); where that cannot be (its temporary gone
//   too) the list is kept, nothing of it changed (FileError::Kind::Removed),
//   and so it is where a symbolic link stands in a file's place
//   (FileError::Kind::Linked);
// - a list that cannot be read, names what it may not, names a file twice
//   or does not name a file of `paths` that is there (a save names every
//   file it replaces: FileError::leftOut) is never applied; nor is, in a
//   folder with the sticky bit, a list
//   of another user's that would move that user's file over a file he does
//   not own (which he could not do himself). One of this user's blocks the
//   set, to be removed by him; one of another user's is left as it is, and
//   so are the temporaries it names, and the files are taken as they stand
//   (a FileSetNote), unless part of it was done (Mixed; a file it leaves
//   out counts as put in place where it changed since the save wrote its
//   temporaries, else as not).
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
// nothing (Mixed), and so does one that SettleFileSet keeps whole (Removed,
// Linked). A file of the set removed after the commit is read from its
// temporary (a FileSetNote).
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

} // namespace zw
