/*
 * Builds a list of named closures and renders nothing itself: a report comes into being only when
 * its make function is called. The closures share a solution print context, a list print context
 * and a set of report tables through shared pointers, and reach the main window, its program and
 * its model by reference. Many of them first fill or open a table, or bring a page to its state,
 * and then hand that to a report maker. Making a report can therefore change shared program state,
 * and a failed step gives an empty pointer instead of a report.
 */
#pragma once

// Every printed report of the data set a main window holds, by name, each
// made when it is asked for: the weekly timetables and the overviews of
// teachers, groups and rooms, the data lists of the data-entry frame (one
// of them again on an A3 landscape sheet), the connections and the
// structure lists with their subject lines, the cross table of teachers
// and groups, the preference count of the teachers, the timetable of the subject with the most sessions, the
// session state lists, the teachers' report and the availability lists.
// The benches that write them as PDF and picture their previews share it.
// The main window must show its data-entry frame and hold a solution.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataentry/cross_table.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/preference_summary_tab.h"
#include "model/text.h"
#include "platform/qt/report.h"
#include "printing/subject_timetable.h"
#include "printing/ui/data_reports.h"
#include "printing/ui/list_print.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/print_command.h"
#include "printing/ui/subject_timetable_print.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/main_form.h"
#include "solution/report_tables.h"
#include "solution/ui/timetable_view.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"

namespace zw {

// A report that can still be made. Copies of an entry share the same contexts, since std::function
// needs copyable callables and the closures hold those by shared pointer.
struct NamedReport {
    std::string name;
    // Builds a new report from the program's state at the time of the call. The result may be
    // null, so check it before use.
    std::function<std::unique_ptr<report::Report>()> make;
};

// The entries keep references into `main`, so the window and its program must outlive the returned
// vector and every copy of its closures.
inline std::vector<NamedReport> AllReports(TMainForm& main)
{
    Program& program = main.program;
    Model& m = program.model;
    std::vector<NamedReport> out;
    // Made now, not when a report is asked for, and kept alive by the closures that copy the
    // pointer.
    auto ctx = std::make_shared<PrintContext>(SolutionPrintContext(main, nullptr));
    static const char* const kKinds[] = {"profesores", "grupos", "aulas"};
    for (int kind = 1; kind <= 3; ++kind) {
        // Kinds 1 to 3 map to kKinds[0] to kKinds[2], so kind 2 is "horarios-grupos". The layout
        // is looked up on each call, so a layout changed after the list was built is the one used.
        out.push_back({std::string("horarios-") + kKinds[kind - 1], [ctx, kind, &program] {
                           CellLayout* layout = program.settings.CurrentLayout(kind);
                           // The context is shared with the other timetable reports, so the
                           // selection and colour choice are set anew before each rendering;
                           // otherwise those of an earlier report would carry over.
                           ClearPrintSelection(ctx->state.Selection);
                           // Only bit 2 counts: flags of 3 print in colour, flags of 1 do not.
                           // Without a layout this is false and the maker returns null.
                           ctx->state.PrintInColour = layout && (layout->ColourFlags & 2);
                           return layout ? RenderWeeklyTimetables(*ctx, kind, *layout) : nullptr;
                       }});
    }
    for (int kind = ViewAllTeachers; kind <= ViewAllRooms; ++kind) {
        // The index kind - 4 relies on the overview kinds being 4, 5 and 6: kind 4 takes kKinds[0]
        // and is named "resumen-profesores". A change to those constants must be matched here.
        out.push_back({std::string("resumen-") + kKinds[kind - 4], [ctx, kind, &program, &m] {
                           CellLayout* layout = program.settings.CurrentLayout(kind);
                           // The null pointer is written with its type because this lambda
                           // declares no return type, and both returns must deduce the same one.
                           if (!layout)
                               return std::unique_ptr<report::Report>();
                           OverviewPrintSelection selection;
                           selection.PrintInColour = (layout->ColourFlags & 2) != 0;
                           return MakeFormHorarios(*ctx, kind, *layout, OverviewRows(ViewTable(m, kind)),
                                                           selection);
                       }});
    }

    // The data lists, with the columns of the data-entry frame's grids.
    auto lists = std::make_shared<ListPrintContext>(ListPrintContextOf(main));
    // The frame is looked up when a report is made. A missing frame, one of another class, or
    // DataGrid::None gives an empty column list.
    auto columns = [&main](DataGrid grid) {
        std::vector<ColumnListLine> lines;
        auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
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
    // Static because the closures below refer to its entries after this function has returned.
    static const DataList kDataLists[] = {
        {"lista-nombres-asignaturas", DataListKind::SubjectNames, DataGrid::NomAsg, {}},
        {"lista-asignaturas", DataListKind::SubjectLines, DataGrid::Asig, {}},
        {"lista-asignaturas-A3", DataListKind::SubjectLines, DataGrid::Asig, {1, 1}},
        {"lista-profesores", DataListKind::Teachers, DataGrid::None, {}},
        {"lista-grupos", DataListKind::Groups, DataGrid::None, {0, 1}},
        {"lista-aulas", DataListKind::Rooms, DataGrid::None, {}},
        {"lista-asignaturas-profesores", DataListKind::TeacherSubjects, DataGrid::AsigDeProf, {0, 1}},
        {"lista-errores", DataListKind::Errors, DataGrid::None, {}},
    };
    for (const DataList& l : kDataLists) {
        out.push_back({l.name, [lists, columns, &l, &program]() -> std::unique_ptr<report::Report> {
                           dbf::Cursor* table = program.dm.TableByName(DataListTable(l.kind));
                           // A table that is already active is used as it stands; only a closed
                           // one is opened, and it is not closed again here.
                           if (!table || (!table->Active() && !table->Open()))
                               return nullptr;
                           return MakeFormListas(*lists, l.kind, *table, columns(l.grid), l.paper);
                       }});
    }
    // The entities with their subject lines.
    out.push_back({"conexiones", [lists] { return MakeFormConexPrint(*lists, {}); }});
    static const std::pair<StructureKind, const char*> kStructures[] = {
        {StructureKind::Teachers, "estructura-profesores"},
        {StructureKind::Groups, "estructura-grupos"},
        {StructureKind::Rooms, "estructura-aulas"},
    };
    for (const auto& [kind, name] : kStructures) {
        // The copy `kind = kind` is needed since C++17 does not let a lambda capture a structured
        // binding by its plain name.
        out.push_back({name, [lists, kind = kind, &program] {
                           // Whatever is neither Teachers nor Groups falls to the rooms table, so
                           // a new structure kind needs its own branch. The index name is read at
                           // make time and follows the table's index at that moment.
                           const dbf::Cursor& grid = kind == StructureKind::Teachers ? program.dm.TablaProf
                                                     : kind == StructureKind::Groups ? program.dm.TablaGrup
                                                                                     : program.dm.TablaAula;
                           return MakeFormEstructPr(*lists, kind, grid.IndexName(), {0, 1});
                       }});
    }
    // The cross table as its page first shows it: teachers by groups.
    out.push_back({"cuadro-cruzado", [lists, &main]() -> std::unique_ptr<report::Report> {
                       auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
                       if (!frame)
                           return nullptr;
                       // This is the frame's own cross table, not a copy, so Show() acts on what
                       // the window holds.
                       CrossTable& cross = frame->Core().Cross();
                       cross.Show();
                       return MakeFormListasc(*lists, CrossTableContentOf(cross), {});
                   }});
    // The preference count as the summary page shows it for the teachers.
    out.push_back({"recuento-preferencias", [lists, &m] {
                       PreferenceSummaryTab tab(m);
                       tab.TabResPrefShow();
                       tab.BResPrefClick(3);
                       // Taken after the two calls above so that it pictures their result. Both
                       // the tab and the snapshot end with this call.
                       const GridSnapshot grid = GridSnapshotOf(*tab.SGResPref);
                       return MakeFormListasb(*lists, &grid, {});
                   }});
    // The timetable of the subject name with the most placed sessions.
    out.push_back({"horario-asignatura", [lists, &program, &m]() -> std::unique_ptr<report::Report> {
                       std::vector<int> placed(m.SubjectNames.size());
                       // LastSession is the index of the last session, not a count, hence the <=.
                       for (int32_t i = 0; i <= m.LastSession; ++i) {
                           const Session& s = m.Sessions[static_cast<size_t>(i)];
                           // Sessions with a negative cell are not placed and do not count; the
                           // range check keeps a bad subject index from writing outside the
                           // vector.
                           if (s.cell >= 0 && s.subjectName >= 0 && static_cast<size_t>(s.subjectName) < placed.size())
                               ++placed[static_cast<size_t>(s.subjectName)];
                       }
                       // The first of equal counts wins: {3, 5, 5} chooses subject 1. With no
                       // subject names the result is end(), which is why that is tested before the
                       // value is read.
                       const auto most = std::max_element(placed.begin(), placed.end());
                       if (most == placed.end() || *most == 0)
                           return nullptr;
                       const auto subject = static_cast<int32_t>(most - placed.begin());
                       const SubjectTimetable timetable = BuildSubjectTimetable(m, subject);
                       // The report maker below is not given the timetable itself, only its
                       // largest count, so the table has to be written first.
                       if (!WriteSubjectTimetableTable(program.dm.Engine(), timetable))
                           return nullptr;
                       return MakeSubjectTimetableReport(
                           *lists, std::string(TextOf(m.SubjectNames[static_cast<size_t>(subject)].NOMBRE)),
                           timetable.largestCount, std::string(TextOf(program.settings.TimetableWord)));
                   }});
    out.push_back({"lista-incidencias", [lists, &program]() -> std::unique_ptr<report::Report> {
                       IncidencesTable incidences(program.dm);
                       if (!incidences.Open())
                           return nullptr;
                       return MakeFormListas(*lists, DataListKind::Incidences, incidences.Cursor(), {}, {});
                   }});

    // The report pages of the solution, each filled as its page fills it.
    auto tables = std::make_shared<ReportTables>(m, program.dm);
    for (std::string_view key : kSessionListKeys) {
        // The key is captured as a view, so the text behind kSessionListKeys must last as long as
        // the closures.
        out.push_back({"sesiones-" + std::string(key), [lists, tables, key, &program]() -> std::unique_ptr<report::Report> {
                           const std::optional<SessionListInfo> info = SessionListOf(key);
                           // An unknown key leaves `info` empty and so `table` null; the check
                           // below then returns before `info` is dereferenced.
                           dbf::Cursor* table = info ? program.dm.TableByName(info->table) : nullptr;
                           if (!table || !tables->FillSessionList(key))
                               return nullptr;
                           return MakeFormListasd(*lists, *info, *table, {});
                       }});
    }
    static const std::pair<ResourceListKind, const char*> kResourceLists[] = {
        {ResourceListKind::TeacherReport, "informe-profesores"},
        {ResourceListKind::TeacherAvailability, "disponibilidad-profesores"},
        {ResourceListKind::RoomAvailability, "disponibilidad-aulas"},
    };
    for (const auto& [kind, name] : kResourceLists) {
        out.push_back({name, [lists, tables, kind = kind, &program]() -> std::unique_ptr<report::Report> {
                           const ResourceListInfo& info = ResourceListInfoOf(kind);
                           dbf::Cursor* table = program.dm.TableByName(info.table);
                           // Any kind other than the first two fills the room availability, so a
                           // new list kind needs a branch here. The fill runs even when the table
                           // was not found; either failure gives null.
                           const dbf::Result filled = kind == ResourceListKind::TeacherReport ? tables->FillTeacherReport()
                                                      : kind == ResourceListKind::TeacherAvailability
                                                          ? tables->FillTeacherAvailability()
                                                          : tables->FillRoomAvailability();
                           if (!table || !filled)
                               return nullptr;
                           return MakeFormListasE(*lists, kind, *table, {0, 1});
                       }});
    }
    return out;
}

} // namespace zw
