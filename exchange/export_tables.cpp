/*
 * Writes the timetable held in memory out as dBase tables in two ways. Exportar fills the Export
 * folder with copies of the working tables and a new solution table; Exportar2 brings the tables
 * of an existing exchange folder up to date. Both flatten the sessions through SolutionRows and
 * build their tables in a Staging object, whose Commit comes last. A return before Commit
 * therefore leaves the target tables as they were, which is why errors can be answered at once
 * from the middle of an export.
 */
#include "exchange/export_tables.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "model/host.h"
#include "platform/codepage.h"
#include "model/placement.h"
#include "model/text.h"
#include "tables/data_module.h"
#include "tables/schema.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

// The busy cursor for the life of the object.
class Busy {
public:
    // Tied to scope because both exports have many early returns; the destructor ends the busy
    // state on each of them.
    explicit Busy(Model& m) : m_(m) { m_.host->SetBusy(true); }
    ~Busy() { m_.host->SetBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Model& m_;
};

// The order of the candidates is the order of preference. An index that is not real, lies beyond
// the table's limit or meets an unallocated table is passed over; null means that none qualified,
// and Abrev turns that into an empty text.
const Resource* FirstReal(const ResourceTable& t, std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c) && c < t.Limit() && t.Allocated())
            return &t[static_cast<size_t>(c)];
    }
    return nullptr;
}

std::string Abrev(const Resource* r) { return r ? std::string(TextOf(r->ABREV)) : std::string(); }

} // namespace

// Gives one row per real session, placed or not, except that `exchange` together with MediasHoras
// merges half-period pieces into whole periods. `exchange` also fills TAREA from the session's
// assignment.
std::vector<SolutionRow> SolutionRows(Model& m, bool exchange)
{
    std::vector<SolutionRow> rows;
    // LastSession is inclusive, so it is held to the last element of the vector; with no sessions
    // this gives -1 and the loop does not run.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    // Cells are divided by this value below, so it must not be 0.
    const int day = std::max(1, m.HalfSlotsPerDay());
    const bool halves = exchange && m.MediasHoras;
    for (int32_t i = 0; i <= last; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s))
            continue;
        SolutionRow row;
        if (const SubjectName* name = SubjectNameAt(m, s.subjectName))
            row.ASIG = TextOf(name->ABREV);
        // A reassignment wins over the session's own teacher, and the chosen one counts only when
        // neither is real. Rooms follow the same order; groups have no chosen entry.
        row.PROF = Abrev(FirstReal(m.Teachers, {s.reassignedTeacher, s.teacher, s.chosenTeacher}));
        if (const Resource* g = FirstReal(m.Groups, {s.reassignedGroup, s.group})) {
            row.CODGRUPO = TextOf(g->ABREV);
            row.TURNO = TextOf(g->TURNO(), kTurnoSize);
            row.NIVEL = TextOf(g->NIVEL(), kNivelSize);
            row.CURSO = TextOf(g->CURSO(), kCursoSize);
            row.GRUPO = TextOf(g->GRUPO(), kGrupoSize);
        }
        row.AULA = Abrev(FirstReal(m.Rooms, {s.reassignedRoom, s.room, s.chosenRoom}));
        if (exchange) {
            if (SubjectAssignment* a = SubjectAssignmentAt(m, s.assignment))
                row.TAREA = TextOf(a->ACTIV);
        }
        // A session outside the cells in use still gets its row, but DIA and HORA keep their
        // initial values.
        const bool placed = s.cell >= 0 && s.cell < m.CellsInUse();
        if (placed) {
            // Cells run through the half slots of one day, then the next. With 12 half slots a
            // day, cell 15 is day 15 / 12 + 1 = 2 and slot 3, so HORA is (3 + 2) * 0.5 = 2.5, the
            // second half of period 2.
            row.DIA = s.cell / day + 1;
            row.HORA = ((s.cell % day) + 2) * 0.5;
        }
        if (!halves) {
            // The length is counted in half periods: 3 becomes 1.5.
            row.SESIONES = s.length * 0.5;
        } else {
            // An odd slot is the second half of a period. Take four pieces in consecutive cells:
            // starting on an even slot they give 2, skip, 2, skip; starting on an odd slot they
            // give 1, 2, skip, 1. Both add up to 4 half periods. An unplaced piece counts as not
            // odd, so it is never skipped.
            const bool odd = placed && (s.cell % day) % 2 == 1;
            if (s.pieces <= 1 || (s.piece == 0 && odd) || (s.piece == s.pieces - 1 && !odd))
                row.SESIONES = 1.0;
            else if (!odd)
                row.SESIONES = 2.0;
            else
                continue; // the second half that continues a period
        }
        row.NALUM = std::to_string(s.NALUM);
        row.MARCO = s.timeFrame == 1 ? "1" : "0";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns false only when the minutes are not a usable number. A start that is no time of day
// gives true with an empty `end`, so callers must test `end` before they rely on it.
bool PeriodEndTime(std::string_view start, std::string_view minutes, std::string& end)
{
    end.clear();
    int h = 0, mm = 0;
    char extra = 0;
    const std::string s(start);
    // The trailing %c shows what follows the minutes: "8:30:00" and "8:30 " are read as 8:30,
    // while "8:30h" counts as no time.
    const int read = std::sscanf(s.c_str(), " %d:%d%c", &h, &mm, &extra);
    if (read < 2 || (read == 3 && extra != ' ' && extra != ':') || h < 0 || h > 23 || mm < 0 || mm > 59)
        return true;
    // 0:00 is treated as no start time, so it gets no end.
    if (h == 0 && mm == 0)
        return true;
    const std::optional<double> length = ReadNumberText(minutes);
    // Blank minutes read as 0 and give an end equal to the start. The bound keeps the rounded sum
    // well within a long.
    if (!length || std::fabs(*length) > 1e7)
        return false;
    // The end wraps at midnight: 23:30 plus 45 is 1455 minutes, leaving 15, or 00:15. The
    // remainder keeps its sign in C++, so 0:10 minus 20 gives -10, and adding a day makes it
    // 23:50.
    long total = (h * 60L + mm + std::lround(*length)) % 1440;
    if (total < 0)
        total += 1440;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    end = text;
    return true;
}

namespace {

// The field names must match the columns of the solution table. No origin is set, so a text longer
// than its field is cut without a note.
std::vector<OutRow> OutRows(const std::vector<SolutionRow>& rows)
{
    std::vector<OutRow> out;
    out.reserve(rows.size());
    for (const SolutionRow& r : rows) {
        OutRow o;
        o.Set("ASIG", r.ASIG).Set("PROF", r.PROF).Set("CODGRUPO", r.CODGRUPO).Set("TURNO", r.TURNO);
        o.Set("NIVEL", r.NIVEL).Set("CURSO", r.CURSO).Set("GRUPO", r.GRUPO).Set("AULA", r.AULA);
        o.Set("TAREA", r.TAREA).Set("DIA", static_cast<int64_t>(r.DIA)).Set("HORA", r.HORA);
        o.Set("SESIONES", r.SESIONES).Set("NALUM", r.NALUM).Set("MARCO", r.MARCO);
        out.push_back(std::move(o));
    }
    return out;
}

ExchangeResult Failed(Model& m, const dbf::Result& r)
{
    ReportExchangeFailure(m, r);
    return ExchangeResult::Failed;
}

// The solution table `target` built aside: the working soluc.dbf emptied
// when it exists, else a new table of its layout.
dbf::Result StageSolution(Staging& st, const std::string& startFolder, const std::string& target,
                          const std::vector<SolutionRow>& rows)
{
    std::string staged;
    const std::string source = FileInFolder(startFolder, "soluc.dbf");
    // Copying the working table keeps whatever field layout it has; its old rows are dropped
    // because `rows` is the complete solution.
    dbf::Result r = source.empty() ? st.Create(target, SolucDefinition(), &staged)
                                   : st.CopyOf(source, target, true, &staged);
    if (!r)
        return r;
    // The converters open the solution table by its subjects and teachers.
    if (const ExchangeTableInfo* info = FindExchangeTable(ExchangeFolder::Exchange, kSoluc))
        st.IndexWith(staged, IndexTagsOf(*info));
    return st.Append(staged, OutRows(rows));
}

// The file `name` in `folder` under the case it has there, else as given.
std::string TargetIn(const std::string& folder, std::string_view name)
{
    const std::string found = FileInFolder(folder, name);
    // Reusing the name as it stands on disk keeps a case-sensitive file system from getting a
    // second file that differs only in case.
    return found.empty() ? (fs::path(folder) / std::string(name)).string() : found;
}

} // namespace

// The sessions are flattened first, then the working tables and the solution are staged, and one
// Commit replaces them together. A failure before that may leave a newly created Export folder but
// changes no table in it.
ExchangeResult Exportar(Model& m, DataMod& dm)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Busy busy(m);
    const std::vector<SolutionRow> rows = SolutionRows(m, false);
    std::error_code ec;
    fs::create_directories(folders.exportTo, ec);
    // The error code of the creation is not consulted; what counts is that a folder is there
    // afterwards, so one that already existed passes and a plain file of that name fails.
    if (!fs::is_directory(folders.exportTo, ec))
        return Failed(m, dbf::Result::Fail(FormattedMessage(*m.host, "SIntercNoCreaCarpeta", "No se puede crear la carpeta %s.",
                                                            Utf8ToCp1252(folders.exportTo))));

    Staging st(*m.host, folders.start);
    for (const char* name : {"nomasg.dbf", "prof.dbf", "grup.dbf", "aula.dbf", "asig.dbf"}) {
        const std::string source = FileInFolder(folders.start, name);
        // A working table that does not exist is skipped, and an earlier copy of it in the Export
        // folder stays.
        if (source.empty())
            continue;
        const std::string target = (fs::path(folders.exportTo) / fs::path(source).filename()).string();
        std::string staged;
        if (dbf::Result r = st.CopyOf(source, TargetIn(folders.exportTo, fs::path(target).filename().string()), false, &staged); !r)
            return Failed(m, r);
        if (std::string_view(name) == "prof.dbf" || std::string_view(name) == "aula.dbf") {
            // Only the staged copy loses the rows whose ABREV is exactly "*"; the working table
            // keeps them. Exportar2 leaves out the same rows through skipStar.
            dbf::Result r = st.DeleteRows(staged, [](dbf::Cursor& c) {
                const dbf::Field f = c.FieldByName("ABREV");
                return f && f.AsString() == "*";
            });
            if (!r)
                return Failed(m, r);
        }
    }
    if (dbf::Result r = StageSolution(st, folders.start, TargetIn(folders.exportTo, "soluc.dbf"), rows); !r)
        return Failed(m, r);
    if (dbf::Result r = st.Commit(); !r)
        return Failed(m, r);
    return ExchangeResult::Done;
}

namespace {

// The code as a field of `width` characters holds it (0: whole).
std::string_view AsHeld(std::string_view code, int width)
{
    // With a width of 4, "MAT101" becomes "MAT1". Width() answers 0 for a field that is not of
    // character type, and the code is then compared whole.
    return width > 0 && code.size() > static_cast<size_t>(width) ? code.substr(0, static_cast<size_t>(width)) : code;
}

// Appends to a catalogue table of the exchange folder a row for each
// working row whose code it lacks. Codes are compared as the table's key
// field holds them: a code longer than the field is there cut, and is
// neither appended again at every export nor twice when two codes cut to
// the same one.
dbf::Result StageMissingCodes(Host& host, Staging& st, const std::string& exchange, const std::string& start,
                              std::string_view table, std::string_view workTable, std::string_view key,
                              const std::vector<std::pair<std::string, std::string>>& copied, bool skipStar)
{
    // The first pair of `copied` must be the key, because its source field is read below as the
    // code of each working row.
    SourceTable target, source;
    std::vector<std::string> required{std::string(key)};
    for (const auto& [to, from] : copied)
        required.push_back(to);
    if (dbf::Result r = target.Load(host, exchange, table, required); !r)
        return r;
    // A catalogue absent from the exchange folder is not an error and is not created.
    if (!target.Exists())
        return {};
    std::vector<std::string> sourceFields;
    for (const auto& [to, from] : copied)
        sourceFields.push_back(from);
    if (dbf::Result r = source.Load(host, start, workTable, sourceFields); !r)
        return r;
    const int width = target.Width(key);
    std::set<std::string, std::less<>> codes;
    for (size_t i = 0; i < target.Rows(); ++i)
        codes.insert(target.Text(i, key));
    std::vector<OutRow> rows;
    for (size_t i = 0; i < source.Rows(); ++i) {
        const std::string& code = source.Text(i, copied.front().second);
        // One insert both tests and records the code. With a key of width 4, "MAT101" and "MAT102"
        // are both held as "MAT1", so only the first gets a row.
        if ((skipStar && code == "*") || !codes.insert(std::string(AsHeld(code, width))).second)
            continue;
        OutRow row;
        for (const auto& [to, from] : copied)
            row.Set(to, source.Text(i, from));
        rows.push_back(std::move(row));
    }
    // Without new codes nothing is staged, so Commit leaves this catalogue alone.
    if (rows.empty())
        return {};
    // Source and target are the same file: the copy gets the new rows and takes the original's
    // place at Commit.
    const std::string path = FileInFolder(exchange, table);
    std::string staged;
    if (dbf::Result r = st.CopyOf(path, path, false, &staged); !r)
        return r;
    return st.Append(staged, rows);
}

// Day and period are kept as decimal texts counted from 1, so that they can be compared directly
// with the texts read from the table.
struct PeriodEntry {
    std::string day, period, dayName, label, start, end, minutes;
};

} // namespace

// Requires the exchange folder to exist already and does not create it. Missing catalogue codes,
// the solution and the day and period texts are staged in turn and committed together, so an
// unreadable minute value also holds back the catalogues.
ExchangeResult Exportar2(Model& m, DataMod& dm)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Busy busy(m);
    std::error_code ec;
    if (!fs::is_directory(folders.exchange, ec))
        return Failed(m, dbf::Result::Fail(FormattedMessage(*m.host, "SIntercSinCarpeta", "No existe la carpeta %s.",
                                                            Utf8ToCp1252(folders.exchange))));

    Staging st(*m.host, folders.start);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Each pair names the exchange field first and the working field second; the first pair is the
    // key by which missing rows are found.
    struct Catalogue {
        std::string_view table, work;
        Pairs fields;
        bool skipStar;
    };
    const Catalogue catalogues[] = {
        {kAsigNomt, "NomAsg.dbf", Pairs{{"COD", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"CODLARGO", "ABREV8"}}, false},
        {kGrupost, "grup.dbf",
         Pairs{{"ABREV", "ABREV"}, {"TURNO", "TURNO"}, {"NIVEL", "NIVEL"}, {"CURSO", "CURSO"}, {"GRUPO", "GRUPO"}}, false},
        {kProft, "prof.dbf", Pairs{{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"DEPART", "DEPART"}, {"EMAIL", "EMAIL"}}, true},
        {kAulat, "aula.dbf", Pairs{{"ABREV", "ABREV"}, {"NOMBRE", "NOMBRE"}, {"EDIFICIO", "EDIFICIO"}}, true},
    };
    for (const Catalogue& c : catalogues) {
        if (dbf::Result r = StageMissingCodes(*m.host, st, folders.exchange, folders.start, c.table, c.work, c.fields.front().first,
                                              c.fields, c.skipStar);
            !r)
            return Failed(m, r);
    }

    if (dbf::Result r = StageSolution(st, folders.start, TargetIn(folders.exchange, kSoluc), SolutionRows(m, true)); !r)
        return Failed(m, r);

    SourceTable days;
    if (dbf::Result r = days.Load(*m.host, folders.exchange, kDiasHorast, {"DIA", "HORA", "TEXTODIA", "HORADESDE", "MINUTOS"});
        !r)
        return Failed(m, r);
    // The table is optional, but once it exists it must have the five fields named in the load.
    if (days.Exists()) {
        // PeriodTexts holds two rows per period. Without half periods only rows 0, 2, 4 are taken,
        // as periods 1, 2, 3; with them each row counts, so row 4 becomes period 5.
        const int step = m.MediasHoras ? 1 : 2;
        std::vector<PeriodEntry> entries;
        for (int d = 0; d < m.Days && d < MaxDays; ++d) {
            for (int i = 0; i < 2 * m.Periods && i < PeriodRowsPerFrame; i += step) {
                // The texts come from frame 0 and are the same for each day; only the day number
                // and name differ.
                const PeriodRow& p = m.PeriodTexts[0][i];
                PeriodEntry e;
                e.day = std::to_string(d + 1);
                e.period = std::to_string(i / step + 1);
                e.dayName = TextOf(m.DayNames[d]);
                e.label = TextOf(p.secondLabel);
                e.start = TextOf(p.start);
                e.minutes = TextOf(p.duration);
                if (!PeriodEndTime(e.start, e.minutes, e.end))
                    return Failed(m, dbf::Result::Fail(FormattedMessage(*m.host, "SIntercMinutos",
                                                                        "Hora %s: los minutos \"%s\" no son un número.",
                                                                        e.period, e.minutes)));
                entries.push_back(std::move(e));
            }
        }
        // The end time and the joined day and period are written where the
        // table has their fields.
        const bool withLabel = days.Has("TEXTOHOR");
        const bool withEnd = days.Has("HORAHASTA");
        const bool withKey = days.Has("DIHO");
        // One entry per table row in file order; a row that matches no day and period stays empty,
        // and Update leaves it unchanged.
        std::vector<std::optional<OutRow>> updates(days.Rows());
        std::vector<OutRow> appended;
        for (const PeriodEntry& e : entries) {
            bool matched = false;
            for (size_t r = 0; r < days.Rows(); ++r) {
                // The comparison is textual, and the search goes on after a match, so duplicate
                // rows for one day and period are all rewritten.
                if (days.Text(r, "DIA") != e.day || days.Text(r, "HORA") != e.period)
                    continue;
                matched = true;
                OutRow row;
                row.Set("TEXTODIA", e.dayName);
                if (withLabel)
                    row.Set("TEXTOHOR", e.label);
                // A four-character time such as "8:30" is padded to "08:30".
                row.Set("HORADESDE", e.start.size() < 5 ? "0" + e.start : e.start);
                // With no computed end, the matched row keeps the HORAHASTA it already had.
                if (withEnd && !e.end.empty())
                    row.Set("HORAHASTA", e.end);
                row.Set("MINUTOS", e.minutes);
                updates[r] = std::move(row);
            }
            if (!matched) {
                OutRow row;
                // Both texts were made by to_string above, so the conversion back cannot fail.
                row.Set("DIA", static_cast<int64_t>(std::stoi(e.day))).Set("HORA", static_cast<int64_t>(std::stoi(e.period)));
                // DIHO is the two texts joined: day 2, period 3 gives "23".
                if (withKey)
                    row.Set("DIHO", e.day + e.period);
                row.Set("TEXTODIA", e.dayName).Set("HORADESDE", e.start).Set("MINUTOS", e.minutes);
                if (withEnd)
                    row.Set("HORAHASTA", e.end);
                appended.push_back(std::move(row));
            }
        }
        const std::string path = FileInFolder(folders.exchange, kDiasHorast);
        std::string staged;
        if (dbf::Result r = st.CopyOf(path, path, false, &staged); !r)
            return Failed(m, r);
        if (dbf::Result r = st.Update(staged, [&](size_t row) -> std::optional<OutRow> {
                // Row numbers here must mean the same as in the table loaded above; the bound
                // covers a row beyond those that were read.
                if (row < updates.size())
                    return updates[row];
                return std::nullopt;
            });
            !r)
            return Failed(m, r);
        if (dbf::Result r = st.Append(staged, appended); !r)
            return Failed(m, r);
    }
    // Until this call the exchange folder still has its old tables; the staged ones replace them
    // together.
    if (dbf::Result r = st.Commit(); !r)
        return Failed(m, r);
    return ExchangeResult::Done;
}

} // namespace zw
