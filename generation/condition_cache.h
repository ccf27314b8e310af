#pragma once

// Condition grids that stay the same while a run places its rings: the
// availability of each subject line merged with its teacher, group, room and
// connection (where the order of the candidate cells starts), and the grids
// the preference test reads (each line's grid with its code, each group's,
// teacher's and room's grid with its code stamped on it).
//
// The run arms the cache while its button handler works and disarms it when
// that returns: nothing edits a line or a resource in between. Armed, each
// grid is computed at its first use and kept; disarmed (or for the
// benchmark's reference runs) every call computes it afresh into the
// caller's scratch grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/records.h"

namespace zw {

struct Model;
class ResourceTable;

class ConditionCache {
public:
    // Empties the cache and arms or disarms it.
    void Arm(bool armed);
    bool Armed() const { return armed_; }

    // MergeAvailability of the line in both modes over a grid of '.'.
    const PreferenceGrid& Availability(const Model& m, int32_t line, PreferenceGrid& scratch) const;
    // The line's grid merged with its code (both modes).
    const PreferenceGrid& LineConditions(const Model& m, int32_t line, PreferenceGrid& scratch) const;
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
    mutable Grids lines_;
    mutable Grids resources_[3];   // groups, teachers, rooms
};

} // namespace zw
