#pragma once

// The widgets of a layout designer over its logic (printing/
// element_designer.h): the band "PanelCelda" in the scroll box
// "ScrollBox1", one label per element slot, the size handles, the element
// buttons, and the font controls "BFuente", "FontCombo", "FontSizeCombo"
// with "BBorrar". Every user action goes to the logic first; the widgets
// then show the logic's state again (Sync).

#include <QFrame>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "model/cell_layout.h"
#include "printing/element_designer.h"

class QAbstractButton;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zw {

class SizeControl;

// The band: a mouse-down on it places a pending element.
class DesignerBand : public QFrame {
    Q_OBJECT
public:
    explicit DesignerBand(QWidget* parent);
    std::function<void(QPoint)> pressed;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A record font at the designer's scale (a point is 96/72 of a band pixel).
QFont DesignerFont(const FontRecord& font);

class DesignerView : public QObject {
    Q_OBJECT
public:
    // `form` owns the widgets; `bordered`: the labels have a single border
    // and an opaque face (cell elements), else they are transparent (header).
    DesignerView(ElementDesigner& logic, QWidget* form, bool bordered, const QColor& band);

    QScrollArea* ScrollBox1 = nullptr;
    DesignerBand* PanelCelda = nullptr;
    std::vector<QLabel*> Labels;
    SizeControl* Handles = nullptr;
    QPushButton* BFuente = nullptr;
    QFontComboBox* FontCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QPushButton* BBorrar = nullptr;
    std::vector<QPushButton*> ElementButtons;

    // An element button: `text` is the new label's text (UTF-8); `logo`
    // labels are 65 x 75 and grey.
    QPushButton* AddElementButton(QWidget* parent, const char* name, const QString& caption, int tag,
                                  const QString& text, bool logo = false);

    // Every widget from the logic's state.
    void Sync();
    // The element buttons released.
    void ReleaseButtons();
    // A placement ends (the band idle, buttons released).
    void ResetPlacement();
    // Ends a selection without a target.
    void Deselect();

    // Whether the element button of `tag` works now; empty: always.
    std::function<bool(int tag)> buttonEnabled;

    // The font dialog, started on the font given: true with the font chosen,
    // false when cancelled. Tests replace it.
    std::function<bool(QFont&)> chooseFont;

    ElementDesigner& Logic() { return logic_; }

private:
    void ButtonClicked(QPushButton* button, int tag, const QString& text, bool logo);
    void BandPressed(QPoint point);
    bool Ask(int id);
    void TakeTarget(int id);
    void FontButton();
    void FaceChosen();
    void SizeTyped();
    void Delete();
    void ShowTargetFont();
    DesignerElement* TargetElement();

    ElementDesigner& logic_;
    bool bordered_;
    bool syncing_ = false;
};

} // namespace zw
