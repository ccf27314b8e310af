/*
 * Turns mouse events on registered widgets and on eight handle widgets into requests to move or
 * size the target. One event filter receives them all and passes each to HandleEvent or
 * TargetEvent. A press stores the pointer position and the target's geometry, and later moves
 * report that start plus the whole offset through the callbacks. Nothing here changes the target's
 * geometry; when the owner does, the resulting Move or Resize event comes back through the filter
 * and Refit places the handles again.
 */
#include "printing/ui/size_control.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zw {

namespace {

constexpr int kHandleSize = 7;

} // namespace

SizeControl::SizeControl(QWidget* surface) : QObject(surface), surface_(surface)
{
    // In the order of Handle, as the loop index is also the handle's number. Opposite corners
    // share a diagonal: TopLeft (0) and BottomRight (4) both use SizeFDiagCursor.
    static const Qt::CursorShape kCursors[HandleCount] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (int i = 0; i < HandleCount; ++i) {
        auto* h = new QWidget(surface);
        h->setObjectName(QStringLiteral("SizeHandle%1").arg(i));
        h->setFixedSize(kHandleSize, kHandleSize);
        h->setAutoFillBackground(true);
        QPalette p = h->palette();
        p.setColor(QPalette::Window, Qt::black);
        h->setPalette(p);
        h->setCursor(kCursors[i]);
        h->hide();
        h->installEventFilter(this);
        handles_[static_cast<size_t>(i)] = h;
    }
}

void SizeControl::AddTarget(QWidget* widget, int id)
{
    targets_[id] = widget;
    widget->installEventFilter(this);
}

QWidget* SizeControl::TargetWidget() const
{
    const auto it = targets_.find(target_);
    // QPointer turns null when its widget is destroyed, so a target that is gone gives null here
    // just as an unknown id does.
    return it == targets_.end() ? nullptr : it->second.data();
}

QRect SizeControl::TargetOnSurface() const
{
    QWidget* w = TargetWidget();
    if (!w)
        return {};
    return QRect(w->mapTo(surface_, QPoint(0, 0)), w->size());
}

void SizeControl::SetTarget(int id, unsigned handles, bool move)
{
    // An id that was not registered becomes kNoTarget, unless it is found in the map, and Refit
    // then hides the handles. A drag in progress ends with the change.
    target_ = targets_.count(id) ? id : kNoTarget;
    handleMask_ = handles;
    move_ = move;
    dragging_ = false;
    Refit();
}

void SizeControl::Refit()
{
    QWidget* w = TargetWidget();
    const bool shown = w && w->isVisible();
    const QRect r = TargetOnSurface();
    // 7 / 2 gives 3, so a handle is centred on its point: at x = 100 it covers 97 to 103.
    const int half = kHandleSize / 2;
    const QPoint points[HandleCount] = {
        r.topLeft(),    {r.center().x(), r.top()},    r.topRight(),   {r.right(), r.center().y()},
        r.bottomRight(), {r.center().x(), r.bottom()}, r.bottomLeft(), {r.left(), r.center().y()}};
    for (int i = 0; i < HandleCount; ++i) {
        QWidget* h = handles_[static_cast<size_t>(i)];
        const bool on = shown && (handleMask_ & (1u << i));
        h->setVisible(on);
        if (on) {
            h->move(points[i] - QPoint(half, half));
            h->raise();
        }
    }
}

bool SizeControl::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < HandleCount; ++i) {
        if (watched == handles_[static_cast<size_t>(i)])
            return HandleEvent(i, event);
    }
    for (const auto& [id, w] : targets_) {
        if (w && watched == w.data())
            return TargetEvent(id, w.data(), event);
    }
    return QObject::eventFilter(watched, event);
}

bool SizeControl::HandleEvent(int handle, QEvent* event)
{
    QWidget* w = TargetWidget();
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        dragging_ = true;
        dragHandle_ = handle;
        pressGlobal_ = e->globalPosition().toPoint();
        startGeometry_ = w->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!dragging_ || dragHandle_ != handle)
            return true;
        const QPoint d = e->globalPosition().toPoint() - pressGlobal_;
        // Edges as left, top, right and bottom positions (exclusive right
        // and bottom), so that a size is right - left.
        int left = startGeometry_.left(), top = startGeometry_.top();
        int right = left + startGeometry_.width(), bottom = top + startGeometry_.height();
        if (handle == TopLeft || handle == Left || handle == BottomLeft)
            left += d.x();
        if (handle == TopRight || handle == Right || handle == BottomRight)
            right += d.x();
        if (handle == TopLeft || handle == Top || handle == TopRight)
            top += d.y();
        if (handle == BottomLeft || handle == Bottom || handle == BottomRight)
            bottom += d.y();
        // A start of (10, 10) sized 100 x 40 with TopLeft dragged by (5, 3) gives (15, 13) sized
        // 95 x 37. Past the opposite edge the size turns negative, so the limits have to come from
        // the callback.
        if (sized)
            sized(target_, QRect(left, top, right - left, bottom - top));
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}

bool SizeControl::TargetEvent(int id, QWidget* w, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return false;
        if (id != target_) {
            if (!ask || !ask(id))
                return false;
        }
        // The callback may have called SetTarget, so target_ is read again; a drag starts only
        // when the pressed widget is the target by now.
        if (id != target_)
            return false;
        // With move_ false the press is still consumed, but no drag follows.
        dragging_ = move_;
        dragHandle_ = -1;
        pressGlobal_ = e->globalPosition().toPoint();
        startGeometry_ = w->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!dragging_ || dragHandle_ != -1 || id != target_)
            return false;
        const QPoint d = e->globalPosition().toPoint() - pressGlobal_;
        // The offset runs from the press, not from the last move, so an owner that rounds to a
        // grid doesn't add up its rounding. Global positions are used because the widget itself
        // shifts under the pointer.
        if (moved)
            moved(id, startGeometry_.topLeft() + d);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (id == target_ && dragging_) {
            dragging_ = false;
            return true;
        }
        return false;
    // The handles follow here, and false lets the widget go on to handle its own event.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (id == target_)
            Refit();
        return false;
    default:
        return false;
    }
}

} // namespace zw
