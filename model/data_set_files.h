#pragma once

// The data set's files: the data file (model/data_file.h) and the settings
// file beside it, which a save writes together and a read reads as one
// save left them, under the school's lock; what another program saved of
// them since this program read them; and whether the data set in memory
// differs from what they hold.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "platform/data_set_lock.h"
#include "platform/file_sets.h"
#include "platform/file_stamp.h"
#include "platform/files.h"

namespace zw {

class DataFileServices;

// ---- A save and a read of one data set take turns ---------------------------------
//
// A school's files are shared: two programs (two computers on one folder, or
// the program started twice) may save or read them at once. Every save of a
// data set (its data file and the settings file beside it) holds the data
// set's lock for writing from its first step to its last, and every read
// holds it for reading (platform/data_set_lock.h DataSetLock): a save waits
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

// True when `head` (a file's first bytes) begins as a settings file does:
// the magic word it shares with a data file, and a NUL after the format's
// letters where a data file has a blank.
bool BeginsAsSettingsFile(std::string_view head);

// Before the settings file `settingsPath` of the data file `dataFile` is
// replaced (a save, a write of the settings alone): a file of another kind
// in its place, which no save wrote and whose read used nothing of it, is
// kept under an aside name first (KeepAside), told through `notes`
// (FileSetNote::Kind::KeptAside). False (`error`) where it could not be
// kept: nothing is then to be replaced.
bool KeepForeignSettingsAside(const std::string& dataFile, const std::string& settingsPath, FileError& error,
                              std::vector<FileSetNote>* notes);

// A refusal (`error`) of the data set's files because the data file
// `dataFile` and its settings file `settingsFile` are two names of one
// file (FileError::Kind::Crossed), named by the name whose bytes are not
// what it should hold: the settings file's where they begin as a data file
// does, the data file's where they begin as a settings file does, so that
// the advice, followed, keeps them. Any other error stays as it is.
void NameTheMisplacedName(FileError& error, const std::string& dataFile, const std::string& settingsFile);

// Tells the user, through `host`, what settling the files of the data set
// of `dataFile` met (a stopped save undone or left for a temporary that is
// gone, another user's list that is never applied), each once while the
// program runs. Called once the data set's lock is let go.
void TellFileSetNotes(Host& host, const std::string& dataFile, const std::vector<FileSetNote>& notes);

// Writes the data set to `path`: the data file in the current format and
// the settings file that goes with it (DataFileServices::SettingsFileOf), both
// replaced together or neither (platform/file_sets.h ReplaceFileSet). A file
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
// them, and the stopped saves beside them that could not be finished (a
// save committed them: they are saves too, whose files are not in place).
struct NewerSave {
    struct File {
        std::string path;
        FileStamp now;   // as the file stands (exists false: removed)
    };
    std::vector<File> files;          // empty: nothing changed
    std::vector<std::string> lists;   // the lists of stopped saves kept beside them
    bool listsChangedNothing = false; // each of `lists` is known to have put nothing in place
    explicit operator bool() const { return !files.empty() || !lists.empty(); }
};

// The files a write replaces: the data file and its settings file, or the
// settings file alone (a change of the settings alone).
enum class SeenFiles { DataSet, SettingsOnly };

// The files of the data set of `dataFile` (`which`) that changed since this
// program last read or wrote them (m.FilesSeen), and the lists `kept` of
// stopped saves that a settle kept beside them (platform/file_sets.h
// SettleFileSet); nothing when each stands as `agreed` found it (another
// program's save the user agreed to replace), or when m.FilesSeen is not
// about `dataFile`. The caller holds the data set's lock for writing, what
// an interrupted save left settled.
NewerSave NewerSaveOf(const Model& m, const std::string& dataFile, SeenFiles which, const NewerSave& agreed = {},
                      const std::vector<FileError>& kept = {});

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

// The bytes of the data file `path` alone as the last save of its data set
// left it, for a reader that takes no settings file (the merge): read
// holding the data set's lock for reading (a wait shown through `host`),
// after what an interrupted save of the data set (the data file with the
// settings file beside it, `services`.SettingsFileOf, through
// `services`.Files()) left is finished or, where that cannot be done now
// (another program reads too, or this user may not write the folder), from
// the file that save committed. Nothing when it cannot be read (`error`
// says why). `settings` (when given) gets the bytes of the settings file
// read with it, of the same save: nothing where there is none or it cannot
// be read (the data file is then read without it).
std::optional<std::string> ReadSettledDataFile(DataFileServices& services, const std::string& path,
                                               size_t maxBytes, FileError& error, Host& host = Host::Null(),
                                               std::optional<std::string>* settings = nullptr);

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

} // namespace zw
