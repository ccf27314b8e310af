// E-mail of timetables without a window: the address check, the PDF names,
// the bodies as the settings file keeps them, and sends over a loopback
// SMTP server with PDFs that a fake renderer writes (or fails to).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "exchange/email.h"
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
    const std::vector<TeacherRow> teachers = {
        {1, "PER", "Ana", "", "ana@ies.es"},       {2, "SIN", "Sin correo", "", "no-es-correo"},
        {3, "NOM", "No marcado", "", "nom@ies.es"}, {4, "ROT", "Sin PDF", "", "rot@ies.es"},
        {5, "REC", "Rechazado", "", "rechaza@ies.es"}, {6, "LOP", "Luis", "", "luis@ies.es"},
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
    {
        net::SmtpClient smtp(Smtp(servers.smtpPort));
        report = SendTeacherTimetables(host, teachers, marks, groups, texts, pdfs, smtp, folder);
    }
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
    EXPECT_NE(report.outcomes[0].why.find("no se puede conectar con el servidor"), std::string::npos);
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
    const std::string tls = "no se ha podido establecer una conexión segura con el servidor";
    struct Case {
        const char* server;
        net::Tls tls;
        const std::string& reason;
    };
    const Case cases[] = {
        {"auth", net::Tls::Off, plainLogin},
        {"auth", net::Tls::IfOffered, plainLogin},
        {"helo", net::Tls::IfOffered, plainLogin},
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
