#include "platform/qt/window_fit.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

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

QSize FrameExtent(const QWidget& window)
{
    // The frame (title bar and borders) of a window not yet shown is not
    // known: the window manager gives it the same as its parent's.
    if (window.isVisible())
        return window.frameGeometry().size() - window.size();
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (parent && parent->isVisible())
        return parent->frameGeometry().size() - parent->size();
    return {0, 0};
}

void ResizeWithinScreen(QWidget& window, int width, int height)
{
    // The window with its frame fits the free area.
    const QSize frame = FrameExtent(window);
    window.resize(SizeWithin(QSize(width, height) + frame, AvailableArea(window)) - frame);
}

void CentreOnParent(QWidget& window)
{
    const QRect area = AvailableArea(window);
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? parent->frameGeometry() : area;
    if (over.isEmpty())
        return;
    QRect frame(QPoint(0, 0), window.size() + FrameExtent(window));
    frame.moveCenter(over.center());
    window.move(PlacedWithin(frame, area).topLeft());
}

namespace {

// Brings its window back within the free area of its screen whenever the
// window manager has shown, framed, moved or activated it past it.
class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (!fitting_) {
                fitting_ = true;
                FitWithinScreen(*static_cast<QWidget*>(watched));
                fitting_ = false;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool fitting_ = false;
};

} // namespace

void FitWithinScreen(QWidget& window)
{
    if (!window.isVisible() || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = AvailableArea(window);
    const QRect frame = window.frameGeometry();
    if (area.isEmpty() || area.contains(frame))
        return;
    const QSize extent = frame.size() - window.size();
    const QSize size = SizeWithin(frame.size(), area) - extent;
    if (size != window.size())
        window.resize(size);
    const QPoint at = PlacedWithin(QRect(frame.topLeft(), size + extent), area).topLeft();
    if (at != frame.topLeft())
        window.move(at);
}

void KeepWithinScreen(QWidget& window)
{
    const QString name = QStringLiteral("zwScreenKeeper");
    if (window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new ScreenKeeper(&window);
    keeper->setObjectName(name);
    window.installEventFilter(keeper);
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
