#pragma once

// Hooks for the screens program: the printing windows made ready to show
// without a running program, or over the main window's data set.

#include <memory>
#include <string>

#include "platform/qt/report.h"

class QDialog;
class QWidget;

namespace zw {

class TMainForm;

// The clipboard copy's options dialog as a teacher's timetable opens it,
// with two departments to choose from.
QDialog* MakeFormSelecClipScreen(QWidget* parent = nullptr);
// The print-selection dialog on the page of view kind `viewKind`.
QDialog* MakeSelecImprimirScreen(TMainForm& main, int viewKind);
// The cell-layout designer of view kind `viewKind`.
QDialog* MakeConfCeldaScreen(TMainForm& main, int viewKind);
// The paper dialog of the lists.
QDialog* MakeConfImpScreen(QWidget* parent = nullptr);
// The preview window of a report, which it keeps.
QDialog* MakeReportScreen(TMainForm& main, std::unique_ptr<report::Report> report);
// The preview of the first three teachers' timetables; with `pdfPath` the
// report is also written there as a PDF.
QDialog* MakeReportPreviewScreen(TMainForm& main, const std::string& pdfPath = {});

} // namespace zw
