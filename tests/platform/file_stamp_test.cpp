// What a file held, to tell whether another program replaced it since: its
// bytes decide where they could be read, its time and inode where they
// could not.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dbf_test_util.h"
#include "platform/file_stamp.h"
#include "platform/files.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

void SetTime(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileStamp, ReadBytesDecideElseTheFileUntouched)
{
    TempDir dir;
    const std::string path = dir.File("a.dat");
    ASSERT_TRUE(AtomicWriteFile(path, "contenido"));
    const FileStamp read = StampOfFile(path, 100);
    EXPECT_TRUE(read.exists && read.readable);
    EXPECT_TRUE(SameContent(read, StampOfBytes("contenido")));

    // A file read whole: only its bytes count.
    SetTime(path, 1000000000);
    EXPECT_TRUE(SameContent(StampOfFile(path, 100), read));
    ASSERT_TRUE(AtomicWriteFile(path, "contenido"));
    EXPECT_TRUE(SameContent(StampOfFile(path, 100), read));
    ASSERT_TRUE(AtomicWriteFile(path, "contenidO"));
    EXPECT_FALSE(SameContent(StampOfFile(path, 100), read));
    ASSERT_TRUE(AtomicWriteFile(path, "contenido!"));
    EXPECT_FALSE(SameContent(StampOfFile(path, 100), read));

    // One that could not be read (larger than the reader takes): the same
    // file untouched, and nothing else, is the same.
    const FileStamp large = StampOfFile(path, 9);
    EXPECT_TRUE(large.exists);
    EXPECT_FALSE(large.readable);
    EXPECT_TRUE(SameContent(StampOfFile(path, 9), large));
    EXPECT_FALSE(SameContent(StampOfFile(path, 10), large));
    SetTime(path, 1000000000);
    EXPECT_FALSE(SameContent(StampOfFile(path, 9), large));

    // No file is the same as no file only.
    const FileStamp none = StampOfFile(dir.File("b.dat"), 100);
    EXPECT_FALSE(none.exists);
    EXPECT_TRUE(SameContent(none, StampOfRead(dir.File("c.dat"), std::nullopt)));
    EXPECT_FALSE(SameContent(none, StampOfBytes("")));
    EXPECT_FALSE(SameContent(none, large));
}

TEST(FileStamp, TimeIsLocalAndTheOwnerNamedWhenAnotherUser)
{
    const char* zone = std::getenv("TZ");
    const std::string before = zone ? zone : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    FileStamp s = StampOfBytes("x");
    s.modifiedNs = 1700000000LL * 1000000000LL + 5;
    EXPECT_EQ(LocalTimeText(s), "14/11/2023 22:13:20");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeText(s), "14/11/2023 23:13:20");
    if (zone)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(LocalTimeText(FileStamp{}), "");

    s.owner = static_cast<unsigned>(::geteuid());
    EXPECT_FALSE(OtherOwnerOf(s).has_value());
    s.owner = 4242u;   // a number no user of the machine has
    EXPECT_EQ(OtherOwnerOf(s).value_or(""), "4242");
    s.exists = false;
    EXPECT_FALSE(OtherOwnerOf(s).has_value());
}

// The owner of a file that another user the system knows saved (nobody,
// who has an entry among the users) is named by that name, not by number.
TEST(FileStamp, AnotherUserTheSystemKnowsIsNamedByName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "no user nobody here";
    TempDir dir;
    const std::string path = dir.File("a.dat");
    ASSERT_TRUE(AtomicWriteFile(path, "contenido"));
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const FileStamp stamp = StampOfFile(path, 100);
    ASSERT_EQ(stamp.owner, std::optional<unsigned>(nobody->pw_uid));
    EXPECT_EQ(OtherOwnerOf(stamp).value_or(""), "nobody");
}

} // namespace
} // namespace zw
