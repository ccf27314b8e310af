#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <string>

#include "generation/run.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/ui/print_command.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

// Runs `act` on the next modal window of type T, from the event loop.
template <typename T>
void OnNextModalOf(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

std::string PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

struct PrintCommandTest : test::MainWindowTest {
    void SetUp() override
    {
        StartWith(std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GenerateUnattended(program->model, 11), 1);
        main->ShowDataFrame(0);
        RegisterPrintCommand(*main);
        main->OpenSolutionFrame();
        frame = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentWidget(frame->TabProfe);
    }
    std::string Teacher(int i, bool name)
    {
        const Resource& r = program->model.Teachers[static_cast<size_t>(i)];
        return Cp1252ToUtf8(name ? TextOf(r.names) : TextOf(r.ABREV));
    }
    TMarcoSoluc* frame = nullptr;
};

TEST_F(PrintCommandTest, TheTeachersChosenInTheDialogReachThePdfOfThePreview)
{
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabSinColocar);   // a list: not built here
    EXPECT_FALSE(entry->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabProfe);
    ASSERT_TRUE(entry->isEnabled());

    const std::string list = Teacher(1, false) + ", " + Teacher(4, false);
    const QString pdf = QString::fromStdString(dir.File("profesores.pdf"));
    bool dialogShown = false, saved = false;
    OnNextModalOf<TFormSelecImprimir>([&](TFormSelecImprimir* d) {
        dialogShown = true;
        d->EdAbrevHorarios->setText(QString::fromStdString(list));
        OnNextModalOf<report::ReportPreview>([&](report::ReportPreview* preview) {
            saved = preview->SavePdf(pdf);
            preview->reject();
        });
        d->BOK->click();
    });
    entry->trigger();
    ASSERT_TRUE(dialogShown);
    ASSERT_TRUE(saved);

    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) read nothing from " << pdf.toStdString();
    EXPECT_NE(text.find(Teacher(1, true)), std::string::npos) << text;
    EXPECT_NE(text.find(Teacher(4, true)), std::string::npos);
    EXPECT_EQ(text.find(Teacher(2, true)), std::string::npos);
    EXPECT_EQ(text.find(Teacher(0, true)), std::string::npos);
}

} // namespace
} // namespace zw
