/*
 * Copies the sessions, the given-group counters and the occupancy grids out of a model and writes
 * them back to the same places. Capture has Take store the grids of a table end to end in one
 * vector, and Restore has Put read them back in that order. Restore expects a model whose resource
 * tables and session array still have the sizes they had at Capture.
 */
#include "model/snapshot.h"

#include <algorithm>

#include "model/placement.h"

namespace zw {

void SolutionSnapshot::Take(const Model& m, const ResourceTable& table, Grids& g)
{
    g.records = 0;
    g.cells.clear();
    if (!table.Allocated())
        return;
    // The records in use, and any record a session names.
    int32_t n = std::clamp<int32_t>(table.Count, 0, table.Limit());
    // Raises n past Count when a session names a higher record: with Count 5 and a session in room
    // 7, n becomes 8, so that room's grid is kept too.
    auto reach = [&](int32_t i) {
        if (IsRealIndex(i) && i < table.Limit())
            n = std::max(n, i + 1);
    };
    for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        switch (table.Kind()) {
        case ResourceKind::Group: reach(s.group); reach(s.reassignedGroup); break;
        case ResourceKind::Teacher: reach(s.teacher); reach(s.reassignedTeacher); reach(s.chosenTeacher); break;
        case ResourceKind::Room: reach(s.room); reach(s.reassignedRoom); reach(s.chosenRoom); break;
        }
    }
    g.records = n;
    g.cells.reserve(static_cast<size_t>(n) * static_cast<size_t>(table.Layers()) * GridCells);
    for (int32_t i = 0; i < n; ++i) {
        const std::span<const int32_t> grid = table.Occupancy(static_cast<size_t>(i));
        g.cells.insert(g.cells.end(), grid.begin(), grid.end());
    }
}

void SolutionSnapshot::Put(ResourceTable& table, const Grids& g)
{
    size_t at = 0;
    for (int32_t i = 0; i < g.records; ++i) {
        const std::span<int32_t> grid = table.Occupancy(static_cast<size_t>(i));
        std::copy_n(g.cells.begin() + static_cast<std::ptrdiff_t>(at), grid.size(), grid.begin());
        at += grid.size();
    }
}

void SolutionSnapshot::Capture(const Model& m)
{
    lastSession_ = m.LastSession;
    solutionModified_ = m.SolutionModified;
    // A LastSession of -1 gives n = 0 and an empty copy.
    const int32_t n = std::clamp<int32_t>(m.LastSession + 1, 0, static_cast<int32_t>(m.Sessions.size()));
    sessions_.assign(m.Sessions.begin(), m.Sessions.begin() + n);
    given_.resize(m.SubjectTeacherRows.size());
    for (size_t i = 0; i < given_.size(); ++i)
        std::copy(std::begin(m.SubjectTeacherRows[i].given), std::end(m.SubjectTeacherRows[i].given), given_[i].begin());
    Take(m, m.Groups, groups_);
    Take(m, m.Teachers, teachers_);
    Take(m, m.Rooms, rooms_);
}

void SolutionSnapshot::Restore(Model& m) const
{
    m.LastSession = lastSession_;
    // Entries of m.Sessions past the copied ones keep what they hold; the restored LastSession
    // puts them out of use.
    std::copy(sessions_.begin(), sessions_.end(), m.Sessions.begin());
    for (size_t i = 0; i < given_.size() && i < m.SubjectTeacherRows.size(); ++i)
        std::copy(given_[i].begin(), given_[i].end(), std::begin(m.SubjectTeacherRows[i].given));
    Put(m.Groups, groups_);
    Put(m.Teachers, teachers_);
    Put(m.Rooms, rooms_);
    m.SolutionModified = solutionModified_;
}

} // namespace zw
