#pragma once

// The print-selection dialog "Selección" (TFormSelecImprimir): which
// timetables print (a range of numbers, a list of abbreviations, a
// department, only the current one), the print options, the paper, its
// orientation and size, the columns and margins, the fonts of the day row,
// the period column and the lists, and the page header in its designer.
// The dialog edits its own copy of the layout; OK checks every box first
// and then writes the whole copy, Cancel leaves the layout as it was.

#include <QDialog>

#include <string>
#include <vector>

#include "model/cell_layout.h"
#include "printing/element_designer.h"
#include "printing/print_dialog.h"
#include "printing/ui/weekly_print.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zw {

class DesignerView;
class Host;
class Language;

// What the dialog needs besides the layout.
struct SelecImprimirSetup {
    int viewKind = ViewTeacher;           // the page the solution window shows (1..6)
    int model = 0;                        // the layout's model (0..4)
    bool usarBandas = false;
    int periods = 1;
    HeaderTexts headerTexts;
    std::vector<std::string> departments; // Windows-1252
    char decimalPoint = ',';
    const Language* language = nullptr;   // null: the Spanish texts
    Host* host = nullptr;                 // messages; null: none shown
};

class TFormSelecImprimir : public QDialog {
    Q_OBJECT
public:
    TFormSelecImprimir(const CellLayout& layout, SelecImprimirSetup setup, QWidget* parent = nullptr);
    ~TFormSelecImprimir() override;

    // The layout as OK wrote it (the copy the dialog edits).
    const CellLayout& EditedLayout() const { return edited_; }
    // The selection boxes and the page values after OK.
    PrintDialogResult Result() const;

    // OK: every box checked, then the whole layout written and the dialog
    // closed; a refused box is named in a message and keeps the dialog open.
    void BOKClick();
    // The page part's defaults (the header, its band and the three fonts);
    // the check boxes and the paper boxes keep what they show.
    void BDefectoClick();
    // The paper row or the orientation changed: the size boxes take the
    // row's size.
    void PaperChoice();

    DesignerView* Designer() const { return view_; }
    HeaderDesigner& HeaderLogic() { return header_; }

    QLabel *LDesde, *Lhasta, *LabAbrev, *LDepart, *LModeloCelda;
    QLineEdit *EdDesde, *EdHasta, *EdAbrevHorarios;
    QComboBox* EdDepart;
    QCheckBox *CBHorActual, *CBLineas, *CBBorrador, *CBColor, *CBComentarios, *CBListaProf, *CBUnoSolo,
        *CBAjustarCeldas;
    QGroupBox *GBPapel, *GBMargenes, *RGOrienta;
    QComboBox* CBTamPapel;
    QRadioButton *RBVertical, *RBHorizontal;
    QLineEdit *EditAncho, *EditAlto, *EditColumnas, *EditMargenSup, *EditMargenInf, *EditMargenIzq, *EditMargenDer;
    QPushButton *BFuenteFila0, *BFuenteColum0, *BFuenteListados;
    QPushButton *BDefecto, *BOK, *BCancelar;

    // The font dialog of the three font buttons; tests replace it.
    std::function<bool(QFont&)> chooseFont;

private:
    QLineEdit* Box(PageBox box) const;
    QLabel* BoxLabel(PageBox box) const;
    void ShowFonts();
    void ChooseFont(FontRecord& font);
    int Orientation() const;
    std::string Translate(std::string_view key, std::string_view utf8Default) const;

    CellLayout edited_;
    SelecImprimirSetup setup_;
    HeaderDesigner header_;
    DesignerView* view_ = nullptr;
    FontRecord row0_, column0_, list_;
    QLabel *LAncho = nullptr, *LAlto = nullptr, *LColumnas = nullptr, *LMargenSup = nullptr,
           *LMargenInf = nullptr, *LMargenIzq = nullptr, *LMargenDer = nullptr;
};

// The texts of the header labels of the program's settings and language.
HeaderTexts HeaderTextsOf(const PrintContext& ctx);

// The dialog's setup on the page of view kind `viewKind` from the program:
// its language, messages, words, departments and data set.
SelecImprimirSetup SelecImprimirSetupOf(const PrintContext& ctx, int viewKind);

// The dialog as the prints show it: made for the layout of view kind
// `viewKind` (1..6) with the program's language and messages, translated,
// captioned with the kind, run modally. On OK the layout takes the dialog's
// copy and `result` the boxes; false on Cancel (the layout unchanged).
bool RunSelecImprimir(PrintContext& ctx, CellLayout& layout, int viewKind, PrintDialogResult& result,
                      QWidget* parent);

// The interactive road's dialog over RunSelecImprimir.
class QtPrintSelectionDialog : public PrintSelectionDialog {
public:
    QtPrintSelectionDialog(PrintContext& ctx, QWidget* parent) : ctx_(ctx), parent_(parent) {}
    bool Run(CellLayout& layout, int kind, PrintDialogResult& result) override;

private:
    PrintContext& ctx_;
    QWidget* parent_;
};

} // namespace zw
