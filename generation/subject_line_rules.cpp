/*
 * Runs one subject line through a fixed list of data rules and writes a row to the errors table
 * for each rule it breaks. CheckSubjectLine turns away slots that are free or out of range; a
 * short-lived LineCheck then trims the line in place and works through its groups of rules. A
 * broken rule is passed on by number, and Report looks that number up for the message, the column
 * and the values to print. Trimming has to come first, because the rules read the fields as views
 * into the line itself.
 */
#include "generation/subject_line_rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "generation/validation.h"
#include "model/connections.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"

namespace zw {

namespace {

// AddDataError raises m.SubjectLineErrors by comparing a row's section with kSectionSubjectLines,
// so this text has to stay equal to that constant.
constexpr const char* kAsig = "ASIG";

// Evaluation order; 37 (a half sign switches half periods on) writes nothing.
constexpr SubjectLineRule kRules[] = {
    {1, "SErrAsigDesc", "Asignatura desconocida en línea nº %d", kAsig, 0, RuleValues::Row},
    {2, "SErrActivDesc", "Actividad desconocida en línea nº %d", kAsig, 0, RuleValues::Row},
    {3, "SErrGrupDesc", "Grupo desconocido en línea nº %d", kAsig, 1, RuleValues::Row},
    {4, "SErrProfDesc", "Profesor desconocido en línea nº %d", kAsig, 2, RuleValues::Row},
    {5, "SErrProfIndet", "Profesor indeterminado (prohibido 'P*' p.ej.) en línea nº %d", kAsig, 2, RuleValues::Row},
    {6, "SErrProfIndet2", "Profesor indeterminado y sin grupo en línea nº %d", kAsig, 2, RuleValues::Row},
    {7, "SErrGrupIndet", "Grupo indeterminado (prohibido 'G*' p.ej.) en línea nº %d", kAsig, 2, RuleValues::Row},
    {8, "SErrAulaDesc", "Aula desconocida en línea nº %d", kAsig, 3, RuleValues::Row},
    {9, "SErrNHIncorr", "Nº de horas incorrecto en línea nº %d", kAsig, 4, RuleValues::Row},
    {10, "SErrAntesDe", "En sesiones. Antes del '½' debe haber un número (0,1,2..)", kAsig, 4,
     RuleValues::Unformatted},
    {11, "SErrTotSes", "Total de sesiones diferente de nº de horas. Línea nº %d", kAsig, 5, RuleValues::Row},
    {12, "SErrDemaSes", "Demasiadas sesiones (más de 14) en línea nº %d", kAsig, 5, RuleValues::Row},
    {kRuleTooManyConnectionSessions, "SErrDemaSesCon", "Demasiadas sesiones conectadas (más de 14) en línea nº %d",
     kAsig, 8, RuleValues::Row},
    {13, "SErrTipoIncorr", "Tipo incorrecto (' ' o 'G' o 'B') en línea nº %d", kAsig, 6, RuleValues::Row},
    {14, "SErrNConIncorr", "Nº de conexión incorrecto (nº con<1 o nº con>999) en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {15, "SErrNConFlexIncorr", "Nº de conexión flexible incorrecto (nº con<1 o nº con>999) en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {16, "SErrNivConIncorr", "Nivel de conexión incorrecto (nivel<1 o nivel>5) en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {17, "SErrNivSinNconF", "Hay nivel de conexión sin nº de conexión flexible en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {18, "SErrConFSinNiv", "Nº de conexión flexible sin nivel en línea nº %d", kAsig, 8, RuleValues::Row},
    {19, "SErrNoPtosFlex", "No se puede poner puntos en conexión flexible - línea nº %d", kAsig, 8, RuleValues::Row},
    {20, "SErrDifMarcoEnConex", "Marco horario diferente dentro de conexión %d en línea nº %d", kAsig, 8,
     RuleValues::ConnectionRow},
    {21, "SErrDifMarcoEnConex", "Marco horario diferente dentro de conexión %d en línea nº %d", kAsig, 8,
     RuleValues::FlexibleRow},
    {22, "SErrDemasHorasNiv", "Demasiadas horas en el nivel %d de la conexión flexible %d en línea nº %d", kAsig, 8,
     RuleValues::LevelFlexibleRow},
    {kRuleTooManyMembersAtLevel, "SErrDemasAsigNivel",
     "Más de 20 asignaturas en el nivel %d de la conexión flexible %d en línea nº %d", kAsig, 8,
     RuleValues::LevelFlexibleRow},
    {kRuleFlexibleOnlyLevelZero, "SErrConFSoloNivel0",
     "Todas las asignaturas de la conexión flexible %d están en el nivel 0. Línea nº %d", kAsig, 8,
     RuleValues::FlexibleRow},
    {23, "SErrProfIndetConF", "Profesor indeterminado usado en conexión flexible en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {24, "SErrAulaindetConF", "Aula indeterminada o alternativa usada en Conexión Flexible en línea nº %d.", kAsig,
     8, RuleValues::Row},
    {25, "SErrNUsaConConF", "Conexión %d usada como conexión normal y como conexión flexible en línea nº %d", kAsig,
     8, RuleValues::ConnectionRow},
    {26, "SErr2AsigNivelCon", "Dos asignaturas del mismo nivel conectadas en conexión flexible %d en línea nº %d",
     kAsig, 8, RuleValues::FlexibleRow},
    {27, "SErrAsigIgualNSes",
     "Dos asig. conectadas en conex. flexible deben tener el mismo nº de sesiones. Línea nº %d", kAsig, 8,
     RuleValues::Row},
    {28, "SErrNConFlexNoFlex", "Conex. normal %d usada dentro y fuera de conex. flexible %d. Línea nº %d", kAsig, 8,
     RuleValues::ConnectionFlexibleRow},
    {29, "SErrNConFlexNoFlex", "Conex. normal %d usada dentro y fuera de conex. flexible %d. Línea nº %d", kAsig, 8,
     RuleValues::ConnectionFlexibleRow},
    {30, "SErrNUsaConConF", "Conexión %d usada como conexión normal y como conexión flexible en línea nº %d", kAsig,
     8, RuleValues::FlexibleRow},
    {31, "SErrConexSinSes", "Hay nº de conexión y no hay sesiones conectadas en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {32, "SErrSesSinConex", "Hay sesiones conectadas y no hay nº de conexión en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {33, "SErrTotSesDif", "Total de sesiones conectadas diferente de nº de horas (y profesor *). Línea nº %d", kAsig,
     5, RuleValues::Row},
    {34, "SErrSesConexIncorr", "Sesiones de conexión incorrectas en línea nº %d", kAsig, 8, RuleValues::Row},
    {35, "SErrSesConexIncorr", "Sesiones de conexión incorrectas en línea nº %d", kAsig, 8, RuleValues::Row},
    {36, "SErrProfNoDef", "Profesor '*' no definido en asig. de profesores en línea nº %d", kAsig, 8,
     RuleValues::Row},
    {38, "SErrFaltParent", "Falta cierre de paréntesis en línea nº %d", kAsig, 2, RuleValues::Row},
    {39, "SErrParentVac", "Paréntesis vacío en línea nº %d", kAsig, 2, RuleValues::Row},
};

// Zero counts as a filled-in value here: a flexible level of 0 is set, while kNone means the field
// was left open.
bool Set(int32_t number) { return number != kNone; }

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A connection number that names a connection record.
bool ConnectionRecord(int32_t c) { return c >= 0 && c < MaxConnections; }

// Cuts trailing blanks by writing zeros over them, so a field of blanks alone ends up empty.
// Leading and inner blanks stay.
template <size_t N>
void TrimField(char (&field)[N])
{
    // A field filled to its last byte has no terminator, so the array size bounds the search for
    // the end.
    size_t n = strnlen(field, N);
    while (n > 0 && field[n - 1] == ' ')
        field[--n] = '\0';
}

// Zeroes the bytes of a session list after its text up to position last.
template <size_t N>
void ZeroTail(char (&field)[N], int last)
{
    // With five days last is 9, so a text of 4 characters gets bytes 4 to 9 zeroed. With no days
    // last is -1 and nothing is touched; N keeps the loop inside the field.
    const size_t end = std::min<size_t>(N, static_cast<size_t>(std::max(last + 1, 0)));
    for (size_t i = strnlen(field, N); i < end; ++i)
        field[i] = '\0';
}

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Turns a length digit into half periods: '3' gives 6. The half sign is counted as 1 by the
// callers, so '1' followed by the sign adds up to 3.
int CharValue(char c) { return (static_cast<int>(static_cast<unsigned char>(c)) - '0') * 2; }

int ItemCount(std::string_view list)
{
    // The items themselves are thrown away; the answer is the total that FillDurationItems hands
    // back. The array has one place more than a session plan keeps.
    std::array<int8_t, MaxPlanItems + 1> items{};
    int total = 0;
    FillDurationItems(list, items, &total);
    return total;
}

// What rule 34 asks: each connection session must be one of the line's
// sessions. Both lists are crossed out pairwise on working copies.
bool ConnectionSessionsMatch(std::string_view sesi, std::string_view sesicon)
{
    // The strings are copies because matches are crossed out with '*', and the line itself must
    // keep its text.
    std::string ses(sesi.substr(0, 28)), con(sesicon.substr(0, 28));
    // Lengths with a half sign are paired first, digit and sign together. With sessions 1½ and 1
    // against connection sessions 1 and 1½, matching single digits first would let the lone 1 use
    // up the digit of the 1½.
    for (size_t p = 1; p < con.size(); ++p) {
        if (con[p] != kHalfSign)
            continue;
        for (size_t q = 1; q < ses.size(); ++q) {
            if (ses[q] == kHalfSign && ses[q - 1] == con[p - 1]) {
                ses[q - 1] = ses[q] = '*';
                con[p - 1] = con[p] = '*';
                break;
            }
        }
    }
    // What is left are whole lengths, each of which uses up one equal digit of the sessions.
    // Sessions "21" cover "2.1", but not "22", whose second 2 finds no partner.
    for (char& c : con) {
        if (c == '.' || c == '*' || c == kHalfSign || c == '(' || c == ')')
            continue;
        if (const size_t q = ses.find(c); q != std::string::npos) {
            ses[q] = '*';
            c = '*';
        }
    }
    // Dots and parentheses are layout and need no partner, so they count as crossed out.
    for (char& c : con) {
        if (c == '.' || c == '(' || c == ')')
            c = '*';
    }
    // A digit or half sign without a partner is still in place and makes the answer false. An
    // empty connection list matches any line.
    return std::all_of(con.begin(), con.end(), [](char c) { return c == '*'; });
}

// Checks a single line against the rules and against the other lines. It is built for one Run and
// keeps references into the model, so the vector of subject lines must not be resized while it
// lives.
class LineCheck {
public:
    LineCheck(Model& m, ValidationTables& tables, int32_t line)
        : m_(m), tables_(tables), line_(line), a_(m.SubjectAssignments[static_cast<size_t>(line)])
    {
        const SessionPlan* plan = SessionPlanAt(m, line);
        row_ = plan && plan->rowNumber > 0 ? plan->rowNumber : line + 1;
        frame_ = plan ? plan->timeFrame : 0;
        lines_ = SubjectLinesInUse(m);
    }

    void Run();

private:
    void Report(int number);
    bool Known(const ResourceTable& table, std::string_view name)
    {
        return FindResourceByName(m_, table, name, -1) != kNone;
    }
    // Calls f(j, line j) for every line in use; f returns true to stop.
    template <typename F>
    bool AnyLine(F f, bool others) const
    {
        for (int32_t j = 0; j < lines_; ++j) {
            const SubjectAssignment& b = m_.SubjectAssignments[static_cast<size_t>(j)];
            // Free slots can lie between used ones. With others set the line under check is left
            // out too, which rule 26 needs because the line would otherwise match itself.
            if (b.id == kNone || (others && j == line_))
                continue;
            if (f(j, b))
                return true;
        }
        return false;
    }
    // Falls back to frame 0 without a plan, as the constructor does for the line's own frame, so
    // both sides of a comparison follow the same rule.
    uint8_t FrameOf(int32_t j)
    {
        const SessionPlan* plan = SessionPlanAt(m_, j);
        return plan ? plan->timeFrame : 0;
    }
    void Names();
    void HoursAndSessions(int h);
    void ConnectionNumbers();
    void Flexible();
    void ConnectionSessions(int h);
    void TeachersAndMarkers();

    Model& m_;
    ValidationTables& tables_;
    int32_t line_;
    SubjectAssignment& a_;
    int32_t row_ = 0;
    uint8_t frame_ = 0;
    int32_t lines_ = 0;
    // Half periods per column of the connection grid: 2 while the model works in whole periods, 1
    // when half periods are switched on. Run sets it before the first rule is evaluated.
    int s_ = 2;
};

void LineCheck::Report(int number)
{
    // A number without an entry in the table, such as 37, writes nothing.
    const SubjectLineRule* rule = FindSubjectLineRule(number);
    if (!rule)
        return;
    Host& host = *m_.host;
    const int ncon = a_.NCON, nconflex = a_.NCONFLEX, level = a_.NIVELCON;
    std::string text;
    // The order of the arguments has to follow the order of the %d places in the rule's text. Rule
    // 22, for example, prints level, flexible connection and row, in that order.
    switch (rule->values) {
    case RuleValues::Row:
        text = FormattedMessage(host, rule->key, rule->text, row_);
        break;
    case RuleValues::Unformatted:
        text = MessageText(host, rule->key, rule->text);
        break;
    case RuleValues::ConnectionRow:
        text = FormattedMessage(host, rule->key, rule->text, ncon, row_);
        break;
    case RuleValues::FlexibleRow:
        text = FormattedMessage(host, rule->key, rule->text, nconflex, row_);
        break;
    case RuleValues::LevelFlexibleRow:
        text = FormattedMessage(host, rule->key, rule->text, level, nconflex, row_);
        break;
    case RuleValues::ConnectionFlexibleRow:
        text = FormattedMessage(host, rule->key, rule->text, ncon, nconflex, row_);
        break;
    }
    // row_ counts from 1 and the table's line from 0. As row_ is at least 1, the line is not
    // negative, and AddDataError therefore marks the model as having data errors.
    AddDataError(m_, tables_, text, rule->section, row_ - 1, rule->item);
}

// The groups run in a fixed order, so the findings of a line appear in the order of the rule
// table. The clean-up changes the model's line for good, not a copy of it.
void LineCheck::Run()
{
    TrimField(a_.ASIG);
    TrimField(a_.GRUP);
    TrimField(a_.PROF);
    for (auto& room : a_.AULA)
        TrimField(room);
    TrimField(a_.SESI);
    TrimField(a_.SESICON);
    const int lastDayItem = 2 * std::clamp(m_.Days, 0, MaxDays) - 1;
    ZeroTail(a_.SESI, lastDayItem);
    ZeroTail(a_.SESICON, lastDayItem);
    // Read before TeachersAndMarkers, which may raise MediasHoras at the end of this same run.
    s_ = m_.MediasHoras ? 1 : 2;

    const int h = ParseDuration(a_.NHORAS);
    Names();
    HoursAndSessions(h);
    ConnectionNumbers();
    // The flexible rules compare other lines with NCONFLEX, so they rely on it being set; an open
    // number would match the lines that have none.
    if (Set(a_.NCONFLEX))
        Flexible();
    ConnectionSessions(h);
    TeachersAndMarkers();
}

void LineCheck::Names()
{
    // Checks that the names of the line exist and that the wildcard '*' stands where it is
    // allowed. An empty group, teacher or room passes the look-ups; a missing subject does not.
    const std::string_view asig = TextOf(a_.ASIG), grup = TextOf(a_.GRUP), prof = TextOf(a_.PROF);
    if (FindSubjectName(m_, asig, -1) == kNone)
        Report(1);
    if (const std::string_view activ = TextOf(a_.ACTIV); !activ.empty()) {
        // The activity has to be a known subject name whose record is also marked as an activity.
        // An ordinary subject entered here breaks the rule just like an unknown name.
        const int32_t name = FindSubjectName(m_, activ, -1);
        const SubjectName* record = name == kNone ? nullptr : SubjectNameAt(m_, name);
        if (!record || record->ACTIV == 0)
            Report(2);
    }
    if (!grup.empty() && !Known(m_.Groups, grup))
        Report(3);
    if (!prof.empty() && !Known(m_.Teachers, prof))
        Report(4);
    // The wildcard teacher is written as '*' and nothing else; mixed with other characters, as in
    // "P*", it is refused.
    if (Holds(prof, '*') && prof.size() > 1)
        Report(5);
    if (prof == "*" && grup.empty())
        Report(6);
    if (Holds(grup, '*'))
        Report(7);
    // Tested room by room, so a line with two unknown rooms gets two rows.
    for (const auto& room : a_.AULA) {
        const std::string_view name = TextOf(room);
        if (!name.empty() && !Known(m_.Rooms, name))
            Report(8);
    }
}

void LineCheck::HoursAndSessions(int h)
{
    const std::string_view sesi = TextOf(a_.SESI);
    // h is in half periods, hence the factor 2: with 5 days of 6 periods, values from 1 to 60
    // pass.
    if (h < 1 || h > m_.Days * m_.Periods * 2)
        Report(9);
    // A half sign belongs to the digit before it, so it can neither open the list nor follow
    // another half sign. Half a period alone is written as 0 and the sign.
    bool misplacedHalf = !sesi.empty() && sesi.front() == kHalfSign;
    for (size_t k = 1; k < sesi.size() && !misplacedHalf; ++k)
        misplacedHalf = sesi[k] == kHalfSign && sesi[k - 1] == kHalfSign;
    if (misplacedHalf)
        Report(10);
    // The sessions must add up to the hours of the line, both in half periods. The list 2, 1½
    // gives 4 + 2 + 1 = 7, which agrees with three and a half hours.
    int sum = 0;
    for (const char c : sesi)
        sum += c == kHalfSign ? 1 : CharValue(c);
    if (sum != h)
        Report(11);
    if (ItemCount(sesi) > MaxPlanItems)
        Report(12);
    // The session plan keeps 14 connection items as it keeps 14 sessions.
    if (ItemCount(TextOf(a_.SESICON)) > MaxPlanItems)
        Report(kRuleTooManyConnectionSessions);
    if (a_.TIPO != 0 && a_.TIPO != ' ' && a_.TIPO != 'G' && a_.TIPO != 'B')
        Report(13);
}

void LineCheck::ConnectionNumbers()
{
    const int32_t ncon = a_.NCON, nconflex = a_.NCONFLEX, level = a_.NIVELCON;
    if (Set(ncon) && !InRange(ncon, 1, 999))
        Report(14);
    if (Set(nconflex) && !InRange(nconflex, 1, 999))
        Report(15);
    if (Set(level) && !InRange(level, 0, 20))
        Report(16);
    // Level and flexible number have to come as a pair; this test and the next catch one without
    // the other.
    if (Set(level) && !Set(nconflex))
        Report(17);
    if (!Set(level) && Set(nconflex))
        Report(18);
    if (Set(nconflex) && Set(level) && Holds(TextOf(a_.SESICON), '.'))
        Report(19);
    // The line takes part in its own search, but its frame equals frame_ and so cannot trigger the
    // rule. Without time frames in use there is nothing to compare.
    if (m_.UsarBandas && Set(ncon)
        && AnyLine([&](int32_t j, const SubjectAssignment& b) { return b.NCON == ncon && FrameOf(j) != frame_; },
                   false))
        Report(20);
    if (m_.UsarBandas && Set(nconflex)
        && AnyLine(
            [&](int32_t j, const SubjectAssignment& b) { return b.NCONFLEX == nconflex && FrameOf(j) != frame_; },
            false))
        Report(21);
}

void LineCheck::Flexible()
{
    const int32_t ncon = a_.NCON, nconflex = a_.NCONFLEX, level = a_.NIVELCON;
    const std::string_view prof = TextOf(a_.PROF);

    // A number outside the connection records skips the three tests on levels.
    if (ConnectionRecord(nconflex)) {
        // Level hours: the running total of this level up to this line
        // against the width of the grid.
        int total = 0;
        // As the total stops at this line, the finding falls on the line that overfills the level
        // and on the later ones of that level, not on the earlier ones that still fitted.
        for (int32_t j = 0; j <= line_; ++j) {
            const SubjectAssignment& b = m_.SubjectAssignments[static_cast<size_t>(j)];
            if (b.id != kNone && b.NCONFLEX == nconflex && b.NIVELCON == level)
                total += SumDurationItems(b.SESICON);
        }
        // Dividing by s_ turns half periods into columns, rounding down. With 30 columns and s_ at
        // 2, a total of 61 gives 30 and passes, while 62 gives 31 and is reported.
        if (ConnectionColumns(m_) < total / s_)
            Report(22);

        // The grid builder keeps 20 lines per level and builds no grid when
        // every line is at level 0: such lines would lose their sessions.
        if (InRange(level, 0, FlexibleLevels - 1)) {
            // Counts the earlier lines of the level. The twentieth line finds 19 before it and
            // passes; the twenty-first finds 20 and is reported, as is each one after it.
            int before = 0;
            for (int32_t j = 0; j < line_; ++j) {
                const SubjectAssignment& b = m_.SubjectAssignments[static_cast<size_t>(j)];
                if (b.id != kNone && b.NCONFLEX == nconflex && b.NIVELCON == level)
                    ++before;
            }
            if (before >= MaxMembersPerLevel)
                Report(kRuleTooManyMembersAtLevel);
        }
        if (level == 0) {
            int highest = 0;
            // The function returns false throughout so that AnyLine visits all lines; it is used
            // here as a loop and its result is dropped. One line above level 0 is enough to keep
            // the rule quiet.
            AnyLine([&](int32_t, const SubjectAssignment& b) {
                if (b.NCONFLEX == nconflex)
                    highest = std::max<int>(highest, b.NIVELCON);
                return false;
            }, false);
            if (highest == 0)
                Report(kRuleFlexibleOnlyLevelZero);
        }
    }

    if (!prof.empty() && prof.front() == '*')
        Report(23);
    // A flexible connection needs at most one room, named outright: a second room or a '*' in a
    // room name breaks the rule.
    int rooms = 0;
    bool wildcardRoom = false;
    for (const auto& room : a_.AULA) {
        const std::string_view name = TextOf(room);
        rooms += name.empty() ? 0 : 1;
        wildcardRoom = wildcardRoom || Holds(name, '*');
    }
    if (rooms >= 2 || wildcardRoom)
        Report(24);

    // No test for an open ncon is needed before rule 25, because both() asks for a set NCONFLEX
    // and that cannot equal kNone.
    const auto both = [](const SubjectAssignment& b) { return Set(b.NCON) && Set(b.NCONFLEX); };
    if (AnyLine([&](int32_t, const SubjectAssignment& b) { return both(b) && b.NCONFLEX == ncon; }, false))
        Report(25);
    if (Set(ncon)) {
        if (AnyLine([&](int32_t, const SubjectAssignment& b) {
                return both(b) && b.NCON == ncon && b.NIVELCON == level;
            }, true))
            Report(26);
        // Lines joined by an ordinary connection inside a flexible one must have connection
        // sessions of the same total length.
        const int length = SumDurationItems(a_.SESICON);
        if (AnyLine([&](int32_t, const SubjectAssignment& b) {
                return both(b) && b.NCON == ncon && SumDurationItems(b.SESICON) != length;
            }, true))
            Report(27);
        // A line that has this ordinary connection but no flexible number differs from nconflex
        // too, so it breaks rule 28 as well as rule 29 below.
        if (AnyLine([&](int32_t, const SubjectAssignment& b) { return b.NCON == ncon && b.NCONFLEX != nconflex; },
                    false))
            Report(28);
        if (AnyLine([&](int32_t, const SubjectAssignment& b) { return !Set(b.NCONFLEX) && b.NCON == ncon; },
                    false))
            Report(29);
    }
    // The reverse of rule 25: here the line's flexible number is looked for among the ordinary
    // numbers.
    if (AnyLine([&](int32_t, const SubjectAssignment& b) { return b.NCON == nconflex; }, false))
        Report(30);
}

void LineCheck::ConnectionSessions(int h)
{
    // Runs for lines without a connection as well, since sessions without a number and a number
    // without sessions are both errors.
    const std::string_view sesicon = TextOf(a_.SESICON);
    const size_t length = sesicon.size();
    const bool anyNumber = Set(a_.NCON) || Set(a_.NCONFLEX);
    if (length == 0 && anyNumber)
        Report(31);
    if (length > 0 && !anyNumber)
        Report(32);
    if (TextOf(a_.PROF) == "*" && length > 0) {
        int sum = 0;
        // Dots and parentheses have no length and are left out. Passed through CharValue, a dot
        // would count as -4.
        for (const char c : sesicon) {
            if (c == kHalfSign)
                sum += 1;
            else if (c != '.' && c != '(' && c != ')')
                sum += CharValue(c);
        }
        if (sum != h)
            Report(33);
    }
    if (!ConnectionSessionsMatch(TextOf(a_.SESI), sesicon))
        Report(34);
    // A list of dots alone passes rule 34, where dots count as crossed out, so it needs this test
    // of its own.
    if (length > 0 && sesicon.find_first_not_of('.') == std::string_view::npos)
        Report(35);
}

void LineCheck::TeachersAndMarkers()
{
    // The wildcard teacher needs a subject-teacher row for the subject and for the level and
    // course of the line's group. The group is found by its abbreviation, so two groups sharing
    // one are both tested and can each write a row.
    const std::string_view prof = TextOf(a_.PROF), grup = TextOf(a_.GRUP), asig = TextOf(a_.ASIG);
    if (!prof.empty() && prof.front() == '*') {
        const int32_t groups = std::clamp<int32_t>(m_.Groups.Count, 0, m_.Groups.Limit());
        const int32_t rows = SubjectTeacherRowsInUse(m_);
        for (int32_t g = 0; g < groups && m_.Groups.Allocated(); ++g) {
            const Resource& group = m_.Groups[static_cast<size_t>(g)];
            if (group.id == kNone || TextOf(group.ABREV) != grup)
                continue;
            const std::string_view level = TextOf(group.NIVEL(), kNivelSize - 1);
            const std::string_view course = TextOf(group.CURSO(), kCursoSize - 1);
            bool defined = false;
            for (int32_t k = 0; k < rows && !defined; ++k) {
                const SubjectTeacherRow& row = m_.SubjectTeacherRows[static_cast<size_t>(k)];
                defined = row.id != kNone && TextOf(row.ASIG) == asig && TextOf(row.NIVEL) == level
                    && TextOf(row.CURSO) == course;
            }
            if (!defined)
                Report(36);
        }
    }

    // The switch is raised here and not lowered, so one line with a half sign puts the whole model
    // into half periods.
    if (Holds(TextOf(a_.NHORAS), kHalfSign) || Holds(TextOf(a_.SESI), kHalfSign)
        || Holds(TextOf(a_.SESICON), kHalfSign))
        m_.MediasHoras = 1;

    // Looks at the last parentheses of the list: "(12" and ")(" break rule 38, "1()" breaks rule
    // 39, and "(12)" passes.
    const std::string_view sesicon = TextOf(a_.SESICON);
    const size_t open = sesicon.rfind('(');
    if (open != std::string_view::npos) {
        const size_t close = sesicon.rfind(')');
        // The last parenthesis opened must be closed after it.
        if (close == std::string_view::npos || close < open)
            Report(38);
        else if (close == open + 1)
            Report(39);
    }
}

} // namespace

std::span<const SubjectLineRule> SubjectLineRules() { return kRules; }

const SubjectLineRule* FindSubjectLineRule(int number)
{
    // The pointer leads into the constant table and stays valid for the life of the program.
    for (const SubjectLineRule& rule : kRules) {
        if (rule.number == number)
            return &rule;
    }
    return nullptr;
}

void CheckSubjectLine(Model& m, ValidationTables& tables, int32_t line)
{
    // The slot is tested against the vector's real size as well, because the vector may hold fewer
    // lines than the limit.
    if (line < 0 || line >= MaxSubjectAssignments || static_cast<size_t>(line) >= m.SubjectAssignments.size())
        return;
    if (m.SubjectAssignments[static_cast<size_t>(line)].id == kNone)
        return;
    LineCheck(m, tables, line).Run();
}

} // namespace zw
