/*
 * Turns the occupancy tables of a timetable into counts, report rows and label text.
 * TimetableStats walks one record day by day in half-slots, two to a period; TeacherReportRows and
 * StatsPanelText call it and halve its figures into periods for display. AvailabilityRows reads
 * the same kind of table to list free periods, while ReassignedSessionCount goes through the
 * session list instead. Nothing is kept between calls, and the model is taken as const throughout.
 */
#include "solution/stats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/grids.h"
#include "model/host.h"

namespace zw {

namespace {

// Days and periods held to the grid, so that every cell index stays inside it.
int DaysInUse(const Model& m) { return std::clamp(m.Days, 0, MaxDays); }
int PeriodsInUse(const Model& m) { return std::clamp(m.Periods, 0, MaxPeriods); }

// A break value c lies after period c, so the next block starts at half-slot 2 * c: with c = 3,
// half-slot 6 starts a block. Values of zero or less are passed over.
bool IsBreakStart(const Model& m, int h)
{
    for (int32_t c : m.Cortes)
        if (c > 0 && h == 2 * c)
            return true;
    return false;
}

// The day's last half-slot closes a block as well, so a day without breaks is a single block. For
// c = 3 the end is half-slot 5, just before the start that IsBreakStart finds.
bool IsBlockEnd(const Model& m, int h, int halfSlots)
{
    if (h == halfSlots - 1)
        return true;
    for (int32_t c : m.Cortes)
        if (c > 0 && h == 2 * c - 1)
            return true;
    return false;
}

int KindNumber(ResourceKind k)
{
    switch (k) {
    case ResourceKind::Group: return 1;
    case ResourceKind::Teacher: return 2;
    case ResourceKind::Room: return 3;
    }
    return 0;
}

bool InUse(const ResourceTable& t, int32_t i)
{
    const Resource* r = t.At(i);
    return r && i < t.Count && r->id != kNone;
}

// The read is bounded by the field's size, so a text that fills the field without a terminating
// zero is still taken correctly.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string Fixed1(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

const ResourceTable& TableOf(const Model& m, StatsView v)
{
    switch (v) {
    case StatsView::Teacher:
    case StatsView::AllTeachers: return m.Teachers;
    case StatsView::Group:
    case StatsView::AllGroups: return m.Groups;
    // Room and AllRooms both end here.
    default: return m.Rooms;
    }
}

} // namespace

bool TimetableStats(const Model& m, const ResourceTable& table, int32_t index, ResourceStats& out)
{
    const Resource* r = table.At(index);
    if (!r || r->id == kNone || !table.Allocated())
        return false;
    // Cleared after the checks, because the counts below are added up from zero.
    out = {};
    const int layers = table.Layers();
    const int halfSlots = 2 * PeriodsInUse(m);
    for (int d = 0; d < DaysInUse(m); ++d) {
        int first = halfSlots + 1, last = -1, blockCount = 0;
        for (int h = 0; h < halfSlots; ++h) {
            // A new block starts its figures over. Without this, sessions before and after a break
            // would be measured as one stretch.
            if (h == 0 || IsBreakStart(m, h)) {
                first = halfSlots + 1;
                last = -1;
                blockCount = 0;
            }
            bool occupied = false;
            for (int l = 0; l < layers; ++l) {
                if (table.Occ(static_cast<size_t>(index), l, d * halfSlots + h) >= 0) {
                    ++out.placed;
                    occupied = true;
                }
            }
            // Counted once per half-slot however many layers hold it, unlike placed, so blockCount
            // cannot exceed the block's span.
            if (occupied) {
                ++blockCount;
                first = std::min(first, h);
                last = std::max(last, h);
            }
            // An empty block leaves last at -1 and adds nothing. With half-slots 0, 1, 4 and 5
            // occupied, first is 0, last is 5 and blockCount is 4, so span grows by 6 and gaps by
            // 2.
            if (IsBlockEnd(m, h, halfSlots) && last >= 0) {
                out.span += last - first + 1;
                out.gaps += last - first + 1 - blockCount;
            }
        }
    }
    out.notPlaced = std::max(0, ResourceLoad(m, KindNumber(table.Kind()), index) - out.placed);
    return true;
}

std::string DailyLimitsText(const Model& m, int32_t teacher)
{
    const Resource* t = m.Teachers.At(teacher);
    if (!t)
        return {};
    // The unit is both the step through the day and the factor that brings MAXHDIA and MINHDIA to
    // the scale of the loads. It has to be positive for the loop to advance.
    const int p = m.Unit();
    const int halfSlots = 2 * PeriodsInUse(m);
    // A day without counted sessions has load 0 and brings min down to 0, so a MINHDIA above 0
    // then answers No.
    int max = 0, min = 100;
    for (int d = 0; d < DaysInUse(m); ++d) {
        int load = 0;
        for (int h = 0; h < halfSlots; h += p) {
            const int32_t s = m.Teachers.Occ(static_cast<size_t>(teacher), 0, d * halfSlots + h);
            // A negative entry is an empty cell; the other two tests keep the index within the
            // sessions in use and within the vector.
            if (s < 0 || s > m.LastSession || static_cast<size_t>(s) >= m.Sessions.size())
                continue;
            const Session& x = m.Sessions[static_cast<size_t>(s)];
            if (x.TIPO != 'G')
                load += x.length;
        }
        max = std::max(max, load);
        min = std::min(min, load);
    }
    Host& host = *m.host;
    const std::string yes = MessageText(host, "SSi", "Si"), no = MessageText(host, "SNo", "No");
    // The maximum is answered first. With p = 2 and MAXHDIA = 5 the limit is 10, so a day of 12
    // gives No.
    return (max <= t->MAXHDIA * p ? yes : no) + " / " + (t->MINHDIA * p <= min ? yes : no);
}

std::vector<TeacherReportRow> TeacherReportRows(const Model& m)
{
    std::vector<TeacherReportRow> rows;
    const int32_t count = std::min(m.Teachers.Count, static_cast<int32_t>(m.Teachers.Records().size()));
    for (int32_t t = 0; t < count; ++t) {
        ResourceStats st;
        if (!TimetableStats(m, m.Teachers, t, st))
            continue;
        const Resource& r = m.Teachers[static_cast<size_t>(t)];
        TeacherReportRow row;
        row.num = t + 1;
        row.prof = Text(r.ABREV, sizeof r.ABREV);
        row.nomprof = Text(r.NOMBRE(), sizeof r.names);
        row.puestas = st.placed * 0.5;
        row.sinponer = st.notPlaced * 0.5;
        row.huecos = st.gaps * 0.5;
        row.permanen = st.span * 0.5;
        // The integer division drops an odd half: 5 days of 6 periods with a span of 7 give 30 - 3
        // = 27, while permanen shows 3.5.
        row.hdispext = static_cast<double>(m.Days * m.Periods - st.span / 2);
        row.maxmin = DailyLimitsText(m, t);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string DayPeriodField(int day, int period)
{
    static constexpr const char* kLetters[MaxDays] = {"L", "M", "X", "J", "V", "S", "D"};
    // Day 2 with period 4 gives "X4". A day outside the range gives an empty text; the period is
    // written as it comes.
    if (day < 0 || day >= MaxDays)
        return {};
    return kLetters[day] + std::to_string(period);
}

namespace {

std::vector<AvailabilityRow> AvailabilityRows(const Model& m, const ResourceTable& table, int layers)
{
    std::vector<AvailabilityRow> rows;
    const int halfSlots = 2 * PeriodsInUse(m);
    const int32_t count = std::min(table.Count, static_cast<int32_t>(table.Records().size()));
    for (int32_t i = 0; i < count; ++i) {
        if (!InUse(table, i))
            continue;
        const Resource& r = table[static_cast<size_t>(i)];
        AvailabilityRow row;
        row.num = i + 1;
        row.abrev = Text(r.ABREV, sizeof r.ABREV);
        row.name = Text(r.NOMBRE(), sizeof r.names);
        for (int d = 0; d < DaysInUse(m); ++d)
            for (int q = 0; q < PeriodsInUse(m); ++q) {
                // Period q covers half-slots 2q and 2q + 1 of its day. With six periods a day, d =
                // 1 and q = 2 read cells 16 and 17 and add "M3" when both are empty in each layer
                // looked at. The loops stop at the first occupied cell.
                bool free = true;
                for (int l = 0; l < layers && free; ++l)
                    for (int half = 0; half < 2 && free; ++half)
                        free = table.Occ(static_cast<size_t>(i), l, d * halfSlots + 2 * q + half) < 0;
                if (free)
                    row.freeFields.push_back(DayPeriodField(d, q + 1));
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<AvailabilityRow> TeacherAvailabilityRows(const Model& m) { return AvailabilityRows(m, m.Teachers, 2); }
std::vector<AvailabilityRow> RoomAvailabilityRows(const Model& m) { return AvailabilityRows(m, m.Rooms, 6); }

int ReassignedSessionCount(const Model& m, StatsView view, int32_t x)
{
    const ResourceTable& table = TableOf(m, view);
    int n = 0;
    // An empty session list makes this -1, and the loop does not run.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        switch (table.Kind()) {
        case ResourceKind::Teacher:
            // The condition adds 1 or 0, so a session that names x both as teacher and as chosen
            // teacher counts once.
            n += (s.teacher == x || s.chosenTeacher == x) && s.reassignedTeacher < kSeveral;
            break;
        case ResourceKind::Group:
            n += s.group == x && s.reassignedGroup < kSeveral;
            break;
        case ResourceKind::Room:
            n += (s.room == x || s.chosenRoom == x) && s.reassignedRoom < kSeveral;
            break;
        }
    }
    return n;
}

std::optional<std::string> StatsPanelText(const Model& m, StatsView view, int32_t x)
{
    const ResourceTable& table = TableOf(m, view);
    if (table.Count <= 0)
        return std::nullopt;
    ResourceStats st;
    // The result can be ignored: a record not in use leaves st at its zero defaults, and the
    // counts show as 0.0.
    TimetableStats(m, table, x, st);
    const int reassigned = ReassignedSessionCount(m, view, x);
    Host& h = *m.host;
    auto tr = [&h](const char* key, const char* def) { return MessageText(h, key, def); };
    const Resource* r = table.At(x);
    std::string text;
    switch (view) {
    case StatsView::Teacher:
    case StatsView::AllTeachers: {
        const std::string name = r ? Text(r->NOMBRE(), sizeof r->names) : std::string();
        const bool single = view == StatsView::Teacher;
        text = tr("SProfesor", "Profesor") + ": " + name + "\n";
        text += tr("SPuestas", "Puestas") + ": " + Fixed1(st.placed * 0.5) + " " + "   ";
        text += tr("SSinPoner", "Sin poner") + (single ? ": " : " :") + Fixed1(st.notPlaced * 0.5) + " " + "\n";
        text += tr("SHuecos", "Huecos") + ": " + Fixed1(st.gaps * 0.5) + " " + "   ";
        // Sessions are counted whole, so this figure is not halved like the others: three show as
        // 3.0.
        text += tr("SReasig", "Reasig") + " : " + Fixed1(reassigned) + " ";
        if (single)
            text += "\n" + tr("SPermanencia", "Permanencia") + ": " + Fixed1(st.span * 0.5) + " ";
        else
            text += tr("SPermanencia", "Permanencia") + " :" + Fixed1(st.span * 0.5) + " " + "\n";
        break;
    }
    // Groups and rooms share one layout, without gaps or presence.
    default: {
        const bool group = view == StatsView::Group || view == StatsView::AllGroups;
        const std::string abrev = r ? Text(r->ABREV, sizeof r->ABREV) : std::string();
        text = (group ? tr("SGrupo", "Grupo") : tr("SAula", "Aula")) + ": " + abrev + "\n";
        text += tr("SPuestas", "Puestas") + ": " + Fixed1(st.placed * 0.5) + " " + "\n";
        text += tr("SSinPoner", "Sin poner") + ": " + Fixed1(st.notPlaced * 0.5) + " " + "\n";
        text += tr("SReasig", "Reasig") + ": " + Fixed1(reassigned) + " ";
        break;
    }
    }
    return text;
}

} // namespace zw
