/*
 * Joins two saved timetables into one model, the second starting at a chosen period of the
 * combined day. The headers give the period counts from which the start periods and the combined
 * day are worked out; both files are then read whole and their joint sizes checked before the
 * model is touched. TimetableMerge takes the first file and then the second, translating indexes,
 * cells, connection numbers and texts into the combined tables, and keeps between the two calls
 * what the second needs to know of the first. Finish must come last: it prepares the assignments
 * and places the sessions again. If it fails, the data set held aside at the start is restored.
 */
#include "exchange/merge.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "exchange/exchange_tables.h"
#include "model/data_file.h"
#include "model/data_file_legacy.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace zw {

namespace {

// Lowest header letter the merge itself accepts. Reading only the period count accepts letters
// from kMergeHeaderLetter on, so a file can show its periods and still be refused when the two
// timetables are merged.
inline constexpr char kMergeFirstLetter = 'M';
inline constexpr char kMergeHeaderLetter = 'I';

void ShowError(Host& host, std::string text)
{
    host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

// `error`: why, when another program kept the file for the whole wait
// (what that program was doing) or when it names a file to remove (a
// stopped save's list that blocks the timetable), which the message then
// says too.
void ShowMergeFileUnread(Host& host, const std::string& path, const FileError& error)
{
    // Larger than any data file: told as the school's own read tells it,
    // with the limit.
    if (error.kind == FileError::Kind::TooLarge) {
        // The limit handed over is the same MaxDataFileSize() that ReadFile passes to the read, so
        // the number in the message is the one that refused the file.
        DataFileProblem problem;
        problem.kind = DataFileProblem::Kind::TooLarge;
        problem.limit = static_cast<int64_t>(MaxDataFileSize());
        ShowError(host, DataFileRefusalText(host, path, problem));
        return;
    }
    const bool busy = error.kind == FileError::Kind::Busy || error.kind == FileError::Kind::BusyWriting
                      || error.kind == FileError::Kind::BusyReading;
    std::string text = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.") + " (" + Utf8ToCp1252(path) + ")";
    // The cause is added only when it tells the user something to act on: a program holding the
    // file, or a named file. Otherwise the message ends after the path.
    if (busy || !error.file.empty())
        text += ": " + FileCauseText(host, error, false) + ".";
    ShowError(host, std::move(text));
}

namespace {

void ShowIncompatible(Host& host) { ShowError(host, MessageText(host, "SArchivNoComp", "Archivo incompatible.")); }
void ShowTooLarge(Host& host)
{
    ShowError(host, MessageText(host, "SArchivNoCabe", "Este archivo no cabe en la memoria."));
}

// A timetable to merge, as the last save of its data set left it (never
// caught between the steps of another program's save, whose wait shows
// itself through `host`).
// `settings` (when given): the bytes of the settings file beside it, of the
// same save.
std::optional<std::string> ReadFile(Host& host, DataFileServices& files, const std::string& path, FileError& error,
                                    std::optional<std::string>* settings = nullptr)
{
    // Cleared before the search, so a path that is not found returns without a cause left over
    // from an earlier call, and the message then names only the path.
    error = {};
    if (FindPathNoCase(path).empty())
        return std::nullopt;
    return ReadSettledDataFile(files, path, MaxDataFileSize(), error, host, settings);
}

} // namespace

// ---- Start periods ----------------------------------------------------------------

int ReadMergeFileHeader(Host& host, DataFileServices& files, const std::string& path, int32_t& periods)
{
    // Zero on every failing path; the caller must go by the return value, 1 for a count read and 0
    // for a failure already shown to the user.
    periods = 0;
    FileError error;
    const std::optional<std::string> bytes = ReadFile(host, files, path, error);
    if (!bytes) {
        ShowMergeFileUnread(host, path, error);
        return 0;
    }
    DataFileHeader h;
    const HeaderCheck check = ScanDataFileHeader(*bytes, h);
    // The letter is tested together with the incompatible result and before the size, so a file of
    // too low a letter is called incompatible even if its tables would also be too large.
    if (check == HeaderCheck::Incompatible || h.letter < kMergeHeaderLetter) {
        ShowIncompatible(host);
        return 0;
    }
    if (check == HeaderCheck::TooLarge) {
        ShowTooLarge(host);
        return 0;
    }
    periods = h.values[HPeriods];
    return 1;
}

// Works out the first and last period of the combined day from the two starts and lengths. A start
// of 0 counts as not given and leaves the results that depend on it as they were. With 6 periods
// from 1 and 5 periods from 7, the start is 1, the end is first 7, then 12 as the larger of the
// two, and 11 after the final subtraction.
void ComputeCombinedPeriods(MergePeriods& p)
{
    if (p.StartPeriod1 > 0)
        p.CombinedStart = p.StartPeriod1;
    if (p.StartPeriod2 > 0 && p.StartPeriod2 < p.CombinedStart)
        p.CombinedStart = p.StartPeriod2;
    if (p.StartPeriod1 > 0) {
        // Held as the period after the last while the two ends are compared; the subtraction below
        // turns it into the last period itself.
        p.CombinedEnd = p.StartPeriod1 + p.FilePeriods1;
        if (p.StartPeriod2 > 0 && p.StartPeriod2 + p.FilePeriods2 > p.CombinedEnd)
            p.CombinedEnd = p.StartPeriod2 + p.FilePeriods2;
        p.CombinedEnd -= 1;
    }
}

// Starts afresh and fills the periods one file at a time. When the second file fails, the first
// one's count and start remain with HeadersRead at 1, which keeps TimetablesOverlap false.
bool ReadMergeHeaders(Host& host, DataFileServices& files, MergePeriods& p, const std::string& file1,
                      const std::string& file2)
{
    p = MergePeriods{};
    int32_t periods = 0;
    if (!ReadMergeFileHeader(host, files, file1, periods))
        return false;
    p.FilePeriods1 = periods;
    p.StartPeriod1 = 1;
    p.HeadersRead = 1;
    if (!ReadMergeFileHeader(host, files, file2, periods))
        return false;
    p.FilePeriods2 = periods;
    // The second timetable is proposed directly after the first, so the two do not overlap until a
    // start is changed: 6 periods in the first file give a start of 7.
    p.StartPeriod2 = p.FilePeriods1 + 1;
    p.HeadersRead = 2;
    ComputeCombinedPeriods(p);
    return true;
}

// Takes a typed start period and returns the text the field should show. A number of 1 or more is
// stored and the text comes back as typed, spaces included. A number below 1 is replaced by the
// current start. Text that is no whole number, or one too large for an int, stores nothing and
// comes back as typed. Any `which` other than 1 means the second timetable.
std::string ChangeStartPeriod(MergePeriods& p, int which, std::string_view text)
{
    int32_t& start = which == 1 ? p.StartPeriod1 : p.StartPeriod2;
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    std::string shown(text);
    // The parse must end exactly at the end of the trimmed text; without that test "7a" would be
    // taken as 7.
    if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) {
        if (value < 1)
            shown = std::to_string(start);
        else
            start = value;
    }
    ComputeCombinedPeriods(p);
    return shown;
}

// Two half-open ranges meet when each starts before the other ends. With 6 periods from 1 and 5
// from 7, 1 + 6 > 7 is false and nothing overlaps; with the second moved to 6, 7 > 6 and 11 > 1
// both hold and period 6 is shared.
bool TimetablesOverlap(const MergePeriods& p)
{
    // A second timetable placed before the first overlaps it only when it
    // reaches the first's start.
    return p.HeadersRead == 2 && p.StartPeriod1 + p.FilePeriods1 > p.StartPeriod2 &&
           p.StartPeriod2 + p.FilePeriods2 > p.StartPeriod1;
}

// ---- The merge --------------------------------------------------------------------------------

TimetableMerge::TimetableMerge(Model& m, const MergePeriods& periods) : m_(m), periods_(periods)
{
    // In these maps -1 means that the file has no record there; column 0 belongs to the first file
    // and column 1 to the second. They are sized for the model's full capacity, so each merged
    // index can be used without growing them.
    const std::array<int32_t, 2> none{-1, -1};
    SubjectNameMap.assign(MaxSubjectNames, none);
    GroupMap.assign(MaxGroups, none);
    TeacherMap.assign(MaxTeachers, none);
    RoomMap.assign(MaxRooms, none);
    LineMap.assign(MaxSubjectAssignments, none);
    ConnectionMap.fill(none);
    MergedBreaks.fill(-1);
    // The period texts the model holds at this moment become the defaults against which each
    // file's texts are compared, so the merge must be constructed after the model has been given a
    // new data set's rows and before any file is merged.
    std::memcpy(defaultRows_, m.PeriodTexts, sizeof defaultRows_);
    std::memcpy(defaultDayTexts_, m.FrameDayPeriodTexts, sizeof defaultDayTexts_);
}

// Copies a file's period texts to their place in the combined day, `offset` rows further on. A
// period has two rows, so with an offset of 12 the file's rows 0 and 1 become rows 12 and 13,
// those of period 7. m.Periods must already hold the combined count, because it bounds the target
// rows.
void TimetableMerge::MergePeriodRows(const Model& f, int offset)
{
    Model& m = m_;
    const int top = std::min(2 * m.Periods, PeriodRowsPerFrame);
    for (int r = 0; r < 2 * f.Periods && r < PeriodRowsPerFrame; ++r) {
        const int to = r + offset;
        if (to < 0 || to >= top)
            continue;
        // Where both timetables have a period, the first's stays.
        if (rowTaken_[static_cast<size_t>(to)]) {
            const int period = to / 2 + 1;
            // The range of shared periods grows with each row found taken, and the user is told of
            // it after the merge. Rows 10 and 11 both give period 6, so that period alone yields
            // the pair 6, 6.
            shared_ = shared_ ? std::pair{std::min(shared_->first, period), std::max(shared_->second, period)}
                              : std::pair{period, period};
            continue;
        }
        rowTaken_[static_cast<size_t>(to)] = true;
        for (int fr = 0; fr < TimeFrames; ++fr) {
            // A text a school left as a new data set has it (the period's
            // number, a start of the defaults, a file without settings)
            // becomes the merged period's; one it wrote itself stays.
            const PeriodRow& own = f.PeriodTexts[fr][r];
            const PeriodRow& fresh = defaultRows_[fr][r];
            const PeriodRow& merged = defaultRows_[fr][to];
            // Compared with the default of the file's own row but replaced by the default of the
            // target row: an untouched first period of a timetable starting at 7 takes the default
            // label of period 7. Label, start and duration are judged one by one, so a school that
            // changed only the start keeps just that. The length of a text travels with its text.
            PeriodRow row = own;
            if (std::memcmp(own.label, fresh.label, sizeof own.label) == 0)
                std::memcpy(row.label, merged.label, sizeof row.label);
            if (std::memcmp(own.start, fresh.start, sizeof own.start) == 0) {
                std::memcpy(row.start, merged.start, sizeof row.start);
                row.startLength = merged.startLength;
            }
            if (std::memcmp(own.duration, fresh.duration, sizeof own.duration) == 0) {
                std::memcpy(row.duration, merged.duration, sizeof row.duration);
                row.durationLength = merged.durationLength;
            }
            m.PeriodTexts[fr][to] = row;
            for (int d = 0; d < MaxDays; ++d) {
                const char(&text)[21] = f.FrameDayPeriodTexts[fr][d][r];
                const bool own = std::memcmp(text, defaultDayTexts_[fr][d][r], sizeof text) != 0;
                std::memcpy(m.FrameDayPeriodTexts[fr][d][to], own ? text : defaultDayTexts_[fr][d][to], sizeof text);
            }
        }
    }
}

// Gives the merged number of a connection and remembers it, so the lines and sessions of one
// connection keep a common number. The first file keeps its numbers; the second keeps a number the
// first does not use and otherwise gets a free one. Values outside 1 to MaxConnections - 1 are no
// connection numbers and pass unchanged.
int16_t TimetableMerge::MapConnection(int16_t n, int which)
{
    if (n < 1 || n >= MaxConnections)
        return n;
    auto& entry = ConnectionMap[static_cast<size_t>(n)];
    if (which == 1) {
        entry[0] = n;
        firstOwns_[static_cast<size_t>(n)] = true;
        return n;
    }
    if (entry[1] == -1)
        entry[1] = n;
    // The two columns differ when the first file does not use n, or when n was already given a
    // substitute; in both cases column 1 holds the answer. They are equal only while n is still in
    // conflict and needs a free number.
    if (entry[1] != entry[0])
        return static_cast<int16_t>(entry[1]);
    for (int k = 1; k < MaxConnections; ++k) {
        auto& e = ConnectionMap[static_cast<size_t>(k)];
        if (e[0] == -1 && e[1] == -1) {
            entry[1] = k;
            // Marks k as taken in the first column as well, so the second file's own connection k
            // will be seen as a conflict and moved on. If the first file uses 1 and 2, the
            // second's 1 becomes 3, and a 3 of its own met later becomes 4. Such a number is not
            // entered in firstOwns_, which is why the headers can still be written to it.
            e[0] = k;
            return static_cast<int16_t>(k);
        }
    }
    // Every number is taken: the line keeps no connection.
    return static_cast<int16_t>(kNone);
}

// Converts a cell of the file's week into one of the combined week, or -1 when it has no place
// there. Cells count half periods, day after day. In a file of 6 periods, cell 14 is day 1,
// half-slot 2; with an offset of 12 in a combined day of 11 periods it becomes 1 * 22 + 14 = 36.
int32_t TimetableMerge::MoveCell(int32_t cell, int length, int filePeriods, int fileDays, int offset) const
{
    if (cell < 0 || filePeriods < 1)
        return -1;
    const int fileDay = 2 * filePeriods;
    const int day = cell / fileDay;
    const int h = cell % fileDay + offset;
    const int merged = 2 * m_.Periods;
    // A session that would run past the merged day is left unplaced.
    if (day >= fileDays || day >= m_.Days || h < 0 || h >= merged || h + std::max(length, 1) > merged)
        return -1;
    return day * merged + h;
}

namespace {

// Builds a grid for the combined week from one laid out for the file's week, moving each day
// separately because the length of a day changes. Cells the file does not cover are left as '.'.
PreferenceGrid MoveGrid(const PreferenceGrid& grid, int fileDays, int filePeriods, int offset, int days, int periods)
{
    PreferenceGrid moved;
    moved.fill('.');
    const int fileDay = 2 * filePeriods, day = 2 * periods;
    for (int e = 0; e < fileDays && e < days; ++e) {
        for (int h = 0; h < fileDay; ++h) {
            const int from = e * fileDay + h;
            const int to = e * day + h + offset;
            // The test against the day's length keeps late half-slots from spilling into the next
            // day's morning; those that do not fit are dropped.
            if (h + offset < day && from < GridCells && to < GridCells)
                moved[static_cast<size_t>(to)] = grid[static_cast<size_t>(from)];
        }
    }
    return moved;
}

// The first and end half-slots of every term moved by `offset`, held to the
// merged day.
void MoveDistribution(DistributionCode& code, int offset, int periods)
{
    const int top = 2 * periods;
    // A term takes four characters, the last two being the half-slots to move. Terms whose first
    // or second character is empty are skipped, as are empty half-slots.
    for (size_t t = 0; t + 3 < 40; t += 4) {
        if (code[t] == '\0' || code[t + 1] == '\0')
            continue;
        for (size_t k : {t + 2, t + 3}) {
            if (code[k] == '\0')
                continue;
            // A half-slot is stored as its distance from '0', so values above 9 run on past the
            // digits: '2' moved by 12 becomes 14, stored as '>'. The clamp keeps the result within
            // the combined day, 0 to 22 for 11 periods.
            const int v = std::clamp(code[k] - '0' + offset, 0, top);
            code[k] = static_cast<char>('0' + v);
        }
    }
}

std::string_view Abrev(const char (&field)[11]) { return TextOf(field); }

// Adds the teachers of `from` to `into`: a teacher both name adds its
// groups, another takes a free place. False, changing nothing, when the
// places run out.
bool JoinTeachers(SubjectTeacherRow& into, const SubjectTeacherRow& from)
{
    // All changes go to a copy that is stored only once the last teacher has found a place, so
    // running out halfway leaves the held row whole for the caller, who then adds the other row
    // separately.
    SubjectTeacherRow joined = into;
    for (int t = 0; t < 10; ++t) {
        const std::string_view name = TextOf(from.PR[t]);
        if (name.empty())
            continue;
        int at = -1;
        for (int k = 0; k < 10 && at < 0; ++k) {
            if (TextOf(joined.PR[k]) == name)
                at = k;
        }
        if (at >= 0) {
            // NGR is a single byte, so the sum is held at 255: 200 and 100 groups give 255, where
            // plain addition would wrap round to 44.
            joined.NGR[at] = static_cast<uint8_t>(std::min(joined.NGR[at] + from.NGR[t], 255));
            continue;
        }
        for (int k = 0; k < 10 && at < 0; ++k) {
            if (TextOf(joined.PR[k]).empty())
                at = k;
        }
        if (at < 0)
            return false;
        CopyText(joined.PR[at], name);
        joined.NGR[at] = from.NGR[t];
        joined.teachers[at] = from.teachers[t];
    }
    into = joined;
    return true;
}

// Merged index of each record of the file, kNone when it was skipped.
using IndexMap = std::vector<int32_t>;

int32_t Mapped(const IndexMap& map, int32_t i)
{
    // Values that are not real indexes carry a meaning of their own and pass unchanged. A real
    // index beyond the file's table has nothing to point to and becomes kNone.
    if (!IsRealIndex(i))
        return i;
    return i < static_cast<int32_t>(map.size()) ? map[static_cast<size_t>(i)] : kNone;
}

void AppendComment(std::array<char, CommentSize>& into, const std::array<char, CommentSize>& from, bool replace)
{
    // The first file replaces whatever comment the model had and the second is joined directly
    // behind it, with no separator. The joined text is cut one short of the field's size to leave
    // room for the terminator.
    std::string text = replace ? std::string() : std::string(TextOf(into));
    text += TextOf(from);
    CopyText(into, text.substr(0, CommentSize - 1));
}

} // namespace

// Adds one file to the model; it must be called with 1 and then with 2. The order inside matters:
// the week's shape comes first because every grid and cell is moved into it, then names and
// resources, then the lines and rows that look them up, and last the sessions, which need all the
// index maps. Records are appended without a capacity test, so the joint counts must have been
// checked beforehand, as ReadMergeSources does.
void TimetableMerge::MergeTimetableFile(const Model& f, int which, bool periodRows)
{
    Model& m = m_;
    const int w = which == 1 ? 0 : 1;
    const int32_t start = which == 1 ? periods_.StartPeriod1 : periods_.StartPeriod2;
    // The distance in half periods from the start of the combined day: a start of 7 gives 12.
    const int offset = 2 * (std::max(start, 1) - 1);
    const bool overlap = which == 2 && TimetablesOverlap(periods_);

    // Week shape, breaks, limits and options.
    m.Periods = std::clamp(periods_.CombinedEnd, 1, MaxPeriods);
    // The first file sets the option whatever its value; the second replaces it only with a value
    // above 0, so an option that is on in the first is not switched off by a second that lacks it.
    auto take = [&](int32_t& into, int32_t value) {
        if (which == 1 || value > 0)
            into = value;
    };
    if (which == 1) {
        // Kept apart because m.Days can grow with the second file, while the cells of a shared
        // resource must still be judged by the days the first one really covers.
        firstDays_ = f.Days;
        m.Days = f.Days;
        m.MaxHorasDia = f.MaxHorasDia;
        m.MinHorasDia = f.MinHorasDia;
        m.UsarBandas = f.UsarBandas;
        m.UsarNombresAsig = f.UsarNombresAsig;
        m.Cortes.fill(0);
    } else {
        // The week may become longer here without disturbing the first file's cells: a cell number
        // depends on the length of the day, which is the same in both calls, and not on the number
        // of days. The daily limits take the higher maximum and the lower minimum of the two
        // files.
        m.Days = std::min(std::max(m.Days, f.Days), MaxDays);
        m.MaxHorasDia = std::max(m.MaxHorasDia, f.MaxHorasDia);
        m.MinHorasDia = std::min(m.MinHorasDia, f.MinHorasDia);
        m.UsarBandas = m.UsarBandas || f.UsarBandas ? 1 : 0;
    }
    for (auto [into, value] : {std::pair{&m.MediasHoras, f.MediasHoras}, std::pair{&m.SesionesMitadHora, f.SesionesMitadHora},
                               std::pair{&m.PrGrAs, f.PrGrAs}, std::pair{&m.ProfIndet, f.ProfIndet},
                               std::pair{&m.AulaIndet, f.AulaIndet}, std::pair{&m.AulasAlter, f.AulasAlter},
                               std::pair{&m.ConexFlex, f.ConexFlex}, std::pair{&m.MacrosPref, f.MacrosPref}})
        take(*into, value);
    // Set by each file in turn, so after the merge this value and the file header are those of the
    // second.
    m.NoNuevosNomasgProfGrupAula = f.NoNuevosNomasgProfGrupAula;
    m.FileHeader = f.FileHeader;
    // A file without usable period rows leaves its rows unclaimed: they keep the defaults unless
    // the other timetable brings texts for them.
    if (periodRows)
        MergePeriodRows(f, offset);

    // The second file's breaks go behind the last slot the first one filled; those that would land
    // beyond the sixth slot are dropped below.
    int firstFree = 0;
    for (int k = 0; k < 6; ++k) {
        if (MergedBreaks[static_cast<size_t>(k)] > 0)
            firstFree = k + 1;
    }
    for (int b = 0; b < 6; ++b) {
        const int32_t cut = f.Cortes[static_cast<size_t>(b)];
        const int at = firstFree + b;
        if (cut > 0 && at < 6)
            MergedBreaks[static_cast<size_t>(at)] = cut + start - 1;
    }
    // Breaks inside the merged day, in order, to the left.
    std::vector<int32_t> cuts;
    for (int32_t v : MergedBreaks) {
        // A break at the last period or later divides nothing and is left out. So is one that does
        // not lie after the last one kept: 3, 9, 9 gives 3, 9.
        if (v > 0 && v < m.Periods && (cuts.empty() || v > cuts.back()))
            cuts.push_back(v);
    }
    m.Cortes.fill(0);
    for (size_t k = 0; k < cuts.size(); ++k)
        m.Cortes[k] = cuts[k];
    RecomputeBlocks(m);

    // Subject names.
    IndexMap nameTo(static_cast<size_t>(std::max(f.SubjectNameCount, 0)), kNone);
    {
        const int32_t before = m.SubjectNameCount;
        std::map<std::string, int32_t, std::less<>> held;
        // Walking backwards lets the lowest index win when a name is held twice.
        for (int32_t j = before - 1; j >= 0; --j)
            held[std::string(Abrev(m.SubjectNames[static_cast<size_t>(j)].ABREV))] = j;
        // The lookup holds only names that were there before this file, so a name that occurs
        // twice within one file keeps two entries. Records without a name are skipped and remain
        // kNone in nameTo, which is what anything pointing at them will get.
        for (int32_t k = 0; k < f.SubjectNameCount; ++k) {
            const SubjectName& s = f.SubjectNames[static_cast<size_t>(k)];
            if (Abrev(s.ABREV).empty())
                continue;
            int32_t j;
            if (auto it = held.find(Abrev(s.ABREV)); it != held.end()) {
                j = it->second;
            } else {
                j = m.SubjectNameCount++;
                m.SubjectNames[static_cast<size_t>(j)] = s;
                m.SubjectNames[static_cast<size_t>(j)].id = j;
            }
            SubjectNameMap[static_cast<size_t>(j)][static_cast<size_t>(w)] = k;
            nameTo[static_cast<size_t>(k)] = j;
        }
    }

    // Groups, teachers, rooms.
    IndexMap groupTo, teacherTo, roomTo;
    const std::tuple<ResourceTable*, const ResourceTable*, IndexMap*, std::vector<std::array<int32_t, 2>>*> tables[] = {
        {&m.Groups, &f.Groups, &groupTo, &GroupMap},
        {&m.Teachers, &f.Teachers, &teacherTo, &TeacherMap},
        {&m.Rooms, &f.Rooms, &roomTo, &RoomMap},
    };
    // Groups, teachers and rooms are merged by name under the same rules as the subject names,
    // with their condition grids and distributions moved to the combined day in addition.
    for (const auto& [into, from, to, map] : tables) {
        to->assign(static_cast<size_t>(std::max(from->Count, 0)), kNone);
        const int32_t before = into->Count;
        std::map<std::string, int32_t, std::less<>> held;
        for (int32_t j = before - 1; j >= 0; --j)
            held[std::string(Abrev((*into)[static_cast<size_t>(j)].ABREV))] = j;
        for (int32_t k = 0; k < from->Count; ++k) {
            const Resource& r = (*from)[static_cast<size_t>(k)];
            if (Abrev(r.ABREV).empty())
                continue;
            int32_t j;
            if (auto it = held.find(Abrev(r.ABREV)); it != held.end()) {
                j = it->second;
                // A group, teacher or room both timetables share keeps the
                // first's conditions and takes the second's in the cells
                // only the second uses: a room's capacity there above all,
                // without which the second's sessions would not fit again.
                if (which == 2) {
                    // Only the grid of a shared record is merged; its distribution and other
                    // fields stay as the first file left them. The second's grid is moved first so
                    // that both can be compared cell by cell.
                    const PreferenceGrid moved = MoveGrid(r.grid, f.Days, f.Periods, offset, m.Days, m.Periods);
                    PreferenceGrid& grid = (*into)[static_cast<size_t>(j)].grid;
                    const int day = 2 * m.Periods;
                    for (int c = 0; c < m.Days * day && c < GridCells; ++c) {
                        // With a combined day of 22 half-slots, cell 36 is day 1, half-slot 14,
                        // and so period 8. With the first timetable in periods 1 to 6 and the
                        // second in 7 to 11, that cell takes the second's condition. Cells neither
                        // timetable uses are left as held.
                        const int e = c / day, period = c % day / 2 + 1;
                        const bool first = e < firstDays_ && period >= periods_.StartPeriod1
                                           && period < periods_.StartPeriod1 + periods_.FilePeriods1;
                        const bool second = e < f.Days && period >= start && period < start + f.Periods;
                        if (second && !first)
                            grid[static_cast<size_t>(c)] = moved[static_cast<size_t>(c)];
                    }
                }
            } else {
                j = into->Count++;
                Resource& n = (*into)[static_cast<size_t>(j)];
                n = r;
                n.id = j;
                n.grid = MoveGrid(r.grid, f.Days, f.Periods, offset, m.Days, m.Periods);
                MoveDistribution(n.distribution, offset, m.Periods);
            }
            (*map)[static_cast<size_t>(j)][static_cast<size_t>(w)] = k;
            (*to)[static_cast<size_t>(k)] = j;
        }
    }
    // Goes over the whole combined table after each file, so the second pass also names the
    // departments of the first file's teachers.
    for (int32_t t = 0; t < m.Teachers.Count; ++t) {
        const Resource& r = m.Teachers[static_cast<size_t>(t)];
        if (r.id != kNone)
            m.dataFile->AddDepartment(TextOf(r.DEPART(), kDepartSize));
    }

    // Subject lines.
    auto firstRoom = [&](const SubjectAssignment& a) { return FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1); };
    IndexMap lineTo(static_cast<size_t>(std::max(f.SubjectAssignmentCount, 0)), kNone);
    std::vector<bool> repeated(lineTo.size(), false);
    {
        const int32_t before = m.SubjectAssignmentCount;
        std::vector<int32_t> heldRooms;
        // The first rooms of the held lines are looked up once here, not again for each pair
        // compared below. Without an overlap no lines are compared and the list stays empty.
        if (overlap) {
            for (int32_t j = 0; j < before; ++j)
                heldRooms.push_back(firstRoom(m.SubjectAssignments[static_cast<size_t>(j)]));
        }
        for (int32_t k = 0; k < f.SubjectAssignmentCount; ++k) {
            SubjectAssignment a = f.SubjectAssignments[static_cast<size_t>(k)];
            if (TextOf(a.ASIG).empty())
                continue;
            // The indexes are found again by name in the combined tables, because those stored in
            // the file refer to its own. This also makes them comparable with the held lines'
            // indexes.
            a.subjectName = FindSubjectName(m, TextOf(a.ASIG), -1);
            a.group = FindResourceByName(m, m.Groups, TextOf(a.GRUP), -1);
            a.teacher = FindResourceByName(m, m.Teachers, TextOf(a.PROF), -1);
            a.room = firstRoom(a);
            int32_t j = -1;
            if (overlap) {
                // A line repeats a held one when subject, group, teacher and first room all agree.
                // Only lines held before this file are searched, so equal lines within one file
                // stay separate, as do equal lines of timetables that do not overlap.
                for (int32_t h = 0; h < before && j < 0; ++h) {
                    const SubjectAssignment& o = m.SubjectAssignments[static_cast<size_t>(h)];
                    if (o.subjectName == a.subjectName && o.group == a.group && o.teacher == a.teacher
                        && heldRooms[static_cast<size_t>(h)] == a.room)
                        j = h;
                }
            }
            if (j >= 0) {
                // The line repeats one of the first timetable: its sessions
                // will be those of that line.
                repeated[static_cast<size_t>(k)] = true;
            } else {
                j = m.SubjectAssignmentCount++;
                a.id = j;
                a.grid = MoveGrid(a.grid, f.Days, f.Periods, offset, m.Days, m.Periods);
                MoveDistribution(a.distribution, offset, m.Periods);
                // Also records which numbers the first file owns and which ones the second was
                // given; the connection headers further down rely on this. Repeated lines do not
                // come here and so reserve no number.
                a.NCON = MapConnection(a.NCON, which);
                a.NCONFLEX = MapConnection(a.NCONFLEX, which);
                m.SubjectAssignments[static_cast<size_t>(j)] = a;
                LineMap[static_cast<size_t>(j)][static_cast<size_t>(w)] = k;
            }
            lineTo[static_cast<size_t>(k)] = j;
        }
    }

    // Subject-teacher rows and department lines; with overlapping timetables
    // a row of the same subject, level and course as one held is not added.
    IndexMap rowTo(static_cast<size_t>(std::max(f.SubjectTeacherRowCount, 0)), kNone);
    {
        const int32_t before = m.SubjectTeacherRowCount;
        for (int32_t k = 0; k < f.SubjectTeacherRowCount; ++k) {
            SubjectTeacherRow r = f.SubjectTeacherRows[static_cast<size_t>(k)];
            if (TextOf(r.ASIG).empty())
                continue;
            r.subjectName = FindSubjectName(m, TextOf(r.ASIG), -1);
            // Done before the rows are joined, since JoinTeachers copies the index together with
            // the name and it must already refer to the combined table.
            for (int t = 0; t < 10; ++t)
                r.teachers[t] = TextOf(r.PR[t]).empty() ? kNone : FindResourceByName(m, m.Teachers, TextOf(r.PR[t]), -1);
            int32_t j = -1;
            for (int32_t h = 0; h < before && j < 0; ++h) {
                const SubjectTeacherRow& o = m.SubjectTeacherRows[static_cast<size_t>(h)];
                if (o.subjectName == r.subjectName && TextOf(o.NIVEL) == TextOf(r.NIVEL) && TextOf(o.CURSO) == TextOf(r.CURSO))
                    j = h;
            }
            // Without an overlap the rows of one subject, level and course
            // of both timetables become one row holding the teachers of
            // both (the groups of the undetermined teachers are counted per
            // subject, level and course); a row whose teachers do not fit
            // is added as it is.
            if (j >= 0 && !overlap && !JoinTeachers(m.SubjectTeacherRows[static_cast<size_t>(j)], r))
                j = -1;
            // No row matched, or the matching one had no room for the teachers. With an overlap a
            // match skips this branch as well, and the file's sessions are pointed at the held
            // row, which is left unchanged.
            if (j < 0) {
                j = m.SubjectTeacherRowCount++;
                // The counts in the file belong to its own sessions; Finish works them out again
                // for the combined timetable.
                std::fill(std::begin(r.given), std::end(r.given), 0);
                r.id = j;
                m.SubjectTeacherRows[static_cast<size_t>(j)] = r;
            }
            rowTo[static_cast<size_t>(k)] = j;
        }
        const int32_t linesBefore = m.DepartmentLineCount;
        for (int32_t k = 0; k < f.DepartmentLineCount; ++k) {
            DepartmentLine d = f.DepartmentLines[static_cast<size_t>(k)];
            if (TextOf(d.ASIG).empty())
                continue;
            d.subjectName = FindSubjectName(m, TextOf(d.ASIG), -1);
            for (int t = 0; t < 10; ++t)
                d.teachers[t] = TextOf(d.PR[t]).empty() ? kNone : FindResourceByName(m, m.Teachers, TextOf(d.PR[t]), -1);
            bool held = false;
            // Unlike the rows above, department lines are compared only when the timetables
            // overlap. Without an overlap each one is added, even if subject, level and course
            // agree.
            for (int32_t h = 0; overlap && h < linesBefore && !held; ++h) {
                const DepartmentLine& o = m.DepartmentLines[static_cast<size_t>(h)];
                held = o.subjectName == d.subjectName && TextOf(o.NIVEL) == TextOf(d.NIVEL) && TextOf(o.CURSO) == TextOf(d.CURSO);
            }
            if (held)
                continue;
            const int32_t j = m.DepartmentLineCount++;
            d.id = j;
            m.DepartmentLines[static_cast<size_t>(j)] = d;
        }
    }

    // Connection headers: kind and colours at the number the connection has
    // in the merged model; a number the first timetable holds is never
    // overwritten. The grids are rebuilt from the lines when the assignments
    // are prepared.
    for (int n = 1; n < MaxConnections; ++n) {
        const Connection& c = f.Connections[static_cast<size_t>(n)];
        int target = n;
        if (which == 2) {
            const int32_t second = ConnectionMap[static_cast<size_t>(n)][1];
            // No added line of the second file uses this number, so there is no header to bring
            // over.
            if (second < 1)
                continue;
            target = second;
            if (firstOwns_[static_cast<size_t>(target)])
                continue;
        } else if (!firstOwns_[static_cast<size_t>(n)]) {
            continue;
        }
        Connection& into = m.Connections[static_cast<size_t>(target)];
        // Cleared before the few kept fields are copied, so nothing of an earlier connection at
        // this number remains.
        into = Connection{};
        into.backgroundColour = c.backgroundColour;
        into.fillStyle = c.fillStyle;
        into.fontColour = c.fontColour;
        into.kind = c.kind == 2 ? 1 : c.kind;
    }

    AppendComment(m.DataComment, f.DataComment, which == 1);

    // Sessions.
    const int32_t base = sessions_;
    // LastSession is an index and not a count, hence the inclusive bound. Every record is copied
    // in its old order, even one without a place or line, because the links between sessions are
    // moved by a plain addition: with 301 sessions from the first file, a `next` of 5 becomes 306.
    for (int32_t r = 0; r <= f.LastSession; ++r) {
        Session s = f.Sessions[static_cast<size_t>(r)];
        s.cell = MoveCell(s.cell, s.length, f.Periods, f.Days, offset);
        const int32_t line = s.assignment;
        // A repeated line was left out in favour of the held one, so its sessions take that line's
        // connection numbers; mapping their own could part them from the line they now belong to.
        if (IsRealIndex(line) && line < static_cast<int32_t>(lineTo.size()) && repeated[static_cast<size_t>(line)]) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(lineTo[static_cast<size_t>(line)])];
            s.NCON = a.NCON;
            s.NCONFLEX = a.NCONFLEX;
        } else if (which == 2) {
            s.NCON = MapConnection(s.NCON, which);
            s.NCONFLEX = MapConnection(s.NCONFLEX, which);
        }
        s.next += base;
        // The line was read into `line` before this point because the test for repeated lines
        // needs the file's own index, which is replaced here.
        s.assignment = Mapped(lineTo, s.assignment);
        s.subjectName = Mapped(nameTo, s.subjectName);
        s.group = Mapped(groupTo, s.group);
        s.reassignedGroup = Mapped(groupTo, s.reassignedGroup);
        for (int32_t* t : {&s.teacher, &s.reassignedTeacher, &s.chosenTeacher, &s.savedTeacher})
            *t = Mapped(teacherTo, *t);
        for (int32_t* t : {&s.room, &s.reassignedRoom, &s.chosenRoom, &s.savedRoom})
            *t = Mapped(roomTo, *t);
        s.subjectTeacherRow = Mapped(rowTo, s.subjectTeacherRow);
        // Lengths count half periods, so a session of length 1 needs half periods switched on,
        // whatever the options of the files said.
        if (s.length == 1)
            m.MediasHoras = 1;
        m.Sessions[static_cast<size_t>(base + r)] = s;
    }
    // From here on this is where the next file's sessions start, and after the last file it is the
    // total from which Finish derives LastSession.
    sessions_ += f.LastSession + 1;

    AppendComment(m.SolutionComment, f.SolutionComment, which == 1);

    // Cell texts.
    for (int32_t k = 0; k < f.CellTextCount; ++k) {
        CellText t = f.CellTexts[static_cast<size_t>(k)];
        if (t.cell < 0)
            continue;
        const int32_t cell = MoveCell(t.cell, 1, f.Periods, f.Days, offset);
        // A text whose period falls outside the combined day is dropped, since it would have no
        // cell to be shown in. A text counts as one half period long for this test.
        if (cell < 0)
            continue;
        t.cell = static_cast<int16_t>(cell);
        t.teacher = Mapped(teacherTo, t.teacher);
        t.group = Mapped(groupTo, t.group);
        t.room = Mapped(roomTo, t.room);
        m.CellTexts[static_cast<size_t>(m.CellTextCount++)] = t;
        for (const auto& l : t.lines) {
            if (l[0] != '\0')
                m.dataFile->AddCellTextLine(TextOf(l));
        }
        if (t.line5[0] != '\0')
            m.dataFile->AddCellTextLine(TextOf(t.line5));
    }
}

// Completes the merge once both files are in. The cells the sessions should have are noted and
// cleared, the assignments prepared, and each ring is then placed at its noted cell. False means
// the preparation failed, with the model left half built, and the caller must restore the earlier
// data set.
bool TimetableMerge::Finish()
{
    Model& m = m_;
    m.LastSession = std::max(sessions_ - 1, 0);
    SettleLineOptions(m, true);
    auto any = [](const ResourceTable& t) {
        for (int32_t i = 0; i < t.Count; ++i) {
            if (t[static_cast<size_t>(i)].distribution[0] != '\0')
                return true;
        }
        return false;
    };
    // One distribution in any of the three tables is enough to switch this on, even when neither
    // file had the option set.
    if (any(m.Teachers) || any(m.Groups) || any(m.Rooms))
        m.MacrosPref = 1;
    // Every ring is placed again at the cell of its first piece; until then
    // (and for good when the assignments cannot be prepared) every session
    // waits unplaced.
    const int32_t last = m.LastSession;
    std::vector<int32_t> wanted(static_cast<size_t>(last + 1));
    for (int32_t s = 0; s <= last; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        // Keeps the cell worked out by MoveCell, as the sessions must be unplaced while the
        // assignments are prepared. A -1 from there stays and leaves the session waiting.
        wanted[static_cast<size_t>(s)] = x.cell;
        x.cell = -1;
    }
    m.DataChanged = 1;
    if (!AsignaClav(m))
        return false;
    std::vector<bool> seen(static_cast<size_t>(last + 1), false);
    for (int32_t s = last; s >= 0; --s) {
        if (seen[static_cast<size_t>(s)])
            continue;
        // Marks the whole ring before the tests below can skip it, so a ring that cannot be placed
        // is not tried again from another of its members.
        WalkRing(m, s, [&](int32_t k) {
            seen[static_cast<size_t>(k)] = true;
            return true;
        });
        const int32_t r = RingStartMember(m, s);
        // The ring stays unplaced when it has no real starting member, when that member had no
        // cell, or when its cell lies beyond the cells in use.
        if (r < 0 || !IsRealMember(m.Sessions[static_cast<size_t>(r)]) || wanted[static_cast<size_t>(r)] < 0
            || wanted[static_cast<size_t>(r)] >= m.CellsInUse())
            continue;
        const Session& x = m.Sessions[static_cast<size_t>(r)];
        // Goes back from the member's own cell to the start of the ring. With a unit of 2, a
        // member at cell 36 with ring offset 1 and piece 1 gives 36 - 2 * 2 = 32.
        const int32_t ringCell = wanted[static_cast<size_t>(r)] - (x.ringOffset + x.piece) * m.Unit();
        PlaceRing(m, r, ringCell);
    }
    // The groups the chosen teachers of the undetermined lines are given.
    for (SubjectTeacherRow& row : m.SubjectTeacherRows)
        std::fill(std::begin(row.given), std::end(row.given), 0);
    // Comes after the counts have been cleared, so that what the files or the placing left in them
    // is not counted a second time.
    for (int32_t s = 0; s <= last; ++s)
        FillWildcardTeacher(m, s);
    return true;
}

// Reads both files into models of their own and checks that together they fit, without touching
// the working model. Returns null when anything is refused.
std::unique_ptr<MergeSources> ReadMergeSources(Host& host, DataFileServices& files, const std::string& file1,
                                               const std::string& file2)
{
    auto sources = std::make_unique<MergeSources>();
    sources->paths = {file1, file2};
    // A refusal does not end the loop, so problems in both files are shown in one go.
    bool refused = false;
    for (int w = 0; w < 2; ++w) {
        const std::string& path = sources->paths[static_cast<size_t>(w)];
        FileError error;
        std::optional<std::string> settings;
        const std::optional<std::string> bytes = ReadFile(host, files, path, error, &settings);
        if (!bytes) {
            ShowMergeFileUnread(host, path, error);
            refused = true;
            continue;
        }
        DataFileHeader h;
        const HeaderCheck check = ScanDataFileHeader(*bytes, h);
        // The first file must also have a last session other than 0 in its header; the second is
        // not held to this.
        if (check == HeaderCheck::Incompatible || h.letter < kMergeFirstLetter || (w == 0 && h.values[HLastSession] == 0)) {
            ShowIncompatible(host);
            refused = true;
            continue;
        }
        auto f = std::make_unique<Model>();
        if (!AllocateModel(*f)) {
            ShowTooLarge(host);
            refused = true;
            continue;
        }
        // Set before the file is read, because the reader gets the model but no host of its own to
        // show a refusal through.
        f->host = &host;
        if (!ReadDataFileBytes(*f, *bytes, path)) {
            refused = true;
            continue;
        }
        // The times and texts of its periods, from its settings file.
        sources->periodRows[static_cast<size_t>(w)] = files.PeriodRowsOf(settings, *f);
        sources->files[static_cast<size_t>(w)] = std::move(f);
    }
    if (refused)
        return nullptr;

    const Model& a = *sources->files[0];
    const Model& b = *sources->files[1];
    // Each table of the two timetables together against the model's
    // capacity: the first that does not fit is named, with both counts.
    const struct {
        // The sums are kept in 64 bits so that two large counts cannot overflow before they are
        // compared. For sessions, 2 is added because LastSession is an index: 300 and 200 stand
        // for 301 + 201 = 502 records.
        int64_t rows;
        int32_t limit;
        const char* key;
        const char* what;
    } tables[] = {
        {int64_t{a.SubjectNameCount} + b.SubjectNameCount, MaxSubjectNames, "SIntercNombresAsig", "nombres de asignatura"},
        {int64_t{a.SubjectAssignmentCount} + b.SubjectAssignmentCount, MaxSubjectAssignments, "SIntercLineas",
         "líneas de asignaturas"},
        {int64_t{a.Groups.Count} + b.Groups.Count, MaxGroups, "SIntercGrupos", "grupos"},
        {int64_t{a.Teachers.Count} + b.Teachers.Count, MaxTeachers, "SIntercProfesores", "profesores"},
        {int64_t{a.Rooms.Count} + b.Rooms.Count, MaxRooms, "SIntercAulas", "aulas"},
        {int64_t{a.SubjectTeacherRowCount} + b.SubjectTeacherRowCount, MaxSubjectTeacherRows, "SFusionFilasProf",
         "filas de profesores por asignatura"},
        {int64_t{a.DepartmentLineCount} + b.DepartmentLineCount, MaxDepartmentLines, "SFusionLineasDep",
         "líneas de departamento"},
        {int64_t{a.CellTextCount} + b.CellTextCount, MaxCellTexts, "SFusionTextosCelda", "textos de celda"},
        {int64_t{a.LastSession} + b.LastSession + 2, MaxSessions, "SFusionSesiones", "sesiones"},
    };
    // Records that both files share are counted twice, so two timetables may be refused that would
    // fit once joined. In return the sums are an upper bound, which lets the merge append without
    // further tests.
    for (const auto& t : tables) {
        if (t.rows <= t.limit)
            continue;
        ShowError(host, MessageText(host, "SArchivNoCabe", "Este archivo no cabe en la memoria.") + "\n"
                            + FormattedMessage(host, "SFusionNoCabe",
                                               "%s y %s tienen entre los dos %d %s y el modelo admite %d como mucho.",
                                               Utf8ToCp1252(file1), Utf8ToCp1252(file2), t.rows,
                                               MessageText(host, t.key, t.what), static_cast<int64_t>(t.limit)));
        return nullptr;
    }
    return sources;
}

// Replaces the model's data set with the merged timetable; 1 on success, 0 when nothing was
// merged. The models in `sources` are only read.
int MergeTimetables(Model& m, const MergePeriods& periods, const MergeSources& sources)
{
    Host& host = *m.host;
    if (!sources.files[0] || !sources.files[1])
        return 0;
    const Model& a = *sources.files[0];
    const Model& b = *sources.files[1];
    MergePeriods p = periods;
    // The counts come from the models just read and not from the caller, whose figures may have
    // been taken from an earlier reading of the headers. The combined day is then worked out again
    // from them.
    p.FilePeriods1 = a.Periods;
    p.FilePeriods2 = b.Periods;
    if (p.StartPeriod1 < 1)
        p.StartPeriod1 = 1;
    // Depends on the first file's count set just above; a second start that was not given places
    // that timetable directly after the first.
    if (p.StartPeriod2 < 1)
        p.StartPeriod2 = p.FilePeriods1 + 1;
    p.HeadersRead = 2;
    ComputeCombinedPeriods(p);

    // The data set in memory is put aside, to be given back whole when the
    // merged timetable cannot be finished.
    HeldDataSet held(m);
    // Nothing has been changed yet at this point, so there is nothing to give back.
    if (!held.Held())
        return 0;
    m.host->SetBusy(true);
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    // The periods no timetable brings keep a new data set's times and texts.
    m.dataFile->PeriodRowsOf(std::nullopt, m);
    // Constructed only now because it copies the model's period texts as the defaults, and these
    // have just been set to those of a new data set.
    TimetableMerge merge(m, p);
    for (int w = 0; w < 2; ++w) {
        const size_t i = static_cast<size_t>(w);
        m.host->ShowStatus(host.Translate("STrabajando", " - Trabajando . . .") + ": " + Utf8ToCp1252(sources.paths[i]));
        merge.MergeTimetableFile(*sources.files[i], w + 1, sources.periodRows[i]);
    }
    if (!merge.Finish()) {
        // The old data set is back, and the meter, status and busy state are cleared, before the
        // message appears, so the statement that the data are unchanged already holds when the
        // user reads it.
        held.Restore();
        m.dataFile->SetMeter(0);
        m.host->ShowStatus("");
        m.host->SetBusy(false);
        ShowError(host, MessageText(host, "SFusionFallida",
                                    "No se ha podido completar la fusión de los horarios; los datos siguen como estaban."));
        return 0;
    }
    if (merge.SharedPeriodRows()) {
        const auto [from, to] = *merge.SharedPeriodRows();
        host.ShowMessage(FormattedMessage(host, "SFusionHorasComunes",
                                          "Los dos horarios ocupan las horas %d a %d del horario combinado: esas horas "
                                          "conservan las horas de comienzo y los textos de %s.",
                                          static_cast<int64_t>(from), static_cast<int64_t>(to),
                                          Utf8ToCp1252(sources.paths[0])),
                         CaptionInformacion(host), MessageButtons::Ok, MessageIcon::Information);
    }
    // The result counts as a loaded data set with a solution that has not been saved, since it
    // exists in neither of the two files.
    m.DataLoaded = 1;
    m.SolutionExists = 1;
    m.SolutionModified = 1;
    NoteDataSetUnsaved(m);
    m.DataChanged = 1;
    m.SessionsUpToDate = 0;
    m.dataFile->SetMeter(0);
    m.host->ShowStatus("");
    m.host->SetBusy(false);
    return 1;
}

int MergeTimetables(Model& m, const MergePeriods& periods, const std::string& file1, const std::string& file2)
{
    // If either file is refused, the model has not been touched and the user has already been told
    // why, so 0 is returned without another message.
    const std::unique_ptr<MergeSources> sources = ReadMergeSources(*m.host, *m.dataFile, file1, file2);
    return sources ? MergeTimetables(m, periods, *sources) : 0;
}

} // namespace zw
