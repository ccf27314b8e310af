#pragma once

// What the side panels of the data-entry frame ask of the connection panel
// docked beside the connection tab (registered as
// Windows().windows["TFormDistriConex"]). The window implements the interface
// beside its QWidget base; the side panels find it by dynamic_cast.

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

} // namespace zw
