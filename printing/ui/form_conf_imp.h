#pragma once

// The paper dialog of the printed lists "Imprimir en " (TFormConfImp): the
// sheet ("A4" or "A3") and its orientation, upright or on its side. It
// remembers nothing: every list starts on an A4 upright sheet.

#include <QDialog>

#include <optional>

#include "printing/list_report.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zw {

class IniFile;

class TFormConfImp : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfImp(QWidget* parent = nullptr);
    ~TFormConfImp() override;

    // The sheet and orientation chosen.
    ListPaper Paper() const;
    void SetPaper(const ListPaper& paper);

    QGroupBox *RGPapel, *RGOrienta;
    QRadioButton *RBA4, *RBA3, *RBVertical, *RBHorizontal;
    QLabel *fcImageBtn1, *fcImageBtn2;
    QPushButton *BOK, *BitBtn1;
};

// The dialog while it is shown; null otherwise.
TFormConfImp* CurrentConfImpForm();

// The list set-up every list form runs: the dialog made over `parent`,
// translated, set to A4 upright and shown modally. The sheet chosen on OK;
// nothing when it was cancelled or closed.
std::optional<ListPaper> RunConfImp(const IniFile* language, QWidget* parent);

} // namespace zw
