#pragma once

// Comparisons of rings of sessions used by the generation.

#include <cstdint>
#include <vector>

#include "generation/condition_cache.h"

namespace zw {

struct Model;
struct GenerationRun;

// True when the rings of a and b are of the same make: every member of a's
// ring (fillers included) has a member in b's ring with the same assignment
// and the same length. False when a or b is negative (or not a session in
// use); true when a = b.
bool RingsMatch(const Model& m, int32_t a, int32_t b);
// The same, read from the run's session facts while it keeps them.
bool RingsMatch(const Model& m, const GenerationRun& run, int32_t a, int32_t b);
// Whether the marks say a line of a's ring is missing from b's ring (then
// they do not match); false without marks.
inline bool LinesMissing(const std::vector<RingMarks>* marks, int32_t a, int32_t b)
{
    return marks && a >= 0 && b >= 0 && static_cast<size_t>(a) < marks->size() && static_cast<size_t>(b) < marks->size()
           && ((*marks)[static_cast<size_t>(a)].lines & ~(*marks)[static_cast<size_t>(b)].lines) != 0;
}
// The same over the facts, with the rings' marks when there are.
bool RingsMatch(const std::vector<SessionFact>& facts, const std::vector<RingMarks>* marks, int32_t a, int32_t b);

} // namespace zw
