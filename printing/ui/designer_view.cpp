/*
 * Shows an ElementDesigner's state in widgets and passes what the user does back to it. A handler
 * changes the logic, or an element through TargetElement, and then calls Sync, which rewrites the
 * band, labels, handles and controls from that state. Adding an element takes two steps:
 * ButtonClicked leaves it pending in the logic, and the next press on the band places it. A
 * label's index in Labels is also its slot in the logic and its target id in the size handles, so
 * the three must stay in step.
 */
#include "printing/ui/designer_view.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

#include "platform/codepage.h"
#include "printing/print_selection.h"
#include "printing/ui/form_helpers.h"
#include "printing/ui/size_control.h"
#include "shell/ui/fonts.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

// The band's top left corner stays fixed in the scroll box, so it is sized only from its right and
// bottom sides.
constexpr unsigned kBandHandles =
    (1u << SizeControl::Right) | (1u << SizeControl::BottomRight) | (1u << SizeControl::Bottom);

} // namespace

DesignerBand::DesignerBand(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelCelda"));
    // The band takes the keyboard focus from a click but is not a stop for the Tab key.
    setFocusPolicy(Qt::ClickFocus);
}

void DesignerBand::mousePressEvent(QMouseEvent* event)
{
    if (pressed)
        pressed(event->position().toPoint());
    QFrame::mousePressEvent(event);
}

// Sets the size in pixels, so the result does not depend on the screen's resolution: 12 points
// give 16 pixels, and 8 points give 10.67, rounded to 11. The lower bound of 1 is there because Qt
// does not accept a pixel size of 0 or less.
QFont DesignerFont(const FontRecord& font)
{
    QFont f = ToQFont(font);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pointSizeF() * 96.0 / 72.0))));
    return f;
}

// Builds the widgets and connects them, but does not call Sync: the labels stay hidden and the
// band has no size from the logic until the first Sync.
DesignerView::DesignerView(ElementDesigner& logic, QWidget* form, bool bordered, const QColor& band)
    : QObject(form), logic_(logic), bordered_(bordered)
{
    ScrollBox1 = new QScrollArea(form);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    // The band sits with room around it for the size handles.
    auto* surface = new QWidget;
    surface->setObjectName(QStringLiteral("ScrollBoxSurface"));
    PanelCelda = new DesignerBand(surface);
    PanelCelda->move(6, 6);
    PanelCelda->setAutoFillBackground(true);
    PanelCelda->setFrameShape(QFrame::NoFrame);
    QPalette p = PanelCelda->palette();
    p.setColor(QPalette::Window, band);
    PanelCelda->setPalette(p);
    ScrollBox1->setWidget(surface);
    // The handles are children of the surface, not of the band, so they can stand over the band's
    // edges without being cut off by it.
    Handles = new SizeControl(surface);
    Handles->AddTarget(PanelCelda, kBandTarget);
    PanelCelda->pressed = [this](QPoint point) { BandPressed(point); };

    for (int i = 0; i < logic_.Slots(); ++i) {
        auto* label = new QLabel(PanelCelda);
        label->setObjectName(QStringLiteral("Elemento%1").arg(i));
        // The text where the printed cell draws it: from the left edge, and
        // centred in a label lower than its line.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMargin(0);
        label->setIndent(1);
        label->setCursor(Qt::SizeAllCursor);
        if (bordered_) {
            label->setFrameShape(QFrame::Box);
            label->setLineWidth(1);
        }
        label->hide();
        Handles->AddTarget(label, i);
        Labels.push_back(label);
    }
    Handles->ask = [this](int id) { return Ask(id); };
    // The id is not used here or in `sized`: the logic acts on its own current target, the one
    // that Ask selected.
    Handles->moved = [this](int, QPoint topLeft) {
        logic_.MoveTarget(topLeft.x(), topLeft.y());
        Sync();
    };
    Handles->sized = [this](int, QRect r) {
        // The logic's rectangles have their right and bottom edges one past the last pixel, while
        // QRect::right() is the last pixel itself. A label at left 10 and 50 wide thus gives 60,
        // not 59; using right() would shrink it by a pixel at every sizing.
        logic_.SizeTarget({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        Sync();
    };

    BFuente = NamedButton(form, "BFuente", QStringLiteral("&Fuente"));
    FontCombo = new QFontComboBox(form);
    FontCombo->setObjectName(QStringLiteral("FontCombo"));
    FontSizeCombo = new QComboBox(form);
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    for (int size : {8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSizeCombo->addItem(QString::number(size));
    BBorrar = NamedButton(form, "BBorrar", QStringLiteral("&Borrar elemento"));
    // Connected after the size list is filled, since adding the first item already changes the
    // combo's text and would run SizeTyped.
    connect(BFuente, &QPushButton::clicked, this, &DesignerView::FontButton);
    connect(FontCombo, &QFontComboBox::currentFontChanged, this, &DesignerView::FaceChosen);
    connect(FontSizeCombo, &QComboBox::currentTextChanged, this, &DesignerView::SizeTyped);
    connect(BBorrar, &QPushButton::clicked, this, &DesignerView::Delete);

    chooseFont = [form](QFont& font) { return ChooseFontDialog(font, form); };
}

QPushButton* DesignerView::AddElementButton(QWidget* parent, const char* name, const QString& caption, int tag,
                                            const QString& text, bool logo)
{
    QPushButton* b = NamedButton(parent, name, caption);
    b->setCheckable(true);
    // Sync reads the tag back from this property to ask buttonEnabled about the button.
    b->setProperty("elementTag", tag);
    connect(b, &QPushButton::clicked, this, [this, b, tag, text, logo] { ButtonClicked(b, tag, text, logo); });
    ElementButtons.push_back(b);
    return b;
}

void DesignerView::ButtonClicked(QPushButton* button, int tag, const QString& text, bool logo)
{
    // Qt has already toggled the checkable button when this runs, so a refused addition must
    // release it again.
    if (!logic_.BeginAdd(tag, Utf8ToCp1252(text.toStdString()), kLogoWidth, kLogoHeight, logo)) {
        ReleaseButtons();
        Sync();
        return;
    }
    if (!logo) {
        // Sized to its text in the slot's font.
        DesignerElement& e = logic_.elements[static_cast<size_t>(logic_.pending)];
        const QFontMetrics fm(DesignerFont(e.font));
        const int frame = bordered_ ? 2 : 0;
        // The frame adds a pixel on each side. A text 40 wide in a font 16 high gives 46 x 20 with
        // a border and 44 x 18 without. The corner stays at 0, 0 until the element is placed.
        e.rect = {0, 0, fm.horizontalAdvance(text) + 4 + frame, fm.height() + 2 + frame};
    }
    // Checks the button clicked and releases the others, so that one at most looks pressed while
    // an element is pending.
    for (QPushButton* b : ElementButtons)
        b->setChecked(b == button);
    Sync();
}

void DesignerView::BandPressed(QPoint point)
{
    // The point is in the band's own pixels, as are the element rectangles. When the logic does
    // not place anything, the buttons and the focus stay as they are.
    if (!logic_.PlaceAt(point.x(), point.y()))
        return;
    ReleaseButtons();
    Sync();
    PanelCelda->setFocus();
}

void DesignerView::ResetPlacement()
{
    logic_.ResetPlacement();
    ReleaseButtons();
    Sync();
}

void DesignerView::Deselect()
{
    logic_.Select(kBandTarget - 1);
    Sync();
}

void DesignerView::ReleaseButtons()
{
    for (QPushButton* b : ElementButtons)
        b->setChecked(false);
}

// Tells the handles whether target `id` may be taken. On true the logic has selected it and Sync
// has already moved the handles and font controls to it; on false no widget changes.
bool DesignerView::Ask(int id)
{
    if (!logic_.Select(id))
        return false;
    Sync();
    return true;
}

// The element the font controls act on, or null when the target is the band, when there is none,
// or when its rules give it no font controls. The pointer leads into the logic's own elements, so
// writing through it changes the design at once and needs a Sync after it.
DesignerElement* DesignerView::TargetElement()
{
    const int t = logic_.target;
    if (t < 0 || t >= logic_.Slots() || !logic_.Rules(t).fontControls)
        return nullptr;
    return &logic_.elements[static_cast<size_t>(t)];
}

void DesignerView::Sync()
{
    // Setting the font and size combos below emits their change signals just as a user's choice
    // does. The flag makes FaceChosen and SizeTyped ignore them; otherwise they would write to the
    // element and call Sync again from inside this one.
    syncing_ = true;
    PanelCelda->setFixedSize(logic_.bandWidth, logic_.bandHeight);
    // The 12 pixels are the 6 around the band on both sides: a band of 200 x 40 gets a surface of
    // 212 x 52. The scroll box does not resize its widget itself, so this must follow every change
    // of the band.
    if (QWidget* surface = ScrollBox1->widget())
        surface->resize(logic_.bandWidth + 12, logic_.bandHeight + 12);
    for (int i = 0; i < logic_.Slots(); ++i) {
        const DesignerElement& e = logic_.elements[static_cast<size_t>(i)];
        QLabel* label = Labels[static_cast<size_t>(i)];
        label->setVisible(e.shown);
        if (!e.shown)
            continue;
        label->setGeometry(e.rect.left, e.rect.top, std::max(1, e.Width()), std::max(1, e.Height()));
        label->setText(FromCp1252(e.text));
        label->setFont(DesignerFont(e.font));
        label->setToolTip(label->text());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, e.grey ? QColor(Qt::white) : FontColour(e.font));
        // The button colour only shows on bordered labels; without a border the background is not
        // filled and the band shows through.
        p.setColor(QPalette::Window, e.grey ? QColor(128, 128, 128) : QApplication::palette().color(QPalette::Button));
        label->setPalette(p);
        label->setAutoFillBackground(e.grey || bordered_);
        // A logo's caption stands at its top: a band lower than the logo
        // (the overview pages' 40 pixels) cuts the logo, never its name.
        label->setAlignment(e.grey ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
        // Raising in slot order leaves the highest shown slot on top where labels overlap.
        label->raise();
    }
    const int t = logic_.target;
    if (logic_.HasTarget() && t < logic_.Slots()) {
        const TargetRules rules = logic_.Rules(t);
        // The band gets its three handles, an element all eight.
        Handles->SetTarget(t, t == kBandTarget ? kBandHandles : 0xFFu, rules.move);
    } else {
        Handles->SetTarget(SizeControl::kNoTarget);
    }
    const TargetRules rules = logic_.HasTarget() ? logic_.Rules(t) : TargetRules{};
    for (QWidget* w : {static_cast<QWidget*>(BFuente), static_cast<QWidget*>(FontCombo),
                       static_cast<QWidget*>(FontSizeCombo)})
        w->setEnabled(rules.allowed && rules.fontControls);
    BBorrar->setEnabled(rules.allowed && rules.deletable);
    // Without such an element the combos keep the last font shown.
    if (const DesignerElement* e = TargetElement()) {
        FontCombo->setCurrentFont(ToQFont(e->font));
        FontSizeCombo->setCurrentText(QString::number(e->font.size));
    }
    PanelCelda->setCursor(logic_.pending >= 0 ? Qt::DragMoveCursor : Qt::ArrowCursor);
    // With no buttonEnabled set, the buttons keep the state they have.
    if (buttonEnabled) {
        for (QPushButton* b : ElementButtons)
            b->setEnabled(buttonEnabled(b->property("elementTag").toInt()));
    }
    syncing_ = false;
}

void DesignerView::FontButton()
{
    DesignerElement* e = TargetElement();
    if (!e || !chooseFont)
        return;
    QFont font = ToQFont(e->font);
    if (!chooseFont(font))
        return;
    // A QFont carries no colour, so the element's own is handed back in.
    e->font = FromQFont(font, e->font.colour);
    Sync();
}

void DesignerView::FaceChosen()
{
    DesignerElement* e = TargetElement();
    if (syncing_ || !e)
        return;
    const std::string face = Utf8ToCp1252(FontCombo->currentFont().family().toStdString());
    // The record is made anew from the chosen face, with the size, colour and style the element
    // had.
    e->font = MakeFont(face, e->font.size, e->font.colour, e->font.style);
    Sync();
}

// Runs at every keystroke: typing "12" sets size 1 and then 12. A size outside 1 to 400 returns
// before Sync, so the font stays and the typed text is left in the box for the user to finish.
void DesignerView::SizeTyped()
{
    DesignerElement* e = TargetElement();
    if (syncing_ || !e)
        return;
    // A text without a size in it leaves the font as it was.
    const int32_t size = LeadingInteger(FontSizeCombo->currentText().toStdString());
    if (size < 1 || size > 400)
        return;
    e->font.size = size;
    Sync();
}

void DesignerView::Delete()
{
    if (!logic_.DeleteTarget())
        return;
    Sync();
    // Sync may just have disabled the delete button that was clicked, so the focus is given to the
    // band.
    PanelCelda->setFocus();
}

} // namespace zw
