#pragma once

// The paper table of the print-selection dialog: 43 named sizes in
// millimetres, the first one the size the user defines. Names are
// Windows-1252 ("×" is the multiplication sign, byte 0xD7).

#include <span>
#include <string_view>

namespace zw {

struct PaperSize {
    std::string_view name;                // at most 39 characters
    float width = 0;                      // mm
    float height = 0;
};

// The rows of the table, in the order the dialog lists them.
std::span<const PaperSize> PaperSizes();

// The width and height the paper boxes show for row `row` in `orientation`
// (0 portrait: the row's width and height; 1 landscape: the other way
// round). False, and nothing written, for a row outside the table.
bool PaperBoxes(int row, int orientation, double& width, double& height);

} // namespace zw
