#pragma once

// What the generation wizard's first page offers, without its widgets: the
// sessions placed, unplaced and marked, which options are enabled and the
// captions that carry a count or a session, and the mode each option starts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zw {

struct Model;

enum class WizardOption : int {
    PlaceAll = 0,       // RBPonerTodas
    PlaceUnplaced,      // RBPonerNoColocadas
    PlaceEdited,        // RBPonerEditada
    PlaceCurrent,       // RBPonerActual
    MoveUnconditioned,  // RBMoverNoCondic
    MoveMarked,         // RBMoverMarcadas
    MoveEdited,         // RBMoverEditada
    MoveCurrent,        // RBMoverActual
};
inline constexpr int kWizardOptionCount = 8;

struct WizardOptionDef {
    WizardOption id;
    std::string_view name;      // objectName
    std::string_view caption;   // UTF-8 design caption
    std::string_view mode;      // mode started on page 3
    bool takesEditedSession;    // StoredSession := EditedSession first
};
const std::array<WizardOptionDef, kWizardOptionCount>& WizardOptions();

struct WizardCounts {
    int placed = 0, unplaced = 0, marked = 0;
};
WizardCounts CountWizardSessions(const Model& m);

// Page 1 as the model gives it: per option whether it is enabled and the
// caption it shows (Windows-1252; empty: keep the translated caption), and
// whether the wizard goes straight to page 2 with "Poner todas" chosen (no
// session placed).
struct WizardPage1 {
    std::array<bool, kWizardOptionCount> enabled{};
    std::array<std::string, kWizardOptionCount> caption;
    bool noSessionPlaced = false;
};
WizardPage1 ComputeWizardPage1(const Model& m);

// Page 3: the mode the option starts, after setting the stored session when
// the option takes the edited one.
std::string StartWizardOption(Model& m, WizardOption option);

} // namespace zw
