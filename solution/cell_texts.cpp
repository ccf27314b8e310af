/*
 * Treats the model's text records as a fixed pool in which a record is free by its content, so
 * emptying one is all it takes to release it. The line accessors hide that the fifth line is a
 * separate field, and both the emptiness test and allocation rely on them.
 */
#include "solution/cell_texts.h"

#include "model/placement.h"
#include "model/text.h"
#include "solution/editing_helpers.h"

namespace zw {

namespace {

// A session stands in layer 0 of resource r at cell c.
bool Occupied(const ResourceTable& table, int32_t r, int cell)
{
    if (!IsRealIndex(r) || r >= table.Limit() || !table.Allocated() || cell < 0 || cell >= GridCells)
        return false;
    return table.Occ(static_cast<size_t>(r), 0, cell) >= 0;
}

} // namespace

int32_t& CellTextResource(CellText& t, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Teacher: return t.teacher;
    case ResourceKind::Group: return t.group;
    case ResourceKind::Room: break;
    }
    return t.room;
}

int32_t CellTextResource(const CellText& t, ResourceKind kind)
{
    // The cast only lets the lookup be shared; the value is read through the reference and
    // returned, so nothing is written.
    return CellTextResource(const_cast<CellText&>(t), kind);
}

bool CellTextEmpty(const CellText& t)
{
    for (int l = 0; l < 5; ++l) {
        if (!CellTextLine(t, l).empty())
            return false;
    }
    return true;
}

void SetCellTextLine(CellText& t, int line, std::string_view text)
{
    if (line >= 0 && line < 4)
        CopyText(t.lines[line], text);
    else if (line == 4)
        CopyText(t.line5, text);
}

std::string_view CellTextLine(const CellText& t, int line)
{
    if (line >= 0 && line < 4)
        return TextOf(t.lines[line]);
    return line == 4 ? TextOf(t.line5) : std::string_view();
}

int AllocCellText(Model& m)
{
    for (size_t i = 0; i < m.CellTexts.size(); ++i) {
        CellText& t = m.CellTexts[i];
        // Until the caller sets both a cell and some line, the record still counts as free and the
        // next call hands it out again.
        if (t.cell == -1 || CellTextEmpty(t)) {
            EmptyCellText(t);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PurgeCellTexts(Model& m)
{
    const int used = UsedCells(m);
    for (CellText& t : m.CellTexts) {
        if (t.cell == -1)
            continue;
        // Cell -1 was skipped above as free, so only values below it count as outside here. A
        // resource index that is not real never counts as occupied.
        const bool clear = t.cell < -1 || t.cell >= used || Occupied(m.Teachers, t.teacher, t.cell)
                           || Occupied(m.Groups, t.group, t.cell) || Occupied(m.Rooms, t.room, t.cell);
        if (clear) {
            EmptyCellText(t);
            m.SolutionModified = 1;
        }
    }
}

} // namespace zw
