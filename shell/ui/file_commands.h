#pragma once

// The file commands of the main window: a new data set, open, save under
// another name, the recent files, a new solution and the saved states.
// ConnectFileCommands gives the main window's commands their handlers; the
// functions are the handlers, callable from tests.
//
// The file dialogs go through FileDialogs(), which tests replace with an
// answer of their own.

#include <functional>
#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace zw {

class TMainForm;

struct FileDialogRequest {
    bool save = false;     // a save dialog (asks before overwriting)
    QString caption;
    QString folder;        // where it starts
    QString filter;        // "Description (*.dat)"
    QString file;          // the name it proposes
};
// The chosen file, or nothing when the dialog was cancelled.
using FileDialogFunction = std::function<std::optional<QString>(QWidget* parent, const FileDialogRequest&)>;
// The program's file dialog; Qt's when empty.
FileDialogFunction& FileDialogs();
// Shows the program's file dialog over the main window.
std::optional<QString> ChooseFile(TMainForm& main, const FileDialogRequest& request);

void ConnectFileCommands(TMainForm& main);

// A new, empty data set named "anonimo.dat" in the last data folder.
void FileNew(TMainForm& main);
// Chooses a data file and reads it. True when a data set was read. A
// cancelled or refused open leaves the data set and its windows as they
// were.
bool FileOpen(TMainForm& main);
// Chooses a name and saves the data set there. True when saved.
bool SaveDataAs(TMainForm& main);
// Reads the data file `path` of the recent-files list. True when read.
bool OpenRecentFile(TMainForm& main, const std::string& path);
// Reads the data file `path` in place of the current data set without
// asking to save it first (the caller has asked), and shows it as an open
// does. True when read; a refused file leaves the data set and its windows
// as they were.
bool ReadDataFileInPlace(TMainForm& main, const std::string& path);
// Closes the frames and side windows and empties the working tables: the
// data set in memory gives way to one that is being read.
void CloseWhatShowsTheData(TMainForm& main);
// Shows the data set in memory again (the frames, the working tables
// written from the model) after a command that read nothing in its place;
// nothing when no data set is loaded.
void ShowDataAgain(TMainForm& main);
// Throws the solution away and prepares a new one; 1 when prepared.
int NewSolutionCommand(TMainForm& main);
// Saves the next free saved state; the result of the save.
int SaveStateCommand(TMainForm& main);
// Restores saved state `number`; 1 when read.
int RestoreStateCommand(TMainForm& main, int number);

} // namespace zw
