/*
 * Puts one subject line of a small school through CheckSubjectLine and compares the error rows it
 * writes with the rows expected here. Each entry of Cases() spoils a sound line, and the main loop
 * builds a new school, applies the entry, checks one slot and compares key, text, section, row and
 * item. A second test holds the same entries against the rule table, so a rule whose key has no
 * case fails. The other tests cover lines that must pass, trimming, half periods, translated texts
 * and the source of the row number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "generation/subject_line_rules.h"
#include "generation/validation.h"
#include "model/text.h"
#include "validation_fixture.h"

using namespace zw;
using zw::test::CheckSchool;
using zw::test::Row;

namespace {

// The line under test is the school's second line (slot 1), shown in row 7.
struct LineSetup {
    // These refer into the school's model, so a setup changes the very records the check reads.
    // The fixture's Line() takes the next slot of a table that already exists, so both stay valid
    // when a setup adds lines.
    CheckSchool& s;
    SubjectAssignment& other;   // slot 0
    SubjectAssignment& line;    // slot 1
    int32_t slot = 1;
};

// One row the check must write. The key shows up in the result because the fixture's host puts it
// in brackets before the default text; item is the column number stored with the row.
struct Expected {
    const char* key;
    int item;
    const char* text;   // UTF-8, with its values
};

// rows lists everything the check may write, in order. The comparison is exact, so a setup has to
// satisfy the other rules, often by changing hours and sessions together.
struct RuleCase {
    const char* name;
    std::function<void(LineSetup&)> setup;
    std::vector<Expected> rows;
};

std::vector<Row> Check(CheckSchool& s, int32_t slot)
{
    // Other lines serve as data this one is compared with and are not checked themselves. Rows
    // pile up in the school's table, so a second call returns the earlier rows too.
    CheckSubjectLine(s.m, s.tables, slot);
    return s.Rows();
}

std::vector<Row> ExpectedRows(const std::vector<Expected>& rows, int line)
{
    std::vector<Row> out;
    for (const Expected& e : rows)
        out.push_back(Row{std::string("[") + e.key + "]" + e.text, "ASIG", line, e.item});
    return out;
}

const std::vector<RuleCase>& Cases()
{
    using S = LineSetup&;
    static const std::vector<RuleCase> cases = {
        {"1 unknown subject", [](S x) { CopyText(x.line.ASIG, "XXX"); },
         {{"SErrAsigDesc", 0, "Asignatura desconocida en línea nº 7"}}},
        {"1 empty subject", [](S x) { CopyText(x.line.ASIG, ""); },
         {{"SErrAsigDesc", 0, "Asignatura desconocida en línea nº 7"}}},
        {"2 activity flag off", [](S x) { CopyText(x.line.ACTIV, "LEN"); },
         {{"SErrActivDesc", 0, "Actividad desconocida en línea nº 7"}}},
        {"2 unknown activity", [](S x) { CopyText(x.line.ACTIV, "ZZ"); },
         {{"SErrActivDesc", 0, "Actividad desconocida en línea nº 7"}}},
        {"3 unknown group", [](S x) { CopyText(x.line.GRUP, "9Z"); },
         {{"SErrGrupDesc", 1, "Grupo desconocido en línea nº 7"}}},
        {"4 unknown teacher", [](S x) { CopyText(x.line.PROF, "ZOE"); },
         {{"SErrProfDesc", 2, "Profesor desconocido en línea nº 7"}}},
        {"5 teacher pattern", [](S x) { CopyText(x.line.PROF, "A*"); },
         {{"SErrProfIndet", 2, "Profesor indeterminado (prohibido 'P*' p.ej.) en línea nº 7"}}},
        {"6 '*' without group",
         [](S x) {
             // The exact list also shows what must stay silent here: the empty group is not
             // reported as unknown, nor is the missing subject-teacher row for '*'.
             CopyText(x.line.PROF, "*");
             CopyText(x.line.GRUP, "");
         },
         {{"SErrProfIndet2", 2, "Profesor indeterminado y sin grupo en línea nº 7"}}},
        {"7 group pattern", [](S x) { CopyText(x.line.GRUP, "1*"); },
         {{"SErrGrupIndet", 2, "Grupo indeterminado (prohibido 'G*' p.ej.) en línea nº 7"}}},
        {"8 one finding per unknown room",
         [](S x) {
             // AU1 stays in AULA[0] and AU2 is known, so a good room stands between the two bad
             // ones. The search must go on past both.
             CopyText(x.line.AULA[1], "XX");
             CopyText(x.line.AULA[2], "AU2");
             CopyText(x.line.AULA[3], "YY");
         },
         {{"SErrAulaDesc", 3, "Aula desconocida en línea nº 7"}, {"SErrAulaDesc", 3, "Aula desconocida en línea nº 7"}}},
        {"9 no hours",
         [](S x) {
             CopyText(x.line.NHORAS, "0");
             CopyText(x.line.SESI, "");
         },
         {{"SErrNHIncorr", 4, "Nº de horas incorrecto en línea nº 7"}}},
        {"9 more hours than the week",
         [](S x) {
             // The week has 5 days of 6 periods, so 30 hours still pass. The sessions give 9 + 9 +
             // 9 + 4 = 31, equal to the hours, which keeps rule 11 quiet.
             CopyText(x.line.NHORAS, "31");
             CopyText(x.line.SESI, "9994");
         },
         {{"SErrNHIncorr", 4, "Nº de horas incorrecto en línea nº 7"}}},
        {"10 half sign first, unformatted",
         [](S x) {
             // Byte BD is the half sign in code page 1252. The session literal is split in two
             // because a hex escape takes in every hex digit after it, and the 1 would be
             // swallowed. The text has no row number to fill in.
             CopyText(x.line.NHORAS, "1\xBD");
             CopyText(x.line.SESI, "\xBD" "1");
         },
         {{"SErrAntesDe", 4, "En sesiones. Antes del '½' debe haber un número (0,1,2..)"}}},
        {"10 two half signs in a row, once",
         [](S x) {
             // The half sign is doubled in two places, yet its row is expected once. The sum fails
             // as well: counting every half gives 4 and one half per pair gives 3, against 3½
             // hours.
             CopyText(x.line.NHORAS, "3\xBD");
             CopyText(x.line.SESI, "1\xBD\xBD" "1\xBD\xBD");
         },
         {{"SErrAntesDe", 4, "En sesiones. Antes del '½' debe haber un número (0,1,2..)"},
          {"SErrTotSes", 5, "Total de sesiones diferente de nº de horas. Línea nº 7"}}},
        {"11 sessions do not add up", [](S x) { CopyText(x.line.SESI, "2"); },
         {{"SErrTotSes", 5, "Total de sesiones diferente de nº de horas. Línea nº 7"}}},
        {"12 fifteen sessions",
         [](S x) {
             CopyText(x.line.NHORAS, "15");
             CopyText(x.line.SESI, "111111111111111");
         },
         {{"SErrDemaSes", 5, "Demasiadas sesiones (más de 14) en línea nº 7"}}},
        {"40 fifteen connection items",
         [](S x) {
             // Points count as items: 8 ones and the 7 points between them make 15, one too many.
             // The line gets eight single sessions so that each connected 1 has its own.
             CopyText(x.line.NHORAS, "8");
             CopyText(x.line.SESI, "11111111");
             CheckSchool::Connect(x.line, 5, kNone, kNone, "1.1.1.1.1.1.1.1");
         },
         {{"SErrDemaSesCon", 8, "Demasiadas sesiones conectadas (más de 14) en línea nº 7"}}},
        {"13 unknown type", [](S x) { x.line.TIPO = 'X'; },
         {{"SErrTipoIncorr", 6, "Tipo incorrecto (' ' o 'G' o 'B') en línea nº 7"}}},
        {"14 connection 0", [](S x) { CheckSchool::Connect(x.line, 0, kNone, kNone, "1"); },
         {{"SErrNConIncorr", 8, "Nº de conexión incorrecto (nº con<1 o nº con>999) en línea nº 7"}}},
        {"14 connection 1000", [](S x) { CheckSchool::Connect(x.line, 1000, kNone, kNone, "1"); },
         {{"SErrNConIncorr", 8, "Nº de conexión incorrecto (nº con<1 o nº con>999) en línea nº 7"}}},
        {"15 flexible connection 1000", [](S x) { CheckSchool::Connect(x.line, kNone, 1000, 1, "1"); },
         {{"SErrNConFlexIncorr", 8,
           "Nº de conexión flexible incorrecto (nº con<1 o nº con>999) en línea nº 7"}}},
        {"16 level 21", [](S x) { CheckSchool::Connect(x.line, kNone, 3, 21, "1"); },
         {{"SErrNivConIncorr", 8, "Nivel de conexión incorrecto (nivel<1 o nivel>5) en línea nº 7"}}},
        {"17 level without flexible connection", [](S x) { CheckSchool::Connect(x.line, kNone, kNone, 2, ""); },
         {{"SErrNivSinNconF", 8, "Hay nivel de conexión sin nº de conexión flexible en línea nº 7"}}},
        {"18 flexible connection without level", [](S x) { CheckSchool::Connect(x.line, kNone, 3, kNone, "1"); },
         {{"SErrConFSinNiv", 8, "Nº de conexión flexible sin nivel en línea nº 7"}}},
        {"19 gap in a flexible connection",
         [](S x) {
             // The two connected ones need two sessions of one hour. With the fixture's sessions
             // 21 the second would have no partner, which is the business of rule 34.
             CopyText(x.line.SESI, "111");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1.1");
         },
         {{"SErrNoPtosFlex", 8, "No se puede poner puntos en conexión flexible - línea nº 7"}}},
        {"20 time frames differ in a connection",
         [](S x) {
             x.s.m.UsarBandas = 1;
             CheckSchool::Connect(x.other, 4, kNone, kNone, "1");
             CheckSchool::Connect(x.line, 4, kNone, kNone, "1");
             x.s.m.SessionPlans[0].timeFrame = 1;
         },
         {{"SErrDifMarcoEnConex", 8, "Marco horario diferente dentro de conexión 4 en línea nº 7"}}},
        {"21 time frames differ in a flexible connection",
         [](S x) {
             x.s.m.UsarBandas = 1;
             CheckSchool::Connect(x.other, kNone, 4, 1, "1");
             CheckSchool::Connect(x.line, kNone, 4, 2, "1");
             x.s.m.SessionPlans[0].timeFrame = 1;
         },
         {{"SErrDifMarcoEnConex", 8, "Marco horario diferente dentro de conexión 4 en línea nº 7"}}},
        {"22 level hours pass the grid",
         [](S x) {
             // Each line has 9 + 9 = 18 hours and fits the 30 periods of the week alone. Both at
             // level 1 need 36, so the finding comes from the level's total.
             for (auto* a : {&x.other, &x.line}) {
                 CopyText(a->NHORAS, "18");
                 CopyText(a->SESI, "99");
                 CheckSchool::Connect(*a, kNone, 3, 1, "99");
             }
         },
         {{"SErrDemasHorasNiv", 8, "Demasiadas horas en el nivel 1 de la conexión flexible 3 en línea nº 7"}}},
        {"41 a 21st line at one level",
         [](S x) {
             // These two and the 18 from the loop make 20 lines, and last is the 21st. With one
             // connected hour each the level has 21 hours, too few for rule 22.
             CheckSchool::Connect(x.other, kNone, 3, 1, "1");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1");
             for (int i = 0; i < 18; ++i)
                 CheckSchool::Connect(x.s.Line(), kNone, 3, 1, "1");
             SubjectAssignment& last = x.s.Line();
             CheckSchool::Connect(last, kNone, 3, 1, "1");
             // The line one too many is the one to check, not slot 1. Line() numbered it 21, so it
             // is renumbered to match the row 7 all cases expect.
             x.slot = last.id;
             x.s.m.SessionPlans[static_cast<size_t>(last.id)].rowNumber = 7;
         },
         {{"SErrDemasAsigNivel", 8, "Más de 20 asignaturas en el nivel 1 de la conexión flexible 3 en línea nº 7"}}},
        {"42 every line at level 0",
         [](S x) {
             CheckSchool::Connect(x.other, kNone, 3, 0, "1");
             CheckSchool::Connect(x.line, kNone, 3, 0, "1");
         },
         {{"SErrConFSoloNivel0", 8,
           "Todas las asignaturas de la conexión flexible 3 están en el nivel 0. Línea nº 7"}}},
        {"23 '*' teacher in a flexible connection",
         [](S x) {
             // The added row satisfies rule 36, and hours, sessions and connected sessions all
             // equal to 2 satisfy rule 33. That leaves the '*' inside a flexible connection as the
             // only finding.
             x.s.TeacherRow("MAT", "1ESO", "1");
             CopyText(x.line.SESI, "2");
             CopyText(x.line.NHORAS, "2");
             CopyText(x.line.PROF, "*");
             CheckSchool::Connect(x.line, kNone, 3, 1, "2");
         },
         {{"SErrProfIndetConF", 8, "Profesor indeterminado usado en conexión flexible en línea nº 7"}}},
        {"24 two rooms in a flexible connection",
         [](S x) {
             CopyText(x.line.AULA[1], "AU2");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1");
         },
         {{"SErrAulaindetConF", 8, "Aula indeterminada o alternativa usada en Conexión Flexible en línea nº 7."}}},
        {"24 room pattern in a flexible connection",
         [](S x) {
             CopyText(x.line.AULA[0], "AU*");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1");
         },
         {{"SErrAulaindetConF", 8, "Aula indeterminada o alternativa usada en Conexión Flexible en línea nº 7."}}},
        {"25 ordinary number used as flexible",
         [](S x) {
             CheckSchool::Connect(x.other, 8, 5, 1, "1");
             CheckSchool::Connect(x.line, 5, 3, 1, "1");
         },
         {{"SErrNUsaConConF", 8, "Conexión 5 usada como conexión normal y como conexión flexible en línea nº 7"}}},
        {"26 two lines of one level in one ordinary connection",
         [](S x) {
             CheckSchool::Connect(x.other, 5, 3, 1, "1");
             CheckSchool::Connect(x.line, 5, 3, 1, "1");
         },
         {{"SErr2AsigNivelCon", 8,
           "Dos asignaturas del mismo nivel conectadas en conexión flexible 3 en línea nº 7"}}},
        {"27 different connection lengths",
         [](S x) {
             // Levels 1 and 2 differ, which keeps rule 26 out. Both connected sessions exist in
             // the fixture's 21, so only their unequal length is reported.
             CheckSchool::Connect(x.other, 5, 3, 1, "1");
             CheckSchool::Connect(x.line, 5, 3, 2, "2");
         },
         {{"SErrAsigIgualNSes", 8,
           "Dos asig. conectadas en conex. flexible deben tener el mismo nº de sesiones. Línea nº 7"}}},
        {"28 and 29 ordinary connection inside and outside",
         [](S x) {
             // Connection 5 is used outside flexible connections by the other line and inside
             // number 3 by this one. Rules 28 and 29 both match and share key and text, hence two
             // equal rows. The next case puts the other line into flexible connection 4 and
             // expects one.
             CheckSchool::Connect(x.other, 5, kNone, kNone, "1");
             CheckSchool::Connect(x.line, 5, 3, 1, "1");
         },
         {{"SErrNConFlexNoFlex", 8, "Conex. normal 5 usada dentro y fuera de conex. flexible 3. Línea nº 7"},
          {"SErrNConFlexNoFlex", 8, "Conex. normal 5 usada dentro y fuera de conex. flexible 3. Línea nº 7"}}},
        {"28 ordinary connection in two flexible ones",
         [](S x) {
             CheckSchool::Connect(x.other, 5, 4, 2, "1");
             CheckSchool::Connect(x.line, 5, 3, 1, "1");
         },
         {{"SErrNConFlexNoFlex", 8, "Conex. normal 5 usada dentro y fuera de conex. flexible 3. Línea nº 7"}}},
        {"30 flexible number used as ordinary",
         [](S x) {
             CheckSchool::Connect(x.other, 3, kNone, kNone, "1");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1");
         },
         {{"SErrNUsaConConF", 8, "Conexión 3 usada como conexión normal y como conexión flexible en línea nº 7"}}},
        {"31 connection without sessions", [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, ""); },
         {{"SErrConexSinSes", 8, "Hay nº de conexión y no hay sesiones conectadas en línea nº 7"}}},
        {"32 sessions without connection", [](S x) { CheckSchool::Connect(x.line, kNone, kNone, kNone, "1"); },
         {{"SErrSesSinConex", 8, "Hay sesiones conectadas y no hay nº de conexión en línea nº 7"}}},
        {"33 '*' teacher's connection sessions short of the hours",
         [](S x) {
             x.s.TeacherRow("MAT", "1ESO", "1");
             CopyText(x.line.PROF, "*");
             CheckSchool::Connect(x.line, 5, kNone, kNone, "2");
         },
         {{"SErrTotSesDif", 5,
           "Total de sesiones conectadas diferente de nº de horas (y profesor *). Línea nº 7"}}},
        {"34 a connection session the line does not have",
         [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, "3"); },
         {{"SErrSesConexIncorr", 8, "Sesiones de conexión incorrectas en línea nº 7"}}},
        {"34 a half-hour session matched once only",
         [](S x) {
             // The line has two sessions of 1½ and the connection asks for three. A session is
             // used up once matched, so the third finds none left.
             CopyText(x.line.SESI, "1\xBD" "1\xBD");
             CheckSchool::Connect(x.line, 5, kNone, kNone, "1\xBD" "1\xBD" "1\xBD");
         },
         {{"SErrSesConexIncorr", 8, "Sesiones de conexión incorrectas en línea nº 7"}}},
        {"35 gaps only", [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, "..."); },
         {{"SErrSesConexIncorr", 8, "Sesiones de conexión incorrectas en línea nº 7"}}},
        {"36 '*' teacher without a subject-teacher row", [](S x) { CopyText(x.line.PROF, "*"); },
         {{"SErrProfNoDef", 8, "Profesor '*' no definido en asig. de profesores en línea nº 7"}}},
        {"38 parenthesis never closed", [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, "(1"); },
         {{"SErrFaltParent", 2, "Falta cierre de paréntesis en línea nº 7"}}},
        {"38 last parenthesis never closed", [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, "(1)(2"); },
         {{"SErrFaltParent", 2, "Falta cierre de paréntesis en línea nº 7"}}},
        {"39 empty parentheses", [](S x) { CheckSchool::Connect(x.line, 5, kNone, kNone, "1()"); },
         {{"SErrParentVac", 2, "Paréntesis vacío en línea nº 7"}}},
    };
    return cases;
}

TEST(SubjectLineRules, EachRuleWritesItsKeySectionRowItemAndText)
{
    for (const RuleCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new school per case keeps rows and raised flags from reaching the next one. The other
        // line is added first because slots are handed out in order and the setups rely on it
        // being slot 0.
        CheckSchool s;
        SubjectAssignment& other = s.Line("LEN", "BEA");
        SubjectAssignment& line = s.Line();
        s.m.SessionPlans[1].rowNumber = 7;
        LineSetup x{s, other, line};
        c.setup(x);
        EXPECT_EQ(Check(s, x.slot), ExpectedRows(c.rows, 6));
        EXPECT_EQ(s.m.DataErrors, 1);
        EXPECT_EQ(s.m.SubjectLineErrors, 1);
    }
}

// Guards the rule table itself: numbers are unique, cover 1 to 42 without 37, and lead back to
// their entry. A rule added with a new key fails here until Cases() has an entry that expects that
// key.
TEST(SubjectLineRules, EveryRuleOfTheTableIsExercisedAndNumbered)
{
    std::set<int> numbers;
    for (const SubjectLineRule& r : SubjectLineRules()) {
        EXPECT_TRUE(numbers.insert(r.number).second) << r.number;
        EXPECT_STREQ(r.section, "ASIG");
        // Compares addresses, so the lookup must return the table's own entry. The loop variable
        // has to be a reference, as a copy would have another address.
        EXPECT_EQ(FindSubjectLineRule(r.number), &r);
    }
    for (int n = 1; n <= 42; ++n)
        EXPECT_EQ(numbers.count(n), n == 37 ? 0u : 1u) << n;
    EXPECT_EQ(FindSubjectLineRule(37), nullptr);

    // Every key of the table appears in some case above.
    std::set<std::string> tested;
    for (const RuleCase& c : Cases())
        for (const Expected& e : c.rows)
            tested.insert(e.key);
    for (const SubjectLineRule& r : SubjectLineRules())
        EXPECT_EQ(tested.count(r.key), 1u) << r.key;
}

TEST(SubjectLineRules, SoundLinesPass)
{
    using S = LineSetup&;
    const std::vector<std::pair<const char*, std::function<void(S)>>> cases = {
        {"clean", [](S) {}},
        {"type G", [](S x) { x.line.TIPO = 'G'; }},
        {"type B", [](S x) { x.line.TIPO = 'B'; }},
        {"type blank", [](S x) { x.line.TIPO = ' '; }},
        {"an activity", [](S x) { CopyText(x.line.ACTIV, "ACT"); }},
        {"connection 1", [](S x) { CheckSchool::Connect(x.line, 1, kNone, kNone, "1"); }},
        {"connection 999", [](S x) { CheckSchool::Connect(x.line, 999, kNone, kNone, "1"); }},
        {"level 0 beside level 1",
         [](S x) {
             CheckSchool::Connect(x.other, kNone, 3, 1, "1");
             CheckSchool::Connect(x.line, kNone, 3, 0, "1");
         }},
        {"level 20",
         [](S x) {
             CheckSchool::Connect(x.other, kNone, 3, 1, "1");
             CheckSchool::Connect(x.line, kNone, 3, 20, "1");
         }},
        {"three hours as two of one and a half",
         [](S x) {
             CopyText(x.line.NHORAS, "3");
             CopyText(x.line.SESI, "1\xBD" "1\xBD");
         }},
        {"connection sessions among 2, 2, 1, 1",
         [](S x) {
             CopyText(x.line.NHORAS, "6");
             CopyText(x.line.SESI, "2211");
             CheckSchool::Connect(x.line, 5, kNone, kNone, "21");
         }},
        {"half-hour connection session",
         [](S x) {
             CopyText(x.line.SESI, "1\xBD" "1\xBD");
             CheckSchool::Connect(x.line, 5, kNone, kNone, "(1\xBD).");
         }},
        {"hours that fill the week",
         [](S x) {
             CopyText(x.line.NHORAS, "30");   // 5 days of 6 periods
             CopyText(x.line.SESI, "66666");
         }},
        {"fourteen sessions",
         [](S x) {
             CopyText(x.line.NHORAS, "14");
             CopyText(x.line.SESI, "11111111111111");
         }},
        {"'*' teacher with its row",
         [](S x) {
             x.s.TeacherRow("MAT", "1ESO", "1");
             CopyText(x.line.PROF, "*");
         }},
        {"twenty lines at one level",
         [](S x) {
             CheckSchool::Connect(x.other, kNone, 3, 1, "1");
             CheckSchool::Connect(x.line, kNone, 3, 1, "1");
             for (int i = 0; i < 18; ++i)
                 CheckSchool::Connect(x.s.Line(), kNone, 3, 1, "1");
             // The 20th line is in slot 19. It is the strictest one to check, since a level may
             // hold exactly 20 lines.
             x.slot = x.s.m.SubjectAssignmentCount - 1;
         }},
        {"a free slot", [](S x) { x.line.id = kNone; CopyText(x.line.ASIG, "XXX"); }},
    };
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        CheckSchool s;
        SubjectAssignment& other = s.Line("LEN", "BEA");
        SubjectAssignment& line = s.Line();
        LineSetup x{s, other, line};
        setup(x);
        EXPECT_EQ(Check(s, x.slot), std::vector<Row>{});
        EXPECT_EQ(s.m.DataErrors, 0);
    }
}

TEST(SubjectLineRules, LineIsTrimmedAndItsListsZeroedAfterTheirText)
{
    CheckSchool s;
    SubjectAssignment& a = s.Line();
    CopyText(a.ASIG, "MAT  ");
    CopyText(a.PROF, "ANA ");
    CopyText(a.AULA[4], "AU2 ");
    // memcpy puts bytes behind the terminating zero, where a string copy would have stopped. They
    // act as leftovers of a longer text, which the check must neither read as sessions nor report.
    std::memcpy(a.SESI, "21 \0xyzw\0\0\0\0\0\0", 14);
    std::memcpy(a.SESICON, "\0abcdefghijklmnopq", 18);
    CheckSubjectLine(s.m, s.tables, 0);
    EXPECT_TRUE(s.tables.Rows.empty());
    EXPECT_EQ(TextOf(a.ASIG), "MAT");
    EXPECT_EQ(TextOf(a.PROF), "ANA");
    EXPECT_EQ(TextOf(a.AULA[4]), "AU2");
    // Five days: bytes up to position 9 are zeroed, the rest stays.
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(a.SESI[i], '\0') << i;
        EXPECT_EQ(a.SESICON[i], '\0') << i;
    }
    // This j was at position 10 before the check. Finding it unchanged shows that clearing covers
    // ten positions for five days and not the whole field.
    EXPECT_EQ(a.SESICON[10], 'j');
}

TEST(SubjectLineRules, HalfSignSwitchesHalfPeriodsOnEvenForALineInError)
{
    // 0 tries the hours, 1 the sessions and 2 the connected sessions. Without a new school each
    // time, MediasHoras raised by one field would hide a failure in the next.
    for (int field = 0; field < 3; ++field) {
        CheckSchool s;
        SubjectAssignment& a = s.Line();
        CopyText(a.ASIG, "XXX");
        if (field == 0)
            CopyText(a.NHORAS, "2\xBD");
        else if (field == 1)
            CopyText(a.SESI, "1\xBD");
        else
            CheckSchool::Connect(a, 5, kNone, kNone, "\xBD");
        CheckSubjectLine(s.m, s.tables, 0);
        EXPECT_EQ(s.m.MediasHoras, 1) << field;
        EXPECT_FALSE(s.tables.Rows.empty());
    }
}

TEST(SubjectLineRules, LevelHoursCountHalfPeriodsAsUnits)
{
    // With half periods the grid has 60 columns and a unit is one half-slot:
    // 36 periods on one level need 72 columns.
    CheckSchool s;
    s.m.MediasHoras = 1;
    for (int i = 0; i < 2; ++i) {
        SubjectAssignment& a = s.Line();
        CopyText(a.NHORAS, "18");
        CopyText(a.SESI, "99");
        CheckSchool::Connect(a, kNone, 3, 1, "99");
    }
    // Slot 0 passes although slot 1 is already filled: its own 18 periods take 36 of the 60
    // columns. The second line brings the level to 72 columns and is the one reported.
    CheckSubjectLine(s.m, s.tables, 0);
    EXPECT_TRUE(s.tables.Rows.empty());
    CheckSubjectLine(s.m, s.tables, 1);
    ASSERT_EQ(s.tables.Rows.size(), 1u);
    EXPECT_EQ(s.Rows()[0].text, "[SErrDemasHorasNiv]Demasiadas horas en el nivel 1 de la conexión flexible 3 en línea nº 2");
}

TEST(SubjectLineRules, TranslationIsUsedOnlyWhenItsConversionsMatch)
{
    CheckSchool s;
    SubjectAssignment& a = s.Line();
    CopyText(a.SESI, "2");
    // The rule fills in one number, so a single %d fits. The later translations ask for a string
    // or for a second number; formatting with arguments that do not match is undefined behaviour,
    // so both must be passed over.
    s.host.translations["SErrTotSes"] = "Total distinto, línea %d";
    CheckSubjectLine(s.m, s.tables, 0);
    s.host.translations["SErrTotSes"] = "Total distinto, línea %s";
    CheckSubjectLine(s.m, s.tables, 0);
    s.host.translations["SErrTotSes"] = "Total distinto en %d, línea %d";
    CheckSubjectLine(s.m, s.tables, 0);
    const std::vector<Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "Total distinto, línea 1");
    // The key in brackets is missing because the host adds it only to keys without a translation.
    // This is therefore the rule's own default text.
    EXPECT_EQ(rows[1].text, "Total de sesiones diferente de nº de horas. Línea nº 1");
    EXPECT_EQ(rows[2].text, "Total de sesiones diferente de nº de horas. Línea nº 1");
}

TEST(SubjectLineRules, RowComesFromThePlanOrTheSlot)
{
    CheckSchool s;
    s.Line();
    SubjectAssignment& a = s.Line();
    CopyText(a.ASIG, "XXX");
    s.m.SessionPlans[1].rowNumber = 0;   // never numbered
    CheckSubjectLine(s.m, s.tables, 1);
    s.m.SessionPlans.clear();            // no plan table
    CheckSubjectLine(s.m, s.tables, 1);
    const std::vector<Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.line, 1);
        EXPECT_EQ(r.text, "[SErrAsigDesc]Asignatura desconocida en línea nº 2");
    }
    // Slots outside the table are ignored.
    CheckSubjectLine(s.m, s.tables, -1);
    // The first slot past the limit, where the model still has spare records, is ignored just like
    // a negative one. The row count stays at 2.
    CheckSubjectLine(s.m, s.tables, MaxSubjectAssignments);
    EXPECT_EQ(s.tables.Rows.size(), 2u);
}

} // namespace
