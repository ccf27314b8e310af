#pragma once

// What the data file's three sources share and nothing else uses: the
// format (data_file.cpp), the read of its bytes into the model
// (data_file_read.cpp) and the data set's files (data_set_files.cpp).

#include <optional>
#include <string>

#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/files.h"

namespace zw::data_file_internal {

// Why a commit list (`error.file`) is never applied.
std::string ListRefusalText(Host& host, const FileError& error);

// What a stopped save lacks to be finished: its temporary `temp` of
// `target`, or (no temporary named) a line of its list for `target`.
std::string MissingText(Host& host, const std::string& temp, const std::string& target);
// The same for a mixed set (FileError::Kind::Mixed): its temporary that is
// gone, or the file its list does not name.
std::string MissingText(Host& host, const FileError& mixed);

// A save of `path` failed: shown with its cause.
void ShowSaveFailed(Model& m, const std::string& path, const FileError& error);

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
