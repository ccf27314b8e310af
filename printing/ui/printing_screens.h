#pragma once

// Hooks for the screens program: the printing windows made ready to show
// without a running program.

class QDialog;
class QWidget;

namespace zw {

// The clipboard copy's options dialog as a teacher's timetable opens it,
// with two departments to choose from.
QDialog* MakeFormSelecClipScreen(QWidget* parent = nullptr);

} // namespace zw
