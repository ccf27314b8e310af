// The print command on the real data-entry frame over the example school:
// the list of the page shown goes through the paper dialog to the preview,
// whose PDF holds the page's rows, and the grid stays on its row.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/program_window.h"
#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/print_command.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

std::string RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

struct DataListsTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        if (dbf::testing::RunCapture("command -v pdftotext").empty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        Start([] { RegisterDataFrame(); });
        if (HasFatalFailure())
            return;
        const std::string file = dir.File("ejemplo.dat");
        fs::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file);
        fs::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"));
        ASSERT_EQ(Leer(program->model, file), 1);
        main->show();
        main->ShowDataFrame(0);
        RegisterPrintCommand(*main);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
    }
    void Page(DataPage p)
    {
        frame->PageControl->setCurrentWidget(frame->Page(p));
        QApplication::processEvents();
        main->UpdatePrintCommand();
    }
    // The print command with the paper chosen; the text of the PDF saved
    // from the preview ("" when no preview came).
    std::string Print(const ListPaper& paper, const std::string& name)
    {
        const QString pdf = QString::fromStdString(dir.File(name));
        bool saved = false;
        zw::testing::OnNextModalOf<TFormConfImp>([&](TFormConfImp* d) {
            d->SetPaper(paper);
            zw::testing::OnNextModalOf<report::ReportPreview>([&](report::ReportPreview* preview) {
                saved = preview->SavePdf(pdf);
                preview->reject();
            });
            d->BOK->click();
        });
        EXPECT_TRUE(main->Commands().Run("FilePrint"));
        if (!saved)
            return {};
        return RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
};

TEST_F(DataListsTest, TheTeachersPageListsTheTeachersAndTheGridKeepsItsRow)
{
    Page(DataPage::Profes);
    ASSERT_TRUE(main->Commands().IsEnabled("FilePrint"));
    dbf::Cursor& teachers = program->dm.TablaProf;
    ASSERT_TRUE(teachers.First());
    ASSERT_TRUE(teachers.Next());
    ASSERT_TRUE(teachers.Next());
    const std::int64_t row = teachers.RecNo();

    const std::string text = Print({}, "profesores.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Lista de profesores"), std::string::npos);
    const Model& m = program->model;
    for (int32_t t = 0; t < m.Teachers.Count; t += 7) {
        const std::string name = Cp1252ToUtf8(TextOf(m.Teachers[static_cast<size_t>(t)].names));
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(teachers.RecNo(), row);
}

TEST_F(DataListsTest, TheSubjectLinesOnA3LandscapeJoinTheirTitles)
{
    Page(DataPage::Asig);
    const std::string text = Print({1, 1}, "asignaturas.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Lista de asignaturas"), std::string::npos);
    EXPECT_NE(text.find("NivelCFlex"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("Aula1"), std::string::npos);
    EXPECT_EQ(text.find("Aula2") != std::string::npos, program->model.AulasAlter != 0);
    EXPECT_EQ(text.find("CUAD1"), std::string::npos);
}

} // namespace
} // namespace zw::test
