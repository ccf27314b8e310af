/*
 * Turns the active lines of a department into subject lines, one for each group handed to a
 * teacher, and can also file existing subject lines back into department lines. CreateSubjectLines
 * checks the lines with LineChecks, collects what they yield in a pending list through HandOut,
 * and stores it only when there were no findings and everything fits. HandOut uses the group lists
 * that LineChecks::Run fills, so Run must come first. Storing matches by subject and group: a line
 * already there gets the new teacher, the rest go into free slots. RebuildDepartLines works the
 * other way and merges subject lines into department lines group by group.
 */
#include "dataentry/depart_subject_lines.h"

#include <algorithm>
#include <set>
#include <utility>

#include "generation/validation.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/line_sessions.h"
#include "model/text.h"

namespace zw {

namespace {

constexpr std::string_view kSection = "DEPART";

// Count is held between 0 and the limit, so the loops over groups cannot run past the slots there
// are.
int32_t GroupSlots(const Model& m) { return std::clamp<int32_t>(m.Groups.Count, 0, m.Groups.Limit()); }
int32_t DepartSlots(const Model& m)
{
    return std::min<int32_t>(MaxDepartmentLines, static_cast<int32_t>(m.DepartmentLines.size()));
}

std::string_view Level(const Resource& g) { return TextOf(g.NIVEL(), kNivelSize); }
std::string_view Course(const Resource& g) { return TextOf(g.CURSO(), kCursoSize); }

bool Contains(const std::vector<int32_t>& list, int32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// The groups in use of the level and course, in slot order.
std::vector<int32_t> GroupsOf(const Model& m, std::string_view level, std::string_view course)
{
    std::vector<int32_t> out;
    for (int32_t g = 0; g < GroupSlots(m); ++g) {
        const Resource& r = m.Groups[static_cast<size_t>(g)];
        if (r.id != kNone && Level(r) == level && Course(r) == course)
            out.push_back(g);
    }
    return out;
}

// Asked apart from GroupsOf so that an unknown level and an unknown course of a known level give
// different findings.
bool LevelKnown(const Model& m, std::string_view level)
{
    for (int32_t g = 0; g < GroupSlots(m); ++g) {
        const Resource& r = m.Groups[static_cast<size_t>(g)];
        if (r.id != kNone && Level(r) == level)
            return true;
    }
    return false;
}

// The lines of the department that take part: in use, active, of that
// department.
bool Takes(const DepartmentLine& d, int32_t slot, const std::string& department)
{
    return d.id == slot && d.MARCA != 0 && TextOf(d.DEPART) == department;
}

// Half-periods of a session text as the check counts them: a half sign 1,
// any other character twice its distance from the digit 0.
int SessionsTotal(std::string_view sesi)
{
    // For example "22½" gives 4 + 4 + 1 = 9 half-periods, the same unit that ParseDuration gives
    // for NHORAS, so the two can be compared directly.
    int total = 0;
    for (char ch : sesi)
        total += ch == kHalfSign ? 1 : 2 * (static_cast<unsigned char>(ch) - '0');
    return total;
}

int SessionElements(std::string_view sesi)
{
    // Counts items until DurationItem gives 0; the bound by the length of the text ends the loop
    // in any case.
    int n = 0;
    while (n <= static_cast<int>(sesi.size()) && DurationItem(sesi, n) != 0)
        ++n;
    return n;
}

// Checks one department line and files each finding in the error table under the line's row. It
// keeps references to the model, the tables and the line, so it must not outlive them, and it is
// meant for one Run: the clean flag is never set back to true.
class LineChecks {
public:
    LineChecks(Model& m, ValidationTables& checks, const DepartmentLine& d, int32_t number)
        : m_(m), checks_(checks), d_(d), number_(number)
    {
    }

    // The line's findings, in rule order; true when it has none. Fills the
    // line's groups and the groups each known teacher slot names.
    bool Run()
    {
        const std::string_view level = TextOf(d_.NIVEL), course = TextOf(d_.CURSO);
        // An unknown level or course ends the checks at once, because no group letter could be
        // resolved without them and the later findings would only repeat the same mistake.
        if (!LevelKnown(m_, level))
            return Finding("SErrNivelDepart", "Nivel desconocido en línea nº %d", 1);
        levelCourse_ = GroupsOf(m_, level, course);
        if (levelCourse_.empty())
            return Finding("SErrCursoDepart", "Curso desconocido en línea nº %d", 2);
        const std::vector<int32_t> named = ResolveGroupLetters(m_, level, course, TextOf(d_.GRUPOS));
        const bool names = !named.empty();
        // A line that names no groups stands for all groups of its level and course: with A, B and
        // C there, an empty GRUPOS needs NGRUPOS = 3.
        lineGroups = names ? named : levelCourse_;
        if (!names && d_.NGRUPOS != static_cast<int32_t>(levelCourse_.size()))
            Finding("SErrNumGruposDepart", "Nº de grupos erróneo en línea nº %d", 7);
        // Letters that match no group are dropped by ResolveGroupLetters, so "A,X" without a group
        // X resolves to one group and fails here against NGRUPOS = 2. The run stops, as the shares
        // below would be measured against a wrong list.
        if (names && d_.NGRUPOS != static_cast<int32_t>(named.size()))
            return Finding("SErrNumGruposDepart", "Nº de grupos erróneo en línea nº %d", 7);
        for (int32_t g : named)
            if (!Contains(levelCourse_, g))
                Finding("SErrGrupoNoExisteDepart", "Grupo no existe en línea nº %d", 8);
        int32_t shares = 0;
        for (int k = 0; k < 10; ++k) {
            // Slots without a real teacher, the undetermined one included, add nothing to the
            // shares.
            if (!IsRealIndex(d_.teachers[k]))
                continue;
            slotGroups[k] = ResolveGroupLetters(m_, level, course, TextOf(d_.GR[k]));
            const int32_t n = static_cast<int32_t>(slotGroups[k].size());
            // A teacher's letters are optional: without them the count alone stands and HandOut
            // picks the groups. Once letters are given, they must account for the whole count.
            if (n > 0 && n != d_.NGR[k])
                Finding("SErrNumGruposProfDepart", "Nº de grupos erróneo en un profesor en línea nº %d", 10);
            for (int32_t g : slotGroups[k])
                if (!Contains(lineGroups, g))
                    Finding("SErrGrupoNoExisteProfDepart", "Grupo no existe en un profesor en línea nº %d", 9);
            shares += d_.NGR[k];
        }
        // The teachers must cover the line exactly: three groups may be shared as 2 + 1, while 2 +
        // 2 or a single 2 is a finding.
        if (shares != static_cast<int32_t>(lineGroups.size()))
            Finding("SErrSumaGruposProfDepart",
                    "Suma de grupos de profesores distinta de nº de grupos en línea nº %d", 10);
        const int h = ParseDuration(TextOf(d_.NHORAS));
        // The bounds are in half-periods: a week of 5 days with 6 periods allows 1 to 60, that is,
        // up to 30 hours.
        if (h < 1 || h > m_.Days * m_.Periods * 2)
            Finding("SErrNHIncorr", "Nº de horas incorrecto en línea nº %d", 5);
        const std::string_view sesi = TextOf(d_.SESI);
        const std::string halves{kHalfSign, kHalfSign};
        // A half sign has to follow a digit, so a lone half is written "0½"; a half sign at the
        // start or right after another one is refused.
        if ((!sesi.empty() && sesi.front() == kHalfSign) || sesi.find(halves) != std::string_view::npos) {
            // This message has no place for the line number, so it bypasses Finding and has to
            // clear the clean flag itself.
            AddDataError(m_, checks_,
                         MessageText(*m_.host, "SErrAntesDe", "En sesiones. Antes del '½' debe haber un número (0,1,2..)"),
                         kSection, number_ - 1, 6);
            clean_ = false;
        }
        if (SessionsTotal(sesi) != h)
            Finding("SErrTotSes", "Total de sesiones diferente de nº de horas. Línea nº %d", 6);
        if (SessionElements(sesi) > MaxPlanItems)
            Finding("SErrDemaSes", "Demasiadas sesiones (más de 14) en línea nº %d", 6);
        if (d_.TIPO != 0 && d_.TIPO != 'G' && d_.TIPO != 'B')
            Finding("SErrTipoIncorr", "Tipo incorrecto (' ' o 'G' o 'B') en línea nº %d", 7);
        return clean_;
    }

    // Results of Run for HandOut. A run that ended early leaves them partly filled, which is why
    // HandOut is called only while no finding exists.
    std::vector<int32_t> lineGroups;
    std::vector<int32_t> slotGroups[10];

private:
    // The result is always false, so a check can end the run with "return Finding(...)"; checks
    // that ignore it go on, and clean_ remembers the finding. Row positions count from 0 and line
    // numbers from 1, hence number_ - 1.
    bool Finding(const char* key, const char* text, int item)
    {
        AddDataError(m_, checks_, FormattedMessage(*m_.host, key, text, static_cast<int>(number_)), kSection,
                     number_ - 1, item);
        clean_ = false;
        return false;
    }

    Model& m_;
    ValidationTables& checks_;
    const DepartmentLine& d_;
    int32_t number_;
    std::vector<int32_t> levelCourse_;
    bool clean_ = true;
};

// A subject line of the department line for group g and teacher slot k.
SubjectAssignment PendingLine(const Model& m, const DepartmentLine& d, int32_t g, int k)
{
    SubjectAssignment a = EmptySubjectAssignment();
    CopyText(a.ASIG, TextOf(d.ASIG));
    a.subjectName = d.subjectName;
    // With PROFINDET set, the teacher of slot k is left out and each line goes to the undetermined
    // teacher; the real names reach the subject-teacher rows through CopyTeachers.
    if (d.PROFINDET) {
        a.teacher = kSeveral;
        CopyText(a.PROF, "*");
    } else {
        a.teacher = d.teachers[k];
        CopyText(a.PROF, TextOf(d.PR[k]));
    }
    a.TIPO = d.TIPO;
    CopyText(a.NHORAS, TextOf(d.NHORAS));
    CopyText(a.SESI, TextOf(d.SESI));
    a.group = g;
    CopyText(a.GRUP, TextOf(m.Groups[static_cast<size_t>(g)].ABREV));
    return a;
}

// The two passes of the hand-out: the groups each teacher slot names, then
// the rest of the line's groups in turn.
void HandOut(const Model& m, const DepartmentLine& d, const LineChecks& c, std::vector<SubjectAssignment>& pending)
{
    // The pool holds the groups nobody has named yet. With groups 0, 1 and 2, a first teacher with
    // NGR 2 and no letters and a second who names group 1, the first pass gives 1 to the second
    // teacher, and the second pass gives 0 and 2 to the first. A single pass would hand group 1 to
    // the first teacher as well.
    std::vector<int32_t> pool = c.lineGroups;
    for (int k = 0; k < 10; ++k)
        for (int32_t g : c.slotGroups[k]) {
            pending.push_back(PendingLine(m, d, g, k));
            if (auto it = std::find(pool.begin(), pool.end(), g); it != pool.end())
                pool.erase(it);
        }
    for (int k = 0; k < 10; ++k) {
        if (!IsRealIndex(d.teachers[k]))
            continue;
        // A slot with letters has had its full count served in the first pass, so nothing is left
        // for it here; a slot without letters takes its NGR from the front of the pool.
        for (int32_t n = d.NGR[k] - static_cast<int32_t>(c.slotGroups[k].size()); n > 0 && !pool.empty(); --n) {
            pending.push_back(PendingLine(m, d, pool.front(), k));
            pool.erase(pool.begin());
        }
    }
}

// The subject by which the storing matches lines and rows: its index when
// the abbreviation names a subject, else the abbreviation as typed, so that
// two abbreviations that name no subject never become one line or row.
std::string SubjectKey(int32_t subjectName, std::string_view asig)
{
    // The "?" keeps typed text apart from indexes: subject 12 has the key "12", while an unknown
    // abbreviation "12" has "?12".
    return IsRealIndex(subjectName) ? std::to_string(subjectName) : "?" + std::string(asig);
}
std::string SubjectKey(const SubjectAssignment& a) { return SubjectKey(a.subjectName, TextOf(a.ASIG)); }
std::string SubjectKey(const DepartmentLine& d) { return SubjectKey(d.subjectName, TextOf(d.ASIG)); }

bool SameRowKey(const SubjectTeacherRow& r, const DepartmentLine& d)
{
    return SubjectKey(r.subjectName, TextOf(r.ASIG)) == SubjectKey(d) && TextOf(r.NIVEL) == TextOf(d.NIVEL) &&
           TextOf(r.CURSO) == TextOf(d.CURSO);
}

// Overwrites all ten teacher slots, so nothing of the row's earlier teachers remains. A "*"
// becomes empty text, and a name that matches no teacher keeps its text but gets kNone and a count
// of 0.
void CopyTeachers(SubjectTeacherRow& r, const DepartmentLine& d)
{
    for (int k = 0; k < 10; ++k) {
        const std::string_view pr = TextOf(d.PR[k]);
        CopyText(r.PR[k], pr == "*" ? std::string_view() : pr);
        const bool known = IsRealIndex(d.teachers[k]);
        r.teachers[k] = known ? d.teachers[k] : kNone;
        // The row holds the count in one byte; the clamp turns 300 into 255, where a plain cast
        // would wrap it to 44.
        r.NGR[k] = known ? static_cast<uint8_t>(std::clamp(d.NGR[k], 0, 255)) : 0;
    }
}

} // namespace

// Groups come back in the order of the letters, and a letter typed twice is listed twice. A letter
// without a group leaves no trace in the result, so a caller that cares has to compare counts, as
// LineChecks does.
std::vector<int32_t> ResolveGroupLetters(const Model& m, std::string_view level, std::string_view course,
                                         std::string_view letters)
{
    std::vector<int32_t> out;
    // Each entry names one group by its letter; blanks around it are
    // ignored, an empty entry names none, and an entry of several
    // characters is taken by its first.
    size_t start = 0;
    // Setting start one past the comma ends the loop after the last entry; with "A," one more
    // empty entry is met at the end of the text and skipped.
    while (start <= letters.size()) {
        size_t end = letters.find(',', start);
        if (end == std::string_view::npos)
            end = letters.size();
        std::string_view entry = letters.substr(start, end - start);
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        start = end + 1;
        if (entry.empty())
            continue;
        const std::string_view letter = entry.substr(0, 1);
        for (int32_t g = 0; g < GroupSlots(m); ++g) {
            const Resource& r = m.Groups[static_cast<size_t>(g)];
            // The first group slot that fits wins, so an entry never yields more than one group.
            if (r.id != kNone && Level(r) == level && Course(r) == course && TextOf(r.GRUPO(), kGrupoSize) == letter) {
                out.push_back(g);
                break;
            }
        }
    }
    return out;
}

CreateSubjectLinesResult CreateSubjectLines(Model& m, ValidationTables& checks, const std::string& department,
                                            std::span<const int32_t> numbers)
{
    using Outcome = CreateSubjectLinesResult::Outcome;
    CreateSubjectLinesResult result;
    std::vector<SubjectAssignment> pending;

    ClearErrorsTable(m, checks);
    // The count starts afresh because it decides below whether lines are handed out and whether
    // anything is stored.
    m.DataErrors = 0;
    AddDataError(m, checks, MessageText(*m.host, "SErrDepart", "EN DEPARTAMENTOS"), kSection, -1, -1);
    checks.SetValidating(true);
    // Switches validating off again on each way out of the function, the early returns included.
    struct Unset {
        ValidationTables& c;
        ~Unset() { c.SetValidating(false); }
    } unset{checks};
    for (int32_t slot = 0; slot < DepartSlots(m); ++slot) {
        const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
        if (!Takes(d, slot, department))
            continue;
        // Messages name the line by its table row; when the span is too short for the slot, its
        // position counted from 1 stands in.
        const int32_t number = static_cast<size_t>(slot) < numbers.size() ? numbers[static_cast<size_t>(slot)] : slot + 1;
        LineChecks c(m, checks, d, number);
        c.Run();
        // After the first finding no more lines are handed out, but the remaining ones are still
        // checked, so that one run shows the findings of the whole department.
        if (m.DataErrors == 0)
            HandOut(m, d, c, pending);
    }
    if (m.DataErrors) {
        AddDataError(m, checks,
                     MessageText(*m.host, "SHayErrorDepart", "Hay errores. No se han creado las asignaturas."),
                     kSection, -1, -1);
        checks.AdjustErrorPane();
        result.outcome = Outcome::Findings;
        return result;
    }
    checks.AdjustErrorPane();

    // The subject-teacher rows the lines of the undetermined teacher need.
    std::vector<int32_t> rowLines;
    for (int32_t slot = 0; slot < DepartSlots(m); ++slot) {
        const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
        if (Takes(d, slot, department) && d.PROFINDET)
            rowLines.push_back(slot);
    }
    // With nothing to store, the result goes back with the outcome it was created with.
    if (pending.empty() && rowLines.empty())
        return result;

    // Room for everything first: what is stored is stored whole.
    const int32_t lineSlots = SubjectLineSlots(m);
    auto usedLine = [&](int32_t i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        return a.id >= 0 && a.id < MaxSubjectAssignments;
    };
    // Keyed by subject and group. Being a set, `added` counts two pending lines for the same pair
    // once, which matches the storing below, where the second finds the first and replaces its
    // teacher.
    std::set<std::pair<std::string, int32_t>> existing, added;
    int32_t freeLines = 0;
    for (int32_t i = 0; i < lineSlots; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (usedLine(i))
            existing.insert({SubjectKey(a), a.group});
        else if (a.id == kNone)
            ++freeLines;
    }
    for (const SubjectAssignment& p : pending)
        if (!existing.contains({SubjectKey(p), p.group}))
            added.insert({SubjectKey(p), p.group});
    const int32_t rowSlots = SubjectTeacherRowSlots(m);
    int32_t freeRows = 0;
    for (int32_t i = 0; i < rowSlots; ++i)
        freeRows += m.SubjectTeacherRows[static_cast<size_t>(i)].id == kNone ? 1 : 0;
    int32_t newRows = 0;
    {
        // Lines with the same subject, level and course share one subject-teacher row, so a row
        // already planned for an earlier line is not counted again.
        std::vector<const DepartmentLine*> planned;
        for (int32_t slot : rowLines) {
            const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
            bool found = std::any_of(planned.begin(), planned.end(), [&](const DepartmentLine* o) {
                return SubjectKey(*o) == SubjectKey(d) && TextOf(o->NIVEL) == TextOf(d.NIVEL) &&
                       TextOf(o->CURSO) == TextOf(d.CURSO);
            });
            for (int32_t i = 0; i < rowSlots && !found; ++i) {
                const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
                found = r.id != kNone && SameRowKey(r, d);
            }
            if (!found) {
                planned.push_back(&d);
                ++newRows;
            }
        }
    }
    // Nothing has been stored yet, so this return leaves the subject lines and rows as they were.
    // Five new lines with three free slots report 2 without room.
    if (static_cast<int32_t>(added.size()) > freeLines || newRows > freeRows) {
        result.outcome = Outcome::NoRoom;
        result.linesWithoutRoom = std::max<int32_t>(0, static_cast<int32_t>(added.size()) - freeLines);
        result.rowsWithoutRoom = std::max<int32_t>(0, newRows - freeRows);
        return result;
    }

    // The new lines' slots, by the rule every new line follows.
    const std::vector<int32_t> newSlots = ChooseLineSlots(m, added.size());
    size_t nextSlot = 0;
    for (const SubjectAssignment& p : pending) {
        int32_t target = -1;
        // The search runs over the slots afresh for each pending line, so it also finds lines
        // stored earlier in this loop; the number of slots chosen above depends on that.
        for (int32_t i = 0; i < lineSlots && target < 0; ++i) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
            if (usedLine(i) && a.group == p.group && SubjectKey(a) == SubjectKey(p))
                target = i;
        }
        if (target >= 0) {
            SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(target)];
            // Only the teacher changes; the hours, sessions and type of the line already there
            // stay as they are.
            a.teacher = p.teacher;
            CopyText(a.PROF, TextOf(p.PROF));
            ++result.replaced;
            continue;
        }
        if (nextSlot >= newSlots.size())
            continue; // cannot happen: the room was counted above
        const int32_t i = newSlots[nextSlot++];
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a = p;
        // A line's id is the slot it stands in; the pending copy did not have its slot yet.
        a.id = i;
        if (i >= m.SubjectAssignmentCount)
            m.SubjectAssignmentCount = i + 1;
        ++result.added;
    }

    for (int32_t slot : rowLines) {
        const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
        int32_t target = -1;
        // Rows filled earlier in this loop are found too, so when two lines share a row the
        // teachers of the later line stand.
        for (int32_t i = 0; i < rowSlots && target < 0; ++i) {
            const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
            if (r.id != kNone && SameRowKey(r, d))
                target = i;
        }
        if (target < 0)
            for (int32_t i = 0; i < rowSlots && target < 0; ++i)
                if (m.SubjectTeacherRows[static_cast<size_t>(i)].id == kNone) {
                    target = i;
                    SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
                    r = EmptySubjectTeacherRow();
                    CopyText(r.ASIG, TextOf(d.ASIG));
                    r.subjectName = d.subjectName;
                    CopyText(r.NIVEL, TextOf(d.NIVEL));
                    CopyText(r.CURSO, TextOf(d.CURSO));
                    if (i >= m.SubjectTeacherRowCount)
                        m.SubjectTeacherRowCount = i + 1;
                }
        if (target < 0)
            continue; // cannot happen: the room was counted above
        SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(target)];
        CopyTeachers(r, d);
        // Set for a reused row as well as a new one; a new row counts as free until it gets its id
        // here.
        r.id = target;
        ++result.rowsWritten;
    }
    result.outcome = Outcome::Stored;
    return result;
}

// ---- Rebuilding ----------------------------------------------------------------------

RebuildResult RebuildDepartLines(Model& m, const std::string& department, const std::string& filter,
                                 std::span<const int32_t> selected, std::span<int32_t> numbers)
{
    // Works in two ways. With a department given, the subject lines whose ids are in `selected`
    // are filed under it; with an empty one, `selected` is not consulted and lines are taken whose
    // teacher's department equals `filter`.
    RebuildResult result;
    const std::set<int32_t> chosen(selected.begin(), selected.end());
    const int32_t slots = DepartSlots(m);
    const int32_t lines = std::clamp(m.SubjectAssignmentCount, 0, SubjectLineSlots(m));
    for (int32_t j = 0; j < lines; ++j) {
        const SubjectAssignment* a = SubjectAssignmentAt(m, j);
        if (!a || a->id < 0 || a->id >= MaxSubjectAssignments || a->subjectName == kNone)
            continue;
        const Resource* group = IsRealIndex(a->group) ? m.Groups.At(a->group) : nullptr;
        if (!group)
            continue;
        std::string lineDepartment = department;
        if (department.empty()) {
            const Resource* teacher = IsRealIndex(a->teacher) ? m.Teachers.At(a->teacher) : nullptr;
            // In this mode a subject line without a real teacher is passed over, as it has no
            // department to be filed under.
            if (!teacher || TextOf(teacher->DEPART(), kDepartSize) != filter)
                continue;
            lineDepartment = std::string(TextOf(teacher->DEPART(), kDepartSize));
        } else if (!chosen.contains(a->id)) {
            continue;
        }
        const std::string_view level = Level(*group), course = Course(*group);
        const std::string letter(TextOf(group->GRUPO(), kGrupoSize).substr(0, 1));

        int32_t found = -1, free = -1;
        // The first empty slot is noted on the way, but the search goes on, since a matching line
        // may stand after a gap.
        for (int32_t s = 0; s < slots && found < 0; ++s) {
            const DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(s)];
            if (d.id == kNone) {
                if (free < 0)
                    free = s;
                continue;
            }
            // Sessions are compared as text, so "21" and "12" lead to two department lines
            // although their totals agree.
            if (d.id == s && TextOf(d.ASIG) == TextOf(a->ASIG) && TextOf(d.NIVEL) == level &&
                TextOf(d.CURSO) == course && TextOf(d.SESI) == TextOf(a->SESI))
                found = s;
        }
        // Half-periods become whole hours, and an odd half is dropped: 5 half-periods count as 2.
        const int32_t hours = ParseDuration(TextOf(a->NHORAS)) / 2;
        if (found < 0) {
            if (free < 0) {
                ++result.notFiled;
                continue;
            }
            DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(free)];
            d = EmptyDepartmentLine();
            d.id = free;
            if (static_cast<size_t>(free) < numbers.size())
                numbers[static_cast<size_t>(free)] = free;
            CopyText(d.DEPART, lineDepartment);
            CopyText(d.ASIG, TextOf(a->ASIG));
            d.subjectName = a->subjectName;
            CopyText(d.NIVEL, level);
            CopyText(d.CURSO, course);
            CopyText(d.NHORAS, TextOf(a->NHORAS));
            CopyText(d.SESI, TextOf(a->SESI));
            d.TIPO = a->TIPO;
            d.NGRUPOS = 1;
            d.THORAS = hours;
            CopyText(d.GRUPOS, letter);
            CopyText(d.PR[0], TextOf(a->PROF));
            d.teachers[0] = a->teacher;
            d.NGR[0] = 1;
            CopyText(d.GR[0], letter);
            ++result.added;
            continue;
        }
        DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(found)];
        const std::string grupos(TextOf(d.GRUPOS));
        // The group is already on the line, so nothing is added and none of the result's tallies
        // changes.
        if (grupos.find(letter) != std::string::npos)
            continue;
        // The letters must fit their fields, or the group is not filed.
        int k = -1;
        for (int i = 0; i < 10 && k < 0; ++i)
            if (d.teachers[i] == a->teacher)
                k = i;
        const bool known = k >= 0;
        // A teacher not yet on the line takes the first empty slot. When all ten are taken, k
        // stays -1 and the group joins the line without a teacher's share.
        for (int i = 0; i < 10 && k < 0; ++i)
            if (d.teachers[i] == kNone)
                k = i;
        const std::string newGrupos = grupos + "," + letter;
        // With GRUPOS "A" and letter B the line becomes "A,B"; a teacher already holding "A" gets
        // "A,B", while one new to the line gets just "B".
        const std::string newGr = k < 0 ? std::string() : std::string(TextOf(d.GR[k])) + (known ? "," : "") + letter;
        // A text as long as its field is refused too, which keeps a place for the closing zero.
        // Both texts are tested before anything changes, so a refused group leaves no half-updated
        // line.
        if (newGrupos.size() >= sizeof d.GRUPOS || newGr.size() >= sizeof d.GR[0]) {
            ++result.notFiled;
            continue;
        }
        ++d.NGRUPOS;
        CopyText(d.GRUPOS, newGrupos);
        // Each group adds its own hours: a second group of 3 hours brings the line from 3 to 6.
        d.THORAS += hours;
        if (k >= 0) {
            if (known) {
                ++d.NGR[k];
            } else {
                CopyText(d.PR[k], TextOf(a->PROF));
                d.teachers[k] = a->teacher;
                d.NGR[k] = 1;
            }
            CopyText(d.GR[k], newGr);
        }
        ++result.extended;
    }
    // The count is taken from the slots themselves, as a new line may have filled a gap below the
    // highest slot in use; gaps that remain are included in it.
    int32_t highest = -1;
    for (int32_t s = 0; s < slots; ++s)
        if (m.DepartmentLines[static_cast<size_t>(s)].id != kNone)
            highest = s;
    m.DepartmentLineCount = highest + 1;
    return result;
}

} // namespace zw
