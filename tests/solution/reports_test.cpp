// Counts over one timetable, the statistics label, the session lists and
// resource reports written into their working tables, and the comments.

#include <cstring>

#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf_test_util.h"
#include "solution/editing_fixture.h"
#include "solution/report_tables.h"
#include "solution/stats.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;
using zw::test::EditingTest;

namespace {

// Builds a small timetable in memory and checks the figures, label texts, report rows and comments
// derived from it. Each test starts from one group, two teachers, two rooms and one MAT line for
// ANA, then places sessions or marks occupancy directly, because the reporting functions read that
// shared model. ReportTablesTest extends this setup with a temporary directory and a DataMod whose
// work tables are rebuilt before ReportTables fills them. The table tests then read rows back
// through cursors, so they check both the computed row and what was stored.
struct ReportsTest : EditingTest {
    int32_t g1 = 0, ana = 0, bea = 0, au1 = 0, lab = 0, mat = 0;
    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        lab = b->Room("LAB", '3');
        mat = b->Assignment("MAT", g1, ana, au1);
        std::strcpy(m.DayNames[0], "Lunes");
        std::strcpy(m.DayNames[1], "Martes");
    }
    // EXPECT_TRUE records a failure but lets the test go on, so the counts are still returned and
    // compared when TimetableStats refuses the record.
    ResourceStats Stats(const ResourceTable& t, int32_t i)
    {
        ResourceStats s;
        EXPECT_TRUE(TimetableStats(m, t, i, s));
        return s;
    }
};

// ---- TimetableStats ---------------------------------------------------------------------

struct StatsCase {
    const char* name;
    ResourceKind kind;
    int breakAfter;                                   // 0 none
    std::vector<std::pair<int, int>> occupied;        // (layer, half-slot) of day 0
    // Span and gaps are measured in half-slots of the day, whatever the number of layers in use.
    // Placed counts each occupied pair of layer and half-slot, so two layers filled at the same
    // time add two.
    int span, gaps, placed;
};

TEST_F(ReportsTest, TimetableStatsCountsSpanAndGapsPerBlock)
{
    // In the first case half-slots 0, 1, 6 and 7 are taken: the span runs from 0 to 7, which is 8,
    // and 2 to 5 are the 4 gaps. A break after period 2 splits the day between half-slots 3 and 4,
    // so each part has a span of 2, together 4, and no gap is left. A break after period 6 splits
    // nothing, as the day ends there. In the room case only half-slot 2 is empty in both layers,
    // hence one gap.
    const StatsCase cases[] = {
        {"periods 1 and 4, one block", ResourceKind::Teacher, 0, {{0, 0}, {0, 1}, {0, 6}, {0, 7}}, 8, 4, 4},
        {"a break after period 2", ResourceKind::Teacher, 2, {{0, 0}, {0, 1}, {0, 6}, {0, 7}}, 4, 0, 4},
        {"a break after the last period", ResourceKind::Teacher, 6, {{0, 0}, {0, 1}, {0, 6}, {0, 7}}, 8, 4, 4},
        {"time frame 1 only, from the first half-slot", ResourceKind::Teacher, 0, {{1, 0}, {1, 1}}, 2, 0, 2},
        {"both time frames at once", ResourceKind::Teacher, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, 2, 0, 4},
        {"two capacity layers at once", ResourceKind::Room, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 3}}, 4, 1, 5},
        {"the day's last half-slot", ResourceKind::Group, 0, {{0, 11}}, 1, 0, 1},
    };
    for (const StatsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceTable& t = c.kind == ResourceKind::Teacher ? m.Teachers : c.kind == ResourceKind::Room ? m.Rooms : m.Groups;
        const int32_t i = c.kind == ResourceKind::Teacher ? ana : c.kind == ResourceKind::Room ? lab : g1;
        // The cases share one model, so marks left by the case before would be added to this one.
        // An occupancy entry of 0 means taken, which is why the loop below writes zeros.
        t.ClearOccupancy();
        m.Cortes = {c.breakAfter, 0, 0, 0, 0, 0};
        for (auto [layer, h] : c.occupied)
            t.Occ(static_cast<size_t>(i), layer, h) = 0;
        const ResourceStats s = Stats(t, i);
        EXPECT_EQ(s.span, c.span);
        EXPECT_EQ(s.gaps, c.gaps);
        EXPECT_EQ(s.placed, c.placed);
    }
}

TEST_F(ReportsTest, AnEmptyRecordLeavesTheCountsAlone)
{
    // The four fields start with distinct nonzero values, so a function that cleared or partly
    // filled the result before refusing would be noticed.
    ResourceStats s{1, 2, 3, 4};
    m.Teachers[static_cast<size_t>(bea)].id = kNone;
    EXPECT_FALSE(TimetableStats(m, m.Teachers, bea, s));
    // MaxTeachers is one past the last valid index, so this checks the range test and the call
    // above checks the test for a deleted record.
    EXPECT_FALSE(TimetableStats(m, m.Teachers, MaxTeachers, s));
    EXPECT_EQ(s.span, 1);
    EXPECT_EQ(s.placed, 4);
}

// ---- Statistics label -------------------------------------------------------------------

TEST_F(ReportsTest, StatsPanelTextShowsPeriodsAndReassignedPieces)
{
    // The line gets five one-period sessions and three are placed back to back at half-slots 0, 2
    // and 4. That gives 3.0 placed, 2.0 not placed, no gaps and a presence of 3.0 periods.
    b->Sessions(mat, "5", "1 1 1 1 1");
    for (int k = 0; k < 3; ++k)
        Place(b->Single(mat), Cell(0, 2 * k));
    // A block of two pieces of BEA's line reassigned to ANA counts twice for BEA.
    const int32_t len = b->Assignment("LEN", g1, bea, kNone);
    const int32_t block = b->Block(len, 2);
    // Both pieces must carry the reassignment, since the count goes by pieces: two pieces of one
    // period each give BEA the 2.0 expected under Reasig.
    S(block).reassignedTeacher = ana;
    S(block + 1).reassignedTeacher = ana;

    // The expected strings are compared character by character, including the trailing blanks and
    // the places of the colons, which differ between the Teacher and AllTeachers views. A change
    // in one layout must not be copied to the other without changing its text here.
    EXPECT_EQ(*StatsPanelText(m, StatsView::Teacher, ana),
              "Profesor: ANA\nPuestas: 3.0    Sin poner: 2.0 \nHuecos: 0.0    Reasig : 0.0 \nPermanencia: 3.0 ");
    EXPECT_EQ(*StatsPanelText(m, StatsView::AllTeachers, bea),
              "Profesor: BEA\nPuestas: 0.0    Sin poner :0.0 \nHuecos: 0.0    Reasig : 2.0 Permanencia :0.0 \n");
    EXPECT_EQ(*StatsPanelText(m, StatsView::Room, au1), "Aula: AU1\nPuestas: 3.0 \nSin poner: 2.0 \nReasig: 0.0 ");
    EXPECT_EQ(*StatsPanelText(m, StatsView::AllGroups, g1), "Grupo: 1A\nPuestas: 3.0 \nSin poner: 2.0 \nReasig: 0.0 ");

    // A name with a percent sign is shown as it is; no teachers: no text.
    std::strcpy(m.Teachers[static_cast<size_t>(ana)].names, "50% ANA");
    // The 19 characters are the 10 of the label, the 7 of the name, the line break and the first
    // letter of the next line. Text after the name shows that the percent sign did not cut or
    // disturb the rest.
    EXPECT_EQ(StatsPanelText(m, StatsView::Teacher, ana)->substr(0, 19), "Profesor: 50% ANA\nP");
    m.Teachers.Count = 0;
    EXPECT_FALSE(StatsPanelText(m, StatsView::Teacher, ana).has_value());
}

// ---- Teacher balance and availability ----------------------------------------------------

TEST_F(ReportsTest, TeacherBalanceHalvesPresenceInWholePeriods)
{
    // With half periods on, each session below takes a single half-slot, 0 and 6. The span is then
    // 7 half-slots, or 3.5 periods, and the 5 empty ones between them are 2.5 periods of gaps.
    m.MediasHoras = 1;
    Place(b->Single(mat, 1), Cell(0, 0));
    Place(b->Single(mat, 1), Cell(0, 6));   // span 7 half-slots
    const std::vector<TeacherReportRow> rows = TeacherReportRows(m);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].num, 1);
    EXPECT_DOUBLE_EQ(rows[0].permanen, 3.5);
    // Five days of six periods make 30, and the presence of 7 half-slots is halved as an integer
    // to 3, not 3.5, before it is subtracted. The result is 27, while permanen above keeps the
    // half.
    EXPECT_DOUBLE_EQ(rows[0].hdispext, 5 * 6 - 3);
    EXPECT_DOUBLE_EQ(rows[0].huecos, 2.5);
    EXPECT_DOUBLE_EQ(rows[1].hdispext, 30);   // no sessions: the whole week

    // A deleted teacher leaves a gap in the numbers.
    m.Teachers[static_cast<size_t>(ana)].id = kNone;
    ASSERT_EQ(TeacherReportRows(m).size(), 1u);
    // BEA keeps number 2 although hers is now the only row: the number comes from the teacher's
    // index plus one, not from the position in the list.
    EXPECT_EQ(TeacherReportRows(m)[0].num, 2);
}

TEST_F(ReportsTest, DailyLimitsAtAndPastTheTeachersHours)
{
    struct Case {
        int maxHours, minHours;
        bool oneOfTypeG;
        const char* expected;
    };
    const Case cases[] = {
        {3, 3, false, "Si / Si"},   // a load of 3 periods at both limits
        {2, 0, false, "No / Si"},   // one past the maximum
        {2, 0, true, "Si / Si"},    // sessions of type G add nothing
        {3, 4, false, "Si / No"},   // one past the minimum
    };
    // With a single day, the only daily load is that of day 0. Otherwise the empty days would also
    // be held against the minimum, as the teacher without sessions shows at the end of this test.
    m.Days = 1;
    const int32_t first = b->Single(mat);
    b->Single(mat);
    b->Single(mat);
    // The three sessions were created one after another, so their indices are consecutive and
    // first + k reaches each of them.
    for (int k = 0; k < 3; ++k)
        Place(first + k, Cell(0, 2 * k));
    for (const Case& c : cases) {
        Resource& t = m.Teachers[static_cast<size_t>(ana)];
        t.MAXHDIA = c.maxHours;
        t.MINHDIA = c.minHours;
        // The type is written in both directions because the same session serves all cases; a G
        // left over would lower the load from 3 to 2 in the last case.
        S(first).TIPO = c.oneOfTypeG ? 'G' : 0;
        EXPECT_EQ(DailyLimitsText(m, ana), c.expected) << c.maxHours << "/" << c.minHours;
    }
    // A teacher without sessions: Si / No while a minimum is asked.
    m.Teachers[static_cast<size_t>(bea)].MINHDIA = 1;
    EXPECT_EQ(DailyLimitsText(m, bea), "Si / No");
}

TEST_F(ReportsTest, AvailabilityNeedsBothHalvesFreeInTheExaminedLayers)
{
    // Two days of two periods limit the possible fields to L1, L2, M1 and M2, where L is day 0 and
    // M is day 1. One taken half-slot is enough to drop its whole period: half-slot 3 removes L2
    // for ANA, and half-slot 0 removes L1 for LAB.
    m.Days = 2;
    m.Periods = 2;
    m.Teachers.Occ(static_cast<size_t>(ana), 1, 3) = 0;   // time frame 1, second half of period 2
    m.Rooms.Occ(static_cast<size_t>(lab), 5, 0) = 0;      // capacity layer 5: examined
    m.Rooms.Occ(static_cast<size_t>(lab), 6, 4) = 0;      // capacity layer 6: not examined
    const auto teachers = TeacherAvailabilityRows(m);
    ASSERT_EQ(teachers.size(), 2u);
    EXPECT_EQ(teachers[0].freeFields, (std::vector<std::string>{"L1", "M1", "M2"}));
    EXPECT_EQ(teachers[1].freeFields, (std::vector<std::string>{"L1", "L2", "M1", "M2"}));
    const auto rooms = RoomAvailabilityRows(m);
    EXPECT_EQ(rooms[1].freeFields, (std::vector<std::string>{"L2", "M1", "M2"}));
}

// ---- Session list rows -------------------------------------------------------------------

TEST_F(ReportsTest, LengthAndPositionTexts)
{
    Session s;
    struct LengthCase {
        int halfPeriods, length, piece, pieces;
        const char* expected;
    };
    // The text gives what is left of the block from this piece on: pieces minus piece, times the
    // length in half-slots, divided by two. Three pieces of length 1 give 1.5, and the second of
    // two pieces of length 2 gives 1.0. When piece equals pieces nothing is left and the text is
    // empty.
    const LengthCase lengths[] = {
        {0, 2, 0, 1, "1.0"}, {0, 4, 0, 1, "2.0"}, {0, 2, 0, 2, "2.0"}, {0, 2, 1, 2, "1.0"},
        {1, 1, 0, 3, "1.5"}, {0, 2, 2, 2, ""},
    };
    for (const LengthCase& c : lengths) {
        m.MediasHoras = c.halfPeriods;
        s.length = static_cast<uint8_t>(c.length);
        s.piece = static_cast<int16_t>(c.piece);
        s.pieces = static_cast<int16_t>(c.pieces);
        EXPECT_EQ(SessionLengthText(m, s), c.expected) << c.length << " " << c.piece << "/" << c.pieces;
    }
    // The hour is the half-slot divided by two, plus one: 4 gives 3.0 and 5 gives 3.5. Cell -1
    // means not placed and yields the dots.
    EXPECT_EQ(DayHourText(m, Cell(0, 4)), "Lunes (3.0)");
    EXPECT_EQ(DayHourText(m, Cell(0, 5)), "Lunes (3.5)");
    EXPECT_EQ(DayHourText(m, Cell(1, 0)), "Martes (1.0)");
    EXPECT_EQ(DayHourText(m, -1), ".......");
}

TEST_F(ReportsTest, ListsTakeFirstPiecesOfRealSessions)
{
    const int32_t block = b->Block(mat, 2);
    // The piece count is set on both records by hand, because the row text for the length relies
    // on it: two pieces of one period are shown as 2.0.
    S(block).pieces = S(block + 1).pieces = 2;
    Place(block, Cell(0, 0));
    // This line leaves teacher and room as several, so the names in its row can only come from the
    // chosen ones set below.
    const int32_t wild = b->Single(b->Assignment("ING", g1, kSeveral, kSeveral));
    S(wild).chosenTeacher = bea;
    S(wild).chosenRoom = lab;
    S(wild).reassignedGroup = g1;
    const int32_t filler = b->Ring({{kNone, 2, 0, 0}});

    EXPECT_TRUE(SessionListed(m, "colocadas", block));
    EXPECT_FALSE(SessionListed(m, "colocadas", block + 1));
    EXPECT_FALSE(SessionListed(m, "sincolocar", filler));
    EXPECT_TRUE(SessionListed(m, "libres", wild));
    EXPECT_FALSE(SessionListed(m, "bogus", block));

    // "libres": a session given to any one other resource, placed or not; a
    // resource given as several or none is not given to anyone.
    const int32_t given = b->Single(mat);
    const struct {
        const char* what;
        int32_t Session::*field;
        int32_t value;
        bool listed;
    } reassignments[] = {
        {"teacher", &Session::reassignedTeacher, bea, true}, {"group", &Session::reassignedGroup, g1, true},
        {"room", &Session::reassignedRoom, lab, true},       {"several rooms", &Session::reassignedRoom, kSeveral, false},
        {"nothing", &Session::reassignedRoom, kNone, false},
    };
    // The unplaced round has to come first, because the session is placed once and stays placed
    // for the second round.
    for (const bool placed : {false, true}) {
        if (placed)
            Place(given, Cell(1, 2));
        for (const auto& c : reassignments) {
            SCOPED_TRACE(std::string(c.what) + (placed ? ", placed" : ", not placed"));
            S(given).reassignedTeacher = S(given).reassignedGroup = S(given).reassignedRoom = kNone;
            // The field is a pointer to member, so each case writes one of the three
            // reassignments. They are all reset just before, or an earlier case would keep the
            // session listed.
            S(given).*c.field = c.value;
            EXPECT_EQ(SessionListed(m, "libres", given), c.listed);
        }
    }

    // The last argument is the zero-based row, so num is that row plus one, while posicion keeps
    // the session index that leads back from a row to its session.
    const SessionReportRow r = ReportRowOf(m, block, 0);
    EXPECT_EQ(r.num, 1);
    EXPECT_EQ(r.posicion, block);
    EXPECT_EQ(*r.asig, "MAT");
    EXPECT_EQ(r.sesion, "2.0");
    EXPECT_EQ(r.diahora, "Lunes (1.0)");
    EXPECT_EQ(r.con, "");
    const SessionReportRow w = ReportRowOf(m, wild, 4);
    EXPECT_EQ(w.prof, "BEA");
    EXPECT_EQ(w.aula, "LAB");
    EXPECT_EQ(w.grupr, "1A");
    EXPECT_EQ(w.diahora, ".......");
    S(wild).subjectName = kNone;
    S(wild).chosenTeacher = kNone;
    // A missing subject gives no value at all, whereas a missing teacher gives an empty text;
    // callers must tell the two apart.
    EXPECT_FALSE(ReportRowOf(m, wild, 0).asig.has_value());
    EXPECT_EQ(ReportRowOf(m, wild, 0).prof, "");
}

TEST_F(ReportsTest, ProhibitedAndUnwantedCellsAreListedApart)
{
    const int32_t a = b->Single(mat), c = b->Single(mat);
    // The group's grid marks a cell 'x' for prohibited and 'p' for unwanted. Each session stands
    // on one kind of mark and must appear in that list only.
    m.Groups[static_cast<size_t>(g1)].grid[static_cast<size_t>(Cell(0, 0))] = 'x';
    m.Groups[static_cast<size_t>(g1)].grid[static_cast<size_t>(Cell(1, 0))] = 'p';
    Place(a, Cell(0, 0));
    Place(c, Cell(1, 0));
    EXPECT_TRUE(SessionListed(m, "noprohib", a));
    EXPECT_FALSE(SessionListed(m, "nopref", a));
    EXPECT_TRUE(SessionListed(m, "nopref", c));
    EXPECT_FALSE(SessionListed(m, "noprohib", c));
}

// ---- The working tables --------------------------------------------------------------------

struct ReportTablesTest : ReportsTest {
    dbf::testing::TempDir dir;
    // Declared after dir, so it is also destroyed before it. TearDown resets it explicitly to let
    // go of the tables while the directory still exists.
    std::unique_ptr<DataMod> dm;
    void SetUp() override
    {
        ReportsTest::SetUp();
        dm = std::make_unique<DataMod>(dir.path());
        // The tables must exist before any ReportTables method fills them, so a failed rebuild
        // ends the setup with a fatal failure.
        ASSERT_TRUE(RebuildWorkTables(*dm).ok());
    }
    void TearDown() override
    {
        dm.reset();
        ReportsTest::TearDown();
    }
    static std::string Field(dbf::Cursor& c, const char* name)
    {
        // Character fields in DBF files are padded with blanks to their fixed width, so the
        // padding is removed before comparing.
        std::string s = c.FieldByName(name).AsString();
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
};

TEST_F(ReportTablesTest, SessionListsAreRebuiltInSessionOrder)
{
    const int32_t x = b->Single(mat), y = b->Block(mat, 2);
    S(y).pieces = S(y + 1).pieces = 2;
    // The block is placed before the single session on purpose: the rows must follow the session
    // index, not the order of placing. The block's second piece gets no row, which leaves two
    // records.
    Place(y, Cell(1, 2));
    Place(x, Cell(0, 0));
    ReportTables reports(m, *dm);
    ASSERT_TRUE(reports.FillSessionList("colocadas").ok());
    EXPECT_EQ(reports.ReportName, "colocadas");
    EXPECT_EQ(reports.ReportFilling, 0);
    dbf::Cursor& t = dm->TablaColocadas;
    ASSERT_EQ(t.RecordCount(), 2);
    ASSERT_TRUE(t.First());
    EXPECT_EQ(Field(t, "NUM"), "1");
    EXPECT_EQ(reports.SessionOfCurrentRow(t), x);
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(reports.SessionOfCurrentRow(t), y);
    EXPECT_EQ(Field(t, "SESION"), "2.0");
    EXPECT_EQ(Field(t, "DIAHORA"), "Martes (2.0)");

    // Filled again: the rows start from 1 again; a list key that is not one
    // appends nothing.
    ASSERT_TRUE(reports.FillSessionList("sincolocar").ok());
    EXPECT_EQ(dm->TablaSinColocar.RecordCount(), 0);
    // AppendReportRow picks its table by ReportName, so an unknown name makes it return false.
    // FillSessionList likewise refuses "infoprof", which names a resource report and not a list of
    // sessions.
    reports.ReportName = "nada";
    EXPECT_FALSE(reports.AppendReportRow(x, 0));
    EXPECT_FALSE(reports.FillSessionList("infoprof").ok());
}

TEST_F(ReportTablesTest, AStaleRowNamesNoSession)
{
    const int32_t x = b->Single(mat);
    Place(x, Cell(0, 0));
    ReportTables reports(m, *dm);
    ASSERT_TRUE(reports.FillSessionList("colocadas").ok());
    // The row written above still holds the old index, but no session is in use any more. The
    // lookup has to check the index against LastSession and answer -1.
    m.LastSession = -1;
    ASSERT_TRUE(dm->TablaColocadas.First());
    EXPECT_EQ(reports.SessionOfCurrentRow(dm->TablaColocadas), -1);
}

TEST_F(ReportTablesTest, ResourceReportsFillTheirTables)
{
    b->Sessions(mat, "2", "1 1");
    Place(b->Single(mat), Cell(0, 0));
    m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 5;
    m.Teachers[static_cast<size_t>(ana)].MINHDIA = 1;
    // A name longer than the grids' 40 characters is kept whole.
    const std::string name = "Fernandez-Villaverde de la Concepcion y Montenegro, Rosa";
    CopyText(m.Teachers[static_cast<size_t>(ana)].names, name.c_str());
    ReportTables reports(m, *dm);
    ASSERT_TRUE(reports.FillTeacherReport().ok());
    dbf::Cursor& info = dm->TablaInfoProf;
    ASSERT_TRUE(info.First());
    EXPECT_EQ(Field(info, "PROF"), "ANA");
    EXPECT_EQ(Field(info, "NOMPROF"), name);
    EXPECT_DOUBLE_EQ(info.FieldByName("PUESTAS").AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(info.FieldByName("SINPONER").AsFloat(), 1.0);
    // One period on day 0 meets the minimum of 1, but the other days of the week are empty and
    // fall short, so the second half is No.
    EXPECT_EQ(Field(info, "MAXMIN"), "Si / No");

    ASSERT_TRUE(reports.FillTeacherAvailability().ok());
    dbf::Cursor& avail = dm->TablaProfDisp;
    ASSERT_TRUE(avail.First());
    // ANA's session takes period 1 of day 0, so L1 is empty and L2, which is free, holds "D".
    EXPECT_EQ(Field(avail, "L1"), "");
    EXPECT_EQ(Field(avail, "L2"), "D");
    EXPECT_EQ(Field(avail, "L7"), "");   // beyond the periods in use
    EXPECT_EQ(Field(avail, "NOMPROF"), name);
    ASSERT_TRUE(reports.FillRoomAvailability().ok());
    EXPECT_EQ(dm->TablaAulasDisp.RecordCount(), 2);
    EXPECT_EQ(reports.ReportName, "aulasdisp");
}

// ---- Comments ----------------------------------------------------------------------------

TEST_F(ReportsTest, CommentsAreStoredByPatternAndMarkTheSolution)
{
    const int32_t ali = b->Teacher("ALI");
    SolutionComments c = LoadSolutionComments(m, m.Teachers, ana);
    EXPECT_EQ(c.applyTo, "ANA");
    EXPECT_EQ(c.note, "");

    // An empty note and an unchanged comment store nothing.
    StoreSolutionComments(m, m.Teachers, c);
    EXPECT_EQ(m.SolutionModified, 0);

    c.solution = "Revisar";
    c.note = std::string(400, 'n');
    // The pattern fits ANA and ALI but not BEA, so the note reaches two records. It is cut from
    // 400 to 299 characters on the way, while the solution comment is one text shared by the whole
    // model.
    c.applyTo = "A*";
    StoreSolutionComments(m, m.Teachers, c);
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(LoadSolutionComments(m, m.Teachers, ali).note.size(), 299u);
    EXPECT_EQ(LoadSolutionComments(m, m.Teachers, ana).solution, "Revisar");
    EXPECT_EQ(LoadSolutionComments(m, m.Teachers, bea).note, "");

    // A pattern that matches nobody stores the note nowhere.
    m.SolutionModified = 0;
    // Loading again brings the stored solution comment into c, so the note is the only change and
    // SolutionModified can stay 0.
    c = LoadSolutionComments(m, m.Teachers, bea);
    c.note = "otra";
    c.applyTo = "ZZ";
    StoreSolutionComments(m, m.Teachers, c);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(LoadSolutionComments(m, m.Teachers, bea).note, "");

    // The memo shows no empty last line.
    std::strcpy(m.SolutionComment.data(), "Linea\r\n");
    EXPECT_EQ(LoadSolutionComments(m, m.Teachers, bea).solution, "Linea");
}

} // namespace
