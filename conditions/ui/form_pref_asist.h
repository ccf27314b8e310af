#pragma once

// "Asistente de preferencias" (TFormPrefAsist): composes a preference
// expression from a type, the hours and the days. The preference editor
// opens it modally with a block's expression in the sample box (SetSample)
// and, on OK (result 1), takes Sample() back. The rules are
// conditions/preference_assistant.h.

#include <array>
#include <string>

#include <QDialog>

#include "conditions/preference_assistant.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zw {

class ExpressionBox;

class TFormPrefAsist : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrefAsist(Model& m, QWidget* parent = nullptr);

    QGroupBox* GBHoras = nullptr;
    QLineEdit *EdDesde = nullptr, *EdHasta = nullptr;
    QGroupBox* GBDias = nullptr;
    QCheckBox* CBTodosDias = nullptr;
    // CBLunes .. CBDomingo.
    std::array<QCheckBox*, 7> CBDias{};
    QCheckBox* CBNumDias = nullptr;
    QLineEdit* EdNumDias = nullptr;
    QGroupBox* RGTipo = nullptr;
    // RBProhibAbs, RBProhib, RBNoUsarSiPosible, RBPrincipioInterv,
    // RBFinInterv, RBPonObli: the types z x p a d o.
    std::array<QRadioButton*, 6> RBTipos{};
    ExpressionBox* EdMuestra = nullptr;
    QPushButton *BAnadir = nullptr, *BBorrar = nullptr, *BOK = nullptr, *BCancelar = nullptr;

    // The sample (Windows-1252, CR LF between lines).
    void SetSample(const std::string& text);
    std::string Sample() const;
    // What the controls choose now.
    AssistantChoice Choice() const;

    void BAnadirClick();
    void BBorrarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDays();
    Model& m_;
    AssistantDays days_;
};

} // namespace zw
