/*
 * Turns timetable cells into text, either one clipboard string or a set of captions for an
 * overview cell, following the element codes of the view's layout. Both paths make an
 * ElementContext with CellContext, map each code with ElementOfCode and take the text from
 * ElementText; the clipboard path then cuts and pads it into columns. The clipboard functions also
 * need a DaySessionTable filled beforehand for the same resource and day, because its entries are
 * where their ring walks start. A negative index means "nothing here" throughout, and the model is
 * read but not changed.
 */
#include "printing/cell_text.h"

#include <algorithm>
#include <cstdio>

#include "model/distribution.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/ascii.h"

namespace zw {

namespace {

struct CodeName {
    std::string_view code;
    CellElement element;
};

// Searched from the top without regard to case, so a code must not appear twice: the later entry
// would never be reached.
constexpr CodeName kCodes[] = {
    {"Pref", CellElement::Pref}, {"Hora", CellElement::Hora}, {"Dura", CellElement::Dura},
    {"As4", CellElement::As4},   {"As8", CellElement::As8},   {"As40", CellElement::As40},
    {"Pr4", CellElement::Pr4},   {"Pr40", CellElement::Pr40}, {"Dep", CellElement::Dep},
    {"Gr", CellElement::Gr},     {"Tur", CellElement::Tur},   {"Niv", CellElement::Niv},
    {"Cur", CellElement::Cur},   {"Gru", CellElement::Gru},   {"Au4", CellElement::Au4},
    {"Au40", CellElement::Au40}, {"Edif", CellElement::Edif}, {"Con", CellElement::Con},
    {"NAI", CellElement::NAI},   {"DG", CellElement::DG},     {"HorD", CellElement::HorD},
};

// The record at `i`, or null when `i` is negative or past either the table's limit or its current
// count. ElementText relies on the null to leave out texts whose record does not exist.
const Resource* RecordAt(const ResourceTable& table, int32_t i)
{
    return i >= 0 && i < table.Limit() && i < table.Count ? &table[static_cast<size_t>(i)] : nullptr;
}

std::string Field(const char* text, size_t size)
{
    return std::string(TextOf(text, size));
}

} // namespace

// Unused and unknown codes both give None, which has no text and width 0, so a layout holding such
// a code still composes and the slot stays blank.
CellElement ElementOfCode(const ElementCode& code)
{
    if (!CodeInUse(code))
        return CellElement::None;
    const std::string_view text = CodeText(code);
    for (const CodeName& c : kCodes) {
        if (EqualNoCase(text, c.code))
            return c.element;
    }
    return CellElement::None;
}

// Column width of an element in the clipboard text. Two values are special to
// ComposeClipboardCellText: -1 writes the text whole with no padding, and 0 drops the element
// together with its separator.
int ClipboardWidth(CellElement element, bool accumulated)
{
    switch (element) {
    case CellElement::Pref: case CellElement::Tur: case CellElement::DG: return 1;
    case CellElement::Hora: return 5;
    case CellElement::Dura: return -1;
    case CellElement::As4: case CellElement::As8: case CellElement::Pr4: case CellElement::Gr:
    case CellElement::Au4: return 10;
    case CellElement::As40: case CellElement::Pr40: case CellElement::Dep: case CellElement::Au40: return 40;
    case CellElement::Niv: return 5;
    case CellElement::Cur: case CellElement::Con: case CellElement::NAI: return 3;
    // Accumulated cells list several groups joined by commas, such as "A,B,C", which would not fit
    // the usual 2 characters.
    case CellElement::Gru: return accumulated ? 10 : 2;
    case CellElement::Edif: return 2;
    case CellElement::HorD: case CellElement::None: return 0;
    }
    return 0;
}

// View kinds not listed fall to the teachers' table, so a new kind of group or room view must be
// added here.
const ResourceTable& ViewTable(const Model& m, int viewKind)
{
    switch (viewKind) {
    case ViewGroup: case ViewAllGroups: return m.Groups;
    case ViewRoom: case ViewAllRooms: return m.Rooms;
    default: return m.Teachers;
    }
}

bool SessionConcerns(const Model& m, const Session& s, ResourceKind kind, int32_t index)
{
    // Tested first, so that a negative index cannot match a negative placement and make a session
    // without that resource seem to concern it.
    if (index < 0)
        return false;
    switch (kind) {
    case ResourceKind::Teacher: return PlacedTeacher(m, s) == index;
    case ResourceKind::Group: return PlacedGroup(m, s) == index;
    case ResourceKind::Room: return PlacedRoom(m, s) == index;
    }
    return false;
}

// Collects, for one resource and day, the session at each half-slot row, by layer; -1 marks an
// empty place. With an index or day out of range the table is left all empty, which later readers
// treat as a day without sessions.
void BuildDaySessionTable(const Model& m, const ResourceTable& table, int32_t index, int day, bool bothFrames,
                          DaySessionTable& out)
{
    for (auto& layer : out.at)
        layer.fill(-1);
    if (index < 0 || index >= table.Limit() || day < 0 || day >= MaxDays)
        return;
    const int rows = std::min(DayLength(m), PeriodRowsPerFrame);
    for (int r = 0; r < rows; ++r) {
        // Grid cells run day after day: with a day length of 12, row 3 of day 2 is cell 2 * 12 + 3
        // = 27.
        const int cell = day * DayLength(m) + r;
        if (cell < 0 || cell >= GridCells)
            break;
        // A room's occupied layers are moved to the front: layers holding 7, -1, 9 become 7, 9,
        // -1. A layer number in `out` is therefore not the room's own layer number.
        if (table.Kind() == ResourceKind::Room) {
            int packed = 0;
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t s = table.Occ(static_cast<size_t>(index), l, cell);
                if (s >= 0)
                    out.at[static_cast<size_t>(packed++)][static_cast<size_t>(r)] = s;
            }
        } else {
            out.at[0][static_cast<size_t>(r)] = table.Occ(static_cast<size_t>(index), 0, cell);
            // Without `bothFrames` layer 1 keeps the -1 set above, so later walks skip it.
            if (bothFrames)
                out.at[1][static_cast<size_t>(r)] = table.Occ(static_cast<size_t>(index), 1, cell);
        }
    }
}

// The preferences stamped from the resource's distribution win; its own grid shows through where
// the stamp left '.'. Filling with '.' first is what lets the loop tell stamped cells from
// untouched ones.
PreferenceGrid ComposedPreferenceGrid(const Model& m, const Resource& r)
{
    PreferenceGrid grid;
    grid.fill('.');
    StampCode(m, grid, r.distribution, 1);
    for (size_t i = 0; i < grid.size(); ++i) {
        if (grid[i] == '.')
            grid[i] = r.grid[i];
    }
    return grid;
}

// Accumulating applies to teacher views alone, and a view without a layout never accumulates.
bool AccumulatedMode(const TimetableView& view)
{
    return view.layout && view.layout->AccumulateGroups && (view.viewKind == ViewTeacher || view.viewKind == ViewAllTeachers);
}

// Walks the whole ring of `start` and gathers the sessions that share its teacher. Two such
// sessions with groups A and B of 20 and 15 pupils give the letters "A,B" and 35 pupils. Repeated
// groups are not merged: each session adds its letter and its pupils. An invalid `start` gives an
// empty result.
AccumulatedGroups AccumulateGroups(const Model& m, int32_t start)
{
    AccumulatedGroups out;
    if (!IsSessionIndex(m, start))
        return out;
    const Session& first = m.Sessions[static_cast<size_t>(start)];
    WalkRing(m, start, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealIndex(s.group) && s.teacher == first.teacher) {
            // A group without a record adds no letter, but its pupils are still counted below.
            if (const Resource* g = RecordAt(m.Groups, s.group)) {
                if (!out.letters.empty())
                    out.letters += ',';
                out.letters += Field(g->GRUPO(), kGrupoSize);
            }
            if (s.assignment >= 0 && s.assignment < static_cast<int32_t>(m.SubjectAssignments.size()) &&
                s.assignment < MaxSubjectAssignments)
                out.pupils += m.SubjectAssignments[static_cast<size_t>(s.assignment)].NALUM;
        }
        return true;
    });
    return out;
}

// No value and an empty string differ: no value makes the clipboard text skip the column, while an
// empty string keeps it as blanks. Pref, Hora, Dura and HorD come from the cell, not the session,
// so they work with an invalid session too. `ctx.m` must not be null.
std::optional<std::string> ElementText(CellElement element, const ElementContext& ctx)
{
    const Model& m = *ctx.m;
    const Session* s = IsSessionIndex(m, ctx.session) ? &m.Sessions[static_cast<size_t>(ctx.session)] : nullptr;
    const bool firstLine = ctx.line == 0;
    // Elements of the cell's edges: the first line, and on printed cells the last.
    const bool edgeLine = firstLine || (ctx.printed && ctx.lastLine);
    // Clamped because `h` indexes the period texts directly. Pref uses the unclamped half-slot
    // instead and checks the resulting cell.
    const int h = std::clamp(ctx.halfSlot, 0, PeriodRowsPerFrame - 1);
    const PeriodRow& row = m.PeriodTexts[0][h];

    const SubjectName* subject = nullptr;
    if (s && s->subjectName >= 0 && s->subjectName < MaxSubjectNames &&
        s->subjectName < static_cast<int32_t>(m.SubjectNames.size()))
        subject = &m.SubjectNames[static_cast<size_t>(s->subjectName)];
    const Resource* teacher = s ? RecordAt(m.Teachers, PlacedTeacher(m, *s)) : nullptr;
    const Resource* group = s ? RecordAt(m.Groups, PlacedGroup(m, *s)) : nullptr;
    const int32_t roomIndex = s ? PlacedRoom(m, *s) : -1;
    const Resource* room = RecordAt(m.Rooms, roomIndex);
    const SubjectAssignment* line = nullptr;
    if (s && s->assignment >= 0 && s->assignment < MaxSubjectAssignments &&
        s->assignment < static_cast<int32_t>(m.SubjectAssignments.size()))
        line = &m.SubjectAssignments[static_cast<size_t>(s->assignment)];
    const bool accumulated = AccumulatedMode(ctx.view);

    switch (element) {
    case CellElement::None:
        return std::nullopt;
    case CellElement::Pref: {
        if (!edgeLine)
            return std::nullopt;
        const Resource* own = RecordAt(ViewTable(m, ctx.view.viewKind), ctx.view.resourceIndex);
        if (!own)
            return std::nullopt;
        // Two half-slots per period: with 6 periods, half-slot 3 of day 2 is cell 2 * 6 * 2 + 3 =
        // 27.
        const int cell = ctx.day * m.Periods * 2 + ctx.halfSlot;
        if (cell < 0 || cell >= GridCells)
            return std::nullopt;
        // A caller that has composed the distribution into the grid passes it in; otherwise the
        // resource's own grid is shown.
        const char c = ctx.composedGrid ? (*ctx.composedGrid)[static_cast<size_t>(cell)] : own->grid[static_cast<size_t>(cell)];
        return std::string(1, c);
    }
    case CellElement::Hora:
        if (!edgeLine)
            return std::nullopt;
        // The last printed line shows the start of the next row, or the same row's start when
        // there is no next one. A cell of a single line is both first and last, and the first line
        // wins.
        if (ctx.printed && !firstLine) {
            const int next = std::min(h + 1, PeriodRowsPerFrame - 1);
            return Field(m.PeriodTexts[0][next].start, sizeof row.start);
        }
        return Field(row.start, sizeof row.start);
    case CellElement::Dura: {
        if (!edgeLine)
            return std::nullopt;
        char buf[40];
        // Printed cells use the minutes the caller worked out, which may span two half-slots;
        // others use the row's own text.
        if (ctx.printed)
            std::snprintf(buf, sizeof buf, "[%dm]", ctx.durationMinutes);
        else
            std::snprintf(buf, sizeof buf, "[%sm]", Field(row.duration, sizeof row.duration).c_str());
        return std::string(buf);
    }
    case CellElement::As4:
        return subject ? std::optional(Field(subject->ABREV, sizeof subject->ABREV)) : std::nullopt;
    case CellElement::As8:
        return subject ? std::optional(Field(subject->ABREV8, sizeof subject->ABREV8)) : std::nullopt;
    case CellElement::As40:
        return subject ? std::optional(Field(subject->NOMBRE, sizeof subject->NOMBRE)) : std::nullopt;
    case CellElement::Pr4:
        return teacher ? std::optional(Field(teacher->ABREV, sizeof teacher->ABREV)) : std::nullopt;
    case CellElement::Pr40:
        return teacher ? std::optional(Field(teacher->names, sizeof teacher->names)) : std::nullopt;
    case CellElement::Dep:
        return teacher ? std::optional(Field(teacher->DEPART(), kDepartSize)) : std::nullopt;
    case CellElement::Gr:
        return group ? std::optional(Field(group->ABREV, sizeof group->ABREV)) : std::nullopt;
    case CellElement::Tur:
        return group ? std::optional(Field(group->TURNO(), kTurnoSize)) : std::nullopt;
    case CellElement::Niv:
        return group ? std::optional(Field(group->NIVEL(), kNivelSize)) : std::nullopt;
    case CellElement::Cur:
        return group ? std::optional(Field(group->CURSO(), kCursoSize)) : std::nullopt;
    case CellElement::Gru:
        if (!group)
            return std::nullopt;
        // The walk begins at the layer's start when the caller knows it, since that session sets
        // the teacher compared and the order of the letters.
        if (accumulated)
            return AccumulateGroups(m, ctx.accumulateFrom >= 0 ? ctx.accumulateFrom : ctx.session).letters;
        return Field(group->GRUPO(), kGrupoSize);
    case CellElement::Au4:
        return room ? std::optional(Field(room->ABREV, sizeof room->ABREV)) : std::nullopt;
    case CellElement::Au40:
        return room ? std::optional(Field(room->names, sizeof room->names)) : std::nullopt;
    case CellElement::Edif: {
        std::string text;
        // A building set on the assignment takes precedence over the room's. With neither, the
        // text is empty rather than missing, so the column keeps its place.
        if (line && line->EDIFICIO != 0)
            text = std::string(1, static_cast<char>(line->EDIFICIO));
        else if (room)
            text = Field(room->EDIFICIO(), kEdificioSize);
        return text;
    }
    case CellElement::Con: {
        if (!line || line->NCON == kNone)
            return std::string();
        return std::to_string(line->NCON);
    }
    case CellElement::NAI: {
        int32_t pupils = line ? line->NALUM : 0;
        if (accumulated)
            pupils = AccumulateGroups(m, ctx.accumulateFrom >= 0 ? ctx.accumulateFrom : ctx.session).pupils;
        // Zero is shown as a blank, whether it was counted or there is no assignment.
        return pupils == 0 ? std::string() : std::to_string(pupils);
    }
    case CellElement::DG:
        return group ? std::optional(Field(group->DESCRIP(), kDescripSize)) : std::nullopt;
    case CellElement::HorD:
        // The day is checked because it indexes the texts directly; `h` is already clamped.
        if (!ctx.printed || !edgeLine || ctx.day < 0 || ctx.day >= MaxDays)
            return std::nullopt;
        return Field(m.FrameDayPeriodTexts[0][ctx.day][h], 21);
    }
    return std::nullopt;
}

ElementContext CellContext(const Model& m, const TimetableView& view, int32_t session, int day, int halfSlot,
                           int line, int printedLines)
{
    ElementContext ctx;
    ctx.m = &m;
    ctx.view = view;
    ctx.session = session;
    ctx.day = day;
    ctx.halfSlot = halfSlot;
    ctx.line = line;
    if (printedLines > 0) {
        ctx.printed = true;
        ctx.lastLine = line == std::clamp(printedLines, 1, 10) - 1;
    }
    return ctx;
}

// A key for comparing what sessions show: sessions with equal keys have the same text in each
// element that is not tied to a cell's edge. Without a layout the key is empty.
std::string CellLineKey(const Model& m, const TimetableView& view, int32_t session, int day, int halfSlot)
{
    // The second of three lines: no element of the first or the last.
    const ElementContext ctx = CellContext(m, view, session, day, halfSlot, 1, 3);
    std::string key;
    if (view.layout)
        for (const ElementCode& code : view.layout->CellCodes) {
            key += ElementText(ElementOfCode(code), ctx).value_or("");
            // Added after blank elements too, so that texts "AB", "C" and "A", "BC" give different
            // keys.
            key += '\x1f';
        }
    return key;
}

namespace {

// Calls visit(session, start of its layer's ring) for every member of the
// view's resource placed over the cell of `day` and half-slot `h`, met
// walking the rings of the cell's layers, until it answers false. The
// pieces of a lesson placed over other periods are not the cell's.
template <typename Visit>
void ForClipboardCellSessions(const Model& m, const TimetableView& view, const DaySessionTable& dayTable, int day,
                              int h, Visit&& visit)
{
    const ResourceKind kind = ViewTable(m, view.viewKind).Kind();
    const int cell = day * DayLength(m) + h;
    // Shared by all the layers, so that a visitor answering false ends the outer loop as well as
    // the ring being walked.
    bool more = true;
    for (int l = 0; l < RoomLayers && more; ++l) {
        // `h` is not checked here; callers must pass one from 0 to PeriodRowsPerFrame - 1.
        const int32_t start = dayTable.at[static_cast<size_t>(l)][static_cast<size_t>(h)];
        if (start < 0)
            continue;
        WalkRing(m, start, [&](int32_t k) {
            const Session& x = m.Sessions[static_cast<size_t>(k)];
            // A session at cell 27 with length 2 covers 27 and 28. A length of 0 counts as 1, so
            // such a session still covers its own cell.
            const bool over = x.cell >= 0 && x.cell <= cell && cell < x.cell + std::max<int>(x.length, 1);
            if (IsRealMember(x) && over && SessionConcerns(m, x, kind, view.resourceIndex))
                more = visit(k, start);
            return more;
        });
    }
}

} // namespace

std::string HiddenLinesMark(int hidden)
{
    return "+" + std::to_string(hidden);
}

// How many lines the cell needs, counted with the same walk ComposeClipboardCellText uses to find
// a line, so the two must keep the same filter. Accumulated groups share one line, hence at most 1
// there.
int ClipboardCellLines(const Model& m, const TimetableView& view, const DaySessionTable& dayTable, int day,
                       int halfSlot)
{
    if (halfSlot < 0 || halfSlot >= PeriodRowsPerFrame)
        return 0;
    int count = 0;
    ForClipboardCellSessions(m, view, dayTable, day, halfSlot, [&](int32_t, int32_t) {
        ++count;
        return true;
    });
    return AccumulatedMode(view) ? std::min(count, 1) : count;
}

// Writes one line of a cell to `out` and returns 1. Returns -2 for a negative `session` or a line
// after the first in accumulated mode, and -1 when the period is out of range or no session is met
// for `line`; `out` is then untouched. `session` is tested for its sign alone: the session shown
// is found by the walk.
int ComposeClipboardCellText(const Model& m, const TimetableView& view, const DaySessionTable& dayTable,
                             bool firstHalf, int32_t session, std::string& out, char endChar,
                             std::string_view separator, int line, int period, int day)
{
    if (session < 0)
        return -2;
    const bool accumulated = AccumulatedMode(view);
    if (accumulated && line > 0)
        return -2;
    // Periods count from 1: the second half of period 3 is half-slot (3 - 1) * 2 + 1 = 5.
    const int h = (period - 1) * 2 + (firstHalf ? 0 : 1);
    if (h < 0 || h >= PeriodRowsPerFrame)
        return -1;

    // The session of this line: the (line + 1)-th member of the resource met
    // walking the rings of the cell's layers.
    int32_t found = -1, foundLayerStart = -1;
    int count = 0;
    ForClipboardCellSessions(m, view, dayTable, day, h, [&](int32_t k, int32_t start) {
        if (count++ < line)
            return true;
        found = k;
        foundLayerStart = start;
        return false;
    });
    if (found < 0)
        return -1;

    ElementContext ctx = CellContext(m, view, found, day, h, line);
    // Groups are gathered from the start of the layer's ring, not from the session found, which
    // may lie further along it.
    ctx.accumulateFrom = foundLayerStart;

    // Must be at least as long as the widest column, 40, because an empty text is padded over its
    // full width.
    static constexpr std::string_view kBlanks = "                                                 ";  // 49
    out.clear();
    if (view.layout) {
        for (const ElementCode& code : view.layout->CellCodes) {
            const CellElement e = ElementOfCode(code);
            const std::optional<std::string> text = ElementText(e, ctx);
            if (!text)
                continue;
            const int width = ClipboardWidth(e, accumulated);
            if (width == 0)
                continue;
            if (width < 0) {
                out += *text;
            } else {
                // The long abbreviation shows 8 characters in a column of 10.
                const size_t cut = e == CellElement::As8 ? 8 : static_cast<size_t>(width);
                const std::string_view piece = std::string_view(*text).substr(0, cut);
                out += piece;
                // `cut` never exceeds the width, so this subtraction cannot wrap; an As8 text of 8
                // characters gets 2 blanks.
                out += kBlanks.substr(0, static_cast<size_t>(width) - piece.size());
            }
            out += separator;
        }
    }
    // Each column left a separator behind it, and the last character gives way to `endChar`: with
    // ";" as separator, "A;B;" ends as "A;B" and `endChar`. A line without columns is `endChar`
    // alone.
    if (out.empty())
        out = std::string(1, endChar);
    else
        out.back() = endChar;
    return 1;
}

} // namespace zw

namespace zw {

// Fills one caption per layout slot for a line of the cell and returns 1. Returns -2 without a
// layout, for an empty cell or for a line after the first in accumulated mode, and -1 when the
// session is invalid or does not concern the view's resource. Captions are cleared before any
// return, so no text of an earlier cell remains.
int FillOverviewCell(const Model& m, const TimetableView& view, int32_t session, int day, int line, int halfSlot,
                     std::array<std::string, CellElementSlots>& captions)
{
    for (auto& c : captions)
        c.clear();
    if (!view.layout)
        return -2;
    const CellLayout& layout = *view.layout;
    const ResourceTable& table = ViewTable(m, view.viewKind);
    const Resource* own = view.resourceIndex >= 0 && view.resourceIndex < table.Limit()
                              ? &table[static_cast<size_t>(view.resourceIndex)]
                              : nullptr;
    const PreferenceGrid composed = own ? ComposedPreferenceGrid(m, *own) : PreferenceGrid{};
    ElementContext ctx = CellContext(m, view, session, day, halfSlot, line, layout.LineCount);
    // Points to a local grid, so this context must not be kept after the function returns.
    ctx.composedGrid = own ? &composed : nullptr;
    // An empty cell still shows its preference on the first line, so captions may hold text
    // although the result is -2.
    if (session < 0) {
        for (int e = 0; e < CellElementSlots; ++e) {
            if (ElementOfCode(layout.CellCodes[static_cast<size_t>(e)]) == CellElement::Pref && line == 0)
                captions[static_cast<size_t>(e)] = ElementText(CellElement::Pref, ctx).value_or("");
        }
        return -2;
    }
    if (AccumulatedMode(view) && line > 0)
        return -2;
    // The index is checked before the session is read; the order of the two tests matters.
    if (!IsSessionIndex(m, session) ||
        !SessionConcerns(m, m.Sessions[static_cast<size_t>(session)], table.Kind(), view.resourceIndex))
        return -1;
    const int h = std::clamp(halfSlot, 0, PeriodRowsPerFrame - 1);
    ctx.durationMinutes = m.PeriodTexts[0][h].durationMinutes;
    // With MediasHoras set, the next half-slot's minutes are added, so rows of 30 and 25 give 55.
    // The last row has no next one and keeps its own.
    if (m.MediasHoras && h + 1 < PeriodRowsPerFrame)
        ctx.durationMinutes += m.PeriodTexts[0][h + 1].durationMinutes;
    for (int e = 0; e < CellElementSlots; ++e) {
        const CellElement element = ElementOfCode(layout.CellCodes[static_cast<size_t>(e)]);
        if (element == CellElement::HorD)
            continue;   // the weekly report's only
        captions[static_cast<size_t>(e)] = ElementText(element, ctx).value_or("");
    }
    return 1;
}

} // namespace zw
