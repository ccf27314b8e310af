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

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
    const std::vector<SessionFact>* Sessions(const Model& m) const;
    // The session records moved (their links, lines or lengths changed).
    void ForgetSessions() { sessions_.clear(); }

    // The resource's grid with its code stamped on it (mode 1).
    const PreferenceGrid& ResourceConditions(const Model& m, const ResourceTable& table, int32_t index,
                                             PreferenceGrid& scratch) const;

private:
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
};

} // namespace zw
