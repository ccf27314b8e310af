/*
 * Turns a grid cell's text into a colour pair by looking up the subject name or connection it
 * refers to. Trailing blanks are dropped first, and an empty result means the cell has no colours
 * of its own.
 */
#include "dataentry/cell_colours.h"

#include <charconv>

#include "model/lookup.h"
#include "model/text.h"

namespace zw {

std::optional<CellColours> LineCellColours(Model& m, std::string_view field, std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (field == "ASIG") {
        const int32_t id = FindSubjectName(m, text, -1);
        const SubjectName* s = IsRealIndex(id) ? SubjectNameAt(m, id) : nullptr;
        if (!s)
            return std::nullopt;
        return CellColours{s->COLORFONDO, s->COLORFUENT};
    }
    if (field == "NCON" || field == "NCONFLEX") {
        int n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // The whole text must be a number, so 12a is refused, and it must also index an existing
        // connection.
        if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 999 ||
            static_cast<size_t>(n) >= m.Connections.size())
            return std::nullopt;
        const Connection& c = m.Connections[static_cast<size_t>(n)];
        return CellColours{c.backgroundColour, c.fontColour};
    }
    return std::nullopt;
}

} // namespace zw
