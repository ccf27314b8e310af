#pragma once

// Size handles for one target at a time: eight small squares around the
// target widget, drawn on a surface widget that holds the target (or holds
// its parent). A press on a registered widget asks whether it may become
// the target; dragging the target moves it, dragging a handle sizes it. The
// handles only report what the user asks for: the owner decides (limits,
// grid) and places the widgets, then calls Refit.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>
#include <functional>
#include <map>

class QWidget;

namespace zw {

class SizeControl : public QObject {
    Q_OBJECT
public:
    // Handle positions, clockwise from the top-left corner.
    enum Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, HandleCount };
    static constexpr int kNoTarget = -1000;

    explicit SizeControl(QWidget* surface);

    // A widget the handles may take, under the owner's number for it.
    void AddTarget(QWidget* widget, int id);
    // Shows the handles around target `id` (kNoTarget hides them). `handles`:
    // a bit per Handle that may be dragged.
    void SetTarget(int id, unsigned handles = 0xFF, bool move = true);
    int Target() const { return target_; }
    // The handles follow their target's geometry.
    void Refit();
    QWidget* HandleWidget(Handle h) const { return handles_[static_cast<size_t>(h)]; }

    // A press on target `id`: may it become the target? (The owner then
    // calls SetTarget.) False lets the press through to the widget.
    std::function<bool(int id)> ask;
    // Dragging the target: its new top-left corner in its parent.
    std::function<void(int id, QPoint topLeft)> moved;
    // Dragging a handle: the new geometry in the target's parent.
    std::function<void(int id, QRect geometry)> sized;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* TargetWidget() const;
    QRect TargetOnSurface() const;
    bool HandleEvent(int handle, QEvent* event);
    bool TargetEvent(int id, QWidget* w, QEvent* event);

    QWidget* surface_;
    std::array<QWidget*, HandleCount> handles_{};
    std::map<int, QPointer<QWidget>> targets_;
    int target_ = kNoTarget;
    unsigned handleMask_ = 0xFF;
    bool move_ = true;
    // A drag in progress: the press point (global) and the start geometry.
    bool dragging_ = false;
    int dragHandle_ = -1;                 // -1: the target moves
    QPoint pressGlobal_;
    QRect startGeometry_;
};

} // namespace zw
