/*
 * Measures how far a timetable, or one candidate cell in it, breaks the rules written in a
 * distribution code. A code is read term by term into half-slot ranges or block counts, which are
 * compared with an occupancy grid. The tests of a candidate share one routine and differ in what
 * counts as occupied: any session for a resource, only the line's own sessions for a subject line.
 * They stop at the first broken term, while the count over a whole timetable adds up the
 * shortfalls. The alternation test stands apart: it collects the days on which the subject is
 * already taught and judges the candidate's day against them.
 */
#include "model/rules.h"

#include <algorithm>

#include "model/distribution.h"

namespace zw {

namespace {

struct Week {
    int days;
    int dayLength;   // half-slots
    explicit Week(const Model& m)
        : days(std::clamp(m.Days, 0, MaxDays)), dayLength(2 * std::clamp(m.Periods, 0, MaxPeriods)) {}
};

// One decoded term. The range runs from `from` up to but not including `to`; a blocks rule uses
// `count` in place of the range, and both are read from the same character.
struct Term {
    char head, type;
    int from, to;   // half-slots, within the day
    int count;      // a blocks rule's number of blocks
};

// A term takes DistributionTermSize characters: head, type, then two digits counted up from '0'.
// "3p26" asks for three days with half-slots 2 to 5 free. The range is cut to the length of the
// day, the block count is not. `t` must be below MaxDistributionTerms, as nothing is checked here.
Term TermAt(const DistributionCode& code, int t, const Week& w)
{
    const char* p = code.data() + t * DistributionTermSize;
    return Term{p[0], p[1], std::clamp(p[2] - '0', 0, w.dayLength), std::clamp(p[3] - '0', 0, w.dayLength),
                std::max(0, p[2] - '0')};
}

bool IsCount(char head) { return head >= '1' && head <= '9'; }
bool IsDayHead(char head) { return head >= 'A' && head <= 'G'; }

// Block q of a day: [start, end) in half-slots. A missing bound closes the
// block at the end of the day.
struct Blocks {
    int count;
    std::array<int, 10> start;
    std::array<int, 10> end;
    Blocks(const Model& m, const Week& w)
    {
        count = std::clamp(m.BlockCount, 1, 9);
        for (int q = 0; q < count; ++q) {
            start[q] = std::clamp(m.BlockBounds[static_cast<size_t>(q)], 0, w.dayLength);
            const int next = m.BlockBounds[static_cast<size_t>(q + 1)];
            // With two blocks, bounds 0, 6, 0 and a day of 12 half-slots, the blocks are [0, 6)
            // and [6, 12): the last bound does not lie after its start, so the day's end stands in
            // for it.
            end[q] = next > start[q] ? std::min(next, w.dayLength) : w.dayLength;
        }
    }
};

// The rules of one code against a grid whose occupied cells `occupied`
// tells, for a candidate cell. `lineRules` selects the subject-line variant of
// the interval pairs.
template <typename Occupied>
int CheckRules(const Model& m, const DistributionCode& code, int cell, char level, bool lineRules, Occupied occupied)
{
    if (code[0] == '\0')
        return 0;
    const Week w(m);
    // Also guards the division below, since a week without periods has a day length of 0.
    if (w.dayLength == 0 || cell < 0)
        return 0;
    const int d = cell / w.dayLength;
    const int s = cell % w.dayLength;

    // An empty range, with `from` not below `to`, counts as free.
    auto rangeFree = [&](int day, int from, int to) {
        for (int h = from; h < to; ++h)
            if (occupied(day * w.dayLength + h))
                return false;
        return true;
    };
    // The candidate is not in the grid yet, so its own half-slot is counted as occupied here.
    auto taken = [&](int day, int from, int to) {
        return (day == d && s >= from && s < to) || !rangeFree(day, from, to);
    };

    for (int t = 0; t < MaxDistributionTerms; ++t) {
        const Term term = TermAt(code, t, w);
        // An empty term does not end the code; the terms after it are still read.
        if (term.head == '\0' || term.head == 'T')
            continue;
        if (IsCount(term.head)) {
            // Count terms before a blocks rule or an interval pair have no
            // effect: their types lie below every level.
            if (term.type < level || term.type == 'B' || term.type == 'I' || term.type == 'i')
                continue;
            const int n = term.head - '0';
            // Counts the days whose range would stay free with the candidate placed. If three free
            // days are asked for in a week of five, two other days are occupied and the candidate
            // falls in the range on a third, two remain and the shortfall is 1.
            int free = 0;
            for (int day = 0; day < w.days; ++day)
                if (!(day == d && s >= term.from && s < term.to) && rangeFree(day, term.from, term.to))
                    ++free;
            if (free < n)
                return n - free;
            continue;
        }
        if (term.type == 'I') {
            if (t + 1 >= MaxDistributionTerms)
                continue;
            // A pair takes two neighbouring terms, 'I' then 'i'. The second is met again on the
            // next pass, where none of the branches acts on it.
            const Term second = TermAt(code, t + 1, w);
            if (second.type != 'i')
                continue;
            // Stays at -1 when the pair does not concern this candidate.
            int day1 = -1, day2 = -1;
            // One '@' is enough to put both ranges on the candidate's day, even if the other head
            // names a day.
            if (term.head == '@' || second.head == '@') {
                const bool inside = (s >= term.from && s < term.to) || (s >= second.from && s < second.to);
                if (lineRules || inside)
                    day1 = day2 = d;
            } else if (IsDayHead(term.head) && IsDayHead(second.head)) {
                const int h1 = term.head - 'A', h2 = second.head - 'A';
                // A subject line is tested as soon as the candidate is on either day; a resource
                // only when the candidate falls inside one of the two ranges.
                const bool examined = lineRules ? (h1 == d || h2 == d)
                                                : ((h1 == d && s >= term.from && s < term.to)
                                                   || (h2 == d && s >= second.from && s < second.to));
                if (examined) {
                    day1 = h1;
                    day2 = h2;
                }
            }
            if (day1 >= 0) {
                // `r` is the number of ranges still free. The pair breaks only when it reaches 0,
                // so the shortfall returned is 2.
                const int r = 2 - (taken(day1, term.from, term.to) ? 1 : 0) - (taken(day2, second.from, second.to) ? 1 : 0);
                if (r < 1)
                    return 2 - r;
            }
            continue;
        }
        if (term.type == 'B' && (term.head == '@' || term.head - 'A' == d)) {
            const Blocks blocks(m, w);
            // A demand above the number of blocks is lowered to one less than that number: five
            // asked of three blocks becomes two. If the candidate and another session then take
            // two of the three, one is free and the shortfall is 1.
            int need = term.count;
            if (need > blocks.count)
                need = blocks.count - 1;
            int free = blocks.count;
            for (int q = 0; q < blocks.count; ++q)
                if (taken(d, blocks.start[q], blocks.end[q]))
                    --free;
            if (free < need)
                return need - free;
        }
    }
    return 0;
}

// The second layer starts GridCells after the first. Cells past the end of the span count as free,
// so a span holding a single layer works too.
bool LayerOccupied(std::span<const int32_t> occupancy, int cell)
{
    const size_t c = static_cast<size_t>(cell);
    if (c < occupancy.size() && occupancy[c] != kEmptyCell)
        return true;
    return c + GridCells < occupancy.size() && occupancy[c + GridCells] != kEmptyCell;
}

// A null `table` means that there is no grid; Occupancy() may be called only after that has been
// ruled out.
struct Reference {
    const ResourceTable* table = nullptr;
    int32_t index = kNone;
    std::span<const int32_t> Occupancy() const { return table->Occupancy(static_cast<size_t>(index)); }
};

// The grid a session's line is judged against: its group's, else its
// teacher's, else its room's (reassigned ones first). The line rules take the
// chosen teacher or room only for an undetermined one.
Reference ReferenceGrid(const Model& m, const Session& s, bool chosenOnlyWhenUndetermined)
{
    struct Candidate { const ResourceTable* table; int32_t index; bool wanted; };
    const Candidate candidates[] = {
        {&m.Groups, s.reassignedGroup, true},
        {&m.Groups, s.group, true},
        {&m.Teachers, s.reassignedTeacher, true},
        {&m.Teachers, s.teacher, true},
        {&m.Teachers, s.chosenTeacher, !chosenOnlyWhenUndetermined || s.teacher == kSeveral},
        {&m.Rooms, s.reassignedRoom, true},
        {&m.Rooms, s.room, true},
        {&m.Rooms, s.chosenRoom, !chosenOnlyWhenUndetermined || s.room == kSeveral},
    };
    for (const Candidate& c : candidates) {
        if (!c.wanted || !IsRealIndex(c.index))
            continue;
        // The first real index decides; one outside the table gives no grid.
        if (c.table->At(c.index) == nullptr)
            return {};
        return {c.table, c.index};
    }
    return {};
}

// Gives null for an index outside the table, so values read from a grid or a ring link can be
// passed unchecked.
const Session* SessionOf(const Model& m, int32_t i)
{
    return (i >= 0 && static_cast<size_t>(i) < m.Sessions.size()) ? &m.Sessions[static_cast<size_t>(i)] : nullptr;
}

} // namespace

int CheckRuleI(const Model& m, std::span<const int32_t> occupancy, const DistributionCode& code, int cell, char level)
{
    return CheckRules(m, code, cell, level, false, [&](int c) { return LayerOccupied(occupancy, c); });
}

int CheckRuleB(const Model& m, const Session& session, const DistributionCode& code, int cell, char level)
{
    if (code[0] == '\0')
        return 0;
    const Reference ref = ReferenceGrid(m, session, true);
    if (ref.table == nullptr)
        return 0;
    const std::span<const int32_t> occupancy = ref.Occupancy();
    // Sessions of other lines leave a cell free here: the line is judged against its own sessions
    // only.
    auto ownSession = [&](size_t c) {
        if (c >= occupancy.size() || occupancy[c] == kEmptyCell)
            return false;
        const Session* other = SessionOf(m, occupancy[c]);
        return other != nullptr && other->assignment == session.assignment;
    };
    return CheckRules(m, code, cell, level, true, [&](int c) {
        return ownSession(static_cast<size_t>(c)) || ownSession(static_cast<size_t>(c) + GridCells);
    });
}

// There is no candidate and no level here, so count terms of every level are added. Two terms that
// fall short by 1 and 2 give 3.
int CheckRuleCounts(const Model& m, std::span<const int32_t> occupancy, const DistributionCode& code)
{
    if (code[0] == '\0')
        return 0;
    const Week w(m);
    if (w.dayLength == 0)
        return 0;
    const Blocks blocks(m, w);
    auto rangeOccupied = [&](int day, int from, int to) {
        for (int h = from; h < to; ++h)
            if (LayerOccupied(occupancy, day * w.dayLength + h))
                return true;
        return false;
    };

    // Each rule adds only its shortfall, so that a rule kept with room to
    // spare does not hide another that is broken.
    int total = 0;
    for (int t = 0; t < MaxDistributionTerms; ++t) {
        const Term term = TermAt(code, t, w);
        if (term.head == '\0' || term.head == 'T')
            continue;
        if (IsCount(term.head)) {
            if (term.type == 'B' || term.type == 'I' || term.type == 'i')
                continue;
            int freeDays = 0;
            for (int day = 0; day < w.days; ++day)
                if (!rangeOccupied(day, term.from, term.to))
                    ++freeDays;
            total += std::max(0, (term.head - '0') - freeDays);
            continue;
        }
        if (term.type == 'I' && t + 1 < MaxDistributionTerms) {
            const Term second = TermAt(code, t + 1, w);
            if (second.type != 'i')
                continue;
            // A day on which both ranges hold sessions breaks the pair by 2,
            // as the test of a single cell measures it.
            if (term.head == '@' || second.head == '@') {
                // Each day is judged separately, so a pair broken on two days adds 4.
                for (int day = 0; day < w.days; ++day)
                    if (rangeOccupied(day, term.from, term.to) && rangeOccupied(day, second.from, second.to))
                        total += 2;
            } else if (IsDayHead(term.head) && IsDayHead(second.head)) {
                if (rangeOccupied(term.head - 'A', term.from, term.to)
                    && rangeOccupied(second.head - 'A', second.from, second.to))
                    total += 2;
            }
            continue;
        }
        if (term.type == 'B') {
            int need = term.count;
            if (need > blocks.count)
                need = blocks.count - 1;
            // With '@' the rule is measured on every day and the shortfalls add up; a lettered
            // head picks one day, 'A' being day 0.
            for (int day = 0; day < w.days; ++day) {
                if (term.head != '@' && term.head - 'A' != day)
                    continue;
                int free = blocks.count;
                for (int q = 0; q < blocks.count; ++q)
                    if (rangeOccupied(day, blocks.start[q], blocks.end[q]))
                        --free;
                total += std::max(0, need - free);
            }
        }
    }
    return std::max(0, total);
}

// Finds the line and its reference grid, marks the days that hold the same subject for the same
// group, then compares the candidate's day with them. Each case that cannot be judged leaves early
// with 3.
int CheckDistributionAtCell(const Model& m, const Session& session, int cell, int mode)
{
    const SubjectAssignment* line = (session.assignment >= 0 && session.assignment < MaxSubjectAssignments
                                     && static_cast<size_t>(session.assignment) < m.SubjectAssignments.size())
                                        ? &m.SubjectAssignments[static_cast<size_t>(session.assignment)]
                                        : nullptr;
    bool alternating = false;
    // A line whose code demands alternation is tested whatever mode the caller passed, even mode
    // 0.
    if (line != nullptr && HasAlternation(line->distribution)) {
        mode = 3;
        alternating = true;
    }
    const Reference ref = ReferenceGrid(m, session, false);
    if (ref.table == nullptr || line == nullptr)
        return 3;
    const Week w(m);
    if (w.dayLength == 0 || cell < 0)
        return 3;
    const int d = cell / w.dayLength;
    if (line->TIPO == 'G')
        return 3;
    if (mode == 0 && !alternating)
        return 3;
    const int32_t planIndex = session.assignment;
    if (planIndex < 0 || static_cast<size_t>(planIndex) >= m.SessionPlans.size())
        return 3;
    const int n = m.SessionPlans[static_cast<size_t>(planIndex)].sameSubjectAndGroup;
    // Needs at least two sessions and three days; a week of exactly three days is tested only for
    // two sessions.
    if (n < 2 || w.days < 3 || (w.days == 3 && n != 2))
        return 3;

    // The days that already hold a session of this subject and group, looked
    // for in every member of the ring at the first half-slot of each period.
    const std::span<const int32_t> occupancy = ref.Occupancy();
    std::array<bool, MaxDays> used = {};
    for (int day = 0; day < w.days; ++day) {
        for (int h = 0; h < w.dayLength && !used[static_cast<size_t>(day)]; h += 2) {
            const size_t c = static_cast<size_t>(day * w.dayLength + h);
            if (c >= occupancy.size() || occupancy[c] == kEmptyCell)
                continue;
            const int32_t first = occupancy[c];
            int32_t k = first;
            // The step limit ends the walk if the links never lead back to `first`.
            for (int steps = 0; steps < MaxSessions; ++steps) {
                const Session* member = SessionOf(m, k);
                if (member == nullptr)
                    break;
                if (member->assignment >= 0 && member->assignment < MaxSubjectAssignments
                    && member->subjectName == session.subjectName && member->group == session.group) {
                    used[static_cast<size_t>(day)] = true;
                    break;
                }
                k = member->next;
                if (k == first)
                    break;
            }
        }
    }
    // Days outside the week count as unused, so the neighbours of the first and last day need no
    // test of their own.
    auto usedDay = [&](int day) { return day >= 0 && day < w.days && used[static_cast<size_t>(day)]; };

    if (alternating || mode >= 2) {
        const int ok = alternating ? 2 : 3;
        // Three sessions in five days fit only on days 0, 2 and 4, so an odd day breaks the
        // alternation without a look at the used days.
        if (w.days - n == 2 && w.days % 2 == 1)
            return d % 2 == 1 ? -1 : 3;
        // One day stays empty, and it should be an inner one. With four sessions in five days, day
        // 2 is refused once days 1 and 3 are used, since no inner day would be left over. With two
        // sessions in three days, day 1 is always refused.
        if (w.days - n == 1) {
            if (d == 0 || d == w.days - 1)
                return ok;
            for (int day = 1; day <= w.days - 2; ++day)
                if (day != d && !usedDay(day))
                    return ok;
            return -1;
        }
        // In the remaining cases a used day just before or just after the candidate's is enough to
        // refuse it.
        return (usedDay(d - 1) || usedDay(d + 1)) ? -1 : ok;
    }
    if (mode == 1) {
        // A used neighbour is accepted when the day beyond it is used as well. With only day 1
        // used, day 2 gives 0; with days 0 and 1 used it gives 1.
        if (d >= 2 && usedDay(d - 1) && !usedDay(d - 2))
            return 0;
        if (d < w.days - 2 && usedDay(d + 1) && !usedDay(d + 2))
            return 0;
        // Catches what the two tests above let through: in five days with 1, 2 and 4 used, day 3
        // would close the gap.
        if (d == w.days - 2 && d >= 1 && usedDay(d - 1) && usedDay(d + 1))
            return 0;
        return 1;
    }
    return 3;
}

} // namespace zw
