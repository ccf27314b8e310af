/*
 * Builds one dialog for two kinds of resource, rooms or teachers, and picks captions, fields and
 * grid columns from the kind held by the logic object. The constructor opens the scratch table
 * first, then puts a grid and a navigator on its cursor. Adding a block gathers the scheme's
 * widgets into a ResourceBlock and hands it to the logic, which puts it among the rows of the
 * grid. OK ends any cell edit, asks the logic to confirm and closes the dialog only on success.
 * Failures travel as dbf::Result and reach the user through one helper.
 */
#include "conditions/ui/form_anadir_recursos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "conditions/ui/dbf_grid.h"
#include "dataentry/ui/record_panel.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/qt/window_fit.h"
#include "shell/ui/named_widgets.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The logic and its tables speak Windows-1252 while Qt holds Unicode, so text crosses over by way
// of UTF-8: the single byte F1 (ñ) becomes C3 B1 before QString decodes it.
QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

} // namespace

BulkResourceForm::BulkResourceForm(Model& m, DataMod& dm, ResourceKind kind, QWidget* parent)
    : QDialog(parent), m_(m), bulk_(m, dm, kind)
{
    const bool rooms = bulk_.Kind() == ResourceKind::Room;
    setObjectName(rooms ? "FormAnadirAulas" : "FormAnadirProfes");
    setWindowTitle(QString::fromUtf8(rooms ? "Añadir aulas" : "Añadir profesores"));
    setProperty("HelpContext", rooms ? 4001 : 4005);

    // The scratch table first: the grid shows it.
    Report(bulk_.Open());

    LNumProf = NamedLabel(this, "LNumProf", QString::fromUtf8(rooms ? "Número de aulas:" : "Número de profesores:"));
    EdNumProf = new QSpinBox(this);
    EdNumProf->setObjectName("EdNumProf");
    // The lower bound keeps a block from being asked for with no rows or a negative count.
    EdNumProf->setRange(1, 99);
    EdNumProf->setValue(5);
    LNumProf->setBuddy(EdNumProf);
    LAbrevEmpieza = NamedLabel(this, "LAbrevEmpieza", QString::fromUtf8("Abreviatura empieza con:"));
    EdAbrevEmpieza = new QLineEdit(Ui(bulk_.DefaultAbbreviationPrefix()), this);
    EdAbrevEmpieza->setObjectName("EdAbrevEmpieza");
    // The limit also cuts text set from code, so a default or department prefix longer than eight
    // characters is shortened here.
    EdAbrevEmpieza->setMaxLength(8);
    LAbrevEmpieza->setBuddy(EdAbrevEmpieza);
    LNombreEmpieza = NamedLabel(this, "LNombreEmpieza", QString::fromUtf8("Nombre empieza con:"));
    EdNombreEmpieza = new QLineEdit(Ui(bulk_.DefaultNamePrefix()), this);
    EdNombreEmpieza->setObjectName("EdNombreEmpieza");
    EdNombreEmpieza->setMaxLength(70);
    LNombreEmpieza->setBuddy(EdNombreEmpieza);

    auto* scheme = new QGridLayout;
    // The row number moves on with the second widget of each pair, so the fields shared by both
    // kinds follow whatever the branch added. For rooms the abbreviation lands on row 3, after
    // building and pupils; for teachers on row 2, after the department.
    int row = 0;
    scheme->addWidget(LNumProf, row, 0);
    scheme->addWidget(EdNumProf, row++, 1, Qt::AlignLeft);
    if (rooms) {
        LEdificio = NamedLabel(this, "LEdificio", QString::fromUtf8("Edificio:"));
        EdEdificio = new QLineEdit(this);
        EdEdificio->setObjectName("EdEdificio");
        EdEdificio->setMaxLength(1);
        EdEdificio->setMaximumWidth(fontMetrics().averageCharWidth() * 6);
        LEdificio->setBuddy(EdEdificio);
        LMaxAlumAula = NamedLabel(this, "LMaxAlumAula", QString::fromUtf8("Máximo de alumnos por aula: "));
        EdMaxAlumAula = new QSpinBox(this);
        EdMaxAlumAula->setObjectName("EdMaxAlumAula");
        EdMaxAlumAula->setRange(0, 500);
        EdMaxAlumAula->setValue(40);
        LMaxAlumAula->setBuddy(EdMaxAlumAula);
        scheme->addWidget(LEdificio, row, 0);
        scheme->addWidget(EdEdificio, row++, 1, Qt::AlignLeft);
        scheme->addWidget(LMaxAlumAula, row, 0);
        scheme->addWidget(EdMaxAlumAula, row++, 1, Qt::AlignLeft);
    } else {
        LDepartProf = NamedLabel(this, "LDepartProf", QString::fromUtf8("Departamento:"));
        wwDBLookupDepartProf = new QComboBox(this);
        wwDBLookupDepartProf->setObjectName("wwDBLookupDepartProf");
        wwDBLookupDepartProf->setEditable(true);
        // A department typed by hand stays in the edit text; without this, Enter would also add it
        // to the list.
        wwDBLookupDepartProf->setInsertPolicy(QComboBox::NoInsert);
        wwDBLookupDepartProf->setMinimumContentsLength(20);
        for (const std::string& d : bulk_.Departments())
            wwDBLookupDepartProf->addItem(Ui(d));
        // An empty combo box selects the first item it receives, so the selection and the text are
        // cleared to start with no department.
        wwDBLookupDepartProf->setCurrentIndex(-1);
        wwDBLookupDepartProf->setEditText(QString());
        LDepartProf->setBuddy(wwDBLookupDepartProf);
        scheme->addWidget(LDepartProf, row, 0);
        scheme->addWidget(wwDBLookupDepartProf, row++, 1);
        // Connected after the filling and clearing above, whose text changes would otherwise run
        // the handler and replace the default prefixes before the user chose anything.
        connect(wwDBLookupDepartProf, &QComboBox::currentTextChanged, this,
                &BulkResourceForm::wwDBLookupDepartProfChange);
    }
    scheme->addWidget(LAbrevEmpieza, row, 0);
    scheme->addWidget(EdAbrevEmpieza, row++, 1);
    scheme->addWidget(LNombreEmpieza, row, 0);
    scheme->addWidget(EdNombreEmpieza, row++, 1);
    BAnadirBloque = NamedButton(this, "BAnadirBloque", QString::fromUtf8("Añadir este bloque"));
    scheme->addWidget(BAnadirBloque, row++, 0, 1, 2, Qt::AlignRight);
    // By now the counter stands one past the button's row; that empty row takes the spare height
    // and keeps the fields together at the top.
    scheme->setRowStretch(row, 1);

    Grid = new DbfGrid(bulk_.Scratch(), *m.host, rooms ? "DBGridAulas" : "DBGridProfes", this);
    if (rooms) {
        Grid->SetColumns({{"ABREV", QString::fromUtf8("Abrev"), true, 10},
                          {"NOMBRE", QString::fromUtf8("Nombre"), true, 30},
                          {"MAXALUM", QString::fromUtf8("Nº~Alum"), true, 10},
                          {"EDIFICIO", QString::fromUtf8("Edif"), true, 1}});
        Grid->Editors().SetSpin("MAXALUM", 0, 500);
    } else {
        Grid->SetColumns({{"ABREV", QString::fromUtf8("Abrev."), true, 10},
                          {"NOMBRE", QString::fromUtf8("Nombre"), true, 30},
                          {"DEPART", QString::fromUtf8("Departamento"), true, 24},
                          {"MAXHDIA", QString::fromUtf8("Max~Horas Día"), true, 8},
                          {"MINHDIA", QString::fromUtf8("Min~Horas Día"), true, 8}});
        // The choices are given as a function that asks the logic for the departments each time it
        // is called. Each one is the first half of a pair whose second half stays empty.
        Grid->Editors().SetChoices(
            "DEPART",
            [this] {
                std::vector<std::pair<std::string, std::string>> out;
                for (const std::string& d : bulk_.Departments())
                    out.emplace_back(d, std::string());
                return out;
            },
            true);
        Grid->Editors().SetSpin("MAXHDIA", 0, 20);
        Grid->Editors().SetSpin("MINHDIA", 0, 20);
    }
    // Has to follow SetColumns, since it renames columns defined there.
    SetGridTitles();
    Navigator = new DbfNavigator(bulk_.Scratch(), "wwDBNavigator1", this);
    Navigator->SearchButton()->hide();
    connect(Navigator, &DbfNavigator::insertClicked, this, [this] { Grid->InsertRow(); });
    connect(Navigator, &DbfNavigator::deleteClicked, this, [this] { Grid->DeleteRow(); });

    LExplica = NamedLabel(this, "LExplica",
                          QString::fromUtf8(rooms ? "Se pueden añadir bloques de aulas utilizando el esquema de la "
                                                    "izquierda o escribir las aulas una a una."
                                                  : "Se pueden añadir bloques de profesores utilizando el esquema de "
                                                    "la izquierda o escribir los profesores uno a uno."));
    LExplica->setWordWrap(true);
    BOK = NamedButton(this, "BOK", QString::fromUtf8("&OK"));
    BCancelar = NamedButton(this, "BCancelar", QString::fromUtf8("&Cancelar"));

    auto* right = new QVBoxLayout;
    right->addWidget(Grid, 1);
    right->addWidget(Navigator, 0, Qt::AlignLeft);
    auto* body = new QHBoxLayout;
    body->addLayout(scheme, 0);
    body->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LExplica, 1);
    bottom->addWidget(BOK);
    bottom->addWidget(BCancelar);
    auto* column = new QVBoxLayout(this);
    column->addLayout(body, 1);
    column->addLayout(bottom);

    connect(BAnadirBloque, &QPushButton::clicked, this, &BulkResourceForm::BAnadirBloqueClick);
    connect(BOK, &QPushButton::clicked, this, &BulkResourceForm::BOKClick);
    connect(BCancelar, &QPushButton::clicked, this, &BulkResourceForm::reject);
    MarkDesignedCaptions(*this);
    ResizeWithinScreen(*this, rooms ? 820 : 1080, 520);
}

// Runs while the logic object still exists, so a row left in insert or edit can be cancelled on
// its cursor before both go.
BulkResourceForm::~BulkResourceForm()
{
    // What is left in the scratch table is never read again.
    if (bulk_.Scratch().State() != dbf::CursorState::Browse)
        bulk_.Scratch().Cancel();
}

// Only the room headings are looked up in the translation, with the constructor's captions as
// defaults; the teacher grid keeps the ones it was given.
void BulkResourceForm::SetGridTitles()
{
    if (bulk_.Kind() != ResourceKind::Room)
        return;
    Host& h = *m_.host;
    LookupTableModel& model = Grid->Model();
    model.SetColumnTitle("ABREV", Ui(h.Translate("SAbrev", "Abrev")));
    model.SetColumnTitle("NOMBRE", Ui(h.Translate("SNombre", "Nombre")));
    model.SetColumnTitle("MAXALUM", Ui(h.Translate("SNalum", "Nº~Alum")));
    model.SetColumnTitle("EDIFICIO", Ui(h.Translate("SEdif", "Edif")));
}

// Widgets of the other kind were never created and are null, so each is tested before it is read
// and the matching field keeps its ResourceBlock default. The department is trimmed as in its
// change handler, while the prefixes are taken as typed, spaces included.
ResourceBlock BulkResourceForm::Block() const
{
    ResourceBlock b;
    // Turns text still being typed into a value, so that the count read next agrees with what the
    // box shows.
    EdNumProf->interpretText();
    b.count = EdNumProf->value();
    b.abbreviationPrefix = Ansi(EdAbrevEmpieza->text());
    b.namePrefix = Ansi(EdNombreEmpieza->text());
    if (wwDBLookupDepartProf)
        b.department = Ansi(wwDBLookupDepartProf->currentText().trimmed());
    if (EdEdificio)
        b.building = Ansi(EdEdificio->text());
    if (EdMaxAlumAula) {
        EdMaxAlumAula->interpretText();
        b.maxPupils = EdMaxAlumAula->value();
    }
    return b;
}

// Runs at each keystroke as well as on a choice from the list, and replaces both prefixes every
// time. Prefixes typed by hand therefore last only until the department changes again.
void BulkResourceForm::wwDBLookupDepartProfChange(const QString& text)
{
    const std::string department = Ansi(text.trimmed());
    EdAbrevEmpieza->setText(Ui(bulk_.DepartmentAbbreviationPrefix(department)));
    EdNombreEmpieza->setText(Ui(bulk_.DepartmentNamePrefix(department)));
}

void BulkResourceForm::BAnadirBloqueClick()
{
    // A cell still being edited is written to its row first, so the block is added to a table that
    // already holds it.
    Grid->CommitEditor();
    Report(bulk_.AddBlock(Block()));
    Grid->setFocus();
}

void BulkResourceForm::BOKClick()
{
    Grid->CommitEditor();
    const dbf::Result r = bulk_.Confirm();
    // On failure the dialog stays open with its rows in place, so the user can correct them and
    // press OK again.
    if (!r) {
        Report(r);
        return;
    }
    accept();
}

// A successful result returns silently, which lets callers pass every result straight in without
// testing it.
void BulkResourceForm::Report(const dbf::Result& r)
{
    if (r)
        return;
    Host& h = *m_.host;
    h.ShowMessage(r.message(), CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace zw
