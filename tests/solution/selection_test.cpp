// The current selection: names, position and descriptions, the typed-name
// search and the next identical session.

#include "model/duration.h"
#include "solution/cell_texts.h"
#include "solution/editing_fixture.h"

using namespace zw;
using zw::test::EditingTest;

namespace {

// Drives the editor's current selection and checks the three places where it shows: the session
// index in the model, CurrentSessionNames, and the texts sent to the display. Sessions are picked
// by index, by typed names or as the next identical one, and each path has to leave those in step.
// The typed-name tests write into CurrentSessionNames first, because the search takes its query
// from there and reports its outcome there too. The literal below is split because a hex escape
// would otherwise take the following "a" as another digit.
constexpr const char* kDay = "D\xED" "a";

// Keeps copies of the last texts shown, since the views passed in need not outlive the call.
class Descriptions : public SelectionDisplay {
public:
    std::string longText, shortText;
    void ShowSelection(std::string_view l, std::string_view s) override
    {
        longText = l;
        shortText = s;
    }
};

struct SelectionTest : EditingTest {
    Descriptions shown;
    int32_t g = 0, ana = 0, bea = 0, au1 = 0, mat = 0, block = 0, first = 0, second = 0;
    void SetUp() override
    {
        EditingTest::SetUp();
        // The editor receives a pointer to the fixture's own member, so the texts of each
        // selection can be read from shown right afterwards.
        editor->SetDisplay(&shown);
        g = b->Group("1A");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        mat = b->Assignment("MAT", g, ana, au1);
        first = b->Single(mat);
        second = b->Single(mat);
        // The indices run first, second, block, block + 1, and only first is placed. The searches
        // below depend on this order and on that one placing.
        block = b->Block(mat, 2);
        S(block).pieces = S(block + 1).pieces = 2;
        Place(first, Cell(0, 3));
    }
};

TEST_F(SelectionTest, SelectSessionNamesAndDescribesIt)
{
    S(first).reassignedTeacher = bea;
    editor->SelectSession(first);
    // A reference, not a copy, so it follows every later selection. The teacher name stays ANA,
    // and the reassignment to BEA appears only in the display texts, in brackets.
    const SessionNames& n = editor->CurrentSessionNames;
    EXPECT_EQ(m.CurrentSession, first);
    EXPECT_EQ(n.subject, "MAT");
    EXPECT_EQ(n.teacher, "ANA");
    EXPECT_EQ(n.position, std::string(kDay) + ": 1, Hora: 2.5");
    EXPECT_EQ(n.positionCell, Cell(0, 3));
    EXPECT_EQ(shown.longText, "Asig: MAT  Grup: 1A  Prof: ANA(BEA)  Aula: AU1  Ses: 1  Tipo:  (" + std::string(kDay) + ": 1, Hora: 2.5)");
    EXPECT_EQ(shown.shortText, "MAT 1A ANA(BEA) AU1  1    \n" + std::string(kDay) + ": 1, Hora: 2.5");

    editor->SelectSession(block);
    EXPECT_EQ(editor->CurrentSessionNames.duration, "2");
    EXPECT_EQ(editor->CurrentSessionNames.position, "Sin colocar");

    // A filler or -1 empties the names and keeps the current session.
    editor->SelectSession(-1);
    EXPECT_EQ(m.CurrentSession, block);
    EXPECT_TRUE(editor->CurrentSessionNames.subject.empty());
    EXPECT_EQ(editor->CurrentSessionNames.positionCell, -1);
}

TEST_F(SelectionTest, HalfPeriodsAndTranslatedLabelsStayTexts)
{
    m.MediasHoras = 1;
    // Three pieces of half a period make one and a half, written with the single character \xBD.
    // DurationItem turns that text back into 3 half periods.
    S(block).pieces = 3;
    editor->SelectSession(block);
    EXPECT_EQ(editor->CurrentSessionNames.duration, "1\xBD");
    EXPECT_EQ(DurationItem(editor->CurrentSessionNames.duration, 0), 3);
    // A label holding a conversion is shown as it stands.
    host.translations["SAsig"] = "%s%n";
    host.translations["SDia"] = "%d";
    editor->SelectSession(first);
    EXPECT_EQ(shown.longText.substr(0, 10), "%s%n: MAT ");
    EXPECT_EQ(editor->CurrentSessionNames.position, "%d: 1, Hora: 2.5");
}

TEST_F(SelectionTest, SelectCellTextTakesAnyRecordAndEmptiesTheSession)
{
    // A record with a high index is used directly, without any others before it, to show that the
    // index alone decides.
    CellText& x = m.CellTexts[2999];
    x.cell = static_cast<int16_t>(Cell(1, 0));
    x.group = g;
    SetCellTextLine(x, 0, "Excursion");
    m.CurrentSession = first;
    editor->SelectCellText(2999);
    // Unlike SelectSession(-1), which keeps the current session, selecting a text clears it, so a
    // session and a text are not both selected.
    EXPECT_EQ(m.CurrentSession, -1);
    EXPECT_EQ(m.HeldCellText, x);
    EXPECT_EQ(shown.longText, "Grup: 1A  Prof:   Aula:   Texto: Excursion  (" + std::string(kDay) + ": 2, Hora: 1.0)");
    // An index past the last record empties the names but leaves the held text as it was.
    editor->SelectCellText(MaxCellTexts);
    EXPECT_EQ(editor->CurrentSessionNames.positionCell, -1);
    EXPECT_EQ(m.HeldCellText, x);
    // Selecting a session lets the text go.
    editor->SelectSession(first);
    EXPECT_EQ(m.HeldCellText.cell, -1);
}

TEST_F(SelectionTest, TypedNamesReportTheFirstProblem)
{
    struct Case {
        const char *subject, *group, *teacher, *room;
        int result;
        const char* message;
    };
    // The names are checked in the order subject, group, teacher, room, and the first one that
    // fails gives the only message. In the last case the patterns yield kSeveral even though just
    // one group and one teacher match, and the empty room yields kNone.
    const Case cases[] = {
        {"", "", "", "", 1, "Se debe escribir un nombre de asignatura."},
        {"XXX", "", "", "", 1, "Asignatura desconocida."},
        {"MAT", "9Z", "", "", 1, "Grupo desconocido."},
        {"MAT", "1A", "ZOE", "", 1, "Profesor desconocido."},
        {"MAT", "", "", "LAB", 1, "Aula desconocida."},
        {"MAT", "1*", "A*", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SessionNames& n = editor->CurrentSessionNames;
        n.subject = c.subject;
        n.group = c.group;
        n.teacher = c.teacher;
        n.room = c.room;
        // Messages pile up in the host, so they are cleared to compare exactly one per case.
        host.messages.clear();
        int32_t s = 0, gr = 0, t = 0, r = 0;
        EXPECT_EQ(editor->ValidateTypedNames(s, gr, t, r), c.result) << c.subject << c.group << c.teacher;
        if (c.message)
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        else
            EXPECT_EQ(std::vector<int32_t>({gr, t, r}), std::vector<int32_t>({kSeveral, kSeveral, kNone}));
    }
}

TEST_F(SelectionTest, FindByNamesPrefersUnplacedAndWrapsFromTheStart)
{
    SessionNames& n = editor->CurrentSessionNames;
    n = SessionNames{};
    n.subject = "MAT";
    n.duration = "1";
    EXPECT_EQ(editor->FindSessionByNames(0), second);      // unplaced before the placed one
    EXPECT_EQ(m.CurrentSession, second);
    // The start lies past the block's last piece, so the search goes on from index 0 and meets the
    // placed session there.
    EXPECT_EQ(editor->FindSessionByNames(block + 2), first);   // wraps round
    n.duration = "2";
    EXPECT_EQ(editor->FindSessionByNames(0), block);
    n.duration = "";
    n.teacher = "BEA";
    host.messages.clear();
    // No line has BEA as teacher, so the search drops the current session, sends a message and
    // writes the failure into the position text.
    EXPECT_EQ(editor->FindSessionByNames(0), -1);
    EXPECT_EQ(m.CurrentSession, -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Esta sesi\xF3n no existe en los datos"});
    EXPECT_EQ(n.position, "Sesi\xF3n desconocida");
}

TEST_F(SelectionTest, NextIdenticalWrapsAndSkipsLaterPieces)
{
    EXPECT_EQ(editor->NextIdenticalSession(first), second);
    EXPECT_EQ(editor->NextIdenticalSession(second), block);
    // The block counts as identical to the single sessions despite its length, and its second
    // piece is passed over, so the round closes at first.
    EXPECT_EQ(editor->NextIdenticalSession(block), first);
    EXPECT_EQ(editor->CurrentSessionNames.position, "Dia: 1, Hora: 2.5");
    EXPECT_EQ(m.CurrentSession, first);
    // Another teacher's line of the same subject is not identical.
    const int32_t other = b->Single(b->Assignment("MAT", g, bea, au1));
    // The subject name is copied so that the two lines differ in the teacher alone.
    S(other).subjectName = S(first).subjectName;
    EXPECT_EQ(editor->NextIdenticalSession(block), first);
    EXPECT_EQ(editor->NextIdenticalSession(-1), -1);
}

// A session with no twin (a one-hour subject) is its own next identical
// session: it stays selected, at the first index and at the last alike, and
// the same subject in another group is no twin.
TEST_F(EditingTest, NextIdenticalOfASessionWithoutTwinStaysOnIt)
{
    const int32_t g = b->Group("1A"), g2 = b->Group("1B"), ana = b->Teacher("ANA");
    const int32_t alone = b->Single(b->Assignment("ING", g, ana, kNone));
    const int32_t mat = b->Assignment("MAT", g, ana, kNone);
    const int32_t twin = b->Single(mat);
    b->Single(mat);
    const int32_t fis = b->Assignment("FIS", g, ana, kNone);
    const int32_t other = b->Single(b->Assignment("FIS", g2, ana, kNone));
    // This gives other the same subject name as last, leaving the group as the only difference
    // between them.
    S(other).subjectName = m.SubjectAssignments[static_cast<size_t>(fis)].subjectName;
    const int32_t last = b->Single(fis);
    // The two cases are meant to sit at the ends of the index range, where the search has to wrap;
    // these checks stop the test if the setup no longer puts them there.
    ASSERT_EQ(alone, 0);
    ASSERT_EQ(last, m.LastSession);
    Place(alone, Cell(0, 3));
    const struct {
        int32_t session;
        const char* position;
    } cases[] = {{alone, "Dia: 1, Hora: 2.5"}, {last, "Sin colocar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        // Another session is selected first, so the check on CurrentSession proves that the call
        // itself moved the selection.
        editor->SelectSession(twin);
        EXPECT_EQ(editor->NextIdenticalSession(c.session), c.session);
        EXPECT_EQ(m.CurrentSession, c.session);
        EXPECT_EQ(editor->CurrentSessionNames.position, c.position);
    }
}

} // namespace
