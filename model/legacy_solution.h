#pragma once

// The solution files of the older data files. Data files of the letters
// before 'H' kept their timetable in a separate file beside them, named like
// the data file with an extension beginning with "R", and their free cell
// texts in a companion beside that. They are read, never written: the next
// save puts everything into the current data file.
//
// A solution file is a text header (the magic word and the highest session
// index), the session records in the layout of the magic word's letter, and
// the 1200-byte solution comment. The sessions name their subject, group,
// teacher and rooms by abbreviation, resolved against the data set in
// memory. The companion has its own header and records.
//
// Both files are read whole and every count, link, cell and time frame is
// checked before anything changes: a damaged file is refused with a message
// and leaves the timetable in memory as it was.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/model.h"

namespace zw {

// The first letter a solution file may carry.
inline constexpr char OldestSolutionLetter = '4';
// The largest solution or companion file read.
inline constexpr size_t MaxLegacySolutionFileSize = size_t{16} << 20;

// The size of one session record of a solution file of `letter` (its magic
// word's 9th character, ASCII letters in capitals).
size_t SolutionRecordSize(char letter);
// The size of one cell-text record of a companion of `letter`.
size_t CellTextRecordSize(char letter);

// The companion of the solution file `path`: the second character of its
// extension becomes 'T' ('L' when it was 'S'), e.g. "ESCUELA.R01" gives
// "ESCUELA.RT1". Empty when the extension is shorter than two characters.
std::string CellTextCompanionName(std::string_view path);

// One session record of `letter` (exactly SolutionRecordSize(letter) bytes)
// into `session`, its names resolved against the model's subject names,
// lines, groups, teachers and rooms. Here a connection number outside 1..999
// becomes none and the length is held to a day; ReadSolutionFile checks the
// links, cells and time frames of the whole file.
void ReadSolutionSession(Model& m, char letter, std::span<const char> record, Session& session);

// Reads the solution file `path` (UTF-8) and its companion when there is
// one, in place of the sessions and cell texts in memory, and places the
// sessions in the occupancy grids. 1 when read. 0 when a file cannot be
// read or is refused (shown through m.host) or the subject lines cannot be
// prepared: the sessions, cell texts and grids are then as they were.
int ReadSolutionFile(Model& m, const std::string& path);

} // namespace zw
