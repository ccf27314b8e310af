#pragma once

// The lists of a solution's report pages: the eight session state lists
// (unplaced, placed, fixed, marked, reassigned, and the sessions that break
// preferences, prohibitions or alternation), with a fixed design of
// fourteen columns, and the teachers' report and the teachers' and rooms'
// availability, whose columns follow the fields of their tables (the
// availability's day-and-period fields as a grid of narrow columns under
// the day names and period numbers, only the days and periods in use).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "printing/list_report.h"

namespace zw {

class Host;
class TextMeasure;

// ---- Session state lists ------------------------------------------------------------

// The list of a report name ("sincolocar", "colocadas", "libres",
// "marcadas", "fijas", "nopref", "noprohib", "noalter"): its table's
// component name and its title key and default; nothing for another name.
struct SessionListInfo {
    std::string_view reportName;
    std::string_view page;                // the tab that shows it
    std::string_view table;               // data module component
    const char* titleKey;
    const char* titleDefault;
};
std::optional<SessionListInfo> SessionListOf(std::string_view reportName);
// The report name of a solution page, or "" when the page shows no session
// list (TabSinColocar and TabColocadas of the outer pages, the six session
// pages of the inner one).
std::string_view SessionListPage(std::string_view outerPage, std::string_view innerPage);

// The fourteen columns: titles on the 114-pixel page header, data texts in
// Arial 7 points (SessionListDataFont) on the 20-pixel rows, 3 pixels below
// the heading's line, at their fixed places on a band `bandWidth` wide. The
// last, the day and period, is as wide as `dayHourWidth` (the widest of its
// texts) asks, within the band: the room it lacks is taken from the three
// reassigned columns, each left at least 35 pixels, and the columns after
// them move left.
ListLayout SessionListLayout(const SessionListInfo& list, const FontRecord& font, Host& host, double bandWidth = 718,
                             double dayHourWidth = 0);
// The fields of the fourteen columns in order.
std::vector<std::string> SessionListFields();
FontRecord SessionListDataFont();

// ---- Teachers' report and availability ------------------------------------------------

enum class ResourceListKind { TeacherReport, TeacherAvailability, RoomAvailability };

struct ResourceListInfo {
    ResourceListKind kind;
    std::string_view page;                // TabInfHorProf, TabProfDisp, TabAulasDisp
    std::string_view reportName;          // infoprof, profdisp, aulasdisp
    std::string_view table;
    const char* titleKey;
    const char* titleDefault;
};
// The list of the inner report page shown; nothing for another page.
std::optional<ResourceListInfo> ResourceListOf(std::string_view innerPage);
const ResourceListInfo& ResourceListInfoOf(ResourceListKind kind);

// The fields of the list's table as the table defines them: names, display
// labels ("Sin~Poner", "L~1") and display widths, in field order.
std::vector<ListField> ResourceListFields(ResourceListKind kind);

// The list on the page: the report's font (Arial 8 in the availability
// lists), from x = 5 one column per field; the name column at most 20
// characters, the teachers' figures 8; a title wider than its column in the
// report's font goes on two lines where its "~" breaks it, the column
// widened to it when the band (`bandWidth` pixels, 0: any width) has room.
// In the availability lists the day-and-period fields of the days and
// periods in use under their period numbers, the first of each day under
// the day's name (cut to its periods with an ellipsis), and a line under
// every row: the headings as large as the marks under them, 8 pixels apart,
// wider apart where the band has room and the numbers or the day names need
// it, the headings only as much smaller as they must be (at least 4
// points). A week that does not fit beside the names 8 pixels a column goes
// on onto further column pages (ListColumnPages, the first three columns on
// every page), as many whole days to a page as fit with their numbers as
// large as the marks, each day's columns one group; a period that leads a
// page without its day's first stands under the day's name.
ListLayout ResourceListLayout(ResourceListKind kind, const std::vector<ListField>& fields, const Model& m,
                          const FontRecord& screenFont, TextMeasure& measure, Host& host, double bandWidth = 0);

} // namespace zw
