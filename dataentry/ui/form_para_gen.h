#pragma once

// "Parámetros generales" (TFormParaGen): the shape of the week, the breaks,
// the teachers' daily hour limits and the option flags, with the period
// texts of both time frames on the right; its button "Cambiar la estructura
// del horario" opens the structure dialog (TFormModifEstructHorario). The
// logic is dataentry/general_parameters.h; the modal results are 1 accepted,
// 2 cancelled, 3 show again (the callers show it again while it gives 3).

#include <array>
#include <functional>

#include <QAbstractTableModel>
#include <QDialog>

#include "dataentry/general_parameters.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace zw {

struct GenerationRun;
class ValidationTables;

// A time frame's period table (text, start, length) or per-day table (the
// seven days) over the model's period texts: an edit changes the model at
// once. One row per half-slot of the day; the vertical header shows the
// row's label.
class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FrameTableModel(Model& m, int frame, bool days, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The column titles ("Texto", "Inicio", "Duración" or the day names).
    void SetTitles(const QStringList& titles);

private:
    Model& m_;
    int frame_;
    bool days_;
    QStringList titles_;
};

class TFormParaGen : public QDialog {
    Q_OBJECT
public:
    // `layouts` are the thirty cell layouts of the settings; `tables` the
    // errors table; `run` regenerates the sessions after a structure change.
    TFormParaGen(Model& m, CellLayoutGrid& layouts, ValidationTables& tables, GenerationRun& run,
                 QWidget* parent = nullptr);

    // Translates a dialog this one opens (the structure dialog); set by the
    // maker, nothing by default.
    std::function<void(QWidget&)> Translate;
    // Shows the structure dialog modally and gives its result; tests replace it.
    std::function<int(QDialog&)> RunStructureDialog;

    // What the controls hold, and showing values in them.
    GeneralParameterValues Values() const;
    void ShowValues(const GeneralParameterValues& v);

    void FormCreate();
    void BOKClick();
    void CBUsarBandasClick();
    void BEstructHorClick();
    void SetupFrameTables();

    QLabel *LDias = nullptr, *LHoras = nullptr, *LCortes = nullptr, *LMaxHoras = nullptr, *LMinHoras = nullptr;
    QSpinBox *EdDias = nullptr, *EdHoras = nullptr, *EdMaxHoras = nullptr, *EdMinHoras = nullptr;
    std::array<QSpinBox*, 6> EdCortes = {};   // EdCorte1 .. EdCorte6
    QCheckBox *CBMediasHoras = nullptr, *CBPrGrAs = nullptr, *CBProfIndet = nullptr, *CBAulaIndet = nullptr,
              *CBAulasAlter = nullptr, *CBConexFlex = nullptr, *CBMacrosPref = nullptr,
              *CBNoNuevosNomasgProfGrupAula = nullptr, *CBUsarBandas = nullptr, *CBUsarNombresAsig = nullptr;
    QLabel* LEstructHor = nullptr;
    QPushButton *BEstructHor = nullptr, *BOK = nullptr, *BCancelar = nullptr;
    QTabWidget* PageControlMarcos = nullptr;
    QWidget *TabMarco0 = nullptr, *TabMarco1 = nullptr;
    QTableView *OvcTableHoras = nullptr, *OvcTableDiasHoras = nullptr, *OvcTableHoras2 = nullptr,
               *OvcTableDiasHoras2 = nullptr;

protected:
    void reject() override;

private:
    QWidget* FramePage(int frame, QTableView*& periods, QTableView*& days);
    void ShowSecondFrame(bool shown);

    Model& m_;
    CellLayoutGrid& layouts_;
    ValidationTables& tables_;
    GenerationRun& run_;
    std::array<FrameTableModel*, 4> tableModels_ = {};
};

// Registers TFormParaGen and TFormModifEstructHorario among the main
// window's dialogs (the general-parameters command, the new data set).
void RegisterGeneralParameters();

} // namespace zw
