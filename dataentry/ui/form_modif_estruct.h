#pragma once

// "Modificar la estructura del horario" (TFormModifEstructHorario): inserts
// or deletes one period or one day while the data and the solution are kept
// (dataentry/week_shape.h). Each action button does its operation at once
// and closes the dialog with result 1; "Cancelar" closes it with 2. A button
// stays disabled while its list names a position it cannot act on.

#include <QDialog>

#include "dataentry/week_shape.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zw {

class TFormModifEstructHorario : public QDialog {
    Q_OBJECT
public:
    TFormModifEstructHorario(Model& m, GenerationRun& run, QWidget* parent = nullptr);

    void BInsertarHoraClick();
    void BEliminarHoraClick();
    void BInsertarDiaClick();
    void BEliminarDiaClick();
    // The buttons follow the chosen positions.
    void UpdateButtons();

    QLabel* LExplicacion = nullptr;
    QGroupBox *GBHora = nullptr, *GBDia = nullptr;
    QLabel *LHora = nullptr, *LDia = nullptr;
    QComboBox *CBHora = nullptr, *CBDia = nullptr;
    QPushButton *BInsertarHora = nullptr, *BEliminarHora = nullptr, *BInsertarDia = nullptr, *BEliminarDia = nullptr,
                *BCancelar = nullptr;

protected:
    void reject() override;

private:
    void Run(StructureOperation op, QComboBox* list);

    Model& m_;
    GenerationRun& run_;
};

} // namespace zw
