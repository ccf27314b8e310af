#pragma once

// The session editor and the session search standing alone over the
// program's data set, for pictures of the windows: the editor opens on the
// first session of a connection (else the first session), on its session
// page or on the free-text page of the first teacher's first cell.

class QWidget;

namespace zw {

class TMainForm;

QWidget* MakeSessionEditorScreen(TMainForm& main, bool textPage);
QWidget* MakeSessionSearchScreen(TMainForm& main);

} // namespace zw
