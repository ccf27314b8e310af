#pragma once

// Loopback FTP, SMTP and HTTP servers for the network tests (see
// loopback_servers.py beside this file): started on 127.0.0.1 with ports the
// system chooses, over a scratch folder of the test, and stopped when the
// object goes. Each run of the servers ends by itself after two minutes
// (`lifeSeconds`).
//
// The servers come from Debian's python3-pyftpdlib and python3-aiosmtpd,
// which scripts/setup.sh installs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zw::testing {

// A self-signed certificate for 127.0.0.1 and its key, made with openssl in
// `folder`. False when openssl is missing.
inline bool MakeLoopbackCertificate(const std::string& folder, std::string& cert, std::string& key)
{
    cert = folder + "/loopback.crt";
    key = folder + "/loopback.key";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert
                                + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(cert);
}

struct LoopbackOptions {
    bool ftp = false;
    bool http = false;
    std::string smtp;            // "", "plain", "auth", "starttls", "helo" (EHLO refused), "busy" (421),
                                 // "stall" (greets, never answers), "silent" (never greets), "mute"
                                 // (takes a message's data, never answers it) or "slow" (takes
                                 // messages at `uploadRate`)
    bool proxy = false;          // an HTTP proxy that records what it is sent and answers 502
    std::string ftpUser = "tienda";
    std::string ftpPassword = "secreto-ftp";
    std::string ftpPerm = "elradfmwMT";   // the FTP user's rights (pyftpdlib's letters; "f" renames)
    bool ftpNoReplace = false;            // the FTP server refuses to rename over a file
    bool ftpNoOverwrite = false;          // the FTP server refuses to store over a file
    int lifeSeconds = 120;                // the servers end by themselves after this long
    int ftpTrickle = 0;                   // bytes a second every FTP download sends at once, then a
                                          // second's pause (0: as fast as it can)
    int ftpRate = 0;                      // bytes a second every FTP download sends, a fifth of them
                                          // every fifth of a second (0: as fast as it can)
    int uploadRate = 0;                   // bytes a second every FTP upload and every message of the
                                          // "slow" SMTP server is read at, a twentieth of them every
                                          // twentieth of a second through a small receive buffer; an FTP upload of an "atasco..." file stops being
                                          // read after 64 KB (0: as fast as it can)
    std::string httpUser;        // empty: the web scripts ask for no login
    std::string httpPassword;
    std::string smtpUser = "centro";
    std::string smtpPassword = "secreto-smtp";
    std::string cert, key;       // FTP with AUTH TLS, HTTPS, and SMTP's "starttls"
    bool tls = false;            // a certificate made for the run when `cert` is empty
};

class LoopbackServers {
public:
    LoopbackServers() = default;
    LoopbackServers(const LoopbackServers&) = delete;
    LoopbackServers& operator=(const LoopbackServers&) = delete;
    // Whatever the test did, no server may have received a login over a
    // plain link.
    ~LoopbackServers()
    {
        Stop();
        for (const std::string& login : Logins(false))
            ADD_FAILURE() << "a login crossed a plain link: " << login;
    }

    // Starts the servers with `root` as the FTP login folder and `log` for
    // their records (both made when missing). False with `error` set when
    // they did not come up within 20 seconds.
    bool Start(const std::string& root, const std::string& log, const LoopbackOptions& o, std::string& error)
    {
        root_ = root;
        log_ = log;
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(log);
        std::string cert = o.cert, key = o.key;
        if (o.tls && cert.empty() && !MakeLoopbackCertificate(log, cert, key)) {
            error = "openssl (scripts/setup.sh) made no certificate";
            return false;
        }
        cert_ = cert;
        std::vector<std::string> args = {"/usr/bin/python3", ZW_SOURCE_DIR "/tests/net/loopback_servers.py",
                                         "--root", root, "--log", log, "--timeout", std::to_string(o.lifeSeconds)};
        if (o.ftp)
            args.insert(args.end(), {"--ftp", "--ftp-user", o.ftpUser, "--ftp-password", o.ftpPassword, "--ftp-perm",
                                     o.ftpPerm});
        if (o.ftp && o.ftpNoReplace)
            args.insert(args.end(), {"--ftp-no-replace"});
        if (o.ftp && o.ftpNoOverwrite)
            args.insert(args.end(), {"--ftp-no-overwrite"});
        if (o.ftp && o.ftpTrickle > 0)
            args.insert(args.end(), {"--ftp-trickle", std::to_string(o.ftpTrickle)});
        if (o.ftp && o.ftpRate > 0)
            args.insert(args.end(), {"--ftp-rate", std::to_string(o.ftpRate)});
        if (o.uploadRate > 0)
            args.insert(args.end(), {"--upload-rate", std::to_string(o.uploadRate)});
        if (o.http) {
            args.insert(args.end(), {"--http"});
            if (!o.httpUser.empty())
                args.insert(args.end(), {"--http-user", o.httpUser, "--http-password", o.httpPassword});
        }
        if (!o.smtp.empty())
            args.insert(args.end(), {"--smtp", o.smtp, "--smtp-user", o.smtpUser, "--smtp-password", o.smtpPassword});
        if (o.proxy)
            args.insert(args.end(), {"--proxy"});
        if (!cert.empty())
            args.insert(args.end(), {"--cert", cert, "--key", key});
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            error = "pipe";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string errPath = log + "/servers.err";
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        if (spawned != 0) {
            ::close(out[0]);
            pid_ = -1;
            error = "cannot start /usr/bin/python3 (run scripts/setup.sh)";
            return false;
        }
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        ftpPort = Port(line, "ftp");
        httpPort = Port(line, "http");
        smtpPort = Port(line, "smtp");
        proxyPort = Port(line, "proxy");
        if ((o.ftp && ftpPort <= 0) || (o.http && httpPort <= 0) || (!o.smtp.empty() && smtpPort <= 0)
            || (o.proxy && proxyPort <= 0)) {
            error = "the loopback servers did not start (python3-pyftpdlib and python3-aiosmtpd come with "
                    "scripts/setup.sh): " + ReadFile(errPath);
            Stop();
            return false;
        }
        return true;
    }

    void Stop()
    {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (pid_ > 0) {
            // Closing its input ends it; a server that hangs is ended.
            for (int i = 0; i < 50; ++i) {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    return;
                }
                ::usleep(20000);
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // The requests the web scripts received, one JSON line each.
    std::vector<std::string> HttpRequests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_ + "/http.jsonl");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // The messages the SMTP server took: (the message as sent, its JSON record).
    std::vector<std::pair<std::string, std::string>> Mails() const
    {
        std::vector<std::pair<std::string, std::string>> mails;
        for (int n = 1;; ++n) {
            const std::string stem = log_ + "/mail-" + std::to_string(n);
            if (!std::filesystem::exists(stem + ".json"))
                break;
            mails.emplace_back(ReadFile(stem + ".eml"), ReadFile(stem + ".json"));
        }
        return mails;
    }

    // What the clients sent to log in (user names and passwords, decoded),
    // one JSON line each: over TLS (`tls`) or over a plain link.
    std::vector<std::string> Logins(bool tls) const
    {
        std::vector<std::string> lines;
        if (log_.empty())
            return lines;
        std::ifstream in(log_ + "/logins.jsonl");
        const std::string mark = tls ? "\"tls\": true" : "\"tls\": false";
        for (std::string l; std::getline(in, l);) {
            if (l.find(mark) != std::string::npos)
                lines.push_back(l);
        }
        return lines;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Every byte the proxy was sent, all connections together.
    std::string ProxyLog() const { return log_.empty() ? std::string() : ReadFile(log_ + "/proxy.log"); }

    int ftpPort = 0, httpPort = 0, smtpPort = 0, proxyPort = 0;
    const std::string& Root() const { return root_; }
    const std::string& Log() const { return log_; }
    // The servers' certificate, for the client to trust; empty without TLS.
    const std::string& Cert() const { return cert_; }

private:
    static int Port(const std::string& line, const std::string& name)
    {
        const size_t at = line.find("\"" + name + "\": ");
        return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + name.size() + 4);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    std::string root_, log_, cert_;
};

// What Python's own mail parser reads in a message as sent: one line per
// item, "subject: ...", "from: ...", "to: ...", "body: ..." (lines joined by
// "|") and "attachment: <name> <type> <size> <first five bytes>".
inline std::string ParsedMail(const std::string& emlPath)
{
    const std::string script =
        "import email,sys\n"
        "from email import policy\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=policy.default)\n"
        "print('subject:',m['subject'])\n"
        "print('from:',m['from'])\n"
        "print('to:',m['to'])\n"
        "b=m.get_body(('plain',))\n"
        "print('body:',b.get_content().replace('\\r\\n','|').replace('\\n','|') if b else '')\n"
        "for a in m.iter_attachments():\n"
        "  d=a.get_payload(decode=True)\n"
        "  print('attachment:',a.get_filename(),a.get_content_type(),len(d),d[:5].decode('latin-1'))\n";
    const std::string scriptPath = emlPath + ".py";
    std::ofstream(scriptPath) << script;
    std::string out;
    FILE* p = ::popen(("/usr/bin/python3 '" + scriptPath + "' '" + emlPath + "'").c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    ::pclose(p);
    return out;
}

} // namespace zw::testing
