#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
