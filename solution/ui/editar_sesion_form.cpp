/*
 * Shows one timetable cell in a modal dialog with two pages, the session with its subject lines
 * and connection grid, and the free texts of the cell. The form holds the widgets, while a
 * SessionEditing object holds the session and does the changes; after most actions
 * ShowSessionSummary copies its state back to the labels. OpenSessionEditor stores the session and
 * text to edit in the model and then runs the form, whose show event loads them. The flag loading_
 * keeps row changes during a load from being taken as the user's choice. The end of the file
 * connects the editor to the solution tools and the wizard menu entries to the main window.
 */
#include "solution/ui/editar_sesion_form.h"
#include "solution/ui/marco_soluc.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "solution/edit_commands.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/buscar_sesion_form.h"
#include "solution/ui/lookup_fields.h"
#include "solution/ui/move_check.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The colour number holds red in its low byte, then green, then blue, the reverse of the usual RGB
// notation: 0xFF8000 gives red 0, green 128 and blue 255.
QColor FromWindowsColour(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}


struct LineColumn {
    const char* field;
    // Null for a title that SetupEditorGrids puts together from several translated words.
    const char* key;
    const char* title;
    int width;
};
// The order here is the order of the columns in the table. The field names are compared as text in
// EditorLinesModel::data and SetupEditorGrids, so a renamed field has to be changed there too.
const LineColumn kLineColumns[] = {
    {"ASIG", "SAsig", "Asig.", 12},       {"GRUP", "SGrupo", "Grupo", 12},      {"PROF", "SProf", "Prof.", 12},
    {"AULA0", "SAula", "Aula", 12},       {"EDIFICIO", "SEdif", "Edif", 3},     {"NALUM", "SNalum", "Nº~Alum", 4},
    {"NHORAS", "SNHor", "Nº~Hor", 4},     {"SESI", "SSesiones", "Sesiones", 11}, {"TIPO", "STipo", "Tipo", 4},
    {"NCON", "SConex", "Conex", 5},       {"SESICON", nullptr, nullptr, 11},     {"NCONFLEX", nullptr, nullptr, 6},
    {"NIVELCON", nullptr, nullptr, 6},
};

} // namespace

// The subject lines of the editor: the subject column in the subject's
// colours, the connection columns in their connection's.
class EditorLinesModel : public DbfTableModel {
public:
    EditorLinesModel(dbf::Cursor& cursor, Model& m) : DbfTableModel(cursor), m_(m) {}

    // Answers the two colour roles itself and leaves the others to the base class. An empty result
    // means no colour of its own, and the view then draws the cell in its default colours.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
            return DbfTableModel::data(index, role);
        const DbfColumn* column = ColumnAt(index.column());
        if (!column)
            return {};
        // The colour is found from the text that the cell displays, without its surrounding
        // blanks; a blank cell gets no colour.
        const std::string text = ToAnsi(DbfTableModel::data(index, Qt::DisplayRole).toString());
        std::string trimmed = text;
        TrimRight(TrimLeft(trimmed));
        if (trimmed.empty())
            return {};
        if (column->field == "ASIG") {
            // The name has to be turned into an index first, and a name that is not found, or an
            // index outside the list, leaves the cell uncoloured.
            const int32_t s = FindSubjectName(m_, trimmed, -1);
            if (s < 0 || s > kSeveral || static_cast<size_t>(s) >= m_.SubjectNames.size())
                return {};
            const SubjectName& n = m_.SubjectNames[static_cast<size_t>(s)];
            return FromWindowsColour(role == Qt::BackgroundRole ? n.COLORFONDO : n.COLORFUENT);
        }
        if (column->field == "NCON" || column->field == "NCONFLEX") {
            // The cell's number is used directly as an index into the connections, so it is held
            // to both the fixed maximum and the actual size of the list.
            const int number = std::atoi(trimmed.c_str());
            if (number < 0 || number >= MaxConnections || static_cast<size_t>(number) >= m_.Connections.size())
                return {};
            const Connection& c = m_.Connections[static_cast<size_t>(number)];
            return FromWindowsColour(role == Qt::BackgroundRole ? c.backgroundColour : c.fontColour);
        }
        return {};
    }

private:
    Model& m_;
};

// ---- The colour grid -------------------------------------------------------------------------

// The first row: a full row for a line of its own, a thin stripe for a
// connection's pattern (in the proportions of the editor's 9 and 3).
int ConnectionGrid::CellWidth() const { return std::max(14, fontMetrics().horizontalAdvance("WW") + 6); }

// At least 14 pixels, and more when the font needs it, so the grid grows with the user's font.
int ConnectionGrid::CellHeight() const { return std::max(14, fontMetrics().height() + 4); }

// The multiplication comes before the integer division, since 3 / 9 alone would be 0. With cells
// 18 high, a row height of 3 gives 6 pixels and a height of 9 gives the full 18.
int ConnectionGrid::FirstRow() const
{
    // The pattern row of a connection stays a thin band; a plain row is a
    // row of cells.
    return std::max(3, editing_.FirstRowHeight() * CellHeight() / 9);
}

ConnectionGrid::ConnectionGrid(SessionEditing& editing, QWidget* parent) : QWidget(parent), editing_(editing)
{
    // Layouts may not stretch the grid; its size changes through Reshape.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Each cell has a one-pixel line before it, and the last one a line after it. Three columns 20
// wide need 3 * 21 + 1 = 64 pixels. Three rows with a first row of 6 and cells of 18 need 6 + 2 *
// 19 + 2 = 46, which is where y ends in paintEvent.
QSize ConnectionGrid::sizeHint() const
{
    const int columns = editing_.GridColumns(), rows = editing_.GridRows();
    return {columns * (CellWidth() + 1) + 1, FirstRow() + (rows - 1) * (CellHeight() + 1) + 2};
}

// Needed when the number of rows or columns changes, because update() alone repaints at the old
// size.
void ConnectionGrid::Reshape()
{
    setFixedSize(sizeHint());
    update();
}

void ConnectionGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The black ground shows between the cells and so draws the grid lines; no line is painted
    // separately.
    p.fillRect(rect(), Qt::black);
    const int columns = editing_.GridColumns(), rows = editing_.GridRows();
    int y = 1;
    for (int r = 0; r < rows; ++r) {
        const int h = r == 0 ? FirstRow() : CellHeight();
        for (int c = 0; c < columns; ++c) {
            const ConnectionPaint cell = editing_.PaintCell(c, r);
            const int x = 1 + c * (CellWidth() + 1);
            // A widened cell also covers the line to its right, so that it joins the next cell
            // without a visible border.
            p.fillRect(QRect(x, y, CellWidth() + (cell.widen ? 1 : 0), h), FromWindowsColour(cell.colour));
        }
        y += h + 1;
    }
}

// ---- The editor --------------------------------------------------------------------------------

QLabel* TFormEditarSesion1::Caption(const char* name, const char* text, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

QPushButton* TFormEditarSesion1::Button(const char* name, const char* text, QWidget* parent)
{
    return NamedButton(parent, name, text);
}

// Both pages are built before the captions are marked and the titles set, since those steps work
// on the finished widgets and on lines_. No session is read yet: that waits until the dialog is
// shown.
TFormEditarSesion1::TFormEditarSesion1(SolutionEditor& editor, DataMod& dm, const EditorCell& cell,
                                       const IniFile* language, QWidget* owner)
    : QDialog(owner), editing_(editor, cell), dm_(dm), language_(language)
{
    setObjectName("FormEditarSesion1");
    setWindowTitle("Editar");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    TabSesion = new QWidget;
    TabSesion->setObjectName("TabSesion");
    TabTextoLibre = new QWidget;
    TabTextoLibre->setObjectName("TabTextoLibre");
    PageControl->addTab(TabSesion, QString::fromUtf8("Sesión"));
    PageControl->addTab(TabTextoLibre, "Texto libre");
    BuildSessionPage();
    BuildTextPage();
    // A report row has no cell: there is no free text to write.
    PageControl->setTabEnabled(1, cell.hasCell);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    // The session's values are shown at run time.
    MarkDesignedCaptions(*this, {labNomAsg, labProf, labProfVar, labGrup, labAula, labAulaVar, labSesion, labTipo,
                                 labses, labdh});
    // Column titles and tool tips do not depend on the session, so they can be set here already.
    // FormActivate sets them again.
    SetupEditorGrids();
}

// The order goes from user to source: the view lets go of the model, the model is destroyed, and
// then the table that it reads is closed. Closing the table first would leave a live model over a
// closed cursor.
TFormEditarSesion1::~TFormEditarSesion1()
{
    DBGridAsig->setModel(nullptr);
    lines_.reset();
    dm_.TablaAsigEditSes.Close();
}

void TFormEditarSesion1::BuildSessionPage()
{
    QWidget* page = TabSesion;
    Model& m = editing_.model();
    LAsig = Caption("LAsig", "Asig:", page);
    labNomAsg = Caption("labNomAsg", "", page);
    LProf = Caption("LProf", "Prof:", page);
    labProf = Caption("labProf", "", page);
    labProfVar = Caption("labProfVar", "", page);
    LGrupo = Caption("LGrupo", "Grupo:", page);
    labGrup = Caption("labGrup", "", page);
    LAula = Caption("LAula", "Aula:", page);
    labAula = Caption("labAula", "", page);
    labAulaVar = Caption("labAulaVar", "", page);
    LSesion = Caption("LSesion", "Sesión:", page);
    labSesion = Caption("labSesion", "", page);
    LTipo = Caption("LTipo", "Tipo:", page);
    labTipo = Caption("labTipo", "", page);
    labses = Caption("labses", "", page);
    labdh = Caption("labdh", "", page);
    LDistribucion = Caption("LDistribucion", "Distribución de las sesiones", page);
    // The width is measured after the font turns bold. Ten wide letters are reserved, so the
    // labels keep their room while they are empty.
    for (QLabel* l : {labNomAsg, labProf, labGrup, labAula}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance("WWWWWWWWWW"));
    }

    Panel1 = new QWidget(page);
    Panel1->setObjectName("Panel1");
    LReasignar = Caption("LReasignar", "Reasignar a:", Panel1);
    wwDBLookupComboDlgProfesLib = MakeLookupField(Panel1, "wwDBLookupComboDlgProfesLib");
    wwDBLookupComboDlgGruposLib = MakeLookupField(Panel1, "wwDBLookupComboDlgGruposLib");
    wwDBLookupComboDlgAulasLib = MakeLookupField(Panel1, "wwDBLookupComboDlgAulasLib");
    // The lists are filled once, from the model as it is when the form is made; loading another
    // session changes the texts of these fields but not their lists.
    FillResourceField(*wwDBLookupComboDlgProfesLib, m.Teachers);
    FillResourceField(*wwDBLookupComboDlgGruposLib, m.Groups);
    FillResourceField(*wwDBLookupComboDlgAulasLib, m.Rooms);
    auto* reassign = new QGridLayout(Panel1);
    reassign->setContentsMargins(0, 0, 0, 0);
    reassign->addWidget(LReasignar, 0, 0, 1, 2);
    reassign->addWidget(wwDBLookupComboDlgProfesLib, 1, 0);
    reassign->addWidget(wwDBLookupComboDlgGruposLib, 2, 0);
    reassign->addWidget(wwDBLookupComboDlgAulasLib, 3, 0);

    DBGridAsig = new QTableView(page);
    DBGridAsig->setObjectName("DBGridAsig");
    DBGridAsig->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridAsig->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridAsig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridAsig->verticalHeader()->setDefaultSectionSize(DBGridAsig->fontMetrics().height() + 6);
    DBGridAsig->verticalHeader()->hide();
    DBGridAsig->setMinimumHeight(120);
    // The model is attached to the table here, while LoadEditedSession opens the table and
    // restricts it to the lines of the session.
    lines_ = std::make_unique<EditorLinesModel>(dm_.TablaAsigEditSes, m);
    lines_->SetReadOnly(true);
    std::vector<DbfColumn> columns;
    // The titles are left empty and come from SetupEditorGrids, which finds each column by its
    // field name.
    for (const LineColumn& c : kLineColumns)
        columns.push_back({c.field, {}, true, c.width, true});
    lines_->SetColumns(columns);
    DBGridAsig->setModel(lines_.get());
    // setModel gives the view a new selection model, so this connection has to follow it; one made
    // earlier would not see the row changes.
    connect(DBGridAsig->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The current index is invalid when the view has no current row, and then there is
                // no line to choose.
                if (current.isValid())
                    DataSourceAsigEditSesDataChange(current.row());
            });

    DGConex = new ConnectionGrid(editing_, page);
    DGConex->setObjectName("DGConex");

    BOtraSesion = Button("BOtraSesion", "&Otra\nSesión", page);
    BLimpiar = Button("BLimpiar", "&Limpiar\nSesión", page);
    BBuscaSesion = Button("BBuscaSesion", "&Buscar\nSesión", page);
    BCerrar = Button("BCerrar", "&Cerrar", page);
    BDisgregar = Button("BDisgregar", "&Disgregar\nSesiónes", page);
    BAyuda = Button("BAyuda", "&Ayuda", page);
    // Help stays disabled until OpenSessionEditor has supplied OnHelp.
    BAyuda->setEnabled(false);
    connect(BOtraSesion, &QPushButton::clicked, this, &TFormEditarSesion1::BOtraSesionClick);
    connect(BLimpiar, &QPushButton::clicked, this, &TFormEditarSesion1::BLimpiarClick);
    // The search button is served by BOtraAsigClick, not by a handler of its own name.
    connect(BBuscaSesion, &QPushButton::clicked, this, &TFormEditarSesion1::BOtraAsigClick);
    connect(BCerrar, &QPushButton::clicked, this, &TFormEditarSesion1::BCerrarClick);
    connect(BDisgregar, &QPushButton::clicked, this, &TFormEditarSesion1::BDisgregarClick);
    // OnHelp is assigned after the constructor has run, so it is tested at the click and not here.
    connect(BAyuda, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp();
    });

    auto* names = new QGridLayout;
    // The third label is the mark beside a value; teacher and room have one, and the other rows
    // pass null.
    const std::tuple<QLabel*, QLabel*, QLabel*> rows[] = {
        {LAsig, labNomAsg, nullptr}, {LProf, labProf, labProfVar}, {LGrupo, labGrup, nullptr},
        {LAula, labAula, labAulaVar}, {LSesion, labSesion, nullptr}, {LTipo, labTipo, nullptr},
    };
    int r = 0;
    for (const auto& [caption, value, mark] : rows) {
        names->addWidget(caption, r, 0);
        names->addWidget(value, r, 1);
        if (mark)
            names->addWidget(mark, r, 2);
        ++r;
    }
    // Column 3 holds no widget. It takes the spare width, so that the values stay next to their
    // captions.
    names->setColumnStretch(3, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(names, 1);
    top->addWidget(Panel1, 0, Qt::AlignTop);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BOtraSesion, BLimpiar, BBuscaSesion, BDisgregar, BCerrar, BAyuda})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(labses);
    left->addWidget(labdh);
    left->addWidget(LDistribucion);
    left->addWidget(DGConex, 0, Qt::AlignLeft);
    left->addWidget(DBGridAsig, 1);
    auto* body = new QHBoxLayout(page);
    body->addLayout(left, 1);
    body->addLayout(buttons);
}

void TFormEditarSesion1::BuildTextPage()
{
    QWidget* page = TabTextoLibre;
    Model& m = editing_.model();
    // Pointers to the members let the loop below create the numbered labels and store them under
    // their own names.
    QLabel** numbers[5] = {&Label10, &Label11, &Label12, &Label13, &Label14};
    const char* numberNames[5] = {"Label10", "Label11", "Label12", "Label13", "Label14"};
    auto* lines = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        *numbers[i] = Caption(numberNames[i], std::to_string(i + 1).c_str(), page);
        const std::string name = "wwDBLookupComboDlgTexto" + std::to_string(i + 1);
        QComboBox* box = MakeLookupField(page, name.c_str());
        // The fifth line takes at most 24 characters, the four before it 25.
        box->lineEdit()->setMaxLength(i == 4 ? 24 : 25);
        box->setMinimumContentsLength(25);
        wwDBLookupComboDlgTexto[i] = box;
        // The index is captured by value, since the loop variable is gone when the signal arrives.
        // The signal comes when Return is pressed or the field loses the focus.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { wwDBLookupComboDlgTextoExit(i); });
        lines->addWidget(*numbers[i], i, 0);
        lines->addWidget(box, i, 1);
    }
    LPonerestos = Caption("LPonerestos", "Poner estos textos en:", page);
    LProfesor = Caption("LProfesor", "Profesor:", page);
    LGrupo2 = Caption("LGrupo2", "Grupo:", page);
    LAula2 = Caption("LAula2", "Aula:", page);
    wwDBLookupComboDlgProfesTexto = MakeLookupField(page, "wwDBLookupComboDlgProfesTexto");
    wwDBLookupComboDlgGruposTexto = MakeLookupField(page, "wwDBLookupComboDlgGruposTexto");
    wwDBLookupComboDlgAulasTexto = MakeLookupField(page, "wwDBLookupComboDlgAulasTexto");
    FillResourceField(*wwDBLookupComboDlgProfesTexto, m.Teachers);
    FillResourceField(*wwDBLookupComboDlgGruposTexto, m.Groups);
    FillResourceField(*wwDBLookupComboDlgAulasTexto, m.Rooms);
    auto* owners = new QGridLayout;
    owners->addWidget(LPonerestos, 0, 0, 1, 2);
    owners->addWidget(LProfesor, 1, 0);
    owners->addWidget(wwDBLookupComboDlgProfesTexto, 1, 1);
    owners->addWidget(LGrupo2, 2, 0);
    owners->addWidget(wwDBLookupComboDlgGruposTexto, 2, 1);
    owners->addWidget(LAula2, 3, 0);
    owners->addWidget(wwDBLookupComboDlgAulasTexto, 3, 1);
    owners->setRowStretch(4, 1);
    owners->setColumnStretch(1, 1);
    lines->setColumnStretch(1, 1);

    BOKTextos = Button("BOKTextos", "&OK", page);
    BCancelarTextos = Button("BCancelarTextos", "&Cancelar", page);
    connect(BOKTextos, &QPushButton::clicked, this, &TFormEditarSesion1::BOKTextosClick);
    // Cancel goes straight to reject, so nothing on this page reaches WriteCellTexts.
    connect(BCancelarTextos, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOKTextos);
    buttons->addWidget(BCancelarTextos);

    auto* body = new QHBoxLayout;
    body->addLayout(lines);
    body->addSpacing(16);
    body->addLayout(owners);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(body);
    layout->addStretch();
    layout->addLayout(buttons);
}

// Loading hangs on the show event because OpenSessionEditor stores the session and cell text in
// the model after making the form. In the constructor those values would still be the previous
// ones.
void TFormEditarSesion1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFormEditarSesion1::FormActivate()
{
    LoadEditedSession();
    SetupEditorGrids();
}

// Sets the translated column titles and the tool tips of the look-up fields. It reads lines_ and
// the fields of both pages, so both have to exist.
void TFormEditarSesion1::SetupEditorGrids()
{
    Model& m = editing_.model();
    Host& h = *m.host;
    auto tr = [&h](const char* key, const char* text) { return h.Translate(key, text); };
    for (const LineColumn& c : kLineColumns) {
        std::string title;
        // Titles without a key are joined from translated words: with the default texts, NIVELCON
        // becomes "Nivel~ConFlex". The last branch is reached by NIVELCON alone, as the other
        // keyless fields are named before it.
        if (c.key)
            title = tr(c.key, c.title);
        else if (std::string_view(c.field) == "SESICON")
            title = tr("SSesiones", "Sesiones") + "~" + tr("SConexion", "Conexión");
        else if (std::string_view(c.field) == "NCONFLEX")
            title = tr("SConex", "Conex") + "~" + tr("SFlex", "Flex");
        else
            title = tr("SNivel", "Nivel") + "~" + tr("SCon", "Con") + tr("SFlex", "Flex");
        // Without flexible connections these two columns have no title; LoadEditedSession also
        // hides them.
        if (!m.ConexFlex && (std::string_view(c.field) == "NCONFLEX" || std::string_view(c.field) == "NIVELCON"))
            title.clear();
        lines_->SetColumnTitle(c.field, FromAnsi(title));
    }
    const QString groups = FromAnsi(tr("SListaGrup", "Lista de grupos"));
    const QString teachers = FromAnsi(tr("SListaProf", "Lista de profesores"));
    const QString rooms = FromAnsi(tr("SListaAulas", "Lista de aulas"));
    wwDBLookupComboDlgGruposLib->setToolTip(groups);
    wwDBLookupComboDlgGruposTexto->setToolTip(groups);
    wwDBLookupComboDlgProfesLib->setToolTip(teachers);
    wwDBLookupComboDlgProfesTexto->setToolTip(teachers);
    wwDBLookupComboDlgAulasLib->setToolTip(rooms);
    wwDBLookupComboDlgAulasTexto->setToolTip(rooms);
    for (QComboBox* box : wwDBLookupComboDlgTexto)
        box->setToolTip(FromAnsi(tr("STexto", "Texto")));
}

// Brings the whole dialog in line with the session that editing_ finds. It runs when the dialog is
// shown and again after a successful search, so it also has to undo what an earlier state left
// hidden.
void TFormEditarSesion1::LoadEditedSession()
{
    Model& m = editing_.model();
    // Restricting the table and selecting a row below can raise row changes. While the flag is
    // set, DataSourceAsigEditSesDataChange ignores them, so the load does not choose a line on the
    // user's behalf.
    loading_ = true;
    // Both tables have to be open before the text lists are filled and the lines restricted.
    dm_.TablaTextosCelda.Open();
    dm_.TablaAsigEditSes.Open();
    for (QComboBox* box : wwDBLookupComboDlgTexto)
        FillTextField(*box, dm_.TablaTextosCelda);
    if (!m.ConexFlex) {
        lines_->SetColumnVisible("NCONFLEX", false);
        lines_->SetColumnVisible("NIVELCON", false);
    }
    const bool session = editing_.Load();
    const bool textPage = editing_.Cell().hasCell;
    // The texts are loaded even when there is a session, so the second page is ready if the user
    // turns to it. A negative index in both places means there is no text to fetch.
    if (textPage && (m.EditedCellText >= 0 || m.StoredCellText >= 0))
        LoadCellTexts();
    // An empty cell goes to the text page when it can hold a text. Session -1 is passed in place
    // of a real one when the lines are restricted.
    if (!session) {
        RestrictEditorLines(dm_.TablaAsigEditSes, m, -1);
        ShowSessionSummary();
        if (textPage) {
            PageControl->setCurrentWidget(TabTextoLibre);
            LoadCellTexts();
            wwDBLookupComboDlgTexto[0]->setFocus();
        }
        return;   // stays loading: a row change shows nothing until a session is loaded
    }
    ShowSessionSummary();
    PageControl->setCurrentWidget(TabSesion);
    // BLimpiarClick hides both, so a session found afterwards has to show them again.
    DBGridAsig->setVisible(true);
    DGConex->setVisible(true);
    // The connection belonging to the session's lines is stored before Reshape, which takes its
    // measurements through editing_.
    editing_.ShownConnection = RestrictEditorLines(dm_.TablaAsigEditSes, m, editing_.EditorSession);
    DGConex->Reshape();
    // This moves the table's cursor to the session's line, and CurrentRow then tells the view
    // which row that is. The order matters, as the row is read from the cursor.
    FindSessionLine(dm_.TablaAsigEditSes, editing_.Names());
    const int row = lines_->CurrentRow();
    // With no row, or a cursor past the end, the view keeps its selection as it is.
    if (row >= 0 && !dm_.TablaAsigEditSes.Eof())
        DBGridAsig->selectionModel()->setCurrentIndex(lines_->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                               | QItemSelectionModel::Rows);
    DBGridAsig->resizeColumnsToContents();
    DGConex->update();
    // Cleared after the selection is set; from here on a row change counts as the user's choice.
    loading_ = false;
}

// Overwrites the labels and the three reassignment fields with the state of editing_. Anything
// typed in those fields is lost, so handlers that need it collect Reassignment() before they call
// this.
void TFormEditarSesion1::ShowSessionSummary()
{
    const EditorSummary s = editing_.ShowSessionSummary();
    labNomAsg->setText(FromAnsi(s.subject));
    labProf->setText(FromAnsi(s.teacher));
    labGrup->setText(FromAnsi(s.group));
    labAula->setText(FromAnsi(s.room));
    SetFieldText(*wwDBLookupComboDlgProfesLib, s.reTeacher);
    SetFieldText(*wwDBLookupComboDlgGruposLib, s.reGroup);
    SetFieldText(*wwDBLookupComboDlgAulasLib, s.reRoom);
    // The three fields are enabled or disabled together.
    for (QComboBox* box : {wwDBLookupComboDlgProfesLib, wwDBLookupComboDlgGruposLib, wwDBLookupComboDlgAulasLib})
        box->setEnabled(s.reassignEnabled);
    labSesion->setText(FromAnsi(s.duration));
    labTipo->setText(FromAnsi(s.type));
    labdh->setText(FromAnsi(s.position));
    labses->setText(FromAnsi(s.lengthLine));
    labProfVar->setText(FromAnsi(s.teacherMark));
    labAulaVar->setText(FromAnsi(s.roomMark));
    BDisgregar->setEnabled(s.splitEnabled);
}

// Collects the typed reassignments together with the names shown in the labels. The labels are
// thus input as well as display: changing how ShowSessionSummary words them changes what editing_
// receives.
ReassignmentFields TFormEditarSesion1::Reassignment() const
{
    ReassignmentFields f;
    f.teacher = FieldText(*wwDBLookupComboDlgProfesLib);
    f.group = FieldText(*wwDBLookupComboDlgGruposLib);
    f.room = FieldText(*wwDBLookupComboDlgAulasLib);
    f.teacherLabel = ToAnsi(labProf->text());
    f.groupLabel = ToAnsi(labGrup->text());
    f.roomLabel = ToAnsi(labAula->text());
    f.typeLabel = ToAnsi(labTipo->text());
    return f;
}

void TFormEditarSesion1::DataSourceAsigEditSesDataChange(int row)
{
    if (loading_)
        return;
    dbf::Cursor& t = dm_.TablaAsigEditSes;
    // The cursor has to stand on the chosen row before the fields are read, since the texts below
    // come from the cursor's current record. If the row cannot be reached, the session stays as it
    // was.
    if (!lines_->SetCurrentRow(row))
        return;
    // A field that the table does not have reads as an empty text.
    auto text = [&t](const char* field) {
        dbf::Field f = t.FieldByName(field);
        return f ? f.AsString() : std::string();
    };
    editing_.LineChosen(text("ASIG"), text("PROF"), text("GRUP"), text("AULA0"), text("SESI"), text("TIPO"));
    ShowSessionSummary();
}

// The typed reassignment is collected before the move to the next session, because the summary
// then replaces the contents of the fields.
void TFormEditarSesion1::BOtraSesionClick()
{
    editing_.NextIdentical(Reassignment());
    ShowSessionSummary();
}

// The lines and the grid belong to the session just cleared, so they are hidden until
// LoadEditedSession brings in another one.
void TFormEditarSesion1::BLimpiarClick()
{
    editing_.Clear();
    ShowSessionSummary();
    DBGridAsig->setVisible(false);
    DGConex->setVisible(false);
}

// The pending reassignment is passed on before the dialog ends. Ending with reject makes no
// difference to OpenSessionEditor, which does not look at the result of exec.
void TFormEditarSesion1::BCerrarClick()
{
    editing_.Close(Reassignment());
    reject();
}

void TFormEditarSesion1::BDisgregarClick()
{
    // A split repaints the grid at its present size; when nothing was split there is nothing new
    // to draw.
    if (editing_.Split())
        DGConex->update();
}

void TFormEditarSesion1::BOtraAsigClick()
{
    SessionSearchFields typed;
    // A cancelled search leaves the edited session and the typed fields untouched.
    if (!RunSessionSearch(editing_.model(), language_, this, typed))
        return;
    // The current reassignment goes along with the search, as loading the session found replaces
    // those fields. The form is loaded before OnSessionFound runs, so the callback finds the
    // dialog already up to date.
    if (editing_.Search(typed.subject, typed.teacher, typed.group, typed.room, typed.duration, Reassignment())) {
        LoadEditedSession();
        if (OnSessionFound)
            OnSessionFound(editing_.EditorSession);
    }
}

CellTextPage TFormEditarSesion1::TextPage() const
{
    CellTextPage page;
    for (int i = 0; i < 5; ++i)
        page.lines[static_cast<size_t>(i)] = FieldText(*wwDBLookupComboDlgTexto[i]);
    page.teacher = FieldText(*wwDBLookupComboDlgProfesTexto);
    page.group = FieldText(*wwDBLookupComboDlgGruposTexto);
    page.room = FieldText(*wwDBLookupComboDlgAulasTexto);
    return page;
}

// Puts the stored texts and their owners into the fields. When editing_ has none to give, the
// fields keep what they hold.
void TFormEditarSesion1::LoadCellTexts()
{
    CellTextPage page;
    if (!editing_.LoadCellTexts(page))
        return;
    for (int i = 0; i < 5; ++i)
        SetFieldText(*wwDBLookupComboDlgTexto[i], page.lines[static_cast<size_t>(i)]);
    SetFieldText(*wwDBLookupComboDlgProfesTexto, page.teacher);
    SetFieldText(*wwDBLookupComboDlgGruposTexto, page.group);
    SetFieldText(*wwDBLookupComboDlgAulasTexto, page.room);
}

// Writes the page and closes the dialog unless an owner is unknown. Without a cell there is no
// place to write to, and the click does nothing.
void TFormEditarSesion1::BOKTextosClick()
{
    if (!editing_.Cell().hasCell)
        return;
    const CellTextWrite r = editing_.WriteCellTexts(TextPage());
    // An owner that names no resource keeps the page open with what was
    // typed, so that it can be put right.
    if (r == CellTextWrite::UnknownOwner)
        return;
    accept();
}

// Offers a newly typed text in the lists of all five lines. The lists are refilled when
// AddLineText reports that it added the text, so one already known costs no refill.
void TFormEditarSesion1::wwDBLookupComboDlgTextoExit(int line)
{
    if (line < 0 || line >= 5)
        return;
    if (AddLineText(dm_.TablaTextosCelda, FieldText(*wwDBLookupComboDlgTexto[line]))) {
        for (QComboBox* box : wwDBLookupComboDlgTexto)
            FillTextField(*box, dm_.TablaTextosCelda);
    }
    SetupEditorGrids();
}

// Runs the editor modally and frees it on return. The callbacks hold the main window by reference,
// which is valid because they are called while this function is still waiting in exec.
void OpenSessionEditor(TMainForm& main, SolutionEditor& editor, int32_t session, int32_t cellText,
                       const EditorCell& cell, QWidget* owner)
{
    Model& m = editor.model();
    const IniFile* language = main.program.app.LanguageFile.File();
    auto form = std::make_unique<TFormEditarSesion1>(editor, main.program.dm, cell, language, owner);
    form->OnHelp = [&main] { main.OpenHelp(); };
    // Enabled here because OnHelp has just been set; the form creates the button disabled.
    form->BAyuda->setEnabled(true);
    // The session found comes into view in the active frame's timetable.
    form->OnSessionFound = [&main](int32_t s) {
        // The frame is looked up when a session is found, not when the editor opens. The cast
        // gives null if there is no frame or it is of another class, and then nothing is shown.
        if (auto* frame = qobject_cast<TMarcoSoluc*>(main.MarcoSoluc.data()))
            frame->ShowSessionTimetable(s);
    };
    if (language)
        TranslateForm(*form, *language);
    // Both have to be stored before exec, since showing the dialog starts the load that uses them.
    m.StoredSession = session;
    m.StoredCellText = cellText;
    form->exec();
}

namespace {

// The editor behind the edit commands, a child of the main window's
// solution tools (it goes with them).
class SessionEditorWindow : public QObject, public SessionEditorLauncher {
public:
    SessionEditorWindow(TMainForm& main, SolutionTools& tools) : QObject(&tools), main_(main), tools_(tools)
    {
        // InstallSessionEditor looks for this name to tell whether the editor is already
        // installed, so the two texts have to agree.
        setObjectName("SessionEditorWindow");
    }
    void ShowSessionEditor(const SessionEditorRequest& r) override
    {
        // The dialog opens over the active solution frame, or over the main window when there is
        // none.
        QWidget* owner = main_.MarcoSoluc ? static_cast<QWidget*>(main_.MarcoSoluc.data()) : &main_;
        OpenSessionEditor(main_, tools_.Editor(), r.session, r.cellText,
                          {r.table, r.index, r.day, r.halfSlot, r.hasCell}, owner);
    }

private:
    TMainForm& main_;
    SolutionTools& tools_;
};

} // namespace

// Can be called repeatedly: once the tools have a launcher as a direct child, later calls change
// nothing.
void InstallSessionEditor(TMainForm& main)
{
    SolutionTools& tools = SolutionToolsOf(main);
    if (tools.findChild<QObject*>("SessionEditorWindow", Qt::FindDirectChildrenOnly))
        return;
    // The launcher names the tools as its parent and is deleted by them, so the pointer needs no
    // other owner.
    tools.SetSessionEditor(new SessionEditorWindow(main, tools));
    // The edit command is enabled after the launcher is in place, so it cannot be used before
    // there is an editor to open.
    main.Commands().Enable("SpeedButtonEditarClick");
}

// Connects the wizard entries of the given menus to one handler of the main window. Each call adds
// new connections, so passing the same menu twice would run the handler twice per click.
void ConnectWizardEntries(TMainForm& main, std::initializer_list<QMenu*> menus)
{
    for (QMenu* menu : menus) {
        // A null menu counts as an empty one. The entries of the menu itself are searched, not
        // those of its submenus.
        for (QAction* a : menu ? menu->actions() : QList<QAction*>()) {
            // Entries are recognised by object name, which does not change with the language as
            // the caption does. The action goes to the handler, which can then tell the entries
            // apart.
            const QString name = a->objectName();
            if (name == "MAsistentePonerGenerar" || name == "MAsistenteMoverGenerar"
                || name == "MAsistenteMoverGenerar2")
                QObject::connect(a, &QAction::triggered, &main, [&main, a] { main.MAsistenteGenerarClick(a); });
        }
    }
}

} // namespace zw
