/*
 * Turns the half-slot condition grids and the line table into figures: merged conditions, counts
 * per period, usable cells, gaps and weekly loads. Availability starts from one line, widens to
 * its connection, and folds the grids and codes together through MergeGrid and MergeCode; for the
 * filtered counts the merged grid then goes to CountCellCodes. The group, teacher and room loads
 * share one walk over the lines and connection grids. Nothing is kept between calls, so each
 * result reflects the model as it stands. A cell's index is day x half-slots per day + half-slot.
 */
#include "model/grids.h"

#include <algorithm>
#include <cstring>

#include "model/distribution.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/text.h"

namespace zw {

namespace {

// The sized form serves fields reached through a pointer, such as NIVEL() and CURSO(), where the
// array form below cannot deduce the length.
std::string_view Text(const char* field, size_t size) { return TextOf(field, size); }

template <size_t N>
std::string_view Text(const char (&field)[N])
{
    return TextOf(field, N);
}

// The filters' name patterns keep case.
bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    return WildcardMatch(pattern, name, false) != 0;
}

// The stored count is held between 0 and the size of the table, so loops up to it can index
// SubjectAssignments without another check.
int Lines(const Model& m)
{
    return std::clamp(m.SubjectAssignmentCount, 0, static_cast<int>(m.SubjectAssignments.size()));
}

int Records(const ResourceTable& t)
{
    return std::clamp(t.Count, 0, static_cast<int>(t.Records().size()));
}

// The record of a resource index, or null for a sentinel or an index outside
// the table.
const Resource* ResourceOf(const ResourceTable& t, int32_t i)
{
    return IsRealIndex(i) ? t.At(i) : nullptr;
}

// Cells in use, never more than the grid holds.
int UsedCells(const Model& m)
{
    return std::clamp(m.CellsInUse(), 0, GridCells);
}

// '.' counts as a prohibition code but is the lowest of the codes in use, so under the "t < s"
// test it replaces none of them. Digits, 'a', 'd' and 'o' are left out and do not travel in mode
// 0.
bool IsProhibitionCode(char c) { return c == '.' || c == 'p' || c == 'x' || c == 'z'; }

} // namespace

// The tightest half-slot decides for the whole span: codes '4', '9', '2' give 4, then 4, then 2.
// The limit starts at 9 and can only go down.
int RoomCapacityAt(const Model&, const PreferenceGrid& grid, int cell, int length)
{
    int capacity = 9;
    for (int k = 0; k < length; ++k) {
        const int c = cell + k;
        // A span may stick out at either end of the grid; only the part inside is read.
        if (c < 0 || c >= GridCells)
            continue;
        const char code = grid[static_cast<size_t>(c)];
        switch (code) {
        case 'z':
            // Plain assignment is enough here: the other cases take a minimum, so once the
            // capacity is 0 no later half-slot raises it.
            capacity = 0;
            break;
        case '.': case 'p': case 'x': case 'a': case 'd': case 'o': case '1':
            capacity = std::min(capacity, 1);
            break;
        default:
            if (code >= '2' && code <= '8')
                capacity = std::min(capacity, code - '0');
            break;
        }
    }
    return capacity;
}

// Only the codes that the mode carries are looked at in `source`; any other source code leaves the
// target cell alone. The result can depend on the order of merges, so callers must keep theirs.
int MergeGrid(const Model& m, PreferenceGrid& target, const PreferenceGrid& source, int mode)
{
    int changed = 0;
    const int used = UsedCells(m);
    for (int c = 0; c < used; ++c) {
        const char s = source[static_cast<size_t>(c)];
        char& t = target[static_cast<size_t>(c)];
        const char before = t;
        switch (mode) {
        case 0:
            // Characters are compared directly, so a prohibition also covers weaker codes of other
            // kinds: source 'p' over target '3' or 'o' gives 'p', while source 'p' over 'x'
            // changes nothing.
            if (IsProhibitionCode(s) && t < s)
                t = s;
            break;
        case 1:
            // In this mode 'a' and 'd' replace each other, so the later merge wins. A 'd' lands
            // only on an 'a', never on a free '.' cell, and 'o' is not displaced once set.
            if (s == 'a' && (t == '.' || t == 'd'))
                t = 'a';
            else if (s == 'd' && t == 'a')
                t = 'd';
            else if (s == 'o' && (t == '.' || t == 'p' || t == 'a' || t == 'd'))
                t = 'o';
            break;
        case 2:
            // Here 'a' beats 'd' in either order, since 'd' is taken only by a '.' cell. 'o' and
            // 'p' still replace each other: 'o' overrides 'p' in this branch, and a later 'p'
            // overrides 'o' in the last one. 'x' and 'z' give way to neither.
            if (s == 'o' && (t == '.' || t == 'p' || t == 'a' || t == 'd'))
                t = 'o';
            else if (s == 'a' && (t == '.' || t == 'd'))
                t = 'a';
            else if (s == 'd' && t == '.')
                t = 'd';
            else if (IsProhibitionCode(s) && t < s)
                t = s;
            break;
        default:
            break;
        }
        if (t != before)
            ++changed;
    }
    return changed;
}

// Digit codes count neither as usable nor as prohibited, so the two counters of a half-slot may
// add up to less than the number of grids counted.
void CountCellCodes(const Model& m, const PreferenceGrid& grid, AvailabilityCounter* counters, int counterCount)
{
    if (counters == nullptr)
        return;
    const int days = std::clamp(m.Days, 0, MaxDays);
    const int periods = std::clamp(m.Periods, 0, MaxPeriods);
    for (int d = 0; d < days; ++d) {
        for (int p = 0; p < periods; ++p) {
            const int k = d * periods + p;
            // k grows by one at each step, so the first index past the counters means that the
            // rest are past them too.
            if (k >= counterCount)
                return;
            for (int half = 0; half < 2; ++half) {
                // With 6 periods, day 1 and period 2 give k = 8 and the cells 16 and 17, one for
                // each half.
                const char c = grid[static_cast<size_t>(d * periods * 2 + p * 2 + half)];
                if (c == '.' || c == 'a' || c == 'd' || c == 'o' || c == 'p')
                    ++counters[k][half * 2];
                else if (c == 'x' || c == 'z')
                    ++counters[k][half * 2 + 1];
            }
        }
    }
}

namespace {

// The lines that stand for `line`: itself, or every line of its connection.
template <typename Visit>
void ForLineOrConnection(const Model& m, const SubjectAssignment& line, Visit visit)
{
    // A line outside connections is visited through the reference itself and gets index -1,
    // because its place in the table is not known here. For a connected line the walk finds it
    // again in the table, so it is visited once, in index order with the others.
    if (line.NCON == kNone) {
        visit(line, -1);
        return;
    }
    const int n = Lines(m);
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& other = m.SubjectAssignments[static_cast<size_t>(i)];
        if (other.NCON == line.NCON)
            visit(other, i);
    }
}

} // namespace

namespace {

// The list of resources may hold nulls: a line without a teacher, group or room simply adds
// nothing for it.
void MergeLineAvailability(const Model& m, const SubjectAssignment& l, PreferenceGrid& grid, int mode)
{
    MergeGrid(m, grid, l.grid, mode);
    MergeCode(m, grid, l.distribution, mode);
    for (const Resource* r :
         {ResourceOf(m.Teachers, l.teacher), ResourceOf(m.Groups, l.group), ResourceOf(m.Rooms, l.room)}) {
        if (r != nullptr) {
            MergeGrid(m, grid, r->grid, mode);
            MergeCode(m, grid, r->distribution, mode);
        }
    }
    // Merging depends on order in modes 1 and 2, where some codes replace each other. The line's
    // code therefore goes in again after the resources, as the last merge for this line.
    MergeCode(m, grid, l.distribution, mode);
}

} // namespace

void MergeAvailability(const Model& m, const SubjectAssignment& line, PreferenceGrid& grid, int mode)
{
    ForLineOrConnection(m, line, [&](const SubjectAssignment& l, int) { MergeLineAvailability(m, l, grid, mode); });
}

// `lines` must be in ascending order to give the same grid as MergeAvailability, since a later
// merge can replace an earlier code. Indices outside the table are skipped.
void MergeConnectionAvailability(const Model& m, std::span<const int32_t> lines, PreferenceGrid& grid, int mode)
{
    for (int32_t i : lines) {
        if (i >= 0 && i < Lines(m))
            MergeLineAvailability(m, m.SubjectAssignments[static_cast<size_t>(i)], grid, mode);
    }
}

void BuildFilteredAvailability(const Model& m, int32_t lineIndex, std::string_view groupPattern,
                               std::string_view teacherPattern, std::string_view roomPattern,
                               PreferenceGrid& grid, std::span<uint8_t> done)
{
    // Only the used cells are reset; cells beyond them keep what the caller's grid held. The reset
    // comes before the index check, so a bad index yields an all-free grid.
    std::fill(grid.begin(), grid.begin() + UsedCells(m), '.');
    if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(m.SubjectAssignments.size()))
        return;
    const SubjectAssignment& line = m.SubjectAssignments[static_cast<size_t>(lineIndex)];
    const bool connected = line.NCON != kNone;
    ForLineOrConnection(m, line, [&](const SubjectAssignment& l, int index) {
        bool matches = true;
        struct Part { const ResourceTable& table; int32_t i; std::string_view pattern; };
        for (const Part& part : {Part{m.Teachers, l.teacher, teacherPattern}, Part{m.Groups, l.group, groupPattern},
                                 Part{m.Rooms, l.room, roomPattern}}) {
            // The conditions are merged before the name is tested, so a line of the connection
            // that fails the patterns still restricts the grid; it is only left unmarked. A
            // resource that does not exist counts as matching.
            if (const Resource* r = part.table.At(part.i); r != nullptr) {
                MergeGrid(m, grid, r->grid, 0);
                if (!MatchesPattern(part.pattern, Text(r->ABREV)))
                    matches = false;
            }
        }
        MergeCode(m, grid, l.distribution, 0);
        // Index -1 means the line was visited directly, so the caller's index is the one to mark.
        const int marked = index < 0 ? lineIndex : index;
        if ((matches || !connected) && static_cast<size_t>(marked) < done.size())
            done[static_cast<size_t>(marked)] = 1;
    });
}

void AvailabilityCounts(Model& m, std::string_view subjectPattern, std::string_view groupPattern,
                        std::string_view teacherPattern, std::string_view roomPattern, int kind,
                        std::vector<AvailabilityCounter>& counters)
{
    m.host->ShowStatus(m.host->Translate("STrabajando", " - Trabajando . . ."));
    m.host->SetBusy(true);
    const int days = std::clamp(m.Days, 0, MaxDays);
    const int periods = std::clamp(m.Periods, 0, MaxPeriods);
    // Zeroed before `kind` is looked at, so an unknown kind returns counters that are all 0.
    counters.assign(static_cast<size_t>(days * periods), AvailabilityCounter{});
    const int counterCount = static_cast<int>(counters.size());

    if (kind == 0) {
        std::vector<uint8_t> done(m.SubjectAssignments.size(), 0);
        PreferenceGrid grid;
        const int n = Lines(m);
        for (int i = 0; i < n; ++i) {
            const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(i)];
            if (l.id == kNone || done[static_cast<size_t>(i)])
                continue;
            // "*" takes every text: such a pattern is not matched line by line
            // (the checks before a run ask for every group, teacher and room).
            auto matches = [](std::string_view pattern, const auto& field) {
                return pattern == "*" || MatchesPattern(pattern, Text(field));
            };
            if (!matches(subjectPattern, l.ASIG) || !matches(teacherPattern, l.PROF) || !matches(groupPattern, l.GRUP))
                continue;
            bool roomMatches = false;
            // One matching entry among the line's AULA fields is enough.
            for (const auto& aula : l.AULA)
                roomMatches = roomMatches || matches(roomPattern, aula);
            if (!roomMatches)
                continue;
            BuildFilteredAvailability(m, i, groupPattern, teacherPattern, roomPattern, grid, done);
            CountCellCodes(m, grid, counters.data(), counterCount);
        }
    } else if (kind >= 1 && kind <= 3) {
        const ResourceTable& table = kind == 1 ? m.Groups : kind == 2 ? m.Teachers : m.Rooms;
        const std::string_view pattern = kind == 1 ? groupPattern : kind == 2 ? teacherPattern : roomPattern;
        const int n = Records(table);
        for (int i = 0; i < n; ++i) {
            const Resource& r = table[static_cast<size_t>(i)];
            // Groups, teachers and rooms are counted from their grid alone; their distribution
            // codes are not merged in, unlike for subject lines.
            if (r.id != kNone && MatchesPattern(pattern, Text(r.ABREV)))
                CountCellCodes(m, r.grid, counters.data(), counterCount);
        }
    }

    // Both the status text and the busy state set at the top are undone here, so a new early
    // return in between would leave them on.
    m.host->ShowStatus(" ");
    m.host->SetBusy(false);
}

int CountUsableCells(const Model& m, const PreferenceGrid& grid, const DistributionCode* code)
{
    // The merge works on a copy, leaving the caller's grid untouched.
    PreferenceGrid copy = grid;
    if (code != nullptr)
        MergeCode(m, copy, *code, 0);
    const int used = UsedCells(m);
    int count = 0;
    for (int c = 0; c < used; ++c) {
        const char x = copy[static_cast<size_t>(c)];
        if (x == '.' || x == 'p' || x == 'o' || x == 'a' || x == 'd')
            ++count;
        else if (x >= '1' && x <= '9')
            count += x - '0';
    }
    if (code == nullptr)
        return count;

    const int days = std::clamp(m.Days, 0, MaxDays);
    const int dayLength = 2 * std::clamp(m.Periods, 0, MaxPeriods);
    for (int t = 0; t < MaxDistributionTerms; ++t) {
        const char* term = code->data() + t * DistributionTermSize;
        if (term[0] < '1' || term[0] > '9')
            continue;
        // A counted blocks rule holds a block count, not a range of the day.
        if (term[1] == 'B')
            continue;
        // The range is half-open, in half-slots from the start of the day, one character per
        // bound. Characters after '9' carry on the numbering (':' is 10), and the clamp keeps the
        // range inside the day.
        const int f = std::clamp(term[2] - '0', 0, dayLength);
        const int e = std::clamp(term[3] - '0', 0, dayLength);
        if (e <= f)
            continue;
        // Example: count 2 with range 0 to 4 in a five-day week keeps 2 x 4 = 8 half-slots free.
        // If 3 cells of that range are already prohibited across the week, 3 are given back and
        // the net loss is 5.
        const int n = std::min(term[0] - '0', days);
        const int kept = (e - f) * n;
        count -= kept;
        int givenBack = 0;
        // All days are searched, not just the term's number of them, as the term does not say
        // which days stay free. The cap at `kept` stops a term from adding cells overall.
        for (int d = 0; d < days && givenBack < kept; ++d) {
            for (int h = f; h < e && givenBack < kept; ++h) {
                const char x = copy[static_cast<size_t>(d * dayLength + h)];
                if (x == 'x' || x == 'z')
                    ++givenBack;
            }
        }
        count += givenBack;
    }
    return count;
}

WeekStats ResourceWeekStats(const Model& m, const ResourceTable& table, int32_t index)
{
    WeekStats stats;
    const Resource* r = table.At(index);
    if (r == nullptr)
        return stats;
    const int used = UsedCells(m);
    PreferenceGrid stamped;
    stamped.fill('.');
    // Cells past the used ones stay '.', so the stamped grid is fully defined before the code is
    // applied.
    std::copy(r->grid.begin(), r->grid.begin() + used, stamped.begin());
    StampCode(m, stamped, r->distribution, 1);

    const int days = std::clamp(m.Days, 0, MaxDays);
    const int dayLength = 2 * std::clamp(m.Periods, 0, MaxPeriods);
    // Block starts: half-slot 0 and twice each break inside the day.
    // Kept in order as they are added (at most one per break).
    std::array<int, std::tuple_size_v<decltype(m.Cortes)> + 2> starts = {};
    int startCount = 0;
    starts[startCount++] = 0;
    for (const int32_t cut : m.Cortes) {
        if (cut <= 0 || 2 * cut >= dayLength)
            continue;
        // Insertion into the sorted part: with 6 periods and breaks 4 and 2, the starts go from 0,
        // 8 to 0, 4, 8. A repeated break makes an empty block, which adds nothing below.
        int at = startCount++;
        for (; at > 0 && starts[at - 1] > 2 * cut; --at)
            starts[at] = starts[at - 1];
        starts[at] = 2 * cut;
    }
    // The end of the day closes the last block, so starts[b + 1] is valid for every block; the
    // array's two extra places are for this and the leading 0.
    starts[startCount] = dayLength;

    for (int d = 0; d < days; ++d) {
        for (int b = 0; b < startCount; ++b) {
            int first = -1, last = -1, occupied = 0;
            for (int h = starts[b]; h < starts[b + 1]; ++h) {
                const int cell = d * dayLength + h;
                if (table.Occ(static_cast<size_t>(index), 0, cell) == kEmptyCell)
                    continue;
                ++occupied;
                if (first < 0)
                    first = h;
                last = h;
                const char x = stamped[static_cast<size_t>(cell)];
                // A prohibited cell is counted here and again in pCells, so pCells is never less
                // than xCells.
                if (x == 'x' || x == 'z')
                    ++stats.xCells;
                if (x == 'p' || x == 'x' || x == 'z')
                    ++stats.pCells;
            }
            // Occupied half-slots 2, 3 and 6 of one block give 6 - 2 + 1 - 3 = 2 gaps. Free time
            // before the first, after the last or across a break is not counted.
            if (occupied > 0)
                stats.gaps += last - first + 1 - occupied;
        }
    }
    return stats;
}

namespace {

enum class LoadOf { Group, Teacher, Room };

int32_t LineResource(const SubjectAssignment& l, LoadOf of)
{
    switch (of) {
    case LoadOf::Group: return l.group;
    case LoadOf::Teacher: return l.teacher;
    case LoadOf::Room: return l.room;
    }
    return kNone;
}

// Lines outside connections add their full hours. Connected lines add only what they teach
// outside, and the connection's grid supplies the rest the first time one of its lines is met.
int LinesLoad(const Model& m, int32_t index, LoadOf of)
{
    if (!IsRealIndex(index))
        return 0;
    std::array<bool, MaxConnections> seen = {};
    int load = 0;
    const int n = Lines(m);
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(i)];
        if (LineResource(l, of) != index)
            continue;
        // A flexible connection takes precedence over an ordinary one when a line has both.
        const int32_t c = l.NCONFLEX != kNone ? l.NCONFLEX : l.NCON;
        if (c == kNone) {
            load += ParseDuration(l.NHORAS);
            continue;
        }
        // Added for each line, before the check on `seen`, since these sessions belong to the line
        // and not to the connection. A negative difference is ignored instead of lowering the
        // load.
        const int outside = SumDurationItems(l.SESI) - SumDurationItems(l.SESICON);
        if (outside > 0)
            load += outside;
        // A connection's sessions run at once: its columns count once for
        // this resource, each with its longest cell of the resource's lines.
        if (c < 0 || c >= MaxConnections || static_cast<size_t>(c) >= m.Connections.size() || seen[static_cast<size_t>(c)])
            continue;
        seen[static_cast<size_t>(c)] = true;
        const Connection& conn = m.Connections[static_cast<size_t>(c)];
        if (conn.rows <= 0 || conn.columns <= 0
            || conn.grid.size() < static_cast<size_t>(conn.rows) * static_cast<size_t>(conn.columns))
            continue;
        for (int col = 0; col < conn.columns; ++col) {
            int longest = 0;
            for (int row = 0; row < conn.rows; ++row) {
                const ConnectionCell& cell = conn.grid[static_cast<size_t>(row) * static_cast<size_t>(conn.columns)
                                                      + static_cast<size_t>(col)];
                // Length 255 marks a cell without a session; it must be skipped, or it would win
                // as the longest.
                if (cell.length == 255 || cell.assignment < 0 || cell.assignment >= n)
                    continue;
                // If two of the resource's lines stand in one column with lengths 2 and 4, the
                // column adds 4, not 6. Cells of other resources are passed over.
                if (LineResource(m.SubjectAssignments[static_cast<size_t>(cell.assignment)], of) == index)
                    longest = std::max(longest, static_cast<int>(cell.length));
            }
            load += longest;
        }
    }
    return load;
}

} // namespace

int GroupLoad(const Model& m, int32_t index) { return LinesLoad(m, index, LoadOf::Group); }
int RoomLoad(const Model& m, int32_t index) { return LinesLoad(m, index, LoadOf::Room); }

int TeacherLoad(const Model& m, int32_t index)
{
    int load = LinesLoad(m, index, LoadOf::Teacher);
    const Resource* teacher = ResourceOf(m.Teachers, index);
    if (teacher == nullptr)
        return load;
    const std::string_view abbreviation = Text(teacher->ABREV);
    // Without this stop, an empty abbreviation would equal each unfilled PR entry and collect
    // hours that name nobody.
    if (abbreviation.empty())
        return load;
    const int rows = std::clamp(m.SubjectTeacherRowCount, 0, static_cast<int>(m.SubjectTeacherRows.size()));
    for (int i = 0; i < rows; ++i) {
        const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(i)];
        for (int k = 0; k < 10; ++k) {
            // Each naming entry adds the course's hours times its own NGR: 6 half-slots with NGR 2
            // add 12. A row naming the teacher in two entries adds both.
            if (Text(row.PR[k]) == abbreviation)
                load += SubjectHoursForCourse(m, Text(row.ASIG), Text(row.NIVEL), Text(row.CURSO)) * row.NGR[k];
        }
    }
    return load;
}

int ResourceLoad(const Model& m, int kind, int32_t index)
{
    switch (kind) {
    case 1: return GroupLoad(m, index);
    case 2: return TeacherLoad(m, index);
    case 3: return RoomLoad(m, index);
    default: return 0;
    }
}

int SubjectHoursForCourse(const Model& m, std::string_view subject, std::string_view level, std::string_view course)
{
    const int groups = Records(m.Groups);
    const int n = Lines(m);
    for (int g = 0; g < groups; ++g) {
        const Resource& group = m.Groups[static_cast<size_t>(g)];
        // The requested level is cut to the length read from the group's field, so a longer text
        // can still match; the course is compared whole.
        if (Text(group.NIVEL(), kNivelSize - 1) != level.substr(0, std::min<size_t>(level.size(), kNivelSize - 1))
            || Text(group.CURSO(), kCursoSize) != course)
            continue;
        const std::string_view abbreviation = Text(group.ABREV);
        for (int i = 0; i < n; ++i) {
            const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(i)];
            // The first matching line ends the search, even if its hours come to 0. A group of the
            // right course without such a line passes the search on to the next group.
            if (Text(l.PROF) == "*" && Text(l.ASIG) == subject && Text(l.GRUP) == abbreviation)
                return ParseDuration(l.NHORAS);
        }
    }
    return 0;
}

int GroupDifficulty(const Model& m, int32_t index, int divisor)
{
    if (divisor < 1)
        return 1;
    std::array<bool, MaxConnections> counted = {};
    int sum = 0;
    const int n = Lines(m);
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(i)];
        // Lines without a valid subject name are dropped before their connection is marked, so a
        // later line of the same connection can still stand for it.
        if (l.group != index || l.subjectName < 0 || l.subjectName >= m.SubjectNameCount
            || static_cast<size_t>(l.subjectName) >= m.SubjectNames.size())
            continue;
        const bool inConnection = l.NCON >= 0 && l.NCON < MaxConnections;
        if (inConnection && counted[static_cast<size_t>(l.NCON)])
            continue;
        // A connection is represented by the weight and hours of its first usable line of this
        // group. Weights 3 and 2 with 4 and 5 half-slots sum to 22; divisor 10 then gives 22 / 10
        // + 1 = 3.
        sum += m.SubjectNames[static_cast<size_t>(l.subjectName)].POND * ParseDuration(l.NHORAS);
        if (inConnection)
            counted[static_cast<size_t>(l.NCON)] = true;
    }
    return sum / divisor + 1;
}

} // namespace zw
