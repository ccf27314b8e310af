#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/data_set_lock.h"
#include "platform/lock_elsewhere.h"

using namespace zw;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Mode = DataSetLock::Mode;
using State = DataSetLock::State;
using zw::testing::LocksHeldBy;
using zw::testing::LocksOn;

namespace {

struct DataSetLockTest : ::testing::Test {
    fs::path dir;
    std::string school;
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("zw_lock_" + std::to_string(::getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "uno");
        fs::create_directories(dir / "dos");
        fs::create_directory_symlink(dir / "uno", dir / "enlace");
        school = At("uno/horario.DAT");
        std::ofstream(school) << "datos";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string At(const std::string& rel) const { return (dir / rel).string(); }
};

// Whether another process may take the lock of `dataFile` for `mode` now.
bool FreeElsewhere(const std::string& dataFile, Mode mode)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        DataSetLock l;
        ::_exit(l.Lock(dataFile, mode, milliseconds(0)) == State::Held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A wait as it shows itself: each call, in order (the looks at the lock
// in a row as one).
struct RecordedWait : LockWaitShow {
    std::vector<std::string> calls;
    std::function<void()> onWaiting;
    void Waiting(LockHolder holder) override
    {
        calls.push_back(holder == LockHolder::Writing   ? "waits for a save"
                        : holder == LockHolder::Reading ? "waits for a read"
                                                        : "waits");
        if (onWaiting)
            onWaiting();
    }
    void StillWaiting() override
    {
        if (calls.empty() || calls.back() != "still waiting")
            calls.push_back("still waiting");
    }
    void WaitOver() override { calls.push_back("over"); }
};


} // namespace

// While another program saves a school, every spelling of it (a link to its
// folder, its name in other capitals, a saved state of it) finds its lock
// held, for reading as for writing, and says that the other is saving;
// another school of the same folder is free. The lock is a record lock on a
// hidden file of the program's own mark beside the data file, never a
// folder's flock. A reader lets other readers in and keeps a save out.
TEST_F(DataSetLockTest, OneLockPerSchoolWhateverItsSpellingAndReadersShareIt)
{
    {
        zw::testing::LockHeldElsewhere saving(school);
        ASSERT_TRUE(saving.Held());
        for (const std::string& spelling :
             {At("enlace/horario.DAT"), At("uno/HORARIO.dat"), At("dos/../uno/horario.DAT"), At("uno/horario.Z03")}) {
            for (const Mode mode : {Mode::Read, Mode::Write}) {
                DataSetLock l;
                EXPECT_EQ(l.Lock(spelling, mode, milliseconds(0)), State::Busy) << spelling;
                EXPECT_EQ(l.holder(), LockHolder::Writing) << spelling;
            }
        }
        DataSetLock other;
        EXPECT_EQ(other.Lock(At("uno/otro.DAT"), Mode::Write, milliseconds(0)), State::Held);

        const std::string file = DataSetLockPath(school);
        EXPECT_EQ(fs::path(file).parent_path(), dir / "uno");
        EXPECT_TRUE(IsDataSetLockName(fs::path(file).filename().string()));
        EXPECT_EQ(fs::path(file).filename().string().front(), '.');
        EXPECT_FALSE(IsProgramTempOf(fs::path(file).filename().string(), "horario.DAT"));
        EXPECT_FALSE(IsDataSetLockName("horario.DAT"));
        if (fs::exists("/proc/self/fdinfo")) {
            const std::vector<std::string> locks = LocksHeldBy(saving.pid(), file);
            ASSERT_EQ(locks.size(), 1u);
            EXPECT_TRUE(locks[0] == "OFDLCK WRITE" || locks[0] == "POSIX WRITE") << locks[0];
            EXPECT_EQ(LocksOn(file), locks);   // nobody else's
            EXPECT_TRUE(LocksOn(At("uno")).empty());
        }
    }

    zw::testing::LockHeldElsewhere reading(school, Mode::Read);
    ASSERT_TRUE(reading.Held());
    DataSetLock l;
    EXPECT_EQ(l.Lock(At("enlace/horario.DAT"), Mode::Write, milliseconds(0)), State::Busy);
    EXPECT_EQ(l.holder(), LockHolder::Reading);
    ASSERT_EQ(l.Lock(At("enlace/horario.DAT"), Mode::Read, milliseconds(0)), State::Held);
    EXPECT_FALSE(l.UpgradeNow());   // the other still reads
    ASSERT_TRUE(reading.Release());
    EXPECT_FALSE(FreeElsewhere(school, Mode::Write));   // the read hold was kept
    EXPECT_TRUE(FreeElsewhere(school, Mode::Read));
    EXPECT_TRUE(l.UpgradeNow());
    EXPECT_FALSE(FreeElsewhere(school, Mode::Read));
}

// Within one program a lock held is taken again at once, for writing too
// while it is held for reading; when the inner holder lets go the outer
// one's hold is as it was. A child process holds nothing of its parent's.
TEST_F(DataSetLockTest, WithinAProgramALockIsTakenAgainAndAChildHoldsNothingOfIt)
{
    {
        DataSetLock saved;   // a save made the lock file
        ASSERT_EQ(saved.Lock(school, Mode::Write, milliseconds(0)), State::Held);
    }
    DataSetLock outer;
    ASSERT_EQ(outer.Lock(school, Mode::Read, milliseconds(0)), State::Held);
    {
        DataSetLock inner;
        ASSERT_EQ(inner.Lock(At("enlace/horario.Z01"), Mode::Write, milliseconds(0)), State::Held);
        EXPECT_FALSE(FreeElsewhere(school, Mode::Read));
        DataSetLock again;
        EXPECT_EQ(again.Lock(school, Mode::Read, milliseconds(0)), State::Held);
    }
    EXPECT_TRUE(FreeElsewhere(school, Mode::Read));
    EXPECT_FALSE(FreeElsewhere(school, Mode::Write));
    outer.Unlock();
    EXPECT_TRUE(FreeElsewhere(school, Mode::Write));
}

// A wait for another program's lock shows itself (what the other does),
// lets the windows paint at each look at the lock, and shows its end; it
// ends after its time with the other's work as the cause, or as soon as
// the other lets go. A lock free at once shows nothing.
TEST_F(DataSetLockTest, AWaitShowsWhatItWaitsForAndEnds)
{
    zw::testing::LockHeldElsewhere saving(school);
    ASSERT_TRUE(saving.Held());
    RecordedWait shown;
    DataSetLock l;
    EXPECT_EQ(l.Lock(school, Mode::Read, milliseconds(30), &shown), State::Busy);
    EXPECT_EQ(l.holder(), LockHolder::Writing);
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"waits for a save", "still waiting", "over"}));

    // The other lets go while this waits (a minute at most).
    RecordedWait released;
    released.onWaiting = [&] { EXPECT_TRUE(saving.Release()); };
    EXPECT_EQ(l.Lock(school, Mode::Write, milliseconds(60000), &released), State::Held);
    EXPECT_EQ(released.calls, (std::vector<std::string>{"waits for a save", "still waiting", "over"}));

    RecordedWait free;
    DataSetLock other;
    EXPECT_EQ(other.Lock(At("uno/otro.DAT"), Mode::Write, milliseconds(60000), &free), State::Held);
    EXPECT_TRUE(free.calls.empty());
}

// Where no lock can be had in a folder this user may write (something else
// in the lock file's place), the lock says so once, and nothing of what
// stands there is followed or changed; a folder that does not exist gives
// no lock and nothing to tell.
TEST_F(DataSetLockTest, ALockThatCannotBeTakenIsToldOnce)
{
    DataSetLock missing;
    EXPECT_EQ(missing.Lock(At("nada/horario.DAT"), Mode::Write, milliseconds(0)), State::None);
    EXPECT_FALSE(missing.TellUnlocked());

    const std::string file = DataSetLockPath(school);
    std::ofstream(At("dos/suyo")) << "suyo";
    struct Case {
        const char* what;
        std::function<void()> put;
    };
    for (const Case& c : {Case{"a folder", [&] { fs::create_directory(file); }},
                          Case{"a link", [&] { fs::create_symlink(At("dos/suyo"), file); }},
                          Case{"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        c.put();
        DataSetLock l;
        EXPECT_EQ(l.Lock(school, Mode::Write, milliseconds(0)), State::None);
        EXPECT_NE(l.error(), 0);
        EXPECT_EQ(l.file(), file);
        DataSetLock again;
        EXPECT_EQ(again.Lock(At("enlace/horario.DAT"), Mode::Read, milliseconds(0)), State::None);
        if (std::string(c.what) == "a folder") {
            EXPECT_TRUE(l.TellUnlocked());
            EXPECT_FALSE(again.TellUnlocked());
        }
    }
    std::ifstream kept(At("dos/suyo"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "suyo");
    if (fs::exists("/proc/self/fdinfo")) {
        EXPECT_TRUE(LocksOn(At("dos/suyo")).empty());
    }
}

// A read makes no lock file: with none there it takes no lock and says
// nothing. A save makes it, with the rights of the data file (whoever may
// save the school may lock it), and before there is a data file with those
// of a new file.
TEST_F(DataSetLockTest, OnlyASaveMakesTheLockFileWithTheRightsOfTheDataFile)
{
    DataSetLock reader;
    EXPECT_EQ(reader.Lock(school, Mode::Read, milliseconds(0)), State::None);
    EXPECT_TRUE(reader.absent());
    EXPECT_FALSE(reader.TellUnlocked());
    EXPECT_FALSE(fs::exists(DataSetLockPath(school)));

    ASSERT_EQ(::chmod(school.c_str(), 0660), 0);
    DataSetLock l;
    ASSERT_EQ(l.Lock(school, Mode::Write, milliseconds(0)), State::Held);
    struct stat st {};
    ASSERT_EQ(::stat(DataSetLockPath(school).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);

    const mode_t mask = ::umask(022);
    DataSetLock fresh;
    ASSERT_EQ(fresh.Lock(At("dos/nuevo.DAT"), Mode::Write, milliseconds(0)), State::Held);
    ::umask(mask);
    ASSERT_EQ(::stat(DataSetLockPath(At("dos/nuevo.DAT")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_FALSE(fs::exists(At("dos/nuevo.DAT")));
}

// Where the file system or its server keeps no record locks (every lock
// call refused with ENOLCK), a save and a read go on unlocked, the lock
// saying why, told once; the lock file a save made stays, unlocked.
TEST_F(DataSetLockTest, WhereNoRecordLockIsKeptTheLockSaysWhyOnce)
{
    const zw::testing::NoRecordLocks none;
    DataSetLock save;
    EXPECT_EQ(save.Lock(school, Mode::Write, milliseconds(0)), State::None);
    EXPECT_EQ(save.error(), ENOLCK);
    EXPECT_FALSE(save.absent());
    EXPECT_TRUE(save.TellUnlocked());
    DataSetLock read;
    EXPECT_EQ(read.Lock(At("enlace/horario.DAT"), Mode::Read, milliseconds(0)), State::None);
    EXPECT_EQ(read.error(), ENOLCK);
    EXPECT_FALSE(read.TellUnlocked());
    EXPECT_EQ(none.calls, 2);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(DataSetLockPath(school))));
    if (fs::exists("/proc/self/fdinfo")) {
        EXPECT_TRUE(LocksOn(DataSetLockPath(school)).empty());
    }
}

// A lock file of a folder (the lock of a folder's files, not of one file's
// set) is made by a writer with the folder's bits for reading and writing,
// so that whoever may write in the folder may lock it, whatever the umask;
// a reader makes none.
TEST_F(DataSetLockTest, ALockFileOfAFolderTakesTheFolderBits)
{
    const std::string folder = At("dos");
    const std::string file = At("dos/.carpeta~prueba");
    struct Case {
        mode_t folderBits, fileBits;
    };
    const mode_t mask = ::umask(022);
    for (const Case& c : {Case{02770, 0660}, Case{0775, 0664}, Case{01777, 0666}}) {
        SCOPED_TRACE(std::to_string(c.folderBits));
        fs::remove(file);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderBits), 0);
        RecordLock reader;
        EXPECT_EQ(reader.Lock(file, folder, Mode::Read, milliseconds(0)), State::None);
        EXPECT_TRUE(reader.absent());
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        RecordLock writer;
        ASSERT_EQ(writer.Lock(file, folder, Mode::Write, milliseconds(0)), State::Held);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.fileBits);
    }
    ::umask(mask);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
}
