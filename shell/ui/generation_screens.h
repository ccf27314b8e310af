#pragma once

// Pictures of the generation windows for review: the generation window
// during a run and after it stopped, the weights dialog, the wizard's two
// pages, the changes window over a manual move and over combinations, and
// the incidences window. The screens program calls it.

#include <string>
#include <vector>

namespace zw {

// Opens the school `dataFile`, runs a generation in the window for a moment
// and writes the PNGs into `folder` (which must exist). Returns the paths
// written; empty when the school cannot be read.
std::vector<std::string> AddGenerationScreens(const std::string& folder, const std::string& dataFile);

} // namespace zw
