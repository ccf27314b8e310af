#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/data_set_lock.h"
#include "platform/dbf/dbf_table.h"
#include "platform/file_ops_steps.h"
#include "platform/other_user.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/largest_allocation.h"
#include "platform/staging.h"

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
    // The folder emptied and `data` and `settings` written whole, as the
    // pair a save stopped over finds ("old data", "old settings").
    void OldPairAlone(const std::string& data, const std::string& settings) const
    {
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
    }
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

// Beside a data file a person may keep files of any name, however much it
// looks like the program's working names: they stay through every save.
// Only names of the program's own making (a marked name, platform/staging.h)
// left by a stopped save of that very file go, and no name of any kind
// blocks a save.
TEST_F(FilesTest, OnlyTheProgramsOwnTemporariesGoAtTheNextSaveOfTheirFile)
{
    const std::string data = At("horario.dat"), settings = At("horario.CFG");
    struct Entry {
        std::string name;
        bool goes;
    };
    const std::vector<Entry> entries = {
        {NewStagingName("horario.dat.tmp~"), true},    // what saves of the two files stopped left
        {NewStagingName("horario.CFG.tmp~"), true},
        {"horario.dat.tmpbackup", false},              // a person's, named like an earlier version's temporaries
        {"horario.dat.tmpAb12Cd", false},
        {"horario.dat.tmp-commit", false},             // like an earlier version's list, and no list
        {"horario.dat.tmp~Ab12Cd34Ef56-00000000", false},   // the mark without its check code
        {NewStagingName("otro.dat.tmp~"), false},      // another file's temporary
    };
    for (const Entry& e : entries)
        std::ofstream(At(e.name)) << "mine";
    fs::create_symlink(At(entries[0].name), At(NewStagingName("horario.dat.tmp~")));   // a link is never ours

    FileError error;
    ASSERT_TRUE(ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, error));
    ASSERT_TRUE(AtomicWriteFile(data, "newer data"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    std::set<std::string> kept = {"horario.dat", "horario.CFG"};
    for (const Entry& e : entries) {
        if (!e.goes) {
            kept.insert(e.name);
            EXPECT_EQ(ReadWholeFile(At(e.name)).value_or(""), "mine") << e.name;
        }
    }
    EXPECT_EQ(names.size(), kept.size() + 1);   // and the link
    for (const std::string& name : kept)
        EXPECT_EQ(names.count(name), 1u) << name;

    // A folder where an earlier version put its list blocks nothing, and
    // stays as it is.
    fs::remove(At("horario.dat.tmp-commit"));
    fs::create_directories(At("horario.dat.tmp-commit"));
    std::ofstream(At("horario.dat.tmp-commit/inside")) << "mine";
    EXPECT_TRUE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "data 2");
    EXPECT_EQ(ReadWholeFile(At("horario.dat.tmp-commit/inside")).value_or(""), "mine");
}

using zw::testing::StepOps;

namespace {

// The replacement of `data` and `settings` by `dataBytes` and
// `settingsBytes` ("new data" and "new settings"), in a child process
// stopped before its step `at` as a kill would stop it.
void StoppedReplacement(int at, const std::string& data, const std::string& settings,
                        const std::string& dataBytes = "new data", const std::string& settingsBytes = "new settings")
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StepOps stopping(StepOps::Mode::Stop, at);
        FileError e;
        ReplaceFileSet({{data, dataBytes, {}}, {settings, settingsBytes, {}}}, e, nullptr, stopping);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

// What a settle met that is to be told, as "<kind>:<list>" lines.
std::string NotesText(const std::vector<FileSetNote>& notes)
{
    std::string text;
    for (const FileSetNote& n : notes) {
        text += n.kind == FileSetNote::Kind::Refused      ? "refused:"
                : n.kind == FileSetNote::Kind::Restored   ? (n.finished ? "put back:" : "read from:")
                : n.kind == FileSetNote::Kind::Superseded ? "superseded:"
                : n.kind == FileSetNote::Kind::Aside      ? "aside:"
                : n.undone                                ? "undone:"
                                                          : "left:";
        text += n.list + (n.kind == FileSetNote::Kind::Refused ? " of " + std::to_string(n.owner) : "") + "\n";
    }
    return text;
}

// The commit list among the program's files beside `data` ("" when none).
std::string ListBeside(const std::string& data)
{
    for (const std::string& f : ProgramTempsOf(data)) {
        if (f.find(".lista~") != std::string::npos)
            return f;
    }
    return {};
}

// The temporary of `file` that a stopped replacement left ("" when none).
std::string TempBeside(const std::string& file)
{
    for (const std::string& f : ProgramTempsOf(file)) {
        if (f.find(".tmp~") != std::string::npos)
            return f;
    }
    return {};
}

// The names in `folder`, each with what it is ("l" a link) and holds.
std::map<std::string, std::string> FolderState(const std::string& folder)
{
    std::map<std::string, std::string> state;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string path = e.path().string();
        state[e.path().filename().string()] = fs::is_symlink(fs::symlink_status(path))
                                                  ? "l " + fs::read_symlink(path).string()
                                                  : ReadWholeFile(path).value_or("?");
    }
    return state;
}

// The line of `file` (of its temporary) taken out of the commit list `list`.
void TakeLineOut(const std::string& list, const std::string& file)
{
    std::string text = ReadWholeFile(list).value();
    const std::string name = fs::path(file).filename().string() + ".tmp~";
    size_t line = text.starts_with(name) ? 0 : text.find("\n" + name);
    ASSERT_NE(line, std::string::npos);
    if (line != 0)
        ++line;
    text.erase(line, text.find('\n', line) + 1 - line);
    std::ofstream(list, std::ios::trunc) << text;
}

} // namespace

using zw::testing::ReadOnlyFolderOps;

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
        EXPECT_TRUE(after == oldPair || after == newPair || after.second == "old settings");
        if (after != oldPair && after != newPair) {
            EXPECT_FALSE(ProgramTempsOf(data).empty()) << "a half-done replacement the next run cannot see";
        }
        // The next run.
        EXPECT_TRUE(SettleFileSet({data, settings}));
        const auto settled = pair();
        EXPECT_TRUE(settled == oldPair || settled == newPair);
        // Reported as a failure unless every reader reads it, now (what
        // its list commits) and after the next run.
        EXPECT_EQ(replaced, settled == newPair);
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

// A school's name as long as the file system takes (255 bytes, Spanish
// letters two bytes each) is saved in place: its temporaries, its list and
// its lock have names that fit, a save stopped after its commit is
// finished, and nothing of another school whose name begins with the same
// bytes is ever taken for its own.
TEST_F(FilesTest, ASchoolNameAsLongAsTheFileSystemTakesIsSavedInPlaceWithItsLock)
{
    const auto named = [](size_t bytes, const std::string& letter) {
        std::string name;
        while (name.size() + letter.size() + 4 <= bytes)
            name += letter;
        while (name.size() + 4 < bytes)
            name += 'x';
        return name;
    };
    // Whole characters of UTF-8 only: every "ñ" kept as its two bytes.
    const auto whole = [](const std::string& entry) {
        for (size_t k = 0; k < entry.size(); ++k) {
            const unsigned char c = static_cast<unsigned char>(entry[k]);
            if (c == 0xC3 && (k + 1 == entry.size() || static_cast<unsigned char>(entry[k + 1]) != 0xB1))
                return false;
            if (c == 0xB1 && (k == 0 || static_cast<unsigned char>(entry[k - 1]) != 0xC3))
                return false;
        }
        return true;
    };
    const auto NameOf = [](const std::string& path) { return fs::path(path).filename().string(); };
    struct Row {
        const char* what;
        std::string stem;   // the name without its extension
    };
    const Row rows[] = {
        {"255 bytes", named(255, "a")},
        {"255 bytes of Spanish letters", named(255, "\xC3\xB1")},
        {"254 bytes of Spanish letters", named(254, "\xC3\xB1")},
        {"a temporary's name exactly as long as a name may be", named(229, "a")},
        {"one byte past it", named(230, "a")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(At("escuela"));
        fs::create_directories(At("escuela"));
        const std::string data = At("escuela/" + row.stem + ".DAT"), settings = At("escuela/" + row.stem + ".CFG");
        std::ofstream(data) << "old data";
        std::ofstream(settings) << "old settings";
        EXPECT_TRUE(AtomicWriteFile(data, "old data"));
        // Another school whose name differs in its last byte, and a
        // temporary of its own left beside it.
        std::string otherStem = row.stem;
        if (otherStem.back() == 'x') {
            otherStem.back() = 'y';
        } else {
            otherStem.resize(otherStem.size() - 2);
            otherStem += "xy";
        }
        const std::string otherSettings = At("escuela/" + otherStem + ".CFG");
        std::ofstream(otherSettings) << "its settings";
        const std::string othersTemp =
            At("escuela/" + NewStagingName(MarkedStem(otherStem + ".CFG", ".tmp~")));
        std::ofstream(othersTemp) << "its temporary";
        EXPECT_FALSE(IsProgramTempOf(NameOf(othersTemp), row.stem + ".CFG"));
        EXPECT_TRUE(IsProgramTempOf(NameOf(othersTemp), otherStem + ".CFG"));

        DataSetLock lock;
        EXPECT_EQ(lock.Lock(data, DataSetLock::Mode::Write, std::chrono::milliseconds(0)), DataSetLock::State::Held);
        EXPECT_TRUE(IsDataSetLockName(NameOf(DataSetLockPath(data))));
        EXPECT_NE(DataSetLockPath(data), DataSetLockPath(At("escuela/" + otherStem + ".DAT")));
        lock.Unlock();

        FileError error;
        EXPECT_TRUE(ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, error));
        EXPECT_EQ(ReadWholeFile(data).value_or(""), "new data");
        EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");

        // Stopped once its list committed it: the next run finishes it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StepOps stopping(StepOps::Mode::Stop, 5);
            FileError e;
            ReplaceFileSet({{data, "newer data", {}}, {settings, "newer settings", {}}}, e, nullptr, stopping);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(ProgramTempsOf(data).size() + ProgramTempsOf(settings).size(), 3u);
        for (const auto& e : fs::directory_iterator(At("escuela"))) {
            EXPECT_LE(e.path().filename().string().size(), 255u);
            EXPECT_TRUE(whole(e.path().filename().string())) << e.path();
        }
        EXPECT_TRUE(SettleFileSet({data, settings}));
        EXPECT_EQ(ReadWholeFile(data).value_or(""), "newer data");
        EXPECT_EQ(ReadWholeFile(settings).value_or(""), "newer settings");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        // The other school's files stay as they were.
        EXPECT_EQ(ReadWholeFile(othersTemp).value_or(""), "its temporary");
        EXPECT_EQ(ReadWholeFile(otherSettings).value_or(""), "its settings");
        // A stopped save moved aside, and the mark of two saves, of such a
        // name are told apart from a temporary and a list.
        for (const char* mark : {".apartado~", ".lista-apartada~", ".dos-guardados~", ".dos-guardados.lista-apartada~"}) {
            const std::string aside = NewStagingName(MarkedStem(row.stem + ".DAT", mark));
            EXPECT_LE(aside.size(), 255u);
            EXPECT_TRUE(IsAsideName(aside)) << aside;
        }
    }
}

// A temporary of this save that someone else took away before its rename
// (a program that knows nothing of the set's lock) is told as such: the
// folder is there, so the failure never says that it is missing.
TEST_F(FilesTest, ATemporaryTakenAwayBeforeItsRenameIsToldAsSuch)
{
    struct TakingAway : FileOps {
        int renames = 0, takeAt = 0;
        bool Rename(const std::string& from, const std::string& to) override
        {
            if (++renames == takeAt)
                ::unlink(from.c_str());
            return FileOps::Rename(from, to);
        }
    };
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    // The list's rename, the data file's, the settings file's.
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE("taken away before rename " + std::to_string(at));
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
        TakingAway ops;
        ops.takeAt = at;
        FileError error;
        EXPECT_FALSE(ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, error, nullptr, ops));
        EXPECT_EQ(error.kind, FileError::Kind::Vanished);
        EXPECT_EQ(error.code, ENOENT);
        // Before anything was replaced the save is undone whole (taken
        // before the settings file's rename, what is gone cannot be put
        // back by anyone).
        if (at < 3) {
            EXPECT_EQ(ReadWholeFile(data).value_or(""), "old data");
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "old settings");
            EXPECT_TRUE(ProgramTempsOf(data).empty());
        }
    }
}

// A save of an earlier version stopped after its commit left its
// temporaries ("<name>.tmp" and six letters or digits) and a list of their
// whole paths ("<first file>.tmp-commit"). It is finished whatever path the
// list names the folder by: this folder as it was reached then, a link to
// it, or the folder this one was copied from. A file of the list's name
// that is no such list is a person's: it stays, and so do the files named
// like temporaries beside it.
TEST_F(FilesTest, ACommitListOfAnEarlierVersionIsFinishedWhateverPathItNamesTheFolderBy)
{
    fs::create_directories(At("escuela"));
    fs::create_directory_symlink(At("escuela"), At("enlace"));
    const std::string data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    struct Row {
        const char* what;
        std::string listFolder;   // "": no list
    };
    const Row rows[] = {
        {"this folder", At("escuela")},
        {"a link to it", At("enlace")},
        {"the folder it was copied from", At("original")},
        {"a person's file of that name", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& e : fs::directory_iterator(At("escuela")))
            fs::remove(e.path());
        std::ofstream(data) << "old data";
        std::ofstream(settings) << "old settings";
        std::ofstream(At("escuela/horario.DAT.tmpAb12Cd")) << "new data";
        std::ofstream(At("escuela/horario.CFG.tmpXy34Zw")) << "new settings";
        const std::string list = row.listFolder.empty() ? std::string("pan\nleche\n")
                                                        : row.listFolder + "/horario.DAT.tmpAb12Cd\n" + row.listFolder
                                                              + "/horario.CFG.tmpXy34Zw\n";
        std::ofstream(At("escuela/horario.DAT.tmp-commit")) << list;

        EXPECT_TRUE(SettleFileSet({data, settings}));
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(At("escuela")))
            names.insert(e.path().filename().string());
        if (!row.listFolder.empty()) {
            EXPECT_EQ(ReadWholeFile(data).value_or(""), "new data");
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");
            EXPECT_EQ(names, (std::set<std::string>{"horario.DAT", "horario.CFG"}));
        } else {
            EXPECT_EQ(ReadWholeFile(data).value_or(""), "old data");
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "old settings");
            EXPECT_EQ(ReadWholeFile(At("escuela/horario.DAT.tmp-commit")).value_or(""), list);
            EXPECT_EQ(names.size(), 5u);
        }
    }
}

// A settings file that is a link into another folder: its temporary lies
// there, and the list names it by its whole path. Stopped anywhere and
// settled through a link to the data file's folder, the pair is the old or
// the new one and nothing of the program's stays in either folder. Settled
// without the settings file (a reader of the data file alone), a list that
// names it is neither applied nor removed, and says which list blocks.
TEST_F(FilesTest, AReplacementOfAFileLinkedIntoAnotherFolderIsSettledAlike)
{
    fs::create_directories(At("escuela"));
    fs::create_directories(At("comun"));
    fs::create_directory_symlink(At("escuela"), At("enlace"));
    const std::string data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::string real = At("comun/ajustes.CFG");
    fs::create_symlink("../comun/ajustes.CFG", settings);
    auto reset = [&] {
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        ASSERT_TRUE(AtomicWriteFile(real, "old settings"));
    };
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(real).value_or("")); };
    const auto oldPair = std::make_pair(std::string("old data"), std::string("old settings"));
    const auto newPair = std::make_pair(std::string("new data"), std::string("new settings"));
    for (int at = 1; at <= 8; ++at) {
        SCOPED_TRACE("stopped before step " + std::to_string(at));
        reset();
        StoppedReplacement(at, data, settings);
        const auto stopped = pair();
        std::string list;
        for (const std::string& f : ProgramTempsOf(data)) {
            if (f.find(".lista~") != std::string::npos)
                list = f;
        }
        // Settled as a set of the data file alone, the list names a file
        // outside it, still to be put in place: damaged, never applied. The
        // set of one file is one save's whether or not it was replaced
        // since: read as it stands, told.
        FileError error;
        std::vector<FileSetNote> notes;
        EXPECT_TRUE(SettleFileSet({At("enlace/horario.DAT")}, FileOps::System(), &error, &notes));
        EXPECT_EQ(pair(), stopped);
        if (at == 5 || at == 6) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].why.kind, FileError::Kind::Damaged);
            EXPECT_EQ(notes[0].why.damage, FileError::ListDamage::Outside);
            EXPECT_TRUE(SameFile(notes[0].list, list)) << notes[0].list;   // named as reached
        }
        EXPECT_TRUE(SettleFileSet({At("enlace/horario.DAT"), At("enlace/horario.CFG")}));
        EXPECT_EQ(pair(), at > 4 ? newPair : oldPair);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings)));
        EXPECT_EQ(std::distance(fs::directory_iterator(At("escuela")), fs::directory_iterator()), 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(At("comun")), fs::directory_iterator()), 1);
    }
}

// A list is never replayed over files that changed after its commit:
// stopped after it, the files then replaced by a program that knows
// nothing of the list, what is left of the list is undone (its temporaries
// go) and the later files stay, also for a reader that may not change the
// folder; a copy of the folder taken at the stop, whose files hold what
// they held at the commit, is finished. The later files of the same size
// as those the list replaced (a school saved again keeps its size) are
// told apart by what they hold.
TEST_F(FilesTest, ACommitListIsNeverReplayedOverFilesThatChangedAfterIt)
{
    fs::create_directories(At("escuela"));
    const std::string data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    auto pairIn = [&](const std::string& folder) {
        return std::make_pair(ReadWholeFile(folder + "/horario.DAT").value_or(""),
                              ReadWholeFile(folder + "/horario.CFG").value_or(""));
    };
    auto putLater = [&](const std::string& path, const std::string& bytes) {
        std::ofstream(path + ".otro") << bytes;
        fs::rename(path + ".otro", path);
    };
    struct Later {
        const char* what;
        std::string data, settings;
    };
    const Later laters[] = {
        {"of other sizes", "later data", "later settings"},
        {"of the same sizes", "OLD DATA", "OLD SETTINGS"},
    };
    for (const Later& later : laters) {
        for (int at : {5, 6}) {
            SCOPED_TRACE(std::string("later files ") + later.what + ", stopped before step " + std::to_string(at));
            fs::remove_all(At("copia"));
            ASSERT_TRUE(AtomicWriteFile(data, "old data"));
            ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
            StoppedReplacement(at, data, settings);
            fs::copy(At("escuela"), At("copia"));
            putLater(data, later.data);
            putLater(settings, later.settings);

            EXPECT_EQ(CommittedFilesOf({data, settings}), (std::vector<std::string>{data, settings}));
            EXPECT_TRUE(SettleFileSet({data, settings}));
            EXPECT_EQ(pairIn(At("escuela")), std::make_pair(later.data, later.settings));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());

            EXPECT_TRUE(SettleFileSet({At("copia/horario.DAT"), At("copia/horario.CFG")}));
            EXPECT_EQ(pairIn(At("copia")), std::make_pair(std::string("new data"), std::string("new settings")));
        }
    }
}

// A list is applied whole or not at all. A save stopped after its commit,
// then a temporary of it taken away or put in place of a link: where none
// of its files was replaced yet, the
// rest is undone and the old pair stays, told naming the list and what is
// missing; a reader that may not change the folder reads the old pair,
// told alike, and changes nothing. Where a file of it was replaced
// already, the pair cannot be made whole: a settle or a reader refuses it,
// naming the list and the temporary, and changes nothing; a save goes on
// and makes the pair whole, after which the list is taken back. A file
// whose new bytes are its old ones counts as replaced.
TEST_F(FilesTest, ACommittedListWhoseTemporaryIsGoneIsNeverHalfApplied)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    enum class Harm { Remove, Link, Nothing };
    struct Row {
        const char* what;
        int stopAt;         // the step the save stopped before: 5, nothing replaced; 6, the data file replaced
        size_t which;       // the temporary harmed: 0 the data file's, 1 the settings file's
        Harm harm;
        bool mixed;
        std::string newSettings = "new settings";
    };
    const Row rows[] = {
        {"the data file's temporary gone", 5, 0, Harm::Remove, false},
        {"the settings file's temporary gone", 5, 1, Harm::Remove, false},
        {"the data file's temporary a link", 5, 0, Harm::Link, false},
        {"the settings file's temporary gone after the data file was replaced", 6, 1, Harm::Remove, true},
        {"the settings file's temporary a link after the data file was replaced", 6, 1, Harm::Link, true},
        {"both replaced, the settings file's new bytes its old ones", 7, 1, Harm::Nothing, false, "old settings"},
    };
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    auto entries = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto oldPair = std::make_pair(std::string("old data"), std::string("old settings"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StepOps stopping(StepOps::Mode::Stop, row.stopAt);
            FileError e;
            ReplaceFileSet({{data, "new data", {}}, {settings, row.newSettings, {}}}, e, nullptr, stopping);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        std::string temp;
        for (const std::string& f : ProgramTempsOf(paths[row.which])) {
            if (f != list)
                temp = f;
        }
        ASSERT_EQ(temp.empty(), row.stopAt == 7);
        switch (row.harm) {
        case Harm::Remove:
            fs::remove(temp);
            break;
        case Harm::Link:
            fs::remove(temp);
            fs::create_symlink("horario.CFG", temp);
            break;
        case Harm::Nothing:
            break;
        }
        const auto stopped = pair();
        const std::set<std::string> before = entries();

        // A reader that changes nothing, then one in a folder it may not
        // change.
        FileError error;
        std::vector<std::string> midway;
        std::vector<FileSetNote> notes;
        const auto committed = CommittedFilesOf(paths, &midway, &error, &notes);
        ReadOnlyFolderOps readOnly;
        FileError readOnlyError;
        std::vector<FileSetNote> readOnlyNotes;
        const bool readOnlySettled = SettleFileSet(paths, readOnly, &readOnlyError, &readOnlyNotes);
        EXPECT_EQ(entries(), before);
        if (row.mixed) {
            EXPECT_FALSE(committed);
            EXPECT_EQ(error.kind, FileError::Kind::Mixed);
            EXPECT_EQ(error.file, list);
            EXPECT_EQ(error.other, temp);
            EXPECT_EQ(midway, paths);
            EXPECT_FALSE(readOnlySettled);
            EXPECT_EQ(readOnlyError.kind, FileError::Kind::Mixed);
        } else if (row.harm == Harm::Nothing) {
            EXPECT_EQ(committed, paths);
            EXPECT_TRUE(notes.empty());
        } else {
            // Read as it stands, whole, by one who changes nothing, told.
            EXPECT_EQ(committed, paths);
            EXPECT_EQ(stopped, oldPair);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(NotesText(notes), "left:" + list + "\n");
            EXPECT_EQ(notes[0].file, temp);
            EXPECT_EQ(notes[0].target, paths[row.which]);
            EXPECT_FALSE(readOnlySettled);
            EXPECT_EQ(readOnlyError.kind, FileError::Kind::Spoiled);
            EXPECT_TRUE(readOnlyNotes.empty());
        }

        // A settle where the folder may be changed.
        notes.clear();
        const bool settled = SettleFileSet(paths, FileOps::System(), &error, &notes);
        if (row.mixed) {
            EXPECT_FALSE(settled);
            EXPECT_EQ(error.kind, FileError::Kind::Mixed);
            EXPECT_EQ(error.file, list);
            EXPECT_EQ(entries(), before);
            EXPECT_EQ(pair(), stopped);
            // A save makes the pair whole; the list is then taken back.
            EXPECT_TRUE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
            EXPECT_EQ(pair(), std::make_pair(std::string("data 2"), std::string("settings 2")));
            EXPECT_TRUE(SettleFileSet(paths));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            continue;
        }
        if (row.harm == Harm::Nothing) {
            EXPECT_TRUE(settled);
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
            EXPECT_EQ(pair(), std::make_pair(std::string("new data"), row.newSettings));
            EXPECT_TRUE(notes.empty());
            continue;
        }
        // Never undone: that would delete what its other temporary holds.
        // Kept, naming the temporary that is gone, and the user asked.
        EXPECT_FALSE(settled);
        EXPECT_EQ(error.kind, FileError::Kind::Spoiled);
        EXPECT_EQ(error.other, temp);
        EXPECT_EQ(error.remedy, FileError::Remedy::PutAside);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(entries(), before);
        // Moved aside with his answer: the old pair read, whole, every byte
        // of the save kept aside.
        const std::string kept = TempBeside(paths[1 - row.which]);
        ASSERT_FALSE(kept.empty());
        const std::string bytes = ReadWholeFile(kept).value();
        const std::string listName = error.file;
        ASSERT_TRUE(ResolveStoppedSave(paths, listName, FileError::Remedy::PutAside, error, &notes));
        EXPECT_EQ(pair(), oldPair);
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_EQ(CommittedFilesOf(paths), paths);
        EXPECT_TRUE(TwoSavesNotes(paths).empty());
        ASSERT_EQ(notes.size(), 1u);
        bool keptAside = false;
        for (const auto& [from, to] : notes[0].moved)
            keptAside = keptAside || (from == kept && ReadWholeFile(to) == bytes);
        EXPECT_TRUE(keptAside);
        // A link is nothing of the program's: it stays.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(temp)), row.harm == Harm::Link);
    }
}

// A file of a set removed after a save's commit (by a user, a cleaner) is
// no later save: the save is finished, the file put back from its
// temporary and the user told; a reader that may not change the folder
// reads it from there, told alike, and changes nothing. Where its
// temporary is gone too, or another temporary of the save is, nothing can
// make the set whole: the list and what is left of the save are kept, the
// list and the file named, and no reader takes the set; a save makes it
// whole, and the list is then taken back. A settle that fails at any of
// its steps, or stops before one, leaves what the next one finishes.
TEST_F(FilesTest, AFileRemovedAfterTheCommitIsPutBackNeverTakenForALaterSave)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    const auto newPair = std::make_pair(std::string("new data"), std::string("new settings"));
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    auto nothingLeft = [&] { return ProgramTempsOf(data).empty() && ProgramTempsOf(settings).empty(); };
    auto stopped = [&](int at, size_t removed, bool tempToo, bool otherTempToo) {
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(at, data, settings);
        ASSERT_FALSE(ListBeside(data).empty());
        const std::string temp = TempBeside(paths[removed]), other = TempBeside(paths[1 - removed]);
        fs::remove(paths[removed]);
        if (tempToo)
            fs::remove(temp);
        if (otherTempToo)
            fs::remove(other);
    };
    struct Row {
        const char* what;
        int stopAt;       // 5: nothing replaced yet; 6: the data file replaced
        size_t removed;   // the file removed: 0 the data file, 1 the settings file
        bool tempToo;     // its temporary removed as well
        bool otherTempToo;
        bool putBack;
    };
    const Row rows[] = {
        {"the data file removed, nothing replaced yet", 5, 0, false, false, true},
        {"the settings file removed, nothing replaced yet", 5, 1, false, false, true},
        {"the settings file removed after the data file was replaced", 6, 1, false, false, true},
        {"the data file removed after it was replaced", 6, 0, false, false, false},
        {"the data file and its temporary removed", 5, 0, true, false, false},
        {"the settings file removed, the data file's temporary gone", 5, 1, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        stopped(row.stopAt, row.removed, row.tempToo, row.otherTempToo);
        const std::string list = ListBeside(data);
        const std::map<std::string, std::string> before = FolderState(dir.string());

        FileError error;
        std::vector<std::string> midway;
        std::vector<FileSetNote> notes;
        const auto committed = CommittedFilesOf(paths, &midway, &error, &notes);
        ReadOnlyFolderOps readOnly;
        FileError readOnlyError;
        const bool readOnlySettled = SettleFileSet(paths, readOnly, &readOnlyError);
        EXPECT_FALSE(readOnlySettled);
        EXPECT_EQ(FolderState(dir.string()), before);
        if (row.putBack) {
            ASSERT_TRUE(committed);
            EXPECT_EQ(std::make_pair(ReadWholeFile((*committed)[0]).value_or(""),
                                     ReadWholeFile((*committed)[1]).value_or("")),
                      newPair);
            EXPECT_EQ(NotesText(notes), "read from:" + list + "\n");
            notes.clear();
            EXPECT_TRUE(SettleFileSet(paths, FileOps::System(), &error, &notes));
            EXPECT_EQ(pair(), newPair);
            EXPECT_EQ(NotesText(notes), "put back:" + list + "\n");
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].target, paths[row.removed]);
            EXPECT_TRUE(nothingLeft());
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(error.kind, FileError::Kind::Removed);
        EXPECT_EQ(error.file, list);
        EXPECT_EQ(error.other, paths[row.removed]);
        EXPECT_EQ(midway, paths);
        EXPECT_EQ(readOnlyError.kind, FileError::Kind::Removed);
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(error.kind, FileError::Kind::Removed);
        EXPECT_EQ(error.other, paths[row.removed]);
        EXPECT_EQ(FolderState(dir.string()), before);
        // A save makes the set whole; the list is then taken back.
        EXPECT_TRUE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
        EXPECT_EQ(pair(), std::make_pair(std::string("data 2"), std::string("settings 2")));
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_TRUE(nothingLeft());
    }

    // The settle that puts a removed file back, failing at each of its
    // steps, then stopped before each: the next settle finishes it.
    stopped(5, 0, false, false);
    StepOps counting(StepOps::Mode::Count, 0);
    ASSERT_TRUE(SettleFileSet(paths, counting));
    const int steps = counting.calls;
    EXPECT_GE(steps, 3);   // two renames, the list removed
    for (const StepOps::Mode mode : {StepOps::Mode::Fail, StepOps::Mode::Stop}) {
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE((mode == StepOps::Mode::Fail ? "failing step " : "stopped before step ") + std::to_string(at));
            stopped(5, 0, false, false);
            if (mode == StepOps::Mode::Fail) {
                StepOps failing(mode, at);
                EXPECT_FALSE(SettleFileSet(paths, failing));
            } else {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    StepOps stopping(mode, at);
                    SettleFileSet(paths, stopping);
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
            }
            const auto readable = CommittedFilesOf(paths);
            ASSERT_TRUE(readable);
            EXPECT_EQ(std::make_pair(ReadWholeFile((*readable)[0]).value_or(""),
                                     ReadWholeFile((*readable)[1]).value_or("")),
                      newPair);
            EXPECT_TRUE(SettleFileSet(paths));
            EXPECT_EQ(pair(), newPair);
            EXPECT_TRUE(nothingLeft());
        }
    }
}

// A list that leaves out a file of the set is damaged (a save names every
// file it replaces): never applied, by anyone, whatever of it was done.
// Its seal no longer of its bytes, no record of it tells whether a file
// holds part of the save: no reader takes the set and nothing changes; the user is asked, and with his answer the list and its
// temporaries are moved aside and the files read as they stand, every
// later reader told they may be of two saves until a save makes the set
// whole. A temporary that no line of the list names is never put in place.
TEST_F(FilesTest, AListThatLeavesOutAFileOfTheSetIsRefusedAndChangesNothing)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    struct Row {
        const char* what;
        int stopAt;       // 5: nothing replaced yet; 6: the data file replaced
        size_t leftOut;   // the file whose line is taken out
        bool anothers;
    };
    const Row rows[] = {
        {"the settings file's line out, nothing replaced", 5, 1, false},
        {"the settings file's line out after the data file was replaced", 6, 1, false},
        {"the data file's line out after it was replaced", 6, 0, false},
        {"the data file's line out, nothing replaced", 5, 0, false},
        {"another user's, the settings file's line out, nothing replaced", 5, 1, true},
        {"another user's, the settings file's line out after the data file was replaced", 6, 1, true},
        {"another user's, the data file's line out after it was replaced", 6, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.anothers && !zw::testing::CanActAsOtherUsers())
            continue;   // only root may give a file to another user
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        const std::string dataTemp = TempBeside(data), settingsTemp = TempBeside(settings);
        TakeLineOut(list, paths[row.leftOut]);
        if (row.anothers) {
            for (const std::string& f : {list, dataTemp, settingsTemp}) {
                if (!f.empty()) {
                    ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0);
                }
            }
        }
        const auto stoppedPair = pair();
        const std::map<std::string, std::string> before = FolderState(dir.string());

        FileError settleError, readError;
        std::vector<FileSetNote> notes;
        const bool settled = SettleFileSet(paths, FileOps::System(), &settleError, &notes);
        const auto committed = CommittedFilesOf(paths, nullptr, &readError, &notes);
        for (const FileError* e : {&settleError, &readError}) {
            EXPECT_EQ(e->kind, FileError::Kind::Damaged);
            EXPECT_EQ(e->file, list);
            EXPECT_EQ(e->other, paths[row.leftOut]);
            EXPECT_TRUE(e->leftOut);
            // A line taken out of a sealed list: its seal is not of its
            // bytes, so no record of it tells anything.
            EXPECT_EQ(e->unclear, paths);
            EXPECT_TRUE(e->changed.empty());
            // Never finished: what the file left out is to hold is not told.
            EXPECT_EQ(e->remedy, FileError::Remedy::PutAside);
        }
        EXPECT_FALSE(settled);
        EXPECT_FALSE(committed);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(FolderState(dir.string()), before);
        EXPECT_EQ(pair(), stoppedPair);
        FileError error;
        EXPECT_FALSE(ResolveStoppedSave(paths, list, FileError::Remedy::Finish, error));
        EXPECT_EQ(FolderState(dir.string()), before);

        // Moved aside with the user's answer: the files read as they stand,
        // and told to every later reader.
        notes.clear();
        ASSERT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error, &notes));
        EXPECT_EQ(NotesText(notes), "aside:" + list + "\n");
        EXPECT_EQ(pair(), stoppedPair);
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_EQ(CommittedFilesOf(paths), paths);
        const std::vector<FileSetNote> told = TwoSavesNotes(paths);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, FileSetNote::Kind::TwoSaves);
        EXPECT_EQ(told[0].list, notes[0].moved.back().second);
        // A whole save: nothing more to tell.
        ASSERT_TRUE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
        EXPECT_TRUE(TwoSavesNotes(paths).empty());
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".dos-guardados~"), std::string::npos) << e.path();
    }
}

// A save over a damaged list whose files did not change since it was
// written makes the set whole, then moves the list and its temporaries
// aside. Whichever of its steps fails, and wherever it stops, nothing of
// the stopped save is lost (its bytes stand in its temporaries or aside),
// no read takes a pair of two saves, and a save after it finishes the set
// and the move aside.
TEST_F(FilesTest, ASaveThatMovesADamagedListAsideLosesNothingWhicheverStepFailsOrStops)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    const auto stopped = [&] {
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(5, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        const std::string lines = ReadWholeFile(list).value();
        std::ofstream(list, std::ios::trunc) << lines + lines.substr(0, lines.find('\n') + 1);   // a file twice
    };
    const auto save = [&](FileOps& ops) {
        FileError error;
        return ReplaceFileSet({{data, "mine data", {}}, {settings, "mine settings", {}}}, error, nullptr, ops);
    };
    const auto bytesInFolder = [&] {
        std::set<std::string> bytes;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file())
                bytes.insert(ReadWholeFile(e.path().string()).value_or(""));
        return bytes;
    };
    const auto whole = [&](const std::optional<std::vector<std::string>>& read) {
        if (!read)
            return true;
        const auto pair = std::make_pair(ReadWholeFile((*read)[0]).value_or(""), ReadWholeFile((*read)[1]).value_or(""));
        return pair == std::make_pair(std::string("old data"), std::string("old settings"))
               || pair == std::make_pair(std::string("mine data"), std::string("mine settings"));
    };
    stopped();
    StepOps counting(StepOps::Mode::Count, 0);
    ASSERT_TRUE(save(counting));
    const int steps = counting.calls;
    EXPECT_GE(steps, 10);   // three writes, a rename, three renames, a removal, three moves aside
    for (const StepOps::Mode mode : {StepOps::Mode::Fail, StepOps::Mode::Stop}) {
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE((mode == StepOps::Mode::Fail ? "failing step " : "stopped before step ") + std::to_string(at));
            stopped();
            if (mode == StepOps::Mode::Fail) {
                StepOps failing(mode, at);
                save(failing);
            } else {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    StepOps stopping(mode, at);
                    save(stopping);
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
            }
            const std::set<std::string> left = bytesInFolder();
            EXPECT_TRUE(left.contains("new data") && left.contains("new settings"));
            EXPECT_TRUE(whole(CommittedFilesOf(paths)));
            // The next save finishes all of it.
            ASSERT_TRUE(save(FileOps::System()));
            EXPECT_EQ(ReadWholeFile(data).value_or(""), "mine data");
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "mine settings");
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
            const std::set<std::string> after = bytesInFolder();
            EXPECT_TRUE(after.contains("new data") && after.contains("new settings"));
        }
    }
}

// A damaged list tells what its save put in place by the bytes of the
// files against what its lines record, never by their times: a change
// that replaces no byte (chmod, chown, touch, a new hard link, the folder
// copied whole) leaves the decision as it was. The save stopped with its
// data file in place beside a damaged list: the set is half replaced, kept,
// and its save finished with the user's answer from the settings file's
// temporary; and where its data file was not replaced, the pair is one
// save's, read as it stands and told so.
TEST_F(FilesTest, WhatAFileHoldsIsToldByItsBytesNeverByItsTimes)
{
    enum class Change { None, Chmod, Chown, Touch, HardLink, Copy };
    const std::pair<Change, const char*> changes[] = {
        {Change::None, "nothing"},     {Change::Chmod, "chmod g+rw"},       {Change::Chown, "chown"},
        {Change::Touch, "touch"},      {Change::HardLink, "a new hard link"}, {Change::Copy, "the folder copied"}};
    for (const int stopAt : {5, 6}) {
        for (const auto& [change, what] : changes) {
            SCOPED_TRACE(std::string(what) + (stopAt == 6 ? ", the data file replaced" : ", nothing replaced"));
            for (const char* f : {"escuela", "copia", "enlaces"})
                fs::remove_all(At(f));
            fs::create_directories(At("escuela"));
            fs::create_directories(At("enlaces"));
            std::string folder = At("escuela");
            std::string data = folder + "/horario.DAT", settings = folder + "/horario.CFG";
            ASSERT_TRUE(AtomicWriteFile(data, "old data"));
            ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
            StoppedReplacement(stopAt, data, settings);
            const std::string list = ListBeside(data);
            ASSERT_FALSE(list.empty());
            // The seal cut off: damaged, every line readable.
            zw::testing::CutSealOf(list);
            switch (change) {
            case Change::None: break;
            case Change::Chmod:
                for (const auto& e : fs::directory_iterator(folder))
                    ::chmod(e.path().c_str(), 0664);
                break;
            case Change::Chown:
                for (const auto& e : fs::directory_iterator(folder))
                    ASSERT_EQ(::lchown(e.path().c_str(), ::geteuid(), ::getegid()), 0);
                break;
            case Change::Touch:
                for (const auto& e : fs::directory_iterator(folder))
                    ASSERT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), nullptr, 0), 0);
                break;
            case Change::HardLink:
                fs::create_hard_link(data, At("enlaces/otro-nombre"));
                fs::create_hard_link(settings, At("enlaces/otro-nombre-cfg"));
                break;
            case Change::Copy:
                ASSERT_EQ(std::system(("cp -a '" + folder + "' '" + At("copia") + "'").c_str()), 0);
                folder = At("copia");
                data = folder + "/horario.DAT";
                settings = folder + "/horario.CFG";
                break;
            }
            const std::vector<std::string> paths{data, settings};
            const std::map<std::string, std::string> before = FolderState(folder);
            FileError error;
            std::vector<FileSetNote> notes;
            const bool settled = SettleFileSet(paths, FileOps::System(), &error, &notes);
            EXPECT_EQ(FolderState(folder), before);
            if (stopAt == 6) {
                EXPECT_FALSE(settled);
                EXPECT_EQ(error.kind, FileError::Kind::Damaged);
                EXPECT_EQ(error.changed, std::vector<std::string>{data});
                EXPECT_EQ(error.remedy, FileError::Remedy::Finish);
                EXPECT_FALSE(CommittedFilesOf(paths));
                const std::string kept = error.file;
                ASSERT_TRUE(ResolveStoppedSave(paths, kept, FileError::Remedy::Finish, error));
                EXPECT_EQ(ReadWholeFile(data).value_or(""), "new data");
                EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");
            } else {
                EXPECT_TRUE(settled);
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Refused);
                EXPECT_TRUE(notes[0].why.changed.empty());
                EXPECT_EQ(CommittedFilesOf(paths), paths);
                EXPECT_EQ(ReadWholeFile(data).value_or(""), "old data");
            }
        }
    }
}

// After a save stopped with its data file in place, another member of the
// group puts a link to a copy in the place of a file of the set. The
// save's list beside the school is found by the school's own name in its
// folder all the same. Where the link names a file that holds what the
// save put there, the save is finished beside it and the link stays.
// Where a link stands where the save has yet to put a file, the set
// cannot be made whole without replacing what the program did not write:
// the list is kept and named, nothing changes, and no reader nor save takes
// the set, be the list the reader's or another user's; once the link is
// moved aside, as the refusal advises, the save is finished.
TEST_F(FilesTest, TheListOfASetIsFoundByItsNameWhateverStandsInAFilesPlace)
{
    fs::create_directories(At("escuela"));
    fs::create_directories(At("copia"));
    const std::string data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    const auto newPair = std::make_pair(std::string("new data"), std::string("new settings"));
    struct Row {
        const char* what;
        int stopAt;       // 5: nothing replaced yet; 6: the data file replaced
        size_t linked;    // the file a link took the place of
        std::string copy; // what the file the link names holds
        bool anothers;
        bool finished;
    };
    const Row rows[] = {
        {"the data file a link to a copy of what the save put there", 6, 0, "new data", false, true},
        {"the settings file a link to a copy of it", 6, 1, "old settings", false, false},
        {"the data file a link to a copy of it before the save put it there", 5, 0, "old data", false, false},
        {"another user's save, the data file a link to a copy", 6, 0, "new data", true, true},
        {"another user's save, the settings file a link to a copy of it", 6, 1, "old settings", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.anothers && !zw::testing::CanActAsOtherUsers())
            continue;   // only root may give a file to another user
        for (const char* folder : {"escuela", "copia"}) {
            for (const auto& e : fs::directory_iterator(At(folder)))
                fs::remove(e.path());
        }
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        if (row.anothers) {
            for (const std::string& f : {list, TempBeside(data), TempBeside(settings)}) {
                if (!f.empty()) {
                    ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0);
                }
            }
        }
        const std::string place = paths[row.linked];
        const std::string copy = At("copia/" + fs::path(place).filename().string());
        std::ofstream(copy) << row.copy;
        fs::remove(place);
        fs::create_symlink(copy, place);
        EXPECT_EQ(ListBeside(data), list);
        const std::map<std::string, std::string> school = FolderState(At("escuela")), copied = FolderState(At("copia"));

        FileError error;
        const auto committed = CommittedFilesOf(paths, nullptr, &error);
        if (row.finished) {
            ASSERT_TRUE(committed);
            EXPECT_EQ(std::make_pair(ReadWholeFile((*committed)[0]).value_or(""),
                                     ReadWholeFile((*committed)[1]).value_or("")),
                      newPair);
            EXPECT_TRUE(SettleFileSet(paths, FileOps::System(), &error));
            EXPECT_EQ(pair(), newPair);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(place)));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(error.kind, FileError::Kind::Linked);
        EXPECT_EQ(error.file, list);
        EXPECT_EQ(error.other, place);
        error = {};
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(error.kind, FileError::Kind::Linked);
        EXPECT_EQ(error.other, place);
        EXPECT_EQ(error.remedy, FileError::Remedy::MoveAside);
        EXPECT_EQ(FolderState(At("escuela")), school);
        EXPECT_EQ(FolderState(At("copia")), copied);
        // Nor does a save write through the link, over the copy.
        EXPECT_FALSE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
        EXPECT_EQ(error.kind, FileError::Kind::Linked);
        EXPECT_EQ(error.other, place);
        EXPECT_EQ(FolderState(At("escuela")), school);
        EXPECT_EQ(FolderState(At("copia")), copied);
        // The link moved aside, as the refusal advises: the save is
        // finished, its file put back where the link stood.
        fs::rename(place, At("copia/el enlace"));
        std::vector<FileSetNote> notes;
        EXPECT_TRUE(SettleFileSet(paths, FileOps::System(), &error, &notes));
        EXPECT_EQ(pair(), newPair);
        EXPECT_EQ(NotesText(notes), "put back:" + list + "\n");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        EXPECT_EQ(ReadWholeFile(copy).value_or(""), row.copy);
    }
}

// A list that names a file twice is damaged: never applied, and named,
// before any file of it is read. Where no file of the set changed since it
// was written, the files are read as they stand and the user told; a save
// then moves the list and its temporaries aside. However many lists stand
// beside a set, a settle (and the save that follows it) reads and digests
// each file of the set at most once.
TEST_F(FilesTest, AListThatNamesAFileTwiceIsRefusedAndEachFileIsReadOnce)
{
    struct CountingReads : FileOps {
        std::map<std::string, int> reads;
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            if (path.find(".lista~") == std::string::npos)
                ++reads[path];
            return FileOps::Read(path, maxBytes, error);
        }
    };
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};

    struct Row {
        const char* what;
        int repeats;
    };
    // A save of a large data file stopped after its commit: its list.
    const auto stopped = [&] {
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove(e.path());
        EXPECT_TRUE(AtomicWriteFile(data, std::string(300000, 'o')));
        EXPECT_TRUE(AtomicWriteFile(settings, "old settings"));
        StoppedReplacement(5, data, settings);
        return ListBeside(data);
    };
    for (const Row& row : {Row{"named twice", 2}, Row{"named five hundred times", 500}}) {
        SCOPED_TRACE(row.what);
        const std::string list = stopped();
        ASSERT_FALSE(list.empty());
        const std::string lines = ReadWholeFile(list).value();
        const std::string dataLine = lines.substr(0, lines.find('\n') + 1);
        std::string text = lines;
        for (int i = 1; i < row.repeats; ++i)
            text += dataLine;
        std::ofstream(list, std::ios::trunc) << text;
        const auto before = ProgramTempsOf(data);
        CountingReads counting;
        FileError error;
        std::vector<FileSetNote> notes;
        EXPECT_TRUE(SettleFileSet(paths, counting, &error, &notes));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Refused);
        EXPECT_EQ(notes[0].list, list);
        EXPECT_EQ(notes[0].why.damage, FileError::ListDamage::Twice);
        EXPECT_EQ(notes[0].why.other, data);
        // Each file, and each temporary, read once.
        for (const auto& [path, reads] : counting.reads)
            EXPECT_EQ(reads, 1) << path;
        EXPECT_EQ(CommittedFilesOf(paths, nullptr, &error), paths);
        EXPECT_EQ(ProgramTempsOf(data), before);
        EXPECT_EQ(ReadWholeFile(settings).value_or(""), "old settings");
        // A save makes the set whole and moves the list and its
        // temporaries aside, each named.
        notes.clear();
        EXPECT_TRUE(ReplaceFileSet({{data, "mine", {}}, {settings, "mine", {}}}, error, nullptr, FileOps::System(),
                                   &notes));
        EXPECT_EQ(ReadWholeFile(data).value_or(""), "mine");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
        ASSERT_EQ(NotesText(notes), "refused:" + list + " of " + std::to_string(::geteuid()) + "\naside:" + list + "\n");
        EXPECT_EQ(notes[1].moved.size(), 3u);   // the two temporaries and the list
        for (const auto& [from, to] : notes[1].moved) {
            EXPECT_FALSE(fs::exists(from));
            EXPECT_TRUE(IsAsideName(fs::path(to).filename().string())) << to;
        }
        EXPECT_EQ(ReadWholeFile(notes[1].moved.back().second).value_or(""), text);
    }

    const std::string list = stopped();
    const std::string lines = ReadWholeFile(list).value();
    // Five lists of one stopped save: finished once, each file read once.
    std::ofstream(list, std::ios::trunc) << lines;
    for (int i = 0; i < 4; ++i)
        std::ofstream(At(NewStagingName("horario.DAT.lista~"))) << lines;
    const std::vector<std::string> temps{TempBeside(data), TempBeside(settings)};
    CountingReads counting;
    FileError error;
    ASSERT_TRUE(ReplaceFileSet({{data, "mine", {}}, {settings, "mine", {}}}, error, nullptr, counting));
    EXPECT_EQ(counting.reads, (std::map<std::string, int>{{data, 1}, {settings, 1}, {temps[0], 1}, {temps[1], 1}}));
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "mine");
    EXPECT_TRUE(ProgramTempsOf(data).empty());
}

// Where no lock keeps two programs apart (a file system without record
// locks), one may finish the other's replacement while that one is at it.
// A rename that finds its temporary already put in place by the other is
// no failure: each goes on and the pair is whole, and no failure says
// that the folder is missing. One whose temporary someone removed is a
// failure that says so, and leaves no mixed pair behind.
TEST_F(FilesTest, AReplacementThatAnotherProgramFinishesMeanwhileGoesOn)
{
    // Before the rename `at` (from 1), another program renames the same
    // temporary, or removes it.
    struct Meanwhile : FileOps {
        int renames = 0, at = 0;
        bool removes = false;
        // Another program settles the set just before a list is read.
        bool settlesFirst = false;
        bool Rename(const std::string& from, const std::string& to) override
        {
            if (++renames == at) {
                if (removes)
                    ::unlink(from.c_str());
                else
                    FileOps::Rename(from, to);
            }
            return FileOps::Rename(from, to);
        }
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            if (std::exchange(settlesFirst, false)) {
                const std::string data = path.substr(0, path.find(".lista~"));
                EXPECT_TRUE(SettleFileSet({data, data.substr(0, data.size() - 3) + "CFG"}));
            }
            return FileOps::Read(path, maxBytes, error);
        }
    };
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    auto reset = [&] {
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
    };
    const auto newPair = std::make_pair(std::string("new data"), std::string("new settings"));
    const auto mine = std::make_pair(std::string("mine"), std::string("mine"));

    // Its own renames: the list's (1), the data file's (2), the settings
    // file's (3).
    for (int at = 2; at <= 3; ++at) {
        SCOPED_TRACE("another program puts rename " + std::to_string(at) + " in place first");
        reset();
        Meanwhile ops;
        ops.at = at;
        FileError error;
        EXPECT_TRUE(ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, error, nullptr, ops));
        EXPECT_EQ(pair(), newPair);
        EXPECT_TRUE(ProgramTempsOf(data).empty());
    }
    {
        SCOPED_TRACE("another program removes the data file's temporary");
        reset();
        Meanwhile ops;
        ops.at = 2;
        ops.removes = true;
        FileError error;
        EXPECT_FALSE(ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, error, nullptr, ops));
        EXPECT_EQ(error.kind, FileError::Kind::Vanished);
        EXPECT_EQ(pair(), std::make_pair(std::string("old data"), std::string("old settings")));
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_EQ(pair(), std::make_pair(std::string("old data"), std::string("old settings")));
    }

    // Another program's committed replacement, finished first by this
    // one's settle: the other program puts the data file's temporary (1)
    // or the settings file's (2) in place first, or removes one.
    struct Case {
        const char* what;
        int at;
        bool removes;
        bool saved;
        bool settlesFirst = false;
    };
    const Case cases[] = {
        {"the data file's put in place by the other", 1, false, true},
        {"the settings file's put in place by the other", 2, false, true},
        {"the data file's removed by the other", 1, true, true},
        {"the whole list settled by the other as it is read", 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        StoppedReplacement(5, data, settings);
        Meanwhile ops;
        ops.at = c.at;
        ops.removes = c.removes;
        ops.settlesFirst = c.settlesFirst;
        FileError error;
        std::vector<FileSetNote> notes;
        EXPECT_EQ(ReplaceFileSet({{data, "mine", {}}, {settings, "mine", {}}}, error, nullptr, ops, &notes), c.saved);
        EXPECT_EQ(error.kind, FileError::Kind::None);
        EXPECT_EQ(pair(), mine);
        EXPECT_EQ(notes.size(), c.removes ? 1u : 0u);
        EXPECT_TRUE(ProgramTempsOf(data).empty());
    }
}

namespace {

// The ACL of a file as getfacl gives it, numeric and without comments.
std::string AclText(const std::string& path)
{
    std::string text;
    if (FILE* p = ::popen(("getfacl -cpn '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            text += buffer;
        ::pclose(p);
    }
    return text;
}

bool RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// Who may use a school's files stays as it was given: a replaced file keeps
// its mode, its group and the named entries of its ACL (a colleague given
// rights with setfacl), whether it is saved with the other files of its set
// or alone. Numeric ids: nobody is made for the test.
TEST_F(FilesTest, AReplacedFileKeepsItsModeGroupAndAcl)
{
    if (!RunCommand("command -v setfacl") || !RunCommand("command -v getfacl"))
        GTEST_SKIP() << "no setfacl or getfacl (the acl package, scripts/setup.sh)";
    std::ofstream(At("probe")) << "x";
    if (!RunCommand("setfacl -m u:4242:rw '" + At("probe") + "'"))
        GTEST_SKIP() << "the file system of " << dir << " has no ACLs";
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::string entries = "u:" + std::to_string(::getuid()) + ":rw,u:4242:r,g:" + std::to_string(::getgid())
                                + ":rw,g:4243:r";
    struct Road {
        const char* what;
        std::function<bool()> save;
    };
    const Road roads[] = {
        {"saved together", [&] {
             FileError e;
             return ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, e);
         }},
        {"saved alone", [&] { return AtomicWriteFile(data, "new data") && AtomicWriteFile(settings, "new settings"); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        std::map<std::string, std::pair<std::string, struct stat>> before;
        for (const std::string& f : {data, settings}) {
            fs::remove(f);
            std::ofstream(f) << "old";
            ASSERT_TRUE(RunCommand("setfacl -m " + entries + " '" + f + "'"));
            // A group this user may give (root may give any).
            const gid_t group = ::getuid() == 0 ? 4243 : ::getgid();
            ASSERT_EQ(::chown(f.c_str(), static_cast<uid_t>(-1), group), 0);
            ASSERT_EQ(::chmod(f.c_str(), 0664), 0);
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0);
            before[f] = {AclText(f), st};
            ASSERT_NE(before[f].first.find("user:4242:r--"), std::string::npos) << before[f].first;
        }
        ASSERT_TRUE(road.save());
        for (const std::string& f : {data, settings}) {
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0);
            EXPECT_NE(st.st_ino, before[f].second.st_ino) << "replaced, not written in place";
            EXPECT_EQ(AclText(f), before[f].first) << f;
            EXPECT_EQ(st.st_gid, before[f].second.st_gid) << f;
            EXPECT_EQ(st.st_mode & 07777, before[f].second.st_mode & 07777) << f;
        }
    }
}

// ---- Files shared by several users -----------------------------------------------

using zw::testing::AsUser;
using zw::testing::TestUser;

namespace {

// The folder of a test made reachable for other users.
void OpenToOthers(const fs::path& dir)
{
    ::chmod(dir.c_str(), 0755);
}

// What `user` may do with each of `files`: "r", "w", both or "-".
std::string RightsOf(const TestUser& user, const std::vector<std::string>& files)
{
    return AsUser(user, [&] {
        std::string rights;
        for (const std::string& f : files) {
            rights += ::access(f.c_str(), R_OK) == 0 ? "r" : "";
            rights += ::access(f.c_str(), W_OK) == 0 ? "w" : "";
            rights += " ";
        }
        return rights;
    });
}

} // namespace

// Who may use a school's files, both ways: a colleague given rights on
// them (a named ACL entry, the folder writable for him too) saves them,
// and the files become his; their owner keeps the rights it had (a named
// entry of its own, and one of its group, which the colleague may not
// give), so that both go on saving in turn, and nobody's rights change:
// each of them, a member of the owner's group and anyone else may do what
// they could before.
TEST_F(FilesTest, TwoUsersSavingInTurnKeepEachOthersRights)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    if (!RunCommand("command -v setfacl"))
        GTEST_SKIP() << "no setfacl (the acl package, scripts/setup.sh)";
    const TestUser ana{4311, 4311, {}}, luis{4312, 4312, {}}, member{4313, 4313, {4311}}, anyone{4314, 4314, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    fs::create_directories(school);
    ASSERT_EQ(::chown(school.c_str(), ana.uid, ana.gid), 0);
    ASSERT_EQ(::chmod(school.c_str(), 0755), 0);
    if (!RunCommand("setfacl -m u:4312:rwx '" + school + "'"))
        GTEST_SKIP() << "the file system of " << dir << " has no ACLs";
    for (const std::string& f : {data, settings}) {
        std::ofstream(f) << "old";
        ASSERT_EQ(::chown(f.c_str(), ana.uid, ana.gid), 0);
        ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
        ASSERT_TRUE(RunCommand("setfacl -m u:4312:rw '" + f + "'"));
    }
    const std::vector<std::pair<const char*, const TestUser*>> users = {
        {"owner", &ana}, {"colleague", &luis}, {"member of the owner's group", &member}, {"anyone", &anyone}};
    std::map<std::string, std::string> before;
    for (const auto& [who, user] : users)
        before[who] = RightsOf(*user, {data, settings});
    ASSERT_EQ(before["owner"], "rw rw ");
    ASSERT_EQ(before["colleague"], "rw rw ");
    ASSERT_EQ(before["member of the owner's group"], "r r ");
    ASSERT_EQ(before["anyone"], "  ");

    for (int turn = 1; turn <= 4; ++turn) {
        const TestUser& saver = turn % 2 == 1 ? luis : ana;
        SCOPED_TRACE("save " + std::to_string(turn) + " by " + std::to_string(saver.uid));
        const std::string bytes = "turn " + std::to_string(turn);
        EXPECT_EQ(AsUser(saver,
                         [&] {
                             FileError e;
                             return ReplaceFileSet({{data, bytes, {}}, {settings, bytes, {}}}, e)
                                        ? std::string("saved")
                                        : "failed: " + std::string(std::strerror(e.code));
                         }),
                  "saved");
        EXPECT_EQ(ReadWholeFile(data).value_or(""), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, saver.uid);
        for (const auto& [who, user] : users)
            EXPECT_EQ(RightsOf(*user, {data, settings}), before[who]) << who;
    }
}

// A file this user may not write, in a folder he may write (where a rename
// over it would go through): a save of it, alone or with another file, is
// refused as read-only, and both files and the folder stay as they were.
TEST_F(FilesTest, AFileThisUserMayNotWriteIsRefusedWhereHisFolderWouldLetItBeReplaced)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4351, 4351, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    fs::create_directories(school);
    ASSERT_EQ(::chmod(school.c_str(), 0777), 0);
    std::ofstream(data) << "old data";
    std::ofstream(settings) << "old settings";
    ASSERT_EQ(::chmod(data.c_str(), 0644), 0);   // the test's, which Ana may only read
    ASSERT_EQ(::chown(settings.c_str(), ana.uid, ana.gid), 0);
    const std::string seen = AsUser(ana, [&] {
        const auto said = [](bool saved, const FileError& e) {
            return saved ? std::string("saved") : e.kind == FileError::Kind::ReadOnly ? "read-only" : "refused";
        };
        FileError alone, together;
        const bool a = AtomicWriteFile(data, "new data", alone);
        const bool t = ReplaceFileSet({{settings, "new settings", {}}, {data, "new data", {}}}, together);
        return said(a, alone) + " " + said(t, together);
    });
    EXPECT_EQ(seen, "read-only read-only");
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "old data");
    EXPECT_EQ(ReadWholeFile(settings).value_or(""), "old settings");
    EXPECT_EQ(std::distance(fs::directory_iterator(school), fs::directory_iterator()), 2);
}

// Another user's temporary of a file, which his program may still be
// writing (a file saved alone takes no lock that would keep it apart),
// survives this user's save of that file; what this user's own stopped
// save left goes.
TEST_F(FilesTest, AnotherUsersTemporaryBesideAFileSavedAloneStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string file = At("tabla.dbf");
    const std::string theirs = At(NewStagingName("tabla.dbf.tmp~")), mine = At(NewStagingName("tabla.dbf.tmp~"));
    std::ofstream(file) << "old";
    std::ofstream(theirs) << "a medio escribir";
    std::ofstream(mine) << "left";
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    ASSERT_TRUE(AtomicWriteFile(file, "new"));
    EXPECT_EQ(ReadWholeFile(file).value_or(""), "new");
    EXPECT_EQ(ReadWholeFile(theirs).value_or(""), "a medio escribir");
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(Entries(), 2u);
}

// Another user's stopped replacement in a folder with the sticky bit,
// where nobody may move or remove another's files. Over files of someone
// else (which its user could not do himself; a save of an earlier version
// went so far) it is never applied, and it keeps nobody from the school:
// the folder's owner reads and saves the files as they stand, told which
// list is left and whose it is, and nothing of that list is removed; its
// user takes it back himself at his next settle, the files being another
// save's. Over its user's own files it is finished by whoever the folder
// lets (its owner). The folder owner's own, over another user's files, is
// read as committed by that user.
TEST_F(FilesTest, AnotherUsersStoppedReplacementUnderTheStickyBitIsFinishedOnlyOverHisOwnFiles)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4321, 4321, {}}, luis{4322, 4322, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    // The school in Luis's folder with the sticky bit, its files Ana's, and
    // a replacement of them by `stopper` stopped once its list is in place.
    const auto StoppedOverAnasFiles = [&](const TestUser& stopper) {
        fs::remove_all(school);
        fs::create_directories(school);
        ASSERT_EQ(::chown(school.c_str(), luis.uid, luis.gid), 0);
        ASSERT_EQ(::chmod(school.c_str(), 01777), 0);
        for (const auto& [f, bytes] : {std::make_pair(data, "old data"), std::make_pair(settings, "old settings")}) {
            std::ofstream(f) << bytes;
            ASSERT_EQ(::chown(f.c_str(), ana.uid, ana.gid), 0);
            ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
        }
        AsUser(stopper, [&] {
            StepOps stopping(StepOps::Mode::Stop, 5);
            FileError e;
            ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, e, nullptr, stopping);
            return std::string();
        });
    };
    struct Row {
        const char* whose;
        const TestUser* owner;
        bool finished;
    };
    const Row rows[] = {{"the folder owner's files", &luis, false}, {"the stopped user's own files", &ana, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.whose);
        // Ana's save, stopped once its list is in place; then the files
        // are given to their owner.
        ASSERT_NO_FATAL_FAILURE(StoppedOverAnasFiles(ana));
        for (const std::string& f : {data, settings})
            ASSERT_EQ(::chown(f.c_str(), row.owner->uid, row.owner->gid), 0);
        const std::vector<std::string> left = ProgramTempsOf(data);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());

        const std::string seen = AsUser(luis, [&] {
            FileError settle, committed;
            std::vector<FileSetNote> notes;
            const bool settled = SettleFileSet({data, settings}, FileOps::System(), &settle, &notes);
            const std::optional<std::vector<std::string>> read = CommittedFilesOf({data, settings}, nullptr, &committed, &notes);
            std::string text = std::string(settled ? "settled" : "blocked")
                               + (read == std::vector<std::string>{data, settings} ? " as they stand\n" : "\n");
            return text + NotesText(notes);
        });
        if (row.finished) {
            EXPECT_EQ(seen, "settled as they stand\n");
            EXPECT_EQ(pair(), std::make_pair(std::string("new data"), std::string("new settings")));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            continue;
        }
        const std::string refused = "refused:" + list + " of 4321\n";
        EXPECT_EQ(seen, "settled as they stand\n" + refused + refused);
        EXPECT_EQ(pair(), std::make_pair(std::string("old data"), std::string("old settings")));
        EXPECT_EQ(ProgramTempsOf(data), left);
        // Luis saves the school; Ana's list stays, and she takes it back.
        EXPECT_EQ(AsUser(luis,
                         [&] {
                             FileError e;
                             std::vector<FileSetNote> notes;
                             const bool saved = ReplaceFileSet({{data, "luis data", {}}, {settings, "luis settings", {}}},
                                                               e, nullptr, FileOps::System(), &notes);
                             return std::string(saved ? "saved\n" : "refused\n") + NotesText(notes);
                         }),
                  "saved\n" + refused);
        EXPECT_EQ(pair(), std::make_pair(std::string("luis data"), std::string("luis settings")));
        EXPECT_EQ(ProgramTempsOf(data), left);
        EXPECT_EQ(AsUser(ana, [&] { return SettleFileSet({data, settings}) ? std::string("settled") : std::string(); }),
                  "settled");
        EXPECT_EQ(pair(), std::make_pair(std::string("luis data"), std::string("luis settings")));
        EXPECT_TRUE(ProgramTempsOf(data).empty());
    }

    // The folder owner's own stopped replacement, over Ana's files, is his
    // to make: Ana, whom the folder keeps from moving his temporaries,
    // reads what it committed, and nothing is moved.
    SCOPED_TRACE("the folder owner's, over Ana's files");
    ASSERT_NO_FATAL_FAILURE(StoppedOverAnasFiles(luis));
    const std::vector<std::string> left = ProgramTempsOf(data);
    ASSERT_FALSE(ListBeside(data).empty());
    const std::string seen = AsUser(ana, [&] {
        const bool settled = SettleFileSet({data, settings});
        const auto files = CommittedFilesOf({data, settings});
        std::string text = settled ? "settled" : "blocked";
        if (files)
            text += " " + ReadWholeFile(files->at(0)).value_or("?") + "+" + ReadWholeFile(files->at(1)).value_or("?");
        return text;
    });
    EXPECT_EQ(seen, "blocked new data+new settings");
    EXPECT_EQ(pair(), std::make_pair(std::string("old data"), std::string("old settings")));
    EXPECT_EQ(ProgramTempsOf(data), left);
}

namespace {

// A school in a folder with the sticky bit that is neither user's (as a
// shared folder of the administrator's is), its files Luis's.
void SchoolInSharedStickyFolder(const std::string& school, const std::vector<std::string>& files, const TestUser& owner)
{
    fs::remove_all(school);
    fs::create_directories(school);
    ASSERT_EQ(::chmod(school.c_str(), 01777), 0);
    for (const std::string& f : files) {
        std::ofstream(f) << "old";
        ASSERT_EQ(::chown(f.c_str(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
    }
}

} // namespace

// There a user may write another's files but not replace them: his save,
// and a write of one file alone, are refused before anything is written,
// naming the file and whose it is (never "no permission to write in the
// folder"). A stopped save of the other user's, which he may not finish,
// is refused so too, and he reads what it committed.
TEST_F(FilesTest, AFileThatTheStickyBitKeepsAnotherUsersIsNamedWithItsOwner)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4341, 4341, {}}, luis{4342, 4342, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    SchoolInSharedStickyFolder(school, paths, luis);
    const auto kept = [](const FileError& e) {
        return std::to_string(static_cast<int>(e.kind)) + " " + e.other + " of " + std::to_string(e.owner.value_or(0));
    };
    const std::string others = std::to_string(static_cast<int>(FileError::Kind::OthersFile));
    EXPECT_EQ(AsUser(ana,
                     [&] {
                         FileError set, one;
                         const bool saved = ReplaceFileSet({{data, "ana", {}}, {settings, "ana", {}}}, set);
                         const bool written = AtomicWriteFile(settings, "ana", one);
                         return std::string(saved || written ? "written" : "refused") + "\n" + kept(set) + "\n" + kept(one);
                     }),
              "refused\n" + others + " " + data + " of 4342\n" + others + " " + settings + " of 4342");
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "old");
    EXPECT_EQ(ReadWholeFile(settings).value_or(""), "old");
    EXPECT_TRUE(ProgramTempsOf(data).empty());
    EXPECT_TRUE(ProgramTempsOf(settings).empty());
    // The data file hers, the settings file his: neither is replaced.
    ASSERT_EQ(::chown(data.c_str(), ana.uid, ana.gid), 0);
    EXPECT_EQ(AsUser(ana,
                     [&] {
                         FileError e;
                         return ReplaceFileSet({{data, "ana", {}}, {settings, "ana", {}}}, e) ? std::string("saved")
                                                                                              : kept(e);
                     }),
              others + " " + settings + " of 4342");
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "old");
    EXPECT_TRUE(ProgramTempsOf(data).empty());
    EXPECT_TRUE(ProgramTempsOf(settings).empty());
    ASSERT_EQ(::chown(data.c_str(), luis.uid, luis.gid), 0);

    AsUser(luis, [&] {
        StepOps stopping(StepOps::Mode::Stop, 5);
        FileError e;
        ReplaceFileSet({{data, "luis data", {}}, {settings, "luis settings", {}}}, e, nullptr, stopping);
        return std::string();
    });
    const std::vector<std::string> left = ProgramTempsOf(data);
    ASSERT_EQ(left.size(), 2u);
    const std::string seen = AsUser(ana, [&] {
        FileError settle;
        const bool settled = SettleFileSet(paths, FileOps::System(), &settle);
        const auto committed = CommittedFilesOf(paths);
        std::string text = settled ? "settled" : "refused";
        text += settle.kind == FileError::Kind::Unfinished && settle.owner == 4342u ? " by luis's " : " ";
        text += std::find(left.begin(), left.end(), settle.other) != left.end() ? "temporary\n" : settle.other + "\n";
        return text + (committed ? ReadWholeFile((*committed)[0]).value_or("") : "");
    });
    EXPECT_EQ(seen, "refused by luis's temporary\nluis data");
    EXPECT_EQ(ProgramTempsOf(data), left);
}

// There anyone may also leave a file of a commit list's name beside a
// school: one too large to read, one that names a file twice, one that
// names what is no file of the school. Such a list of another user is
// never applied by anyone, and it keeps nobody from the school: its owner
// settles, reads and saves it as the files stand, told which list it is
// and whose, and the list stays where he may not remove it.
TEST_F(FilesTest, AnotherUsersListThatIsNeverAppliedKeepsNobodyFromTheSchool)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser eve{4343, 4343, {}}, luis{4344, 4344, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    const std::string temp = NewStagingName("horario.DAT.tmp~");
    struct Row {
        const char* what;
        std::string text;
    };
    const Row rows[] = {
        {"over 64 KB", std::string(70000, 'x')},
        {"a file named twice", temp + "\n" + temp + "\n"},
        {"no file of the school", "pan\nleche\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SchoolInSharedStickyFolder(school, paths, luis);
        const std::string list = school + "/" + NewStagingName("horario.DAT.lista~");
        AsUser(eve, [&] {
            std::ofstream(list) << row.text;
            return std::string();
        });
        const std::string refused = "refused:" + list + " of 4343\n";
        EXPECT_EQ(AsUser(luis,
                         [&] {
                             FileError e;
                             std::vector<FileSetNote> notes;
                             std::string text = SettleFileSet(paths, FileOps::System(), &e, &notes) ? "settled\n" : "";
                             if (CommittedFilesOf(paths, nullptr, &e, &notes) == paths)
                                 text += "as they stand\n";
                             if (ReplaceFileSet({{data, "luis", {}}, {settings, "luis", {}}}, e, nullptr,
                                                FileOps::System(), &notes))
                                 text += "saved\n";
                             return text + NotesText(notes);
                         }),
                  "settled\nas they stand\nsaved\n" + refused + refused + refused);
        EXPECT_EQ(ReadWholeFile(data).value_or(""), "luis");
        EXPECT_EQ(ReadWholeFile(settings).value_or(""), "luis");
        EXPECT_EQ(ProgramTempsOf(data), std::vector<std::string>{list});
    }
}

// In a folder of their group (2775), Ana's save stopped after its commit;
// then a file of it is removed, or a link to a copy put in a file's place
// by another member, or the line of her list for the data file it put in
// place is lost. Luis, who may write the folder, settles and reads it as
// she would: a removed file is put back and a data file that is a link to
// what her save put there is kept, her save finished; a link where her
// save has yet to put a file, and her list without the line of the file it
// put in place (never read with the old settings), are refused and change
// nothing.
TEST_F(FilesTest, AMemberOfTheGroupSettlesAnotherMembersStoppedSaveAsSheWould)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4361, 4361, {4360}}, luis{4362, 4362, {4360}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), copies = At("copia");
    const std::string data = school + "/horario.DAT", settings = school + "/horario.CFG";
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    enum class Harm { DataRemoved, DataLinkedToWhatWasPut, SettingsLinked, DataLineOut };
    struct Row {
        const char* what;
        int stopAt;
        Harm harm;
        std::string luisFinds;   // what Luis's read, then his settle, make of it
        bool finished;
    };
    const Row rows[] = {
        {"the data file removed", 5, Harm::DataRemoved, "read from temporaries; settled", true},
        {"the data file a link to what her save put there", 6, Harm::DataLinkedToWhatWasPut, "read from temporaries; settled",
         true},
        {"the settings file a link to a copy of it", 6, Harm::SettingsLinked, "refused: link; refused: link", false},
        {"her list without the data file's line, put in place", 6, Harm::DataLineOut, "refused: damaged; refused: damaged",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(school);
        fs::remove_all(copies);
        fs::create_directories(school);
        fs::create_directories(copies);
        ASSERT_EQ(::chown(school.c_str(), 0, 4360), 0);
        ASSERT_EQ(::chmod(school.c_str(), 02775), 0);
        ASSERT_EQ(::chmod(copies.c_str(), 0755), 0);
        for (const std::string& file : paths) {
            ASSERT_TRUE(AtomicWriteFile(file, file == data ? "old data" : "old settings"));
            ASSERT_EQ(::chown(file.c_str(), ana.uid, 4360), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        }
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        // All of her save Ana's, the data file it put in place too.
        for (const std::string& file : paths) {
            for (const std::string& f : ProgramTempsOf(file))
                ASSERT_EQ(::chown(f.c_str(), ana.uid, 4360), 0);
        }
        if (row.stopAt > 5) {
            ASSERT_EQ(::chown(data.c_str(), ana.uid, 4360), 0);
        }
        switch (row.harm) {
        case Harm::DataRemoved:
            fs::remove(data);
            break;
        case Harm::DataLinkedToWhatWasPut:
        case Harm::SettingsLinked: {
            const std::string place = row.harm == Harm::SettingsLinked ? settings : data;
            const std::string copy = copies + "/" + fs::path(place).filename().string();
            fs::copy_file(place, copy);
            fs::remove(place);
            fs::create_symlink(copy, place);
            break;
        }
        case Harm::DataLineOut:
            TakeLineOut(list, data);
            break;
        }
        const std::map<std::string, std::string> before = FolderState(school);
        const std::string found = AsUser(luis, [&] {
            const auto said = [](const FileError& e) {
                return e.kind == FileError::Kind::Linked    ? std::string("refused: link")
                       : e.kind == FileError::Kind::Mixed   ? std::string("refused: mixed")
                       : e.kind == FileError::Kind::Damaged ? std::string("refused: damaged")
                                                            : "refused: " + std::to_string(static_cast<int>(e.kind));
            };
            FileError error;
            std::string text;
            if (const auto committed = CommittedFilesOf(paths, nullptr, &error))
                text = *committed == paths ? "read" : "read from temporaries";
            else
                text = said(error);
            return text + "; " + (SettleFileSet(paths, FileOps::System(), &error) ? "settled" : said(error));
        });
        EXPECT_EQ(found, row.luisFinds);
        if (row.finished) {
            EXPECT_EQ(pair(), std::make_pair(std::string("new data"), std::string("new settings")));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
        } else {
            EXPECT_EQ(FolderState(school), before);
        }
    }
}

namespace {

// `folder` holding exactly `files` again (FolderState of a folder of
// regular files).
void Restore(const std::string& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
    for (const auto& [name, bytes] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// `text` with its byte `at` changed as a slip of a disk or a hand would:
// a digit or a hex letter into another, anything else one bit off.
std::string Altered(std::string text, size_t at)
{
    char& c = text[at];
    if (c >= '0' && c <= '8')
        ++c;
    else if (c == '9')
        c = '0';
    else if (c >= 'a' && c <= 'e')
        ++c;
    else if (c == 'f')
        c = 'a';
    else
        c = static_cast<char>(c ^ 1);
    return text;
}

} // namespace

// A list is sealed whole: cut at any byte, with any byte altered (a digit
// of a record among them), or with bytes added, it is damaged and never
// applied nor undone; what each file holds is then told by its bytes. The
// save stopped before it put anything in place: no temporary goes and the
// pair read is the old one. The save stopped with its data file in place:
// nothing changes and no reader takes the pair, half replaced.
TEST_F(FilesTest, AListWithAnyByteCutAlteredOrAddedIsNeverTakenForWhole)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    for (const int stopAt : {5, 6}) {
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        const std::string whole = ReadWholeFile(list).value();
        const std::map<std::string, std::string> stopped = FolderState(dir.string());
        std::vector<std::pair<std::string, std::string>> variants;
        for (size_t n = 0; n < whole.size(); ++n)
            variants.emplace_back("cut to " + std::to_string(n) + " bytes", whole.substr(0, n));
        for (size_t at = 0; at < whole.size(); ++at)
            variants.emplace_back("byte " + std::to_string(at) + " altered", Altered(whole, at));
        variants.emplace_back("a line added", whole + whole.substr(0, whole.find('\n') + 1));
        variants.emplace_back("an empty line added", whole + "\n");
        variants.emplace_back("written twice", whole + whole);
        for (const auto& [what, text] : variants) {
            SCOPED_TRACE(what + (stopAt == 6 ? ", the data file in place" : ", nothing in place"));
            Restore(dir.string(), stopped);
            std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
            std::map<std::string, std::string> before = FolderState(dir.string());
            FileError error, readError;
            const bool settled = SettleFileSet(paths, FileOps::System(), &error);
            const auto read = CommittedFilesOf(paths, nullptr, &readError);
            EXPECT_EQ(FolderState(dir.string()), before);
            if (stopAt == 6) {
                EXPECT_FALSE(settled);
                EXPECT_FALSE(read.has_value());
                EXPECT_EQ(readError.kind, FileError::Kind::Damaged);
                // Finished with the user's answer only from a temporary its
                // line names, every record of both lines as written.
                const bool bothLines = text.starts_with(whole.substr(0, whole.rfind('\t') - 1));
                if (error.remedy == FileError::Remedy::Finish) {
                    EXPECT_TRUE(bothLines);
                } else {
                    FileError refused;
                    EXPECT_FALSE(ResolveStoppedSave(paths, list, FileError::Remedy::Finish, refused));
                    EXPECT_EQ(FolderState(dir.string()), before);
                }
            } else if (read) {
                EXPECT_EQ(ReadWholeFile((*read)[0]).value_or(""), "old data");
                EXPECT_EQ(ReadWholeFile((*read)[1]).value_or(""), "old settings");
            }
        }
    }
}

// A committed save whose temporary no longer holds what its list records
// (cut short, or other bytes) is never finished, undone nor read from that
// temporary, by any reader: its list is kept, naming the temporary, and
// the user asked. A save goes over it, asked first, and moves it aside;
// with his answer the user moves it aside and reads the files as they
// stand, told, where they are of two saves, on every later read.
TEST_F(FilesTest, ATemporaryThatNoLongerHoldsWhatItsListRecordsIsNeverPutInPlaceNorRead)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    struct Row {
        const char* what;
        int stopAt;
        size_t spoiled;          // the file whose temporary changed
        bool cut;                // cut short, else other bytes
        bool settingsRemoved;    // and the settings file removed after the commit
    };
    const Row rows[] = {
        {"nothing in place, the data file's temporary cut", 5, 0, true, false},
        {"nothing in place, the settings file's temporary with other bytes", 5, 1, false, false},
        {"the data file in place, the settings file's temporary cut", 6, 1, true, false},
        {"the data file in place, the settings file's temporary with other bytes", 6, 1, false, false},
        {"the settings file removed, its temporary cut", 5, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data), temp = TempBeside(paths[row.spoiled]);
        ASSERT_FALSE(list.empty());
        ASSERT_FALSE(temp.empty());
        const std::string bytes = ReadWholeFile(temp).value();
        std::ofstream(temp, std::ios::binary | std::ios::trunc)
            << (row.cut ? bytes.substr(0, bytes.size() / 2) : std::string("other bytes"));
        if (row.settingsRemoved)
            fs::remove(settings);
        const std::map<std::string, std::string> before = FolderState(dir.string());

        FileError settle, read;
        std::vector<FileSetNote> notes;
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &settle, &notes));
        EXPECT_FALSE(CommittedFilesOf(paths, nullptr, &read, &notes));
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(FolderState(dir.string()), before);
        for (const FileError* e : {&settle, &read}) {
            EXPECT_EQ(e->kind, FileError::Kind::Spoiled);
            EXPECT_EQ(e->file, list);
            EXPECT_EQ(e->other, temp);
            EXPECT_EQ(e->remedy, FileError::Remedy::PutAside);
            EXPECT_EQ(e->changed, row.stopAt == 6 ? std::vector<std::string>{data} : std::vector<std::string>{});
        }
        // A save goes over it and moves it aside, every file of it kept.
        std::vector<FileError> kept;
        SettleFileSet(paths, FileOps::System(), nullptr, nullptr, &kept);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].file, list);
        FileError error;
        notes.clear();
        ASSERT_TRUE(ReplaceFileSet({{data, "mine", {}}, {settings, "mine", {}}}, error, nullptr, FileOps::System(),
                                   &notes));
        EXPECT_EQ(NotesText(notes), "aside:" + list + "\n");
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        std::set<std::string> left;
        for (const auto& [name, held] : FolderState(dir.string()))
            left.insert(held);
        for (const auto& [name, held] : before) {
            if (name != "horario.DAT" && name != "horario.CFG") {
                EXPECT_TRUE(left.contains(held)) << name;
            }
        }

        // With the user's answer, aside, the files read as they stand.
        Restore(dir.string(), before);
        notes.clear();
        ASSERT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error, &notes));
        EXPECT_EQ(NotesText(notes), "aside:" + list + "\n");
        EXPECT_EQ(CommittedFilesOf(paths), paths);
        // Of two saves, or the data read without its settings file.
        EXPECT_EQ(TwoSavesNotes(paths).size(), row.stopAt == 6 || row.settingsRemoved ? 1u : 0u);
    }
}

// What stands in a file's place, or there through a link, that is no
// regular file (a folder, a pipe, a device) is never taken for a file a
// save put there, nor written through or over: the list is kept, and every
// road, a save too, names what stands there with the advice to move it.
TEST_F(FilesTest, ALinkToAFolderAPipeOrADeviceInAFilesPlaceIsNeverTakenForAFile)
{
    const std::string data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    struct Row {
        const char* what;
        std::string target;
        FileError::Stands stands;
    };
    const Row rows[] = {
        {"a link to a folder", At("fuera/carpeta"), FileError::Stands::Folder},
        {"a link to a pipe", At("fuera/tuberia"), FileError::Stands::Fifo},
        {"a link to a device", "/dev/null", FileError::Stands::Device},
        {"a folder", "", FileError::Stands::Folder},
    };
    for (const int stopAt : {6, 7}) {
        for (const bool damaged : {false, true}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.what) + (stopAt == 7 ? ", both files in place" : ", the data file in place")
                             + (damaged ? ", the list unsealed" : ""));
                for (const char* f : {"escuela", "fuera"})
                    fs::remove_all(At(f));
                fs::create_directories(At("escuela"));
                fs::create_directories(At("fuera/carpeta"));
                ASSERT_EQ(::mkfifo(At("fuera/tuberia").c_str(), 0600), 0);
                ASSERT_TRUE(AtomicWriteFile(data, "old data"));
                ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
                StoppedReplacement(stopAt, data, settings);
                const std::string list = ListBeside(data);
                ASSERT_FALSE(list.empty());
                if (damaged) {
                    zw::testing::CutSealOf(list);
                }
                fs::remove(settings);
                if (row.target.empty())
                    fs::create_directory(settings);
                else
                    fs::create_symlink(row.target, settings);
                const std::map<std::string, std::string> before = FolderState(At("escuela"));
                FileError settle, read;
                EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &settle));
                EXPECT_FALSE(CommittedFilesOf(paths, nullptr, &read));
                for (const FileError* e : {&settle, &read}) {
                    EXPECT_EQ(e->kind, FileError::Kind::Linked);
                    EXPECT_EQ(e->other, settings);
                    EXPECT_EQ(e->stands, row.stands);
                    EXPECT_EQ(e->remedy, FileError::Remedy::MoveAside);
                }
                EXPECT_EQ(FolderState(At("escuela")), before);
                FileError error;
                EXPECT_FALSE(ReplaceFileSet({{data, "mine", {}}, {settings, "mine", {}}}, error));
                EXPECT_EQ(error.kind, FileError::Kind::Linked);
                EXPECT_EQ(FolderState(At("escuela")), before);
            }
        }
    }
}

// A file of the set that reaches the other (a symbolic link to it, or
// another name of it) is named with what unblocks the set, as the user
// who reads can do it: the link moved aside, or, for two names of one
// file, the settings file's, never the data file's (the school would lose
// it); a user who may not change the folder is told whom to ask.
TEST_F(FilesTest, AFileThatReachesTheOtherIsNamedWithAdviceItsReaderCanFollow)
{
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    struct Row {
        const char* what;
        bool hard;
        size_t linked;    // the file made a link to (or another name of) the other
        std::string moved;
        FileError::Stands stands;
    };
    const Row rows[] = {
        {"the data file a link to the settings file", false, 0, data, FileError::Stands::Link},
        {"the settings file a link to the data file", false, 1, settings, FileError::Stands::Link},
        {"the data file another name of the settings file", true, 0, settings, FileError::Stands::OtherName},
        {"the settings file another name of the data file", true, 1, settings, FileError::Stands::OtherName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(school);
        fs::create_directories(school);
        ::chmod(school.c_str(), 0755);
        ASSERT_TRUE(AtomicWriteFile(data, "data"));
        ASSERT_TRUE(AtomicWriteFile(settings, "settings"));
        const std::string& place = paths[row.linked];
        const std::string& other = paths[1 - row.linked];
        fs::remove(place);
        if (row.hard)
            fs::create_hard_link(other, place);
        else
            fs::create_symlink(fs::path(other).filename(), place);
        const std::optional<FileError> crossed = CrossedFiles(paths);
        ASSERT_TRUE(crossed.has_value());
        EXPECT_EQ(crossed->kind, FileError::Kind::Crossed);
        EXPECT_EQ(crossed->file, row.moved);
        EXPECT_EQ(crossed->stands, row.stands);
        EXPECT_EQ(crossed->remedy, FileError::Remedy::MoveAside);
        FileError error;
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(error.kind, FileError::Kind::Crossed);
        // The advice, followed, leaves the data file of the school where
        // the school had one.
        if (row.hard) {
            EXPECT_NE(crossed->file, data);
        }
        if (!zw::testing::CanActAsOtherUsers())
            continue;
        // A user who may not change the folder is told whom to ask.
        OpenToOthers(dir);
        const TestUser reader{4351, 4351, {}};
        EXPECT_EQ(AsUser(reader,
                         [&] {
                             const std::optional<FileError> e = CrossedFiles(paths);
                             if (!e)
                                 return std::string("none");
                             return std::to_string(static_cast<int>(e->remedy)) + " " + e->ownerOf + " of "
                                    + std::to_string(e->owner.value_or(9999));
                         }),
                  std::to_string(static_cast<int>(FileError::Remedy::AskWhoMayChange)) + " " + row.moved + " of "
                      + std::to_string(::geteuid()));
    }
}

// In a folder with the sticky bit, Ana's save of her own files stopped
// after it put her data file in place. Luis may not move her temporaries:
// where her settings file was removed since, he does not try to put its
// temporary back (he reads what she committed, and she finishes it); where
// her settings file became his since, her save could never put it in
// place: the pair, half hers, is kept from every reader, never read from
// her temporaries; where a later save replaced every file, her save is
// not his to move aside: he reads the files as they stand, and moves
// nothing.
TEST_F(FilesTest, AStickyFolderKeepsAnotherUsersStoppedSaveFromThisUserOnEveryLine)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4361, 4361, {}}, luis{4362, 4362, {}};
    OpenToOthers(dir);
    const std::string school = At("escuela"), data = At("escuela/horario.DAT"), settings = At("escuela/horario.CFG");
    const std::vector<std::string> paths{data, settings};
    enum class Since { SettingsRemoved, SettingsGiven, EveryFileSaved };
    for (const Since since : {Since::SettingsRemoved, Since::SettingsGiven, Since::EveryFileSaved}) {
        SCOPED_TRACE(since == Since::SettingsRemoved ? "her settings file removed"
                     : since == Since::SettingsGiven ? "her settings file given to Luis"
                                                     : "every file saved again");
        SchoolInSharedStickyFolder(school, paths, ana);
        AsUser(ana, [&] {
            StepOps stopping(StepOps::Mode::Stop, 6);
            FileError e;
            ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, e, nullptr, stopping);
            return std::string();
        });
        const std::string list = ListBeside(data), temp = TempBeside(settings);
        ASSERT_FALSE(list.empty());
        ASSERT_FALSE(temp.empty());
        switch (since) {
        case Since::SettingsRemoved: fs::remove(settings); break;
        case Since::SettingsGiven: ASSERT_EQ(::chown(settings.c_str(), luis.uid, luis.gid), 0); break;
        case Since::EveryFileSaved:
            std::ofstream(data, std::ios::trunc) << "later data";
            std::ofstream(settings, std::ios::trunc) << "later settings";
            break;
        }
        const std::map<std::string, std::string> before = FolderState(school);
        const std::string seen = AsUser(luis, [&] {
            StepOps counting(StepOps::Mode::Count, 0);
            FileError settle;
            const bool settled = SettleFileSet(paths, counting, &settle);
            const auto read = CommittedFilesOf(paths);
            std::string text = std::string(settled ? "settled" : "kept") + " after " + std::to_string(counting.calls)
                               + " steps, ";
            if (!read)
                return text + "nothing read";
            return text + ReadWholeFile((*read)[0]).value_or("?") + "+" + ReadWholeFile((*read)[1]).value_or("?");
        });
        EXPECT_EQ(FolderState(school), before);
        if (since == Since::EveryFileSaved) {
            EXPECT_EQ(seen, "settled after 0 steps, later data+later settings");
        } else if (since == Since::SettingsRemoved) {
            EXPECT_EQ(seen, "kept after 0 steps, new data+new settings");
            EXPECT_EQ(AsUser(ana, [&] { return SettleFileSet(paths) ? std::string("settled") : std::string(); }),
                      "settled");
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");
        } else {
            EXPECT_EQ(seen, "kept after 0 steps, nothing read");
        }
    }
}

// A finish of a damaged list with the user's answer, stopped after it put
// the last file in place and before its list went, leaves the pair whole:
// every reader, one who may not change the folder too, reads it as it
// stands, told that every file holds what that save put there.
TEST_F(FilesTest, AFinishStoppedBeforeItsListWentIsReadWholeByEveryReader)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    ASSERT_TRUE(AtomicWriteFile(data, "old data"));
    ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
    StoppedReplacement(6, data, settings);
    const std::string list = ListBeside(data);
    ASSERT_FALSE(list.empty());
    zw::testing::CutSealOf(list);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StepOps stopping(StepOps::Mode::Stop, 2);   // the rename done, the list's removal not
        FileError e;
        ResolveStoppedSave(paths, list, FileError::Remedy::Finish, e, nullptr, stopping);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(ListBeside(data).empty());
    const std::map<std::string, std::string> before = FolderState(dir.string());
    std::vector<FileSetNote> notes;
    FileError error;
    EXPECT_EQ(CommittedFilesOf(paths, nullptr, &error, &notes), paths);
    EXPECT_EQ(FolderState(dir.string()), before);
    EXPECT_TRUE(SettleFileSet(paths, FileOps::System(), &error, &notes));
    EXPECT_EQ(ReadWholeFile(data).value_or(""), "new data");
    EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");
    ASSERT_EQ(notes.size(), 2u);
    for (const FileSetNote& note : notes) {
        EXPECT_EQ(note.kind, FileSetNote::Kind::Refused);
        EXPECT_EQ(note.why.changed, paths);
    }
}

// A damaged list keeps the temporaries its lines name, and of a file no
// line of it names, every one of the program's (which is its own cannot be
// told); never those of a later save that stopped before its commit beside
// a file its lines name, which go as any leftover.
TEST_F(FilesTest, ADamagedListKeepsOnlyTheTemporariesItNames)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    for (const bool settingsLineOut : {false, true}) {
        SCOPED_TRACE(settingsLineOut ? "the settings file's line out" : "every line there, the seal cut");
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(6, data, settings);
        const std::string list = ListBeside(data), itsTemp = TempBeside(settings);
        ASSERT_FALSE(itsTemp.empty());
        if (settingsLineOut) {
            TakeLineOut(list, settings);
        } else {
            zw::testing::CutSealOf(list);
        }
        // A later save, stopped before its commit: its temporaries (another
        // program's, whose marked names are its own), the list's half written.
        const std::vector<std::string> earlier = ProgramTempsOf(settings);
        NewStagingName("another program");
        StoppedReplacement(3, data, settings);
        std::vector<std::string> laterOfData, laterOfSettings;
        for (const std::string& t : ProgramTempsOf(data)) {
            if (t.find(".tmp~") != std::string::npos)
                laterOfData.push_back(t);
        }
        for (const std::string& t : ProgramTempsOf(settings)) {
            if (t.find(".tmp~") != std::string::npos && t != itsTemp)
                laterOfSettings.push_back(t);
        }
        ASSERT_EQ(laterOfData.size(), 2u);
        ASSERT_EQ(laterOfSettings.size(), 1u);
        FileError error;
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(error.kind, FileError::Kind::Damaged);
        const auto keeps = [&](const std::string& t) {
            return std::find(error.kept.begin(), error.kept.end(), t) != error.kept.end();
        };
        EXPECT_TRUE(keeps(itsTemp));
        EXPECT_EQ(keeps(laterOfSettings[0]), settingsLineOut);
        for (const std::string& t : laterOfData)
            EXPECT_FALSE(keeps(t)) << t;
        // Moved aside with the user's answer, its own temporaries go aside;
        // the later save's then go as leftovers.
        std::vector<FileSetNote> notes;
        ASSERT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error, &notes));
        ASSERT_EQ(notes.size(), 1u);
        std::vector<std::string> moved;
        for (const auto& [from, to] : notes[0].moved)
            moved.push_back(from);
        EXPECT_NE(std::find(moved.begin(), moved.end(), itsTemp), moved.end());
        for (const std::string& t : laterOfData)
            EXPECT_EQ(std::find(moved.begin(), moved.end(), t), moved.end()) << t;
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_TRUE(ProgramTempsOf(data).empty());
        EXPECT_TRUE(ProgramTempsOf(settings).empty());
    }
}

// A save stopped after its commit, then one file of the set changed alone
// (a copy of an older save put back in its place, before or after the
// first rename; or the list's record of it altered and the list sealed
// again): no later save came, since the other file still stands as the
// commit found it or holds what the save put there. Nothing is deleted nor
// changed: the list is kept and the reader asked; one who may not change
// the folder reads the files as they stand (never the temporary in place
// of the file changed), told that they may be of two saves. Where every
// file changed, a later save replaced the set: the stopped save is undone,
// its temporaries and list moved aside, never deleted. A file written
// again with the bytes the commit found is no change, and a save that was
// making the settings file puts back nothing.
TEST_F(FilesTest, AFileChangedAloneAfterTheCommitKeepsTheSaveAndIsNeverUndone)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    auto pair = [&] { return std::make_pair(ReadWholeFile(data).value_or(""), ReadWholeFile(settings).value_or("")); };
    const auto putOver = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path + ".copia", std::ios::binary) << bytes;
        fs::rename(path + ".copia", path);
    };
    enum class Change { Data, Settings, Record, Both, SameBytes, NoSettingsBefore };
    struct Row {
        const char* what;
        int stopAt;   // 5: nothing replaced; 6: the data file replaced; 7: both
        Change change;
        bool damaged = false;   // the list's seal cut: its lines tell what each file holds
    };
    const Row rows[] = {
        {"a damaged list, an older data file put back, nothing replaced", 5, Change::Data, true},
        {"a damaged list, an older settings file put back, nothing replaced", 5, Change::Settings, true},
        {"a damaged list, an older data file put back over the one replaced", 6, Change::Data, true},
        {"a damaged list, both files saved again, nothing replaced", 5, Change::Both, true},
        {"an older data file put back, nothing replaced", 5, Change::Data},
        {"an older settings file put back, nothing replaced", 5, Change::Settings},
        {"an older data file put back over the one replaced", 6, Change::Data},
        {"an older settings file put back, the data file replaced", 6, Change::Settings},
        {"an older data file put back, both replaced", 7, Change::Data},
        {"an older settings file put back, both replaced", 7, Change::Settings},
        {"the record of the data file altered and the list sealed again", 5, Change::Record},
        {"both files saved again, nothing replaced", 5, Change::Both},
        {"both files saved again, the data file replaced", 6, Change::Both},
        {"the data file written again with the bytes it held", 5, Change::SameBytes},
        {"a save that was making the settings file", 5, Change::NoSettingsBefore},
        {"a save that was making the settings file, the data file replaced", 6, Change::NoSettingsBefore},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        ASSERT_TRUE(AtomicWriteFile(data, "old data"));
        if (row.change != Change::NoSettingsBefore) {
            ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
        }
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        if (row.damaged)
            zw::testing::CutSealOf(list);
        std::string changed;
        switch (row.change) {
        case Change::Data: putOver(changed = data, "older data"); break;
        case Change::Settings: putOver(changed = settings, "older settings"); break;
        case Change::Record: {
            changed = data;
            std::string text = ReadWholeFile(list).value();
            const size_t tab = text.find('\t', text.find('\t') + 1);
            text[tab - 1] = text[tab - 1] == '0' ? '1' : '0';
            std::ofstream(list, std::ios::binary | std::ios::trunc) << zw::testing::Resealed(text);
            break;
        }
        case Change::Both:
            putOver(data, "later data");
            putOver(settings, "later settings");
            break;
        case Change::SameBytes: putOver(data, "old data"); break;
        case Change::NoSettingsBefore: break;
        }
        const std::map<std::string, std::string> before = FolderState(dir.string());
        const auto stood = pair();

        FileError error;
        std::vector<FileSetNote> notes;
        std::vector<FileError> kept;
        const bool settled = SettleFileSet(paths, FileOps::System(), &error, &notes, &kept);
        if (row.change == Change::SameBytes || row.change == Change::NoSettingsBefore) {
            EXPECT_TRUE(settled);
            EXPECT_EQ(NotesText(notes), "");
            EXPECT_EQ(pair(), std::make_pair(std::string("new data"), std::string("new settings")));
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            continue;
        }
        if (row.change == Change::Both && row.damaged) {
            // Every file changed: one save's files, read as they stand; a
            // damaged list is never undone, and stays.
            EXPECT_TRUE(settled);
            EXPECT_EQ(FolderState(dir.string()), before);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Refused);
            EXPECT_EQ(notes[0].why.kind, FileError::Kind::Damaged);
            EXPECT_TRUE(notes[0].why.changed.empty());
            continue;
        }
        if (row.change == Change::Both) {
            EXPECT_TRUE(settled);
            EXPECT_EQ(pair(), std::make_pair(std::string("later data"), std::string("later settings")));
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Superseded);
            // Each temporary it left, and its list, stand aside whole.
            for (const auto& [from, to] : notes[0].moved) {
                EXPECT_TRUE(before.contains(fs::path(from).filename().string())) << from;
                EXPECT_EQ(ReadWholeFile(to).value_or("?"), before.at(fs::path(from).filename().string())) << to;
                EXPECT_TRUE(IsAsideName(fs::path(to).filename().string())) << to;
            }
            EXPECT_EQ(notes[0].moved.size(), row.stopAt == 5 ? 3u : 2u);
            EXPECT_TRUE(ProgramTempsOf(data).empty());
            EXPECT_TRUE(ProgramTempsOf(settings).empty());
            continue;
        }
        // Kept whole, nothing changed, and asked about.
        EXPECT_FALSE(settled);
        EXPECT_EQ(FolderState(dir.string()), before);
        EXPECT_EQ(NotesText(notes), "");
        EXPECT_EQ(error.kind, FileError::Kind::ChangedAlone);
        EXPECT_EQ(error.file, list);
        EXPECT_EQ(error.other, changed);
        EXPECT_EQ(error.remedy, FileError::Remedy::PutAside);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_FALSE(CommittedFilesOf(paths));
        EXPECT_EQ(FolderState(dir.string()), before);
        // A save goes on over it, and asks first: the list is among those
        // it is asked about.
        EXPECT_EQ(kept[0].file, list);

        // A reader who may not change the folder reads the files as they
        // stand, told that they may be of two saves.
        if (zw::testing::CanActAsOtherUsers()) {
            OpenToOthers(dir);
            const std::string read = AsUser(TestUser{4371, 4381, {}}, [&] {
                std::vector<FileSetNote> told;
                const auto files = CommittedFilesOf(paths, nullptr, nullptr, &told);
                std::string out = files ? (*files)[0] + " " + (*files)[1] : std::string("none");
                for (const FileSetNote& n : told)
                    out += n.kind == FileSetNote::Kind::Refused && n.why.kind == FileError::Kind::ChangedAlone
                               ? " two saves"
                               : " other";
                return out;
            });
            EXPECT_EQ(read, data + " " + settings + " two saves");
            EXPECT_EQ(FolderState(dir.string()), before);
        }

        // Put aside with the user's answer: the files stand as they were,
        // marked as of two saves, and every temporary stands aside whole.
        notes.clear();
        ASSERT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error, &notes));
        EXPECT_EQ(pair(), stood);
        ASSERT_EQ(notes.size(), 1u);
        for (const auto& [from, to] : notes[0].moved)
            EXPECT_EQ(ReadWholeFile(to).value_or("?"), before.at(fs::path(from).filename().string())) << to;
        EXPECT_FALSE(TwoSavesNotes(paths).empty());
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_EQ(pair(), stood);
    }
}

// A file of the set, and its temporary, private to their owner (or the
// temporary alone, the file open to the group): another member of the
// group may not read what the decision needs, and what it holds tells
// nothing to her: never taken for cut or changed, nor offered to be put
// aside. The list is kept for its owner, named by his user (whose own
// group has another number) and the file she may not read; he then
// finishes the save.
TEST_F(FilesTest, WhatThisUserMayNotReadTellsNothingAndIsKeptForOneWhoMay)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const TestUser ana{4391, 4395, {4390}}, luis{4392, 4396, {4390}};
    OpenToOthers(dir);
    const std::string school = At("escuela");
    const std::string data = school + "/horario.DAT", settings = school + "/horario.CFG";
    const std::vector<std::string> paths{data, settings};
    for (const int stopAt : {5, 6}) {
        for (const bool damaged : {false, true}) {
            for (const bool fileToo : {true, false}) {
                SCOPED_TRACE(std::string(stopAt == 5 ? "nothing replaced" : "the data file replaced")
                             + (damaged ? ", the list's seal cut" : "")
                             + (fileToo ? "" : ", the settings file open to the group"));
                fs::remove_all(school);
                fs::create_directories(school);
                ASSERT_EQ(::chown(school.c_str(), 0, 4390), 0);
                ASSERT_EQ(::chmod(school.c_str(), 02775), 0);
                ASSERT_TRUE(AtomicWriteFile(data, "old data"));
                ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
                StoppedReplacement(stopAt, data, settings);
                const std::string list = ListBeside(data), settingsTemp = TempBeside(settings);
                ASSERT_FALSE(list.empty());
                ASSERT_FALSE(settingsTemp.empty());
                if (damaged)
                    zw::testing::CutSealOf(list);
                for (const auto& e : fs::directory_iterator(school)) {
                    ASSERT_EQ(::chown(e.path().c_str(), ana.uid, 4390), 0);
                    ASSERT_EQ(::chmod(e.path().c_str(), 0664), 0);
                }
                for (const std::string& f : {settings, settingsTemp})
                    ASSERT_EQ(::chmod(f.c_str(), f == settingsTemp || fileToo ? 0600 : 0664), 0);
                const std::map<std::string, std::string> before = FolderState(school);

                const std::string seen = AsUser(luis, [&] {
                    FileError error, read;
                    std::vector<FileSetNote> notes;
                    const bool settled = SettleFileSet(paths, FileOps::System(), &error, &notes);
                    const auto files = CommittedFilesOf(paths, nullptr, &read);
                    return std::string(settled ? "settled" : "kept") + (files ? " read" : " none")
                           + (error.kind == FileError::Kind::Unread ? " unread" : " other")
                           + (read.kind == FileError::Kind::Unread ? " unread" : " other")
                           + (error.remedy == FileError::Remedy::AskWhoMayChange ? " ask" : " no ask") + " "
                           + std::to_string(error.owner.value_or(0)) + " " + error.ownerOf + " " + NotesText(notes);
                });
                EXPECT_EQ(seen, "kept none unread unread ask " + std::to_string(ana.uid) + " "
                                    + (fileToo ? settings : settingsTemp) + " ");
                EXPECT_EQ(FolderState(school), before);

                // Her owner reads them: her save is finished (with her answer,
                // beside her damaged list), or, where her damaged list tells
                // that it put nothing in place, the files are read as they stand.
                const std::string owner = AsUser(ana, [&] {
                    FileError error;
                    const bool settled = SettleFileSet(paths, FileOps::System(), &error);
                    const std::string kept = error.file;
                    if (!settled && error.remedy == FileError::Remedy::Finish
                        && ResolveStoppedSave(paths, kept, FileError::Remedy::Finish, error))
                        return "finished: " + ReadWholeFile(data).value_or("?") + ", "
                               + ReadWholeFile(settings).value_or("?");
                    return std::string(settled ? "settled: " : "kept: ") + ReadWholeFile(data).value_or("?") + ", "
                           + ReadWholeFile(settings).value_or("?");
                });
                EXPECT_EQ(owner, damaged && stopAt == 5 ? "settled: old data, old settings"
                                 : damaged             ? "finished: new data, new settings"
                                                       : "settled: new data, new settings");
            }
        }
    }
}

// A damaged list beside files part of which hold what its save put there:
// the save is offered to be finished only with temporaries that hold what
// the list records, and a file removed since is told by what it is: the
// data file is to be put back from a copy, the settings file lost is read
// without, with the user's answer.
TEST_F(FilesTest, ADamagedListIsFinishedOnlyFromWholeTemporariesAndAFileRemovedIsToldAsItself)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    enum class Harm { None, TempCut, TempOther, DataRemoved, SettingsRemoved, DataLinkedToItsBytes };
    struct Row {
        const char* what;
        int stopAt;
        Harm harm;
        FileError::Remedy remedy;
        const char* other;   // the file the error names
    };
    const Row rows[] = {
        {"whole temporaries", 6, Harm::None, FileError::Remedy::Finish, ""},
        {"the settings file's temporary cut short", 6, Harm::TempCut, FileError::Remedy::PutAside, ""},
        {"the settings file's temporary with other bytes", 6, Harm::TempOther, FileError::Remedy::PutAside, ""},
        {"the data file removed after it was replaced", 6, Harm::DataRemoved, FileError::Remedy::ReturnFile,
         "horario.DAT"},
        {"the settings file removed, the data file replaced", 6, Harm::SettingsRemoved, FileError::Remedy::PutAside,
         "horario.CFG"},
        {"the data file replaced, then a link to a copy of it", 6, Harm::DataLinkedToItsBytes,
         FileError::Remedy::Finish, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data), temp = TempBeside(settings);
        zw::testing::CutSealOf(list);
        switch (row.harm) {
        case Harm::None: break;
        case Harm::TempCut: std::ofstream(temp, std::ios::trunc) << "new sett"; break;
        case Harm::TempOther: std::ofstream(temp, std::ios::trunc) << "some other bytes"; break;
        case Harm::DataRemoved: fs::remove(data); break;
        case Harm::SettingsRemoved:
            fs::remove(settings);
            fs::remove(temp);
            break;
        case Harm::DataLinkedToItsBytes:
            fs::create_directories(At("copia"));
            fs::copy_file(data, At("copia/horario.DAT"));
            fs::remove(data);
            fs::create_symlink(At("copia/horario.DAT"), data);
            break;
        }
        const std::map<std::string, std::string> before = FolderState(dir.string());
        FileError error;
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(FolderState(dir.string()), before);
        EXPECT_EQ(error.remedy, row.remedy);
        EXPECT_NE(error.kind, FileError::Kind::Linked);
        if (*row.other != '\0') {
            EXPECT_EQ(error.other, At(row.other));
        }
        if (row.remedy != FileError::Remedy::Finish) {
            EXPECT_FALSE(ResolveStoppedSave(paths, list, FileError::Remedy::Finish, error));
        }
        EXPECT_EQ(FolderState(dir.string()), before);
    }
}

// A damaged list of a save that wrote a file's own bytes again: that file
// holds what the save put there and what the commit found alike, which
// tells nothing of the save. Where no other file holds what the save put
// there, the files are one save's, read as they stand, never offered to be
// finished. Whether it stopped before it put the data file in place or
// after.
TEST_F(FilesTest, ADamagedListOfASaveThatRewroteAFilesOwnBytesReadsTheFilesAsTheyStand)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    for (const int stopAt : {5, 6}) {
        SCOPED_TRACE("stopped before its step " + std::to_string(stopAt));
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        ASSERT_NO_FATAL_FAILURE(StoppedReplacement(stopAt, data, settings, "old data"));
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        zw::testing::CutSealOf(list);
        const std::map<std::string, std::string> before = FolderState(dir.string());
        FileError error;
        std::vector<FileSetNote> notes;
        EXPECT_TRUE(SettleFileSet(paths, FileOps::System(), &error, &notes));
        EXPECT_EQ(error.kind, FileError::Kind::None);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Refused);
        EXPECT_EQ(notes[0].why.kind, FileError::Kind::Damaged);
        EXPECT_TRUE(notes[0].why.changed.empty());
        EXPECT_EQ(FolderState(dir.string()), before);
    }
}

namespace {

// The mark beside the files of a set that they are of two saves ("" when
// there is none).
std::string MarkBeside(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().find(".dos-guardados~") != std::string::npos)
            return e.path().string();
    }
    return {};
}

// The list of a stopped save moved aside beside `folder`'s files ("" when
// there is none).
std::string AsideListIn(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().find(".lista-apartada~") != std::string::npos)
            return e.path().string();
    }
    return {};
}

} // namespace

// After a user's answer moved a stopped save aside, every reader is told
// that the files read as they stand may be of two saves, or that the data
// file is read without its settings file (removed after the commit), while
// the files hold what the mark written then records, whatever became of
// the list moved aside; a mark cut or altered still tells, naming no list,
// until a whole save. A file of the set changed since ends the warning,
// and so does a whole save, or the finish of a stopped save of the same
// bytes, which removes the mark.
TEST_F(FilesTest, AWarningAfterAUsersAnswerLastsWhileItsCauseDoes)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    enum class Before { SettingsTempGone, SettingsRemoved, SettingsRemovedSealCut };
    struct Row {
        const char* what;
        int stopAt;
        Before before;
        std::string without;   // the file the data is read without
    };
    const Row rows[] = {
        {"the data file in place, the settings file's temporary gone", 6, Before::SettingsTempGone, ""},
        {"both files in place, then the settings file removed", 7, Before::SettingsRemoved, settings},
        {"the data file in place, the settings file and its temporary removed, the list's seal cut", 6,
         Before::SettingsRemovedSealCut, settings},
    };
    // The stopped save moved aside with the user's answer: the mark.
    const auto answered = [&](const Row& row) {
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        EXPECT_TRUE(AtomicWriteFile(data, "old data"));
        EXPECT_TRUE(AtomicWriteFile(settings, "old settings"));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        EXPECT_FALSE(list.empty());
        switch (row.before) {
        case Before::SettingsTempGone: fs::remove(TempBeside(settings)); break;
        case Before::SettingsRemovedSealCut:
            zw::testing::CutSealOf(list);
            fs::remove(TempBeside(settings));
            [[fallthrough]];
        case Before::SettingsRemoved: fs::remove(settings); break;
        }
        FileError error;
        EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), &error));
        EXPECT_EQ(error.remedy, FileError::Remedy::PutAside);
        EXPECT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error));
        return MarkBeside(dir);
    };
    enum class After {
        Nothing,
        AsideListRemoved,
        AsideListMoved,
        MarkAltered,
        MarkCut,
        FileChanged,
        MarkCutFileChanged,
        MarkRemoved,
        MarkRemovedFileChanged,
        FolderInMarksName,
    };
    struct Then {
        const char* what;
        After after;
    };
    const Then thens[] = {
        {"nothing more", After::Nothing},
        {"the list moved aside removed", After::AsideListRemoved},
        {"the list moved aside moved to another folder", After::AsideListMoved},
        {"a byte of the mark altered", After::MarkAltered},
        {"the mark cut short", After::MarkCut},
        {"the data file changed since", After::FileChanged},
        {"the mark cut short and the data file changed since", After::MarkCutFileChanged},
        {"the mark removed, the list moved aside standing", After::MarkRemoved},
        {"the mark removed and the data file changed since", After::MarkRemovedFileChanged},
        {"a folder put in the mark's name", After::FolderInMarksName},
    };
    for (const Row& row : rows) {
        for (const Then& then : thens) {
            SCOPED_TRACE(std::string(row.what) + "; " + then.what);
            const std::string mark = answered(row);
            ASSERT_FALSE(mark.empty());
            const std::string aside = AsideListIn(dir);
            ASSERT_FALSE(aside.empty());
            const std::string bytes = ReadWholeFile(mark).value_or("");
            bool checked = true, told = true;
            switch (then.after) {
            case After::Nothing: break;
            case After::AsideListRemoved: fs::remove(aside); break;
            case After::AsideListMoved:
                fs::create_directories(At("ordenados"));
                fs::rename(aside, At("ordenados/lista"));
                break;
            case After::MarkAltered: {
                std::string altered = bytes;
                altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 1);
                std::ofstream(mark, std::ios::binary | std::ios::trunc) << altered;
                checked = false;
                break;
            }
            case After::MarkCutFileChanged: ASSERT_TRUE(AtomicWriteFile(data, "changed data")); [[fallthrough]];
            case After::MarkCut:
                std::ofstream(mark, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
                checked = false;
                break;
            case After::FileChanged:
                ASSERT_TRUE(AtomicWriteFile(data, "changed data"));
                told = false;
                break;
            case After::MarkRemovedFileChanged:
                ASSERT_TRUE(AtomicWriteFile(data, "changed data"));
                // A list that cannot be trusted whole warns all the same.
                told = row.before == Before::SettingsRemovedSealCut;
                checked = !told;
                [[fallthrough]];
            case After::MarkRemoved: fs::remove(mark); break;
            case After::FolderInMarksName:
                fs::remove(mark);
                fs::create_directory(mark);
                checked = false;
                break;
            }
            const std::vector<FileSetNote> notes = TwoSavesNotes(paths);
            ASSERT_EQ(notes.size(), told ? 1u : 0u);
            if (!told)
                continue;
            EXPECT_EQ(notes[0].kind, FileSetNote::Kind::TwoSaves);
            // Told by the mark, or by the list moved aside where the mark
            // is gone.
            const bool markGone = then.after == After::MarkRemoved || then.after == After::MarkRemovedFileChanged;
            EXPECT_EQ(notes[0].file, markGone ? aside : mark);
            // The list is named while it stands where it was moved aside,
            // and what is missing while the mark can be checked.
            EXPECT_EQ(notes[0].list, (checked || markGone) && fs::exists(aside) ? aside : std::string());
            EXPECT_EQ(notes[0].target, checked ? row.without : std::string());
            // A whole save: nothing more to tell, and no mark (what else
            // stands in a mark's name is not the program's, and stays).
            FileError error;
            ASSERT_TRUE(ReplaceFileSet({{data, "data 2", {}}, {settings, "settings 2", {}}}, error));
            EXPECT_TRUE(TwoSavesNotes(paths).empty());
            EXPECT_EQ(MarkBeside(dir), then.after == After::FolderInMarksName ? mark : std::string());
        }
    }

    // A later save of the very bytes the files hold, stopped after its
    // commit and finished by the next settle: one save's files, told as
    // such.
    for (int at = 5; at <= 7; ++at) {
        SCOPED_TRACE("a save of the same bytes stopped before its step " + std::to_string(at));
        ASSERT_FALSE(answered(rows[0]).empty());
        const std::string heldData = ReadWholeFile(data).value(), heldSettings = ReadWholeFile(settings).value();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StepOps stopping(StepOps::Mode::Stop, at);
            FileError e;
            ReplaceFileSet({{data, heldData, {}}, {settings, heldSettings, {}}}, e, nullptr, stopping);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(ListBeside(data).empty());
        EXPECT_TRUE(SettleFileSet(paths));
        EXPECT_TRUE(ListBeside(data).empty());
        EXPECT_TRUE(TwoSavesNotes(paths).empty());
        EXPECT_EQ(MarkBeside(dir), "");
    }
}

// With the mark gone, the list of an answer is the record that the files
// may be of two saves: whatever stands in its name that is not that list
// as written (a link, a folder, a pipe, garbage, an empty file, the list cut
// inside its first line, random bytes) warns every reader all the same,
// until a whole save.
TEST_F(FilesTest, WhateverStandsInTheNameOfAnAnswersListWarnsWithOrWithoutTheMark)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    enum class Put { Link, Folder, Fifo, Garbage, Empty, CutInFirstLine, Random };
    const std::pair<Put, const char*> puts[] = {
        {Put::Link, "a link to the data file"}, {Put::Folder, "a folder"}, {Put::Fifo, "a pipe"},
        {Put::Garbage, "garbage"}, {Put::Empty, "an empty file"}, {Put::CutInFirstLine, "the list cut in its first line"},
        {Put::Random, "random bytes"}};
    // A few seeds here; ZW_RANDOM_LIST_SEEDS asks for more (a bench run).
    const char* more = std::getenv("ZW_RANDOM_LIST_SEEDS");
    const unsigned seeds = more ? static_cast<unsigned>(std::strtoul(more, nullptr, 10)) : 8u;
    for (const auto& [put, what] : puts) {
        const bool seeded = put == Put::Random || put == Put::CutInFirstLine;
        for (unsigned seed = 1; seed <= (seeded ? seeds : 1u); ++seed) {
            SCOPED_TRACE(std::string(what) + ", seed " + std::to_string(seed));
            for (const auto& e : fs::directory_iterator(dir))
                fs::remove_all(e.path());
            ASSERT_TRUE(AtomicWriteFile(data, "old data"));
            ASSERT_TRUE(AtomicWriteFile(settings, "old settings"));
            StoppedReplacement(6, data, settings);
            const std::string list = ListBeside(data);
            ASSERT_FALSE(list.empty());
            fs::remove(TempBeside(settings));
            FileError error;
            ASSERT_TRUE(ResolveStoppedSave(paths, list, FileError::Remedy::PutAside, error));
            const std::string mark = MarkBeside(dir), aside = AsideListIn(dir);
            ASSERT_FALSE(mark.empty());
            ASSERT_FALSE(aside.empty());
            const std::string bytes = ReadWholeFile(aside).value_or("");
            fs::remove(mark);
            fs::remove(aside);
            std::mt19937 random(seed);
            switch (put) {
            case Put::Link: fs::create_symlink(data, aside); break;
            case Put::Folder: fs::create_directory(aside); break;
            case Put::Fifo: ASSERT_EQ(::mkfifo(aside.c_str(), 0644), 0); break;
            case Put::Garbage: std::ofstream(aside) << "nada que ver\n"; break;
            case Put::Empty: std::ofstream(aside).close(); break;
            case Put::CutInFirstLine: {
                // Cut anywhere inside its first line, its new line included.
                const size_t line = bytes.find('\n') + 1;
                std::ofstream(aside, std::ios::binary) << bytes.substr(0, random() % line);
                break;
            }
            case Put::Random: {
                std::string noise(1 + random() % 200, '\0');
                for (char& c : noise)
                    c = static_cast<char>(random());
                std::ofstream(aside, std::ios::binary) << noise;
                break;
            }
            }
            const std::vector<FileSetNote> notes = TwoSavesNotes(paths);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].kind, FileSetNote::Kind::TwoSaves);
            EXPECT_EQ(notes[0].file, aside);
        }
    }
    for (const auto& e : fs::directory_iterator(dir))
        fs::remove_all(e.path());
}

// A write refused for a file's own cause (one nobody may write) beside a
// stopped save's list that keeps the set is told by that cause, naming
// that file, never by the list: what unblocks the list would not make the
// file writable. Nothing changes.
TEST_F(FilesTest, AWriteRefusedForAFilesOwnCauseBesideAKeptListIsToldByThatCause)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    struct Row {
        const char* what;
        bool damaged;     // its seal cut, else a temporary gone after part of it was done
        size_t readOnly;  // the file nobody may write
    };
    const Row rows[] = {
        {"a list whose temporary is gone, the settings file read-only", false, 1},
        {"a list whose temporary is gone, the data file read-only", false, 0},
        {"a damaged list, the settings file read-only", true, 1},
        {"a damaged list, the data file read-only", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(6, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        if (row.damaged)
            zw::testing::CutSealOf(list);
        else
            fs::remove(TempBeside(settings));
        FileError kept;
        ASSERT_FALSE(SettleFileSet(paths, FileOps::System(), &kept));
        ASSERT_EQ(kept.file, list);
        fs::permissions(paths[row.readOnly], fs::perms::owner_read | fs::perms::group_read);
        const std::map<std::string, std::string> before = FolderState(dir.string());
        FileError error;
        size_t failed = 9;
        EXPECT_FALSE(ReplaceFileSet({{data, "mine data", {}}, {settings, "mine settings", {}}}, error, &failed));
        EXPECT_EQ(error.kind, FileError::Kind::ReadOnly);
        EXPECT_EQ(error.file, "");
        EXPECT_EQ(failed, row.readOnly);
        EXPECT_EQ(FolderState(dir.string()), before);
    }
}

// A stopped save on a disk mounted read-only (a write-protected stick, a
// share mounted read-only): nobody can settle it there, whatever rights he
// has or is given. Where the files can be read as they stand, they are,
// told that they may be of two saves, with the advice to copy the folder to
// a disk that can be written and settle the save in the copy; where a file
// is gone with what the save committed of it, the list keeps the set with
// that advice. Nothing changes.
TEST_F(FilesTest, AStoppedSaveOnADiskThatCannotBeWrittenIsReadAsItStandsWithAdviceToCopyIt)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    enum class Harm { SealCut, SettingsTempGone, DataTempGone, SettingsChanged, DataLost };
    struct Row {
        const char* what;
        int stopAt;
        Harm harm;
        FileError::Kind kind;
        bool read;   // the files read as they stand
    };
    const Row rows[] = {
        {"a damaged list, the data file put in place", 6, Harm::SealCut, FileError::Kind::Damaged, true},
        {"the settings file's temporary gone, the data file put in place", 6, Harm::SettingsTempGone,
         FileError::Kind::Mixed, true},
        {"the data file's temporary gone, nothing put in place", 5, Harm::DataTempGone, FileError::Kind::Spoiled, true},
        {"the settings file changed alone after the commit", 5, Harm::SettingsChanged, FileError::Kind::ChangedAlone,
         true},
        {"the data file removed with its temporary", 5, Harm::DataLost, FileError::Kind::Removed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        StoppedReplacement(row.stopAt, data, settings);
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        switch (row.harm) {
        case Harm::SealCut: zw::testing::CutSealOf(list); break;
        case Harm::SettingsTempGone: fs::remove(TempBeside(settings)); break;
        case Harm::DataTempGone: fs::remove(TempBeside(data)); break;
        case Harm::SettingsChanged: ASSERT_TRUE(AtomicWriteFile(settings, "older settings")); break;
        case Harm::DataLost:
            fs::remove(TempBeside(data));
            fs::remove(data);
            break;
        }
        const std::map<std::string, std::string> before = FolderState(dir.string());

        zw::testing::ReadOnlyDiskOps readOnly;
        FileError error;
        std::vector<FileSetNote> notes;
        std::vector<FileError> kept;
        const bool settled = SettleFileSet(paths, readOnly, &error, &notes, &kept);
        EXPECT_EQ(FolderState(dir.string()), before);
        if (row.read) {
            EXPECT_TRUE(settled);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].kind, FileSetNote::Kind::Refused);
            EXPECT_EQ(notes[0].list, list);
            EXPECT_EQ(notes[0].why.kind, row.kind);
            EXPECT_EQ(notes[0].why.remedy, FileError::Remedy::CopyFolder);
            continue;
        }
        EXPECT_FALSE(settled);
        EXPECT_EQ(NotesText(notes), "");
        EXPECT_EQ(error.kind, row.kind);
        EXPECT_EQ(error.file, list);
        EXPECT_EQ(error.remedy, FileError::Remedy::CopyFolder);
    }
}

// A save's records, and a mark's, are bounded as the reads are: a file in
// the place of a file of the set that is larger than any file of its kind
// can be is recorded by its size alone and never read; one exactly as
// large is read and digested. A save stopped after its commit is then
// finished by the next settle, and the mark of an answer is told while the
// file stands, by its size.
TEST_F(FilesTest, ARecordOfAFileLargerThanAnyOfItsKindIsOfItsSizeAloneAndNeverReadsIt)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    constexpr uint64_t kLargest = uint64_t{1} << 20;   // the largest settings file
    constexpr uint64_t kAnySize = uint64_t{1} << 40;
    // Reads of the settings file's place of more than `allowed` bytes.
    struct WatchedReads : StepOps {
        WatchedReads(Mode mode, int at) : StepOps(mode, at) {}
        std::string watched;
        size_t allowed = 0;
        bool over = false;
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            over = over || (path == watched && maxBytes > allowed);
            if (over && mode == Mode::Stop)
                ::_exit(9);
            return FileOps::Read(path, maxBytes, error);
        }
        Mode mode = Mode::Count;
    };
    // What a list's line, or a mark, records of the settings file.
    const auto settingsRecord = [&](const std::string& text, bool mark) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (mark)
            return lines.size() > 2 ? lines[2] : std::string();
        const std::string temp = fs::path(TempBeside(settings)).filename().string();
        for (const std::string& line : lines) {
            if (line.rfind(temp + "\t", 0) == 0)
                return line.substr(temp.size() + 1, line.find('\t', temp.size() + 1) - temp.size() - 1);
        }
        return std::string();
    };
    for (const uint64_t size : {kLargest, kLargest + 1}) {
        const bool sizeAlone = size > kLargest;
        SCOPED_TRACE(sizeAlone ? "one byte past the largest" : "exactly the largest");
        const size_t allowed = sizeAlone ? 0 : static_cast<size_t>(size);
        // The pair, the settings file `size` bytes of nothing, and a save
        // bounded so stopped before its step `at`.
        const auto stopped = [&](int at) {
            ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
            std::ofstream(settings, std::ios::trunc).close();
            ASSERT_EQ(::truncate(settings.c_str(), static_cast<off_t>(size)), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                WatchedReads ops(StepOps::Mode::Stop, at);
                ops.mode = StepOps::Mode::Stop;
                ops.watched = settings;
                ops.allowed = allowed;
                FileError e;
                ReplaceFileSet({{data, "new data", {}, {}}, {settings, "new settings", {}, kLargest}}, e, nullptr,
                               ops);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read of more than its kind holds";
        };
        // Its record as a list writes one: its size and a 64-bit FNV-1a
        // digest of its bytes (none but zeros).
        uint64_t digest = 14695981039346656037ull;
        for (uint64_t i = 0; i < size; ++i)
            digest *= 1099511628211ull;
        char digestedText[48];
        std::snprintf(digestedText, sizeof digestedText, "%llu:%016llx", static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(digest));
        const std::string digested = digestedText;
        const std::string expected = sizeAlone ? std::to_string(size) + ":?" : digested;

        ASSERT_NO_FATAL_FAILURE(stopped(5));
        const std::string list = ListBeside(data);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(settingsRecord(ReadWholeFile(list).value_or(""), false), expected);
        if (sizeAlone) {
            // A record of a size alone equals no file, not even another of
            // that size put in its place: the save is kept and asked about,
            // never finished over it.
            const std::string swapped(static_cast<size_t>(size), 'x');
            for (const bool swap : {false, true}) {
                SCOPED_TRACE(swap ? "another file of that size put there" : "the file it recorded");
                if (swap) {
                    ASSERT_TRUE(AtomicWriteFile(settings, swapped));
                }
                std::vector<FileError> kept;
                EXPECT_FALSE(SettleFileSet(paths, FileOps::System(), nullptr, nullptr, &kept));
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_EQ(kept[0].file, list);
                EXPECT_EQ(fs::file_size(settings), size);
                if (swap) {
                    EXPECT_TRUE(ReadWholeFile(settings) == swapped);
                }
                EXPECT_FALSE(ListBeside(data).empty());
            }
        } else {
            // The next settle finishes it.
            EXPECT_TRUE(SettleFileSet(paths));
            EXPECT_EQ(ReadWholeFile(settings).value_or(""), "new settings");
        }

        // Stopped with the data file in place, the settings file's
        // temporary then gone, and moved aside with the user's answer.
        ASSERT_NO_FATAL_FAILURE(stopped(6));
        const std::string aside = ListBeside(data);
        ASSERT_FALSE(aside.empty());
        fs::remove(TempBeside(settings));
        WatchedReads reads(StepOps::Mode::Count, 0);
        reads.watched = settings;
        reads.allowed = allowed;
        FileError error;
        ASSERT_TRUE(
            ResolveStoppedSave(paths, aside, FileError::Remedy::PutAside, error, nullptr, reads, {kAnySize, kLargest}));
        EXPECT_FALSE(reads.over);
        std::string mark;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().find(".dos-guardados~") != std::string::npos)
                mark = e.path().string();
        }
        ASSERT_FALSE(mark.empty());
        EXPECT_EQ(settingsRecord(ReadWholeFile(mark).value_or(""), true), expected);
        EXPECT_EQ(TwoSavesNotes(paths).size(), 1u);
    }
}

// A file too large to check (a sparse file of 2 TiB) in a file's place or
// in a temporary's, beside a stopped save's list or none, is told by its
// size: no byte of it is read, since no record is of that size, and no
// reader nor save allocates it. Every road ends, and a save ends with what
// it did or why not, leaving none of its own temporaries behind.
TEST_F(FilesTest, AFileTooLargeToCheckIsToldByItsSizeAndNeverRead)
{
    const std::string data = At("horario.DAT"), settings = At("horario.CFG");
    const std::vector<std::string> paths{data, settings};
    constexpr off_t kHuge = off_t{2} << 40;
    // The reads that the roads ask of the large file.
    struct WatchedReads : FileOps {
        std::string large;
        std::vector<size_t> asked;
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            if (path == large) {
                asked.push_back(maxBytes);
                // More than the few bytes of any record: refused, not read.
                if (maxBytes > (1u << 20)) {
                    if (error)
                        *error = {FileError::Kind::TooLarge, EFBIG};
                    return std::nullopt;
                }
            }
            return FileOps::Read(path, maxBytes, error);
        }
    };
    struct Row {
        const char* what;
        int stopAt;     // 0: no save stopped
        size_t which;   // the file whose place, or whose temporary's, it is
        bool temp;
        FileError::Kind told;   // what the settle tells of it, naming it
    };
    const Row rows[] = {
        {"the settings file, no list", 0, 1, false, FileError::Kind::None},
        {"the data file, no list", 0, 0, false, FileError::Kind::None},
        {"the settings file, after a stopped save's commit", 5, 1, false, FileError::Kind::ChangedAlone},
        {"the data file, after it was replaced", 6, 0, false, FileError::Kind::ChangedAlone},
        {"the settings file's temporary", 6, 1, true, FileError::Kind::Spoiled},
        {"the data file's temporary", 5, 0, true, FileError::Kind::Spoiled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(OldPairAlone(data, settings));
        if (row.stopAt != 0)
            StoppedReplacement(row.stopAt, data, settings);
        const std::string large = row.temp ? TempBeside(paths[row.which]) : paths[row.which];
        ASSERT_FALSE(large.empty());
        if (!row.temp) {
            fs::remove(large);
            std::ofstream(large).close();
        }
        ASSERT_EQ(::truncate(large.c_str(), kHuge), 0);
        const std::vector<std::string> tempsBefore = ProgramTempsOf(data), settingsTempsBefore = ProgramTempsOf(settings);

        // Each road in a child, so that one that aborts is a failure here.
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            std::string report;
            zw::testing::LargestAllocation largest;
            WatchedReads ops;
            ops.large = large;
            FileError error;
            std::vector<FileSetNote> notes;
            SettleFileSet(paths, ops, &error, &notes);
            report += "told " + std::to_string(static_cast<int>(error.kind)) + "\n";
            report += "named " + std::string(error.other == large ? "1" : "0") + "\n";
            CommittedFilesOf(paths, nullptr, &error, &notes);
            TwoSavesNotes(paths);
            const bool saved = ReplaceFileSet({{data, "mine data", {}}, {settings, "mine settings", {}}}, error,
                                              nullptr, ops, &notes);
            report += "saved " + std::string(saved ? "1" : "0") + " ended " +
                      (saved || error.kind != FileError::Kind::None ? "1" : "0") + "\n";
            for (const size_t asked : ops.asked)
                report += "asked " + std::to_string(asked) + "\n";
            report += "largest " + std::to_string(largest.Watched() ? largest.Largest() : 0) + "\n";
            (void)!::write(pipeEnds[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string report;
        char chunk[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
            report.append(chunk, static_cast<size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the roads did not end: " << report;
        std::istringstream lines(report);
        bool ended = false, named = false;
        size_t largestAllocation = 0, told = 0;
        for (std::string word; lines >> word;) {
            size_t value = 0;
            lines >> value;
            if (word == "ended")
                ended = value == 1;
            else if (word == "told")
                told = value;
            else if (word == "named")
                named = value == 1;
            else if (word == "asked")
                EXPECT_EQ(value, 0u) << "a read of the large file";
            else if (word == "largest")
                largestAllocation = value;
        }
        EXPECT_TRUE(ended);
        EXPECT_LT(largestAllocation, size_t{64} << 20);
        // Told as a file that changed, or a temporary that no longer holds
        // what its list records, by its name.
        EXPECT_EQ(told, static_cast<size_t>(row.told));
        EXPECT_EQ(named, row.told != FileError::Kind::None);
        // None of the save's own temporaries left behind: only those that
        // stood before, or what is moved aside.
        for (const std::string& path : {data, settings}) {
            const std::vector<std::string> before = path == data ? tempsBefore : settingsTempsBefore;
            for (const std::string& temp : ProgramTempsOf(path))
                EXPECT_NE(std::find(before.begin(), before.end(), temp), before.end()) << temp;
        }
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
