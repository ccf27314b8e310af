#pragma once

// What the changes window shows, without its widgets: the warning lines of a
// manual move, the teachers, groups and rooms that a record of moves touches,
// what the moves put at a cell of one of them, the rows of the move grid and
// the valuation figures, the paging through the stored combinations, the
// sessions a manual move takes out of the grid, and the window's answer.
//
// The window serves two callers: mode 1 shows the consequences of a manual
// move (the move log, record 200), mode 2 the combinations found by the
// advanced generation (records 0..CombinationCount-1).

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generation/combinations.h"

namespace zw {

struct Model;
struct Session;
class Host;
enum class ResourceKind : uint8_t;

inline constexpr int kChangesModeManualMove = 1;
inline constexpr int kChangesModeCombinations = 2;

// Entries a kind's resource list and the warning list hold.
inline constexpr int kChangeListCapacity = 100;
// A warning line keeps at most this many characters.
inline constexpr size_t kChangeMessageWidth = 99;
// Rows of the move grid below its title row.
inline constexpr int kChangeGridRows = 49;
// A move entry to pass over (a removed free text).
inline constexpr int32_t kSkippedMove = 20000;

// The warning lines of a manual move, at most 100 of at most 99 characters
// (Windows-1252); further lines are dropped.
class ChangeMessages {
public:
    void Add(std::string_view text);
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// The state of the changes window that outlives no widget.
struct ChangesState {
    int mode = kChangesModeManualMove;
    int shownCombination = 0;      // record shown: 0..CombinationCount-1, or 200
    int MoveBlocked = 0;           // set by the manual move check
    ChangeMessages messages;
};

// The teacher, group or room a session is named by in the changes window and
// the manual move check: reassigned, else its own, else (teachers and rooms)
// the chosen one, the first below 29998; 29999 when none.
int32_t ShownResource(const Session& s, ResourceKind kind);

// Appends a move to a record; false (nothing added) when it holds 200 moves.
bool AppendMove(CombinationRecord& record, int32_t session, int32_t newCell, int32_t formerCell);

// The teachers, groups and rooms the moves of a record touch, each list in
// index order and holding at most 100 entries (the lowest indices); `dropped`
// counts what did not fit.
struct TouchedResources {
    std::array<std::vector<int32_t>, 3> lists;   // by ResourceKind: Group, Teacher, Room
    int dropped = 0;
    const std::vector<int32_t>& Of(ResourceKind kind) const;
};
TouchedResources CollectTouchedResources(const Model& m, const CombinationRecord& record);

// What the moves of a record put at half-slot `cell` of one resource:
// `session` the session arriving there (the first move that reaches it), -2
// when a ring only leaves it, -1 when no move concerns it; `left` and
// `reached` whether some move's former or new position covers the cell.
struct MoveAtCell {
    int32_t session = -1;
    bool left = false;
    bool reached = false;
};
MoveAtCell FindMoveAtCell(const Model& m, const CombinationRecord& record, ResourceKind kind, int32_t index,
                          int cell);

// The subject a resource's grid shows for a ring that reaches one of its
// cells: that of the ring's first real member shown under the resource (as
// ShownResource names it), else that of `session` itself; 29999 when the
// session is out of range.
int32_t SubjectShownFor(const Model& m, int32_t session, ResourceKind kind, int32_t index);

// Colours (0x00BBGGRR) of a cell of the resource grids.
inline constexpr int32_t kColourLeftAndReached = 65535;   // yellow: "Origen y destino"
inline constexpr int32_t kColourLeft = 65280;             // lime: "Origen"
inline constexpr int32_t kColourReached = 16776960;       // aqua: "Destino"
// The cell's colour, or -1 for the grid's own.
int32_t MoveCellColour(const MoveAtCell& at);

// "day(hour)" of a cell: the day's name and (half-slot + 2) x 0.5; empty for
// a negative cell or one outside the week.
std::string CellPositionText(const Model& m, int32_t cell);

// The rows of the move grid (10 columns, Windows-1252) for a record, at most
// 49: number, subject, group, teacher, room, length, type, connection,
// origin, destination.
using ChangeGridRow = std::array<std::string, 10>;
std::vector<ChangeGridRow> CombinationRows(const Model& m, const CombinationRecord& record);
// The title row of the move grid.
ChangeGridRow CombinationTitleRow(Host& host);

// The seven figures of one valuation row: gaps total, gaps per teacher
// ("0.00" without teachers), 'x' cells, 'p' cells, alternation deficit,
// weighting failures and the score.
std::array<std::string, 7> ValuationTexts(const Model& m, const CombinationRecord& record);

// Paging through the stored combinations (mode 2).
void ShowFirstCombination(ChangesState& s);
void ShowPriorCombination(ChangesState& s);
void ShowNextCombination(ChangesState& s, int combinationCount);
void ShowLastCombination(ChangesState& s, int combinationCount);

// The sessions the move log takes out of the grid (a session enters once,
// when its last move leaves it unplaced), into `out` (-1 after the last);
// the record shown becomes the move log.
void CollectDisplacedSessions(ChangesState& s, const CombinationRecord& moveLog, std::span<int32_t> out);

// Modal results of the window's buttons.
enum ChangesButton : int { kChangesPut = 1, kChangesDontPut = 2, kChangesHalt = 3, kChangesPutDisplaced = 6 };
// The window's answer: Poner gives minus the record shown in mode 2 and the
// record shown in mode 1; any other button its modal result (2 when the
// window was closed).
int ChangesResult(const ChangesState& s, int modalResult);

// Which buttons the window offers.
struct ChangesButtons {
    bool put, putDisplaced, halt, navigation, counters, moveGrid;
};
ChangesButtons ChangesButtonsFor(const ChangesState& s, const CombinationRecord& moveLog);

} // namespace zw
