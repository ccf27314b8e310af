// Thousands of random edits on the example school after a generation run:
// moves (some of them drags), removals, fixes and marks, reassignments with
// their paste, splits and free texts. After every step the grids agree with
// the sessions, and every refused step leaves the timetable exactly as it
// was.

#include <random>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/ring_split.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "solution/cell_texts.h"
#include "solution/reassignment.h"
#include "solution/session_flags.h"
#include "solution/editing_fixture.h"

using namespace zw;
using zw::test::CheckingConfirmation;
using zw::test::ModelImage;
using zw::test::OccupancyFindings;
using zw::test::RecordingHost;
using zw::test::ScriptedRooms;

namespace {

// Answers a backup request with 1 and does nothing else, so the generation run gets its return
// value without a backup being written through this service.
class QuietRun : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
};

TEST(RandomEdits, TheExampleSchoolStaysSoundAndRefusalsChangeNothing)
{
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    ASSERT_EQ(Leer(m, std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"), 1);
    {
        GenerationRun run;
        QuietRun quiet;
        run.services = &quiet;
        run.PauseSeconds = 0;
        SeedGeneration(run, 11);
        ASSERT_EQ(RunGenerationHeadless(m, run, kModePlaceAll, false), 1);
    }
    // This is the base case for the check that ends each step: a finding there can be blamed on
    // the edit just made only if the generated timetable starts without one.
    ASSERT_EQ(OccupancyFindings(m), "");

    RecordingHost host;
    m.host = &host;
    SolutionEditor editor(m);
    CheckingConfirmation confirmation;
    confirmation.editor = &editor;
    ScriptedRooms rooms;
    editor.SetConfirmation(&confirmation);
    editor.SetRoomChooser(&rooms);

    // The fixed seed makes the step number in a failure message repeatable. Adding, removing or
    // reordering a draw changes all the edits that follow it.
    std::mt19937 rng(20261213);
    // Gives 0 to n - 1. For n of zero or less it returns 0 without drawing, which avoids a
    // division by zero.
    auto pick = [&](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
    const int days = m.Days, dayLen = 2 * m.Periods;
    // One draw in three takes any half slot of the day, the others take an even one, the start of
    // a whole period. Odd half slots therefore come up about once in six.
    auto randomSlot = [&] { return pick(3) == 0 ? pick(dayLen) : 2 * pick(m.Periods); };
    // Of six equal cases one gives an empty text, one a pattern such as "C*", and four the
    // abbreviation of an existing row.
    auto randomAbbreviation = [&](const ResourceTable& t) -> std::string {
        switch (pick(6)) {
        case 0: return "";
        case 1: return std::string(1, static_cast<char>('A' + pick(26))) + "*";
        default: return std::string(TextOf(t[static_cast<size_t>(pick(t.Count))].ABREV));
        }
    };
    // Selecting the session comes first because the labels are read from the names it fills in. A
    // field left equal to its label stands for no change: half the time for teacher and room, two
    // times in three for the group.
    auto randomFields = [&](int32_t s) {
        ReassignmentFields f;
        editor.SelectSession(s);
        f.teacherLabel = editor.CurrentSessionNames.teacher;
        f.groupLabel = editor.CurrentSessionNames.group;
        f.roomLabel = editor.CurrentSessionNames.room;
        f.teacher = pick(2) ? f.teacherLabel : randomAbbreviation(m.Teachers);
        f.group = pick(3) ? f.groupLabel : randomAbbreviation(m.Groups);
        f.room = pick(2) ? f.roomLabel : randomAbbreviation(m.Rooms);
        return f;
    };
    auto randomTable = [&]() -> const ResourceTable& {
        const int k = pick(3);
        return k == 0 ? m.Teachers : k == 1 ? m.Groups : m.Rooms;
    };
    auto answerRandomly = [&] {
        const int answers[] = {kMovePlaced, kMoveRefused, kMovePlaceDisplaced, 1};
        confirmation.answer = answers[pick(4)];
        rooms.answer = {pick(8) != 0, pick(2) != 0, -2};
        // Answers left over from the previous step are dropped, so each step starts with eight
        // fresh ones, Yes about two times in three.
        host.answers.clear();
        for (int k = 0; k < 8; ++k)
            host.answers.push_back(pick(3) ? IDYES : IDNO);
    };

    int placed = 0, refused = 0;
    ModelImage before, after;
    const int steps = 4000;
    for (int step = 0; step < steps; ++step) {
        const int32_t s = pick(m.LastSession + 1);
        // Twenty equal shares: 0 to 7 move (0 to 2 as drags if the session is placed), 8 and 9
        // remove, 10 and 11 flags, 12 and 13 reassign, 14 paste, 15 split, 16 to 18 text, 19
        // search.
        const int op = pick(20);
        std::string what;
        answerRandomly();
        if (op < 8) {
            what = "move";
            // A drag takes the ring out first and puts it back when refused.
            int32_t from = -1;
            if (op < 3 && m.Sessions[static_cast<size_t>(s)].cell >= 0) {
                const int32_t f = RingStartMember(m, s);
                const Session& x = m.Sessions[static_cast<size_t>(f)];
                // Steps back from this piece's cell to the cell where the ring starts, which
                // PlaceRing needs later. With cell 14, ringOffset 1, piece 1 and a unit of 2 it
                // gives 10. It has to be read before the removal below, since x refers to the live
                // session.
                from = x.cell - (x.ringOffset + x.piece) * m.Unit();
                const int32_t g = PlacedGroup(m, x);
                editor.RemoveFromCell(m.Groups, g, FrameLayer(x), DayOf(m, x.cell), HalfSlotOf(m, x.cell), s);
            }
            editor.SelectSession(s);
            // Captured after the drag's removal and the selection, so a refused move is compared
            // with the timetable without the ring, and the ring is put back only after that
            // comparison.
            before.Capture(m);
            const int r = editor.PlaceCurrentSession(pick(days), randomSlot());
            if (r == kMoveRefused) {
                ++refused;
                // Only the check or the user refuse: a ring the check let
                // through always finds its place.
                EXPECT_TRUE(confirmation.lastImpossible || confirmation.answer == kMoveRefused)
                    << "move of " << s << " at step " << step;
                // The comma expression captures first and then compares; the extra parentheses
                // keep the macro from reading it as two arguments.
                ASSERT_TRUE((after.Capture(m), after == before)) << "refused move at step " << step;
                if (from >= 0) {
                    ASSERT_EQ(PlaceRing(m, s, from), 1) << "drag back at step " << step;
                    TakeWildcardTeachersOfRing(m, s);
                }
            } else {
                ++placed;
            }
        } else if (op < 10) {
            what = "remove";
            const ResourceTable& t = randomTable();
            // The cell may well be empty and the result is not looked at; the checks at the end of
            // the step judge the outcome.
            editor.RemoveFromCell(t, pick(t.Count), pick(t.Layers()), pick(days), pick(dayLen));
        } else if (op < 12) {
            what = "flags";
            const ResourceTable& t = randomTable();
            const int32_t i = pick(t.Count);
            const int layer = pick(2), day = pick(days), slot = pick(dayLen);
            switch (pick(5)) {
            case 0: ToggleFixedRing(m, t, i, layer, day, slot); break;
            case 1: ToggleMarkedRing(m, t, i, layer, day, slot); break;
            case 2: FixWholeTimetable(m, t, i, layer, day, slot); break;
            case 3: MarkWholeTimetable(m, t, i, layer, day, slot); break;
            default: FixAllSessions(m, t, i, layer, day, slot); break;
            }
        } else if (op < 14) {
            what = "reassign";
            const ReassignmentFields f = randomFields(s);
            if (pick(2))
                ApplyReassignment(m, editor.CurrentSessionNames, s, f);
            else
                ApplyPanelReassignment(m, editor.CurrentSessionNames, s, f);
        } else if (op < 15) {
            what = "paste with reassignment";
            const ReassignmentFields f = randomFields(s);
            before.Capture(m);
            // The target is a single cell number, day times day length plus half slot: day 2 with
            // 12 half slots and slot 4 gives 28.
            if (PlaceWithPendingReassignment(editor, s, f, pick(days) * dayLen + randomSlot()) == kMoveRefused) {
                ++refused;
                ASSERT_TRUE((after.Capture(m), after == before)) << "refused paste at step " << step;
            }
        } else if (op < 16) {
            what = "split";
            // Only a quarter of these steps split, about 50 in the whole run.
            if (pick(4) == 0)
                SplitSessionRing(m, s);
        } else if (op < 19) {
            what = "text";
            EmptyCellText(m.HeldCellText);
            m.HeldCellText.cell = 0;
            SetCellTextLine(m.HeldCellText, pick(5), pick(6) ? "Guardia" : "");
            // With no current session, the placing call below works on the held text. Text and
            // selection are set before the capture so that they belong to the state a refusal must
            // preserve.
            m.CurrentSession = -1;
            const ResourceTable& t = randomTable();
            before.Capture(m);
            if (editor.PlaceCurrentSession(pick(days), pick(dayLen), {&t, pick(t.Count)}) == kMoveRefused) {
                ++refused;
                ASSERT_TRUE((after.Capture(m), after == before)) << "refused text at step " << step;
            }
        } else {
            what = "search";
            editor.SelectSession(s);
            editor.FindSessionByNames(pick(m.LastSession + 1));
            editor.NextIdenticalSession(s);
            editor.PurgeCellTexts(m);
        }
        const std::string findings = OccupancyFindings(m);
        ASSERT_EQ(findings, "") << what << " at step " << step;
        // The given-groups counts are what a recount of the placed sessions
        // gives.
        std::vector<uint8_t> given;
        // The counts are copied before FillWildcardTeachers, which works on the model itself and
        // would overwrite the values under test.
        for (const SubjectTeacherRow& r : m.SubjectTeacherRows)
            given.insert(given.end(), std::begin(r.given), std::end(r.given));
        FillWildcardTeachers(m);
        std::vector<uint8_t> recount;
        for (const SubjectTeacherRow& r : m.SubjectTeacherRows)
            recount.insert(recount.end(), std::begin(r.given), std::end(r.given));
        ASSERT_EQ(given, recount) << what << " at step " << step;
    }
    // Guards against a run that proves little because nearly everything goes one way. About 1600
    // of the 4000 steps are moves, and more than 400 must be placed; refused moves, pastes and
    // texts together must exceed 200.
    EXPECT_GT(placed, steps / 10);
    EXPECT_GT(refused, steps / 20);
    // The recording host is declared after the model and is destroyed before it, so the model must
    // not keep pointing to it.
    m.host = &Host::Null();
}

} // namespace
