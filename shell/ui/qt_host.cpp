#include "shell/ui/qt_host.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QThread>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/codepage.h"
#include "platform/qt/window_fit.h"
#include "platform/qt/x_events.h"

namespace zw {

namespace {

QString FromCp1252(std::string_view text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

// An answer's caption with its first letter as the key that chooses it
// ("&Si": S answers Yes), unless the language's text marks a letter itself.
QString AnswerCaption(std::string_view text)
{
    const QString caption = FromCp1252(text);
    return caption.contains(u'&') ? caption : u'&' + caption;
}

// The text of a message box: read like a label's (and selected with the
// mouse), its lines broken between words or, in a word longer than a line
// (the name of a file deep in folders, with no space or hyphen in it),
// anywhere; a text taller than the box may be (Scrolled) is scrolled within
// it. A label breaks its lines between words only, whatever its document is
// told: a long name would run past the box's edge.
class MessageText : public QTextEdit {
public:
    MessageText(const QString& text, QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("TextoMensaje"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::NoFocus);   // the keys answer the box
        setFrameShape(QFrame::NoFrame);
        // As tall as its lines (a scroll bar that came while the box was
        // still being laid out would stay, and take the room of a line).
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        viewport()->setAutoFillBackground(false);
        QPalette colours = palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
        setPalette(colours);
        document()->setDocumentMargin(0);
        setPlainText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Scrolled within whatever height the box gives it, not as tall as its
    // lines.
    void SetScrolled()
    {
        scrolled_ = true;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(false);
        setSizePolicy(policy);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return !scrolled_; }
    int heightForWidth(int width) const override { return LinesHeight(width); }
    // Its lines as they are, no wider than half the screen.
    QSize sizeHint() const override
    {
        const int width = std::min(Natural(), WidestLine());
        return {width, LinesHeight(width)};
    }
    // As a label's: its widest line, or, where that is wider, its longest
    // word but at least a comfortable line; no wider than half the screen.
    // Scrolled, any width and a few lines.
    QSize minimumSizeHint() const override
    {
        if (scrolled_)
            return {fontMetrics().averageCharWidth() * 10, fontMetrics().lineSpacing() * 3};
        const int comfortable = fontMetrics().averageCharWidth() * 70;
        const int width = std::min({Natural(), std::max(LongestWord(), comfortable), WidestLine()});
        return {width, LinesHeight(width)};
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
            measures_ = {};
            updateGeometry();
        }
    }

private:
    // The width of its widest line as it is.
    int Natural() const
    {
        if (measures_.natural < 0)
            measures_.natural = Measured(QTextOption::NoWrap, -1);
        return measures_.natural;
    }
    // The width of its longest word.
    int LongestWord() const
    {
        if (measures_.longestWord < 0)
            measures_.longestWord = Measured(QTextOption::WordWrap, 0);
        return measures_.longestWord;
    }
    // The width of the widest line of the text laid out with `wrap` at
    // `width` (-1: no width, the lines as they are).
    int Measured(QTextOption::WrapMode wrap, int width) const
    {
        QTextDocument lines;
        Prepare(lines, wrap);
        lines.setTextWidth(width);
        return static_cast<int>(std::ceil(lines.idealWidth()));
    }
    // How tall the text is laid out `width` wide.
    int LinesHeight(int width) const
    {
        if (const auto known = measures_.heights.find(width); known != measures_.heights.end())
            return known->second;
        QTextDocument lines;
        Prepare(lines, QTextOption::WrapAtWordBoundaryOrAnywhere);
        const int frame = 2 * frameWidth();
        lines.setTextWidth(std::max(1, width - frame));
        const int height = static_cast<int>(std::ceil(lines.size().height())) + frame;
        measures_.heights.emplace(width, height);
        return height;
    }
    void Prepare(QTextDocument& lines, QTextOption::WrapMode wrap) const
    {
        lines.setDefaultFont(font());
        lines.setDocumentMargin(document()->documentMargin());
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(wrap);
        lines.setDefaultTextOption(option);
        lines.setPlainText(toPlainText());
    }
    // Half the width of the screen the box shows on.
    int WidestLine() const
    {
        const QScreen* screen = window()->screen();
        return screen ? screen->availableGeometry().width() / 2 : 683;
    }

    // What was measured of the text in the widget's font.
    struct Measures {
        int natural = -1, longestWord = -1;
        std::map<int, int> heights;   // by width
    };
    mutable Measures measures_;
    bool scrolled_ = false;
};

// A message box whose Yes and No keep the program's words when Qt's texts
// are translated again while it shows, and whose text is read whole within
// the screen (MessageText).
class AnswerBox : public QMessageBox {
public:
    AnswerBox(QWidget* parent, const AnswerTexts& answers) : QMessageBox(parent), answers_(answers) {}
    void NameAnswers()
    {
        if (QAbstractButton* yes = button(QMessageBox::Yes); yes && !answers_.yes.empty())
            yes->setText(AnswerCaption(answers_.yes));
        if (QAbstractButton* no = button(QMessageBox::No); no && !answers_.no.empty())
            no->setText(AnswerCaption(answers_.no));
    }
    // The box's text, shown by a MessageText in its label's place.
    void SetMessage(const QString& text)
    {
        setText(text);
        delete text_;
        text_ = new MessageText(text, this);
        text_->hide();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        // The button box names its buttons again after this handler: the
        // program's words go back on once it has.
        if (event->type() == QEvent::LanguageChange)
            QMetaObject::invokeMethod(this, [this] { NameAnswers(); }, Qt::QueuedConnection);
    }
    void showEvent(QShowEvent* event) override
    {
        PlaceText();
        QMessageBox::showEvent(event);   // sized to its whole text, and centred
        FitOnScreen();
        recentred_ = 0;
        userPlaced_ = false;
        KeepCentred();
    }
    // The copy key, which the box's context menu names ("Copiar Control+C"),
    // copies what is selected of the text, or the whole text when nothing
    // is: the text takes no focus (the keys answer the box), so the key
    // comes here from the button that has it.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (text_ && event->matches(QKeySequence::Copy)) {
            if (text_->textCursor().hasSelection())
                text_->copy();
            else if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text_->toPlainText());
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        // The box sizes itself again to its text whenever its layout, font
        // or style changes, as if it were not scrolled: a scrolled box
        // keeps the size it was fitted to.
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
            KeepFitted();
            break;
        case QEvent::Move:
        case QEvent::WindowActivate:
            // A window manager may place a window as it maps it, or later
            // on a busy machine, wherever it was moved before: once it has,
            // the box is centred again.
            KeepCentred();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    // The text in the label's place in the box's layout, which the box
    // makes again as its icon, buttons or texts are set.
    void PlaceText()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const int index = grid && label ? grid->indexOf(label) : -1;
        if (!text_ || index < 0)
            return;
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        grid->removeWidget(label);
        label->hide();
        grid->addWidget(text_, row, column, rows, columns);
        text_->show();
    }

    // A text taller than the screen (the names of files deep in folders)
    // is shown whole in a box of the screen's height, the text scrolled
    // within it, so that neither its end nor the buttons fall off the
    // screen.
    void FitOnScreen()
    {
        if (fitted_.isValid())
            return KeepFitted();
        const QScreen* screen = this->screen();
        if (!screen || !text_)
            return;
        // Room for the window's frame and title bar, whatever the window
        // manager draws.
        const QRect room = screen->availableGeometry();
        const int most = room.height() * 17 / 20;
        if (height() <= most)
            return;
        text_->SetScrolled();
        fitted_ = QSize(std::min(width() + text_->verticalScrollBar()->sizeHint().width(), room.width()), most);
        KeepFitted();
        // Placed at the size it had before: centred again at its own.
        CentreOnParent(*this);
    }

    // The box back in the middle of its window when something else than
    // the user moved it: the window manager placing it as it maps it, or
    // later (a busy machine), or framing it. A box the user drags by its
    // title bar or border (the pointer there as it moves) stays where it is
    // put. A window manager that will not have it there does not move it
    // back and forth for ever.
    void KeepCentred()
    {
        if (!isVisible() || userPlaced_ || recentred_ >= kMostRecentrings)
            return;
        const auto centred = CentredPosition(*this);
        if (!centred || pos() == *centred)
            return;
        const QPoint pointer = QCursor::pos();
        if (frameGeometry().contains(pointer) && !geometry().contains(pointer)) {
            userPlaced_ = true;
            return;
        }
        ++recentred_;
        move(*centred);
    }

    // A scrolled box at the size it was fitted to.
    void KeepFitted()
    {
        if (!fitted_.isValid() || fitting_)
            return;
        fitting_ = true;
        if (size() != fitted_ || minimumSize() != fitted_ || maximumSize() != fitted_)
            setFixedSize(fitted_);
        fitting_ = false;
    }

    QPointer<MessageText> text_;
    QSize fitted_;
    bool fitting_ = false;
    static constexpr int kMostRecentrings = 8;
    int recentred_ = 0;
    bool userPlaced_ = false;
    const AnswerTexts& answers_;
};

// While the windows only paint (a wait for another program's lock, a window
// busy with its work), what the user does meanwhile is dropped: a mouse
// button's press, release or double click, a move, the wheel, a key (and
// the shortcut it would give), a context menu, text typed through an input
// method, a touch or a pen. Kept for later, each would start a command
// against a screen that was not current once the wait is over. A window's
// close that the window system asks meanwhile (its title bar's button, the
// window manager's menu) is refused as well. The user acts again once the
// wait is over.
class DropInput : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (!qobject_cast<QWindow*>(watched))
                break;
            event->ignore();
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            // Accepted, so that nothing else is made of it: a key taken
            // before the shortcuts are looked for is no shortcut, a touch
            // or a pen no mouse's click.
            event->accept();
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// How long a paint waits for the X server's answer that everything it
// sent before has been taken: the answer of a server that is alive comes
// at once; this only ends a wait on a server that no longer answers.
constexpr int kServerAnswerMs = 10000;

// On an X server: a mark put behind everything the server has sent the
// program so far (a property of a window of the program's own, changed on
// the program's connection, whose notice the server sends behind it all).
// Once the program has taken the mark, it has taken all that came before:
// what the server holds for it, what it had read but not yet taken, and
// the user's input an earlier turn of the event loop kept out
// (QEventLoop::ExcludeUserInputEvents), which the window system hands on
// only as it takes something new from the server.
class ServerMark {
public:
    ServerMark()
    {
        Marks* marks = Marks::Get();
        if (!marks)
            return;
        number_ = marks->Send();
    }
    ServerMark(const ServerMark&) = delete;
    ServerMark& operator=(const ServerMark&) = delete;

    // Taken, or there is no X server to wait for.
    bool Taken() const { return number_ == 0 || Marks::Get()->Taken(number_); }

private:
    // The marks of the program's connection: each sent is numbered, and
    // their notices come back in the order they were sent (a mark whose
    // paint ended before it came back is counted when it does).
    class Marks : private QAbstractNativeEventFilter {
    public:
        // Null where the program is on no X server.
        static Marks* Get()
        {
            static Marks* marks = [] () -> Marks* {
                auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
                xcb_connection_t* c = x11 ? x11->connection() : nullptr;
                if (!c)
                    return nullptr;
                const char name[] = "_ZENTAWIN_MARCA";
                xcb_intern_atom_reply_t* reply =
                    xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
                const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
                std::free(reply);
                auto* own = new QWindow;   // never shown: its properties serve the marks
                own->create();
                if (atom == XCB_ATOM_NONE || !own->handle())
                    return nullptr;
                return new Marks(c, static_cast<xcb_window_t>(own->winId()), atom);
            }();
            return marks;
        }
        uint64_t Send()
        {
            const uint32_t value = 0;
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom_, XCB_ATOM_INTEGER, 32, 1, &value);
            xcb_flush(connection_);
            return ++sent_;
        }
        bool Taken(uint64_t number) const { return seen_ >= number; }

    private:
        Marks(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) : connection_(c), window_(window), atom_(atom)
        {
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const xcb_property_notify_event_t* notice = PropertyChangeOf(type, message);
            if (notice && notice->window == window_ && notice->atom == atom_ && seen_ < sent_)
                ++seen_;
            return false;
        }

        xcb_connection_t* connection_;
        xcb_window_t window_;
        xcb_atom_t atom_;
        uint64_t sent_ = 0, seen_ = 0;
    };

    uint64_t number_ = 0;
};

// How often an action kept for after a wait looks whether the wait is over.
constexpr int kAfterWaitMs = 50;

} // namespace

int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, MessageButtons buttons,
                   MessageIcon icon, const AnswerTexts& answers)
{
    AnswerBox box(parent, answers);
    box.setWindowTitle(FromCp1252(caption));
    box.SetMessage(FromCp1252(text));
    switch (icon) {
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    box.NameAnswers();
    // Within the screen with the frame the window manager gives it, where
    // the window manager would place it partly past an edge (centred on a
    // window near the screen's top).
    KeepWithinScreen(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: break;
    }
    switch (buttons) {
    case MessageButtons::Ok: return IDOK;
    case MessageButtons::YesNo: return IDNO;
    case MessageButtons::YesNoCancel:
    case MessageButtons::OkCancel: return IDCANCEL;
    }
    return IDCANCEL;
}

QtHost::QtHost(const Language& language, QWidget* window, QStatusBar* statusBar)
    : LanguageHost(language), window_(window), statusBar_(statusBar)
{
}

int QtHost::ShowMessage(std::string_view text, std::string_view caption, MessageButtons buttons, MessageIcon icon)
{
    AnswerTexts answers;
    if (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel)
        answers = {Translate("SSi", "Si"), Translate("SNo", "No")};
    // A message that comes while a dialog is open belongs to that dialog:
    // it opens over it, not over the main window behind.
    QWidget* over = QApplication::activeModalWidget();
    return ShowMessageBox(over ? over : window_.data(), text, caption, buttons, icon, answers);
}

void QtHost::ShowStatus(std::string_view text)
{
    if (!statusBar_)
        return;
    // A line longer than the bar (a file deep in folders) is read whole on
    // the bar's tip.
    const QString line = FromCp1252(text);
    statusBar_->setToolTip(statusBar_->fontMetrics().horizontalAdvance(line) > statusBar_->contentsRect().width()
                               ? line
                               : QString());
    statusBar_->showMessage(line);
    // Painted at once: the text shows while the work it names (a save, a
    // wait for another program's lock) keeps the window's thread busy.
    if (statusBar_->isVisible())
        statusBar_->repaint();
}

void QtHost::PaintWhileWaiting()
{
    PaintDroppingInput();
}

void PaintDroppingInput()
{
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher)
        return;
    // The user's input is let in, to be dropped: kept out of the loop
    // (QEventLoop::ExcludeUserInputEvents), the window system would keep it
    // and hand it on at the next turn that lets it in, after the wait.
    // Until nothing is pending: what the window system reads in one turn
    // (a click from its connection) is delivered in the next. And on an X
    // server, until the mark put behind what the server has sent so far is
    // taken: input an earlier turn kept out (QEventLoop::ExcludeUserInputEvents)
    // is handed on only as something new comes from the server, and what the
    // server has sent may not have been read yet.
    DropInput drop;
    app->installEventFilter(&drop);
    dispatcher->wakeUp();
    const ServerMark mark;
    const QDeadlineTimer answer(kServerAnswerMs);
    for (int turn = 0;;) {
        const bool handled = dispatcher->processEvents(QEventLoop::ExcludeSocketNotifiers);
        if (!mark.Taken() && !answer.hasExpired()) {
            if (!handled)
                QThread::yieldCurrentThread();
            continue;
        }
        if (!handled || ++turn >= kPaintTurns)
            break;
    }
    app->removeEventFilter(&drop);
}

void RunOutsideLockWait(QObject* context, std::function<void()> action)
{
    if (!InLockWait()) {
        action();
        return;
    }
    QTimer::singleShot(kAfterWaitMs, context,
                       [context, action = std::move(action)]() mutable { RunOutsideLockWait(context, std::move(action)); });
}

void QtHost::SetBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

} // namespace zw
