/*
 * Turns the state of a timetable view into a flat list of fills, frames, texts and lines, and can
 * write such a list out as plain text. BuildTimetableDisplayList lays down the corner, headers and
 * labels, then gives each day column or resource row to a LanePainter, which appends a white
 * ground, the empty boxes and the session boxes. ComposeCellText fills one line of a box and asks
 * ElementText for the words. The parts share the model, the view state and the geometry read-only
 * and append to the same list. Order in that list matters, because later items are meant to cover
 * earlier ones.
 */
#include "solution/cell_painting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "model/distribution.h"
#include "model/placement.h"
#include "model/text.h"
#include "solution/cell_texts.h"
#include "solution/grid_input.h"
#include "solution/session_flags.h"

namespace zw {

namespace {

// The colours hold blue in the high byte and red in the low one, so red is 0x0000FF and aqua
// 0xFFFF00. A value written in the usual web order would come out with red and blue swapped.
constexpr uint32_t kHeaderColour = 0xCDEFFF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFrame1Fill = 0xD7E3EA;
constexpr uint32_t kMaroon = 0x000080;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kAqua = 0xFFFF00;

using Rect = LayoutRect;

// The array overload takes the size from the type. Fields reached through an accessor, such as
// GRUPO(), go through this one and must pass their own size constant, since a pointer no longer
// carries it.
std::string Field(const char* text, size_t size) { return std::string(TextOf(text, size)); }
template <size_t N>
std::string Field(const char (&text)[N]) { return Field(text, N); }

bool Valid(int32_t i, int32_t count) { return i >= 0 && i < count; }

// Adds items of the picture.
struct Canvas {
    DisplayList& out;
    // Stamped on each item as it is added, so it has to be set before the call. ComposeCellText
    // and LanePainter leave it at Body.
    DisplayItem::Pane pane = DisplayItem::Body;

    void Fill(const Rect& r, uint32_t colour)
    {
        DisplayItem it;
        it.kind = DisplayItem::Fill;
        it.pane = pane;
        Put(it, r);
        it.colour = colour;
        out.push_back(std::move(it));
    }
    void Frame(const Rect& r, uint32_t colour, int pen)
    {
        DisplayItem it;
        it.kind = DisplayItem::Frame;
        it.pane = pane;
        Put(it, r);
        it.colour = colour;
        it.pen = pen;
        out.push_back(std::move(it));
    }
    // A clip without width or height adds nothing. Callers rely on this: they cut rectangles down
    // to the box with std::min and leave it to this test to drop what lies outside.
    void Text(const Rect& clip, std::string text, const FontRecord& font, uint32_t colour,
              uint32_t back = kNoColour)
    {
        if (clip.right <= clip.left || clip.bottom <= clip.top)
            return;
        DisplayItem it;
        it.kind = DisplayItem::Text;
        it.pane = pane;
        Put(it, clip);
        it.colour = colour;
        it.back = back;
        it.text = std::move(text);
        it.font = font;
        out.push_back(std::move(it));
    }
    // For a line the four rectangle fields hold its two end points, not a box. The pen keeps the
    // item's default.
    void Line(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        DisplayItem it;
        it.kind = DisplayItem::Line;
        it.pane = pane;
        it.left = x0;
        it.top = y0;
        it.right = x1;
        it.bottom = y1;
        it.colour = colour;
        out.push_back(std::move(it));
    }
    static void Put(DisplayItem& it, const Rect& r)
    {
        it.left = r.left;
        it.top = r.top;
        it.right = r.right;
        it.bottom = r.bottom;
    }
};

// The condition character of every cell of a resource: its distribution
// code stamped over '.', and its own grid where the code leaves '.'.
PreferenceGrid ConditionGrid(const Model& m, const Resource& r)
{
    // The stamped code wins: where it gives 'x' and the resource's own grid has 'p', the result is
    // 'x'. A zero byte in the own grid reads as '.'. The grid is built anew on each call.
    PreferenceGrid grid;
    grid.fill('.');
    StampCode(m, grid, r.distribution, 1);
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i] == '.')
            grid[i] = r.grid[i] ? r.grid[i] : '.';
    return grid;
}

// The -1 for an index that is no session equals neither frame 0 nor frame 1, so comparisons with a
// frame simply fail.
int SessionFrameOf(const Model& m, int32_t s)
{
    return IsSessionIndex(m, s) ? m.Sessions[static_cast<size_t>(s)].timeFrame : -1;
}

// Only the low 24 bits of the stored colour are kept. A number outside the connection list gives
// black.
uint32_t ConnectionColour(const Model& m, int32_t n)
{
    if (n >= 0 && n < static_cast<int32_t>(m.Connections.size()))
        return static_cast<uint32_t>(m.Connections[static_cast<size_t>(n)].backgroundColour) & 0xFFFFFF;
    return 0;
}


// The members of the ring of s that have a real group and the same teacher.
template <typename Visit>
void SameTeacherMembers(const Model& m, int32_t s, Visit&& visit)
{
    // The index s is used unchecked, so it must be a session of the model. Returning true from the
    // callback keeps the walk going. The group test comes before visit because the "Gru" element
    // indexes m.Groups with the visited session's group without testing it again.
    const int32_t teacher = EffectiveTeacher(m, m.Sessions[static_cast<size_t>(s)]);
    WalkRing(m, s, [&](int32_t k) {
        const Session& x = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(x) && IsRealIndex(EffectiveGroup(m, x)) && EffectiveTeacher(m, x) == teacher)
            visit(x);
        return true;
    });
}

// Whether x at the half-slot after prev's continues the same box: the same
// session running on, or a later piece holding the same assignments.
bool Continues(const Model& m, int32_t prev, int32_t x, const ResourceTable& table, int32_t res)
{
    // An empty half-slot (-1) on either side ends the box. For two different sessions only the
    // later one's piece number counts: piece 1 after piece 0 may join when the assignments agree,
    // while a piece 0 starts a new box whatever stands before it. The arguments are therefore not
    // interchangeable.
    if (!IsSessionIndex(m, prev) || !IsSessionIndex(m, x))
        return false;
    if (prev == x)
        return true;
    const Session& a = m.Sessions[static_cast<size_t>(prev)];
    const Session& b = m.Sessions[static_cast<size_t>(x)];
    return b.piece > 0 && SameAssignmentsForResource(m, prev, x, a.cell, b.cell, table, res);
}

// Declared ahead because LanePainter::LineKey compares sessions by these texts.
std::string ElementText(const Model& m, const TimetableViewState& state, std::string_view code, int32_t resource,
                        int halfSlot, int day, const Session& s, char condition);

// One lane: a day column of a single view or a resource row of an overview.
// Positions along the axis come from the geometry; across, the lane spans
// [cross0, cross1).
class LanePainter {
public:
    // The state must have a current layout, as it is dereferenced here, and res must be a valid
    // index of the view's table. The line limit is held to 1..10 and doubled in a single view with
    // MediasHoras: a LineCount of 12 becomes 10, then 20.
    LanePainter(const Model& m, const TimetableViewState& state, const GridGeometry& g, DisplayList& out,
                int32_t res, int cross0, int cross1)
        : m_(m), st_(state), g_(g), lay_(*state.CurrentLayout), table_(ViewResources(m, state.ViewKind)),
          canvas_{out}, res_(res), cross0_(cross0), cross1_(cross1)
    {
        single_ = IsSingleView(state.ViewKind);
        maxLines_ = std::clamp(lay_.LineCount, 1, 10) * (single_ && m.MediasHoras ? 2 : 1);
        twoFrames_ = g.FrameLaidOut[1];
        kind_ = ViewResourceKind(state.ViewKind);
        // With UsarBandas a group lives in one time frame, taken from its own record. Without it
        // groups count as frame 0.
        groupFrame_ = 0;
        if (kind_ == ResourceKind::Group && m.UsarBandas)
            groupFrame_ = table_[static_cast<size_t>(res)].timeFrame == 1 ? 1 : 0;
    }

    // A cell of the lane: day, half-slot and geometry index.
    struct Slot {
        // The index is what AxisSpan expects. In a single view it equals the half-slot. In an
        // overview it runs on across the days: with a step of 2, the third column has index 4
        // whatever its day.
        int day, halfSlot, index;
    };

    // The slots must come in order of day and half-slot, because SessionBox looks at its
    // neighbours to merge boxes. The empty boxes all go down before the first session box, so that
    // a merged box covers the empty ones beneath it. Within a slot frame 1 follows frame 0 and
    // lies on top.
    void Paint(const std::vector<Slot>& slots)
    {
        canvas_.Fill(Box(g_.DataEdge(), single_ ? g_.Height() : g_.Width()), kWhite);
        for (const Slot& s : slots)
            EmptyBox(s);
        for (size_t i = 0; i < slots.size(); ++i)
            for (int f = 0; f < TimeFrames; ++f)
                if (g_.FrameLaidOut[static_cast<size_t>(f)])
                    SessionBox(slots, i, f);
    }

private:
    // A single view runs down the page and an overview runs across it, so the axis positions
    // become top and bottom in the one and left and right in the other.
    Rect Box(int from, int to) const
    {
        if (single_)
            return {cross0_, from, cross1_, to};
        return {from, cross0_, to, cross1_};
    }

    // A group shows its own frame alone. Overviews, and views with one frame laid out, show frame
    // 0 and add frame 1 when it is laid out. Otherwise the view's tick boxes decide, and there f
    // is used directly as an array index; callers therefore make sure a text or session exists
    // before passing its frame, since TextFrame gives -1 without one.
    bool FrameVisible(int f) const
    {
        if (kind_ == ResourceKind::Group)
            return f == groupFrame_;
        if (!twoFrames_ || !single_)
            return f == 0 || twoFrames_;
        const auto& boxes = kind_ == ResourceKind::Teacher ? st_.TeacherFrames : st_.RoomFrames;
        return boxes[static_cast<size_t>(f)];
    }

    // Numbers the half-slots of the week in one run: if a day had 48 of them, day 1, half-slot 4
    // would be cell 52.
    int Cell(int day, int h) const { return day * DayLength(m_) + h; }

    int32_t Text(int day, int h) const { return FindCellText(m_, day, h, table_, res_); }
    int TextFrame(int32_t t) const { return t >= 0 ? m_.CellTexts[static_cast<size_t>(t)].timeFrame : -1; }

    // The session shown for frame f at a half-slot, -1 none.
    int32_t ShownSession(int day, int h, int f) const
    {
        if (!FrameVisible(f) && kind_ != ResourceKind::Group)
            return -1;
        // The layer argument of SessionInCell has two uses. For teachers and groups it is the time
        // frame. For rooms it is one of several parallel layers, so the frame has to be read from
        // the session, and the first layer with a session of frame f wins.
        if (kind_ == ResourceKind::Room) {
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t s = SessionInCell(m_, table_, res_, l, day, h);
                if (s >= 0 && SessionFrameOf(m_, s) == f)
                    return s;
            }
            return -1;
        }
        return SessionInCell(m_, table_, res_, f, day, h);
    }

    // For rooms f plays no part: a session in one of the layers is enough, provided its own frame
    // is visible.
    bool AnyVisibleSession(int day, int h, int f) const
    {
        if (kind_ == ResourceKind::Room) {
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t s = SessionInCell(m_, table_, res_, l, day, h);
                if (s >= 0 && FrameVisible(SessionFrameOf(m_, s)))
                    return true;
            }
            return false;
        }
        return FrameVisible(f) && SessionInCell(m_, table_, res_, f, day, h) >= 0;
    }

    // Draws the box of a half-slot with nothing in it. Teachers and rooms skip it when a visible
    // session or held text is there. A group's box is drawn regardless, and SessionBox paints over
    // it where needed.
    void EmptyBox(const Slot& s)
    {
        const int f = kind_ == ResourceKind::Group ? groupFrame_ : 0;
        int from = 0, to = 0;
        if (!g_.AxisSpan(f, s.index, from, to) || from < g_.DataEdge())
            return;
        const int32_t t = Text(s.day, s.halfSlot);
        if (kind_ != ResourceKind::Group) {
            if (AnyVisibleSession(s.day, s.halfSlot, 0))
                return;
            if (t >= 0 && FrameVisible(TextFrame(t)))
                return;
            // The two frames have their own clock times, so the same half-slot number need not
            // mean the same time. The teacher's whole day in frame 1 is searched, and a session
            // there that overlaps this half-slot of frame 0 in time leaves no room for an empty
            // box.
            if (kind_ == ResourceKind::Teacher && twoFrames_ && FrameVisible(1)) {
                for (int h = 2 * (lay_.FirstPeriod - 1); h < 2 * lay_.LastPeriod; h += g_.Step)
                    if (SessionInCell(m_, table_, res_, 1, s.day, h) >= 0 && SlotsOverlap(m_, 0, s.halfSlot, 1, h))
                        return;
            }
        }
        const Rect box = Box(from, to);
        canvas_.Fill(box, kWhite);
        canvas_.Frame(box, f == 1 ? kMaroon : kGreyTextColour, 1);
        if (Selected(s, f) && ShownSession(s.day, s.halfSlot, f) < 0 && t < 0)
            canvas_.Frame(box, kGreyTextColour, 3);
        // Session -1 makes ComposeCellText write the condition character and nothing else.
        ComposeCellText(m_, st_, canvas_.out, Band(box, 0), res_, 0, s.halfSlot, s.day, -1, box);
    }

    bool Selected(const Slot& s, int f) const
    {
        // In a single view the lane is a day, so the frame has to match as well. In an overview
        // the lane is a resource, and the selection holds for both frames.
        if (lay_.SelectedDay != s.day || lay_.SelectedSlot != s.halfSlot)
            return false;
        if (single_)
            return lay_.SelectedLayer == f;
        return lay_.SelectedResource == res_;
    }

    Rect Band(const Rect& box, int line) const
    {
        const int h = std::max(1, lay_.LineHeight);
        return {box.left, box.top + line * h, box.right, box.top + (line + 1) * h};
    }

    // Draws the box that starts at slot i for frame f, merged over the following half-slots where
    // the session goes on. A slot that an earlier box has already covered gets just its condition
    // character and break line.
    void SessionBox(const std::vector<Slot>& slots, size_t i, int f)
    {
        const Slot& s = slots[i];
        const int32_t t = Text(s.day, s.halfSlot);
        const int tf = TextFrame(t);
        const bool textShown = t >= 0 && (kind_ == ResourceKind::Group ? tf == groupFrame_ : FrameVisible(tf));
        const int32_t x = ShownSession(s.day, s.halfSlot, f);
        if (x < 0 && !textShown)
            return;
        int from = 0, to = 0;
        if (!g_.AxisSpan(f, s.index, from, to) || from < g_.DataEdge())
            return;
        Rect box = Box(from, to);
        // A held text without a session gives a box in the text's own frame only, otherwise it
        // would appear once for each frame laid out.
        const bool own = x >= 0 || (textShown && tf == f);
        if (!own)
            return;
        const uint32_t fill = f == 1 ? kFrame1Fill : kButtonFaceColour;
        const uint32_t border = f == 1 ? kMaroon : kGreyTextColour;
        const bool repeat = lay_.RepeatInEveryCell != 0;
        const int32_t prev = i > 0 ? ShownSession(slots[i - 1].day, slots[i - 1].halfSlot, f) : -1;
        const bool sameDayAsPrev = i > 0 && slots[i - 1].day == s.day;
        // This test and the extending loop further down must agree. A slot skipped here has to be
        // one that the earlier box reached, or it would stay blank. Both use Continues on
        // neighbouring slots, stay within one day and let a held text start a box of its own.
        const bool continuation = !repeat && x >= 0 && sameDayAsPrev && t < 0 &&
                                  Continues(m_, prev, x, table_, res_);
        if (continuation) {
            // The merged box of an earlier half-slot covers this one.
            if (f == 0)
                ComposeCellText(m_, st_, canvas_.out, Band(box, 0), res_, 0, s.halfSlot, s.day, -1, box);
            BreakLine(s, box);
            return;
        }
        if (!repeat && x >= 0) {
            int32_t cur = x;
            // Moves the far edge on slot by slot: a box from 100 to 120 followed by two continuing
            // slots ending at 140 and 160 becomes 100 to 160. Each slot is compared with the one
            // just before it, not with the first, so a chain of pieces can merge.
            for (size_t j = i + 1; j < slots.size() && slots[j].day == s.day; ++j) {
                const int32_t next = ShownSession(slots[j].day, slots[j].halfSlot, f);
                if (!Continues(m_, cur, next, table_, res_) || Text(slots[j].day, slots[j].halfSlot) >= 0)
                    break;
                int nf = 0, nt = 0;
                if (!g_.AxisSpan(f, slots[j].index, nf, nt))
                    break;
                (single_ ? box.bottom : box.right) = nt;
                cur = next;
            }
        }
        canvas_.Fill(box, fill);
        canvas_.Frame(box, border, 1);
        if (x >= 0) {
            const Session& xs = m_.Sessions[static_cast<size_t>(x)];
            const int32_t sel = lay_.SelectedSession;
            // Marks the boxes that hold the same sessions as the selected one, so its other places
            // show up too. The selected session must be placed (cell of 0 or more) before its cell
            // can be compared.
            if (IsSessionIndex(m_, sel) && m_.Sessions[static_cast<size_t>(sel)].cell >= 0 &&
                IsRealMember(m_.Sessions[static_cast<size_t>(sel)]) &&
                SameSessionsForResource(m_, x, sel, xs.cell, m_.Sessions[static_cast<size_t>(sel)].cell, table_,
                                        lay_.SelectedResource))
                canvas_.Frame(box, kMaroon, 3);
            // Drawn after the maroon frame on the same rectangle and with the same pen, so red
            // replaces it on the selected cell itself.
            if (Selected(s, xs.timeFrame) || (!single_ && Selected(s, f)))
                canvas_.Frame(box, kRed, 3);
            // Set in by 2 so that the fixed or marked frame does not hide the selection frame
            // around it. A session with both flags shows aqua, which is added last.
            const Rect inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
            if (xs.flags & kFixed)
                canvas_.Frame(inner, kGreen, 3);
            if (xs.flags & kMarked)
                canvas_.Frame(inner, kAqua, 3);
        } else if (Selected(s, f)) {
            canvas_.Frame(box, kRed, 3);
        }

        int n = 0;
        int32_t shownRing = x;
        if (x >= 0)
            n = SessionLines(s, f, x, box, shownRing);
        // Passing n puts the held text below the lines the sessions have used.
        if (textShown && tf == f)
            TextLines(t, f, n, box);
        Permutation(shownRing, box);
        BreakLine(s, box);
    }

    // Whether session k is one of the shown resource's.
    bool Belongs(const Session& k) const
    {
        switch (kind_) {
        case ResourceKind::Teacher: return EffectiveTeacher(m_, k) == res_;
        case ResourceKind::Group: return EffectiveGroup(m_, k) == res_;
        case ResourceKind::Room: return EffectiveRoom(m_, k) == res_;
        }
        return false;
    }

    // What tells two sessions' lines apart: the texts of the elements that
    // do not depend on the line's place in the cell.
    std::string LineKey(const Slot& s, const Session& k) const
    {
        // The four left-out codes depend on the cell or the line rather than on what tells
        // sessions apart. The separator after each element keeps fields from running together: "A"
        // then "BC" differs from "AB" then "C".
        std::string key;
        for (const ElementCode& code : lay_.CellCodes) {
            const std::string_view c = CodeText(code);
            if (c != "Pref" && c != "Hora" && c != "HorD" && c != "Dura")
                key += ElementText(m_, st_, c, res_, s.halfSlot, s.day, k, '.');
            key += '\x1f';
        }
        return key;
    }

    // Writes the lines of the sessions at the cell, a line that reads as one
    // already there once; when more lines are there than the box holds, the
    // last line it holds tells how many are left out. Returns the lines used.
    int SessionLines(const Slot& s, int f, int32_t x, const Rect& box, int32_t& shownRing)
    {
        const int cell = Cell(s.day, s.halfSlot);
        std::vector<int32_t> rings;
        if (kind_ == ResourceKind::Room) {
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t k = SessionInCell(m_, table_, res_, l, s.day, s.halfSlot);
                // A room can hold several sessions side by side, one in each layer, so there may
                // be several rings to list. Teachers and groups have the one session found by
                // ShownSession.
                if (k >= 0 && SessionFrameOf(m_, k) == f && (!twoFrames_ || FrameVisible(f)))
                    rings.push_back(k);
            }
        } else {
            rings.push_back(x);
        }
        const bool accumulate = st_.ViewKind == ViewTeacher && lay_.AccumulateGroups;
        std::vector<int32_t> members, walked;
        std::set<std::string> keys;
        for (int32_t ring : rings) {
            bool seen = false;
            // Two layers may hold members of the same ring. Walking it again would offer the same
            // members twice.
            for (int32_t w : walked)
                seen = seen || SameRing(m_, w, ring) || w == ring;
            if (seen)
                continue;
            walked.push_back(ring);
            // The ring from its smallest session index, once round.
            int32_t start = ring;
            // Starting from the smallest index gives the lines the same order in each half-slot,
            // whichever member the cell happened to return.
            WalkRing(m_, ring, [&](int32_t k) {
                start = std::min(start, k);
                return true;
            });
            if (ring == x)
                shownRing = start;
            WalkRing(m_, start, [&](int32_t k) {
                const Session& mk = m_.Sessions[static_cast<size_t>(k)];
                // Keeps the real members of the shown resource that cover this cell. A session at
                // cell 10 with length 2 covers 10 and 11, and a length of 0 counts as 1. Returning
                // true here skips the member and goes on.
                if (!IsRealMember(mk) || mk.cell < 0 || cell < mk.cell || cell >= mk.cell + std::max<int>(1, mk.length) ||
                    !Belongs(mk))
                    return true;
                if (keys.insert(LineKey(s, mk)).second)
                    members.push_back(k);
                // With accumulated groups one line stands for the whole ring, so the walk stops at
                // the first member kept; "Gru" and "NAI" collect the others.
                return !(accumulate && !members.empty());
            });
            if (accumulate && !members.empty())
                break;
        }
        const int cellHeight = std::max(1, lay_.LineHeight);
        const int room = box.bottom - 6 - box.top;
        // A line counts as fitting when its top is at least 6 above the bottom of the box. For a
        // box 40 high and lines of 15, room is 34 and 34 / 15 + 1 gives 3 lines, with tops at 0,
        // 15 and 30. A box lower than 6 holds none.
        const int fits = room < 0 ? 0 : std::min(maxLines_, room / cellHeight + 1);
        const int total = static_cast<int>(members.size());
        // A box of one line keeps its first session and shows the mark at
        // the line's end.
        const int drawn = total <= fits ? total : fits == 1 ? 1 : fits - 1;
        int n = 0;
        // Only a result of 1 uses up a line, so a member that is refused leaves no gap and is
        // counted in the mark.
        for (int i = 0; i < total && n < drawn; ++i)
            if (ComposeCellText(m_, st_, canvas_.out, Band(box, n), res_, n, s.halfSlot, s.day,
                                members[static_cast<size_t>(i)], box) == 1)
                ++n;
        if (total > n && fits > 0) {
            const std::string mark = "+" + std::to_string(total - n);
            const Rect band = Band(box, fits == 1 ? 0 : n);
            // The width is an estimate of 8 per character plus 4, so "+3" takes 20. In a one-line
            // box the mark sits at the right end over the session's text, hence the white
            // background there.
            const int width = 8 * static_cast<int>(mark.size()) + 4;
            const int left = fits == 1 ? std::max(band.left + 20, box.right - 2 - width) : band.left + 20;
            canvas_.Text({left, band.top + 3, box.right - 2, std::min(band.bottom, box.bottom - 2)}, mark,
                         lay_.OtherFont, 0, fits == 1 ? kWhite : kNoColour);
            // Counts the mark's line as used, so a held text starts below it.
            n = std::max(n, fits);
        }
        return n;
    }

    void TextLines(int32_t t, int f, int n, const Rect& box)
    {
        const CellText& ct = m_.CellTexts[static_cast<size_t>(t)];
        const int cellHeight = std::max(1, lay_.LineHeight);
        const int width = std::max(0, lay_.CellWidth - 5);
        int left = box.left + 20, top = box.top + 3 + n * cellHeight;
        const uint32_t fill = f == 1 ? kFrame1Fill : kButtonFaceColour;
        for (int i = n; i < maxLines_ && i - n < 5; ++i) {
            const std::string line(CellTextLine(ct, i - n));
            if (line.empty())
                continue;
            const Rect r{left, top, std::min(left + width, box.right - 2),
                         std::min(top + st_.TextHeight, box.bottom - 2)};
            canvas_.Text(r, line, lay_.OtherFont, 0, fill);
            top += st_.TextHeight;
        }
    }

    void Permutation(int32_t shown, const Rect& box)
    {
        if (shown < 0)
            return;
        // Entry 0 is not looked at, and stopping at 9 keeps the number to one digit. The first
        // entry in the same ring as the shown session wins, so a box gets one number at most.
        for (int e = 1; e <= 9; ++e) {
            const int32_t p = st_.PermutationList[static_cast<size_t>(e)];
            if (p < 0 || !(p == shown || SameRing(m_, p, shown)))
                continue;
            const Rect r{box.left + 1, box.top + 1, box.left + 1 + 9, box.top + 1 + st_.TextHeight};
            canvas_.Text(r, std::string(1, static_cast<char>('0' + e)), lay_.OtherFont, kWhite, 0);
            return;
        }
    }

    void BreakLine(const Slot& s, const Rect& box)
    {
        if (!lay_.DrawLines)
            return;
        for (int32_t c : m_.Cortes) {
            // A cut c falls after period c, at half-slot 2 * c. With a step of 2 and c = 3, the
            // slot starting at half-slot 4 ends at 6 and gets the line. Values of 0 or less are
            // skipped.
            if (c <= 0 || s.halfSlot + g_.Step != 2 * c)
                continue;
            if (single_)
                canvas_.Line(box.left - 1, box.bottom, box.right + 1, box.bottom, 0);
            else
                canvas_.Line(box.right, box.top - 1, box.right, box.bottom + 1, 0);
        }
    }

    // The model, state, geometry, layout and table are held by reference, so a painter must not
    // outlive them. BuildTimetableDisplayList makes a temporary one for each lane.
    const Model& m_;
    const TimetableViewState& st_;
    const GridGeometry& g_;
    const CellLayout& lay_;
    const ResourceTable& table_;
    Canvas canvas_;
    int32_t res_;
    int cross0_, cross1_;
    bool single_ = true;
    bool twoFrames_ = false;
    int maxLines_ = 1;
    ResourceKind kind_ = ResourceKind::Teacher;
    int groupFrame_ = 0;
};

// The session s must be a reference to the element inside m.Sessions, not a copy, because "Dura",
// "Gru" and "NAI" work out its index by subtracting addresses. Indexes out of range become null
// pointers, and the elements that need them then give an empty text.
std::string ElementText(const Model& m, const TimetableViewState& state, std::string_view code, int32_t resource,
                        int halfSlot, int day, const Session& s, char condition)
{
    const int32_t teacher = EffectiveTeacher(m, s), group = EffectiveGroup(m, s), room = EffectiveRoom(m, s);
    const bool teacherOk = Valid(teacher, m.Teachers.Count), groupOk = Valid(group, m.Groups.Count),
               roomOk = Valid(room, m.Rooms.Count), subjectOk = Valid(s.subjectName, m.SubjectNameCount);
    const SubjectName* subject = subjectOk ? &m.SubjectNames[static_cast<size_t>(s.subjectName)] : nullptr;
    const Resource* t = teacherOk ? &m.Teachers[static_cast<size_t>(teacher)] : nullptr;
    const Resource* g = groupOk ? &m.Groups[static_cast<size_t>(group)] : nullptr;
    const Resource* r = roomOk ? &m.Rooms[static_cast<size_t>(room)] : nullptr;
    const SubjectAssignment* line = Valid(s.assignment, m.SubjectAssignmentCount)
                                        ? &m.SubjectAssignments[static_cast<size_t>(s.assignment)]
                                        : nullptr;
    const bool accumulate = state.ViewKind == ViewTeacher && state.CurrentLayout->AccumulateGroups;
    const int half = std::clamp(halfSlot, 0, PeriodRowsPerFrame - 1);
    const int frame = s.timeFrame == 1 ? 1 : 0;

    if (code == "Pref")
        return std::string(1, condition);
    // "Hora" reads the times of frame 0 whatever the session's frame is, while "HorD" takes the
    // session's own frame and the day.
    if (code == "Hora")
        return Field(m.PeriodTexts[0][half].start);
    if (code == "HorD")
        return day >= 0 && day < MaxDays ? Field(m.FrameDayPeriodTexts[frame][day][half]) : std::string();
    if (code == "Dura") {
        const ResourceTable& table = ViewResources(m, state.ViewKind);
        const int layer = table.Kind() == ResourceKind::Room ? 0 : frame;
        const int step = m.Unit();
        int h = halfSlot;
        const int32_t here = SessionInCell(m, table, resource, layer, day, h);
        const int32_t self = static_cast<int32_t>(&s - m.Sessions.data());
        // When the cell does not hold s in the layer looked at, counting starts one unit later.
        if (here != self)
            h += step;
        int minutes = 0;
        int32_t prev = self;
        // Adds up the period lengths from this half-slot onwards as long as the same box goes on,
        // so the time counts from the given cell and not from the session's start. Two steps of 50
        // and 55 minutes give "[105m]". A length that does not start with a number adds 0.
        for (; h < DayLength(m) && h < PeriodRowsPerFrame; h += step) {
            const int32_t k = SessionInCell(m, table, resource, layer, day, h);
            if (k < 0 || !(k == prev || Continues(m, prev, k, table, resource) || k == self))
                break;
            minutes += std::atoi(Field(m.PeriodTexts[frame][h].duration).c_str());
            prev = k;
        }
        char text[24];
        std::snprintf(text, sizeof text, "[%dm]", minutes);
        return text;
    }
    if (code == "As4")
        return subject ? Field(subject->ABREV) : std::string();
    if (code == "As8")
        return subject ? Field(subject->ABREV8) : std::string();
    if (code == "As40")
        return subject ? Field(subject->NOMBRE) : std::string();
    if (code == "Pr4")
        return t ? Field(t->ABREV) : std::string();
    if (code == "Pr40")
        return t ? Field(t->NOMBRE(), sizeof t->names) : std::string();
    if (code == "Dep")
        return t ? Field(t->DEPART(), kDepartSize) : std::string();
    if (code == "Gr")
        return g ? Field(g->ABREV) : std::string();
    if (code == "Tur")
        return g ? Field(g->TURNO(), kTurnoSize) : std::string();
    if (code == "Niv")
        return g ? Field(g->NIVEL(), kNivelSize) : std::string();
    if (code == "Cur")
        return g ? Field(g->CURSO(), kCursoSize) : std::string();
    if (code == "Gru") {
        if (!g)
            return {};
        if (!accumulate)
            return Field(g->GRUPO(), kGrupoSize);
        std::string letters;
        // Joins the group letters of the ring members with the same teacher, giving for example
        // "A,B,C".
        SameTeacherMembers(m, static_cast<int32_t>(&s - m.Sessions.data()), [&](const Session& x) {
            const Resource& xg = m.Groups[static_cast<size_t>(EffectiveGroup(m, x))];
            if (!letters.empty())
                letters += ',';
            letters += Field(xg.GRUPO(), kGrupoSize);
        });
        return letters;
    }
    if (code == "Au4")
        return r ? Field(r->ABREV) : std::string();
    if (code == "Au40")
        return r ? Field(r->NOMBRE(), sizeof r->names) : std::string();
    if (code == "Edif") {
        // A building named on the session's line goes before the one of its room. Characters up to
        // the blank count as not set.
        if (line && line->EDIFICIO > ' ')
            return std::string(1, static_cast<char>(line->EDIFICIO));
        return r ? Field(r->EDIFICIO(), kEdificioSize) : std::string();
    }
    if (code == "Con")
        return line && line->NCON != kNone ? std::to_string(line->NCON) : std::string();
    if (code == "NAI") {
        int pupils = line ? line->NALUM : 0;
        // The sum starts again from 0 because the walk, not the session's own line, now supplies
        // the numbers: groups of 12 and 14 give "26". A total of 0 is shown as an empty text.
        if (accumulate) {
            pupils = 0;
            SameTeacherMembers(m, static_cast<int32_t>(&s - m.Sessions.data()), [&](const Session& x) {
                if (Valid(x.assignment, m.SubjectAssignmentCount))
                    pupils += m.SubjectAssignments[static_cast<size_t>(x.assignment)].NALUM;
            });
        }
        return pupils ? std::to_string(pupils) : std::string();
    }
    if (code == "DG")
        return g ? Field(g->DESCRIP(), kDescripSize) : std::string();
    // A code that is not known gives an empty text, which also lets LineKey pass unused slots
    // through.
    return {};
}

// These elements describe the cell and would repeat on each line below the first. LineKey leaves
// out the same four codes, so a new element of this kind has to be added in both places.
bool LineZeroOnly(std::string_view code) { return code == "Pref" || code == "Hora" || code == "Dura" || code == "HorD"; }

} // namespace

// Returns 1 when the session's line was composed, -1 when the session is not the resource's, and
// -2 when there is no session line to write. With session -1 the condition character may be
// written and the result is still -2, so callers counting lines must test for 1.
int ComposeCellText(const Model& m, const TimetableViewState& state, DisplayList& out, const LayoutRect& band,
                    int32_t resource, int line, int halfSlot, int day, int32_t session, const LayoutRect& box)
{
    const CellLayout& lay = *state.CurrentLayout;
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    if (!Valid(resource, table.Count))
        return -2;
    const int rightLimit = box.right - 4, bottomLimit = box.bottom - 4;
    if (state.ViewKind == ViewTeacher && lay.AccumulateGroups && line > 0)
        return -2;
    Canvas canvas{out};
    const int cell = day * DayLength(m) + halfSlot;
    char condition = '.';
    // The '.' set before stays for a cell outside the week's grid.
    if (cell >= 0 && cell < GridCells)
        condition = ConditionGrid(m, table[static_cast<size_t>(resource)])[static_cast<size_t>(cell)];

    // Element positions are relative to the band and shifted 20 to the right, which leaves space
    // for the connection bars. Clamping cuts or empties what leaves the box: with a right limit of
    // 96, an element from 90 to 120 is cut to 90..96, and one from 98 to 120 shrinks to nothing
    // and is dropped.
    auto elementRect = [&](int e) {
        const LayoutRect& er = lay.CellRects[static_cast<size_t>(e)];
        Rect r{band.left + er.left + 20, band.top + er.top, 0, 0};
        r.right = r.left + (er.right - er.left);
        r.bottom = r.top + (er.bottom - er.top);
        r.left = std::min(r.left, rightLimit);
        r.right = std::min(r.right, rightLimit);
        r.top = std::min(r.top, bottomLimit);
        r.bottom = std::min(r.bottom, bottomLimit);
        return r;
    };

    if (session < 0) {
        if (line != 0)
            return -2;
        for (int e = 0; e < CellElementSlots; ++e) {
            if (CodeText(lay.CellCodes[static_cast<size_t>(e)]) != "Pref")
                continue;
            const Rect r = elementRect(e);
            canvas.Text(r, std::string(1, condition), lay.CellFonts[static_cast<size_t>(e)], 0);
        }
        return -2;
    }
    if (!IsSessionIndex(m, session))
        return -2;
    const Session& s = m.Sessions[static_cast<size_t>(session)];
    int32_t effective = -1;
    switch (ViewResourceKind(state.ViewKind)) {
    case ResourceKind::Teacher: effective = EffectiveTeacher(m, s); break;
    case ResourceKind::Group: effective = EffectiveGroup(m, s); break;
    case ResourceKind::Room: effective = EffectiveRoom(m, s); break;
    }
    if (effective != resource)
        return -1;

    const bool colours = (lay.ColourFlags & 1) != 0;
    if (colours) {
        const int bottom = band.bottom;
        if (s.NCONFLEX != kNone)
            canvas.Fill({band.left + 9, band.top + (line == 0 ? 4 : 0), band.left + 14, bottom},
                        ConnectionColour(m, s.NCONFLEX));
        if (s.NCON != kNone)
            canvas.Fill({band.left + 15, band.top + (line == 0 ? 4 : 0), band.left + 20, bottom},
                        ConnectionColour(m, s.NCON));
    }
    uint32_t back = kWhite, fore = 0;
    if (colours && Valid(s.subjectName, m.SubjectNameCount)) {
        const SubjectName& sn = m.SubjectNames[static_cast<size_t>(s.subjectName)];
        // Without the colour flag the text stays black on white. With it, equal colours are pulled
        // apart: green on green, for instance, becomes black on green.
        back = static_cast<uint32_t>(sn.COLORFONDO) & 0xFFFFFF;
        fore = static_cast<uint32_t>(sn.COLORFUENT) & 0xFFFFFF;
        // A subject whose colours were never set (both black) would write
        // black on black: its text turns white, as on any black fill.
        if (fore == back)
            fore = back == 0 ? kWhite : 0;
    }
    for (int e = 0; e < CellElementSlots; ++e) {
        const ElementCode& code = lay.CellCodes[static_cast<size_t>(e)];
        if (!CodeInUse(code))
            continue;
        const std::string_view c = CodeText(code);
        if (LineZeroOnly(c) && line != 0)
            continue;
        const Rect r = elementRect(e);
        // Tested before the text is built, as Canvas::Text would drop it anyway and "Dura" or the
        // ring walks cost time.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        canvas.Text(r, ElementText(m, state, c, resource, halfSlot, day, s, condition),
                    lay.CellFonts[static_cast<size_t>(e)], fore, back);
    }
    return 1;
}

// Lanes count from 1, both limits are inclusive and a negative limit means none. They restrict the
// lanes painted in the body; headers and labels are built in full. The list is cleared first, so
// it ends up empty when there is no layout or geometry.
void BuildTimetableDisplayList(const Model& m, const TimetableViewState& state, const GridGeometry& g,
                               DisplayList& out, int firstLane, int lastLane)
{
    out.clear();
    if (!state.CurrentLayout || g.ColumnWidths.empty() || g.RowHeights.empty())
        return;
    const CellLayout& lay = *state.CurrentLayout;
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    const bool single = IsSingleView(state.ViewKind);
    const int days = std::clamp(m.Days, 1, MaxDays);
    const int rowH0 = g.RowHeights[0], colW0 = g.ColumnWidths[0];
    const FontRecord& font = lay.OtherFont;
    const int th = state.TextHeight;
    Canvas canvas{out};

    canvas.pane = DisplayItem::Corner;
    canvas.Fill({0, 0, colW0, rowH0}, kHeaderColour);

    // Stays -1 when the view is not tied to one group's frame; labels are then written for both
    // laid-out frames.
    int groupFrame = -1;
    if (state.ViewKind == ViewGroup && Valid(state.ResourceIndex, table.Count) && m.UsarBandas)
        groupFrame = table[static_cast<size_t>(state.ResourceIndex)].timeFrame == 1 ? 1 : 0;

    if (single) {
        canvas.pane = DisplayItem::HeaderRow;
        for (int c = 1; c < state.GridColumns; ++c) {
            const Rect r{g.ColumnLeft(c), 0, g.ColumnLeft(c + 1), rowH0};
            canvas.Fill(r, kHeaderColour);
            canvas.Text({r.left + 5, r.top + (rowH0 - th) / 2, r.right, r.bottom}, Field(m.DayNames[c - 1]), font, 0);
        }
        if (colW0 > 0) {
            canvas.pane = DisplayItem::LabelColumn;
            canvas.Fill({0, rowH0, colW0, g.Height()}, kHeaderColour);
            // Period p covers half-slots 2 * (p - 1) and the one after it: periods 1 to 6 give 0
            // to 11. The same bounds are used for the slots below, so labels and boxes line up.
            for (int h = 2 * (lay.FirstPeriod - 1); h < 2 * lay.LastPeriod; h += g.Step) {
                for (int f = 0; f < TimeFrames; ++f) {
                    if (!g.FrameLaidOut[static_cast<size_t>(f)] || (groupFrame >= 0 && f != groupFrame))
                        continue;
                    int from = 0, to = 0;
                    if (!g.AxisSpan(f, h, from, to) || from < rowH0)
                        continue;
                    // With both frames shown, the labels of frame 1 get a column of their own to
                    // the right of frame 0's. A group of frame 1 has no other labels beside it and
                    // starts at the left.
                    const int x = f == 1 && groupFrame < 0 ? g.PeriodLabelWidth + 2 : 2;
                    canvas.Text({x, from, colW0, from + th}, PeriodLabel(m.PeriodTexts[f][h]), font,
                                f == 1 ? kMaroon : 0);
                }
            }
        }
        // Tested after the headers, so a view without a valid resource still shows its empty
        // frame. The painter needs the index to be valid.
        if (!Valid(state.ResourceIndex, table.Count))
            return;
        for (int c = 1; c < state.GridColumns; ++c) {
            if ((firstLane >= 0 && c < firstLane) || (lastLane >= 0 && c > lastLane))
                continue;
            std::vector<LanePainter::Slot> slots;
            for (int h = 2 * (lay.FirstPeriod - 1); h < 2 * lay.LastPeriod; h += g.Step)
                slots.push_back({c - 1, h, h});
            canvas.pane = DisplayItem::Body;
            LanePainter(m, state, g, out, state.ResourceIndex, g.ColumnLeft(c), g.ColumnLeft(c + 1)).Paint(slots);
        }
        return;
    }

    // Overview: the header row with the days and the period labels.
    canvas.pane = DisplayItem::HeaderRow;
    canvas.Fill({colW0, 0, g.Width(), rowH0}, kHeaderColour);
    for (int c = 1; c < state.GridColumns; ++c) {
        int d = 0, h = 0;
        OverviewColumnCell(state, lay, g.Step, c, d, h);
        int from = 0, to = 0;
        if (!g.AxisSpan(0, (c - 1) * g.Step, from, to))
            continue;
        // True in a day's first column, so the name is written once. The inner loop follows the
        // columns of that day to find where it ends, which lets a long name run over several
        // narrow columns.
        if (h == 2 * (lay.FirstPeriod - 1) && d < days) {
            // The day name over the whole day.
            int dayEnd = to;
            for (int k = c; k < state.GridColumns; ++k) {
                int kd = 0, kh = 0, kf = 0, kt = 0;
                OverviewColumnCell(state, lay, g.Step, k, kd, kh);
                if (kd != d || !g.AxisSpan(0, (k - 1) * g.Step, kf, kt))
                    break;
                dayEnd = kt;
            }
            canvas.Text({from + 5, 0, dayEnd, th}, Field(m.DayNames[d]), font, 0);
        }
        for (int f = 0; f < TimeFrames; ++f) {
            int ff = 0, ft = 0;
            if (!g.FrameLaidOut[static_cast<size_t>(f)] || !g.AxisSpan(f, (c - 1) * g.Step, ff, ft) || ff < colW0)
                continue;
            // The header has three text lines: the day, then frame 0, then frame 1. With a text
            // height of 15, frame 0's labels span 15 to 30 and frame 1's 30 to 45.
            canvas.Text({ff + 2, (f + 1) * th, ft, (f + 2) * th}, PeriodLabel(m.PeriodTexts[f][h]), font,
                        f == 1 ? kMaroon : 0);
        }
    }
    canvas.pane = DisplayItem::LabelColumn;
    canvas.Fill({0, rowH0, colW0, g.Height()}, kHeaderColour);
    const int rows = static_cast<int>(state.OverviewRowList.size());
    // Row 0 is the header, so grid row r shows list entry r - 1. An entry that is no valid
    // resource leaves its row blank without moving the rows after it.
    for (int r = 1; r <= rows && r < state.GridRows; ++r) {
        const int32_t res = state.OverviewRowList[static_cast<size_t>(r - 1)];
        if (!Valid(res, table.Count))
            continue;
        const Resource& rec = table[static_cast<size_t>(res)];
        const std::string name = state.ViewKind == ViewAllTeachers ? Field(rec.NOMBRE(), sizeof rec.names)
                                                                   : Field(rec.ABREV);
        // Set again on each round, because painting the previous lane left the pane at Body.
        canvas.pane = DisplayItem::LabelColumn;
        canvas.Text({5, g.RowTop(r), colW0, g.RowTop(r + 1)}, name, font, 0);
        if ((firstLane >= 0 && r < firstLane) || (lastLane >= 0 && r > lastLane))
            continue;
        std::vector<LanePainter::Slot> slots;
        for (int c = 1; c < state.GridColumns; ++c) {
            int d = 0, h = 0;
            OverviewColumnCell(state, lay, g.Step, c, d, h);
            // The index is the one the header used for this column, which keeps boxes under their
            // period labels.
            slots.push_back({d, h, (c - 1) * g.Step});
        }
        canvas.pane = DisplayItem::Body;
        LanePainter(m, state, g, out, res, g.RowTop(r), g.RowTop(r + 1)).Paint(slots);
    }
}

std::string DumpDisplayList(const DisplayList& list)
{
    // Both name tables are indexed by the enum values of DisplayItem and must follow their order.
    static const char* kinds[] = {"fill", "frame", "text", "line"};
    static const char* panes[] = {"body", "header", "labels", "corner"};
    std::string out;
    char buf[160];
    for (const DisplayItem& it : list) {
        // The colour is printed as stored, with blue first, so red reads #0000FF. The text itself
        // is appended to the string further down rather than through buf, so its length is not
        // bound by the buffer.
        std::snprintf(buf, sizeof buf, "%s %s %d,%d,%d,%d #%06X", kinds[it.kind], panes[it.pane], it.left, it.top,
                      it.right, it.bottom, static_cast<unsigned>(it.colour));
        out += buf;
        if (it.kind == DisplayItem::Frame || it.kind == DisplayItem::Line) {
            std::snprintf(buf, sizeof buf, " pen %d", it.pen);
            out += buf;
        }
        if (it.kind == DisplayItem::Text) {
            if (it.back != kNoColour) {
                std::snprintf(buf, sizeof buf, " on #%06X", static_cast<unsigned>(it.back));
                out += buf;
            }
            out += " \"" + it.text + "\"";
        }
        out += '\n';
    }
    return out;
}

} // namespace zw
