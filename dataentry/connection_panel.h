#pragma once

// The connection distribution panel without its window (TFormDistriConex,
// docked beside the data frame's connection page): the grid of one
// connection (model/connections.h) as the panel draws it, which assignment
// stands in which column of each row and whether its session is placed,
// and the rearrangements of a flexible connection: dragging cells to other
// columns, another arrangement of one row ("Otra combinación por nivel")
// or of the whole connection ("Otra combinación"), fixing the arrangement,
// and rebuilding the connection's grid and sessions from scratch.
//
// The grid as drawn (grid row, grid column):
//   row 0          the column numbers
//   row 1          the pattern row (blocks numbered from the left), thin
//   rows 2..R+1    the connection's rows (connection row = grid row - 2)
//   column 0       the row labels (the row's level, else its number)
//   columns 1..U   the used columns (connection column = grid column - 1);
//                  a flexible connection has one more, empty, to drop on.
//
// The rules of a move (a drag or a swap of two columns of a row):
//   a. a pair of columns of the selected row may be swapped when every cell
//      of the two that holds an assignment is unplaced, the first piece of
//      its block and in no ordinary connection, and the two cells differ
//      (one empty, or other subject, group, teacher or room);
//   b. an assignment may go to a column where no row has a placed session
//      and no other row has an assignment of the same teacher or room;
//   c. a new arrangement of a row may not put two neighbouring assignments
//      of one subject and group (neither of type "B") beside another row's
//      assignment that runs on across the same two columns.
// A refused move changes nothing and says why in the status line. Every
// kept change leaves the connection grid compacted (its ring offsets and
// pattern row recomputed), so the sessions follow at the next
// regeneration.
//
// The per-row enumeration tables are sized to the connection's rows (a
// connection may have up to 100), and the layouts already shown of a row
// are kept in a ring of 1000.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace zw {

struct GenerationRun;

// Colours as Windows colour values (0x00BBGGRR).
inline constexpr int32_t kPanelWhite = 0xFFFFFF;
inline constexpr int32_t kPanelGrey = 0x808080;
inline constexpr int32_t kPanelBlack = 0x000000;
inline constexpr int32_t kPanelRed = 0x0000FF;

// How a cell of the panel's grid is drawn.
struct ConnectionCellLook {
    int32_t background = kPanelWhite;
    int32_t textColour = kPanelBlack;
    std::string text;       // at most 2 characters (Windows-1252)
    bool runsOn = false;    // drawn 2 pixels wider, over the grid line: its block goes on
    bool placed = false;    // a white strip with a red line over its top
    bool operator==(const ConnectionCellLook&) const = default;
};

// What a move or rearrangement did.
enum class PanelMove {
    None,    // nothing to do
    Changed, // the grid changed
    Refused, // refused, the reason in the status line
};

// The answer of the rebuild's question.
enum class RebuildOutcome { Rebuilt, Cancelled, NoConnection };

class ConnectionDistribution {
public:
    // Both must outlive the panel; the rebuild regenerates the sessions
    // through the run's preparation.
    ConnectionDistribution(Model& m, GenerationRun& run);

    // ---- The connection shown -------------------------------------------------
    // Makes connection `c` current (kNone: none; above 999 nothing is
    // drawn): its used columns and rows, the enumeration of its rows reset,
    // the selected row's layout the first one seen, and the placement of
    // each cell taken from the sessions.
    void SelectConnection(int32_t c);
    int32_t CurrentConnection() const { return current_; }
    bool Shown() const { return current_ >= 1 && current_ <= 999; }
    bool Flexible() const;
    // Kind 2: a flexible connection whose arrangement is kept.
    bool Fixed() const;
    int32_t UsedColumns() const { return usedColumns_; }
    int32_t ConnectionRows() const { return rows_; }
    // The grid's size as drawn, and whether it shows at all (a connection
    // with neither rows nor used columns hides it).
    int32_t GridRows() const { return rows_ + 2; }
    int32_t GridColumns() const { return usedColumns_ + 1 + (Flexible() ? 1 : 0); }
    bool GridVisible() const { return Shown() && (rows_ > 0 || usedColumns_ > 0); }
    bool Ready() const { return ready_; }

    // ---- Drawing ----------------------------------------------------------------
    // `focused`: the cell is the grid's current cell.
    ConnectionCellLook Look(int32_t gridRow, int32_t gridColumn, bool focused) const;
    // The placement of the cell at a grid position, "Día: 2, Hora: 2.5"
    // (empty for an unplaced cell, a heading, or a session of this
    // ordinary connection that a flexible one places).
    std::string PlacementLabel(int32_t gridRow, int32_t gridColumn) const;

    // ---- Selection and dragging -------------------------------------------------
    int32_t SelectedRow() const { return selectedRow_; }
    // A key or a press on grid row `gridRow` selects that connection row
    // (grid rows 0 and 1 select row 0).
    void SelectRow(int32_t gridRow);
    // A press on grid row `gridRow` and connection column `column` (-1
    // outside the used columns): selects the row and, in a flexible
    // connection, picks up the cells to drag (a whole block, or every row's
    // cells of the same ordinary connection). True when a drag is pending.
    bool Press(int32_t gridRow, int32_t column);
    bool DragPending() const { return dragColumn_ >= 0; }
    // The release over connection column `target` (past the used columns:
    // appended at the first free column): the pending drag moves there when
    // the target cells are empty and acceptable (rule b), and the grid is
    // compacted; a refused move leaves it as it was.
    PanelMove Release(int32_t target);

    // ---- Rearrangements --------------------------------------------------------------
    // "Otra combinación por nivel": the next arrangement of the selected row
    // by swapping two of its columns (rules a, b, c), one not seen before.
    // When the pairs run out the row starts again at its next call.
    PanelMove OtherLevelArrangement();
    // "Otra combinación": the model's next arrangement of the whole flexible
    // connection; when none is left the next call starts again from the
    // first.
    PanelMove OtherArrangement();
    // "Fijar": a flexible connection keeps (kind 2) or frees (kind 1) its
    // arrangement; an ordinary one is not changed.
    void SetFixed(bool fixed);
    // "Actualizar/Primera/Quitar": the connection's grid built anew and the
    // sessions regenerated. Placed sessions are unplaced first, after the
    // question; No changes nothing. `accepted` runs once the rebuild goes
    // ahead, before the grid is built (the frame empties its errors list).
    RebuildOutcome Rebuild(const std::function<void()>& accepted = {});

    // The layouts of the selected row seen since the row last started (for
    // tests): each the assignments of its used columns (65535 empty).
    int32_t SeenLayoutCount() const { return static_cast<int32_t>(seen_.size()); }

private:
    struct RowEnumeration {
        std::array<uint8_t, 2> columns{0, 1};
        int64_t permutation = 0;
        int64_t combination = 0;
        int64_t combinations = 0;
    };

    Connection* Current();
    const Connection* Current() const;
    ConnectionCell* Cell(int32_t row, int32_t column);
    const ConnectionCell* Cell(int32_t row, int32_t column) const;
    int32_t ComputeUsedColumns() const;
    std::vector<uint16_t> Layout(int32_t row) const;
    bool Seen(const std::vector<uint16_t>& layout) const;
    void Remember(std::vector<uint16_t> layout);
    void RestartRow(int32_t row);
    // The columns the pairs are taken from (the pair's indices are bytes).
    int32_t EnumeratedColumns() const;
    void ResetEnumeration();
    // Rule a for the pair of the row's enumeration.
    bool Movable(int32_t row, int32_t c0, int32_t c1) const;
    // Rule b: assignment `line` of row `row` may stand in `column`.
    bool Acceptable(int32_t row, int32_t line, int32_t column) const;
    // Rule c for the selected row.
    bool BreaksNeighbourRule(int32_t row) const;
    // Swaps the two `width`-wide blocks at c0 and c1 of a row when rule b
    // lets every cell go; false otherwise.
    bool TrySwap(int32_t row, int32_t c0, int32_t c1);
    void AfterChange();
    void Refuse(const std::string& text);
    std::string PlacedText() const;

    Model& m_;
    GenerationRun& run_;
    int32_t current_ = kNone;
    int32_t usedColumns_ = 0;
    int32_t rows_ = 0;
    int32_t selectedRow_ = 0;
    bool ready_ = false;
    std::vector<RowEnumeration> enumeration_;
    std::vector<std::vector<uint16_t>> seen_; // ring of at most kSeenLayouts
    size_t seenNext_ = 0;
    int32_t dragColumn_ = -1, dragWidth_ = 0, dragRow_ = 0;
};

// The number of a connection's row of conex.dbf (its ABREV), kNone when it
// names none from 1 to 999.
int32_t ConnectionNumberOf(std::string_view abreviation);

} // namespace zw
