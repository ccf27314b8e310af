/*
 * Copies timetables to the clipboard as text after asking the user what to include. The two public
 * functions check the view kind and share Copy, which runs the dialog, clears the clipboard,
 * collects the report rows and has the text built from them. Options and text are Windows-1252
 * strings, and only the widgets and the clipboard use QString. An empty result means that the kind
 * did not fit, the layout was missing, the user cancelled or no text came out.
 */
#include "printing/ui/form_selec_clip.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "platform/codepage.h"
#include "printing/report_rows.h"
#include "printing/ui/form_helpers.h"
#include "shell/ui/translate_form.h"

namespace zw {

QString SelecClipCaptionSuffix(int viewKind)
{
    switch (viewKind) {
    case ViewTeacher: return QStringLiteral(" de profesores");
    case ViewGroup: return QStringLiteral(" de grupos");
    case ViewRoom: return QStringLiteral(" de horarios de aulas");
    case ViewAllTeachers: return QStringLiteral(" de horarios de profesores");
    case ViewAllGroups: return QStringLiteral(" de horarios de grupos");
    case ViewAllRooms: return QStringLiteral(" de horarios de aulas");
    default: return {};
    }
}

TFormSelecClip::TFormSelecClip(int viewKind, const std::vector<std::string>& departments, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelecClip"));
    setWindowTitle(QStringLiteral("Selección"));
    auto* layout = new QVBoxLayout(this);

    LTexto = Named(new QLabel(QStringLiteral("Se copiarán los horarios en el portapapeles de Windows. Para convertir "
                                             "en tabla, pegar en un documento.        Las celdas se separan mediante "
                                             "tabuladores."),
                              this),
                   "LTexto");
    LTexto->setWordWrap(true);
    layout->addWidget(LTexto);

    CBHorActual = Named(new QCheckBox(QStringLiteral("Solo horario actual"), this), "CBHorActual");
    layout->addWidget(CBHorActual);

    auto* range = new QGridLayout;
    EdDesde = Named(new QLineEdit(this), "EdDesde");
    EdHasta = Named(new QLineEdit(this), "EdHasta");
    range->addWidget(Named(new QLabel(QStringLiteral("Desde horario nº"), this), "LDesde"), 0, 0);
    range->addWidget(EdDesde, 0, 1);
    range->addWidget(Named(new QLabel(QStringLiteral("hasta horario nº"), this), "LHasta"), 0, 2);
    range->addWidget(EdHasta, 0, 3);
    layout->addLayout(range);

    layout->addWidget(Named(new QLabel(QStringLiteral("Solo los siguientes horarios (abreviaturas separadas por comas)"),
                                       this),
                            "LabAbrev"));
    EdAbrevHorarios = Named(new QLineEdit(this), "EdAbrevHorarios");
    EdAbrevHorarios->setMaxLength(97);
    layout->addWidget(EdAbrevHorarios);

    auto* depart = new QHBoxLayout;
    LDepart = Named(new QLabel(QStringLiteral("Departamento:"), this), "LDepart");
    EdDepart = Named(new QComboBox(this), "EdDepart");
    // The blank entry comes first and is therefore the initial choice, so the department stays
    // empty until the user picks one.
    EdDepart->addItem(QString());
    for (const std::string& d : departments)
        EdDepart->addItem(FromCp1252(d));
    depart->addWidget(LDepart);
    depart->addWidget(EdDepart, 1);
    layout->addLayout(depart);

    CBIdent = Named(new QCheckBox(QStringLiteral("Incluir identificador de cada horario"), this), "CBIdent");
    CBDias = Named(new QCheckBox(QStringLiteral("Poner encabezamiento de días"), this), "CBDias");
    CBHoras = Named(new QCheckBox(QStringLiteral("Poner encabezamiento de horas"), this), "CBHoras");
    CBMarcas = Named(new QCheckBox(QStringLiteral("Añadir marcas de principio y fin de horario (macro ZTABLAS)"), this),
                     "CBMarcas");
    // Checked before the signal is connected, so CBMarcasClick does not run here. It has nothing
    // to clear, as the other three boxes start unchecked.
    CBMarcas->setChecked(true);
    for (QCheckBox* b : {CBIdent, CBDias, CBHoras, CBMarcas})
        layout->addWidget(b);
    connect(CBMarcas, &QCheckBox::toggled, this, &TFormSelecClip::CBMarcasClick);

    auto* buttons = new QHBoxLayout;
    BOK = Named(new QPushButton(QStringLiteral("OK"), this), "BOK");
    BCancelar = Named(new QPushButton(QStringLiteral("Cancelar"), this), "BCancelar");
    BOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancelar);
    layout->addLayout(buttons);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);

    MarkDesignedCaptions(*this);
    // FormCreate: the kind in the caption; the department only for teachers.
    setWindowTitle(windowTitle() + SelecClipCaptionSuffix(viewKind));
    const bool teachers = viewKind == ViewTeacher || viewKind == ViewAllTeachers;
    LDepart->setVisible(teachers);
    EdDepart->setVisible(teachers);
    // Hiding does not uncheck: CBMarcas stays checked for these kinds, and AskOptions turns both
    // options off afterwards.
    if (!IsSingleView(viewKind)) {
        CBMarcas->setVisible(false);
        CBIdent->setVisible(false);
    }
}

void TFormSelecClip::CBMarcasClick(bool checked)
{
    // Only switching the marks on clears the identifier and the two headings. Switching them off
    // restores nothing, so the user ticks the wanted ones again.
    if (!checked)
        return;
    CBIdent->setChecked(false);
    CBDias->setChecked(false);
    CBHoras->setChecked(false);
}

ClipboardOptions TFormSelecClip::Options() const
{
    ClipboardOptions o;
    o.onlyCurrent = CBHorActual->isChecked();
    o.from = ToCp1252(EdDesde->text());
    o.to = ToCp1252(EdHasta->text());
    o.list = ToCp1252(EdAbrevHorarios->text());
    // isHidden() tells whether the box itself was hidden by the constructor. isVisible() would not
    // do, because this is called after exec(), when the closed dialog makes every child invisible
    // and the department would always be lost.
    if (!EdDepart->isHidden())
        o.department = ToCp1252(EdDepart->currentText());
    o.identifier = CBIdent->isChecked();
    o.dayHeader = CBDias->isChecked();
    o.hourHeader = CBHoras->isChecked();
    o.marks = CBMarcas->isChecked();
    return o;
}

namespace {

// Shows the dialog; the options on OK.
bool AskOptions(ClipboardContext& ctx, QWidget* parent, ClipboardOptions& options)
{
    TFormSelecClip dialog(ctx.viewKind, ctx.departments, parent);
    // With no language file path the dialog keeps its Spanish texts.
    if (!ctx.languageFilePath.empty())
        TranslateForm(dialog, ctx.languageFilePath);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only on OK, so after a cancel the caller's options are as before.
    options = dialog.Options();
    // For the kinds that show many timetables at once both boxes are hidden, yet the marks box is
    // still checked from the constructor. Without this line the options would ask for marks the
    // user never saw.
    if (!IsSingleView(ctx.viewKind))
        options.marks = options.identifier = false;
    return true;
}

std::vector<ReportRow> RowsOf(ClipboardContext& ctx)
{
    const ResourceKind kind = ViewTable(ctx.m, ctx.viewKind).Kind();
    // The report tables are preferred when there are some. If there are none, or they hold no rows
    // of this kind, the rows are made from the model instead, so the caller need not tell the two
    // cases apart.
    std::vector<ReportRow> rows = ctx.tables ? ReadReportRows(*ctx.tables, kind) : std::vector<ReportRow>{};
    return rows.empty() ? ReportRowsFromModel(ctx.m, kind) : rows;
}

std::string Copy(ClipboardContext& ctx, QWidget* parent, bool overview)
{
    ClipboardOptions options;
    // The layout is tested first, so without one the user is not even asked. Both exits come
    // before the clipboard is touched.
    if (!ctx.layout || !AskOptions(ctx, parent, options))
        return {};
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Runs after OK and before the text is built. A cancelled dialog therefore leaves the old
    // clipboard content in place, while a confirmed copy that yields no text leaves the clipboard
    // empty.
    clipboard->clear();
    const TimetableView view{ctx.viewKind, ctx.resourceIndex, ctx.layout};
    const std::vector<ReportRow> rows = RowsOf(ctx);
    const std::string text = overview ? CopyOverviewText(ctx.m, view, options, rows)
                                      : CopyTimetablesText(ctx.m, view, options, rows);
    // Only the clipboard needs the text as a QString; the caller gets the Windows-1252 bytes back.
    if (!text.empty())
        clipboard->setText(FromCp1252(text));
    return text;
}

} // namespace

std::string CopyTimetablesToClipboard(ClipboardContext& ctx, QWidget* parent)
{
    // Kinds that are not single views are turned away before any dialog appears, with the same
    // empty string as a cancel.
    if (!IsSingleView(ctx.viewKind))
        return {};
    return Copy(ctx, parent, false);
}

std::string CopyOverviewToClipboard(ClipboardContext& ctx, QWidget* parent)
{
    // The range test relies on the three overview kinds being numbered in a row, from
    // ViewAllTeachers to ViewAllRooms. A kind inserted between them would be accepted here as
    // well.
    if (ctx.viewKind < ViewAllTeachers || ctx.viewKind > ViewAllRooms)
        return {};
    return Copy(ctx, parent, true);
}

} // namespace zw
