#pragma once

// What the model calls in the solution view. The solution view implements
// it; until then, and in tests, the do-nothing implementation stands in.

#include <cstdint>

namespace zw {

struct Model;

class SolutionServices {
public:
    virtual ~SolutionServices() = default;

    // Frees every used cell text whose cell lies outside the week in use or
    // whose teacher, group or room has a session in that cell (layer 0).
    virtual void PurgeCellTexts(Model&) {}
    // Index of the cell text at day/half-slot for a teacher, group or room, or -1.
    virtual int FindCellText(Model&, int /*day*/, int /*halfSlot*/, char /*kindLetter*/, int32_t /*index*/) { return -1; }
    // Empties the change table: mode 1 the move log only, else records 0..200.
    virtual void ResetChangeTable(int /*mode*/) {}
    // Closes every open solution frame.
    virtual void CloseSolutionFrames() {}

    static SolutionServices& Null();
};

} // namespace zw
