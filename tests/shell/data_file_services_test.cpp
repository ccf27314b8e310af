#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/model.h"
#include "model/saved_states.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_stamp.h"
#include "platform/file_ops_steps.h"
#include "platform/lock_elsewhere.h"
#include "platform/other_user.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/record_lock.h"
#include "platform/dbf_test_util.h"
#include "platform/staging.h"
#include "platform/processes.h"
#include "shell/app_state.h"
#include "shell/backup.h"
#include "shell/data_file_services.h"
#include "shell/settings.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

struct RecordingHost : Host {
    std::vector<std::string> messages;
    // The answer to a question (IDOK: as a host that asks nobody), and what
    // happens while it is open.
    int answer = IDOK;
    std::function<void()> whileAsked;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon) override
    {
        messages.emplace_back(text);
        if (buttons == MessageButtons::Ok)
            return IDOK;
        if (whileAsked)
            whileAsked();
        return answer;
    }
    // The status line's texts (UTF-8), "" when emptied.
    std::vector<std::string> status;
    void ShowStatus(std::string_view text) override { status.push_back(Cp1252ToUtf8(text)); }
    // The windows painted while a wait for a lock lasts: whether each time
    // it was inside the wait, and what happens then.
    std::vector<bool> paints;
    std::function<void()> onPaint;
    void PaintWhileWaiting() override
    {
        paints.push_back(InLockWait());
        if (onPaint)
            onPaint();
    }
};

struct RecordingWindow : DataFileWindow {
    int captions = 0, recentChanges = 0;
    int autoReorganize = -1;
    std::vector<int> meter;
    void UpdateCaption() override { ++captions; }
    void RecentFilesChanged() override { ++recentChanges; }
    void ShowAutoReorganize(bool on) override { autoReorganize = on ? 1 : 0; }
    void SetMeter(int percent) override { meter.push_back(percent); }
};

// One program state over a start folder: model, settings, main-window
// state and the services between them.
struct Program {
    explicit Program(DataMod& dm) : services(*m, *s, app, dm, &window)
    {
        EXPECT_EQ(AllocateModel(*m), 1);
        m->host = &host;
        m->dataFile = &services;
        SharedSettingsDefaults(*m, *s);
        app.StartFolder = dm.StartFolder + "/";
    }
    // The program ready for another round of a test's loop: no message,
    // the system's file steps and waits. Its tables stay allocated (making
    // them is most of what a program costs); a read replaces all of the
    // data set and its settings that a test looks at.
    Program& Again()
    {
        host.messages.clear();
        services.SetFileOps(nullptr);
        services.SetLockWait(kFileSetLockWait);
        return *this;
    }
    std::unique_ptr<Model> m = std::make_unique<Model>();
    std::unique_ptr<Settings> s = std::make_unique<Settings>();
    AppState app;
    RecordingHost host;
    RecordingWindow window;
    ShellDataFileServices services;
};

std::vector<std::string> Column(DataMod& dm, const dbf::Cursor& table, const char* field)
{
    dbf::Cursor c(dm.Engine(), table.DatabaseName(), table.TableName(), field);
    EXPECT_TRUE(c.Open());
    std::vector<std::string> values;
    for (c.First(); !c.Eof(); c.Next()) {
        std::string v = c.FieldByName(field).AsString();
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        values.push_back(v);
    }
    return values;
}

TEST(ShellDataFileServices, SavedFileReadBackFillsThePickListsAndTheMainWindowState)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    const std::string path = dir.File("Centro.dat");

    // The small school saved by the writer, with its settings file.
    {
        Program a(dm);
        a.m->dataFile = &DataFileServices::Null();
        ASSERT_EQ(ReadDataFileBytes(*a.m, test::SmallSchool().Bytes(), path), 1);
        a.m->dataFile = &a.services;
        // A copy saved while no data file is current has its settings file
        // beside it all the same.
        ASSERT_EQ(SaveDataFile(*a.m, dir.File("RESPALDO.DAT")), 1);
        EXPECT_TRUE(a.host.messages.empty());
        EXPECT_EQ(ReadWholeFile(dir.File("RESPALDO.CFG")).value_or("").size(), DataSettingsSize);
        EXPECT_FALSE(std::filesystem::exists(dir.File(".CFG")));
        a.services.SetCurrentDataFile(path);
        a.s->AutoReorganize = 0;
        ASSERT_EQ(SaveDataFile(*a.m, path), 1);
        EXPECT_TRUE(a.host.messages.empty());
        EXPECT_TRUE(std::filesystem::exists(dir.File("Centro.CFG")));
        EXPECT_EQ(a.app.RecentFiles[4], path);
        EXPECT_EQ(a.s->DataFolder, dir.path() + "/");
        EXPECT_EQ(a.window.recentChanges, 2);
        EXPECT_EQ(RecentFilesNewestFirst(a.app), std::vector<std::string>{path});
        // Saving writes no pick list.
        EXPECT_TRUE(Column(dm, dm.TablaDepart, "DEP").empty());
    }

    Program b(dm);
    b.app.RecentFiles[4] = "/otro/Viejo.dat";
    ASSERT_EQ(Leer(*b.m, path), 1);
    EXPECT_TRUE(b.host.messages.empty());
    EXPECT_EQ(b.m->Teachers.Count, 2);
    EXPECT_EQ(b.s->AutoReorganize, 0);
    EXPECT_EQ(b.window.autoReorganize, 0);
    EXPECT_GE(b.window.captions, 1);
    ASSERT_FALSE(b.window.meter.empty());
    EXPECT_EQ(b.window.meter.back(), 0);
    EXPECT_EQ(b.app.CurrentFileName, "Centro");
    EXPECT_EQ(b.s->DataFolder, dir.path() + "/");
    EXPECT_EQ(RecentFilesNewestFirst(b.app), (std::vector<std::string>{path, "/otro/Viejo.dat"}));

    EXPECT_EQ(Column(dm, dm.TablaDepart, "DEP"), (std::vector<std::string>{"Ciencias", "Letras"}));
    EXPECT_EQ(Column(dm, dm.TablaTextosCelda, "TEXTO"),
              (std::vector<std::string>{"Guardia", "Reunion", "de", "departamento"}));
    EXPECT_EQ(b.services.PickLists().LastError(), "");

    // Read again: no value twice.
    ASSERT_EQ(Leer(*b.m, path), 1);
    EXPECT_EQ(Column(dm, dm.TablaDepart, "DEP").size(), 2u);
    EXPECT_EQ(Column(dm, dm.TablaTextosCelda, "TEXTO").size(), 4u);
    dm.CloseAllTables();
}

// A settings file beside `dataFile` whose timetable word is `word` and
// whose first day is called "LUNES".
void WriteDataSettings(DataMod& dm, const std::string& dataFile, const char* word)
{
    Program p(dm);
    p.app.CurrentDataFile = dataFile;
    CopyText(p.s->TimetableWord, word);
    ASSERT_TRUE(SaveSettings(*p.m, *p.s, p.app, DataSettings, p.host));
}

// The timetable word of the settings file beside `dataFile`, as a program
// reads it.
std::string WordInSettings(DataMod& dm, const std::string& dataFile)
{
    Program p(dm);
    p.app.CurrentDataFile = dataFile;
    CopyText(p.s->TimetableWord, "(ninguno)");
    LoadSettings(*p.m, *p.s, p.app, DataSettings);
    return std::string(TextOf(p.s->TimetableWord));
}

TEST(ShellDataFileServices, OpeningReadsTheSettingsOfTheAcceptedFileOnly)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    const std::string a = dir.File("A.dat"), b = dir.File("B.dat"), bad = dir.File("Malo.dat");
    for (const std::string& path : {a, b})
        ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
    ASSERT_TRUE(AtomicWriteFile(bad, test::SmallSchool().Bytes("ZENTAS-VT.00E")));
    WriteDataSettings(dm, a, "HORARIO A");
    WriteDataSettings(dm, b, "HORARIO B");
    WriteDataSettings(dm, bad, "HORARIO MALO");

    Program p(dm);
    ASSERT_EQ(Leer(*p.m, a), 1);
    EXPECT_EQ(TextOf(p.s->TimetableWord), "HORARIO A");

    // Refused and unreadable files change neither the week nor the current
    // data file.
    for (const std::string& path : {bad, dir.File("Ninguno.dat")}) {
        p.host.messages.clear();
        EXPECT_EQ(Leer(*p.m, path), 0);
        EXPECT_EQ(p.host.messages.size(), 1u);
        EXPECT_EQ(TextOf(p.s->TimetableWord), "HORARIO A");
        EXPECT_EQ(p.app.CurrentDataFile, a);
    }

    // B is opened while A is current: B's settings come in, and a save of
    // B writes them back beside B, leaving A's alone.
    ASSERT_EQ(Leer(*p.m, b), 1);
    EXPECT_EQ(TextOf(p.s->TimetableWord), "HORARIO B");
    CopyText(p.s->TimetableWord, "HORARIO B2");
    ASSERT_EQ(SaveDataFile(*p.m, b), 1);
    EXPECT_EQ(WordInSettings(dm, b), "HORARIO B2");
    EXPECT_EQ(WordInSettings(dm, a), "HORARIO A");
    EXPECT_EQ(WordInSettings(dm, bad), "HORARIO MALO");
    dm.CloseAllTables();
}

// A school read after another: its period texts are its own settings
// file's, or a new data set's when it has none (never the other school's,
// nor those the program-wide file kept from the last run); its day names are
// the language's, whatever a settings file says.
TEST(ShellDataFileServices, ADataFileWithoutSettingsHasTheDefaultPeriodTextsAndTheDayNamesAreTheLanguages)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    const std::string typed = dir.File("Tecleado.dat"), bare = dir.File("Desnudo.dat");
    for (const std::string& path : {typed, bare})
        ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
    auto defaultsHolder = std::make_unique<Model>();
    auto freshHolder = std::make_unique<Settings>();
    const Model& defaults = *defaultsHolder;
    SharedSettingsDefaults(*defaultsHolder, *freshHolder);
    {
        Program p(dm);
        p.app.CurrentDataFile = typed;
        for (int r : {0, 11}) {
            CopyText(p.m->PeriodTexts[0][r].secondLabel, "Primera");
            CopyText(p.m->PeriodTexts[1][r].start, "01:00");
            CopyText(p.m->FrameDayPeriodTexts[0][4][r], "Viernes");
        }
        ASSERT_TRUE(SaveSettings(*p.m, *p.s, p.app, DataSettings, p.host));
    }

    Program p(dm);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Leer(*p.m, typed), 1);
        EXPECT_STREQ(p.m->PeriodTexts[0][11].secondLabel, "Primera");
        EXPECT_STREQ(p.m->PeriodTexts[1][0].start, "01:00");
        EXPECT_STREQ(p.m->DayNames[0], "Lunes");
        EXPECT_STREQ(p.m->DayNames[6], "Domingo");

        ASSERT_EQ(Leer(*p.m, bare), 1);
        for (int f = 0; f < TimeFrames; ++f) {
            for (int r = 0; r < PeriodRowsPerFrame; ++r) {
                SCOPED_TRACE(::testing::Message() << "frame " << f << " row " << r);
                EXPECT_STREQ(p.m->PeriodTexts[f][r].secondLabel, defaults.PeriodTexts[f][r].secondLabel);
                EXPECT_STREQ(p.m->PeriodTexts[f][r].start, defaults.PeriodTexts[f][r].start);
                EXPECT_STREQ(p.m->PeriodTexts[f][r].label, defaults.PeriodTexts[f][r].label);
                EXPECT_STREQ(p.m->PeriodTexts[f][r].duration, defaults.PeriodTexts[f][r].duration);
            }
        }
        EXPECT_EQ(std::memcmp(p.m->FrameDayPeriodTexts, defaults.FrameDayPeriodTexts,
                              sizeof defaults.FrameDayPeriodTexts),
                  0);
        EXPECT_STREQ(p.m->DayNames[0], "Lunes");
    }
    dm.CloseAllTables();
}

// The periods the layouts show come from the data set's settings file:
// read without one, or with one that is no settings file, every layout
// shows the data set's whole day, whatever range the school read before
// left; the ranges a settings file sets stay as it set them (the first
// model of the first view kind and the last of the last).
TEST(ShellDataFileServices, OnlyTheDataSetsSettingsFileSetsTheRangeOfItsLayouts)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    const std::string with = dir.File("Con.dat"), bare = dir.File("Sin.dat"), foreign = dir.File("Ajeno.dat");
    for (const std::string& path : {with, bare, foreign})
        ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
    {
        Program p(dm);
        p.app.CurrentDataFile = with;
        CellLayout& first = *LayoutAt(p.s->CellLayouts, ViewTeacher, 0);
        first.FirstPeriod = 2;
        first.LastPeriod = 3;
        LayoutAt(p.s->CellLayouts, ViewAllRooms, CellLayoutModels - 1)->LastPeriod = 5;
        ASSERT_TRUE(SaveSettings(*p.m, *p.s, p.app, DataSettings, p.host));
    }
    ASSERT_TRUE(AtomicWriteFile(DataSettingsPathFor(foreign), "no es un archivo de ajustes"));

    Program p(dm);
    // What the school read before left: the fourth period alone.
    auto narrow = [&] {
        for (auto& models : p.s->CellLayouts)
            for (CellLayout& l : models)
                l.FirstPeriod = l.LastPeriod = 4;
    };
    auto expectRanges = [&](int firstFirst, int firstLast, int lastLast) {
        for (int view = ViewTeacher; view <= ViewAllRooms; ++view) {
            for (int model = 0; model < CellLayoutModels; ++model) {
                SCOPED_TRACE(::testing::Message() << "view " << view << " model " << model);
                const CellLayout& l = *LayoutAt(p.s->CellLayouts, view, model);
                const bool first = view == ViewTeacher && model == 0;
                const bool last = view == ViewAllRooms && model == CellLayoutModels - 1;
                EXPECT_EQ(l.FirstPeriod, first ? firstFirst : 1);
                EXPECT_EQ(l.LastPeriod, first ? firstLast : last ? lastLast : 6);
            }
        }
    };
    for (const std::string& path : {bare, foreign}) {
        SCOPED_TRACE(path);
        narrow();
        ASSERT_EQ(Leer(*p.m, path), 1);
        ASSERT_EQ(p.m->Periods, 6);
        expectRanges(1, 6, 6);
    }
    narrow();
    ASSERT_EQ(Leer(*p.m, with), 1);
    expectRanges(2, 3, 5);
    dm.CloseAllTables();
}

TEST(ShellDataFileServices, TheSettingsFileIsNeverTheDataFileNorTheProgramsOwn)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    Program p(dm);
    p.m->dataFile = &DataFileServices::Null();
    ASSERT_EQ(ReadDataFileBytes(*p.m, test::SmallSchool().Bytes(), dir.File("x.dat")), 1);
    p.m->dataFile = &p.services;

    // A data file named "*.cfg" stays a data file, read back as one.
    const std::string cfg = dir.File("Horario.cfg");
    p.services.SetCurrentDataFile(cfg);
    ASSERT_EQ(SaveDataFile(*p.m, cfg), 1);
    EXPECT_EQ(ReadWholeFile(cfg).value_or(""), DataFileImage(*p.m));
    ASSERT_EQ(Leer(*p.m, cfg), 1);
    EXPECT_TRUE(p.host.messages.empty());

    // A data file named like the program-wide settings file in the start
    // folder does not overwrite that file.
    const std::string program = dir.File("ZENTAWIN.CFG");
    ASSERT_TRUE(SaveSettings(*p.m, *p.s, p.app, ProgramSettings, p.host));
    const std::string before = ReadWholeFile(program).value_or("");
    ASSERT_EQ(before.size(), ProgramSettingsSize);
    const std::string zentawin = dir.File("zentawin.dat");
    p.services.SetCurrentDataFile(zentawin);
    ASSERT_EQ(SaveDataFile(*p.m, zentawin), 1);
    EXPECT_EQ(ReadWholeFile(program).value_or(""), before);
    dm.CloseAllTables();
}

// ---- The data set's save: its data file and settings file together ----------------

using zw::testing::StepOps;

struct DataSetSaveTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<DataMod> dm;
    std::string folder;   // the school's
    std::string data, settings;
    std::string oldData, oldSettings, newData, newSettings;

    // The folder the school is kept in.
    virtual std::string SchoolFolder() { return dir.path(); }

    // The programs that a test's rounds take again (Program::Again): the
    // one that saves, the next run that reads, and a third.
    std::array<std::unique_ptr<Program>, 3> programs;
    Program& Reused(size_t which)
    {
        if (!programs[which])
            programs[which] = std::make_unique<Program>(*dm);
        return programs[which]->Again();
    }
    Program& Writer() { return Reused(0); }
    Program& Reader() { return Reused(1); }

    void SetUp() override
    {
        dm = std::make_unique<DataMod>(dir.path());
        ASSERT_TRUE(RebuildWorkTables(*dm));
        folder = SchoolFolder();
        data = folder + "/Centro.dat";
        settings = folder + "/Centro.CFG";
        MakeSaver();
        ASSERT_TRUE(AtomicWriteFile(data, test::SmallSchool().Bytes()));
        Program& p = Writer();
        ASSERT_EQ(Leer(*p.m, data), 1);
        CopyText(p.m->PeriodTexts[0][0].start, "08:30");
        ASSERT_EQ(SaveDataFile(*p.m, data), 1);
        oldData = ReadWholeFile(data).value();
        oldSettings = ReadWholeFile(settings).value();
        ASSERT_EQ(oldSettings.size(), DataSettingsSize);
    }
    void TearDown() override
    {
        saver.reset();
        for (std::unique_ptr<Program>& p : programs)
            p.reset();
        dm->CloseAllTables();
    }

    // The data set read by `p` changed in its data and in its period times.
    static void Change(Program& p)
    {
        NoteDataSetSaved(*p.m);
        CopyText(p.m->PeriodTexts[0][0].start, "07:15");
        CopyText(p.m->SubjectNames[0].NOMBRE, "Nueva");
    }

    // Both programs read the school; then `b` changes it (Change) and saves.
    void BothReadThenTheOtherSaves(Program& a, Program& b)
    {
        ASSERT_EQ(Leer(*a.m, data), 1);
        ASSERT_EQ(Leer(*b.m, data), 1);
        Change(b);
        ASSERT_EQ(SaveDataFile(*b.m, data), 1);
    }

    // The old data set on disk, read by `p`, then changed (Change); the
    // images a save of it writes.
    void ReadAndChange(Program& p)
    {
        ASSERT_TRUE(AtomicWriteFile(data, oldData));
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        ASSERT_EQ(Leer(*p.m, data), 1);
        Change(p);
        ASSERT_TRUE(DataSetModified(*p.m));
        newData = DataFileImage(*p.m);
        newSettings = SettingsImage(*p.m, *p.s, p.app, DataSettings);
        ASSERT_NE(newData, oldData);
        ASSERT_NE(newSettings, oldSettings);
    }

    // A helper process (made before this one holds any program: what they
    // share is then little) whose own program reads the old data set and
    // changes it as ReadAndChange does: each stopped save is a child of it,
    // so that this process never forks and its reads stay cheap.
    std::unique_ptr<zw::testing::HelperProcess> saver;
    std::unique_ptr<Program> saving;   // in the helper process
    bool saverReady = false;
    void MakeSaver()
    {
        using Work = zw::testing::HelperProcess::Work;
        saver = std::make_unique<zw::testing::HelperProcess>(std::vector<Work>{
            [this](const std::string&) {
                saving = std::make_unique<Program>(*dm);
                if (Leer(*saving->m, data) != 1)
                    return std::string("not read");
                Change(*saving);
                return std::string("changed");
            },
            [this](const std::string& argument) {
                const size_t bar = argument.find('|');
                StepOps stopping(StepOps::Mode::Stop, std::stoi(argument.substr(0, bar)));
                saving->services.SetFileOps(&stopping);
                SaveDataFile(*saving->m, argument.substr(bar + 1));
                return std::string();
            }});
    }

    // The save of the changed data set (ReadAndChange) to `via`, from the
    // old pair on disk, stopped before its step `at` as a kill would stop
    // it.
    void StoppedSave(int at, const std::string& via)
    {
        ASSERT_TRUE(AtomicWriteFile(data, oldData));
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        if (!saverReady) {
            ASSERT_EQ(saver->Run(0), "changed");
            saverReady = true;
            ReadAndChange(Writer());
        }
        EXPECT_EQ(saver->RunInChild(1, std::to_string(at) + "|" + via), "");
    }

    // The steps of a save that fails nowhere: three writes, three renames,
    // the list of temporaries removed. The save is whole and the data set
    // saved.
    int Steps()
    {
        Program& p = Writer();
        ReadAndChange(p);
        StepOps counting(StepOps::Mode::Count, 0);
        p.services.SetFileOps(&counting);
        EXPECT_EQ(SaveDataFile(*p.m, data), 1);
        EXPECT_FALSE(DataSetModified(*p.m));
        NextRunFindsOneWholeDataSet(true);
        EXPECT_GE(counting.calls, 7);
        return counting.calls;
    }

    // The next run: the data set read by another program; its files are
    // then those of one save, and nothing of the program's own is left.
    void NextRunFindsOneWholeDataSet(bool mustBeNew)
    {
        Program& next = Reader();
        ASSERT_EQ(Leer(*next.m, data), 1);
        const auto pair = std::make_pair(ReadWholeFile(data).value(), ReadWholeFile(settings).value());
        const bool isOld = pair == std::make_pair(oldData, oldSettings);
        const bool isNew = pair == std::make_pair(newData, newSettings);
        EXPECT_TRUE(isOld || isNew) << "a data file beside the settings of another save";
        if (mustBeNew) {
            EXPECT_TRUE(isNew);
        }
        EXPECT_STREQ(next.m->PeriodTexts[0][0].start, isNew ? "07:15" : "08:30");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
    }
};

TEST_F(DataSetSaveTest, WhicheverStepFailsTheDataSetStaysModifiedAndTheNextRunFindsOneSave)
{
    const int steps = Steps();
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("failing step " + std::to_string(at));
        Program& p = Writer();
        ReadAndChange(p);
        StepOps failing(StepOps::Mode::Fail, at);
        p.services.SetFileOps(&failing);
        const int saved = SaveDataFile(*p.m, data);
        const bool bothNew = ReadWholeFile(data).value() == newData && ReadWholeFile(settings).value() == newSettings;
        // A failure is told, and the data set is still to be saved; a save
        // that committed and could not put every file in place is saved,
        // told what is left.
        EXPECT_EQ(DataSetModified(*p.m), saved != 1);
        EXPECT_EQ(p.host.messages.size(), saved == 1 && bothNew ? 0u : 1u);
        if (saved == 1 && !bothNew) {
            EXPECT_NE(p.host.messages[0].find("se ha guardado"), std::string::npos) << p.host.messages[0];
        }
        p.services.SetFileOps(nullptr);
        NextRunFindsOneWholeDataSet(false);
        // What the next run reads is what the save told.
        EXPECT_EQ(ReadWholeFile(data).value() == newData, saved == 1);
        // What the failed save left, finished or undone by that read, is
        // this program's own work: its next save asks nothing.
        p.host.messages.clear();
        p.host.answer = IDNO;
        EXPECT_EQ(SaveDataFile(*p.m, data), 1);
        EXPECT_TRUE(p.host.messages.empty()) << Cp1252ToUtf8(p.host.messages[0]);
        p.host.answer = IDOK;
    }
}

// The disk made read-only (or a file made immutable) while a save runs,
// from each of its steps on: the save is told failed only where nobody
// reads it, now (a reader on the read-only disk) or later (the next run
// once the disk can be written); one that committed is told saved, with
// what is left to finish and who finishes it. On a disk read-only from the
// start nothing is asked first.
TEST_F(DataSetSaveTest, ASaveToldFailedIsReadByNobodyNowOrLater)
{
    const int steps = Steps();
    for (const int code : {EROFS, EPERM}) {
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE("refused (" + std::string(std::strerror(code)) + ") from step " + std::to_string(at));
            Program& p = Writer();
            ReadAndChange(p);
            zw::testing::ReadOnlyFromOps refusing(at, code);
            p.services.SetFileOps(&refusing);
            p.host.answer = IDNO;
            const int saved = SaveDataFile(*p.m, data);
            p.host.answer = IDOK;
            EXPECT_EQ(DataSetModified(*p.m), saved != 1);
            // Both files in place: saved, nothing to tell (a list left is
            // cleared by the next one).
            const bool bothNew =
                ReadWholeFile(data).value() == newData && ReadWholeFile(settings).value() == newSettings;
            ASSERT_EQ(p.host.messages.size(), saved == 1 && bothNew ? 0u : 1u);
            const std::string told = p.host.messages.empty() ? std::string() : Cp1252ToUtf8(p.host.messages[0]);
            EXPECT_EQ(told.find("Reemplazar"), std::string::npos) << told;
            if (saved == 1 && bothNew) {
                EXPECT_TRUE(told.empty()) << told;
            } else if (saved == 1) {
                EXPECT_NE(told.find("se ha guardado"), std::string::npos) << told;
                EXPECT_NE(told.find("lo termina el primero"), std::string::npos) << told;
            } else {
                EXPECT_NE(told.find("No se ha podido guardar"), std::string::npos) << told;
            }
            p.services.SetFileOps(nullptr);
            // A reader while the disk is read-only, then the next run.
            {
                Program& now = Reused(2);
                zw::testing::ReadOnlyDiskOps readOnly;
                now.services.SetFileOps(&readOnly);
                ASSERT_EQ(Leer(*now.m, data), 1);
                EXPECT_STREQ(now.m->PeriodTexts[0][0].start, saved == 1 ? "07:15" : "08:30");
                now.services.SetFileOps(nullptr);
            }
            NextRunFindsOneWholeDataSet(saved == 1);
            EXPECT_EQ(ReadWholeFile(data).value() == newData, saved == 1);
            p.host.messages.clear();
        }
    }
}

// A file of another kind in the settings file's place (a data file copied
// over it, a few bytes of text, an empty file): the read uses nothing of it
// and says that the next save replaces it; that save (or a write of the
// settings alone) keeps its bytes under an aside name first and names it,
// and the school then reads its own settings.
TEST_F(DataSetSaveTest, ASettingsFileOfAnotherKindIsToldAtTheReadAndKeptAsideBeforeItIsReplaced)
{
    const std::string foreignKinds[] = {oldData, "unos ajustes que no son del programa\n", std::string()};
    for (const bool alone : {false, true}) {
        for (const std::string& foreign : foreignKinds) {
            SCOPED_TRACE(std::string(alone ? "the settings written alone" : "a save") + ", "
                         + std::to_string(foreign.size()) + " bytes");
            ASSERT_TRUE(AtomicWriteFile(data, oldData));
            ASSERT_TRUE(AtomicWriteFile(settings, foreign));
            for (const auto& e : std::filesystem::directory_iterator(folder)) {
                if (IsAsideName(e.path().filename().string()))
                    std::filesystem::remove(e.path());
            }
            Program p(*dm);
            ASSERT_EQ(Leer(*p.m, data), 1);
            ASSERT_EQ(p.host.messages.size(), 1u);
            EXPECT_NE(Cp1252ToUtf8(p.host.messages[0]).find("Al guardar el horario se apartará"), std::string::npos)
                << Cp1252ToUtf8(p.host.messages[0]);
            p.host.messages.clear();
            CopyText(p.m->PeriodTexts[0][0].start, "07:15");
            p.s->BackupMinutes = 42;
            if (alone)
                ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
            else
                ASSERT_EQ(SaveDataFile(*p.m, data), 1);
            std::vector<std::string> aside;
            for (const auto& e : std::filesystem::directory_iterator(folder)) {
                if (IsAsideName(e.path().filename().string()))
                    aside.push_back(e.path().string());
            }
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(ReadWholeFile(aside[0]) == foreign);
            ASSERT_EQ(p.host.messages.size(), 1u);
            const std::string told = Cp1252ToUtf8(p.host.messages[0]);
            EXPECT_NE(told.find(settings), std::string::npos) << told;
            EXPECT_NE(told.find(aside[0]), std::string::npos) << told;
            Program next(*dm);
            ASSERT_EQ(Leer(*next.m, data), 1);
            EXPECT_TRUE(next.host.messages.empty()) << ::testing::PrintToString(next.host.messages);
            // The school's own settings now (a write of the settings alone
            // writes no unsaved times).
            EXPECT_EQ(next.s->BackupMinutes, 42);
            if (!alone) {
                EXPECT_STREQ(next.m->PeriodTexts[0][0].start, "07:15");
            }
            // Kept once: the next save replaces a settings file of its own.
            ASSERT_EQ(SaveDataFile(*next.m, data), 1);
            size_t asideNow = 0;
            for (const auto& e : std::filesystem::directory_iterator(folder))
                asideNow += IsAsideName(e.path().filename().string()) ? 1 : 0;
            EXPECT_EQ(asideNow, 1u);
        }
    }
}

TEST_F(DataSetSaveTest, WhereverTheSaveStopsTheNextRunFinishesOrUndoesIt)
{
    const int steps = Steps();
    for (int at = 1; at <= steps + 1; ++at) {
        SCOPED_TRACE("stopped before step " + std::to_string(at));
        StoppedSave(at, data);
        // Once the list of temporaries is in place (the fourth step), the
        // save is finished by the next run.
        NextRunFindsOneWholeDataSet(at > 4);
    }
}

// On a file system without extended attributes (a USB stick, some network
// shares) the ACL calls answer ENOTSUP: the data set's save goes through
// all the same, also where the files it replaces belong to another user
// (whose rights then rest on the mode alone), and where ACLs are read as
// none but cannot be written. Where they can be read and the ACL that
// keeps the previous owner's rights cannot be written (an error of the
// disk), the save fails: the old pair stays whole, nothing of the save is
// left, and the data set is still to be saved.
TEST_F(DataSetSaveTest, ASaveWhereTheFileSystemHasNoAclsGoesThroughAndOneThatCannotKeepTheOwnersRightsFails)
{
    struct AclSteps : FileOps {
        bool readsToo = true;   // reading answers the error too
        int error = ENOTSUP;
        int reads = 0, writes = 0;
        bool ReadAccessAcl(const std::string&, std::string& value) override
        {
            ++reads;
            value.clear();
            errno = error;
            return !readsToo;
        }
        bool WriteAccessAcl(int, const std::string&) override
        {
            ++writes;
            errno = error;
            return false;
        }
    };
    struct Row {
        const char* what;
        bool anothers, readsToo;
        int error;
        bool saved;
        int reads, writes;
    };
    const Row rows[] = {
        {"this user's files", false, true, ENOTSUP, true, 3, 0},
        {"another user's files", true, true, ENOTSUP, true, 3, 0},
        {"another user's files, ACLs read as none", true, false, ENOTSUP, true, 3, 3},
        // The first file written (the data file's temporary) fails.
        {"another user's files, his rights not written", true, false, EIO, false, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.anothers && ::geteuid() != 0)
            continue;   // only root may give its files away
        Program& p = Writer();
        ReadAndChange(p);
        for (const std::string& f : {data, settings}) {
            if (row.anothers) {
                ASSERT_EQ(::chown(f.c_str(), 4242, static_cast<gid_t>(-1)), 0);
            }
        }
        AclSteps acls;
        acls.readsToo = row.readsToo;
        acls.error = row.error;
        p.services.SetFileOps(&acls);
        EXPECT_EQ(SaveDataFile(*p.m, data), row.saved ? 1 : 0);
        EXPECT_EQ(p.host.messages.size(), row.saved ? 0u : 1u);
        EXPECT_TRUE(ReadWholeFile(data).value_or("") == (row.saved ? newData : oldData)) << "the data file";
        EXPECT_TRUE(ReadWholeFile(settings).value_or("") == (row.saved ? newSettings : oldSettings))
            << "the settings file";
        EXPECT_EQ(DataSetModified(*p.m), !row.saved);
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        // Three files written: the data file, the settings file, the list.
        EXPECT_EQ(acls.reads, row.reads);
        EXPECT_EQ(acls.writes, row.writes);
    }
}

// A saved state keeps its settings beside it under its own name: saving it
// writes nothing of the school's files, and restoring it brings back the
// period times it was saved with. A state saved before states had settings
// of their own takes the school's.
TEST_F(DataSetSaveTest, ASavedStateWritesNothingOfTheSchoolAndCarriesItsOwnSettings)
{
    Program p(*dm);
    ReadAndChange(p);
    ASSERT_EQ(SaveCurrentState(*p.m, data), 1);
    EXPECT_EQ(ReadWholeFile(data).value(), oldData);
    EXPECT_EQ(ReadWholeFile(settings).value(), oldSettings);
    const std::string state = dir.File("Centro.Z01");
    EXPECT_EQ(ReadWholeFile(state).value_or(""), newData);
    EXPECT_EQ(ReadWholeFile(state + ".CFG").value_or(""), newSettings);
    EXPECT_TRUE(DataSetModified(*p.m));
    EXPECT_TRUE(ProgramTempsOf(data).empty());

    // Restored: the state's times; a plain save writes the state and its
    // settings, still nothing of the school's.
    Program q(*dm);
    ASSERT_EQ(Leer(*q.m, state), 1);
    EXPECT_STREQ(q.m->PeriodTexts[0][0].start, "07:15");
    CopyText(q.m->PeriodTexts[0][0].start, "07:45");
    ASSERT_EQ(SaveDataFile(*q.m, q.app.CurrentDataFile), 1);
    EXPECT_EQ(ReadWholeFile(settings).value(), oldSettings);
    EXPECT_EQ(ReadWholeFile(data).value(), oldData);

    // A state without settings of its own.
    std::filesystem::copy_file(state, dir.File("Centro.Z02"));
    Program r(*dm);
    ASSERT_EQ(Leer(*r.m, dir.File("Centro.Z02")), 1);
    EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "08:30");

    // Deleting the states deletes their settings, and no other file.
    EXPECT_EQ(DeleteStates(data, -1), 2);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.is_regular_file())
            names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names.count("Centro.Z01.CFG"), 0u);
    EXPECT_EQ(names.count("Centro.dat"), 1u);
    EXPECT_EQ(names.count("Centro.CFG"), 1u);
}

// A write of the settings alone (the cell-layout button, the language
// dialog) for a data file that has no settings file yet writes the period
// times the data set was read with, never those changed since and not
// saved; the next read finds the layout written and the times it had. The
// same for a saved state that has no settings of its own yet.
TEST_F(DataSetSaveTest, ASettingsOnlyWriteWithoutASettingsFileWritesNoUnsavedTimes)
{
    const std::string state = folder + "/Centro.Z02";
    std::filesystem::copy_file(data, state);
    for (const bool ofState : {false, true}) {
        SCOPED_TRACE(ofState ? "saved state" : "data file");
        const std::string path = ofState ? state : data;
        const std::string own = ofState ? state + ".CFG" : settings;
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        if (!ofState)
            std::filesystem::remove(settings);
        ASSERT_FALSE(std::filesystem::exists(own));
        // Read without settings of its own: a new data set's times, or the
        // school's for a state.
        const char* readWith = ofState ? "08:30" : "00:00";

        Program p(*dm);
        ASSERT_EQ(Leer(*p.m, path), 1);
        ASSERT_STREQ(p.m->PeriodTexts[0][0].start, readWith);
        ASSERT_FALSE(DataSetModified(*p.m));
        CopyText(p.m->PeriodTexts[0][0].start, "07:15");
        LayoutAt(p.s->CellLayouts, ViewRoom, 1)->CellWidth = 321;
        ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
        ASSERT_TRUE(std::filesystem::exists(own));
        EXPECT_TRUE(DataSetModified(*p.m));

        Program next(*dm);
        ASSERT_EQ(Leer(*next.m, path), 1);
        EXPECT_STREQ(next.m->PeriodTexts[0][0].start, readWith);
        EXPECT_EQ(LayoutAt(next.s->CellLayouts, ViewRoom, 1)->CellWidth, 321);
        EXPECT_FALSE(DataSetModified(*next.m));

        // A save writes them.
        ASSERT_EQ(SaveDataFile(*p.m, path), 1);
        Program saved(*dm);
        ASSERT_EQ(Leer(*saved.m, path), 1);
        EXPECT_STREQ(saved.m->PeriodTexts[0][0].start, "07:15");
        EXPECT_TRUE(p.host.messages.empty());
        std::filesystem::remove(own);
    }
}

// ---- A school's files shared: other paths to its folder, other programs ---------------

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// The current folder changed while the object lives.
struct InFolder {
    explicit InFolder(const std::string& folder) : before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
    fs::path before;
};

using zw::testing::ReadOnlyFolderOps;

// The school in a folder of its own, beside the start folder.
struct SharedSchoolTest : DataSetSaveTest {
    std::string SchoolFolder() override
    {
        fs::create_directories(dir.File("escuela"));
        return dir.File("escuela");
    }

    std::pair<std::string, std::string> PairIn(const std::string& where)
    {
        return {ReadWholeFile(where + "/Centro.dat").value_or(""), ReadWholeFile(where + "/Centro.CFG").value_or("")};
    }

    // The school read by another program through `path`, its files in
    // `where`: the old pair or (`mustBeNew`) the new one, what was read the
    // same, and nothing of the program's own left there.
    void ReadFindsOneSave(const std::string& path, const std::string& where, bool mustBeNew)
    {
        Program& next = Reader();
        ASSERT_EQ(Leer(*next.m, path), 1);
        EXPECT_TRUE(next.host.messages.empty());
        const auto pair = PairIn(where);
        const bool isNew = pair == std::make_pair(newData, newSettings);
        EXPECT_TRUE(isNew || pair == std::make_pair(oldData, oldSettings)) << "a data file beside the settings of another save";
        EXPECT_EQ(isNew, mustBeNew);
        EXPECT_STREQ(next.m->PeriodTexts[0][0].start, isNew ? "07:15" : "08:30");
        EXPECT_EQ(std::string(next.m->SubjectNames[0].NOMBRE) == "Nueva", isNew);
        EXPECT_TRUE(ProgramTempsOf(where + "/Centro.dat").empty());
        EXPECT_TRUE(ProgramTempsOf(where + "/Centro.CFG").empty());
    }

    // Nothing of the program's left beside the school by a test's round.
    void ClearProgramFiles()
    {
        for (const std::string& file : {data, settings}) {
            for (const std::string& f : ProgramTempsOf(file))
                fs::remove(f);
        }
    }

    std::set<std::string> Entries(const std::string& where)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(where))
            names.insert(e.path().filename().string() + " " + std::to_string(fs::file_size(e.path())));
        return names;
    }
};

// A save stopped before any of its steps, then read through another path to
// its folder (a link to it, a path through "..", a relative path), saved
// through a link and read through the folder itself, or read from a copy of
// the folder: the read finds the old pair or, once the save had committed,
// the new one, and clears what the save left. The copy is settled on its
// own: the folder it was copied from stays as the stop left it. What each
// stop left is put back, file for file, for each road that reads it.
TEST_F(SharedSchoolTest, AStoppedSaveIsReadAlikeUnderEveryPathToItsFolderAndFromACopy)
{
    const int steps = Steps();
    fs::create_directory_symlink(folder, dir.File("enlace"));
    struct Road {
        const char* what;
        std::string savedAs, readAs, readIn;
        bool copy = false, relative = false;
    };
    const Road roads[] = {
        {"read through a link to the folder", data, dir.File("enlace/Centro.DAT"), folder},
        {"saved through a link, read through the folder", dir.File("enlace/Centro.dat"), data, folder},
        {"read through ..", data, dir.File("enlace/../escuela/./Centro.dat"), folder},
        {"read through a relative path", data, "escuela/Centro.dat", folder, false, true},
        {"read from a copy of the folder", data, dir.File("copia/Centro.dat"), dir.File("copia"), true},
    };
    const auto filesIn = [](const std::string& where) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(where))
            files[e.path().filename().string()] = ReadWholeFile(e.path().string()).value();
        return files;
    };
    for (int at = 1; at <= steps + 1; ++at) {
        for (const std::string& savedAs : {data, dir.File("enlace/Centro.dat")}) {
            StoppedSave(at, savedAs);
            const std::map<std::string, std::string> left = filesIn(folder);
            for (const Road& road : roads) {
                if (road.savedAs != savedAs)
                    continue;
                SCOPED_TRACE(std::string(road.what) + ", stopped before step " + std::to_string(at));
                for (const auto& e : fs::directory_iterator(folder))
                    fs::remove(e.path());
                for (const auto& [name, bytes] : left)
                    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
                std::set<std::string> stopped;
                if (road.copy) {
                    fs::remove_all(road.readIn);
                    fs::copy(folder, road.readIn, fs::copy_options::recursive);
                    stopped = Entries(folder);
                }
                {
                    std::unique_ptr<InFolder> cwd = road.relative ? std::make_unique<InFolder>(dir.path()) : nullptr;
                    ReadFindsOneSave(road.readAs, road.readIn, at > 4);
                }
                if (road.copy) {
                    EXPECT_EQ(Entries(folder), stopped);
                    ReadFindsOneSave(data, folder, at > 4);
                }
            }
        }
    }
}

// Two programs on one school saving it in turn while a third opens it
// again and again (three processes, nothing stopped): every save and every
// read goes through, each waiting for the other's steps (a save that
// follows the other's asks first, and is told to replace it); no read takes
// the data file of one save with the settings of another, and the files are
// at last those of one save.
TEST_F(SharedSchoolTest, TwoProgramsSavingOneSchoolAndOneReadingItNeverMixItsFiles)
{
    constexpr int kSaves = 25, kReads = 40;
    zw::testing::RunInProcesses(
        3,
        [&](int process) {
            // Each program with its own start folder and working tables.
            const std::string start = dir.File("inicio" + std::to_string(process));
            fs::create_directories(start);
            DataMod own(start);
            if (!RebuildWorkTables(own))
                return 100;
            Program q(own);
            q.services.SetLockWait(milliseconds(120000));
            q.host.answer = IDYES;
            int failures = 0;
            auto check = [&](bool ok) { failures += ok ? 0 : 1; };
            if (process < 2) {
                check(Leer(*q.m, data) == 1);
                for (int i = 0; i < kSaves; ++i) {
                    // The data file and its settings file carry one mark.
                    char start[32];
                    std::snprintf(start, sizeof start, "%02d:%02d", process + 1, i);
                    CopyText(q.m->PeriodTexts[0][0].start, start);
                    CopyText(q.m->SubjectNames[0].NOMBRE, std::string("Marca-") + start);
                    check(SaveDataFile(*q.m, data) == 1);
                }
            } else {
                for (int i = 0; i < kReads; ++i) {
                    check(Leer(*q.m, data) == 1);
                    const std::string name = q.m->SubjectNames[0].NOMBRE;
                    const std::string start = q.m->PeriodTexts[0][0].start;
                    check(name.starts_with("Marca-") ? name == "Marca-" + start : start == "08:30");
                }
            }
            for (const std::string& message : q.host.messages) {
                if (message.starts_with("Otro programa ha guardado el horario Centro"))
                    continue;
                ++failures;
                std::fprintf(stderr, "process %d: %s\n", process, message.c_str());
            }
            own.CloseAllTables();
            return failures;
        },
        "saves or reads");
    Program last(*dm);
    ASSERT_EQ(Leer(*last.m, data), 1);
    EXPECT_EQ(std::string(last.m->SubjectNames[0].NOMBRE), std::string("Marca-") + last.m->PeriodTexts[0][0].start);
    EXPECT_TRUE(ProgramTempsOf(data).empty());
    EXPECT_TRUE(ProgramTempsOf(settings).empty());
}

// While another program holds the school (its save or read not ended), a
// save waits and then says so, writing nothing and leaving the data set to
// be saved; a read says so too, leaving the data set in memory as it was,
// and so does a change of the settings alone, which waits as long as a save
// does: here not at all, so that it says so at once, with no wait shown and
// no paint (had it waited, the other program would have let go at its
// first paint). Once the other has let go, the save goes through.
TEST_F(SharedSchoolTest, WhileAnotherProgramHoldsTheSchoolASaveOrAReadSaysSoAndChangesNothing)
{
    Program p(*dm);
    ReadAndChange(p);
    p.services.SetLockWait(milliseconds(0));
    zw::testing::LockHeldElsewhere other(data);
    ASSERT_TRUE(other.Held());

    EXPECT_EQ(SaveDataFile(*p.m, data), 0);
    ASSERT_EQ(p.host.messages.size(), 1u);
    EXPECT_NE(p.host.messages[0].find("otro programa est"), std::string::npos) << p.host.messages[0];
    EXPECT_NE(p.host.messages[0].find("Centro.dat"), std::string::npos) << p.host.messages[0];
    EXPECT_EQ(PairIn(folder), std::make_pair(oldData, oldSettings));
    EXPECT_TRUE(DataSetModified(*p.m));

    EXPECT_EQ(Leer(*p.m, data), 0);
    ASSERT_EQ(p.host.messages.size(), 2u);
    EXPECT_NE(p.host.messages[1].find("otro programa est"), std::string::npos) << p.host.messages[1];
    EXPECT_TRUE(DataFileImage(*p.m) == newData);
    EXPECT_STREQ(p.m->PeriodTexts[0][0].start, "07:15");
    EXPECT_TRUE(DataSetModified(*p.m));

    // A change of the settings alone (the cell-layout button, the language
    // dialog) waits as a save does, says so and writes nothing.
    const int minutes = p.s->BackupMinutes;
    p.s->BackupMinutes = minutes + 1;
    p.host.status.clear();
    p.host.paints.clear();
    bool letGo = false;
    p.host.onPaint = [&] {
        if (!letGo) {
            letGo = true;
            EXPECT_TRUE(other.Release());
        }
    };
    EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
    p.host.onPaint = nullptr;
    EXPECT_FALSE(letGo) << "the settings' write waited longer than a save";
    EXPECT_TRUE(p.host.paints.empty());
    EXPECT_TRUE(p.host.status.empty()) << ::testing::PrintToString(p.host.status);
    ASSERT_EQ(p.host.messages.size(), 3u);
    EXPECT_NE(p.host.messages[2].find("otro programa est"), std::string::npos) << p.host.messages[2];
    EXPECT_NE(p.host.messages[2].find("Centro.CFG"), std::string::npos) << p.host.messages[2];
    EXPECT_EQ(PairIn(folder), std::make_pair(oldData, oldSettings));
    p.s->BackupMinutes = minutes;

    if (!letGo) {
        ASSERT_TRUE(other.Release());
    }
    EXPECT_EQ(SaveDataFile(*p.m, data), 1);
    EXPECT_EQ(PairIn(folder), std::make_pair(newData, newSettings));
}

// A change of the settings alone (the cell-layout button, the language
// dialog) waits for another program's save of the school as a save does:
// the wait is shown on the status line, and the windows paint while it
// lasts, each time inside the wait. Once the other program lets go (at
// the first paint) the settings file is written at once, the data file left
// as it is, and nothing is asked or told.
TEST_F(SharedSchoolTest, AChangeOfTheSettingsAloneShowsItsWaitAndPaintsDuringIt)
{
    Program p(*dm);
    ASSERT_EQ(Leer(*p.m, data), 1);
    p.s->BackupMinutes += 1;
    zw::testing::LockHeldElsewhere other(data);
    ASSERT_TRUE(other.Held());
    bool released = false;
    p.host.onPaint = [&] {
        if (!released) {
            released = true;
            EXPECT_TRUE(other.Release());
        }
    };
    p.host.status.clear();

    EXPECT_TRUE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
    EXPECT_TRUE(p.host.messages.empty()) << ::testing::PrintToString(p.host.messages);
    EXPECT_TRUE(released) << "the wait did not paint";
    ASSERT_FALSE(p.host.paints.empty());
    EXPECT_EQ(p.host.paints, std::vector<bool>(p.host.paints.size(), true));
    EXPECT_FALSE(InLockWait());
    const std::vector<std::string> shown = {
        "Esperando a que otro programa termine de guardar el horario Centro . . .", ""};
    EXPECT_EQ(p.host.status, shown);
    EXPECT_EQ(PairIn(folder).first, oldData);
    EXPECT_NE(PairIn(folder).second, oldSettings);
}

// A save stopped after its commit, read where its files cannot be renamed
// (a folder this user may only read; here every rename and removal fails):
// the read takes what the save committed, the new pair whole, and changes
// no file; the next read where the folder may be written finishes the save.
// A commit list that cannot be read at all (larger than any list): nothing
// is read, and a save and a change of the settings alone are refused, each
// message naming the list to remove.
TEST_F(SharedSchoolTest, AReadThatCannotFinishAStoppedSaveReadsWhatItCommitted)
{
    const int steps = Steps();
    for (int at = 5; at <= steps + 1; ++at) {
        SCOPED_TRACE("stopped before step " + std::to_string(at));
        StoppedSave(at, data);
        const std::set<std::string> stopped = Entries(folder);
        Program& r = Reader();
        ReadOnlyFolderOps readOnly;
        r.services.SetFileOps(&readOnly);
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_TRUE(r.host.messages.empty());
        EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
        EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
        EXPECT_TRUE(DataFileImage(*r.m) == newData);
        EXPECT_EQ(Entries(folder), stopped);
        ReadFindsOneSave(data, folder, true);
    }

    StoppedSave(5, data);
    Program& p = Writer();   // the changed data set, as the stopped save had it
    std::string list;
    for (const std::string& f : ProgramTempsOf(data)) {
        if (f.find(".lista~") != std::string::npos)
            list = f;
    }
    ASSERT_FALSE(list.empty());
    std::ofstream(list, std::ios::app) << std::string(70000, 'x');   // no longer a list that can be read
    const std::set<std::string> stopped = Entries(folder);
    // Nothing of the list can be read, so what the school's files hold of
    // its save cannot be told: the read names the list and asks, and on No
    // reads nothing and changes nothing.
    Program& r = Reader();
    r.host.answer = IDNO;
    r.m->DataLoaded = 0;
    EXPECT_EQ(Leer(*r.m, data), 0);
    r.host.answer = IDOK;
    ASSERT_EQ(r.host.messages.size(), 1u);
    EXPECT_NE(r.host.messages[0].find(list), std::string::npos) << r.host.messages[0];
    EXPECT_EQ(r.m->DataLoaded, 0);
    EXPECT_EQ(Entries(folder), stopped);
    // A change of the settings alone is not written beside it: the settings
    // file alone would then seem to hold part of its save.
    p.s->BackupMinutes = 42;
    EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
    ASSERT_EQ(p.host.messages.size(), 1u);
    EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
    EXPECT_EQ(Entries(folder), stopped);
    EXPECT_TRUE(PairIn(folder) == std::make_pair(oldData, oldSettings)) << "the school's files changed";
    // A save asks about the stopped save, writes both files and moves the
    // list and its temporaries aside, each named.
    p.host.messages.clear();
    EXPECT_EQ(SaveDataFile(*p.m, data), 1);
    ASSERT_FALSE(p.host.messages.empty());
    EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
    EXPECT_NE(p.host.messages.back().find(list + " es ahora "), std::string::npos) << p.host.messages.back();
    EXPECT_TRUE(PairIn(folder) == std::make_pair(newData, SettingsImage(*p.m, *p.s, p.app, DataSettings)));
    EXPECT_TRUE(ProgramTempsOf(data).empty());
    EXPECT_TRUE(ProgramTempsOf(settings).empty());
}

// Another user's save stopped after its commit, whose list names, beside
// the school's temporaries, a temporary of another school of the folder
// (which no save of this school writes): a read moves nothing, that
// school's file and its temporary stay as they were, and the list is named
// to the user.
TEST_F(SharedSchoolTest, AnotherUsersListNamingAnotherSchoolsTemporaryMovesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give files to another user";
    StoppedSave(5, data);
    std::string list;
    for (const std::string& f : ProgramTempsOf(data)) {
        if (f.find(".lista~") != std::string::npos)
            list = f;
    }
    ASSERT_FALSE(list.empty());
    const std::string otra = folder + "/Otra.dat", otraTemp = folder + "/" + NewStagingName("Otra.dat.tmp~");
    ASSERT_TRUE(AtomicWriteFile(otra, "otra vieja"));
    std::ofstream(otraTemp) << "otra nueva";
    std::ofstream(list, std::ios::app) << fs::path(otraTemp).filename().string() << "\n";
    // All of the stopped save's is another user's.
    for (const std::string& f : ProgramTempsOf(data))
        ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0);
    for (const std::string& f : ProgramTempsOf(settings))
        ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(otraTemp.c_str(), 4242, 4242), 0);
    const std::set<std::string> stopped = Entries(folder);

    Program& r = Reader();
    (void)Leer(*r.m, data);
    EXPECT_TRUE(std::any_of(r.host.messages.begin(), r.host.messages.end(),
                            [&](const std::string& message) { return message.find(list) != std::string::npos; }))
        << ::testing::PrintToString(r.host.messages);
    EXPECT_EQ(ReadWholeFile(otra).value_or(""), "otra vieja");
    EXPECT_EQ(ReadWholeFile(otraTemp).value_or(""), "otra nueva");
    EXPECT_TRUE(PairIn(folder) == std::make_pair(oldData, oldSettings)) << "the school's files changed";
    EXPECT_EQ(Entries(folder), stopped);
}

// The commit list beside the school and a temporary of `file` that a
// stopped save left ("" when there is none).
std::pair<std::string, std::string> StoppedSaveFiles(const std::string& data, const std::string& file)
{
    std::string list, temp;
    for (const std::string& f : ProgramTempsOf(data)) {
        if (f.find(".lista~") != std::string::npos)
            list = f;
    }
    for (const std::string& f : ProgramTempsOf(file)) {
        if (f != list)
            temp = f;
    }
    return {list, temp};
}

// A save stopped after its commit whose temporary was then taken away (a
// cleaner, another user): no read takes the pair half replaced. With
// nothing replaced yet, a read undoes the rest and reads the school as it
// was, telling the user which list and which temporary; a reader that may
// not change the folder reads it so too, told alike, and changes nothing.
// With the data file replaced already, nothing is read, the message names
// the files, the temporary and the list, and nothing changes, read after
// read; a save then makes the pair whole again.
TEST_F(SharedSchoolTest, AStoppedSaveWhoseTemporaryIsGoneIsNeverReadHalfReplaced)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read where the folder may not be changed" : "read where it may");
        StoppedSave(5, data);
        const auto [list, temp] = StoppedSaveFiles(data, data);
        ASSERT_FALSE(list.empty());
        ASSERT_FALSE(temp.empty());
        fs::remove(temp);
        const std::set<std::string> stopped = Entries(folder);
        Program& r = Reader();
        ReadOnlyFolderOps readOnlyOps;
        if (readOnly)
            r.services.SetFileOps(&readOnlyOps);
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "08:30");
        EXPECT_STRNE(r.m->SubjectNames[0].NOMBRE, "Nueva");
        ASSERT_EQ(r.host.messages.size(), 1u);
        EXPECT_NE(r.host.messages[0].find(list), std::string::npos) << r.host.messages[0];
        EXPECT_NE(r.host.messages[0].find(temp), std::string::npos) << r.host.messages[0];
        EXPECT_EQ(PairIn(folder), std::make_pair(oldData, oldSettings));
        // Nothing of the save is deleted: what its other temporary holds
        // stays until a save of the school moves it aside.
        EXPECT_EQ(Entries(folder), stopped);
        ClearProgramFiles();
    }

    StoppedSave(6, data);
    const auto [list, temp] = StoppedSaveFiles(data, settings);
    ASSERT_FALSE(temp.empty());
    fs::remove(temp);
    const std::set<std::string> stopped = Entries(folder);
    const auto mixed = PairIn(folder);
    // The read asks whether to move the stopped save aside and read the
    // files of two saves; answered No, read after read, nothing is read
    // and nothing changes.
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        Program& r = Reader();
        r.host.answer = IDNO;
        r.m->DataLoaded = 0;
        EXPECT_EQ(Leer(*r.m, data), 0);
        ASSERT_EQ(r.host.messages.size(), 1u);
        for (const std::string& named : {data, settings, temp, list})
            EXPECT_NE(r.host.messages[0].find(named), std::string::npos) << named << "\n" << r.host.messages[0];
        // The files of the two saves, named together.
        EXPECT_NE(r.host.messages[0].find(data + ", " + settings), std::string::npos) << r.host.messages[0];
        EXPECT_EQ(r.m->DataLoaded, 0);
        EXPECT_EQ(Entries(folder), stopped);
        EXPECT_EQ(PairIn(folder), mixed);
        r.host.answer = IDOK;
    }
    // A save of the school asks about the stopped save, makes the school
    // whole and moves the list aside.
    Program& p = Writer();   // the changed data set, as the stopped save had it
    EXPECT_EQ(SaveDataFile(*p.m, data), 1);
    ASSERT_EQ(p.host.messages.size(), 2u);
    EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
    EXPECT_EQ(PairIn(folder), std::make_pair(newData, newSettings));
    ReadFindsOneSave(data, folder, true);
}

// A school on a disk mounted read-only (a write-protected stick, a share
// mounted so) beside a stopped save that nobody can settle there, its list
// damaged or a temporary of it gone: read as it stands, the reader told
// that its files may be of two saves and to copy the folder to a disk that
// can be written to settle the save there, never to give himself rights
// nor to ask anyone. Nothing is asked and nothing changes.
TEST_F(SharedSchoolTest, ASchoolOnADiskThatCannotBeWrittenIsReadWithAdviceItsReaderCanFollow)
{
    for (const bool sealCut : {true, false}) {
        SCOPED_TRACE(sealCut ? "its list damaged" : "the settings file's temporary gone");
        StoppedSave(6, data);
        const auto [list, temp] = StoppedSaveFiles(data, settings);
        ASSERT_FALSE(list.empty());
        ASSERT_FALSE(temp.empty());
        if (sealCut)
            zw::testing::CutSealOf(list);
        else
            fs::remove(temp);
        const std::set<std::string> stopped = Entries(folder);
        const auto mixed = PairIn(folder);
        Program& r = Reader();
        zw::testing::ReadOnlyDiskOps readOnly;
        r.services.SetFileOps(&readOnly);
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
        ASSERT_EQ(r.host.messages.size(), 1u);
        const std::string& told = r.host.messages[0];
        for (const std::string& words :
             {std::string("pueden ser de dos guardados"), std::string("disco en el que se pueda escribir"), folder, list})
            EXPECT_NE(told.find(words), std::string::npos) << words << "\n" << told;
        EXPECT_EQ(told.find("permiso"), std::string::npos) << told;
        EXPECT_EQ(Entries(folder), stopped);
        EXPECT_EQ(PairIn(folder), mixed);
        ClearProgramFiles();
    }
}

// A save stopped after its commit, then a file of the school removed (a
// user, a cleaner): on every road that settles the school the stopped save
// is finished, the file put back, and the user told which file and which
// list; nothing of it is thrown away, and no read takes the data without
// its settings (also the first read, which makes the lock file, is told
// once and only what it did). A reader that may not change the folder
// reads what the save committed, told alike, and changes nothing. A saved
// state whose file was removed so is put back when the states are listed.
TEST_F(SharedSchoolTest, AFileRemovedAfterAStoppedSaveCommittedIsPutBackOnEveryRoad)
{
    enum class Road { Read, FirstRead, ReadOnly, Save, SaveAs, SettingsOnly, Merge, States };
    struct Row {
        const char* what;
        Road road;
    };
    const Row roads[] = {
        {"read", Road::Read},
        {"read where no lock file was made yet", Road::FirstRead},
        {"read where the folder may not be changed", Road::ReadOnly},
        {"saved by a program that read the school before", Road::Save},
        {"another school saved with its name (Salvar como)", Road::SaveAs},
        {"its settings written alone", Road::SettingsOnly},
        {"read by the merge", Road::Merge},
        {"the states listed", Road::States},
    };
    const auto told = [](const Program& p, const std::vector<std::string>& named) {
        return std::any_of(p.host.messages.begin(), p.host.messages.end(), [&](const std::string& message) {
            return std::all_of(named.begin(), named.end(),
                               [&](const std::string& n) { return message.find(n) != std::string::npos; });
        });
    };
    const std::string state = SavedStatePath(data, 1), stateSettings = SavedStateSettingsPath(state);
    for (const bool settingsRemoved : {false, true}) {
        for (const Row& road : roads) {
            SCOPED_TRACE(std::string(road.what) + (settingsRemoved ? ", the settings file removed" : ", the data file removed"));
            ClearProgramFiles();
            Program& q = Reused(2);
            if (road.road == Road::Save) {
                ReadAndChange(q);
                CopyText(q.m->SubjectNames[0].NOMBRE, "Tercera");
            }
            if (road.road == Road::SaveAs) {
                // Another school, open in a program of its own.
                fs::create_directories(dir.File("otra"));
                ASSERT_TRUE(AtomicWriteFile(dir.File("otra/Otra.dat"), oldData));
                ASSERT_EQ(Leer(*q.m, dir.File("otra/Otra.dat")), 1);
                CopyText(q.m->SubjectNames[0].NOMBRE, "Cuarta");
            }
            std::string saved = data;
            if (road.road == Road::States) {
                ASSERT_TRUE(AtomicWriteFile(state, oldData));
                ASSERT_TRUE(AtomicWriteFile(stateSettings, oldSettings));
                saved = state;
            }
            const std::string savedSettings = road.road == Road::States ? stateSettings : settings;
            StoppedSave(5, saved);
            const std::string removed = settingsRemoved ? savedSettings : saved;
            const auto [list, temp] = StoppedSaveFiles(saved, removed);
            ASSERT_FALSE(list.empty());
            ASSERT_FALSE(temp.empty());
            ASSERT_TRUE(fs::remove(removed));
            const std::set<std::string> stopped = Entries(folder);
            Program& r = Reader();
            switch (road.road) {
            case Road::Read:
            case Road::FirstRead:
            case Road::ReadOnly: {
                if (road.road == Road::FirstRead) {
                    ASSERT_TRUE(fs::remove(DataSetLockPath(data)));
                }
                ReadOnlyFolderOps readOnly;
                if (road.road == Road::ReadOnly)
                    r.services.SetFileOps(&readOnly);
                ASSERT_EQ(Leer(*r.m, data), 1);
                EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
                EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
                ASSERT_EQ(r.host.messages.size(), 1u);
                EXPECT_TRUE(told(r, {removed, list})) << r.host.messages[0];
                if (road.road == Road::ReadOnly) {
                    EXPECT_TRUE(told(r, {temp})) << r.host.messages[0];
                    EXPECT_EQ(Entries(folder), stopped);
                    continue;
                }
                break;
            }
            case Road::Save:
                // The stopped save, put back whole, is another program's
                // save since this one read the school: asked about.
                q.host.answer = IDNO;
                EXPECT_EQ(SaveDataFile(*q.m, data), 0);
                ASSERT_EQ(q.host.messages.size(), 2u);
                EXPECT_TRUE(told(q, {removed, list})) << q.host.messages[0];
                EXPECT_NE(q.host.messages[1].find("Otro programa ha guardado"), std::string::npos);
                q.host.answer = IDOK;
                break;
            case Road::SaveAs:
                // The file dialog asked before replacing the school: the
                // stopped save is finished (told), then replaced whole.
                EXPECT_EQ(SaveDataFile(*q.m, data), 1);
                EXPECT_TRUE(told(q, {removed, list})) << ::testing::PrintToString(q.host.messages);
                EXPECT_TRUE(PairIn(folder) == std::make_pair(DataFileImage(*q.m), SettingsImage(*q.m, *q.s, q.app, DataSettings)));
                EXPECT_TRUE(ProgramTempsOf(data).empty());
                EXPECT_TRUE(ProgramTempsOf(settings).empty());
                continue;
            case Road::SettingsOnly:
                q.services.SetCurrentDataFile(data);
                q.s->BackupMinutes = 42;
                EXPECT_TRUE(SaveSettingsKeepingTheDataSet(*q.m, *q.s, q.app, q.host));
                EXPECT_TRUE(told(q, {removed, list})) << ::testing::PrintToString(q.host.messages);
                ASSERT_EQ(Leer(*r.m, data), 1);
                EXPECT_EQ(r.s->BackupMinutes, 42);
                EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
                EXPECT_TRUE(ProgramTempsOf(data).empty());
                EXPECT_TRUE(ProgramTempsOf(settings).empty());
                continue;
            case Road::Merge: {
                FileError error;
                EXPECT_EQ(ReadSettledDataFile(r.services, data, MaxDataFileSize(), error, r.host).value_or(""), newData);
                EXPECT_TRUE(told(r, {removed, list})) << ::testing::PrintToString(r.host.messages);
                break;
            }
            case Road::States:
                ClearStateLeftovers(data);
                EXPECT_EQ(ReadWholeFile(state).value_or(""), newData);
                EXPECT_EQ(ReadWholeFile(stateSettings).value_or(""), newSettings);
                EXPECT_TRUE(ProgramTempsOf(state).empty());
                EXPECT_TRUE(ProgramTempsOf(stateSettings).empty());
                fs::remove(state);
                fs::remove(stateSettings);
                continue;
            }
            EXPECT_TRUE(PairIn(folder) == std::make_pair(newData, newSettings));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
        }
    }

    ClearProgramFiles();
    // The data file removed after the save had put it in place: what the
    // save committed of it is gone, and the rest cannot make the school
    // whole. Nothing of the save is thrown away, no read takes the
    // settings without their data, read after read, nor is the settings
    // file written alone; a save makes the school whole again.
    StoppedSave(6, data);
    const auto [list, temp] = StoppedSaveFiles(data, settings);
    ASSERT_FALSE(temp.empty());
    ASSERT_TRUE(fs::remove(data));
    const std::set<std::string> stopped = Entries(folder);
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        Program& r = Reader();
        r.m->DataLoaded = 0;
        EXPECT_EQ(Leer(*r.m, data), 0);
        ASSERT_EQ(r.host.messages.size(), 1u);
        for (const std::string& named : {data, list})
            EXPECT_NE(r.host.messages[0].find(named), std::string::npos) << named << "\n" << r.host.messages[0];
        EXPECT_EQ(r.m->DataLoaded, 0);
        EXPECT_EQ(Entries(folder), stopped);
    }
    Program& p = Writer();   // the changed data set, as the stopped save had it
    p.s->BackupMinutes = 43;
    EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
    ASSERT_EQ(p.host.messages.size(), 1u);
    EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
    // Refused for what it is, a file removed after the commit, with the
    // advice that keeps the save (never as a damaged list to remove).
    EXPECT_NE(Cp1252ToUtf8(p.host.messages[0]).find("después se quitó el archivo " + data), std::string::npos)
        << p.host.messages[0];
    EXPECT_NE(p.host.messages[0].find("guarde el horario"), std::string::npos) << p.host.messages[0];
    EXPECT_EQ(p.host.messages[0].find("no se aplica"), std::string::npos) << p.host.messages[0];
    EXPECT_EQ(Entries(folder), stopped);
    // A save of the school asks about the stopped save (whose data file
    // is gone), makes the school whole and moves the list aside.
    p.host.messages.clear();
    EXPECT_EQ(SaveDataFile(*p.m, data), 1);
    ASSERT_EQ(p.host.messages.size(), 2u);
    EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
    EXPECT_NE(p.host.messages[1].find(list + " es ahora "), std::string::npos) << p.host.messages[1];
    EXPECT_TRUE(ReadWholeFile(data).value_or("") == DataFileImage(*p.m));
    Program& r = Reader();
    ASSERT_EQ(Leer(*r.m, data), 1);
    EXPECT_TRUE(r.host.messages.empty()) << r.host.messages[0];
    EXPECT_EQ(r.s->BackupMinutes, 43);
    EXPECT_TRUE(ProgramTempsOf(data).empty());
    EXPECT_TRUE(ProgramTempsOf(settings).empty());
}

// A save stopped with its data file in place, and then (a) its settings
// file's temporary cut short, or (b) its list damaged (unsealed) and every
// file of the folder given g+rw, which changes no byte. No road puts the
// cut temporary in place nor reads it, none reads the new data with the
// old settings, and none takes the change of mode for a later save: the
// read asks (and on No changes nothing), a reader who may not change the
// folder is refused, a save asks, the settings are not written alone, the
// merge reads nothing, a saved state and the backup are left whole.
TEST_F(SharedSchoolTest, ASpoiledTemporaryOrAChangeOfModeIsTakenForNothingOnEveryRoad)
{
    enum class Road { Read, ReadOnly, Save, SettingsOnly, Merge, States, Backup };
    const std::pair<Road, const char*> roads[] = {
        {Road::Read, "read, answered No"},
        {Road::ReadOnly, "read where the folder may not be changed"},
        {Road::Save, "saved by a program that read the school before, answered No"},
        {Road::SettingsOnly, "its settings written alone"},
        {Road::Merge, "read by the merge"},
        {Road::States, "the states listed"},
        {Road::Backup, "written as the backup copy"},
    };
    const std::string state = SavedStatePath(data, 1), stateSettings = SavedStateSettingsPath(state);
    const std::string backup = folder + "/RESPALDO.DAT", backupSettings = folder + "/RESPALDO.CFG";
    for (const bool spoiled : {true, false}) {
        for (const auto& [road, what] : roads) {
            SCOPED_TRACE(std::string(what) + (spoiled ? ", the settings file's temporary cut"
                                                      : ", the list unsealed and the folder given g+rw"));
            ClearProgramFiles();
            Program& q = Reused(2);
            if (road == Road::Save || road == Road::Backup)
                ReadAndChange(q);
            std::string saved = data, savedSettings = settings;
            if (road == Road::States) {
                ASSERT_TRUE(AtomicWriteFile(state, oldData));
                ASSERT_TRUE(AtomicWriteFile(stateSettings, oldSettings));
                saved = state;
                savedSettings = stateSettings;
            }
            if (road == Road::Backup) {
                ASSERT_TRUE(AtomicWriteFile(backup, oldData));
                ASSERT_TRUE(AtomicWriteFile(backupSettings, oldSettings));
                saved = backup;
                savedSettings = backupSettings;
            }
            StoppedSave(6, saved);
            const auto [list, temp] = StoppedSaveFiles(saved, savedSettings);
            ASSERT_FALSE(list.empty());
            ASSERT_FALSE(temp.empty());
            std::string spoiledBytes;
            if (spoiled) {
                const std::string bytes = ReadWholeFile(temp).value();
                spoiledBytes = bytes.substr(0, bytes.size() / 2);
                std::ofstream(temp, std::ios::binary | std::ios::trunc) << spoiledBytes;
            } else {
                zw::testing::CutSealOf(list);
                for (const auto& e : fs::directory_iterator(folder))
                    fs::permissions(e.path(), fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
            }
            const std::set<std::string> stopped = Entries(folder);
            const auto neverSpoiled = [&] {
                for (const std::string& f : {saved, savedSettings}) {
                    if (spoiled) {
                        EXPECT_NE(ReadWholeFile(f).value_or(""), spoiledBytes) << f;
                    }
                }
            };
            const auto namesIt = [&](const std::vector<std::string>& messages) {
                return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
                    return m.find(list) != std::string::npos
                           && (!spoiled || m.find(temp) != std::string::npos);
                });
            };
            Program& r = Reader();
            switch (road) {
            case Road::Read:
            case Road::ReadOnly: {
                ReadOnlyFolderOps readOnly;
                if (road == Road::ReadOnly)
                    r.services.SetFileOps(&readOnly);
                r.host.answer = IDNO;
                r.m->DataLoaded = 0;
                EXPECT_EQ(Leer(*r.m, data), 0);
                EXPECT_EQ(r.m->DataLoaded, 0);
                EXPECT_TRUE(namesIt(r.host.messages)) << ::testing::PrintToString(r.host.messages);
                r.host.answer = IDOK;
                EXPECT_EQ(Entries(folder), stopped);
                break;
            }
            case Road::Save:
                // Asked about as a save whose files are not in place.
                q.host.answer = IDNO;
                EXPECT_EQ(SaveDataFile(*q.m, data), 0);
                ASSERT_EQ(q.host.messages.size(), 1u);
                EXPECT_NE(q.host.messages[0].find(list), std::string::npos) << q.host.messages[0];
                q.host.answer = IDOK;
                EXPECT_EQ(Entries(folder), stopped);
                break;
            case Road::SettingsOnly:
                q.services.SetCurrentDataFile(data);
                q.s->BackupMinutes = 42;
                EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*q.m, *q.s, q.app, q.host));
                EXPECT_TRUE(namesIt(q.host.messages)) << ::testing::PrintToString(q.host.messages);
                EXPECT_EQ(Entries(folder), stopped);
                break;
            case Road::Merge: {
                FileError error;
                r.host.answer = IDNO;
                EXPECT_FALSE(ReadSettledDataFile(r.services, data, MaxDataFileSize(), error, r.host).has_value());
                r.host.answer = IDOK;
                EXPECT_EQ(Entries(folder), stopped);
                break;
            }
            case Road::States:
                ClearStateLeftovers(data);
                EXPECT_EQ(Entries(folder), stopped);
                fs::remove(state);
                fs::remove(stateSettings);
                break;
            case Road::Backup:
                // Its own copy, written whole over it: the stopped save
                // moved aside, never put in place.
                EXPECT_TRUE(WriteBackupCopy(*q.m, backup));
                EXPECT_EQ(ReadWholeFile(backup).value_or(""), DataFileImage(*q.m));
                EXPECT_TRUE(ProgramTempsOf(backup).empty());
                fs::remove(backup);
                fs::remove(backupSettings);
                break;
            }
            neverSpoiled();
            // The school's own pair is never half replaced by any road.
            const auto pair = PairIn(folder);
            EXPECT_TRUE(pair == std::make_pair(newData, oldSettings) || pair == std::make_pair(oldData, oldSettings)
                        || pair == std::make_pair(newData, newSettings));
        }
    }
}

// A list that leaves out a file of the school, this user's or another's,
// is never applied; its seal no longer of its bytes, no record of it tells
// what the school's files hold of its save. No read takes the files as
// they stand untold: the read asks whether to move the save aside, and on
// No reads nothing and changes nothing, read after read; on Yes the files
// are read as they stand, told that they may be of two saves. A save then
// makes the school whole.
TEST_F(SharedSchoolTest, AListThatLeavesOutAFileOfTheSchoolIsNeverReadHalfReplaced)
{
    struct Row {
        const char* what;
        int stopAt;      // 5: nothing replaced yet; 6: the data file replaced
        bool dataLine;   // the data file's line taken out, else the settings file's
        bool anothers;
    };
    const Row rows[] = {
        {"this user's list without the settings line, nothing replaced", 5, false, false},
        {"this user's list without the data line, the data file replaced", 6, true, false},
        {"another user's list without the settings line, nothing replaced", 5, false, true},
        {"another user's list without the settings line, the data file replaced", 6, false, true},
        {"another user's list without the data line, the data file replaced", 6, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.anothers && !zw::testing::CanActAsOtherUsers())
            continue;   // only root may give a file to another user
        ClearProgramFiles();
        StoppedSave(row.stopAt, data);
        const auto [list, temp] = StoppedSaveFiles(data, settings);
        ASSERT_FALSE(temp.empty());
        const std::string leftOut = row.dataLine ? data : settings;
        std::string text = ReadWholeFile(list).value();
        const size_t line = text.find(fs::path(leftOut).filename().string() + ".tmp~");
        ASSERT_NE(line, std::string::npos);
        text.erase(line, text.find('\n', line) + 1 - line);
        std::ofstream(list, std::ios::trunc) << text;
        if (row.anothers) {
            for (const std::string& f : ProgramTempsOf(data))
                ASSERT_EQ(::chown(f.c_str(), 4351, 4351), 0);
            ASSERT_EQ(::chown(temp.c_str(), 4351, 4351), 0);
        }
        const auto pair = PairIn(folder);
        const std::set<std::string> stopped = Entries(folder);
        for (int read = 1; read <= 2; ++read) {
            SCOPED_TRACE("read " + std::to_string(read));
            Program& r = Reader();
            r.host.answer = IDNO;
            r.m->DataLoaded = 0;
            EXPECT_EQ(Leer(*r.m, data), 0);
            EXPECT_EQ(r.m->DataLoaded, 0);
            ASSERT_EQ(r.host.messages.size(), 1u);
            EXPECT_NE(r.host.messages[0].find(list), std::string::npos) << r.host.messages[0];
            EXPECT_NE(r.host.messages[0].find("no nombra el archivo " + leftOut), std::string::npos)
                << r.host.messages[0];
            EXPECT_TRUE(PairIn(folder) == pair);
            EXPECT_EQ(Entries(folder), stopped);
            r.host.answer = IDOK;
        }
        // Answered Yes: moved aside, the files read as they stand, told.
        Program& r = Reader();
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_TRUE(PairIn(folder) == pair);
        EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "08:30");
        EXPECT_EQ(std::string(r.m->SubjectNames[0].NOMBRE) == "Nueva", row.stopAt == 6);
        EXPECT_TRUE(std::any_of(r.host.messages.begin(), r.host.messages.end(), [](const std::string& m) {
            return Cp1252ToUtf8(m).find("pueden ser de dos guardados") != std::string::npos;
        })) << ::testing::PrintToString(r.host.messages);
        Program& p = Writer();   // the changed data set, as the stopped save had it
        p.host.messages.clear();
        EXPECT_EQ(SaveDataFile(*p.m, data), 1);
        EXPECT_TRUE(ReadWholeFile(data).value_or("") == DataFileImage(*p.m));
        EXPECT_EQ(ReadWholeFile(settings).value_or(""), SettingsImage(*p.m, *p.s, p.app, DataSettings));
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        // Of one save now: nothing more to tell.
        Program& next = Reader();
        ASSERT_EQ(Leer(*next.m, data), 1);
        EXPECT_TRUE(next.host.messages.empty()) << ::testing::PrintToString(next.host.messages);
    }
}

// After a save stopped with its data file in place, another member of the
// group puts a link to a copy in the place of a file of the school. The
// list beside the school is found by the school's name all the same, by
// whoever reads it, the list's user or another: with the data file a
// link to a copy of what the save put there, the read finishes the save
// and takes the new school whole; with the settings file a link to a copy
// of it, the save cannot be finished without replacing that link, and no
// read takes the new data with the old settings: the read is refused,
// naming the settings file, what stands there and the list, and changes
// nothing; nor does a save write through the link. Once the link is moved
// aside, as the refusal advises, the read finishes the save.
TEST_F(SharedSchoolTest, AFileOfTheSchoolReplacedByALinkIsNeverReadMixed)
{
    struct Row {
        const char* what;
        bool settingsLinked;
        bool anothers;
    };
    const Row rows[] = {
        {"the data file a link, this user's save", false, false},
        {"the settings file a link, this user's save", true, false},
        {"the data file a link, another user's save", false, true},
        {"the settings file a link, another user's save", true, true},
    };
    fs::create_directories(dir.File("copia"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.anothers && !zw::testing::CanActAsOtherUsers())
            continue;   // only root may give a file to another user
        ClearProgramFiles();
        StoppedSave(6, data);
        const auto [list, temp] = StoppedSaveFiles(data, settings);
        ASSERT_FALSE(temp.empty());
        if (row.anothers) {
            for (const std::string& f : ProgramTempsOf(data))
                ASSERT_EQ(::chown(f.c_str(), 4351, 4351), 0);
            ASSERT_EQ(::chown(temp.c_str(), 4351, 4351), 0);
        }
        const std::string place = row.settingsLinked ? settings : data;
        const std::string copy = dir.File("copia/" + fs::path(place).filename().string());
        fs::remove(copy);
        fs::copy_file(place, copy);
        fs::remove(place);
        fs::create_symlink(copy, place);
        const std::set<std::string> stopped = Entries(folder);

        Program& r = Reader();
        r.m->DataLoaded = 0;
        if (!row.settingsLinked) {
            ASSERT_EQ(Leer(*r.m, data), 1);
            EXPECT_TRUE(r.host.messages.empty()) << r.host.messages[0];
            EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
            EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
            EXPECT_TRUE(PairIn(folder) == std::make_pair(newData, newSettings));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(place)));
        } else {
            EXPECT_EQ(Leer(*r.m, data), 0);
            ASSERT_EQ(r.host.messages.size(), 1u);
            for (const std::string& named : {settings, list})
                EXPECT_NE(r.host.messages[0].find(named), std::string::npos) << named << "\n" << r.host.messages[0];
            EXPECT_NE(r.host.messages[0].find("enlace"), std::string::npos) << r.host.messages[0];
            EXPECT_NE(r.host.messages[0].find("mueva lo que hay en lugar de " + settings + " a otro sitio"),
                      std::string::npos)
                << r.host.messages[0];
            EXPECT_EQ(r.m->DataLoaded, 0);
            EXPECT_EQ(Entries(folder), stopped);
            Program& p = Writer();   // the changed data set, as the stopped save had it
            EXPECT_EQ(SaveDataFile(*p.m, data), 0);
            ASSERT_EQ(p.host.messages.size(), 1u);
            EXPECT_NE(p.host.messages[0].find("enlace"), std::string::npos) << p.host.messages[0];
            // Nor are the settings written alone, refused for what stands
            // there (never as a damaged list to remove).
            p.s->BackupMinutes = 44;
            EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
            ASSERT_EQ(p.host.messages.size(), 2u);
            EXPECT_NE(Cp1252ToUtf8(p.host.messages[1])
                          .find("en lugar del archivo " + settings + " hay ahora un enlace simbólico"),
                      std::string::npos)
                << p.host.messages[1];
            EXPECT_EQ(p.host.messages[1].find("no se aplica"), std::string::npos) << p.host.messages[1];
            EXPECT_EQ(Entries(folder), stopped);
            EXPECT_EQ(ReadWholeFile(copy).value_or(""), oldSettings);
            fs::rename(place, dir.File("copia/el enlace"));
            Program& next = Reader();
            ASSERT_EQ(Leer(*next.m, data), 1);
            ASSERT_EQ(next.host.messages.size(), 1u);
            EXPECT_NE(next.host.messages[0].find("su archivo " + settings + ". Se ha terminado"), std::string::npos)
                << next.host.messages[0];
            EXPECT_STREQ(next.m->PeriodTexts[0][0].start, "07:15");
            EXPECT_TRUE(PairIn(folder) == std::make_pair(newData, newSettings));
            EXPECT_EQ(ReadWholeFile(copy).value_or(""), oldSettings);
        }
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        fs::remove(place);
    }
}

// A file of a commit list's name beside the school that no save could have
// written (too large to be one), another user's in a folder every user may
// write (with the sticky bit), or this user's own: never applied, and it
// keeps nobody from the school. The school is read as it stands, the list
// named once while the program runs; the settings are not written alone
// beside it (the settings file alone would seem part of its save) but with
// the school; a save asks about it, then makes the school whole and moves
// the list aside whole.
TEST_F(SharedSchoolTest, AnotherUsersListThatIsNeverAppliedIsToldOnceAndKeepsNobodyFromTheSchool)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    for (const bool anothers : {true, false}) {
        SCOPED_TRACE(anothers ? "another user's" : "his own");
        ClearProgramFiles();
        // The school open in a program, changed.
        Program& p = Writer();
        ReadAndChange(p);
        const std::string list = folder + "/" + NewStagingName("Centro.dat.lista~");
        const std::string bytes(70000, 'x');
        std::ofstream(list) << bytes;
        // Written by hand an hour after the school's files.
        const struct timespec later[2] = {{::time(nullptr) + 3600, 0}, {::time(nullptr) + 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, list.c_str(), later, 0), 0);
        if (anothers) {
            ASSERT_EQ(::chown(list.c_str(), 4351, 4351), 0);
        }
        const std::set<std::string> before = Entries(folder);

        Program& r = Reader();
        if (anothers) {
            // The sticky bit kept its user from replacing the school's
            // files: nothing of a save of his can be in them.
            ASSERT_EQ(Leer(*r.m, data), 1);
            EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "08:30");
            ASSERT_EQ(r.host.messages.size(), 1u);
            EXPECT_NE(r.host.messages[0].find(list), std::string::npos) << r.host.messages[0];
            EXPECT_NE(r.host.messages[0].find("del usuario 4351"), std::string::npos) << r.host.messages[0];
            ASSERT_EQ(Leer(*r.m, data), 1);
            EXPECT_EQ(r.host.messages.size(), 1u);   // told once
        } else {
            // His own, which tells nothing of what the files hold: asked,
            // and on No nothing read.
            r.host.answer = IDNO;
            r.m->DataLoaded = 0;
            EXPECT_EQ(Leer(*r.m, data), 0);
            ASSERT_EQ(r.host.messages.size(), 1u);
            EXPECT_NE(r.host.messages[0].find(list), std::string::npos) << r.host.messages[0];
            r.host.answer = IDOK;
        }
        EXPECT_EQ(Entries(folder), before);

        p.s->BackupMinutes = 42;
        EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
        ASSERT_EQ(p.host.messages.size(), 1u);
        for (const std::string& named : {list, std::string("guarde el horario")})
            EXPECT_NE(p.host.messages[0].find(named), std::string::npos) << named << "\n" << p.host.messages[0];
        EXPECT_EQ(Entries(folder), before);

        p.host.messages.clear();
        EXPECT_EQ(SaveDataFile(*p.m, data), 1);
        ASSERT_EQ(p.host.messages.size(), 2u) << ::testing::PrintToString(p.host.messages);
        EXPECT_NE(p.host.messages[0].find(list), std::string::npos) << p.host.messages[0];
        // Another user's save that the sticky bit kept from the files
        // changed none of them: nobody saved the school since it was read.
        // His own list tells nothing of what the files hold.
        EXPECT_EQ(p.host.messages[0].find("Otro programa ha guardado") == std::string::npos, anothers)
            << p.host.messages[0];
        if (anothers) {
            EXPECT_NE(p.host.messages[0].find("hay un guardado a medias que no cambi"),
                      std::string::npos)
                << p.host.messages[0];
        }
        EXPECT_NE(p.host.messages[1].find(list + " es ahora "), std::string::npos) << p.host.messages[1];
        EXPECT_TRUE(PairIn(folder) == std::make_pair(newData, SettingsImage(*p.m, *p.s, p.app, DataSettings)));
        EXPECT_FALSE(fs::exists(list));
        const size_t at = p.host.messages[1].find(list + " es ahora ") + list.size() + 10;
        const std::string aside = p.host.messages[1].substr(at, p.host.messages[1].find_first_of(")", at) - at);
        EXPECT_EQ(ReadWholeFile(aside).value_or(""), bytes) << aside;
        fs::remove(aside);
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_EQ(r.s->BackupMinutes, 42);
    }
}

// Where no lock can be had (here a folder took the lock file's name), a
// read may meet another program's save between its data file and its
// settings file: it reads them again and takes one save whole; where they
// keep changing, it says so and reads nothing. A save that finds the
// other program finishing a stopped save at the same time goes on, and
// never says that the folder is missing.
TEST_F(SharedSchoolTest, WithoutALockAReadOrASaveThatMeetsAnotherProgramsSaveTakesOneSaveWhole)
{
    const std::string lockFile = DataSetLockPath(data);
    fs::remove(lockFile);
    fs::create_directory(lockFile);
    const auto notLockNotice = [](const std::vector<std::string>& messages) {
        std::vector<std::string> others;
        for (const std::string& m : messages) {
            if (m.find("No se puede bloquear") == std::string::npos)
                others.push_back(m);
        }
        return others;
    };
    Program& w = Writer();
    ReadAndChange(w);
    // Another program's saves, each just after the reader read the data
    // file: the changed school and the old one in turn.
    struct SavedMeanwhile : FileOps {
        std::string data;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string settings;
        int saves = 0, most = 0;
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            std::optional<std::string> bytes = FileOps::Read(path, maxBytes, error);
            if (path == data && saves < most) {
                const auto& [d, c] = pairs[static_cast<size_t>(saves++) % pairs.size()];
                FileError e;
                EXPECT_TRUE(ReplaceFileSet({{data, d, {}}, {settings, c, {}}}, e));
            }
            return bytes;
        }
    };
    struct Row {
        const char* what;
        int saves;
        bool read;
    };
    for (const Row& row : {Row{"one save meanwhile", 1, true}, Row{"saves at every read", 1000, false}}) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(AtomicWriteFile(data, oldData));
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        SavedMeanwhile meanwhile;
        meanwhile.data = data;
        meanwhile.settings = settings;
        meanwhile.pairs = {{newData, newSettings}, {oldData, oldSettings}};
        meanwhile.most = row.saves;
        Program& r = Reader();
        r.services.SetFileOps(&meanwhile);
        r.m->DataLoaded = 0;
        EXPECT_EQ(Leer(*r.m, data), row.read ? 1 : 0);
        const std::vector<std::string> messages = notLockNotice(r.host.messages);
        if (row.read) {
            EXPECT_TRUE(messages.empty());
            EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
            EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("mientras se le"), std::string::npos) << messages[0];
            EXPECT_EQ(r.m->DataLoaded, 0);
        }
    }

    // A stopped save that another program puts in place while this one's
    // save finishes it.
    struct FinishedMeanwhile : FileOps {
        bool first = true;
        bool Rename(const std::string& from, const std::string& to) override
        {
            if (std::exchange(first, false))
                FileOps::Rename(from, to);
            return FileOps::Rename(from, to);
        }
    };
    Program& p = Reused(2);
    ReadAndChange(p);
    CopyText(p.m->SubjectNames[0].NOMBRE, "Tercera");
    StoppedSave(5, data);
    FinishedMeanwhile finishing;
    p.services.SetFileOps(&finishing);
    // The stopped save, once finished, is another program's save since the
    // read: asked about, and replaced.
    p.host.answer = IDYES;
    EXPECT_EQ(SaveDataFile(*p.m, data), 1);
    const std::vector<std::string> told = notLockNotice(p.host.messages);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Otro programa ha guardado"), std::string::npos) << told[0];
    for (const std::string& m : p.host.messages)
        EXPECT_EQ(m.find("la carpeta no existe"), std::string::npos) << m;
    EXPECT_EQ(ReadWholeFile(data).value_or(""), DataFileImage(*p.m));
    EXPECT_TRUE(ProgramTempsOf(data).empty());
}

// A change of the settings alone (a cell layout, the language) while a save
// of the school stopped after its commit is pending: the stopped save is
// finished first, and the change is kept, never undone by that save later.
TEST_F(SharedSchoolTest, AChangeOfTheSettingsAloneFinishesAStoppedSaveFirst)
{
    const int steps = Steps();
    for (int at = 5; at <= steps; ++at) {
        SCOPED_TRACE("stopped before step " + std::to_string(at));
        StoppedSave(at, data);
        // A program that had the school open before the other one saved it.
        Program& q = Reused(2);
        q.services.SetCurrentDataFile(data);
        q.s->BackupMinutes = 42;
        ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*q.m, *q.s, q.app, q.host));
        Program& r = Reader();
        ASSERT_EQ(Leer(*r.m, data), 1);
        EXPECT_EQ(r.s->BackupMinutes, 42);
        EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
        EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
    }
}

// Who may use the school's files stays as it was given: a save of the data
// set and a change of its settings alone keep the named entries of each
// file's ACL (a colleague given rights with setfacl) and its group.
TEST_F(SharedSchoolTest, ASaveKeepsWhoMayUseTheSchoolsFiles)
{
    const auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
    if (!run("command -v setfacl") || !run("command -v getfacl"))
        GTEST_SKIP() << "no setfacl or getfacl (the acl package, scripts/setup.sh)";
    const auto acl = [](const std::string& path) {
        std::string text;
        if (FILE* f = ::popen(("getfacl -cpn '" + path + "' 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, f))
                text += buffer;
            ::pclose(f);
        }
        return text;
    };
    const std::string entries = "u:" + std::to_string(::getuid()) + ":rw,u:4242:r,g:" + std::to_string(::getgid())
                                + ":rw,g:4243:r";
    std::map<std::string, std::string> given;
    for (const std::string& f : {data, settings}) {
        if (!run("setfacl -m " + entries + " '" + f + "'"))
            GTEST_SKIP() << "the file system of " << folder << " has no ACLs";
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(f.c_str(), static_cast<uid_t>(-1), 4243), 0);
        }
        given[f] = acl(f);
        ASSERT_NE(given[f].find("user:4242:r--"), std::string::npos);
    }
    Program p(*dm);
    ASSERT_EQ(Leer(*p.m, data), 1);
    CopyText(p.m->SubjectNames[0].NOMBRE, "Nueva");
    ASSERT_EQ(SaveDataFile(*p.m, data), 1);
    p.s->BackupMinutes = 42;
    ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*p.m, *p.s, p.app, p.host));
    for (const std::string& f : {data, settings}) {
        EXPECT_EQ(acl(f), given[f]) << f;
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        if (::getuid() == 0) {
            EXPECT_EQ(st.st_gid, 4243u) << f;
        }
    }
    EXPECT_EQ(ReadWholeFile(data).value_or(""), DataFileImage(*p.m));
}

// ---- A school shared by several users ----------------------------------------------

using zw::testing::AsUser;
using zw::testing::TestUser;

// What a read of the school took: the name of its first subject and the
// start of its first period, which each save below sets to its own pair.
std::string MarksOf(const Model& m)
{
    return std::string(m.SubjectNames[0].NOMBRE) + "@" + m.PeriodTexts[0][0].start;
}

// Whose save each of the school's files holds on disk ("old" for the
// school as it was), by the marks of each save.
std::pair<std::string, std::string> SavesOnDisk(const std::string& data, const std::string& settings)
{
    const std::string d = ReadWholeFile(data).value_or(""), c = ReadWholeFile(settings).value_or("");
    auto whose = [](const std::string& bytes, const char* ana, const char* luis1, const char* luis2) {
        return bytes.find(luis2) != std::string::npos   ? "Luis-2"
               : bytes.find(luis1) != std::string::npos ? "Luis-1"
               : bytes.find(ana) != std::string::npos   ? "Ana"
                                                        : "old";
    };
    return {whose(d, "Guardado-Ana", "Guardado-Luis-1", "Guardado-Luis-2"), whose(c, "07:15", "06:11", "06:12")};
}

// Two users on one school (numeric users nobody has): Ana's save stopped
// before each of its steps, then Luis reads the school and saves it twice,
// then Ana opens it again. No read takes the data of one save with the
// settings of another, the files are never left so, and the later save is
// kept, whatever the folder lets each of them do:
// - a folder of their group (2775): Luis finishes Ana's committed save, or
//   clears what an uncommitted one left, and his saves stand;
// - a folder of Ana's that Luis may only read (755): Luis reads what Ana's
//   save committed, or the school as it was, and may not save; Ana's next
//   read finishes her save;
// - a folder of Luis's with the sticky bit, where Ana may write his files
//   but not replace them: her save is refused before anything is written,
//   saying whose the files are, and Luis reads and saves his school;
// - Ana's folder with her settings file hers alone (600): Luis, who may
//   read the data her save committed and not its settings, reads nothing
//   rather than that data without its settings; Ana reads what she
//   committed.
TEST_F(SharedSchoolTest, AnotherUsersStoppedSaveIsNeverReadMixedNorReplayedOverALaterSave)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    using zw::testing::HelperProcess;
    const int steps = Steps();
    const TestUser ana{4331, 4331, {4330}}, luis{4332, 4332, {4330}};
    // Each user's program writes the pick lists into the start folder.
    ::chmod(dir.path().c_str(), 0777);
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.is_regular_file())
            ::chmod(e.path().c_str(), 0666);
    }
    // The program each user runs, in a process of that user's made once
    // (HelperProcess), which makes it there at its first work.
    std::unique_ptr<Program> own;
    const auto programOf = [&]() -> Program& {
        if (!own)
            own = std::make_unique<Program>(*dm);
        return own->Again();
    };
    const auto refusal = [&] {
        return "refused: " + (own->host.messages.empty() ? std::string() : own->host.messages.back());
    };
    // What a read takes, by the marks each save below gives the school.
    const HelperProcess::Work read = [&](const std::string&) {
        Program& program = programOf();
        return Leer(*program.m, data) == 1 ? MarksOf(*program.m) : refusal();
    };
    // A save of what the program read last with the marks
    // "<name>|<start>".
    const HelperProcess::Work save = [&](const std::string& marks) {
        Program& program = programOf();
        CopyText(program.m->SubjectNames[0].NOMBRE, marks.substr(0, marks.find('|')));
        CopyText(program.m->PeriodTexts[0][0].start, marks.substr(marks.find('|') + 1));
        return SaveDataFile(*program.m, data) == 1 ? std::string("saved") : refusal();
    };
    // Ana's change, and its save stopped before step "<at>" (in a child of
    // her process, as a kill would stop it).
    const HelperProcess::Work stoppedSave = [&](const std::string& at) {
        StepOps stopping(StepOps::Mode::Stop, std::stoi(at));
        own->services.SetFileOps(&stopping);
        return SaveDataFile(*own->m, data) == 1 ? std::string("saved") : refusal();
    };
    // Ana's program reads the school as it was and changes it once; each
    // of her saves is a child of its process.
    const HelperProcess::Work change = [&](const std::string& marks) {
        Program& program = programOf();
        if (Leer(*program.m, data) != 1)
            return refusal();
        CopyText(program.m->SubjectNames[0].NOMBRE, marks.substr(0, marks.find('|')));
        CopyText(program.m->PeriodTexts[0][0].start, marks.substr(marks.find('|') + 1));
        return std::string("changed");
    };
    ASSERT_TRUE(AtomicWriteFile(data, oldData));
    ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
    HelperProcess anaSaving({change, stoppedSave}, &ana);
    HelperProcess anaReading({read}, &ana), luisProgram({read, save}, &luis);
    ASSERT_EQ(anaSaving.Run(0, "Guardado-Ana|07:15"), "changed");

    const std::string old = "Matematicas@08:30", anas = "Guardado-Ana@07:15";
    enum class Folder { Group, Anas, Sticky, AnasOwnSettings };
    struct Row {
        const char* what;
        Folder folder;
        std::vector<int> stops;
    };
    std::vector<int> everyStep;
    for (int at = 1; at <= steps + 1; ++at)
        everyStep.push_back(at);
    const Row rows[] = {
        {"the group's folder (2775)", Folder::Group, everyStep},
        {"Ana's folder, Luis may only read it (755)", Folder::Anas, everyStep},
        {"Luis's folder with the sticky bit (1777)", Folder::Sticky, {5}},
        {"Ana's folder, her settings file hers alone (600)", Folder::AnasOwnSettings, {5}},
    };
    for (const Row& row : rows) {
        for (const int at : row.stops) {
            SCOPED_TRACE(std::string(row.what) + ", Ana's save stopped before step " + std::to_string(at));
            // The school as it was, nothing else in its folder.
            fs::remove_all(folder);
            fs::create_directories(folder);
            const bool anasFolder = row.folder == Folder::Anas || row.folder == Folder::AnasOwnSettings;
            const uid_t owner = row.folder == Folder::Group ? 0 : anasFolder ? ana.uid : luis.uid;
            const gid_t group = row.folder == Folder::Group ? 4330 : anasFolder ? ana.gid : luis.gid;
            const unsigned folderMode = row.folder == Folder::Group ? 02775 : anasFolder ? 0755 : 01777;
            const unsigned fileMode = row.folder == Folder::Group ? 0664 : anasFolder ? 0644 : 0666;
            ASSERT_EQ(::chown(folder.c_str(), owner, group), 0);
            ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
            for (const auto& [path, bytes] : {std::pair{data, oldData}, std::pair{settings, oldSettings}}) {
                ASSERT_TRUE(AtomicWriteFile(path, bytes));
                ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
                const bool hersAlone = path == settings && row.folder == Folder::AnasOwnSettings;
                ASSERT_EQ(::chmod(path.c_str(), hersAlone ? 0600 : fileMode), 0);
            }

            const std::string anasSave = anaSaving.RunInChild(1, std::to_string(at));
            const bool committed = at > 4;
            const std::string luisRead = luisProgram.Run(0);
            if (row.folder == Folder::Sticky) {
                EXPECT_TRUE(anasSave.starts_with("refused: ")) << anasSave;
                EXPECT_NE(anasSave.find("es de otro usuario (4332)"), std::string::npos) << anasSave;
                EXPECT_EQ(anasSave.find("permiso"), std::string::npos) << anasSave;
                EXPECT_TRUE(ProgramTempsOf(data).empty());
                EXPECT_EQ(luisRead, old);
                EXPECT_EQ(luisProgram.Run(1, "Guardado-Luis-1|06:11"), "saved");
                EXPECT_EQ(anaReading.Run(0), "Guardado-Luis-1@06:11");
                continue;
            }
            if (row.folder == Folder::AnasOwnSettings) {
                EXPECT_TRUE(luisRead.starts_with("refused: ")) << luisRead;
                EXPECT_NE(luisRead.find("a medio guardar"), std::string::npos) << luisRead;
                EXPECT_EQ(SavesOnDisk(data, settings), std::make_pair(std::string("old"), std::string("old")));
                EXPECT_EQ(anaReading.Run(0), anas);
                continue;
            }
            EXPECT_EQ(luisRead, committed ? anas : old);
            const bool luisMayWrite = row.folder == Folder::Group;
            if (luisMayWrite) {
                const auto afterRead = SavesOnDisk(data, settings);
                EXPECT_EQ(afterRead.first, afterRead.second) << "a data file beside the settings of another save";
            }
            const char* expected = luisMayWrite ? "saved" : "refused: ";
            EXPECT_TRUE(luisProgram.Run(1, "Guardado-Luis-1|06:11").starts_with(expected));
            EXPECT_TRUE(luisProgram.Run(1, "Guardado-Luis-2|06:12").starts_with(expected));
            const std::string anasRead = anaReading.Run(0);
            if (luisMayWrite) {
                EXPECT_EQ(anasRead, "Guardado-Luis-2@06:12");
                EXPECT_EQ(SavesOnDisk(data, settings), std::make_pair(std::string("Luis-2"), std::string("Luis-2")));
            } else {
                EXPECT_EQ(anasRead, committed ? anas : old);
                const std::string whose = committed ? "Ana" : "old";
                EXPECT_EQ(SavesOnDisk(data, settings), std::make_pair(whose, whose));
            }
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
        }
    }
}

// ---- Two programs editing one school ------------------------------------------------

// What a save that was declined leaves as it was: the school's files on
// disk, and the program's side of it (its data set and flags, its current
// data file, its recent files).
struct SavedSide {
    std::string data, settings, image, currentFile;
    int dataModified = 0, solutionModified = 0;
    std::array<std::string, RecentFileSlots> recent;
    int recentChanges = 0;
    std::vector<std::string> left;   // the program's own files beside the school
    bool operator==(const SavedSide&) const = default;
};

SavedSide SideOf(Program& p, const std::string& data, const std::string& settings)
{
    std::vector<std::string> left = ProgramTempsOf(data);
    for (const std::string& f : ProgramTempsOf(settings))
        left.push_back(f);
    return {ReadWholeFile(data).value_or("<none>"), ReadWholeFile(settings).value_or("<none>"), DataFileImage(*p.m),
            p.app.CurrentDataFile, p.m->DataModified, p.m->SolutionModified, p.app.RecentFiles,
            p.window.recentChanges, left};
}

std::string Said(const Program& p, size_t i) { return i < p.host.messages.size() ? Cp1252ToUtf8(p.host.messages[i]) : ""; }

// Two programs read the school; the other one adds to the comment page and
// saves it. This one, which read it before that save, edits and saves:
// asked first, naming the school, each file the other saved and when
// (this user's own files: by nobody named). No replaces nothing and
// changes nothing here; the next save asks again, and Yes replaces the
// other's save. What this program wrote is its own from then on, while the
// other program's next save asks in its turn.
TEST_F(SharedSchoolTest, ASaveAsksBeforeItReplacesWhatAnotherProgramSavedSinceItsRead)
{
    Program a(*dm), b(*dm);
    ASSERT_EQ(Leer(*a.m, data), 1);
    ASSERT_EQ(Leer(*b.m, data), 1);
    CopyText(b.m->DataComment, "Claustro el lunes");
    ASSERT_EQ(SaveDataFile(*b.m, data), 1);
    EXPECT_TRUE(b.host.messages.empty());

    CopyText(a.m->SubjectNames[0].NOMBRE, "Cambio de A");
    a.m->SolutionModified = 1;
    ASSERT_TRUE(DataSetModified(*a.m));
    a.host.answer = IDNO;
    const SavedSide before = SideOf(a, data, settings);
    EXPECT_EQ(SaveDataFile(*a.m, data), 0);
    ASSERT_EQ(a.host.messages.size(), 1u);   // the question, and no failure
    const std::string asked = Said(a, 0);
    const std::string when = LocalTimeText(StampOfFile(data, MaxDataFileSize()));
    EXPECT_NE(asked.find("Otro programa ha guardado el horario Centro después"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Centro.dat el " + when), std::string::npos) << asked;
    EXPECT_NE(asked.find("Centro.CFG el "), std::string::npos) << asked;
    EXPECT_NE(asked.find("'Salvar horario como...'"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("usuario"), std::string::npos) << asked;
    EXPECT_EQ(SideOf(a, data, settings), before);

    a.host.answer = IDYES;
    EXPECT_EQ(SaveDataFile(*a.m, data), 1);
    ASSERT_EQ(a.host.messages.size(), 2u);
    EXPECT_NE(Said(a, 1).find("Otro programa ha guardado"), std::string::npos) << Said(a, 1);
    EXPECT_EQ(ReadWholeFile(data).value(), DataFileImage(*a.m));
    EXPECT_FALSE(DataSetModified(*a.m));
    EXPECT_EQ(a.m->SolutionModified, 0);
    EXPECT_EQ(SaveDataFile(*a.m, data), 1);
    EXPECT_EQ(a.host.messages.size(), 2u);

    b.host.answer = IDNO;
    const std::string aData = ReadWholeFile(data).value();
    EXPECT_EQ(SaveDataFile(*b.m, data), 0);
    EXPECT_EQ(b.host.messages.size(), 1u);
    EXPECT_EQ(ReadWholeFile(data).value(), aData);
}

// Another program saved the school after this one read it, and a list
// that no save could have written stands beside it: the question before
// replacing that save names the list too. On No nothing is written; on Yes
// the school is written and the list moved aside.
TEST_F(SharedSchoolTest, AListBesideTheSchoolIsToldBeforeOrInsteadOfTheQuestion)
{
    Program a(*dm), b(*dm);
    ASSERT_NO_FATAL_FAILURE(BothReadThenTheOtherSaves(a, b));
    CopyText(a.m->SubjectNames[0].NOMBRE, "Cambio de A");
    const std::string list = folder + "/" + NewStagingName("Centro.dat.lista~");
    std::ofstream(list) << std::string(70000, 'x');
    const SavedSide before = SideOf(a, data, settings);
    a.host.answer = IDNO;
    EXPECT_EQ(SaveDataFile(*a.m, data), 0);
    // The list, which tells nothing of what the files hold, named in the
    // question beside the other program's save.
    ASSERT_EQ(a.host.messages.size(), 1u);
    EXPECT_NE(Said(a, 0).find("Otro programa ha guardado"), std::string::npos) << Said(a, 0);
    EXPECT_NE(a.host.messages[0].find(list), std::string::npos) << Said(a, 0);
    EXPECT_EQ(SideOf(a, data, settings), before);
    EXPECT_TRUE(fs::exists(list));
    a.host.answer = IDYES;
    a.host.messages.clear();
    EXPECT_EQ(SaveDataFile(*a.m, data), 1);
    ASSERT_EQ(a.host.messages.size(), 2u);
    EXPECT_NE(Said(a, 0).find("Otro programa ha guardado"), std::string::npos) << Said(a, 0);
    EXPECT_NE(a.host.messages[1].find(list + " es ahora "), std::string::npos) << Said(a, 1);
    EXPECT_EQ(ReadWholeFile(data).value(), DataFileImage(*a.m));
    EXPECT_FALSE(fs::exists(list));
}

// Only a change of the files' bytes since the read is another program's
// save: a file removed or made counts, one only touched or written again
// with the same bytes does not. Each change is named in the question, and
// the declined save writes nothing.
TEST_F(SharedSchoolTest, OnlyAChangeOfTheBytesOfTheSchoolsFilesIsAskedAbout)
{
    const auto changed = [](const std::string& path) {
        std::string bytes = ReadWholeFile(path).value();
        bytes[bytes.size() / 2] ^= 1;
        ASSERT_TRUE(AtomicWriteFile(path, bytes));
    };
    const auto touched = [](const std::string& path) {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Row {
        const char* what;
        std::function<void()> beforeRead, meanwhile;
        const char* named;   // "": saved without a question
    };
    const Row rows[] = {
        {"the data file touched", {}, [&] { touched(data); }, ""},
        {"both written again with the same bytes", {}, [&] {
             ASSERT_TRUE(AtomicWriteFile(data, ReadWholeFile(data).value()));
             ASSERT_TRUE(AtomicWriteFile(settings, ReadWholeFile(settings).value()));
         }, ""},
        {"the data file changed", {}, [&] { changed(data); }, "Centro.dat el "},
        {"the settings file changed", {}, [&] { changed(settings); }, "Centro.CFG el "},
        {"the data file removed", {}, [&] { fs::remove(data); }, "Centro.dat, que ya no está"},
        {"the settings file removed", {}, [&] { fs::remove(settings); }, "Centro.CFG, que ya no está"},
        {"a settings file made where none was read", [&] { fs::remove(settings); },
         [&] { ASSERT_TRUE(AtomicWriteFile(settings, oldSettings)); }, "Centro.CFG el "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(AtomicWriteFile(data, oldData));
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        if (row.beforeRead)
            row.beforeRead();
        Program p(*dm);
        ASSERT_EQ(Leer(*p.m, data), 1);
        Change(p);
        row.meanwhile();
        p.host.answer = IDNO;
        const SavedSide before = SideOf(p, data, settings);
        const std::string named = row.named;
        EXPECT_EQ(SaveDataFile(*p.m, data), named.empty() ? 1 : 0);
        if (named.empty()) {
            EXPECT_TRUE(p.host.messages.empty()) << Said(p, 0);
            continue;
        }
        ASSERT_EQ(p.host.messages.size(), 1u);
        EXPECT_NE(Said(p, 0).find("(" + named), std::string::npos) << Said(p, 0);
        EXPECT_EQ(SideOf(p, data, settings), before);
    }
}

// Another program (a process of its own; another user's in the group's
// folder where the tests may act as one) saves the school after this one
// read it: the question names that user. While it is open this program
// holds no lock: the other saves again at once. Once answered, the files
// are looked at again, and the save that came meanwhile is asked about in
// its turn before this program's replaces it.
TEST_F(SharedSchoolTest, TheQuestionHoldsNoLockAndASaveThatCameWhileItWasOpenIsAskedAbout)
{
    using zw::testing::HelperProcess;
    const bool asAnother = zw::testing::CanActAsOtherUsers();
    const TestUser luis{4332, 4332, {4330}};
    if (asAnother) {
        // The group's folder; each program writes its pick lists into the
        // start folder.
        ::chmod(dir.path().c_str(), 0777);
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.is_regular_file())
                ::chmod(e.path().c_str(), 0666);
        }
        ASSERT_EQ(::chown(folder.c_str(), 0, 4330), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
        for (const std::string& f : {data, settings, DataSetLockPath(data)}) {
            ASSERT_EQ(::chown(f.c_str(), 0, 4330), 0);
            ASSERT_EQ(::chmod(f.c_str(), 0664), 0);
        }
    }
    std::unique_ptr<Program> own;
    const HelperProcess::Work read = [&](const std::string&) {
        own = std::make_unique<Program>(*dm);
        return Leer(*own->m, data) == 1 ? std::string("read") : Said(*own, 0);
    };
    // A save that waits for no other program's lock.
    const HelperProcess::Work save = [&](const std::string& mark) {
        own->services.SetLockWait(milliseconds(0));
        CopyText(own->m->SubjectNames[0].NOMBRE, mark);
        return SaveDataFile(*own->m, data) == 1 ? std::string("saved") : "refused: " + Said(*own, 0);
    };
    HelperProcess other({read, save}, asAnother ? &luis : nullptr);
    Program a(*dm);
    ASSERT_EQ(Leer(*a.m, data), 1);
    ASSERT_EQ(other.Run(0), "read");
    ASSERT_EQ(other.Run(1, "Guardado-1"), "saved");

    CopyText(a.m->SubjectNames[0].NOMBRE, "Guardado-A");
    a.host.answer = IDYES;
    a.host.whileAsked = [&] {
        if (a.host.messages.size() == 1) {
            EXPECT_EQ(other.Run(1, "Guardado-2"), "saved");
        }
        if (a.host.messages.size() > 2)
            a.host.answer = IDNO;   // asked once too often: the save ends, and fails the test
    };
    EXPECT_EQ(SaveDataFile(*a.m, data), 1);
    ASSERT_EQ(a.host.messages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string asked = Said(a, i);
        EXPECT_NE(asked.find("Otro programa ha guardado"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("por el usuario 4332") != std::string::npos, asAnother) << asked;
    }
    EXPECT_EQ(ReadWholeFile(data).value(), DataFileImage(*a.m));
}

// A change of the settings alone (the cell-layout button, the language
// dialog) asks as a save does before it replaces the settings file that
// another program saved, and about that file alone: declined, nothing is
// written; agreed, the file takes this program's layout and keeps the
// other's times. Its own write is no other's save; the data file the other
// saved still is.
TEST_F(SharedSchoolTest, AChangeOfTheSettingsAloneAsksBeforeItReplacesAnotherProgramsSave)
{
    Program a(*dm), b(*dm);
    ASSERT_NO_FATAL_FAILURE(BothReadThenTheOtherSaves(a, b));

    LayoutAt(a.s->CellLayouts, ViewRoom, 1)->CellWidth = 321;
    a.host.answer = IDNO;
    const SavedSide before = SideOf(a, data, settings);
    EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, a.host));
    ASSERT_EQ(a.host.messages.size(), 1u);
    EXPECT_NE(Said(a, 0).find("¿Reemplazar su configuración"), std::string::npos) << Said(a, 0);
    EXPECT_NE(Said(a, 0).find("(Centro.CFG el "), std::string::npos) << Said(a, 0);
    EXPECT_EQ(Said(a, 0).find("Centro.dat"), std::string::npos) << Said(a, 0);
    EXPECT_EQ(SideOf(a, data, settings), before);

    a.host.answer = IDYES;
    EXPECT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, a.host));
    EXPECT_EQ(a.host.messages.size(), 2u);
    Program r(*dm);
    ASSERT_EQ(Leer(*r.m, data), 1);
    EXPECT_EQ(LayoutAt(r.s->CellLayouts, ViewRoom, 1)->CellWidth, 321);
    EXPECT_STREQ(r.m->PeriodTexts[0][0].start, "07:15");
    EXPECT_STREQ(r.m->SubjectNames[0].NOMBRE, "Nueva");

    EXPECT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, a.host));
    EXPECT_EQ(a.host.messages.size(), 2u);
    a.host.answer = IDNO;
    EXPECT_EQ(SaveDataFile(*a.m, data), 0);
    ASSERT_EQ(a.host.messages.size(), 3u);
    EXPECT_NE(Said(a, 2).find("(Centro.dat el "), std::string::npos) << Said(a, 2);
    EXPECT_EQ(Said(a, 2).find("Centro.CFG"), std::string::npos) << Said(a, 2);
}

// Another program's save of the school stopped before each of its steps,
// after this one read it: once that save had committed (its list in
// place), it is that program's save, finished first and then asked about,
// and No leaves it whole; before that it left nothing, and the save asks
// nothing.
TEST_F(DataSetSaveTest, AnotherProgramsStoppedSaveIsAskedAboutOnceItCommitted)
{
    const int steps = Steps();
    for (int at = 1; at <= steps + 1; ++at) {
        SCOPED_TRACE("the other's save stopped before step " + std::to_string(at));
        Program& p = Writer();
        ReadAndChange(p);
        CopyText(p.m->SubjectNames[0].NOMBRE, "Cambio de este");
        StoppedSave(at, data);
        p.host.answer = IDNO;
        const bool committed = at > 4;
        EXPECT_EQ(SaveDataFile(*p.m, data), committed ? 0 : 1);
        ASSERT_EQ(p.host.messages.size(), committed ? 1u : 0u);
        if (committed) {
            EXPECT_NE(Said(p, 0).find("Otro programa ha guardado"), std::string::npos) << Said(p, 0);
            EXPECT_EQ(ReadWholeFile(data).value(), newData);
            EXPECT_EQ(ReadWholeFile(settings).value(), newSettings);
        } else {
            EXPECT_EQ(ReadWholeFile(data).value(), DataFileImage(*p.m));
        }
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        p.host.answer = IDOK;
    }
}

// Writes of other files than the ones read: a saved state and the backup
// copy ask nothing and leave the comparison as it was (this program's
// save still asks about the other's); "Salvar como" to another name asks
// nothing (its file dialog asked) and makes that file the one compared.
// The backup copy that would replace the file read (the school opened is
// the backup file) never replaces another program's save of it, and asks
// nothing: it is not written, and the save asks.
TEST_F(SharedSchoolTest, StatesBackupsAndSaveAsFollowTheirOwnRules)
{
    Program a(*dm), b(*dm);
    ASSERT_NO_FATAL_FAILURE(BothReadThenTheOtherSaves(a, b));
    CopyText(a.m->SubjectNames[0].NOMBRE, "Cambio de A");
    a.host.answer = IDNO;

    EXPECT_EQ(SaveCurrentState(*a.m, data), 1);
    const std::string backup = folder + "/RESPALDO.DAT";
    EXPECT_TRUE(WriteBackupCopy(*a.m, backup));
    EXPECT_EQ(ReadWholeFile(backup).value_or(""), DataFileImage(*a.m));
    EXPECT_TRUE(a.host.messages.empty()) << Said(a, 0);
    EXPECT_EQ(SaveDataFile(*a.m, data), 0);
    EXPECT_EQ(a.host.messages.size(), 1u);

    const std::string copy = folder + "/Copia.dat";
    ASSERT_TRUE(AtomicWriteFile(copy, oldData));
    a.host.messages.clear();
    a.services.SetCurrentDataFile(copy);
    EXPECT_EQ(SaveDataFile(*a.m, copy), 1);
    EXPECT_TRUE(a.host.messages.empty()) << Said(a, 0);
    Program c(*dm);
    ASSERT_EQ(Leer(*c.m, copy), 1);
    ASSERT_EQ(SaveDataFile(*b.m, data), 1);   // the old name saved again: no longer this program's
    EXPECT_EQ(SaveDataFile(*a.m, copy), 1);
    EXPECT_TRUE(a.host.messages.empty()) << Said(a, 0);
    Change(c);
    ASSERT_EQ(SaveDataFile(*c.m, copy), 1);
    EXPECT_EQ(SaveDataFile(*a.m, copy), 0);
    EXPECT_EQ(a.host.messages.size(), 1u);

    // The backup file opened as the school.
    Program d(*dm);
    ASSERT_EQ(Leer(*d.m, backup), 1);
    ASSERT_EQ(Leer(*c.m, backup), 1);
    EXPECT_TRUE(WriteBackupCopy(*d.m, backup));   // nobody else saved it
    Change(c);
    ASSERT_EQ(SaveDataFile(*c.m, backup), 1);
    const std::string others = ReadWholeFile(backup).value();
    EXPECT_FALSE(WriteBackupCopy(*d.m, backup));
    EXPECT_EQ(ReadWholeFile(backup).value(), others);
    EXPECT_TRUE(d.host.messages.empty()) << Said(d, 0);
    d.host.answer = IDNO;
    EXPECT_EQ(SaveDataFile(*d.m, backup), 0);
    EXPECT_EQ(d.host.messages.size(), 1u);
}

// A settings file that is another name of its data file (a symbolic link
// to it, a hard link), or the reverse, is told on every read and refused on
// every write (a save, a change of the settings alone, the backup), every
// file as it was. The advice names the name whose bytes are not what it
// should hold (a data file's header tells them apart), so that, followed,
// it keeps what the school's files hold.
TEST_F(DataSetSaveTest, ASettingsFileThatIsAnotherNameOfTheDataFileIsToldAndRefusedOnEveryRoad)
{
    const std::string backup = folder + "/RESPALDO.DAT", backupSettings = folder + "/RESPALDO.CFG";
    const std::string aside = folder + "/apartado";
    struct Row {
        const char* what;
        bool dataIsTheLink;   // the data file's name made the other name (else the settings file's)
        bool hard;
    };
    const Row rows[] = {
        {"the settings file a symbolic link to the data file", false, false},
        {"the settings file another name of the data file", false, true},
        {"the data file another name of the settings file", true, true},
        {"the data file a symbolic link to the settings file", true, false},
    };
    // Every entry of the school's folder: a link as where it leads, a file
    // as its bytes.
    const auto state = [&] {
        std::map<std::string, std::string> entries;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string path = e.path().string();
            // The locks a save makes before it is refused.
            if (IsDataSetLockName(e.path().filename().string()))
                continue;
            entries[e.path().filename().string()] =
                fs::is_symlink(e.symlink_status()) ? "-> " + fs::read_symlink(path).string()
                                                   : ReadWholeFile(path).value_or("?");
        }
        return entries;
    };
    const auto crossed = [](const std::string& from, const std::string& place, bool hard) {
        fs::remove(place);
        if (hard)
            fs::create_hard_link(from, place);
        else
            fs::create_symlink(from, place);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(aside);
        fs::remove(backup);
        fs::remove(backupSettings);
        ASSERT_TRUE(AtomicWriteFile(data, oldData));
        ASSERT_TRUE(AtomicWriteFile(settings, oldSettings));
        const std::string link = row.dataIsTheLink ? data : settings;
        crossed(row.dataIsTheLink ? settings : data, link, row.hard);
        // The bytes both names reach, and the name that does not hold them.
        const std::string held = row.dataIsTheLink ? oldSettings : oldData;
        const std::string moved = row.hard ? (row.dataIsTheLink ? data : settings) : link;
        ASSERT_TRUE(AtomicWriteFile(backup, oldData));
        crossed(backup, backupSettings, false);
        const auto before = state();

        Program& reader = Reader();
        EXPECT_EQ(Leer(*reader.m, data), 0);
        EXPECT_EQ(reader.host.messages.size(), 1u);
        EXPECT_NE(Said(reader, 0).find("mueva " + moved + " a otro sitio"), std::string::npos) << Said(reader, 0);

        Program& writer = Writer();
        writer.services.SetCurrentDataFile(data);
        CopyText(writer.m->SubjectNames[0].NOMBRE, "Otro nombre");
        EXPECT_EQ(SaveDataFile(*writer.m, data), 0);
        EXPECT_EQ(writer.host.messages.size(), 1u);
        EXPECT_NE(Said(writer, 0).find("mueva " + moved + " a otro sitio"), std::string::npos) << Said(writer, 0);
        writer.host.messages.clear();
        EXPECT_FALSE(SaveSettingsKeepingTheDataSet(*writer.m, *writer.s, writer.app, writer.host));
        EXPECT_EQ(writer.host.messages.size(), 1u);
        EXPECT_NE(Said(writer, 0).find("mueva " + moved + " a otro sitio"), std::string::npos) << Said(writer, 0);
        writer.host.messages.clear();
        EXPECT_FALSE(WriteBackupCopy(*writer.m, backup));
        EXPECT_EQ(state(), before);

        // The advice followed: what the two names held is kept.
        fs::rename(moved, aside);
        const std::string stays = moved == data ? settings : data;
        EXPECT_EQ(ReadWholeFile(stays).value_or(""), held);
        if (stays == data) {
            EXPECT_EQ(Leer(*reader.m, data), 1);
        }
        fs::remove(aside);
    }
}

TEST(RecentFiles, EnteredNewestLastWithTheOldestDroppingOut)
{
    using List = std::array<std::string, RecentFileSlots>;
    struct Case {
        const char* name;
        List before;
        std::string current;
        bool entered;
        List after;
    };
    const List five = {"/d/a.dat", "/d/b.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", ""};
    const Case cases[] = {
        {"into an empty list", {}, "/d/X.dat", true, {"", "", "", "", "/d/X.dat", ""}},
        {"full list drops slot 0", five, "/d/g.DAT", true,
         {"/d/b.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", "/d/g.DAT", ""}},
        {"an older entry moves up", five, "/D/B.dat", true,
         {"/d/a.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", "/D/B.dat", ""}},
        {"already the newest", five, "/D/F.DAT", false, five},
        {"not a data file", five, "/d/g.txt", false, five},
        {"the online store's copies", five, "/home/ana/Nube/g.dat", false, five},
        {"no current file", five, "", false, five},
        {"gaps close up", {"", "/d/a.dat", "", "/d/b.dat", "", ""}, "/d/c.dat", true,
         {"", "", "/d/a.dat", "/d/b.dat", "/d/c.dat", ""}},
    };
    for (const Case& c : cases) {
        AppState app;
        app.RecentFiles = c.before;
        app.CurrentDataFile = c.current;
        EXPECT_EQ(EnterRecentFile(app), c.entered) << c.name;
        EXPECT_EQ(app.RecentFiles, c.after) << c.name;
    }
}

} // namespace
} // namespace zw
