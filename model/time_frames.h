#pragma once

// Time frames: a group belongs to frame 0 or 1 (its BANDAH, in force while
// UsarBandas is set), and each frame has its own period rows with their own
// clock times. These helpers read the period texts into minutes, say which
// frames are in use and which half-slot rows of two frames run at the same
// time (Model::FrameOverlap).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"

namespace zw {

// The one check of a period's start, wherever it comes from: a time of day
// as it is written, blanks around it allowed: "hh:mm" or "h:mm", followed by
// ":ss" at most; the hours 0 to 23 and the minutes 00 to 59. The "hh:mm" it
// stands for; nothing for any other text ("08:5", "7:3", "0730", "24:00",
// an empty text). What a user types and what an imported table gives is
// taken only so.
std::optional<std::string> StartTimeOfDay(std::string_view text);

// A start as the program's own files hold it: a time of day
// (StartTimeOfDay), or, as files written before starts were checked may
// hold it, "hh:mm" in its five places with a blank among the digits, or a
// missing last one, counting as 0 ("08:5" is 08:50, " 8: 5" 08:05, blanks
// alone 00:00). Nothing for any other text.
std::optional<std::string> StoredStartTime(std::string_view text);

// Normalises the start and duration texts of every period row of both frames
// and computes their minutes:
// - start: a start as the files hold it (StoredStartTime) becomes its
//   "hh:mm"; any other text has a blank among the characters 1, 2, 4 and 5
//   made '0' and the third made ':' (a text shorter than five characters is
//   padded so); startMinutes = hours x 60 + minutes, a non-digit pair
//   reading as 0;
// - duration: the leading digits of the text; an empty text, one without
//   digits or a duration of 0 becomes "60" (60 minutes).
// The length bytes are kept in step with the texts.
void NormalizePeriodTimes(Model& m);

// Fills m.TimeFrameUsed: only frame 0 while UsarBandas is clear; otherwise the
// frame of every group in use (a frame outside 0..1 is ignored).
void ComputeTimeFrameUsed(Model& m);

// Fills m.FrameOverlap from the start and duration minutes of the period rows
// (NormalizePeriodTimes first) and m.TimeFrameUsed. Every row is filled while
// MediasHoras is set, only the even rows (period starts) otherwise; frames
// not in use stay all 0, and so do the entries of a frame with itself (rows
// of one frame are compared by index, never through the table). Entry [A][B][a][b] is 1 when row b of frame B starts
// and ends with row a of frame A, starts inside it or ends inside it; a row of
// B that strictly contains row a of A is not marked [A][B] (only [B][A]).
void ComputeFrameOverlap(Model& m);

// The three above in order: what the session-key rebuild runs after the
// period texts may have changed.
void UpdateTimeFrames(Model& m);

// FrameOverlap[frameA][frameB][rowA][rowB], or 0 when an index lies outside
// the table.
int FrameOverlapAt(const Model& m, int frameA, int frameB, int rowA, int rowB);

} // namespace zw
