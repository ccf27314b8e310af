/*
 * Carries a generation from its opening to its end: it prepares or regenerates the sessions, hands
 * the placing to the mode drivers and turns a ring that finds no place into a pause that a timer
 * or a button ends. StopRequest decides what PressGenerate does: 0 starts anew, another value goes
 * on from ResumeIndex. GenerationWindowCreated has to come before the first press, because it
 * zeroes StopRequest and sets that index. ReportCannotPlace stamps the pause, the timer functions
 * end it and press again, and FinishGeneration sets RunFinished. The headless functions at the end
 * play the same sequence in a loop.
 */
#include "generation/run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "generation/conditions.h"
#include "generation/describe.h"
#include "generation/incidences.h"
#include "generation/modes.h"
#include "generation/pre_generation_check.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/regenerate.h"
#include "model/session_plans.h"
#include "model/solution_services.h"
#include "model/snapshot.h"

namespace zw {

// The static local is built at the first call and lives to the end of the program, so all services
// objects answering through this function share one store of checks.
EntityChecks& GenerationServices::Checks()
{
    static InMemoryEntityChecks checks;
    return checks;
}

int GenerationServices::SaveBackup(Model& m, const std::string& path) { return SaveDataFile(m, path); }

// The shared object is a plain GenerationServices, so its SaveBackup still writes a data file;
// GenerateUnattended passes a subclass that writes none.
GenerationServices& GenerationServices::Null()
{
    static GenerationServices none;
    return none;
}

namespace {

constexpr const char* kSoundEnd = "eureka.wav";
constexpr const char* kSoundCannotPlace = "nopuedo.wav";

bool IsPlaced(const Session& s) { return s.cell != -1; }

// The smaller of LastSession and the table's last position, so that loops running up to it stay
// inside Sessions. An empty table gives at most -1 and those loops do not run.
int32_t LastSessionIndex(const Model& m)
{
    return std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
}

// The window closes by itself (modal result 2).
void CloseWindow(GenerationRun& run)
{
    // The flag is set before the window is told to close; RunGenerationHeadless reads it to leave
    // its loop.
    run.WindowClosed = 1;
    run.window->Close();
}

// The timetable as a fresh run found it: its sessions, grids and counters,
// the free texts of its cells, the sessions and texts chosen in it and the
// solution's flags. The preparation empties them before its checks, which
// may refuse the run; a refused run puts them back as they were.
class KeptTimetable {
public:
    // The copies are made at construction, so the object must exist before the first change that a
    // refusal has to undo. PutBack reads selection_ by position, in the order given here.
    explicit KeptTimetable(const Model& m)
        : solution_(m), cellTexts_(m.CellTexts), blockCounter_(m.BlockCounter),
          selection_{m.EditedSession, m.StoredSession, m.EditedCellText, m.StoredCellText},
          solutionExists_(m.SolutionExists), sessionsUpToDate_(m.SessionsUpToDate)
    {
    }

    void PutBack(Model& m) const
    {
        solution_.Restore(m);
        // Copies into the storage that is there, so CellTexts must hold at least as many entries
        // as when the copy was taken.
        std::copy(cellTexts_.begin(), cellTexts_.end(), m.CellTexts.begin());
        m.BlockCounter = blockCounter_;
        m.EditedSession = selection_[0];
        m.StoredSession = selection_[1];
        m.EditedCellText = selection_[2];
        m.StoredCellText = selection_[3];
        m.SolutionExists = solutionExists_;
        m.SessionsUpToDate = sessionsUpToDate_;
    }

private:
    SolutionSnapshot solution_;
    std::vector<CellText> cellTexts_;
    int32_t blockCounter_;
    std::array<int32_t, 4> selection_;
    uint8_t solutionExists_;
    uint8_t sessionsUpToDate_;
};

} // namespace

// ---- Entry and preparation ---------------------------------------------------------

void SeedGeneration(GenerationRun& run)
{
    // With a fixed seed the random sequence can be repeated; otherwise the choice of the seed is
    // left to SeedRandom.
    if (run.FixedSeed)
        SeedRandom(run.Random, *run.FixedSeed);
    else
        SeedRandom(run.Random);
}

void SeedGeneration(GenerationRun& run, uint64_t seed) { SeedRandom(run.Random, seed); }

// Both early returns, for no assignments and for data that CheckAllData objects to, come before
// the run's tables, seed and mode are touched. All of these must be set when RunGenerationWindow
// is called, since the presses made in that window depend on them.
void OpenGeneration(Model& m, GenerationRun& run, const std::string& mode)
{
    GenerationServices& services = *run.services;
    services.ReadAllTablesIntoModel(m);
    if (m.SubjectAssignmentCount < 1) {
        m.host->ShowMessage(MessageText(*m.host, "SNoHayAsig", "No hay asignaturas para colocar."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    if (services.CheckAllData(m))
        return;
    AllocateRunTables(m, run);
    ResetTeacherDayCache(run);
    services.WriteSubjectLines(m);
    SeedGeneration(run);
    run.GenerationMode = mode;
    // No ring has been tried yet; without this a ring remembered from an earlier run would count
    // as the last one tried.
    run.LastRingTried = -1;
    m.FullChecksPending = mode == kModePlaceAll ? 1 : 0;
    const bool preset = services.GenerationWizardOpen();
    run.incidences->Clear();
    services.EmptyIncidences();
    run.WindowClosed = 0;
    services.RunGenerationWindow(m, run, preset);
    // A solution frame that is open already is left alone, and none is opened over data with
    // errors.
    if (!m.DataErrors && !services.SolutionFrameOpen())
        services.OpenSolutionFrame();
    services.ShowIncidences(run);
}

// Empties the timetable, builds the sessions from the data again and drives the placing.
// AsignaClav, Numerar and Apila can each refuse, in that order, and each refusal goes through
// `refused` before anything else happens. A new step that may fail belongs before SessionsReset
// and needs the same call.
void StartNewGeneration(Model& m, GenerationRun& run)
{
    GenerationServices& services = *run.services;
    if (m.SolutionModified) {
        const int answer = m.host->ShowMessage(
            MessageText(*m.host, "SSolucActModif", "Solución actual han sido modificada. ¿Salvar?"),
            CaptionAdvertencia(*m.host), MessageButtons::YesNoCancel, MessageIcon::Warning);
        if (answer == IDCANCEL) {
            run.window->ShowRunning(false);
            return;
        }
        // Answering No goes on without saving; only Cancel leaves, and it does so before anything
        // has changed.
        if (answer == IDYES)
            services.SaveCurrentData(m);
    }
    // Taken after the question about saving and before SolutionExists is set to 1 below, so that
    // the kept flag is the one the user's timetable had.
    const KeptTimetable kept(m);
    auto refused = [&] {
        kept.PutBack(m);
        services.UpdateCaption();
    };
    run.Regenerating = 0;
    run.ReviewPass = 0;
    m.SolutionExists = 1;
    services.UpdateCaption();
    if (m.MediasHoras) {
        // A timetable in half hours gets these two contiguity levels whatever the run held before.
        run.Levels.contiguityHigh = 2;
        run.Levels.contiguityLow = 0;
    }
    m.DataChanged = 1;
    // The solution view hears that the sessions were emptied once the run
    // goes on: a refused run puts them back, and with them what the view
    // keeps by session (the sessions marked for a permutation).
    EmptySessions(m, 1);
    if (!AsignaClav(m)) {
        refused();
        // Nothing runs: the window offers Generar and Salir again rather
        // than the buttons of a run.
        run.window->ShowRunning(false);
        return;
    }
    m.DataChanged = 0;
    GenerationPreparation preparation(run, services.Checks());
    AssignmentOrder order;
    if (!Numerar(m, preparation, order)) {
        // The old timetable is back in the model before the window closes and the data frame
        // shows.
        refused();
        CloseWindow(run);
        services.ShowDataFrame();
        if (const int32_t warnings = services.Checks().StoppingWarnings(); warnings > 0) {
            // Nothing else tells that the list under the timetable is why
            // no timetable came.
            m.host->ShowMessage(
                FormattedMessage(*m.host, "SNoGeneradoAdvert",
                                 "No se ha hecho el horario por las advertencias de las comprobaciones (%d), que "
                                 "se listan bajo ADVERTENCIAS. Corríjalas, o conteste No a \"¿ HACER "
                                 "COMPROBACIONES ?\" para generar sin estas comprobaciones.",
                                 warnings),
                CaptionAdvertencia(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        }
        return;
    }
    if (!Apila(m, order)) {
        refused();
        CloseWindow(run);
        return;
    }
    m.solution->SessionsReset(m);
    m.SessionsUpToDate = 1;
    // PressGenerate set this index before the sessions were rebuilt, so it is read again from the
    // new table; the drivers walk downward from the top index.
    run.CurrentSessionIndex = m.LastSession;
    DrivePlaceAll(m, run);
    m.DataChanged = 1;
}

namespace {

// The sessions rebuilt from the data with the run's checks, the run's
// selections following them. 1 when rebuilt.
int RegenerateForRun(Model& m, GenerationRun& run, bool autoReorganize)
{
    // newOfOld receives, for each old session index, the index after the rebuild. When Regenerate
    // gives 0 the run's selections are left untouched.
    GenerationPreparation preparation(run, run.services->Checks());
    AssignmentOrder order;
    std::vector<int32_t> newOfOld;
    if (!Regenerate(m, preparation, order, autoReorganize, &newOfOld))
        return 0;
    // A rebuild can change session indices, so those the run holds are translated before anything
    // uses them again.
    RenumberRunSelections(m, run, newOfOld);
    return 1;
}

} // namespace

// Returns 0 when there is no solution, no assignment, a cancelled question or a failed rebuild,
// and PressGenerate then closes the window. Regenerating is set first and stays 1 in those cases
// too; ProgressBanner chooses its text by it.
int RegenerateSolution(Model& m, GenerationRun& run)
{
    run.Regenerating = 1;
    if (!m.SolutionExists) {
        m.host->ShowMessage(MessageText(*m.host, "SNoHaySoluc", "No hay solución en memoria."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        return 0;
    }
    if (m.SubjectAssignmentCount < 1) {
        m.host->ShowMessage(MessageText(*m.host, "SNoHayAsig", "No hay asignaturas para colocar."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return 0;
    }
    if (run.ModeIs(kModePlaceUnplaced) || run.ModeIs(kModePlaceAll)) {
        const bool textsInUse = std::any_of(m.CellTexts.begin(), m.CellTexts.end(),
                                            [](const CellText& t) { return t.cell != -1; });
        // The user is asked only when some record is in use; a record whose cell is -1 is free.
        if (textsInUse) {
            const int answer = m.host->ShowMessage(
                MessageText(*m.host, "SHayTextosLibres", "Esta solución contiene textos libres. ¿Conservarlos?"),
                CaptionAdvertencia(*m.host), MessageButtons::YesNoCancel, MessageIcon::Question);
            if (answer == IDCANCEL)
                return 0;
            if (answer == IDNO) {
                // Every record emptied: zero-filled, its cell free.
                for (CellText& t : m.CellTexts) {
                    t = CellText{};
                    t.teacher = t.group = t.room = 0;
                    t.cell = -1;
                }
            }
        }
    }
    // The automatic reorganisation is off while the run regenerates: the
    // reminder it adds to the message about lost sessions does not apply.
    return RegenerateForRun(m, run, false);
}

// The quiet counterpart of RegenerateSolution: it shows no message of its own, asks nothing and
// leaves Regenerating alone. A single unmet condition gives 0, the same answer as a rebuild that
// failed.
int RegenerateIfStale(Model& m, GenerationRun& run, bool autoReorganize)
{
    if (!autoReorganize || m.SessionsUpToDate || !m.SolutionExists || m.SubjectAssignmentCount < 1 || m.DataErrors
        || !m.ChecksEnabled)
        return 0;
    return RegenerateForRun(m, run, true);
}

void RenumberRunSelections(const Model& m, GenerationRun& run, const std::vector<int32_t>& newOfOld)
{
    // An index outside the map becomes -1. With newOfOld = {0, -1, 1}, old session 2 becomes 1,
    // while 1, 3 and -1 all become -1.
    auto renumber = [&](int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < newOfOld.size() ? newOfOld[static_cast<size_t>(i)] : -1;
    };
    run.RunStoredSession = renumber(run.RunStoredSession);
    run.RunEditedSession = renumber(run.RunEditedSession);
    // The list names each ring by its first piece; a ring the changes took
    // away leaves the list.
    size_t kept = 0;
    // The first -1 ends the list. Survivors are written back into the same array; `kept` cannot
    // pass the entry being read, so no unread entry is overwritten. If the second of three rings
    // is gone, the third moves into its place and the fill below sets the rest to -1.
    for (int32_t entry : run.DisplacedSessions) {
        if (entry == -1)
            break;
        const int32_t n = RingStartMember(m, renumber(entry));
        if (n >= 0)
            run.DisplacedSessions[kept++] = n;
    }
    std::fill(run.DisplacedSessions.begin() + static_cast<std::ptrdiff_t>(kept), run.DisplacedSessions.end(), -1);
}

// ---- The window's side ---------------------------------------------------------------

void GenerationWindowCreated(Model& m, GenerationRun& run)
{
    // Brings the run to its starting state. StopRequest 0 makes the next press a fresh start, and
    // a PauseStamp of 0 means that no pause is pending. The run's stored and edited sessions begin
    // as copies of the model's, and RenumberRunSelections later moves the run's copies only.
    run.Conditions.Forget();
    for (RunLabel label : {RunLabel::Banner, RunLabel::Memory, RunLabel::Total, RunLabel::Current,
                           RunLabel::Unplaced, RunLabel::Combinations})
        run.window->ShowLabel(label, "");
    run.window->ShowRunning(false);
    run.StopRequest = 0;
    run.SearchMemory = 0;
    run.ReviewPass = 0;
    run.RunFinished = 0;
    run.WindowClosed = 0;
    run.PauseStamp = 0;
    run.CurrentSessionIndex = run.ResumeIndex = m.LastSession;
    run.RunStoredSession = m.StoredSession;
    run.RunEditedSession = m.EditedSession;
    run.window->ShowSettings(m, run);
    run.window->ShowMemoryUse(run);
}

void GenerationWindowClosed(Model& m, GenerationRun& run)
{
    // What was cached is dropped before the conditions are read again, so that nothing kept under
    // the earlier ones outlives the window.
    run.Conditions.Forget();
    run.window->ReadConditions(m, run);
    run.window->StopSessionClock();
    m.DataChanged = 1;
}

// With StopRequest 0, a place-all run goes to StartNewGeneration and the other modes regenerate
// the sessions before their driver starts. With another value the driver goes on at ResumeIndex
// over the session table as it stands. Whoever ends a pause therefore sets StopRequest to 1 before
// calling here; a 0 would start the generation over.
void PressGenerate(Model& m, GenerationRun& run)
{
    // Until the handler returns nothing edits a line or a resource, and only
    // the search marks sessions moved: the condition grids are kept and the
    // moved marks followed from ring to ring. A pause or the end lets go of
    // the marks; the grids are read afresh when the run starts anew (the
    // session table is made again).
    if (run.StopRequest == 0)
        run.Conditions.Forget();
    run.Conditions.Arm(!run.ReferenceSearch);
    run.Search.tidy = false;
    run.Search.marksKept = !run.ReferenceSearch;
    // The letting go sits in a destructor because the function returns from several places; each
    // of them has to disarm the conditions and drop the marks.
    struct LetGo {
        GenerationRun& run;
        ~LetGo()
        {
            run.Conditions.Arm(false);
            run.Search.tidy = false;
            run.Search.marksKept = false;
        }
    } letGo{run};
    // The grids may have been edited since the last run or pause.
    run.Search.roomsTidy = false;
    // With the stamp at 0 the timer cannot press again while this press is at work. Clearing
    // UserStopped lets the timer end later pauses, which it does not do after a stop by the user.
    run.PauseStamp = 0;
    run.UserStopped = 0;
    run.window->ShowRunning(true);
    // This is where a resumed run goes on; a fresh start replaces the index with the top of the
    // table just below.
    run.CurrentSessionIndex = run.ResumeIndex;
    run.window->RepaintMiniMap();
    if (run.StopRequest == 0) {
        run.CurrentSessionIndex = m.LastSession;
        if (run.ModeIs(kModePlaceAll)) {
            StartNewGeneration(m, run);
            return;
        }
        if (!RegenerateSolution(m, run)) {
            CloseWindow(run);
            return;
        }
        // The regeneration may have changed the session table.
        run.CurrentSessionIndex = m.LastSession;
    } else if (run.ModeIs(kModePlaceAll)) {
        DrivePlaceAll(m, run);
        return;
    }
    RunModeDriver(m, run);
}

void PressStop(GenerationRun& run) { StopRun(run); }

void PressSkip(GenerationRun& run)
{
    // The 2 tells a skip from the 1 that a failed ring or an elapsed pause sets.
    run.window->ShowRunning(false);
    run.StopRequest = 2;
}

void PressLeave(GenerationRun& run) { LeaveRun(run); }

// In seconds. PlacingMode 0 waits 1 second whatever the setting; otherwise 90 gives 59 and -5
// gives 0, and a length of 0 makes the pause due at the next tick.
int PauseLength(const GenerationRun& run)
{
    if (run.PlacingMode == 0)
        return 1;
    return std::clamp(run.PauseSeconds, 0, 59);
}

// Does two separate things: it skips a ring that has used up its time, and it tells whether a
// pause has elapsed. Only the second gives true, and the caller must then press Generate, since
// the stamp is already cleared and no later tick would report that pause again.
bool GenerationTimerDue(GenerationRun& run)
{
    const int pause = PauseLength(run);
    // A limit of 0 or less means none. With a limit of 2 minutes the skip comes once the session
    // clock reads 120 seconds.
    if (run.MaxMinutesPerSession > 0 && run.window->SessionSeconds() >= run.MaxMinutesPerSession * 60.0)
        PressSkip(run);
    if (run.UserStopped == 0 && run.PauseStamp != 0 && run.window->TotalSeconds() - run.PauseStamp >= pause) {
        run.PauseStamp = 0;
        // Makes the press that follows a resume instead of a new start.
        run.StopRequest = 1;
        return true;
    }
    return false;
}

void GenerationTimerTick(Model& m, GenerationRun& run)
{
    if (GenerationTimerDue(run))
        PressGenerate(m, run);
}

// ---- Progress and end --------------------------------------------------------------

int32_t CountUnplacedSessions(const Model& m, int32_t above)
{
    int32_t n = 0;
    // Counting begins just above `above`: 4 starts at session 5. The lower bound of 0 takes care
    // of -111, the index of an aborted search, which then counts the whole table.
    for (int32_t i = std::max(above + 1, 0); i <= LastSessionIndex(m); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (IsRealMember(s) && !IsPlaced(s))
            ++n;
    }
    return n;
}

namespace {

// The sessions to place: the real ones of 0..LastSession (the fillers of a
// connection's rings are none).
int32_t RealSessionCount(const Model& m)
{
    int32_t n = 0;
    for (int32_t i = 0; i <= LastSessionIndex(m); ++i)
        n += IsRealMember(m.Sessions[static_cast<size_t>(i)]) ? 1 : 0;
    return n;
}

} // namespace

std::string ProgressBanner(const Model& m, const GenerationRun& run, int32_t ring)
{
    Host& host = *m.host;
    std::string banner;
    // A review pass outranks the regeneration: while both are set the banner names the review.
    if (run.ReviewPass == 1)
        banner = MessageText(host, "SRepasando1", "*\\n * *   R E P A S A N D O   1  * *\\n");
    else if (run.ReviewPass == 2)
        banner = MessageText(host, "SRepasando2", "*\\n * *   R E P A S A N D O   2  * *\\n");
    else if (run.Regenerating == 1)
        banner = MessageText(host, "SRegenerando", "*\\n * *   R E G E N E R A N D O   * *\\n");
    else
        banner = MessageText(host, "Sgenerando", "*\\n * *     G E N E R A N D O     * *\\n");
    return banner + "* " + DescribeSession(m, ring) + "  *\n*";
}

void ShowGenerationProgress(const Model& m, const GenerationRun& run, int32_t ring)
{
    GenerationWindow& w = *run.window;
    // "SESIONES: Total": how many sessions there are to place, so that the
    // figure and "Sin colocar" count the same things (LastSession is the
    // index of the last one, one below a count).
    w.ShowLabel(RunLabel::Total, std::to_string(RealSessionCount(m)));
    // Indices begin at 0 and the figure shown at 1, so ring 7 reads 8; an aborted search's -111
    // reads 1.
    w.ShowLabel(RunLabel::Current, std::to_string(ring == -111 ? 1 : ring + 1));
    w.ShowLabel(RunLabel::Combinations, "0");
    // In a place-all run the walk has not reached the sessions below the
    // ring yet: they count as unplaced (none for an aborted search's -111).
    const int32_t unplaced = run.ModeIs(kModePlaceAll) ? std::max(ring, 0) + CountUnplacedSessions(m, ring)
                                                       : CountUnplacedSessions(m);
    // In a place-all run with ring 10 and 3 unplaced real sessions above it the figure is 10 + 3 =
    // 13. The other modes count the unplaced real sessions of the whole table.
    w.ShowLabel(RunLabel::Unplaced, std::to_string(unplaced));
    w.ShowLabel(RunLabel::Banner, ProgressBanner(m, run, ring));
}

// Begins the pause after a ring that found no place: the stamp set here is what GenerationTimerDue
// measures from. A review pass gets the sound and nothing more, so it does not pause. A negative
// index, such as that of an aborted search, reports nothing.
void ReportCannotPlace(Model& m, GenerationRun& run, int32_t ring)
{
    if (ring < 0)
        return;
    run.window->PlaySound(kSoundCannotPlace);
    if (run.ReviewPass != 0)
        return;
    run.PauseStamp = run.window->TotalSeconds();
    // A stamp of 0 means no pause: a clock that reads 0 still pauses.
    if (run.PauseStamp == 0)
        run.PauseStamp = 1e-9;
    Host& host = *m.host;
    const std::string head = run.PlacingMode == 0
                                 ? MessageText(host, "SNoPuedoMover", "*\\n* NO PUEDO MOVER *\\n* ")
                                 : MessageText(host, "SNoPuedoColoc", "*\\n* NO PUEDO COLOCAR *\\n* ");
    run.window->ShowLabel(RunLabel::Banner, head + " " + DescribeSession(m, ring) + " *\n*");
    run.window->ShowRunning(false);
}

std::string BackupPath(GenerationRun& run)
{
    std::error_code ec;
    // This overload reports failure through `ec` instead of throwing; the path then falls back to
    // the relative current directory.
    std::filesystem::path dir = std::filesystem::current_path(ec);
    if (ec)
        dir = ".";
    return (dir / (run.services->BackupName() + ".DAT")).string();
}

// Closes the run: RunFinished ends the headless loop, and the cleared PauseStamp keeps the timer
// from pressing Generate once more.
void FinishGeneration(Model& m, GenerationRun& run)
{
    run.window->PlaySound(kSoundEnd);
    run.window->PlaySound(kSoundEnd);
    run.window->ShowLabel(RunLabel::Current, "0");
    run.window->ShowLabel(RunLabel::Memory, "1048576");
    int32_t unplaced = 0;
    for (int32_t i = 0; i <= LastSessionIndex(m); ++i) {
        Session& s = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s) || IsPlaced(s))
            continue;
        ++unplaced;
        // An unplaced session whose room or teacher is left open loses the tentative choice a
        // search made for it. Placed sessions keep theirs, because the grids hold them under it.
        if (s.room == kSeveral)
            s.chosenRoom = kNone;
        if (s.teacher == kSeveral)
            s.chosenTeacher = kNone;
    }
    run.window->ShowLabel(RunLabel::Unplaced, std::to_string(unplaced));
    run.window->ShowLabel(RunLabel::Banner, " \n* * *   F I N   * * * ");
    run.PauseStamp = 0;
    m.SolutionExists = 1;
    m.SolutionModified = 1;
    run.RunFinished = 1;
    // The backup comes after the loop above, so the model it is given no longer carries choices
    // for unplaced sessions.
    run.services->SaveBackup(m, BackupPath(run));
    run.window->ShowFinishedButtons();
}

// ---- The mini-map ----------------------------------------------------------------------

MiniMapLayout ComputeMiniMapLayout(const Model& m, int groupsListed)
{
    // Five days of six periods give 30 columns, or 60 in half hours. The size is capped by the
    // fixed area, and half of what is left over on each axis centres the map; a map that fills the
    // area gets a margin of 0.
    MiniMapLayout l;
    l.columns = std::max(0, m.Days * m.Periods * (m.MediasHoras ? 2 : 1));
    l.rows = std::max(0, groupsListed);
    l.width = std::min(l.columns * kMiniMapCell, kMiniMapWidth);
    l.height = std::min(l.rows * kMiniMapCell, kMiniMapHeight);
    l.left = (kMiniMapWidth - l.width) / 2;
    l.top = (kMiniMapHeight - l.height) / 2;
    return l;
}

int32_t MiniMapCellColour(const Model& m, int32_t group, int column)
{
    // The grids are addressed in half-hour slots in either case. Without half hours column 3 reads
    // slot 6, the first half of its period; with them it reads slot 3.
    const int halfSlot = m.MediasHoras ? column : column * 2;
    if (group < 0 || group >= m.Groups.Limit() || !m.Groups.Allocated() || halfSlot < 0 || halfSlot >= GridCells)
        return kMiniMapBackground;
    // The second grid, index 1, is asked only when the first holds no session in that slot, so a
    // slot filled in both takes its colour from the first.
    int32_t session = m.Groups.Occ(static_cast<size_t>(group), 0, halfSlot);
    if (session < 0)
        session = m.Groups.Occ(static_cast<size_t>(group), 1, halfSlot);
    if (session < 0 || session >= static_cast<int32_t>(m.Sessions.size()))
        return kMiniMapBackground;
    const int32_t subject = m.Sessions[static_cast<size_t>(session)].subjectName;
    // A session without a subject name has an answer of its own, different from the background, so
    // this test has to stay ahead of the range check.
    if (subject == kNone)
        return kKeepBrush;
    if (subject < 0 || subject >= static_cast<int32_t>(m.SubjectNames.size()))
        return kMiniMapBackground;
    return m.SubjectNames[static_cast<size_t>(subject)].COLORFONDO;
}

// ---- Without a window ----------------------------------------------------------------

int GenerateUnattended(Model& m, uint64_t seed)
{
    // Declared before `run`, so that it outlives the run pointing to it. With it the run leaves no
    // backup file on the disk.
    class NoBackups : public GenerationServices {
    public:
        int SaveBackup(Model&, const std::string&) override { return 1; }
    } services;
    GenerationRun run;
    run.services = &services;
    run.PauseSeconds = 0;
    SeedGeneration(run, seed);
    Host* host = m.host;
    // For the length of the run messages and questions go to the null host; the caller's host is
    // put back before the result is returned.
    m.host = &Host::Null();
    const int done = RunGenerationHeadless(m, run, kModePlaceAll, false);
    m.host = host;
    return done;
}

// Plays the window's part without one: it creates, presses and presses again after each pause
// until the run is finished, closed or stopped. Without waitPauses a pause ends at once. The
// result is RunFinished, so 0 means that the run ended earlier.
int RunGenerationHeadless(Model& m, GenerationRun& run, const std::string& mode, bool waitPauses)
{
    // Without a window of its own the run gets one that reads the conditions
    // as the generation window does.
    std::unique_ptr<HeadlessWindow> own;
    GenerationWindow* const given = run.window;
    if (run.window == &GenerationWindow::Null()) {
        own = std::make_unique<HeadlessWindow>(m, run);
        run.window = own.get();
    }
    // Declared after `own` and therefore destroyed before it: run.window points to the caller's
    // window again by the time the temporary one is deleted.
    struct GiveBack {
        GenerationRun& run;
        GenerationWindow* window;
        ~GiveBack() { run.window = window; }
    } giveBack{run, given};

    // An empty RoomChoiceTable stands for tables not allocated yet; a run that is used again keeps
    // the ones it has.
    if (run.RoomChoiceTable.empty())
        AllocateRunTables(m, run);
    ResetTeacherDayCache(run);
    run.GenerationMode = mode;
    run.LastRingTried = -1;
    m.FullChecksPending = mode == kModePlaceAll ? 1 : 0;
    GenerationWindowCreated(m, run);
    PressGenerate(m, run);
    // A press that returns with PauseStamp at 0 has left no pause behind, so nothing is there to
    // resume and the loop ends.
    while (!run.RunFinished && !run.WindowClosed && !run.UserStopped && run.PauseStamp != 0) {
        if (!waitPauses) {
            // What the timer does once the pause has elapsed.
            run.PauseStamp = 0;
            run.StopRequest = 1;
            PressGenerate(m, run);
            continue;
        }
        const double waited = run.window->TotalSeconds() - run.PauseStamp;
        // The wait is cut into slices of one second at most, with a tick after each: 2.5 seconds
        // left means sleeps of about 1, 1 and 0.5. The last tick finds the pause elapsed and
        // presses Generate.
        const double left = PauseLength(run) - waited;
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 1.0)));
        GenerationTimerTick(m, run);
    }
    return run.RunFinished;
}

// lastTick_ copies start_, so start_ must be declared ahead of it in the class: members are
// initialised in the order of their declaration. The first tick can therefore come one second
// after construction.
HeadlessWindow::HeadlessWindow(Model& m, GenerationRun& run)
    : m_(m), run_(run), start_(Now()), lastTick_(start_), defaultWeights_(DefaultWeightsRows())
{
    controls_ = ControlsFromRun(m, run);
}

void HeadlessWindow::ShowSettings(const Model& m, const GenerationRun& run) { controls_ = ControlsFromRun(m, run); }

void HeadlessWindow::ReadConditions(Model& m, GenerationRun& run)
{
    // The controls were filled from the run itself, so its own settings come back; the default
    // weights serve when none were supplied.
    ReadGenerationConditions(m, run, controls_, weights_ ? weights_ : &defaultWeights_);
}

double HeadlessWindow::Now()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so pauses and limits keep
    // their length.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Doubles as the timer, passing on at most one tick a second. A tick may press Generate, and the
// run started by it may call here again; `ticking_` keeps that inner call from ticking, so presses
// do not nest through this path.
void HeadlessWindow::ShowMemoryUse(const GenerationRun&)
{
    const double now = Now();
    if (now - lastTick_ < 1.0 || ticking_)
        return;
    lastTick_ = now;
    ticking_ = true;
    GenerationTimerTick(m_, run_);
    ticking_ = false;
}

void HeadlessWindow::StartSessionClock() { sessionStart_ = Now(); }

// A negative start marks a stopped clock. SessionSeconds then reads 0, so the limit of minutes per
// session cannot skip anything between two rings.
void HeadlessWindow::StopSessionClock() { sessionStart_ = -1; }

double HeadlessWindow::TotalSeconds() { return Now() - start_; }

double HeadlessWindow::SessionSeconds() { return sessionStart_ < 0 ? 0.0 : Now() - sessionStart_; }

} // namespace zw
