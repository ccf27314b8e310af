/*
 * Builds the attendance XML from the timetable model and delivers it in a fixed order: local file,
 * FTP upload, then the HTTP request that starts the import. Each step runs only if the one before
 * it succeeded, and AttendanceOutcome records where it stopped and why. The text functions at the
 * end turn that outcome into messages. Model texts are Windows-1252 and pass through XmlText
 * before they enter the document, while lengths and start times, kept in half periods, pass
 * through HalfPeriodsText.
 */
#include "exchange/zentacontrol.h"

#include <cerrno>
#include <cstring>

#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace zw {

namespace {

// Writes the text as it is, so the caller must have escaped it; numbers built here need no
// escaping.
void Element(std::string& out, const char* name, std::string_view text)
{
    out += '<';
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += '>';
}

// The abbreviation of record `i` of a table, "" when i names none in use.
std::string AbbreviationOf(const ResourceTable& t, int32_t i)
{
    // Both limits count: records from Count on are not in use, and Limit bounds the index whatever
    // Count says. Negative indexes, such as those for no teacher or room, end here too.
    if (i < 0 || i >= std::min(t.Count, t.Limit()))
        return {};
    return std::string(TextOf(t[static_cast<size_t>(i)].ABREV));
}

} // namespace

// Integer arithmetic keeps the decimal sign a point whatever the locale: 3 gives "1.5", 4 gives
// "2", and a negative count gives "0".
std::string HalfPeriodsText(int halves)
{
    halves = std::max(0, halves);
    std::string text = std::to_string(halves / 2);
    if (halves % 2 != 0)
        text += ".5";
    return text;
}

// A day is 2 * periods cells wide, and the added 2 makes the first period of a day hour 1. With 6
// periods, cell 15 is day 15 / 12 + 1 = 2 and hour (3 + 2) / 2 = "2.5". At least one period is
// assumed, so the division never has a zero divisor.
SessionTime SessionTimeOf(int32_t cell, int periods)
{
    const int width = 2 * std::max(1, periods);
    return {cell / width + 1, HalfPeriodsText(cell % width + 2)};
}

// Works in a single pass over the input, so the ampersand of an entity just written is not escaped
// again. Bytes from 0xA0 up are copied unchanged, because Windows-1252 and ISO-8859-1 agree there.
std::string XmlText(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size());
    for (const char ch : cp1252) {
        // Where char is signed, accented letters would be negative and fall under the control
        // character test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        default: break;
        }
        // XML 1.0 allows only tab, line feed and carriage return below 0x20; one other such byte
        // would make the whole document malformed.
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r')
                out += static_cast<char>(c);
            continue;
        }
        // In this range Windows-1252 has printable characters where ISO-8859-1 has controls. The
        // euro sign, byte 0x80, is U+20AC and comes out as "&#8364;".
        if (c >= 0x80 && c < 0xA0) {
            const char32_t u = Cp1252ToUnicode(c);
            if (u >= 0x80 && u < 0xA0)
                continue;   // a byte Windows-1252 leaves undefined
            out += "&#" + std::to_string(static_cast<unsigned long>(u)) + ";";
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Teachers and assignments are joined by abbreviation, not by record number, so the text of PROF
// must equal ABREV exactly. The count returned covers only the teachers written, not the rows
// received.
AttendanceXml BuildAttendanceXml(Model& m, const std::vector<TeacherRow>& teachers, const TeacherMarks& marks,
                                 const std::vector<AssignmentRow>& assignments, std::string_view course,
                                 std::string_view initialPassword)
{
    AttendanceXml x;
    std::string& out = x.bytes;
    out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><zcexport>";
    const std::string days = std::to_string(m.Days);
    const std::string periods = std::to_string(m.Periods);
    for (const TeacherRow& t : teachers) {
        if (!marks.Marked(t.recno) || t.ABREV == "*")
            continue;
        ++x.teachers;
        out += "<profe>";
        Element(out, "idprof", XmlText(t.ABREV));
        Element(out, "nombre", XmlText(t.NOMBRE));
        Element(out, "clave", XmlText(initialPassword));
        Element(out, "ndias", days);
        Element(out, "nhoras", periods);
        Element(out, "curso", XmlText(course));
        for (const AssignmentRow& a : assignments) {
            if (a.PROF != t.ABREV || a.GRUP.empty())
                continue;
            // The full subject name goes into texto; when the lookup finds no usable index, the
            // abbreviation of the row stands in for it.
            const int32_t subject = FindSubjectName(m, a.ASIG, -1);
            const std::string text = IsRealIndex(subject) && subject < static_cast<int32_t>(m.SubjectNames.size())
                                         ? std::string(TextOf(m.SubjectNames[static_cast<size_t>(subject)].NOMBRE))
                                         : a.ASIG;
            out += "<asigprof>";
            Element(out, "idgrup", XmlText(a.GRUP));
            Element(out, "idasig", XmlText(a.ASIG));
            Element(out, "texto", XmlText(text));
            out += "</asigprof>";
        }
        out += "</profe>";
    }
    // LastSession is an inclusive index. Capping it at the vector's last element keeps the loop in
    // bounds, and an empty vector gives -1, so nothing is written.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        // Unassigned and unplaced sessions are left out, and the range checks come before the
        // Placed lookups and the day arithmetic use the session.
        if (s.assignment == kNone || s.assignment >= MaxSubjectAssignments || s.cell < 0 || s.cell >= GridCells)
            continue;
        // The marks are not consulted for sessions: one whose teacher has an abbreviation is
        // written even if that teacher got no profe element. A missing group, subject or room only
        // leaves its element empty.
        const std::string teacher = AbbreviationOf(m.Teachers, PlacedTeacher(m, s));
        if (teacher.empty())
            continue;
        std::string subject;
        if (s.subjectName >= 0 && s.subjectName < std::min<int32_t>(m.SubjectNameCount, static_cast<int32_t>(m.SubjectNames.size())))
            subject = std::string(TextOf(m.SubjectNames[static_cast<size_t>(s.subjectName)].ABREV));
        const SessionTime when = SessionTimeOf(s.cell, m.Periods);
        out += "<sesion>";
        Element(out, "idprof", XmlText(teacher));
        Element(out, "idgrup", XmlText(AbbreviationOf(m.Groups, PlacedGroup(m, s))));
        Element(out, "idasig", XmlText(subject));
        Element(out, "idaula", XmlText(AbbreviationOf(m.Rooms, PlacedRoom(m, s))));
        Element(out, "dia", std::to_string(when.dia));
        Element(out, "hora", when.hora);
        // The length is in half periods like the cell, so a length of 2 is written as "1".
        Element(out, "dura", HalfPeriodsText(s.length));
        out += "</sesion>";
    }
    out += "</zcexport>";
    return x;
}

// The ranges are spelled out so that the result does not depend on the locale: "aula-12" passes,
// while "a/b", a space or an accented letter is refused.
bool ValidAttendanceCode(std::string_view code)
{
    if (code.empty() || code.size() > 40)
        return false;
    for (const char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                        || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::string AttendanceFileName(std::string_view code)
{
    return "fiexport" + std::string(code) + ".xml";
}

std::string AttendanceImportTarget(std::string_view code, std::string_view course, bool deleteOld)
{
    return "/clp16/zcexporta.php?idcentrozc=" + net::UrlEncode(code) + "&curso=" + net::UrlEncode(course)
           + "&borrar=" + (deleteOld ? "si" : "no");
}

// Returns at the first failure with step set; step stays None only when the script has answered.
// On a successful upload keptCopies survives just when there is something new to tell, whereas
// after a failed one it stays as the FTP client filled it.
AttendanceOutcome ExportToAttendance(const NetworkSettings& settings, const std::string& startFolder,
                                     const std::string& xml, std::string_view course, bool deleteOld,
                                     const net::Progress& progress)
{
    using Step = AttendanceOutcome::Step;
    AttendanceOutcome o;
    if (const std::string missing = MissingAttendanceSetting(settings); !missing.empty()) {
        o.step = Step::NotConfigured;
        o.detail = missing;
        return o;
    }
    // Checked before the code becomes part of the local path and of the name on the server, so it
    // cannot add a folder to either.
    if (!ValidAttendanceCode(settings.attendanceCode)) {
        o.step = Step::BadCode;
        o.detail = settings.attendanceCode;
        return o;
    }
    const std::string name = AttendanceFileName(settings.attendanceCode);
    std::string folder = startFolder;
    // "/home/x//" becomes "/home/x"; the size test keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string path = folder + "/" + name;
    FileError error;
    const std::string target = ResolvePathForWriting(path);
    // The file holds the teachers' initial password: its owner alone reads it.
    if (target.empty() || !AtomicWriteFile(target, xml, 0600, error)) {
        o.step = Step::FileNotWritten;
        // An error without a code is reported as EIO, since the text for code 0 would not describe
        // a failure.
        o.detail = path + ": " + std::strerror(error.code ? error.code : EIO);
        return o;
    }
    {
        // The block ends the client's life before the import request is made.
        net::FtpClient ftp(settings.AttendanceFtp(), progress);
        // What an earlier export of this file, stopped between its steps,
        // left under working names (copies of the teachers' passwords among
        // them) is set right and deleted first; a refusal there is no
        // reason not to upload, a server that stopped answering is.
        // On a server that would not delete them, the upload takes one
        // over, so that no more pile up.
        std::vector<std::string> kept;
        (void)ftp.FinishUploads("html", name, nullptr, &kept);
        // The result of FinishUploads itself is ignored; only a halted connection prevents Put,
        // and its failure is then reported as an upload failure.
        o.net = ftp.Halted();
        if (o.net)
            o.net = ftp.Put("html/" + name, xml, kept.empty() ? std::string() : kept.front(), &o.keptCopies);
        o.failedUpload = !o.net;
        // Copies the server would not delete: the user hears of them when
        // the server begins to keep an old copy, and when they begin to
        // pile up (a server that will not let an upload take one over
        // either).
        if (o.net && (kept.size() > 1 || o.keptCopies.empty() || !ftp.WorkNamesOf("html/" + name, o.keptCopies)
                      || !net::TellKeptCopies(kept.size(), o.keptCopies.size())))
            o.keptCopies.clear();
    }
    if (!o.net) {
        // The server keeps the file it had; it is not asked to import.
        o.step = Step::Upload;
        return o;
    }
    std::string reply;
    // The reply is read into a local and handed over only on success, so a failed request leaves
    // o.reply empty.
    o.net = net::HttpPost(settings.Web(), AttendanceImportTarget(settings.attendanceCode, course, deleteOld), reply,
                          kAttendanceReplyLimit, progress);
    if (!o.net) {
        o.step = Step::Request;
        return o;
    }
    o.reply = std::move(reply);
    return o;
}

std::string AttendanceFailureText(Host& host, const AttendanceOutcome& o)
{
    using Step = AttendanceOutcome::Step;
    // Only the Upload and Request messages use this text; the other steps fail before any network
    // result exists and rely on detail.
    const std::string why = NetFailureText(host, o.net);
    // There is no default case, so a new Step needs its own message here, or it falls through to
    // the empty text at the end.
    switch (o.step) {
    case Step::None:
        return {};
    case Step::NotConfigured:
        return NotConfiguredText(host, o.detail);
    case Step::BadCode:
        return FormattedMessage(host, "SZCCodigo",
                                "El código del centro en ZentaControl (%s) solo puede tener letras, cifras, '-' y "
                                "'_'.",
                                o.detail.c_str());
    case Step::FileNotWritten:
        return FormattedMessage(host, "SZCArchivo", "No se ha podido escribir %s. No se ha enviado nada.",
                                Utf8ToCp1252(o.detail).c_str());
    case Step::Upload:
        return FormattedMessage(host, "SZCSubir",
                                "No se ha podido subir el archivo a ZentaControl: %s. No se ha pedido la "
                                "importación.",
                                why.c_str());
    case Step::Request:
        return FormattedMessage(host, "SZCImportar",
                                "El archivo se ha subido, pero no se ha podido pedir su importación: %s.",
                                why.c_str());
    }
    return {};
}

std::string AttendanceKeptCopiesText(Host& host, const AttendanceOutcome& o)
{
    if (o.keptCopies.empty())
        return {};
    std::string names;
    for (const std::string& copy : o.keptCopies)
        names += (names.empty() ? "" : ", ") + copy;
    // Must come before the count test: a failed upload can also leave a single copy, and the text
    // for one copy says it is replaced at each export, which describes a successful upload.
    if (o.failedUpload)
        return FormattedMessage(host, "SZCCopiasFallo",
                                "El servidor de ZentaControl no deja borrar lo que se ha subido del archivo "
                                "exportado, que contiene la contraseña inicial de los profesores: se queda en la "
                                "carpeta html %s. Pida a quien administre el servidor que lo borre.",
                                names.c_str());
    if (o.keptCopies.size() == 1)
        return FormattedMessage(host, "SZCCopiaAnterior",
                                "El servidor de ZentaControl no deja borrar la copia anterior del archivo "
                                "exportado, que contiene la contraseña inicial de los profesores: guarda %s en la "
                                "carpeta html, que se sustituye en cada exportación. Pida a quien administre el "
                                "servidor que la borre.",
                                names.c_str());
    return FormattedMessage(host, "SZCCopias",
                            "El servidor de ZentaControl no deja borrar ni sustituir las copias anteriores del "
                            "archivo exportado, que contienen la contraseña inicial de los profesores: cada "
                            "exportación dejará una más. Ahora guarda estas en la carpeta html: %s. Pida a quien "
                            "administre el servidor que las borre.",
                            names.c_str());
}

// The limit counts the bytes kept, not those read. Carriage returns are dropped, so "12\r\n" is
// shown as "12\n", and bytes from 0x80 up stay because the comparison is unsigned.
std::string AttendanceSummaryText(int teachers, std::string_view reply)
{
    std::string shown;
    for (const char ch : reply) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 || c == '\n' || c == '\t')
            shown += ch;
        if (shown.size() >= 2000)
            break;
    }
    return "Se han enviado " + std::to_string(teachers) + " profesores.\n" + "Se han modificado " + shown;
}

} // namespace zw
