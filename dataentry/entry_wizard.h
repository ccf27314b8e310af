#pragma once

// The data-entry wizard: ten steps that lead a new user through the data,
// one tab of the data-entry frame at a time. Each step has an instruction
// (looked up in the language file's section "AsistenteEntrarDatos" by its
// key), the page of the frame it shows and its help context. While the
// wizard is open the frame shows only the tab of the current step
// (DataFrameCore::ShowOnlyPage); closing it shows every tab again.
//
// The window (dataentry/ui/form_asistente_entrar_datos.h) keeps the step
// and hides the main window's menu and start tool bar meanwhile.

#include <span>

#include "dataentry/data_pages.h"

namespace zw {

class DataFrameCore;

struct EntryWizardStep {
    int step;             // 1..10
    const char* key;      // key of the instruction in the section "AsistenteEntrarDatos"
    const char* text;     // its Spanish default (UTF-8)
    DataPage page;        // the page shown
    int helpContext;
};

inline constexpr int kEntryWizardSteps = 10;
inline constexpr const char* kEntryWizardSection = "AsistenteEntrarDatos";

std::span<const EntryWizardStep> EntryWizardSteps();
// The step of that number (held to 1..10).
const EntryWizardStep& EntryWizardStepAt(int step);

// The step number of the wizard: 1 at the start, moved one at a time
// between 1 and 10.
class EntryWizardState {
public:
    int Step() const { return step_; }
    // Previous and Next: true when the step changed (and must be shown).
    bool Previous();
    bool Next();

private:
    int step_ = 1;
};

// Shows the page of a step in the frame, alone.
void ShowEntryWizardStep(DataFrameCore& core, int step);
// Every tab the options allow again.
void RestoreDataTabsAfterWizard(DataFrameCore& core);

} // namespace zw
