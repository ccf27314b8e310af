#include "solution/editing_helpers.h"

#include "model/placement.h"

namespace zw {

bool ResourceInUse(const ResourceTable& table, int32_t i)
{
    if (!IsRealIndex(i) || !table.Allocated())
        return false;
    const Resource* r = table.At(i);
    return r && r->id < kNone;
}

const SubjectAssignment* LineOfSession(const Model& m, const Session& s)
{
    if (!IsRealMember(s) || static_cast<size_t>(s.assignment) >= m.SubjectAssignments.size())
        return nullptr;
    return &m.SubjectAssignments[static_cast<size_t>(s.assignment)];
}

int32_t RingCellOf(const Model& m, int32_t s)
{
    const int32_t f = RingStartMember(m, s);
    if (f < 0)
        return -1;
    const Session& x = m.Sessions[static_cast<size_t>(f)];
    return x.cell < 0 ? -1 : x.cell - (x.ringOffset + x.piece) * m.Unit();
}

} // namespace zw
