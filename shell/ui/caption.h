#pragma once

// The main window's caption: "Zentawin  " followed by the current data
// file's folder and name without its extension, as the file system spells
// them.

class QWidget;

namespace zw {

struct AppState;

// Refreshes the parts of the current data file's path and sets the caption
// of `window`.
void UpdateCaption(QWidget& window, AppState& app);

} // namespace zw
