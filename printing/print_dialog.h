#pragma once

// The logic of the print-selection dialog ("Selección") without its
// widgets: which boxes a page shows, the texts of the paper, column and
// margin boxes, and the dialog's OK, which checks every box before it
// writes any of them into the layout.

#include <optional>
#include <string>
#include <string_view>

#include "model/cell_layout.h"

namespace zw {

// What the dialog shows on the page the solution window shows (view kind
// 1..6).
struct PrintDialogShown {
    // "Imprimir solo horario actual", "Añadir comentarios", "Añadir lista de
    // asignaturas", "Un solo horario en cada hoja": the single pages.
    bool singleOptions = false;
    // "Ajustar celdas en altura": the single pages with one time frame.
    bool fitCells = false;
    // The department box: the teacher and all-teachers pages.
    bool department = false;
};
PrintDialogShown PrintDialogControls(int viewKind, bool usarBandas);

// ---- Number texts ------------------------------------------------------------
// A number as the boxes show it: its shortest form ("210", not "210.0";
// "12,5" with ',' as `decimalPoint`).
std::string NumberText(double value, char decimalPoint);
// A decimal number typed in a box: blanks around it, an optional sign,
// digits with at most one decimal separator ('.' or ','); nothing else.
std::optional<double> ParseDecimal(std::string_view text);
// A whole number typed in a box (blanks around it, an optional sign).
std::optional<int> ParseWhole(std::string_view text);

// ---- The page boxes --------------------------------------------------------------
enum class PageBox { Width, Height, Columns, MarginTop, MarginLeft, MarginBottom, MarginRight };

// The texts of the paper size, column and margin boxes.
struct PageBoxTexts {
    std::string width, height, columns, marginTop, marginLeft, marginBottom, marginRight;
    std::string& operator[](PageBox box);
    const std::string& operator[](PageBox box) const;
};
// The boxes of a layout show the sheet it prints on: a layout marked
// landscape on paper that stands upright shows the paper turned (SheetOf).
PageBoxTexts PageBoxTextsOf(const CellLayout& layout, char decimalPoint);

struct PageValues {
    double width = 210, height = 297;
    int columns = 1;
    double marginTop = 10, marginLeft = 10, marginBottom = 10, marginRight = 10;
};

// The paper of at least 10 mm and at most 5000 mm a side, 1 to 20 columns,
// margins from 0 to MostMargin of their side of the sheet (the paper turned
// as the orientation lays it), the page they leave holding the layout's
// bands (PageHoldsBands): what the layout's reader reads back as typed.

// Why a box is refused.
struct PageBoxError {
    PageBox box = PageBox::Width;
    // NoRoom: the margins leave no room for the layout's header band, a
    // row of its cells or a cell's width.
    enum Kind { NotANumber, NotWhole, OutOfRange, NoRoom } kind = NotANumber;
    double low = 0, high = 0;             // the range, for OutOfRange
};

// Reads every box; the first box refused (in the dialog's order: width,
// height, columns, top, left, bottom, right) when one is. `orientation`
// and `bands` (the layout the boxes are for, its header band as the
// dialog's designer holds it) bound the margins; without `bands` only
// their sides do.
struct PageBoxesRead {
    PageValues values;
    std::optional<PageBoxError> error;
};
PageBoxesRead ReadPageBoxes(const PageBoxTexts& texts, int orientation = 0, const CellLayout* bands = nullptr);

// ---- The options -----------------------------------------------------------------
struct PrintOptions {
    bool drawLines = false, draft = false, colour = false;
    bool comments = false, subjectList = false, onePerSheet = false, fitCells = false;
};
PrintOptions PrintOptionsOf(const CellLayout& layout);

// The dialog's OK once every box has been read: the flags (a draft clears
// both colour bits), the paper row and orientation, and the page values.
// The fonts and the page header are written by their own parts.
void StorePrintPage(CellLayout& layout, const PrintOptions& options, int paperIndex, int orientation,
                    const PageValues& page);

} // namespace zw
