// The row changes, the cell rules and the error list in the real frame of
// the real main window over the example school, driven offscreen as a head
// of studies would: a broken line is listed by the generation, a double
// click on it leads to it and mending it lets the generation run; a time-
// frame finding opens the general parameters; a rename typed into a record
// panel reaches the lines, or is refused with one message.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "dataentry/ui/row_changes_ui.h"
#include "generation/run.h"
#include "grid_cells.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/text.h"
#include "platform/qt/dbf_table_model.h"
#include "program_window.h"
#include "shell/message_boxes.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "dataentry_ui/data_page.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

struct RowChangesUiTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;
    int parameterDialogs = 0;

    void SetUp() override
    {
        Start([this] {
            RegisterDataFrame();
            Windows().generationWindow = [](TMainForm&, Model& m, GenerationRun& run, bool) {
                RunGenerationHeadless(m, run, run.GenerationMode, false);
            };
            // The general parameters, closed as soon as they show.
            Windows().dialogs["TFormParaGen"] = [this](TMainForm& main) -> QDialog* {
                ++parameterDialogs;
                auto* d = new QDialog(&main);
                QTimer::singleShot(0, d, [d] { d->done(2); });
                return d;
            };
        });
        ShowExampleSchool(*main, dir);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
    }

    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    void Page(DataPage p) { test::ShowDataPage(*frame, p); }
    void TypeCell(DataGridView* grid, int row, const std::string& field, const QString& text)
    {
        QLineEdit* editor = EditCell(grid, row, field, text);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The row of the errors grid with this section and line, -1 when none.
    int ErrorRow(const char* section, int line)
    {
        auto* model = dynamic_cast<DbfTableModel*>(frame->gridErrores->model());
        dbf::Cursor& errors = dm().TablaErrores;
        for (int r = 0; r < model->rowCount(); ++r) {
            const int64_t rec = model->RecNoOfRow(r);
            if (rec < 0)
                continue;
            const auto at = static_cast<uint32_t>(rec);
            std::string table = errors.ValueAt(at, errors.FieldByName("TABLA").Index());
            while (!table.empty() && table.back() == ' ')
                table.pop_back();
            if (table == section && LeadingNumber(errors.ValueAt(at, errors.FieldByName("LINEA").Index())) == line)
                return r;
        }
        return -1;
    }
    void DoubleClickError(int row)
    {
        QTableView* grid = frame->gridErrores;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

// The first line and one far down the grid, each broken: the generation
// lists both, a double click on each brings the grid to its row (current
// and in sight), and mending them lets the generation run.
TEST_F(RowChangesUiTest, BrokenLinesAreListedLedToAndMendedSoTheGenerationRuns)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    Model& model = m();
    Page(DataPage::Asig);
    DataGridView* lines = frame->DBGridAsig;
    std::vector<int32_t> eligible;
    for (int32_t i = 0; i < model.SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = model.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && IsRealIndex(a.teacher) && a.NCON == kNone && a.NCONFLEX == kNone)
            eligible.push_back(i);
    }
    ASSERT_GE(eligible.size(), 2u);
    const std::vector<int32_t> broken = {eligible.front(), eligible.back()};
    std::vector<std::string> teachers;
    for (const int32_t line : broken) {
        teachers.emplace_back(TextOf(model.SubjectAssignments[static_cast<size_t>(line)].PROF));
        TypeCell(lines, RowOf(lines, line), "PROF", "NADIE");
        ASSERT_EQ(model.SubjectAssignments[static_cast<size_t>(line)].teacher, kNone);
    }

    // Generar: the checks list the lines and no generation starts.
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    ASSERT_EQ(model.DataErrors, 1);
    EXPECT_LT(frame->ErrorSplitPosition(), frame->height() - 50);
    for (const int32_t line : broken) {
        SCOPED_TRACE(line);
        const int32_t shownAt = [&] {
            // The finding's LINEA is the line's row in the grid, from 0.
            dbf::Cursor& t = dm().TablaAsig;
            for (uint32_t rec : t.VisibleRecords())
                if (LeadingNumber(t.ValueAt(rec, t.FieldByName("ID").Index())) == line)
                    return LeadingNumber(t.ValueAt(rec, t.FieldByName("N").Index())) - 1;
            return -1;
        }();
        const int row = ErrorRow("ASIG", shownAt);
        ASSERT_GE(row, 0);

        // Somewhere else in the grid, then the double click.
        lines->setCurrentIndex(lines->Model().index(0, 0));
        lines->scrollToTop();
        DoubleClickError(row);
        EXPECT_EQ(frame->Core().ActivePage(), DataPage::Asig);
        EXPECT_EQ(FieldInteger(dm().TablaAsig, "ID"), line);
        EXPECT_EQ(lines->CurrentField(), "PROF");
        EXPECT_EQ(lines->currentIndex().row(), RowOf(lines, line));
        EXPECT_TRUE(lines->viewport()->rect().contains(lines->visualRect(lines->currentIndex())));
    }

    // Mended where they led: the generation runs.
    for (size_t k = 0; k < broken.size(); ++k) {
        TypeCell(lines, RowOf(lines, broken[k]), "PROF", QString::fromStdString(teachers[k]));
        ASSERT_TRUE(IsRealIndex(model.SubjectAssignments[static_cast<size_t>(broken[k])].teacher));
    }
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    EXPECT_EQ(model.DataErrors, 0);
    EXPECT_EQ(model.SolutionExists, 1);
}

TEST_F(RowChangesUiTest, ATimeFrameFindingOpensTheGeneralParametersAndClosesThePaneWhenMended)
{
    DbfValidationTables& errors = program->tables.validation;
    errors.AppendErrorRow("EN MARCOS HORARIOS", "", -1, -1);
    errors.AppendErrorRow("Superposición de hora 1 con hora 2 en marco 0", "MARCOSHORARIOS", -1, -1);
    m().DataErrors = 1;
    main->AdjustErrorPane();
    QApplication::processEvents();
    DoubleClickError(ErrorRow("MARCOSHORARIOS", -1));
    EXPECT_EQ(parameterDialogs, 1);
    // The example's periods do not overlap: nothing is left to show.
    EXPECT_EQ(m().DataErrors, 0);
    EXPECT_EQ(ErrorRow("MARCOSHORARIOS", -1), -1);
    EXPECT_GE(frame->ErrorSplitPosition(), frame->height() - 50);

    // With errors, the splitter dragged near the bottom comes back up.
    m().DataErrors = 1;
    frame->SplitErrores->setSizes({frame->height(), 0});
    ASSERT_GT(frame->ErrorSplitPosition(), frame->height() - 50);
    emit frame->SplitErrores->splitterMoved(frame->ErrorSplitPosition(), 1);
    EXPECT_EQ(frame->ErrorSplitPosition(), frame->height() - 150);
}

TEST_F(RowChangesUiTest, ARenameTypedInThePanelReachesTheLinesOrIsRefusedWithOneMessage)
{
    zw::testing::MessageBoxes answers(QMessageBox::Ok);
    Page(DataPage::Profes);
    dbf::Cursor& teachers = dm().TablaProf;
    auto goTo = [&](const std::string& abbreviation) {
        const int f = teachers.FieldByName("ABREV").Index();
        for (uint32_t rec : teachers.VisibleRecords())
            if (teachers.ValueAt(rec, f) == abbreviation)
                return teachers.GotoRecNo(rec);
        return false;
    };
    auto type = [&](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        edit->setModified(true);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    };
    ASSERT_TRUE(goTo("ING1"));
    QApplication::processEvents();
    const int32_t t = FieldInteger(teachers, "ID");
    EXPECT_GT(frame->LBAsigProf->count() + frame->DBGridAsigProf->Model().rowCount(), 0);

    type(frame->wwDBEditAbrevProf, "ING9");
    EXPECT_EQ(TextOf(m().Teachers[static_cast<size_t>(t)].ABREV), "ING9");
    const auto& model = frame->DBGridAsigProf->Model();
    ASSERT_GT(model.rowCount(), 0);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.data(model.index(r, model.ColumnOfField("PROF"))).toString(), "ING9");

    // Another teacher's abbreviation: one message, nothing changed.
    std::string other;
    for (int32_t i = 0; i < m().Teachers.Count && other.empty(); ++i)
        if (i != t && m().Teachers[static_cast<size_t>(i)].id != kNone)
            other = TextOf(m().Teachers[static_cast<size_t>(i)].ABREV);
    const size_t shown = answers.texts.size();
    type(frame->wwDBEditAbrevProf, QString::fromStdString(other));
    EXPECT_EQ(answers.texts.size(), shown + 1);
    EXPECT_EQ(TextOf(m().Teachers[static_cast<size_t>(t)].ABREV), "ING9");
    EXPECT_EQ(frame->wwDBEditAbrevProf->text(), "ING9");
    EXPECT_EQ(teachers.State(), dbf::CursorState::Browse);
}

TEST_F(RowChangesUiTest, ALineBrokenWhileTheLinesAreFilteredIsLedToOnceTheyShowWhole)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    Model& model = m();
    Page(DataPage::Asig);
    // The lines of one teacher, and one of them, not the first, broken.
    int32_t line = -1, seen = 0;
    for (int32_t i = 0; i < model.SubjectAssignmentCount && line < 0; ++i) {
        const SubjectAssignment& a = model.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && TextOf(a.PROF) == "ING1" && a.NCON == kNone && a.NCONFLEX == kNone && seen++ > 0)
            line = i;
    }
    ASSERT_GE(line, 0);
    frame->CBProfFiltro->setEditText("ING1");
    QApplication::processEvents();
    ASSERT_TRUE(dm().TablaAsig.Filtered());
    TypeCell(frame->DBGridAsig, RowOf(frame->DBGridAsig, line), "GRUP", "NADIE");

    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    ASSERT_EQ(model.DataErrors, 1);
    EXPECT_FALSE(dm().TablaAsig.Filtered());
    // The finding names the row the whole table shows the line on.
    dbf::Cursor& t = dm().TablaAsig;
    int32_t number = 0;
    for (uint32_t rec : t.VisibleRecords())
        if (LeadingNumber(t.ValueAt(rec, t.FieldByName("ID").Index())) == line)
            number = LeadingNumber(t.ValueAt(rec, t.FieldByName("N").Index()));
    const int row = ErrorRow("ASIG", number - 1);
    ASSERT_GE(row, 0);
    DoubleClickError(row);
    EXPECT_EQ(FieldInteger(dm().TablaAsig, "ID"), line);
    EXPECT_EQ(frame->DBGridAsig->CurrentField(), "GRUP");
}

TEST_F(RowChangesUiTest, MovingTheCurrentCellFillsThePlaceholderAndTheSessions)
{
    Page(DataPage::Asig);
    DataGridView* grid = frame->DBGridAsig;
    dbf::Cursor& lines = dm().TablaAsig;
    const int32_t id = FieldInteger(lines, "ID");
    {
        ScopedFlag bulk(dm().BulkLoad);
        RowWriter w(lines);
        w.Edit();
        w.Text("ASIG", ".");
        w.Post();
        ASSERT_TRUE(w.ok());
    }
    const int row = RowOf(grid, id);
    ASSERT_GE(row, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->Model().index(row, grid->Model().ColumnOfField("ASIG")));
    grid->setCurrentIndex(grid->Model().index(row, grid->Model().ColumnOfField("GRUP")));
    QApplication::processEvents();
    EXPECT_EQ(FieldInteger(lines, "ID"), id);
    EXPECT_EQ(FieldText(lines, "ASIG"), "-");
    EXPECT_EQ(grid->Model().data(grid->Model().index(row, grid->Model().ColumnOfField("ASIG"))).toString(), "-");
    EXPECT_EQ(dm().CurrentLineNumber, FieldInteger(lines, "N"));

    // Hours without sessions get the default pattern.
    TypeCell(grid, row, "NHORAS", "4");
    TypeCell(grid, RowOf(grid, id), "SESI", "");
    EXPECT_EQ(FieldText(lines, "SESI"), "");
    grid->setCurrentIndex(grid->Model().index(RowOf(grid, id), grid->Model().ColumnOfField("TIPO")));
    QApplication::processEvents();
    EXPECT_EQ(FieldText(lines, "SESI"), "1111");
}

} // namespace
} // namespace zw::test
