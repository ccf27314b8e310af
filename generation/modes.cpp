#include "generation/modes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "generation/feasibility.h"
#include "generation/ring_placement.h"
#include "generation/rings.h"
#include "generation/run.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/rules.h"

namespace zw {

namespace {

Session& S(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

bool Placed(const Model& m, int32_t i) { return IsSessionIndex(m, i) && m.Sessions[static_cast<size_t>(i)].cell != -1; }

bool IsFiller(const Model& m, int32_t i) { return !IsRealMember(m.Sessions[static_cast<size_t>(i)]); }

// Passes the fillers below and at c; false when the walk fell below 0.
bool SkipFillers(const Model& m, int32_t& c)
{
    c = std::min(c, m.LastSession);
    while (c >= 0 && IsFiller(m, c))
        --c;
    return c >= 0;
}

// The list names each ring by its first piece; the walk meets a ring at its
// top member.
bool InDisplacedList(const Model& m, const GenerationRun& run, int32_t c)
{
    for (int32_t s : run.DisplacedSessions) {
        if (s == -1)
            return false;
        if (s == c || SameRing(m, s, c))
            return true;
    }
    return false;
}

bool LineMarked(const Model& m, int32_t c)
{
    const int32_t a = m.Sessions[static_cast<size_t>(c)].assignment;
    return a >= 0 && a < m.SubjectAssignmentCount && m.SubjectAssignments[static_cast<size_t>(a)].MARCA != 0;
}

// After a walk tried the ring at the current session: follows the run
// control and moves the current session on to the next ring. False when the
// walk must return to the driver. `review`: a failure or a skip during a
// review pass only moves on. `resumeFollows`: a stop or a skip also moves the
// resume index along (the moving walks).
bool FollowRunControl(Model& m, GenerationRun& run, bool review, bool resumeFollows)
{
    int32_t& c = run.CurrentSessionIndex;
    if (review) {
        if (run.UserStopped == 1) {
            run.UserStopped = 0;
            return false;
        }
        c = PrevRingStart(m, run.ResumeIndex);
        run.StopRequest = 0;
        return true;
    }
    if (run.StopRequest == 1) {
        ReportCannotPlace(m, run, run.LastRingTried);
        c = PrevRingStart(m, run.LastRingTried);
        if (resumeFollows)
            run.ResumeIndex = c;
        return false;
    }
    if (run.StopRequest == 2 && c > 0) {
        c = PrevRingStart(m, c);
        if (resumeFollows)
            run.ResumeIndex = c;
        run.StopRequest = 0;
        return true;
    }
    if (run.StopRequest == 3) {
        c = PrevRingStart(m, run.LastRingTried);
        return false;
    }
    c = PrevRingStart(m, c);
    return true;
}

enum class PlaceKind { All, Unplaced, Marked, Displaced };

// The Poner walk. Returns true when the walk ended (c below 0), false when
// the run control made the driver return.
bool PlaceWalk(Model& m, GenerationRun& run, PlaceKind kind)
{
    run.PlacingMode = 1;
    run.StopRequest = 0;
    int32_t& c = run.CurrentSessionIndex;
    while (c >= 0) {
        if (!SkipFillers(m, c))
            break;
        run.ResumeIndex = c;
        if (kind == PlaceKind::Displaced) {
            // Placed sessions are passed one index at a time; a placed ring
            // is never handed to the placement again.
            if (Placed(m, c)) {
                --c;
                continue;
            }
            if (!InDisplacedList(m, run, c)) {
                c = PrevRingStart(m, c);
                continue;
            }
        } else {
            if ((S(m, c).flags & kFixed) || Placed(m, c)) {
                c = PrevRingStart(m, c);
                continue;
            }
            if (kind == PlaceKind::Marked && !LineMarked(m, c)) {
                --c;
                continue;
            }
        }
        // A ring that could not be placed is not tried again at once.
        if (run.LastRingTried >= 0 && RingsMatch(m, run, run.LastRingTried, c) && !Placed(m, run.LastRingTried)) {
            c = PrevRingStart(m, c);
            continue;
        }
        run.LastRingTried = c;
        run.window->ShowProgress(m, run, c);
        PlaceSessionRing(m, run, c, -1);

        const bool review = (kind == PlaceKind::Unplaced || kind == PlaceKind::Marked) && run.ReviewPass != 0;
        if (!FollowRunControl(m, run, review, false))
            return false;
    }
    return true;
}

// Whether a placed session meets every condition at its place (the test of
// "MoverNoCondic" without the advanced generation).
bool MeetsConditions(Model& m, GenerationRun& run, int32_t c, int32_t origin)
{
    const ConditionLevels& L = run.Levels;
    return CheckWeighting(m, run, c, origin, L.weightingHigh) != 0
           && CheckDistributionAtCell(m, S(m, c), origin, L.alternationLow) >= L.alternationLow
           && CheckContiguity(m, run, c, origin, 100) != 0 && CheckPreferences(m, run, c, origin, L.preferencesHigh) != 0
           && CheckMinSessionsPerTeacher(m, run, -1, c, origin, L.minSessionsPerTeacher) != 0;
}

// Takes the ring of c out and looks for another place; puts it back at its
// origin, with its chosen room and teacher, when none is found.
// The ring keeps the user's flags (fixed, marked) wherever it ends up.
void MoveRing(Model& m, GenerationRun& run, int32_t c)
{
    const int32_t origin = RingOriginCell(m, c);
    WalkRing(m, c, [&](int32_t k) {
        Session& s = S(m, k);
        s.savedRoom = s.chosenRoom;
        s.savedTeacher = s.chosenTeacher;
        return true;
    });
    std::vector<std::pair<int32_t, uint8_t>> flags;
    WalkRing(m, c, [&](int32_t k) {
        flags.emplace_back(k, static_cast<uint8_t>(S(m, k).flags & (kFixed | kMarked)));
        return true;
    });
    UnplaceRing(m, c);
    run.window->RepaintMiniMap();
    PlaceSessionRing(m, run, c, origin);
    if (!Placed(m, c)) {
        WalkRing(m, c, [&](int32_t k) {
            Session& s = S(m, k);
            s.chosenRoom = s.savedRoom;
            s.chosenTeacher = s.savedTeacher;
            return true;
        });
        PlaceRing(m, c, origin);
        run.window->RepaintMiniMap();
    }
    for (const auto& [k, f] : flags) {
        Session& s = S(m, k);
        if (IsRealMember(s))
            s.flags = static_cast<uint8_t>((s.flags & ~(kFixed | kMarked)) | f);
    }
}

enum class MoveKind { Unconditioned, Marked };

bool MoveWalk(Model& m, GenerationRun& run, MoveKind kind)
{
    run.PlacingMode = 0;
    run.StopRequest = 0;
    int32_t& c = run.CurrentSessionIndex;
    while (c >= 0) {
        if (!SkipFillers(m, c))
            break;
        run.ResumeIndex = c;
        if (!Placed(m, c)) {
            --c;
            continue;
        }
        if (kind == MoveKind::Unconditioned) {
            const int32_t origin = RingOriginCell(m, c);
            if ((S(m, c).flags & kFixed) || OnObligatoryCell(m, c, origin)
                || (run.AdvancedGeneration == 0 && MeetsConditions(m, run, c, origin))) {
                --c;
                continue;
            }
        } else if (!(S(m, c).flags & kMarked)) {
            --c;
            continue;
        }
        run.LastRingTried = c;
        run.window->ShowProgress(m, run, c);
        MoveRing(m, run, c);

        if (!FollowRunControl(m, run, kind == MoveKind::Unconditioned && run.ReviewPass != 0, true))
            return false;
    }
    return true;
}

void EditedMessage(Model& m, const char* key, const char* text)
{
    m.host->ShowMessage(MessageText(*m.host, key, text), CaptionAtencion(*m.host), MessageButtons::Ok,
                        MessageIcon::Warning);
}

// Whether s is a session of the timetable; says so and stops the run when not.
bool EditedSessionExists(Model& m, GenerationRun& run, int32_t s)
{
    if (IsSessionIndex(m, s) && s <= m.LastSession)
        return true;
    EditedMessage(m, "SNoSesEdit", "No hay sesión editada");
    StopRun(run);
    return false;
}

// Ends a run on the edited session s once its ring was tried.
void EndEditedRun(Model& m, GenerationRun& run, int32_t s)
{
    if (run.StopRequest == 1) {
        run.UserStopped = 1;
        ReportCannotPlace(m, run, s);
    } else {
        FinishGeneration(m, run);
    }
}

} // namespace

int32_t RingOriginCell(const Model& m, int32_t session)
{
    if (!Placed(m, session))
        return -1;
    const Session& s = m.Sessions[static_cast<size_t>(session)];
    return s.cell - (s.ringOffset + s.piece) * m.Unit();
}

void DrivePlaceAll(Model& m, GenerationRun& run)
{
    if (!PlaceWalk(m, run, PlaceKind::All))
        return;
    RunReviewPasses(m, run);
    FinishGeneration(m, run);
}

void DrivePlaceUnplaced(Model& m, GenerationRun& run)
{
    if (PlaceWalk(m, run, PlaceKind::Unplaced) && run.ReviewPass == 0)
        FinishGeneration(m, run);
}

void DrivePlaceMarked(Model& m, GenerationRun& run)
{
    if (PlaceWalk(m, run, PlaceKind::Marked) && run.ReviewPass == 0)
        FinishGeneration(m, run);
}

void DrivePlaceDisplaced(Model& m, GenerationRun& run)
{
    if (run.DisplacedSessions[0] == -1 || run.DisplacedSessions[0] == run.CurrentSessionIndex)
        return;
    if (PlaceWalk(m, run, PlaceKind::Displaced))
        FinishGeneration(m, run);
}

void DriveMoveUnconditioned(Model& m, GenerationRun& run)
{
    if (MoveWalk(m, run, MoveKind::Unconditioned) && run.ReviewPass == 0)
        FinishGeneration(m, run);
}

void DriveMoveMarked(Model& m, GenerationRun& run)
{
    if (MoveWalk(m, run, MoveKind::Marked))
        FinishGeneration(m, run);
}

void PlaceEditedSession(Model& m, GenerationRun& run, int32_t s)
{
    run.PlacingMode = 1;
    if (!EditedSessionExists(m, run, s))
        return;
    if (Placed(m, s)) {
        const int32_t line = S(m, s).assignment;
        for (int32_t k = 0; k <= m.LastSession; ++k) {
            if (IsRealMember(S(m, k)) && S(m, k).assignment == line && !Placed(m, k)) {
                s = k;
                break;
            }
        }
    }
    if (Placed(m, s)) {
        EditedMessage(m, "SSesEditColoc", "La sesión editada ya está colocada");
        StopRun(run);
        return;
    }
    run.window->ShowProgress(m, run, s);
    PlaceSessionRing(m, run, s, -1);
    EndEditedRun(m, run, s);
}

void MoveEditedSession(Model& m, GenerationRun& run, int32_t s)
{
    run.PlacingMode = 0;
    if (!EditedSessionExists(m, run, s))
        return;
    if (!Placed(m, s)) {
        EditedMessage(m, "SSesEditnoColoc", "La sesión editada no está colocada");
        StopRun(run);
        return;
    }
    run.window->ShowProgress(m, run, s);
    MoveRing(m, run, s);
    EndEditedRun(m, run, s);
}

void RunReviewPasses(Model& m, GenerationRun& run)
{
    if (CountUnplacedSessions(m) > m.LastSession / 10)
        return;

    run.window->ShowReviewButtons();
    run.CurrentSessionIndex = m.LastSession;
    run.ReviewPass = 1;
    run.SearchPower = 1;
    DrivePlaceUnplaced(m, run);
    run.ReviewPass = 0;

    run.window->ShowReviewButtons();
    run.SearchPower = 1;
    const int8_t contiguityHigh = run.Levels.contiguityHigh, contiguityLow = run.Levels.contiguityLow;
    const int32_t advanced = run.AdvancedGeneration;
    const std::string mode = run.GenerationMode;
    run.CurrentSessionIndex = m.LastSession;
    run.ReviewPass = 2;
    run.GenerationMode = kModeMoveUnconditioned;
    DriveMoveUnconditioned(m, run);
    run.ReviewPass = 0;
    run.GenerationMode = mode;
    run.Levels.contiguityHigh = contiguityHigh;
    run.Levels.contiguityLow = contiguityLow;
    run.AdvancedGeneration = advanced;
}

void RunModeDriver(Model& m, GenerationRun& run)
{
    if (run.ModeIs(kModePlaceAll))
        DrivePlaceAll(m, run);
    else if (run.ModeIs(kModePlaceUnplaced))
        DrivePlaceUnplaced(m, run);
    else if (run.ModeIs(kModePlaceMarked))
        DrivePlaceMarked(m, run);
    else if (run.ModeIs(kModePlaceEdited))
        PlaceEditedSession(m, run, run.RunStoredSession);
    else if (run.ModeIs(kModePlaceDisplaced))
        DrivePlaceDisplaced(m, run);
    else if (run.ModeIs(kModeMoveUnconditioned))
        DriveMoveUnconditioned(m, run);
    else if (run.ModeIs(kModeMoveMarked))
        DriveMoveMarked(m, run);
    else if (run.ModeIs(kModeMoveEdited))
        MoveEditedSession(m, run, run.RunEditedSession);
}

} // namespace zw
