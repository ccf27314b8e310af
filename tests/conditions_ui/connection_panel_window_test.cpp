// The connection distribution panel docked beside the real data frame's
// connection page over the example school, driven offscreen: it follows the
// connections table's row (a flexible connection with its rearrangement
// buttons and "Flexible" beside the lines, an ordinary one without), a
// click on a placed cell gives its day and hour while its drag is refused
// in the status line, and the rebuild asks before unplacing: No changes
// nothing, Yes leaves the connection's sessions unplaced and its lines
// numbered again; a colour chosen reaches the row, the samples and the
// connection, a cancelled one nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>

#include "dataentry/connection_panel.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/form_distri_conex.h"
#include "generation/run.h"
#include "school_window.h"
#include "shell/message_boxes.h"
#include "shell/ui/cp1252_text.h"
#include "tables/copy_common.h"

namespace zw::test {
namespace {

struct ConnectionPanelWindowTest : SchoolWindowTest {
    TFormDistriConex* Panel() { return qobject_cast<TFormDistriConex*>(main->FormDistriConex.data()); }
    // The first connection of the example school of that kind with a grid.
    int32_t FirstConnection(bool flexible)
    {
        for (int32_t c = 1; c < 1000 && static_cast<size_t>(c) < m().Connections.size(); ++c) {
            const Connection& k = m().Connections[static_cast<size_t>(c)];
            if ((k.kind != 0) == flexible && !k.grid.empty() && k.rows > 0)
                return c;
        }
        return kNone;
    }
    // Moves the connections table to the row of connection `n`, as the
    // page's navigator does.
    bool ShowConnection(int32_t n)
    {
        dbf::Cursor& conex = dm().TablaConex;
        for (uint32_t rec : RowSnapshot(conex))
            if (conex.GotoRecNo(rec) && ConnectionNumberOf(FieldText(conex, "ABREV")) == n) {
                frame->Core().DataChanged({DataSource::Conex, DataChangeKind::Moved});
                QApplication::processEvents();
                return true;
            }
        return false;
    }
    QPoint CellPoint(int gridRow, int gridColumn)
    {
        ConnectionGridView* g = Panel()->DGConex;
        return {g->ColumnLeft(gridColumn) + g->ColumnWidth(gridColumn) / 2,
                g->RowTop(gridRow) + g->RowHeight(gridRow) / 2};
    }
    // The grid position of the first placed cell of connection `n`.
    std::pair<int, int> PlacedCell(int32_t n)
    {
        const Connection& k = m().Connections[static_cast<size_t>(n)];
        for (int row = 0; row < k.rows; ++row)
            for (int col = 0; col < Panel()->Logic().UsedColumns(); ++col)
                if (const ConnectionCell* c = ConnectionCellAt(m(), n, row, col);
                    c && c->assignment != kNone && c->placedCell >= 0)
                    return {row + 2, col + 1};
        return {-1, -1};
    }
    // The connection page on the example school's first flexible connection
    // (the school generated first when asked), the panel docked beside it;
    // null when any step fails.
    int32_t flexible = kNone;
    TFormDistriConex* OpenFlexible(bool generated)
    {
        if (generated && GenerateUnattended(m(), 11) != 1)
            return nullptr;
        flexible = FirstConnection(true);
        if (flexible == kNone)
            return nullptr;
        Page(DataPage::Conex);
        return ShowConnection(flexible) ? Panel() : nullptr;
    }
    int PlacedSessions(int32_t n)
    {
        int placed = 0;
        for (int32_t i = 0; i <= m().LastSession; ++i)
            placed += m().Sessions[static_cast<size_t>(i)].NCONFLEX == n && m().Sessions[static_cast<size_t>(i)].cell >= 0;
        return placed;
    }
};

TEST_F(ConnectionPanelWindowTest, ThePanelFollowsTheConnectionsRowAndShowsAFlexibleOnesRearrangements)
{
    TFormDistriConex* panel = OpenFlexible(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Shown(panel));
    EXPECT_EQ(panel->Logic().CurrentConnection(), flexible);
    EXPECT_EQ(frame->LFlex->text(), QString("Flexible"));
    for (QWidget* w : std::initializer_list<QWidget*>{panel->BOtra, panel->BOtra2, panel->CBFijarConex, panel->Draw3D8,
                                                      panel->ScrollConex})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // The grid's rows and columns, one empty column more to drop on.
    const Connection& k = m().Connections[static_cast<size_t>(flexible)];
    EXPECT_EQ(panel->Logic().GridRows(), k.rows + 2);
    EXPECT_EQ(panel->Logic().GridColumns(), panel->Logic().UsedColumns() + 2);
    EXPECT_EQ(panel->DGConex->size(), panel->DGConex->sizeHint());
    EXPECT_EQ(panel->CBFijarConex->isChecked(), k.kind == 2);

    // Fixing reaches the connection and the box follows it back.
    QTest::mouseClick(panel->CBFijarConex, Qt::LeftButton);
    EXPECT_EQ(m().Connections[static_cast<size_t>(flexible)].kind, panel->CBFijarConex->isChecked() ? 2 : 1);
    QTest::mouseClick(panel->CBFijarConex, Qt::LeftButton);

    // A press on a grid row selects its connection row; rows 0 and 1 the first.
    for (const auto& [gridRow, row] : {std::pair{0, 0}, {1, 0}, {k.rows + 1, k.rows - 1}}) {
        QTest::mouseClick(panel->DGConex, Qt::LeftButton, {}, CellPoint(gridRow, 0));
        EXPECT_EQ(panel->Logic().SelectedRow(), row) << gridRow;
    }

    const int32_t ordinary = FirstConnection(false);
    if (ordinary != kNone) {
        ASSERT_TRUE(ShowConnection(ordinary));
        EXPECT_EQ(panel->Logic().CurrentConnection(), ordinary);
        EXPECT_TRUE(frame->LFlex->text().isEmpty());
        EXPECT_TRUE(panel->BOtra->isHidden());
        EXPECT_TRUE(panel->BOtra2->isHidden());
        EXPECT_TRUE(panel->CBFijarConex->isHidden());
    }
    // Another page takes the panel away.
    Page(DataPage::Profes);
    EXPECT_FALSE(Shown(panel) && panel->isVisible());
}

TEST_F(ConnectionPanelWindowTest, APlacedCellGivesItsDayAndHourAndItsDragIsRefused)
{
    TFormDistriConex* panel = OpenFlexible(true);
    ASSERT_NE(panel, nullptr);
    const auto [row, column] = PlacedCell(flexible);
    ASSERT_GE(row, 2);

    const std::vector<ConnectionCell> grid = m().Connections[static_cast<size_t>(flexible)].grid;
    QTest::mouseClick(panel->DGConex, Qt::LeftButton, {}, CellPoint(row, column));
    EXPECT_TRUE(panel->LDiaHora->text().startsWith(QString::fromUtf8("Día: "))) << panel->LDiaHora->text().toStdString();
    EXPECT_TRUE(panel->LDiaHora->text().contains(", Hora: "));
    EXPECT_EQ(panel->LDiaHora->text(), FromCp1252(panel->Logic().PlacementLabel(row, column)));
    // The heading row has no placement.
    QTest::mouseClick(panel->DGConex, Qt::LeftButton, {}, CellPoint(0, column));
    EXPECT_TRUE(panel->LDiaHora->text().isEmpty());

    // Dragged to the free column: refused, said, and nothing moved.
    main->statusBar()->clearMessage();
    QTest::mousePress(panel->DGConex, Qt::LeftButton, {}, CellPoint(row, column));
    QTest::mouseRelease(panel->DGConex, Qt::LeftButton, {}, CellPoint(row, panel->Logic().GridColumns() - 1));
    QApplication::processEvents();
    EXPECT_FALSE(main->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(m().Connections[static_cast<size_t>(flexible)].grid, grid);
}

TEST_F(ConnectionPanelWindowTest, TheRebuildAsksFirstAndYesUnplacesTheConnectionsSessions)
{
    TFormDistriConex* panel = OpenFlexible(true);
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(PlacedSessions(flexible), 0);

    const std::vector<Session> sessions(m().Sessions.begin(), m().Sessions.begin() + m().LastSession + 1);
    const Connection connection = m().Connections[static_cast<size_t>(flexible)];
    {
        zw::testing::MessageBoxes answers(QMessageBox::No);
        QTest::mouseClick(panel->BActDistribSes, Qt::LeftButton);
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("Hay sesiones colocadas"), std::string::npos);
    }
    EXPECT_EQ(std::vector<Session>(m().Sessions.begin(), m().Sessions.begin() + m().LastSession + 1), sessions);
    EXPECT_EQ(m().Connections[static_cast<size_t>(flexible)], connection);

    {
        zw::testing::MessageBoxes answers(QMessageBox::Yes);
        QTest::mouseClick(panel->BActDistribSes, Qt::LeftButton);
        EXPECT_EQ(answers.texts.size(), 1u);
    }
    EXPECT_EQ(PlacedSessions(flexible), 0);
    EXPECT_EQ(m().ConnectionToRebuild, kNone);
    EXPECT_EQ(frame->LFlex->text(), QString("Flexible"));
    EXPECT_EQ(panel->DGConex->size(), panel->DGConex->sizeHint());
    // The connection's lines, numbered from 1.
    dbf::Cursor& lines = dm().TablaAsigEstruct;
    int32_t expected = 1;
    for (uint32_t rec : RowSnapshot(lines)) {
        ASSERT_TRUE(lines.GotoRecNo(rec));
        EXPECT_EQ(FieldInteger(lines, "N"), expected++);
    }
    EXPECT_GT(expected, 1);
}

TEST_F(ConnectionPanelWindowTest, AChosenColourReachesTheRowTheSamplesAndTheConnectionAndCancelNothing)
{
    TFormDistriConex* panel = OpenFlexible(false);
    ASSERT_NE(panel, nullptr);
    dbf::Cursor& conex = dm().TablaConex;
    const Connection& k = m().Connections[static_cast<size_t>(flexible)];

    // Cancel: neither the row nor the connection changes.
    const std::string background = FieldText(conex, "COLORFONDO");
    const Connection before = k;
    panel->runPicker = [](TFormColor&) { return 0; };
    QTest::mouseClick(panel->BColorConex, Qt::LeftButton);
    EXPECT_EQ(FieldText(conex, "COLORFONDO"), background);
    EXPECT_EQ(k.backgroundColour, before.backgroundColour);
    EXPECT_EQ(k.fillStyle, before.fillStyle);

    panel->runPicker = [](TFormColor& picker) {
        picker.FormActivate();
        EXPECT_EQ(picker.windowTitle(), QString::fromUtf8("Color de la conexión en el horario"));
        picker.ComboBoxEstilo->setCurrentIndex(6);
        picker.fcColorListFondo->setCurrentRow(6);
        picker.fcColorListFondoDblClick();
        picker.fcColorListLetra->setCurrentRow(0);
        picker.fcColorListLetraDblClick();
        return 1;
    };
    QTest::mouseClick(panel->BColorConex, Qt::LeftButton);
    EXPECT_EQ(FieldText(conex, "COLORFONDO"), "65280");
    EXPECT_EQ(FieldText(conex, "COLORFUENT"), "16777215");
    EXPECT_EQ(FieldInteger(conex, "ESTILOFOND"), 6);
    EXPECT_EQ(k.backgroundColour, 0x00FF00);
    EXPECT_EQ(k.fillStyle, 6);
    EXPECT_EQ(k.fontColour, 0xFFFFFF);
    EXPECT_EQ(panel->ShapeMuestraConex->BrushColour(), 0x00FF00);
    EXPECT_EQ(panel->ShapeMuestraConex->Style(), 6);
    EXPECT_EQ(panel->ShapeMuestraSolidoConex->Style(), 0);
    EXPECT_EQ(panel->ShapeMuestraSolidoConex->TextColour(), 0xFFFFFF);
}

} // namespace
} // namespace zw::test
