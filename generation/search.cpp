/*
 * Finds a cell for a ring of sessions by trying cells in order of preference, pushing other rings
 * out where needed and placing those by recursion. RelaxingTries runs one try per depth and set of
 * condition levels. SearchFromRoot prepares each try and hands its root node to
 * SearchDisplacements, which tests the candidates from OrderCandidateCells. The model is changed
 * in place, so the tree records where rings stood and where they went, and UndoSearchNode reads it
 * to take a failed branch back. The tree, the ring counts and the saved flags in run.Search must
 * stay in step.
 */
#include "generation/search.h"

#include <algorithm>
#include <new>

#include "generation/advanced.h"
#include "generation/feasibility.h"
#include "generation/random.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"

namespace zw {

namespace {

// Nominal charge per tree node. NewSearchNode adds it to SearchMemory and FreeSearchTree takes the
// same amount off, so the figure returns to its start only if every node taken is freed.
constexpr int kNodeMemory = 200;

int RelaxingTries(Model& m, GenerationRun& run, int32_t ring, int32_t originCell);

Session& SessionRef(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
const Session& SessionRef(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

// Nominal as well: the list itself lives on the stack. SearchDisplacements adds this amount on
// entry and subtracts it before it returns, so Days and Periods must not change in between.
int CandidateListMemory(const Model& m) { return 4 * m.Days * m.Periods; }

// Places a ring and takes it out with the run's scratch memory and its
// knowledge of the rings (the reference search does as the model does by
// default).
void KnowRings(const Model& m, GenerationRun& run)
{
    RingScratch& w = run.Search.placement;
    w.rings = run.Conditions.Rings(m);
    w.ringsClosed = w.rings && run.Conditions.RingsClosed(m);
}

// A false result means that the grids refused the ring. Callers must check it before they record
// the cell in the tree.
int Put(Model& m, GenerationRun& run, int32_t ring, int32_t cell)
{
    if (run.ReferenceSearch)
        return PlaceRing(m, ring, cell);
    KnowRings(m, run);
    return PlaceRing(m, ring, cell, run.Search.placement);
}

int32_t TakeOut(Model& m, GenerationRun& run, int32_t ring)
{
    if (run.ReferenceSearch)
        return UnplaceRing(m, ring);
    KnowRings(m, run);
    return UnplaceRing(m, ring, run.Search.placement);
}

// ---- Ring-in-tree index --------------------------------------------------------

void CountRing(const Model& m, GenerationRun& run, int32_t ring, int delta)
{
    // Keeps, per session, the number of indexed tree entries whose ring holds it. Sessions beyond
    // the table are ignored, and a count of 0 is not lowered, since a uint16_t would wrap to
    // 65535.
    std::vector<uint16_t>& in = run.Search.inTree;
    WalkRing(m, ring, [&](int32_t k) {
        const size_t i = static_cast<size_t>(k);
        if (i < in.size()) {
            if (delta > 0)
                ++in[i];
            else if (in[i] > 0)
                --in[i];
        }
        return true;
    });
}

// Counts the rings of a freshly filled node in the index.
void IndexNode(const Model& m, GenerationRun& run, SearchTreeNode* node)
{
    for (const SearchEntry& e : node->entries) {
        if (e.ring >= 0)
            CountRing(m, run, e.ring, 1);
    }
    // FreeSearchTree lowers the counts only for nodes with this flag, so each increment is matched
    // by one decrement.
    node->indexed = true;
}

// Answers from the counts in constant time, with no walk of the tree. It is right only while every
// node in use has been through IndexNode.
bool InTree(const GenerationRun& run, int32_t session)
{
    const std::vector<uint16_t>& in = run.Search.inTree;
    return session >= 0 && static_cast<size_t>(session) < in.size() && in[static_cast<size_t>(session)] > 0;
}

// ---- Preparation of a try ------------------------------------------------------

// Every ring starts the try unmoved.
void ClearMovedFlags(Model& m)
{
    // The smaller of the two bounds guards against a LastSession beyond the vector. With no
    // sessions it is -1 and the loop does not run.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t i = 0; i <= last; ++i)
        SessionRef(m, i).flags &= 3;
}

// Room grids hold -1 for every free entry.
void NormaliseRoomGrids(Model& m)
{
    if (!m.Rooms.Allocated())
        return;
    const int cells = UsedCells(m);
    for (int r = 0; r < m.Rooms.Limit(); ++r) {
        if (m.Rooms[static_cast<size_t>(r)].id == kNone)
            continue;
        for (int layer = 0; layer < RoomLayers; ++layer) {
            for (int c = 0; c < cells; ++c) {
                int32_t& e = m.Rooms.Occ(static_cast<size_t>(r), layer, c);
                if (e < 0)
                    e = kEmptyCell;
            }
        }
    }
}

// Each session has one saved room and one saved teacher, so a ring can be saved only once at a
// time. This holds because a ring already in the tree is not displaced again.
void SaveChoices(Model& m, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        if (IsRealMember(s)) {
            s.savedRoom = s.chosenRoom;
            s.savedTeacher = s.chosenTeacher;
        }
        return true;
    });
}

void RestoreChoices(Model& m, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        if (IsRealMember(s)) {
            s.chosenRoom = s.savedRoom;
            s.chosenTeacher = s.savedTeacher;
        }
        return true;
    });
}

// The members the search just marked moved, for the next try to clear.
void NoteRingMarked(const Model& m, GenerationRun& run, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        run.Search.markedSessions.push_back(k);
        return true;
    });
}

// No member has a room or a teacher still to be chosen, nor a chosen room
// that a refused cell would take back: the cell tests write nothing.
bool NothingToChoose(const Model& m, int32_t ring)
{
    bool nothing = true;
    WalkRing(m, ring, [&](int32_t k) {
        const Session& s = SessionRef(m, k);
        if (IsRealMember(s))
            nothing = s.room != kSeveral && s.chosenRoom == kNone && !(s.teacher == kSeveral && s.chosenTeacher == kNone);
        // The walk has to end at the first false, because the flag is assigned for each member and
        // a later one would overwrite it.
        return nothing;
    });
    return nothing;
}

bool EffectiveAdvanced(const GenerationRun& run) { return run.AdvancedGeneration != 0; }

// Combinations the advanced search may store: the setting, read as 200 when
// it is 0 or above what the table holds.
int CombinationLimit(const GenerationRun& run)
{
    const int n = run.MaxCombinations;
    return n <= 0 || n > kMaxCombinationsStored ? kMaxCombinationsStored : n;
}

// An entry's newCell other than -1 means that its ring now stands there. The cells are not reset
// here, so a tree must be unplaced only once; SearchDisplacements frees it straight afterwards.
void UnplaceTreeRings(Model& m, GenerationRun& run, SearchTreeNode* node)
{
    for (SearchEntry& e : node->entries) {
        if (e.ring >= 0 && e.newCell != -1) {
            TakeOut(m, run, e.ring);
            run.window->RepaintMiniMap();
        }
        if (e.child)
            UnplaceTreeRings(m, run, e.child);
    }
}

// Runs only after the whole subtree has been unplaced, because a ring's former cell may still be
// covered by one that was moved there.
void RestoreTreeRings(Model& m, GenerationRun& run, SearchTreeNode* node)
{
    for (SearchEntry& e : node->entries) {
        if (e.ring >= 0 && e.formerCell != -1) {
            // The saved room and teacher go back first, so that they are in the sessions when Put
            // places the ring. The flags follow the placement: moved off, then the user's two bits
            // back on.
            RestoreChoices(m, e.ring);
            Put(m, run, e.ring, e.formerCell);
            UnmarkRingMoved(m, e.ring);
            RestoreUserFlags(m, run, e.ring);
            run.window->RepaintMiniMap();
        }
        if (e.child)
            RestoreTreeRings(m, run, e.child);
    }
}

} // namespace

// ---- User flags ----------------------------------------------------------------------

void SaveUserFlags(Model& m, GenerationRun& run, int32_t ring)
{
    // The table is indexed by session and SearchFromRoot grows it before the search. A session
    // beyond its end is not saved, and RestoreUserFlags leaves its flags alone.
    std::vector<uint8_t>& saved = run.Search.userFlags;
    WalkRing(m, ring, [&](int32_t k) {
        if (static_cast<size_t>(k) < saved.size())
            saved[static_cast<size_t>(k)] = SessionRef(m, k).flags & (kFixed | kMarked);
        return true;
    });
}

void RestoreUserFlags(Model& m, const GenerationRun& run, int32_t ring)
{
    const std::vector<uint8_t>& saved = run.Search.userFlags;
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        // Only the two user bits are replaced, so a moved flag set just before survives: a ring
        // marked moved and saved as fixed ends with both flags.
        if (IsRealMember(s) && static_cast<size_t>(k) < saved.size())
            s.flags = static_cast<uint8_t>((s.flags & ~(kFixed | kMarked)) | saved[static_cast<size_t>(k)]);
        return true;
    });
}

// ---- Tree ------------------------------------------------------------------------------

SearchTreeNode* SearchWorkspace::Take()
{
    // Tree entries keep plain pointers to nodes while more are added, so nodes_ must not move its
    // elements when it grows. A reused node is reset in full before it is handed out, and a failed
    // allocation becomes null.
    try {
        SearchTreeNode* node;
        if (!free_.empty()) {
            node = free_.back();
            free_.pop_back();
        } else {
            free_.reserve(nodes_.size() + 1);   // Give never allocates
            node = &nodes_.emplace_back();
        }
        *node = SearchTreeNode{};
        return node;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SearchWorkspace::Give(SearchTreeNode* node)
{
    // Take has reserved room for every node, so the push stays within capacity and freeing a tree
    // needs no memory.
    if (node && free_.size() < free_.capacity())
        free_.push_back(node);
}

SearchTreeNode* NewSearchNode(GenerationRun& run)
{
    SearchTreeNode* node = run.Search.Take();
    if (node)
        run.SearchMemory += kNodeMemory;
    return node;
}

void FreeSearchTree(const Model& m, GenerationRun& run, SearchTreeNode* node)
{
    if (!node)
        return;
    // Children go before their parent. A root given up before IndexNode is not flagged as indexed,
    // so its rings leave the counts untouched.
    for (SearchEntry& e : node->entries) {
        if (e.child) {
            FreeSearchTree(m, run, e.child);
            e.child = nullptr;
        }
        if (node->indexed && e.ring >= 0)
            CountRing(m, run, e.ring, -1);
    }
    node->indexed = false;
    run.SearchMemory -= kNodeMemory;
    run.Search.Give(node);
}

// Walks the whole subtree and compares rings with SameRing. SearchDisplacements uses the counts of
// InTree for the same question.
void RingInSearchTree(const Model& m, GenerationRun& run, const SearchTreeNode* node, int32_t session)
{
    if (!node)
        return;
    for (const SearchEntry& e : node->entries) {
        if (e.ring >= 0 && SameRing(m, e.ring, session))
            run.RingInTreeFound = 1;
        if (e.child)
            RingInSearchTree(m, run, e.child, session);
    }
}

void UndoSearchNode(Model& m, GenerationRun& run, SearchTreeNode* node)
{
    if (!node)
        return;
    // The order matters: a displaced ring can return only when the rings placed over its former
    // cell are gone from the whole subtree.
    UnplaceTreeRings(m, run, node);
    RestoreTreeRings(m, run, node);
}

void MarkRingMoved(Model& m, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        if (IsRealMember(s))
            s.flags |= kMovedBySearch;
        return true;
    });
}

void UnmarkRingMoved(Model& m, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        if (IsRealMember(s))
            s.flags &= 3;
        return true;
    });
}

// ---- Candidate cells -------------------------------------------------------------------

int LeastLoadedDay(const Model& m, int32_t session)
{
    if (!IsSessionIndex(m, session))
        return 0;
    const Session& s = SessionRef(m, session);
    // A reassigned teacher comes before the session's own, and a chosen one counts only when
    // neither of the others is a real index.
    int32_t t = -1;
    if (IsRealIndex(s.reassignedTeacher))
        t = s.reassignedTeacher;
    else if (IsRealIndex(s.teacher))
        t = s.teacher;
    else if (IsRealIndex(s.chosenTeacher))
        t = s.chosenTeacher;
    if (t < 0 || t >= m.Teachers.Limit() || !m.Teachers.Allocated())
        return 0;
    const int perDay = DayLength(m);
    const int days = UsedCells(m) / perDay;
    // Starting from a full day means that a full day cannot win, and the strict comparison keeps
    // the earliest of equals. With 10 half slots a day and counts 6, 4, 4 the result is day 1.
    int best = perDay, bestDay = 0;
    for (int d = 0; d < days; ++d) {
        int count = 0;
        for (int h = 0; h < perDay; ++h) {
            if (m.Teachers.Occ(static_cast<size_t>(t), 0, d * perDay + h) >= 0)
                ++count;
        }
        if (count < best) {
            best = count;
            bestDay = d;
        }
    }
    return bestDay;
}

bool RingFitsFromSlot(const Model& m, int32_t session, int /*day*/, int halfSlot)
{
    if (!IsSessionIndex(m, session))
        return false;
    const Session& s = SessionRef(m, session);
    const int unit = m.Unit();
    // A block is measured whole, shifted by its offset in the ring. With 3 pieces, offset 1, unit
    // 2 and halfSlot 4 the end is (3 + 1) * 2 + 4 = 12, which fits a day of 12 but not one of 11.
    const int end = s.block != kNone ? (s.pieces + s.ringOffset) * unit + halfSlot : s.length + halfSlot;
    return end <= DayLength(m);
}

void AppendCandidateCell(const Model& m, int32_t session, int day, int halfSlot, PreferenceGrid& merged, char code,
                         CandidateList& list, int& count)
{
    const int cell = day * DayLength(m) + halfSlot;
    if (cell < 0 || cell >= UsedCells(m) || merged[static_cast<size_t>(cell)] != code)
        return;
    bool fits = true;
    WalkRing(m, session, [&](int32_t k) {
        if (IsRealMember(SessionRef(m, k)) && !RingFitsFromSlot(m, k, day, halfSlot))
            fits = false;
        return fits;
    });
    // Once the list is full, further cells are dropped without notice.
    if (fits && count >= 0 && count < static_cast<int>(list.size()))
        list[static_cast<size_t>(count++)] = cell;
    merged[static_cast<size_t>(cell)] = 0;
}

int OrderCandidateCells(Model& m, GenerationRun& run, int32_t session, CandidateList& list)
{
    // Unused places hold -1, which SearchDisplacements skips, so it can scan the list without the
    // count and strike out a cell by writing -1.
    list.fill(-1);
    if (!IsSessionIndex(m, session))
        return 0;
    const Session& s = SessionRef(m, session);
    if (!IsRealMember(s) || s.assignment >= static_cast<int32_t>(m.SubjectAssignments.size()))
        return 0;

    // merged is a local grid because the visits below blank each cell as they take it.
    PreferenceGrid scratch;
    PreferenceGrid merged = run.Conditions.Availability(m, s.assignment, scratch);

    const int perDay = DayLength(m);
    const int days = UsedCells(m) / perDay;
    int d0 = LeastLoadedDay(m, session);
    const SessionPlan* plan = SessionPlanAt(m, s.assignment);
    const int n = plan ? plan->sameSubjectAndGroup : 0;
    // Here n is exactly the number of even days, so a start at day 0 gives every second day. With
    // 5 days and n = 3 that is 0, 2, 4, whereas a start at day 1 gives 1, 3, 0, with two
    // neighbouring days.
    if ((days == 3 && n == 2) || (days == 5 && n == 3) || (days == 7 && n == 4))
        d0 = 0;

    const int unit = m.Unit();
    // Only the parity of this length matters, for the step below. A piece no longer than one unit
    // counts the pieces from itself to the end of its block: 3 pieces, piece 1 and unit 2 give 4.
    const int length = s.length > unit ? s.length : (s.pieces - s.piece) * unit;
    int step = 2;
    // A step of 1 also tries the odd half slots. An odd length needs it, so length 3 steps by 1
    // and length 4 by 2 unless SesionesMitadHora is set.
    if (m.MediasHoras)
        step = m.SesionesMitadHora ? 1 : (length % 2 != 0 ? 1 : 2);

    // The ring fits from h when its longest member does: h + reach <= perDay.
    bool anyMember = false;
    // The latest end over all real members, measured as in RingFitsFromSlot. With a day of 12 and
    // a reach of 4 the last start allowed is 8.
    int reach = 0;
    WalkRing(m, session, [&](int32_t k) {
        const Session& x = SessionRef(m, k);
        if (IsRealMember(x)) {
            const int end = x.block != kNone ? (x.pieces + x.ringOffset) * unit : x.length;
            reach = anyMember ? std::max(reach, end) : end;
            anyMember = true;
        }
        return true;
    });
    const int cells = UsedCells(m);
    int count = 0;
    auto visitDay = [&](int day) {
        // Gives the same result as AppendCandidateCell, with the reach worked out once instead of
        // a ring walk per cell. A change to one must be made in the other.
        auto append = [&](int h, char code) {
            if (run.ReferenceSearch) {
                AppendCandidateCell(m, session, day, h, merged, code, list, count);
                return;
            }
            const int cell = day * perDay + h;
            if (cell < 0 || cell >= cells || merged[static_cast<size_t>(cell)] != code)
                return;
            if ((!anyMember || h + reach <= perDay) && count < static_cast<int>(list.size()))
                list[static_cast<size_t>(count++)] = cell;
            merged[static_cast<size_t>(cell)] = 0;
        };
        for (int h = 0; h < perDay; h += step)
            append(h, 'o');
        // The start is rounded down to an even half slot, so that a step of 2 begins on a whole
        // one. With a day of 12 a draw of 7 gives 6, 8, 10, 0, 2, 4.
        int r = RandomBelow(run.Random, perDay);
        if (r % 2 != 0)
            r -= 1;
        for (int h = r; h < r + perDay; h += step)
            append(h % perDay, '.');
        for (int h = 0; h < perDay; h += step)
            append(h, 'a');
        for (int h = perDay - unit; h >= 0; h -= step)
            append(h, 'd');
        for (int h = 0; h < perDay; h += step)
            append(h, 'p');
        for (int h = 0; h < perDay; h += step)
            append(h, 'x');
    };
    // With an odd number of days, steps of two reach each day once: 5 days from day 1 give 1, 3,
    // 0, 2, 4. With an even number they go round the same half twice; the second round meets cells
    // already blanked, yet still draws a random number per day.
    for (int dd = d0; dd < d0 + 2 * days; dd += 2)
        visitDay(dd % days);
    // Steps of two from d0 miss the other half of an even number of days, so those follow here: 6
    // days from day 1 first give 1, 3, 5 and then 2, 4, 0.
    if (days % 2 == 0) {
        for (int dd = d0 + 1; dd < d0 + 1 + 2 * days; dd += 2)
            visitDay(dd % days);
    }
    return count;
}

// ---- The search --------------------------------------------------------------------------

int SearchDisplacements(Model& m, GenerationRun& run, SearchTreeNode* node, int depth, int W, int A, int C, int P)
{
    if (!node)
        return 0;
    if (run.StopRequest == 1 && run.CurrentSessionIndex != kSearchAborted)
        run.CurrentSessionIndex = kSearchAborted;

    // Everything starts as true so that empty entries do not count against the node.
    std::array<bool, kSearchNodeEntries> succeeded;
    succeeded.fill(true);
    CandidateList list;   // on the stack: nothing is allocated per node or cell
    run.SearchMemory += CandidateListMemory(m);
    const int cells = UsedCells(m);
    const bool advanced = EffectiveAdvanced(run);
    DisplacedList displaced;

    for (int i = 0; i < kSearchNodeEntries; ++i) {
        SearchEntry& e = node->entries[static_cast<size_t>(i)];
        if (e.ring == -1)
            continue;
        // All rings of a node must find a cell, so after a failure the next entry is not tried and
        // takes over the failure.
        if (i >= 1 && !succeeded[static_cast<size_t>(i) - 1]) {
            succeeded[static_cast<size_t>(i)] = false;
            continue;
        }
        OrderCandidateCells(m, run, e.ring, list);
        // Strikes out the cell that the ring came from, or the displacement could simply be
        // reversed. A formerCell of -1 changes nothing.
        for (int k = 0; k < cells; ++k) {
            if (list[static_cast<size_t>(k)] == e.formerCell)
                list[static_cast<size_t>(k)] = -1;
        }

        // At depth 0 a cell that needs a displacement is passed over: the
        // cell test may stop at the first one, when it has nothing to choose
        // (and so nothing to write) for the ring.
        const bool quick = depth == 0 && !advanced && !run.ReferenceSearch && NothingToChoose(m, e.ring);
        bool done = false;
        for (int k = 0; k < cells && !done; ++k) {
            if (run.StopRequest != 0)
                break;
            const int32_t cell = list[static_cast<size_t>(k)];
            if (cell < 0)
                continue;
            // The flag is raised for this one call only, so that other cell tests still get the
            // full answer.
            run.Search.quickRefusal = quick;
            // 0 means that the cell is free, 1 to 10 that the rings in displaced must leave first,
            // and more than 10 that the cell is refused.
            int n = CheckCellForRing(m, run, e.ring, cell, W, A, C, P, displaced);
            run.Search.quickRefusal = false;
            // A ring in the tree already has an entry, with its former cell and saved choices.
            // Displacing it again would overwrite them and could go round in circles, so one such
            // ring among the displaced turns n into 11.
            if (n >= 1 && n <= 10) {
                run.RingInTreeFound = 0;
                for (int j = 0; j < kSearchNodeEntries; ++j) {
                    if (displaced[static_cast<size_t>(j)] != -1 && InTree(run, displaced[static_cast<size_t>(j)]))
                        run.RingInTreeFound = 1;
                }
                if (run.RingInTreeFound)
                    n = 11;
            }
            if (n > 10 || (n >= 1 && depth == 0))
                continue;
            // Once the limit is reached the remaining cells are still tested, but none is used.
            if (advanced && run.Combinations.CombinationCount >= CombinationLimit(run))
                continue;

            if (n == 0) {
                // At the top depth the advanced search collects instead of stopping: each result
                // goes to RecordCombination and the ring comes out again. No entry there is marked
                // done, so the call returns 0 even when it found combinations.
                if (advanced && depth == run.TopDepth) {
                    e.newCell = cell;
                    if (Put(m, run, e.ring, cell)) {
                        RecordCombination(m, run, node);
                        TakeOut(m, run, e.ring);
                    }
                    continue;
                }
                if (!Put(m, run, e.ring, cell))
                    continue;   // the grids refused what the tests allowed: next cell
                // Set only after the grids took the ring, because UnplaceTreeRings takes out
                // whatever has a newCell.
                e.newCell = cell;
                run.window->RepaintMiniMap();
                MarkRingMoved(m, e.ring);
                NoteRingMarked(m, run, e.ring);
                // Only displaced rings had their flags saved, by SaveUserFlags below. The root's
                // entry has no parent, and restoring it could bring in stale values.
                if (e.parent)
                    RestoreUserFlags(m, run, e.ring);
                done = true;
                break;
            }

            SearchTreeNode* child = NewSearchNode(run);
            if (!child) {
                m.host->ShowOutOfMemory("EN RECURRE 2");
                // Any non-zero request ends the cell loop at its next pass, so the node fails and
                // the callers undo what they placed.
                run.StopRequest = 2;
                run.CurrentSessionIndex = kSearchAborted;
                continue;
            }
            e.child = child;
            for (int j = 0; j < kSearchNodeEntries; ++j)
                child->entries[static_cast<size_t>(j)] = SearchEntry{displaced[static_cast<size_t>(j)], -1, -1, nullptr, node};
            // The counts go up before the recursion, so that cell tests further down refuse to
            // displace these rings.
            IndexNode(m, run, child);
            for (SearchEntry& ce : child->entries) {
                if (ce.ring < 0)
                    continue;
                // The flags must be saved first, since taking the ring out clears them. The cell
                // that TakeOut returns serves twice: the undo puts the ring back there, and the
                // search below does not offer it.
                SaveUserFlags(m, run, ce.ring);
                ce.formerCell = TakeOut(m, run, ce.ring);
                run.window->RepaintMiniMap();
                SaveChoices(m, ce.ring);
            }
            int r = 0;
            if (Put(m, run, e.ring, cell)) {
                run.window->RepaintMiniMap();
                MarkRingMoved(m, e.ring);
                NoteRingMarked(m, run, e.ring);
                if (e.parent)
                    RestoreUserFlags(m, run, e.ring);
                e.newCell = cell;
                // One level less for each displacement bounds the recursion. From depth 2 the ring
                // may displace others and those may displace more, but the last ones need a free
                // cell.
                r = SearchDisplacements(m, run, child, depth - 1, W, A, C, P);
                // The whole chain stands at this moment, so it is recorded now. Setting r to 0
                // then sends it through the undo below and on to the next cell.
                if (advanced && depth == run.TopDepth && r == 1) {
                    RecordCombination(m, run, node);
                    r = 0;
                }
            }
            // The child stays attached on success. If a later entry of this node fails, the
            // caller's undo needs it to take this placement back too.
            if (r == 1) {
                done = true;
                break;
            }
            // The ring leaves first, since it covers the cells of those it displaced. The child is
            // undone before it is freed, because the undo reads its entries.
            TakeOut(m, run, e.ring);
            UnmarkRingMoved(m, e.ring);
            run.window->RepaintMiniMap();
            UndoSearchNode(m, run, child);
            FreeSearchTree(m, run, child);
            // With both fields cleared, an undo further up does not follow a freed node or take
            // this ring out a second time.
            e.child = nullptr;
            e.newCell = -1;
        }
        if (!done)
            succeeded[static_cast<size_t>(i)] = false;
    }

    // The loops above leave by break, not by return, so the charge made on entry is given back on
    // each path.
    run.SearchMemory -= CandidateListMemory(m);
    for (bool ok : succeeded) {
        if (!ok)
            return 0;
    }
    return 1;
}

int SearchFromRoot(Model& m, GenerationRun& run, int32_t ring, int32_t originCell, int D, int W, int A, int C, int P)
{
    // The first try of a ring clears every moved flag and tidies every room
    // grid; the tries after it only undo what the tries before them marked
    // (the search writes nothing else).
    SearchWorkspace& w = run.Search;
    if (!w.roomsTidy) {
        NormaliseRoomGrids(m);
        w.roomsTidy = true;
    }
    if (!w.tidy || run.ReferenceSearch) {
        ClearMovedFlags(m);
    } else {
        for (int32_t k : w.markedSessions) {
            if (IsSessionIndex(m, k))
                SessionRef(m, k).flags &= 3;
        }
    }
    w.markedSessions.clear();
    SearchTreeNode* root = NewSearchNode(run);
    if (!root) {
        m.host->ShowOutOfMemory("EN COLOCA 2");
        run.StopRequest = 1;
        run.CurrentSessionIndex = kSearchAborted;
        return -1;
    }
    const int32_t s = RingStartMember(m, ring);
    if (s < 0) {
        FreeSearchTree(m, run, root);
        return -2;
    }
    // The tables are indexed by session number and only ever grow. New counts start at 0, meaning
    // in no tree.
    const size_t needed = static_cast<size_t>(std::max<int32_t>(m.LastSession + 1, 0));
    if (run.Search.inTree.size() < needed)
        run.Search.inTree.resize(needed, 0);
    if (run.Search.userFlags.size() < needed)
        run.Search.userFlags.resize(needed, 0);
    // The origin cell goes in as the former cell, which is what keeps the ring from being offered
    // it again.
    root->entries[0] = SearchEntry{s, originCell, -1, nullptr, nullptr};
    IndexNode(m, run, root);
    // Lets the recursion recognise its top level, where the advanced search records combinations.
    run.TopDepth = static_cast<int8_t>(D);
    run.SearchRoot = root;
    const int r = SearchDisplacements(m, run, root, D, W, A, C, P);
    run.SearchRoot = nullptr;
    // Frees the records only. Rings placed by a successful try stay in the grids.
    FreeSearchTree(m, run, root);
    return r;
}
int PlaceRingRelaxing(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    const int r = RelaxingTries(m, run, ring, originCell);
    // Unless the caller keeps the marks, the list of marked sessions is not relied on beyond this
    // call, and the next search starts with a full clearing of the moved flags.
    if (!run.Search.marksKept)
        run.Search.tidy = false;
    return r;
}

int PlaceRingDispatch(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    return run.AdvancedGeneration ? PlaceRingAdvanced(m, run, ring, originCell)
                                  : PlaceRingRelaxing(m, run, ring, originCell);
}

namespace {

int RelaxingTries(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    if (!run.Search.marksKept)
        run.Search.tidy = false;
    // A local copy, so the bounds of the loops hold even if run.Levels changes during the search.
    const ConditionLevels L = run.Levels;
    const char* prohib = L.prohibitions ? "S" : "N";
    // The innermost loop changes fastest, so all depths are tried before a condition gives way.
    // With W from 1 to 0, M from 1 to 0, a SearchPower of 3 and the rest fixed, there are up to 2
    // * 2 * 3 = 12 tries.
    for (int W = L.weightingHigh; W >= L.weightingLow; --W) {
        for (int A = L.alternationHigh; A >= L.alternationLow; --A) {
            for (int C = L.contiguityHigh; C >= L.contiguityLow; --C) {
                for (int P = L.preferencesHigh; P >= L.preferencesLow; --P) {
                    for (int M = L.minSessionsPerTeacher; M >= 0; --M) {
                        // This level travels through the run, unlike the other four, which are
                        // arguments, so it must be set before the try starts.
                        run.CurrentMinSessionsLevel = static_cast<int8_t>(M);
                        for (int D = 0; D < run.SearchPower; ++D) {
                            run.window->ShowSearchTry(D + 1, W ? "S" : "N", A ? "S" : "N", C ? "S" : "N",
                                                      P ? "S" : "N", prohib);
                            const int r = SearchFromRoot(m, run, ring, originCell, D, W, A, C, P);
                            // From here on a try clears only the sessions that the one before it
                            // marked, not the whole model.
                            run.Search.tidy = true;
                            if (r == 1)
                                return 1;
                            // Without memory or a starting member, a deeper or looser try would
                            // not help, so the loops end here.
                            if (r < 0)
                                return 0;
                        }
                    }
                }
            }
        }
    }
    // An abort does not leave the loops at once. While StopRequest stays set, each remaining try
    // stops before its first cell test, and the abort is then reported as 1.
    return run.CurrentSessionIndex == kSearchAborted ? 1 : 0;
}

} // namespace

} // namespace zw
