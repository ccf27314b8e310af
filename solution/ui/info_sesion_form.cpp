/*
 * Shows the state of a SessionPanel in widgets and passes the user's actions back to it. An
 * operation normally goes through Run: ReadFields copies the fields into the panel, the panel does
 * the work, and Sync writes the result to the widgets. While widgets are filled by code, syncing_
 * is set so that their signals are not taken for user input. ShowSessionInfoPanel decides whether
 * the panel belongs on the current page, makes or reuses it, hands it the session and cell, and
 * refreshes it. The panel reaches the solution frame through a small adapter that lives as a child
 * of that frame.
 */
#include "solution/ui/info_sesion_form.h"

#include <QAbstractItemView>
#include <functional>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/host.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/program.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "solution/editing_helpers.h"
#include "solution/reassignment.h"
#include "solution/solution_editor.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// Model strings are in code page 1252 and widget strings are Unicode, so text crosses between them
// through Q on the way to a widget and through B on the way back.
QString Q(std::string_view s) { return QString::fromStdString(Cp1252ToUtf8(s)); }
std::string B(const QString& s) { return Utf8ToCp1252(s.toStdString()); }

// The colour value holds red in its lowest byte, then green, then blue: 0x0000FF gives (255, 0,
// 0), pure red, and 0xFF0000 gives pure blue.
QColor Colour(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QLabel* Caption(const char* name, const char* text, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    l->setStyleSheet("color: navy; font-weight: bold;");
    return l;
}

// A sunken value is a framed, centred box in the default colour; otherwise the value is bold red
// text without a frame.
QLabel* Value(const char* name, QWidget* parent, bool sunken = false)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    if (sunken) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
    } else {
        l->setStyleSheet("color: red; font-weight: bold; font-size: 10pt;");
    }
    return l;
}

QPushButton* Button(const char* name, const char* text, const char* hint, QWidget* parent)
{
    QPushButton* b = NamedButton(parent, name, text);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// The field accepts free typing, and NoInsert keeps typed text from being added to the list. The
// size follows the minimum contents length, so long names in the list do not widen the panel.
QComboBox* Lookup(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumContentsLength(6);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// A line field: dropping its list first forgets the stored text.
class LineCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called before the list opens, so whatever it changes in the fields is already in place when
    // the user sees the list.
    std::function<void()> dropped;
    void showPopup() override
    {
        if (dropped)
            dropped();
        QComboBox::showPopup();
    }
};

// Equal text is left alone because setting it again would move the cursor to the end and drop the
// undo history of a field the user may be typing in.
void SetText(QComboBox* c, const std::string& text)
{
    const QString t = Q(text);
    if (c->currentText() != t)
        c->setEditText(t);
}

// Refills the list with the names in use and keeps what was typed. Clearing the box also clears
// its edit text, and the first added item becomes current, so the old text is put back last.
// Unused entries are skipped, so a position in the list is not an index into the table. The text
// changes emit signals, which is why the caller has syncing_ set.
void FillNames(QComboBox* c, const ResourceTable& t)
{
    const QString keep = c->currentText();
    c->clear();
    for (int32_t i = 0; i < std::min<int32_t>(t.Count, t.Limit()); ++i) {
        if (ResourceInUse(t, i))
            c->addItem(Q(TextOf(t[static_cast<size_t>(i)].ABREV)));
    }
    c->setEditText(keep);
}

} // namespace

// The pieces of the shown session's line, or its connection's rows under
// the pattern row: cells of 14 pixels with grid lines of 2.
class ConexGrid : public QWidget {
public:
    // The grid stores no cells of its own: it reads the panel's Grid and CellAt at each paint and
    // reports clicks to the form. Both are held by reference and must outlive it.
    ConexGrid(SessionPanel& panel, TFormInfoSesion& form, QWidget* parent) : QWidget(parent), panel_(panel), form_(form)
    {
        setObjectName("DGConex");
        setMinimumHeight(40);
    }
    // kLine is the thickness of the grid lines and kBand the height of the strip at the top of a
    // cell where the placed mark is drawn.
    static constexpr int kLine = 2, kBand = 3;

    // A cell holds two letters of a subject below the placed mark.
    int CellWidth() const { return std::max(14, fontMetrics().horizontalAdvance("WW") + 6); }
    int CellHeight() const { return std::max(14, fontMetrics().height() + kBand + 2); }
    int RowHeight(int row) const
    {
        // For a connection, row 0 is the pattern row, a strip 3 pixels high; for a single line,
        // row 0 holds the pieces themselves and has full height.
        return row == 0 ? (panel_.Grid.connection ? 3 : CellHeight()) : CellHeight();
    }
    // Top of a row, counting the line above it. With a connection and cells 20 high, row 0 starts
    // at 2, row 1 at 2 + 3 + 2 = 7 and row 2 at 29. Passing the number of rows gives the height of
    // the whole grid, which the painting uses.
    int RowTop(int row) const
    {
        int y = kLine;
        for (int r = 0; r < row; ++r)
            y += RowHeight(r) + kLine;
        return y;
    }
    // Finds the cell under a point and returns false outside the grid; the outputs are written in
    // either case, so they count only on true. The line after a cell belongs to that cell: with
    // cells 14 wide, x from 2 to 17 is column 0 and 18 starts column 1. The line at the left edge
    // also gives column 0, since the division rounds toward zero, while a point on the top line
    // matches no row.
    bool CellAtPoint(QPoint p, int& column, int& row) const
    {
        const ConexGridShape& g = panel_.Grid;
        column = (p.x() - kLine) / (CellWidth() + kLine);
        for (row = 0; row < g.rows; ++row) {
            const int top = RowTop(row);
            if (p.y() >= top && p.y() < top + RowHeight(row) + kLine)
                break;
        }
        return column >= 0 && column < g.columns && row < g.rows;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const auto& g = panel_.Grid;
        // The background is filled before this test, so a hidden grid leaves no old cells behind.
        if (!g.visible)
            return;
        // The grid lines are black over the cells in use only.
        p.fillRect(QRect(0, 0, kLine + g.columns * (CellWidth() + kLine), RowTop(g.rows)), Qt::black);
        // The cells are painted over the black area, and the gaps of kLine pixels left between
        // them become the grid lines.
        for (int row = 0; row < g.rows; ++row) {
            for (int col = 0; col < g.columns; ++col) {
                const ConexCell c = panel_.CellAt(col, row);
                const QRect own(kLine + col * (CellWidth() + kLine), RowTop(row), CellWidth(), RowHeight(row));
                QRect r = own;
                // A widened cell also covers the line on its right, so it joins its neighbour and
                // a piece spanning several columns looks like one block. The neighbour starts
                // after that line and does not paint it again.
                if (c.widen)
                    r.setRight(r.right() + kLine);
                p.fillRect(r, Colour(c.brush));
                if (!c.text.empty()) {
                    p.setPen(Colour(c.font));
                    // Clipping keeps a long text inside its cell; it is switched off again so that
                    // the mark and the next cells are not cut.
                    p.setClipRect(r);
                    p.setFont(font());
                    p.drawText(r.adjusted(2, kBand, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(c.text));
                    p.setClipping(false);
                }
                // The mark is a white band with a red line through its middle. It uses the cell's
                // own rectangle, not the widened one, so the marks of joined cells stay apart, and
                // it is drawn after the fill, which would otherwise cover it.
                if (c.placed) {
                    p.fillRect(QRect(own.left(), own.top(), own.width(), kBand), Qt::white);
                    p.setPen(Qt::red);
                    p.drawLine(own.left(), own.top() + 1, own.right(), own.top() + 1);
                }
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        int column = 0, row = 0;
        if (CellAtPoint(e->position().toPoint(), column, row))
            form_.DGConexSelectCell(column, row);
    }
    // The first press of a double click has already arrived as a normal press, so the cell under
    // the mouse is selected before the copy runs.
    void mouseDoubleClickEvent(QMouseEvent*) override { form_.DGConexDblClick(); }

private:
    SessionPanel& panel_;
    TFormInfoSesion& form_;
};


// The SessionPanel is made in the initialiser list because the session tab built below passes it
// by reference to the colour grid.
TFormInfoSesion::TFormInfoSesion(TMainForm& main, SolutionEditor& editor, QWidget* parent)
    : QWidget(parent), main_(main), editor_(editor), panel_(std::make_unique<SessionPanel>(editor))
{
    setObjectName("FormInfoSesion");
    setWindowTitle("FormInfoSesion");
    DataMod& dm = main.program.dm;
    // The panel hands back text lines to be recorded, and this writes them through the data
    // module, so the panel needs no access to the tables for it.
    panel_->SetLineRecorder([&dm](const std::string& text) { RecordTextLine(dm, text); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    outer->addWidget(panel1);
    auto* v = new QVBoxLayout(panel1);
    v->setContentsMargins(2, 2, 2, 2);

    auto* panel2 = new QFrame(panel1);
    panel2->setObjectName("Panel2");
    panel2->setFrameShape(QFrame::StyledPanel);
    panel2->setMinimumHeight(62);
    auto* p2 = new QVBoxLayout(panel2);
    p2->setContentsMargins(2, 2, 2, 2);
    labHoras = new QLabel(panel2);
    labHoras->setObjectName("labHoras");
    labHoras->setWordWrap(true);
    labHoras->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p2->addWidget(labHoras);
    v->addWidget(panel2);

    PageControl = new QTabWidget(panel1);
    PageControl->setObjectName("PageControl");
    TabSesion = BuildSessionTab();
    TabTextoLibre = BuildTextTab();
    PageControl->addTab(TabSesion, QString::fromUtf8("Sesión"));
    PageControl->addTab(TabTextoLibre, QString::fromUtf8("Texto libre"));
    v->addWidget(PageControl, 1);
    // Connected after both tabs are added, since adding the first one already changes the current
    // tab. Page changes made by Sync are ignored through syncing_; a change by the user loads the
    // cell's session or its free text.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (syncing_)
            return;
        if (PageControl->widget(index) == TabSesion)
            ShowCellSession();
        else
            Run([this] { panel_->ShowCellText(); });
    });

    auto* draw3d1 = new QFrame(panel1);
    draw3d1->setObjectName("Draw3D1");
    draw3d1->setFrameShape(QFrame::StyledPanel);
    draw3d1->setMinimumHeight(55);
    auto* d1 = new QGridLayout(draw3d1);
    d1->setContentsMargins(2, 2, 2, 2);
    auto* title = new QLabel(QString::fromUtf8("Sesión almacenada"), draw3d1);
    title->setObjectName("LTitSesEditada");
    title->setStyleSheet("font-weight: bold;");
    LSesEditada = new QLabel(QString::fromUtf8("Asig  Prof Grupo Aula Conex Día Hora"), draw3d1);
    LSesEditada->setObjectName("LSesEditada");
    LSesEditada->setWordWrap(true);
    BEditar = Button("BEditar", "&Editar", "Copiar a sesión editada", draw3d1);
    d1->addWidget(title, 0, 0);
    d1->addWidget(LSesEditada, 1, 0);
    d1->addWidget(BEditar, 0, 1, 2, 1, Qt::AlignVCenter);
    d1->setColumnStretch(0, 1);
    v->addWidget(draw3d1);

    connect(BLimpiar, &QPushButton::clicked, this, [this] { BLimpiarClick(); });
    connect(BBuscaSesion, &QPushButton::clicked, this, [this] { BBuscaSesionClick(); });
    connect(BDisgregar, &QPushButton::clicked, this, [this] { BDisgregarClick(); });
    connect(BCopiar, &QPushButton::clicked, this, [this] { BCopiarClick(); });
    connect(BQuitar, &QPushButton::clicked, this, [this] { BQuitarClick(); });
    connect(BPoner, &QPushButton::clicked, this, [this] { BPonerClick(); });
    connect(BEditar, &QPushButton::clicked, this, [this] { BEditarClick(); });
    connect(BCopiarTexto, &QPushButton::clicked, this, [this] { BCopiarTextoClick(); });
    connect(BLimpiarTexto, &QPushButton::clicked, this, [this] { BLimpiarTextoClick(); });
    connect(BPonerTexto, &QPushButton::clicked, this, [this] { BPonerTextoClick(); });
    connect(BQuitarTexto, &QPushButton::clicked, this, [this] { BQuitarTextoClick(); });
    // Typing in a reassignment field or picking from its list tells the panel at once. Sync is not
    // run here, so the field is not written back while the user types; FillLists and Sync change
    // these texts too and are kept out by syncing_.
    for (QComboBox* c : {wwDBLookupComboDlgProfesLib, wwDBLookupComboDlgGruposLib, wwDBLookupComboDlgAulasLib}) {
        connect(c, &QComboBox::editTextChanged, this, [this] {
            if (syncing_)
                return;
            ReadFields();
            panel_->ReassignFieldChanged();
        });
    }
    // The filter refills the room list when its field gains focus and reports a free-text line
    // when its field loses it. An editable combo box takes the focus for its inner line edit, so
    // watching the box itself is enough.
    wwDBLookupComboDlgAulasLib->installEventFilter(this);
    for (int i = 0; i < 5; ++i)
        DBLookupComboDlgTexto[static_cast<size_t>(i)]->installEventFilter(this);
    // Searching needs a registered dialog maker. This is tested once, here, and Sync does not
    // touch the button, so a maker registered later does not enable it.
    BBuscaSesion->setEnabled(Windows().dialogs.count("TFormBuscarSesion") != 0);
    // The statistics, the stored session and the shown session's values are
    // the panel's own at run time.
    MarkDesignedCaptions(*this, {labHoras, LSesEditada, labNomAsg, labProf, labProfVar, labGrup, labAula, labAulaVar,
                                 labConex, labConexFlex, labBanda, labses, labdh});
    // The lists are filled before the first Sync, which then puts the panel's initial texts,
    // enabled states and page into the widgets.
    FillLists();
    Sync();
}

TFormInfoSesion::~TFormInfoSesion() = default;

// Builds the session page on a four-column grid: captions, values, a narrow mark beside the
// teacher, and the reassignment fields. The member pointers are assigned inside the addWidget
// calls, so they are not valid before this has run. The page has no parent until the tab widget
// takes it over.
QWidget* TFormInfoSesion::BuildSessionTab()
{
    auto* tab = new QWidget;
    tab->setObjectName("TabSesion");
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(2, 2, 2, 2);
    auto* frame = new QFrame(tab);
    frame->setObjectName("Draw3D2");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);

    auto* reasignar = new QLabel(QString::fromUtf8("Reasignar a:"), frame);
    reasignar->setObjectName("LReasignar");
    g->addWidget(reasignar, 0, 3);
    g->addWidget(Caption("LAsig", "Asig:", frame), 1, 0);
    g->addWidget(labNomAsg = Value("labNomAsg", frame), 1, 1, 1, 2);
    g->addWidget(Caption("LProf", "Prof:", frame), 2, 0);
    g->addWidget(labProf = Value("labProf", frame), 2, 1);
    g->addWidget(labProfVar = Value("labProfVar", frame, true), 2, 2);
    labProfVar->setFixedWidth(16);
    g->addWidget(wwDBLookupComboDlgProfesLib = Lookup("wwDBLookupComboDlgProfesLib", frame), 2, 3);
    g->addWidget(Caption("LGrupo", "Grupo:", frame), 3, 0);
    g->addWidget(labGrup = Value("labGrup", frame), 3, 1, 1, 2);
    g->addWidget(wwDBLookupComboDlgGruposLib = Lookup("wwDBLookupComboDlgGruposLib", frame), 3, 3);
    g->addWidget(Caption("LAula", "Aula:", frame), 4, 0);
    g->addWidget(labAula = Value("labAula", frame), 4, 1, 1, 2);
    g->addWidget(wwDBLookupComboDlgAulasLib = Lookup("wwDBLookupComboDlgAulasLib", frame), 4, 3);
    g->addWidget(labAulaVar = Value("labAulaVar", frame, true), 5, 0, 1, 4);
    labAulaVar->setMinimumHeight(16);

    auto* conex = new QHBoxLayout;
    conex->addWidget(Caption("LConex", "Conex:", frame));
    conex->addWidget(labConex = Value("labConex", frame));
    conex->addWidget(Caption("LConexFlex", "Conex. flex:", frame));
    conex->addWidget(labConexFlex = Value("labConexFlex", frame));
    conex->addWidget(Caption("LBanda", "Marco:", frame));
    conex->addWidget(labBanda = Value("labBanda", frame));
    conex->addStretch(1);
    g->addLayout(conex, 6, 0, 1, 4);
    g->addWidget(labses = Value("labses", frame, true), 7, 0, 1, 4);
    labses->setMinimumHeight(30);
    labses->setWordWrap(true);
    g->addWidget(labdh = Value("labdh", frame, true), 8, 0, 1, 4);
    labdh->setMinimumHeight(16);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(BLimpiar = Button("BLimpiar", "&Limpiar", "Limpiar  sesiones actual y editada", frame));
    row1->addWidget(BBuscaSesion = Button("BBuscaSesion", "&Buscar", "Buscar sesión", frame));
    row1->addWidget(BDisgregar = Button("BDisgregar", "&Disgregar", "Disgregar sesión  múltiple", frame));
    g->addLayout(row1, 9, 0, 1, 4);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(BCopiar = Button("BCopiar", "&Copiar", "Copiar sesión", frame));
    row2->addWidget(BQuitar = Button("BQuitar", "&Quitar", "Quitar/Cortar sesión actual", frame));
    row2->addWidget(BPoner = Button("BPoner", "&Poner", "Poner/Pegar sesión actual", frame));
    g->addLayout(row2, 10, 0, 1, 4);
    auto* distribution = new QLabel(QString::fromUtf8("Distribución de las sesiones"), frame);
    distribution->setObjectName("LDistribucion");
    g->addWidget(distribution, 11, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The upper block keeps its natural height, so the spare height of the page goes to the colour
    // grid below, which has the stretch.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(frame);

    DGConex = new ConexGrid(*panel_, *this, tab);
    v->addWidget(DGConex, 1);
    v->addStretch(0);
    return tab;
}

// Builds the free-text page: five line fields, the teacher, group and room the text is meant for,
// the frame choice and the buttons. Like the session page, it gets its parent when it is added to
// the tab widget.
QWidget* TFormInfoSesion::BuildTextTab()
{
    auto* tab = new QWidget;
    tab->setObjectName("TabTextoLibre");
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(2, 2, 2, 2);
    auto* frame = new QFrame(tab);
    frame->setObjectName("Draw3D3");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(4, 4, 4, 4);
    g->setVerticalSpacing(3);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::number(i + 1), frame);
        label->setObjectName(QString("Label%1").arg(10 + i));
        g->addWidget(label, i, 0);
        auto* c = new LineCombo(frame);
        c->setObjectName(QString("DBLookupComboDlgTexto%1").arg(i + 1));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Goes through Run, so the panel first receives the typed lines and Sync has already
        // updated the fields when the list opens.
        c->dropped = [this] { Run([this] { panel_->TextListDropped(); }); };
        // The first four lines take up to 25 characters and the fifth 24, which makes 124 in all.
        c->lineEdit()->setMaxLength(i < 4 ? 25 : 24);
        DBLookupComboDlgTexto[static_cast<size_t>(i)] = c;
        g->addWidget(c, i, 1, 1, 2);
    }
    auto* poner = new QLabel(QString::fromUtf8("Poner estos textos en:"), frame);
    poner->setObjectName("LPonerestos");
    g->addWidget(poner, 5, 0, 1, 3);
    auto* lp = new QLabel(QString::fromUtf8("Profesor:"), frame);
    lp->setObjectName("LProfesor");
    g->addWidget(lp, 6, 0, 1, 2);
    g->addWidget(wwDBLookupComboDlgProfesTexto = Lookup("wwDBLookupComboDlgProfesTexto", frame), 6, 2);
    auto* lg = new QLabel(QString::fromUtf8("Grupo:"), frame);
    lg->setObjectName("LGrupo2");
    g->addWidget(lg, 7, 0, 1, 2);
    g->addWidget(wwDBLookupComboDlgGruposTexto = Lookup("wwDBLookupComboDlgGruposTexto", frame), 7, 2);
    auto* la = new QLabel(QString::fromUtf8("Aula:"), frame);
    la->setObjectName("LAula2");
    g->addWidget(la, 8, 0, 1, 2);
    g->addWidget(wwDBLookupComboDlgAulasTexto = Lookup("wwDBLookupComboDlgAulasTexto", frame), 8, 2);
    auto* lm = new QLabel(QString::fromUtf8("Marco:"), frame);
    lm->setObjectName("LMarco");
    g->addWidget(lm, 9, 0, 1, 2);
    wwDBComboBoxMarcoTexto = new QComboBox(frame);
    wwDBComboBoxMarcoTexto->setObjectName("wwDBComboBoxMarcoTexto");
    // The entries stand in the order of their values, so the index is the value: ReadFields turns
    // index 1 into 1 and anything else into 0.
    wwDBComboBoxMarcoTexto->addItems({"0", "1"});
    g->addWidget(wwDBComboBoxMarcoTexto, 9, 2, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    v->addWidget(frame);
    auto* buttons = new QGridLayout;
    buttons->addWidget(BCopiarTexto = Button("BCopiarTexto", "&Copiar", "Copiar sesión", tab), 0, 0);
    buttons->addWidget(BLimpiarTexto = Button("BLimpiarTexto", "&Limpiar", "Limpiar textos actual y editado", tab), 0, 1);
    buttons->addWidget(BPonerTexto = Button("BPonerTexto", "&Poner", "Poner/Pegar texto", tab), 1, 0);
    buttons->addWidget(BQuitarTexto = Button("BQuitarTexto", "&Quitar", "Quitar texto actual", tab), 1, 1);
    v->addLayout(buttons);
    v->addStretch(1);
    return tab;
}

// Reloads the names and the reusable lines without losing what is typed. syncing_ is simply
// cleared at the end, not restored, so this must not be called from inside Sync.
void TFormInfoSesion::FillLists()
{
    Model& m = main_.model();
    syncing_ = true;
    FillNames(wwDBLookupComboDlgProfesLib, m.Teachers);
    FillNames(wwDBLookupComboDlgGruposLib, m.Groups);
    FillNames(wwDBLookupComboDlgAulasLib, m.Rooms);
    FillNames(wwDBLookupComboDlgProfesTexto, m.Teachers);
    FillNames(wwDBLookupComboDlgGruposTexto, m.Groups);
    FillNames(wwDBLookupComboDlgAulasTexto, m.Rooms);
    // The list of reusable lines.
    QStringList lines;
    dbf::Cursor& t = main_.program.dm.TablaTextosCelda;
    // The table is opened if it is closed. When that fails, the lists of the text fields are
    // emptied but their typed text stays.
    if (t.Active() || t.Open()) {
        for (bool row = t.First(); row && !t.Eof(); row = t.Next()) {
            std::string s = t.FieldByName("TEXTO").AsString();
            // Trailing blanks are cut first, so a row holding only blanks becomes empty and is
            // skipped.
            TrimRight(s);
            if (!s.empty())
                lines << Q(s);
        }
    }
    for (QComboBox* c : DBLookupComboDlgTexto) {
        const QString keep = c->currentText();
        c->clear();
        c->addItems(lines);
        c->setEditText(keep);
    }
    syncing_ = false;
}

// The window is not owned here. The owner is what Run looks at to learn that the window is gone,
// so it must be an object that does not outlive the window's use; a window given with a null owner
// is dropped at the next Run.
void TFormInfoSesion::SetWindow(PanelWindow* window, QObject* owner)
{
    panel_->SetWindow(window);
    windowOwner_ = owner;
}

// Sets the tool tips of the lookup fields from the message texts. It is called on each showing of
// the panel, after the form has been translated.
void TFormInfoSesion::SetPanelLookupCaptions()
{
    Host& h = main_.host();
    const QString groups = Q(MessageText(h, "SListaGrup", "Lista de grupos"));
    const QString teachers = Q(MessageText(h, "SListaProf", "Lista de profesores"));
    const QString rooms = Q(MessageText(h, "SListaAulas", "Lista de aulas"));
    const QString text = Q(MessageText(h, "STexto", "Texto"));
    for (QComboBox* c : {wwDBLookupComboDlgGruposLib, wwDBLookupComboDlgGruposTexto})
        c->setToolTip(groups);
    for (QComboBox* c : {wwDBLookupComboDlgProfesLib, wwDBLookupComboDlgProfesTexto})
        c->setToolTip(teachers);
    for (QComboBox* c : {wwDBLookupComboDlgAulasLib, wwDBLookupComboDlgAulasTexto})
        c->setToolTip(rooms);
    for (QComboBox* c : DBLookupComboDlgTexto)
        c->setToolTip(text);
}

// The common path of the panel's operations. The fields are read first so that the operation sees
// what was just typed; without that, the Sync at the end would overwrite the typing with the
// panel's older values. The operation runs before Run returns, so callers may capture local
// variables by reference.
template <typename F>
void TFormInfoSesion::Run(F&& operation)
{
    ReadFields();
    // A closed solution window is no longer acted on.
    if (panel_->Window() && !windowOwner_)
        panel_->SetWindow(nullptr);
    operation();
    Sync();
}

// Copies the editable fields into the panel, converting them to its code page. The labels are not
// read back, because the panel is their source.
void TFormInfoSesion::ReadFields()
{
    SessionPanel& p = *panel_;
    p.Reassign.teacher = B(wwDBLookupComboDlgProfesLib->currentText());
    p.Reassign.group = B(wwDBLookupComboDlgGruposLib->currentText());
    p.Reassign.room = B(wwDBLookupComboDlgAulasLib->currentText());
    for (int i = 0; i < 5; ++i)
        p.Text.lines[static_cast<size_t>(i)] = B(DBLookupComboDlgTexto[static_cast<size_t>(i)]->currentText());
    p.Text.teacher = B(wwDBLookupComboDlgProfesTexto->currentText());
    p.Text.group = B(wwDBLookupComboDlgGruposTexto->currentText());
    p.Text.room = B(wwDBLookupComboDlgAulasTexto->currentText());
    p.Text.frame = wwDBComboBoxMarcoTexto->currentIndex() == 1 ? 1 : 0;
}

// Writes the panel's state to the widgets. Setting texts and pages emits the same signals as user
// input, so syncing_ must stay set from the first change to the last, or the handlers would call
// the panel again halfway through.
void TFormInfoSesion::Sync()
{
    syncing_ = true;
    const SessionPanel& p = *panel_;
    const PanelLabels& l = p.Labels;
    labNomAsg->setText(Q(l.subject));
    labProf->setText(Q(l.teacher));
    labGrup->setText(Q(l.group));
    labAula->setText(Q(l.room));
    labConex->setText(Q(l.connection));
    labConexFlex->setText(Q(l.flexConnection));
    labBanda->setText(Q(l.frame));
    labses->setText(Q(l.duration));
    labdh->setText(Q(l.position));
    labProfVar->setText(Q(l.wildcardTeacher));
    labAulaVar->setText(Q(l.rooms));
    SetText(wwDBLookupComboDlgProfesLib, p.Reassign.teacher);
    SetText(wwDBLookupComboDlgGruposLib, p.Reassign.group);
    SetText(wwDBLookupComboDlgAulasLib, p.Reassign.room);

    const PanelEnables& e = p.Enables;
    BLimpiar->setEnabled(e.limpiar);
    BDisgregar->setEnabled(e.disgregar);
    BCopiar->setEnabled(e.copiar);
    BQuitar->setEnabled(e.quitar);
    BPoner->setEnabled(e.poner);
    BEditar->setEnabled(e.editar);
    for (QComboBox* c : {wwDBLookupComboDlgProfesLib, wwDBLookupComboDlgGruposLib, wwDBLookupComboDlgAulasLib})
        c->setEnabled(e.reassign);
    // The tab is enabled or disabled before the page is chosen below, since a disabled tab should
    // not be the current one.
    PageControl->setTabEnabled(PageControl->indexOf(TabTextoLibre), e.textTab);
    BLimpiarTexto->setEnabled(e.limpiarTexto);
    BCopiarTexto->setEnabled(e.copiarTexto);
    BPonerTexto->setEnabled(e.ponerTexto);
    BQuitarTexto->setEnabled(e.quitarTexto);
    wwDBComboBoxMarcoTexto->setEnabled(e.textFrame);

    for (int i = 0; i < 5; ++i)
        SetText(DBLookupComboDlgTexto[static_cast<size_t>(i)], p.Text.lines[static_cast<size_t>(i)]);
    SetText(wwDBLookupComboDlgProfesTexto, p.Text.teacher);
    SetText(wwDBLookupComboDlgGruposTexto, p.Text.group);
    SetText(wwDBLookupComboDlgAulasTexto, p.Text.room);
    wwDBComboBoxMarcoTexto->setCurrentIndex(p.Text.frame ? 1 : 0);

    // The text page is chosen if the panel asks for it and the tab is enabled; otherwise the
    // session page is shown.
    PageControl->setCurrentWidget(p.TextPage && e.textTab ? TabTextoLibre : TabSesion);
    DGConex->setVisible(p.Grid.visible);
    // The grid reads its cells from the panel when painting, so it needs a repaint even if its
    // visibility did not change.
    DGConex->update();
    syncing_ = false;
}

// The statistics do not pass through the panel's labels, and Sync leaves them alone, so the text
// stays until the next call.
void TFormInfoSesion::ShowStats(const QString& text) { labHoras->setText(text); }

// The lists are refilled first and keep the typed texts, which Run then reads into the panel
// before it refreshes.
void TFormInfoSesion::RefreshSessionPanel()
{
    FillLists();
    Run([this] { panel_->Refresh(); });
}

void TFormInfoSesion::ShowCellSession()
{
    Run([this] { panel_->ShowCellSession(); });
}

void TFormInfoSesion::BCopiarClick()
{
    Run([this] { panel_->Copy(); });
}

void TFormInfoSesion::DGConexDblClick() { BCopiarClick(); }

void TFormInfoSesion::DGConexSelectCell(int column, int row)
{
    Run([&] { panel_->SelectConexCell(column, row); });
}

void TFormInfoSesion::BQuitarClick()
{
    Run([this] { panel_->Cut(); });
}

void TFormInfoSesion::BPonerClick()
{
    Run([this] { panel_->Paste(); });
}

void TFormInfoSesion::BLimpiarClick()
{
    Run([this] { panel_->Clear(); });
}

void TFormInfoSesion::BEditarClick()
{
    Run([this] { panel_->EditStored(); });
}

void TFormInfoSesion::BDisgregarClick()
{
    Run([this] { panel_->Split(); });
}

// Lets the user fill in the search dialog and passes the criteria to the panel. If no dialog maker
// is registered, or it returns null, nothing happens.
void TFormInfoSesion::BBuscaSesionClick()
{
    auto it = Windows().dialogs.find("TFormBuscarSesion");
    if (it == Windows().dialogs.end())
        return;
    QDialog* d = it->second(main_);
    if (!d)
        return;
    if (const IniFile* language = main_.program.app.LanguageFile.File())
        TranslateForm(*d, *language);
    // Stays without a value when the dialog is cancelled; Search is called in that case too and
    // receives the empty optional.
    std::optional<SessionPanel::Criteria> criteria;
    if (d->exec() == QDialog::Accepted) {
        // Reads a field of the dialog by its object name, first as a combo box and then as a line
        // edit. A name that is found as neither gives an empty string, so renaming a field in the
        // dialog silently removes that criterion.
        auto text = [d](const char* name) {
            if (auto* c = d->findChild<QComboBox*>(name))
                return B(c->currentText());
            if (auto* e = d->findChild<QLineEdit*>(name))
                return B(e->text());
            return std::string();
        };
        criteria = SessionPanel::Criteria{text("wwDBLookupComboDlgNomAsg"), text("wwDBLookupComboDlgProfes"),
                                          text("wwDBLookupComboDlgGrupos"), text("wwDBLookupComboDlgAulas"),
                                          text("EdSesion")};
    }
    // The maker's dialog is freed here, after its fields have been copied into the criteria, which
    // hold their own strings.
    delete d;
    Run([&] { panel_->Search(criteria); });
}

void TFormInfoSesion::wwDBLookupComboDlgAulasLibEnter()
{
    // The room list of stocup.dbf, in the order of its tag OCUP: the free
    // rooms first, the others greyed.
    Model& m = main_.model();
    dbf::Cursor& table = main_.program.dm.TablaSTOcup;
    // The table is filled for the session being edited. If that fails or the table is not open,
    // the list keeps the names it had.
    if (!FillFreeRoomTable(main_.program.dm, m, m.EditedSession) || !table.Active())
        return;
    syncing_ = true;
    QComboBox* c = wwDBLookupComboDlgAulasLib;
    const QString keep = c->currentText();
    c->clear();
    for (bool row = table.First(); row && !table.Eof(); row = table.Next()) {
        std::string abrev = table.FieldByName("ABREV").AsString();
        c->addItem(Q(TrimRight(abrev)));
        // A value other than empty or a single blank marks the room as taken. Grey changes just
        // the colour of the entry; it can still be picked.
        if (!table.FieldByName("OCUP").AsString().empty() && table.FieldByName("OCUP").AsString() != " ")
            c->setItemData(c->count() - 1, QColor(Qt::gray), Qt::ForegroundRole);
    }
    table.First();
    c->setEditText(keep);
    syncing_ = false;
}

void TFormInfoSesion::BCopiarTextoClick()
{
    Run([this] { panel_->CopyText(); });
}

void TFormInfoSesion::BLimpiarTextoClick()
{
    Run([this] { panel_->ClearText(); });
}

void TFormInfoSesion::BPonerTextoClick()
{
    Run([this] { panel_->PlaceText(); });
}

void TFormInfoSesion::BQuitarTextoClick()
{
    Run([this] { panel_->RemoveText(); });
}

// Tells the panel which line, 0 to 4, was left, after reading the fields so that it sees the final
// text. There is no Sync, so the widgets are not rewritten while the focus is moving.
void TFormInfoSesion::DBLookupComboDlgTextoExit(int line)
{
    ReadFields();
    panel_->TextLineLeft(line);
}

// Reacts and then passes the event on, so the fields keep their normal focus behaviour. The room
// list is refilled before the field itself handles the focus.
bool TFormInfoSesion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == wwDBLookupComboDlgAulasLib)
        wwDBLookupComboDlgAulasLibEnter();
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 5; ++i) {
            if (watched == DBLookupComboDlgTexto[static_cast<size_t>(i)])
                DBLookupComboDlgTextoExit(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Showing the panel ----------------------------------------------------------------

TFormInfoSesion* SessionInfoPanel(TMainForm& main)
{
    // Gives null if the main window has no panel yet or holds a widget of another type there.
    return qobject_cast<TFormInfoSesion*>(main.FormInfoSesion.data());
}

void ShowSessionInfoPanel(TMarcoSoluc& frame, SolutionEditor& editor, PanelWindow& window, int32_t session,
                          int32_t cellText)
{
    TMainForm& main = frame.Main();
    // The other panels are hidden first, even if this one turns out not to be shown.
    for (QPointer<QWidget>* w : {&main.FormDistriConex, &main.FormColorNomAsg, &main.FormPref}) {
        if (*w)
            (*w)->setVisible(false);
    }
    QWidget* page = frame.PageControl->currentWidget();
    QWidget* inner = frame.PageControlOtros->currentWidget();
    const bool single = page == frame.TabProfe || page == frame.TabGrupo || page == frame.TabAula;
    // Not shown on the comments page, nor on two of the inner pages. Without a session (-1) it is
    // shown on the pages of a single teacher, group or room, where a cell can still be acted on,
    // but hidden on other pages.
    const bool show = page != frame.TabComent
                      && !(page == frame.TabOtros && (inner == frame.TabProfDisp || inner == frame.TabInfHorProf))
                      && !(session == -1 && !single);
    TFormInfoSesion* panel = SessionInfoPanel(main);
    if (!show) {
        // The panel is hidden and not deleted, so the next showing reuses it with its typed texts.
        if (panel)
            panel->setVisible(false);
        return;
    }
    if (!panel) {
        // A registered maker is tried first. If there is none, or it makes a widget of another
        // type, that widget is deleted and the form is created directly.
        auto it = Windows().windows.find("TFormInfoSesion");
        QWidget* made = it != Windows().windows.end() ? it->second(main) : nullptr;
        panel = qobject_cast<TFormInfoSesion*>(made);
        if (!panel) {
            delete made;
            panel = new TFormInfoSesion(main, editor);
        }
        main.FormInfoSesion = panel;
    }
    // Moving a widget to a new parent hides it, so the panel is made visible again below.
    if (panel->parentWidget() != main.PanelInfo) {
        panel->setParent(main.PanelInfo);
        if (main.PanelInfo->layout())
            main.PanelInfo->layout()->addWidget(panel);
    }
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(*panel, *language);
    panel->SetPanelLookupCaptions();
    // The frame is given as the owner because the window adapter is its child and goes away with
    // it.
    panel->SetWindow(&window, &frame);
    panel->setVisible(true);
    SessionPanel& p = panel->Panel();
    // The edited session, text and cell are set before the refresh at the end, which loads what
    // they point to.
    main.model().EditedCellText = cellText;
    main.model().EditedSession = session;
    p.CellResourceTable = window.Resources();
    if (GridCell cell; window.SelectedCell(cell)) {
        p.CellResourceIndex = cell.index;
        p.CellDay = cell.day;
        p.CellHalfSlot = cell.halfSlot;
    }
    panel->RefreshSessionPanel();
}

namespace {

// A solution frame as the panel sees it; a child of the frame, so that it
// goes with it.
class FramePanelWindow : public QObject, public PanelWindow, public GenerationLauncher {
public:
    explicit FramePanelWindow(TMarcoSoluc& frame) : QObject(&frame), frame_(frame)
    {
        // The class has no Q_OBJECT, so a typed child search accepts any QObject, and this name is
        // what identifies the adapter. It must match the name searched for below and not be given
        // to another direct child of the frame.
        setObjectName("SessionPanelWindow");
    }
    std::function<std::optional<GridCell>()> selectedCell;

    bool TimetableTab() const override { return frame_.TimetableTabActive(); }
    const ResourceTable* Resources() const override { return frame_.ResourceTableShown; }
    // The output is written only if a cell is selected; without a selector function the answer is
    // false.
    bool SelectedCell(GridCell& cell) override
    {
        const std::optional<GridCell> c = selectedCell ? selectedCell() : std::nullopt;
        if (c)
            cell = *c;
        return c.has_value();
    }
    void RefreshStats() override { frame_.RefreshStatsPanel(); }
    void ShowSessionTimetable(int32_t session) override { frame_.ShowSessionTimetable(session); }
    GenerationLauncher* Generation() override { return this; }
    // Passes the mode to the opener held in the solution tools, and does nothing if none is set.
    void OpenGeneration(std::string_view mode) override
    {
        SolutionTools& tools = SolutionToolsOf(frame_.Main());
        if (tools.openGeneration)
            tools.openGeneration(mode);
    }

private:
    TMarcoSoluc& frame_;
};

} // namespace

// Keeps one adapter per frame: it is looked up among the frame's direct children and made on first
// use. The selector is replaced on each call, so the panel asks the grid that opened it last.
void ShowSessionInfoPanel(TMarcoSoluc& frame, std::function<std::optional<GridCell>()> selectedCell,
                          int32_t session, int32_t cellText)
{
    auto* window = frame.findChild<FramePanelWindow*>("SessionPanelWindow", Qt::FindDirectChildrenOnly);
    if (!window)
        window = new FramePanelWindow(frame);
    window->selectedCell = std::move(selectedCell);
    ShowSessionInfoPanel(frame, SolutionToolsOf(frame.Main()).Editor(), *window, session, cellText);
}

// Registers the maker under the name that ShowSessionInfoPanel looks up. The form is made without
// a parent, and the showing code then places it in the main window's info panel.
void RegisterSessionPanel()
{
    Windows().windows["TFormInfoSesion"] = [](TMainForm& main) -> QWidget* {
        return new TFormInfoSesion(main, SolutionToolsOf(main).Editor());
    };
}

} // namespace zw
