// The manual-move check with its consequences window in the editor, the same
// window for many-session edits, and the room dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <string>
#include <vector>

#include "generation/combinations.h"
#include "shell/qt_app.h"
#include "solution/editing_fixture.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/move_check.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::ModelImage;

namespace {

// The teacher ANA teaches MAT (1A) on Monday's first period and LEN (1B) on
// Wednesday's third; the window answers as told and keeps its lines.
struct MoveCheckTest : EditingTest {
    // Handed to every check by the tests; its move log keeps the record of the last move checked.
    CombinationTable table;
    int answer = kChangesPut;
    int shown = 0;
    std::vector<std::string> lines;
    // Stays -1 until the window is shown, which keeps "never shown" apart from a MoveBlocked of 0.
    int blockedWhenShown = -1;
    int32_t ana = 0, matA = 0, lenA = 0;

    ChangesWindowShow Window()
    {
        return [this](Model&, CombinationTable&, ChangesState& state) {
            ++shown;
            lines = state.messages.Lines();
            blockedWhenShown = state.MoveBlocked;
            return answer;
        };
    }
    void SetUp() override
    {
        EditingTest::SetUp();
        const int32_t g1 = b->Group("1A"), g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 6;
        // The two sessions differ in group and room and share the teacher alone, so putting one on
        // the other's cell clashes through ANA.
        matA = b->Single(b->Assignment("MAT", g1, ana, b->Room("AU1")));
        lenA = b->Single(b->Assignment("LEN", g2, ana, b->Room("AU2")));
        Place(matA, Cell(0, 0));
        Place(lenA, Cell(2, 4));
    }
    // Takes the ring out and puts it at the cell by hand, as a drop does.
    int Drop(int32_t s, int day, int halfSlot)
    {
        UnplaceRing(m, s);
        return Move(s, day, halfSlot);
    }
    // True if a line begins with the text; whatever follows it on that line is ignored.
    bool HasLine(const std::string& start) const
    {
        for (const std::string& l : lines)
            if (l.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(MoveCheckTest, AQuietMoveIsPlacedWithoutTheWindow)
{
    ManualMoveCheck check(table, Window());
    editor->SetConfirmation(&check);
    // ANA is free at that cell, so there is nothing to ask and the placing does not depend on the
    // answer.
    EXPECT_EQ(Drop(matA, 1, 2), kMovePlaced);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(S(matA).cell, Cell(1, 2));
    // The move log holds the move that was checked.
    EXPECT_GT(table.MoveLog().moveCount, 0);
}

TEST_F(MoveCheckTest, TheWindowsAnswerDecidesAMoveThatDisplacesARing)
{
    ManualMoveCheck check(table, Window());
    editor->SetConfirmation(&check);
    struct Case {
        int window, result;
        bool moved;
    } cases[] = {
        {kChangesDontPut, kMoveRefused, false},
        {kChangesPutDisplaced, kMovePlaceDisplaced, true},
        {kMoveLogRecord, kMovePlaced, true},   // "&Poner" gives the record shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Each round starts with MAT out and LEN at its cell. A round that moves leaves LEN
        // displaced, so it is put back before the next.
        UnplaceRing(m, matA);
        if (S(lenA).cell != Cell(2, 4))
            Place(lenA, Cell(2, 4));
        // Cleared so that the record the last answer hands back comes from this round's move.
        table.MoveLog() = {};
        answer = c.window;
        shown = 0;
        // Taken once MAT is already out, so a refusal must leave it unplaced. This is why Move()
        // is called here and not Drop(), which would unplace it after the image.
        const ModelImage before(m);
        EXPECT_EQ(Move(matA, 2, 4), c.result);
        EXPECT_EQ(shown, 1);
        if (c.moved) {
            EXPECT_EQ(S(matA).cell, Cell(2, 4));
            EXPECT_EQ(S(lenA).cell, -1);
        } else {
            EXPECT_EQ(ModelImage(m), before);
        }
    }
}

TEST_F(MoveCheckTest, AnImpossibleMoveIsToldAndRefusedWhateverTheWindowSays)
{
    ManualMoveCheck check(table, Window());
    editor->SetConfirmation(&check);
    // Fixing LEN is what turns a clash that could be settled by displacing it into an impossible
    // move.
    S(lenA).flags = kFixed;
    // The same answer places the move in the test above; here it must not count.
    answer = kMoveLogRecord;
    UnplaceRing(m, matA);
    const ModelImage before(m);
    EXPECT_EQ(Move(matA, 2, 4), kMoveRefused);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(blockedWhenShown, 1);
    // The message is in a single-byte encoding: A1 is the inverted exclamation mark and F3 the
    // accented o, as in Latin-1.
    EXPECT_TRUE(HasLine("\xA1\xA1\xA1Imposible colocar la sesi\xF3n!!!"));
    EXPECT_EQ(ModelImage(m), before);
}

TEST_F(MoveCheckTest, ManyMovesShareOneWindowAndAnEmptyOneRefuses)
{
    ManyMovesCheck window(table, Window());
    EXPECT_EQ(window.Show(), kMoveRefused);   // nothing was checked
    EXPECT_EQ(shown, 0);

    window.Open();
    bool impossible = false, warnings = false;
    int32_t displaced[kDisplacedListSize];
    // -1 marks an unused entry; displaced sessions are written from the front, so LEN appears at
    // index 0.
    std::fill(std::begin(displaced), std::end(displaced), -1);
    // CheckMove() is given a cell but no session: the one to move is the model's current session,
    // which must be set first.
    m.CurrentSession = matA;
    UnplaceRing(m, matA);
    window.CheckMove(m, Cell(2, 4), impossible, warnings, displaced);
    // LEN is not fixed here, so it can give way: the move earns a warning but stays possible.
    EXPECT_FALSE(impossible);
    EXPECT_TRUE(warnings);
    EXPECT_EQ(displaced[0], lenA);
    window.AddMessage("extra");
    EXPECT_EQ(window.Show(), kMovePlaced);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(lines.back(), "extra");

    // Opening again starts with no lines.
    window.Open();
    EXPECT_TRUE(window.State().messages.Lines().empty());
}

TEST(RoomDialog, TheBoxHidesTheListAndTheAnswerIsARoomOffered)
{
    // Qt needs its application object before any widget is built.
    zw::testing::QtApp();
    RoomRequest request;
    request.heading = "El aula AU1 est\xE1 ocupada.";
    // Rows of the list match this vector by position: row 1, shown as AU7, answers with room 7.
    request.rooms = {4, 7};
    request.anyTicked = false;
    TFormSelecAula form(nullptr, request);
    form.CBAula->addItems({"AU4", "AU7"});
    EXPECT_FALSE(form.CBAula->isHidden());
    EXPECT_EQ(form.labAulaActual->text(), QString::fromUtf8("El aula AU1 está ocupada."));
    // The request's texts are not captions a language file gives.
    using Captions = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DesignedCaptions(form), (Captions{{"BCancelar", "Cancelar"},
                                                {"BOK", "OK"},
                                                {"FormSelecAula", "Seleccionar aula"},
                                                {"LAula", "Aula:"},
                                                {"LCualquiera", "Cualquiera de las disponibles."},
                                                {"LEscriba", "Seleccione un aula de la lista anterior"}}));
    form.CBAula->setCurrentIndex(1);
    // The argument is the code the dialog closed with: 1 accepts the choice, and 2 gives an answer
    // that is not ok.
    RoomAnswer a = form.Answer(1);
    EXPECT_TRUE(a.ok);
    EXPECT_FALSE(a.any);
    EXPECT_EQ(a.room, 7);
    EXPECT_FALSE(form.Answer(2).ok);

    // click() acts like a user's press and emits clicked, which setChecked() would not.
    form.CBCualquiera->click();
    EXPECT_TRUE(form.CBCualquiera->isChecked());
    EXPECT_TRUE(form.CBAula->isHidden());
    EXPECT_TRUE(form.Answer(1).any);

    // No room at all: only the box is left to answer with.
    request.rooms.clear();
    TFormSelecAula none(nullptr, request);
    EXPECT_TRUE(none.CBAula->isHidden());
    EXPECT_TRUE(none.LCualquiera->isHidden());
    // With no room to pick, an accepted answer still carries -1, which is no room's index.
    EXPECT_EQ(none.Answer(1).room, -1);
}

} // namespace
