#pragma once

// "Asistente para importar datos" (TFormAsistenteImportarDatos) and
// "Asistente para exportar" (TFormAsistenteExportar): the list of
// school-management systems on page 1; page 2 starts the chosen system's
// converter and waits for its answer, says that it is not installed here,
// or closes. The logic is ConverterWizard (exchange/converters.h); the
// window draws it, reads the handshake on a clock and tells it when the
// converter's process ends. The window stays responsive while it waits and
// "Cerrar" always ends the wait.

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QObject>

#include "exchange/converters.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProcess;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zw {

class TMainForm;

// A converter started as a QProcess: the program by its absolute path with
// an argument list, never through a shell.
class QtConverterProcess final : public QObject, public ConverterProcess {
    Q_OBJECT
public:
    explicit QtConverterProcess(QObject* parent = nullptr);
    ~QtConverterProcess() override;

    bool Start(const ConverterCommand& command, std::string& why) override;
    void Stop() override;
    bool Running() const;

    // Called when the program started last ends by itself.
    std::function<void()> ended;

private:
    QProcess* process_ = nullptr;
};

class ConverterWizardForm : public QDialog {
    Q_OBJECT
public:
    // How often the handshake value is read during a wait.
    static constexpr int kTickMs = 200;

    ConverterWizardForm(TMainForm& main, ConverterDirection direction);
    ~ConverterWizardForm() override;

    ConverterWizard& Wizard() { return *wizard_; }
    // The import wizard's answer: the chosen item, -1 when closed.
    int Tag() const { return wizard_->Tag(); }
    QtConverterProcess& Process() { return *process_; }

    void BSiguienteClick();
    void BAnteriorClick();
    void BCerrarClick();
    void BCarpetaImportClick();

    QLabel* LTexto11 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    // The items of RadioGroup1, in item order.
    std::vector<QRadioButton*> Items;
    // "Alborán": listed, never chosen.
    QRadioButton* RadioButton1 = nullptr;
    // Page 2: what happens, and the Import folder offered instead of a
    // converter that is not installed.
    QWidget* Page2 = nullptr;
    QLabel* LTexto21 = nullptr;
    QPushButton* BCarpetaImport = nullptr;
    QWidget* Draw3Dbajo = nullptr;
    QLabel* LTitulo = nullptr;
    QPushButton *BAnterior = nullptr, *BSiguiente = nullptr, *BAyuda = nullptr, *BCerrar = nullptr;

    // Escape and the window manager's close are "Cerrar".
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window follows the wizard's state; it closes when the wizard has.
    void Sync();
    template <class Action>
    void Act(Action action);

    TMainForm& main_;
    std::unique_ptr<QtConverterProcess> process_;
    std::unique_ptr<ConverterWizard> wizard_;
    QButtonGroup* group_ = nullptr;
    QTimer* timer_ = nullptr;
    bool closedByUser_ = false;
    bool closing_ = false;
};

class TFormAsistenteImportarDatos final : public ConverterWizardForm {
    Q_OBJECT
public:
    explicit TFormAsistenteImportarDatos(TMainForm& main);
};

class TFormAsistenteExportar final : public ConverterWizardForm {
    Q_OBJECT
public:
    explicit TFormAsistenteExportar(TMainForm& main);
};

} // namespace zw
