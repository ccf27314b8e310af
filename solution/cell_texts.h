#pragma once

// The free texts of timetable cells: finding the text of a cell of a
// teacher's, group's or room's timetable, handing out a free record, and
// clearing texts that stand outside the week or under a placed session.
//
// A text placed by hand carries exactly one of teacher, group and room (the
// timetable it was placed on). Its fifth line holds at most 24 characters;
// the time frame is a field of its own.

#include <cstdint>
#include <string_view>

#include "model/model.h"

namespace zw {

// FindCellText (the text at a cell of a timetable) is the model's
// (model/model.h).

// The index of a free record (cell -1, or all five lines empty), emptied
// (cell -1, no teacher, group or room), -1 when every record is in use.
int AllocCellText(Model& m);

// Clears every text in use whose cell lies outside the week in use, or whose
// teacher, group or room has a session at that cell in layer 0 of its grid.
// Each clearing sets SolutionModified.
void PurgeCellTexts(Model& m);

// The field of a text that names a resource of that kind.
int32_t& CellTextResource(CellText& t, ResourceKind kind);
int32_t CellTextResource(const CellText& t, ResourceKind kind);

// True when the five lines of the text are empty.
bool CellTextEmpty(const CellText& t);

// Sets line `line` (0..4) of a text, cut to the line's width (25 characters
// for the first four, 24 for the fifth); the time frame is left alone.
void SetCellTextLine(CellText& t, int line, std::string_view text);
std::string_view CellTextLine(const CellText& t, int line);

} // namespace zw
