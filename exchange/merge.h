#pragma once

// Merging two timetables made and saved separately (a morning and an
// afternoon timetable, or those of two buildings) into one data set whose
// day holds both: the start period of each, the header check of the files,
// the merge of the two files into the model and the placing again of every
// session that was placed in either.
//
// Both files are read and checked whole, and every capacity of the merged
// model is checked, before the model is touched: a refused merge shows its
// message and leaves the data set in memory as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/files.h"

namespace zw {

class DataFileServices;
class Host;

// The start periods the wizard's second page shows and edits.
struct MergePeriods {
    int32_t FilePeriods1 = 0, FilePeriods2 = 0;
    int32_t StartPeriod1 = 0, StartPeriod2 = 0;
    int32_t CombinedStart = 0, CombinedEnd = 0;
    int32_t HeadersRead = 0;
};

// 1 when `path` is a data file whose header the merge can use at this stage
// (format letter 'I' or later), with its periods per day; 0 after the
// message ("Imposible abrir archivo. (<file>)" or "Archivo incompatible.").
// Reads only the header; the model is not touched. Each file is read as
// the last save of its data set left it (ReadSettledDataFile, through
// `files`: the file steps, the settings file beside it).
int ReadMergeFileHeader(Host& host, DataFileServices& files, const std::string& path, int32_t& periods);

// The message that `path` could not be read for the merge (`error`: why;
// a file larger than any data file is told with the limit).
void ShowMergeFileUnread(Host& host, const std::string& path, const FileError& error);

// The second page: both headers read, the first timetable starting at
// period 1 and the second right after it. False when a header was refused
// (the wizard closes then).
bool ReadMergeHeaders(Host& host, DataFileServices& files, MergePeriods& p, const std::string& file1,
                      const std::string& file2);

// CombinedStart and CombinedEnd from the start periods and the periods of
// each file (CombinedEnd may exceed 20; the merge cuts the day there).
void ComputeCombinedPeriods(MergePeriods& p);

// An edit of a start period (`which` 1 or 2): a whole number of 1 or more
// becomes the start period; a number below 1 is refused and the text to
// show is the previous start period; other texts change nothing. The
// combined periods follow. Returns the text the edit should show.
std::string ChangeStartPeriod(MergePeriods& p, int which, std::string_view text);

// The two timetables share a period of the combined day (either may be
// the earlier one).
bool TimetablesOverlap(const MergePeriods& p);

// The merge of one data file (already read into `file`) into the model,
// with the maps of the merge; used by MergeTimetables for each file in turn.
class TimetableMerge {
public:
    TimetableMerge(Model& m, const MergePeriods& periods);

    // Appends the contents of `file` (which 1 or 2) to the model;
    // `periodRows`: its period rows are its own (read from its settings
    // file, or a new data set's), to be taken where its periods land.
    void MergeTimetableFile(const Model& file, int which, bool periodRows = true);
    // The sessions counted, the options the lines imply, the assignments
    // prepared and every ring placed again at its cell. False when the
    // assignments could not be prepared (shown to the user): the merged
    // model is then unfinished, with every session unplaced.
    bool Finish();

    // Which record of each file became merged record e (-1 none).
    std::vector<std::array<int32_t, 2>> SubjectNameMap, GroupMap, TeacherMap, RoomMap, LineMap;
    // Indexed by connection number: first is the number in use for the
    // first timetable, second the number the second timetable's connection
    // receives.
    std::array<std::array<int32_t, 2>, MaxConnections> ConnectionMap;
    std::array<int32_t, 6> MergedBreaks;

    // The first and last period of the merged day that both timetables
    // have (their times and texts the first's); nothing when none.
    const std::optional<std::pair<int, int>>& SharedPeriodRows() const { return shared_; }

private:
    // The period rows of `f` (times, texts, per-day labels) at the merged
    // rows `offset` half-slots on, within the merged day; a row the first
    // timetable gave stays.
    void MergePeriodRows(const Model& f, int offset);
    int16_t MapConnection(int16_t n, int which);
    int32_t MoveCell(int32_t cell, int length, int filePeriods, int fileDays, int offset) const;

    Model& m_;
    MergePeriods periods_;
    std::array<bool, MaxConnections> firstOwns_{};
    int32_t firstDays_ = 0;
    int32_t sessions_ = 0;
    // The rows of a new data set, as the model held them before the first
    // file: the periods no timetable brings keep them.
    PeriodRow defaultRows_[TimeFrames][PeriodRowsPerFrame] = {};
    char defaultDayTexts_[TimeFrames][MaxDays][PeriodRowsPerFrame][21] = {};
    std::array<bool, PeriodRowsPerFrame> rowTaken_{};
    std::optional<std::pair<int, int>> shared_;
};

// The two data files of a merge, read and checked.
struct MergeSources {
    std::array<std::string, 2> paths;
    std::array<std::unique_ptr<Model>, 2> files;
    // Each file's period rows were read with it (DataFileServices::PeriodRowsOf).
    std::array<bool, 2> periodRows{};
};

// Reads both files and checks them and the capacities of the merged model;
// null (the messages shown) when a file is refused. The model in memory is
// not touched: the caller may still keep the data set it shows. Read as
// ReadMergeFileHeader reads them.
std::unique_ptr<MergeSources> ReadMergeSources(Host& host, DataFileServices& files, const std::string& file1,
                                               const std::string& file2);

// The model emptied, both files merged into it and every ring placed again.
// 1 when merged; 0 when the merged timetable could not be finished (shown;
// the data set in memory given back whole).
int MergeTimetables(Model& m, const MergePeriods& periods, const MergeSources& sources);

// ReadMergeSources (through the model's data-file services), then the
// merge: 1 when merged; 0 when refused or not finished (messages shown, the
// model as it was).
int MergeTimetables(Model& m, const MergePeriods& periods, const std::string& file1, const std::string& file2);

} // namespace zw
