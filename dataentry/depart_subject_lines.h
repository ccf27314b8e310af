#pragma once

// Department lines and subject lines, both ways.
//
// Creating: the active lines of one department are checked (thirteen rules,
// each finding a row of the errors table under "DEPART"; one finding stops
// everything) and turned into one subject line per group that a line covers,
// with the teacher that the line's teacher slots give that group (the
// groups their letters name first, then the rest in turn), or the
// undetermined teacher "*" with a subject-teacher row per subject, level and
// course. A subject line that exists for the same subject and group only gets
// its teacher replaced; an abbreviation that names no subject is matched by
// its text, so each department line keeps its own line per group. New
// lines take their slots as every new line does (model/line_sessions.h):
// a free slot that sessions still name comes last. When the model has no
// room for every line and row to be stored, nothing is stored and the
// shortfall is reported.
//
// Rebuilding: subject lines are gathered into department lines, one per
// subject, level, course and session pattern, with one group letter and one
// teacher slot per group found; it only adds and extends.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zw {

class ValidationTables;

// The groups in use of that level and course named by a comma-separated
// list of group letters ("A,C"), in list order; a letter that names no group
// is passed over, as is an empty entry; blanks before a letter are ignored
// and an entry of several characters is taken by its first.
std::vector<int32_t> ResolveGroupLetters(const Model& m, std::string_view level, std::string_view course,
                                         std::string_view letters);

struct CreateSubjectLinesResult {
    enum class Outcome {
        NothingToDo, // no active line of the department gave a subject line
        Findings,    // the checks found errors (written to the errors table)
        NoRoom,      // the model cannot take them all: nothing was stored
        Stored,
    };
    Outcome outcome = Outcome::NothingToDo;
    int added = 0;          // new subject lines
    int replaced = 0;       // existing subject lines given another teacher
    int rowsWritten = 0;    // subject-teacher rows added or replaced
    int linesWithoutRoom = 0; // NoRoom: subject lines with no free slot
    int rowsWithoutRoom = 0;  // NoRoom: subject-teacher rows with no free row
};

// Checks the active lines of `department` in slot order, writes the
// findings (a heading row, one row per finding, and with findings a closing
// row) through AddDataError, and with no finding stores the subject lines
// and subject-teacher rows in the model. `numbers` gives each slot's row
// number N (messages say N, the rows carry N - 1). Writes no working table.
CreateSubjectLinesResult CreateSubjectLines(Model& m, ValidationTables& checks, const std::string& department,
                                            std::span<const int32_t> numbers);

struct RebuildResult {
    int added = 0;    // new department lines
    int extended = 0; // groups added to lines
    int notFiled = 0; // subject lines that found no free slot or would not fit a line's letters
};

// Files subject lines into the model's department lines. `department`
// empty: the lines of every determined teacher whose DEPART is `filter`,
// each new line under its teacher's department. Otherwise the lines whose
// ids are in `selected`, each new line under `department`. Lines are matched
// by ASIG, level, course and SESI whatever their department and mark. New
// lines are inactive and numbered by their slot in `numbers`.
RebuildResult RebuildDepartLines(Model& m, const std::string& department, const std::string& filter,
                                 std::span<const int32_t> selected, std::span<int32_t> numbers);

} // namespace zw
