#include "model/saved_states.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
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
    void SetCurrentDataFile(const std::string& path) override { current = path; }
    std::string CurrentDataFile() override { return current; }
    void UpdateCaption() override { ++captions; }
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
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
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

TEST_F(SavedStatesTest, NoStateIsWrittenPastTheLimit)
{
    School();
    for (int n = 1; n <= 99; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "ESCUELA.Z%02d", n);
        Touch(name);
    }
    const auto before = Files();
    EXPECT_EQ(NextFreeSavedState(escuela), 0);
    EXPECT_EQ(SaveCurrentState(m, escuela), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Se ha alcanzado el limite de estados"), std::string::npos);
    EXPECT_EQ(Files(), before);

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
