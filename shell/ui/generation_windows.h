#pragma once

// The generation windows as the main window opens them: the generation
// window over a run, the incidences window, and the wizard. main() (and the
// programs that picture the windows) register them once, before the main
// window is made.

#include <cstdint>
#include <vector>

namespace zw {

struct DataMod;

// Fills Windows().generationWindow and Windows().incidencesWindow.
void RegisterGenerationWindows();

// The group indices in the order of the groups' working table (the mini-map's
// rows); rows whose ID is not a group slot are passed over.
std::vector<int32_t> GroupRowsInTableOrder(DataMod& dm);

} // namespace zw
