/*
 * Compares the sessions with the occupancy grids and describes each contradiction in a line of
 * text, changing nothing in the model. CheckOccupancy first groups the sessions into rings by
 * their next links and marks the placed ones, then works out which records, layer and cells each
 * of those should hold. The grids are checked against that from stored entry to session, and
 * finally from session to entry. The grid checks read vectors filled by the ring and placement
 * stages, so those must run first.
 */
#include "model/occupancy_check.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <span>

#include "model/grids.h"
#include "model/placement.h"
#include "model/time_frames.h"

namespace zw {

namespace {

// Collects lines up to a limit but counts every finding. With a limit of 3 and five findings, two
// lines are kept and the third reads "... and 3 more findings". A limit of 0 is raised to 1, which
// leaves room for the count alone.
class Findings {
public:
    explicit Findings(size_t limit) : limit_(std::max<size_t>(limit, 1)) {}

    // The attribute lets the compiler check the arguments against the format; the numbers are 2
    // and 3 because the hidden this pointer is argument 1.
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...)
    {
        ++total_;
        if (lines_.size() + 1 >= limit_)   // the last line is kept for the count of the rest
            return;
        char buffer[256];
        va_list args;
        va_start(args, format);
        // A longer message is cut to 255 characters and not written past the buffer.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        lines_.emplace_back(buffer);
    }

    // To be called once, at the end: the lines are moved out, and the count line is added only
    // here.
    std::vector<std::string> Take()
    {
        if (total_ > lines_.size()) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "... and %zu more findings", total_ - lines_.size());
            lines_.emplace_back(buffer);
        }
        // A member is not moved implicitly on return, so without std::move the whole list would be
        // copied.
        return std::move(lines_);
    }

private:
    size_t limit_;
    size_t total_ = 0;
    std::vector<std::string> lines_;
};

const char* KindName(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Group: return "group";
    case ResourceKind::Teacher: return "teacher";
    case ResourceKind::Room: return "room";
    }
    return "resource";
}

// The state shared by the stages of one check. The vectors have one element per examined session,
// so an index must lie in 0..last before it is used with them or with S().
struct Checker {
    const Model& m;
    Findings& out;
    int used = 0;
    int32_t last = -1;                    // last session index examined
    std::vector<int32_t> ring;            // ring id (smallest member) of each session
    std::vector<uint8_t> covers;          // 1 for a placed real session with a valid cell

    // What a covering session holds: its group, teacher and room (by
    // ResourceKind, -1 none), the end of its cells and its layer.
    struct Placed {
        std::array<int32_t, 3> res;
        int32_t end;
        int frame;
    };
    std::vector<Placed> placed;
    // How many records of each kind to scan, indexed by ResourceKind.
    std::array<int32_t, 3> scanLimit = {};

    Checker(const Model& model, Findings& findings) : m(model), out(findings) {}

    const Session& S(int32_t i) const { return m.Sessions[static_cast<size_t>(i)]; }
    // Takes any number, even a damaged grid entry, because the range is tested before the vector
    // is read.
    bool Covers(int32_t i) const { return i >= 0 && i <= last && covers[static_cast<size_t>(i)]; }

    void CheckRings();
    void CheckRingMembers(const std::vector<int32_t>& members);
    void CheckCellOf(int32_t i);
    void CollectPlacements();
    void CheckStoredEntry(const ResourceTable& t, size_t res, int layer, int p, int32_t e);
    void CheckFrameTable(const ResourceTable& t);
    void CheckRoomTable();
    void CheckCoverage();
};

// -1 is the regular value of an unplaced session and gives no finding. In a week of 60 cells, 0 to
// 59 are valid, so 60 and -2 are both reported.
void Checker::CheckCellOf(int32_t i)
{
    const Session& s = S(i);
    if (s.cell < -1)
        out.Add("session %d: cell %d is neither a cell nor -1", i, s.cell);
    else if (s.cell >= used)
        out.Add("session %d: placed at cell %d, outside the week of %d cells", i, s.cell, used);
    if (s.timeFrame >= TimeFrames)
        out.Add("session %d: time frame %d outside 0..%d", i, s.timeFrame, TimeFrames - 1);
}

// Follows the next links from each session not yet assigned. As s rises and all lower sessions are
// settled, s is the smallest member of any ring it closes: links 0 to 2, 2 to 1 and 1 to 0 give
// all three ring id 0. Each step stamps a session not seen in this walk, so even damaged links
// cannot keep it running forever.
void Checker::CheckRings()
{
    ring.assign(static_cast<size_t>(last + 1), -1);
    std::vector<int32_t> stamp(static_cast<size_t>(last + 1), -1);
    std::vector<int32_t> path;
    for (int32_t s = 0; s <= last; ++s) {
        if (ring[static_cast<size_t>(s)] >= 0)
            continue;
        path.clear();
        bool closed = false;
        for (int32_t k = s;;) {
            stamp[static_cast<size_t>(k)] = s;
            path.push_back(k);
            const int32_t next = S(k).next;
            // Must come before the stamp test, because the start is stamped as well and a proper
            // ring would be reported as a faulty loop.
            if (next == s) {
                closed = true;
                break;
            }
            // The range is tested before next serves as an index into stamp and ring.
            if (next < 0 || next > last) {
                out.Add("session %d: next link %d is not a session in use", k, next);
                break;
            }
            if (stamp[static_cast<size_t>(next)] == s) {
                out.Add("session %d: next links from it loop back to session %d, not to itself", s, next);
                break;
            }
            // The target was settled by an earlier walk, and a ring that closes cannot be entered
            // from outside.
            if (ring[static_cast<size_t>(next)] >= 0) {
                out.Add("session %d: next link %d enters the ring of session %d", k, next,
                        ring[static_cast<size_t>(next)]);
                break;
            }
            k = next;
        }
        if (closed) {
            for (int32_t k : path)
                ring[static_cast<size_t>(k)] = s;
            CheckRingMembers(path);
        } else {
            // A broken chain: each session is taken as a ring of its own.
            for (int32_t k : path) {
                ring[static_cast<size_t>(k)] = k;
                CheckRingMembers({k});
            }
        }
    }
}

// Every placed member implies a ring cell: its own cell less its position times the unit. The
// first one in the week sets it and the others must agree. With unit 2, a member of position 1 at
// cell 14 gives ring cell 12, so a member of position 2 belongs at cell 16.
void Checker::CheckRingMembers(const std::vector<int32_t>& members)
{
    const int unit = m.Unit();
    int placed = 0, unplaced = 0;
    int32_t first = -1, ringCell = 0;
    for (int32_t k : members) {
        const Session& s = S(k);
        // Filler members hold no cells, so they count neither as placed nor as unplaced.
        if (!IsRealMember(s))
            continue;
        CheckCellOf(k);
        if (s.cell < 0) {
            ++unplaced;
            continue;
        }
        ++placed;
        // CheckCellOf has already reported this one. It still counts as placed for the all-or-none
        // test below, but gets no covers mark.
        if (s.cell >= used)
            continue;
        // Set before the position is compared, so that a session at an unexpected cell is still
        // checked against the grids.
        covers[static_cast<size_t>(k)] = 1;
        const int position = s.ringOffset + s.piece;
        const int32_t c = s.cell - position * unit;
        if (first < 0) {
            first = k;
            ringCell = c;
        } else if (c != ringCell) {
            out.Add("session %d: at cell %d, expected %d (ring cell %d of session %d + position %d x %d)", k,
                    s.cell, ringCell + position * unit, ringCell, first, position, unit);
            continue;
        }
        // The range of c is tested before DayOf sees it. With 12 half-slots a day, a member of
        // position 1 and unit 2 at cell 13 has ring cell 11, which lies in the day before, so the
        // ring would run across midnight.
        if (c < 0 || c >= used || DayOf(m, c) != DayOf(m, s.cell))
            out.Add("session %d: at cell %d, outside the day of its ring cell %d", k, s.cell, c);
    }
    // A ring is placed as a whole or not at all.
    if (placed > 0 && unplaced > 0)
        out.Add("ring of session %d: %d real members placed and %d unplaced", members.front(), placed, unplaced);
}

void Checker::CollectPlacements()
{
    // Sessions that cover nothing keep these blank values, so a reader must ask Covers() before
    // trusting an element.
    placed.assign(static_cast<size_t>(last + 1), Placed{{-1, -1, -1}, 0, 0});
    // In the order of ResourceKind, since both scanLimit and Placed::res are indexed by the kind.
    const ResourceTable* tables[3] = {&m.Groups, &m.Teachers, &m.Rooms};
    for (int k = 0; k < 3; ++k)
        scanLimit[static_cast<size_t>(k)] = tables[k]->Allocated() ? std::clamp<int32_t>(tables[k]->Count, 0, tables[k]->Limit()) : 0;
    for (int32_t i = 0; i <= last; ++i) {
        if (!Covers(i))
            continue;
        const Session& s = S(i);
        Placed& p = placed[static_cast<size_t>(i)];
        p.res = {PlacedGroup(m, s), PlacedTeacher(m, s), PlacedRoom(m, s)};
        // One past the last cell: a session at cell 4 with length 2 ends at 6 and covers cells 4
        // and 5.
        p.end = s.cell + CoveredLength(m, s);
        p.frame = FrameLayer(s);
        // Widens the scan to records beyond the table's count when a session is placed under them:
        // with a count of 10 and a session of group 14, groups 0 to 14 are scanned. A resource of
        // -1 adds nothing.
        for (size_t k = 0; k < 3; ++k)
            scanLimit[k] = std::max(scanLimit[k], p.res[k] + 1);
    }
}

// A stored entry other than -1 must be a placed real session that covers
// cell p under this record and (groups and teachers) in this layer.
void Checker::CheckStoredEntry(const ResourceTable& t, size_t res, int layer, int p, int32_t e)
{
    const char* kind = KindName(t.Kind());
    const int r = static_cast<int>(res);
    // The tests up to Covers return at once, because each makes sure of what the next one reads:
    // the index before the session, and the placement before its Placed element. The three after
    // them are independent, so one entry can give several findings.
    if (e < -1) {
        out.Add("%s %d layer %d cell %d: holds %d, neither a session nor -1", kind, r, layer, p, e);
        return;
    }
    if (e < 0 || e > last) {
        out.Add("%s %d layer %d cell %d: holds %d, not a session in use", kind, r, layer, p, e);
        return;
    }
    const Session& s = S(e);
    if (!IsRealMember(s)) {
        out.Add("%s %d layer %d cell %d: holds filler session %d", kind, r, layer, p, e);
        return;
    }
    if (!Covers(e)) {
        out.Add("%s %d layer %d cell %d: holds session %d, which is not placed in the week", kind, r, layer, p, e);
        return;
    }
    const Placed& info = placed[static_cast<size_t>(e)];
    const int32_t owner = info.res[static_cast<size_t>(t.Kind())];
    if (owner != r)
        out.Add("%s %d layer %d cell %d: holds session %d of %s %d", kind, r, layer, p, e, kind, owner);
    // In rooms the layer counts capacity and says nothing about the time frame, so only groups and
    // teachers are compared.
    if (t.Kind() != ResourceKind::Room && info.frame != layer)
        out.Add("%s %d layer %d cell %d: holds session %d of time frame %d", kind, r, layer, p, e, info.frame);
    if (p < s.cell || p >= info.end)
        out.Add("%s %d layer %d cell %d: holds session %d, which covers cells %d..%d", kind, r, layer, p, e, s.cell,
                info.end - 1);
}

// Looks only at occupied entries; a missing one shows up in CheckCoverage. All GridCells are read
// and not just the cells in use, so that entries left behind the end of the week are found too.
void Checker::CheckFrameTable(const ResourceTable& t)
{
    const int32_t limit = scanLimit[static_cast<size_t>(t.Kind())];
    for (int32_t i = 0; i < limit; ++i) {
        const std::span<const int32_t> grid = t.Occupancy(static_cast<size_t>(i));
        for (int layer = 0; layer < t.Layers(); ++layer) {
            const int32_t* row = grid.data() + static_cast<size_t>(layer) * GridCells;
            for (int p = 0; p < GridCells; ++p) {
                if (row[p] != kEmptyCell)
                    CheckStoredEntry(t, static_cast<size_t>(i), layer, p, row[p]);
            }
        }
    }
}

// Beyond the single entries, a room must fill its layers from the bottom without gaps, hold each
// ring in one layer only, and stay within its capacity.
void Checker::CheckRoomTable()
{
    const ResourceTable& t = m.Rooms;
    const int32_t limit = scanLimit[static_cast<size_t>(ResourceKind::Room)];
    std::array<uint8_t, GridCells> held;
    for (int32_t i = 0; i < limit; ++i) {
        const size_t ri = static_cast<size_t>(i);
        // Most cells of most rooms are free in every layer: find the others
        // first, one contiguous layer at a time.
        held.fill(0);
        const std::span<const int32_t> grid = t.Occupancy(ri);
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t* row = grid.data() + static_cast<size_t>(l) * GridCells;
            for (int p = 0; p < GridCells; ++p)
                held[static_cast<size_t>(p)] |= static_cast<uint8_t>(row[p] != kEmptyCell);
        }
        for (int p = 0; p < GridCells; ++p) {
            if (!held[static_cast<size_t>(p)])
                continue;
            int occupied = 0;
            int perFrame[TimeFrames] = {};
            int firstFree = -1;
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t e = t.Occ(ri, l, p);
                if (e == kEmptyCell) {
                    if (firstFree < 0)
                        firstFree = l;
                    continue;
                }
                CheckStoredEntry(t, ri, l, p, e);
                // Layers 0 and 2 held with layer 1 free is reported for layer 2; every further
                // layer held above the gap gives a finding of its own.
                if (firstFree >= 0)
                    out.Add("room %d cell %d: layer %d is free below layer %d, which holds session %d", i, p,
                            firstFree, l, e);
                // CheckStoredEntry has reported it, and there is no session from which to read a
                // ring or a frame.
                if (e < 0 || e > last)
                    continue;
                ++occupied;
                ++perFrame[FrameLayer(S(e))];
                // Comparing only with the layers below reports each pair once, from its upper
                // layer.
                for (int k = 0; k < l; ++k) {
                    const int32_t below = t.Occ(ri, k, p);
                    if (below >= 0 && below <= last && ring[static_cast<size_t>(below)] == ring[static_cast<size_t>(e)])
                        out.Add("room %d cell %d: the ring of session %d is in layers %d and %d", i, p, e, k, l);
                }
            }
            // Capacity is checked only for cells of the week; a stored entry beyond it has had its
            // finding above.
            if (occupied == 0 || p >= used)
                continue;
            const int capacity = RoomCapacityAt(m, t[ri].grid, p, 1);
            // If the two time frames are simultaneous at this half-slot, or frames are not in use,
            // all rings share the capacity. Otherwise each frame is counted alone: with capacity 1
            // and one ring in each frame, the first case reports 2 rings and the second reports
            // nothing.
            const bool framesMeet = !m.UsarBandas || FrameOverlapAt(m, 0, 1, HalfSlotOf(m, p), HalfSlotOf(m, p));
            if (framesMeet) {
                if (occupied > capacity)
                    out.Add("room %d cell %d: %d rings, capacity %d", i, p, occupied, capacity);
            } else {
                for (int f = 0; f < TimeFrames; ++f) {
                    if (perFrame[f] > capacity)
                        out.Add("room %d cell %d: %d rings of time frame %d, capacity %d", i, p, perFrame[f], f,
                                capacity);
                }
            }
        }
    }
}

// The opposite direction to the table checks: every cell a placed session covers must lead back to
// it in the grids of its group, teacher and room.
void Checker::CheckCoverage()
{
    for (int32_t i = 0; i <= last; ++i) {
        if (!Covers(i))
            continue;
        const Session& s = S(i);
        const Placed& info = placed[static_cast<size_t>(i)];
        const int32_t id = ring[static_cast<size_t>(i)];
        const int frame = info.frame;
        const int end = info.end;
        const int32_t g = info.res[0], te = info.res[1], r = info.res[2];
        for (int p = s.cell; p < end; ++p) {
            for (const auto& [table, res] : {std::pair{&m.Groups, g}, std::pair{&m.Teachers, te}}) {
                if (res < 0)
                    continue;
                const int32_t e = table->Occ(static_cast<size_t>(res), frame, p);
                const char* kind = KindName(table->Kind());
                if (e == kEmptyCell)
                    out.Add("%s %d layer %d cell %d: session %d is missing", kind, res, frame, p, i);
                else if (e >= 0 && e <= last && ring[static_cast<size_t>(e)] != id)
                    out.Add("%s %d layer %d cell %d: sessions %d and %d of different rings are both there", kind, res,
                            frame, p, e, i);
            }
            if (r < 0)
                continue;
            bool found = false;
            int held = 0;
            // Any layer may hold the ring, so the search stops at the first match. The held count
            // is therefore complete only when nothing was found, which is the one case that prints
            // it.
            for (int l = 0; l < RoomLayers && !found; ++l) {
                const int32_t e = m.Rooms.Occ(static_cast<size_t>(r), l, p);
                if (e >= 0)
                    ++held;
                found = e >= 0 && e <= last && ring[static_cast<size_t>(e)] == id;
            }
            if (!found)
                out.Add("room %d cell %d: session %d is missing (%d layers held, capacity %d)", r, p, i, held,
                        RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, p, 1));
        }
    }
}

} // namespace

// An empty result means that no contradiction was found, which is also the answer for a model
// without sessions.
std::vector<std::string> CheckOccupancy(const Model& m, size_t maxFindings)
{
    Findings out(maxFindings);
    if (m.Sessions.empty())
        return out.Take();
    Checker c(m, out);
    c.used = UsedCells(m);
    // LastSession comes from the model under test, so it is held to the limit and to the sessions
    // really allocated.
    c.last = std::min<int32_t>({m.LastSession, MaxSessions - 1, static_cast<int32_t>(m.Sessions.size()) - 1});
    // Exactly -1 is needed, because the vectors are sized with last + 1: a LastSession of -5 would
    // make that -4, which becomes a huge size_t.
    if (m.LastSession < 0)
        c.last = -1;
    // Sized before CheckRings, which sets the marks through CheckRingMembers.
    c.covers.assign(static_cast<size_t>(c.last + 1), 0);
    c.CheckRings();
    c.CollectPlacements();
    c.CheckFrameTable(m.Groups);
    c.CheckFrameTable(m.Teachers);
    c.CheckRoomTable();
    c.CheckCoverage();
    return out.Take();
}

} // namespace zw
