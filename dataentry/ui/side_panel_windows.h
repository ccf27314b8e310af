#pragma once

// What the side panels of the data-entry frame ask of the windows that other
// pieces of the data face make: the connection panel docked beside the
// connection tab (registered as Windows().windows["TFormDistriConex"]) and
// the cross table on the cross-table tab (a widget inside the frame's
// PanelPGA). Each implements its interface beside its QWidget base; the side
// panels find the connection panel by dynamic_cast.

#include <cstdint>

namespace zw {

// "TFormDistriConex": the distribution of a connection's sessions. Its
// components the side panels set by name: the buttons BOtra and BOtra2, the
// check box CBFijarConex, the frame Draw3D8, the grid DGConex and the colour
// samples ShapeMuestraConex (patterned) and ShapeMuestraSolidoConex (solid),
// which are ColourSample widgets (dataentry/ui/form_color.h) with the texts
// LMuestraConex and LMuestraSolidoConex.
class ConnectionPanelWindow {
public:
    virtual ~ConnectionPanelWindow() = default;
    // Loads connection `number` (1..999) into the panel.
    virtual void SelectConnection(int32_t number) = 0;
};

// The teacher-group-subject cross table. (The side panels read the line from
// the frame's own CrossTable, whose changes refresh them.)
class CrossTableWindow {
public:
    virtual ~CrossTableWindow() = default;
    // The subject line (its model slot) at the table's current cell; 29999
    // when the cell holds none.
    virtual int32_t CurrentCellLine() const = 0;
};

} // namespace zw
