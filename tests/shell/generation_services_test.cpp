#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "generation/incidences.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "generation/validation_fixture.h"
#include "model/data_file.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "shell/engine_tables.h"
#include "shell/generation_services.h"
#include "shell/settings.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

// The process works in `dir` for the life of the object: the backup copy
// goes to the current folder.
class InFolder {
public:
    explicit InFolder(const std::string& dir) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~InFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }

private:
    std::filesystem::path saved_;
};

// Runs the generation window as a run without a person would, and records
// what the run asked of the windows.
class HeadlessFrames : public GenerationFrames {
public:
    void RunGenerationWindow(Model& m, GenerationRun& run, bool) override
    {
        ++windows;
        SeedGeneration(run, 7);
        finished = RunGenerationHeadless(m, run, run.GenerationMode, false);
    }
    void OpenSolutionFrame() override { ++solutionFrames; }
    void ShowIncidences(const std::vector<IncidenceRow>& rows) override { shown.push_back(rows); }
    void ShowSubjectNamesTab() override { ++namesTab; }
    void ReadDepartmentLines(Model&) override { ++departmentReads; }

    int windows = 0, finished = 0, solutionFrames = 0, namesTab = 0, departmentReads = 0;
    std::vector<std::vector<IncidenceRow>> shown;
};

// A school of two groups, two teachers and two rooms: eight lines of three
// hours (a double and a single session), written into the working tables of
// a fresh start folder that is the current folder.
class GenerationServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        school.m.DataLoaded = 1;   // a run works on a loaded data set
        ConfigureDataModule(dm);
        const dbf::Result r = RebuildWorkTables(dm);
        ASSERT_TRUE(r) << r.message();

        school.Group("1B", "1ESO", "1", "B");
        for (const char* group : {"1A", "1B"}) {
            const bool first = group[1] == 'A';
            for (const auto& [subject, teacher, room] :
                 {std::tuple{"MAT", first ? "ANA" : "BEA", first ? "AU1" : "AU2"},
                  std::tuple{"LEN", first ? "BEA" : "ANA", first ? "AU2" : "AU1"}}) {
                SubjectAssignment& a = school.Line(subject, teacher);
                CopyText(a.GRUP, group);
                CopyText(a.AULA[0], room);
                a.grid.fill('.');
            }
        }
        for (int32_t t = 0; t < school.m.Teachers.Count; ++t)
            school.m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
    }

    void WriteTables()
    {
        DataFrameServices frame;
        for (auto write : {WriteNomAsgTable, WriteProfTable, WriteGrupTable, WriteAulaTable, WriteAsigTable,
                           WriteAsigProfTable}) {
            const dbf::Result r = write(school.m, dm, frame);
            ASSERT_TRUE(r) << r.message();
        }
        // The services open what they read.
        dm.CloseAllTables();
    }

    // Sets fields of the row of subject line `id` in asig.dbf, as the user's
    // edits in the grid leave it.
    void EditLine(int32_t id, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        dbf::Cursor c(dm.Engine(), dm.TablaAsig.DatabaseName(), dm.TablaAsig.TableName());
        ASSERT_TRUE(c.Open());
        for (c.First(); !c.Eof(); c.Next()) {
            if (c.FieldByName("ID").AsInteger() != id)
                continue;
            ASSERT_TRUE(c.Edit());
            for (const auto& [field, value] : values)
                ASSERT_TRUE(c.FieldByName(field).SetAsString(value)) << field;
            ASSERT_TRUE(c.Post()) << c.LastError();
            return;
        }
        FAIL() << "no row of line " << id;
    }

    // An empty model with the school's week.
    static std::unique_ptr<Model> EmptyModel(Host& host)
    {
        auto m = std::make_unique<Model>();
        EXPECT_EQ(AllocateModel(*m), 1);
        InitModel(*m);
        m->host = &host;
        m->Days = 5;
        m->Periods = 6;
        m->SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
        return m;
    }

    // Appends a row to inciden.dbf, as a run before this one left it.
    void StaleIncidence()
    {
        IncidencesTable table(dm);
        ASSERT_TRUE(table.AddIncidence(99, "de la vez anterior"));
    }

    std::vector<int32_t> Cells(const Model& m)
    {
        std::vector<int32_t> cells;
        for (int32_t i = 0; i <= m.LastSession; ++i)
            cells.push_back(m.Sessions[static_cast<size_t>(i)].cell);
        return cells;
    }

    TempDir dir;
    InFolder here{dir.path()};
    DataMod dm{dir.path()};
    test::CheckSchool school;
    Settings settings;
    test::KeyHost host;
    HeadlessFrames frames;
};

TEST_F(GenerationServicesTest, RunFromTheTablesPlacesEverySessionAndWritesTheBackup)
{
    WriteTables();
    StaleIncidence();
    Model& m = school.m;
    // The tables hold the user's edits: the model is behind them. The first
    // line has two hours in the table, a teacher and a line are named
    // otherwise in the model.
    EditLine(0, {{"NHORAS", "2"}, {"SESI", "11"}});
    CopyText(m.Teachers[1].ABREV, "XXX");
    CopyText(m.SubjectAssignments[3].GRUP, "1A");
    CopyText(settings.BackupName, "COPIA");

    EngineTables engine(dm);
    ShellGenerationServices services(dm, engine, settings, nullptr, &frames);
    GenerationRun run;
    HeadlessWindow window(m, run);
    run.window = &window;
    run.services = &services;
    run.incidences = &engine.incidences.Sink();
    run.PauseSeconds = 0;

    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(services.LastError(), "");
    ASSERT_EQ(frames.windows, 1);
    EXPECT_EQ(frames.finished, 1);

    // The model came back from the tables.
    EXPECT_EQ(m.SubjectAssignmentCount, 4);
    EXPECT_EQ(TextOf(m.Teachers[1].ABREV), "BEA");
    EXPECT_EQ(TextOf(m.SubjectAssignments[3].GRUP), "1B");
    EXPECT_EQ(m.SubjectAssignments[3].group, 1);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].NHORAS), "2");
    EXPECT_EQ(m.DataErrors, 0);
    EXPECT_EQ(frames.departmentReads, 1);

    // Every session placed, the grids agreeing with the sessions.
    // Half-slots of each line: three hours, two for the first as its row
    // says.
    std::vector<int> halfSlots(4, 0);
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& session = m.Sessions[static_cast<size_t>(i)];
        if (IsRealMember(session) && session.assignment < 4)
            halfSlots[static_cast<size_t>(session.assignment)] += session.length;
    }
    EXPECT_EQ(halfSlots, (std::vector<int>{4, 6, 6, 6}));
    EXPECT_EQ(CountUnplacedSessions(m), 0);
    const std::vector<std::string> findings = CheckOccupancy(m);
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());

    // The windows: the subject-names tab after the lines were written, a
    // solution frame opened, no incidences window (the stale row went).
    EXPECT_EQ(frames.namesTab, 1);
    EXPECT_EQ(frames.solutionFrames, 1);
    EXPECT_TRUE(frames.shown.empty());
    EXPECT_TRUE(engine.incidences.Sink().ListRows().empty());
    EXPECT_EQ(dm.EditsPendingCheck, 0);

    // The backup copy is in the start folder and reads back whole.
    const std::string backup = (std::filesystem::path(dir.path()) / "COPIA.DAT").string();
    ASSERT_TRUE(std::filesystem::exists(backup));
    std::unique_ptr<Model> back = EmptyModel(host);
    ASSERT_EQ(Leer(*back, backup), 1);
    EXPECT_EQ(back->SubjectAssignmentCount, 4);
    EXPECT_EQ(Cells(*back), Cells(m));
    EXPECT_TRUE(CheckOccupancy(*back).empty());
}

TEST_F(GenerationServicesTest, LineOfAnUndeterminedTeacherWithoutTeachersLeavesItsIncidence)
{
    // A line of LEN for 1A with teacher '*' and no subject-teacher row to
    // take one from. With the checks on it is an error of the data; with
    // them off the run goes ahead and cannot place it.
    school.m.ProfIndet = 1;
    SubjectAssignment& star = school.Line("LEN", "*");
    star.grid.fill('.');
    const int32_t line = star.id;
    WriteTables();
    Model& m = school.m;

    EngineTables engine(dm);
    ShellGenerationServices services(dm, engine, settings, nullptr, &frames);
    GenerationRun run;
    HeadlessWindow window(m, run);
    run.window = &window;
    run.services = &services;
    run.incidences = &engine.incidences.Sink();
    run.PauseSeconds = 0;

    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(frames.windows, 0);   // refused by the checks
    EXPECT_EQ(m.DataErrors, 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "RESPALDO.DAT"));

    m.ChecksEnabled = 0;
    OpenGeneration(m, run, kModePlaceAll);
    ASSERT_EQ(frames.windows, 1);
    EXPECT_EQ(frames.finished, 1);
    // The lines of known teachers placed, the line of '*' not.
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& session = m.Sessions[static_cast<size_t>(i)];
        if (IsRealMember(session)) {
            EXPECT_EQ(session.cell == -1, session.assignment == line) << i;
        }
    }
    EXPECT_TRUE(CheckOccupancy(m).empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "RESPALDO.DAT"));

    // One row for the line, in the table and in the incidences window.
    const std::vector<IncidenceRow> rows = engine.incidences.Sink().ListRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].assignment, line);
    EXPECT_EQ(rows[0].text.rfind("Compruebe si el profesor de la asignatura LEN", 0), 0u) << rows[0].text;
    ASSERT_EQ(frames.shown.size(), 1u);
    EXPECT_EQ(frames.shown[0], rows);
}

TEST_F(GenerationServicesTest, UnreadableTableStopsTheRunWithAMessage)
{
    WriteTables();
    // A teachers' table that is not a table any more.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (UpperAscii(entry.path().filename().string()) == "PROF.DBF")
            std::ofstream(entry.path(), std::ios::trunc) << "garbage";
    }
    Model& m = school.m;
    CopyText(m.SubjectAssignments[0].NHORAS, "1");
    struct Recording : test::KeyHost {
        int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
        {
            shown.push_back(Cp1252ToUtf8(text));
            return IDOK;
        }
        std::vector<std::string> shown;
    } recording;
    m.host = &recording;

    EngineTables engine(dm);
    ShellGenerationServices services(dm, engine, settings, nullptr, &frames);
    GenerationRun run;
    run.services = &services;
    OpenGeneration(m, run, kModePlaceAll);
    EXPECT_EQ(frames.windows, 0);
    ASSERT_EQ(recording.shown.size(), 1u);
    EXPECT_NE(UpperAscii(recording.shown[0]).find("PROF.DBF"), std::string::npos) << recording.shown[0];
    EXPECT_NE(services.LastError(), "");
    // The other tables were read all the same.
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].NHORAS), "3");
    EXPECT_EQ(services.CheckAllData(m), 1);
}

TEST_F(GenerationServicesTest, IncidenceSinkOverTheTableListsAndEmpties)
{
    EngineTables engine(dm);
    IncidenceSink& sink = engine.incidences.Sink();
    EXPECT_TRUE(sink.ListRows().empty());
    sink.AddIncidence(7, "siete");
    sink.AddIncidence(3, Utf8ToCp1252("tres ñ"));
    sink.AddIncidence(12, std::string(300, 'x'));
    EXPECT_TRUE(sink.HasIncidence(3));
    const std::vector<IncidenceRow> rows = sink.ListRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (IncidenceRow{3, Utf8ToCp1252("tres ñ")}));
    EXPECT_EQ(rows[1], (IncidenceRow{7, "siete"}));
    EXPECT_EQ(rows[2], (IncidenceRow{12, std::string(kIncidenceTextSize, 'x')}));

    sink.Clear();
    EXPECT_TRUE(sink.ListRows().empty());
    EXPECT_FALSE(sink.HasIncidence(3));
    // Emptied in the file too.
    engine.incidences.Table().Close();
    dbf::Cursor c(dm.Engine(), dm.Database.name, std::string(kIncidencesTable));
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.RecordCount(), 0);
}

TEST(ShellGenerationServicesBackup, BackupNameStaysAFileOfTheCurrentFolder)
{
    TempDir dir;
    DataMod dm{dir.path()};
    EngineTables engine(dm);
    Settings settings;
    ShellGenerationServices services(dm, engine, settings);
    const struct {
        const char* stored;   // UTF-8, stored as Windows-1252
        const char* name;
    } cases[] = {
        {"RESPALDO", "RESPALDO"}, {"Copia año", "Copia año"}, {"", "RESPALDO"},
        {"../fuera", "RESPALDO"}, {"sub/dir", "RESPALDO"},    {"..", "RESPALDO"},
    };
    for (const auto& c : cases) {
        CopyText(settings.BackupName, Utf8ToCp1252(c.stored));
        EXPECT_EQ(services.BackupName(), c.name) << c.stored;
    }
}

} // namespace
} // namespace zw
