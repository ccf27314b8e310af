#pragma once

// The overview timetable report: the timetables of all teachers, groups or
// rooms on one sheet, one row per resource in the order of the solution
// window's overview rows, a name column and then the whole week as a
// strip in which every period (or half period) of every time frame in use
// is a box placed in proportion to its clock time. Breaks of an hour or
// more are shortened by whole hours, consecutive days stand ten minutes
// apart. A week wider than the page is cut into column pages: every row
// prints for the first columns, then every row again for the next ones.
//
// No Qt here: the report measures text through `TextMeasure`; the user
// interface (printing/ui/overview_print.h) turns the labels and shapes of
// the page header and of each row into report items.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/cell_layout.h"
#include "model/model.h"
#include "printing/weekly_report.h"

namespace zw {

// The filters and colour choice of an overview print, set from the
// print-selection dialog.
struct OverviewPrintSelection {
    int32_t TimetableCounter = 0;         // the row's number, from 1 on every column page
    int32_t FirstNumber = 0, LastNumber = 0;
    std::string AbbreviationList;         // "" or ",A,B,"
    std::string DepartmentFilter;         // teachers only
    bool PrintInColour = false;
};

struct OverviewReportSetup {
    int viewKind = ViewAllTeachers;       // 4 teachers, 5 groups, 6 rooms
    // The rows: resource indexes of the kind's table in overview order.
    std::vector<int32_t> rows;
    // The "Ver Marcos" boxes of the solution window (teachers, rooms).
    std::array<bool, TimeFrames> teacherFrames = {true, true};
    std::array<bool, TimeFrames> roomFrames = {true, true};
    std::string centreName;
    std::string timetableWord = "HORARIO", kindWord = "PROFESOR";
    // The line under the page header of a print that leaves periods of the
    // day out (PeriodsNote).
    std::string periodsNote = std::string(kPeriodsNoteDefault);
};

// The columns of the week: kOverviewColumns per time frame (day x shown
// periods x 2 + half-slot - first shown half-slot).
inline constexpr int kOverviewColumns = MaxDays * PeriodRowsPerFrame;

// One page of columns: where its leftmost column lies on the week strip
// and, per time frame, the columns placed on it (in order).
struct OverviewColumnPage {
    int originLeft = 0;
    std::array<std::vector<int>, TimeFrames> columns;
};

// The parts of the page header the layout's header elements place.
// The periods' line stands under the header elements when the print
// leaves periods of the day out; it is off otherwise.
enum OverviewHeaderPart : int {
    OverviewProduct, OverviewCentre, OverviewTitle, OverviewPage, OverviewPeriods,
    OverviewLogo1, OverviewLogo2, OverviewLogo3, OverviewLogo4,
    OverviewHeaderParts
};

class OverviewReport {
public:
    // `bandWidth`: the usable width of the page, pixels.
    OverviewReport(Model& m, CellLayout& layout, OverviewPrintSelection& selection, OverviewReportSetup setup,
                   TextMeasure& measure, double bandWidth);

    // Lays the report out once: measurements, the first and last period
    // put inside the week (in the layout), column geometry, column pages
    // and the page header's parts.
    void Build();

    // ---- Geometry ----------------------------------------------------------------
    double RowHeight() const { return rowHeight_; }
    double ColumnUnit() const { return columnWidth_; }
    double PixelsPerMinute() const { return pixelsPerMinute_; }
    double NameColumnWidth() const { return nameWidth_; }
    bool FrameInUse(int f) const { return f >= 0 && f < TimeFrames && inUse_[static_cast<size_t>(f)]; }
    // The left and width of column c of frame f on the week strip; -1 for a
    // column that does not exist.
    int ColumnLeft(int f, int c) const;
    int ColumnWidth(int f, int c) const;
    // The column of day d and half-slot h, -1 when it is not shown.
    int ColumnOf(int day, int halfSlot) const;
    const std::vector<OverviewColumnPage>& ColumnPages() const { return pages_; }
    int ColumnPageCount() const { return static_cast<int>(pages_.size()); }

    // ---- The page header ------------------------------------------------------------
    double HeaderBandHeight() const { return headerHeight_; }
    const ReportLabel& HeaderPart(OverviewHeaderPart p) const { return header_[p]; }
    // The day and period labels over the columns of column page `page`.
    std::vector<ReportLabel> ColumnHeaderLabels(int page) const;

    // ---- The rows --------------------------------------------------------------------
    // A column page starts: the row numbers start again.
    void BeginColumnPage();
    // Row `row` (index into the setup's rows) on column page `page`: its
    // number is counted, and it prints when the filters let it; the band's
    // labels and shapes are then those of the row.
    bool DetailBeforePrint(int row, int page);
    // The band of the row: the layout's lines, or more for a cell that
    // holds more.
    double DetailBandHeight() const { return bandRowHeight_ + 3; }
    const std::vector<ReportLabel>& Labels() const { return labels_; }
    const std::vector<ReportShape>& Shapes() const { return shapes_; }

private:
    struct Cell;
    const ResourceTable& Table() const;
    bool Passes(int32_t resource) const;
    bool Placed(int page, int f, int c) const;
    int32_t SessionIn(int layer, int day, int h) const;
    int32_t ShownSession(int f, int day, int h) const;
    int CellTextAt(int day, int h) const;
    int CellTextFrame(int ct) const;
    bool Continues(int32_t prev, int32_t next, int day, int hPrev, int hNext) const;
    bool SecondFrameBusy(int day, int h) const;
    // `need` set: only raises it to the lines the cell holds.
    void DrawCell(int page, int day, int h, int f, int* need = nullptr);
    // `ending` follows the line's text (the mark beside a lone session).
    int FillCell(Cell& cell, int32_t session, int day, int line, int h, int f, std::string_view ending = {});
    void Emit(const Cell& cell);

    Model& m_;
    CellLayout& layout_;
    OverviewPrintSelection& sel_;
    OverviewReportSetup setup_;
    TextMeasure& measure_;
    double bandWidth_;

    int step_ = 2, shownPeriods_ = 1, firstHalf_ = 0, lastHalf_ = 0, elementsUsed_ = -1;
    std::array<bool, TimeFrames> inUse_ = {true, false};
    double bandRowHeight_ = 0;
    CellLineShape lineShape_;
    double h1_ = 0, h2_ = 0, rowHeight_ = 0, columnWidth_ = 0, pixelsPerMinute_ = 1, nameWidth_ = 10;
    double headerHeight_ = 0;
    std::vector<int> left_, width_;       // [f][c]
    std::vector<OverviewColumnPage> pages_;
    std::array<ReportLabel, OverviewHeaderParts> header_;

    // The band of the row being printed.
    int32_t resource_ = -1;
    std::array<DaySessionTable, MaxDays> days_;
    std::vector<ReportLabel> labels_;
    std::vector<ReportShape> shapes_;
};

} // namespace zw
