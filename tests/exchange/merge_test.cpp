#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "exchange/merge.h"
#include "exchange_fixture.h"
#include "placed_example.h"
#include "generation/incidences.h"
#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "platform/file_ops_steps.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "shell/data_file_services.h"
#include "shell/engine_tables.h"
#include "shell/generation_services.h"
#include "shell/settings.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"

namespace zw::testing {
namespace {

namespace fs = std::filesystem;

// ---- Start periods --------------------------------------------------------------------

TEST(MergePeriodsTest, StartsEndsAndOverlap)
{
    MergePeriods p;
    p.FilePeriods1 = p.FilePeriods2 = 6;
    p.StartPeriod1 = 1;
    p.StartPeriod2 = 7;
    p.HeadersRead = 2;
    ComputeCombinedPeriods(p);
    EXPECT_EQ(p.CombinedStart, 1);
    EXPECT_EQ(p.CombinedEnd, 12);
    EXPECT_FALSE(TimetablesOverlap(p));

    const struct {
        int which;
        const char* text;
        const char* shown;
        int start1, start2, end;
        bool overlap;
    } edits[] = {
        {2, "1", "1", 1, 1, 6, true},       // the second over the first
        {2, "7", "7", 1, 7, 12, false},     // the first ends before the second starts
        {2, "6", "6", 1, 6, 11, true},      // one period in common
        {1, "0", "1", 1, 6, 11, true},      // below 1: the previous value comes back
        {2, "-3", "6", 1, 6, 11, true},
        {2, "", "", 1, 6, 11, true},        // not a number: nothing changes
        {2, "x2", "x2", 1, 6, 11, true},
        {2, "17", "17", 1, 17, 22, false},  // beyond 20: shown, cut by the merge
        {1, "7", "7", 7, 17, 22, false},
        {2, "1", "1", 7, 1, 12, false},     // the second ends before the first starts
        {2, "2", "2", 7, 2, 12, true},      // one period in common
    };
    for (const auto& e : edits) {
        EXPECT_EQ(ChangeStartPeriod(p, e.which, e.text), e.shown) << e.text;
        EXPECT_EQ(p.StartPeriod1, e.start1) << e.text;
        EXPECT_EQ(p.StartPeriod2, e.start2) << e.text;
        EXPECT_EQ(p.CombinedEnd, e.end) << e.text;
        EXPECT_EQ(TimetablesOverlap(p), e.overlap) << e.text;
    }
}

// ---- Small files ----------------------------------------------------------------------------

class MergeTest : public ExchangeTest {
protected:
    std::string Save(Model& x, const std::string& name)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(AtomicWriteFile(path, DataFileImage(x)));
        return path;
    }

    // A timetable of 5 days x 6 periods with a break after period 3: groups
    // `g1` and 1B, teacher ANA, room AU1, the line MAT (connection 5) and a
    // double period LEN, placed.
    std::string Timetable(const std::string& name, const char* g1, const std::string& comment)
    {
        auto x = std::make_unique<Model>();
        test::SchoolBuilder b(*x, 5, 6);
        x->Cortes[0] = 3;
        const int32_t ga = b.Group(g1), gb = b.Group("1B");
        const int32_t ana = b.Teacher("ANA"), au1 = b.Room("AU1");
        const int32_t mat = b.Assignment("MAT", ga, ana, au1);
        b.Sessions(mat, "1", "1", "1", 5);
        const int32_t len = b.Assignment("LEN", gb, ana, au1);
        b.Sessions(len, "2", "2");
        const int32_t s = b.Single(mat);
        x->Sessions[s].NCON = 5;
        x->Sessions[s].cell = 1 * 12 + 10;        // Tuesday, period 6
        const int32_t d = b.Single(len, 4);
        x->Sessions[d].cell = 2 * 12 + 6;         // Wednesday, periods 4 and 5
        CopyText(x->DataComment, comment);
        return Save(*x, name);
    }

    MergePeriods Periods(int start2)
    {
        MergePeriods p;
        p.FilePeriods1 = p.FilePeriods2 = 6;
        p.StartPeriod1 = 1;
        p.StartPeriod2 = start2;
        p.HeadersRead = 2;
        ComputeCombinedPeriods(p);
        return p;
    }

    int32_t GroupNamed(const char* abrev)
    {
        for (int32_t i = 0; i < m.Groups.Count; ++i) {
            if (TextOf(m.Groups[i].ABREV) == abrev)
                return i;
        }
        return -1;
    }
};

TEST_F(MergeTest, SecondTimetableMovesToItsStartPeriod)
{
    const std::string a = Timetable("a.dat", "1A", std::string(1000, 'a'));
    const std::string b = Timetable("b.dat", "1a", std::string(1000, 'b'));
    ASSERT_EQ(MergeTimetables(m, Periods(7), a, b), 1) << (host.messages.empty() ? "" : host.messages[0]);

    EXPECT_EQ(m.Periods, 12);
    EXPECT_EQ(m.Days, 5);
    EXPECT_EQ(m.Cortes[0], 3);
    EXPECT_EQ(m.Cortes[1], 9);
    EXPECT_EQ(m.Cortes[2], 0);
    // 1A and 1a differ in case: two groups; 1B is one.
    EXPECT_EQ(m.Groups.Count, 3);
    EXPECT_GE(GroupNamed("1a"), 0);
    EXPECT_EQ(m.Teachers.Count, 1);
    // No overlap: both files' lines are kept.
    ASSERT_EQ(m.SubjectAssignmentCount, 4);
    // Connection 5 of the second file takes the lowest number free on both sides.
    EXPECT_EQ(m.SubjectAssignments[0].NCON, 5);
    EXPECT_EQ(m.SubjectAssignments[2].NCON, 1);
    ASSERT_EQ(m.LastSession, 3);
    EXPECT_EQ(m.Sessions[2].NCON, 1);
    EXPECT_EQ(m.Sessions[2].assignment, 2);
    EXPECT_EQ(m.Sessions[2].group, GroupNamed("1a"));
    // Cells: the first file keeps its periods, the second moves by 6.
    EXPECT_EQ(m.Sessions[0].cell, 1 * 24 + 10);
    EXPECT_EQ(m.Sessions[1].cell, 2 * 24 + 6);
    EXPECT_EQ(m.Sessions[2].cell, 1 * 24 + 22);
    EXPECT_EQ(m.Sessions[3].cell, 2 * 24 + 18);
    EXPECT_EQ(m.Teachers.Occ(0, 0, 1 * 24 + 22), 2);
    EXPECT_TRUE(CheckOccupancy(m).empty());
    // The comments joined and cut.
    EXPECT_EQ(TextOf(m.DataComment).size(), 1199u);
    EXPECT_EQ(TextOf(m.DataComment).substr(995, 10), "aaaaabbbbb");
    EXPECT_EQ(m.DataLoaded, 1);
    EXPECT_EQ(m.SolutionExists, 1);
}

TEST_F(MergeTest, OverlappingTimetablesShareRepeatedLines)
{
    const std::string a = Timetable("a.dat", "1A", "");
    const std::string b = Timetable("b.dat", "1A", "");
    ASSERT_EQ(MergeTimetables(m, Periods(1), a, b), 1);
    EXPECT_EQ(m.Periods, 6);
    EXPECT_EQ(m.Cortes[0], 3);
    EXPECT_EQ(m.Cortes[1], 0);
    EXPECT_EQ(m.SubjectAssignmentCount, 2);
    // The second file's sessions name the lines they repeat and their
    // connection numbers; each clashes with its twin of the first file, and
    // one of the two waits unplaced.
    ASSERT_EQ(m.LastSession, 3);
    EXPECT_EQ(m.Sessions[2].assignment, 0);
    EXPECT_EQ(m.Sessions[2].NCON, 5);
    EXPECT_EQ(m.Sessions[3].assignment, 1);
    EXPECT_NE(m.Sessions[0].cell == -1, m.Sessions[2].cell == -1);
    EXPECT_NE(m.Sessions[1].cell == -1, m.Sessions[3].cell == -1);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

TEST_F(MergeTest, ASessionRunningPastTheMergedDayWaitsUnplaced)
{
    const std::string a = Timetable("a.dat", "1A", "");
    const std::string b = Timetable("b.dat", "2A", "");
    // The second starts at period 16: its periods 4 and 5 would be 19 and 20,
    // its period 6 would be 21.
    ASSERT_EQ(MergeTimetables(m, Periods(16), a, b), 1);
    EXPECT_EQ(m.Periods, 20);
    EXPECT_EQ(m.Cortes[1], 18);
    EXPECT_EQ(m.Sessions[2].cell, -1);                 // period 21
    EXPECT_EQ(m.Sessions[3].cell, 2 * 40 + 36);        // periods 19 and 20
    ASSERT_EQ(MergeTimetables(m, Periods(17), a, b), 1);
    EXPECT_EQ(m.Sessions[3].cell, -1);                 // periods 20 and 21
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

// Two groups share a room of capacity 2 in each timetable: the room, shared
// by both, takes the second's capacity in the periods only the second uses,
// and both of its sessions are placed again there.
TEST_F(MergeTest, ASharedRoomKeepsTheCapacityOfEachTimetable)
{
    auto x = std::make_unique<Model>();
    test::SchoolBuilder b(*x, 5, 6);
    const int32_t ga = b.Group("1A"), gb = b.Group("1B");
    const int32_t ana = b.Teacher("ANA"), luis = b.Teacher("LUIS"), gym = b.Room("GIM", '2');
    const int32_t ef = b.Assignment("EF", ga, ana, gym);
    const int32_t ef2 = b.Assignment("EF", gb, luis, gym);
    for (int32_t a : {ef, ef2}) {
        b.Sessions(a, "1", "1");
        x->Sessions[static_cast<size_t>(b.Single(a))].cell = 1 * 12 + 2;   // Tuesday, period 2
    }
    const std::string file = Save(*x, "a.dat");
    ASSERT_EQ(MergeTimetables(m, Periods(7), file, file), 1);
    ASSERT_EQ(m.Rooms.Count, 1);
    for (int32_t s = 0; s <= m.LastSession; ++s)
        EXPECT_EQ(m.Sessions[s].cell, 1 * 24 + (s < 2 ? 2 : 14)) << s;
    EXPECT_TRUE(CheckOccupancy(m).empty());
    const PreferenceGrid& grid = m.Rooms[0].grid;
    EXPECT_EQ(std::string(grid.begin(), grid.begin() + 24), std::string(24, '2'));
    EXPECT_EQ(std::string(grid.begin() + 96, grid.begin() + 120), std::string(24, '2'));
}

// The sessions of the two files against the session table: half of it
// from each fits, one more in the first is past it.
TEST_F(MergeTest, SessionsOfBothFilesAreHeldToTheSessionTable)
{
    auto sessions = [&](int count, const char* name) {
        auto x = std::make_unique<Model>();
        test::SchoolBuilder b(*x, 5, 6);
        const int32_t line = b.Assignment("MAT", b.Group("1A"), kNone, kNone);
        b.Sessions(line, "9", "1");
        for (int i = 0; i < count; ++i)
            b.Single(line);
        EXPECT_EQ(x->LastSession, count - 1);
        return Save(*x, name);
    };
    const std::string half = sessions(MaxSessions / 2, "half.dat"), over = sessions(MaxSessions / 2 + 1, "over.dat");
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past);
        host.messages.clear();
        const std::string first = past ? over : half;
        const std::unique_ptr<MergeSources> sources = ReadMergeSources(host, *m.dataFile, first, half);
        EXPECT_EQ(sources == nullptr, past);
        const std::vector<std::string> said{"Este archivo no cabe en la memoria.\n" + over + " y " + half
                                            + " tienen entre los dos 20001 sesiones y el modelo admite 20000 como mucho."};
        EXPECT_EQ(host.messages, past ? said : std::vector<std::string>{});
    }
}

TEST_F(MergeTest, RefusalsLeaveTheModelAsItWas)
{
    const std::string good = Timetable("a.dat", "1A", "");
    auto empty = std::make_unique<Model>();
    test::SchoolBuilder e(*empty, 5, 6);
    e.Group("1A");
    empty->LastSession = 0;
    const std::string noSessions = Save(*empty, "empty.dat");
    // Groups for the capacity of the merged model: 500 and 500 fit, 501
    // and 500 are one past it.
    auto groups = [&](int count, const char* name) {
        auto big = std::make_unique<Model>();
        test::SchoolBuilder bb(*big, 5, 6);
        for (int i = 0; i < count; ++i)
            bb.Group(("G" + std::to_string(i)).c_str());
        big->LastSession = 1;
        return Save(*big, name);
    };
    const std::string large = groups(501, "big.dat"), half = groups(500, "half.dat");
    // Larger than any data file (sparse: it costs no disk): never read.
    const std::string huge = dir.File("huge.dat");
    dbf::testing::WriteAll(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), off_t{2} << 40), 0);

    const struct {
        std::string first, second;
        std::string message;
        bool whole;   // the message is all that is said
    } cases[] = {
        {noSessions, good, "Archivo incompatible.", false},
        {good, dir.File("missing.dat"), "Imposible abrir archivo. (", false},
        {large, half, "Este archivo no cabe en la memoria.\n" + large + " y " + half
                          + " tienen entre los dos 1001 grupos y el modelo admite 1000 como mucho.",
         true},
        {good, huge, "Archivo incompatible.\n" + huge + " es mayor que el mayor archivo de datos ("
                         + std::to_string(MaxDataFileSize()) + " bytes).",
         true},
    };
    for (const auto& c : cases) {
        InitModel(m);
        m.Groups.Count = 1;
        CopyText(m.Groups[0].ABREV, "OLD");
        m.Periods = 8;
        host.messages.clear();
        EXPECT_EQ(MergeTimetables(m, Periods(7), c.first, c.second), 0) << c.message;
        if (c.whole)
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(host.Said(c.message)) << c.message;
        EXPECT_EQ(m.Groups.Count, 1);
        EXPECT_EQ(TextOf(m.Groups[0].ABREV), "OLD");
        EXPECT_EQ(m.Periods, 8);
    }
    // A second file without sessions is merged; so are two that fill a
    // table to its capacity.
    EXPECT_EQ(MergeTimetables(m, Periods(7), good, noSessions), 1);
    EXPECT_EQ(MergeTimetables(m, Periods(7), half, half), 1);

    int32_t periods = 0;
    EXPECT_EQ(ReadMergeFileHeader(host, *m.dataFile, good, periods), 1);
    EXPECT_EQ(periods, 6);
    dbf::testing::WriteAll(dir.File("old.dat"), "ZENTAS-VS.00H 5 6");
    EXPECT_EQ(ReadMergeFileHeader(host, *m.dataFile, dir.File("old.dat"), periods), 0);
}

// ---- Period times and texts ------------------------------------------------------------

// A merged timetable takes the period rows of each school's settings file
// (times, lengths, second labels, per-day labels of both time frames) at
// the period where that school starts, whatever the offsets; a school
// without a settings file brings a new data set's rows; where both have a
// period, the first's rows stay and the user is told. Read back through
// the merged timetable's saved settings file.
TEST_F(MergeTest, EachTimetableBringsItsPeriodTimesToWhereItStartsReadBackFromTheSavedSettings)
{
    auto settings = std::make_unique<Settings>();
    AppState app;
    app.StartFolder = dm.StartFolder + "/";
    ShellDataFileServices services(m, *settings, app, dm);
    m.dataFile = &services;
    SharedSettingsDefaults(m, *settings);

    // The rows of a new data set, as the merged day has them where no
    // school brings its own.
    auto fresh = std::make_unique<Model>();
    PeriodTextDefaults(*fresh);
    // Six periods from `hour` o'clock, second labels `tag`1 to `tag`6; in
    // frame 1 a quarter later; the first day's labels `tag`-1 ...
    auto schoolRow = [](int hour, char tag, int frame, int r) {
        PeriodRow row{};
        CopyText(row.label, std::to_string(r / 2 + 1) + (r % 2 ? "\xBD" : ""));
        CopyText(row.secondLabel, tag + std::to_string(r / 2 + 1));
        const int start = hour * 60 + r * 30 + frame * 15;
        const auto two = [](int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
        CopyText(row.start, two(start / 60) + ":" + two(start % 60));
        row.startLength = 5;
        CopyText(row.duration, r % 2 ? "25" : "55");
        row.durationLength = 2;
        return row;
    };
    auto dayText = [](char tag, int r) { return std::string(1, tag) + "-" + std::to_string(r / 2 + 1) + (r % 2 ? "b" : ""); };
    auto withSettings = [&](const std::string& dataFile, int hour, char tag) {
        auto x = std::make_unique<Model>();
        Settings s;
        AppState a;
        SharedSettingsDefaults(*x, s);
        for (int f = 0; f < TimeFrames; ++f) {
            for (int r = 0; r < 12; ++r) {
                x->PeriodTexts[f][r] = schoolRow(hour, tag, f, r);
                CopyText(x->FrameDayPeriodTexts[f][0][r], dayText(tag, r));
            }
        }
        ASSERT_TRUE(AtomicWriteFile(DataSettingsPathFor(dataFile), SettingsImage(*x, s, a, DataSettings)));
    };
    const std::string morning = Timetable("manana.dat", "1A", "");
    const std::string afternoon = Timetable("tarde.dat", "2A", "");
    const std::string plain = Timetable("sin.dat", "3A", "");
    withSettings(morning, 8, 'M');
    withSettings(afternoon, 15, 'T');

    struct Row {
        int start1, start2;
        bool withSettings2;
        int shared1, shared2;   // the periods both have, 0: none
    };
    const Row rows[] = {
        {1, 7, true, 0, 0},    // the second right after the first
        {1, 9, true, 0, 0},    // two periods between them
        {1, 17, true, 0, 0},   // the second's last two periods past the merged day's 20
        {7, 1, true, 0, 0},    // the second before the first
        {3, 1, true, 3, 6},    // the second before, sharing periods 3 to 6
        {1, 4, true, 4, 6},    // sharing periods 4 to 6: the first's stay
        {1, 7, false, 0, 0},   // the second without a settings file
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start1) + " " + std::to_string(row.start2) + (row.withSettings2 ? "" : " plain"));
        MergePeriods p;
        p.FilePeriods1 = p.FilePeriods2 = 6;
        p.StartPeriod1 = row.start1;
        p.StartPeriod2 = row.start2;
        p.HeadersRead = 2;
        ComputeCombinedPeriods(p);
        host.messages.clear();
        ASSERT_EQ(MergeTimetables(m, p, morning, row.withSettings2 ? afternoon : plain), 1);
        if (row.shared1 > 0)
            EXPECT_EQ(host.messages,
                      std::vector<std::string>{"Los dos horarios ocupan las horas " + std::to_string(row.shared1) + " a "
                                               + std::to_string(row.shared2)
                                               + " del horario combinado: esas horas conservan las horas de comienzo "
                                                 "y los textos de "
                                               + morning + "."});
        else
            EXPECT_TRUE(host.messages.empty()) << host.messages.front();

        const std::string saved = dir.File("combinado" + std::to_string(++round) + ".dat");
        ASSERT_EQ(SaveDataFile(m, saved), 1);
        auto back = std::make_unique<Model>();
        Settings s;
        AppState a;
        ASSERT_EQ(LoadDataSettingsFrom(DataSettingsPathFor(saved), *back, s, a), SettingsLoad::Read);
        const int periods = std::min(p.CombinedEnd, MaxPeriods);
        EXPECT_EQ(back->Periods, periods);
        for (int f = 0; f < TimeFrames; ++f) {
            for (int t = 0; t < 2 * periods; ++t) {
                SCOPED_TRACE("frame " + std::to_string(f) + ", row " + std::to_string(t));
                const int r1 = t - 2 * (row.start1 - 1), r2 = t - 2 * (row.start2 - 1);
                // The school whose row lands here, the first where both do.
                PeriodRow want = fresh->PeriodTexts[f][t];
                std::string day(TextOf(fresh->FrameDayPeriodTexts[f][0][t]));
                if (r1 >= 0 && r1 < 12) {
                    want = schoolRow(8, 'M', f, r1);
                    day = dayText('M', r1);
                } else if (r2 >= 0 && r2 < 12 && row.withSettings2) {
                    want = schoolRow(15, 'T', f, r2);
                    day = dayText('T', r2);
                }
                // The period's label is the merged day's number.
                std::memcpy(want.label, fresh->PeriodTexts[f][t].label, sizeof want.label);
                const PeriodRow& got = back->PeriodTexts[f][t];
                EXPECT_EQ(TextOf(got.label), TextOf(want.label));
                EXPECT_EQ(TextOf(got.secondLabel), TextOf(want.secondLabel));
                EXPECT_EQ(TextOf(got.start), TextOf(want.start));
                EXPECT_EQ(TextOf(got.duration), TextOf(want.duration));
                EXPECT_EQ(TextOf(back->FrameDayPeriodTexts[f][0][t]), day);
                // The other days keep the labels of the merged day.
                EXPECT_EQ(TextOf(back->FrameDayPeriodTexts[f][1][t]), TextOf(fresh->FrameDayPeriodTexts[f][1][t]));
            }
        }
    }
}

// A timetable whose last save stopped after its commit (another program
// killed before or between its renames) is merged as that save left it:
// - the save is finished on the way, its data file with the settings file
//   beside it, also one that is a link into another folder (whose
//   temporary the save's list names by its whole path): both are that
//   save's, and nothing of it stays beside them;
// - where it cannot be finished (a folder this user may only read; here
//   every rename and removal fails), the merge reads what the save
//   committed and changes no file.
TEST_F(MergeTest, ATimetableWhoseSaveStoppedAfterItsCommitIsReadAsThatSaveLeftIt)
{
    // The data file's settings file and the file steps, as the program's
    // data-file services give them.
    struct SchoolFiles : DataFileServices {
        FileOps* ops = &FileOps::System();
        std::string SettingsFileOf(const std::string& dataFile) override { return DataSettingsPathFor(dataFile); }
        FileOps& Files() override { return *ops; }
    };
    const std::string saved = ReadWholeFile(Timetable("a.dat", "1A", "")).value();
    const std::string path = dir.File("b.dat"), settings = dir.File("b.CFG");
    const std::string elsewhere = dir.File("comun/b.CFG");
    fs::create_directories(dir.File("comun"));
    const std::string before = "ZENTAS-VS.00H 5 7";   // what that save replaces: 7 periods
    struct Row {
        const char* what;
        int stoppedAt;   // 5: before the data file's rename, 6: before the settings file's
        bool linked, readOnly;
    };
    const Row rows[] = {
        {"stopped before any rename", 5, false, false},
        {"stopped between the renames, the settings file a link elsewhere", 6, true, false},
        {"a folder that may not be changed, stopped before any rename", 5, false, true},
        {"a folder that may not be changed, stopped between the renames", 6, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(settings);
        if (row.linked)
            fs::create_symlink(elsewhere, settings);
        dbf::testing::WriteAll(path, before);
        dbf::testing::WriteAll(row.linked ? elsewhere : settings, "old settings");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StepOps stopping(StepOps::Mode::Stop, row.stoppedAt);
            FileError error;
            ReplaceFileSet({{path, saved, {}}, {settings, "new settings", {}}}, error, nullptr, stopping);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto onDisk = [&] {
            return std::make_pair(ReadWholeFile(path).value_or(""), ReadWholeFile(settings).value_or(""));
        };
        const auto stopped = onDisk();

        SchoolFiles files;
        ReadOnlyFolderOps readOnly;
        if (row.readOnly)
            files.ops = &readOnly;
        int32_t periods = 0;
        EXPECT_EQ(ReadMergeFileHeader(host, files, path, periods), 1);
        EXPECT_EQ(periods, 6);
        if (row.readOnly) {
            EXPECT_EQ(onDisk(), stopped);
            continue;
        }
        EXPECT_EQ(onDisk(), std::make_pair(saved, std::string("new settings")));
        EXPECT_TRUE(ProgramTempsOf(path).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
    }
}

// A merge whose subject lines cannot be prepared (here a connection of 101
// lines) is reported as failed, and the data set in memory comes back
// whole, its timetable placed as it was.
TEST_F(MergeTest, AnUnfinishedMergeGivesTheDataSetBack)
{
    auto crowded = std::make_unique<Model>();
    test::SchoolBuilder c(*crowded, 5, 6);
    const int32_t ana = c.Teacher("ANA"), au1 = c.Room("AU1");
    for (int i = 0; i < 101; ++i) {
        const int32_t g = c.Group(("G" + std::to_string(i)).c_str());
        const int32_t a = c.Assignment("MAT", g, ana, au1);
        crowded->SubjectAssignments[static_cast<size_t>(a)].NCON = 7;
    }
    c.Single(0);
    crowded->LastSession = 1;
    const std::string first = Save(*crowded, "crowded.dat");
    const std::string second = Timetable("b.dat", "1A", "");

    test::SchoolBuilder b(m, 5, 8);
    const int32_t g = b.Group("OLD"), t = b.Teacher("PEPE"), r = b.Room("AU7");
    ASSERT_EQ(b.Single(b.Assignment("FIS", g, t, r)), 0);
    ASSERT_EQ(PlaceRing(m, 0, 4), 1);
    m.DataLoaded = 1;
    m.SolutionExists = 1;
    m.SolutionModified = 0;
    const std::string before = DataFileImage(m);
    const auto grid = m.Teachers.Occupancy(0);
    const std::vector<int32_t> occupied(grid.begin(), grid.end());

    EXPECT_EQ(MergeTimetables(m, Periods(7), first, second), 0);
    EXPECT_TRUE(host.Said("Demasiadas asignaturas conectadas"));
    EXPECT_TRUE(host.Said("No se ha podido completar la fusión"));
    EXPECT_EQ(DataFileImage(m), before);
    EXPECT_EQ(m.Periods, 8);
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(m.Sessions[0].cell, 4);
    const auto after = m.Teachers.Occupancy(0);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), occupied.begin()));
}

// ---- The example school in the morning and a copy in the afternoon ----------------------

TEST_F(MergeTest, ExampleSchoolWithItsAfternoonCopyChecksReadsBackAndGenerates)
{
    // The example is placed once, so that both timetables bring their cells.
    std::unique_ptr<Model> morning = PlacedExampleSchool(host);
    ASSERT_TRUE(morning);
    const std::string first = Save(*morning, "manana.dat");
    const int32_t unplacedMorning = CountUnplacedSessions(*morning);
    // The afternoon school: the same data under other groups, teachers and rooms.
    std::set<std::string> seen;
    for (ResourceTable* t : {&morning->Groups, &morning->Teachers, &morning->Rooms}) {
        for (int32_t i = 0; i < t->Count; ++i) {
            Resource& r = (*t)[i];
            if (TextOf(r.ABREV) == "*")
                continue;
            const std::string abrev = "T" + std::string(TextOf(r.ABREV)).substr(0, 9);
            CopyText(r.ABREV, abrev);
            EXPECT_TRUE(seen.insert(std::string(1, t->KindLetter()) + abrev).second) << abrev;
        }
    }
    auto afternoon = [](std::string_view name) {
        return name.empty() || name == "*" ? std::string(name) : "T" + std::string(name).substr(0, 9);
    };
    for (int32_t i = 0; i < morning->SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = morning->SubjectAssignments[i];
        CopyText(a.GRUP, afternoon(TextOf(a.GRUP)));
        CopyText(a.PROF, afternoon(TextOf(a.PROF)));
        for (auto& room : a.AULA)
            CopyText(room, afternoon(TextOf(room)));
    }
    for (int32_t i = 0; i < morning->SubjectTeacherRowCount; ++i) {
        for (auto& teacher : morning->SubjectTeacherRows[i].PR)
            CopyText(teacher, afternoon(TextOf(teacher)));
    }
    for (int32_t i = 0; i < morning->Groups.Count; ++i) {
        char* tutor = morning->Groups[i].TUTOR();
        CopyText(tutor, kTutorSize, afternoon(TextOf(tutor, kTutorSize)));
    }
    const std::string second = Save(*morning, "tarde.dat");

    // The period times of the program's settings, which the data files do
    // not carry.
    Settings settings;
    SharedSettingsDefaults(m, settings);
    ASSERT_EQ(MergeTimetables(m, Periods(7), first, second), 1);
    EXPECT_EQ(m.Periods, 12);
    EXPECT_EQ(CountUnplacedSessions(m), 2 * unplacedMorning);
    EXPECT_TRUE(CheckOccupancy(m).empty());
    int32_t afternoonPlaced = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[i];
        if (IsRealMember(s) && s.cell >= 0 && s.cell % 24 >= 12)
            ++afternoonPlaced;
    }
    EXPECT_GT(afternoonPlaced, 0);

    // Every data check over the working tables.
    {
        DataFrameServices frame;
        for (auto write : {WriteNomAsgTable, WriteProfTable, WriteGrupTable, WriteAulaTable, WriteAsigTable,
                           WriteAsigProfTable})
            ASSERT_TRUE(write(m, dm, frame));
        dm.CloseAllTables();
        EngineTables tables(dm);
        ShellGenerationServices services(dm, tables, settings);
        services.ReadAllTablesIntoModel(m);
        EXPECT_EQ(services.LastError(), "");
        EXPECT_EQ(services.CheckAllData(m), 0);
        for (const auto& row : ReadRows(dm.StartFolder, "errores.dbf")) {
            if (row.at("LINEA") != "-1")
                ADD_FAILURE() << Cp1252ToUtf8(row.at("TEXTO"));
        }
        dm.CloseAllTables();
    }

    // Its data file reads back.
    {
        auto back = std::make_unique<Model>();
        ASSERT_EQ(AllocateModel(*back), 1);
        back->host = &host;
        ASSERT_EQ(ReadDataFileBytes(*back, DataFileImage(m), "combinado.dat"), 1);
        EXPECT_EQ(back->Periods, 12);
        EXPECT_EQ(back->Groups.Count, m.Groups.Count);
        EXPECT_EQ(back->SubjectAssignmentCount, m.SubjectAssignmentCount);
        ASSERT_EQ(back->LastSession, m.LastSession);
        for (int32_t i = 0; i <= m.LastSession; ++i)
            EXPECT_EQ(back->Sessions[i].cell, m.Sessions[i].cell) << i;
    }

    // And generates whole.
    ASSERT_EQ(PlaceAllHeadless(m), 1);
    EXPECT_EQ(CountUnplacedSessions(m), 0);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

} // namespace
} // namespace zw::testing
