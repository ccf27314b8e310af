#pragma once

// Condition grids that stay the same while a run places its rings: the
// availability of each subject line merged with its teacher, group, room and
// connection (where the order of the candidate cells starts), and the grids
// the preference test reads (each line's grid with its code, each group's,
// teacher's and room's grid with its code stamped on it).
//
// The run arms the cache while its button handler works and disarms it when
// that returns; it forgets what it holds when a run starts afresh (a new
// generation or a regeneration) and when the generation window opens or
// closes. Between a pause and the resumed run the window, which is modal,
// lets nothing edit a line, a resource or a session. Armed, each grid is
// computed at its first use and kept; disarmed (or for the benchmark's
// reference runs) every call computes it afresh into the caller's scratch
// grid.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/model.h"
#include "model/records.h"

namespace zw {

struct Model;
class ResourceTable;

// What the ring walks of the cell tests read of a session, packed close
// together: the records themselves are large and far apart.
struct SessionFact {
    int32_t next = 0;
    int32_t assignment = 0;
    int32_t subjectName = 0;
    int32_t group = 0;
    int16_t ringOffset = 0;
    int16_t piece = 0;
    uint8_t length = 0;
    uint8_t TIPO = 0;
};

// What the members a ring walk passes hold, as one bit per value modulo 64:
// a bit clear says no member holds that value; a bit set says nothing.
struct RingMarks {
    uint64_t lines = 0;      // the assignments of every member, fillers too
    uint64_t subjects = 0;   // the subject names of the real members
};

// WalkRing over the facts: the same members in the same order.
template <typename Visit>
void WalkFacts(const std::vector<SessionFact>& facts, int32_t i, Visit&& visit)
{
    const int32_t count = static_cast<int32_t>(facts.size());
    if (i < 0 || i >= count)
        return;
    int32_t k = i;
    for (int32_t steps = 0; steps < count; ++steps) {
        if (!visit(k))
            return;
        k = facts[static_cast<size_t>(k)].next;
        if (k == i || k < 0 || k >= count)
            return;
    }
}

class ConditionCache {
public:
    // Arms or disarms the cache; what it holds stays for the next arming.
    void Arm(bool armed) { armed_ = armed; }
    bool Armed() const { return armed_; }
    // Forgets everything it holds (keeping its memory for the next fill).
    void Forget();

    // MergeAvailability of the line in both modes over a grid of '.' (the
    // same for every line of a connection).
    const PreferenceGrid& Availability(const Model& m, int32_t line, PreferenceGrid& scratch) const;
    // The line's grid merged with its code (both modes).
    const PreferenceGrid& LineConditions(const Model& m, int32_t line, PreferenceGrid& scratch) const;
    // The facts of sessions 0..LastSession while armed and the sessions are
    // as the facts were taken (null otherwise). Taken at the first call.
    const std::vector<SessionFact>* Sessions(const Model& m) const
    {
        if (armed_ && !sessions_.empty() && sessions_.size() == FactCount(m))
            return &sessions_;
        return TakeSessions(m);
    }
    // The session records moved (their links, lines or lengths changed).
    void ForgetSessions()
    {
        sessions_.clear();
        rings_.clear();
        marks_.clear();
        starts_.clear();
    }
    // With the facts: for each session, the smallest member of the closed
    // ring its walk meets (its own ring, or the one its links lead into);
    // -1 when its walk ends at a link outside the sessions. Two sessions
    // whose walks meet the same closed ring have the same entry. Null while
    // disarmed.
    const std::vector<int32_t>* Rings(const Model& m) const
    {
        const std::vector<SessionFact>* facts = Sessions(m);
        if (!facts)
            return nullptr;
        if (rings_.size() != facts->size() || facts->empty())
            TakeRings(*facts);
        return &rings_;
    }
    // With the rings: true when every session with a ring is on it (no
    // links lead into a ring from outside); then the sessions of a ring are
    // exactly those with its entry.
    bool RingsClosed(const Model& m) const { return Rings(m) && !tails_; }
    // With the rings: for each session, what the members its walk passes
    // hold (RingMarks). Null while disarmed.
    const std::vector<RingMarks>* Marks(const Model& m) const { return Rings(m) ? &marks_ : nullptr; }
    // With the rings: for each session of a closed ring, its ring's start
    // (RingStartMember) as walked from it; -1 for the others. Null while
    // disarmed.
    const std::vector<int32_t>* Starts(const Model& m) const { return Rings(m) ? &starts_ : nullptr; }

    // The resource's grid with its code stamped on it (mode 1).
    const PreferenceGrid& ResourceConditions(const Model& m, const ResourceTable& table, int32_t index,
                                             PreferenceGrid& scratch) const;

private:
    // The sessions a ring walk may visit: those IsSessionIndex accepts.
    static std::size_t FactCount(const Model& m)
    {
        return static_cast<std::size_t>(std::max<int32_t>(
            0, std::min<int32_t>({m.LastSession + 1, MaxSessions, static_cast<int32_t>(m.Sessions.size())})));
    }
    const std::vector<SessionFact>* TakeSessions(const Model& m) const;
    void TakeRings(const std::vector<SessionFact>& facts) const;
    void TakeStarts(const std::vector<SessionFact>& facts, const int32_t* cycle, std::size_t n) const;

    struct Grids {
        std::vector<PreferenceGrid> grids;
        std::vector<uint8_t> filled;
    };
    template <typename Compute>
    const PreferenceGrid& Lookup(Grids& store, std::size_t index, std::size_t size, PreferenceGrid& scratch,
                                 Compute&& compute) const;

    // Filled by the const look-ups: what they return is the same either way.
    bool armed_ = false;
    mutable Grids availability_;
    mutable std::unordered_map<int32_t, PreferenceGrid> connections_;   // by NCON
    mutable std::unordered_map<int32_t, std::vector<int32_t>> connectionLines_;   // by NCON, index order
    mutable bool connectionsIndexed_ = false;
    mutable Grids lines_;
    mutable Grids resources_[3];   // groups, teachers, rooms
    mutable std::vector<SessionFact> sessions_;
    mutable std::vector<int32_t> rings_;
    mutable std::vector<RingMarks> marks_;
    mutable std::vector<int32_t> starts_;
    mutable bool tails_ = false;
};

} // namespace zw
