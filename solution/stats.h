#pragma once

// Counts over one timetable: the half-slots placed and not placed, the
// presence between the first and last session of each block of a day, and
// the gaps inside it; the teacher balance, the free periods of teachers and
// rooms, and the short text of the statistics label.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace zw {

// All four in half-slots.
struct ResourceStats {
    int span = 0;       // first to last occupied half-slot of every block, summed
    int gaps = 0;       // the part of the span that nothing occupies
    int notPlaced = 0;  // demand not yet placed, never negative
    int placed = 0;     // occupied entries of every layer
};

// The counts of record `index` of `table` (rooms over their ten capacity
// layers, groups and teachers over both time frames). A block of a day runs
// from its start or a break to the next break or the day's end; a half-slot
// that several layers occupy counts once in the span and gaps, so gaps are
// never negative, while `placed` counts every occupied entry. False, with
// `out` untouched, for a record not in use.
bool TimetableStats(const Model& m, const ResourceTable& table, int32_t index, ResourceStats& out);

// ---- Teacher balance ------------------------------------------------------------

struct TeacherReportRow {
    int32_t num = 0;              // record index + 1
    std::string prof, nomprof;    // ABREV, NOMBRE
    double puestas = 0, sinponer = 0, huecos = 0, permanen = 0, hdispext = 0;
    std::string maxmin;           // "Si / No"
};

// One row per teacher in use: the counts in periods, the periods left free
// in the week (presence halved in whole periods) and whether the daily
// maximum and minimum hold.
std::vector<TeacherReportRow> TeacherReportRows(const Model& m);
// "Si / No": the teacher's daily loads of layer 0 (sessions of type 'G' add
// nothing) against MAXHDIA and MINHDIA.
std::string DailyLimitsText(const Model& m, int32_t teacher);

// ---- Availability ------------------------------------------------------------------

// "L1" .. "D20": the field of a day (0..6) and a period counted from 1.
std::string DayPeriodField(int day, int period);

struct AvailabilityRow {
    int32_t num = 0;
    std::string abrev, name;
    std::vector<std::string> freeFields;   // the day-period fields that get "D"
};
// Teachers: free in a period when neither half is taken in either time
// frame. Rooms: when both halves are free in capacity layers 0 to 5.
std::vector<AvailabilityRow> TeacherAvailabilityRows(const Model& m);
std::vector<AvailabilityRow> RoomAvailabilityRows(const Model& m);

// ---- Statistics label --------------------------------------------------------------

// The timetable pages of a solution frame.
enum class StatsView { Teacher, Group, Room, AllTeachers, AllGroups, AllRooms };

// The sessions reassigned away from resource x of the view's kind (each
// piece counts).
int ReassignedSessionCount(const Model& m, StatsView view, int32_t x);
// The text of the statistics label for resource x on that page; nothing when
// the kind has no records (the label then keeps its text).
std::optional<std::string> StatsPanelText(const Model& m, StatsView view, int32_t x);

} // namespace zw
