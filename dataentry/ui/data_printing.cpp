// The data-entry frame's entry into the printed lists: the list of the
// page shown (subject names, subject lines, teachers, groups, rooms, the
// teachers' subjects), with the column lists of the frame's grids.

#include "dataentry/ui/marco_datos.h"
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
        return MakeDataList(ctx, *kind, t, columns, paper);
    });
}

} // namespace

void RegisterDataListPrint()
{
    PrintReports()[static_cast<size_t>(PrintTarget::DataList)] = PrintDataFrameList;
}

} // namespace zw
