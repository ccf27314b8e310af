#pragma once

// The generation wizard "Asistente para generar horarios": page 1 chooses
// what to place or move (with the counts of the sessions concerned), page 2
// how hard to work (four presets and "Mostrar cambios."), and the third step
// starts the run.

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "shell/ui/generation_form.h"
#include "shell/ui/wizard_pages.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace zw {

class IniFile;

class TFormAsistenteGenerar : public QDialog {
    Q_OBJECT
public:
    // `tag`: 1 from the menu, 2 from "MAsistentePonerGenerar", 3 from the
    // "MAsistenteMoverGenerar" entries. `openGeneration` starts a run of a
    // mode (the main window's OpenGeneration).
    TFormAsistenteGenerar(QWidget* parent, Model& m, int tag, std::function<void(const std::string&)> openGeneration);
    ~TFormAsistenteGenerar() override;

    int Page() const { return page_; }
    void Next();
    void Prior();
    // The preset and "Mostrar cambios." as page 2 holds them.
    WizardPresetChoice Choice() const;
    QRadioButton* Option(WizardOption o) const { return options_[static_cast<size_t>(o)]; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowWizardPage();

    Model& m_;
    int tag_;
    int page_ = 1;
    bool started_ = false;   // page 3 was reached: the wizard is done
    std::function<void(const std::string&)> openGeneration_;
    QWidget *Draw3D1_, *Draw3D2_;
    std::array<QRadioButton*, kWizardOptionCount> options_{};
    QRadioButton *RBPrueba_, *RBMedia1_, *RBMedia2_, *RBAlta_;
    QCheckBox* CBMostrarCambios_;
    QPushButton *BAnterior_, *BSiguiente_, *BCerrar_;
};

// Opens the wizard modally (translated) and frees it. While it is open,
// GenerationWizardIsOpen() is true and ActiveWizardPreset() gives its page-2
// choice; the generation window applies that preset and hides the wizard.
void RunGenerationWizard(QWidget* parent, Model& m, int tag, const IniFile* language,
                         std::function<void(const std::string&)> openGeneration);
bool GenerationWizardIsOpen();
std::optional<WizardPresetChoice> ActiveWizardPreset();
// Hides the open wizard (the generation window does, once it applied the
// preset).
void HideActiveWizard();
TFormAsistenteGenerar* CurrentWizardForm();

} // namespace zw
