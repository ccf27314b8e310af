/*
 * Builds the main window and runs it from construction to closing. The constructor makes the
 * panels, tool bar and menus, gives their commands handlers, creates the message host and then
 * loads the settings, the language and the work tables. While the window lives, a timer drives the
 * backup copies, layout requests keep the info panel fitted, and activation translates the texts
 * again. Saving commits open cell editors first and may regenerate a stale solution. The
 * destructor removes the frames before it saves the settings and frees the model they show.
 */
#include "shell/ui/main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <span>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/ui/application.h"
#include "shell/ui/caption.h"
#include "shell/ui/fonts.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "shell/window_layout.h"
#include "tables/rebuild.h"

namespace zw {

namespace {

// A menu entry: its objectName, its Spanish caption, the command it runs
// (empty: none) and its shortcut.
struct Entry {
    // A null name makes the entry a separator.
    const char* name;
    const char* caption;
    // Must not be null, since BuildMenus reads its first character; the empty default leaves the
    // entry disabled.
    const char* command = "";
    // In the text form that QKeySequence reads, such as "Ctrl+X"; null means no shortcut.
    const char* shortcut = nullptr;
};

// Attaches the new menu to a menu bar or to another menu, whichever the parent is. With another
// kind of parent the menu is owned by it but appears nowhere.
QMenu* AddMenu(QWidget* parent, const char* name, const char* caption)
{
    auto* menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(name);
    MarkDesigned(menu);
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else if (auto* up = qobject_cast<QMenu*>(parent))
        up->addMenu(menu);
    return menu;
}

// The panel must already have a layout, as those from AddPanel do. A button without an icon shows
// its text; one with an icon shows just the icon, and the text reaches the user through the hint.
QToolButton* AddButton(QWidget* panel, const char* name, const char* text, const char* hint,
                       const QIcon& icon = {})
{
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setStatusTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    if (icon.isNull()) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    panel->layout()->addWidget(b);
    return b;
}

// The picture of a layout button: the window with the data part (top) and
// the solution part (bottom) shown as filled.
QIcon LayoutIcon(bool data, bool solution)
{
    // On the 20 by 20 picture the frame runs from 1 to 18 with a dividing line at 10. The data
    // fill covers rows 3 to 8 and the solution fill rows 12 to 16, so neither touches the lines.
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(ink);
    p.drawRect(1, 1, 17, 17);
    p.drawLine(1, 10, 18, 10);
    if (data)
        p.fillRect(3, 3, 14, 6, ink);
    if (solution)
        p.fillRect(3, 12, 14, 5, ink);
    return QIcon(picture);
}


// A panel of the window's splitters, inside a scroll area named after it
// ("Scroll" + name): what it holds scrolls where it is larger than the room
// the splitter gives it, rather than making the window wider or taller than
// the screen.
QWidget* ScrolledPanel(QSplitter* splitter, const char* name)
{
    auto* area = new QScrollArea(splitter);
    area->setObjectName(QStringLiteral("Scroll") + QLatin1String(name));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the area stretch the panel to fill it; scroll bars then appear when the panel's minimum
    // size exceeds the room.
    area->setWidgetResizable(true);
    // A click on what takes no focus (a panel's button) leaves the focus
    // where it is, as it does outside a scroll area.
    area->setFocusPolicy(Qt::NoFocus);
    auto* panel = new QWidget;
    panel->setObjectName(name);
    // setWidget moves the panel into the area's viewport. The panel's parent is therefore the
    // viewport and its grandparent the area, which is why BuildPanels writes parentWidget() twice
    // to reach the area.
    area->setWidget(panel);
    return panel;
}

// Runs `react` whenever the watched widget's layout asks to be done again
// (a child shown, hidden or resized).
class LayoutWatcher : public QObject {
public:
    // The watcher is a child of the widget it watches and is deleted with it, so the caller can
    // create it and keep no pointer.
    LayoutWatcher(QWidget* watched, std::function<void()> react) : QObject(watched), react_(std::move(react))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The reaction is queued, so it runs after the layout request has been handled and not in
        // the middle of it. With the watcher as context, Qt drops the call if the watcher has gone
        // by then.
        if (event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { react_(); }, Qt::QueuedConnection);
        // The event goes on to the watched widget, which still has to lay itself out.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> react_;
};

// The panels' sizes at start-up, before a data set gives them theirs.
constexpr int kStartInfoPanelWidth = kClosedInfoPanelWidth;

// What the side panels shown in the info panel take across: at the
// narrowest, and to show whole (0 for both while it shows nothing).
struct InfoPanelContent {
    // Below this width the contents would have to scroll sideways.
    int narrowest = 0;
    // Not smaller than `narrowest`, because the size hint is expanded to the minimum.
    int whole = 0;
};
// Measures the contents through the panel's layout and adds what the scroll area takes around
// them. FitInfoPanel feeds both widths into its calculation.
InfoPanelContent InfoPanelContentWidth(const TMainForm& main)
{
    const QSize least = main.PanelInfo->minimumSizeHint();
    if (least.width() <= 0)
        return {};
    const QSize hint = main.PanelInfo->sizeHint().expandedTo(least);
    const auto* area = qobject_cast<QScrollArea*>(main.SplitVert->widget(1));
    if (!area)
        return {least.width(), hint.width()};
    // The panel's frame, and its scroll bar where what it shows is taller
    // than the panel.
    const int frame = 2 * area->frameWidth();
    const int bar = area->verticalScrollBar()->sizeHint().width();
    const int height = area->height() - frame;
    // The scroll bar is judged separately for each width. In a panel 600 high, contents at least
    // 500 high with a hint of 700 add the bar to the whole width but not to the narrowest. With a
    // bar of 16, widths of 200 and 260 become 200 and 276.
    return {least.width() + frame + (least.height() > height ? bar : 0),
            hint.width() + frame + (hint.height() > height ? bar : 0)};
}

// What the work area needs across: the data-entry frame's pages as they lay
// themselves out (grids, buttons, tabs), and the solution frame's week.
int WorkAreaNeed(const TMainForm& main)
{
    // The two panels lie one above the other and share the same width, so the larger need counts
    // and not the sum: 700 and 900 give 900.
    int need = 0;
    if (main.PanelDat)
        need = std::max(need, main.PanelDat->minimumSizeHint().width());
    if (main.PanelSol)
        need = std::max(need, main.PanelSol->sizeHint().width());
    return need;
}

} // namespace

// Builds the window in an order that must be kept: BuildPanels makes the tool bar and status line
// that later steps use, the host needs the status line, and FormCreate needs the host for its
// messages. The clock is the real time until SetClock replaces it.
TMainForm::TMainForm(Program& prog, QWidget* parent)
    : QMainWindow(parent), program(prog), clock_([] { return NowSeconds(); })
{
    setObjectName("MainForm");
    setWindowTitle("Zentawin");
    // The first size depends on the screen's free area, which excludes task bars; without a screen
    // the comfortable size is taken as it is.
    if (const QScreen* shown = screen()) {
        const QRect free = shown->availableGeometry();
        resize(InitialMainWindowExtent(free.width(), kComfortableMainWidth),
               InitialMainWindowExtent(free.height(), kComfortableMainHeight));
    } else {
        resize(kComfortableMainWidth, kComfortableMainHeight);
    }
    BuildPanels();
    BuildToolBar();
    BuildMenus();
    DefineCommands();
    host_ = std::make_unique<QtHost>(program.app.LanguageFile, this, StatusLine);
    // The model, the data file and the generation now hold pointers to this window or its host.
    // The destructor must take each of them back, as these objects belong to the program and
    // outlive the window.
    program.model.host = host_.get();
    program.dataFile.SetWindow(this);
    program.generation.SetFrames(this);

    FormCreate();

    // The constructor body: no frame, no side window, the state flags of a
    // program without data.
    for (auto& slot : ListaMarcoSoluc)
        slot = nullptr;
    SlotInUse.fill(0);
    Model& m = program.model;
    // Set after FormCreate, so that nothing done while loading the settings counts as a change by
    // the user. They are set even when the model could not be allocated.
    m.SolutionModified = 0;
    m.DataModified = 0;
    m.ChecksEnabled = 1;
    m.DataChanged = 1;
    // -1 stands for no session being edited.
    m.EditedSession = -1;
    generationWizardOpen_ = 0;
}

void TMainForm::FormCreate()
{
    Model& m = program.model;
    Settings& s = program.settings;
    AppState& app = program.app;

    // On failure the method ends before the settings are loaded and the timer is made. allocated_
    // stays false, and closeEvent, saving, AppIdle and the destructor test it before they use the
    // model.
    if (!program.allocateModel(m)) {
        // Nothing else can work without the model: say so; the program ends.
        ShowOutOfMemory(*host_, "EN INICIO");
        allocated_ = false;
        return;
    }
    allocated_ = true;

    // The settings, then the language they name.
    bool outOfRange = false;
    // Read before the language is opened, because the settings hold the language's name; an empty
    // name falls back to the default.
    const SettingsLoad loaded = LoadSettings(m, s, app, ProgramSettings, &outOfRange);
    if (TextOf(s.LanguageName).empty())
        CopyText(s.LanguageName, DefaultLanguageName);
    OpenLanguage(app, s);
    // The result of reading the settings is told after OpenLanguage, so the message can appear in
    // the user's language.
    TellSettingsRead(*host_, ProgramSettingsPath(app), loaded, outOfRange);
    // The day names are the language's, not those the settings file kept.
    LoadDayNames(m, app.LanguageFile);
    // Qt's own buttons and dialogs speak the interface's language.
    if (QCoreApplication* qt = QCoreApplication::instance())
        InstallQtTranslations(*qt, std::string(TextOf(s.LanguageName)));
    // The box is set from the loaded settings; BuildToolBar had created it unchecked.
    CBSincro->setChecked(s.SyncEnabled != 0);
    RecentFilesChanged();
    // Each run starts without a data folder, whatever the settings file held.
    s.DataFolder.clear();

    // The panels start collapsed; the stored sizes are applied by the layout
    // commands.
    SetSolutionPanelHeight(5);
    SetInfoPanelWidth(kStartInfoPanelWidth);
    ShowAutoReorganize(s.AutoReorganize != 0);
    ShowScreenFontInCombos();

    // A failure here is shown to the user but does not stop the start. The reason comes as UTF-8
    // and is converted to the code page of the message texts.
    if (dbf::Result r = RebuildWorkTables(program.dm); !r) {
        host_->ShowMessage(MessageText(*host_, "STablasTrabajo", "No se pudieron crear las tablas de trabajo:\\n")
                               + Utf8ToCp1252(r.message()),
                           CaptionAtencion(*host_), MessageButtons::Ok, MessageIcon::Error);
    }

    // The backup clock starts from the present time, read from the same source that AppIdle uses
    // at each tick.
    backupClock_ = BackupClock(clock_());
    idleTimer_ = new QTimer(this);
    // Four ticks a second. A tick does not mean a copy: BackupTick decides from the clock and the
    // settings whether one is due.
    idleTimer_->setInterval(250);
    connect(idleTimer_, &QTimer::timeout, this, &TMainForm::AppIdle);
    idleTimer_->start();
}

// Undoes the constructor in a fixed order: focus tracking, frames, timer, settings, model, and
// last the pointers that other objects hold to this window. Freeing the model earlier would leave
// the frames showing memory that is gone.
TMainForm::~TMainForm()
{
    // Focus moves while the widgets go: nothing of this window follows it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Just a direct child of the window is meant, not an object of the same name deeper down. If
    // there is none, delete receives null and does nothing.
    delete findChild<QObject*>(QStringLiteral("WorkingFrameWatch"), Qt::FindDirectChildrenOnly);
    // The frames go first, while the model they show still exists.
    delete MarcoDatos.data();
    // Empty slots hold null, which delete accepts.
    for (auto& slot : ListaMarcoSoluc)
        delete slot.data();
    // Null when FormCreate stopped early for lack of memory.
    if (idleTimer_)
        idleTimer_->stop();
    // Without a model the settings were not loaded, and saving them would write the starting
    // values over the stored ones. SaveSettings also reads the model, so it must come before
    // FreeModel.
    if (allocated_) {
        SaveSettings(program.model, program.settings, program.app, ProgramSettings, *host_);
        FreeModel(program.model);
    }
    program.app.LanguageFile.Close();
    // The model lives on after the window while host_ is destroyed with it, so the model gets the
    // null host instead of a dangling pointer.
    program.model.host = &Host::Null();
    program.dataFile.SetWindow(nullptr);
    program.generation.SetFrames(nullptr);
    program.generation.SetDataFrame(nullptr);
    program.tables.validation.SetFrame(nullptr);
}

// ---- Window pieces ----------------------------------------------------------------

void TMainForm::BuildPanels()
{
    // SplitVert puts Panel1 and the info panel side by side; inside Panel1, SplitHor puts the data
    // panel above the solution panel. FitInfoPanel and the splitter handlers rely on this order,
    // reading the info panel's width as sizes()[1].
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tool bar: its panels that do not fit the window's width go to
    // its extension menu.
    SpeedBarInicio = new QToolBar(this);
    SpeedBarInicio->setObjectName("SpeedBarInicio");
    SpeedBarInicio->setMovable(false);
    SpeedBarInicio->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, SpeedBarInicio);

    SplitVert = new QSplitter(Qt::Horizontal, central);
    SplitVert->setObjectName("SplitVert");
    // A collapsible panel can be dragged down to nothing, so a width of 0 is a normal value here.
    SplitVert->setChildrenCollapsible(true);
    column->addWidget(SplitVert, 1);

    Panel1 = new QWidget(SplitVert);
    Panel1->setObjectName("Panel1");
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    SplitHor = new QSplitter(Qt::Vertical, Panel1);
    SplitHor->setObjectName("SplitHor");
    SplitHor->setChildrenCollapsible(true);
    p1->addWidget(SplitHor);

    PanelDat = ScrolledPanel(SplitHor, "PanelDat");
    auto* dat = new QVBoxLayout(PanelDat);
    dat->setContentsMargins(0, 0, 0, 0);
    PanelSol = new QWidget(SplitHor);
    PanelSol->setObjectName("PanelSol");
    auto* sol = new QVBoxLayout(PanelSol);
    sol->setContentsMargins(0, 0, 0, 0);
    // The splitter holds the scroll area and not PanelDat itself, hence the two steps up. Both
    // widgets were already in the splitter as its children; addWidget moves them to the end, which
    // fixes data at index 0 and solution at index 1.
    SplitHor->addWidget(PanelDat->parentWidget()->parentWidget());
    SplitHor->addWidget(PanelSol);
    // When the window grows, the extra height goes to the data panel and the solution panel keeps
    // its own.
    SplitHor->setStretchFactor(0, 1);
    SplitHor->setStretchFactor(1, 0);

    PanelInfo = ScrolledPanel(SplitVert, "PanelInfo");
    // Closed, the panel is no wider than the closed width: the splitter would
    // otherwise keep it as wide as the scroll area's least size hint.
    PanelInfo->parentWidget()->parentWidget()->setMinimumWidth(kClosedInfoPanelWidth);
    auto* info = new QVBoxLayout(PanelInfo);
    info->setContentsMargins(0, 0, 0, 0);
    SplitVert->addWidget(Panel1);
    SplitVert->addWidget(PanelInfo->parentWidget()->parentWidget());
    // Extra width goes to the work area; the info panel keeps its width unless FitInfoPanel
    // changes it.
    SplitVert->setStretchFactor(0, 1);
    SplitVert->setStretchFactor(1, 0);

    // A side panel that comes into the info panel or goes from it gives the
    // panel the width it needs (as far as the window allows): the data and
    // solution panels give it up or take it back.
    new LayoutWatcher(PanelInfo, [this] { FitInfoPanel(true); });
    // The handlers store the sizes the user drags to; connecting them here means they must cope
    // with there being no data frame yet.
    connect(SplitHor, &QSplitter::splitterMoved, this, [this] { SplitHorMoved(); });
    connect(SplitVert, &QSplitter::splitterMoved, this, [this] { SplitVertMoved(); });

    setCentralWidget(central);

    StatusLine = new QStatusBar(this);
    StatusLine->setObjectName("StatusLine");
    OvcMeter1 = new QProgressBar(StatusLine);
    OvcMeter1->setObjectName("OvcMeter1");
    // The meter shows percentages, and SetMeter keeps its values inside this range.
    OvcMeter1->setRange(0, 100);
    OvcMeter1->setValue(0);
    OvcMeter1->setMaximumWidth(160);
    OvcMeter1->setTextVisible(false);
    StatusLine->addPermanentWidget(OvcMeter1);
    setStatusBar(StatusLine);
}

// Adds a framed group to the tool bar, with a horizontal layout that AddButton fills. The buttons
// must be put in the returned panel, not in the tool bar.
QWidget* TMainForm::AddPanel(const char* name)
{
    auto* panel = new QFrame(SpeedBarInicio);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    // A tool bar shows and hides a widget through the action that addWidget returns, not through
    // the widget itself, so ShowPanel needs this action later.
    panels_[panel] = SpeedBarInicio->addWidget(panel);
    return panel;
}

// Shares the width of SplitVert again between the work area and the info panel. With `shrink`
// false the info panel can just grow; with true it also gives room back.
void TMainForm::FitInfoPanel(bool shrink)
{
    const QList<int> sizes = SplitVert->sizes();
    if (sizes.size() < 2)
        return;
    InfoPanelRoom room;
    // The two widths together are what can be shared; the total stays the same whatever the
    // result.
    room.shared = sizes[0] + sizes[1];
    if (room.shared <= 0)
        return;   // not laid out yet: nothing to share
    const InfoPanelContent content = InfoPanelContentWidth(*this);
    room.content = content.narrowest;
    room.whole = content.whole;
    room.workNeed = WorkAreaNeed(*this);
    // The width of the user's last drag, which InfoPanelWidthFor weighs against the needs of both
    // sides.
    room.chosen = program.settings.InfoPanelWidth;
    const int width = InfoPanelWidthFor(room);
    // With sizes 900 and 100, a width of 300 gives 700 and 300. A width of 80 is applied just when
    // shrinking is allowed. An equal width leaves the splitter alone, so a layout request that
    // changes nothing ends here.
    if (width > sizes[1] || (shrink && width != sizes[1]))
        SplitVert->setSizes({room.shared - width, width});
}

void TMainForm::FitInfoPanelToItsContent()
{
    FitInfoPanel(true);
}

void TMainForm::ShowPanel(QWidget* panel, bool shown)
{
    // The wish is recorded apart from the widget's own visibility, since a panel that does not fit
    // the tool bar goes to its extension menu and would look hidden.
    shownPanels_[panel] = shown;
    // A panel that AddPanel did not make has no action; its state is recorded all the same.
    if (QAction* a = panels_.value(panel))
        a->setVisible(shown);
    // The edit commands follow their panel, so the shortcuts of the edit menu stop working while
    // it is hidden.
    if (panel == PanelSBDatos)
        DataEditCommandsShown(shown);
}

// Answers from the record that ShowPanel keeps and not from isVisible(); a panel without a record
// counts as hidden.
bool TMainForm::PanelShown(QWidget* panel) const
{
    return shownPanels_.value(panel, false);
}

// Makes the four tool panels and ties each button to its command by name. Several controls may
// share a command, as the three layout buttons do; the handler then needs the sender to tell them
// apart.
void TMainForm::BuildToolBar()
{
    PanelSBAbrir = AddPanel("PanelSBAbrir");
    // This panel is on view from the start and does not pass through ShowPanel below, so its
    // record is written here for PanelShown.
    shownPanels_[PanelSBAbrir] = true;
    // LayoutClick and SizePanelsOfNewDataSet pass this panel's height to the layout calculation,
    // so changing it also moves the solution panel.
    PanelSBAbrir->setFixedHeight(36);
    commands_.AddControl("FileNew", AddButton(PanelSBAbrir, "SpeedButton4", "Nuevo", "Nuevo horario",
                                                      style()->standardIcon(QStyle::SP_FileIcon)));
    commands_.AddControl("FileOpen", AddButton(PanelSBAbrir, "SpeedButton8", "Abrir", "Abrir horario",
                                                       style()->standardIcon(QStyle::SP_DialogOpenButton)));

    PanelSBGuardar = AddPanel("PanelSBGuardar");
    PanelSBGuardar->setFixedHeight(36);
    commands_.AddControl("MSalvarDatosClick", AddButton(PanelSBGuardar, "SpeedButton3", "Salvar", "Salvar horario",
                                                                 style()->standardIcon(QStyle::SP_DialogSaveButton)));
    commands_.AddControl("NuevaSolucClick", AddButton(PanelSBGuardar, "SpeedButton5", "Nueva sol.", "Nueva solución"));
    commands_.AddControl("FilePrint", AddButton(PanelSBGuardar, "SpeedButton9", "Imprimir", "Imprimir"));
    commands_.AddControl("LayoutClick",
                         AddButton(PanelSBGuardar, "SBLayout1", "Datos y Sol.", "Ver Datos y Solución",
                                   LayoutIcon(true, true)));
    commands_.AddControl("LayoutClick", AddButton(PanelSBGuardar, "SBLayout2", "Solo Datos", "Ver solo Datos",
                                                           LayoutIcon(true, false)));
    commands_.AddControl("LayoutClick",
                         AddButton(PanelSBGuardar, "SBLayout3", "Solo Sol.", "Ver solo Solución",
                                   LayoutIcon(false, true)));

    PanelSBDatos = AddPanel("PanelSBDatos");
    PanelSBDatos->setFixedHeight(36);
    commands_.AddControl("MCortarClick", AddButton(PanelSBDatos, "SpeedButtonCorta", "Cortar", "Cortar"));
    commands_.AddControl("MCopiarClick", AddButton(PanelSBDatos, "SpeedButtonCopia", "Copiar", "Copiar"));
    commands_.AddControl("MPegarClick", AddButton(PanelSBDatos, "SpeedButtonPega", "Pegar", "Pegar"));
    commands_.AddControl("MBuscarClick", AddButton(PanelSBDatos, "SpeedButtonBusca", "Buscar", "Buscar"));
    commands_.AddControl("MFiltroClick", AddButton(PanelSBDatos, "SpeedButtonFiltro", "Filtro", "Filtro"));
    CBSincro = new QCheckBox(QString::fromUtf8("Sincro"), PanelSBDatos);
    CBSincro->setObjectName("CBSincro");
    CBSincro->setToolTip(QString::fromUtf8("Sincronizar la solución con los datos"));
    PanelSBDatos->layout()->addWidget(CBSincro);
    commands_.AddControl("SyncSolutionWithData", CBSincro);
    OvcFontComboBox = new QFontComboBox(PanelSBDatos);
    OvcFontComboBox->setObjectName("OvcFontComboBox");
    OvcFontComboBox->setMaximumWidth(180);
    // Both font boxes start disabled, there being no data frame yet to take a font.
    OvcFontComboBox->setEnabled(false);
    PanelSBDatos->layout()->addWidget(OvcFontComboBox);
    OvcComboSizeFontBox = new QComboBox(PanelSBDatos);
    OvcComboSizeFontBox->setObjectName("OvcComboSizeFontBox");
    // Editable, so a size outside the list can be typed.
    OvcComboSizeFontBox->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24})
        OvcComboSizeFontBox->addItem(QString::number(size));
    OvcComboSizeFontBox->setEnabled(false);
    PanelSBDatos->layout()->addWidget(OvcComboSizeFontBox);

    PanelSBSoluc = AddPanel("PanelSBSoluc");
    PanelSBSoluc->setFixedHeight(36);
    // An entry's name is both the button's objectName and, with "Click" added, its command.
    // "SpeedButtonFijar" runs "SpeedButtonFijarClick", so a name changed here must be changed in
    // DefineCommands too.
    struct {
        const char* name;
        const char* text;
        const char* hint;
    } const solutionButtons[] = {
        {"SpeedButtonEditar", "Editar", "Editar sesión"},
        {"SpeedButtonCopiar", "Copiar", "Copiar sesión"},
        {"SpeedButtonQuitar", "Quitar", "Quitar sesión"},
        {"SpeedButtonPoner", "Poner", "Poner sesión"},
        {"SpeedButtonFijar", "Fijar", "Fijar sesión"},
        {"SpeedButtonfijartodo", "Fijar todo", "Fijar todo"},
        {"SpeedButtonFijarhorario", "Fijar horario", "Fijar horario"},
        {"SpeedButtonMarcar", "Marcar", "Marcar sesión"},
        {"SpeedButtonMarcartodo", "Marcar todo", "Marcar todo"},
        {"SpeedButtonPermutar", "Permutar", "Permutar sesiones"},
        {"SpeedButtonIntercambiar", "Intercambiar", "Intercambiar sesiones"},
        {"SpeedButtonConfCelda", "Celda", "Configurar celda"},
        {"SpeedButtonCopiaClip", "Portapapeles", "Copiar al portapapeles"},
    };
    for (const auto& b : solutionButtons)
        commands_.AddControl(std::string(b.name) + "Click", AddButton(PanelSBSoluc, b.name, b.text, b.hint));

    // At the start just the opening panel is on view. Hiding PanelSBDatos also disables the data
    // edit commands.
    ShowPanel(PanelSBGuardar, false);
    ShowPanel(PanelSBDatos, false);
    ShowPanel(PanelSBSoluc, false);
}

// Builds two complete menu bars in one container, of which one shows at a time: MenuInicio before
// there is data and MenuDatos after SwitchToDataMenu. An action's objectName is what tells a
// command which entry called it.
void TMainForm::BuildMenus()
{
    MenuHost = new QWidget(this);
    MenuHost->setObjectName("MenuHost");
    auto* layout = new QVBoxLayout(MenuHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuInicio = new QMenuBar(MenuHost);
    MenuInicio->setObjectName("MenuInicio");
    MenuDatos = new QMenuBar(MenuHost);
    MenuDatos->setObjectName("MenuDatos");
    layout->addWidget(MenuInicio);
    layout->addWidget(MenuDatos);
    MenuDatos->hide();
    // Puts the container where the window's own menu bar would be, which allows both bars to share
    // that place.
    setMenuWidget(MenuHost);

    // Turns a list of entries into actions. A null name becomes a separator, and an entry without
    // a command is left disabled.
    auto add = [this](QMenu* menu, std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            if (!e.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(e.caption));
            a->setObjectName(e.name);
            MarkDesigned(a);
            if (e.shortcut) {
                // The window owns the key, so that it works while the menu
                // bar is hidden too (the data-entry wizard hides it).
                a->setShortcut(QKeySequence(QString::fromUtf8(e.shortcut)));
                addAction(a);
            }
            if (*e.command)
                commands_.AddControl(e.command, a);
            else
                a->setEnabled(false);
        }
    };
    const Entry sep{nullptr, nullptr};
    // Makes five hidden entries for recent files, named by the prefix and a number: "MHist0" gives
    // MHist01 to MHist05, and "MHist" gives MHist1 to MHist5. RecentFilesChanged later fills and
    // shows as many as there are files.
    auto history = [this, &add](QMenu* parent, const char* name, const char* prefix) {
        QMenu* h = AddMenu(parent, name, "Historia");
        for (int i = 1; i <= 5; ++i) {
            const std::string item = std::string(prefix) + std::to_string(i);
            QAction* a = h->addAction(QString::number(i));
            a->setObjectName(QString::fromStdString(item));
            a->setVisible(false);
            commands_.AddControl("MHistClick", a);
        }
        (void)add;
        return h;
    };

    // The start menu.
    QMenu* file0 = AddMenu(MenuInicio, "MArchivo0", "&Archivo");
    add(file0, {{"MNuevosdatos0", "&Nuevo horario", "FileNew"},
                {"MAbrirDatos0", "&Abrir horario...", "FileOpen"},
                {"MAbrirhorariodesdelanube0", "Abrir horario desde la nube...", "MAbrirhorariodesdelanube0Click"},
                sep});
    MHistoria0 = history(file0, "MHistoria0", "MHist0");
    file0->addSeparator();
    QMenu* wizards0 = AddMenu(file0, "MAsistentes0", "Asistentes");
    add(wizards0, {{"MAsistenteEntrarDatos1", "Entrada de datos", "MAsistenteEntrarDatos1Click"},
                   {"MAsistenteCombinarHorarios1", "Combinar horarios", "OpenMergeWizard"}});
    add(file0, {sep,
                {"MImprimir0", "&Imprimir", "FilePrint"},
                {"MImportarDatos0", "Importar horarios", "MImportardatosClick"},
                sep,
                {"MSalir", "Sal&ir", "FileExit"}});
    AddUtilitiesAndHelp(MenuInicio, true);

    // The data menu.
    QMenu* file = AddMenu(MenuDatos, "MArchivo", "&Archivo");
    add(file, {{"MNuevosdatos", "&Nuevo horario", "FileNew"},
               {"MAbrirDatos", "&Abrir horario...", "FileOpen"},
               {"MAbrirhorariodesdelanube", "Abrir horario desde la nube...", "MAbrirhorariodesdelanubeClick"},
               sep,
               {"MSalvarDatos", "&Salvar horario", "MSalvarDatosClick"},
               {"MSalvarDatosComo", "Salvar horario &como...", "MSalvarDatosComoClick"},
               {"MSalvarhorarioenlanube", "Salvar horario en la nube...", "MSalvarhorarioenlanubeClick"},
               sep});
    MHistoria = history(file, "MHistoria", "MHist");
    file->addSeparator();
    QMenu* wizards = AddMenu(file, "MAsistentes", "Asistentes");
    add(wizards, {{"MAsistenteEntrarDatos2", "Entrada de datos", "MAsistenteEntrarDatos2Click"},
                  {"MAsistenteCombinarHorarios2", "Combinar horarios", "MAsistenteCombinarHorarios2Click"}});
    add(file, {sep,
               {"MImprimir", "&Imprimir", "FilePrint"},
               {"MImportarDatos", "Importar horarios", "MImportardatosClick"},
               {"MExportar", "&Exportar", "MExportarClick"},
               {"MExportaraZentaControl", "Exportar a &ZentaControl", "MExportaraZentaControlClick"},
               {"MEnviarEmail", "Enviar email", "MEnviarEmailClick"},
               sep,
               {"MSalir1", "Sal&ir", "FileExit"}});

    QMenu* edit = AddMenu(MenuDatos, "MEdicion", "&Edición");
    add(edit, {{"MCortar", "Cor&tar", "MCortarClick", "Ctrl+X"},
               {"MCopiar", "&Copiar", "MCopiarClick", "Ctrl+C"},
               {"MPegar", "&Pegar", "MPegarClick", "Ctrl+V"},
               {"MBorrar", "&Borrar", "MBorrarClick", "Ctrl+Del"},
               sep,
               {"MInsertar", "&Insertar línea", "MInsertarClick", "Ins"},
               {"MDuplicarLinea", "Duplicar línea", "MDuplicarLineaClick", "Ctrl+D"},
               {"MSuprimirLinea", "&Suprimir línea", "MSuprimirLineaClick", "Ctrl+S"},
               {"MRecuperarLinea", "&Recuperar línea", "MRecuperarLineaClick", "Ctrl+R"},
               sep,
               {"MFiltro", "&Filtro", "MFiltroClick", "Ctrl+F"},
               {"MBuscar", "B&uscar", "MBuscarClick", "Ctrl+U"},
               sep,
               {"MEnviaraDepart", "&Enviar selección a Departamentos", "MEnviaraDepartClick"}});

    QMenu* data = AddMenu(MenuDatos, "MDatos", "&Datos");
    add(data, {{"MParametrosGenerales", "&Parámetros generales", "MParametrosGeneralesClick"},
               sep,
               {"MMarcoDatos", "&Datos", "MMarcoDatosClick"}});

    QMenu* generate = AddMenu(MenuDatos, "MGenerar", "&Generar");
    add(generate, {{"MAsistenteGenerar", "Asistente", "MAsistenteGenerarClick"}, sep});
    QMenu* place = AddMenu(generate, "MPoner", "&Poner");
    add(place, {{"MPonerTodas", "&Todas las sesiones", "MPonerTodasClick"},
                {"MPonerNoColocadas", "Sesiones &no colocadas", "MPonerNoColocadasClick"},
                {"MPonerEditada", "Sesión &editada", "MPonerEditadaClick"},
                {"MPonerActual", "Sesión &actual (de lista de no colocadas)", "MPonerActualClick"},
                {"MPonerAsigMarcadas", "Asignaturas marcadas.", "MPonerAsigMarcadasClick"}});
    QMenu* move = AddMenu(generate, "MMover", "&Mover");
    add(move, {{"MMoverNoCondic", "Sesiones que no cumplen las &condiciones", "MMoverNoCondicClick"},
               {"MMoverMarcadas", "Sesiones &marcadas", "MMoverMarcadasClick"},
               {"MMoverEditada", "Sesión &editada", "MMoverEditadaClick"},
               {"MMoverActual", "Sesión &actual", "MMoverActualClick"}});
    add(generate, {sep,
                   {"MReorganizarSistema", "&Reorganizar sistema", "MReorganizarSistemaClick"},
                   {"MReorganizarAutomat", "&Reorganizar automáticamente", "MReorganizarAutomatClick"}});
    // Looked up by the action's objectName and not by its command, so this must come after the
    // entry above has been added. The mark that ShowAutoReorganize sets needs a checkable action.
    if (QAction* a = commands_.Action("MReorganizarAutomat"))
        a->setCheckable(true);

    MSoluciones = AddMenu(MenuDatos, "MSoluciones", "&Soluciones");
    add(MSoluciones, {{"MMarcoSoluciones", "Nuevo marco de &Soluciones", "MMarcoSolucionesClick"},
                      sep,
                      {"MNuevaSol", "N&ueva Solución", "NuevaSolucClick"},
                      {"MSalvarestadoactual", "Salvar &estado actual", "MSalvarestadoactualClick"},
                      {"MRecuperarEstadosAnteriores", "Recuperar es&tados anteriores",
                       "MRecuperarEstadosAnterioresClick"},
                      sep,
                      {"MHorarioAsignat", "Horario por asignatura", "MHorarioAsignatClick"}});
    // The whole solutions menu starts disabled, whatever the state of its entries.
    MSoluciones->menuAction()->setEnabled(false);

    AddUtilitiesAndHelp(MenuDatos, false);

    // Status tips: the caption without its accelerator marker.
    for (QAction* a : findChildren<QAction*>()) {
        // An entry with a tip of its own keeps it, and unnamed actions are skipped. "&Abrir
        // horario..." gives the tip "Abrir horario...".
        if (!a->objectName().isEmpty() && a->statusTip().isEmpty())
            a->setStatusTip(QString(a->text()).remove('&'));
    }
}

// Both bars run the same commands here, but their entries need different objectNames; `start`
// chooses which of the two names is used.
void TMainForm::AddUtilitiesAndHelp(QMenuBar* bar, bool start)
{
    // The utilities and help of both main menus: the same entries under the
    // names of each menu.
    struct Shared {
        // Null in an entry that stands for a separator.
        const char* startName;
        const char* dataName;
        const char* caption;
        const char* command;
    };
    static constexpr Shared utilities[] = {
        {"MFuente0", "MFuente", "&Fuente", "MFuenteClick"},
        {"MCopiaSeguridad0", "MCopiaSeguridad", "Copia de &Seguridad", "MCopiaSeguridadClick"},
        {"MCambioIdioma0", "MCambioIdioma", "Cambio de &idioma", "MCambioIdiomaClick"},
        {"MCambioTextosImpHorarios0", "MCambioTextosImpHorarios", "Cambio de textos en impresión de &horarios",
         "MCambioTextosImpHorariosClick"},
        {"MConfigurarplantillas0", "MConfigurarPlantillas", "&Configurar plantillas", "MConfigurarplantillasClick"},
    };
    static constexpr Shared help[] = {
        {"MContenidos0", "MContenidos", "&Contenidos", "MContenidosClick"},
        {"MComoUsarAyuda0", "MComoUsar", "Como usar la ayuda", "MComoUsarClick"},
        {nullptr, nullptr, nullptr, nullptr},
        {"MAcercaDe0", "MAcercaDe", "&Acerca de...", "HelpAbout"},
    };
    auto fill = [&](QMenu* menu, std::span<const Shared> entries) {
        for (const Shared& e : entries) {
            if (!e.startName) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(e.caption));
            a->setObjectName(start ? e.startName : e.dataName);
            MarkDesigned(a);
            commands_.AddControl(e.command, a);
        }
    };
    fill(AddMenu(bar, start ? "MUtilidades0" : "MUtilidades", "&Utilidades"), utilities);
    fill(AddMenu(bar, start ? "MAyuda0" : "MAyuda", "A&yuda"), help);
}

QMenuBar* TMainForm::CurrentMenu() const
{
    // The flag is asked and not the widgets, because a menu bar can be hidden for a while and
    // still be the current one.
    return dataMenuShown_ ? MenuDatos : MenuInicio;
}

// Changes which bar shows and sets the flag that CurrentMenu answers from; the two must change
// together.
void TMainForm::SwitchToDataMenu()
{
    dataMenuShown_ = true;
    MenuInicio->hide();
    MenuDatos->show();
}

// ---- Life ---------------------------------------------------------------------------

bool TMainForm::event(QEvent* e)
{
    // The texts are renewed each time the window becomes active, so a change of language made
    // elsewhere shows on return. The base class still gets the event.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void TMainForm::FormActivate()
{
    // Without an open language file the captions stay as they are, which at the start means the
    // Spanish ones written in this code.
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*this, *language);
    // The message captions are looked up at each message; the day names are
    // kept in the model.
    LoadDayNames(program.model, program.app.LanguageFile);
    // Comes last, so that the caption with the current file replaces whatever title the
    // translation gave the window.
    UpdateCaption();
}

void TMainForm::UpdateCaption()
{
    // The zw:: is needed: inside the class the plain name finds this method, which hides the free
    // function of the same name.
    zw::UpdateCaption(*this, program.app);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    Model& m = program.model;
    // Brings CurrentFileName in line with the full path before it is tested and shown below.
    SplitCurrentDataFile(program.app);
    // Done before the question, so that a cell still being edited is part of what a Yes saves.
    CommitDataFrame();
    // With a data set loaded under a name, the user decides about saving it;
    // the window closes only when it was saved or the user said No.
    if (!allocated_ || !m.DataLoaded || program.app.CurrentFileName.empty()) {
        e->accept();
        return;
    }
    const std::string question = FormattedMessage(*host_, "SArchivActModif",
                                                  "Archivo actual (%s) ha sido modificado. ¿Salvar?",
                                                  program.app.CurrentFileName.c_str());
    const int answer = host_->ShowMessage(question, CaptionAdvertencia(*host_), MessageButtons::YesNoCancel,
                                          MessageIcon::Question);
    // No closes the window at once, and Yes closes it just if the save succeeded. Cancel, a failed
    // write or a Save As that gives false keeps the window open with the data still in it.
    if (answer == IDNO || (answer == IDYES && SaveCurrentDataFile()))
        e->accept();
    else
        e->ignore();
}

// Returns true just when the data set was really written, which closeEvent and AskSaveModified
// rely on before they let the data go. Without a model, a loaded data set or a path it returns
// false and does nothing.
bool TMainForm::SaveCurrentDataFile()
{
    Model& m = program.model;
    if (!allocated_ || !m.DataLoaded || program.app.CurrentDataFile.empty())
        return false;
    // Must come before the write, since it commits open editors and may regenerate the solution
    // that goes into the file.
    PrepareDataSetForSave();
    SplitCurrentDataFile(program.app);
    // A data set that has no name of its own yet goes to Save As, whose answer becomes the result;
    // with no SaveAs function set, the result is false.
    if (IsAnonymousName(program.app.CurrentFileName))
        return SaveAs ? SaveAs() : false;
    if (SaveDataFile(m, program.app.CurrentDataFile) != 1)
        return false;
    ShowDataFileSaved();
    return true;
}

void TMainForm::ShowDataFileSaved()
{
    host_->ShowStatus(FormattedMessage(*host_, "SHorarioGuardado", "Horario guardado en %s",
                                       Utf8ToCp1252(program.app.CurrentDataFile)));
}

// Replaces the source of time and stops the timer, so from then on ticks come just from direct
// calls to AppIdle.
void TMainForm::SetClock(std::function<int64_t()> clock)
{
    clock_ = std::move(clock);
    if (idleTimer_)
        idleTimer_->stop();
}

void TMainForm::AppIdle()
{
    // The message of a failed copy runs the event loop, and with it this
    // hook (of any main window): the tick that shows it stays the last one.
    // Nor is a copy made inside a wait for another program's lock (the
    // save, read or export that waits is still under way): a later tick
    // makes it.
    static bool ticking = false;
    // A skipped tick is not made up for; the next one finds the copy still due.
    if (!allocated_ || ticking || InLockWait())
        return;
    // Puts the flag back to false however the function is left, once any message box has closed.
    const QScopedValueRollback<bool> once(ticking, true);
    // Taken once, so that the copy and the message about its failure name the same file even if
    // the settings change meanwhile.
    const std::string path = BackupPath();
    lastTick_ = BackupTick(backupClock_, clock_(), program.model, program.settings, path, generationWindowOpen_);
    // Decides whether this failure has to be told, so that a lasting problem need not bring up a
    // message four times a second.
    if (BackupFailureToTell(backupClock_, lastTick_)) {
        const std::string text = FormattedMessage(*host_, "SErrorRespaldo",
                                                  "No se ha podido escribir la copia de seguridad %s.",
                                                  Utf8ToCp1252(path).c_str());
        host_->ShowStatus(text);
        host_->ShowMessage(text, CaptionAtencion(*host_), MessageButtons::Ok, MessageIcon::Warning);
    }
}

void TMainForm::CommitDataFrame()
{
    // Without a data frame, or with one that offers no table services, there is nothing to commit.
    if (MarcoDatos)
        if (DataFrameServices* frame = MarcoDatos->TableServices())
            frame->CommitPendingEdits();
}

// Brings the model up to date before it is written: open editors are committed, and a solution
// made stale by edits is regenerated if automatic reorganisation is on. It returns nothing and
// does not stop the save; when it cannot regenerate, the solution is written as it stands.
void TMainForm::PrepareDataSetForSave()
{
    CommitDataFrame();
    Model& m = program.model;
    DataMod& dm = program.dm;
    // The regeneration needs a data frame, a loaded and modified data set, checks that are on, an
    // existing solution and the user's setting. It is left out while the generation window is
    // open, as that run is working on the same timetable.
    if (!MarcoDatos || generationWindowOpen_ || !m.DataLoaded || !m.ChecksEnabled || !m.SolutionExists
        || !program.settings.AutoReorganize || !DataSetModified(m))
        return;
    // With the sessions current and no edits waiting for a rebuild or a check, the solution
    // already matches the data.
    if (m.SessionsUpToDate && !dm.EditsPendingRebuild && !dm.EditsPendingCheck)
        return;
    // Marked as stale before the check, so the mark remains if errors in the data stop the
    // regeneration.
    m.SessionsUpToDate = 0;
    if (program.generation.CheckAllData(m))
        return;
    // The pending mark is cleared and the frames redrawn just when a regeneration took place;
    // otherwise the edits still count as waiting.
    if (RegenerateIfStale(m, program.run, true)) {
        dm.EditsPendingRebuild = 0;
        RefreshSolutionFrames();
    }
}

void TMainForm::ReadDepartmentLines(Model&)
{
    // The model parameter is unnamed because the work is left to the data frame; without one the
    // call does nothing.
    if (MarcoDatos)
        if (DataFrameServices* frame = MarcoDatos->TableServices())
            frame->ReadDepartmentLines();
}

void TMainForm::ReadDataComment(Model&)
{
    // As with the department lines, what was typed in the frame is fetched through its services,
    // if there is a frame.
    if (MarcoDatos)
        if (DataFrameServices* frame = MarcoDatos->TableServices())
            frame->ReadDataComment();
}

std::string TMainForm::BackupPath() const
{
    // Worked out again at each call, so a change in the backup settings takes effect at the next
    // tick.
    return BackupFilePath(program.app.StartFolder, program.settings);
}

// ---- Data file window -----------------------------------------------------------

void TMainForm::RecentFilesChanged()
{
    // Both history menus show the same list, newest first. With two files, the first two of the
    // five entries show and the other three are hidden.
    const std::vector<std::string> files = RecentFilesNewestFirst(program.app);
    for (QMenu* menu : {MHistoria0, MHistoria}) {
        const QList<QAction*> items = menu->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const bool shown = static_cast<size_t>(i) < files.size();
            items[i]->setVisible(shown);
            if (shown) {
                const QString path = QString::fromStdString(files[static_cast<size_t>(i)]);
                // A single & would mark an accelerator in the menu, so it is doubled in the
                // caption: "A&B" is stored as "A&&B" and shown as "A&B". The untouched path goes
                // into the action's data, so the file to open must be read from there and not from
                // the caption.
                items[i]->setText(QString(path).replace("&", "&&"));
                items[i]->setData(path);
            }
        }
    }
}

void TMainForm::ShowAutoReorganize(bool on)
{
    // Changes just the mark in the menu; the setting itself is the caller's business.
    if (QAction* a = commands_.Action("MReorganizarAutomat"))
        a->setChecked(on);
}

void TMainForm::SetMeter(int percent)
{
    // QProgressBar ignores a value outside its range, so 130 would leave the bar where it was;
    // clamped, it shows 100.
    OvcMeter1->setValue(std::clamp(percent, 0, 100));
}

} // namespace zw
