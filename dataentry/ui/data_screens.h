#pragma once

// Pictures of the data-entry frame for the screens program: every page of
// the main window's docked frame over the data set loaded, each written as
// "MarcoDatos-<sheet>.png" into `folder`. Returns the files written.

#include <string>
#include <vector>

namespace zw {

class TMainForm;

std::vector<std::string> AddDataFrameScreens(TMainForm& main, const std::string& folder);

} // namespace zw
