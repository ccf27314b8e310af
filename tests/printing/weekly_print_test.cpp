#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>
#include <tuple>

#include <unistd.h>

#include <QPageLayout>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "model/school_builder.h"
#include "model/solution_services.h"
#include "printing/printing_fixture.h"
#include "printing/page_texts.h"
#include "printing/pdf_words.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/weekly_print.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/settings.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

// The example school opened as the program opens it, generated, and the
// printed timetable of one of its teachers read back as text: every group
// abbreviation of the teacher's lessons is there whole, none cut or
// ended with an ellipsis.
TEST(WeeklyPrint, ATeachersPrintedTimetableHoldsEveryGroupWhole)
{
    if (dbf::testing::RunCapture("command -v pdftotext").empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    Model& m = program.model;
    ASSERT_EQ(AllocateModel(m), 1);
    SharedSettingsDefaults(m, program.settings);
    AllCellLayoutDefaults(program.settings.CellLayouts, m.Periods);
    ASSERT_TRUE(RebuildWorkTables(program.dm));
    ASSERT_EQ(Leer(m, std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"), 1);
    ASSERT_EQ(GenerateUnattended(m, 1), 1);

    PrintState state;
    PrintContext ctx{m, program.settings, program.app, state};
    for (int32_t t = 0; t < m.Teachers.Count; t += 11) {
        const std::string abbreviation(TextOf(m.Teachers[static_cast<size_t>(t)].ABREV));
        SCOPED_TRACE(abbreviation);
        // The groups of the cells that show all their lessons (a cell
        // shows as many as the layout has lines).
        const CellLayout& layout = *program.settings.CurrentLayout(1);
        std::map<int32_t, std::vector<int32_t>> cells;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (IsRealMember(s) && s.cell >= 0 && PlacedTeacher(m, s) == t && IsRealIndex(s.group))
                cells[s.cell].push_back(s.group);
        }
        std::set<std::string> groups;
        for (const auto& [cell, inCell] : cells) {
            if (static_cast<int32_t>(inCell.size()) > layout.LineCount)
                continue;
            for (int32_t group : inCell)
                groups.insert(Cp1252ToUtf8(TextOf(m.Groups[static_cast<size_t>(group)].ABREV)));
        }
        ASSERT_FALSE(groups.empty());
        const std::string pdf = dir.File(abbreviation + ".pdf");
        ASSERT_TRUE(PrintTimetablesOfKind(ctx, 1, "," + abbreviation + ",", pdf));
        int status = 0;
        const std::string text = dbf::testing::RunCapture("pdftotext -enc UTF-8 '" + pdf + "' -", &status);
        ASSERT_EQ(status, 0);
        for (const std::string& g : groups)
            EXPECT_NE(text.find(g), std::string::npos) << g << " in\n" << text;
        EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
        EXPECT_NE(text.find("08:00-09:00"), std::string::npos);
    }
}

using test::PageTexts;

// A layout whose periods lie past a shorter week prints the whole week, and
// the print leaves the stored layout as it was.
TEST(WeeklyPrint, ALayoutFromALongerWeekPrintsTheWeekAndStaysStored)
{
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    test::PrintingSchool s(2, 3);
    s.b.Teacher("ANA");
    PrintState state;
    PrintContext ctx{s.m, program.settings, program.app, state};
    CellLayout layout = *LayoutAt(s.layouts, ViewTeacher, 0);
    layout.FirstPeriod = 7;
    layout.LastPeriod = 9;
    const CellLayout stored = layout;
    std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, 1, layout);
    ASSERT_TRUE(rep);
    const std::vector<std::string> texts = PageTexts(*rep);
    for (const char* period : {"08:00-09:00", "09:00-10:00", "10:00-11:00"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), period), texts.end()) << period;
    EXPECT_TRUE(layout == stored);
}


// A week of six or seven days printed with the kind's default layout (its
// cell wider than a seventh of a page) on A4 portrait and landscape: every
// day's name and every session of every day, the first and the last period
// of each, read back from the PDF whole and inside the page's margins, for
// the timetables of a teacher, a group and a room.
TEST(WeeklyPrint, EveryDayOfALongWeekIsInsideThePage)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    for (const int days : {6, 7}) {
        test::PrintingSchool s(days, 6);
        const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), r = s.b.Room("LAB");
        std::vector<std::string> subjects;
        for (int d = 0; d < days; ++d) {
            for (const int period : {0, 5}) {
                subjects.push_back("S" + std::to_string(d) + std::to_string(period));
                s.Place(s.b.Assignment(subjects.back().c_str(), g, t, r), d * s.m.Periods * 2 + period * 2);
            }
        }
        PrintState state;
        PrintContext ctx{s.m, program.settings, program.app, state};
        for (const int kind : {1, 2, 3}) {
            for (const bool landscape : {false, true}) {
                SCOPED_TRACE(std::to_string(days) + " days, kind " + std::to_string(kind) +
                             (landscape ? ", landscape" : ", portrait"));
                CellLayout layout = *LayoutAt(s.layouts, kind, 0);
                layout.PaperWidth = landscape ? 297 : 210;
                layout.PaperHeight = landscape ? 210 : 297;
                layout.Orientation = landscape ? 1 : 0;
                std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, kind, layout);
                ASSERT_TRUE(rep);
                const std::string pdf = dir.File("week.pdf");
                ASSERT_TRUE(report::WritePdf(*rep, pdf));
                const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
                ASSERT_EQ(pages.size(), 1u);
                const test::PdfPage& page = pages[0];
                const double margin = test::MmToPoints(10) - 0.5;
                std::vector<std::string> wanted = subjects;
                for (int d = 0; d < days; ++d)
                    wanted.emplace_back(TextOf(s.m.DayNames[d]));
                for (const std::string& word : wanted) {
                    const auto it = std::find_if(page.words.begin(), page.words.end(),
                                                 [&](const test::PdfWord& w) { return w.text == word; });
                    ASSERT_NE(it, page.words.end()) << word << " is not on the page";
                    EXPECT_GE(it->xMin, margin) << word;
                    EXPECT_LE(it->xMax, page.width - margin) << word;
                    EXPECT_GE(it->yMin, margin) << word;
                    EXPECT_LE(it->yMax, page.height - margin) << word;
                }
            }
        }
    }
}

// A school of `days` days of `periods` periods where ANA teaches 1A in LAB
// "PRIM" in the first period of the week and "ULTI" in the last, and a
// cell text of three lines, "Reunion", "de" and "claustro", stands in the
// last period of the first day of each of the three timetables. The words
// each timetable must print.
std::vector<std::string> LastPeriodSchool(test::PrintingSchool& s)
{
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), r = s.b.Room("LAB");
    const int last = (s.m.Periods - 1) * 2;
    s.Place(s.b.Assignment("PRIM", g, t, r), 0);
    s.Place(s.b.Assignment("ULTI", g, t, r), (s.m.Days - 1) * s.m.Periods * 2 + last);
    for (int k = 0; k < 3; ++k) {
        CellText& text = s.m.CellTexts[static_cast<size_t>(k)];
        text.cell = static_cast<int16_t>(last);
        (k == 0 ? text.teacher : k == 1 ? text.group : text.room) = k == 0 ? t : k == 1 ? g : r;
        CopyText(text.lines[0], "Reunion");
        CopyText(text.lines[1], "de");
        CopyText(text.lines[2], "claustro");
    }
    s.m.CellTextCount = 3;
    return {"PRIM", "ULTI", "Reunion", PeriodLabelText(s.m, 0, last)};
}

// The words of every page of the PDF at `path`.
std::set<std::string> PdfWordSet(const std::string& path)
{
    std::set<std::string> words;
    for (const test::PdfPage& page : test::PdfWords(path))
        for (const test::PdfWord& w : page.words)
            words.insert(w.text);
    return words;
}

// Whether `word` is among `words`, whole or as the last line of a text
// whose further lines did not fit (ended with the ellipsis).
bool Printed(const std::set<std::string>& words, const std::string& word)
{
    return words.count(word) || words.count(word + "\u2026");
}

// The words of the weekly timetables of `kind` (1..3), or of the overview
// of view kind 4..6, of every resource of `m`, in the kind's current layout
// of `program`, as the PDF holds them.
std::set<std::string> PrintedWords(Model& m, Program& program, int kind, const std::string& pdf)
{
    PrintState state;
    PrintContext ctx{m, program.settings, program.app, state};
    if (kind <= 3) {
        EXPECT_TRUE(PrintTimetablesOfKind(ctx, kind, "", pdf));
    } else {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < ViewTable(m, kind).Count; ++i)
            rows.push_back(i);
        OverviewPrintSelection selection;
        auto rep = MakeFormHorarios(ctx, kind, *program.settings.CurrentLayout(kind), rows, selection);
        EXPECT_TRUE(rep && report::WritePdf(*rep, pdf));
    }
    return PdfWordSet(pdf);
}

// Weeks up to the longest the model holds (7 days of 20 periods), with no
// settings file narrowing the day, printed in one cell layout for a
// teacher, a group and a room on A4 upright and on its side: every text,
// box and picture inside the page's margins, no two boxes and no two words
// over one another, and the first and the last period's sessions, the
// cell text in the last period (its first line at least, before anything
// else) and that period's label read back from the PDF; no cell shows
// "+n", none holding more than it has room for. Each layout a test of its
// own.
struct WeeklyPrintLongestWeek : ::testing::TestWithParam<int> {};

TEST_P(WeeklyPrintLongestWeek, TheLongestWeekFitsThePageInEveryKind)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    struct Week {
        int days, periods;
    };
    for (const Week week : {Week{5, 6}, Week{7, 8}, Week{7, 12}, Week{7, 20}}) {
        test::PrintingSchool s(week.days, week.periods);
        const std::vector<std::string> wanted = LastPeriodSchool(s);
        PrintState state;
        PrintContext ctx{s.m, program.settings, program.app, state};
        for (const int kind : {1, 2, 3}) {
            for (const bool landscape : {false, true}) {
                SCOPED_TRACE(std::to_string(week.days) + " x " + std::to_string(week.periods) + ", kind " +
                             std::to_string(kind) + (landscape ? ", landscape" : ", upright"));
                CellLayout layout = *LayoutAt(s.layouts, kind, GetParam());
                layout.PaperWidth = landscape ? 297 : 210;
                layout.PaperHeight = landscape ? 210 : 297;
                layout.Orientation = landscape ? 1 : 0;
                const std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, kind, layout);
                ASSERT_TRUE(rep);
                EXPECT_EQ(test::ItemsOutsideMargins(*rep), std::vector<std::string>{});
                EXPECT_EQ(test::BoxesOverOneAnother(*rep), std::vector<std::string>{});
                const std::string pdf = dir.File("semana.pdf");
                ASSERT_TRUE(report::WritePdf(*rep, pdf));
                const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
                EXPECT_EQ(test::WordsOverOneAnother(pages), std::vector<std::string>{});
                const std::set<std::string> words = PdfWordSet(pdf);
                // A layout that shows no subject (a room's "Modelo 5") shows
                // the lessons by their teacher.
                bool subjects = false;
                for (const auto& code : layout.CellCodes)
                    subjects = subjects || CodeText(code).starts_with("As");
                for (const std::string& word : wanted) {
                    if (subjects || (word != "PRIM" && word != "ULTI")) {
                        EXPECT_TRUE(Printed(words, word)) << word << " is not printed";
                    }
                }
                if (!subjects) {
                    int teachers = 0;
                    for (const test::PdfPage& page : pages)
                        teachers += static_cast<int>(std::count_if(page.words.begin(), page.words.end(),
                                                                   [](const test::PdfWord& w) { return w.text == "ANA"; }));
                    EXPECT_EQ(teachers, 2);
                }
                for (const std::string& word : words)
                    EXPECT_FALSE(word.starts_with("+")) << word;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CellLayouts, WeeklyPrintLongestWeek, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& p) { return "Layout" + std::to_string(p.param); });

// A data set whose timetables hold a cell text, printed without a solution
// window to answer for its texts (the e-mail's PDFs, the printing
// benchmark), through the print command's road and in the overviews: the
// text is on every one.
TEST(WeeklyPrint, ACellTextIsPrintedOnEveryRoad)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    test::PrintingSchool s(5, 6);
    LastPeriodSchool(s);
    program.settings.CellLayouts = s.layouts;
    ASSERT_EQ(s.m.solution, &SolutionServices::Null());
    PrintState state;
    PrintContext ctx{s.m, program.settings, program.app, state};
    for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
        SCOPED_TRACE("view kind " + std::to_string(kind));
        const std::string pdf = dir.File("texto.pdf");
        if (kind <= 3) {
            ASSERT_TRUE(PrintTimetablesOfKind(ctx, kind, "", pdf));
            EXPECT_TRUE(PdfWordSet(pdf).count("Reunion"));
            // The print command: the dialog confirmed, the preview's report.
            struct Confirm : PrintSelectionDialog {
                bool Run(CellLayout&, int, PrintDialogResult&) override { return true; }
            } dialog;
            PrintContext command = ctx;
            command.activePage = kind;
            bool previewed = false;
            PrepareTimetableReport(command, dialog, nullptr, [&](const report::Report& rep) {
                previewed = true;
                ASSERT_TRUE(report::WritePdf(rep, pdf));
            });
            ASSERT_TRUE(previewed);
        } else {
            OverviewPrintSelection selection;
            auto rep = MakeFormHorarios(ctx, kind, *program.settings.CurrentLayout(kind), {0}, selection);
            ASSERT_TRUE(rep && report::WritePdf(*rep, pdf));
        }
        EXPECT_TRUE(PdfWordSet(pdf).count("Reunion"));
    }
}

// A cell text for the groups only (no teacher, no room), of the second
// group, whose id the second teacher and the second room have too: it
// prints on that group's weekly timetable and in the overview of the
// groups, and on no timetable of a teacher or a room.
TEST(WeeklyPrint, AGroupsCellTextPrintsOnTheGroupsTimetablesAlone)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    test::PrintingSchool s(5, 6);
    const int32_t g1 = s.Group("1A", "A"), g2 = s.Group("1B", "B");
    const int32_t t1 = s.b.Teacher("ANA"), t2 = s.b.Teacher("LUIS");
    const int32_t r1 = s.b.Room("LAB"), r2 = s.b.Room("AULA");
    s.Place(s.b.Assignment("MAT", g1, t1, r1), 2);
    s.Place(s.b.Assignment("FIS", g2, t2, r2), 4);
    ASSERT_TRUE(g2 == t2 && g2 == r2);   // what a lookup in another field would find
    CellText& text = s.m.CellTexts[0];
    text.cell = 0;
    text.group = g2;
    CopyText(text.lines[0], "Tutoria");
    s.m.CellTextCount = 1;
    program.settings.CellLayouts = s.layouts;
    for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
        SCOPED_TRACE("view kind " + std::to_string(kind));
        const bool groups = kind == ViewGroup || kind == ViewAllGroups;
        EXPECT_EQ(PrintedWords(s.m, program, kind, dir.File("texto.pdf")).count("Tutoria"), groups ? 1u : 0u);
    }
}

// A school of two days of `periods` periods in which ANA teaches 1A in LAB
// every period of both days, each lesson a subject of its own ("A1" to "A8"
// on the first day, "B1" to "B8" on the second), written as a data file at
// `path`. The subjects, in the order of the week.
std::vector<std::string> WriteDayLongSchool(int periods, const std::string& path)
{
    auto m = std::make_unique<Model>();
    test::SchoolBuilder b(*m, 2, periods);
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("LAB");
    std::vector<std::string> subjects;
    for (int d = 0; d < 2; ++d) {
        for (int p = 0; p < periods; ++p) {
            subjects.push_back(std::string(1, static_cast<char>('A' + d)) + std::to_string(p + 1));
            const int32_t s = b.Single(b.Assignment(subjects.back().c_str(), g, t, r), 2);
            EXPECT_EQ(PlaceRing(*m, s, d * periods * 2 + p * 2), 1) << subjects.back();
        }
    }
    EXPECT_TRUE(AtomicWriteFile(path, DataFileImage(*m)));
    return subjects;
}

// Writes the settings file of the data file at `path` for a week of two days
// of `periods` periods, every layout showing `first` to `last`, and then
// `change` applied to the layouts.
void WriteSettingsFile(const std::string& startFolder, const std::string& path, int periods, int first, int last,
                       const std::function<void(CellLayoutGrid&)>& change = {})
{
    auto writer = std::make_unique<Program>(startFolder);
    ASSERT_EQ(AllocateModel(writer->model), 1);
    SharedSettingsDefaults(writer->model, writer->settings);
    writer->model.Days = 2;
    writer->model.Periods = periods;
    AllCellLayoutDefaults(writer->settings.CellLayouts, periods);
    for (auto& models : writer->settings.CellLayouts)
        for (CellLayout& l : models)
            l.FirstPeriod = first, l.LastPeriod = last;
    if (change)
        change(writer->settings.CellLayouts);
    ASSERT_TRUE(AtomicWriteFile(DataSettingsPathFor(path),
                                SettingsImage(writer->model, writer->settings, writer->app, DataSettings)));
}

// A program as it starts (the layouts of a new data set, six periods) that
// reads the data file at `path` as the open command does.
std::unique_ptr<Program> ReadWithAFreshProgram(const std::string& startFolder, const std::string& path)
{
    auto program = std::make_unique<Program>(startFolder);
    EXPECT_EQ(AllocateModel(program->model), 1);
    SharedSettingsDefaults(program->model, program->settings);
    EXPECT_TRUE(RebuildWorkTables(program->dm));
    EXPECT_EQ(Leer(program->model, path), 1);
    return program;
}

// The text of the PDF at `path`, its words joined by blanks.
std::string PdfText(const std::string& path)
{
    std::string text;
    for (const test::PdfPage& page : test::PdfWords(path))
        for (const test::PdfWord& w : page.words)
            text += w.text + " ";
    return text;
}

// A data file of six, seven or eight periods read by a program that has
// the layouts of a six-period day, without a settings file and with one
// that shows the whole day: every placed session is on the weekly
// timetables of its teacher, group and room and on the three overviews.
// Each day's length, with and without the settings file, a test of its own.
struct WeeklyPrintDay : ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(WeeklyPrintDay, EveryPlacedSessionIsPrintedWithOrWithoutASettingsFile)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    const auto [periods, settings] = GetParam();
    const std::string path = dir.File("dia" + std::to_string(periods) + (settings ? "c" : "s") + ".DAT");
    const std::vector<std::string> subjects = WriteDayLongSchool(periods, path);
    if (settings)
        WriteSettingsFile(dir.path(), path, periods, 1, periods);
    std::unique_ptr<Program> program = ReadWithAFreshProgram(dir.path(), path);
    ASSERT_EQ(program->model.Periods, periods);
    for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
        const std::set<std::string> words = PrintedWords(program->model, *program, kind, dir.File("dia.pdf"));
        for (const std::string& subject : subjects)
            EXPECT_TRUE(words.count(subject)) << subject << " is not printed for view kind " << kind;
        EXPECT_FALSE(words.count("imprimen")) << "view kind " << kind;
    }
}

// The name of a case of a number and whether a settings file is read, as
// "Layout3WithSettings" for `prefix` "Layout".
auto NumberAndSettingsName(std::string prefix)
{
    return [prefix](const ::testing::TestParamInfo<std::tuple<int, bool>>& p) {
        return prefix + std::to_string(std::get<0>(p.param)) +
               (std::get<1>(p.param) ? "WithSettings" : "WithoutSettings");
    };
}

INSTANTIATE_TEST_SUITE_P(Periods, WeeklyPrintDay, ::testing::Combine(::testing::Values(6, 7, 8), ::testing::Bool()),
                         NumberAndSettingsName(""));

// A settings file that sets a range of periods keeps it: the print shows
// those periods and says so on the page, for a range that ends before the
// day does and one that starts after its first period; a layout showing the
// whole day says nothing.
TEST(WeeklyPrint, AStoredRangeIsKeptAndThePageSaysWhichPeriodsItShows)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    const std::string path = dir.File("centro.DAT");
    WriteDayLongSchool(8, path);
    WriteSettingsFile(dir.path(), path, 8, 1, 8, [](CellLayoutGrid& layouts) {
        for (const int view : {ViewTeacher, ViewAllTeachers})
            LayoutAt(layouts, view, 0)->LastPeriod = 6;
        for (const int view : {ViewGroup, ViewAllGroups})
            LayoutAt(layouts, view, 0)->FirstPeriod = 3;
    });
    std::unique_ptr<Program> program = ReadWithAFreshProgram(dir.path(), path);
    struct Case {
        int kind, first, last;
        const char* said;
    };
    for (const Case& c : {Case{ViewTeacher, 1, 6, "Se imprimen las horas 1 a 6 de 8"},
                          Case{ViewAllTeachers, 1, 6, "Se imprimen las horas 1 a 6 de 8"},
                          Case{ViewGroup, 3, 8, "Se imprimen las horas 3 a 8 de 8"},
                          Case{ViewAllGroups, 3, 8, "Se imprimen las horas 3 a 8 de 8"},
                          Case{ViewRoom, 1, 8, nullptr}, Case{ViewAllRooms, 1, 8, nullptr}}) {
        SCOPED_TRACE("view kind " + std::to_string(c.kind));
        const CellLayout& layout = *program->settings.CurrentLayout(c.kind);
        EXPECT_EQ(layout.FirstPeriod, c.first);
        EXPECT_EQ(layout.LastPeriod, c.last);
        const std::string pdf = dir.File("centro.pdf");
        const std::set<std::string> words = PrintedWords(program->model, *program, c.kind, pdf);
        const std::string text = PdfText(pdf);
        if (c.said)
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("imprimen"), std::string::npos) << text;
        for (int p = 1; p <= 8; ++p) {
            const bool shown = p >= c.first && p <= c.last;
            for (const char day : {'A', 'B'})
                EXPECT_EQ(words.count(day + std::to_string(p)), shown ? 1u : 0u) << day << p;
        }
    }
}

// The words of the pages that reach past the page's margins (more than
// half a point), with their pages.
std::vector<std::string> WordsPastTheMargins(const std::vector<test::PdfPage>& pages, double marginMm = 10)
{
    std::vector<std::string> out;
    const double margin = test::MmToPoints(marginMm) - 0.5;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const test::PdfWord& w : pages[p].words)
            if (w.xMin < margin || w.yMin < margin || w.xMax > pages[p].width - margin ||
                w.yMax > pages[p].height - margin)
                out.push_back("page " + std::to_string(p + 1) + ": \"" + w.text + "\" at " + std::to_string(w.xMin) +
                              "," + std::to_string(w.yMin) + " to " + std::to_string(w.xMax) + "," +
                              std::to_string(w.yMax));
    return out;
}

// The example school read as the open command reads it, in a scratch
// folder of its own, with its settings file or without one (as a school
// imported or typed anew is read), and generated.
std::unique_ptr<Program> OpenExampleSchool(const dbf::testing::TempDir& dir, bool withSettings)
{
    const std::string source = std::string(ZW_SOURCE_DIR) + "/data/example/";
    std::filesystem::copy_file(source + "ejemplo.dat", dir.File("ejemplo.dat"));
    if (withSettings)
        std::filesystem::copy_file(source + "ejemplo.CFG", dir.File("ejemplo.CFG"));
    std::unique_ptr<Program> program = ReadWithAFreshProgram(dir.path(), dir.File("ejemplo.dat"));
    EXPECT_EQ(GenerateUnattended(program->model, 1), 1);
    return program;
}

// The example school's weekly timetables of teachers, groups and rooms in
// one cell layout, on A4 upright and on its side, with and without its
// settings file: no two framed boxes over one another, no two words over
// one another, nothing past the page's margins. Each layout, with and
// without the settings file, a test of its own.
struct WeeklyPrintExample : ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(WeeklyPrintExample, NoTwoBoxesAndNoTwoWordsOverOneAnother)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    const auto [model, settings] = GetParam();
    std::unique_ptr<Program> program = OpenExampleSchool(dir, settings);
    ASSERT_FALSE(HasFailure());
    program->settings.CellLayoutModel.fill(model);
    PrintState state;
    PrintContext ctx{program->model, program->settings, program->app, state};
    for (const int kind : {ViewTeacher, ViewGroup, ViewRoom}) {
        for (const int orientation : {0, 1}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (orientation ? ", landscape" : ", upright"));
            CellLayout layout = *program->settings.CurrentLayout(kind);
            layout.Orientation = orientation;
            const std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, kind, layout);
            ASSERT_TRUE(rep);
            EXPECT_GE(rep->PageCount(), 14);
            EXPECT_EQ(test::BoxesOverOneAnother(*rep), std::vector<std::string>{});
            EXPECT_EQ(test::ItemsOutsideMargins(*rep), std::vector<std::string>{});
            const std::string pdf = dir.File("ejemplo.pdf");
            ASSERT_TRUE(report::WritePdf(*rep, pdf));
            const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
            ASSERT_EQ(static_cast<int>(pages.size()), rep->PageCount());
            EXPECT_EQ(test::WordsOverOneAnother(pages), std::vector<std::string>{});
            EXPECT_EQ(WordsPastTheMargins(pages), std::vector<std::string>{});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CellLayouts, WeeklyPrintExample, ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()),
                         NumberAndSettingsName("Layout"));

// The mark "+n" that ends a printed text (a line of its own, or after a
// session's or a text's line): the sessions it counts; 0 for none.
int MarkedSessions(const std::string& text)
{
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    if (digits == text.size() || digits == 0 || text[digits - 1] != '+' || (digits >= 2 && text[digits - 2] != ' '))
        return 0;
    return std::stoi(text.substr(digits));
}

// The example school in two text rows a session ("Modelo 4"), with and
// without its settings file, upright and on its side, measured with the
// report's fonts and with fixed ones. Some of its groups have seven
// sessions at once in a period, more than its row holds, while the rows of
// one session a cell stand twice as high as their lines: those rows give
// their height (down to their lines at the layout's size) before a session
// is left out, and so do rows of several sessions a cell whose lines stand
// further apart than closed up (teacher FIL1 with the settings file: two of
// Tuesday's eight sessions at 10:00 were left out while two rows of three
// sessions held about 20 pixels each over their closed-up lines). Every
// session of the groups' and teachers' timetables prints; where a page
// cannot hold them all, its rows keep under their lines no more height than
// one more session would need (a row of one line at the layout's size, of
// several closed up at the smallest readable size), and the grid reaches
// the page's bottom.
struct WeeklyPrintExampleCrowded : ::testing::TestWithParam<bool> {};

TEST_P(WeeklyPrintExampleCrowded, RowsWhoseCellsNeedLessGiveItBeforeASessionIsLeftOut)
{
    testing::QtApp();
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program = OpenExampleSchool(dir, GetParam());
    ASSERT_FALSE(HasFailure());
    Model& m = program->model;
    QtTextMeasure fonts;
    test::FixedMeasure fixed;
    int timetables = 0, hiding = 0;
    for (TextMeasure* measure : {static_cast<TextMeasure*>(&fonts), static_cast<TextMeasure*>(&fixed)})
        for (const int kind : {ViewTeacher, ViewGroup})
            for (const int orientation : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << (measure == &fonts ? "the report's fonts" : "fixed fonts")
                                                  << ", kind " << kind << (orientation ? ", on its side" : ", upright"));
                CellLayout layout = *LayoutAt(program->settings.CellLayouts, kind, 3);
                layout.Orientation = orientation;
                PrintState state;
                WeeklyReportSetup setup;
                setup.kind = kind;
                WeeklyReport w(m, layout, state, setup, *measure);
                w.BuildTimetableGrid();
                const CellLineShape shape = CellLineShapeOf(layout, *measure);
                const double oneMore = LeastInnerForSessions(1, 0, shape);
                const int least = LeastGivingRow(shape, w.LeastRowHeight());
                const int page = UsablePageHeight(layout);
                const int periods = m.Periods;
                const ResourceKind resources = kind == ViewTeacher ? ResourceKind::Teacher : ResourceKind::Group;
                w.BeginRun();
                for (const ReportRow& row : ReportRowsFromModel(m, resources)) {
                    TimetableBreak brk;
                    if (!w.DetailBeforePrint(row, brk))
                        continue;
                    ++timetables;
                    // Per row, the lines its cells print; rows under a
                    // box of several rows are left out of the count.
                    int hidden = 0;
                    double lowest = 0;
                    std::vector<int> lines(static_cast<size_t>(periods * 2), 0);
                    std::vector<bool> tall(static_cast<size_t>(periods * 2), false);
                    for (int d = 0; d < m.Days; ++d)
                        for (int r = 0; r < periods * 2; ++r) {
                            const int box = w.CellBox(0, d, r);
                            if (box < 0 || !w.Shapes()[static_cast<size_t>(box)].on)
                                continue;
                            const ReportShape& cellBox = w.Shapes()[static_cast<size_t>(box)];
                            lowest = std::max(lowest, cellBox.top + cellBox.height);
                            int drawn = 0;
                            for (int l = 0; w.CellLabel(0, d, r, l, 10) >= 0; ++l) {
                                bool on = false;
                                for (int e = 0; e <= 10; ++e) {
                                    const int i = w.CellLabel(0, d, r, l, e);
                                    if (i < 0 || !w.Labels()[static_cast<size_t>(i)].on ||
                                        w.Labels()[static_cast<size_t>(i)].text.empty())
                                        continue;
                                    on = true;
                                    hidden += MarkedSessions(w.Labels()[static_cast<size_t>(i)].text);
                                }
                                drawn += on;
                            }
                            lines[static_cast<size_t>(r)] = std::max(lines[static_cast<size_t>(r)], drawn);
                            const int bottom = w.RowTop(0, r) + static_cast<int>(cellBox.height) + 1;
                            if (bottom > w.RowTop(0, r) + w.RowHeight(0, r))
                                for (int x = r; x < periods * 2 && w.RowTop(0, x) < bottom; ++x)
                                    tall[static_cast<size_t>(x)] = true;
                        }
                    if (hidden == 0)
                        continue;
                    ++hiding;
                    int kept = 0;
                    for (int r = 0; r < periods * 2; ++r) {
                        if (tall[static_cast<size_t>(r)] || w.RowHeight(0, r) < 0)
                            continue;
                        const int drawn = lines[static_cast<size_t>(r)];
                        const int needs = std::max(
                            least, drawn <= 1 ? drawn * layout.LineHeight + 4
                                              : static_cast<int>(std::ceil(LeastInnerForLines(drawn, 0, shape))) + 4);
                        kept += std::max(0, w.RowHeight(0, r) - needs);
                    }
                    EXPECT_LT(kept, oneMore) << row.ABREV << ": " << hidden << " sessions left out";
                    EXPECT_GE(lowest, std::min<double>(w.BandHeight(), page) - 1) << row.ABREV;
                }
            }
    EXPECT_GT(timetables, 40);
    // Most timetables print every session.
    EXPECT_LT(hiding * 20, timetables);
}

INSTANTIATE_TEST_SUITE_P(ExampleSchool, WeeklyPrintExampleCrowded, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "WithSettings" : "WithoutSettings";
                         });

// Two crowded teachers' week of five days of six periods, written as a
// data file at `path`, each lesson's subject "Hora" and its period. ANA
// teaches a hundred groups at once on Monday's first period and on
// Tuesday's fourth, twenty on Thursday's first, five on Wednesday's second
// and third and two on Friday's fourth; her fifth and sixth periods are
// free. BEA teaches only in the first two periods, twenty groups at once on
// most days and a hundred on Thursday's first; her third to sixth periods
// are free, and give their height to her crowded ones.
void WriteCrowdedTeachers(const std::string& path)
{
    auto m = std::make_unique<Model>();
    test::SchoolBuilder b(*m, 5, 6);
    struct Crowd {
        int day, period, size;
    };
    const struct {
        const char* name;
        std::vector<Crowd> crowds;
    } teachers[] = {
        {"ANA", {{0, 1, 100}, {1, 4, 100}, {3, 1, 20}, {2, 2, 5}, {2, 3, 5}, {4, 4, 2}}},
        {"BEA", {{0, 1, 20}, {0, 2, 20}, {1, 1, 1}, {2, 2, 20}, {3, 1, 100}, {3, 2, 1}, {4, 2, 20}}},
    };
    for (const auto& t : teachers) {
        const int32_t teacher = b.Teacher(t.name);
        std::vector<int32_t> groups;
        for (int i = 0; i < 100; ++i)
            groups.push_back(b.Group((std::string(t.name) + std::to_string(i)).c_str()));
        for (const Crowd& c : t.crowds) {
            const std::string subject = "Hora" + std::to_string(c.period);
            std::vector<test::SchoolBuilder::Member> ring;
            for (int i = 0; i < c.size; ++i)
                ring.push_back({b.Assignment(subject.c_str(), groups[static_cast<size_t>(i)], teacher, kNone)});
            EXPECT_EQ(PlaceRing(*m, b.Ring(ring), c.day * 12 + (c.period - 1) * 2), 1);
        }
    }
    EXPECT_TRUE(AtomicWriteFile(path, DataFileImage(*m)));
}

// The crowded teachers read without a settings file (periods of an hour
// from 00:00) and printed in every cell layout ("Modelo 4" has two text
// rows a session) upright and on its side: no period row lower than its
// label, none over another, no two boxes and no two words over one
// another, and every lesson printed beside its own period's label.
TEST(WeeklyPrint, ACrowdedTeachersRowsKeepTheirHeightAndPlace)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    const std::string path = dir.File("lleno.DAT");
    WriteCrowdedTeachers(path);
    std::unique_ptr<Program> program = ReadWithAFreshProgram(dir.path(), path);
    PrintState state;
    PrintContext ctx{program->model, program->settings, program->app, state};
    for (int run = 0; run < 10; ++run) {
        const int model = run / 2, orientation = run % 2;
        SCOPED_TRACE("layout " + std::to_string(model) + (orientation ? ", landscape" : ", upright"));
        program->settings.CellLayoutModel.fill(model);
        CellLayout layout = *program->settings.CurrentLayout(ViewTeacher);
        layout.Orientation = orientation;
        const std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, ViewTeacher, layout);
        ASSERT_TRUE(rep);
        EXPECT_EQ(test::BoxesOverOneAnother(*rep), std::vector<std::string>{});
        const std::string pdf = dir.File("lleno.pdf");
        ASSERT_TRUE(report::WritePdf(*rep, pdf));
        const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(test::WordsOverOneAnother(pages), std::vector<std::string>{});
        for (size_t page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            const std::vector<test::PdfWord>& words = pages[page].words;
            // The labels of the six periods, top to bottom, each below the
            // last.
            std::vector<const test::PdfWord*> labels;
            for (int p = 0; p < 6; ++p) {
                const std::string text = PeriodLabelText(program->model, 0, p * 2);
                const auto it =
                    std::find_if(words.begin(), words.end(), [&](const test::PdfWord& w) { return w.text == text; });
                ASSERT_NE(it, words.end()) << text;
                labels.push_back(&*it);
                if (p > 0) {
                    EXPECT_GE(labels[static_cast<size_t>(p)]->yMin, labels[static_cast<size_t>(p - 1)]->yMax - 0.5)
                        << text;
                }
            }
            int lessons = 0;
            for (const test::PdfWord& w : words) {
                if (!w.text.starts_with("Hora"))
                    continue;
                ++lessons;
                const int period = std::stoi(w.text.substr(4));
                ASSERT_GE(period, 1);
                ASSERT_LE(period, 6);
                EXPECT_GE(w.yMin, labels[static_cast<size_t>(period - 1)]->yMin - 1) << w.text;
                if (period < 6) {
                    EXPECT_LT(w.yMin, labels[static_cast<size_t>(period)]->yMin) << w.text;
                }
            }
            EXPECT_GE(lessons, 5);
        }
    }
}

// A teacher and a room with names of 80 characters, the longest a name
// holds, printed in every cell layout on A4 upright and on its side: every
// word of the page inside its margins, and the name in the header whole or
// cut and ended with the ellipsis, never past the page.
TEST(WeeklyPrint, TheLongestNamesStayInsideThePage)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    test::PrintingSchool s(5, 6);
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), r = s.b.Room("LAB");
    s.Place(s.b.Assignment("MAT", g, t, r), 0);
    const std::string teacher = "Profesora de Matematicas y de Tecnologia con el nombre mas largo que cabe: Ana M";
    const std::string room = "Laboratorio de Fisica y Quimica del segundo piso del edificio de Bachillerato B2";
    ASSERT_EQ(teacher.size(), 80u);
    ASSERT_EQ(room.size(), 80u);
    CopyText(s.m.Teachers[static_cast<size_t>(t)].names, teacher.c_str());
    CopyText(s.m.Rooms[static_cast<size_t>(r)].names, room.c_str());
    PrintState state;
    PrintContext ctx{s.m, program.settings, program.app, state};
    auto withoutBlanks = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    for (const auto& [kind, name] : {std::pair{ViewTeacher, teacher}, std::pair{ViewRoom, room}}) {
        for (int model = 0; model < 5; ++model) {
            for (const int orientation : {0, 1}) {
                SCOPED_TRACE("kind " + std::to_string(kind) + ", layout " + std::to_string(model) +
                             (orientation ? ", landscape" : ", upright"));
                CellLayout layout = *LayoutAt(s.layouts, kind, model);
                layout.Orientation = orientation;
                const std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, kind, layout);
                ASSERT_TRUE(rep);
                const std::string pdf = dir.File("nombre.pdf");
                ASSERT_TRUE(report::WritePdf(*rep, pdf));
                const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
                EXPECT_EQ(WordsPastTheMargins(pages), std::vector<std::string>{});
                // The name whole, or as far as it goes and the ellipsis, in
                // a readable size.
                const std::string text = withoutBlanks(PdfText(pdf));
                const std::string whole = withoutBlanks(name);
                size_t shown = text.find(whole) != std::string::npos ? whole.size() : 0;
                for (size_t k = whole.size(); k > 0 && shown == 0; --k)
                    if (text.find(whole.substr(0, k) + "\u2026") != std::string::npos)
                        shown = k;
                EXPECT_GE(shown, 20u) << text;
                for (const test::PdfWord& w : pages[0].words)
                    if (name.starts_with(w.text) && w.text.size() > 8) {
                        EXPECT_GE(w.yMax - w.yMin, 5.5) << w.text;
                    }
            }
        }
    }
}

// The "Modelo 4" layouts are marked landscape on the A4 paper of the
// defaults: the weekly timetable (the preview's and the e-mail's road) and
// the overview print on a sheet wider than high, and the printer gets it
// turned; a subject name that fits a landscape day's cell is printed whole
// in its own size.
// The stored layout keeps its paper; a portrait layout on a sheet wider
// than high (Letter) keeps it as it stands.
TEST(WeeklyPrint, ALayoutMarkedLandscapePrintsOnALandscapeSheet)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testing::QtApp();
    dbf::testing::TempDir dir;
    Program program(dir.path());
    test::PrintingSchool s(5, 6);
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), r = s.b.Room("LAB");
    const int32_t line = s.b.Assignment("CSO", g, t, r);
    for (int d = 0; d < 5; ++d)
        s.Place(line, d * 12);
    CopyText(s.m.SubjectNames[0].NOMBRE, "Ciencias sociales y geografia");
    program.settings.CellLayouts = s.layouts;
    program.settings.CellLayoutModel.fill(3);   // "Modelo 4" in every view
    PrintState state;
    PrintContext ctx{s.m, program.settings, program.app, state};
    for (const int kind : {ViewTeacher, ViewGroup, ViewRoom, ViewAllTeachers}) {
        SCOPED_TRACE("view kind " + std::to_string(kind));
        const CellLayout stored = *program.settings.CurrentLayout(kind);
        ASSERT_EQ(stored.Orientation, 1);
        ASSERT_LT(stored.PaperWidth, stored.PaperHeight);
        const std::string pdf = dir.File("modelo4.pdf");
        std::unique_ptr<report::Report> rep;
        if (kind <= 3) {
            ASSERT_TRUE(PrintTimetablesOfKind(ctx, kind, "", pdf));
            rep = RenderWeeklyTimetables(ctx, kind, stored);
        } else {
            OverviewPrintSelection selection;
            rep = MakeFormHorarios(ctx, kind, stored, {0}, selection);
            ASSERT_TRUE(rep && report::WritePdf(*rep, pdf));
        }
        ASSERT_TRUE(rep);
        EXPECT_EQ(report::PrinterPageLayout(*rep).orientation(), QPageLayout::Landscape);
        const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
        ASSERT_FALSE(pages.empty());
        EXPECT_NEAR(pages[0].width, test::MmToPoints(297), 1);
        EXPECT_NEAR(pages[0].height, test::MmToPoints(210), 1);
        if (kind == ViewTeacher) {
            // The name whole, in the cell's own 10 points.
            const std::string text = PdfText(pdf);
            EXPECT_NE(text.find("Ciencias sociales y geografia"), std::string::npos) << text;
            EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
            for (const test::PdfWord& w : pages[0].words) {
                if (w.text == "geografia") {
                    EXPECT_GE(w.yMax - w.yMin, 9) << "printed smaller than its font";
                }
            }
        }
        EXPECT_TRUE(*program.settings.CurrentLayout(kind) == stored);
    }

    CellLayout letter = *LayoutAt(s.layouts, ViewTeacher, 0);
    letter.PaperWidth = 279;
    letter.PaperHeight = 216;
    letter.Orientation = 0;
    std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, ViewTeacher, letter);
    ASSERT_TRUE(rep);
    EXPECT_DOUBLE_EQ(rep->Setup().widthMm, 279);
    EXPECT_DOUBLE_EQ(rep->Setup().heightMm, 216);
}

} // namespace
} // namespace zw
