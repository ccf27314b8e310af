#pragma once

// The reports of the data-entry frame's pages that print more than a
// table's rows: the connections with their lines, the structure lists of
// the teachers, groups and rooms with their lines, the preference count of
// the summary grid and the cross table. The data-entry frame registers
// their runners with the print command; each goes through the paper dialog
// (RunListForm) like every list.

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/report.h"
#include "printing/grid_lists.h"
#include "printing/structure_lists.h"
#include "printing/ui/list_print.h"

class QTableWidget;

namespace zw {

// The report of a list of entities with their lines: on every page the
// heading and a line along its bottom; per entity its band (its texts, the
// column titles, a line) together with its first line, then a band per
// further line. Columns past the band's right edge are cut there. No
// entities: no pages.
std::unique_ptr<report::Report> RenderEntityList(const EntityListLayout& layout, const std::vector<EntityListEntry>& entries,
                                                 const ListPaper& paper, const ListHeadingTexts& heading,
                                                 const QImage& logo);

// TFormConexPrint: the connections list of the working tables; null when
// they cannot be read.
std::unique_ptr<report::Report> MakeFormConexPrint(ListPrintContext& ctx, const ListPaper& paper);
// TFormEstructPr: the structure list of a kind, its entities in the order
// of `index`.
std::unique_ptr<report::Report> MakeFormEstructPr(ListPrintContext& ctx, StructureKind kind, const std::string& index,
                                                  const ListPaper& paper);
// TFormListasb: the preference count of a grid (null: none, a report
// without rows).
std::unique_ptr<report::Report> MakeFormListasb(ListPrintContext& ctx, const GridSnapshot* grid,
                                                    const ListPaper& paper);
// TFormListasc: the cross table.
std::unique_ptr<report::Report> MakeFormListasc(ListPrintContext& ctx, const CrossTableContent& content,
                                                     const ListPaper& paper);

// A string grid's texts (Windows-1252) and its columns' widths (0 for a
// hidden column).
GridSnapshot GridSnapshotOf(const QTableWidget& grid);

} // namespace zw
