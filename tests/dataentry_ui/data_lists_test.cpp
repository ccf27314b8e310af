// The print command on the real data-entry frame over the example school:
// the list of the page shown goes through the paper dialog to the preview,
// whose PDF holds the page's rows, and the grid stays on its row. On the
// teachers, groups and rooms pages the command first asks whether to
// include the subject lines.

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

#include "dataentry/cross_table.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/program_window.h"
#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/print_command.h"
#include "shell/message_boxes.h"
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
    std::vector<std::string> questions;   // the message boxes of the last print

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
        frame->Core().ShowPageTab(p);
        frame->PageControl->setCurrentWidget(frame->Page(p));
        QApplication::processEvents();
        main->UpdatePrintCommand();
    }
    // The print command with the paper chosen; the text of the PDF saved
    // from the preview ("" when no preview came).
    std::string Print(const ListPaper& paper, const std::string& name)
    {
        return Print(paper, name, QMessageBox::No);
    }
    // The same where the command asks "¿Incluir lista de asignaturas?",
    // answered with `answer`.
    std::string Print(const ListPaper& paper, const std::string& name, QMessageBox::StandardButton answer)
    {
        zw::testing::MessageBoxes question(answer);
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
        questions = question.texts;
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
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "¿Incluir lista de asignaturas?");
    EXPECT_NE(text.find("Lista de profesores"), std::string::npos);
    const Model& m = program->model;
    for (int32_t t = 0; t < m.Teachers.Count; t += 7) {
        const std::string name = Cp1252ToUtf8(TextOf(m.Teachers[static_cast<size_t>(t)].names));
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(teachers.RecNo(), row);
    EXPECT_EQ(text.find("Sesiones"), std::string::npos) << "the plain list has no subject lines";
}

// Yes: every teacher with the subjects of the lines he gives.
TEST_F(DataListsTest, TheTeachersWithTheirSubjectLinesWhenTheQuestionIsAnsweredYes)
{
    Page(DataPage::Profes);
    const std::string text = Print({0, 1}, "estructura.pdf", QMessageBox::Yes);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Lista de profesores"), std::string::npos);
    EXPECT_NE(text.find("Sesiones"), std::string::npos);
    const Model& m = program->model;
    const SubjectAssignment* line = nullptr;
    for (const SubjectAssignment& a : m.SubjectAssignments) {
        if (a.id >= 0 && a.subjectName >= 0 && static_cast<size_t>(a.subjectName) < m.SubjectNames.size()
            && !TextOf(a.PROF).empty() && TextOf(a.PROF) != "*") {
            line = &a;
            break;
        }
    }
    ASSERT_NE(line, nullptr);
    const std::string subject = Cp1252ToUtf8(TextOf(m.SubjectNames[static_cast<size_t>(line->subjectName)].NOMBRE));
    EXPECT_NE(text.find(subject), std::string::npos) << subject;
}

// A title with a "~" prints on two lines, its parts one above the other.
TEST_F(DataListsTest, TheSubjectLinesOnA3LandscapeBreakTheirTitlesOnTwoLines)
{
    Page(DataPage::Asig);
    const std::string text = Print({1, 1}, "asignaturas.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Lista de asignaturas"), std::string::npos);
    EXPECT_EQ(text.find("NivelCFlex"), std::string::npos);
    const size_t nivel = text.find("Nivel");
    ASSERT_NE(nivel, std::string::npos) << text.substr(0, 2000);
    const size_t next = text.find('\n', nivel) + 1;
    const std::string lineBelow = text.substr(next, text.find('\n', next) - next);
    EXPECT_NE(lineBelow.find("CFlex"), std::string::npos) << lineBelow;
    EXPECT_NE(text.find("Aula1"), std::string::npos);
    EXPECT_EQ(text.find("Aula2") != std::string::npos, program->model.AulasAlter != 0);
    EXPECT_EQ(text.find("CUAD1"), std::string::npos);
}

// The cross table prints as its page shows it, with groups in the rows and
// subject names in the columns: every subject's column (on as many pages
// as they take) and the teacher of a line in its cell.
TEST_F(DataListsTest, TheCrossTablePrintsItsKindsAndEveryColumn)
{
    Page(DataPage::PGA);
    ASSERT_TRUE(main->Commands().IsEnabled("FilePrint"));
    CrossTable& cross = frame->Core().Cross();
    ASSERT_TRUE(cross.ChooseColumns(CrossKind::Subject));
    ASSERT_TRUE(cross.ChooseRows(CrossKind::Group));
    ASSERT_GT(cross.Columns(), 20) << "more columns than an A4 sheet holds";
    std::string cell;
    for (int32_t c = 1; c <= cross.Columns() && cell.empty(); ++c)
        cell = cross.CellText(1, c);
    ASSERT_FALSE(cell.empty());

    const std::string text = Print({}, "cuadro.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Cuadro de profesores por grupo y asignatura"), std::string::npos);
    for (int32_t c = 1; c <= cross.Columns(); ++c) {
        const std::string subject = Cp1252ToUtf8(cross.Abbreviation(CrossKind::Subject, c));
        EXPECT_NE(text.find(subject), std::string::npos) << subject;
    }
    EXPECT_NE(text.find(Cp1252ToUtf8(cross.Abbreviation(CrossKind::Group, 1))), std::string::npos);
    EXPECT_NE(text.find(Cp1252ToUtf8(cell)), std::string::npos) << cell;
}

} // namespace
} // namespace zw::test
