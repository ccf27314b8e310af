#pragma once

// The data-entry wizard "Asistente entrar datos" (TFormAsistenteEntrarDatos):
// a small borderless window, kept on top at the bottom right of the screen,
// that leads a new user through the data in ten steps (dataentry/
// entry_wizard.h). While it is open the data-entry frame shows only the tab
// of the current step and the main window's menu and start tool bar are
// hidden, its solution panel closed; "Cerrar" gives everything back. The
// window is moved by dragging its body. The main window's wizard entries
// open it (without blocking) through its registered maker.

#include <QPointer>
#include <QWidget>

#include "dataentry/entry_wizard.h"

class QFrame;
class QLabel;
class QPushButton;

namespace zw {

class DataEntryFrame;
class TMainForm;

class TFormAsistenteEntrarDatos : public QWidget {
    Q_OBJECT
public:
    explicit TFormAsistenteEntrarDatos(TMainForm& main);
    ~TFormAsistenteEntrarDatos() override;

    QFrame* Draw3D1 = nullptr;
    QLabel *LTitulo = nullptr, *LTexto = nullptr;
    QPushButton *BAnterior = nullptr, *BSiguiente = nullptr, *BCerrar = nullptr, *BAyuda = nullptr;

    int Step() const { return state_.Step(); }
    // The times a step was shown (for the tests: a step that did not change
    // is not shown again).
    int StepsShown() const { return shown_; }

    void BAnteriorClick();
    void BSiguienteClick();
    void BCerrarClick();
    void BAyudaClick();
    // The window moved by (dx, dy) and kept on the screen `screen`.
    void MoveBy(int dx, int dy, const QRect& screen);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowEntryWizardStep();
    void HideDataTabsForWizard();
    void RestoreDataTabsAfterWizard();
    DataEntryFrame* Frame() const;

    TMainForm& main_;
    EntryWizardState state_;
    QPoint pressed_;
    int shown_ = 0;
    bool restored_ = false;
};

// Registers the wizard's maker with the main window's windows.
void RegisterDataEntryWizard();

} // namespace zw
