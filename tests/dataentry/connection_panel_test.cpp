// The connection distribution panel without its window: the placement
// label, the drawing of a few cells, dragging with its refusals, the level
// rearrangement of a row (its pairs, the seen layouts, a connection of more
// than ten rows), and the rebuild with its question, on hand-made grids and
// on the example school's flexible connection.

#include <gtest/gtest.h>

#include "dataentry/connection_panel.h"
#include "dataentry_fixture.h"
#include "generation/run.h"
#include "model/connections.h"
#include "model/data_file.h"
#include "model/school_builder.h"

namespace zw::test {
namespace {

class PanelHost : public Host {
public:
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        keys.emplace_back(key);
        return Host::Translate(key, utf8Default);
    }
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        questions.emplace_back(text);
        return answer;
    }
    void ShowStatus(std::string_view text) override { status.emplace_back(text); }
    std::vector<std::string> keys, questions, status;
    int answer = IDYES;
};

constexpr int32_t kConn = 7;

// Connection 7 of hand-made lines, its grid written cell by cell.
struct PanelTest : ::testing::Test {
    Model m;
    std::unique_ptr<SchoolBuilder> b;
    GenerationRun run;
    PanelHost host;
    std::unique_ptr<ConnectionDistribution> panel;

    void SetUp() override
    {
        b = std::make_unique<SchoolBuilder>(m);
        m.host = &host;
        panel = std::make_unique<ConnectionDistribution>(m, run);
    }
    // A line of its own subject, group, teacher and room (each new unless
    // given).
    int32_t Line(const char* subject, int32_t teacher = -1, int16_t level = static_cast<int16_t>(kNone))
    {
        const std::string n = std::to_string(m.SubjectAssignmentCount);
        const int32_t t = teacher >= 0 ? teacher : b->Teacher(("T" + n).c_str());
        const int32_t a = b->Assignment(subject, b->Group(("G" + n).c_str()), t, b->Room(("R" + n).c_str()));
        m.SubjectAssignments[a].NIVELCON = level;
        return a;
    }
    void Grid(int rows, int32_t kind = kFlexibleConnection)
    {
        Connection& c = m.Connections[kConn];
        c.kind = kind;
        c.rows = rows;
        c.columns = ConnectionColumns(m);
        c.grid.assign(static_cast<size_t>(rows + 1) * c.columns + 1, ConnectionCell{});
        for (ConnectionCell& cell : c.grid)
            InitConnectionCell(cell);
    }
    ConnectionCell& Cell(int row, int col) { return *ConnectionCellAt(m, kConn, row, col); }
    // Line `line` in a block of `pieces` columns from `col` of `row`.
    void Put(int row, int col, int32_t line, int pieces = 1, int16_t ncon = static_cast<int16_t>(kNone))
    {
        for (int p = 0; p < pieces; ++p) {
            ConnectionCell& c = Cell(row, col + p);
            c.assignment = line;
            c.piece = static_cast<int16_t>(p);
            c.pieces = static_cast<int16_t>(pieces);
            c.connection = ncon;
        }
        m.Connections[kConn].assignments.push_back(line);
    }
    std::vector<ConnectionCell> Cells() const { return m.Connections[kConn].grid; }
    std::vector<int32_t> RowLines(int row)
    {
        std::vector<int32_t> lines;
        for (int col = 0; col < panel->UsedColumns(); ++col)
            lines.push_back(Cell(row, col).assignment);
        return lines;
    }
};

TEST_F(PanelTest, ThePlacementLabelGivesTheDayAndTheHourOfTheCell)
{
    Grid(1);
    const int32_t a = Line("MAT"), c = Line("LEN");
    Put(0, 0, a);
    Put(0, 1, c);
    panel->SelectConnection(kConn);
    EXPECT_EQ(panel->PlacementLabel(2, 1), ""); // unplaced
    const int perDay = 2 * m.Periods;
    struct Case {
        int32_t cell;
        const char* label;
    };
    for (const Case& k : {Case{0, "Día: 1, Hora: 1.0"}, Case{1, "Día: 1, Hora: 1.5"},
                          Case{perDay + 3, "Día: 2, Hora: 2.5"}}) {
        Cell(0, 0).placedCell = k.cell;
        EXPECT_EQ(Cp1252ToUtf8(panel->PlacementLabel(2, 1)), k.label);
    }
    EXPECT_EQ(panel->PlacementLabel(1, 1), "");
    EXPECT_EQ(panel->PlacementLabel(2, 0), "");
    EXPECT_EQ(panel->PlacementLabel(2, 3), "");
}

TEST_F(PanelTest, TheGridIsDrawnFromTheConnectionsCells)
{
    Grid(2);
    const int32_t a = Line("MAT", -1, 3), c = Line("LEN");
    m.SubjectNames[m.SubjectAssignments[a].subjectName].COLORFONDO = 0x00AA00;
    m.SubjectNames[m.SubjectAssignments[a].subjectName].COLORFUENT = 0x0000BB;
    Put(0, 0, a, 2);
    Put(1, 1, c);
    Cell(2, 0).length = Cell(2, 1).length = 1;
    Cell(2, 2).length = 2;
    Cell(1, 1).placedCell = 4;
    panel->SelectConnection(kConn);
    EXPECT_EQ(panel->UsedColumns(), 2);
    EXPECT_EQ(panel->GridColumns(), 4); // the labels, two used columns, one to drop on
    EXPECT_EQ(panel->GridRows(), 4);
    EXPECT_EQ(panel->Look(0, 1, false), (ConnectionCellLook{kPanelGrey, kPanelWhite, " 1"}));
    EXPECT_EQ(panel->Look(0, 2, false), (ConnectionCellLook{kPanelWhite, kPanelGrey, " 2"}));
    EXPECT_EQ(panel->Look(1, 1, false), (ConnectionCellLook{kPanelWhite, kPanelBlack, "", true}));
    EXPECT_EQ(panel->Look(1, 3, false).background, kPanelBlack);
    // Row labels: the first assignment's level, else the row number; the
    // selected row of a flexible connection in red.
    EXPECT_EQ(panel->Look(2, 0, false), (ConnectionCellLook{kPanelWhite, kPanelRed, "3"}));
    EXPECT_EQ(panel->Look(3, 0, false), (ConnectionCellLook{kPanelGrey, kPanelWhite, "2"}));
    EXPECT_EQ(panel->Look(2, 1, false), (ConnectionCellLook{0x00AA00, 0x0000BB, "MA", true}));
    EXPECT_EQ(panel->Look(2, 1, true), (ConnectionCellLook{0x0000BB, 0x00AA00, "MA", true}));
    EXPECT_EQ(panel->Look(2, 2, false).runsOn, false);
    EXPECT_TRUE(panel->Look(3, 2, false).placed);
    EXPECT_EQ(panel->Look(3, 3, false), ConnectionCellLook{});

    // Without rows or columns the grid hides.
    Grid(0);
    panel->SelectConnection(kConn);
    EXPECT_FALSE(panel->GridVisible());
}

TEST_F(PanelTest, DraggingRefusesWhatDoesNotFitAndAppendsPastTheLastColumn)
{
    Grid(2);
    const int32_t shared = b->Teacher("ANA");
    const int32_t a = Line("MAT", shared), c = Line("LEN"), d = Line("FIS", shared), e = Line("QUI");
    Put(0, 0, a);
    Put(0, 1, c);
    Put(1, 0, e);
    Put(1, 2, d);
    panel->SelectConnection(kConn);
    const std::vector<ConnectionCell> before = Cells();

    // Onto a cell that is not empty, and onto the column of row 1's line of
    // the same teacher (rule b): refused, the grid as it was.
    ASSERT_TRUE(panel->Press(2, 0));
    EXPECT_EQ(panel->Release(1), PanelMove::Refused);
    ASSERT_TRUE(panel->Press(2, 0));
    EXPECT_EQ(panel->Release(2), PanelMove::Refused);
    EXPECT_EQ(host.status.size(), 2u);
    EXPECT_EQ(Cells(), before);
    // A placed cell is not picked up.
    Cell(0, 1).placedCell = 0;
    EXPECT_FALSE(panel->Press(2, 1));
    Cell(0, 1).placedCell = -1;
    // Past the last used column: appended at the first free one.
    ASSERT_TRUE(panel->Press(2, 0));
    EXPECT_EQ(panel->Release(9), PanelMove::Changed);
    EXPECT_EQ(Cell(0, 0).assignment, kNone);
    EXPECT_EQ(Cell(0, 3).assignment, a);
    EXPECT_EQ(panel->UsedColumns(), 4);
    // A release on the column it started from moves nothing.
    ASSERT_TRUE(panel->Press(2, 3));
    const std::vector<ConnectionCell> after = Cells();
    EXPECT_EQ(panel->Release(3), PanelMove::None);
    EXPECT_EQ(Cells(), after);
    // An ordinary connection drags nothing but selects the row.
    m.Connections[kConn].kind = kOrdinaryConnection;
    EXPECT_FALSE(panel->Press(3, 0));
    EXPECT_EQ(panel->SelectedRow(), 1);
    EXPECT_FALSE(panel->Press(0, 0));
    EXPECT_EQ(panel->SelectedRow(), 0);
}

TEST_F(PanelTest, ABlockMovesWholeAndAnOrdinaryConnectionsCellsMoveInEveryRow)
{
    Grid(3);
    const int32_t a = Line("MAT"), x = Line("REL"), y = Line("VAL"), z = Line("FIS");
    Put(0, 0, a, 2);
    Put(1, 0, x, 1, 12);
    Put(2, 0, y, 1, 12);
    Put(2, 1, z);
    panel->SelectConnection(kConn);
    ASSERT_TRUE(panel->Press(2, 1)); // the block's second piece picks up the block
    EXPECT_EQ(panel->Release(5), PanelMove::Changed);
    EXPECT_EQ(RowLines(0), (std::vector<int32_t>{kNone, kNone, a, a}));
    ASSERT_TRUE(panel->Press(3, 0));
    EXPECT_EQ(panel->Release(1), PanelMove::Refused); // row 2's column 1 holds FIS
    ASSERT_TRUE(panel->Press(3, 0));
    EXPECT_EQ(panel->Release(9), PanelMove::Changed);
    EXPECT_EQ(Cell(1, 4).assignment, x);
    EXPECT_EQ(Cell(2, 4).assignment, y);
    EXPECT_EQ(Cell(1, 0).assignment, kNone);
    EXPECT_EQ(Cell(2, 0).assignment, kNone);
}

TEST_F(PanelTest, TheLevelArrangementRunsThroughItsPairsAndStartsAgain)
{
    Grid(2);
    std::vector<int32_t> row0;
    for (const char* s : {"MAT", "LEN", "FIS", "QUI"})
        row0.push_back(Line(s));
    // A twin of the first: the same subject, group, teacher and room.
    const int32_t twin = b->Assignment("MAT", m.SubjectAssignments[row0[0]].group,
                                       m.SubjectAssignments[row0[0]].teacher, m.SubjectAssignments[row0[0]].room);
    m.SubjectAssignments[twin].subjectName = m.SubjectAssignments[row0[0]].subjectName;
    row0.push_back(twin);
    for (int col = 0; col < 5; ++col)
        Put(0, col, row0[static_cast<size_t>(col)]);
    panel->SelectConnection(kConn);
    ASSERT_EQ(panel->UsedColumns(), 5);
    // Five columns give ten pairs; every click a layout not seen before,
    // until the pairs run out (the status line says so).
    std::vector<int32_t> previous = RowLines(0);
    int changes = 0;
    for (int click = 0; click < 11 && host.status.empty(); ++click) {
        if (panel->OtherLevelArrangement() != PanelMove::Changed)
            continue;
        ++changes;
        const std::vector<int32_t> now = RowLines(0);
        // The twins never trade places alone.
        std::vector<int32_t> swappedTwins = previous;
        std::replace(swappedTwins.begin(), swappedTwins.end(), row0[0], -7);
        std::replace(swappedTwins.begin(), swappedTwins.end(), twin, row0[0]);
        std::replace(swappedTwins.begin(), swappedTwins.end(), -7, twin);
        EXPECT_NE(now, swappedTwins);
        previous = now;
    }
    ASSERT_EQ(host.status.size(), 1u);
    EXPECT_GT(changes, 2);
    // The next click starts the row again from its first pair.
    EXPECT_EQ(panel->OtherLevelArrangement(), PanelMove::Changed);
    EXPECT_EQ(panel->SeenLayoutCount(), 2);
}

TEST_F(PanelTest, AConnectionOfMoreThanTenRowsArrangesItsLastRow)
{
    constexpr int kRows = 25;
    Grid(kRows);
    for (int r = 0; r < kRows; ++r) {
        Put(r, 0, Line("A"));
        Put(r, 1, Line("B"));
    }
    panel->SelectConnection(kConn);
    ASSERT_EQ(panel->ConnectionRows(), kRows);
    ASSERT_EQ(panel->GridRows(), kRows + 2);
    panel->SelectRow(kRows + 1);
    EXPECT_EQ(panel->SelectedRow(), kRows - 1);
    const std::vector<int32_t> before = RowLines(kRows - 1);
    EXPECT_EQ(panel->OtherLevelArrangement(), PanelMove::Changed);
    EXPECT_EQ(RowLines(kRows - 1), (std::vector<int32_t>{before[1], before[0]}));
}

TEST_F(PanelTest, FixingChangesOnlyAFlexibleConnectionAndNoArrangementLeftStartsAgain)
{
    Grid(1);
    Put(0, 0, Line("MAT"));
    panel->SelectConnection(kConn);
    panel->SetFixed(true);
    EXPECT_EQ(m.Connections[kConn].kind, kFixedFlexibleConnection);
    panel->SetFixed(false);
    EXPECT_EQ(m.Connections[kConn].kind, kFlexibleConnection);
    m.Connections[kConn].kind = kOrdinaryConnection;
    panel->SetFixed(true);
    EXPECT_EQ(m.Connections[kConn].kind, kOrdinaryConnection);
    m.FlexRotations[1] = 3;
    EXPECT_EQ(panel->OtherArrangement(), PanelMove::None);
    EXPECT_EQ(m.FlexRotations, (std::array<int32_t, 10>{}));
}

// ---- On the example school --------------------------------------------------------------------------

TEST(PanelOnExample, TheRebuildAsksBeforeUnplacingAndNoChangesNothing)
{
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    ASSERT_EQ(Leer(m, ZW_SOURCE_DIR "/data/example/ejemplo.dat"), 1);
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    PanelHost host;
    m.host = &host;
    int32_t flexible = kNone;
    for (int32_t c = 1; c < 1000 && flexible == kNone; ++c)
        if (m.Connections[static_cast<size_t>(c)].kind > 0 && !m.Connections[static_cast<size_t>(c)].grid.empty())
            flexible = c;
    ASSERT_NE(flexible, kNone);
    GenerationRun run;
    ConnectionDistribution panel(m, run);
    panel.SelectConnection(flexible);
    ASSERT_TRUE(panel.Flexible());
    ASSERT_TRUE(panel.GridVisible());
    int placed = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        placed += m.Sessions[static_cast<size_t>(i)].NCONFLEX == flexible && m.Sessions[static_cast<size_t>(i)].cell >= 0;
    ASSERT_GT(placed, 0);

    const std::vector<Session> sessions(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1);
    const Connection connection = m.Connections[static_cast<size_t>(flexible)];
    host.answer = IDNO;
    EXPECT_EQ(panel.Rebuild(), RebuildOutcome::Cancelled);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(std::vector<Session>(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1), sessions);
    EXPECT_EQ(m.Connections[static_cast<size_t>(flexible)], connection);

    host.answer = IDYES;
    EXPECT_EQ(panel.Rebuild(), RebuildOutcome::Rebuilt);
    EXPECT_EQ(m.ConnectionToRebuild, kNone);
    placed = 0;
    int sessionsOfIt = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.NCONFLEX == flexible && IsRealIndex(s.assignment) && s.assignment < MaxSubjectAssignments) {
            ++sessionsOfIt;
            placed += s.cell >= 0;
        }
    }
    EXPECT_GT(sessionsOfIt, 0);
    EXPECT_EQ(placed, 0);
    EXPECT_TRUE(panel.GridVisible());
    // Nothing placed any more: no question the second time.
    EXPECT_EQ(panel.Rebuild(), RebuildOutcome::Rebuilt);
    EXPECT_EQ(host.questions.size(), 2u);
    // The whole connection's next arrangement.
    const std::vector<ConnectionCell> grid = m.Connections[static_cast<size_t>(flexible)].grid;
    EXPECT_EQ(panel.OtherArrangement(), PanelMove::Changed);
    EXPECT_NE(m.Connections[static_cast<size_t>(flexible)].grid, grid);
}

} // namespace
} // namespace zw::test
