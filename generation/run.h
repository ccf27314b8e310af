#pragma once

// A generation run: its entry (`OpenGeneration`), the preparation of the
// sessions, what the generation window's buttons and timer do to the run, the
// progress texts and banners, the report of a ring that found no place and
// the end of the run with its backup copy.
//
// Everything runs in the GUI thread. The window (`GenerationWindow`,
// generation/run_state.h) shows the texts, plays the sounds, keeps the clocks
// and lets its buttons and timer act while the search pumps messages; what
// the run needs of the rest of the program (working tables, data checks, the
// frames, the data file) reaches it through `GenerationServices`. Tests fake
// both; the clock is the window's, so a fake one drives the time limits.
//
// A run in the window:
//
//   OpenGeneration(m, run, kModePlaceAll);
//     -> services.RunGenerationWindow: the window calls
//        GenerationWindowCreated, then PressGenerate / PressStop / PressSkip /
//        PressLeave as the user clicks and GenerationTimerTick every second,
//        and GenerationWindowClosed when it closes.
//
// Without a window (benchmarks): RunGenerationHeadless.

#include <cstdint>
#include <string>
#include <vector>

#include "generation/conditions.h"
#include "generation/run_state.h"
#include "generation/weights_table.h"

namespace zw {

struct Model;
class EntityChecks;

// What a run asks of the program around it. The defaults do what a program
// without working tables or frames would: nothing, with the data checks of
// the model alone.
class GenerationServices {
public:
    virtual ~GenerationServices() = default;

    // The working tables back into the model.
    virtual void ReadAllTablesIntoModel(Model&) {}
    // Checks all the data (findings in the errors table). 1 when there are
    // errors (DataErrors set): the run does not start.
    virtual int CheckAllData(Model&) { return 0; }
    // The subject lines back to their table; the data frame shows its
    // subject-names tab.
    virtual void WriteSubjectLines(Model&) {}
    // Empties the incidences table (the run's incidence sink is emptied
    // too).
    virtual void EmptyIncidences() {}
    // Creates the generation window, translates it, applies the wizard's
    // preset when `applyPreset`, shows it modally and frees it when it
    // closes. The default shows nothing.
    virtual void RunGenerationWindow(Model&, GenerationRun&, bool /*applyPreset*/) {}
    virtual bool GenerationWizardOpen() { return false; }
    // Whether one of the solution frames is open; opening one.
    virtual bool SolutionFrameOpen() { return false; }
    virtual void OpenSolutionFrame() {}
    // Shows the incidences window when the incidences table holds a row:
    // its rows in ascending assignment order (IncidenceSink::ListRows).
    virtual void ShowIncidences(GenerationRun&) {}
    // The data frame, shown after a preparation the checks refused.
    virtual void ShowDataFrame() {}
    virtual void UpdateCaption() {}
    // "Salvar datos" of the main window (before a fresh run replaces a
    // modified solution).
    virtual void SaveCurrentData(Model&) {}
    // The entity checks that Numerar runs through the preparation.
    virtual EntityChecks& Checks();
    // The name of the backup copy ("RESPALDO" by default), saved as
    // "<current directory>/<name>.DAT" at the end of a run.
    virtual std::string BackupName() { return "RESPALDO"; }
    // Writes the backup copy; SaveDataFile by default. 1 written.
    virtual int SaveBackup(Model& m, const std::string& path);

    static GenerationServices& Null();
};

// ---- Entry and preparation -------------------------------------------------

// The entry of every run: the tables back into the model, the data checked,
// the run globals set for `mode`, the incidences emptied, the window shown;
// after it closes a solution frame is opened when none is and the incidences
// are shown.
void OpenGeneration(Model& m, GenerationRun& run, const std::string& mode);

// Seeds the run's generator from the clock (seconds; its `FixedSeed` when it
// has one) or from `seed`.
void SeedGeneration(GenerationRun& run);
void SeedGeneration(GenerationRun& run, uint64_t seed);

// A fresh place-all run: asks to save a modified solution (Cancel: nothing
// changes), empties every placement and cell text, prepares the sessions
// (AsignaClav, Numerar, Apila) and places them all.
void StartNewGeneration(Model& m, GenerationRun& run);

// Every other mode: the sessions rebuilt from the data with the placements
// carried over. 1 done, 0 refused (no solution, no subject line, Cancel of
// the cell-text question, or the regeneration failed).
// The stored, edited and displaced sessions the window took follow their
// sessions to the new indices.
int RegenerateSolution(Model& m, GenerationRun& run);
// The sessions rebuilt from the data when they no longer follow it, as the
// timetable does before it shows them: only with the automatic
// reorganisation on, a timetable and lines present, no data errors and the
// checks on; the placements carried over and the run's selections
// renumbered. 1 when the sessions were rebuilt.
int RegenerateIfStale(Model& m, GenerationRun& run, bool autoReorganize);
// Renumbers the run's stored and edited sessions and its displaced list
// through `newOfOld` (the new index of each old session, -1 none): a
// session without a new index is dropped (-1, or out of the list).
void RenumberRunSelections(const Model& m, GenerationRun& run, const std::vector<int32_t>& newOfOld);

// ---- The window's side -------------------------------------------------------

// The window was created: the run globals of a new window (StopRequest,
// SearchMemory, ReviewPass 0; the walk at LastSession; the stored and edited
// sessions taken), its labels cleared and the memory figure shown.
void GenerationWindowCreated(Model& m, GenerationRun& run);
// The window closes: its settings are kept in the run, DataChanged is set.
void GenerationWindowClosed(Model& m, GenerationRun& run);

// Generar: a fresh run (StopRequest 0) or the resume of a stopped or paused
// one (StopRequest above 0) from ResumeIndex.
void PressGenerate(Model& m, GenerationRun& run);
// Parar, Saltar Sesión and Salir.
void PressStop(GenerationRun& run);
void PressSkip(GenerationRun& run);
void PressLeave(GenerationRun& run);
// The window's one-second timer: skips a ring that exceeded the time limit,
// and resumes a run whose pause after a failed ring has elapsed.
void GenerationTimerTick(Model& m, GenerationRun& run);
// The same without the resume itself: true when the resume is due (the
// pause is then over and StopRequest 1), for the caller to run
// PressGenerate outside the timer's handler, so that the timer goes on
// firing during the resumed run.
bool GenerationTimerDue(GenerationRun& run);
// The pause, in seconds, after which a paused run resumes: PauseSeconds (0
// to 59; the window's two digits allow 99, held to 59), 1 in the Mover modes.
int PauseLength(const GenerationRun& run);

// ---- Progress and end ----------------------------------------------------------

// Real sessions (assignment below MaxSubjectAssignments) among 0..LastSession
// that are not placed; with `above` >= 0 only those above that index.
int32_t CountUnplacedSessions(const Model& m, int32_t above = -1);

// The labels and banner before ring `ring` (a session index, or -111) is tried.
void ShowGenerationProgress(const Model& m, const GenerationRun& run, int32_t ring);
// The banner text ShowGenerationProgress shows.
std::string ProgressBanner(const Model& m, const GenerationRun& run, int32_t ring);

// The cannot-place (or cannot-move) report of ring `ring`: the sound, and
// outside a review pass the pause stamp, the banner and the buttons of a
// paused run. Nothing for a negative ring.
void ReportCannotPlace(Model& m, GenerationRun& run, int32_t ring);

// End of a run: sounds, figures, the choices of the unplaced sessions with
// several rooms or an undetermined teacher cleared, the solution marked
// present and modified, the backup copy saved, the buttons of a finished run.
void FinishGeneration(Model& m, GenerationRun& run);

// The path of the backup copy: the current directory, the backup name and
// ".DAT".
std::string BackupPath(GenerationRun& run);

// ---- The mini-map of the groups' weeks ----------------------------------------

// Where the window draws the mini-map: one row per group listed, one column
// per period (per half-slot with half periods), cells of 3 x 3 pixels in an
// area of 210 x 141 pixels, a smaller map centred in it.
struct MiniMapLayout {
    int columns = 0, rows = 0;
    int width = 0, height = 0;   // pixels, at most 210 x 141
    int left = 0, top = 0;       // offset inside the area
};
inline constexpr int kMiniMapCell = 3, kMiniMapWidth = 210, kMiniMapHeight = 141;
MiniMapLayout ComputeMiniMapLayout(const Model& m, int groupsListed);

// The colour of mini-map cell `column` of `group`: the background colour of
// the subject of the session there (layer 0, else layer 1), the grid's own
// colour when no session is there, and kKeepBrush for a session without a
// subject name (the brush keeps the colour of the cell painted before).
inline constexpr int32_t kMiniMapBackground = 14008331;
inline constexpr int32_t kKeepBrush = -1;
int32_t MiniMapCellColour(const Model& m, int32_t group, int column);

// ---- Without a window --------------------------------------------------------------

// Runs `mode` to its end as if Generar were pressed once and every pause
// were waited out: the run globals set as OpenGeneration sets them (the
// generator is not seeded: the caller seeds it), the window created, Generar
// pressed, and while the run is paused the timer ticked until it resumes
// (at once, without waiting, when `waitPauses` is false). Uses the run's
// window and services as they are; the window's own timer (if it ticks
// during the search) acts as usual. Ends when the run finished, was stopped
// by the user, its window closed, or nothing is pending. Does not empty or
// show the incidences. A run whose window is the null one gets a
// HeadlessWindow for the call, so that it reads its conditions. Returns 1
// when the run finished.
int RunGenerationHeadless(Model& m, GenerationRun& run, const std::string& mode, bool waitPauses = true);

// Places every session of a loaded school with the generator seeded by
// `seed`: a run of its own, no pauses, no backups, every question answered
// by the do-nothing host (benches, screens and tests). Returns 1 when the
// run finished.
int GenerateUnattended(Model& m, uint64_t seed);

// A window for runs without a person: a steady clock for the total and the
// ring's clock, the timer ticked from the message pump once a second, and
// nothing shown. Its controls hold the run's settings when it is created and
// are read before every ring as the generation window reads its own, with
// the weights of the current row of a weights table (the shipped rows when
// none is given).
class HeadlessWindow : public GenerationWindow {
public:
    HeadlessWindow(Model& m, GenerationRun& run);
    // The weights table to read; null: the shipped rows. Must outlive the
    // window.
    void UseWeights(const WeightsTable* weights) { weights_ = weights; }
    GenerationControls& Controls() { return controls_; }
    void ShowSettings(const Model& m, const GenerationRun& run) override;
    void ReadConditions(Model& m, GenerationRun& run) override;
    void ShowMemoryUse(const GenerationRun&) override;
    void StartSessionClock() override;
    void StopSessionClock() override;
    double TotalSeconds() override;
    double SessionSeconds() override;

private:
    static double Now();
    Model& m_;
    GenerationRun& run_;
    double start_;
    double sessionStart_ = -1;   // -1: no ring is being placed
    double lastTick_;
    bool ticking_ = false;
    GenerationControls controls_;
    MemoryWeightsTable defaultWeights_;
    const WeightsTable* weights_ = nullptr;
};

} // namespace zw
