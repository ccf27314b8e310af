#pragma once

// Sets of files replaced together (a data file and its settings file): all
// of them or none, committed by a list of the temporaries that replace
// them, settled after a stop, and read as committed where they cannot be
// settled now.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
        // A list (of `owner`) that is never applied (`why`: Damaged, its
        // damage, where no file of the set changed since it was written;
        // ForeignSave): the files are taken as they stand, and the list and
        // its temporaries (`why.kept`) stay.
        Refused,
        // A stopped replacement (its list `list`, of `owner`) every file of
        // which another save replaced after its commit: undone, its
        // temporaries and its list moved aside (`moved`, from and to), never
        // deleted.
        Superseded,
        // A stopped replacement (its list `list`) moved aside with the
        // user's answer: each file moved (`moved`, from and to).
        Aside,
        // The files of the set are read as they stand though they may be of
        // two saves, or (`target`: a file of the set that is gone) the
        // first without the others: a stopped replacement was moved aside
        // with a user's answer (`file`: the mark that says so; `list`: its
        // list as moved aside, while it stands there), and no whole save of
        // the set came since. A mark that cannot be read or checked names
        // neither `list` nor `target`.
        TwoSaves,
        // This replacement committed (its list `list`) and then could not
        // put its temporary `file` over the file `target` (`why`: the
        // cause, `why.kept`: every temporary still to be put in place):
        // the set holds this save for every reader, who reads those
        // temporaries in place of their files, and the next one who may
        // change the folder finishes it.
        Committed,
        // A file in the place of `target` that no save wrote (not of its
        // kind) was kept under the aside name `file` before this save
        // replaced it.
        KeptAside,
    };
    Kind kind = Kind::Incomplete;
    std::string list;
    std::string file;
    std::string target;
    bool undone = false;
    bool finished = false;
    // Aside: the list (the last of `moved`) keeps a name that tells every
    // reader the files may be of two saves: it is their record, still read.
    bool record = false;
    unsigned owner = 0;
    FileError why;
    std::vector<std::pair<std::string, std::string>> moved;
};

struct FileToWrite {
    FileToWrite(std::string p, std::string_view b, std::optional<unsigned> mode = {},
                std::optional<uint64_t> atMost = {})
        : path(std::move(p)), bytes(b), permissions(mode), largest(atMost)
    {
    }
    std::string path;
    std::string_view bytes;
    std::optional<unsigned> permissions;   // as AtomicWriteFile's `permissions`
    // The largest a file of its kind can be: a larger one in its place is
    // recorded by its size alone, never read (none: any size a record is
    // made of).
    std::optional<uint64_t> largest;
};

// Replaces every file of `files` as AtomicWriteFile does one, so that all
// of them are replaced or none: each is written whole to a temporary file;
// then (for more than one) a list of the temporaries is put in place beside
// the first file in one rename, which commits the replacement; then the
// temporaries are renamed over their files and the list removed. False when
// a step failed (`error`, and in `*failed` the index of the file it
// concerned): before the commit nothing was replaced and the temporaries
// are gone. After it, a first file that could not be renamed undoes the
// replacement where its list can be taken back; otherwise the set holds it
// for every reader: true, with a FileSetNote::Kind::Committed in `notes`
// naming what is left to the next SettleFileSet, which finishes it. What an earlier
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
// A list is applied whole or not at all, by one decision for every road
// (platform/stopped_saves.h): beside what each file held at the commit it
// records what the temporary holds, so that a temporary gone tells whether
// it was put in place; a file of the set gone after the commit is no later
// save (no save removes one), and its temporary is put back in its place; a
// list that cannot be finished is kept whole with its temporaries
// (FileError::Kind::Mixed, Removed, Linked, Damaged), each carrying what
// unblocks the set (FileError::Remedy). A replacement goes on over a kept
// list (it makes the set whole), but not where something no save puts
// there (a link put after the commit, a folder, a pipe, a device) stands in
// a file's place (FileError::Kind::Linked: it would write through it or
// over it), nor where a file of the set reaches another of it
// (FileError::Kind::Crossed).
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
// first one as there; empty paths ignored) left, list by list, as the
// decision says (platform/stopped_saves.h): finished, undone, kept (nothing
// of it changed), or left while the files are read as they stand; then the
// program's temporaries of each file that no list left in place holds are
// removed. Nothing outside the files of `paths`, their temporaries and
// their lists is ever changed. False when a list is kept, a committed
// replacement could not be finished (its files are then left as they are,
// for a later try: see CommittedFilesOf), or a file of the set reaches
// another (Crossed); `error`, when given, says why (the first list kept,
// with its remedy); `kept` (when given) gets every list kept, and every
// damaged list beside which the files are read as they stand (no write of
// part of the set may come beside one: a save asks about it, and moves it
// aside once the set is whole); `notes`
// (when given) gets what the user is to be told. The caller holds the set's
// lock.
bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops = FileOps::System(),
                   FileError* error = nullptr, std::vector<FileSetNote>* notes = nullptr,
                   std::vector<FileError>* kept = nullptr);

// For a reader who changes nothing (a folder this user may only read, or
// another program reads too): the file that holds what each of `paths` is
// committed to, the temporary its list names where that is still there,
// else the file itself, so that a read sees the files of one replacement,
// by the same decision as SettleFileSet. Nothing when a list keeps the set
// (or a file of it reaches another); `midway` (when given) then names the
// files of the set and `error` why, with its remedy.
std::optional<std::vector<std::string>> CommittedFilesOf(const std::vector<std::string>& paths,
                                                         std::vector<std::string>* midway = nullptr,
                                                         FileError* error = nullptr,
                                                         std::vector<FileSetNote>* notes = nullptr);

// Does, with the user's answer, the remedy (Finish or PutAside) of the list
// `list` that keeps the set `paths` (as SettleFileSet's `kept` says): the
// temporaries that finish its save put in place and the list removed, or
// the list and its temporaries moved aside under names the program never
// clears (a FileSetNote names them); where the files it leaves may be of
// two saves, a mark beside them first says so to every later reader
// (TwoSavesNotes) until a whole save of the set. Finish is done only while
// the decision still says so. True when done, or when the list is gone meanwhile;
// `error` says why not. The caller holds the set's lock for writing.
// `largest` gives, for each of `paths`, the largest a file of its kind can
// be (as FileToWrite's): a larger one is marked by its size alone.
bool ResolveStoppedSave(const std::vector<std::string>& paths, const std::string& list, FileError::Remedy remedy,
                        FileError& error, std::vector<FileSetNote>* notes = nullptr,
                        FileOps& ops = FileOps::System(), const std::vector<uint64_t>& largest = {});

// What every reader of the set `paths` is told while its files stand as a
// stopped replacement moved aside with a user's answer left them, of two
// saves or the first without the others (FileSetNote::Kind::TwoSaves), as
// the mark written then records them, whatever became of what was moved
// aside: nothing once the files changed since, or a whole save of the set
// (or the finish of a stopped one) removed the mark. A mark that cannot be
// read or checked is told until then. The list moved aside with that
// answer warns as well (`file` and `list` name it), mark or none, while the
// files hold part of its save or its records cannot be checked, until a
// whole save moves it to a plain aside name; and so does anything but a
// regular file in a mark's name while such a list stands.
std::vector<FileSetNote> TwoSavesNotes(const std::vector<std::string>& paths);

// Why the set `paths` cannot be read nor written: a file of it reaches
// another of it (FileError::Kind::Crossed): named by the file to move
// aside (a symbolic link, where one is; else never the first file), with
// what unblocks the set (FileError::Remedy::MoveAside, or AskWhoMayChange
// where this user may not move it). Nothing when none does.
std::optional<FileError> CrossedFiles(const std::vector<std::string>& paths);
// The refusal `crossed` of two names of one file named by the name `move`
// (one of its two names) instead, with what unblocks the set as this user
// can do it: for a caller who tells by what the file holds which of its
// names is not what it should be.
FileError CrossedNamedBy(const FileError& crossed, const std::string& move);

// Keeps what stands at `path` (a regular file, links followed) under an
// aside name beside it (IsAsideName: never cleared), sharing its bytes (a
// second name of it, or a copy where the file system has none), before a
// save replaces a file that is no save's. The name given; empty (errno)
// where it could not be kept.
std::string KeepAside(const std::string& path);

// True for the name of a stopped save's temporary or list moved aside, and
// of the mark that the files of a set are of two saves.
bool IsAsideName(std::string_view entry);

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
