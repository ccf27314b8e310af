/*
 * Shows how the sessions of one connection are distributed and lets the user rearrange them by
 * dragging blocks or asking for other combinations. ConnectionDistribution holds the state and
 * decides; ConnectionGridView draws its cells and turns mouse and keys into calls on it, and
 * TFormDistriConex owns both and adds buttons, colours and labels. After a change that the logic
 * reports, ShowGrid must measure and repaint the grid, because the number of rows and columns may
 * differ. Rebuild and colour changes also reach out to the data-entry frame, whose grids show the
 * same connection.
 */
#include "dataentry/ui/form_distri_conex.h"

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dataentry/colour_choice.h"
#include "dataentry/data_frame.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/marco_datos.h"
#include "model/host.h"
#include "shell/program.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/fonts.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The grid lines, as wide as the cells draw over them where a block runs on.
constexpr int kLine = 2;
// Row 1 is a thin strip between the heading row and the level rows, too low for text, so row
// positions cannot be a plain multiple of one height.
constexpr int kPatternRowHeight = 3;

// A negative colour, which stands for a system colour, is drawn as white here instead of
// WindowsColour's usual black.
QColor Colour(int32_t c) { return WindowsColour(c, Qt::white); }

} // namespace

// ---- The grid -----------------------------------------------------------------------------------------

ConnectionGridView::ConnectionGridView(TFormDistriConex& form, ConnectionDistribution& logic, QWidget* parent)
    : QWidget(parent), form_(form), logic_(logic)
{
    setObjectName("DGConex");
    setFocusPolicy(Qt::StrongFocus);
    // The grid sets its own size in Resize, and the scroll area scrolls over it instead of
    // stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Column 0 has room for three digits; the others share one width, and ColumnLeft and ColumnAt rely
// on that by measuring column 1 alone.
int ConnectionGridView::ColumnWidth(int c) const
{
    const QFontMetrics fm(font());
    return c == 0 ? fm.horizontalAdvance("000") + 6 : std::max(14, fm.horizontalAdvance("MM") + 6);
}

int ConnectionGridView::RowHeight(int r) const
{
    return r == 1 ? kPatternRowHeight : std::max(14, QFontMetrics(font()).height() + 4);
}

// Each column is followed by a line of 2 pixels. With widths of 24 for column 0 and 20 for the
// rest, column 1 starts at 2 + 24 + 2 = 28 and column 3 at 28 + 2 * 22 = 72. Passing the number of
// columns gives the full width, which sizeHint uses.
int ConnectionGridView::ColumnLeft(int c) const
{
    return c <= 0 ? kLine : kLine + ColumnWidth(0) + kLine + (c - 1) * (ColumnWidth(1) + kLine);
}

int ConnectionGridView::RowTop(int r) const
{
    if (r <= 0)
        return kLine;
    if (r == 1)
        return kLine + RowHeight(0) + kLine;
    // With text rows 14 high, row 1 starts at 18, row 2 at 18 + 3 + 2 = 23 and row 3 at 23 + 16 =
    // 39.
    return RowTop(1) + kPatternRowHeight + kLine + (r - 2) * (RowHeight(2) + kLine);
}

// The inverse of ColumnLeft; a line counts with the column to its left. With widths 24 and 20, x =
// 50 gives 1 + (50 - 28) / 22 = 2. There is no upper limit: past the last column the result is
// GridColumns() or more, and callers have to check it.
int ConnectionGridView::ColumnAt(int x) const
{
    if (x < ColumnLeft(0))
        return -1;
    if (x < ColumnLeft(1))
        return 0;
    return 1 + (x - ColumnLeft(1)) / (ColumnWidth(1) + kLine);
}

// Searches row by row because row 1 has a different height. Unlike ColumnAt it gives -1 below the
// last row as well as above the first.
int ConnectionGridView::RowAt(int y) const
{
    for (int r = 0; r < logic_.GridRows(); ++r)
        if (y >= RowTop(r) && y < RowTop(r) + RowHeight(r) + kLine)
            return r;
    return -1;
}

QSize ConnectionGridView::sizeHint() const
{
    if (!logic_.GridVisible())
        return {0, 0};
    return {ColumnLeft(logic_.GridColumns()), RowTop(logic_.GridRows())};
}

void ConnectionGridView::Resize()
{
    // The rearranged grid may be smaller, so the current cell is pulled back inside. The inner max
    // keeps the upper limit at 0 for an empty grid, since std::clamp is undefined when it lies
    // below the lower one.
    row_ = std::clamp(row_, 0, std::max(logic_.GridRows() - 1, 0));
    column_ = std::clamp(column_, 0, std::max(logic_.GridColumns() - 1, 0));
    setFixedSize(sizeHint());
    update();
}

// A cell outside the grid is ignored as a whole: neither row nor column moves, so callers may pass
// -1 or one step too far.
void ConnectionGridView::SetCurrent(int row, int column)
{
    if (row < 0 || column < 0 || row >= logic_.GridRows() || column >= logic_.GridColumns())
        return;
    row_ = row;
    column_ = column;
    update();
}

void ConnectionGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    if (!logic_.Shown())
        return;
    const QFontMetrics fm(font());
    for (int r = 0; r < logic_.GridRows(); ++r) {
        for (int c = 0; c < logic_.GridColumns(); ++c) {
            const ConnectionCellLook look = logic_.Look(r, c, r == row_ && c == column_);
            QRect cell(ColumnLeft(c), RowTop(r), ColumnWidth(c), RowHeight(r));
            // Widening the cell by the line covers the gap to the next column, so the cells of one
            // block look like a single bar.
            if (look.runsOn)
                cell.setWidth(cell.width() + kLine);
            p.fillRect(cell, Colour(look.background));
            if (!look.text.empty()) {
                p.setPen(Colour(look.textColour));
                p.drawText(cell.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, FromCp1252(look.text));
            }
            if (look.placed) {
                // The mark of a placed session is a white band 3 pixels high with a red line
                // through its middle, which stays visible on whatever background colour the
                // connection has.
                p.fillRect(QRect(cell.left(), cell.top(), cell.width(), 3), Qt::white);
                p.setPen(QColor(0xFF, 0, 0));
                p.drawLine(cell.left(), cell.top() + 1, cell.right(), cell.top() + 1);
            }
            if (r == row_ && c == column_ && hasFocus() && !logic_.Flexible()) {
                p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void ConnectionGridView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const int r = RowAt(at.y()), c = ColumnAt(at.x());
    SetCurrent(r, c);
    // The logic counts session columns from 0 while the grid has the number column first. With 5
    // used columns, grid columns 1 to 5 become 0 to 4, and the number column or anything further
    // right becomes -1.
    const int column = c >= 1 && c - 1 < logic_.UsedColumns() ? c - 1 : -1;
    // A press below the rows is handed on as row 0. The drag cursor appears only when the logic
    // accepts the press as the start of a move.
    if (logic_.Press(r < 0 ? 0 : r, column))
        setCursor(Qt::DragMoveCursor);
    update();
}

void ConnectionGridView::mouseReleaseEvent(QMouseEvent* event)
{
    unsetCursor();
    const QPoint at = event->position().toPoint();
    // Past the last column: the first free one.
    const int c = at.x() >= ColumnLeft(logic_.GridColumns()) ? logic_.UsedColumns() + 1 : ColumnAt(at.x());
    // Only the column of the release counts, not its row. With 5 used columns, a release past the
    // grid gives c = 6 and so target 5, the first free column counted from 0; on the number column
    // or left of it the target is -1.
    if (logic_.DragPending() && logic_.Release(c >= 1 ? c - 1 : -1) == PanelMove::Changed)
        form_.ShowGrid();
    form_.ShowPlacement();
    update();
}

void ConnectionGridView::keyPressEvent(QKeyEvent* event)
{
    int r = row_, c = column_;
    switch (event->key()) {
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    // Home stops at column 1, the first session, and not at the row number in column 0.
    case Qt::Key_Home: c = 1; break;
    case Qt::Key_End: c = logic_.GridColumns() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    SetCurrent(r, c);
    // Uses row_ and not r, as SetCurrent refuses a step off the grid and the logic must follow the
    // cell that is really current.
    logic_.SelectRow(row_);
}

void ConnectionGridView::keyReleaseEvent(QKeyEvent* event)
{
    logic_.SelectRow(row_);
    // The day and hour text is renewed on the key's release; keyPressEvent moves the cell without
    // touching it.
    form_.ShowPlacement();
    update();
    QWidget::keyReleaseEvent(event);
}

// ---- The panel --------------------------------------------------------------------------------------------

TFormDistriConex::TFormDistriConex(TMainForm& main, QWidget* parent)
    : QWidget(parent), main_(main), logic_(std::make_unique<ConnectionDistribution>(main.model(), main.program.run))
{
    setObjectName("FormDistriConex");
    setWindowTitle(QString::fromUtf8("Distribución de las sesiones"));

    Draw3D8 = new QFrame(this);
    Draw3D8->setObjectName("Draw3D8");
    Draw3D8->setFrameShape(QFrame::StyledPanel);
    LDistribucion = NamedLabel(Draw3D8, "LDistribucion", QString::fromUtf8("Distribución de las sesiones "));
    LDiaHora = new QLabel(Draw3D8);
    LDiaHora->setObjectName("LDiaHora");
    BActDistribSes = NamedButton(Draw3D8, "BActDistribSes", QString::fromUtf8("Actualizar/Primera/Quitar"));
    BOtra = NamedButton(Draw3D8, "BOtra", QString::fromUtf8("Otra combinación"));
    BOtra2 = NamedButton(Draw3D8, "BOtra2", QString::fromUtf8("Otra combinación por nivel"));
    BColorConex = NamedButton(Draw3D8, "BColorConex", QString::fromUtf8("Color"));
    CBFijarConex = new QCheckBox(QString::fromUtf8("Fijar"), Draw3D8);
    CBFijarConex->setObjectName("CBFijarConex");
    MarkDesigned(CBFijarConex);
    ShapeMuestraConex = new ColourSample("ShapeMuestraConex", "LMuestraConex", Draw3D8);
    ShapeMuestraSolidoConex = new ColourSample("ShapeMuestraSolidoConex", "LMuestraSolidoConex", Draw3D8);
    for (ColourSample* s : {ShapeMuestraConex, ShapeMuestraSolidoConex})
        s->setMinimumSize(64, 24);
    connect(BActDistribSes, &QPushButton::clicked, this, [this] { BActDistribSesClick(); });
    connect(BOtra, &QPushButton::clicked, this, [this] { BOtraClick(); });
    connect(BOtra2, &QPushButton::clicked, this, [this] { BOtra2Click(); });
    connect(BColorConex, &QPushButton::clicked, this, [this] { BColorConexClick(); });
    // Connected to clicked and not to toggled, so that SelectConnection can set the box from the
    // logic without the value being written back.
    connect(CBFijarConex, &QCheckBox::clicked, this, [this] { CBFijarConexClick(); });

    auto* bar = new QGridLayout(Draw3D8);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(4);
    auto* title = new QHBoxLayout;
    title->addWidget(LDistribucion);
    title->addWidget(LDiaHora, 1);
    bar->addLayout(title, 0, 0, 1, 2);
    bar->addWidget(BActDistribSes, 1, 0, 1, 2);
    bar->addWidget(BOtra, 2, 0);
    bar->addWidget(BOtra2, 2, 1);
    auto* colours = new QHBoxLayout;
    colours->addWidget(BColorConex);
    colours->addWidget(ShapeMuestraConex);
    colours->addWidget(ShapeMuestraSolidoConex);
    colours->addWidget(CBFijarConex);
    colours->addStretch(1);
    bar->addLayout(colours, 3, 0, 1, 2);

    ScrollConex = new QScrollArea(this);
    ScrollConex->setObjectName("ScrollConex");
    ScrollConex->setWidgetResizable(false);
    DGConex = new ConnectionGridView(*this, *logic_, ScrollConex);
    ScrollConex->setWidget(DGConex);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(Draw3D8);
    column->addWidget(ScrollConex, 1);
}

TFormDistriConex::~TFormDistriConex() = default;

// Null when the main window has no data frame or it is of another class, so callers have to test
// it.
TMarcoDatos* TFormDistriConex::Frame() const { return qobject_cast<TMarcoDatos*>(main_.MarcoDatos.data()); }

// The logic has to change first, since the box, the grid and the visibility are all read from it.
// The placement text is cleared because it described a cell of the former connection.
void TFormDistriConex::SelectConnection(int32_t number)
{
    logic_->SelectConnection(number);
    CBFijarConex->setChecked(logic_->Fixed());
    LDiaHora->clear();
    ShowGrid();
    Draw3D8->setVisible(logic_->GridVisible());
}

void TFormDistriConex::ShowGrid()
{
    // The font goes in before Resize, because the cell sizes are measured from it.
    DGConex->setFont(font());
    DGConex->Resize();
    ScrollConex->setVisible(logic_->GridVisible());
    DGConex->update();
}

void TFormDistriConex::ShowPlacement()
{
    LDiaHora->setText(FromCp1252(logic_->PlacementLabel(DGConex->CurrentRow(), DGConex->CurrentColumn())));
}

void TFormDistriConex::CBFijarConexClick() { logic_->SetFixed(CBFijarConex->isChecked()); }

void TFormDistriConex::BOtraClick()
{
    if (logic_->OtherArrangement() == PanelMove::Changed)
        ShowGrid();
}

void TFormDistriConex::BOtra2Click()
{
    // The level to rearrange is the current row, so the logic is told of it before it looks for
    // another arrangement.
    logic_->SelectRow(DGConex->CurrentRow());
    if (logic_->OtherLevelArrangement() == PanelMove::Changed)
        ShowGrid();
}

void TFormDistriConex::BColorConexClick()
{
    dbf::Cursor& conex = main_.program.dm.TablaConex;
    if (!conex.Active() || conex.IsEmpty())
        return;
    Host& host = main_.host();
    const std::optional<ColourChoice> c =
        PickRowColours(this, host, main_.program.app.LanguageFile.File(), conex,
                       FromCp1252(MessageText(host, "SColorConexHor", "Color de la conexión en el horario")), runPicker);
    if (c) {
        ShapeMuestraConex->SetBrush(c->ColorFondo, c->EstiloFondo);
        ShapeMuestraSolidoConex->SetBrush(c->ColorFondo, 0);
        ShapeMuestraConex->SetTextColour(c->ColorLetra);
        ShapeMuestraSolidoConex->SetTextColour(c->ColorLetra);
    }
    // The connection's header takes the row's colours in any case.
    const int32_t n = logic_->CurrentConnection();
    Model& m = main_.model();
    // The number must be a valid index into the connections, from 1 to 999, and the table must
    // have a current row to read from.
    if (n >= 1 && n <= 999 && static_cast<size_t>(n) < m.Connections.size() && conex.RecNo() >= 0) {
        Connection& header = m.Connections[static_cast<size_t>(n)];
        // The colour the header already has is passed as the one to keep, so an empty colour text
        // in the row leaves the header unchanged.
        header.backgroundColour = SampleColour(FieldText(conex, "COLORFONDO"), header.backgroundColour,
                                               kDefaultSampleBackground);
        header.fillStyle = BrushStyleOf(FieldInteger(conex, "ESTILOFOND"));
        header.fontColour = SampleColour(FieldText(conex, "COLORFUENT"), header.fontColour, kDefaultSampleText);
    }
    if (TMarcoDatos* f = Frame(); f && f->DBGridConex)
        f->DBGridConex->viewport()->update();
}

void TFormDistriConex::BActDistribSesClick()
{
    dbf::Cursor& conex = main_.program.dm.TablaConex;
    TMarcoDatos* f = Frame();
    if (!conex.Active() || conex.IsEmpty() || !f)
        return;
    DataFrameCore& core = f->Core();
    // The logic calls back to empty the error table and adjust its pane, so it needs no knowledge
    // of the frame. The reference to core is good only during this call.
    const RebuildOutcome done = logic_->Rebuild([&core] {
        core.ClearErrorsTable();
        core.AdjustErrorPane();
    });
    // Any other outcome leaves the grid, the commands and the frame as they are.
    if (done != RebuildOutcome::Rebuilt)
        return;
    // The frame's side: the connection's lines shown again, numbered.
    core.HideUnusedColumns();
    if (conex.RecNo() >= 0 && ConnectionNumberOf(FieldText(conex, "ABREV")) != kNone) {
        if (logic_->Flexible() && f->LFlex)
            f->LFlex->setText(FromCp1252(MessageText(main_.host(), "SFlexible", "Flexible")));
        ShowGrid();
    }
    core.Commands().Disable({EditCommand::Filter});
    core.CommandsChanged();
    // The solution frame may not exist; its statistics are renewed only if it does.
    if (main_.MarcoSoluc) {
        main_.MarcoSoluc->RefreshStatsPanel();
        main_.MarcoSoluc->update();
    }
    core.FilterLinesToEntity();
    if (f->DBGridConex)
        f->DBGridConex->viewport()->update();
}

void RegisterConnectionPanel()
{
    // Registering builds nothing: the panel is made when the maker is called with the main window.
    // It is made without a parent, so whoever calls the maker has to place it and see to its
    // lifetime.
    Windows().windows["TFormDistriConex"] = [](TMainForm& main) -> QWidget* { return new TFormDistriConex(main); };
}

} // namespace zw
