/*
 * Leads the user through merging two timetable files into the data set in memory. PageNumber is
 * the state the rest follows: each step sets it and calls ShowMergeWizardStep, which shows that
 * page and sets the buttons. The files chosen on page 1 go into files_; BSiguiente reads their
 * headers into periods_, which page 2 shows and edits, and from there starts Merge. A refusal
 * while reading sends the user back to page 1, while a finished or failed merge closes the dialog
 * with accept or reject.
 */
#include "exchange/ui/fundir_horarios_form.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/ui/exchange_ui.h"
#include "model/host.h"
#include "platform/files.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

QFrame* Page(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QLabel* Value(QWidget* parent, const char* name)
{
    QLabel* l = NamedLabel(parent, name, QString());
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// The title bar gets no close button, since CustomizeWindowHint drops the default hints and only
// the title is asked for; the wizard is left by BCerrar or Esc.
TFormAsistenteFundirHorarios::TFormAsistenteFundirHorarios(TMainForm& main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_(main)
{
    setObjectName("FormAsistenteFundirHorarios");
    const QString title = QString::fromUtf8("Asistente para combinar horarios");
    setWindowTitle(title);

    // Page 1: the two files.
    Draw3D1 = Page(this, "Draw3D1");
    LTexto11 = NamedLabel(Draw3D1, "LTexto11", QString::fromUtf8("Seleccione los horarios que quiere combinar"));
    // Also used for the column titles and LHorComb on page 2.
    QFont bold = LTexto11->font();
    bold.setBold(true);
    LTexto11->setFont(bold);
    LTexto12 = NamedLabel(Draw3D1, "LTexto12",
                          QString::fromUtf8("Los horarios deben haber sido confeccionados con Zentawin P6 o versiones "
                                            "posteriores. Si han sido realizados con alguna versión anterior,  pueden "
                                            "ser cargados y salvados de  nuevo con esta vesión."));
    LTexto12->setWordWrap(true);
    BHorario1 = NamedButton(Draw3D1, "BHorario1", QString::fromUtf8("&Horario &1"));
    BHorario2 = NamedButton(Draw3D1, "BHorario2", QString::fromUtf8("&Horario &2"));
    LHorario11 = Value(Draw3D1, "LHorario11");
    LHorario12 = Value(Draw3D1, "LHorario12");
    for (QLabel* l : {LHorario11, LHorario12})
        l->setWordWrap(true);
    auto* files = new QGridLayout;
    files->addWidget(BHorario1, 0, 0);
    files->addWidget(LHorario11, 0, 1);
    files->addWidget(BHorario2, 1, 0);
    files->addWidget(LHorario12, 1, 1);
    files->setColumnStretch(1, 1);
    auto* p1 = new QVBoxLayout(Draw3D1);
    p1->addWidget(LTexto11);
    p1->addWidget(LTexto12);
    p1->addSpacing(8);
    p1->addLayout(files);
    p1->addStretch(1);

    // Page 2: the start periods.
    Draw3D2 = Page(this, "Draw3D2");
    LTexto21 = NamedLabel(Draw3D2, "LTexto21",
                          QString::fromUtf8("Compruebe o modifique las horas de comienzo. Tenga en cuenta que se "
                                            "perderán  las horas por encima de la nº 20."));
    LTexto21->setWordWrap(true);
    LHorario = NamedLabel(Draw3D2, "LHorario", QString::fromUtf8("Horario"));
    LHoras = NamedLabel(Draw3D2, "LHoras", QString::fromUtf8("Horas"));
    LComienzo = NamedLabel(Draw3D2, "LComienzo", QString::fromUtf8("Comienzo"));
    for (QLabel* l : {LHorario, LHoras, LComienzo})
        l->setFont(bold);
    LHorario21 = Value(Draw3D2, "LHorario21");
    LHorario22 = Value(Draw3D2, "LHorario22");
    LnHoras1 = Value(Draw3D2, "LnHoras1");
    LnHoras2 = Value(Draw3D2, "LnHoras2");
    EdCom1 = new QLineEdit(Draw3D2);
    EdCom1->setObjectName("EdCom1");
    EdCom2 = new QLineEdit(Draw3D2);
    EdCom2->setObjectName("EdCom2");
    // Four digits and 16 pixels to spare: at 8 pixels a digit, 4 * 8 + 16 = 48.
    for (QLineEdit* e : {EdCom1, EdCom2})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("0000") + 16);
    LHorComb = NamedLabel(Draw3D2, "LHorComb", QString::fromUtf8("Horario combinado"));
    LHorComb->setFont(bold);
    LComienzoHorComb = NamedLabel(Draw3D2, "LComienzoHorComb", QString::fromUtf8("Comienzo"));
    LComHor = Value(Draw3D2, "LComHor");
    LFinalHorComb = NamedLabel(Draw3D2, "LFinalHorComb", QString::fromUtf8("Final"));
    LFinHor = Value(Draw3D2, "LFinHor");
    LTexto22 = NamedLabel(Draw3D2, "LTexto22",
                          QString::fromUtf8("Si coinciden conexiones en los dos horarios, se cambiarán los números de "
                                            "las del segundo ."));
    LTexto22->setWordWrap(true);
    auto* starts = new QGridLayout;
    starts->addWidget(LHorario, 0, 0);
    starts->addWidget(LHoras, 0, 1);
    starts->addWidget(LComienzo, 0, 2);
    starts->addWidget(LHorario21, 1, 0);
    starts->addWidget(LnHoras1, 1, 1);
    starts->addWidget(EdCom1, 1, 2);
    starts->addWidget(LHorario22, 2, 0);
    starts->addWidget(LnHoras2, 2, 1);
    starts->addWidget(EdCom2, 2, 2);
    starts->setColumnStretch(0, 1);
    auto* combined = new QHBoxLayout;
    combined->addWidget(LHorComb);
    combined->addSpacing(12);
    combined->addWidget(LComienzoHorComb);
    combined->addWidget(LComHor);
    combined->addSpacing(12);
    combined->addWidget(LFinalHorComb);
    combined->addWidget(LFinHor);
    combined->addStretch(1);
    auto* p2 = new QVBoxLayout(Draw3D2);
    p2->addWidget(LTexto21);
    p2->addLayout(starts);
    p2->addLayout(combined);
    p2->addWidget(LTexto22);
    p2->addStretch(1);

    // Page 3: the merge.
    Draw3D3 = Page(this, "Draw3D3");
    LTexto3 = NamedLabel(Draw3D3, "LTexto3", QString::fromUtf8("Combinando horarios"));
    QFont large = LTexto3->font();
    large.setBold(true);
    // A 10 point font becomes 14 points.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    LTexto3->setFont(large);
    auto* p3 = new QVBoxLayout(Draw3D3);
    p3->addStretch(1);
    p3->addWidget(LTexto3, 0, Qt::AlignCenter);
    p3->addStretch(1);

    // Sets LTitulo and the four buttons through references, so it must run before the connects
    // below and before UpdateButtons touches BAnterior and BSiguiente.
    Draw3Dbajo = MakeWizardBottom(this, title, QString::fromUtf8("&Cerrar"), LTitulo, BAnterior, BSiguiente,
                                  BAyuda, BCerrar);

    auto* column = new QVBoxLayout(this);
    // The three pages share one column with the same stretch. A hidden widget takes no room in a
    // layout, so the visible page fills the space above the buttons.
    for (QFrame* page : {Draw3D1, Draw3D2, Draw3D3})
        column->addWidget(page, 1);
    column->addWidget(Draw3Dbajo);

    connect(BHorario1, &QPushButton::clicked, this, [this] { BHorario1Click(1); });
    connect(BHorario2, &QPushButton::clicked, this, [this] { BHorario1Click(2); });
    // textEdited comes only from the user's typing, not from setText, so the values that
    // ReadHeaders puts into the fields do not come back as edits.
    connect(EdCom1, &QLineEdit::textEdited, this, [this] { EdComChange(1); });
    connect(EdCom2, &QLineEdit::textEdited, this, [this] { EdComChange(2); });
    connect(BSiguiente, &QPushButton::clicked, this, &TFormAsistenteFundirHorarios::BSiguienteClick);
    connect(BAnterior, &QPushButton::clicked, this, &TFormAsistenteFundirHorarios::BAnteriorClick);
    connect(BCerrar, &QPushButton::clicked, this, &TFormAsistenteFundirHorarios::BCerrarClick);
    connect(BAyuda, &QPushButton::clicked, this, [this] { main_.OpenHelp(); });

    ShowMergeWizardStep();
    resize(600, 320);
}

TFormAsistenteFundirHorarios::~TFormAsistenteFundirHorarios() = default;

// PageNumber must be set first. For 1 to 3 exactly one page shows, and the buttons are set from
// the same number.
void TFormAsistenteFundirHorarios::ShowMergeWizardStep()
{
    Draw3D1->setVisible(PageNumber == 1);
    Draw3D2->setVisible(PageNumber == 2);
    Draw3D3->setVisible(PageNumber == 3);
    UpdateButtons();
}

// On page 1 BSiguiente needs both files, so it stays off with one chosen. On page 2 it is on,
// because ReadHeaders has already filled in the starts. On page 3 both buttons are off, as the
// merge runs there.
void TFormAsistenteFundirHorarios::UpdateButtons()
{
    BAnterior->setEnabled(PageNumber == 2);
    BSiguiente->setEnabled((PageNumber == 1 && !files_[0].empty() && !files_[1].empty()) || PageNumber == 2);
}

void TFormAsistenteFundirHorarios::BHorario1Click(int which)
{
    FileDialogRequest request;
    request.caption = QString::fromUtf8("Seleccionar archivo");
    request.folder = QString::fromStdString(main_.program.settings.DataFolder);
    request.filter = QString::fromUtf8("Archivos Zentas (*.dat *.DAT)");
    const std::optional<QString> chosen = ChooseFile(main_, request);
    if (chosen)
        SetFile(which, chosen->toStdString());
}

// Timetable 1 is files_[0]; any other number is taken as timetable 2, files_[1]. The path is only
// noted here: the file is first read when BSiguiente is pressed on page 1, so a file that cannot
// be merged is found then.
void TFormAsistenteFundirHorarios::SetFile(int which, const std::string& path)
{
    files_[which == 1 ? 0 : 1] = path;
    (which == 1 ? LHorario11 : LHorario12)->setText(QString::fromStdString(path));
    UpdateButtons();
}

// Starts from a fresh MergePeriods, so typed starts do not survive: going back to page 1 and on
// again sets the start fields anew. When a header is refused the number fields keep their old
// text, which is not seen, because BSiguienteClick stays on page 1.
bool TFormAsistenteFundirHorarios::ReadHeaders()
{
    LHorario21->setText(QString::fromStdString(ExtractFileName(files_[0])));
    LHorario22->setText(QString::fromStdString(ExtractFileName(files_[1])));
    periods_ = MergePeriods{};
    if (!ReadMergeHeaders(main_.host(), *main_.program.model.dataFile, periods_, files_[0], files_[1]))
        return false;
    LnHoras1->setText(QString::number(periods_.FilePeriods1));
    LnHoras2->setText(QString::number(periods_.FilePeriods2));
    EdCom1->setText(QString::number(periods_.StartPeriod1));
    EdCom2->setText(QString::number(periods_.StartPeriod2));
    ShowCombined();
    return true;
}

void TFormAsistenteFundirHorarios::ShowCombined()
{
    LComHor->setText(QString::number(periods_.CombinedStart));
    LFinHor->setText(QString::number(periods_.CombinedEnd));
}

// ChangeStartPeriod works the text into periods_ and returns the text the field should hold. The
// field is rewritten only when the two differ, since setText moves the cursor to the end and would
// disturb the typing. The combined start and end are then shown from periods_.
void TFormAsistenteFundirHorarios::EdComChange(int which)
{
    if (editing_)
        return;
    QLineEdit* edit = which == 1 ? EdCom1 : EdCom2;
    const std::string text = edit->text().toStdString();
    const std::string shown = ChangeStartPeriod(periods_, which, text);
    if (shown != text) {
        editing_ = true;
        edit->setText(QString::fromStdString(shown));
        editing_ = false;
    }
    ShowCombined();
}

// Checks the button's state itself, so that a direct call cannot pass page 1 without both files.
void TFormAsistenteFundirHorarios::BSiguienteClick()
{
    if (!BSiguiente->isEnabled())
        return;
    if (PageNumber == 1) {
        // A file that cannot be merged is said at once; the user chooses
        // again.
        if (!ReadHeaders())
            return;
        PageNumber = 2;
        ShowMergeWizardStep();
        return;
    }
    if (PageNumber == 2) {
        // Asked while page 2 is still showing: a No leaves the starts as they are, to be changed
        // or accepted.
        if (TimetablesOverlap(periods_)) {
            Host& host = main_.host();
            const std::string question = MessageText(
                host, "SFundirSolapan",
                "Los dos horarios coinciden en algunas horas: las líneas del segundo que repitan una del primero "
                "(misma asignatura, grupo, profesor y aula) no se añadirán. ¿Combinarlos así?");
            if (host.ShowMessage(question, CaptionAdvertencia(host), MessageButtons::YesNo, MessageIcon::Question)
                != IDYES)
                return;
        }
        // The page is changed before Merge, which holds the thread until it is done and disables
        // the buttons that ShowMergeWizardStep has just set.
        PageNumber = 3;
        ShowMergeWizardStep();
        Merge();
    }
}

void TFormAsistenteFundirHorarios::BAnteriorClick()
{
    if (PageNumber == 2) {
        PageNumber = 1;
        ShowMergeWizardStep();
    }
}

void TFormAsistenteFundirHorarios::BCerrarClick() { reject(); }

void TFormAsistenteFundirHorarios::Merge()
{
    BSiguiente->setEnabled(false);
    BAnterior->setEnabled(false);
    BCerrar->setEnabled(false);
    // Painted at once: update() would only queue the painting, and the work below holds the
    // thread.
    LTexto3->repaint();
    // Override cursors stack, so the one restore below must be reached on a refusal too; that is
    // why the early return comes after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::unique_ptr<MergeSources> sources = ReadMergeSources(main_.host(), *main_.program.model.dataFile, files_[0], files_[1]);
    if (sources) {
        // The handler is optional; calling an empty std::function would throw.
        if (DataSetGivesWay)
            DataSetGivesWay();
        // Set before the merge, so that GaveWay() is also true after a merge that fails.
        gaveWay_ = true;
        Tag = MergeTimetables(main_.program.model, periods_, *sources);
    }
    QApplication::restoreOverrideCursor();
    BCerrar->setEnabled(true);
    if (!sources) {
        // Refused (shown): nothing was touched; another file may be chosen.
        PageNumber = 1;
        // files_ still holds both paths, so this turns BSiguiente on again at once, and the user
        // need replace only the file that was refused.
        ShowMergeWizardStep();
        return;
    }
    if (Tag == 1)
        accept();
    else
        reject();
}

} // namespace zw
