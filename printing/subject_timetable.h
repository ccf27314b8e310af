#pragma once

// The weekly timetable of one subject name: every placed session of the
// subject, whatever its group, teacher and room, listed in the cell of its
// day and period as "teacher's name (group-room)". The listing goes through
// the table horarioasig.dbf of the start folder, made anew at every print
// (one row per period, or per half period with half periods on; a memo
// field per day), and is printed from it on an A4 landscape sheet with as
// many day columns as the week has days.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "printing/list_report.h"

namespace zw {

class TextMeasure;

namespace dbf {
class Engine;
}

inline constexpr const char* kSubjectTimetableTable = "horarioasig.dbf";

// The line of a session: its effective teacher's NOMBRE, then
// " (group-room)", " (group)" or " (room)" with the ABREV of its effective
// group and room, or nothing when it has neither.
std::string SubjectSessionLine(const Model& m, const Session& s);

// The rows of the listing and the largest number of sessions in one cell.
struct SubjectTimetable {
    struct Row {
        int n = 0;                        // half-slot of the row within a day
        std::string hora;                 // the row's number: "1", "2" ...
        std::array<std::string, MaxDays> days; // the lines, each ended by CR LF
    };
    std::vector<Row> rows;
    int largestCount = 0;
};

// The listing of subject name `subject` (no check of the index is needed:
// sessions of another subject are passed over). Rows: half-slots 0, 2, 4
// .. of a day, or 0, 1, 2 .. with half periods. A session goes to the row
// of the half-slot it starts on, in session order; one unplaced, or that
// starts on a half-slot without a row, is left out of the rows and of the
// count.
SubjectTimetable BuildSubjectTimetable(const Model& m, int32_t subject);

// horarioasig.dbf in the folder of alias Zentas, deleted (with its memo and
// index files) and made again with fields N (smallint), Hora (text of 30)
// and Dia1 to Dia7 (memo), index N, and the rows.
dbf::Result WriteSubjectTimetableTable(dbf::Engine& engine, const SubjectTimetable& timetable);
// The rows of the table in the order of its index N.
dbf::Result ReadSubjectTimetableTable(dbf::Engine& engine, std::vector<SubjectTimetable::Row>& rows);

// The page of the listing: A4 landscape; under the heading, the day names
// over their columns at the bottom of the header band; a detail band per
// row, ruled along its last pixel, its data texts largestCount x 10 high
// from a pixel below its top, one line every 10 pixels in a font whose line
// fits in 10, and two pixels between them and the rule (a band of 1 pixel
// when no cell holds a session).
struct SubjectTimetableLayout {
    double headerHeight = 99;
    std::vector<ListLabel> dayTitles;     // one per day of the week, its name as text
    ListLabel hour;                       // the row's number
    std::vector<ListLabel> days;          // the data texts, one per day
    double detailHeight = 1;
    double lineHeight = 10;
    double above = 1, below = 2;          // pixels between the lines and the rules
    // The height of a band of `lines` lines (1 pixel for none).
    double BandHeight(int lines) const { return lines > 0 ? above + lines * lineHeight + below + 1 : 1; }
};

// A detail band of the listing: lines [firstLine, firstLine + lines) of
// the cells of row `row`, in a band of `span` lines; the row's rule ends
// its last band.
struct SubjectBand {
    size_t row = 0;
    int firstLine = 0, lines = 0, span = 0;
    bool last = true;
};
// The lines of a cell's text (each ended by CR LF).
std::vector<std::string> SubjectCellLines(const std::string& text);
// The bands of the rows on pages whose column holds `columnRoom` pixels
// below the header. When the fullest cell fits on a page every row is one
// band with room for it. Else every row takes the lines of its own fullest
// cell (one at least): a row that fits on a page is one band, on the next
// page when the room left is too short; a longer row fills the room left
// and goes on at the top of the pages after it. No band is taller than a
// page.
std::vector<SubjectBand> PlanSubjectBands(const std::vector<SubjectTimetable::Row>& rows, int largestCount,
                                          double columnRoom, const SubjectTimetableLayout& layout);
SubjectTimetableLayout LayOutSubjectTimetable(const Model& m, int largestCount, double bandWidth,
                                              const FontRecord& screenFont, TextMeasure& measure);

// A4 landscape.
inline constexpr ListPaper kSubjectTimetablePaper{0, 1};

} // namespace zw
