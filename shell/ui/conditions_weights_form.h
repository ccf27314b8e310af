#pragma once

// The weights dialog "Configurar generación avanzada": the rows of the
// weights table with their description and five weights, a navigator
// (first, prior, next, last, insert, delete) and "&OK", which stores the
// edited row.

#include <QDialog>

#include "generation/condition_levels.h"

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace zw {

class WeightsTable;

class TFormConfGenAv2 : public QDialog {
    Q_OBJECT
public:
    // Opens on the first row holding `inForce`, else on the first row.
    TFormConfGenAv2(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce);

    // Stores the edits into the current row (OK).
    bool PostRow();
    void Navigate(int how);   // 0 first, 1 prior, 2 next, 3 last
    void InsertRow();
    void DeleteRow();

private:
    void ShowRow();

    WeightsTable& table_;
    QPlainTextEdit* DESCRIP_;
    QSpinBox *HUECOS_, *PROHIB_, *PREFER_, *ALTER_, *PONDER_;
    bool dirty_ = false;
};

// Opens the dialog modally over `parent`, translated, and returns the weights
// of the row current when it closes.
GenerationWeights RunWeightsDialog(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce,
                                   const class IniFile* language);

} // namespace zw
