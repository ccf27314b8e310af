/*
 * Compares rings member by member, either on the session records or on the run's facts; the
 * overload taking a run uses the facts when it has them and falls back to the records. The
 * relation is one-way: b's ring may hold pairs of assignment and length that a's ring lacks.
 */
#include "generation/rings.h"

#include <algorithm>

#include "generation/run_state.h"
#include "model/model.h"
#include "model/placement.h"

namespace zw {

bool RingsMatch(const Model& m, int32_t a, int32_t b)
{
    if (!IsSessionIndex(m, a) || !IsSessionIndex(m, b))
        return false;
    if (a == b)
        return true;
    // Members are looked up, not paired off: two members of a's ring with the same assignment and
    // length may both find one single member of b's ring. Each walk ends at the first callback
    // that returns false.
    bool all = true;
    WalkRing(m, a, [&](int32_t i) {
        const Session& x = m.Sessions[static_cast<size_t>(i)];
        bool found = false;
        WalkRing(m, b, [&](int32_t j) {
            const Session& y = m.Sessions[static_cast<size_t>(j)];
            found = y.assignment == x.assignment && y.length == x.length;
            return !found;
        });
        all = found;
        return all;
    });
    return all;
}

bool RingsMatch(const Model& m, const GenerationRun& run, int32_t a, int32_t b)
{
    const std::vector<SessionFact>* facts = run.ReferenceSearch ? nullptr : run.Conditions.Sessions(m);
    if (!facts)
        return RingsMatch(m, a, b);
    return RingsMatch(*facts, run.Conditions.Marks(m), a, b);
}

bool RingsMatch(const std::vector<SessionFact>& facts, const std::vector<RingMarks>* marks, int32_t a, int32_t b)
{
    const int32_t count = static_cast<int32_t>(facts.size());
    if (a < 0 || a >= count || b < 0 || b >= count)
        return false;
    if (a == b)
        return true;
    // A line of a's ring that no member of b's ring has: no match.
    if (LinesMissing(marks, a, b))
        return false;
    bool all = true;
    WalkFacts(facts, a, [&](int32_t i) {
        const SessionFact& x = facts[static_cast<size_t>(i)];
        bool found = false;
        WalkFacts(facts, b, [&](int32_t j) {
            const SessionFact& y = facts[static_cast<size_t>(j)];
            found = y.assignment == x.assignment && y.length == x.length;
            return !found;
        });
        all = found;
        return all;
    });
    return all;
}

} // namespace zw
