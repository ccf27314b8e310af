/*
 * Builds a small school or loads the example one, exports it and reads the resulting tables back.
 * SolutionTest looks at rows computed from the model alone. Export2Test adds exchange tables as
 * another program would leave them and runs Exportar2 on them. ExampleExportTest runs Exportar and
 * checks the result with a separate dBase reader and by a round trip through the import. Both
 * export fixtures write and close the working tables before the export runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/export_tables.h"
#include "exchange/import_tables.h"
#include "exchange_fixture.h"
#include "model/data_file.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "platform/dbf/dbf_format.h"
#include "platform/files.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/data_frame_services.h"

namespace zw::testing {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for the negative
    // values a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// 1A (shift M, level ESO, course 1, letter A) with ANA, and a line of
// teacher '*' whose chosen teacher is BEA; sessions at the given cells.
class SolutionTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        test::SchoolBuilder b(m, 5, 6);
        g = b.Group("1A");
        Resource& group = m.Groups[0];
        CopyText(group.TURNO(), kTurnoSize, "M");
        CopyText(group.NIVEL(), kNivelSize, "ESO");
        CopyText(group.CURSO(), kCursoSize, "1");
        CopyText(group.GRUPO(), kGrupoSize, "A");
        ana = b.Teacher("ANA");
        bea = b.Teacher("BEA");
        star = b.Teacher("*");
        au1 = b.Room("AU1");
        math = b.Assignment("MAT", g, ana, au1);
        CopyText(m.SubjectAssignments[math].ACTIV, "CLASE");
        guard = b.Assignment("GUA", g, kSeveral, kNone);
        builder = &b;
        // These add up to eight sessions with a subject, 1 + 1 + 2 + 3 + 1, and a last one
        // without. All start unplaced; each test gives cells to those it needs.
        s1 = b.Single(math);
        s2 = b.Single(guard);
        m.Sessions[s2].chosenTeacher = bea;
        m.Sessions[s2].NALUM = 12;
        block2 = b.Block(math, 2, 1);
        block3 = b.Block(math, 3, 1);
        single = b.Single(math, 1);
        filler = b.Single(kNone);
        builder = nullptr;
    }

    std::vector<SolutionRow> Rows(bool exchange) { return SolutionRows(m, exchange); }

    test::SchoolBuilder* builder = nullptr;
    int32_t g, ana, bea, star, au1, math, guard, s1, s2, block2, block3, single, filler;
};

TEST_F(SolutionTest, PlacesDaysHalfPeriodsAndFallBacks)
{
    // Cells count half periods through the week, twelve to a day here. Cell 17 is day 17 / 12 + 1
    // = 2 with 5 left over, and 5 halves after hour 1 give 3.5.
    m.Sessions[s1].cell = 1 * 12 + 5;   // Tuesday, second half of period 3
    m.Sessions[s2].reassignedRoom = au1;
    const auto rows = Rows(false);
    ASSERT_EQ(rows.size(), 8u);          // the filler is left out
    EXPECT_EQ(rows[0].DIA, 2);
    EXPECT_DOUBLE_EQ(rows[0].HORA, 3.5);
    EXPECT_DOUBLE_EQ(rows[0].SESIONES, 1.0);
    EXPECT_EQ(rows[0].CODGRUPO, "1A");
    EXPECT_EQ(rows[0].TURNO + rows[0].NIVEL + rows[0].CURSO + rows[0].GRUPO, "MESO1A");
    EXPECT_EQ(rows[0].TAREA, "");        // only for the exchange folder
    // Unplaced: day and hour 0; the '*' teacher falls back to the chosen one.
    EXPECT_EQ(rows[1].DIA, 0);
    EXPECT_DOUBLE_EQ(rows[1].HORA, 0);
    EXPECT_EQ(rows[1].PROF, "BEA");
    EXPECT_EQ(rows[1].AULA, "AU1");
    EXPECT_EQ(rows[1].NALUM, "12");
    EXPECT_EQ(rows[1].MARCO, "0");
    EXPECT_EQ(Rows(true)[0].TAREA, "CLASE");
}

// With MediasHoras set, the pieces of a block that lie in one period are joined in one row, and
// SESIONES counts halves: 2.0 for a whole period, 1.0 for half of one.
TEST_F(SolutionTest, HalfPeriodRowsCountTheHalvesOfEachPeriod)
{
    m.MediasHoras = 1;
    for (int k = 0; k < 2; ++k)
        m.Sessions[block2 + k].pieces = 2;
    for (int k = 0; k < 3; ++k)
        m.Sessions[block3 + k].pieces = 3;
    m.Sessions[block2].cell = 2;         // first half of period 2
    m.Sessions[block2 + 1].cell = 3;
    for (int k = 0; k < 3; ++k)
        m.Sessions[block3 + k].cell = 12 + 5 + k;   // from the second half of period 3
    m.Sessions[single].cell = 8;
    std::vector<std::pair<int, double>> got;   // (HORA x 2, SESIONES)
    for (const SolutionRow& r : Rows(true)) {
        if (r.DIA > 0)
            got.emplace_back(static_cast<int>(r.HORA * 2), r.SESIONES);
    }
    // The block on cells 2 and 3 fills period 2: {4, 2.0}. The block of three starts at cell 17,
    // the second half of period 3: {7, 1.0}; its other pieces fill period 4: {8, 2.0}. The single
    // at cell 8 opens period 5: {10, 1.0}. Unplaced sessions have day 0 and were passed over.
    const std::vector<std::pair<int, double>> expected = {{4, 2.0}, {7, 1.0}, {8, 2.0}, {10, 1.0}};
    EXPECT_EQ(got, expected);
    // A period and a half from the first half of period 3: the whole period,
    // then the first half of the next; the second half of period 3 goes.
    for (int k = 0; k < 3; ++k)
        m.Sessions[block3 + k].cell = 2 * 12 + 4 + k;
    got.clear();
    for (const SolutionRow& r : Rows(true)) {
        if (r.DIA == 3)
            got.emplace_back(static_cast<int>(r.HORA * 2), r.SESIONES);
    }
    // Cells 28 to 30 are 4, 5 and 6 within day 3: 4 and 5 join as period 3, and 6 is the first
    // half of period 4.
    EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{6, 2.0}, {8, 1.0}}));
    // Without half periods every piece is a row of its length.
    m.MediasHoras = 0;
    EXPECT_EQ(Rows(true).size(), 8u);
}

// The start is judged before the minutes. Midnight, an empty start or one that is not a time gives
// an empty end and still succeeds, even with minutes "x". After a usable start, minutes that are
// not a number make the call fail, while empty minutes count as zero. The sum wraps at midnight:
// 23:30 plus 60 gives 00:30.
TEST(PeriodEnd, IsAlwaysHoursAndMinutes)
{
    const struct {
        const char* start;
        const char* minutes;
        bool ok;
        const char* end;
    } cases[] = {
        {"8:30", "55", true, "09:25"}, {"08:30", "55", true, "09:25"}, {"23:30", "60", true, "00:30"},
        {"00:00", "55", true, ""},     {"", "55", true, ""},           {"mañana", "x", true, ""},
        {"8:30", "cincuenta", false, ""}, {"8:30", "", true, "08:30"},
    };
    for (const auto& c : cases) {
        // The question mark shows that the end is overwritten in each case listed, also when the
        // call fails.
        std::string end = "?";
        EXPECT_EQ(PeriodEndTime(c.start, c.minutes, end), c.ok) << c.start;
        EXPECT_EQ(end, c.end) << c.start << " + " << c.minutes;
    }
}

// Prepares both sides of an export. Tests call WriteWorkTables first, then ExchangeTables, and
// afterwards replace single tables where they need a different layout.
class Export2Test : public SolutionTest {
protected:
    void WriteWorkTables()
    {
        DataFrameServices frame;
        m.ProfIndet = 1;
        for (auto write : {WriteNomAsgTable, WriteProfTable, WriteGrupTable, WriteAulaTable, WriteAsigTable})
            ASSERT_TRUE(write(m, dm, frame));
        dm.CloseAllTables();
    }
    // The catalogue has MAT but lacks GUA, the teacher table is empty, and the period table has
    // just day 1, period 1. An export must therefore add rows to each, and in the last also
    // complete a row that exists.
    void ExchangeTables(const std::string& minutes)
    {
        MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE", "COD", "CODLARGO"}, {{"Mates", "MAT", "MAT"}});
        MakeTable(Exchange(), "proft.DBF", {"ABREV", "NOMBRE", "DEPART", "EMAIL"}, {});
        MakeTable(Exchange(), "DIASHORAST.DBF",
                  {"DIA", "HORA", "MARCO", "TEXTODIA", "TEXTOHOR", "HORADESDE", "HORAHASTA", "MINUTOS", "DIHO"},
                  {{"1", "1", "0", "", "", "", "", "", "11"}});
        m.Days = 1;
        m.Periods = 2;
        CopyText(m.DayNames[0], "Lunes");
        for (int p = 0; p < 2; ++p) {
            // PeriodTexts is indexed by half periods, so period p sits at 2 * p.
            PeriodRow& row = m.PeriodTexts[0][2 * p];
            CopyText(row.start, p == 0 ? "8:30" : "9:25");
            CopyText(row.duration, minutes);
            CopyText(row.secondLabel, p == 0 ? "Primera" : "Segunda");
        }
    }
};

TEST_F(Export2Test, CompletesTheCatalogueAndWritesSolutionAndPeriodTexts)
{
    WriteWorkTables();
    ExchangeTables("55");
    ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Done) << (host.messages.empty() ? "" : host.messages.back());

    const auto names = ReadRows(Exchange(), "AsigNomt.DBF");
    ASSERT_EQ(names.size(), 2u);         // MAT was there already
    EXPECT_EQ(names[1].at("COD"), "GUA");
    const auto teachers = ReadRows(Exchange(), "proft.DBF");
    ASSERT_EQ(teachers.size(), 2u);      // ANA and BEA; '*' left out
    for (const auto& t : teachers)
        EXPECT_NE(t.at("ABREV"), "*");
    // No GRUPOST.DBF was set up, and the export does not create it.
    EXPECT_FALSE(fs::exists(Exchange() + "/GRUPOST.DBF"));

    const auto soluc = ReadRows(Exchange(), "SOLUC.DBF");
    ASSERT_EQ(soluc.size(), 8u);
    EXPECT_EQ(soluc[0].at("TAREA"), "CLASE");

    const auto days = ReadRows(Exchange(), "DIASHORAST.DBF");
    ASSERT_EQ(days.size(), 2u);
    // The row for period 1 was there already: its start is padded to 08:30 and its label filled
    // in.
    EXPECT_EQ(days[0].at("HORADESDE"), "08:30");
    EXPECT_EQ(days[0].at("HORAHASTA"), "09:25");
    EXPECT_EQ(days[0].at("TEXTODIA"), "Lunes");
    EXPECT_EQ(days[0].at("TEXTOHOR"), "Primera");
    EXPECT_EQ(days[0].at("DIHO"), "11");
    // Period 2 is an appended row. Its start stays as typed and its label empty, DIHO joins day 1
    // and hour 2 to 12, and the end is 9:25 plus 55 minutes.
    EXPECT_EQ(days[1].at("DIA"), "1");
    EXPECT_EQ(days[1].at("HORA"), "2");
    EXPECT_EQ(days[1].at("DIHO"), "12");
    EXPECT_EQ(days[1].at("HORADESDE"), "9:25");
    EXPECT_EQ(days[1].at("HORAHASTA"), "10:20");
    EXPECT_EQ(days[1].at("TEXTOHOR"), "");

    // A second export adds no code twice.
    ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Done);
    EXPECT_EQ(ReadRows(Exchange(), "AsigNomt.DBF").size(), 2u);
    EXPECT_EQ(ReadRows(Exchange(), "DIASHORAST.DBF").size(), 2u);
}

// A converter whose code field is narrower than our codes holds them cut:
// they are compared as the field holds them, so a second export appends
// nothing, and two codes that the field cuts to one give one row.
TEST_F(Export2Test, CodesAreComparedAsANarrowFieldHoldsThem)
{
    // Both codes share their first five letters, so a field of width 5 holds MATEM for either.
    // They are set before the working tables are written, so that those carry them too.
    CopyText(m.SubjectNames[0].ABREV, "MATEMA");
    CopyText(m.SubjectNames[1].ABREV, "MATEMB");
    WriteWorkTables();
    ExchangeTables("55");
    MakeTable(Exchange(), "AsigNomt.DBF", {"NOMBRE", "COD:5", "CODLARGO"}, {});
    // The second pass meets MATEM in the table; comparing it with the full MATEMA would append a
    // row again.
    for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Done) << (host.messages.empty() ? "" : host.messages.back());
        const auto names = ReadRows(Exchange(), "AsigNomt.DBF");
        ASSERT_EQ(names.size(), 1u) << time;
        EXPECT_EQ(names[0].at("COD"), "MATEM");
    }
}

// The solution table goes to the converters with the index they open it by;
// a catalogue table that gets rows keeps its index, written again over the
// new rows, unless a tag cannot be built, and then the table names none.
TEST_F(Export2Test, TablesWrittenForTheConvertersKeepTheirIndexes)
{
    WriteWorkTables();
    for (const char* tag : {"COD", "UPPER(COD)"}) {
        SCOPED_TRACE(tag);
        // Each tag needs fresh tables: after the first pass the catalogue has GUA already, so no
        // row would be added and the index would have no reason to be written again.
        ExchangeTables("55");
        const std::string names = Exchange() + "/AsigNomt.DBF";
        std::string table = *ReadWholeFile(names);
        // Byte 28 of the table header announces a production index; the .MDX file written next is
        // the index it refers to.
        table[28] = 1;
        ASSERT_TRUE(AtomicWriteFile(names, table));
        ASSERT_TRUE(AtomicWriteFile(Exchange() + "/AsigNomt.MDX", IndexFile({tag})));
        ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Done) << (host.messages.empty() ? "" : host.messages.back());

        const auto soluc = IndexTags(*ReadWholeFile(Exchange() + "/SOLUC.MDX"));
        ASSERT_TRUE(soluc);
        ASSERT_EQ(soluc->size(), 2u);
        EXPECT_EQ((*soluc)[0].def.name, "ASIG");
        EXPECT_EQ((*soluc)[1].def.name, "PROF");
        EXPECT_EQ(ReadWholeFile(Exchange() + "/SOLUC.DBF")->at(28), 1);

        // The rows are added in both cases. With UPPER(COD) the header mark and the .MDX go
        // together, because a mark without its file, or an old index over new rows, would mislead
        // a program that opens the table.
        const bool rebuilt = std::string(tag) == "COD";
        EXPECT_EQ(ReadRows(Exchange(), "AsigNomt.DBF").size(), 2u);
        EXPECT_EQ(ReadWholeFile(names)->at(28), rebuilt ? 1 : 0);
        EXPECT_EQ(fs::exists(Exchange() + "/AsigNomt.MDX"), rebuilt);
        if (rebuilt) {
            const std::string index = *ReadWholeFile(Exchange() + "/AsigNomt.MDX");
            const auto tags = IndexTags(index);
            ASSERT_TRUE(tags);
            ASSERT_EQ(tags->size(), 1u);
            EXPECT_EQ((*tags)[0].def.expression, "COD");
            EXPECT_EQ(index[28], 1);
        }
        // This rfind matches only at the start of a name, so it catches files with a leading dot
        // left behind by the export.
        for (const auto& e : fs::directory_iterator(Exchange()))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
}

// The table lacks TEXTOHOR, HORAHASTA and DIHO and starts without rows, so both periods are
// appended. A missing field is passed over and does not fail the export.
TEST_F(Export2Test, PeriodTextsWithoutTheEndAndKeyFields)
{
    WriteWorkTables();
    ExchangeTables("55");
    MakeTable(Exchange(), "DIASHORAST.DBF", {"DIA", "HORA", "MARCO", "TEXTODIA", "HORADESDE", "MINUTOS"}, {});
    ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Done);
    const auto days = ReadRows(Exchange(), "DIASHORAST.DBF");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].at("HORA"), "2");
    EXPECT_EQ(days[1].at("HORADESDE"), "9:25");
    EXPECT_EQ(days[1].at("MARCO"), "");
}

// The start times are valid, so the minutes are what stops the export. No table may have changed
// by then: the catalogue keeps its one row, the period row its empty start, and no solution table
// appears.
TEST_F(Export2Test, MinutesThatAreNotANumberWriteNothing)
{
    WriteWorkTables();
    ExchangeTables("mucho");
    ASSERT_EQ(Exportar2(m, dm), ExchangeResult::Failed);
    EXPECT_TRUE(host.Said("mucho"));
    EXPECT_EQ(ReadRows(Exchange(), "AsigNomt.DBF").size(), 1u);
    EXPECT_EQ(ReadRows(Exchange(), "DIASHORAST.DBF")[0].at("HORADESDE"), "");
    EXPECT_FALSE(fs::exists(Exchange() + "/SOLUC.DBF"));
}

// ---- The example school -----------------------------------------------------------

const char* kSolutionReader = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
out = []
for rec in t:
    if dbf.is_deleted(rec):
        continue
    out.append('|'.join([rec.asig.rstrip(), rec.prof.rstrip(), rec.codgrupo.rstrip(), rec.aula.rstrip(),
                         '%d' % rec.dia, '%g' % rec.hora, '%g' % rec.sesiones, rec.nalum.rstrip(), rec.marco.rstrip()]))
p = dbf.Table(sys.argv[2], codepage='cp1252')
p.open(dbf.READ_ONLY)
stars = sum(1 for rec in p if not dbf.is_deleted(rec) and rec.abrev.rstrip() == '*')
out.append('teachers %d stars %d' % (sum(1 for rec in p if not dbf.is_deleted(rec)), stars))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

// Each test starts with the example school in the model and the same data in the five working
// tables. The base SetUp allocates and initialises the model, so it must run before the data file
// is read.
class ExampleExportTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        const auto bytes = ReadWholeFile(std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat");
        ASSERT_TRUE(bytes);
        ASSERT_EQ(ReadDataFileBytes(m, *bytes, "ejemplo.dat"), 1);
        DataFrameServices frame;
        for (auto write : {WriteNomAsgTable, WriteProfTable, WriteGrupTable, WriteAulaTable, WriteAsigTable})
            ASSERT_TRUE(write(m, dm, frame));
        dm.CloseAllTables();
    }
};

// The result is read by a separate dBase library, so an error shared by this project's writer and
// reader would show. The script prints one line per record and a last one with the teacher counts;
// the same text is built here from the model.
TEST_F(ExampleExportTest, ExportReadsBackWithAnotherReader)
{
    const std::string python = dbf::testing::PythonWithDbf();
    if (python.empty())
        GTEST_SKIP() << "python3-dbf is not installed";
    ASSERT_EQ(Exportar(m, dm), ExchangeResult::Done);
    const std::string folder = dm.InStartFolder("Export");
    // Only the solution table has a production index, with the tags its
    // readers open it by; the copies of the working tables name none.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = Lower(entry.path().filename().string());
        const std::string bytes = dbf::testing::ReadAll(entry.path().string());
        // A shorter file stops the test here, before byte 28 is looked at.
        ASSERT_GT(bytes.size(), 28u);
        if (name == "soluc.mdx") {
            const auto tags = IndexTags(bytes);
            ASSERT_TRUE(tags);
            ASSERT_EQ(tags->size(), 2u);
            EXPECT_EQ((*tags)[0].def.expression, "ASIG");
            EXPECT_EQ((*tags)[1].def.expression, "PROF");
        } else {
            EXPECT_NE(Lower(entry.path().extension().string()), ".mdx") << entry.path();
            EXPECT_EQ(bytes[28], name == "soluc.dbf" ? '\1' : '\0') << entry.path();
        }
    }
    const std::string script = dir.File("read.py");
    dbf::testing::WriteAll(script, kSolutionReader);
    const std::string soluc = FileInFolder(folder, "soluc.dbf");
    const std::string prof = FileInFolder(folder, "prof.dbf");
    int status = 0;
    const std::string out = dbf::testing::RunCapture(python + " " + script + " " + soluc + " " + prof, &status);
    ASSERT_EQ(status, 0) << out;

    // The format has to match the script's field for field. %g prints 3.5 as 3.5 and 1.0 as 1 in
    // both languages, and the texts are converted because the script writes UTF-8.
    std::string expected;
    int32_t sessions = 0;
    for (const SolutionRow& r : SolutionRows(m, false)) {
        char line[256];
        std::snprintf(line, sizeof line, "%s|%s|%s|%s|%d|%g|%g|%s|%s\n", Cp1252ToUtf8(r.ASIG).c_str(),
                      Cp1252ToUtf8(r.PROF).c_str(), Cp1252ToUtf8(r.CODGRUPO).c_str(), Cp1252ToUtf8(r.AULA).c_str(), r.DIA,
                      r.HORA, r.SESIONES, r.NALUM.c_str(), r.MARCO.c_str());
        expected += line;
        ++sessions;
    }
    // LastSession is an index and not a count, hence the <=. This count catches a session that
    // SolutionRows drops, which the text comparison could miss because both sides would lack it.
    int32_t real = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        real += IsRealMember(m.Sessions[i]) ? 1 : 0;
    EXPECT_EQ(sessions, real);
    // The export leaves the '*' teacher out, so it is not counted here and the script must report
    // zero stars.
    int32_t teachers = 0;
    for (int32_t t = 0; t < m.Teachers.Count; ++t)
        teachers += TextOf(m.Teachers[t].ABREV) != "*" ? 1 : 0;
    expected += "teachers " + std::to_string(teachers) + " stars 0\n";
    EXPECT_EQ(out, expected);
}

// The five exported tables are copied to the Import folder and imported, and the working tables
// are then read into a new model. The lists compared at the end are in table order, so a changed
// order fails as well as a changed text.
TEST_F(ExampleExportTest, ExportThenImportGivesTheSameData)
{
    ASSERT_EQ(Exportar(m, dm), ExchangeResult::Done);
    const std::string from = dm.InStartFolder("Export"), to = dm.InStartFolder("Import");
    for (const char* name : {"nomasg.dbf", "prof.dbf", "grup.dbf", "aula.dbf", "asig.dbf"}) {
        // Where file names are case-sensitive, ASIG.DBF and asig.dbf can stand side by side. Files
        // already there are removed in whatever case they have, so the import finds just the copy.
        for (const auto& entry : fs::directory_iterator(to)) {
            if (Lower(entry.path().filename().string()) == name)
                fs::remove(entry.path());
        }
        ASSERT_TRUE(CopyTableBytes(to + "/" + name, FileInFolder(from, name)));
    }
    ASSERT_EQ(ImportarDatosGestionP10(m, dm, steps), ExchangeResult::Done);

    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    InitModel(back);
    back.Days = m.Days;
    back.Periods = m.Periods;
    DataFrameServices frame;
    for (auto [cursor, read] : {std::pair{&dm.TablaNomAsg, &ReadNomAsgTable}, std::pair{&dm.TablaProf, &ReadProfTable},
                                std::pair{&dm.TablaGrup, &ReadGrupTable}, std::pair{&dm.TablaAula, &ReadAulaTable}}) {
        ASSERT_TRUE(cursor->Open());
        ASSERT_TRUE((*read)(back, dm, frame));
    }
    ASSERT_TRUE(dm.TablaAsig.Open());
    // ReadAsigTable is called with its table set as the frame's current one, so this must come
    // first; the four readers above are called without it.
    frame.SetCurrentTable(&dm.TablaAsig);
    ASSERT_TRUE(ReadAsigTable(back, dm, frame));

    // The original, read again (the import emptied the model).
    Model original;
    ASSERT_EQ(AllocateModel(original), 1);
    const auto bytes = ReadWholeFile(std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat");
    ASSERT_EQ(ReadDataFileBytes(original, *bytes, "ejemplo.dat"), 1);

    auto names = [](const Model& x) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < x.SubjectNameCount; ++i) {
            const SubjectName& s = x.SubjectNames[i];
            out.push_back(std::string(TextOf(s.ABREV)) + "|" + std::string(TextOf(s.NOMBRE)) + "|" + std::string(TextOf(s.ABREV8)));
        }
        return out;
    };
    EXPECT_EQ(names(back), names(original));
    // Groups are compared by their four parts, teachers and rooms by their names. The '*' entry is
    // skipped on both sides because the export leaves the '*' teacher out.
    auto resources = [](const ResourceTable& t, bool group) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < t.Count; ++i) {
            const Resource& r = t[i];
            if (TextOf(r.ABREV) == "*")
                continue;
            std::string key = std::string(TextOf(r.ABREV)) + "|";
            if (group) {
                for (auto [field, size] : {std::pair{r.TURNO(), kTurnoSize}, std::pair{r.NIVEL(), kNivelSize},
                                           std::pair{r.CURSO(), kCursoSize}, std::pair{r.GRUPO(), kGrupoSize}})
                    key += std::string(TextOf(field, static_cast<size_t>(size))) + "|";
            } else {
                key += std::string(TextOf(r.names));
            }
            out.push_back(key);
        }
        return out;
    };
    EXPECT_EQ(resources(back.Groups, true), resources(original.Groups, true));
    EXPECT_EQ(resources(back.Teachers, false), resources(original.Teachers, false));
    EXPECT_EQ(resources(back.Rooms, false), resources(original.Rooms, false));
    // Lines without a subject are skipped on both sides. Each room slot adds its bar even when
    // empty, so a room that moved to another slot shows as a difference. SESI is compared on its
    // first 14 characters.
    auto lines = [](const Model& x) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < x.SubjectAssignmentCount; ++i) {
            const SubjectAssignment& a = x.SubjectAssignments[i];
            if (a.ASIG[0] == '\0')
                continue;
            std::string key = std::string(TextOf(a.ASIG)) + "|" + std::string(TextOf(a.GRUP)) + "|" + std::string(TextOf(a.PROF));
            for (const auto& room : a.AULA)
                key += "|" + std::string(TextOf(room));
            key += "|" + std::string(TextOf(a.NHORAS)) + "|" + std::string(TextOf(a.SESI)).substr(0, 14) + "|"
                   + std::to_string(a.NCON);
            out.push_back(key);
        }
        return out;
    };
    EXPECT_EQ(lines(back), lines(original));
}

} // namespace
} // namespace zw::testing
