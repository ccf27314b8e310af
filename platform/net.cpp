#include "platform/net.h"

#include <curl/curl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <random>

#include "platform/files.h"

namespace zw::net {

namespace {

// ---- libcurl's handles ---------------------------------------------------------------

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(Slist& list, const std::string& text)
{
    curl_slist* grown = curl_slist_append(list.get(), text.c_str());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

Easy NewEasy()
{
    GlobalInit();
    return Easy(curl_easy_init());
}

// The sockets libcurl has opened for the connections of one client and
// not closed yet (it tells of both through the callbacks TrackSockets
// sets). An object of these must outlive the connections: the client that
// owns the libcurl handle holds it.
struct OpenSockets {
    std::vector<curl_socket_t> fds;

    // The bytes written to these sockets that the server has not taken
    // yet: those still waiting to be sent and those sent and not yet
    // acknowledged.
    int64_t Queued() const
    {
        int64_t total = 0;
        for (const curl_socket_t fd : fds) {
            int queued = 0;
            if (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0)
                total += queued;
        }
        return total;
    }
};

int OnSocketOpened(void* user, curl_socket_t fd, curlsocktype purpose)
{
    // Only sockets that connect (passive FTP, SMTP): libcurl closes an
    // accepted one without telling.
    if (purpose == CURLSOCKTYPE_IPCXN)
        static_cast<OpenSockets*>(user)->fds.push_back(fd);
    return CURL_SOCKOPT_OK;
}

int OnSocketClose(void* user, curl_socket_t fd)
{
    auto& fds = static_cast<OpenSockets*>(user)->fds;
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
    return ::close(fd);
}

// libcurl tells `sockets` of every socket it opens for `c`'s connections
// and of its closing.
void TrackSockets(CURL* c, OpenSockets& sockets)
{
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &sockets);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, OnSocketClose);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &sockets);
}

// What one transfer collects besides the library's result.
struct Transfer {
    std::string received;
    size_t maxReceived = 0;
    bool tooLarge = false;
    std::string_view toSend;
    size_t sent = 0;
    const Progress* progress = nullptr;
    bool cancelled = false;
    bool tlsForLogin = false;   // TLS was asked for only because a login follows
    std::string lastReply;      // the last reply line of an FTP or SMTP server
    int64_t moved = 0;          // the most bytes the transfer had moved
    const OpenSockets* sockets = nullptr;   // the client's, for what an upload still holds; null: none
    int stallSeconds = 30;
    int64_t told = 0;           // the most bytes the progress callback was told of
    bool drainStalled = false;  // what an upload still held stopped leaving, or crawled
    char error[CURL_ERROR_SIZE] = {};
};

// FTP and SMTP servers' reply lines come to the header callback: the last
// one is kept (bounded), for the message of a refusal in the server's own
// words.
size_t OnReplyLine(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, std::min<size_t>(n, 512));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.size() >= 3 && line[0] >= '1' && line[0] <= '5')
        t->lastReply.assign(line);
    return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->received.size() + n > t->maxReceived) {
        t->tooLarge = true;
        return 0;   // stops the transfer
    }
    t->received.append(data, n);
    return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = std::min(size * count, t->toSend.size() - t->sent);
    std::copy_n(t->toSend.data() + t->sent, n, buffer);
    t->sent += n;
    return n;
}

// Tells the progress callback that `done` bytes of `total` have moved (never
// fewer than it was told before); false when it cancels.
bool Tell(Transfer& t, int64_t done, int64_t total)
{
    t.told = std::max(t.told, done);
    if (t.progress && *t.progress && !(*t.progress)(Transferred{t.told, total})) {
        t.cancelled = true;
        return false;
    }
    return true;
}

// Waits, once libcurl has handed over the last byte of an upload, until
// what the system still holds of it has left (`handed` bytes handed over of
// `total`). libcurl would end the data right away (close the FTP data
// connection, end the message) and give the server stallSeconds for its
// reply, while on a slow link the bytes still queued may take longer than
// that to leave. The wait is judged as the transfer is: it fails when less
// than kSlowestRate bytes a second leave for stallSeconds on end (a server
// that stopped reading), and the progress callback is told how far the
// bytes went, and may cancel, every fifth of a second. False when it failed
// or was cancelled.
bool AwaitQueued(Transfer& t, int64_t handed, int64_t total)
{
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point at;
        int64_t queued;
    };
    const auto window = std::chrono::seconds(t.stallSeconds);
    // The samples of the last stallSeconds, and the newest one before them.
    std::deque<Sample> samples;
    for (;;) {
        const int64_t queued = t.sockets->Queued();
        if (!Tell(t, handed - queued, total))
            return false;
        if (queued == 0)
            return true;
        const Clock::time_point now = Clock::now();
        samples.push_back({now, queued});
        while (samples.size() > 1 && samples[1].at <= now - window)
            samples.pop_front();
        if (samples.front().at <= now - window
            && samples.front().queued - queued < static_cast<int64_t>(kSlowestRate) * t.stallSeconds) {
            t.drainStalled = true;
            return false;
        }
        ::poll(nullptr, 0, 200);
    }
}

int OnProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto* t = static_cast<Transfer*>(user);
    const auto handed = static_cast<int64_t>(downNow + upNow);
    const auto total = static_cast<int64_t>(downTotal + upTotal);
    t->moved = std::max(t->moved, handed);
    // What moved is what has left: bytes the system still holds to send
    // are not counted yet.
    const int64_t queued = t->sockets ? t->sockets->Queued() : 0;
    if (!Tell(*t, handed - queued, total))
        return 1;
    // Every byte of an upload handed over: its data ends once they left.
    if (t->sockets && upTotal > 0 && upNow >= upTotal && queued > 0 && !AwaitQueued(*t, handed, total))
        return 1;
    return 0;
}

// The options every transfer shares: time limits, TLS, the error text and
// the progress callback.
void CommonOptions(CURL* c, const Endpoint& e, Transfer& t, const char* protocols)
{
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::max(1, e.connectSeconds)));
    // A transfer that crawls ends as one that stalls does; one that keeps
    // moving has no time limit (CURLOPT_TIMEOUT stays 0).
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(kSlowestRate));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, e.stallSeconds)));
    t.stallSeconds = std::max(1, e.stallSeconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, e.stallSeconds)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!e.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, e.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    t.tlsForLogin = e.tls == Tls::IfOffered && !e.user.empty();
    if (!e.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, e.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, e.password.c_str());
    }
}

// What libcurl is asked for on FTP and SMTP. A login makes "when offered"
// a must: a server that does not offer TLS is refused before the user name
// and password are sent.
long UseSsl(const Endpoint& e)
{
    switch (e.tls) {
    case Tls::Off: return CURLUSESSL_NONE;
    case Tls::IfOffered: return e.user.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL;
    case Tls::Required: return CURLUSESSL_ALL;
    }
    return CURLUSESSL_NONE;
}

// FTP and SMTP go straight to their server, whatever proxy the environment
// names (ftp_proxy, all_proxy and their capitals): an HTTP proxy would be
// handed the FTP transfer as an HTTP request carrying the user name and
// password in clear, whatever TLS was asked for.
void NoProxy(CURL* c)
{
    curl_easy_setopt(c, CURLOPT_PROXY, "");
}

// A login that the settings would send over a plain link (TLS never) is
// refused before anything is sent.
Result RefusePlainLogin(const Endpoint& e)
{
    if (e.tls == Tls::Off && !e.user.empty())
        return {Failure::PlainLogin, 0, {}};
    return {};
}

Result Outcome(CURL* c, CURLcode code, const Transfer& t)
{
    Result r;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    if (code == CURLE_OK)
        return r;
    r.detail = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
    while (!r.detail.empty() && (r.detail.back() == '\n' || r.detail.back() == '\r'))
        r.detail.pop_back();
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        r.failure = Failure::BadRequest;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        r.failure = Failure::Connect;
        r.cause = Cause::HostNotFound;
        break;
    case CURLE_COULDNT_CONNECT: {
        r.failure = Failure::Connect;
        long osError = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            r.cause = Cause::Refused;
        break;
    }
    case CURLE_OPERATION_TIMEDOUT:
        // No connection within its limit; or a transfer that stalled or
        // crawled. A server that takes the connection and then says nothing
        // (no greeting, no reply to a command, no data) did not answer
        // either; once data had begun to move, the transfer stopped (a
        // server silent after the data too) or crawled.
        r.failure = connectTime == 0 ? Failure::Connect : Failure::Transfer;
        r.cause = r.failure == Failure::Transfer && t.moved > 0 ? Cause::TooSlow : Cause::NoAnswer;
        break;
    case CURLE_LOGIN_DENIED:
        r.failure = Failure::Login;
        break;
    case CURLE_USE_SSL_FAILED:
        r.failure = t.tlsForLogin ? Failure::PlainLogin : Failure::Tls;
        r.cause = Cause::TlsNotOffered;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        r.failure = Failure::Tls;
        r.cause = Cause::Certificate;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        r.failure = Failure::Tls;
        break;
    case CURLE_FILESIZE_EXCEEDED:
        r.failure = Failure::TooLarge;
        break;
    case CURLE_WRITE_ERROR:
        r.failure = t.tooLarge ? Failure::TooLarge : Failure::LocalFile;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        r.failure = t.cancelled ? Failure::Cancelled : Failure::Transfer;
        if (t.drainStalled) {
            r.cause = Cause::TooSlow;
            r.detail = "the last bytes of the upload left slower than " + std::to_string(kSlowestRate)
                       + " bytes a second for " + std::to_string(t.stallSeconds) + " seconds";
        }
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECURSIVE_API_CALL:
        r.failure = Failure::Server;
        break;
    default:
        // A send error after a refusal (a recipient the server does not
        // take) is the server's word; else the connection broke.
        r.failure = status >= 400 ? Failure::Server : Failure::Transfer;
        break;
    }
    if (t.tooLarge)
        r.failure = Failure::TooLarge;
    return r;
}

// A text from a server as a message may show it: control characters as
// blanks, at most `limit` bytes.
std::string PrintableText(std::string_view text, size_t limit)
{
    std::string out;
    for (const char ch : text.substr(0, limit))
        out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? ' ' : ch;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The outcome of an FTP or SMTP transfer: a finished transfer whose last
// reply is 400 or more (which no FTP or SMTP server ends a success with,
// and an HTTP proxy's refusal is) is no success.
Result ProtocolOutcome(CURL* c, CURLcode code, const Transfer& t)
{
    Result r = Outcome(c, code, t);
    if (r && r.status >= 400) {
        r.failure = Failure::Server;
        r.detail = "reply " + std::to_string(r.status);
    }
    // A refusal in the server's own words, where it gave some.
    if (r.failure == Failure::Server && r.status >= 400 && t.lastReply.starts_with(std::to_string(r.status)))
        r.detail = PrintableText(t.lastReply, 300);
    return r;
}

// The reply lines of the server go to OnReplyLine.
void KeepReplies(CURL* c, Transfer& t)
{
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnReplyLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
}

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool ValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

Result CheckEndpoint(const Endpoint& e)
{
    if (!ValidHost(e.host))
        return Result::Refused("host name \"" + e.host + "\"", Cause::BadHost);
    if (!ValidPort(e.port))
        return Result::Refused("port " + std::to_string(e.port), Cause::BadPort);
    return {};
}

std::string ServerPart(const Endpoint& e)
{
    return e.host + ":" + std::to_string(e.port);
}

// A remote path percent-encoded component by component, '/' kept.
std::string EncodedPath(std::string_view path)
{
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        const size_t j = std::min(path.find('/', i), path.size());
        if (i > 0)
            out += '/';
        out += UrlEncode(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::pair<std::string_view, std::string_view> SplitRemote(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8)
                           | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += kBase64[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The date of a mail header, in English whatever the locale.
std::string MailDate()
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string MessageId(std::string_view from)
{
    static std::mt19937_64 random{std::random_device{}()};
    const size_t at = from.rfind('@');
    const std::string domain = at == std::string_view::npos ? std::string("zentawin") : std::string(from.substr(at + 1));
    char id[80];
    std::snprintf(id, sizeof id, "%016llx.%lld", static_cast<unsigned long long>(random()),
                  static_cast<long long>(std::time(nullptr)));
    return "<" + std::string(id) + "@" + domain + ">";
}

// Line breaks of a mail body as CR LF.
std::string CrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// `text` (lines ending in CR LF) as quoted-printable: printable ASCII as it
// is, "=" and any other byte as "=XX", a blank or tab at the end of a line
// and a dot at the start of one too (SMTP would double it), lines longer
// than 76 characters broken with a soft break ("=" CR LF).
std::string QuotedPrintable(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lineEnds = i + 1 == text.size() || text.substr(i + 1, 2) == "\r\n";
        const bool plain = (c > ' ' && c < 0x7F && c != '=') || ((c == ' ' || c == '\t') && !lineEnds);
        if (column + (plain ? 1 : 3) > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (plain && !(c == '.' && column == 0)) {
            out += static_cast<char>(c);
            column += 1;
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
            column += 3;
        }
    }
    return out;
}

// ---- Working names of an upload ---------------------------------------------------------

constexpr std::string_view kWorkMark = "~zentawin-";
constexpr std::string_view kWorkPart = ".part";
constexpr std::string_view kWorkAside = ".anterior";
constexpr size_t kUploadDigits = 16;
// The most an FTP folder listing may hold.
constexpr size_t kMaxListing = 4 << 20;

std::string WorkName(const std::string& target, const std::string& upload, bool aside)
{
    return target + std::string(kWorkMark) + upload + std::string(aside ? kWorkAside : kWorkPart);
}

// 11 hex digits of the milliseconds since 1970 (enough until the year
// 2527), each upload of this program later than the one before, then 5
// random ones, which tell apart uploads of two computers in the same
// millisecond.
std::string NewUploadDigits()
{
    static std::mutex mutex;
    static uint64_t last = 0;
    using namespace std::chrono;
    auto ms = static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    {
        std::lock_guard lock(mutex);
        ms = std::max(ms, last + 1);
        last = ms;
    }
    static const char hex[] = "0123456789abcdef";
    std::string digits;
    for (int shift = 40; shift >= 0; shift -= 4)
        digits += hex[(ms >> shift) & 15];
    std::random_device random;
    while (digits.size() < kUploadDigits)
        digits += hex[random() & 15];
    return digits;
}

// True when the commands that ended in `r` may have been carried out all
// the same: the link broke, stalled or was cancelled after they went, and
// no reply of the server's own refused them.
bool MayHaveActed(const Result& r)
{
    switch (r.failure) {
    case Failure::None:
        return true;
    case Failure::Server:
        return r.status < 400;
    case Failure::BadRequest:
    case Failure::Connect:
    case Failure::Login:
    case Failure::Tls:
    case Failure::PlainLogin:
        return false;
    default:
        return true;
    }
}

// "html/" as the folder of a command, "html"; "" stays.
std::string_view FolderOf(std::string_view folderWithSlash)
{
    return folderWithSlash.empty() ? folderWithSlash : folderWithSlash.substr(0, folderWithSlash.size() - 1);
}

} // namespace

bool HaltsOperation(const Result& r)
{
    switch (r.failure) {
    case Failure::Connect:
    case Failure::Login:
    case Failure::Tls:
    case Failure::PlainLogin:
    case Failure::Cancelled:
        return true;
    case Failure::Transfer:
        return r.cause == Cause::NoAnswer || r.cause == Cause::TooSlow;
    default:
        return false;
    }
}

bool TellKeptCopies(size_t before, size_t now)
{
    return now > before && before <= 1;
}

std::optional<UploadWork> UploadWorkName(std::string_view name)
{
    const size_t mark = name.rfind(kWorkMark);
    if (mark == std::string_view::npos || mark == 0)
        return std::nullopt;
    std::string_view rest = name.substr(mark + kWorkMark.size());
    UploadWork w;
    if (rest.ends_with(kWorkAside))
        w.aside = true;
    else if (!rest.ends_with(kWorkPart))
        return std::nullopt;
    rest.remove_suffix(w.aside ? kWorkAside.size() : kWorkPart.size());
    if (rest.size() != kUploadDigits)
        return std::nullopt;
    for (const char c : rest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    w.target = std::string(name.substr(0, mark));
    w.upload = std::string(rest);
    return w;
}


// ---- Checks ----------------------------------------------------------------------------

std::string UrlEncode(std::string_view value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool ValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    if (host.front() == '[') {
        if (host.size() < 4 || host.back() != ']')
            return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hexDigit && c != ':' && c != '.')
                return false;
        }
        return true;
    }
    if (host.front() == '-' || host.front() == '.')
        return false;
    for (const char c : host) {
        if (!IsHostChar(c))
            return false;
    }
    return true;
}

bool ValidRemotePath(std::string_view path)
{
    if (path.empty() || path.size() > 1024 || path.front() == '/')
        return false;
    size_t i = 0;
    while (i <= path.size()) {
        const size_t j = std::min(path.find('/', i), path.size());
        const std::string_view part = path.substr(i, j - i);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char ch : part) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7F || c == '\\')
                return false;
        }
        i = j + 1;
    }
    return true;
}

bool SafeMailAddress(std::string_view address)
{
    if (address.empty() || address.size() > 254)
        return false;
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F)
            return false;
        if (std::string_view("<>()[],;:\\\"").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

bool SafeHeaderText(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string EncodedHeaderText(std::string_view utf8)
{
    bool plain = true;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E)
            plain = false;
    }
    if (plain && utf8.find("=?") == std::string_view::npos)
        return std::string(utf8);
    // Encoded words of at most 45 bytes each (60 characters of base64),
    // never splitting a character.
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t end = std::min(i + 45, utf8.size());
        while (end < utf8.size() && end > i + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += ' ';
        out += "=?UTF-8?B?" + Base64(utf8.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// ---- HTTP ------------------------------------------------------------------------------

Result HttpPost(const Endpoint& server, std::string_view target, std::string& reply, size_t maxReply,
                const Progress& progress)
{
    reply.clear();
    if (Result bad = CheckEndpoint(server); !bad)
        return bad;
    if (target.empty() || target.front() != '/')
        return Result::Refused("request target");
    for (const char ch : target) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '#')
            return Result::Refused("request target");
    }
    Easy easy = NewEasy();
    if (!easy)
        return {Failure::Transfer, 0, "libcurl"};
    CURL* c = easy.get();
    Transfer t;
    t.maxReceived = maxReply;
    t.progress = &progress;
    CommonOptions(c, server, t, "http,https");
    const bool https = server.tls == Tls::Required;
    const std::string url = std::string(https ? "https://" : "http://") + ServerPart(server) + std::string(target);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Agente");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
    if (!server.user.empty())
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    Slist headers;
    Append(headers, "Content-Type: application/x-www-form-urlencoded");
    Append(headers, "Cache-Control: no-cache");
    Append(headers, "Pragma: no-cache");
    Append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    const CURLcode code = curl_easy_perform(c);
    Result r = Outcome(c, code, t);
    // Only a 2xx reply is an answer of the script: a redirect (a captive
    // portal, http sent on to https) is not followed and says where it
    // pointed.
    if (r && (r.status < 200 || r.status >= 300)) {
        r.detail = "HTTP " + std::to_string(r.status);
        if (r.status == 401) {
            r.failure = Failure::Login;
        } else if (r.status >= 300 && r.status < 400) {
            r.failure = Failure::Redirect;
            char* location = nullptr;
            if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
                r.detail += ": " + PrintableText(location, 300);
        } else {
            r.failure = Failure::Server;
        }
    }
    if (r)
        reply = std::move(t.received);
    return r;
}

// ---- FTP ----------------------------------------------------------------------------------

struct FtpClient::Impl {
    Endpoint server;
    Progress progress;
    OpenSockets sockets;   // before `easy`, whose cleanup closes the connections
    Easy easy;
    Result halted;         // what ended the current operation (Halted)

    Result Check() const
    {
        if (!halted)
            return halted;
        if (Result bad = CheckEndpoint(server); !bad)
            return bad;
        return RefusePlainLogin(server);
    }

    // A fresh set of options on the handle that keeps the connection.
    CURL* Prepare(Transfer& t, const std::string& url)
    {
        if (!easy)
            easy = NewEasy();
        if (!easy)
            return nullptr;
        CURL* c = easy.get();
        curl_easy_reset(c);
        t.progress = &progress;
        t.sockets = &sockets;
        CommonOptions(c, server, t, "ftp");
        TrackSockets(c, sockets);
        KeepReplies(c, t);
        NoProxy(c);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_USE_SSL, UseSsl(server));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
        return c;
    }

    std::string Url(std::string_view path) const { return "ftp://" + ServerPart(server) + "/" + EncodedPath(path); }

    // FTP commands run in the folder `folder` ("" the login folder).
    Result Commands(std::string_view folder, const std::vector<std::string>& commands)
    {
        Transfer t;
        // A folder's URL ends with a slash: libcurl then changes into it
        // rather than taking it for a file.
        if (!halted)
            return halted;
        CURL* c = Prepare(t, "ftp://" + ServerPart(server) + "/" + (folder.empty() ? std::string() : EncodedPath(folder) + "/"));
        if (!c)
            return {Failure::Transfer, 0, "libcurl"};
        Slist list;
        for (const std::string& command : commands)
            Append(list, command);
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c, CURLOPT_POSTQUOTE, list.get());
        return Perform(c, t);
    }

    // Runs the transfer prepared on `c`. After a failure the connection is
    // not used again (the server may have closed it, or a reply may be
    // left half read): the next command opens a new one, unless the
    // failure ends the operation (HaltsOperation). `c` is not to be used
    // after a failure.
    Result Perform(CURL* c, const Transfer& t, CURLcode* code = nullptr)
    {
        const CURLcode done = curl_easy_perform(c);
        if (code)
            *code = done;
        Result r = ProtocolOutcome(c, done, t);
        if (!r) {
            if (HaltsOperation(r)) {
                halted = r;
                // A server that stopped answering gets no QUIT either,
                // whose reply would be one more wait: the connection is
                // dropped.
                for (const curl_socket_t fd : sockets.fds)
                    ::shutdown(fd, SHUT_RDWR);
            }
            easy.reset();
        }
        return r;
    }
};

FtpClient::FtpClient(Endpoint server, Progress progress) : impl_(std::make_unique<Impl>())
{
    impl_->server = std::move(server);
    impl_->progress = std::move(progress);
}

FtpClient::~FtpClient() = default;

const Result& FtpClient::Halted() const
{
    return impl_->halted;
}

void FtpClient::Resume()
{
    impl_->halted = {};
}

Result FtpClient::Put(std::string_view remotePath, std::string_view bytes, std::string_view reuse,
                      std::vector<std::string>* left)
{
    if (left)
        left->clear();
    if (Result bad = impl_->Check(); !bad)
        return bad;
    if (!ValidRemotePath(remotePath))
        return Result::Refused("file name", Cause::BadPath);
    const auto split = SplitRemote(remotePath);
    const std::string folder(split.first), target(split.second);
    const std::string_view where = FolderOf(folder);
    std::string upload = NewUploadDigits();
    // What an earlier upload of this file left and the server would not
    // delete becomes this upload's part, written over: a server that
    // deletes nothing then keeps no more than one old copy. A new file an
    // earlier upload left is written over where it is when the server
    // will not rename it either.
    bool reused = false, inPlace = false;
    if (const std::optional<UploadWork> w = UploadWorkName(reuse);
        w && w->target == target && w->upload != upload && ValidRemotePath(reuse)) {
        const Result taken =
            impl_->Commands(where, {"RNFR " + std::string(reuse), "RNTO " + WorkName(target, upload, false)});
        reused = static_cast<bool>(taken);
        if (!taken && HaltsOperation(taken))
            return taken;
        if (!taken && !w->aside && !MayHaveActed(taken)) {
            upload = w->upload;
            inPlace = true;
        }
    }
    // Sends the file as `part` and renames it over the target.
    const auto send = [&](const std::string& part, CURLcode& code) -> Result {
        if (Result bad = impl_->Check(); !bad)
            return bad;
        Transfer t;
        t.toSend = bytes;
        CURL* c = impl_->Prepare(t, impl_->Url(folder + part));
        if (!c)
            return {Failure::Transfer, 0, "libcurl"};
        Slist rename;
        Append(rename, "RNFR " + part);
        Append(rename, "RNTO " + target);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &t);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        curl_easy_setopt(c, CURLOPT_POSTQUOTE, rename.get());
        return impl_->Perform(c, t, &code);
    };
    CURLcode code = CURLE_OK;
    Result r = send(WorkName(target, upload, false), code);
    if ((reused || inPlace) && code == CURLE_UPLOAD_FAILED && r.status >= 500) {
        // The server will not write over a file: the upload takes a name of
        // its own, and the one it took over stays as it was, under its own
        // name (the one the user may have been told).
        if (reused)
            (void)impl_->Commands(where, {"RNFR " + WorkName(target, upload, false), "RNTO " + std::string(reuse)});
        upload = NewUploadDigits();
        code = CURLE_OK;
        r = send(WorkName(target, upload, false), code);
    }
    const std::string part = WorkName(target, upload, false), aside = WorkName(target, upload, true);
    // What this upload sent goes when it does not take the name; where the
    // server keeps it, the caller hears of it.
    const auto dropPart = [&] {
        if (!impl_->Commands(where, {"DELE " + part}) && left)
            left->push_back(part);
    };
    if (code == CURLE_QUOTE_ERROR) {
        // The file arrived whole, and the server will not rename it over
        // the old one. The old one is moved aside first and put back when
        // the new one cannot take its name: it goes only once its
        // replacement is in place.
        r = impl_->Commands(where, {"RNFR " + target, "RNTO " + aside});
        const bool movedAside = static_cast<bool>(r);
        if (movedAside)
            r = impl_->Commands(where, {"RNFR " + part, "RNTO " + target});
        if (r) {
            if (!impl_->Commands(where, {"DELE " + aside}) && left)
                left->push_back(aside);
            return r;
        }
        if (!movedAside && MayHaveActed(r)) {
            // The link broke while the old file was being moved aside: it
            // may be aside already, and the new one is then all there is
            // of the file. Both stay; the next FinishUploads gives the new
            // one the name, or the next upload deletes it.
            return r;
        }
        if (movedAside && (HaltsOperation(r) || !impl_->Commands(where, {"RNFR " + aside, "RNTO " + target}))) {
            // Neither file has the name: the new one, whole, stays beside
            // the old one, and the next FinishUploads gives it the name.
            return r;
        }
        // What this upload left goes; the old file stays as it was.
        dropPart();
    } else if (!r && r.failure == Failure::Transfer && !HaltsOperation(r)) {
        // The link broke: what arrived of the file goes (it may also have
        // taken the name already, and there is nothing left to delete).
        (void)impl_->Commands(where, {"DELE " + part});
    }
    return r;
}

Result FtpClient::Names(std::string_view folder, std::vector<std::string>& names)
{
    names.clear();
    if (Result bad = impl_->Check(); !bad)
        return bad;
    if (!folder.empty() && !ValidRemotePath(folder))
        return Result::Refused("folder name");
    Transfer t;
    t.maxReceived = kMaxListing;
    CURL* c = impl_->Prepare(t, "ftp://" + ServerPart(impl_->server) + "/"
                                    + (folder.empty() ? std::string() : EncodedPath(folder) + "/"));
    if (!c)
        return {Failure::Transfer, 0, "libcurl"};
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    Result r = impl_->Perform(c, t);
    if (!r)
        return r;
    std::string_view rest(t.received);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        const size_t slash = line.rfind('/');
        if (slash != std::string_view::npos)
            line.remove_prefix(slash + 1);
        if (!line.empty() && line != "." && line != "..")
            names.emplace_back(line);
    }
    return r;
}

Result FtpClient::Rename(std::string_view from, std::string_view to)
{
    if (Result bad = impl_->Check(); !bad)
        return bad;
    if (!ValidRemotePath(from) || !ValidRemotePath(to))
        return Result::Refused("file name", Cause::BadPath);
    return impl_->Commands({}, {"RNFR " + std::string(from), "RNTO " + std::string(to)});
}

Result FtpClient::FinishUploads(std::string_view folder, std::string_view tidy, std::vector<std::string>* restored,
                                std::vector<std::string>* kept)
{
    std::vector<std::string> names;
    if (Result r = Names(folder, names); !r)
        return r;
    const std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
    std::sort(names.begin(), names.end());
    const auto present = [&](const std::string& name) { return std::binary_search(names.begin(), names.end(), name); };
    // The working names by the file they are for.
    std::map<std::string, std::vector<UploadWork>> work;
    for (const std::string& name : names) {
        if (std::optional<UploadWork> w = UploadWorkName(name))
            work[w->target].push_back(*w);
    }
    Result outcome;
    for (const auto& [target, pieces] : work) {
        // Every working name of the file goes, or (`asidesOnly`) its old
        // copies only.
        bool gone = target == tidy;
        bool asidesOnly = false;
        std::string renamed;
        if (!present(target)) {
            // An upload stopped between moving the old file aside and
            // renaming the new one in: the new one is whole. Of several,
            // the latest.
            const UploadWork* latest = nullptr;
            for (const UploadWork& w : pieces) {
                if (w.aside && present(WorkName(target, w.upload, false)) && (!latest || w.upload > latest->upload))
                    latest = &w;
            }
            if (latest) {
                renamed = WorkName(target, latest->upload, false);
                const Result r = Rename(prefix + renamed, prefix + target);
                if (!r) {
                    outcome = r;
                    continue;
                }
                if (restored)
                    restored->push_back(target);
                gone = true;
            } else {
                // Old copies without their new file were left beside a file
                // that has since been taken: they never come back. A new
                // file alone may be an upload still running.
                asidesOnly = !gone;
                gone = true;
            }
        }
        if (!gone)
            continue;
        for (const UploadWork& w : pieces) {
            const std::string name = WorkName(target, w.upload, w.aside);
            if (name == renamed || (asidesOnly && !w.aside))
                continue;
            if (!Delete(prefix + name) && kept && target == tidy)
                kept->push_back(name);
        }
    }
    return impl_->halted ? outcome : impl_->halted;
}

Result FtpClient::DeleteWorkNames(std::string_view remotePath, std::vector<std::string>& kept)
{
    kept.clear();
    std::vector<std::string> names;
    if (Result r = WorkNamesOf(remotePath, names); !r)
        return r;
    if (names.empty())
        return {};
    const auto split = SplitRemote(remotePath);
    const std::string folder(split.first), target(split.second);
    // New files first: once none is left, nothing can bring the file back.
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return !UploadWorkName(n)->aside; });
    // What the server keeps of those done, as far as this client knows.
    std::vector<std::string> left;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        const Result r = Delete(folder + n);
        std::string now = n;
        if (!r && !UploadWorkName(n)->aside && !HaltsOperation(r)) {
            // Kept by the server: as an old copy's name it is never taken
            // for an upload to finish.
            const std::string aside = WorkName(target, NewUploadDigits(), true);
            if (Rename(folder + n, folder + aside))
                now = aside;
        }
        if (!impl_->halted) {
            // Stopped: this one (its deletion may not have reached the
            // server) and those after it may be there still.
            kept = std::move(left);
            kept.insert(kept.end(), names.begin() + static_cast<std::ptrdiff_t>(i), names.end());
            std::sort(kept.begin(), kept.end());
            return impl_->halted;
        }
        if (!r)
            left.push_back(now);
    }
    if (Result r = WorkNamesOf(remotePath, kept); !r) {
        std::sort(left.begin(), left.end());
        kept = std::move(left);
        return r;
    }
    return {};
}

Result FtpClient::WorkNamesOf(std::string_view remotePath, std::vector<std::string>& names)
{
    names.clear();
    if (!ValidRemotePath(remotePath))
        return Result::Refused("file name", Cause::BadPath);
    const auto [folder, name] = SplitRemote(remotePath);
    std::vector<std::string> all;
    if (Result r = Names(FolderOf(folder), all); !r)
        return r;
    for (std::string& n : all) {
        if (const std::optional<UploadWork> w = UploadWorkName(n); w && w->target == name)
            names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end());
    return {};
}

Result FtpClient::Get(std::string_view remotePath, const std::string& localPath, size_t maxBytes)
{
    if (Result bad = impl_->Check(); !bad)
        return bad;
    if (!ValidRemotePath(remotePath))
        return Result::Refused("file name", Cause::BadPath);
    Transfer t;
    t.maxReceived = maxBytes;
    CURL* c = impl_->Prepare(t, impl_->Url(remotePath));
    if (!c)
        return {Failure::Transfer, 0, "libcurl"};
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    Result r = impl_->Perform(c, t);
    if (!r)
        return r;
    // A transfer that ended early without an error (a size the server did
    // not announce) is caught by whoever reads the file: it is written only
    // as it arrived.
    FileError error;
    if (!AtomicWriteFile(localPath, t.received, error))
        return {Failure::LocalFile, 0, std::string(std::strerror(error.code ? error.code : EIO))};
    return r;
}

Result FtpClient::Delete(std::string_view remotePath)
{
    if (Result bad = impl_->Check(); !bad)
        return bad;
    if (!ValidRemotePath(remotePath))
        return Result::Refused("file name", Cause::BadPath);
    const auto [folder, name] = SplitRemote(remotePath);
    return impl_->Commands(FolderOf(folder), {"DELE " + std::string(name)});
}

// ---- SMTP ---------------------------------------------------------------------------------

struct SmtpClient::Impl {
    Endpoint server;
    Progress progress;
    OpenSockets sockets;   // before `easy`, whose cleanup closes the connection
    Easy easy;
};

SmtpClient::SmtpClient(Endpoint server, Progress progress) : impl_(std::make_unique<Impl>())
{
    impl_->server = std::move(server);
    impl_->progress = std::move(progress);
}

SmtpClient::~SmtpClient() = default;

Result SmtpClient::Send(const MailMessage& message)
{
    const Endpoint& server = impl_->server;
    if (Result bad = CheckEndpoint(server); !bad)
        return bad;
    // Port 465 speaks TLS from the start (below).
    if (Result bad = RefusePlainLogin(server); !bad && server.port != 465)
        return bad;
    if (!SafeMailAddress(message.from))
        return Result::Refused("sender address", Cause::BadSender);
    if (!SafeMailAddress(message.to))
        return Result::Refused("recipient address", Cause::BadRecipient);
    if (!SafeHeaderText(message.subject))
        return Result::Refused("subject", Cause::BadHeader);
    for (const MailAttachment& a : message.attachments) {
        if (a.fileName.empty() || !SafeHeaderText(a.fileName) || a.fileName.find('"') != std::string::npos
            || !SafeHeaderText(a.contentType))
            return Result::Refused("attachment name", Cause::BadHeader);
    }
    if (!impl_->easy)
        impl_->easy = NewEasy();
    if (!impl_->easy)
        return {Failure::Transfer, 0, "libcurl"};
    CURL* c = impl_->easy.get();
    curl_easy_reset(c);
    Transfer t;
    t.progress = &impl_->progress;
    t.sockets = &impl_->sockets;
    t.maxReceived = 0;
    CommonOptions(c, server, t, "smtp,smtps");
    TrackSockets(c, impl_->sockets);
    KeepReplies(c, t);
    NoProxy(c);
    // Port 465 speaks TLS from the start; the others start plain and turn
    // to TLS by STARTTLS.
    const std::string url = std::string(server.port == 465 ? "smtps://" : "smtp://") + ServerPart(server);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL, server.port == 465 ? static_cast<long>(CURLUSESSL_ALL) : UseSsl(server));
    const std::string from = "<" + message.from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    Slist recipients;
    Append(recipients, "<" + message.to + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    Slist headers;
    Append(headers, "Date: " + MailDate());
    Append(headers, "From: " + message.from);
    Append(headers, "To: " + message.to);
    Append(headers, "Subject: " + EncodedHeaderText(message.subject));
    Append(headers, "Message-ID: " + MessageId(message.from));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    struct MimeDeleter {
        void operator()(curl_mime* m) const { curl_mime_free(m); }
    };
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    // The text goes encoded here rather than by libcurl, which could not
    // tell the message's size beforehand: a message's end is known by it
    // (see AwaitQueued).
    const std::string body = QuotedPrintable(CrLf(message.body));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.data(), body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    Slist textHeaders;
    Append(textHeaders, "Content-Transfer-Encoding: quoted-printable");
    curl_mime_headers(text, textHeaders.get(), 0);
    for (const MailAttachment& a : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_data(part, a.bytes.data(), a.bytes.size());
        curl_mime_filename(part, a.fileName.c_str());
        curl_mime_type(part, a.contentType.empty() ? "application/octet-stream" : a.contentType.c_str());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    const CURLcode code = curl_easy_perform(c);
    Result r = ProtocolOutcome(c, code, t);
    if (code == CURLE_REMOTE_ACCESS_DENIED && server.port != 465) {
        // The server refused EHLO and knows HELO only: it offers neither
        // STARTTLS nor a login, and libcurl does not fall back to HELO
        // when TLS or a login was asked for.
        if (server.tls == Tls::Required) {
            r.failure = Failure::Tls;
            r.cause = Cause::TlsNotOffered;
        }
        else if (!server.user.empty()) {
            r.failure = Failure::PlainLogin;
            r.cause = Cause::TlsNotOffered;
        }
    }
    return r;
}

} // namespace zw::net
