#include "platform/stopped_saves.h"

#include "platform/replace_steps.h"
#include "platform/staging.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace zw::stopped_saves {

using namespace replace_steps;

// ---- Records -------------------------------------------------------------------------

ReplacedFile RecordOf(std::string_view bytes)
{
    uint64_t digest = 14695981039346656037ull;   // 64-bit FNV-1a
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return ReplacedFile{true, bytes.size(), digest};
}

namespace {

// What `path` holds: its size from the file system; its bytes read, and
// digested, only where `digest` asks for a file of that size, and no more
// of them than that size. Otherwise the file is opened alone (a read of no
// byte), so that one this user may not read still tells nothing.
template <typename Digest>
std::optional<ReplacedFile> HeldBy(const std::string& path, FileOps& ops, const Digest& digest)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::optional<ReplacedFile>(ReplacedFile{}) : std::nullopt;
    if (!S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const bool read = size == 0 || digest(size);
    if (read && size > kRecordLimit)
        return std::nullopt;   // too large to be checked
    FileError error;
    const std::optional<std::string> bytes = ops.Read(path, read ? static_cast<size_t>(size) : 0, &error);
    if (bytes && bytes->size() <= (read ? size : 0))
        return RecordOf(*bytes);
    if (!bytes && !read && error.kind == FileError::Kind::TooLarge)
        return ReplacedFile{true, size, 0, false};
    // Unreadable, or changed while it was looked at.
    return std::nullopt;
}

} // namespace

std::optional<ReplacedFile> ReplacedFileOf(const std::string& path, FileOps& ops,
                                           const std::optional<ReplacedFile>& against)
{
    return HeldBy(path, ops, [&](uint64_t size) { return !against || (against->exists && against->size == size); });
}

void Records::Want(const std::optional<ReplacedFile>& record)
{
    // A record of a size alone is compared by that size: no read.
    if (record && record->exists && record->digested)
        wanted_.insert(record->size);
}

// Digested where a record of its size is wanted, or where it is no larger
// than `whole`.
std::optional<ReplacedFile> Records::Read(const std::string& path, uint64_t whole)
{
    std::optional<ReplacedFile> now =
        HeldBy(path, ops_, [&](uint64_t size) { return size <= whole || wanted_.contains(size); });
    known_[path] = now;
    return now;
}

std::optional<ReplacedFile> Records::Of(const std::string& path)
{
    if (const auto found = known_.find(path); found != known_.end()) {
        // Told by its size alone until a record of that size is wanted.
        const std::optional<ReplacedFile>& held = found->second;
        if (!held || held->digested || !wanted_.contains(held->size))
            return held;
    }
    return Read(path, 0);
}

std::optional<ReplacedFile> Records::Whole(const std::string& path, uint64_t largest)
{
    largest = std::min(largest, kRecordLimit);
    if (const auto found = known_.find(path);
        found != known_.end() && (!found->second || found->second->digested || found->second->size > largest))
        return found->second;
    return Read(path, largest);
}

void Records::Replaced(const std::string& path, const std::optional<ReplacedFile>& now)
{
    if (now)
        known_[path] = now;
    else
        known_.erase(path);
}

std::string RecordText(const ReplacedFile& r)
{
    if (!r.exists)
        return "-";
    if (!r.digested)
        return std::to_string(r.size) + ":?";
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(r.size),
                  static_cast<unsigned long long>(r.digest));
    return text;
}

std::string ListSeal(std::string_view body)
{
    return "\t" + RecordText(RecordOf(body)) + "\n";
}

namespace {

// Where the last line of `text`, which ends with a new line, begins.
size_t LastLineAt(std::string_view text)
{
    const size_t before = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string_view::npos;
    return before == std::string_view::npos ? 0 : before + 1;
}

} // namespace

std::optional<std::string_view> SealedBody(std::string_view text)
{
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    const size_t seal = LastLineAt(text);
    if (text.substr(seal) != ListSeal(text.substr(0, seal)))
        return std::nullopt;
    return text.substr(0, seal);
}

namespace {

std::optional<ReplacedFile> ParseRecord(std::string_view text)
{
    if (text == "-")
        return ReplacedFile{};
    const size_t colon = text.find(':');
    const bool sized = colon != std::string_view::npos && text.substr(colon + 1) == "?";
    if (colon == std::string_view::npos || colon == 0 || (text.size() - colon - 1 != 16 && !sized))
        return std::nullopt;
    ReplacedFile r{true, 0, 0, !sized};
    for (const char c : text.substr(0, colon)) {
        if (c < '0' || c > '9' || r.size > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            return std::nullopt;
        r.size = r.size * 10 + static_cast<uint64_t>(c - '0');
    }
    if (sized)
        return r;
    for (const char c : text.substr(colon + 1)) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        r.digest = (r.digest << 4) | static_cast<uint64_t>(v);
    }
    return r;
}

} // namespace

std::optional<ReplacedFile> RecordFromText(std::string_view text)
{
    return ParseRecord(text);
}

namespace {

// The record after the last tab of `line` ("?": not known), taken off it.
// False, `line` as it was, when there is none or it cannot be read.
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

} // namespace

// ---- The set and its lists -----------------------------------------------------------

Target NamedTarget(const std::string& path)
{
    Target t;
    t.path = path;
    t.place = path;
    FollowLinks(t.path);
    t.folder = FolderOfPath(t.path);
    t.name = NameOfPath(t.path);
    return t;
}

std::vector<Target> SetTargets(const std::vector<std::string>& paths)
{
    std::vector<Target> targets;
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        Target t;
        FileError ignored;
        // A file that may not be written now still has its temporaries:
        // named as it stands.
        targets.push_back(PrepareTarget(path, nullptr, t, ignored) ? std::move(t) : NamedTarget(path));
    }
    return targets;
}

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

std::vector<ListFile> CommitLists(const Target& first)
{
    std::vector<ListFile> lists;
    for (const auto& [folder, name] : PlacesOf(first)) {
        for (std::string& path : EntriesIn(folder, [&](std::string_view entry, const std::string& at) {
                 return IsListOf(entry, name) && RegularFile(at);
             }))
            lists.push_back({std::move(path), false});
        const std::string old = Join(folder, name + std::string(kOldListSuffix));
        if (OwnRegularFile(old))
            lists.push_back({old, true});
    }
    return lists;
}

namespace {

// The file of `targets` that lies in `folder` under `name`: by where it
// really is, else by the place the set names it by (a link stands there
// now). Its index, and the folder and path a temporary of it there
// replaces.
struct TargetAt {
    size_t file = 0;
    std::string folder;
    std::string path;
};

// Whether a temporary of `name` is one of the file `file`: of that name,
// or of the shortened stem of it (MarkedStem) that a temporary of a long
// name is named by.
bool SameTempStem(const std::string& file, const std::string& name)
{
    return file == name || MarkedStem(file, kTempStem) == MarkedStem(name, kTempStem);
}

std::optional<TargetAt> TargetIn(const std::vector<Target>& targets, const std::string& folder, const std::string& name)
{
    for (size_t k = 0; k < targets.size(); ++k) {
        if (SameTempStem(targets[k].name, name) && SameFolder(targets[k].folder, folder))
            return TargetAt{k, targets[k].folder, targets[k].path};
    }
    for (size_t k = 0; k < targets.size(); ++k) {
        const std::vector<std::pair<std::string, std::string>> places = PlacesOf(targets[k]);
        if (places.size() > 1 && SameTempStem(places[1].second, name) && SameFolder(places[1].first, folder))
            return TargetAt{k, places[1].first, targets[k].place};
    }
    return std::nullopt;
}

// A commit list as read: its lines, and why it is damaged (None: whole,
// as far as its lines go).
struct ListRead {
    std::vector<Committed> entries;
    // False for a file with an earlier version's list name that is no such
    // list (a person's own file): it is left alone.
    bool mine = true;
    FileError::ListDamage damage = FileError::ListDamage::None;
    std::string twice;   // a file two lines name
    // Without its seal, or with one that is not of its bytes: cut, altered
    // or added to (damaged, where nothing more telling is).
    bool unsealed = false;
    // Its last line a seal that is not of the bytes before it: a byte of it
    // was altered, so that no record of it is to be trusted (a list cut
    // short, or added to after its seal, keeps its whole lines as written).
    bool altered = false;
};

// Reads the commit list `list` of the set whose files are `targets` (the
// list lies beside the first) through `ops`. False (errno set) when it
// cannot be read.
//
// A line names a temporary, then (after a tab each) what its file held at
// the commit and what the temporary holds; each line ends with a new line,
// and the last one is the list's seal (ListSeal): a list without it, or
// whose seal is not that of the bytes before it, was cut, altered or
// added to, or written by an earlier version (which wrote the first record
// alone, or none, and no seal): it is damaged, its lines read as far as
// they can be.
//
// A temporary named by its name alone lies in the list's folder, whatever
// path reached that folder, and replaces the file of its name there. One
// named by a whole path lies in another folder: it is taken only for a
// file of the set in that folder. A line that names anything else (a file
// outside the set, or nothing of the program's) damages the list, whoever
// wrote it. An earlier version named every temporary by its whole path:
// one of that name in the list's folder is taken first (the folder reached
// by another path, or copied), else the path as written when it is the
// folder of a file of the set.
bool ReadCommitList(const ListFile& list, const std::vector<Target>& targets, FileOps& ops, ListRead& out)
{
    out = {};
    FileError error;
    const std::optional<std::string> read = ops.Read(list.path, kListLimit, &error);
    if (!read) {
        errno = error.code != 0 ? error.code : EIO;
        return false;
    }
    const std::string folder = FolderOfPath(list.path);
    const Target& first = targets.front();
    auto damage = [&](FileError::ListDamage why) {
        if (out.damage == FileError::ListDamage::None)
            out.damage = why;
    };
    std::string_view text = *read;
    bool sealed = false;
    if (!list.old) {
        if (!text.empty() && text.back() != '\n') {
            damage(FileError::ListDamage::Cut);
        } else if (const std::optional<std::string_view> body = SealedBody(text)) {
            sealed = true;
            text = *body;
        } else if (!text.empty() && text[LastLineAt(text)] == '\t') {
            // A seal that is not of the bytes before it: some byte was
            // altered, and which one cannot be told.
            out.altered = true;
        }
    }
    std::set<std::string> named;
    size_t at = 0;
    bool firstLine = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(at, end - at));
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
            // A seal that is not the last line: the list is not sealed.
            if (line.empty())
                continue;
            // A record that cannot be read (cut or damaged inside).
            if (line.find('\t') != std::string::npos) {
                damage(FileError::ListDamage::Cut);
                continue;
            }
            // A sealed list records what each temporary holds.
            if (sealed && !becomes) {
                damage(FileError::ListDamage::Cut);
                continue;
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
                if (!t)
                    damage(FileError::ListDamage::Outside);
            } else if (const std::optional<TargetAt> t = TargetIn(targets, FolderOfPath(line), targetName)) {
                out.entries.push_back({Join(t->folder, name), t->path, std::nullopt, std::nullopt, t->file});
            }
        } else if (targetName.empty()) {
            // Names nothing of the program's.
            damage(FileError::ListDamage::Cut);
        } else {
            const bool here = line.find('/') == std::string::npos;
            if (const std::optional<TargetAt> t = TargetIn(targets, here ? folder : FolderOfPath(line), targetName))
                out.entries.push_back({Join(t->folder, name), t->path, replaced, becomes, t->file});
            else if (RegularFile(here ? Join(folder, name) : line))
                damage(FileError::ListDamage::Outside);   // a file outside the set, still to be put in place
        }
        // A file named twice: the list is damaged, and each of its lines
        // would cost a read of the file.
        if (out.entries.size() > before && !named.insert(out.entries.back().target).second && out.twice.empty()) {
            out.twice = out.entries.back().target;
            damage(FileError::ListDamage::Twice);
        }
    }
    if (list.old && firstLine)
        out.mine = false;   // an empty file of that name
    if (!list.old && out.entries.empty() && out.damage == FileError::ListDamage::None)
        damage(FileError::ListDamage::Empty);
    out.unsealed = !list.old && !sealed;
    return true;
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Stands StandingOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Stands::File;
    if (S_ISLNK(mode))
        return Stands::Link;
    if (S_ISDIR(mode))
        return Stands::Folder;
    if (S_ISFIFO(mode))
        return Stands::Fifo;
    if (S_ISSOCK(mode))
        return Stands::Socket;
    return Stands::Device;
}

} // namespace

Stands StandingAt(const std::string& place)
{
    struct stat st {};
    if (lstat(place.c_str(), &st) != 0)
        return Stands::Nothing;
    return StandingOfMode(st.st_mode);
}

Stands StandingThrough(const std::string& place)
{
    struct stat st {};
    if (stat(place.c_str(), &st) != 0)
        return Stands::Nothing;
    return StandingOfMode(st.st_mode);
}

FileError::Stands AsErrorStands(Stands s)
{
    switch (s) {
    case Stands::Folder: return FileError::Stands::Folder;
    case Stands::Fifo: return FileError::Stands::Fifo;
    case Stands::Device: return FileError::Stands::Device;
    case Stands::Socket: return FileError::Stands::Socket;
    case Stands::Nothing: return FileError::Stands::DanglingLink;
    case Stands::File:
    case Stands::Link: break;
    }
    return FileError::Stands::Link;
}

namespace {

// What stands in a file's place that no save puts there: a folder, a pipe,
// a device, a socket, or a link to one of those or to nothing. File for a
// regular file, a link to one, or nothing at all.
Stands ForeignStanding(const std::string& place)
{
    const Stands here = StandingAt(place);
    if (here == Stands::File || here == Stands::Nothing)
        return Stands::File;
    if (here != Stands::Link)
        return here;
    const Stands through = StandingThrough(place);
    if (through == Stands::File)
        return Stands::File;
    return through == Stands::Nothing ? Stands::Nothing : through;
}

Line ContentStateOf(const Committed& c, bool old, Records& records)
{
    if (old ? OwnRegularFile(c.temp) : RegularFile(c.temp)) {
        if (!c.replaced)
            return Line::Todo;
        // What this user may not read tells nothing.
        const std::optional<ReplacedFile> now = records.Of(c.target);
        if (!now)
            return Line::Unread;
        Line state = Line::Todo;
        if (!now->exists && c.replaced->exists)
            state = Line::Removed;
        else if (*now != *c.replaced)
            return Line::Changed;
        // A temporary is put in place, or read, only where it holds what
        // the list records.
        if (c.becomes) {
            const std::optional<ReplacedFile> temp = records.Of(c.temp);
            if (!temp)
                return Line::Unread;
            if (*temp != *c.becomes)
                return Line::Spoiled;
        }
        return state;
    }
    // A list of an earlier version records not what its temporaries hold:
    // one gone was put in place.
    if (!c.becomes)
        return Line::Done;
    const std::optional<ReplacedFile> now = records.Of(c.target);
    if (!now)
        return Line::Unread;
    if (*now == *c.becomes)
        return Line::Done;
    if (!now->exists && c.replaced && c.replaced->exists)
        return Line::Lost;
    if (!c.replaced || *now == *c.replaced)
        return Line::Gone;
    return Line::Changed;
}

// A line as it stands, what stands in its file's place included: a folder,
// a pipe, a device, a socket, a link to one of them or to nothing is never
// a file of a save; a link put where the list has yet to put its file, or
// that reaches other bytes than the list's, is none either (the list
// writes through a link only when it was there at the commit, when the
// line names the file the link reaches).
Line StateOf(const Committed& c, bool old, Records& records, Stands& foreign)
{
    foreign = ForeignStanding(c.target);
    if (foreign != Stands::File)
        return Line::Foreign;
    const Line state = ContentStateOf(c, old, records);
    if (IsLink(c.target) && state != Line::Done) {
        foreign = Stands::Link;
        return Line::Foreign;
    }
    return state;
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

// Why this user cannot put the temporaries of `state` still to be put in
// place: one of them, or the file it replaces, is another user's in a
// folder with the sticky bit. Nothing when he can.
std::optional<FileError> KeptFromThisUser(const ListState& state)
{
    for (size_t i = 0; i < state.lines.size(); ++i) {
        if (state.lines[i] != Line::Todo && state.lines[i] != Line::Removed)
            continue;
        for (const std::string& file : {state.entries[i].temp, state.entries[i].target}) {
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

bool FolderWritable(const std::string& path, FileOps& ops = FileOps::System())
{
    return ops.MayWriteIn(FolderOfPath(path));
}

bool MayMove(const std::string& path, FileOps& ops = FileOps::System())
{
    return FolderWritable(path, ops) && !KeptByOther(path);
}

void AddOnce(std::vector<std::string>& to, const std::string& path)
{
    if (std::find(to.begin(), to.end(), path) == to.end())
        to.push_back(path);
}

// A damaged list: what each file of the set holds, as the lines of it that
// can be read tell; what stands in their places; the temporaries it left;
// and, where part of the set holds what its save put there, the temporary
// that would finish each file that does not.
void ExamineDamaged(const std::vector<Target>& targets, Records& records, ListState& state)
{
    // Another user's list beside files that the folder's sticky bit kept
    // him from replacing: nothing of its save can be in place.
    struct stat folder {};
    const std::string listFolder = FolderOfPath(state.list.path);
    if (state.foreign && state.owner != 0 && stat(listFolder.empty() ? "." : listFolder.c_str(), &folder) == 0
        && (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != state.owner) {
        state.ownerCouldNot = std::all_of(targets.begin(), targets.end(), [&](const Target& t) {
            struct stat file {};
            return stat(t.path.c_str(), &file) == 0 && file.st_uid != state.owner;
        });
    }
    for (size_t k = 0; k < targets.size(); ++k) {
        const Target& t = targets[k];
        const std::string place = t.place.empty() ? t.path : t.place;
        std::vector<const Committed*> lines;
        for (const Committed& c : state.entries) {
            if (c.file != k)
                continue;
            lines.push_back(&c);
            if (RegularFile(c.temp))
                AddOnce(state.temps, c.temp);
        }
        // Which temporary of a file no line names is its own cannot be
        // told: each of the program's stays with the list.
        if (lines.empty()) {
            for (const auto& [folder, name] : PlacesOf(t)) {
                for (const std::string& temp : LeftoverTemps(folder, name, Whose::Anyones))
                    AddOnce(state.temps, temp);
            }
        }
        // Nothing a save puts in a file's place: a folder, a pipe, a
        // device, a socket, a link to one of those or to nothing; nor a
        // link where a line has the save put its file by the place (it did
        // not write through it), unless it reaches what that line records.
        Stands foreign = ForeignStanding(place);
        if (foreign == Stands::File && IsLink(place)) {
            for (const Committed* c : lines) {
                if (c->target == place && c->target != t.path && records.Of(place) != c->becomes)
                    foreign = Stands::Link;
            }
        }
        if (foreign != Stands::File) {
            if (state.foreignPlace.empty()) {
                state.foreignPlace = place;
                state.foreignStands = foreign;
            }
            continue;
        }
        const std::optional<ReplacedFile> now = records.Of(t.path);
        bool told = false, put = true, old = !lines.empty() && state.recordsTold;
        for (const Committed* c : lines) {
            if (c->becomes && state.recordsTold) {
                told = true;
                put = put && now && *now == *c->becomes;
            }
            old = old && now && c->replaced && *now == *c->replaced;
        }
        // A link whose lines do not tell what its save put there: nothing
        // tells that the save wrote through it.
        if (!told && IsLink(place)) {
            if (state.foreignPlace.empty()) {
                state.foreignPlace = place;
                state.foreignStands = Stands::Link;
            }
            continue;
        }
        // A file this user may not read: only one who may can tell.
        if (!now) {
            if (state.unread.empty())
                state.unread = t.path;
            continue;
        }
        if (!told) {
            state.unclearFiles.push_back(place);
            continue;
        }
        if (put) {
            if (!old)
                state.changedFiles.push_back(place);
            continue;
        }
        state.unputFiles.push_back(place);
        if (!now->exists)
            state.missing.emplace_back(k, place);
        else if (!old && state.recordsTold)
            state.strayFiles.push_back(place);
        // What would finish it: the one temporary its lines name, holding
        // what they record, over the file they say it replaces (or in the
        // place of one removed).
        if (!old && now->exists)
            continue;
        const Committed* first = lines.front();
        const bool one = std::all_of(lines.begin(), lines.end(), [&](const Committed* c) {
            return c->temp == first->temp && c->becomes && c->becomes == first->becomes;
        });
        if (!one || !RegularFile(first->temp))
            continue;
        const std::optional<ReplacedFile> temp = records.Of(first->temp);
        if (!temp && state.unread.empty())
            state.unread = first->temp;
        else if (temp == first->becomes)
            state.finishing.emplace_back(first->temp, t.path);
    }
}

} // namespace

void MoveAsideOrAsk(FileError& why, const std::string& place)
{
    // A folder moves with its entry for the folder above: only where this
    // user may change it.
    struct stat st {};
    why.remedy = MayMove(place)
                         && (lstat(place.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
                             || access(place.c_str(), W_OK) == 0)
                     ? FileError::Remedy::MoveAside
                     : FileError::Remedy::AskWhoMayChange;
    // What this user may not move: its owner is the one to move it (or
    // whoever administers the folder).
    if (why.remedy == FileError::Remedy::AskWhoMayChange && lstat(place.c_str(), &st) == 0) {
        why.owner = static_cast<unsigned>(st.st_uid);
        why.ownerOf = place;
    }
}

bool ListState::Any(Line state) const
{
    return std::find(lines.begin(), lines.end(), state) != lines.end();
}

const Committed* ListState::First(Line state) const
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == state)
            return &entries[i];
    }
    return nullptr;
}

void Examine(const ListFile& list, const std::vector<Target>& targets, Records& records, ListState& state)
{
    state = {};
    state.list = list;
    struct stat st {};
    if (lstat(list.path.c_str(), &st) != 0) {
        state.skip = true;
        return;
    }
    state.owner = static_cast<unsigned>(st.st_uid);
    state.foreign = st.st_uid != geteuid();
    FileOps& ops = records.ops();
    errno = 0;
    state.folderWritable = FolderWritable(list.path, ops);
    // EPERM: an immutable folder, which nobody can change either.
    state.readOnlyDisk = !state.folderWritable && (errno == EROFS || errno == EPERM);
    state.mayMove = MayMove(list.path, ops);
    ListRead read;
    FileError damage{FileError::Kind::Damaged, 0, list.path};
    if (!ReadCommitList(list, targets, records.ops(), read)) {
        const int e = errno != 0 ? errno : EIO;
        // Finished or undone by another program meanwhile.
        if (e == ENOENT) {
            state.skip = true;
            return;
        }
        damage.code = e;
        damage.damage = FileError::ListDamage::Unreadable;
    } else {
        state.skip = !read.mine;
        if (state.skip)
            return;
        state.entries = std::move(read.entries);
        state.recordsTold = !read.altered;
        for (const Committed& c : state.entries) {
            records.Want(c.replaced);
            records.Want(c.becomes);
        }
        damage.damage = read.damage;
        damage.other = read.twice;
    }
    // A save names every file of the set it replaces, one it makes as well:
    // a list that leaves out a file of the set is damaged.
    if (!list.old && damage.damage == FileError::ListDamage::None) {
        for (size_t k = 0; k < targets.size(); ++k) {
            const bool named = std::any_of(state.entries.begin(), state.entries.end(),
                                           [&](const Committed& c) { return c.file == k; });
            if (!named) {
                damage.damage = FileError::ListDamage::LeftOut;
                damage.leftOut = true;
                damage.other = targets[k].place.empty() ? targets[k].path : targets[k].place;
                break;
            }
        }
        if (damage.damage == FileError::ListDamage::None && read.unsealed)
            damage.damage = FileError::ListDamage::Cut;
    }
    if (damage.damage != FileError::ListDamage::None) {
        state.damage = std::move(damage);
        ExamineDamaged(targets, records, state);
        for (const std::string& temp : state.temps)
            state.mayMove = state.mayMove && MayMove(temp, ops);
        return;
    }
    for (const Committed& c : state.entries) {
        Stands foreign = Stands::File;
        state.lines.push_back(StateOf(c, list.old, records, foreign));
        if (state.lines.back() == Line::Foreign && state.foreignPlace.empty()) {
            state.foreignPlace = c.target;
            state.foreignStands = foreign;
        }
        if (state.lines.back() == Line::Unread && state.unread.empty())
            state.unread = records.Of(c.target) ? c.temp : c.target;
        if (RegularFile(c.temp)) {
            state.temps.push_back(c.temp);
            state.mayMove = state.mayMove && MayMove(c.temp, ops);
        }
    }
    if (state.foreign && !state.Any(Line::Changed)) {
        for (size_t i = 0; i < state.lines.size(); ++i) {
            if (state.lines[i] == Line::Todo && ForeignUnderSticky(state.entries[i])) {
                state.ownerCouldNot = true;
                break;
            }
        }
    }
    state.keptFromThisUser = KeptFromThisUser(state);
}

bool AsideListWarns(const std::string& aside, const std::vector<Target>& targets, Records& records, bool& checked,
                    std::string& without)
{
    checked = false;
    without.clear();
    ListRead read;
    if (targets.empty() || !ReadCommitList(ListFile{aside, false}, targets, records.ops(), read) || !read.mine
        || read.altered)
        return true;
    // One that cannot be trusted whole (cut, unsealed, naming a file twice
    // or leaving one out) warns whatever its lines that can be read say;
    // where they say part of its save is in place, they name what is
    // missing.
    bool untrusted = read.unsealed || read.damage != FileError::ListDamage::None;
    for (size_t k = 0; k < targets.size(); ++k) {
        if (std::none_of(read.entries.begin(), read.entries.end(), [&](const Committed& c) { return c.file == k; }))
            untrusted = true;
    }
    for (const Committed& c : read.entries) {
        records.Want(c.replaced);
        records.Want(c.becomes);
    }
    bool put = false, other = false;
    std::string gone;
    for (size_t k = 0; k < targets.size(); ++k) {
        const std::optional<ReplacedFile> now = records.Of(targets[k].path);
        if (!now)
            return true;
        bool holds = false;
        for (const Committed& c : read.entries) {
            if (c.file != k)
                continue;
            holds = holds || (c.becomes && *now == *c.becomes && c.replaced != c.becomes);
            if (k > 0 && !now->exists && c.replaced && c.replaced->exists && gone.empty())
                gone = targets[k].place.empty() ? targets[k].path : targets[k].place;
        }
        (holds ? put : other) = true;
    }
    if (put && other) {
        checked = true;
        without = gone;
        return true;
    }
    checked = !untrusted;
    return untrusted;
}

// ---- The decision ----------------------------------------------------------------------

namespace {

FileError KeptFor(const ListState& state, FileError::Kind kind, const std::string& other, int code)
{
    FileError e{kind, code, state.list.path};
    e.other = other;
    e.owner = state.owner;
    e.kept = state.temps;
    return e;
}

// What unblocks a kept list: what the user does in the folder where he
// may change it, what the program does with the list and its temporaries
// where he may move them; else what someone who may does.
FileError::Remedy RemedyFor(const ListState& state, FileError::Remedy wanted)
{
    if (wanted == FileError::Remedy::ReturnFile)
        return state.folderWritable ? wanted : FileError::Remedy::AskWhoMayChange;
    return state.mayMove ? wanted : FileError::Remedy::AskWhoMayChange;
}

// A list kept on a disk that cannot be written (mounted read-only): nobody
// can settle it there. Where the files can be read as they stand (nothing
// to return nor to move away first), they are, told that they may be of
// two saves; the advice is to copy the folder to a disk that can be written
// and settle the save in the copy.
Decision KeepOnReadOnlyDisk(FileError why, FileError::Remedy remedy)
{
    why.remedy = FileError::Remedy::CopyFolder;
    why.ownerOf.clear();
    if (remedy == FileError::Remedy::MoveAside || remedy == FileError::Remedy::ReturnFile)
        return Decision{Action::Keep, Told::Nothing, std::move(why)};
    return Decision{Action::ReadAsItStands, Told::Refused, std::move(why)};
}

Decision Keep(const ListState& state, FileError why, FileError::Remedy remedy)
{
    if (state.readOnlyDisk)
        return KeepOnReadOnlyDisk(std::move(why), remedy);
    if (remedy == FileError::Remedy::MoveAside)
        MoveAsideOrAsk(why, state.foreignPlace);
    else
        why.remedy = RemedyFor(state, remedy);
    return Decision{Action::Keep, Told::Nothing, std::move(why)};
}

// A file changed alone after the commit while another still stands as
// the commit found it or holds what the save put there: no later save, and
// nothing tells which of the two is to stay. Kept, and the user asked; one
// who may not change the folder reads the files as they stand, told that
// they may be of two saves.
Decision KeepChangedAlone(const ListState& state, FileError why)
{
    if (!state.mayMove && !state.readOnlyDisk) {
        why.remedy = FileError::Remedy::AskWhoMayChange;
        return Decision{Action::ReadAsItStands, Told::Refused, std::move(why)};
    }
    return Keep(state, std::move(why), FileError::Remedy::PutAside);
}

// Something no save puts in a file's place stands where the list has its
// file: kept, and named.
Decision KeepForeign(const ListState& state)
{
    FileError why = KeptFor(state, FileError::Kind::Linked, state.foreignPlace, EEXIST);
    why.stands = AsErrorStands(state.foreignStands);
    return Keep(state, std::move(why), FileError::Remedy::MoveAside);
}

// A file or temporary that the decision needs to read and this user may
// not: kept for one who may read it, its owner named (whoever administers
// the folder may as well).
Decision KeepUnread(const ListState& state)
{
    FileError why = KeptFor(state, FileError::Kind::Unread, state.unread, EACCES);
    why.remedy = FileError::Remedy::AskWhoMayChange;
    struct stat st {};
    if (stat(state.unread.c_str(), &st) == 0) {
        why.owner = static_cast<unsigned>(st.st_uid);
        why.ownerOf = state.unread;
    }
    return Decision{Action::Keep, Told::Nothing, std::move(why)};
}

Decision DecideDamaged(const ListState& state)
{
    FileError why = *state.damage;
    why.owner = state.owner;
    why.kept = state.temps;
    if (!state.foreignPlace.empty())
        return KeepForeign(state);
    if (state.ownerCouldNot) {
        why.remedy = FileError::Remedy::PutAside;
        return Decision{Action::ReadAsItStands, Told::Refused, std::move(why)};
    }
    if (!state.unread.empty())
        return KeepUnread(state);
    why.changed = state.changedFiles;
    why.unclear = state.unclearFiles;
    // No file holds what only its save put there (it put nothing in place,
    // or later saves replaced what it put), or every file holds what it
    // put: the files are one save's, told by `changed` (none of it, or the
    // files it changed). Unblocked by a save, which makes the set whole
    // and moves the list aside (where this user may; else it stays, never
    // applied). A file removed since is no later save: the files are then
    // not read as they stand.
    // None of it in place, one file changed alone while another still
    // holds what the commit found.
    if (state.unclearFiles.empty() && state.missing.empty() && state.changedFiles.empty()
        && !state.strayFiles.empty() && state.strayFiles.size() < state.unputFiles.size())
        return KeepChangedAlone(state, KeptFor(state, FileError::Kind::ChangedAlone, state.strayFiles.front(), 0));
    if (state.unclearFiles.empty() && state.missing.empty()
        && (state.changedFiles.empty() || state.unputFiles.empty())) {
        why.remedy = FileError::Remedy::PutAside;
        return Decision{Action::ReadAsItStands, Told::Refused, std::move(why)};
    }
    // Part of the set holds what its save put there, or what a file holds
    // cannot be told: kept, and the user asked.
    FileError::Remedy remedy = FileError::Remedy::PutAside;
    if (state.unclearFiles.empty() && !state.unputFiles.empty()
        && state.finishing.size() == state.unputFiles.size()) {
        remedy = FileError::Remedy::Finish;
        why.kept.clear();
        for (const auto& [temp, file] : state.finishing)
            why.kept.push_back(temp);
    } else if (!state.missing.empty()) {
        // A file removed that nothing of it can put back: only a copy of
        // the data file brings the school back; without its settings file
        // it is read with the user's answer.
        const auto& [index, place] = state.missing.front();
        return Keep(state, KeptFor(state, FileError::Kind::Removed, place, ENOENT),
                    index == 0 ? FileError::Remedy::ReturnFile : FileError::Remedy::PutAside);
    }
    return Keep(state, std::move(why), remedy);
}

} // namespace

Decision Decide(const ListState& state, Reader reader)
{
    if (state.damage)
        return DecideDamaged(state);
    if (state.Any(Line::Foreign))
        return KeepForeign(state);
    if (state.Any(Line::Unread))
        return KeepUnread(state);
    if (const Committed* changed = state.First(Line::Changed)) {
        // Every file changed after the commit: a later save replaced the
        // set, and is kept; this one is undone (moved aside).
        if (std::all_of(state.lines.begin(), state.lines.end(), [](Line l) { return l == Line::Changed; })) {
            if (reader == Reader::ReadOnly || !state.mayMove)
                return Decision{Action::ReadAsItStands, Told::Nothing, {}};
            return Decision{Action::Undo, Told::Superseded, {}};
        }
        // One file changed alone (a copy put back in its place).
        FileError why = KeptFor(state, FileError::Kind::ChangedAlone, changed->target, 0);
        for (size_t i = 0; i < state.lines.size(); ++i) {
            if (state.lines[i] == Line::Done)
                why.changed.push_back(state.entries[i].target);
        }
        return KeepChangedAlone(state, std::move(why));
    }
    // A file removed after the commit and its temporary with it: what the
    // list committed of it is gone.
    if (const Committed* lost = state.First(Line::Lost)) {
        return Keep(state, KeptFor(state, FileError::Kind::Removed, lost->target, ENOENT),
                    lost->file == 0 ? FileError::Remedy::ReturnFile : FileError::Remedy::PutAside);
    }
    if (const Committed* gone = state.First(Line::Gone)) {
        // Part of it done, the rest lost: two saves in the files.
        if (state.Any(Line::Done)) {
            return Keep(state, KeptFor(state, FileError::Kind::Mixed, gone->temp, ENOENT),
                        FileError::Remedy::PutAside);
        }
        // A file removed whose temporary is there, beside another gone:
        // putting it back would mix two saves, undoing would lose it.
        if (const Committed* removed = state.First(Line::Removed)) {
            return Keep(state, KeptFor(state, FileError::Kind::Removed, removed->target, ENOENT),
                        FileError::Remedy::PutAside);
        }
        // Nothing of it done: the files as they were before it, whole. A
        // reader who changes nothing reads them so, told; one who may
        // change the folder is asked, since undoing the save would delete
        // what its other temporaries committed.
        if (reader == Reader::ReadOnly)
            return Decision{Action::ReadAsItStands, Told::Incomplete, {}};
        return Keep(state, KeptFor(state, FileError::Kind::Spoiled, gone->temp, ENOENT), FileError::Remedy::PutAside);
    }
    // A temporary that no longer holds what the list records: never put
    // in place nor read; the files as they stand, of one save or of two.
    if (const Committed* spoiled = state.First(Line::Spoiled)) {
        FileError why = KeptFor(state, FileError::Kind::Spoiled, spoiled->temp, EIO);
        for (size_t i = 0; i < state.lines.size(); ++i) {
            if (state.lines[i] == Line::Done)
                why.changed.push_back(state.entries[i].target);
        }
        return Keep(state, std::move(why), FileError::Remedy::PutAside);
    }
    // Never applied where its owner could not have applied it himself.
    if (state.ownerCouldNot) {
        FileError why = KeptFor(state, FileError::Kind::ForeignSave, {}, EPERM);
        if (state.Any(Line::Done)) {
            why.kind = FileError::Kind::Mixed;
            why.other = state.First(Line::Todo) ? state.First(Line::Todo)->temp : std::string();
            why.remedy = FileError::Remedy::AskWhoMayChange;
            return Decision{Action::Keep, Told::Nothing, std::move(why)};
        }
        return Decision{Action::ReadAsItStands, Told::Refused, std::move(why)};
    }
    const Told told = state.Any(Line::Removed) ? Told::Restored : Told::Nothing;
    if (reader == Reader::ReadOnly)
        return Decision{Action::ReadCommitted, told, {}};
    if (state.keptFromThisUser)
        return Decision{Action::ReadCommitted, Told::Nothing, *state.keptFromThisUser};
    return Decision{Action::Finish, told, {}};
}

} // namespace zw::stopped_saves
