/*
 * Builds the data entry frame, with its tabbed pages, record panels, grids and errors table,
 * around one DataFrameCore. What the user does goes to the core or its command set, and
 * StateChanged copies the core's state back into the tabs, grids, panels and commands. The core is
 * made before the widgets, FormCreate runs once widgets and extensions exist, and the destructor
 * deletes the widgets before the core. The flags rendering_ and filling_ keep changes made by this
 * code from being taken for the user's. Focus moves reported by the main window decide when the
 * frame is entered and left.
 */
#include "dataentry/ui/marco_datos.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataentry/ui/cross_table_view.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/edit_tools.h"
#include "dataentry/ui/form_distri_conex.h"
#include "dataentry/ui/preference_summary_tab.h"
#include "dataentry/ui/record_panel.h"
#include "dataentry/ui/row_changes_ui.h"
#include "dataentry/ui/search_dialog.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_filter.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/ui/fonts.h"
#include "shell/ui/main_form.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
// The result is in the code page of the tables, so its size can be held against a length limit, as
// the comment box does.
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The generation entries of the main window: the two a run without a
// solution may start with, and the others.
constexpr const char* kFirstGenerationCommands[] = {"MAsistenteGenerarClick", "MPonerTodasClick"};
constexpr const char* kOtherGenerationCommands[] = {
    "MPonerNoColocadasClick", "MPonerEditadaClick",       "MMoverNoCondicClick", "MMoverMarcadasClick",
    "MMoverEditadaClick",     "MReorganizarSistemaClick", "MPonerActualClick"};

// A labelled control in a panel's grid layout.
void AddField(QGridLayout* grid, int row, int column, QWidget* parent, const char* label, const char* caption,
              QWidget* control, int span = 1)
{
    QLabel* l = NamedLabel(parent, label, QString::fromUtf8(caption));
    l->setBuddy(control);
    // The label takes one cell and the control the next `span` cells: at column 4 with a span of 3
    // the label is in column 4 and the control in columns 5 to 7. PanelBar's span has to cover
    // these columns.
    grid->addWidget(l, row, column);
    grid->addWidget(control, row, column + 1, 1, span);
}

QFrame* NewPanel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

std::vector<std::function<void(TMarcoDatos&)>>& DataFrameExtensions()
{
    // A static inside the function exists from the first call on, so a registration can add to the
    // list whatever the start-up order of the source files. A frame runs the extensions present
    // when it is constructed; later additions do not reach it.
    static std::vector<std::function<void(TMarcoDatos&)>> extensions;
    return extensions;
}

void RegisterDataFrame()
{
    // The main window code asks this function for a data frame and gets it as a DataEntryFrame, so
    // it need not know the class made here.
    Windows().dataFrame = [](TMainForm& main, bool readTables) -> DataEntryFrame* {
        return new TMarcoDatos(main, readTables);
    };
    RegisterDataListPrint();
    RegisterConnectionPanel();
}

// ---- Construction -----------------------------------------------------------------------------

TMarcoDatos::TMarcoDatos(TMainForm& main, bool readTables, QWidget* parent) : DataEntryFrame(main, parent)
{
    Program& p = main.program;
    // The core is made first because the grids, navigators and extensions below use it. It already
    // holds this frame as its view, though the widgets that the view's methods work on do not
    // exist yet.
    core_ = std::make_unique<DataFrameCore>(p.model, p.dm, p.tables.validation, *this);
    // These functions keep a reference to the main window's program, which therefore has to
    // outlive the core.
    core_->readAllTables = [&p] { p.generation.ReadAllTablesIntoModel(p.model); };
    core_->checkAllData = [&p] { return p.generation.CheckAllData(p.model); };
    core_->hooks.translateForm = [this] {
        // Without a language file the texts stay as they were built.
        if (const IniFile* language = Main().program.app.LanguageFile.File())
            TranslateForm(*this, *language);
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    SplitErrores = new QSplitter(Qt::Vertical, this);
    SplitErrores->setObjectName("SplitErrores");
    SplitErrores->setChildrenCollapsible(true);
    column->addWidget(SplitErrores);

    PageControl = new QTabWidget(SplitErrores);
    PageControl->setObjectName("PageControl");
    BuildPages();
    BuildPopupMenu();

    gridErrores = new QTableView(SplitErrores);
    gridErrores->setObjectName("gridErrores");
    errorsModel_ = std::make_unique<DbfTableModel>(p.dm.TablaErrores);
    errorsModel_->SetColumns({DbfColumn{"TEXTO", QString::fromUtf8("Errores"), true, 100, true},
                              DbfColumn{"TABLA", QString::fromUtf8("Tabla"), true, 12, true}});
    errorsModel_->SetReadOnly(true);
    gridErrores->setModel(errorsModel_.get());
    gridErrores->verticalHeader()->setVisible(false);
    gridErrores->horizontalHeader()->setStretchLastSection(false);
    gridErrores->setColumnWidth(0, 640);
    gridErrores->setColumnWidth(1, 110);
    gridErrores->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridErrores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Adding the two in this order fixes the pages as part 0 of the splitter and the errors as
    // part 1; ErrorSplitPosition and SetErrorSplitPosition count on it.
    SplitErrores->addWidget(PageControl);
    SplitErrores->addWidget(gridErrores);
    // Extra height goes to the pages, while the errors table keeps its own.
    SplitErrores->setStretchFactor(0, 1);
    SplitErrores->setStretchFactor(1, 0);

    // Connected after BuildPages, so the tabs added there do not count as page changes. While
    // rendering_ is set the tab is being moved by StateChanged to the page the core already has,
    // and telling the core again would be wrong.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (rendering_ || index < 0)
            return;
        // The sheet's object name, set in BuildPages, leads back to its page, so renaming a sheet
        // widget would cut the tab off from the core.
        const int page = PageOfSheet(PageControl->widget(index)->objectName().toStdString());
        if (page >= 0)
            core_->ChangePage(static_cast<DataPage>(page));
        // A check during the page change can ask for the lines page. The request is carried out
        // only here, after ChangePage has returned, and not in the middle of it.
        if (core_->TakeLinesPageRequest())
            core_->ChangePage(DataPage::Asig);
    });
    // Through the main window, which activates the frame the focus entered
    // only after this frame has seen the focus leave.
    focusConnection_ =
        connect(&main, &TMainForm::FocusMoving, this, [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });

    rowChanges_ = std::make_unique<RowChangesUi>(*this);
    ConnectResourceOrdering(*this);
    // A line edited on the connection page rebuilt its connection: the
    // connection panel shows it again.
    rowChanges_->Handlers().hooks.repaintConexGrid = [this] {
        if (core_->hooks.showConexPanel)
            core_->hooks.showConexPanel();
    };
    editTools_ = std::make_unique<DataEditTools>(*this);
    // The extensions come before FormCreate, so the widgets and core hooks they add are in place
    // when the core starts.
    RunExtensions();
    core_->FormCreate(readTables ? 1 : 0);
    // The first full showing of the core's state; until here the tabs, panels and commands have
    // only the settings they were built with.
    StateChanged();
}

TMarcoDatos::~TMarcoDatos()
{
    // Deleting the widget that has the focus moves the focus, and FocusChanged must not run on a
    // frame half taken down.
    disconnect(focusConnection_);
    // These two were made last, on top of the finished frame, and so go before its widgets.
    editTools_.reset();
    rowChanges_.reset();
    // The widgets go before the core their models and edits refer to.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // The errors model goes after its view, which was deleted with the splitter.
    errorsModel_.reset();
    core_.reset();
}

void TMarcoDatos::RunExtensions()
{
    for (const auto& extend : DataFrameExtensions())
        if (extend)
            extend(*this);
}

DataGridView* TMarcoDatos::AddGrid(QWidget* page, DataGrid g)
{
    auto* grid = new DataGridView(core_->TableOfGrid(g), *core_, g, page);
    // The enumerator's value is the index in Grids; Grid() finds the view by the same number.
    Grids[static_cast<size_t>(g)] = grid;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // One pop-up menu serves all the grids. BuildPopupMenu runs after the grids are made, so the
    // member is read at the click and not when connecting. The position is relative to the
    // viewport, hence the mapping through it.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });
    // The Asig grid has an entry of its own, NomAsg and AsigDeProf have none, and the other grids
    // share the lines entry.
    connect(grid, &DataGridView::entered, this, [this, g] {
        if (g == DataGrid::Asig)
            core_->AsigGridEntered();
        else if (g != DataGrid::NomAsg && g != DataGrid::AsigDeProf)
            core_->LinesGridEntered();
    });
    // Leaving matters to the core only for the Asig grid.
    connect(grid, &DataGridView::exited, this, [this, g] {
        if (g == DataGrid::Asig)
            core_->AsigGridExited();
    });
    // The page's layout stacks widgets in the order they are added, so a panel meant to stand
    // above the grid has to be added before this call.
    page->layout()->addWidget(grid);
    return grid;
}

void TMarcoDatos::BuildPages()
{
    // The order of DataPages() is the order of the tabs. Each page gets its layout here, which
    // AddGrid and the lines below need.
    for (const DataPageInfo& info : DataPages()) {
        auto* page = new QWidget(PageControl);
        page->setObjectName(info.sheet);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        Pages[static_cast<size_t>(info.page)] = page;
        PageControl->addTab(page, QString::fromUtf8(info.caption));
    }
    TabNomAsg = Page(DataPage::NomAsg);
    TabProfes = Page(DataPage::Profes);
    TabGrupos = Page(DataPage::Grupos);
    TabAulas = Page(DataPage::Aulas);
    TabDepart = Page(DataPage::Depart);
    TabPGA = Page(DataPage::PGA);
    TabAsig = Page(DataPage::Asig);
    TabAsigProf = Page(DataPage::AsigProf);
    TabConex = Page(DataPage::Conex);
    TabResPref = Page(DataPage::ResPref);
    TabComent = Page(DataPage::Coment);

    DBGridNomAsg = AddGrid(TabNomAsg, DataGrid::NomAsg);

    TabProfes->layout()->addWidget(BuildTeacherPanel(TabProfes));
    DBGridAsigProf = AddGrid(TabProfes, DataGrid::AsigProf);
    TabGrupos->layout()->addWidget(BuildGroupPanel(TabGrupos));
    DBGridAsigGrup = AddGrid(TabGrupos, DataGrid::AsigGrup);
    TabAulas->layout()->addWidget(BuildRoomPanel(TabAulas));
    DBGridAsigAula = AddGrid(TabAulas, DataGrid::AsigAula);

    Draw3D7 = NewPanel(TabDepart, "Draw3D7");
    // A layout made with the widget as its parent installs itself and is owned by it, so no
    // pointer is kept.
    new QVBoxLayout(Draw3D7);
    Draw3D7->layout()->setContentsMargins(2, 2, 2, 2);
    Draw3D7->hide(); // shown by the department planning when it fills it
    TabDepart->layout()->addWidget(Draw3D7);
    DBGridAsigDepart = AddGrid(TabDepart, DataGrid::AsigDepart);

    PanelPGA = new QWidget(TabPGA);
    PanelPGA->setObjectName("PanelPGA");
    new QVBoxLayout(PanelPGA);
    PanelPGA->layout()->setContentsMargins(0, 0, 0, 0);
    TabPGA->layout()->addWidget(PanelPGA);
    CrossTableView = new TCrossTable(*this, PanelPGA);
    PanelPGA->layout()->addWidget(CrossTableView);

    // The indicator of the filter dialog stays beside the combo panel, which
    // hides while the dialog's filter is on.
    auto* filterRow = new QHBoxLayout;
    // BuildFilterPanel also makes DBGridAsigIButton, so it has to run before the next line uses
    // the button.
    filterRow->addWidget(BuildFilterPanel(TabAsig), 1);
    filterRow->addWidget(DBGridAsigIButton, 0, Qt::AlignRight);
    // The cast holds because the loop above gave each page a QVBoxLayout; the plain QLayout type
    // has no addLayout.
    static_cast<QVBoxLayout*>(TabAsig->layout())->addLayout(filterRow);
    DBGridAsig = AddGrid(TabAsig, DataGrid::Asig);
    DBGridAsigDeProf = AddGrid(TabAsigProf, DataGrid::AsigDeProf);
    TabConex->layout()->addWidget(BuildConexPanel(TabConex));
    DBGridConex = AddGrid(TabConex, DataGrid::Conex);

    PanelResPref = new QWidget(TabResPref);
    PanelResPref->setObjectName("PanelResPref");
    new QVBoxLayout(PanelResPref);
    PanelResPref->layout()->setContentsMargins(0, 0, 0, 0);
    TabResPref->layout()->addWidget(PanelResPref);
    auto* summary = new PreferenceSummaryTab(Main().model(), PanelResPref);
    PanelResPref->layout()->addWidget(summary);
    // The hook keeps a bare pointer to the summary, which the panel owns, so it may be called only
    // while the frame's widgets live.
    core_->hooks.showPreferenceSummary = [summary] { summary->TabResPrefShow(); };

    MemoComent = new QPlainTextEdit(TabComent);
    MemoComent->setObjectName("MemoComent");
    // The Tab key writes a tab in the comment instead of moving to the next control.
    MemoComent->setTabChangesFocus(false);
    MemoComent->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The data comment holds 1190 characters at most.
    connect(MemoComent, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = MemoComent->toPlainText();
        // The length is measured after conversion to the tables' code page. A text that comes to
        // 1200 bytes, one for each character, loses its last 10 characters.
        if (Ansi(text).size() > 1190 && !filling_) {
            filling_ = true;
            QString cut = text;
            while (!cut.isEmpty() && Ansi(cut).size() > 1190)
                cut.chop(1);
            // Setting the text raises this same signal again; filling_ makes that inner call do
            // nothing. It also puts the cursor at the start, so it is moved back to the end.
            MemoComent->setPlainText(cut);
            MemoComent->moveCursor(QTextCursor::End);
            filling_ = false;
        }
        // A text shortened just above still counts as a change by the user, since filling_ is off
        // again by now. Text loaded by SetCommentLines does not mark the data as modified.
        if (!filling_)
            Main().model().DataModified = 1;
    });
    TabComent->layout()->addWidget(MemoComent);

    DBGridNomAsg->SetAllowInsert(true);
}

DbfFieldEdit* TMarcoDatos::PanelEdit(QWidget* panel, dbf::Cursor& table, const char* name, const char* field,
                                     int chars, int largest)
{
    // A `largest` above 0 makes a number box that takes 0 to `largest` in at most `chars` digits,
    // as with 4 and 9999 for MAXALUM. With 0, the default of the panels' helpers, the box takes
    // text.
    auto* e = new DbfFieldEdit(table, field, panel);
    e->setObjectName(name);
    if (largest > 0) {
        e->setMaxLength(chars);
        e->setValidator(new QIntValidator(0, largest, e));
    } else {
        // What the field cannot hold is refused as it is typed or pasted,
        // with a note saying why, never cut or turned into "?" on the way in.
        RefuseTextTheFileLoses(*e, chars, Main().host());
    }
    // A value that cannot be stored is reported through ShowFailure rather than lost without a
    // word.
    e->SetFailure([this](const std::string& m) { ShowFailure(m); });
    // CommitEditors stores the boxes in this list, so a box left out of it could keep typed text
    // that never reaches the table.
    edits_.push_back(e);
    return e;
}

DbfFieldCombo* TMarcoDatos::PanelCombo(QWidget* panel, dbf::Cursor& table, const char* name, const char* field)
{
    auto* c = new DbfFieldCombo(table, field, panel);
    c->setObjectName(name);
    // The limit comes from the field's own size. A field the table lacks, or a combo without an
    // edit line, gets no limit.
    if (const dbf::Field f = table.FieldByName(field); f && c->lineEdit())
        RefuseTextTheFileLoses(*c->lineEdit(), f.Size(), Main().host());
    c->SetFailure([this](const std::string& m) { ShowFailure(m); });
    // Listed for CommitEditors, as the edits are.
    combos_.push_back(c);
    return c;
}

QPushButton* TMarcoDatos::PanelBar(QGridLayout* grid, int span, DbfNavigator* nav, const char* orderLabel,
                                   std::initializer_list<std::pair<const char*, const char*>> orderButtons,
                                   const char* orderCommand, const char* addName, const char* addCaption)
{
    // The panel is taken from the grid, so the layout has to be installed on it before this call.
    QWidget* panel = grid->parentWidget();
    auto* bar = new QHBoxLayout;
    bar->addWidget(nav);
    bar->addSpacing(12);
    bar->addWidget(NamedLabel(panel, orderLabel, QString::fromUtf8("Ordenar por:")));
    for (const auto& [name, caption] : orderButtons) {
        QPushButton* b = NamedButton(panel, name, QString::fromUtf8(caption));
        // The order buttons of one bar all run the same command, so adding an order means another
        // entry in orderButtons and not another command name.
        buttons_.AddControl(orderCommand, b);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    QPushButton* add = NamedButton(panel, addName, QString::fromUtf8(addCaption));
    // The command's name is the button's name with "Click" after it: BAnadirProfes runs
    // BAnadirProfesClick. Renaming the button changes the command it runs.
    buttons_.AddControl(std::string(addName) + "Click", add);
    bar->addWidget(add);
    // The bar fills row 2; the fields of the panels use rows 0 and 1.
    grid->addLayout(bar, 2, 0, 1, span);
    return add;
}

QWidget* TMarcoDatos::BuildTeacherPanel(QWidget* page)
{
    DataMod& dm = Main().program.dm;
    QFrame* panel = NewPanel(page, "Draw3D1");
    Draw3D1 = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    // Fixes the panel and the table, so the calls below give only a name, a field and its limits:
    // N with 5 and 32767 is a number box, NOMBRE with 80 a text box.
    auto edit = [&](const char* name, const char* field, int chars, int largest = 0) {
        return PanelEdit(panel, dm.TablaProf, name, field, chars, largest);
    };
    wwDBEditAbrevProf = edit("wwDBEditAbrevProf", "ABREV", 10);
    wwDBEditNumProf = edit("wwDBEditNumProf", "N", 5, 32767);
    wwDBEditNomProf = edit("wwDBEditNomProf", "NOMBRE", 80);
    wwDBEditMaxHProf = edit("wwDBEditMaxHProf", "MAXHDIA", 2, 40);
    wwDBEditMinHProf = edit("wwDBEditMinHProf", "MINHDIA", 2, 40);
    wwDBEditemailProf = edit("wwDBEditemailProf", "EMAIL", 100);
    wwDBLookupDepartProf = PanelCombo(panel, dm.TablaProf, "wwDBLookupDepartProf", "DEPART");
    // The departments are read each time the source is asked. It opens their table if it is
    // closed; the result of opening is dropped because Active is tested right after, and a table
    // that stays closed gives an empty list.
    wwDBLookupDepartProf->SetItemsSource([&dm] {
        std::vector<std::string> items;
        dbf::Cursor& d = dm.TablaDepart;
        if (!d.Active())
            (void)d.Open();
        if (d.Active())
            for (uint32_t rec : RowSnapshot(d))
                items.push_back(d.ValueAt(rec, d.FieldByName("DEP").Index()));
        return items;
    });
    wwDBLookupDepartProf->setMinimumContentsLength(18);
    wwDBLookupDepartProf->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    AddField(grid, 0, 0, panel, "LAbrevProf", "Abreviatura", wwDBEditAbrevProf);
    AddField(grid, 0, 2, panel, "LNumProf", "Número", wwDBEditNumProf);
    AddField(grid, 0, 4, panel, "LNomProf", "Nombre", wwDBEditNomProf, 3);
    AddField(grid, 1, 0, panel, "LMaxHProf", "Máx. horas/día", wwDBEditMaxHProf);
    AddField(grid, 1, 2, panel, "LMinHProf", "Mín. horas/día", wwDBEditMinHProf);
    AddField(grid, 1, 4, panel, "LDepartProf", "Departamento", wwDBLookupDepartProf);
    AddField(grid, 1, 6, panel, "LemailProf", "E-mail", wwDBEditemailProf);
    // Room for a whole address ("nombre.apellido@centro.es").
    wwDBEditemailProf->setMinimumWidth(wwDBEditemailProf->fontMetrics().averageCharWidth() * 28);
    // Spare width is shared 3 to 2 between the column of name and department and the column of the
    // e-mail.
    grid->setColumnStretch(5, 3);
    grid->setColumnStretch(7, 2);

    LBAsigProf = new QListWidget(panel);
    LBAsigProf->setObjectName("LBAsigProf");
    LBAsigProf->setMaximumHeight(64);
    LBAsigProf->setMinimumWidth(220);
    // The list stands in column 8 over all three rows, beside the button bar, which is why the bar
    // below is given a span of 8, columns 0 to 7.
    grid->addWidget(LBAsigProf, 0, 8, 3, 1);

    wwDBNavigator1 = new DbfNavigator(dm.TablaProf, "wwDBNavigator1", panel);
    BAnadirProfes = PanelBar(grid, 8, wwDBNavigator1, "LOrdenarProf",
                             {{"BNumProf", "Número"}, {"BAbrevProf", "Abrev."}, {"BNombreProf", "Nombre"},
                              {"BDepartProf", "Depart."}},
                             "BOrdenarProfClick", "BAnadirProfes", "Añadir profesores (desde plantilla)");
    ConnectNavigator(wwDBNavigator1, DataPage::Profes);
    return panel;
}

QWidget* TMarcoDatos::BuildGroupPanel(QWidget* page)
{
    DataMod& dm = Main().program.dm;
    QFrame* panel = NewPanel(page, "Draw3D2");
    Draw3D2 = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    auto edit = [&](const char* name, const char* field, int chars, int largest = 0) {
        return PanelEdit(panel, dm.TablaGrup, name, field, chars, largest);
    };
    wwDBEditAbrevGrup = edit("wwDBEditAbrevGrup", "ABREV", 10);
    wwDBEditNumGrup = edit("wwDBEditNumGrup", "N", 5, 32767);
    wwDBEditTurnoGrup = edit("wwDBEditTurnoGrup", "TURNO", 1);
    wwDBEditMaxAGrup = edit("wwDBEditMaxAGrup", "MAXALUM", 4, 9999);
    wwDBEditNivelGrup = edit("wwDBEditNivelGrup", "NIVEL", 5);
    wwDBEditCursoGrup = edit("wwDBEditCursoGrup", "CURSO", 3);
    wwDBEditGrupoGrup = edit("wwDBEditGrupoGrup", "GRUPO", 1);
    wwDBEditDescripGrup = edit("wwDBEditDescripGrup", "DESCRIP", 80);
    wwDBLookupTutorGrup = PanelCombo(panel, dm.TablaGrup, "wwDBLookupTutorGrup", "TUTOR");
    wwDBLookupTutorGrup->SetItemsSource([&dm] {
        // The first entry is blank, so that a group can be left without a tutor.
        std::vector<std::string> items{std::string()};
        // The names come from TablaProfList, not from the teachers' table edited on its own page.
        // Unlike the department list, this one does not open its table: while it is closed only
        // the blank entry is offered.
        dbf::Cursor& t = dm.TablaProfList;
        if (t.Active())
            for (uint32_t rec : RowSnapshot(t)) {
                std::string a = t.ValueAt(rec, t.FieldByName("ABREV").Index());
                // The row whose abbreviation is "*" is not offered as a tutor.
                if (a != "*")
                    items.push_back(std::move(a));
            }
        return items;
    });
    wwDBLookupTutorGrup->setMinimumContentsLength(10);
    wwDBComboBandah = PanelCombo(panel, dm.TablaGrup, "wwDBComboBandah", "BANDAH");
    // PanelCombo makes the box, and from here on it takes only the two entries added next, without
    // free typing.
    wwDBComboBandah->setEditable(false);
    wwDBComboBandah->addItems({"0", "1"});

    AddField(grid, 0, 0, panel, "LAbrevGrup", "Abreviatura", wwDBEditAbrevGrup);
    AddField(grid, 0, 2, panel, "LNumGrup", "Número", wwDBEditNumGrup);
    AddField(grid, 0, 4, panel, "LTurnoGrup", "Turno", wwDBEditTurnoGrup);
    AddField(grid, 0, 6, panel, "LMaxAGrup", "Máx. alumnos", wwDBEditMaxAGrup);
    AddField(grid, 0, 8, panel, "LTutorGrup", "Tutor", wwDBLookupTutorGrup);
    AddField(grid, 1, 0, panel, "LNivelGrup", "Nivel", wwDBEditNivelGrup);
    AddField(grid, 1, 2, panel, "LCursoGrup", "Curso", wwDBEditCursoGrup);
    AddField(grid, 1, 4, panel, "LGrupoGrup", "Grupo", wwDBEditGrupoGrup);
    AddField(grid, 1, 6, panel, "LDescripGrup", "Descripción", wwDBEditDescripGrup, 3);
    // Placed by hand and not with AddField, because the label is kept in a member: StateChanged
    // shows or hides it together with its box.
    LGrupMarco = NamedLabel(panel, "LGrupMarco", QString::fromUtf8("Marco horario"));
    grid->addWidget(LGrupMarco, 0, 10);
    grid->addWidget(wwDBComboBandah, 0, 11);
    grid->setColumnStretch(7, 1);
    grid->setColumnStretch(9, 2);

    wwDBNavigator2 = new DbfNavigator(dm.TablaGrup, "wwDBNavigator2", panel);
    wwDBNavigator2->InsertButton()->setObjectName("wwNavButton7");
    wwDBNavigator2->InsertButton()->setToolTip(QString::fromUtf8("Insertar nuevo grupo"));
    wwDBNavigator2->DeleteButton()->setObjectName("wwNavButton8");
    // The fields reach column 11 and nothing stands beside the bar, so it spans all 12 columns.
    BAnadirGrupo = PanelBar(grid, 12, wwDBNavigator2, "LOrdenarGrup",
                            {{"BNumGrup", "Número"}, {"BAbrevGrup", "Abrev."}, {"BGrupGrup", "Grupo"}},
                            "BOrdenarGruposClick", "BAnadirGrupo", "Añadir Grupo (desde plantilla)");
    ConnectNavigator(wwDBNavigator2, DataPage::Grupos);
    return panel;
}

QWidget* TMarcoDatos::BuildRoomPanel(QWidget* page)
{
    DataMod& dm = Main().program.dm;
    QFrame* panel = NewPanel(page, "Draw3D3");
    Draw3D3 = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    // As in the other two record panels, this fixes the table and the panel for the boxes below;
    // EDIFICIO is a text box of one character.
    auto edit = [&](const char* name, const char* field, int chars, int largest = 0) {
        return PanelEdit(panel, dm.TablaAula, name, field, chars, largest);
    };
    wwDBEditAbrevAula = edit("wwDBEditAbrevAula", "ABREV", 10);
    wwDBEditNumAula = edit("wwDBEditNumAula", "N", 5, 32767);
    wwDBEditNomAula = edit("wwDBEditNomAula", "NOMBRE", 80);
    wwDBEditMaxAAula = edit("wwDBEditMaxAAula", "MAXALUM", 4, 9999);
    wwDBEditEdif = edit("wwDBEditEdif", "EDIFICIO", 1);

    AddField(grid, 0, 0, panel, "LAbrevAula", "Abreviatura", wwDBEditAbrevAula);
    AddField(grid, 0, 2, panel, "LNumAula", "Número", wwDBEditNumAula);
    AddField(grid, 0, 4, panel, "LNomAula", "Nombre", wwDBEditNomAula, 3);
    AddField(grid, 1, 0, panel, "LMaxAAula", "Máx. alumnos", wwDBEditMaxAAula);
    AddField(grid, 1, 2, panel, "LEdifAula", "Edificio", wwDBEditEdif);
    grid->setColumnStretch(5, 1);

    wwDBNavigator3 = new DbfNavigator(dm.TablaAula, "wwDBNavigator3", panel);
    wwDBNavigator3->InsertButton()->setObjectName("wwNavButton21");
    wwDBNavigator3->DeleteButton()->setObjectName("wwNavButton22");
    // The name field covers columns 5 to 7, the last ones in use, hence the span of 8.
    BAnadirAulas = PanelBar(grid, 8, wwDBNavigator3, "LOrdenarAula",
                            {{"BNumAula", "Número"}, {"BNomAula", "Nombre"}, {"BAbrevAula", "Abrev."},
                             {"BEdifAula", "Edificio"}},
                            "BOrdenarAulasClick", "BAnadirAulas", "Añadir aulas (desde plantilla)");
    ConnectNavigator(wwDBNavigator3, DataPage::Aulas);
    return panel;
}

QWidget* TMarcoDatos::BuildConexPanel(QWidget* page)
{
    DataMod& dm = Main().program.dm;
    QFrame* panel = NewPanel(page, "Draw3D5");
    Draw3D5 = panel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    wwDBNavigatorConex = new DbfNavigator(dm.TablaConex, "wwDBNavigatorConex", panel);
    // This panel only moves through the connections and searches them: no edit buttons, and the
    // abbreviation box is read-only.
    wwDBNavigatorConex->SetEditButtonsShown(false);
    wwDBNavigatorConex->SearchButton()->setObjectName("wwNavButton42");
    row->addWidget(wwDBNavigatorConex);
    row->addSpacing(12);
    wwDBEditConex = new DbfFieldEdit(dm.TablaConex, "ABREV", panel);
    wwDBEditConex->setObjectName("wwDBEditConex");
    wwDBEditConex->setReadOnly(true);
    wwDBEditConex->setMaximumWidth(60);
    edits_.push_back(wwDBEditConex);
    row->addWidget(NamedLabel(panel, "LConex", QString::fromUtf8("Conexión")));
    row->addWidget(wwDBEditConex);
    // Starts empty; ApplyPanels writes the text in when the connection shown is flexible.
    LFlex = NamedLabel(panel, "LFlex", QString());
    row->addWidget(LFlex);
    row->addStretch(1);
    ConnectNavigator(wwDBNavigatorConex, DataPage::Conex);
    return panel;
}

QWidget* TMarcoDatos::BuildFilterPanel(QWidget* page)
{
    QFrame* panel = NewPanel(page, "Draw3D8");
    Draw3D8 = panel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(NamedLabel(panel, "LFiltro", QString::fromUtf8("Filtro-->")));
    auto combo = [&](const char* label, const char* caption, const char* name) {
        row->addWidget(NamedLabel(panel, label, QString::fromUtf8(caption)));
        auto* c = new QComboBox(panel);
        c->setObjectName(name);
        // The user may type a text that is not in the list. It serves as a filter but is not added
        // to the list.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(8);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row->addWidget(c);
        // Both typing and choosing an entry filter the lines at once. While filling_ is set the
        // text is being changed by SetLineFilterItems or SetLineFilterText, which must not start
        // the filter again.
        connect(c, &QComboBox::currentTextChanged, this, [this] {
            if (!filling_)
                core_->LineFilterChanged();
        });
        return c;
    };
    CBAsigFiltro = combo("LAsigFiltro", "Asig:", "CBAsigFiltro");
    CBGrupFiltro = combo("LGrupFiltro", "Grupo:", "CBGrupFiltro");
    CBProfFiltro = combo("LProfFiltro", "Prof:", "CBProfFiltro");
    CBAulaFiltro = combo("LAulaFiltro", "Aula:", "CBAulaFiltro");
    CBConexFiltro = combo("LConexFiltro", "Conex:", "CBConexFiltro");
    row->addStretch(1);
    DBGridAsigIButton = new QToolButton(page);
    DBGridAsigIButton->setObjectName("DBGridAsigIButton");
    DBGridAsigIButton->setText(QString::fromUtf8("Filtro"));
    DBGridAsigIButton->setToolTip(QString::fromUtf8("Filtro desactivado"));
    // Disabled and hidden until StateChanged finds filterButtonEnabled set in the core's flags.
    DBGridAsigIButton->setEnabled(false);
    DBGridAsigIButton->hide();
    // The button belongs to the grid: a click enters it first.
    connect(DBGridAsigIButton, &QToolButton::clicked, this, [this] {
        if (DBGridAsig && !DBGridAsig->hasFocus())
            DBGridAsig->setFocus();
        // The focus may not have reached the grid, for example while the window is not the active
        // one. The core is then told of the entry directly, so that the filter dialog finds the
        // grid entered either way.
        if (DBGridAsig && !DBGridAsig->hasFocus())
            core_->AsigGridEntered();
        RunFilterDialog();
    });
    return panel;
}

void TMarcoDatos::BuildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    for (const EditCommandInfo& info : DataEditCommands()) {
        if (info.command == EditCommand::Replicate) {
            QMenu* sub = PopupMenu1->addMenu(QString::fromUtf8(info.caption));
            sub->setObjectName(info.frameItem);
            // The submenu and the action that opens it get different object names, the action's
            // ending in "Item", so that each can be found by its own.
            sub->menuAction()->setObjectName(QString::fromUtf8(info.frameItem) + "Item");
            for (auto [name, caption, tag] : {std::tuple{"MReplicarLineaProfes", "En todos los profesores", 1},
                                              std::tuple{"MReplicarLineaGrupos", "En todos los grupos", 2}}) {
                QAction* a = sub->addAction(QString::fromUtf8(caption));
                a->setObjectName(name);
                a->setData(tag);
                a->setProperty(kHandlerProperty, QString::fromUtf8(info.handler));
                // The value of the structured binding is copied into a capture of its own, as the
                // language did not allow capturing the binding itself before C++20.
                connect(a, &QAction::triggered, this, [this, tag = tag] {
                    // Run takes only the command, so the kind, 1 for teachers or 2 for groups, has
                    // to be in the core before it is called.
                    core_->replicateKind = tag;
                    core_->Commands().Run(EditCommand::Replicate);
                });
            }
            // The action stands for the whole submenu: when ApplyCommands disables it, both
            // entries go with it.
            PopupItems[static_cast<size_t>(info.command)] = sub->menuAction();
            continue;
        }
        // These two commands each begin a new group in the menu.
        if (info.command == EditCommand::Filter || info.command == EditCommand::SendToDepart)
            PopupMenu1->addSeparator();
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(info.caption));
        a->setObjectName(info.frameItem);
        a->setProperty(kHandlerProperty, QString::fromUtf8(info.handler));
        // The pop-up shows the key; the main window's entry of the same
        // command owns it (a key owned twice in one window does nothing).
        // The item belongs to the pop-up alone, which never has the focus
        // while the grid has, so its key is never matched.
        if (*info.shortcut)
            a->setShortcut(QKeySequence(QString::fromUtf8(info.shortcut)));
        a->setShortcutContext(Qt::WidgetShortcut);
        const EditCommand c = info.command;
        connect(a, &QAction::triggered, this, [this, c] { core_->Commands().Run(c); });
        PopupItems[static_cast<size_t>(c)] = a;
    }
}

// ---- Record panels ---------------------------------------------------------------------------------

void TMarcoDatos::ConnectNavigator(DbfNavigator* nav, DataPage page)
{
    DataMod& dm = Main().program.dm;
    // A page other than the three named gets the connections table, and the search dialog name
    // below follows the same rule, so a navigator for a further page needs a case in both.
    dbf::Cursor& table = page == DataPage::Profes   ? dm.TablaProf
                         : page == DataPage::Grupos ? dm.TablaGrup
                         : page == DataPage::Aulas  ? dm.TablaAula
                                                    : dm.TablaConex;
    const char* dialog = page == DataPage::Profes   ? "wwSearchDialogProf"
                         : page == DataPage::Grupos ? "wwSearchDialogGrup"
                         : page == DataPage::Aulas  ? "wwSearchDialogAula"
                                                    : "wwSearchDialogConex";
    connect(nav, &DbfNavigator::moved, this, [this, page] { NavigatorMoved(page); });
    // The reference captured leads to the data module's cursor and not to a local copy, so it
    // stays good after this method returns.
    connect(nav, &DbfNavigator::searchClicked, this, [this, &table, dialog] { SearchRecord(table, dialog); });
    connect(nav, &DbfNavigator::insertClicked, this, [this, &table, page] { InsertRecord(table, page); });
    connect(nav, &DbfNavigator::deleteClicked, this, [this, &table] { DeleteRecord(table); });
}

void TMarcoDatos::NavigatorMoved(DataPage page)
{
    DataMod& dm = Main().program.dm;
    // Without a table for the active page, or without its ABREV field, there is no record to show
    // and the focus stays where it is.
    dbf::Cursor* t = core_->EntityTable();
    if (!t || !t->FieldByName("ABREV"))
        return;
    // The row with abbreviation "*" is a special one: for teachers and rooms the focus does not go
    // to its boxes, and it has no preferences to edit, so the preference panel is hidden below.
    // For groups the focus moves whatever the abbreviation is.
    const bool pseudo = FieldText(*t, "ABREV") == "*";
    // When new records are not allowed the number box takes the focus in place of the abbreviation
    // box.
    const bool noNew = Main().model().NoNuevosNomasgProfGrupAula != 0;
    if (page == DataPage::Profes && !pseudo)
        (noNew ? wwDBEditNumProf : wwDBEditAbrevProf)->setFocus();
    else if (page == DataPage::Grupos)
        (noNew ? wwDBEditNumGrup : wwDBEditAbrevGrup)->setFocus();
    else if (page == DataPage::Aulas && !pseudo)
        (noNew ? wwDBEditNumAula : wwDBEditAbrevAula)->setFocus();
    if (pseudo) {
        if (core_->hooks.hideSidePanels)
            core_->hooks.hideSidePanels(kPreferencePanel);
    } else if (core_->hooks.showPreferenceEditor) {
        // The editor is shown again for the record moved to, so that it does not go on showing the
        // one left.
        core_->hooks.showPreferenceEditor();
    }
    (void)dm;
    // Whether the boxes are enabled depends on the record, so the panels are set again after each
    // move.
    StateChanged();
}

void TMarcoDatos::SearchRecord(dbf::Cursor& table, const char* dialog)
{
    // A successful search counts as a move of the navigator: focus, preference panel and state are
    // brought up to date in the same way.
    if (RunSearchDialog(this, *core_, table, dialog, QString::fromUtf8("Buscar"), "ABREV", "NOMBRE"))
        NavigatorMoved(core_->ActivePage());
}

void TMarcoDatos::InsertRecord(dbf::Cursor& table, DataPage page)
{
    // The table's new-row handler gives the row its slot, number and
    // defaults (and refuses it when no slot is free or new records are
    // not allowed).
    if (!table.Append())
        return;
    // A new row with abbreviation "*" starts at its name, other new rows at their number. Rooms
    // follow the same rule, groups start at the number, and on the connections page the focus is
    // not moved.
    if (page == DataPage::Profes)
        (FieldText(table, "ABREV") == "*" ? wwDBEditNomProf : wwDBEditNumProf)->setFocus();
    else if (page == DataPage::Grupos)
        wwDBEditNumGrup->setFocus();
    else if (page == DataPage::Aulas)
        (FieldText(table, "ABREV") == "*" ? wwDBEditNomAula : wwDBEditNumAula)->setFocus();
    StateChanged();
}

void TMarcoDatos::DeleteRecord(dbf::Cursor& table)
{
    // Without a current row there is nothing to delete, so no question is asked.
    if (!table.Active() || table.RecNo() < 0)
        return;
    Host& h = Main().host();
    // The navigator's own translated question goes first; when it is empty the message text is
    // used, with the Spanish words as its default.
    std::string question = core_->TranslatedText("Navigator.ConfirmDeleteMessage");
    if (question.empty())
        question = MessageText(h, "SwwBorrarRegistro", "¿Borrar registro actual?");
    // Only a Yes goes on; closing the question in another way keeps the record.
    if (h.ShowMessage(question, CaptionAdvertencia(h), MessageButtons::YesNo, MessageIcon::Question) != IDYES)
        return;
    // The table's delete handler asks about a record in use and clears its
    // references.
    table.Delete();
    StateChanged();
}

void TMarcoDatos::ShowFailure(const std::string& message)
{
    // The boxes made by PanelEdit and PanelCombo report here when a value could not be stored; the
    // reason follows on a line of its own.
    Host& h = Main().host();
    h.ShowMessage(MessageText(h, "SErrValor", "No se ha podido guardar el valor:") + "\n" + message,
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
}

// ---- Showing the core's state ------------------------------------------------------------------------

DataGridView* TMarcoDatos::Grid(DataGrid g) const
{
    const int i = static_cast<int>(g);
    // A value outside the range of grids gives null, so CurrentGridView can answer null and its
    // callers have to test for it.
    return i >= 0 && i < kDataGridCount ? Grids[static_cast<size_t>(i)] : nullptr;
}

DataGridView* TMarcoDatos::CurrentGridView() const { return Grid(core_->CurrentGrid()); }

void TMarcoDatos::StateChanged()
{
    // The core can call this before the frame is complete, and the steps below can lead back into
    // it. Nothing is drawn in the first case, and rendering_ stops the second.
    if (!core_ || !PageControl || rendering_)
        return;
    rendering_ = true;
    const DataFrameCore& c = *core_;
    for (const DataPageInfo& info : DataPages()) {
        const int index = PageControl->indexOf(Page(info.page));
        // Visibility is settled before the page is chosen: hiding the current tab makes Qt pick
        // another one, and the step after the loop puts the core's page back.
        if (index >= 0 && PageControl->isTabVisible(index) != c.PageVisible(info.page))
            PageControl->setTabVisible(index, c.PageVisible(info.page));
    }
    QWidget* active = Page(c.ActivePage());
    // This raises currentChanged, which its handler ignores while rendering_ is set.
    if (PageControl->currentWidget() != active)
        PageControl->setCurrentWidget(active);
    for (const DataGridInfo& g : DataGrids()) {
        DataGridView* grid = Grid(g.grid);
        // The view is used without a null test, so BuildPages has to make a grid for each entry of
        // DataGrids().
        grid->ApplyColumns(c.Columns(g.grid));
        grid->horizontalHeader()->viewport()->update();
    }
    const DataFrameFlags& f = c.Flags();
    // The filter bar going away under the focus (a line in error found as a
    // box was typed into) leaves the focus on its page, where the next keys
    // do nothing; never on the grid, whose cells they would fill.
    if (const QWidget* focused = QApplication::focusWidget();
        !f.filterPanelVisible && focused && Draw3D8->isAncestorOf(focused))
        Page(DataPage::Asig)->setFocus(Qt::OtherFocusReason);
    // The panel and the button beside it follow separate flags: the button can stay in view while
    // the combo boxes are hidden.
    Draw3D8->setVisible(f.filterPanelVisible);
    DBGridAsigIButton->setEnabled(f.filterButtonEnabled);
    DBGridAsigIButton->setVisible(f.filterButtonEnabled);
    Host& host = Main().host();
    DBGridAsigIButton->setToolTip(Ui(f.filterButtonEnabled ? host.Translate("SFiltAct", "Filtro activado")
                                                           : host.Translate("SFiltDesAct", "Filtro desactivado")));
    DBGridConex->setEnabled(f.conexGridEnabled);
    wwDBComboBandah->setVisible(f.timeFrameBoxVisible);
    LGrupMarco->setVisible(f.timeFrameBoxVisible);
    LBAsigProf->setVisible(f.teacherSummaryVisible);
    DBGridNomAsg->SetAllowInsert(!f.noNewRecords);
    // The department lines can be edited, and rows inserted, only when the hook that reads them
    // has been set; without it the grid just shows.
    DBGridAsigDepart->Model().SetAllReadOnly(!core_->hooks.readDepartmentLines);
    DBGridAsigDepart->SetAllowInsert(static_cast<bool>(core_->hooks.readDepartmentLines));
    ApplyPanels();
    ApplyCommands();
    rendering_ = false;
}

void TMarcoDatos::ApplyPanels()
{
    const DataFrameCore& c = *core_;
    const bool noNew = c.Flags().noNewRecords;
    struct Panel {
        DataPage page;
        std::vector<QWidget*> edits;
        QWidget* abbreviation;
        DbfNavigator* nav;
        QPushButton* add;
    };
    // One entry for each record panel. A new box has to be added to its list here too, or it stays
    // enabled on an empty table.
    const Panel panels[] = {
        {DataPage::Profes,
         {wwDBEditNumProf, wwDBEditNomProf, wwDBEditMaxHProf, wwDBEditMinHProf, wwDBLookupDepartProf,
          wwDBEditemailProf},
         wwDBEditAbrevProf, wwDBNavigator1, BAnadirProfes},
        {DataPage::Grupos,
         {wwDBEditNumGrup, wwDBEditTurnoGrup, wwDBEditMaxAGrup, wwDBEditNivelGrup, wwDBEditCursoGrup,
          wwDBEditGrupoGrup, wwDBEditDescripGrup, wwDBLookupTutorGrup, wwDBComboBandah},
         wwDBEditAbrevGrup, wwDBNavigator2, BAnadirGrupo},
        {DataPage::Aulas,
         {wwDBEditNumAula, wwDBEditNomAula, wwDBEditMaxAAula, wwDBEditEdif},
         wwDBEditAbrevAula, wwDBNavigator3, BAnadirAulas},
    };
    DataMod& dm = Main().program.dm;
    for (const Panel& p : panels) {
        const RecordPanelState s = c.PanelState(p.page);
        dbf::Cursor& table = p.page == DataPage::Profes ? dm.TablaProf
                             : p.page == DataPage::Grupos ? dm.TablaGrup
                                                          : dm.TablaAula;
        // The boxes need a row to write to: with the table closed or empty they are all disabled,
        // whatever the core's panel state says.
        const bool row = table.Active() && !table.IsEmpty();
        for (QWidget* w : p.edits)
            w->setEnabled(s.editsEnabled && row);
        // The abbreviation has a flag of its own in the panel state, so it can be locked while the
        // other boxes stay open to changes.
        p.abbreviation->setEnabled(s.abbreviationEnabled && row);
        p.nav->SetEditButtonsShown(!noNew);
        if (noNew)
            p.add->setEnabled(false);
    }
    // The connection shown is flexible or ordinary.
    LFlex->setText(c.ConnectionShownFlexible() ? Ui(MessageText(Main().host(), "SFlexible", "Flexible"))
                                               : QString());
}

void TMarcoDatos::ApplyCommands()
{
    const EditCommandSet& set = core_->Commands();
    CommandRegistry& main = Main().Commands();
    // The main window's entries act only while the data tool panel shows.
    const bool panel = Main().PanelShown(Main().PanelSBDatos);
    for (const EditCommandInfo& info : DataEditCommands()) {
        const bool on = set.Enabled(info.command);
        if (QAction* a = PopupItems[static_cast<size_t>(info.command)])
            a->setEnabled(on);
        // A command with an empty main name exists only in the pop-up menu.
        if (*info.mainCommand)
            main.Enable(info.mainCommand, on && panel);
    }
}

// ---- DataFrameView --------------------------------------------------------------------------------------

QComboBox* TMarcoDatos::FilterCombo(LineFilter f) const
{
    switch (f) {
    case LineFilter::Asig: return CBAsigFiltro;
    case LineFilter::Prof: return CBProfFiltro;
    case LineFilter::Grup: return CBGrupFiltro;
    case LineFilter::Aula: return CBAulaFiltro;
    case LineFilter::Conex: return CBConexFiltro;
    }
    // Reached only with a value outside the cases above; callers use the answer without a null
    // test, so it has to be a real box.
    return CBAsigFiltro;
}

std::string TMarcoDatos::LineFilterText(LineFilter f) { return Ansi(FilterCombo(f)->currentText()); }

void TMarcoDatos::SetLineFilterItems(LineFilter f, const std::vector<std::string>& items)
{
    QComboBox* c = FilterCombo(f);
    filling_ = true;
    // Clearing the list and adding its first entry both change the text of an editable combo box.
    // The text is kept here and put back after the list is filled, all under filling_, so that the
    // lines are not filtered again for each step.
    const QString typed = c->currentText();
    c->clear();
    for (const std::string& item : items)
        c->addItem(Ui(item));
    c->setEditText(typed);
    filling_ = false;
}

void TMarcoDatos::SetLineFilterText(LineFilter f, const std::string& text)
{
    // The core sets the text itself here, so filling_ keeps LineFilterChanged from being called
    // back.
    filling_ = true;
    FilterCombo(f)->setEditText(Ui(text));
    filling_ = false;
}

std::string TMarcoDatos::CommentText()
{
    std::string text = Ansi(MemoComent->toPlainText());
    // Lines end as the data file keeps them.
    std::string out;
    for (char ch : text) {
        // The editor gives one line feed per line end, and the file has a carriage return before
        // it: the three characters a, line feed, b come out as four.
        if (ch == '\n')
            out += "\r\n";
        else
            out += ch;
    }
    return out;
}

void TMarcoDatos::SetCommentLines(const std::vector<std::string>& lines)
{
    QStringList all;
    for (const std::string& l : lines)
        all << Ui(l);
    // Loading the comment must neither mark the data as modified nor cut the text, which is what
    // the textChanged handler does while filling_ is off.
    filling_ = true;
    MemoComent->setPlainText(all.join('\n'));
    filling_ = false;
}

void TMarcoDatos::CommitEditors()
{
    // Typed text stays in its editor until stored, so this has to run before code that needs the
    // tables to hold it. It goes through the open cell editors, the record boxes, the combos and
    // the cross table's panel.
    for (DataGridView* g : Grids)
        if (g)
            g->CommitEditor();
    for (DbfFieldEdit* e : edits_)
        if (e->hasFocus() || e->isModified())
            e->Store();
    for (DbfFieldCombo* c : combos_)
        if (c->hasFocus())
            c->Store();
    if (CrossTableView)
        CrossTableView->CommitPanel();
}

void TMarcoDatos::FocusGrid(DataGrid g)
{
    // A hidden or disabled grid is passed over and the focus stays where it is.
    if (DataGridView* grid = Grid(g); grid && grid->isVisible() && grid->isEnabled())
        grid->setFocus();
}

void TMarcoDatos::AdjustErrorPane() { Main().AdjustErrorPane(); }

void TMarcoDatos::UpdateCaption() { Main().UpdateCaption(); }

void TMarcoDatos::SyncSolutionWithData() { Main().SyncSolutionWithData(); }

void TMarcoDatos::ShowDataPanels()
{
    TMainForm& main = Main();
    // The data tools take the place of the solution tools, and the edit menu comes back after
    // FormDeactivate has hidden it.
    main.ShowPanel(main.PanelSBGuardar, true);
    main.ShowPanel(main.PanelSBDatos, true);
    main.ShowPanel(main.PanelSBSoluc, false);
    if (auto* edit = main.findChild<QMenu*>("MEdicion"))
        edit->menuAction()->setVisible(true);
    // Comes last, because the main window's entries are enabled only if PanelSBDatos is already
    // showing.
    ApplyCommands();
}

void TMarcoDatos::EnableGenerationCommands(bool first, bool others)
{
    CommandRegistry& c = Main().Commands();
    // The two lists are switched apart, so the commands a first run may start with can be on while
    // the others are off.
    for (const char* command : kFirstGenerationCommands)
        c.Enable(command, first);
    for (const char* command : kOtherGenerationCommands)
        c.Enable(command, others);
}

void TMarcoDatos::EnablePrint(bool on)
{
    TMainForm& main = Main();
    main.Commands().Enable("FilePrint", on);
    // The font and size boxes go together with the print command.
    main.OvcFontComboBox->setVisible(on);
    main.OvcComboSizeFontBox->setVisible(on);
}

void TMarcoDatos::EnableSolutionOnlyLayout(bool on)
{
    // The button is looked up by its command name, and nothing happens when there is none.
    if (QAbstractButton* b = Main().Commands().Button("SBLayout3"))
        b->setEnabled(on);
}

bool TMarcoDatos::UndockedSolutionOpen()
{
    // Slot 0 is left out: only slots from 1 up count here.
    for (int i = 1; i < SolutionSlots; ++i)
        if (Main().SlotInUse[static_cast<size_t>(i)])
            return true;
    return false;
}

void TMarcoDatos::CloseSolutionTables(ResourceKind kind)
{
    // The solution frames number their lists 1 for teachers and 2 for groups, and 3 is used for
    // the remaining kind. ReopenSolutionTables has to keep the same numbers, or it would open
    // other lists than were closed.
    const int k = kind == ResourceKind::Teacher ? 1 : kind == ResourceKind::Group ? 2 : 3;
    for (auto& frame : Main().ListaMarcoSoluc)
        if (frame)
            if (dbf::Cursor* list = frame->ResourceList(k))
                list->Close();
}

void TMarcoDatos::ReopenSolutionTables(ResourceKind kind)
{
    // Counterpart of CloseSolutionTables. Each frame that has the list opens it again; a failure
    // to open is not reported here.
    const int k = kind == ResourceKind::Teacher ? 1 : kind == ResourceKind::Group ? 2 : 3;
    for (auto& frame : Main().ListaMarcoSoluc)
        if (frame)
            if (dbf::Cursor* list = frame->ResourceList(k))
                (void)list->Open();
}

// ---- ValidationFrame --------------------------------------------------------------------------------

void TMarcoDatos::SubjectLinesChecked(bool linesInError)
{
    core_->SubjectLinesChecked(linesInError);
    // The line tab, once the check under way has ended.
    QTimer::singleShot(0, this, [this] {
        // The timer belongs to this frame, so it is dropped if the frame is deleted first. The
        // request may already have been taken by the tab handler, in which case nothing happens
        // here.
        if (core_ && core_->TakeLinesPageRequest())
            core_->ChangePage(DataPage::Asig);
    });
}

void TMarcoDatos::ShowTeacherAssignmentsTab() { core_->ShowPageTab(DataPage::AsigProf); }

// ---- DataEntryFrame ---------------------------------------------------------------------------------------

void TMarcoDatos::CutRows() { core_->Commands().Run(EditCommand::Cut); }
// Like its neighbours, this takes the same path through the command set as the pop-up menu, so a
// command behaves alike from both places.
void TMarcoDatos::CopyRows() { core_->Commands().Run(EditCommand::Copy); }
void TMarcoDatos::PasteRows() { core_->Commands().Run(EditCommand::Paste); }
void TMarcoDatos::DeleteRows() { core_->Commands().Run(EditCommand::Delete); }
void TMarcoDatos::InsertRow() { core_->Commands().Run(EditCommand::Insert); }
// The number passed in is not used; the command works out for itself what to act on.
void TMarcoDatos::SuppressRows(int) { core_->Commands().Run(EditCommand::Suppress); }
void TMarcoDatos::RecoverRows() { core_->Commands().Run(EditCommand::Recover); }
void TMarcoDatos::RunFilterDialog() { core_->Commands().Run(EditCommand::Filter); }
void TMarcoDatos::MBuscarClick() { core_->Commands().Run(EditCommand::Search); }
void TMarcoDatos::MEnviaraDepartClick() { core_->Commands().Run(EditCommand::SendToDepart); }
void TMarcoDatos::MDuplicarLineaClick() { core_->Commands().Run(EditCommand::Duplicate); }
// Goes straight to the core and not through the command set.
void TMarcoDatos::RenumberRows() { core_->RenumberRows(); }

void TMarcoDatos::HideFindDialog()
{
    // The hook is optional; without it there is no find dialog to hide.
    if (core_->hooks.hideFindDialog)
        core_->hooks.hideFindDialog();
}

void TMarcoDatos::UpdatePreferencePanel()
{
    if (core_->hooks.updatePreferencePanel)
        core_->hooks.updatePreferencePanel();
}

void TMarcoDatos::ShowFirstTab() { core_->ChangePage(DataPage::NomAsg); }

void TMarcoDatos::FocusFirstGrid()
{
    // Moving the focus usually activates the frame through FocusChanged. If no focus move was
    // reported, for example because the window is not active, it is activated here; active_ keeps
    // that from happening twice.
    DBGridNomAsg->setFocus();
    if (!active_)
        FormActivate();
}

int TMarcoDatos::ErrorSplitPosition() const
{
    const QList<int> sizes = SplitErrores->sizes();
    // The height of the pages part is the position of the bar. Without sizes the whole height is
    // answered, which leaves no room for the errors.
    return sizes.isEmpty() ? height() : sizes[0];
}

void TMarcoDatos::SetErrorSplitPosition(int position)
{
    // With a height of 400, a handle of 5 and position 300, the parts get 300 and 95. If the
    // splitter is still lower than the position, the total grows to 305 and the errors part gets 0
    // and not a negative size.
    const int total = std::max(SplitErrores->height(), position + SplitErrores->handleWidth());
    SplitErrores->setSizes({position, std::max(total - position - SplitErrores->handleWidth(), 0)});
    // Errors to show: the grid takes clicks again.
    if (Main().model().DataErrors)
        gridErrores->setEnabled(true);
}

void TMarcoDatos::ApplyScreenFont(const QFont& font)
{
    // There is no null test, so each entry of Grids has to be filled before a font is applied.
    for (DataGridView* g : Grids) {
        g->setFont(font);
        g->horizontalHeader()->setFont(font);
        // Row height follows the font, with 6 pixels to spare, and is set for the default section
        // so that it holds for rows added later.
        g->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
        g->ApplyColumns(core_->Columns(g->Grid()));
    }
    MemoComent->setFont(font);
    if (CrossTableView)
        CrossTableView->ApplyScreenFont(font);
}

void TMarcoDatos::TranslateTexts() { core_->TranslateDataFrameTexts(); }

// ---- Activation -------------------------------------------------------------------------------------------

bool TMarcoDatos::Inside(QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

bool TMarcoDatos::InProgram(QWidget* w) const
{
    // The main window and the solution windows; not a dialog or a menu, nor
    // the menu bar, which holds the keyboard only while a menu is chosen
    // (Alt and a letter), and gives it back.
    if (!w || qobject_cast<QMenuBar*>(w))
        return false;
    // A docked frame has the main window as its window, while a solution frame in a window of its
    // own is recognised by its type. Dialogs and menus are neither, so moving into one does not
    // leave this frame.
    QWidget* window = w->window();
    return window == Main().window() || qobject_cast<SolutionFrame*>(window) != nullptr;
}

void TMarcoDatos::FocusChanged(QWidget* old, QWidget* now)
{
    if (!isVisible() || !core_)
        return;
    const bool wasIn = Inside(old), isIn = Inside(now);
    // The main window made active again (a click on its tool bar or menu)
    // or its menu bar gives the focus back here while the user works in a
    // solution frame: that frame stays the one the tool bar and the print
    // command follow, and this one is entered only once the user works in
    // it (FrameActivated); what was never entered is not left.
    const bool held = entryHeld_;
    // Decided on each entry: it is held back when the main window gave the focus back while
    // another frame is the active one.
    if (isIn && !wasIn) {
        QWidget* working = Main().ActiveFrame();
        entryHeld_ = Main().FocusGivenBack() && working && working != this;
    } else if (!isIn) {
        // Leaving ends the hold, but `held` above keeps the earlier value for the tests that
        // follow. Say a solution frame is active and the tool bar is clicked: the focus given back
        // here sets entryHeld_ and FormActivate is skipped. When the focus then goes to the
        // solution frame, entryHeld_ is cleared, yet `held` is still true and FormDeactivate is
        // skipped too.
        entryHeld_ = false;
    }
    if (!held && !entryHeld_) {
        // Coming back from a dialog or from another program does not enter the frame again while
        // it is still active, just as going there did not leave it.
        if (isIn && !wasIn && (InProgram(old) || !active_))
            FormActivate();
        else if (wasIn && !isIn && InProgram(now))
            FormDeactivate();
        // The page control.
        const bool wasPages = old && PageControl->isAncestorOf(old), isPages = now && PageControl->isAncestorOf(now);
        // Unlike the frame, the page control is also entered again when no widget had the focus
        // before, even if the frame stayed active.
        if (isPages && !wasPages && (InProgram(old) || !old))
            core_->PageControlEnter();
        else if (wasPages && !isPages && InProgram(now))
            core_->PageControlExit();
    }
    // The errors grid refuses the focus while it has nothing to lead to.
    if (now == gridErrores) {
        // With fewer than two rows, or without data errors, the table is disabled, which also
        // takes the focus away from it. SetErrorSplitPosition enables it again once there are
        // errors.
        const int rows = errorsModel_->rowCount();
        if (rows < 2 || !Main().model().DataErrors)
            gridErrores->setEnabled(false);
    }
}

void TMarcoDatos::FrameActivated()
{
    // Only an entry held back by FocusChanged is left to be made; a normal one has been made
    // already.
    if (!entryHeld_ || !core_)
        return;
    entryHeld_ = false;
    // Read before FormActivate, so that a focus move made during the activation does not change
    // the test below.
    QWidget* focus = QApplication::focusWidget();
    if (!active_)
        FormActivate();
    // FocusChanged skipped the page control's entry along with the frame's, so it is made up for
    // here, in the same order.
    if (focus && PageControl->isAncestorOf(focus))
        core_->PageControlEnter();
}

void TMarcoDatos::FormActivate()
{
    // Set before the core runs, so that focus moves it causes find the frame already active.
    active_ = true;
    core_->FormActivate();
}

void TMarcoDatos::FormDeactivate()
{
    active_ = false;
    core_->FormDeactivate();
    // The print command serves the other frames whatever page was shown.
    EnablePrint(true);
    // The edit menu belongs to the data tables; ShowDataPanels brings it back.
    if (auto* edit = Main().findChild<QMenu*>("MEdicion"))
        edit->menuAction()->setVisible(false);
}

void TMarcoDatos::showEvent(QShowEvent* event)
{
    // The call below is made at each show of the frame, so the core is the one to tell the first
    // from later ones.
    DataEntryFrame::showEvent(event);
    if (core_)
        core_->FirstShow();
}

void TMarcoDatos::closeEvent(QCloseEvent* event)
{
    // The core is told before the close is accepted, while the widgets still exist; its answer
    // cannot stop the close.
    if (core_)
        core_->FormClose();
    event->accept();
}

} // namespace zw
