#pragma once

// The options dialog of the copy of timetables to the clipboard
// ("Selección"), and the two copy commands of the main window's clipboard
// button: the single timetables of a kind and all the timetables of a kind.

#include <QDialog>

#include <string>
#include <vector>

#include "model/cell_layout.h"
#include "model/model.h"
#include "printing/clipboard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zw {

class DataMod;

class TFormSelecClip : public QDialog {
    Q_OBJECT
public:
    // `viewKind` is the solution window's view (1..6): it names the caption's
    // kind, shows the department choice for teachers and, for the overviews,
    // hides the marks and the identifier. `departments` fill the department
    // choice (Windows-1252).
    TFormSelecClip(int viewKind, const std::vector<std::string>& departments, QWidget* parent = nullptr);

    ClipboardOptions Options() const;

    QCheckBox* CBHorActual;
    QCheckBox* CBIdent;
    QCheckBox* CBDias;
    QCheckBox* CBHoras;
    QCheckBox* CBMarcas;
    QLineEdit* EdDesde;
    QLineEdit* EdHasta;
    QLineEdit* EdAbrevHorarios;
    QComboBox* EdDepart;
    QLabel* LDepart;
    QLabel* LTexto;
    QPushButton* BOK;
    QPushButton* BCancelar;

private:
    void CBMarcasClick(bool checked);
};

// The caption's suffix for a view kind (" de profesores" ...); empty for
// another kind.
QString SelecClipCaptionSuffix(int viewKind);

// What the copy commands read of the program and of the solution window.
struct ClipboardContext {
    Model& m;
    DataMod* tables = nullptr;            // null: the model's own record order
    std::string languageFilePath{};       // translates the dialog; empty: none
    int viewKind = ViewTeacher;
    int32_t resourceIndex = -1;           // the window's current timetable
    const CellLayout* layout = nullptr;   // the view's current layout
    std::vector<std::string> departments{};
};

// The clipboard button: asks for the options, then puts the text of the
// timetables on the clipboard (view kinds 1 to 3, and 4 to 6 for the
// overview). A cancelled dialog leaves the clipboard alone; a single view
// without a current timetable leaves it empty. Returns the text put there.
std::string CopyTimetablesToClipboard(ClipboardContext& ctx, QWidget* parent);
std::string CopyOverviewToClipboard(ClipboardContext& ctx, QWidget* parent);

} // namespace zw
