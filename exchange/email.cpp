/*
 * Sends timetables as PDF attachments and keeps an account of what happened to each message. For a
 * teacher send, each marked row is checked, its PDFs are rendered into the given folder, read back
 * into memory and handed to the SMTP client as one message. Each outcome goes into a MailReport,
 * from which the functions at the end derive the counts, the text, the icon and the caption. A
 * failure that would hit every later message ends the send, and its text becomes part of the
 * reason given for the teachers after it. Texts stay in Windows-1252 here and become UTF-8 when a
 * message is built.
 */
#include "exchange/email.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "exchange/network_settings.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace zw {

namespace {

namespace fs = std::filesystem;

constexpr size_t kPdfLimit = 64u << 20;

// True when the file is a whole PDF: its header at the start and its end
// marker near the end.
bool WholePdf(const std::string& bytes)
{
    if (bytes.size() < 16 || bytes.compare(0, 5, "%PDF-") != 0)
        return false;
    // Only the last 1024 bytes are searched for the end marker: a file of 5000 bytes is searched
    // from offset 3976. A shorter file is searched from 0, since the unsigned subtraction would
    // wrap round.
    const size_t tail = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
    return bytes.find("%%EOF", tail) != std::string::npos;
}

// Renders one PDF into `path` (a stale file there removed first) and reads
// it back; empty when it was not written whole.
std::optional<std::string> RenderPdf(TimetablePdfs& pdfs, int kind, const std::string& list, const std::string& path)
{
    std::error_code ec;
    // Removing the old file first keeps a Render that reports success without writing from passing
    // off an earlier PDF as the new one. A file that is not there is no error, so the result is
    // not looked at.
    fs::remove(path, ec);
    if (!pdfs.Render(kind, list, path))
        return std::nullopt;
    std::optional<std::string> bytes = ReadRegularFile(path, kPdfLimit);
    if (!bytes || !WholePdf(*bytes))
        return std::nullopt;
    return bytes;
}

// A failure after which no further message can go out: the server, the
// login or the secure connection, the same for every message, a server
// that does not answer in time or takes a message slower than the slowest
// link (each message would wait as long again), or a server that says it
// is closing (421: not available, try later).
bool EndsTheSend(const net::Result& r)
{
    // Any other refusal by the server returns false, so the teacher loop goes on with the next
    // message. Status 421 counts only together with a Server failure.
    return r.failure == net::Failure::Connect || r.failure == net::Failure::Login
           || r.failure == net::Failure::Tls || r.failure == net::Failure::PlainLogin
           || r.failure == net::Failure::Cancelled || r.cause == net::Cause::NoAnswer
           || r.cause == net::Cause::TooSlow || (r.failure == net::Failure::Server && r.status == 421);
}

net::MailMessage Message(const MailTexts& texts, const std::string& to)
{
    // The one place where the texts change code page. Attachment names need no conversion, because
    // PdfFileStem leaves only ASCII in them.
    net::MailMessage m;
    m.from = Cp1252ToUtf8(texts.from);
    m.to = Cp1252ToUtf8(to);
    m.subject = Cp1252ToUtf8(texts.subject);
    m.body = Cp1252ToUtf8(texts.body);
    return m;
}

// A send stopped by the user, and what the teachers after it read.
std::string StoppedText(Host& host)
{
    return MessageText(host, "SEmailCancelado", "envío cancelado");
}

std::string NotTriedText(Host& host, const std::string& why)
{
    return FormattedMessage(host, "SEmailNoIntentado", "no se ha intentado: %s", why.c_str());
}

// Why a message did not go: a send stopped in a wait for the server says
// so as a stop between teachers does.
std::string SendFailureText(Host& host, const net::Result& r)
{
    return r.failure == net::Failure::Cancelled ? StoppedText(host) : NetFailureText(host, r);
}

std::string NoTimetable(Host& host, const std::string& abbreviation)
{
    return FormattedMessage(host, "SEmailSinPDF", "no se ha podido generar el horario de %s",
                            abbreviation.c_str());
}

} // namespace

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsValidEmailAddress(std::string_view text)
{
    if (text.empty() || !IsLetter(text.front()))
        return false;
    const size_t at = text.rfind('@');
    const size_t dot = text.rfind('.');
    if (at == std::string_view::npos || dot == std::string_view::npos)
        return false;
    return at < dot && dot + 1 < text.size();
}

std::string PdfFileStem(std::string_view abbreviation)
{
    std::string stem;
    for (const char c : abbreviation) {
        // Neither "/" nor "." survives, so a stem cannot lead out of the folder it is joined to.
        // Different abbreviations can give the same stem ("A.1" and "A 1" both give "A_1"); the
        // senders cope with the shared path because RenderPdf reads each file into memory before
        // the next one is rendered.
        const bool keep = IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += keep ? c : '_';
    }
    return stem.empty() ? std::string("_") : stem;
}

void StoreEmailBody(std::string_view text, char (&body)[kEmailBodyLines * kEmailBodyLineSize])
{
    // Clearing the whole array ends each slot with a NUL, since the copy below writes at most 79
    // of its 80 bytes. Slots past the last line stay empty.
    std::memset(body, 0, sizeof body);
    std::vector<std::string> lines;
    size_t i = 0;
    // The test is <= so that empty text, or text that ends in a newline, still yields a last empty
    // line. When no newline is left, end becomes the text's size and the loop stops after that
    // line.
    while (i <= text.size() && lines.size() < static_cast<size_t>(kEmailBodyLines)) {
        const size_t end = std::min(text.find('\n', i), text.size());
        std::string line(text.substr(i, end - i));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line longer than a slot goes on in the next, broken at a blank.
        const size_t room = kEmailBodyLineSize - 1;
        // The search for a blank includes index 79, so a word of exactly 79 characters followed by
        // a blank stays whole. A line of 100 characters with its last such blank at 70 gives a
        // slot of 70, drops the blank and leaves 29. With no blank, or only one at the very start,
        // it is cut at 79, which avoids storing an empty slot.
        while (line.size() > room && lines.size() < static_cast<size_t>(kEmailBodyLines)) {
            size_t cut = line.rfind(' ', room);
            if (cut == std::string::npos || cut == 0)
                cut = room;
            lines.push_back(line.substr(0, cut));
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        if (lines.size() < static_cast<size_t>(kEmailBodyLines))
            lines.push_back(std::move(line));
        if (end == text.size())
            break;
        i = end + 1;
    }
    for (size_t l = 0; l < lines.size(); ++l)
        std::memcpy(body + l * kEmailBodyLineSize, lines[l].data(), std::min<size_t>(lines[l].size(), kEmailBodyLineSize - 1));
}

std::string EmailBodyText(const char (&body)[kEmailBodyLines * kEmailBodyLineSize])
{
    std::vector<std::string> lines;
    for (int l = 0; l < kEmailBodyLines; ++l) {
        const char* line = body + l * kEmailBodyLineSize;
        // The length is bounded by the slot, so a slot filled without a NUL does not run on into
        // the next one.
        lines.emplace_back(line, strnlen(line, kEmailBodyLineSize));
    }
    // Unused slots and blank lines at the end look the same once stored, so both go. Blank lines
    // between others are kept.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string text;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0)
            text += '\n';
        text += lines[l];
    }
    return text;
}

ScratchFolder::ScratchFolder(const std::string& base)
{
    constexpr std::string_view kMark = "zentawin-correo-";
    std::error_code ec;
    fs::path folder = base.empty() ? fs::temp_directory_path(ec) : fs::path(base);
    if (ec || folder.empty())
        folder = "/tmp";
    // What a send stopped short (the program ended in the middle) left.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The name is tested before the file system is asked. lstat does not follow links, so a
        // symbolic link with a fitting name is not taken for a folder.
        const std::string name = it->path().filename().string();
        struct stat st {};
        if (name.size() != kMark.size() + 6 || !name.starts_with(kMark)
            || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Age and removal have error codes of their own: ec steers the loop, and one folder that
        // cannot be read or removed must not end the scan. A folder whose age is unknown is left
        // alone.
        std::error_code timeError;
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(it->path(), timeError);
        FolderLock held;
        if (timeError || age < std::chrono::hours(1) || !LeftStagingFolder(it->path().string(), held))
            continue;
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
    std::string pattern = (folder / (std::string(kMark) + "XXXXXX")).string();
    // mkdtemp fills in the six X's in place and creates the folder for its owner alone. If it
    // fails, path_ stays empty, which tells the caller and makes the destructor do nothing.
    if (!::mkdtemp(pattern.data()))
        return;
    path_ = pattern;
    (void)lock_.Lock(path_, false);
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    std::error_code ec;
    // The folder goes before the lock is released. The overload with an error code keeps a failed
    // removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
    lock_.Unlock();
}

int MailReport::Sent() const
{
    int n = 0;
    for (const MailOutcome& o : outcomes)
        n += o.sent ? 1 : 0;
    return n;
}

int MailReport::NotSent() const
{
    // Includes the teachers not tried: of five outcomes with three sent and one not tried, this
    // gives 2 and NotTried gives 1 of those 2.
    return static_cast<int>(outcomes.size()) - Sent();
}

int MailReport::NotTried() const
{
    int n = 0;
    for (const MailOutcome& o : outcomes)
        n += o.tried ? 0 : 1;
    return n;
}

bool IsUndeterminedTeacher(const TeacherRow& t)
{
    return t.ABREV == "*";
}

int TeachersToMail(const std::vector<TeacherRow>& teachers, const TeacherMarks& marks)
{
    int n = 0;
    // The same condition picks the rows in SendTeacherTimetables; the two must change together, or
    // the progress numbers no longer match the count.
    for (const TeacherRow& t : teachers)
        n += marks.Marked(t.recno) && !IsUndeterminedTeacher(t) ? 1 : 0;
    return n;
}

std::string MailSetupProblem(Host& host, std::string_view smtpHost, std::string_view from)
{
    if (smtpHost.empty())
        return MessageText(host, "SEmailSinSMTP", "Falta el servidor SMTP en la pestaña Configuración.");
    if (!IsValidEmailAddress(from) || !net::SafeMailAddress(Cp1252ToUtf8(from)))
        return MessageText(host, "SEmailRemitente", "La dirección del remitente no es válida.");
    return {};
}

std::string AdministrationAddressProblem(Host& host, std::string_view address)
{
    if (!IsValidEmailAddress(address) || !net::SafeMailAddress(Cp1252ToUtf8(address)))
        return MessageText(host, "SEmailDestinatario", "La dirección del destinatario no es válida.");
    return {};
}

MailReport SendTeacherTimetables(Host& host, const std::vector<TeacherRow>& teachers, const TeacherMarks& marks,
                                 const std::vector<TutoredGroup>& groups, const MailTexts& texts, TimetablePdfs& pdfs,
                                 net::SmtpClient& smtp, const std::string& folder, const MailProgress& progress)
{
    MailReport report;
    const int count = TeachersToMail(teachers, marks);
    // Once set, it stays set: the remaining marked teachers get no progress call, no rendering and
    // no message, but still an outcome. If the second of three fails at login, the second counts
    // as tried and the third does not.
    std::string ended;   // why nothing more can be sent
    for (const TeacherRow& t : teachers) {
        if (!marks.Marked(t.recno) || IsUndeterminedTeacher(t))
            continue;
        MailOutcome o{t.ABREV, t.NOMBRE, t.EMAIL, false, true, {}};
        // Each teacher taken adds exactly one outcome, so the size plus one is this teacher's
        // number. The call comes before any work, so a stop here leaves this teacher untried as
        // well.
        if (ended.empty() && progress && !progress(t, static_cast<int>(report.outcomes.size()) + 1, count))
            ended = StoppedText(host);
        if (!ended.empty()) {
            o.tried = false;
            o.why = NotTriedText(host, ended);
        } else if (!IsValidEmailAddress(t.EMAIL) || !net::SafeMailAddress(Cp1252ToUtf8(t.EMAIL))) {
            o.why = MessageText(host, "SEmailSinDireccion", "no tiene una dirección de correo válida");
        } else if (t.ABREV.empty() || t.ABREV.front() == '*') {
            // The undetermined teacher was skipped above by an exact match with "*"; this catches
            // an empty abbreviation and longer ones that begin with "*".
            o.why = MessageText(host, "SEmailSinHorarioPropio", "no tiene un horario propio");
        } else {
            net::MailMessage message = Message(texts, t.EMAIL);
            const std::string stem = PdfFileStem(t.ABREV);
            std::optional<std::string> pdf = RenderPdf(pdfs, 1, "," + t.ABREV + ",", folder + "/P-" + stem + ".pdf");
            if (!pdf)
                o.why = NoTimetable(host, t.ABREV);
            else
                message.attachments.push_back({stem + ".pdf", "application/pdf", std::move(*pdf)});
            for (const TutoredGroup& g : groups) {
                // A reason already set skips the remaining groups, and the message is sent only
                // without one. A teacher therefore gets all the PDFs or no mail.
                if (!o.why.empty() || g.TUTOR != t.ABREV || g.ABREV.empty())
                    continue;
                const std::string groupStem = PdfFileStem(g.ABREV);
                pdf = RenderPdf(pdfs, 2, "," + g.ABREV + ",", folder + "/G-" + groupStem + ".pdf");
                if (!pdf)
                    o.why = NoTimetable(host, g.ABREV);
                else
                    message.attachments.push_back({groupStem + ".pdf", "application/pdf", std::move(*pdf)});
            }
            if (o.why.empty()) {
                const net::Result r = smtp.Send(message);
                o.sent = r.ok();
                if (!r) {
                    o.why = SendFailureText(host, r);
                    if (EndsTheSend(r))
                        ended = o.why;
                }
            }
        }
        report.outcomes.push_back(std::move(o));
    }
    return report;
}

MailReport SendAdministrationTimetables(Host& host, const std::string& address, const MailTexts& texts,
                                        TimetablePdfs& pdfs, net::SmtpClient& smtp, const std::string& folder)
{
    MailReport report;
    MailOutcome o{{}, {}, address, false, true, {}};
    net::MailMessage message = Message(texts, address);
    // An empty list asks for all teachers, then for all groups. If either PDF fails, nothing is
    // sent, and the reason names "Prof" or "Grup".
    for (const auto& [kind, name] : {std::pair<int, std::string>{1, "Prof"}, {2, "Grup"}}) {
        std::optional<std::string> pdf = RenderPdf(pdfs, kind, "", folder + "/" + name + ".pdf");
        if (!pdf) {
            o.why = NoTimetable(host, name);
            break;
        }
        message.attachments.push_back({name + ".pdf", "application/pdf", std::move(*pdf)});
    }
    if (o.why.empty()) {
        const net::Result r = smtp.Send(message);
        o.sent = r.ok();
        if (!r)
            o.why = SendFailureText(host, r);
    }
    report.outcomes.push_back(std::move(o));
    return report;
}

std::string MailReportSummary(Host& host, const MailReport& report)
{
    std::string text = FormattedMessage(host, "SEmailResumen", "Mensajes enviados: %d. Sin enviar: %d.", report.Sent(),
                                        report.NotSent());
    if (report.NotTried() > 0)
        text += " " + FormattedMessage(host, "SEmailResumenSinIntentar", "De ellos, no se han intentado: %d.",
                                       report.NotTried());
    return text;
}

std::string MailReportDetails(Host& host, const MailReport& report)
{
    const std::string sent = MessageText(host, "SEmailEnviado", "enviado");
    std::string text;
    for (const MailOutcome& o : report.outcomes) {
        // The parts that are empty leave no stray blanks: a teacher's line reads "abbreviation
        // (name) <address>: result", the administration's only "<address>: result".
        std::string who = o.abbreviation;
        if (!o.name.empty())
            who += (who.empty() ? "" : " ") + std::string("(") + o.name + ")";
        if (!o.address.empty())
            who += (who.empty() ? "" : " ") + std::string("<") + o.address + ">";
        text += who + ": " + (o.sent ? sent : o.why) + "\n";
    }
    return text;
}

MessageIcon MailReportIcon(const MailReport& report)
{
    // This test comes first so that a report without outcomes, where Sent is 0 too, counts as a
    // notice and not as an error.
    if (report.NotSent() == 0)
        return MessageIcon::Information;
    return report.Sent() == 0 ? MessageIcon::Error : MessageIcon::Warning;
}

std::string MailReportCaption(Host& host, const MailReport& report)
{
    return MailReportIcon(report) == MessageIcon::Information ? CaptionInformacion(host) : CaptionAtencion(host);
}

} // namespace zw
