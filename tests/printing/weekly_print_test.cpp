#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>
#include <string>

#include <unistd.h>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "printing/printing_fixture.h"
#include "printing/page_texts.h"
#include "printing/pdf_words.h"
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

} // namespace
} // namespace zw
