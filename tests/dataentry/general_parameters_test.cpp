/*
 * Drives the logic behind the general parameters dialog without a window: values are loaded from a
 * small model, altered as typing would alter them and applied, then the result code, the model and
 * the messages that reached the host are compared. An apply ends accepted, cancelled, or asking to
 * be shown again, and in that last case some values are already stored. The values go in by
 * reference and can come back changed; several tests apply the same struct twice. The period
 * tables are edited straight in the model, outside an apply.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataentry/general_parameters.h"
#include "dataentry_fixture.h"
#include "generation/validation.h"
#include "model/cell_layout.h"
#include "model/distribution.h"
#include "model/placement.h"
#include "model/school_builder.h"

namespace zw {
namespace {

using test::KeyedHost;
using test::SchoolBuilder;

struct GeneralParametersTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};   // 5 days x 6 periods, a solution present
    KeyedHost host;
    InMemoryValidationTables tables;
    CellLayoutGrid layouts = {};
    // Member initialisers run in declaration order, so the model and the builder must stay
    // declared above these calls.
    int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1"), r2 = b.Room("AU2");
    int32_t line = b.Assignment("MAT", g, t, r);

    void SetUp() override
    {
        m.host = &host;
        test::SetSchoolDay(m);
        b.Sessions(line, "3", "111");
        // A model with a solution has its days and periods locked, as DaysAndPeriodsEditable shows
        // in the last test, so the solution is cleared before a test changes the week.
        m.SolutionExists = 0;
    }
    int Apply(GeneralParameterValues& v) { return ApplyGeneralParameters(m, v, layouts, tables); }
    std::vector<int32_t> Bounds() const { return std::vector<int32_t>(m.BlockBounds.begin(), m.BlockBounds.end()); }
};

TEST_F(GeneralParametersTest, BreaksMustBeFilledFromTheLeft)
{
    struct Case {
        std::array<int, 6> breaks;
        int result;
        int32_t blockCount;
        std::vector<int32_t> bounds;
    };
    // Bounds count half-slots, two to a period: a break after period 2 lies at 4 and the day of 6
    // periods ends at 12. Unused places hold -1.
    const std::vector<int32_t> former = {0, 4, 12, -1, -1, -1, -1, -1, -1, -1};
    // A zero followed by a break is a gap and is refused, as in 3, 0, 5. Breaks 3 and 5 give the
    // bounds 6, 10 and 12. A sixth break after period 6 lands on the end of the day, so 12 stands
    // twice and the seventh block is empty.
    const Case cases[] = {
        {{3, 0, 5}, ParaGenShowAgain, 2, former},
        {{3, 5, 0}, ParaGenAccepted, 3, {0, 6, 10, 12, -1, -1, -1, -1, -1, -1}},
        {{0, 0, 0, 0, 0, 4}, ParaGenShowAgain, 2, former},
        {{1, 2, 3, 4, 5, 6}, ParaGenAccepted, 7, {0, 2, 4, 6, 8, 10, 12, 12, -1, -1}},
        {{}, ParaGenAccepted, 1, {0, 12, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.breaks));
        m.Cortes = {2, 0, 0, 0, 0, 0};
        // The blocks are made again from the single break, so a refused case is compared with
        // known bounds and not with those the case before left.
        RecomputeBlocks(m);
        host.messages.clear();
        GeneralParameterValues v = LoadGeneralParameters(m);
        v.cortes = c.breaks;
        // Changed along with the breaks: the first case is refused, and the 4 found in the model
        // afterwards shows this value was stored all the same.
        v.maxHoras = 4;
        EXPECT_EQ(Apply(v), c.result);
        EXPECT_EQ(m.BlockCount, c.blockCount);
        EXPECT_EQ(Bounds(), c.bounds);
        // Shown again, the dialog keeps what was typed; the model keeps the
        // breaks its blocks were made from, and what was stored before.
        EXPECT_EQ(v.cortes, c.breaks);
        EXPECT_EQ(m.MaxHorasDia, 4);
        if (c.result == ParaGenShowAgain) {
            EXPECT_EQ(host.Keys(), std::vector<std::string>{"SCortesAcumulados"});
            EXPECT_EQ(m.Cortes[0], 2);
        } else {
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(m.Cortes[0], c.breaks[0]);
        }
    }
}

TEST_F(GeneralParametersTest, HalfPeriodsStayWhileSomethingUsesThem)
{
    struct Case {
        const char* what;
        const char* key;
    };
    const Case cases[] = {
        {"line", "SAsigMediasHoras"},
        {"session", "SSesEnMedio"},
        {"text", "STextEnMedio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchoolBuilder fresh(m);
        const int32_t l = fresh.Assignment("LEN", fresh.Group("1B"), fresh.Teacher("BEA"), kNone);
        m.MediasHoras = 1;
        const std::string what = c.what;
        if (what == "line") {
            // 0xBD is the one-half sign in Latin-1, so the line asks for one and a half periods.
            fresh.Sessions(l, "1\xBD", "1\xBD");
        } else if (what == "session") {
            const int32_t s = fresh.Single(l, 1);
            // Cell 3 is odd, the second half of the second period, a place that whole periods do
            // not have.
            ASSERT_EQ(PlaceRing(m, s, 3), 1);
        } else {
            m.CellTexts[0].cell = 5;
        }
        m.Teachers[0].grid[0] = 'x';
        const PreferenceGrid grid = m.Teachers[0].grid;
        host.messages.clear();
        GeneralParameterValues v = LoadGeneralParameters(m);
        v.mediasHoras = false;
        // Asked for together with the flag, so a refusal that came after the week was re-laid
        // would show in the days and the grid.
        v.days = 4;
        EXPECT_EQ(Apply(v), ParaGenCancelled);
        EXPECT_EQ(host.Keys(), std::vector<std::string>{c.key});
        EXPECT_EQ(m.MediasHoras, 1);
        EXPECT_EQ(m.Days, 5);   // the week is not changed
        EXPECT_EQ(m.Teachers[0].grid, grid);
    }
}

TEST_F(GeneralParametersTest, ANewWeekReLaysTheGridsAndShowsTheWholeDayInEveryLayout)
{
    m.MediasHoras = 1;   // texts on second halves
    m.Teachers[t].grid.fill('x');
    m.CellTexts[0].cell = 10;              // Monday, half-slot 10
    m.CellTexts[1].cell = 12 + 11;         // Tuesday, half-slot 11
    m.CellTexts[2].cell = 12 + 9;          // Tuesday, half-slot 9
    m.CellTextCount = 3;
    GeneralParameterValues v = LoadGeneralParameters(m);
    v.periods = 5;
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_TRUE(host.messages.empty());    // no placed session: nothing asked
    EXPECT_EQ(m.Periods, 5);
    EXPECT_EQ(m.CellTexts[0].cell, -1);
    EXPECT_EQ(m.CellTexts[1].cell, -1);
    // Going from 12 to 10 half-slots a day moves Tuesday's slot 9 from cell 21 to cell 19. Slots
    // 10 and 11 have no place in the shorter day, so those texts lose their cell.
    EXPECT_EQ(m.CellTexts[2].cell, 10 + 9);
    EXPECT_EQ(std::count(m.Teachers[t].grid.begin(), m.Teachers[t].grid.begin() + 50, 'x'), 50);
    for (const auto& models : layouts)
        for (const CellLayout& l : models) {
            EXPECT_EQ(l.FirstPeriod, 1);
            EXPECT_EQ(l.LastPeriod, 5);
        }
    EXPECT_EQ(Bounds()[1], 10);

    // A sixth day takes cells 50 to 59. They held 'x' in the former week of 60 cells, so they must
    // be emptied and not merely uncovered.
    v.days = 6;
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_EQ(m.Days, 6);
    for (int c = 50; c < 60; ++c) {
        EXPECT_EQ(m.Teachers[t].grid[c], '.');
        EXPECT_EQ(m.Groups.Occ(g, 0, c), -1);
    }
}

TEST_F(GeneralParametersTest, RemovingPlacedSessionsIsAskedAndCancelChangesNothing)
{
    const int32_t s = b.Single(line);
    ASSERT_EQ(PlaceRing(m, s, 4 * 12 + 10), 1);   // Friday, last period
    GeneralParameterValues v = LoadGeneralParameters(m);
    v.periods = 5;
    host.answers = {IDCANCEL};
    EXPECT_EQ(Apply(v), ParaGenCancelled);
    EXPECT_EQ(host.Keys(), std::vector<std::string>{"SQuitarSesiones"});
    EXPECT_EQ(m.Periods, 6);
    // Day 4 times 12 plus 10 is cell 58. The session and its teacher's occupancy name each other,
    // and a cancel has to leave both ends in place.
    EXPECT_EQ(m.Sessions[s].cell, 58);
    EXPECT_EQ(m.Teachers.Occ(t, 0, 58), s);

    host.messages.clear();
    host.answers = {IDOK};
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_EQ(m.Periods, 5);
    EXPECT_EQ(m.Sessions[s].cell, -1);
    // The whole grid is searched because re-laying shifts cells: an entry left behind could stand
    // somewhere other than 58.
    for (int c = 0; c < GridCells; ++c)
        EXPECT_EQ(m.Teachers.Occ(t, 0, c), -1);
}

TEST_F(GeneralParametersTest, TheDataForceTheirFlagsOn)
{
    // A line with two rooms, one with the undetermined teacher, one in a
    // flexible connection, and a group with an expression.
    b.ExtraRoom(line, 2, r2);
    const int32_t star = b.Assignment("EF", g, kSeveral, r);
    b.Sessions(star, "2", "11", "", kNone, 4);
    m.Groups[g].distribution = {};
    DistributionTextToCode(m, m.Groups[g].distribution, "x(0,1)");

    GeneralParameterValues v = LoadGeneralParameters(m);
    EXPECT_FALSE(v.aulaIndet);
    // The apply writes the boxes in v as well as the model's flags, so a dialog holding these
    // values shows what the data forced.
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_EQ(m.SubjectAssignments[line].room, kSeveral);
    for (bool GeneralParameterValues::*box : {&GeneralParameterValues::aulaIndet, &GeneralParameterValues::aulasAlter,
                                              &GeneralParameterValues::profIndet, &GeneralParameterValues::conexFlex,
                                              &GeneralParameterValues::macrosPref})
        EXPECT_TRUE(v.*box);
    EXPECT_EQ(m.AulaIndet, 1);
    EXPECT_EQ(m.AulasAlter, 1);
    EXPECT_EQ(m.ProfIndet, 1);
    EXPECT_EQ(m.ConexFlex, 1);
    EXPECT_EQ(m.MacrosPref, 1);
    // Flags nothing forces follow their boxes.
    v.prGrAs = v.noNuevos = v.usarNombresAsig = true;
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_EQ(m.PrGrAs + m.NoNuevosNomasgProfGrupAula + m.UsarNombresAsig, 3);
}

TEST_F(GeneralParametersTest, TwoTimeFramesStayOnWhileAGroupUsesTheSecond)
{
    EXPECT_TRUE(ToggleTwoTimeFrames(m));
    EXPECT_FALSE(ToggleTwoTimeFrames(m));
    // Frames count from 0, so 1 is the second one. The toggle above left the flag off; it is set
    // by hand so that the next call tries to turn it off.
    m.Groups[g].timeFrame = 1;
    m.UsarBandas = 1;
    EXPECT_TRUE(ToggleTwoTimeFrames(m));
    EXPECT_EQ(m.UsarBandas, 1);
}

TEST_F(GeneralParametersTest, TimeFrameFindingsAreShownAndTheDialogComesBack)
{
    // Frame 0's second period starts before its first ends.
    CopyText(m.PeriodTexts[0][2].start, "08:10");
    GeneralParameterValues v = LoadGeneralParameters(m);
    v.minHoras = 1;
    EXPECT_EQ(Apply(v), ParaGenShowAgain);
    ASSERT_EQ(host.messages.size(), 1u);
    ASSERT_GE(tables.Rows.size(), 2u);
    std::string joined;
    for (const ErrorRow& row : tables.Rows)
        joined += row.text + "\n";
    // The findings go out as one message: the rows' texts in order, each ended by a line break.
    EXPECT_EQ(host.messages[0], joined);
    EXPECT_EQ(m.MinHorasDia, 1);   // stored before the check

    CopyText(m.PeriodTexts[0][2].start, "09:00");
    host.messages.clear();
    EXPECT_EQ(Apply(v), ParaGenAccepted);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GeneralParametersTest, PeriodTablesEditTheModelInPlace)
{
    m.MediasHoras = 0;
    // Two rows to a period give 6 x 2 = 12. Odd rows are second halves and stay hidden without
    // half periods; row 12 is past the day.
    EXPECT_EQ(FrameTableRows(m), 12);
    EXPECT_TRUE(FrameRowShown(m, 0));
    EXPECT_FALSE(FrameRowShown(m, 1));
    EXPECT_FALSE(FrameRowShown(m, 12));
    m.MediasHoras = 1;
    EXPECT_TRUE(FrameRowShown(m, 11));

    m.DataChanged = 0;
    // Texts are cut to 15 characters. The literal is split because the letter a is a hex digit and
    // would be read as part of the F1 escape.
    EXPECT_TRUE(SetPeriodCell(m, 1, 3, PeriodTextColumn, "Segunda hora de la ma\xF1" "ana"));
    EXPECT_EQ(PeriodCell(m, 1, 3, PeriodTextColumn), "Segunda hora de");
    EXPECT_EQ(m.DataChanged, 1);
    EXPECT_TRUE(SetPeriodCell(m, 1, 3, PeriodStartColumn, "09:15:00"));
    EXPECT_EQ(PeriodCell(m, 1, 3, PeriodStartColumn), "09:15");
    EXPECT_EQ(m.PeriodTexts[1][3].startLength, 5);
    EXPECT_TRUE(SetPeriodCell(m, 1, 3, PeriodLengthColumn, " 45 "));
    EXPECT_EQ(PeriodCell(m, 1, 3, PeriodLengthColumn), "45");
    EXPECT_EQ(m.PeriodTexts[1][3].durationLength, 2);
    // Three refusals: the label column takes no typing, frame 2 is past the two time frames, and
    // row 40 is past the table.
    EXPECT_FALSE(SetPeriodCell(m, 1, 3, PeriodLabelColumn, "X"));
    EXPECT_FALSE(SetPeriodCell(m, 2, 3, PeriodTextColumn, "X"));
    EXPECT_FALSE(SetPeriodCell(m, 0, 40, PeriodTextColumn, "X"));

    EXPECT_TRUE(SetDayPeriodCell(m, 0, 39, 6, "Domingo tarde y noche"));
    EXPECT_EQ(DayPeriodCell(m, 0, 39, 6), "Domingo tarde y");
    EXPECT_FALSE(SetDayPeriodCell(m, 0, 39, 7, "X"));
    EXPECT_EQ(DayPeriodCell(m, 0, -1, 0), "");
}

TEST_F(GeneralParametersTest, AStartThatIsNoTimeOfDayIsRefusedAndTheRowKept)
{
    struct Case {
        const char* typed;
        const char* kept;   // null: refused
    };
    const Case cases[] = {
        {"23:59", "23:59"}, {"24:00", nullptr}, {"00:59", "00:59"}, {"00:60", nullptr}, {"99:99", nullptr},
        {"08:30", "08:30"}, {"7:30", "07:30"},  {"8:05", "08:05"},  {" 8:05", "08:05"}, {" 07:30 ", "07:30"},
        {"10:05:00", "10:05"},
        // Read as typed, never completed: a missing digit or an empty start
        // is refused, and the row keeps its start.
        {"08:5", nullptr},  {"07:3", nullptr},  {" 8:3 ", nullptr}, {"", nullptr},      {"   ", nullptr},
        {"0730", nullptr},  {"7:3", nullptr},   {"8a:00", nullptr}, {"9:60", nullptr},  {"12:345", nullptr},
    };
    for (int halfSlot : {0, 11}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + " at row " + std::to_string(halfSlot));
            const bool taken = c.kept != nullptr;
            EXPECT_EQ(PeriodStartIsTimeOfDay(c.typed), taken);
            CopyText(m.PeriodTexts[0][halfSlot].start, "11:00");
            m.PeriodTexts[0][halfSlot].startLength = 5;
            // Compared byte by byte after a refusal, so a changed length or neighbouring column
            // would show too.
            const PeriodRow before = m.PeriodTexts[0][halfSlot];
            m.DataChanged = 0;
            EXPECT_EQ(SetPeriodCell(m, 0, halfSlot, PeriodStartColumn, c.typed), taken);
            if (!taken) {
                EXPECT_EQ(std::memcmp(&m.PeriodTexts[0][halfSlot], &before, sizeof before), 0);
                EXPECT_EQ(m.DataChanged, 0);
            } else {
                EXPECT_EQ(PeriodCell(m, 0, halfSlot, PeriodStartColumn), c.kept);
                EXPECT_EQ(m.PeriodTexts[0][halfSlot].startLength, 5);
            }
        }
    }
    EXPECT_NE(PeriodStartRefusal(m, "99:99").find("\"99:99\""), std::string::npos);
    EXPECT_NE(PeriodStartRefusal(m, "99:99").find("hh:mm o h:mm"), std::string::npos);
    EXPECT_EQ(host.Keys(), std::vector<std::string>{});   // the refusal is told by the window that typed it
}

TEST_F(GeneralParametersTest, LoadingTakesTheModelsValuesAndTheDayNamesOfTheLanguage)
{
    m.Cortes = {3, 25, 0, 0, 0, 0};
    m.MaxHorasDia = 6;
    m.AulasAlter = 1;
    const GeneralParameterValues v = LoadGeneralParameters(m);
    EXPECT_EQ(v.days, 5);
    EXPECT_EQ(v.periods, 6);
    EXPECT_EQ(v.cortes[0], 3);
    EXPECT_EQ(v.cortes[1], 20);   // held to the spin edit's range
    EXPECT_EQ(v.maxHoras, 6);
    EXPECT_TRUE(v.aulasAlter);
    EXPECT_FALSE(v.aulaIndet);
    EXPECT_EQ(std::string(m.DayNames[0]), "[SLunes]Lunes");
    EXPECT_TRUE(DaysAndPeriodsEditable(m));
    m.SolutionExists = 1;
    EXPECT_FALSE(DaysAndPeriodsEditable(m));
}

} // namespace
} // namespace zw
