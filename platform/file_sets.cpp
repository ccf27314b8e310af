#include "platform/file_sets.h"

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
#include <sys/xattr.h>
#include <unistd.h>

namespace zw {

namespace fs = std::filesystem;

using namespace replace_steps;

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
            t.place = path;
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

// Where a file of a set has its temporaries and commit lists, as folder
// and name: beside the file itself (a save through a link commits beside
// what the link names), and, where a link stands in the place the set
// names it by, beside that place too (a save made before the link was put
// there committed there, under the school's own name).
std::vector<std::pair<std::string, std::string>> PlacesOf(const Target& t)
{
    std::vector<std::pair<std::string, std::string>> places{{t.folder, t.name}};
    if (!t.place.empty() && t.place != t.path) {
        std::string folder = FolderOfPath(t.place), name = NameOfPath(t.place);
        if (!name.empty() && (name != t.name || !SameFolder(folder, t.folder)))
            places.emplace_back(std::move(folder), std::move(name));
    }
    return places;
}

// The commit lists of `first` (PlacesOf): the program's, of any user, in
// name order, then one an earlier version left (this user's: its name is
// one a person may choose); beside the file itself first.
std::vector<ListFile> CommitLists(const Target& first)
{
    std::vector<ListFile> lists;
    for (const auto& [folder, name] : PlacesOf(first)) {
        const size_t from = lists.size();
        if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
            while (const dirent* e = readdir(dir)) {
                if (IsListOf(e->d_name, name) && RegularFile(Join(folder, e->d_name)))
                    lists.push_back({Join(folder, e->d_name), false});
            }
            closedir(dir);
        }
        std::sort(lists.begin() + static_cast<std::ptrdiff_t>(from), lists.end(),
                  [](const ListFile& a, const ListFile& b) { return a.path < b.path; });
        const std::string old = Join(folder, name + std::string(kOldListSuffix));
        if (OwnRegularFile(old))
            lists.push_back({old, true});
    }
    return lists;
}

// The file of `targets` that lies in `folder` under `name`: by where it
// really is, else by the place the set names it by (a link stands there
// now). Its index, and the folder and path a temporary of it there
// replaces.
struct TargetAt {
    size_t file = 0;
    std::string folder;
    std::string path;
};

std::optional<TargetAt> TargetIn(const std::vector<Target>& targets, const std::string& folder, const std::string& name)
{
    for (size_t k = 0; k < targets.size(); ++k) {
        if (targets[k].name == name && SameFolder(targets[k].folder, folder))
            return TargetAt{k, targets[k].folder, targets[k].path};
    }
    for (size_t k = 0; k < targets.size(); ++k) {
        const std::vector<std::pair<std::string, std::string>> places = PlacesOf(targets[k]);
        if (places.size() > 1 && places[1].second == name && SameFolder(places[1].first, folder))
            return TargetAt{k, places[1].first, targets[k].place};
    }
    return std::nullopt;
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
                const std::optional<TargetAt> t = TargetIn(targets, folder, targetName);
                out.entries.push_back({here, t ? t->path : Join(folder, targetName), std::nullopt, std::nullopt,
                                       t ? t->file : std::string::npos});
            } else if (const std::optional<TargetAt> t = TargetIn(targets, FolderOfPath(line), targetName)) {
                out.entries.push_back({Join(t->folder, name), t->path, std::nullopt, std::nullopt, t->file});
            }
        } else if (targetName.empty()) {
            // Names nothing of the program's: never renamed, and another
            // user's list that holds it is none of the program's.
            if (foreign)
                out.whole = false;
        } else {
            const bool here = line.find('/') == std::string::npos;
            if (const std::optional<TargetAt> t = TargetIn(targets, here ? folder : FolderOfPath(line), targetName)) {
                out.entries.push_back({Join(t->folder, name), t->path, replaced, becomes, t->file});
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
//   Changed  its file changed after the commit (another save came between);
//   Removed  its temporary is there and its file, there at the commit, is
//            gone: no save removes a file of a set, so this is no later
//            save, and the temporary is to be put in its place;
//   Lost     its temporary and its file are both gone, the file there at
//            the commit: what the list committed of it is gone;
//   Linked   its temporary is there, to be put where a symbolic link now
//            stands (a save never puts one there; the file the link names
//            holds what the commit found, or nothing): the list cannot
//            put it in place without replacing what it did not write.
enum class Line { Todo, Done, Gone, Changed, Removed, Lost, Linked };

bool IsLink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Line ContentStateOf(const Committed& c, bool old, Records& records)
{
    if (old ? OwnRegularFile(c.temp) : RegularFile(c.temp)) {
        if (!c.replaced)
            return Line::Todo;
        const std::optional<ReplacedFile> now = records.Of(c.target);
        if (now && !now->exists && c.replaced->exists)
            return Line::Removed;
        return now && *now != *c.replaced ? Line::Changed : Line::Todo;
    }
    // A list of an earlier version records not what its temporaries hold:
    // one gone was put in place.
    if (!c.becomes)
        return Line::Done;
    const std::optional<ReplacedFile> now = records.Of(c.target);
    if (!now || *now == *c.becomes)
        return Line::Done;
    if (!now->exists && c.replaced && c.replaced->exists)
        return Line::Lost;
    if (!c.replaced || *now == *c.replaced)
        return Line::Gone;
    return Line::Changed;
}

Line StateOf(const Committed& c, bool old, Records& records)
{
    const Line state = ContentStateOf(c, old, records);
    return (state == Line::Todo || state == Line::Removed) && IsLink(c.target) ? Line::Linked : state;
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
    // or a file twice, leaves out a file of the set, or would move another
    // user's file over one the sticky bit keeps from him.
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
        if (!Any(Line::Done) || Any(Line::Changed))
            return std::nullopt;
        const Committed* missing = nullptr;
        for (const Line state : {Line::Gone, Line::Lost, Line::Linked, Line::Removed, Line::Todo}) {
            if (!missing)
                missing = First(state);
        }
        if (!missing)
            return std::nullopt;
        FileError e{FileError::Kind::Mixed, ENOENT, list.path};
        // A file the list does not name is named itself.
        if (refused && refused->leftOut) {
            e.leftOut = true;
            e.other = refused->other;
        } else {
            e.other = missing->temp;
        }
        return e;
    }
    // Why the list is kept, though a settle cannot finish it: a symbolic
    // link stands where it replaces a file, or a file of it was removed
    // and cannot be put back. Nothing when it is not so.
    std::optional<FileError> KeptWhole(const ListFile& list) const
    {
        if (Any(Line::Changed))
            return std::nullopt;
        const auto kept = [&](FileError::Kind kind, const Committed& c) {
            FileError e{kind, kind == FileError::Kind::Linked ? EEXIST : ENOENT, list.path};
            e.other = c.target;
            return e;
        };
        if (const Committed* linked = First(Line::Linked))
            return kept(FileError::Kind::Linked, *linked);
        if (const Committed* lost = First(Line::Lost))
            return kept(FileError::Kind::Removed, *lost);
        // A file removed whose temporary is there, beside another gone:
        // putting it back would mix two saves, undoing would lose it.
        if (Any(Line::Gone)) {
            if (const Committed* removed = First(Line::Removed))
                return kept(FileError::Kind::Removed, *removed);
        }
        return std::nullopt;
    }
};

bool NotBefore(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// When the save of a list wrote its temporaries, as far as its lines tell:
// the last time one of its temporaries was written (a renamed one keeps
// it in its file's place), else when the list was made (`list`).
struct timespec WrittenAt(const std::vector<Committed>& entries, const std::vector<Line>& lines, const struct stat& list)
{
    struct timespec at {};
    bool found = false;
    for (size_t i = 0; i < entries.size() && i < lines.size(); ++i) {
        struct stat st {};
        const bool written = lines[i] == Line::Done ? stat(entries[i].target.c_str(), &st) == 0
                                                    : !entries[i].temp.empty() && RegularFile(entries[i].temp)
                                                          && lstat(entries[i].temp.c_str(), &st) == 0;
        if (written && (!found || NotBefore(st.st_mtim, at))) {
            at = st.st_mtim;
            found = true;
        }
    }
    return found ? at : list.st_mtim;
}

// True when the file `t` (or what stands in its place) changed at `at` or
// after: a rename into its place changes it.
bool ChangedSince(const Target& t, const struct timespec& at)
{
    struct stat file {}, place {};
    return (stat(t.path.c_str(), &file) == 0 && NotBefore(file.st_ctim, at))
           || (!t.place.empty() && lstat(t.place.c_str(), &place) == 0 && NotBefore(place.st_ctim, at));
}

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
    // A save names every file it replaces: a list that leaves out a file of
    // the set is damaged, never applied, and may have left that file
    // replaced or not. A line of its own stands for it: put in place where
    // the file changed since the save wrote its temporaries (a rename into
    // its place changes it), else never done.
    if (!list.old) {
        const struct timespec written = WrittenAt(state.read.entries, state.lines, st);
        for (size_t k = 0; k < targets.size(); ++k) {
            const Target& t = targets[k];
            const bool named = std::any_of(state.read.entries.begin(), state.read.entries.end(),
                                           [&](const Committed& c) { return c.file == k; });
            if (!named && (Exists(t.path) || Exists(t.place))) {
                state.read.entries.push_back({{}, t.place.empty() ? t.path : t.place, std::nullopt, std::nullopt, k});
                state.lines.push_back(ChangedSince(t, written) ? Line::Done : Line::Gone);
                if (!state.refused) {
                    state.refused = FileError{FileError::Kind::Unfinished, 0, list.path};
                    state.refused->other = state.read.entries.back().target;
                    state.refused->leftOut = true;
                }
            }
        }
        if (state.refused)
            return;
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

// A file of the set removed after the commit of `list`, its temporary
// `c` put back in its place (`finished`: the list is done) or, where the
// set cannot be changed now, read in its place.
FileSetNote RestoredNote(const ListFile& list, const Committed& c, bool finished)
{
    FileSetNote note;
    note.kind = FileSetNote::Kind::Restored;
    note.list = list.path;
    note.file = c.temp;
    note.target = c.target;
    note.finished = finished;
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
        if (state.lines[i] != Line::Todo && state.lines[i] != Line::Removed)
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

// Finishes every committed replacement of the set `targets` (a file of it
// removed since is put back), or undoes one whose files changed since its
// commit or whose temporary is gone before its file was replaced, then
// removes the program's temporaries of its files. False when a list could
// not be read, may not be applied, a file not renamed, or the set cannot
// be made whole: the rest is then left for a later try.
bool SettleTargets(const std::vector<Target>& targets, FileOps& ops, Records& records, Settled& out)
{
    out = {};
    if (targets.empty())
        return true;
    std::vector<std::pair<std::string, std::string>> files;   // folder and name of each file to clear
    for (const Target& t : targets) {
        for (const auto& place : PlacesOf(t))
            files.push_back(place);
    }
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
        // A file that a link took the place of, or that was removed and
        // cannot be put back: nothing of it is undone nor done.
        if (std::optional<FileError> kept = state.KeptWhole(list)) {
            leaveMixed(std::move(*kept), state);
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
            if (state.lines[i] != Line::Todo && state.lines[i] != Line::Removed)
                continue;
            const Committed& c = state.read.entries[i];
            if (ops.Rename(c.temp, c.target)) {
                records.Replaced(c.target, c.becomes);
                if (state.lines[i] == Line::Removed)
                    out.notes.push_back(RestoredNote(list, c, true));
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
        if (std::optional<FileError> kept = state.KeptWhole(list))
            return refuse(std::move(*kept));
        if (const Committed* gone = state.First(Line::Gone)) {
            if (std::optional<FileError> mixed = state.Mixed(list))
                return refuse(std::move(*mixed));
            // Nothing of it done: the files as they were before it.
            if (notes)
                notes->push_back(IncompleteNote(list, *gone, false));
            continue;
        }
        for (size_t k = 0; k < state.lines.size(); ++k) {
            if (state.lines[k] != Line::Todo && state.lines[k] != Line::Removed)
                continue;
            const Committed& c = state.read.entries[k];
            if (c.file < pathOf.size())
                read[pathOf[c.file]] = c.temp;
            // Where it is not put back now, it is read from its temporary.
            if (state.lines[k] == Line::Removed && notes)
                notes->push_back(RestoredNote(list, c, false));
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
    Target t;
    t.path = path;
    t.place = path;
    FollowLinks(t.path);
    t.folder = FolderOfPath(t.path);
    t.name = NameOfPath(t.path);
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

} // namespace zw
