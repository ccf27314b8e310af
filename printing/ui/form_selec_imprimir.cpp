/*
 * Builds and runs the modal dialog in which the user picks what to print, the paper, the margins,
 * the fonts and the page header. The constructor copies the caller's layout into edited_ and fills
 * the controls from that copy; header changes then live in header_ and font choices in row0_,
 * column0_ and list_. BOKClick checks the numeric boxes first and only afterwards gathers all of
 * these into edited_. RunSelecImprimir hands edited_ and Result to the caller after an accepted
 * exec, so a cancelled dialog changes nothing outside itself. Texts are Windows-1252 in the
 * program and are converted where they meet a widget.
 */
#include "printing/ui/form_selec_imprimir.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/qt/window_fit.h"
#include "printing/paper_sizes.h"
#include "printing/report_rows.h"
#include "printing/ui/designer_view.h"
#include "printing/ui/form_helpers.h"
#include "shell/language.h"
#include "shell/settings.h"
#include "shell/ui/fonts.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

// The steps depend on their order: the widgets are made and connected, then take their values from
// edited_, then are translated. The caption and the model label come after the translation because
// they are put together at run time, and the size is fitted last, to the final texts.
TFormSelecImprimir::TFormSelecImprimir(const CellLayout& layout, SelecImprimirSetup setup, QWidget* parent)
    : QDialog(parent), edited_(layout), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("FormSelecImprimir"));
    setWindowTitle(QStringLiteral("Selección"));
    const int view = IsViewKind(setup_.viewKind) ? setup_.viewKind : ViewTeacher;
    // The corrected kind is stored back because BDefectoClick reads setup_.viewKind again; an
    // unknown kind thus means the teachers' page there too.
    setup_.viewKind = view;
    // All but the OK and Cancel row scrolls on a screen too small for it.
    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ScrollingBody(body, this), 1);

    // ---- The page header's designer ----------------------------------------
    view_ = new DesignerView(header_, this, false, Qt::white);
    auto* headerBox = new QGroupBox(QStringLiteral("Cabecera de la página"), this);
    headerBox->setObjectName(QStringLiteral("GBCabecera"));
    auto* headerLayout = new QVBoxLayout(headerBox);
    auto* buttons = new QWidget(headerBox);
    buttons->setObjectName(QStringLiteral("fcButtonGroup1"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(2);
    // The buttons come from the shared table, and the tag is what links a button to its header
    // element: buttonEnabled below receives the same tag.
    for (const HeaderButton& b : HeaderButtons()) {
        QPushButton* button = view_->AddElementButton(buttons, b.name, QString::fromUtf8(b.caption), b.tag,
                                                      QString::fromUtf8(b.text), b.tag >= kHeaderLogoTag);
        buttonsLayout->addWidget(button);
    }
    buttonsLayout->addStretch(1);
    // A button works on the pages that print its element, while the band
    // does not hold one already.
    view_->buttonEnabled = [this, view](int tag) { return HeaderButtonEnabled(tag, view) && !header_.Shows(tag); };
    headerLayout->addWidget(buttons);
    view_->ScrollBox1->setMinimumHeight(110);
    headerLayout->addWidget(view_->ScrollBox1, 1);
    // These font controls belong to the designer view, which makes them and handles them; here
    // they are only given a place under the header band.
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(view_->BFuente);
    fontRow->addWidget(view_->FontCombo, 1);
    fontRow->addWidget(view_->FontSizeCombo);
    fontRow->addWidget(view_->BBorrar);
    fontRow->addStretch(1);
    headerLayout->addLayout(fontRow);
    main->addWidget(headerBox, 1);

    // ---- Selection, options, paper, margins -----------------------------------
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* range = new QGridLayout;
    LDesde = NamedLabel(this, "LDesde", QStringLiteral("Desde horario nº"));
    EdDesde = Named(new QLineEdit(this), "EdDesde");
    Lhasta = NamedLabel(this, "Lhasta", QStringLiteral("hasta horario nº"));
    EdHasta = Named(new QLineEdit(this), "EdHasta");
    for (QLineEdit* e : {EdDesde, EdHasta})
        e->setMaximumWidth(70);
    range->addWidget(LDesde, 0, 0);
    range->addWidget(EdDesde, 0, 1);
    range->addWidget(Lhasta, 0, 2);
    range->addWidget(EdHasta, 0, 3);
    range->setColumnStretch(4, 1);
    left->addLayout(range);
    LabAbrev = NamedLabel(this, "LabAbrev",
                          QStringLiteral("Solo los siguientes horarios (abreviaturas separadas por comas)"));
    LabAbrev->setWordWrap(true);
    EdAbrevHorarios = Named(new QLineEdit(this), "EdAbrevHorarios");
    // The list is kept with a comma before and after it in 99 characters.
    EdAbrevHorarios->setMaxLength(static_cast<int>(kSelectionTextLimit) - 2);
    left->addWidget(LabAbrev);
    left->addWidget(EdAbrevHorarios);
    auto* depart = new QHBoxLayout;
    LDepart = NamedLabel(this, "LDepart", QStringLiteral("Departamento:"));
    EdDepart = Named(new QComboBox(this), "EdDepart");
    // The blank first row stands for no choice of department. It is the row selected at the start,
    // and Result then returns an empty department.
    EdDepart->addItem(QString());
    for (const std::string& d : setup_.departments)
        EdDepart->addItem(FromCp1252(d));
    depart->addWidget(LDepart);
    depart->addWidget(EdDepart, 1);
    left->addLayout(depart);
    CBHorActual = Named(new QCheckBox(QStringLiteral("Imprimir solo horario actual"), this), "CBHorActual");
    left->addWidget(CBHorActual);
    CBLineas = Named(new QCheckBox(QStringLiteral("Dibujar líneas"), this), "CBLineas");
    CBBorrador = Named(new QCheckBox(QStringLiteral("Borrador"), this), "CBBorrador");
    CBColor = Named(new QCheckBox(QStringLiteral("Imprimir en color"), this), "CBColor");
    CBComentarios = Named(new QCheckBox(QStringLiteral("Añadir comentarios"), this), "CBComentarios");
    CBListaProf = Named(new QCheckBox(QStringLiteral("Añadir lista de asignaturas"), this), "CBListaProf");
    CBUnoSolo = Named(new QCheckBox(QStringLiteral("Un solo horario en cada hoja"), this), "CBUnoSolo");
    CBAjustarCeldas = Named(new QCheckBox(QStringLiteral("Ajustar celdas en altura"), this), "CBAjustarCeldas");
    auto* options = new QGridLayout;
    const QCheckBox* order[] = {CBLineas, CBBorrador, CBColor, CBComentarios, CBListaProf, CBUnoSolo, CBAjustarCeldas};
    // Fills the grid by columns of four: boxes 0 to 3 go down column 0 and 4 to 6 down column 1,
    // so CBListaProf, index 4, lands in row 0 of column 1. The cast only undoes the const of the
    // array's pointers, as addWidget takes a plain one.
    for (int i = 0; i < 7; ++i)
        options->addWidget(const_cast<QCheckBox*>(order[i]), i % 4, i / 4);
    left->addLayout(options);
    auto* fonts = new QHBoxLayout;
    BFuenteFila0 = NamedButton(this, "BFuenteFila0", QStringLiteral("Fuente de la fila 0"));
    BFuenteColum0 = NamedButton(this, "BFuenteColum0", QStringLiteral("Fuente de la columna 0"));
    BFuenteListados = NamedButton(this, "BFuenteListados", QStringLiteral("Fuente de los listados"));
    for (QPushButton* b : {BFuenteFila0, BFuenteColum0, BFuenteListados})
        fonts->addWidget(b);
    fonts->addStretch(1);
    left->addLayout(fonts);
    left->addStretch(1);
    middle->addLayout(left, 3);

    GBPapel = Named(new QGroupBox(QStringLiteral("Papel"), this), "GBPapel");
    auto* paper = new QGridLayout(GBPapel);
    paper->addWidget(NamedLabel(GBPapel, "LTamPapel", QStringLiteral("Tamaño del papel:")), 0, 0, 1, 4);
    CBTamPapel = Named(new QComboBox(GBPapel), "CBTamPapel");
    // The rows keep the order of PaperSizes(), because the row number itself is stored as the
    // layout's PaperIndex and passed to PaperBoxes.
    for (const PaperSize& p : PaperSizes())
        CBTamPapel->addItem(FromCp1252(p.name));
    paper->addWidget(CBTamPapel, 1, 0, 1, 4);
    LAncho = NamedLabel(GBPapel, "LAncho", QStringLiteral("Ancho:"));
    EditAncho = Named(new QLineEdit(GBPapel), "EditAncho");
    LAlto = NamedLabel(GBPapel, "LAlto", QStringLiteral("Alto:"));
    EditAlto = Named(new QLineEdit(GBPapel), "EditAlto");
    LColumnas = NamedLabel(GBPapel, "LColumnas", QStringLiteral("Columnas:"));
    EditColumnas = Named(new QLineEdit(GBPapel), "EditColumnas");
    paper->addWidget(LAncho, 2, 0);
    paper->addWidget(EditAncho, 2, 1);
    paper->addWidget(LAlto, 2, 2);
    paper->addWidget(EditAlto, 2, 3);
    paper->addWidget(LColumnas, 3, 0);
    paper->addWidget(EditColumnas, 3, 1);
    RGOrienta = Named(new QGroupBox(QStringLiteral("Orientación"), GBPapel), "RGOrienta");
    auto* orientation = new QHBoxLayout(RGOrienta);
    // The two radio buttons exclude each other because they share the parent RGOrienta. They carry
    // no caption, so the icon and the tool tip have to tell them apart.
    RBVertical = Named(new QRadioButton(RGOrienta), "RBVertical");
    RBHorizontal = Named(new QRadioButton(RGOrienta), "RBHorizontal");
    RBVertical->setIcon(SheetIcon(false));
    RBHorizontal->setIcon(SheetIcon(true));
    for (QRadioButton* r : {RBVertical, RBHorizontal}) {
        r->setIconSize(QSize(32, 32));
        orientation->addWidget(r);
    }
    RBVertical->setToolTip(QStringLiteral("Vertical"));
    RBHorizontal->setToolTip(QStringLiteral("Horizontal"));
    paper->addWidget(RGOrienta, 4, 0, 1, 4);
    paper->setRowStretch(5, 1);
    middle->addWidget(GBPapel, 2);

    GBMargenes = Named(new QGroupBox(QStringLiteral("Márgenes"), this), "GBMargenes");
    auto* margins = new QGridLayout(GBMargenes);
    LMargenSup = NamedLabel(GBMargenes, "LMargenSup", QStringLiteral("Superior:"));
    LMargenInf = NamedLabel(GBMargenes, "LMargenInf", QStringLiteral("Inferior:"));
    LMargenIzq = NamedLabel(GBMargenes, "LMargenIzq", QStringLiteral("Izquierdo:"));
    LMargenDer = NamedLabel(GBMargenes, "LMargenDer", QStringLiteral("Derecho:"));
    EditMargenSup = Named(new QLineEdit(GBMargenes), "EditMargenSup");
    EditMargenInf = Named(new QLineEdit(GBMargenes), "EditMargenInf");
    EditMargenIzq = Named(new QLineEdit(GBMargenes), "EditMargenIzq");
    EditMargenDer = Named(new QLineEdit(GBMargenes), "EditMargenDer");
    const std::pair<QLabel*, QLineEdit*> marginRows[] = {
        {LMargenSup, EditMargenSup}, {LMargenInf, EditMargenInf}, {LMargenIzq, EditMargenIzq}, {LMargenDer, EditMargenDer}};
    for (int i = 0; i < 4; ++i) {
        margins->addWidget(marginRows[i].first, i, 0);
        margins->addWidget(marginRows[i].second, i, 1);
    }
    margins->setRowStretch(4, 1);
    middle->addWidget(GBMargenes, 1);
    for (QLineEdit* e : {EditAncho, EditAlto, EditColumnas, EditMargenSup, EditMargenInf, EditMargenIzq, EditMargenDer})
        e->setMinimumWidth(50);
    main->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    LModeloCelda = NamedLabel(this, "LModeloCelda", QStringLiteral("Modelo de celda: 1"));
    BDefecto = NamedButton(this, "BDefecto", QStringLiteral("&Volver a valores por defecto"));
    BOK = NamedButton(this, "BOK", QStringLiteral("OK"));
    BCancelar = NamedButton(this, "BCancelar", QStringLiteral("Cancelar"));
    BOK->setDefault(true);
    bottom->addWidget(LModeloCelda);
    bottom->addSpacing(12);
    bottom->addWidget(BDefecto);
    bottom->addStretch(1);
    bottom->addWidget(BOK);
    bottom->addWidget(BCancelar);
    outer->addLayout(bottom);

    connect(BOK, &QPushButton::clicked, this, &TFormSelecImprimir::BOKClick);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BDefecto, &QPushButton::clicked, this, &TFormSelecImprimir::BDefectoClick);
    // activated and clicked come from the user's action only. The constructor's own
    // setCurrentIndex and setChecked calls below therefore do not run PaperChoice, which would
    // replace a size kept in the layout by the one of the paper row.
    connect(CBTamPapel, &QComboBox::activated, this, &TFormSelecImprimir::PaperChoice);
    connect(RBVertical, &QRadioButton::clicked, this, &TFormSelecImprimir::PaperChoice);
    connect(RBHorizontal, &QRadioButton::clicked, this, &TFormSelecImprimir::PaperChoice);
    // Each button passes its own working record by reference, so ChooseFont can change it in
    // place.
    connect(BFuenteFila0, &QPushButton::clicked, this, [this] { ChooseFont(row0_); });
    connect(BFuenteColum0, &QPushButton::clicked, this, [this] { ChooseFont(column0_); });
    connect(BFuenteListados, &QPushButton::clicked, this, [this] { ChooseFont(list_); });
    // A default that can be replaced: ChooseFont calls whatever is stored here at the time of the
    // click, and takes false as a cancelled choice.
    chooseFont = [this](QFont& font) { return ChooseFontDialog(font, this); };
    // The model's number goes into its label at run time.
    MarkDesignedCaptions(*this, {LModeloCelda});

    // ---- FormCreate ------------------------------------------------------------
    header_.Build(edited_, view, setup_.headerTexts);
    // The three fonts are worked on apart from edited_ and go back into it in BOKClick. Whoever
    // changes the fonts of edited_ must refresh these records too, or OK writes the old ones over
    // them.
    row0_ = edited_.Row0Font;
    column0_ = edited_.Column0Font;
    list_ = edited_.ListFont;
    ShowFonts();
    // The lists' font follows the same test as the header element of tag 0, so both are offered on
    // the same views.
    BFuenteListados->setEnabled(HeaderButtonEnabled(0, view));
    view_->Sync();

    // What is shown depends on the view and on whether the program works with bands. Hiding is
    // also read later: Result ignores CBHorActual and EdDepart while they are hidden.
    const PrintDialogShown shown = PrintDialogControls(view, setup_.usarBandas);
    for (QWidget* w : {static_cast<QWidget*>(CBComentarios), static_cast<QWidget*>(CBListaProf),
                       static_cast<QWidget*>(CBHorActual), static_cast<QWidget*>(CBUnoSolo)})
        w->setVisible(shown.singleOptions);
    LDepart->setVisible(shown.department);
    EdDepart->setVisible(shown.department);
    EdDepart->setCurrentIndex(0);
    CBAjustarCeldas->setVisible(shown.fitCells);

    // Hidden boxes are filled as well. BOKClick reads all seven without asking whether they are
    // shown, so an option that does not apply to this view reaches StorePrintPage with the value
    // it had in the layout.
    const PrintOptions o = PrintOptionsOf(edited_);
    CBLineas->setChecked(o.drawLines);
    CBBorrador->setChecked(o.draft);
    CBColor->setChecked(o.colour);
    CBComentarios->setChecked(o.comments);
    CBListaProf->setChecked(o.subjectList);
    CBUnoSolo->setChecked(o.onePerSheet);
    CBAjustarCeldas->setChecked(o.fitCells);
    // A row outside the table leaves the paper box without a choice.
    CBTamPapel->setCurrentIndex(edited_.PaperIndex >= 0 && edited_.PaperIndex < CBTamPapel->count()
                                    ? edited_.PaperIndex
                                    : -1);
    (edited_.Orientation == 1 ? RBHorizontal : RBVertical)->setChecked(true);
    // The same seven boxes, through the same Box mapping, are read back in BOKClick; a new PageBox
    // value has to be added to both lists.
    const PageBoxTexts texts = PageBoxTextsOf(edited_, setup_.decimalPoint);
    for (PageBox b : {PageBox::Width, PageBox::Height, PageBox::Columns, PageBox::MarginTop, PageBox::MarginLeft,
                      PageBox::MarginBottom, PageBox::MarginRight})
        Box(b)->setText(QString::fromStdString(texts[b]));

    // The caller's part: translated, the kind in the caption, the model.
    if (setup_.language && setup_.language->File())
        TranslateForm(*this, *setup_.language->File());
    // Any kind other than groups and rooms takes the teachers' word.
    const ResourceKind kind = ViewResourceKind(view);
    const std::string word = kind == ResourceKind::Group  ? Translate("SGrupos", "Grupos")
                             : kind == ResourceKind::Room ? Translate("SAulas", "Aulas")
                                                          : Translate("SProfes", "Profesores");
    // windowTitle() already holds the translated text at this point, so the words are appended to
    // it. With the Spanish defaults a group view gives "Selección Horario Grupos".
    setWindowTitle(windowTitle() + QStringLiteral(" ") + FromCp1252(Translate("SHorario", "Horario")) +
                   QStringLiteral(" ") + FromCp1252(word));
    // The model counts from 0 in the setup and from 1 on screen: model 0 reads "Modelo de celda
    // 1". The clamp keeps a number outside the table within the first and the last model. arg
    // works on " %1" alone, so a percent sign in the translated word is left as it is.
    LModeloCelda->setText(FromCp1252(Translate("LModeloCelda", "Modelo de celda")) +
                          QStringLiteral(" %1").arg(std::clamp(setup_.model, 0, CellLayoutModels - 1) + 1));
    ResizeToContentWithinScreen(*this, 1000, 580);
}

TFormSelecImprimir::~TFormSelecImprimir() = default;

// Both branches give Windows-1252, so callers can pass the result through FromCp1252 whether or
// not a language is set.
std::string TFormSelecImprimir::Translate(std::string_view key, std::string_view utf8Default) const
{
    return setup_.language ? setup_.language->Translate(key, utf8Default) : Utf8ToCp1252(utf8Default);
}

// MarginRight leaves the switch and takes the final return, so the result is never null. A value
// added to PageBox without a case here would silently give the right margin's box.
QLineEdit* TFormSelecImprimir::Box(PageBox box) const
{
    switch (box) {
    case PageBox::Width: return EditAncho;
    case PageBox::Height: return EditAlto;
    case PageBox::Columns: return EditColumnas;
    case PageBox::MarginTop: return EditMargenSup;
    case PageBox::MarginLeft: return EditMargenIzq;
    case PageBox::MarginBottom: return EditMargenInf;
    case PageBox::MarginRight: break;
    }
    return EditMargenDer;
}

// Has to pair with Box case by case: BOKClick takes the refused box from Box and its name in the
// message from here.
QLabel* TFormSelecImprimir::BoxLabel(PageBox box) const
{
    switch (box) {
    case PageBox::Width: return LAncho;
    case PageBox::Height: return LAlto;
    case PageBox::Columns: return LColumnas;
    case PageBox::MarginTop: return LMargenSup;
    case PageBox::MarginLeft: return LMargenIzq;
    case PageBox::MarginBottom: return LMargenInf;
    case PageBox::MarginRight: break;
    }
    return LMargenDer;
}

// Uses the coding of the layout's Orientation, 1 for horizontal and 0 for vertical, so the result
// can be passed on and stored directly.
int TFormSelecImprimir::Orientation() const
{
    return RBHorizontal->isChecked() ? 1 : 0;
}

// To be called after every change of the three records, since the buttons do not follow them by
// themselves.
void TFormSelecImprimir::ShowFonts()
{
    ShowFontOn(BFuenteFila0, row0_);
    ShowFontOn(BFuenteColum0, column0_);
    ShowFontOn(BFuenteListados, list_);
}

// Works on a QFont made from the record; the record changes only when the chooser returns true, so
// a cancelled choice loses nothing.
void TFormSelecImprimir::ChooseFont(FontRecord& font)
{
    QFont f = ToQFont(font);
    if (!chooseFont || !chooseFont(f))
        return;
    // A QFont has no colour, so the colour of the old record is carried over; without it a change
    // of font would lose it.
    font = FromQFont(f, font.colour);
    ShowFonts();
}

void TFormSelecImprimir::PaperChoice()
{
    double width = 0, height = 0;
    // When there is no size for the chosen row, width and height keep what the user typed.
    if (!PaperBoxes(CBTamPapel->currentIndex(), Orientation(), width, height))
        return;
    EditAncho->setText(QString::fromStdString(NumberText(width, setup_.decimalPoint)));
    EditAlto->setText(QString::fromStdString(NumberText(height, setup_.decimalPoint)));
}

// Acts on the dialog's own copy only, so Cancel still discards the defaults. LayoutPagePart limits
// the reset to the page part of the layout.
void TFormSelecImprimir::BDefectoClick()
{
    CellLayoutDefaults(edited_, setup_.viewKind, LayoutPagePart, setup_.periods);
    // Set again after the defaults so that the layout stays bound to the resource kind of this
    // dialog's view.
    edited_.BoundTable = ViewResourceKind(setup_.viewKind);
    // header_ and the three font records hold their own state, which BOKClick writes into edited_.
    // They must be reloaded from the new defaults here, or the next OK would put the previous
    // header and fonts back.
    header_.Build(edited_, setup_.viewKind, setup_.headerTexts);
    row0_ = edited_.Row0Font;
    column0_ = edited_.Column0Font;
    list_ = edited_.ListFont;
    ShowFonts();
    // The designer view shows header_, which has just been rebuilt, so its buttons and its drawing
    // are brought into line with the new content.
    view_->ReleaseButtons();
    view_->Sync();
}

// Runs in three steps: collect the texts, check them, write. A refused box returns before anything
// is written to edited_, so the user can correct it or cancel without a half-changed layout.
void TFormSelecImprimir::BOKClick()
{
    PageBoxTexts texts;
    for (PageBox b : {PageBox::Width, PageBox::Height, PageBox::Columns, PageBox::MarginTop, PageBox::MarginLeft,
                      PageBox::MarginBottom, PageBox::MarginRight})
        texts[b] = Box(b)->text().toStdString();
    // The margins leave room for the bands as OK would store them.
    CellLayout bands = edited_;
    // The header is stored into a scratch copy first, because the check needs the height of the
    // bands while edited_ must stay untouched until every box is accepted.
    header_.Store(bands);
    const PageBoxesRead read = ReadPageBoxes(texts, Orientation(), &bands);
    // One refused box is reported at a time. The message starts with the box's own label: "abc" as
    // the width gives "Ancho: «abc» no es un número válido." with the Spanish texts.
    if (read.error) {
        const PageBoxError& e = *read.error;
        QLineEdit* box = Box(e.box);
        const std::string typed = ToCp1252(box->text());
        std::string text = ToCp1252(BoxLabel(e.box)->text()) + " ";
        // The null host takes the place of a missing one, so the texts can be built and the
        // message sent without further tests.
        Host& host = setup_.host ? *setup_.host : Host::Null();
        // The order of the branches matters. The faults of the text itself come first and read the
        // same for any box; what is left for width, height and columns is a range with both ends,
        // and only margins reach the last two branches, where the lower end is always written as
        // 0.
        if (e.kind == PageBoxError::NotANumber) {
            text += FormattedMessage(host, "SNumeroNoValido", "«%s» no es un número válido.", typed);
        } else if (e.kind == PageBoxError::NotWhole) {
            text += FormattedMessage(host, "SEnteroNoValido", "«%s» no es un número entero válido.", typed);
        } else if (e.box == PageBox::Width || e.box == PageBox::Height || e.box == PageBox::Columns) {
            text += FormattedMessage(host, "SFueraDeLimites", "«%s» está fuera de los límites: de %s a %s.", typed,
                                     NumberText(e.low, setup_.decimalPoint), NumberText(e.high, setup_.decimalPoint));
        } else if (e.kind == PageBoxError::NoRoom) {
            text += FormattedMessage(host, "SMargenSinSitio",
                                     "«%s»: con este papel y estos márgenes no caben la cabecera y una fila de celdas.",
                                     typed);
        } else {
            text += FormattedMessage(host, "SMargenFueraDeLimites",
                                     "«%s»: el margen debe ser de 0 a %s mm.",
                                     typed, NumberText(e.high, setup_.decimalPoint));
        }
        host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        // With the focus on the refused box and its text selected, the next key typed replaces the
        // entry.
        box->setFocus();
        box->selectAll();
        return;
    }
    // From here on nothing can be refused, so edited_ may be written piece by piece.
    PrintOptions o;
    o.drawLines = CBLineas->isChecked();
    o.draft = CBBorrador->isChecked();
    o.colour = CBColor->isChecked();
    o.comments = CBComentarios->isChecked();
    o.subjectList = CBListaProf->isChecked();
    o.onePerSheet = CBUnoSolo->isChecked();
    o.fitCells = CBAjustarCeldas->isChecked();
    // Takes the numbers parsed by the check above, not the texts again, so what is stored is what
    // was checked. The paper row is -1 when the box has no choice.
    StorePrintPage(edited_, o, CBTamPapel->currentIndex(), Orientation(), read.values);
    edited_.Row0Font = row0_;
    edited_.Column0Font = column0_;
    edited_.ListFont = list_;
    // The same header went into the scratch copy for the check, so the margins accepted above fit
    // the bands stored here.
    header_.Store(edited_);
    // Ends exec with Accepted, the only outcome after which RunSelecImprimir copies the layout
    // out.
    accept();
}

// Joins two sources: the page values come from edited_, which holds the user's entries only once
// BOKClick has written them, and the selection is read straight from the widgets. It is therefore
// to be called after OK and while the dialog still exists.
PrintDialogResult TFormSelecImprimir::Result() const
{
    PrintDialogResult r = PageResultOf(edited_);
    // isHidden tells whether the box itself was hidden for this view. isVisible would not do here:
    // it is false for every child once the dialog has closed, and the choice would be lost.
    r.onlyCurrent = !CBHorActual->isHidden() && CBHorActual->isChecked();
    r.from = ToCp1252(EdDesde->text());
    r.to = ToCp1252(EdHasta->text());
    r.list = ToCp1252(EdAbrevHorarios->text());
    // A department is passed on only for a view that offers the choice; an empty text means no
    // restriction was picked.
    r.department = EdDepart->isHidden() ? std::string() : ToCp1252(EdDepart->currentText());
    return r;
}

// ---- The prints' road ----------------------------------------------------------------------

HeaderTexts HeaderTextsOf(const PrintContext& ctx)
{
    HeaderTexts t;
    // Gives Windows-1252 with or without a language, like the words taken from the settings, so
    // that all the header texts share one encoding.
    auto tr = [&](std::string_view key, std::string_view utf8) {
        return ctx.language ? ctx.language->Translate(key, utf8) : Utf8ToCp1252(utf8);
    };
    t.centre = ctx.centreName;
    // These four words come from the user's settings and not from the language file.
    t.timetableWord = std::string(TextOf(ctx.settings.TimetableWord));
    t.teacherWord = std::string(TextOf(ctx.settings.TeacherWord));
    t.groupWord = std::string(TextOf(ctx.settings.GroupWord));
    t.roomWord = std::string(TextOf(ctx.settings.RoomWord));
    t.number = tr("SNum", "Nº");
    t.abbreviation = tr("SAbrev", "Abrev");
    t.name = tr("SNombre", "Nombre");
    // This label is looked up in a section of its own. Its default is plain ASCII, the same bytes
    // in UTF-8 and in Windows-1252, so it needs no conversion.
    t.department = ctx.language ? ctx.language->TranslateSection("SelecImprimir", "BDepartamento", "Departamento:")
                                : std::string("Departamento:");
    t.tutor = tr("STutor", "Tutor:");
    t.logo = tr("SLogo", "Logo");
    return t;
}

SelecImprimirSetup SelecImprimirSetupOf(const PrintContext& ctx, int viewKind)
{
    SelecImprimirSetup setup;
    setup.viewKind = viewKind;
    // The settings keep one model per view kind, counted from 0: view kind 3 reads entry 2. The
    // test keeps a kind outside 1..6 from indexing past the array; it takes model 0.
    setup.model = IsViewKind(viewKind) ? ctx.settings.CellLayoutModel[static_cast<size_t>(viewKind - 1)] : 0;
    setup.usarBandas = ctx.m.UsarBandas != 0;
    setup.periods = ctx.m.Periods;
    setup.headerTexts = HeaderTextsOf(ctx);
    // Without the tables the list stays empty and the dialog offers the blank department alone.
    if (ctx.tables)
        setup.departments = DepartmentNames(*ctx.tables);
    // Only a comma is kept as such; any other decimal sign, also one outside Latin-1, which
    // toLatin1 turns into 0, becomes a point.
    setup.decimalPoint = QLocale().decimalPoint().at(0).toLatin1() == ',' ? ',' : '.';
    setup.language = ctx.language;
    setup.host = ctx.host;
    return setup;
}

bool RunSelecImprimir(PrintContext& ctx, CellLayout& layout, int viewKind, PrintDialogResult& result, QWidget* parent)
{
    // The constructor would take an unknown kind for teachers; here it is refused before any
    // dialog appears, with layout and result untouched.
    if (!IsViewKind(viewKind))
        return false;
    TFormSelecImprimir dialog(layout, SelecImprimirSetupOf(ctx, viewKind), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both are taken while the dialog is alive, since Result reads its widgets.
    layout = dialog.EditedLayout();
    result = dialog.Result();
    return true;
}

// Lets the print code ask for the selection through the PrintSelectionDialog interface, without
// knowing about Qt widgets. The context is held by reference and must outlive this object.
bool QtPrintSelectionDialog::Run(CellLayout& layout, int kind, PrintDialogResult& result)
{
    return RunSelecImprimir(ctx_, layout, kind, result, parent_);
}

} // namespace zw
