#pragma once

// The connection distribution panel `TFormDistriConex`, docked beside the
// data frame's connection page (the side panels make it through
// Windows().windows["TFormDistriConex"] and call SelectConnection for the
// connection of the page's current row). Its grid DGConex draws the
// connection's rows and columns as ConnectionDistribution
// (dataentry/connection_panel.h) says; a flexible connection is rearranged
// by dragging cells, by "Otra combinación" and "Otra combinación por
// nivel", fixed with "Fijar" and rebuilt with "Actualizar/Primera/Quitar".

#include <memory>

#include <QWidget>

#include "dataentry/connection_panel.h"
#include "dataentry/ui/side_panel_windows.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zw {

class ColourSample;
class TFormDistriConex;
class TFormColor;
class TMainForm;
class TMarcoDatos;

// The grid of the panel, painted cell by cell.
class ConnectionGridView : public QWidget {
    Q_OBJECT
public:
    ConnectionGridView(TFormDistriConex& form, ConnectionDistribution& logic, QWidget* parent);

    // The grid's current cell (grid row and column).
    int CurrentRow() const { return row_; }
    int CurrentColumn() const { return column_; }
    void SetCurrent(int row, int column);
    // The size for the connection shown.
    void Resize();
    QSize sizeHint() const override;

    // Geometry: the left edge of grid column c and the top of grid row r.
    int ColumnLeft(int c) const;
    int RowTop(int r) const;
    int ColumnWidth(int c) const;
    int RowHeight(int r) const;
    // The grid cell at a point (-1 outside).
    int RowAt(int y) const;
    int ColumnAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TFormDistriConex& form_;
    ConnectionDistribution& logic_;
    int row_ = 2, column_ = 1;
};

class TFormDistriConex : public QWidget, public ConnectionPanelWindow {
    Q_OBJECT
public:
    explicit TFormDistriConex(TMainForm& main, QWidget* parent = nullptr);
    ~TFormDistriConex() override;

    ConnectionDistribution& Logic() { return *logic_; }

    // ---- Components --------------------------------------------------------------
    QFrame* Draw3D8 = nullptr;
    QLabel *LDistribucion = nullptr, *LDiaHora = nullptr;
    QPushButton *BActDistribSes = nullptr, *BOtra = nullptr, *BOtra2 = nullptr, *BColorConex = nullptr;
    QCheckBox* CBFijarConex = nullptr;
    ColourSample *ShapeMuestraConex = nullptr, *ShapeMuestraSolidoConex = nullptr;
    QScrollArea* ScrollConex = nullptr;
    ConnectionGridView* DGConex = nullptr;

    // ---- ConnectionPanelWindow -------------------------------------------------------------
    void SelectConnection(int32_t number) override;

    // ---- The handlers --------------------------------------------------------------------------
    void BActDistribSesClick();
    void BOtraClick();
    void BOtra2Click();
    void BColorConexClick();
    void CBFijarConexClick();
    // The placement of the grid's current cell in LDiaHora.
    void ShowPlacement();
    // The grid sized and shown for the connection, and repainted.
    void ShowGrid();
    // The colour picker is shown by this (exec by default; tests answer it).
    std::function<int(TFormColor&)> runPicker;

private:
    TMarcoDatos* Frame() const;

    TMainForm& main_;
    std::unique_ptr<ConnectionDistribution> logic_;
};

// Registers the panel's maker with the main window's makers.
void RegisterConnectionPanel();

} // namespace zw
