/*
 * Lets the user choose background, text colour and brush style for a table row and paints samples
 * of the result. TFormColor keeps the choice in three plain values; its lists and style box change
 * them, and ShowSamples repaints from them. PickRowColours carries the values from the row's
 * fields into the picker and, on OK, back into the row. TFormColorNomAsg is the docked side: it
 * paints the current row and opens the picker through PickRowColours. Colours travel as 0xBBGGRR
 * integers and become QColor only for painting and for the colour dialog.
 */
#include "dataentry/ui/form_color.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "model/host.h"
#include "platform/dbf/dbf_cursor.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "tables/copy_common.h"

namespace zw {

// The lowest byte is red, the reverse of the usual RGB notation: 0xC08040 gives red 0x40 (64),
// green 0x80 (128) and blue 0xC0 (192). Bits above the lower 24 are ignored in a value that is not
// negative.
QColor WindowsColour(int32_t colour, QColor fallback)
{
    if (colour < 0)
        return fallback;
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

Qt::BrushStyle BrushStyleFor(int32_t style)
{
    // The style is normalised by BrushStyleOf first; 0 and whatever else has no case of its own
    // paints solid.
    switch (BrushStyleOf(style)) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

namespace {

// The inverse of WindowsColour for values from 0 to 0xFFFFFF. Alpha is dropped, so the result is
// never negative and cannot be mistaken for a system colour.
int32_t FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// A list of colour swatches; each item holds its colour value.
QListWidget* ColourList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(20, 20));
    list->setGridSize(QSize(28, 28));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(200, 150);
    list->setStyleSheet("QListWidget::item:selected { border: 2px solid #0050c8; background: #cfe0ff; }");
    auto add = [list](uint32_t value) {
        QPixmap swatch(20, 20);
        swatch.fill(WindowsColour(static_cast<int32_t>(value)));
        QPainter p(&swatch);
        p.setPen(Qt::darkGray);
        p.drawRect(0, 0, 19, 19);
        p.end();
        auto* item = new QListWidgetItem(QIcon(swatch), QString(), list);
        // The value is kept on the item because the icon cannot be read back as a colour.
        // SelectColour and SelectedColour both depend on this role.
        item->setData(Qt::UserRole, static_cast<int>(value));
        const QColor c = WindowsColour(static_cast<int32_t>(value));
        item->setToolTip(QString("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue()));
    };
    for (uint32_t v : CustomColours())
        add(v);
    for (uint32_t v : GreyScale())
        add(v);
    return list;
}

// Looks for an exact match and takes the first, so a grey that is also among the custom colours is
// marked there, since those are added first.
void SelectColour(QListWidget* list, int32_t colour)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == colour) {
            list->setCurrentRow(i);
            list->scrollToItem(list->item(i));
            return;
        }
    }
    list->clearSelection();
    // SelectedColour reads the current item and not the selection, so clearing the selection alone
    // would leave the former colour to be picked up.
    list->setCurrentRow(-1);
}

std::optional<int32_t> SelectedColour(QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toInt();
}

} // namespace

// ---- The sample ------------------------------------------------------------------------------

ColourSample::ColourSample(const char* name, const char* labelName, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::Box);
    setMinimumSize(90, 44);
    auto* layout = new QVBoxLayout(this);
    label_ = NamedLabel(this, labelName, QString::fromUtf8("Texto"));
    label_->setAlignment(Qt::AlignCenter);
    QFont f = label_->font();
    f.setBold(true);
    label_->setFont(f);
    layout->addWidget(label_);
    // Needs label_ with its font and layout in place, since the colour is set through the label's
    // own palette.
    SetTextColour(0);
}

void ColourSample::SetBrush(int32_t colour, int32_t style)
{
    colour_ = colour;
    // Stored normalised, so Style() gives back the style that is painted and not necessarily the
    // number passed in.
    style_ = BrushStyleOf(style);
    update();
}

void ColourSample::SetTextColour(int32_t colour)
{
    text_ = colour;
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, WindowsColour(colour));
    label_->setPalette(p);
}

void ColourSample::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame::paintEvent runs, because the frame is
        // drawn with a painter of its own and a widget can have only one active at a time.
        QPainter p(this);
        const QRect r = contentsRect();
        // White goes down first because a hatch pattern paints only its lines; the gaps, and the
        // whole area for the empty style, show this white.
        p.fillRect(r, Qt::white);
        const Qt::BrushStyle s = BrushStyleFor(style_);
        if (s != Qt::NoBrush)
            p.fillRect(r, QBrush(WindowsColour(colour_), s));
    }
    QFrame::paintEvent(event);
}

// ---- The picker --------------------------------------------------------------------------------

TFormColor::TFormColor(Host& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName("FormColor");
    setWindowTitle(QString::fromUtf8("Color de la asignatura en el horario"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedLabel(this, "LFondo", QString::fromUtf8("Fondo")), 0, 0);
    grid->addWidget(NamedLabel(this, "LLetra", QString::fromUtf8("Letra")), 0, 1);
    fcColorListFondo = ColourList(this, "fcColorListFondo");
    fcColorListLetra = ColourList(this, "fcColorListLetra");
    grid->addWidget(fcColorListFondo, 1, 0);
    grid->addWidget(fcColorListLetra, 1, 1);

    auto* styleRow = new QHBoxLayout;
    QLabel* styleLabel = NamedLabel(this, "LEstilo", QString::fromUtf8("Estilo (Sólo al imprimir)"));
    ComboBoxEstilo = new QComboBox(this);
    ComboBoxEstilo->setObjectName("ComboBoxEstilo");
    styleLabel->setBuddy(ComboBoxEstilo);
    styleRow->addWidget(styleLabel);
    styleRow->addWidget(ComboBoxEstilo, 1);
    grid->addLayout(styleRow, 2, 0, 1, 2);

    auto* panel = new QFrame(this);
    panel->setObjectName("PanelMuestra");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* sample = new QGridLayout(panel);
    sample->addWidget(NamedLabel(panel, "LMuestra", QString::fromUtf8("Muestra")), 0, 0, 1, 2);
    ShapeMuestra = new ColourSample("ShapeMuestra", "LabelMuestra", panel);
    ShapeMuestraSolido = new ColourSample("ShapeMuestraSolido", "LabelMuestraSolido", panel);
    LabelMuestra = ShapeMuestra->Label();
    LabelMuestraSolido = ShapeMuestraSolido->Label();
    sample->addWidget(ShapeMuestra, 1, 0);
    sample->addWidget(ShapeMuestraSolido, 1, 1);
    grid->addWidget(panel, 3, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    BOtrosColores = NamedButton(this, "BOtrosColores", QString::fromUtf8("Otros Colores"));
    BOK = NamedButton(this, "BOK", QString::fromUtf8("OK"));
    BOK->setDefault(true);
    BCancelar = NamedButton(this, "BCancelar", QString::fromUtf8("Cancelar"));
    buttons->addWidget(BOtrosColores);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancelar);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(fcColorListFondo, &QListWidget::itemDoubleClicked, this, [this] { fcColorListFondoDblClick(); });
    connect(fcColorListLetra, &QListWidget::itemDoubleClicked, this, [this] { fcColorListLetraDblClick(); });
    // FormActivate refills the box under filling_, and those index changes are not choices of the
    // user.
    connect(ComboBoxEstilo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            ComboBoxEstiloChange(i);
    });
    connect(BOtrosColores, &QPushButton::clicked, this, [this] { BOtrosColoresClick(); });
    connect(BOK, &QPushButton::clicked, this, [this] { done(1); });
    // PickRowColours accepts only 1, so 2 counts as cancelled, as does the 0 that QDialog gives on
    // Escape.
    connect(BCancelar, &QPushButton::clicked, this, [this] { done(2); });
    MarkDesignedCaptions(*this);
}

// Sets the values only. The samples, lists and style box take them over in FormActivate when the
// dialog is shown, so call this before running it.
void TFormColor::SetChoice(const ColourChoice& c)
{
    ColorFondo = c.ColorFondo;
    ColorLetra = c.ColorLetra;
    EstiloFondo = BrushStyleOf(c.EstiloFondo);
}

void TFormColor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Refilling is kept to the program's own showing of the dialog.
    if (!event->spontaneous())
        FormActivate();
}

void TFormColor::ShowSamples()
{
    ShapeMuestra->SetBrush(ColorFondo, EstiloFondo & 0xFF);
    // The second sample is always solid: the style matters only in print, so this one shows the
    // colour as it looks without a pattern.
    ShapeMuestraSolido->SetBrush(ColorFondo, 0);
    ShapeMuestra->SetTextColour(ColorLetra);
    ShapeMuestraSolido->SetTextColour(ColorLetra);
}

void TFormColor::FormActivate()
{
    ShowSamples();
    SelectColour(fcColorListFondo, ColorFondo);
    SelectColour(fcColorListLetra, ColorLetra);
    // Without the guard, adding the first entry to the empty box makes index 0 current, and the
    // change handler would overwrite EstiloFondo. A row with style 3 would then open, and be saved
    // on OK, with the style of index 0.
    filling_ = true;
    ComboBoxEstilo->clear();
    for (const BrushStyleName& s : BrushStyleNames())
        ComboBoxEstilo->addItem(FromCp1252(MessageText(host_, s.key, s.utf8Default)));
    // The position in the box is used as the style number, here and in ComboBoxEstiloChange, so
    // BrushStyleNames has to stay in style order.
    ComboBoxEstilo->setCurrentIndex(BrushStyleOf(EstiloFondo));
    filling_ = false;
}

// A colour is taken on a double click; a single click merely moves the mark in the list and leaves
// the value and the samples alone.
void TFormColor::fcColorListFondoDblClick()
{
    if (const std::optional<int32_t> c = SelectedColour(fcColorListFondo)) {
        ColorFondo = *c;
        ShowSamples();
    }
}

void TFormColor::fcColorListLetraDblClick()
{
    if (const std::optional<int32_t> c = SelectedColour(fcColorListLetra)) {
        ColorLetra = *c;
        ShowSamples();
    }
}

void TFormColor::ComboBoxEstiloChange(int index)
{
    // An index of -1 means that the box has no current entry, which is no style to store.
    if (index < 0)
        return;
    EstiloFondo = BrushStyleOf(index);
    ShowSamples();
}

// Changes the background only; the text colour can come from its list alone. A function in
// chooseColour replaces the standard dialog, and an empty or invalid answer leaves everything as
// it was.
void TFormColor::BOtrosColoresClick()
{
    const QColor start = WindowsColour(ColorFondo);
    std::optional<QColor> chosen;
    if (chooseColour) {
        chosen = chooseColour(start);
    } else {
        const QColor c = QColorDialog::getColor(start, this);
        if (c.isValid())
            chosen = c;
    }
    if (!chosen || !chosen->isValid())
        return;
    ColorFondo = FromQColor(*chosen);
    // A mixed colour is usually not among the swatches. The list then shows no mark, while
    // ColorFondo still holds the colour.
    SelectColour(fcColorListFondo, ColorFondo);
    ShowSamples();
}

std::optional<ColourChoice> PickRowColours(QWidget* parent, Host& host, const IniFile* language, dbf::Cursor& row,
                                           const QString& caption, const std::function<int(TFormColor&)>& run)
{
    // Without a current row there is nothing to read or write, so the picker is not even made.
    if (!row.Active() || row.RecNo() < 0)
        return std::nullopt;
    TFormColor picker(host, parent);
    if (language)
        TranslateForm(picker, *language);
    // Set after the translation, which could otherwise put the form's own title over the caller's
    // caption.
    picker.setWindowTitle(caption);
    picker.SetChoice(ChoiceFromStored(FieldText(row, "COLORFONDO"), FieldInteger(row, "ESTILOFOND"),
                                      FieldText(row, "COLORFUENT")));
    if ((run ? run(picker) : picker.exec()) != 1)
        return std::nullopt;
    const ColourChoice c = picker.Choice();
    RowWriter w(row);
    w.Edit();
    w.Text("COLORFONDO", ColourText(c.ColorFondo));
    w.Number("ESTILOFOND", c.EstiloFondo);
    w.Text("COLORFUENT", ColourText(c.ColorLetra));
    w.Post();
    // The writer is asked once, after the post, whether the edit succeeded. On failure the user
    // gets a message and the caller gets nothing, so it does not paint colours that the row may
    // not hold.
    if (const dbf::Result r = w.Result("the colours could not be written"); !r) {
        host.ShowMessage(MessageText(host, "SErrValor", "No se ha podido guardar el valor:") + "\n" +
                             Utf8ToCp1252(r.message()),
                         CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        return std::nullopt;
    }
    return c;
}

// ---- The docked sample --------------------------------------------------------------------------

TFormColorNomAsg::TFormColorNomAsg(Host& host, dbf::Cursor& table, QWidget* parent)
    : QWidget(parent), host_(host), table_(table)
{
    setObjectName("FormColorNomAsg");
    setWindowTitle(QString::fromUtf8("Color"));
    auto* column = new QVBoxLayout(this);
    auto* samples = new QHBoxLayout;
    ShapeMuestraSolido = new ColourSample("ShapeMuestraSolido", "LabelMuestraSolido", this);
    ShapeMuestra = new ColourSample("ShapeMuestra", "LabelMuestra", this);
    LabelMuestraSolido = ShapeMuestraSolido->Label();
    LabelMuestra = ShapeMuestra->Label();
    // White until ShowRowColours finds a row. It also matters later, as a row with an empty colour
    // text keeps the colour the sample already has.
    ShapeMuestraSolido->SetBrush(0xFFFFFF, 0);
    ShapeMuestra->SetBrush(0xFFFFFF, 0);
    samples->addWidget(ShapeMuestraSolido);
    samples->addWidget(ShapeMuestra);
    samples->addStretch(1);
    column->addLayout(samples);
    auto* row = new QHBoxLayout;
    BColorAsig = NamedButton(this, "BColorAsig", QString::fromUtf8("Color"));
    row->addWidget(BColorAsig);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    connect(BColorAsig, &QPushButton::clicked, this, [this] { BColorAsigClick(); });
    MarkDesignedCaptions(*this);
}

void TFormColorNomAsg::ShowRowColours()
{
    const bool row = table_.Active() && table_.RecNo() >= 0;
    BColorAsig->setEnabled(row);
    // With no row the button is disabled but the samples keep the last colours painted.
    if (!row)
        return;
    // The colour now in the sample is passed in as the one to keep for an empty text, so the
    // result can depend on the row shown before. Both colours are worked out before either sample
    // is changed.
    const int32_t back =
        SampleColour(FieldText(table_, "COLORFONDO"), ShapeMuestra->BrushColour(), kDefaultSampleBackground);
    const int32_t text = SampleColour(FieldText(table_, "COLORFUENT"), ShapeMuestra->TextColour(), kDefaultSampleText);
    ShapeMuestra->SetBrush(back, FieldInteger(table_, "ESTILOFOND"));
    ShapeMuestraSolido->SetBrush(back, 0);
    ShapeMuestra->SetTextColour(text);
    ShapeMuestraSolido->SetTextColour(text);
}

void TFormColorNomAsg::BColorAsigClick()
{
    if (!table_.Active() || table_.RecNo() < 0)
        return;
    // The language file is asked for at each click, so a change of language since the panel was
    // made reaches the next picker.
    const std::optional<ColourChoice> c =
        PickRowColours(this, host_, language ? language() : nullptr, table_,
                       FromCp1252(MessageText(host_, "SColorAsigHor", "Color de la asignatura en el horario")),
                       runPicker);
    if (!c)
        return;
    // Painted from the returned choice, which PickRowColours hands over only after the row was
    // written, so the row need not be read again.
    ShapeMuestra->SetBrush(c->ColorFondo, c->EstiloFondo);
    ShapeMuestraSolido->SetBrush(c->ColorFondo, 0);
    ShapeMuestra->SetTextColour(c->ColorLetra);
    ShapeMuestraSolido->SetTextColour(c->ColorLetra);
}

} // namespace zw
