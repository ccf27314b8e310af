/*
 * Shows the teachers in a grid where they can be marked, and on BExportar sends the marked ones
 * with the assignments to the attendance server. The constructor lays out the controls and ends in
 * FormCreate, which reads teachers and assignments, so the export works on what was read then.
 * BExportarClick builds the XML in memory, hands it over while busy_ holds the window, and then
 * tells the outcome. The dialog accepts only after a successful export; after a failure it stays,
 * with its marks, for another try.
 */
#include "exchange/ui/exportar_zentacontrol_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "exchange/ui/exchange_ui.h"
#include "exchange/ui/teacher_list.h"
#include "shell/file_commands.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

namespace {

// The course text the dialog sends; a school year fits easily.
constexpr int kCourseLimit = 20;

} // namespace

TFormExportarZentaControl::TFormExportarZentaControl(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormExportarZentaControl");
    setWindowTitle("Exportar profesores a ZentaControl");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint
                   | Qt::WindowMaximizeButtonHint);

    gridProfes = new QTableView(this);
    gridProfes->setObjectName("gridProfes");
    gridProfes->setMinimumSize(640, 360);
    BMarcarTodos = NamedButton(this, "BMarcarTodos", "Marcar todos");
    BDesmarcarTodos = NamedButton(this, "BDesmarcarTodos", "Desmarcar todos");
    LabCurso = NamedLabel(this, "LabCurso", "Curso:");
    EdCurso = new QLineEdit("2016", this);
    EdCurso->setObjectName("EdCurso");
    EdCurso->setMaxLength(kCourseLimit);
    // Room for the longest course text and two characters more: with an average character of 7
    // pixels, 22 * 7 = 154 pixels.
    EdCurso->setMaximumWidth(EdCurso->fontMetrics().averageCharWidth() * (kCourseLimit + 2));
    LabCurso->setBuddy(EdCurso);
    CBBorrarAntiguo = new QCheckBox(QString::fromUtf8("Borrar contenido antigüo"), this);
    CBBorrarAntiguo->setObjectName("CBBorrarAntiguo");
    BExportar = NamedButton(this, "BExportar", "Exportar");
    BExportar->setDefault(true);
    BCancelar = NamedButton(this, "BCancelar", "Cancelar");

    // The row of controls under the grid; not the member marks_, which holds the teachers' marks.
    auto* marks = new QHBoxLayout;
    marks->addWidget(BMarcarTodos);
    marks->addWidget(BDesmarcarTodos);
    marks->addStretch();
    marks->addWidget(LabCurso);
    marks->addWidget(EdCurso);
    marks->addSpacing(12);
    marks->addWidget(CBBorrarAntiguo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridProfes, 1);
    layout->addLayout(marks);
    layout->addLayout(ButtonRow({BExportar, BCancelar}));

    connect(BExportar, &QPushButton::clicked, this, &TFormExportarZentaControl::BExportarClick);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BMarcarTodos, &QPushButton::clicked, this, &TFormExportarZentaControl::BMarcarTodosClick);
    connect(BDesmarcarTodos, &QPushButton::clicked, this, &TFormExportarZentaControl::BDesmarcarTodosClick);
    MarkDesignedCaptions(*this);
    // Last, since it puts its model into gridProfes, which must exist by then.
    FormCreate();
}

// Members are destroyed before the QWidget base deletes its child widgets, so the grid outlives
// model_. It lets go of the model first.
TFormExportarZentaControl::~TFormExportarZentaControl()
{
    gridProfes->setModel(nullptr);
}

void TFormExportarZentaControl::FormCreate()
{
    marks_.SetAll(true);
    DataMod& dm = main_.program.dm;
    // A second call replaces model_ and so frees the old one; the grid must not show it at that
    // moment.
    gridProfes->setModel(nullptr);
    model_ = std::make_unique<TeacherListModel>(ReadTeacherRows(dm), marks_, false);
    const Language& language = main_.program.app.LanguageFile;
    model_->SetTitles({QString::fromUtf8("Nº"), FromCp1252(language.Translate("SMarca", "Marca")),
                       FromCp1252(language.Translate("SAbrev", "Abrev")),
                       FromCp1252(language.Translate("SNombre", "Nombre")),
                       FromCp1252(language.TranslateSection("SelecImprimir", "BDepartamento", "Departamento:"))});
    SetUpTeacherGrid(*gridProfes, *model_, {6, 5, 10, 64, 35});
    assignments_ = ReadAssignmentRows(dm);
}

void TFormExportarZentaControl::BMarcarTodosClick()
{
    model_->SetAll(true);
}

void TFormExportarZentaControl::BDesmarcarTodosClick()
{
    model_->SetAll(false);
}

// BCancelar, Esc and the close button all end here. During an export they do nothing: the transfer
// is not cancelled, and the dialog stays until the outcome is told.
void TFormExportarZentaControl::reject()
{
    if (!busy_)
        QDialog::reject();
}

void TFormExportarZentaControl::BExportarClick()
{
    if (busy_)
        return;
    Program& p = main_.program;
    Host& host = main_.host();
    const NetworkSettings settings = ReadNetworkSettings(ProgramIniPath(p.app));
    // Built before the window turns busy, from the marks as they stand at the click.
    const AttendanceXml xml = BuildAttendanceXml(p.model, model_->Rows(), marks_, assignments_,
                                                 ToCp1252(EdCurso->text()), settings.initialPassword);
    AttendanceOutcome o;
    {
        // The block ends the busy state before a message box opens; left in force, it would keep
        // this window disabled under the box and reject() would ignore a close.
        BusyWindow busy(*this, busy_);
        o = ExportToAttendance(settings, p.app.StartFolder, xml.bytes, ToCp1252(EdCurso->text()),
                               CBBorrarAntiguo->isChecked(), KeepWindowsPainted());
    }
    // Copies the server keeps for good are told after the export's own
    // outcome.
    const std::string copies = AttendanceKeptCopiesText(host, o);
    if (!o.ok()) {
        ShowMessageBox(this, AttendanceFailureText(host, o), CaptionAtencion(host), MessageButtons::Ok,
                       MessageIcon::Error);
        if (!copies.empty())
            ShowMessageBox(this, copies, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    ShowMessageBox(this, AttendanceSummaryText(xml.teachers, o.reply), CaptionInformacion(host), MessageButtons::Ok,
                   MessageIcon::Information);
    if (!copies.empty())
        ShowMessageBox(this, copies, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    accept();
}

} // namespace zw
