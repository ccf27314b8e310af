// The data frame and the solution frames of the main window.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>

#include <algorithm>
#include <vector>

#include "model/data_file.h"
#include "model/host.h"
#include "model/session_plans.h"
#include "platform/codepage.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"

namespace zw {

// ---- The frame base classes and their makers ------------------------------------

DataEntryFrame::DataEntryFrame(TMainForm& main, QWidget* parent) : QFrame(parent), main_(main)
{
    setObjectName("MarcoDatos");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

SolutionFrame::SolutionFrame(TMainForm& main, QWidget* parent) : QFrame(parent), main_(main)
{
    setObjectName("MarcoSoluc");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void SolutionFrame::closeEvent(QCloseEvent* event)
{
    FrameClosing();
    main_.SolutionFrameClosed(this);
    event->accept();
    deleteLater();
}

WindowMakers& Windows()
{
    static WindowMakers makers;
    return makers;
}

// ---- Writing the model into the working tables -------------------------------------

void TMainForm::WriteModelIntoTables()
{
    // What the data frame does when it is made: the model becomes the
    // content of the working tables its grids edit.
    Model& m = program.model;
    DataMod& dm = program.dm;
    DataFrameServices& frame = program.generation.DataFrame();
    std::string failed;
    auto write = [&](dbf::Result r) {
        if (!r)
            failed += (failed.empty() ? "" : "\n") + r.message();
    };
    write(WriteNomAsgTable(m, dm, frame));
    write(WriteProfTable(m, dm, frame));
    write(WriteGrupTable(m, dm, frame));
    write(WriteAulaTable(m, dm, frame));
    write(WriteAsigTable(m, dm, frame));
    write(WriteAsigProfTable(m, dm, frame));
    write(WriteConexTable(m, dm, frame));
    RefillPickLists(m);
    if (!failed.empty())
        host_->ShowMessage(failed, CaptionAtencion(*host_), MessageButtons::Ok, MessageIcon::Error);
}

void TMainForm::CreateHiddenDataFrame()
{
    if (MarcoDatos)
        return;
    setProperty("Tag", 0);
    DataEntryFrame* frame = Windows().dataFrame ? Windows().dataFrame(*this, false) : nullptr;
    if (!frame) {
        frame = new DataEntryFrame(*this);
        WriteModelIntoTables();
    }
    frame->setParent(this);
    frame->hide();
    MarcoDatos = frame;
    program.generation.SetDataFrame(frame->TableServices());
    program.tables.validation.SetFrame(frame->Validation());
}

// ---- ShowDataFrame and OpenSolutionFrame ------------------------------------------

void TMainForm::ShowDataFrame(int skipPrepare)
{
    Model& m = program.model;
    // The frame made hidden at start-up is not the docked one: it gives way.
    if (MarcoDatos && MarcoDatos->parentWidget() != PanelDat) {
        program.generation.SetDataFrame(nullptr);
        program.tables.validation.SetFrame(nullptr);
        delete MarcoDatos.data();
    }
    if (MarcoDatos) {
        MarcoDatos->showNormal();
        AdjustErrorPane();
        MarcoDatos->raise();
        return;
    }

    ShowPanel(PanelSBGuardar, true);
    SwitchToDataMenu();
    const uint8_t errors = m.DataErrors;
    if (skipPrepare != 1)
        AsignaClav(m);
    setProperty("Tag", skipPrepare);
    DataEntryFrame* frame = nullptr;
    if (Windows().dataFrame)
        frame = Windows().dataFrame(*this, skipPrepare == 1);
    if (!frame) {
        frame = new DataEntryFrame(*this);
        if (skipPrepare != 1)
            WriteModelIntoTables();
    }
    MarcoDatos = frame;
    ShowScreenFontInCombos();   // the data file just read may bring its own
    program.generation.SetDataFrame(frame->TableServices());
    program.tables.validation.SetFrame(frame->Validation());
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*frame, *language);
    frame->TranslateTexts();
    frame->setParent(PanelDat);
    PanelDat->layout()->addWidget(frame);
    m.DataErrors = errors;
    AdjustErrorPane();
    frame->show();
    frame->FocusFirstGrid();
    FrameActivated(frame);
}

void TMainForm::OpenSolutionFrame()
{
    if (!MarcoDatos || MarcoDatos->parentWidget() != PanelDat)
        ShowDataFrame(0);
    MSoluciones->menuAction()->setEnabled(true);
    commands_.Enable("MMarcoSolucionesClick");
    commands_.Enable("MExportarClick");

    int slot = -1;
    for (int i = 0; i < SolutionSlots; ++i) {
        if (SlotInUse[static_cast<size_t>(i)] == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return;

    SolutionFrame* frame = Windows().solutionFrame ? Windows().solutionFrame(*this) : nullptr;
    if (!frame)
        frame = new SolutionFrame(*this);
    ListaMarcoSoluc[static_cast<size_t>(slot)] = frame;
    if (slot == 0) {
        frame->setParent(PanelSol);
        PanelSol->layout()->addWidget(frame);
    }
    if (slot > 0) {
        // A further frame bears the first one's name and its number, and
        // its caption is looked up under that whole name.
        frame->setObjectName(QString("MarcoSoluc_%1").arg(slot));
        frame->setParent(this, Qt::Window);
        frame->setWindowTitle(QString::fromStdString(Cp1252ToUtf8(
            FormattedMessage(*host_, "SMarcoSoluciones", "Soluciones %d", slot))));
        // The further windows open cascaded over the main window's work
        // area, below its menu and tool bars.
        const QRect area = centralWidget() ? QRect(centralWidget()->mapToGlobal(QPoint(0, 0)), centralWidget()->size())
                                           : geometry();
        const int step = 28 * ((slot - 1) % 8);
        frame->resize(std::max(480, std::min(900, area.width() - step)),
                      std::max(320, std::min(560, area.height() - step)));
        frame->move(area.topLeft() + QPoint(step, step));
    }
    if (const IniFile* language = program.app.LanguageFile.File())
        TranslateForm(*frame, *language);
    frame->TranslateTexts();
    frame->Tag = slot;
    SlotInUse[static_cast<size_t>(slot)] = 1;
    MarcoSoluc = frame;
    frame->show();
    frame->RefreshStatsPanel();
    FrameActivated(frame);
    // The frame that holds the focus is the active one: when the first grid
    // of the data frame just shown keeps it, the data frame's panel and line
    // commands come back (a click into that grid changes no focus, and
    // would not bring them back).
    QWidget* focus = QApplication::focusWidget();
    if (slot == 0 && MarcoDatos && focus && MarcoDatos->isAncestorOf(focus))
        FrameActivated(MarcoDatos);
}

void TMainForm::SolutionFrameClosed(SolutionFrame* frame)
{
    const int slot = frame->Tag;
    if (slot >= 0 && slot < SolutionSlots && ListaMarcoSoluc[static_cast<size_t>(slot)] == frame) {
        SlotInUse[static_cast<size_t>(slot)] = 0;
        ListaMarcoSoluc[static_cast<size_t>(slot)] = nullptr;
    }
    if (MarcoSoluc == frame)
        MarcoSoluc = nullptr;
}

void TMainForm::RefreshSolutionFrames()
{
    for (size_t slot = 0; slot < ListaMarcoSoluc.size(); ++slot) {
        if (SlotInUse[slot] && ListaMarcoSoluc[slot])
            ListaMarcoSoluc[slot]->TimetableChanged();
    }
}

bool TMainForm::SolutionFrameOpen()
{
    for (int used : SlotInUse) {
        if (used)
            return true;
    }
    return false;
}

// ---- Closing every child window -----------------------------------------------------

void TMainForm::CloseChildWindows()
{
    for (QPointer<QWidget>* w : {&FormPref, &FormInfoSesion, &FormColorNomAsg, &FormDistriConex}) {
        if (*w) {
            (*w)->close();
            delete w->data();
        }
        *w = nullptr;
    }
    if (MarcoDatos) {
        program.generation.SetDataFrame(nullptr);
        program.tables.validation.SetFrame(nullptr);
        MarcoDatos->close();
        delete MarcoDatos.data();
    }
    MarcoDatos = nullptr;
    CloseSolutionFrames();
}

void TMainForm::CloseSolutionFrames()
{
    for (int i = 0; i < SolutionSlots; ++i) {
        const auto slot = static_cast<size_t>(i);
        if (!SlotInUse[slot])
            continue;
        if (SolutionFrame* frame = ListaMarcoSoluc[slot]) {
            frame->close();
            // A frame that was never shown gets no close event.
            if (ListaMarcoSoluc[slot] == frame)
                SolutionFrameClosed(frame);
            delete frame;
        }
        SlotInUse[slot] = 0;
        ListaMarcoSoluc[slot] = nullptr;
    }
    MarcoSoluc = nullptr;
}

// ---- The error pane, the errors table and the find window ---------------------------

void TMainForm::AdjustErrorPane()
{
    if (!MarcoDatos)
        return;
    for (int i = 1; i < SolutionSlots; ++i) {
        if (SlotInUse[static_cast<size_t>(i)])
            return;
    }
    Settings& s = program.settings;
    const int frameHeight = MarcoDatos->height();
    if (!program.model.DataErrors) {
        s.SolutionPanelHeight = s.LastSolutionPanelHeight;
        SetSolutionPanelHeight(s.SolutionPanelHeight);
        MarcoDatos->SetErrorSplitPosition(frameHeight);
    } else {
        s.SolutionPanelHeight = 0;
        SetSolutionPanelHeight(0);
        if (MarcoDatos->ErrorSplitPosition() > frameHeight - 50)
            MarcoDatos->SetErrorSplitPosition(frameHeight - 150);
    }
}

int TMainForm::ClearErrorsTable()
{
    DataMod& dm = program.dm;
    dm.TablaErrores.Close();
    const dbf::Result emptied = dm.EmptyTable(dm.TablaErrores);
    const dbf::Result opened = dm.TablaErrores.Open();
    program.model.DataErrors = 0;
    program.tables.validation.stoppingWarnings = 0;
    if (!emptied || !opened)
        return -1;
    return dm.TablaErrores.RecordCount();
}

void TMainForm::RefreshDataFrame()
{
    if (MarcoDatos)
        MarcoDatos->HideFindDialog();
}

// ---- The active frame -----------------------------------------------------------------

void TMainForm::FrameActivated(QWidget* frame)
{
    if (auto* solution = qobject_cast<SolutionFrame*>(frame)) {
        MarcoSoluc = solution;
        ShowPanel(PanelSBDatos, false);
        ShowPanel(PanelSBSoluc, true);
        RefreshDataFrame();
        solution->FrameActivated();
    } else if (auto* data = qobject_cast<DataEntryFrame*>(frame)) {
        ShowPanel(PanelSBSoluc, false);
        ShowPanel(PanelSBDatos, true);
        data->FrameActivated();
    }
    UpdatePrintCommand();
}

void TMainForm::UpdatePrintCommand()
{
    if (PrintAvailable)
        commands_.Enable("FilePrint", PrintAvailable());
}

void TMainForm::FocusChanged(QWidget* old, QWidget* now)
{
    // A move of the focus while a wait for another program's lock paints
    // the windows (a dialog closed just before a write of the settings, the
    // window system giving the focus back) is followed once the wait is
    // over: entering a frame checks the data, reads the tables and may
    // rebuild the sessions, work that never runs inside a wait (and would
    // put its own line on the status line over the wait's).
    if (InLockWait()) {
        RunOutsideLockWait(this, [this, old = QPointer<QWidget>(old), now = QPointer<QWidget>(now)] {
            FocusChanged(old, now);
        });
        return;
    }
    // The focus event of `now` came before this move is told: its reason
    // says whether the user put the focus there or a window gave it back.
    focusGivenBack_ = now && now == lastFocused_ &&
                      (lastFocusReason_ == Qt::ActiveWindowFocusReason || lastFocusReason_ == Qt::MenuBarFocusReason);
    emit FocusMoving(old, now);
    // Entering the solution panel checks the data the data frame edited.
    Model& m = program.model;
    // The page or grid the print command follows may have changed.
    UpdatePrintCommand();
    const bool intoSolutionPanel = now && PanelSol->isAncestorOf(now) && !(old && PanelSol->isAncestorOf(old));
    if (intoSolutionPanel && MarcoDatos && MarcoDatos->parentWidget() == PanelDat && m.DataLoaded && m.ChecksEnabled)
        program.generation.CheckAllData(m);

    for (QWidget* w = now; w; w = w->parentWidget()) {
        if (qobject_cast<SolutionFrame*>(w) || qobject_cast<DataEntryFrame*>(w)) {
            if (!focusGivenBack_ || w->isWindow() || !ActiveFrame())
                FrameActivated(w);
            return;
        }
        if (w == this)
            return;
    }
}

namespace {

// A key that only modifies the next one (the start of a shortcut or of a
// menu's letter) or changes a lock: no work in the widget that has the focus.
bool ModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// What the main window needs to follow the user from frame to frame: the
// widget every focus comes to and its reason, and the clicks and keys.
class WorkingFrameWatch : public QObject {
public:
    WorkingFrameWatch(QObject* owner, std::function<void(QWidget*, Qt::FocusReason)> focused,
                      std::function<void(QWidget*)> worked)
        : QObject(owner), focused_(std::move(focused)), worked_(std::move(worked))
    {
        setObjectName(QStringLiteral("WorkingFrameWatch"));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Sent to the widget's style too: the widget's is the one kept.
            if (auto* widget = qobject_cast<QWidget*>(watched))
                focused_(widget, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::KeyPress:
            if (ModifierKey(static_cast<QKeyEvent*>(event)->key()))
                break;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                // Once the press has moved the focus, if it does.
                QPointer<QWidget> into(widget);
                QMetaObject::invokeMethod(
                    this, [this, into] { if (into) worked_(into); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void(QWidget*, Qt::FocusReason)> focused_;
    std::function<void(QWidget*)> worked_;
};

// Where the focus goes in `frame`: where it was last, else the first of its
// widgets that takes the focus from the keyboard.
QWidget* FocusPlaceIn(QWidget& frame)
{
    QWidget* last = frame.focusWidget();
    if (last && frame.isAncestorOf(last) && last->isVisible() && last->isEnabled())
        return last;
    for (QWidget* w = frame.nextInFocusChain(); w && w != &frame; w = w->nextInFocusChain()) {
        if (frame.isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return &frame;
}

// F6 (Shift+F6 backwards): the focus goes to the next frame on show, the
// data-entry frame and the solution frames in turn, which becomes the
// active one (the print command follows it).
void FocusNextFrame(TMainForm& main, bool backwards)
{
    std::vector<QWidget*> frames;
    if (main.MarcoDatos && main.MarcoDatos->isVisible())
        frames.push_back(main.MarcoDatos);
    for (size_t slot = 0; slot < main.ListaMarcoSoluc.size(); ++slot) {
        QWidget* frame = main.ListaMarcoSoluc[slot];
        if (main.SlotInUse[slot] && frame && frame->isVisible())
            frames.push_back(frame);
    }
    if (frames.empty())
        return;
    // The frame the focus is in, else the one the user worked in last.
    QWidget* current = nullptr;
    for (QWidget* f : frames) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (f == focus || f->isAncestorOf(focus)))
            current = f;
    }
    if (!current)
        current = main.ActiveFrame();
    const auto at = std::find(frames.begin(), frames.end(), current);
    const auto n = static_cast<std::ptrdiff_t>(frames.size());
    std::ptrdiff_t next = backwards ? n - 1 : 0;
    if (at != frames.end())
        next = ((at - frames.begin()) + (backwards ? n - 1 : 1)) % n;
    QWidget* target = frames[static_cast<size_t>(next)];
    QWidget* top = target->window();
    if (!top->isActiveWindow()) {
        top->raise();
        top->activateWindow();
    }
    FocusPlaceIn(*target)->setFocus(Qt::ShortcutFocusReason);
    main.FrameActivated(target);
}

} // namespace

void TMainForm::WatchWorkingFrame()
{
    // The key that goes from frame to frame, from any window of the program
    // but a modal one.
    if (!findChild<QAction*>(QStringLiteral("ActionNextFrame"), Qt::FindDirectChildrenOnly)) {
        for (const bool backwards : {false, true}) {
            auto* action = new QAction(this);
            action->setObjectName(backwards ? QStringLiteral("ActionPreviousFrame") : QStringLiteral("ActionNextFrame"));
            action->setShortcut(backwards ? QKeySequence(Qt::SHIFT | Qt::Key_F6) : QKeySequence(Qt::Key_F6));
            action->setShortcutContext(Qt::ApplicationShortcut);
            connect(action, &QAction::triggered, this, [this, backwards] { FocusNextFrame(*this, backwards); });
            addAction(action);
        }
    }
    if (!findChild<WorkingFrameWatch*>(QStringLiteral("WorkingFrameWatch"), Qt::FindDirectChildrenOnly))
        new WorkingFrameWatch(
            this,
            [this](QWidget* w, Qt::FocusReason reason) {
                lastFocused_ = w;
                lastFocusReason_ = reason;
            },
            [this](QWidget* w) { WorkedIn(w); });
}

QWidget* TMainForm::ActiveFrame() const
{
    if (PanelShown(PanelSBSoluc))
        return MarcoSoluc;
    if (PanelShown(PanelSBDatos))
        return MarcoDatos;
    return nullptr;
}

void TMainForm::WorkedIn(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* solution = qobject_cast<SolutionFrame*>(w);
        auto* data = qobject_cast<DataEntryFrame*>(w);
        if (solution || data) {
            if ((solution ? &solution->Main() : &data->Main()) == this && w != ActiveFrame())
                FrameActivated(w);
            return;
        }
        if (w == this)
            return;
    }
}

// ---- Panel sizes ------------------------------------------------------------------------

void TMainForm::SetSolutionPanelHeight(int height)
{
    height = std::max(height, 0);
    const int shared = SplitHor->height();
    if (shared > 0 && height >= shared - SplitHor->handleWidth()) {
        // The whole height: the data panel closes (a sliver of it would be
        // widened back to its smallest size).
        SplitHor->setSizes({0, shared});
        return;
    }
    const int total = std::max(shared, height + SplitHor->handleWidth() + 1);
    SplitHor->setSizes({total - height - SplitHor->handleWidth(), height});
}

int TMainForm::SolutionPanelHeightNow() const
{
    const QList<int> sizes = SplitHor->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TMainForm::SetInfoPanelWidth(int width)
{
    width = std::max(width, 0);
    const int total = std::max(SplitVert->width(), width + SplitVert->handleWidth() + 1);
    SplitVert->setSizes({total - width - SplitVert->handleWidth(), width});
}

} // namespace zw
