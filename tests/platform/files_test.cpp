#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dbf/dbf_table.h"
#include "platform/file_ops_steps.h"
#include "platform/files.h"

using namespace zw;
namespace fs = std::filesystem;

namespace {

struct FilesTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zw_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string At(const std::string& rel) const { return (dir / rel).string(); }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
};

} // namespace

TEST_F(FilesTest, AtomicWriteReplacesWholeAndReadsBack)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    ASSERT_TRUE(AtomicWriteFile(At("data.dat"), bytes));
    EXPECT_EQ(ReadWholeFile(At("data.dat")).value(), bytes);
    ASSERT_TRUE(AtomicWriteFile(At("data.dat"), "short"));
    EXPECT_EQ(ReadWholeFile(At("data.dat")).value(), "short");
    ASSERT_TRUE(AtomicWriteFile(At("empty"), ""));
    EXPECT_EQ(ReadWholeFile(At("empty")).value(), "");
    EXPECT_EQ(Entries(), 2u);   // no temporary file left
}

TEST_F(FilesTest, AtomicWriteKeepsPermissionsOfTheReplacedFile)
{
    ASSERT_TRUE(AtomicWriteFile(At("f"), "a"));
    fs::permissions(At("f"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(AtomicWriteFile(At("f"), "b"));
    EXPECT_EQ(fs::status(At("f")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FilesTest, FailedWritesLeaveTheOldFileAndNoLeftovers)
{
    EXPECT_FALSE(AtomicWriteFile(At("missing/x.dat"), "a"));
    EXPECT_FALSE(AtomicWriteFile("", "a"));
    fs::create_directories(At("folder"));
    std::ofstream(At("folder/inside")) << "keep";
    EXPECT_FALSE(AtomicWriteFile(At("folder"), "a"));
    EXPECT_EQ(ReadWholeFile(At("folder/inside")).value(), "keep");
    EXPECT_EQ(Entries(), 1u);
    EXPECT_FALSE(ReadWholeFile(At("nothing")).has_value());
    EXPECT_FALSE(ReadWholeFile(At("folder")).has_value());
}

TEST_F(FilesTest, NewFilesFollowTheUmaskAndLinksKeepPointingAtTheReplacedFile)
{
    const mode_t old = ::umask(027);
    ASSERT_TRUE(AtomicWriteFile(At("new"), "a"));
    ::umask(old);
    EXPECT_EQ(fs::status(At("new")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link to a file in another folder: the target is replaced, the link stays.
    fs::create_directories(At("real"));
    ASSERT_TRUE(AtomicWriteFile(At("real/target.dat"), "old"));
    fs::create_symlink("real/target.dat", At("link.dat"));
    FileError error;
    ASSERT_TRUE(AtomicWriteFile(At("link.dat"), "new", error));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(At("link.dat"))));
    EXPECT_EQ(ReadWholeFile(At("real/target.dat")).value(), "new");
    EXPECT_TRUE(SameFile(At("link.dat"), At("real/target.dat")));

    // A link to a device is refused, and so is a file nobody may write.
    fs::create_symlink("/dev/null", At("null.dat"));
    EXPECT_FALSE(AtomicWriteFile(At("null.dat"), "x", error));
    EXPECT_EQ(error.kind, FileError::Kind::NotRegular);
    EXPECT_TRUE(fs::is_character_file(At("null.dat")));
    fs::permissions(At("real/target.dat"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(AtomicWriteFile(At("real/target.dat"), "x", error));
    EXPECT_EQ(error.kind, FileError::Kind::ReadOnly);
    EXPECT_EQ(ReadWholeFile(At("real/target.dat")).value(), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(At("real")), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, TablesAndMemoFilesKeepTheirPermissions)
{
    ASSERT_TRUE(zw::dbf::detail::WriteFileReplacing(At("asig.dbf"), "a"));
    fs::permissions(At("asig.dbf"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(zw::dbf::detail::WriteFileReplacing(At("asig.dbf"), "b"));
    EXPECT_EQ(fs::status(At("asig.dbf")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, LeftoverTemporaryFilesGoAtTheNextSaveOfTheirFile)
{
    // What an interrupted save of data.dat leaves goes; files of other
    // names, of another pattern, and a link named like a leftover stay.
    for (const char* name : {"data.dat.tmpAb12Cd", "data.dat.tmp000000", "other.dat.tmpAb12Cd", "data.dat.tmpAb12C",
                             "data.dat.tmp"})
        std::ofstream(At(name)) << "partial";
    fs::create_symlink(At("other.dat.tmpAb12Cd"), At("data.dat.tmpLink12"));
    ASSERT_TRUE(AtomicWriteFile(At("data.dat"), "whole"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"data.dat", "other.dat.tmpAb12Cd", "data.dat.tmpAb12C", "data.dat.tmp",
                                            "data.dat.tmpLink12"}));
    EXPECT_TRUE(IsProgramTempOf("data.dat.tmpAb12Cd", "data.dat"));
    EXPECT_FALSE(IsProgramTempOf("data.dat.tmp-commit", "data.dat"));
}

using zw::testing::StepOps;

// A data file and its settings file replaced together: whatever step fails,
// or wherever the process stops, the pair is afterwards the old one or the
// new one (the next run finishing or undoing what it finds), and nothing of
// the program's own is left beside them.
TEST_F(FilesTest, FilesReplacedTogetherAreOldOrNewWhicheverStepFailsOrStops)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::string newData(300000, 'D'), newSettings(110998, 'C');
    auto reset = [&] {
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
    };
    auto replace = [&](FileOps& ops, FileError& error) {
        return ReplaceFileSet({{data, newData, {}}, {settings, newSettings, {}}}, error, nullptr, ops);
    };
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value(), ReadWholeFile(settings).value()); };
    const auto oldPair = std::make_pair(std::string("old data"), std::string("old settings"));
    const auto newPair = std::make_pair(newData, newSettings);
    auto nothingLeft = [&] { return ProgramTempsOf(data).empty() && ProgramTempsOf(settings).empty(); };

    // The steps of a replacement that finds nothing to settle.
    reset();
    StepOps counting(StepOps::Mode::Count, 0);
    FileError error;
    ASSERT_TRUE(replace(counting, error));
    EXPECT_EQ(pair(), newPair);
    EXPECT_TRUE(nothingLeft());
    const int steps = counting.calls;
    ASSERT_GE(steps, 7);   // three writes, three renames, the list removed

    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("failing step " + std::to_string(at));
        reset();
        StepOps failing(StepOps::Mode::Fail, at);
        const bool replaced = replace(failing, error);
        const auto after = pair();
        // Reported as a failure unless both files are new.
        EXPECT_EQ(replaced, after == newPair);
        EXPECT_TRUE(after == oldPair || after == newPair || after.second == "old settings");
        if (after != oldPair && after != newPair) {
            EXPECT_FALSE(ProgramTempsOf(data).empty()) << "a half-done replacement the next run cannot see";
        }
        // The next run.
        EXPECT_TRUE(SettleFileSet({data, settings}));
        const auto settled = pair();
        EXPECT_TRUE(settled == oldPair || settled == newPair);
        EXPECT_TRUE(nothingLeft());
    }

    for (int at = 1; at <= steps + 1; ++at) {
        SCOPED_TRACE("stopped before step " + std::to_string(at));
        reset();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StepOps stopping(StepOps::Mode::Stop, at);
            FileError e;
            replace(stopping, e);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(SettleFileSet({data, settings}));
        const auto settled = pair();
        EXPECT_TRUE(settled == oldPair || settled == newPair);
        // Once the list of temporaries is in place the replacement is finished.
        if (at > 4) {
            EXPECT_EQ(settled, newPair);
        }
        EXPECT_TRUE(nothingLeft());
    }
}

TEST_F(FilesTest, OnlyRegularFilesUpToTheLimitAreRead)
{
    std::ofstream(At("four")) << "1234";
    FileError error;
    EXPECT_EQ(ReadRegularFile(At("four"), 4, &error).value(), "1234");
    EXPECT_FALSE(ReadRegularFile(At("four"), 3, &error));
    EXPECT_EQ(error.kind, FileError::Kind::TooLarge);
    EXPECT_FALSE(ReadRegularFile(At("none"), 4, &error));
    EXPECT_EQ(error.kind, FileError::Kind::Missing);
    // A pipe nobody writes to and a device that never ends are not read.
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(At("pipe")));
    EXPECT_FALSE(ReadRegularFile("/dev/zero", 1 << 20, &error));
    EXPECT_EQ(error.kind, FileError::Kind::NotRegular);
}

TEST_F(FilesTest, FindPathNoCaseResolvesEveryComponent)
{
    fs::create_directories(At("Plantillas/General"));
    std::ofstream(At("Plantillas/General/CURSOS.DBF")) << "x";
    std::ofstream(At("Castellano.IDI")) << "x";

    EXPECT_EQ(FindPathNoCase(At("plantillas/GENERAL/cursos.dbf")), At("Plantillas/General/CURSOS.DBF"));
    EXPECT_EQ(FindPathNoCase(At("castellano.idi")), At("Castellano.IDI"));
    EXPECT_EQ(FindPathNoCase(At("Castellano.IDI")), At("Castellano.IDI"));
    EXPECT_EQ(FindPathNoCase(At("PLANTILLAS")), At("Plantillas"));
    EXPECT_EQ(FindPathNoCase(At("PLANTILLAS/")), At("Plantillas/"));
    EXPECT_EQ(FindPathNoCase(At("plantillas/./general/../GENERAL/cursos.dbf")),
              At("Plantillas/./General/../General/CURSOS.DBF"));
    EXPECT_EQ(FindPathNoCase(At("plantillas/missing.dbf")), "");
    EXPECT_EQ(FindPathNoCase(At("nope/cursos.dbf")), "");
    EXPECT_EQ(FindPathNoCase(""), "");

    // With names that differ only in case the exact one wins, else the first
    // in name order.
    std::ofstream(At("Castellano.idi")) << "y";
    EXPECT_EQ(FindPathNoCase(At("Castellano.idi")), At("Castellano.idi"));
    EXPECT_EQ(FindPathNoCase(At("CASTELLANO.IDI")), At("Castellano.IDI"));

    EXPECT_EQ(ResolvePathForWriting(At("PLANTILLAS/general/Nuevo.dbf")), At("Plantillas/General/Nuevo.dbf"));
    EXPECT_EQ(ResolvePathForWriting(At("plantillas/general/cursos.DBF")), At("Plantillas/General/CURSOS.DBF"));
    EXPECT_EQ(ResolvePathForWriting(At("nope/Nuevo.dbf")), "");
}

TEST(WindowsPaths, SplitAndChange)
{
    struct Case { const char* path; const char* drive; const char* folder; const char* name; const char* ext; };
    const Case cases[] = {
        {"C:\\Zentas\\datos\\instituto.dat", "C:", "\\Zentas\\datos\\", "instituto", ".dat"},
        {"instituto.DAT", "", "", "instituto", ".DAT"},
        {"/home/school/file.tar.gz", "", "/home/school/", "file.tar", ".gz"},
        {"C:file", "C:", "", "file", ""},
        {"folder.d\\name", "", "folder.d\\", "name", ""},
        {"C:\\", "C:", "\\", "", ""},
        {"", "", "", "", ""},
        {".ZOM", "", "", "", ".ZOM"},
    };
    for (const Case& c : cases) {
        const PathParts p = SplitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
        EXPECT_EQ(p.drive + p.folder + p.name + p.ext, c.path);
    }
    EXPECT_EQ(ExtractFilePath("C:\\a\\b.dat"), "C:\\a\\");
    EXPECT_EQ(ExtractFileName("C:\\a\\b.dat"), "b.dat");
    EXPECT_EQ(ExtractFileExt("C:\\a.x\\b"), "");
    EXPECT_EQ(ChangeFileExt("C:\\a\\b.dat", ".ZOM"), "C:\\a\\b.ZOM");
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".cfg"), "/a.d/b.cfg");
    EXPECT_EQ(ChangeFileExt("b.dat", ""), "b");
    EXPECT_EQ(ToNativePath("C:\\Zentas\\Import\\x.txt"), "/Zentas/Import/x.txt");
    EXPECT_EQ(ToNativePath(".\\eureka.wav"), "./eureka.wav");
}
