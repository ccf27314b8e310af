#pragma once

// The texts of the cell elements of a timetable: what each element code of
// a cell layout shows about the session placed in a cell, as the clipboard
// copy writes it (fixed-width pieces of one text line) and as the printed
// timetables write it (one whole text per element label).
//
// Texts are Windows-1252 bytes, as the model keeps them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/cell_layout.h"
#include "model/model.h"

namespace zw {

// The elements a cell layout can name.
enum class CellElement {
    None,
    Pref, Hora, Dura, As4, As8, As40, Pr4, Pr40, Dep, Gr, Tur, Niv, Cur, Gru, Au4, Au40, Edif, Con, NAI, DG, HorD,
};
// The element of a code, compared without regard to letter case; None for a
// code shorter than two characters or one that names no element.
CellElement ElementOfCode(const ElementCode& code);
// The clipboard width of an element: the text is cut to it and padded with
// blanks up to it; -1 for the whole text (Dura), 0 for nothing (HorD).
int ClipboardWidth(CellElement element, bool accumulated);

// The resource kind a view kind shows (1 and 4 teachers, 2 and 5 groups,
// 3 and 6 rooms).
const ResourceTable& ViewTable(const Model& m, int viewKind);
// Whether the session's effective resource of that kind is `index`.
bool SessionConcerns(const Model& m, const Session& s, ResourceKind kind, int32_t index);

// The sessions of one resource on one day: [layer][half-slot], -1 none.
// Teachers and groups: layer 0 the occupancy of time frame 0 and, when
// `bothFrames`, layer 1 that of time frame 1. Rooms: the sessions of the
// ten capacity layers packed to the front, half-slot by half-slot.
struct DaySessionTable {
    std::array<std::array<int32_t, PeriodRowsPerFrame>, RoomLayers> at;
};
void BuildDaySessionTable(const Model& m, const ResourceTable& table, int32_t index, int day, bool bothFrames,
                          DaySessionTable& out);

// The preference codes of a resource as the printed cells show them: its
// distribution code stamped (every term) on a grid of '.', every cell still
// '.' taking the resource's own condition grid.
PreferenceGrid ComposedPreferenceGrid(const Model& m, const Resource& r);

// Whose timetable is rendered and how: the view kind, the resource's index
// in the view's table, and the cell layout.
struct TimetableView {
    int viewKind = ViewTeacher;
    int32_t resourceIndex = -1;
    const CellLayout* layout = nullptr;
};

// Accumulated mode: a teacher's timetable whose layout gathers the groups of
// a session on one line.
bool AccumulatedMode(const TimetableView& view);

// The groups of the session's ring taught by the session's own teacher,
// their GRUPO letters joined by "," in ring order from `start`, and the sum
// of their lines' pupils.
struct AccumulatedGroups {
    std::string letters;
    int32_t pupils = 0;
};
AccumulatedGroups AccumulateGroups(const Model& m, int32_t start);

// The text of one element for one session (negative: none) in the cell of
// `day` and `halfSlot`. Null when the element's need is not met (no subject,
// teacher, group or room, or a first-line element on another line) or when
// the element writes nothing in this output. The texts are whole; the
// clipboard cuts and pads them.
struct ElementContext {
    const Model* m = nullptr;
    TimetableView view;
    int32_t session = -1;
    int day = 0;
    int halfSlot = 0;
    int line = 0;
    bool lastLine = false;                // printed cells only
    bool printed = false;                 // printed cell rather than clipboard
    int32_t accumulateFrom = -1;          // ring walk start of accumulated mode
    const PreferenceGrid* composedGrid = nullptr;  // printed cells: the resource's composed codes
    int durationMinutes = 0;              // printed cells: the minutes Dura shows
};
std::optional<std::string> ElementText(CellElement element, const ElementContext& ctx);
// The context of one line of a cell; `printedLines` above 0 makes it a
// printed cell of that many lines.
ElementContext CellContext(const Model& m, const TimetableView& view, int32_t session, int day, int halfSlot,
                           int line, int printedLines = 0);

// What tells two sessions' lines of one printed cell apart: the texts of
// the layout's elements on a line away from the cell's edges. Two sessions
// with one key read alike and print as one line.
std::string CellLineKey(const Model& m, const TimetableView& view, int32_t session, int day, int halfSlot);

// The clipboard text of one line of a cell: for each element of the layout
// its text cut to its width and padded with blanks, then `separator`; the
// last character becomes `endChar`. `period` is 1-based, `day` 0-based; the
// session of the line is searched walking the rings of `dayTable`'s layers
// at the half-slot that `firstHalf` chooses: the (line + 1)-th session of
// the resource placed over the cell. Returns 1 with `out`
// set, -1 when the cell holds fewer sessions of the resource than line + 1,
// -2 for a negative session or a line above 0 in accumulated mode.
int ComposeClipboardCellText(const Model& m, const TimetableView& view, const DaySessionTable& dayTable,
                             bool firstHalf, int32_t session, std::string& out, char endChar,
                             std::string_view separator, int line, int period, int day);
// The text that tells how many lines of a cell are not shown ("+3"), in
// print and in the clipboard copy.
std::string HiddenLinesMark(int hidden);

// The lines of the cell of `day` and `halfSlot`: the sessions of the
// resource placed over it, one in accumulated mode.
int ClipboardCellLines(const Model& m, const TimetableView& view, const DaySessionTable& dayTable, int day,
                       int halfSlot);

} // namespace zw

namespace zw {

// The element captions of one line of an overview cell: for each of the
// layout's ten slots the element's whole text ("" for a skipped element).
// `session` negative: a free cell, whose first line shows only "Pref".
// Returns 1 when the line was written, -1 when the session is not the
// row's resource's, -2 for a free cell or a line above 0 in accumulated
// mode.
int FillOverviewCell(const Model& m, const TimetableView& view, int32_t session, int day, int line, int halfSlot,
                     std::array<std::string, CellElementSlots>& captions);

} // namespace zw
