#pragma once

// "Enviar emails": the teachers with their marks and the message to them,
// the message to the administration, and the sender's SMTP settings. A
// send renders the PDFs with the weekly report and mails them
// (exchange/email.h), showing which teacher it has come to, then gives the
// account of who was sent mail and who was not. While a send runs, only
// "Cancelar" (or closing the window) takes input: it stops the send, also
// in a wait for the server. The texts go back into the e-mail settings when
// the dialog closes.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "exchange/email.h"
#include "exchange/ui/exchange_ui.h"
#include "exchange/teacher_marks.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace zw {

class TMainForm;
class TeacherListModel;

class TFormEnviarEmail : public QDialog {
    Q_OBJECT
public:
    explicit TFormEnviarEmail(TMainForm& main);
    ~TFormEnviarEmail() override;

    // Reads the teachers, every one marked.
    void FormCreate();
    // Copies the edits and the memos back into the e-mail settings; a
    // password with a character the settings file cannot keep is told and
    // the stored one stays.
    void FormClose();
    void BMarcaTodosClick();
    void BDesmarcaTodosClick();
    void BEnviarProfesClick();
    void BEnviarAdminClick();
    // "Cancelar": stops a send that runs, else closes the window.
    void BCancelarClick();
    bool Sending() const { return busy_; }

    TeacherListModel& Teachers() { return *model_; }
    // The account of the last send.
    const MailReport& LastReport() const { return report_; }

    QTabWidget* PageControl1;
    QWidget* TSEmailProfes;
    QWidget* TSEmailAdmin;
    QWidget* TSConfigEmail;
    QTableView* wwDBGridProfes;
    QPushButton* BMarcaTodos;
    QPushButton* BDesmarcaTodos;
    QLabel* LAsuntoProfes;
    QLineEdit* EdTituloEmailProfes;
    QLabel* LTextoProfes;
    QPlainTextEdit* MemoTextoEmailProfes;
    QPushButton* BEnviarProfes;
    QPushButton* BCancelarProfes;
    QLabel* LDireccionAdmin;
    QLineEdit* EdDireccionEmailAdmin;
    QLabel* LAsuntoAdmin;
    QLineEdit* EdTituloEmailAdmin;
    QLabel* LTextoAdmin;
    QPlainTextEdit* MemoTextoEmailAdmin;
    QPushButton* BEnviarAdmin;
    QPushButton* BCancelarAdmin;
    QLabel* LDireccionCentro;
    QLineEdit* EdDireccionEmailCentro;
    QLabel* LSMTP;
    QLineEdit* EdSMTPEmailCentro;
    QLabel* LUsuario;
    QLineEdit* EdUsuarioEmailCentro;
    QLabel* LPassword;
    QLineEdit* EdPasswordEmailCentro;
    QLabel* LProgreso;         // where a send has come to
    QProgressBar* PBProgreso;  // how far its message went

    void done(int result) override;

private:
    // The send common to both buttons: false when it could not start.
    bool Send(QPushButton& cancel, const std::function<MailReport(net::SmtpClient&, TimetablePdfs&, const std::string&)>& run);
    MailTexts Texts(QLineEdit* subject, QPlainTextEdit* body) const;
    // The edits of the seven short e-mail settings and their fields.
    std::vector<std::pair<QLineEdit*, char*>> TextSettings() const;

    TMainForm& main_;
    // False once the user asked to stop the send that runs.
    bool GoOn();

    TeacherMarks marks_;
    std::unique_ptr<TeacherListModel> model_;
    MailReport report_;
    TransferWatch watch_;
    bool busy_ = false;
    bool closed_ = false;
};

// The SMTP server typed as "host" or "host:port": the host and the port
// (`defaultPort` when none is typed).
std::pair<std::string, int> SmtpHostAndPort(const std::string& typed, int defaultPort);

} // namespace zw
