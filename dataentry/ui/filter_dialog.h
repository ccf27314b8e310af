#pragma once

// The filter dialog of the subject lines (wwFilterDialogAsig): the fields of
// the line table on the left, the condition of the field chosen on the
// right (a value or a range, how it matches, whether case counts), a summary
// of every condition, and a button that starts a new search. It edits a copy
// of the conditions (dataentry/asig_filter.h); the filter command applies
// them once the dialog is accepted.

#include <string>
#include <vector>

#include <QDialog>

#include "dataentry/asig_filter.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zw {

class DataFrameCore;

class TFilterDialogAsig : public QDialog {
    Q_OBJECT
public:
    // `conditions` is edited in place; the core gives the fields, their
    // titles and the dialog's texts.
    TFilterDialogAsig(DataFrameCore& core, FilterConditions& conditions, QWidget* parent = nullptr);

    QListWidget* FieldsListBox = nullptr;
    QRadioButton *RBTodos = nullptr, *RBBuscados = nullptr, *RBLogico = nullptr, *RBAlfabetico = nullptr;
    QRadioButton *RBPorValor = nullptr, *RBPorRango = nullptr;
    QLineEdit *EditValor = nullptr, *EditDesde = nullptr, *EditHasta = nullptr;
    QRadioButton *RBExacta = nullptr, *RBComienzo = nullptr, *RBCualquiera = nullptr;
    QCheckBox* CBMayusculas = nullptr;
    QPushButton *BLimpiar = nullptr, *BVerResumen = nullptr, *BOtraBusqueda = nullptr;
    QListWidget* ListaResumen = nullptr;

    // The field whose condition the right side shows.
    void SelectField(const std::string& field);
    const std::string& CurrentField() const { return field_; }

private:
    struct FieldItem {
        std::string field;
        std::string title; // Windows-1252
    };
    std::string Text(const char* target, const char* utf8Default) const;
    void FillFields();
    void ShowCondition();
    void StoreCondition();
    void FillSummary();

    DataFrameCore& core_;
    FilterConditions& conditions_;
    std::vector<FieldItem> fields_;
    std::string field_;
    bool loading_ = false;
};

} // namespace zw
