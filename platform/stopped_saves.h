#pragma once

// A save of a set of files (a data file and its settings file) that stopped
// midway leaves its commit list and temporaries beside the files. This is
// how such a list is read, how it and each file of the set stand, and the
// one decision of what to do with it, which every road that meets one (a
// read, a save, a change of the settings alone, a saved state, the backup,
// the store's copy, the merge) takes through platform/file_sets.h. For
// file_sets.cpp alone.
//
// The decision, from the list (whole or damaged), what stands in each
// file's place and who reads. What a file holds is told by its bytes
// against the sizes and digests the list records, never by a change time
// (chmod, chown, touch, a new hard link or a copy of the folder move it
// and change no byte):
// - A list carries a digest of its own bytes (its seal, the last line): a
//   list with any byte altered, cut or added, or none (an earlier
//   version's), is damaged, and so is one that cannot be read, names a
//   file twice, leaves one out or names one outside the set. A damaged
//   list is never applied, nor undone line by line. Its lines that can be
//   read tell what each file holds: what the save put there, what it
//   replaced, or something else. Where no file holds what only that save
//   put there, or every file holds what it put, the files are one save's:
//   read as they stand and the user told; where some file holds what it
//   put and another does not, or a file's lines cannot tell, it is kept
//   with its temporaries, each named, and the user asked: its save is
//   finished with his answer where a temporary named by a line, holding
//   what that line records, tells what to put in each file that lacks it.
// - Nothing a program never puts in a file's place (a symbolic link the
//   list did not write through, a folder, a pipe, a device, a socket) is
//   taken for a later save: the list is kept and what stands there named.
// - What this user may not read (a file or a temporary private to its
//   owner) tells nothing: the list is kept for one who may read it, named,
//   never taken for cut or changed nor offered to be put aside.
// - A whole list every file of which changed after its commit (a later
//   save replaced the set) is undone, its temporaries and the list moved
//   aside, never deleted. One changed file is no later save: where another
//   file still stands as the commit found it, or holds what the save put
//   there, the list is kept and the user asked, as for a damaged list that
//   part of the files hold; a reader who may not change the folder reads
//   the files as they stand, told that they may be of two saves. One whose
//   temporary is gone before anything of it was done is
//   kept (undoing it would delete what its other temporaries hold), the
//   files read as they were by a reader who changes nothing; one that put
//   part of its files in place and lost the rest, or lost a file after its
//   commit, is kept.
// - A temporary is put in place, or read in place of its file, only where
//   its bytes are what the list records: one cut or changed keeps the list.
// - A whole list otherwise is finished (a removed file put back from its
//   temporary), or, for a reader who may not change the folder, read in
//   place of the files.
// - Another user's list that its owner could not apply himself (a folder
//   with the sticky bit) is never applied: the files are read as they
//   stand, unless part of it was done.
// - A list beside files on a disk mounted read-only can be settled by
//   nobody there: where the files can be read as they stand (nothing to
//   put back nor to move away first) they are, told that they may be of
//   two saves, and the advice is to copy the folder to a disk that can be
//   written and settle the save in the copy (FileError::Remedy::CopyFolder).
// Every kept list carries what unblocks the set (FileError::Remedy), which
// the reader it is given to can do, so that a refusal's advice, followed,
// loses nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/replace_steps.h"

namespace zw::stopped_saves {

using replace_steps::Target;

// ---- What a list records of a file -------------------------------------------------

// What a commit list records of the file a temporary replaces (its size and
// a digest of its bytes, or that there was none) and of the temporary
// itself. A copy of the folder keeps both; another save of the file changes
// them.
struct ReplacedFile {
    bool exists = false;
    uint64_t size = 0;
    uint64_t digest = 0;
    // False for a file told by its size alone, whose bytes were not read (no
    // record of that size was to be compared with it): it equals no record,
    // not even one made by its size alone (another file of that size).
    bool digested = true;
    bool operator==(const ReplacedFile& o) const
    {
        if (!exists || !o.exists)
            return exists == o.exists;
        return digested && o.digested && size == o.size && digest == o.digest;
    }
};

ReplacedFile RecordOf(std::string_view bytes);
// "-" for no file, else "<size>:<digest in 16 hex digits>", or "<size>:?"
// for a file told by its size alone.
std::string RecordText(const ReplacedFile& r);
// The record a RecordText wrote; nothing when `text` is none.
std::optional<ReplacedFile> RecordFromText(std::string_view text);
// The seal of a commit list whose lines are `body`: its last line, a tab
// and the record of every byte before it, so that a list with any byte
// altered, cut or added reads as damaged.
std::string ListSeal(std::string_view body);
// The bytes of a sealed text before its seal; nothing where its last line
// is not the seal of them.
std::optional<std::string_view> SealedBody(std::string_view text);
// What `path` holds now, its size first: its bytes are read (through
// `ops`, never more than its size) only to be compared with `against`
// where that records a file of its size, or, with no `against`, up to
// kRecordLimit; a file not read is told by its size alone (`digested`
// false). Nothing when that cannot be told: a file this user may not read,
// no regular file, one that changes while it is read, or one to be
// digested that is larger than kRecordLimit.
std::optional<ReplacedFile> ReplacedFileOf(const std::string& path, FileOps& ops,
                                           const std::optional<ReplacedFile>& against = std::nullopt);

// What the files a settle looks at hold, each read and digested once while
// the settle does not replace it. A file is read only where a record of its
// size is to be compared with it (Want), so that a file of another size,
// however large, costs no read.
class Records {
public:
    explicit Records(FileOps& ops) : ops_(ops) {}
    FileOps& ops() { return ops_; }
    // A record that files are to be compared with.
    void Want(const std::optional<ReplacedFile>& record);
    std::optional<ReplacedFile> Of(const std::string& path);
    // What `path` holds, digested whatever records are wanted, for a record
    // written of it: a file larger than `largest` (the largest a file of
    // its kind can be; at most kRecordLimit) is told by its size alone,
    // never read.
    std::optional<ReplacedFile> Whole(const std::string& path, uint64_t largest);
    // `path` now holds `now` (nothing: to be read again when asked).
    void Replaced(const std::string& path, const std::optional<ReplacedFile>& now);

private:
    std::optional<ReplacedFile> Read(const std::string& path, uint64_t whole);
    FileOps& ops_;
    std::set<uint64_t> wanted_;
    std::map<std::string, std::optional<ReplacedFile>> known_;
};

// ---- The set and its lists -----------------------------------------------------------

// The file `path` names, by where it is (links followed) and by its place.
Target NamedTarget(const std::string& path);
// The files of a set as they are on disk (links followed); empty paths are
// left out.
std::vector<Target> SetTargets(const std::vector<std::string>& paths);
// Where a file of a set has its temporaries and commit lists, as folder and
// name: beside the file itself, and, where a link stands in the place the
// set names it by, beside that place too.
std::vector<std::pair<std::string, std::string>> PlacesOf(const Target& t);

// One file of a committed replacement: the temporary that holds its new
// bytes (gone once renamed), the file it replaces, what that file held at
// the commit and what the temporary holds (nothing: not recorded, by an
// earlier version), and which file of the set it is (npos: none).
struct Committed {
    std::string temp;
    std::string target;
    std::optional<ReplacedFile> replaced;
    std::optional<ReplacedFile> becomes;
    size_t file = std::string::npos;
};

// A commit list beside the first file of a set.
struct ListFile {
    std::string path;
    bool old = false;   // an earlier version's
};

// The commit lists of the set whose first file is `first`: the program's,
// of any user, in name order, then one an earlier version left (this
// user's); beside the file itself first.
std::vector<ListFile> CommitLists(const Target& first);

// ---- What stands in a file's place ------------------------------------------------

// What stands where a file of the set is named (a link not followed).
enum class Stands { File, Nothing, Link, Folder, Fifo, Device, Socket };
Stands StandingAt(const std::string& place);
// What a link at `place` reaches at its end (File for a regular file,
// Nothing for none: a dangling link).
Stands StandingThrough(const std::string& place);
FileError::Stands AsErrorStands(Stands s);

// Where a line of a committed list stands:
//   Todo     its temporary is there, its file as the commit found it;
//   Done     its temporary is gone and its file holds what the temporary
//            held (put in place);
//   Gone     its temporary is gone (or is not a regular file), its file as
//            the commit found it: it can no longer be put in place;
//   Changed  its file, a regular file, changed after the commit (another
//            save came between);
//   Removed  its temporary is there and its file, there at the commit, is
//            gone: no save removes a file of a set, so this is no later
//            save, and the temporary is to be put in its place;
//   Lost     its temporary and its file are both gone, the file there at
//            the commit: what the list committed of it is gone;
//   Foreign  what stands where it puts its file is nothing a save puts
//            there: a symbolic link that the list did not write through,
//            where its temporary is still to be put or which holds other
//            bytes than the list's; a folder, a pipe, a device, a socket,
//            or a link to one or to nothing;
//   Spoiled  its temporary is there (its file as the commit found it, or
//            removed) but no longer holds what the list records of it (cut
//            short, or other bytes): it is never put in place nor read;
//   Unread   its file or its temporary is one this user may not read: what
//            it holds cannot be told (never taken for cut or changed).
enum class Line { Todo, Done, Gone, Changed, Removed, Lost, Foreign, Spoiled, Unread };

// What unblocks a set kept by what stands at `place` (a link, a folder, a
// pipe, another name of its other file): moving it to another folder where
// this user may (FileError::Remedy::MoveAside), else asking its owner
// (AskWhoMayChange, `owner` and `ownerOf`).
void MoveAsideOrAsk(FileError& why, const std::string& place);

// ---- A list as it stands ------------------------------------------------------------

struct ListState {
    ListFile list;
    std::vector<Committed> entries;   // the lines read (of a damaged list: those that could be)
    std::vector<Line> lines;          // one for each entry, for a whole list
    bool skip = false;                // none of the program's (a person's file), or gone meanwhile
    bool foreign = false;             // another user's
    unsigned owner = 0;
    // Why it is damaged (FileError::Kind::Damaged, its cause): nothing for
    // a whole list.
    std::optional<FileError> damage;
    // A damaged list, as its lines that can be read tell of each file of
    // the set (by the place the set names it by): those that hold what
    // only its save put there (`changedFiles`), those that hold something
    // else than what it put (`unputFiles`), and those its lines cannot
    // tell of (`unclearFiles`: no line that can be read names the file
    // with what its save put there, or the file cannot be read).
    std::vector<std::string> changedFiles, unputFiles, unclearFiles;
    // Of `unputFiles`, those that hold neither what the commit found there
    // nor what its save put (a copy put back, a file written since): where
    // another file still holds what the commit found, no later save
    // replaced the set, and the files may be of two saves.
    std::vector<std::string> strayFiles;
    // A damaged list: the files of the set that are gone (their places
    // empty), by index and place; no save removes one, so they are no
    // later save.
    std::vector<std::pair<size_t, std::string>> missing;
    // A damaged list whose records tell what its files held and hold: not
    // one with a byte altered (its seal not of its bytes), which could make
    // a file put in place look replaced since.
    bool recordsTold = true;
    // A damaged list: for each file that lacks what its save put there, the
    // temporary that holds it, where one can be told (named by every line
    // of the list that names the file and can be read, holding what they
    // record, the file holding what they say it replaced, or gone): the
    // save can then be finished with the user's answer.
    std::vector<std::pair<std::string, std::string>> finishing;   // temporary, file
    // The place of a file of the set where something stands that no save
    // puts there, and what.
    std::string foreignPlace;
    Stands foreignStands = Stands::File;
    // The first file or temporary that the decision needs to read and
    // this user may not: only one who may read it can settle the list.
    std::string unread;
    // Another user's list that the folder's sticky bit would keep its owner
    // from applying (he could not move his temporary over a file not his);
    // a damaged one: from replacing any file of the set.
    bool ownerCouldNot = false;
    // This user cannot put a temporary of it in place (a file of another
    // user in a folder with the sticky bit): the file and its owner.
    std::optional<FileError> keptFromThisUser;
    // This user may change the list's folder, and may move the list and
    // its temporaries.
    bool folderWritable = true;
    bool mayMove = true;
    // The list's folder cannot be written because its disk is mounted
    // read-only: nobody can settle the list there.
    bool readOnlyDisk = false;
    // Every temporary it left, as they stand: named by its lines, and, for
    // a damaged list, every temporary of the program's of a file that no
    // line of it that can be read names (it cannot tell which is its own).
    std::vector<std::string> temps;

    bool Any(Line state) const;
    const Committed* First(Line state) const;
};

// Reads the list `list` beside the set `targets` and looks at how it and
// each file of the set stand.
void Examine(const ListFile& list, const std::vector<Target>& targets, Records& records, ListState& state);

// Whether the list `aside` of a stopped save, moved aside with a user's
// answer beside the set `targets`, says that the files may be of two saves:
// some file holds what only its save put there while another does not, or
// its records cannot be read or trusted (it cannot be checked: `checked`
// false). `without` (checked): a file of the set, other than the first,
// that is gone though its line records it there at the commit.
bool AsideListWarns(const std::string& aside, const std::vector<Target>& targets, Records& records, bool& checked,
                    std::string& without);

// ---- The decision ----------------------------------------------------------------------

// Who reads: one who may change the folder, or one who may only read it
// (or reads where another program reads too, and must change nothing).
enum class Reader { MayChange, ReadOnly };

enum class Action {
    Finish,          // its temporaries put in place (a removed file put back), the list removed
    Undo,            // its temporaries and the list moved aside: the files stand as they are
    ReadAsItStands,  // nothing changed: the files are read as they stand
    ReadCommitted,   // nothing changed: its temporaries are read in place of the files
    Keep,            // nothing changed and nothing read: the list keeps the set (`why`)
};

// What the user is told of a list that was not kept.
enum class Told {
    Nothing,
    Restored,     // a removed file put back (or read from its temporary)
    Incomplete,   // a temporary gone before anything was done: undone, or left
    Superseded,   // a later save replaced every file: undone
    Refused,      // never applied (damaged, its owner could not, or a file changed alone and
                  // this user may not change the folder): the files as they stand
};

struct Decision {
    Action action = Action::Finish;
    Told told = Told::Nothing;
    FileError why;   // Keep: why, with its remedy; Refused: why it is never applied
};

Decision Decide(const ListState& state, Reader reader);

} // namespace zw::stopped_saves
