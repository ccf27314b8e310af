#pragma once

// E-mail of timetables: each marked teacher gets the PDF of his or her
// weekly timetable and of every group he or she tutors; the school's
// administration gets the PDFs of all teachers and of all groups. One SMTP
// connection carries the messages of a send.
//
// The PDFs are rendered by the weekly report (through `TimetablePdfs`,
// which the window provides) into a fresh private folder for each send,
// under names made safe from the abbreviations; each is checked before it
// is attached, so that no stale or broken file goes out. A message the
// server refuses is reported and the next one goes on; a connection, login
// TLS failure, a server that does not answer in time, or a login that
// would go over a link without TLS, ends the send after one wait: the
// teachers after it are not tried. A send can be stopped between teachers
// and during a wait for the server. The report says who was sent mail, who
// was not and why, and who was not tried. The undetermined teacher ("*")
// is nobody to mail and is not counted.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/teacher_marks.h"
#include "model/host.h"
#include "platform/folder_lock.h"
#include "platform/net.h"

namespace zw {

class Host;

// The ASCII letters a-z and A-Z.
bool IsLetter(char c);
// True when the text starts with an ASCII letter, holds an "@" and a ".",
// its last "@" stands before its last ".", and that "." is not the last
// character. Nothing else is tested.
bool IsValidEmailAddress(std::string_view text);

// A file name stem for an abbreviation: letters, digits, '-' and '_' kept,
// every other byte '_'; "_" for an empty one.
std::string PdfFileStem(std::string_view abbreviation);

// The e-mail bodies as the settings keep them: 20 lines of 80 bytes (each
// at most 79 characters and its NUL). A longer line is wrapped at its last
// blank (or cut); lines past the twentieth are dropped.
inline constexpr int kEmailBodyLines = 20;
inline constexpr int kEmailBodyLineSize = 80;
void StoreEmailBody(std::string_view text, char (&body)[kEmailBodyLines * kEmailBodyLineSize]);
// The stored body as the memo shows it: the lines joined by "\n", the
// empty lines at its end dropped.
std::string EmailBodyText(const char (&body)[kEmailBodyLines * kEmailBodyLineSize]);

// The weekly timetables as PDF files.
class TimetablePdfs {
public:
    virtual ~TimetablePdfs() = default;
    // The timetables of `kind` (1 teachers, 2 groups) that `list` names
    // (",A," one; "" all) written to `path`; false when not written.
    virtual bool Render(int kind, std::string_view list, const std::string& path) = 0;
};

// A private folder for the PDFs of one send ("zentawin-correo-" and six
// letters or digits in `base`, the system's temporary folder when empty),
// locked while the object lives and removed with it. Making one removes
// the folders of this naming that a send stopped short left there: the
// user's own, held by no one and untouched for an hour.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& base = {});
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    FolderLock lock_;
};

struct TutoredGroup {
    std::string ABREV, TUTOR;   // Windows-1252
};

// What a message says (Windows-1252, as the dialog and the settings keep
// it).
struct MailTexts {
    std::string from;
    std::string subject;
    std::string body;
};

struct MailOutcome {
    std::string abbreviation, name, address;   // Windows-1252
    bool sent = false;
    bool tried = true;                         // false: the send had ended before it
    std::string why;                           // Windows-1252, when not sent
};

struct MailReport {
    std::vector<MailOutcome> outcomes;
    int Sent() const;
    int NotSent() const;
    int NotTried() const;
};

// The row of the undetermined teacher ("*"), who has no timetable of his
// or her own and no one to mail.
bool IsUndeterminedTeacher(const TeacherRow& t);

// Called before each teacher of a send with that teacher, his or her
// number among those the send takes (from 1) and their count; false stops
// the send there (that teacher and the rest are not tried).
using MailProgress = std::function<bool(const TeacherRow& teacher, int number, int count)>;

// Why a send cannot start (Windows-1252): no SMTP server, a sender or an
// administration address that is not valid; empty when it can.
std::string MailSetupProblem(Host& host, std::string_view smtpHost, std::string_view from);
std::string AdministrationAddressProblem(Host& host, std::string_view address);

// The teachers a send to the marked ones takes: the marked rows of
// `teachers` but the undetermined teacher's.
int TeachersToMail(const std::vector<TeacherRow>& teachers, const TeacherMarks& marks);

// The marked teachers of `teachers` (rows in order, the undetermined
// teacher's left out), each with the PDF of his or her timetable and of
// every group whose TUTOR is his or her abbreviation.
MailReport SendTeacherTimetables(Host& host, const std::vector<TeacherRow>& teachers, const TeacherMarks& marks,
                                 const std::vector<TutoredGroup>& groups, const MailTexts& texts, TimetablePdfs& pdfs,
                                 net::SmtpClient& smtp, const std::string& folder,
                                 const MailProgress& progress = {});

// One message to `address` with Prof.pdf (all teachers) and Grup.pdf (all
// groups).
MailReport SendAdministrationTimetables(Host& host, const std::string& address, const MailTexts& texts,
                                        TimetablePdfs& pdfs, net::SmtpClient& smtp, const std::string& folder);

// The account of a send: "Mensajes enviados: N. Sin enviar: M." (and how
// many of those were not tried) and, in `details`, one line per person.
std::string MailReportSummary(Host& host, const MailReport& report);
std::string MailReportDetails(Host& host, const MailReport& report);
// How the account is shown: as a notice when every message went, as a
// warning when some did not, as an error when none did (a send that sent
// nothing failed, whatever stopped it). A notice goes under "Información",
// the others under "Atención" (`MailReportCaption`, Windows-1252).
MessageIcon MailReportIcon(const MailReport& report);
std::string MailReportCaption(Host& host, const MailReport& report);

} // namespace zw
