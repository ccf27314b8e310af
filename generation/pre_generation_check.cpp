/*
 * Decides whether sessions may be prepared for a generation, and fills the figures that the
 * ordering reads. The check gathers row-bound findings through m.DataErrors, which is cleared
 * between steps, so earlier results are folded into a local flag before the next step starts.
 * Subject lines are numbered and their plans rebuilt first, loads and usable cells follow, and the
 * optional capacity tests come last because they compare those figures with the open cells of the
 * week. Headings wait in HeldHeadings until a finding releases them. GenerationPreparation ties
 * the check to the working tables of one run.
 */
#include "generation/pre_generation_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "model/duration.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/session_plans.h"

namespace zw {

namespace {

// Text of a fixed-size field up to its first NUL, or all N characters when the field is full and
// has none. The view points into the record, so it must not outlive it.
template <size_t N>
std::string_view Field(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// Holds the count within 0..Limit(), so loops bounded by it stay inside the table whatever Count
// holds.
int RecordCount(const ResourceTable& t) { return std::clamp<int>(t.Count, 0, t.Limit()); }

// The index is not checked here; callers keep it below RecordCount.
bool InUse(const ResourceTable& t, int32_t i) { return t[static_cast<size_t>(i)].id != kNone; }

// Two codes close a cell; any other character counts as open in the day, run and group tests
// below.
bool Prohibits(char code) { return code == 'x' || code == 'z'; }

// Writes `value` into slot i of a working table when the table has it.
template <typename T, typename V>
void Put(std::vector<T>& table, int32_t i, V value)
{
    if (i >= 0 && static_cast<size_t>(i) < table.size())
        table[static_cast<size_t>(i)] = static_cast<T>(value);
}

// Reads a slot, giving zero for an index outside the table. A load that has no slot therefore
// counts as 0 and cannot exceed any capacity.
template <typename T>
T Get(const std::vector<T>& table, int32_t i)
{
    return i >= 0 && static_cast<size_t>(i) < table.size() ? table[static_cast<size_t>(i)] : T{};
}

// Numbers the subject lines in the order of their abbreviations through the
// working table and gives the plans those row numbers. False when the table
// could not be numbered (said here: the rows may be numbered only in part)
// or the rebuild of the plans failed (reported by it).
bool RenumberSubjectLines(Model& m, EntityChecks& checks)
{
    std::vector<int32_t> ids;
    if (!checks.NumberSubjectLines(m, ids)) {
        m.host->ShowMessage(MessageText(*m.host, "SNoNumAsig", "No se han podido numerar las líneas de asignaturas."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    // The rebuild comes before the row numbers are written, so that they land in the plans it
    // leaves behind.
    if (!AsignaClav(m))
        return false;
    int32_t row = 0;
    for (int32_t id : ids) {
        // An id outside the table is skipped without using up a number: ids 7, -1, 3 give plan 7
        // row 1 and plan 3 row 2.
        if (id < 0 || id >= MaxSubjectAssignments)
            continue;
        // Counted even when the line turns out to have no plan, so the lines after it keep their
        // place in the order.
        ++row;
        if (SessionPlan* plan = SessionPlanAt(m, id))
            plan->rowNumber = row;
    }
    return true;
}

// Days of the merged grid with at least one cell that is not prohibited.
int OpenDays(const Model& m, const PreferenceGrid& grid)
{
    const int days = std::clamp(m.Days, 0, MaxDays);
    // Each period is two half-slots, and days are packed at the model's own length, not at the
    // maximum: with 6 periods a day takes 12 cells and day 2 starts at cell 24.
    const int dayLength = std::clamp(m.Periods, 0, MaxPeriods) * 2;
    int open = 0;
    for (int d = 0; d < days; ++d) {
        for (int h = 0; h < dayLength; ++h) {
            if (!Prohibits(grid[static_cast<size_t>(d * dayLength + h)])) {
                ++open;
                // One open cell settles the day; going on would count the same day again.
                break;
            }
        }
    }
    return open;
}

// Whether some day of the merged grid has `length` consecutive half-slots
// that are not prohibited.
bool SomeDayHoldsRun(const Model& m, const PreferenceGrid& grid, int length)
{
    const int days = std::clamp(m.Days, 0, MaxDays);
    const int dayLength = std::clamp(m.Periods, 0, MaxPeriods) * 2;
    for (int d = 0; d < days; ++d) {
        // The run starts afresh each day, so the last cells of one day never join the first cells
        // of the next.
        int run = 0;
        for (int h = 0; h < dayLength; ++h) {
            // A closed cell resets the run. Open, closed, open, open gives 1, 0, 1, 2, so a length
            // of 2 is met at the fourth cell.
            run = Prohibits(grid[static_cast<size_t>(d * dayLength + h)]) ? 0 : run + 1;
            if (run >= length)
                return true;
        }
    }
    return false;
}

std::string OneDecimal(double v)
{
    // snprintf cuts the text to the buffer and always terminates it; three half-slots, passed as
    // 1.5, give 1.5 with one decimal.
    char text[32];
    std::snprintf(text, sizeof text, "%1.1f", v);
    return text;
}

// The free-cell test of one kind of resource: weight = load / usable cells
// of its own grid and code, and a finding when the load exceeds them.
void FreeCellsTest(Model& m, EntityChecks& checks, const ResourceTable& table, ResourceKind kind,
                   const std::vector<int32_t>& loads, std::vector<float>& weights, const char* key,
                   const char* text, const char* section)
{
    const int n = RecordCount(table);
    for (int32_t i = 0; i < n; ++i) {
        const Resource& r = table[static_cast<size_t>(i)];
        const int usable = CountUsableCells(m, r.grid, &r.distribution);
        // The division below needs a divisor above zero. A resource without usable cells is passed
        // over and its weight slot keeps the value it had.
        if (usable <= 0)
            continue;
        const int32_t load = Get(loads, i);
        // The weight is stored whether or not there is a finding: a load of 30 on 40 cells gives
        // 0.75, and 44 on 40 gives 1.1 together with a finding.
        Put(weights, i, static_cast<float>(load) / static_cast<float>(usable));
        // ResourceRow counts from 1 and the errors table from 0, hence the subtraction. A row of 0
        // or more is also what makes the finding set m.DataErrors.
        if (load > usable)
            checks.AddDataError(m, MessageText(*m.host, key, text) + " " + std::string(Field(r.ABREV)), section,
                                checks.ResourceRow(m, kind, i) - 1, -1);
    }
}

// The tests W1 .. W4 of every line in use.
void LineTests(Model& m, EntityChecks& checks, const AssignmentOrder& order)
{
    const int lines = SubjectLinesInUse(m);
    // Days only index the plan's lengths in this function, so they are bounded by the size of that
    // array; the grid helpers apply their own bound.
    const int days = std::clamp(m.Days, 0, PlanLengths);
    PreferenceGrid grid;
    for (int i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone)
            continue;
        const SessionPlan* plan = SessionPlanAt(m, i);
        // A line without a plan gets number 0 and so row -1, which the errors table takes as a
        // finding tied to no row.
        const int32_t rowNumber = plan ? plan->rowNumber : 0;
        const std::string number = std::to_string(rowNumber);
        const int line = rowNumber - 1;
        // Fills the grid for this line; the day and run tests below read it, so it must come
        // before them.
        MergedLineGrid(m, a, grid);
        const int hours = ParseDuration(a.NHORAS);

        const int32_t usable = static_cast<size_t>(i) < order.size() ? order[static_cast<size_t>(i)].usableCells : 0;
        // Zero usable cells also stands for a line missing from `order`, so the test is left out
        // then. With 4 usable cells and a parsed duration of 6 there is a finding.
        if (usable > 0 && usable < hours)
            checks.AddDataError(m,
                                MessageText(*m.host, "SNumHueInsuf", "Nº de huecos insuficiente para asig. nº ") + " "
                                    + number,
                                "ASIG", line, -1);

        // Compares blocks with days, so 3 blocks on a line with only 2 open days give a finding.
        // Types B and G are exempt.
        if (plan && a.TIPO != 'B' && a.TIPO != 'G' && plan->connectionBlocks > OpenDays(m, grid))
            checks.AddDataError(m,
                                MessageText(*m.host, "SNumDiasInsuf",
                                            "Nº de dias libres insuf. para las sesiones de asig nº ")
                                    + " " + number,
                                "ASIG", line, -1);

        // Starting at 1 means that a line without a plan, or with no length above 1, skips the run
        // test.
        int longest = 1;
        for (int k = 0; plan && k < days; ++k)
            longest = std::max<int>(longest, plan->lengths[k]);
        // Lengths are in half-slots: 2, 3, 2 makes the longest 3, which needs three open
        // half-slots in a row within one day and is shown as 1.5 hours.
        if (longest > 1 && !SomeDayHoldsRun(m, grid, longest))
            checks.AddDataError(m,
                                FormattedMessage(*m.host, "SNoCabeSes", "No cabe la sesión de %s horas de la asig. nº %d",
                                                 OneDecimal(longest * 0.5), rowNumber),
                                "ASIG", line, -1);

        if (a.NCON != kNone && IsRealIndex(a.teacher) && IsRealIndex(a.room)) {
            // Looking only at earlier lines tests each pair once and reports it on the later line.
            // A line that clashes with two earlier ones gets two findings.
            for (int j = 0; j < i; ++j) {
                const SubjectAssignment& b = m.SubjectAssignments[static_cast<size_t>(j)];
                // Teachers and rooms are compared by index, so both lines must have real ones.
                if (b.id == kNone || !IsRealIndex(b.teacher) || !IsRealIndex(b.room))
                    continue;
                if (b.NCON == a.NCON && b.teacher != a.teacher && b.room == a.room)
                    checks.AddDataError(m,
                                        FormattedMessage(*m.host, "SAsigMismaAulaDistProf",
                                                         "Revise la conexión nº %d. Asigs.en conexión tienen igual aula "
                                                         "y distinto profesor. Línea nº %d.",
                                                         static_cast<int>(a.NCON), rowNumber),
                                        "ASIG", line, -1);
            }
        }
    }
}

// The tests G, T and R over the per-period counts of the lines of each
// group, teacher and room.
void ResourceCountTests(Model& m, EntityChecks& checks, const GenerationRun& run,
                        std::vector<AvailabilityCounter>& counts)
{
    const int days = std::clamp(m.Days, 0, MaxDays);
    const int periods = std::clamp(m.Periods, 0, MaxPeriods);
    // Reads the counters of the latest AvailabilityCounts call, laid out day by day with one entry
    // per period. The vector is reused, so a resource must be finished with before the next call.
    auto at = [&](int d, int p) -> const AvailabilityCounter& {
        return counts[static_cast<size_t>(d * periods + p)];
    };

    for (int32_t g = 0; g < RecordCount(m.Groups); ++g) {
        if (!InUse(m.Groups, g))
            continue;
        const Resource& group = m.Groups[static_cast<size_t>(g)];
        const std::string abrev(Field(group.ABREV));
        const int line = checks.ResourceRow(m, ResourceKind::Group, g) - 1;
        // The abbreviation goes in the second text argument for a group, the third for a teacher
        // and the fourth for a room, with '*' in the others.
        AvailabilityCounts(m, "*", abrev, "*", "*", 0, counts);
        int allowed = 0;
        for (int d = 0; d < days; ++d) {
            for (int p = 0; p < periods; ++p) {
                const AvailabilityCounter& c = at(d, p);
                // A period adds two half-slots at most, however many lines counter 0 holds.
                if (c[0] > 0)
                    allowed += 2;
                // The group's own grid has two cells per period and the first one is read: with 6
                // periods, day 1 and period 2 give cell 12 + 4 = 16.
                const char own = group.grid[static_cast<size_t>(d * periods * 2 + p * 2)];
                // Three conditions must meet: the group's own cell is open, counter 0 is below 3
                // and counter 1 is not zero. Each such period gives its own finding, showing
                // counter 0 and the period counted from 1.
                if (!Prohibits(own) && c[0] < 3 && c[1] > 0)
                    checks.AddDataError(
                        m,
                        FormattedMessage(*m.host, "SNAsigPermit",
                                         "Nº de asig. permitidas ['.' o 'p'] en grupo %s, dia %s a hora: %2.1f es %d",
                                         abrev, std::string(Field(m.DayNames[d])), static_cast<double>(p + 1),
                                         static_cast<int>(c[0])),
                        "GRUPOS", line, -1);
            }
        }
        // With 25 periods counted, `allowed` is 50, so a load of 50 passes and 51 is reported.
        if (Get(run.GroupLoads, g) > allowed)
            checks.AddDataError(m,
                                MessageText(*m.host, "SNHorClaMayorGrup",
                                            "Nº de h. de clase mayor que nº de h. permit. en grupo ")
                                    + " " + abrev,
                                "GRUPOS", line, -1);
    }

    for (int32_t t = 0; t < RecordCount(m.Teachers); ++t) {
        if (!InUse(m.Teachers, t))
            continue;
        const std::string abrev(Field(m.Teachers[static_cast<size_t>(t)].ABREV));
        AvailabilityCounts(m, "*", "*", abrev, "*", 0, counts);
        // Stays false when all four counters are zero in every period; such a teacher is not
        // tested, since nothing was counted to hold the load against.
        bool anyLine = false;
        int allowed = 0;
        for (int d = 0; d < days; ++d) {
            for (int p = 0; p < periods; ++p) {
                const AvailabilityCounter& c = at(d, p);
                anyLine = anyLine || c[0] != 0 || c[1] != 0 || c[2] != 0 || c[3] != 0;
                // Unlike for groups, either of the first two counters is enough to open the period
                // for a teacher.
                if (c[0] + c[1] > 0)
                    allowed += 2;
            }
        }
        if (anyLine && Get(run.TeacherLoads, t) > allowed)
            checks.AddDataError(m,
                                MessageText(*m.host, "SNHorClaMayorProf",
                                            "Nº de h. de clase mayor que nº de h. permit. en prof. ")
                                    + " " + abrev,
                                "PROFES", checks.ResourceRow(m, ResourceKind::Teacher, t) - 1, -1);
    }

    for (int32_t r = 0; r < RecordCount(m.Rooms); ++r) {
        if (!InUse(m.Rooms, r))
            continue;
        const std::string abrev(Field(m.Rooms[static_cast<size_t>(r)].ABREV));
        AvailabilityCounts(m, "*", "*", "*", abrev, 0, counts);
        int allowed = 0;
        for (int d = 0; d < days; ++d) {
            for (int p = 0; p < periods; ++p) {
                const AvailabilityCounter& c = at(d, p);
                // Rooms add the counts themselves instead of a flat 2: counters of 2 and 1 add 3
                // for that period.
                if (c[0] + c[1] > 0)
                    allowed += c[0] + c[1];
            }
        }
        if (Get(run.RoomLoads, r) > allowed)
            checks.AddDataError(m,
                                MessageText(*m.host, "SNHorClaMayorAula",
                                            "Nº de h. de clase mayor que nº de h. permit. en aula ")
                                    + " " + abrev,
                                "AULAS", checks.ResourceRow(m, ResourceKind::Room, r) - 1, -1);
    }
}

// The checks as the capacity tests reach them, counting the findings they
// write.
class CountedFindings final : public EntityChecks {
public:
    // Keeps only a reference, so the wrapped checks must outlive this object.
    explicit CountedFindings(EntityChecks& inner) : inner_(inner) {}
    int32_t Count() const { return count_; }

    void AddHeading(Model& m, std::string_view text, int level) override { inner_.AddHeading(m, text, level); }
    void HoldEmptyHeadings(bool on) override { inner_.HoldEmptyHeadings(on); }
    void SetStoppingWarnings(int32_t count) override { inner_.SetStoppingWarnings(count); }
    int32_t StoppingWarnings() const override { return inner_.StoppingWarnings(); }
    void ClearErrorsTable(Model& m) override { inner_.ClearErrorsTable(m); }
    void AdjustErrorPane(Model& m) override { inner_.AdjustErrorPane(m); }
    void AddDataError(Model& m, std::string_view text, std::string_view table, int line, int item) override
    {
        // Counts findings with and without a row alike, whereas m.DataErrors reacts only to those
        // with one.
        ++count_;
        inner_.AddDataError(m, text, table, line, item);
    }
    // From here on the calls run on the wrapped object. Findings it writes inside them go to its
    // own AddDataError and do not raise this count.
    void CheckSubjectNames(Model& m) override { inner_.CheckSubjectNames(m); }
    void CheckSubjectLines(Model& m) override { inner_.CheckSubjectLines(m); }
    void AddMissingAsigProfRows(Model& m) override { inner_.AddMissingAsigProfRows(m); }
    void CheckTeacherAssignments(Model& m) override { inner_.CheckTeacherAssignments(m); }
    int CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index) override
    {
        return inner_.CheckGroupsTeachersRooms(m, kind, index);
    }
    bool NumberSubjectLines(Model& m, std::vector<int32_t>& rowIds) override
    {
        return inner_.NumberSubjectLines(m, rowIds);
    }
    int32_t ResourceRow(const Model& m, ResourceKind kind, int32_t index) override
    {
        return inner_.ResourceRow(m, kind, index);
    }

private:
    EntityChecks& inner_;
    int32_t count_ = 0;
};

// The capacity tests. 0 when a step failed (reported); 1 otherwise.
// `found` receives the number of findings.
int CapacityTests(Model& m, GenerationRun& run, EntityChecks& allChecks, const AssignmentOrder& order,
                  OrderingWeights& weights, int32_t& found)
{
    CountedFindings checks(allChecks);
    // Copies the count to the caller on every way out, early failures included. It is declared
    // after `checks`, so it is destroyed first and can still read it.
    struct Counted {
        int32_t& found;
        const CountedFindings& checks;
        ~Counted() { found = checks.Count(); }
    } counted{found, checks};
    m.host->ShowStatus(m.host->Translate("STrabajando", " - Trabajando . . ."));
    m.host->SetBusy(true);
    allChecks.AddHeading(m, WarningsHeading(*m.host), 0);
    // The caller has already folded earlier findings into its own flag, so from here m.DataErrors
    // speaks for the capacity tests alone.
    m.DataErrors = 0;

    FreeCellsTest(m, checks, m.Groups, ResourceKind::Group, run.GroupLoads, weights.GroupWeights, "SHueHorGrup",
                  "Nº de huecos menor que nº de horas de clase en grupo: ", "GRUPOS");
    FreeCellsTest(m, checks, m.Teachers, ResourceKind::Teacher, run.TeacherLoads, weights.TeacherWeights,
                  "SHueHorProf", "Nº de huecos menor que nº de horas de clase en prof: ", "PROFES");
    FreeCellsTest(m, checks, m.Rooms, ResourceKind::Room, run.RoomLoads, weights.RoomWeights, "SHueHorAula",
                  "Nº de huecos menor que nº de horas de clase en aula: ", "AULAS");

    // The plans were rebuilt after the first numbering, so their row numbers are given again
    // before LineTests prints them.
    if (!RenumberSubjectLines(m, checks))
        return 0;

    LineTests(m, checks, order);

    std::vector<AvailabilityCounter> counts;
    try {
        // Takes room for every period up front, so a shortage is met here, where it can be
        // reported: 5 days of 12 periods take 60 counters.
        counts.reserve(static_cast<size_t>(std::clamp(m.Days, 0, MaxDays) * std::clamp(m.Periods, 0, MaxPeriods)));
    } catch (const std::bad_alloc&) {
        m.host->ShowOutOfMemory("EN PRUEBAS 1");
        return 0;
    }
    ResourceCountTests(m, checks, run, counts);
    return 1;
}

} // namespace

// Every failure path returns 0. A finding with a row also ends in 0, but only after the remaining
// checks have run, so the user sees them all at once.
int CheckDataBeforeGeneration(Model& m, GenerationRun& run, EntityChecks& checks, AssignmentOrder& order,
                              OrderingWeights& weights)
{
    checks.ClearErrorsTable(m);
    checks.AdjustErrorPane(m);
    if (m.SubjectNameCount < 1) {
        m.DataErrors = 0;
        return 0;
    }
    // The list shows what was found, under its headings only.
    struct Held {
        // The destructor ends the holding on every return, which drops headings that no finding
        // has claimed.
        EntityChecks& checks;
        explicit Held(EntityChecks& c) : checks(c) { checks.HoldEmptyHeadings(true); }
        ~Held() { checks.HoldEmptyHeadings(false); }
    } held(checks);
    checks.AddHeading(m, ErrorsHeading(*m.host), 0);

    // Gathers the outcome of all checks, because m.DataErrors is reset between them.
    bool error = false;
    int32_t warnings = 0;
    if (m.SubjectAssignmentCount < 1) {
        // Row -1 leaves m.DataErrors alone, so the flag below has to be set by hand.
        checks.AddDataError(m, MessageText(*m.host, "SNoHayAsig", "No hay asignaturas para colocar."), "", -1, -1);
        error = true;
    } else {
        if (!RenumberSubjectLines(m, checks))
            return 0;

        m.DataErrors = 0;
        checks.CheckSubjectNames(m);
        error = error || m.DataErrors;
        m.DataErrors = 0;
        checks.CheckSubjectLines(m);
        error = error || m.DataErrors;
        m.DataErrors = 0;
        // Adds the rows first, so that the teacher check after it finds them in place.
        checks.AddMissingAsigProfRows(m);
        checks.CheckTeacherAssignments(m);
        error = error || m.DataErrors;
        for (const char* kind : {"Grup", "Prof", "Aula"}) {
            // Each call clears m.DataErrors on entry. The result must be folded in before the next
            // kind, or a finding on groups would be lost when teachers are checked.
            checks.CheckGroupsTeachersRooms(m, kind, -1);
            error = error || m.DataErrors;
        }

        m.DataChanged = 1;
        if (!AsignaClav(m))
            return 0;
        m.DataChanged = 0;

        // The second argument of ResourceLoad selects groups (1), teachers (2) or rooms (3). Slots
        // not in use are not written and keep what the table held.
        for (int32_t g = 0; g < RecordCount(m.Groups); ++g)
            if (InUse(m.Groups, g))
                Put(run.GroupLoads, g, ResourceLoad(m, 1, g));
        for (int32_t t = 0; t < RecordCount(m.Teachers); ++t)
            if (InUse(m.Teachers, t))
                Put(run.TeacherLoads, t, ResourceLoad(m, 2, t));
        for (int32_t r = 0; r < RecordCount(m.Rooms); ++r)
            if (InUse(m.Rooms, r))
                Put(run.RoomLoads, r, ResourceLoad(m, 3, r));

        // Raised again once the loads are read, because callers are promised that it is left set.
        m.DataChanged = 1;
        // Must run before the capacity tests, whose first line test reads the usable cells from
        // `order`.
        FillLineUsableCells(m, order);
        FillConnectionWeights(m, weights);

        if (m.FullChecksPending) {
            const int answer =
                m.host->ShowMessage(MessageText(*m.host, "SHacerComprob", " ¿ HACER COMPROBACIONES ? "),
                                    CaptionAtencion(*m.host), MessageButtons::YesNo, MessageIcon::Question);
            // Declining clears only m.DataErrors; findings of the earlier checks live on in
            // `error` and still stop the run.
            if (answer != IDYES)
                m.DataErrors = 0;
            else if (!CapacityTests(m, run, checks, order, weights, warnings))
                return 0;
        }
    }

    if (error) {
        // Later steps may have cleared the flag, so it is set again to match the outcome.
        m.DataErrors = 1;
        return 0;
    }
    // The count passed on is at least 1, because 0 would mean that no warning stopped the check.
    if (!m.DataErrors)
        return 1;
    // Only the capacity tests' warnings stopped it: the data themselves
    // are sound.
    checks.SetStoppingWarnings(std::max(warnings, 1));
    return 0;
}

// ---- Held headings ---------------------------------------------------------------

void HeldHeadings::Hold(bool on)
{
    // Switching either way empties the list, so headings from one check cannot surface in the
    // next.
    holding_ = on;
    held_.clear();
}

bool HeldHeadings::Keep(ErrorRow row, int level)
{
    if (!holding_)
        return false;
    // Must come before the new heading is added, or it would erase that one too. With levels 0 and
    // 1 held, a new level 1 replaces only the old level 1, while a new level 0 removes both. The
    // held levels therefore always rise.
    std::erase_if(held_, [level](const std::pair<ErrorRow, int>& h) { return h.second >= level; });
    held_.emplace_back(std::move(row), level);
    return true;
}

std::vector<ErrorRow> HeldHeadings::Release()
{
    std::vector<ErrorRow> rows;
    for (auto& [row, level] : held_)
        rows.push_back(std::move(row));
    // The texts have been moved out, so the emptied entries must go. Holding itself stays on, and
    // later headings wait again.
    held_.clear();
    return rows;
}

std::string ErrorsHeading(Host& host) { return MessageText(host, "SErrores", "ERRORES:"); }

std::string WarningsHeading(Host& host) { return MessageText(host, "SADVERTENCIAS", "ADVERTENCIAS"); }

// ---- The errors table in memory ---------------------------------------------

void InMemoryEntityChecks::ClearErrorsTable(Model& m)
{
    Rows.clear();
    m.DataErrors = 0;
    stoppingWarnings_ = 0;
}

void InMemoryEntityChecks::AddHeading(Model&, std::string_view text, int level)
{
    ErrorRow row{std::string(text), std::string(), -1, -1};
    // Keep takes its own copy, so `row` is still whole when it is refused and written directly.
    if (!held_.Keep(row, level))
        Rows.push_back(std::move(row));
}

void InMemoryEntityChecks::AddDataError(Model& m, std::string_view text, std::string_view table, int line, int item)
{
    // The waiting headings go in first, so that they stand above the finding that released them.
    for (ErrorRow& heading : held_.Release())
        Rows.push_back(std::move(heading));
    Rows.push_back(ErrorRow{std::string(text), std::string(table), line, item});
    // A finding without a row leaves the flag as it was; it does not clear it.
    if (line >= 0)
        m.DataErrors = 1;
    // A text equal to the translated section title is not taken for an error in a subject line.
    if (table == "ASIG" && text != m.host->Translate("SErrAsig", "EN ASIGNATURAS"))
        m.SubjectLineErrors = 1;
}

int InMemoryEntityChecks::CheckGroupsTeachersRooms(Model& m, std::string_view, int)
{
    // Clears the flag as the interface requires, so the caller folds in nothing left over from an
    // earlier check.
    m.DataErrors = 0;
    return 0;
}

bool InMemoryEntityChecks::NumberSubjectLines(Model& m, std::vector<int32_t>& rowIds)
{
    rowIds = SubjectLinesByAbbreviation(m);
    return true;
}

int32_t InMemoryEntityChecks::ResourceRow(const Model&, ResourceKind, int32_t index) { return index + 1; }

std::vector<int32_t> SubjectLinesByAbbreviation(const Model& m)
{
    const int n = SubjectLinesInUse(m);
    std::vector<int32_t> lines(static_cast<size_t>(n));
    // Sorts indices, not records, which leaves the model untouched.
    for (int i = 0; i < n; ++i)
        lines[static_cast<size_t>(i)] = i;
    std::stable_sort(lines.begin(), lines.end(), [&](int32_t a, int32_t b) {
        const auto& x = m.SubjectAssignments[static_cast<size_t>(a)].ASIG;
        const auto& y = m.SubjectAssignments[static_cast<size_t>(b)].ASIG;
        // Bytes compare as unsigned, so capitals come before small letters and accented
        // Windows-1252 letters after both.
        return Field(x) < Field(y);
    });
    // Indices become ids only after sorting, because the comparison uses them to look up the
    // records.
    for (int32_t& l : lines)
        l = m.SubjectAssignments[static_cast<size_t>(l)].id;
    return lines;
}

// ---- The seam of Numerar ------------------------------------------------------

int GenerationPreparation::TakeWorkingTables(Model& m)
{
    try {
        AllocateRunTables(m, run_);
        return 1;
    } catch (const std::bad_alloc&) {
        // The tables are taken in this order; the first one short of its
        // size is the one that could not be had.
        const size_t rooms = static_cast<size_t>(m.Rooms.Limit() + SpareRecords);
        const size_t teachers = static_cast<size_t>(m.Teachers.Limit() + SpareRecords);
        const size_t groups = static_cast<size_t>(m.Groups.Limit() + SpareRecords);
        // Stands when the five tables tested below all have their full size, which leaves the last
        // one. If the first two are full and TeacherLoads is short, the tag is number 8.
        const char* tag = "EN NUMERAR 11";
        if (run_.RoomChoiceTable.size() != rooms)
            tag = "EN NUMERAR 6";
        else if (run_.TeacherRingLoad.size() != teachers)
            tag = "EN NUMERAR 7";
        else if (run_.TeacherLoads.size() != teachers)
            tag = "EN NUMERAR 8";
        else if (run_.GroupLoads.size() != groups)
            tag = "EN NUMERAR 9";
        else if (run_.RoomLoads.size() != rooms)
            tag = "EN NUMERAR 10";
        m.host->ShowOutOfMemory(tag);
        return 0;
    }
}

void GenerationPreparation::ReleaseWorkingTables(Model&)
{
    // Clearing alone would keep the capacity; shrink_to_fit asks for the memory back as well.
    auto drop = [](auto& v) {
        v.clear();
        v.shrink_to_fit();
    };
    drop(run_.RoomChoiceTable);
    drop(run_.TeacherRingLoad);
    drop(run_.TeacherLoads);
    drop(run_.GroupLoads);
    drop(run_.RoomLoads);
    drop(run_.GroupDifficultyTable);
}

int GenerationPreparation::CheckDataBeforeGeneration(Model& m, AssignmentOrder& order, OrderingWeights& weights)
{
    // The qualifier is needed: the plain name would find this three-argument member instead of the
    // free function.
    return zw::CheckDataBeforeGeneration(m, run_, checks_, order, weights);
}

// A group outside the table, or a call after the tables were released, gives 0.
int32_t GenerationPreparation::GroupLoad(int32_t group) const { return Get(run_.GroupLoads, group); }

void GenerationPreparation::SetGroupDifficulty(int32_t group, uint8_t difficulty)
{
    // A group outside the table is ignored.
    Put(run_.GroupDifficultyTable, group, difficulty);
}

} // namespace zw
