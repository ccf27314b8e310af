#include "platform/qt/window_fit.h"

#include <QFileDialog>
#include <QGuiApplication>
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

void ResizeWithinScreen(QWidget& window, int width, int height)
{
    window.resize(SizeWithin(QSize(width, height), AvailableArea(window)));
}

void CentreOnParent(QWidget& window)
{
    const QRect area = AvailableArea(window);
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? parent->frameGeometry() : area;
    if (over.isEmpty())
        return;
    // The frame (title bar and borders) of a window not yet shown is not
    // known: the window manager gives it the same as its parent's.
    QSize size = window.size();
    if (window.isVisible())
        size = window.frameGeometry().size();
    else if (parent && parent->isVisible())
        size += parent->frameGeometry().size() - parent->size();
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(over.center());
    window.move(PlacedWithin(frame, area).topLeft());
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
