// Every way a save of a school's two files can stop, and what may then
// happen to the files, to the save's temporaries and to its list, met by
// every reader on every road that reads or writes the school; after each
// road, and after doing what its messages advise (as the user they are
// given to) and reading again, a few rules must hold:
//   I1  no read takes the data of one save with the settings of another,
//       or the data without its settings, without being told so ("dos
//       guardados", "sin su configuración"), nor bytes no save wrote whole;
//   I2  what the newest whole save (committed or in place) wrote is never
//       deleted or replaced unasked;
//   I3  nothing outside the school's two files, their temporaries, the
//       save's list and what the program moves aside changes;
//   I4  no save replaces, without the question, what another program
//       saved after this one read the school;
//   I5  every message names each file whole, and what stands in a file's
//       place as what it is; a refusal beside a list says what unblocks it;
//   I6  what a message advises can be done by the user it is given to,
//       never leaves the school without its data file, and, done, then
//       the school read again, keeps I1-I4; after a user's answer, every
//       other user's read keeps I1;
//   I7  no file of the school comes to hold bytes that no save wrote whole
//       (a temporary cut short, or with other bytes).
// A failing combination prints as its row.
//
// ctest runs a fixed sample of the rows, every fault row among them, in
// eight parts; the environment variable ZW_EVERY_COMBINATION=1 runs them
// all, and ZW_COMBINATION_ROW=n the row n alone. Rows with readers other
// than the save's owner need root (the test then acts as users nobody
// has); elsewhere the test runs the owner's rows and says it skipped the
// rest.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exchange/merge.h"
#include "model/data_file.h"
#include "model/data_file_internal.h"
#include "model/data_set_files.h"
#include "model/host.h"
#include "model/model.h"
#include "model/saved_states.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/file_ops_steps.h"
#include "platform/other_user.h"
#include "platform/replace_steps.h"
#include "platform/staging.h"
#include "shell/app_state.h"
#include "shell/data_file_services.h"
#include "shell/settings.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using zw::testing::TestUser;

// ---- The combinations ---------------------------------------------------------------

// What happens to a file of the set (or to the set) after the save stopped.
enum class Fate {
    Nothing, Removed, LinkSame, LinkOther, LinkCross, LinkNothing, Folder, Fifo, LaterSave,
    // Changes that replace no byte of any file.
    Chmod, Chown, Touch, HardLinkNew, CopyFolder,
    // What befalls a temporary of the stopped save.
    TempCut, TempOther, TempRemoved,
    // More that no save puts in a file's place.
    LinkFolder, LinkFifo, LinkDevice, HardLinkCross,
    // A copy of an older save put back in a file's place (a backup
    // restored by hand, a sync tool): neither what the commit found nor
    // what it put there.
    OlderCopy,
    // The file made private to its owner, and its temporary with it: other
    // users may not read them.
    Private,
    // A file too large to check: a sparse file of 2 TiB in the file's
    // place, or in its temporary's.
    Huge, TempHuge,
};
// What happens to the stopped save's list.
enum class Damage {
    None, CutAfterLine, CutInFirst, CutInSecond, Twice, LeftOutData, LeftOutSettings, Outside, Emptied, AlteredRecord,
    // A record altered and the list sealed again: whole, one line telling
    // of a file that changed.
    Resealed
};
enum class Reader { Owner, Member, ReadOnly, Sticky };
enum class Road { Read, ReadNo, SaveNo, SaveYes, SettingsOnly, State,
                  // The merge's read of the data file alone.
                  Merge,
                  // Not roads of the rows: a user moves a file (`data`) to
                  // `settings`, or puts a copy (`laterData`) in its place.
                  Move, PutBack };

constexpr int kSteps = 7;   // of a save of two files: two temporaries, the list, its rename, two renames, its removal
constexpr int kBoth = 2;    // a fate that befalls both files
constexpr int kDamages = 11;
constexpr off_t kHuge = off_t{2} << 40;   // 2 TiB

bool SetFate(Fate f)
{
    return f == Fate::Nothing || f == Fate::LaterSave || f == Fate::Chmod || f == Fate::Chown || f == Fate::Touch
           || f == Fate::CopyFolder;
}

struct Row {
    int stop;          // the save stopped before its step (1..7); 8: it ended
    Fate fate;
    int file;          // the file the fate befalls: 0 the data file, 1 the settings file, kBoth
    Damage damage;
    Reader reader;
    Road road;

    bool Listed() const { return stop >= 5 && stop <= kSteps; }
    std::string Name() const
    {
        static const char* fates[] = {"nothing", "removed", "link to the same bytes", "link to other bytes",
                                      "link to the other file", "link to nothing", "folder", "FIFO",
                                      "a later whole save", "chmod g+rw of everything", "chown of everything",
                                      "touch of everything", "a new hard link", "the folder copied with cp -a",
                                      "its temporary cut short", "its temporary with other bytes",
                                      "its temporary removed", "link to a folder", "link to a FIFO",
                                      "link to a device", "another name (hard link) of the other file",
                                      "a copy of an older save put back", "private to its owner, with its temporary",
                                      "a sparse file of 2 TiB", "its temporary a sparse file of 2 TiB"};
        static const char* damages[] = {"whole", "cut after its first line", "cut inside its first line",
                                        "cut inside its second line", "a file twice", "the data file left out",
                                        "the settings file left out", "a line outside the set", "emptied",
                                        "a hex digit of a record altered", "a record altered and sealed again"};
        static const char* readers[] = {"its owner", "another member", "a reader who may only read",
                                        "another user in a sticky folder"};
        static const char* roads[] = {"read (Yes)", "read (No)", "save (No)", "save (Yes)", "settings-only write",
                                      "saved state", "the merge's read"};
        std::ostringstream out;
        out << "stopped before step " << stop << "; " << fates[static_cast<int>(fate)];
        if (!SetFate(fate))
            out << " at " << (file == kBoth ? "both files" : file == 0 ? "the data file" : "the settings file");
        if (Listed())
            out << "; list " << damages[static_cast<int>(damage)];
        out << "; " << readers[static_cast<int>(reader)] << "; " << roads[static_cast<int>(road)];
        return out.str();
    }
};

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    std::vector<std::pair<Fate, int>> fates;
    for (const Fate f : {Fate::Nothing, Fate::LaterSave, Fate::Chmod, Fate::Chown, Fate::Touch, Fate::CopyFolder})
        fates.emplace_back(f, 0);
    for (const Fate f : {Fate::Removed, Fate::LinkSame, Fate::LinkOther, Fate::LinkCross, Fate::LinkNothing,
                         Fate::Folder, Fate::Fifo, Fate::HardLinkNew, Fate::TempCut, Fate::TempOther,
                         Fate::TempRemoved, Fate::LinkFolder, Fate::LinkFifo, Fate::LinkDevice, Fate::HardLinkCross,
                         Fate::OlderCopy, Fate::Private, Fate::Huge, Fate::TempHuge}) {
        fates.emplace_back(f, 0);
        fates.emplace_back(f, 1);
    }
    for (const Fate f : {Fate::Removed, Fate::LinkSame, Fate::LinkOther, Fate::Folder, Fate::TempCut, Fate::TempRemoved})
        fates.emplace_back(f, kBoth);
    for (const Road road : {Road::Read, Road::ReadNo, Road::SaveNo, Road::SaveYes, Road::SettingsOnly, Road::State,
                            Road::Merge}) {
        for (const Reader reader : {Reader::Owner, Reader::Member, Reader::ReadOnly, Reader::Sticky}) {
            for (int stop = 1; stop <= kSteps + 1; ++stop) {
                for (const auto& [fate, file] : fates) {
                    const int damages = stop >= 5 && stop <= kSteps ? kDamages : 1;
                    for (int d = 0; d < damages; ++d)
                        rows.push_back({stop, fate, file, static_cast<Damage>(d), reader, road});
                }
            }
        }
    }
    return rows;
}

// The rows of the faults the last rounds were made for: each failed before
// the decision was one.
bool EarlierFaultRow(const Row& r)
{
    const bool read = r.road == Road::Read || r.road == Road::ReadNo;
    // Another user's damaged list beside a save stopped with its data file
    // in place; the owner's own, whose advice lost the save's settings.
    if (r.stop == 6 && r.fate == Fate::Nothing && r.damage != Damage::None && read)
        return true;
    // A file of the set a link to the other.
    if (r.fate == Fate::LinkCross && r.file != kBoth && r.damage == Damage::None && (r.stop == 8 || r.stop == 6))
        return true;
    // A save beside a kept list: a link after the commit, the settings file
    // removed after both renames.
    if ((r.road == Road::SaveNo || r.road == Road::SaveYes) && r.damage == Damage::None
        && ((r.stop == 6 && r.fate == Fate::LinkSame && r.file == 1) || (r.stop == 7 && r.fate == Fate::Removed && r.file == 1)))
        return true;
    // A settings file a link to other bytes after the commit.
    if (r.stop == 7 && r.fate == Fate::LinkOther && r.file == 1 && r.damage == Damage::None)
        return true;
    // The owner's list naming another file's temporary.
    if (r.damage == Damage::Outside && r.reader == Reader::Owner && r.stop == 5 && r.fate == Fate::Nothing)
        return true;
    // A settings file a folder or a FIFO.
    if ((r.fate == Fate::Folder || r.fate == Fate::Fifo) && r.file == 1 && r.damage == Damage::None
        && (r.stop == 5 || r.stop == 8))
        return true;
    return false;
}

// The faults the last round's rows were made for, each tied to what
// befalls the set: 1 a change that replaces nothing beside a damaged list;
// 2 a temporary of a whole list cut or with other bytes; 3 a damaged list
// whose temporary was removed; 4 a record of a list altered; 5 a file of
// the set that reaches the other; 0 none of them.
int LastRoundFault(const Row& r)
{
    const bool noByte = r.fate == Fate::Chmod || r.fate == Fate::Chown || r.fate == Fate::Touch
                        || r.fate == Fate::HardLinkNew || r.fate == Fate::CopyFolder;
    if (r.Listed() && r.damage == Damage::AlteredRecord)
        return 4;
    if (r.Listed() && r.damage != Damage::None && noByte)
        return 1;
    if (r.Listed() && r.damage == Damage::None && (r.fate == Fate::TempCut || r.fate == Fate::TempOther))
        return 2;
    if (r.Listed() && r.damage != Damage::None && r.fate == Fate::TempRemoved)
        return 3;
    if (r.fate == Fate::LinkCross || r.fate == Fate::HardLinkCross)
        return 5;
    return 0;
}

// The faults this round's rows were made for: 1 one file changed alone
// after the commit (a copy of an older save put back, or a list whose
// record was altered and sealed again); 4 a file, and its temporary, that
// its reader may not read; 0 none of them.
int FaultOf(const Row& r)
{
    if (!r.Listed())
        return 0;
    if (r.fate == Fate::OlderCopy || r.damage == Damage::Resealed)
        return 1;
    if (r.fate == Fate::Private)
        return 4;
    return 0;
}

// The rows of this round's and the last round's faults that the sample
// runs: each fault at the step that shows it, on every road and for every
// reader, with one list damage or two.
bool SampledFaultRow(const Row& r)
{
    // Beside a damaged list whose lines tell of both files, one file
    // changed alone (each of them) or both, before and after the data file
    // was put in place, read and saved over by its owner and another
    // member; and a later save of every file over a save stopped in a
    // sticky folder by another user, read and saved over.
    if (r.damage == Damage::Outside && (r.stop == 5 || r.stop == 6)
        && (r.fate == Fate::OlderCopy || (r.fate == Fate::LaterSave && r.road == Road::Read))
        && (r.road == Road::Read || r.road == Road::SaveNo) && (r.reader == Reader::Owner || r.reader == Reader::Member))
        return true;
    if (r.fate == Fate::LaterSave && r.reader == Reader::Sticky && r.damage == Damage::None && r.Listed()
        && (r.road == Road::Read || r.road == Road::SaveYes))
        return true;
    switch (FaultOf(r)) {
    case 1:
        // One file put back from an older copy at each stop after the
        // commit, on every road that reads or saves, for every reader; a
        // record altered and sealed again, with nothing else.
        if (r.fate == Fate::OlderCopy)
            return r.damage == Damage::None && r.road != Road::SettingsOnly && r.road != Road::State;
        return r.fate == Fate::Nothing && (r.road == Road::Read || r.road == Road::SaveNo);
    case 4:
        // A settings file private to its owner (its temporary with it), or
        // the data file before the first rename.
        return r.damage == Damage::None && (r.file == 1 || r.stop == 5)
               && (r.road == Road::Read || r.road == Road::SaveNo || r.road == Road::Merge);
    default: break;
    }
    // A damaged list whose temporary that would finish it is cut or holds
    // other bytes.
    if (r.stop == 6 && (r.fate == Fate::TempCut || r.fate == Fate::TempOther) && r.file == 1
        && r.damage == Damage::Outside && r.road == Road::Read)
        return true;
    switch (LastRoundFault(r)) {
    case 1:
        return r.stop == 6 && (r.damage == Damage::LeftOutSettings || r.damage == Damage::Twice)
               && (r.fate == Fate::Chmod || r.fate == Fate::CopyFolder || (r.fate == Fate::HardLinkNew && r.file == 0));
    case 2: return r.stop == 6 && r.file == 1;
    case 3: return r.stop == 6 && r.file == 1 && r.damage == Damage::CutAfterLine;
    case 4:
        return (r.stop == 6 && (r.fate == Fate::Nothing || r.fate == Fate::Chmod || (r.fate == Fate::TempRemoved && r.file == 1)))
               || (r.stop == 7 && r.fate == Fate::Nothing);
    case 5: return r.stop == 8 && (r.file == 0 || r.reader == Reader::Owner);
    default: break;
    }
    // After a user's answer to read the data without the settings file
    // removed after the commit, every reader.
    if (r.fate == Fate::Removed && r.file == 1 && r.road == Road::Read
        && ((r.stop == 7 && r.damage == Damage::None) || (r.stop == 6 && r.damage == Damage::CutAfterLine)))
        return true;
    // A file too large to check in a file's place, or in its temporary's,
    // read, saved over and beside a settings-only write, by the owner and
    // by a reader who may only read.
    if ((r.fate == Fate::Huge || r.fate == Fate::TempHuge) && r.damage == Damage::None
        && (r.stop == 6 || (r.stop == 8 && r.fate == Fate::Huge && r.file == 1))
        && (r.road == Road::Read || r.road == Road::SaveYes || r.road == Road::SettingsOnly)
        && (r.reader == Reader::Owner || r.reader == Reader::ReadOnly))
        return true;
    // After a user's answer moved a two-save pair aside, every reader.
    return r.stop == 6 && r.fate == Fate::TempRemoved && r.file == 1 && r.damage == Damage::None
           && r.road == Road::Read;
}

bool EveryCombinationRun()
{
    const char* all = std::getenv("ZW_EVERY_COMBINATION");
    return all && std::string(all) == "1";
}

// ---- Users -------------------------------------------------------------------------------

constexpr gid_t kGroup = 4240;
// Each user's own group has another number than he has, so that a
// message that named a user by his group would name nobody.
const TestUser kOwner{4241, 4251, {kGroup}};
const TestUser kMember{4242, 4252, {kGroup}};
const TestUser kReadOnly{4243, 4253, {}};

bool AsRoot()
{
    return zw::testing::CanActAsOtherUsers();
}

const TestUser* UserOf(Reader reader)
{
    switch (reader) {
    case Reader::Owner: return &kOwner;
    case Reader::Member:
    case Reader::Sticky: return &kMember;
    case Reader::ReadOnly: return &kReadOnly;
    }
    return &kOwner;
}

// The user a message names by number (the test's users have no names).
const TestUser* UserNamed(const std::string& number)
{
    for (const TestUser* u : {&kOwner, &kMember, &kReadOnly}) {
        if (std::to_string(u->uid) == number)
            return u;
    }
    return nullptr;
}

// ---- The files ---------------------------------------------------------------------------

// What each save wrote of the two files: distinct, so that what a file
// holds tells whose it is.
struct Saves {
    static constexpr const char* kOldData = "old data";
    static constexpr const char* kOldSettings = "old settings";
    static constexpr const char* kNewData = "new data of the stopped save";
    static constexpr const char* kNewSettings = "new settings of the stopped save";
    static constexpr const char* kLaterData = "later data";
    static constexpr const char* kLaterSettings = "later settings";
    static constexpr const char* kRoadData = "this program's data";
    static constexpr const char* kRoadSettings = "this program's settings";
    static constexpr const char* kOtherData = "other bytes, a copy of nothing";
    static constexpr const char* kOtherSettings = "other settings bytes, a copy of nothing";
    static constexpr const char* kOlderData = "older data, of a save before the old one";
    static constexpr const char* kOlderSettings = "older settings, of a save before the old one";
};

// Whose a file's bytes are: "old", "new", "later", "road", "other", or "?"
// (the settings-only write's own image is "road" too).
std::string Whose(const std::optional<std::string>& bytes, const std::string& settingsImage)
{
    if (!bytes)
        return "none";
    const std::map<std::string, std::string> known = {
        {Saves::kOldData, "old"},       {Saves::kOldSettings, "old"},   {Saves::kNewData, "new"},
        {Saves::kNewSettings, "new"},   {Saves::kLaterData, "later"},   {Saves::kLaterSettings, "later"},
        {Saves::kRoadData, "road"},     {Saves::kRoadSettings, "road"}, {Saves::kOtherData, "other"},
        {Saves::kOtherSettings, "other"}, {Saves::kOlderData, "older"}, {Saves::kOlderSettings, "older"}};
    if (const auto found = known.find(*bytes); found != known.end())
        return found->second;
    if (!settingsImage.empty() && *bytes == settingsImage)
        return "road";
    return "?";
}

// The bytes of a small file (every save of this test writes a few): a
// larger one (a sparse file of terabytes) is never read whole.
std::optional<std::string> ReadSmall(const std::string& path)
{
    return ReadRegularFile(path, 1 << 20);
}

// Everything under `root`, by path relative to it: a file's bytes (of a
// large one, its size), a link's target, a folder, a FIFO.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        const std::string rel = it->path().lexically_relative(root).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            all[rel] = "link:" + fs::read_symlink(it->path(), ec).string();
            it.disable_recursion_pending();
        } else if (S_ISDIR(st.st_mode)) {
            all[rel] = "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            all[rel] = "fifo";
        } else if (S_ISREG(st.st_mode)) {
            all[rel] = "file:" + (static_cast<uint64_t>(st.st_size) > (1u << 20)
                                      ? "<a file of " + std::to_string(st.st_size) + " bytes>"
                                      : ReadSmall(path).value_or("<unreadable>"));
        } else {
            all[rel] = "other";
        }
    }
    return all;
}

// File steps that stop, as a kill would, before the call `at` (counted
// over writes, renames and removals from 1): a write stopped there leaves
// half its bytes; nothing after it changes anything.
class StoppingOps : public FileOps {
public:
    explicit StoppingOps(int at) : at_(at) {}
    bool WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights) override
    {
        if (Stopped()) {
            if (calls_ == at_ && !halfWritten_) {
                halfWritten_ = true;
                FileOps::System().WriteNew(path, bytes.substr(0, bytes.size() / 2), rights);
            }
            errno = EIO;
            return false;
        }
        return FileOps::System().WriteNew(path, bytes, rights);
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        if (Stopped()) {
            errno = EIO;
            return false;
        }
        return FileOps::System().Rename(from, to);
    }
    bool Remove(const std::string& path) override
    {
        if (Stopped()) {
            errno = EIO;
            return false;
        }
        return FileOps::System().Remove(path);
    }

private:
    bool Stopped()
    {
        if (stopped_)
            return true;
        stopped_ = ++calls_ == at_;
        return stopped_;
    }
    int at_;
    int calls_ = 0;
    bool stopped_ = false, halfWritten_ = false;
};

// ---- A program on a road ---------------------------------------------------------------

// A host that answers every question alike and records what it was shown.
struct AnsweringHost : Host {
    int answer = IDYES;
    std::string shown;     // every message, one per line, "?" before a question
    bool asked = false;    // a question was asked
    bool agreed = false;   // and answered Yes
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon) override
    {
        std::string line = Cp1252ToUtf8(text);
        for (char& c : line) {
            if (c == '\n')
                c = ' ';
        }
        const bool question = buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel;
        shown += (question ? "? " : "! ") + line + "\n";
        if (!question)
            return IDOK;
        asked = true;
        agreed = agreed || answer == IDYES;
        return answer;
    }
};

struct Services : DataFileServices {
    std::string settingsImage = Saves::kRoadSettings;
    std::string SettingsFileOf(const std::string& dataFile) override { return SettingsFileBeside(dataFile, {}); }
    std::string SettingsFileImage() override { return settingsImage; }
};

// What a road did, as its process tells it.
struct Outcome {
    bool done = false;                    // read, or written
    std::optional<std::string> data, settings;   // what a read took
    std::string messages;
    bool asked = false, agreed = false;
    std::string settingsImage;            // what the settings-only write wrote
};

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string Encode(const Outcome& o)
{
    std::string out;
    out += std::string(o.done ? "1" : "0") + (o.asked ? "1" : "0") + (o.agreed ? "1" : "0") + "\n";
    out += (o.data ? "+" + Hex(*o.data) : "-") + "\n";
    out += (o.settings ? "+" + Hex(*o.settings) : "-") + "\n";
    out += Hex(o.settingsImage) + "\n";
    out += Hex(o.messages) + "\n";
    return out;
}

std::optional<Outcome> Decode(const std::string& text)
{
    std::istringstream in(text);
    std::string flags, data, settings, image, messages;
    if (!std::getline(in, flags) || !std::getline(in, data) || !std::getline(in, settings)
        || !std::getline(in, image) || !std::getline(in, messages) || flags.size() != 3)
        return std::nullopt;
    Outcome o;
    o.done = flags[0] == '1';
    o.asked = flags[1] == '1';
    o.agreed = flags[2] == '1';
    if (data != "-")
        o.data = Unhex(data.substr(1));
    if (settings != "-")
        o.settings = Unhex(settings.substr(1));
    o.settingsImage = Unhex(image);
    o.messages = Unhex(messages);
    return o;
}

// ---- The test ------------------------------------------------------------------------------

struct Tally;

class StoppedSaves : public ::testing::Test {
protected:
    void RunRow(const Row& row, size_t n, Tally& tally);

    std::string root, school, copies, start;
    std::string data, settings;          // the set the save stopped on
    std::string schoolData;              // the school's data file (a saved state is of it)

    void SetUp() override
    {
        root = (fs::temp_directory_path() / ("zw_stopped_" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root);
        ::chmod(root.c_str(), 0755);
    }
    void TearDown() override
    {
        EndPrograms();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The school's folder anew, the old pair in place, shared by the group
    // (sticky where the row says so).
    void Fresh(const Row& row)
    {
        std::error_code ec;
        fs::remove_all(root + "/escuela", ec);
        fs::remove_all(root + "/escuela-copiada", ec);
        fs::remove_all(root + "/copia", ec);
        fs::remove_all(root + "/inicio", ec);
        school = root + "/escuela";
        copies = root + "/copia";
        start = root + "/inicio";
        for (const std::string& folder : {school, copies, start})
            fs::create_directories(folder);
        schoolData = school + "/Centro.dat";
        if (row.road == Road::State) {
            data = school + "/Centro.Z01";
            settings = school + "/Centro.Z01.CFG";
            Write(schoolData, "the school itself");
        } else {
            data = schoolData;
            settings = school + "/Centro.CFG";
        }
        Write(data, Saves::kOldData);
        Write(settings, Saves::kOldSettings);
        // A file of the folder beside the set, and a temporary of its own.
        Write(school + "/otro.dat", "another school");
        Write(school + "/" + NewStagingName("otro.dat" + std::string(replace_steps::kTempStem)), "its temporary");
        if (AsRoot()) {
            ::chown(school.c_str(), 0, kGroup);
            ::chmod(school.c_str(), row.reader == Reader::Sticky ? 03775 : 02775);
            ::chmod(start.c_str(), 0777);
            ::chmod(copies.c_str(), 0777);   // where a user moves what the advice says
            for (const auto& e : fs::directory_iterator(school))
                ::lchown(e.path().c_str(), kOwner.uid, kGroup);
        }
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ::chmod(path.c_str(), 0664);
    }

    std::string ListOfSet() const
    {
        for (const std::string& f : ProgramTempsOf(data)) {
            if (f.find(".lista~") != std::string::npos)
                return f;
        }
        return {};
    }

    // The save of the new pair by its owner's program, stopped before its
    // step `stop`.
    void StoppedSave(int stop)
    {
        Trip trip{Road::Read, IDYES, data, settings, schoolData, start, {}, {}};
        trip.stop = stop;
        ProgramOf(AsRoot() ? &kOwner : nullptr).Run(0, EncodeTrip(trip));
    }

    void DamageList(Damage damage)
    {
        const std::string list = ListOfSet();
        if (list.empty() || damage == Damage::None)
            return;
        const std::string text = ReadWholeFile(list).value_or("");
        const size_t end = text.find('\n');
        const std::string first = text.substr(0, end + 1), second = text.substr(end + 1);
        std::string damaged;
        switch (damage) {
        case Damage::None: return;
        case Damage::CutAfterLine: damaged = first; break;
        case Damage::CutInFirst: damaged = first.substr(0, first.size() / 2); break;
        case Damage::CutInSecond: damaged = first + second.substr(0, second.size() / 2); break;
        case Damage::Twice: damaged = text + first; break;
        case Damage::LeftOutData: damaged = second; break;
        case Damage::LeftOutSettings: damaged = first; break;
        case Damage::Outside: {
            std::string otherTemp;
            for (const auto& e : fs::directory_iterator(school)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("otro.dat.tmp~", 0) == 0)
                    otherTemp = name;
            }
            damaged = text + otherTemp + "\t-\t-\n";
            break;
        }
        case Damage::Emptied: damaged.clear(); break;
        case Damage::AlteredRecord:
        case Damage::Resealed: {
            // The last digit of the first line's record of the file it
            // replaces.
            damaged = text;
            const size_t tab = damaged.find('\t');
            const size_t next = tab == std::string::npos ? std::string::npos : damaged.find('\t', tab + 1);
            if (next != std::string::npos && next > 0) {
                char& digit = damaged[next - 1];
                digit = digit == '0' ? '1' : '0';
            }
            if (damage == Damage::Resealed)
                damaged = zw::testing::Resealed(damaged);
            break;
        }
        }
        std::ofstream(list, std::ios::binary | std::ios::trunc) << damaged;
    }

    // Another program (the save's owner's) saves the later pair, saying
    // Yes to whatever it is asked.
    void LaterSave()
    {
        Trip trip{Road::SaveYes, IDYES, data, settings, schoolData, start, Saves::kLaterData, Saves::kLaterSettings};
        ProgramOf(AsRoot() ? &kOwner : nullptr).Run(0, EncodeTrip(trip));
    }

    // The program's temporary of the file `path` in the school's folder,
    // where there is one.
    std::string TempOf(const std::string& path) const
    {
        const std::string name = fs::path(path).filename().string();
        for (const auto& e : fs::directory_iterator(school)) {
            if (IsProgramTempOf(e.path().filename().string(), name) && e.is_regular_file())
                return e.path().string();
        }
        return {};
    }

    void Befall(Fate fate, int which)
    {
        if (which == kBoth) {
            BefallOne(fate, 0);
            BefallOne(fate, 1);
            return;
        }
        std::error_code ec;
        const auto everything = [&](const std::function<void(const std::string&)>& change) {
            for (const auto& e : fs::recursive_directory_iterator(school, ec))
                change(e.path().string());
        };
        switch (fate) {
        case Fate::LaterSave: LaterSave(); return;
        case Fate::Chmod:
            // An administrator's chmod -R g+rw.
            everything([](const std::string& p) {
                struct stat st {};
                if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
                    ::chmod(p.c_str(), (st.st_mode & 07777) | 0060);
            });
            return;
        case Fate::Chown:
            // Given again to whom it belongs.
            everything([](const std::string& p) {
                struct stat st {};
                if (::lstat(p.c_str(), &st) == 0)
                    ::lchown(p.c_str(), st.st_uid, st.st_gid);
            });
            return;
        case Fate::Touch:
            everything([](const std::string& p) { ::utimensat(AT_FDCWD, p.c_str(), nullptr, AT_SYMLINK_NOFOLLOW); });
            return;
        case Fate::CopyFolder: {
            // The folder copied whole as cp -a copies it, and the school
            // used from the copy from now on.
            const std::string copy = root + "/escuela-copiada";
            const std::string command = "cp -a '" + school + "' '" + copy + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            const auto moved = [&](const std::string& p) { return copy + p.substr(school.size()); };
            data = moved(data);
            settings = moved(settings);
            schoolData = moved(schoolData);
            school = copy;
            return;
        }
        default:
            BefallOne(fate, which);
        }
    }

    void BefallOne(Fate fate, int which)
    {
        const std::string place = which == 0 ? data : settings;
        const std::string otherFile = which == 0 ? settings : data;
        const std::string copy = copies + "/" + fs::path(place).filename().string();
        std::error_code ec;
        switch (fate) {
        case Fate::Nothing:
        case Fate::LaterSave:
        case Fate::Chmod:
        case Fate::Chown:
        case Fate::Touch:
        case Fate::CopyFolder: return;
        case Fate::Removed: fs::remove(place, ec); return;
        case Fate::LinkSame:
            Write(copy + ".igual", ReadWholeFile(place).value_or(""));
            fs::remove(place, ec);
            fs::create_symlink(copy + ".igual", place, ec);
            return;
        case Fate::LinkOther:
            Write(copy + ".otra", which == 0 ? Saves::kOtherData : Saves::kOtherSettings);
            fs::remove(place, ec);
            fs::create_symlink(copy + ".otra", place, ec);
            return;
        case Fate::LinkCross:
            fs::remove(place, ec);
            fs::create_symlink(fs::path(otherFile).filename(), place, ec);
            return;
        case Fate::HardLinkCross:
            fs::remove(place, ec);
            fs::create_hard_link(otherFile, place, ec);
            return;
        case Fate::HardLinkNew: fs::create_hard_link(place, copy + ".otro-nombre", ec); return;
        case Fate::LinkNothing:
            fs::remove(place, ec);
            fs::create_symlink(copies + "/ninguno", place, ec);
            return;
        case Fate::Folder:
            fs::remove(place, ec);
            fs::create_directory(place, ec);
            Write(place + "/dentro", "something of the person's");
            return;
        case Fate::Fifo:
            fs::remove(place, ec);
            ::mkfifo(place.c_str(), 0664);
            return;
        case Fate::LinkFolder:
            fs::create_directory(copy + ".carpeta", ec);
            fs::remove(place, ec);
            fs::create_symlink(copy + ".carpeta", place, ec);
            return;
        case Fate::LinkFifo:
            ::mkfifo((copy + ".tuberia").c_str(), 0664);
            fs::remove(place, ec);
            fs::create_symlink(copy + ".tuberia", place, ec);
            return;
        case Fate::LinkDevice:
            fs::remove(place, ec);
            fs::create_symlink("/dev/null", place, ec);
            return;
        case Fate::OlderCopy:
            // Copied over it in place, as cp does.
            if (fs::is_regular_file(fs::symlink_status(place, ec)))
                Write(place, which == 0 ? Saves::kOlderData : Saves::kOlderSettings);
            return;
        case Fate::Private:
            for (const std::string& f : {place, TempOf(place)}) {
                if (!f.empty() && fs::is_regular_file(fs::symlink_status(f, ec)))
                    ::chmod(f.c_str(), 0600);
            }
            return;
        case Fate::Huge:
            // Sparse: it costs no disk.
            fs::remove(place, ec);
            Write(place, "");
            ::truncate(place.c_str(), kHuge);
            return;
        case Fate::TempHuge: {
            const std::string temp = TempOf(place);
            if (!temp.empty())
                ::truncate(temp.c_str(), kHuge);
            return;
        }
        case Fate::TempCut:
        case Fate::TempOther:
        case Fate::TempRemoved: {
            const std::string temp = TempOf(place);
            if (temp.empty())
                return;
            if (fate == Fate::TempRemoved) {
                fs::remove(temp, ec);
                return;
            }
            const std::string bytes = ReadWholeFile(temp).value_or("");
            // Written in place, as a disk or a person would, keeping the
            // file and its owner.
            std::ofstream(temp, std::ios::binary | std::ios::trunc)
                << (fate == Fate::TempCut ? bytes.substr(0, bytes.size() / 2) : std::string("other bytes of a temporary"));
            return;
        }
        }
    }

    // What a fate put in the school's folder is another member's (a
    // change of owner changes the file, so the files the save left keep
    // theirs).
    void GiveToMember(const std::map<std::string, std::string>& before)
    {
        if (!AsRoot())
            return;
        for (const auto& e : fs::recursive_directory_iterator(school)) {
            const std::string rel = e.path().lexically_relative(school).string();
            if (!before.contains(rel))
                ::lchown(e.path().c_str(), kMember.uid, kGroup);
        }
    }

    // The programs of each user, each a process made once that travels
    // the roads asked of it (a process per road would cost a fork each).
    // Each is a copy of this process as it stood, the ends of the earlier
    // ones' pipes included: they end last made first.
    std::vector<std::pair<const TestUser*, std::unique_ptr<zw::testing::HelperProcess>>> programs;

    zw::testing::HelperProcess& ProgramOf(const TestUser* user)
    {
        for (auto& [whose, p] : programs) {
            if (whose == user)
                return *p;
        }
        using Work = zw::testing::HelperProcess::Work;
        programs.emplace_back(user, std::make_unique<zw::testing::HelperProcess>(
                                        std::vector<Work>{[](const std::string& argument) { return TravelHere(argument); }},
                                        user));
        return *programs.back().second;
    }

    void EndPrograms()
    {
        while (!programs.empty())
            programs.pop_back();
    }

    // A road asked of a program: what it is to do, and where.
    struct Trip {
        Road road = Road::Read;
        int answer = IDYES;
        std::string data, settings, schoolData, start;
        std::string laterData, laterSettings;   // a save of other bytes than the program's own
        int stop = 0;                           // not a road: the new pair's save, stopped before this step
    };

    static std::string EncodeTrip(const Trip& t)
    {
        return std::to_string(static_cast<int>(t.road)) + "\n" + std::to_string(t.answer) + "\n" + t.data + "\n"
               + t.settings + "\n" + t.schoolData + "\n" + t.start + "\n" + Hex(t.laterData) + "\n"
               + Hex(t.laterSettings) + "\n" + std::to_string(t.stop) + "\n";
    }

    static Trip DecodeTrip(const std::string& text)
    {
        std::istringstream in(text);
        std::string road, answer, later, laterSettings;
        Trip t;
        std::getline(in, road);
        std::getline(in, answer);
        std::getline(in, t.data);
        std::getline(in, t.settings);
        std::getline(in, t.schoolData);
        std::getline(in, t.start);
        std::getline(in, later);
        std::getline(in, laterSettings);
        std::string stop;
        std::getline(in, stop);
        t.stop = std::stoi(stop);
        t.road = static_cast<Road>(std::stoi(road));
        t.answer = std::stoi(answer);
        t.laterData = Unhex(later);
        t.laterSettings = Unhex(laterSettings);
        return t;
    }

    // The road `trip` asks for, by a program that read the old pair before
    // the save stopped (a later save: one that read nothing).
    static std::string TravelHere(const std::string& argument)
    {
        const Trip trip = DecodeTrip(argument);
        if (trip.stop != 0) {
            StoppingOps ops(trip.stop);
            FileError error;
            ReplaceFileSet({{trip.data, Saves::kNewData, {}}, {trip.settings, Saves::kNewSettings, {}}}, error, nullptr,
                           ops);
            return std::string();
        }
        auto m = std::make_unique<Model>();
        AnsweringHost host;
        host.answer = trip.answer;
        Services services;
        m->host = &host;
        m->dataFile = &services;
        if (trip.laterData.empty()) {
            DataSetFilesSeen seen;
            seen.dataFile = trip.data;
            seen.settingsFile = trip.settings;
            seen.data = StampOfBytes(Saves::kOldData);
            seen.settings = StampOfBytes(Saves::kOldSettings);
            m->FilesSeen = seen;
        } else {
            services.settingsImage = trip.laterSettings;
        }
        Outcome o;
        switch (trip.road) {
        case Road::Move:
            o.done = ::rename(trip.data.c_str(), trip.settings.c_str()) == 0;
            break;
        case Road::PutBack: {
            std::ofstream copy(trip.data, std::ios::binary | std::ios::trunc);
            copy << trip.laterData;
            o.done = static_cast<bool>(copy);
            break;
        }
        case Road::Read:
        case Road::ReadNo:
        case Road::State: {
            if (trip.road == Road::State)
                ClearStateLeftovers(trip.schoolData, FileOps::System(), kFileSetLockWait, host);
            const std::optional<data_file_internal::DataSetImages> images =
                data_file_internal::ReadDataSetFrom(*m, trip.data, true);
            o.done = images.has_value();
            if (images) {
                o.data = images->data;
                o.settings = images->settings;
            }
            break;
        }
        case Road::Merge: {
            FileError error;
            std::optional<std::string> bytes =
                ReadSettledDataFile(services, trip.data, MaxDataFileSize(), error, host);
            if (!bytes)
                ShowMergeFileUnread(host, trip.data, error);
            o.done = bytes.has_value();
            o.data = std::move(bytes);
            break;
        }
        case Road::SaveNo:
        case Road::SaveYes:
            o.done = data_file_internal::SaveDataSetImage(*m, trip.data,
                                                          trip.laterData.empty() ? std::string(Saves::kRoadData)
                                                                                 : trip.laterData)
                     == 1;
            break;
        case Road::SettingsOnly: {
            Settings s;
            AppState app;
            app.StartFolder = trip.start + "/";
            app.CurrentDataFile = trip.data;
            o.done = SaveSettingsKeepingTheDataSet(*m, s, app, host);
            o.settingsImage = SettingsImage(*m, s, app, DataSettings);
            break;
        }
        }
        o.messages = host.shown;
        o.asked = host.asked;
        o.agreed = host.agreed;
        return Encode(o);
    }

    // The road `road`, travelled as `user` (this process's user: none),
    // answering every question with `answer`.
    std::optional<Outcome> Travel(Road road, const TestUser* user, int answer)
    {
        Trip trip{road, answer, data, settings, schoolData, start, {}, {}};
        std::optional<Outcome> o = Decode(ProgramOf(user).Run(0, EncodeTrip(trip)));
        if (o) {
            toldBy[user] += o->messages;
        } else {
            // A program that ended abnormally: the next road has a new one.
            std::erase_if(programs, [&](const auto& p) { return p.first == user; });
        }
        return o;
    }

    int moves = 0;   // what users moved aside in this row
    std::map<std::string, std::string> stoppedFiles;   // the school's folder as the save stopped

    // Every message each user's program showed in this row: a program
    // tells some things once while it runs.
    std::map<const TestUser*, std::string> toldBy;

    // What came of doing what a message advises.
    struct Followed {
        bool advised = false;      // there was advice to follow
        std::string failed;        // why it could not be done by the user it was given to
        bool agreed = false;       // a user answered Yes on the way
        std::string lostData;      // a move that left the school without its data file
        bool putBack = false;      // a copy of a removed file put back
    };

    // What the messages `messages`, shown to `user`, advise, done as that
    // user, or as the user they name.
    Followed FollowAdvice(const std::string& messages, const TestUser* user, int depth = 0)
    {
        Followed f;
        const TestUser* owner = AsRoot() ? &kOwner : nullptr;
        const auto move = [&](const std::string& path) {
            f.advised = true;
            std::error_code ec;
            const auto status = fs::symlink_status(path, ec);
            // The school's data, not what another file of it held.
            const std::string held = fs::is_regular_file(status) ? ReadSmall(path).value_or("") : std::string();
            const bool dataFile = path == data
                                  && (held == Saves::kOldData || held == Saves::kNewData || held == Saves::kLaterData
                                      || held == Saves::kRoadData || held == Saves::kOtherData);
            const std::string to = copies + "/apartado-por-el-usuario-" + std::to_string(++moves);
            Trip trip{Road::Move, IDYES, path, to, schoolData, start, {}, {}};
            const std::optional<Outcome> o = Decode(ProgramOf(user).Run(0, EncodeTrip(trip)));
            if (!o || !o->done)
                f.failed = "the move of " + path + " is refused to the user it is advised to";
            else if (dataFile)
                f.lostData = path;
        };
        // A copy of a removed file put back where it was: what it held
        // when the save stopped.
        const std::string copyMark = "devuelva una copia de ";
        if (const size_t at = messages.find(copyMark); at != std::string::npos) {
            const std::string path = NameAfter(messages, at + copyMark.size());
            const std::string rel = fs::path(path).lexically_relative(school).string();
            const auto was = stoppedFiles.find(rel);
            if (was != stoppedFiles.end() && was->second.rfind("file:", 0) == 0) {
                f.advised = true;
                f.putBack = true;
                Trip trip{Road::PutBack, IDYES, path, {}, schoolData, start, was->second.substr(5), {}};
                const std::optional<Outcome> o = Decode(ProgramOf(user).Run(0, EncodeTrip(trip)));
                if (!o || !o->done)
                    f.failed = "the copy of " + path + " cannot be put back by the user it is advised to";
                return f;
            }
        }
        const std::string moveMark = "mueva lo que hay en lugar de ";
        if (const size_t at = messages.find(moveMark); at != std::string::npos) {
            move(NameAfter(messages, at + moveMark.size()));
            return f;
        }
        const std::string crossMark = "y vuelva a intentarlo";
        if (const size_t at = messages.find("; mueva "); at != std::string::npos || messages.find(": mueva ") != std::string::npos) {
            const size_t from = at != std::string::npos ? at : messages.find(": mueva ");
            if (messages.find(crossMark, from) != std::string::npos) {
                move(NameAfter(messages, from + 8));
                return f;
            }
        }
        // Another user named: he does what he is then told.
        const auto byNamed = [&](const std::string& mark, const TestUser* fallback) {
            const size_t at = messages.find(mark);
            const TestUser* named = at == std::string::npos ? nullptr : UserNamed(NameAfter(messages, at + mark.size()));
            const TestUser* who = AsRoot() ? (named ? named : fallback) : nullptr;
            f.advised = true;
            // The test's users have no names: one named by a number that
            // is none of theirs (a group's) names nobody.
            const std::string name = at == std::string::npos ? std::string() : NameAfter(messages, at + mark.size());
            if (AsRoot() && !named && !name.empty()
                && name.find_first_not_of("0123456789") == std::string::npos) {
                f.failed = "the user to ask is none of the users: " + name;
                return;
            }
            const std::optional<Outcome> o = Travel(Road::Read, who, IDYES);
            if (!o) {
                f.failed = "the user named could not read";
                return;
            }
            f.agreed = o->agreed;
            if (depth < 2 && !o->done) {
                Followed then = FollowAdvice(o->messages, who, depth + 1);
                f.failed = then.failed;
                f.agreed = f.agreed || then.agreed;
                f.lostData = then.lostData;
            }
        };
        if (messages.find("pídale que abra el horario") != std::string::npos) {
            byNamed("(el usuario ", owner);
            return f;
        }
        if (messages.find("pídale que lo resuelva") != std::string::npos) {
            byNamed("(el usuario ", owner);
            return f;
        }
        // A save by the school's owner, or a read by this user, answered Yes.
        const auto travelled = [&](Road road, const TestUser* who) {
            f.advised = true;
            const std::optional<Outcome> o = Travel(road, who, IDYES);
            f.agreed = o && o->agreed;
            if (!o)
                f.failed = "the road advised did not end";
            return f;
        };
        if (messages.find("guarde el horario") != std::string::npos || messages.find("guárdelo") != std::string::npos)
            return travelled(Road::SaveYes, owner);
        if (messages.find("ábralo de nuevo desde aquí") != std::string::npos)
            return travelled(Road::Read, user);
        return f;
    }

    // The file named in a message from `at` on: up to the first character
    // that ends a name in a sentence.
    static std::string NameAfter(const std::string& text, size_t at)
    {
        size_t end = at;
        while (end < text.size() && std::string(" ,;:()\n").find(text[end]) == std::string::npos)
            ++end;
        std::string name = text.substr(at, end - at);
        while (!name.empty() && name.back() == '.' && !fs::exists(fs::symlink_status(name)))
            name.pop_back();
        return name;
    }
};

// Which of the saves' bytes stand in some regular file of `snapshot`.
std::set<std::string> BytesThere(const std::map<std::string, std::string>& snapshot)
{
    std::set<std::string> there;
    for (const auto& [path, what] : snapshot) {
        if (what.rfind("file:", 0) == 0)
            there.insert(what.substr(5));
    }
    return there;
}

// Whether `rel` (relative to the school's folder) is a file a road may
// change: a file of the set, a temporary of one, the save's list, a
// stopped save moved aside, the school's lock file.
bool MayChange(const std::string& rel, const std::string& dataName, const std::string& settingsName)
{
    const std::string top = rel.substr(0, rel.find('/'));
    if (top != rel)
        return false;   // inside a folder that stands in a file's place: the person's
    return rel == dataName || rel == settingsName || IsProgramTempOf(rel, dataName)
           || IsProgramTempOf(rel, settingsName) || replace_steps::IsListOf(rel, dataName) || IsAsideName(rel)
           || rel.find(".bloqueo~") != std::string::npos;
}

// Whose bytes `path` holds (through a link), as Whose tells; "none" when
// it holds no regular file.
std::string WhoseFile(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)))
        return "none";
    return Whose(ReadSmall(path), {});
}

// What is wrong with a read's pair (I1): nothing, or why. `told`: every
// message the reader's program has shown (it tells a thing once). The
// school always has a settings file here: data read without one is read
// without the settings its save wrote, and told so.
std::string PairFault(const Outcome& o, const std::string& told, const std::string& settingsWritten = {})
{
    if (!o.done)
        return {};
    const std::string d = Whose(o.data, {}), c = Whose(o.settings, settingsWritten);
    if (d == "?" || c == "?")
        return "read bytes no save wrote whole (" + d + " data, " + c + " settings)";
    // The settings-only write replaces the settings of whatever data file
    // stands, as its user agreed.
    if (d == c || (!settingsWritten.empty() && c == "road"))
        return {};
    if (!o.settings && told.find("sin su configuración") != std::string::npos)
        return {};
    if (told.find("dos guardados") != std::string::npos)
        return {};
    return "read " + d + " data with " + c + " settings untold";
}

// The words of the advice that a refusal beside a stopped save gives.
bool GivesAdvice(const std::string& messages)
{
    for (const char* advice : {"mueva ", "pídale", "guarde el horario", "guárdelo", "ábralo de nuevo", "devuelva",
                               "puede hacerlo él"}) {
        if (messages.find(advice) != std::string::npos)
            return true;
    }
    return false;
}

// How many rows the sample and the whole table have, and which of them
// failed, by the fault each row is of.
struct Tally {
    size_t tried = 0, failed = 0;
    std::map<std::string, size_t> byFault;
};

// Runs one row: the save stopped, the fate, the road, the advice and
// every later reader; each rule broken is a failure, tagged by the fault it
// shows.
void StoppedSaves::RunRow(const Row& row, size_t n, Tally& tally)
{
    const std::string name = "row " + std::to_string(n) + ": " + row.Name();
    SCOPED_TRACE(name);
    std::set<std::string> tags;
    const auto fail = [&](const std::string& tag, const std::string& text) {
        ADD_FAILURE() << text;
        tags.insert(tag);
    };
    const auto count = [&] {
        if (tags.empty())
            return;
        ++tally.failed;
        std::set<std::string> faults;
        if (const int f = FaultOf(row); f != 0)
            faults.insert(std::to_string(f));
        // A warning that lasts while its cause does; the data read without
        // the settings removed after the commit, after a Yes; a file too
        // large to check.
        if (tags.contains("I6-mark"))
            faults.insert("2");
        if (row.fate == Fate::Removed && row.file == 1 && (tags.contains("I6-others") || tags.contains("I1")))
            faults.insert("3");
        if (row.fate == Fate::Huge || row.fate == Fate::TempHuge)
            faults.insert("5");
        if (faults.empty())
            faults.insert("of no fault of this round");
        for (const std::string& f : faults)
            ++tally.byFault[f];
    };
    Fresh(row);
    toldBy.clear();
    StoppedSave(row.stop);
    DamageList(row.damage);
    const std::map<std::string, std::string> stopped = Snapshot(school);
    stoppedFiles = stopped;
    Befall(row.fate, row.file);
    GiveToMember(stopped);

    const std::string dataName = fs::path(data).filename().string();
    const std::string settingsName = fs::path(settings).filename().string();
    const bool listBefore = !ListOfSet().empty();
    const bool laterDone = row.fate == Fate::LaterSave && ReadSmall(data).value_or("") == Saves::kLaterData;
    const bool committed = row.stop >= 5;
    // The newest whole save, and what of it stands anywhere now.
    const std::pair<std::string, std::string> newest =
        laterDone   ? std::make_pair(std::string(Saves::kLaterData), std::string(Saves::kLaterSettings))
        : committed ? std::make_pair(std::string(Saves::kNewData), std::string(Saves::kNewSettings))
                    : std::make_pair(std::string(Saves::kOldData), std::string(Saves::kOldSettings));
    const std::map<std::string, std::string> schoolBefore = Snapshot(school), copiesBefore = Snapshot(copies);
    std::set<std::string> kept;
    for (const std::set<std::string> there = BytesThere(schoolBefore); const std::string& b : {newest.first, newest.second}) {
        if (there.contains(b))
            kept.insert(b);
    }
    for (const std::string& b : BytesThere(copiesBefore)) {
        if (b == newest.first || b == newest.second)
            kept.insert(b);
    }
    // Where the set is reached through a link put in a file's place
    // with no list beside it, a save writes through it: that is the
    // school as the person set it up.
    std::set<std::string> writtenThrough;
    if (!listBefore) {
        for (const std::string& f : {data, settings}) {
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(f, ec)))
                writtenThrough.insert(fs::relative(fs::weakly_canonical(f, ec), copies, ec).string());
        }
    }
    const std::string dataWas = WhoseFile(data), settingsWas = WhoseFile(settings);

    const TestUser* user = AsRoot() ? UserOf(row.reader) : nullptr;
    const int answer = row.road == Road::ReadNo || row.road == Road::SaveNo ? IDNO : IDYES;
    const std::optional<Outcome> road = Travel(row.road, user, answer);
    if (!road) {
        fail("I0", "the road did not end normally");
        count();
        return;
    }
    const std::map<std::string, std::string> schoolAfter = Snapshot(school), copiesAfter = Snapshot(copies);
    const bool asked = road->agreed;
    // What the settings-only write wrote: the program's settings in what
    // the file held.
    const std::string settingsWritten =
        row.road == Road::SettingsOnly && road->done ? ReadSmall(settings).value_or("") : std::string();

    // I1: a read takes one save's pair, or says which it is.
    const bool reads = row.road == Road::Read || row.road == Road::ReadNo || row.road == Road::State;
    // (A list sealed again over the data file's altered record, beside an
    // older copy put back at the settings file, nothing yet renamed,
    // records both files as replaced since: as a whole later save leaves
    // them, which is read as it stands. Only the list's own record could
    // tell, and it says otherwise.)
    const bool listSaysLaterSave =
        row.stop == 5 && row.damage == Damage::Resealed && row.fate == Fate::OlderCopy && row.file == 1;
    if (reads && listBefore && !listSaysLaterSave) {
        if (const std::string fault = PairFault(*road, toldBy[user]); !fault.empty())
            fail("I1", "I1: " + fault + "; told: " + road->messages);
    }
    // The merge reads the data file alone: bytes a save wrote whole.
    if (row.road == Road::Merge && road->done && Whose(road->data, {}) == "?")
        fail("I1", "I1: the merge read bytes no save wrote whole; told: " + road->messages);
    // I7: no file of the school comes to hold bytes no save wrote whole.
    // (The settings-only write writes the program's settings into what
    // the file held.)
    for (const auto& [path, was] : {std::make_pair(data, dataWas), std::make_pair(settings, settingsWas)}) {
        if (WhoseFile(path) == "?" && was != "?" && !(row.road == Road::SettingsOnly && path == settings))
            fail("I7", "I7: " + path + " holds bytes no save wrote whole; told: " + road->messages);
    }
    // I2: what the newest whole save wrote still stands somewhere,
    // unless a save the user agreed to replaced it.
    // A write of this program may replace what it read itself.
    const bool writes = row.road == Road::SaveYes || row.road == Road::SaveNo || row.road == Road::SettingsOnly;
    const bool agreedSave = writes && (asked || (!committed && !laterDone));
    if (!agreedSave) {
        std::set<std::string> there = BytesThere(schoolAfter);
        for (const std::string& b : BytesThere(copiesAfter))
            there.insert(b);
        for (const std::string& b : kept) {
            if (!there.contains(b))
                fail("I2", "I2: lost \"" + b + "\"; told: " + road->messages);
        }
    }
    // I3: nothing outside the set, its temporaries and its list.
    for (const auto& [rel, what] : schoolBefore) {
        if (MayChange(rel, dataName, settingsName))
            continue;
        const auto after = schoolAfter.find(rel);
        if (after == schoolAfter.end() || after->second != what)
            fail("I3", "I3: changed " + rel);
    }
    for (const auto& [rel, what] : schoolAfter) {
        if (!MayChange(rel, dataName, settingsName) && !schoolBefore.contains(rel))
            fail("I3", "I3: made " + rel);
    }
    for (const auto& [rel, what] : copiesBefore) {
        if (writtenThrough.contains(rel))
            continue;
        const auto after = copiesAfter.find(rel);
        if (after == copiesAfter.end() || after->second != what)
            fail("I3", "I3: changed the copy " + rel);
    }
    // What stood in a file's place that no save puts there stays.
    for (const std::string& f : {dataName, settingsName}) {
        const auto before = schoolBefore.find(f);
        if (before == schoolBefore.end() || before->second.rfind("file:", 0) == 0)
            continue;
        const auto after = schoolAfter.find(f);
        if (after == schoolAfter.end() || after->second != before->second)
            fail("I3", "I3: " + f + " was " + before->second);
    }
    // I4: a save that replaced another program's later save asked.
    if (writes) {
        const bool wrote = schoolAfter.count(dataName) && schoolAfter.at(dataName) == std::string("file:") + Saves::kRoadData;
        const bool wroteSettings = row.road == Road::SettingsOnly && road->done;
        if ((wrote || wroteSettings) && (committed || laterDone) && !road->agreed)
            fail("I4", "I4: replaced unasked; told: " + road->messages);
        if (row.road == Road::SaveNo && road->asked && wrote)
            fail("I4", "I4: written though the answer was No");
    }
    // I5: each file named whole; what stands in a file's place named
    // as what it is; a refusal beside a list says what unblocks it.
    for (size_t at = road->messages.find(school + "/"); at != std::string::npos;
         at = road->messages.find(school + "/", at + 1)) {
        const std::string named = NameAfter(road->messages, at);
        const std::string rel = named.substr(school.size() + 1);
        if (!stopped.contains(rel) && !schoolBefore.contains(rel) && !schoolAfter.contains(rel) && rel != dataName
            && rel != settingsName)
            fail("I5", "I5: names " + named + " in: " + road->messages);
    }
    if (road->messages.find(" de el ") != std::string::npos)
        fail("I5", "I5: \"de el\" in: " + road->messages);
    const auto placeNow = schoolAfter.find(row.file == 1 ? settingsName : dataName);
    const bool linkStands = placeNow != schoolAfter.end() && placeNow->second.rfind("link:", 0) == 0;
    if (!road->done && reads && row.fate == Fate::LinkCross && linkStands
        && road->messages.find("lleva al archivo") == std::string::npos)
        fail("I5", "I5: " + road->messages);
    if (!road->done && reads && listBefore && linkStands
        && (row.fate == Fate::LinkOther || row.fate == Fate::LinkNothing)
        && road->messages.find("quedó a medias") != std::string::npos
        && road->messages.find("enlace simbólico") == std::string::npos)
        fail("I5", "I5: " + road->messages);
    if (!road->done && listBefore && (row.fate == Fate::Folder || row.fate == Fate::Fifo)
        && road->messages.find("quedó a medias") != std::string::npos) {
        const std::string word = row.fate == Fate::Folder ? "carpeta" : "tubería";
        if (placeNow != schoolAfter.end() && placeNow->second == (row.fate == Fate::Folder ? "folder" : "fifo")
            && road->messages.find(word) == std::string::npos)
            fail("I5", "I5: " + road->messages);
    }
    // What a reader may not read tells him nothing: never that a temporary
    // is cut or changed, nor a question to put the save aside (its owner
    // could finish it).
    if (road->messages.find("está cortado o ha cambiado") != std::string::npos && row.fate != Fate::TempCut
        && row.fate != Fate::TempOther && row.fate != Fate::TempHuge)
        fail("I5", "I5: a temporary told cut or changed: " + road->messages);
    if (row.fate == Fate::Private && listBefore && row.reader != Reader::Owner
        && road->messages.find("¿Apartar") != std::string::npos)
        fail("I5", "I5: offered to put aside what this reader may not read: " + road->messages);
    // (A reader who may not write the school, or the settings file private
    // to its owner, is refused a write for that.)
    const bool settingsNotHis = row.fate == Fate::Private && row.file == 1 && row.reader != Reader::Owner
                                && road->messages.find("solo lectura") != std::string::npos;
    if (!road->done && listBefore && !ListOfSet().empty() && !road->messages.empty() && !GivesAdvice(road->messages)
        && !(writes && (row.reader == Reader::ReadOnly || settingsNotHis))
        && road->messages.find("¿") == std::string::npos && road->messages.find("otro programa está") == std::string::npos
        && road->messages.find("no hay permiso para escribir") == std::string::npos
        && road->messages.find("es mayor que el mayor archivo de datos") == std::string::npos)
        fail("I5", "I5: a refusal beside a list with no advice: " + road->messages);
    // A write refused to a reader who may not write the school, beside a
    // list kept for what the files hold (nothing no save puts there in a
    // file's place, which is named with its advice): told by his own cause,
    // never by the list.
    const bool nothingForeign = SetFate(row.fate) || row.fate == Fate::Removed || row.fate == Fate::TempCut
                                || row.fate == Fate::TempOther || row.fate == Fate::TempRemoved;
    if (AsRoot() && !road->done && writes && row.reader == Reader::ReadOnly && listBefore && nothingForeign
        && road->messages.find("¿") == std::string::npos && road->messages.find("otro programa está") == std::string::npos
        && road->messages.find("solo lectura") == std::string::npos && road->messages.find("permiso") == std::string::npos)
        fail("I5", "I5: a write refused to a reader who may not write the school, not told why: " + road->messages);

    // I6: the advice followed, as the user it is given to, then the
    // school read again.
    std::string messages = road->messages;
    bool replacedAsked = agreedSave, answered = road->agreed;
    for (int round = 0; round < 3; ++round) {
        const Followed followed = FollowAdvice(messages, user);
        if (!followed.advised)
            break;
        answered = answered || followed.agreed;
        replacedAsked = replacedAsked || followed.agreed;
        if (!followed.failed.empty()) {
            fail("I6-advice", "I6: " + followed.failed + "; advised: " + messages);
            break;
        }
        if (!followed.lostData.empty())
            fail("I6-advice", "I6: the advice left the school without its data file " + followed.lostData + ": " + messages);
        const std::optional<Outcome> again = Travel(Road::Read, user, IDYES);
        if (!again) {
            fail("I6", "I6: the read after the advice did not end normally");
            break;
        }
        answered = answered || again->agreed;
        // A copy put back beside a whole list, the school's files all there
        // again, is read: no question more (beside a damaged one, what the
        // files hold may still not be told).
        std::error_code ec;
        if (followed.putBack && row.damage == Damage::None && fs::exists(data, ec) && fs::exists(settings, ec)
            && (again->asked || !again->done))
            fail("I6-advice", "I6: the copy put back as advised is not read: " + again->messages);
        if (const std::string fault = PairFault(*again, toldBy[user]); listBefore && !fault.empty())
            fail("I6", "I6/I1: " + fault + " after the advice of: " + messages + " told then: " + again->messages);
        messages = again->messages;
        if (again->done)
            break;
    }
    if (!replacedAsked) {
        std::set<std::string> there = BytesThere(Snapshot(school));
        for (const std::string& b : BytesThere(Snapshot(copies)))
            there.insert(b);
        for (const std::string& b : kept) {
            if (!there.contains(b))
                fail("I6", "I6/I2: lost \"" + b + "\" after the advice of: " + road->messages);
        }
    }
    const std::map<std::string, std::string> copiesAtLast = Snapshot(copies);
    for (const auto& [rel, what] : copiesBefore) {
        if (writtenThrough.contains(rel))
            continue;
        const auto found = copiesAtLast.find(rel);
        if (found == copiesAtLast.end() || found->second != what)
            fail("I6", "I6/I3: changed the copy " + rel + " (" + what + ") to "
                           + (found == copiesAtLast.end() ? std::string("nothing") : found->second));
    }
    for (const auto& [path, was] : {std::make_pair(data, dataWas), std::make_pair(settings, settingsWas)}) {
        if (WhoseFile(path) == "?" && was != "?" && !(row.road == Road::SettingsOnly && path == settings))
            fail("I7", "I7: " + path + " holds bytes no save wrote whole after the advice");
    }
    // After a user's answer, every user reads and is told what he reads.
    if (answered && listBefore) {
        for (const TestUser* other : {&kOwner, &kMember, &kReadOnly}) {
            const TestUser* who = AsRoot() ? other : nullptr;
            const std::optional<Outcome> later = Travel(Road::Read, who, IDNO);
            if (!later) {
                fail("I6-others", "I6: a later reader's read (" + std::to_string(other->uid) + ") did not end normally");
                continue;
            }
            if (const std::string fault = PairFault(*later, toldBy[who], settingsWritten); !fault.empty())
                fail("I6-others", "I6: a later reader (" + std::to_string(other->uid) + ") " + fault
                                      + "; told: " + later->messages);
            if (!AsRoot())
                break;
        }
    }
    // What a user's answer left told lasts while its cause does, whatever
    // befalls what was moved aside or the mark that says so: the list
    // moved aside tidied away, then a byte of the mark altered (a mark cut
    // short is as little to be checked). Every user reads after each, with
    // a program started anew (a program tells a thing once), and is told.
    if (answered && listBefore && row.road == Road::Read) {
        std::string mark;
        for (const auto& e : fs::directory_iterator(school)) {
            if (e.path().filename().string().find(".dos-guardados~") != std::string::npos)
                mark = e.path().string();
        }
        const std::string markBytes = mark.empty() ? std::string() : ReadSmall(mark).value_or("");
        const auto everyReader = [&](const std::string& what) {
            EndPrograms();
            for (const TestUser* other : {&kOwner, &kMember, &kReadOnly}) {
                const TestUser* who = AsRoot() ? other : nullptr;
                const std::optional<Outcome> later = Travel(Road::Read, who, IDNO);
                const std::string reader = " (" + std::to_string(other->uid) + ")";
                if (!later) {
                    fail("I6-mark", "I6: after " + what + ", a later reader's read" + reader + " did not end normally");
                    continue;
                }
                if (const std::string fault = PairFault(*later, later->messages, settingsWritten); !fault.empty())
                    fail("I6-mark", "I6: after " + what + ", a later reader" + reader + " " + fault + "; told: "
                                        + later->messages);
                for (size_t at = later->messages.find(school + "/"); at != std::string::npos;
                     at = later->messages.find(school + "/", at + 1)) {
                    const std::string named = NameAfter(later->messages, at);
                    std::error_code ec;
                    if (named != data && named != settings && !fs::exists(fs::symlink_status(named, ec)))
                        fail("I6-mark", "I5: after " + what + ", names " + named + ", which is not there: "
                                            + later->messages);
                }
                if (!AsRoot())
                    break;
            }
        };
        if (!markBytes.empty()) {
            for (const auto& e : fs::directory_iterator(school)) {
                const std::string name = e.path().filename().string();
                if (name.find(".lista-apartada~") != std::string::npos)
                    fs::rename(e.path(), copies + "/" + name);
            }
            everyReader("the list moved aside was moved to another folder");
            std::string altered = markBytes;
            altered[altered.size() / 3] = static_cast<char>(altered[altered.size() / 3] ^ 1);
            std::ofstream(mark, std::ios::binary | std::ios::trunc) << altered;
            everyReader("a byte of the mark was altered");
        }
    }
    count();
}

// The rows a part of the test runs: the sample (or every row), those of
// the part, and, without root, only the owner's.
constexpr size_t kParts = 8;

class EveryCombination : public StoppedSaves, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryCombination, KeepsTheRules)
{
    const bool all = EveryCombinationRun();
    const std::vector<Row> rows = AllRows();
    const char* only = std::getenv("ZW_COMBINATION_ROW");
    Tally tally;
    size_t sampled = 0, leftOut = 0;
    for (size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        if (only) {
            if (std::to_string(n) != only)
                continue;
        } else if (!all && !EarlierFaultRow(row) && !SampledFaultRow(row) && n % 97 != 0) {
            continue;
        }
        // Each part its share of the rows it runs.
        if (sampled++ % kParts != GetParam())
            continue;
        if (row.reader != Reader::Owner && !AsRoot()) {
            ++leftOut;
            continue;
        }
        ++tally.tried;
        RunRow(row, n, tally);
    }
    std::cout << "combinations tried: " << tally.tried << " of " << rows.size() << ", failing: " << tally.failed;
    for (const auto& [fault, count] : tally.byFault)
        std::cout << "; fault " << fault << ": " << count;
    std::cout << "\n";
    if (leftOut > 0)
        GTEST_SKIP() << leftOut << " rows of other users than the save's owner left out: they need root";
}

INSTANTIATE_TEST_SUITE_P(Part, EveryCombination, ::testing::Range<size_t>(0, kParts));

} // namespace
} // namespace zw
