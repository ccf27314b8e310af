/*
 * Lays out the entity lists as stacked bands on a report and gathers what each of the four data
 * reports needs. The two entity reports read their entries from the data, build a layout and hand
 * both to RenderEntityList, while the two count reports turn their cells over to
 * RenderColumnPagedList. Texts stay in Windows-1252 all the way to the items, so GridSnapshotOf
 * converts what it takes from the screen grid. The layout has to be made first, because the
 * heading takes its title from it.
 */
#include "printing/ui/data_reports.h"

#include <QTableWidget>

#include "model/host.h"
#include "platform/codepage.h"
#include "printing/ui/weekly_print.h"

namespace zw {

std::unique_ptr<report::Report> RenderEntityList(const EntityListLayout& layout, const std::vector<EntityListEntry>& entries,
                                                 const ListPaper& paper, const ListHeadingTexts& heading,
                                                 const QImage& logo)
{
    auto rep = std::make_unique<report::Report>(ListPageSetup(paper));
    rep->SetTitle(QString::fromStdString(Cp1252ToUtf8(layout.title)));
    const double width = rep->ColumnWidth();
    ListHeadingTexts texts = heading;
    texts.title = layout.title;
    // Keeps what stands before the first blank, so "10:30 Monday" would become "10:30". A text
    // without a blank stays whole, because find then gives npos.
    if (layout.dateOnly)
        texts.dateTime = texts.dateTime.substr(0, texts.dateTime.find(' '));
    // The handler holds copies of the layout, texts, logo and width, so it does not depend on this
    // function's locals, which are gone once the report is returned.
    rep->SetPageHeader([layout, texts, logo, width](report::Band& band, int) {
        band.height = layout.headerHeight;
        AddListHeading(band, texts, logo, width);
        band.items.push_back(report::LineItem{QPointF(0, layout.headerHeight - 1), QPointF(width, layout.headerHeight - 1)});
    });

    // The column titles are the same for every entity, so they are clipped and fitted once here
    // and only copied into each band below. Clipping comes before fitting, so that the text is
    // fitted to the width the band leaves it.
    QtTextMeasure measure;
    std::vector<ListLabel> titles;
    for (const ListColumn& c : layout.columns) {
        ListLabel title = c.title;
        if (!title.text.empty() && ClipToBand(title, width)) {
            FitListLabel(measure, title);
            titles.push_back(std::move(title));
        }
    }
    // Adds one line's cells to a band, `top` pixels lower than the layout puts them: 0 in a band
    // of its own, entityHeight when the line shares the entity's band. Columns and cells are
    // paired by index and the shorter of the two ends the loop, so a line with too few cells
    // leaves its last columns blank.
    auto addLine = [&](report::Band& band, const std::vector<std::string>& line, double top) {
        for (size_t i = 0; i < layout.columns.size() && i < line.size(); ++i) {
            ListLabel data = layout.columns[i].data;
            data.text = line[i];
            data.top += top;
            if (data.text.empty() || !ClipToBand(data, width))
                continue;
            FitListLabel(measure, data);
            band.items.push_back(ListTextItem(data));
        }
    };
    for (const EntityListEntry& e : entries) {
        // The entity's band keeps its first line with it.
        report::Band band;
        // With an entity height of 40 and a line height of 16 the band is 56 high, or 40 for an
        // entity without lines.
        band.height = layout.entityHeight + (e.lines.empty() ? 0 : layout.lineHeight);
        for (size_t i = 0; i < layout.entityLabels.size() && i < e.texts.size(); ++i) {
            ListLabel label = layout.entityLabels[i];
            label.text = e.texts[i];
            if (label.text.empty() || !ClipToBand(label, width))
                continue;
            FitListLabel(measure, label);
            band.items.push_back(ListTextItem(label));
        }
        for (const ListLabel& title : titles)
            band.items.push_back(ListTextItem(title));
        // The rule takes the last pixel row of the entity's own part, just above the first line,
        // which starts at entityHeight.
        band.items.push_back(report::LineItem{QPointF(0, layout.entityHeight - 1), QPointF(width, layout.entityHeight - 1)});
        if (!e.lines.empty())
            addLine(band, e.lines.front(), layout.entityHeight);
        rep->Add(band);
        // Starts at 1 because the first line is already in the entity's band. Each further line is
        // a band of its own, so a long entity can go on over a page break.
        for (size_t l = 1; l < e.lines.size(); ++l) {
            report::Band line;
            line.height = layout.lineHeight;
            addLine(line, e.lines[l], 0);
            rep->Add(line);
        }
    }
    return rep;
}

std::unique_ptr<report::Report> MakeFormConexPrint(ListPrintContext& ctx, const ListPaper& paper)
{
    QtTextMeasure measure;
    const EntityListLayout layout = ConnectionListLayout(ctx.screenFont, measure, ctx.host);
    std::vector<EntityListEntry> entries;
    // A failed read gives null instead of an empty report, so the caller must check before using
    // the result. A read that succeeds without entries still gives a report.
    if (!ReadConnectionList(ctx.dm, ctx.m, ctx.host, entries))
        return nullptr;
    return RenderEntityList(layout, entries, paper, ListHeadingTextsOf(ctx, layout.title), LoadListLogo(ctx.startFolder));
}

std::unique_ptr<report::Report> MakeFormEstructPr(ListPrintContext& ctx, StructureKind kind, const std::string& index,
                                                  const ListPaper& paper)
{
    QtTextMeasure measure;
    const EntityListLayout layout = StructureListLayout(kind, ctx.screenFont, measure, ctx.host);
    std::vector<EntityListEntry> entries;
    if (!ReadStructureList(ctx.dm, kind, index, entries))
        return nullptr;
    return RenderEntityList(layout, entries, paper, ListHeadingTextsOf(ctx, layout.title), LoadListLogo(ctx.startFolder));
}

// A null grid goes on to the layout as it is, and the cells stay empty.
std::unique_ptr<report::Report> MakeFormListasb(ListPrintContext& ctx, const GridSnapshot* grid,
                                                    const ListPaper& paper)
{
    QtTextMeasure measure;
    const ListLayout layout = PreferenceCountLayout(grid, ctx.screenFont, measure, ctx.host);
    ListCells cells;
    if (grid)
        cells = PreferenceCountCells(*grid);
    return RenderColumnPagedList(layout, 1, cells, paper, ListHeadingTextsOf(ctx, layout.title),
                                 LoadListLogo(ctx.startFolder));
}

std::unique_ptr<report::Report> MakeFormListasc(ListPrintContext& ctx, const CrossTableContent& content,
                                                     const ListPaper& paper)
{
    QtTextMeasure measure;
    const ListLayout layout = CrossTableLayout(content, ctx.screenFont, measure, ctx.host);
    return RenderColumnPagedList(layout, 1, CrossTableCells(content), paper, ListHeadingTextsOf(ctx, layout.title),
                                 LoadListLogo(ctx.startFolder));
}

// Cells are stored row by row, so cell (r, c) is at r * columns + c: with 3 columns, row 2 and
// column 1 are at index 7.
GridSnapshot GridSnapshotOf(const QTableWidget& grid)
{
    GridSnapshot s;
    s.rows = grid.rowCount();
    s.columns = grid.columnCount();
    s.cells.reserve(static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns));
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const QTableWidgetItem* item = grid.item(r, c);
            // A cell without an item still adds an empty text; skipping it would shift every cell
            // after it.
            s.cells.push_back(item ? Utf8ToCp1252(item->text().toStdString()) : std::string());
        }
    }
    for (int c = 0; c < s.columns; ++c)
        s.widths.push_back(grid.isColumnHidden(c) ? 0 : grid.columnWidth(c));
    return s;
}

} // namespace zw
