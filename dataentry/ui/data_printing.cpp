// The data-entry frame's entry into the printed lists: the list of the
// page shown (subject names, subject lines, teachers, groups, rooms, the
// teachers' subjects) with the column lists of the frame's grids, the
// connections and the structure lists with their subject lines, the
// preference count of the summary page and the cross table.

#include "dataentry/cross_table.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/preference_summary_tab.h"
#include "printing/ui/data_reports.h"
#include "printing/ui/list_print.h"
#include "printing/ui/print_command.h"
#include "shell/ui/main_form.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The column list of the grid that shows the list's table on the frame;
// empty for the lists with a column list of their own.
std::vector<ColumnListLine> FrameColumnList(TMarcoDatos* frame, DataListKind kind)
{
    std::vector<ColumnListLine> lines;
    if (!frame)
        return lines;
    const DataGrid grid = kind == DataListKind::SubjectNames      ? DataGrid::NomAsg
                          : kind == DataListKind::SubjectLines    ? DataGrid::Asig
                          : kind == DataListKind::TeacherSubjects ? DataGrid::AsigDeProf
                                                                  : DataGrid::None;
    if (grid == DataGrid::None)
        return lines;
    // Hidden columns take part too: the list leaves out its own fields.
    for (const GridColumn& c : frame->Core().Columns(grid))
        lines.push_back({c.field, c.width, c.title});
    return lines;
}

void PrintDataFrameList(TMainForm& main, const PrintPlace& place)
{
    const std::optional<DataListKind> kind = DataListOf(place);
    if (!kind || *kind == DataListKind::Incidences || *kind == DataListKind::Errors)
        return;
    dbf::Cursor* table = main.program.dm.TableByName(DataListTable(*kind));
    if (!table)
        return;
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    const std::vector<ColumnListLine> columns = FrameColumnList(frame, *kind);
    ListPrintContext ctx = ListPrintContextOf(main);
    RunTableList(ctx, *table, [&](dbf::Cursor& t, const ListPaper& paper) {
        return MakeFormListas(ctx, *kind, t, columns, paper);
    });
}

void PrintConnections(TMainForm& main, const PrintPlace&)
{
    ListPrintContext ctx = ListPrintContextOf(main);
    RunListForm(ctx, [&](const ListPaper& paper) { return MakeFormConexPrint(ctx, paper); });
}

// The teachers, groups or rooms of the page with their lines, in the order
// the page's grid shows them.
void PrintStructure(TMainForm& main, const PrintPlace& place)
{
    StructureKind kind;
    if (!StructureKindOfPage(place.dataPage, kind))
        return;
    DataMod& dm = main.program.dm;
    const dbf::Cursor& grid = kind == StructureKind::Teachers ? dm.TablaProf
                              : kind == StructureKind::Groups ? dm.TablaGrup
                                                              : dm.TablaAula;
    const std::string index = grid.IndexName();
    ListPrintContext ctx = ListPrintContextOf(main);
    RunListForm(ctx, [&](const ListPaper& paper) { return MakeFormEstructPr(ctx, kind, index, paper); });
}

// The summary grid as it stands.
void PrintPreferenceCount(TMainForm& main, const PrintPlace&)
{
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    auto* summary = frame ? frame->findChild<PreferenceSummaryTab*>() : nullptr;
    std::optional<GridSnapshot> grid;
    if (summary && summary->SGResPref)
        grid = GridSnapshotOf(*summary->SGResPref);
    ListPrintContext ctx = ListPrintContextOf(main);
    RunListForm(ctx, [&](const ListPaper& paper) { return MakeFormListasb(ctx, grid ? &*grid : nullptr, paper); });
}

// The cross table as its page shows it.
void PrintCrossTable(TMainForm& main, const PrintPlace&)
{
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    if (!frame)
        return;
    const CrossTableContent content = CrossTableContentOf(frame->Core().Cross());
    ListPrintContext ctx = ListPrintContextOf(main);
    RunListForm(ctx, [&](const ListPaper& paper) { return MakeFormListasc(ctx, content, paper); });
}

} // namespace

CrossTableContent CrossTableContentOf(const CrossTable& table)
{
    CrossTableContent c;
    c.rowKind = static_cast<char>(table.RowKind());
    c.columnKind = static_cast<char>(table.ColumnKind());
    for (int32_t p = 1; p <= table.Rows(); ++p)
        c.rows.push_back(table.Abbreviation(table.RowKind(), p));
    for (int32_t p = 1; p <= table.Columns(); ++p)
        c.columns.push_back(table.Abbreviation(table.ColumnKind(), p));
    c.cell = [&table](size_t row, size_t column) {
        if (row >= static_cast<size_t>(table.Rows()) || column >= static_cast<size_t>(table.Columns()))
            return std::string();
        return table.CellText(static_cast<int32_t>(row) + 1, static_cast<int32_t>(column) + 1);
    };
    return c;
}

void RegisterDataListPrint()
{
    auto& reports = PrintReports();
    reports[static_cast<size_t>(PrintTarget::DataList)] = PrintDataFrameList;
    reports[static_cast<size_t>(PrintTarget::Connections)] = PrintConnections;
    reports[static_cast<size_t>(PrintTarget::Structure)] = PrintStructure;
    reports[static_cast<size_t>(PrintTarget::PreferenceCount)] = PrintPreferenceCount;
    reports[static_cast<size_t>(PrintTarget::CrossTable)] = PrintCrossTable;
}

} // namespace zw
