#pragma once

// The find and replace window `TFormBuscar`: modeless and kept above the main
// window while the user goes on working in the grid, it searches the column
// selected in the data-entry frame's current grid and replaces whole values
// there. Its logic is dataentry/find_replace.h; closing it only hides it,
// and the next search command shows it with its texts and options as they
// were left.

#include <QWidget>

#include "dataentry/find_replace.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zw {

class TFormBuscar : public QWidget {
    Q_OBJECT
public:
    // `find` must outlive the window.
    TFormBuscar(FindReplace& find, QWidget* owner);

    QLineEdit *TextoBuscar = nullptr, *TextoReemplazar = nullptr;
    QGroupBox* RBDireccion = nullptr;
    QRadioButton *RBAbajo = nullptr, *RBArriba = nullptr;
    QCheckBox *CBPalabraCompleta = nullptr, *CBMayoMin = nullptr;
    QPushButton *BBusca = nullptr, *BReemplazar = nullptr, *BReemplazaTodo = nullptr;

    // The caption after the grid's selected column (while shown).
    void UpdateFindDialogCaption();

    void BBuscaClick();
    void BReemplazarClick();
    void ReemplazaTodo0Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The texts and options of the window into the search's options.
    void TakeOptions();

    FindReplace& find_;
};

} // namespace zw
