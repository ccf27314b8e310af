#pragma once

// Subject keys and session plans: bringing up to date everything that is
// derived from the subject lines before sessions are prepared, checked or
// shown. The names written in each line are resolved to record indices, the
// option flags the lines need are raised, each line gets a `SessionPlan` (the
// lengths of its sessions and of its connection sessions), the member lists
// and grids of the connections are rebuilt (model/connections.h) and the
// period times and time-frame overlaps are derived (model/time_frames.h).

#include <cstdint>

#include "model/model.h"

namespace zw {

// Rebuilds the line indices, the plans, the connections and the period times
// while m.DataChanged is set (it is neither read nor cleared otherwise, so
// repeated calls cost nothing). Returns 1 on success and whenever
// DataChanged is clear; 0 after a failure that was shown to the user (out of
// memory, or more than 100 lines in one connection).
int AsignaClav(Model& m);

// The room the AULA names of a line give it: none when the first is blank,
// the room of that name when it names one at most, several (29998) when it
// names two or more.
int32_t RoomFromNames(Model& m, const SubjectAssignment& a);
// Raises the option flags a line needs: AulasAlter when it names two rooms
// or more, AulaIndet and ProfIndet when its room or teacher is several,
// ConexFlex when it belongs to a flexible connection.
void RaiseLineOptionFlags(Model& m, const SubjectAssignment& a);

// Releases the plan table (the next AsignaClav allocates it again).
void FreeSessionPlans(Model& m);

// For a placed session of a line whose teacher is '*' (undetermined): links
// it to the subject-teacher row of its line and counts its group for the
// chosen teacher in that row, unless an earlier session of the same line
// with the same chosen teacher already did. Callers zero the counts first
// and call it for every session in index order.
void FillWildcardTeacher(Model& m, int32_t session);
// Zeroes the counts of every subject-teacher row and calls FillWildcardTeacher
// for every session in index order, in time linear in the sessions.
void FillWildcardTeachers(Model& m);
// FillWildcardTeacher for every session in use, in index order, without
// zeroing the counts first (each session's earlier one found by a look-up).
void FillEveryWildcardTeacher(Model& m);

} // namespace zw
