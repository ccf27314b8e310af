#include "platform/qt/window_fit.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/qt/x_events.h"

namespace zw {

QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = nullptr;
    if (const QWidget* parent = window.parentWidget())
        screen = parent->window()->screen();
    if (!screen && window.isVisible())
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize SizeWithin(QSize wanted, const QRect& area)
{
    if (area.isEmpty())
        return wanted;
    return {std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height())};
}

QRect PlacedWithin(QRect frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    frame.moveTo(x, y);
    return frame;
}

QRect FramedGeometry(const QWidget& window)
{
    // The window system's own window knows the frame as soon as the window
    // manager tells it.
    const QWindow* handle = window.windowHandle();
    if (window.isVisible() && window.isWindow() && handle && handle->handle())
        return window.geometry().marginsAdded(handle->frameMargins());
    return window.frameGeometry();
}

QSize FrameExtent(const QWidget& window)
{
    // The frame (title bar and borders) of a window not yet shown is not
    // known: the window manager gives it the same as its parent's.
    if (window.isVisible())
        return FramedGeometry(window).size() - window.size();
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (parent && parent->isVisible())
        return FramedGeometry(*parent).size() - parent->size();
    return {0, 0};
}

void ResizeWithinScreen(QWidget& window, int width, int height)
{
    // The window with its frame fits the free area. The frame of a window
    // not yet shown is a guess (a maximised parent's has no borders): once
    // the window manager has framed it, the window is brought within again.
    const QSize frame = FrameExtent(window);
    window.resize(SizeWithin(QSize(width, height) + frame, AvailableArea(window)) - frame);
    if (window.isWindow())
        KeepWithinScreen(window);
}

std::optional<QPoint> CentredPosition(const QWidget& window)
{
    const QRect area = AvailableArea(window);
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? FramedGeometry(*parent) : area;
    if (over.isEmpty())
        return std::nullopt;
    QRect frame(QPoint(0, 0), window.size() + FrameExtent(window));
    frame.moveCenter(over.center());
    return PlacedWithin(frame, area).topLeft();
}

void CentreOnParent(QWidget& window)
{
    if (const auto at = CentredPosition(window))
        window.move(*at);
}

namespace {

// Brings its window back within the free area of its screen whenever the
// window manager has shown, framed, moved or activated it past it. The
// frame can come last: a window manager that is slow to frame the window
// tells it in a property of the window (on X, _NET_FRAME_EXTENTS) after the
// window's last move, and no move or resize follows.
class ScreenKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ScreenKeeper() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    ScreenKeeper(const ScreenKeeper&) = delete;
    ScreenKeeper& operator=(const ScreenKeeper&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (watched == &window_)
                Fit();
            break;
        default:
            break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const xcb_property_notify_event_t* notice = PropertyChangeOf(type, message);
        if (!notice || !window_.isVisible() || window_.internalWinId() == 0
            || notice->window != window_.internalWinId())
            return false;
        // Once Qt has taken the new property in.
        QMetaObject::invokeMethod(this, [this] { Fit(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Fit()
    {
        if (fitting_)
            return;
        fitting_ = true;
        FitWithinScreen(window_);
        fitting_ = false;
    }

    QWidget& window_;
    bool fitting_ = false;
};

} // namespace

void FitWithinScreen(QWidget& window)
{
    if (!window.isVisible() || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = AvailableArea(window);
    const QRect frame = FramedGeometry(window);
    if (area.isEmpty() || area.contains(frame))
        return;
    const QSize extent = frame.size() - window.size();
    const QSize size = SizeWithin(frame.size(), area) - extent;
    const QPoint at = PlacedWithin(QRect(frame.topLeft(), size + extent), area).topLeft();
    // The window itself goes where that frame puts it: a move of the frame
    // would be made with the frame the widget last knew, which may be older.
    const QRect placed(at + (window.geometry().topLeft() - frame.topLeft()), size);
    if (placed != window.geometry())
        window.setGeometry(placed);
}

void KeepWithinScreen(QWidget& window)
{
    const QString name = QStringLiteral("zwScreenKeeper");
    if (window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new ScreenKeeper(window);
    keeper->setObjectName(name);
    window.installEventFilter(keeper);
}

namespace {

// Asks for its content's whole size (a plain scroll area asks for no more
// than a few dozen lines of text), and for little at the least.
class ScrollingBodyArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::sizeHint();
        const QSize wanted = body->sizeHint().expandedTo(body->minimumSizeHint());
        return wanted + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace

QScrollArea* ScrollingBody(QWidget* body, QWidget* parent)
{
    auto* area = new ScrollingBodyArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(body);
    return area;
}

void ResizeToContentWithinScreen(QWidget& window, int width, int height)
{
    const QSize wanted = window.sizeHint().expandedTo(QSize(width, height));
    ResizeWithinScreen(window, wanted.width(), wanted.height());
}

void WidenFileColumns(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace zw
