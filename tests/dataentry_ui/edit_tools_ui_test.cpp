// The editing tools of the real data-entry frame in the real main window over
// the example school, driven offscreen: the line commands run from the main
// window's edit menu and the frame's pop-up menu, the find window follows
// the grid's column, and the look-up and filter dialogs put what is chosen
// into the cell and the lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <QAbstractButton>
#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/edit_tools.h"
#include "dataentry/ui/filter_dialog.h"
#include "dataentry/ui/form_buscar.h"
#include "dataentry/ui/lookup_dialog.h"
#include "dataentry/ui/marco_datos.h"
#include "grid_cells.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "program_window.h"
#include "shell/ui/main_form.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

struct EditToolsUiTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        Start([] { RegisterDataFrame(); });
        ShowExampleSchool(*main, dir);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentWidget(frame->Page(DataPage::Asig));
        QApplication::processEvents();
        ASSERT_EQ(frame->Core().ActivePage(), DataPage::Asig);
    }
    DataGridView* Grid() { return frame->DBGridAsig; }
    dbf::Cursor& Lines() { return program->dm.TablaAsig; }
    void ClickRow(int row, Qt::KeyboardModifiers mods)
    {
        const QRect cell = Grid()->visualRect(Grid()->Model().index(row, Grid()->Model().ColumnOfField("GRUP")));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, mods, cell.center());
    }
    // Runs `answer` on the modal dialog that `open` shows.
    template <class Dialog>
    void WithModal(const std::function<void()>& open, const std::function<void(Dialog&)>& answer)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                seen = true;
                answer(*d);
            });
        });
        open();
        EXPECT_TRUE(seen);
    }
};

TEST_F(EditToolsUiTest, CutAndPasteRunFromTheEditMenuAndReplicateFromThePopUp)
{
    const int rows = Grid()->Model().rowCount();
    ClickRow(2, Qt::ControlModifier);
    ClickRow(3, Qt::ControlModifier);
    QAction* cut = main->Commands().Action("MCortar");
    QAction* paste = main->Commands().Action("MPegar");
    ASSERT_TRUE(cut->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    main->Commands().Run("MCortarClick");
    QApplication::processEvents();
    EXPECT_EQ(Grid()->Model().rowCount(), rows - 2);
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(main->Commands().Button("SpeedButtonPega")->isEnabled());
    EXPECT_TRUE(frame->PopupItems[static_cast<size_t>(EditCommand::Paste)]->isEnabled());
    ClickRow(10, Qt::NoModifier);
    main->Commands().Run("MPegarClick");
    QApplication::processEvents();
    EXPECT_EQ(Grid()->Model().rowCount(), rows);

    // The pop-up's "En todos los grupos": the line goes to every other group.
    ClickRow(0, Qt::NoModifier);
    int groups = 0;
    for (int32_t i = 0; i < program->model.Groups.Count; ++i)
        groups += program->model.Groups[static_cast<size_t>(i)].id < kSeveral;
    auto* item = frame->findChild<QAction*>("MReplicarLineaGrupos");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(frame->PopupItems[static_cast<size_t>(EditCommand::Replicate)]->isEnabled());
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Grid()->Model().rowCount(), rows + groups - 1);
}

TEST_F(EditToolsUiTest, TheFindWindowFollowsTheColumnAndHidesWithThePage)
{
    Grid()->setFocus();
    Grid()->SetCurrentField("ASIG");
    main->Commands().Run("MBuscarClick");
    QApplication::processEvents();
    TFormBuscar* w = frame->EditTools().FindWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Buscar Asig.");
    Grid()->SetCurrentField("PROF");
    EXPECT_EQ(w->windowTitle(), "Buscar Prof.");

    // Closing only hides it, as Escape does; the next search shows it as it
    // was left.
    w->TextoBuscar->setText("XYZ");
    QTest::keyClick(w->TextoBuscar, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    main->Commands().Run("MBuscarClick");
    ASSERT_TRUE(w->isVisible());
    w->close();
    EXPECT_FALSE(w->isVisible());
    main->Commands().Run("MBuscarClick");
    EXPECT_EQ(frame->EditTools().FindWindow(), w);
    EXPECT_EQ(w->TextoBuscar->text(), "XYZ");
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::NomAsg));
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

// Every opening of the find window puts the focus in its search box with
// the text there selected: letters typed at once replace it, also after the
// focus was left on one of its buttons.
TEST_F(EditToolsUiTest, EveryOpeningOfTheFindWindowTypesIntoTheSearchBox)
{
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    Grid()->setFocus();
    Grid()->SetCurrentField("ASIG");
    auto openAndType = [&](const char* letters) {
        main->Commands().Run("MBuscarClick");
        TFormBuscar* w = frame->EditTools().FindWindow();
        EXPECT_NE(w, nullptr);
        if (!w)
            return;
        // A tool window counts as active with its owner: wait until it has
        // the keyboard itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, zw::testing::kWindowWait));
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, w->TextoBuscar);
        if (focus)
            QTest::keyClicks(focus, letters);
    };
    openAndType("MAT");
    TFormBuscar* w = frame->EditTools().FindWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TextoBuscar->text(), "MAT");

    // The user left the focus on a button and closed the window.
    w->BReemplazaTodo->setFocus();
    QApplication::processEvents();
    w->close();
    ASSERT_FALSE(w->isVisible());
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    openAndType("LEN");
    EXPECT_EQ(w->TextoBuscar->text(), "LEN");

    // Opened again while it is shown, behind the main window.
    w->CBMayoMin->setFocus();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    openAndType("ING");
    EXPECT_EQ(w->TextoBuscar->text(), "ING");
    w->close();
}

TEST_F(EditToolsUiTest, TheLookUpPutsTheSubjectChosenIntoTheCell)
{
    DataGridView* grid = Grid();
    const QModelIndex at = grid->Model().index(1, grid->Model().ColumnOfField("ASIG"));
    grid->setFocus();
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
    ASSERT_NE(editor, nullptr);
    QAction* button = editor->findChild<QAction*>("LookupButton");
    ASSERT_NE(button, nullptr);
    QString chosen;
    WithModal<TLookupDialog>([&] { button->trigger(); },
                             [&](TLookupDialog& d) {
                                 EXPECT_EQ(d.objectName(), "wwDBLookupComboDlgNomAsg");
                                 ASSERT_GT(d.Lista->rowCount(), 3);
                                 d.Lista->selectRow(3);
                                 chosen = d.Chosen();
                                 d.accept();
                             });
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(editor->text(), chosen);
    // A cell without a list offers none.
    const QModelIndex hours = grid->Model().index(1, grid->Model().ColumnOfField("NHORAS"));
    grid->setCurrentIndex(hours);
    grid->edit(hours);
    auto* plain = qobject_cast<QLineEdit*>(grid->indexWidget(hours));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->findChild<QAction*>("LookupButton"), nullptr);
}

// The row of a level and course list that shows `level` and `course`
// (UTF-8), -1 when none.
int ListRow(TLookupDialog& d, const QString& level, const QString& course)
{
    for (int r = 0; r < d.Lista->rowCount(); ++r)
        if (d.Lista->item(r, 0)->text() == level && d.Lista->item(r, 1)->text() == course)
            return r;
    return -1;
}

TEST_F(EditToolsUiTest, TheLevelAndCourseListsFillBothHalvesOfThePair)
{
    Model& m = program->model;
    dbf::Cursor& names = program->dm.TablaNomAsg;
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::NomAsg));
    QApplication::processEvents();
    DataGridView* grid = frame->DBGridNomAsg;
    constexpr int row = 2; // past the first row
    ASSERT_GT(grid->Model().rowCount(), row);
    // The subject name of the row: its level and course in the table and in the model.
    auto pair = [&] {
        names.GotoRecNo(static_cast<uint32_t>(grid->Model().RecNoOfRow(row)));
        const SubjectName& s = m.SubjectNames[static_cast<size_t>(FieldInteger(names, "ID"))];
        const std::string table = FieldText(names, "DENIVEL") + "/" + FieldText(names, "DECURSO");
        EXPECT_EQ(std::string(TextOf(s.DENIVEL)) + "/" + std::string(TextOf(s.DECURSO)), table);
        return table;
    };
    // Opens the list of `field` on the row, lets `answer` close it, and
    // leaves the cell.
    auto pick = [&](DataGridView* g, const char* field, const std::function<void(TLookupDialog&)>& answer) {
        const QModelIndex at = g->Model().index(row, g->Model().ColumnOfField(field));
        g->setFocus();
        g->setCurrentIndex(at);
        g->edit(at);
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isReadOnly()); // only listed values
        QAction* button = editor->findChild<QAction*>("LookupButton");
        ASSERT_NE(button, nullptr);
        WithModal<TLookupDialog>([&] { button->trigger(); }, answer);
        g->CommitEditor();
        QApplication::processEvents();
    };

    // The list of nivcur.dbf ordered by level, the blank row first, with
    // each level alone and with each of its courses.
    QString level, course;
    pick(grid, "DECURSO", [&](TLookupDialog& d) {
        EXPECT_EQ(d.objectName(), "wwDBLookupComboDlgNivCurCur");
        EXPECT_EQ(d.windowTitle(), "Lista de Niveles y Cursos");
        ASSERT_GT(d.Lista->rowCount(), 2);
        EXPECT_EQ(ListRow(d, "", ""), 0);
        QStringList levels;
        for (int r = 0; r < d.Lista->rowCount(); ++r)
            levels << d.Lista->item(r, 0)->text();
        QStringList sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(levels, sorted);
        // A level with a course, past the first such row.
        int chosen = -1;
        for (int r = d.Lista->rowCount() - 1; r > 0 && chosen < 0; --r)
            if (!d.Lista->item(r, 1)->text().isEmpty())
                chosen = r;
        ASSERT_GT(chosen, 0);
        level = d.Lista->item(chosen, 0)->text();
        course = d.Lista->item(chosen, 1)->text();
        ASSERT_GE(ListRow(d, level, ""), 0);
        d.Lista->selectRow(chosen);
        d.accept();
    });
    const std::string both = Utf8ToCp1252(level.toStdString()) + "/" + Utf8ToCp1252(course.toStdString());
    EXPECT_EQ(pair(), both);

    // Closed without a choice: nothing changes.
    pick(grid, "DENIVEL", [&](TLookupDialog& d) {
        d.Lista->selectRow(0);
        d.reject();
    });
    EXPECT_EQ(pair(), both);
    // A key typed into the cell opens the list; it is not written.
    const QModelIndex at = grid->Model().index(row, grid->Model().ColumnOfField("DENIVEL"));
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
    ASSERT_NE(editor, nullptr);
    WithModal<TLookupDialog>([&] { QTest::keyClick(editor, Qt::Key_Z); }, [](TLookupDialog& d) { d.reject(); });
    grid->CommitEditor();
    QApplication::processEvents();
    EXPECT_EQ(pair(), both);

    // The level without a course empties the course; the blank row both.
    pick(grid, "DENIVEL", [&](TLookupDialog& d) {
        EXPECT_EQ(d.objectName(), "wwDBLookupComboDlgNivCurNiv");
        d.Lista->selectRow(ListRow(d, level, ""));
        d.accept();
    });
    EXPECT_EQ(pair(), Utf8ToCp1252(level.toStdString()) + "/");
    pick(grid, "DENIVEL", [&](TLookupDialog& d) {
        d.Lista->selectRow(0);
        d.accept();
    });
    EXPECT_EQ(pair(), "/");

    // The subject-teacher rows: the course look-up of their grid fills the
    // level too, and their list holds no level without a course.
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::AsigProf));
    QApplication::processEvents();
    DataGridView* rows = frame->DBGridAsigDeProf;
    dbf::Cursor& teacherRows = program->dm.TablaAsigProf;
    ASSERT_GT(rows->Model().rowCount(), row);
    pick(rows, "CURSO", [&](TLookupDialog& d) {
        EXPECT_EQ(d.objectName(), "wwDBLookupComboDlgNivCurCur2");
        EXPECT_LT(ListRow(d, level, ""), 0);
        d.Lista->selectRow(ListRow(d, level, course));
        d.accept();
    });
    teacherRows.GotoRecNo(static_cast<uint32_t>(rows->Model().RecNoOfRow(row)));
    EXPECT_EQ(FieldText(teacherRows, "NIVEL") + "/" + FieldText(teacherRows, "CURSO"), both);
    const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(FieldInteger(teacherRows, "ID"))];
    EXPECT_EQ(std::string(TextOf(r.NIVEL)) + "/" + std::string(TextOf(r.CURSO)), both);
}

TEST_F(EditToolsUiTest, TheFilterDialogFiltersTheLinesAndHidesTheComboPanel)
{
    zw::testing::MessageBoxes notices;
    Lines().First();
    const std::string group = FieldText(Lines(), "GRUP");
    const int all = Grid()->Model().rowCount();
    Grid()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(main->Commands().Action("MFiltro")->isEnabled());
    WithModal<TFilterDialogAsig>([&] { main->Commands().Run("MFiltroClick"); },
                                 [&](TFilterDialogAsig& d) {
                                     d.SelectField("GRUP");
                                     d.RBExacta->setChecked(true);
                                     // As typed (QTest types ASCII only).
                                     const QString typed = QString::fromStdString(Cp1252ToUtf8(group));
                                     d.EditValor->setText(typed);
                                     emit d.EditValor->textEdited(typed);
                                     d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                 });
    QApplication::processEvents();
    EXPECT_EQ(notices.texts, (std::vector<std::string>{"Filtro activado"}));
    EXPECT_FALSE(frame->Draw3D8->isVisible());
    EXPECT_TRUE(frame->DBGridAsigIButton->isEnabled());
    const int shown = Grid()->Model().rowCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, all);
    const int column = Grid()->Model().ColumnOfField("GRUP");
    for (int r = 0; r < shown; ++r)
        EXPECT_EQ(Grid()->Model().data(Grid()->Model().index(r, column)).toString().toStdString(),
                  Cp1252ToUtf8(group));

    // "Otra búsqueda" empties it: the lines and the panel come back.
    WithModal<TFilterDialogAsig>([&] { QTest::mouseClick(frame->DBGridAsigIButton, Qt::LeftButton); },
                                 [&](TFilterDialogAsig& d) {
                                     d.BOtraBusqueda->click();
                                     d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                 });
    QApplication::processEvents();
    EXPECT_EQ(notices.texts.back(), "Filtro desactivado");
    EXPECT_TRUE(frame->Draw3D8->isVisible());
    EXPECT_EQ(Grid()->Model().rowCount(), all);
}

TEST_F(EditToolsUiTest, EveryEditKeyRunsItsCommandInTheActiveMainWindow)
{
    zw::testing::MessageBoxes answers(QMessageBox::Yes);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    Grid()->setFocus();
    QApplication::processEvents();
    const int rows = Grid()->Model().rowCount();
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : Grid(), key, mods);
        QApplication::processEvents();
    };
    // Counts the runs of each command of the main window's edit menu.
    std::map<std::string, int> runs;
    for (const char* entry : {"MCortar", "MCopiar", "MPegar", "MBorrar", "MInsertar", "MDuplicarLinea",
                              "MSuprimirLinea", "MRecuperarLinea", "MFiltro", "MBuscar"}) {
        QAction* a = main->Commands().Action(entry);
        ASSERT_NE(a, nullptr) << entry;
        QObject::connect(a, &QAction::triggered, [&runs, entry] { ++runs[entry]; });
    }

    ASSERT_TRUE(main->Commands().Action("MFiltro")->isEnabled());
    WithModal<TFilterDialogAsig>([&] { press(Qt::Key_F); }, [](TFilterDialogAsig& d) { d.reject(); });
    EXPECT_EQ(runs["MFiltro"], 1);
    ASSERT_EQ(Grid()->Model().rowCount(), rows);
    // The dialog gone, the main window is the active one again.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));

    ClickRow(2, Qt::ControlModifier);
    press(Qt::Key_C);   // copy: paste follows
    EXPECT_EQ(runs["MCopiar"], 1);
    EXPECT_TRUE(main->Commands().Action("MPegar")->isEnabled());
    press(Qt::Key_V);
    EXPECT_EQ(runs["MPegar"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows + 1);
    ClickRow(4, Qt::NoModifier);   // the copied row leaves the selection
    ClickRow(4, Qt::ControlModifier);
    press(Qt::Key_X);
    EXPECT_EQ(runs["MCortar"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows);
    ClickRow(4, Qt::ControlModifier);
    press(Qt::Key_Delete);
    EXPECT_EQ(runs["MBorrar"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows - 1);
    ClickRow(1, Qt::NoModifier);
    press(Qt::Key_D);
    EXPECT_EQ(runs["MDuplicarLinea"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows);
    press(Qt::Key_S);
    EXPECT_EQ(runs["MSuprimirLinea"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows - 1);
    press(Qt::Key_R);
    EXPECT_EQ(runs["MRecuperarLinea"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows);
    press(Qt::Key_U);
    EXPECT_EQ(runs["MBuscar"], 1);
    ASSERT_NE(frame->EditTools().FindWindow(), nullptr);
    EXPECT_TRUE(frame->EditTools().FindWindow()->isVisible());
    frame->EditTools().FindWindow()->hide();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    Grid()->setFocus();
    press(Qt::Key_Insert, Qt::NoModifier);
    EXPECT_EQ(runs["MInsertar"], 1);
    EXPECT_EQ(Grid()->Model().rowCount(), rows + 1);
    // The pop-up shows the keys without owning them.
    QAction* popupCopy = frame->PopupItems[static_cast<size_t>(EditCommand::Copy)];
    EXPECT_EQ(popupCopy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
}

TEST_F(EditToolsUiTest, AnInsertedLineShowsWhereItWasInsertedBesideTheLineItCameBefore)
{
    const int rows = Grid()->Model().rowCount();
    const int asig = Grid()->Model().ColumnOfField("ASIG");
    const int number = Grid()->Model().ColumnOfField("N");
    auto cell = [this](int row, int column) { return Grid()->Model().index(row, column).data().toString(); };
    for (const int at : {0, 5}) {
        SCOPED_TRACE(at);
        ClickRow(at, Qt::NoModifier);
        const QString subject = cell(at, asig), n = cell(at, number);
        const int64_t before = Grid()->Model().RecNoOfRow(at);
        ASSERT_TRUE(main->Commands().Run("MInsertarClick"));
        QApplication::processEvents();
        EXPECT_EQ(Grid()->Model().rowCount(), rows + 1);
        // The new line stands at the row, empty, with the row's number; the
        // line it came before follows unchanged.
        EXPECT_EQ(Grid()->currentIndex().row(), at);
        EXPECT_EQ(Grid()->Model().RecNoOfRow(at), -1);
        EXPECT_EQ(cell(at, number), n);
        EXPECT_EQ(Grid()->Model().RecNoOfRow(at + 1), before);
        EXPECT_EQ(cell(at + 1, asig), subject);
        EXPECT_NE(cell(at + 1, number), n);
        Grid()->Cursor().Cancel();
        QApplication::processEvents();
        EXPECT_EQ(Grid()->Model().rowCount(), rows);
    }
}

TEST_F(EditToolsUiTest, DuplicateLineOfTheEditMenuDuplicatesTheLine)
{
    const int rows = Grid()->Model().rowCount();
    ClickRow(3, Qt::NoModifier);
    QAction* duplicate = main->Commands().Action("MDuplicarLinea");
    ASSERT_TRUE(duplicate->isEnabled());
    duplicate->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Grid()->Model().rowCount(), rows + 1);

    // While a solution frame is the active one the entry could do nothing:
    // it is off, and on again back in the data frame.
    main->OpenSolutionFrame();
    main->FrameActivated(main->MarcoSoluc);
    QApplication::processEvents();
    EXPECT_FALSE(duplicate->isEnabled());
    EXPECT_FALSE(main->Commands().Action("MCopiar")->isEnabled());
    main->FrameActivated(frame);
    EXPECT_TRUE(duplicate->isEnabled());
}

// A command's key pressed over an open cell editor never erases what was
// typed: with the command on, the text goes into its cell and the command
// acts ("Buscar" opens, "Duplicar línea" duplicates); with it off, the key
// does nothing and the text stays in the editor. On the X server, where the
// editor's own keys are those of this desktop.
TEST_F(EditToolsUiTest, ACommandKeyOverAnOpenEditorKeepsWhatWasTyped)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    auto line = [this](int row) {
        return program->model.SubjectAssignments[static_cast<size_t>(
            LeadingNumber(Lines().ValueAt(static_cast<uint32_t>(Grid()->Model().RecNoOfRow(row)),
                                          Lines().FieldByName("ID").Index())))];
    };
    // The key goes to the editor once it has the focus.
    const auto focused = [](QWidget* editor) {
        editor->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000);
    };

    // Ctrl+D, "Duplicar línea", over a count typed into a line.
    const int rows = Grid()->Model().rowCount();
    QLineEdit* editor = EditCell(Grid(), 4, "NALUM", QStringLiteral("17"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(main->Commands().Action("MDuplicarLinea")->isEnabled());
    ASSERT_TRUE(focused(editor));
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Grid()->Model().rowCount(), rows + 1);
    EXPECT_EQ(line(4).NALUM, 17);

    // Off on the subject names: Ctrl+D does nothing, the text stays.
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::NomAsg));
    QApplication::processEvents();
    ASSERT_FALSE(main->Commands().Action("MDuplicarLinea")->isEnabled());
    editor = EditCell(frame->DBGridNomAsg, 1, "NOMBRE", QStringLiteral("Algebra"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(focused(editor));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("Algebra"));
    QTest::keyClick(editor, Qt::Key_Escape);

    // Ctrl+U, "Buscar", over a room typed into a line's first room (last:
    // the find window takes the activation).
    frame->PageControl->setCurrentWidget(frame->Page(DataPage::Asig));
    QApplication::processEvents();
    const std::string room(TextOf(program->model.Rooms[0].ABREV));
    int row = 6;
    while (row < Grid()->Model().rowCount() && TextOf(line(row).AULA[0]) == room)
        ++row;
    editor = EditCell(Grid(), row, "AULA0", QString::fromStdString(Cp1252ToUtf8(room)));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(focused(editor));
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_NE(frame->EditTools().FindWindow(), nullptr);
    EXPECT_TRUE(frame->EditTools().FindWindow()->isVisible());
    EXPECT_EQ(CellText(Grid(), row, "AULA0").toStdString(), Cp1252ToUtf8(room));
    EXPECT_EQ(TextOf(line(row).AULA[0]), room);
}

// Letters typed into a filter box go into that box, or nowhere: a change of
// the box that finds a line in error (the filter bar gone, the error list
// open) never passes the next keys on to the grid's cells. On the X server,
// where the focus moves as on a desktop.
TEST_F(EditToolsUiTest, LettersTypedIntoAFilterBoxNeverReachTheGrid)
{
    zw::testing::MessageBoxes answers(QMessageBox::No);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    const auto type = [this](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(main.get()), static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    };
    // A line in error: a type no line may have.
    QLineEdit* editor = EditCell(Grid(), 0, "TIPO", QStringLiteral("T"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000));
    type(Qt::Key_Return);
    type(Qt::Key_Down);
    const auto lines = program->model.SubjectAssignments;
    const int rows = Grid()->Model().rowCount();

    QLineEdit* box = frame->CBAsigFiltro->lineEdit();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == frame->CBAsigFiltro; }, 5000));
    for (const int key : {Qt::Key_B, Qt::Key_I, Qt::Key_G, Qt::Key_Return})
        type(key);
    EXPECT_EQ(Grid()->indexWidget(Grid()->currentIndex()), nullptr);   // no cell editor open
    EXPECT_EQ(Grid()->Model().rowCount(), rows);
    EXPECT_TRUE(program->model.SubjectAssignments == lines);
    // The finding is what the user sees; the focus is where keys do nothing.
    EXPECT_TRUE(frame->gridErrores->isVisible());
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused != Grid() && !Grid()->isAncestorOf(focused));
}

} // namespace
} // namespace zw::test
