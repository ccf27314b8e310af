/*
 * Shows a report's pages as images in a scrolling dialog and offers to print them or save them as
 * a PDF. The constructor draws the pages once, while printing and saving go back to the report
 * itself through PrintReport and WritePdf. Failures are told through showMessage and a successful
 * save through LEstado, with the wording passing through Text.
 */
#include "platform/qt/report_preview.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/qt/window_fit.h"

namespace zw::report {

ReportPreview::ReportPreview(const Report& report, QWidget* parent) : QDialog(parent), report_(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.Title());
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QDialogButtonBox(this);
    // Buttons with ActionRole neither accept nor reject the dialog, so the window stays open after
    // printing or saving.
    auto* print = buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("BImprimir"));
    auto* pdf = buttons->addButton(QStringLiteral("Guardar PDF"), QDialogButtonBox::ActionRole);
    pdf->setObjectName(QStringLiteral("BGuardarPDF"));
    auto* close = buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BCerrar"));
    connect(print, &QPushButton::clicked, this, &ReportPreview::Print);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::AskSavePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollPaginas"));
    scroll->setBackgroundRole(QPalette::Dark);
    auto* pages = new QWidget(scroll);
    auto* pagesLayout = new QVBoxLayout(pages);
    // The images and the enabled state of the buttons are fixed here; pages added to the report
    // later would be printed and saved but not shown.
    for (int i = 0; i < report.PageCount(); ++i) {
        auto* label = new QLabel(pages);
        label->setPixmap(QPixmap::fromImage(RenderPage(report, i, 1.0)));
        pagesLayout->addWidget(label, 0, Qt::AlignHCenter);
    }
    // Set once the container has its layout and labels: a scroll area does not show a widget whose
    // layout is added afterwards.
    scroll->setWidget(pages);
    layout->addWidget(scroll, 1);
    // What a save wrote, and where.
    LEstado = new QLabel(this);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    LEstado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LEstado);
    // A report without pages has nothing to print or save.
    print->setEnabled(report.PageCount() > 0);
    pdf->setEnabled(report.PageCount() > 0);
    ResizeWithinScreen(*this, 900, 800);
    KeepWithinScreen(*this);

    // Set in the constructor, so a caller replaces it after creating the window.
    showMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

// Without a translate callback the default text is used, read as UTF-8 so that its accents
// survive.
QString ReportPreview::Text(const char* key, const char* utf8Default) const
{
    return translate ? translate(key, utf8Default) : QString::fromUtf8(utf8Default);
}

void ReportPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog opens on the report's paper and orientation.
    printer.setPageLayout(PrinterPageLayout(report_));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // PrintReport applies the report's page layout again, so it replaces a paper or orientation
    // chosen in the dialog. Cancelling the dialog returns earlier, without a message.
    if (!PrintReport(report_, printer))
        showMessage(Text("SNoImpreso", "No se ha podido imprimir."));
}

bool ReportPreview::SavePdf(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString file = path;
    // "informe" becomes "informe.pdf", but "informe.v2" counts as having an extension and keeps
    // its name.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    if (WritePdf(report_, file.toStdString())) {
        LEstado->setText(Text("SPdfGuardado", "PDF guardado en") + QStringLiteral(" ")
                         + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        return true;
    }
    // LEstado is left alone on failure, so it still shows the last save that succeeded.
    if (showMessage)
        showMessage(Text("SNoGuardado", "No se ha podido guardar el archivo:") + QStringLiteral(" ") + file);
    return false;
}

void ReportPreview::AskSavePdf()
{
    const QString path =
        QFileDialog::getSaveFileName(this, Text("SGuardarPDF", "Guardar PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    // A cancelled dialog gives an empty path, which SavePdf turns down without a message.
    SavePdf(path);
}

} // namespace zw::report
