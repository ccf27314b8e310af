/*
 * Runs the dialog that makes groups from a template. The widgets only show and collect: group_
 * holds the chosen course, the optional subjects, the group's subject lines and the groups
 * created, and the handlers pass it what was typed and redraw from it. A new template or course
 * leads to a new abbreviation, and that to new subject lists, each handler calling the next.
 * filling_ is set while code writes to the boxes, so that their signals don't start the chain by
 * themselves. Failures come back as results and are shown by Report.
 */
#include "conditions/ui/form_anadir_grupo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "conditions/templates.h"
#include "conditions/ui/dbf_grid.h"
#include "dataentry/ui/record_panel.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "shell/ui/named_widgets.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// group_ and the tables work in Windows-1252 and Qt in Unicode; text crosses between them through
// these two functions.
QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QLineEdit* Edit(QWidget* parent, const char* name, int chars)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(chars);
    // Room for four characters more than the limit: 10 characters at 7 pixels give 14 * 7 + 12 =
    // 110.
    e->setMaximumWidth(parent->fontMetrics().averageCharWidth() * (chars + 4) + 12);
    return e;
}

QToolButton* Arrow(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    // Measured on ">>>" for each arrow, so that "<" and "<<" come out equally wide.
    b->setMinimumWidth(parent->fontMetrics().horizontalAdvance(QStringLiteral(">>>")) + 12);
    return b;
}

// The (abbreviation, name) rows of a table with ABREV and NOMBRE.
std::vector<std::pair<std::string, std::string>> Choices(dbf::Cursor& t)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!t.Active())
        return out;
    // Without ABREV there is nothing to choose. Without NOMBRE the entries still come, with empty
    // names, and the grid's list then shows the bare abbreviation.
    const dbf::Field a = t.FieldByName("ABREV"), n = t.FieldByName("NOMBRE");
    if (!a)
        return out;
    for (uint32_t rec : RowSnapshot(t)) {
        std::string abbreviation = t.ValueAt(rec, a.Index());
        // dBase pads character fields with blanks. They are cut here so that abbreviations from
        // two tables compare equal and a chosen one is stored without them.
        while (!abbreviation.empty() && abbreviation.back() == ' ')
            abbreviation.pop_back();
        std::string name = n ? t.ValueAt(rec, n.Index()) : std::string();
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // Rows with a blank abbreviation or "*" are not offered.
        if (!abbreviation.empty() && abbreviation != "*")
            out.emplace_back(std::move(abbreviation), std::move(name));
    }
    return out;
}

} // namespace

TFormAnadirGrupo::TFormAnadirGrupo(Model& m, DataMod& dm, const std::string& currentTemplate, QWidget* parent)
    : QDialog(parent), m_(m), dm_(dm), group_(m, dm)
{
    setObjectName("FormAnadirGrupo");
    setWindowTitle(QString::fromUtf8("Añadir grupo"));
    setProperty("HelpContext", 4003);
    // This comes first because the grids and navigators below take their cursors from group_. The
    // result is kept and told at the end, once the dialog is built.
    const dbf::Result opened = group_.Open(currentTemplate);

    LPlantillaActual = NamedLabel(this, "LPlantillaActual", QString::fromUtf8("Plantilla actual:"));
    cbPlantillas = new QComboBox(this);
    cbPlantillas->setObjectName("cbPlantillas");
    cbPlantillas->setMinimumContentsLength(16);
    LPlantillaActual->setBuddy(cbPlantillas);
    LNivelCurso = NamedLabel(this, "LNivelCurso", QString::fromUtf8("Nivel/Curso:"));
    wwDBLookupComboNivCur = new QComboBox(this);
    wwDBLookupComboNivCur->setObjectName("wwDBLookupComboNivCur");
    wwDBLookupComboNivCur->setMinimumContentsLength(10);
    LNivelCurso->setBuddy(wwDBLookupComboNivCur);
    lnivelcur = NamedLabel(this, "lnivelcur", QString::fromUtf8("----"));
    LTurno = NamedLabel(this, "LTurno", QString::fromUtf8("Turno:"));
    EdTurno = Edit(this, "EdTurno", 1);
    LTurno->setBuddy(EdTurno);
    LGrupo = NamedLabel(this, "LGrupo", QString::fromUtf8("Grupo:"));
    EdGrupo = Edit(this, "EdGrupo", 1);
    LGrupo->setBuddy(EdGrupo);
    LAbrev = NamedLabel(this, "LAbrev", QString::fromUtf8("Abreviatura:"));
    EdAbrev = Edit(this, "EdAbrev", 10);
    LAbrev->setBuddy(EdAbrev);

    Label1 = NamedLabel(this, "Label1", QString::fromUtf8("Optativas"));
    SGOptativas = new QTableWidget(kOptionalRows, 2, this);
    SGOptativas->setObjectName("SGOptativas");
    SGOptativas->horizontalHeader()->hide();
    SGOptativas->verticalHeader()->hide();
    SGOptativas->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    SGOptativas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGOptativas->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGOptativas->setSelectionMode(QAbstractItemView::SingleSelection);
    SGOptativas->setColumnWidth(0, fontMetrics().averageCharWidth() * 6 + 10);
    SGOptativas->horizontalHeader()->setStretchLastSection(true);
    SGOptativas->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    Label1->setBuddy(SGOptativas);

    SBDer = Arrow(this, "SBDer", ">", "Pasar la optativa al grupo");
    SBDerTodo = Arrow(this, "SBDerTodo", ">>", "Pasar todas las optativas al grupo");
    SBIzq = Arrow(this, "SBIzq", "<", "Quitar la asignatura del grupo");
    SIzqTodo = Arrow(this, "SIzqTodo", "<<", "Quitar todas las asignaturas del grupo");

    Label2 = NamedLabel(this, "Label2", QString::fromUtf8("Asignaturas del grupo"));
    DBGridAsigGrup = new DbfGrid(group_.GroupSubjects(), *m.host, "DBGridAsigGrup", this);
    DBGridAsigGrup->SetColumns({{"ASIG", QString::fromUtf8("Asig."), true, 10},
                                {"PROF", QString::fromUtf8("Prof."), true, 10},
                                {"NHORAS", QString::fromUtf8("Nº~Hor"), true, 7},
                                {"SESI", QString::fromUtf8("Sesiones"), true, 20}});
    DBGridAsigGrup->Editors().SetChoices(
        "ASIG",
        [this] {
            // The school's subject names, and those of the template it lacks.
            std::vector<std::pair<std::string, std::string>> out = Choices(dm_.TablaNomAsgList);
            // On equal abbreviations the school's entry stays: with MAT and FIS in the school and
            // MAT and LAT in the template, the list is MAT, FIS, LAT. The test runs against the
            // growing list, so a repeat within the template's own table is dropped as well.
            for (auto& c : Choices(dm_.TablaNomAsgPlList))
                if (std::none_of(out.begin(), out.end(), [&](const auto& o) { return o.first == c.first; }))
                    out.push_back(std::move(c));
            return out;
        },
        true);
    DBGridAsigGrup->Editors().SetChoices("PROF", [this] { return Choices(dm_.TablaProfList); }, true);
    Label2->setBuddy(DBGridAsigGrup);
    NavigatorAsig = new DbfNavigator(group_.GroupSubjects(), "wwDBNavigator1", this);
    NavigatorAsig->SearchButton()->hide();

    Label3 = NamedLabel(this, "Label3", QString::fromUtf8("Grupos creados"));
    wwDBGridGrupos = new DbfGrid(group_.CreatedGroups(), *m.host, "wwDBGridGrupos", this);
    wwDBGridGrupos->SetColumns({{"ABREV", QString::fromUtf8("Abrev"), true, 10},
                                {"TURNO", QString::fromUtf8("T"), true, 1},
                                {"NIVEL", QString::fromUtf8("Nivel"), true, 5},
                                {"CURSO", QString::fromUtf8("Curso"), true, 3},
                                {"GRUPO", QString::fromUtf8("Grupo"), true, 1}});
    // Shut on each side: the model is read-only, the keyboard neither adds nor deletes, and no
    // click opens an editor. Rows go only through the navigator's delete button, which leads to
    // DeleteCreatedGroup.
    wwDBGridGrupos->Model().SetReadOnly(true);
    wwDBGridGrupos->SetAllowInsert(false);
    wwDBGridGrupos->SetAllowDelete(false);
    wwDBGridGrupos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGridGrupos->setSelectionBehavior(QAbstractItemView::SelectRows);
    Label3->setBuddy(wwDBGridGrupos);
    NavigatorGrupos = new DbfNavigator(group_.CreatedGroups(), "wwDBNavigator2", this);
    NavigatorGrupos->SearchButton()->hide();
    NavigatorGrupos->InsertButton()->hide();

    BCrearGrupo = NamedButton(this, "BCrearGrupo", QString::fromUtf8("3 - Crear grupo"));
    BSalir = NamedButton(this, "BSalir", QString::fromUtf8("&Salir"));
    LExplica = NamedLabel(this, "LExplica",
                          QString::fromUtf8("1-Seleccione plantilla y Nivel/Curso      2-Escriba turno(opcional) "
                                            "grupo y abrev. Se mostrarán las asig optativas a la izquierda y las "
                                            "comunes a la derecha. Ahora puede añadir las asig. optativas. 3-Pulse "
                                            "crear grupo"));
    LExplica->setWordWrap(true);
    // Titles are set by field name, so both grids must have their columns by now.
    SetGroupGridTitles();

    // Layout: the choices on top, the two lists with the arrows between
    // them, the created groups and the buttons below.
    auto* choices = new QGridLayout;
    choices->addWidget(LPlantillaActual, 0, 0);
    choices->addWidget(cbPlantillas, 0, 1);
    choices->addWidget(LNivelCurso, 0, 2);
    choices->addWidget(wwDBLookupComboNivCur, 0, 3);
    choices->addWidget(lnivelcur, 0, 4);
    choices->addWidget(LTurno, 1, 0);
    auto* pieces = new QHBoxLayout;
    pieces->addWidget(EdTurno);
    pieces->addSpacing(12);
    pieces->addWidget(LGrupo);
    pieces->addWidget(EdGrupo);
    pieces->addSpacing(12);
    pieces->addWidget(LAbrev);
    pieces->addWidget(EdAbrev);
    pieces->addStretch(1);
    choices->addLayout(pieces, 1, 1, 1, 4);
    choices->setColumnStretch(4, 1);

    auto* optional = new QVBoxLayout;
    optional->addWidget(Label1);
    optional->addWidget(SGOptativas, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    for (QToolButton* b : {SBDer, SBDerTodo, SBIzq, SIzqTodo})
        arrows->addWidget(b);
    arrows->addStretch(1);
    auto* listed = new QVBoxLayout;
    listed->addWidget(Label2);
    listed->addWidget(DBGridAsigGrup, 1);
    listed->addWidget(NavigatorAsig, 0, Qt::AlignLeft);
    auto* lists = new QHBoxLayout;
    // The arrows keep their natural width; the optional subjects and the group's lines share the
    // rest 2 to 3.
    lists->addLayout(optional, 2);
    lists->addLayout(arrows, 0);
    lists->addLayout(listed, 3);

    auto* created = new QVBoxLayout;
    created->addWidget(Label3);
    created->addWidget(wwDBGridGrupos, 1);
    created->addWidget(NavigatorGrupos, 0, Qt::AlignLeft);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BCrearGrupo);
    buttons->addStretch(1);
    buttons->addWidget(BSalir);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(created, 1);
    bottom->addLayout(buttons, 0);

    auto* column = new QVBoxLayout(this);
    column->addLayout(choices);
    column->addWidget(LExplica);
    column->addLayout(lists, 3);
    column->addLayout(bottom, 2);

    // The templates and courses.
    filling_ = true;
    for (const std::string& name : group_.TemplateNames())
        cbPlantillas->addItem(Ui(name));
    // The box isn't editable, so this selects the entry with that name and changes nothing when
    // there is none.
    cbPlantillas->setCurrentText(Ui(group_.TemplateName()));
    FillCourses();
    filling_ = false;

    // Connected after the first fill, so building the dialog runs none of the handlers.
    connect(cbPlantillas, &QComboBox::currentTextChanged, this, [this] { cbPlantillasChange(); });
    connect(wwDBLookupComboNivCur, &QComboBox::currentIndexChanged, this, [this] { wwDBLookupComboNivCurChange(); });
    connect(EdGrupo, &QLineEdit::textChanged, this, [this] { EdGrupoChange(); });
    connect(EdAbrev, &QLineEdit::textChanged, this, [this] { EdAbrevChange(); });
    connect(SBDer, &QToolButton::clicked, this, &TFormAnadirGrupo::SBDerClick);
    connect(SBDerTodo, &QToolButton::clicked, this, &TFormAnadirGrupo::SBDerTodoClick);
    connect(SBIzq, &QToolButton::clicked, this, &TFormAnadirGrupo::SBIzqClick);
    connect(SIzqTodo, &QToolButton::clicked, this, &TFormAnadirGrupo::SIzqTodoClick);
    connect(BCrearGrupo, &QPushButton::clicked, this, &TFormAnadirGrupo::BCrearGrupoClick);
    connect(BSalir, &QPushButton::clicked, this, &TFormAnadirGrupo::accept);
    // The navigator only signals the click. The grid does the work, so its order of commit and
    // post, and its question before deleting, hold for the buttons too.
    connect(NavigatorAsig, &DbfNavigator::insertClicked, this, [this] { DBGridAsigGrup->InsertRow(); });
    connect(NavigatorAsig, &DbfNavigator::deleteClicked, this, [this] { DBGridAsigGrup->DeleteRow(); });
    // Unlike the subject lines, a created group is deleted by group_ and not by the grid, so that
    // a failure comes back with its message.
    connect(NavigatorGrupos, &DbfNavigator::deleteClicked, this, &TFormAnadirGrupo::DeleteCreatedGroup);
    connect(wwDBGridGrupos, &DbfGrid::clicked, this, [this] { wwDBGridGruposRowChanged(); });
    connect(NavigatorGrupos, &DbfNavigator::moved, this, [this] { wwDBGridGruposRowChanged(); });
    MarkDesignedCaptions(*this, {lnivelcur});
    resize(900, 640);
    // Folders that cannot be read are left out of the list, and named, as
    // the template editor does.
    if (!group_.UnreadableTemplates().empty())
        Report(dbf::Result::Fail(UnreadableTemplatesText(*m_.host, group_.UnreadableTemplates())));
    // A failed opening doesn't stop the dialog from being built; the user is told and may choose
    // another template.
    if (!opened)
        Report(opened);
}

// Qt would delete these children in the QWidget base destructor, after the members, group_ among
// them, are gone. The order here must stay ahead of that.
TFormAnadirGrupo::~TFormAnadirGrupo()
{
    // The created groups' grid and navigator let go of the dialog's own
    // table before it goes.
    delete wwDBGridGrupos;
    delete NavigatorGrupos;
    // A subject line still being edited or inserted when the dialog goes is dropped, not posted.
    if (group_.GroupSubjects().State() != dbf::CursorState::Browse)
        group_.GroupSubjects().Cancel();
}

// The second text of each pair is the Spanish title also given in the constructor. A longer title
// widens its column through the grid's own handler. TURNO isn't renamed and keeps its "T".
void TFormAnadirGrupo::SetGroupGridTitles()
{
    Host& h = *m_.host;
    LookupTableModel& lines = DBGridAsigGrup->Model();
    lines.SetColumnTitle("ASIG", Ui(h.Translate("SAsig", "Asig.")));
    lines.SetColumnTitle("PROF", Ui(h.Translate("SProf", "Prof.")));
    lines.SetColumnTitle("NHORAS", Ui(h.Translate("SNHor", "Nº~Hor")));
    lines.SetColumnTitle("SESI", Ui(h.Translate("SSesiones", "Sesiones")));
    LookupTableModel& groups = wwDBGridGrupos->Model();
    groups.SetColumnTitle("ABREV", Ui(h.Translate("SAbrev", "Abrev")));
    groups.SetColumnTitle("NIVEL", Ui(h.Translate("SNivel", "Nivel")));
    groups.SetColumnTitle("CURSO", Ui(h.Translate("SCurso", "Curso")));
    groups.SetColumnTitle("GRUPO", Ui(h.Translate("SGrupo", "Grupo")));
}

void TFormAnadirGrupo::FillCourses()
{
    // The old value is put back at the end rather than false, because the constructor calls this
    // with filling_ already set.
    const bool was = filling_;
    filling_ = true;
    wwDBLookupComboNivCur->clear();
    for (const GroupFromTemplate::Course& c : group_.Courses())
        wwDBLookupComboNivCur->addItem(Ui(c.nivcur), Ui(c.nivcur));
    // With no matching course findData gives -1, and the box is left with nothing selected.
    const int at = wwDBLookupComboNivCur->findData(Ui(group_.ChosenCourse().nivcur));
    wwDBLookupComboNivCur->setCurrentIndex(at);
    lnivelcur->setText(Ui(group_.CourseLabel()));
    filling_ = was;
    // The optional subjects are redrawn here, so callers needn't do it after a change of courses.
    ShowOptionals();
}

void TFormAnadirGrupo::ShowOptionals()
{
    const auto& optionals = group_.Optionals();
    // The table has a fixed number of rows, so those past the list are blanked: with three
    // optional subjects rows 0 to 2 are filled and the rest emptied, or old names would linger.
    for (int row = 0; row < kOptionalRows; ++row) {
        const bool used = row < static_cast<int>(optionals.size());
        for (int column = 0; column < 2; ++column) {
            const std::string text =
                !used ? std::string()
                      : column == 0 ? optionals[static_cast<size_t>(row)].abbreviation
                                    : optionals[static_cast<size_t>(row)].name;
            // Items are created on the first pass and reused afterwards; the table owns them.
            if (QTableWidgetItem* item = SGOptativas->item(row, column))
                item->setText(Ui(text));
            else
                SGOptativas->setItem(row, column, new QTableWidgetItem(Ui(text)));
        }
    }
    // The two arrows to the right need something to move. The arrows to the left depend on the
    // group's lines and are left as they are.
    const bool any = !optionals.empty();
    SBDer->setEnabled(any);
    SBDerTodo->setEnabled(any);
}

void TFormAnadirGrupo::cbPlantillasChange()
{
    if (filling_)
        return;
    // After a failure the boxes are still refilled, so the screen shows what group_ now holds.
    Report(group_.SelectTemplate(Ansi(cbPlantillas->currentText())));
    FillCourses();
    // FillCourses silences the course box, so the rest of the chain is started by hand.
    EdGrupoChange();
}

void TFormAnadirGrupo::wwDBLookupComboNivCurChange()
{
    if (filling_)
        return;
    // An empty selection passes "" as the course. The label is read back from group_, so it shows
    // the course actually held.
    group_.ChooseCourse(Ansi(wwDBLookupComboNivCur->currentData().toString()));
    lnivelcur->setText(Ui(group_.CourseLabel()));
    EdGrupoChange();
}

void TFormAnadirGrupo::EdGrupoChange()
{
    if (filling_)
        return;
    // The course comes from group_, the other two parts from the boxes. EdTurno has no handler of
    // its own: a shift typed alone takes effect here when the group, course or template next
    // changes.
    const std::string abbreviation = group_.AbbreviationFor(Ansi(EdTurno->text()), Ansi(EdGrupo->text()));
    // Setting the text would run EdAbrevChange through the signal, but only if the text differed.
    // With the signal silenced and the call made directly, it runs exactly once in either case.
    filling_ = true;
    EdAbrev->setText(Ui(abbreviation));
    filling_ = false;
    EdAbrevChange();
}

void TFormAnadirGrupo::EdAbrevChange()
{
    if (filling_)
        return;
    // The open cell is written while its line is still current, before group_ works on the lines
    // for the new abbreviation.
    DBGridAsigGrup->CommitEditor();
    Report(group_.AbbreviationChanged(Ansi(EdAbrev->text())));
    ShowOptionals();
    // Back to the first row, so that the right arrow starts from the top of the new list.
    SGOptativas->setCurrentCell(0, 0);
}

void TFormAnadirGrupo::SBDerClick()
{
    // The row doubles as the index into Optionals(), since ShowOptionals lists them in that order.
    // With no row selected the first one is moved.
    const int row = SGOptativas->currentRow();
    if (group_.MoveRight(row < 0 ? 0 : row))
        ShowOptionals();
}

void TFormAnadirGrupo::SBDerTodoClick()
{
    group_.MoveAllRight();
    ShowOptionals();
}

void TFormAnadirGrupo::SBIzqClick()
{
    // MoveLeft takes no row and works from what group_ holds, so a value still in the editor has
    // to reach the line first.
    DBGridAsigGrup->CommitEditor();
    if (group_.MoveLeft())
        ShowOptionals();
}

void TFormAnadirGrupo::SIzqTodoClick()
{
    DBGridAsigGrup->CommitEditor();
    group_.MoveAllLeft();
    ShowOptionals();
}

void TFormAnadirGrupo::BCrearGrupoClick()
{
    // Without this the cell being typed in would be missing from the new group. The abbreviation
    // is taken from its box, so one changed by hand is the one used.
    DBGridAsigGrup->CommitEditor();
    Report(group_.CreateGroup(Ansi(EdTurno->text()), Ansi(EdGrupo->text()), Ansi(EdAbrev->text())));
    wwDBGridGrupos->viewport()->update();
}

void TFormAnadirGrupo::wwDBGridGruposRowChanged()
{
    dbf::Cursor& t = group_.CreatedGroups();
    if (!t.Active() || t.RecNo() < 0)
        return;
    // Trailing blanks are cut so that level and course join into a key the course list knows: "ESO
    // " and "1  " give "ESO1" and not "ESO  1  ".
    auto text = [&t](const char* field) {
        std::string s = FieldText(t, field);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    filling_ = true;
    // The group's own course, when the template has it.
    if (group_.ChooseCourse(text("NIVEL") + text("CURSO"))) {
        // When the template lacks the course this is skipped, and the box and label keep the
        // course shown before.
        wwDBLookupComboNivCur->setCurrentIndex(wwDBLookupComboNivCur->findData(Ui(group_.ChosenCourse().nivcur)));
        lnivelcur->setText(Ui(group_.CourseLabel()));
    }
    // filling_ is still set: otherwise the new group letter would compute an abbreviation over the
    // stored one. The chain's last step is then run once, with all the boxes filled.
    EdTurno->setText(Ui(text("TURNO")));
    EdGrupo->setText(Ui(text("GRUPO")));
    EdAbrev->setText(Ui(text("ABREV")));
    filling_ = false;
    EdAbrevChange();
}

void TFormAnadirGrupo::DeleteCreatedGroup()
{
    dbf::Cursor& t = group_.CreatedGroups();
    // Nothing is asked when no stored record is current, as with an empty table.
    if (!t.Active() || t.RecNo() < 0)
        return;
    Host& h = *m_.host;
    // Any answer but Yes, closing the box included, keeps the group.
    if (h.ShowMessage(MessageText(h, "SwwBorrarRegistro", "¿Borrar registro actual?"), CaptionAdvertencia(h),
                      MessageButtons::YesNo, MessageIcon::Question) != IDYES)
        return;
    Report(group_.DeleteCreatedGroup());
}

void TFormAnadirGrupo::Report(const dbf::Result& r)
{
    // Success is silent, so a handler can wrap any call that returns a result without testing it
    // first.
    if (r)
        return;
    Host& h = *m_.host;
    h.ShowMessage(r.message(), CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace zw
