#pragma once

// The data file (*.dat): a one-line text header with the magic word, the
// format letter and thirty integers, then the images of the model's records
// in a fixed order (model/record_io.h). The same format serves the numbered
// saved states, the backup copy and the copies of the online store.
//
// Writing builds the whole image in memory and replaces the old file only
// when every byte was written (platform/files.h AtomicWriteFile). Reading
// takes the whole file into memory and checks the header and the extent of
// every section before the model is emptied: a refused file leaves the data
// set in memory as it was. Every index, link, cell and time frame read from a
// file is checked before it is used.
//
// What the data file needs of the main window (its settings file, the
// recent-files list, the caption, the progress meter) and of the working
// tables (the two pick lists) reaches it through `DataFileServices`, so that
// the model depends on neither.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "platform/file_sets.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/data_set_lock.h"

namespace zw {

// What reading and writing a data file asks of the rest of the program. The
// default does nothing (and keeps the department pick list non-empty).
class DataFileServices {
public:
    virtual ~DataFileServices() = default;

    // Takes the settings file beside the current data file: by Leer once the
    // file it reads was accepted and has become the current data file, so
    // that a refused file changes nothing. `image` holds its bytes, read
    // together with the data file (nothing when there is none).
    virtual void LoadDataFileSettings(const std::optional<std::string>& /*image*/) {}
    // The settings file that goes with the data file `dataFile` and is
    // written with it (its path, found whatever its case); empty when no
    // settings file goes with it.
    virtual std::string SettingsFileOf(const std::string& /*dataFile*/) { return {}; }
    // The bytes a save writes into that settings file: the settings as they
    // stand.
    virtual std::string SettingsFileImage() { return {}; }
    // The file steps the data set's files are written with.
    virtual FileOps& Files() { return FileOps::System(); }
    // How long a save or a read waits for another program's save or read
    // of the same data set (LockDataSet).
    virtual std::chrono::milliseconds LockWait() { return kFileSetLockWait; }
    // The part of what SettingsFileImage holds that belongs to the
    // data set (the week and the texts of its periods), compared with what
    // was last read or written to say whether the data set is modified;
    // empty when no settings file goes with the data file.
    virtual std::string DataSetSettingsImage() { return {}; }
    // The data file being read becomes the current data file.
    virtual void SetCurrentDataFile(const std::string& /*path*/) {}
    // The current data file; empty when there is none. Only a save to it
    // clears DataModified and SolutionModified.
    virtual std::string CurrentDataFile() { return {}; }
    // Refreshes the recent-files list from the current data file.
    virtual void UpdateRecentFiles() {}
    // Sets the main window's caption.
    virtual void UpdateCaption() {}
    // After a successful read: the data folder becomes the current data
    // file's folder and the automatic-reorganisation menu item shows its
    // setting.
    virtual void DataFileLoaded() {}
    // The progress meter of the main window, 0..100.
    virtual void SetMeter(int /*percent*/) {}

    // The departments pick list: adds `department` (Windows-1252) unless a
    // row already holds it.
    virtual void AddDepartment(std::string_view /*department*/) {}
    // True when the departments pick list holds no row.
    virtual bool DepartmentsEmpty() { return false; }
    // The cell-text pick list: adds `line` (Windows-1252) unless a row
    // already holds it.
    virtual void AddCellTextLine(std::string_view /*line*/) {}

    static DataFileServices& Null();
};

// The magic word of the current format; its 9th character is the letter.
inline constexpr char DataFileMagic[] = "ZENTAS-VS.00E";
inline constexpr char CurrentFormatLetter = 'S';
inline constexpr char OldestFormatLetter = '2';
// Letters from this one on are read by ReadDataFileCurrent.
inline constexpr char FirstSectionedLetter = 'H';
inline constexpr int HeaderIntegers = 30;
inline constexpr int OlderHeaderIntegers = 15;
// The notes companion: its extension, the bytes skipped at its start and
// the size of its records.
inline constexpr const char* NotesCompanionExtension = ".ZOM";
inline constexpr size_t NotesCompanionSkip = 14;
inline constexpr size_t NotesCompanionRecord = 316;

// The positions of the current header's integers (0-based).
enum DataHeaderField : int {
    HDays, HPeriods, HSubjectNames, HGroups, HTeachers, HRooms, HSubjectAssignments,
    HSubjectTeacherRows, HLastSession, HCellTexts, HBreak1, HBreak2, HBreak3, HBreak4,
    HBreak5, HBreak6, HMaxHorasDia, HMinHorasDia, HMediasHoras, HSesionesMitadHora, HPrGrAs,
    HProfIndet, HAulaIndet, HConexFlex, HMacrosPref, HNoNuevos, HDepartmentLines, HAulasAlter,
    HUsarBandas, HUsarNombresAsig,
};

// A scanned header. Older letters ('2' to 'G') carry 15 integers, which are
// placed at their current positions (breaks unpacked, options 0).
struct DataFileHeader {
    std::string magic;                       // as the file holds it
    char letter = 0;                         // the 9th character, ASCII letters upper-cased
    std::array<int32_t, HeaderIntegers> values = {};
    size_t body = 0;                         // offset of the first byte after the header
};

enum class HeaderCheck {
    Accepted,
    Incompatible,     // not a data file, a letter outside '2'..'S', a damaged header or section
    TooLarge,         // a count, the days or the periods beyond the model's capacity
};

// The sections of a data file, in their order, for the messages of a file
// that ends too early.
enum class DataFileSection {
    Header, SubjectNames, Groups, Teachers, Rooms, SubjectAssignments, SubjectTeacherRows, DepartmentLines,
    ConnectionHeaders, ConnectionGrids, DataComment, Sessions, SolutionComment, CellTexts,
    OlderSections,    // the sections of a file of the letters '2' to 'G', taken together
};

// Why a data file was refused.
struct DataFileProblem {
    enum class Kind {
        None,
        NotDataFile,      // the magic word is not that of a data file
        UnknownLetter,    // a format letter outside '2'..'S'
        DamagedHeader,    // the header's integers cannot be read
        BadCount,         // a negative count, no days or no periods (`field`, `value`)
        TooMany,          // a count beyond the model's capacity (`field`, `value`, `limit`)
        ShortFile,        // the file ends inside `section`
        BadConnection,    // connection `value`'s stored grid is larger than a grid can be
        NotRegular,       // not a regular file (a folder, a device, a pipe)
        TooLarge,         // larger than the largest data file (`limit` bytes)
        CannotOpen,       // the file cannot be opened or read (`code`, an errno; `file`, why)
        MidSave,          // an interrupted save of the data set cannot be finished now and what it
                          // committed cannot be read (`midway` names its files; `code`, why)
    };
    Kind kind = Kind::None;
    DataHeaderField field = HDays;
    int64_t value = 0;
    int64_t limit = 0;
    DataFileSection section = DataFileSection::Header;
    char letter = 0;
    int code = 0;
    FileError file;
    std::vector<std::string> midway;
};

// Scans the header of `bytes` and checks it against the limits; `problem`
// (when given) says why a header was refused.
HeaderCheck ScanDataFileHeader(std::string_view bytes, DataFileHeader& header, DataFileProblem* problem = nullptr);

// The largest file the readers accept: every table at its capacity, every
// connection grid at its largest.
size_t MaxDataFileSize();

// The size of a data file as its own header and connection headers give
// it, from its first bytes, for a reader that takes the file piece by
// piece (a member of an archive) and must not take more than the file is:
//   More     `head` is too short to tell: read up to `bytes` and ask again
//            (`whole`: `head` is all there is, and the answer is final);
//   Size     the file holds from `bytes` to `most` bytes (the notes at its
//            end may be short in older letters): anything past `most` is
//            no part of it;
//   Refused  `head` does not start a data file the readers take.
struct DataFileExtent {
    enum class Kind { More, Size, Refused };
    Kind kind = Kind::Refused;
    size_t bytes = 0;
    size_t most = 0;
};
DataFileExtent DataFileExtentOf(std::string_view head, bool whole);

// The message that a data file was refused: what was wrong, naming the file
// (`path`, UTF-8). Capacity refusals keep "Este archivo no cabe en la
// memoria."; a file that is not a data file "Archivo incompatible.".
std::string DataFileRefusalText(Host& host, const std::string& path, const DataFileProblem& problem);

// The cause of a failed read or write of a file, as the messages say it (in
// the program's language, never the system's English).
std::string FileCauseText(Host& host, const FileError& error, bool writing);

// ---- Writing ---------------------------------------------------------------------

// What an image is made for: the file itself, or the comparison that says
// whether the data set is modified (the connection cells without where
// their sessions stand, which follows the sessions).
enum class DataImageUse { File, Comparison };

// The bytes of the data file of the model in the current format. Recounts
// CellTextCount; changes nothing else in the model. Every record is written
// as it is held, so that a data set read and saved unchanged is written back
// byte for byte.
std::string DataFileImage(Model& m, DataImageUse use = DataImageUse::File);

// ---- A save and a read of one data set take turns ---------------------------------
//
// A school's files are shared: two programs (two computers on one folder, or
// the program started twice) may save or read them at once. Every save of a
// data set (its data file and the settings file beside it) holds the data
// set's lock for writing from its first step to its last, and every read
// holds it for reading (platform/folder_lock.h DataSetLock): a save waits
// for the other's save or read, a read for the other's save, each up to
// DataFileServices::LockWait, the wait shown through the host (the busy
// cursor and a line that says what the other program is doing), and then
// says so (FileError::Kind::BusyWriting, BusyReading).

// Locks the data set whose data file is `dataFile` in `lock` for `mode`,
// waiting up to `wait` for another program, the wait shown through `host`.
// Busy when another program held it for the whole wait (nothing is then
// held; BusyError says what it was doing); None where no lock can be taken
// (the caller goes on unlocked): in a folder this user may write, the user
// is told so, once for each data set while the program runs.
DataSetLock::State LockDataSet(Host& host, const std::string& dataFile, DataSetLock::Mode mode,
                               std::chrono::milliseconds wait, DataSetLock& lock);
// The same with the model's host and DataFileServices::LockWait.
DataSetLock::State LockDataSet(Model& m, const std::string& dataFile, DataSetLock::Mode mode, DataSetLock& lock);
// Why `lock` could not be taken (after None), as the notice says it: what
// stands in the lock file's place (a link, a folder, a pipe, a socket, a
// device), or the cause of the failure.
std::string LockFileCauseText(Host& host, const RecordLock& lock);
// Why a lock was not had (after Busy): what the other program was doing.
FileError BusyError(const DataSetLock& lock);

// Tells the user, through `host`, what settling the files of the data set
// of `dataFile` met (a stopped save undone or left for a temporary that is
// gone, another user's list that is never applied), each once while the
// program runs. Called once the data set's lock is let go.
void TellFileSetNotes(Host& host, const std::string& dataFile, const std::vector<FileSetNote>& notes);

// Writes the data set to `path`: the data file in the current format and
// the settings file that goes with it (DataFileServices::SettingsFileOf), both
// replaced together or neither (platform/files.h ReplaceFileSet). A file
// named "anonimo.dat" (any case) asks first; so does a save that would
// replace what another program saved of the files since this one read or
// wrote them (see below). 1 when written; 0 when the user declined (nothing
// is shown, nothing changes) or the save failed (shown with its cause,
// naming the file that failed; the data set stays modified). On success
// the sessions lose the search's flag and the recent files are refreshed; a
// save to the current data file also clears DataModified and
// SolutionModified and notes the data set as saved (a saved state, the
// backup copy or another copy does not: the data file itself still lacks
// the changes).
int SaveDataFile(Model& m, const std::string& path);

// Writes the data set's files (the data file and its settings file) to
// `path` as SaveDataFile does, and changes nothing else: no flag, no
// message, no recent file. `failedPath` names the file a failure concerned;
// `notes` (when given) gets what settling what an earlier save left met
// (TellFileSetNotes). Where the files are those this program read or wrote
// and another program saved them since, nothing is written
// (FileError::Kind::ChangedSince): only SaveDataFile asks.
bool WriteDataSetFiles(Model& m, const std::string& path, FileError& error, std::string& failedPath,
                       std::vector<FileSetNote>* notes = nullptr);

// ---- Another program's save of the same files ------------------------------------
//
// Two programs may have one school open, two users of a group on two
// computers: a save never replaces unasked what another program saved after
// this one read the school. The program remembers what it read or last
// wrote of the data file and the settings file beside it (Model::FilesSeen:
// whether each was there, its size and a digest of its bytes). A save that
// is about to replace those files looks at them holding the data set's lock
// for writing, once what an interrupted save left is settled (a save
// another program committed is its save too): where one changed since (its
// bytes; a file removed or made counts, a file only touched does not), the
// lock is let go and the user is asked whether to replace that save with
// this one; then the lock is taken again and the files looked at again,
// since a third save may have come meanwhile. A write to another file (a
// saved state, the backup copy, a copy for the store, "Salvar como" to
// another name, which its file dialog asks about) is not about those files;
// one that is (the school opened is the backup file, or the store's copy)
// asks as a save does, or, written with no one to ask (the automatic
// backup), is not written. A read, and a write of the current data file or
// of the files compared, record what was read or written.

// What changed of a data set's files since this program read or wrote
// them.
struct NewerSave {
    struct File {
        std::string path;
        FileStamp now;   // as the file stands (exists false: removed)
    };
    std::vector<File> files;   // empty: nothing changed
    explicit operator bool() const { return !files.empty(); }
};

// The files a write replaces: the data file and its settings file, or the
// settings file alone (a change of the settings alone).
enum class SeenFiles { DataSet, SettingsOnly };

// The files of the data set of `dataFile` (`which`) that changed since this
// program last read or wrote them (m.FilesSeen); nothing when each stands as
// `agreed` found it (another program's save the user agreed to replace),
// or when m.FilesSeen is not about `dataFile`. The caller holds the data
// set's lock for writing, what an interrupted save left settled.
NewerSave NewerSaveOf(const Model& m, const std::string& dataFile, SeenFiles which, const NewerSave& agreed = {});

// Asks whether to replace `newer`, another program's save of the school of
// `dataFile`, with this program's (the data set, or `which` its settings
// alone): naming the school, each file changed, when it was saved and, where
// the file is another user's, by whom. True to replace; No (the only
// answer that keeps them) keeps the files as they are and the data set in
// memory as it is. Called holding no lock.
bool AskReplaceNewerSave(Host& host, const std::string& dataFile, const NewerSave& newer, SeenFiles which);

// This program wrote the files of the data set of `dataFile` (resolved):
// the data file `data` and the settings file `settings` beside it (each
// nothing when not written). Where they are the current data file's, or
// those m.FilesSeen is about, m.FilesSeen holds them from now on.
// `failed`: the write failed, maybe after its commit, so that the files
// may yet come to hold what it wrote: that is no other program's save.
void NoteDataSetFilesWritten(Model& m, const std::string& dataFile, std::optional<std::string_view> data,
                             std::optional<std::string_view> settings, bool failed = false);

// Finishes or undoes what an interrupted save of the data set at `path`
// left beside it (platform/files.h SettleFileSet), holding the data set's
// lock for writing: run before the data file is read, so that its data file and
// settings file are those of one save. False when it could not be finished
// now (a folder this user may only read) or another program held the lock.
bool SettleDataSetFiles(Model& m, const std::string& path);

// The bytes of the data file `path` alone as the last save of its data set
// left it, for a reader that takes no settings file (the merge): read
// holding the data set's lock for reading (a wait shown through `host`),
// after what an interrupted save of the data set (the data file with the
// settings file beside it, `services`.SettingsFileOf, through
// `services`.Files()) left is finished or, where that cannot be done now
// (another program reads too, or this user may not write the folder), from
// the file that save committed. Nothing when it cannot be read (`error`
// says why).
std::optional<std::string> ReadSettledDataFile(DataFileServices& services, const std::string& path,
                                               size_t maxBytes, FileError& error, Host& host = Host::Null());

// ---- Whether the data set is modified ------------------------------------------------
//
// The data set is modified when, and only when, what a save would write
// (DataFileImage, and the data set's part of the settings file beside it,
// DataFileServices::DataSetSettingsImage) differs from what was last read or
// written, whichever window made the change; looking at it changes nothing. The editors set
// DataModified as they change things; the questions about saving ask
// DataSetModified, which compares.

// The data set as it stands is the one its file holds: after a read, a
// save to the current data file, a new data set made ready. DataModified
// becomes 0.
void NoteDataSetSaved(Model& m);
// No file holds the data set (an import, a merge): it is modified until it
// is saved, and no file is this program's to compare a save with
// (Model::FilesSeen). DataModified becomes 1.
void NoteDataSetUnsaved(Model& m);
// Whether the data set is modified (never while no data set is loaded);
// DataModified takes the answer.
bool DataSetModified(Model& m);

// ---- Reading -----------------------------------------------------------------------

// Reads a data file of any accepted letter into the model. Only a regular
// file no larger than MaxDataFileSize() is read. The data file and its
// settings file are read together under the data set's lock, after what an
// interrupted save left is finished (or, where that cannot be done now,
// from the files that save committed: never a data file of one save with
// the settings of another). Once its header and sections are accepted,
// `path` becomes the current data file and its settings are taken, then
// the data. 1 when read; 0 when the file cannot
// be opened or is refused (shown through m.host, naming the file and the
// cause; the model, the settings and the current data file are left as they
// were).
int Leer(Model& m, const std::string& path);

// Checks `path` as Leer does before it changes anything: 1 when Leer would
// take the file; 0 when it would refuse it, shown as Leer shows it. The
// commands that replace the data set ask this first, so that a file Leer
// refuses leaves the data set on the screen and the working tables alone.
int DataFileAccepted(Model& m, const std::string& path);

// The reader of the letters 'H' to 'S': reads `path` as Leer does, without
// the settings file.
int ReadDataFileCurrent(Model& m, const std::string& path);

// Reads the data file image `bytes` as Leer does after opening the file,
// without the settings file; `path` names the file for the messages, the
// progress text and the notes companion.
int ReadDataFileBytes(Model& m, std::string_view bytes, const std::string& path);

// The pick lists a read fills, filled again from the data set in memory,
// for the working tables made again under it (general parameters, a read
// or an import that did not happen): every teacher's department ("-" for
// a teacher without one, and "-" when there is no teacher) and the lines of
// the cell texts in use. Nothing of the data set changes; nothing happens
// while no data set is loaded.
void RefillPickLists(Model& m);

} // namespace zw
