#pragma once

// The cell-layout designer (TFormConfCelda, "Configuración de celda de"):
// what a timetable cell shows for a view kind of the solution window: the
// elements of a cell line, where and in which font, the lines of a cell, the
// periods shown and a few display options, in one of the kind's five
// models. The dialog edits its own copy of the kind's models: OK writes
// them back with the model chosen, Cancel leaves the layouts as they were.

#include <QDialog>

#include <array>
#include <functional>

#include "model/cell_layout.h"
#include "printing/element_designer.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zw {

class DesignerView;
class Language;

class TFormConfCelda : public QDialog {
    Q_OBJECT
public:
    // The records of `layouts` for `viewKind` (1..6), model `model` shown;
    // `periods` limits the period boxes.
    TFormConfCelda(const CellLayoutGrid& layouts, int viewKind, int model, int periods,
                   const Language* language = nullptr, QWidget* parent = nullptr);
    ~TFormConfCelda() override;

    // After OK: the kind's five models and its current model written back.
    void Commit(CellLayoutGrid& layouts, std::array<int32_t, ViewKinds>& models);

    // The model buttons (model 0..4).
    void ModelClick(int model);
    void BDefectoClick();
    void BOKClick();
    // A click on the form or on the option panel ends a placement.
    void ResetPlacement();

    int Model() const { return edit_.Model(); }
    DesignerView* Designer() const { return view_; }
    CellDesigner& CellLogic() { return cell_; }
    const CellLayout& Shown() const { return edit_.Current(); }

    QGroupBox* RGModelosCeldas;
    std::array<QRadioButton*, CellLayoutModels> RBModeloCelda{};
    QLabel *LNumLineas, *LMostrar, *LHasta, *LExplicacion;
    QSpinBox *SpinNLin, *SpinDesde, *SpinHasta;
    QCheckBox *CBAcumularGrupos, *CBColor, *CBRepEnCadaCelda, *CBOcultarColumnaHoras;
    QPushButton *BFuenteTextos, *BDefecto, *BOK, *BCancelar;
    QWidget* Panel1;

    // The font dialog of "&Fuente de otros textos"; tests replace it.
    std::function<bool(QFont&)> chooseFont;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadWidgets();
    CellOptions OptionsFromWidgets() const;
    std::string Translate(std::string_view key, std::string_view utf8Default) const;

    CellLayoutEdit edit_;
    CellDesigner cell_;
    CellOptions options_;
    DesignerView* view_ = nullptr;
    const Language* language_;
    bool loading_ = false;
};

// The caption's word of a view kind: "Profesor", "Grupo", "Aula",
// "Profesores", "Grupos", "Aulas" (translated); the whole fixed caption when
// the word comes back empty.
QString ConfCeldaCaption(const QString& translatedCaption, int viewKind, const Language* language);

// The designer as the solution window opens it: on OK the layouts and the
// current model of `viewKind` are written back and true returned.
bool RunConfCelda(CellLayoutGrid& layouts, std::array<int32_t, ViewKinds>& models, int viewKind, int periods,
                  const Language* language, QWidget* parent);

} // namespace zw
