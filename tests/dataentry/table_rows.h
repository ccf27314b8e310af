#pragma once

// Steps through a working table that the data-entry tests share.

#include <cstdint>
#include <string>

#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_common.h"

namespace zw::test {

// Moves `c` to the first row (in its order) whose `field` reads `value`;
// false when no row does.
inline bool GoToValue(dbf::Cursor& c, const char* field, const std::string& value)
{
    for (uint32_t rec : RowSnapshot(c)) {
        c.GotoRecNo(rec);
        if (FieldText(c, field) == value)
            return true;
    }
    return false;
}

} // namespace zw::test
