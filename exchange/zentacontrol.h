#pragma once

// The export to the attendance product ZentaControl: the marked teachers
// with their subject assignments, and every placed session with a teacher,
// as one XML file "fiexport<code>.xml" in the start folder, uploaded by FTP
// into the server's "html" folder; then the web script zcexporta.php is
// asked to import it, and its reply is shown.
//
// The XML is one line: the declaration, <zcexport>, a <profe> per marked
// teacher (not "*") with <idprof>, <nombre>, <clave>, <ndias>, <nhoras>,
// <curso> and an <asigprof> per assignment row of the teacher with a group,
// then a <sesion> per placed session with <idprof>, <idgrup>, <idasig>,
// <idaula>, <dia>, <hora> and <dura>. Texts are escaped, characters outside
// ISO-8859-1 written as character references (so that the declared
// encoding is the one the bytes have), and numbers always use '.'.
//
// The file is written whole or not at all; the import request goes out
// only after the upload arrived whole, and every way the export can end
// short is reported.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/network_settings.h"
#include "exchange/teacher_marks.h"
#include "model/model.h"
#include "platform/net.h"

namespace zw {

class DataMod;
class Host;

// `halves` half-slots as periods: "1", "1.5", "3.5" (no trailing zeros,
// always '.').
std::string HalfPeriodsText(int halves);

// Day (1-based) and start of a session at `cell` with `periods` periods a
// day: dia = cell / (2 periods) + 1, hora = ((cell mod 2 periods) + 2) / 2.
struct SessionTime {
    int dia = 0;
    std::string hora;
};
SessionTime SessionTimeOf(int32_t cell, int periods);

// Text for an XML element: & < > " ' escaped, Windows-1252 characters
// outside ISO-8859-1 as character references, control characters dropped.
std::string XmlText(std::string_view cp1252);

struct AttendanceXml {
    std::string bytes;
    int teachers = 0;   // <profe> elements written
};

AttendanceXml BuildAttendanceXml(Model& m, const std::vector<TeacherRow>& teachers, const TeacherMarks& marks,
                                 const std::vector<AssignmentRow>& assignments, std::string_view course,
                                 std::string_view initialPassword);

// A centre code may name a file and travel in a query: letters, digits,
// '-' and '_', at most 40 of them.
bool ValidAttendanceCode(std::string_view code);
std::string AttendanceFileName(std::string_view code);
// "/clp16/zcexporta.php?idcentrozc=…&curso=…&borrar=si|no", values encoded.
std::string AttendanceImportTarget(std::string_view code, std::string_view course, bool deleteOld);

inline constexpr size_t kAttendanceReplyLimit = 64 * 1024;

struct AttendanceOutcome {
    enum class Step {
        None,
        NotConfigured,   // `detail`: the missing setting
        BadCode,         // a centre code that cannot name a file
        FileNotWritten,  // `detail`: the path and why
        Upload,          // `net`
        Request,         // `net`
    };
    Step step = Step::None;
    net::Result net;
    std::string detail;
    std::string reply;   // the import script's reply (Windows-1252)
    // Copies of the file (each holds the teachers' initial password) the
    // server keeps for good (names in html/), each told to the user once:
    // after an upload that went through, on a server that will not delete
    // the old copy it moved aside, on the export where the server begins
    // to keep one and on the one where they begin to pile up (a server
    // that will not let an upload take one over either); after an upload
    // that failed (`failedUpload`), what it sent and could not delete.
    std::vector<std::string> keptCopies;
    bool failedUpload = false;
    bool ok() const { return step == Step::None; }
};

// Writes `xml` as fiexport<code>.xml in `startFolder` (readable by its
// owner only: it holds the initial password), uploads it into
// html/ on the attendance FTP server and asks the web script to import it.
AttendanceOutcome ExportToAttendance(const NetworkSettings& settings, const std::string& startFolder,
                                     const std::string& xml, std::string_view course, bool deleteOld,
                                     const net::Progress& progress = {});

// The message of a failed export (Windows-1252).
std::string AttendanceFailureText(Host& host, const AttendanceOutcome& o);
// The notice of the old copies an upload left on the server for good
// (`o.keptCopies`), Windows-1252; empty when there are none.
std::string AttendanceKeptCopiesText(Host& host, const AttendanceOutcome& o);
// The closing notice: "Se han enviado N profesores.\nSe han modificado "
// and the reply (its control characters dropped, at most 2000 bytes).
std::string AttendanceSummaryText(int teachers, std::string_view reply);

} // namespace zw
