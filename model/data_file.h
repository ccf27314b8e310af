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
//
// The format is data_file.cpp; the read of a file's bytes into the model,
// data_file_read.cpp; the data set's files (the data file with its settings
// file, saved, locked and settled together), model/data_set_files.h.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_set_files.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/data_set_lock.h"
#include "platform/file_sets.h"
#include "platform/file_stamp.h"
#include "platform/files.h"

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
    // The period rows of both time frames and the per-day period labels
    // that the settings file image `image` holds (nothing: no settings
    // file) into `into`, bounded as a read of the settings file bounds
    // them; a new data set's where it holds none. Nothing else of `into`
    // changes. For a reader of another data set's files (the merge). False
    // (`into` unchanged) where these services read no settings files.
    virtual bool PeriodRowsOf(const std::optional<std::string>& /*image*/, Model& /*into*/) { return false; }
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
