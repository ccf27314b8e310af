// Every printed report of a school as a PDF, with the pages and the time
// each took: the weekly timetables and the overviews of teachers, groups
// and rooms, the data lists of the data-entry frame, the session state
// lists, the teachers' report and the availability lists, and the subject
// lines once more on an A3 landscape sheet. For checking by hand and with
// pdfinfo and pdftotext.
//
//   bench_print_reports [-o folder] [input.dat]
//
// Without an input file it uses the example school data/example/ejemplo.dat,
// generated first (seed 11) when it holds no solution. The PDFs go to the
// output folder (default: the temporary folder); a list without rows is
// named and skipped. Beside them, names.txt lists the school's teachers
// (abbreviation and name), groups and rooms, one a line, tab-separated and
// in UTF-8, and timetable-lines.txt the line every placed session shows in
// its weekly timetables, for checking what the PDFs hold. Exit status 0 when
// every report with rows was written.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/answer_boxes.h"
#include "bench/bench_args.h"
#include "bench/all_reports.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/report.h"
#include "printing/cell_text.h"
#include "printing/ui/print_command.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "solution/ui/marco_soluc.h"
#include "tables/rebuild.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

int PlacedSessions(const Model& m)
{
    int placed = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        placed += IsRealMember(m.Sessions[static_cast<size_t>(i)]) && m.Sessions[static_cast<size_t>(i)].cell >= 0;
    return placed;
}

// What the weekly timetables must show, for checking the PDFs' text: the
// day names, each kind's shown periods, then for every placed session, in
// the timetable of its teacher, group and room, one line per period it
// covers: kind, abbreviation, day (0-based), period (1-based) and the texts
// of the layout's elements that do not depend on the line's place in the
// cell, joined by a blank.
std::string TimetableLines(Program& program)
{
    const Model& m = program.model;
    std::string out = "days";
    for (int d = 0; d < m.Days && d < MaxDays; ++d)
        out += "\t" + Cp1252ToUtf8(TextOf(m.DayNames[d]));
    out += "\n";
    static const char* const kKinds[] = {"teacher", "group", "room"};
    for (int kind = 1; kind <= 3; ++kind) {
        const CellLayout* layout = program.settings.CurrentLayout(kind);
        if (!layout)
            continue;
        const int first = std::max(layout->FirstPeriod, 1), last = std::min(layout->LastPeriod, m.Periods);
        out += std::string("periods\t") + kKinds[kind - 1] + "\t" + std::to_string(first) + "\t" +
               std::to_string(last) + "\n";
        const ResourceTable& table = ViewTable(m, kind);
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (!IsRealMember(s) || s.cell < 0)
                continue;
            const int32_t r = kind == 1 ? PlacedTeacher(m, s) : kind == 2 ? PlacedGroup(m, s) : PlacedRoom(m, s);
            if (!IsRealIndex(r) || r >= table.Count)
                continue;
            const std::string abbreviation = Cp1252ToUtf8(TextOf(table[static_cast<size_t>(r)].ABREV));
            if (abbreviation.empty() || abbreviation[0] == '*')
                continue;
            const int day = DayOf(m, s.cell), h = s.cell % DayLength(m);
            const ElementContext ctx = CellContext(m, TimetableView{kind, r, layout}, i, day, h, 1, 3);
            std::string line;
            for (const ElementCode& code : layout->CellCodes) {
                const std::string text = ElementText(ElementOfCode(code), ctx).value_or("");
                if (!text.empty())
                    line += (line.empty() ? "" : " ") + Cp1252ToUtf8(text);
            }
            for (int p = h / 2 + 1; p <= (h + std::max<int>(s.length, 1) - 1) / 2 + 1; ++p)
                if (p >= first && p <= last)
                    out += std::string(kKinds[kind - 1]) + "\t" + abbreviation + "\t" + std::to_string(day) + "\t" +
                           std::to_string(p) + "\t" + line + "\n";
        }
    }
    return out;
}

struct Writer {
    fs::path out;
    int failures = 0;

    // Makes one report and writes it as `name`.pdf.
    void Write(const std::string& name, const std::function<std::unique_ptr<report::Report>()>& make)
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<report::Report> rep = make();
        const auto t1 = std::chrono::steady_clock::now();
        const double made = std::chrono::duration<double>(t1 - t0).count();
        const std::string path = (out / (name + ".pdf")).string();
        if (!rep) {
            std::printf("%-32s NOT MADE\n", name.c_str());
            ++failures;
            return;
        }
        if (rep->PageCount() == 0) {
            std::printf("%-32s no rows, no pages\n", name.c_str());
            return;
        }
        const bool written = report::WritePdf(*rep, path);
        const double pdf = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        const auto size = written ? fs::file_size(path) : 0;
        const QSizeF mm(rep->Setup().widthMm, rep->Setup().heightMm);
        std::printf("%-32s %4d pages  %5.0f x %-5.0f mm  made %7.3f s  pdf %7.3f s  %9llu bytes  %s\n", name.c_str(),
                    rep->PageCount(), mm.width(), mm.height(), made, pdf, static_cast<unsigned long long>(size),
                    written ? path.c_str() : "NOT WRITTEN");
        failures += !written;
    }
};

} // namespace

constexpr const char* kUsage = "usage: bench_print_reports [-o folder] [input.dat]";

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage(kUsage);
    std::string input, outDir = fs::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            outDir = argv[++i];
        else if (!a.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    if (input.empty())
        input = bench::ExampleSchoolFile();
    input = fs::absolute(input).string();
    if (!bench::MakeOutputFolder(outDir))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A start folder of its own, so that a real installation is left alone.
    const fs::path start = fs::temp_directory_path() / ("zw_reports_" + std::to_string(getpid()));
    fs::create_directories(start);
    int failures = 0;
    {
        QApplication app(argc, argv);
        bench::BoxAnswerer boxes;   // nobody clicks: a box met on the way is answered
        RegisterSolutionFrame();
        RegisterDataFrame();
        Program program(start.string());
        TMainForm main(program);
        if (!main.ModelAllocated())
            return 1;
        RegisterPrintCommand(main);
        main.CreateHiddenDataFrame();
        Model& m = program.model;
        RebuildWorkTables(program.dm);
        // The data file is read from a copy: the bench never writes into its input.
        const std::string copy = bench::CopyOfDataFile(input, start / "input");
        if (copy.empty() || !Leer(m, copy)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        if (PlacedSessions(m) == 0 && GenerateUnattended(m, 11) != 1)
            std::fprintf(stderr, "the school could not be generated whole\n");
        main.ShowDataFrame(0);
        main.OpenSolutionFrame();
        std::printf("school: %s, %d days x %d periods, %d teachers, %d groups, %d rooms, %d of %d sessions placed\n",
                    input.c_str(), m.Days, m.Periods, m.Teachers.Count, m.Groups.Count, m.Rooms.Count,
                    PlacedSessions(m), m.LastSession + 1);

        std::string names;
        for (const auto& [kind, table] : {std::pair{"teacher", &m.Teachers}, {"group", &m.Groups}, {"room", &m.Rooms}}) {
            for (int32_t i = 0; i < table->Count; ++i) {
                const Resource& r = (*table)[static_cast<size_t>(i)];
                names += std::string(kind) + "\t" + Cp1252ToUtf8(TextOf(r.ABREV)) + "\t" + Cp1252ToUtf8(TextOf(r.names)) + "\n";
            }
        }
        if (!AtomicWriteFile((fs::path(outDir) / "names.txt").string(), names))
            std::fprintf(stderr, "names.txt could not be written\n");
        if (!AtomicWriteFile((fs::path(outDir) / "timetable-lines.txt").string(), TimetableLines(program)))
            std::fprintf(stderr, "timetable-lines.txt could not be written\n");

        Writer w{outDir};
        for (const NamedReport& r : AllReports(main))
            w.Write(r.name, r.make);
        failures = w.failures;
        m.DataLoaded = 0;   // nothing to ask or save on the way out
    }
    std::error_code ec;
    fs::remove_all(start, ec);
    return failures ? 1 : 0;
}
