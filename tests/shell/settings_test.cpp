/*
 * Tests that program settings go to disk and come back through LoadSettings, SaveSettings and
 * SettingsImage, both for the program-wide file and for the settings file beside a data file. The
 * fixture gives a test an empty temporary folder and a State `a` loaded from it, so `a` starts
 * with what no file gives. A typical test changes `a`, writes it, then loads a second State from
 * the same folder and compares fields or whole images. Damage is made by patching bytes at fixed
 * offsets, so the byte layout checked in one test is what the others rely on. Two tests at the end
 * need no fixture: one fits panel sizes to a window, the other reads the shipped example files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

#include "model/byte_image.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/largest_allocation.h"
#include "shell/settings.h"

using namespace zw;
namespace fs = std::filesystem;

namespace {

// A host that records the messages it is asked to show.
struct RecordingHost : Host {
    // Messages gather in the order shown and stay until a test clears them, so a count checked
    // later in a test includes the earlier ones.
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        // The text is copied into a string of its own, since a string_view may refer to bytes that
        // are gone once the call returns.
        messages.emplace_back(text);
        return IDOK;
    }
};

// One program state: model, settings and main-window state.
struct State {
    // The pointers own the model and the settings, so a State can be moved but not copied; a test
    // that needs a second state builds a new one and loads it.
    std::unique_ptr<Model> m = std::make_unique<Model>();
    std::unique_ptr<Settings> s = std::make_unique<Settings>();
    AppState app;
};

// An unreadable file gives the same empty string as an empty one, so a test that depends on the
// file being there has to check the size or the content as well.
std::string Slurp(const fs::path& p)
{
    return ReadWholeFile(p.string()).value_or("");
}

// Replaces the whole content of the file, or creates it; its folder must exist already.
void Spit(const fs::path& p, std::string_view bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The number of bytes overwritten follows from T, not from the field, so callers name the type
// where a literal would deduce the wrong one: Patch<uint16_t>(f, 94244, 0) changes two bytes,
// while a plain 0 would be an int and run into the next field at 94246. The length of `bytes` does
// not change, so the other offsets stay valid.
template <typename T>
void Patch(std::string& bytes, size_t offset, T value)
{
    std::string le;
    ByteImageWriter w(le);
    if constexpr (std::is_same_v<T, double>)
        w.F64(value);
    else
        w.Int(value);
    bytes.replace(offset, le.size(), le);
}

// Overwrites a text field of `size` bytes and fills the rest with NULs, so nothing of the old text
// remains behind the new one. `text` must not be longer than `size`: a longer one would lengthen
// `bytes` and shift the fields after it.
void PatchText(std::string& bytes, size_t offset, std::string_view text, size_t size)
{
    std::string field(size, '\0');
    field.replace(0, text.size(), text);
    bytes.replace(offset, size, field);
}

// GoogleTest builds a new fixture for each test, so `a`, `host` and the folder are not shared
// between tests.
struct SettingsFiles : ::testing::Test {
    fs::path dir;
    State a;
    RecordingHost host;

    void SetUp() override
    {
        // The process id and the test's name keep runs that happen at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("zw_settings_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of this name; a settings file in it would
        // be loaded into `a` below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Must follow the creation of the empty folder: with no settings file there, `a` receives
        // the defaults that the tests compare with.
        Init(a);
    }
    // Runs after a failed ASSERT too, so a failing test leaves no folder behind.
    void TearDown() override { fs::remove_all(dir); }

    // Loads the program-wide file only; a test that wants the data file's settings loads them
    // itself. Both paths are set first because they tell the load where to look. The result is
    // dropped on purpose of use: callers run this with the file missing, cut short or full of
    // junk.
    void Init(State& st)
    {
        st.app.StartFolder = dir.string() + "/";
        st.app.CurrentDataFile = (dir / "Centro.DAT").string();
        LoadSettings(*st.m, *st.s, st.app, ProgramSettings);
    }

    // A state changed in every area that the files hold.
    void Customise(State& st)
    {
        Settings& s = *st.s;
        Model& m = *st.m;
        // In memory the order is teacher, group, room, all teachers, all groups, all rooms, while
        // the file has all groups before all teachers. The 3 and 0 in the fourth and fifth places
        // differ so that a mix-up of the two orders shows.
        s.CellLayoutModel = {2, 1, 4, 3, 0, 1};
        LayoutAt(s.CellLayouts, ViewAllGroups, 3)->CellWidth = 333;
        LayoutAt(s.CellLayouts, ViewRoom, 4)->CellFonts[1] = MakeFont("Verdana", 12, 0x00FF00, FontItalic);
        CopyText(s.BackupName, "COPIA");
        s.BackupMinutes = 25.5;
        m.Days = 6;
        m.Periods = 8;
        // Two breaks, after which the load is expected to count three blocks.
        m.Cortes = {3, 5, 0, 0, 0, 0};
        m.MaxHorasDia = 7;
        m.MinHorasDia = 1;
        CopyText(s.TimetableWord, "TIMETABLE");
        CopyText(s.LanguageName, "English");
        CopyText(s.CurrentTemplateName, "Plantilla");
        // With six days in use, index 6 is a day outside the week; its name has to be stored all
        // the same.
        CopyText(m.DayNames[6], "SUNDAY");
        // Row 39 of frame 1 is the last of the 2 x 40 rows, so a loop that stops short in writing
        // or reading loses it.
        CopyText(m.PeriodTexts[1][39].secondLabel, "tarde");
        m.PeriodTexts[1][39].startMinutes = 1234;
        CopyText(m.FrameDayPeriodTexts[1][6][39], "ultimo");
        s.ScreenFont = MakeFont("Courier New", 11, kBlack, FontBold);
        s.AutoReorganize = 0;
        s.InfoPanelWidth = 300;
        s.SolutionPanelHeight = 200;
        s.GenerationWeights = {1, 2, 3, 4, 5};
        s.SyncEnabled = 0;
        // The empty slots between the names check that the list keeps its positions and is not
        // closed up.
        st.app.RecentFiles = {"/d/a.dat", "/d/b.dat", "", "", "/d/e.dat", ""};
        // This writes 80 bytes into the text, where its second 80-byte line begins. The size is
        // given because a pointer into the array does not carry a length.
        CopyText(m.TextoEmailProfes + 80, 80, "segunda linea");
        CopyText(m.PasswordEmailCentro, "secreto");
        CopyText(m.SMTPEmailCentro, "smtp.example.org");
    }
};

} // namespace

TEST_F(SettingsFiles, DefaultFilesHaveTheirSizesAndReadBackEqual)
{
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, DataSettings, host));
    EXPECT_EQ(fs::file_size(dir / "ZENTAWIN.CFG"), ProgramSettingsSize);
    EXPECT_EQ(fs::file_size(dir / "Centro.CFG"), DataSettingsSize);
    // The sizes are spelled out as numbers too, so that a change of the constants, which would
    // change the file format, fails here. The difference of 5460 bytes is the tail that only the
    // program-wide file has: six recent files of 260 bytes, then 3900 bytes of e-mail settings.
    EXPECT_EQ(ProgramSettingsSize, 116458u);
    EXPECT_EQ(DataSettingsSize, 110998u);

    State b;
    Init(b);
    // Compares the image made from what was read with the bytes on disk, so a field that is lost
    // or altered by the round trip shows even if no test names it.
    EXPECT_EQ(SettingsImage(*b.m, *b.s, b.app, ProgramSettings), Slurp(dir / "ZENTAWIN.CFG"));
    EXPECT_EQ(LoadSettings(*b.m, *b.s, b.app, DataSettings), SettingsLoad::Read);
    EXPECT_EQ(SettingsImage(*b.m, *b.s, b.app, DataSettings), Slurp(dir / "Centro.CFG"));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingsFiles, EverythingStoredComesBack)
{
    Customise(a);
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    State b;
    Init(b);
    const Settings& s = *b.s;
    EXPECT_EQ(s.CellLayoutModel, (std::array<int32_t, 6>{2, 1, 4, 3, 0, 1}));
    // Compares addresses, not contents: the current layout must be the stored model 2 itself, not
    // an equal copy.
    EXPECT_EQ(s.CurrentLayout(ViewTeacher), LayoutAt(b.s->CellLayouts, ViewTeacher, 2));
    EXPECT_EQ(s.CellLayouts, a.s->CellLayouts);
    EXPECT_STREQ(s.BackupName, "COPIA");
    EXPECT_EQ(s.BackupMinutes, 25.5);
    EXPECT_EQ(b.m->Days, 6);
    EXPECT_EQ(b.m->Periods, 8);
    EXPECT_EQ(b.m->Cortes, a.m->Cortes);
    // BlockCount is not set by Customise; it follows from the breaks 3 and 5, which cut the day
    // into three blocks.
    EXPECT_EQ(b.m->BlockCount, 3);
    EXPECT_EQ(b.m->MaxHorasDia, 7);
    EXPECT_EQ(b.m->MinHorasDia, 1);
    EXPECT_STREQ(s.TimetableWord, "TIMETABLE");
    EXPECT_STREQ(s.LanguageName, "English");
    EXPECT_STREQ(s.CurrentTemplateName, "Plantilla");
    EXPECT_EQ(s.DataFolder, a.s->DataFolder);
    EXPECT_STREQ(b.m->DayNames[6], "SUNDAY");
    EXPECT_STREQ(b.m->PeriodTexts[1][39].secondLabel, "tarde");
    EXPECT_EQ(b.m->PeriodTexts[1][39].startMinutes, 1234);
    EXPECT_STREQ(b.m->FrameDayPeriodTexts[1][6][39], "ultimo");
    // The screen font stored black comes back black.
    EXPECT_EQ(s.ScreenFont, MakeFont("Courier New", 11, kBlack, FontBold));
    EXPECT_EQ(s.AutoReorganize, 0);
    EXPECT_EQ(s.InfoPanelWidth, 300);
    EXPECT_EQ(s.SolutionPanelHeight, 200);
    // Customise sets only SolutionPanelHeight; the last height is expected to follow it.
    EXPECT_EQ(s.LastSolutionPanelHeight, 200);
    EXPECT_EQ(s.GenerationWeights, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.SyncEnabled, 0);
    EXPECT_EQ(b.app.RecentFiles, (std::array<std::string, 6>{"/d/a.dat", "/d/b.dat", "", "", "/d/e.dat", ""}));
    EXPECT_STREQ(b.m->TextoEmailProfes + 80, "segunda linea");
    EXPECT_STREQ(b.m->PasswordEmailCentro, "secreto");
    EXPECT_STREQ(b.m->SMTPEmailCentro, "smtp.example.org");
}

TEST_F(SettingsFiles, ProgramFileIsReadableByItsOwnerOnly)
{
    const fs::path cfg = dir / "ZENTAWIN.CFG";
    // An older file with wide permissions stands in the way, so the test fails if the save keeps
    // the mode of the file it replaces. The program-wide file holds the e-mail password.
    Spit(cfg, "old");
    fs::permissions(cfg, fs::perms::all);
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    struct stat st {};
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFiles, FieldsLieAtTheirOffsets)
{
    Customise(a);
    const std::string f = SettingsImage(*a.m, *a.s, a.app, ProgramSettings);
    ASSERT_EQ(f.size(), ProgramSettingsSize);
    // The length 20 is passed because the header contains NULs; without it the string would end at
    // the first one, after 13 characters.
    EXPECT_EQ(f.substr(0, 20), std::string("ZENTAS-VS.00E\0\x0D\x0A\0\x2C\0\x41", 20));
    // The first block is model 0 of the group view, the third that of the teacher view.
    EXPECT_EQ(f.substr(20, 3132), [&] { std::string b; WriteCellLayout(b, *LayoutAt(a.s->CellLayouts, ViewGroup, 0)); return b; }());
    // Blocks are 3132 bytes long and follow the 20-byte header without a gap.
    EXPECT_EQ(f.substr(20 + 2 * 3132, 3132), [&] { std::string b; WriteCellLayout(b, *LayoutAt(a.s->CellLayouts, ViewTeacher, 0)); return b; }());
    // The blocks go model by model, six views in each, with all groups second: model 4 of that
    // view is block 6 * 4 + 1 = 25. The 30 blocks end at 20 + 30 * 3132 = 93980, where the backup
    // name begins.
    EXPECT_EQ(f.substr(20 + 25 * 3132, 3132), [&] { std::string b; WriteCellLayout(b, *LayoutAt(a.s->CellLayouts, ViewAllGroups, 4)); return b; }());
    EXPECT_STREQ(f.data() + 93980, "COPIA");
    double minutes = 0;
    // The backup name takes 256 bytes, so the minutes lie at 93980 + 256 = 94236 and, being a
    // double, end at 94244.
    ByteImageReader(std::string_view(f).substr(94236)).F64(minutes);
    EXPECT_EQ(minutes, 25.5);
    // Puts two bytes together, the low one first: 0x2C and 0x01 give 300. The casts to uint8_t
    // matter where char is signed, as a byte from 0x80 up would otherwise be extended with ones
    // and spoil the high byte.
    auto u16 = [&](size_t off) { return static_cast<int>(static_cast<uint8_t>(f[off]) | (static_cast<uint8_t>(f[off + 1]) << 8)); };
    EXPECT_EQ(u16(94244), 6);
    EXPECT_EQ(u16(94246), 8);
    // Six breaks of two bytes run from 94248 to 94260, where the most hours of a day follow.
    EXPECT_EQ(u16(94248), 3);
    EXPECT_EQ(u16(94250), 5);
    EXPECT_EQ(u16(94260), 7);
    EXPECT_EQ(u16(94262), 1);
    // Current models: teacher, group, room, all groups, all teachers, all rooms.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(u16(94264 + 2 * i), (std::array<int, 6>{2, 1, 4, 0, 3, 1})[i]) << i;
    EXPECT_EQ(std::string(f.data() + 94276), a.s->DataFolder);
    EXPECT_STREQ(f.data() + 94357, "TIMETABLE");
    EXPECT_STREQ(f.data() + 94420, "AULA");
    EXPECT_STREQ(f.data() + 94441, "English");
    EXPECT_STREQ(f.data() + 94482, "Plantilla");
    EXPECT_STREQ(f.data() + 94523, "LUNES");
    // Names take 21 bytes each, and seven of them fill 94523 to 94670, whatever the number of days
    // in use.
    EXPECT_STREQ(f.data() + 94523 + 6 * 21, "SUNDAY");
    // A row takes 56 bytes: the label at 0, the length of the start time at 25, its text at 26 and
    // the minutes at 37. Two frames of 40 rows end at 94670 + 2 * 40 * 56 = 99150.
    EXPECT_STREQ(f.data() + 94670, "1");                  // frame 0, row 0 label
    EXPECT_STREQ(f.data() + 94670 + 56 + 26, "00:30");    // frame 0, row 1 start
    EXPECT_EQ(f[94670 + 56 + 25], 5);                     // its length
    EXPECT_STREQ(f.data() + 94670 + 56 + 37, "30");       // its minutes
    // These texts take 21 bytes each, for two frames of seven days of 40 rows: 99150 + 2 * 7 * 40
    // * 21 = 110910, where the screen font begins.
    EXPECT_STREQ(f.data() + 99150, "1-1");
    // The file's text has one byte for a character; 0xBD is the half sign in Latin-1.
    EXPECT_STREQ(f.data() + 99150 + 21, "1-1\xBD");
    EXPECT_STREQ(f.data() + 110910 + 4, "Courier New");
    EXPECT_EQ(u16(110976), 300);
    // The five weights take two bytes each from 110986 to 110996, and the synchronisation flag
    // after them ends the part that both kinds of file have, at 110998.
    EXPECT_EQ(u16(110986), 1);
    EXPECT_EQ(u16(110994), 5);
    EXPECT_EQ(u16(110996), 0);
    EXPECT_STREQ(f.data() + 110998, "/d/a.dat");
    EXPECT_STREQ(f.data() + 110998 + 4 * 260, "/d/e.dat");
    EXPECT_STREQ(f.data() + 112558 + 80, "segunda linea");
    EXPECT_STREQ(f.data() + 115758 + 400, "smtp.example.org");
    // The password's 100 bytes are the last of the file: 115758 + 600 + 100 = 116458.
    EXPECT_STREQ(f.data() + 115758 + 600, "secreto");
    // The data file's settings file is the same up to its end.
    EXPECT_EQ(SettingsImage(*a.m, *a.s, a.app, DataSettings), f.substr(0, DataSettingsSize));
}

TEST_F(SettingsFiles, DefaultTexts)
{
    const Model& m = *a.m;
    struct Row { int frame, row; const char* label; const char* start; const char* minutes; };
    // Even rows are whole hours and odd rows the halves after them, so row 39 is labelled 39 / 2 +
    // 1 = 20 with the half sign. In frame 0 row r starts at 30 * r minutes (39 gives 19:30). In
    // frame 1 whole hours start half an hour later (row 38: 19 * 60 + 30 minutes, again 19:30),
    // and the half row 1 starts only 15 minutes after row 0.
    const Row rows[] = {
        {0, 0, "1", "00:00", "60"}, {0, 1, "1\xBD", "00:30", "30"}, {0, 39, "20\xBD", "19:30", "30"},
        {1, 0, "1", "00:30", "60"}, {1, 1, "1\xBD", "00:45", "30"}, {1, 38, "20", "19:30", "60"},
    };
    for (const Row& r : rows) {
        const PeriodRow& p = m.PeriodTexts[r.frame][r.row];
        EXPECT_STREQ(p.label, r.label);
        EXPECT_STREQ(p.start, r.start);
        // The length stored beside the text must agree with it, since the file keeps both.
        EXPECT_EQ(p.startLength, std::strlen(r.start));
        EXPECT_STREQ(p.duration, r.minutes);
        EXPECT_EQ(p.durationLength, 2);
        EXPECT_STREQ(p.secondLabel, "");
    }
    // Day index 2 gives the 3, and row 3 gives 3 / 2 + 1 = 2 with the half sign for an odd row.
    EXPECT_STREQ(m.FrameDayPeriodTexts[1][2][3], "3-2\xBD");
    EXPECT_STREQ(m.DayNames[2], "MIERCOLES");
    EXPECT_STREQ(a.s->BackupName, "RESPALDO");
    EXPECT_EQ(a.s->BackupMinutes, 10.0);
    EXPECT_STREQ(a.s->LanguageName, "Castellano");
    EXPECT_STREQ(a.s->RoomWord, "AULA");
    EXPECT_EQ(a.s->GenerationWeights, (std::array<int32_t, 5>{50, 20, 10, 5, 50}));
    EXPECT_EQ(a.s->SplitNomAsgPlPos, 450);
    EXPECT_EQ(a.s->DataFolder.back(), '/');
}

TEST_F(SettingsFiles, StoredValuesAreClamped)
{
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    const std::string good = Slurp(dir / "ZENTAWIN.CFG");
    // A case changes bytes of a good file, has it loaded by the normal road and looks at the value
    // that results. std::function lets lambdas of different types stand in one table.
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
        std::function<void(const State&)> check;
    };
    // Numbers out of range go to the nearest bound, as 250000 minutes to 100000, but a layout
    // model that does not exist goes to 0, not to the highest. NaN needs a case of its own because
    // comparisons with it are false, so it could slip through a test against the two bounds.
    // Offsets 94264 and 94270 are the file's first and fourth models, which are indexes 0 and 4 in
    // memory.
    const Case cases[] = {
        {"backup 0.5", [](std::string& f) { Patch(f, 94236, 0.5); }, [](const State& st) { EXPECT_EQ(st.s->BackupMinutes, 1.0); }},
        {"backup 250000", [](std::string& f) { Patch(f, 94236, 250000.0); }, [](const State& st) { EXPECT_EQ(st.s->BackupMinutes, 100000.0); }},
        {"backup NaN", [](std::string& f) { Patch(f, 94236, std::nan("")); }, [](const State& st) { EXPECT_EQ(st.s->BackupMinutes, 1.0); }},
        {"backup name empty", [](std::string& f) { PatchText(f, 93980, "", 256); }, [](const State& st) { EXPECT_STREQ(st.s->BackupName, "RESPALDO"); }},
        {"backup name with folder", [](std::string& f) { PatchText(f, 93980, "../../etc/x", 256); }, [](const State& st) { EXPECT_STREQ(st.s->BackupName, "RESPALDO"); }},
        {"days 0", [](std::string& f) { Patch<uint16_t>(f, 94244, 0); }, [](const State& st) { EXPECT_EQ(st.m->Days, 1); }},
        {"days 9", [](std::string& f) { Patch<uint16_t>(f, 94244, 9); }, [](const State& st) { EXPECT_EQ(st.m->Days, 7); }},
        {"periods 0", [](std::string& f) { Patch<uint16_t>(f, 94246, 0); }, [](const State& st) { EXPECT_EQ(st.m->Periods, 1); }},
        {"periods 65535", [](std::string& f) { Patch<uint16_t>(f, 94246, 65535); }, [](const State& st) { EXPECT_EQ(st.m->Periods, 20); }},
        {"break 300", [](std::string& f) { Patch<uint16_t>(f, 94258, 300); }, [](const State& st) { EXPECT_EQ(st.m->Cortes[5], 20); }},
        {"most hours 99", [](std::string& f) { Patch<uint16_t>(f, 94260, 99); }, [](const State& st) { EXPECT_EQ(st.m->MaxHorasDia, 20); }},
        {"fewest hours 99", [](std::string& f) { Patch<uint16_t>(f, 94262, 99); }, [](const State& st) { EXPECT_EQ(st.m->MinHorasDia, 20); }},
        {"model 7", [](std::string& f) { Patch<uint16_t>(f, 94264, 7); Patch<uint16_t>(f, 94270, 4); },
         [](const State& st) { EXPECT_EQ(st.s->CellLayoutModel[0], 0); EXPECT_EQ(st.s->CellLayoutModel[4], 4); }},
        {"recent duplicates",
         [](std::string& f) {
             // A name that repeats an earlier one leaves its slot empty, and the names after it do
             // not move up: `c` stays fourth. The sixth slot comes back empty as well, although
             // `z` repeats nothing.
             const char* slots[] = {"a", "b", "a", "c", "b", "z"};
             for (int i = 0; i < 6; ++i)
                 PatchText(f, 110998 + 260 * i, slots[i], 260);
         },
         [](const State& st) { EXPECT_EQ(st.app.RecentFiles, (std::array<std::string, 6>{"a", "b", "", "c", "", ""})); }},
        {"template name with folders", [](std::string& f) { PatchText(f, 94482, "../x", 41); }, [](const State& st) { EXPECT_STREQ(st.s->CurrentTemplateName, ""); }},
        {"template name ..", [](std::string& f) { PatchText(f, 94482, "..", 41); }, [](const State& st) { EXPECT_STREQ(st.s->CurrentTemplateName, ""); }},
        {"template name of 40", [](std::string& f) { f.replace(94482, 41, 41, 'T'); }, [](const State& st) { EXPECT_EQ(std::string(st.s->CurrentTemplateName), std::string(40, 'T')); }},
        {"template name plain", [](std::string& f) { PatchText(f, 94482, "ESO 2024", 41); }, [](const State& st) { EXPECT_STREQ(st.s->CurrentTemplateName, "ESO 2024"); }},
        {"layout out of range",
         [](std::string& f) {
             // Offsets inside a layout block are counted from 20, the end of the header; these
             // fields are four bytes wide, hence int32_t.
             Patch<int32_t>(f, 20, 0);            // lines
             Patch<int32_t>(f, 20 + 652, -4);     // first period
             Patch<int32_t>(f, 20 + 656, 400);    // last period
             Patch<int32_t>(f, 20 + 676, 43);     // paper index
             Patch<int32_t>(f, 20 + 172, -5);     // cell rectangle 0: left
             Patch<int32_t>(f, 20 + 180, 2);      // right before left
             // The second block is model 0 of the all-groups view. It tests the upper bound of the
             // line count, as the first block tests the lower one.
             Patch<int32_t>(f, 20 + 3132, 11);    // the second block's lines
         },
         [](const State& st) {
             const CellLayout& l = *LayoutAt(st.s->CellLayouts, ViewGroup, 0);
             EXPECT_EQ(l.LineCount, 1);
             EXPECT_EQ(l.FirstPeriod, 1);
             EXPECT_EQ(l.LastPeriod, MaxPeriods);
             EXPECT_EQ(l.PaperIndex, DefaultPaperIndex);
             // A box the designer could not make: the default's.
             EXPECT_EQ(l.CellRects[0], ViewCellLayoutDefault(ViewGroup, 0).CellRects[0]);
             EXPECT_EQ(LayoutAt(st.s->CellLayouts, ViewAllGroups, 0)->LineCount, MaxCellLines);
         }},
        {"unterminated texts",
         [](std::string& f) { f.replace(94357, 21, 21, 'W'); f.replace(115758 + 600, 100, 100, 'P'); },
         [](const State& st) {
             // All 21 bytes of the field are overwritten, so it has no NUL of its own. The load
             // has to give up the last byte for one, which leaves 20 characters; the 100-byte
             // password is left with 99.
             EXPECT_EQ(std::strlen(st.s->TimetableWord), 20u);
             EXPECT_EQ(std::strlen(st.m->PasswordEmailCentro), 99u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case patches a new copy and loads it into a new State, so neither bytes nor values
        // of one case reach the next.
        std::string f = good;
        c.patch(f);
        Spit(dir / "ZENTAWIN.CFG", f);
        State b;
        Init(b);
        c.check(b);
    }
}

TEST_F(SettingsFiles, ShortAndGarbageFilesGiveDefaults)
{
    Customise(a);
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    const std::string full = Slurp(dir / "ZENTAWIN.CFG");
    // Has to be loaded before the loop below overwrites the file.
    State fresh;
    Init(fresh);   // reads the customised file

    // The lengths fall on and around the edges of fields: nothing at all, part of the header, the
    // header alone, one byte of the two-byte day count (94245), and one byte short of the whole.
    for (size_t cut : {size_t{0}, size_t{9}, size_t{20}, size_t{1000}, size_t{93980}, size_t{94245}, size_t{94250},
                       size_t{99000}, size_t{110997}, size_t{113000}, ProgramSettingsSize - 1}) {
        SCOPED_TRACE(cut);
        Spit(dir / "ZENTAWIN.CFG", full.substr(0, cut));
        State b;
        Init(b);
        // The day count takes bytes 94244 and 94245, so it is read only from a file of at least
        // 94246 bytes. With half of it there the default 5 stands; one byte must not be taken for
        // a number.
        EXPECT_EQ(b.m->Days, cut < 94246 ? 5 : 6);
        if (cut < 94262) {
            EXPECT_EQ(b.m->MaxHorasDia, 5);
        }
        // The password begins 100 bytes before the end, so a file shorter than that has nothing of
        // it.
        if (cut < ProgramSettingsSize - 100) {
            EXPECT_STREQ(b.m->PasswordEmailCentro, "");
        }
        // The folder's 81 bytes end at 94357. Customise does not touch the folder, so `fresh`
        // still has the one that the defaults give.
        if (cut < 94276 + 81) {
            EXPECT_EQ(b.s->DataFolder, fresh.s->DataFolder);
        }
    }

    // A fixed seed makes the same junk in every run, so a round that fails can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::string junk(static_cast<size_t>(rng() % ProgramSettingsSize + 1), '\0');
        for (char& c : junk)
            c = static_cast<char>(rng());
        if (round % 2 == 0 && junk.size() >= 20)
            junk.replace(0, 9, "ZENTAS-VS");
        Spit(dir / "ZENTAWIN.CFG", junk);
        State b;
        Init(b);
        EXPECT_GE(b.m->Days, 1);
        EXPECT_LE(b.m->Days, MaxDays);
        EXPECT_LE(b.m->Periods, MaxPeriods);
        for (int32_t model : b.s->CellLayoutModel)
            EXPECT_TRUE(model >= 0 && model < CellLayoutModels);
        EXPECT_NE(b.s->CurrentLayout(ViewAllRooms), nullptr);
        EXPECT_GE(b.s->BackupMinutes, 1.0);
        // What was read settles after one re-save.
        const std::string once = SettingsImage(*b.m, *b.s, b.app, ProgramSettings);
        // The image may differ from the junk, since bad values were corrected on reading. Written
        // and read once more it must not change again; otherwise a file would go on changing with
        // each save.
        Spit(dir / "ZENTAWIN.CFG", once);
        State c;
        Init(c);
        EXPECT_EQ(SettingsImage(*c.m, *c.s, c.app, ProgramSettings), once) << round;
    }
}

// Mutations of a customised file: whatever is read settles after one re-save,
// for both kinds of file.
TEST_F(SettingsFiles, MutatedFilesSettleAfterOneResave)
{
    Customise(a);
    std::mt19937 rng(2103);
    for (int mode : {ProgramSettings, DataSettings}) {
        const std::string good = SettingsImage(*a.m, *a.s, a.app, mode);
        for (int round = 0; round < 60; ++round) {
            std::string f = good;
            // Changes 1 to 40 bytes at random places. The first 20 are spared so that the header
            // stays valid and the read gets as far as the fields.
            for (int k = 1 + static_cast<int>(rng() % 40); k-- > 0;)
                f[20 + rng() % (f.size() - 20)] = static_cast<char>(rng());
            State b;
            Init(b);
            ASSERT_EQ(ReadSettingsImage(f, *b.m, *b.s, b.app, mode), SettingsLoad::Read);
            const std::string once = SettingsImage(*b.m, *b.s, b.app, mode);
            // The second read goes into the same state; the image taken afterwards has to equal
            // the one just read.
            ASSERT_EQ(ReadSettingsImage(once, *b.m, *b.s, b.app, mode), SettingsLoad::Read);
            EXPECT_EQ(SettingsImage(*b.m, *b.s, b.app, mode), once) << mode << " " << round;
        }
    }
}

// A file whose header is not a settings file's is read as none: a letter
// of the magic word changed, or a blank after the format's letters where a
// settings file has its NUL (a data file's header, the rest of the file a
// whole settings image). Nothing of it is used: the program-wide file
// gives what no file gives, a data file's settings file the shared
// defaults with the language, data folder, recent files and e-mail
// settings as they were. The file is kept. The header itself reads.
TEST_F(SettingsFiles, ForeignHeaderGivesDefaultsAndKeepsTheFile)
{
    Customise(a);
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    const std::string whole = Slurp(dir / "ZENTAWIN.CFG");
    State none;
    // A folder that does not exist, so this state holds exactly what a missing program-wide file
    // gives.
    none.app.StartFolder = (dir / "nada").string() + "/";
    ASSERT_EQ(LoadSettings(*none.m, *none.s, none.app, ProgramSettings), SettingsLoad::Missing);
    State shared;
    Init(shared);
    Customise(shared);
    // Customise comes before the defaults are applied, so that `shared` has default shared
    // settings together with the customised language, recent files and e-mail settings.
    ASSERT_EQ(LoadSettings(*shared.m, *shared.s, shared.app, SettingsDefaults), SettingsLoad::Read);

    // Byte 3 lies in the magic word and byte 13 is the NUL after the format's letters. Writing NUL
    // there leaves the file as it was, which shows that the test's own road reads a good file.
    // Byte 14 may change without the header being refused.
    struct Case {
        size_t at;
        char byte;
        SettingsLoad load;
    } cases[] = {{3, 'X', SettingsLoad::ForeignHeader}, {13, ' ', SettingsLoad::ForeignHeader},
                 {13, '\0', SettingsLoad::Read}, {14, ' ', SettingsLoad::Read}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte " << c.at << " '" << c.byte << "'");
        std::string f = whole;
        f[c.at] = c.byte;
        // Each file read on its road: what it gives when foreign is
        // `defaults`' settings, else what `asRead` checks.
        auto road = [&](const char* file, int mode, State& s, const State& defaults,
                        const std::function<void()>& asRead) {
            SCOPED_TRACE(file);
            Spit(dir / file, f);
            bool told = false;
            EXPECT_EQ(LoadSettings(*s.m, *s.s, s.app, mode, &told), c.load);
            EXPECT_FALSE(told);
            EXPECT_TRUE(fs::exists(dir / file));
            // The program-wide image is compared for the data file's road too, because only that
            // image has the recent files and the e-mail settings, which that road must leave
            // alone.
            if (c.load == SettingsLoad::ForeignHeader)
                EXPECT_EQ(SettingsImage(*s.m, *s.s, s.app, ProgramSettings),
                          SettingsImage(*defaults.m, *defaults.s, defaults.app, ProgramSettings));
            else
                asRead();
        };
        // Not passed to Init, which would load the file already; the load under test is the first
        // this state sees.
        State b;
        b.app.StartFolder = dir.string() + "/";
        road("ZENTAWIN.CFG", ProgramSettings, b, none, [&] { EXPECT_STREQ(b.s->LanguageName, "English"); });
        // Here Init is wanted: the settings to be kept have to be in the state before the data
        // file's settings are read over it.
        State d;
        Init(d);
        Customise(d);
        road("Centro.CFG", DataSettings, d, shared, [&] { EXPECT_EQ(d.s->CellLayoutModel[0], 2); });
    }
}

// A settings file far larger than any (a sparse file of 2 TiB), read for a
// saved state that has none of its own, is taken for none: nothing of it is
// read and nothing of its size allocated. In a child, so that a read that
// aborts is a failure here.
TEST_F(SettingsFiles, ASettingsFileLargerThanAnyIsReadAsNoneAndNeverWhole)
{
    const std::string huge = (dir / "Centro.CFG").string();
    std::ofstream(huge).close();
    // Lengthening a file by truncate leaves a hole, so the 2 TiB take hardly any disk. off_t{2}
    // makes the shift a 64-bit one; a plain int would overflow.
    ASSERT_EQ(::truncate(huge.c_str(), off_t{2} << 40), 0);
    // A failed expectation in the child would not reach the parent's test result, so the child
    // reports through its exit status: 0 for good, 1 for a file that was not taken as missing, 2
    // for an allocation of 64 MiB or more.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The state is built before the allocation watch starts, so its own large blocks come
        // first. The child leaves by _exit, which skips exit handlers and the flushing of output
        // copied from the parent; it also keeps the child from reaching TearDown, which would
        // delete the folder.
        State st;
        zw::testing::LargestAllocation largest;
        const SettingsLoad loaded = LoadDataSettingsFrom(huge, *st.m, *st.s, st.app);
        ::_exit(loaded != SettingsLoad::Missing ? 1 : largest.Largest() >= (size_t{64} << 20) ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An abort ends the child by a signal, and WIFEXITED is then false. The exit status has a
    // meaning only after this check.
    ASSERT_TRUE(WIFEXITED(status)) << "the read did not end";
    EXPECT_NE(WEXITSTATUS(status), 1) << "taken for a settings file";
    EXPECT_NE(WEXITSTATUS(status), 2) << "a large allocation";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SettingsFiles, DataSettingsReplaceOnlyTheSharedSettings)
{
    // A data file without a settings file keeps everything as it is.
    Customise(a);
    const std::string before = SettingsImage(*a.m, *a.s, a.app, ProgramSettings);
    EXPECT_EQ(LoadSettings(*a.m, *a.s, a.app, DataSettings), SettingsLoad::Missing);
    EXPECT_EQ(SettingsImage(*a.m, *a.s, a.app, ProgramSettings), before);

    // Written with the teacher view on model 2; found whatever the case of
    // its name.
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, DataSettings, host));
    // Looks for the file under a name that differs in case, on a file system where case matters.
    fs::rename(dir / "Centro.CFG", dir / "centro.cfg");
    State b;
    Init(b);
    // These four are the user's own settings. They get values that differ from the file's, so that
    // a load which replaced one of them would show.
    CopyText(b.s->LanguageName, "Deutsch");
    b.app.RecentFiles[0] = "/x.dat";
    b.s->DataFolder = "/elsewhere/";
    CopyText(b.m->PasswordEmailCentro, "other");
    EXPECT_EQ(LoadSettings(*b.m, *b.s, b.app, DataSettings), SettingsLoad::Read);
    EXPECT_EQ(b.s->CellLayoutModel[0], 2);
    EXPECT_EQ(b.m->Days, 6);
    EXPECT_STREQ(b.s->BackupName, "COPIA");
    // The file does hold a language (English, at 94441) and a data folder (at 94276), both inside
    // its size; reading it as a data file's settings has to pass over them.
    EXPECT_STREQ(b.s->LanguageName, "Deutsch");
    EXPECT_EQ(b.app.RecentFiles[0], "/x.dat");
    EXPECT_EQ(b.s->DataFolder, "/elsewhere/");
    EXPECT_STREQ(b.m->PasswordEmailCentro, "other");
    // The name comes from the data file's path and not from the settings file found, which is
    // spelled in small letters.
    EXPECT_EQ(b.app.CurrentFileName, "Centro");

    // Saving again replaces the file of the other case rather than adding one.
    ASSERT_TRUE(SaveSettings(*b.m, *b.s, b.app, DataSettings, host));
    EXPECT_TRUE(fs::exists(dir / "centro.cfg"));
    EXPECT_FALSE(fs::exists(dir / "Centro.CFG"));
}

// A change of the settings alone (a cell layout, the language) writes the
// settings file with the week and period texts the user last saved: as the
// file holds them; without a file (or with a file of another kind), as the
// data set was last read or written; as a new data set has them when no
// file ever held it. Those not yet saved with the data file stay out of it.
TEST_F(SettingsFiles, ASettingsOnlyWriteKeepsTheDataSetsPartAsLastSaved)
{
    const fs::path file = dir / "Centro.CFG";
    // Stands for the user typing without saving: it changes a start time, the week and a period
    // text, none of which may appear in the file written next.
    auto type = [&](const char* start) {
        CopyText(a.m->PeriodTexts[0][0].start, start);
        a.m->Periods = 7;
        CopyText(a.m->FrameDayPeriodTexts[0][2][3], "3-4 bis");
    };
    // The next read of the file gives the layout the write was for, and
    // `part` as the data set's part (the first start named).
    auto written = [&](int width, const std::string& part, const char* start) {
        State b;
        Init(b);
        EXPECT_EQ(LoadSettings(*b.m, *b.s, b.app, DataSettings), SettingsLoad::Read);
        EXPECT_EQ(LayoutAt(b.s->CellLayouts, ViewRoom, 1)->CellWidth, width);
        EXPECT_STREQ(b.m->PeriodTexts[0][0].start, start);
        EXPECT_TRUE(DataSetSettingsImage(*b.m, *b.s, b.app) == part) << "the week or the period texts differ";
    };

    // Never saved (an import, a merge): a new data set's.
    CopyText(a.m->PeriodTexts[0][0].start, "08:30");
    // Made without the model `a.m`, so the start time typed above cannot get into it. The check
    // that follows makes sure that the two images differ; otherwise the test could not tell which
    // one was written.
    const std::string fresh = NewDataSetSettingsImage(*a.s, a.app);
    EXPECT_NE(DataSetSettingsImage(*a.m, *a.s, a.app), fresh);
    type("07:15");
    LayoutAt(a.s->CellLayouts, ViewRoom, 1)->CellWidth = 111;
    ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, host));
    written(111, fresh, "00:00");

    // Read or saved without a settings file: as then.
    fs::remove(file);
    // The texts as they were at the last reading are set first and kept by hand, in the two fields
    // below; type() then changes the model again, so that kept and current differ.
    CopyText(a.m->PeriodTexts[0][0].start, "08:30");
    a.m->Periods = 6;
    const std::string read = DataSetSettingsImage(*a.m, *a.s, a.app);
    a.m->KeptDataImage = "the data file";
    a.m->KeptDataSetSettings = read;
    type("07:15");
    LayoutAt(a.s->CellLayouts, ViewRoom, 1)->CellWidth = 222;
    ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, host));
    written(222, read, "08:30");

    // A file of another kind in the settings file's place: the same.
    Spit(file, "not a settings file");
    LayoutAt(a.s->CellLayouts, ViewRoom, 1)->CellWidth = 333;
    ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, host));
    written(333, read, "08:30");
    // Its bytes kept under an aside name first, and named.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("se ha apartado"), std::string::npos) << host.messages[0];
    // Cleared so that the check at the end of the test counts only later messages.
    host.messages.clear();

    // A settings file: as it holds them, whatever was kept in memory.
    CopyText(a.m->PeriodTexts[0][0].start, "09:45");
    // This save puts 09:45 into the file, while the copy kept by hand above says 08:30. The file
    // has to win.
    ASSERT_TRUE(SaveSettings(*a.m, *a.s, a.app, DataSettings, host));
    const std::string saved = DataSetSettingsImage(*a.m, *a.s, a.app);
    type("07:15");
    LayoutAt(a.s->CellLayouts, ViewRoom, 1)->CellWidth = 321;
    ASSERT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, host));
    written(321, saved, "09:45");

    // A data file named like its settings file is not overwritten.
    a.app.CurrentDataFile = (dir / "Horario.cfg").string();
    ASSERT_TRUE(AtomicWriteFile(a.app.CurrentDataFile, "data"));
    EXPECT_TRUE(SaveSettingsKeepingTheDataSet(*a.m, *a.s, a.app, host));
    EXPECT_EQ(ReadWholeFile(a.app.CurrentDataFile).value_or(""), "data");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SettingsFiles, FailedWritesAreReported)
{
    // The folder does not exist, so the file cannot be created there. The save must return false
    // and show one message; the counts below grow by one for each failure.
    a.app.StartFolder = (dir / "missing" / "folder").string() + "/";
    EXPECT_FALSE(SaveSettings(*a.m, *a.s, a.app, ProgramSettings, host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("configuraci\xF3n"), std::string::npos);

    // Without a data file there is no name to derive the settings file's from.
    a.app.CurrentDataFile.clear();
    EXPECT_FALSE(SaveSettings(*a.m, *a.s, a.app, DataSettings, host));
    EXPECT_EQ(host.messages.size(), 2u);

    // A settings file that is a folder cannot be replaced.
    a.app.CurrentDataFile = (dir / "Carpeta.DAT").string();
    fs::create_directories(dir / "Carpeta.CFG");
    EXPECT_FALSE(SaveSettings(*a.m, *a.s, a.app, DataSettings, host));
    EXPECT_EQ(host.messages.size(), 3u);
    EXPECT_TRUE(fs::is_directory(dir / "Carpeta.CFG"));
}

TEST_F(SettingsFiles, LanguageNamedByTheSettingsOpens)
{
    // The file's name is in small letters and the setting says English, so the language file too
    // is found whatever its case.
    Spit(dir / "english.idi", "[Otros]\nSAtencion=Attention\n");
    CopyText(a.s->LanguageName, "English");
    OpenLanguage(a.app, *a.s);
    EXPECT_EQ(a.app.LanguageFile.Translate("SAtencion", "Atención"), "Attention");
    // A name that leads out of the folder must not open a file, and the language opened just
    // before must not stay open.
    CopyText(a.s->LanguageName, "../English");
    OpenLanguage(a.app, *a.s);
    EXPECT_FALSE(a.app.LanguageFile.IsOpen());
}

TEST(SettingsPanels, FitToTheWindow)
{
    struct Case { int info, sol, width, height, info2, sol2; };
    // The info panel keeps a width from 0 up to one less than the window's; 1024 in a window of
    // 1024 and -3 both give 0. The solution panel's height must be above 0 and below the window's,
    // or it becomes half of that: 700 gives 350, and 701 gives 350 by integer division.
    const Case cases[] = {
        {300, 200, 1024, 700, 300, 200},
        {0, 200, 1024, 700, 0, 200},
        {1023, 200, 1024, 700, 1023, 200},
        {1024, 200, 1024, 700, 0, 200},
        {-3, 0, 1024, 700, 0, 350},
        {300, 701, 1024, 701, 300, 350},
        {5, 5, 300, 300, 5, 5},
        {0, 5, 300, 300, 0, 5},
    };
    for (const Case& c : cases) {
        Settings s;
        s.InfoPanelWidth = c.info;
        s.SolutionPanelHeight = c.sol;
        // A value that no fitting produces, so the last check can tell whether the field was
        // written: it is set only when the height had to change.
        s.LastSolutionPanelHeight = -1;
        FitPanelSizes(s, c.width, c.height);
        EXPECT_EQ(s.InfoPanelWidth, c.info2);
        EXPECT_EQ(s.SolutionPanelHeight, c.sol2);
        EXPECT_EQ(s.LastSolutionPanelHeight, c.sol2 == c.sol ? -1 : c.sol2);
    }
}

// The example school's settings file is shipped: it names no folder of the
// machine that made it, and it keeps the week of its data file (reading it
// replaces the week the data file gave).
TEST(ShippedSettings, TheExampleNamesNoFolderAndKeepsItsSchoolsWeek)
{
    // Goes up from the source file's own path: three parents lead from the file to the folder that
    // holds both tests and data.
    const fs::path example = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data/example";
    const std::string bytes = Slurp(example / "ejemplo.CFG");
    // Slurp gives an empty string for a missing file, and the loop below would then pass without
    // having looked at anything.
    ASSERT_EQ(bytes.size(), DataSettingsSize);
    size_t start = 0;
    while (start < bytes.size()) {
        // The bytes are taken as runs between NULs, each judged by how it begins. The last run may
        // have no NUL, in which case find gives npos and min brings it back to the size.
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        const std::string_view text(bytes.data() + start, end - start);
        // A letter, a colon and a slash of either kind, as in C:\. The cast is needed because
        // isalpha is undefined for a negative char.
        const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':'
                           && (text[2] == '\\' || text[2] == '/');
        EXPECT_FALSE(!text.empty() && (text[0] == '/' || text[0] == '\\' || drive))
            << "at " << start << ": " << text;
        start = end + 1;
    }

    // The two files are read into separate states, so that the week in one cannot stand in for the
    // week in the other.
    State data, settings;
    ASSERT_EQ(AllocateModel(*data.m), 1);
    ASSERT_EQ(Leer(*data.m, (example / "ejemplo.dat").string()), 1);
    settings.app.CurrentDataFile = (example / "ejemplo.dat").string();
    ASSERT_EQ(LoadSettings(*settings.m, *settings.s, settings.app, DataSettings), SettingsLoad::Read);
    const Model& a = *data.m;
    const Model& b = *settings.m;
    EXPECT_EQ(std::tie(b.Days, b.Periods, b.Cortes, b.MaxHorasDia, b.MinHorasDia),
              std::tie(a.Days, a.Periods, a.Cortes, a.MaxHorasDia, a.MinHorasDia));
    // Makes sure that the school has a first break, so that the comparison above was not between
    // two empty weeks.
    EXPECT_EQ(b.Cortes[0], 3);
}
