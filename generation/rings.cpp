#include "generation/rings.h"

#include "model/model.h"
#include "model/placement.h"

namespace zw {

bool RingsMatch(const Model& m, int32_t a, int32_t b)
{
    if (!IsSessionIndex(m, a) || !IsSessionIndex(m, b))
        return false;
    if (a == b)
        return true;
    bool all = true;
    WalkRing(m, a, [&](int32_t i) {
        const Session& x = m.Sessions[static_cast<size_t>(i)];
        bool found = false;
        WalkRing(m, b, [&](int32_t j) {
            const Session& y = m.Sessions[static_cast<size_t>(j)];
            found = y.assignment == x.assignment && y.length == x.length;
            return !found;
        });
        all = found;
        return all;
    });
    return all;
}

} // namespace zw
