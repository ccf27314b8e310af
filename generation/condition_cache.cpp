#include "generation/condition_cache.h"

#include "model/distribution.h"
#include "model/grids.h"
#include "model/model.h"

namespace zw {

void ConditionCache::Arm(bool armed)
{
    armed_ = armed;
    for (Grids* g : {&availability_, &lines_, &resources_[0], &resources_[1], &resources_[2]}) {
        g->grids.clear();
        g->grids.shrink_to_fit();
        g->filled.clear();
    }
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
    return Lookup(availability_, static_cast<size_t>(line), line < 0 ? 0 : size, scratch, [&](PreferenceGrid& g) {
        g.fill('.');
        if (line >= 0 && static_cast<size_t>(line) < size) {
            const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(line)];
            MergeAvailability(m, l, g, 0);
            MergeAvailability(m, l, g, 1);
        }
    });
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
