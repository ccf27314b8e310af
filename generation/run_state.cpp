/*
 * Sets up the state of a run, ends it on request and sizes its working tables. A new run points at
 * shared do-nothing objects, so its three seams can be called without null tests.
 */
#include "generation/run_state.h"

#include <algorithm>

#include "generation/incidences.h"
#include "generation/run.h"
#include "model/model.h"

namespace zw {

GenerationWindow& GenerationWindow::Null()
{
    static GenerationWindow none;
    return none;
}

// Entries after the first -1 don't count: 4, 9, -1, 7 gives 2. The bound is tested first, so a
// full list isn't read past its end.
int DisplacedCount(const DisplacedList& list)
{
    int n = 0;
    while (n < kDisplacedListSize && list[static_cast<size_t>(n)] != -1)
        ++n;
    return n;
}

void GenerationWindow::ShowProgress(const Model& m, const GenerationRun& run, int32_t ring)
{
    ShowGenerationProgress(m, run, ring);
}

GenerationRun::GenerationRun()
    : window(&GenerationWindow::Null()), incidences(&IncidenceSink::Null()), services(&GenerationServices::Null())
{
    // 0 is a valid session index, so an empty list needs -1.
    DisplacedSessions.fill(-1);
}

void StopRun(GenerationRun& run)
{
    // Otherwise the timer could resume the run just stopped.
    run.PauseStamp = 0;
    run.UserStopped = 1;
    run.window->ShowRunning(false);
    run.StopRequest = 1;
    run.window->StopSessionClock();
}

void LeaveRun(GenerationRun& run)
{
    run.RunStoredSession = -1;
    run.RunEditedSession = -1;
    run.WindowClosed = 1;
    run.window->Close();
}

void AllocateRunTables(const Model& m, GenerationRun& run)
{
    const size_t rooms = static_cast<size_t>(m.Rooms.Limit() + SpareRecords);
    const size_t teachers = static_cast<size_t>(m.Teachers.Limit() + SpareRecords);
    const size_t groups = static_cast<size_t>(m.Groups.Limit() + SpareRecords);
    run.RoomChoiceTable.assign(rooms, RoomChoice{0, 0, 0});
    run.HeldRooms.clear();
    // The holders were just overwritten, so the next clearing must cover every room.
    run.HeldRoomsKnown = false;
    run.TeacherRingLoad.assign(teachers, 0);
    run.LoadedTeachers.clear();
    run.TeacherLoads.assign(teachers, 0);
    run.GroupLoads.assign(groups, 0);
    run.RoomLoads.assign(rooms, 0);
    run.GroupDifficultyTable.assign(groups, 0);
    // At an unchanged size old figures survive, even if the teachers' data changed, until
    // ResetTeacherDayCache.
    if (run.CachedTeacherLoad.size() != teachers || run.CachedShortDays.size() != teachers) {
        run.CachedTeacherLoad.assign(teachers, -1);
        run.CachedShortDays.assign(teachers, -1);
    }
}

void ResetTeacherDayCache(GenerationRun& run)
{
    std::fill(run.CachedTeacherLoad.begin(), run.CachedTeacherLoad.end(), -1);
    std::fill(run.CachedShortDays.begin(), run.CachedShortDays.end(), -1);
}

} // namespace zw
