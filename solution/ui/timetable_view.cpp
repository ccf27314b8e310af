/*
 * Shows a timetable in a scrolling widget whose title row and label column stay in place, and
 * turns mouse and keys into actions on its cells. SetView fills state_, Relayout works out
 * geometry_ from it, and painting builds a display list from both and draws it pane by pane. Input
 * events are changed from viewport to grid coordinates and handed to a TimetableInput made for
 * that one event. Without a layout the widget paints no cells and ignores such input, so SetView
 * comes first.
 */
#include "solution/ui/timetable_view.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "model/text.h"
#include "platform/codepage.h"
#include "shell/ui/fonts.h"
#include "printing/weekly_report.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// QString::fromStdString expects UTF-8, so Windows-1252 bytes are converted first. Measuring and
// drawing both go through here, so they deal with the same characters.
QString FromCp1252(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Text measured with the screen's font metrics.
class ScreenMeasure : public TextMeasure {
public:
    double Height(const FontRecord& font) override { return QFontMetricsF(ToQFont(font)).height(); }
    double Width(const FontRecord& font, std::string_view text) override
    {
        // Fractional widths are kept here, while QtGridMeasure::TextWidth gives whole pixels.
        return QFontMetricsF(ToQFont(font)).horizontalAdvance(FromCp1252(text));
    }
};

} // namespace

int QtGridMeasure::TextWidth(const FontRecord& font, std::string_view text)
{
    return QFontMetrics(ToQFont(font)).horizontalAdvance(FromCp1252(text));
}

int QtGridMeasure::PixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 stands in when there is no screen or it reports no usable density.
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
    return dpi > 0 ? dpi : 96;
}

// Gives positions in the table, not IDs. In a teacher table holding A, an empty slot, "*" and B
// the result is 0, 3; a group table with the same entries gives 0, 2, 3, as a group named "*" is
// kept.
std::vector<int32_t> OverviewRows(const ResourceTable& table)
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < table.Count && i < table.Limit(); ++i) {
        const Resource& r = table[static_cast<size_t>(i)];
        if (r.id == kNone)
            continue;
        if (table.Kind() != ResourceKind::Group && TextOf(r.ABREV) == "*")
            continue;
        rows.push_back(i);
    }
    return rows;
}

TimetableGrid::TimetableGrid(SolutionEditor& editor, GridSelection& selection, TimetableViewEvents& events,
                             QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), selection_(selection), events_(events)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only with a button held and the hover mark would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, ToQColor(0xDDF3FF));
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

TimetableGrid::~TimetableGrid() = default;

TimetableInput TimetableGrid::Input()
{
    TimetableInput in{editor_, state_, geometry_, selection_, events_};
    // The viewport's lower right corner in grid coordinates: 800 by 600, scrolled by 200 and 100,
    // gives 1000, 700. It is worked out on each call because scrolling and resizing change it.
    const QPoint end = GridPointOf(QPoint(viewport()->width(), viewport()->height()));
    in.visible = {end.x(), end.y()};
    return in;
}

void TimetableGrid::SetView(int kind, CellLayout* layout, int32_t resource, std::vector<int32_t> overviewRows)
{
    state_.ViewKind = kind;
    state_.CurrentLayout = layout;
    state_.ResourceIndex = resource;
    state_.OverviewRowList = std::move(overviewRows);
    // A drag begun in the former view is dropped, as its cell may mean something else in the new
    // one.
    state_.DragState = 0;
    Relayout();
}

void TimetableGrid::Relayout()
{
    if (!state_.CurrentLayout)
        return;
    LayoutSolutionGrid(editor_.model(), state_, geometry_, measure_);
    // Column 0 and row 0 hold titles, so the current cell stays from 1 to the count less one: with
    // 6 columns, 8 becomes 5. The inner max keeps the upper bound from falling below 1, which
    // std::clamp does not allow.
    state_.CurrentColumn = std::clamp(state_.CurrentColumn, 1, std::max(1, state_.GridColumns - 1));
    state_.CurrentRow = std::clamp(state_.CurrentRow, 1, std::max(1, state_.GridRows - 1));
    mark_ = {};
    UpdateScrollBars();
    // sizeHint depends on geometry_, so the parent layout is told to ask again.
    updateGeometry();
    viewport()->update();
}

QSize TimetableGrid::sizeHint() const
{
    QSize hint = QAbstractScrollArea::sizeHint();
    // A single view asks for its full width plus room for the vertical scroll bar, so that the bar
    // does not cover the last column: 700 with a frame of 1 and a bar of 16 gives 718. Overviews
    // keep the default hint.
    if (state_.CurrentLayout && IsSingleView(state_.ViewKind))
        hint.setWidth(geometry_.Width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
    return hint;
}

void TimetableGrid::Refresh() { viewport()->update(); }

void TimetableGrid::ShowResourceRow(int32_t resource)
{
    if (IsSingleView(state_.ViewKind))
        return;
    const auto& rows = state_.OverviewRowList;
    const auto at = std::find(rows.begin(), rows.end(), resource);
    if (at == rows.end())
        return;
    // Grid row 0 is the title row, so the first resource of the list is in row 1.
    const int row = static_cast<int>(at - rows.begin()) + 1;
    if (row >= static_cast<int>(geometry_.RowHeights.size()))
        return;
    // The row lies under the fixed title row when it is in sight.
    const int top = geometry_.RowTop(row) - geometry_.RowHeights[0];
    const int bottom = top + geometry_.RowHeights[static_cast<size_t>(row)];
    QScrollBar* bar = verticalScrollBar();
    // Only the height under the title row counts as the page. With a title of 30, a row at 330 of
    // height 40 and a viewport of 230, top is 300, bottom 340 and page 200; from scroll 0 the bar
    // moves to 140, just enough to show the row. A row already in sight does not scroll.
    const int page = viewport()->height() - geometry_.RowHeights[0];
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + page)
        bar->setValue(bottom - page);
    viewport()->update();
}

void TimetableGrid::UpdateScrollBars()
{
    const QSize size = viewport()->size();
    // The range is what does not fit: a grid of 1000 in a viewport of 800 scrolls from 0 to 200,
    // and one that fits has a range of 0.
    horizontalScrollBar()->setRange(0, std::max(0, geometry_.Width() - size.width()));
    verticalScrollBar()->setRange(0, std::max(0, geometry_.Height() - size.height()));
    horizontalScrollBar()->setPageStep(size.width());
    verticalScrollBar()->setPageStep(size.height());
    horizontalScrollBar()->setSingleStep(std::max(8, geometry_.ColumnUnit / 4));
    verticalScrollBar()->setSingleStep(24);
}

QPoint TimetableGrid::GridPointOf(const QPoint& v) const
{
    const int w0 = geometry_.ColumnWidths.empty() ? 0 : geometry_.ColumnWidths[0];
    const int h0 = geometry_.RowHeights.empty() ? 0 : geometry_.RowHeights[0];
    // The fixed column does not scroll, so points in it are left alone: with a first column of 60
    // and a scroll of 200, x 40 stays 40 and x 100 becomes 300. Rows work the same way.
    const int x = v.x() < w0 ? v.x() : v.x() + horizontalScrollBar()->value();
    const int y = v.y() < h0 ? v.y() : v.y() + verticalScrollBar()->value();
    return {x, y};
}

QPoint TimetableGrid::ViewportPointOf(int gridX, int gridY) const
{
    const int w0 = geometry_.ColumnWidths.empty() ? 0 : geometry_.ColumnWidths[0];
    const int h0 = geometry_.RowHeights.empty() ? 0 : geometry_.RowHeights[0];
    // A body point scrolled out of sight still gets a position, under the fixed column or
    // negative: grid x 100 with a scroll of 200 gives -100.
    const int x = gridX < w0 ? gridX : gridX - horizontalScrollBar()->value();
    const int y = gridY < h0 ? gridY : gridY - verticalScrollBar()->value();
    return {x, y};
}

// Items are in grid coordinates; `sx` and `sy` are the scroll offsets, both 0 when the whole grid
// is drawn.
void TimetableGrid::PaintList(QPainter& p, const DisplayList& list, int sx, int sy, int width, int height)
{
    const int w0 = geometry_.ColumnWidths.empty() ? 0 : geometry_.ColumnWidths[0];
    const int h0 = geometry_.RowHeights.empty() ? 0 : geometry_.RowHeights[0];
    // Scrolled panes first, the fixed ones over them.
    for (DisplayItem::Pane pane : {DisplayItem::Body, DisplayItem::HeaderRow, DisplayItem::LabelColumn,
                                   DisplayItem::Corner}) {
        QRect paneClip(0, 0, width, height);
        QPoint shift(0, 0);
        switch (pane) {
        case DisplayItem::Body:
            // The clip keeps half-scrolled cells out of the titles.
            paneClip = QRect(w0, h0, width - w0, height - h0);
            shift = QPoint(-sx, -sy);
            break;
        case DisplayItem::HeaderRow:
            paneClip = QRect(w0, 0, width - w0, h0);
            shift = QPoint(-sx, 0);
            break;
        case DisplayItem::LabelColumn:
            paneClip = QRect(0, h0, w0, height - h0);
            shift = QPoint(0, -sy);
            break;
        case DisplayItem::Corner:
            paneClip = QRect(0, 0, w0, h0);
            break;
        }
        for (const DisplayItem& it : list) {
            if (it.pane != pane)
                continue;
            // The item's right and bottom are exclusive, but QRect built from two points includes
            // both, hence the -1: left 10 and right 50 give a width of 40.
            const QRect r = QRect(QPoint(it.left, it.top), QPoint(it.right - 1, it.bottom - 1)).translated(shift);
            // Set again for every item, because a text narrows the clip to its own box.
            p.setClipRect(paneClip);
            switch (it.kind) {
            case DisplayItem::Fill:
                p.fillRect(r, ToQColor(it.colour));
                break;
            case DisplayItem::Frame: {
                QPen pen(ToQColor(it.colour));
                pen.setWidth(it.pen);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // Qt centres a wide pen on the outline, so the rectangle is drawn in by half the
                // pen, 1 for a pen of 3.
                const int inset = it.pen / 2;
                p.drawRect(r.adjusted(inset, inset, -inset, -inset));
                break;
            }
            case DisplayItem::Line: {
                QPen pen(ToQColor(it.colour));
                pen.setWidth(it.pen);
                p.setPen(pen);
                p.drawLine(QPoint(it.left, it.top) + shift, QPoint(it.right, it.bottom) + shift);
                break;
            }
            case DisplayItem::Text: {
                p.setClipRect(r.intersected(paneClip));
                if (it.back != kNoColour)
                    p.fillRect(r, ToQColor(it.back));
                // A text wider than its place is drawn smaller, then cut
                // with an ellipsis: never cut silently.
                std::string text = it.text;
                FontRecord fitted;
                ScreenMeasure measure;
                FitText(measure, it.font, r.width(), text, fitted);
                const QFont font = ToQFont(fitted);
                p.setFont(font);
                p.setPen(ToQColor(it.colour));
                // drawText takes the baseline, so the ascent is added to put the top of the text
                // at the top of the box.
                p.drawText(r.left(), r.top() + QFontMetrics(font).ascent(), FromCp1252(text));
                break;
            }
            }
        }
    }
    // The caller goes on with the same painter, and the last clip would cut the hover mark.
    p.setClipping(false);
}

void TimetableGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    if (!state_.CurrentLayout)
        return;
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const QSize size = viewport()->size();
    // Only the day columns or resource rows in sight are built.
    int first = -1, last = -1;
    if (IsSingleView(state_.ViewKind)) {
        // The first column is the one just right of the fixed label column, and never the label
        // column itself. Overviews do the same with rows below.
        first = std::max(1, geometry_.ColumnAt(geometry_.ColumnWidths[0] + sx));
        last = geometry_.ColumnAt(size.width() + sx);
    } else {
        first = std::max(1, geometry_.RowAt(geometry_.RowHeights[0] + sy));
        last = geometry_.RowAt(size.height() + sy);
    }
    BuildTimetableDisplayList(editor_.model(), state_, geometry_, list_, first, last);
    PaintList(p, list_, sx, sy, size.width(), size.height());
    if (mark_.shown) {
        const QPoint tl = ViewportPointOf(mark_.left + 1, mark_.top + 1);
        QPen pen(Qt::black);
        pen.setWidth(3);
        p.setPen(pen);
        p.drawRect(QRect(tl, QSize(3, 6)));
    }
}

QImage TimetableGrid::RenderAll()
{
    // At least 1 by 1, since a painter cannot work on an empty image.
    QImage image(std::max(1, geometry_.Width()), std::max(1, geometry_.Height()), QImage::Format_RGB32);
    image.fill(ToQColor(0xDDF3FF));
    if (!state_.CurrentLayout)
        return image;
    QPainter p(&image);
    // A list of its own, with no limits on columns or rows, leaves list_ as the last paint made
    // it. The hover mark is not drawn.
    DisplayList list;
    BuildTimetableDisplayList(editor_.model(), state_, geometry_, list);
    PaintList(p, list, 0, 0, image.width(), image.height());
    return image;
}

void TimetableGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport's size.
    UpdateScrollBars();
}

// The hover mark is dropped as well, because another cell may now lie under the pointer; the next
// mouse move sets it anew.
void TimetableGrid::scrollContentsBy(int, int)
{
    // Every box is placed on the axis from the scroll position: repaint all.
    mark_ = {};
    viewport()->update();
}

void TimetableGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !state_.CurrentLayout)
        return;
    const QPoint g = GridPointOf(event->position().toPoint());
    Input().DrawGridMouseDown(g.x(), g.y());
    if (state_.DragState == 1)
        viewport()->setCursor(Qt::DragMoveCursor);
    emit selectionChanged();
    viewport()->update();
}

void TimetableGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!state_.CurrentLayout)
        return;
    const QPoint g = GridPointOf(event->position().toPoint());
    const HoverMark mark = Input().MarkAt(g.x(), g.y());
    // Moves come in constantly, so a repaint is asked for only when the mark changes.
    if (mark.shown != mark_.shown || mark.left != mark_.left || mark.top != mark_.top) {
        mark_ = mark;
        viewport()->update();
    }
}

void TimetableGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !state_.CurrentLayout)
        return;
    viewport()->unsetCursor();
    const QPoint g = GridPointOf(event->position().toPoint());
    // Read before the release is handled, since that may change DragState. A release with no drag
    // armed emits nothing, as the press has already done so.
    const bool armed = state_.DragState == 1;
    Input().DrawGridMouseUp(g.x(), g.y());
    if (armed)
        emit selectionChanged();
    viewport()->update();
}

// Qt sends the second press of a double click here and not to mousePressEvent, so it does not go
// through DrawGridMouseDown.
void TimetableGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !state_.CurrentLayout)
        return;
    viewport()->unsetCursor();
    Input().DrawGridDblClick();
}

void TimetableGrid::keyPressEvent(QKeyEvent* event)
{
    if (!state_.CurrentLayout) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Escape with no drag to cancel falls through to the default case and on to the base class.
    if (event->key() == Qt::Key_Escape && Input().CancelDrag()) {
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    int dc = 0, dr = 0;
    switch (event->key()) {
    case Qt::Key_Left: dc = -1; break;
    case Qt::Key_Right: dc = 1; break;
    case Qt::Key_Up: dr = -1; break;
    case Qt::Key_Down: dr = 1; break;
    // Home and End ask for a step of the whole column count, so MoveCurrentCell has to stop at the
    // edges.
    case Qt::Key_Home: dc = -state_.GridColumns; break;
    case Qt::Key_End: dc = state_.GridColumns; break;
    case Qt::Key_PageUp: dr = -10; break;
    case Qt::Key_PageDown: dr = 10; break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    Input().MoveCurrentCell(dc, dr);
    // Notes that the release has a move to report; releases of other keys pass to the base class.
    keyMoved_ = true;
    event->accept();
}

void TimetableGrid::keyReleaseEvent(QKeyEvent* event)
{
    // A held key may send repeated releases, which are passed over. Holding Down thus moves many
    // cells but emits selectionChanged once, when the key comes up.
    if (!state_.CurrentLayout || event->isAutoRepeat() || !keyMoved_) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    keyMoved_ = false;
    Input().DrawGridKeyUp();
    emit selectionChanged();
    viewport()->update();
}

} // namespace zw
