#pragma once

// Staging folders: hidden folders in which the program builds a set of
// files before it puts them in place (a department's exchange tables, a new
// template). Their names carry the program's mark: a stem, random letters
// and a check code computed from both, so that no name a user would choose
// is taken for one. Only a folder whose name carries the mark, found inside
// the folder it was made in, is ever put right or removed as a leftover.
//
// Each staging folder is made while its maker holds the lock of the folder
// it is made in (FolderLock), and locked by its maker before that lock is
// let go: whoever looks for leftovers holds that lock too, so it never
// finds one whose maker has not locked it yet.
//
// The steps of these operations that change files (each folder made, each
// rename, each removal) pass through FileStep, so that a test can make any
// one of them fail, or stop the process there.

#include <functional>
#include <string>
#include <string_view>

#include "platform/folder_lock.h"

namespace zw {

// A new name "<stem><12 letters or digits>-<8 hex digits>" carrying the mark.
std::string NewStagingName(std::string_view stem);
// True when `name` carries the mark of `stem`.
bool IsStagingName(std::string_view name, std::string_view stem);
// A name of the program's own for the file `name`: `name` and `mark`,
// where that and `room` bytes more fit in a folder entry (255 bytes); else
// the first bytes of `name` (never part of a character), "~" and a digest
// of the whole `name` in sixteen hex digits, and `mark`, so that it fits
// wherever the file's own name fits and is never taken for one of a file
// whose name begins with the same bytes.
std::string FittingName(std::string_view name, std::string_view mark, size_t room);
// The stem of the marked names (NewStagingName) of the program's files
// beside a file `name` that end in `mark` (".tmp~", ".lista~"...): its
// FittingName with room for the mark's letters and check code.
std::string MarkedStem(std::string_view name, std::string_view mark);

// A staging folder made in `parent` under a new marked name and locked.
// Its maker alone may write in it, whatever the bits of `parent` (a folder
// a group shares, one every user may write): no other user can put a file
// of his own into a set between two steps. Whoever may read `parent` may
// read it. A stopped run's folder is therefore put right by its maker's
// next run (or by the administrator). The caller holds the lock of
// `parent` while it makes one. Nothing is removed when the object goes:
// the caller clears the folder (it knows what it wrote).
class StagingFolder {
public:
    StagingFolder(const std::string& parent, std::string_view stem);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    // Empty when none could be made (`error` says why).
    const std::string& path() const { return path_; }
    int error() const { return error_; }
    // The permission bits that a folder made of this one (renamed into
    // place, a template) takes once it is in place: those of `parent`
    // without its sticky bit. 0 when none could be made.
    unsigned placedMode() const { return placedMode_; }
    // Its own permission bits while it is filled (StagingMode).
    unsigned mode() const { return mode_; }

private:
    std::string path_;
    int error_ = 0;
    unsigned mode_ = 0, placedMode_ = 0;
    FolderLock lock_;
};

// The permission bits of a staging folder made in a folder of `parentMode`:
// its bits to read and its group bit, writable by its maker only.
unsigned StagingMode(unsigned parentMode);

// A sub-folder of a staging folder, with the permission bits of the staging
// folder. 0 or the errno of the step that failed.
int MakeStagingSubfolder(const std::string& path, const std::string& like);

// ---- Steps, for tests ----------------------------------------------------------------

// Called before each step that changes a file or a folder, with a short
// description of it: 0 lets it go on, another value makes it fail with that
// errno. Without a hook every step goes on.
using FileStepHook = std::function<int(std::string_view step)>;
void SetFileStepHook(FileStepHook hook);
int FileStep(std::string_view step);

// The steps themselves: 0 or the errno they failed with.
int StepRename(const std::string& from, const std::string& to);
// A rename that never replaces: EEXIST when `to` exists.
int StepRenameNoReplace(const std::string& from, const std::string& to);
// Removes a file (or a link); ENOENT counts as done.
int StepRemoveFile(const std::string& path);
// Removes an empty folder; ENOENT counts as done.
int StepRemoveFolder(const std::string& path);

} // namespace zw
