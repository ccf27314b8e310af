#pragma once

// The colours of the cells of the data grids: a subject abbreviation in the
// colours of its subject name, a connection number in the colours of its
// connection. Colours are Windows colour values (0xBBGGRR); a negative
// value names a system colour and is not used.

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/model.h"

namespace zw {

struct CellColours {
    int32_t background = 0;
    int32_t text = 0;
};

// ASIG: the colours of the subject name whose abbreviation is the text;
// NCON and NCONFLEX: the colours of connection 1 to 999 the text names.
// Nothing for other fields, an unknown name or a text that is no number.
std::optional<CellColours> LineCellColours(Model& m, std::string_view field, std::string_view text);

} // namespace zw
