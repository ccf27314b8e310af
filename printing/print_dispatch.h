#pragma once

// Which report the print command starts: it follows the frame the user
// works in (the data-entry frame or a solution window), its page, the inner
// page of the solution window's other reports, the focus of the data
// frame's errors grid, and the incidences window when it is the active one.

#include <array>
#include <string>

namespace zw {

enum class WorkingFrame { None, Data, Solution };

// Where the user works, by the component names of the pages.
struct PrintPlace {
    WorkingFrame frame = WorkingFrame::None;
    bool incidencesActive = false;        // the incidences window is the active window
    std::string dataPage;                 // the data frame's page ("TabProfes", ...)
    bool errorsGridFocused = false;       // the data frame's gridErrores has the focus
    std::string solutionPage;             // the solution window's page ("TabProfe", ...)
    std::string innerPage;                // its page control of other reports ("TabFijas", ...)
};

// The reports the command starts.
enum class PrintTarget {
    None,
    Incidences,            // the incidences list
    Errors,                // the errors list
    Connections,           // the connections list
    DataList,              // the list of the data frame's page
    StructureOrList,       // asks "SIncluirListAsig": Yes Structure, No DataList
    Structure,             // the resources with their subject lines
    PreferenceCount,       // the preference count report
    CrossTable,            // the cross-table report
    WeeklyTimetables,      // the timetables of one teacher, group or room page
    OverviewTimetables,    // the timetables of all teachers, groups or rooms
    SessionStateList,      // the session lists of the solution window
    TeacherReportList,     // the teacher report and availability lists
};
inline constexpr int kPrintTargets = static_cast<int>(PrintTarget::TeacherReportList) + 1;

// The report of a place; first match wins, as the command's table reads.
PrintTarget DispatchPrint(const PrintPlace& place);

// Which reports exist in the program, by PrintTarget.
using PrintTargetSet = std::array<bool, kPrintTargets>;

// What the command does at a place with the reports that exist: the report
// to run, or StructureOrList when both of its reports exist (the question
// decides), or the one of the two that exists; None when the place's report
// does not exist, so that the command stays disabled there. The solution
// window's comments page prints nothing.
PrintTarget AvailablePrint(const PrintPlace& place, const PrintTargetSet& existing);

} // namespace zw
