#pragma once

// Windows that fit the screen they open on: a size never larger than the
// screen's free area (the desktop's panels left out), and a place centred
// on the window they belong to, kept inside that area.

#include <QRect>
#include <QSize>

#include <optional>

class QFileDialog;
class QScrollArea;
class QWidget;

namespace zw {

// The free area of the screen `window` opens on: its parent window's screen
// before it has a screen of its own, the primary screen when it has
// neither; empty when there is no screen at all.
QRect AvailableArea(const QWidget& window);

// `wanted` cut to the size of `area` (unchanged when the area is empty).
QSize SizeWithin(QSize wanted, const QRect& area);

// `frame` moved (not resized) so that as much of it as fits lies inside
// `area`, its top-left corner always inside.
QRect PlacedWithin(QRect frame, const QRect& area);

// Where `window` lies on the screen with the frame (title bar and borders)
// the window manager gives it now. A widget's own frameGeometry() keeps the
// frame it knew at its last move or resize: a frame a busy window manager
// put on after those is missing from it until the window next moves.
QRect FramedGeometry(const QWidget& window);

// What the window manager's frame (title bar and borders) adds to the size
// of `window`: its own once shown, its parent window's before (the same
// window manager frames both alike), nothing without either.
QSize FrameExtent(const QWidget& window);

// Resizes `window` to `width` x `height`, or less where the free area of its
// screen is smaller than that with the window's frame; a window is then
// kept within that area (KeepWithinScreen) with the frame it gets.
void ResizeWithinScreen(QWidget& window, int width, int height);

// Places `window` centred on its parent window (on the free area of its
// screen when it has no parent), kept inside that free area.
void CentreOnParent(QWidget& window);
// Where CentreOnParent would move `window` (its position with the frame,
// as QWidget::pos() gives it); none when there is nothing to centre on.
std::optional<QPoint> CentredPosition(const QWidget& window);

// A shown window whose frame lies past the free area of its screen is made
// smaller and moved, so that all of it lies inside (a maximized or full
// screen window is the window manager's).
void FitWithinScreen(QWidget& window);

// Keeps `window` within the free area of its screen as the window manager
// frames, places and activates it (the frame of a window is known only
// once it is shown): FitWithinScreen each time.
void KeepWithinScreen(QWidget& window);

// A scroll area, without a frame, over `body` (a window's content): it asks
// for the room `body` wants, so that the window shows all of it where the
// screen has that room, and where it has not the window can be smaller than
// its content and `body` scrolls within it (the rows laid out beside the
// area, such as a window's buttons, stay in sight).
QScrollArea* ScrollingBody(QWidget* body, QWidget* parent);

// Resizes `window` to what its layout asks for (at least `width` x
// `height`), or less where the free area of its screen is smaller.
void ResizeToContentWithinScreen(QWidget& window, int width, int height);

// Qt's own file dialog (where it is not the desktop's): the columns of its
// list wide enough for their titles and values in the interface's language
// (Qt sizes them for English samples), the name column taking the rest.
void WidenFileColumns(QFileDialog& dialog);

} // namespace zw
