// The real data-entry frame in the real main window over the example school,
// driven offscreen: values typed into its panels and grids reach the model
// and stay there through a change of page, a generation and a save.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QClipboard>

#include "dataentry/ui/data_grid.h"
#include "grid_cells.h"
#include "program_window.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "shell/message_boxes.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "dataentry/table_rows.h"
#include "dataentry_ui/data_page.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

struct FrameUiTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;
    TMarcoDatos* frame = nullptr;
    std::string file;

    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
        RegisterDataFrame();
        // The generation window runs the generation without showing itself.
        Windows().generationWindow = [](TMainForm&, Model& m, GenerationRun& run, bool) {
            RunGenerationHeadless(m, run, run.GenerationMode, false);
        };
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        main->CreateHiddenDataFrame();
        file = ShowExampleSchool(*main, dir);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (program)
            program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
    }

    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    void Page(DataPage p) { test::ShowDataPage(*frame, p); }
    bool GoTo(dbf::Cursor& c, const char* field, const std::string& value) { return test::GoToValue(c, field, value); }
    void Type(QLineEdit* edit, const QString& text) { TypeIntoField(edit, text); }
};

TEST_F(FrameUiTest, TypedValuesReachTheModelAndSurviveAGenerationAndASave)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    Model& model = m();

    // A teacher's name in the teacher panel.
    Page(DataPage::Profes);
    ASSERT_TRUE(GoTo(dm().TablaProf, "ABREV", "ING1"));
    const int32_t teacher = FieldInteger(dm().TablaProf, "ID");
    Type(frame->wwDBEditNomProf, QString::fromUtf8("Inés Nueva Ruiz"));
    EXPECT_EQ(Cp1252ToUtf8(std::string(TextOf(model.Teachers[static_cast<size_t>(teacher)].names))),
              "Inés Nueva Ruiz");
    // The lines under the panel are the teacher's.
    for (int r = 0; r < frame->DBGridAsigProf->Model().rowCount(); ++r)
        EXPECT_EQ(frame->DBGridAsigProf->Model()
                      .data(frame->DBGridAsigProf->Model().index(r, frame->DBGridAsigProf->Model().ColumnOfField("PROF")))
                      .toString(),
                  "ING1");

    // A group's pupils in the group panel.
    Page(DataPage::Grupos);
    ASSERT_TRUE(GoTo(dm().TablaGrup, "ABREV", Utf8ToCp1252("1ºESOB")));
    const int32_t group = FieldInteger(dm().TablaGrup, "ID");
    Type(frame->wwDBEditMaxAGrup, "31");
    EXPECT_EQ(model.Groups[static_cast<size_t>(group)].MAXALUM(), 31);

    // A line's hours and sessions in the line grid.
    Page(DataPage::Asig);
    DataGridView* lines = frame->DBGridAsig;
    int32_t line = -1;
    for (int32_t i = 0; i < model.SubjectAssignmentCount && line < 0; ++i) {
        const SubjectAssignment& a = model.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && TextOf(a.NHORAS) == "2" && TextOf(a.SESI) == "11" && a.NCON == kNone &&
            a.NCONFLEX == kNone)
            line = i;
    }
    ASSERT_GE(line, 0);
    const int row = RowOf(lines, line);
    ASSERT_GE(row, 0);
    QLineEdit* hours = EditCell(lines, row, "NHORAS", "3");
    ASSERT_NE(hours, nullptr);
    QTest::keyClick(hours, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits from the event loop
    QLineEdit* sessions = EditCell(lines, RowOf(lines, line), "SESI", "111");
    ASSERT_NE(sessions, nullptr);
    QTest::keyClick(sessions, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(TextOf(model.SubjectAssignments[static_cast<size_t>(line)].NHORAS), "3");
    EXPECT_EQ(TextOf(model.SubjectAssignments[static_cast<size_t>(line)].SESI), "111");

    // The double quote gives a half period, a letter nothing.
    QLineEdit* typed = EditCell(lines, RowOf(lines, line), "NHORAS", "2\"x");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), QString::fromUtf8("2½"));
    QTest::keyClick(typed, Qt::Key_Escape);
    EXPECT_EQ(TextOf(model.SubjectAssignments[static_cast<size_t>(line)].NHORAS), "3");

    // Another page, then a generation (which reads every table back).
    Page(DataPage::NomAsg);
    ASSERT_TRUE(main->Commands().IsEnabled("MPonerTodasClick"));
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    EXPECT_EQ(model.DataErrors, 0);
    EXPECT_EQ(model.SolutionExists, 1);
    EXPECT_EQ(Cp1252ToUtf8(std::string(TextOf(model.Teachers[static_cast<size_t>(teacher)].names))),
              "Inés Nueva Ruiz");
    EXPECT_EQ(model.Groups[static_cast<size_t>(group)].MAXALUM(), 31);
    EXPECT_EQ(TextOf(model.SubjectAssignments[static_cast<size_t>(line)].NHORAS), "3");

    // A value still in its editor and a comment typed are saved too.
    Page(DataPage::Asig);
    QLineEdit* pupils = EditCell(frame->DBGridAsig, RowOf(frame->DBGridAsig, line), "NALUM", "17");
    ASSERT_NE(pupils, nullptr);
    ASSERT_TRUE(main->SaveCurrentDataFile());
    Page(DataPage::Coment);
    frame->MemoComent->setPlainText(QString::fromUtf8("Comentario del jefe de estudios"));
    ASSERT_TRUE(main->SaveCurrentDataFile());

    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    ASSERT_EQ(Leer(back, file), 1);
    EXPECT_EQ(Cp1252ToUtf8(std::string(TextOf(back.Teachers[static_cast<size_t>(teacher)].names))),
              "Inés Nueva Ruiz");
    EXPECT_EQ(back.Groups[static_cast<size_t>(group)].MAXALUM(), 31);
    EXPECT_EQ(TextOf(back.SubjectAssignments[static_cast<size_t>(line)].NHORAS), "3");
    EXPECT_EQ(TextOf(back.SubjectAssignments[static_cast<size_t>(line)].SESI), "111");
    EXPECT_EQ(back.SubjectAssignments[static_cast<size_t>(line)].NALUM, 17);
    EXPECT_EQ(TextOf(back.DataComment), "Comentario del jefe de estudios");
}

TEST_F(FrameUiTest, TheFrameSitsInTheDataPanelWithItsPagesAndMenus)
{
    EXPECT_EQ(frame->parentWidget(), main->PanelDat);
    EXPECT_EQ(frame->objectName(), "MarcoDatos");
    EXPECT_EQ(frame->PageControl->count(), kDataPageCount);
    for (const DataPageInfo& info : DataPages())
        EXPECT_EQ(frame->PageControl->widget(static_cast<int>(info.page))->objectName(), info.sheet);
    EXPECT_TRUE(main->MenuDatos->isVisible());
    // The table handlers serve the frame: a new teacher takes a free slot.
    Page(DataPage::Profes);
    const int32_t before = m().Teachers.Count;
    QTest::mouseClick(frame->wwDBNavigator1->InsertButton(), Qt::LeftButton);
    EXPECT_EQ(m().Teachers.Count, before + 1);
    EXPECT_EQ(FieldInteger(dm().TablaProf, "ID"), before);
    // Nothing is selected: the commands on a selection are off.
    for (const char* item : {"MCortar", "MCopiar", "MPegar", "MBorrar"}) {
        EXPECT_FALSE(main->Commands().Action(item)->isEnabled()) << item;
    }
    // A handler does the work of an enabled command.
    bool searched = false;
    frame->Core().Commands().SetHandler(EditCommand::Search, [&] { searched = true; });
    Page(DataPage::Asig);
    EXPECT_TRUE(main->Commands().Action("MBuscar")->isEnabled());
    main->Commands().Run("MBuscarClick");
    EXPECT_TRUE(searched);
}

TEST_F(FrameUiTest, ClicksSelectRowsAndSortByTheirTitles)
{
    frame->Core().Commands().SetHandler(EditCommand::Cut, [] {});
    Page(DataPage::Asig);
    DataGridView* grid = frame->DBGridAsig;
    auto clickRow = [grid](int row, Qt::KeyboardModifiers mods) {
        const QRect cell = grid->visualRect(grid->Model().index(row, grid->Model().ColumnOfField("GRUP")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cell.center());
    };
    QAction* cut = main->Commands().Action("MCortar");
    clickRow(1, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRecords().size(), 2u);
    // Selected rows are white on blue but for the current cell, which keeps
    // its own look.
    auto background = [grid](int row, const char* field) {
        return grid->Model().data(grid->Model().index(row, grid->Model().ColumnOfField(field)), Qt::BackgroundRole);
    };
    const QColor blue(Qt::blue);
    ASSERT_EQ(grid->currentIndex(), grid->Model().index(3, grid->Model().ColumnOfField("GRUP")));
    EXPECT_NE(background(3, "GRUP"), QVariant(blue));
    EXPECT_EQ(background(3, "PROF"), QVariant(blue));
    EXPECT_EQ(background(1, "GRUP"), QVariant(blue));
    EXPECT_NE(background(2, "PROF"), QVariant(blue));
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(frame->PopupItems[static_cast<size_t>(EditCommand::Cut)]->isEnabled());
    clickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(grid->SelectedRecords().size(), 5u); // rows 1, 3 and then 2 .. 5
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRecords().size(), 4u);
    clickRow(4, Qt::NoModifier);
    EXPECT_TRUE(grid->SelectedRecords().empty());
    EXPECT_FALSE(cut->isEnabled());

    // A click on a title sorts by it and numbers the rows in that order.
    QHeaderView* header = grid->horizontalHeader();
    const int column = grid->Model().ColumnOfField("PROF");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    EXPECT_EQ(frame->Core().SortOrder(SortSlot::Asig), "PROF");
    EXPECT_EQ(grid->Model().headerData(column, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(grid->Model().headerData(column, Qt::Horizontal).toString(), "Prof.\n(abr)");
    std::string last;
    for (int r = 0; r < grid->Model().rowCount(); ++r) {
        const std::string p = grid->Model().data(grid->Model().index(r, column)).toString().toStdString();
        EXPECT_LE(last, p);
        last = p;
    }

    // The lines under a teacher keep no selection.
    Page(DataPage::Profes);
    DataGridView* lines = frame->DBGridAsigProf;
    ASSERT_GT(lines->Model().rowCount(), 1);
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      lines->visualRect(lines->Model().index(0, 2)).center());
    EXPECT_TRUE(lines->SelectedRecords().empty());
    EXPECT_FALSE(cut->isEnabled());
}

TEST_F(FrameUiTest, ReadingTheTablesBackKeepsThePageAsItWas)
{
    Page(DataPage::Profes);
    ASSERT_TRUE(GoTo(dm().TablaProf, "ABREV", "ING1"));
    QApplication::processEvents();
    program->generation.ReadAllTablesIntoModel(m());
    EXPECT_EQ(frame->Core().FilterSourceTable(), &dm().TablaProf);
    EXPECT_EQ(frame->Core().CurrentTable(), &dm().TablaAsigEstruct);
    dbf::Cursor& lines = dm().TablaAsigEstruct;
    ASSERT_TRUE(lines.Filtered());
    ASSERT_GT(lines.RecordCount(), 0);
    for (uint32_t rec : RowSnapshot(lines)) {
        lines.GotoRecNo(rec);
        EXPECT_EQ(FieldText(lines, "PROF"), "ING1");
    }
}

TEST_F(FrameUiTest, TheErrorsGridTakesClicksOnlyWithErrorsToLeadTo)
{
    program->model.DataErrors = 0;
    frame->gridErrores->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(frame->gridErrores->isEnabled());
    // Errors appear: the pane opens and the grid takes clicks again.
    DbfValidationTables& errors = program->tables.validation;
    errors.AppendErrorRow("EN PROFESORES", "PROFES", -1, -1);
    errors.AppendErrorRow("Abreviatura repetida", "PROFES", 3, 2);
    program->model.DataErrors = 1;
    main->AdjustErrorPane();
    EXPECT_TRUE(frame->gridErrores->isEnabled());
    EXPECT_LT(frame->ErrorSplitPosition(), frame->height() - 50);
}

TEST_F(FrameUiTest, KeysTypedAlongANewLineFillThatLineOnly)
{
    // With the window active the editors have the focus, and posting a new
    // line rebuilds the rows under them.
    zw::testing::MessageBoxes answers(QMessageBox::No);
    Page(DataPage::Asig);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    DataGridView* grid = frame->DBGridAsig;
    auto key = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        QApplication::processEvents();
    };
    auto type = [&](const char* text, Qt::Key leave) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
        key(leave);
    };
    auto cell = [grid](int32_t id, const char* field) {
        return grid->Model().data(grid->Model().index(RowOf(grid, id), grid->Model().ColumnOfField(field))).toString();
    };
    for (const int from : {0, 5}) {
        grid->setFocus();
        grid->setCurrentIndex(grid->Model().index(from, grid->Model().ColumnOfField("NALUM")));
        QApplication::processEvents();
        const int rows = grid->Model().rowCount();
        ASSERT_TRUE(main->Commands().Run("MInsertarClick"));
        QApplication::processEvents();
        const int32_t line = FieldInteger(grid->Cursor(), "ID");
        grid->SetCurrentField("NALUM");
        type("20", Qt::Key_Tab);     // posts the new line, goes on to the hours
        type("3", Qt::Key_Return);   // stays in the hours
        key(Qt::Key_Right);
        type("111", Qt::Key_Return); // the sessions
        SCOPED_TRACE(from);
        EXPECT_EQ(grid->Model().rowCount(), rows + 1);
        EXPECT_EQ(grid->Cursor().State(), dbf::CursorState::Browse);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->CurrentField(), "SESI");
        EXPECT_EQ(cell(line, "NALUM"), "20");
        EXPECT_EQ(cell(line, "NHORAS"), "3");
        EXPECT_EQ(cell(line, "SESI"), "111");
        const SubjectAssignment& a = m().SubjectAssignments[static_cast<size_t>(line)];
        EXPECT_EQ(a.NALUM, 20);
        EXPECT_EQ(TextOf(a.NHORAS), "3");
        EXPECT_EQ(TextOf(a.SESI), "111");
    }
}


TEST_F(FrameUiTest, ClickingThroughTheTabsLeavesTheDataUnmodified)
{
    // The departments page too, whose grid gives an empty department a line
    // of its own when it takes the focus.
    m().DataModified = 0;
    for (int round = 0; round < 2; ++round)
        for (const DataPageInfo& info : DataPages()) {
            if (!frame->Core().PageVisible(info.page))
                continue;
            ShowDataPage(*frame, info.page);
            if (info.page == DataPage::Depart)
                if (DataGridView* lines = frame->Grid(DataGrid::AsigDepart)) {
                    lines->setFocus();
                    QApplication::processEvents();
                }
            SCOPED_TRACE(info.sheet);
            EXPECT_EQ(m().DataModified, 0);
        }
    ShowDataPage(*frame, DataPage::NomAsg);
    main->CommitDataFrame();
    EXPECT_EQ(m().DataModified, 0);
}

// Each height a test of its own; the window comes to it through the heights
// before it, growing and shrinking as in one session.
constexpr int kFrameHeights[] = {800, 500, 740, 600};

struct FrameHeightTest : FrameUiTest, ::testing::WithParamInterface<size_t> {};

TEST_P(FrameHeightTest, TheSubjectNamesOpenOnTheirFirstRowsAtAnyHeight)
{
    DataGridView* names = frame->Grid(DataGrid::NomAsg);
    ASSERT_NE(names, nullptr);
    ASSERT_GT(names->Model().rowCount(), 40);
    const auto opensAtTheTop = [&] {
        QApplication::processEvents();
        EXPECT_EQ(frame->Core().ActivePage(), DataPage::NomAsg);
        EXPECT_EQ(names->currentIndex().row(), 0);
        EXPECT_EQ(names->rowAt(0), 0);
        EXPECT_EQ(names->verticalScrollBar()->value(), 0);
    };
    opensAtTheTop();
    for (size_t i = 0; i < GetParam(); ++i) {
        main->resize(1200, kFrameHeights[i]);
        opensAtTheTop();
    }
    main->resize(1200, kFrameHeights[GetParam()]);
    for (const DataPageInfo& info : DataPages()) {
        if (!frame->Core().PageVisible(info.page) || info.page == DataPage::NomAsg)
            continue;
        SCOPED_TRACE(info.sheet);
        ShowDataPage(*frame, info.page);
        ShowDataPage(*frame, DataPage::NomAsg);
        opensAtTheTop();
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, FrameHeightTest, ::testing::Range(size_t{0}, std::size(kFrameHeights)),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return "Height" + std::to_string(kFrameHeights[p.param]);
                         });

// The data file keeps Windows-1252 texts of fixed widths: a character it
// lacks, or text past a field's width, typed or pasted into a cell's editor
// or a record panel, is refused there with a note saying why, and the value
// stays as it was; text that fits, up to the width exactly, goes in whole.
TEST_F(FrameUiTest, TextTheFileCannotHoldIsRefusedWhereItIsTyped)
{
    const auto note = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    Page(DataPage::NomAsg);
    DataGridView* grid = frame->DBGridNomAsg;
    QLineEdit* editor = EditCell(grid, 0, "NOMBRE", QStringLiteral("Nandu"));
    ASSERT_NE(editor, nullptr);
    const int32_t id = FieldInteger(grid->Cursor(), "ID");
    const std::string abbreviation(TextOf(m().SubjectNames[static_cast<size_t>(id)].ABREV));
    QApplication::clipboard()->setText(QString::fromUtf8(" Ñandú Ωμέγα 日本"));
    editor->paste();
    EXPECT_EQ(editor->text(), QStringLiteral("Nandu"));
    EXPECT_TRUE(note().contains(QString::fromUtf8("Ω μ έ γ α 日 本"))) << note().toStdString();
    editor->insert(QString(75, QChar('x')));   // 80 characters: the width
    EXPECT_EQ(editor->text().size(), 80);
    QToolTip::hideText();
    editor->insert(QStringLiteral("y"));        // one past it
    EXPECT_EQ(editor->text().size(), 80);
    EXPECT_EQ(note(), QStringLiteral("Caben como mucho 80 caracteres."));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(TextOf(m().SubjectNames[static_cast<size_t>(id)].NOMBRE), "Nandu" + std::string(75, 'x'));

    // An abbreviation the file cannot keep is never typed in, so two of them
    // never become the same "??".
    editor = EditCell(grid, 0, "ABREV", QString());
    ASSERT_NE(editor, nullptr);
    QToolTip::hideText();
    editor->insert(QString::fromUtf8("ΩΜ"));
    EXPECT_EQ(editor->text(), QString());
    EXPECT_FALSE(note().isEmpty());
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(TextOf(m().SubjectNames[static_cast<size_t>(id)].ABREV), abbreviation);

    // A record panel's box: the teacher's name.
    Page(DataPage::Profes);
    QLineEdit* name = frame->wwDBEditNomProf;
    const std::string before = Utf8ToCp1252(name->text().toStdString());
    name->setFocus();
    name->selectAll();
    QToolTip::hideText();
    name->insert(QString(81, QChar('z')));
    EXPECT_EQ(Utf8ToCp1252(name->text().toStdString()), before);
    EXPECT_EQ(note(), QStringLiteral("Caben como mucho 80 caracteres."));
    name->selectAll();
    name->insert(QString::fromUtf8("José 日本"));
    EXPECT_EQ(Utf8ToCp1252(name->text().toStdString()), before);
    name->selectAll();
    name->insert(QString(80, QChar('z')));
    EXPECT_EQ(name->text(), QString(80, QChar('z')));
    QToolTip::hideText();
}

} // namespace
} // namespace zw::test
