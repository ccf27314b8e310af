#include "platform/qt/report_preview.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zw::report {

ReportPreview::ReportPreview(const Report& report, QWidget* parent) : QDialog(parent), report_(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.Title());
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("BImprimir"));
    auto* pdf = buttons->addButton(QStringLiteral("Guardar PDF"), QDialogButtonBox::ActionRole);
    pdf->setObjectName(QStringLiteral("BGuardarPDF"));
    auto* close = buttons->addButton(QDialogButtonBox::Close);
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
    for (int i = 0; i < report.PageCount(); ++i) {
        auto* label = new QLabel(pages);
        label->setPixmap(QPixmap::fromImage(RenderPage(report, i, 1.0)));
        pagesLayout->addWidget(label, 0, Qt::AlignHCenter);
    }
    scroll->setWidget(pages);
    layout->addWidget(scroll, 1);
    resize(900, 800);
}

void ReportPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(report_, printer);
}

bool ReportPreview::SavePdf(const QString& path)
{
    return !path.isEmpty() && WritePdf(report_, path.toStdString());
}

void ReportPreview::AskSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar PDF"), QString(),
                                                      QStringLiteral("PDF (*.pdf)"));
    SavePdf(path);
}

} // namespace zw::report
