#pragma once

// A timetable view standing alone over the program's data set, for pictures
// of the windows: the view of `viewKind` (1..6) with the cell layout that
// the settings select for that kind, showing the first resource (or every
// resource in an overview). The widget keeps its own selection and editor.

#include <QWidget>

namespace zw {

struct Model;
struct Settings;
class TMainForm;

QWidget* MakeTimetableScreen(Model& m, Settings& settings, int viewKind, QWidget* parent = nullptr);

// "Buscar profesor" over the data module's teacher list, with a few letters
// typed.
QWidget* MakeResourceSearchScreen(TMainForm& main);

} // namespace zw
