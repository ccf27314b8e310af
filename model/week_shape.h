#pragma once

// Changing the shape of the week (days per week, periods per day) while
// keeping what the data and the timetable say. Every structure that names a
// cell or a stretch of a day moves to the new layout, so that a condition, a
// placed session or a free text stays on the same day and period it was on:
//
// - the condition grids of groups, teachers, rooms and subject lines (new
//   cells '.');
// - the preference expressions of all of them: every range bound of every
//   term, and the day of every day term (a term of a day that goes is
//   dropped, an interval pair as a whole);
// - the occupancy grids (new cells -1), the cells of the placed sessions,
//   the placed cells of the connection grids and the free texts;
// - the width of the connection grids, which follows the week at once (as a
//   save and a read of the data file would lay them out).
//
// A placed ring that loses a member, or whose members no longer keep their
// distances, is taken out whole; inserting a period inside a block of a ring
// first splits the ring into pieces of their own (model/ring_split.h), so
// that each piece keeps its day and period. Nothing here regenerates the
// sessions or asks anything: the caller does (dataentry/week_shape.h).
//
//   WeekShapeResult r = InsertPeriod(m, 3);   // a new 4th period
//   if (r.changed && r.sessionsUnplaced > 0) ...   // tell the user

#include <cstdint>

#include "model/model.h"

namespace zw {

// How each day, half-slot and range bound of the old week finds its place in
// the new one.
class WeekShapeChange {
public:
    enum class Kind { Resize, InsertPeriod, DeletePeriod, InsertDay, DeleteDay };

    // The week cut or extended at its end: a day and half-slot keep their
    // place while they exist in the new week.
    static WeekShapeChange Resize(const Model& m, int newDays, int newPeriods);
    // A period inserted as period p (0-based) of every day, or deleted.
    static WeekShapeChange InsertPeriod(const Model& m, int p);
    static WeekShapeChange DeletePeriod(const Model& m, int p);
    // A day inserted as day d (0-based) of the week, or deleted.
    static WeekShapeChange InsertDay(const Model& m, int d);
    static WeekShapeChange DeleteDay(const Model& m, int d);

    Kind kind() const { return kind_; }
    int at() const { return at_; }
    int OldDays = 0, OldPeriods = 0, NewDays = 0, NewPeriods = 0;

    // The new day of old day d (0..6), -1 when it goes or leaves the week.
    int Day(int d) const;
    // The new half-slot of half-slot h of a day, -1 when it goes.
    int HalfSlot(int h) const;
    // The new index of an old cell index, -1 when its day or half-slot goes
    // or it lies outside the old week.
    int32_t Cell(int32_t cell) const;
    // A range [from, to) of half-slots of a day in the new day: the bounds
    // move monotonically, a range that held a deleted period shrinks, and a
    // range grows by an inserted period only when the period lies strictly
    // inside it. Both are held to the new day's length.
    int RangeFrom(int bound) const;
    int RangeTo(int bound) const;
    // The day of a day term of an expression: the new day, -1 when it goes.
    // Cutting the week keeps terms of days past its end (they stamp nothing
    // and come back with the days).
    int TermDay(int d) const;
    // The new value of a break set after `b` periods (b > 0).
    int Break(int b) const;

private:
    WeekShapeChange(const Model& m, Kind kind, int at, int newDays, int newPeriods);
    Kind kind_;
    int at_;
};

// The placed real sessions whose own cell `change` drops (their rings go
// with them).
int PlacedSessionsDropped(const Model& m, const WeekShapeChange& change);

// What a change did beyond moving things.
struct WeekShapeResult {
    bool changed = false;              // the shape changed
    int sessionsUnplaced = 0;          // real sessions taken out with their rings
    int ringsSplit = 0;                // rings split into pieces of their own
    int textsFreed = 0;                // free texts that lost their cell
    int connectionCellsFreed = 0;      // placed cells of connection grids dropped
};

// Applies `change` (made from `m` as it is now) to everything listed above,
// then stores the new Days and Periods, moves the breaks of a period change
// (set breaks only; a break that reaches 0 or repeats the one before is
// dropped and the rest close up to the left) and rebuilds the blocks.
// Sets DataModified and DataChanged, clears SessionsUpToDate, and sets
// SolutionModified when a placement moved or went.
WeekShapeResult ApplyWeekShape(Model& m, const WeekShapeChange& change);

// The structure dialog's operations, p and d 0-based. Each does nothing
// (changed false) when the week cannot take it: inserting beyond 20 periods
// or 7 days, or at a position past the end (Periods or Days itself appends
// one); deleting a position that does not exist or the only period or day.
// Breaks set at or after p move one period later on an insertion; on a
// deletion those after the deleted period move one period earlier.
WeekShapeResult InsertPeriod(Model& m, int p);
WeekShapeResult DeletePeriod(Model& m, int p);
WeekShapeResult InsertDay(Model& m, int d);
WeekShapeResult DeleteDay(Model& m, int d);

// The general parameters' new number of days and periods: the week cut or
// extended at its end (see WeekShapeChange::Resize), then Days, Periods and
// the blocks stored. Nothing happens unless the days are 1..7 and the
// periods 1..20.
WeekShapeResult Redimensiona(Model& m, int newDays, int newPeriods);

} // namespace zw
