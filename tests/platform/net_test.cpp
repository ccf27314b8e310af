// The network layer against loopback servers: the HTTP request of the web
// scripts, the FTP client's transfers (and a server that drops the
// connection), and the SMTP client with and without login and STARTTLS; a
// login never crosses a plain link (the servers' fixture checks every test).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "platform/dbf_test_util.h"
#include "platform/net.h"

namespace zw {
namespace {

using dbf::testing::ReadAll;
using dbf::testing::TempDir;
using dbf::testing::WriteAll;
using testing::LoopbackOptions;
using testing::LoopbackServers;

net::Endpoint Local(int port, std::string user = {}, std::string password = {})
{
    net::Endpoint e;
    e.host = "127.0.0.1";
    e.port = port;
    e.user = std::move(user);
    e.password = std::move(password);
    e.connectSeconds = 5;
    e.stallSeconds = 5;
    return e;
}

TEST(NetChecks, QueryValuesAreEncodedWhole)
{
    EXPECT_EQ(net::UrlEncode("2016&borrar=si"), "2016%26borrar%3Dsi");
    EXPECT_EQ(net::UrlEncode("a-b_c.d~9Z"), "a-b_c.d~9Z");
    EXPECT_EQ(net::UrlEncode("a b/\xF1?#"), "a%20b%2F%F1%3F%23");
    EXPECT_EQ(net::UrlEncode(""), "");
}

TEST(NetChecks, NamesThatWouldChangeACommandAreRefused)
{
    struct Case {
        const char* text;
        bool host, remote, address;
    };
    const Case cases[] = {
        {"a@b.es", false, true, true},
        {"ftp.example.es", true, true, false},
        {"192.168.1.10", true, true, false},
        {"[::1]", true, true, false},
        {"html/fiexport1.xml", false, true, false},
        {"../x.zip", false, false, false},
        {"/x.zip", false, false, false},
        {"a//b", false, false, false},
        {"a\\b", false, false, false},
        {"x.zip\r\nDELE y", false, false, false},
        {"a@b.es\r\nRCPT TO:<c@d.es>", false, false, false},
        {"a b@c.es", false, true, false},
        {"<a@b.es>", false, true, false},
        {"@b.es", false, true, false},
        {"host/path", false, true, false},
        {"user@host", false, true, true},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::ValidHost(c.text), c.host) << c.text;
        EXPECT_EQ(net::ValidRemotePath(c.text), c.remote) << c.text;
        EXPECT_EQ(net::SafeMailAddress(c.text), c.address) << c.text;
    }
    EXPECT_TRUE(net::SafeHeaderText("Horario del curso"));
    EXPECT_FALSE(net::SafeHeaderText("Horario\r\nBcc: x@y.es"));
    EXPECT_FALSE(net::SafeHeaderText(std::string("a\0b", 3)));
}

struct NetServers : ::testing::Test {
    TempDir dir;
    LoopbackServers servers;

    void Start(LoopbackOptions o)
    {
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("root"), dir.File("log"), o, error)) << error;
    }
    // The servers with TLS (AUTH TLS, HTTPS, STARTTLS), and an endpoint that
    // trusts their certificate.
    void StartSecure(LoopbackOptions o)
    {
        o.tls = true;
        Start(o);
    }
    net::Endpoint Secure(int port, net::Tls tls, std::string user = {}, std::string password = {}) const
    {
        net::Endpoint e = Local(port, std::move(user), std::move(password));
        e.tls = tls;
        e.caFile = servers.Cert();
        return e;
    }
};

TEST_F(NetServers, HttpPostSendsTheQueryAndLogsInOnlyWhenAsked)
{
    LoopbackOptions o;
    o.http = true;
    o.httpUser = "web";
    o.httpPassword = "clave web";
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    const auto Https = [&](const char* password) {
        return Secure(servers.httpPort, net::Tls::Required, "web", password);
    };

    std::string reply;
    const std::string target = "/clp16/zcexporta.php?idcentrozc=" + net::UrlEncode("C1") +
                               "&curso=" + net::UrlEncode("2016&borrar=si");
    net::Result r = net::HttpPost(Https("clave web"), target, reply, 1000);
    ASSERT_TRUE(r) << r.detail;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(reply, "12 sesiones");
    const std::vector<std::string> requests = servers.HttpRequests();
    ASSERT_EQ(requests.size(), 2u);   // asked for the login, then logged in
    EXPECT_NE(requests[0].find("\"authorized\": false"), std::string::npos);
    EXPECT_NE(requests[1].find("\"authorized\": true"), std::string::npos);
    EXPECT_NE(requests[1].find("\"method\": \"POST\""), std::string::npos);
    EXPECT_NE(requests[1].find("\"content_type\": \"application/x-www-form-urlencoded\""), std::string::npos);
    EXPECT_NE(requests[1].find("\"curso\": [\"2016&borrar=si\"]"), std::string::npos) << requests[1];
    EXPECT_EQ(requests[1].find("\"borrar\""), std::string::npos);
    EXPECT_NE(requests[1].find("\"body\": \"\""), std::string::npos);
    EXPECT_NE(requests[1].find("\"tls\": true"), std::string::npos);

    r = net::HttpPost(Https("otra"), target, reply, 1000);
    EXPECT_EQ(r.failure, net::Failure::Login);
    r = net::HttpPost(Https("clave web"), "/falla.php", reply, 1000);
    EXPECT_EQ(r.failure, net::Failure::Server);
    EXPECT_EQ(r.status, 500);
    r = net::HttpPost(Https("clave web"), target, reply, 5);
    EXPECT_EQ(r.failure, net::Failure::TooLarge);
    EXPECT_EQ(reply, "");
    r = net::HttpPost(Https("clave web"), "/a b.php", reply, 1000);
    EXPECT_EQ(r.failure, net::Failure::BadRequest);
    EXPECT_EQ(servers.HttpRequests().size(), 8u);   // the bad target sent nothing
}

// Only a 2xx HTTP status is an answer: a redirect is not followed and
// fails, 401 is a refused login, every other status an error.
TEST_F(NetServers, OnlyA2xxHttpStatusIsAnAnswer)
{
    LoopbackOptions o;
    o.http = true;
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        long status;
        net::Failure failure;
    };
    const Case cases[] = {{200, net::Failure::None},     {299, net::Failure::None},     {300, net::Failure::Redirect},
                          {302, net::Failure::Redirect}, {399, net::Failure::Redirect}, {400, net::Failure::Server},
                          {401, net::Failure::Login},    {404, net::Failure::Server},   {500, net::Failure::Server}};
    for (const Case& c : cases) {
        std::string reply;
        const std::string target = "/estado/" + std::to_string(c.status) + ".php";
        const net::Result r = net::HttpPost(Local(servers.httpPort), target, reply, 1000);
        EXPECT_EQ(r.status, c.status) << target << ": " << r.detail;
        EXPECT_EQ(r.failure, c.failure) << target << ": " << r.detail;
        EXPECT_EQ(reply, r ? "estado" : "") << target;
    }
}

TEST_F(NetServers, NoServerIsAConnectFailure)
{
    std::string reply;
    // A port nobody listens on: bound and closed again.
    int port = 0;
    {
        LoopbackOptions o;
        o.http = true;
        Start(o);
        ASSERT_FALSE(HasFatalFailure());
        port = servers.httpPort;
        servers.Stop();
    }
    const net::Result r = net::HttpPost(Local(port), "/x.php", reply, 100);
    EXPECT_EQ(r.failure, net::Failure::Connect) << r.detail;
    net::Endpoint bad = Local(port);
    bad.host = "evil.es/x?";
    EXPECT_EQ(net::HttpPost(bad, "/x.php", reply, 100).failure, net::Failure::BadRequest);
}

TEST_F(NetServers, FtpPutsGetsAndDeletesOverOneClient)
{
    LoopbackOptions o;
    o.ftp = true;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(servers.Root() + "/html");
    net::FtpClient ftp(Secure(servers.ftpPort, net::Tls::IfOffered, "tienda", "secreto-ftp"));

    const std::string bytes(100000, 'z');
    net::Result r = ftp.Put("html/datos.zip", bytes);
    ASSERT_TRUE(r) << r.detail;
    EXPECT_EQ(ReadAll(servers.Root() + "/html/datos.zip"), bytes);
    EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/html/datos.zip.part"));
    // A second upload replaces the file.
    ASSERT_TRUE(ftp.Put("html/datos.zip", "nuevo"));
    EXPECT_EQ(ReadAll(servers.Root() + "/html/datos.zip"), "nuevo");
    ASSERT_TRUE(ftp.Put("raiz.zip", bytes));

    const std::string local = dir.File("bajado.zip");
    r = ftp.Get("raiz.zip", local, 1 << 20);
    ASSERT_TRUE(r) << r.detail;
    EXPECT_EQ(ReadAll(local), bytes);
    // Over the limit: refused, the local file as it was.
    r = ftp.Get("raiz.zip", local, 1000);
    EXPECT_EQ(r.failure, net::Failure::TooLarge);
    EXPECT_EQ(ReadAll(local), bytes);

    r = ftp.Delete("raiz.zip");
    ASSERT_TRUE(r) << r.detail;
    EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/raiz.zip"));
    r = ftp.Get("raiz.zip", local, 1 << 20);
    EXPECT_EQ(r.failure, net::Failure::Server);
    r = ftp.Put("nohay/x.zip", "x");
    EXPECT_EQ(r.failure, net::Failure::Server);
    EXPECT_EQ(ftp.Put("../x.zip", "x").failure, net::Failure::BadRequest);
    EXPECT_EQ(ftp.Delete("x.zip\r\nDELE html/datos.zip").failure, net::Failure::BadRequest);
    EXPECT_TRUE(std::filesystem::exists(servers.Root() + "/html/datos.zip"));
    // A file in a folder is deleted where it is.
    r = ftp.Delete("html/datos.zip");
    ASSERT_TRUE(r) << r.detail;
    EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/html/datos.zip"));

    net::FtpClient wrong(Secure(servers.ftpPort, net::Tls::IfOffered, "tienda", "otra"));
    EXPECT_EQ(wrong.Put("y.zip", "y").failure, net::Failure::Login);
    EXPECT_FALSE(servers.Logins(true).empty());
}

// An upload replaces the server's file only once the new one is in place:
// on a server that will not rename over a file, the old one is moved aside
// and deleted after; a user who may delete but not rename keeps the old
// file whole, and the upload fails with nothing of it left behind.
TEST(NetFtpReplace, TheOldFileStaysUntilTheNewOneIsInPlace)
{
    struct Case {
        const char* what;
        std::string perm;
        bool noReplace;
        bool ok;
        std::string folder;   // of the file, "" the login folder
    };
    const Case cases[] = {
        {"no rename over a file", "elradfmwMT", true, true, ""},
        {"no rename over a file, in a folder", "elradfmwMT", true, true, "html/"},
        {"delete but no rename", "elradmwMT", false, false, ""},
        {"delete but no rename, in a folder", "elradmwMT", false, false, "html/"},
        {"neither delete nor rename", "elrawMT", false, false, ""},
        {"neither delete nor rename, in a folder", "elrawMT", false, false, "html/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& folder = c.folder;
        TempDir dir;
        LoopbackServers servers;
        LoopbackOptions o;
        o.ftp = true;
        o.tls = true;
        o.ftpPerm = c.perm;
        o.ftpNoReplace = c.noReplace;
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("root"), dir.File("log"), o, error)) << error;
        const std::string where = servers.Root() + "/" + folder;
        std::filesystem::create_directories(where);
        WriteAll(where + "prueba.zip", "el archivo anterior");
        net::Endpoint e = Local(servers.ftpPort, "tienda", "secreto-ftp");
        e.tls = net::Tls::Required;
        e.caFile = servers.Cert();
        net::FtpClient ftp(e);
        const net::Result r = ftp.Put(folder + "prueba.zip", "el archivo nuevo");
        EXPECT_EQ(static_cast<bool>(r), c.ok) << r.detail;
        if (!c.ok) {
            EXPECT_EQ(r.failure, net::Failure::Server);
        }
        EXPECT_EQ(ReadAll(where + "prueba.zip"), c.ok ? "el archivo nuevo" : "el archivo anterior");
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(where))
            if (!e.is_directory())
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        // Only the user who may not delete keeps the part it sent, under a
        // working name of its own.
        const bool keepsPart = c.perm.find('d') == std::string::npos;
        ASSERT_EQ(files.size(), keepsPart ? 2u : 1u);
        EXPECT_EQ(files[0], "prueba.zip");
        if (keepsPart) {
            const std::optional<net::UploadWork> w = net::UploadWorkName(files[1]);
            ASSERT_TRUE(w.has_value()) << files[1];
            EXPECT_EQ(w->target, "prueba.zip");
            EXPECT_FALSE(w->aside);
        }
    }
}

// What uploads stopped between their steps left, as the next run finds it:
// the newest upload that moved the old file aside and had not renamed its
// whole new file in is finished with the new file; an old file moved aside
// whose upload's new file is gone was left beside a file that has since
// been taken (opened, deleted) and never comes back; a part alone may be
// an upload still running; the working names of a file that is in place
// go only when the caller asks.
TEST(NetFtpReplace, TheRepairFinishesTheNewestStoppedUploadAndNeverBringsBackAnOldCopy)
{
    const std::string x = "prueba.zip~zentawin-000001a2b3c4d5e6", y = "prueba.zip~zentawin-000001a2b3c4fff0";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;   // name, bytes
        const char* tidy;
        const char* target;                                       // "" when none
        std::vector<std::string> left;                            // besides prueba.zip
    };
    const Case cases[] = {
        {"stopped after moving aside", {{x + ".part", "nuevo"}, {x + ".anterior", "viejo"}}, "", "nuevo", {}},
        {"two stopped uploads: the newer one",
         {{x + ".part", "nuevo 1"}, {x + ".anterior", "viejo"}, {y + ".part", "nuevo 2"}, {y + ".anterior", "nuevo 1"}},
         "",
         "nuevo 2",
         {}},
        {"an old copy beside a file since taken", {{x + ".anterior", "viejo"}}, "", "", {}},
        {"two old copies beside a file since taken", {{x + ".anterior", "viejo"}, {y + ".anterior", "menos viejo"}},
         "", "", {}},
        {"a part alone: maybe still running", {{x + ".part", "a medias"}}, "", "", {x + ".part"}},
        {"an old copy beside the file", {{"prueba.zip", "actual"}, {x + ".anterior", "viejo"}}, "", "actual",
         {x + ".anterior"}},
        {"an old copy beside the file, tidied",
         {{"prueba.zip", "actual"}, {x + ".anterior", "viejo"}, {y + ".part", "a medias"}},
         "prueba.zip",
         "actual",
         {}},
    };
    TempDir dir;
    LoopbackServers servers;
    LoopbackOptions o;
    o.ftp = true;
    o.tls = true;
    o.ftpNoReplace = true;
    std::string error;
    ASSERT_TRUE(servers.Start(dir.File("root"), dir.File("log"), o, error)) << error;
    net::Endpoint e = Local(servers.ftpPort, "tienda", "secreto-ftp");
    e.tls = net::Tls::Required;
    e.caFile = servers.Cert();
    const std::string root = servers.Root() + "/";
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(root))
            names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : files())
            std::filesystem::remove(root + f);
        for (const auto& [name, bytes] : c.files)
            WriteAll(root + name, bytes);
        net::FtpClient ftp(e);
        // Twice: a second run finds nothing more to do.
        for (int run = 0; run < 2; ++run) {
            const net::Result r = ftp.FinishUploads({}, c.tidy);
            EXPECT_TRUE(r) << r.detail;
            if (*c.target) {
                EXPECT_EQ(ReadAll(root + "prueba.zip"), c.target);
            } else {
                EXPECT_FALSE(std::filesystem::exists(root + "prueba.zip"));
            }
            std::vector<std::string> left = c.left;
            if (*c.target)
                left.push_back("prueba.zip");
            std::sort(left.begin(), left.end());
            EXPECT_EQ(files(), left);
        }
    }

    // An upload whose new file cannot take the name and whose old file
    // cannot be put back leaves both, to be finished with the new one.
    for (const auto& f : files())
        std::filesystem::remove(root + f);
    WriteAll(root + "prueba.zip", "viejo");
    // 1 STOR, 2-3 RNFR/RNTO refused (no rename over a file), 4-5 the old
    // file aside, 6-7 the new one in, 8-9 the old one back.
    WriteAll(dir.File("log") + "/ftp-steps.txt", "fail 7 9");
    {
        net::FtpClient ftp(e);
        EXPECT_FALSE(ftp.Put("prueba.zip", "nuevo"));
    }
    std::filesystem::remove(dir.File("log") + "/ftp-steps.txt");
    net::FtpClient ftp(e);
    EXPECT_TRUE(ftp.FinishUploads({}, {}));
    EXPECT_EQ(ReadAll(root + "prueba.zip"), "nuevo");
    EXPECT_EQ(files(), std::vector<std::string>{"prueba.zip"});

    // The working names of later uploads sort after those of earlier ones:
    // on a server where an upload can neither rename nor delete, each one
    // keeps its part.
    TempDir keepDir;
    LoopbackServers keeping;
    o.ftpNoReplace = false;
    o.ftpPerm = "elrawMT";
    ASSERT_TRUE(keeping.Start(keepDir.File("root"), keepDir.File("log"), o, error)) << error;
    net::Endpoint k = e;
    k.port = keeping.ftpPort;
    k.caFile = keeping.Cert();
    net::FtpClient keeper(k);
    std::vector<std::string> parts;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(keeper.Put("prueba.zip", "nuevo"));
        std::vector<std::string> now;
        for (const auto& f : std::filesystem::directory_iterator(keeping.Root()))
            now.push_back(f.path().filename().string());
        ASSERT_EQ(now.size(), parts.size() + 1);
        for (const std::string& n : now) {
            if (std::find(parts.begin(), parts.end(), n) == parts.end())
                parts.push_back(n);
        }
    }
    EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << ::testing::PrintToString(parts);
}

// The working names of an upload are told from every other name.
TEST(NetChecks, AnUploadsWorkingNamesAreToldFromAnyOther)
{
    struct Case {
        const char* name;
        const char* target;   // "" for no working name
        bool aside;
    };
    const Case cases[] = {
        {"h.zip~zentawin-0123456789abcdef.part", "h.zip", false},
        {"h.zip~zentawin-0123456789abcdef.anterior", "h.zip", true},
        {"a~zentawin-b.zip~zentawin-ffffffffffffffff.part", "a~zentawin-b.zip", false},
        {"h.zip.part", "", false},
        {"h.zip.anterior", "", false},
        {"~zentawin-0123456789abcdef.part", "", false},
        {"h.zip~zentawin-0123456789ABCDEF.part", "", false},
        {"h.zip~zentawin-0123456789abcde.part", "", false},
        {"h.zip~zentawin-0123456789abcdef.partx", "", false},
        {"h.zip~zentawin-mio.part", "", false},
    };
    for (const Case& c : cases) {
        const std::optional<net::UploadWork> w = net::UploadWorkName(c.name);
        EXPECT_EQ(w.has_value(), *c.target != 0) << c.name;
        if (w) {
            EXPECT_EQ(w->target, c.target) << c.name;
            EXPECT_EQ(w->aside, c.aside) << c.name;
        }
    }
}

TEST_F(NetServers, FtpDownloadCutShortLeavesTheLocalFile)
{
    LoopbackOptions o;
    o.ftp = true;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    WriteAll(servers.Root() + "/corte.zip", bytes);
    const std::string local = dir.File("corte.zip");
    WriteAll(local, "la copia anterior");

    net::FtpClient ftp(Secure(servers.ftpPort, net::Tls::Required, "tienda", "secreto-ftp"));
    const net::Result r = ftp.Get("corte.zip", local, 1 << 20);
    EXPECT_FALSE(r);
    EXPECT_EQ(ReadAll(local), "la copia anterior");
    EXPECT_EQ(ReadAll(servers.Root() + "/corte.zip"), bytes);
}

// What ends a transfer is how fast it moves, never how long it takes.
// Against servers that send at a steady 64 KB a second (64 times the
// slowest rate allowed), a download of 640 KB by FTP and a reply of 640 KB
// over HTTP arrive whole, though each takes several times the stall time;
// a reply that trickles 4 bytes a second and a script that never answers
// end once they have crawled for the stall time, and say why: too slow
// when bytes had begun to move (as the progress callback saw), no answer
// when none had.
TEST_F(NetServers, ATransferEndsWhenItCrawlsNeverWhileItKeepsMoving)
{
    constexpr int kRate = 64 * 1024;
    constexpr int kSize = 12 * kRate;
    LoopbackOptions o;
    o.ftp = true;
    o.http = true;
    o.ftpRate = kRate;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    std::string bytes;
    for (int i = 0; i < kSize; ++i)
        bytes += static_cast<char>('a' + i % 26);
    WriteAll(servers.Root() + "/grande.zip", bytes);

    struct Case {
        std::string name;
        std::string target;   // an HTTP script; empty: the FTP download
        bool whole;           // arrives whole (else fails as a stall)
    };
    const std::vector<Case> cases = {
        {"FTP at a steady rate", "", true},
        {"HTTP at a steady rate", "/ritmo/" + std::to_string(kRate) + "/" + std::to_string(kSize) + ".php", true},
        {"HTTP trickle", "/ritmo/4/100000.php", false},
        {"HTTP silence", "/callado.php", false},
    };
    // What happened to each, on the case's own thread.
    struct Outcome {
        net::Result result;
        std::string received;
        int64_t seen = 0;   // the most bytes the progress callback saw
    };
    std::vector<Outcome> outcomes(cases.size());
    // The stall time is short and the transfers take six times as long (the
    // limit of a transfer's whole time was 2 + 4 * 2 seconds). A busy
    // machine may be slow, never 64 times slower than the servers' pace
    // for seconds on end. The cases run side by side.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cases.size(); ++i) {
        threads.emplace_back([&c = cases[i], &out = outcomes[i], this] {
            net::Endpoint e = !c.target.empty()
                                  ? Secure(servers.httpPort, net::Tls::Required)
                                  : Secure(servers.ftpPort, net::Tls::Required, "tienda", "secreto-ftp");
            e.connectSeconds = 2;
            e.stallSeconds = 2;
            const net::Progress progress = [&out](const net::Transferred& t) {
                out.seen = std::max(out.seen, t.done);
                return true;
            };
            if (!c.target.empty()) {
                out.result = net::HttpPost(e, c.target, out.received, 2 * kSize, progress);
                return;
            }
            net::FtpClient ftp(e, progress);
            const std::string local = dir.File("grande.zip");
            out.result = ftp.Get("grande.zip", local, 2 * kSize);
            if (out.result)
                out.received = ReadAll(local);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome& out = outcomes[i];
        if (cases[i].whole) {
            EXPECT_TRUE(out.result) << out.result.detail;
            EXPECT_TRUE(out.received == (cases[i].target.empty() ? bytes : std::string(kSize, 'r')))
                << out.received.size() << " bytes";
            continue;
        }
        EXPECT_EQ(out.result.failure, net::Failure::Transfer) << out.result.detail;
        EXPECT_EQ(out.result.cause, out.seen > 0 ? net::Cause::TooSlow : net::Cause::NoAnswer) << out.seen;
        EXPECT_EQ(out.received, "");
    }
    EXPECT_EQ(outcomes[3].seen, 0);
}

// A server that trickles a download (4 bytes a second: 28 KB would take two
// hours) neither stalls nor finishes: the transfer ends once it has crawled
// for the stall time, or as soon as its progress callback says so, which
// it is told while nothing moves too and which sees how far the transfer
// went. The local file stays as it was; the cancel ends the operation (a
// next command fails at once, nothing sent), and the client takes the
// next command of the next one.
TEST_F(NetServers, ATricklingDownloadEndsOnceItCrawlsOrOnCancel)
{
    LoopbackOptions o;
    o.ftp = true;
    o.ftpTrickle = 4;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    const std::string bytes(28 * 1024, 'x');
    WriteAll(servers.Root() + "/lento.zip", bytes);
    WriteAll(servers.Root() + "/corto.zip", "abc");
    const std::string local = dir.File("lento.zip");
    WriteAll(local, "la copia anterior");

    net::Endpoint e = Secure(servers.ftpPort, net::Tls::Required, "tienda", "secreto-ftp");
    e.stallSeconds = 2;
    {
        int64_t seen = 0;
        net::FtpClient ftp(e, [&](const net::Transferred& t) {
            seen = std::max(seen, t.done);
            return true;
        });
        const net::Result r = ftp.Get("lento.zip", local, 1 << 20);
        EXPECT_EQ(r.failure, net::Failure::Transfer) << r.detail;
        EXPECT_EQ(r.cause, seen > 0 ? net::Cause::TooSlow : net::Cause::NoAnswer) << seen;
        EXPECT_LT(seen, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(ReadAll(local), "la copia anterior");
    }

    // Cancelled once some bytes came; and before any came. Only the
    // callback ends these: the stall time is far longer than the test's.
    e.stallSeconds = 3600;
    for (const int64_t after : {int64_t{6}, int64_t{0}}) {
        SCOPED_TRACE(after);
        std::vector<net::Transferred> seen;
        bool armed = true;
        net::FtpClient ftp(e, [&](const net::Transferred& t) {
            if (!armed)
                return true;
            seen.push_back(t);
            return t.done < after;
        });
        const net::Result r = ftp.Get("lento.zip", local, 1 << 20);
        EXPECT_EQ(r.failure, net::Failure::Cancelled) << r.detail;
        EXPECT_EQ(ReadAll(local), "la copia anterior");
        ASSERT_FALSE(seen.empty());
        EXPECT_GE(seen.back().done, after);
        EXPECT_LT(seen.back().done, static_cast<int64_t>(bytes.size()));
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].done, seen[i - 1].done);
        armed = false;
        const std::string other = dir.File("corto.zip");
        EXPECT_EQ(ftp.Get("corto.zip", other, 1 << 20).failure, net::Failure::Cancelled);
        EXPECT_FALSE(std::filesystem::exists(other));
        ftp.Resume();
        const net::Result next = ftp.Get("corto.zip", other, 1 << 20);
        EXPECT_TRUE(next) << next.detail;
        EXPECT_EQ(ReadAll(other), "abc");
        std::filesystem::remove(other);
    }
}

net::MailMessage Message(const std::string& to);

// An upload over a slow link: servers that read it at a steady pace of at
// most 64 KB a second (some 50 KB with the pauses between reads, still
// tens of times the slowest rate allowed) through a small receive
// buffer, so that what they have not read waits on the client's side, as
// on a real link. The client hands a file of 512 KB to the system at once,
// and its last byte long before the server has read it: an FTP upload and
// a mail with an attachment of that size arrive whole, though what was
// still queued after the last byte took more than twice the stall time to
// leave. A server that stops reading an upload after 64 KB ends it once
// the stall time passes without the rest leaving, or when the user cancels
// while the rest waits to leave (the stall time is then longer than the
// test). The file the upload was for never appears.
TEST_F(NetServers, AnUploadOverASlowLinkEndsOnlyOnceItsLastBytesHaveLeft)
{
    constexpr int kRate = 64 * 1024;
    constexpr int kSize = 8 * kRate;
    LoopbackOptions o;
    o.ftp = true;
    o.smtp = "slow";
    o.uploadRate = kRate;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    std::string bytes;
    for (int i = 0; i < kSize; ++i)
        bytes += static_cast<char>('a' + i * 7 % 26);
    // What the server reads of an "atasco" upload, and as much again: more
    // than the server's buffers take, less than the client's.
    const std::string stuck = bytes.substr(0, 2 * 64 * 1024);
    // A text that quoted-printable must take care of: a dot at the start of
    // a line (which SMTP would double), a blank at the end of one, "=", a
    // line longer than a mail's line, and accents.
    const std::string body = ".punto\nblanco al final \nigual = signo\n" + std::string(200, 'x') + "\nse\xC3\xB1or\n";

    struct Case {
        std::string name;
        std::string file;   // the FTP upload's file; empty: the mail
        const std::string* content;
        int stallSeconds;
        bool cancel;        // cancelled once nothing moves
        net::Failure failure;
    };
    const std::vector<Case> cases = {
        {"FTP upload at a steady rate", "lento.zip", &bytes, 3, false, net::Failure::None},
        {"mail at a steady rate", "", &bytes, 3, false, net::Failure::None},
        {"FTP upload to a server that stops reading", "atasco-1.zip", &stuck, 3, false, net::Failure::Transfer},
        {"cancelled while its last bytes wait", "atasco-2.zip", &stuck, 3600, true, net::Failure::Cancelled},
    };
    struct Outcome {
        net::Result result;
        int64_t told = 0;   // the most bytes the progress callback was told of
    };
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cases.size(); ++i) {
        threads.emplace_back([&c = cases[i], &out = outcomes[i], &body, this] {
            int still = 0;   // calls in a row that were told of no more bytes
            const net::Progress progress = [&](const net::Transferred& t) {
                still = t.done == out.told ? still + 1 : 0;
                out.told = std::max(out.told, t.done);
                return !(c.cancel && out.told > 0 && still >= 5);
            };
            if (c.file.empty()) {
                net::Endpoint e = Local(servers.smtpPort);
                e.stallSeconds = c.stallSeconds;
                net::SmtpClient smtp(e, progress);
                net::MailMessage m = Message("ana@ies.es");
                m.body = body;
                m.attachments = {{"horarios.zip", "application/zip", *c.content}};
                out.result = smtp.Send(m);
                return;
            }
            net::Endpoint e = Secure(servers.ftpPort, net::Tls::Required, "tienda", "secreto-ftp");
            e.stallSeconds = c.stallSeconds;
            net::FtpClient ftp(e, progress);
            out.result = ftp.Put(c.file, *c.content);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Case& c = cases[i];
        const Outcome& out = outcomes[i];
        EXPECT_EQ(out.result.failure, c.failure) << out.result.detail;
        if (c.failure == net::Failure::Transfer) {
            EXPECT_EQ(out.result.cause, net::Cause::TooSlow);
        }
        if (c.failure != net::Failure::None) {
            EXPECT_LT(out.told, static_cast<int64_t>(c.content->size()));
            EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/" + c.file));
            continue;
        }
        // Whole, and the progress callback was told so.
        EXPECT_GE(out.told, static_cast<int64_t>(c.content->size()));
        if (!c.file.empty()) {
            EXPECT_TRUE(ReadAll(servers.Root() + "/" + c.file) == bytes);
            continue;
        }
        const auto mails = servers.Mails();
        ASSERT_EQ(mails.size(), 1u);
        const std::string parsed = testing::ParsedMail(servers.Log() + "/mail-1.eml");
        EXPECT_NE(parsed.find("attachment: horarios.zip application/zip " + std::to_string(kSize) + " " + bytes.substr(0, 5)),
                  std::string::npos)
            << parsed;
        EXPECT_NE(parsed.find("body: .punto|blanco al final |igual = signo|" + std::string(200, 'x') + "|se\xC3\xB1or|"),
                  std::string::npos)
            << parsed;
        // The long line of the text went in lines of at most 76 characters.
        std::istringstream sent(mails[0].first);
        int pieces = 0;
        for (std::string line; std::getline(sent, line);) {
            if (line.find("xxxxxxxxxx") == std::string::npos)
                continue;
            ++pieces;
            EXPECT_LE(line.size(), 77u) << line;   // and the CR
        }
        EXPECT_GE(pieces, 3);
    }
}

// A proxy named in the environment for the life of the object.
class EnvironmentProxy {
public:
    EnvironmentProxy(const char* variable, const std::string& url) : variable_(variable)
    {
        for (const char* v : kVariables)
            ::unsetenv(v);
        ::setenv(variable, url.c_str(), 1);
    }
    ~EnvironmentProxy() { ::unsetenv(variable_); }
    EnvironmentProxy(const EnvironmentProxy&) = delete;
    EnvironmentProxy& operator=(const EnvironmentProxy&) = delete;

    static constexpr const char* kVariables[] = {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"};

private:
    const char* variable_;
};

// A proxy in the environment (common on school networks) would be handed
// the FTP transfer as an HTTP request with the user name and password in
// it, and its refusal taken for a success: FTP and SMTP go straight to
// their server whichever variable names it and whatever TLS setting, the
// proxy sees nothing, and every transfer really happens.
TEST_F(NetServers, FtpAndSmtpTakeNoProxyFromTheEnvironment)
{
    LoopbackOptions o;
    o.ftp = true;
    o.smtp = "starttls";
    o.proxy = true;
    StartSecure(o);
    ASSERT_FALSE(HasFatalFailure());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(servers.proxyPort);
    const std::string bytes(5000, 'p');
    int n = 0;
    for (const char* variable : EnvironmentProxy::kVariables) {
        for (const net::Tls tls : {net::Tls::IfOffered, net::Tls::Required}) {
            SCOPED_TRACE(std::string(variable) + " TLS " + std::to_string(static_cast<int>(tls)));
            EnvironmentProxy environment(variable, proxy);
            const std::string name = "p" + std::to_string(++n) + ".zip";
            net::FtpClient ftp(Secure(servers.ftpPort, tls, "tienda", "secreto-ftp"));
            net::Result r = ftp.Put(name, bytes);
            EXPECT_TRUE(r) << r.detail;
            EXPECT_TRUE(ReadAll(servers.Root() + "/" + name) == bytes);
            const std::string local = dir.File("bajado-" + name);
            r = ftp.Get(name, local, 1 << 20);
            EXPECT_TRUE(r) << r.detail;
            EXPECT_TRUE(ReadAll(local) == bytes) << ReadAll(local).size() << " bytes";
            r = ftp.Delete(name);
            EXPECT_TRUE(r) << r.detail;
            EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/" + name));

            net::SmtpClient smtp(Secure(servers.smtpPort, tls, "centro", "secreto-smtp"));
            r = smtp.Send(Message("ana@ies.es"));
            EXPECT_TRUE(r) << r.detail;
            EXPECT_EQ(servers.Mails().size(), static_cast<size_t>(n));
        }
    }
    const std::string seen = servers.ProxyLog();
    EXPECT_EQ(seen.find("secreto"), std::string::npos) << seen.substr(0, 400);
    EXPECT_EQ(seen.size(), 0u);
}

net::MailMessage Message(const std::string& to)
{
    net::MailMessage m;
    m.from = "jefatura@ies.es";
    m.to = to;
    m.subject = "Horario del curso ma\xC3\xB1" "ana";
    m.body = "Buenos d\xC3\xAD" "as,\nel horario.\n";
    m.attachments.push_back({"P01.pdf", "application/pdf", "%PDF-1.4 uno"});
    m.attachments.push_back({"1A.pdf", "application/pdf", "%PDF-1.4 dos"});
    return m;
}

TEST_F(NetServers, SmtpSendsEveryMessageOverOneConnection)
{
    LoopbackOptions o;
    o.smtp = "plain";
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    {
        // No login, no TLS offered: "when offered" sends in clear.
        net::SmtpClient smtp(Secure(servers.smtpPort, net::Tls::IfOffered));
        for (const char* to : {"ana@ies.es", "luis@ies.es", "rechaza@ies.es", "eva@ies.es"}) {
            const net::Result r = smtp.Send(Message(to));
            if (std::string(to) == "rechaza@ies.es") {
                EXPECT_EQ(r.failure, net::Failure::Server);
                EXPECT_EQ(r.status, 550);
            } else {
                EXPECT_TRUE(r) << r.detail;
            }
        }
        net::MailMessage injected = Message("ana@ies.es");
        injected.subject = "Horario\r\nBcc: otro@ies.es";
        EXPECT_EQ(smtp.Send(injected).failure, net::Failure::BadRequest);
        injected = Message("ana@ies.es\r\nRCPT TO:<otro@ies.es>");
        EXPECT_EQ(smtp.Send(injected).failure, net::Failure::BadRequest);
    }
    const auto mails = servers.Mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_NE(mails[0].second.find("\"to\": [\"ana@ies.es\"]"), std::string::npos);
    EXPECT_NE(mails[1].second.find("\"to\": [\"luis@ies.es\"]"), std::string::npos);
    EXPECT_NE(mails[2].second.find("\"to\": [\"eva@ies.es\"]"), std::string::npos);
    EXPECT_NE(mails[0].second.find("\"authenticated\": false"), std::string::npos);
    // The same client port: one connection carried both messages.
    const auto peer = [](const std::string& json) { return json.substr(json.find("\"peer\""), json.find(']') - json.find("\"peer\"")); };
    EXPECT_EQ(peer(mails[0].second), peer(mails[1].second));

    const std::string parsed = testing::ParsedMail(servers.Log() + "/mail-1.eml");
    EXPECT_NE(parsed.find("subject: Horario del curso ma\xC3\xB1" "ana"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("from: jefatura@ies.es"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("body: Buenos d\xC3\xAD" "as,|el horario.|"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("attachment: P01.pdf application/pdf 12 %PDF-"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("attachment: 1A.pdf application/pdf 12 %PDF-"), std::string::npos) << parsed;
}

// Servers that offer no TLS (the SMTP server offers a login, the FTP server
// wants one): with a login set, "never" and "when offered" refuse before the
// user name and password are sent; the servers never see them.
TEST_F(NetServers, ALoginNeverCrossesAPlainLink)
{
    LoopbackOptions o;
    o.ftp = true;
    o.smtp = "auth";
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    for (const net::Tls tls : {net::Tls::Off, net::Tls::IfOffered}) {
        SCOPED_TRACE(static_cast<int>(tls));
        net::SmtpClient smtp(Secure(servers.smtpPort, tls, "centro", "secreto-smtp"));
        const net::Result mail = smtp.Send(Message("ana@ies.es"));
        EXPECT_EQ(mail.failure, net::Failure::PlainLogin) << mail.detail;
        net::FtpClient ftp(Secure(servers.ftpPort, tls, "tienda", "secreto-ftp"));
        const net::Result put = ftp.Put("datos.zip", "x");
        EXPECT_EQ(put.failure, net::Failure::PlainLogin) << put.detail;
    }
    EXPECT_TRUE(servers.Logins(false).empty());
    EXPECT_TRUE(servers.Logins(true).empty());
    EXPECT_TRUE(servers.Mails().empty());
    EXPECT_FALSE(std::filesystem::exists(servers.Root() + "/datos.zip"));
}

TEST_F(NetServers, SmtpTurnsToTlsWhenOfferedAndChecksTheCertificate)
{
    std::string cert, key;
    ASSERT_TRUE(testing::MakeLoopbackCertificate(dir.path(), cert, key)) << "openssl (scripts/setup.sh)";
    LoopbackOptions o;
    o.smtp = "starttls";
    o.cert = cert;
    o.key = key;
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    net::Endpoint e = Local(servers.smtpPort, "centro", "secreto-smtp");
    e.tls = net::Tls::IfOffered;
    {
        // A certificate nobody vouches for: nothing is sent.
        net::SmtpClient smtp(e);
        EXPECT_EQ(smtp.Send(Message("ana@ies.es")).failure, net::Failure::Tls);
    }
    e.caFile = cert;
    {
        net::SmtpClient smtp(e);
        const net::Result r = smtp.Send(Message("ana@ies.es"));
        EXPECT_TRUE(r) << r.detail;
    }
    e.password = "otra";
    {
        net::SmtpClient smtp(e);
        EXPECT_EQ(smtp.Send(Message("luis@ies.es")).failure, net::Failure::Login);
    }
    const auto mails = servers.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].second.find("\"tls\": true"), std::string::npos);
    EXPECT_NE(mails[0].second.find("\"authenticated\": true"), std::string::npos);
    EXPECT_FALSE(servers.Logins(true).empty());
}

TEST_F(NetServers, SmtpRequiringTlsRefusesAServerWithoutIt)
{
    LoopbackOptions o;
    o.smtp = "auth";
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    net::Endpoint e = Local(servers.smtpPort, "centro", "secreto-smtp");
    e.tls = net::Tls::Required;
    net::SmtpClient smtp(e);
    EXPECT_EQ(smtp.Send(Message("ana@ies.es")).failure, net::Failure::Tls);
    EXPECT_TRUE(servers.Mails().empty());
}

// A server that refuses EHLO knows HELO only: no STARTTLS and no login.
// Asked for TLS or a login it is refused for that reason, not as a server
// error; asked for neither, the message goes over HELO.
TEST_F(NetServers, ASmtpServerThatKnowsHeloOnlyGetsTheReason)
{
    LoopbackOptions o;
    o.smtp = "helo";
    Start(o);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        net::Tls tls;
        const char* user;
        net::Failure failure;
    };
    const Case cases[] = {
        {net::Tls::Required, "", net::Failure::Tls},
        {net::Tls::Required, "centro", net::Failure::Tls},
        {net::Tls::IfOffered, "centro", net::Failure::PlainLogin},
        {net::Tls::Off, "centro", net::Failure::PlainLogin},
        {net::Tls::IfOffered, "", net::Failure::None},
        {net::Tls::Off, "", net::Failure::None},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.tls)) + " " + c.user);
        net::SmtpClient smtp(Secure(servers.smtpPort, c.tls, c.user, *c.user ? "secreto-smtp" : ""));
        const net::Result r = smtp.Send(Message("ana@ies.es"));
        EXPECT_EQ(r.failure, c.failure) << r.detail;
        sent += r ? 1 : 0;
    }
    EXPECT_EQ(sent, 2u);
    EXPECT_EQ(servers.Mails().size(), sent);
}

} // namespace
} // namespace zw
