#pragma once

// The solution as a whole: a new, unplaced solution prepared from the data,
// and the numbered saved states kept beside the data file.
//
// A saved state is a complete data file (model/data_file.h) in the folder of
// the current data file, named after it with the extension ".Z01" to ".Z99":
// the states of ESCUELA.DAT are ESCUELA.Z01, ESCUELA.Z02 ... (names and
// extensions compared without regard to case). Restoring one reads it as the
// data file, so that it becomes the current data file; its own states are
// still those of ESCUELA. The notes companion (".ZOM") is never a state.
//
// The commands of the file menu and the saved-states dialog call these
// functions; what they need of the main window comes through
// `SolutionCommandServices`.

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "model/ordering.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/data_set_lock.h"

namespace zw {

// What the solution commands ask of the main window. The defaults do
// nothing (no data file, no frames).
class SolutionCommandServices {
public:
    virtual ~SolutionCommandServices() = default;

    // The current data file's path; empty when there is none.
    virtual std::string CurrentDataFile() { return {}; }
    // The plain save command: the data set written to the current data
    // file. 1 when written.
    virtual int SaveCurrentDataFile(Model& m);
    // Closes every child window (data-entry and solution frames, dialogs).
    virtual void CloseChildWindows(Model&) {}
    // Rebuilds the working tables empty.
    virtual void RebuildWorkTables(Model&) {}
    // Shows the data-entry frame; opens a solution frame.
    virtual void ShowDataFrame(Model&) {}
    virtual void OpenSolutionFrame(Model&) {}
    // Gives the data-entry frame the focus.
    virtual void FocusDataFrame(Model&) {}
    // Shows the data set that stayed in memory again, after a read that
    // failed once the windows were closed: its frames, tables and caption.
    virtual void ShowDataAgain(Model&) {}
};

inline constexpr int MaxSavedStates = 99;

// One saved state found beside the data file.
struct SavedState {
    int number = 0;             // 1..99
    std::string path;           // as the folder lists it
    std::time_t modified = 0;   // modification time
};

// ---- Names ------------------------------------------------------------------------

// The path of saved state `number` of `dataFile`: its folder and name with
// the extension ".Z%02d". Empty for a number outside 1..99.
std::string SavedStatePath(std::string_view dataFile, int number);
// The number (1..99) of `fileName` (no folder) when it names a saved state
// of `dataFile`; 0 otherwise.
int SavedStateNumber(std::string_view dataFile, std::string_view fileName);
// The settings file that goes with the saved state `statePath`: the state's
// whole name with the extension ".CFG" (ESCUELA.Z03.CFG), never the settings
// file of the data file it came from.
std::string SavedStateSettingsPath(std::string_view statePath);
// The saved states of `dataFile` in its folder, by number. False when the
// folder cannot be listed or `dataFile` names no file.
bool ListSavedStates(std::string_view dataFile, std::vector<SavedState>& states);
// The dialog's line of a state: "%02d   %s", its number and modification
// time "%Y-%m-%d  %H:%M:%S" in local time.
std::string SavedStateLine(const SavedState& state);
// The first number from 1 on that no saved state of `dataFile` uses; 0 when
// 1..99 are all used, -1 when the folder cannot be listed.
int NextFreeSavedState(std::string_view dataFile);

// ---- Commands ---------------------------------------------------------------------

// Throws the solution away and prepares fresh, unplaced sessions: offers to
// save a modified data set, asks whether the solution may go, closes the
// solution frames, empties the sessions and cell texts and runs Numerar and
// Apila. 1 when the new solution is there (caption updated, a solution
// frame opened); 0 when the user declined, or the preparation failed (a
// failed Numerar shows the data-entry frame).
int NewSolution(Model& m, PreparationChecks& checks, SolutionCommandServices& ui);

// Saves the data set and solution as the next free saved state of
// `dataFile`, written whole or not at all (a failed write is shown), once
// the leftovers of its states are cleared (ClearStateLeftovers). The
// school's lock, which its states share (platform/data_set_lock.h
// DataSetLock), is held for writing from the clearing to the end of the
// save, so that two programs never take one number nor clear each other's
// save; it is waited for once. The result of the save; 0 when another
// program kept the school for the whole wait (told, with what it was
// doing), the folder cannot be listed or every number is used (the limit
// is shown).
int SaveCurrentState(Model& m, std::string_view dataFile);

// Restores saved state `number` of the current data file: offers to save a
// modified data set (Cancel changes nothing; a save that fails stops the
// restore), checks the state's file as the reader would (a missing or
// refused file is shown and changes nothing), closes the child windows,
// rebuilds the working tables and reads the state, which becomes the current
// data file. A read that fails after all shows the data set in memory
// again. 1 when read; 0 otherwise.
int RestoreSavedState(Model& m, SolutionCommandServices& ui, int number);

// Deletes saved state `number` (1..99), or with -1 every saved state of
// `dataFile`, each with its settings file (the state first, so that a stop
// between the two leaves no state without its settings); other numbers do
// nothing. The leftovers of its states are cleared first. States of other
// data files and the notes companion are left alone. The school's lock is
// held for writing throughout (waiting up to `wait` for another program's
// save or read of the school or its states, the wait shown through `host`;
// nothing is deleted when it keeps it, and `refused` then says what it was
// doing). Returns the number of states deleted.
int DeleteStates(std::string_view dataFile, int number, FileOps& ops = FileOps::System(),
                 std::chrono::milliseconds wait = kFileSetLockWait, Host& host = Host::Null(),
                 FileError* refused = nullptr);

// Clears what a stopped save or deletion of a saved state of `dataFile`
// left in its folder, and nothing else:
// - a save stopped part-way (the program's temporary files and commit list
//   beside a state or its settings file, platform/files.h): finished when it
//   had been committed, else its temporaries removed (SettleFileSet);
// - a deletion stopped between the state and its settings file: a settings
//   file "<state>.CFG" whose state is gone, when it is one the program
//   wrote (a regular file of this user with the settings files' header) and
//   no other file of that name (a data file "ESCUELA.Z03.DAT" whose settings
//   it would be) stands beside it.
// Files of other names, folders, links and other users' files stay. Run by
// the state save, the deletion and the saved-states dialog before they
// list the states, holding the school's lock for writing (waiting up to
// `wait` for another program's save or read, the wait shown through
// `host`; its files are then left alone).
void ClearStateLeftovers(std::string_view dataFile, FileOps& ops = FileOps::System(),
                         std::chrono::milliseconds wait = kFileSetLockWait, Host& host = Host::Null());

} // namespace zw
