/*
 * Turns sets of five weights into table rows and back, and finds, selects or adds the row holding
 * a given set. The searching functions work through the WeightsTable interface, so they run alike
 * on the dBase table and on the vector-backed one implemented here. The current row is the state
 * they share: selecting means finding an index, moving to it and reporting where the table then
 * stands.
 */
#include "generation/weights_table.h"

#include <algorithm>

#include "generation/conditions.h"
#include "platform/codepage.h"

namespace zw {

std::vector<WeightsRow> DefaultWeightsRows()
{
    std::vector<WeightsRow> rows;
    // The general row goes first because index 0 is where MemoryWeightsTable starts and where
    // PositionOnWeights falls back.
    rows.push_back(RowOfWeights(GenerationWeights{}, Utf8ToCp1252("Configuración general (50,20,10,50,5)")));
    for (const GenerationPresetDef& p : GenerationPresets())
        rows.push_back(RowOfWeights(p.weights, Utf8ToCp1252(p.description)));
    return rows;
}

GenerationWeights WeightsOfRow(const WeightsRow& row)
{
    GenerationWeights w;
    w.gaps = row.HUECOS;
    w.prohibitions = row.PROHIB;
    w.preferences = row.PREFER;
    w.weighting = row.PONDER;
    w.alternation = row.ALTER;
    return w;
}

WeightsRow RowOfWeights(const GenerationWeights& w, std::string description)
{
    WeightsRow row;
    row.DESCRIP = std::move(description);
    row.HUECOS = w.gaps;
    row.PROHIB = w.prohibitions;
    row.PREFER = w.preferences;
    row.ALTER = w.alternation;
    row.PONDER = w.weighting;
    return row;
}

// rows_ is declared before current_, so it is already filled when current_ is worked out from it.
MemoryWeightsTable::MemoryWeightsTable(std::vector<WeightsRow> rows)
    : rows_(std::move(rows)), current_(rows_.empty() ? -1 : 0)
{
}

WeightsRow MemoryWeightsTable::Row(int i) const
{
    if (i < 0 || i >= RowCount())
        return {};
    return rows_[static_cast<size_t>(i)];
}

bool MemoryWeightsTable::MoveTo(int i)
{
    if (i < 0 || i >= RowCount())
        return false;
    current_ = i;
    return true;
}

bool MemoryWeightsTable::Append(const WeightsRow& row)
{
    rows_.push_back(row);
    current_ = RowCount() - 1;
    return true;
}

bool MemoryWeightsTable::Update(int i, const WeightsRow& row)
{
    if (i < 0 || i >= RowCount())
        return false;
    rows_[static_cast<size_t>(i)] = row;
    return true;
}

bool MemoryWeightsTable::Remove(int i)
{
    if (i < 0 || i >= RowCount())
        return false;
    rows_.erase(rows_.begin() + i);
    // Of four rows, removing 1 leaves 1 current, the row that followed; removing 3 gives min(3, 2)
    // = 2, the one before.
    current_ = rows_.empty() ? -1 : std::min(i, RowCount() - 1);
    return true;
}

GenerationWeights ReadCurrentWeights(const WeightsTable* table)
{
    if (table == nullptr)
        return GenerationWeights{0, 0, 0, 0, 0};
    const int i = table->CurrentIndex();
    if (i < 0 || i >= table->RowCount())
        return GenerationWeights{0, 0, 0, 0, 0};
    return WeightsOfRow(table->Row(i));
}

int FindWeightsRow(const WeightsTable& table, const GenerationWeights& w)
{
    for (int i = 0; i < table.RowCount(); ++i) {
        // Descriptions take no part, so two rows with equal numbers count as the same and the
        // lower index wins.
        if (WeightsOfRow(table.Row(i)) == w)
            return i;
    }
    return -1;
}

int PositionOnWeights(WeightsTable& table, const GenerationWeights& w)
{
    if (table.RowCount() == 0)
        return -1;
    int i = FindWeightsRow(table, w);
    if (i < 0)
        i = 0;
    table.MoveTo(i);
    // Asks the table instead of returning i, so a refused move reports the row really in force.
    return table.CurrentIndex();
}

int SelectOrAddWeights(WeightsTable& table, const GenerationWeights& w, std::string_view description)
{
    const int i = FindWeightsRow(table, w);
    if (i >= 0) {
        table.MoveTo(i);
        return table.CurrentIndex();
    }
    if (!table.Append(RowOfWeights(w, std::string(description))))
        return -1;
    return table.CurrentIndex();
}

} // namespace zw
