#pragma once

// "Preferencias" (TFormPref): the preference grid editor docked beside the
// data-entry frame. Up to four blocks side by side (the subject line, its
// teacher, its group and its room, or one teacher, group or room), each with
// its name, a line of counts, the expression box and the grid of the week;
// above them the buttons "Cortar", "Copiar", "Pegar", "Pegar en" and
// "Asistente" and the legend of the codes. The rules are
// conditions/preference_editor.h; the data frame fills the editor's blocks
// (Editor()) and then calls LoadPreferenceGrids.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include "conditions/preference_editor.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zw {

class ExpressionBox;
class TFormPrefAsist;
class TMainForm;

// A block's grid: rows the periods, columns the half-slots of the week.
class PrefGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PrefGridModel(PreferenceEditor& editor, PrefBlock block, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The week's shape or the codes changed.
    void Reset();
    void CodesChanged();
    int CellOf(const QModelIndex& index) const;

private:
    PreferenceEditor& editor_;
    PrefBlock block_;
};

class PrefGridView : public QTableView {
    Q_OBJECT
public:
    PrefGridView(PreferenceEditor& editor, PrefBlock block, const char* name, QWidget* parent = nullptr);

    PrefGridModel& Model() { return model_; }
    PrefBlock Block() const { return block_; }
    // Hides the columns the week does not use and sizes the grid to its
    // cells (no scroll bars).
    void SizeToWeek();
    // Types a character into the current cell (as a key press does).
    void TypeIntoCurrentCell(char key);

signals:
    void entered();
    void left();
    // The codes of the grids changed.
    void typed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    PreferenceEditor& editor_;
    PrefBlock block_;
    PrefGridModel model_;
};

// The legend of the codes' colours (82 pixels wide, 186 with the rooms'
// capacities, 0 when no block is shown).
class PrefLegend : public QWidget {
    Q_OBJECT
public:
    explicit PrefLegend(QWidget* parent = nullptr);
    void SetLegendWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int width_ = 0;
};

class TFormPref : public QWidget {
    Q_OBJECT
public:
    explicit TFormPref(TMainForm& main, QWidget* parent = nullptr);
    ~TFormPref() override;

    PreferenceEditor& Editor() { return editor_; }

    // ---- Components ---------------------------------------------------------------
    QPushButton *BCortar = nullptr, *BCopiar = nullptr, *BPegar = nullptr, *BPegarEn = nullptr,
                *BAsistente = nullptr;
    PrefLegend* ImagePref = nullptr;
    QFrame *Draw3DAsig2 = nullptr, *Draw3DProf2 = nullptr, *Draw3DGrup2 = nullptr, *Draw3DAula2 = nullptr;
    QLabel *LAsig = nullptr, *LProf = nullptr, *LGrup = nullptr, *LAula = nullptr;
    QLabel *stRecuento = nullptr, *stRecuentoProf = nullptr, *stRecuentoGrup = nullptr, *stRecuentoAula = nullptr;
    ExpressionBox *EditPref = nullptr, *EditPrefProf = nullptr, *EditPrefGrup = nullptr, *EditPrefAula = nullptr;
    PrefGridView *gridPref = nullptr, *gridPrefProf = nullptr, *gridPrefGrup = nullptr, *gridPrefAula = nullptr;

    QFrame* Panel(PrefBlock b) const { return blocks_[Index(b)].panel; }
    ExpressionBox* Box(PrefBlock b) const { return blocks_[Index(b)].box; }
    PrefGridView* Grid(PrefBlock b) const { return blocks_[Index(b)].grid; }
    QLabel* NameLabel(PrefBlock b) const { return blocks_[Index(b)].name; }
    QLabel* CountLabel(PrefBlock b) const { return blocks_[Index(b)].counts; }

    // Shows the blocks as the data frame filled them.
    void LoadPreferenceGrids();
    // Lays the grids out for the week's days, periods and half periods, and
    // shows the expression boxes and "Asistente" only while expressions are
    // in use.
    void SizePreferenceGrids();
    // Everything shown from the editor's state.
    void ShowState();
    // What is typed into an expression box that still has the focus is
    // stored (before the blocks are filled again).
    void CommitEdits();

    void BCortarClick();
    void BCopiarClick();
    void BPegarClick();
    void BPegarEnClick();
    void BAsistenteClick();

    // The look-up dialog of "Pegar en" and the assistant (tests replace
    // them): the abbreviations chosen, nothing when cancelled; the modal
    // result.
    std::function<std::optional<std::vector<std::string>>(PrefBlock)> chooseRecords;
    std::function<int(TFormPrefAsist&)> runAssistant;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct BlockWidgets {
        QFrame* panel = nullptr;
        QLabel* name = nullptr;
        QLabel* counts = nullptr;
        ExpressionBox* box = nullptr;
        PrefGridView* grid = nullptr;
    };
    static size_t Index(PrefBlock b) { return static_cast<size_t>(b); }
    void BuildBlock(PrefBlock b, const char* panel, const char* name, const char* counts, const char* box,
                    const char* grid);
    // The box of the focused block, when it holds the focus, stored first.
    void CommitFocusedBox();
    void ShowCodes();

    TMainForm& main_;
    PreferenceEditor editor_;
    std::array<BlockWidgets, kPrefBlockCount> blocks_{};
    QString caption_;
    bool showing_ = false;
};

// The preference editor of the main window; null while there is none.
TFormPref* PreferenceEditorOf(TMainForm& main);

} // namespace zw
