// The look-up lists of the data grids' cells as a user drives them on a
// desktop (on an X server with a window manager the list really takes the
// focus from the cell's editor): the value chosen reaches the row whatever
// became of the editor meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/lookup_dialog.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/data_page.h"
#include "dataentry_ui/grid_cells.h"
#include "program_window.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

enum class Trigger { F4, Button };

// How the list is opened, and whether the editor is dropped while the list
// is open (the rows rebuilt under it, say).
struct LookupWay {
    Trigger trigger;
    bool editorDropped;
};

struct GridLookupTest : ProgramWindowTest, ::testing::WithParamInterface<LookupWay> {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        frame = StartWithExampleSchool();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
    }
};

struct LookupCase {
    DataPage page;
    DataGrid grid;
    const char* field;
};

const LookupCase kLookups[] = {
    // Level and course, subject, group, teacher and room, on every grid
    // that offers them.
    {DataPage::NomAsg, DataGrid::NomAsg, "DENIVEL"},
    {DataPage::NomAsg, DataGrid::NomAsg, "DECURSO"},
    {DataPage::Profes, DataGrid::AsigProf, "ASIG"},
    {DataPage::Profes, DataGrid::AsigProf, "GRUP"},
    {DataPage::Profes, DataGrid::AsigProf, "AULA0"},
    {DataPage::Grupos, DataGrid::AsigGrup, "PROF"},
    {DataPage::Grupos, DataGrid::AsigGrup, "AULA0"},
    {DataPage::Aulas, DataGrid::AsigAula, "GRUP"},
    {DataPage::Aulas, DataGrid::AsigAula, "ASIG"},
    {DataPage::Depart, DataGrid::AsigDepart, "ASIG"},
    {DataPage::Depart, DataGrid::AsigDepart, "PR1"},
    {DataPage::Asig, DataGrid::Asig, "AULA0"},
    {DataPage::Asig, DataGrid::Asig, "PROF"},
    {DataPage::AsigProf, DataGrid::AsigDeProf, "ASIG"},
    {DataPage::AsigProf, DataGrid::AsigDeProf, "NIVEL"},
    {DataPage::AsigProf, DataGrid::AsigDeProf, "PR2"},
    {DataPage::Conex, DataGrid::Conex, "GRUP"},
    {DataPage::Conex, DataGrid::Conex, "PROF"},
};

// On every grid, by F4 and by the editor's button: the list opens, takes
// the focus from the editor as a modal window does on a desktop, and the
// value chosen is what the row holds once the cell is left, the editor
// kept or not.
TEST_P(GridLookupTest, TheValueChosenReachesTheRow)
{
    const auto [trigger, editorDropped] = GetParam();
    zw::testing::MessageBoxes boxes; // whatever the rows' handlers say
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(std::string(GridInfo(c.grid).name) + "." + c.field);
        // The main window is the active one again (the offscreen platform
        // gives the activation back to no window when a dialog closes).
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
        ShowDataPage(*frame, c.page);
        DataGridView* grid = frame->Grid(c.grid);
        ASSERT_NE(grid, nullptr);
        const int column = grid->Model().ColumnOfField(c.field);
        ASSERT_GE(column, 0);
        ASSERT_FALSE(grid->isColumnHidden(column));
        const int row = std::min(1, grid->Model().rowCount() - 1);
        ASSERT_GE(row, 0);
        const int64_t rec = grid->Model().RecNoOfRow(row);
        const QString before = RecordText(grid, rec, c.field);

        const QModelIndex at = grid->Model().index(row, column);
        grid->setFocus();
        grid->setCurrentIndex(at);
        grid->edit(at);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor && editor->hasFocus(); }, zw::testing::kWindowWait));
        // A field that takes only listed values is not typed into (and its
        // list fills the row itself, as the level and course lists do).
        const bool typed = !editor->isReadOnly();
        if (typed)
            QTest::keyClicks(editor, "A");

        QString chosen;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                auto* d = qobject_cast<TLookupDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                // The list takes the focus (on a desktop, once the window
                // manager makes it the active window).
                EXPECT_TRUE(QTest::qWaitForWindowActive(d, zw::testing::kWindowWait));
                QApplication::processEvents();
                // A row whose value is not the cell's, the last one.
                for (int r = d->Lista->rowCount() - 1; r >= 0 && chosen.isEmpty(); --r) {
                    d->Lista->selectRow(r);
                    if (d->Chosen() != before)
                        chosen = d->Chosen();
                }
                answered = true;
                if (editorDropped)
                    grid->CommitEditor();
                d->accept();
            });
        });
        if (trigger == Trigger::F4) {
            QTest::keyClick(editor, Qt::Key_F4);
        } else {
            QAction* button = editor->findChild<QAction*>("LookupButton");
            ASSERT_NE(button, nullptr);
            button->trigger();
        }
        ASSERT_TRUE(answered);
        ASSERT_FALSE(chosen.isEmpty());
        // An editor left alone is still open, with the value chosen; what
        // was typed before was not written meanwhile.
        if (!editorDropped) {
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->text(), chosen);
            if (typed) {
                EXPECT_EQ(RecordText(grid, rec, c.field), before);
            }
        }
        // The cell is left as a user leaves it.
        grid->CommitEditor();
        QApplication::processEvents();
        EXPECT_EQ(RecordText(grid, rec, c.field), chosen);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, GridLookupTest,
                         ::testing::Values(LookupWay{Trigger::F4, false}, LookupWay{Trigger::Button, false},
                                           LookupWay{Trigger::F4, true}),
                         [](const auto& info) {
                             return std::string(info.param.trigger == Trigger::F4 ? "F4" : "Button") +
                                    (info.param.editorDropped ? "EditorDropped" : "");
                         });

struct LookupListTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        frame = StartWithExampleSchool();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 5000));
    }
    // The editor of `field` in row 1 of the grid of `page`, with the focus.
    QLineEdit* OpenEditor(DataPage page, DataGrid g, const char* field, DataGridView*& grid)
    {
        ShowDataPage(*frame, page);
        grid = frame->Grid(g);
        if (!grid || grid->Model().rowCount() < 2)
            return nullptr;
        const QModelIndex at = grid->Model().index(1, grid->Model().ColumnOfField(field));
        grid->setFocus();
        grid->setCurrentIndex(at);
        grid->edit(at);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
        if (!editor || !QTest::qWaitFor([&] { return editor && editor->hasFocus(); }, 5000))
            return nullptr;
        return editor;
    }
};

// The rows rebuilt while the list is open (the editor gone with them): the
// value chosen reaches its line; a line that left the grid meanwhile gets
// nothing, and the user is told.
TEST_F(LookupListTest, AValueChosenWhileTheRowsWereRebuiltReachesItsLineOrIsTold)
{
    for (const bool lineLeaves : {false, true}) {
        SCOPED_TRACE(lineLeaves ? "the line left the grid" : "the rows rebuilt");
        zw::testing::MessageBoxes boxes;
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 5000));
        DataGridView* grid = nullptr;
        QLineEdit* editor = OpenEditor(DataPage::Profes, DataGrid::AsigProf, "ASIG", grid);
        ASSERT_NE(editor, nullptr);
        const int64_t rec = grid->Model().RecNoOfRow(1);
        const QString before = RecordText(grid, rec, "ASIG");
        const QString teacher = RecordText(grid, rec, "PROF");
        QString chosen, otherTeacher;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                auto* d = qobject_cast<TLookupDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(d, 5000));
                for (int r = d->Lista->rowCount() - 1; r >= 0 && chosen.isEmpty(); --r) {
                    d->Lista->selectRow(r);
                    if (d->Chosen() != before)
                        chosen = d->Chosen();
                }
                grid->CommitEditor();
                if (lineLeaves) {
                    // Given to another teacher, the line is no longer one of
                    // this teacher's rows.
                    for (int32_t t = 0; t < program->model.Teachers.Count && otherTeacher.isEmpty(); ++t) {
                        const QString abbreviation = QString::fromStdString(
                            Cp1252ToUtf8(TextOf(program->model.Teachers[static_cast<size_t>(t)].ABREV)));
                        if (!abbreviation.isEmpty() && abbreviation != teacher)
                            otherTeacher = abbreviation;
                    }
                    const QModelIndex prof = grid->Model().index(1, grid->Model().ColumnOfField("PROF"));
                    ASSERT_EQ(grid->Model().RecNoOfRow(1), rec);
                    ASSERT_TRUE(grid->Model().setData(prof, otherTeacher));
                } else {
                    grid->Cursor().Refresh();
                }
                d->accept();
            });
        });
        QTest::keyClick(editor, Qt::Key_F4);
        ASSERT_FALSE(chosen.isEmpty());
        QApplication::processEvents();
        if (!lineLeaves) {
            EXPECT_EQ(RecordText(grid, rec, "ASIG"), chosen);
            EXPECT_EQ(boxes.texts, std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(RecordText(grid, rec, "PROF"), otherTeacher);
        EXPECT_EQ(RecordText(grid, rec, "ASIG"), before);
        EXPECT_EQ(std::count_if(boxes.texts.begin(), boxes.texts.end(),
                                [](const std::string& t) { return t.find("no se ha puesto") != std::string::npos; }),
                  1);
    }
}

// A level or course cell takes only a value of its list: the letters typed
// open the list and reach its search box, the first one with them; Up and
// Down in the search box move through the rows it leaves, over those it
// hides.
TEST_F(LookupListTest, LettersTypedIntoAListOnlyCellReachTheSearchBox)
{
    zw::testing::MessageBoxes boxes;
    DataGridView* grid = nullptr;
    QPointer<QLineEdit> editor = OpenEditor(DataPage::NomAsg, DataGrid::NomAsg, "DENIVEL", grid);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isReadOnly());
    QString search;
    int firstRow = -1, afterDown = -1, afterUp = -1, narrowedDown = -1, narrowedUp = -1;
    std::vector<int> narrowed;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        zw::testing::ActOnModal([&] {
            auto* d = qobject_cast<TLookupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Letters that still reach the cell while the list opens.
            if (editor)
                QTest::keyClicks(editor, "SO");
            EXPECT_TRUE(QTest::qWaitForWindowActive(d, 5000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->EditBuscar->hasFocus(); }, 5000));
            search = d->EditBuscar->text();
            d->EditBuscar->clear();
            firstRow = d->Lista->currentRow();
            QTest::keyClick(d->EditBuscar, Qt::Key_Down);
            afterDown = d->Lista->currentRow();
            QTest::keyClick(d->EditBuscar, Qt::Key_Up);
            afterUp = d->Lista->currentRow();

            // A search that hides a row between the first two it shows: Down
            // and Up step over it.
            const auto shownRows = [&] {
                std::vector<int> shown;
                for (int r = 0; r < d->Lista->rowCount(); ++r)
                    if (!d->Lista->isRowHidden(r))
                        shown.push_back(r);
                return shown;
            };
            std::vector<QString> candidates;
            for (int r = 0; r < d->Lista->rowCount(); ++r)
                for (int c = 0; c < d->Lista->columnCount(); ++c)
                    if (const QTableWidgetItem* item = d->Lista->item(r, c))
                        for (const QChar ch : item->text().trimmed())
                            if (std::find(candidates.begin(), candidates.end(), QString(ch)) == candidates.end())
                                candidates.push_back(QString(ch));
            for (const QString& text : candidates) {
                d->EditBuscar->setText(text);
                const std::vector<int> shown = shownRows();
                if (shown.size() >= 2 && shown[1] > shown[0] + 1) {
                    narrowed = shown;
                    break;
                }
            }
            if (narrowed.size() >= 2) {
                d->Lista->selectRow(narrowed[0]);
                QTest::keyClick(d->EditBuscar, Qt::Key_Down);
                narrowedDown = d->Lista->currentRow();
                QTest::keyClick(d->EditBuscar, Qt::Key_Up);
                narrowedUp = d->Lista->currentRow();
            }
            ran = true;
            d->reject();
        });
    });
    QTest::keyClick(editor, 'E');
    ASSERT_TRUE(ran);
    EXPECT_EQ(search, "ESO");
    ASSERT_GE(firstRow, 0);
    EXPECT_GT(afterDown, firstRow);
    EXPECT_EQ(afterUp, firstRow);
    ASSERT_GE(narrowed.size(), 2u) << "no search of the list hides a row between two it shows";
    EXPECT_EQ(narrowedDown, narrowed[1]);
    EXPECT_EQ(narrowedUp, narrowed[0]);
}

} // namespace
} // namespace zw::test
