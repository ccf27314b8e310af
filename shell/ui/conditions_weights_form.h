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

class IniFile;
class WeightsTable;

class TFormConfGenAv2 : public QDialog {
    Q_OBJECT
public:
    // Opens on the first row holding `inForce`, else on the first row.
    // `language` gives the messages (null: Spanish).
    TFormConfGenAv2(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce,
                    const IniFile* language = nullptr);

    // Stores the edits into the current row (OK, and before moving to
    // another row). False when the row could not be stored: that is told,
    // the edits stay on the screen and the dialog stays where it is.
    bool PostRow();
    void Navigate(int how);   // 0 first, 1 prior, 2 next, 3 last
    void InsertRow();
    void DeleteRow();

private:
    void ShowRow();
    void TellNotStored();

    WeightsTable& table_;
    const IniFile* language_;
    QPlainTextEdit* DESCRIP_;
    QSpinBox *HUECOS_, *PROHIB_, *PREFER_, *ALTER_, *PONDER_;
    bool dirty_ = false;
};

// Opens the dialog modally over `parent`, translated, and returns the weights
// of the row current when it closes.
GenerationWeights RunWeightsDialog(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce,
                                   const IniFile* language);

} // namespace zw
