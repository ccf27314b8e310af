/*
 * Builds and runs one timetable window: three single-resource views, three overviews, eleven
 * report lists and a comment page, all in nested tab widgets. A view kind drives the timetable
 * side: 1, 2 and 3 are the teacher, group and room views, and 4, 5 and 6 the overviews of the same
 * resources. Moving a resource list notifies ResourceListChanged, which sets ResourceTableShown
 * and ResourceIndex, and ShowCurrentView hands these to the grid on show. On the report side a
 * page change settles ReportName, FillShownReport refills the shared report table, and the current
 * row's POSICION field leads back to a session. Edit commands take either the selected cell or
 * that row's session, and the flags activating_, switching_, following_, picking_ and
 * loadingComments_ stop these paths from feeding back into themselves.
 */
#include "solution/ui/marco_soluc.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdint>
#include <cstring>

#include "generation/advanced.h"
#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "model/regenerate.h"
#include "model/cell_layout.h"
#include "platform/codepage.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "solution/edit_commands.h"
#include "solution/frame_state.h"
#include "solution/report_tables.h"
#include "solution/session_flags.h"
#include "solution/stats.h"
#include "solution/ui/buscar_sesion_form.h"
#include "solution/ui/editar_sesion_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/move_check.h"
#include "solution/ui/permutar_form.h"
#include "solution/ui/resource_navigator.h"
#include "solution/ui/timetable_view.h"

namespace zw {

namespace {

QString Text1252(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

// The order matters: ColumnsOf pairs these fifteen names by position with its two width tables, so
// a name added, dropped or moved here needs the same change in both.
const std::vector<std::string>& SessionListFields()
{
    static const std::vector<std::string> fields = {"NUM",  "ASIG",   "ASIGL", "PROF", "PROFR",   "GRUP",     "GRUPR",  "AULA",
                                                     "AULAR", "SESION", "TIPO",  "CON",  "CONFLEX", "NIVELCON", "DIAHORA"};
    return fields;
}

// Picks the columns by report key. The three reports about teachers and rooms have their own
// lists, and any other key gets the common session fields. Widths are in characters, and
// FitColumns turns them into pixels.
std::vector<DbfColumn> ColumnsOf(const std::string& key)
{
    std::vector<DbfColumn> cols;
    auto add = [&](const std::string& f, int w) { cols.push_back(DbfColumn{f, QString::fromStdString(f), true, w, true}); };
    static constexpr char kDayLetters[] = "LMXJVSD";
    // Adds one column for each of 7 days and 20 periods, 140 in all, named by day letter and
    // period from L1 to D20. The set is fixed here, and SetupReportGridColumns later hides the
    // cells beyond the model's days and periods.
    auto addDays = [&] {
        for (int d = 0; d < 7; ++d) {
            for (int p = 1; p <= 20; ++p) {
                const std::string f = std::string(1, kDayLetters[d]) + std::to_string(p);
                cols.push_back(DbfColumn{f, QString("%1~%2").arg(kDayLetters[d]).arg(p), true, 2, true});
            }
        }
    };
    if (key == "infoprof") {
        for (auto [f, w] : std::initializer_list<std::pair<const char*, int>>{
                 {"NUM", 5}, {"PROF", 14}, {"NOMPROF", 50}, {"PUESTAS", 8}, {"SINPONER", 9}, {"HUECOS", 8},
                 {"PERMANEN", 13}, {"HDISPEXT", 10}, {"MAXMIN", 14}})
            add(f, w);
    } else if (key == "profdisp") {
        add("NUM", 4), add("PROF", 14), add("NOMPROF", 50), addDays();
    } else if (key == "aulasdisp") {
        add("NUM", 4), add("AULA", 14), add("NOMAULA", 30), addDays();
    } else {
        static const int kWidths[] = {5, 12, 10, 12, 12, 12, 12, 12, 12, 6, 6, 7, 7, 7, 15};
        static const int kColocadas[] = {6, 10, 10, 12, 12, 12, 12, 12, 12, 6, 4, 5, 8, 9, 15};
        // The colocadas list has its own widths, and sincolocar differs from the common ones only
        // at position 9, SESION, which gets 5 characters instead of 6.
        for (size_t i = 0; i < SessionListFields().size(); ++i)
            add(SessionListFields()[i], key == "colocadas" ? kColocadas[i] : key == "sincolocar" && i == 9 ? 5 : kWidths[i]);
    }
    return cols;
}

// A column is as wide as its field, and never narrower than a line of its
// title.
void FitColumns(QTableView& view, const ReportTableModel& model)
{
    const int charWidth = view.fontMetrics().averageCharWidth();
    const QFontMetrics title(view.horizontalHeader()->font());
    for (int c = 0; c < model.columnCount(); ++c) {
        // A field counts as at least 3 characters wide. With an average character of 7 pixels, a
        // 2-character day column gives 3 * 7 + 8 = 29 pixels.
        int width = std::max(3, model.ColumnWidth(c)) * charWidth + 8;
        // A title may have several lines, and the widest one decides. A line of 40 pixels asks for
        // 52 and so overrides the 29 of a narrow field.
        for (const QString& line : model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split('\n'))
            width = std::max(width, title.horizontalAdvance(line) + 12);
        view.setColumnWidth(c, width);
    }
}

// Defined by exclusion: a key outside these three counts as a session list, so a new report
// without sessions has to be added here.
bool IsSessionList(const std::string& key) { return key != "infoprof" && key != "profdisp" && key != "aulasdisp"; }

// The position in this array is the index BuildReportTab receives, and it also selects the grid
// name below and the slot in ReportGrids. The three must stay in step.
constexpr const char* kReportKeys[11] = {"sincolocar", "colocadas", "fijas",    "marcadas", "libres",   "noprohib",
                                         "nopref",     "noalter",   "infoprof", "profdisp", "aulasdisp"};
constexpr const char* kReportGridNames[11] = {"DBGridSinColocar", "DBGridColocadas", "DBGridFijas",    "DBGridMarcadas",
                                              "DBGridReasig",     "DBGridNoProhib",  "DBGridNoPref",   "DBGridNoAlter",
                                              "DBGridInfoProf",   "DBGridProfDisp",  "DBGridAulasDisp"};

} // namespace

// ---- ReportTableModel ---------------------------------------------------------------------

ReportTableModel::ReportTableModel(dbf::Cursor& cursor, std::string reportName, QObject* parent)
    : DbfTableModel(cursor, parent), reportName_(std::move(reportName))
{
    // The rows are produced by the report fill, so the grid only shows them and takes no edits.
    SetReadOnly(true);
}

// Only the title colour is decided here, red for the column the report is sorted by. It is asked
// for again on each repaint, which is why TitleButtonClick just has to announce a header change.
QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole) {
        const DbfColumn* c = ColumnAt(section);
        if (!c)
            return {};
        return QColor(ReportTitleSorted(reportName_, c->field) ? Qt::red : Qt::black);
    }
    return DbfTableModel::headerData(section, orientation, role);
}

// ---- The views' events ------------------------------------------------------------------------

class TMarcoSoluc::ViewEvents : public TimetableViewEvents {
public:
    // Keeps a plain reference to the frame, which owns this object through events_. The grids
    // receive it by reference, so it must exist before the first AddGrid call.
    explicit ViewEvents(TMarcoSoluc& frame) : f_(frame) {}
    void RefreshStats() override { f_.RefreshStatsPanel(); }
    void ShowCellInfo(const ResourceTable&, int32_t, int, int, int32_t session, int32_t text) override
    {
        f_.ShowSessionInfoPanel(session, text);
    }
    void ComputeStatistics() override
    {
        TMainForm& main = f_.Main();
        ComputeSolutionStatistics(main.model(), main.program.run);
    }
    void StartGeneration(const std::string& mode) override
    {
        // The generation window is reached through an optional callback. While none is set, the
        // request is dropped without a message.
        if (f_.Tools().openGeneration)
            f_.Tools().openGeneration(mode);
    }
    void EditSelectedCell() override { f_.MEditarClick(); }

private:
    TMarcoSoluc& f_;
};

// ---- Construction ---------------------------------------------------------------------------

TMarcoSoluc::TMarcoSoluc(TMainForm& main, QWidget* parent)
    : SolutionFrame(main, parent), TablaProf(main.program.dm.Engine()), TablaGrup(main.program.dm.Engine()),
      TablaAula(main.program.dm.Engine())
{
    setMinimumSize(320, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    layout->addWidget(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(panel);
    PageControl->setObjectName("PageControl");
    panelLayout->addWidget(PageControl);

    // These three steps come before the tabs: AddGrid dereferences events_, and the labels and
    // navigators built later work on the opened lists. The listeners that OpenTables adds can
    // already fire at this point, so ShowResourceLabel tolerates labels that are still null.
    events_ = std::make_unique<ViewEvents>(*this);
    BuildMenus();
    OpenTables();

    TabProfe = BuildSingleTab(1, "TabProfe", "DrawGridProf");
    TabGrupo = BuildSingleTab(2, "TabGrupo", "DrawGridGrup");
    TabAula = BuildSingleTab(3, "TabAula", "DrawGridAula");
    TabProfes = BuildOverviewTab(4, "TabProfes", "DrawGridProfes");
    TabGrupos = BuildOverviewTab(5, "TabGrupos", "DrawGridGrupos");
    TabAulas = BuildOverviewTab(6, "TabAulas", "DrawGridAulas");
    PageControl->addTab(TabProfe, "Prof.");
    PageControl->addTab(TabGrupo, "Grupo");
    PageControl->addTab(TabAula, "Aula");
    PageControl->addTab(TabProfes, "Profes.");
    PageControl->addTab(TabGrupos, "Grupos");
    PageControl->addTab(TabAulas, "Aulas");

    TabSinColocar = BuildReportTab(PageControl, "TabSinColocar", "Sin colocar", 0);
    TabColocadas = BuildReportTab(PageControl, "TabColocadas", "Colocadas", 1);
    TabOtros = new QWidget;
    TabOtros->setObjectName("TabOtros");
    auto* otrosLayout = new QVBoxLayout(TabOtros);
    otrosLayout->setContentsMargins(0, 0, 0, 0);
    PageControlOtros = new QTabWidget(TabOtros);
    PageControlOtros->setObjectName("PageControlOtros");
    PageControlOtros->setDocumentMode(true);
    otrosLayout->addWidget(PageControlOtros);
    PageControl->addTab(TabOtros, QString::fromUtf8("Otros informes"));
    TabFijas = BuildReportTab(PageControlOtros, "TabFijas", "Fijas", 2);
    TabMarcadas = BuildReportTab(PageControlOtros, "TabMarcadas", "Marcadas", 3);
    TabLibres = BuildReportTab(PageControlOtros, "TabLibres", "Reasignadas", 4);
    TabNoProhib = BuildReportTab(PageControlOtros, "TabNoProhib", "No cumplen prohib.", 5);
    TabNoPrefer = BuildReportTab(PageControlOtros, "TabNoPrefer", "No cumplen prefer.", 6);
    TabNoAlter = BuildReportTab(PageControlOtros, "TabNoAlter", "No cumplen alter.", 7);
    TabInfHorProf = BuildReportTab(PageControlOtros, "TabInfHorProf", "Info. prof", 8);
    TabProfDisp = BuildReportTab(PageControlOtros, "TabProfDisp", "Prof. disp", 9);
    TabAulasDisp = BuildReportTab(PageControlOtros, "TabAulasDisp", "Aulas disp.", 10);

    BuildCommentTab();
    PageControl->addTab(TabComent, "Comentarios");

    AttachShortcuts();

    // The creation steps: the single views laid out with the first layout of
    // their kind, first teacher view, nothing selected.
    for (int kind : {2, 3, 1}) {
        // A kind without any layout is left without a view. The index is kind - 1, since DrawGrids
        // is ordered by kind.
        if (CellLayout* layout = LayoutAt(main.program.settings.CellLayouts, kind, 0))
            DrawGrids[static_cast<size_t>(kind - 1)]->SetView(kind, layout, 0);
    }
    // The page signals are connected further down, so this choice does not run PageControlChange.
    // The matching ViewKind, CurrentLayout and CurrentGrid are therefore set by hand here.
    PageControl->setCurrentWidget(TabProfe);
    ViewKind = 1;
    CurrentLayout = LayoutAt(main.program.settings.CellLayouts, 1, 0);
    // ViewKind and CurrentLayout have to be set by now, because the move is reported to
    // ResourceListChanged, which uses them to draw the teacher view.
    if (TablaProf.Active())
        TablaProf.First();
    CurrentGrid = DrawGrids[0];
    Tools().Moves().ClearPermutation();
    // -1 stands for no session in all three, so nothing counts as stored, edited or current when a
    // frame opens. The editor's own selection is cleared to match.
    main.model().StoredSession = main.model().EditedSession = main.model().CurrentSession = -1;
    Editor().SelectSession(-1);
    GridSelection& selection = Tools().Selection();
    selection.SelectedFrame = selection.SelectedSlot = selection.SelectedDay = 0;
    SetupReportGridColumns();
    // The time-frame boxes are of use only when the model works with bands. PageControlChange
    // repeats this test and also ties the boxes to their own page.
    const bool bands = main.model().UsarBandas != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{LVerMarcosProfe, CBVerMarco0Prof, CBVerMarco1Prof, LVerMarcosAula,
                                                      CBVerMarco0Aula, CBVerMarco1Aula})
        w->setVisible(bands);

    // The signal arrives when the new page is already current, so commentsShown_ is what tells
    // that the comment page has just been left. Storing must come first: PageControlChange can
    // switch ResourceTableShown to another kind, and StoreComments files the texts under that
    // table.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        // Leaving the comments stores them; showing them loads them.
        if (commentsShown_ && PageControl->currentWidget() != TabComent)
            TabComentExit();
        // During FrameActivated the page work is done by that method itself, so running it here as
        // well would do it twice.
        if (!activating_)
            PageControlChange();
        if (PageControl->currentWidget() == TabComent && !commentsShown_)
            TabComentShow();
        // Comes last because PageControlChange sets the ReportName that decides which report is
        // filled.
        FillShownReport();
    });
    connect(PageControlOtros, &QTabWidget::currentChanged, this, [this] {
        TMainForm& m = Main();
        // The floating panels belong to the page being left. Filling the new report then shows the
        // session panel again if its current row has a session.
        for (QPointer<QWidget>* w : {&m.FormDistriConex, &m.FormColorNomAsg, &m.FormInfoSesion, &m.FormPref}) {
            if (*w)
                (*w)->hide();
        }
        PageControlOtrosEnter();
        FillShownReport();
        m.UpdatePrintCommand();
    });
    // The captions the language file translates; the top panels show the
    // resource on show.
    MarkDesignedCaptions(*this, {LabelProf, LabelNombreProf, LabelGrup, LabelNombreGrup, LabelAula, LabelNombreAula});
}

// The views are child widgets, which the base class destroys only after this class's members are
// gone. They must let go of their models here, and the models of their cursors, before either
// disappears.
TMarcoSoluc::~TMarcoSoluc()
{
    // The grids' models go before the cursors they watch.
    for (ReportGrid& g : ReportGrids) {
        if (g.view)
            g.view->setModel(nullptr);
        g.model.reset();
    }
    TablaProf.Close();
    TablaGrup.Close();
    TablaAula.Close();
}

// The tools hang on the main form, not on the frame, so the selection and the permutation kept in
// them are common to its open timetable windows.
SolutionTools& TMarcoSoluc::Tools() { return SolutionToolsOf(Main()); }
SolutionEditor& TMarcoSoluc::Editor() { return Tools().Editor(); }

// Gives the frame cursors of its own over the same tables and indexes as the data module. Each
// window can then stand on a different teacher, group or room without moving the cursors of the
// data frame.
void TMarcoSoluc::OpenTables()
{
    DataMod& dm = Main().program.dm;
    int kind = 1;
    for (auto [own, shared] : {std::pair{&TablaProf, &dm.TablaProf}, std::pair{&TablaGrup, &dm.TablaGrup},
                               std::pair{&TablaAula, &dm.TablaAula}}) {
        own->SetDatabaseName(shared->DatabaseName());
        own->SetTableName(shared->TableName());
        own->SetIndexName(shared->IndexName());
        // Opened before the listener is added, so that opening the table does not yet call
        // ResourceListChanged.
        own->Open();
        // The lambda needs the number of this round, so it captures a constant copy: 1 for
        // teachers, 2 for groups, 3 for rooms.
        const int k = kind++;
        own->AddListener([this, k](const dbf::Notification&) { ResourceListChanged(k); });
    }
}

// Maps an overview to the same list as its single view, so kinds 2 and 5 share TablaGrup. Any
// number that is not 1, 2, 4 or 5 gives the rooms, so callers check the range first.
dbf::Cursor& TMarcoSoluc::TableOfKind(int kind)
{
    return kind == 1 || kind == 4 ? TablaProf : kind == 2 || kind == 5 ? TablaGrup : TablaAula;
}

// Builds the page for kinds 1 to 3 and stores its widgets in the members of that kind. The page
// has no parent at first; the addTab call in the constructor hands it to the tab widget, which
// then owns it.
QWidget* TMarcoSoluc::BuildSingleTab(int kind, const char* tab, const char* grid)
{
    auto* page = new QWidget;
    page->setObjectName(tab);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    // The top panel: the resource's abbreviation and name in bold blue, the
    // navigator with its search, and the time-frame choice.
    auto* top = new QHBoxLayout;
    static const char* const kNames[3][3] = {{"LabelProf", "LabelNombreProf", "wwDBNavigatorProf"},
                                             {"LabelGrup", "LabelNombreGrup", "wwDBNavigatorGrup"},
                                             {"LabelAula", "LabelNombreAula", "wwDBNavigatorAula"}};
    const auto k = static_cast<size_t>(kind - 1);
    QFont bold("Arial");
    bold.setBold(true);
    // One point above the window font but at least 10: a font of 8 gives 10 and one of 11 gives
    // 12. A font sized in pixels reports -1 and also ends at 10.
    bold.setPointSize(std::max(10, font().pointSize() + 1));
    auto* abbrev = new QLabel(page);
    abbrev->setObjectName(kNames[k][0]);
    auto* name = new QLabel(page);
    name->setObjectName(kNames[k][1]);
    for (QLabel* l : {abbrev, name}) {
        l->setFont(bold);
        l->setStyleSheet("color: blue;");
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* navigator = new ResourceNavigator(kNames[k][2], [this, kind](NavigatorStep step) {
        NavigateResource(kind, step);
    }, page);
    top->addWidget(abbrev);
    top->addSpacing(12);
    top->addWidget(name, 1);
    top->addWidget(navigator);
    (kind == 1 ? LabelProf : kind == 2 ? LabelGrup : LabelAula) = abbrev;
    (kind == 1 ? LabelNombreProf : kind == 2 ? LabelNombreGrup : LabelNombreAula) = name;
    (kind == 1 ? wwDBNavigatorProf : kind == 2 ? wwDBNavigatorGrup : wwDBNavigatorAula) = navigator;
    // Groups have no time-frame choice. Their page leaves these controls out, and ShowCurrentView
    // passes on only the teacher and room boxes.
    if (kind != 2) {
        auto* label = new QLabel("Ver Marcos:", page);
        label->setObjectName(kind == 1 ? "LVerMarcosProfe" : "LVerMarcosAula");
        auto* cb0 = new QCheckBox("0", page);
        cb0->setObjectName(kind == 1 ? "CBVerMarco0Prof" : "CBVerMarco0Aula");
        auto* cb1 = new QCheckBox("1", page);
        cb1->setObjectName(kind == 1 ? "CBVerMarco1Prof" : "CBVerMarco1Aula");
        cb0->setChecked(true);
        cb1->setChecked(true);
        // Uses clicked and not toggled, so only the user's action redraws the view; setting a box
        // from code has no such effect.
        for (QCheckBox* cb : {cb0, cb1})
            connect(cb, &QCheckBox::clicked, this, [this] {
                ShowCurrentView();
                RefreshStatsPanel();
            });
        top->addSpacing(12);
        top->addWidget(label);
        top->addWidget(cb0);
        top->addWidget(cb1);
        (kind == 1 ? LVerMarcosProfe : LVerMarcosAula) = label;
        (kind == 1 ? CBVerMarco0Prof : CBVerMarco0Aula) = cb0;
        (kind == 1 ? CBVerMarco1Prof : CBVerMarco1Aula) = cb1;
    }
    v->addLayout(top);
    AddGrid(page, kind, grid);
    return page;
}

QWidget* TMarcoSoluc::BuildOverviewTab(int kind, const char* tab, const char* grid)
{
    auto* page = new QWidget;
    page->setObjectName(tab);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    AddGrid(page, kind, grid);
    return page;
}

// Creates the grid of one view and files it under kind - 1, where CurrentTimetable looks it up.
// The page must already have a QVBoxLayout, because the cast below is not checked.
void TMarcoSoluc::AddGrid(QWidget* page, int kind, const char* grid)
{
    auto* g = new TimetableGrid(Editor(), Tools().Selection(), *events_, page);
    g->setObjectName(grid);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
        // The items are enabled or disabled just before the menu opens, from the state of the
        // model at that moment.
        PopupMenuSolPopup();
        PopupMenuSol->popup(g->mapToGlobal(p));
    });
    connect(g, &TimetableGrid::selectionChanged, this, [this, g] { GridSelectionChanged(g); });
    static_cast<QVBoxLayout*>(page->layout())->addWidget(g, 1);
    DrawGrids[static_cast<size_t>(kind - 1)] = g;
}

// Builds one list page from the parallel arrays at the given index, 0 to 10, and adds it to the
// outer or inner tab widget. The model reads the data module's report table, so every frame shows
// the same rows for the same report.
QWidget* TMarcoSoluc::BuildReportTab(QTabWidget* pages, const char* tab, const char* caption, int index)
{
    auto* page = new QWidget;
    page->setObjectName(tab);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    ReportGrid& rg = ReportGrids[static_cast<size_t>(index)];
    rg.key = kReportKeys[index];
    const std::string key = rg.key;
    dbf::Cursor* table = ReportTableOf(Main().program.dm, key);
    rg.model = std::make_unique<ReportTableModel>(*table, key);
    rg.model->SetColumns(ColumnsOf(key));
    rg.view = new QTableView(page);
    rg.view->setObjectName(kReportGridNames[index]);
    // The model must be set before the selection signals are connected below, since setModel gives
    // the view a new selection model and a connection to the former one would go silent.
    rg.view->setModel(rg.model.get());
    rg.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    rg.view->setSelectionMode(QAbstractItemView::SingleSelection);
    rg.view->setWordWrap(true);
    rg.view->setAlternatingRowColors(true);
    rg.view->setStyleSheet("QTableView { background-color: #FEFEEB; alternate-background-color: #FEF2C5; }"
                           "QHeaderView::section { background-color: #FFEFCE; }");
    rg.view->verticalHeader()->hide();
    rg.view->horizontalHeader()->setSectionsClickable(true);
    FitColumns(*rg.view, *rg.model);
    // The header reports a column number, which the model turns into the field name to sort by.
    // The lambda keeps the index rather than a reference and looks the grid up when the click
    // comes.
    connect(rg.view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, index](int section) {
        ReportGrid& g = ReportGrids[static_cast<size_t>(index)];
        if (const DbfColumn* c = g.model->ColumnAt(section))
            TitleButtonClick(g.key, c->field);
    });
    // The teacher report has no row commands, so it gets neither a menu here nor keys in
    // AttachShortcuts.
    if (key != "infoprof") {
        rg.view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(rg.view, &QWidget::customContextMenuRequested, this, [this, index, key](const QPoint& p) {
            QMenu* menu = key == "sincolocar" ? PopupMenuSinColocar : PopupMenuOtrosInformes;
            key == "sincolocar" ? PopupMenuSinColocarPopup() : PopupMenuOtrosInformesPopup();
            // For a scrolling view the requested position is relative to the viewport. Mapping it
            // from the view itself would shift the menu by the height of the header.
            menu->popup(ReportGrids[static_cast<size_t>(index)].view->viewport()->mapToGlobal(p));
        });
    }
    // Only these lists have rows that stand for a session. A click moves the selection, the
    // selection moves the table's cursor through SetCurrentRow, and the row change then shows the
    // session in the info panel.
    if (IsSessionList(key)) {
        rg.view->installEventFilter(this);
        connect(rg.view, &QTableView::doubleClicked, this, [this] { MEditar2Click(); });
        connect(rg.model.get(), &DbfTableModel::currentRowChanged, this, [this] {
            // A fill moves the cursor as it writes rows. Those changes are ignored, and
            // FillShownReport shows the final row once at the end.
            if (!ReportFilling())
                ShowReportRowSession();
        });
        connect(rg.view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, index](const QModelIndex& now) {
                    ReportGrids[static_cast<size_t>(index)].model->SetCurrentRow(now.row());
                });
    }
    v->addWidget(rg.view);
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

void TMarcoSoluc::BuildCommentTab()
{
    TabComent = new QWidget;
    TabComent->setObjectName("TabComent");
    auto* v = new QVBoxLayout(TabComent);
    LComentSoluc = new QLabel(QString::fromUtf8("Comentarios privados a toda la solución"), TabComent);
    LComentSoluc->setObjectName("LComentSoluc");
    MemoComent = new QPlainTextEdit(TabComent);
    MemoComent->setObjectName("MemoComent");
    MemoComent->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoComent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoComent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LComentHor = new QLabel(QString::fromUtf8("Comentarios individuales a un horario (pueden aparecer al imprimir)"),
                            TabComent);
    LComentHor->setObjectName("LComentHor");
    MemoComentIndiv = new QPlainTextEdit(TabComent);
    MemoComentIndiv->setObjectName("MemoComentIndiv");
    LAplicar = new QLabel("Aplicar a:", TabComent);
    LAplicar->setObjectName("LAplicar");
    EdAplicar = new QLineEdit(TabComent);
    EdAplicar->setObjectName("EdAplicar");
    EdAplicar->setMaxLength(10);
    // Room for fourteen wide letters, although only ten characters can be typed.
    EdAplicar->setMaximumWidth(EdAplicar->fontMetrics().horizontalAdvance(QString(14, 'W')));
    LComentSoluc->setBuddy(MemoComent);
    LComentHor->setBuddy(MemoComentIndiv);
    LAplicar->setBuddy(EdAplicar);
    v->addWidget(LComentSoluc);
    v->addWidget(MemoComent, 3);
    v->addWidget(LComentHor);
    v->addWidget(MemoComentIndiv, 1);
    auto* apply = new QHBoxLayout;
    apply->addWidget(LAplicar);
    apply->addWidget(EdAplicar);
    apply->addStretch();
    v->addLayout(apply);
    // What is typed is stored at once, so that a save finds it; the note
    // goes to other resources only once "Aplicar a:" is finished.
    connect(MemoComent, &QPlainTextEdit::textChanged, this, [this] {
        // Texts set from code also raise textChanged. Without this test, loading the first box
        // would store the comments while the other boxes still hold their former contents.
        if (loadingComments_)
            return;
        // Trimmed before it is stored, so the text on screen and the stored one stay the same
        // length.
        LimitMemo(MemoComent, kSolutionCommentLimit);
        StoreComments();
    });
    connect(MemoComentIndiv, &QPlainTextEdit::textChanged, this, [this] {
        if (loadingComments_)
            return;
        LimitMemo(MemoComentIndiv, kResourceNoteLimit);
        StoreComments();
    });
    // Fires on Enter or when the field loses focus, which may happen while the page is being left.
    // StoreComments does nothing once commentsShown_ is off.
    connect(EdAplicar, &QLineEdit::editingFinished, this, [this] { StoreComments(); });
}

// Cuts a memo down to a limit counted in stored bytes, not in characters on screen. Characters go
// one at a time from just before the cursor, and from the end of the text once the cursor is at
// the start.
void TMarcoSoluc::LimitMemo(QPlainTextEdit* memo, size_t limit)
{
    // What does not fit is taken off before the cursor: the text just typed
    // or pasted.
    auto stored = [](const QString& t) { return StoredFromMemo(Utf8ToCp1252(t.toStdString()), SIZE_MAX).size(); };
    // SIZE_MAX asks for the conversion without a cut, so the full stored length can be compared
    // with the limit.
    QString text = memo->toPlainText();
    if (stored(text) <= limit)
        return;
    QTextCursor cursor = memo->textCursor();
    int at = cursor.position();
    while (stored(text) > limit && !text.isEmpty()) {
        // With a limit of 6 and the cursor after XY in abcXYdef, the first round removes Y at
        // position 4 and the second removes X at 3. That leaves abcdef with the cursor at 3, so
        // the text after the insertion survives.
        const int cut = at > 0 ? at - 1 : text.size() - 1;
        text.remove(cut, 1);
        at = std::max(0, cut);
    }
    // Keeps the flag's former value instead of clearing it at the end, so a call made during a
    // load would not end that load early.
    const bool loading = loadingComments_;
    loadingComments_ = true;
    memo->setPlainText(text);
    cursor = memo->textCursor();
    // setPlainText puts the cursor at the start, so it goes back to where the cut ended, held
    // within the shortened text.
    cursor.setPosition(std::min(at, static_cast<int>(text.size())));
    memo->setTextCursor(cursor);
    loadingComments_ = loading;
}

// Loads the solution's comment and the note of the resource last shown in a timetable, falling
// back on the teachers while no table has been chosen. The texts are stored in the Windows code
// page and converted to UTF-8 for the editors.
void TMarcoSoluc::TabComentShow()
{
    TMainForm& main = Main();
    auto hidePanels = [&main] {
        for (QPointer<QWidget>* w : {&main.FormDistriConex, &main.FormColorNomAsg, &main.FormInfoSesion, &main.FormPref}) {
            if (*w)
                (*w)->hide();
        }
    };
    hidePanels();
    Model& m = main.model();
    const ResourceTable& table = ResourceTableShown ? *ResourceTableShown : m.Teachers;
    const SolutionComments c = LoadSolutionComments(m, table, ResourceIndex);
    auto q = [](const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(MemoFromStored(cp1252))); };
    loadingComments_ = true;
    MemoComent->setPlainText(q(c.solution));
    MemoComentIndiv->setPlainText(q(c.note));
    EdAplicar->setText(q(c.applyTo));
    loadingComments_ = false;
    // Raised only after all three boxes are loaded, because from here on StoreComments writes what
    // they contain.
    commentsShown_ = true;
    hidePanels();
}

// Writes all three boxes together on every call, converted to the stored form and held to their
// limits. Before the page has been loaded the boxes hold nothing of this solution, hence the early
// return.
void TMarcoSoluc::StoreComments()
{
    if (!commentsShown_)
        return;
    Model& m = Main().model();
    const ResourceTable& table = ResourceTableShown ? *ResourceTableShown : m.Teachers;
    auto stored = [](const QString& t, size_t limit) { return StoredFromMemo(Utf8ToCp1252(t.toStdString()), limit); };
    StoreSolutionComments(m, table,
                          {stored(MemoComent->toPlainText(), kSolutionCommentLimit),
                           stored(MemoComentIndiv->toPlainText(), kResourceNoteLimit),
                           Utf8ToCp1252(EdAplicar->text().trimmed().toStdString())});
}

// The store must come before the flag is cleared, since StoreComments returns at once when the
// flag is off.
void TMarcoSoluc::TabComentExit()
{
    StoreComments();
    commentsShown_ = false;
}

// Builds the three context menus from tables of name, caption, key and handler. The same actions
// later serve as keyboard shortcuts of the grids, so the menus must exist before AttachShortcuts
// runs.
void TMarcoSoluc::BuildMenus()
{
    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
        void (SolutionFrame::*handler)();
        const char* handlerName;
    };
    auto build = [this](const char* name, std::initializer_list<Item> items) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        for (const Item& it : items) {
            QAction* a = menu->addAction(QString::fromUtf8(it.caption));
            a->setObjectName(it.name);
            a->setShortcut(QKeySequence(QString::fromUtf8(it.shortcut)));
            // With this context a key works only while the focus is in a widget that holds the
            // action, or in one of its children. That is what lets Ctrl+C mean something different
            // in a timetable and in a list.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            a->setProperty(kHandlerProperty, QString::fromUtf8(it.handlerName));
            // The wizard entries have no handler in the tables and are left unconnected here;
            // ConnectWizardEntries receives the finished menus for them.
            if (it.handler) {
                auto h = it.handler;
                connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
            }
            addAction(a);
        }
        return menu;
    };
    PopupMenuSol = build("PopupMenuSol", {
        {"MCopiar", "C&opiar", "Ctrl+C", &SolutionFrame::MCopiarClick, "MCopiarClick"},
        {"MQuitar", "&Cortar (Quitar)", "Ctrl+X", &SolutionFrame::MQuitarClick, "MQuitarClick"},
        {"MPoner", "&Pegar (Poner)", "Ctrl+V", &SolutionFrame::MPonerClick, "MPonerClick"},
        {"MEditar", "&Editar", "Ctrl+E", &SolutionFrame::MEditarClick, "MEditarClick"},
        {"MFijar", "&Fijar", "Ctrl+F", &SolutionFrame::MFijarClick, "MFijarClick"},
        {"MFijarTodo", "Fijar &todo", "Ctrl+T", &SolutionFrame::MFijartodoClick, "MFijartodoClick"},
        {"MFijarHorario", "Fijar &horario", "Ctrl+H", &SolutionFrame::MFijarhorarioClick, "MFijarhorarioClick"},
        {"MMarcar", "&Marcar", "Ctrl+M", &SolutionFrame::MMarcarClick, "MMarcarClick"},
        {"MMarcarTodo", "Marcar t&odo", "Ctrl+O", &SolutionFrame::MMarcartodoClick, "MMarcartodoClick"},
        {"MPermutar", "Perm&utar", "Ctrl+U", &SolutionFrame::MPermutarClick, "MPermutarClick"},
        {"MIntercambiar", "&Intercambiar", "Ctrl+I", &SolutionFrame::MIntercambiarClick, "MIntercambiarClick"},
        {"MConfigurarcelda", "Conf. &celda", "Ctrl+D", &SolutionFrame::ConfigureCellLayout, "MConfCeldaClick"},
        {"MMoverGenerar", "Mover (&Generar)", "Ctrl+G", &SolutionFrame::MMoverGenerarClick, "MMoverGenerarClick"},
        {"MAsistenteMoverGenerar2", "&Asistente (Generar)", "Ctrl+A", nullptr, "MAsistenteMoverGenerarClick"},
    });
    PopupMenuSinColocar = build("PopupMenuSinColocar", {
        {"MCopiar1", "&Copiar", "Ctrl+C", &SolutionFrame::MCopiar1Click, "MCopiar1Click"},
        {"MEditar2", "&Editar", "Ctrl+E", &SolutionFrame::MEditar2Click, "MEditar2Click"},
        {"MPonerGenerar", "&Poner (Generar)", "Ctrl+G", &SolutionFrame::MPonerGenerarClick, "MPonerGenerarClick"},
        {"MAsistentePonerGenerar", "&Asistente (Generar)", "Ctrl+A", nullptr, "MAsistentePonerGenerarClick"},
    });
    PopupMenuOtrosInformes = build("PopupMenuOtrosInformes", {
        {"MCopiar2", "&Copiar", "Ctrl+C", &SolutionFrame::MCopiar1Click, "MCopiar1Click"},
        {"MEditar1", "&Editar", "Ctrl+E", &SolutionFrame::MEditar2Click, "MEditar2Click"},
        {"MMoverGenerar1", "&Mover (Generar)", "Ctrl+G", &SolutionFrame::MMoverGenerarClick, "MMoverGenerarClick"},
        {"MAsistenteMoverGenerar", "&Asistente (Generar)", "Ctrl+A", nullptr, "MAsistenteMoverGenerarClick"},
    });
    ConnectWizardEntries(Main(), {PopupMenuSol, PopupMenuSinColocar, PopupMenuOtrosInformes});
    // The three menus share their keys: each menu's keys act in the grids
    // it belongs to (see AttachShortcuts).
    for (QMenu* menu : {PopupMenuSol, PopupMenuSinColocar, PopupMenuOtrosInformes}) {
        // If the frame kept all three sets, a key such as Ctrl+E would belong to several actions
        // at once, and Qt runs none of them when a shortcut is ambiguous.
        for (QAction* a : menu->actions())
            removeAction(a);
    }
}

// Gives each grid the actions of its own menu, which makes their keys work there. It runs after
// all tabs are built, since a grid created later would have no keys.
void TMarcoSoluc::AttachShortcuts()
{
    for (TimetableGrid* grid : DrawGrids)
        grid->addActions(PopupMenuSol->actions());
    for (ReportGrid& g : ReportGrids) {
        // The view is tested first, so a slot that was never built is skipped before its key is
        // turned into a string.
        if (!g.view || std::string(g.key) == "infoprof")
            continue;
        g.view->addActions(std::string(g.key) == "sincolocar" ? PopupMenuSinColocar->actions()
                                                               : PopupMenuOtrosInformes->actions());
    }
}

// Returns null for a key without a grid, so callers test the result before using it.
QTableView* TMarcoSoluc::ReportGridOf(const std::string& key) const
{
    for (const ReportGrid& g : ReportGrids) {
        if (g.key && key == g.key)
            return g.view;
    }
    return nullptr;
}

// ---- The view switch -----------------------------------------------------------------------

bool TMarcoSoluc::TimetableTabActive() const
{
    // Asks the page itself and not ViewKind, which keeps the last timetable kind while a report or
    // the comments are on show.
    QWidget* page = PageControl->currentWidget();
    return page == TabProfe || page == TabGrupo || page == TabAula || page == TabProfes || page == TabGrupos ||
           page == TabAulas;
}

// 0 means that no timetable is on show, whatever ViewKind still remembers.
int TMarcoSoluc::ViewCode() const { return TimetableTabActive() ? ViewKind : 0; }

// Accepts only the single kinds 1 to 3. The range test is needed because TableOfKind would answer
// any other number with one of its lists.
dbf::Cursor* TMarcoSoluc::ResourceList(int kind)
{
    return kind >= 1 && kind <= 3 ? &TableOfKind(kind) : nullptr;
}

// Brings the frame in line with the page now current. For a timetable it sets the kind, layout,
// grid and resource, then draws once; for the other pages kind stays 0 and only the panels, the
// buttons and the report key change.
void TMarcoSoluc::PageControlChange()
{
    TMainForm& main = Main();
    Model& m = main.model();
    main.RefreshDataFrame();
    main.UpdateCaption();
    QWidget* page = PageControl->currentWidget();
    const std::array<QWidget*, 6> tabs = {TabProfe, TabGrupo, TabAula, TabProfes, TabGrupos, TabAulas};
    int kind = 0;
    // The array follows the order of the kinds, so the position plus one is the kind: TabGrupos at
    // position 4 gives 5.
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == page)
            kind = static_cast<int>(i) + 1;
    }
    if (kind > 0) {
        ViewKind = kind;
        const int modelIndex = main.program.settings.CellLayoutModel[static_cast<size_t>(kind - 1)];
        CurrentLayout = LayoutAt(main.program.settings.CellLayouts, kind, modelIndex);
        CurrentGrid = DrawGrids[static_cast<size_t>(kind - 1)];
        // An overview needs its row list rebuilt from the resource list before ShowCurrentView
        // copies it. The index may come from a table of another kind, so one beyond this table's
        // count falls back to 0.
        if (kind >= 4) {
            const ResourceTable& table = kind == 4 ? m.Teachers : kind == 5 ? m.Groups : m.Rooms;
            BuildOverviewRows(TableOfKind(kind), kind == 5 ? MaxGroups : kind == 4 ? MaxTeachers : MaxRooms, kind != 5,
                              OverviewRowList());
            ResourceTableShown = &table;
            if (ResourceIndex >= table.Count)
                ResourceIndex = 0;
        }
        dbf::Cursor& list = TableOfKind(kind);
        // While this is set, ResourceListChanged picks the resource but does not draw. The refresh
        // and the explicit call would otherwise each redraw the view ahead of the single
        // ShowCurrentView below.
        switching_ = true;
        if (list.Active())
            list.Refresh();
        ResourceListChanged(kind > 3 ? kind - 3 : kind);
        switching_ = false;
        ShowCurrentView();
    }
    // Forgets the session of the former page. A single view keeps the panel with no session in it,
    // and the other pages have it hidden until a cell or row supplies one.
    ShowSessionInfoPanel(-1, -1);
    const bool comment = page == TabComent;
    ApplyToolPanel(kind > 0, comment);
    const bool bands = m.UsarBandas != 0;
    for (QWidget* w : {static_cast<QWidget*>(LVerMarcosAula), static_cast<QWidget*>(CBVerMarco0Aula),
                       static_cast<QWidget*>(CBVerMarco1Aula)})
        w->setVisible(bands && page == TabAula);
    for (QWidget* w : {static_cast<QWidget*>(LVerMarcosProfe), static_cast<QWidget*>(CBVerMarco0Prof),
                       static_cast<QWidget*>(CBVerMarco1Prof)})
        w->setVisible(bands && page == TabProfe);
    if (page == TabSinColocar)
        ReportName = "sincolocar";
    else if (page == TabColocadas)
        ReportName = "colocadas";
    else if (page == TabOtros)
        PageControlOtrosEnter();
}

// The first group of buttons acts on timetable cells and is shown only there. Edit and copy also
// work on report rows, so they disappear only with the comments. A button the main form lacks is
// skipped.
void TMarcoSoluc::ApplyToolPanel(bool timetable, bool comment)
{
    CommandRegistry& c = Main().Commands();
    for (const char* name : {"SpeedButtonQuitar", "SpeedButtonPoner", "SpeedButtonFijar", "SpeedButtonfijartodo",
                             "SpeedButtonFijarhorario", "SpeedButtonMarcar", "SpeedButtonMarcartodo",
                             "SpeedButtonPermutar", "SpeedButtonIntercambiar", "SpeedButtonConfCelda",
                             "SpeedButtonCopiaClip"}) {
        if (QAbstractButton* b = c.Button(name))
            b->setVisible(timetable);
    }
    for (const char* name : {"SpeedButtonEditar", "SpeedButtonCopiar"}) {
        if (QAbstractButton* b = c.Button(name))
            b->setVisible(!comment);
    }
    Main().UpdatePrintCommand();
}

// Prepares the move from the data frame to this one. It returns false and puts the focus back on
// the data grids while the model has data errors, so no timetable is shown from faulty data.
bool TMarcoSoluc::PageControlEnter()
{
    TMainForm& main = Main();
    if (main.model().DataErrors) {
        if (main.MarcoDatos)
            main.MarcoDatos->FocusFirstGrid();
        return false;
    }
    DataMod& dm = main.program.dm;
    // Pending edits in the data frame's cursors are written out first, because this frame reads
    // the same resource tables through cursors of its own.
    for (dbf::Cursor* t : {&dm.TablaProf, &dm.TablaGrup, &dm.TablaAula, &dm.TablaAsig}) {
        if (t->Active())
            t->FlushBuffers();
    }
    // The overviews list the resources in the order the data frame uses.
    for (auto [own, shared] : {std::pair{&TablaProf, &dm.TablaProf}, std::pair{&TablaGrup, &dm.TablaGrup},
                               std::pair{&TablaAula, &dm.TablaAula}}) {
        if (own->Active() && own->IndexName() != shared->IndexName())
            own->SetIndex(shared->IndexName());
    }
    main.FrameActivated(this);
    return true;
}

// Sets ReportName to the key of the inner page. A page that is not in the table leaves the name
// unchanged.
void TMarcoSoluc::PageControlOtrosEnter()
{
    QWidget* page = PageControlOtros->currentWidget();
    const std::pair<QWidget*, const char*> keys[] = {
        {TabLibres, "libres"},     {TabFijas, "fijas"},       {TabMarcadas, "marcadas"}, {TabNoPrefer, "nopref"},
        {TabNoProhib, "noprohib"}, {TabNoAlter, "noalter"},   {TabProfDisp, "profdisp"}, {TabInfHorProf, "infoprof"},
        {TabAulasDisp, "aulasdisp"}};
    for (auto [tab, key] : keys) {
        if (tab == page)
            ReportName = key;
    }
}

// Follows a move in one of the three resource lists: it steps off the pseudo-row, finds the
// resource by its abbreviation, redraws if that kind is on show, and updates the label and the
// statistics. Navigation, search and overview picks all arrive here through the cursor's
// notification.
void TMarcoSoluc::ResourceListChanged(int kind)
{
    // Moving off the pseudo-row notifies again: one pass is enough.
    if (kind < 1 || kind > 3 || following_)
        return;
    following_ = true;
    // Clears the flag on every way out, including the early return for a closed table. A flag left
    // set would make the frame ignore all later moves.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{following_};
    dbf::Cursor& table = TableOfKind(kind);
    Model& m = Main().model();
    if (!table.Active())
        return;
    // Group lists are not checked for a pseudo-row. stepBack_ tells which way to leave it, so that
    // going backwards does not bounce forward again.
    if (kind != 2)
        SkipPseudoRow(table, stepBack_);
    std::string abrev = table.FieldByName("ABREV").AsString();
    // Table fields may be padded with blanks, and the model is searched by the bare abbreviation:
    // "ABC  " becomes "ABC".
    while (!abrev.empty() && abrev.back() == ' ')
        abrev.pop_back();
    const ResourceTable& resources = kind == 1 ? m.Teachers : kind == 2 ? m.Groups : m.Rooms;
    // Only the list of the kind on show moves the shown resource; an
    // overview that picked the row itself keeps its view as it is.
    if ((ViewKind == kind || ViewKind == kind + 3) && !picking_) {
        ResourceTableShown = &resources;
        ResourceIndex = ResourceIndexOfAbbrev(resources, abrev);
        if (ResourceIndex >= resources.Count)
            ResourceIndex = 0;
        // PageControlChange draws by itself when it has finished switching.
        if (!switching_)
            ShowCurrentView();
    }
    ShowResourceLabel(kind);
    RefreshStatsPanel();
}

void TMarcoSoluc::ShowResourceLabel(int kind)
{
    dbf::Cursor& table = TableOfKind(kind);
    QLabel* abbrev = kind == 1 ? LabelProf : kind == 2 ? LabelGrup : LabelAula;
    QLabel* name = kind == 1 ? LabelNombreProf : kind == 2 ? LabelNombreGrup : LabelNombreAula;
    // The list listeners exist before the pages are built, so a notification can come before there
    // is a label to fill.
    if (!abbrev || !name)
        return;
    if (!table.Active() || table.IsEmpty()) {
        abbrev->clear();
        name->clear();
        return;
    }
    auto field = [&](const char* f) {
        const dbf::Field x = table.FieldByName(f);
        return x ? Text1252(x.AsString()).trimmed() : QString();
    };
    abbrev->setText(field("ABREV"));
    if (kind == 2) {
        // A group has no single name, so it is put together from four fields with the empty ones
        // left out. Values 1, empty, 2 and A give 1, 2 and A with two spaces between them.
        QStringList parts;
        for (const char* f : {"TURNO", "NIVEL", "CURSO", "GRUPO"}) {
            const QString t = field(f);
            if (!t.isEmpty())
                parts << t;
        }
        name->setText(parts.join("  "));
    } else {
        name->setText(field("NOMBRE"));
    }
}

// Carries out a button of the navigator above a single view. It only moves the list's cursor; the
// label, the view and the statistics follow through ResourceListChanged.
void TMarcoSoluc::NavigateResource(int kind, NavigatorStep step)
{
    if (kind < 1 || kind > 3)
        return;
    dbf::Cursor& table = TableOfKind(kind);
    if (!table.Active())
        return;
    if (step == NavigatorStep::Search) {
        static const char* const kDialogs[3] = {"wwSearchDialogProf", "wwSearchDialogGrup", "wwSearchDialogAula"};
        static const std::pair<const char*, const char*> kCaptions[3] = {
            {"SBuscarProf", "Buscar profesor"}, {"SBuscarGrup", "Buscar grupo"}, {"SBuscarAula", "Buscar aula"}};
        // Groups are searched by the four parts that make up their name, the other two kinds by
        // abbreviation and name.
        const std::vector<std::string> fields = kind == 2
            ? std::vector<std::string>{"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"}
            : std::vector<std::string>{"ABREV", "NOMBRE"};
        TMainForm& main = Main();
        const auto k = static_cast<size_t>(kind - 1);
        ResourceSearchDialog dialog(main.program.dm.Engine(), table, kDialogs[k],
                                    Text1252(MessageText(main.host(), kCaptions[k].first, kCaptions[k].second)), fields, this);
        if (const IniFile* language = main.program.app.LanguageFile.File())
            TranslateForm(dialog, *language);
        // Cancelling leaves the list where it was.
        if (dialog.exec() == QDialog::Accepted)
            MoveListToId(table, dialog.PickedId());
        return;
    }
    // Prior and Last must leave a pseudo-row backwards: after Last there may be nothing further
    // on, and after Prior a forward step would return to the row just left. The flag holds only
    // for this one move.
    stepBack_ = step == NavigatorStep::Prior || step == NavigatorStep::Last;
    switch (step) {
    case NavigatorStep::First: table.First(); break;
    case NavigatorStep::Prior: table.Prior(); break;
    case NavigatorStep::Next: table.Next(); break;
    case NavigatorStep::Last: table.Last(); break;
    case NavigatorStep::Search: break;
    }
    stepBack_ = false;
}

// Shows a given resource of kinds 1 to 3 by moving its list, which brings a single view along by
// notification. An index outside the table or on an empty slot is ignored.
void TMarcoSoluc::ShowResource(int kind, int32_t index)
{
    if (kind < 1 || kind > 3)
        return;
    const Model& m = Main().model();
    const ResourceTable& resources = kind == 1 ? m.Teachers : kind == 2 ? m.Groups : m.Rooms;
    if (index < 0 || index >= resources.Count || !resources.At(index))
        return;
    MoveListToId(TableOfKind(kind), index);
    // An overview of the kind shows the row (the list may have stood on it
    // already).
    if (ViewKind == kind + 3 && TimetableTabActive()) {
        ResourceTableShown = &resources;
        ResourceIndex = index;
        if (TimetableGrid* grid = CurrentTimetable()) {
            grid->State().ResourceIndex = index;
            grid->ShowResourceRow(index);
        }
    }
}

// Goes to the teacher, group or room of a session, whichever kind the current view shows; in the
// group overview, kind 5 becomes 2. A session that has no resource of that kind leaves the view as
// it is.
void TMarcoSoluc::ShowSessionTimetable(int32_t s)
{
    const Model& m = Main().model();
    if (!TimetableTabActive() || !IsSessionIndex(m, s))
        return;
    const Session& x = m.Sessions[static_cast<size_t>(s)];
    const int kind = ViewKind > 3 ? ViewKind - 3 : ViewKind;
    const int32_t r = kind == 1 ? EffectiveTeacher(m, x) : kind == 2 ? EffectiveGroup(m, x) : EffectiveRoom(m, x);
    if (r >= 0)
        ShowResource(kind, r);
}

void TMarcoSoluc::TimetableChanged()
{
    // The painter reads the timetable as it paints; the permutation marks
    // and the overview rows are taken again.
    if (TimetableTabActive())
        ShowCurrentView();
    // ShowCurrentView reaches only the grid on show. The other five are refreshed here so that
    // they do not keep an old picture.
    for (TimetableGrid* grid : DrawGrids) {
        if (grid)
            grid->Refresh();
    }
}

// ---- Report grids -----------------------------------------------------------------------------

void TMarcoSoluc::SetupReportGridColumns()
{
    // Runs at construction, after each fill and after a change of language, because the titles and
    // the hidden columns depend on the language and on the model's settings.
    TMainForm& main = Main();
    Model& m = main.model();
    Host& host = main.host();
    auto tr = [&](const char* key, const char* def) { return Text1252(MessageText(host, key, def)); };
    // Joins the two parts with the same mark ColumnsOf uses between the day letter and the period.
    auto two = [&](QString a, QString b) { return a + "~" + b; };
    const std::pair<const char*, QString> captions[] = {
        {"NUM", tr("SNum", "Nº")},
        {"ASIG", tr("SAsig", "Asig.")},
        {"ASIGL", tr("SAbrevLarga", "Abrev. larga")},
        {"PROF", tr("SProf", "Prof.")},
        {"NOMPROF", tr("SNombre", "Nombre")},
        {"NOMAULA", tr("SNombre", "Nombre")},
        {"PROFR", two(tr("SProf", "Prof."), tr("SReasig", "Reasig"))},
        {"GRUP", tr("SGrup", "Grup.")},
        {"GRUPR", two(tr("SGrup", "Grup."), tr("SReasig", "Reasig"))},
        {"AULA", tr("SAula", "Aula")},
        {"AULAR", two(tr("SAula", "Aula"), tr("SReasig", "Reasig"))},
        {"SESION", tr("SSesiones", "Sesiones")},
        {"TIPO", tr("STipo", "Tipo")},
        {"CON", tr("SConexion", "Conexión")},
        {"CONFLEX", two(tr("SConex", "Conex"), tr("SFlexible", "Flexible"))},
        {"NIVELCON", two(tr("SNivel", "Nivel"), tr("SConexion", "Conexion"))},
        {"DIAHORA", tr("SDia", "Dia") + " (" + tr("SHora", "Hora") + ")"},
        {"PUESTAS", tr("SPuestas", "Puestas")},
        {"SINPONER", tr("SSinPoner", "Sin poner")},
        {"HUECOS", tr("SHuecos", "Huecos")},
        {"PERMANEN", tr("SPermanencia", "Permanencia")},
        {"HDISPEXT", tr("SHDispExt", "H.Disp.Exteriores")},
        {"MAXMIN", tr("SMinSesProf", "Cumple Max/Min.Ses.Prof")},
    };
    static constexpr char kDayLetters[] = "LMXJVSD";
    for (ReportGrid& g : ReportGrids) {
        if (!g.model)
            continue;
        const std::string key = g.key;
        // Every title is offered to every model by field name, although a given report has only
        // some of these fields.
        for (const auto& [field, caption] : captions)
            g.model->SetColumnTitle(field, caption);
        // Hidden columns follow the settings both ways, so a column comes
        // back when it applies again.
        if (IsSessionList(key)) {
            g.model->SetColumnsVisible({{"CONFLEX", m.ConexFlex != 0}, {"NIVELCON", m.ConexFlex != 0}});
        } else if (key != "infoprof") {
            std::vector<std::pair<std::string, bool>> cells;
            for (int d = 0; d < 7; ++d) {
                // With 5 days and 8 periods, L1 to L8 through V1 to V8 stay visible, which is 40
                // of the 140 cells.
                for (int p = 1; p <= 20; ++p)
                    cells.emplace_back(std::string(1, kDayLetters[d]) + std::to_string(p), d < m.Days && p <= m.Periods);
            }
            g.model->SetColumnsVisible(cells);
        }
        // Refitted last, since the widths depend on the titles just set.
        if (g.view)
            FitColumns(*g.view, *g.model);
    }
}

// Sorts a report by the clicked title. The table is shared, so the other open frames get the new
// order too and need their headers repainted; a title that cannot be sorted by ends here.
void TMarcoSoluc::TitleButtonClick(const std::string& reportName, const std::string& field)
{
    if (!SortReportByTitle(Main().program.dm, reportName, field))
        return;
    // Every frame paints the sorted title red.
    for (const QPointer<SolutionFrame>& f : Main().ListaMarcoSoluc) {
        if (auto* frame = qobject_cast<TMarcoSoluc*>(f.data())) {
            for (ReportGrid& g : frame->ReportGrids) {
                // The lower bound of 0 keeps the range valid for a model without columns.
                if (g.model)
                    emit g.model->headerDataChanged(Qt::Horizontal, 0, std::max(0, g.model->columnCount() - 1));
            }
        }
    }
}

// Switches every item except copy and the wizard entry. The grids use the same actions for their
// keys, so a disabled item also stops its shortcut until the menu is next opened.
void TMarcoSoluc::PopupMenuSolPopup()
{
    const bool on = SolutionItemsEnabled(Main().model());
    for (QAction* a : PopupMenuSol->actions()) {
        if (a->objectName() != "MCopiar" && a->objectName() != "MAsistenteMoverGenerar2")
            a->setEnabled(on);
    }
}

// Works the other way round from the timetable menu: only the two items named here are switched,
// and the rest keep their state.
void TMarcoSoluc::PopupMenuSinColocarPopup()
{
    const bool on = SolutionItemsEnabled(Main().model());
    for (QAction* a : PopupMenuSinColocar->actions()) {
        if (a->objectName() == "MEditar2" || a->objectName() == "MPonerGenerar")
            a->setEnabled(on);
    }
}

void TMarcoSoluc::PopupMenuOtrosInformesPopup()
{
    const bool on = SolutionItemsEnabled(Main().model());
    for (QAction* a : PopupMenuOtrosInformes->actions()) {
        if (a->objectName() == "MEditar1" || a->objectName() == "MMoverGenerar1")
            a->setEnabled(on);
    }
}

// Finds the table behind the page on show, or null when its rows are not sessions. That covers the
// timetables, the comments, and the teacher report and the two availability reports.
dbf::Cursor* TMarcoSoluc::ReportRowTable() const
{
    QWidget* page = PageControl->currentWidget();
    std::string key;
    if (page == TabSinColocar) {
        key = "sincolocar";
    } else if (page == TabColocadas) {
        key = "colocadas";
    } else if (page == TabOtros) {
        QWidget* inner = PageControlOtros->currentWidget();
        const std::pair<QWidget*, const char*> keys[] = {{TabFijas, "fijas"},       {TabLibres, "libres"},
                                                         {TabMarcadas, "marcadas"}, {TabNoProhib, "noprohib"},
                                                         {TabNoPrefer, "nopref"},   {TabNoAlter, "noalter"}};
        for (auto [tab, k] : keys) {
            if (tab == inner)
                key = k;
        }
    }
    return key.empty() ? nullptr : ReportTableOf(Main().program.dm, key);
}

// Turns the current report row into a session index, with -1 for no list, no row or no valid
// session. The commands that work on rows take their session from here.
int32_t TMarcoSoluc::ReportRowSession() const
{
    dbf::Cursor* table = ReportRowTable();
    if (!table || !table->Active() || table->IsEmpty())
        return -1;
    const dbf::Field f = table->FieldByName("POSICION");
    if (!f)
        return -1;
    const int64_t p = f.AsInteger();
    const Model& m = Main().model();
    // Tested while still 64 bits wide, so a large value cannot wrap into a valid index. With
    // LastSession at 119, positions 0 to 119 pass and 120 gives -1, and the vector's size is
    // checked as well.
    return p >= 0 && p <= m.LastSession && p < static_cast<int64_t>(m.Sessions.size()) ? static_cast<int32_t>(p) : -1;
}

// Refills the report on show, so its rows match the timetable each time its page is opened. Pages
// without a report leave the key empty and return early.
void TMarcoSoluc::FillShownReport()
{
    QWidget* page = PageControl->currentWidget();
    std::string key;
    if (page == TabSinColocar || page == TabColocadas) {
        key = ReportName;
    } else if (page == TabOtros) {
        // The room availability keeps its own key (the entry of the inner
        // pages leaves it as it was).
        key = PageControlOtros->currentWidget() == TabAulasDisp ? std::string(kRoomAvailabilityKey) : ReportName;
        ReportName = key;
    }
    if (key.empty())
        return;
    TMainForm& main = Main();
    Model& m = main.model();
    ReportTables reports(m, main.program.dm);
    // While the flag is set, the row listeners stay quiet as the table is rewritten. It is cleared
    // before ShowReportRowSession is called below.
    ReportFilling() = 1;
    dbf::Result result;
    if (IsSessionListKey(key))
        result = reports.FillSessionList(key);
    else if (key == kTeacherReportKey)
        result = reports.FillTeacherReport();
    else if (key == kTeacherAvailabilityKey)
        result = reports.FillTeacherAvailability();
    else if (key == kRoomAvailabilityKey)
        result = reports.FillRoomAvailability();
    ReportFilling() = 0;
    // The titles and hidden columns are set again even when the fill failed, and only then is the
    // failure reported.
    SetupReportGridColumns();
    if (!result) {
        Host& host = *m.host;
        host.ShowMessage(result.message(), CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    if (IsSessionListKey(key))
        ShowReportRowSession();
}

// Brings the info panel to the current row of the list. An empty list clears the hours label but
// leaves the rest of the panel alone.
void TMarcoSoluc::ShowReportRowSession()
{
    TMainForm& main = Main();
    // The statistics of a timetable do not apply to a report.
    if (main.FormInfoSesion) {
        if (auto* l = main.FormInfoSesion->findChild<QLabel*>("labHoras"))
            l->clear();
    }
    dbf::Cursor* table = ReportRowTable();
    if (!table || !table->Active() || table->IsEmpty())
        return;
    ShowSessionInfoPanel(ReportRowSession(), -1);
}

void TMarcoSoluc::ShowSessionInfoPanel(int32_t session, int32_t cellText)
{
    QWidget* page = PageControl->currentWidget();
    QWidget* inner = PageControlOtros->currentWidget();
    const bool single = page == TabProfe || page == TabGrupo || page == TabAula;
    // The three single views show the panel even without a session, while the other pages need
    // one. The comments, the teacher report and the teacher availability do not show it at all.
    const bool shown = page != TabComent && !(page == TabOtros && (inner == TabProfDisp || inner == TabInfHorProf)) &&
                       (session >= 0 || single);
    if (shown) {
        // The model's edited session changes only when the panel is shown, so a call from a page
        // without sessions leaves the former one in place.
        Model& m = Main().model();
        m.EditedCellText = cellText;
        m.EditedSession = session;
    }
    // The docked panel describes the session, or hides where the page has
    // none to describe.
    zw::ShowSessionInfoPanel(*this, [this] { return SelectedCell(); }, session, cellText);
}

// ---- Timetable views --------------------------------------------------------------------------

TimetableGrid* TMarcoSoluc::CurrentTimetable() const
{
    // Null on any page that is not a timetable, although ViewKind still holds the last kind. Most
    // timetable commands rely on this to do nothing there.
    if (!TimetableTabActive() || ViewKind < 1 || ViewKind > 6)
        return nullptr;
    return DrawGrids[static_cast<size_t>(ViewKind - 1)];
}

// Hands the whole state of the view to its grid: rows, frame choices, permutation marks, layout
// and resource. It does nothing on a page without a timetable or for a kind without a layout.
void TMarcoSoluc::ShowCurrentView()
{
    TimetableGrid* grid = CurrentTimetable();
    if (!grid || !CurrentLayout)
        return;
    std::vector<int32_t> rows;
    if (ViewKind >= 4) {
        const auto& overview = OverviewRowList();
        // The grid gets a copy of the rows, so rebuilding the common list later does not touch it.
        // The clamp keeps the copy within the list for any count.
        rows.assign(overview.rows.begin(), overview.rows.begin() + std::clamp(overview.count, 0, kOverviewRowLimit));
    }
    TimetableViewState& state = grid->State();
    state.TeacherFrames = {CBVerMarco0Prof->isChecked(), CBVerMarco1Prof->isChecked()};
    state.RoomFrames = {CBVerMarco0Aula->isChecked(), CBVerMarco1Aula->isChecked()};
    TakePermutationMarks(state, Tools().Moves());
    // Comes after the state is filled, so the view is set with the current boxes and marks.
    grid->SetView(ViewKind, CurrentLayout, ResourceIndex, std::move(rows));
}

void TMarcoSoluc::GridSelectionChanged(TimetableGrid* grid)
{
    // A click or a key in an overview picks the row's resource, which the
    // single view of that kind then shows.
    if (grid != CurrentTimetable() || ViewKind < 4)
        return;
    ResourceIndex = grid->State().ResourceIndex;
    // Moving the list notifies ResourceListChanged, which would otherwise look the resource up
    // again and redraw the overview that has just been clicked. With the flag set, only the label
    // and the statistics follow.
    picking_ = true;
    MoveListToId(TableOfKind(ViewKind), ResourceIndex);
    picking_ = false;
}

// Turns the common selection into a cell of this frame's view. It is empty when no timetable is on
// show or when the selection names no cell there.
std::optional<GridCell> TMarcoSoluc::SelectedCell() const
{
    TimetableGrid* grid = CurrentTimetable();
    if (!grid)
        return std::nullopt;
    const Model& m = Main().model();
    const GridSelection& selection = SolutionToolsOf(Main()).Selection();
    int day = 0, halfSlot = 0;
    int32_t resource = -1;
    if (!GetSelectedCell(m, grid->State(), selection, day, halfSlot, resource))
        return std::nullopt;
    return GridCell{&ViewResources(m, ViewKind), resource, selection.SelectedFrame, day, halfSlot};
}

// ---- Edit commands ------------------------------------------------------------------------------

void TMarcoSoluc::OnSelectedCell(void (EditCommands::*command)(const GridCell&))
{
    // The command is a pointer to a member of EditCommands, so the one-line handlers below share
    // this test. Without a selected cell they do nothing.
    if (const auto c = SelectedCell())
        (Tools().Commands().*command)(*c);
}

void TMarcoSoluc::MFijarClick() { OnSelectedCell(&EditCommands::Fix); }
void TMarcoSoluc::MFijartodoClick() { OnSelectedCell(&EditCommands::FixTimetable); }
void TMarcoSoluc::MFijarhorarioClick() { OnSelectedCell(&EditCommands::FixSolution); }
void TMarcoSoluc::MMarcarClick() { OnSelectedCell(&EditCommands::Mark); }
void TMarcoSoluc::MMarcartodoClick() { OnSelectedCell(&EditCommands::MarkTimetable); }
void TMarcoSoluc::MCopiarClick() { OnSelectedCell(&EditCommands::Copy); }
void TMarcoSoluc::MQuitarClick() { OnSelectedCell(&EditCommands::Cut); }
// This and the swap below receive the cell even when it is empty, so these two functions decide
// for themselves what to do without a selection.
void TMarcoSoluc::MPermutarClick() { FramePermutationCommand(*this, SelectedCell()); }
void TMarcoSoluc::MIntercambiarClick() { FrameSwapCommand(*this, SelectedCell()); }

void TMarcoSoluc::MEditarClick()
{
    // The grid takes no input while the modal editor is open over it.
    TimetableGrid* grid = CurrentTimetable();
    if (grid)
        grid->setEnabled(false);
    OnSelectedCell(&EditCommands::Edit);
    if (grid)
        grid->setEnabled(true);
}

void TMarcoSoluc::MEditar2Click()
{
    Tools().Commands().EditReportRow(ReportRowSession(), ResourceTableShown, ResourceIndex);
}

// Pastes into the selected cell. The slot has to be copied into the selection before SelectedCell
// reads it, or the paste would go to the half-slot of an earlier click.
void TMarcoSoluc::MPonerClick()
{
    // The half-slot of the last hit test of this view.
    if (CurrentLayout && CurrentTimetable())
        Tools().Selection().SelectedSlot = CurrentLayout->SelectedSlot;
    const auto c = SelectedCell();
    if (!c)
        return;
    TMainForm& main = Main();
    // The statistics are brought up to date before the paste and not after it.
    ComputeSolutionStatistics(main.model(), main.program.run);
    Tools().Commands().Paste(*c);
}

void TMarcoSoluc::MCopiar1Click()
{
    Tools().Commands().CopyReportRow(ReportRowSession());
    // The list is repainted at once after the copy, if the current report has a grid.
    if (QTableView* view = ReportGridOf(ReportName))
        view->viewport()->update();
}

// Works only from the list of unplaced sessions. From any other page the call is ignored.
void TMarcoSoluc::MPonerGenerarClick()
{
    if (PageControl->currentWidget() != TabSinColocar)
        return;
    Tools().Commands().PlaceByGeneration(ReportRowSession());
}

// Offers two sources, of which at most one is filled: on a report SelectedCell is empty and the
// row counts, and on a timetable the row is -1 and the cell counts.
void TMarcoSoluc::MMoverGenerarClick()
{
    QWidget* page = PageControl->currentWidget();
    const int32_t row = page == TabColocadas || page == TabOtros ? ReportRowSession() : -1;
    Tools().Commands().MoveByGeneration(row, SelectedCell());
}

// Repaints the timetable on show in each frame and then writes the statistics text for the active
// frame, which need not be the one that was called. Without an active frame this one takes its
// place.
void TMarcoSoluc::RefreshStatsPanel()
{
    TMainForm& main = Main();
    // Every open frame shows the one timetable.
    for (const QPointer<SolutionFrame>& f : main.ListaMarcoSoluc) {
        if (auto* frame = qobject_cast<TMarcoSoluc*>(f.data())) {
            if (TimetableGrid* grid = frame->CurrentTimetable())
                grid->Refresh();
        }
    }
    auto* active = qobject_cast<TMarcoSoluc*>(main.MarcoSoluc.data());
    if (!active)
        active = this;
    const Model& m = main.model();
    if (!active->TimetableTabActive() || !main.FormInfoSesion)
        return;
    const ResourceTable& table = ViewResources(m, active->ViewKind);
    // ResourceIndex has a meaning only within ResourceTableShown. If the view's kind uses another
    // table, the number would point at an unrelated resource, so no text is written.
    if (active->ResourceTableShown != &table || table.Count <= 0)
        return;
    // The statistics views are numbered from 0 and the view kinds from 1, so the teacher overview,
    // kind 4, becomes 3.
    const auto text = StatsPanelText(m, static_cast<StatsView>(active->ViewKind - 1), active->ResourceIndex);
    auto* label = main.FormInfoSesion->findChild<QLabel*>("labHoras");
    if (text && label)
        label->setText(QString::fromStdString(Cp1252ToUtf8(*text)));
}

// ---- Frame life -------------------------------------------------------------------------------

void TMarcoSoluc::FrameActivated()
{
    // Activation can be triggered again by the work done here, such as focus and panel changes.
    // The flag stops that and also keeps the tab signal from running PageControlChange a second
    // time.
    if (activating_)
        return;
    activating_ = true;
    TMainForm& main = Main();
    // Comes before any view is prepared, because making the sessions again changes what
    // PageControlChange shows.
    RegenerateIfStale();
    main.ShowPanel(main.PanelSBGuardar, true);
    main.ShowPanel(main.PanelSBSoluc, true);
    main.ShowPanel(main.PanelSBDatos, false);
    // The generation entries that act on a solution; a command that has no
    // handler yet stays disabled.
    for (const char* command : {"MAsistenteGenerarClick", "MPonerTodasClick", "MPonerNoColocadasClick",
                                "MPonerEditadaClick", "MMoverNoCondicClick", "MMoverMarcadasClick",
                                "MMoverEditadaClick", "MReorganizarSistemaClick", "MPonerActualClick"})
        main.Commands().Enable(command);
    EnableSolutionCommands();
    if (QAction* edit = main.Commands().Action("MEditar"))
        edit->setVisible(false);
    DragState = 0;
    PageControlChange();
    // Selected after PageControlChange, which may have reset the edited session by way of
    // ShowSessionInfoPanel.
    Editor().SelectSession(main.model().StoredSession);
    activating_ = false;
}

// Passes the model, the run state and the automatic reorganisation setting to the function of the
// same name in the namespace. The zw:: in the call is needed, since the plain name would mean this
// method.
void TMarcoSoluc::RegenerateIfStale()
{
    // Data edited since the sessions were made: the timetable follows them
    // before it is shown.
    TMainForm& main = Main();
    Model& m = main.model();
    // Nor while the data set is being closed (the focus falls here as the
    // data frame goes): nothing of it is shown any more.
    zw::RegenerateIfStale(m, main.program.run, main.program.settings.AutoReorganize != 0);
}

void TMarcoSoluc::EnableSolutionCommands()
{
    // The main window's solution entries whose work the frame does.
    for (const char* command :
         {"SpeedButtonCopiarClick", "SpeedButtonQuitarClick", "SpeedButtonPonerClick", "SpeedButtonFijarClick",
          "SpeedButtonfijartodoClick", "SpeedButtonFijarhorarioClick", "SpeedButtonMarcarClick",
          "SpeedButtonMarcartodoClick", "SpeedButtonPermutarClick", "SpeedButtonIntercambiarClick",
          "MMoverActualClick", "SpeedButtonConfCeldaClick", "SpeedButtonCopiaClipClick"})
        Main().Commands().Enable(command);
}

void TMarcoSoluc::FrameClosing()
{
    // Closing the window raises no tab change, so comments still on show are stored here.
    if (commentsShown_)
        TabComentExit();
    // The selected session is forgotten with the frame (the editor may
    // already be gone when the main window closes).
    if (SolutionTools* tools = Main().findChild<SolutionTools*>("SolutionTools", Qt::FindDirectChildrenOnly))
        tools->Editor().SelectSession(-1);
}

void TMarcoSoluc::ApplyScreenFont(const QFont& font)
{
    // Every report grid and its titles; the timetables draw with the cell
    // layouts' fonts.
    for (ReportGrid& g : ReportGrids) {
        if (g.view) {
            g.view->setFont(font);
            g.view->horizontalHeader()->setFont(font);
        }
    }
}

// The list titles come from the message texts rather than from the designed captions, so they have
// to be set again for the new language.
void TMarcoSoluc::TranslateTexts() { SetupReportGridColumns(); }

// Installed only on the session lists. It watches and does not consume: the event goes on to the
// base class, so the list still takes the focus as usual.
bool TMarcoSoluc::eventFilter(QObject* watched, QEvent* event)
{
    // The focus entering a session list shows its current row's session.
    if (event->type() == QEvent::FocusIn) {
        for (const ReportGrid& g : ReportGrids) {
            if (g.key && g.view == watched && IsSessionList(g.key))
                ShowReportRowSession();
        }
    }
    return SolutionFrame::eventFilter(watched, event);
}

void TMarcoSoluc::changeEvent(QEvent* event)
{
    // Applies only when the frame is a top-level window of its own, where activating it must make
    // it the current frame. Inside the main window, isWindow is false and nothing happens here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isWindow())
        Main().FrameActivated(this);
    SolutionFrame::changeEvent(event);
}

// Puts the factory for this frame into the table of windows, so the shell can open it without
// knowing the class. It also registers the session search and the prints.
void RegisterSolutionFrame()
{
    RegisterSessionSearch();
    RegisterSolutionPrints();
    Windows().solutionFrame = [](TMainForm& main) -> SolutionFrame* {
        // The tools and the session editor are set up before the frame is created, because its
        // constructor already uses the tools' editor and selection.
        SolutionToolsOf(main);
        InstallSessionEditor(main);
        return new TMarcoSoluc(main);
    };
}

} // namespace zw
