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
// named and skipped. Exit status 0 when every report with rows was written.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "dataentry/ui/marco_datos.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/qt/report.h"
#include "printing/ui/list_print.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/print_command.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/main_form.h"
#include "solution/report_tables.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/timetable_view.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"
#include "tables/rebuild.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

std::string DefaultInput()
{
    const fs::path local = "data/example/ejemplo.dat";
    if (fs::exists(local))
        return local.string();
    return (fs::path(__FILE__).parent_path().parent_path() / local).string();
}

int PlacedSessions(const Model& m)
{
    int placed = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        placed += IsRealMember(m.Sessions[static_cast<size_t>(i)]) && m.Sessions[static_cast<size_t>(i)].cell >= 0;
    return placed;
}

struct Writer {
    fs::path out;
    int failures = 0;

    // Makes one report and writes it as `name`.pdf.
    void Write(const std::string& name, const std::function<std::unique_ptr<report::Report>()>& make)
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<report::Report> rep = make();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
        const auto size = written ? fs::file_size(path) : 0;
        const QSizeF mm(rep->Setup().widthMm, rep->Setup().heightMm);
        std::printf("%-32s %4d pages  %5.0f x %-5.0f mm  %7.3f s  %9llu bytes  %s\n", name.c_str(), rep->PageCount(),
                    mm.width(), mm.height(), s, static_cast<unsigned long long>(size),
                    written ? path.c_str() : "NOT WRITTEN");
        failures += !written;
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string input, outDir = fs::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            outDir = argv[++i];
        else if (!a.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(stderr, "usage: bench_print_reports [-o folder] [input.dat]\n");
            return 2;
        }
    }
    if (input.empty())
        input = DefaultInput();
    input = fs::absolute(input).string();
    fs::create_directories(outDir);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A start folder of its own, so that a real installation is left alone.
    const fs::path start = fs::temp_directory_path() / ("zw_reports_" + std::to_string(getpid()));
    fs::create_directories(start);
    int failures = 0;
    {
        QApplication app(argc, argv);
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
        if (!Leer(m, input)) {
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

        Writer w{outDir};
        PrintContext ctx = SolutionPrintContext(main, nullptr);
        static const char* const kKinds[] = {"profesores", "grupos", "aulas"};
        for (int kind = 1; kind <= 3; ++kind) {
            CellLayout* layout = program.settings.CurrentLayout(kind);
            w.Write(std::string("horarios-") + kKinds[kind - 1], [&]() -> std::unique_ptr<report::Report> {
                ClearPrintSelection(ctx.state.Selection);
                ctx.state.PrintInColour = layout && (layout->ColourFlags & 2);
                return layout ? RenderWeeklyTimetables(ctx, kind, *layout) : nullptr;
            });
        }
        for (int kind = ViewAllTeachers; kind <= ViewAllRooms; ++kind) {
            CellLayout* layout = program.settings.CurrentLayout(kind);
            w.Write(std::string("resumen-") + kKinds[kind - 4], [&]() -> std::unique_ptr<report::Report> {
                if (!layout)
                    return nullptr;
                OverviewPrintSelection selection;
                selection.PrintInColour = (layout->ColourFlags & 2) != 0;
                return RenderOverviewTimetables(ctx, kind, *layout, OverviewRows(ViewTable(m, kind)), selection);
            });
        }

        // The data lists, with the columns of the data-entry frame's grids.
        ListPrintContext lists = ListPrintContextOf(main);
        auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
        auto gridColumns = [frame](DataGrid grid) {
            std::vector<ColumnListLine> lines;
            if (frame && grid != DataGrid::None)
                for (const GridColumn& c : frame->Core().Columns(grid))
                    lines.push_back({c.field, c.width, c.title});
            return lines;
        };
        struct DataList {
            const char* name;
            DataListKind kind;
            DataGrid grid;
            ListPaper paper;
        };
        const DataList dataLists[] = {
            {"lista-nombres-asignaturas", DataListKind::SubjectNames, DataGrid::NomAsg, {}},
            {"lista-asignaturas", DataListKind::SubjectLines, DataGrid::Asig, {}},
            {"lista-asignaturas-A3", DataListKind::SubjectLines, DataGrid::Asig, {1, 1}},
            {"lista-profesores", DataListKind::Teachers, DataGrid::None, {}},
            {"lista-grupos", DataListKind::Groups, DataGrid::None, {0, 1}},
            {"lista-aulas", DataListKind::Rooms, DataGrid::None, {}},
            {"lista-asignaturas-profesores", DataListKind::TeacherSubjects, DataGrid::AsigDeProf, {0, 1}},
            {"lista-errores", DataListKind::Errors, DataGrid::None, {}},
        };
        for (const DataList& l : dataLists) {
            w.Write(l.name, [&]() -> std::unique_ptr<report::Report> {
                dbf::Cursor* table = program.dm.TableByName(DataListTable(l.kind));
                if (!table || (!table->Active() && !table->Open()))
                    return nullptr;
                return MakeDataList(lists, l.kind, *table, gridColumns(l.grid), l.paper);
            });
        }
        w.Write("lista-incidencias", [&]() -> std::unique_ptr<report::Report> {
            IncidencesTable incidences(program.dm);
            if (!incidences.Open())
                return nullptr;
            return MakeDataList(lists, DataListKind::Incidences, incidences.Cursor(), {}, {});
        });

        // The report pages of the solution, each filled as its page fills it.
        ReportTables tables(m, program.dm);
        for (std::string_view key : kSessionListKeys) {
            const std::optional<SessionListInfo> info = SessionListOf(key);
            w.Write("sesiones-" + std::string(key), [&]() -> std::unique_ptr<report::Report> {
                dbf::Cursor* table = info ? program.dm.TableByName(info->table) : nullptr;
                if (!table || !tables.FillSessionList(key))
                    return nullptr;
                return MakeSessionList(lists, *info, *table, {});
            });
        }
        const std::pair<ResourceListKind, const char*> resourceLists[] = {
            {ResourceListKind::TeacherReport, "informe-profesores"},
            {ResourceListKind::TeacherAvailability, "disponibilidad-profesores"},
            {ResourceListKind::RoomAvailability, "disponibilidad-aulas"},
        };
        for (const auto& [kind, name] : resourceLists) {
            w.Write(name, [&, kind = kind]() -> std::unique_ptr<report::Report> {
                const ResourceListInfo& info = ResourceListInfoOf(kind);
                dbf::Cursor* table = program.dm.TableByName(info.table);
                const dbf::Result filled = kind == ResourceListKind::TeacherReport ? tables.FillTeacherReport()
                                           : kind == ResourceListKind::TeacherAvailability
                                               ? tables.FillTeacherAvailability()
                                               : tables.FillRoomAvailability();
                if (!table || !filled)
                    return nullptr;
                return MakeResourceList(lists, kind, *table, {0, 1});
            });
        }
        failures = w.failures;
        m.DataLoaded = 0;   // nothing to ask or save on the way out
    }
    std::error_code ec;
    fs::remove_all(start, ec);
    return failures ? 1 : 0;
}
