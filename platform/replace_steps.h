#pragma once

// The steps that replace a file, which a write of one file (files.cpp) and
// the sets of files replaced together (file_sets.cpp) share: the names of
// the program's temporaries and commit lists, where a file really is, its
// temporaries left over, and a temporary written, renamed and made to
// last. For those two files alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zw::replace_steps {

// The program's temporary files beside a file "<name>": "<name>.tmp~" and a
// marked name (platform/staging.h) for a file being written, "<name>.lista~"
// and a marked name for the list of temporaries with which a replacement of
// several files commits.
inline constexpr std::string_view kTempStem = ".tmp~";
inline constexpr std::string_view kListStem = ".lista~";
// A stopped save's temporaries and list moved aside with the user's answer:
// "<name>.apartado~" and "<name>.lista-apartada~" with a marked name, which
// are never taken for a temporary nor a list, and never cleared.
inline constexpr std::string_view kAsideStem = ".apartado~";
inline constexpr std::string_view kAsideListStem = ".lista-apartada~";
// Beside the first file of a set whose files are read as they stand though
// they may be of two saves, the stopped one moved aside with the user's
// answer: "<name>.dos-guardados~" with a marked name, holding the name of
// the list moved aside and what each file of the set held then, sealed as
// a list is (stopped_saves.h ListSeal). Every reader is told while the
// files hold that; a whole save of the set removes it.
inline constexpr std::string_view kTwoSavesStem = ".dos-guardados~";
// The list of such a stopped save, moved aside with that answer:
// "<name>.dos-guardados.lista-apartada~" with a marked name (an aside
// list's name): the answer's other record, which warns as well while the
// files hold part of its save, until a whole save of the set moves it to
// a plain aside name.
inline constexpr std::string_view kTwoSavesListStem = ".dos-guardados.lista-apartada~";
// What earlier versions named them: "<name>.tmp" and six letters or digits,
// and "<name>.tmp-commit" holding the whole paths of the temporaries. Names
// a person may choose as well: only a list that reads as one is taken for
// one, and only the temporaries such a list names.
inline constexpr std::string_view kOldTempMark = ".tmp";
inline constexpr size_t kOldTempRandom = 6;
inline constexpr std::string_view kOldListSuffix = ".tmp-commit";
inline constexpr size_t kListLimit = 64 * 1024;
// The largest file whose bytes a stopped save's decision reads, to tell
// them by their digest: more than any file of a set the program writes (a
// data file: model/data_file.h MaxDataFileSize). A larger file is told by
// its size alone, and a record of a larger size cannot be checked.
inline constexpr uint64_t kRecordLimit = uint64_t{768} << 20;

// Whose temporaries of a file are taken for left over: this user's alone,
// or (under the set's lock, which keeps every program's live work apart)
// anyone's.
enum class Whose { Mine, Anyones };

// A file about to be replaced: where it really is and what its
// replacement is made with.
struct Target {
    std::string path;      // links followed
    std::string place;     // as named: a link there is not followed
    std::string folder;
    std::string name;
    NewFileRights rights;
};

// Paths and names.
bool Exists(const std::string& p);
std::string Join(const std::string& folder, const std::string& name);
bool FollowLinks(std::string& path);
bool OwnRegularFile(const std::string& path);
bool RegularFile(const std::string& path);
bool SameFolder(const std::string& a, const std::string& b);
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// The entries of `folder` ("" for the current one) that `takes` takes,
// by name and path, in name order; none when it cannot be read.
std::vector<std::string> EntriesIn(const std::string& folder,
                                   const std::function<bool(std::string_view entry, const std::string& path)>& takes);

// The program's temporaries and lists beside a file.
bool IsListOf(std::string_view entry, std::string_view name);
std::string TempTarget(std::string_view entry, bool old);
std::vector<std::string> LeftoverTemps(const std::string& folder, const std::string& name, Whose whose);
void RemoveLeftoverTemps(const std::string& folder, const std::string& name, FileOps& ops, Whose whose,
                         const std::set<std::string>* kept = nullptr);

// The steps of a replacement, and why one failed.
std::optional<unsigned> KeptByOther(const std::string& path);
bool PrepareTarget(const std::string& path, const unsigned* permissions, Target& t, FileError& why);
bool WriteTemp(const Target& t, std::string_view bytes, FileOps& ops, std::string& temp, FileError& why);
void SyncFolder(const std::string& folder);
bool FailedRename(FileError& why, const std::string& temp, int e, const std::string& target = {});
bool Fail(FileError& why, FileError::Kind kind, int code);
bool FailKeptByOther(FileError& why, const std::string& path, unsigned owner);

} // namespace zw::replace_steps
