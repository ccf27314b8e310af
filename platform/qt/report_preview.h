#pragma once

// The preview window of a report: its pages one under the other, with a
// button that prints them through the printer dialog and one that saves
// them as a PDF file.

#include <QDialog>

#include <functional>

#include "platform/qt/report.h"

class QLabel;
class QVBoxLayout;

namespace zw::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report must outlive the window.
    ReportPreview(const Report& report, QWidget* parent = nullptr);

    // Writes the PDF to `path` (".pdf" added when it has no extension);
    // false, with a message, when it could not be written. Tests call it
    // with a path in place of the save dialog.
    bool SavePdf(const QString& path);

    // The texts of the window's messages: the text of `key`, or the Spanish
    // `utf8Default` (the default).
    std::function<QString(const char* key, const char* utf8Default)> translate;
    // Shows a message (a warning box by default; tests replace it).
    std::function<void(const QString& text)> showMessage;

    // The status line under the pages: what the last save wrote, and where.
    QLabel* LEstado = nullptr;

private:
    void Print();
    void AskSavePdf();
    QString Text(const char* key, const char* utf8Default) const;

    const Report& report_;
};

} // namespace zw::report
