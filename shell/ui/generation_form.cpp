/*
 * Builds and drives the modal window in which a timetable run is set up, started, watched and
 * stopped. RunGenerationForm constructs the form, which registers itself in run.window so that the
 * run can call back into it. The run executes synchronously inside BGenerarClick; ShowMemoryUse
 * pumps the event loop from within it, so buttons and the one-second timer act while the run is
 * still on the stack. Counters such as runDepth_, resumeWaiting_ and closed_ keep those re-entrant
 * calls from nesting a run or touching a closed window. Progress texts go through a queue,
 * pendingLabels_, and settings travel between the widgets and controls_ through Controls and
 * ShowControls.
 */
#include "shell/ui/generation_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/ui/named_widgets.h"
#include "generation/run.h"
#include "generation/weights_table.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/ui/changes_form.h"
#include "shell/ui/conditions_weights_form.h"
#include "shell/ui/fonts.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/translate_form.h"
#include "shell/ui/wizard_form.h"

namespace zw {

namespace {

// Points to the window constructed last. The destructor clears it only if it still points to the
// window being destroyed.
TFormGenerar* g_form = nullptr;

// Texts of the model, the weights table and the run are code page 1252; converting them here first
// keeps accented letters intact, since QString reads std::string as UTF-8.
QString Q(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

QLabel* Label(QWidget* parent, const char* name, const char* utf8) { return NamedLabel(parent, name, utf8); }

QLabel* Figure(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(60);
    l->setStyleSheet("color: #000080; font-weight: bold;");
    MarkRunTime(l);   // the run's figures: never a caption to translate
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* utf8) { return NamedButton(parent, name, utf8); }

// The lower bound is -99, not 0, so a negative number can be entered and reaches Controls as it
// stands. For the minutes and the combinations, ReadConditions shows whatever value the reading of
// the conditions left.
QSpinBox* Spin(QWidget* parent, const char* name, int max, int step)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(-99, max);
    s->setSingleStep(step);
    s->setMaximumWidth(70);
    return s;
}

// Fractions of a second are dropped, not rounded. 3725.9 becomes 3725, giving 1 hour, 62 % 60 = 2
// minutes and 5 seconds: "01:02:05". From 100 hours on the text simply grows wider.
QString ClockText(double seconds)
{
    const int s = static_cast<int>(seconds);
    return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

constexpr int kNodeRole = Qt::UserRole + 1;     // ConditionNode of a node, -1 on options
constexpr int kOptionRole = Qt::UserRole + 2;   // option index on options

} // namespace

// The mini-map of the groups' weeks: one row per listed group, one column
// per period (per half-slot with half periods), 3 x 3 pixels a cell, centred
// in its 210 x 141 area.
class MiniMap : public QWidget {
public:
    MiniMap(QWidget* parent, TFormGenerar& form) : QWidget(parent), form_(form)
    {
        setObjectName("DGCuadritos");
        setFixedSize(kMiniMapWidth, kMiniMapHeight);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const Model& m = form_.m_;
        const MiniMapLayout l = ComputeMiniMapLayout(m, static_cast<int>(form_.rows_.size()));
        // Declared outside both loops on purpose: a cell whose colour is kKeepBrush takes the
        // colour of the cell painted before it, even across the end of a row. The cells must
        // therefore be visited row by row, left to right, and none may be skipped.
        QColor brush = ToQColor(static_cast<uint32_t>(kMiniMapBackground));
        // Cells that would not fit whole are left out. At 3 pixels a cell, a height of 141 gives
        // at most 47 rows and a width of 210 at most 70 columns, however many groups or periods
        // there are.
        const int rows = std::min<int>(l.rows, l.height / kMiniMapCell);
        const int columns = std::min<int>(l.columns, l.width / kMiniMapCell);
        for (int r = 0; r < rows; ++r) {
            const int32_t group = form_.rows_[static_cast<size_t>(r)];
            for (int c = 0; c < columns; ++c) {
                const int32_t colour = MiniMapCellColour(m, group, c);
                if (colour != kKeepBrush)
                    brush = ToQColor(static_cast<uint32_t>(colour));
                p.fillRect(l.left + c * kMiniMapCell, l.top + r * kMiniMapCell, kMiniMapCell, kMiniMapCell, brush);
            }
        }
    }

private:
    TFormGenerar& form_;
};

SliderScale::SliderScale(QSlider* slider, QWidget* parent) : QWidget(parent), slider_(slider)
{
    // The numbers depend on the slider's geometry, not only on this widget's own, so its move and
    // resize events are watched as well.
    slider_->installEventFilter(this);
}

// Asks the style where it would draw the handle if the slider stood at the given value, without
// moving the slider. The option is filled by hand for that reason: the position comes from the
// argument, the rest from the slider. The handle's centre is then carried from the slider's
// coordinates to this widget's by way of the screen.
int SliderScale::CentreOf(int value) const
{
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = slider_->orientation();
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = slider_->singleStep();
    option.pageStep = slider_->pageStep();
    option.tickPosition = slider_->tickPosition();
    option.tickInterval = slider_->tickInterval();
    // A right-to-left layout mirrors a horizontal slider and an inverted appearance mirrors it
    // too, so the two together cancel out. This is the rule for horizontal sliders; a vertical one
    // would need another.
    option.upsideDown = slider_->invertedAppearance() != (slider_->layoutDirection() == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
    const QPoint inSlider(handle.center().x(), 0);
    return mapFromGlobal(slider_->mapToGlobal(inSlider)).x();
}

// As wide as the slider, so that the numbers can line up with it. The two extra pixels leave one
// above and one below the text, matching the baseline at ascent + 1 in paintEvent.
QSize SliderScale::sizeHint() const
{
    return {slider_->sizeHint().width(), fontMetrics().height() + 2};
}

void SliderScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm = fontMetrics();
    for (int v = slider_->minimum(); v <= slider_->maximum(); ++v) {
        const QString text = QString::number(v);
        const int w = fm.horizontalAdvance(text);
        p.drawText(CentreOf(v) - w / 2, fm.ascent() + 1, text);
    }
}

// Only schedules a repaint and passes the event on, so the slider still handles its own move or
// resize. paintEvent recomputes every centre, hence nothing is cached that could go stale.
bool SliderScale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}

// The order matters: widgets first, then the signal connections, then the values from the run,
// because ShowControls, BuildTree and FlushLabels write straight into the widgets.
TFormGenerar::TFormGenerar(QWidget* parent, Model& m, GenerationRun& run, GenerationWindowContext& context)
    : QDialog(parent), m_(m), run_(run), context_(context)
{
    setObjectName("FormGenerar");
    setWindowTitle("Generar");
    g_form = this;
    // The total time counts from the opening of the window, not from the first press of BGenerar_.
    total_.start();
    // Must be started before the first ShowMemoryUse, which reads its elapsed time; a
    // QElapsedTimer that was never started gives no defined value.
    pump_.start();

    // ---- Left: banner, figures, clocks, mini-map ------------------------------------
    auto* left = new QVBoxLayout;
    labTextoGen_ = new QLabel(this);
    labTextoGen_->setObjectName("labTextoGen");
    labTextoGen_->setAlignment(Qt::AlignCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    labTextoGen_->setFont(mono);
    // Reserves four lines of 64 characters in the bold fixed font, so a banner within that size
    // does not make the window change its layout.
    labTextoGen_->setMinimumSize(QFontMetrics(mono).horizontalAdvance(QString(64, 'M')), QFontMetrics(mono).lineSpacing() * 4 + 8);
    labTextoGen_->setFrameShape(QFrame::StyledPanel);
    labTextoGen_->setStyleSheet("background: #fffbe6; color: #800000;");
    left->addWidget(labTextoGen_);

    auto* figures = new QGridLayout;
    figures->addWidget(Label(this, "LSesiones", "SESIONES:"), 0, 0);
    figures->addWidget(Label(this, "LTotal", "Total:"), 0, 1);
    figures->addWidget(labTotSes_ = Figure(this, "labTotSes"), 0, 2);
    figures->addWidget(Label(this, "LActual", "Actual:"), 0, 3);
    figures->addWidget(labActSes_ = Figure(this, "labActSes"), 0, 4);
    figures->addWidget(Label(this, "LSinColocar", "Sin colocar:"), 0, 5);
    figures->addWidget(labSinColSes_ = Figure(this, "labSinColSes"), 0, 6);
    figures->addWidget(Label(this, "LMemoria", "Memoria:"), 1, 0);
    figures->addWidget(labMemDisp_ = Figure(this, "labMemDisp"), 1, 1, 1, 2);
    figures->addWidget(LCombEncontradas_ = Label(this, "LCombEncontradas", "Combinaciones encontradas:"), 1, 3, 1, 3);
    figures->addWidget(labCombEncontradas_ = Figure(this, "labCombEncontradas"), 1, 6);
    left->addLayout(figures);

    auto* clocks = new QGridLayout;
    clocks->addWidget(Label(this, "LTiempoSesion", "Tiempo sesión actual"), 0, 0);
    clocks->addWidget(Label(this, "LTiempoTotal", "Tiempo total"), 0, 1);
    OvcClockSesion_ = new QLabel("00:00:00", this);
    OvcClockSesion_->setObjectName("OvcClockSesion");
    OvcClockTotal_ = new QLabel("00:00:00", this);
    OvcClockTotal_->setObjectName("OvcClockTotal");
    for (QLabel* c : {OvcClockSesion_, OvcClockTotal_}) {
        QFont f = mono;
        f.setPointSize(f.pointSize() + 4);
        c->setFont(f);
        c->setFrameShape(QFrame::Panel);
        c->setFrameShadow(QFrame::Sunken);
        c->setAlignment(Qt::AlignCenter);
        c->setStyleSheet("background: black; color: #00ff00;");
    }
    clocks->addWidget(OvcClockSesion_, 1, 0);
    clocks->addWidget(OvcClockTotal_, 1, 1);
    left->addLayout(clocks);

    // rows_ is still empty here. The map reads it at each paint, which comes only after the
    // constructor has filled it.
    DGCuadritos_ = new MiniMap(this, *this);
    left->addWidget(DGCuadritos_, 0, Qt::AlignHCenter);
    left->addStretch();

    // ---- Right: settings ---------------------------------------------------------------
    auto* right = new QVBoxLayout;
    auto* power = new QGridLayout;
    power->addWidget(Label(this, "LPotencia", "Potencia:"), 0, 0);
    TrackBarPotencia_ = new QSlider(Qt::Horizontal, this);
    TrackBarPotencia_->setObjectName("TrackBarPotencia");
    TrackBarPotencia_->setRange(1, 6);
    TrackBarPotencia_->setPageStep(1);
    TrackBarPotencia_->setTickPosition(QSlider::TicksBelow);
    TrackBarPotencia_->setTickInterval(1);
    power->addWidget(TrackBarPotencia_, 0, 1);
    power->addWidget(labPot_ = Figure(this, "labPot"), 0, 2);
    auto* scale = new SliderScale(TrackBarPotencia_, this);
    scale->setObjectName("LEscala");
    power->addWidget(scale, 1, 1);
    right->addLayout(power);

    auto* limits = new QGridLayout;
    limits->addWidget(Label(this, "LTiempoMax", "Tiempo máximo por sesión (en minutos):"), 0, 0);
    limits->addWidget(EdTiempoMaxSesion_ = Spin(this, "EdTiempoMaxSesion", 99, 1), 0, 1);
    limits->addWidget(Label(this, "LSinLimite", "( 0 - Sin límite de tiempo)"), 0, 2);
    limits->addWidget(Label(this, "LTiempoParada", "Tiempo de parada (en segundos):"), 1, 0);
    limits->addWidget(EdTiempoParada_ = Spin(this, "EdTiempoParada", 99, 1), 1, 1);
    limits->addWidget(LMaxCombi_ = Label(this, "LMaxCombi", "Número  máximo  de combinaciones:"), 2, 0);
    limits->addWidget(EdMaxCombi_ = Spin(this, "EdMaxCombi", 200, 10), 2, 1);
    limits->addWidget(LSinLimite2_ = Label(this, "LSinLimite2", "( 0 - Sin límite)"), 2, 2);
    right->addLayout(limits);

    auto* treeRow = new QHBoxLayout;
    TreeCondiciones_ = new QTreeWidget(this);
    TreeCondiciones_->setObjectName("TreeCondiciones");
    TreeCondiciones_->setHeaderHidden(true);
    TreeCondiciones_->setMinimumWidth(300);
    treeRow->addWidget(TreeCondiciones_, 1);
    auto* applied = new QVBoxLayout;
    // Each pair holds the address of a label member and its object name, so the loop both creates
    // the label and stores it in the member. The minimum width of 20 replaces the 60 set by
    // Figure.
    for (auto [label, name] : {std::pair{&labPond_, "labPond"}, std::pair{&labAlter_, "labAlter"},
                               std::pair{&labContig_, "labContig"}, std::pair{&labPrefer_, "labPrefer"},
                               std::pair{&labProhib_, "labProhib"}}) {
        *label = Figure(this, name);
        (*label)->setMinimumWidth(20);
        applied->addWidget(*label);
    }
    applied->addStretch();
    treeRow->addLayout(applied);
    right->addLayout(treeRow, 1);

    CBGenAvanzada_ = new QCheckBox("Generación avanzada", this);
    CBGenAvanzada_->setObjectName("CBGenAvanzada");
    right->addWidget(CBGenAvanzada_);
    auto* weightsRow = new QHBoxLayout;
    wwDBEditConfGen_ = new QLineEdit(this);
    wwDBEditConfGen_->setObjectName("wwDBEditConfGen");
    wwDBEditConfGen_->setReadOnly(true);
    weightsRow->addWidget(wwDBEditConfGen_, 1);
    wwDBNavigatorConfGen_ = new QWidget(this);
    wwDBNavigatorConfGen_->setObjectName("wwDBNavigatorConfGen");
    auto* nav = new QHBoxLayout(wwDBNavigatorConfGen_);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    // For an absolute move, delta only tells the ends apart: 0 is the first row, anything else the
    // last. For a relative move it is the number of rows to go.
    const struct {
        const char* text;
        const char* hint;
        int delta;
        bool absolute;
    } moves[] = {{"|<", "Ir a primer registro", 0, true},
                 {"<", "Ir al registro anterior", -1, false},
                 {">", "Ir a siguiente registro", 1, false},
                 {">|", "Ir a último registro", -1, true}};
    for (const auto& mv : moves) {
        auto* b = new QToolButton(wwDBNavigatorConfGen_);
        b->setText(mv.text);
        b->setToolTip(QString::fromUtf8(mv.hint));
        // Copied into locals so that the lambda holds values: the table of moves is gone by the
        // time a button is clicked.
        const int delta = mv.delta;
        const bool absolute = mv.absolute;
        connect(b, &QToolButton::clicked, this, [this, delta, absolute] { MoveWeights(delta, absolute); });
        nav->addWidget(b);
    }
    weightsRow->addWidget(wwDBNavigatorConfGen_);
    right->addLayout(weightsRow);
    BConfGenAv_ = Button(this, "BConfGenAv", "Modificar &configuraciones");
    right->addWidget(BConfGenAv_, 0, Qt::AlignLeft);

    // ---- Buttons ---------------------------------------------------------------------
    auto* buttons = new QHBoxLayout;
    BGenerar_ = Button(this, "BGenerar", "&Generar");
    BParar_ = Button(this, "BParar", "&Parar");
    BSigSes_ = Button(this, "BSigSes", "S&altar Sesión");
    BSalir_ = Button(this, "BSalir", "&Salir");
    // Return starts the run, wherever the focus is in the window.
    BGenerar_->setDefault(true);
    buttons->addStretch();
    for (QPushButton* b : {BGenerar_, BParar_, BSigSes_, BSalir_}) {
        b->setMinimumWidth(110);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(12);
    top->addLayout(right, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    // The handlers are live from here on, before the controls are filled. That is why ShowControls
    // blocks the check box's signal and BuildTree raises buildingTree_ while they write.
    connect(BGenerar_, &QPushButton::clicked, this, &TFormGenerar::BGenerarClick);
    connect(BParar_, &QPushButton::clicked, this, &TFormGenerar::BPararClick);
    connect(BSigSes_, &QPushButton::clicked, this, &TFormGenerar::BSigSesClick);
    connect(BSalir_, &QPushButton::clicked, this, &TFormGenerar::BSalirClick);
    connect(CBGenAvanzada_, &QCheckBox::toggled, this, &TFormGenerar::AdvancedToggled);
    connect(TreeCondiciones_, &QTreeWidget::itemChanged, this, &TFormGenerar::TreeItemChanged);
    connect(BConfGenAv_, &QPushButton::clicked, this, &TFormGenerar::OpenWeightsDialog);

    // ---- Creation: the run's settings, the run globals of a new window ---------------
    controls_ = ControlsFromRun(m_, run_);
    ShowControls(controls_);
    // Set before GenerationWindowCreated, so that any call it makes through run_.window reaches
    // this window and not the previous one.
    run_.window = this;
    GenerationWindowCreated(m_, run_);
    // Texts queued during creation are written now instead of waiting for the timer's first tick.
    FlushLabels();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName("Timer1");
    Timer1_->setInterval(1000);
    connect(Timer1_, &QTimer::timeout, this, &TFormGenerar::Timer1Timer);
    Timer1_->start();

    // Indices outside the table are dropped. The fallback to all groups below depends on the list
    // given being empty, not on rows_: a list with nothing but invalid entries leaves the map
    // without rows.
    for (int32_t g : context_.groupRows) {
        if (g >= 0 && g < MaxGroups && g < m_.Groups.Limit())
            rows_.push_back(g);
    }
    if (context_.groupRows.empty()) {
        for (int32_t g = 0; g < m_.Groups.Count && g < MaxGroups; ++g)
            rows_.push_back(g);
    }
    ShowWeightsRow();
    MarkDesignedCaptions(*this, {OvcClockSesion_, OvcClockTotal_});
}

// The run outlives the window, so its pointer goes to the null window instead of dangling. Both
// pointers are compared first, because another window may have registered itself in the meantime.
TFormGenerar::~TFormGenerar()
{
    if (run_.window == this)
        run_.window = &GenerationWindow::Null();
    if (g_form == this)
        g_form = nullptr;
}

TFormGenerar* CurrentGenerationForm() { return g_form; }

// Never returns null. The program's table is used until ApplyPreset has made a copy; without a
// table from the program, an empty one in memory is created on first use. Call it afresh after
// ApplyPreset, since the answer may have changed.
WeightsTable* TFormGenerar::Weights()
{
    if (context_.weights && !weightsCopied_)
        return context_.weights;
    if (!ownWeights_)
        ownWeights_ = std::make_unique<MemoryWeightsTable>();
    return ownWeights_.get();
}

// ---- The settings ----------------------------------------------------------------------

void TFormGenerar::BuildTree()
{
    // Setting texts, fonts and check states emits itemChanged for items already in the tree; the
    // flag makes TreeItemChanged ignore them while the tree is half built.
    buildingTree_ = true;
    Host& host = *m_.host;
    TreeCondiciones_->clear();
    for (const ConditionNodeDef& def : ConditionTreeNodes()) {
        const ConditionNodeState& state = controls_.tree[static_cast<size_t>(def.id)];
        auto* node = new QTreeWidgetItem(TreeCondiciones_);
        node->setText(0, Q(ConditionNodeCaption(host, def)));
        node->setData(0, kNodeRole, static_cast<int>(def.id));
        node->setFlags(Qt::ItemIsEnabled);
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
        for (size_t k = 0; k < def.options.size(); ++k) {
            auto* option = new QTreeWidgetItem(node);
            option->setText(0, Q(ConditionOptionCaption(host, def.options[k])));
            // The -1 tells an option from a condition. The option's index in its definition goes
            // in the other role, and it is this index that controls_ stores as checked: 2 ticks
            // the third option, -1 ticks none.
            option->setData(0, kNodeRole, -1);
            option->setData(0, kOptionRole, static_cast<int>(k));
            option->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            option->setCheckState(0, state.checked == static_cast<int>(k) ? Qt::Checked : Qt::Unchecked);
        }
        node->setExpanded(true);
    }
    buildingTree_ = false;
}

// Acts only when an option becomes checked. Unchecking is let through, so a condition may be left
// with no option, which Controls reports as -1.
void TFormGenerar::TreeItemChanged(QTreeWidgetItem* item, int)
{
    if (buildingTree_ || !item->parent() || item->checkState(0) != Qt::Checked)
        return;
    // The options of a condition are exclusive.
    buildingTree_ = true;
    QTreeWidgetItem* node = item->parent();
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i) != item)
            node->child(i)->setCheckState(0, Qt::Unchecked);
    }
    buildingTree_ = false;
}

GenerationControls TFormGenerar::Controls() const
{
    // Starts from the last known controls, so whatever has no widget of its own keeps its value;
    // only what the user can edit is then overwritten.
    GenerationControls c = controls_;
    c.power = TrackBarPotencia_->value();
    c.maxMinutesPerSession = EdTiempoMaxSesion_->value();
    c.pauseSeconds = EdTiempoParada_->value();
    c.maxCombinations = EdMaxCombi_->value();
    c.advanced = CBGenAvanzada_->isChecked();
    for (int n = 0; n < TreeCondiciones_->topLevelItemCount(); ++n) {
        QTreeWidgetItem* node = TreeCondiciones_->topLevelItem(n);
        const int id = node->data(0, kNodeRole).toInt();
        // The id is used as an index into the tree array below, so a node without a valid one must
        // be passed over.
        if (id < 0 || id >= kConditionNodeCount)
            continue;
        int checked = -1;
        for (int k = 0; k < node->childCount() && checked < 0; ++k) {
            if (node->child(k)->checkState(0) == Qt::Checked)
                checked = node->child(k)->data(0, kOptionRole).toInt();
        }
        c.tree[static_cast<size_t>(id)].checked = checked;
    }
    return c;
}

void TFormGenerar::ShowControls(const GenerationControls& c)
{
    // Stored first because BuildTree, at the end, reads the checked options from controls_ and not
    // from the argument.
    controls_ = c;
    // A widget holds a value outside its range at the nearest bound, and Controls then returns
    // that bound: 250 combinations are shown, and read back, as 200.
    TrackBarPotencia_->setValue(c.power);
    EdTiempoMaxSesion_->setValue(c.maxMinutesPerSession);
    EdTiempoParada_->setValue(c.pauseSeconds);
    EdMaxCombi_->setValue(c.maxCombinations);
    {
        // Without the blocker, setChecked would fire AdvancedToggled, which calls ShowControls
        // again with controls read from half-filled widgets. The visibility is therefore updated
        // by an explicit call below.
        const QSignalBlocker block(CBGenAvanzada_);
        CBGenAvanzada_->setChecked(c.advanced);
    }
    ShowAdvancedControls(c.advanced);
    BuildTree();
}

void TFormGenerar::ShowAdvancedControls(bool advanced)
{
    for (QWidget* w : std::initializer_list<QWidget*>{BConfGenAv_, LCombEncontradas_, labCombEncontradas_,
                                                      wwDBEditConfGen_, wwDBNavigatorConfGen_, LMaxCombi_,
                                                      EdMaxCombi_, LSinLimite2_})
        w->setVisible(advanced);
    TreeCondiciones_->setMinimumHeight(advanced ? 230 : 270);
}

void TFormGenerar::AdvancedToggled(bool)
{
    // Read before the switch so that edits not yet taken over are carried along; c.advanced
    // already has the box's new state, since the signal comes after the change.
    GenerationControls c = Controls();
    AdvancedGenerationToggled(m_, run_, c, Weights());
    ShowControls(c);
}

void TFormGenerar::ReadConditions(Model& m, GenerationRun& run)
{
    // Kept unchanged as the picture of what the widgets show. Comparing it with c afterwards
    // limits the writing to widgets whose value the reading has altered.
    const GenerationControls shown = Controls();
    GenerationControls c = shown;
    const bool switchedOn = ReadGenerationConditions(m, run, c, Weights());
    if (switchedOn) {
        // Checking the advanced box reads the conditions again and shows the
        // advanced tree.
        AdvancedGenerationToggled(m, run, c, Weights());
    }
    // Must precede BuildTree, which takes the checked options from controls_.
    controls_ = c;
    if (c.maxMinutesPerSession != shown.maxMinutesPerSession)
        EdTiempoMaxSesion_->setValue(c.maxMinutesPerSession);
    if (c.maxCombinations != shown.maxCombinations)
        EdMaxCombi_->setValue(c.maxCombinations);
    if (switchedOn) {
        const QSignalBlocker block(CBGenAvanzada_);
        CBGenAvanzada_->setChecked(true);
        ShowAdvancedControls(true);
    }
    bool treeChanged = false;
    for (int n = 0; n < kConditionNodeCount; ++n)
        treeChanged = treeChanged || c.tree[static_cast<size_t>(n)].checked != shown.tree[static_cast<size_t>(n)].checked;
    // Rebuilding clears the tree and with it the user's selection and scroll position, so it is
    // done only when some condition's option has changed.
    if (treeChanged)
        BuildTree();
}

void TFormGenerar::ShowWeightsRow()
{
    WeightsTable* w = Weights();
    // A negative index means that no row is current; the field is then left empty.
    const int i = w->CurrentIndex();
    wwDBEditConfGen_->setText(i >= 0 ? Q(w->Row(i).DESCRIP) : QString());
    // A long description is shown from its beginning, not scrolled to its end.
    wwDBEditConfGen_->setCursorPosition(0);
}

void TFormGenerar::MoveWeights(int delta, bool absolute)
{
    WeightsTable* w = Weights();
    // With no rows the upper bound below would be -1, and std::clamp requires the lower bound not
    // to exceed the upper.
    if (w->RowCount() == 0)
        return;
    // With 5 rows and row 4 current, a step of +1 gives 5 and is held at 4; an absolute move with
    // delta -1 gives 4, with 0 gives 0. When no row is current (-1), a step back gives -2 and ends
    // on row 0.
    int target = absolute ? (delta == 0 ? 0 : w->RowCount() - 1) : w->CurrentIndex() + delta;
    target = std::clamp(target, 0, w->RowCount() - 1);
    w->MoveTo(target);
    ShowWeightsRow();
}

void TFormGenerar::OpenWeightsDialog()
{
    run_.Weights = RunWeightsDialog(this, *Weights(), run_.Weights, context_.language);
    ShowWeightsRow();
}

void TFormGenerar::ApplyPreset(const WizardPresetChoice& choice)
{
    GenerationControls c = Controls();
    if (!ApplyGenerationPreset(m_, run_, c, *Weights(), choice.preset, choice.showChanges)) {
        // The table could not take the preset's row: this window runs with
        // a copy of the table that holds it, so that the run has the
        // preset's weights, and the user knows they were not stored.
        WeightsTable& stored = *Weights();
        // The rows are copied out before ownWeights_ is replaced, because stored may be that very
        // table, for example when the program gave none. After the replacement stored must not be
        // used.
        std::vector<WeightsRow> rows;
        for (int i = 0; i < stored.RowCount(); ++i)
            rows.push_back(stored.Row(i));
        ownWeights_ = std::make_unique<MemoryWeightsTable>(std::move(rows));
        // From here Weights returns the copy, so the weights row, the navigator and the weights
        // dialog all work on it for the rest of this window's life.
        weightsCopied_ = true;
        const GenerationPresetDef& p = GenerationPresetOf(choice.preset);
        // The preset's description is UTF-8, while the table's texts are code page 1252, as
        // ShowWeightsRow expects when it converts them back.
        SelectOrAddWeights(*ownWeights_, p.weights, Utf8ToCp1252(p.description));
        Host& host = *m_.host;
        host.ShowMessage(MessageText(host, "SPesosAsistNoGuardados",
                                     "No se ha podido guardar la configuración de pesos del asistente: la "
                                     "generación la usa sin guardarla."),
                         CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    }
    ShowControls(c);
    ShowWeightsRow();
}

// ---- The run's side ------------------------------------------------------------------

void TFormGenerar::ShowMemoryUse(const GenerationRun& run)
{
    // The search calls this for every candidate cell: the figure and the
    // event loop are served only a few times a second, so that a run in the
    // window goes as fast as one without it.
    if (pump_.elapsed() < context_.pumpIntervalMs)
        return;
    // Restarted before the events are handled, so the time they take counts towards the interval
    // until the next pass.
    pump_.restart();
    // Widened before the multiplication, so the product is formed in 64 bits.
    SetLabel(labMemDisp_, QString::number(static_cast<int64_t>(run.SearchMemory) * 100));
    FlushLabels();
    // The point where the window re-enters itself during a run: clicks, timer ticks and repaints
    // are handled here with BGenerarClick still on the stack. Code reached from here must not
    // assume that the run is idle.
    QCoreApplication::processEvents();
}

void TFormGenerar::RepaintMiniMap()
{
    // update only marks the map for painting; several requests between two passes of the event
    // loop merge into one paint.
    if (DGCuadritos_->isVisible())
        DGCuadritos_->update();
}

// The texts are copied into QStrings as UTF-8, without the code page conversion that ShowLabel
// applies, so the pointers need not outlive the call.
void TFormGenerar::ShowSearchTry(int power, const char* weighting, const char* alternation,
                                 const char* contiguity, const char* preferences, const char* prohibitions)
{
    SetLabel(labPot_, QString::number(power));
    SetLabel(labPond_, weighting);
    SetLabel(labAlter_, alternation);
    SetLabel(labContig_, contiguity);
    SetLabel(labPrefer_, preferences);
    SetLabel(labProhib_, prohibitions);
}

void TFormGenerar::ShowCombinationCount(int count) { SetLabel(labCombEncontradas_, QString::number(count)); }

// A label that is already waiting has its text replaced, so between two flushes only the last text
// survives and the queue holds one entry per label at most.
void TFormGenerar::SetLabel(QLabel* label, const QString& text)
{
    // Written to the label at the next pass of the event loop: setting a
    // label's text lays the window out again, too slow to do for every ring.
    for (auto& [l, t] : pendingLabels_) {
        if (l == label) {
            t = text;
            return;
        }
    }
    pendingLabels_.emplace_back(label, text);
}

void TFormGenerar::FlushLabels()
{
    for (auto& [label, text] : pendingLabels_) {
        if (label->text() != text)
            label->setText(text);
    }
    pendingLabels_.clear();
}

// The visibility of the buttons also serves as state: reject takes a visible BParar_ as something
// to be stopped, and a delayed resume in BGenerarClick goes ahead only if BGenerar_ is shown.
void TFormGenerar::ShowRunning(bool running)
{
    BParar_->setVisible(running);
    BSigSes_->setVisible(running);
    BGenerar_->setVisible(!running);
    BSalir_->setVisible(!running);
}

// With BParar_ the only button shown, closing the window at this stage counts as a press of it,
// through reject.
void TFormGenerar::ShowReviewButtons()
{
    BParar_->setVisible(true);
    BSigSes_->setVisible(false);
    BGenerar_->setVisible(false);
    BSalir_->setVisible(false);
}

// Hiding BGenerar_ also cancels a resume still queued by BGenerarClick, which tests that button
// before it starts.
void TFormGenerar::ShowFinishedButtons()
{
    BParar_->setVisible(false);
    BSigSes_->setVisible(false);
    BGenerar_->setVisible(false);
    BSalir_->setVisible(true);
}

// Each start counts again from zero; there is no pause that keeps the time reached.
void TFormGenerar::StartSessionClock()
{
    session_.start();
    sessionRunning_ = true;
}

// The time reached is not kept: SessionSeconds returns 0 afterwards and the clock shows 00:00:00
// at its next update.
void TFormGenerar::StopSessionClock() { sessionRunning_ = false; }

double TFormGenerar::TotalSeconds() { return static_cast<double>(total_.elapsed()) / 1000.0; }

double TFormGenerar::SessionSeconds()
{
    return sessionRunning_ ? static_cast<double>(session_.elapsed()) / 1000.0 : 0.0;
}

void TFormGenerar::ShowLabel(RunLabel label, const std::string& text)
{
    // Stays null for a value that the switch does not list, and the text is then ignored. The
    // memory and combinations labels are also written by ShowMemoryUse and ShowCombinationCount;
    // the last text queued wins.
    QLabel* l = nullptr;
    switch (label) {
    case RunLabel::Banner: l = labTextoGen_; break;
    case RunLabel::Memory: l = labMemDisp_; break;
    case RunLabel::Total: l = labTotSes_; break;
    case RunLabel::Current: l = labActSes_; break;
    case RunLabel::Unplaced: l = labSinColSes_; break;
    case RunLabel::Combinations: l = labCombEncontradas_; break;
    }
    if (l)
        SetLabel(l, Q(text));
}

void TFormGenerar::PlaySound(const std::string& file)
{
    if (context_.sounds)
        context_.sounds->Play(file);
}

int TFormGenerar::ShowChanges(Model& m, GenerationRun& run, int mode)
{
    // A fresh state for each call: nothing but the mode is carried into the changes window from
    // here.
    ChangesState state;
    state.mode = mode;
    return ShowChangesWindow(this, m, run.Combinations, state, context_.language, run.DisplacedSessions,
                             context_.saveState);
}

void TFormGenerar::Close()
{
    // Set before done, because calls already queued in the event loop test it to avoid starting a
    // run in a closed window. The form itself lives on until RunGenerationForm leaves its block.
    closed_ = true;
    done(2);
}

// Qt comes here for the Escape key and for the title bar's close button. The base class is not
// called, so the window stays open after a stop and goes only by way of BSalirClick.
void TFormGenerar::reject()
{
    // Closing the window while a ring is placed stops the run first.
    if (BParar_->isVisible()) {
        BPararClick();
        return;
    }
    BSalirClick();
}

// Returns only when PressGenerate does, so a whole stretch of the run happens inside this call. It
// is entered by the button, by the timer's resume and by its own delayed calls, and may be entered
// again from the event loop while a run is active.
void TFormGenerar::BGenerarClick()
{
    if (InLockWait()) {
        // A resume queued before a wait for another program's lock (the
        // run's copy of the data set) reached now: it runs once that wait
        // is over.
        RunOutsideLockWait(this, [this] {
            if (!closed_)
                BGenerarClick();
        });
        return;
    }
    if (runDepth_ > 0) {
        // The run of a skipped session is still on its way out: it resumes
        // when that run has returned.
        resumeWaiting_ = true;
        return;
    }
    // Nonzero exactly while PressGenerate is on the stack. A press that arrives meanwhile sees 1,
    // sets resumeWaiting_ and returns; once the depth is back to 0, the flag is cleared and one
    // new call is queued, however many presses there were.
    ++runDepth_;
    PressGenerate(m_, run_);
    --runDepth_;
    FlushLabels();
    if (resumeWaiting_) {
        resumeWaiting_ = false;
        // Starting from the event loop lets this call return first, so resumed runs do not pile up
        // on the stack. By then the window may have closed, the run may have finished or the
        // button may be hidden, hence the tests. With this as context, Qt drops the call if the
        // form is destroyed.
        QTimer::singleShot(0, this, [this] {
            if (!closed_ && !run_.RunFinished && BGenerar_->isVisibleTo(this))
                BGenerarClick();
        });
    }
}

void TFormGenerar::BPararClick() { PressStop(run_); }

void TFormGenerar::BSigSesClick() { PressSkip(run_); }

void TFormGenerar::BSalirClick()
{
    PressLeave(run_);
    // Leaving may already have closed the window through Close; the test keeps done from being
    // called a second time.
    if (!closed_)
        Close();
}

void TFormGenerar::Timer1Timer()
{
    UpdateClocks();
    // Done ahead of the lock test, so that clocks and figures stay current even during a wait.
    FlushLabels();
    // Inside a wait for another program's lock the run is neither stopped
    // nor resumed: the next tick after it decides.
    if (InLockWait())
        return;
    // The resume runs from the event loop once this handler has returned:
    // a timer does not fire again while its own handler runs. A run that
    // is still reporting its failed ring is left to finish first.
    const bool reporting = runDepth_ > 0 && run_.PauseStamp != 0;
    if (!reporting && GenerationTimerDue(run_))
        QTimer::singleShot(0, this, [this] {
            if (!closed_)
                BGenerarClick();
        });
    // Shows at once what has been queued since the first flush, instead of a second later.
    FlushLabels();
}

void TFormGenerar::UpdateClocks()
{
    OvcClockSesion_->setText(ClockText(SessionSeconds()));
    OvcClockTotal_->setText(ClockText(TotalSeconds()));
}

void RunGenerationForm(QWidget* parent, Model& m, GenerationRun& run, GenerationWindowContext& context)
{
    // Remembered so that a window already registered gets the run's calls again once this one is
    // gone.
    GenerationWindow* before = run.window;
    {
        TFormGenerar form(parent, m, run, context);
        if (context.language)
            TranslateForm(form, *context.language);
        // Applied after the translation and before the window is shown, so the user first sees it
        // with the preset's settings in place.
        if (context.preset) {
            form.ApplyPreset(*context.preset);
            HideActiveWizard();
        }
        // The run may have been marked closed before the window was ever shown; entering the modal
        // loop would then leave a window open for a run that is over.
        if (!run.WindowClosed)
            form.exec();
        // Stopped before the run's closing step, so that no further tick can queue a resume.
        if (auto* timer = form.findChild<QTimer*>("Timer1"))
            timer->stop();
        GenerationWindowClosed(m, run);
    }
    // Comes after the inner block because the form's destructor puts the null window here; only
    // then can the earlier one be restored.
    run.window = before ? before : &GenerationWindow::Null();
}

} // namespace zw
