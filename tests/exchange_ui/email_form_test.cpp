// The e-mail window over the real main window, the weekly report's PDFs and
// a loopback SMTP server: every marked teacher gets one message with the
// PDF of his or her timetable (and of the group he or she tutors), the
// administration one with all of them, and the texts go back into the
// settings when the window closes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QPushButton>
#include <QTimer>
#include <QPlainTextEdit>

#include <cstring>
#include <filesystem>

#include "exchange/ui/enviar_email_form.h"
#include "exchange/ui/teacher_list.h"
#include "exchange_window_fixture.h"
#include "platform/codepage.h"
#include "shell/message_boxes.h"

namespace zw {
namespace {

struct EmailWindow : test::ExchangeWindowTest {
    void SetUp() override
    {
        StartWithSmallSchool([](Model& m) {
            std::strcpy(m.Teachers[0].EMAIL, "ana@ies.es");
            std::strcpy(m.Teachers[1].EMAIL, "luis@ies.es");
            std::strcpy(m.Groups[0].TUTOR(), "PER");
        });
        ASSERT_FALSE(HasFatalFailure());
        testing::LoopbackOptions o;
        o.smtp = "starttls";
        o.tls = true;
        StartServers(o);
    }

    std::unique_ptr<TFormEnviarEmail> Dialog()
    {
        std::unique_ptr<TFormEnviarEmail> d(
            dynamic_cast<TFormEnviarEmail*>(Windows().dialogs.at("TFormEnviarEmail")(*main)));
        d->EdSMTPEmailCentro->setText("127.0.0.1");
        d->EdDireccionEmailCentro->setText("jefatura@ies.es");
        d->EdUsuarioEmailCentro->setText("centro");
        d->EdPasswordEmailCentro->setText("secreto-smtp");
        return d;
    }
};

TEST_F(EmailWindow, EveryTeacherGetsOneMessageWithTheTimetablePdf)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(main->Commands().IsEnabled("MEnviarEmailClick"));
    auto d = Dialog();
    ASSERT_EQ(d->Teachers().rowCount(), 2);
    EXPECT_EQ(d->Teachers().data(d->Teachers().index(0, TeacherListModel::EMAIL)).toString(), "ana@ies.es");
    d->EdTituloEmailProfes->setText(QString::fromUtf8("Horario del curso 2016-2017 (versión definitiva)"));
    d->MemoTextoEmailProfes->setPlainText(QString::fromUtf8("Buenos días:\nSe adjunta su horario."));
    testing::MessageBoxes boxes;
    d->BEnviarProfesClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Mensajes enviados: 2. Sin enviar: 0.");
    EXPECT_EQ(d->result(), QDialog::Accepted);

    const auto mails = servers.Mails();
    ASSERT_EQ(mails.size(), 2u);
    const std::string ana = testing::ParsedMail(servers.Log() + "/mail-1.eml");
    EXPECT_NE(ana.find("to: ana@ies.es"), std::string::npos) << ana;
    EXPECT_NE(ana.find("subject: Horario del curso 2016-2017 (versión definitiva)"), std::string::npos) << ana;
    EXPECT_NE(ana.find("body: Buenos días:|Se adjunta su horario."), std::string::npos) << ana;
    EXPECT_NE(ana.find("attachment: PER.pdf application/pdf"), std::string::npos) << ana;
    EXPECT_NE(ana.find("attachment: 1A.pdf application/pdf"), std::string::npos) << ana;
    const std::string luis = testing::ParsedMail(servers.Log() + "/mail-2.eml");
    EXPECT_NE(luis.find("attachment: LOP.pdf application/pdf"), std::string::npos) << luis;
    EXPECT_EQ(luis.find("1A.pdf"), std::string::npos) << luis;
    for (const std::string& mail : {ana, luis}) {
        size_t at = 0, pdfs = 0;
        while ((at = mail.find("application/pdf", at)) != std::string::npos) {
            ++pdfs;
            const size_t line = mail.find('\n', at);
            EXPECT_EQ(mail.substr(line - 5, 5), "%PDF-") << mail;
            at = line;
        }
        EXPECT_GE(pdfs, 1u);
    }
    EXPECT_NE(mails[0].second.find("\"authenticated\": true"), std::string::npos);

    // The texts are the settings' now.
    const Model& m = program->model;
    EXPECT_STREQ(m.SMTPEmailCentro, "127.0.0.1");
    EXPECT_STREQ(m.TituloEmailProfes, "Horario del curso 2016-2017 (versi\xF3" "n definitiva)");
    EXPECT_EQ(EmailBodyText(m.TextoEmailProfes), "Buenos d\xED" "as:\nSe adjunta su horario.");
}

TEST_F(EmailWindow, TheAdministrationGetsAllTimetablesAndAnUnmarkedTeacherNothing)
{
    ASSERT_FALSE(HasFatalFailure());
    {
        auto d = Dialog();
        d->BDesmarcaTodosClick();
        testing::MessageBoxes boxes;
        d->BEnviarProfesClick();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "No hay ningún profesor marcado.");
        d->EdDireccionEmailAdmin->setText("admin@ies.es\nBcc: otro@ies.es");
        d->BEnviarAdminClick();
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], "La dirección del destinatario no es válida.");
        d->EdDireccionEmailAdmin->setText("admin@ies.es");
        d->BEnviarAdminClick();
        ASSERT_EQ(boxes.texts.size(), 3u);
        EXPECT_EQ(boxes.texts[2], "Mensajes enviados: 1. Sin enviar: 0.");
    }
    const auto mails = servers.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = testing::ParsedMail(servers.Log() + "/mail-1.eml");
    EXPECT_NE(mail.find("to: admin@ies.es"), std::string::npos) << mail;
    EXPECT_NE(mail.find("attachment: Prof.pdf application/pdf"), std::string::npos) << mail;
    EXPECT_NE(mail.find("attachment: Grup.pdf application/pdf"), std::string::npos) << mail;
}

// A send to a server that greets and then never answers: while it waits,
// the window says which teacher the send has come to, takes no input but
// "Cancelar", and "Cancelar" stops the send there; the account tells who
// was not tried.
TEST_F(EmailWindow, CancelStopsASendThatWaitsForTheServer)
{
    ASSERT_FALSE(HasFatalFailure());
    testing::LoopbackServers stalled;
    testing::LoopbackOptions o;
    o.smtp = "stall";
    std::string error;
    const std::string log = dir.File("stall-log");
    ASSERT_TRUE(stalled.Start(dir.File("stall"), log, o, error)) << error;
    // Waits far longer than the test's own time limit: only "Cancelar" ends
    // this send in time.
    ASSERT_TRUE(AtomicWriteFile(Start() + "/Zentawin.ini",
                                "[Email]\nPuertoSMTP=" + std::to_string(stalled.smtpPort) + "\nTLS=0\n"
                                "[Red]\nEsperaConexion=3600\nEsperaDatos=3600\n"));
    auto d = Dialog();
    d->EdUsuarioEmailCentro->clear();
    d->EdPasswordEmailCentro->clear();

    // The user presses "Cancelar" once the server holds the connection.
    QString shown;
    bool othersEnabled = true;
    QTimer cancel;
    cancel.setInterval(10);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (!d->Sending() || !std::filesystem::exists(log + "/smtp-connections.txt"))
            return;
        cancel.stop();
        shown = d->LProgreso->text();
        othersEnabled = d->BEnviarProfes->isEnabled() || d->EdTituloEmailProfes->isEnabled()
                        || d->wwDBGridProfes->isEnabled() || d->PageControl1->tabBar()->isEnabled();
        EXPECT_TRUE(d->BCancelarProfes->isEnabled());
        d->BCancelarProfes->click();
    });
    cancel.start();
    testing::MessageBoxes boxes;
    d->BEnviarProfesClick();
    EXPECT_EQ(shown, "Enviando 1 de 2: PER");
    EXPECT_FALSE(othersEnabled);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Mensajes enviados: 0. Sin enviar: 2. De ellos, no se han intentado: 1.");
    const MailReport& report = d->LastReport();
    ASSERT_EQ(report.outcomes.size(), 2u);
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[0].why), "envío cancelado");
    EXPECT_EQ(Cp1252ToUtf8(report.outcomes[1].why), "no se ha intentado: envío cancelado");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(d->BEnviarProfes->isEnabled());
    EXPECT_FALSE(d->LProgreso->isVisible());
}

// The account of a send is titled as what it is: "Información" only when
// every message went; a send where every message failed is under
// "Atención" as an error, one where some failed as a warning. The server
// refuses the messages to Ana's address and to the administration's.
struct EmailWindowRefusing : EmailWindow {
    void SetUp() override
    {
        StartWithSmallSchool([](Model& m) {
            std::strcpy(m.Teachers[0].EMAIL, "rechaza-ana@ies.es");
            std::strcpy(m.Teachers[1].EMAIL, "luis@ies.es");
        });
        ASSERT_FALSE(HasFatalFailure());
        testing::LoopbackOptions o;
        o.smtp = "starttls";
        o.tls = true;
        StartServers(o);
    }
};

TEST_F(EmailWindowRefusing, TheAccountOfASendIsTitledAsAFailureWhenMessagesFailed)
{
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        std::vector<int> marked;   // teacher rows; empty: the administration's send
        const char* text;
        const char* title;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"every message failed", {0}, "Mensajes enviados: 0. Sin enviar: 1.", "Atención", QMessageBox::Critical},
        {"some failed", {0, 1}, "Mensajes enviados: 1. Sin enviar: 1.", "Atención", QMessageBox::Warning},
        {"every message went", {1}, "Mensajes enviados: 1. Sin enviar: 0.", "Información", QMessageBox::Information},
        {"the administration's failed", {}, "Mensajes enviados: 0. Sin enviar: 1.", "Atención",
         QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Dialog();
        testing::MessageBoxes boxes;
        if (c.marked.empty()) {
            d->EdDireccionEmailAdmin->setText("rechaza-admin@ies.es");
            d->BEnviarAdminClick();
        } else {
            d->BDesmarcaTodosClick();
            for (const int row : c.marked)
                d->Teachers().Toggle(row);
            d->BEnviarProfesClick();
        }
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.text);
        EXPECT_EQ(boxes.titles[0], c.title);
        EXPECT_EQ(boxes.icons[0], c.icon);
    }
}

// The settings file keeps Windows-1252 texts: a password with a character
// it lacks is not kept with "?" in its place but told, and the stored one
// stays; one it can keep is kept exactly.
TEST_F(EmailWindow, APasswordTheSettingsCannotKeepIsToldAndTheStoredOneStays)
{
    Model& m = program->model;
    std::strcpy(m.PasswordEmailCentro, "antigua");
    {
        auto d = Dialog();
        d->EdPasswordEmailCentro->setText(QString::fromUtf8("clave-\u015D"));
        d->EdUsuarioEmailCentro->setText("otro");
        testing::MessageBoxes boxes;
        d->reject();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "La contraseña tiene caracteres que no se pueden guardar: se conserva la anterior.");
    }
    EXPECT_STREQ(m.PasswordEmailCentro, "antigua");
    EXPECT_STREQ(m.UsuarioEmailCentro, "otro");
    {
        auto d = Dialog();
        d->EdPasswordEmailCentro->setText(QString::fromUtf8("clave-ñ€"));
        d->reject();
    }
    EXPECT_STREQ(m.PasswordEmailCentro, "clave-\xF1\x80");

    // As long as the settings keep (99), kept; one more (pasted), refused
    // with a word and the stored one stays.
    for (const size_t length : {size_t(99), size_t(100)}) {
        SCOPED_TRACE(length);
        const std::string typed(length, 'k');
        auto d = Dialog();
        d->EdPasswordEmailCentro->setText(QString::fromStdString(typed));
        testing::MessageBoxes boxes;
        d->reject();
        if (length == 99) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(std::string(m.PasswordEmailCentro), typed);
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_NE(boxes.texts[0].find("más de 99 caracteres"), std::string::npos) << boxes.texts[0];
            EXPECT_EQ(std::string(m.PasswordEmailCentro), std::string(99, 'k'));
        }
    }
}

} // namespace
} // namespace zw
