/*
 * Drives the importers of timetable data from DBF tables into a model and its working tables. A
 * test writes source tables into the exchange folder or the Import folder, runs an importer on the
 * shared model, data module and fake dialog steps, and then compares the working tables, the model
 * fields and the messages shown. Much of the checking is about all or nothing: a refused or
 * cancelled import must leave memory and working tables as they were. The fixtures build on each
 * other, from plain table makers up to the capacity tests, whose Expect helper compares the whole
 * data set before and after. Row numbers in messages count from 1, while IDs in the working tables
 * count from 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "exchange/import_tables.h"
#include "exchange_fixture.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/dbf/dbf_format.h"
#include "platform/files.h"

namespace zw::testing {
namespace {

// The text the tests expect in CUAD1 and CUAD2 wherever the source gives no grid: 200 dots, one
// for each cell, all free.
const std::string kDots(200, '.');

// Makes the exchange tables that several tests share. Rows and IDs are fixed here, so a change to
// a row's order or values changes what the tests below must expect.
class ImportTest : public ExchangeTest {
protected:
    // Leaves out AULAT, ASIGT and DIASHORAST, so an import of these tables alone has names, groups
    // and teachers but no rooms, lines or periods.
    void Catalogue()
    {
        // A number after the colon in a field name is the field's width. The three rows cover
        // ESTAREA false, true and empty.
        MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE", "COD", "CODLARGO", "ESTAREA:1"},
                  {{"Matemáticas", "MAT", "MATEM", "F"}, {"Guardia", "GUA", "GUARDIA", "T"}, {"Lengua", "LEN", "LENGUA", ""}});
        // The second group gives a MARCO and no MAXALUM, the first the reverse, so each optional
        // field is seen both filled and empty.
        MakeTable(Exchange(), "GRUPOST.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "MARCO", "MAXALUM", "TUTOR"},
                  {{"1A", "M", "ESO", "1", "A", "", "25", "ANA"}, {"1B", "T", "ESO", "1", "B", "1", "", ""}});
        MakeTable(Exchange(), "proft.DBF", {"ABREV", "NOMBRE", "DEPART", "EMAIL"},
                  {{"ANA", "Ana Pérez", "Ciencias", "ana@example.org"}});
    }
    // A row may hold fewer values than the table has fields: with NCONEX present, a row of six
    // values leaves its connection empty. Without NCONEX the table shows that the field is
    // optional.
    void Lines(std::vector<std::vector<std::string>> rows, bool withConnections = true)
    {
        // SESIONES is 20 wide so that a text of 18 digits reaches the importer whole and the cut
        // to 14 is the importer's own doing.
        std::vector<std::string> fields{"CASIG", "CPROF", "CGRUP", "CAULA", "HORAS", "SESIONES:20"};
        if (withConnections)
            fields.push_back("NCONEX");
        MakeTable(Exchange(), "ASIGT.DBF", fields, rows);
    }
};

TEST_F(ImportTest, CatalogueRowsStartWithFreeCellsAndTakeTheOptionalFields)
{
    Catalogue();
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);

    const auto names = Work("NomAsg.dbf");
    ASSERT_EQ(names.size(), 3u);
    // N and ID both come from the row's place. For subject names N counts by ones from 1, so the
    // third row has N 3 and ID 2.
    EXPECT_EQ(names[2].at("N"), "3");
    EXPECT_EQ(names[2].at("ID"), "2");
    // The background colour follows the record's ID, here 2, not its N.
    EXPECT_EQ(names[2].at("COLORFONDO"), std::to_string(PaletteColour(m, 2)));
    // ESTAREA decides ACTIV: the "T" row gives 1 and the "F" row gives 0.
    EXPECT_EQ(names[1].at("ACTIV"), "1");
    EXPECT_EQ(names[0].at("ACTIV"), "0");
    EXPECT_EQ(names[0].at("ABREV8"), "MATEM");

    const auto groups = Work("grup.dbf");
    ASSERT_EQ(groups.size(), 2u);
    // Groups are numbered in tens, unlike subject names: the second group has N 20.
    EXPECT_EQ(groups[1].at("N"), "20");
    EXPECT_EQ(groups[0].at("BANDAH"), "0");   // empty MARCO
    EXPECT_EQ(groups[1].at("BANDAH"), "1");
    EXPECT_EQ(groups[0].at("MAXALUM"), "25");
    EXPECT_EQ(groups[0].at("TUTOR"), "ANA");
    EXPECT_EQ(groups[0].at("CUAD1"), kDots);
    EXPECT_EQ(groups[0].at("CUAD2"), kDots);

    const auto teachers = Work("prof.dbf");
    ASSERT_EQ(teachers.size(), 1u);
    // proft has no fields for the daily limits, so the teacher gets the defaults, at most 5 and at
    // least 2.
    EXPECT_EQ(teachers[0].at("MAXHDIA"), "5");
    EXPECT_EQ(teachers[0].at("MINHDIA"), "2");
    EXPECT_EQ(teachers[0].at("EMAIL"), "ana@example.org");
    // No AULAT: the rooms stay as the rebuild left them.
    EXPECT_TRUE(Work("aula.dbf").empty());
    // A finished import marks data as loaded, drops the solution flag, since the old timetable
    // does not belong to the new data, and has asked for the general parameters once.
    EXPECT_EQ(m.DataLoaded, 1);
    EXPECT_EQ(m.SolutionExists, 0);
    EXPECT_EQ(steps.shown, 1);
}

TEST_F(ImportTest, LinesTakeHoursSessionsRoomsAndConnections)
{
    // The first row has 0 hours with a session text that disagrees, the second has loose spaces
    // around its rooms and too many session digits, and the third has no hours at all.
    Lines({{"MAT", "ANA", "1A", "AU1", "0", "2"},
           {"LEN", "*", "1A", " AU1 , LAB,GYM,AU2, AU3", "4", "123456789012345678", "7"},
           {"FIS", "BEA", "1B", "", "", "1"}});
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
    const auto lines = Work("asig.dbf");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("NHORAS"), "1");
    // With 0 hours the line becomes one hour in one session, so the source's "2" does not survive
    // beside NHORAS 1.
    EXPECT_EQ(lines[0].at("SESI"), "1");
    EXPECT_EQ(lines[0].at("NCON"), "");
    // SESICON stays empty on a line without a connection; the next line has one, and its SESICON
    // repeats the cut SESI.
    EXPECT_EQ(lines[0].at("SESICON"), "");
    EXPECT_EQ(lines[1].at("NHORAS"), "4");
    // A line keeps 14 sessions: the 18 digits of the source lose their last four.
    EXPECT_EQ(lines[1].at("SESI"), "12345678901234");
    EXPECT_EQ(lines[1].at("SESICON"), "12345678901234");
    // The exchange import pads a connection number with zeros to three digits, so 7 is stored as
    // "007".
    EXPECT_EQ(lines[1].at("NCON"), "007");
    // The room list is split at its commas and each code is trimmed, so " AU1 " matches the plain
    // code AU1.
    EXPECT_EQ(lines[1].at("AULA0"), "AU1");
    EXPECT_EQ(lines[1].at("AULA1"), "LAB");
    EXPECT_EQ(lines[1].at("AULA2"), "GYM");
    EXPECT_EQ(lines[1].at("AULA3"), "AU2");
    EXPECT_EQ(lines[1].at("AULA4"), "AU3");   // five rooms, the most a line holds
    EXPECT_EQ(lines[2].at("NHORAS"), "1");      // a null HORAS
    EXPECT_EQ(lines[2].at("N"), "3");
    EXPECT_EQ(lines[2].at("ID"), "2");
}

TEST_F(ImportTest, ABadValueWritesNothingAndReportsTheRow)
{
    Catalogue();
    // The first row is good and the second is not, so an importer that wrote rows as it read them
    // would leave a line behind. The catalogue tables are good as well and must still not be
    // written.
    Lines({{"MAT", "ANA", "1A", "AU1", "2", "11"}, {"LEN", "ANA", "1A", "AU1", "dos", "11"}}, false);
    // A value other than the usual five days, so that a model reset halfway through a failed
    // import would show.
    m.Days = 4;
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Failed);
    EXPECT_TRUE(host.Said("ASIGT.DBF, fila 2, campo HORAS: \"dos\" no es un número"));
    EXPECT_TRUE(Work("NomAsg.dbf").empty());
    EXPECT_TRUE(Work("asig.dbf").empty());
    EXPECT_EQ(steps.shown, 0);
    EXPECT_EQ(m.Days, 4);
}

// A connection number is a whole number from 1 to 999: any other refuses the
// import with its table, row and field named, and nothing is written.
TEST_F(ImportTest, ConnectionNumbersFromOneTo999)
{
    Catalogue();
    // One value above the range, one below it and one that lies inside it but is not whole.
    for (const char* bad : {"1000", "0", "2.5"}) {
        SCOPED_TRACE(bad);
        // Without this, a message left by the round before could satisfy the check for this one.
        host.messages.clear();
        Lines({{"MAT", "ANA", "1A", "AU1", "2", "11", "1"}, {"LEN", "ANA", "1A", "AU1", "2", "11", bad}});
        ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Failed);
        EXPECT_TRUE(host.Said("ASIGT.DBF, fila 2, campo NCONEX: no es un número de conexión de 1 a 999"));
        EXPECT_TRUE(Work("NomAsg.dbf").empty());
        EXPECT_TRUE(Work("asig.dbf").empty());
        EXPECT_EQ(steps.shown, 0);
    }
    // Both ends of the range are taken: 1 becomes "001" and 999 fills the three digits.
    Lines({{"MAT", "ANA", "1A", "AU1", "2", "11", "1"}, {"LEN", "ANA", "1A", "AU1", "2", "11", "999"}});
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
    const auto lines = Work("asig.dbf");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("NCON"), "001");
    EXPECT_EQ(lines[1].at("NCON"), "999");
}

TEST_F(ImportTest, DaysAndPeriodsInFivePasses)
{
    std::vector<std::vector<std::string>> rows;
    // Seven periods of day 1 in frame 0, starting at 8:11, 8:12 and so on to 8:17, so every period
    // can be told by its start and its label.
    for (int p = 1; p <= 7; ++p)
        rows.push_back({"1", std::to_string(p), "0", "Lunes", "P" + std::to_string(p), "8:" + std::to_string(10 + p), "55"});
    // A day that is no number does not stop the import; the run below still ends in Done with the
    // other rows taken.
    rows.push_back({"X", "1", "0", "Nada", "", "", ""});
    rows.push_back({"2", "1", "0", "Martes larguísimo de más de veinte", "", "", ""});
    // The only row of frame 1. It is what makes the import report two time frames and turn on
    // UsarBandas.
    rows.push_back({"1", "2", "1", "Lunes", "Tarde", "15:00", "50"});
    MakeTable(Exchange(), "DIASHORAST.DBF", {"DIA", "HORA", "MARCO", "TEXTODIA", "TEXTOHOR", "HORADESDE", "MINUTOS"}, rows);
    // Set beforehand to show that the import puts it back to 0.
    m.MediasHoras = 1;
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);

    EXPECT_EQ(m.Periods, 7);
    EXPECT_EQ(steps.periodsShown, 7);
    EXPECT_EQ(m.MediasHoras, 0);
    EXPECT_EQ(m.UsarBandas, 1);
    EXPECT_TRUE(host.Said("2 marcos horarios"));
    EXPECT_EQ(TextOf(m.DayNames[0]), "Lunes");
    // A day name holds 20 characters; a longer one is cut, not refused.
    EXPECT_EQ(TextOf(m.DayNames[1]).size(), 20u);
    // The first index is the frame. The second is twice the period less one, as a whole period
    // takes two half-period places: HORA 3 is at 4, and HORA 2 of frame 1 is at 2 below. This is a
    // reference, so the checks after UpdateTimeFrames see the refreshed row.
    const PeriodRow& third = m.PeriodTexts[0][4];
    EXPECT_EQ(TextOf(third.secondLabel), "P3");
    // A start with a one-digit hour is the hour it says, kept as "hh:mm".
    EXPECT_EQ(TextOf(third.start), "08:13");
    EXPECT_EQ(third.startLength, 5);
    UpdateTimeFrames(m);
    EXPECT_EQ(TextOf(third.start), "08:13");
    // UpdateTimeFrames works out the minutes from midnight from the text: 08:13 gives 480 + 13 =
    // 493.
    EXPECT_EQ(third.startMinutes, 8 * 60 + 13);
    EXPECT_EQ(TextOf(third.duration), "55");
    EXPECT_EQ(third.durationLength, 2);
    EXPECT_EQ(TextOf(m.PeriodTexts[1][2].start), "15:00");
    EXPECT_EQ(TextOf(m.PeriodTexts[1][2].secondLabel), "Tarde");
}

TEST_F(ImportTest, AStartThatIsNoTimeOfDayRefusesTheImportNamingItsRow)
{
    Catalogue();
    // Each pair is the index of the row to spoil and the text to put there. Rows 0 and 2 belong to
    // different frames, so the check is seen to cover both. The texts are one without a colon and
    // ones whose minutes have a single digit.
    for (const auto& [bad, text] : {std::pair{0, "8h30"}, std::pair{2, "8h30"}, std::pair{0, "08:5"},
                                    std::pair{2, "7:3"}}) {
        SCOPED_TRACE(text);
        std::vector<std::vector<std::string>> rows = {{"1", "1", "0", "Lunes", "8:00", "55"},
                                                      {"1", "2", "0", "Lunes", "8:55", "55"},
                                                      {"1", "1", "1", "Lunes", "9:00", "55"}};
        // Column 4 is HORADESDE in the field list of the table made next.
        rows[static_cast<size_t>(bad)][4] = text;
        MakeTable(Exchange(), "DIASHORAST.DBF", {"DIA", "HORA", "MARCO", "TEXTODIA", "HORADESDE", "MINUTOS"}, rows);
        // Periods, a day name and the first period row are given known values, because a refusal
        // must leave the model's time frames alone and not only the working tables.
        m.Periods = 6;
        CopyText(m.DayNames[0], "Monday");
        // Taken as a copy, not a reference, so that it still holds the old row after the import.
        const PeriodRow first = m.PeriodTexts[0][0];
        host.messages.clear();
        EXPECT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Failed) << bad;
        // The message counts rows from 1: index 2 is reported as "fila 3".
        EXPECT_TRUE(host.Said("fila " + std::to_string(bad + 1) + ", campo HORADESDE")) << bad;
        EXPECT_EQ(m.Periods, 6);
        EXPECT_EQ(TextOf(m.DayNames[0]), "Monday");
        EXPECT_EQ(m.PeriodTexts[0][0], first);
        EXPECT_TRUE(Work("NomAsg.dbf").empty());
    }
}

TEST_F(ImportTest, PeriodCountIsHeldToTheModelLimitWithAWarning)
{
    // 20 periods fit and pass quietly; 21 do not. The surplus does not fail the import: the count
    // is held at 20 and the message gives the number found.
    for (int count : {20, 21}) {
        std::vector<std::vector<std::string>> rows;
        for (int p = 1; p <= count; ++p)
            rows.push_back({"1", std::to_string(p), "0", "Lunes", "8:00", "30"});
        MakeTable(Exchange(), "DIASHORAST.DBF", {"DIA", "HORA", "MARCO", "TEXTODIA", "HORADESDE", "MINUTOS"}, rows);
        host.messages.clear();
        ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
        EXPECT_EQ(m.Periods, 20) << count;
        // Checks both directions at once: the warning must appear for 21 and must be missing for
        // 20.
        EXPECT_EQ(host.Said("21 horas"), count == 21) << count;
    }
}

TEST_F(ImportTest, CancelledParametersLeaveModelAndTablesAsTheyWere)
{
    Catalogue();
    MakeTable(Exchange(), "DIASHORAST.DBF", {"DIA", "HORA", "MARCO", "TEXTODIA", "HORADESDE", "MINUTOS"},
              {{"1", "1", "0", "Lunes", "8:00", "60"}});
    // The old data differ from what the tables hold (one period, day \"Lunes\", three subject
    // names), so anything taken over before the cancel would show.
    m.Periods = 6;
    m.SubjectNameCount = 1;
    CopyText(m.SubjectNames[0].ABREV, "OLD");
    CopyText(m.DayNames[0], "Monday");
    steps.cancel = true;
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Cancelled);
    EXPECT_EQ(m.Periods, 6);
    EXPECT_EQ(TextOf(m.DayNames[0]), "Monday");
    EXPECT_EQ(m.SubjectNameCount, 1);
    EXPECT_TRUE(Work("NomAsg.dbf").empty());
    EXPECT_TRUE(Work("grup.dbf").empty());
}

// A code cut to the working table's width could become another record's
// code: such an import is refused naming the table, the row and the field,
// and nothing is written. A code exactly as wide as the field is taken.
TEST_F(ImportTest, CodesLongerThanTheirFieldsAndASixthRoomAreRefusedAndWriteNothing)
{
    // A label for the trace, a function that writes the faulty table, and the piece of the message
    // that has to name table, row and field.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
    };
    // As long as a code may be. It is a good code in the first case, where only the row after it
    // is refused, and is imported by itself at the end of the test.
    const std::string ten(10, 'M');
    const Case cases[] = {
        {"COD",
         [&] {
             // Row 1 has a code of 10 characters and row 2 one of 12, so the refusal has to name
             // row 2.
             MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE", "COD", "CODLARGO"},
                       {{"Mates 1", ten, "M1"}, {"Mates 2", "MATEMATICAS2", "M2"}});
         },
         "AsigNomt.DBF, fila 2, campo COD: el código \"MATEMATICAS2\" tiene más de 10 caracteres"},
        {"group ABREV",
         [&] {
             MakeTable(Exchange(), "GRUPOST.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"},
                       {{"1ESOA-TARDE", "T", "ESO", "1", "A"}});
         },
         "GRUPOST.DBF, fila 1, campo ABREV"},
        {"CPROF",
         [&] { Lines({{"MAT", "PROFESORA12", "1A", "AU1", "2", "11"}}); },
         "ASIGT.DBF, fila 1, campo CPROF"},
        {"a room of CAULA",
         [&] { Lines({{"MAT", "ANA", "1A", "AU1, LABORATORIO", "2", "11"}}); },
         "ASIGT.DBF, fila 1, campo CAULA: el código \"LABORATORIO\""},
        {"a sixth room in CAULA",
         [&] { Lines({{"MAT", "ANA", "1A", "AU1", "2", "11"}, {"LEN", "ANA", "1A", "A1,A2,A3,A4,A5,A6", "2", "11"}}); },
         "ASIGT.DBF, fila 2, campo CAULA: tiene más de cinco aulas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the exchange folder, since the faulty table of an earlier case would otherwise
        // be read again and could be the one refused.
        for (const auto& e : std::filesystem::directory_iterator(Exchange()))
            std::filesystem::remove(e.path());
        c.make();
        host.messages.clear();
        steps.shown = 0;
        m.Days = 4;
        ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Failed);
        // On a miss the first message shown is printed, which tells whether another rule refused
        // the import or nothing was said.
        EXPECT_TRUE(host.Said(c.said)) << (host.messages.empty() ? "" : host.messages[0]);
        EXPECT_TRUE(host.Said("No se ha podido completar el intercambio de datos."));
        for (const char* table : {"NomAsg.dbf", "grup.dbf", "prof.dbf", "asig.dbf"})
            EXPECT_TRUE(Work(table).empty()) << table;
        EXPECT_EQ(steps.shown, 0);
        EXPECT_EQ(m.Days, 4);
    }

    // At the width: taken whole.
    for (const auto& e : std::filesystem::directory_iterator(Exchange()))
        std::filesystem::remove(e.path());
    MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE", "COD", "CODLARGO"}, {{"Mates 1", ten, "M1"}});
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
    EXPECT_EQ(Work("NomAsg.dbf").at(0).at("ABREV"), ten);
}

// Other texts are cut to their fields, and the import says which.
TEST_F(ImportTest, ShortenedNamesAreNamed)
{
    // NOMBRE is made 120 wide so that the 90 letters arrive whole and are cut to 80 by the import.
    // MATEMATICAS has 11 letters and loses one in the field of 10.
    MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE:120", "COD", "CODLARGO"},
              {{"Mates", "MAT", "MATEMATICAS"}, {std::string(90, 'x'), "LEN", "LEN"}});
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
    EXPECT_TRUE(host.Said("se han acortado"));
    EXPECT_TRUE(host.Said("AsigNomt.DBF, fila 1, CODLARGO"));
    EXPECT_TRUE(host.Said("AsigNomt.DBF, fila 2, NOMBRE"));
    EXPECT_EQ(Work("NomAsg.dbf").at(1).at("NOMBRE"), std::string(80, 'x'));
}

// The general-parameters dialog is shown over the imported data alone; a
// cancelled dialog gives the data set in memory back whole.
TEST_F(ImportTest, TheParametersDialogSeesOnlyTheImportedData)
{
    // A school with one placed line, different from anything in the exchange tables, so its return
    // after a cancel can be recognised.
    test::SchoolBuilder b(m, 5, 6);
    const int32_t g = b.Group("2B"), t = b.Teacher("LUIS"), r = b.Room("AU9");
    ASSERT_EQ(b.Single(b.Assignment("FIS", g, t, r)), 0);
    m.DataLoaded = 1;
    m.SolutionExists = 1;
    ASSERT_EQ(PlaceRing(m, 0, 6), 1);
    const std::string before = DataFileImage(m);
    const auto grid = m.Groups.Occupancy(0);
    // The values are copied out because the model behind the grid is worked on during the import.
    const std::vector<int32_t> occupied(grid.begin(), grid.end());
    Catalogue();

    // Notes what the model holds at the moment the dialog opens and then lets the fake answer as
    // usual. Its members start at -1, a value no count can have, so a dialog that never opened
    // cannot pass for an empty model.
    struct Seen : FakeSteps {
        bool EditGeneralParameters(Model& x) override
        {
            groups = x.Groups.Count;
            names = x.SubjectNameCount;
            lines = x.SubjectAssignmentCount;
            days = x.Days;
            return FakeSteps::EditGeneralParameters(x);
        }
        int32_t groups = -1, names = -1, lines = -1, days = -1;
    } seen;
    seen.cancel = true;
    for (int importer = 0; importer < 3; ++importer) {
        SCOPED_TRACE(importer);
        // Put back to -1 for each importer, or the zeros noted in the round before would satisfy
        // the checks.
        seen.groups = seen.names = seen.lines = -1;
        const ExchangeResult result = importer == 0   ? ImportardatosGestion(m, dm, seen)
                                      : importer == 1 ? ImportarDatosGrupos(m, dm, seen)
                                                      : ImportarDatosGestionP10(m, dm, seen);
        ASSERT_EQ(result, ExchangeResult::Cancelled);
        // The old school has one group and one line, so zeros here mean that the dialog was not
        // shown the old data.
        EXPECT_EQ(seen.groups, 0);
        EXPECT_EQ(seen.names, 0);
        EXPECT_EQ(seen.lines, 0);
        EXPECT_EQ(seen.days, 5);
        // The image covers the data set; the solution flag and the group's occupancy are compared
        // beside it so that the placed timetable is known to be back as well.
        EXPECT_EQ(DataFileImage(m), before);
        EXPECT_EQ(m.SolutionExists, 1);
        const auto grid = m.Groups.Occupancy(0);
        EXPECT_TRUE(std::equal(grid.begin(), grid.end(), occupied.begin()));
    }
}

// An import that finds nothing to take (its tables missing, or there and
// empty) says which tables and where, and the data set in memory stays: it
// is never replaced by an empty one. One row in one table is enough.
TEST_F(ImportTest, NothingToImportIsToldAndTheDataSetStays)
{
    m.Periods = 6;
    m.SubjectNameCount = 1;
    CopyText(m.SubjectNames[0].ABREV, "OLD");
    m.DataLoaded = 1;
    // Taken after the old values are set, since each of the three importers has to leave exactly
    // this behind.
    const std::string before = DataFileImage(m);
    const uint8_t solutionBefore = m.SolutionExists;
    const std::string importFolder = dm.InStartFolder("Import");
    for (int importer = 0; importer < 3; ++importer) {
        SCOPED_TRACE(importer);
        host.messages.clear();
        const ExchangeResult result = importer == 0   ? ImportardatosGestion(m, dm, steps)
                                      : importer == 1 ? ImportarDatosGrupos(m, dm, steps)
                                                      : ImportarDatosGestionP10(m, dm, steps);
        EXPECT_EQ(result, ExchangeResult::Failed);
        // Exactly one message: an import with nothing to take must not add further complaints for
        // each missing table.
        ASSERT_EQ(host.messages.size(), 1u);
        const std::string& said = host.messages[0];
        // The third importer reads the Import folder and the other two the exchange folder, so the
        // message has to name the folder that was searched.
        EXPECT_NE(said.find(importer == 2 ? importFolder : Exchange()), std::string::npos) << said;
        // Names are compared in capitals because the tables are written in mixed case, such as
        // proft.DBF and NomAsg.dbf.
        for (const char* table : importer == 0   ? std::vector<const char*>{"ASIGT", "DIASHORAST", "GRUPOST"}
                                 : importer == 1 ? std::vector<const char*>{"TIPGRUP", "PROFT"}
                                                 : std::vector<const char*>{"ASIG", "NOMASG", "AULA"})
            EXPECT_NE(UpperAscii(said).find(table), std::string::npos) << table << ": " << said;
        EXPECT_EQ(DataFileImage(m), before);
        EXPECT_EQ(m.DataLoaded, 1);
        EXPECT_EQ(m.SolutionExists, solutionBefore);
        EXPECT_TRUE(Work("NomAsg.dbf").empty());
    }
    // One row of one table is something to import.
    MakeTable(Exchange(), "proft.DBF", {"ABREV", "NOMBRE", "DEPART", "EMAIL"}, {{"ANA", "Ana", "", ""}});
    EXPECT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done);
}

// A table is read by the fields the import uses: a memo it does not use is
// never read, a memo it uses is read no further than the text can be used.
// A table of 400 rows pointing at one memo of 4 MB imports at once.
TEST_F(ImportTest, UnusedMemosAreNotReadAndUsedOnesAreBounded)
{
    {
        // The block closes the cursor and the engine before the table is rewritten below as plain
        // bytes.
        dbf::Engine engine;
        dbf::TableDef def;
        def.fields = {dbf::CharField("NOMBRE", 30), dbf::CharField("COD", 10), dbf::MemoField("CODLARGO"),
                      dbf::MemoField("NOTAS")};
        ASSERT_TRUE(engine.CreateTable(Exchange(), "AsigNomt.DBF", def));
        dbf::Cursor c(engine, Exchange(), "AsigNomt.DBF");
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Append());
        c.FieldByName("NOMBRE").SetAsString("Mates");
        c.FieldByName("COD").SetAsString("MAT");
        // CODLARGO is the memo the import uses and NOTAS the one it does not. Read whole for each
        // of 400 rows, either of them would come to about 1.6 GB.
        c.FieldByName("CODLARGO").SetAsString(std::string(4 << 20, 'L'));
        c.FieldByName("NOTAS").SetAsString(std::string(4 << 20, 'n'));
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
    // The same record 400 times: every row points at the same memos.
    const std::string path = FileInFolder(Exchange(), "AsigNomt.DBF");
    std::string bytes = *ReadWholeFile(path);
    // In a DBF header bytes 8 and 9 give the length of the header and bytes 10 and 11 that of a
    // record, low byte first. The casts to unsigned keep bytes above 127 from turning negative.
    const uint16_t headerLength = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
    const uint16_t recordLength = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
    const std::string record = bytes.substr(headerLength, recordLength);
    // Cuts the table down to its header, dropping the one record and the end mark; the copies and
    // a new mark are appended after it.
    bytes.resize(headerLength);
    for (int i = 0; i < 400; ++i)
        bytes += record;
    bytes += '\x1A';
    // The record count sits at byte 4 of the header and must agree with the 400 records, as a
    // reader goes by it.
    dbf::WriteLe32(bytes, 4, 400);
    ASSERT_TRUE(AtomicWriteFile(path, bytes));

    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Done) << (host.messages.empty() ? "" : host.messages[0]);
    const auto names = Work("NomAsg.dbf");
    ASSERT_EQ(names.size(), 400u);
    // Ten letters of the 4 MB are kept, the width of ABREV8.
    EXPECT_EQ(names[399].at("ABREV8"), std::string(10, 'L'));
    EXPECT_TRUE(host.Said("AsigNomt.DBF, fila 1, CODLARGO"));
    // Each of the 400 rows has its CODLARGO cut. The message names eight of them and counts the
    // rest: 400 - 8 = 392.
    EXPECT_TRUE(host.Said("y 392 más."));
}

// A pipe under the name of an exchange table is said to be no table, and
// nothing is written.
TEST_F(ImportTest, APipeInPlaceOfATableIsRefused)
{
    Catalogue();
    // Opening a pipe for reading waits until something opens it for writing, so the import has to
    // look at the kind of file before it opens it, or this test would hang.
    ASSERT_EQ(::mkfifo((Exchange() + "/ASIGT.DBF").c_str(), 0600), 0);
    ASSERT_EQ(ImportardatosGestion(m, dm, steps), ExchangeResult::Failed);
    EXPECT_TRUE(host.Said("no es un archivo normal"));
    EXPECT_TRUE(Work("NomAsg.dbf").empty());
}

// Hours above the number of days are laid out in pairs with a 1 for an odd hour: 7 hours in 5 days
// give 2221. Otherwise each hour is a session of its own. The comparison uses the hours as given
// but only whole hours are laid out: 5.9 exceeds 5 and gives 221. 40 hours would make twenty pairs
// but stop at fourteen, and 31 hours still end in the 1 of their odd hour.
TEST(OrganiserSessions, PairsWhenTheHoursExceedTheDays)
{
    const struct {
        double hours;
        int days;
        const char* sesi;
    } cases[] = {
        {7, 5, "2221"}, {4, 5, "1111"}, {6, 5, "222"}, {5, 5, "11111"}, {5.9, 5, "221"}, {0, 5, ""},
        {40, 5, "22222222222222"}, {31, 5, "222222222222221"}, {20, 30, "11111111111111"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrganiserSessions(c.hours, c.days), c.sesi) << c.hours << " " << c.days;
}

// Sets up the tables of the group organiser, which describes kinds of groups and the subjects in
// their places; the import multiplies these out into lines for each group.
class GroupOrganiserTest : public ImportTest {
protected:
    // The keys are joined from the group's fields: TURNO M, NIVEL ESO, CURSO 1 and GRUPO A make
    // TNCG MESO1A, and without the group TNC MESO1. A connection key adds the letter in CON, as in
    // MESO1X. Only the CONEX rows differ between tests.
    void Tables(const std::vector<std::vector<std::string>>& conex)
    {
        MakeTable(Exchange(), "GRUPOST.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"},
                  {{"1A", "M", "ESO", "1", "A"}, {"1B", "M", "ESO", "1", "B"}});
        std::vector<std::string> fields{"TNCG", "TNC"};
        // Twenty places of three fields each, so with the two keys the table has 62 fields; the
        // row below has to be filled up to the same number.
        for (int i = 1; i <= 20; ++i) {
            for (const char* f : {"ASIG", "CON", "DIV"})
                fields.push_back(f + std::to_string(i) + ":8");
        }
        std::vector<std::string> row{"MESO1A", "MESO1"};
        // MAT is there twice without a division, REL in two divisions that share connection X, and
        // LEN has no hours in ASIGCURT. Each leads to a different number or form of lines.
        const std::vector<std::vector<std::string>> places = {
            {"MAT", "", ""}, {"MAT", "", ""}, {"REL", "X", "1"}, {"REL", "X", "2"}, {"LEN", "", ""}};
        for (int i = 0; i < 20; ++i) {
            for (int k = 0; k < 3; ++k)
                row.push_back(i < static_cast<int>(places.size()) ? places[static_cast<size_t>(i)][static_cast<size_t>(k)] : "");
        }
        MakeTable(Exchange(), "TIPGRUP.DBF", fields, {row});
        MakeTable(Exchange(), "ASIGCURT.DBF", {"NIVEL", "CURSO", "ASIG", "HORAS"},
                  {{"ESO", "1", "MAT", "7"}, {"ESO", "1", "REL", "4"}});
        MakeTable(Exchange(), "CONEX.DBF", {"TNCCON", "NCON"}, conex);
    }
};

TEST_F(GroupOrganiserTest, LinesPerGroupSubjectAndDivisionWithSharedConnectionNumbers)
{
    // The rows are not in key order. The new numbers follow the keys, so MESO1X gets 1 and MESO1Y
    // gets 2, both MESO1X rows share theirs, and the old 50, 40 and 41 are gone.
    Tables({{"MESO1Y", "50"}, {"MESO1X", "40"}, {"MESO1X", "41"}});
    // The days chosen in the dialog decide the sessions: MAT has 7 hours, more than 5 days, and
    // becomes 2221; REL has 4 and becomes 1111.
    steps.days = 5;
    ASSERT_EQ(ImportarDatosGrupos(m, dm, steps), ExchangeResult::Done);

    const auto conex = ReadRows(Exchange(), "CONEX.DBF");
    ASSERT_EQ(conex.size(), 3u);
    EXPECT_EQ(conex[0].at("NCON"), "2");
    EXPECT_EQ(conex[1].at("NCON"), "1");
    EXPECT_EQ(conex[2].at("NCON"), "1");

    const auto lines = Work("asig.dbf");
    // MAT named twice without a division gives one line; REL with two
    // divisions gives two; 1B has no TIPGRUP row.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].at("ASIG"), "MAT");
    EXPECT_EQ(lines[0].at("GRUP"), "1A");
    EXPECT_EQ(lines[0].at("NHORAS"), "7");
    EXPECT_EQ(lines[0].at("SESI"), "2221");
    EXPECT_EQ(lines[0].at("NCON"), "");
    EXPECT_EQ(lines[1].at("SESI"), "1111");
    // Both REL lines carry the renumbered connection of MESO1X, which ties the two divisions
    // together.
    EXPECT_EQ(lines[1].at("NCON"), "001");
    EXPECT_EQ(lines[1].at("SESICON"), "1111");
    EXPECT_EQ(lines[2].at("NCON"), "001");
    // No hours for LEN: no sessions, no connection.
    EXPECT_EQ(lines[3].at("NHORAS"), "");
    EXPECT_EQ(lines[3].at("SESI"), "");
}

TEST_F(GroupOrganiserTest, ConnectionNumbersStopAt999)
{
    std::vector<std::vector<std::string>> conex;
    for (int i = 0; i < 1000; ++i) {
        char key[16];
        // Four digits with leading zeros make the order of the keys the same as the order of the
        // rows, so row 998 is the 999th key.
        std::snprintf(key, sizeof key, "K%04d", i);
        conex.push_back({key, "5"});
    }
    Tables(conex);
    ASSERT_EQ(ImportarDatosGrupos(m, dm, steps), ExchangeResult::Done);
    const auto rows = ReadRows(Exchange(), "CONEX.DBF");
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows[998].at("NCON"), "999");
    // The thousandth key gets no number, as a connection has three digits; its row keeps the 5 it
    // came with and the import still succeeds.
    EXPECT_EQ(rows[999].at("NCON"), "5");
}

// CONEX renumbered in place keeps the group organiser's index on TNCCON and
// the mark that names it; an index whose tag names NCON no longer holds,
// and goes with the mark. A table the import does not write keeps its index.
TEST_F(GroupOrganiserTest, TheIndexOfARenumberedConexStaysWhenItsKeysDo)
{
    for (const std::string tag : {"TNCCON", "NCON"}) {
        SCOPED_TRACE(tag);
        Tables({{"MESO1X", "40"}});
        const std::string conex = FileInFolder(Exchange(), "CONEX.DBF");
        std::string table = *ReadWholeFile(conex);
        // Byte 28 of a DBF header is the mark that the table has an MDX index beside it.
        table[28] = 1;
        ASSERT_TRUE(AtomicWriteFile(conex, table));
        ASSERT_TRUE(AtomicWriteFile(Exchange() + "/CONEX.MDX", IndexFile({"UPPER(TNCC)", tag})));
        // TIPGRUP is only read by the import, so its index has to survive in both rounds, whatever
        // becomes of the one of CONEX.
        ASSERT_TRUE(AtomicWriteFile(Exchange() + "/TIPGRUP.MDX", IndexFile({"TNCG"})));
        ASSERT_EQ(ImportarDatosGrupos(m, dm, steps), ExchangeResult::Done);
        EXPECT_EQ(ReadRows(Exchange(), "CONEX.DBF")[0].at("NCON"), "1");
        const bool kept = tag == "TNCCON";
        EXPECT_EQ(std::filesystem::exists(Exchange() + "/CONEX.MDX"), kept);
        // The mark and the index go together: a mark left without its file would name an index
        // that is not there.
        EXPECT_EQ(ReadWholeFile(conex)->at(28), kept ? 1 : 0);
        EXPECT_TRUE(std::filesystem::exists(Exchange() + "/TIPGRUP.MDX"));
    }
}

TEST_F(GroupOrganiserTest, CancelledParametersImportNothing)
{
    Tables({{"MESO1X", "1"}});
    steps.cancel = true;
    // The import would reset this on success, so it shows that a cancel gives the old setting
    // back.
    m.MediasHoras = 1;
    ASSERT_EQ(ImportarDatosGrupos(m, dm, steps), ExchangeResult::Cancelled);
    EXPECT_EQ(m.MediasHoras, 1);
    EXPECT_TRUE(Work("asig.dbf").empty());
    EXPECT_EQ(ReadRows(Exchange(), "CONEX.DBF")[0].at("NCON"), "1");
}

// Works on the Import folder under the start folder, whose tables already carry the names and most
// of the fields of the working tables.
class ImportFolderTest : public ImportTest {
protected:
    std::string Folder() const { return dm.InStartFolder("Import"); }
};

TEST_F(ImportFolderTest, MapsTheFiveTablesWithTheirDefaults)
{
    // The first line has 0 hours with sessions that disagree; the second has 16 session digits,
    // two more than a line keeps.
    MakeTable(Folder(), "ASIG.DBF", {"ASIG", "GRUP", "PROF", "AULA", "NHORAS", "SESI", "TIPO", "NCON", "SESICON", "EDIFICIO", "PREF"},
              {{"MAT", "1A", "ANA", "AU1", "0", "22", "", "", "", "", ""},
               {"LEN", "1A", "ANA", "AU1", "4", "1111111111111111", "", "3", "1111111111111111", "", ""}});
    // The three groups cover a filled row without grids, a row with nothing but its code, and a
    // row that brings grids of its own.
    MakeTable(Folder(), "GRUP.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "PREF", "MAXALUM", "CUAD1:200", "CUAD2:200"},
              {{"1A", "M", "ESO", "1", "A", "", "20", "", ""}, {"1B", "", "", "", "", "", "", "", ""},
               {"1C", "", "", "", "", "", "30", "pp", "xx"}});
    MakeTable(Folder(), "AULA.DBF", {"ABREV", "NOMBRE", "EDIFICIO", "PREF", "MAXALUM", "CUAD1", "CUAD2"},
              {{"AU1", "Aula 1", "A", "", "30", "", ""}});
    // prof is absent from the Import folder here: the rebuild seeded it
    // empty, so its rows are those of that copy.
    m.Days = 5;
    ASSERT_EQ(ImportarDatosGestionP10(m, dm, steps), ExchangeResult::Done);

    const auto lines = Work("asig.dbf");
    ASSERT_EQ(lines.size(), 2u);
    // The same rule as in the exchange import: 0 hours turn into one hour in one session, and the
    // "22" is dropped.
    EXPECT_EQ(lines[0].at("NHORAS"), "1");
    EXPECT_EQ(lines[0].at("SESI"), "1");
    EXPECT_EQ(lines[0].at("AULA0"), "AU1");
    EXPECT_EQ(lines[0].at("CUAD1"), kDots);
    EXPECT_EQ(lines[1].at("SESI"), "11111111111111");
    EXPECT_EQ(lines[1].at("SESICON"), "11111111111111");
    // Taken as it stands in the table, without the zeros the exchange import would add.
    EXPECT_EQ(lines[1].at("NCON"), "3");

    const auto groups = Work("grup.dbf");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].at("N"), "30");
    EXPECT_EQ(groups[2].at("ID"), "2");
    // A grid that the table gives is kept; only an empty one is filled with dots, as the second
    // group shows below.
    EXPECT_EQ(groups[2].at("CUAD1"), "pp");
    EXPECT_EQ(groups[1].at("CUAD2"), kDots);
    EXPECT_EQ(Work("aula.dbf").size(), 1u);
}

TEST_F(ImportFolderTest, TeacherLimitsDefaultAndAbsentTablesAreSkipped)
{
    // Both spellings are removed because names are case sensitive on some file systems. Removing a
    // file that does not exist does no harm.
    std::filesystem::remove(Folder() + "/aula.dbf");
    std::filesystem::remove(Folder() + "/AULA.DBF");
    // A limit of 0 counts as not given and becomes 5 or 2, while the 6 and 3 of the second teacher
    // stay.
    MakeTable(Folder(), "PROF.DBF", {"ABREV", "NOMBRE", "DEPART", "PREF", "MAXHDIA", "MINHDIA", "CUAD1", "CUAD2"},
              {{"ANA", "Ana", "Ciencias", "", "0", "0", "", ""}, {"BEA", "Bea", "", "", "6", "3", "", ""}});
    ASSERT_EQ(ImportarDatosGestionP10(m, dm, steps), ExchangeResult::Done);
    const auto teachers = Work("prof.dbf");
    ASSERT_EQ(teachers.size(), 2u);
    EXPECT_EQ(teachers[0].at("MAXHDIA"), "5");
    EXPECT_EQ(teachers[0].at("MINHDIA"), "2");
    EXPECT_EQ(teachers[1].at("MAXHDIA"), "6");
    EXPECT_EQ(teachers[1].at("MINHDIA"), "3");
    EXPECT_EQ(teachers[1].at("N"), "20");
}

TEST_F(ImportFolderTest, ANumberThatIsNotOneStopsBeforeAnyTableIsWritten)
{
    // A good table beside the bad one: its rows must not be written either, so all tables are read
    // and checked before the first is filled.
    MakeTable(Folder(), "NOMASG.DBF", {"NOMBRE", "ABREV", "ABREV8"}, {{"Mates", "MAT", "MAT"}});
    MakeTable(Folder(), "AULA.DBF", {"ABREV", "NOMBRE", "EDIFICIO", "PREF", "MAXALUM", "CUAD1", "CUAD2"},
              {{"AU1", "Aula 1", "A", "", "treinta", "", ""}});
    ASSERT_EQ(ImportarDatosGestionP10(m, dm, steps), ExchangeResult::Failed);
    EXPECT_TRUE(host.Said("MAXALUM"));
    EXPECT_TRUE(Work("NomAsg.dbf").empty());
}


// A table larger than the model takes is refused on every road, before
// anything changes: the message names the table, its folder, its rows and
// the model's capacity; the data set in memory, its flags and every file of
// the start folder stay as they were. A table exactly at the capacity is
// imported whole. (The converters leave their tables in the exchange folder
// and import them as ImportardatosGestion does.)
class CapacityTest : public ImportFolderTest {
public:
    // One source table for the limit tests: its name, the working table it fills, its fields, the
    // number of rows the model takes, and the Spanish noun the message uses for them. It is public
    // because the list of catalogue tables outside the class uses it.
    struct Table {
        const char* file;
        const char* work;   // the working table it fills
        std::vector<std::string> fields;
        int limit;
        const char* what;
    };

protected:
    // The group organiser's tables: `groups` groups of one kind and one of
    // another, and the two kinds in TIPGRUP.DBF, the first with a subject in
    // each of its 20 places, the second with `second` in its first place.
    void GroupOrganiser(int groups, const std::string& second)
    {
        std::vector<std::vector<std::string>> rows;
        // The loop runs to `groups` inclusive: with 500 it makes G0 to G499 of kind A and then
        // G500, the single group of kind B.
        for (int n = 0; n <= groups; ++n)
            rows.push_back({"G" + std::to_string(n), "M", "ESO", "1", n < groups ? "A" : "B"});
        MakeTable(dm.ExchangeFolder, "GRUPOST.DBF", {"ABREV:10", "TURNO:1", "NIVEL:5", "CURSO:3", "GRUPO:1"}, rows);
        std::vector<std::string> fields{"TNCG:8", "TNC:8"};
        std::vector<std::string> kindA{"MESO1A", "MESO1"}, kindB{"MESO1B", "MESO1"};
        for (int i = 1; i <= 20; ++i) {
            for (const char* f : {"ASIG", "CON", "DIV"})
                fields.push_back(f + std::to_string(i) + ":4");
            kindA.insert(kindA.end(), {"S" + std::to_string(i), "", ""});
            // An empty `second` leaves kind B without any subject, so its group adds no line and
            // the total is just twenty for each group of kind A.
            kindB.insert(kindB.end(), {i == 1 ? second : "", "", ""});
        }
        MakeTable(dm.ExchangeFolder, "TIPGRUP.DBF", fields, {kindA, kindB});
    }

    // Each table of `tables` in `folder` one row past its capacity and at
    // it, imported by `import`.
    template <class Import>
    void Tables(const std::string& folder, const std::vector<Table>& tables, Import import)
    {
        for (const Table& t : tables) {
            // The refused size goes first, then the same table with one row fewer is written over
            // it and must be imported whole.
            for (const int rows : {t.limit + 1, t.limit}) {
                SCOPED_TRACE(std::string(t.file) + " " + std::to_string(rows));
                std::vector<std::vector<std::string>> values;
                for (int n = 0; n < rows; ++n)
                    values.push_back(Row(t.fields, n));
                MakeTable(folder, t.file, t.fields, values);
                Check(rows, t.limit,
                      "La tabla " + std::string(t.file) + " de la carpeta " + folder + " tiene " + std::to_string(rows)
                          + " filas y el modelo admite " + std::to_string(t.limit) + " " + t.what
                          + " como mucho: no se ha importado nada.",
                      t.work, import);
            }
            // Leaves the folder ready for the next table, which should be the only one that can
            // cause a refusal.
            std::filesystem::remove(FileInFolder(folder, t.file));
        }
    }

    // An import of `rows` rows against `limit`: refused whole past it with
    // `message`, imported at it into `work`.
    template <class Import>
    void Check(int rows, int limit, const std::string& message, const char* work, Import import)
    {
        // Past the limit the row count is not looked at, so passing the limit itself is right for
        // both outcomes.
        Expect(rows > limit, message, work, static_cast<size_t>(limit), import);
    }

    // An import refused whole with `message`, or one that fills `work` with
    // `rows` rows.
    template <class Import>
    void Expect(bool refused, const std::string& message, const char* work, size_t rows, Import import)
    {
        // Built anew for every run, because an accepted import replaces the school and the next
        // refusal needs one to keep.
        School();
        const std::string before = DataFileImage(m);
        // Taken after the source tables are written, so that the only differences found later are
        // ones the import made.
        const auto files = FilesUnder(dm.StartFolder);
        host.messages.clear();
        const ExchangeResult result = import();
        if (refused) {
            EXPECT_EQ(result, ExchangeResult::Failed);
            // Compares the whole list, so a second message or any other wording fails.
            EXPECT_EQ(host.messages,
                      std::vector<std::string>{"No se ha podido completar el intercambio de datos.\n" + message});
            EXPECT_EQ(DataFileImage(m), before);
            EXPECT_EQ(m.SolutionExists, 1);
            EXPECT_EQ(m.DataModified, 1);
            // Ring 0, which School placed in cell 6 of the first group, has to be there still.
            EXPECT_EQ(m.Groups.Occupancy(0)[6], 0);
            EXPECT_EQ(FilesUnder(dm.StartFolder), files);
        } else {
            EXPECT_EQ(result, ExchangeResult::Done);
            const auto imported = Work(work);
            ASSERT_EQ(imported.size(), rows);
            // The last record's ID is one less than the number of rows, which shows that the rows
            // were numbered without gaps up to the end.
            EXPECT_EQ(imported.back().at("ID"), std::to_string(rows - 1));
        }
    }

private:
    // A row of `fields`: every code field unique, numbers 1.
    static std::vector<std::string> Row(const std::vector<std::string>& fields, int n)
    {
        std::vector<std::string> values;
        for (const std::string& f : fields) {
            // Drops the width, so "HORAS:3" is recognised as HORAS.
            const std::string name = f.substr(0, f.find(':'));
            // One hour in one session for each line, so 10,000 lines need 10,000 sessions: the
            // line limit is met well before the session limit of 20,000 could interfere.
            if (name == "HORAS" || name == "NHORAS" || name == "SESIONES" || name == "SESI")
                values.push_back("1");
            else if (f.ends_with(":10"))
                values.push_back("C" + std::to_string(n));
            else
                values.push_back("");
        }
        return values;
    }

    // A small school in memory, placed, that every refusal must keep.
    void School()
    {
        // Clears whatever the run before left in the model, so that the image taken afterwards
        // depends on this school alone.
        InitModel(m);
        ResetSessions(m, 1);
        test::SchoolBuilder b(m, 5, 6);
        const int32_t g = b.Group("2B"), t = b.Teacher("LUIS"), r = b.Room("AU9");
        b.Single(b.Assignment("FIS", g, t, r));
        m.DataLoaded = 1;
        m.SolutionExists = 1;
        // Set to 1 so that a refusal that clears the mark of unsaved changes is noticed.
        m.DataModified = 1;
        EXPECT_EQ(PlaceRing(m, 0, 6), 1);
    }

    // Every file's bytes under `folder`, by path.
    static std::map<std::string, std::string> FilesUnder(const std::string& folder)
    {
        // Two of these maps are equal only if no file was added, removed or changed, so one
        // comparison covers the working, exchange and Import tables.
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (e.is_regular_file())
                files[e.path().string()] = ReadWholeFile(e.path().string()).value_or("(unread)");
        }
        return files;
    }
};

// The limits are the model's own constants, so the tests follow if a capacity is changed. The list
// serves both the exchange import and the import of the catalogue by itself.
const std::vector<CapacityTest::Table> kCatalogue = {
    {"AsigNomt.DBF", "NomAsg.dbf", {"NOMBRE:10", "COD:10", "CODLARGO:10"}, MaxSubjectNames, "nombres de asignatura"},
    {"GRUPOST.DBF", "grup.dbf", {"ABREV:10", "TURNO:1", "NIVEL:5", "CURSO:3", "GRUPO:1"}, MaxGroups, "grupos"},
    {"proft.DBF", "prof.dbf", {"ABREV:10", "NOMBRE:10", "DEPART:10", "EMAIL:10"}, MaxTeachers, "profesores"},
    {"AULAT.DBF", "aula.dbf", {"ABREV:10", "NOMBRE:10", "EDIFICIO:1"}, MaxRooms, "aulas"},
};

TEST_F(CapacityTest, ExchangeTablesPastTheModelsCapacityAreRefusedAndAtItImported)
{
    // A copy, as the shared list must stay without ASIGT for the catalogue test.
    std::vector<Table> tables = kCatalogue;
    tables.push_back({"ASIGT.DBF", "asig.dbf", {"CASIG:10", "CPROF:10", "CGRUP:10", "CAULA:10", "HORAS:3", "SESIONES:3"},
                      MaxSubjectAssignments, "líneas de asignaturas"});
    Tables(dm.ExchangeFolder, tables, [&] { return ImportardatosGestion(m, dm, steps); });
}

TEST_F(CapacityTest, CatalogueTablesPastTheModelsCapacityAreRefusedAndAtItImported)
{
    // This importer takes no steps object, so there is no parameters dialog on this road.
    Tables(dm.ExchangeFolder, kCatalogue, [&] { return ImportCatalogTables(m, dm); });
}

TEST_F(CapacityTest, ImportFolderTablesPastTheModelsCapacityAreRefusedAndAtItImported)
{
    Tables(Folder(),
           {
               {"ASIG.DBF", "asig.dbf",
                {"ASIG:10", "GRUP:10", "PROF:10", "AULA:10", "NHORAS:3", "SESI:3", "TIPO:1", "NCON:3", "SESICON:3",
                 "EDIFICIO:1", "PREF:1"},
                MaxSubjectAssignments, "líneas de asignaturas"},
               {"NOMASG.DBF", "NomAsg.dbf", {"NOMBRE:10", "ABREV:10", "ABREV8:10"}, MaxSubjectNames, "nombres de asignatura"},
               {"GRUP.DBF", "grup.dbf",
                {"ABREV:10", "TURNO:1", "NIVEL:5", "CURSO:3", "GRUPO:1", "PREF:1", "MAXALUM:3", "CUAD1:1", "CUAD2:1"},
                MaxGroups, "grupos"},
               {"PROF.DBF", "prof.dbf",
                {"ABREV:10", "NOMBRE:10", "DEPART:10", "PREF:1", "MAXHDIA:2", "MINHDIA:2", "CUAD1:1", "CUAD2:1"},
                MaxTeachers, "profesores"},
               {"AULA.DBF", "aula.dbf", {"ABREV:10", "NOMBRE:10", "EDIFICIO:1", "PREF:1", "MAXALUM:3", "CUAD1:1", "CUAD2:1"},
                MaxRooms, "aulas"},
           },
           [&] { return ImportarDatosGestionP10(m, dm, steps); });
}

// The group organiser: 500 groups of one kind with 20 places each make
// 10,000 lines; one group of another kind with one place, one more.
TEST_F(CapacityTest, GroupOrganiserLinesPastTheModelsCapacityAreRefusedAndAtItImported)
{
    for (const int lines : {MaxSubjectAssignments + 1, MaxSubjectAssignments}) {
        SCOPED_TRACE(lines);
        // With "S1" the last group adds one line to the 10,000 of the others; with an empty text
        // it adds none.
        GroupOrganiser(500, lines > MaxSubjectAssignments ? "S1" : "");
        // The count is of lines made, not of rows in a table, so the message differs from that of
        // the other tests and names both tables it comes from.
        Check(lines, MaxSubjectAssignments,
              "Las tablas TIPGRUP.DBF y GRUPOST.DBF de la carpeta " + dm.ExchangeFolder + " dan "
                  + std::to_string(lines) + " líneas de asignaturas y el modelo admite "
                  + std::to_string(MaxSubjectAssignments) + " como mucho: no se ha importado nada.",
              "asig.dbf", [&] { return ImportarDatosGrupos(m, dm, steps); });
    }
}

// Lines that fit the line table but need more sessions than the session
// table holds are refused on every road before anything changes, naming the
// sessions; lines that need it exactly are imported. A half period in a line,
// or half periods chosen in the general parameters, stack every session in
// half periods.
class SessionCapacityTest : public CapacityTest {
protected:
    // A number of lines and the sessions of the last of them, which brings the total exactly to
    // the limit or just past it.
    struct Case {
        int lines;
        const char* last;   // the last line's sessions; the others hold "1111"
        int halfPeriods;    // chosen in the general parameters
        int64_t sessions;
    };
    // Sessions of one period and a half and of half a period: 8 and 9
    // half periods.
    static constexpr const char* kHalves8 = "1\xBD" "1\xBD" "1";
    // The literals are split after each \xBD because a hex escape would take a following digit as
    // part of itself. The byte is the one-half sign in Latin-1: 1.5 + 1.5 + 0.5 + 1 periods are 9
    // halves.
    static constexpr const char* kHalves9 = "1\xBD" "1\xBD" "0\xBD" "1";
    // Lengths count, not the number of blocks: 4999 lines of 4 and one of "1112" need 19,996 + 5 =
    // 20,001. One line with a half turns all into halves: 2499 lines of 8 and a last one of 8 make
    // 20,000, with 9 it is 20,001. Choosing half periods does the same to plain lines: 2501 × 8 =
    // 20,008.
    static constexpr Case kCases[] = {
        {5000, "1111", 0, 20000}, {5000, "11111", 0, 20001}, {5000, "1112", 0, 20001}, {5001, "1111", 0, 20004},
        {6000, "1111", 0, 24000}, {2500, kHalves8, 0, 20000}, {2500, kHalves9, 0, 20001},
        {2500, "1111", 1, 20000}, {2501, "1111", 1, 20008},
    };

    // Each case in `file` of `folder`, the lines made by `row(n, sessions)`.
    template <class MakeRow, class Import>
    void Cases(const std::string& folder, const char* file, const std::vector<std::string>& fields, MakeRow row,
               Import import)
    {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::to_string(c.lines) + " " + c.last + " " + std::to_string(c.halfPeriods));
            std::vector<std::vector<std::string>> rows;
            // Only the last row gets the special sessions, so a count that stopped at the first
            // lines would miss it.
            for (int n = 0; n < c.lines; ++n)
                rows.push_back(row(n, n + 1 == c.lines ? c.last : "1111"));
            MakeTable(folder, file, fields, rows);
            steps.halfPeriods = c.halfPeriods;
            // Reset for each case, since the exchange test checks after every import how often the
            // dialog was shown.
            steps.shown = 0;
            Expect(c.sessions > MaxSessions, Refusal(file, folder, c.sessions), "asig.dbf", static_cast<size_t>(c.lines),
                  import);
        }
    }

    static std::string Refusal(const std::string& tables, const std::string& folder, int64_t sessions)
    {
        // The 20000 is written out, so this text pins the capacity that the user is told.
        return "Las líneas de asignaturas de " + tables + " de la carpeta " + folder + " necesitan "
               + std::to_string(sessions) + " sesiones y el modelo admite 20000 como mucho: no se ha importado nada.";
    }
};

TEST_F(SessionCapacityTest, ExchangeTables)
{
    Cases(
        dm.ExchangeFolder, "ASIGT.DBF", {"CASIG:10", "CPROF:10", "CGRUP:10", "CAULA:10", "HORAS:3", "SESIONES:14"},
        [](int n, const char* sessions) {
            // HORAS stays at 4 even where the last line has five sessions: the need is counted
            // from the session text.
            return std::vector<std::string>{"S" + std::to_string(n), "", "", "", "4", sessions};
        },
        [&] {
            // With half periods chosen, 2501 lines need only 10,004 sessions in whole periods, so
            // the dialog opens and the refusal comes after it. With 20,001 whole periods the
            // dialog must not open at all.
            const ExchangeResult result = ImportardatosGestion(m, dm, steps);
            // Lines that do not fit in whole periods are refused before the
            // general parameters are asked for.
            EXPECT_EQ(steps.shown, result == ExchangeResult::Failed && steps.halfPeriods == 0 ? 0 : 1);
            return result;
        });
}

TEST_F(SessionCapacityTest, ImportFolder)
{
    Cases(
        Folder(), "ASIG.DBF",
        {"ASIG:10", "GRUP:10", "PROF:10", "AULA:10", "NHORAS:3", "SESI:14", "TIPO:1", "NCON:3", "SESICON:14", "EDIFICIO:1",
         "PREF:1"},
        [](int n, const char* sessions) {
            return std::vector<std::string>{"S" + std::to_string(n), "", "", "", "4", sessions, "", "", "", "", ""};
        },
        [&] { return ImportarDatosGestionP10(m, dm, steps); });
}

// The group organiser: 250 groups of one kind with 20 places of 4 hours make
// 5,000 lines of "1111" (a week of 5 days); one group of another kind adds
// a line of 1 hour.
TEST_F(SessionCapacityTest, GroupOrganiser)
{
    // T is the subject of the extra group, with 1 hour; the twenty subjects of the other kind have
    // 4 each, written to ASIGCURT once because the loop below rewrites only the other two tables.
    std::vector<std::vector<std::string>> hours{{"ESO", "1", "T", "1"}};
    for (int i = 1; i <= 20; ++i)
        hours.push_back({"ESO", "1", "S" + std::to_string(i), "4"});
    MakeTable(dm.ExchangeFolder, "ASIGCURT.DBF", {"NIVEL:5", "CURSO:3", "ASIG:4", "HORAS:3"}, hours);
    const struct {
        bool oneMore;
        int halfPeriods;
        int64_t sessions;
    } cases[] = {{false, 0, 20000}, {true, 0, 20001}, {false, 1, 40000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessions);
        GroupOrganiser(250, c.oneMore ? "T" : "");
        steps.halfPeriods = c.halfPeriods;
        // Only the first case is imported, so the expected number of lines can be fixed at 5,000.
        Expect(c.sessions > MaxSessions, Refusal("TIPGRUP.DBF, GRUPOST.DBF", dm.ExchangeFolder, c.sessions), "asig.dbf",
              size_t{5000}, [&] { return ImportarDatosGrupos(m, dm, steps); });
    }
}

} // namespace
} // namespace zw::testing
