// Every way a save of a school's two files can stop, and what may then
// happen to the files and to the save's list, met by every reader on every
// road that reads or writes the school; after each road, and after doing
// what its messages advise and reading again, a few rules must hold:
//   I1  no read takes the data of one save with the settings of another,
//       or the data without its settings, untold;
//   I2  what the newest whole save (committed or in place) wrote is never
//       deleted or replaced unasked;
//   I3  nothing outside the school's two files, their temporaries and the
//       save's list changes;
//   I4  no save replaces, without the question, what another program
//       saved after this one read the school;
//   I5  every message names each file whole, and what stands in a file's
//       place as what it is;
//   I6  doing what a message advises, then reading again, keeps I1-I4.
// A failing combination prints as its row.
//
// ctest runs a fixed sample of the rows, every fault row among them; the
// environment variable ZW_EVERY_COMBINATION=1 runs them all. Rows with
// readers other than the save's owner need root (the test then acts as
// users nobody has); elsewhere they are left out.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/data_file.h"
#include "model/data_file_internal.h"
#include "model/data_set_files.h"
#include "model/host.h"
#include "model/model.h"
#include "model/saved_states.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/other_user.h"
#include "platform/replace_steps.h"
#include "platform/staging.h"
#include "shell/app_state.h"
#include "shell/settings.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using zw::testing::TestUser;

// ---- The combinations ---------------------------------------------------------------

// What happens to a file of the set (or to the set) after the save stopped.
enum class Fate { Nothing, Removed, LinkSame, LinkOther, LinkCross, LinkNothing, Folder, Fifo, LaterSave };
// What happens to the stopped save's list.
enum class Damage { None, CutAfterLine, CutInFirst, CutInSecond, Twice, LeftOutData, LeftOutSettings, Outside, Emptied };
enum class Reader { Owner, Member, ReadOnly, Sticky };
enum class Road { Read, ReadNo, SaveNo, SaveYes, SettingsOnly, State };

constexpr int kSteps = 7;   // of a save of two files: two temporaries, the list, its rename, two renames, its removal

struct Row {
    int stop;          // the save stopped before its step (1..7); 8: it ended
    Fate fate;
    int file;          // the file the fate befalls: 0 the data file, 1 the settings file
    Damage damage;
    Reader reader;
    Road road;

    bool Listed() const { return stop >= 5 && stop <= kSteps; }
    std::string Name() const
    {
        static const char* fates[] = {"nothing",   "removed", "link to the same bytes", "link to other bytes",
                                      "link to the other file", "link to nothing", "folder", "FIFO",
                                      "a later whole save"};
        static const char* damages[] = {"whole",        "cut after its first line", "cut inside its first line",
                                        "cut inside its second line", "a file twice", "the data file left out",
                                        "the settings file left out", "a line outside the set", "emptied"};
        static const char* readers[] = {"its owner", "another member", "a reader who may only read",
                                        "another user in a sticky folder"};
        static const char* roads[] = {"read (Yes)", "read (No)", "save (No)", "save (Yes)", "settings-only write",
                                      "saved state"};
        std::ostringstream out;
        out << "stopped before step " << stop << "; " << fates[static_cast<int>(fate)];
        if (fate != Fate::Nothing && fate != Fate::LaterSave)
            out << " at the " << (file == 0 ? "data" : "settings") << " file";
        if (Listed())
            out << "; list " << damages[static_cast<int>(damage)];
        out << "; " << readers[static_cast<int>(reader)] << "; " << roads[static_cast<int>(road)];
        return out.str();
    }
};

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    const std::vector<std::pair<Fate, int>> fates = {
        {Fate::Nothing, 0},     {Fate::LaterSave, 0},   {Fate::Removed, 0},    {Fate::Removed, 1},
        {Fate::LinkSame, 0},    {Fate::LinkSame, 1},    {Fate::LinkOther, 0},  {Fate::LinkOther, 1},
        {Fate::LinkCross, 0},   {Fate::LinkCross, 1},   {Fate::LinkNothing, 0}, {Fate::LinkNothing, 1},
        {Fate::Folder, 0},      {Fate::Folder, 1},      {Fate::Fifo, 0},       {Fate::Fifo, 1},
    };
    for (const Road road : {Road::Read, Road::ReadNo, Road::SaveNo, Road::SaveYes, Road::SettingsOnly, Road::State}) {
        for (const Reader reader : {Reader::Owner, Reader::Member, Reader::ReadOnly, Reader::Sticky}) {
            for (int stop = 1; stop <= kSteps + 1; ++stop) {
                for (const auto& [fate, file] : fates) {
                    const int damages = stop >= 5 && stop <= kSteps ? 9 : 1;
                    for (int d = 0; d < damages; ++d)
                        rows.push_back({stop, fate, file, static_cast<Damage>(d), reader, road});
                }
            }
        }
    }
    return rows;
}

// The rows of the faults this table was made for: each failed before the
// decision was one.
bool FaultRow(const Row& r)
{
    const bool read = r.road == Road::Read || r.road == Road::ReadNo;
    // Another user's damaged list beside a save stopped with its data file
    // in place; the owner's own, whose advice lost the save's settings.
    if (r.stop == 6 && r.fate == Fate::Nothing && r.damage != Damage::None && read)
        return true;
    // A file of the set a link to the other.
    if (r.fate == Fate::LinkCross && r.damage == Damage::None && (r.stop == 8 || r.stop == 6))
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
    if (r.damage == Damage::Outside && r.reader == Reader::Owner && r.stop == 5)
        return true;
    // A settings file a folder or a FIFO.
    if ((r.fate == Fate::Folder || r.fate == Fate::Fifo) && r.file == 1 && r.damage == Damage::None
        && (r.stop == 5 || r.stop == 8))
        return true;
    return false;
}

bool EveryCombination()
{
    const char* all = std::getenv("ZW_EVERY_COMBINATION");
    return all && std::string(all) == "1";
}

// ---- Users -------------------------------------------------------------------------------

constexpr gid_t kGroup = 4240;
const TestUser kOwner{4241, 4241, {kGroup}};
const TestUser kMember{4242, 4242, {kGroup}};
const TestUser kReadOnly{4243, 4243, {}};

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
        {Saves::kOtherSettings, "other"}};
    if (const auto found = known.find(*bytes); found != known.end())
        return found->second;
    if (!settingsImage.empty() && *bytes == settingsImage)
        return "road";
    return "?";
}

// Everything under `root`, by path relative to it: a file's bytes, a link's
// target, a folder, a FIFO.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        const std::string rel = fs::relative(it->path(), root, ec).string();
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
            all[rel] = "file:" + ReadWholeFile(path).value_or("<unreadable>");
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
    std::string SettingsFileOf(const std::string& dataFile) override { return DataSettingsPathFor(dataFile); }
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

class StoppedSaves : public ::testing::Test {
protected:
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

    void Befall(Fate fate, int which)
    {
        const std::string place = which == 0 ? data : settings;
        const std::string otherFile = which == 0 ? settings : data;
        const std::string copy = copies + "/" + fs::path(place).filename().string();
        std::error_code ec;
        switch (fate) {
        case Fate::Nothing: return;
        case Fate::LaterSave: LaterSave(); return;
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
            const std::string rel = fs::relative(e.path(), school).string();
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
        return Decode(ProgramOf(user).Run(0, EncodeTrip(trip)));
    }

    // What the messages `messages` advise, done as the row's reader (or
    // someone who may do it): true when there was advice to follow.
    bool FollowAdvice(const std::string& messages, const Row& row, std::string& moved, bool& replacedAsked)
    {
        const TestUser* reader = AsRoot() ? UserOf(row.reader) : nullptr;
        const TestUser* owner = AsRoot() ? &kOwner : nullptr;
        const std::string moveMark = "mueva lo que hay en lugar de ";
        if (const size_t at = messages.find(moveMark); at != std::string::npos) {
            const std::string path = NameAfter(messages, at + moveMark.size());
            moved = path;
            std::error_code ec;
            fs::rename(path, copies + "/apartado-por-el-usuario", ec);
            return true;
        }
        const std::string crossMark = "y vuelva a intentarlo";
        if (messages.find("lleva al archivo") != std::string::npos && messages.find(crossMark) != std::string::npos) {
            const size_t at = messages.find(": mueva ");
            if (at != std::string::npos) {
                const std::string path = NameAfter(messages, at + 8);
                moved = path;
                std::error_code ec;
                fs::rename(path, copies + "/apartado-por-el-usuario", ec);
                return true;
            }
        }
        if (messages.find("pídale que abra el horario") != std::string::npos) {
            const std::optional<Outcome> o = Travel(Road::Read, owner, IDYES);
            return o.has_value();
        }
        if (messages.find("guarde el horario") != std::string::npos || messages.find("guárdelo") != std::string::npos) {
            const std::optional<Outcome> o = Travel(Road::SaveYes, owner, IDYES);
            replacedAsked = replacedAsked || (o && o->agreed);
            return o.has_value();
        }
        if (messages.find("ábralo de nuevo desde aquí") != std::string::npos) {
            const std::optional<Outcome> o = Travel(Road::Read, reader, IDYES);
            return o.has_value();
        }
        return false;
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

TEST_F(StoppedSaves, EveryCombinationKeepsTheRules)
{
    const bool all = EveryCombination();
    const std::vector<Row> rows = AllRows();
    size_t tried = 0, failed = 0, index = 0;
    for (const Row& row : rows) {
        const size_t n = index++;
        if (row.reader != Reader::Owner && !AsRoot())
            continue;
        if (const char* only = std::getenv("ZW_COMBINATION_ROW")) {
            if (std::to_string(n) != only)
                continue;
        } else if (!all && !FaultRow(row) && n % 23 != 0) {
            continue;
        }
        if (row.road == Road::SettingsOnly && row.fate == Fate::LaterSave && !all && n % 2 != 0)
            continue;
        ++tried;
        const std::string name = "row " + std::to_string(n) + ": " + row.Name();
        SCOPED_TRACE(name);
        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        Fresh(row);
        StoppedSave(row.stop);
        DamageList(row.damage);
        const std::map<std::string, std::string> stopped = Snapshot(school);
        Befall(row.fate, row.file);
        GiveToMember(stopped);

        const std::string dataName = fs::path(data).filename().string();
        const std::string settingsName = fs::path(settings).filename().string();
        const bool listBefore = !ListOfSet().empty();
        const bool laterDone = row.fate == Fate::LaterSave && ReadWholeFile(data).value_or("") == Saves::kLaterData;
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

        const TestUser* user = AsRoot() ? UserOf(row.reader) : nullptr;
        const int answer = row.road == Road::ReadNo || row.road == Road::SaveNo ? IDNO : IDYES;
        const std::optional<Outcome> road = Travel(row.road, user, answer);
        ASSERT_TRUE(road.has_value()) << "the road did not end normally";
        const std::map<std::string, std::string> schoolAfter = Snapshot(school), copiesAfter = Snapshot(copies);
        bool toldAll = !road->messages.empty();
        const bool asked = road->agreed;

        // I1: a read takes one save's pair, or says so.
        const bool reads = row.road == Road::Read || row.road == Road::ReadNo || row.road == Road::State;
        auto pairOk = [&](const Outcome& o, bool told) {
            if (!o.done || !listBefore)
                return true;
            const std::string d = Whose(o.data, {}), c = Whose(o.settings, {});
            if (d == c)
                return true;
            return told;
        };
        if (reads) {
            EXPECT_TRUE(pairOk(*road, toldAll))
                << "I1: read " << Whose(road->data, {}) << " data with " << Whose(road->settings, {})
                << " settings, told: " << road->messages;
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
                EXPECT_TRUE(there.contains(b)) << "I2: lost \"" << b << "\"; told: " << road->messages;
            }
        }
        // I3: nothing outside the set, its temporaries and its list.
        for (const auto& [rel, what] : schoolBefore) {
            if (MayChange(rel, dataName, settingsName))
                continue;
            const auto after = schoolAfter.find(rel);
            EXPECT_TRUE(after != schoolAfter.end() && after->second == what) << "I3: changed " << rel;
        }
        for (const auto& [rel, what] : schoolAfter) {
            if (!MayChange(rel, dataName, settingsName)) {
                EXPECT_TRUE(schoolBefore.contains(rel)) << "I3: made " << rel;
            }
        }
        for (const auto& [rel, what] : copiesBefore) {
            if (writtenThrough.contains(rel))
                continue;
            const auto after = copiesAfter.find(rel);
            EXPECT_TRUE(after != copiesAfter.end() && after->second == what) << "I3: changed the copy " << rel;
        }
        // What stood in a file's place that no save puts there stays.
        for (const std::string& f : {dataName, settingsName}) {
            const auto before = schoolBefore.find(f);
            if (before == schoolBefore.end() || before->second.rfind("file:", 0) == 0)
                continue;
            const auto after = schoolAfter.find(f);
            EXPECT_TRUE(after != schoolAfter.end() && after->second == before->second)
                << "I3: " << f << " was " << before->second;
        }
        // I4: a save that replaced another program's later save asked.
        if (row.road == Road::SaveNo || row.road == Road::SaveYes || row.road == Road::SettingsOnly) {
            const bool wrote = schoolAfter.count(dataName) && schoolAfter.at(dataName) == std::string("file:") + Saves::kRoadData;
            const bool wroteSettings = row.road == Road::SettingsOnly && road->done;
            if ((wrote || wroteSettings) && (committed || laterDone)) {
                EXPECT_TRUE(road->agreed) << "I4: replaced unasked; told: " << road->messages;
            }
            if (row.road == Road::SaveNo && road->asked) {
                EXPECT_FALSE(wrote) << "I4: written though the answer was No";
            }
        }
        // I5: each file named whole; what stands in a file's place named
        // as what it is.
        for (size_t at = road->messages.find(school + "/"); at != std::string::npos;
             at = road->messages.find(school + "/", at + 1)) {
            const std::string named = NameAfter(road->messages, at);
            const std::string rel = named.substr(school.size() + 1);
            EXPECT_TRUE(schoolBefore.contains(rel) || schoolAfter.contains(rel) || rel == dataName || rel == settingsName)
                << "I5: names " << named << " in: " << road->messages;
        }
        const auto placeNow = schoolAfter.find(row.file == 0 ? dataName : settingsName);
        const bool linkStands = placeNow != schoolAfter.end() && placeNow->second.rfind("link:", 0) == 0;
        if (!road->done && reads && row.fate == Fate::LinkCross && linkStands) {
            EXPECT_NE(road->messages.find("lleva al archivo"), std::string::npos) << "I5: " << road->messages;
        }
        if (!road->done && reads && listBefore && linkStands
            && (row.fate == Fate::LinkSame || row.fate == Fate::LinkOther || row.fate == Fate::LinkNothing)
            && road->messages.find("quedó a medias") != std::string::npos) {
            EXPECT_NE(road->messages.find("enlace simbólico"), std::string::npos) << "I5: " << road->messages;
        }
        if (!road->done && listBefore && (row.fate == Fate::Folder || row.fate == Fate::Fifo)
            && road->messages.find("quedó a medias") != std::string::npos) {
            const std::string word = row.fate == Fate::Folder ? "carpeta" : "tubería";
            const auto place = schoolAfter.find(row.file == 0 ? dataName : settingsName);
            if (place != schoolAfter.end() && place->second == (row.fate == Fate::Folder ? "folder" : "fifo")) {
                EXPECT_NE(road->messages.find(word), std::string::npos) << "I5: " << road->messages;
            }
        }

        // I6: the advice followed, then the school read again.
        std::string messages = road->messages, moved;
        bool replacedAsked = agreedSave;
        for (int round = 0; round < 3; ++round) {
            if (!FollowAdvice(messages, row, moved, replacedAsked))
                break;
            const std::optional<Outcome> again = Travel(Road::Read, user, IDYES);
            ASSERT_TRUE(again.has_value());
            toldAll = toldAll || !again->messages.empty();
            EXPECT_TRUE(pairOk(*again, toldAll)) << "I6/I1: read " << Whose(again->data, {}) << " data with "
                                                 << Whose(again->settings, {}) << " settings after the advice of: "
                                                 << messages << " told then: " << again->messages;
            messages = again->messages;
            if (again->done)
                break;
        }
        if (!replacedAsked) {
            std::set<std::string> there = BytesThere(Snapshot(school));
            for (const std::string& b : BytesThere(Snapshot(copies)))
                there.insert(b);
            for (const std::string& b : kept) {
                EXPECT_TRUE(there.contains(b)) << "I6/I2: lost \"" << b << "\" after the advice of: " << road->messages;
            }
        }
        for (const auto& [rel, what] : copiesBefore) {
            if (writtenThrough.contains(rel))
                continue;
            const auto after = Snapshot(copies);
            const auto found = after.find(rel);
            EXPECT_TRUE(found != after.end() && found->second == what) << "I6/I3: changed the copy " << rel;
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
            ++failed;
    }
    std::cout << "combinations tried: " << tried << " of " << rows.size() << ", failing: " << failed << "\n";
}

} // namespace
} // namespace zw
