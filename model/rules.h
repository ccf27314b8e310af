#pragma once

// Tests of the terms of a DistributionCode that cannot be stamped onto a grid
// because they speak about the timetable as a whole: count terms (on at least
// n days a range stays free), interval pairs (of two ranges only one may be
// used), blocks rules (a number of blocks between breaks stays free each day)
// and the alternation of a subject's sessions over the days.

#include <cstdint>
#include <span>

#include "model/model.h"
#include "model/records.h"

namespace zw {

// The rules of a resource's code against that resource's occupancy (all its
// layers; a cell is occupied when layer 0 or layer 1 holds a session) for a
// candidate cell, which counts as taken. Count terms apply only when their
// type is at least `level` ('p', 'x' or 'z'). Returns 0, or the shortfall of
// the first term that is broken.
int CheckRuleI(const Model& m, std::span<const int32_t> occupancy, const DistributionCode& code, int cell,
               char level);

// The rules of a subject line's code against the line's own sessions in the
// session's reference grid (group, teacher or room), for a candidate cell.
// 0 when the code is empty or the session has no resource.
int CheckRuleB(const Model& m, const Session& session, const DistributionCode& code, int cell, char level);

// The total shortfall of a resource's code over its whole timetable (count
// terms, interval pairs and blocks rules), at least 0.
int CheckRuleCounts(const Model& m, std::span<const int32_t> occupancy, const DistributionCode& code);

// Alternation of a subject over the days at a candidate cell. -1 the cell
// breaks the alternation; 0 it breaks the weaker rule (mode 1); 1 it keeps the
// weaker rule; 2 it keeps the alternation that the line's code demands ("Alt");
// 3 the test does not apply or the cell keeps it. Mode 0 tests only lines
// whose code demands it, mode 1 the weaker rule, mode 2 the alternation.
int CheckDistributionAtCell(const Model& m, const Session& session, int cell, int mode);

} // namespace zw
