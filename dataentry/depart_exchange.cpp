#include "dataentry/depart_exchange.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "dataentry/depart_lines.h"
#include "model/data_file.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_mdx.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/record_lock.h"
#include "platform/staging.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "tables/dbf_messages.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

using dbf::CharField;
using dbf::FloatField;
using dbf::ShortIntField;

constexpr int kCuadWidth = 200;

std::string Stem(DepartExchangeTable t)
{
    switch (t) {
    case DepartExchangeTable::Depart: return "Depart";
    case DepartExchangeTable::Profe: return "Profe";
    case DepartExchangeTable::AsigDepart: return "asigdepart";
    case DepartExchangeTable::AsigDeProf: return "AsigDeProf";
    }
    return "Depart";
}

dbf::Result Failed(Host& h, const char* key, const char* text, const std::string& subject, const std::string& why)
{
    std::string message = FormattedMessage(h, key, text, subject);
    if (!why.empty())
        message += "\n" + why;
    return dbf::Result::Fail(message);
}

// The export builds the new set in a staging folder of this stem inside the
// exchange folder (platform/staging.h: the name carries the program's mark)
// and moves it in table by table.
constexpr std::string_view kDepartStaging = ".zw-departamento-";
// In a staging folder: the new set's files, each with what tells it from
// any other file (inode, size, time of change), written before the first of
// them is moved in; while it is there, a stop is undone.
constexpr const char* kSetFile = "juego";
// In a staging folder: the new set is in place (the set file renamed); only
// clearing is left.
constexpr const char* kDoneFile = "hecho";
// In a staging folder: the files of the exchange folder that the new set
// replaces (the tables, their copies under another capitalisation, an
// index file its table no longer has), kept until the set is in place.
constexpr const char* kOldFolder = "anterior";
// In a staging folder left because it holds files the program did not
// write: the user has been told of it.
constexpr const char* kToldFile = "avisado";
// In the exchange folder: the file of the folder's lock (RecordLock), of a
// name no data set's lock file has (platform/data_set_lock.h) and no person
// would choose; hidden, so that no copy to or from the folder takes it.
// Made by the first export, import or recovery that needs it, and never
// removed.
constexpr const char* kLockFile = ".intercambio-bloqueo~zentawin";

// The folder a path names, without a trailing separator.
fs::path FolderPath(const std::string& folder)
{
    fs::path p = fs::path(folder).lexically_normal();
    if (p.filename().empty() && p.has_parent_path())
        p = p.parent_path();
    return p;
}

// The files of the four tables ("Profe.dbf", "Profe.mdx", ...): `indexed`
// false for an index file that its table no longer has.
struct ExchangeFileName {
    std::string name;
    bool indexed;
};
std::vector<ExchangeFileName> ExchangeFileNames();

// True when `name` is one of the files of the four tables (any case).
bool IsExchangeFile(const std::string& name);

// What tells a file from any other: a file moved in is taken back only
// while it is the one the set moved in.
struct FileIdentity {
    uint64_t inode = 0, size = 0;
    int64_t changed = 0;   // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const fs::path& p)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct SetEntry {
    std::string name;
    FileIdentity id;
};

// A file of the set that is no longer the one written, as a step's failure.
constexpr int kNotWritten = -1;

std::string SetText(const std::vector<SetEntry>& set)
{
    std::string text;
    for (const SetEntry& e : set)
        text += std::to_string(e.id.inode) + " " + std::to_string(e.id.size) + " " + std::to_string(e.id.changed)
                + " " + e.name + "\n";
    return text;
}

// The set file read back; nothing when it cannot be read or is not one.
std::optional<std::vector<SetEntry>> ReadSet(const fs::path& file)
{
    const std::optional<std::string> text = ReadRegularFile(file.string(), 64 * 1024);
    if (!text)
        return std::nullopt;
    std::vector<SetEntry> set;
    size_t start = 0;
    while (start < text->size()) {
        const size_t end = text->find('\n', start);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        unsigned long long inode = 0, size = 0;
        long long changed = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%llu %llu %lld %n", &inode, &size, &changed, &used) != 3 || used <= 0)
            return std::nullopt;
        SetEntry e{line.substr(static_cast<size_t>(used)), {inode, size, changed}};
        if (!IsExchangeFile(e.name))
            return std::nullopt;
        set.push_back(std::move(e));
    }
    return set;
}

// The ordinary files and links of `folder` whose names equal `name` but for
// case (the exact one first).
std::vector<std::string> NamesLike(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        std::error_code kind;
        const fs::file_status st = it->symlink_status(kind);
        if (!kind && (fs::is_regular_file(st) || fs::is_symlink(st)) && dbf::SameName(entry, name))
            found.push_back(entry);
    }
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        return (a == name) > (b == name) || ((a == name) == (b == name) && a < b);
    });
    return found;
}

// Clears a staging folder: the marks first (so that a stop while it is
// cleared leaves one that is only cleared again), then the replaced files,
// the tables and the table engine's temporary files. A table there is the
// export's only while it is the file the set lists (`written`, else the set
// file or the done mark; with neither, the set was not written down yet and
// every table there is the export's). Anything else is not the export's:
// it stays, and so does the folder, with its marks when such a file is in
// it (so that a later clearing knows the set again); `foreignFiles` gets
// their names. True when it is gone.
bool ClearStaging(const fs::path& stage, const std::vector<SetEntry>* written = nullptr,
                  std::vector<std::string>* foreignFiles = nullptr)
{
    std::error_code ec;
    std::optional<std::vector<SetEntry>> set;
    if (written)
        set = *written;
    else
        for (const char* mark : {kDoneFile, kSetFile})
            if (fs::exists(fs::symlink_status(stage / mark, ec))) {
                set = ReadSet(stage / mark);
                break;
            }
    const auto entries = [](const fs::path& folder) {
        std::vector<std::pair<std::string, fs::file_status>> out;
        std::error_code e;
        for (fs::directory_iterator it(folder, e), end; !e && it != end; it.increment(e)) {
            std::error_code kind;
            out.emplace_back(it->path().filename().string(), it->symlink_status(kind));
        }
        return out;
    };
    const auto file = [](const fs::file_status& st) { return fs::is_regular_file(st) || fs::is_symlink(st); };
    const auto mine = [&](const std::string& name) {
        if (IsTempFileOf(name, kSetFile) || IsTempFileOf(name, kToldFile))
            return true;
        for (const ExchangeFileName& f : ExchangeFileNames())
            if (IsTempFileOf(name, f.name))
                return true;
        if (!IsExchangeFile(name))
            return false;
        if (!set)
            return true;
        for (const SetEntry& e : *set)
            if (e.name == name && IdentityOf(stage / name) == e.id)
                return true;
        return false;
    };
    const fs::path old = stage / kOldFolder;
    std::vector<fs::path> doomed;
    bool foreign = false;
    const auto notMine = [&](const fs::path& p) {
        foreign = true;
        if (foreignFiles)
            foreignFiles->push_back(p.lexically_relative(stage).string());
    };
    for (const auto& [name, st] : entries(old)) {
        if (file(st) && IsExchangeFile(name))
            doomed.push_back(old / name);
        else
            notMine(old / name);
    }
    for (const auto& [name, st] : entries(stage)) {
        if ((name == kOldFolder && fs::is_directory(st))
            || (file(st) && (name == kSetFile || name == kDoneFile || name == kToldFile)))
            continue;
        if (file(st) && mine(name))
            doomed.push_back(stage / name);
        else
            notMine(stage / name);
    }
    if (!foreign)
        for (const char* name : {kSetFile, kDoneFile, kToldFile})
            if (StepRemoveFile((stage / name).string()) != 0)
                return false;
    bool whole = !foreign;
    for (const fs::path& p : doomed)
        whole = StepRemoveFile(p.string()) == 0 && whole;
    if (foreign)
        return false;
    if (fs::exists(fs::symlink_status(old, ec)) && StepRemoveFolder(old.string()) != 0)
        return false;
    return whole && StepRemoveFolder(stage.string()) == 0;
}

// Takes back what the set of `stage` moved into `folder`, and puts back the
// files it replaced, last table first. A file of the set is taken back only
// while it is the one moved in; a replaced file goes back only where its
// name is free (else it stays in the staging folder, which stays too).
// True when the folder holds what it held before (or what came after).
bool UndoSet(const fs::path& stage, const fs::path& folder, const std::vector<SetEntry>& set)
{
    bool whole = true;
    const std::vector<ExchangeFileName> names = ExchangeFileNames();
    for (auto f = names.rbegin(); f != names.rend(); ++f) {
        for (const SetEntry& e : set)
            if (e.name == f->name && IdentityOf(folder / e.name) == e.id)
                whole = StepRenameNoReplace((folder / e.name).string(), (stage / e.name).string()) == 0 && whole;
        for (const std::string& name : NamesLike(stage / kOldFolder, f->name))
            whole = StepRenameNoReplace((stage / kOldFolder / name).string(), (folder / name).string()) == 0
                    && whole;
    }
    return whole;
}

// A staging folder that stays because it holds `files` (within it) that
// it cannot let go: named to the user once. It is marked as told, so that
// later clearings that find it again (they keep trying) say nothing; one
// that cannot be marked (another user's) is its maker's to tell.
void NoteLeftStaging(const fs::path& stage, std::vector<std::string> files, LeftStaging::Kind kind,
                     std::vector<LeftStaging>* left)
{
    std::error_code ec;
    if (!left || files.empty() || fs::exists(fs::symlink_status(stage / kToldFile, ec)))
        return;
    if (FileStep("write " + (stage / kToldFile).string()) != 0)
        return;
    if (FileError why; !AtomicWriteFile((stage / kToldFile).string(), "", 0644u, why))
        return;
    left->push_back({stage.string(), std::move(files), kind});
}

// Clears a staging folder (ClearStaging), naming to the user once one that
// stays for files the program did not write.
bool ClearStagingOrTell(const fs::path& stage, const std::vector<SetEntry>* written, std::vector<LeftStaging>* left)
{
    std::vector<std::string> foreign;
    const bool cleared = ClearStaging(stage, written, &foreign);
    if (!cleared)
        NoteLeftStaging(stage, std::move(foreign), LeftStaging::Kind::NotWritten, left);
    return cleared;
}

// Puts right a staging folder that a stopped export left: one whose set
// was in place is cleared; one whose set was going in is undone first
// (whoever looks finds the old set again, as before the export); one still
// being written is cleared. Replaced tables that cannot go back, because
// another file took their names meanwhile, keep the folder: it is named to
// the user once.
void RecoverStaging(const fs::path& stage, const fs::path& folder, std::vector<LeftStaging>* left)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(stage / kDoneFile, ec)) && fs::exists(fs::symlink_status(stage / kSetFile, ec))) {
        const std::optional<std::vector<SetEntry>> set = ReadSet(stage / kSetFile);
        if (!set)
            return;   // tried again next time
        if (!UndoSet(stage, folder, *set)) {
            std::vector<std::string> kept;
            for (const ExchangeFileName& f : ExchangeFileNames())
                for (const std::string& name : NamesLike(stage / kOldFolder, f.name))
                    if (fs::exists(fs::symlink_status(folder / name, ec)))
                        kept.push_back((fs::path(kOldFolder) / name).string());
            NoteLeftStaging(stage, std::move(kept), LeftStaging::Kind::Replaced, left);
            return;   // tried again next time
        }
    }
    ClearStagingOrTell(stage, nullptr, left);
}

// The staging folders of this exchange folder that no export holds any
// longer: put right (RecoverStaging). The caller holds the folder's lock.
void RecoverStagingFolders(const fs::path& folder, std::vector<LeftStaging>* left = nullptr)
{
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (IsStagingName(it->path().filename().string(), kDepartStaging) && it->is_directory(kind)
            && !it->is_symlink(kind))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) {
        FolderLock lock;
        if (LeftStagingFolder(p.string(), lock))
            RecoverStaging(p, folder, left);
    }
}

struct LineRow {
    std::string asig, nivel, curso, nhoras;
    int32_t ngrupos = 0;
};
struct TeacherRow {
    std::string nombre, abrev;
};

// What the engine said of a row that could not be written.
dbf::Result RowFailure(dbf::Cursor& c, const RowWriter& w, const std::string& table)
{
    if (!w.ok())
        return w.Result(table + ": a row could not be written whole");
    return c.LastResult().ok() ? dbf::Result::Fail(table + ": a row could not be written") : c.LastResult();
}

bool SetFloat(dbf::Cursor& c, const char* field, double value)
{
    const dbf::Field f = c.FieldByName(field);
    return f && f.SetAsFloat(value);
}

// Files of `folder` whose names equal `name` but for case, other than `keep`.
void RemoveCaseVariants(const std::string& folder, const std::string& name, const std::string& keep)
{
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string found = it->path().filename().string();
        if (found != keep && dbf::SameName(found, name) && it->is_regular_file(ec))
            doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed)
        fs::remove(p, ec);
}

bool HasFields(dbf::Cursor& c, std::initializer_list<const char*> fields, std::string* missing)
{
    for (const char* f : fields)
        if (!c.FieldByName(f)) {
            *missing = f;
            return false;
        }
    return true;
}

// True when `name` is one of the files of the four tables (any case).
bool IsExchangeFile(const std::string& name)
{
    for (const ExchangeFileName& f : ExchangeFileNames())
        if (dbf::SameName(name, f.name))
            return true;
    return false;
}

// A file of the new set may take the place of a file or a link of its name,
// never of a folder (or anything else that is no file): the export removes
// nothing it did not write.
dbf::Result CheckExchangeNames(Host& h, const fs::path& folder)
{
    for (const ExchangeFileName& f : ExchangeFileNames()) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(folder / f.name, ec);
        if (f.indexed && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st))
            return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.",
                          Utf8ToCp1252((folder / f.name).string()),
                          fs::is_directory(st)
                              ? MessageText(h, "SErrNoArchivoDepart", "Ya hay una carpeta con ese nombre.")
                              : MessageText(h, "SErrNoNormalDepart",
                                            "Ya hay con ese nombre algo que no es un archivo normal (una "
                                            "tubería, un dispositivo o un socket)."));
    }
    return {};
}

// The owner of `what` when a step failed with `error` because `what` is
// another user's file in a folder with the sticky bit (every user may
// write it, nobody may move or remove another's files); nothing otherwise.
std::optional<unsigned> OwnerWhoKeepsIt(const fs::path& folder, const fs::path& what, int error)
{
    struct stat dir {}, file {};
    if ((error != EPERM && error != EACCES) || ::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0
        || ::lstat(what.c_str(), &file) != 0 || file.st_uid == ::geteuid() || dir.st_uid == ::geteuid())
        return std::nullopt;
    return static_cast<unsigned>(file.st_uid);
}

// A user by name, or by number where the system has no name for it.
std::string UserName(unsigned uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return Utf8ToCp1252(found->pw_name);
    return std::to_string(uid);
}

// Puts the set built in `stage` (inside the exchange folder, whose lock the
// caller holds) in place of the folder's, table by table: the set is
// written down first, then for each file the folder's files of its name
// (any case) go into the staging folder and the new one comes in; the set
// file renamed to the done mark is the point after which the new set
// stays. A file comes in only while it is the one written (`set`, taken as
// the export wrote it): one that another program or user put in its place
// fails the export. A step that fails undoes the others: the folder holds
// its old set again. The folder itself, its other files and its owner,
// group and ACLs stay as they are.
dbf::Result Publish(Host& h, const fs::path& stage, const fs::path& folder, const std::vector<SetEntry>& set,
                    std::vector<LeftStaging>* left)
{
    const auto failed = [&](const fs::path& what, int error) {
        std::string why;
        if (error == kNotWritten)
            why = MessageText(h, "SErrCambiadoDepart",
                              "El archivo preparado para ocupar su lugar ya no es el que se escribió "
                              "(otro programa o usuario lo ha cambiado).");
        else if (const std::optional<unsigned> owner = OwnerWhoKeepsIt(folder, what, error))
            why = FormattedMessage(h, "SErrDeOtroUsuarioDepart",
                                   "El archivo es de otro usuario (%s), y en esta carpeta cada usuario solo puede "
                                   "cambiar o quitar sus propios archivos: que lo borre él, o quien administre la "
                                   "carpeta.",
                                   UserName(*owner));
        else
            why = FileCauseText(h, {FileError::Kind::System, error}, true);
        return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.", Utf8ToCp1252(what.string()), why);
    };
    if (const int e = FileStep("write " + (stage / kSetFile).string()); e != 0)
        return failed(folder / DepartExchangeFile(DepartExchangeTable::Depart), e);
    // Readable by whoever may put the folder right, whatever the umask.
    if (FileError why; !AtomicWriteFile((stage / kSetFile).string(), SetText(set), 0644u, why))
        return failed(folder / DepartExchangeFile(DepartExchangeTable::Depart), why.code);
    fs::path what;
    int error = MakeStagingSubfolder((stage / kOldFolder).string(), stage.string());
    if (error != 0)
        what = folder / DepartExchangeFile(DepartExchangeTable::Depart);
    for (const ExchangeFileName& f : ExchangeFileNames()) {
        if (error != 0)
            break;
        for (const std::string& name : NamesLike(folder, f.name))
            if ((error = StepRenameNoReplace((folder / name).string(), (stage / kOldFolder / name).string())) != 0) {
                what = folder / name;
                break;
            }
        for (const SetEntry& e : set) {
            if (error != 0 || e.name != f.name)
                continue;
            if (IdentityOf(stage / e.name) != e.id) {
                error = kNotWritten;
            } else if ((error = StepRenameNoReplace((stage / e.name).string(), (folder / e.name).string())) == 0
                       && IdentityOf(folder / e.name) != e.id) {
                // Put in its place between the look and the move: back
                // where it was put.
                (void)StepRenameNoReplace((folder / e.name).string(), (stage / e.name).string());
                error = kNotWritten;
            }
            if (error != 0)
                what = folder / e.name;
        }
    }
    if (error == 0 && (error = StepRename((stage / kSetFile).string(), (stage / kDoneFile).string())) != 0)
        what = folder / DepartExchangeFile(DepartExchangeTable::Depart);
    if (error != 0) {
        if (UndoSet(stage, folder, set))
            ClearStagingOrTell(stage, &set, left);
        return failed(what, error);
    }
    ClearStagingOrTell(stage, &set, left);   // what is left is cleared at the next start
    return {};
}

// The files of the new set in `stage`, each as the export wrote it.
std::vector<SetEntry> WrittenSet(const fs::path& stage)
{
    std::vector<SetEntry> set;
    for (const ExchangeFileName& f : ExchangeFileNames())
        if (const std::optional<FileIdentity> id = IdentityOf(stage / f.name); f.indexed && id)
            set.push_back({f.name, *id});
    return set;
}

// A failure of the table engine as the user reads it: the program's own
// message, with the engine's reason in the program's language where it has
// one.
dbf::Result EngineFailure(Host& h, const char* key, const char* text, const std::string& subject,
                          const dbf::Result& r)
{
    return Failed(h, key, text, subject, r.code() == dbf::ErrorCode::Other ? std::string() : DbfErrorText(h, r));
}

// A working table that could not be read, or written, in the program's own
// words.
dbf::Result TableUnread(Host& h, const dbf::Cursor& t, const dbf::Result& r)
{
    return EngineFailure(h, "SErrLeerTablaDepart", "No se puede leer la tabla %s.", t.TableName(), r);
}

dbf::Result TableUnwritten(Host& h, const dbf::Cursor& t, const dbf::Result& r)
{
    return EngineFailure(h, "SErrEscribirDepart", "No se ha podido escribir %s.", t.TableName(), r);
}

std::vector<ExchangeFileName> ExchangeFileNames()
{
    std::vector<ExchangeFileName> names;
    for (DepartExchangeTable t : kDepartExchangeTables) {
        names.push_back({Stem(t) + ".dbf", true});
        names.push_back({Stem(t) + ".mdx", !DepartExchangeDefinition(t).indexes.empty()});
    }
    return names;
}

} // namespace

// ---- The tables -------------------------------------------------------------------------

std::string DepartExchangeFile(DepartExchangeTable t) { return Stem(t) + ".dbf"; }

dbf::TableDef DepartExchangeDefinition(DepartExchangeTable t)
{
    dbf::TableDef def;
    auto add = [&](dbf::FieldDef f) { def.fields.push_back(std::move(f)); };
    auto tag = [&](const char* field) { def.indexes.push_back({field, field, false}); };
    switch (t) {
    case DepartExchangeTable::Depart:
        add(CharField("DEPART", 40));
        add(ShortIntField("NDIAS"));
        add(ShortIntField("NHORAS"));
        add(ShortIntField("USARMH"));
        for (int i = 1; i <= MaxPeriods; ++i)
            add(CharField("HORA" + std::to_string(i), 20));
        break;
    case DepartExchangeTable::Profe:
        add(CharField("NOMBRE", 40));
        add(CharField("ABREV", 10));
        add(FloatField("THORAS"));
        add(CharField("DEPART", 40));
        add(CharField("CUAD1", kCuadWidth));
        add(CharField("CUAD2", kCuadWidth));
        tag("NOMBRE");
        tag("ABREV");
        break;
    case DepartExchangeTable::AsigDepart:
        add(CharField("ASIG", 10));
        add(CharField("ASIGTEXT", 100));
        add(CharField("NIVEL", 5));
        add(CharField("CURSO", 3));
        add(ShortIntField("NGRUPOS"));
        add(FloatField("NHORAS"));
        add(ShortIntField("NGRUPOSUSADOS"));
        add(FloatField("THORAS"));
        tag("ASIGTEXT");
        break;
    case DepartExchangeTable::AsigDeProf:
        add(CharField("PROF", 10));
        add(CharField("ASIG", 10));
        add(CharField("ASIGTEXT", 100));
        add(CharField("NIVEL", 5));
        add(CharField("CURSO", 3));
        add(ShortIntField("NGRUPOSPROF"));
        add(FloatField("THORASPROF"));
        add(ShortIntField("NGRUPOSSIN"));
        tag("PROF");
        tag("ASIGTEXT");
        break;
    }
    return def;
}

std::string DepartExchangeFolder(const DataMod& dm) { return dm.DatabaseDepart.folder; }

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (a.empty() || b.empty())
        return false;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

std::string LineDisplayText(Model& m, std::string_view asig, std::string_view level, std::string_view course)
{
    std::string name(asig);
    if (const SubjectName* s = SubjectNameAt(m, FindSubjectName(m, asig, -1)))
        name = std::string(TextOf(s->NOMBRE));
    std::string text = name + " (" + std::string(level) + " - " + std::string(course) + " )";
    if (text.size() > 100)
        text.resize(100);
    return text;
}

std::string DepartExchangeLockPath(const std::string& folder)
{
    return folder.empty() ? std::string() : (FolderPath(folder) / kLockFile).string();
}

namespace {

// Takes the lock of the exchange folder `where` in `lock` (for writing:
// every holder may put right what a stopped export left), waiting up to
// `wait` for another program's export or import there, the wait shown
// through `h`. Where no lock can be had in a folder this user may write,
// the user is told so, once for each folder while the program runs, and
// the caller goes on unlocked.
RecordLock::State LockExchangeFolder(Host& h, const std::string& where, RecordLock& lock,
                                     std::chrono::milliseconds wait)
{
    ShownLockWait shown(h, [&](LockHolder) {
        return FormattedMessage(h, "SEsperaCarpetaDepart",
                                "Esperando a que otro programa termine de exportar o importar en %s . . .",
                                Utf8ToCp1252(where));
    });
    const RecordLock::State state =
        lock.Lock(DepartExchangeLockPath(where), where, RecordLock::Mode::Write, wait, &shown);
    shown.WaitOver();
    if (state == RecordLock::State::None && lock.TellUnlocked())
        h.ShowMessage(FormattedMessage(h, "SSinBloqueoCarpetaDepart",
                                       "No se puede bloquear la carpeta de intercambio %s con el archivo %s: %s. Se "
                                       "exporta e importa sin bloqueo: si otro programa exporta o importa en ella a "
                                       "la vez, la carpeta puede quedar con tablas de las dos exportaciones, y una "
                                       "importación puede leer tablas de exportaciones distintas.",
                                       Utf8ToCp1252(where), Utf8ToCp1252(lock.file()), LockFileCauseText(h, lock)),
                      CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
    return state;
}

// True when `folder` holds a staging folder (the export of another program
// under way, or one a stopped export left).
bool HasStagingFolders(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsStagingName(it->path().filename().string(), kDepartStaging))
            return true;
    return false;
}

} // namespace

dbf::Result ExchangeFolderBusy(Host& h, const std::string& folder)
{
    return Failed(h, "SCarpetaDepartOcupada",
                  "Otro programa está exportando o importando en la carpeta %s. Inténtelo de nuevo cuando termine.",
                  Utf8ToCp1252(folder), "");
}

dbf::Result WriteDepartExchangeTables(Model& m, DataMod& dm, const std::string& department,
                                      std::vector<LeftStaging>* left, std::chrono::milliseconds wait)
{
    Host& h = *m.host;
    dbf::Engine& e = dm.Engine();
    const std::string folder = DepartExchangeFolder(dm);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const int made = ec.value();
    if (!fs::is_directory(folder, ec))
        return Failed(h, "SErrCarpetaDepart", "No se puede crear la carpeta %s.", Utf8ToCp1252(folder),
                      FileCauseText(h, {FileError::Kind::System, made ? made : ENOTDIR}, true));
    const fs::path where = FolderPath(folder);

    // What goes out: the department's active lines and its teachers.
    if (dm.TablaAsigDepart.Active() && !dm.TablaAsigDepart.FlushBuffers())
        return TableUnread(h, dm.TablaAsigDepart, dm.TablaAsigDepart.LastResult());
    std::vector<LineRow> lines;
    {
        dbf::Cursor c(e, dm.TablaAsigDepart.DatabaseName(), dm.TablaAsigDepart.TableName(), "N");
        if (dbf::Result r = c.Open(); !r)
            return TableUnread(h, c, r);
        if (dbf::Result r = FilterToDepartment(c, department); !r)
            return TableUnread(h, c, r);
        for (uint32_t rec : RowSnapshot(c)) {
            if (!c.GotoRecNo(rec))
                continue;
            const dbf::Field marca = c.FieldByName("MARCA");
            if (!marca || !marca.AsBoolean())
                continue;
            lines.push_back({FieldText(c, "ASIG"), FieldText(c, "NIVEL"), FieldText(c, "CURSO"),
                             FieldText(c, "NHORAS"), FieldInteger(c, "NGRUPOS")});
        }
    }
    std::vector<TeacherRow> teachers;
    {
        dbf::Cursor c(e, dm.TablaProf.DatabaseName(), dm.TablaProf.TableName(), "ABREV");
        if (dbf::Result r = c.Open(); !r)
            return TableUnread(h, c, r);
        if (dbf::Result r = FilterToDepartment(c, department); !r)
            return TableUnread(h, c, r);
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                teachers.push_back({FieldText(c, "NOMBRE"), FieldText(c, "ABREV")});
    }

    // The four tables, built aside in a staging folder inside the exchange
    // folder and moved in table by table: the folder itself (its owner,
    // group and ACLs, its other files) is never replaced. What stopped
    // exports left is put right first, and the staging folder is made,
    // while this holds the folder's lock.
    RecordLock live;
    if (LockExchangeFolder(h, where.string(), live, wait) == RecordLock::State::Busy)
        return ExchangeFolderBusy(h, folder);
    RecoverStagingFolders(where, left);
    if (dbf::Result r = CheckExchangeNames(h, where); !r)
        return r;
    const StagingFolder stage(where.string(), kDepartStaging);
    live.Unlock();
    if (stage.path().empty())
        return Failed(h, "SErrEscribirCarpetaDepart", "No se puede escribir en la carpeta %s.", Utf8ToCp1252(folder),
                      FileCauseText(h, {FileError::Kind::System, stage.error()}, true));
    const auto unwritten = [&](DepartExchangeTable t, const dbf::Result& r) {
        return EngineFailure(h, "SErrEscribirDepart", "No se ha podido escribir %s.",
                             Utf8ToCp1252((where / DepartExchangeFile(t)).string()), r);
    };
    const auto build = [&]() -> dbf::Result {
        if (const int error = FileStep("write the tables in " + stage.path()); error != 0)
            return unwritten(DepartExchangeTable::Depart, dbf::Result::Fail(std::strerror(error)));
        for (DepartExchangeTable t : kDepartExchangeTables)
            if (dbf::Result r = e.CreateTable(stage.path(), DepartExchangeFile(t), DepartExchangeDefinition(t)); !r)
                return unwritten(t, r);
        auto open = [&](DepartExchangeTable t, dbf::Cursor& c) {
            c.SetDatabaseName(stage.path());
            c.SetTableName(DepartExchangeFile(t));
            return c.Open();
        };
        {
            dbf::Cursor c(e);
            if (dbf::Result r = open(DepartExchangeTable::Depart, c); !r)
                return unwritten(DepartExchangeTable::Depart, r);
            RowWriter w(c);
            w.Append();
            w.Text("DEPART", department);
            w.Number("NDIAS", m.Days);
            w.Number("NHORAS", m.Periods);
            w.Number("USARMH", m.MediasHoras ? 1 : 0);
            for (int i = 1; i <= MaxPeriods; ++i)
                w.Text("HORA" + std::to_string(i), TextOf(m.PeriodTexts[0][2 * (i - 1)].secondLabel));
            if (!w.Post() || !w.ok())
                return unwritten(DepartExchangeTable::Depart, RowFailure(c, w, "Depart"));
        }
        {
            dbf::Cursor c(e);
            if (dbf::Result r = open(DepartExchangeTable::AsigDepart, c); !r)
                return unwritten(DepartExchangeTable::AsigDepart, r);
            for (const LineRow& l : lines) {
                RowWriter w(c);
                w.Append();
                w.Text("ASIG", l.asig);
                w.Text("NIVEL", l.nivel);
                w.Text("CURSO", l.curso);
                w.Text("ASIGTEXT", LineDisplayText(m, FieldText(c, "ASIG"), FieldText(c, "NIVEL"), FieldText(c, "CURSO")));
                w.Number("NGRUPOS", l.ngrupos);
                const double hours = ParseDuration(l.nhoras) * 0.5;
                const bool numbers = SetFloat(c, "NHORAS", hours) &&
                                     SetFloat(c, "THORAS", FieldInteger(c, "NGRUPOS") * hours);
                w.Number("NGRUPOSUSADOS", 0);
                if (!numbers || !w.Post() || !w.ok())
                    return unwritten(DepartExchangeTable::AsigDepart, RowFailure(c, w, "asigdepart"));
            }
        }
        {
            dbf::Cursor profe(e), pairs(e);
            if (dbf::Result r = open(DepartExchangeTable::Profe, profe); !r)
                return unwritten(DepartExchangeTable::Profe, r);
            if (dbf::Result r = open(DepartExchangeTable::AsigDeProf, pairs); !r)
                return unwritten(DepartExchangeTable::AsigDeProf, r);
            for (const TeacherRow& t : teachers) {
                RowWriter w(profe);
                w.Append();
                w.Text("NOMBRE", t.nombre);
                w.Text("ABREV", t.abrev);
                w.Text("DEPART", department);
                w.Text("CUAD1", std::string(kCuadWidth, '.'));
                if (!SetFloat(profe, "THORAS", 0) || !w.Post() || !w.ok())
                    return unwritten(DepartExchangeTable::Profe, RowFailure(profe, w, "Profe"));
                for (const LineRow& l : lines) {
                    RowWriter p(pairs);
                    p.Append();
                    p.Text("PROF", t.abrev);
                    p.Text("ASIG", l.asig);
                    p.Text("NIVEL", l.nivel);
                    p.Text("CURSO", l.curso);
                    p.Text("ASIGTEXT",
                           LineDisplayText(m, FieldText(pairs, "ASIG"), FieldText(pairs, "NIVEL"), FieldText(pairs, "CURSO")));
                    p.Number("NGRUPOSPROF", 0);
                    p.Number("NGRUPOSSIN", 0);
                    if (!SetFloat(pairs, "THORASPROF", 0) || !p.Post() || !p.ok())
                        return unwritten(DepartExchangeTable::AsigDeProf, RowFailure(pairs, p, "AsigDeProf"));
                }
            }
        }
        // Production indexes, for the program on the other side.
        for (DepartExchangeTable t : kDepartExchangeTables) {
            const dbf::TableDef def = DepartExchangeDefinition(t);
            if (def.indexes.empty())
                continue;
            const std::string table = (fs::path(stage.path()) / DepartExchangeFile(t)).string();
            const std::string index = (fs::path(stage.path()) / (Stem(t) + ".mdx")).string();
            if (dbf::Result r = dbf::WriteProductionIndex(table, index, def.indexes); !r)
                return unwritten(t, r);
        }
        return {};
    };
    if (dbf::Result r = build(); !r) {
        ClearStagingOrTell(stage.path(), nullptr, left);
        return r;
    }
    const std::vector<SetEntry> written = WrittenSet(stage.path());

    // In place: whoever looks finds the old set or the new one, and a stop
    // halfway is undone at the next start, import or export.
    if (LockExchangeFolder(h, where.string(), live, wait) == RecordLock::State::Busy) {
        ClearStaging(stage.path());
        return ExchangeFolderBusy(h, folder);
    }
    return Publish(h, stage.path(), where, written, left);
}

void RecoverDepartExchangeFolder(const std::string& folder)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return;
    // Nothing to put right, nothing locked (nor a lock file made). Not
    // waited for: an export or import that holds the folder now puts it
    // right itself, and so does the next one.
    const fs::path where = FolderPath(folder);
    if (!HasStagingFolders(where))
        return;
    RecordLock live;
    if (live.Lock(DepartExchangeLockPath(folder), where.string(), RecordLock::Mode::Write, std::chrono::milliseconds(0))
        == RecordLock::State::Busy)
        return;
    RecoverStagingFolders(where);
}

HeldDepartExchangeFolder::HeldDepartExchangeFolder(std::string folder, Host& host, std::chrono::milliseconds wait)
    : folder_(std::move(folder))
{
    std::error_code ec;
    if (folder_.empty())
        return;
    fs::create_directories(folder_, ec);
    if (LockExchangeFolder(host, folder_, lock_, wait) == RecordLock::State::Busy) {
        busy_ = true;
        return;
    }
    if (fs::is_directory(folder_, ec))
        RecoverStagingFolders(FolderPath(folder_), &left_);
}

FolderCopy CopyIntoDepartExchangeFolder(const std::string& from, const HeldDepartExchangeFolder& held)
{
    return CopyFolderFiles(from, held.folder(), true, false);
}

std::string LeftStagingText(Host& h, const std::vector<LeftStaging>& left)
{
    std::string text;
    for (const LeftStaging& l : left) {
        std::string files;
        for (const std::string& f : l.files)
            files += (files.empty() ? "" : ", ") + Utf8ToCp1252(f);
        text += (text.empty() ? "" : "\n");
        if (l.kind == LeftStaging::Kind::Replaced)
            text += FormattedMessage(h, "SDepartCarpetaAnteriores",
                                     "La carpeta %s, en la que una exportación que no terminó dejó las tablas que "
                                     "iba a sustituir, guarda algunas (%s) que no han vuelto a su sitio porque otro "
                                     "archivo ocupa ya su nombre, y se deja como está. Bórrela cuando ya no las "
                                     "necesite.",
                                     Utf8ToCp1252(l.folder), files);
        else
            text += FormattedMessage(h, "SDepartCarpetaQueda",
                                     "La carpeta %s, en la que el programa preparó las tablas de intercambio, tiene "
                                     "archivos que no escribió él (%s) y se deja como está. Bórrela cuando ya no los "
                                     "necesite.",
                                     Utf8ToCp1252(l.folder), files);
    }
    return text;
}

// ---- Copies ----------------------------------------------------------------------------------

std::string FileInFolderNoCase(const std::string& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = fs::path(folder) / std::string(name);
    if (fs::exists(exact, ec))
        return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (dbf::SameName(it->path().filename().string(), name))
            return it->path().string();
    return {};
}

FolderCopy CopyFolderFiles(const std::string& from, const std::string& to, bool tablesOnly, bool lowerCase)
{
    FolderCopy out;
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(from, ec);
    if (ec) {
        out.failures.push_back(Utf8ToCp1252(from) + ": " + ec.message());
        return out;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(e))
            continue;
        const std::string ext = LowerAscii(it->path().extension().string());
        if (tablesOnly && ext != ".dbf" && ext != ".mdx")
            continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& source : files) {
        const std::string lower = LowerAscii(source.filename().string());
        std::string target = (fs::path(to) / lower).string();
        if (!lowerCase)
            if (std::string existing = FileInFolderNoCase(to, lower); !existing.empty())
                target = existing;
        if (dbf::Result r = dbf::CopyFileBytes(target, source.string()); !r) {
            const std::string why = !r.detail().empty() ? r.detail() : r.message();
            out.failures.push_back(Utf8ToCp1252(source.filename().string()) + ": " + why);
            continue;
        }
        if (lowerCase)
            RemoveCaseVariants(to, lower, lower);
        ++out.copied;
    }
    return out;
}

// ---- The import --------------------------------------------------------------------------------

namespace {

struct Assignment {
    std::string prof, asig, nivel, curso;
    int32_t groups = 0;
};
struct Grid {
    std::string abrev, depart, cuad1, cuad2;
};

dbf::Result OpenExchange(Host& h, const std::string& folder, DepartExchangeTable t, dbf::Cursor& c)
{
    const std::string file = DepartExchangeFile(t);
    if (FileInFolderNoCase(folder, file).empty())
        return Failed(h, "SErrFaltaTablaDepart", "Falta la tabla %s en la carpeta de intercambio.", file, "");
    c.SetDatabaseName(folder);
    c.SetTableName(file);
    if (dbf::Result r = c.Open(); !r)
        return EngineFailure(h, "SErrLeerTablaDepart", "No se puede leer la tabla %s.", file, r);
    return {};
}

} // namespace

dbf::Result ReadDepartExchangeTables(Model& m, DataMod& dm, const std::string& department,
                                     std::span<int32_t> numbers, DepartImport* out,
                                     const HeldDepartExchangeFolder& held)
{
    Host& h = *m.host;
    dbf::Engine& e = dm.Engine();
    DepartImport result;
    std::string missing;

    // Both tables whole first, as one set: no export puts another in place
    // while the folder is held.
    std::vector<Assignment> assignments;
    {
        dbf::Cursor c(e);
        if (dbf::Result r = OpenExchange(h, held.folder(), DepartExchangeTable::AsigDeProf, c); !r)
            return r;
        if (!HasFields(c, {"PROF", "ASIG", "NIVEL", "CURSO", "NGRUPOSPROF"}, &missing))
            return Failed(h, "SErrCampoDepart", "A la tabla %s le falta un campo:", "AsigDeProf", missing);
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                assignments.push_back({FieldText(c, "PROF"), FieldText(c, "ASIG"), FieldText(c, "NIVEL"),
                                       FieldText(c, "CURSO"), FieldInteger(c, "NGRUPOSPROF")});
    }
    std::vector<Grid> grids;
    {
        dbf::Cursor c(e);
        if (dbf::Result r = OpenExchange(h, held.folder(), DepartExchangeTable::Profe, c); !r)
            return r;
        if (!HasFields(c, {"ABREV", "DEPART", "CUAD1"}, &missing))
            return Failed(h, "SErrCampoDepart", "A la tabla %s le falta un campo:", "Profe", missing);
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                grids.push_back({FieldText(c, "ABREV"), FieldText(c, "DEPART"), FieldText(c, "CUAD1"),
                                 FieldText(c, "CUAD2")});
    }

    // The teachers' shares of the department's active lines.
    if (dm.TablaAsigDepart.Active() && !dm.TablaAsigDepart.FlushBuffers())
        return TableUnwritten(h, dm.TablaAsigDepart, dm.TablaAsigDepart.LastResult());
    {
        dbf::Cursor lines(e, dm.TablaAsigDepart.DatabaseName(), dm.TablaAsigDepart.TableName(), "N");
        if (dbf::Result r = lines.Open(); !r)
            return TableUnread(h, lines, r);
        if (dbf::Result r = FilterToDepartment(lines, department); !r)
            return TableUnread(h, lines, r);
        const std::vector<uint32_t> rows = RowSnapshot(lines);
        for (const Assignment& a : assignments) {
            if (a.prof.empty() || a.groups <= 0)
                continue;
            for (uint32_t rec : rows) {
                if (!lines.GotoRecNo(rec))
                    continue;
                const dbf::Field marca = lines.FieldByName("MARCA");
                if (!marca || !marca.AsBoolean() || FieldText(lines, "DEPART") != department ||
                    FieldText(lines, "ASIG") != a.asig || FieldText(lines, "NIVEL") != a.nivel ||
                    FieldText(lines, "CURSO") != a.curso)
                    continue;
                ++result.matches;
                int slot = -1;
                bool empty = false;
                for (int i = 1; i <= 10 && slot < 0; ++i)
                    if (FieldText(lines, "PR" + std::to_string(i)) == a.prof)
                        slot = i;
                for (int i = 1; i <= 10 && slot < 0; ++i)
                    if (FieldText(lines, "PR" + std::to_string(i)).empty()) {
                        slot = i;
                        empty = true;
                    }
                if (slot < 0)
                    continue; // every slot holds another teacher: the next line
                RowWriter w(lines);
                w.Edit();
                if (empty)
                    w.Text("PR" + std::to_string(slot), a.prof);
                w.Text("NGR" + std::to_string(slot), std::to_string(std::min(a.groups, 99)));
                if (!w.Post() || !w.ok()) {
                    lines.Cancel();
                    return TableUnwritten(h, lines, w.Result("the department line could not be stored"));
                }
                ReadAsigDepartRecord(m, lines, FieldInteger(lines, "ID"), numbers);
                m.DataModified = 1;
                dm.EditsPendingCheck = 1;
                dm.EditsPendingRebuild = 1;
                ++result.assignments;
                break;
            }
        }
    }

    // The teachers' grids, in prof.dbf and in the model.
    {
        ScopedFlag loading(dm.BulkLoad);
        dbf::Cursor prof(e, dm.TablaProf.DatabaseName(), dm.TablaProf.TableName(), "ABREV");
        if (dbf::Result r = prof.Open(); !r)
            return TableUnread(h, prof, r);
        const int32_t cells = std::clamp(m.Days * m.Periods * 2, 0, GridCells);
        for (const Grid& g : grids) {
            if (g.depart != department || g.abrev.empty() || !prof.FindKey(g.abrev))
                continue;
            ++result.matches;
            RowWriter w(prof);
            w.Edit();
            w.Text("CUAD1", g.cuad1);
            w.Text("CUAD2", g.cuad2);
            if (!w.Post() || !w.ok()) {
                prof.Cancel();
                return TableUnwritten(h, prof, w.Result("the teacher's grid could not be stored"));
            }
            ++result.grids;
            const int32_t t = FindResourceByName(m, m.Teachers, FieldText(prof, "ABREV"), -1);
            Resource* r = IsRealIndex(t) ? m.Teachers.At(t) : nullptr;
            if (!r)
                continue;
            std::fill(r->grid.begin(), r->grid.begin() + cells, '.');
            for (int32_t i = 0; i < std::min(cells, kCuadWidth) && i < static_cast<int32_t>(g.cuad1.size()); ++i)
                r->grid[static_cast<size_t>(i)] = g.cuad1[static_cast<size_t>(i)];
            for (int32_t i = kCuadWidth; i < cells && i - kCuadWidth < static_cast<int32_t>(g.cuad2.size()); ++i)
                r->grid[static_cast<size_t>(i)] = g.cuad2[static_cast<size_t>(i - kCuadWidth)];
            m.DataModified = 1;
            dm.EditsPendingCheck = 1;
            dm.EditsPendingRebuild = 1;
        }
    }
    if (out)
        *out = result;
    return {};
}

} // namespace zw
