/*
 * Runs an external converter as a child process and shows the two-page wizard that starts it and
 * waits for its answer. The navigation buttons, the clock and the end of the process all reach the
 * ConverterWizard through Act, which stops the clock, lets the wizard move and then calls Sync.
 * Sync redraws the widgets from the wizard's state, starts the clock again only while the wizard
 * is waiting, and closes the dialog once the wizard has closed. The widgets therefore follow the
 * wizard and do not decide the flow themselves.
 */
#include "exchange/ui/converter_wizard_form.h"

#include <cstdio>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "exchange/ui/exchange_ui.h"
#include "shell/file_commands.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

// ---- The converter's process -------------------------------------------------------

QtConverterProcess::QtConverterProcess(QObject* parent) : QObject(parent) {}

// A program still running is killed here without a call to `ended`, because Stop clears process_
// and disconnects first.
QtConverterProcess::~QtConverterProcess() { Stop(); }

// Returns true once the program has started, not when it has finished; its end is reported later
// through `ended`. On failure `why` gets Qt's error text and process_ stays null; on success `why`
// is left as it was.
bool QtConverterProcess::Start(const ConverterCommand& command, std::string& why)
{
    // An earlier program is ended first, so one object never follows two converters at once.
    Stop();
    auto* p = new QProcess(this);
    p->setProgram(QString::fromStdString(command.program));
    QStringList arguments;
    for (const std::string& a : command.arguments)
        arguments << QString::fromStdString(a);
    p->setArguments(arguments);
    p->setWorkingDirectory(QString::fromStdString(command.folder));
    // The child inherits this program's environment, and the command's pairs are laid over it,
    // replacing a variable of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : command.environment)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    p->setProcessEnvironment(environment);
    // A converter that reads its standard input gets end of file at once instead of waiting for a
    // console.
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // The comparison with process_ ties the report to the current program: one that Stop has let
    // go no longer matches and stays silent.
    connect(p, &QProcess::finished, this, [this, p] {
        if (p == process_ && ended)
            ended();
    });
    p->start();
    if (!p->waitForStarted()) {
        why = p->errorString().toStdString();
        delete p;
        return false;
    }
    process_ = p;
    return true;
}

void QtConverterProcess::Stop()
{
    QProcess* p = process_;
    // Cleared before the kill, because waitForFinished can emit `finished` while it waits, and a
    // program stopped on purpose must not count as one that ended by itself.
    process_ = nullptr;
    if (!p)
        return;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        // The wait blocks the window for at most 3000 ms.
        p->waitForFinished(3000);
    }
    // Deletion waits for the event loop, so Stop may also be called from inside one of p's own
    // signals, as when `ended` leads back here.
    p->deleteLater();
}

// A program that has ended by itself leaves process_ set until the next Stop, so the state has to
// be asked as well as the pointer.
bool QtConverterProcess::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

// ---- The window ------------------------------------------------------------------------

ConverterWizardForm::ConverterWizardForm(TMainForm& main, ConverterDirection direction)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_(main)
{
    const bool import = direction == ConverterDirection::Import;
    const QString title = import ? QString::fromUtf8("Asistente para importar datos")
                                 : QString::fromUtf8("Asistente para exportar ");
    setWindowTitle(title.trimmed());

    Program& p = main.program;
    // Made before the wizard, which is given a reference to it; the member order in the class also
    // destroys the wizard first.
    process_ = std::make_unique<QtConverterProcess>();
    wizard_ = std::make_unique<ConverterWizard>(direction, main.host(), *process_, p.dm.StartFolder,
                                                ProgramIniPath(p.app), p.dm.ExchangeFolder);
    // Neither the converter's end nor the clock acts inside a wait for
    // another program's lock: the end once the wait is over, the clock at
    // its next tick.
    process_->ended = [this] { RunOutsideLockWait(this, [this] { Act([this] { wizard_->ProcessEnded(); }); }); };
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!InLockWait())
            Act([this] { wizard_->Tick(); });
    });

    LTexto11 = NamedLabel(this, "LTexto11",
                          import ? QString::fromUtf8("Antes de efectuar este proceso, es necesario que exporte desde su "
                                                     "programa de gestión.")
                                 : QString::fromUtf8("Después de efectuar este proceso, es necesario que importe desde "
                                                     "su programa de gestión."));
    LTexto11->setWordWrap(true);

    RadioGroup1 = new QGroupBox(QString::fromUtf8("Seleccione su programa de gestión de centros"), this);
    RadioGroup1->setObjectName("RadioGroup1");
    auto* grid = new QGridLayout(RadioGroup1);
    group_ = new QButtonGroup(this);
    const std::vector<std::string_view> items = WizardItems(direction);
    // Half the items rounded up, filling the left column first. With 7 items there are 4 rows, and
    // item 5 goes to row 5 % 4 = 1, column 5 / 4 = 1.
    const int rows = static_cast<int>((items.size() + 1) / 2);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const std::string_view caption = items[static_cast<size_t>(i)];
        auto* item = new QRadioButton(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())), RadioGroup1);
        if (ActionOf(direction, i) == WizardAction::None) {
            item->setObjectName("RadioButton1");
            item->setEnabled(false);
            RadioButton1 = item;
        }
        // The item's index is its button id, so a click hands SetChoice the index, and Sync finds
        // the button again from Choice().
        group_->addButton(item, i);
        grid->addWidget(item, i % rows, i / rows);
        Items.push_back(item);
    }
    // idClicked comes from user clicks only, so the setChecked in Sync does not come back through
    // here.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        wizard_->SetChoice(id);
        Sync();
    });

    Page2 = new QWidget(this);
    LTexto21 = NamedLabel(Page2, "LTexto21", QString());
    LTexto21->setWordWrap(true);
    BCarpetaImport = NamedButton(Page2, "BCarpetaImport", QString::fromUtf8("Importar de la carpeta Import"));

    Draw3Dbajo = MakeWizardBottom(this, title, import ? QString::fromUtf8("Cerrar") : QString::fromUtf8("&Cerrar"), LTitulo, BAnterior, BSiguiente,
                                  BAyuda, BCerrar);

    auto* offer = new QHBoxLayout;
    offer->addWidget(BCarpetaImport);
    offer->addStretch(1);
    auto* page2 = new QVBoxLayout(Page2);
    page2->setContentsMargins(0, 12, 0, 0);
    page2->addWidget(LTexto21);
    page2->addSpacing(12);
    page2->addLayout(offer);
    page2->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(LTexto11);
    column->addWidget(RadioGroup1, 1);
    column->addWidget(Page2, 1);
    column->addWidget(Draw3Dbajo);

    connect(BSiguiente, &QPushButton::clicked, this, &ConverterWizardForm::BSiguienteClick);
    connect(BAnterior, &QPushButton::clicked, this, &ConverterWizardForm::BAnteriorClick);
    connect(BCerrar, &QPushButton::clicked, this, &ConverterWizardForm::BCerrarClick);
    connect(BCarpetaImport, &QPushButton::clicked, this, &ConverterWizardForm::BCarpetaImportClick);
    connect(BAyuda, &QPushButton::clicked, this, [this] { main_.OpenHelp(); });

    // Page 1: the handshake value 0.
    wizard_->ShowStep();
    Sync();
    resize(620, 420);
}

ConverterWizardForm::~ConverterWizardForm()
{
    // A converter still running ends with its window.
    timer_->stop();
    // The callback captures this window, so it is dropped before the process is stopped and the
    // members go.
    process_->ended = nullptr;
    process_->Stop();
}

// Runs one step of the wizard and brings the window into line with it. Once closing_ is set, late
// clicks, ticks and process ends do nothing.
template <class Action>
void ConverterWizardForm::Act(Action action)
{
    if (closing_)
        return;
    // No reading of the clock while the wizard acts (it may show a message).
    timer_->stop();
    action();
    Sync();
}

void ConverterWizardForm::BSiguienteClick()
{
    Act([this] {
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p", reinterpret_cast<void*>(winId()));
        // The handle, as pointer text, is given before Next, so the wizard already has it when the
        // step to page 2 is taken.
        wizard_->SetWindowHandle(handle);
        wizard_->Next();
    });
}

void ConverterWizardForm::BAnteriorClick()
{
    Act([this] { wizard_->Previous(); });
}

void ConverterWizardForm::BCerrarClick()
{
    Act([this] {
        // Set before the wizard closes, because the Sync that ends this Act reads it to choose the
        // dialog's result.
        closedByUser_ = true;
        wizard_->Close();
    });
}

void ConverterWizardForm::BCarpetaImportClick()
{
    Act([this] { wizard_->UseImportFolder(); });
}

void ConverterWizardForm::reject() { BCerrarClick(); }

void ConverterWizardForm::closeEvent(QCloseEvent* event)
{
    // While the wizard is still open the event is refused and turned into "Cerrar"; the dialog
    // then ends through done() in Sync.
    if (wizard_->CurrentState() != ConverterWizard::State::Closed) {
        event->ignore();
        BCerrarClick();
        return;
    }
    QDialog::closeEvent(event);
}

void ConverterWizardForm::Sync()
{
    const ConverterWizard& w = *wizard_;
    const bool first = w.PageNumber() == 1;
    LTexto11->setVisible(first);
    RadioGroup1->setVisible(first);
    Page2->setVisible(!first);
    LTexto21->setText(FromCp1252(w.PageText()));
    BCarpetaImport->setVisible(w.CurrentState() == ConverterWizard::State::NotInstalled
                               && w.Direction() == ConverterDirection::Import);
    BAnterior->setVisible(!first);
    BSiguiente->setVisible(first);
    BSiguiente->setEnabled(w.CanGoNext());
    if (QAbstractButton* chosen = group_->button(w.Choice()))
        chosen->setChecked(true);
    if (w.CurrentState() == ConverterWizard::State::Waiting) {
        // Calling start() on a running timer would begin its interval again, so it is left alone.
        if (!timer_->isActive())
            timer_->start();
    } else {
        timer_->stop();
    }
    if (w.CurrentState() == ConverterWizard::State::Closed && !closing_) {
        // Raised before done(), which can bring further close events: Act and this test then let
        // nothing through twice. The result is 2 when the user closed the window and 1 when the
        // wizard finished by itself.
        closing_ = true;
        done(closedByUser_ ? 2 : 1);
    }
}

TFormAsistenteImportarDatos::TFormAsistenteImportarDatos(TMainForm& main)
    : ConverterWizardForm(main, ConverterDirection::Import)
{
    setObjectName("FormAsistenteImportarDatos");
}

TFormAsistenteExportar::TFormAsistenteExportar(TMainForm& main) : ConverterWizardForm(main, ConverterDirection::Export)
{
    setObjectName("FormAsistenteExportar");
}

} // namespace zw
