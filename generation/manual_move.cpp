/*
 * Examines a manual move before it is made and records the outcome without changing a session's
 * cell itself. The entry function builds a short-lived checker, which takes either the held free
 * text or the held session. Findings become message lines plus a blocked or warned flag, while
 * planned moves are appended to the log as member, new cell and old cell, with -1 for no cell. For
 * a session, the solution view's check receives the displaced list, and that list is read only
 * after the members have passed. A blocking finding therefore ends the check before the displaced
 * rings are listed.
 */
#include "generation/manual_move.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "generation/describe.h"
#include "model/distribution.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/rules.h"
#include "model/solution_services.h"
#include "model/text.h"

namespace zw {

namespace {

// Gives an empty string for an index that is not real or has no record, so messages can be built
// without testing first.
std::string Abrev(const ResourceTable& t, int32_t i)
{
    const Resource* r = IsRealIndex(i) ? t.At(i) : nullptr;
    return r ? std::string(TextOf(r->ABREV)) : std::string();
}

std::string SubjectAbrev(const Model& m, int32_t subject)
{
    if (subject < 0 || subject >= static_cast<int32_t>(m.SubjectNames.size()))
        return {};
    return std::string(TextOf(m.SubjectNames[static_cast<size_t>(subject)].ABREV));
}

// A distribution code as one line: its line breaks become "-".
std::string PreferenceText(const DistributionCode& code)
{
    std::string text = DistributionCodeToText(code);
    for (char& c : text) {
        // The cast matters: where char is signed, bytes above 127 (accented letters) would be
        // negative and become dashes too. Each control byte is replaced singly, so a CR LF pair
        // gives "--".
        if (static_cast<unsigned char>(c) < 32)
            c = '-';
    }
    return text;
}

std::string HalfHourText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%1.1f", value);
    return buffer;
}

// State of one check, built anew for each call so that `stop_` starts false. It holds references
// to the caller's flags, so results are visible there as soon as they are set. `m.host` is
// dereferenced on construction and must not be null.
class Check {
public:
    Check(Model& m, ChangesState& state, CombinationRecord& log, int target, int& blocked, int& warned,
          int32_t* displaced)
        : m_(m), host_(*m.host), state_(state), log_(log), target_(target), blocked_(blocked), warned_(warned),
          displaced_(displaced)
    {
    }

    void Run()
    {
        // Only `MoveBlocked` is reset here. The later steps copy `blocked_` into it, so a 1 left
        // in the caller's `blocked` would carry over into this move.
        state_.MoveBlocked = 0;
        // The free text counts only when no session is held; a held session takes precedence over
        // it.
        if (m_.CurrentSession == -1 && m_.HeldCellText.cell != -1) {
            FreeText();
            return;
        }
        if (!IsSessionIndex(m_, m_.CurrentSession)) {
            Block("SSesDesc", "Sesión desconocida.");
            state_.MoveBlocked = 1;
            return;
        }
        // Both refusals come before anything is appended to the move log, so a refused session
        // leaves the log as it was.
        if (m_.Sessions[static_cast<size_t>(m_.CurrentSession)].cell != -1) {
            Block("SSesColoc", "Sesión ya colocada.");
            state_.MoveBlocked = 1;
            return;
        }
        HeldSession();
    }

private:
    void Line(const std::string& text) { state_.messages.Add(text); }
    // Sets `stop_` but does not leave the caller. `Member` goes on through its other blocking
    // tests, so several reasons can be listed before the check ends.
    void Block(std::string_view key, std::string_view text)
    {
        blocked_ = 1;
        stop_ = true;
        Line(MessageText(host_, key, text));
    }
    void Warn(const std::string& text)
    {
        warned_ = 1;
        Line(text);
    }

    // ---- A free text ------------------------------------------------------------
    void FreeText()
    {
        const CellText& held = m_.HeldCellText;
        struct Finding {
            const char* key;
            const char* text;
            std::string name;
        };
        const int c = m_.solution->CheckCellTextPreferences(m_, target_);
        // The order is the lookup key: code -1 picks the first entry and -6 the last. For example
        // -4 gives index 4 - 1 = 3, the group's undesired cell.
        const Finding findings[] = {
            {"SCeldaProhibGrupo", "Celda prohibida para el grupo", Abrev(m_.Groups, held.group)},
            {"SCeldaProhibProfe", "Celda prohibida para el profesor ", Abrev(m_.Teachers, held.teacher)},
            {"SCeldaProhibAula", "Celda prohibida para el aula ", Abrev(m_.Rooms, held.room)},
            {"SCeldaNoDeseGrupo", "Celda no deseada por el grupo", Abrev(m_.Groups, held.group)},
            {"SCeldaNoDeseProfe", "Celda no deseada por el profesor", Abrev(m_.Teachers, held.teacher)},
            {"SCeldaNoDeseAula", "Celda no deseada para el aula", Abrev(m_.Rooms, held.room)},
        };
        // Guards the array subscript; a code outside -6 to -1 adds no line.
        if (c <= -1 && c >= -6) {
            const Finding& f = findings[-c - 1];
            Warn(MessageText(host_, f.key, f.text) + " " + f.name);
        }

        // Free texts of the same teacher, group or room at the cell go.
        auto same = [](int32_t a, int32_t b) { return IsRealIndex(a) && IsRealIndex(b) && a == b; };
        const int perDay = m_.HalfSlotsPerDay();
        for (const CellText& t : m_.CellTexts) {
            // The `perDay` test also protects the division and the remainder in the message below.
            if (t.cell == -1 || t.cell != target_ || perDay <= 0)
                continue;
            // One shared resource is enough for a clash. Two texts that both lack a room do not
            // match on it, because `same` wants real indices.
            if (!same(t.teacher, held.teacher) && !same(t.group, held.group) && !same(t.room, held.room))
                continue;
            // Day and hour are shown counting from 1, in half-hour steps. With 20 half-slots a
            // day, cell 45 is day 45 / 20 + 1 = 3 and hour (5 + 2) * 0.5 = 3.5.
            Warn(FormattedMessage(host_, "SElimTexto",
                                  "Se eliminará un texto del prof: %s grupo: %s y aula: %s. dia: %d hora: %1.1f",
                                  Abrev(m_.Teachers, t.teacher), Abrev(m_.Groups, t.group), Abrev(m_.Rooms, t.room),
                                  t.cell / perDay + 1, (t.cell % perDay + 2) * 0.5));
            // A free text has no session index, so `kSkippedMove` takes the member's place in the
            // entry.
            AppendMove(log_, kSkippedMove, -1, t.cell);
        }
        // This path does not hand `displaced_` to the solution view, so what is listed is what the
        // caller put there; a list of -1 adds nothing.
        DisplacedRings();
        state_.MoveBlocked = blocked_;
    }

    // ---- The held session ---------------------------------------------------------
    void HeldSession()
    {
        // Logged before the members are checked, so the entry remains even when one of them blocks
        // the move.
        AppendMove(log_, RingEndMember(m_, m_.CurrentSession), target_, -1);
        std::vector<int32_t> members;
        WalkRing(m_, m_.CurrentSession, [&](int32_t k) {
            // Taking only piece 0 reports a session of several pieces once instead of once per
            // piece.
            if (m_.Sessions[static_cast<size_t>(k)].piece == 0)
                members.push_back(k);
            return true;
        });
        for (int32_t k : members) {
            const Session& s = m_.Sessions[static_cast<size_t>(k)];
            if (!IsRealMember(s))
                continue;
            // Returning here skips the displaced rings; `Member` has already copied the blocked
            // state to `MoveBlocked`.
            if (!Member(k, s))
                return;
        }
        DisplacedRings();
        state_.MoveBlocked = blocked_;
    }

    // One piece-0 member; false when a blocking finding ends the check.
    bool Member(int32_t k, const Session& s)
    {
        const std::string d = DescribeSession(m_, k);
        const std::string d10 = d.substr(0, 10);
        std::string line = MessageText(host_, "SParaPoner", "Para poner") + " " + d;
        // Without a target cell the line carries only the description. The day is a zero-based
        // index into `DayNames`, hence the `MaxDays` test: with 20 half-slots a day, cell 45 gives
        // index 2 and "(3.5)".
        if (target_ != -1 && m_.HalfSlotsPerDay() > 0) {
            const int day = target_ / m_.HalfSlotsPerDay();
            if (day < MaxDays)
                line += " -> " + std::string(TextOf(m_.DayNames[day])) + "(" +
                        HalfHourText((target_ % m_.HalfSlotsPerDay() + 2) * 0.5) + ")";
        }
        Line(line);

        const int r = m_.solution->CheckSessionAtCell(m_, k, target_, displaced_);
        // The result packs a count in the low 256 and flag bits above it. For example 2570 = 10 *
        // 256 + 10 gives n = 10 and f = 10, that is bits 2 and 8: too many sessions and a part
        // that does not fit. Both block, so the warning for bit 8 is not reached.
        const int n = r % 256, f = r / 256;
        const int32_t group = ShownResource(s, ResourceKind::Group);
        const int32_t teacher = ShownResource(s, ResourceKind::Teacher);
        const int32_t room = ShownResource(s, ResourceKind::Room);

        if (n > 9)
            Block("SExcesoSesDespl", "Exceso de sesiones para desplazar.");
        if (f & 2)
            Block("SParteNoCabe", "Parte de la sesión no cabe.");
        if (f & 4) {
            // Sets the flags by hand because there may be several lines, one per fixed ring. The
            // move is blocked even if the search below finds none to name.
            blocked_ = 1;
            stop_ = true;
            for (int32_t fixed : FixedSessionsInTheWay(s, group, teacher, room))
                Line(FormattedMessage(host_, "SDesplazarSesFija", "Es necesario desplazar una sesión fija: (%s)",
                                      DescribeSession(m_, fixed)));
        }
        if (f & 128) {
            blocked_ = 1;
            stop_ = true;
            Line(MessageText(host_, "SNoSufProfes", "No hay suficientes profesores para la conexión") + " " +
                 std::to_string(s.NCON) + ".");
        }
        // Must precede the return below, since `HeldSession` leaves at once on false without
        // copying the flag.
        state_.MoveBlocked = blocked_;
        if (stop_)
            return false;

        if (f & 1)
            Warn(d10 + MessageText(host_, "SYaExiste", ", ya existe en ese día."));
        if (f & 8)
            Warn(MessageText(host_, "SMasHosrasProf", "Más horas de las permitidas por profesor y día para ") + " " +
                 Abrev(m_.Teachers, teacher));
        if (f & 16)
            Warn(d10 + MessageText(host_, "SSobreCorte", ", se colocará sobre un corte."));
        if (f & 32)
            Warn(d10 + MessageText(host_, "SCambioEdifProf", ", cambiará de edificio el profesor."));
        if (f & 64)
            Warn(d10 + MessageText(host_, "SCambioEdifGrup", ", cambiará de edificio el grupo."));

        // Skipped while the assignment has nothing placed. Level 2 is both the level asked for and
        // the lowest result accepted.
        if (AssignmentHasPlacedSession(s.assignment) && CheckDistributionAtCell(m_, s, target_, 2) < 2)
            Warn(MessageText(host_, "SAterNoCumple", "La alternancia no se cumple para") + " " + d.substr(0, 9));

        Preferences(k, s, group, teacher, room);
        return true;
    }

    void Preferences(int32_t k, const Session& s, int32_t group, int32_t teacher, int32_t room)
    {
        // A single code comes back, so a member gets at most one preference warning. Codes -1 to
        // -6 mean the same as for a free text; a code without a case, such as -9, adds no line.
        const int c = m_.solution->CheckSessionCellPreferences(m_, k, target_);
        const std::string subject = SubjectAbrev(m_, s.subjectName);
        switch (c) {
        case -1: Warn(MessageText(host_, "SCeldaProhibGrupo", "Celda prohibida para el grupo") + " " + Abrev(m_.Groups, group)); break;
        case -2: Warn(MessageText(host_, "SCeldaProhibProfe", "Celda prohibida para el profesor") + " " + Abrev(m_.Teachers, teacher)); break;
        case -3: Warn(MessageText(host_, "SCeldaProhibAula", "Celda prohibida para el aula") + " " + Abrev(m_.Rooms, room)); break;
        case -4: Warn(MessageText(host_, "SCeldaNoDeseGrupo", "Celda no deseada por el grupo") + " " + Abrev(m_.Groups, group)); break;
        case -5: Warn(MessageText(host_, "SCeldaNoDeseProfe", "Celda no deseada por el profesor") + " " + Abrev(m_.Teachers, teacher)); break;
        case -6: Warn(MessageText(host_, "SCeldaNoDeseAula", "Celda no deseada para el aula") + " " + Abrev(m_.Rooms, room)); break;
        case -7: Warn(MessageText(host_, "SCeldaProhibAsig", "Celda prohibida para la asignatura") + " " + subject); break;
        case -8: Warn(MessageText(host_, "SCeldaNoDeseAsig", "Celda no deseada para la asignatura") + " " + subject); break;
        case -10: Warn(FormattedMessage(host_, "SNoPrefGrup", "No se cumplen pref (%s) del grupo %s", CodeOf(m_.Groups, group), Abrev(m_.Groups, group))); break;
        case -11: Warn(FormattedMessage(host_, "SNoPrefProf", "No se cumplen pref (%s) del profesor %s", CodeOf(m_.Teachers, teacher), Abrev(m_.Teachers, teacher))); break;
        case -12: Warn(FormattedMessage(host_, "SNoPrefAula", "No se cumplen pref (%s) del aula %s", CodeOf(m_.Rooms, room), Abrev(m_.Rooms, room))); break;
        case -13: {
            std::string code;
            // The code shown is that of the assignment, not of the subject name; it stays empty
            // when the assignment is out of range.
            if (s.assignment >= 0 && s.assignment < static_cast<int32_t>(m_.SubjectAssignments.size()))
                code = PreferenceText(m_.SubjectAssignments[static_cast<size_t>(s.assignment)].distribution);
            Warn(FormattedMessage(host_, "SNoPrefAsig", "No se cumplen pref (%s) de la asignatura %s", code, subject));
            break;
        }
        default: break;
        }
    }

    std::string CodeOf(const ResourceTable& t, int32_t i) const
    {
        const Resource* r = IsRealIndex(i) ? t.At(i) : nullptr;
        return r ? PreferenceText(r->distribution) : std::string();
    }

    bool AssignmentHasPlacedSession(int32_t assignment) const
    {
        for (int32_t i = 0; i <= m_.LastSession && i < static_cast<int32_t>(m_.Sessions.size()); ++i) {
            const Session& s = m_.Sessions[static_cast<size_t>(i)];
            if (s.assignment == assignment && s.cell != -1)
                return true;
        }
        return false;
    }

    // The fixed sessions sharing the member's group, teacher or room over the
    // half-slots it would take, one per ring.
    std::vector<int32_t> FixedSessionsInTheWay(const Session& s, int32_t group, int32_t teacher, int32_t room) const
    {
        std::vector<int32_t> out;
        std::set<int32_t> rings;
        const int used = m_.CellsInUse();
        // A length of zero still examines the target cell.
        const int length = std::max<int>(s.length, 1);
        auto consider = [&](int32_t k) {
            if (!IsSessionIndex(m_, k))
                return;
            const Session& other = m_.Sessions[static_cast<size_t>(k)];
            if (!(other.flags & kFixed))
                return;
            // `RingEndMember` gives the members of a ring one common key, so the set lets through
            // only the first member met, and that member is the one described.
            if (rings.insert(RingEndMember(m_, k)).second)
                out.push_back(k);
        };
        // Covers the target and the following half-slots, so cell 45 with length 3 reads 45, 46
        // and 47. It stops at the cells in use and the grid size, and a negative target reads
        // nothing.
        for (int p = target_; p >= 0 && p < target_ + length && p < used && p < GridCells; ++p) {
            for (auto [table, index] : {std::pair{&m_.Groups, group}, std::pair{&m_.Teachers, teacher},
                                        std::pair{&m_.Rooms, room}}) {
                if (!IsRealIndex(index) || index >= table->Limit())
                    continue;
                // A resource can have one occupant per layer in the same cell, so all layers are
                // searched.
                for (int layer = 0; layer < table->Layers(); ++layer)
                    consider(table->Occ(static_cast<size_t>(index), layer, p));
            }
        }
        return out;
    }

    // ---- The rings that have to leave ------------------------------------------------
    void DisplacedRings()
    {
        if (!displaced_)
            return;
        bool any = false;
        // Looks through the whole list rather than its first slot, so gaps are allowed and the
        // heading appears only when there is an entry.
        for (int i = 0; i < kDisplacedListSize; ++i)
            any = any || displaced_[i] != -1;
        if (!any)
            return;
        Line(MessageText(host_, "SNecDespl", "Es necesario desplazar:") + " ");
        for (int i = 0; i < kDisplacedListSize; ++i) {
            const int32_t first = displaced_[i];
            if (first == -1 || !IsSessionIndex(m_, first))
                continue;
            int32_t lowest = first, lowestCell = -1;
            // Finds the ring's lowest index and lowest occupied cell, passing over unplaced
            // members. Cells 47, 45 and -1 give 45; a ring with nothing placed leaves -1.
            WalkRing(m_, first, [&](int32_t k) {
                lowest = std::min(lowest, k);
                const int32_t cell = m_.Sessions[static_cast<size_t>(k)].cell;
                if (cell >= 0 && (lowestCell < 0 || cell < lowestCell))
                    lowestCell = cell;
                return true;
            });
            // New cell -1 marks the ring as leaving; the last argument keeps where it stood.
            AppendMove(log_, RingEndMember(m_, lowest), -1, lowestCell);
            WalkRing(m_, first, [&](int32_t k) {
                const Session& s = m_.Sessions[static_cast<size_t>(k)];
                // Fillers and further pieces are left out. Using `Warn` means that a displaced
                // session named here also sets the caller's `warned`.
                if (IsRealMember(s) && s.piece == 0)
                    Warn(" - " + DescribeSession(m_, k));
                return true;
            });
        }
    }

    Model& m_;
    Host& host_;
    ChangesState& state_;
    CombinationRecord& log_;
    const int target_;
    int& blocked_;
    int& warned_;
    int32_t* displaced_;
    bool stop_ = false;   // a blocking finding ends the check
};

} // namespace

void CheckManualMove(Model& m, ChangesState& state, CombinationRecord& moveLog, int targetCell, int& blocked,
                     int& warned, int32_t* displaced)
{
    Check(m, state, moveLog, targetCell, blocked, warned, displaced).Run();
}

} // namespace zw
