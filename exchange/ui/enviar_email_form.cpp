/*
 * Sends timetables as PDF files by e-mail, to the marked teachers or to the administration, and
 * edits the texts and sender settings used for it. The constructor fills the fields from the
 * model, and closing the window copies them back once. Each send button checks its own input and
 * hands a callback to Send, which prepares the server connection, the temporary folder and the PDF
 * printer, runs the callback and shows its report. The work runs inside the click handler, so
 * events are processed between steps to let "Cancelar" through, and busy_ keeps a second send or a
 * close from cutting in.
 */
#include "exchange/ui/enviar_email_form.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cstring>

#include "exchange/network_settings.h"
#include "exchange/ui/exchange_ui.h"
#include "exchange/ui/teacher_list.h"
#include "model/text.h"
#include "printing/report_rows.h"
#include "printing/ui/print_command.h"
#include "printing/ui/weekly_print.h"
#include "shell/file_commands.h"
#include "shell/ui/about_form.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

namespace {

// The weekly report's unattended road, over the program's data. The
// timetables come out as the print command last printed them (in colour
// only once a print dialog asked for it).
class WeeklyPdfs final : public TimetablePdfs {
public:
    // The centre's name is read from the ini file once, here, so the PDFs of one send share it.
    explicit WeeklyPdfs(TMainForm& main)
        : ctx_{main.program.model, main.program.settings, main.program.app, MainPrintState(main), &main.program.dm,
               &main.program.app.LanguageFile, 0, {}, {true, true}, {true, true},
               ReadCentreName(ProgramIniPath(main.program.app))}
    {
    }

    bool Render(int kind, std::string_view list, const std::string& path) override
    {
        // Handles waiting events, for up to about 20 ms, before each PDF, so the window repaints
        // and a click on "Cancelar" is noticed between two of them.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return PrintTimetablesOfKind(ctx_, kind, list, path);
    }

private:
    PrintContext ctx_;
};

// The seven short e-mail settings: 100 bytes, at most 99 characters.
constexpr size_t kEmailSettingSize = 100;

// The default of 99 characters fits a 100-byte setting with its closing zero, as Windows-1252
// takes one byte per character.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 99)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(name);
    tabs->addTab(w, caption);
    return w;
}

} // namespace

// Splits a server typed as "host:port". With a default of 25, "smtp:587" gives "smtp" and 587,
// while "smtp", "smtp:" and "smtp:70000" come back whole with port 25. A text that does not end in
// a usable port is thus treated as a plain host name.
std::pair<std::string, int> SmtpHostAndPort(const std::string& typed, int defaultPort)
{
    const size_t colon = typed.rfind(':');
    // More than one colon, as in a bare IPv6 address, is not taken as a port separator. The length
    // test allows the colon and five digits at most, so the number built below cannot pass 99999
    // and cannot overflow.
    if (colon == std::string::npos || typed.find(':') != colon || colon + 1 == typed.size() || typed.size() - colon > 6)
        return {typed, defaultPort};
    int port = 0;
    for (size_t i = colon + 1; i < typed.size(); ++i) {
        if (typed[i] < '0' || typed[i] > '9')
            return {typed, defaultPort};
        port = port * 10 + (typed[i] - '0');
    }
    if (port < 1 || port > 65535)
        return {typed, defaultPort};
    return {typed.substr(0, colon), port};
}

TFormEnviarEmail::TFormEnviarEmail(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormEnviarEmail");
    setWindowTitle("Enviar emails");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint
                   | Qt::WindowMaximizeButtonHint);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSEmailProfes = Page(PageControl1, "TSEmailProfes", "Email a profesores");
    TSEmailAdmin = Page(PageControl1, "TSEmailAdmin", QString::fromUtf8("Email a la administración"));
    TSConfigEmail = Page(PageControl1, "TSConfigEmail", QString::fromUtf8("Configuración"));

    // The teachers' page.
    wwDBGridProfes = new QTableView(TSEmailProfes);
    wwDBGridProfes->setObjectName("wwDBGridProfes");
    wwDBGridProfes->setMinimumSize(760, 260);
    BMarcaTodos = NamedButton(TSEmailProfes, "BMarcaTodos", "Marcar todos");
    BDesmarcaTodos = NamedButton(TSEmailProfes, "BDesmarcaTodos", "Desmarcar todos");
    LAsuntoProfes = NamedLabel(TSEmailProfes, "LAsuntoProfes", "Asunto:");
    EdTituloEmailProfes = Edit(TSEmailProfes, "EdTituloEmailProfes");
    LTextoProfes = NamedLabel(TSEmailProfes, "LTextoProfes", "Texto");
    MemoTextoEmailProfes = Memo(TSEmailProfes, "MemoTextoEmailProfes");
    BEnviarProfes = NamedButton(TSEmailProfes, "BEnviarProfes", "Enviar");
    BCancelarProfes = NamedButton(TSEmailProfes, "BCancelarProfes", "Cancelar");
    LAsuntoProfes->setBuddy(EdTituloEmailProfes);
    LTextoProfes->setBuddy(MemoTextoEmailProfes);
    {
        auto* marks = new QHBoxLayout;
        marks->addWidget(BMarcaTodos);
        marks->addWidget(BDesmarcaTodos);
        marks->addStretch();
        auto* subject = new QHBoxLayout;
        subject->addWidget(LAsuntoProfes);
        subject->addWidget(EdTituloEmailProfes, 1);
        auto* page = new QVBoxLayout(TSEmailProfes);
        page->addWidget(wwDBGridProfes, 3);
        page->addLayout(marks);
        page->addLayout(subject);
        page->addWidget(LTextoProfes);
        page->addWidget(MemoTextoEmailProfes, 2);
        page->addLayout(ButtonRow({BEnviarProfes, BCancelarProfes}));
    }

    // The administration's page.
    LDireccionAdmin = NamedLabel(TSEmailAdmin, "LDireccionAdmin", QString::fromUtf8("Dirección destinatario:"));
    EdDireccionEmailAdmin = Edit(TSEmailAdmin, "EdDireccionEmailAdmin");
    LAsuntoAdmin = NamedLabel(TSEmailAdmin, "LAsuntoAdmin", "Asunto:");
    EdTituloEmailAdmin = Edit(TSEmailAdmin, "EdTituloEmailAdmin");
    LTextoAdmin = NamedLabel(TSEmailAdmin, "LTextoAdmin", "Texto:");
    MemoTextoEmailAdmin = Memo(TSEmailAdmin, "MemoTextoEmailAdmin");
    BEnviarAdmin = NamedButton(TSEmailAdmin, "BEnviarAdmin", "Enviar");
    BCancelarAdmin = NamedButton(TSEmailAdmin, "BCancelarAdmin", "Cancelar");
    {
        auto* form = new QFormLayout;
        form->addRow(LDireccionAdmin, EdDireccionEmailAdmin);
        form->addRow(LAsuntoAdmin, EdTituloEmailAdmin);
        auto* page = new QVBoxLayout(TSEmailAdmin);
        page->addLayout(form);
        page->addWidget(LTextoAdmin);
        page->addWidget(MemoTextoEmailAdmin, 1);
        page->addLayout(ButtonRow({BEnviarAdmin, BCancelarAdmin}));
    }

    // The sender's settings.
    LDireccionCentro = NamedLabel(TSConfigEmail, "LDireccionCentro", QString::fromUtf8("Dirección remitente:"));
    EdDireccionEmailCentro = Edit(TSConfigEmail, "EdDireccionEmailCentro");
    LSMTP = NamedLabel(TSConfigEmail, "LSMTP", "SMTP:");
    EdSMTPEmailCentro = Edit(TSConfigEmail, "EdSMTPEmailCentro");
    LUsuario = NamedLabel(TSConfigEmail, "LUsuario", "Usuario:");
    EdUsuarioEmailCentro = Edit(TSConfigEmail, "EdUsuarioEmailCentro");
    LPassword = NamedLabel(TSConfigEmail, "LPassword", "Password:");
    // The password is taken whole (a longer one is refused on closing,
    // never cut unseen behind its dots).
    EdPasswordEmailCentro = Edit(TSConfigEmail, "EdPasswordEmailCentro", 32767);
    EdPasswordEmailCentro->setEchoMode(QLineEdit::Password);
    {
        auto* form = new QFormLayout;
        form->addRow(LDireccionCentro, EdDireccionEmailCentro);
        form->addRow(LSMTP, EdSMTPEmailCentro);
        form->addRow(LUsuario, EdUsuarioEmailCentro);
        form->addRow(LPassword, EdPasswordEmailCentro);
        auto* page = new QVBoxLayout(TSConfigEmail);
        page->addLayout(form);
        page->addStretch();
    }

    LProgreso = new QLabel(this);
    LProgreso->setObjectName("LProgreso");
    MarkRunTime(LProgreso);
    LProgreso->hide();
    PBProgreso = new QProgressBar(this);
    PBProgreso->setObjectName("PBProgreso");
    PBProgreso->setTextVisible(false);
    PBProgreso->hide();
    // The watch needs the progress bar, so it can only be set up once the bar exists.
    watch_ = TransferWatch(PBProgreso, &main_.host());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    auto* progress = new QHBoxLayout;
    progress->addWidget(LProgreso, 1);
    progress->addWidget(PBProgreso, 1);
    layout->addLayout(progress);

    connect(BMarcaTodos, &QPushButton::clicked, this, &TFormEnviarEmail::BMarcaTodosClick);
    connect(BDesmarcaTodos, &QPushButton::clicked, this, &TFormEnviarEmail::BDesmarcaTodosClick);
    connect(BEnviarProfes, &QPushButton::clicked, this, &TFormEnviarEmail::BEnviarProfesClick);
    connect(BEnviarAdmin, &QPushButton::clicked, this, &TFormEnviarEmail::BEnviarAdminClick);
    connect(BCancelarProfes, &QPushButton::clicked, this, &TFormEnviarEmail::BCancelarClick);
    connect(BCancelarAdmin, &QPushButton::clicked, this, &TFormEnviarEmail::BCancelarClick);
    MarkDesignedCaptions(*this);

    // The settings into their edits and memos.
    const Model& m = main_.program.model;
    // The model keeps Windows-1252 bytes and the widgets Unicode, so texts are converted here on
    // the way in and in FormClose on the way out.
    for (const auto& [edit, field] : TextSettings())
        edit->setText(FromCp1252(TextOf(field, kEmailSettingSize)));
    MemoTextoEmailProfes->setPlainText(FromCp1252(EmailBodyText(m.TextoEmailProfes)));
    MemoTextoEmailAdmin->setPlainText(FromCp1252(EmailBodyText(m.TextoEmailAdmin)));
    FormCreate();
}

TFormEnviarEmail::~TFormEnviarEmail()
{
    // model_ is a member and is destroyed before the base class deletes the child widgets, so the
    // grid is detached while the model still exists.
    wwDBGridProfes->setModel(nullptr);
}

// Pairs each short field with its place in the model. Both loading and storing go through this
// list, so a setting added here is handled in both directions. The plain pointers carry no size:
// each target must be an array of kEmailSettingSize bytes, since FormClose clears that many
// through it.
std::vector<std::pair<QLineEdit*, char*>> TFormEnviarEmail::TextSettings() const
{
    Model& m = main_.program.model;
    static_assert(sizeof m.TituloEmailProfes == kEmailSettingSize && sizeof m.PasswordEmailCentro == kEmailSettingSize);
    return {{EdTituloEmailProfes, m.TituloEmailProfes},     {EdTituloEmailAdmin, m.TituloEmailAdmin},
            {EdDireccionEmailAdmin, m.DireccionEmailAdmin}, {EdDireccionEmailCentro, m.DireccionEmailCentro},
            {EdSMTPEmailCentro, m.SMTPEmailCentro},         {EdUsuarioEmailCentro, m.UsuarioEmailCentro},
            {EdPasswordEmailCentro, m.PasswordEmailCentro}};
}

void TFormEnviarEmail::FormCreate()
{
    // The teachers start out marked on every opening, so the user takes out those who should get
    // nothing.
    marks_.SetAll(true);
    // The assignment below destroys any model made before, so the grid must let go of it first.
    wwDBGridProfes->setModel(nullptr);
    model_ = std::make_unique<TeacherListModel>(ReadTeacherRows(main_.program.dm), marks_, true);
    const Language& language = main_.program.app.LanguageFile;
    auto title = [&language](const char* key, const char* utf8Default) {
        return FromCp1252(language.Translate(key, utf8Default));
    };
    // The titles here and the widths below follow the same order of six columns, so a change to
    // one needs the same change to the other.
    model_->SetTitles({title("SNum", "NUM"), title("SMarca", "Marca"), title("SAbrev", "Abrev"),
                       title("SNombre", "Nombre"), title("SDepartamento", "Departamento"), title("SEmail", "Email")});
    SetUpTeacherGrid(*wwDBGridProfes, *model_, {6, 5, 10, 55, 35, 46});
}

// Copies the fields into the model in memory. It runs however the window is closed, so "Cancelar"
// keeps the edits too; only a password that cannot be stored is left out, and the other fields are
// still saved.
void TFormEnviarEmail::FormClose()
{
    Model& m = main_.program.model;
    for (const auto& [edit, field] : TextSettings()) {
        // The settings file keeps Windows-1252 texts: a password with a
        // character it lacks would be kept with "?" in its place, so the
        // stored one stays and the user is told.
        if (edit == EdPasswordEmailCentro && !KeptInCp1252(edit->text())) {
            Host& host = main_.host();
            ShowMessageBox(this,
                           MessageText(host, "SEmailPasswordNoGuardable",
                                       "La contraseña tiene caracteres que no se pueden guardar: se conserva la "
                                       "anterior."),
                           CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
            continue;
        }
        // Nor is a password longer than the settings keep cut: a pasted one
        // reaches the field whole and is refused.
        if (edit == EdPasswordEmailCentro && ToCp1252(edit->text()).size() > kEmailSettingSize - 1) {
            Host& host = main_.host();
            ShowMessageBox(this,
                           FormattedMessage(host, "SEmailPasswordLarga",
                                            "La contraseña tiene más de %d caracteres, que es lo que se puede "
                                            "guardar: se conserva la anterior.",
                                            static_cast<int>(kEmailSettingSize - 1)),
                           CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
            continue;
        }
        const std::string text = ToCp1252(edit->text()).substr(0, kEmailSettingSize - 1);
        // The whole field is cleared before the copy, which supplies the closing zero and removes
        // the tail of a longer old text. Without it, "Hoy" written over "Horarios" would read
        // "Hoyarios".
        std::memset(field, 0, kEmailSettingSize);
        std::memcpy(field, text.data(), text.size());
    }
    StoreEmailBody(ToCp1252(MemoTextoEmailProfes->toPlainText()), m.TextoEmailProfes);
    StoreEmailBody(ToCp1252(MemoTextoEmailAdmin->toPlainText()), m.TextoEmailAdmin);
}

// Accepting, rejecting and closing the window all end here, which makes it the one place where the
// fields are stored.
void TFormEnviarEmail::done(int result)
{
    // Closing the window during a send stops the send; the window closes
    // after its account.
    if (busy_) {
        watch_.Cancel();
        return;
    }
    if (!closed_) {
        // Set before FormClose, which may show a message and so run events: a second close
        // arriving then must not store the fields again.
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}

// Shared by the "Cancelar" buttons of both sending pages: during a send it only asks the transfer
// to stop, otherwise it closes the window.
void TFormEnviarEmail::BCancelarClick()
{
    if (busy_)
        watch_.Cancel();
    else
        reject();
}

// Tells the send whether to continue. Events are handled before the question is asked, so a click
// already waiting in the queue counts for this step and not for the next one.
bool TFormEnviarEmail::GoOn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !watch_.Cancelled();
}

void TFormEnviarEmail::BMarcaTodosClick()
{
    model_->SetAll(true);
}

void TFormEnviarEmail::BDesmarcaTodosClick()
{
    model_->SetAll(false);
}

// Takes the sender, subject and body as they are at the click. The sender loses its outer spaces;
// the subject and body go as typed.
MailTexts TFormEnviarEmail::Texts(QLineEdit* subject, QPlainTextEdit* body) const
{
    return {ToCp1252(EdDireccionEmailCentro->text().trimmed()), ToCp1252(subject->text()),
            ToCp1252(body->toPlainText())};
}

// Common part of both sends. False means that the send was refused before it began, and the window
// should stay open for a correction. True means that `run` was carried out and its report shown,
// even if that report tells of failures.
bool TFormEnviarEmail::Send(QPushButton& cancel,
                            const std::function<MailReport(net::SmtpClient&, TimetablePdfs&, const std::string&)>& run)
{
    Program& p = main_.program;
    Host& host = main_.host();
    auto refuse = [&](const std::string& text) {
        ShowMessageBox(this, text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        return false;
    };
    const std::string smtpHost = EdSMTPEmailCentro->text().trimmed().toStdString();
    if (const std::string problem = MailSetupProblem(host, Utf8ToCp1252(smtpHost), ToCp1252(EdDireccionEmailCentro->text().trimmed()));
        !problem.empty())
        return refuse(problem);
    // Lives until Send returns, so the folder is there for the whole run. An empty path means that
    // it could not be created.
    ScratchFolder folder;
    if (folder.Path().empty())
        return refuse(MessageText(host, "SEmailCarpeta", "No se ha podido crear la carpeta temporal de los horarios."));
    // Read again for each send, so a change made in the network settings applies without reopening
    // this window.
    NetworkSettings settings = ReadNetworkSettings(ProgramIniPath(p.app));
    const auto [server, port] = SmtpHostAndPort(smtpHost, settings.smtpPort);
    // A port typed after the server name wins over the one in the settings file, for this send
    // only, as `settings` is a local copy. With 25 in the file and "smtp:587" typed, the
    // connection uses 587.
    settings.smtpPort = port;
    // User and password come from the fields and not from the model, so new values can be tried
    // before the window is closed and they are stored.
    net::SmtpClient smtp(settings.Smtp(server, EdUsuarioEmailCentro->text().toStdString(),
                                       EdPasswordEmailCentro->text().toStdString()),
                         watch_.Progress());
    WeeklyPdfs pdfs(main_);
    {
        // The block limits the busy state to the run itself. busy_ has to be false again before
        // the callers use accept(), because done() would otherwise only cancel and leave the
        // window open.
        BusyWindow busy(*this, busy_, watch_, cancel);
        // The line that says where the send has come to, beside the
        // transfer's bar, stays readable.
        LProgreso->setEnabled(true);
        PBProgreso->setEnabled(true);
        LProgreso->show();
        report_ = run(smtp, pdfs, folder.Path());
        LProgreso->hide();
        LProgreso->clear();
    }
    QMessageBox box(this);
    box.setWindowTitle(FromCp1252(MailReportCaption(host, report_)));
    switch (MailReportIcon(report_)) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::Critical); break;
    }
    box.setText(FromCp1252(MailReportSummary(host, report_)));
    // With an empty text Qt shows no button for the details.
    box.setDetailedText(FromCp1252(MailReportDetails(host, report_)));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

void TFormEnviarEmail::BEnviarProfesClick()
{
    // Events are processed during a send, so another click can arrive here before the first one
    // has returned.
    if (busy_)
        return;
    Host& host = main_.host();
    if (TeachersToMail(model_->Rows(), marks_) == 0) {
        ShowMessageBox(this, MessageText(host, "SEmailNingunProfesor", "No hay ningún profesor marcado."),
                       CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    DataMod& dm = main_.program.dm;
    // The groups come from the data module, and from the model when that gives no rows. Only the
    // abbreviation and the tutor of each one are passed on.
    std::vector<ReportRow> rows = ReadReportRows(dm, ResourceKind::Group);
    if (rows.empty())
        rows = ReportRowsFromModel(main_.program.model, ResourceKind::Group);
    std::vector<TutoredGroup> groups;
    for (const ReportRow& r : rows)
        groups.push_back({r.ABREV, r.TUTOR});
    // Copied before the send begins, so the same texts serve all the messages.
    const MailTexts texts = Texts(EdTituloEmailProfes, MemoTextoEmailProfes);
    // The callback captures local variables by reference, which holds because Send runs it before
    // returning and does not keep it.
    const bool sent = Send(*BCancelarProfes, [&](net::SmtpClient& smtp, TimetablePdfs& pdfs, const std::string& folder) {
        return SendTeacherTimetables(host, model_->Rows(), marks_, groups, texts, pdfs, smtp, folder,
                                     [&](const TeacherRow& t, int number, int count) {
                                         // The text is set before GoOn, whose event handling lets
                                         // the label repaint. The third of 12 teachers shows
                                         // "Enviando 3 de 12:" and the abbreviation. A false
                                         // result from GoOn reports that the user has cancelled.
                                         LProgreso->setText(FromCp1252(
                                             FormattedMessage(host, "SEmailProgreso", "Enviando %d de %d: %s",
                                                              number, count, t.ABREV.c_str())));
                                         return GoOn();
                                     });
    });
    // Closes the window through done(), which stores the fields; after a refusal it stays open
    // with them untouched.
    if (sent)
        accept();
}

void TFormEnviarEmail::BEnviarAdminClick()
{
    if (busy_)
        return;
    Host& host = main_.host();
    // Trimmed once, so the address that is checked is exactly the one the send uses.
    const std::string address = ToCp1252(EdDireccionEmailAdmin->text().trimmed());
    if (const std::string problem = AdministrationAddressProblem(host, address); !problem.empty()) {
        ShowMessageBox(this, problem, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    const MailTexts texts = Texts(EdTituloEmailAdmin, MemoTextoEmailAdmin);
    const bool sent = Send(*BCancelarAdmin, [&](net::SmtpClient& smtp, TimetablePdfs& pdfs, const std::string& folder) {
        // Set once, as there is no teacher-by-teacher progress here; the label is painted when
        // events are next handled, as in WeeklyPdfs::Render.
        LProgreso->setText(FromCp1252(MessageText(host, "SEmailProgresoAdmin",
                                                  "Enviando los horarios a la administración")));
        // Takes no GoOn callback, unlike the teachers' send: a cancel reaches it through the
        // watch, whose progress hook was given to the SMTP client in Send.
        return SendAdministrationTimetables(host, address, texts, pdfs, smtp, folder);
    });
    if (sent)
        accept();
}

} // namespace zw
