/*
 * Carries out edits that move several rings at once: rotating marked sessions through each other's
 * cells, swapping two cells, days or periods, and swapping the teachers of two lines. An edit
 * takes a snapshot, takes the listed rings out, checks and places them one by one, and lets the
 * window's answer decide between keeping the result and restoring the snapshot; Finish then closes
 * it. A ring is listed once, and Anchor shifts its target to where its first piece belongs. The
 * marks follow renumbered sessions and cells through two listeners on the editor.
 */
#include "solution/permutation.h"

#include <algorithm>
#include <cstring>

#include "model/host.h"
#include "model/placement.h"
#include "model/snapshot.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "solution/edit_commands.h"
#include "solution/editing_helpers.h"
#include "solution/session_flags.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

using DisplacedList = std::array<int32_t, kDisplacedListSize>;

// Empty when the index names no resource. ABREV is read up to its array size, so it need not end
// in a zero.
std::string Abbrev(const ResourceTable& t, int32_t i)
{
    const Resource* r = IsRealIndex(i) ? t.At(i) : nullptr;
    return r ? std::string(r->ABREV, strnlen(r->ABREV, sizeof r->ABREV)) : std::string();
}

// Takes the ring of s out of the grids and gives back its wildcard teachers.
void TakeOut(Model& m, int32_t s)
{
    if (!IsSessionIndex(m, s))
        return;
    ReleaseWildcardTeachersOfRing(m, s);
    UnplaceRing(m, s);
}

void TakeOutDisplaced(Model& m, const DisplacedList& displaced)
{
    for (int32_t d : displaced)
        if (IsSessionIndex(m, d) && m.Sessions[static_cast<size_t>(d)].cell >= 0)
            TakeOut(m, d);
}

// Places the ring of s with its ring cell at `anchor` and counts its chosen
// teachers; false when it does not stand whole there (the caller undoes the
// edit).
bool PutRing(Model& m, int32_t s, int anchor)
{
    if (!PlaceRing(m, s, anchor) || !RingPlacedWhole(m, s) || RingCellOf(m, s) != anchor)
        return false;
    TakeWildcardTeachersOfRing(m, s);
    return true;
}

std::string ImpossibleText(Model& m)
{
    return MessageText(*m.host, "SImposibleCambios", "¡¡¡Imposible efectuar cambios!!!.");
}

void ErrorBox(Model& m, std::string_view text)
{
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

// Both listeners capture `this`, so they must not be called after the object is gone.
MultiMoves::MultiMoves(SolutionEditor& editor) : editor_(editor), m_(editor.model())
{
    // The listed indices name other sessions once the sessions are reset;
    // numbered again, the marks go with their sessions.
    onSessions_ = std::make_shared<SolutionEditor::SessionsListener>([this](const std::vector<int32_t>* newOfOld) {
        if (newOfOld)
            RenumberPermutation(*newOfOld);
        else
            ClearPermutation();
    });
    editor_.AddSessionsListener(onSessions_);
    onCells_ = std::make_shared<SolutionEditor::CellsListener>(
        [this](const std::vector<int32_t>& newCellOfOld) { MovePermutationCells(newCellOfOld); });
    editor_.AddCellsListener(onCells_);
}

// ---- Permutation -----------------------------------------------------------------------

int MultiMoves::ListedCount() const
{
    // Marks fill entries 1 to 9 without holes and entry 0 is unused, so the count ends at the
    // first empty one.
    int n = 0;
    for (int e = 1; e < 10 && PermutationList[static_cast<size_t>(e)].session >= 0; ++e)
        ++n;
    return n;
}

void MultiMoves::MarksChangedFrom(const std::array<PermutationEntry, 10>& before)
{
    if (PermutationList != before && marksChanged_)
        marksChanged_();
}

void MultiMoves::ClearPermutation()
{
    const auto before = PermutationList;
    PermutationList.fill({});
    MarksChangedFrom(before);
}

// The model must already hold the new numbers, since the results are tested against it. Entries
// without a valid new session or with a ring already listed are dropped and the rest close up: if
// the second of three marks is lost, the third becomes entry 2.
void MultiMoves::RenumberPermutation(const std::vector<int32_t>& newOfOld)
{
    std::array<PermutationEntry, 10> renumbered{};
    int n = 0;
    for (int e = 1; e < 10; ++e) {
        const PermutationEntry& entry = PermutationList[static_cast<size_t>(e)];
        if (entry.session < 0 || static_cast<size_t>(entry.session) >= newOfOld.size())
            continue;
        const int32_t s = newOfOld[static_cast<size_t>(entry.session)];
        if (!IsSessionIndex(m_, s))
            continue;
        bool listed = false;
        for (int k = 1; k <= n && !listed; ++k)
            listed = SameRing(m_, renumbered[static_cast<size_t>(k)].session, s) != 0;
        if (!listed)
            renumbered[static_cast<size_t>(++n)] = {s, entry.cell};
    }
    const auto before = PermutationList;
    PermutationList = renumbered;
    MarksChangedFrom(before);
}

// All or nothing: the cells are moved in a copy, and one cell without a valid successor empties
// the whole list and tells the user. Dropping just that mark would change where Permute sends the
// mark before it.
void MultiMoves::MovePermutationCells(const std::vector<int32_t>& newCellOfOld)
{
    std::array<PermutationEntry, 10> moved = PermutationList;
    bool lost = false;
    for (int e = 1; e < 10; ++e) {
        PermutationEntry& entry = moved[static_cast<size_t>(e)];
        if (entry.session < 0)
            continue;
        const int32_t to = entry.cell >= 0 && static_cast<size_t>(entry.cell) < newCellOfOld.size()
                               ? newCellOfOld[static_cast<size_t>(entry.cell)]
                               : -1;
        if (to < 0 || to >= GridCells) {
            lost = true;
            break;
        }
        entry.cell = to;
    }
    if (!lost) {
        const auto before = PermutationList;
        PermutationList = moved;
        MarksChangedFrom(before);
        return;
    }
    ClearPermutation();
    m_.host->ShowMessage(MessageText(*m_.host, "SPermutaVaciada",
                                     "La lista de sesiones marcadas para permutar se ha vaciado: la celda de "
                                     "alguna de ellas ya no existe."),
                         CaptionInformacion(*m_.host), MessageButtons::Ok, MessageIcon::Information);
}

// Works as a toggle on the ring: marking any piece of a listed ring removes it, so with A, B, C
// listed, marking B leaves A, C. False means a bad session or cell, or nine marks already.
bool MultiMoves::MarkForPermutation(int32_t s, int cell)
{
    if (!IsSessionIndex(m_, s) || cell < 0 || cell >= GridCells)
        return false;
    const auto before = PermutationList;
    for (int e = 1; e < 10; ++e) {
        const int32_t listed = PermutationList[static_cast<size_t>(e)].session;
        if (listed >= 0 && (listed == s || SameRing(m_, listed, s))) {
            for (int k = e; k < 9; ++k)
                PermutationList[static_cast<size_t>(k)] = PermutationList[static_cast<size_t>(k + 1)];
            PermutationList[9] = {};
            MarksChangedFrom(before);
            return true;
        }
    }
    const int n = ListedCount();
    if (n >= 9)
        return false;
    // The ring goes where its first piece stands when the clicked piece is a
    // later one.
    PermutationList[static_cast<size_t>(n + 1)] = {s, Anchor(s, cell)};
    MarksChangedFrom(before);
    return true;
}

int MultiMoves::PermutationCommand(int answer, int32_t s, int cell)
{
    switch (answer) {
    case kPermuteClose:
        return kMultiNothing;
    case kPermuteClear:
        ClearPermutation();
        if (refresh_)
            refresh_();
        return kMultiNothing;
    case kPermuteMark:
        MarkForPermutation(s, cell);
        return kMultiNothing;
    default:
        m_.SolutionModified = 1;
        return answer == kPermute ? Permute() : kMultiNothing;
    }
}

// Each ring goes to the cell of the next mark and the last one to the first: marks at cells 10, 24
// and 31 move to 24, 31 and 10. At least two marks are needed.
int MultiMoves::Permute()
{
    const int n = ListedCount();
    if (n < 2 || !window_)
        return kMultiNothing;
    window_->Open();
    ClearMovedBits();
    const SolutionSnapshot before(m_);
    // All listed rings leave before the first is checked, otherwise a ring would collide with the
    // one still standing in its target.
    for (int e = 1; e <= n; ++e)
        TakeOut(m_, PermutationList[static_cast<size_t>(e)].session);
    bool impossible = false, warnings = false;
    for (int e = 1; e <= n && !impossible; ++e) {
        const int target = PermutationList[static_cast<size_t>(e == n ? 1 : e + 1)].cell;
        CheckAndPlace(PermutationList[static_cast<size_t>(e)].session, target, impossible, warnings);
    }
    const int answer = Confirm(impossible, warnings);
    int result = kMultiDone;
    // Answer 2 declines the result. The marks are cleared only when the edit is kept, so after an
    // undo they can be used again.
    if (!impossible && answer != 2) {
        ClearPermutation();
    } else {
        before.Restore(m_);
        result = kMultiUndone;
    }
    // An undone edit passes 0, so answer 6 cannot open the generation for it.
    Finish(result == kMultiDone ? answer : 0);
    return result;
}

// ---- Shared steps ----------------------------------------------------------------------------

int MultiMoves::Anchor(int32_t s, int target) const
{
    if (!IsSessionIndex(m_, s) || m_.Periods <= 0)
        return target;
    const Session& x = m_.Sessions[static_cast<size_t>(s)];
    // `o` is how far this piece lies behind the ring's first, in half-slots. With 6 periods (12
    // half-slots a day) and o = 2, target 27 is half-slot 3 and becomes 25; target 25 is half-slot
    // 1, where stepping back would reach the day before, so it stays 25.
    const int o = (x.ringOffset + x.piece) * m_.Unit();
    return o > 0 && target % (2 * m_.Periods) - o >= 0 ? target - o : target;
}

void MultiMoves::ClearMovedBits()
{
    for (int32_t i = 0; IsSessionIndex(m_, i); ++i)
        m_.Sessions[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(~kMovedBySearch);
}

// Handles one ring that is already out of the grids. The session reaches CheckMove through
// CurrentSession, as the call itself passes only the cell. False always comes with `impossible`
// set, which is what callers test to stop and undo.
bool MultiMoves::CheckAndPlace(int32_t s, int anchor, bool& impossible, bool& warnings)
{
    // Each ring is checked against the timetable as the rings placed before
    // it left it, so that a ring this edit would take out again is told in
    // the window like any other displaced ring.
    m_.CurrentSession = s;
    DisplacedList displaced;
    displaced.fill(-1);
    window_->CheckMove(m_, anchor, impossible, warnings, displaced.data());
    if (impossible)
        return false;
    TakeOutDisplaced(m_, displaced);
    if (!PutRing(m_, s, anchor)) {
        impossible = true;
        return false;
    }
    return true;
}

// The window is shown only when there is something to tell; otherwise the answer is 0, which
// callers take as consent.
int MultiMoves::Confirm(bool impossible, bool warnings)
{
    if (impossible)
        window_->AddMessage(ImpossibleText(m_));
    return impossible || warnings ? window_->Show() : 0;
}

void MultiMoves::Finish(int answer)
{
    if (answer == 6 && generation_)
        generation_->OpenGeneration("PonerDesplazadas");
    m_.solution->PurgeCellTexts(m_);
    if (refresh_)
        refresh_();
}

// Both lists are searched because the pieces of one ring come up one at a time and may match
// different sides of a swap.
bool MultiMoves::RingListed(const std::vector<Entry>& a, const std::vector<Entry>& b, int32_t s) const
{
    for (const std::vector<Entry>* list : {&a, &b})
        for (const Entry& e : *list)
            if (e.session == s || SameRing(m_, e.session, s))
                return true;
    return false;
}

// Runs the part the two swaps share. On false the snapshot is restored and Finish has run; on true
// the caller still has to mark the model as modified and call Finish.
bool MultiMoves::CarryOut(std::vector<Entry>& one, std::vector<Entry>& two, const std::function<void(int)>& prepare,
                          int& answer)
{
    window_->Open();
    ClearMovedBits();
    editor_.AnyRoomChoice = -1;
    const SolutionSnapshot before(m_);
    // Both lists leave the grids before anything is placed, so the two sides do not block each
    // other. Entries with no cell have nothing to take out.
    for (const std::vector<Entry>* list : {&one, &two})
        for (const Entry& e : *list)
            if (e.cell >= 0)
                TakeOut(m_, e.session);
    bool impossible = false, warnings = false;
    for (int list = 1; list <= 2 && !impossible; ++list) {
        // Runs while this list's rings are out of the grids and before their check, so the check
        // sees the changes it makes.
        if (prepare)
            prepare(list);
        for (const Entry& e : list == 1 ? one : two) {
            if (e.anchor >= 0 && !CheckAndPlace(e.session, e.anchor, impossible, warnings))
                break;
        }
    }
    // Everything taken out stands again, or the window told which rings
    // stay out; otherwise the edit is undone whole.
    answer = Confirm(impossible, warnings);
    if (impossible || answer == 2) {
        before.Restore(m_);
        Finish(0);
        return false;
    }
    return true;
}

// ---- Swap of cells, days or periods ---------------------------------------------------------

bool MultiMoves::Matches(const Session& s, const SwapRequest& r) const
{
    // Every real resource of a kind must match its pattern; a pattern other
    // than "*" also needs one to match, so that a teacher's swap leaves the
    // sessions without a teacher where they are.
    auto fits = [](const ResourceTable& t, std::initializer_list<int32_t> indices, const std::string& pattern) {
        // With pattern "A*", a session with teachers AB and CD fails on the second; one without a
        // teacher fails because `any` stays false, though "*" would accept it.
        bool any = false;
        for (int32_t i : indices) {
            if (!IsRealIndex(i) || !t.At(i))
                continue;
            if (!WildcardMatch(pattern, Abbrev(t, i), false))
                return false;
            any = true;
        }
        return any || pattern == "*";
    };
    return fits(m_.Teachers, {s.reassignedTeacher, s.teacher, s.chosenTeacher}, r.teacherPattern) &&
           fits(m_.Groups, {s.reassignedGroup, s.group}, r.groupPattern) &&
           fits(m_.Rooms, {s.reassignedRoom, s.room, s.chosenRoom}, r.roomPattern);
}

int MultiMoves::SwapCellsOrBands(const SwapRequest& r)
{
    int d1 = r.day1, d2 = r.day2, h1 = r.hour1, h2 = r.hour2;
    // Swapping a place with itself is no edit, which also covers all four values at -1.
    if ((d1 == d2 && h1 == h2) || std::min({d1, d2, h1, h2}) < -1)
        return kMultiNothing;
    if (d1 >= m_.Days || d2 >= m_.Days || h1 >= m_.Periods || h2 >= m_.Periods)
        return kMultiNothing;
    // -1 stands for all days or all periods and must be given on both sides or neither: two days
    // with both hours at -1 swap whole days, two hours with both days at -1 swap a period
    // throughout the week.
    if ((d1 == -1) != (d2 == -1) || (h1 == -1) != (h2 == -1) || !window_)
        return kMultiNothing;
    if (h1 >= 0) {
        h1 *= 2;
        h2 *= 2;
    }
    const int perDay = 2 * m_.Periods;
    auto onSide = [&](int cd, int ch, int d, int h) {
        // A period covers two half-slots, so a session in its second half belongs to it too.
        const bool inHour = ch == h || ch == h + 1;
        if (d >= 0 && h >= 0)
            return cd == d && inHour;
        if (d < 0)
            return inHour;
        return cd == d;
    };
    std::vector<Entry> one, two;
    for (int32_t i = std::min<int32_t>(m_.LastSession, static_cast<int32_t>(m_.Sessions.size()) - 1); i >= 0;) {
        const Session& s = m_.Sessions[static_cast<size_t>(i)];
        int side = 0;
        if (IsRealMember(s) && s.cell >= 0 && s.cell < GridCells && Matches(s, r)) {
            const int cd = s.cell / perDay, ch = s.cell % perDay;
            side = onSide(cd, ch, d2, h2) ? 2 : onSide(cd, ch, d1, h1) ? 1 : 0;
        }
        if (side != 0 && !RingListed(one, two, i)) {
            const int cd = s.cell / perDay, ch = s.cell % perDay;
            const int od = side == 1 ? d2 : d1, oh = side == 1 ? h2 : h1, ownH = side == 1 ? h1 : h2;
            // `ch - ownH` keeps the half-hour inside the period. With 12 half-slots a day, a
            // session at cell 3, on the side of day 0 and half-slot 2, swapped with day 2 and
            // half-slot 6, goes to 24 + 6 + 1 = 31. A swap of periods keeps the day, a swap of
            // days the half-slot.
            int target;
            if (od >= 0 && oh >= 0)
                target = od * perDay + oh + (ch - ownH);
            else if (oh >= 0)
                target = cd * perDay + oh + (ch - ownH);
            else
                target = od * perDay + ch;
            (side == 1 ? one : two).push_back({i, s.cell, Anchor(i, target)});
        }
        // A matched session lets SkipConnectionRun choose the next index; an unmatched one steps
        // back by one, so its neighbours are tested on their own.
        i = side != 0 ? SkipConnectionRun(m_, i) : i - 1;
    }
    if (one.empty() && two.empty())
        return kMultiNothing;

    int answer = 0;
    if (!CarryOut(one, two, nullptr, answer))
        return kMultiUndone;
    m_.SolutionModified = 1;
    Finish(answer);
    return kMultiDone;
}

// ---- Swap of the teachers of two lines -----------------------------------------------------------

int MultiMoves::SwapCommand(int answer, const SwapRequest& r)
{
    int result = kMultiNothing;
    if (answer == 1) {
        result = SwapCellsOrBands(r);
    } else if (answer == 6) {
        if (r.subject1.empty() || r.group1.empty() || r.teacher1.empty() || r.subject2.empty() || r.group2.empty() ||
            r.teacher2.empty())
            ErrorBox(m_, MessageText(*m_.host, "SDatosImcompl", "Datos incompletos"));
        else if (r.teacher1 == r.teacher2)
            ErrorBox(m_, MessageText(*m_.host, "SMismoProf", "El profesor es el mismo."));
        else
            result = SwapSubjectTeachers(r);
    }
    // The other two results have been through Finish already, so only this one purges the texts
    // and refreshes here.
    if (result == kMultiNothing) {
        m_.solution->PurgeCellTexts(m_);
        if (refresh_)
            refresh_();
    }
    return result;
}

int MultiMoves::SwapSubjectTeachers(const SwapRequest& r)
{
    if (!window_)
        return kMultiNothing;
    // The names are handed to ValidateTypedNames in the editor's CurrentSessionNames, whose old
    // contents are overwritten. The room is emptied, since a request names its lines without one.
    auto resolve = [&](const std::string& subject, const std::string& group, const std::string& teacher, int32_t& s,
                       int32_t& g, int32_t& t) {
        SessionNames& n = editor_.CurrentSessionNames;
        n.subject = subject;
        n.group = group;
        n.teacher = teacher;
        n.room.clear();
        int32_t room = kNone;
        return editor_.ValidateTypedNames(s, g, t, room) == 0;
    };
    int32_t s1 = kNone, g1 = kNone, t1 = kNone, s2 = kNone, g2 = kNone, t2 = kNone;
    if (!resolve(r.subject1, r.group1, r.teacher1, s1, g1, t1) || !resolve(r.subject2, r.group2, r.teacher2, s2, g2, t2))
        return kMultiNothing;

    // Only lines of one real subject, group and teacher can swap teachers.
    const bool real1 = IsRealIndex(s1) && IsRealIndex(g1) && IsRealIndex(t1);
    const bool real2 = IsRealIndex(s2) && IsRealIndex(g2) && IsRealIndex(t2);
    std::vector<Entry> one, two;
    for (int32_t i = std::min<int32_t>(m_.LastSession, static_cast<int32_t>(m_.Sessions.size()) - 1); i >= 0;) {
        const Session& s = m_.Sessions[static_cast<size_t>(i)];
        int list = 0;
        if (IsRealMember(s)) {
            if (real1 && s.subjectName == s1 && s.group == g1 && s.teacher == t1)
                list = 1;
            else if (real2 && s.subjectName == s2 && s.group == g2 && s.teacher == t2)
                list = 2;
        }
        // Unplaced sessions are listed too, with anchor -1: CarryOut neither takes them out nor
        // places them, but giveTeacher still changes their teacher.
        if (list != 0 && !RingListed(one, two, i))
            (list == 1 ? one : two).push_back({i, s.cell, s.cell >= 0 ? Anchor(i, s.cell) : -1});
        i = list != 0 ? SkipConnectionRun(m_, i) : i - 1;
    }
    if (one.empty()) {
        ErrorBox(m_, MessageText(*m_.host, "SPrimAsig1", "La primera asignatura, no existe o no tiene profesor fijo"));
        return kMultiNothing;
    }
    if (two.empty()) {
        ErrorBox(m_, MessageText(*m_.host, "SPrimAsig2", "La segunda asignatura, no existe o no tiene profesor fijo"));
        return kMultiNothing;
    }

    // The members of each ring that belong to the swapped line take the
    // other teacher.
    auto giveTeacher = [&](const Entry& e, int32_t teacher) {
        const int32_t line = m_.Sessions[static_cast<size_t>(e.session)].assignment;
        WalkRing(m_, e.session, [&](int32_t k) {
            Session& x = m_.Sessions[static_cast<size_t>(k)];
            if (x.assignment == line)
                x.teacher = teacher;
            return true;
        });
    };
    int answer = 0;
    if (!CarryOut(one, two, [&](int list) {
            for (const Entry& e : list == 1 ? one : two)
                giveTeacher(e, list == 1 ? t2 : t1);
        }, answer))
        return kMultiUndone;
    // The lines themselves are rewritten only once the rings stand, so a swap that is undone never
    // reaches them or lineWriter_.
    auto setLines = [&](const std::vector<Entry>& list, int32_t teacher) {
        std::vector<int32_t> done;
        for (const Entry& e : list) {
            const int32_t line = m_.Sessions[static_cast<size_t>(e.session)].assignment;
            SubjectAssignment* a = SubjectAssignmentAt(m_, line);
            // Several entries can share a line; `done` lets it be written once.
            if (!a || std::find(done.begin(), done.end(), line) != done.end())
                continue;
            done.push_back(line);
            const std::string abrev = Abbrev(m_.Teachers, teacher);
            // Zeroing the field and copying at most its size less one keeps a terminating zero
            // after a long abbreviation.
            std::memset(a->PROF, 0, sizeof a->PROF);
            std::memcpy(a->PROF, abrev.data(), std::min(abrev.size(), sizeof a->PROF - 1));
            a->teacher = teacher;
            if (lineWriter_)
                lineWriter_(line);
        }
    };
    setLines(one, t2);
    setLines(two, t1);
    m_.DataModified = 1;
    m_.SolutionModified = 1;
    Finish(answer);
    return kMultiDone;
}

} // namespace zw
