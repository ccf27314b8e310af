/*
 * Lets the user design what a timetable cell shows, on a private copy of one view kind's models.
 * The state is split between edit_ with the model records, cell_ with the elements on the band and
 * options_ with the other settings. Loading goes from edit_ to cell_ and options_ and from there
 * to the widgets. Before a model switch or a commit the widgets are read back and handed to edit_
 * together with cell_. RunConfCelda writes to the caller's layouts only after the dialog was
 * accepted.
 */
#include "printing/ui/form_conf_celda.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/qt/window_fit.h"
#include "printing/ui/designer_view.h"
#include "printing/ui/form_helpers.h"
#include "shell/language.h"
#include "shell/ui/fonts.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

QString ConfCeldaCaption(const QString& translatedCaption, int viewKind, const Language* language)
{
    struct Word {
        const char* key;
        const char* word;
        const char* caption;
    };
    static constexpr Word kWords[ViewKinds] = {
        {"SProfe", "Profesor", "Configuración de celda de profesor"},
        {"SGrupo", "Grupo", "Configuración de celda de grupo"},
        {"SAula", "Aula", "Configuración de celda de aula"},
        {"SProfes", "Profesores", "Configuración de celda de profesores"},
        {"SGrupos", "Grupos", "Configuración de celda de grupos"},
        {"SAulas", "Aulas", "Configuración de celda de aulas"},
    };
    // View kinds count from 1 and the table from 0, so kind 3 takes index 2, "Aula". A value that
    // is no view kind falls back to index 0, the teacher entry, instead of reading past the table.
    const Word& w = kWords[static_cast<size_t>(IsViewKind(viewKind) ? viewKind - 1 : 0)];
    // Both branches give Windows-1252 bytes, since the literal is UTF-8 and is converted here.
    // That is why the word passes through FromCp1252 before it joins the QString.
    const std::string word = language ? language->Translate(w.key, w.word) : Utf8ToCp1252(w.word);
    // Without a word the title would end in a bare space, so the complete Spanish caption replaces
    // it and translatedCaption is dropped.
    if (word.empty())
        return QString::fromUtf8(w.caption);
    return translatedCaption + QStringLiteral(" ") + FromCp1252(word);
}

TFormConfCelda::TFormConfCelda(const CellLayoutGrid& layouts, int viewKind, int model, int periods,
                               const Language* language, QWidget* parent)
    : QDialog(parent), edit_(layouts, viewKind, model, periods), language_(language)
{
    setObjectName(QStringLiteral("FormConfCelda"));
    setWindowTitle(QStringLiteral("Configuración de celda de"));
    // Taken from edit_ and not from the parameter, so that the visibility and the caption below
    // follow the kind the edited copy holds.
    const int view = edit_.ViewKind();
    // All but the OK and Cancel row scrolls on a screen too small for it.
    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ScrollingBody(body, this), 1);

    auto* top = new QHBoxLayout;
    RGModelosCeldas = Named(new QGroupBox(QStringLiteral("Modelos de celdas"), this), "RGModelosCeldas");
    auto* models = new QVBoxLayout(RGModelosCeldas);
    for (int i = 0; i < CellLayoutModels; ++i) {
        auto* rb = new QRadioButton(QStringLiteral("Modelo %1").arg(i + 1), RGModelosCeldas);
        rb->setObjectName(QStringLiteral("RBModeloCelda%1").arg(i + 1));
        // The clicked signal comes only from a user's press or a click() call. The setChecked in
        // LoadWidgets does not emit it, so showing a model does not lead back into ModelClick.
        // Models count from 0 here: "Modelo 1" passes 0.
        connect(rb, &QRadioButton::clicked, this, [this, i] { ModelClick(i); });
        models->addWidget(rb);
        RBModeloCelda[static_cast<size_t>(i)] = rb;
    }
    models->addStretch(1);
    top->addWidget(RGModelosCeldas);

    view_ = new DesignerView(cell_, this, true, QColor(0x4A, 0x78, 0xD0));
    auto* centre = new QVBoxLayout;
    view_->ScrollBox1->setMinimumSize(360, 120);
    centre->addWidget(view_->ScrollBox1, 1);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(view_->BFuente);
    fontRow->addWidget(view_->FontCombo, 1);
    fontRow->addWidget(view_->FontSizeCombo);
    fontRow->addWidget(view_->BBorrar);
    centre->addLayout(fontRow);
    LExplicacion = NamedLabel(this, "LExplicacion",
                              QStringLiteral("Pulsar en los botones para seleccionar un elemento.\n"
                                             "A continuación hacer click en la banda azul para situar el elemento.\n"
                                             "Los elementos se pueden cambiar de posición y redimensionar.\n"
                                             "Se pueden usar un máximo de 10.\n"
                                             "La banda azul indica el tamaño de cada línea de una celda.\n"
                                             "También se puede redimensionar."));
    LExplicacion->setWordWrap(true);
    centre->addWidget(LExplicacion);
    top->addLayout(centre, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("fcButtonGroup1"));
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    int n = 0;
    // Three buttons go in a row: the fifth has n = 4 and lands in row 1, column 1. The number
    // passed to the view counts from 1, so that button gets 5.
    for (const CellButton& b : CellButtons()) {
        QPushButton* button =
            view_->AddElementButton(buttons, b.name, QString::fromUtf8(b.caption), n + 1, QString::fromUtf8(b.text));
        grid->addWidget(button, n / 3, n % 3);
        ++n;
    }
    // The division rounds up to the first row without buttons: 7 buttons use rows 0 to 2 and (7 +
    // 2) / 3 is 3. That empty row takes the spare height and keeps the buttons together at the
    // top.
    grid->setRowStretch((n + 2) / 3, 1);
    top->addWidget(buttons);
    main->addLayout(top, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* options = new QGridLayout(Panel1);
    LNumLineas = NamedLabel(Panel1, "LNumLineas", QStringLiteral("Número de líneas:"));
    SpinNLin = Named(new QSpinBox(Panel1), "SpinNLin");
    SpinNLin->setRange(1, MaxCellLines);
    LMostrar = NamedLabel(Panel1, "LMostrar", QStringLiteral("Mostrar desde hora:"));
    SpinDesde = Named(new QSpinBox(Panel1), "SpinDesde");
    LHasta = NamedLabel(Panel1, "LHasta", QStringLiteral("hasta hora:"));
    SpinHasta = Named(new QSpinBox(Panel1), "SpinHasta");
    // Keeps the upper limit at 1 or more, so the boxes have a valid range even for 0 periods,
    // which gives 1 to 1.
    const int last = std::clamp(periods, 1, MaxPeriods);
    for (QSpinBox* s : {SpinDesde, SpinHasta})
        s->setRange(1, last);
    options->addWidget(LNumLineas, 0, 0);
    options->addWidget(SpinNLin, 0, 1);
    options->addWidget(LMostrar, 1, 0);
    options->addWidget(SpinDesde, 1, 1);
    options->addWidget(LHasta, 1, 2);
    options->addWidget(SpinHasta, 1, 3);
    CBAcumularGrupos = Named(new QCheckBox(QStringLiteral("Acumular grupos en una sola línea"), Panel1), "CBAcumularGrupos");
    CBColor = Named(new QCheckBox(QStringLiteral("Ver en color"), Panel1), "CBColor");
    CBRepEnCadaCelda = Named(new QCheckBox(QStringLiteral("Escribir en todas las celdas (en sesiones múltiples)"), Panel1),
                             "CBRepEnCadaCelda");
    CBOcultarColumnaHoras =
        Named(new QCheckBox(QStringLiteral("Ocultar la primera columna (horas)"), Panel1), "CBOcultarColumnaHoras");
    options->addWidget(CBAcumularGrupos, 0, 4);
    options->addWidget(CBColor, 1, 4);
    options->addWidget(CBRepEnCadaCelda, 2, 4);
    options->addWidget(CBOcultarColumnaHoras, 3, 4);
    BFuenteTextos = NamedButton(Panel1, "BFuenteTextos", QStringLiteral("&Fuente de otros textos"));
    BDefecto = NamedButton(Panel1, "BDefecto", QStringLiteral("&Valores por defecto (modelo &pequeño)"));
    options->addWidget(BFuenteTextos, 2, 0, 1, 4);
    options->addWidget(BDefecto, 3, 0, 1, 4);
    options->setColumnStretch(5, 1);
    // Presses that reach the panel are seen in eventFilter, because the dialog's own
    // mousePressEvent handles only what is delivered to the dialog.
    Panel1->installEventFilter(this);
    main->addWidget(Panel1);

    auto* bottom = new QHBoxLayout;
    BOK = NamedButton(this, "BOK", QStringLiteral("&OK"));
    BCancelar = NamedButton(this, "BCancelar", QStringLiteral("&Cancelar"));
    BOK->setDefault(true);
    bottom->addStretch(1);
    bottom->addWidget(BOK);
    bottom->addWidget(BCancelar);
    outer->addLayout(bottom);

    connect(BOK, &QPushButton::clicked, this, &TFormConfCelda::BOKClick);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BDefecto, &QPushButton::clicked, this, &TFormConfCelda::BDefectoClick);
    // The two period boxes push each other so that the first never passes the last: with 3 to 5
    // shown, raising the first to 7 also moves the last to 7. The nested signal finds nothing left
    // to correct and stops there. While loading_ is set, nothing is pushed, otherwise a record
    // with first 6 and last 4 would turn into 4 and 4 just by being shown.
    connect(SpinDesde, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_ && SpinHasta->value() < v)
            SpinHasta->setValue(v);
    });
    connect(SpinHasta, &QSpinBox::valueChanged, this, [this](int v) {
        if (!loading_ && SpinDesde->value() > v)
            SpinDesde->setValue(v);
    });
    // No widget holds this font, so the choice goes straight into options_, from where
    // OptionsFromWidgets carries it on. A QFont has no colour, hence the old one is passed along.
    // When the dialog is cancelled options_ stays untouched.
    connect(BFuenteTextos, &QPushButton::clicked, this, [this] {
        QFont f = ToQFont(options_.otherFont);
        if (!chooseFont || !chooseFont(f))
            return;
        options_.otherFont = FromQFont(f, options_.otherFont.colour);
        ShowFontOn(BFuenteTextos, options_.otherFont);
    });
    // The handler above looks chooseFont up at the moment of the click, so setting it after the
    // connect is fine and a later replacement takes effect.
    chooseFont = [this](QFont& font) { return ChooseFontDialog(font, this); };
    // Before the model is loaded: the element labels of the band take their
    // texts from it, and the title its kind after the translation.
    MarkDesignedCaptions(*this);

    // FormCreate: the current model loaded and its button selected.
    cell_.Load(edit_.Current());
    // Both cell_ and options_ must be filled before LoadWidgets, which sets the boxes from
    // options_ and then syncs the view.
    options_ = CellOptionsOf(edit_.Current());
    LoadWidgets();
    // The options that do not belong to the kind.
    CBAcumularGrupos->setVisible(view == ViewTeacher || view == ViewAllTeachers);
    CBOcultarColumnaHoras->setVisible(IsSingleView(view));

    if (language_ && language_->File())
        TranslateForm(*this, *language_->File());
    // The title is both input and result here, so this may run only once: a second call would
    // append the kind's word again.
    setWindowTitle(ConfCeldaCaption(windowTitle(), view, language_));
    ResizeToContentWithinScreen(*this, 980, 560);
}

TFormConfCelda::~TFormConfCelda() = default;

std::string TFormConfCelda::Translate(std::string_view key, std::string_view utf8Default) const
{
    return language_ ? language_->Translate(key, utf8Default) : Utf8ToCp1252(utf8Default);
}

void TFormConfCelda::LoadWidgets()
{
    // Set for the whole load, so that the period boxes take the stored values one after the other
    // without adjusting each other.
    loading_ = true;
    RBModeloCelda[static_cast<size_t>(edit_.Model())]->setChecked(true);
    SpinNLin->setValue(options_.lineCount);
    SpinDesde->setValue(options_.firstPeriod);
    // A spin box pulls a value outside its range to the nearest end. With 8 periods a stored last
    // period of 12 shows as 8, and 8 is what OptionsFromWidgets then returns.
    SpinHasta->setValue(options_.lastPeriod);
    CBAcumularGrupos->setChecked(options_.accumulateGroups);
    CBColor->setChecked(options_.colour);
    CBRepEnCadaCelda->setChecked(options_.repeatInEveryCell);
    CBOcultarColumnaHoras->setChecked(options_.hideHoursColumn);
    ShowFontOn(BFuenteTextos, options_.otherFont);
    view_->ReleaseButtons();
    view_->Sync();
    loading_ = false;
}

CellOptions TFormConfCelda::OptionsFromWidgets() const
{
    // Starting from options_ keeps the fields that have no box, such as otherFont. A new option
    // without a widget is carried along in the same way.
    CellOptions o = options_;
    o.lineCount = SpinNLin->value();
    o.firstPeriod = SpinDesde->value();
    o.lastPeriod = SpinHasta->value();
    o.accumulateGroups = CBAcumularGrupos->isChecked();
    o.colour = CBColor->isChecked();
    o.repeatInEveryCell = CBRepEnCadaCelda->isChecked();
    o.hideHoursColumn = CBOcultarColumnaHoras->isChecked();
    return o;
}

void TFormConfCelda::ModelClick(int model)
{
    // A radio button that is already checked still emits clicked, and there is nothing to switch
    // then.
    if (model == edit_.Model())
        return;
    // The boxes must be read before the switch: SwitchModel receives the elements and options of
    // the model being left, and edits still only in the widgets would be overwritten by
    // LoadWidgets.
    options_ = OptionsFromWidgets();
    edit_.SwitchModel(model, cell_, options_);
    LoadWidgets();
}

void TFormConfCelda::BDefectoClick()
{
    // Unlike in ModelClick the boxes are not read first, because LoadWidgets replaces their values
    // with what options_ holds after this call.
    edit_.Defaults(cell_, options_);
    LoadWidgets();
}

void TFormConfCelda::ResetPlacement()
{
    // A negative pending means that no element is waiting to be placed, so ordinary clicks leave
    // the view alone.
    if (cell_.pending >= 0)
        view_->ResetPlacement();
}

void TFormConfCelda::BOKClick()
{
    options_ = OptionsFromWidgets();
    accept();
}

void TFormConfCelda::Commit(CellLayoutGrid& layouts, std::array<int32_t, ViewKinds>& models)
{
    // The widgets outlive exec(), which only hides the dialog, so they can be read once more here.
    // This is the one place where the caller's layouts and models are changed.
    edit_.Commit(cell_, OptionsFromWidgets(), layouts, models);
}

void TFormConfCelda::mousePressEvent(QMouseEvent* event)
{
    ResetPlacement();
    QDialog::mousePressEvent(event);
}

bool TFormConfCelda::eventFilter(QObject* watched, QEvent* event)
{
    // The press is only observed: the base class result is returned, so the panel still gets its
    // event.
    if (watched == Panel1 && event->type() == QEvent::MouseButtonPress)
        ResetPlacement();
    return QDialog::eventFilter(watched, event);
}

bool RunConfCelda(CellLayoutGrid& layouts, std::array<int32_t, ViewKinds>& models, int viewKind, int periods,
                  const Language* language, QWidget* parent)
{
    // Must come before the dialog is built, because viewKind - 1 is used as an index: kind 2 reads
    // models[1], while kind 0 would wrap round to a huge one.
    if (!IsViewKind(viewKind))
        return false;
    TFormConfCelda dialog(layouts, viewKind, models[static_cast<size_t>(viewKind - 1)], periods, language, parent);
    // Escape and the window's close button end in Rejected just as Cancel does, and the caller's
    // data stays as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Commit(layouts, models);
    return true;
}

} // namespace zw
