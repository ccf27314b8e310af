// E-mail of timetables without a window: the address check, the PDF names,
// the bodies as the settings file keeps them, and sends over a loopback
// SMTP server with PDFs that a fake renderer writes (or fails to).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "exchange/email.h"
#include "exchange/network_settings.h"
#include "exchange_fixture.h"
#include "net/loopback.h"
#include "shell/settings.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::WriteAll;
using testing::LoopbackOptions;
using testing::LoopbackServers;
using testing::TempDir;

TEST(EmailAddress, TheChecksOfTheAddressAreTheseAndNoOthers)
{
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"ana@ies.es", true},
        {"Ana.Perez@correo.ies.es", true},
        {"ana@@ies.es", true},          // two "@" in a row pass
        {"ana@.es", true},              // a "." right after the "@" passes
        {"a b@ies.es", true},           // blanks pass
        {"1ana@ies.es", false},         // starts with a digit
        {"ana.perez@ies", false},       // its only "." before the "@"
        {"ana@ies.", false},            // ends with "."
        {"ana@ies", false},             // no "."
        {"", false},
        {"\xF1" "a@ies.es", false},     // a letter outside a-z
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << c.address;
    EXPECT_TRUE(IsLetter('z'));
    EXPECT_FALSE(IsLetter('\xD1'));
}

TEST(EmailFiles, PdfNamesAreSafe)
{
    EXPECT_EQ(PdfFileStem("PER"), "PER");
    EXPECT_EQ(PdfFileStem("1\xBA" "A"), "1_A");
    EXPECT_EQ(PdfFileStem("../x"), "___x");
    EXPECT_EQ(PdfFileStem("a/b\\c"), "a_b_c");
    EXPECT_EQ(PdfFileStem(""), "_");
}

TEST(EmailBody, BodiesSurviveTheSettingsFile)
{
    Model m;
    Settings s;
    AppState app;
    std::string longLine;
    for (int i = 0; i < 30; ++i)
        longLine += "palabra" + std::to_string(i) + " ";
    StoreEmailBody("Estimado profesor:\r\n\r\n" + longLine + "\nUn saludo.\n\n\n", m.TextoEmailProfes);
    std::string lines;
    for (int i = 0; i < 25; ++i)
        lines += "linea " + std::to_string(i) + "\n";
    StoreEmailBody(lines, m.TextoEmailAdmin);

    Model back;
    ASSERT_EQ(ReadSettingsImage(SettingsImage(m, s, app, ProgramSettings), back, s, app, ProgramSettings),
              SettingsLoad::Read);
    const std::string text = EmailBodyText(back.TextoEmailProfes);
    EXPECT_EQ(text.substr(0, 21), "Estimado profesor:\n\np");
    EXPECT_EQ(text.substr(text.size() - 11), "\nUn saludo.");
    std::string joined = text;
    for (char& c : joined) {
        if (c == '\n')
            c = ' ';
    }
    EXPECT_NE(joined.find(longLine.substr(0, longLine.size() - 1)), std::string::npos);
    const std::string admin = EmailBodyText(back.TextoEmailAdmin);
    EXPECT_EQ(admin.substr(admin.size() - 8), "linea 19");
}

// PDFs as the weekly report would write them, except for the names in
// `fails`.
class FakePdfs : public TimetablePdfs {
public:
    std::set<std::string> fails;
    std::vector<std::string> rendered;
    bool Render(int kind, std::string_view list, const std::string& path) override
    {
        rendered.push_back(std::to_string(kind) + std::string(list));
        if (fails.count(std::string(list)))
            return false;
        WriteAll(path, "%PDF-1.4\n" + std::to_string(kind) + std::string(list) + "\n%%EOF\n");
        return true;
    }
};

struct EmailSend : ::testing::Test {
    TempDir dir;
    LoopbackServers servers;
    testing::RecordingHost host;
    FakePdfs pdfs;
    const MailTexts texts{"jefatura@ies.es", "Horario", "Adjunto su horario.\nUn saludo."};

    void Start()
    {
        LoopbackOptions o;
        o.smtp = "starttls";
        o.tls = true;
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), o, error)) << error;
    }
    net::Endpoint Smtp(int port) const
    {
        net::Endpoint e;
        e.host = "127.0.0.1";
        e.port = port;
        e.user = "centro";
        e.password = "secreto-smtp";
        e.tls = net::Tls::IfOffered;
        e.caFile = servers.Cert();
        e.connectSeconds = e.stallSeconds = 5;
        return e;
    }
};

TEST_F(EmailSend, EveryTeacherIsAccountedFor)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // The undetermined teacher ("*") is nobody to mail and is not counted.
    const std::vector<TeacherRow> teachers = {
        {1, "PER", "Ana", "", "ana@ies.es"},       {2, "SIN", "Sin correo", "", "no-es-correo"},
        {3, "NOM", "No marcado", "", "nom@ies.es"}, {4, "ROT", "Sin PDF", "", "rot@ies.es"},
        {5, "*", "", "", ""},                       {6, "REC", "Rechazado", "", "rechaza@ies.es"},
        {7, "LOP", "Luis", "", "luis@ies.es"},
    };
    const std::vector<TutoredGroup> groups = {{"1A", "PER"}, {"1B", "per"}, {"2A", "PER"}, {"3A", "LOP"}};
    TeacherMarks marks;
    marks.Toggle(3);
    pdfs.fails = {",ROT,"};
    const std::string folder = dir.File("pdf");
    fs::create_directories(folder);
    // A PDF left from before may not pass for ROT's.
    WriteAll(folder + "/P-ROT.pdf", "%PDF-1.4\nantiguo\n%%EOF\n");

    MailReport report;
    std::vector<std::string> progress;
    {
        net::SmtpClient smtp(Smtp(servers.smtpPort));
        report = SendTeacherTimetables(host, teachers, marks, groups, texts, pdfs, smtp, folder,
                                       [&](const TeacherRow& t, int number, int count) {
                                           progress.push_back(t.ABREV + " " + std::to_string(number) + "/"
                                                              + std::to_string(count));
                                           return true;
                                       });
    }
    EXPECT_EQ(TeachersToMail(teachers, marks), 5);
    const std::vector<std::string> expectedProgress = {"PER 1/5", "SIN 2/5", "ROT 3/5", "REC 4/5", "LOP 5/5"};
    EXPECT_EQ(progress, expectedProgress);
    ASSERT_EQ(report.outcomes.size(), 5u);
    EXPECT_EQ(report.Sent(), 2);
    EXPECT_EQ(report.NotSent(), 3);
    EXPECT_TRUE(report.outcomes[0].sent);
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[1].why), "no tiene una dirección de correo válida");
    EXPECT_EQ(report.outcomes[2].abbreviation, "ROT");
    EXPECT_EQ(report.outcomes[2].why, "no se ha podido generar el horario de ROT");
    EXPECT_EQ(report.outcomes[3].abbreviation, "REC");
    EXPECT_NE(report.outcomes[3].why.find("el servidor ha respondido con un error"), std::string::npos);
    EXPECT_TRUE(report.outcomes[4].sent);
    EXPECT_EQ(Cp1252ToUtf8(MailReportSummary(host, report)), "Mensajes enviados: 2. Sin enviar: 3.");
    EXPECT_NE(MailReportDetails(host, report).find("ROT (Sin PDF) <rot@ies.es>: no se ha podido generar"),
              std::string::npos);

    const auto mails = servers.Mails();
    ASSERT_EQ(mails.size(), 2u);
    const std::string ana = testing::ParsedMail(servers.Log() + "/mail-1.eml");
    EXPECT_NE(ana.find("to: ana@ies.es"), std::string::npos) << ana;
    EXPECT_NE(ana.find("subject: Horario"), std::string::npos) << ana;
    EXPECT_NE(ana.find("body: Adjunto su horario.|Un saludo."), std::string::npos) << ana;
    // Her timetable and both groups she tutors (case counts: 1B is not hers).
    EXPECT_NE(ana.find("attachment: PER.pdf application/pdf"), std::string::npos) << ana;
    EXPECT_NE(ana.find("attachment: 1A.pdf application/pdf"), std::string::npos) << ana;
    EXPECT_NE(ana.find("attachment: 2A.pdf application/pdf"), std::string::npos) << ana;
    EXPECT_EQ(ana.find("1B.pdf"), std::string::npos) << ana;
    const std::string luis = testing::ParsedMail(servers.Log() + "/mail-2.eml");
    EXPECT_NE(luis.find("attachment: 3A.pdf"), std::string::npos) << luis;
    EXPECT_EQ(std::count(pdfs.rendered.begin(), pdfs.rendered.end(), "1,NOM,"), 0);
}

TEST_F(EmailSend, AServerThatCannotBeReachedEndsTheSendAndSaysSo)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const int port = servers.smtpPort;
    servers.Stop();
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "ana@ies.es"}, {2, "LOP", "Luis", "", "luis@ies.es"}};
    net::SmtpClient smtp(Smtp(port));
    const MailReport report =
        SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
    ASSERT_EQ(report.outcomes.size(), 2u);
    EXPECT_EQ(report.Sent(), 0);
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[0].why), "no se puede conectar con el servidor: el servidor rechaza la conexión")
        << report.outcomes[0].why;
    EXPECT_EQ(report.outcomes[1].why.rfind("no se ha intentado: no se puede conectar", 0), 0u) << report.outcomes[1].why;
    EXPECT_EQ(pdfs.rendered.size(), 1u);   // nothing more was rendered once the server was out of reach
}

// Servers where the login cannot go over TLS: one that offers no TLS
// (with TLS never or when offered) and one that knows HELO only. The first
// teacher gets the reason, the others are not tried (nor rendered), and no
// message reaches the server.
TEST_F(EmailSend, ALoginThatCannotGoOverTlsEndsTheSend)
{
    const std::string plainLogin = "el usuario y la contraseña no se envían por una conexión sin cifrar";
    const std::string notOffered =
        "el servidor no ofrece una conexión cifrada, y el usuario y la contraseña no se envían sin cifrar";
    const std::string tls = "no se ha podido establecer una conexión segura con el servidor";
    struct Case {
        const char* server;
        net::Tls tls;
        const std::string& reason;
    };
    const Case cases[] = {
        {"auth", net::Tls::Off, plainLogin},
        {"auth", net::Tls::IfOffered, notOffered},
        {"helo", net::Tls::IfOffered, notOffered},
        {"helo", net::Tls::Required, tls},
    };
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "ana@ies.es"},
                                              {2, "LOP", "Luis", "", "luis@ies.es"},
                                              {3, "EVA", "Eva", "", "eva@ies.es"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " TLS " + std::to_string(static_cast<int>(c.tls)));
        LoopbackServers server;
        LoopbackOptions o;
        o.smtp = c.server;
        std::string error;
        ASSERT_TRUE(server.Start(dir.File("server"), dir.File("log" + std::to_string(++n)), o, error)) << error;
        pdfs.rendered.clear();
        net::Endpoint e = Smtp(server.smtpPort);
        e.tls = c.tls;
        net::SmtpClient smtp(e);
        const MailReport report =
            SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
        ASSERT_EQ(report.outcomes.size(), 3u);
        EXPECT_EQ(report.Sent(), 0);
        const std::string why = Cp1252ToUtf8(report.outcomes[0].why);
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
        EXPECT_EQ(why.find(" ("), std::string::npos) << "the library's words after the program's own cause: " << why;
        for (size_t i = 1; i < 3; ++i)
            EXPECT_EQ(Cp1252ToUtf8(report.outcomes[i].why), "no se ha intentado: " + why);
        EXPECT_EQ(pdfs.rendered.size(), 1u);
        EXPECT_TRUE(server.Mails().empty());
    }
}

// A server's refusal is told in its own words: a message refused after its
// data keeps the server's text (and the next teacher still gets his); a
// server that greets with 421 (not available) is asked once, not once per
// teacher.
TEST_F(EmailSend, AServersRefusalKeepsItsWordsAndA421EndsTheSend)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "bloqueado@ies.es"},
                                              {2, "LOP", "Luis", "", "luis@ies.es"}};
    {
        net::SmtpClient smtp(Smtp(servers.smtpPort));
        const MailReport report =
            SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
        ASSERT_EQ(report.outcomes.size(), 2u);
        const std::string why = Cp1252ToUtf8(report.outcomes[0].why);
        EXPECT_NE(why.find("554 5.7.1 Mensaje rechazado: el adjunto no está permitido"), std::string::npos) << why;
        EXPECT_EQ(why.find("Weird"), std::string::npos) << why;
        EXPECT_TRUE(report.outcomes[1].sent) << report.outcomes[1].why;
    }

    LoopbackServers busy;
    LoopbackOptions o;
    o.smtp = "busy";
    std::string error;
    ASSERT_TRUE(busy.Start(dir.File("busy"), dir.File("busylog"), o, error)) << error;
    const std::vector<TeacherRow> three = {{1, "PER", "Ana", "", "ana@ies.es"},
                                           {2, "LOP", "Luis", "", "luis@ies.es"},
                                           {3, "EVA", "Eva", "", "eva@ies.es"}};
    net::SmtpClient smtp(Smtp(busy.smtpPort));
    const MailReport report = SendTeacherTimetables(host, three, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
    ASSERT_EQ(report.outcomes.size(), 3u);
    EXPECT_EQ(report.Sent(), 0);
    const std::string why = Cp1252ToUtf8(report.outcomes[0].why);
    EXPECT_NE(why.find("421 4.3.2 Servicio no disponible"), std::string::npos) << why;
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(Cp1252ToUtf8(report.outcomes[i].why), "no se ha intentado: " + why);
    EXPECT_EQ(ReadAll(dir.File("busylog") + "/smtp-connections.txt"), "1");
}

// Servers that never answer: one that greets and then is silent, one that
// is silent from the start, one that takes the first message whole and
// then says nothing. The first teacher waits once and reads that the
// server did not answer in time (or, once the message had gone, that the
// transfer stopped); the others are not tried, and no second connection
// is made.
TEST_F(EmailSend, AServerThatDoesNotAnswerEndsTheSendAfterOneWait)
{
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "ana@ies.es"},
                                              {2, "LOP", "Luis", "", "luis@ies.es"},
                                              {3, "EVA", "Eva", "", "eva@ies.es"}};
    for (const char* mode : {"stall", "silent", "mute"}) {
        SCOPED_TRACE(mode);
        LoopbackServers server;
        LoopbackOptions o;
        o.smtp = mode;
        std::string error;
        const std::string log = dir.File(std::string("log-") + mode);
        ASSERT_TRUE(server.Start(dir.File("server"), log, o, error)) << error;
        pdfs.rendered.clear();
        net::Endpoint e = Smtp(server.smtpPort);
        e.connectSeconds = e.stallSeconds = 1;
        e.user.clear();   // the mute server offers neither TLS nor a login
        e.password.clear();
        net::SmtpClient smtp(e);
        const MailReport report =
            SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
        ASSERT_EQ(report.outcomes.size(), 3u);
        EXPECT_EQ(report.Sent(), 0);
        EXPECT_EQ(report.NotTried(), 2);
        const std::string why = Cp1252ToUtf8(report.outcomes[0].why);
        const bool mute = std::string(mode) == "mute";
        EXPECT_NE(why.find(mute ? "la transferencia se ha detenido" : "no ha respondido a tiempo"), std::string::npos)
            << why;
        EXPECT_EQ(why.find("se ha cortado"), std::string::npos) << why;
        EXPECT_TRUE(report.outcomes[0].tried);
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_FALSE(report.outcomes[i].tried);
            EXPECT_EQ(Cp1252ToUtf8(report.outcomes[i].why), "no se ha intentado: " + why);
        }
        EXPECT_EQ(pdfs.rendered.size(), 1u);
        EXPECT_EQ(ReadAll(log + "/smtp-connections.txt"), "1");
        EXPECT_EQ(Cp1252ToUtf8(MailReportSummary(host, report)),
                  "Mensajes enviados: 0. Sin enviar: 3. De ellos, no se han intentado: 2.");
    }
}

// "Cancelar" during a wait for a server that does not answer ends the send
// there (long before the server's time is up), and the others are not
// tried.
TEST_F(EmailSend, CancelDuringAWaitForTheServerEndsTheSend)
{
    LoopbackServers server;
    LoopbackOptions o;
    o.smtp = "stall";
    std::string error;
    const std::string log = dir.File("log-stall");
    ASSERT_TRUE(server.Start(dir.File("server"), log, o, error)) << error;
    net::Endpoint e = Smtp(server.smtpPort);
    e.connectSeconds = e.stallSeconds = 600;   // the test's own time limit ends a send that is not cancelled
    // The user cancels once the server holds the connection.
    int calls = 0;
    net::SmtpClient smtp(e, [&](const auto&...) {
        ++calls;
        return !fs::exists(log + "/smtp-connections.txt");
    });
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "ana@ies.es"},
                                              {2, "LOP", "Luis", "", "luis@ies.es"}};
    const MailReport report = SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, dir.path());
    ASSERT_EQ(report.outcomes.size(), 2u);
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(report.outcomes[0].sent);
    EXPECT_TRUE(report.outcomes[0].tried);
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[0].why), "envío cancelado");
    EXPECT_FALSE(report.outcomes[1].tried);
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[1].why), "no se ha intentado: envío cancelado");
}

// A send is a run of steps: the connection, the greeting, the login and
// each teacher's message, and the user may stop it between two teachers.
// Whichever step fails, the report says exactly who was sent mail (S), who
// was not because of it (F) and who was not tried (N), the server holds the
// messages of S and no others, and the send leaves nothing of its own in
// the folder where its PDFs were made.
TEST_F(EmailSend, EachStepThatFailsLeavesAnExactReportAndNothingBehind)
{
    struct Case {
        const char* name;
        const char* server;          // "" none listening
        const char* password;
        int refused;                 // the teacher (from 1) whose message the server refuses, 0 none
        int stopBefore;              // the teacher before whom the user stops, 0 never
        const char* expected;
    };
    const Case cases[] = {
        {"connection", "", "secreto-smtp", 0, 0, "FNN"},
        {"greeting", "silent", "secreto-smtp", 0, 0, "FNN"},
        {"answer after the greeting", "stall", "secreto-smtp", 0, 0, "FNN"},
        {"service not available", "busy", "secreto-smtp", 0, 0, "FNN"},
        {"login", "starttls", "otra", 0, 0, "FNN"},
        {"first message", "starttls", "secreto-smtp", 1, 0, "FSS"},
        {"second message", "starttls", "secreto-smtp", 2, 0, "SFS"},
        {"third message", "starttls", "secreto-smtp", 3, 0, "SSF"},
        {"stop before the first", "starttls", "secreto-smtp", 0, 1, "NNN"},
        {"stop before the second", "starttls", "secreto-smtp", 0, 2, "SNN"},
        {"stop before the third", "starttls", "secreto-smtp", 0, 3, "SSN"},
        {"nothing fails", "starttls", "secreto-smtp", 0, 0, "SSS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServers server;
        LoopbackOptions o;
        o.smtp = *c.server ? c.server : "starttls";
        o.tls = true;
        std::string error;
        const std::string log = dir.File("log" + std::to_string(++n));
        ASSERT_TRUE(server.Start(dir.File("server"), log, o, error)) << error;
        const int port = server.smtpPort;
        if (!*c.server)
            server.Stop();
        std::vector<TeacherRow> teachers = {{1, "PER", "Ana", "", "ana@ies.es"},
                                            {2, "LOP", "Luis", "", "luis@ies.es"},
                                            {3, "EVA", "Eva", "", "eva@ies.es"}};
        if (c.refused > 0)
            teachers[static_cast<size_t>(c.refused - 1)].EMAIL = "bloqueado@ies.es";
        const std::string base = dir.File("base" + std::to_string(n));
        fs::create_directories(base);
        net::Endpoint e = Smtp(port);
        e.caFile = server.Cert();
        e.password = c.password;
        // A server that never answers is given up after a second; the others
        // have all the time a busy machine needs.
        const bool silent = std::string(c.server) == "stall" || std::string(c.server) == "silent";
        e.connectSeconds = e.stallSeconds = silent ? 1 : 60;
        MailReport report;
        {
            ScratchFolder folder(base);
            ASSERT_FALSE(folder.Path().empty());
            net::SmtpClient smtp(e);
            report = SendTeacherTimetables(host, teachers, TeacherMarks(), {}, texts, pdfs, smtp, folder.Path(),
                                           [&](const TeacherRow&, int number, int) { return number != c.stopBefore; });
        }
        ASSERT_EQ(report.outcomes.size(), 3u);
        std::string states;
        std::vector<std::string> sentTo;
        for (const MailOutcome& out : report.outcomes) {
            states += out.sent ? 'S' : out.tried ? 'F' : 'N';
            EXPECT_EQ(out.sent, out.why.empty()) << out.why;
            if (!out.tried) {
                EXPECT_EQ(out.why.rfind("no se ha intentado: ", 0), 0u) << out.why;
            }
            if (out.sent)
                sentTo.push_back(out.address);
        }
        EXPECT_EQ(states, c.expected) << report.outcomes[0].why << " / " << report.outcomes[1].why;
        const auto mails = server.Mails();
        ASSERT_EQ(mails.size(), sentTo.size());
        for (size_t i = 0; i < mails.size(); ++i)
            EXPECT_NE(mails[i].second.find("\"" + sentTo[i] + "\""), std::string::npos) << mails[i].second;
        EXPECT_TRUE(fs::is_empty(base)) << c.name;
    }
}

// A folder that a send stopped short left behind (the program ended in the
// middle) goes with the next send; a folder of a send that runs, one not
// yet an hour old and one of another name stay.
TEST(EmailFiles, TheFolderOfASendStoppedShortGoesWithTheNextSend)
{
    TempDir dir;
    const std::string base = dir.File("tmp");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    auto make = [&](const std::string& name, bool aged) {
        const std::string path = base + "/" + name;
        fs::create_directories(path);
        WriteAll(path + "/P-PER.pdf", "%PDF-1.4\n%%EOF\n");
        if (aged)
            fs::last_write_time(path, old);
        return path;
    };
    const std::string left = make("zentawin-correo-Ab12Cd", true);
    const std::string running = make("zentawin-correo-Xy34Zw", true);
    const std::string recent = make("zentawin-correo-Qr56St", false);
    const std::string other = make("zentawin-correo-mio", true);
    const std::string users = make("correo-Ab12Cd", true);
    FolderLock held;
    ASSERT_EQ(held.Lock(running, false), FolderLock::State::Held);
    std::string made;
    {
        ScratchFolder folder(base);
        made = folder.Path();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.rfind(base + "/zentawin-correo-", 0), 0u) << made;
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(fs::exists(left));
        for (const std::string& kept : {running, recent, other, users})
            EXPECT_TRUE(fs::exists(kept + "/P-PER.pdf")) << kept;
        // Another send that starts meanwhile leaves this one's folder alone.
        fs::last_write_time(made, old);
        ScratchFolder second(base);
        EXPECT_TRUE(fs::is_directory(made));
    }
    EXPECT_FALSE(fs::exists(made));
}

// Every failure reads its cause in Spanish; the library's words follow in
// brackets only where the program has no cause of its own to give (and
// the server's own words after an error it replied with), and the
// program's own English words for a datum it refused never show.
TEST(NetworkMessages, EachFailureSaysItsCauseInSpanishFirst)
{
    testing::RecordingHost host;
    struct Case {
        net::Result r;
        const char* expected;
    };
    const Case cases[] = {
        {{net::Failure::Connect, 0, "Failed to connect: Connection refused", net::Cause::Refused},
         "no se puede conectar con el servidor: el servidor rechaza la conexión"},
        {{net::Failure::Connect, 0, "Could not resolve host: x", net::Cause::HostNotFound},
         "no se puede conectar con el servidor: no hay ningún servidor con ese nombre, o no hay red"},
        {{net::Failure::Connect, 0, "Connection timed out", net::Cause::NoAnswer},
         "no se puede conectar con el servidor: no ha respondido a tiempo"},
        {{net::Failure::Connect, 0, "No route to host"}, "no se puede conectar con el servidor (No route to host)"},
        {{net::Failure::Transfer, 0, "server response timeout", net::Cause::NoAnswer},
         "el servidor no ha respondido a tiempo"},
        {{net::Failure::Transfer, 0, "Send failure: Broken pipe"},
         "la conexión con el servidor se ha cortado (Send failure: Broken pipe)"},
        {{net::Failure::Transfer, 0, "Operation too slow. Less than 1024 bytes/sec transferred the last 30 seconds",
          net::Cause::TooSlow},
         "la transferencia se ha detenido o iba demasiado lenta"},
        {{net::Failure::Tls, 0, "STARTTLS not supported.", net::Cause::TlsNotOffered},
         "no se ha podido establecer una conexión segura con el servidor: el servidor no la ofrece"},
        {{net::Failure::Tls, 0, "SSL certificate problem", net::Cause::Certificate},
         "no se ha podido establecer una conexión segura con el servidor: su certificado no es de confianza"},
        {{net::Failure::Tls, 0, "SSL connect error"},
         "no se ha podido establecer una conexión segura con el servidor (SSL connect error)"},
        {{net::Failure::Login, 535, "Login denied"}, "el servidor no acepta el usuario o la contraseña"},
        {{net::Failure::PlainLogin, 0, {}}, "el usuario y la contraseña no se envían por una conexión sin cifrar"},
        {{net::Failure::PlainLogin, 0, "Requested SSL level failed", net::Cause::TlsNotOffered},
         "el servidor no ofrece una conexión cifrada, y el usuario y la contraseña no se envían sin cifrar"},
        {{net::Failure::Server, 554, "554 5.7.1 Mensaje rechazado"},
         "el servidor ha respondido con un error (554 5.7.1 Mensaje rechazado)"},
        {net::Result::Refused("host name \"a b\"", net::Cause::BadHost), "el nombre del servidor no es válido"},
        {net::Result::Refused("port 0", net::Cause::BadPort), "el puerto del servidor no es válido"},
        {net::Result::Refused("sender address", net::Cause::BadSender), "la dirección del remitente no es válida"},
        {net::Result::Refused("recipient address", net::Cause::BadRecipient),
         "la dirección del destinatario no es válida"},
        {net::Result::Refused("subject", net::Cause::BadHeader),
         "el asunto o el nombre de un adjunto tiene caracteres que no se pueden enviar"},
        {net::Result::Refused("file name", net::Cause::BadPath), "el nombre del archivo en el servidor no es válido"},
        {{net::Failure::Cancelled, 0, "Callback aborted"}, "cancelado"},
        {{net::Failure::TooLarge, 0, "Maximum file size exceeded"}, "el servidor ha enviado más datos de los esperados"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp1252ToUtf8(NetFailureText(host, c.r)), c.expected);

    // On the road: a host name that cannot stand in a URL is named in
    // Spanish before anything is sent.
    net::Endpoint e;
    e.host = "smtp ies";
    e.port = 25;
    net::SmtpClient smtp(e);
    net::MailMessage m;
    m.from = "jefatura@ies.es";
    m.to = "ana@ies.es";
    EXPECT_EQ(Cp1252ToUtf8(NetFailureText(host, smtp.Send(m))), "el nombre del servidor no es válido");
}

// The account of a send is a notice only when every message went: one
// where some did not is a warning and one where none did a failure, both
// under "Atención".
TEST(EmailAccount, ASendThatFailedIsShownAsAFailure)
{
    testing::RecordingHost host;
    struct Case {
        const char* states;   // per person: S sent, F failed, N not tried
        MessageIcon icon;
        const char* caption;
    };
    const Case cases[] = {
        {"S", MessageIcon::Information, "Información"}, {"SS", MessageIcon::Information, "Información"},
        {"SF", MessageIcon::Warning, "Atención"},       {"FS", MessageIcon::Warning, "Atención"},
        {"SN", MessageIcon::Warning, "Atención"},       {"F", MessageIcon::Error, "Atención"},
        {"FF", MessageIcon::Error, "Atención"},         {"FN", MessageIcon::Error, "Atención"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        MailReport report;
        for (const char* p = c.states; *p; ++p)
            report.outcomes.push_back({"A", "Ana", "ana@ies.es", *p == 'S', *p != 'N', *p == 'S' ? "" : "no"});
        EXPECT_EQ(MailReportIcon(report), c.icon);
        EXPECT_EQ(Cp1252ToUtf8(MailReportCaption(host, report)), c.caption);
    }
}

// How far a transfer went, as the progress bars say it: bytes below 10 KB,
// whole KB below 10 MB, whole MB from there; "de" the size when it is
// known.
TEST(NetworkMessages, TheBytesOfATransferReadAsABarShowsThem)
{
    struct Case {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {{0, "0 bytes"},           {1, "1 byte"},         {10239, "10239 bytes"},
                          {10240, "10 KB"},         {10 * 1048576 - 1, "10239 KB"}, {10 * 1048576, "10 MB"},
                          {3LL << 40, "3145728 MB"}};
    for (const Case& c : cases)
        EXPECT_EQ(ByteCountText(c.bytes), c.text) << c.bytes;
    testing::RecordingHost host;
    EXPECT_EQ(TransferredText(host, {112, 28 * 1024}), "112 bytes de 28 KB");
    EXPECT_EQ(TransferredText(host, {0, 64}), "0 bytes de 64 bytes");
    EXPECT_EQ(TransferredText(host, {20480, 0}), "20 KB");
}

TEST_F(EmailSend, TheAdministrationGetsEveryTimetableInTwoFiles)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(AdministrationAddressProblem(host, "admin@ies.es\r\nBcc: x@y.es").empty());
    EXPECT_FALSE(AdministrationAddressProblem(host, "1admin@ies.es").empty());
    EXPECT_TRUE(AdministrationAddressProblem(host, "admin@ies.es").empty());
    EXPECT_FALSE(MailSetupProblem(host, "", "jefatura@ies.es").empty());
    EXPECT_FALSE(MailSetupProblem(host, "smtp.ies.es", "jefatura").empty());
    {
        net::SmtpClient smtp(Smtp(servers.smtpPort));
        const MailReport report = SendAdministrationTimetables(host, "admin@ies.es", texts, pdfs, smtp, dir.path());
        EXPECT_EQ(report.Sent(), 1);
    }
    const std::string mail = testing::ParsedMail(servers.Log() + "/mail-1.eml");
    EXPECT_NE(mail.find("attachment: Prof.pdf application/pdf"), std::string::npos) << mail;
    EXPECT_NE(mail.find("attachment: Grup.pdf application/pdf"), std::string::npos) << mail;
    const std::vector<std::string> expected = {"1", "2"};
    EXPECT_EQ(pdfs.rendered, expected);
}

} // namespace
} // namespace zw
