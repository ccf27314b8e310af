/*
 * Builds the dialog that edits the network settings on three tabs, and installs the menu command
 * that opens it. The constructor creates the widgets, connects their signals and only then loads
 * the settings file into them. Settings() turns the widgets back into a NetworkSettings, both for
 * the warning about the web login, recomputed as the user types, and for OK. OK first refuses
 * texts that Windows-1252 cannot hold, then writes the file, and closes the dialog only if that
 * worked.
 */
#include "exchange/ui/config_red_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "exchange/ui/exchange_ui.h"
#include "model/host.h"
#include "shell/file_commands.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

namespace {

// The page becomes the parent of its fields; BOKClick climbs from a field to this page to find the
// tab to show.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(name);
    tabs->addTab(w, caption);
    return w;
}

// `secret` changes only what is displayed: text() still gives the real characters, which Settings
// and FieldNotKept read.
QLineEdit* Edit(QWidget* parent, const char* name, bool secret = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(255);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// The range also holds for values set by Load: with 1 to 65535, a port of 0 in the settings shows
// as 1, and OK would write that 1.
QSpinBox* Number(QWidget* parent, const char* name, int low, int high)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    return s;
}

// The three ways of a secure connection, in the order of their values in
// the settings file (0, 1, 2).
QComboBox* TlsChoice(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // TlsIndex and TlsOfIndex go by position here: 0 is Off, 1 is IfOffered, 2 is Required. A
    // change of order needs both changed too.
    c->addItems({QStringLiteral("Nunca"), QStringLiteral("Si el servidor lo ofrece"), QStringLiteral("Obligatoria")});
    return c;
}

// The inverse of TlsOfIndex: Required gives 2, which comes back as Required. What is neither Off
// nor Required lands on the middle choice, 1.
int TlsIndex(net::Tls t) { return t == net::Tls::Off ? 0 : t == net::Tls::Required ? 2 : 1; }
// An index other than 0 and 2 counts as IfOffered, the -1 of a combo box without a selection
// included.
net::Tls TlsOfIndex(int i) { return i == 0 ? net::Tls::Off : i == 2 ? net::Tls::Required : net::Tls::IfOffered; }

// The buddy link does more than tie label and field together: BOKClick searches the labels by it
// to name the field it refuses, so a text field added without Row would be reported without a
// caption.
void Row(QFormLayout* form, QWidget* parent, const char* labelName, const char* caption, QWidget* field)
{
    QLabel* label = NamedLabel(parent, labelName, QString::fromUtf8(caption));
    label->setBuddy(field);
    form->addRow(label, field);
}

} // namespace

// The order matters: ShowWebLoginWarning reads the widgets of all three tabs through Settings(),
// so they must exist before a signal can reach it.
TFormConfigRed::TFormConfigRed(Host& host, const std::string& iniPath, QWidget* parent)
    : QDialog(parent), host_(host), iniPath_(iniPath)
{
    setObjectName("FormConfigRed");
    setWindowTitle(QString::fromUtf8("Configuración de red"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    TabNube = Page(PageControl, "TabNube", QString::fromUtf8("Horarios en la nube"));
    TabZentaControl = Page(PageControl, "TabZentaControl", QString::fromUtf8("ZentaControl"));
    TabCorreo = Page(PageControl, "TabCorreo", QString::fromUtf8("Correo y conexión"));

    {
        QWidget* p = TabNube;
        auto* form = new QFormLayout(p);
        // The assignment inside the argument stores the new field in its member before Row
        // receives it; the rows below do the same.
        Row(form, p, "LServidor", "Servidor:", EdServidor = Edit(p, "EdServidor"));
        Row(form, p, "LPuertoHTTP", "Puerto HTTP:", EdPuertoHTTP = Number(p, "EdPuertoHTTP", 1, 65535));
        CBHTTPS = new QCheckBox(QString::fromUtf8("Usar HTTPS"), p);
        CBHTTPS->setObjectName("CBHTTPS");
        form->addRow(QString(), CBHTTPS);
        Row(form, p, "LUsuarioHTTP", "Usuario HTTP:", EdUsuarioHTTP = Edit(p, "EdUsuarioHTTP"));
        Row(form, p, "LPasswordHTTP", "Contraseña HTTP:", EdPasswordHTTP = Edit(p, "EdPasswordHTTP", true));
        // Shown or hidden by ShowWebLoginWarning, first at the end of Load.
        LAvisoHTTP = NamedLabel(p, "LAvisoHTTP",
                                QString::fromUtf8("Sin HTTPS, el usuario y la contraseña HTTP viajan sin cifrar."));
        LAvisoHTTP->setWordWrap(true);
        LAvisoHTTP->setStyleSheet(QStringLiteral("color: #b00000;"));
        form->addRow(QString(), LAvisoHTTP);
        Row(form, p, "LPuertoFTP", "Puerto FTP:", EdPuertoFTP = Number(p, "EdPuertoFTP", 1, 65535));
        Row(form, p, "LUsuarioFTP", "Usuario FTP:", EdUsuarioFTP = Edit(p, "EdUsuarioFTP"));
        Row(form, p, "LPasswordFTP", "Contraseña FTP:", EdPasswordFTP = Edit(p, "EdPasswordFTP", true));
        Row(form, p, "LTLSFTP", "Conexión segura FTP:", CBTLSFTP = TlsChoice(p, "CBTLSFTP"));
        // Starts empty; ShowTlsEffects writes the text that belongs to the choice above it.
        LTLSFTPEfecto = NamedLabel(p, "LTLSFTPEfecto", QString());
        LTLSFTPEfecto->setWordWrap(true);
        MarkRunTime(LTLSFTPEfecto);
        form->addRow(QString(), LTLSFTPEfecto);
        Row(form, p, "LIdCentro", "Identificador del centro:", EdIdCentro = Edit(p, "EdIdCentro"));
    }
    {
        QWidget* p = TabZentaControl;
        auto* form = new QFormLayout(p);
        Row(form, p, "LIdCentroZC", "Código del centro:", EdIdCentroZC = Edit(p, "EdIdCentroZC"));
        Row(form, p, "LServidorZC", "Servidor FTP:", EdServidorZC = Edit(p, "EdServidorZC"));
        Row(form, p, "LPuertoZC", "Puerto FTP:", EdPuertoZC = Number(p, "EdPuertoZC", 1, 65535));
        Row(form, p, "LUsuarioZC", "Usuario FTP:", EdUsuarioZC = Edit(p, "EdUsuarioZC"));
        Row(form, p, "LPasswordZC", "Contraseña FTP:", EdPasswordZC = Edit(p, "EdPasswordZC", true));
        Row(form, p, "LTLSZC", "Conexión segura FTP:", CBTLSZC = TlsChoice(p, "CBTLSZC"));
        LTLSZCEfecto = NamedLabel(p, "LTLSZCEfecto", QString());
        LTLSZCEfecto->setWordWrap(true);
        MarkRunTime(LTLSZCEfecto);
        form->addRow(QString(), LTLSZCEfecto);
        Row(form, p, "LClaveInicial", "Clave inicial de los profesores:",
            EdClaveInicial = Edit(p, "EdClaveInicial", true));
    }
    {
        QWidget* p = TabCorreo;
        auto* form = new QFormLayout(p);
        Row(form, p, "LPuertoSMTP", "Puerto SMTP:", EdPuertoSMTP = Number(p, "EdPuertoSMTP", 1, 65535));
        Row(form, p, "LTLSSMTP", "Conexión segura SMTP:", CBTLSSMTP = TlsChoice(p, "CBTLSSMTP"));
        Row(form, p, "LCertificadosCA", "Certificados de confianza (archivo):",
            EdCertificadosCA = Edit(p, "EdCertificadosCA"));
        Row(form, p, "LEsperaConexion", "Espera de la conexión (s):",
            EdEsperaConexion = Number(p, "EdEsperaConexion", 1, 3600));
        Row(form, p, "LEsperaDatos", "Espera de los datos (s):", EdEsperaDatos = Number(p, "EdEsperaDatos", 1, 3600));
    }

    BOK = NamedButton(this, "BOK", QStringLiteral("OK"));
    BCancelar = NamedButton(this, "BCancelar", QStringLiteral("Cancelar"));
    // Enter in a field then presses OK.
    BOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(ButtonRow({BOK, BCancelar}));
    connect(BOK, &QPushButton::clicked, this, &TFormConfigRed::BOKClick);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The usual port follows the choice of HTTPS; a port of the user's own
    // stays.
    connect(CBHTTPS, &QCheckBox::toggled, this, [this](bool https) {
        // `https` is the new state, so the port is compared with the usual one of the old state.
        // Ticking the box turns 80 into 443 and unticking turns 443 into 80, while 8080 stays
        // either way.
        if (EdPuertoHTTP->value() == (https ? 80 : 443))
            EdPuertoHTTP->setValue(https ? 443 : 80);
        ShowWebLoginWarning();
    });
    connect(EdUsuarioHTTP, &QLineEdit::textChanged, this, &TFormConfigRed::ShowWebLoginWarning);
    connect(EdPasswordHTTP, &QLineEdit::textChanged, this, &TFormConfigRed::ShowWebLoginWarning);
    // Both services always log in: what each choice of a secure connection
    // does for them is said under it.
    connect(CBTLSFTP, &QComboBox::currentIndexChanged, this, &TFormConfigRed::ShowTlsEffects);
    connect(CBTLSZC, &QComboBox::currentIndexChanged, this, &TFormConfigRed::ShowTlsEffects);
    // No fixed size: the window opens as large as its texts need, the
    // wrapped explanations included, as the other dialogs do.
    MarkDesignedCaptions(*this);

    // Comes last because filling the fields already sends the signals connected above.
    Load(ReadNetworkSettings(iniPath_));
}

// Fills each widget from `s`; the counterpart of Settings(), so a new setting needs its line in
// both.
void TFormConfigRed::Load(const NetworkSettings& s)
{
    EdServidor->setText(FromCp1252(s.webHost));
    // With HTTPS on and port 80 in the settings, setting the port first would let the toggle turn
    // it into 443.
    CBHTTPS->setChecked(s.https);   // before the port, which its change may set
    EdPuertoHTTP->setValue(s.httpPort);
    EdUsuarioHTTP->setText(FromCp1252(s.httpUser));
    EdPasswordHTTP->setText(FromCp1252(s.httpPassword));
    EdPuertoFTP->setValue(s.ftpPort);
    EdUsuarioFTP->setText(FromCp1252(s.ftpUser));
    EdPasswordFTP->setText(FromCp1252(s.ftpPassword));
    CBTLSFTP->setCurrentIndex(TlsIndex(s.ftpTls));
    EdIdCentro->setText(FromCp1252(s.centreId));
    EdIdCentroZC->setText(FromCp1252(s.attendanceCode));
    EdServidorZC->setText(FromCp1252(s.attendanceFtpHost));
    EdPuertoZC->setValue(s.attendanceFtpPort);
    EdUsuarioZC->setText(FromCp1252(s.attendanceFtpUser));
    EdPasswordZC->setText(FromCp1252(s.attendanceFtpPassword));
    CBTLSZC->setCurrentIndex(TlsIndex(s.attendanceFtpTls));
    EdClaveInicial->setText(FromCp1252(s.initialPassword));
    EdPuertoSMTP->setValue(s.smtpPort);
    CBTLSSMTP->setCurrentIndex(TlsIndex(s.smtpTls));
    EdCertificadosCA->setText(FromCp1252(s.caFile));
    EdEsperaConexion->setValue(s.connectSeconds);
    EdEsperaDatos->setValue(s.stallSeconds);
    // Called outright, because a widget sends no change signal when it is given the value it
    // already has: a combo box starts at index 0, so a loaded Off would leave its explanation
    // empty.
    ShowWebLoginWarning();
    ShowTlsEffects();
}

// Judges the fields as they stand in the dialog, not the saved file, so the warning comes and goes
// before anything is written.
void TFormConfigRed::ShowWebLoginWarning()
{
    LAvisoHTTP->setVisible(WebLoginInClear(Settings()));
}

// Either combo box refreshes both explanations; the one that did not change just gets the same
// text again.
void TFormConfigRed::ShowTlsEffects()
{
    LTLSFTPEfecto->setText(FromCp1252(FtpTlsChoiceText(host_, TlsOfIndex(CBTLSFTP->currentIndex()))));
    LTLSZCEfecto->setText(FromCp1252(FtpTlsChoiceText(host_, TlsOfIndex(CBTLSZC->currentIndex()))));
}

// Builds the settings from the widgets without checking them: characters that Windows-1252 lacks
// are BOKClick's concern, which calls FieldNotKept first.
NetworkSettings TFormConfigRed::Settings() const
{
    // Blanks at the ends, easily pasted along with a host or user name, are dropped.
    const auto text = [](const QLineEdit* e) { return ToCp1252(e->text().trimmed()); };
    NetworkSettings s;
    s.webHost = text(EdServidor);
    s.httpPort = EdPuertoHTTP->value();
    s.https = CBHTTPS->isChecked();
    s.httpUser = text(EdUsuarioHTTP);
    // Passwords skip `text` and its trimming, since a blank at either end may be part of them.
    s.httpPassword = ToCp1252(EdPasswordHTTP->text());
    s.ftpPort = EdPuertoFTP->value();
    s.ftpUser = text(EdUsuarioFTP);
    s.ftpPassword = ToCp1252(EdPasswordFTP->text());
    s.ftpTls = TlsOfIndex(CBTLSFTP->currentIndex());
    s.centreId = text(EdIdCentro);
    s.attendanceCode = text(EdIdCentroZC);
    s.attendanceFtpHost = text(EdServidorZC);
    s.attendanceFtpPort = EdPuertoZC->value();
    s.attendanceFtpUser = text(EdUsuarioZC);
    s.attendanceFtpPassword = ToCp1252(EdPasswordZC->text());
    s.attendanceFtpTls = TlsOfIndex(CBTLSZC->currentIndex());
    s.initialPassword = ToCp1252(EdClaveInicial->text());
    s.smtpPort = EdPuertoSMTP->value();
    s.smtpTls = TlsOfIndex(CBTLSSMTP->currentIndex());
    s.caFile = text(EdCertificadosCA);
    s.connectSeconds = EdEsperaConexion->value();
    s.stallSeconds = EdEsperaDatos->value();
    return s;
}

// Gives the first text field, in the order of the tabs and their rows, with a character that
// Windows-1252 cannot hold, or null when all can be saved. The list names each line edit of the
// dialog; one added later must join it, or its characters would be lost on saving without a
// message.
QLineEdit* TFormConfigRed::FieldNotKept() const
{
    for (QLineEdit* e : {EdServidor, EdUsuarioHTTP, EdPasswordHTTP, EdUsuarioFTP, EdPasswordFTP, EdIdCentro,
                         EdIdCentroZC, EdServidorZC, EdUsuarioZC, EdPasswordZC, EdClaveInicial, EdCertificadosCA}) {
        if (!KeptInCp1252(e->text()))
            return e;
    }
    return nullptr;
}

// Both failures return with the dialog still open, so what the user typed is kept for another try.
void TFormConfigRed::BOKClick()
{
    // The file keeps Windows-1252 texts: a character it lacks would be
    // saved as "?", a password changed without a word.
    if (QLineEdit* field = FieldNotKept()) {
        QString caption;
        // The label that Row made the field's buddy gives the name the user knows it by.
        for (const QLabel* label : findChildren<QLabel*>()) {
            if (label->buddy() == field)
                caption = label->text();
        }
        // "Contraseña FTP:" becomes "Contraseña FTP", to stand between the quotes of the message.
        while (caption.endsWith(':'))
            caption.chop(1);
        // The field may be on a tab that is not showing, where it could not take the focus. Of its
        // ancestors only the tab's page has an index in PageControl; the others give -1 and are
        // passed over.
        for (QWidget* page = field->parentWidget(); page; page = page->parentWidget()) {
            if (PageControl->indexOf(page) >= 0)
                PageControl->setCurrentWidget(page);
        }
        field->setFocus();
        ShowMessageBox(this,
                       FormattedMessage(host_, "SRedCaracterNoGuardable",
                                        "El campo «%s» tiene caracteres que no se pueden guardar en %s.",
                                        ToCp1252(caption), std::string(kNetworkSettingsFile)),
                       CaptionAtencion(host_), MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // Settings() is read again here, after the check, so what is written is what the fields hold
    // now.
    if (!WriteNetworkSettings(iniPath_, Settings())) {
        ShowMessageBox(this,
                       FormattedMessage(host_, "SErrorGrabarConfig",
                                        "No se ha podido grabar el archivo de configuración %s", iniPath_),
                       CaptionAtencion(host_), MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // 1 is QDialog::Accepted; Cancelar ends through reject() with 0.
    done(1);
}

// Adds the entry to each of the two menus that exists and ties both entries to one command. The
// command is connected even when neither menu is found.
void InstallNetworkSettingsCommand(TMainForm& main)
{
    const char* command = "MConfigurarRedClick";
    const std::pair<const char*, const char*> entries[] = {{"MUtilidades0", "MConfigurarRed0"},
                                                           {"MUtilidades", "MConfigurarRed"}};
    for (const auto& [menuName, entryName] : entries) {
        auto* menu = main.findChild<QMenu*>(QString::fromLatin1(menuName));
        // Skips a menu the window lacks, and an entry already there, so that a second call adds no
        // duplicate.
        if (!menu || main.findChild<QAction*>(QString::fromLatin1(entryName)))
            continue;
        QAction* entry = menu->addAction(QString::fromUtf8("Configuración de &red..."));
        // This is the name the test above looks for.
        entry->setObjectName(entryName);
        MarkDesigned(entry);
        main.Commands().AddControl(command, entry);
    }
    // The lambda keeps a reference to `main`, so the window must live as long as the command can
    // run.
    main.Commands().Connect(command, [&main] { main.RunDialog("TFormConfigRed"); });
}

} // namespace zw
