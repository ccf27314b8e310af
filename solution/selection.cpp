// The current selection of the solution view: its names, its descriptions,
// and the search of a session by typed names.

#include <cstdio>

#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/text.h"
#include "solution/editing_helpers.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// The pointer leads into m.Sessions, so it must not be kept across a change in that vector's size.
const Session* SessionOf(const Model& m, int32_t s)
{
    return IsSessionIndex(m, s) ? &m.Sessions[static_cast<size_t>(s)] : nullptr;
}

// The abbreviation of a record in use, or empty.
std::string Abbreviation(const ResourceTable& table, int32_t i)
{
    if (!IsRealIndex(i) || !table.Allocated())
        return {};
    const Resource* r = table.At(i);
    return r && r->id < kNone ? std::string(TextOf(r->ABREV)) : std::string();
}

std::string SubjectAbbreviation(const Model& m, int32_t subject)
{
    if (!IsRealIndex(subject) || subject >= MaxSubjectNames || static_cast<size_t>(subject) >= m.SubjectNames.size())
        return {};
    return std::string(TextOf(m.SubjectNames[static_cast<size_t>(subject)].ABREV));
}

// Gives "(ABR)" for a reassigned resource and nothing otherwise, so callers can append it without
// leaving empty brackets.
std::string Suffix(const ResourceTable& table, int32_t reassigned)
{
    const std::string a = Abbreviation(table, reassigned);
    return a.empty() ? std::string() : "(" + a + ")";
}

// n half-slots as "n/2" followed by the half sign when n is odd.
std::string HalfSlotsText(int n)
{
    // 5 half-slots give "2" and the half sign; a single one gives "0" and the half sign.
    std::string text = std::to_string(n / 2);
    if (n % 2)
        text += kHalfSign;
    return text;
}

std::string Period(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%1.1f", value);
    return buffer;
}

} // namespace

std::string SolutionEditor::PositionText(int32_t cell)
{
    if (cell < 0)
        return m_.host->Translate("SSinColocar", "Sin colocar");
    // Days and hours are shown from 1: half-slot 0 is hour 1.0 and half-slot 3 is (3 + 2) * 0.5 =
    // 2.5.
    const int day = DayOf(m_, cell), slot = HalfSlotOf(m_, cell);
    return m_.host->Translate("SDia", "Día") + ": " + std::to_string(day + 1) + ", "
           + m_.host->Translate("SHora", "Hora") + ": " + Period((slot + 2) * 0.5);
}

void SolutionEditor::Describe(const std::string& longText, const std::string& shortText)
{
    display_->ShowSelection(longText, shortText);
}

void SolutionEditor::SelectSession(int32_t s)
{
    Model& m = m_;
    SessionNames& n = CurrentSessionNames;
    // A session and a cell text are not held together: this drops the cell text, and
    // SelectCellText in turn sets CurrentSession to -1.
    EmptyCellText(m.HeldCellText);
    const Session* x = SessionOf(m, s);
    if (!x || !IsRealMember(*x)) {
        // An invalid session empties the names and descriptions, but m.CurrentSession keeps its
        // former value.
        n = SessionNames{};
        Describe({}, {});
        return;
    }
    m.CurrentSession = s;
    n.subject = SubjectAbbreviation(m, x->subjectName);
    n.teacher = Abbreviation(m.Teachers, x->teacher);
    // In a wildcard-teacher session the own index is kSeveral, which has no abbreviation, so the
    // chosen teacher's name is shown. `wildcard` below still records that the teacher was open.
    if (n.teacher.empty())
        n.teacher = Abbreviation(m.Teachers, x->chosenTeacher);
    n.wildcard = x->teacher == kSeveral ? "*" : "";
    n.group = Abbreviation(m.Groups, x->group);
    n.room = Abbreviation(m.Rooms, x->room);
    if (n.room.empty())
        n.room = Abbreviation(m.Rooms, x->chosenRoom);
    n.lineRoom.clear();
    // Only a session with an open room carries the room pattern of its subject line, next to the
    // name of the room chosen so far.
    if (x->room == kSeveral) {
        if (const SubjectAssignment* line = LineOfSession(m, *x))
            n.lineRoom = TextOf(line->AULA[0]);
    }
    // Counts the whole session, not this piece: 3 pieces of a 1 half-slot unit give "1" and the
    // half sign.
    n.duration = HalfSlotsText(x->pieces * m.Unit());
    n.type = x->TIPO ? std::string(1, static_cast<char>(x->TIPO)) : std::string();
    n.positionCell = x->cell;
    n.position = PositionText(x->cell);

    // The reassignments go only into the descriptions. The names in CurrentSessionNames remain the
    // session's own, and FindSessionByNames searches by those.
    const std::string gs = Suffix(m.Groups, x->reassignedGroup);
    const std::string ts = Suffix(m.Teachers, x->reassignedTeacher);
    const std::string rs = Suffix(m.Rooms, x->reassignedRoom);
    std::string longText, shortText;
    // Without a subject name both texts stay empty, and the call to Describe then clears what was
    // shown before.
    if (!n.subject.empty()) {
        Host& h = *m.host;
        longText = h.Translate("SAsig", "Asig") + ": " + n.subject + "  " + h.Translate("SGrup", "Grup") + ": "
                   + n.group + gs + "  " + h.Translate("SProf", "Prof") + ": " + n.teacher + ts + "  "
                   + h.Translate("SAula", "Aula") + ": " + n.room + rs + "  " + h.Translate("SSes", "Ses") + ": "
                   + n.duration + "  " + h.Translate("STipo", "Tipo") + ": " + n.type + " (" + n.position + ")";
        shortText = n.subject + " " + n.group + gs + " " + n.teacher + ts + " " + n.room + rs + "  " + n.duration
                    + "  " + n.type + "  \n" + n.position;
    }
    Describe(longText, shortText);
}

void SolutionEditor::SelectCellText(int32_t i)
{
    Model& m = m_;
    SessionNames& n = CurrentSessionNames;
    // An index outside the list clears only the position; the current session, the held text and
    // the descriptions stay as they were.
    if (i < 0 || static_cast<size_t>(i) >= m.CellTexts.size()) {
        n.positionCell = -1;
        n.position.clear();
        return;
    }
    m.CurrentSession = -1;
    // The held text is a copy, and the names and descriptions below are built from that copy
    // rather than from the list entry.
    m.HeldCellText = m.CellTexts[static_cast<size_t>(i)];
    const CellText& t = m.HeldCellText;
    n.positionCell = t.cell;
    n.position = PositionText(t.cell);
    std::string longText, shortText;
    if (t.cell >= 0) {
        Host& h = *m.host;
        const std::string g = Abbreviation(m.Groups, t.group), p = Abbreviation(m.Teachers, t.teacher),
                          a = Abbreviation(m.Rooms, t.room);
        const std::string line(TextOf(t.lines[0]));
        longText = h.Translate("SGrup", "Grup") + ": " + g + "  " + h.Translate("SProf", "Prof") + ": " + p + "  "
                   + h.Translate("SAula", "Aula") + ": " + a + "  " + h.Translate("STexto", "Texto") + ": " + line
                   + "  (" + n.position + ")";
        shortText = g + " " + p + " " + a + " " + line + " \n" + n.position;
    }
    Describe(longText, shortText);
}

// Returns 0 with the four indices set, or 1 after showing a message for the first name that fails.
// Only the subject is required; the other three give kNone when empty, which the search reads as
// "any".
int SolutionEditor::ValidateTypedNames(int32_t& subject, int32_t& group, int32_t& teacher, int32_t& room)
{
    Model& m = m_;
    const SessionNames& n = CurrentSessionNames;
    auto fail = [&](const std::string& text) {
        m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return 1;
    };
    if (n.subject.empty())
        return fail(MessageText(*m.host, "SEscriAsig", "Se debe escribir un nombre de asignatura."));
    subject = FindSubjectName(m, n.subject, -1);
    if (subject == kNone)
        return fail(MessageText(*m.host, "SAsigDesc", "Asignatura desconocida."));
    group = n.group.empty() ? kNone : FindResourceByName(m, m.Groups, n.group, -1);
    // kNone stands for both an empty and an unknown name, so the text itself must be tested to
    // tell them apart. Teacher and room do the same.
    if (!n.group.empty() && group == kNone)
        return fail("Grupo desconocido.");
    teacher = n.teacher.empty() ? kNone : FindResourceByName(m, m.Teachers, n.teacher, -1);
    if (!n.teacher.empty() && teacher == kNone)
        return fail(MessageText(*m.host, "SProfDesc", "Profesor desconocido."));
    room = n.room.empty() ? kNone : FindResourceByName(m, m.Rooms, n.room, -1);
    if (!n.room.empty() && room == kNone)
        return fail(MessageText(*m.host, "SAulaDesc", "Aula desconocida."));
    return 0;
}

// Searches from `start` on, wrapping round, and makes the match the current session; -1 after a
// message when nothing fits. `start` itself is tested first, so continuing from a match requires
// the index after it. The call may also write the typed room into the match's ring.
int32_t SolutionEditor::FindSessionByNames(int32_t start)
{
    Model& m = m_;
    SessionNames& n = CurrentSessionNames;
    int32_t subject = kNone, group = kNone, teacher = kNone, room = kNone;
    if (ValidateTypedNames(subject, group, teacher, room) != 0) {
        m.CurrentSession = -1;
        return -1;
    }
    const int d = DurationItem(n.duration, 0);
    const uint8_t type = n.type.empty() ? 0 : static_cast<uint8_t>(n.type[0]);
    if (start < 0)
        start = 0;
    const int32_t count = m.LastSession + 1;

    auto teacherMatches = [&](const Session& x) {
        if (teacher == kNone)
            return true;
        // A session with a fixed teacher needs that very index, so a typed pattern, which resolves
        // to kSeveral, matches only wildcard-teacher sessions.
        if (x.teacher != kSeveral)
            return x.teacher == teacher;
        // A wildcard-teacher session: its chosen teacher, or while it has
        // none, any teacher of its subject-teacher row.
        if (teacher == kSeveral || x.chosenTeacher == teacher)
            return true;
        // Once a real teacher is chosen the session belongs to that one, and the other teachers of
        // its row no longer match.
        if (IsRealIndex(x.chosenTeacher))
            return false;
        // With no row to consult the session is accepted, as there is no list of teachers to rule
        // it out.
        if (x.subjectTeacherRow < 0 || static_cast<size_t>(x.subjectTeacherRow) >= m.SubjectTeacherRows.size()
            || x.subjectTeacherRow >= MaxSubjectTeacherRows)
            return true;
        const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(x.subjectTeacherRow)];
        for (int32_t t : row.teachers) {
            if (t == teacher)
                return true;
        }
        return false;
    };
    auto matches = [&](const Session& x, bool unplacedOnly) {
        if (!IsRealMember(x) || x.subjectName != subject)
            return false;
        if (group != kNone && x.group != group)
            return false;
        if (!teacherMatches(x))
            return false;
        if (room != kNone) {
            // An open room is compared by the line's pattern and not by index: a line with "1*"
            // accepts the typed room "12". Without a subject line there is no pattern, and the
            // session does not match.
            if (x.room == kSeveral) {
                const SubjectAssignment* line = LineOfSession(m, x);
                if (!line || !WildcardMatch(TextOf(line->AULA[0]), n.room, false))
                    return false;
            } else if (x.room != room) {
                return false;
            }
        }
        // The length is compared only on the first piece of a session that is not split; other
        // pieces pass this test. Three pieces with a unit of 2 compare as 6 half-slots.
        if (!n.duration.empty() && !x.split && x.piece == 0 && x.pieces * m.Unit() != d)
            return false;
        if (type != 0 && x.TIPO != type)
            return false;
        return !unplacedOnly || x.cell == -1;
    };

    int32_t found = -1;
    for (int pass = 0; pass < 2 && found < 0 && count > 0; ++pass) {
        // From the beginning, an unplaced session is preferred and a placed one is taken only when
        // the first pass finds none. From a later start, placed sessions count at once.
        const bool unplacedOnly = pass == 0 && start == 0;
        for (int32_t i = start; i < start + count; ++i) {
            // Wraps round so that each index is visited once per pass: with 10 sessions and start
            // 7 the order is 7, 8, 9, 0 to 6.
            const int32_t k = i % count;
            if (IsSessionIndex(m, k) && matches(m.Sessions[static_cast<size_t>(k)], unplacedOnly)) {
                found = k;
                break;
            }
        }
    }
    if (found < 0) {
        n.position = m.host->Translate("SSesDesc", "Sesión desconocida");
        m.host->ShowMessage(MessageText(*m.host, "SSesNoExiste", "Esta sesión no existe en los datos"),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        m.CurrentSession = -1;
        return -1;
    }
    m.CurrentSession = found;
    const Session& f = m.Sessions[static_cast<size_t>(found)];
    // While the session is unplaced, the typed room becomes the chosen room of the ring members
    // with the same teacher and an open room; an empty room field sets kNone there. A placed
    // session is left alone.
    if (f.room == kSeveral && f.cell == -1) {
        WalkRing(m, found, [&](int32_t k) {
            Session& x = m.Sessions[static_cast<size_t>(k)];
            if (x.teacher == teacher && x.room == kSeveral)
                x.chosenRoom = room;
            // Turns an unset -1 into kNone for every ring member, including those not given the
            // typed room.
            if (x.chosenRoom == -1)
                x.chosenRoom = kNone;
            return true;
        });
    }
    return found;
}

// Finds the next first piece with the same subject, group and teacher; room, type and length are
// not compared. A negative `s` comes straight back with nothing changed.
int32_t SolutionEditor::NextIdenticalSession(int32_t s)
{
    Model& m = m_;
    if (s < 0)
        return s;
    const Session* ref = SessionOf(m, s);
    SessionNames& n = CurrentSessionNames;
    int32_t found = -1;
    if (ref) {
        const int32_t t = ref->teacher == kSeveral ? ref->chosenTeacher : ref->teacher;
        // When the reference has neither a fixed nor a chosen teacher, the teacher is not
        // compared. A reference without a group likewise accepts every group.
        const bool anyTeacher = !IsRealIndex(t);
        const int32_t count = m.LastSession + 1;
        // Begins after `s` and ends on `s` itself: with 10 sessions and s = 7 the order is 8, 9, 0
        // to 7. A first piece with no twin is therefore its own answer, not a failure.
        for (int32_t i = s + 1; i <= s + count; ++i) {
            const int32_t k = i % count;
            if (!IsSessionIndex(m, k))
                continue;
            const Session& x = m.Sessions[static_cast<size_t>(k)];
            if (!IsRealMember(x) || x.subjectName != ref->subjectName || x.piece != 0)
                continue;
            if (ref->group != kNone && x.group != ref->group)
                continue;
            // The same teacher: a wildcard-teacher session by its chosen one.
            const int32_t xt = x.teacher == kSeveral ? x.chosenTeacher : x.teacher;
            if (!anyTeacher && xt != t)
                continue;
            found = k;
            break;
        }
    }
    if (found < 0) {
        n.position = m.host->Translate("SSesDesc", "Sesión desconocida");
        m.CurrentSession = -1;
        return -1;
    }
    // Only the current session and the position text are updated here; the other names and the
    // shown descriptions change when SelectSession is called.
    m.CurrentSession = found;
    const int32_t cell = m.Sessions[static_cast<size_t>(found)].cell;
    if (cell < 0) {
        n.position = m.host->Translate("SSinColocar", "Sin colocar");
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Dia: %d, Hora: %1.1f", DayOf(m, cell) + 1,
                      (HalfSlotOf(m, cell) + 2) * 0.5);
        n.position = buffer;
    }
    return found;
}

} // namespace zw
