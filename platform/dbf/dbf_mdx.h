#pragma once

// The production index of a table, as dBase IV keeps it beside the table in
// an .mdx file of the same name: the tags that other programs open the table
// with, each a B-tree of its keys over the table's record numbers. The file
// is written whole from a table image; this layer itself keeps its orders
// in memory and never reads one.
//
// A tag's key is a character field, or character fields joined with '+',
// as the table holds them (blank-padded to their widths), in byte order.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_types.h"

namespace zw::dbf {

// The bytes of the production index of `table` whose file is named
// `tableName` (its name without folder) with these tags. Fails for a tag
// that names no character field of the table or whose key is longer than
// 100 bytes, and for more than 47 tags.
Result BuildProductionIndex(const TableImage& table, std::string_view tableName, const std::vector<IndexDef>& tags,
                            std::string* out);

// The table file `tablePath` with its production index written beside it
// under `indexPath`, and its header's mark naming the index set. Both are
// written to temporary files and renamed into place.
Result WriteProductionIndex(const std::string& tablePath, const std::string& indexPath,
                            const std::vector<IndexDef>& tags);

} // namespace zw::dbf
