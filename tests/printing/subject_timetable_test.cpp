// The timetable of one subject: the session lines, the rows of
// horarioasig.dbf with and without half periods, the count of the fullest
// cell and the page it gives, a week of six days.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf_test_util.h"
#include "printing/printing_fixture.h"
#include "printing/subject_timetable.h"

namespace zw {
namespace {

using test::FixedMeasure;

struct SubjectTimetableTest : ::testing::Test {
    test::PrintingSchool school;
    Model& m = school.m;
    int32_t g1a = school.Group("1A", "A"), g1b = school.Group("1B", "B");
    int32_t ana = school.b.Teacher("ANA"), bea = school.b.Teacher("BEA");
    int32_t a1 = school.b.Room("A1"), a3 = school.b.Room("A3");

    SubjectTimetableTest()
    {
        CopyText(m.Teachers[static_cast<size_t>(ana)].names, "Ana P\xE9rez");
        CopyText(m.Teachers[static_cast<size_t>(bea)].names, "Bea Ruiz");
    }
    // A session of `line` starting at half-slot `half` of `day` (-1: unplaced).
    int32_t Start(int32_t line, int day, int half)
    {
        const int32_t s = school.b.Single(line);
        m.Sessions[static_cast<size_t>(s)].cell = day < 0 ? -1 : day * m.Periods * 2 + half;
        return s;
    }
    // A second line of the subject name of `line`.
    int32_t SameSubject(int32_t line, int32_t g, int32_t t, int32_t r)
    {
        const int32_t other = school.b.Assignment("X", g, t, r);
        m.SubjectAssignments[static_cast<size_t>(other)].subjectName =
            m.SubjectAssignments[static_cast<size_t>(line)].subjectName;
        return other;
    }
};

TEST_F(SubjectTimetableTest, ASessionsLineNamesItsTeacherGroupAndRoom)
{
    const int32_t both = school.b.Assignment("MAT", g1a, ana, a1);
    const int32_t groupOnly = school.b.Assignment("LEN", g1a, ana, kNone);
    const int32_t roomOnly = school.b.Assignment("GUA", kNone, bea, a1);
    const int32_t neither = school.b.Assignment("REU", kNone, bea, kNone);
    const int32_t several = school.b.Assignment("LAB", g1a, ana, kSeveral);
    const struct {
        int32_t line;
        const char* text;
    } cases[] = {
        {both, "Ana P\xE9rez (1A-A1)"}, {groupOnly, "Ana P\xE9rez (1A)"}, {roomOnly, "Bea Ruiz (A1)"},
        {neither, "Bea Ruiz"},          {several, "Ana P\xE9rez (1A-A3)"},
    };
    for (const auto& c : cases) {
        zw::Session& s = m.Sessions[static_cast<size_t>(Start(c.line, 0, 0))];
        if (c.line == several)
            s.chosenRoom = a3;
        EXPECT_EQ(SubjectSessionLine(m, s), c.text) << c.line;
    }
    // A reassigned group and teacher win over the session's own.
    zw::Session& s = m.Sessions[static_cast<size_t>(Start(both, 0, 0))];
    s.reassignedGroup = g1b;
    s.reassignedTeacher = bea;
    EXPECT_EQ(SubjectSessionLine(m, s), "Bea Ruiz (1B-A1)");
}

TEST_F(SubjectTimetableTest, RowsArePeriodsOrHalfPeriods)
{
    const int32_t line = school.b.Assignment("MAT", g1a, ana, a1);
    const int32_t subject = m.SubjectAssignments[static_cast<size_t>(line)].subjectName;
    const SubjectTimetable whole = BuildSubjectTimetable(m, subject);
    ASSERT_EQ(whole.rows.size(), 6u);
    for (size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(whole.rows[r].n, static_cast<int>(2 * r));
        EXPECT_EQ(whole.rows[r].hora, std::to_string(r + 1));
    }
    m.MediasHoras = 1;
    const SubjectTimetable halves = BuildSubjectTimetable(m, subject);
    ASSERT_EQ(halves.rows.size(), 12u);
    EXPECT_EQ(halves.rows[11].n, 11);
    EXPECT_EQ(halves.rows[11].hora, "12");
}

TEST_F(SubjectTimetableTest, SessionsGoToTheRowTheyStartOnInSessionOrder)
{
    const int32_t first = school.b.Assignment("MAT", g1a, ana, a1);
    const int32_t second = SameSubject(first, g1b, bea, a3);
    const int32_t other = school.b.Assignment("LEN", g1a, bea, a1);
    const int32_t subject = m.SubjectAssignments[static_cast<size_t>(first)].subjectName;
    Start(second, 0, 0);                // Monday, first period, both groups
    Start(first, 0, 0);
    Start(first, 2, 4);                 // Wednesday, third period
    Start(other, 0, 0);                 // another subject
    Start(first, -1, 0);                // unplaced
    Start(first, 1, 3);                 // starts on a half-slot without a row
    const SubjectTimetable t = BuildSubjectTimetable(m, subject);
    EXPECT_EQ(t.rows[0].days[0], "Bea Ruiz (1B-A3)\r\nAna P\xE9rez (1A-A1)\r\n");
    EXPECT_EQ(t.rows[2].days[2], "Ana P\xE9rez (1A-A1)\r\n");
    EXPECT_EQ(t.rows[1].days[1], "");
    EXPECT_EQ(t.largestCount, 2);

    // With half periods the session of half-slot 3 has its row.
    m.MediasHoras = 1;
    const SubjectTimetable halves = BuildSubjectTimetable(m, subject);
    EXPECT_EQ(halves.rows[3].days[1], "Ana P\xE9rez (1A-A1)\r\n");
    EXPECT_EQ(halves.largestCount, 2);
}

TEST_F(SubjectTimetableTest, TheFullestCellSetsTheBandsAndEveryDayHasItsColumn)
{
    FixedMeasure measure;
    const FontRecord font = MakeFont("Arial", 8);
    const struct {
        int count;
        double band, text;
    } cases[] = {{0, 1, 0}, {1, 14, 10}, {2, 24, 20}, {5, 54, 50}};
    for (const auto& c : cases) {
        const SubjectTimetableLayout l = LayOutSubjectTimetable(m, c.count, 1000, font, measure);
        EXPECT_EQ(l.detailHeight, c.band) << c.count;
        EXPECT_EQ(l.hour.height, c.text) << c.count;
        ASSERT_EQ(l.days.size(), 5u);
        EXPECT_EQ(l.days[4].height, c.text) << c.count;
        // The lines keep off the row's rules: the one above and their own,
        // on the band's last pixel, a descender's depth below the last line.
        if (c.count > 0)
            for (const ListLabel* text : {&l.hour, &l.days[0], &l.days[4]}) {
                EXPECT_GE(text->top, 1) << c.count;
                EXPECT_LE(text->top + c.count * l.lineHeight + 2, l.detailHeight - 1) << c.count;
            }
    }
    const SubjectTimetableLayout five = LayOutSubjectTimetable(m, 1, 1000, font, measure);
    EXPECT_EQ(five.dayTitles.back().text, "VIERNES");
    EXPECT_LE(five.days.back().left + five.days.back().width, 1000);

    // A six-day week: Saturday's sessions go to Dia6 and print in a sixth
    // column.
    m.Days = 6;
    const int32_t line = school.b.Assignment("MAT", g1a, ana, a1);
    Start(line, 5, 2);
    const SubjectTimetable t = BuildSubjectTimetable(m, m.SubjectAssignments[static_cast<size_t>(line)].subjectName);
    EXPECT_EQ(t.rows[1].days[5], "Ana P\xE9rez (1A-A1)\r\n");
    const SubjectTimetableLayout six = LayOutSubjectTimetable(m, 1, 1000, font, measure);
    ASSERT_EQ(six.days.size(), 6u);
    ASSERT_EQ(six.dayTitles.size(), 6u);
    EXPECT_EQ(six.dayTitles[5].text, "SABADO");
    EXPECT_GT(six.days[5].left, six.days[4].left);
    EXPECT_LE(six.days[5].left + six.days[5].width, 1000);
}

TEST_F(SubjectTimetableTest, TheTableIsMadeAnewAtEveryPrint)
{
    dbf::testing::TempDir dir;
    dbf::Engine engine;
    engine.SetAlias(dbf::kAliasZentas, dir.path());
    const int32_t line = school.b.Assignment("MAT", g1a, ana, a1);
    Start(line, 6, 0);                  // Sunday
    m.Days = 7;
    SubjectTimetable t = BuildSubjectTimetable(m, m.SubjectAssignments[static_cast<size_t>(line)].subjectName);
    ASSERT_TRUE(WriteSubjectTimetableTable(engine, t));
    std::vector<SubjectTimetable::Row> rows;
    ASSERT_TRUE(ReadSubjectTimetableTable(engine, rows));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].n, 0);
    EXPECT_EQ(rows[5].n, 10);
    EXPECT_EQ(rows[5].hora, "6");
    EXPECT_EQ(rows[0].days[6], "Ana P\xE9rez (1A-A1)\r\n");
    dbf::TableDef def;
    ASSERT_TRUE(engine.ReadDefinition(dbf::kAliasZentas, kSubjectTimetableTable, &def));
    ASSERT_EQ(def.fields.size(), 9u);
    EXPECT_EQ(def.fields[1].name, "Hora");
    EXPECT_EQ(def.fields[1].width, 30);
    EXPECT_EQ(def.fields[8].type, dbf::FieldType::Memo);

    // The next print, with half periods: the old rows are gone.
    m.MediasHoras = 1;
    t = BuildSubjectTimetable(m, kNone);
    ASSERT_TRUE(WriteSubjectTimetableTable(engine, t));
    ASSERT_TRUE(ReadSubjectTimetableTable(engine, rows));
    ASSERT_EQ(rows.size(), 12u);
    for (const SubjectTimetable::Row& r : rows)
        for (const std::string& day : r.days)
            EXPECT_EQ(day, "");
}


// The bands of the rows on an A4 landscape page (619 pixels below the
// header hold 61 lines): the fullest cell at a page or less gives every row
// its height; past a page each row takes its own lines, and one longer than
// a page fills the room left and goes on at the top of the next.
TEST_F(SubjectTimetableTest, ARowLongerThanAPageGoesOnOntoTheNext)
{
    FixedMeasure measure;
    const SubjectTimetableLayout l = LayOutSubjectTimetable(m, 1, 1000, MakeFont("Arial", 8), measure);
    const double room = 619.1;
    auto rows = [](std::vector<int> counts) {
        std::vector<SubjectTimetable::Row> out(counts.size());
        for (size_t r = 0; r < counts.size(); ++r)
            for (int i = 0; i < counts[r]; ++i)
                out[r].days[r % 5] += "X\r\n";
        return out;
    };
    using B = SubjectBand;
    const struct {
        std::vector<int> counts;
        int largest;
        std::vector<SubjectBand> bands;
    } cases[] = {
        {{0, 0}, 0, {B{0, 0, 0, 0, true}, B{1, 0, 0, 0, true}}},
        {{61, 2}, 61, {B{0, 0, 61, 61, true}, B{1, 0, 61, 61, true}}},
        {{62, 3, 0}, 62, {B{0, 0, 61, 61, false}, B{0, 61, 1, 1, true}, B{1, 0, 3, 3, true}, B{2, 0, 1, 1, true}}},
        {{1, 100}, 100, {B{0, 0, 1, 1, true}, B{1, 0, 60, 60, false}, B{1, 60, 40, 40, true}}},
        {{1, 200}, 200, {B{0, 0, 1, 1, true}, B{1, 0, 60, 60, false}, B{1, 60, 61, 61, false}, B{1, 121, 61, 61, false},
                         B{1, 182, 18, 18, true}}},
        // A row that fits on a page but not in the room left starts the next.
        {{62, 61}, 62, {B{0, 0, 61, 61, false}, B{0, 61, 1, 1, true}, B{1, 0, 61, 61, true}}},
    };
    for (const auto& c : cases) {
        const std::vector<SubjectBand> bands = PlanSubjectBands(rows(c.counts), c.largest, room, l);
        ASSERT_EQ(bands.size(), c.bands.size()) << c.largest;
        for (size_t i = 0; i < bands.size(); ++i) {
            SCOPED_TRACE(std::to_string(c.largest) + " band " + std::to_string(i));
            EXPECT_EQ(bands[i].row, c.bands[i].row);
            EXPECT_EQ(bands[i].firstLine, c.bands[i].firstLine);
            EXPECT_EQ(bands[i].lines, c.bands[i].lines);
            EXPECT_EQ(bands[i].span, c.bands[i].span);
            EXPECT_EQ(bands[i].last, c.bands[i].last);
            EXPECT_LE(l.BandHeight(bands[i].span), room);
        }
    }
    EXPECT_EQ(SubjectCellLines("A\r\nB\r\n"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(SubjectCellLines("A"), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(SubjectCellLines("").empty());
}

} // namespace
} // namespace zw
