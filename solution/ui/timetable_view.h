#pragma once

// The widget of every timetable tab: one teacher, group or room as a week,
// or every teacher, group or room as rows. It lays out the grid, paints the
// display list of the visible day columns or resource rows with the header
// row and the label column kept in place while the rest scrolls, and hands
// pointer and keys to the view's input logic (select, drag and drop, keys,
// hover mark).
//
//   TimetableGrid view(editor, selection, events);
//   view.SetView(ViewAllTeachers, &layout, 0, OverviewRows(m.Teachers));

#include <QAbstractScrollArea>
#include <QImage>

#include <vector>

#include "solution/cell_painting.h"
#include "solution/grid_input.h"
#include "solution/grid_layout.h"

namespace zw {

class SolutionEditor;

// Text widths measured with the fonts of the screen.
class QtGridMeasure : public GridTextMeasure {
public:
    int TextWidth(const FontRecord& font, std::string_view text) override;
    int PixelsPerInch() override;
};

class TimetableGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    TimetableGrid(SolutionEditor& editor, GridSelection& selection, TimetableViewEvents& events,
                  QWidget* parent = nullptr);
    ~TimetableGrid() override;

    // Shows view kind `kind` (1..6) with `layout` (kept by the caller) and
    // lays the grid out: the resource of a single view, the rows of an
    // overview.
    void SetView(int kind, CellLayout* layout, int32_t resource, std::vector<int32_t> overviewRows = {});
    // Lays the grid out again (after the layout or the period times changed).
    void Relayout();
    // Repaints after the timetable changed.
    void Refresh();
    // An overview scrolls its row of `resource` into sight (nothing when
    // the resource has no row or a single view is shown).
    void ShowResourceRow(int32_t resource);

    TimetableViewState& State() { return state_; }
    const GridGeometry& Geometry() const { return geometry_; }
    const HoverMark& Mark() const { return mark_; }
    // The widget point of a grid point, and the grid point of a widget point
    // (the header row and label column stay in place).
    QPoint ViewportPointOf(int gridX, int gridY) const;
    QPoint GridPointOf(const QPoint& viewportPoint) const;
    // The whole grid painted into an image, unscrolled.
    QImage RenderAll();
    // A single view asks for the width of its whole week, so that whatever
    // lays it out beside other panels leaves it that room where it can.
    QSize sizeHint() const override;

signals:
    // After a drop, a key or a press changed the selection or the timetable.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TimetableInput Input();
    void UpdateScrollBars();
    void PaintList(QPainter& p, const DisplayList& list, int scrollX, int scrollY, int width, int height);

    SolutionEditor& editor_;
    GridSelection& selection_;
    TimetableViewEvents& events_;
    TimetableViewState state_;
    GridGeometry geometry_;
    QtGridMeasure measure_;
    DisplayList list_;
    HoverMark mark_;
    bool keyMoved_ = false;
};

// The rows of an overview: the records in use in index order, without the
// "*" rows of the undetermined teacher and of several rooms.
std::vector<int32_t> OverviewRows(const ResourceTable& table);

} // namespace zw
