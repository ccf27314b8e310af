// The session panel without its window: what it shows of the edited
// session, which buttons work on a timetable and on a report row, its
// paste, cut and clear, the pieces grid, the search, and the free-text tab.
// Also the commands around the permutation and swap dialogs.

#include <cstring>

#include "model/placement.h"
#include "solution/cell_texts.h"
#include "solution/editing_fixture.h"
#include "solution/permutation_dialogs.h"
#include "solution/session_panel.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::ModelImage;

namespace {

// Stands in for the solution window. Tests set the public fields and the panel reads them through
// the interface the next time it asks, so a change takes effect without telling the panel.
class FakeWindow : public PanelWindow {
public:
    bool timetable = true;
    const ResourceTable* table = nullptr;
    GridCell selected;
    bool hasCell = true;
    int statsRefreshed = 0;

    bool TimetableTab() const override { return timetable; }
    const ResourceTable* Resources() const override { return table; }
    bool SelectedCell(GridCell& cell) override
    {
        // The cell is filled in even when the answer is false, so a caller has to go by the return
        // value and not by the contents.
        cell = selected;
        return hasCell;
    }
    void RefreshStats() override { ++statsRefreshed; }
};

// MAT gets a single and a block of three, both unplaced, which together make up its four hours.
// LEN has no session until a test adds one. The window starts as a timetable of teachers with a
// cell of ANA selected.
struct PanelTest : EditingTest {
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, au2 = 0, mat = 0, len = 0;
    int32_t single = 0, block = 0;
    FakeWindow window;
    // Held by pointer because the panel needs the editor, which is there only once the base SetUp
    // has run.
    std::unique_ptr<SessionPanel> panel;

    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B", 1);
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        au2 = b->Room("AU2");
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b->Assignment("MAT", g1, ana, au1);
        b->Sessions(mat, "4", "");
        len = b->Assignment("LEN", g2, bea, au2);
        // The single is created before the block, so it comes first among the line's sessions. The
        // pieces grid test counts on finding it in column 0 and the block in columns 1 to 3.
        single = b->Single(mat);
        block = b->Block(mat, 3);
        for (int k = 0; k < 3; ++k) {
            S(block + k).pieces = 3;
            S(block + k).block = 4;
        }
        window.table = &m.Teachers;
        window.selected = GridCell{&m.Teachers, ana, 0, 1, 0};
        panel = std::make_unique<SessionPanel>(*editor);
        panel->SetWindow(&window);
    }
    void TearDown() override
    {
        // The panel works on the base fixture's editor, so it has to go before the base class
        // tears down.
        panel.reset();
        EditingTest::TearDown();
    }
    // Changes only what the fake window reports as selected. The panel's own cell fields, which
    // the free texts use, are set by OnCell further down.
    void Select(int day, int halfSlot, const ResourceTable& t, int32_t index)
    {
        window.selected = GridCell{&t, index, 0, day, halfSlot};
    }
};

TEST_F(PanelTest, ShowsTheEditedSessionsNamesPositionAndDuration)
{
    Place(block, Cell(1, 0));
    panel->Show(block, -1, &m.Teachers);
    EXPECT_EQ(panel->ShownSession, block);
    EXPECT_EQ(panel->Labels.subject, "MAT");
    EXPECT_EQ(panel->Labels.teacher, "ANA");
    EXPECT_EQ(panel->Labels.group, "1A");
    EXPECT_EQ(panel->Labels.room, "AU1");
    // Positions count from one for the user: day index 1 reads as 2 and half slot 0 as hour 1.0.
    // The literal is in two parts because the letter a is a hex digit and would otherwise be taken
    // into the escape.
    EXPECT_EQ(panel->Labels.position, "D\xED" "a: 2, Hora: 1.0");
    EXPECT_EQ(panel->Labels.duration, "Sesi\xF3n actual - Duraci\xF3n : 3");
    EXPECT_EQ(panel->Labels.connection, "");
    EXPECT_EQ(panel->Labels.frame, "0");
    EXPECT_EQ(panel->Reassign.teacherLabel, "ANA");
    EXPECT_TRUE(panel->Enables.quitar);
    EXPECT_TRUE(panel->Enables.disgregar);

    // The same three pieces now count as half hours, so the duration drops from 3 to one and a
    // half. Refresh is needed because the labels are stored texts.
    m.MediasHoras = 1;
    panel->Refresh();
    EXPECT_EQ(panel->Labels.duration, "Sesi\xF3n actual - Duraci\xF3n : 1\xBD");

    // A split piece stands alone and cannot be split again.
    m.MediasHoras = 0;
    // Split acts on the session shown. Half periods were switched off first, so one piece reads as
    // a duration of 1.
    panel->Split();
    EXPECT_EQ(panel->Labels.duration, "Sesi\xF3n actual disgregada - Duraci\xF3n : 1");
    EXPECT_FALSE(panel->Enables.disgregar);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(block)].next, block);
}

TEST_F(PanelTest, WildcardTeacherAndSeveralRooms)
{
    const int32_t line = b->Assignment("TEC", g1, kSeveral, kSeveral);
    // The extra room goes into the second of the line's five room places, which decides where its
    // code appears in the list below.
    b->ExtraRoom(line, 1, au2);
    const int32_t s = b->Single(line);
    S(s).chosenTeacher = bea;
    S(s).chosenRoom = au2;
    panel->Show(s, -1, &m.Teachers);
    // The line itself names no particular teacher or room, so the labels take the ones chosen on
    // the session, and the asterisk beside them tells that the teacher was a wildcard.
    EXPECT_EQ(panel->Labels.teacher, "BEA");
    EXPECT_EQ(panel->Labels.wildcardTeacher, "*");
    EXPECT_EQ(panel->Labels.room, "AU2");
    // Each code is followed by a blank, so the four empty ones leave one blank before AU2 and,
    // with its own, four after it.
    EXPECT_EQ(panel->Labels.rooms, " AU2    ");   // five codes, empty ones too
    EXPECT_EQ(panel->Labels.position, "Sin colocar");
    EXPECT_FALSE(panel->Enables.quitar);
}

TEST_F(PanelTest, AReportRowOffersOnlyCopyClearAndEditAndNoTexts)
{
    window.timetable = false;
    // A session is stored, so there would be something to paste; the paste button must still be
    // off because the row belongs to a report.
    m.StoredSession = single;
    panel->Show(block, -1, nullptr);
    const PanelEnables& e = panel->Enables;
    EXPECT_TRUE(e.limpiar && e.copiar && e.editar);
    EXPECT_FALSE(e.poner || e.quitar || e.disgregar || e.reassign);
    EXPECT_FALSE(e.textTab);

    // Switching the tab does not touch the buttons until Refresh works them out again.
    window.timetable = true;
    panel->Refresh();
    EXPECT_TRUE(panel->Enables.textTab && panel->Enables.poner && panel->Enables.reassign);

    // Without a solution window nothing can be pressed.
    panel->SetWindow(nullptr);
    panel->Refresh();
    EXPECT_FALSE(panel->Enables.copiar || panel->Enables.limpiar);
}

TEST_F(PanelTest, CutAndPasteMoveASessionThroughTheCheck)
{
    const int32_t one = b->Single(len), two = b->Single(len);
    Place(one, Cell(0, 0));
    Place(two, Cell(3, 2));
    panel->Show(one, -1, &m.Teachers);
    Select(0, 0, m.Teachers, bea);
    // Cut does two things at once: it takes the session off the timetable and stores it, and the
    // paste below relies on that stored index.
    panel->Cut();
    EXPECT_EQ(m.StoredSession, one);
    EXPECT_EQ(S(one).cell, -1);

    Select(2, 4, m.Teachers, bea);
    EXPECT_EQ(panel->Paste(), kMovePlaced);
    EXPECT_EQ(S(one).cell, Cell(2, 4));
    // The occupancy table has to agree with the session's own cell, since both record where it
    // stands.
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(bea), 0, Cell(2, 4)), one);
    EXPECT_GE(window.statsRefreshed, 1);
    EXPECT_EQ(panel->Labels.position, "D\xED" "a: 3, Hora: 3.0");

    // Over another session the check asks; a refusal changes nothing.
    panel->Cut();
    // Taken after the cut, so the comparison covers the refused paste alone. The image must match
    // in full, which means that nothing tried during the check is left behind.
    const ModelImage before(m);
    confirmation.answer = kMoveRefused;
    // This is where the other LEN session stands, in the same teacher's timetable, so the move
    // collides. The count of one question also proves that the earlier paste on a free cell asked
    // nothing.
    Select(3, 2, m.Teachers, bea);
    EXPECT_EQ(panel->Paste(), kMoveRefused);
    EXPECT_EQ(confirmation.shown, 1);
    EXPECT_TRUE(ModelImage(m) == before);

    // Pasting a placed session puts another one of its line.
    confirmation.answer = kMovePlaced;
    // Placed directly in the model, so the stored session is no longer waiting for a cell. Pasting
    // at (4, 6) must leave it at (4, 0) and not move it.
    Place(one, Cell(4, 0));
    Select(4, 6, m.Teachers, bea);
    panel->Paste();
    EXPECT_EQ(S(one).cell, Cell(4, 0));

    // Nothing selected: nothing happens.
    window.hasCell = false;
    EXPECT_EQ(panel->Paste(), kMoveNothingHeld);
}

TEST_F(PanelTest, PasteWithAPendingReassignmentPlacesTheRingAgainWhereItStands)
{
    Place(single, Cell(1, 2));
    panel->Show(single, -1, &m.Teachers);
    panel->Reassign.teacher = "BEA";
    // Reporting the changed field is what stores the shown session, so the paste that follows has
    // something to work on without a cut or copy.
    panel->ReassignFieldChanged();
    EXPECT_EQ(m.StoredSession, single);
    // A cell different from the session's own, to show that it is ignored: a placed ring takes its
    // new teacher and stays at (1, 2).
    Select(4, 0, m.Teachers, ana);
    EXPECT_EQ(panel->Paste(), kMovePlaced);
    EXPECT_EQ(S(single).reassignedTeacher, bea);
    EXPECT_EQ(S(single).cell, Cell(1, 2));
    // The occupancy passes from ANA to BEA at the same cell. Leaving the old entry would show the
    // session in both timetables.
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(bea), 0, Cell(1, 2)), single);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, Cell(1, 2)), -1);
    EXPECT_EQ(panel->Reassign.teacher, "BEA");   // the field shows the reassignment now

    // An unplaced ring goes to the selected cell.
    panel->Show(block, -1, &m.Teachers);
    // Here the field is set without reporting the change, and the paste still picks it up. The
    // reassignment reaches the last piece too, as it belongs to the whole ring.
    panel->Reassign.teacher = "BEA";
    Select(4, 0, m.Teachers, ana);
    EXPECT_EQ(panel->Paste(), kMovePlaced);
    EXPECT_EQ(S(block).cell, Cell(4, 0));
    EXPECT_EQ(S(block + 2).reassignedTeacher, bea);
}

TEST_F(PanelTest, CutTakesTheEditedRingOutAndClearForgetsEverything)
{
    Place(block, Cell(0, 0));
    // All pieces are marked fixed, to show that the mark neither stops the cut nor is lost by it.
    for (int k = 0; k < 3; ++k)
        S(block + k).flags = kFixed;
    panel->Show(block + 1, -1, &m.Teachers);
    Select(0, 2, m.Teachers, ana);
    panel->Cut();
    // The stored session is the piece that was shown, the second one, while the whole ring leaves
    // the timetable, as the first piece's cell shows.
    EXPECT_EQ(m.StoredSession, block + 1);
    EXPECT_EQ(S(block).cell, -1);
    EXPECT_EQ(S(block).flags & kFixed, kFixed);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, Cell(0, 0)), -1);

    panel->Clear();
    // Three separate indices in the model refer to a session, and all of them have to be reset
    // along with the panel's own.
    EXPECT_EQ(m.EditedSession, -1);
    EXPECT_EQ(m.StoredSession, -1);
    EXPECT_EQ(m.CurrentSession, -1);
    EXPECT_EQ(panel->ShownSession, -1);
    EXPECT_FALSE(panel->Grid.visible);
    EXPECT_EQ(panel->Labels.subject, "");
}

TEST_F(PanelTest, PiecesGridOfALine)
{
    Place(single, Cell(0, 0));
    panel->Show(block, -1, &m.Teachers);
    // NHORAS "4": four columns, one per piece of the line.
    ASSERT_TRUE(panel->Grid.visible);
    EXPECT_FALSE(panel->Grid.connection);
    EXPECT_EQ(panel->Grid.columns, 4);
    // Set after Show, so the colour is read when a cell is asked for and not kept from the moment
    // the grid was built.
    m.SubjectNames[static_cast<size_t>(S(single).subjectName)].COLORFONDO = 0x00FF00;
    // The column comes first, then the row. Column 0 is the placed single; columns 1 and 3 are the
    // first and last pieces of the unplaced block.
    const ConexCell c0 = panel->CellAt(0, 0), c1 = panel->CellAt(1, 0), c3 = panel->CellAt(3, 0);
    EXPECT_EQ(c0.text, "MA");
    EXPECT_EQ(c0.brush, 0x00FF00);
    EXPECT_TRUE(c0.placed);            // the single session
    EXPECT_FALSE(c0.widen);
    EXPECT_TRUE(c1.widen);             // the block's first two pieces read as one bar
    EXPECT_FALSE(c1.placed);
    // The block's last piece has nothing to its right to join.
    EXPECT_FALSE(c3.widen);
    EXPECT_FALSE(panel->CellAt(7, 0).placed);   // past the line's sessions

    // Picking a cell both edits and stores its session, so it can be pasted straight away.
    panel->SelectConexCell(0, 0);
    EXPECT_EQ(m.EditedSession, single);
    EXPECT_EQ(m.StoredSession, single);
    panel->SelectConexCell(9, 0);      // no session there: unchanged
    EXPECT_EQ(m.EditedSession, single);
}

TEST_F(PanelTest, PiecesGridOfAConnection)
{
    const int32_t fr = b->Assignment("FRA", g1, ana, au1), de = b->Assignment("ALE", g2, bea, au2);
    const int32_t ring = b->Ring({{fr, 2, 0, 0}, {de, 2, 0, 0}});
    // Connection 3 needs at least four entries; taking the larger size keeps any that are already
    // there.
    m.Connections.resize(std::max<size_t>(m.Connections.size(), 4));
    Connection& c = m.Connections[3];
    c.rows = 2;
    c.columns = 2;
    // Two rows and the pattern row, two columns wide, plus a spare cell, make 7. Cell (row,
    // column) lies at row * 2 + column, so index 2 is row 1 and index 4 starts the pattern row.
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    c.grid[0].assignment = fr;          // row 0, column 0
    c.grid[2].assignment = de;          // row 1, column 0
    c.grid[4].length = 1;               // pattern row
    for (int k = 0; k < 2; ++k) {
        // The sessions point back to the connection and to their row in it. The refresh uses these
        // to find the grid cell of each one.
        S(ring + k).NCON = 3;
        S(ring + k).connectionRow = static_cast<uint8_t>(k);
        S(ring + k).connectionColumn = 0;
    }
    Place(ring, Cell(0, 0));
    panel->Show(ring + 1, -1, &m.Teachers);
    EXPECT_EQ(panel->ShownConnection, 3);
    ASSERT_TRUE(panel->Grid.visible && panel->Grid.connection);
    // One column although the connection has two, because the pattern gives a length for the first
    // alone.
    EXPECT_EQ(panel->Grid.columns, 1);
    EXPECT_EQ(panel->Grid.rows, 3);
    EXPECT_EQ(panel->CellAt(0, 0).brush, 0xFFFFFF);   // odd block number: white
    EXPECT_EQ(panel->CellAt(1, 0).brush, 0x808080);   // no pattern: grey
    // Grid row 0 is the pattern, so grid row 2 is connection row 1, the ALE line.
    EXPECT_EQ(panel->CellAt(0, 2).text, "AL");
    EXPECT_TRUE(panel->CellAt(0, 2).placed);          // the refresh wrote where it stands

    panel->SelectConexCell(0, 0);                     // the pattern row: nothing at all
    EXPECT_EQ(m.EditedSession, ring + 1);
    // One row below the pattern is connection row 0, whose session is the first of the ring.
    panel->SelectConexCell(0, 1);
    EXPECT_EQ(m.EditedSession, ring);
}

TEST_F(PanelTest, SearchFindsBySubjectAndMovesOnAlongTheRing)
{
    panel->Show(single, -1, &m.Teachers);
    // The single and the block share the subject, so the length of 3 is what picks out the block.
    panel->Search(SessionPanel::Criteria{"MAT", "", "", "", "3"});
    EXPECT_EQ(m.EditedSession, block + 1);   // the block, then its next member
    EXPECT_EQ(m.StoredSession, block + 1);

    // Four empty names only apply the pending reassignment; Cancel does nothing.
    panel->Search(SessionPanel::Criteria{});
    EXPECT_EQ(m.EditedSession, block + 1);
    panel->Search(std::nullopt);
    EXPECT_EQ(m.EditedSession, block + 1);
}

// ---- Free texts -------------------------------------------------------------------------

struct PanelTextTest : PanelTest {
    // Sets the selection in two places: the fake window's cell and the panel's own cell fields.
    // PlaceText goes by the latter, as a CellDay of -1 later stops it while the window still has a
    // cell.
    void OnCell(int day, int halfSlot, const ResourceTable& t, int32_t index)
    {
        Select(day, halfSlot, t, index);
        panel->CellResourceTable = &t;
        panel->CellResourceIndex = index;
        panel->CellDay = day;
        panel->CellHalfSlot = halfSlot;
    }
    // Counts the records in use, taking a cell of 0 or more as placed; a record that is merely
    // reserved has -1 and is left out.
    int Placed() const
    {
        int n = 0;
        for (const CellText& t : m.CellTexts)
            n += t.cell >= 0;
        return n;
    }
};

TEST_F(PanelTextTest, EnteringTheTabReservesARecordWithTheViewsOwner)
{
    OnCell(1, 2, m.Teachers, bea);
    panel->ShowCellText();
    ASSERT_GE(m.EditedCellText, 0);
    // An empty line is shown as a single blank, not as an empty text.
    EXPECT_EQ(panel->Text.lines[0], " ");
    EXPECT_EQ(panel->Text.teacher, "BEA");
    EXPECT_EQ(panel->Text.group, "");
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(m.EditedCellText)].cell, -1);
    EXPECT_FALSE(panel->Enables.quitarTexto);

    // Every record in use: the limit message and nothing edited.
    for (CellText& t : m.CellTexts) {
        t.cell = 0;
        SetCellTextLine(t, 0, "x");
    }
    // Forgetting the edited record makes the panel look for a free one, and there is none left.
    m.EditedCellText = -1;
    panel->ShowCellText();
    EXPECT_EQ(m.EditedCellText, -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("(3000)"), std::string::npos);
}

TEST_F(PanelTextTest, PlacingATextAndPlacingItElsewhereCopiesIt)
{
    std::vector<std::string> recorded;
    panel->SetLineRecorder([&](const std::string& s) { recorded.push_back(s); });
    OnCell(0, 2, m.Teachers, ana);
    panel->ShowCellText();
    // The fifth line has 28 characters, so the 24 found afterwards prove that it was cut.
    panel->Text.lines = {"Guardia", "", "", "", "1234567890123456789012345678"};
    panel->PlaceText();
    const int32_t first = m.StoredCellText;
    ASSERT_GE(first, 0);
    const CellText& t = m.CellTexts[static_cast<size_t>(first)];
    EXPECT_EQ(t.cell, Cell(0, 2));
    EXPECT_EQ(t.teacher, ana);
    EXPECT_EQ(t.group, kNone);
    EXPECT_EQ(CellTextLine(t, 0), "Guardia");
    EXPECT_EQ(CellTextLine(t, 4).size(), 24u);   // the fifth line is one shorter
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_TRUE(panel->Enables.quitarTexto);
    EXPECT_EQ(recorded.front(), "Guardia");

    // The tab is not entered again, so the texts still belong to the first cell. Placing them here
    // has to take a second record and leave the first where it is.
    OnCell(3, 0, m.Teachers, ana);
    panel->PlaceText();
    EXPECT_NE(m.EditedCellText, first);
    EXPECT_EQ(Placed(), 2);
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(first)].cell, Cell(0, 2));

    // No cell selected yet: nothing is placed.
    panel->CellDay = -1;
    panel->PlaceText();
    EXPECT_EQ(Placed(), 2);
}

TEST_F(PanelTextTest, OwnersDecideWhereATextGoes)
{
    OnCell(0, 0, m.Groups, g2);
    panel->ShowCellText();
    EXPECT_FALSE(panel->Enables.textFrame);
    // 1B was created with time frame 1, so that value is shown and cannot be edited. Typing 0
    // below makes no difference: the record is placed with 1.
    EXPECT_EQ(panel->Text.frame, 1);             // the group's time frame
    panel->Text.lines[0] = "Tutor";
    panel->Text.frame = 0;
    // An unknown owner stops the placing before the record gets a cell. Emptying the field
    // afterwards is enough, because the group still owns the text.
    panel->Text.teacher = "NADIE";
    panel->PlaceText();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Profesor desconocido");
    EXPECT_EQ(Placed(), 0);

    panel->Text.teacher = "";
    panel->PlaceText();
    ASSERT_EQ(Placed(), 1);
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(m.EditedCellText)].timeFrame, 1);
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(m.EditedCellText)].group, g2);

    // Without any owner the record is freed, and so is the stored text.
    panel->Text.group = "";
    panel->PlaceText();
    EXPECT_EQ(Placed(), 0);
    EXPECT_EQ(m.StoredCellText, -1);
}

TEST_F(PanelTextTest, RemovingATextFreesItsRecordAndTheStoredText)
{
    OnCell(2, 0, m.Teachers, ana);
    panel->ShowCellText();
    panel->Text.lines[0] = "Reunion";
    panel->PlaceText();
    ASSERT_EQ(Placed(), 1);
    // Placing the text has already marked the solution as changed, so the mark is reset to show
    // that removing sets it too.
    m.SolutionModified = 0;
    panel->RemoveText();
    EXPECT_EQ(Placed(), 0);
    EXPECT_EQ(m.StoredCellText, -1);
    EXPECT_EQ(m.SolutionModified, 1);
    // The first text placed used record 0, which must be back to its default contents in every
    // field, not merely without a cell.
    EXPECT_TRUE(m.CellTexts[0] == CellText{});

    // A paste has nothing left to put.
    EXPECT_EQ(Placed(), 0);
}

TEST_F(PanelTextTest, AChangedLineDropsTheStoredText)
{
    OnCell(1, 0, m.Teachers, ana);
    panel->ShowCellText();
    panel->Text.lines[0] = "Biblioteca";
    panel->PlaceText();
    panel->CopyText();
    const int32_t stored = m.StoredCellText;
    ASSERT_GE(stored, 0);
    panel->Text.lines[0] = "Patio";
    // The edited record takes the new line while the stored copy is dropped, so a later paste
    // cannot put the old wording.
    panel->StoreTextLines();
    EXPECT_EQ(m.StoredCellText, -1);
    EXPECT_EQ(CellTextLine(m.CellTexts[static_cast<size_t>(m.EditedCellText)], 0), "Patio");

    // Dropping a line's list forgets the stored text but keeps what was typed.
    panel->CopyText();
    panel->Text.lines[1] = "Aula 3";
    panel->TextListDropped();
    EXPECT_EQ(m.StoredCellText, -1);
    EXPECT_EQ(panel->Text.lines[1], "Aula 3");

    // Leaving a line field empty empties that line of the edited text.
    panel->Text.lines[0] = "";
    // Takes the number of the line that was left and writes its emptiness to the record at once,
    // without a call to StoreTextLines.
    panel->TextLineLeft(0);
    EXPECT_EQ(CellTextLine(m.CellTexts[static_cast<size_t>(m.EditedCellText)], 0), "");
}

// ---- The permutation and swap commands ------------------------------------------------------

class FakeChanges : public ChangesWindow {
public:
    test::CheckingConfirmation* check = nullptr;
    int answer = 0;
    void Open() override {}
    void CheckMove(Model& m, int anchor, bool& impossible, bool& warnings, int32_t* displaced) override
    {
        bool imp = false;
        check->Check(m, anchor, displaced, imp);
        // The flags are only ever raised: one call covers one move, and a later harmless move must
        // not wipe out an earlier impossible one.
        impossible = impossible || imp;
        warnings = warnings || (!check->results.empty() && check->results.front() != 0);
    }
    void AddMessage(std::string_view) override {}
    int Show() override { return answer; }
};

TEST_F(PanelTest, PermutationCommandMarksTheCellsSessionsAndPermutes)
{
    FakeChanges changes;
    changes.check = &confirmation;
    MultiMoves moves(*editor);
    moves.SetChangesWindow(&changes);
    const int32_t other = b->Single(len);
    Place(single, Cell(0, 0));
    Place(other, Cell(1, 0));
    auto answer = [](int a) { return [a] { return a; }; };

    Select(0, 0, m.Teachers, ana);
    // Marking adds the selected cell's sessions to the list kept in moves, which is why the same
    // object serves all the calls. Two marked cells give a count of two.
    RunPermutationCommand(moves, *editor, window.selected, answer(kPermuteMark));
    Select(1, 0, m.Teachers, bea);
    RunPermutationCommand(moves, *editor, window.selected, answer(kPermuteMark));
    EXPECT_EQ(moves.ListedCount(), 2);
    // An empty cell without typed names: the dialog is not even shown.
    Select(4, 4, m.Teachers, ana);
    int asked = 0;
    // The callback counts its calls, so a count of zero shows that the command gave up before
    // asking.
    RunPermutationCommand(moves, *editor, window.selected, [&] { return ++asked, int(kPermute); });
    EXPECT_EQ(asked, 0);

    Select(0, 0, m.Teachers, ana);
    // With two sessions listed the permutation is an exchange: the MAT single goes to day index 1
    // and LEN to day index 0. The list is then emptied for the next one.
    EXPECT_EQ(RunPermutationCommand(moves, *editor, window.selected, answer(kPermute)), kMultiDone);
    EXPECT_EQ(S(single).cell, Cell(1, 0));
    EXPECT_EQ(S(other).cell, Cell(0, 0));
    EXPECT_EQ(moves.ListedCount(), 0);
}

TEST_F(PanelTest, SwapDialogStartsOnTheViewsResourceAndCountsFromOne)
{
    // The field for the view's own kind of resource starts with its name and the others with an
    // asterisk, so the swap is limited to that group unless the user types more.
    const SwapDialogFields f = SwapDialogStart(m, &m.Groups, g2);
    EXPECT_EQ(f.teacher, "*");
    EXPECT_EQ(f.group, "1B");
    EXPECT_EQ(f.room, "*");
    EXPECT_EQ(f.maxDay, 5);

    SwapDialogFields typed = f;
    typed.day1 = 2;
    typed.day2 = 4;
    typed.teacher = "ABCDEFGHIJKL";
    // Typed days count from one and the request from zero, so 2 and 4 become 1 and 3. An hour left
    // at 0 becomes -1, and the twelve-letter teacher is cut to ten.
    const SwapRequest r = SwapRequestOf(typed);
    EXPECT_EQ(r.day1, 1);
    EXPECT_EQ(r.day2, 3);
    EXPECT_EQ(r.hour1, -1);              // 0 typed: the whole band
    EXPECT_EQ(r.teacherPattern, "ABCDEFGHIJ");

    // Days 2 and 4 of ANA through the command.
    Place(single, Cell(1, 2));
    MultiMoves moves(*editor);
    FakeChanges changes;
    changes.check = &confirmation;
    moves.SetChangesWindow(&changes);
    Select(1, 2, m.Teachers, ana);
    // The callback plays the user: it sees the fields already filled from the selected cell, types
    // the two days and returns 1 to accept.
    EXPECT_EQ(RunSwapCommand(moves, window.selected, [](SwapDialogFields& d) {
                  EXPECT_EQ(d.teacher, "ANA");
                  d.day1 = 2;
                  d.day2 = 4;
                  return 1;
              }),
              kMultiDone);
    // The session moves from day index 1 to 3 and keeps its half slot, 2.
    EXPECT_EQ(S(single).cell, Cell(3, 2));
}

} // namespace
