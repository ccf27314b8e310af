// The printing benchmark: the PDF of every teacher's, group's and room's
// weekly timetable of a school, with the time each took.
//
//   bench_print_timetables [-o folder] [--seed N] [--list] [input.dat]
//
// Without an input file it uses the example school data/example/ejemplo.dat.
// A file without a solution is generated first (place-all run, seed N,
// default 1). The PDFs are profesores.pdf, grupos.pdf and aulas.pdf in the
// output folder (default: the temporary folder), made when it is not there;
// nothing is written anywhere else. Exit status 0 when all three were
// written. --list also prints each teacher's timetable number,
// name and subject abbreviations (UTF-8), for checking the PDF's text.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/bench_args.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "printing/ui/weekly_print.h"
#include "shell/app_state.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "tables/rebuild.h"

using namespace zw;

namespace {

int PlacedSessions(const Model& m)
{
    int placed = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        placed += IsRealMember(m.Sessions[static_cast<size_t>(i)]) && m.Sessions[static_cast<size_t>(i)].cell >= 0;
    return placed;
}

} // namespace

constexpr const char* kUsage = "usage: bench_print_timetables [-o folder] [--seed N] [--list] [input.dat]";

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage(kUsage);
    std::string input, outDir = std::filesystem::temp_directory_path().string();
    uint64_t seed = 1;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            outDir = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--list")
            list = true;
        else if (!a.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    if (input.empty())
        input = bench::ExampleSchoolFile();
    if (!bench::MakeOutputFolder(outDir))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The data file is opened as the program opens it, in a start folder of
    // its own: with the settings file beside it, which holds the school's
    // day and period texts and the cell layouts.
    const std::filesystem::path start =
        std::filesystem::temp_directory_path() / ("zw_print_" + std::to_string(getpid()));
    std::filesystem::create_directories(start);
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeStart{start};
    auto program = std::make_unique<Program>(start.string());
    Model& m = program->model;
    Settings& settings = program->settings;
    AppState& state = program->app;
    if (!AllocateModel(m)) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    SharedSettingsDefaults(m, settings);
    AllCellLayoutDefaults(settings.CellLayouts, m.Periods);
    // The data file is read from a copy: the bench never writes into its input.
    const std::string copy = bench::CopyOfDataFile(input, start / "input");
    if (copy.empty() || !RebuildWorkTables(program->dm) || !Leer(m, copy)) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    std::printf("school: %s, %d days x %d periods, %d teachers, %d groups, %d rooms\n", input.c_str(), m.Days,
                m.Periods, m.Teachers.Count, m.Groups.Count, m.Rooms.Count);

    auto t0 = std::chrono::steady_clock::now();
    if (PlacedSessions(m) == 0) {
        // Unattended: no backup copy is left behind in the current folder.
        const bool finished = GenerateUnattended(m, seed) == 1;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("generated (seed %llu): %s in %.2f s\n", static_cast<unsigned long long>(seed),
                    finished ? "finished" : "stopped", s);
    }
    UpdateTimeFrames(m);
    std::printf("sessions placed: %d of %d\n", PlacedSessions(m), m.LastSession + 1);

    PrintState printState;
    PrintContext ctx{m, settings, state, printState};
    bool ok = true;
    const char* names[] = {"profesores.pdf", "grupos.pdf", "aulas.pdf"};
    double total = 0;
    for (int kind = 1; kind <= 3; ++kind) {
        const std::string path = (std::filesystem::path(outDir) / names[kind - 1]).string();
        t0 = std::chrono::steady_clock::now();
        const bool written = PrintTimetablesOfKind(ctx, kind, "", path);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += s;
        const auto size = written ? std::filesystem::file_size(path) : 0;
        std::printf("%-15s %4d timetables  %8.3f s  %9llu bytes  %s\n", names[kind - 1],
                    printState.Selection.TimetableCounter, s, static_cast<unsigned long long>(size),
                    written ? path.c_str() : "NOT WRITTEN");
        ok = ok && written;
    }
    std::printf("total: %.3f s\n", total);
    if (list) {
        // Teachers print in record order, none filtered out.
        for (int32_t t = 0; t < m.Teachers.Count; ++t) {
            std::string subjects;
            for (int32_t i = 0; i <= m.LastSession; ++i) {
                const Session& s = m.Sessions[static_cast<size_t>(i)];
                if (!IsRealMember(s) || s.cell < 0 || PlacedTeacher(m, s) != t || !IsRealIndex(s.subjectName))
                    continue;
                const std::string a(TextOf(m.SubjectNames[static_cast<size_t>(s.subjectName)].ABREV));
                if (subjects.find(" " + a + " ") == std::string::npos)
                    subjects += " " + a + " ";
            }
            std::printf("teacher\t%d\t%s\t%s\n", t + 1, Cp1252ToUtf8(TextOf(m.Teachers[static_cast<size_t>(t)].names)).c_str(),
                        Cp1252ToUtf8(subjects).c_str());
        }
    }
    return ok ? 0 : 1;
}
