#pragma once

// The session lists of a solution (unplaced, placed, fixed, marked,
// reassigned, on a prohibited cell, on an unwanted cell, breaking the
// alternation of their subject), the teacher balance and the availability
// tables, rebuilt into their dBase working tables from the model; and the
// comments of a solution: the private comment and the individual notes of
// teachers, groups and rooms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;
namespace dbf {
class Cursor;
}

// ---- The session lists -------------------------------------------------------------

// The keys of the eight lists, in the order of their pages.
inline constexpr std::string_view kSessionListKeys[] = {"sincolocar", "colocadas", "fijas", "marcadas",
                                                        "libres", "noprohib", "nopref", "noalter"};
// The keys of the three resource reports.
inline constexpr std::string_view kTeacherReportKey = "infoprof";
inline constexpr std::string_view kTeacherAvailabilityKey = "profdisp";
inline constexpr std::string_view kRoomAvailabilityKey = "aulasdisp";

bool IsSessionListKey(std::string_view key);

// Whether session i belongs in list `key`: the first piece of a real
// session that passes the list's test.
bool SessionListed(Model& m, std::string_view key, int32_t i);

// One row of a session list, its texts as they are stored (Windows-1252).
struct SessionReportRow {
    int32_t num = 0;                         // row + 1
    int32_t posicion = -1;                   // the session index
    std::optional<std::string> asig, asigl;  // unset for a subject name that is not real
    std::string prof, profr, grup, grupr, aula, aular;
    std::string sesion, tipo, con, conflex, nivelcon, diahora;
};
SessionReportRow ReportRowOf(Model& m, int32_t i, int32_t row);

// "2.0": the length in periods of the session, or of the whole session for
// the first piece of one split into pieces; empty for none.
std::string SessionLengthText(const Model& m, const Session& s);
// "Lunes (3.0)": the day name and the period counted from 1 (.5 for the
// second half); "......." for an unplaced session.
std::string DayHourText(const Model& m, int32_t cell);

// The working tables behind the solution's report pages. `ReportName` says
// which report was filled last (every frame shares the tables).
class ReportTables {
public:
    ReportTables(Model& m, DataMod& dm) : m_(m), dm_(dm) {}

    std::string ReportName;
    // 1 while a session list is being filled: the list grids ignore their
    // row changes meanwhile.
    int ReportFilling = 0;

    // The table of a report key, null for any other key.
    dbf::Cursor* TableOf(std::string_view key);

    // Rebuilds list `key` from the sessions in memory; it becomes the
    // report on show. Fails, with the table left empty or partly written,
    // when the table cannot be emptied, opened or written.
    dbf::Result FillSessionList(std::string_view key);
    // Appends the row of session i as row r of the table of `ReportName`;
    // false, writing nothing, for any other report.
    bool AppendReportRow(int32_t i, int32_t r);

    dbf::Result FillTeacherReport();
    dbf::Result FillTeacherAvailability();
    dbf::Result FillRoomAvailability();

    // The session of the current row of `table` (its POSICION), -1 when
    // there is no row or it names no session in use.
    int32_t SessionOfCurrentRow(dbf::Cursor& table) const;

private:
    template <typename Fill>
    dbf::Result Rebuild(std::string_view key, Fill fill);

    Model& m_;
    DataMod& dm_;
};

// ---- Subject-line table ------------------------------------------------------------

// Writes the teacher of subject line `line` (PROF and PROFN) into its row of
// asig.dbf, so that reading the table back keeps it.
dbf::Result WriteSubjectLineTeacher(Model& m, DataMod& dm, int32_t line);

// ---- Comments ------------------------------------------------------------------------

struct SolutionComments {
    std::string solution;   // the private comment on the whole solution
    std::string note;       // the individual note of the current timetable
    std::string applyTo;    // which resources of its kind take the note
};

// Drops duplicate and ownerless notes, and gives the two texts (without a
// trailing line break) and the current resource's abbreviation.
SolutionComments LoadSolutionComments(Model& m, const ResourceTable& table, int32_t index);
// Stores the comment (at most 1190 characters) and gives the note (at most
// 299) to every resource of the table's kind whose abbreviation matches
// `applyTo` (cut to 10 characters; "*" all, "1*" those beginning with 1).
// An empty note stores nothing. Marks the solution modified when anything
// stored changed.
void StoreSolutionComments(Model& m, const ResourceTable& table, const SolutionComments& c);

// The limits of the two texts as stored (line breaks count two).
inline constexpr size_t kSolutionCommentLimit = 1190;
inline constexpr size_t kResourceNoteLimit = NoteSize - 1;
// A stored text as a memo shows it (line breaks "\n"), and a memo's text as
// it is stored (line breaks "\r\n", cut to `limit` characters without
// splitting a line break).
std::string MemoFromStored(std::string_view stored);
std::string StoredFromMemo(std::string_view memo, size_t limit);

} // namespace zw
