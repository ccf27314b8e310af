/*
 * Reads the tables of the exchange and import folders and turns them into working tables that
 * replace the current ones. Each import loads its source tables, checks their rows against the
 * model's capacities, builds the new tables aside in a Staging and commits them together. Reading
 * a value also checks it, and the outcome is asked for with Checked before the rows are built into
 * a table. Except for the catalogue import, the data set in memory is put aside in a HeldDataSet,
 * which gives it back when a later step fails or the parameters dialog is cancelled. Finish ends
 * those imports and resets the model.
 */
#include "exchange/import_tables.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "model/data_file.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/ordering.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_format.h"
#include "tables/copy_subject_lines.h"
#include "tables/data_module.h"
#include "tables/schema.h"

namespace zw {

namespace {

// The text written to CUAD1 and CUAD2 when the source brings no grid: a dot in each of the
// kFreeGridWidth positions.
const std::string kFreeGrid(kFreeGridWidth, '.');

// "Importando" in the status line and the busy cursor for the life of the
// object.
class Importing {
public:
    // Tied to a scope so that the early returns on failure also clear the status line and the busy
    // cursor. An import that still has to open a dialog must end this object's scope first, as
    // ImportardatosGestion does with an inner block.
    explicit Importing(Model& m) : m_(m)
    {
        m_.host->ShowStatus(m_.host->Translate("SImportando", "Importando"));
        m_.host->SetBusy(true);
    }
    ~Importing()
    {
        m_.host->ShowStatus("");
        m_.host->SetBusy(false);
    }
    Importing(const Importing&) = delete;
    Importing& operator=(const Importing&) = delete;

private:
    Model& m_;
};

// Takes blanks and tabs off both ends and leaves those inside. A text of nothing but blanks gives
// an empty string, because the second loop stops at the position the first one reached.
std::string TrimBlanks(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return std::string(s.substr(a, b - a));
}

// The length is limited to the text's own size, so a shorter text comes back whole.
std::string Head(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// Loads a table of the exchange folder with the required and optional fields its catalogue entry
// lists. The entry is dereferenced at once, so `file` must be one that FindExchangeTable knows for
// that folder. `extra` adds required fields that do not come from the entry, such as the sixty
// place fields of TIPGRUP.
dbf::Result LoadTable(Host& host, const std::string& folder, std::string_view file, SourceTable& t,
                      std::vector<std::string> extra = {})
{
    const ExchangeTableInfo& info = *FindExchangeTable(ExchangeFolder::Exchange, file);
    std::vector<std::string> required = RequiredFields(info);
    required.insert(required.end(), extra.begin(), extra.end());
    return t.Load(host, folder, file, required, OptionalFields(info));
}

// The width of a field of a working table's definition.
int WidthIn(dbf::TableDef (*def)(), std::string_view field)
{
    // The width comes from the table definition itself, so the code checks follow a change of that
    // definition without being touched. Names are compared with SameName.
    for (const dbf::FieldDef& f : def().fields) {
        if (dbf::SameName(f.name, field))
            return f.width;
    }
    return 0;
}

// "AsigNomt.DBF, fila 3": the source row a target row comes from.
std::string Origin(Host& host, const SourceTable& t, size_t n)
{
    // Rows are counted from 0 in the code and from 1 in messages, so row index 2 is shown as "fila
    // 3".
    return FormattedMessage(host, "SIntercOrigen", "%s, fila %d", t.Name(), static_cast<int64_t>(n + 1));
}

// The working table `name` of the start folder.
std::string WorkPath(DataMod& dm, std::string_view name)
{
    return dm.Engine().TablePath(dbf::kAliasZentas, name);
}

// A table built aside from `rows`, to replace the working table `name`.
dbf::Result StageRows(DataMod& dm, Staging& st, std::string_view name, dbf::TableDef (*def)(),
                      const std::vector<OutRow>& rows)
{
    // Create hands back the path of the table built aside, and the rows go there. The working
    // table keeps its content until the Staging is committed.
    std::string staged;
    if (dbf::Result r = st.Create(WorkPath(dm, name), def(), &staged); !r)
        return r;
    return st.Append(staged, rows);
}

// Lets the code below ask for the outcome of the reads in one form. Reading a bad value or calling
// Fail does not stop a loop, so this must follow the last read of a table and come before its rows
// are used.
dbf::Result Checked(const SourceTable& t) { return t.Checked(); }

// One row per source row, numbered N = step x (n + 1) and ID = n, with the
// texts of `texts` copied under the same names (those of `codes` checked
// to fit the working table's field) and the rest from `fill(row, n)`; every
// value checked, then built aside to replace the working table `name`.
// Nothing when the source table is missing.
template <class Fill>
dbf::Result StageFrom(Host& host, DataMod& dm, Staging& st, SourceTable& t, std::string_view name,
                      dbf::TableDef (*def)(), int64_t step, std::initializer_list<const char*> texts,
                      std::initializer_list<const char*> codes, Fill&& fill)
{
    // A missing source table counts as success with nothing staged, so the working table of that
    // name is left out of the replacement and keeps its rows.
    if (!t.Exists())
        return {};
    std::vector<OutRow> rows;
    rows.reserve(t.Rows());
    for (size_t n = 0; n < t.Rows(); ++n) {
        OutRow row;
        row.origin = Origin(host, t, n);
        // With step 10 the rows 0, 1 and 2 get N 10, 20 and 30 and ID 0, 1 and 2; with step 1 they
        // get N 1, 2 and 3.
        row.Set("N", static_cast<int64_t>(step * static_cast<int64_t>(n + 1))).Set("ID", static_cast<int64_t>(n));
        for (const char* f : texts)
            row.Set(f, t.Text(n, f));
        // Code is called for its width check alone and its result is dropped. The value itself was
        // set by the loop over `texts`, so a field named in `codes` has to be in `texts` too, or
        // be set by `fill`.
        for (const char* f : codes)
            t.Code(n, f, WidthIn(def, f));
        fill(row, n);
        rows.push_back(std::move(row));
    }
    // The values are read inside the loop, by `fill` as well, so the check can come only after it.
    // It stands before StageRows so that a table with a refused value is not built.
    if (dbf::Result r = Checked(t); !r)
        return r;
    return StageRows(dm, st, name, def, rows);
}

// The colour and style every imported subject name starts with.
void SubjectNameStyle(Model& m, OutRow& row, size_t n)
{
    // The remainder keeps the row number within int32_t before the cast, whatever the size of the
    // table.
    row.Set("COLORFONDO", static_cast<int64_t>(PaletteColour(m, static_cast<int32_t>(n % 100000))));
    row.Set("COLORFUENT", int64_t{0}).Set("ESTILOFOND", int64_t{5}).Set("POND", int64_t{1});
}

// ---- The catalogue ----------------------------------------------------------------

struct Catalog {
    // The four source tables shared by the catalogue steps. They stay loaded from LoadCatalog on,
    // since the capacity checks, StageCatalog and the walk over the groups in ImportarDatosGrupos
    // all read them.
    SourceTable names, groups, teachers, rooms;
};

dbf::Result LoadCatalog(Host& host, const std::string& folder, Catalog& c)
{
    // Stops at the first table that cannot be loaded and leaves the later ones of the catalogue
    // unread.
    for (auto [file, table] : {std::pair{kAsigNomt, &c.names}, std::pair{kGrupost, &c.groups},
                               std::pair{kProft, &c.teachers}, std::pair{kAulat, &c.rooms}}) {
        if (dbf::Result r = LoadTable(host, folder, file, *table); !r)
            return r;
    }
    return {};
}

// Builds NomAsg, grup, prof and aula aside, in that order, and stops at the first failure. Subject
// names are numbered in steps of 1 and the other three in steps of 10. Optional source fields are
// tested with Has before they are read; when one is absent the row simply does not set the
// matching target field, except for ACTIV and BANDAH, which get 0.
dbf::Result StageCatalog(Model& m, DataMod& dm, Staging& st, Catalog& c)
{
    Host& host = *m.host;
    dbf::Result r = StageFrom(host, dm, st, c.names, "NomAsg", NomAsgDefinition, 1, {"NOMBRE"}, {}, [&](OutRow& row, size_t n) {
        SourceTable& t = c.names;
        // The source calls the field COD and the working table ABREV, so the `codes` list, which
        // needs the same name on both sides, cannot check it. The width is therefore checked here
        // by hand.
        t.Code(n, "COD", WidthIn(NomAsgDefinition, "ABREV"));
        row.Set("ABREV", t.Text(n, "COD"), "COD").Set("ABREV8", t.Text(n, "CODLARGO"), "CODLARGO");
        SubjectNameStyle(m, row, n);
        row.Set("ACTIV", int64_t{t.Has("ESTAREA") && t.Logical(n, "ESTAREA") ? 1 : 0});
        for (const char* f : {"DENIVEL", "DECURSO"}) {
            if (t.Has(f))
                row.Set(f, t.Text(n, f));
        }
    });
    if (!r)
        return r;
    r = StageFrom(host, dm, st, c.groups, "grup", GrupDefinition, 10, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"},
                  {"ABREV"}, [&](OutRow& row, size_t n) {
                      SourceTable& t = c.groups;
                      // BANDAH is a flag: a MARCO other than 0 gives 1, and a table without MARCO
                      // puts each group at 0.
                      row.Set("BANDAH", int64_t{t.Has("MARCO") && t.Integer(n, "MARCO") != 0 ? 1 : 0});
                      if (t.Has("MAXALUM"))
                          row.Set("MAXALUM", t.Integer(n, "MAXALUM"));
                      row.Set("CUAD1", kFreeGrid).Set("CUAD2", kFreeGrid);
                      if (t.Has("DESCRIP"))
                          row.Set("DESCRIP", t.Text(n, "DESCRIP"));
                      if (t.Has("TUTOR"))
                          row.Set("TUTOR", t.Code(n, "TUTOR", WidthIn(GrupDefinition, "TUTOR")));
                  });
    if (!r)
        return r;
    r = StageFrom(host, dm, st, c.teachers, "prof", ProfDefinition, 10, {"ABREV", "NOMBRE", "DEPART", "EMAIL"},
                  {"ABREV"}, [&](OutRow& row, size_t) {
                      // The source rows bring no daily limits through this path, so each teacher
                      // starts with 5 and 2. ImportarDatosGestionP10 uses the same two numbers
                      // where its table holds 0.
                      row.Set("MAXHDIA", int64_t{5}).Set("MINHDIA", int64_t{2});
                      row.Set("CUAD1", kFreeGrid).Set("CUAD2", kFreeGrid);
                  });
    if (!r)
        return r;
    return StageFrom(host, dm, st, c.rooms, "aula", AulaDefinition, 10, {"ABREV", "NOMBRE", "EDIFICIO"}, {"ABREV"},
                     [&](OutRow& row, size_t n) {
                         if (c.rooms.Has("MAXALUM"))
                             row.Set("MAXALUM", c.rooms.Integer(n, "MAXALUM"));
                         row.Set("CUAD1", kFreeGrid).Set("CUAD2", kFreeGrid);
                     });
}

// ---- Lines --------------------------------------------------------------------------

// A list of rooms "A1, A2,A3": the items trimmed, at most five.
bool SplitRooms(std::string_view list, std::vector<std::string>& rooms)
{
    // Cuts the list at its commas and drops empty items: "A1, ,A3" gives A1 and A3, and an empty
    // list gives no rooms and true. The loop runs while `start` equals the size too, which covers
    // a trailing comma. With more than five items the result is false but `rooms` still holds them
    // all, so the caller has to limit its own loop.
    rooms.clear();
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = TrimBlanks(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start));
        if (!item.empty())
            rooms.push_back(item);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return rooms.size() <= 5;
}

// A connection number text: empty, or a whole number 1..999.
bool ConnectionNumber(std::string_view text, std::string& out)
{
    // An empty text is valid and means no connection, so `out` stays empty and the result is true.
    // "7" gives ConnectionText(7); "0", "2.5" and "1000" give false. `out` is cleared before the
    // text is read, so a refused text leaves no earlier number in it.
    const std::string t = TrimBlanks(text);
    out.clear();
    if (t.empty())
        return true;
    const std::optional<double> v = ReadNumberText(t);
    if (!v || *v != std::floor(*v) || *v < 1 || *v >= MaxConnections)
        return false;
    out = ConnectionText(static_cast<int32_t>(*v));
    return true;
}

// The session lists of the lines an import writes, and whether a line
// holds a half period (the data checks then switch half periods on, and
// every session is stacked in half periods).
struct ImportedSessions {
    // One entry per imported line, duplicates kept, because SessionsFit adds up the sessions line
    // by line.
    std::vector<std::string> lists;   // SESI
    bool half = false;
    void Add(const std::string& sesi, const std::string& sesicon)
    {
        // Once a line has set `half` it stays set. The connected sessions are searched for the
        // half sign but not added to `lists`, so they do not raise the session count.
        lists.push_back(sesi);
        half = half || sesi.find(kHalfSign) != std::string::npos || sesicon.find(kHalfSign) != std::string::npos;
    }
};

// Turns the lines of ASIGT into rows for the asig table and collects their session lists for
// SessionsFit. A bad value is recorded in the source table and the loop goes on, so `rows` may
// hold incomplete rows when the result is a failure; the caller must look at the result before
// staging them.
dbf::Result AsigtRows(Host& host, SourceTable& t, std::vector<OutRow>& rows, ImportedSessions& sessionsOf)
{
    std::vector<std::string> rooms;
    const int code = WidthIn(AsigDefinition, "ASIG");
    const int roomCode = WidthIn(AsigDefinition, "AULA0");
    for (size_t n = 0; n < t.Rows(); ++n) {
        OutRow row;
        row.origin = Origin(host, t, n);
        row.Set("N", static_cast<int64_t>(n + 1)).Set("ID", static_cast<int64_t>(n));
        row.Set("ASIG", t.Code(n, "CASIG", code), "CASIG")
            .Set("PROF", t.Code(n, "CPROF", WidthIn(AsigDefinition, "PROF")), "CPROF")
            .Set("GRUP", t.Code(n, "CGRUP", WidthIn(AsigDefinition, "GRUP")), "CGRUP");
        if (!SplitRooms(t.Text(n, "CAULA"), rooms))
            t.Fail(n, "CAULA", MessageText(host, "SIntercCincoAulas", "tiene más de cinco aulas"));
        // The bound of five matches the fields AULA0 to AULA4. It is needed although SplitRooms
        // has already reported a longer list, because that list is still complete in `rooms`. Each
        // room is checked by itself since the width applies to one code, not to the whole CAULA
        // text.
        for (size_t k = 0; k < rooms.size() && k < 5; ++k) {
            if (rooms[k].size() > static_cast<size_t>(roomCode))
                t.Fail(n, "CAULA",
                       FormattedMessage(host, "SIntercCodigoLargo",
                                        "el código %s tiene más de %d caracteres y se confundiría con otro",
                                        "\"" + rooms[k] + "\"", static_cast<int64_t>(roomCode)));
            row.Set("AULA" + std::to_string(k), rooms[k], "CAULA");
        }
        row.Set("ACTIV", t.Has("CTAREA") ? t.Text(n, "CTAREA") : std::string(), "CTAREA");
        row.Set("NALUM", std::string("0"));
        // Fractions are dropped before the range is tested: 3.7 counts as 3 hours, and 0.8 becomes
        // 0 and falls in the branch below 1. That branch writes one hour with the single session
        // "1" and does not look at SESIONES. Above 999 the line is refused and its session list
        // stays empty.
        const double hours = std::trunc(t.Number(n, "HORAS"));
        std::string sessions;
        if (hours < 1) {
            row.Set("NHORAS", std::string("1"));
            sessions = "1";
        } else if (hours > 999) {
            t.Fail(n, "HORAS", MessageText(host, "SIntercHoras", "pasa de 999 horas"));
        } else {
            row.Set("NHORAS", static_cast<int64_t>(hours));
            sessions = Head(t.Text(n, "SESIONES"), kSourceSessionsWidth);
        }
        row.Set("SESI", sessions);
        std::string connection;
        if (t.Has("NCONEX") && !ConnectionNumber(t.Text(n, "NCONEX"), connection))
            t.Fail(n, "NCONEX", MessageText(host, "SIntercConexion", "no es un número de conexión de 1 a 999"));
        row.Set("NCON", connection);
        // ASIGT has no list of connected sessions of its own, so a connected line repeats its
        // whole session list in SESICON. A line without a connection number leaves SESICON unset.
        if (!connection.empty())
            row.Set("SESICON", sessions);
        sessionsOf.Add(sessions, {});
        rows.push_back(std::move(row));
    }
    return Checked(t);
}

// ---- Days and periods ------------------------------------------------------------------

// A whole number the text holds, or nothing.
std::optional<int64_t> WholeNumber(std::string_view text)
{
    // " 3 " gives 3, while an empty text, "2.5" or a text that is not a number gives nothing. The
    // limit of 1e9 is tested before the cast, so that a huge number cannot overflow the integer.
    // Ranges such as days or periods are left to the callers.
    const std::string t = TrimBlanks(text);
    if (t.empty())
        return std::nullopt;
    const std::optional<double> v = ReadNumberText(t);
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9)
        return std::nullopt;
    return static_cast<int64_t>(*v);
}

void PutPeriodText(char* field, size_t size, uint8_t* length, std::string_view text)
{
    // The length is measured in the field after the copy, not in `text`, so the stored length
    // agrees with what the field really holds. Labels have no length member and pass null.
    CopyText(field, size, text);
    if (length)
        *length = static_cast<uint8_t>(TextOf(field, size).size());
}

// The day names, the period count and the period texts of DIASHORAST into
// the model; true when the count had to be cut to the model's limit.
bool TakeDaysAndPeriods(Model& m, const SourceTable& t, int64_t& rowsOfDay1)
{
    // The second time frame is switched off first and switched on again by a single row with MARCO
    // "1", so the value of an earlier data set does not survive.
    m.UsarBandas = 0;
    for (size_t r = 0; r < t.Rows(); ++r) {
        if (t.Text(r, "MARCO") == "1")
            m.UsarBandas = 1;
    }
    for (size_t r = 0; r < t.Rows(); ++r) {
        const std::optional<int64_t> d = WholeNumber(t.Text(r, "DIA"));
        const std::string& name = t.Text(r, "TEXTODIA");
        // Days run from 1 to MaxDays and are stored from index 0. Rows out of range or without a
        // text leave the day's name alone, and when several rows name the same day the last one
        // wins.
        if (d && *d >= 1 && *d <= MaxDays && !name.empty())
            CopyText(m.DayNames[*d - 1], Head(name, 20));
    }
    rowsOfDay1 = 0;
    for (size_t r = 0; r < t.Rows(); ++r) {
        // The rows of day 1 in frame "0" give the number of periods per day; the other days are
        // not compared with it. The count is returned uncut through `rowsOfDay1`, since the
        // caller's warning names how many periods the data really had.
        if (t.Text(r, "DIA") == "1" && t.Text(r, "MARCO") == "0")
            ++rowsOfDay1;
    }
    bool cut = false;
    // With no rows for day 1 neither branch runs and the model keeps its period count. The count
    // must be settled before the loop below, which uses m.Periods to drop rows beyond it.
    if (rowsOfDay1 > MaxPeriods) {
        m.Periods = MaxPeriods;
        cut = true;
    } else if (rowsOfDay1 > 0) {
        m.Periods = static_cast<int32_t>(rowsOfDay1);
    }
    for (int frame = 0; frame < TimeFrames; ++frame) {
        const std::string mark = frame == 0 ? "0" : "1";
        for (size_t r = 0; r < t.Rows(); ++r) {
            if (t.Text(r, "MARCO") != mark)
                continue;
            const std::optional<int64_t> p = WholeNumber(t.Text(r, "HORA"));
            if (!p || *p < 1 || *p > m.Periods)
                continue;
            // Each period owns two entries and its texts go to the first: period 1 to entry 0,
            // period 3 to entry 4. Rows of different days can name the same period, in which case
            // the last text that is not empty stands. Empty texts and starts that are no time of
            // day overwrite nothing.
            PeriodRow& row = m.PeriodTexts[frame][2 * (*p - 1)];
            if (t.Has("TEXTOHOR") && !t.Text(r, "TEXTOHOR").empty())
                PutPeriodText(row.secondLabel, sizeof row.secondLabel, nullptr, Head(t.Text(r, "TEXTOHOR"), 20));
            // Checked before (CheckPeriodStarts): kept as "hh:mm".
            if (const std::optional<std::string> start = StartTimeOfDay(t.Text(r, "HORADESDE")))
                PutPeriodText(row.start, sizeof row.start, &row.startLength, *start);
            if (!t.Text(r, "MINUTOS").empty())
                PutPeriodText(row.duration, sizeof row.duration, &row.durationLength, t.Text(r, "MINUTOS"));
        }
    }
    // Comes last, when the period count, the starts and the durations of both frames are in the
    // model.
    RecomputeBlocks(m);
    return cut;
}

// Every start time DIASHORAST gives a period must be a time of day as it is
// written (StartTimeOfDay: "08:5" is none); the first row that gives another
// text is named and the import refused.
dbf::Result CheckPeriodStarts(Host& host, SourceTable& t)
{
    // Uses MaxPeriods as its limit, not m.Periods, because it runs before TakeDaysAndPeriods has
    // set the count. A bad start is thus refused even for a period that would later be left out.
    // Running it ahead of the HeldDataSet means a refusal has nothing to give back.
    for (size_t r = 0; r < t.Rows(); ++r) {
        const std::string& mark = t.Text(r, "MARCO");
        const std::optional<int64_t> p = WholeNumber(t.Text(r, "HORA"));
        const std::string& start = t.Text(r, "HORADESDE");
        // A start left blank keeps the period's start.
        if ((mark == "0" || mark == "1") && p && *p >= 1 && *p <= MaxPeriods && !StripBlanks(start).empty()
            && !StartTimeOfDay(start))
            t.Fail(r, "HORADESDE", MessageText(host, "SIntercNoEsHora", "no es una hora del día (hh:mm o h:mm)"));
    }
    return t.Checked();
}

// ---- The end of every import ---------------------------------------------------------

void ShowWarning(Model& m, const std::string& text)
{
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

// The texts that were cut to their fields, named by table, row and field.
void ShowShortened(Model& m, const Staging& st)
{
    // Lists at most eight texts and sums up the rest: with 11 shortened texts the message has
    // eight lines and then "y 3 más." It is called after a successful commit, so an import that is
    // refused or cancelled does not report texts that were never stored.
    const std::vector<std::string>& cut = st.Shortened();
    if (cut.empty())
        return;
    constexpr size_t kListed = 8;
    std::string text = MessageText(*m.host, "SIntercAcortados",
                                   "Estos textos eran más largos que sus campos y se han acortado:");
    for (size_t i = 0; i < cut.size() && i < kListed; ++i)
        text += "\n" + cut[i];
    if (cut.size() > kListed)
        text += "\n" + FormattedMessage(*m.host, "SIntercAcortadosMas", "y %d más.",
                                         static_cast<int64_t>(cut.size() - kListed));
    m.host->ShowMessage(text, CaptionInformacion(*m.host), MessageButtons::Ok, MessageIcon::Information);
}

// The working tables replaced, the model emptied and flagged as a freshly
// imported data set; the data set put aside is dropped. A failed
// replacement gives it back.
ExchangeResult Finish(Model& m, DataMod& dm, Staging& st, HeldDataSet& held)
{
    // The tables are closed before the commit because their files are about to be replaced. The
    // model is reset only once the commit has succeeded; until then Restore can still bring the
    // old data set back. The flags are written after InitModel and ResetSessions, so they stand
    // whatever those two set.
    dm.CloseAllTables();
    if (dbf::Result r = st.Commit(); !r) {
        held.Restore();
        ReportExchangeFailure(m, r);
        return ExchangeResult::Failed;
    }
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    m.DataLoaded = 1;
    m.SolutionExists = 0;
    m.SolutionModified = 0;
    m.SessionsUpToDate = 0;
    m.DataModified = 0;
    m.DataChanged = 1;
    m.dataFile->UpdateCaption();
    ShowShortened(m, st);
    return ExchangeResult::Done;
}

// The general-parameters dialog over the emptied model, shown before the
// importers that need its days read anything: half periods off, then the
// dialog; false (the data set given back) when it was cancelled.
bool ParametersFirst(Model& m, ImportSteps& steps, HeldDataSet& held)
{
    // Half periods are cleared before the dialog, so that afterwards m.MediasHoras holds the
    // choice made there. Both callers depend on it: SessionsFit reads it, and OrganiserSessions
    // needs the number of days.
    m.MediasHoras = 0;
    if (steps.EditGeneralParameters(m))
        return true;
    held.Restore();
    return false;
}

// The data set is given back before the message appears. `held` is left null by the imports that
// have not put anything aside yet; once a HeldDataSet exists in the caller it has to be passed.
ExchangeResult Fail(Model& m, const dbf::Result& r, HeldDataSet* held = nullptr)
{
    if (held)
        held->Restore();
    ReportExchangeFailure(m, r);
    return ExchangeResult::Failed;
}

// An import whose tables all are missing or empty would replace the data
// set with an empty one: it is refused, naming the tables and their folder.
dbf::Result SomethingToImport(Host& host, const std::string& folder, std::initializer_list<const SourceTable*> tables)
{
    // One table with one row is enough to go on. The names are gathered along the way and used
    // only when the loop ends without finding a row. The tables must already be loaded.
    std::string names;
    for (const SourceTable* t : tables) {
        if (t->Exists() && t->Rows() > 0)
            return {};
        names += (names.empty() ? "" : ", ") + t->Name();
    }
    return dbf::Result::Fail(FormattedMessage(host, "SIntercNada",
                                              "No se ha importado nada: las tablas %s de la carpeta %s no existen o "
                                              "están vacías.",
                                              names, Utf8ToCp1252(folder)));
}

// ---- Capacities ---------------------------------------------------------------------------

// What each working table becomes in the model: the model holds at most
// `limit` of them, and a row past that would be lost when the tables are
// read (its lines then naming a group or teacher that is not there).
struct Capacity {
    // `key` and `what` are handed to MessageText as the message's key and its Spanish text, which
    // end up in the refusal after the limit.
    int32_t limit;
    const char* key;
    const char* what;
};
constexpr Capacity kNamesCapacity{MaxSubjectNames, "SIntercNombresAsig", "nombres de asignatura"};
constexpr Capacity kGroupsCapacity{MaxGroups, "SIntercGrupos", "grupos"};
constexpr Capacity kTeachersCapacity{MaxTeachers, "SIntercProfesores", "profesores"};
constexpr Capacity kRoomsCapacity{MaxRooms, "SIntercAulas", "aulas"};
constexpr Capacity kLinesCapacity{MaxSubjectAssignments, "SIntercLineas", "líneas de asignaturas"};

// An import whose table holds more rows than the model takes is refused
// whole, before anything is written, naming the table, its folder, its
// rows and the model's capacity. `table`: the table the rows come from.
dbf::Result WithinCapacity(Host& host, const std::string& folder, const std::string& table, size_t rows,
                           const Capacity& c)
{
    // A table with exactly `limit` rows is accepted. The row count of the source can stand for
    // that of the working table because StageFrom and AsigtRows write one row per source row.
    if (rows <= static_cast<size_t>(c.limit))
        return {};
    return dbf::Result::Fail(FormattedMessage(host, "SIntercTablaNoCabe",
                                              "La tabla %s de la carpeta %s tiene %d filas y el modelo admite %d %s "
                                              "como mucho: no se ha importado nada.",
                                              table, Utf8ToCp1252(folder), static_cast<int64_t>(rows),
                                              static_cast<int64_t>(c.limit), MessageText(host, c.key, c.what)));
}

// The lines of `tables` (in `folder`) need the sessions the preparation
// builds for them (SessionsToStack, in half periods when `halfPeriods` is
// set or a line holds one); more than the session table holds would be
// imported only to be refused at every preparation and save: such an import
// is refused whole, naming the sessions and the capacity. Exactly at the
// capacity it fits.
dbf::Result SessionsFit(Host& host, const std::string& folder, const std::string& tables,
                        const ImportedSessions& lines, int32_t halfPeriods)
{
    // A single line with a half sign makes the unit 1 for all lines, even when `halfPeriods` is 0;
    // otherwise the unit is 2. The total is kept in 64 bits and compared after all lines are
    // added, so that the message can name the full need. Without lines the total is 0 and the
    // import passes.
    const int unit = halfPeriods || lines.half ? 1 : 2;
    int64_t needed = 0;
    for (const std::string& sessions : lines.lists)
        needed += SessionsToStack(sessions, unit);
    if (needed <= MaxSessions)
        return {};
    return dbf::Result::Fail(FormattedMessage(host, "SIntercNoCabenSesiones",
                                              "Las líneas de asignaturas de %s de la carpeta %s necesitan %d sesiones "
                                              "y el modelo admite %d como mucho: no se ha importado nada.",
                                              tables, Utf8ToCp1252(folder), needed, static_cast<int64_t>(MaxSessions)));
}

dbf::Result TablesFit(Host& host, const std::string& folder,
                      std::initializer_list<std::pair<const SourceTable*, const Capacity*>> tables)
{
    // The first table that is too large ends the check, so the message names one table even if
    // others are too large as well.
    for (const auto& [t, c] : tables) {
        if (dbf::Result r = WithinCapacity(host, folder, t->Name(), t->Rows(), *c); !r)
            return r;
    }
    return {};
}

dbf::Result CatalogFits(Host& host, const std::string& folder, const Catalog& c)
{
    return TablesFit(host, folder,
                     {{&c.names, &kNamesCapacity}, {&c.groups, &kGroupsCapacity}, {&c.teachers, &kTeachersCapacity},
                      {&c.rooms, &kRoomsCapacity}});
}

// ---- Group organiser ---------------------------------------------------------------------

std::vector<std::string> PlaceFields()
{
    // Gives ASIG1, CON1, DIV1, ASIG2 and so on up to DIV20: 60 names. ImportarDatosGrupos reads
    // these fields by built names, so its loop over the places must keep the same limit of 20.
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) {
        for (const char* f : {"ASIG", "CON", "DIV"})
            names.push_back(f + std::to_string(i));
    }
    return names;
}

} // namespace

std::string OrganiserSessions(double hours, int days)
{
    // Splits weekly hours into sessions. Up to one hour a day each hour is a session of its own: 4
    // hours in 5 days give "1111". With more hours than days they are paired and an odd hour is
    // added at the end: 7 hours in 5 days give "2221". The comparison uses the hours before they
    // are truncated, so 5.5 hours in 5 days are paired as "221". Zero or negative hours give an
    // empty list.
    const int64_t t = std::max<int64_t>(0, static_cast<int64_t>(std::trunc(hours)));
    if (hours > days) {
        std::string s(static_cast<size_t>(std::min<int64_t>(t / 2, kSourceSessionsWidth)), '2');
        if (t % 2 == 1)
            s += '1';
        return s;
    }
    return std::string(static_cast<size_t>(std::min<int64_t>(t, kSourceSessionsWidth)), '1');
}

// Replaces the catalogue tables and nothing else: no lines are imported, the data set in memory is
// not put aside and the model is not reset, which is why Fail gets no held data set here. The
// capacity is checked before a Staging is even created.
ExchangeResult ImportCatalogTables(Model& m, DataMod& dm)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Catalog c;
    if (dbf::Result r = LoadCatalog(*m.host, folders.exchange, c); !r)
        return Fail(m, r);
    if (dbf::Result r = CatalogFits(*m.host, folders.exchange, c); !r)
        return Fail(m, r);
    Importing importing(m);
    Staging st(*m.host, folders.start);
    if (dbf::Result r = StageCatalog(m, dm, st, c); !r)
        return Fail(m, r);
    dm.CloseAllTables();
    if (dbf::Result r = st.Commit(); !r)
        return Fail(m, r);
    ShowShortened(m, st);
    return ExchangeResult::Done;
}

// Reads, checks and builds everything before it touches the data set in memory, so the failures up
// to that point need no restoring. After that come the days and periods, the parameters dialog, a
// second session check and the commit in Finish.
ExchangeResult ImportardatosGestion(Model& m, DataMod& dm, ImportSteps& steps)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Catalog c;
    SourceTable lines, days;
    if (dbf::Result r = LoadCatalog(*m.host, folders.exchange, c); !r)
        return Fail(m, r);
    if (dbf::Result r = LoadTable(*m.host, folders.exchange, kAsigt, lines); !r)
        return Fail(m, r);
    if (dbf::Result r = LoadTable(*m.host, folders.exchange, kDiasHorast, days); !r)
        return Fail(m, r);
    if (dbf::Result r = SomethingToImport(*m.host, folders.exchange,
                                          {&c.names, &c.groups, &c.teachers, &c.rooms, &lines, &days});
        !r)
        return Fail(m, r);
    if (dbf::Result r = CheckPeriodStarts(*m.host, days); !r)
        return Fail(m, r);
    if (dbf::Result r = CatalogFits(*m.host, folders.exchange, c); !r)
        return Fail(m, r);
    if (dbf::Result r = TablesFit(*m.host, folders.exchange, {{&lines, &kLinesCapacity}}); !r)
        return Fail(m, r);

    // Declared outside the inner block because the tables built there are committed by Finish at
    // the very end. `sessions` also outlives the block, since both session checks use it.
    Staging st(*m.host, folders.start);
    ImportedSessions sessions;
    {
        // The block ends the busy cursor and the status text before the parameters dialog and the
        // warnings are shown.
        Importing importing(m);
        if (dbf::Result r = StageCatalog(m, dm, st, c); !r)
            return Fail(m, r);
        // Without a table of lines nothing is staged for asig and the session list stays empty, so
        // both session checks pass.
        if (lines.Exists()) {
            std::vector<OutRow> rows;
            if (dbf::Result r = AsigtRows(*m.host, lines, rows, sessions); !r)
                return Fail(m, r);
            if (dbf::Result r = StageRows(dm, st, "asig", AsigDefinition, rows); !r)
                return Fail(m, r);
        }
    }
    // Refused before the parameters are asked for when the lines do not fit
    // in whole periods; asked again below when half periods were chosen.
    if (dbf::Result r = SessionsFit(*m.host, folders.exchange, lines.Name(), sessions, 0); !r)
        return Fail(m, r);
    // Every table is read and built: the data set in memory gives way, so
    // that the general parameters show the imported data alone.
    HeldDataSet held(m);
    // Nothing has been changed when the data set could not be put aside, so there is nothing to
    // restore and the import just ends.
    if (!held.Held())
        return ExchangeResult::Failed;
    // Must precede the dialog, whose answer is read from this member by the second session check.
    m.MediasHoras = 0;
    if (days.Exists()) {
        int64_t rowsOfDay1 = 0;
        if (TakeDaysAndPeriods(m, days, rowsOfDay1))
            ShowWarning(m, FormattedMessage(*m.host, "SHorasRecortadas",
                                            "Los datos importados tienen %d horas por día; se conservan las %d primeras.",
                                            static_cast<int>(rowsOfDay1), MaxPeriods));
        if (m.UsarBandas)
            ShowWarning(m, MessageText(*m.host, "SDosMarcos",
                                       "Sus datos importados pertenecen a 2 marcos horarios distintos. Indique para cada "
                                       "Grupo el marco al que pertenece."));
    }
    m.SolutionExists = 0;
    // On cancelling, the tables built aside are not committed, and Restore undoes what
    // TakeDaysAndPeriods and the lines above wrote to the model.
    if (!steps.EditGeneralParameters(m)) {
        held.Restore();
        return ExchangeResult::Cancelled;
    }
    // Half periods chosen in the dialog can raise the number of sessions, so lines that passed the
    // check in whole periods may no longer fit. The data set is already put aside here and has to
    // be handed to Fail.
    if (dbf::Result r = SessionsFit(*m.host, folders.exchange, lines.Name(), sessions, m.MediasHoras); !r)
        return Fail(m, r, &held);
    return Finish(m, dm, st, held);
}

// Builds the lines from the group types: each row of TIPGRUP is matched with its groups, each of
// its places gives a line, ASIGCURT supplies the weekly hours and CONEX the connection. The
// parameters come first because the split into sessions uses m.Days. From then on each failure
// must pass `held`.
ExchangeResult ImportarDatosGrupos(Model& m, DataMod& dm, ImportSteps& steps)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Host& host = *m.host;
    HeldDataSet held(m);
    if (!held.Held())
        return ExchangeResult::Failed;
    if (!ParametersFirst(m, steps, held))
        return ExchangeResult::Cancelled;
    Catalog c;
    SourceTable types, connections, hours;
    if (dbf::Result r = LoadCatalog(host, folders.exchange, c); !r)
        return Fail(m, r, &held);
    if (dbf::Result r = LoadTable(host, folders.exchange, kTipgrup, types, PlaceFields()); !r)
        return Fail(m, r, &held);
    if (dbf::Result r = SomethingToImport(host, folders.exchange, {&c.names, &c.groups, &c.teachers, &c.rooms, &types});
        !r)
        return Fail(m, r, &held);
    if (dbf::Result r = CatalogFits(host, folders.exchange, c); !r)
        return Fail(m, r, &held);
    // CONEX and ASIGCURT serve only to build lines, so without TIPGRUP they are not loaded and
    // just the catalogue is replaced.
    if (types.Exists()) {
        for (auto [file, table] : {std::pair{kConex, &connections}, std::pair{kAsigcurt, &hours}}) {
            if (dbf::Result r = LoadTable(host, folders.exchange, file, *table); !r)
                return Fail(m, r, &held);
        }
        // The groups are walked for every row of TIPGRUP.
        if (!c.groups.Exists())
            return Fail(m,
                        dbf::Result::Fail(FormattedMessage(host, "SIntercFaltaTabla", "Falta la tabla %s.",
                                                           std::string(kGrupost))),
                        &held);
    }

    Importing importing(m);
    Staging st(host, folders.start);
    if (dbf::Result r = StageCatalog(m, dm, st, c); !r)
        return Fail(m, r, &held);
    ImportedSessions sessionsOf;
    if (types.Exists()) {
        // Connection numbers: one per TNCCON, in TNCCON order, up to 999.
        std::vector<int64_t> number(connections.Rows(), -1);
        // Row numbers are sorted instead of the rows, because `number` is indexed by the row in
        // CONEX. The sort puts equal keys side by side, which the numbering below relies on.
        std::vector<size_t> order(connections.Rows());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return connections.Text(a, "TNCCON") < connections.Text(b, "TNCCON");
        });
        int64_t counter = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t row = order[k];
            // A new number starts where the key differs from the previous one in sorted order.
            // Keys "B", "A", "B" in rows 0 to 2 are visited as 1, 0, 2 and get the numbers 2, 1,
            // 2. When the numbers run out the loop ends and the remaining rows keep -1.
            if (k == 0 || connections.Text(row, "TNCCON") != connections.Text(order[k - 1], "TNCCON")) {
                if (counter + 1 > MaxConnections - 1)
                    break;
                ++counter;
            }
            number[row] = counter;
        }
        // The new numbers are also written to CONEX itself, in a copy that joins the same Staging,
        // so the exchange table changes only if the working tables do.
        if (connections.Exists()) {
            const std::string conex = FileInFolder(folders.exchange, kConex);
            std::string staged;
            if (dbf::Result r = st.CopyOf(conex, conex, false, &staged); !r)
                return Fail(m, r, &held);
            st.IndexWith(staged, IndexTagsOf(*FindExchangeTable(ExchangeFolder::Exchange, kConex)));
            dbf::Result r = st.Update(staged, [&](size_t row) -> std::optional<OutRow> {
                // Rows that got no number are skipped and keep the NCON they had; connectionOf
                // falls back on that same value for them.
                if (row >= number.size() || number[row] < 0)
                    return std::nullopt;
                return OutRow().Set("NCON", number[row]);
            });
            if (!r)
                return Fail(m, r, &held);
        }
        // Takes the first row with the key, which is enough because rows with the same key share
        // their number. An unknown key gives -1, which the range test at the point of use turns
        // into a line without connection.
        auto connectionOf = [&](const std::string& key) -> int64_t {
            for (size_t row = 0; row < connections.Rows(); ++row) {
                if (connections.Text(row, "TNCCON") == key)
                    return number[row] >= 0 ? number[row] : connections.Integer(row, "NCON");
            }
            return -1;
        };

        // Reads the hours for the check alone. A bad number in ASIGCURT is refused here, before
        // lines are built, even if no line would have used it.
        for (size_t row = 0; row < hours.Rows(); ++row)
            (void)hours.Number(row, "HORAS");
        if (dbf::Result r = Checked(hours); !r)
            return Fail(m, r, &held);

        std::vector<OutRow> rows;
        // The group row, subject and DIV already turned into a line. It spans all rows of TIPGRUP,
        // so a subject repeated for a group with the same DIV gives one line, while another DIV
        // gives a line of its own.
        std::set<std::tuple<size_t, std::string, std::string>> used;
        SourceTable& groups = c.groups;
        const int code = WidthIn(AsigDefinition, "ASIG");
        for (size_t tr = 0; tr < types.Rows(); ++tr) {
            const std::string& tncg = types.Text(tr, "TNCG");
            const std::string& tnc = types.Text(tr, "TNC");
            for (size_t g = 0; g < groups.Rows(); ++g) {
                // TNCG holds the four texts run together: shift "M", level "E", course "1" and
                // group "A" match the key "ME1A". Several groups can have the same key, and each
                // of them gets its own lines.
                const std::string key = groups.Text(g, "TURNO") + groups.Text(g, "NIVEL") + groups.Text(g, "CURSO")
                                        + groups.Text(g, "GRUPO");
                if (key != tncg)
                    continue;
                for (int i = 1; i <= 20; ++i) {
                    const std::string& a = types.Code(tr, "ASIG" + std::to_string(i), code);
                    const std::string& con = types.Text(tr, "CON" + std::to_string(i));
                    const std::string& div = types.Text(tr, "DIV" + std::to_string(i));
                    // The empty test comes first, so unused places are not entered in the set.
                    if (a.empty() || !used.insert({g, a, div}).second)
                        continue;
                    const size_t n = rows.size();
                    OutRow line;
                    line.Set("N", static_cast<int64_t>(n + 1)).Set("ID", static_cast<int64_t>(n));
                    line.Set("ASIG", a).Set("PROF", std::string()).Set("GRUP", groups.Text(g, "ABREV"));
                    line.Set("AULA0", std::string()).Set("NALUM", std::string("0"));
                    // The first row of ASIGCURT with the group's level and course and this subject
                    // decides, and the break skips later ones. When no row matches, the line is
                    // still added, without hours, sessions or connection, and does not count in
                    // SessionsFit.
                    for (size_t h = 0; h < hours.Rows(); ++h) {
                        if (hours.Text(h, "NIVEL") != groups.Text(g, "NIVEL")
                            || hours.Text(h, "CURSO") != groups.Text(g, "CURSO") || hours.Text(h, "ASIG") != a)
                            continue;
                        const double weekly = hours.Number(h, "HORAS");
                        const std::string sessions = OrganiserSessions(weekly, m.Days);
                        line.Set("NHORAS", weekly).Set("SESI", sessions);
                        sessionsOf.Add(sessions, {});
                        if (!con.empty()) {
                            // The connection key is the type's TNC followed by the place's CON. A
                            // number outside 1 to 999 leaves the line unconnected but keeps its
                            // sessions.
                            const int64_t number = connectionOf(tnc + con);
                            if (number >= 1 && number < MaxConnections)
                                line.Set("NCON", ConnectionText(static_cast<int32_t>(number))).Set("SESICON", sessions);
                        }
                        break;
                    }
                    rows.push_back(std::move(line));
                }
            }
        }
        // The subject codes of TIPGRUP and the NCON values of CONEX were read while the lines were
        // built, so their checks can be asked for only now, before the lines are staged.
        if (dbf::Result r = Checked(types); !r)
            return Fail(m, r, &held);
        if (dbf::Result r = Checked(connections); !r)
            return Fail(m, r, &held);
        // The lines are those of each group's places, more than the rows
        // of any one table.
        if (rows.size() > static_cast<size_t>(MaxSubjectAssignments))
            return Fail(m,
                        dbf::Result::Fail(FormattedMessage(
                            host, "SIntercNoCabenLineas",
                            "Las tablas %s y %s de la carpeta %s dan %d líneas de asignaturas y el modelo admite %d "
                            "como mucho: no se ha importado nada.",
                            types.Name(), groups.Name(), Utf8ToCp1252(folders.exchange), static_cast<int64_t>(rows.size()),
                            static_cast<int64_t>(MaxSubjectAssignments))),
                        &held);
        if (dbf::Result r = SessionsFit(host, folders.exchange, types.Name() + ", " + groups.Name(), sessionsOf,
                                             m.MediasHoras);
            !r)
            return Fail(m, r, &held);
        if (dbf::Result r = StageRows(dm, st, "asig", AsigDefinition, rows); !r)
            return Fail(m, r, &held);
    }
    return Finish(m, dm, st, held);
}

// ---- The Import folder --------------------------------------------------------------------

ExchangeResult ImportarDatosGestionP10(Model& m, DataMod& dm, ImportSteps& steps)
{
    const ExchangeFolders folders = ExchangeFolders::Of(dm);
    Host& host = *m.host;
    HeldDataSet held(m);
    if (!held.Held())
        return ExchangeResult::Failed;
    if (!ParametersFirst(m, steps, held))
        return ExchangeResult::Cancelled;
    SourceTable lines, names, groups, teachers, rooms;
    using Fields = std::vector<std::string>;
    // Lists the file and the fields of each source. A field read below without a Has test must be
    // among the required ones; the optional ones are tested before they are read.
    const struct {
        SourceTable* table;
        std::string_view file;
        Fields required, optional;
    } sources[] = {
        {&lines, "ASIG.DBF", {"ASIG", "PROF", "GRUP", "NHORAS", "SESI", "TIPO", "NCON", "SESICON", "EDIFICIO", "PREF"},
         {"AULA", "AULA0", "AULA1", "AULA2", "AULA3", "AULA4", "NCONFLEX", "CUAD1", "CUAD2"}},
        {&names, "NOMASG.DBF", {"NOMBRE", "ABREV", "ABREV8"}, {}},
        {&groups, "GRUP.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "PREF", "MAXALUM", "CUAD1", "CUAD2"}, {"DESCRIP"}},
        {&teachers, "PROF.DBF", {"ABREV", "NOMBRE", "DEPART", "PREF", "MAXHDIA", "MINHDIA", "CUAD1", "CUAD2"}, {}},
        {&rooms, "AULA.DBF", {"ABREV", "NOMBRE", "EDIFICIO", "PREF", "MAXALUM", "CUAD1", "CUAD2"}, {}},
    };
    for (const auto& source : sources) {
        if (dbf::Result r = source.table->Load(host, folders.import, source.file, source.required, source.optional); !r)
            return Fail(m, r, &held);
    }
    if (dbf::Result r = SomethingToImport(host, folders.import, {&lines, &names, &groups, &teachers, &rooms}); !r)
        return Fail(m, r, &held);
    if (dbf::Result r = TablesFit(host, folders.import,
                                  {{&lines, &kLinesCapacity}, {&names, &kNamesCapacity}, {&groups, &kGroupsCapacity},
                                   {&teachers, &kTeachersCapacity}, {&rooms, &kRoomsCapacity}});
        !r)
        return Fail(m, r, &held);

    // The lines come in the import layout (one room, AULA) or as a copy of
    // the working table (AULA0 to AULA4).
    if (lines.Exists() && !lines.Has("AULA") && !lines.Has("AULA0"))
        return Fail(m, dbf::Result::Fail(FormattedMessage(host, "SIntercFaltaCampo", "%s: falta el campo %s.", lines.Name(),
                                                          std::string("AULA"))),
                    &held);

    Importing importing(m);
    Staging st(host, folders.start);
    // A grid that is absent or empty becomes a free grid. A text that is present is copied as it
    // stands.
    auto grids = [](SourceTable& t, OutRow& row, size_t i) {
        for (const char* f : {"CUAD1", "CUAD2"}) {
            const std::string& v = t.Has(f) ? t.Text(i, f) : std::string();
            row.Set(f, v.empty() ? kFreeGrid : v);
        }
    };
    const int roomCode = WidthIn(AsigDefinition, "AULA0");
    ImportedSessions sessionsOf;
    dbf::Result r = StageFrom(host, dm, st, lines, "asig", AsigDefinition, 1,
                              {"ASIG", "PROF", "GRUP", "TIPO", "NCON", "EDIFICIO", "PREF"}, {"ASIG", "PROF", "GRUP"},
                              [&](OutRow& row, size_t i) {
                                  // When both layouts are present AULA wins and AULA0 to AULA4 are
                                  // not read. In the second layout each of the five fields is
                                  // optional by itself.
                                  if (lines.Has("AULA")) {
                                      row.Set("AULA0", lines.Code(i, "AULA", roomCode), "AULA");
                                  } else {
                                      for (int k = 0; k < 5; ++k) {
                                          const std::string field = "AULA" + std::to_string(k);
                                          if (lines.Has(field))
                                              row.Set(field, lines.Code(i, field, roomCode));
                                      }
                                  }
                                  row.Set("NALUM", std::string("0"));
                                  // Below 1 hour the line becomes one hour with the session "1",
                                  // whatever SESI says. More than 999 is recorded as a failure,
                                  // and StageFrom refuses the table after its loop.
                                  const int64_t h = lines.Integer(i, "NHORAS");
                                  const std::string sessions =
                                      h < 1 ? std::string("1") : Head(lines.Text(i, "SESI"), kSourceSessionsWidth);
                                  if (h > 999)
                                      lines.Fail(i, "NHORAS", MessageText(host, "SIntercHoras", "pasa de 999 horas"));
                                  // Here the connected sessions come from the table itself,
                                  // whether or not the line has a connection number. They may hold
                                  // a half sign that SESI lacks, so both texts go to sessionsOf.
                                  const std::string connected = Head(lines.Text(i, "SESICON"), kSourceSessionsWidth);
                                  row.Set("NHORAS", std::max<int64_t>(h, 1)).Set("SESI", sessions);
                                  row.Set("SESICON", connected);
                                  sessionsOf.Add(sessions, connected);
                                  if (lines.Has("NCONFLEX"))
                                      row.Set("NCONFLEX", lines.Text(i, "NCONFLEX"));
                                  grids(lines, row, i);
                              });
    // The session lists are filled while StageFrom runs over the lines, so the check has to follow
    // it. From here each step runs only if the one before succeeded, and the first failure reaches
    // the single exit below.
    if (r)
        r = SessionsFit(host, folders.import, lines.Name(), sessionsOf, m.MediasHoras);
    if (r)
        r = StageFrom(host, dm, st, names, "NomAsg", NomAsgDefinition, 1, {"NOMBRE", "ABREV", "ABREV8"}, {"ABREV"},
                      [&](OutRow& row, size_t i) { SubjectNameStyle(m, row, i); });
    if (r)
        r = StageFrom(host, dm, st, groups, "grup", GrupDefinition, 10, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "PREF"},
                      {"ABREV"}, [&](OutRow& row, size_t i) {
                          row.Set("MAXALUM", groups.Integer(i, "MAXALUM"));
                          if (groups.Has("DESCRIP"))
                              row.Set("DESCRIP", groups.Text(i, "DESCRIP"));
                          grids(groups, row, i);
                      });
    if (r)
        r = StageFrom(host, dm, st, teachers, "prof", ProfDefinition, 10, {"ABREV", "NOMBRE", "DEPART", "PREF"}, {"ABREV"},
                      [&](OutRow& row, size_t i) {
                          // A 0 stands for a limit that was not given and takes the default, 5 at
                          // most and 2 at least, each one on its own: a row with 0 and 3 becomes 5
                          // and 3.
                          const int64_t most = teachers.Integer(i, "MAXHDIA");
                          const int64_t least = teachers.Integer(i, "MINHDIA");
                          row.Set("MAXHDIA", most == 0 ? int64_t{5} : most).Set("MINHDIA", least == 0 ? int64_t{2} : least);
                          grids(teachers, row, i);
                      });
    if (r)
        r = StageFrom(host, dm, st, rooms, "aula", AulaDefinition, 10, {"ABREV", "NOMBRE", "EDIFICIO", "PREF"}, {"ABREV"},
                      [&](OutRow& row, size_t i) {
                          row.Set("MAXALUM", rooms.Integer(i, "MAXALUM"));
                          grids(rooms, row, i);
                      });
    // Whatever step failed, the tables already built aside have not been committed, so giving back
    // the data set is all that is left to do.
    if (!r)
        return Fail(m, r, &held);
    return Finish(m, dm, st, held);
}

} // namespace zw
