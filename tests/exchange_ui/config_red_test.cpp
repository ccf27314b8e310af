// The network settings window: what it shows comes from Zentawin.ini, "OK"
// writes it back there (the other settings of the file kept, the file
// readable by its owner only), "Cancelar" and a file that cannot be written
// change nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "exchange/network_settings.h"
#include "exchange/ui/config_red_form.h"
#include "exchange_window_fixture.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

namespace zw {
namespace {

struct NetworkSettingsWindow : test::ExchangeWindowTest {
    std::string Ini() const { return Start() + "/Zentawin.ini"; }
    std::string Bytes() const { return ReadWholeFile(Ini()).value_or("<unreadable>"); }
    void SetUp() override
    {
        StartWithSmallSchool();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(AtomicWriteFile(Ini(), "[Idioma]\nIdioma=Castellano\n[Nube]\nServidor=viejo.example\n"
                                           "UsuarioFTP=tienda\n[Red]\nEsperaDatos=45\n"));
        InstallNetworkSettingsCommand(*main);
    }
};

TEST_F(NetworkSettingsWindow, OkWritesTheFieldsAndKeepsTheRestOfTheFile)
{
    for (const char* entry : {"MConfigurarRed0", "MConfigurarRed"}) {
        ASSERT_NE(main->Commands().Action(entry), nullptr) << entry;
        EXPECT_TRUE(main->Commands().Action(entry)->isEnabled()) << entry;
    }
    bool shown = false;
    zw::testing::OnNextModalOf<TFormConfigRed>([&](TFormConfigRed* d) {
        shown = true;
        // What the file holds, and the defaults of what it does not.
        EXPECT_EQ(d->EdServidor->text(), "viejo.example");
        EXPECT_EQ(d->EdUsuarioFTP->text(), "tienda");
        EXPECT_EQ(d->EdEsperaDatos->value(), 45);
        EXPECT_EQ(d->EdPuertoFTP->value(), 21);
        EXPECT_EQ(d->CBTLSFTP->currentIndex(), 1);
        EXPECT_EQ(d->EdPasswordFTP->echoMode(), QLineEdit::Password);
        // The web scripts over HTTPS unless the file says otherwise.
        EXPECT_TRUE(d->CBHTTPS->isChecked());
        EXPECT_EQ(d->EdPuertoHTTP->value(), 443);
        EXPECT_TRUE(d->LAvisoHTTP->isHidden());
        d->EdServidor->setText(" horarios.example ");
        d->EdPasswordFTP->setText("secreto");
        d->EdUsuarioFTP->clear();
        d->EdPuertoZC->setValue(2121);
        d->CBTLSSMTP->setCurrentIndex(2);
        d->CBHTTPS->setChecked(true);
        d->BOK->click();
    });
    ASSERT_TRUE(main->Commands().Run("MConfigurarRedClick"));
    ASSERT_TRUE(shown);

    const NetworkSettings s = ReadNetworkSettings(Ini());
    EXPECT_EQ(s.webHost, "horarios.example");
    EXPECT_EQ(s.ftpPassword, "secreto");
    EXPECT_EQ(s.ftpUser, "");
    EXPECT_EQ(s.attendanceFtpPort, 2121);
    EXPECT_EQ(s.smtpTls, net::Tls::Required);
    EXPECT_TRUE(s.https);
    EXPECT_EQ(s.stallSeconds, 45);
    const IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("Idioma", "Idioma", ""), "Castellano");
    EXPECT_FALSE(ini.KeyExists("Nube", "UsuarioFTP"));
    struct stat st {};
    ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Plain HTTP with a login: the window says the password travels in clear,
// and the usual port follows the choice.
TEST_F(NetworkSettingsWindow, PlainHttpWithALoginIsToldInTheWindow)
{
    ASSERT_TRUE(AtomicWriteFile(Ini(), "[Nube]\nServidor=web.example\nHTTPS=0\nUsuarioHTTP=web\n"));
    TFormConfigRed d(main->host(), Ini());
    EXPECT_FALSE(d.CBHTTPS->isChecked());
    EXPECT_EQ(d.EdPuertoHTTP->value(), 80);
    EXPECT_FALSE(d.LAvisoHTTP->isHidden());
    EXPECT_EQ(d.LAvisoHTTP->text(), QString::fromUtf8("Sin HTTPS, el usuario y la contraseña HTTP viajan sin cifrar."));
    d.CBHTTPS->setChecked(true);
    EXPECT_TRUE(d.LAvisoHTTP->isHidden());
    EXPECT_EQ(d.EdPuertoHTTP->value(), 443);
    d.CBHTTPS->setChecked(false);
    EXPECT_FALSE(d.LAvisoHTTP->isHidden());
    EXPECT_EQ(d.EdPuertoHTTP->value(), 80);
    // Without a login nothing travels in clear; a port of one's own stays.
    d.EdUsuarioHTTP->clear();
    EXPECT_TRUE(d.LAvisoHTTP->isHidden());
    d.EdPuertoHTTP->setValue(8080);
    d.CBHTTPS->setChecked(true);
    EXPECT_EQ(d.EdPuertoHTTP->value(), 8080);
}

// Both services always log in, and a login never travels unencrypted: the
// window says under each choice of a secure connection what it does for
// them ("Nunca" can never connect, "Si el servidor lo ofrece" acts as
// "Obligatoria").
TEST_F(NetworkSettingsWindow, EachChoiceOfASecureConnectionSaysWhatItDoes)
{
    TFormConfigRed d(main->host(), Ini());
    const struct {
        int index;
        const char* says;
    } cases[] = {{0, "no se conectará"}, {1, "igual que con «Obligatoria»"}, {2, "Solo se conecta a un servidor"}};
    for (QComboBox* choice : {d.CBTLSFTP, d.CBTLSZC}) {
        QLabel* effect = choice == d.CBTLSFTP ? d.LTLSFTPEfecto : d.LTLSZCEfecto;
        for (const auto& c : cases) {
            SCOPED_TRACE(choice->objectName().toStdString() + " " + std::to_string(c.index));
            choice->setCurrentIndex(c.index);
            EXPECT_TRUE(effect->text().contains(QString::fromUtf8(c.says))) << effect->text().toStdString();
        }
    }
    // What the file holds is said as the window opens.
    EXPECT_TRUE(TFormConfigRed(main->host(), Ini()).LTLSFTPEfecto->text().contains(QString::fromUtf8("Obligatoria")));
}

// The texts of the window's page `page` that are not whole where they
// stand: a label lower or narrower than its text needs at its width, or
// reaching past its page.
std::vector<std::string> TextsNotWhole(QTabWidget& pages, int page)
{
    pages.setCurrentIndex(page);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget* shown = pages.widget(page);
    std::vector<std::string> out;
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int height = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        const QRect where(label->mapTo(shown, QPoint(0, 0)), label->size());
        if (label->height() < height || (!label->wordWrap() && label->width() < label->sizeHint().width()) ||
            !shown->rect().contains(where))
            out.push_back(label->objectName().toStdString() + " " + std::to_string(label->width()) + "x" +
                          std::to_string(label->height()) + ", needs " + std::to_string(height) + ": " +
                          label->text().toStdString());
    }
    return out;
}

// Every text of the window is whole at the size it opens with (the window
// fits its content), on every page; a longer explanation of a choice of a
// secure connection, and the warning of a login without HTTPS, shown
// later make the window as high as they need.
TEST_F(NetworkSettingsWindow, EveryTextIsWholeAtTheOpeningSize)
{
    ASSERT_TRUE(AtomicWriteFile(Ini(), "[Nube]\nServidor=web.example\n"));
    TFormConfigRed d(main->host(), Ini());
    ASSERT_TRUE(zw::testing::ShowActive(d));
    for (int page = 0; page < d.PageControl->count(); ++page)
        EXPECT_EQ(TextsNotWhole(*d.PageControl, page), std::vector<std::string>{}) << page;
    for (QComboBox* choice : {d.CBTLSFTP, d.CBTLSZC})
        for (int index = 0; index < choice->count(); ++index) {
            SCOPED_TRACE(choice->objectName().toStdString() + " " + std::to_string(index));
            choice->setCurrentIndex(index);
            EXPECT_EQ(TextsNotWhole(*d.PageControl, choice == d.CBTLSFTP ? 0 : 1), std::vector<std::string>{});
        }
    d.CBHTTPS->setChecked(false);
    d.EdUsuarioHTTP->setText(QStringLiteral("web"));
    ASSERT_FALSE(d.LAvisoHTTP->isHidden());
    EXPECT_EQ(TextsNotWhole(*d.PageControl, 0), std::vector<std::string>{});
}

TEST_F(NetworkSettingsWindow, CancelAndAFileThatCannotBeWrittenChangeNothing)
{
    const std::string before = Bytes();
    zw::testing::OnNextModalOf<TFormConfigRed>([](TFormConfigRed* d) {
        d->EdServidor->setText("otro.example");
        d->BCancelar->click();
    });
    ASSERT_TRUE(main->Commands().Run("MConfigurarRedClick"));
    EXPECT_EQ(Bytes(), before);

    // A settings file in a folder that is not there: told, and the window
    // stays open with what was typed.
    const std::string nowhere = dir.File("no-such-folder") + "/Zentawin.ini";
    TFormConfigRed d(main->host(), nowhere);
    d.EdServidor->setText("otro.example");
    zw::testing::MessageBoxes boxes;
    d.BOKClick();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(d.result(), 1);
    EXPECT_EQ(d.EdServidor->text(), "otro.example");
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// The file keeps Windows-1252 texts: a password with a character it lacks
// would be written with "?" in its place. It is refused with a message
// naming the field, whose page is shown, and nothing is written; one the
// file can keep is kept exactly.
TEST_F(NetworkSettingsWindow, AFieldWithACharacterTheFileCannotKeepIsRefused)
{
    const std::string before = Bytes();
    TFormConfigRed d(main->host(), Ini());
    d.PageControl->setCurrentWidget(d.TabCorreo);
    d.EdPasswordZC->setText(QString::fromUtf8("clave-\u015D"));
    zw::testing::MessageBoxes boxes;
    d.BOKClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "El campo «Contraseña FTP» tiene caracteres que no se pueden guardar en Zentawin.ini.");
    EXPECT_NE(d.result(), 1);
    EXPECT_EQ(d.PageControl->currentWidget(), d.TabZentaControl);
    EXPECT_EQ(Bytes(), before);

    d.EdPasswordZC->setText(QString::fromUtf8("clave-ñ€"));
    d.BOKClick();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(ReadNetworkSettings(Ini()).attendanceFtpPassword, "clave-\xF1\x80");
}

} // namespace
} // namespace zw
