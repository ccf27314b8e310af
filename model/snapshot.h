#pragma once

// A copy of what a manual edit may change in the timetable: the sessions in
// use, the occupancy grids of the records they can reach, the given-groups
// counters and the solution's modified flag. An edit that is refused after
// it began puts the copy back, so that the timetable is exactly as it was;
// so does a generation run whose checks refuse it (generation/run.cpp).

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zw {

class SolutionSnapshot {
public:
    SolutionSnapshot() = default;
    explicit SolutionSnapshot(const Model& m) { Capture(m); }
    // Takes a new copy, reusing the storage of the last one.
    void Capture(const Model& m);
    void Restore(Model& m) const;

private:
    struct Grids {
        int32_t records = 0;
        std::vector<int32_t> cells;
    };
    static void Take(const Model& m, const ResourceTable& table, Grids& g);
    static void Put(ResourceTable& table, const Grids& grids);

    int32_t lastSession_ = -1;
    std::vector<Session> sessions_;
    std::vector<std::array<uint8_t, 10>> given_;
    Grids groups_, teachers_, rooms_;
    uint8_t solutionModified_ = 0;
};

} // namespace zw
