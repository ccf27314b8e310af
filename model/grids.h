#pragma once

// Condition grids: merging the per-cell conditions of a subject line and its
// teacher, group and room by code precedence, counting usable cells, reading a
// room's capacity, and the weekly loads and difficulty of resources.
//
// Code precedence is the character value:
// '.' < '1'..'9' < 'a' < 'd' < 'o' < 'p' < 'x' < 'z'.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/records.h"

namespace zw {

// The number of sessions a room takes at once over the half-slots
// cell .. cell + length - 1 of its condition grid: 'z' none, a digit 2..8 that
// many, '9' (or an unknown code) no limit (9), any other code one. An empty
// span gives 9; half-slots outside the grid are ignored.
int RoomCapacityAt(const Model& m, const PreferenceGrid& grid, int cell, int length);

// Merges `source` into `target` over the used cells (Days x Periods x 2).
// Mode 0: the prohibition codes '.', 'p', 'x', 'z' only, the stronger wins.
// Mode 1: the interval and obligation codes 'a', 'd', 'o' only.
// Mode 2: both. Returns the number of cells changed.
int MergeGrid(const Model& m, PreferenceGrid& target, const PreferenceGrid& source, int mode);

// Counters of AvailabilityCounts: [day x Periods + period][4]: 0 first
// half-slot usable, 1 first half-slot prohibited, 2 and 3 the same for the
// second half-slot.
using AvailabilityCounter = std::array<int32_t, 4>;

// Adds the codes of the used cells of `grid` to `counters` (at least
// Days x Periods entries; extra entries are left alone).
void CountCellCodes(const Model& m, const PreferenceGrid& grid, AvailabilityCounter* counters, int counterCount);

// Merges into `grid` everything that conditions the subject line: its own
// grid and code, then the grid and code of its teacher, group and room, then
// its code once more. A line of a connection brings in every line of that
// connection (index order) the same way.
void MergeAvailability(const Model& m, const SubjectAssignment& line, PreferenceGrid& grid, int mode);
// The same for a line of connection `connection` when `lines` lists the
// lines of that connection in index order (as an index of the connections
// gives them): no walk over every line.
void MergeConnectionAvailability(const Model& m, std::span<const int32_t> lines, PreferenceGrid& grid, int mode);

// Fills the used cells of `grid` with the conditions (mode 0) of the line's
// teacher, group and room and of its code, for the line or every line of its
// connection. `done`, when it holds an entry for them, marks the lines whose
// existing teacher, group and room match the patterns (case kept); a line
// outside any connection is always marked. The line's own grid is left out.
void BuildFilteredAvailability(const Model& m, int32_t lineIndex, std::string_view groupPattern,
                               std::string_view teacherPattern, std::string_view roomPattern,
                               PreferenceGrid& grid, std::span<uint8_t> done);

// The per-period counts of condition codes (see AvailabilityCounter) over the
// subject lines (kind 0), groups (1), teachers (2) or rooms (3) that match the
// patterns. `counters` is resized to Days x Periods and zeroed first. Shows
// the working text in the status line and the busy cursor while it runs.
void AvailabilityCounts(Model& m, std::string_view subjectPattern, std::string_view groupPattern,
                        std::string_view teacherPattern, std::string_view roomPattern, int kind,
                        std::vector<AvailabilityCounter>& counters);

// How many sessions' worth of cells the grid offers ('.', 'p', 'o', 'a', 'd'
// count one, a room capacity digit its value) after merging the plain terms
// of `code` (mode 0), less the half-slots that its count terms keep free on
// their number of days (cells that are prohibited anyway are given back).
// A null code counts the grid alone.
int CountUsableCells(const Model& m, const PreferenceGrid& grid, const DistributionCode* code);

// Gaps inside the blocks (between breaks) of a resource's timetable, and how
// many of its occupied half-slots stand on prohibited ('x', 'z': xCells) or
// unwanted ('p', 'x', 'z': pCells) cells of its grid and code. Layer 0 of the
// occupancy is read. All three are 0 for an index outside the table.
struct WeekStats {
    int gaps = 0;
    int xCells = 0;
    int pCells = 0;
};
WeekStats ResourceWeekStats(const Model& m, const ResourceTable& table, int32_t index);

// Weekly hours (half-slots) demanded of a group, teacher or room: the hours of
// its lines outside connections, the sessions of its connected lines taught
// outside the connection, and each connection's simultaneous columns once.
// The teacher's load adds the hours of the subject-teacher rows naming it.
int GroupLoad(const Model& m, int32_t index);
int TeacherLoad(const Model& m, int32_t index);
int RoomLoad(const Model& m, int32_t index);
// kind 1 group, 2 teacher, 3 room; 0 for any other kind.
int ResourceLoad(const Model& m, int kind, int32_t index);

// The weekly hours (half-slots) of the '*'-teacher line of `subject` in the
// first group (index order) of that level and course that has one; 0 when
// none has.
int SubjectHoursForCourse(const Model& m, std::string_view subject, std::string_view level,
                          std::string_view course);

// A small difficulty figure of a group for ordering the sessions: the sum of
// weight x weekly hours of its lines (a connection counted once), divided by
// `divisor`, plus 1; 1 when divisor < 1. The sum is kept in an int, so a
// heavily loaded group never wraps round to look easy.
int GroupDifficulty(const Model& m, int32_t index, int divisor);

} // namespace zw
