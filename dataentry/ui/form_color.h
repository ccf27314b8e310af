#pragma once

// The colour and brush-style picker `TFormColor` ("Color de la asignatura en
// el horario", a modal dialog each caller retitles) and the subject colour
// sample `TFormColorNomAsg` docked beside the data frame's subject-name tab.
// The values are dataentry/colour_choice.h's.
//
// A caller of the picker: make it, translate it, set its caption and its
// three values (SetChoice), run it, and on OK (result 1) read Choice().
// PickRowColours does all of that for a row of a table with COLORFONDO,
// ESTILOFOND and COLORFUENT (subject names, connections, template subjects)
// and writes the row on OK.

#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QWidget>

#include "dataentry/colour_choice.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zw {

class Host;
class IniFile;
namespace dbf {
class Cursor;
}

// A Windows colour value (0xBBGGRR) as Qt's; a negative one (a system
// colour) as `fallback`.
QColor WindowsColour(int32_t colour, QColor fallback = Qt::black);
// Brush style 0..7 as Qt's.
Qt::BrushStyle BrushStyleFor(int32_t style);

// A sample of a cell: a rectangle in a colour and brush style over white,
// with a text label in the middle.
class ColourSample : public QFrame {
    Q_OBJECT
public:
    ColourSample(const char* name, const char* labelName, QWidget* parent = nullptr);

    QLabel* Label() const { return label_; }
    void SetBrush(int32_t colour, int32_t style);
    void SetTextColour(int32_t colour);
    int32_t BrushColour() const { return colour_; }
    int32_t Style() const { return style_; }
    int32_t TextColour() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    int32_t colour_ = 0;
    int32_t style_ = 0;
    int32_t text_ = 0;
};

class TFormColor : public QDialog {
    Q_OBJECT
public:
    explicit TFormColor(Host& host, QWidget* parent = nullptr);

    ColourChoice Choice() const { return {ColorFondo, ColorLetra, EstiloFondo}; }
    void SetChoice(const ColourChoice& c);

    int32_t ColorFondo = 0;
    int32_t ColorLetra = 0;
    int32_t EstiloFondo = 0;

    QListWidget *fcColorListFondo = nullptr, *fcColorListLetra = nullptr;
    QComboBox* ComboBoxEstilo = nullptr;
    ColourSample *ShapeMuestra = nullptr, *ShapeMuestraSolido = nullptr;
    QLabel *LabelMuestra = nullptr, *LabelMuestraSolido = nullptr;
    QPushButton *BOtrosColores = nullptr, *BOK = nullptr, *BCancelar = nullptr;

    // Every activation: the samples, the lists and the style list show the
    // three values.
    void FormActivate();
    void fcColorListFondoDblClick();
    void fcColorListLetraDblClick();
    void ComboBoxEstiloChange(int index);
    void BOtrosColoresClick();
    // The colour the colour dialog gives (tests replace the dialog).
    std::function<std::optional<QColor>(const QColor& start)> chooseColour;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSamples();
    Host& host_;
    bool filling_ = false;
};

// Opens the picker on the current row of `row` (its COLORFONDO, ESTILOFOND
// and COLORFUENT) with `caption`; on OK writes the three values into the
// row, posts it and gives them back. Nothing when the table has no current
// row or the user cancelled. `run` shows the dialog (exec by default).
std::optional<ColourChoice> PickRowColours(QWidget* parent, Host& host, const IniFile* language, dbf::Cursor& row,
                                           const QString& caption,
                                           const std::function<int(TFormColor&)>& run = {});

// The colours of the subject name shown, docked beside the subject-name tab.
class TFormColorNomAsg : public QWidget {
    Q_OBJECT
public:
    // `table`: the subject names (TablaNomAsg).
    TFormColorNomAsg(Host& host, dbf::Cursor& table, QWidget* parent = nullptr);

    ColourSample *ShapeMuestraSolido = nullptr, *ShapeMuestra = nullptr;
    QLabel *LabelMuestra = nullptr, *LabelMuestraSolido = nullptr;
    QPushButton* BColorAsig = nullptr;

    // Paints the colours of the table's current row: a colour text left
    // empty keeps the sample's colour, one that is no number shows the
    // default.
    void ShowRowColours();
    // "Color": the picker on the current subject name; OK writes the row.
    void BColorAsigClick();
    // The language file the picker is translated from (null: none).
    std::function<const IniFile*()> language;
    // Shows the picker (exec by default; tests answer it).
    std::function<int(TFormColor&)> runPicker;

private:
    Host& host_;
    dbf::Cursor& table_;
};

} // namespace zw
