/*
 * Computes the merged condition grids and the ring facts at first use, and hands back the kept
 * result while the cache is armed. Line and resource grids share one look-up that falls back to
 * the caller's scratch grid; the lines of a connection have their own map. For sessions,
 * TakeSessions copies the links, TakeRings follows them, and TakeStarts runs for each closed ring
 * found. An edit that leaves the counts alone goes unnoticed, so Forget or ForgetSessions must
 * follow it.
 */
#include "generation/condition_cache.h"

#include <algorithm>

#include "model/distribution.h"
#include "model/grids.h"
#include "model/model.h"
#include "model/placement.h"

namespace zw {

// Clearing the flags is enough to make Lookup compute a grid again. The armed state stays as it
// is.
void ConditionCache::Forget()
{
    for (Grids* g : {&availability_, &lines_, &resources_[0], &resources_[1], &resources_[2]})
        std::fill(g->filled.begin(), g->filled.end(), 0);
    connections_.clear();
    connectionLines_.clear();
    connectionsIndexed_ = false;
    sessions_.clear();
    rings_.clear();
    marks_.clear();
    starts_.clear();
}

// The result is either scratch or an entry of the store, so callers must read the returned
// reference and not their scratch grid. When the store grows for a larger size its grids may move,
// which leaves older references dangling.
template <typename Compute>
const PreferenceGrid& ConditionCache::Lookup(Grids& store, size_t index, size_t size, PreferenceGrid& scratch,
                                             Compute&& compute) const
{
    // An index outside the table is never stored. Callers pass size 0 for a negative line or
    // index, since the cast to size_t turns -1 into a huge value.
    if (!armed_ || index >= size) {
        compute(scratch);
        return scratch;
    }
    if (store.filled.size() < size) {
        store.grids.resize(size);
        store.filled.resize(size, 0);
    }
    PreferenceGrid& grid = store.grids[index];
    if (!store.filled[index]) {
        compute(grid);
        store.filled[index] = 1;
    }
    return grid;
}

const PreferenceGrid& ConditionCache::Availability(const Model& m, int32_t line, PreferenceGrid& scratch) const
{
    const size_t size = m.SubjectAssignments.size();
    // A connection's lines merge every line of it: one grid serves them all.
    if (armed_ && line >= 0 && static_cast<size_t>(line) < size) {
        const int32_t ncon = m.SubjectAssignments[static_cast<size_t>(line)].NCON;
        if (ncon != kNone) {
            // Only a connection not met before is added, so the merge below runs once per NCON
            // until Forget. Unlike the vectors behind Lookup, this map keeps references to its
            // values valid when it grows.
            auto [it, added] = connections_.try_emplace(ncon);
            if (added) {
                if (!connectionsIndexed_) {
                    // The lines MergeAvailability would walk to, once for all.
                    const int n = std::clamp(m.SubjectAssignmentCount, 0, static_cast<int>(size));
                    for (int i = 0; i < n; ++i) {
                        const int32_t c = m.SubjectAssignments[static_cast<size_t>(i)].NCON;
                        if (c != kNone)
                            connectionLines_[c].push_back(i);
                    }
                    connectionsIndexed_ = true;
                }
                const std::vector<int32_t>& lines = connectionLines_[ncon];
                it->second.fill('.');
                MergeConnectionAvailability(m, lines, it->second, 0);
                MergeConnectionAvailability(m, lines, it->second, 1);
            }
            return it->second;
        }
    }
    return Lookup(availability_, static_cast<size_t>(line), line < 0 ? 0 : size, scratch, [&](PreferenceGrid& g) {
        g.fill('.');
        if (line >= 0 && static_cast<size_t>(line) < size) {
            const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(line)];
            MergeAvailability(m, l, g, 0);
            MergeAvailability(m, l, g, 1);
        }
    });
}

// The facts are retaken only when the number of sessions differs from the last copy; links changed
// within the same number need ForgetSessions first. With no sessions at all, an armed cache
// returns an empty vector, not null.
const std::vector<SessionFact>* ConditionCache::TakeSessions(const Model& m) const
{
    if (!armed_)
        return nullptr;
    const int32_t count = static_cast<int32_t>(FactCount(m));
    if (sessions_.size() != static_cast<size_t>(count)) {
        sessions_.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const Session& x = m.Sessions[static_cast<size_t>(i)];
            sessions_[static_cast<size_t>(i)] = SessionFact{x.next,       x.assignment, x.subjectName, x.group,
                                                          x.ringOffset, x.piece,      x.length,      x.TIPO};
        }
        rings_.clear();
        marks_.clear();
        starts_.clear();
    }
    return &sessions_;
}

// Each session joins exactly one path, so the work grows linearly with the sessions. Example with
// links 0 to 1, 1 to 2 and 2 back to 1: the walk from 0 meets 1 on its own path, so tail is 1, the
// ring is 1 and 2 with id 1, and session 0 gets entry 1 too while tails_ becomes true.
void ConditionCache::TakeRings(const std::vector<SessionFact>& sessions) const
{
    const std::vector<SessionFact>* facts = &sessions;
    // Each walk is followed until it meets a session already answered, a
    // session of its own path (a closed ring: the path from there on) or a
    // link outside the sessions. A session's marks are its own and those
    // of the walk from its next link (on a closed ring: the whole ring's).
    constexpr int32_t kUnknown = -2, kOnPath = -3;
    const int32_t count = static_cast<int32_t>(facts->size());
    rings_.assign(facts->size(), kUnknown);
    marks_.assign(facts->size(), RingMarks{});
    starts_.assign(facts->size(), -1);
    tails_ = false;
    auto own = [&](int32_t k) {
        const SessionFact& x = (*facts)[static_cast<size_t>(k)];
        RingMarks r;
        // The mask keeps the shift below 64 and copes with negative values: assignment 70 sets bit
        // 6, and -1 sets bit 63.
        r.lines = uint64_t{1} << (static_cast<uint32_t>(x.assignment) & 63);
        if (x.assignment >= 0 && x.assignment < MaxSubjectAssignments)
            r.subjects = uint64_t{1} << (static_cast<uint32_t>(x.subjectName) & 63);
        return r;
    };
    std::vector<int32_t> path;
    for (int32_t start = 0; start < count; ++start) {
        if (rings_[static_cast<size_t>(start)] != kUnknown)
            continue;
        path.clear();
        int32_t k = start;
        int32_t id = -1;
        RingMarks after;   // the marks of the walk from the path's end on
        size_t tail = 0;   // path[0, tail) leads into what follows
        for (;;) {
            if (k < 0 || k >= count) {
                tail = path.size();
                break;
            }
            const int32_t known = rings_[static_cast<size_t>(k)];
            if (known == kOnPath) {
                // A new closed ring: the members from k to the path's end.
                tail = static_cast<size_t>(std::find(path.begin(), path.end(), k) - path.begin());
                id = k;
                for (size_t j = tail; j < path.size(); ++j) {
                    id = std::min(id, path[j]);
                    const RingMarks o = own(path[j]);
                    after.lines |= o.lines;
                    after.subjects |= o.subjects;
                }
                for (size_t j = tail; j < path.size(); ++j)
                    marks_[static_cast<size_t>(path[j])] = after;
                TakeStarts(*facts, path.data() + tail, path.size() - tail);
                break;
            }
            // The walk ran into an earlier answer. That answer may be -1, in which case this path
            // has no ring either.
            if (known != kUnknown) {
                id = known;
                after = marks_[static_cast<size_t>(k)];
                tail = path.size();
                break;
            }
            rings_[static_cast<size_t>(k)] = kOnPath;
            path.push_back(k);
            k = (*facts)[static_cast<size_t>(k)].next;
        }
        // Sessions that lead into a closed ring without being on it.
        tails_ = tails_ || (tail > 0 && id >= 0);
        // Must run backwards: a forward pass would give the sessions near the ring the marks of
        // those that lead to them.
        for (size_t j = tail; j-- > 0;) {
            const RingMarks o = own(path[j]);
            after.lines |= o.lines;
            after.subjects |= o.subjects;
            marks_[static_cast<size_t>(path[j])] = after;
        }
        // Replaces every kOnPath this walk set. One left behind would make a later walk believe it
        // had closed a ring on its own path.
        for (int32_t j : path)
            rings_[static_cast<size_t>(j)] = id;
    }
}

void ConditionCache::TakeStarts(const std::vector<SessionFact>& facts, const int32_t* cycle, size_t n) const
{
    // The real member of smallest offset and piece met first walking from
    // each member: walking the ring backwards, the last such member seen.
    auto real = [&](int32_t k) {
        const int32_t a = facts[static_cast<size_t>(k)].assignment;
        return a >= 0 && a < MaxSubjectAssignments;
    };
    auto position = [&](int32_t k) { return facts[static_cast<size_t>(k)].ringOffset + facts[static_cast<size_t>(k)].piece; };
    size_t first = n;
    int least = 0;
    for (size_t j = 0; j < n; ++j) {
        if (real(cycle[j]) && (first == n || position(cycle[j]) < least)) {
            first = j;
            least = position(cycle[j]);
        }
    }
    if (first == n) {   // no real member: each session is its own start
        for (size_t j = 0; j < n; ++j)
            starts_[static_cast<size_t>(cycle[j])] = cycle[j];
        return;
    }
    int32_t start = cycle[first];
    // Example with four real members at positions 3, 0, 2, 0: least is 0 and first is 1. Going
    // back from index 1, members 1 and 0 get member 1; member 3 is itself at the least position,
    // so it and member 2 get member 3.
    for (size_t t = 0; t < n; ++t) {
        const int32_t k = cycle[(first + n - t) % n];
        if (real(k) && position(k) == least)
            start = k;
        starts_[static_cast<size_t>(k)] = start;
    }
}

const PreferenceGrid& ConditionCache::LineConditions(const Model& m, int32_t line, PreferenceGrid& scratch) const
{
    const size_t size = m.SubjectAssignments.size();
    return Lookup(lines_, static_cast<size_t>(line), line < 0 ? 0 : size, scratch, [&](PreferenceGrid& g) {
        g.fill('.');
        if (line >= 0 && static_cast<size_t>(line) < size) {
            const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(line)];
            g = l.grid;
            MergeCode(m, g, l.distribution, 2);
        }
    });
}

const PreferenceGrid& ConditionCache::ResourceConditions(const Model& m, const ResourceTable& table, int32_t index,
                                                         PreferenceGrid& scratch) const
{
    const size_t size = index < 0 ? 0 : static_cast<size_t>(table.Limit());
    // Each kind of resource has its own store, so equal indices of two kinds do not collide. Kind
    // must lie within the three entries of resources_.
    Grids& store = resources_[static_cast<size_t>(table.Kind())];
    return Lookup(store, static_cast<size_t>(index), size, scratch, [&](PreferenceGrid& g) {
        g.fill('.');
        if (index >= 0 && index < table.Limit()) {
            const Resource& rec = table[static_cast<size_t>(index)];
            g = rec.grid;
            StampCode(m, g, rec.distribution, 1);
        }
    });
}

} // namespace zw
