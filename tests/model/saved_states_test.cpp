#include "model/saved_states.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "model/data_file.h"
#include "model/host.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "platform/file_ops_steps.h"
#include "platform/file_sets.h"
#include "platform/lock_elsewhere.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using test::SchoolBuilder;

class RecordingHost : public Host {
public:
    std::vector<std::string> messages;
    std::vector<MessageButtons> buttons;
    std::vector<int> answers;   // given in turn to the questions; IDYES when used up

    int ShowMessage(std::string_view text, std::string_view, MessageButtons b, MessageIcon) override
    {
        messages.emplace_back(text);
        buttons.push_back(b);
        if (b == MessageButtons::Ok)
            return IDOK;
        if (answers.empty())
            return IDYES;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

class FakeDataFile : public DataFileServices {
public:
    std::string current;
    int captions = 0;
    // With settings: every data file is saved with its settings file, a
    // state's under the state's whole name, holding `settingsText` after
    // the settings files' header.
    bool withSettings = false;
    std::string settingsText;
    FileOps* ops = nullptr;
    std::chrono::milliseconds lockWait = kFileSetLockWait;
    std::chrono::milliseconds LockWait() override { return lockWait; }
    void SetCurrentDataFile(const std::string& path) override { current = path; }
    std::string CurrentDataFile() override { return current; }
    void UpdateCaption() override { ++captions; }
    std::string SettingsFileOf(const std::string& dataFile) override
    {
        if (!withSettings)
            return {};
        const std::string wanted = SavedStateNumber(dataFile, ExtractFileName(dataFile)) != 0
                                       ? SavedStateSettingsPath(dataFile)
                                       : ChangeFileExt(dataFile, ".CFG");
        const std::string found = FindPathNoCase(wanted);
        return found.empty() ? wanted : found;
    }
    std::string SettingsFileImage() override { return SettingsBytes(settingsText); }
    FileOps& Files() override { return ops ? *ops : FileOps::System(); }

    static std::string SettingsBytes(const std::string& text)
    {
        return std::string("ZENTAS-VS.00E\0\r\n\0,\0A", 20) + text;
    }
};

class FakeUi : public SolutionCommandServices {
public:
    FakeDataFile& files;
    std::vector<std::string> calls;
    int saveResult = -1;   // -1: really save

    explicit FakeUi(FakeDataFile& f) : files(f) {}
    std::string CurrentDataFile() override { return files.current; }
    int SaveCurrentDataFile(Model& m) override
    {
        calls.push_back("save");
        return saveResult < 0 ? SolutionCommandServices::SaveCurrentDataFile(m) : saveResult;
    }
    void CloseChildWindows(Model&) override { calls.push_back("close"); }
    void RebuildWorkTables(Model&) override { calls.push_back("rebuild"); }
    void ShowDataFrame(Model&) override { calls.push_back("data frame"); }
    void OpenSolutionFrame(Model&) override { calls.push_back("solution frame"); }
    void FocusDataFrame(Model&) override { calls.push_back("focus"); }
};

class FakeSolution : public SolutionServices {
public:
    int closed = 0;
    void CloseSolutionFrames() override { ++closed; }
};

using FakeChecks = test::PlanRebuildingChecks;

struct SavedStatesTest : ::testing::Test {
    Model m;
    RecordingHost host;
    FakeDataFile files;
    FakeUi ui{files};
    FakeSolution solution;
    fs::path dir;
    std::string escuela;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        dir = fs::temp_directory_path()
              / ("zw_states_" + std::to_string(::getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        escuela = (dir / "ESCUELA.DAT").string();
        files.current = escuela;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The small school with two rings placed; the seams set again after
    // the builder emptied the model.
    void School()
    {
        const std::vector<int32_t> rings = SchoolBuilder::Small(m);
        m.host = &host;
        m.dataFile = &files;
        m.solution = &solution;
        ASSERT_EQ(PlaceRing(m, rings[0], 0), 1);
        ASSERT_EQ(PlaceRing(m, rings[1], 4), 1);
        // As its data file holds it.
        NoteDataSetSaved(m);
    }

    void Touch(const char* name) const { std::ofstream(dir / name) << "x"; }
    // The files of the folder but the school's lock file, which stays.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (!IsDataSetLockName(e.path().filename().string()))
                names.insert(e.path().filename().string());
        return names;
    }
};

// ---- Names ------------------------------------------------------------------------

TEST(SavedStateNamesTest, PathsAndNumbers)
{
    EXPECT_EQ(SavedStatePath("/srv/horarios/ESCUELA.DAT", 3), "/srv/horarios/ESCUELA.Z03");
    EXPECT_EQ(SavedStatePath("ESCUELA.DAT", 99), "ESCUELA.Z99");
    EXPECT_EQ(SavedStatePath("/srv/ESCUELA.Z03", 4), "/srv/ESCUELA.Z04");   // a restored state numbers its data file's
    EXPECT_EQ(SavedStatePath("ESCUELA.DAT", 0), "");
    EXPECT_EQ(SavedStatePath("ESCUELA.DAT", 100), "");

    const struct {
        const char* file;
        int number;
    } cases[] = {
        {"ESCUELA.Z01", 1}, {"escuela.z42", 42}, {"Escuela.Z99", 99}, {"ESCUELA.Z00", 0}, {"ESCUELA.ZOM", 0},
        {"ESCUELA.Z1", 0},  {"ESCUELA.Z100", 0}, {"ESCUELA.DAT", 0},  {"OTRA.Z01", 0},    {"ESCUELA2.Z01", 0},
        {"ESCUELA", 0},     {"ESCUELA.Z0A", 0},  {"sub/ESCUELA.Z01", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedStateNumber("/srv/ESCUELA.DAT", c.file), c.number) << c.file;
}

TEST(SavedStateNamesTest, DialogLine)
{
    const char* tz = std::getenv("TZ");
    const std::string saved = tz ? tz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    SavedState s;
    s.number = 3;
    s.modified = 1700000000;   // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(SavedStateLine(s), "03   2023-11-14  22:13:20");
    if (tz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// ---- Saving ---------------------------------------------------------------------

TEST_F(SavedStatesTest, NextStateFillsTheFirstGap)
{
    School();
    for (const char* name : {"ESCUELA.Z01", "escuela.z02", "ESCUELA.Z04", "ESCUELA.ZOM", "OTRA.Z03", "ESCUELA.DAT"})
        Touch(name);
    EXPECT_EQ(NextFreeSavedState(escuela), 3);
    m.DataModified = 1;
    m.SolutionModified = 1;
    ASSERT_EQ(SaveCurrentState(m, escuela), 1);
    EXPECT_TRUE(fs::exists(dir / "ESCUELA.Z03"));
    EXPECT_EQ(NextFreeSavedState(escuela), 5);
    // The data file itself still lacks the changes: they are still to be saved.
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    ASSERT_EQ(ui.SaveCurrentDataFile(m), 1);
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(m.SolutionModified, 0);

    std::vector<SavedState> states;
    ASSERT_TRUE(ListSavedStates(escuela, states));
    std::vector<int> numbers;
    for (const SavedState& s : states)
        numbers.push_back(s.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(host.messages.empty());

    // The state is a data file of the whole data set and solution.
    const int32_t cell = m.Sessions[0].cell;
    UnplaceRing(m, 0);
    ASSERT_EQ(Leer(m, (dir / "ESCUELA.Z03").string()), 1);
    EXPECT_EQ(m.Sessions[0].cell, cell);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

// The last number: with states 1 to 98 the 99th is free and a state save
// writes it; with all 99 nothing is written and the user is told.
TEST_F(SavedStatesTest, NoStateIsWrittenPastTheLimit)
{
    School();
    struct Case {
        int present;   // states 1 .. present
        int next;      // the next free one, 0: none
    };
    for (const Case c : {Case{98, 99}, Case{99, 0}}) {
        SCOPED_TRACE(std::to_string(c.present) + " states");
        for (int n = 1; n <= c.present; ++n) {
            char name[24];
            std::snprintf(name, sizeof name, "ESCUELA.Z%02d", n);
            Touch(name);
        }
        host.messages.clear();
        auto before = Files();
        EXPECT_EQ(NextFreeSavedState(escuela), c.next);
        if (c.next != 0) {
            EXPECT_EQ(SaveCurrentState(m, escuela), 1);
            EXPECT_TRUE(host.messages.empty());
            before.insert("ESCUELA.Z99");
            EXPECT_EQ(Files(), before);
            EXPECT_NE(ReadWholeFile((dir / "ESCUELA.Z99").string()).value_or("x"), "x");
            EXPECT_EQ(NextFreeSavedState(escuela), 0);
            fs::remove(dir / "ESCUELA.Z99");
            continue;
        }
        EXPECT_EQ(SaveCurrentState(m, escuela), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("Se ha alcanzado el limite de estados"), std::string::npos);
        EXPECT_EQ(Files(), before);
    }

    // A folder that cannot be listed saves nothing either.
    EXPECT_EQ(NextFreeSavedState((dir / "missing" / "ESCUELA.DAT").string()), -1);
    EXPECT_EQ(SaveCurrentState(m, (dir / "missing" / "ESCUELA.DAT").string()), 0);
    // Nor does a data set without a data file.
    EXPECT_EQ(NextFreeSavedState(""), -1);
    EXPECT_EQ(SaveCurrentState(m, ""), 0);
    EXPECT_EQ(DeleteStates("", -1), 0);
}

TEST_F(SavedStatesTest, FailedWriteIsShownAndLeavesNothingBehind)
{
    School();
    // A folder squats on the name of state 01: the rename over it fails.
    fs::create_directories(dir / "ESCUELA.Z01" / "inside");
    m.DataModified = 1;
    EXPECT_EQ(SaveCurrentState(m, escuela), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("No se ha podido guardar el archivo " + (dir / "ESCUELA.Z01").string()),
              std::string::npos);
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_TRUE(fs::is_directory(dir / "ESCUELA.Z01" / "inside"));
    EXPECT_EQ(Files(), (std::set<std::string>{"ESCUELA.Z01"}));
}

// ---- Deleting -----------------------------------------------------------------------

TEST_F(SavedStatesTest, DeleteOneOrAllStatesOfTheDataFile)
{
    for (const char* name : {"ESCUELA.Z01", "escuela.z02", "ESCUELA.Z07", "ESCUELA.ZOM", "ESCUELA.DAT", "OTRA.Z01"})
        Touch(name);
    EXPECT_EQ(DeleteStates(escuela, 2), 1);
    EXPECT_EQ(DeleteStates(escuela, 2), 0);
    EXPECT_EQ(DeleteStates(escuela, 0), 0);
    EXPECT_EQ(DeleteStates(escuela, 100), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"ESCUELA.Z01", "ESCUELA.Z07", "ESCUELA.ZOM", "ESCUELA.DAT", "OTRA.Z01"}));
    EXPECT_EQ(DeleteStates(escuela, -1), 2);
    EXPECT_EQ(Files(), (std::set<std::string>{"ESCUELA.ZOM", "ESCUELA.DAT", "OTRA.Z01"}));
}

// ---- What a stopped save or deletion of a state leaves ------------------------------

// States saved with their settings files, each save marked in its data
// file (the data comment) and its settings file alike, so that a state can
// be told whole (both of one save) or not.
struct StateLeftoversTest : SavedStatesTest {
    void SetUp() override
    {
        SavedStatesTest::SetUp();
        School();
        files.withSettings = true;
    }
    int SaveState(const std::string& mark)
    {
        CopyText(m.DataComment, "mark:" + mark + ";");
        files.settingsText = mark;
        return SaveCurrentState(m, escuela);
    }
    // The mark of every state in the folder, which must be whole: its data
    // file and its settings file of one save. Nothing else of the states'
    // may stand there: no temporary, no commit list, no settings file
    // without its state.
    std::map<int, std::string> WholeStates() const
    {
        std::map<int, std::string> marks;
        for (const std::string& name : Files()) {
            const int number = SavedStateNumber(escuela, name);
            if (number == 0) {
                const int of = name.size() > 4 ? SavedStateNumber(escuela, name.substr(0, name.size() - 4)) : 0;
                EXPECT_TRUE(of != 0 && name.ends_with(".CFG") && fs::exists(dir / name.substr(0, name.size() - 4)))
                    << name << " left in the folder";
                continue;
            }
            const std::string data = ReadWholeFile((dir / name).string()).value_or("");
            const size_t at = data.find("mark:");
            if (at == std::string::npos || data.find(';', at) == std::string::npos) {
                ADD_FAILURE() << name << " is no whole state";
                continue;
            }
            const std::string mark = data.substr(at + 5, data.find(';', at) - at - 5);
            EXPECT_EQ(ReadWholeFile((dir / (name + ".CFG")).string()).value_or(""), FakeDataFile::SettingsBytes(mark))
                << "the settings of " << name;
            marks[number] = mark;
        }
        return marks;
    }
    // Runs `work` in a child process stopped before its file step `at` (or
    // at its end), as a kill would stop it.
    template <typename Work>
    void StoppedAt(int at, Work work)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            testing::StepOps stopping(testing::StepOps::Mode::Stop, at);
            files.ops = &stopping;
            work();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
    }
    // The steps `work` takes when none fails.
    template <typename Work>
    int StepsOf(Work work)
    {
        testing::StepOps counting(testing::StepOps::Mode::Count, 0);
        files.ops = &counting;
        work();
        files.ops = nullptr;
        return counting.calls;
    }
};

// The roads that come next: each clears what the stop left.
enum class Next { Save, Delete, List };
const Next kNextRoads[] = {Next::Save, Next::Delete, Next::List};
const char* RoadName(Next next) { return next == Next::Save ? "save" : next == Next::Delete ? "delete" : "list"; }

// A state save stopped before any of its steps: afterwards the stopped state
// is there whole (once its commit was in place) or not at all, the states
// saved before are whole, and nothing of the stopped save is left, whichever
// of the save, the deletion and the dialog's list comes next. A committed
// state keeps its number: the next save takes another.
TEST_F(StateLeftoversTest, AStoppedStateSaveIsFinishedOrUndoneByTheNextSaveDeletionOrList)
{
    const auto save = [&] { SaveState("stopped"); };
    // The settings of a state 03 whose deletion stopped before: the save
    // clears them first, or the next road does.
    const auto orphan = [&] {
        std::ofstream(dir / "ESCUELA.Z03.CFG", std::ios::binary) << FakeDataFile::SettingsBytes("orphan");
    };
    ASSERT_EQ(SaveState("first"), 1);
    ASSERT_EQ(SaveState("second"), 1);
    orphan();
    const int steps = StepsOf([&] { ASSERT_EQ(SaveState("counted"), 1); });
    ASSERT_EQ(DeleteStates(escuela, 3), 1);
    // The orphan removed, three files written, the commit, two renames, the
    // list removed.
    ASSERT_EQ(steps, 8);
    const int committed = 5;
    const std::map<int, std::string> before{{1, "first"}, {2, "second"}};
    ASSERT_EQ(WholeStates(), before);

    for (int at = 1; at <= steps + 1; ++at) {
        for (const Next next : kNextRoads) {
            SCOPED_TRACE("stopped before step " + std::to_string(at) + ", then " + RoadName(next));
            orphan();
            StoppedAt(at, save);
            std::map<int, std::string> expected = before;
            if (at > committed)
                expected[3] = "stopped";   // finished by whoever comes next
            switch (next) {
            case Next::Save:
                ASSERT_EQ(SaveState("next"), 1);
                expected[at > committed ? 4 : 3] = "next";
                break;
            case Next::Delete:
                ASSERT_EQ(DeleteStates(escuela, 2), 1);
                expected.erase(2);
                break;
            case Next::List:
                ClearStateLeftovers(escuela);
                break;
            }
            EXPECT_EQ(WholeStates(), expected);
            EXPECT_TRUE(host.messages.empty());

            // Back to states 01 and 02.
            for (int n = 3; n <= 4; ++n)
                DeleteStates(escuela, n);
            if (next == Next::Delete) {
                ASSERT_EQ(SaveState("second"), 1);
            }
            ASSERT_EQ(WholeStates(), before);
        }
    }

    // A save that did not clear first (an older run's), stopped once
    // committed over the settings a stopped deletion left: finished whole.
    for (const Next next : kNextRoads) {
        SCOPED_TRACE(RoadName(next));
        orphan();
        StoppedAt(4 + 1, [&] {
            CopyText(m.DataComment, "mark:stopped;");
            files.settingsText = "stopped";
            SaveDataFile(m, SavedStatePath(escuela, 3));
        });
        std::map<int, std::string> expected = before;
        expected[3] = "stopped";
        if (next == Next::Save) {
            ASSERT_EQ(SaveState("next"), 1);
            expected[4] = "next";
        } else if (next == Next::Delete) {
            ASSERT_EQ(DeleteStates(escuela, 2), 1);
            expected.erase(2);
        } else {
            ClearStateLeftovers(escuela);
        }
        EXPECT_EQ(WholeStates(), expected);
        for (int n = 3; n <= 4; ++n)
            DeleteStates(escuela, n);
        if (next == Next::Delete) {
            ASSERT_EQ(SaveState("second"), 1);
        }
    }
}

// A state save whose steps fail in turn leaves the states whole, says so,
// and leaves nothing that the next list does not clear.
TEST_F(StateLeftoversTest, AStateSaveThatFailsAtAnyStepLeavesWholeStates)
{
    ASSERT_EQ(SaveState("first"), 1);
    for (int at = 1; at <= 7; ++at) {
        SCOPED_TRACE("failing step " + std::to_string(at));
        testing::StepOps failing(testing::StepOps::Mode::Fail, at);
        files.ops = &failing;
        host.messages.clear();
        const int saved = SaveState("failed");
        files.ops = nullptr;
        // Told unless the state is there whole; one committed and not all
        // in place is saved, told what is left.
        if (saved == 0) {
            EXPECT_EQ(host.messages.size(), 1u);
        } else if (!host.messages.empty()) {
            EXPECT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].find("se ha guardado"), std::string::npos) << host.messages[0];
        }
        ClearStateLeftovers(escuela);
        std::map<int, std::string> expected{{1, "first"}};
        // A state told not saved is read by nobody.
        if (saved)
            expected[2] = "failed";
        EXPECT_EQ(WholeStates(), expected);
        DeleteStates(escuela, 2);
    }
}

// A deletion stopped before any of its steps, or failing at one: the state
// is there whole or gone with its settings file once the next save,
// deletion or list has come.
TEST_F(StateLeftoversTest, AStoppedOrFailedDeletionLeavesNoSettingsWithoutTheirState)
{
    ASSERT_EQ(SaveState("first"), 1);
    ASSERT_EQ(SaveState("second"), 1);
    ASSERT_EQ(SaveState("third"), 1);
    const std::map<int, std::string> before{{1, "first"}, {2, "second"}, {3, "third"}};
    const int steps = StepsOf([&] { ASSERT_EQ(DeleteStates(escuela, 2, files.Files()), 1); });
    ASSERT_EQ(steps, 2);   // the state, then its settings file
    ASSERT_EQ(SaveState("second"), 1);

    auto restore = [&] {
        for (int n = 1; n <= 4; ++n)
            DeleteStates(escuela, n);
        for (const char* mark : {"first", "second", "third"})
            ASSERT_EQ(SaveState(mark), 1);
        ASSERT_EQ(WholeStates(), before);
    };
    for (int at = 1; at <= steps + 1; ++at) {
        for (const Next next : kNextRoads) {
            SCOPED_TRACE("stopped before step " + std::to_string(at) + ", then " + RoadName(next));
            StoppedAt(at, [&] { DeleteStates(escuela, 2, files.Files()); });
            std::map<int, std::string> expected = before;
            if (at > 1)
                expected.erase(2);
            switch (next) {
            case Next::Save:
                ASSERT_EQ(SaveState("next"), 1);
                expected[at > 1 ? 2 : 4] = "next";
                break;
            case Next::Delete:
                ASSERT_EQ(DeleteStates(escuela, 3), 1);
                expected.erase(3);
                break;
            case Next::List:
                ClearStateLeftovers(escuela);
                break;
            }
            EXPECT_EQ(WholeStates(), expected);
            restore();
        }
    }

    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("failing step " + std::to_string(at));
        testing::StepOps failing(testing::StepOps::Mode::Fail, at);
        files.ops = &failing;
        EXPECT_EQ(DeleteStates(escuela, 2, files.Files()), at == 1 ? 0 : 1);
        files.ops = nullptr;
        ClearStateLeftovers(escuela);
        std::map<int, std::string> expected = before;
        if (at > 1)
            expected.erase(2);
        EXPECT_EQ(WholeStates(), expected);
        restore();
    }
}

// Another program that is saving or reading in the school's folder holds
// it: the states' roads leave its files alone (a temporary there may be
// its save's) and say that nothing was done; once it lets go, the next
// road clears.
TEST_F(StateLeftoversTest, WhileAnotherProgramHoldsTheFolderNothingOfItIsTouched)
{
    using std::chrono::milliseconds;
    ASSERT_EQ(SaveState("first"), 1);
    StoppedAt(3, [&] { SaveState("stopped"); });   // state 02's files written, not committed
    std::ofstream(dir / "ESCUELA.Z05.CFG", std::ios::binary) << FakeDataFile::SettingsBytes("orphan");
    const std::set<std::string> before = Files();
    ASSERT_GT(before.size(), 3u);

    zw::testing::LockHeldElsewhere holder({escuela});
    ASSERT_TRUE(holder.Held());

    files.lockWait = milliseconds(50);
    ClearStateLeftovers(escuela, files.Files(), milliseconds(50));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(DeleteStates(escuela, 1, files.Files(), milliseconds(50)), 0);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(SaveState("busy"), 0);
    EXPECT_EQ(host.messages.size(), 1u);   // told: another program has the files
    EXPECT_EQ(Files(), before);

    ASSERT_TRUE(holder.Release());
    ClearStateLeftovers(escuela, files.Files(), milliseconds(50));
    EXPECT_EQ(WholeStates(), (std::map<int, std::string>{{1, "first"}}));
}

// Only the program's own leftovers of this school's states go: files that
// merely look like them stay, whichever road clears.
TEST_F(StateLeftoversTest, FilesThatMerelyLookLikeLeftoversStay)
{
    const std::string settings = FakeDataFile::SettingsBytes("old");
    const std::string dataFileBytes = "ZENTAS-VS.00E 5 6 0 0";
    auto put = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    auto arrange = [&] {
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        // The program's own leftovers: a save of state 01 stopped before its
        // commit (its temporaries and those of its settings)...
        StoppedAt(4, [&] { SaveState("stopped"); });
        ASSERT_FALSE(ProgramTempsOf((dir / "ESCUELA.Z01").string()).empty());
        ASSERT_FALSE(ProgramTempsOf((dir / "ESCUELA.Z01.CFG").string()).empty());
        // ... and the settings of states whose deletion stopped.
        put("ESCUELA.Z12.CFG", settings);
        put("escuela.z13.cfg", settings);
        fs::create_directories(dir / "elsewhere");
        put("elsewhere/ESCUELA.Z07.CFG", settings);
        // Look-alikes.
        put("ESCUELA.CFG", settings);                  // the school's own settings
        put("OTRA.Z03.CFG", settings);                 // another school's
        put("ESCUELA.Z00.CFG", settings);              // no state's number
        put("ESCUELA.Z4.CFG", settings);
        put("ESCUELA.Z04.CFG", "my notes");            // not a settings file
        put("ESCUELA.Z05.CFG", settings);              // the settings of a data file of its own
        put("ESCUELA.Z05.DAT", dataFileBytes);
        fs::create_directories(dir / "ESCUELA.Z06.CFG");
        fs::create_symlink(dir / "elsewhere" / "ESCUELA.Z07.CFG", dir / "ESCUELA.Z07.CFG");
        put("ESCUELA.Z08.CFG.bak", settings);
        put("ESCUELA.Z09.tmp12345", "x");              // not the program's temporary names
        put("ESCUELA.Z09.tmpABCDEFG", "x");
        put("ESCUELA.Z09.tmp-commitx", "x");
        put("ESCUELA.Z09.CFG.tmp~", "x");
        put("ESCUELA.Z10.CFG", dataFileBytes);         // a data file named so
        put("ESCUELA.Z11.DAT", dataFileBytes);         // a data file's save under way
        put("ESCUELA.Z11.CFG.tmpAbCdEf", settings);
        put("ESCUELA.DAT.tmpAbCdEf", "x");             // the school's own save, not a state's
        put("ESCUELA.Z17.DAT.tmp-commit", "x");        // a data file's save committed, not yet in place
        put("ESCUELA.Z17.CFG.tmpXyZ123", settings);
        // A whole state, its name in another case than its settings file's.
        put("escuela.z16", "state");
        put("ESCUELA.Z16.CFG", settings);
    };
    const std::set<std::string> staying{
        "elsewhere",        "ESCUELA.CFG",          "OTRA.Z03.CFG",          "ESCUELA.Z00.CFG",
        "ESCUELA.Z4.CFG",   "ESCUELA.Z04.CFG",      "ESCUELA.Z05.CFG",       "ESCUELA.Z05.DAT",
        "ESCUELA.Z06.CFG",  "ESCUELA.Z07.CFG",      "ESCUELA.Z08.CFG.bak",   "ESCUELA.Z09.tmp12345",
        "ESCUELA.Z09.tmpABCDEFG", "ESCUELA.Z09.tmp-commitx", "ESCUELA.Z10.CFG", "ESCUELA.Z11.DAT",
        "ESCUELA.Z11.CFG.tmpAbCdEf", "ESCUELA.DAT.tmpAbCdEf", "escuela.z16", "ESCUELA.Z16.CFG",
        "ESCUELA.Z17.DAT.tmp-commit", "ESCUELA.Z17.CFG.tmpXyZ123", "ESCUELA.Z09.CFG.tmp~",
    };
    for (const Next next : kNextRoads) {
        SCOPED_TRACE(RoadName(next));
        arrange();
        std::set<std::string> expected = staying;
        switch (next) {
        case Next::Save:
            ASSERT_EQ(SaveState("new"), 1);
            expected.insert({"ESCUELA.Z01", "ESCUELA.Z01.CFG"});
            break;
        case Next::Delete:
            EXPECT_EQ(DeleteStates(escuela, 1), 0);
            break;
        case Next::List:
            ClearStateLeftovers(escuela);
            break;
        }
        EXPECT_EQ(Files(), expected);
        EXPECT_EQ(ReadWholeFile((dir / "elsewhere" / "ESCUELA.Z07.CFG").string()).value_or(""), settings);
        EXPECT_EQ(ReadWholeFile((dir / "ESCUELA.Z05.CFG").string()).value_or(""), settings);
    }
}

// ---- Restoring -----------------------------------------------------------------------

TEST_F(SavedStatesTest, RestoredStateBecomesTheCurrentDataFile)
{
    School();
    Touch("ESCUELA.Z01");
    Touch("ESCUELA.Z02");
    ASSERT_EQ(SaveCurrentState(m, escuela), 1);   // state 03
    const int32_t cell = m.Sessions[0].cell;
    UnplaceRing(m, 0);
    NoteDataSetSaved(m);

    ASSERT_EQ(RestoreSavedState(m, ui, 3), 1);
    EXPECT_EQ(m.Sessions[0].cell, cell);
    EXPECT_EQ(files.current, (dir / "ESCUELA.Z03").string());
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"close", "rebuild", "data frame", "solution frame", "focus"}));
    EXPECT_GT(files.captions, 0);
    EXPECT_EQ(m.ChecksEnabled, 1);
    EXPECT_TRUE(host.messages.empty());

    // The next state is still one of ESCUELA; a plain save writes the state.
    ASSERT_EQ(SaveCurrentState(m, ui.CurrentDataFile()), 1);
    EXPECT_TRUE(fs::exists(dir / "ESCUELA.Z04"));
    m.DataModified = 1;
    ASSERT_EQ(ui.SaveCurrentDataFile(m), 1);
    EXPECT_FALSE(fs::exists(dir / "ESCUELA.DAT"));
}

TEST_F(SavedStatesTest, ModifiedDataAreSavedOrKeptBeforeARestore)
{
    School();
    ASSERT_EQ(SaveCurrentState(m, escuela), 1);   // state 01
    const int32_t cell = m.Sessions[0].cell;
    UnplaceRing(m, 0);

    // Cancel: nothing happens.
    m.DataModified = 1;
    host.answers = {IDCANCEL};
    EXPECT_EQ(RestoreSavedState(m, ui, 1), 0);
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(m.Sessions[0].cell, -1);
    ASSERT_EQ(host.buttons.size(), 1u);
    EXPECT_EQ(host.buttons[0], MessageButtons::YesNoCancel);
    EXPECT_NE(host.messages[0].find("(ESCUELA)"), std::string::npos);

    // Yes, but the save fails: the modified data stay.
    ui.saveResult = 0;
    host.answers = {IDYES};
    EXPECT_EQ(RestoreSavedState(m, ui, 1), 0);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"save"}));
    EXPECT_EQ(m.Sessions[0].cell, -1);

    // No: the state replaces them.
    ui.calls.clear();
    host.answers = {IDNO};
    ASSERT_EQ(RestoreSavedState(m, ui, 1), 1);
    EXPECT_EQ(m.Sessions[0].cell, cell);

    // A state that has vanished: it is told, and nothing closes.
    ui.calls.clear();
    host.messages.clear();
    files.current = escuela;
    EXPECT_EQ(RestoreSavedState(m, ui, 5), 0);
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(files.current, escuela);
    EXPECT_EQ(m.Sessions[0].cell, cell);
}

// ---- New solution ------------------------------------------------------------------

TEST_F(SavedStatesTest, NewSolutionUnplacesEverySession)
{
    School();
    FakeChecks checks;
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
        CopyText(m.SubjectAssignments[static_cast<size_t>(i)].SESI, "11");
    m.CellTexts[0].cell = 3;

    // The user keeps the solution.
    NoteDataSetSaved(m);
    m.SolutionModified = 0;
    host.answers = {IDNO};
    EXPECT_EQ(NewSolution(m, checks, ui), 0);
    EXPECT_EQ(m.Sessions[0].cell, 0);
    EXPECT_EQ(solution.closed, 0);

    // Modified data: the save is offered first (declined here).
    ++m.MaxHorasDia;
    host.messages.clear();
    host.answers = {IDNO, IDYES};
    ASSERT_EQ(NewSolution(m, checks, ui), 1);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[0].find("ha sido modificado"), std::string::npos);
    EXPECT_NE(host.messages[1].find("ser\xE1 eliminada"), std::string::npos);
    EXPECT_EQ(solution.closed, 1);
    EXPECT_GT(m.LastSession, 0);
    for (int32_t i = 0; i <= m.LastSession; ++i)
        EXPECT_TRUE(!IsRealMember(m.Sessions[static_cast<size_t>(i)]) || m.Sessions[static_cast<size_t>(i)].cell == -1);
    EXPECT_EQ(m.CellTexts[0].cell, -1);
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.SessionsUpToDate, 0);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(m.DataChanged, 1);
    EXPECT_EQ(m.FullChecksPending, 1);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"solution frame"}));
    EXPECT_TRUE(CheckOccupancy(m).empty());

    // The checks refuse the data: the data-entry frame is shown.
    ui.calls.clear();
    checks.result = 0;
    NoteDataSetSaved(m);
    m.SolutionModified = 0;
    EXPECT_EQ(NewSolution(m, checks, ui), 0);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"data frame"}));
}

} // namespace
} // namespace zw
