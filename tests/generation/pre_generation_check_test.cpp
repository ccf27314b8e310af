/*
 * Runs CheckDataBeforeGeneration on small schools held in memory and compares what it reports,
 * counts and returns. A test builds its data through Builder(), sets FullChecksPending, and calls
 * Check(), which rebuilds the keys and working tables before the check runs. The host double
 * answers the question about the capacity tests, and the checks double records the entity checks
 * and can inject a finding or a failed numbering. Findings come back through Rows() as UTF-8 text,
 * next to the loads, weights and error counts left in the run and the model. The last test goes
 * through Numerar and Apila instead of calling the check directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "generation/pre_generation_check.h"
#include "generation/run_state.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/model.h"
#include "model/ordering.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "platform/codepage.h"

using namespace zw;
using zw::test::SchoolBuilder;

namespace {

// Texts arrive in code page 1252 and are stored as UTF-8, so expectations can be written as
// ordinary literals. The lists only grow: a test that checks twice must clear them or compare
// before the second check.
class AnsweringHost : public Host {
public:
    int answer = IDYES;
    std::vector<std::string> questions, captions, outOfMemory, errors;

    int ShowMessage(std::string_view text, std::string_view caption, MessageButtons, MessageIcon icon) override
    {
        // Errors are answered and kept apart before the icon test below, so an error box neither
        // counts as a question nor uses up the prepared answer.
        if (icon == MessageIcon::Error) {
            errors.push_back(Cp1252ToUtf8(text));
            return IDOK;
        }
        EXPECT_EQ(icon, MessageIcon::Question);
        questions.push_back(Cp1252ToUtf8(text));
        captions.push_back(Cp1252ToUtf8(caption));
        return answer;
    }
    void ShowOutOfMemory(std::string_view tag) override { outOfMemory.emplace_back(tag); }
};

// The in-memory errors table, with entity checks that record their calls
// and may report a finding.
class RecordingChecks : public InMemoryEntityChecks {
public:
    std::vector<std::string> calls;
    bool lineFinding = false;
    int numberingFailsAt = -1;   // the n-th numbering of the lines fails (0 the first)

    bool NumberSubjectLines(Model& m, std::vector<int32_t>& ids) override
    {
        // The value is compared before it is lowered. With 1 the first call passes and leaves 0,
        // the second fails and leaves -1, and later calls go further below zero and pass. The
        // initial -1 therefore never matches.
        if (numberingFailsAt-- == 0)
            return false;
        return InMemoryEntityChecks::NumberSubjectLines(m, ids);
    }

    void CheckSubjectNames(Model&) override { calls.push_back("names"); }
    void CheckSubjectLines(Model& m) override
    {
        // The call is recorded before the finding is added, so the order of calls can be compared
        // whether or not a finding is injected.
        calls.push_back("lines");
        if (lineFinding)
            AddDataError(m, "bad line", "ASIG", 0, 3);
    }
    void AddMissingAsigProfRows(Model&) override { calls.push_back("asigprof rows"); }
    void CheckTeacherAssignments(Model&) override { calls.push_back("asigprof"); }
    int CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index) override
    {
        // Kind and index are joined without a separator and the base check still runs, so its own
        // findings reach the rows as well.
        calls.push_back(std::string(kind) + std::to_string(index));
        return InMemoryEntityChecks::CheckGroupsTeachersRooms(m, kind, index);
    }
};

// The part of an ErrorRow that the tests compare. Its line counts from 0, while the line numbers
// inside the messages count from 1.
struct Row {
    std::string text;   // UTF-8
    std::string table;
    int line;

    bool operator==(const Row&) const = default;
};

// GoogleTest finds this through the namespace of Row and prints readable rows when a comparison
// fails.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << '{' << r.text << ", " << r.table << ", " << r.line << '}';
}

// GoogleTest makes a new fixture for each test, so nothing carries over between tests. Within one
// test the model, the recorded calls and the host's lists persist from one Check() to the next.
struct PreGenerationCheckTest : ::testing::Test {
    Model m;
    AnsweringHost host;
    RecordingChecks checks;
    GenerationRun run;
    AssignmentOrder order;
    OrderingWeights weights;

    // A fatal failure here keeps the test body from running on a model without its tables.
    void SetUp() override { ASSERT_EQ(AllocateModel(m), 1); }

    // Must come before Check(), which needs the host and the run tables set here. Tests that loop
    // over cases call it once per case, so the run tables are allocated again for each.
    SchoolBuilder Builder()
    {
        SchoolBuilder b(m);
        m.host = &host;
        AllocateRunTables(m, run);
        return b;
    }

    // What Numerar does around the check: the keys are rebuilt, the tables
    // taken and zeroed.
    int Check()
    {
        // Tests edit the model between checks, so the change is marked each time before the keys
        // are rebuilt. The mark must also outlive the check: CleanDataWithoutCapacityTests reads
        // it back as 1.
        m.DataChanged = 1;
        EXPECT_EQ(AsignaClav(m), 1);
        // Sized at each call because the number of lines differs between cases. The weights start
        // from zero, so a weight still at 0 afterwards shows that the capacity tests did not run.
        order.assign(static_cast<size_t>(m.SubjectAssignmentCount) + SpareRecords, AssignmentOrderEntry{});
        weights.GroupWeights.assign(MaxGroups + SpareRecords, 0.0f);
        weights.TeacherWeights.assign(MaxTeachers + SpareRecords, 0.0f);
        weights.RoomWeights.assign(MaxRooms + SpareRecords, 0.0f);
        weights.ConnectionWeights.assign(MaxConnections, 0.0f);
        return CheckDataBeforeGeneration(m, run, checks, order, weights);
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        for (const ErrorRow& r : checks.Rows)
            rows.push_back({Cp1252ToUtf8(r.text), r.table, r.line});
        return rows;
    }
    bool Has(const Row& row) const
    {
        const std::vector<Row> rows = Rows();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    int CountOf(const std::string& text) const
    {
        const std::vector<Row> rows = Rows();
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.text == text; }));
    }

    // Writes the same pattern into the first `days` days of 12 half-slots each; position 4 of day
    // 2 lands in cell 2 * 12 + 4 = 28. Cells the pattern does not reach stay '.', and a pattern
    // longer than 12 would run into the following day.
    void Grid(ResourceTable& t, int32_t i, const std::string& day, int days = 5)
    {
        PreferenceGrid& g = t[static_cast<size_t>(i)].grid;
        g.fill('.');
        for (int d = 0; d < days; ++d)
            for (size_t h = 0; h < day.size(); ++h)
                g[static_cast<size_t>(d) * 12 + h] = day[h];
    }
};

// Section headings are rows too: they belong to no table and carry line -1.
const Row kErrores{"ERRORES:", "", -1};
const Row kAdvertencias{"ADVERTENCIAS", "", -1};

TEST_F(PreGenerationCheckTest, NoSubjectNameStopsSilently)
{
    Builder();
    m.DataErrors = 1;
    // A row and an error count left from before: both must be gone even though the check stops
    // without reporting anything.
    checks.Rows.push_back({"old", "", -1, -1});
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(checks.Rows.empty());
    EXPECT_EQ(m.DataErrors, 0);
    EXPECT_TRUE(checks.calls.empty());
}

TEST_F(PreGenerationCheckTest, NoSubjectLineIsAnError)
{
    auto b = Builder();
    b.Subject("MAT");
    // Full checks are pending, yet no question may be asked: the missing lines stop the check
    // before the capacity tests are offered.
    m.FullChecksPending = 1;
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(Rows(), (std::vector<Row>{kErrores, {"No hay asignaturas para colocar.", "", -1}}));
    EXPECT_EQ(m.DataErrors, 1);
    EXPECT_TRUE(host.questions.empty());
}

// The lines are numbered twice, before the entity checks and before the
// capacity tests: a numbering that fails is said and stops the check.
TEST_F(PreGenerationCheckTest, ANumberingThatFailsStopsTheCheck)
{
    for (int failing : {0, 1}) {
        auto b = Builder();
        const int32_t g = b.Group("1A");
        b.Sessions(b.Assignment("MAT", g, kNone, kNone), "1", "1");
        m.FullChecksPending = 1;
        // Both lists are emptied for each case, since the first failure would otherwise still be
        // in them when the second is compared.
        host.errors.clear();
        checks.calls.clear();
        checks.numberingFailsAt = failing;
        EXPECT_EQ(Check(), 0) << failing;
        EXPECT_EQ(host.errors, std::vector<std::string>{"No se han podido numerar las líneas de asignaturas."});
        // A failure at the first numbering leaves no entity check recorded; at the second they
        // have already run.
        EXPECT_EQ(checks.calls.empty(), failing == 0);
    }
}

TEST_F(PreGenerationCheckTest, CleanDataWithoutCapacityTests)
{
    auto b = Builder();
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1");
    // The lines are created as ZOO, ART, FRA, so a numbering by creation order would differ from
    // the alphabetical one expected below.
    const int32_t zoo = b.Assignment("ZOO", g, t, r);
    const int32_t art = b.Assignment("ART", g, t, kNone);
    const int32_t fra = b.Assignment("FRA", b.Group("1B"), b.Teacher("BEA"), r);
    b.Sessions(zoo, "2", "11");
    b.Sessions(art, "1", "1", "1", 4);
    b.Sessions(fra, "1", "1", "1", 4);
    m.FullChecksPending = 0;

    EXPECT_EQ(Check(), 1);
    EXPECT_TRUE(host.questions.empty());
    // Nothing found: no heading either.
    EXPECT_EQ(Rows(), std::vector<Row>{});
    EXPECT_EQ(checks.calls, (std::vector<std::string>{"names", "lines", "asigprof rows", "asigprof", "Grup-1",
                                                      "Prof-1", "Aula-1"}));
    EXPECT_EQ(m.DataChanged, 1);
    // Rows numbered in the order of the subject abbreviations.
    EXPECT_EQ(m.SessionPlans[static_cast<size_t>(art)].rowNumber, 1);
    EXPECT_EQ(m.SessionPlans[static_cast<size_t>(fra)].rowNumber, 2);
    EXPECT_EQ(m.SessionPlans[static_cast<size_t>(zoo)].rowNumber, 3);
    // Loads, usable cells, connection sizes; no resource weight.
    EXPECT_EQ(run.GroupLoads[static_cast<size_t>(g)], ResourceLoad(m, 1, g));
    // ANA gives two periods of ZOO and one of ART; a period is two half-slots, so 3 * 2 = 6.
    EXPECT_EQ(run.TeacherLoads[static_cast<size_t>(t)], 6);
    EXPECT_EQ(run.RoomLoads[static_cast<size_t>(r)], ResourceLoad(m, 3, r));
    EXPECT_GT(run.RoomLoads[static_cast<size_t>(r)], 0);
    // The check fills the entries in plain line order, spare records included. The order by
    // difficulty is seen only after Numerar, in the last test.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i].line, static_cast<int32_t>(i));
    // No resource of ZOO closes a cell, so the whole week of 5 * 12 half-slots counts.
    EXPECT_EQ(order[static_cast<size_t>(zoo)].usableCells, 60);
    // ART and FRA are the two lines of connection 4; connection 5 has none.
    EXPECT_FLOAT_EQ(weights.ConnectionWeights[4], 2.0f);
    EXPECT_FLOAT_EQ(weights.ConnectionWeights[5], 0.0f);
    EXPECT_EQ(weights.GroupWeights[static_cast<size_t>(g)], 0.0f);
    EXPECT_EQ(weights.TeacherWeights[static_cast<size_t>(t)], 0.0f);
}

TEST_F(PreGenerationCheckTest, CapacityTestsAreOfferedForAFullRun)
{
    auto b = Builder();
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA");
    b.Sessions(b.Assignment("MAT", g, t, kNone), "3", "111");
    m.FullChecksPending = 1;

    // Declining the tests does not refuse the data: the check still returns 1, but the weights
    // stay at zero.
    host.answer = IDNO;
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(host.questions, std::vector<std::string>{" ¿ HACER COMPROBACIONES ? "});
    EXPECT_EQ(host.captions, std::vector<std::string>{"Atención"});
    EXPECT_EQ(Rows(), std::vector<Row>{});
    EXPECT_EQ(weights.GroupWeights[static_cast<size_t>(g)], 0.0f);

    host.answer = IDYES;
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Rows(), std::vector<Row>{});
    EXPECT_EQ(checks.StoppingWarnings(), 0);
    // Load over free half-slots: three periods make 6, and the open week has 60.
    EXPECT_FLOAT_EQ(weights.GroupWeights[static_cast<size_t>(g)], 6.0f / 60.0f);
    EXPECT_FLOAT_EQ(weights.TeacherWeights[static_cast<size_t>(t)], 6.0f / 60.0f);
    EXPECT_EQ(m.DataErrors, 0);
}

TEST_F(PreGenerationCheckTest, EntityFindingsStopThePreparation)
{
    auto b = Builder();
    b.Sessions(b.Assignment("MAT", b.Group("1A"), kNone, kNone), "1", "1");
    checks.lineFinding = true;
    m.FullChecksPending = 1;
    // The capacity tests are declined, so the injected entity finding alone has to stop the
    // preparation.
    host.answer = IDNO;
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(m.DataErrors, 1);
    EXPECT_EQ(m.SubjectLineErrors, 1);
    EXPECT_EQ(Rows(), (std::vector<Row>{kErrores, {"bad line", "ASIG", 0}}));
    // Zero although the check stopped, because an error stopped it and not warnings alone.
    EXPECT_EQ(checks.StoppingWarnings(), 0);
}

TEST_F(PreGenerationCheckTest, WarningsAloneStopItAndAreCountedUnderTheirHeadingOnly)
{
    auto b = Builder();
    const int32_t g = b.Group("1A");
    b.Sessions(b.Assignment("ZOO", g, kNone, kNone), "3", "111");
    PreferenceGrid& grid = m.Groups[static_cast<size_t>(g)].grid;
    grid.fill('x');
    // One free period against the three that ZOO needs, which yields warnings but no error.
    grid[0] = grid[1] = '.';
    m.FullChecksPending = 1;
    host.answer = IDYES;
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(m.DataErrors, 1);
    // The ERRORES heading had nothing under it: only the warnings show.
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front(), kAdvertencias);
    EXPECT_EQ(CountOf("ERRORES:"), 0);
    // Each row below the heading is one warning, hence the count less one.
    EXPECT_EQ(checks.StoppingWarnings(), static_cast<int32_t>(rows.size()) - 1);

    // With an error besides, both sections show and the warnings are not
    // all that stopped it.
    checks.lineFinding = true;
    EXPECT_EQ(Check(), 0);
    // At least four rows: the two headings, the injected error and one warning or more.
    ASSERT_GE(Rows().size(), 4u);
    EXPECT_EQ(Rows()[0], kErrores);
    EXPECT_EQ(Rows()[1], (Row{"bad line", "ASIG", 0}));
    EXPECT_EQ(Rows()[2], kAdvertencias);
    EXPECT_EQ(checks.StoppingWarnings(), 0);

    // A clean check forgets them.
    checks.lineFinding = false;
    // The reference still points into the group's record, so this opens the whole week again for
    // the last check.
    grid.fill('.');
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(checks.StoppingWarnings(), 0);
}

TEST_F(PreGenerationCheckTest, TooFewUsableCellsForALine)
{
    auto b = Builder();
    const int32_t g = b.Group("1A");
    b.Sessions(b.Assignment("ZOO", g, kNone, kNone), "3", "111");
    b.Sessions(b.Assignment("ART", b.Group("1B"), kNone, kNone), "1", "1");
    // Two usable cells in the whole week.
    PreferenceGrid& grid = m.Groups[static_cast<size_t>(g)].grid;
    grid.fill('x');
    grid[0] = grid[1] = '.';
    m.FullChecksPending = 1;
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(m.DataErrors, 1);
    // ZOO is the second line in abbreviation order.
    EXPECT_TRUE(Has({"Nº de huecos insuficiente para asig. nº  2", "ASIG", 1}));
    EXPECT_TRUE(Has({"Nº de huecos menor que nº de horas de clase en grupo:  1A", "GRUPOS", 0}));
    EXPECT_EQ(CountOf("Nº de huecos insuficiente para asig. nº  1"), 0);
}

// A group, teacher or room whose class half-slots exactly fill the free
// half-slots of its own grid passes; one free half-slot fewer is reported
// under its kind and stops the run. Every grid leaves the same four
// half-slots (Monday's and Tuesday's first period) for two sessions of one
// period, so that only the resource with a cell taken away is short.
TEST_F(PreGenerationCheckTest, FreeCellsAtTheLoadPassAndOneFewerIsReported)
{
    const struct {
        const char* what;
        // A pointer to member rather than to a table, so the cases stay independent of the
        // fixture's model and are applied to it inside the loop.
        ResourceTable Model::*shortOf;   // the table whose resource loses a cell, or none
        const char* finding;
    } cases[] = {
        {"every load exactly fills its cells", nullptr, ""},
        {"the group one short", &Model::Groups, "Nº de huecos menor que nº de horas de clase en grupo:  1A|GRUPOS"},
        {"the teacher one short", &Model::Teachers, "Nº de huecos menor que nº de horas de clase en prof:  ANA|PROFES"},
        {"the room one short", &Model::Rooms, "Nº de huecos menor que nº de horas de clase en aula:  AU1|AULAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = Builder();
        const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1");
        b.Sessions(b.Assignment("MAT", g, t, r), "2", "11");
        for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
            PreferenceGrid& grid = (*table)[0].grid;
            grid.fill('x');
            grid[0] = grid[1] = grid[12] = grid[13] = '.';
        }
        // Cell 13 is the second half of Tuesday's first period. Without it three half-slots remain
        // for a load of four.
        if (c.shortOf != nullptr)
            (m.*c.shortOf)[0].grid[13] = 'x';
        m.FullChecksPending = 1;
        host.answer = IDYES;

        const int result = Check();
        std::vector<std::string> findings;
        // Only the capacity rows are collected, so other findings caused by the missing cell do
        // not disturb the comparison. A line other than 0 is added to the text and makes it
        // differ.
        for (const Row& row : Rows())
            if (row.text.starts_with("Nº de huecos menor"))
                findings.push_back(row.text + "|" + row.table + (row.line == 0 ? "" : " line " + std::to_string(row.line)));
        if (c.shortOf == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Rows(), std::vector<Row>{});
            EXPECT_EQ(m.DataErrors, 0);
            // Four half-slots of load over four free ones: a full resource weighs exactly 1.
            EXPECT_FLOAT_EQ(weights.GroupWeights[static_cast<size_t>(g)], 1.0f);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m.DataErrors, 1);
            EXPECT_EQ(findings, std::vector<std::string>{c.finding});
        }
    }
}

// The longest run of allowed half-slots in a day is four (two periods): a
// session of that length fits, one half-period longer does not.
TEST_F(PreGenerationCheckTest, ASessionFitsUpToTheLongestRunOfAllowedPeriods)
{
    const struct {
        // The byte \xBD is the one-half sign of code page 1252, so the lengths are 1.5, 2 and 2.5
        // periods, or 3, 4 and 5 half-slots.
        const char* sesi;   // one session, as long as the weekly hours
        bool fits;
        const char* message;
    } cases[] = {
        {"1\xBD", true, ""},
        {"2", true, ""},
        {"2\xBD", false, "No cabe la sesión de 2.5 horas de la asig. nº 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sesi);
        auto b = Builder();
        const int32_t g = b.Group("1A");
        b.Sessions(b.Assignment("MAT", g, kNone, kNone), c.sesi, c.sesi);
        // Runs of 4, 3 and 3 half-slots. The last run of one day touches the first run of the next
        // in the array, seven cells in a row, yet five half-slots must not fit: a run ends with
        // its day.
        Grid(m.Groups, g, "....x...x...");
        m.FullChecksPending = 1;
        EXPECT_EQ(Check(), c.fits ? 1 : 0);
        std::vector<std::string> fits;
        for (const Row& r : Rows())
            if (r.text.starts_with("No cabe"))
                fits.push_back(r.text);
        EXPECT_EQ(fits, c.fits ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST_F(PreGenerationCheckTest, MoreConnectionBlocksThanFreeDays)
{
    for (uint8_t tipo : {uint8_t{0}, uint8_t{'B'}}) {
        SCOPED_TRACE(tipo);
        auto b = Builder();
        const int32_t g = b.Group("1A");
        const int32_t a = b.Assignment("MAT", g, kNone, kNone);
        // Three one-period sessions in connection 8. TIPO is set on the plan that Sessions returns
        // and is the only difference between the two cases.
        b.Sessions(a, "3", "111", "1.1.1", 8).TIPO = tipo;
        // Only Monday and Tuesday have free cells.
        PreferenceGrid& grid = m.Groups[static_cast<size_t>(g)].grid;
        grid.fill('x');
        // Two whole days give 24 half-slots for a load of 6, so cells are plentiful and only days
        // are short: three sessions for two days.
        std::fill(grid.begin(), grid.begin() + 24, '.');
        m.FullChecksPending = 1;
        // The result is left unread because only the presence of this one message is under test.
        Check();
        EXPECT_EQ(CountOf("Nº de dias libres insuf. para las sesiones de asig nº  1"), tipo == 'B' ? 0 : 1);
    }
}

TEST_F(PreGenerationCheckTest, ConnectedLinesInOneRoomWithDifferentTeachers)
{
    auto b = Builder();
    const int32_t au1 = b.Room("AU1", '3');
    const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR");
    b.Sessions(b.Assignment("A1", b.Group("1A"), ana, au1), "1", "1", "1", 7);
    b.Sessions(b.Assignment("A2", b.Group("1B"), bea, au1), "1", "1", "1", 7);
    b.Sessions(b.Assignment("A3", b.Group("1C"), car, au1), "1", "1", "1", 7);
    b.Sessions(b.Assignment("A4", b.Group("1D"), car, au1), "1", "1", "1", 7);   // same teacher as A3
    m.FullChecksPending = 1;
    EXPECT_EQ(Check(), 0);
    // Builds the message for a line number counted from 1.
    auto w4 = [](int line) {
        return "Revise la conexión nº 7. Asigs.en conexión tienen igual aula y distinto profesor. Línea nº "
               + std::to_string(line) + ".";
    };
    // Each line is compared with the earlier ones and the finding goes to the later: none for A1,
    // one for A2, two for A3. A4 also gets two, since A3 has the same teacher and does not count
    // against it.
    EXPECT_EQ(CountOf(w4(1)), 0);
    EXPECT_EQ(CountOf(w4(2)), 1);
    EXPECT_EQ(CountOf(w4(3)), 2);
    EXPECT_EQ(CountOf(w4(4)), 2);
    EXPECT_TRUE(Has({w4(3), "ASIG", 2}));
}

TEST_F(PreGenerationCheckTest, CountsOfGroupsTeachersAndRooms)
{
    auto b = Builder();
    std::strcpy(m.DayNames[0], "Lunes");
    const int32_t g = b.Group("1A");
    const int32_t ana = b.Teacher("ANA"), dan = b.Teacher("DAN"), eva = b.Teacher("EVA");
    const int32_t au1 = b.Room("AU1");
    // ANA cannot teach on Monday's first period: the group has one line that
    // may use it and one that may not.
    b.Sessions(b.Assignment("MAT", g, ana, kNone), "1", "1");
    b.Sessions(b.Assignment("LEN", g, kNone, kNone), "1", "1");
    // Closes both halves of Monday's first period. MAT is then barred there while LEN, which has
    // no teacher, is still allowed, giving the count of 1 expected below.
    m.Teachers[static_cast<size_t>(ana)].grid[0] = 'x';
    m.Teachers[static_cast<size_t>(ana)].grid[1] = 'x';
    // DAN and AU1: 31 periods asked of a week of 30.
    b.Sessions(b.Assignment("EF", b.Group("2A"), dan, au1), "31", "1");
    // EVA has no line of her own; her hours come from a subject-teacher row.
    b.Sessions(b.Assignment("ING", b.Group("3A"), kSeveral, kNone), "31", "1");
    // Ties EVA to ING, whose line names no single teacher. Its 31 periods become her load of 62
    // half-slots.
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    CopyText(row.ASIG, "ING");
    CopyText(row.PR[0], "EVA");
    row.NGR[0] = 1;
    m.SubjectTeacherRowCount = 1;
    m.FullChecksPending = 1;

    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(run.TeacherLoads[static_cast<size_t>(eva)], 62);
    EXPECT_TRUE(Has({"Nº de asig. permitidas ['.' o 'p'] en grupo 1A, dia Lunes a hora: 1.0 es 1", "GRUPOS", 0}));
    EXPECT_EQ(CountOf("Nº de asig. permitidas ['.' o 'p'] en grupo 1A, dia  a hora: 2.0 es 2"), 0);
    EXPECT_TRUE(Has({"Nº de h. de clase mayor que nº de h. permit. en prof.  DAN", "PROFES", 1}));
    EXPECT_TRUE(Has({"Nº de h. de clase mayor que nº de h. permit. en aula  AU1", "AULAS", 0}));
    // EVA's load is just as excessive, but this test does not report a teacher whose hours come
    // only from a subject-teacher row.
    EXPECT_EQ(CountOf("Nº de h. de clase mayor que nº de h. permit. en prof.  EVA"), 0);
    EXPECT_EQ(CountOf("Nº de h. de clase mayor que nº de h. permit. en prof.  ANA"), 0);
    EXPECT_EQ(CountOf("Nº de h. de clase mayor que nº de h. permit. en grupo  1A"), 0);
}

TEST_F(PreGenerationCheckTest, GroupWithFewerPermittedPeriodsThanHours)
{
    auto b = Builder();
    const int32_t g = b.Group("1A"), ana = b.Teacher("ANA");
    b.Sessions(b.Assignment("MAT", g, ana, kNone), "2", "11");
    // ANA is free in one period of the week only.
    m.Teachers[static_cast<size_t>(ana)].grid.fill('x');
    // The group's own week stays open, so the shortage comes through its teacher: one permitted
    // period for two periods of MAT. It is reported against the group all the same.
    m.Teachers[static_cast<size_t>(ana)].grid[0] = m.Teachers[static_cast<size_t>(ana)].grid[1] = '.';
    m.FullChecksPending = 1;
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(Has({"Nº de h. de clase mayor que nº de h. permit. en grupo  1A", "GRUPOS", 0}));
}

// Numerar through the engine's seam, then Apila.
TEST_F(PreGenerationCheckTest, PreparationThroughTheEngineSeam)
{
    auto b = Builder();
    const int32_t g = b.Group("1A"), ana = b.Teacher("ANA"), au1 = b.Room("AU1");
    m.SubjectNames[0].POND = 2;
    b.Sessions(b.Assignment("MAT", g, ana, au1), "3", "21");
    b.Sessions(b.Assignment("LEN", g, ana, au1), "1", "1");
    // Emptied so that the size found afterwards can only come from the preparation itself.
    run.GroupLoads.clear();
    m.FullChecksPending = 0;
    m.DataChanged = 1;

    InMemoryEntityChecks entity;
    GenerationPreparation preparation(run, entity);
    AssignmentOrder o;
    ASSERT_EQ(Numerar(m, preparation, o), 1);
    EXPECT_EQ(run.GroupLoads.size(), static_cast<size_t>(MaxGroups + SpareRecords));
    // Three periods of MAT and one of LEN, two half-slots each.
    EXPECT_EQ(run.GroupLoads[static_cast<size_t>(g)], 8);
    EXPECT_EQ(run.TeacherLoads[static_cast<size_t>(ana)], 8);
    EXPECT_EQ(run.GroupDifficultyTable[static_cast<size_t>(g)], GroupDifficulty(m, g, 8));
    // The longer line is the more difficult one and comes last.
    EXPECT_EQ(o[0].line, 1);
    EXPECT_EQ(o[1].line, 0);
    ASSERT_EQ(Apila(m, o), 1);
    // The sessions occupy records 0 to 3: LEN takes one, the two-period session of MAT takes two
    // linked records, 1 and 2, and its one-period session takes the last.
    EXPECT_EQ(m.LastSession, 3);
    EXPECT_EQ(m.Sessions[0].assignment, 1);
    EXPECT_EQ(m.Sessions[1].assignment, 0);
    EXPECT_EQ(m.Sessions[1].next, 2);

    // A check that refuses releases the working tables.
    entity.Rows.clear();
    // FullChecksPending is still 0, so the refusal comes from the entity finding and not from the
    // capacity tests.
    checks.lineFinding = true;
    GenerationPreparation refusing(run, checks);
    ResetSessions(m, 0);
    EXPECT_EQ(Numerar(m, refusing, o), 0);
    EXPECT_TRUE(run.GroupLoads.empty());
    EXPECT_TRUE(o.empty());
}

} // namespace
