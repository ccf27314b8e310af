#include "platform/file_sets.h"

#include "platform/replace_steps.h"
#include "platform/staging.h"
#include "platform/stopped_saves.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace fs = std::filesystem;

using namespace replace_steps;
using namespace stopped_saves;

namespace {

// The temporaries of a list that is left in place, by name: nothing of
// it is removed.
void Keep(const ListState& state, std::set<std::string>& kept)
{
    for (const Committed& c : state.entries)
        kept.insert(NameOfPath(c.temp));
    for (const std::string& temp : state.temps)
        kept.insert(NameOfPath(temp));
}

// The temporaries of the lines of `state` still to be put in place from
// the line `from` on, and then its list, removed: true when all went.
bool Undo(const ListState& state, size_t from, FileOps& ops)
{
    bool all = true;
    for (size_t i = from; i < state.lines.size(); ++i) {
        if (state.lines[i] == Line::Todo)
            all = ops.Remove(state.entries[i].temp) && all;
    }
    return ops.Remove(state.list.path) && all;
}

FileSetNote NoteOf(FileSetNote::Kind kind, const ListState& state)
{
    FileSetNote note;
    note.kind = kind;
    note.list = state.list.path;
    note.owner = state.owner;
    return note;
}

FileSetNote IncompleteNote(const ListState& state, const Committed& missing, bool undone)
{
    FileSetNote note = NoteOf(FileSetNote::Kind::Incomplete, state);
    note.file = missing.temp;
    note.target = missing.target;
    note.undone = undone;
    return note;
}

// A file of the set removed after the commit, its temporary `c` put back
// in its place (`finished`: the list is done) or, where the set cannot be
// changed now, read in its place.
FileSetNote RestoredNote(const ListState& state, const Committed& c, bool finished)
{
    FileSetNote note = NoteOf(FileSetNote::Kind::Restored, state);
    note.file = c.temp;
    note.target = c.target;
    note.finished = finished;
    return note;
}

FileSetNote RefusedNote(const ListState& state, const FileError& why)
{
    FileSetNote note = NoteOf(FileSetNote::Kind::Refused, state);
    note.why = why;
    return note;
}

// What a settle of a set left: why it could not be finished (`blocks`),
// the lists it kept because the set cannot be made whole by them (nothing
// of them changed), the temporaries of lists left in place, by name, and
// what the user is to be told.
struct Settled {
    FileError blocks;
    std::vector<FileError> keptLists;
    // Damaged lists never applied while the files are read as they stand:
    // no write of part of the set may come beside them (the files would
    // then seem to hold part of their save), and a save asks about them.
    std::vector<FileError> unapplied;
    std::set<std::string> kept;
    std::vector<FileSetNote> notes;
    // The marks that the files are of two saves: removed once a list
    // finished makes them one save's, before that list goes.
    std::vector<std::string> marks;
    // A list finished: the set is one save's.
    bool wholeSave = false;
};

std::vector<std::string> TwoSavesMarks(const Target& first);
void EndTwoSaves(const std::vector<Target>& targets, FileOps& ops);

// Puts the temporaries of a whole list in place, in the order of the list,
// and removes the list (Action::Finish). Stopped at the first rename that
// fails, so that no later file is replaced before it.
void Finish(ListState& state, FileOps& ops, Records& records, Settled& out, bool& finished)
{
    auto block = [&](FileError e) {
        if (out.blocks.kind == FileError::Kind::None)
            out.blocks = std::move(e);
        finished = false;
    };
    bool done = state.Any(Line::Done), stopped = false;
    int code = 0;
    FileError cause;
    for (size_t i = 0; i < state.lines.size() && !stopped && code == 0; ++i) {
        if (state.lines[i] != Line::Todo && state.lines[i] != Line::Removed)
            continue;
        const Committed& c = state.entries[i];
        if (ops.Rename(c.temp, c.target)) {
            records.Replaced(c.target, c.becomes);
            if (state.lines[i] == Line::Removed)
                out.notes.push_back(RestoredNote(state, c, true));
            done = true;
            continue;
        }
        const int e = errno != 0 ? errno : EIO;
        if (e == ENOENT && !RegularFile(c.temp)) {
            // Taken away meanwhile (where no lock keeps other programs
            // out): put in place by another, or gone.
            records.Replaced(c.target, std::nullopt);
            const std::optional<ReplacedFile> now = records.Of(c.target);
            if (c.becomes && now == c.becomes) {
                state.lines[i] = Line::Done;
                done = true;
                continue;
            }
            stopped = true;
            if (!done) {
                out.notes.push_back(IncompleteNote(state, c, Undo(state, i + 1, ops)));
            } else {
                FileError mixed{FileError::Kind::Mixed, ENOENT, state.list.path};
                mixed.other = c.temp;
                mixed.owner = state.owner;
                mixed.remedy = FileError::Remedy::PutAside;
                out.keptLists.push_back(std::move(mixed));
                Keep(state, out.kept);
                finished = false;
            }
            break;
        }
        code = e;
        FailedRename(cause, c.temp, e, c.target);
    }
    if (!stopped && code == 0) {
        SyncFolder(FolderOfPath(state.list.path));
        for (const std::string& mark : out.marks)
            ops.Remove(mark);
        out.marks.clear();
        out.wholeSave = true;
        if (!ops.Remove(state.list.path))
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

std::string AsideName(const std::string& path);

// Moves the temporaries of the list of `state`, then the list (as
// `asideList`, where given), to their aside names, each named in `note`:
// a stop between leaves the list beside what it still names (never
// temporaries without their list, which a settle would clear). False
// (errno) at the first that could not be moved.
bool MoveAside(const ListState& state, FileOps& ops, FileSetNote& note, const std::string& asideList)
{
    std::vector<std::string> moving = state.temps;
    moving.push_back(state.list.path);
    for (size_t i = 0; i < moving.size(); ++i) {
        const std::string to = i + 1 == moving.size() && !asideList.empty() ? asideList : AsideName(moving[i]);
        if (!ops.Rename(moving[i], to))
            return false;
        note.moved.emplace_back(moving[i], to);
    }
    SyncFolder(FolderOfPath(state.list.path));
    return true;
}

// Settles every stopped replacement of the set `targets` by its decision
// (stopped_saves.h Decide): finished, undone, kept or left, then removes
// the program's temporaries of its files that no kept list holds. False
// when a list is kept, a file not renamed, or a list not removed: the rest
// is then left for a later try.
bool SettleTargets(const std::vector<Target>& targets, FileOps& ops, Records& records, Settled& out)
{
    out = {};
    if (targets.empty())
        return true;
    out.marks = TwoSavesMarks(targets.front());
    std::vector<std::pair<std::string, std::string>> files;   // folder and name of each file to clear
    for (const Target& t : targets) {
        for (const auto& place : PlacesOf(t))
            files.push_back(place);
    }
    bool finished = true;
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        if (state.skip)
            continue;
        const Decision decision = Decide(state, Reader::MayChange);
        switch (decision.action) {
        case Action::Finish:
            for (const Committed& c : state.entries)
                files.emplace_back(FolderOfPath(c.target), NameOfPath(c.target));
            Finish(state, ops, records, out, finished);
            break;
        case Action::Undo:
            if (decision.told == Told::Incomplete) {
                out.notes.push_back(IncompleteNote(state, *state.First(Line::Gone), Undo(state, 0, ops)));
            } else {
                // What it committed is moved aside, never deleted; what
                // could not be moved stays with the list.
                FileSetNote note = NoteOf(FileSetNote::Kind::Superseded, state);
                if (!MoveAside(state, ops, note, {}))
                    finished = false;
                if (!note.moved.empty())
                    out.notes.push_back(std::move(note));
                Keep(state, out.kept);
            }
            break;
        case Action::ReadAsItStands:
            // Never applied, by anyone: the files stand as they are, and
            // the list and its temporaries stay.
            if (decision.told == Told::Refused)
                out.notes.push_back(RefusedNote(state, decision.why));
            if (decision.why.kind == FileError::Kind::Damaged || decision.why.kind == FileError::Kind::ChangedAlone)
                out.unapplied.push_back(decision.why);
            Keep(state, out.kept);
            break;
        case Action::ReadCommitted:
            // This user cannot put it in place: kept for one who can.
            if (out.blocks.kind == FileError::Kind::None)
                out.blocks = decision.why;
            finished = false;
            Keep(state, out.kept);
            break;
        case Action::Keep:
            out.keptLists.push_back(decision.why);
            Keep(state, out.kept);
            finished = false;
            break;
        }
    }
    if (out.wholeSave)
        EndTwoSaves(targets, ops);
    if (!finished)
        return false;
    for (const auto& [folder, name] : files)
        RemoveLeftoverTemps(folder, name, ops, Whose::Anyones, &out.kept);
    return true;
}

// A link stands in the place the set names `t` by.
bool IsLinkPlace(const Target& t)
{
    return !t.place.empty() && t.place != t.path;
}

// Whether a list of a stopped save beside the set `targets` tells that the
// file of `targets[k]` holds what that file held or is to hold, and no
// other file of the set's: its bytes are then that file's, whatever other
// name it has.
bool ListTellsItIs(const std::vector<Target>& targets, size_t k)
{
    Records records(FileOps::System());
    if (const std::optional<ReplacedFile> there = records.Of(targets[k].path); !there || !there->exists)
        return false;
    bool its = false, another = false;
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        const std::optional<ReplacedFile> holds = records.Of(targets[k].path);
        if (!holds)
            return false;
        for (const Committed& c : state.entries) {
            if (c.replaced != holds && c.becomes != holds)
                continue;
            (c.file == k ? its : another) = true;
        }
    }
    return its && !another;
}

// Why the set `targets` cannot be used at all: a file of it that reaches
// another of it (a link to it, or another name of it), so that one file
// would hold both. Named by the file to move aside: the one that is a
// link, where one is; of two names of one file, the later file's (never
// the data file's, which the school would lose), unless a stopped save's
// list tells that the bytes are the later file's: the save then puts the
// first back once its name is moved.
std::optional<FileError> CrossedIn(const std::vector<Target>& targets)
{
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i + 1; j < targets.size(); ++j) {
            // One name given twice is the caller's one file.
            if (targets[i].place == targets[j].place)
                continue;
            struct stat a {}, b {};
            const bool same = targets[i].path == targets[j].path
                              || (stat(targets[i].path.c_str(), &a) == 0 && stat(targets[j].path.c_str(), &b) == 0
                                  && a.st_dev == b.st_dev && a.st_ino == b.st_ino);
            if (!same)
                continue;
            const bool linkI = IsLinkPlace(targets[i]), linkJ = IsLinkPlace(targets[j]);
            size_t move = linkI && !linkJ ? i : j;
            if (!linkI && !linkJ && ListTellsItIs(targets, j))
                move = i;
            const size_t other = move == i ? j : i;
            const auto placeOf = [&](size_t k) { return targets[k].place.empty() ? targets[k].path : targets[k].place; };
            FileError e{FileError::Kind::Crossed, ELOOP, placeOf(move)};
            e.other = placeOf(other);
            e.stands = linkI || linkJ ? FileError::Stands::Link : FileError::Stands::OtherName;
            MoveAsideOrAsk(e, e.file);
            return e;
        }
    }
    return std::nullopt;
}

// The aside name of the program's file `path` (a temporary or a list):
// beside it, carrying the program's mark under a name that is never taken
// for a temporary nor a list, so that it is never cleared.
std::string AsideName(const std::string& path)
{
    const std::string folder = FolderOfPath(path), name = NameOfPath(path);
    for (const std::string_view stem : {kTempStem, kListStem}) {
        const size_t at = name.rfind(stem);
        if (at != std::string::npos && at > 0) {
            const std::string of = name.substr(0, at);
            return Join(folder, NewStagingName(MarkedStem(of, stem == kListStem ? kAsideListStem : kAsideStem)));
        }
    }
    return Join(folder, NewStagingName(MarkedStem(name, kAsideStem)));
}

// The entries beside the first file of a set named with the program's
// mark `mark` (any user's): regular files alone, or whatever stands there.
std::vector<std::string> MarkedEntries(const Target& first, std::string_view mark, bool regular)
{
    std::vector<std::string> found;
    for (const auto& [folder, name] : PlacesOf(first)) {
        const std::string stem = MarkedStem(name, mark);
        for (std::string& entry : EntriesIn(folder, [&](std::string_view entry, const std::string& path) {
                 return IsStagingName(entry, stem) && (!regular || RegularFile(path));
             }))
            found.push_back(std::move(entry));
    }
    return found;
}

// The marks beside the first file of a set that its files may be of two
// saves (any user's): regular files alone, the program's own to remove.
std::vector<std::string> TwoSavesMarks(const Target& first)
{
    return MarkedEntries(first, kTwoSavesStem, true);
}

// The lists of stopped saves moved aside with an answer that left the
// files of two saves, beside the first file of a set (any user's).
std::vector<std::string> AnsweredLists(const Target& first)
{
    return MarkedEntries(first, kTwoSavesListStem, true);
}

// Ends the warning that the files of the set `targets` may be of two saves,
// once a whole save made them one save's: removes the marks (regular files
// alone: nothing else in a mark's name is the program's) and moves each
// list of an answer to a plain aside name (never deleted), which warns of
// nothing.
void EndTwoSaves(const std::vector<Target>& targets, FileOps& ops)
{
    if (targets.empty())
        return;
    for (const std::string& mark : TwoSavesMarks(targets.front()))
        ops.Remove(mark);
    for (const std::string& aside : AnsweredLists(targets.front()))
        ops.Rename(aside, AsideName(aside));
}

// The lines of a text sealed as a list is (its last line the seal of the
// rest): false when it is not so sealed.
bool SealedLines(std::string_view text, std::vector<std::string>& lines)
{
    lines.clear();
    const std::optional<std::string_view> body = SealedBody(text);
    if (!body)
        return false;
    for (size_t at = 0; at < body->size();) {
        const size_t end = body->find('\n', at);
        lines.emplace_back(body->substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Whether the files a stopped save that keeps the set (`why`) leaves, read
// as they stand, may be of two saves: part of them replaced by it, or
// what they hold not told.
bool MayBeTwoSaves(const FileError& why)
{
    switch (why.kind) {
    case FileError::Kind::Mixed: return true;
    case FileError::Kind::Damaged: return !why.changed.empty() || !why.unclear.empty();
    case FileError::Kind::Spoiled: return !why.changed.empty();
    case FileError::Kind::ChangedAlone: return true;
    default: return false;
    }
}

// Whether a file of the set other than the first, there when the stopped
// save `state` committed, is gone: the first is then read without it, and
// without what that save put in it.
bool LeftWithoutOther(const ListState& state, Records& records)
{
    return std::any_of(state.entries.begin(), state.entries.end(), [&](const Committed& c) {
        if (c.file == 0 || c.file == std::string::npos || !c.replaced || !c.replaced->exists)
            return false;
        const std::optional<ReplacedFile> now = records.Of(c.target);
        return now && !now->exists;
    });
}

// The first of `targets` under the name it has beside the list `list`.
Target MarkedFirst(const std::vector<Target>& targets, const std::string& list)
{
    Target at = targets.front();
    at.folder = FolderOfPath(list);
    const std::string listName = NameOfPath(list);
    const size_t stem = listName.ends_with(kOldListSuffix) ? listName.size() - kOldListSuffix.size()
                                                           : listName.rfind(kListStem);
    if (stem != std::string::npos && stem > 0)
        at.name = listName.substr(0, stem);
    // A list whose name was shortened to fit (MarkedStem): of the name it
    // is a list of.
    for (const auto& [folder, name] : PlacesOf(targets.front())) {
        if (IsListOf(listName, name))
            at.name = name;
    }
    return at;
}

// Writes beside the list `list` (the first of `targets` under the name it
// has there) the mark that the files of the set, as they stand, may be of
// two saves, or the first without the others (a record of no file), the
// stopped save moved aside as the list `asideList` (a name in that
// folder). False (`error`) when it could not be written whole.
bool MarkTwoSaves(const std::vector<Target>& targets, const std::vector<uint64_t>& largest, Records& records,
                  const std::string& list, const std::string& asideList, FileOps& ops, FileError& error)
{
    const Target at = MarkedFirst(targets, list);
    std::string text = asideList + "\n";
    for (size_t k = 0; k < targets.size(); ++k) {
        const std::optional<ReplacedFile> now =
            records.Whole(targets[k].path, k < largest.size() ? largest[k] : kRecordLimit);
        text += (now ? RecordText(*now) : std::string("?")) + "\n";
    }
    text += ListSeal(text);
    std::string temp;
    if (!WriteTemp(at, text, ops, temp, error))
        return false;
    const std::string mark = Join(at.folder, NewStagingName(MarkedStem(at.name, kTwoSavesStem)));
    if (!ops.Rename(temp, mark)) {
        const int e = errno;
        FailedRename(error, temp, e);
        ops.Remove(temp);
        errno = e;
        return false;
    }
    return true;
}

// Why no write of the set `paths` may come now, whatever it writes: a file
// of it reaches another (Crossed), or a stopped save is kept because
// something no save puts there stands in a file's place (Linked). Nothing
// changed.
std::optional<FileError> KeptFromAnyWrite(const std::vector<std::string>& paths)
{
    const std::vector<Target> targets = SetTargets(paths);
    if (targets.empty())
        return std::nullopt;
    if (std::optional<FileError> crossed = CrossedIn(targets))
        return crossed;
    Records records(FileOps::System());
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        if (state.skip)
            continue;
        Decision decision = Decide(state, Reader::MayChange);
        if (decision.action == Action::Keep && decision.why.kind == FileError::Kind::Linked)
            return std::move(decision.why);
    }
    return std::nullopt;
}

} // namespace

bool IsAsideName(std::string_view entry)
{
    for (const std::string_view stem : {kAsideStem, kAsideListStem, kTwoSavesStem}) {
        const size_t at = entry.rfind(stem);
        if (at != std::string_view::npos && at > 0
            && IsStagingName(entry, std::string(entry.substr(0, at)) + std::string(stem)))
            return true;
    }
    return false;
}

std::optional<FileError> CrossedFiles(const std::vector<std::string>& paths)
{
    return CrossedIn(SetTargets(paths));
}

FileError CrossedNamedBy(const FileError& crossed, const std::string& move)
{
    FileError e = crossed;
    if (e.kind != FileError::Kind::Crossed || e.file == move || e.other != move)
        return e;
    std::swap(e.file, e.other);
    e.owner.reset();
    e.ownerOf.clear();
    MoveAsideOrAsk(e, e.file);
    return e;
}

bool SettleFileSet(const std::vector<std::string>& paths, FileOps& ops, FileError* error,
                   std::vector<FileSetNote>* notes, std::vector<FileError>* kept)
{
    const std::vector<Target> targets = SetTargets(paths);
    if (std::optional<FileError> crossed = CrossedIn(targets)) {
        if (error)
            *error = *crossed;
        errno = ELOOP;
        return false;
    }
    Records records(ops);
    Settled out;
    const bool settled = SettleTargets(targets, ops, records, out);
    const FileError why = out.blocks.kind != FileError::Kind::None ? out.blocks
                          : out.keptLists.empty()                  ? FileError{}
                                                                   : out.keptLists.front();
    if (error)
        *error = why;
    if (notes)
        notes->insert(notes->end(), out.notes.begin(), out.notes.end());
    if (kept) {
        *kept = out.keptLists;
        kept->insert(kept->end(), out.unapplied.begin(), out.unapplied.end());
    }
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
    // The index in `paths` of each of `targets`.
    std::vector<size_t> pathOf;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].empty())
            pathOf.push_back(i);
    }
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
    if (std::optional<FileError> crossed = CrossedIn(targets))
        return refuse(std::move(*crossed));
    for (const ListFile& list : CommitLists(targets.front())) {
        ListState state;
        Examine(list, targets, records, state);
        if (state.skip)
            continue;
        const Decision decision = Decide(state, Reader::ReadOnly);
        switch (decision.action) {
        case Action::Keep:
            return refuse(decision.why);
        case Action::ReadAsItStands:
            if (notes && decision.told == Told::Refused)
                notes->push_back(RefusedNote(state, decision.why));
            else if (notes && decision.told == Told::Incomplete)
                notes->push_back(IncompleteNote(state, *state.First(Line::Gone), false));
            break;
        case Action::Finish:
        case Action::Undo:
        case Action::ReadCommitted:
            for (size_t k = 0; k < state.lines.size(); ++k) {
                if (state.lines[k] != Line::Todo && state.lines[k] != Line::Removed)
                    continue;
                const Committed& c = state.entries[k];
                if (c.file < pathOf.size())
                    read[pathOf[c.file]] = c.temp;
                // Where it is not put back now, it is read from its temporary.
                if (state.lines[k] == Line::Removed && notes)
                    notes->push_back(RestoredNote(state, c, false));
            }
            break;
        }
    }
    return read;
}

namespace {

// ResolveStoppedSave; `saved`: a whole save of the set came first (its
// files are one save's: nothing to mark).
bool Resolve(const std::vector<std::string>& paths, const std::string& list, FileError::Remedy remedy,
             FileError& error, std::vector<FileSetNote>* notes, FileOps& ops, const std::vector<uint64_t>& largest,
             bool saved)
{
    error = {};
    const std::vector<Target> targets = SetTargets(paths);
    if (targets.empty())
        return false;
    // The bound of each of `targets` (the paths given, empty ones left out).
    std::vector<uint64_t> bounds;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].empty())
            bounds.push_back(i < largest.size() ? largest[i] : kRecordLimit);
    }
    Records records(ops);
    for (const ListFile& found : CommitLists(targets.front())) {
        if (found.path != list)
            continue;
        ListState state;
        Examine(found, targets, records, state);
        if (state.skip)
            return true;   // settled meanwhile
        const Decision decision = Decide(state, Reader::MayChange);
        if (remedy != FileError::Remedy::PutAside
            && (decision.action != Action::Keep || decision.why.remedy != remedy)) {
            // No longer what the user answered: nothing is done.
            error = decision.why;
            return decision.action != Action::Keep;
        }
        if (remedy == FileError::Remedy::Finish) {
            for (const auto& [temp, file] : state.finishing) {
                if (!ops.Rename(temp, file)) {
                    error = {FileError::Kind::Unfinished, errno != 0 ? errno : EIO, {}};
                    return false;
                }
            }
            SyncFolder(FolderOfPath(list));
            // One save's files now: no mark says otherwise.
            EndTwoSaves(targets, ops);
            if (!ops.Remove(list)) {
                error = {FileError::Kind::Unfinished, errno != 0 ? errno : EIO, {}};
                return false;
            }
            return true;
        }
        // Aside: the mark that the files left may be of two saves first,
        // then the temporaries, the list last, so that a stop between
        // leaves the list beside what it still names (never temporaries
        // without their list, which a settle would clear), and no reader
        // meets the pair of two saves untold.
        FileSetNote note = NoteOf(FileSetNote::Kind::Aside, state);
        std::string asideList = AsideName(list);
        if (!saved && decision.action == Action::Keep
            && (MayBeTwoSaves(decision.why) || LeftWithoutOther(state, records))) {
            // The list keeps a name that warns as the mark does.
            const Target at = MarkedFirst(targets, list);
            asideList = Join(at.folder, NewStagingName(MarkedStem(at.name, kTwoSavesListStem)));
            if (!MarkTwoSaves(targets, bounds, records, list, NameOfPath(asideList), ops, error))
                return false;
            note.record = true;
        }
        if (!MoveAside(state, ops, note, asideList)) {
            error = {FileError::Kind::Unfinished, errno != 0 ? errno : EIO, {}};
            if (notes && !note.moved.empty())
                notes->push_back(note);
            return false;
        }
        if (notes)
            notes->push_back(note);
        return true;
    }
    return true;   // gone meanwhile
}

} // namespace

bool ResolveStoppedSave(const std::vector<std::string>& paths, const std::string& list, FileError::Remedy remedy,
                        FileError& error, std::vector<FileSetNote>* notes, FileOps& ops,
                        const std::vector<uint64_t>& largest)
{
    return Resolve(paths, list, remedy, error, notes, ops, largest, false);
}

std::vector<FileSetNote> TwoSavesNotes(const std::vector<std::string>& paths)
{
    std::vector<FileSetNote> notes;
    const std::vector<Target> targets = SetTargets(paths);
    if (targets.empty())
        return notes;
    Records records(FileOps::System());
    // Whatever stands in the name of a list of an answer: one that is not
    // that list as written (a link, a folder, a pipe) cannot be checked.
    const std::vector<std::string> answered = MarkedEntries(targets.front(), kTwoSavesListStem, false);
    std::set<std::string> settled;
    for (const std::string& mark : MarkedEntries(targets.front(), kTwoSavesStem, false)) {
        FileSetNote note;
        note.kind = FileSetNote::Kind::TwoSaves;
        note.file = mark;
        // Anything but a regular file in a mark's name (none of the
        // program's) cannot be checked: told while a list of an answer
        // stands beside it, until a whole save moves that list.
        if (!RegularFile(mark)) {
            if (!answered.empty())
                notes.push_back(std::move(note));
            continue;
        }
        // What the files held when the user answered, as the mark records:
        // told while they hold it, whatever became of the list moved aside.
        // A mark that cannot be read, or whose seal or records do not hold
        // (cut, altered), or files this user cannot read, tell nothing of
        // that: told, until a whole save of the set removes it.
        const std::optional<std::string> text = ReadRegularFile(mark, kListLimit);
        std::vector<std::string> lines;
        std::vector<std::optional<ReplacedFile>> held;
        bool checked = text && SealedLines(*text, lines) && lines.size() == targets.size() + 1;
        for (size_t k = 0; k < targets.size() && checked; ++k) {
            held.push_back(RecordFromText(lines[k + 1]));
            records.Want(held.back());
            // A file it records by its size alone cannot be told from
            // another of that size.
            checked = held.back().has_value() && (!held.back()->exists || held.back()->digested);
        }
        bool same = true;
        for (size_t k = 0; k < targets.size() && checked; ++k) {
            const std::optional<ReplacedFile> now = records.Of(targets[k].path);
            checked = now.has_value();
            same = same && now == held[k];
        }
        // The files changed since: the list it names warns of nothing
        // either, whatever it holds.
        if (checked && !same) {
            settled.insert(Join(FolderOfPath(mark), lines[0]));
            continue;
        }
        if (checked) {
            const std::string aside = Join(FolderOfPath(mark), lines[0]);
            if (lines[0].find('/') == std::string::npos && IsAsideName(lines[0]) && RegularFile(aside))
                note.list = aside;
            // A file of the set the mark records as none: the first is read
            // without it.
            for (size_t k = 1; k < targets.size() && note.target.empty(); ++k) {
                if (!held[k]->exists)
                    note.target = targets[k].place.empty() ? targets[k].path : targets[k].place;
            }
        }
        notes.push_back(std::move(note));
    }
    // The list of an answer is its other record: told as well while the
    // files hold part of its save (or it cannot be checked), where no mark
    // told that the files may be of two saves already.
    for (const std::string& aside : answered) {
        bool checked = false;
        std::string without;
        if (!notes.empty() || settled.contains(aside)
            || (RegularFile(aside) && !AsideListWarns(aside, targets, records, checked, without)))
            continue;
        FileSetNote note;
        note.kind = FileSetNote::Kind::TwoSaves;
        note.file = aside;
        note.list = aside;
        note.target = without;
        notes.push_back(std::move(note));
    }
    return notes;
}

std::string KeepAside(const std::string& path)
{
    std::string real = path;
    FollowLinks(real);
    if (!RegularFile(real)) {
        errno = EINVAL;
        return {};
    }
    const std::string aside = AsideName(real);
    if (::link(real.c_str(), aside.c_str()) == 0) {
        SyncFolder(FolderOfPath(aside));
        return aside;
    }
    // No second names here: a copy, as large as a read may be.
    FileError error;
    const std::optional<std::string> bytes = ReadRegularFile(real, kRecordLimit, &error);
    if (!bytes || !AtomicWriteFile(aside, *bytes)) {
        if (errno == 0)
            errno = EIO;
        return {};
    }
    return aside;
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
        // A link put in a file's place changes the set as much as a file.
        if (struct stat own {}; lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
            stamp += "link:";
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
        for (const std::string& f : ProgramTempsOf(path))
            stamp += f + '\n';
    }
    return stamp;
}

std::vector<std::string> ProgramTempsOf(const std::string& path)
{
    const Target t = NamedTarget(path);
    std::vector<std::string> found;
    for (const auto& [folder, name] : PlacesOf(t)) {
        for (std::string& temp : LeftoverTemps(folder, name, Whose::Anyones))
            found.push_back(std::move(temp));
    }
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
    std::vector<std::string> paths;
    std::vector<uint64_t> largest;
    for (const FileToWrite& f : files) {
        paths.push_back(f.path);
        largest.push_back(f.largest.value_or(kRecordLimit));
    }
    std::vector<Target> targets(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!PrepareTarget(files[i].path, files[i].permissions ? &*files[i].permissions : nullptr, targets[i], why)) {
            // A file that cannot be written beside a stopped save that
            // something no save puts there keeps (a folder, a pipe, a link
            // in a file's place), or a file that reaches the other: that is
            // told, with what unblocks the set.
            if (std::optional<FileError> kept = KeptFromAnyWrite(paths)) {
                why = std::move(*kept);
                errno = why.code != 0 ? why.code : EIO;
            }
            return failAt(i);
        }
    }
    // One file that would hold two of the set: refused before anything is
    // written, named by the file that reaches the other.
    if (std::optional<FileError> crossed = CrossedIn(targets)) {
        why = *crossed;
        errno = ELOOP;
        size_t at = 0;
        while (at + 1 < files.size() && files[at].path != why.file)
            ++at;
        return failAt(at);
    }
    // What an earlier replacement of these files left (this user's program
    // or another's): finished when it had reached its commit, else its
    // temporaries removed. One that cannot be finished now stops this one,
    // which would otherwise be finished over by it later, and so does one
    // kept because something no save puts there stands in a file's place
    // (this one would write through it, or over it); one kept because the
    // files hold part of it, or lost part of it, does not: this one makes
    // them whole.
    Records records(ops);
    Settled settled;
    const bool clear = SettleTargets(targets, ops, records, settled);
    if (notes)
        notes->insert(notes->end(), settled.notes.begin(), settled.notes.end());
    for (const FileError& kept : settled.keptLists) {
        if (kept.kind != FileError::Kind::Linked)
            continue;
        why = kept;
        errno = EEXIST;
        size_t at = 0;
        while (at + 1 < files.size() && !SameFile(files[at].path, kept.other) && files[at].path != kept.other)
            ++at;
        return failAt(at);
    }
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
    const std::string commit = Join(first.folder, NewStagingName(MarkedStem(first.name, kListStem)));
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
            const std::optional<ReplacedFile> replaced =
                records.Whole(targets[i].path, files[i].largest.value_or(kRecordLimit));
            list += '\t' + (replaced ? RecordText(*replaced) : std::string("?"));
            list += '\t' + RecordText(RecordOf(files[i].bytes));
            list += '\n';
        }
        list += ListSeal(list);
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
            && ReplacedFileOf(targets[i].path, ops, RecordOf(files[i].bytes)) == RecordOf(files[i].bytes)) {
            why = {};
            continue;
        }
        // Nothing replaced yet: undone, the commit taken back. A temporary
        // taken away by another program leaves nothing to read it from.
        const bool undone = i == 0 && (files.size() == 1 || ops.Remove(commit));
        if (undone || why.kind == FileError::Kind::Vanished) {
            if (undone)
                removeTemps();
            errno = e;
            return failAt(i);
        }
        // The commit stands (part replaced, or its list cannot be taken
        // back): every reader reads this save from now on, and the next one
        // who may change the folder finishes it. So it is saved, and its
        // user is told what is left to finish, never that nothing was.
        SyncFolder(first.folder);
        FileSetNote left;
        left.kind = FileSetNote::Kind::Committed;
        left.list = commit;
        left.file = temps[i];
        left.target = targets[i].place.empty() ? targets[i].path : targets[i].place;
        left.why = why;
        left.why.code = e;
        for (size_t k = i; k < files.size(); ++k)
            left.why.kept.push_back(temps[k]);
        if (notes)
            notes->push_back(std::move(left));
        why = {};
        return true;
    }
    SyncFolder(first.folder);
    // The set is of one save now: the marks that it was of two go, before
    // the list whose finish would remove them.
    if (files.size() > 1) {
        EndTwoSaves(targets, ops);
        ops.Remove(commit);
    }
    // A list this replacement went over is of an earlier save that this one
    // replaced (the roads that may not replace another's save asked
    // first): moved aside whole, never deleted, and named.
    settled.keptLists.insert(settled.keptLists.end(), settled.unapplied.begin(), settled.unapplied.end());
    for (const FileError& kept : settled.keptLists) {
        FileError ignored;
        Resolve(paths, kept.file, FileError::Remedy::PutAside, ignored, notes, ops, largest, true);
    }
    // And those the lists moved aside may have left.
    if (files.size() > 1) {
        for (const std::string& mark : TwoSavesMarks(first))
            ops.Remove(mark);
    }
    for (const Target& t : targets)
        RemoveLeftoverTemps(t.folder, t.name, ops, Whose::Anyones, &settled.kept);
    return true;
}

} // namespace zw
