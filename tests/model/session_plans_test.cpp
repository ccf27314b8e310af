/*
 * Checks, against a small school held in memory, how AsignaClav turns the text fields of subject
 * lines into table keys, session plans and connection grids. The fixture gives a test its own
 * Model, fills the name tables and attaches a host that records what it is asked to show. A test
 * adds lines with Line, calls Rebuild and reads the results back from that model, so a line must
 * be in place before the rebuild that should see it. Several tests rebuild again to see what
 * survives, what a refusal empties and how a freed table comes back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/connections.h"
#include "model/host.h"
#include "model/model.h"
#include "model/session_plans.h"
#include "model/text.h"

using namespace zw;

namespace {

// Equal grids have the same number of cells and agree in the fields listed here. Passing both end
// iterators makes a difference in size count as unequal, where the shorter form of std::equal
// would read past the smaller grid. A field added to ConnectionCell is compared only once it is
// added to this list.
bool SameCells(const std::vector<ConnectionCell>& x, const std::vector<ConnectionCell>& y)
{
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const ConnectionCell& a, const ConnectionCell& b) {
        return a.assignment == b.assignment && a.length == b.length && a.piece == b.piece && a.pieces == b.pieces
               && a.ringOffset == b.ringOffset && a.connection == b.connection && a.block == b.block
               && a.placedCell == b.placedCell && a.session == b.session;
    });
}

// Keeps the texts as std::string copies, because a string_view may point at characters that are
// gone after the call. ShowMessage answers IDOK at once, so a refused rebuild runs to its end
// unattended and the test reads the lists afterwards.
class RecordingHost : public Host {
public:
    std::vector<std::string> messages, captions, outOfMemory, statuses;
    // Rises with SetBusy(true) and falls with SetBusy(false). Zero after a rebuild means the calls
    // were balanced; one release too many would leave it negative.
    int busy = 0;

    int ShowMessage(std::string_view text, std::string_view caption, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        captions.emplace_back(caption);
        return IDOK;
    }
    void ShowOutOfMemory(std::string_view tag) override { outOfMemory.emplace_back(tag); }
    void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
    void SetBusy(bool b) override { busy += b ? 1 : -1; }
};

// A small school: subjects MAT LEN ING FRA, groups 1A 1B (ESO 1) and 2A
// (ESO 2), teachers PEREZ LOPEZ GARCIA, rooms A1 A2 A3, subject-teacher rows
// LEN/ESO/2, LEN/ESO/1 (LOPEZ third) and MAT/ESO/1.
struct SessionPlansTest : ::testing::Test {
    Model m;
    RecordingHost host;

    // Ids are set equal to the row index, and the tests rely on that when they expect keys as
    // plain numbers: PEREZ is 0, LOPEZ 1, group 2A is 2. The order of the names is therefore part
    // of the expectations.
    void SetUp() override
    {
        // A fatal failure in SetUp also keeps the test body from running, so no test indexes
        // tables that were not allocated.
        ASSERT_EQ(AllocateModel(m), 1);
        m.host = &host;
        m.Days = 5;
        m.Periods = 6;
        int i = 0;
        for (const char* s : {"MAT", "LEN", "ING", "FRA"}) {
            m.SubjectNames[static_cast<size_t>(i)].id = i;
            CopyText(m.SubjectNames[static_cast<size_t>(i)].ABREV, s);
            ++i;
        }
        m.SubjectNameCount = i;
        struct G { const char* abrev; const char* nivel; const char* curso; };
        i = 0;
        for (G g : {G{"1A", "ESO", "1"}, G{"1B", "ESO", "1"}, G{"2A", "ESO", "2"}}) {
            Resource& r = m.Groups[static_cast<size_t>(i)];
            r.id = i;
            CopyText(r.ABREV, g.abrev);
            CopyText(r.NIVEL(), kNivelSize, g.nivel);
            CopyText(r.CURSO(), kCursoSize, g.curso);
            ++i;
        }
        m.Groups.Count = i;
        Resources(m.Teachers, {"PEREZ", "LOPEZ", "GARCIA"});
        Resources(m.Rooms, {"A1", "A2", "A3"});
        SubjectTeacherRow(1, "ESO", "2");
        // Slot 2 of this row holds teacher index 1. The wildcard test later expects its count in
        // the same slot of the row's given list.
        SubjectTeacherRow(1, "ESO", "1").teachers[2] = 1;
        SubjectTeacherRow(0, "ESO", "1");
    }

    static void Resources(ResourceTable& t, std::initializer_list<const char*> names)
    {
        int i = 0;
        for (const char* n : names) {
            t[static_cast<size_t>(i)].id = i;
            CopyText(t[static_cast<size_t>(i)].ABREV, n);
            ++i;
        }
        t.Count = i;
    }

    // The method has the same name as the type and hides it inside the fixture, hence the zw:: in
    // front. It appends a row and returns a reference to it, so that the caller can still fill in
    // the teachers.
    zw::SubjectTeacherRow& SubjectTeacherRow(int32_t subject, const char* nivel, const char* curso)
    {
        zw::SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(m.SubjectTeacherRowCount)];
        r.id = m.SubjectTeacherRowCount++;
        r.subjectName = subject;
        CopyText(r.NIVEL, nivel);
        CopyText(r.CURSO, curso);
        return r;
    }

    // Fields left out stay empty or kNone, so Line({}) adds a line that names nothing, and a test
    // spells out only what matters to it.
    struct LineFields {
        const char* asig = "";
        const char* grup = "";
        const char* prof = "";
        std::vector<const char*> aulas = {};
        const char* sesi = "";
        const char* sesicon = "";
        int16_t ncon = static_cast<int16_t>(kNone);
        int16_t nconflex = static_cast<int16_t>(kNone);
        int16_t level = static_cast<int16_t>(kNone);
    };

    // Appends a line and returns its index, which is also its id and the index of its plan. Only
    // texts and connection numbers are written; the keys are left for AsignaClav to work out. Room
    // names after the fifth are dropped.
    int32_t Line(const LineFields& s)
    {
        const int32_t i = m.SubjectAssignmentCount++;
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a.id = i;
        CopyText(a.ASIG, s.asig);
        CopyText(a.GRUP, s.grup);
        CopyText(a.PROF, s.prof);
        for (size_t k = 0; k < s.aulas.size() && k < 5; ++k)
            CopyText(a.AULA[k], s.aulas[k]);
        CopyText(a.SESI, s.sesi);
        CopyText(a.SESICON, s.sesicon);
        a.NCON = s.ncon;
        a.NCONFLEX = s.nconflex;
        a.NIVELCON = s.level;
        return i;
    }

    // Raises DataChanged first, because AsignaClav returns 1 without doing anything while it is 0.
    // The result is handed on unchecked, since one test expects the 0 of a refused build.
    int Rebuild()
    {
        m.DataChanged = 1;
        const int result = AsignaClav(m);
        EXPECT_EQ(m.DataChanged, 1);   // left for the caller to clear
        return result;
    }

    const SessionPlan& Plan(int32_t i) { return m.SessionPlans[static_cast<size_t>(i)]; }
    const SubjectAssignment& A(int32_t i) { return m.SubjectAssignments[static_cast<size_t>(i)]; }

    // Reads a plan list up to its first zero, or to the end of the array if it holds none. The
    // cast through uint8_t keeps a stored value above 127 from coming out negative.
    static std::vector<int> Items(const int8_t (&list)[PlanLengths])
    {
        std::vector<int> v;
        for (int8_t x : list) {
            if (x == 0)
                break;
            v.push_back(static_cast<uint8_t>(x));
        }
        return v;
    }

    // True when no entry of PreviousConnections still holds a grid, a row count or a kind. It is
    // asked after first, repeated and refused builds, so an arrangement left behind on one of
    // those paths shows up.
    bool NoPreviousGrids()
    {
        return std::all_of(m.PreviousConnections.begin(), m.PreviousConnections.end(),
                           [](const Connection& c) { return c.grid.empty() && c.rows == 0 && c.kind == 0; });
    }
};

} // namespace

// A return value of 1 alone does not prove that keys were built: with DataChanged at 0 the line
// keeps kNone as its subject, no plan table appears and no status text is shown.
TEST_F(SessionPlansTest, NothingHappensWhileTheDataAreUnchanged)
{
    Line({.asig = "MAT", .grup = "1A", .prof = "PEREZ", .sesi = "2"});
    m.DataChanged = 0;
    EXPECT_EQ(AsignaClav(m), 1);
    EXPECT_TRUE(m.SessionPlans.empty());
    EXPECT_EQ(A(0).subjectName, kNone);
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(SessionPlansTest, SmallSchoolGetsKeysPlansAndGrids)
{
    const int32_t mat = Line({.asig = "MAT", .grup = "1A", .prof = "PEREZ", .aulas = {"A1"}, .sesi = "221"});
    const int32_t len = Line({.asig = "LEN", .grup = "1A", .prof = "*", .aulas = {"A1", "A2", "A3"}, .sesi = "111"});
    const int32_t ing = Line({.asig = "ING", .grup = "1A", .prof = "LOPEZ", .aulas = {"", "A2"}, .sesi = "111",
                              .sesicon = "1", .ncon = 5});
    const int32_t fra = Line({.asig = "FRA", .grup = "1B", .prof = "GARCIA", .sesi = "11", .sesicon = "1", .ncon = 5});
    const int32_t flexMat = Line({.asig = "MAT", .grup = "1B", .prof = "PEREZ", .sesi = "11", .sesicon = "(11)",
                                  .nconflex = 7, .level = 1});
    // This line belongs to an ordinary and a flexible connection at once, so it must turn up in
    // the lists and sizes of 5 and 7 alike.
    const int32_t both = Line({.asig = "LEN", .grup = "1B", .prof = "GARCIA", .sesi = "1", .sesicon = "1",
                               .ncon = 5, .nconflex = 7, .level = 2});
    const int32_t ing2 = Line({.asig = "ING", .grup = "1A", .prof = "LOPEZ", .sesi = "2"});
    const int32_t star = Line({.asig = "LEN", .grup = "2A", .prof = "*Q", .sesi = "1"});
    const int32_t empty = Line({});
    // Hour and minute are each padded with a blank to two places, which makes five characters. The
    // start is expected below as minutes from midnight: 8 * 60 + 5 = 485.
    CopyText(m.PeriodTexts[0][0].start, " 8: 5");
    m.PeriodTexts[0][0].startLength = 5;

    ASSERT_EQ(Rebuild(), 1);

    // Keys.
    EXPECT_EQ(A(mat).subjectName, 0);
    EXPECT_EQ(A(mat).group, 0);
    EXPECT_EQ(A(mat).teacher, 0);
    EXPECT_EQ(A(mat).room, 0);
    EXPECT_EQ(A(len).teacher, kSeveral);
    EXPECT_EQ(A(len).room, kSeveral);
    EXPECT_EQ(A(ing).room, kNone);        // only AULA1 named
    EXPECT_EQ(A(fra).group, 1);
    EXPECT_EQ(A(star).teacher, kNone);    // the pattern names no teacher
    EXPECT_EQ(A(empty).subjectName, kNone);
    EXPECT_EQ(A(empty).group, kNone);
    EXPECT_EQ(m.ProfIndet, 1);
    EXPECT_EQ(m.AulaIndet, 1);
    EXPECT_EQ(m.AulasAlter, 1);
    EXPECT_EQ(m.ConexFlex, 1);

    // Plans.
    EXPECT_EQ(Items(Plan(mat).lengths), (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(Plan(mat).sessions, 3);
    // Row 2 fits MAT for ESO 1, yet no row is expected here, because the line names PEREZ
    // outright. The two lines checked next have a teacher text that begins with '*'.
    EXPECT_EQ(Plan(mat).subjectTeacherRow, kNone);
    EXPECT_EQ(Plan(len).subjectTeacherRow, 1);    // LEN for ESO 1
    EXPECT_EQ(Plan(star).subjectTeacherRow, 0);   // LEN for ESO 2
    // MAT for 1A has only this line, with the three sessions of "221"; the other MAT line belongs
    // to 1B. For ing2 the total is its own one session and the three of ing, which shares subject
    // and group.
    EXPECT_EQ(Plan(mat).sameSubjectAndGroup, 3);
    EXPECT_EQ(Plan(ing2).sameSubjectAndGroup, 1 + 3);
    EXPECT_EQ(Plan(ing).sameSubjectAndGroup, 1 + (3 - 1));   // taught together once, plus its own
    EXPECT_EQ(Plan(flexMat).connectionSessions, 2);
    EXPECT_EQ(Plan(flexMat).connectionBlocks, 1);
    EXPECT_EQ(Plan(empty).sameSubjectAndGroup, 0);

    // Connections: 5 ordinary, 7 flexible, `both` in each.
    EXPECT_EQ(m.Connections[5].assignments, (std::vector<int32_t>{ing, fra, both}));
    EXPECT_EQ(m.Connections[5].kind, kOrdinaryConnection);
    EXPECT_EQ(m.Connections[7].assignments, (std::vector<int32_t>{flexMat, both}));
    EXPECT_EQ(m.Connections[7].kind, kFlexibleConnection);
    EXPECT_EQ(m.ConnectionSizes[5], 3);
    EXPECT_EQ(m.ConnectionSizes[7], 2);
    EXPECT_EQ(m.Connections[5].rows, 3);
    // One column for each period of the week: 5 days of 6 periods give 30.
    EXPECT_EQ(m.Connections[5].columns, 30);
    EXPECT_EQ(m.Connections[7].rows, 2);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(ConnectionCellAt(m, 5, row, 0)->length, 2) << row;
    EXPECT_EQ(ConnectionCellAt(m, 5, 3, 0)->length, 1);   // pattern row: block 1
    // The flexible grid: the two-piece block in row 0, `both` beside it in
    // row 1 (GARCIA teaches nothing in row 0, so column 0 suits).
    EXPECT_EQ(ConnectionCellAt(m, 7, 0, 0)->assignment, flexMat);
    EXPECT_EQ(ConnectionCellAt(m, 7, 0, 1)->piece, 1);
    EXPECT_EQ(ConnectionCellAt(m, 7, 1, 0)->assignment, both);
    // Inside the flexible grid the cell of `both` still names its ordinary connection, 5, not the
    // 7 whose grid it lies in.
    EXPECT_EQ(ConnectionCellAt(m, 7, 1, 0)->connection, 5);
    EXPECT_TRUE(m.Connections[1].grid.empty());
    EXPECT_TRUE(NoPreviousGrids());

    // Period times and frames.
    EXPECT_EQ(m.PeriodTexts[0][0].startMinutes, 485);
    EXPECT_EQ(m.TimeFrameUsed[0], 1);
    EXPECT_EQ(m.TimeFrameUsed[1], 0);
    const auto* overlap = &m.FrameOverlap[0][0][0][0];
    // The size in bytes serves as the number of elements, which holds only while an element is one
    // byte wide.
    EXPECT_TRUE(std::all_of(overlap, overlap + sizeof m.FrameOverlap, [](uint8_t v) { return v == 0; }));

    // The working text was shown and taken away again.
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), " - Trabajando . . .");
    EXPECT_EQ(host.statuses.back(), "");
    EXPECT_EQ(host.busy, 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.outOfMemory.empty());
}

// The same two lines are rebuilt three times, with only the settings changed in between. A group's
// frame reaches the plan once UsarBandas is set, and a frame number outside the table falls back
// to 0 instead of being used as an index.
TEST_F(SessionPlansTest, PlansTakeTheGroupsTimeFrameWhileFramesAreUsed)
{
    m.Groups[2].timeFrame = 1;
    const int32_t second = Line({.asig = "LEN", .grup = "2A", .sesi = "1"});
    const int32_t first = Line({.asig = "LEN", .grup = "1A", .sesi = "1"});
    ASSERT_EQ(Rebuild(), 1);
    EXPECT_EQ(Plan(second).timeFrame, 0);   // frames not in use
    m.UsarBandas = 1;
    ASSERT_EQ(Rebuild(), 1);
    EXPECT_EQ(Plan(second).timeFrame, 1);
    EXPECT_EQ(Plan(first).timeFrame, 0);
    EXPECT_EQ(m.TimeFrameUsed[0], 1);
    EXPECT_EQ(m.TimeFrameUsed[1], 1);
    m.Groups[2].timeFrame = 7;   // damaged: no such frame
    ASSERT_EQ(Rebuild(), 1);
    EXPECT_EQ(Plan(second).timeFrame, 0);
}

// Plan lists hold lengths in half periods, so "2" becomes 4, and a one with the half sign becomes
// 3. Brackets and dots in the connection text are kept as their character codes: 40, 41 and 46.
TEST_F(SessionPlansTest, PlansOfSessionLists)
{
    struct Case {
        const char* sesi;
        const char* sesicon;
        std::vector<int> lengths, connectionLengths;
        int sessions, connectionSessions, connectionBlocks;
    };
    // The literal after the half sign is split because "\xBD2" would be read as one longer hex
    // escape. In "(11).1" the bracketed pair is one block and the last 1 another, which gives
    // three sessions in two blocks. Without brackets each session is a block of its own, so
    // "11(1)" has three.
    const Case cases[] = {
        {"", "", {}, {}, 0, 0, 0},
        {"1\xBD" "2", "", {3, 4}, {}, 2, 0, 0},
        {"2", "(11).1", {4}, {40, 2, 2, 41, 46, 2}, 1, 3, 2},
        {"", "11(1)", {}, {2, 2, 40, 2, 41}, 0, 3, 3},
        {"", "(2.1)", {}, {40, 4, 46, 2, 41}, 0, 2, 1},
        // 28 items in each list: the plan keeps 14 and its terminator.
        {"1111111111111111111111111111", "2222222222222222222222222222",
         std::vector<int>(14, 2), std::vector<int>(14, 4), 14, 14, 14},
    };
    for (const Case& k : cases)
        Line({.asig = "MAT", .grup = "1A", .sesi = k.sesi, .sesicon = k.sesicon});
    // One rebuild serves the whole table. The model starts without lines, so the plan at index i
    // belongs to case i.
    ASSERT_EQ(Rebuild(), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.sesicon);
        const SessionPlan& p = Plan(static_cast<int32_t>(i));
        EXPECT_EQ(Items(p.lengths), k.lengths);
        EXPECT_EQ(Items(p.connectionLengths), k.connectionLengths);
        EXPECT_EQ(p.lengths[PlanLengths - 1], 0);
        EXPECT_EQ(p.connectionLengths[PlanLengths - 1], 0);
        EXPECT_EQ(p.sessions, k.sessions);
        EXPECT_EQ(p.connectionSessions, k.connectionSessions);
        EXPECT_EQ(p.connectionBlocks, k.connectionBlocks);
    }
}

// Fills connection 9 exactly to its limit, then adds one line more. The second build must return 0
// with a single message that names the connection, and must still clear the busy state.
TEST_F(SessionPlansTest, AConnectionTakesAHundredLinesAndRefusesTheNext)
{
    for (int i = 0; i < MaxAssignmentsPerConnection; ++i)
        Line({.asig = "MAT", .grup = "1A", .sesi = "1", .sesicon = "1", .ncon = 9});
    ASSERT_EQ(Rebuild(), 1);
    EXPECT_EQ(m.ConnectionSizes[9], 100);
    EXPECT_EQ(m.Connections[9].assignments.size(), 100u);
    EXPECT_EQ(m.Connections[9].rows, 100);
    // Taken as a copy, not a reference, so that the comparison after the refused build is against
    // the cells as they were before it.
    const std::vector<ConnectionCell> grid = m.Connections[9].grid;

    const int32_t extra = Line({.asig = "MAT", .grup = "1A", .sesi = "1", .sesicon = "1", .ncon = 9});
    EXPECT_EQ(Rebuild(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("conexi\xF3n 9"), std::string::npos) << host.messages[0];
    EXPECT_EQ(host.captions[0], "Atenci\xF3n");
    // The plans are emptied; the connections stay as the last build left them.
    EXPECT_EQ(Plan(0).sessions, 0);
    EXPECT_EQ(Plan(extra).connectionLengths[0], 0);
    EXPECT_EQ(m.Connections[9].assignments.size(), 100u);
    EXPECT_TRUE(SameCells(m.Connections[9].grid, grid));
    EXPECT_TRUE(NoPreviousGrids());
    EXPECT_EQ(host.busy, 0);
}

// Three builds in a row: the first lays out the grids, the second must keep a change made by hand,
// and the third must drop it for the connection named in ConnectionToRebuild.
TEST_F(SessionPlansTest, RebuildsKeepArrangementsAndFixedKinds)
{
    const int32_t a = Line({.asig = "MAT", .grup = "1A", .prof = "PEREZ", .sesi = "11", .sesicon = "1.1", .ncon = 5});
    Line({.asig = "ING", .grup = "1B", .prof = "LOPEZ", .sesi = "11", .sesicon = "11", .ncon = 5});
    Line({.asig = "FRA", .grup = "1A", .prof = "GARCIA", .sesi = "1", .sesicon = "1", .nconflex = 7, .level = 1});
    Line({.asig = "LEN", .grup = "1B", .prof = "LOPEZ", .sesi = "1", .sesicon = "1", .nconflex = 7, .level = 2});
    ASSERT_EQ(Rebuild(), 1);
    // Row 0 of connection 5 moved by hand from columns 0, 2 to 1, 3.
    Connection& c = m.Connections[5];
    // Row 0 starts at the front of the grid, so here the index is the column. Swapping neighbours
    // moves the cells at 0 and 2 to 1 and 3 and puts the free cells in their place.
    std::swap(c.grid[2], c.grid[3]);
    std::swap(c.grid[0], c.grid[1]);
    m.Connections[7].kind = kFixedFlexibleConnection;

    ASSERT_EQ(Rebuild(), 1);
    EXPECT_EQ(ConnectionCellAt(m, 5, 0, 1)->assignment, a);
    EXPECT_EQ(ConnectionCellAt(m, 5, 0, 3)->assignment, a);
    EXPECT_EQ(m.Connections[7].kind, kFixedFlexibleConnection);
    EXPECT_TRUE(NoPreviousGrids());

    // Naming the connection makes the next build lay it out afresh, which puts the line back in
    // columns 0 and 2. The field is set back to kNone afterwards so that it does not affect a
    // later build.
    m.ConnectionToRebuild = 5;
    ASSERT_EQ(Rebuild(), 1);
    m.ConnectionToRebuild = kNone;
    EXPECT_EQ(ConnectionCellAt(m, 5, 0, 0)->assignment, a);
    EXPECT_EQ(ConnectionCellAt(m, 5, 0, 2)->assignment, a);
}

// The rebuild comes first because the sessions refer to lines whose keys and plans it works out.
// The sessions themselves are then written by hand.
TEST_F(SessionPlansTest, WildcardTeacherSessionsCountTheirGroupOnce)
{
    const int32_t len = Line({.asig = "LEN", .grup = "1A", .prof = "*", .sesi = "11"});
    const int32_t mat = Line({.asig = "MAT", .grup = "1A", .prof = "PEREZ", .sesi = "1"});
    ASSERT_EQ(Rebuild(), 1);
    // Sets subjectTeacherRow to kNone beforehand, so a row number found later can only come from
    // FillWildcardTeacher. The returned pointer refers to the entry inside the model, not to a
    // copy.
    auto session = [&](int32_t s, int32_t line, int32_t teacher, int32_t chosen, int32_t cell) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        x.assignment = line;
        x.teacher = teacher;
        x.chosenTeacher = chosen;
        x.cell = cell;
        x.subjectTeacherRow = kNone;
        return &x;
    };
    Session* first = session(0, len, kSeveral, 1, 4);
    Session* second = session(1, len, kSeveral, 1, 8);
    Session* unplaced = session(2, len, kSeveral, 1, -1);
    Session* own = session(3, mat, 0, 0, 2);
    // Differs from the first two sessions in having another teacher put in its place, and that
    // alone keeps it from being given a row.
    Session* reassigned = session(4, len, kSeveral, 1, 6);
    reassigned->reassignedTeacher = 2;
    for (int s = 0; s < 5; ++s)
        FillWildcardTeacher(m, s);
    // Indices just outside the table on either side must be ignored.
    FillWildcardTeacher(m, -1);
    FillWildcardTeacher(m, MaxSessions);
    EXPECT_EQ(first->subjectTeacherRow, 1);
    EXPECT_EQ(second->subjectTeacherRow, 1);
    EXPECT_EQ(unplaced->subjectTeacherRow, kNone);
    EXPECT_EQ(own->subjectTeacherRow, kNone);
    EXPECT_EQ(reassigned->subjectTeacherRow, kNone);
    EXPECT_EQ(m.SubjectTeacherRows[1].given[2], 1);   // LOPEZ, third teacher of the row
    // Both placed sessions are of group 1A, so they count as 1 and not 2. The nine zeros show that
    // no other slot of the row was touched.
    EXPECT_EQ(std::count(std::begin(m.SubjectTeacherRows[1].given), std::end(m.SubjectTeacherRows[1].given), 0), 9);
}

// After the release SessionPlanAt answers null for an index that was valid before, and the next
// rebuild has to allocate the table again by itself.
TEST_F(SessionPlansTest, FreeSessionPlansReleasesTheTable)
{
    Line({.asig = "MAT", .grup = "1A", .sesi = "1"});
    ASSERT_EQ(Rebuild(), 1);
    EXPECT_NE(SessionPlanAt(m, 0), nullptr);
    FreeSessionPlans(m);
    EXPECT_EQ(SessionPlanAt(m, 0), nullptr);
    ASSERT_EQ(Rebuild(), 1);   // allocated again
    EXPECT_EQ(Plan(0).sessions, 1);
}
