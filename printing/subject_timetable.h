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
};
SubjectTimetableLayout LayOutSubjectTimetable(const Model& m, int largestCount, double bandWidth,
                                              const FontRecord& screenFont, TextMeasure& measure);

// A4 landscape.
inline constexpr ListPaper kSubjectTimetablePaper{0, 1};

} // namespace zw
