#pragma once

// The department exchange with the department-planning program ZentasDep:
// four dBase tables in the exchange folder <start folder>/Departamentos
// (alias ZentasDepart), one department at a time.
//
//   Depart      the department and its week (one row)
//   Profe       its teachers, with their availability grids CUAD1/CUAD2
//   asigdepart  its active lines
//   AsigDeProf  every pair of a teacher and an active line, where ZentasDep
//               says how many of the line's groups the teacher takes
//
// Two field names are longer than ten characters (NGRUPOSUSADOS,
// NGRUPOSPROF), so the tables are written at dBase level 7; each table with
// index tags gets its production index (.mdx) beside it.
//
// The export builds the four tables in a hidden staging folder inside the
// exchange folder (its name carries the program's mark, platform/staging.h;
// only its maker may write in it, so that nobody else can put a file into
// a set between two steps) and, when all four were written whole, moves
// them in table by table: it writes down the new set, moves the folder's
// files of each table's name (any case) into the staging folder and the
// new one in, and marks the set as in place. A step that fails undoes the
// others, and a stopped export is undone the next time the folder is put
// right by its maker (RecoverDepartExchangeFolder, run at start, before an
// import copies tables in and before an export): the folder holds its old
// set or the new one, never a mix, and nothing of a failed or stopped
// export stays; another user's export puts its own set in whole over what
// a stopped one left. A staged file is moved in only while it is the one
// the export wrote. A staging folder that must stay (it holds files the
// program did not write, or tables a stopped export replaced whose names
// other files have taken since) is named to the user once. Exports, their
// recovery and the readers of the folder (the import's copy and reading,
// the export's copy out) take turns through the folder's lock, each wait
// bounded and shown: a record lock on a file of the program's own in the
// folder (DepartExchangeLockPath), which a network file system passes to
// its server; where none can be had the user is told once and the work
// goes on unlocked. An export holds its staging folder's lock while it
// writes, and only a folder nobody holds is taken for left over.
// The exchange folder itself is never replaced: its owner, group and ACLs
// and the files other programs keep or create in it meanwhile stay as they
// are. The export removes nothing it did not write: a folder in the place of
// a table's file stops it, and so does another user's table in a folder
// where each user may change only his own files (the sticky bit), which
// the message says. The copies to and from the folder the user chooses
// are written to a temporary file and renamed, each failure is reported,
// and the exchange folder itself is refused as either end.
// Failures are told in the program's own words.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "platform/record_lock.h"

namespace zw {

class DataMod;
class Host;

enum class DepartExchangeTable { Depart, Profe, AsigDepart, AsigDeProf };
inline constexpr DepartExchangeTable kDepartExchangeTables[] = {
    DepartExchangeTable::Depart, DepartExchangeTable::Profe, DepartExchangeTable::AsigDepart,
    DepartExchangeTable::AsigDeProf};

// The file of a table as the export names it ("Depart.dbf", "Profe.dbf",
// "asigdepart.dbf", "AsigDeProf.dbf").
std::string DepartExchangeFile(DepartExchangeTable t);
dbf::TableDef DepartExchangeDefinition(DepartExchangeTable t);

// The exchange folder (<start folder>/Departamentos).
std::string DepartExchangeFolder(const DataMod& dm);
// The file of the lock of the exchange folder `folder` ("" for none): a
// hidden file of the program's own marked name in it.
std::string DepartExchangeLockPath(const std::string& folder);
// True when the two paths name one folder (also through links).
bool SameFolder(const std::string& a, const std::string& b);

// The display text of a line: the subject's name (its abbreviation when no
// subject name has it) and " (level - course )", at most 100 characters.
std::string LineDisplayText(Model& m, std::string_view asig, std::string_view level, std::string_view course);

// A staging folder that an export left because it holds files the program
// may not remove: they stay, and so does the folder. Each is named to the
// user once (the folder is marked as told); later clearings keep trying.
struct LeftStaging {
    enum class Kind {
        NotWritten,   // files the program did not write
        Replaced,     // tables a stopped export replaced, which cannot go back
                      // because other files took their names since
    };
    std::string folder;
    std::vector<std::string> files;   // within the folder
    Kind kind = Kind::NotWritten;
};
// The notice of such folders (Windows-1252).
std::string LeftStagingText(Host& h, const std::vector<LeftStaging>& left);

// Re-creates the four tables in the exchange folder (made when missing) for
// `department`: its active lines, in the N order of AsigDepart.DBF, and its
// teachers in abbreviation order, from prof.dbf. The pending edit of
// TablaAsigDepart is stored first. On failure the tables in the folder stay
// as they were. `left` gets the staging folders, its own or earlier ones,
// that stay for files the program did not write and were not told yet.
// Each wait for another program's export or import there lasts up to
// `wait`, shown through the model's host; a program that keeps the folder
// for the whole wait ends the export (ExchangeFolderBusy).
dbf::Result WriteDepartExchangeTables(Model& m, DataMod& dm, const std::string& department,
                                      std::vector<LeftStaging>* left = nullptr,
                                      std::chrono::milliseconds wait = kFileSetLockWait);

// The failure of an export or import that another program kept out of the
// exchange folder `folder` for the whole wait.
dbf::Result ExchangeFolderBusy(Host& h, const std::string& folder);

// Puts right what exports that were stopped left in the exchange folder
// (see above); staging folders another export holds are left alone, and so
// is the folder while another export or import holds it (no wait).
void RecoverDepartExchangeFolder(const std::string& folder);

// A copy of the files of one folder into another.
struct FolderCopy {
    int copied = 0;
    std::vector<std::string> failures; // "name: reason", Windows-1252
};
// Every ordinary file (not hidden) of `from`, or only its .dbf and .mdx files
// (`tablesOnly`, any case), into `to`. `lowerCase`: each file is written
// under its name in lower case, and files of `to` whose names differ from it
// only in case are removed once it is in place; otherwise a file of `to`
// whose name differs only in case is replaced under its own name and a new
// one takes the lower-case name. Each file is written to a temporary file and
// renamed over its target.
FolderCopy CopyFolderFiles(const std::string& from, const std::string& to, bool tablesOnly, bool lowerCase);

// The exchange folder held by a reader: made when missing, what stopped
// exports left put right, and locked, so that no export puts a set in place
// while the object lives: whatever reads the folder meanwhile (the import's
// copy and its reading, the export's copy to the folder the user chose)
// finds one whole set. Held for the reading only, never while a person is
// asked something. The wait for another program's export or import lasts up
// to `wait`, shown through `host`; busy() when it kept the folder all
// along, and nothing may then be read.
class HeldDepartExchangeFolder {
public:
    explicit HeldDepartExchangeFolder(std::string folder, Host& host = Host::Null(),
                                      std::chrono::milliseconds wait = kFileSetLockWait);
    HeldDepartExchangeFolder(const HeldDepartExchangeFolder&) = delete;
    HeldDepartExchangeFolder& operator=(const HeldDepartExchangeFolder&) = delete;
    const std::string& folder() const { return folder_; }
    bool busy() const { return busy_; }
    // The staging folders that stay for files the program did not write,
    // found as the folder was put right, not told yet (LeftStaging).
    const std::vector<LeftStaging>& left() const { return left_; }

private:
    std::string folder_;
    RecordLock lock_;
    bool busy_ = false;
    std::vector<LeftStaging> left_;
};

// The import's copy: the .dbf and .mdx files of `from` copied into the held
// exchange folder (CopyFolderFiles).
FolderCopy CopyIntoDepartExchangeFolder(const std::string& from, const HeldDepartExchangeFolder& held);

// The file `name` (any case) in `folder`, or "".
std::string FileInFolderNoCase(const std::string& folder, std::string_view name);

struct DepartImport {
    int matches = 0;          // lines visited and teachers found
    int assignments = 0;      // teacher slots written
    int grids = 0;            // teacher grids taken
};

// Reads the exchange tables AsigDeProf and Profe of the held exchange
// folder for `department`: the teachers' group counts into the PR/NGR slots
// of its active lines in AsigDepart.DBF (each changed line read into its
// slot), and the teachers' grids into prof.dbf and the model. Both tables
// are read whole before anything changes: a missing or damaged table, or one
// without the fields read, fails with nothing changed.
dbf::Result ReadDepartExchangeTables(Model& m, DataMod& dm, const std::string& department,
                                     std::span<int32_t> numbers, DepartImport* out,
                                     const HeldDepartExchangeFolder& held);

} // namespace zw
