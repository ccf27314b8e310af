#pragma once

// The condition tree of the generation window, the reading of the window's
// settings into the run, and the presets of the generation wizard.
//
// The tree is data: ten condition nodes, each with its radio options. Nodes
// are identified by `ConditionNode`, never by their captions, so a translated
// tree keeps the user's choices. The user interface builds its widget from
// `ConditionTreeNodes()`, shows `GenerationControls::tree` and hands the
// user's checks back in the same struct.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "generation/condition_levels.h"

namespace zw {

struct Model;
struct GenerationRun;
class Host;
class WeightsTable;

enum class ConditionNode : int {
    Weighting = 0,          // "Ponderación"
    Alternation,            // "Alternancia"
    Contiguity,             // "Contigüidad"
    Preferences,            // "Preferencias"
    Prohibitions,           // "Prohibiciones"
    ShowChanges,            // "Mostrar Cambios"
    HeavySubjects,          // "Asig. con ponderación alta"
    HalfHourSessions,       // "Sesiones en mitad de una hora"
    BuildingChangeAtBreaks, // "Cambio de edificio solo en cortes"
    MinSessionsPerTeacher,  // "Mínimo de sesiones por profesor"
};
inline constexpr int kConditionNodeCount = 10;

// One radio option. An empty key leaves the caption untranslated.
struct ConditionOptionDef {
    std::string_view key;
    std::string_view caption;   // UTF-8 default
    int image;                  // image of the window's image list
};

struct ConditionNodeDef {
    ConditionNode id;
    std::string_view stableName;  // fixed identifier (saved trees, widget data)
    std::string_view key;         // caption key of the language file
    std::string_view caption;     // UTF-8 default: the Spanish name
    std::span<const ConditionOptionDef> options;
};

// The ten nodes in display order (index = int(ConditionNode)).
std::span<const ConditionNodeDef> ConditionTreeNodes();
const ConditionNodeDef& ConditionNodeOf(ConditionNode id);
// Windows-1252 captions through the language file.
std::string ConditionNodeCaption(Host& host, const ConditionNodeDef& node);
std::string ConditionOptionCaption(Host& host, const ConditionOptionDef& option);

// What a node of the tree widget shows: the checked option (-1 none) and the
// node's image and selected image (-1: leave as it is).
struct ConditionNodeState {
    int checked = -1;
    int image = -1;
    int selectedImage = -1;
};
using ConditionTreeState = std::array<ConditionNodeState, kConditionNodeCount>;

// The settings the generation window edits. Numbers are as the user typed
// them; reading them into the run clamps them and writes the clamped values
// back.
struct GenerationControls {
    int power = 2;                 // TrackBarPotencia, 1..6
    int maxMinutesPerSession = 0;  // EdTiempoMaxSesion
    int pauseSeconds = 10;         // EdTiempoParada
    int maxCombinations = 0;       // EdMaxCombi
    bool advanced = false;         // CBGenAvanzada
    ConditionTreeState tree{};

    int& Checked(ConditionNode n) { return tree[static_cast<size_t>(n)].checked; }
    int Checked(ConditionNode n) const { return tree[static_cast<size_t>(n)].checked; }
};

// The tree as the levels in force (and the model's half-hour switch) give it.
ConditionTreeState BuildConditionTree(const Model& m, const GenerationRun& run);
// The controls the generation window starts with: the run's settings and the
// tree built from them.
GenerationControls ControlsFromRun(const Model& m, const GenerationRun& run);

// Copies the controls into the run: power, levels (a node without a checked
// option keeps its levels), time limits, combinations, advanced mode, and the
// weights of the current row of `weights` (0 each when it is null or empty).
// Clamped values and forced choices are written back into `controls`.
// Returns true when "Mostrar Cambios" switched advanced mode on: the window
// then shows its advanced controls and the advanced tree.
bool ReadGenerationConditions(Model& m, GenerationRun& run, GenerationControls& controls,
                              const WeightsTable* weights);

// What the advanced check box does when its state changes: off clears
// "Mostrar Cambios", on reads the conditions; the tree is then rebuilt from
// the run.
void AdvancedGenerationToggled(Model& m, GenerationRun& run, GenerationControls& controls,
                               const WeightsTable* weights);

// ---- Presets of the generation wizard ----------------------------------------
enum class GenerationPreset { Test, Medium1, Medium2, High };  // RBPrueba, RBMedia1, RBMedia2, RBAlta

struct GenerationPresetDef {
    GenerationPreset id;
    bool resetsMainConditions;   // option 0 of the five main conditions
    int maxMinutesPerSession;
    int pauseSeconds;
    int maxCombinations;         // -1: unchanged
    int power;
    bool advanced;
    GenerationWeights weights;
    std::string_view description;  // UTF-8
};
std::span<const GenerationPresetDef> GenerationPresets();
const GenerationPresetDef& GenerationPresetOf(GenerationPreset id);

// Sets the controls (and, through the advanced box, the run) from a preset
// and makes the row of its weights current in `weights`, adding the row when
// the table has none. `showChanges` is the wizard's "Mostrar cambios" box.
// Returns false when the weights row could not be stored.
bool ApplyGenerationPreset(Model& m, GenerationRun& run, GenerationControls& controls,
                           WeightsTable& weights, GenerationPreset preset, bool showChanges);

} // namespace zw
