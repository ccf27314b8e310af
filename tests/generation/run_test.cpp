// Generation runs through the window's side on a fake clock: the entry, the
// preparation, stop, skip, the pause after a ring that found no place and the
// automatic resume, the time limit per ring, the review passes, the edited
// and displaced modes, the end of a run, and the example school placed whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generation/bounded_run.h"
#include "generation/incidences.h"
#include "generation/modes.h"
#include "generation/pre_generation_check.h"
#include "generation/ring_placement.h"
#include "generation/search.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/solution_services.h"
#include "platform/codepage.h"

using namespace zw;
using zw::test::SchoolBuilder;

namespace {

// A window whose clocks are fake: time passes only through Advance, which
// ticks the timer once per whole second as the real one-second timer would.
// Actions can be attached to the n-th candidate cell, where the real window's
// buttons act while the search pumps messages.
class ClockWindow : public GenerationWindow {
public:
    Model* m = nullptr;
    GenerationRun* run = nullptr;
    // The total clock does not start at 0: a pause stamp of 0 means none.
    double total = 100, session = 0, lastTick = 100;
    bool sessionRunning = false;
    int cells = 0;
    std::map<int, std::function<void()>> atCell;   // one-shot, by cell count
    std::function<void()> onCell;                  // at every cell
    std::map<RunLabel, std::string> labels;
    std::vector<std::string> banners, sounds;
    std::vector<int32_t> rings;                    // rings shown before they were tried
    std::vector<int> passes;                       // ReviewPass at each of them
    std::vector<bool> running;
    int reviewButtons = 0, finishedButtons = 0, closed = 0;

    void Advance(double seconds)
    {
        total += seconds;
        if (sessionRunning)
            session += seconds;
        while (total - lastTick >= 1) {
            lastTick += 1;
            GenerationTimerTick(*m, *run);
        }
    }
    void ShowMemoryUse(const GenerationRun&) override
    {
        if (test::OverBudget(++cells, test::kSmallSchoolCells) && run)
            PressStop(*run);
        if (auto it = atCell.find(cells); it != atCell.end()) {
            auto action = it->second;
            atCell.erase(it);
            action();
        }
        if (onCell)
            onCell();
    }
    void StartSessionClock() override
    {
        sessionRunning = true;
        session = 0;
    }
    void StopSessionClock() override
    {
        sessionRunning = false;
        session = 0;
    }
    double TotalSeconds() override { return total; }
    double SessionSeconds() override { return session; }
    void ShowProgress(const Model& model, const GenerationRun& r, int32_t ring) override
    {
        rings.push_back(ring);
        passes.push_back(r.ReviewPass);
        GenerationWindow::ShowProgress(model, r, ring);
    }
    void ShowLabel(RunLabel label, const std::string& text) override
    {
        labels[label] = text;
        if (label == RunLabel::Banner)
            banners.push_back(Cp1252ToUtf8(text));
    }
    void PlaySound(const std::string& file) override { sounds.push_back(file); }
    void ShowRunning(bool r) override { running.push_back(r); }
    void ShowReviewButtons() override { ++reviewButtons; }
    void ShowFinishedButtons() override { ++finishedButtons; }
    void Close() override { ++closed; }
};

class FakeServices : public GenerationServices {
public:
    int dataErrors = 0;
    bool frameOpen = false;
    std::function<void()> window;   // what the user does in the window
    std::vector<std::string> calls;
    std::vector<std::string> backups;
    InMemoryEntityChecks checks;

    void ReadAllTablesIntoModel(Model&) override { calls.push_back("read tables"); }
    int CheckAllData(Model& m) override
    {
        calls.push_back("check");
        m.DataErrors = static_cast<uint8_t>(dataErrors);
        return dataErrors;
    }
    void WriteSubjectLines(Model&) override { calls.push_back("write lines"); }
    void EmptyIncidences() override { calls.push_back("empty incidences"); }
    void RunGenerationWindow(Model&, GenerationRun&, bool) override
    {
        calls.push_back("window");
        if (window)
            window();
    }
    bool SolutionFrameOpen() override { return frameOpen; }
    void OpenSolutionFrame() override { calls.push_back("open frame"); }
    void ShowIncidences(GenerationRun&) override { calls.push_back("incidences"); }
    void SaveCurrentData(Model&) override { calls.push_back("save"); }
    EntityChecks& Checks() override { return checks; }
    int SaveBackup(Model&, const std::string& path) override
    {
        backups.push_back(path);
        return 1;
    }
};

// Answers questions with the first of `answers` not yet given, then with
// `answer`; records every text (UTF-8).
class AnsweringHost : public Host {
public:
    int answer = IDNO;
    std::deque<int> answers;
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon) override
    {
        messages.push_back(Cp1252ToUtf8(text));
        if (buttons == MessageButtons::Ok)
            return IDOK;
        if (answers.empty())
            return answer;
        const int given = answers.front();
        answers.pop_front();
        return given;
    }
};

struct RunTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};
    GenerationRun run;
    ClockWindow window;
    FakeServices services;
    AnsweringHost host;
    MemoryIncidenceSink incidences;

    void SetUp() override
    {
        m.host = &host;
        window.m = &m;
        window.run = &run;
        run.window = &window;
        run.services = &services;
        run.incidences = &incidences;
        run.SearchPower = 2;
        run.PauseSeconds = 5;
        AllocateRunTables(m, run);
        SeedGeneration(run, 3);
    }

    void FreeGrids()
    {
        for (ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
            for (int i = 0; i < t->Count; ++i)
                if ((*t)[static_cast<size_t>(i)].grid[0] == 0)
                    (*t)[static_cast<size_t>(i)].grid.fill('.');
        }
        for (int i = 0; i < m.Teachers.Count; ++i) {
            m.Teachers[static_cast<size_t>(i)].MAXHDIA = 6;
            m.Teachers[static_cast<size_t>(i)].MINHDIA = 0;
        }
        for (int i = 0; i < m.SubjectAssignmentCount; ++i) {
            PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(i)].grid;
            if (grid[0] == 0)
                grid.fill('.');
        }
    }

    // Two groups, three teachers, two rooms and lines the preparation turns
    // into sessions. With `impossible`, one more line whose teacher may teach
    // in no cell of the week.
    void LinesSchool(bool impossible)
    {
        const int32_t g1 = b.Group("1A"), g2 = b.Group("1B");
        const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR");
        const int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2");
        b.Sessions(b.Assignment("MAT", g1, ana, au1), "4", "1111");
        b.Sessions(b.Assignment("LEN", g2, bea, au2), "4", "1111");
        b.Sessions(b.Assignment("ING", g1, bea, au1), "3", "21");
        b.Sessions(b.Assignment("ING", g2, ana, au2), "3", "111");
        b.Sessions(b.Assignment("HIS", g1, car, au1), "2", "11");
        if (impossible) {
            const int32_t dan = b.Teacher("DAN");
            m.Teachers[static_cast<size_t>(dan)].grid.fill('x');
            b.Sessions(b.Assignment("IMP", g2, dan, au2), "1", "1");
        }
        FreeGrids();
        m.SolutionExists = 0;
        m.SolutionModified = 0;
        m.DataChanged = 1;
    }

    void Start(const char* mode)
    {
        run.GenerationMode = mode;
        run.LastRingTried = -1;
        m.FullChecksPending = run.ModeIs(kModePlaceAll) ? 1 : 0;
        GenerationWindowCreated(m, run);
        PressGenerate(m, run);
    }

    // Four single sessions of one group placed in the first four periods of
    // Monday.
    std::vector<int32_t> FourPlacedSessions()
    {
        const int32_t g = b.Group("1A");
        std::vector<int32_t> s;
        for (int i = 0; i < 4; ++i)
            s.push_back(b.Single(b.Assignment("S", g, kNone, kNone)));
        FreeGrids();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PlaceRing(m, s[static_cast<size_t>(i)], i * 2), 1);
        return s;
    }

    int Unplaced() const { return CountUnplacedSessions(m); }
    int32_t RingOf(const char* subject)
    {
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (IsRealMember(s) && std::string(m.SubjectAssignments[static_cast<size_t>(s.assignment)].ASIG) == subject)
                return i;
        }
        return -1;
    }
    void ExpectSound()
    {
        const std::vector<std::string> findings = CheckOccupancy(m);
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());
    }
    bool BannerHas(const std::string& text) const
    {
        return std::any_of(window.banners.begin(), window.banners.end(),
                           [&](const std::string& b) { return b.find(text) != std::string::npos; });
    }
};

TEST_F(RunTest, PlaceAllPreparesPlacesEverythingAndFinishes)
{
    LinesSchool(false);
    Start(kModePlaceAll);
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_EQ(Unplaced(), 0);
    ExpectSound();
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(m.SessionsUpToDate, 1);
    EXPECT_EQ(m.DataChanged, 1);
    // The end: two sounds, the figures, the banner, the backup copy.
    EXPECT_EQ(window.sounds, (std::vector<std::string>{"eureka.wav", "eureka.wav"}));
    EXPECT_EQ(window.labels[RunLabel::Memory], "1048576");
    EXPECT_EQ(window.labels[RunLabel::Current], "0");
    EXPECT_EQ(window.labels[RunLabel::Unplaced], "0");
    // The sessions to place: 16 hours typed, one session each.
    EXPECT_EQ(window.labels[RunLabel::Total], "16");
    EXPECT_EQ(window.banners.back(), " \n* * *   F I N   * * * ");
    EXPECT_EQ(window.finishedButtons, 1);
    ASSERT_EQ(services.backups.size(), 1u);
    EXPECT_EQ(std::filesystem::path(services.backups[0]).filename(), "RESPALDO.DAT");
    EXPECT_EQ(std::filesystem::path(services.backups[0]).parent_path(), std::filesystem::current_path());
    // Both review passes ran (nothing was left unplaced).
    EXPECT_EQ(window.reviewButtons, 2);
    EXPECT_EQ(run.GenerationMode, kModePlaceAll);
}

TEST_F(RunTest, AFullRunStoppedByWarningsSaysSoWithTheirCount)
{
    LinesSchool(false);
    // Group 1B may have class in two cells of the week only.
    PreferenceGrid& grid = m.Groups[1].grid;
    grid.fill('x');
    grid[0] = grid[1] = '.';
    host.answer = IDYES;   // " ¿ HACER COMPROBACIONES ? "
    Start(kModePlaceAll);
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_EQ(window.closed, 1);
    const int32_t warnings = services.checks.StoppingWarnings();
    EXPECT_GE(warnings, 2);   // the group's free cells and its lines
    // The list holds the warnings under their heading and nothing else.
    ASSERT_EQ(static_cast<int32_t>(services.checks.Rows.size()), warnings + 1);
    EXPECT_EQ(services.checks.Rows.front().text, "ADVERTENCIAS");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], " ¿ HACER COMPROBACIONES ? ");
    EXPECT_EQ(host.messages[1], "No se ha hecho el horario por las advertencias de las comprobaciones ("
                                    + std::to_string(warnings)
                                    + "), que se listan bajo ADVERTENCIAS. Corríjalas, o conteste No a \"¿ HACER "
                                      "COMPROBACIONES ?\" para generar sin estas comprobaciones.");
}

// Everything of the timetable a fresh run empties before its checks.
struct TimetableImage {
    std::vector<Session> sessions;
    std::vector<int32_t> grids;
    std::vector<CellText> texts;
    std::vector<uint8_t> given;
    std::array<int32_t, 6> scalars{};
    std::array<uint8_t, 3> flags{};

    explicit TimetableImage(const Model& m)
        : sessions(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1), texts(m.CellTexts)
    {
        for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
            for (int32_t i = 0; i < t->Count; ++i) {
                const auto grid = t->Occupancy(static_cast<size_t>(i));
                grids.insert(grids.end(), grid.begin(), grid.end());
            }
        }
        for (const SubjectTeacherRow& r : m.SubjectTeacherRows)
            given.insert(given.end(), std::begin(r.given), std::end(r.given));
        scalars = {m.LastSession, m.BlockCounter, m.EditedSession, m.StoredSession, m.EditedCellText, m.StoredCellText};
        flags = {m.SolutionExists, m.SolutionModified, m.SessionsUpToDate};
    }
    bool operator==(const TimetableImage&) const = default;
};

TEST_F(RunTest, AFullRunTheChecksRefuseKeepsTheTimetable)
{
    LinesSchool(false);
    Start(kModePlaceAll);
    ASSERT_EQ(run.RunFinished, 1);
    ASSERT_EQ(Unplaced(), 0);
    // A fixed and marked ring, a free text, a chosen session and text, a
    // given group: all of it stays.
    const int32_t his = RingOf("HIS");
    m.Sessions[static_cast<size_t>(his)].flags = kFixed | kMarked;
    CellText& text = m.CellTexts[2];
    text.cell = 11;
    text.group = 0;
    std::strcpy(text.lines[0], "Tutoria");
    m.EditedSession = his;
    m.StoredSession = 3;
    m.StoredCellText = 2;
    m.SubjectTeacherRows[0].given[0] = 1;
    ASSERT_EQ(m.SolutionModified, 1);
    // Group 1B may have class in two cells of the week only: the checks
    // refuse the next run.
    PreferenceGrid& grid = m.Groups[1].grid;
    grid.fill('x');
    grid[0] = grid[1] = '.';
    const TimetableImage before(m);
    host.messages.clear();
    host.answers = {IDNO, IDYES};   // do not save; do the checks
    // Nor does the solution view hear that the sessions were emptied: what
    // it keeps by session (the sessions marked for a permutation) still
    // names the same sessions.
    struct : SolutionServices {
        int resets = 0;
        void SessionsReset(Model&) override { ++resets; }
    } view;
    m.solution = &view;
    Start(kModePlaceAll);
    m.solution = &SolutionServices::Null();
    EXPECT_EQ(view.resets, 0);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[1], " ¿ HACER COMPROBACIONES ? ");
    EXPECT_EQ(host.messages[2].rfind("No se ha hecho el horario", 0), 0u) << host.messages[2];
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_TRUE(TimetableImage(m) == before);
    EXPECT_EQ(Unplaced(), 0);
    ExpectSound();
}

TEST_F(RunTest, RingWithoutPlacePausesAndResumesAfterThePauseTime)
{
    LinesSchool(true);
    Start(kModePlaceAll);
    const int32_t failed = RingOf("IMP");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_EQ(run.LastRingTried, failed);
    EXPECT_EQ(run.ResumeIndex, failed);
    EXPECT_EQ(window.sounds, std::vector<std::string>{"nopuedo.wav"});
    EXPECT_TRUE(BannerHas("NO PUEDO COLOCAR"));
    EXPECT_FALSE(window.running.back());
    EXPECT_NE(run.PauseStamp, 0);

    const size_t tried = window.rings.size();
    window.Advance(4);
    EXPECT_EQ(window.rings.size(), tried) << "resumed before the pause was over";
    window.Advance(1);
    EXPECT_EQ(run.RunFinished, 1);
    // The failed ring was passed by on the resume and tried once more in
    // review pass 1, where a failure gives only the sound.
    std::vector<int> passesOfFailed;
    for (size_t k = 0; k < window.rings.size(); ++k)
        if (window.rings[k] == failed)
            passesOfFailed.push_back(window.passes[k]);
    EXPECT_EQ(passesOfFailed, (std::vector<int>{0, 1}));
    EXPECT_EQ(Unplaced(), 1);
    EXPECT_EQ(window.labels[RunLabel::Unplaced], "1");
    ExpectSound();
}

TEST_F(RunTest, ParaStopsWithoutAutomaticResumeAndGenerarPassesTheRingBy)
{
    LinesSchool(false);
    window.atCell[3] = [&] { PressStop(run); };
    Start(kModePlaceAll);
    EXPECT_EQ(run.UserStopped, 1);
    EXPECT_EQ(run.RunFinished, 0);
    const int32_t stopped = run.LastRingTried;
    EXPECT_EQ(run.ResumeIndex, stopped);
    // The stop is reported like a ring that found no place, but the run
    // stays stopped however long the window waits.
    EXPECT_EQ(window.sounds, std::vector<std::string>{"nopuedo.wav"});
    const size_t tried = window.rings.size();
    window.Advance(120);
    EXPECT_EQ(window.rings.size(), tried);

    PressGenerate(m, run);
    EXPECT_EQ(run.RunFinished, 1);
    ASSERT_GT(window.rings.size(), tried);
    EXPECT_NE(window.rings[tried], stopped) << "the stopped ring was tried again at once";
    // Review pass 1 placed it.
    EXPECT_EQ(Unplaced(), 0);
    ExpectSound();
}

// A minute passes while the ring that has no place is searched: with a limit
// of one minute per ring the search is abandoned at its next cell, the run
// pauses and resumes below the ring; without a limit the search goes on
// through the cells until it fails by itself.
struct TimeLimitTest : RunTest, ::testing::WithParamInterface<int> {};

TEST_P(TimeLimitTest, SkipsTheRingAtTheLimitAndResumesBelowIt)
{
    const int limit = GetParam();
    LinesSchool(true);
    run.MaxMinutesPerSession = limit;
    int triggeredAt = -1;
    window.onCell = [&] {
        if (triggeredAt < 0 && RingOf("IMP") >= 0 && run.LastRingTried == RingOf("IMP")) {
            triggeredAt = window.cells;
            window.Advance(60);
        }
    };
    Start(kModePlaceAll);
    ASSERT_GE(triggeredAt, 0);
    const int32_t skipped = RingOf("IMP");
    EXPECT_EQ(run.LastRingTried, skipped);
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_EQ(run.UserStopped, 0);
    EXPECT_NE(run.PauseStamp, 0);
    EXPECT_EQ(window.sounds, std::vector<std::string>{"nopuedo.wav"});
    if (limit == 0)
        EXPECT_GT(window.cells - triggeredAt, 10);
    else
        EXPECT_LE(window.cells - triggeredAt, 1);

    window.onCell = nullptr;
    const size_t tried = window.rings.size();
    window.Advance(5);
    EXPECT_EQ(run.RunFinished, 1);
    ASSERT_GT(window.rings.size(), tried);
    EXPECT_NE(window.rings[tried], skipped);
    EXPECT_EQ(Unplaced(), 1);
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Limits, TimeLimitTest, ::testing::Values(0, 1));

TEST_F(RunTest, TimerSkipsOnlyAtTheLimitAndPauseLengthIsHeld)
{
    run.MaxMinutesPerSession = 2;
    window.sessionRunning = true;
    window.session = 119;
    GenerationTimerTick(m, run);
    EXPECT_EQ(run.StopRequest, 0);
    window.session = 120;
    GenerationTimerTick(m, run);
    EXPECT_EQ(run.StopRequest, 2);
    EXPECT_FALSE(window.running.back());

    run.PlacingMode = 1;
    for (auto [seconds, expected] : {std::pair{-4, 0}, {0, 0}, {10, 10}, {59, 59}, {75, 59}}) {
        run.PauseSeconds = seconds;
        EXPECT_EQ(PauseLength(run), expected) << seconds;
    }
    run.PlacingMode = 0;
    EXPECT_EQ(PauseLength(run), 1);
}

TEST_F(RunTest, CancelOfTheSaveQuestionChangesNothing)
{
    LinesSchool(false);
    Start(kModePlaceAll);
    ASSERT_EQ(run.RunFinished, 1);
    const std::vector<Session> before(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1);
    const int32_t last = m.LastSession;
    host.answer = IDCANCEL;
    host.messages.clear();
    window.running.clear();
    Start(kModePlaceAll);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Solución actual han sido modificada. ¿Salvar?");
    EXPECT_EQ(m.LastSession, last);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.Sessions.begin()));
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_EQ(window.running, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(std::find(services.calls.begin(), services.calls.end(), "save") == services.calls.end());
}

TEST_F(RunTest, PreparationThatFailsLeavesTheWindowReady)
{
    // More than 100 lines in one connection: the session keys cannot be
    // rebuilt and nothing runs.
    const int32_t g = b.Group("1A");
    for (int i = 0; i < 101; ++i)
        b.Sessions(b.Assignment("OPT", g, kNone, kNone), "1", "1", "1", 1);
    FreeGrids();
    m.SolutionModified = 0;
    Start(kModePlaceAll);
    EXPECT_TRUE(window.rings.empty());
    EXPECT_EQ(run.RunFinished, 0);
    EXPECT_FALSE(window.running.back());
    EXPECT_EQ(window.closed, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Demasiadas asignaturas conectadas"), std::string::npos);
}

// 301 sessions of one period, one group each; `unplaced` of them left out.
struct ReviewCase {
    int unplaced;
    int reviewButtons;
};

TEST_F(RunTest, ReviewPassesOnlyWhenAtMostATenthIsUnplaced)
{
    for (const ReviewCase c : {ReviewCase{31, 0}, ReviewCase{30, 2}, ReviewCase{0, 2}}) {
        SCOPED_TRACE(c.unplaced);
        SchoolBuilder school(m);
        for (int g = 0; g < 25; ++g)
            school.Group(("G" + std::to_string(g)).c_str());
        for (int i = 0; i <= 300; ++i)
            school.Single(school.Assignment("S", i % 25, kNone, kNone));
        FreeGrids();
        ASSERT_EQ(m.LastSession, 300);
        for (int i = c.unplaced; i <= 300; ++i)
            ASSERT_EQ(PlaceRing(m, i, (i / 25) * 2), 1);
        window.reviewButtons = 0;
        window.passes.clear();
        run.GenerationMode = kModePlaceAll;
        run.Levels.contiguityHigh = 2;
        run.Levels.contiguityLow = 1;
        run.AdvancedGeneration = 0;
        run.SearchPower = 4;
        RunReviewPasses(m, run);
        EXPECT_EQ(window.reviewButtons, c.reviewButtons);
        if (c.reviewButtons == 0) {
            EXPECT_TRUE(window.passes.empty());
            EXPECT_EQ(run.SearchPower, 4);
            continue;
        }
        EXPECT_EQ(run.SearchPower, 1);
        EXPECT_EQ(Unplaced(), 0);
        EXPECT_EQ(std::count(window.passes.begin(), window.passes.end(), 1), c.unplaced);
        EXPECT_EQ(run.ReviewPass, 0);
        EXPECT_EQ(run.GenerationMode, kModePlaceAll);
        EXPECT_EQ(run.Levels.contiguityHigh, 2);
        EXPECT_EQ(run.Levels.contiguityLow, 1);
        ExpectSound();
    }
}

TEST_F(RunTest, ParaDuringAReviewPassEndsOnlyThatPass)
{
    SchoolBuilder school(m);
    school.Group("1A");
    school.Group("1B");
    for (int i = 0; i < 30; ++i)
        school.Single(school.Assignment("S", i % 2, kNone, kNone));
    FreeGrids();
    for (int i = 2; i < 30; ++i)
        ASSERT_EQ(PlaceRing(m, i, (i / 2) * 2), 1);
    // Parar while pass 1 searches its first ring.
    window.atCell[1] = [&] { PressStop(run); };
    run.GenerationMode = kModePlaceAll;
    RunReviewPasses(m, run);
    EXPECT_EQ(window.reviewButtons, 2) << "pass 2 did not follow";
    EXPECT_EQ(std::count(window.passes.begin(), window.passes.end(), 1), 1);
    EXPECT_EQ(run.UserStopped, 0);
    EXPECT_EQ(run.ReviewPass, 0);
}

TEST_F(RunTest, PlaceEditedTakesAnotherUnplacedSessionOfItsLine)
{
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA");
    const int32_t line = b.Assignment("MAT", g, t, kNone);
    const int32_t s0 = b.Single(line), s1 = b.Single(line), s2 = b.Single(line);
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, s0, 0), 1);
    ASSERT_EQ(PlaceRing(m, s1, 2), 1);
    run.StopRequest = 0;
    PlaceEditedSession(m, run, s0);
    EXPECT_NE(m.Sessions[static_cast<size_t>(s2)].cell, -1);
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_TRUE(host.messages.empty());

    run.UserStopped = 0;
    PlaceEditedSession(m, run, s1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "La sesión editada ya está colocada");
    EXPECT_EQ(run.UserStopped, 1);
    EXPECT_EQ(run.StopRequest, 1);

    host.messages.clear();
    for (int32_t bad : {-1, m.LastSession + 1}) {
        PlaceEditedSession(m, run, bad);
        MoveEditedSession(m, run, bad);
    }
    EXPECT_EQ(host.messages, std::vector<std::string>(4, "No hay sesión editada"));
    ExpectSound();
}

TEST_F(RunTest, MoveEditedWithoutAnotherPlaceStaysAndIsNotResumed)
{
    SchoolBuilder small(m, 1, 1);   // one cell in the week
    const int32_t g = small.Group("1A"), t = small.Teacher("ANA"), r = small.Room("AU1");
    const int32_t s = small.Single(small.Assignment("MAT", g, t, r));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, s, 0), 1);
    m.Sessions[static_cast<size_t>(s)].chosenTeacher = kNone;
    m.Sessions[static_cast<size_t>(s)].flags = kFixed | kMarked;
    run.GenerationMode = kModeMoveEdited;
    MoveEditedSession(m, run, s);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].cell, 0);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].flags, kFixed | kMarked);   // put back with its marks
    EXPECT_TRUE(BannerHas("NO PUEDO MOVER"));
    EXPECT_EQ(run.UserStopped, 1);
    EXPECT_EQ(run.RunFinished, 0);
    const size_t tried = window.rings.size();
    window.Advance(30);
    EXPECT_EQ(window.rings.size(), tried);
    ExpectSound();

    // An unplaced session cannot be moved.
    UnplaceRing(m, s);
    host.messages.clear();
    MoveEditedSession(m, run, s);
    EXPECT_EQ(host.messages, std::vector<std::string>{"La sesión editada no está colocada"});

    // A line of several rooms goes back with the room it had, AU3 of AU2 and
    // AU3, in that room's grid.
    const int32_t au2 = small.Room("AU2"), au3 = small.Room("AU3");
    const int32_t line = small.Assignment("TEC", small.Group("1B"), small.Teacher("BEA"), kSeveral);
    small.ExtraRoom(line, 0, au2);
    small.ExtraRoom(line, 1, au3);
    const int32_t wide = small.Single(line);
    FreeGrids();
    m.Sessions[static_cast<size_t>(wide)].chosenRoom = au3;
    ASSERT_EQ(PlaceRing(m, wide, 0), 1);
    MoveEditedSession(m, run, wide);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(wide)].cell, 0);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(wide)].chosenRoom, au3);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(au3), 0, 0), wide);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(au2), 0, 0), kEmptyCell);
    ExpectSound();
}

TEST_F(RunTest, PlaceDisplacedTakesFixedSessionsOfTheList)
{
    const int32_t g = b.Group("1A");
    const int32_t a = b.Single(b.Assignment("MAT", g, kNone, kNone));
    const int32_t c = b.Single(b.Assignment("LEN", g, kNone, kNone));
    const int32_t d = b.Single(b.Assignment("ING", g, kNone, kNone));
    const int32_t e = b.Single(b.Assignment("HIS", g, kNone, kNone));
    FreeGrids();
    m.Sessions[static_cast<size_t>(a)].flags = kFixed;
    ASSERT_EQ(PlaceRing(m, e, 10), 1);
    run.DisplacedSessions.fill(-1);
    run.DisplacedSessions[0] = a;
    run.DisplacedSessions[1] = d;
    run.DisplacedSessions[2] = e;   // placed meanwhile: left where it is
    run.CurrentSessionIndex = m.LastSession;
    DrivePlaceDisplaced(m, run);
    EXPECT_NE(m.Sessions[static_cast<size_t>(a)].cell, -1);
    EXPECT_NE(m.Sessions[static_cast<size_t>(d)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(c)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(e)].cell, 10);
    EXPECT_EQ(std::count(window.rings.begin(), window.rings.end(), e), 0);
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();

    // An empty list places nothing and does not finish.
    run.RunFinished = 0;
    run.DisplacedSessions.fill(-1);
    run.CurrentSessionIndex = m.LastSession;
    DrivePlaceDisplaced(m, run);
    EXPECT_EQ(run.RunFinished, 0);
}

// The list names a ring by its first piece; the walk meets the ring at its
// top member.
TEST_F(RunTest, PlaceDisplacedTakesWholeRingsListedByTheirFirstPiece)
{
    const int32_t g = b.Group("1A");
    const int32_t other = b.Single(b.Assignment("LEN", g, kNone, kNone));
    const int32_t block = b.Block(b.Assignment("MAT", g, kNone, kNone), 2);
    FreeGrids();
    run.DisplacedSessions.fill(-1);
    run.DisplacedSessions[0] = block;
    run.CurrentSessionIndex = m.LastSession;
    DrivePlaceDisplaced(m, run);
    EXPECT_NE(m.Sessions[static_cast<size_t>(block)].cell, -1);
    EXPECT_NE(m.Sessions[static_cast<size_t>(block + 1)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(other)].cell, -1);
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();
}

// A run that regenerates renumbers the sessions; the stored, edited and
// displaced sessions the window took are the same sessions afterwards.
struct FollowRegenerationTest : RunTest, ::testing::WithParamInterface<const char*> {};

TEST_P(FollowRegenerationTest, TheModeActsOnTheSessionTheUserChose)
{
    const std::string mode = GetParam();
    LinesSchool(false);
    Start(kModePlaceAll);
    ASSERT_EQ(Unplaced(), 0);
    const char* subject = "HIS";
    const int32_t chosen = RingOf(subject);
    if (mode == kModeMoveEdited) {
        m.EditedSession = chosen;
    } else {
        UnplaceRing(m, chosen);
        m.StoredSession = chosen;
        run.DisplacedSessions.fill(-1);
        run.DisplacedSessions[0] = RingStartMember(m, chosen);
    }
    // Two lines more, which the preparation stacks below the others.
    const int32_t g1 = 0, car = 2, au1 = 0;
    b.Sessions(b.Assignment("EF", g1, car, au1), "1", "1");
    b.Sessions(b.Assignment("MUS", g1, car, au1), "1", "1");
    FreeGrids();
    m.DataChanged = 1;
    host.answer = IDYES;
    window.rings.clear();
    Start(mode.c_str());
    ASSERT_FALSE(window.rings.empty());
    ASSERT_NE(RingOf(subject), chosen) << "the sessions were not renumbered";
    for (int32_t ring : window.rings) {
        const Session& s = m.Sessions[static_cast<size_t>(ring)];
        EXPECT_STREQ(m.SubjectAssignments[static_cast<size_t>(s.assignment)].ASIG, subject);
    }
    EXPECT_EQ(run.RunFinished, 1);
    const int32_t follows = mode == kModeMoveEdited ? m.EditedSession : m.StoredSession;
    ASSERT_GE(follows, 0);
    EXPECT_STREQ(m.SubjectAssignments[static_cast<size_t>(m.Sessions[static_cast<size_t>(follows)].assignment)].ASIG,
                 subject);
    // The new lines were left alone: only the chosen session was placed.
    EXPECT_EQ(Unplaced(), 2);
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Modes, FollowRegenerationTest,
                         ::testing::Values(kModePlaceEdited, kModeMoveEdited, kModePlaceDisplaced));

// A session given another group, teacher and room while it was unplaced
// keeps them when a run places it: the regeneration that starts the run
// carries them over, and the grids of the resources it was given hold it.
struct ReassignedPlacedTest : RunTest, ::testing::WithParamInterface<const char*> {};

TEST_P(ReassignedPlacedTest, TheRunPlacesItUnderTheResourcesItWasGiven)
{
    const std::string mode = GetParam();
    LinesSchool(false);
    Start(kModePlaceAll);
    ASSERT_EQ(Unplaced(), 0);
    const int32_t g2a = b.Group("2A"), ele = b.Teacher("ELE"), lab = b.Room("LAB");
    FreeGrids();
    const int32_t chosen = RingOf("HIS");
    UnplaceRing(m, chosen);
    Session& s = m.Sessions[static_cast<size_t>(chosen)];
    s.reassignedGroup = g2a;
    s.reassignedTeacher = ele;
    s.reassignedRoom = lab;
    m.SubjectAssignments[static_cast<size_t>(s.assignment)].MARCA = 1;
    m.StoredSession = chosen;
    run.DisplacedSessions.fill(-1);
    run.DisplacedSessions[0] = RingStartMember(m, chosen);
    host.answer = IDYES;
    Start(mode.c_str());
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_EQ(Unplaced(), 0);
    std::vector<int32_t> given;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& k = m.Sessions[static_cast<size_t>(i)];
        if (k.reassignedGroup != kNone || k.reassignedTeacher != kNone || k.reassignedRoom != kNone)
            given.push_back(i);
    }
    ASSERT_EQ(given.size(), 1u) << "the reassignment was lost or spread";
    const Session& k = m.Sessions[static_cast<size_t>(given[0])];
    EXPECT_STREQ(m.SubjectAssignments[static_cast<size_t>(k.assignment)].ASIG, "HIS");
    EXPECT_EQ(k.reassignedGroup, g2a);
    EXPECT_EQ(k.reassignedTeacher, ele);
    EXPECT_EQ(k.reassignedRoom, lab);
    ASSERT_NE(k.cell, -1);
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g2a), 0, k.cell), given[0]);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ele), 0, k.cell), given[0]);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 0, k.cell), given[0]);
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Modes, ReassignedPlacedTest,
                         ::testing::Values(kModePlaceEdited, kModePlaceUnplaced, kModePlaceMarked,
                                           kModePlaceDisplaced));

TEST_F(RunTest, MoveUnconditionedWithAdvancedGenerationMovesEveryFreeSession)
{
    const std::vector<int32_t> s = FourPlacedSessions();
    m.Sessions[static_cast<size_t>(s[1])].flags = kFixed;
    run.AdvancedGeneration = 1;
    run.Levels.showChanges = 0;
    run.CurrentSessionIndex = m.LastSession;
    run.GenerationMode = kModeMoveUnconditioned;
    DriveMoveUnconditioned(m, run);
    // Every placed session but the fixed one was taken up, from the top.
    EXPECT_EQ(window.rings, (std::vector<int32_t>{s[3], s[2], s[0]}));
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();
}

TEST_F(RunTest, PlaceMarkedPlacesOnlyTheLinesMarked)
{
    const int32_t g = b.Group("1A");
    const int32_t marked = b.Assignment("MAT", g, kNone, kNone);
    const int32_t a = b.Single(b.Assignment("LEN", g, kNone, kNone));
    const int32_t block = b.Block(marked, 2);
    const int32_t c = b.Single(b.Assignment("ING", g, kNone, kNone));
    FreeGrids();
    m.SubjectAssignments[static_cast<size_t>(marked)].MARCA = 1;
    run.CurrentSessionIndex = m.LastSession;
    DrivePlaceMarked(m, run);
    EXPECT_NE(m.Sessions[static_cast<size_t>(block)].cell, -1);
    EXPECT_NE(m.Sessions[static_cast<size_t>(block + 1)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(a)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(c)].cell, -1);
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();
}

// Marked sessions move and stay marked (the fixed one too); the others stay.
TEST_F(RunTest, MoveMarkedMovesTheMarkedSessionsAndKeepsTheirMarks)
{
    const std::vector<int32_t> s = FourPlacedSessions();
    m.Sessions[static_cast<size_t>(s[0])].flags = kMarked;
    m.Sessions[static_cast<size_t>(s[2])].flags = kMarked | kFixed;
    m.Sessions[static_cast<size_t>(s[3])].flags = kFixed;
    run.CurrentSessionIndex = m.LastSession;
    run.GenerationMode = kModeMoveMarked;
    DriveMoveMarked(m, run);
    EXPECT_EQ(window.rings, (std::vector<int32_t>{s[2], s[0]}));
    EXPECT_NE(m.Sessions[static_cast<size_t>(s[0])].cell, 0);
    EXPECT_NE(m.Sessions[static_cast<size_t>(s[2])].cell, 4);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s[0])].flags & 3, kMarked);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s[2])].flags & 3, kMarked | kFixed);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s[1])].cell, 2);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s[3])].cell, 6);
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();
}

// Without the advanced generation only the sessions that break a condition
// move; a session on a cell obligatory for its line stays, whatever the
// prohibitions setting, even where another grid makes it unwanted.
struct MoveUnconditionedTest : RunTest, ::testing::WithParamInterface<int> {};

TEST_P(MoveUnconditionedTest, MovesTheSessionsBreakingConditionsOffObligatoryCells)
{
    run.Levels.prohibitions = static_cast<int8_t>(GetParam());
    run.Levels.preferencesHigh = 1;
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA");
    const int32_t meets = b.Single(b.Assignment("LEN", g, kNone, kNone));
    const int32_t unwanted = b.Single(b.Assignment("MAT", g, kNone, kNone));
    const int32_t obligatory = b.Single(b.Assignment("ING", g, t, kNone));
    FreeGrids();
    auto lineGrid = [&](int32_t session) -> PreferenceGrid& {
        return m.SubjectAssignments[static_cast<size_t>(m.Sessions[static_cast<size_t>(session)].assignment)].grid;
    };
    lineGrid(unwanted)[2] = lineGrid(unwanted)[3] = 'p';
    lineGrid(obligatory)[4] = lineGrid(obligatory)[5] = 'o';
    m.Teachers[static_cast<size_t>(t)].grid[4] = m.Teachers[static_cast<size_t>(t)].grid[5] = 'p';
    ASSERT_EQ(PlaceRing(m, meets, 0), 1);
    ASSERT_EQ(PlaceRing(m, unwanted, 2), 1);
    ASSERT_EQ(PlaceRing(m, obligatory, 4), 1);
    run.CurrentSessionIndex = m.LastSession;
    run.GenerationMode = kModeMoveUnconditioned;
    DriveMoveUnconditioned(m, run);
    // With the prohibitions off the unwanted cell is no fault.
    EXPECT_EQ(window.rings, GetParam() ? std::vector<int32_t>{unwanted} : std::vector<int32_t>{});
    EXPECT_EQ(m.Sessions[static_cast<size_t>(obligatory)].cell, 4);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(meets)].cell, 0);
    if (GetParam()) {
        EXPECT_NE(m.Sessions[static_cast<size_t>(unwanted)].cell, 2);
    }
    EXPECT_EQ(run.RunFinished, 1);
    ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(Prohibitions, MoveUnconditionedTest, ::testing::Values(0, 1));

// A run without a window of its own reads its conditions before every ring
// as the generation window does: review pass 2 with contiguity (2, 1) and
// power 1, the weights of the shipped table, the user's power afterwards.
TEST_F(RunTest, HeadlessRunsReadTheConditions)
{
    run.SearchPower = 4;
    run.Levels.contiguityHigh = run.Levels.contiguityLow = 0;
    HeadlessWindow headless(m, run);
    run.window = &headless;
    GenerationWindowCreated(m, run);
    run.ReviewPass = 2;
    headless.ReadConditions(m, run);
    EXPECT_EQ(run.Levels.contiguityHigh, 2);
    EXPECT_EQ(run.Levels.contiguityLow, 1);
    EXPECT_EQ(run.SearchPower, 1);
    EXPECT_EQ(run.Weights, WeightsOfRow(DefaultWeightsRows().front()));
    run.ReviewPass = 0;
    headless.ReadConditions(m, run);
    EXPECT_EQ(run.Levels.contiguityHigh, 0);
    EXPECT_EQ(run.SearchPower, 4);
    run.window = &window;
}

TEST_F(RunTest, ProgressFiguresAndBanners)
{
    const int32_t g = b.Group("1A");
    for (int i = 0; i < 6; ++i)
        b.Single(b.Assignment("S", g, kNone, kNone));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, 5, 0), 1);
    run.GenerationMode = kModePlaceAll;
    ShowGenerationProgress(m, run, 2);
    EXPECT_EQ(window.labels[RunLabel::Total], "6");   // sessions 0..5: six to place
    EXPECT_EQ(window.labels[RunLabel::Current], "3");
    EXPECT_EQ(window.labels[RunLabel::Combinations], "0");
    EXPECT_EQ(window.labels[RunLabel::Unplaced], "4");   // 2 + sessions 3 and 4 above it
    EXPECT_NE(window.banners.back().find("G E N E R A N D O"), std::string::npos);
    EXPECT_NE(window.banners.back().find("* S"), std::string::npos);

    run.GenerationMode = kModePlaceUnplaced;
    run.Regenerating = 1;
    ShowGenerationProgress(m, run, -111);
    EXPECT_EQ(window.labels[RunLabel::Current], "1");
    EXPECT_EQ(window.labels[RunLabel::Unplaced], "5");
    EXPECT_NE(window.banners.back().find("R E G E N E R A N D O"), std::string::npos);
    for (int pass : {1, 2}) {
        run.ReviewPass = pass;
        ShowGenerationProgress(m, run, 0);
        EXPECT_NE(window.banners.back().find("R E P A S A N D O   " + std::to_string(pass)), std::string::npos);
    }
}

TEST_F(RunTest, FinishClearsTheChoicesOfUnplacedSessions)
{
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1");
    const int32_t line = b.Assignment("MAT", g, kSeveral, kSeveral);
    const int32_t s = b.Single(line);
    const int32_t placed = b.Single(b.Assignment("LEN", g, t, r));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, placed, 0), 1);
    m.Sessions[static_cast<size_t>(s)].chosenTeacher = t;
    m.Sessions[static_cast<size_t>(s)].chosenRoom = r;
    m.SolutionExists = 0;
    run.PauseStamp = 12;
    FinishGeneration(m, run);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenTeacher, kNone);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenRoom, kNone);
    EXPECT_EQ(window.labels[RunLabel::Unplaced], "1");
    EXPECT_EQ(run.PauseStamp, 0);
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(services.backups.size(), 1u);
}

TEST_F(RunTest, OpenGenerationRunsTheWindowAndShowsWhatFollows)
{
    // No subject line: a message and no window.
    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(host.messages, std::vector<std::string>{"No hay asignaturas para colocar."});
    EXPECT_EQ(services.calls, std::vector<std::string>{"read tables"});

    // Data errors: no window.
    LinesSchool(false);
    services.calls.clear();
    services.dataErrors = 1;
    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"read tables", "check"}));

    // A run: the window does it; the incidences of an earlier run are gone.
    services.calls.clear();
    services.dataErrors = 0;
    incidences.AddIncidence(3, "old");
    run.LastRingTried = 7;
    services.window = [&] {
        EXPECT_EQ(run.LastRingTried, -1);
        EXPECT_EQ(m.FullChecksPending, 1);
        EXPECT_TRUE(incidences.ListRows().empty());
        GenerationWindowCreated(m, run);
        PressGenerate(m, run);
        GenerationWindowClosed(m, run);
    };
    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"read tables", "check", "write lines", "empty incidences",
                                                        "window", "open frame", "incidences"}));
    // A frame already open is not opened again; a mode other than PonerTodas
    // runs without the full checks.
    services.calls.clear();
    services.frameOpen = true;
    services.window = [&] { EXPECT_EQ(m.FullChecksPending, 0); };
    OpenGeneration(m, run, kModePlaceUnplaced);
    EXPECT_EQ(services.calls.back(), "incidences");
    EXPECT_TRUE(std::find(services.calls.begin(), services.calls.end(), "open frame") == services.calls.end());
}

TEST_F(RunTest, RegenerationRefusedWithoutSolutionClosesTheWindow)
{
    LinesSchool(false);
    m.SolutionExists = 0;
    Start(kModePlaceUnplaced);
    EXPECT_EQ(host.messages, std::vector<std::string>{"No hay solución en memoria."});
    EXPECT_EQ(run.WindowClosed, 1);
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(run.Regenerating, 1);
}

TEST_F(RunTest, PlaceUnplacedAfterAPlaceAllKeepsThePlacements)
{
    LinesSchool(true);
    Start(kModePlaceAll);
    window.Advance(5);
    ASSERT_EQ(run.RunFinished, 1);
    ASSERT_EQ(Unplaced(), 1);
    // The teacher becomes free: the regeneration keeps every placement and
    // the driver places the one that was left.
    const int32_t dan = 3;
    m.Teachers[static_cast<size_t>(dan)].grid.fill('.');
    m.DataChanged = 1;
    host.answer = IDYES;
    Start(kModePlaceUnplaced);
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_EQ(Unplaced(), 0);
    ExpectSound();
}

TEST_F(RunTest, MiniMapLayoutAndColours)
{
    struct Case {
        int days, periods, half, groups;
        MiniMapLayout expected;
    };
    for (const Case c : {Case{5, 6, 0, 20, {30, 20, 90, 60, 60, 40}}, Case{5, 6, 1, 20, {60, 20, 180, 60, 15, 40}},
                         Case{7, 20, 1, 60, {280, 60, 210, 141, 0, 0}}, Case{5, 6, 0, 0, {30, 0, 90, 0, 60, 70}}}) {
        m.Days = c.days;
        m.Periods = c.periods;
        m.MediasHoras = c.half;
        const MiniMapLayout l = ComputeMiniMapLayout(m, c.groups);
        EXPECT_EQ(std::vector<int>({l.columns, l.rows, l.width, l.height, l.left, l.top}),
                  std::vector<int>({c.expected.columns, c.expected.rows, c.expected.width, c.expected.height,
                                    c.expected.left, c.expected.top}));
    }
    m.Days = 5;
    m.Periods = 6;
    m.MediasHoras = 0;
    const int32_t g = b.Group("1A");
    const int32_t s = b.Single(b.Assignment("MAT", g, kNone, kNone));
    FreeGrids();
    m.SubjectNames[static_cast<size_t>(m.Sessions[static_cast<size_t>(s)].subjectName)].COLORFONDO = 255;
    ASSERT_EQ(PlaceRing(m, s, 4), 1);
    EXPECT_EQ(MiniMapCellColour(m, g, 2), 255);
    EXPECT_EQ(MiniMapCellColour(m, g, 1), kMiniMapBackground);
    EXPECT_EQ(MiniMapCellColour(m, -1, 2), kMiniMapBackground);
    m.Sessions[static_cast<size_t>(s)].subjectName = kNone;
    EXPECT_EQ(MiniMapCellColour(m, g, 2), kKeepBrush);
}

TEST(IncidenceRows, ListedInAssignmentOrderAndEmptiedBetweenRuns)
{
    MemoryIncidenceSink sink;
    EXPECT_TRUE(sink.ListRows().empty());
    sink.AddIncidence(7, "siete");
    sink.AddIncidence(3, "tres");
    sink.AddIncidence(7, "otra vez");
    EXPECT_EQ(sink.ListRows(), (std::vector<IncidenceRow>{{3, "tres"}, {7, "siete"}}));
    sink.AddIncidence(5, std::string(300, 'x'));
    EXPECT_EQ(sink.ListRows()[1].text.size(), kIncidenceTextSize);
    sink.Clear();
    EXPECT_TRUE(sink.ListRows().empty());
}

// The example school is placed whole, and a seed repeats its timetable.
TEST(ExampleSchool, PlacedWholeAndRepeatableForASeed)
{
    const std::string path =
        (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data/example/ejemplo.dat")
            .string();
    std::vector<int32_t> cells[2];
    for (int k = 0; k < 2; ++k) {
        Model m;
        ASSERT_EQ(AllocateModel(m), 1);
        ASSERT_EQ(Leer(m, path), 1) << path;
        ASSERT_EQ(test::GenerateWithin(m, 11), 1);
        EXPECT_EQ(CountUnplacedSessions(m), 0);
        EXPECT_GT(m.LastSession, 900);
        const std::vector<std::string> findings = CheckOccupancy(m);
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());
        for (int32_t i = 0; i <= m.LastSession; ++i)
            cells[k].push_back(m.Sessions[static_cast<size_t>(i)].cell);
        if (k == 1) {
            // The result reads back whole.
            // In a scratch folder, which goes whole with the lock file a
            // save leaves beside its data file.
            const std::filesystem::path scratch =
                std::filesystem::temp_directory_path() / ("zentawin_run_test_" + std::to_string(::getpid()));
            std::filesystem::create_directories(scratch);
            const std::string out = (scratch / "resultado.dat").string();
            const int saved = SaveDataFile(m, out);
            Model back;
            ASSERT_EQ(AllocateModel(back), 1);
            const int readBack = saved == 1 ? Leer(back, out) : 0;
            std::filesystem::remove_all(scratch);
            ASSERT_EQ(saved, 1);
            ASSERT_EQ(readBack, 1);
            ASSERT_EQ(back.LastSession, m.LastSession);
            std::vector<int32_t> read;
            for (int32_t i = 0; i <= back.LastSession; ++i)
                read.push_back(back.Sessions[static_cast<size_t>(i)].cell);
            EXPECT_EQ(read, cells[1]);
            EXPECT_TRUE(CheckOccupancy(back).empty());
        }
    }
    EXPECT_EQ(cells[0], cells[1]);
}

} // namespace

namespace {

// The example school placed whole with a seed (the run of the tests below),
// its search held to the example's budget of candidate cells.
struct PlacedExample {
    Model m;
    test::BoundedRun bounded;
    GenerationRun& run = bounded.run;

    void Place(uint64_t seed)
    {
        const std::string path =
            (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data/example/ejemplo.dat")
                .string();
        ASSERT_EQ(AllocateModel(m), 1);
        ASSERT_EQ(Leer(m, path), 1) << path;
        ASSERT_EQ(bounded.Generate(m, seed), 1);
    }
};

} // namespace

// The search at its old costs (the reference switch) and as it is makes the
// same decisions: every session at the same cell with the same teacher, room
// and flags, at a power that displaces rings.
TEST(ExampleSchool, TheReferenceSearchMakesTheSameDecisions)
{
    std::vector<std::array<int32_t, 4>> placed[2];
    for (int k = 0; k < 2; ++k) {
        PlacedExample example;
        example.run.ReferenceSearch = k == 0;
        example.run.SearchPower = 4;
        example.Place(3);
        const Model& m = example.m;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            placed[k].push_back({s.cell, s.chosenTeacher, s.chosenRoom, s.flags});
        }
        EXPECT_EQ(CountUnplacedSessions(m), 0);
    }
    EXPECT_EQ(placed[0], placed[1]);
}

// The modality subjects of Bachillerato are flexible connections: with the
// other columns placed, a column taken out is re-arranged around them, and
// the placed sessions keep their indices and cells.
TEST(ExampleSchool, FlexibleConnectionRearrangedAroundPlacedColumns)
{
    PlacedExample example;
    example.Place(5);
    Model& m = example.m;
    GenerationRun& run = example.run;
    ASSERT_EQ(m.ConexFlex, 1);
    int32_t top = -1;
    for (int32_t i = m.LastSession; i >= 0 && top < 0; --i) {
        if (m.Sessions[static_cast<size_t>(i)].NCONFLEX != kNone)
            top = i;
    }
    ASSERT_GE(top, 0);
    // Its columns from the last: each level has three subjects of four
    // periods, so the third to the sixth column from the end hold two
    // subjects in each row. The third finds no place, the other three are
    // not placed either: they may move, the placed columns may not.
    const int16_t connection = m.Sessions[static_cast<size_t>(top)].NCONFLEX;
    std::vector<int32_t> columns;
    for (int32_t r = top; r >= 0 && m.Sessions[static_cast<size_t>(r)].NCONFLEX == connection; r = PrevRingStart(m, r))
        columns.push_back(r);
    ASSERT_EQ(columns.size(), 12u);
    for (size_t k = 2; k < 6; ++k)
        UnplaceRing(m, columns[k]);
    top = columns[2];
    std::vector<std::pair<int32_t, int32_t>> placed;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (m.Sessions[static_cast<size_t>(i)].cell != -1)
            placed.emplace_back(i, m.Sessions[static_cast<size_t>(i)].cell);
    }
    run.GenerationMode = kModePlaceAll;
    m.FlexRotations.fill(0);
    const int rearranged = RearrangeFlexibleConnection(m, run, top);
    EXPECT_EQ(rearranged, 1);
    for (const auto& [i, cell] : placed)
        ASSERT_EQ(m.Sessions[static_cast<size_t>(i)].cell, cell) << i;
    const std::vector<std::string> findings = CheckOccupancy(m);
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());
    // Another ring stands where the failed one was, and it can be placed.
    EXPECT_EQ(m.Sessions[static_cast<size_t>(top)].cell, -1);
    run.PlacingMode = 1;
    EXPECT_EQ(PlaceRingDispatch(m, run, top, -1), 1);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}
