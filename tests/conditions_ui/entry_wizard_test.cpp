// The data-entry wizard over the real main window: from the wizard entry a
// new data set, the ten steps one tab at a time with a tiny school typed
// into the frame (subject names and lines into the grids, teachers, group
// and room into the panels), everything given back when it closes, and the
// school generated with every session placed.

#include <gtest/gtest.h>

#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include "dataentry/ui/data_grid.h"
#include "dataentry_ui/grid_cells.h"
#include "generation/run.h"
#include "model/occupancy_check.h"
#include "model/text.h"
#include "template_window.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

struct EntryWizardTest : TemplateWindowTest {
    // The pages whose tabs the frame shows.
    std::vector<DataPage> ShownPages() const
    {
        std::vector<DataPage> shown;
        for (const DataPageInfo& info : DataPages()) {
            const int i = frame->PageControl->indexOf(frame->Page(info.page));
            if (i >= 0 && frame->PageControl->isTabVisible(i))
                shown.push_back(info.page);
        }
        return shown;
    }
    // The main window active again (the wizard, a window of its own, takes
    // the activation when it is shown).
    void Activate()
    {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    }
    void Type(QLineEdit* edit, const QString& text)
    {
        Activate();
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        edit->setModified(true);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // A new record of a panel through its navigator's insert button.
    void AddRecord(DbfNavigator* nav, QLineEdit* abbreviation, QLineEdit* name, const QString& abbrev,
                   const QString& text)
    {
        QTest::mouseClick(nav->InsertButton(), Qt::LeftButton);
        QApplication::processEvents();
        Type(abbreviation, abbrev);
        if (name)
            Type(name, text);
    }
    // A cell of a grid typed with keys and left with Return.
    void TypeCell(DataGridView* grid, const std::string& field, const QString& text)
    {
        Activate();
        QLineEdit* editor = EditCell(grid, grid->Model().CurrentRow(), field, text);
        ASSERT_NE(editor, nullptr) << field;
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // A new row of a grid through the frame's insert command (the grid
    // clicked into first), then its cells.
    void AddRow(DataGridView* grid, const std::vector<std::pair<std::string, QString>>& cells)
    {
        Activate();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        ASSERT_TRUE(main->Commands().Run("MInsertarClick"));
        QApplication::processEvents();
        ASSERT_GE(grid->Model().CurrentRow(), 0);
        for (const auto& [field, text] : cells)
            TypeCell(grid, field, text);
    }
    // The wizard from its entry over a new data set, the new data set's
    // general parameters taken as they are offered.
    void OpenWizard(TFormAsistenteEntrarDatos*& wizard)
    {
        main->show();
        QApplication::processEvents();
        ASSERT_TRUE(main->Commands().IsEnabled("MAsistenteEntrarDatos1Click"));
        zw::testing::OnNextModal([](QWidget* w) {
            auto* f = qobject_cast<TFormParaGen*>(w);
            ASSERT_NE(f, nullptr);
            f->BOK->click();
        });
        ASSERT_TRUE(main->Commands().Run("MAsistenteEntrarDatos1Click"));
        QApplication::processEvents();
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        wizard = main->findChild<TFormAsistenteEntrarDatos*>();
        ASSERT_NE(wizard, nullptr);
    }
    void Next(TFormAsistenteEntrarDatos& wizard, int step)
    {
        QTest::mouseClick(wizard.BSiguiente, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(wizard.Step(), step);
        const EntryWizardStep& s = EntryWizardStepAt(step);
        EXPECT_EQ(ShownPages(), std::vector<DataPage>{s.page}) << step;
        EXPECT_EQ(frame->Core().ActivePage(), s.page) << step;
        EXPECT_EQ(wizard.LTexto->text(), QString::fromUtf8(s.text)) << step;
        EXPECT_EQ(wizard.property("HelpContext").toInt(), s.helpContext) << step;
    }
};

TEST_F(EntryWizardTest, TenStepsFromANewDataSetOneTabAtATime)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    TFormAsistenteEntrarDatos* wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWizard(wizard));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(main->MenuHost->isVisible());
    EXPECT_FALSE(main->SpeedBarInicio->isVisible());

    // Step 1: the subject names alone; "Anterior" changes nothing.
    EXPECT_EQ(wizard->Step(), 1);
    AddRow(frame->DBGridNomAsg, {{"ABREV", "MAT"}, {"NOMBRE", "Matematicas"}});
    AddRow(frame->DBGridNomAsg, {{"ABREV", "LEN"}, {"NOMBRE", "Lengua"}});
    EXPECT_EQ(ShownPages(), std::vector<DataPage>{DataPage::NomAsg});
    EXPECT_FALSE(wizard->BAnterior->isEnabled());
    const int shown = wizard->StepsShown();
    wizard->BAnteriorClick();
    EXPECT_EQ(wizard->Step(), 1);
    EXPECT_EQ(wizard->StepsShown(), shown);

    // Steps 2 to 4: a teacher each, a group and a room in their panels.
    Next(*wizard, 2);
    AddRecord(frame->wwDBNavigator1, frame->wwDBEditAbrevProf, frame->wwDBEditNomProf, "PA", "Profesor A");
    AddRecord(frame->wwDBNavigator1, frame->wwDBEditAbrevProf, frame->wwDBEditNomProf, "PB", "Profesor B");
    Next(*wizard, 3);
    AddRecord(frame->wwDBNavigator2, frame->wwDBEditAbrevGrup, nullptr, "1A", {});
    Type(frame->wwDBEditNivelGrup, "ESO");
    Type(frame->wwDBEditCursoGrup, "1");
    Type(frame->wwDBEditGrupoGrup, "A");
    Next(*wizard, 4);
    AddRecord(frame->wwDBNavigator3, frame->wwDBEditAbrevAula, frame->wwDBEditNomAula, "AU1", "Aula 1");

    // Step 6: a line for each subject of the group.
    Next(*wizard, 5);
    Next(*wizard, 6);
    AddRow(frame->DBGridAsig, {{"ASIG", "MAT"}, {"GRUP", "1A"}, {"PROF", "PA"}, {"AULA0", "AU1"},
                               {"NHORAS", "3"}, {"SESI", "111"}});
    AddRow(frame->DBGridAsig, {{"ASIG", "LEN"}, {"GRUP", "1A"}, {"PROF", "PB"}, {"AULA0", "AU1"},
                               {"NHORAS", "2"}, {"SESI", "11"}});

    // Steps 7 to 10 (8 to 10 the panels again, with other instructions);
    // "Siguiente" on the last changes nothing.
    for (int step = 7; step <= kEntryWizardSteps; ++step)
        Next(*wizard, step);
    EXPECT_FALSE(wizard->BSiguiente->isEnabled());
    const int last = wizard->StepsShown();
    wizard->BSiguienteClick();
    EXPECT_EQ(wizard->Step(), kEntryWizardSteps);
    EXPECT_EQ(wizard->StepsShown(), last);

    // Closed: every tab, the menu and the tool bar come back.
    QTest::mouseClick(wizard->BCerrar, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(main->findChild<TFormAsistenteEntrarDatos*>(), nullptr);
    // Every page but the two the data set does not use (the
    // teacher-group-subject table and the subjects of teachers).
    EXPECT_EQ(ShownPages().size(), static_cast<size_t>(kDataPageCount - 2));
    EXPECT_TRUE(main->MenuHost->isVisible());
    EXPECT_TRUE(main->SpeedBarInicio->isVisible());

    // What was typed is the model's.
    const Resource* pa = Find(m().Teachers, "PA");
    const Resource* group = Find(m().Groups, "1A");
    const Resource* room = Find(m().Rooms, "AU1");
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(Find(m().Teachers, "PB"), nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(TextOf(pa->names), "Profesor A");
    EXPECT_EQ(TextOf(room->names), "Aula 1");
    std::vector<std::string> names, lines;
    for (const SubjectName& n : m().SubjectNames)
        if (IsRealIndex(n.id))
            names.push_back(std::string(TextOf(n.ABREV)) + " " + std::string(TextOf(n.NOMBRE)));
    for (const SubjectAssignment& a : m().SubjectAssignments)
        if (IsRealIndex(a.id))
        {
            std::string line;
            for (std::string_view f : {TextOf(a.ASIG), TextOf(a.GRUP), TextOf(a.PROF), TextOf(a.AULA[0]),
                                       TextOf(a.NHORAS), TextOf(a.SESI)})
                line += (line.empty() ? "" : " ") + std::string(f);
            lines.push_back(line);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"MAT Matematicas", "LEN Lengua"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"MAT 1A PA AU1 3 111", "LEN 1A PB AU1 2 11"}));

    // Generated by the program's command: the five sessions all placed,
    // nothing of a group, teacher or room in two places at once.
    ASSERT_TRUE(main->Commands().IsEnabled("MPonerTodasClick"));
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    QApplication::processEvents();
    ASSERT_EQ(m().DataErrors, 0) << (answers.texts.empty() ? std::string() : answers.texts.back());
    ASSERT_EQ(m().SolutionExists, 1);
    EXPECT_EQ(m().LastSession + 1, 5);
    EXPECT_EQ(CountUnplacedSessions(m()), 0);
    EXPECT_TRUE(CheckOccupancy(m()).empty());
}

// The wizard over a loaded school, the window at the screen's size with the
// side panel as a new data set sizes it: each step's record panel shows its
// abbreviation box and its add button whole, inside the frame.
// The first step offers a row to type the first subject name into, as the
// subject names' page does outside the wizard.
TEST_F(EntryWizardTest, TheFirstStepOffersARowToTypeIn)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    TFormAsistenteEntrarDatos* wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWizard(wizard));
    ASSERT_EQ(wizard->Step(), 1);
    DataGridView* grid = frame->DBGridNomAsg;
    EXPECT_EQ(grid->Model().rowCount(), 1);
    ASSERT_EQ(grid->Model().CurrentRow(), 0);
    TypeCell(grid, "ABREV", "MAT");
    TypeCell(grid, "NOMBRE", "Matematicas");
    wizard->BSiguienteClick();
    QApplication::processEvents();
    const Model& m = program->model;
    ASSERT_EQ(SubjectNamesInUse(m), 1);
    EXPECT_EQ(TextOf(m.SubjectNames[0].ABREV), "MAT");
    wizard->BCerrarClick();
    QApplication::processEvents();
}

TEST_F(EntryWizardTest, EachStepFitsTheWindow)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    LoadExampleSchool();
    main->resize(1366, 740);
    main->SizePanelsOfNewDataSet();
    QApplication::processEvents();
    ASSERT_TRUE(main->Commands().Run("MAsistenteEntrarDatos2Click"));
    QApplication::processEvents();
    auto* wizard = main->findChild<TFormAsistenteEntrarDatos*>();
    ASSERT_NE(wizard, nullptr);
    const auto whole = [this](QWidget* w) {
        const QRect in(w->mapTo(frame, QPoint(0, 0)), w->size());
        return w->isVisible() && frame->rect().contains(in) && w->visibleRegion().boundingRect() == w->rect();
    };
    const struct {
        QWidget* abbreviation;
        QWidget* add;
    } panels[] = {{frame->wwDBEditAbrevProf, frame->BAnadirProfes},
                  {frame->wwDBEditAbrevGrup, frame->BAnadirGrupo},
                  {frame->wwDBEditAbrevAula, frame->BAnadirAulas}};
    for (int step = 2; step <= 4; ++step) {
        SCOPED_TRACE(step);
        Next(*wizard, step);
        QApplication::processEvents();
        EXPECT_TRUE(whole(panels[step - 2].abbreviation));
        EXPECT_TRUE(whole(panels[step - 2].add));
    }
}

TEST_F(EntryWizardTest, ADraggedWindowStaysOnTheScreen)
{
    LoadExampleSchool();
    TFormAsistenteEntrarDatos wizard(*main);
    const QRect screen(0, 0, 1000, 700);
    const int right = screen.width() - wizard.width(), bottom = screen.height() - wizard.height();
    // From (100, 100): past the left or top edge it stops at 0, past the
    // right or bottom edge flush with it; inside it moves by the drag.
    const struct {
        int dx, dy;
        QPoint at;
    } cases[] = {
        {-101, -101, {0, 0}},
        {-100, -100, {0, 0}},
        {10, 20, {110, 120}},
        {right - 100, bottom - 100, {right, bottom}},
        {right - 99, bottom - 99, {right, bottom}},
        {5000, -5000, {right, 0}},
    };
    for (const auto& c : cases) {
        wizard.move(100, 100);
        wizard.MoveBy(c.dx, c.dy, screen);
        EXPECT_EQ(wizard.pos(), c.at) << c.dx << "," << c.dy;
    }
}

} // namespace
} // namespace zw::test
