#pragma once

// The preview window of a report: its pages one under the other, with a
// button that prints them and one that saves them as a PDF file.

#include <QDialog>

#include "platform/qt/report.h"

class QLabel;
class QVBoxLayout;

namespace zw::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report must outlive the window.
    ReportPreview(const Report& report, QWidget* parent = nullptr);

    // Shows the save dialog and writes the PDF; also used by tests with a
    // path given.
    bool SavePdf(const QString& path);

private:
    void Print();
    void AskSavePdf();

    const Report& report_;
};

} // namespace zw::report
