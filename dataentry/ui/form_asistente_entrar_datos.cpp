/*
 * Shows a small frameless window that leads the user through the data-entry steps while the main
 * window is cut down to the data frame. Each move to another step goes through
 * ShowEntryWizardStep, which arranges the main window again, sets the instruction text and has the
 * core show the step's part of the frame. Closing must undo that arrangement; restored_ records
 * that it was done, so the close button and closeEvent do not both do it. The data frame may be
 * absent, and the methods that need it check for that.
 */
#include "dataentry/ui/form_asistente_entrar_datos.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "dataentry/ui/marco_datos.h"
#include "platform/codepage.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Falls back from the widget's screen to the primary one, and to a fixed 1280 by 800 area when
// there is no screen at all.
QRect ScreenOf(const QWidget& w)
{
    const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

} // namespace

// Without a title bar the user has nothing to drag it by, so the mouse handlers below move the
// window.
TFormAsistenteEntrarDatos::TFormAsistenteEntrarDatos(TMainForm& main)
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_(main)
{
    setObjectName("FormAsistenteEntrarDatos");
    setWindowTitle(QString::fromUtf8("Asistente entrar datos"));
    setProperty("HelpContext", 1003);

    Draw3D1 = new QFrame(this);
    Draw3D1->setObjectName("Draw3D1");
    Draw3D1->setFrameShape(QFrame::Panel);
    Draw3D1->setFrameShadow(QFrame::Raised);
    Draw3D1->setLineWidth(2);
    LTitulo = NamedLabel(Draw3D1, "LTitulo", QString::fromUtf8("Asistente para entrada de datos"));
    QFont bold = LTitulo->font();
    bold.setBold(true);
    LTitulo->setFont(bold);
    LTexto = NamedLabel(Draw3D1, "LTexto", QString());
    LTexto->setWordWrap(true);
    // Room for the longest instruction (what a tab needs).
    LTexto->setMinimumHeight(fontMetrics().lineSpacing() * 5);
    LTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    BAnterior = NamedButton(Draw3D1, "BAnterior", QString::fromUtf8("&Anterior"));
    BSiguiente = NamedButton(Draw3D1, "BSiguiente", QString::fromUtf8("&Siguiente"));
    BCerrar = NamedButton(Draw3D1, "BCerrar", QString::fromUtf8("&Cerrar"));
    BAyuda = NamedButton(Draw3D1, "BAyuda", QString::fromUtf8("A&yuda"));
    BAyuda->setProperty("HelpContext", 10003);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BAyuda);
    buttons->addStretch(1);
    buttons->addWidget(BAnterior);
    buttons->addWidget(BSiguiente);
    buttons->addWidget(BCerrar);
    auto* body = new QVBoxLayout(Draw3D1);
    body->addWidget(LTitulo);
    body->addWidget(LTexto, 1);
    body->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Draw3D1);

    connect(BAnterior, &QPushButton::clicked, this, &TFormAsistenteEntrarDatos::BAnteriorClick);
    connect(BSiguiente, &QPushButton::clicked, this, &TFormAsistenteEntrarDatos::BSiguienteClick);
    connect(BCerrar, &QPushButton::clicked, this, &TFormAsistenteEntrarDatos::BCerrarClick);
    connect(BAyuda, &QPushButton::clicked, this, &TFormAsistenteEntrarDatos::BAyudaClick);
    MarkDesignedCaptions(*this, {LTexto});

    resize(std::max(480, sizeHint().width()), std::max(160, sizeHint().height()));
    // The top is the smaller of two positions, but not below 0. With a screen from 0 to 800 and a
    // height of 160 these are 650 and 640, so 640 is used and the bottom edge meets the screen's.
    // A window taller than the screen starts at its top.
    const QRect screen = ScreenOf(main_);
    // Near the bottom right corner, whole on the screen.
    move(screen.left() + screen.width() - width() - 10,
         screen.top() + std::max(0, std::min(screen.height() - 150, screen.height() - height())));
    HideDataTabsForWizard();
    ShowEntryWizardStep();
}

TFormAsistenteEntrarDatos::~TFormAsistenteEntrarDatos() = default;

// Null when the main window has no data frame; callers cast the result to TMarcoDatos and test it.
DataEntryFrame* TFormAsistenteEntrarDatos::Frame() const { return main_.MarcoDatos.data(); }

void TFormAsistenteEntrarDatos::HideDataTabsForWizard()
{
    auto* frame = qobject_cast<TMarcoDatos*>(Frame());
    if (!frame)
        return;
    // The data frame fills the window; the menu and start tool bar go.
    main_.LayoutClick(main_.Commands().Button("SBLayout2"));
    // Each step's record panel shows whole: the side panel gives the frame
    // the width it lacks.
    if (QSplitter* split = main_.SplitVert) {
        // The width needed is that of the widest of the three panels plus two scroll bars, so the
        // splitter does not move from step to step.
        int wanted = 0;
        for (const QWidget* panel : {frame->Draw3D1, frame->Draw3D2, frame->Draw3D3})
            if (panel)
                wanted = std::max(wanted, panel->sizeHint().width());
        wanted += 2 * frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QList<int> sizes = split->sizes();
        // Only ever widens the data side. With wanted 700 and panes of 600 and 400, the total of
        // 1000 is split into 700 and 300. If the total is less than wanted, the data side takes
        // all of it and the other pane gets 0.
        if (sizes.size() > 1 && sizes[0] < wanted) {
            const int total = sizes[0] + sizes[1];
            const int data = std::min(wanted, total);
            split->setSizes({data, total - data});
        }
    }
    if (main_.SpeedBarInicio)
        main_.SpeedBarInicio->hide();
    if (main_.MenuHost)
        main_.MenuHost->hide();
}

// Hides the surroundings again at each step, so anything the user brought back in between
// disappears once more.
void TFormAsistenteEntrarDatos::ShowEntryWizardStep()
{
    const EntryWizardStep& step = EntryWizardStepAt(state_.Step());
    HideDataTabsForWizard();
    LTexto->setText(Ui(main_.program.app.LanguageFile.TranslateSection(kEntryWizardSection, step.key, step.text)));
    // The zw:: is required: inside the class the plain name means this method, which hides the
    // free function of the same name.
    if (auto* frame = qobject_cast<TMarcoDatos*>(Frame()))
        zw::ShowEntryWizardStep(frame->Core(), state_.Step());
    setProperty("HelpContext", step.helpContext);
    // Steps count from 1 to kEntryWizardSteps, and the buttons are disabled at the two ends.
    BAnterior->setEnabled(state_.Step() > 1);
    BSiguiente->setEnabled(state_.Step() < kEntryWizardSteps);
    ++shown_;
}

void TFormAsistenteEntrarDatos::RestoreDataTabsAfterWizard()
{
    // Set before the frame is looked up, so the restoring counts as done even when there is no
    // frame to restore.
    restored_ = true;
    auto* frame = qobject_cast<TMarcoDatos*>(Frame());
    if (!frame)
        return;
    zw::RestoreDataTabsAfterWizard(frame->Core());
    main_.LayoutClick(main_.Commands().Button("SBLayout1"));
    if (main_.SpeedBarInicio)
        main_.SpeedBarInicio->show();
    if (main_.MenuHost)
        main_.MenuHost->show();
}

// When Previous() or, below, Next() reports no move, the step on show is left alone.
void TFormAsistenteEntrarDatos::BAnteriorClick()
{
    if (state_.Previous())
        ShowEntryWizardStep();
}

void TFormAsistenteEntrarDatos::BSiguienteClick()
{
    if (state_.Next())
        ShowEntryWizardStep();
}

void TFormAsistenteEntrarDatos::BCerrarClick()
{
    main_.UpdateCaption();
    // Restores before close(), whose closeEvent then finds restored_ set and skips a second
    // restoring.
    RestoreDataTabsAfterWizard();
    close();
}

void TFormAsistenteEntrarDatos::BAyudaClick() { main_.OpenHelp(); }

void TFormAsistenteEntrarDatos::closeEvent(QCloseEvent* event)
{
    // Reached unrestored when the window is closed by other means than BCerrar, such as a system
    // shortcut.
    if (!restored_)
        RestoreDataTabsAfterWizard();
    QWidget::closeEvent(event);
}

// The right and bottom limits are applied first and the left and top ones last, so a window larger
// than the screen keeps its top left corner in view. On a screen from 0 to 1000, a window 480 wide
// at 600 moved by 100 stops at 520 instead of 700; moved by -700 it stops at 0.
void TFormAsistenteEntrarDatos::MoveBy(int dx, int dy, const QRect& screen)
{
    int left = x() + dx, top = y() + dy;
    left = std::min(left, screen.left() + screen.width() - width());
    top = std::min(top, screen.top() + screen.height() - height());
    left = std::max(left, screen.left());
    top = std::max(top, screen.top());
    move(left, top);
}

void TFormAsistenteEntrarDatos::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void TFormAsistenteEntrarDatos::mouseReleaseEvent(QMouseEvent* event)
{
    // The window stays still during the drag and jumps on release. Press and release are therefore
    // measured from the same origin, and their difference is the distance to move.
    const QPoint at = event->position().toPoint();
    MoveBy(at.x() - pressed_.x(), at.y() - pressed_.y(), ScreenOf(*this));
    QWidget::mouseReleaseEvent(event);
}

void RegisterDataEntryWizard()
{
    // The window is a child of `main`, which deletes it if nothing else has done so before.
    Windows().windows["TFormAsistenteEntrarDatos"] = [](TMainForm& main) -> QWidget* {
        return new TFormAsistenteEntrarDatos(main);
    };
}

} // namespace zw
