#pragma once

// The state of generation runs: what the generation window, the mode drivers,
// the search and the cell tests share. One `GenerationRun` lives as long as
// the program (a second run starts from what the first one left) and is passed
// by reference beside the `Model`.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generation/combinations.h"
#include "generation/condition_levels.h"
#include "model/records.h"

namespace zw {

struct Model;
struct GenerationRun;
class IncidenceSink;

// What the run shows while it works. The generation window implements it;
// the default does nothing.
class GenerationWindow {
public:
    virtual ~GenerationWindow() = default;
    // The memory figure, and a chance for the window's buttons and timer to
    // act; called for every candidate cell.
    virtual void ShowMemoryUse(const GenerationRun&) {}

    static GenerationWindow& Null();
};

// The rings that must leave a cell: the first piece of each ring, -1 empty
// (the first empty entry ends the list).
inline constexpr int kDisplacedListSize = 20;
using DisplacedList = std::array<int32_t, kDisplacedListSize>;
inline void ClearDisplacedList(DisplacedList& list) { list.fill(-1); }
int DisplacedCount(const DisplacedList& list);

// Per room, while a room is chosen for a session whose line names several.
inline constexpr int32_t kNotCandidate = 30000;
struct RoomChoice {
    int32_t holder = kNone;          // teacher holding the room in the ring
    int32_t margin = kNotCandidate;  // 29999 candidate without known margin
    int32_t load = kNotCandidate;    // 30000 not computed
};

// Mode strings.
inline constexpr const char* kModePlaceAll = "PonerTodas";
inline constexpr const char* kModePlaceUnplaced = "PonerNoColocadas";
inline constexpr const char* kModePlaceMarked = "PonerAsigMarcadas";
inline constexpr const char* kModePlaceEdited = "PonerEditada";
inline constexpr const char* kModePlaceDisplaced = "PonerDesplazadas";
inline constexpr const char* kModeMoveUnconditioned = "MoverNoCondic";
inline constexpr const char* kModeMoveMarked = "MoverMarcadas";
inline constexpr const char* kModeMoveEdited = "MoverEditada";

struct GenerationRun {
    GenerationRun();

    // ---- Run control -------------------------------------------------------
    std::string GenerationMode;       // one of the mode strings, empty before a run
    int32_t StopRequest = 0;          // 0 run, 1 stop, 2 skip the session, 3 stop quietly
    int32_t CurrentSessionIndex = 0;  // -111: the search was aborted
    int32_t ResumeIndex = 0;
    int32_t LastRingTried = -1;
    double PauseStamp = 0;            // total-clock reading of a pending pause, 0 none
    int32_t UserStopped = 0;
    int32_t ReviewPass = 0;           // 0 main run, 1 and 2 the review passes
    int32_t PlacingMode = 0;          // 1 Poner drivers, 0 Mover drivers
    int32_t Regenerating = 0;
    int32_t RunStoredSession = -1;
    int32_t RunEditedSession = -1;

    // ---- Settings of the window -------------------------------------------
    uint8_t SearchPower = 2;          // 1..6
    int32_t MaxMinutesPerSession = 0; // 0..59, 0 no limit
    int32_t PauseSeconds = 10;
    int32_t AdvancedGeneration = 0;
    int32_t MaxCombinations = 0;      // 1..200 once read
    ConditionLevels Levels;
    GenerationWeights Weights;

    // ---- Search ------------------------------------------------------------
    int32_t SearchMemory = 0;
    int8_t CurrentMinSessionsLevel = 0;
    CombinationTable Combinations;

    // ---- Working tables of the cell tests (one entry per record slot) -----
    std::vector<RoomChoice> RoomChoiceTable;
    std::vector<int32_t> TeacherRingLoad;
    std::vector<int32_t> TeacherLoads;     // half-slots demanded of each teacher
    std::vector<int32_t> GroupLoads;
    std::vector<int32_t> RoomLoads;
    std::vector<uint8_t> GroupDifficultyTable;
    // Teacher day cache: the teacher's load and the number of its days that
    // cannot hold its minimum; -1 not yet computed.
    std::vector<int32_t> CachedTeacherLoad;
    std::vector<int32_t> CachedShortDays;

    // ---- Seams; never null --------------------------------------------------
    GenerationWindow* window;
    IncidenceSink* incidences;

    bool ModeIs(const char* mode) const { return GenerationMode == mode; }
};

// Sizes the working tables of the cell tests to the limits of the model's
// tables (with the spare slots) and sets every entry to 0. The teacher day
// cache is sized too (to -1) but otherwise kept: a run resets it.
void AllocateRunTables(const Model& m, GenerationRun& run);
// Every teacher's cache entries := -1 (start of a run).
void ResetTeacherDayCache(GenerationRun& run);

} // namespace zw
