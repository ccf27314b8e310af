#pragma once

// The weights table confgen.DBF: one row per named weight configuration; its
// current row is the configuration in force. The engine reaches it through
// `WeightsTable`, which the working-tables layer implements over the dBase
// file and tests fake with `MemoryWeightsTable`.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/condition_levels.h"

namespace zw {

// One row of confgen.DBF. DESCRIP is Windows-1252 text.
struct WeightsRow {
    std::string DESCRIP;
    int32_t HUECOS = 0;
    int32_t PROHIB = 0;
    int32_t PREFER = 0;
    int32_t ALTER = 0;
    int32_t PONDER = 0;

    bool operator==(const WeightsRow&) const = default;
};

// The columns of confgen.DBF, for whoever creates the file.
struct WeightsColumn {
    std::string_view name;
    char type;       // dBase type letter
    int width;
    int decimals;
};
inline constexpr WeightsColumn kWeightsColumns[] = {
    {"DESCRIP", 'C', 200, 0},
    {"HUECOS", 'N', 4, 0},
    {"PROHIB", 'N', 4, 0},
    {"PREFER", 'N', 4, 0},
    {"ALTER", 'N', 4, 0},
    {"PONDER", 'N', 4, 0},
};
inline constexpr std::string_view kWeightsFileName = "confgen.DBF";

// The rows the program ships the table with (Windows-1252 descriptions).
std::vector<WeightsRow> DefaultWeightsRows();

// Weights <-> row columns.
GenerationWeights WeightsOfRow(const WeightsRow& row);
WeightsRow RowOfWeights(const GenerationWeights& w, std::string description);

class WeightsTable {
public:
    virtual ~WeightsTable() = default;

    virtual int RowCount() const = 0;
    // Row i (0 <= i < RowCount()).
    virtual WeightsRow Row(int i) const = 0;
    // Index of the current row, -1 when the table is empty.
    virtual int CurrentIndex() const = 0;
    // Makes row i current; false when i is out of range.
    virtual bool MoveTo(int i) = 0;
    // Appends a row and makes it current; false when it could not be stored.
    virtual bool Append(const WeightsRow& row) = 0;
    // Rewrites row i (the weights dialog's edits); false when i is out of
    // range or the row could not be stored.
    virtual bool Update(int /*i*/, const WeightsRow& /*row*/) { return false; }
    // Deletes row i; the row after it (else the one before) becomes current.
    virtual bool Remove(int /*i*/) { return false; }
};

// An in-memory table: the tests' fake, and the fallback when the file cannot
// be opened.
class MemoryWeightsTable : public WeightsTable {
public:
    MemoryWeightsTable() = default;
    explicit MemoryWeightsTable(std::vector<WeightsRow> rows);

    int RowCount() const override { return static_cast<int>(rows_.size()); }
    WeightsRow Row(int i) const override;
    int CurrentIndex() const override { return current_; }
    bool MoveTo(int i) override;
    bool Append(const WeightsRow& row) override;
    bool Update(int i, const WeightsRow& row) override;
    bool Remove(int i) override;

    const std::vector<WeightsRow>& Rows() const { return rows_; }

private:
    std::vector<WeightsRow> rows_;
    int current_ = -1;
};

// The weights of the current row; all 0 when the table is empty or absent.
GenerationWeights ReadCurrentWeights(const WeightsTable* table);
// The first row whose five columns equal `w`, -1 when none.
int FindWeightsRow(const WeightsTable& table, const GenerationWeights& w);
// Where the weights dialog opens: the first row holding `w`, else the first
// row. Returns the index made current (-1 for an empty table).
int PositionOnWeights(WeightsTable& table, const GenerationWeights& w);
// Makes the first row holding `w` current, appending one with `description`
// (Windows-1252) when none does. Returns the current index, -1 when the row
// could not be added.
int SelectOrAddWeights(WeightsTable& table, const GenerationWeights& w, std::string_view description);

} // namespace zw
