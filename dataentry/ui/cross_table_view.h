#pragma once

// The teacher-group-subject cross table on the data frame's page TabPGA:
// the line panel Draw3D4 (the two cell buttons, the axis buttons and the
// fields of the current cell's line) above the table OvcTablePGA. Its
// state and every rule are the frame's CrossTable (dataentry/cross_table.h);
// this window shows it and hands it the user's actions: a press on a cell
// makes it current and may start a drag, the release drops it; leaving a
// panel field commits the panel into the line; the pop-up menu PopupMenu2
// runs the frame's cut, copy, paste and delete, which act on the current
// cell on this page.

#include <array>
#include <optional>

#include <QAbstractTableModel>
#include <QWidget>

#include "dataentry/cross_table.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace zw {

class DataFrameCore;
class TMarcoDatos;

// The table's cells over the cross table.
class CrossTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CrossTableModel(CrossTable& cross, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The table changed: its shape when the axes did, else its cells.
    void Refresh();

private:
    CrossTable& cross_;
    int rows_ = 0, columns_ = 0;
};

// A look-up field of the panel: the abbreviation typed or chosen from the
// list its button opens.
class CrossLookupField : public QWidget {
    Q_OBJECT
public:
    CrossLookupField(QWidget* parent, const char* name);
    QLineEdit* edit = nullptr;
    QToolButton* button = nullptr;
};

class TCrossTable : public QWidget {
    Q_OBJECT
public:
    TCrossTable(TMarcoDatos& frame, QWidget* parent);
    ~TCrossTable() override;

    CrossTable& Cross();

    // ---- Components -------------------------------------------------------------
    QFrame* Draw3D4 = nullptr;
    QPushButton *BOtraAsig = nullptr, *BNuevaAsig = nullptr;
    QButtonGroup *fcButtonGroup4 = nullptr, *fcButtonGroup5 = nullptr;
    QPushButton *BProfFilas = nullptr, *BGrupFilas = nullptr, *BAsigFilas = nullptr;
    QPushButton *BProfColum = nullptr, *BGrupColum = nullptr, *BAsigColum = nullptr;
    CrossLookupField *wwDBLookupComboDlgAsig2 = nullptr, *wwDBLookupComboDlgProf2 = nullptr,
                     *wwDBLookupComboDlgGrup2 = nullptr, *wwDBLookupComboDlgAulas2 = nullptr,
                     *wwDBLookupComboDlgNomActiv2 = nullptr;
    QLineEdit *EdSesion = nullptr, *EdNHoras = nullptr, *EdNAlum = nullptr, *EdEdificio = nullptr,
              *EdNCon = nullptr, *EdNConFlex = nullptr, *EdSesicon = nullptr;
    QComboBox *wwDBComboTipoHora2 = nullptr, *wwDBComboBoxNivelCon2 = nullptr;
    QTableView* OvcTablePGA = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // ---- The handlers ----------------------------------------------------------------
    void TabPGAShow();
    void BFilasPGAClick(int tag);
    void BColumPGAClick(int tag);
    void BOtraAsigClick();
    void BNuevaAsigClick();
    // The panel's values as they stand.
    CrossPanel PanelValues() const;
    // A panel field was left: the panel into the current cell's line.
    void CommitPanel();
    // The cell shown, the panel and the buttons as the state says.
    void ShowState();
    // The grids' font (the column width follows it).
    void ApplyScreenFont(const QFont& font);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanel();
    void FillPanel();
    void RunLookup(CrossLookupField* field, int kind);
    std::optional<CrossCell> CellAt(const QPoint& viewportPoint, bool* wholeInView = nullptr) const;
    void ApplyFont();

    TMarcoDatos& frame_;
    DataFrameCore& core_;
    CrossTableModel* model_ = nullptr;
    bool showing_ = false;
    std::array<QLabel*, 14> labels_{};
};

} // namespace zw
