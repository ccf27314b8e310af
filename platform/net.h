#pragma once

// The network transfers the exchange windows need, over libcurl: one HTTP
// POST whose parameters travel in the query string, an FTP client (passive
// mode) that uploads, downloads and deletes files over one connection, and
// an SMTP client that sends messages with attachments over one connection.
//
// - Every host, port, user name and password comes from the caller (the
//   settings); nothing is compiled in. Passwords never reach a URL, a
//   message or a log.
// - TLS: STARTTLS or AUTH TLS when the server offers it, or required, or
//   never (`Tls`); certificates are always verified, against the system's
//   authorities and, when given, a file of the caller's. FTP and SMTP never
//   send a user name and password over a link that did not become TLS: with
//   a login, "when offered" refuses a server that does not offer it, and
//   "never" refuses to log in (`PlainLogin`), both before the login is sent.
//   HTTP logs in over plain HTTP only when the caller chose it (no
//   `Required`); the settings window says that the password then travels
//   in clear.
// - FTP and SMTP go straight to their server: a proxy named by the
//   environment (ftp_proxy, all_proxy) is not used, since an HTTP proxy
//   would carry an FTP login outside TLS. A finished FTP or SMTP transfer
//   whose last reply is 400 or more is a failure, not a success.
// - Whatever a server sends is taken with a size cap.
// - A transfer ends when it stops getting anywhere, never because it takes
//   long: one that keeps moving at least kSlowestRate bytes a second goes
//   on, whatever its size, until it is done or its progress callback
//   cancels it. It fails when it moves less than kSlowestRate bytes a
//   second (as an average over the last five seconds) for `stallSeconds`
//   on end: a server that says nothing, and one that trickles a few bytes
//   now and then and would keep the connection open forever. A connection
//   must be made within `connectSeconds`, and each reply of a server to a
//   command must come within `stallSeconds`.
// - What an upload (an FTP file, a mail) has moved is what has left for the
//   server: bytes handed to the system that its socket still holds (not
//   sent, or sent and not yet acknowledged) do not count until they left.
//   On a slow link that queue may hold a minute's worth (the system lets a
//   socket's buffer grow to some megabytes), so once the last byte has been
//   handed over, the upload waits for the queue to drain before it ends its
//   data (closes the FTP data connection, ends the message) and gives the
//   server `stallSeconds` for its reply. The drain is judged as the rest of
//   the transfer: it fails when less than kSlowestRate bytes a second leave
//   for `stallSeconds` on end (a server that stopped reading), and the
//   progress callback is told, every fifth of a second, how far the bytes
//   went, and may cancel it. No limit is put on the socket's buffer: a
//   fast link keeps its full speed.
// - A file downloaded is written to a temporary file and renamed over the
//   target only when it arrived whole; an upload goes to a working name
//   on the server and is renamed to its own name only when it arrived whole,
//   so that a broken transfer leaves the server's old file as it was. A
//   server that will not rename over a file has the old one moved aside
//   (to a second working name), and deleted only once the new one took its
//   name (put back otherwise). The working names are new for every upload
//   and of a form no user picks (UploadWorkName), so that they never meet
//   a user's file or what an earlier upload could not delete; what an
//   upload stopped between its steps left is set right by FinishUploads.
//   A working name that a server would not let an earlier upload delete
//   is taken over by the next upload of that file (`reuse`), so that a
//   server that deletes nothing keeps one old copy of a file, not one for
//   every upload.
// - One wait per operation: once a command of an FtpClient did not get
//   through because the server could not be reached or stopped answering
//   (or the caller cancelled), every later command of the client fails at
//   once with that same result, until the caller begins another operation
//   (Resume). A server that stops answering costs one stall limit, not
//   one for every command still to come.
//
// No Qt here; the user interface passes `Progress` to keep its window
// painted during a transfer, to show how far it went and to cancel it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw::net {

enum class Tls {
    Off,         // never
    IfOffered,   // STARTTLS (SMTP) or AUTH TLS (FTP) when the server offers it; required with a login
    Required,    // refuse a server that does not offer it; HTTPS for HTTP
};

struct Endpoint {
    std::string host;      // a name, an IPv4 address or a bracketed IPv6 address
    int port = 0;          // 1..65535
    std::string user;      // empty: no login (HTTP, SMTP) or anonymous (FTP)
    std::string password;
    Tls tls = Tls::Off;
    std::string caFile;    // trusted certificates besides the system's; empty: the system's only
    int connectSeconds = 15;
    // A transfer slower than kSlowestRate for this long fails, and a reply
    // to a command that takes this long.
    int stallSeconds = 30;
};

// The slowest a transfer may move for `stallSeconds` on end: a link this
// slow still brings a megabyte in under twenty minutes, while a
// server that only keeps the connection alive sends far less.
inline constexpr int kSlowestRate = 1024;   // bytes a second

// What went wrong, for the message the user sees.
enum class Failure {
    None,
    BadRequest,   // refused before anything was sent: a host, name or address that may not be used
    Connect,      // no connection (name not found, refused, timed out)
    Login,        // user name or password refused
    Tls,          // TLS required and not offered, or a certificate that cannot be trusted
    PlainLogin,   // a login that would have gone over a plain link: not sent
    Server,       // the server answered with an error (`status`)
    Redirect,     // an HTTP reply that sends elsewhere (3xx): `detail` says where
    Transfer,     // the connection broke, or the transfer stalled or crawled
    TooLarge,     // the server sent more than the caller accepts
    LocalFile,    // the downloaded file could not be written
    Cancelled,    // the caller's progress callback asked to stop
};

// What a failure came from, where the words the user reads need more than
// its kind.
enum class Cause {
    Unknown,
    HostNotFound,    // Connect: no server of that name
    Refused,         // Connect: the server refused the connection
    NoAnswer,        // Connect, Transfer: the server did not answer within the time limits
    TooSlow,         // Transfer: once data had moved, the transfer stopped or crawled
                     // (slower than kSlowestRate) for stallSeconds
    TlsNotOffered,   // Tls: the server does not offer TLS
    Certificate,     // Tls: the server's certificate cannot be trusted
    BadHost,         // BadRequest: the name of the server
    BadPort,         // BadRequest: the port
    BadSender,       // BadRequest: the sender's address
    BadRecipient,    // BadRequest: the recipient's address
    BadHeader,       // BadRequest: a subject or an attachment's name
    BadPath,         // BadRequest: a file name on the server
};

struct Result {
    Failure failure = Failure::None;
    long status = 0;          // the HTTP status or the last FTP or SMTP reply code, 0 when none
    std::string detail;       // the library's own words, for the message (never holds a password)
    Cause cause = Cause::Unknown;

    bool ok() const { return failure == Failure::None; }
    explicit operator bool() const { return ok(); }
    static Result Refused(std::string detail, Cause cause = Cause::Unknown)
    {
        return {Failure::BadRequest, 0, std::move(detail), cause};
    }
};

// How far a transfer went: bytes received and bytes sent that have left
// (never fewer than the last time), and the bytes expected (0 when the
// server has not said).
struct Transferred {
    int64_t done = 0;
    int64_t total = 0;
};

// Called now and then during a transfer, at least about once a second even
// while nothing moves; returning false cancels it (Failure::Cancelled).
using Progress = std::function<bool(const Transferred&)>;

// ---- Checks ----------------------------------------------------------------------

// Percent-encoding of a query value: every byte but the letters, digits and
// "-._~".
std::string UrlEncode(std::string_view value);

// True when `host` may stand as the server of a URL: letters, digits, '.'
// and '-' (a name or an IPv4 address), or an IPv6 address in brackets.
bool ValidHost(std::string_view host);

// True when `path` names a file below the login folder of an FTP server:
// components of '/' that are neither empty, "." nor "..", with no control
// character (CR and LF would start another command) and no backslash.
bool ValidRemotePath(std::string_view path);

// True when `address` may go into an envelope and a header: non-empty, at
// most 254 bytes, one '@' with text on both sides, and no blank, control
// character or any of <>()[],;:\" (which would change what the header or
// the SMTP command says).
bool SafeMailAddress(std::string_view address);

// True when `text` holds no CR, LF or NUL (a header value that cannot start
// another header).
bool SafeHeaderText(std::string_view text);

// ---- HTTP ------------------------------------------------------------------------

// POSTs to `target` (a path with its query string, built with UrlEncode) on
// `server`, with the header "Content-Type:
// application/x-www-form-urlencoded" and an empty body. The user name and
// password (when set) are given only when the server asks for them. HTTPS
// when server.tls is Required. The reply body goes to `reply`; a reply
// longer than `maxReply` bytes fails (TooLarge). Only a 2xx status is a
// success: a redirect is not followed and fails (Redirect, `detail` naming
// where it pointed), 401 fails as Login and any other status as Server.
Result HttpPost(const Endpoint& server, std::string_view target, std::string& reply, size_t maxReply,
                const Progress& progress = {});

// ---- FTP -------------------------------------------------------------------------

// True when `r` ends an operation of an FtpClient (see Halted): the
// server could not be reached (or refused the login, or the secure link),
// stopped answering, crawled, or the caller cancelled.
bool HaltsOperation(const Result& r);

// Whether an upload that went through tells the user of the working names
// of its file that the server keeps for good (`now` of them, `before`
// the upload found and could not delete): when the server begins to keep
// an old copy (none before), and when the copies begin to pile up (one
// before, more now); never again while their number stays.
bool TellKeptCopies(size_t before, size_t now);

// The working names of an upload of the file `target` (a bare name):
// "<target>~zentawin-<16 hex digits>.part" for the new file as it arrives
// and "<target>~zentawin-<16 hex digits>.anterior" for the old one moved
// aside, the digits new for every upload: the time of the upload, then
// random ones, so that a later upload's digits are greater (always within
// one program, across computers as far as their clocks agree).
struct UploadWork {
    std::string target;   // the file the upload was for
    std::string upload;   // the upload's 16 digits
    bool aside = false;   // the old file moved aside (else the new one arriving)
};
// What the working name `name` (a bare name) stands for; nothing for any
// other name.
std::optional<UploadWork> UploadWorkName(std::string_view name);

// An FTP client in passive mode. The connection is opened and the user
// logged in by the first command, and kept for the next ones; the
// destructor sends QUIT.
class FtpClient {
public:
    explicit FtpClient(Endpoint server, Progress progress = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Uploads `bytes` as `remotePath` (relative to the login folder; its
    // folders must exist): sent under a working name and renamed when
    // whole. `reuse` (a bare name in the same folder, or empty): a working
    // name of this file that an earlier upload left and the server would
    // not delete (FinishUploads' `kept`); the upload takes it over as its
    // own working name and writes over it, or, when the server will not
    // let it, gives it back its name and uses a name of its own. A new
    // file left by an upload (its `.part`) that the server will not let
    // it rename takes the new one in its place, written over. `left`
    // (when given) gets the working names the upload had to leave on the
    // server for good: after a success the old file it moved aside and
    // the server would not let it delete; after a failure what it sent,
    // where the server would neither give it the file's name nor let it
    // be deleted. What the next FinishUploads sets right is not among
    // them.
    Result Put(std::string_view remotePath, std::string_view bytes, std::string_view reuse = {},
               std::vector<std::string>* left = nullptr);
    // Downloads `remotePath` into `localPath` (replaced only when the file
    // arrived whole); more than `maxBytes` bytes fails (TooLarge).
    Result Get(std::string_view remotePath, const std::string& localPath, size_t maxBytes);
    // Deletes `remotePath` on the server.
    Result Delete(std::string_view remotePath);
    // The names in `folder` ("" the login folder), without their folder.
    Result Names(std::string_view folder, std::vector<std::string>& names);
    // Renames `from` to `to` (both relative to the login folder).
    Result Rename(std::string_view from, std::string_view to);

    // Sets right what uploads into `folder` ("" the login folder) that were
    // stopped between their steps left. A file that is missing while an
    // upload of it moved it aside and still has its new file takes that
    // new file (moved aside only once the new one had arrived whole; of
    // several such uploads, the latest's); the working names of a file so
    // set right are deleted then. An old file moved aside whose upload's
    // new file is gone while the file is missing was left beside a file
    // that has since been taken (opened, deleted): it is older than what
    // was taken, never comes back, and is deleted. A new file alone may
    // be an upload still running and stays. `tidy` (a bare name, or
    // empty) also has every working name of that file deleted, which only
    // the next upload of it should ask for (an upload may be running from
    // elsewhere). Nothing but working names is touched. `restored` gets
    // the files that took a name back; `kept` the working names of `tidy`
    // that the server would not delete.
    Result FinishUploads(std::string_view folder, std::string_view tidy = {},
                         std::vector<std::string>* restored = nullptr, std::vector<std::string>* kept = nullptr);
    // Deletes every working name of uploads of `remotePath`, as whoever
    // takes the file away does: the old copies moved aside are older than
    // what was taken, and the new files of uploads stopped before they
    // took the name would otherwise bring the file back (FinishUploads).
    // New files go first; one the server will not delete is renamed to an
    // old copy's working name, which nothing ever brings back. `kept`
    // gets the working names of the file the server holds afterwards
    // (none when it deleted everything, or there were none: then nothing
    // is listed again). On a failure `kept` gets those that may be there
    // still as far as this client knows: none when the failure came before
    // any was found (whether there are some is not known then). Nothing but
    // working names of `remotePath` is touched.
    Result DeleteWorkNames(std::string_view remotePath, std::vector<std::string>& kept);
    // The working names of uploads of `remotePath` that the server holds
    // (bare names, in name order, so the earliest upload's first).
    Result WorkNamesOf(std::string_view remotePath, std::vector<std::string>& names);

    // The failure that ended the current operation: a server that could
    // not be reached or stopped answering, or a cancel (every command
    // since then failed with it at once); success while there is none.
    const Result& Halted() const;
    // Begins another operation: the commands go to the server again.
    void Resume();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- SMTP ------------------------------------------------------------------------

struct MailAttachment {
    std::string fileName;      // as the recipient sees it (UTF-8)
    std::string contentType;   // "application/pdf"
    std::string bytes;
};

struct MailMessage {
    std::string from;          // the envelope sender and the From header
    std::string to;            // the one recipient and the To header
    std::string subject;       // UTF-8
    std::string body;          // UTF-8; lines end in "\n" or "\r\n"
    std::vector<MailAttachment> attachments;
};

// An SMTP client: the first message opens the connection (STARTTLS as
// `tls` says, then the login when a user name is set and the server offers
// a way to log in) and the next ones go over the same connection. The
// destructor sends QUIT.
class SmtpClient {
public:
    explicit SmtpClient(Endpoint server, Progress progress = {});
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // Sends one message. Addresses that SafeMailAddress refuses and a
    // subject or file name with CR or LF are refused before anything is
    // sent (BadRequest).
    Result Send(const MailMessage& message);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The text of a message as it goes into the MIME body of a mail: the
// subject as an RFC 2047 encoded word when it is not plain ASCII.
std::string EncodedHeaderText(std::string_view utf8);

} // namespace zw::net
