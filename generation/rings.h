#pragma once

// Comparisons of rings of sessions used by the generation.

#include <cstdint>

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

} // namespace zw
