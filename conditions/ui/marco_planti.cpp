/*
 * Runs the dialog that creates, opens and edits templates: a table of subject names with their
 * colours, and courses with the subjects of each. SwitchTo opens a template's tables, and entering
 * a tab points current_ at the table that the insert and delete commands act on. Cursor listeners
 * refresh the colour samples and the course panel when a cursor moves, while edits in the panel go
 * straight into the course cursor and are stored by PostCourse. The flag filling_ marks changes
 * the code makes to its own widgets, so their signals are not taken for the user's. Closing stores
 * or drops pending rows before the template is closed.
 */
#include "conditions/ui/marco_planti.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "conditions/templates.h"
#include "conditions/ui/dbf_grid.h"
#include "dataentry/colour_choice.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/record_panel.h"
#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/settings.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/named_widgets.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "tables/handlers.h"

namespace zw {

namespace {

// Table values and messages are Windows-1252 and Qt's text is Unicode; these two convert at the
// border, in each direction.
QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The names take the width the grid has beyond its other columns (the last
// column would otherwise take it, and long names be cut).
void StretchNames(DbfGrid& grid)
{
    QHeaderView* header = grid.horizontalHeader();
    header->setStretchLastSection(false);
    // A negative column means the grid does not show NOMBRE; the header then keeps its sizes.
    const int names = grid.Model().ColumnOfField("NOMBRE");
    if (names >= 0)
        header->setSectionResizeMode(names, QHeaderView::Stretch);
}

// Drops trailing spaces only: "MAT  " becomes "MAT", while " MAT" keeps its leading space. A value
// of spaces alone becomes empty, which callers test for.
std::string Trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Tells whether the table has an index named like the field. A closed table has none, so its index
// definitions are not asked for.
bool HasIndex(const dbf::Cursor& t, const std::string& field)
{
    if (!t.Active())
        return false;
    for (const dbf::IndexDef& d : t.IndexDefs())
        if (dbf::SameName(d.name, field))
            return true;
    return false;
}

// The course panel's edits: Enter posts the course.
class CourseEdit : public QLineEdit {
public:
    CourseEdit(QWidget* parent, const char* name, int chars, std::function<void()> enter)
        : QLineEdit(parent), enter_(std::move(enter))
    {
        setObjectName(name);
        setMaxLength(chars);
        // Leaves room for four characters more than the limit plus 14 pixels: with 5 characters,
        // nine average widths and 14 pixels.
        setMaximumWidth(fontMetrics().averageCharWidth() * (chars + 4) + 14);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Both Enter keys stop here. Passed on, the key would go up to the dialog, where Enter can
        // press a default button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            enter_();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    std::function<void()> enter_;
};

} // namespace

// One key for the whole program, kept after the dialog closes. Both grids share it, so sorting one
// replaces the key left by the other.
std::string& TemplateGridSortKey()
{
    static std::string key;
    return key;
}

// Builds the widgets, connects them, then adds the cursor listeners, and only after that opens the
// first template, so that opening already reaches finished controls.
TMarcoPlanti::TMarcoPlanti(Model& m, DataMod& dm, Settings& settings, std::function<const IniFile*()> language,
                           QWidget* parent)
    : QDialog(parent), m_(m), dm_(dm), settings_(settings), language_(std::move(language))
{
    setObjectName("MarcoPlanti");
    setWindowTitle(QString::fromUtf8("Configuración de plantillas"));
    setProperty("HelpContext", 4020);
    // The template tables' handlers are the data frame's; without a frame
    // the editor installs its own for its life.
    if (&dm_.Handlers() == &DataModHandlers::Null()) {
        // The frame services come first because the handlers are given a reference to them.
        ownFrame_ = std::make_unique<DataFrameServices>();
        ownHandlers_ = std::make_unique<WorkingTableHandlers>(m_, dm_, *ownFrame_);
    }
    Host& h = *m_.host;

    LPlantillaActual = NamedLabel(this, "LPlantillaActual", QString::fromUtf8("Plantilla actual:"));
    cbPlantillas = new QComboBox(this);
    cbPlantillas->setObjectName("cbPlantillas");
    cbPlantillas->setEditable(true);
    // Typed text is not added to the list, so cbPlantillasChange can tell a listed template from
    // an unfinished name by searching the list.
    cbPlantillas->setInsertPolicy(QComboBox::NoInsert);
    cbPlantillas->setMinimumContentsLength(24);
    LPlantillaActual->setBuddy(cbPlantillas);
    BCrearPlantilla = NamedButton(this, "BCrearPlantilla", QString::fromUtf8("&Crear Plantilla"));
    BSalir = NamedButton(this, "BSalir", QString::fromUtf8("&Salir"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");

    // The subject names and their colours.
    TabNomAsg = new QWidget(PageControl);
    TabNomAsg->setObjectName("TabNomAsg");
    TabNomAsg->setProperty("HelpContext", 1032);
    SplitNomAsgPl = new QSplitter(Qt::Horizontal, TabNomAsg);
    SplitNomAsgPl->setObjectName("SplitNomAsgPl");
    DBGridNomAsgPl = new DbfGrid(dm_.TablaNomAsgPl, h, "DBGridNomAsgPl", SplitNomAsgPl);
    DBGridNomAsgPl->SetColumns({{"N", QString::fromUtf8("Nº"), true, 4, true},
                                {"ABREV", QString::fromUtf8("Abrev."), true, 5},
                                {"ABREV8", QString::fromUtf8("Abrev. 2"), true, 9},
                                {"NOMBRE", QString::fromUtf8("Nombre"), true, 34},
                                {"POND", QString::fromUtf8("Pond."), true, 5}});
    DBGridNomAsgPl->Editors().SetSpin("POND", 1, 5);
    StretchNames(*DBGridNomAsgPl);
    DBGridNomAsgPl->SetInsertAtCurrentRow(true);
    auto* colours = new QWidget(SplitNomAsgPl);
    colours->setObjectName("PanelColor");
    auto* colourColumn = new QVBoxLayout(colours);
    BColorAsig = NamedButton(colours, "BColorAsig", QString::fromUtf8("Color"));
    ShapeMuestraSolido = new ColourSample("ShapeMuestraSolido", "LabelMuestraSolido", colours);
    ShapeMuestra = new ColourSample("ShapeMuestra", "LabelMuestra", colours);
    LabelMuestraSolido = ShapeMuestraSolido->Label();
    LabelMuestra = ShapeMuestra->Label();
    colourColumn->addWidget(ShapeMuestraSolido);
    colourColumn->addWidget(ShapeMuestra);
    colourColumn->addWidget(BColorAsig);
    colourColumn->addStretch(1);
    SplitNomAsgPl->addWidget(DBGridNomAsgPl);
    SplitNomAsgPl->addWidget(colours);
    SplitNomAsgPl->setStretchFactor(0, 1);
    (new QVBoxLayout(TabNomAsg))->addWidget(SplitNomAsgPl);
    PageControl->addTab(TabNomAsg, QString::fromUtf8("Nombres de asignaturas"));

    // The courses, one at a time, and their subjects.
    TabCursos = new QWidget(PageControl);
    TabCursos->setObjectName("TabCursos");
    TabCursos->setProperty("HelpContext", 1034);
    wwDBNavigator2 = new DbfNavigator(dm_.TablaNivCurPl, "wwDBNavigator2", TabCursos);
    LNivel = NamedLabel(TabCursos, "LNivel", QString::fromUtf8("Nivel:"));
    // With no course typed yet, Enter moves on to it instead of posting half a key; otherwise it
    // posts.
    EditNivel = new CourseEdit(TabCursos, "EditNivel", 5, [this] {
        if (EditCurso->text().trimmed().isEmpty())
            EditCurso->setFocus();
        else
            PostCourse();
    });
    LNivel->setBuddy(EditNivel);
    LCurso = NamedLabel(TabCursos, "LCurso", QString::fromUtf8("Curso:"));
    // The focus goes to the subjects only once the course is stored. If the post is refused it
    // stays here for the correction.
    EditCurso = new CourseEdit(TabCursos, "EditCurso", 3, [this] {
        if (PostCourse())
            DBGridAsigCurPl->setFocus();
    });
    LCurso->setBuddy(EditCurso);
    SplitCursosPl = new QSplitter(Qt::Horizontal, TabCursos);
    SplitCursosPl->setObjectName("SplitCursosPl");
    DBGridAsigCurPl = new DbfGrid(dm_.TablaAsigCurPl, h, "DBGridAsigCurPl", SplitCursosPl);
    DBGridAsigCurPl->SetColumns({{"N", QString::fromUtf8("Nº"), true, 4, true},
                                 {"ABREV", QString::fromUtf8("Asig."), true, 5},
                                 {"NOMBRE", QString::fromUtf8("Nombre"), true, 30, true},
                                 {"BLOQUE", QString::fromUtf8("Com~Opt"), true, 4},
                                 {"NHORAS", QString::fromUtf8("Nº~Hor"), true, 4},
                                 {"SESIONES", QString::fromUtf8("Sesiones"), true, 14}});
    DBGridAsigCurPl->SetInsertAtCurrentRow(true);
    StretchNames(*DBGridAsigCurPl);
    // The subject's name is not taken from this table: the row's ABREV is looked up in the names.
    // A record number of 0 or more reads that row without moving the cursor; a negative one uses
    // the field's present value. An empty or unknown abbreviation gives an empty name.
    DBGridAsigCurPl->Model().SetLookup("NOMBRE", [this](std::int64_t recno) {
        dbf::Cursor& t = dm_.TablaAsigCurPl;
        const dbf::Field abrev = t.FieldByName("ABREV");
        if (!abrev)
            return std::string();
        const std::string a =
            Trimmed(recno >= 0 ? t.ValueAt(static_cast<uint32_t>(recno), abrev.Index()) : abrev.AsString());
        // FindKey moves the cursor it searches, so the search uses the separate list cursor and
        // leaves the row of the names grid alone.
        dbf::Cursor& names = dm_.TablaNomAsgPlList;
        if (a.empty() || !names.Active() || !names.FindKey(a))
            return std::string();
        return Trimmed(FieldText(names, "NOMBRE"));
    });
    DBGridAsigCurPl->Editors().SetChoices(
        "ABREV",
        [this] {
            // Pairs of abbreviation and name, read anew from the names table when the choices are
            // asked for. A closed table offers none.
            std::vector<std::pair<std::string, std::string>> out;
            dbf::Cursor& names = dm_.TablaNomAsgPlList;
            if (!names.Active())
                return out;
            const dbf::Field a = names.FieldByName("ABREV"), n = names.FieldByName("NOMBRE");
            for (uint32_t rec : RowSnapshot(names))
                out.emplace_back(Trimmed(names.ValueAt(rec, a.Index())),
                                 n ? Trimmed(names.ValueAt(rec, n.Index())) : std::string());
            return out;
        },
        false);
    DBGridAsigCurPl->Editors().SetChoices(
        "BLOQUE", [] { return std::vector<std::pair<std::string, std::string>>{{"C", ""}, {"O", ""}}; }, false);
    DBGridAsigCurPl->Editors().SetDurationField("NHORAS", "NHORAS");
    DBGridAsigCurPl->Editors().SetDurationField("SESIONES", "SESI");
    auto* list = new QWidget(SplitCursosPl);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    LCursos = NamedLabel(list, "LCursos", QString::fromUtf8("Cursos"));
    ListaCursos = new QListWidget(list);
    ListaCursos->setObjectName("ListaCursos");
    listColumn->addWidget(LCursos);
    listColumn->addWidget(ListaCursos, 1);
    SplitCursosPl->addWidget(DBGridAsigCurPl);
    SplitCursosPl->addWidget(list);
    SplitCursosPl->setStretchFactor(0, 1);
    auto* course = new QHBoxLayout;
    course->addWidget(wwDBNavigator2);
    course->addSpacing(12);
    course->addWidget(LNivel);
    course->addWidget(EditNivel);
    course->addSpacing(8);
    course->addWidget(LCurso);
    course->addWidget(EditCurso);
    course->addStretch(1);
    auto* courses = new QVBoxLayout(TabCursos);
    courses->addLayout(course);
    courses->addWidget(SplitCursosPl, 1);
    PageControl->addTab(TabCursos, QString::fromUtf8("Cursos"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    MInsertar = PopupMenu1->addAction(QString::fromUtf8("&Insertar línea"));
    MInsertar->setObjectName("MInsertar");
    MInsertar->setShortcut(QKeySequence(Qt::Key_Insert));
    MSuprimirLinea = PopupMenu1->addAction(QString::fromUtf8("&Suprimir línea"));
    MSuprimirLinea->setObjectName("MSuprimirLinea");
    MSuprimirLinea->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    for (QAction* a : {MInsertar, MSuprimirLinea}) {
        // The shortcuts work while the focus is in the dialog or in one of its children. For that
        // the actions must belong to the dialog too; in the menu alone they would not have this
        // scope.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        MarkDesigned(a);
    }
    connect(MInsertar, &QAction::triggered, this, &TMarcoPlanti::MInsertarClick);
    connect(MSuprimirLinea, &QAction::triggered, this, &TMarcoPlanti::MSuprimirLineaClick);

    auto* top = new QHBoxLayout;
    top->addWidget(LPlantillaActual);
    top->addWidget(cbPlantillas);
    top->addWidget(BCrearPlantilla);
    top->addStretch(1);
    top->addWidget(BSalir);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(PageControl, 1);

    // Both grids share the same handlers; g is captured by value, so each connection keeps its own
    // grid.
    for (DbfGrid* g : {DBGridNomAsgPl, DBGridAsigCurPl}) {
        g->SetAllowDelete(true);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position of this signal is relative to the viewport of a scrolling view, not to the
        // whole grid with its headers, so it is mapped from the viewport.
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& at) { PopupMenu1->popup(g->viewport()->mapToGlobal(at)); });
        connect(g, &DbfGrid::titleClicked, this, [this, g](const std::string& f) { DBGridPlTitleButtonClick(g, f); });
        connect(g, &DbfGrid::cellChanged, this, [this, g] { DBGridPlCellChanged(g); });
        g->beforeInsert = [this, g] { DBGridPlCellChanged(g); };
        g->Model().sortedTitle = [this, g](const std::string& f) { return DBGridPlCalcTitleAttributes(g, f); };
    }
    connect(DBGridAsigCurPl, &DbfGrid::entered, this, &TMarcoPlanti::DBGridAsigCurPlEnter);
    // In an editable combo box this fires for each character typed as well as for a pick from the
    // list; cbPlantillasChange sorts them out.
    connect(cbPlantillas, &QComboBox::currentTextChanged, this, [this] { cbPlantillasChange(); });
    connect(BCrearPlantilla, &QPushButton::clicked, this, &TMarcoPlanti::BCrearPlantillaClick);
    connect(BSalir, &QPushButton::clicked, this, &TMarcoPlanti::accept);
    connect(BColorAsig, &QPushButton::clicked, this, &TMarcoPlanti::BColorAsigClick);
    // SwitchTo selects the names tab with filling_ set and then calls TabNomAsgEnter itself, so
    // the tab is not entered twice.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (filling_)
            return;
        if (PageControl->widget(index) == TabCursos)
            TabCursosEnter();
        else
            TabNomAsgEnter();
    });
    // textEdited comes only from the user's typing, so ShowCourse can set the text without writing
    // it back. From browse state the cursor must have a row and accept Edit first; a row already
    // being edited or inserted takes the text directly.
    connect(EditNivel, &QLineEdit::textEdited, this, [this](const QString& t) {
        dbf::Cursor& c = dm_.TablaNivCurPl;
        if (c.Active() && (c.State() != dbf::CursorState::Browse || (c.RecNo() >= 0 && c.Edit())))
            c.FieldByName("NIVEL").SetAsString(Ansi(t.trimmed()));
    });
    connect(EditCurso, &QLineEdit::textEdited, this, [this](const QString& t) {
        dbf::Cursor& c = dm_.TablaNivCurPl;
        if (c.Active() && (c.State() != dbf::CursorState::Browse || (c.RecNo() >= 0 && c.Edit())))
            c.FieldByName("CURSO").SetAsString(Ansi(t.trimmed()));
    });
    // A pending course is posted before a new one is appended; if it is refused, nothing is added
    // and the user stays on it.
    connect(wwDBNavigator2, &DbfNavigator::insertClicked, this, [this] {
        dbf::Cursor& c = dm_.TablaNivCurPl;
        if (c.Active() && (c.State() == dbf::CursorState::Browse || PostCourse()) && c.Append()) {
            ShowCourse();
            EditNivel->setFocus();
        }
    });
    connect(wwDBNavigator2, &DbfNavigator::deleteClicked, this, [this] {
        dbf::Cursor& c = dm_.TablaNivCurPl;
        // A course still being inserted was never stored, so it is dropped without asking. A
        // stored one is deleted only after the user answers yes.
        if (c.State() == dbf::CursorState::Insert) {
            c.Cancel();
        } else if (c.Active() && c.RecNo() >= 0 &&
                   m_.host->ShowMessage(MessageText(*m_.host, "SwwBorrarRegistro", "¿Borrar registro actual?"),
                                        CaptionAdvertencia(*m_.host), MessageButtons::YesNo,
                                        MessageIcon::Question) == IDYES) {
            c.Delete();
        }
        FillCourseList();
        ShowCourse();
    });
    connect(wwDBNavigator2, &DbfNavigator::searchClicked, this, [this] { ListaCursos->setFocus(); });
    // Choosing a course moves the cursor, and the listener then shows it. Rows selected by the
    // code and the row -1 of an emptied list are ignored. If the pending course cannot be posted,
    // the cursor stays on it.
    connect(ListaCursos, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row < 0)
            return;
        dbf::Cursor& c = dm_.TablaNivCurPl;
        if (c.State() != dbf::CursorState::Browse && !PostCourse())
            return;
        // The item carries the NIVCUR key as data, since the text shown is level and course joined
        // by a space and is not the key.
        c.FindKey(Ansi(ListaCursos->item(row)->data(Qt::UserRole).toString()));
    });

    // The cursors tell the samples and the course panel where they stand.
    listeners_.push_back(dm_.TablaNomAsgPl.AddListener([this](const dbf::Notification& n) {
        if (n.kind == dbf::Notification::Kind::RowMoved || n.kind == dbf::Notification::Kind::DataSetChanged ||
            n.kind == dbf::Notification::Kind::RowChanged)
            DataSourceNomAsgPlDataChange();
    }));
    listeners_.push_back(dm_.TablaNivCurPl.AddListener([this](const dbf::Notification& n) {
        if (n.kind == dbf::Notification::Kind::RowMoved || n.kind == dbf::Notification::Kind::DataSetChanged)
            DatSourceNivCurPlDataChange();
    }));

    // Opening: the current template, or the first one; folders that cannot
    // be read are left out, and named.
    std::vector<std::string> unreadable;
    const std::vector<std::string> names = TemplateNames(dm_.StartFolder, &unreadable);
    if (!unreadable.empty())
        Report(UnreadableTemplatesText(*m_.host, unreadable));
    // The first item added to an empty combo box becomes current and changes its text; without the
    // flag that would already open a template.
    filling_ = true;
    for (const std::string& n : names)
        cbPlantillas->addItem(Ui(n));
    filling_ = false;
    // With no template to choose the name is empty, and SwitchTo then leaves the dialog closed to
    // editing but still able to create one.
    SwitchTo(ChooseTemplate(names, TextOf(settings_.CurrentTemplateName)));
    SetupTemplateGrids();

    // FormCreate: the names tab, the splitters where they were left.
    const int namesSplit = settings_.SplitNomAsgPlPos >= 200 ? settings_.SplitNomAsgPlPos : 450;
    // Widths under 200 count as not set: a stored 180 opens at 540, a stored 200 stays 200.
    const int coursesSplit = settings_.SplitCursosPlPos >= 200 ? settings_.SplitCursosPlPos : 540;
    SplitNomAsgPl->setSizes({namesSplit, 260});
    SplitCursosPl->setSizes({coursesSplit, 200});
    MarkDesignedCaptions(*this, {cbPlantillas});
    resize(860, 560);
}

TMarcoPlanti::~TMarcoPlanti()
{
    // FormDestroy: the splitters' places are kept, the template closed.
    const QList<int> names = SplitNomAsgPl->sizes(), courses = SplitCursosPl->sizes();
    // A pane of width 0 is collapsed; its width is not kept, so the last useful one remains in the
    // settings.
    if (!names.isEmpty() && names[0] > 0)
        settings_.SplitNomAsgPlPos = names[0];
    if (!courses.isEmpty() && courses[0] > 0)
        settings_.SplitCursosPlPos = courses[0];
    // The listeners go first: the posts and the closing below move the cursors, and must not call
    // back into a dialog that is being taken apart.
    dm_.TablaNomAsgPl.RemoveListener(listeners_[0]);
    dm_.TablaNivCurPl.RemoveListener(listeners_[1]);
    // A pending row is stored if it can be and otherwise discarded, as there is no longer a place
    // to correct it. Handlers owned by the dialog are still alive here, because members are
    // destroyed after this body.
    for (dbf::Cursor* c : {&dm_.TablaNomAsgPl, &dm_.TablaNivCurPl, &dm_.TablaAsigCurPl})
        if (c->State() != dbf::CursorState::Browse && !c->Post())
            c->Cancel();
    // The grids let go of the tables before they are closed.
    delete DBGridNomAsgPl;
    delete DBGridAsigCurPl;
    delete wwDBNavigator2;
    CloseTemplate(dm_);
}

// ---- Templates -------------------------------------------------------------------------------

void TMarcoPlanti::SwitchTo(const std::string& name)
{
    // Both are cleared before opening, so a failure leaves no template: the pages are disabled and
    // the insert and delete commands find no table.
    name_.clear();
    current_ = nullptr;
    if (!name.empty()) {
        const dbf::Result r = OpenTemplate(dm_, name);
        if (r) {
            name_ = name;
            // Remembered only after a successful open; a template that fails does not replace the
            // last one that worked.
            CopyText(settings_.CurrentTemplateName, name.c_str());
        } else {
            Report(FormattedMessage(*m_.host, "SPlantillaNoAbierta", "No se ha podido abrir la plantilla %s: %s",
                                    name.c_str(), Utf8ToCp1252(r.message()).c_str()));
        }
    } else {
        CloseTemplate(dm_);
    }
    // Setting the text and the tab would otherwise call cbPlantillasChange and the tab handler.
    // The text comes from name_, so a failed open shows an empty box.
    filling_ = true;
    cbPlantillas->setCurrentText(Ui(name_));
    PageControl->setCurrentWidget(TabNomAsg);
    filling_ = false;
    EnableTemplate();
    FillCourseList();
    // The tab change above was silenced, so the names tab is entered by hand; this sets current_
    // and numbers the rows.
    if (!name_.empty())
        TabNomAsgEnter();
}

// A non-empty name_ is the sign that a template is open, and it decides whether pages and commands
// are enabled.
void TMarcoPlanti::EnableTemplate()
{
    const bool open = !name_.empty();
    PageControl->setEnabled(open);
    MInsertar->setEnabled(open);
    MSuprimirLinea->setEnabled(open);
    ShowSamples();
}

void TMarcoPlanti::cbPlantillasChange()
{
    if (filling_)
        return;
    // While a longer name is being typed, each partial text arrives here; only a text equal to a
    // listed name, and different from the open one, switches.
    const std::string typed = Ansi(cbPlantillas->currentText());
    if (typed == name_ || cbPlantillas->findText(cbPlantillas->currentText(), Qt::MatchExactly) < 0)
        return; // a name that is not listed is ignored
    SwitchTo(typed);
}

// Asks for a name, creates the template and opens it. askName, when set, replaces the input box.
// Cancelling and a name of blanks alone both end here without a message.
void TMarcoPlanti::BCrearPlantillaClick()
{
    std::optional<QString> typed;
    if (askName) {
        typed = askName();
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, Ui(MessageText(*m_.host, "SNombre", "Nombre")), QString(),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            typed = text;
    }
    if (!typed || typed->trimmed().isEmpty())
        return;
    // The settings files keep Windows-1252 names: a character they lack
    // would become "?", another name than the one typed.
    if (!KeptInCp1252(typed->trimmed())) {
        Report(MessageText(*m_.host, "SPlantillaNombreNoGuardable",
                           "El nombre de la plantilla tiene caracteres que no se pueden guardar; escríbalo con otros."));
        return;
    }
    const std::optional<std::string> name = Ansi(typed->trimmed());
    std::vector<std::string> left;
    // The result and the list in left are independent: leftovers are reported even when the
    // creation succeeded, and both messages can appear. Only a failed result stops the method.
    const dbf::Result r = CreateTemplate(dm_.Engine(), *m_.host, dm_.StartFolder, *name, &left);
    if (!r)
        Report(r.message());
    if (!left.empty())
        Report(LeftTemplateStagingText(*m_.host, left));
    if (!r)
        return;
    // The list is read again from the folder instead of appending the name, so it matches what is
    // stored. The flag keeps clearing and refilling from opening the first entry.
    filling_ = true;
    cbPlantillas->clear();
    for (const std::string& n : TemplateNames(dm_.StartFolder))
        cbPlantillas->addItem(Ui(n));
    filling_ = false;
    SwitchTo(*name);
}

// ---- Tabs --------------------------------------------------------------------------------------

void TMarcoPlanti::SetupTemplateGrids()
{
    Host& h = *m_.host;
    auto tr = [&h](const char* key, const char* text) { return Ui(h.Translate(key, text)); };
    LookupTableModel& names = DBGridNomAsgPl->Model();
    names.SetColumnTitle("N", tr("SNum", "Nº"));
    names.SetColumnTitle("ABREV", tr("SAbrev", "Abrev"));
    names.SetColumnTitle("ABREV8", tr("SAbrevLarga", "Abrev. larga"));
    names.SetColumnTitle("NOMBRE", tr("SNombre", "Nombre"));
    names.SetColumnTitle("POND", tr("SPond", "Pond."));
    LookupTableModel& subjects = DBGridAsigCurPl->Model();
    subjects.SetColumnTitle("NOMBRE", tr("SNombre", "Nombre"));
    subjects.SetColumnTitle("ABREV", tr("SAsig", "Asig."));
    subjects.SetColumnTitle("NHORAS", tr("SNHor", "Nº~Hor"));
    subjects.SetColumnTitle("SESIONES", tr("SSesiones", "Sesiones"));
    LCursos->setText(tr("SCurso", "Curso"));
}

// Stores a course left pending on the other tab, makes the names the table of the insert and
// delete commands, and renumbers its rows.
void TMarcoPlanti::TabNomAsgEnter()
{
    if (name_.empty())
        return;
    PostCourse();
    current_ = &dm_.TablaNomAsgPl;
    if (const dbf::Result r = RenumberTemplateRows(dm_, *current_); !r)
        Report(r.message());
    ShowSamples();
}

void TMarcoPlanti::TabCursosEnter()
{
    if (name_.empty())
        return;
    SetupTemplateGrids();
    // The names' changes first: the course subjects look them up.
    current_ = &dm_.TablaNomAsgPl;
    if (const dbf::Result r = RenumberTemplateRows(dm_, *current_); !r)
        Report(r.message());
    dm_.TablaNomAsgPlList.Refresh();
    // Must be set before ShowCourse, which loads the subjects only while current_ is their table.
    current_ = &dm_.TablaAsigCurPl;
    FillCourseList();
    ShowCourse();
}

// Rebuilds the list through TablaNivCurPlList, so the course being shown does not move. filling_
// is put back to its earlier value, not to false, so a caller that had set it keeps it.
void TMarcoPlanti::FillCourseList()
{
    const bool was = filling_;
    filling_ = true;
    ListaCursos->clear();
    dbf::Cursor& list = dm_.TablaNivCurPlList;
    if (list.Active()) {
        list.Refresh();
        const dbf::Field key = list.FieldByName("NIVCUR"), level = list.FieldByName("NIVEL"),
                         course = list.FieldByName("CURSO");
        for (uint32_t rec : RowSnapshot(list)) {
            const std::string k = Trimmed(list.ValueAt(rec, key.Index()));
            auto* item = new QListWidgetItem(Ui(Trimmed(list.ValueAt(rec, level.Index())) + " " +
                                                Trimmed(list.ValueAt(rec, course.Index()))),
                                             ListaCursos);
            item->setData(Qt::UserRole, Ui(k));
        }
    }
    filling_ = was;
}

// Brings the panel, the subjects grid and the selected list item into line with the course cursor.
// It runs on cursor notifications and after posts, so it must bear being called repeatedly.
void TMarcoPlanti::ShowCourse()
{
    dbf::Cursor& c = dm_.TablaNivCurPl;
    // A course being inserted has a row to show even when it has no record number yet.
    const bool row = c.Active() && (c.RecNo() >= 0 || c.State() == dbf::CursorState::Insert);
    // The edit with the focus is left alone, since rewriting it would disturb the user's typing.
    // When there is no course it is cleared all the same.
    if (!EditNivel->hasFocus() || !row)
        EditNivel->setText(row ? Ui(Trimmed(FieldText(c, "NIVEL"))) : QString());
    if (!EditCurso->hasFocus() || !row)
        EditCurso->setText(row ? Ui(Trimmed(FieldText(c, "CURSO"))) : QString());
    EditNivel->setEnabled(row);
    EditCurso->setEnabled(row);
    // Subjects can be edited only under a stored course, so the grid stays disabled while the
    // course is being edited or inserted.
    DBGridAsigCurPl->setEnabled(row && c.State() == dbf::CursorState::Browse);
    if (c.Active() && c.State() == dbf::CursorState::Browse && dm_.TablaAsigCurPl.Active() &&
        current_ == &dm_.TablaAsigCurPl) {
        // Without a course the key is the control character 1 and not an empty text, so a list
        // item with an ordinary key does not match it below.
        const std::string key = row ? Trimmed(FieldText(c, "NIVCUR")) : std::string("\x01");
        if (const dbf::Result r = ShowCourseSubjects(dm_, key); !r)
            Report(r.message());
        for (int i = 0; i < ListaCursos->count(); ++i)
            if (Ansi(ListaCursos->item(i)->data(Qt::UserRole).toString()) == key) {
                // Selecting the row would otherwise search for the course again, move the cursor
                // and come back here through the listener.
                filling_ = true;
                ListaCursos->setCurrentRow(i);
                filling_ = false;
            }
    }
}

// The gate before leaving a course: true when nothing was pending or the post succeeded, false
// when it was refused. Callers go on only on true where the next step needs a stored course.
bool TMarcoPlanti::PostCourse()
{
    dbf::Cursor& c = dm_.TablaNivCurPl;
    if (!c.Active() || c.State() == dbf::CursorState::Browse)
        return true;
    // Read before Post, which ends the insert state. Only a new course adds an item, so a changed
    // one does not rebuild the list.
    const bool inserted = c.State() == dbf::CursorState::Insert;
    if (!c.Post())
        return false; // the handler said why; the row stays for the user to mend
    if (inserted)
        FillCourseList();
    ShowCourse();
    return true;
}

void TMarcoPlanti::DatSourceNivCurPlDataChange()
{
    if (!filling_)
        ShowCourse();
}

void TMarcoPlanti::DataSourceNomAsgPlDataChange() { ShowSamples(); }

void TMarcoPlanti::ShowSamples()
{
    // Without a current row the colour button is disabled and the samples keep their last colours.
    dbf::Cursor& t = dm_.TablaNomAsgPl;
    const bool row = t.Active() && t.RecNo() >= 0;
    BColorAsig->setEnabled(row);
    if (!row)
        return;
    // Both colours are worked out before either sample changes, because ShapeMuestra's present
    // colours are passed in. The solid sample then takes the same colours with style 0, the other
    // the row's own style.
    const int32_t back =
        SampleColour(FieldText(t, "COLORFONDO"), ShapeMuestra->BrushColour(), kDefaultSampleBackground);
    const int32_t text = SampleColour(FieldText(t, "COLORFUENT"), ShapeMuestra->TextColour(), kDefaultSampleText);
    ShapeMuestra->SetBrush(back, BrushStyleOf(FieldInteger(t, "ESTILOFOND")));
    ShapeMuestraSolido->SetBrush(back, 0);
    ShapeMuestra->SetTextColour(text);
    ShapeMuestraSolido->SetTextColour(text);
}

// ---- Grids ---------------------------------------------------------------------------------------

void TMarcoPlanti::DBGridPlTitleButtonClick(DbfGrid* grid, const std::string& field)
{
    // N has no sorting of its own, and a field without an index of its name cannot give an order;
    // clicks on those titles do nothing.
    dbf::Cursor& t = grid->Cursor();
    if (field == "N" || !HasIndex(t, field))
        return;
    // The cell editor and the pending row are stored under the old order first. If the row is
    // refused, the order stays and the user can correct it.
    grid->CommitEditor();
    if (t.State() != dbf::CursorState::Browse && !t.Post())
        return;
    TemplateGridSortKey() = TemplateSortKey(t, field);
    if (const dbf::Result r = t.SetIndex(field); !r) {
        Report(r.message());
        return;
    }
    // Comes after SetIndex, so the renumbering works with the new order. The repaint below then
    // redraws the titles with the new sort mark.
    if (const dbf::Result r = RenumberTemplateRows(dm_, t); !r)
        Report(r.message());
    grid->horizontalHeader()->viewport()->update();
}

// A title is marked when the key of its table and field equals the shared one, so the mark follows
// the last title clicked.
bool TMarcoPlanti::DBGridPlCalcTitleAttributes(DbfGrid* grid, const std::string& field) const
{
    return SameSortKey(TemplateSortKey(grid->Cursor(), field), TemplateGridSortKey());
}

// Notes the N of the current row in the data module. Rows being edited or inserted are skipped, so
// the number is that of the last stored row visited.
void TMarcoPlanti::DBGridPlCellChanged(DbfGrid* grid)
{
    dbf::Cursor& t = grid->Cursor();
    if (t.Active() && t.RecNo() >= 0 && t.State() == dbf::CursorState::Browse)
        dm_.TemplateRowN = FieldInteger(t, "N");
}

// Sends the focus back to the first missing part of the course, level before course. With both
// present the course is posted, so subjects are not typed under one that is not stored.
void TMarcoPlanti::DBGridAsigCurPlEnter()
{
    if (EditNivel->text().trimmed().isEmpty()) {
        EditNivel->setFocus();
        return;
    }
    if (EditCurso->text().trimmed().isEmpty()) {
        EditCurso->setFocus();
        return;
    }
    if (!PostCourse())
        EditNivel->setFocus();
}

void TMarcoPlanti::MInsertarClick()
{
    if (!current_ || !current_->Active())
        return;
    // current_ is one of two tables here, so whatever is not the names table is the course
    // subjects.
    DbfGrid* grid = current_ == &dm_.TablaNomAsgPl ? DBGridNomAsgPl : DBGridAsigCurPl;
    if (current_ == &dm_.TablaAsigCurPl && !PostCourse())
        return;
    // The row's N must be noted now: once the insertion has begun the cursor has left browse state
    // and DBGridPlCellChanged would ignore the call.
    DBGridPlCellChanged(grid);
    grid->InsertRow();
    grid->setFocus();
}

// Deletes the current row of the grid in use; with no template open or an empty table it does
// nothing.
void TMarcoPlanti::MSuprimirLineaClick()
{
    if (!current_ || !current_->Active() || current_->IsEmpty())
        return;
    DbfGrid* grid = current_ == &dm_.TablaNomAsgPl ? DBGridNomAsgPl : DBGridAsigCurPl;
    grid->DeleteRow();
}

void TMarcoPlanti::BColorAsigClick()
{
    dbf::Cursor& t = dm_.TablaNomAsgPl;
    if (!t.Active() || t.IsEmpty() || t.RecNo() < 0)
        return;
    // What is being typed is stored before the picker opens, as the colours concern the same row.
    // A refused row keeps the picker from opening.
    DBGridNomAsgPl->CommitEditor();
    if (t.State() != dbf::CursorState::Browse && !t.Post())
        return;
    // language_ may be an empty function, and calling that would throw, so null is passed instead.
    // No result leaves the samples as they are.
    const std::optional<ColourChoice> c = PickRowColours(
        this, *m_.host, language_ ? language_() : nullptr, t,
        Ui(MessageText(*m_.host, "SColorAsigHor", "Color de la asignatura en el horario")), runPicker);
    if (!c)
        return;
    // The samples take the choice directly, without waiting for a cursor notification; the solid
    // one ignores the chosen fill style.
    ShapeMuestra->SetBrush(c->ColorFondo, c->EstiloFondo);
    ShapeMuestraSolido->SetBrush(c->ColorFondo, 0);
    ShapeMuestra->SetTextColour(c->ColorLetra);
    ShapeMuestraSolido->SetTextColour(c->ColorLetra);
}

// The common way out for errors and notices: a warning with a single OK button, shown through the
// host. Its text goes to the host as it is given.
void TMarcoPlanti::Report(const std::string& message)
{
    Host& h = *m_.host;
    h.ShowMessage(message, CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace zw
