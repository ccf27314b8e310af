// The files of a data set on the roads beside the plain save: the backup
// copy opened in a later run, a restored saved state and what the caption
// says of it, and the panels of a data set read after a new or imported one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QSplitter>

#include "model/data_file.h"
#include "model/text.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "program_fixture.h"
#include "shell/window_layout.h"
#include "shell/backup.h"
#include "shell/settings.h"
#include "shell/ui/file_commands.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

struct DataSetFilesTest : ProgramTest {
    Model& M() { return program->model; }
    std::string Bytes(const std::string& path) { return ReadWholeFile(path).value_or(""); }
};

// What a school's period rows are: every row of both time frames and the
// per-day labels.
struct PeriodRows {
    decltype(Model::PeriodTexts) rows;
    decltype(Model::FrameDayPeriodTexts) dayLabels;
    explicit PeriodRows(const Model& m)
    {
        std::memcpy(&rows, &m.PeriodTexts, sizeof rows);
        std::memcpy(&dayLabels, &m.FrameDayPeriodTexts, sizeof dayLabels);
    }
    void ExpectIn(const Model& m) const
    {
        for (int f = 0; f < TimeFrames; ++f) {
            for (int r = 0; r < PeriodRowsPerFrame; ++r) {
                SCOPED_TRACE(::testing::Message() << "frame " << f << " row " << r);
                EXPECT_STREQ(m.PeriodTexts[f][r].label, rows[f][r].label);
                EXPECT_STREQ(m.PeriodTexts[f][r].secondLabel, rows[f][r].secondLabel);
                EXPECT_STREQ(m.PeriodTexts[f][r].start, rows[f][r].start);
                EXPECT_STREQ(m.PeriodTexts[f][r].duration, rows[f][r].duration);
            }
        }
        EXPECT_EQ(std::memcmp(&m.FrameDayPeriodTexts, &dayLabels, sizeof dayLabels), 0);
    }
};

// The backup copy, opened in a later run (after a crash or a restart),
// gives the school as it was: its period times and texts, not those of a
// new data set.
TEST_F(DataSetFilesTest, TheBackupOpenedInALaterRunHasTheSchoolsPeriodRows)
{
    int64_t now = 1000;
    Start();
    main->SetClock([&] { return now; });
    main->Backup() = BackupClock(now);
    OpenExampleSchool();
    const PeriodRows school(M());
    ASSERT_STREQ(M().PeriodTexts[0][0].start, "08:00");   // a new data set has 00:00
    M().DataModified = 1;
    now += 601;
    main->AppIdle();
    ASSERT_EQ(main->LastBackupTick(), BackupTickResult::Written);
    const std::string backup = dir.File("RESPALDO.DAT");
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_TRUE(ProgramTempsOf(backup).empty());

    Quit();
    Start();
    ASSERT_TRUE(ReadDataFileInPlace(*main, backup));
    Settle();
    school.ExpectIn(M());
}

// After a saved state is restored, a save writes the state's file: the
// caption names that file, not the school's.
TEST_F(DataSetFilesTest, ARestoredStateIsNamedInTheCaptionAsTheFileASaveWrites)
{
    Start();
    const std::string school = OpenExampleSchool();
    const QString schoolCaption = main->windowTitle();
    EXPECT_TRUE(schoolCaption.endsWith("/ejemplo")) << schoolCaption.toStdString();
    ASSERT_EQ(SaveStateCommand(*main), 1);
    const std::string state = dir.File("ejemplo.Z01");
    ASSERT_TRUE(fs::exists(state));
    ASSERT_EQ(RestoreStateCommand(*main, 1), 1);
    Settle();
    EXPECT_TRUE(main->windowTitle().endsWith("/ejemplo.Z01")) << main->windowTitle().toStdString();

    const std::string schoolBytes = Bytes(school);
    CopyText(M().PeriodTexts[0][0].start, "07:45");
    M().DataModified = 1;
    ASSERT_TRUE(main->SaveCurrentDataFile());
    EXPECT_EQ(Bytes(state), DataFileImage(M()));
    EXPECT_EQ(Bytes(school), schoolBytes);
}

// A new or imported data set gives the info panel the width its content
// needs, as a data set read from its file does: the work area keeps the rest.
TEST_F(DataSetFilesTest, ANewDataSetAndOneReadFromItsFileGiveTheInfoPanelOneWidth)
{
    Start();
    OpenExampleSchool();
    const int usual = main->SplitVert->sizes().value(1);
    ASSERT_GT(usual, kClosedInfoPanelWidth);
    main->SizePanelsOfNewDataSet();   // as an import leaves it
    Settle();
    EXPECT_EQ(main->SplitVert->sizes().value(1), usual);
    OpenExampleSchool();
    EXPECT_EQ(main->SplitVert->sizes().value(1), usual);
}

// The program's own settings file holding a data file's bytes (a school
// copied over it): at start the user is told once, naming the file whole,
// that it is no settings file, which stays as it was; the program runs with
// the defaults, as it does with no file.
TEST_F(DataSetFilesTest, AProgramSettingsFileOfAnotherKindIsToldAndKept)
{
    const std::string cfg = dir.File(ProgramSettingsName);
    const std::string data = Bytes(ZW_SOURCE_DIR "/data/example/ejemplo.dat");
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(AtomicWriteFile(cfg, data));
    LaptopScreenApp();
    std::vector<std::string> told;
    zw::testing::OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        told.push_back(box->text().toStdString());
        box->accept();
    });
    Start();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(cfg + " no es un archivo de configuración"), std::string::npos) << told[0];
    EXPECT_TRUE(Bytes(cfg) == data);
    const std::string read = SettingsImage(M(), program->settings, program->app, ProgramSettings);
    Quit();

    // As with no file at all.
    fs::remove(cfg);
    Start();
    EXPECT_TRUE(SettingsImage(M(), program->settings, program->app, ProgramSettings) == read);
}

} // namespace
} // namespace zw::test
