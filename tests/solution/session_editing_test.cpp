// The session editor without its window: the colour grid of a line or a
// connection, the summary, stepping, searching, closing and splitting, and
// the free text of the cell it was opened on.

#include <cstring>

#include "model/text.h"
#include "platform/dbf_test_util.h"
#include "solution/cell_texts.h"
#include "solution/editing_fixture.h"
#include "solution/session_editing.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;
using zw::test::EditingTest;

namespace {

// Two groups, two teachers, one room and two assignments, rebuilt for every test. MAT has group
// 1A, teacher ANA and room AU1; LEN has 1B and BEA but no room. No session exists yet, so a test's
// own calls decide the session indices.
struct SessionEditingTest : EditingTest {
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0;
    int32_t mat = 0, len = 0;

    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        // The group, teacher and room indices must exist before the assignments that refer to
        // them. The colour goes on MAT's subject name, reached through the assignment, so a cell
        // painted 0x00FF00 can be recognised as MAT.
        mat = b->Assignment("MAT", g1, ana, au1);
        len = b->Assignment("LEN", g2, bea, kNone);
        m.SubjectNames[static_cast<size_t>(m.SubjectAssignments[static_cast<size_t>(mat)].subjectName)].COLORFONDO =
            0x00FF00;
    }
    // A block of `pieces` pieces of line a, with its block data.
    int32_t Block(int32_t a, int pieces, int16_t id)
    {
        // The builder hands back the first index and the pieces follow it directly, so first + k
        // reaches piece k. Every member gets the full piece count and the same block id, not just
        // the first.
        const int32_t first = b->Block(a, pieces);
        for (int k = 0; k < pieces; ++k) {
            S(first + k).pieces = static_cast<int16_t>(pieces);
            S(first + k).block = id;
        }
        return first;
    }
    // StoredSession has to be set before Load, which takes its session from there. Passing -1
    // gives an editor without a session; the default cell suits tests that do not touch free
    // texts.
    SessionEditing Open(int32_t session, EditorCell cell = {})
    {
        m.StoredSession = session;
        SessionEditing e(*editor, cell);
        e.Load();
        return e;
    }
};

TEST_F(SessionEditingTest, ALineOfItsOwnHasOneColumnPerPeriodOrHalfPeriod)
{
    struct Case {
        const char* nhoras;
        int halfPeriods;
        int columns;
    };
    // Columns follow the hours text, doubled when half periods are on: "3" gives 3, two and a half
    // hours give 5, and an empty text still gives 1. Every pass adds another MAT session, so the
    // last case has three sessions but one column, which shows that the sessions are not what is
    // counted.
    for (const Case c : {Case{"3", 0, 3}, Case{"2\xBD", 1, 5}, Case{"", 0, 1}}) {
        b->Sessions(mat, c.nhoras, "1");
        m.MediasHoras = c.halfPeriods;
        const int32_t s = b->Single(mat);
        SessionEditing e = Open(s);
        EXPECT_EQ(e.ShownConnection, kNone);
        EXPECT_EQ(e.GridColumns(), c.columns) << c.nhoras;
        EXPECT_EQ(e.GridRows(), 1);
        EXPECT_EQ(e.FirstRowHeight(), 9);
        EXPECT_EQ(e.PaintCell(0, 0).colour, 0x00FF00);
    }
}

TEST_F(SessionEditingTest, TheCellsOfABlockJoinUntilItIsSplit)
{
    // Four hours laid out as a block of three and a single. The block is created first, so it
    // fills columns 0 to 2 and the single takes column 3.
    b->Sessions(mat, "4", "3+1");
    const int32_t block = Block(mat, 3, 7);
    b->Single(mat);
    SessionEditing e = Open(block);
    EXPECT_TRUE(e.ShowSessionSummary().splitEnabled);
    EXPECT_EQ(e.GridColumns(), 4);
    // The flag says that a cell runs on into the one to its right. The third piece ends the block
    // and the single stands alone, so both are false.
    const bool joined[] = {true, true, false, false};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(e.PaintCell(c, 0).widen, joined[c]) << c;

    ASSERT_TRUE(e.Split());
    EXPECT_EQ(m.SolutionModified, 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(e.PaintCell(c, 0).widen) << c;
    // After the split each piece is a ring of one, its next pointing at itself, and carries the
    // split mark that changes the wording of the length line.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(S(block + k).next, block + k);
        EXPECT_EQ(S(block + k).split, 1);
    }
    const EditorSummary after = e.ShowSessionSummary();
    EXPECT_FALSE(after.splitEnabled);
    // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
    // duration after it open.
    EXPECT_EQ(after.lengthLine.rfind("Sesi\xF3n actual disgregada - Duraci\xF3n :", 0), 0u) << after.lengthLine;
}

TEST_F(SessionEditingTest, TheSummaryEnablesReassignmentOnlyForAnUnplacedSession)
{
    const int32_t s = b->Single(mat);
    // A real teacher index is shown by name, while the room holds a marker instead of an index and
    // must come out as an empty text.
    S(s).reassignedTeacher = bea;
    S(s).reassignedRoom = kSeveral;   // a pattern: nothing to show
    SessionEditing e = Open(s);
    EditorSummary sum = e.ShowSessionSummary();
    EXPECT_TRUE(sum.reassignEnabled);
    EXPECT_EQ(sum.reTeacher, "BEA");
    EXPECT_EQ(sum.reRoom, "");
    EXPECT_EQ(sum.subject, "MAT");
    EXPECT_EQ(sum.lengthLine.rfind("Sesi\xF3n actual - Duraci\xF3n :", 0), 0u);
    EXPECT_FALSE(sum.splitEnabled);

    // The same editor is asked again after the model changed, so the summary has to be worked out
    // from the model on each call and not kept from Load.
    Place(s, Cell(1, 2));
    sum = e.ShowSessionSummary();
    EXPECT_FALSE(sum.reassignEnabled);
    EXPECT_FALSE(sum.position.empty());

    // Clear drops the editor's session but leaves StoredSession alone. That is why the subject
    // survives while length, position and reassignment go blank.
    e.Clear();
    sum = e.ShowSessionSummary();
    EXPECT_EQ(e.EditorSession, -1);
    EXPECT_EQ(sum.subject, "MAT");   // the stored session is described again
    EXPECT_TRUE(sum.lengthLine.empty());
    EXPECT_TRUE(sum.position.empty());
    EXPECT_FALSE(sum.reassignEnabled);
}

TEST_F(SessionEditingTest, AFlexibleConnectionDrawsItsCellsUnderThePatternStripe)
{
    m.ConexFlex = 1;
    const int32_t lenFlex = b->Assignment("ING", g2, bea, kNone);
    // Three sessions in one ring: two of MAT and one of ING. Their places in the connection grid
    // are written below, on the sessions themselves.
    const int32_t ring = b->Ring({{mat, 2, 0, 0}, {mat, 2, 0, 1}, {lenFlex, 2, 0, 0}});
    Connection& c = m.Connections[3];
    c.rows = 2;
    c.columns = 4;
    // The grid needs one row more than the connection has, for the pattern, plus a spare cell: (2
    // + 1) * 4 + 1 = 13. The pattern sits in row index 2, after the real rows, although it is
    // drawn first.
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    // Pattern row: a block of two (length 4) then a single (length 3).
    ConnectionCellAt(m, 3, 2, 0)->length = 4;
    ConnectionCellAt(m, 3, 2, 1)->length = 4;
    ConnectionCellAt(m, 3, 2, 2)->length = 3;
    // Row and column for each session: MAT at (0, 0) and (0, 1), ING at (1, 2). The test fills no
    // session into the grid cells, so finding ring + 2 there later proves that Load wrote it.
    const int32_t rowCol[3][2] = {{0, 0}, {0, 1}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
        Session& x = S(ring + k);
        x.NCONFLEX = 3;
        x.connectionRow = static_cast<uint8_t>(rowCol[k][0]);
        x.connectionColumn = static_cast<uint8_t>(rowCol[k][1]);
        x.pieces = k < 2 ? 2 : 1;
    }
    SessionEditing e = Open(ring);
    EXPECT_EQ(e.ShownConnection, 3);
    EXPECT_EQ(ConnectionCellAt(m, 3, 1, 2)->session, ring + 2);   // the cells were refreshed
    // Three columns, not the four allocated, because the pattern has a length in three of them.
    // The three rows are the pattern stripe and the two connection rows.
    EXPECT_EQ(e.GridColumns(), 3);
    EXPECT_EQ(e.GridRows(), 3);
    EXPECT_EQ(e.FirstRowHeight(), 3);
    EXPECT_FALSE(e.ShowSessionSummary().splitEnabled);

    EXPECT_EQ(e.PaintCell(0, 0).colour, 0);        // even length: black
    EXPECT_TRUE(e.PaintCell(0, 0).widen);
    EXPECT_EQ(e.PaintCell(2, 0).colour, kWhite);   // odd length
    EXPECT_FALSE(e.PaintCell(1, 0).widen);
    EXPECT_EQ(e.PaintCell(3, 0).colour, kGrey);    // past the columns
    // PaintCell takes column, then row, and row 0 is the stripe, so connection row r is drawn at r
    // + 1. This cell is connection row 0, column 0, the first MAT session, which joins the second
    // one beside it.
    EXPECT_EQ(e.PaintCell(0, 1).colour, 0x00FF00);
    EXPECT_TRUE(e.PaintCell(0, 1).widen);
    EXPECT_FALSE(e.PaintCell(1, 1).widen);
    EXPECT_EQ(e.PaintCell(0, 2).colour, kWhite);   // an empty cell
    EXPECT_EQ(e.PaintCell(5, 9).colour, kWhite);   // outside the grid
}

TEST_F(SessionEditingTest, SteppingAndSearchingStoreTheSessionShown)
{
    const int32_t first = b->Single(mat);
    const int32_t second = b->Single(mat);
    const int32_t block = Block(len, 3, 9);
    SessionEditing e = Open(first);
    e.ShowSessionSummary();
    // Every field equals its label, so stepping on carries no changed name along with it.
    ReassignmentFields f;
    f.teacher = f.teacherLabel = "ANA";
    f.group = f.groupLabel = "1A";
    f.room = f.roomLabel = "AU1";
    e.NextIdentical(f);
    EXPECT_EQ(e.EditorSession, second);
    EXPECT_EQ(m.StoredSession, second);

    // A search lands on the next member of the ring it finds.
    f.typeLabel = "";
    // One filled name is enough to search by. The block is found at its first piece and the editor
    // moves to the piece after it, which is also written to StoredSession.
    ASSERT_TRUE(e.Search("LEN", "", "", "", "", f));
    EXPECT_EQ(e.EditorSession, S(block).next);
    EXPECT_EQ(m.StoredSession, e.EditorSession);

    // Names that match nothing keep the session, after the search's message.
    const int32_t shown = e.EditorSession;
    host.messages.clear();
    EXPECT_FALSE(e.Search("XXX", "", "", "", "", f));
    EXPECT_EQ(e.EditorSession, shown);
    EXPECT_EQ(host.messages.size(), 1u);
    // Every field empty: nothing is searched.
    host.messages.clear();
    EXPECT_FALSE(e.Search("", "", "", "", "", f));
    EXPECT_EQ(e.EditorSession, shown);
    EXPECT_TRUE(host.messages.empty());
}

// "Otra sesión" on a session with no twin keeps it: the editor, the stored
// session and the selection stay on it, at the first index and at a later
// one.
TEST_F(SessionEditingTest, AnotherSessionOfASessionWithoutTwinKeepsIt)
{
    // LEN and FIS have one session apiece, while the two MAT sessions between them do have a twin.
    // A step that failed to compare lines would land on one of those.
    const int32_t alone = b->Single(len);
    b->Single(mat);
    b->Single(mat);
    const int32_t later = b->Single(b->Assignment("FIS", g2, bea, kNone));
    // Guards the case itself: index 0 is the one most easily confused with "nothing found", so the
    // session must really be there.
    ASSERT_EQ(alone, 0);
    for (const int32_t s : {alone, later}) {
        SCOPED_TRACE(s);
        SessionEditing e = Open(s);
        e.ShowSessionSummary();
        ReassignmentFields f;
        f.teacher = f.teacherLabel = "BEA";
        f.group = f.groupLabel = "1B";
        host.messages.clear();
        e.NextIdentical(f);
        EXPECT_EQ(e.EditorSession, s);
        EXPECT_EQ(m.StoredSession, s);
        EXPECT_EQ(m.CurrentSession, s);
        EXPECT_EQ(e.Names().position, "Sin colocar");
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(SessionEditingTest, TheTypeOnShowRestrictsTheSearch)
{
    const int32_t g = b->Single(mat);
    S(g).TIPO = 'G';
    // The only LEN session has type B while G is on show, so the name alone would match and the
    // refusal comes from the type.
    const int32_t other = b->Single(len);
    S(other).TIPO = 'B';
    SessionEditing e = Open(g);
    ReassignmentFields f;
    f.typeLabel = " G ";
    EXPECT_FALSE(e.Search("LEN", "", "", "", "", f));
    EXPECT_EQ(e.EditorSession, g);
    EXPECT_EQ(e.Names().type, "G");
}

TEST_F(SessionEditingTest, AnotherSessionWithoutASessionNeedsNamesThatMatch)
{
    b->Single(len);
    SessionEditing e = Open(-1);
    // With no session to step from, the typed names serve as the search. A LEN session exists, so
    // the single message is about the name and not about an empty model.
    e.Names().subject = "XXX";
    e.NextIdentical({});
    EXPECT_EQ(e.EditorSession, -1);
    EXPECT_EQ(m.StoredSession, -1);
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(SessionEditingTest, ClosingWithoutNamesSaysNothing)
{
    SessionEditing e = Open(-1);
    e.Close({});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(e.EditorSession, -1);
}

// ---- The free text --------------------------------------------------------------------------

struct CellTextPageTest : SessionEditingTest {
    // A cell in BEA's timetable. The view's resource is what LoadCellTexts fills in as the owner
    // of a new text.
    EditorCell TeacherCell(int day, int half) { return {&m.Teachers, bea, day, half, true}; }
};

TEST_F(CellTextPageTest, AnEmptyCellOfATeacherGetsATextOfThatTeacher)
{
    SessionEditing e = Open(-1, TeacherCell(2, 4));
    CellTextPage page;
    ASSERT_TRUE(e.LoadCellTexts(page));
    // Loading picks a free record and notes it in StoredCellText, but its cell stays -1 until the
    // page is written. The index is kept here to check that writing uses that same record.
    const int32_t reserved = m.StoredCellText;
    ASSERT_GE(reserved, 0);
    EXPECT_EQ(m.CellTexts[static_cast<size_t>(reserved)].cell, -1);   // reserved, still free
    EXPECT_EQ(page.teacher, "BEA");
    EXPECT_EQ(page.group, "");

    page.lines[0] = "Guardia";
    page.lines[4] = std::string(40, 'x');
    ASSERT_EQ(e.WriteCellTexts(page), CellTextWrite::Written);
    const CellText& t = m.CellTexts[static_cast<size_t>(reserved)];
    EXPECT_EQ(t.cell, Cell(2, 4));
    EXPECT_EQ(t.teacher, bea);
    EXPECT_EQ(t.group, kNone);
    EXPECT_EQ(CellTextLine(t, 0), "Guardia");
    EXPECT_EQ(CellTextLine(t, 4).size(), 24u);   // the fifth line is one shorter
    EXPECT_EQ(FindCellText(m, 2, 4, m.Teachers, bea), reserved);
    EXPECT_EQ(m.SolutionModified, 1);
}

TEST_F(CellTextPageTest, TheViewAddsItsOwnResourceToAStoredText)
{
    // A record counts as free while its cell is -1, so the cell is set by hand. The reference t is
    // read again after the write, which must therefore update the record in place.
    const int32_t i = AllocCellText(m);
    CellText& t = m.CellTexts[static_cast<size_t>(i)];
    t.cell = static_cast<int16_t>(Cell(0, 0));
    t.teacher = ana;
    t.room = au1;
    SetCellTextLine(t, 0, "Reunion");
    m.StoredCellText = i;
    // Built directly instead of through Open: neither StoredSession nor Load is needed, since the
    // text is found through StoredCellText.
    SessionEditing e(*editor, {&m.Groups, g2, 0, 0, true});
    CellTextPage page;
    ASSERT_TRUE(e.LoadCellTexts(page));
    EXPECT_EQ(page.teacher, "ANA");
    EXPECT_EQ(page.group, "1B");
    EXPECT_EQ(page.room, "AU1");
    EXPECT_EQ(page.lines[0], "Reunion");
    ASSERT_EQ(e.WriteCellTexts(page), CellTextWrite::Written);
    EXPECT_EQ(t.group, g2);
    EXPECT_EQ(t.teacher, ana);
}

TEST_F(CellTextPageTest, AnUnknownOwnerWritesNothing)
{
    struct Case {
        const char *teacher, *group, *room, *message;
    };
    // One wrong name per case, in the order teacher, group, room. An empty name is no error, and
    // "A*" is not expanded as a pattern although AU1 would fit it.
    for (const Case c : {Case{"ZZZ", "1A", "AU1", "Profesor desconocido"}, Case{"", "9Z", "", "Grupo desconocido"},
                         Case{"", "", "A*", "Aula desconocido"}}) {
        SessionEditing e = Open(-1, TeacherCell(1, 1));
        CellTextPage page;
        ASSERT_TRUE(e.LoadCellTexts(page));
        const int32_t reserved = m.StoredCellText;
        page.lines[0] = "Texto";
        page.teacher = c.teacher;
        page.group = c.group;
        page.room = c.room;
        host.messages.clear();
        EXPECT_EQ(e.WriteCellTexts(page), CellTextWrite::UnknownOwner);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], c.message);
        // The refusal comes before anything is placed: the record stays reserved and free, so the
        // user can correct the name and write again.
        EXPECT_EQ(m.CellTexts[static_cast<size_t>(reserved)].cell, -1);
        EXPECT_EQ(m.StoredCellText, reserved);
    }
}

TEST_F(CellTextPageTest, NoOwnerFreesTheTextAndForgetsIt)
{
    SessionEditing e = Open(-1, TeacherCell(0, 2));
    CellTextPage page;
    ASSERT_TRUE(e.LoadCellTexts(page));
    page.lines[0] = "Patio";
    ASSERT_EQ(e.WriteCellTexts(page), CellTextWrite::Written);
    const int32_t i = m.StoredCellText;
    // Pointed at the same record by hand, to show that freeing it clears this index as well as
    // StoredCellText.
    m.EditedCellText = i;

    // BEA was the sole owner, as group and room were empty from the start, so clearing the teacher
    // leaves the text with nobody.
    page.teacher.clear();
    EXPECT_EQ(e.WriteCellTexts(page), CellTextWrite::Freed);
    const CellText& t = m.CellTexts[static_cast<size_t>(i)];
    EXPECT_EQ(t.cell, -1);
    EXPECT_TRUE(CellTextEmpty(t));
    EXPECT_EQ(t.teacher, kNone);
    EXPECT_EQ(m.StoredCellText, -1);
    EXPECT_EQ(m.EditedCellText, -1);
    EXPECT_EQ(m.HeldCellText.cell, -1);
    EXPECT_EQ(FindCellText(m, 0, 2, m.Teachers, bea), -1);
}

TEST_F(CellTextPageTest, EveryRecordInUseGivesTheLimitMessage)
{
    // Both the cell and a line are filled, so no record passes for free or empty and none can be
    // reserved.
    for (CellText& t : m.CellTexts) {
        t.cell = 0;
        SetCellTextLine(t, 0, "x");
    }
    SessionEditing e = Open(-1, TeacherCell(0, 0));
    CellTextPage page;
    EXPECT_FALSE(e.LoadCellTexts(page));
    // An owner is given so that writing does not take the path that frees a text. It tries to
    // reserve a record again and gives a second message.
    page.teacher = "BEA";
    EXPECT_EQ(e.WriteCellTexts(page), CellTextWrite::NoRecord);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[0].find("(3000)"), std::string::npos) << host.messages[0];
}

// ---- The subject-line table ----------------------------------------------------------------

TEST(EditorLineTextsTest, ANewLineTextIsAddedOnce)
{
    // Declared before the data module, so it is destroyed after it; the tables are created by the
    // rebuild and must exist before one is opened.
    dbf::testing::TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm).ok());
    ASSERT_TRUE(dm.TablaTextosCelda.Open().ok());
    // Trailing blanks do not make a text different, and a text of blanks alone is not stored, so
    // three calls leave one record.
    EXPECT_TRUE(AddLineText(dm.TablaTextosCelda, "Guardia "));
    EXPECT_FALSE(AddLineText(dm.TablaTextosCelda, "Guardia"));
    EXPECT_FALSE(AddLineText(dm.TablaTextosCelda, "   "));
    EXPECT_EQ(dm.TablaTextosCelda.RecordCount(), 1);
}

} // namespace
