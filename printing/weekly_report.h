#pragma once

// The weekly timetable report of teachers, groups or rooms, one timetable
// per row of the kind's working table. The page is laid out once, in report
// pixels (1/96 inch), before the report runs: a header area, the row of day
// names, the column of period labels and, for every day, shown row and time
// frame, a cell box with its line boxes and element labels. For each
// timetable the prepared objects are switched on or off and given their
// texts and colours. The week's rows share the page's height when the day
// is longer than the page holds at the layout's size. A cell prints every
// session it holds, identical lines once: its rows grow as far as the page
// allows, taking the height of the rows that no cell of the timetable uses
// when the page has no more, and, before any session is left out, the
// page's height left under the grid and the height of the rows whose cells
// need less than it (printing/row_heights.h); then its lines share it in
// smaller fonts, and past the readable size "+n" says how many are left out
// (beside the one session a cell has room for). A sub-band below
// a timetable prints the note of the resource and the list of its
// subjects.
//
// No Qt here: the user interface measures text through `TextMeasure` and
// turns the objects that are on into report items.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"
#include "model/model.h"
#include "printing/cell_text.h"
#include "printing/print_selection.h"
#include "printing/report_rows.h"
#include "printing/row_heights.h"
#include "printing/text_fit.h"

namespace zw {

// The colours the timetable reports draw with (0x00BBGGRR): the grey of the
// heading boxes, the white of a draft, and the second time frame's maroon.
inline constexpr uint32_t kReportSilver = 0xC0C0C0;
inline constexpr uint32_t kReportWhite = 0xFFFFFF;
inline constexpr uint32_t kReportMaroon = 0x000080;

// Puts the page values of a layout read from a settings file in range
// before they size anything: paper of at least 10 mm a side (A4 for a value
// that is no number), turned on its side for a layout marked landscape
// (SheetOf), margins of 0 to half the paper, 1 to 20 columns, 1 to 10 lines
// of at least one pixel.
void ValidatePrintLayout(CellLayout& layout);

// Millimetres as report pixels, the whole pixels of one page column, and
// the whole pixels between the page's top and bottom margins.
double MmToReportPixels(double mm);
int UsableColumnWidth(const CellLayout& layout);
int UsablePageHeight(const CellLayout& layout);

// A label or a box of the report (band coordinates, pixels).
struct ReportLabel {
    double left = 0, top = 0, width = 0, height = 0;
    std::string text;                    // Windows-1252
    FontRecord font;
    uint32_t colour = kBlack;            // Windows colour of the text
    bool opaque = false;
    uint32_t background = 0xFFFFFF;
    bool on = false;
    int z = 0;                           // drawing order: lower first
};

enum class PenStyle { Solid, Dotted, Clear };

struct ReportShape {
    double left = 0, top = 0, width = 0, height = 0;
    uint32_t brush = 0xFFFFFF;
    int brushStyle = 0;                  // 0 solid, 1 clear, 2..7 hatches
    uint32_t pen = kBlack;
    PenStyle penStyle = PenStyle::Solid;
    bool on = false;
    int z = 0;
};

// The product label of every printed page's header.
inline constexpr std::string_view kProductLabel = "ZentaWin P16";

// The product and centre labels where a page header has them unless the
// layout's header elements place them elsewhere.
void DefaultHeaderLabels(ReportLabel& product, ReportLabel& centre, const std::string& centreName);

// A page-header label and the header element code that places it.
struct HeaderPlacement {
    std::string_view code;
    ReportLabel* label;
};
// For every header element of the layout whose code is one of `parts`
// (compared exactly), that label takes the element's rectangle (its left
// moved 5 pixels right) and font and is switched on.
void PlaceHeaderElements(const CellLayout& layout, std::initializer_list<HeaderPlacement> parts);

// The lines of a printed cell taken by one ring: its members walked once
// round from the one with the smallest index; each real member placed over
// `cell` and not yet in `filled` goes to `fill` with the next free line
// (`lines`), which answers 1 when it took the line, -1 when the member is
// not the row's resource's, -2 when the cell is to take no more. The walk
// ends when `lines` reaches `limit`. False when a fill answered -2.
bool FillRingLines(const Model& m, int32_t start, int cell, std::set<int32_t>& filled, int& lines, int limit,
                   const std::function<int(int32_t session, int line)>& fill);

// The sessions of one printed cell met walking the ring of `start` as
// FillRingLines does: those of the view's resource, a session whose line
// reads as one in `keys` already left out, one alone in accumulated mode;
// added to `out`. False when accumulated mode ended the walk.
bool CollectCellSessions(const Model& m, const TimetableView& view, int32_t start, int cell, int day, int halfSlot,
                         std::set<int32_t>& filled, std::set<std::string>& keys, std::vector<int32_t>& out);

// The line that says which periods a print shows when it leaves some of
// the day out (a format of three whole numbers: the first, the last and the
// day's periods), and that line for a range of the day; empty when the
// range is the whole day. A translated format whose conversions are not
// these gives way to the default.
inline constexpr std::string_view kPeriodsNoteDefault = "Se imprimen las horas %d a %d de %d";
std::string PeriodsNote(std::string_view format, const PeriodRange& shown, int periods);

// The parts of the page header.
enum HeaderPart : int {
    HeaderTitle, HeaderCentre, HeaderPage, HeaderNumber, HeaderName, HeaderAbbreviation, HeaderTNCG,
    HeaderProduct, HeaderDepartment, HeaderTutor, HeaderLogo1, HeaderLogo2, HeaderLogo3, HeaderLogo4,
    HeaderPartCount
};

// What the report reads besides the model.
struct WeeklyReportSetup {
    int kind = 1;                        // 1 teachers, 2 groups, 3 rooms
    bool teacherPage = false;            // the solution window shows a teacher's timetable
    // The "Ver Marcos" boxes of the solution window (teachers, rooms).
    std::array<bool, TimeFrames> teacherFrames = {true, true};
    std::array<bool, TimeFrames> roomFrames = {true, true};
    std::string centreName;
    std::string timetableWord = "HORARIO", kindWord = "PROFESOR";
    std::string departmentLabel = "Departamento:";
    std::string tutorLabel = "Tutor:";
    // The line under the page header of a print that shows fewer periods
    // than the day has: its first, its last and the day's periods.
    std::string periodsNote = std::string(kPeriodsNoteDefault);
    // The tutor teacher's name of an abbreviation ("" when none).
    std::function<std::string(const std::string&)> tutorName;
};

inline constexpr int kReportLines = 11;       // ten element lines and one spare
// The most lines one printed cell takes (a page of the smallest lines).
inline constexpr int kMaxPrintedLines = 200;
inline constexpr int kSubjectListRows = 200;
// The narrowest a day's column is made on a page too narrow for the week.
inline constexpr double kLeastDayColumn = 12;

// Why a timetable asks for a break before it prints.
enum class TimetableBreak { None, NewColumn, NewPage };

class WeeklyReport {
public:
    WeeklyReport(Model& m, CellLayout& layout, PrintState& state, WeeklyReportSetup setup, TextMeasure& measure);

    // Lays the page out (once, before the run).
    void BuildTimetableGrid();
    // Row heights fitted to the current resource's cells, and the objects
    // of one day moved to them.
    void ComputeGridGeometry(int day);
    // The start of a run of the report.
    void BeginRun();

    // One row of the working table: whether its timetable prints, and the
    // break it asks for before printing.
    bool DetailBeforePrint(const ReportRow& row, TimetableBreak& brk);
    // The sub-band after a printed timetable: whether it prints once more,
    // and its content (note first, then the subject list rows).
    bool SubDetailNeedData() const;
    void SubDetailBeforePrint();

    // One line of a cell filled with a session (negative: a free cell); 1
    // used, -1 not this resource's, -2 stop filling the cell.
    int FillReportCell(int32_t session, int day, int line, int row);
    // The subject list of the current resource; the number of rows.
    int BuildSubjectList();

    // ---- What the band shows -------------------------------------------------
    double BandHeight() const { return bandHeight_; }
    const std::vector<ReportLabel>& Labels() const { return labels_; }
    const std::vector<ReportShape>& Shapes() const { return shapes_; }
    const ReportLabel& Header(HeaderPart p) const { return header_[p]; }
    // The line under the header that says which periods print; -1 when the
    // whole day prints. An index into Labels().
    int PeriodsNoteLabel() const { return periodsNote_; }
    // The logo rectangles come from the header elements; images are the
    // caller's.
    double SubBandHeight() const { return subHeight_; }
    const std::vector<ReportLabel>& SubLabels() const { return subLabels_; }

    // ---- Geometry ----------------------------------------------------------------
    int RowTop(int frame, int row) const { return rowTop_[frame][row]; }
    int RowHeight(int frame, int row) const { return rowHeight_[frame][row]; }
    double HoursWidth() const { return hoursWidth_; }
    // A day's column: the days share the usable width of the page column
    // beside the hours column (the layout's cell widened or narrowed).
    double DayColumnWidth() const { return dayColumnWidth_; }
    double GridRowHeight() const { return gridRowHeight_; }
    double PixelsPerMinute() const { return pixelsPerMinute_; }
    // The least height of a period row: a line of text at the smallest
    // readable size, the period's label and a cell's line in its border.
    int LeastRowHeight() const { return leastRow_; }
    int UsableWidth() const { return usableWidth_; }
    bool Overflow() const { return overflow_; }
    int32_t ResourceIndex() const { return resourceIndex_; }
    // Index into Shapes() of a cell box, -1 when not laid out.
    int CellBox(int frame, int day, int row) const { return cellBoxes_[frame][day][row]; }
    int PeriodLabel(int frame, int row) const { return hourLabels_[frame][row]; }
    // The element label `element` of line `line` of a cell (10: the label
    // across the line); -1 none. Lines past the layout's are made for a
    // timetable whose cell holds more.
    int CellLabel(int frame, int day, int row, int line, int element) const;

private:
    // What a cell of the current timetable prints: its box down to
    // `lastRow` (the rows of a lesson's later pieces), one line per session
    // (identical lines once), then the lines of its cell text.
    struct CellPlan {
        bool box = false;
        int lastRow = -1;
        int32_t session = -1;             // the session the cell shows, -1 none
        std::vector<int32_t> sessions;
        std::vector<std::string> texts;
        int Lines() const { return static_cast<int>(sessions.size() + texts.size()); }
    };
    int MakeLabel(std::string text, double left, double top, double width, double height, const FontRecord& font);
    int MakeShape(double left, double top, double width, double height);
    void PlaceCell(int f, int d, int r);
    bool FrameLaid(int f) const { return laid_[f]; }
    const ResourceTable& Table() const;
    CellPlan PlanCell(int d, int r, int f, const DaySessionTable& dt);
    // The rows fitted to the current timetable's cells, and to the page
    // (row_heights.h).
    void GrowRows();
    bool FitRowsToPage();
    WeekRows Rows() const;
    void SetRows(const WeekRows& rows);
    void PlaceGrid();
    void PlaceLine(int f, int d, int r, int l, double top, double pitch, const CellLineFit& fit);
    int LineBox(int f, int d, int r, int l);
    int LineLabel(int f, int d, int r, int l, int e);
    void FillCell(int d, int r, int f);
    void FreeCells(int d, const DaySessionTable& dt);
    int32_t ShownSession(int r, int f, const DaySessionTable& dt) const;
    int CellTextAt(int d, int r) const;
    bool SameLesson(int32_t a, int32_t b, int d, int ra, int rb) const;
    int DurationMinutes(int32_t session, int d, int row, const DaySessionTable& dt) const;
    void CutLineBox(ReportShape& lineBox, const ReportShape& cellBox) const;

    Model& m_;
    CellLayout& layout_;
    PrintState& state_;
    WeeklyReportSetup setup_;
    TextMeasure& measure_;

    int step_ = 2;
    int firstRow_ = 0, lastRow_ = 0;
    int elementsUsed_ = -1;
    std::array<bool, TimeFrames> laid_ = {true, false};
    double listHeight_ = 0, listWidth_ = 0, dayRowHeight_ = 0;
    double gridRowHeight_ = 0, dayColumnWidth_ = 0, hoursWidth_ = 0, w0_ = 0, w1_ = 0;
    double pixelsPerMinute_ = 1, gridHeight_ = 0, bandHeight_ = 0, gridTop_ = 0;
    // Where the day names start: below the header and the periods' line.
    double headerBottom_ = 0;
    int periodsNote_ = -1;
    // How much wider (above 1) or narrower a day is printed than the
    // layout's cell.
    double cellScale_ = 1;
    int usableWidth_ = 0;
    int leastRow_ = 1;
    bool overflow_ = false;
    int rowTop_[TimeFrames][PeriodRowsPerFrame] = {};
    int rowHeight_[TimeFrames][PeriodRowsPerFrame] = {};
    // The rows and band as the page was laid out, before a timetable's
    // cells grew them.
    int baseRowTop_[TimeFrames][PeriodRowsPerFrame] = {};
    int baseRowHeight_[TimeFrames][PeriodRowsPerFrame] = {};
    double baseBandHeight_ = 0;

    std::vector<ReportLabel> labels_;
    std::vector<ReportShape> shapes_;
    std::array<ReportLabel, HeaderPartCount> header_;
    // The fonts the layout gives the header's parts, before a text is fitted.
    std::array<FontRecord, HeaderPartCount> headerFonts_;
    int hoursBackground_ = -1;
    int cellBoxes_[TimeFrames][MaxDays][PeriodRowsPerFrame];
    int hourLabels_[TimeFrames][PeriodRowsPerFrame];
    std::vector<int> lineBoxes_;          // [f][d][r][line]
    std::vector<int> cellLabels_;         // [f][d][r][line][element 0..10]
    int& LineBoxAt(int f, int d, int r, int l);
    int& LabelAt(int f, int d, int r, int l, int e);
    // The objects laid out once, and those a timetable adds for the lines
    // of its cells past the layout's (first label and line box of a line).
    int builtLines_ = 0;
    size_t builtLabels_ = 0, builtShapes_ = 0;
    std::map<int, std::pair<int, int>> extraLines_;
    std::vector<CellPlan> plans_;         // [f][d][r]
    CellPlan& PlanAt(int f, int d, int r);
    CellLineShape lineShape_;
    // The cell being filled: its lines' scale and count, and what follows
    // the line being filled (the mark beside a lone session's line).
    double lineScale_ = 1;
    int cellLines_ = 0;
    std::string lineEnding_;

    // Per timetable. The timetables printed so far in the run (the number
    // its header shows), where the selection's counter counts every row.
    int printedCount_ = 0;
    int32_t resourceIndex_ = -1;
    PreferenceGrid composed_ = {};
    bool printed_ = false;
    bool notePrinted_ = false;
    int listIndex_ = 0, listCount_ = 0;
    std::array<std::vector<std::string>, 4> listColumns_;
    std::array<ReportLabel, 4> listLabels_;
    double subHeight_ = 0;
    std::vector<ReportLabel> subLabels_;
};

// The period label of a row of a frame: its text, or its start and end
// times as "hh:mm-hh:mm" when the text is empty.
std::string PeriodLabelText(const Model& m, int frame, int row);

} // namespace zw
