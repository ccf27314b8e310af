/*
 * Checks the way the generation conditions travel between a run and the controls of its dialog.
 * ControlsFromRun and BuildConditionTree turn the stored levels into ticked options;
 * ReadGenerationConditions goes the other way, correcting values out of range and taking the
 * weights from the current row of a table when it is given one. Presets write to the controls and
 * position that table, so their weights reach the run only at the next reading. The tests
 * therefore set the run first, build the controls, edit them, and read last.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "generation/conditions.h"
#include "generation/run_state.h"
#include "generation/weights_table.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/codepage.h"

using namespace zw;

namespace {

// A language whose captions differ from the Spanish names.
class EnglishHost : public Host {
public:
    // Translates just two keys and leaves the rest to the base class, so a test can tell captions
    // that go through translation from those that keep their own text.
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        if (key == "SGenParContig")
            return "Contiguity";
        if (key == "SSi")
            return "Yes";
        return Host::Translate(key, utf8Default);
    }
};

// The controls are built from the other two members, so they have to stay declared after them.
struct ConditionsTest : ::testing::Test {
    Model m;
    GenerationRun run;
    GenerationControls controls = ControlsFromRun(m, run);
};

} // namespace

// A node's id is also its position, and other tests here rely on it when they index the built tree
// by the id. Reordering the nodes without their ids would make them read the wrong one.
TEST_F(ConditionsTest, TreeHasTenNodesWithFixedIdsInOrder)
{
    const auto nodes = ConditionTreeNodes();
    ASSERT_EQ(nodes.size(), 10u);
    std::set<std::string_view> names;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(nodes[i].id), i);
        names.insert(nodes[i].stableName);
    }
    // The set drops duplicates, so ten names left means that no two nodes share a stable name.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(ConditionNodeOf(ConditionNode::Alternation).options.size(), 4u);
    EXPECT_EQ(ConditionNodeOf(ConditionNode::Alternation).options[3].image, 7);
    EXPECT_EQ(ConditionNodeOf(ConditionNode::HeavySubjects).options[0].image, 3);
}

TEST_F(ConditionsTest, TranslatedCaptionsKeepTheChoicesOfTheUser)
{
    EnglishHost host;
    EXPECT_EQ(ConditionNodeCaption(host, ConditionNodeOf(ConditionNode::Contiguity)), "Contiguity");
    EXPECT_EQ(ConditionOptionCaption(host, ConditionNodeOf(ConditionNode::Contiguity).options[1]), "Yes");
    // The alternation options and "??" keep their own captions.
    EXPECT_EQ(ConditionOptionCaption(host, ConditionNodeOf(ConditionNode::Alternation).options[1]), "Si");
    EXPECT_EQ(ConditionOptionCaption(host, ConditionNodeOf(ConditionNode::HeavySubjects).options[0]), "??");
    EXPECT_EQ(ConditionNodeCaption(host, ConditionNodeOf(ConditionNode::Weighting)),
              Utf8ToCp1252("Ponderación"));

    // Whatever the captions, the reading finds the node by its id.
    controls.Checked(ConditionNode::Contiguity) = 2;
    // Without a weights table the conditions are still read, which keeps tests of the levels free
    // of weights.
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(run.Levels.contiguityHigh, 2);
    EXPECT_EQ(run.Levels.contiguityLow, 2);
}

// Each option becomes a pair of levels, high and low. The mode and the review pass can change the
// pair: "Si" in contiguity gives (2,0) when placing but (2,1) in the move modes, and the second
// review pass gives (2,1) even with option 0 ticked.
TEST_F(ConditionsTest, ReadingMapsOptionsToLevels)
{
    struct Case {
        ConditionNode node;
        int option;
        const char* mode;
        int reviewPass;
        int high, low;
    };
    const Case cases[] = {
        {ConditionNode::Weighting, 0, kModePlaceAll, 0, 0, 0},
        {ConditionNode::Weighting, 1, kModePlaceAll, 0, 1, 0},
        {ConditionNode::Weighting, 2, kModePlaceAll, 0, 1, 1},
        {ConditionNode::Alternation, 1, kModePlaceAll, 0, 2, 0},
        {ConditionNode::Alternation, 2, kModePlaceAll, 0, 2, 2},
        {ConditionNode::Alternation, 3, kModePlaceAll, 0, 3, 3},
        {ConditionNode::Contiguity, 1, kModePlaceAll, 0, 2, 0},
        {ConditionNode::Contiguity, 1, kModeMoveMarked, 0, 2, 1},
        {ConditionNode::Contiguity, 1, kModeMoveEdited, 0, 2, 1},
        {ConditionNode::Contiguity, 2, kModeMoveMarked, 0, 2, 2},
        {ConditionNode::Contiguity, 0, kModePlaceAll, 2, 2, 1},   // second review pass
        {ConditionNode::Preferences, 2, kModePlaceAll, 0, 1, 1},
        {ConditionNode::Preferences, 1, kModePlaceAll, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A new run for each case, so levels left by the previous one cannot pass for the result
        // of this one.
        GenerationRun r;
        r.GenerationMode = c.mode;
        r.ReviewPass = c.reviewPass;
        GenerationControls ctl = ControlsFromRun(m, r);
        ctl.Checked(c.node) = c.option;
        ReadGenerationConditions(m, r, ctl, nullptr);
        const ConditionLevels& l = r.Levels;
        // Picks the two levels that belong to the node of the case; any node not named here falls
        // through to the preferences, so a case for a new node needs a branch of its own.
        const auto [high, low] = c.node == ConditionNode::Weighting     ? std::pair{l.weightingHigh, l.weightingLow}
                                 : c.node == ConditionNode::Alternation ? std::pair{l.alternationHigh, l.alternationLow}
                                 : c.node == ConditionNode::Contiguity  ? std::pair{l.contiguityHigh, l.contiguityLow}
                                                                        : std::pair{l.preferencesHigh, l.preferencesLow};
        EXPECT_EQ(high, c.high) << static_cast<int>(c.node) << " option " << c.option << " " << c.mode;
        EXPECT_EQ(low, c.low) << static_cast<int>(c.node) << " option " << c.option << " " << c.mode;
    }
}

TEST_F(ConditionsTest, NodeWithoutCheckedOptionKeepsItsLevels)
{
    run.Levels.alternationHigh = 3;
    run.Levels.alternationLow = 3;
    run.Levels.heavySubjects = 'F';
    // Two ways of having no valid choice, none ticked (-1) and an index past the options. Both
    // must leave the stored levels alone instead of resetting them.
    controls.Checked(ConditionNode::Alternation) = -1;
    controls.Checked(ConditionNode::HeavySubjects) = 7;   // no such option
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(run.Levels.alternationHigh, 3);
    EXPECT_EQ(run.Levels.alternationLow, 3);
    EXPECT_EQ(run.Levels.heavySubjects, 'F');

    // A valid index on the same node shows that the level was kept because of the bad index, and
    // not because the node is ignored.
    controls.Checked(ConditionNode::HeavySubjects) = 3;
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(run.Levels.heavySubjects, 'A');
}

// The reverse of the reading: from a pair of levels back to the option that is ticked. Pairs that
// no option produces need an answer too, and it differs by node: (0,2) ticks nothing in
// contiguity, while (3,0) shows the first option in alternation.
TEST_F(ConditionsTest, BuildingShowsTheLevelsInForce)
{
    struct Case { int8_t high, low; int checked; };
    // Contiguity: (2,1), left by a move run with "Si", shows "Si".
    const Case contiguity[] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 2}, {2, 1, 1}, {0, 2, -1}};
    for (const Case& c : contiguity) {
        run.Levels.contiguityHigh = c.high;
        run.Levels.contiguityLow = c.low;
        // The levels are int8_t, which a stream prints as characters; the casts in the message
        // make them readable numbers.
        EXPECT_EQ(BuildConditionTree(m, run)[static_cast<size_t>(ConditionNode::Contiguity)].checked, c.checked)
            << int(c.high) << "," << int(c.low);
    }
    const Case alternation[] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 2}, {3, 3, 3}, {3, 0, 0}};
    for (const Case& c : alternation) {
        run.Levels.alternationHigh = c.high;
        run.Levels.alternationLow = c.low;
        const ConditionNodeState s = BuildConditionTree(m, run)[static_cast<size_t>(ConditionNode::Alternation)];
        EXPECT_EQ(s.checked, c.checked);
        EXPECT_EQ(s.image, c.checked);
        // The selected image is the sum of the levels and not the option's index: (2,0) gives 2
        // while option 1 is ticked, and (3,3) gives 6.
        EXPECT_EQ(s.selectedImage, c.high + c.low);
    }
    run.Levels.heavySubjects = 'P';
    const ConditionNodeState heavy = BuildConditionTree(m, run)[static_cast<size_t>(ConditionNode::HeavySubjects)];
    EXPECT_EQ(heavy.checked, 1);
    EXPECT_EQ(heavy.image, 4);

    // A move run with "Si" reads (2,1); the tree rebuilt from it reads the
    // same again, and a place run then reads (2,0).
    run.GenerationMode = kModeMoveUnconditioned;
    controls.Checked(ConditionNode::Contiguity) = 1;
    ReadGenerationConditions(m, run, controls, nullptr);
    // Rebuilding has to recognise (2,1) as "Si". If it did not, opening the dialog again after a
    // move run would lose the choice, and the next reading would keep or change the levels
    // wrongly.
    controls = ControlsFromRun(m, run);
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(run.Levels.contiguityLow, 1);
    run.GenerationMode = kModePlaceUnplaced;
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(run.Levels.contiguityLow, 0);
}

// Minutes stay within 0 to 59 and the power within 1 to 6, so 75 becomes 59 and 9 becomes 6. A
// combinations value of 0 is read as 200, the same as the upper limit that 250 is cut to. The
// pause only has its negative values raised to 0: 70 passes unchanged.
TEST_F(ConditionsTest, EditsAreClampedAndWrittenBack)
{
    struct Case { int minutes, combinations, pause, power, reviewPass; int expMinutes, expCombinations, expPause, expPower; };
    const Case cases[] = {
        {75, 0, 10, 3, 0, 59, 200, 10, 3},
        {-4, 250, -1, 9, 0, 0, 200, 0, 6},
        {20, 5, 70, 0, 0, 20, 5, 70, 1},
        {1, 200, 3, 5, 1, 1, 200, 3, 1},   // review pass: power 1
    };
    for (const Case& c : cases) {
        GenerationRun r;
        r.ReviewPass = c.reviewPass;
        GenerationControls ctl = ControlsFromRun(m, r);
        // The edits come after the controls are built from the run, since building them would
        // overwrite whatever had been typed.
        ctl.maxMinutesPerSession = c.minutes;
        ctl.maxCombinations = c.combinations;
        ctl.pauseSeconds = c.pause;
        ctl.power = c.power;
        ReadGenerationConditions(m, r, ctl, nullptr);
        EXPECT_EQ(r.MaxMinutesPerSession, c.expMinutes);
        // The corrected value also goes back to the control, so that the dialog shows what the run
        // will use.
        EXPECT_EQ(ctl.maxMinutesPerSession, c.expMinutes);
        EXPECT_EQ(r.MaxCombinations, c.expCombinations);
        EXPECT_EQ(ctl.maxCombinations, c.expCombinations);
        EXPECT_EQ(r.PauseSeconds, c.expPause);
        EXPECT_EQ(r.SearchPower, c.expPower);
    }
}

// The option depends on MediasHoras. While that is off, a reading clears both the model's setting
// and the tick, which is why the second half has to tick it again before reading.
TEST_F(ConditionsTest, HalfHourSessionsForcedOffWithoutHalfPeriods)
{
    m.SesionesMitadHora = 1;
    controls.Checked(ConditionNode::HalfHourSessions) = 1;
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(m.SesionesMitadHora, 0);
    EXPECT_EQ(controls.Checked(ConditionNode::HalfHourSessions), 0);

    m.MediasHoras = 1;
    controls.Checked(ConditionNode::HalfHourSessions) = 1;
    ReadGenerationConditions(m, run, controls, nullptr);
    EXPECT_EQ(m.SesionesMitadHora, 1);
}

TEST_F(ConditionsTest, ShowChangesSwitchesAdvancedModeOn)
{
    MemoryWeightsTable weights({RowOfWeights({7, 8, 9, 10, 11}, "x")});
    controls.Checked(ConditionNode::ShowChanges) = 1;
    // The result says whether this reading switched advanced mode on. It is true once, and false
    // for the same controls afterwards because the mode is already on.
    EXPECT_TRUE(ReadGenerationConditions(m, run, controls, &weights));
    EXPECT_TRUE(controls.advanced);
    EXPECT_EQ(run.AdvancedGeneration, 1);
    EXPECT_EQ(run.Weights, (GenerationWeights{7, 8, 9, 10, 11}));
    EXPECT_FALSE(ReadGenerationConditions(m, run, controls, &weights));

    // Switching advanced mode off clears "Mostrar Cambios" in the run and tree.
    controls.advanced = false;
    // The handler works from the new state of the advanced control, so that is changed first, as a
    // click on it would.
    AdvancedGenerationToggled(m, run, controls, &weights);
    EXPECT_EQ(run.Levels.showChanges, 0);
    EXPECT_EQ(controls.Checked(ConditionNode::ShowChanges), 0);
}

// With a table but no rows the weights become zero, instead of keeping what the run had.
TEST_F(ConditionsTest, WeightsOfAnEmptyTableAreZero)
{
    MemoryWeightsTable empty;
    ReadGenerationConditions(m, run, controls, &empty);
    EXPECT_EQ(run.Weights, (GenerationWeights{0, 0, 0, 0, 0}));
}

TEST_F(ConditionsTest, PresetMedium2AddsItsRowOnceAndTheDialogOpensOnIt)
{
    MemoryWeightsTable weights;
    ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, weights, GenerationPreset::Medium2, false));
    ASSERT_EQ(weights.RowCount(), 1);
    const WeightsRow row = weights.Row(0);
    EXPECT_EQ(row.ALTER, 100);
    EXPECT_EQ(row.PONDER, 50);
    EXPECT_EQ(row.HUECOS, 100);
    EXPECT_EQ(row.PROHIB, 80);
    EXPECT_EQ(row.PREFER, 50);
    // The text lists the weights in another order than the struct: it ends in 100,50 where the
    // GenerationWeights below ends in 50,100. Numbers must not be copied from one to the other as
    // they stand.
    EXPECT_NE(row.DESCRIP.find("(100,80,50,100,50)"), std::string::npos);
    EXPECT_TRUE(controls.advanced);
    EXPECT_EQ(controls.power, 4);
    EXPECT_EQ(controls.maxCombinations, 0);
    EXPECT_EQ(controls.Checked(ConditionNode::MinSessionsPerTeacher), 1);
    EXPECT_EQ(controls.Checked(ConditionNode::ShowChanges), 0);

    weights.Append(RowOfWeights({1, 2, 3, 4, 5}, "other"));
    // The second time the preset finds its row by the weights and goes back to it. The two rows
    // counted are the first preset row and the one appended here.
    ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, weights, GenerationPreset::Medium2, false));
    EXPECT_EQ(weights.RowCount(), 2);
    EXPECT_EQ(weights.CurrentIndex(), 0);

    // The first reading takes the preset's weights; the weights dialog opens
    // on the same row.
    ReadGenerationConditions(m, run, controls, &weights);
    EXPECT_EQ(run.Weights, (GenerationWeights{100, 80, 50, 50, 100}));
    // Leaves the preset's row on purpose, so that finding index 0 again requires a search and is
    // not just the position already held.
    weights.MoveTo(1);
    EXPECT_EQ(PositionOnWeights(weights, run.Weights), 0);
    EXPECT_EQ(PositionOnWeights(weights, GenerationWeights{9, 9, 9, 9, 9}), 0);   // none: first row
}

// Starts from an advanced run with conditions ticked, so that each value the preset resets is seen
// to change. The limit of 30 combinations is the exception: this preset leaves it as the user set
// it.
TEST_F(ConditionsTest, PresetTestResetsTheMainConditions)
{
    MemoryWeightsTable weights(DefaultWeightsRows());
    run.AdvancedGeneration = 1;
    controls = ControlsFromRun(m, run);
    controls.maxCombinations = 30;
    for (ConditionNode n : {ConditionNode::Weighting, ConditionNode::Preferences, ConditionNode::Prohibitions})
        controls.Checked(n) = 1;
    const int rows = weights.RowCount();
    // The last argument decides the tick of "Mostrar cambios": true here ticks it, false in the
    // other preset's test leaves it clear.
    ASSERT_TRUE(ApplyGenerationPreset(m, run, controls, weights, GenerationPreset::Test, true));
    EXPECT_EQ(weights.RowCount(), rows);   // the shipped rows hold the preset
    EXPECT_FALSE(controls.advanced);
    EXPECT_EQ(controls.maxCombinations, 30);
    EXPECT_EQ(controls.maxMinutesPerSession, 1);
    EXPECT_EQ(controls.power, 2);
    for (ConditionNode n : {ConditionNode::Weighting, ConditionNode::Alternation, ConditionNode::Contiguity,
                            ConditionNode::Preferences, ConditionNode::Prohibitions})
        EXPECT_EQ(controls.Checked(n), 0);
    EXPECT_EQ(controls.Checked(ConditionNode::ShowChanges), 1);
    EXPECT_EQ(WeightsOfRow(weights.Row(weights.CurrentIndex())), (GenerationWeights{100, 0, 0, 0, 0}));

    // "Mostrar cambios" of the wizard turns advanced mode on at the first reading.
    EXPECT_TRUE(ReadGenerationConditions(m, run, controls, &weights));
    EXPECT_EQ(run.Levels.prohibitions, 0);
}

// The first row has to match a default-constructed GenerationWeights, and each preset has to be
// found further down. A preset whose weights equalled the default would be found at row 0 and fail
// the test.
TEST_F(ConditionsTest, DefaultRowsHoldTheSettingsDefaultAndEveryPreset)
{
    MemoryWeightsTable weights(DefaultWeightsRows());
    EXPECT_EQ(FindWeightsRow(weights, GenerationWeights{}), 0);
    for (const GenerationPresetDef& p : GenerationPresets())
        EXPECT_GE(FindWeightsRow(weights, p.weights), 1);
    for (int i = 0; i < weights.RowCount(); ++i)
        EXPECT_LE(weights.Row(i).DESCRIP.size(), 200u);
}
