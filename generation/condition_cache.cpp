#include "generation/condition_cache.h"

#include <algorithm>

#include "model/distribution.h"
#include "model/grids.h"
#include "model/model.h"
#include "model/placement.h"

namespace zw {

void ConditionCache::Forget()
{
    for (Grids* g : {&availability_, &lines_, &resources_[0], &resources_[1], &resources_[2]})
        std::fill(g->filled.begin(), g->filled.end(), 0);
    connections_.clear();
    connectionLines_.clear();
    connectionsIndexed_ = false;
    sessions_.clear();
}

template <typename Compute>
const PreferenceGrid& ConditionCache::Lookup(Grids& store, size_t index, size_t size, PreferenceGrid& scratch,
                                             Compute&& compute) const
{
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

const std::vector<SessionFact>* ConditionCache::Sessions(const Model& m) const
{
    if (!armed_)
        return nullptr;
    // The sessions a ring walk may visit: those IsSessionIndex accepts.
    const int32_t count = std::max<int32_t>(
        0, std::min<int32_t>({m.LastSession + 1, MaxSessions, static_cast<int32_t>(m.Sessions.size())}));
    if (sessions_.size() != static_cast<size_t>(count)) {
        sessions_.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const Session& x = m.Sessions[static_cast<size_t>(i)];
            sessions_[static_cast<size_t>(i)] = SessionFact{x.next,       x.assignment, x.subjectName, x.group,
                                                          x.ringOffset, x.piece,      x.length,      x.TIPO};
        }
    }
    return &sessions_;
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
