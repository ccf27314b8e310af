// A school's lock as its roads take it: a save, a read, a state's save and
// deletion while another program is in the middle of a save of it, of
// another school of the same folder, and where no lock can be had.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/data_file.h"
#include "model/host.h"
#include "model/saved_states.h"
#include "model/school_builder.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/data_set_lock.h"
#include "platform/link_target.h"
#include "platform/lock_elsewhere.h"
#include "platform/other_user.h"
#include "platform/processes.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using zw::testing::AsUser;
using zw::testing::LocksHeldBy;
using zw::testing::LocksOn;
using zw::testing::StoppedChild;
using zw::testing::TestUser;

// Records the messages, the status line and the busy cursor.
class RecordingHost : public Host {
public:
    std::vector<std::string> messages;
    std::vector<std::string> status;   // every text shown, "" when emptied
    int busy = 0;                      // depth of the busy cursor
    int busyShown = 0;                 // times it was set
    std::vector<int> busyAtWait;       // its depth as each line of a wait was shown

    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.push_back(Cp1252ToUtf8(text));
        return IDOK;
    }
    void ShowStatus(std::string_view text) override
    {
        status.push_back(Cp1252ToUtf8(text));
        if (status.back().starts_with("Esperando"))
            busyAtWait.push_back(busy);
    }
    void SetBusy(bool on) override
    {
        busy += on ? 1 : -1;
        busyShown += on ? 1 : 0;
    }
    // The windows painted while a wait lasts: whether each time it was
    // inside a wait (InLockWait), and what to do then.
    std::vector<bool> paints;
    std::function<void()> onPaint;
    void PaintWhileWaiting() override
    {
        paints.push_back(InLockWait());
        if (onPaint)
            onPaint();
    }
    // The lines that said the program waits for another.
    std::vector<std::string> WaitLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& s : status)
            if (s.starts_with("Esperando"))
                lines.push_back(s);
        return lines;
    }
};

class Services : public DataFileServices {
public:
    milliseconds wait{0};
    FileOps* ops = nullptr;
    std::function<void()> onFiles;   // called as a read or a save takes its file steps
    milliseconds LockWait() override { return wait; }
    std::string SettingsFileOf(const std::string& dataFile) override { return ChangeFileExt(dataFile, ".CFG"); }
    std::string SettingsFileImage() override { return std::string("ZENTAS-VS.00E\0\r\n\0,\0A", 20) + "ajustes"; }
    FileOps& Files() override
    {
        if (onFiles)
            onFiles();
        return ops ? *ops : FileOps::System();
    }
};

// File steps that hold the process (a StoppedChild) at its first step until
// the test lets it go.
class HeldOps : public FileOps {
public:
    explicit HeldOps(StoppedChild& child) : child_(child) {}
    bool WriteNew(const std::string& path, std::string_view bytes, const NewFileRights& rights) override
    {
        if (!held_)
            child_.Hold();
        held_ = true;
        return FileOps::WriteNew(path, bytes, rights);
    }

private:
    StoppedChild& child_;
    bool held_ = false;
};

struct SchoolLockTest : ::testing::Test {
    Model m;
    RecordingHost host;
    Services services;
    fs::path dir;
    std::string escuela, otra;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        dir = fs::temp_directory_path()
              / ("zw_school_lock_" + std::to_string(::getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        escuela = (dir / "ESCUELA.DAT").string();
        otra = (dir / "OTRA.DAT").string();
        test::SchoolBuilder::Small(m);
        m.host = &host;
        m.dataFile = &services;
        ASSERT_EQ(SaveDataFile(m, escuela), 1);
        ASSERT_EQ(SaveDataFile(m, otra), 1);
        host.status.clear();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The work of a StoppedChild that saves ESCUELA as `user`, held at its
    // first file step: its status is 0 when the save went through and
    // said nothing.
    std::function<int(StoppedChild&)> HeldSaveAs(const zw::testing::TestUser& user)
    {
        return [this, user](StoppedChild& self) {
            if (!zw::testing::detail::Become(user))
                return 2;
            host.messages.clear();
            HeldOps held(self);
            services.ops = &held;
            return SaveDataFile(m, escuela) == 1 && host.messages.empty() ? 0 : 1;
        };
    }
};

// Another program stopped in the middle of a save of ESCUELA (a forked
// process held at its first file step, its lock taken): the lock is a
// record lock on the school's lock file, not a lock of the folder. OTRA, in
// the same folder, is saved and read at once. ESCUELA's save, read, state
// save and state deletion each wait once, showing the busy cursor and a line
// that says the other is saving, and then say so; nothing of the school
// changes. Once the other's save ends, the save goes through.
TEST_F(SchoolLockTest, BesideAStoppedSaveOnlyItsSchoolWaitsAndSaysWhy)
{
    StoppedChild saver(
        [&](StoppedChild& self) {
            HeldOps held(self);
            services.ops = &held;
            services.wait = milliseconds(60000);
            return SaveDataFile(m, escuela) == 1 ? 0 : 1;
        },
        dir);
    ASSERT_TRUE(saver.Reached());
    const std::string lockFile = DataSetLockPath(escuela);

    // The saver's own locks, whatever other programs lock meanwhile.
    if (fs::exists("/proc/self/fdinfo")) {
        const std::vector<std::string> locks = LocksHeldBy(saver.pid(), lockFile);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_TRUE(locks[0] == "OFDLCK WRITE" || locks[0] == "POSIX WRITE") << locks[0];
        EXPECT_TRUE(LocksOn(dir.string()).empty()) << "the folder is locked";
    }

    // Another school of the folder: no wait at all.
    EXPECT_EQ(SaveDataFile(m, otra), 1);
    EXPECT_EQ(Leer(m, otra), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.WaitLines().empty());

    const auto schoolFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string() + ":" + std::to_string(fs::is_regular_file(e.path())
                                                                                   ? fs::file_size(e.path())
                                                                                   : 0));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = schoolFiles();
    services.wait = milliseconds(30);
    const std::string waitLine = "Esperando a que otro programa termine de guardar el horario ESCUELA . . .";
    struct Road {
        const char* name;
        std::function<bool()> run;   // true when it did its work
        const char* message;         // what it said
    };
    FileError refused;
    const Road roads[] = {
        {"save", [&] { return SaveDataFile(m, escuela) == 1; },
         "No se ha podido guardar el archivo %s: otro programa está guardando este horario."},
        {"read", [&] { return Leer(m, escuela) == 1; }, "otro programa está guardando este horario"},
        {"state save", [&] { return SaveCurrentState(m, escuela) == 1; },
         "No se ha podido guardar el estado de ESCUELA.DAT: otro programa está guardando este horario."},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        host.messages.clear();
        host.status.clear();
        host.busyAtWait.clear();
        EXPECT_FALSE(road.run());
        ASSERT_EQ(host.messages.size(), 1u);
        std::string said = road.message;
        if (const size_t at = said.find("%s"); at != std::string::npos)
            said.replace(at, 2, escuela);
        EXPECT_NE(host.messages[0].find(said), std::string::npos) << host.messages[0];
        EXPECT_EQ(host.WaitLines(), std::vector<std::string>{waitLine});   // one wait, shown
        EXPECT_EQ(host.busyAtWait, std::vector<int>{1});                   // under the busy cursor
        EXPECT_EQ(host.busy, 0);
        ASSERT_FALSE(host.status.empty());
        EXPECT_EQ(host.status.back(), "");
        EXPECT_EQ(schoolFiles(), before);
    }
    host.status.clear();
    host.busyAtWait.clear();
    EXPECT_EQ(DeleteStates(escuela, -1, FileOps::System(), milliseconds(30), host, &refused), 0);
    EXPECT_EQ(refused.kind, FileError::Kind::BusyWriting);
    EXPECT_EQ(host.WaitLines(), std::vector<std::string>{waitLine});
    EXPECT_EQ(host.busyAtWait, std::vector<int>{1});
    EXPECT_EQ(host.busy, 0);

    EXPECT_EQ(saver.Resume(), 0);
    host.messages.clear();
    EXPECT_EQ(SaveDataFile(m, escuela), 1);
    EXPECT_EQ(SaveCurrentState(m, escuela), 1);
    EXPECT_TRUE(host.messages.empty());
}

// A school that no save has locked yet (its files written by an earlier
// version, or copied in): a read makes nothing and reads unlocked; when a
// save begins meanwhile (it makes the lock file before its first step), the
// read is made again under the lock, and here waits for that save and says
// so.
TEST_F(SchoolLockTest, AReadOfASchoolWithoutItsLockFileLooksAgainForASaveThatBegan)
{
    const std::string lockFile = DataSetLockPath(escuela);
    ASSERT_TRUE(fs::remove(lockFile));
    EXPECT_EQ(Leer(m, escuela), 1);
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_TRUE(host.messages.empty());

    std::unique_ptr<zw::testing::LockHeldElsewhere> saving;
    services.onFiles = [&] {
        if (!saving)
            saving = std::make_unique<zw::testing::LockHeldElsewhere>(escuela);
    };
    EXPECT_EQ(Leer(m, escuela), 0);
    ASSERT_TRUE(saving && saving->Held());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("otro programa está guardando este horario"), std::string::npos)
        << host.messages[0];
    services.onFiles = nullptr;
    ASSERT_TRUE(saving->Release());
    EXPECT_EQ(Leer(m, escuela), 1);
}

// Where no lock can be had in a folder this user may write (a folder took
// the lock file's name), a save and a read go on unlocked and the user is
// told once, naming the lock file and why, and what may happen: a save
// lost, a read that meets another program's save half done; another
// school is told its own.
TEST_F(SchoolLockTest, ASchoolThatCannotBeLockedIsToldOnce)
{
    const std::string lockFile = DataSetLockPath(escuela);
    fs::remove(lockFile);
    fs::create_directory(lockFile);
    EXPECT_EQ(SaveDataFile(m, escuela), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("No se puede bloquear el horario ESCUELA.DAT con el archivo " + lockFile
                                    + ": es una carpeta."),
              std::string::npos)
        << host.messages[0];
    for (const char* consequence : {"uno de los dos guardados puede perderse",
                                    "una lectura que coincida con un guardado puede encontrarlo a medias"})
        EXPECT_NE(host.messages[0].find(consequence), std::string::npos) << host.messages[0];
    EXPECT_EQ(Leer(m, escuela), 1);
    EXPECT_EQ(SaveDataFile(m, escuela), 1);
    EXPECT_EQ(SaveCurrentState(m, escuela), 1);
    EXPECT_EQ(host.messages.size(), 1u);

    fs::remove(DataSetLockPath(otra));
    fs::create_directory(DataSetLockPath(otra));
    EXPECT_EQ(SaveDataFile(m, otra), 1);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(fs::is_directory(lockFile));
}

// ---- A school shared by several users ---------------------------------------------------

bool RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The school's folder and files given to `owner` (numeric users nobody has),
// the folder with `folderMode`, the files with `fileMode`.
void GiveSchool(const fs::path& dir, const TestUser& owner, unsigned folderMode, unsigned fileMode)
{
    for (const auto& e : fs::directory_iterator(dir)) {
        ASSERT_EQ(::chown(e.path().c_str(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(e.path().c_str(), fileMode), 0);
    }
    ASSERT_EQ(::chown(dir.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(dir.c_str(), folderMode), 0);
}

// A school shared through ACLs (Ana's folder and files, Luis given rights
// on them): once Luis's save has made the lock file, it has the data file's
// rights whole (its mode, group and ACL, Ana's own rights kept for her as
// the owner she was), so that Ana's save, held between its steps, holds the
// write lock, and says nothing of going unlocked.
TEST_F(SchoolLockTest, AfterAColleaguesSaveMadeTheLockFileTheOwnersSaveStillTakesIt)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    if (!RunCommand("command -v setfacl"))
        GTEST_SKIP() << "no setfacl (the acl package, scripts/setup.sh)";
    const TestUser ana{4361, 4361, {}}, luis{4362, 4362, {}};
    const std::string lockFile = DataSetLockPath(escuela);
    ASSERT_TRUE(fs::remove(lockFile));
    GiveSchool(dir, ana, 0755, 0600);
    if (!RunCommand("setfacl -m u:4362:rwx '" + dir.string() + "'"))
        GTEST_SKIP() << "the file system of " << dir << " has no ACLs";
    for (const auto& e : fs::directory_iterator(dir))
        ASSERT_TRUE(RunCommand("setfacl -m u:4362:rw '" + e.path().string() + "'"));
    host.messages.clear();
    const std::string luisSaved = AsUser(luis, [&] {
        if (SaveDataFile(m, escuela) == 1 && host.messages.empty())
            return std::string("saved");
        return "refused: " + ::testing::PrintToString(host.messages);
    });
    ASSERT_EQ(luisSaved, "saved");
    struct stat made {};
    ASSERT_EQ(::stat(lockFile.c_str(), &made), 0);
    ASSERT_EQ(made.st_uid, luis.uid);

    StoppedChild anaSaving(HeldSaveAs(ana), dir);
    ASSERT_TRUE(anaSaving.Reached());
    if (fs::exists("/proc/self/fdinfo")) {
        const std::vector<std::string> locks = LocksHeldBy(anaSaving.pid(), lockFile);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_TRUE(locks[0] == "OFDLCK WRITE" || locks[0] == "POSIX WRITE") << locks[0];
    }
    EXPECT_EQ(anaSaving.Resume(), 0) << "Ana's save failed or said something";
}

// A reader who may only read the school's folder (Ana's, 755, her files 644)
// opens the lock file for reading only and reads under a read lock; beside
// Ana's save, held between its steps, his read waits and is refused, saying
// why: it never reads without the lock.
TEST_F(SchoolLockTest, AReaderWhoMayOnlyReadTheFolderReadsUnderTheLockOrWaits)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4371, 4371, {}}, luis{4372, 4372, {}};
    const std::string lockFile = DataSetLockPath(escuela);
    GiveSchool(dir, ana, 0755, 0644);
    // Luis's read: "read" or "refused", the locks he held on the lock file
    // as the read read the school's files, and what he was told.
    const auto luisReads = [&] {
        return AsUser(luis, [&] {
            std::set<std::string> held;
            struct LockProbe : FileOps {
                std::function<void()> onRead;
                std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
                {
                    onRead();
                    return FileOps::Read(path, maxBytes, error);
                }
            } probe;
            probe.onRead = [&] {
                for (const std::string& lock : LocksHeldBy(::getpid(), lockFile))
                    held.insert(lock);
            };
            services.ops = &probe;
            services.wait = milliseconds(30);
            host.messages.clear();
            std::string text = Leer(m, escuela) == 1 ? "read" : "refused";
            for (const std::string& lock : held)
                text += " " + lock;
            for (const std::string& message : host.messages)
                text += " | " + message;
            return text;
        });
    };
    if (fs::exists("/proc/self/fdinfo")) {
        const std::string alone = luisReads();
        EXPECT_TRUE(alone == "read OFDLCK READ" || alone == "read POSIX READ") << alone;
    }

    StoppedChild anaSaving(HeldSaveAs(ana), dir);
    ASSERT_TRUE(anaSaving.Reached());
    const std::string beside = luisReads();
    EXPECT_TRUE(beside.starts_with("refused |")) << beside;
    EXPECT_NE(beside.find("otro programa está guardando este horario"), std::string::npos) << beside;
    EXPECT_EQ(anaSaving.Resume(), 0);
}

// What stands in a lock file's place is named as what it is, never as one
// of several things it might be: a link (to a file, or to nothing), a
// folder, a pipe, a socket, a device; each school is told once. A link is
// never followed: its target is neither opened, locked nor changed, and
// one that names no file is not made.
TEST_F(SchoolLockTest, WhatStandsInTheLockFilePlaceIsNamedTruly)
{
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string target = (elsewhere / "suyo").string(), nothing = (elsewhere / "nada").string();
    std::ofstream(target) << "suyo";
    struct Case {
        const char* school;
        std::function<bool(const std::string&)> put;
        const char* said;
        std::string linkTo;      // for a link: what it names
        bool onlyRoot = false;   // only root may make it: left out elsewhere
    };
    const auto link = [](const std::string& to) {
        return [to](const std::string& f) { return ::symlink(to.c_str(), f.c_str()) == 0; };
    };
    const Case cases[] = {
        {"ENLACE.DAT", link(target), "es un enlace simbólico, que no se sigue", target},
        {"ROTO.DAT", link(nothing), "es un enlace simbólico, que no se sigue", nothing},
        {"CARPETA.DAT", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0; }, "es una carpeta", {}},
        {"TUBERIA.DAT", [](const std::string& f) { return ::mkfifo(f.c_str(), 0600) == 0; }, "es una tubería (FIFO)", {}},
        {"SOCKET.DAT",
         [](const std::string& f) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (f.size() >= sizeof address.sun_path)
                 return false;
             std::memcpy(address.sun_path, f.c_str(), f.size() + 1);
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (s >= 0)
                 ::close(s);
             return bound;
         },
         "es un socket", {}},
        // The node of the null device, made here: a device in the place
        // itself, not one reached through a link.
        {"DISPOSITIVO.DAT",
         [](const std::string& f) { return ::mknod(f.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         "es un dispositivo", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.school);
        const std::string school = (dir / c.school).string();
        const std::string lockFile = DataSetLockPath(school);
        if (c.onlyRoot && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(c.put(lockFile));
        std::optional<zw::testing::LinkTargetWatch> watch;
        if (!c.linkTo.empty()) {
            watch.emplace(lockFile, c.linkTo);
            EXPECT_TRUE(watch->Watching());
        }
        host.messages.clear();
        EXPECT_EQ(SaveDataFile(m, school), 1);
        EXPECT_EQ(Leer(m, school), 1);
        EXPECT_EQ(SaveDataFile(m, school), 1);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(lockFile + ": " + c.said + "."), std::string::npos) << host.messages[0];
        if (watch) {
            EXPECT_EQ(watch->Reached(), "");
            EXPECT_TRUE(fs::is_symlink(lockFile));
        }
    }
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "suyo");
    EXPECT_FALSE(fs::exists(nothing));
}

// While a save, a read, a state's save or the states' deletion waits for
// another program's lock, the windows paint at each look at the lock
// (inside the wait, as InLockWait tells whatever runs then), and not
// after it: here the other program lets go as the windows first paint, and
// the road goes through. The last paint comes once the lock is taken,
// still inside the wait, so that nothing the user did since the last look
// at the lock is left for after it.
TEST_F(SchoolLockTest, EveryWaitForTheLockLetsTheWindowsPaint)
{
    services.wait = milliseconds(20000);
    std::unique_ptr<zw::testing::LockHeldElsewhere> saving;
    const std::string lockFile = DataSetLockPath(escuela);
    const bool locksListed = fs::exists("/proc/self/fdinfo");
    std::vector<bool> lockTakenAtPaint;
    host.onPaint = [&] {
        lockTakenAtPaint.push_back(locksListed && !LocksHeldBy(::getpid(), lockFile).empty());
        if (saving) {
            EXPECT_TRUE(saving->Release());
        }
        saving.reset();
    };
    struct Road {
        const char* name;
        std::function<bool()> run;
    };
    const Road roads[] = {
        {"save", [&] { return SaveDataFile(m, escuela) == 1; }},
        {"read", [&] { return Leer(m, escuela) == 1; }},
        {"state save", [&] { return SaveCurrentState(m, escuela) == 1; }},
        {"states' deletion", [&] { return DeleteStates(escuela, -1, FileOps::System(), services.wait, host) > 0; }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        saving = std::make_unique<zw::testing::LockHeldElsewhere>(escuela);
        ASSERT_TRUE(saving->Held());
        host.paints.clear();
        host.messages.clear();
        lockTakenAtPaint.clear();
        EXPECT_TRUE(road.run());
        EXPECT_TRUE(host.messages.empty());
        ASSERT_FALSE(host.paints.empty()) << "the wait did not paint";
        EXPECT_EQ(host.paints, std::vector<bool>(host.paints.size(), true));
        if (locksListed) {
            EXPECT_TRUE(lockTakenAtPaint.back()) << "no paint once the lock was taken";
        }
        EXPECT_FALSE(InLockWait());
        EXPECT_EQ(saving, nullptr);
    }
    // A lock free at once: no wait, nothing painted.
    host.paints.clear();
    EXPECT_EQ(SaveDataFile(m, escuela), 1);
    EXPECT_TRUE(host.paints.empty());
}

} // namespace
} // namespace zw
