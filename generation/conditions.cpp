/*
 * Translates between the condition tree of the generation controls and the levels, limits and
 * weights a run works with. BuildConditionTree and ControlsFromRun go from run to controls;
 * ReadGenerationConditions goes back and may correct the controls on the way. Options are handled
 * by position, so the option tables, the level arrays and the pair lists must keep the same order.
 * The options a preset checks reach the run's levels at the next ReadGenerationConditions.
 */
#include "generation/conditions.h"

#include <algorithm>

#include "generation/run_state.h"
#include "generation/weights_table.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/codepage.h"

namespace zw {

namespace {

constexpr ConditionOptionDef kNoSi[] = {
    {"SNo", "No", 0},
    {"SSi", "Si", 1},
};
constexpr ConditionOptionDef kNoSiObl[] = {
    {"SNo", "No", 0},
    {"SSi", "Si", 1},
    {"SObl", "Obligatoria", 2},
};
// The alternation options keep their own captions in every language.
constexpr ConditionOptionDef kAlternation[] = {
    {"", "No", 0},
    {"", "Si", 1},
    {"", "Obligatoria", 2},
    {"", "Absoluta", 7},
};
// In step with kHeavyCodes. The figures 3 to 6 are the 3 + k that BuildConditionTree sets for this
// node.
constexpr ConditionOptionDef kHeavySubjects[] = {
    {"", "??", 3},
    {"SPrincipio", "Principio", 4},
    {"SFinal", "Final", 5},
    {"SAlternas", "Alternas", 6},
};

// Entries must stand in the order of the ConditionNode values, because Index turns a node straight
// into a position here and in the tree state.
constexpr ConditionNodeDef kNodes[kConditionNodeCount] = {
    {ConditionNode::Weighting, "weighting", "SGenParPonder", "Ponderación", kNoSiObl},
    {ConditionNode::Alternation, "alternation", "SGenParAltern", "Alternancia", kAlternation},
    {ConditionNode::Contiguity, "contiguity", "SGenParContig", "Contigüidad", kNoSiObl},
    {ConditionNode::Preferences, "preferences", "SGenParPrefer", "Preferencias", kNoSiObl},
    {ConditionNode::Prohibitions, "prohibitions", "SGenParProhib", "Prohibiciones", kNoSi},
    {ConditionNode::ShowChanges, "show-changes", "SGenParMostrCamb", "Mostrar Cambios", kNoSi},
    {ConditionNode::HeavySubjects, "heavy-subjects", "SGenParAsigPondeAlta", "Asig. con ponderación alta",
     kHeavySubjects},
    {ConditionNode::HalfHourSessions, "half-hour-sessions", "SGenParSesionMitadHora",
     "Sesiones en mitad de una hora", kNoSi},
    {ConditionNode::BuildingChangeAtBreaks, "building-change-at-breaks", "SGenParCambioEdifCortes",
     "Cambio de edificio solo en cortes", kNoSi},
    {ConditionNode::MinSessionsPerTeacher, "min-sessions-per-teacher", "SGenMinSesProf",
     "Mínimo de sesiones por profesor", kNoSi},
};

// The weights follow the fields of GenerationWeights, weighting before alternation, while the
// descriptions give alternation first: {100, 80, 50, 50, 100} is described as (100,80,50,100,50).
// The first entry is also the fallback of GenerationPresetOf for an id not in the table.
constexpr GenerationPresetDef kPresets[] = {
    {GenerationPreset::Test, true, 1, 0, -1, 2, false, {100, 0, 0, 0, 0}, "Mínimo de huecos (100,0,0,0,0)"},
    {GenerationPreset::Medium1, false, 1, 0, 0, 3, true, {100, 100, 0, 0, 0},
     "Mínimo de huecos y prohibiciones (100,100,0,0,0)"},
    {GenerationPreset::Medium2, false, 0, 0, 0, 4, true, {100, 80, 50, 50, 100},
     "Mínimo de huecos intentando respetar las prohibiciones y teniendo en cuenta las preferencias con "
     "alternancia y ponderación (100,80,50,100,50)"},
    // Same form as the previous description, with this preset's weights in
    // column order (HUECOS, PROHIB, PREFER, ALTER, PONDER).
    {GenerationPreset::High, false, 0, 0, 0, 6, true, {100, 100, 25, 25, 100},
     "Mínimo de huecos intentando respetar las prohibiciones y teniendo en cuenta las preferencias con "
     "alternancia y ponderación (100,100,25,100,25)"},
};

size_t Index(ConditionNode n) { return static_cast<size_t>(n); }

int OptionCount(ConditionNode n) { return static_cast<int>(kNodes[Index(n)].options.size()); }

// The checked option of a node, -1 when none or out of range.
int CheckedOption(const GenerationControls& c, ConditionNode n)
{
    const int k = c.Checked(n);
    return k >= 0 && k < OptionCount(n) ? k : -1;
}

ConditionNodeState Checked(ConditionNode n, int child, int image, int selectedImage)
{
    if (child < 0 || child >= OptionCount(n))
        return {};
    return {child, image, selectedImage};
}

ConditionNodeState Switch(ConditionNode n, int value)
{
    return Checked(n, value, value, -1);
}

// The checked option for a pair of (high, low) levels out of `pairs`.
int OptionOfPair(int high, int low, std::initializer_list<std::pair<int, int>> pairs)
{
    // Counts the pairs passed, so the list must follow the order of the options: with {0, 0}, {2,
    // 0}, {2, 2}, levels (2, 2) give 2 and (2, 1) gives -1.
    int k = 0;
    for (const auto& [h, l] : pairs) {
        if (h == high && l == low)
            return k;
        ++k;
    }
    return -1;
}

// Position k is option k of kHeavySubjects in both directions: 'F' shows option 2, and option 2
// stores 'F'.
constexpr char kHeavyCodes[] = {'?', 'P', 'F', 'A'};

} // namespace

std::span<const ConditionNodeDef> ConditionTreeNodes() { return kNodes; }

const ConditionNodeDef& ConditionNodeOf(ConditionNode id) { return kNodes[Index(id)]; }

std::string ConditionNodeCaption(Host& host, const ConditionNodeDef& node)
{
    return host.Translate(node.key, node.caption);
}

std::string ConditionOptionCaption(Host& host, const ConditionOptionDef& option)
{
    if (option.key.empty())
        return Utf8ToCp1252(option.caption);
    return host.Translate(option.key, option.caption);
}

ConditionTreeState BuildConditionTree(const Model& m, const GenerationRun& run)
{
    const ConditionLevels& l = run.Levels;
    ConditionTreeState t{};

    // Undoes the split made in ReadGenerationConditions: (0, 0) sums to option 0, (1, 0) to 1 and
    // (1, 1) to 2. Preferences work the same way.
    const int weighting = l.weightingHigh + l.weightingLow;
    t[Index(ConditionNode::Weighting)] = Checked(ConditionNode::Weighting, weighting, weighting, weighting);

    // A pair outside the list is shown as option 0, whereas an unknown contiguity pair leaves that
    // node in its default state.
    int alternation = OptionOfPair(l.alternationHigh, l.alternationLow, {{0, 0}, {2, 0}, {2, 2}, {3, 3}});
    if (alternation < 0)
        alternation = 0;
    // The selected image follows the sum of the levels, not the option: options 0 to 3 give 0, 2,
    // 4 and 6.
    t[Index(ConditionNode::Alternation)] = Checked(ConditionNode::Alternation, alternation, alternation,
                                                   l.alternationHigh + l.alternationLow);

    // (2, 1) is what "Si" gives in the move modes: show it as "Si".
    int contiguity = OptionOfPair(l.contiguityHigh, l.contiguityLow, {{0, 0}, {2, 0}, {2, 2}});
    if (l.contiguityHigh == 2 && l.contiguityLow == 1)
        contiguity = 1;
    t[Index(ConditionNode::Contiguity)] = Checked(ConditionNode::Contiguity, contiguity, contiguity, contiguity);

    const int preferences = l.preferencesHigh + l.preferencesLow;
    t[Index(ConditionNode::Preferences)] =
        Checked(ConditionNode::Preferences, preferences, preferences, preferences);

    t[Index(ConditionNode::Prohibitions)] = Switch(ConditionNode::Prohibitions, l.prohibitions);
    t[Index(ConditionNode::ShowChanges)] = Switch(ConditionNode::ShowChanges, l.showChanges);

    const char* heavy = std::find(std::begin(kHeavyCodes), std::end(kHeavyCodes), l.heavySubjects);
    if (heavy != std::end(kHeavyCodes)) {
        const int k = static_cast<int>(heavy - std::begin(kHeavyCodes));
        t[Index(ConditionNode::HeavySubjects)] = Checked(ConditionNode::HeavySubjects, k, 3 + k, 3 + k);
    }

    t[Index(ConditionNode::HalfHourSessions)] = Switch(ConditionNode::HalfHourSessions, m.SesionesMitadHora);
    t[Index(ConditionNode::BuildingChangeAtBreaks)] =
        Switch(ConditionNode::BuildingChangeAtBreaks, l.buildingChangeAtBreaks);
    t[Index(ConditionNode::MinSessionsPerTeacher)] =
        Switch(ConditionNode::MinSessionsPerTeacher, l.minSessionsPerTeacher);
    return t;
}

GenerationControls ControlsFromRun(const Model& m, const GenerationRun& run)
{
    GenerationControls c;
    c.power = run.SearchPower;
    c.maxMinutesPerSession = run.MaxMinutesPerSession;
    c.pauseSeconds = run.PauseSeconds;
    c.maxCombinations = run.MaxCombinations;
    c.advanced = run.AdvancedGeneration != 0;
    c.tree = BuildConditionTree(m, run);
    return c;
}

// A node with no valid option checked keeps its former level, which is why each block tests k
// first. Minutes and combinations out of range are corrected in the controls too; power and pause
// are bounded only in the run. Returns true only when showing changes forced the advanced
// generation on, which is also the one case where the tree is rebuilt here.
bool ReadGenerationConditions(Model& m, GenerationRun& run, GenerationControls& c, const WeightsTable* weights)
{
    ConditionLevels& l = run.Levels;

    run.SearchPower = run.ReviewPass != 0 ? 1 : static_cast<uint8_t>(std::clamp(c.power, 1, 6));

    int k = CheckedOption(c, ConditionNode::Weighting);
    if (k >= 0) {
        l.weightingHigh = k == 0 ? 0 : 1;
        l.weightingLow = k == 2 ? 1 : 0;
    }

    k = CheckedOption(c, ConditionNode::Alternation);
    if (k >= 0) {
        // Indexed by option, so both arrays must match kAlternation: option 1 starts from level 2
        // and may relax to 0, option 2 stays at 2 and option 3 at 3.
        static constexpr int8_t kHigh[] = {0, 2, 2, 3};
        static constexpr int8_t kLow[] = {0, 0, 2, 3};
        l.alternationHigh = kHigh[k];
        l.alternationLow = kLow[k];
    }

    k = CheckedOption(c, ConditionNode::Contiguity);
    // Review pass 2 fixes the pair at (2, 1) and ignores the checked option.
    if (run.ReviewPass == 2) {
        l.contiguityHigh = 2;
        l.contiguityLow = 1;
    } else if (k >= 0) {
        // When the mode's text contains "Mover", option 1 relaxes only down to 1 instead of 0;
        // options 0 and 2 give the same levels in every mode.
        const bool moving = run.GenerationMode.find("Mover") != std::string::npos;
        static constexpr int8_t kHigh[] = {0, 2, 2};
        static constexpr int8_t kLow[] = {0, 0, 2};
        l.contiguityHigh = kHigh[k];
        l.contiguityLow = (k == 1 && moving) ? 1 : kLow[k];
    }

    k = CheckedOption(c, ConditionNode::Preferences);
    if (k >= 0) {
        l.preferencesHigh = k == 0 ? 0 : 1;
        l.preferencesLow = k == 2 ? 1 : 0;
    }

    if ((k = CheckedOption(c, ConditionNode::Prohibitions)) >= 0)
        l.prohibitions = static_cast<int8_t>(k);
    if ((k = CheckedOption(c, ConditionNode::ShowChanges)) >= 0)
        l.showChanges = static_cast<int8_t>(k);
    if ((k = CheckedOption(c, ConditionNode::HeavySubjects)) >= 0)
        l.heavySubjects = kHeavyCodes[k];
    if ((k = CheckedOption(c, ConditionNode::HalfHourSessions)) >= 0)
        m.SesionesMitadHora = k;
    // Without MediasHoras the switch is forced off after it was read, in the model and in the
    // controls, so that the two agree.
    if (!m.MediasHoras) {
        m.SesionesMitadHora = 0;
        c.Checked(ConditionNode::HalfHourSessions) = 0;
    }
    if ((k = CheckedOption(c, ConditionNode::BuildingChangeAtBreaks)) >= 0)
        l.buildingChangeAtBreaks = static_cast<int8_t>(k);
    if ((k = CheckedOption(c, ConditionNode::MinSessionsPerTeacher)) >= 0)
        l.minSessionsPerTeacher = static_cast<int8_t>(k);

    c.maxMinutesPerSession = std::clamp(c.maxMinutesPerSession, 0, 59);
    run.MaxMinutesPerSession = c.maxMinutesPerSession;
    // Zero, negative and too large counts all mean the full table: 0 and 250 become 200, 40 stays.
    // The cap keeps the count within records 0 to 199, ahead of the move log at record 200.
    if (c.maxCombinations <= 0 || c.maxCombinations > kMaxCombinationsStored)
        c.maxCombinations = kMaxCombinationsStored;
    run.MaxCombinations = c.maxCombinations;
    run.PauseSeconds = std::max(c.pauseSeconds, 0);

    bool switchedOn = false;
    // Decided on the level, not on the option just read, so a showChanges kept from before also
    // switches the advanced generation on.
    if (l.showChanges == 1 && !c.advanced) {
        c.advanced = true;
        switchedOn = true;
    }
    run.AdvancedGeneration = c.advanced ? 1 : 0;
    run.Weights = ReadCurrentWeights(weights);
    if (switchedOn)
        c.tree = BuildConditionTree(m, run);
    return switchedOn;
}

void AdvancedGenerationToggled(Model& m, GenerationRun& run, GenerationControls& c, const WeightsTable* weights)
{
    // With the level cleared and the tree rebuilt from it, the next ReadGenerationConditions does
    // not switch the advanced generation straight back on.
    if (!c.advanced)
        run.Levels.showChanges = 0;
    else
        ReadGenerationConditions(m, run, c, weights);
    c.tree = BuildConditionTree(m, run);
}

std::span<const GenerationPresetDef> GenerationPresets() { return kPresets; }

const GenerationPresetDef& GenerationPresetOf(GenerationPreset id)
{
    for (const GenerationPresetDef& p : kPresets) {
        if (p.id == id)
            return p;
    }
    return kPresets[0];
}

bool ApplyGenerationPreset(Model& m, GenerationRun& run, GenerationControls& c, WeightsTable& weights,
                           GenerationPreset preset, bool showChanges)
{
    const GenerationPresetDef& p = GenerationPresetOf(preset);

    // Has to come before the options are set below: the toggle rebuilds the whole tree and would
    // overwrite them.
    if (c.advanced != p.advanced) {
        c.advanced = p.advanced;
        AdvancedGenerationToggled(m, run, c, &weights);
    }

    // With showChanges true, a preset without the advanced generation still gets it at the next
    // ReadGenerationConditions, which finds level 1 and switches it on.
    c.Checked(ConditionNode::ShowChanges) = showChanges ? 1 : 0;
    c.Checked(ConditionNode::HeavySubjects) = 0;
    c.Checked(ConditionNode::HalfHourSessions) = 0;
    c.Checked(ConditionNode::BuildingChangeAtBreaks) = 0;
    c.Checked(ConditionNode::MinSessionsPerTeacher) = 1;

    if (p.resetsMainConditions) {
        for (ConditionNode n : {ConditionNode::Weighting, ConditionNode::Alternation, ConditionNode::Contiguity,
                                ConditionNode::Preferences, ConditionNode::Prohibitions})
            c.Checked(n) = 0;
    }
    c.maxMinutesPerSession = p.maxMinutesPerSession;
    c.pauseSeconds = p.pauseSeconds;
    // A negative count leaves the control alone; a 0 is copied and becomes 200 when the controls
    // are next read.
    if (p.maxCombinations >= 0)
        c.maxCombinations = p.maxCombinations;
    c.power = p.power;

    // The controls are already changed at this point, so a false result speaks only of the
    // weights.
    return SelectOrAddWeights(weights, p.weights, Utf8ToCp1252(p.description)) >= 0;
}

} // namespace zw
