#pragma once

// The state of generation runs: what the generation window, the mode drivers,
// the search and the cell tests share. One `GenerationRun` lives as long as
// the program (a second run starts from what the first one left) and is passed
// by reference beside the `Model`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generation/combinations.h"
#include "generation/condition_cache.h"
#include "generation/condition_levels.h"
#include "generation/random.h"
#include "generation/search_tree.h"
#include "model/records.h"
#include "model/solution_services.h"   // kDisplacedListSize

namespace zw {

struct Model;
struct GenerationRun;
class IncidenceSink;
class GenerationServices;

// The labels of the generation window that the run writes.
enum class RunLabel {
    Banner,        // labTextoGen: progress, cannot-place report, end
    Memory,        // labMemDisp
    Total,         // labTotSes
    Current,       // labActSes
    Unplaced,      // labSinColSes
    Combinations,  // labCombEncontradas
};

// What the run shows while it works. The generation window implements it;
// the default does nothing.
class GenerationWindow {
public:
    virtual ~GenerationWindow() = default;
    // The memory figure, and a chance for the window's buttons and timer to
    // act; called for every candidate cell.
    virtual void ShowMemoryUse(const GenerationRun&) {}
    // The grids changed: the mini-map of the groups' weeks is out of date.
    virtual void RepaintMiniMap() {}
    // The try the search is in: the depth shown (1-based) and, for the
    // weighting, alternation, contiguity, preferences and prohibitions, "S"
    // applied, "N" not applied, or "" nothing shown.
    virtual void ShowSearchTry(int /*power*/, const char* /*weighting*/, const char* /*alternation*/,
                               const char* /*contiguity*/, const char* /*preferences*/,
                               const char* /*prohibitions*/) {}
    // Combinations stored so far by the advanced generation.
    virtual void ShowCombinationCount(int /*count*/) {}
    // true: Parar and Saltar Sesión shown, Generar and Salir hidden (a ring is
    // being placed); false: the other way round.
    virtual void ShowRunning(bool /*running*/) {}
    // The clock of the current ring.
    virtual void StartSessionClock() {}
    virtual void StopSessionClock() {}
    // The window was created: it shows the run's settings (power, condition
    // tree, limits) in its controls.
    virtual void ShowSettings(const Model&, const GenerationRun&) {}
    // Copies the window's settings (condition tree, limits, weights) into the
    // run; called before every ring so that changes take effect at once.
    virtual void ReadConditions(Model&, GenerationRun&) {}
    // Progress figures and banner before a ring is tried. The default writes
    // them through ShowLabel (ShowGenerationProgress, generation/run.h).
    virtual void ShowProgress(const Model& m, const GenerationRun& run, int32_t ring);
    // Sets the text (Windows-1252) of one label and repaints it at once.
    virtual void ShowLabel(RunLabel, const std::string& /*text*/) {}
    // Plays a sound file of the current directory ("eureka.wav",
    // "nopuedo.wav") and waits for its end; a missing file or device plays
    // nothing.
    virtual void PlaySound(const std::string& /*file*/) {}
    // The total clock: seconds since the window was created.
    virtual double TotalSeconds() { return 0; }
    // Seconds the current ring has been placed for; 0 while no ring is
    // being placed (between StopSessionClock and StartSessionClock).
    virtual double SessionSeconds() { return 0; }
    // Buttons of a review pass (Parar only) and of a finished run (Salir
    // only).
    virtual void ShowReviewButtons() {}
    virtual void ShowFinishedButtons() {}
    // The changes window over the combinations found (mode 2) or over a
    // manual move (mode 1). Its answer: 3 stop the run, 2 do not place,
    // v <= 0 apply combination -v. Without a window the best one is applied.
    virtual int ShowChanges(Model&, GenerationRun&, int /*mode*/) { return 0; }
    // The window closes (Salir).
    virtual void Close() {}

    static GenerationWindow& Null();
};

// The rings that must leave a cell: the first piece of each ring, -1 empty
// (the first empty entry ends the list); kDisplacedListSize entries.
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
    int32_t RunFinished = 0;          // 1 once FinishGeneration ran in this window
    int32_t WindowClosed = 0;         // 1 once the run asked its window to close
    // Sessions the changes window asks to place again ("PonerDesplazadas"):
    // session indices, the first -1 ends the list.
    std::array<int32_t, 200> DisplacedSessions;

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
    SearchTreeNode* SearchRoot = nullptr;   // root of the current search, null outside one
    int8_t TopDepth = 0;                     // depth given to the root in the current try
    int32_t RingInTreeFound = 0;
    SearchWorkspace Search;                  // node pool and ring-in-tree index
    RandomGenerator Random;                  // every random choice of the run
    // A seed that stands for the clock's when a run is opened (a run that
    // must come out the same every time, as a test's); none: the clock.
    std::optional<uint64_t> FixedSeed;
    // The condition grids of lines and resources, kept while the run's
    // button handler works (generation/condition_cache.h).
    ConditionCache Conditions;
    // For the benchmark: the search recomputes every condition grid at every
    // candidate cell and clears the moved flag of every session before every
    // ring, as it once did. The same placements at the old cost.
    bool ReferenceSearch = false;

    // ---- Working tables of the cell tests (one entry per record slot) -----
    std::vector<RoomChoice> RoomChoiceTable;
    // The rooms whose holder the cell tests set since every holder was last
    // cleared; while HeldRoomsKnown only those are cleared again.
    std::vector<int32_t> HeldRooms;
    bool HeldRoomsKnown = false;
    std::vector<int32_t> TeacherRingLoad;
    std::vector<int32_t> LoadedTeachers;   // the entries of TeacherRingLoad not 0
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
    GenerationServices* services;    // the program around the run (generation/run.h)

    bool ModeIs(const char* mode) const { return GenerationMode == mode; }
};

// What the buttons Parar and Salir do to the run. Parar: no pause pending,
// the user stopped, StopRequest 1, the buttons of a stopped run, the ring's
// clock stopped. Salir: no stored or edited session any more, the window
// closes (WindowClosed := 1).
void StopRun(GenerationRun& run);
void LeaveRun(GenerationRun& run);

// Sizes the working tables of the cell tests to the limits of the model's
// tables (with the spare slots) and sets every entry to 0. The teacher day
// cache is sized too (to -1) but otherwise kept: a run resets it.
void AllocateRunTables(const Model& m, GenerationRun& run);
// Every teacher's cache entries := -1 (start of a run).
void ResetTeacherDayCache(GenerationRun& run);

} // namespace zw
