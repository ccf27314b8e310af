#pragma once

// Pictures of the generation windows for review: the generation window
// during a run and after it stopped, the weights dialog, the wizard's two
// pages, the changes window over a manual move and over combinations, and
// the incidences window. The screens program calls it.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace zw {

// Opens the school `dataFile`, runs a generation in the window for a moment
// and writes the PNGs into `folder` (which must exist; empty: no picture is
// written). `visit`, when given, sees each window as it is pictured.
// Returns the paths written; empty when the school cannot be read.
std::vector<std::string> AddGenerationScreens(const std::string& folder, const std::string& dataFile,
                                              const std::function<void(QWidget&)>& visit = {});

} // namespace zw
