#pragma once

// What the data file's three sources share and nothing else uses: the
// format (data_file.cpp), the read of its bytes into the model
// (data_file_read.cpp) and the data set's files (data_set_files.cpp).

#include <optional>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/files.h"

namespace zw::data_file_internal {

// Why a commit list (`error.file`) is never applied.
std::string ListRefusalText(Host& host, const FileError& error);

// Files named one after another, each whole.
std::string NamesText(const std::vector<std::string>& files);
// What stands in a file's place that no save puts there.
std::string StandsText(Host& host, FileError::Stands stands);
// What unblocks the files a stopped save's list keeps (error.remedy), for a
// road that reads them or one that writes them (a save, which makes them
// whole once asked).
std::string StoppedSaveAdvice(Host& host, const FileError& error, bool writing);
// The advice for a stopped save (its list `error.file`) on a disk that
// cannot be written: settled in a copy of the folder.
std::string CopyFolderAdvice(Host& host, const FileError& error);
// `cause`, and that advice after it where there is one.
std::string WithAdvice(Host& host, const std::string& cause, const FileError& error, bool writing);
// The question that offers, for a read of the files `files` refused because
// of a stopped save (`error`), the remedy the program can do with the user's answer
// (FileError::Remedy::Finish or PutAside): nothing is read on No.
std::string StoppedSaveQuestion(Host& host, const std::string& path, const FileError& error,
                                const std::vector<std::string>& files);

// What a stopped save lacks to be finished: its temporary `temp` of
// `target`, or (no temporary named) a line of its list for `target`.
std::string MissingText(Host& host, const std::string& temp, const std::string& target);
// The same for a mixed set (FileError::Kind::Mixed): its temporary that is
// gone, or the file its list does not name.
std::string MissingText(Host& host, const FileError& mixed);

// SaveDataFile with the data file's bytes given (`image`, as DataFileImage
// makes them): the whole save, its questions and messages, but for the
// question about a file named "anonimo.dat".
int SaveDataSetImage(Model& m, const std::string& path, const std::string& image);

// A save of `path` failed: shown with its cause.
void ShowSaveFailed(Model& m, const std::string& path, const FileError& error);
// Why a write of `path` failed (`error`), as FileCauseText says, but a
// refusal that no rights lift (a read-only mount, an immutable file or
// folder) told as such, from what the mount and the files say.
std::string WriteRefusalText(Host& host, const FileError& error, const std::string& path);
// Who finishes a save committed beside `path` that could not be put in
// place: the next reader who may write the folder, once what keeps
// everyone out is lifted.
std::string WhoFinishesText(Host& host, const std::string& path);

// The file `path` is refused: shown with what is wrong with it.
void ShowRefusal(Model& m, const std::string& path, const DataFileProblem& problem);

// A data file and the settings file beside it, as one save left them.
struct DataSetImages {
    std::string data;
    std::optional<std::string> settings;
    DataSetFilesSeen seen;   // what they held (the settings file's when read)
};

// Reads the data file `path` (and, `withSettings`, its settings file)
// holding the data set's lock for reading, once what an interrupted save
// left is finished; where that cannot be done now (a folder this user may
// only read, another program reading too), the files that save committed
// are read. A refusal is shown.
std::optional<DataSetImages> ReadDataSetFrom(Model& m, const std::string& path, bool withSettings);

} // namespace zw::data_file_internal
