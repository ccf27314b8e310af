/*
 * Shows and edits weekly preference codes in four blocks side by side, for a line, a teacher, a
 * group and a room, each with an expression box above a grid. The codes live in one
 * PreferenceEditor: the grid models ask it for each cell, and ShowState refills boxes, labels and
 * buttons from it. Focus drives the flow, since entering a box or grid tells the editor which
 * block is current and leaving a box hands over its text. A key typed in a grid goes straight to
 * the editor, then a signal repaints the codes. The command buttons never take the focus, so cut,
 * copy and the assistant first commit the box being typed in.
 */
#include "conditions/ui/form_pref.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "conditions/ui/expression_box.h"
#include "conditions/ui/form_pref_asist.h"
#include "conditions/ui/record_lookup.h"
#include "model/host.h"
#include "platform/qt/window_fit.h"
#include "shell/program.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of the usual RGB order: 0x0000FF
// gives pure red and 0xFF0000 pure blue.
QColor Colour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void PaintLabel(QLabel* label, uint32_t colour)
{
    // A label does not fill its own background by default, so without this the Window colour set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Colour(colour));
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
}

// The cells: the code's colours, the code in the middle, a frame round the
// current cell while the grid has the focus.
class PrefCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        p->setPen(QColor(0x90, 0x90, 0x90));
        // A one-pixel outline covers one pixel more than the rectangle's width and height. Taking
        // one off keeps it inside: an 18-pixel cell gets a rectangle of 17, drawn over pixels 0 to
        // 17.
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(QColor(255, 215, 0));
            pen.setWidth(2);
            p->setPen(pen);
            p->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
        p->restore();
    }
};

// Both the sizing of the sections and sizeHint use these two measures, so the widget and its cells
// agree. An M of 12 pixels gives a 20-pixel cell, while one of 9 would give 17 and is raised to
// 18.
int CellWidth(const QFontMetrics& fm) { return std::max(18, fm.horizontalAdvance(QLatin1Char('M')) + 8); }
int CellHeight(const QFontMetrics& fm) { return std::max(18, fm.height() + 4); }

} // namespace

// ---- The grid -------------------------------------------------------------------------------------

PrefGridModel::PrefGridModel(PreferenceEditor& editor, PrefBlock block, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor), block_(block)
{
}

// A cell has no children, so a valid parent has no rows. The period count is held between 0 and
// MaxPeriods, which turns a negative count into an empty grid.
int PrefGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::clamp(editor_.model().Periods, 0, MaxPeriods);
}

// The number of columns is fixed whatever the week; the view hides those that the week lacks.
int PrefGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kPrefGridColumns; }

// Qt counts rows and columns from 0 and the preference functions from 1, so row 0, column 2 is
// asked for as period 1, column 3. An invalid index gives -1, which callers take as no cell.
int PrefGridModel::CellOf(const QModelIndex& index) const
{
    return index.isValid() ? PrefGridCell(editor_.model(), index.row() + 1, index.column() + 1) : -1;
}

QVariant PrefGridModel::data(const QModelIndex& index, int role) const
{
    const int cell = CellOf(index);
    if (cell < 0)
        return {};
    // The code is fetched afresh for each role and never kept here, so a repaint is enough to show
    // a change made in the editor.
    const char code = editor_.Displayed(block_, cell);
    switch (role) {
    case Qt::DisplayRole: return QString(QLatin1Char(code));
    case Qt::BackgroundRole: return Colour(PreferenceCellColours(code).background);
    case Qt::ForegroundRole: return Colour(PreferenceCellColours(code).text);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant PrefGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QString::fromLatin1(PrefColumnHeading(section + 1));
    return QString::number(section + 1);
}

// Makes the view read the number of rows again after the week has changed. A reset also drops the
// current cell, which is why SizeToWeek remembers it beforehand.
void PrefGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// Asks for a repaint while keeping the current cell, unlike a reset. With no periods there is no
// last row to name, so nothing is emitted.
void PrefGridModel::CodesChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

PrefGridView::PrefGridView(PreferenceEditor& editor, PrefBlock block, const char* name, QWidget* parent)
    : QTableView(parent), editor_(editor), block_(block), model_(editor, block)
{
    setObjectName(name);
    setModel(&model_);
    // The view does not take ownership of a delegate, so the delegate is made its child and goes
    // with it.
    setItemDelegate(new PrefCellDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    // No cell editor opens, since keyPressEvent turns keys into codes itself.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(true);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrefGridView::SizeToWeek()
{
    // Every filling of the blocks sizes the grids again: the cell the user
    // clicked or typed into stays current when the week still has it, so
    // that the keys that follow reach it.
    const QModelIndex was = currentIndex();
    model_.Reset();
    if (was.isValid() && was.row() < model_.rowCount() && PrefColumnVisible(editor_.model(), was.column() + 1))
        setCurrentIndex(model_.index(was.row(), was.column()));
    const QFontMetrics fm(font());
    const int w = CellWidth(fm);
    const int h = CellHeight(fm);
    // Lowered before the sizes are set, because a header would widen any section smaller than its
    // own minimum.
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setDefaultSectionSize(w);
    verticalHeader()->setDefaultSectionSize(h);
    for (int c = 0; c < kPrefGridColumns; ++c) {
        setColumnHidden(c, !PrefColumnVisible(editor_.model(), c + 1));
        setColumnWidth(c, w);
    }
    for (int r = 0; r < model_.rowCount(); ++r)
        setRowHeight(r, h);
    // With both scroll bars off, cells beyond the edge could not be reached by scrolling, so the
    // widget takes exactly the size its visible cells need.
    setFixedSize(sizeHint());
    updateGeometry();
}

// Adds the header, the visible columns or rows and both sides of the frame, plus one pixel. With a
// 22-pixel row header, five visible columns of 20 and a frame of 1, the width is 22 + 100 + 2 + 1
// = 125.
QSize PrefGridView::sizeHint() const
{
    const QFontMetrics fm(font());
    int columns = 0;
    for (int c = 0; c < kPrefGridColumns; ++c)
        columns += PrefColumnVisible(editor_.model(), c + 1) ? 1 : 0;
    const int frame = 2 * frameWidth();
    const int width = verticalHeader()->sizeHint().width() + columns * CellWidth(fm) + frame + 1;
    const int height = horizontalHeader()->sizeHint().height() + model_.rowCount() * CellHeight(fm) + frame + 1;
    return {width, height};
}

// Gives the key to the editor, which decides what it does to the code and whether the current cell
// moves on. Without a cell the key is dropped.
void PrefGridView::TypeIntoCurrentCell(char key)
{
    const QModelIndex at = currentIndex();
    const int cell = model_.CellOf(at);
    if (cell < 0)
        return;
    const PreferenceEditor::KeyResult r = editor_.TypeKey(block_, cell, key);
    // Sent before the move: the window answers by repainting the codes without resetting the
    // model, so the current cell still stands. The position is then counted from 1 for the search
    // and back from 0 for the index.
    emit typed();
    if (r.advance) {
        const PrefGridPosition next = NextPrefGridPosition(editor_.model(), {at.row() + 1, at.column() + 1});
        setCurrentIndex(model_.index(next.row - 1, next.column - 1));
    }
}

void PrefGridView::keyPressEvent(QKeyEvent* event)
{
    char key = 0;
    // Combinations with Ctrl, Alt or Meta are not taken as codes, so they go on to the table view
    // as commands.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Enter is passed on as a carriage return, and Delete or Backspace as the dot, the legend's
    // code for a free cell. They are tested before the modifiers, so they count as codes even with
    // Ctrl held.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = '\r';
    else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        key = '.';
    else if (!command && event->text().size() == 1 && event->text()[0].isPrint())
        key = ToCp1252(event->text())[0];
    // Keys without printable text, such as the arrows, leave the code at zero and keep their usual
    // movement in the table.
    if (!key || !currentIndex().isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    TypeIntoCurrentCell(key);
}

void PrefGridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // A grid entered for the first time has no current cell, and typed codes would have nowhere to
    // go, so the first cell is chosen. With no periods that index is invalid and the grid stays
    // without one.
    if (!currentIndex().isValid())
        setCurrentIndex(model_.index(0, 0));
    emit entered();
}

void PrefGridView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // A popup menu takes the focus only for a while; counting that as leaving would make the
    // editor drop the block while its menu is open.
    if (event->reason() != Qt::PopupFocusReason)
        emit left();
}

// ---- The legend --------------------------------------------------------------------------------------

PrefLegend::PrefLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName("ImagePref");
    // Takes no width until the editor's legend width is applied through SetLegendWidth.
    setFixedSize(0, 20);
}

// Zero or less hides the legend altogether, so callers need no separate call for visibility.
void PrefLegend::SetLegendWidth(int width)
{
    width_ = std::max(width, 0);
    setFixedWidth(width_);
    setVisible(width_ > 0);
}

void PrefLegend::paintEvent(QPaintEvent*)
{
    static const char kCodes[] = ".pxzado123456789";
    // The first seven codes serve every block; the nine digits after them, for simultaneous
    // sessions in a room, are drawn only when the legend is at least as wide as the room legend.
    const int count = width_ >= kRoomLegendWidth ? 16 : 7;
    if (width_ <= 0)
        return;
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const double step = static_cast<double>(width_) / count;
    for (int i = 0; i < count; ++i) {
        // Each width is the difference of two rounded-down edges, so neighbours meet without gaps
        // even when the step is not whole. At 100 pixels for 7 codes the cells start at 0, 14, 28,
        // 42 and 57, which makes the fourth 15 wide and the three before it 14.
        const QRect r(static_cast<int>(i * step), 0, static_cast<int>((i + 1) * step) - static_cast<int>(i * step),
                      height());
        const PrefCellColours c = PreferenceCellColours(kCodes[i]);
        p.fillRect(r, Colour(c.background));
        p.setPen(Colour(c.text));
        p.drawText(r, Qt::AlignCenter, QString(QLatin1Char(kCodes[i])));
    }
}

// ---- The window ---------------------------------------------------------------------------------------

TFormPref* PreferenceEditorOf(TMainForm& main) { return qobject_cast<TFormPref*>(main.FormPref.data()); }

// The blocks must be built before the row, the named members and the sizing can use their widgets.
// The state is shown last, once the editor has filled its blocks.
TFormPref::TFormPref(TMainForm& main, QWidget* parent) : QWidget(parent), main_(main), editor_(main.model())
{
    setObjectName("FormPref");
    setWindowTitle(QString::fromUtf8("Preferencias"));
    Host& h = main.host();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    BCortar = NamedButton(this, "BCortar", QString::fromUtf8("Cortar"));
    BCopiar = NamedButton(this, "BCopiar", QString::fromUtf8("Copiar"));
    BPegar = NamedButton(this, "BPegar", QString::fromUtf8("Pegar"));
    BPegarEn = NamedButton(this, "BPegarEn", QString::fromUtf8("Pegar en"));
    BAsistente = NamedButton(this, "BAsistente", QString::fromUtf8("Asistente"));
    for (QPushButton* b : {BCortar, BCopiar, BPegar, BPegarEn, BAsistente}) {
        // The buttons leave the focus in the box or grid they act on.
        b->setFocusPolicy(Qt::NoFocus);
        // Stays off until ShowState enables the commands that the editor allows.
        b->setEnabled(false);
        bar->addWidget(b);
    }
    bar->addSpacing(8);
    ImagePref = new PrefLegend(this);
    ImagePref->setToolTip(FromCp1252(MessageText(
        h, "SLeyendaPref",
        ". libre, p evitar si es posible, x prohibido, z prohibido absolutamente, a principio de intervalo, "
        "d final de intervalo, o obligatorio, 1 a 9 sesiones a la vez en el aula")));
    bar->addWidget(ImagePref);
    bar->addStretch(1);
    column->addLayout(bar);

    // The blocks ask for the room they take side by side, so that a side
    // panel with room to spare shows them all; they scroll where it has not.
    auto* inner = new QWidget;
    inner->setObjectName("PanelBloques");
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = ScrollingBody(inner, this);
    // SizePreferenceGrids finds the area by this name; a different one here would leave its
    // geometry without an update.
    scroll->setObjectName("ScrollPref");
    column->addWidget(scroll, 1);

    BuildBlock(PrefBlock::Line, "Draw3DAsig2", "LAsig", "stRecuento", "EditPref", "gridPref");
    BuildBlock(PrefBlock::Teacher, "Draw3DProf2", "LProf", "stRecuentoProf", "EditPrefProf", "gridPrefProf");
    BuildBlock(PrefBlock::Group, "Draw3DGrup2", "LGrup", "stRecuentoGrup", "EditPrefGrup", "gridPrefGrup");
    BuildBlock(PrefBlock::Room, "Draw3DAula2", "LAula", "stRecuentoAula", "EditPrefAula", "gridPrefAula");
    for (PrefBlock b : kPrefBlocks)
        row->addWidget(Panel(b), 0, Qt::AlignTop);
    row->addStretch(1);

    // These members are further names for the widgets just built, not new ones, while the loops in
    // this class reach them by block.
    Draw3DAsig2 = Panel(PrefBlock::Line);
    Draw3DProf2 = Panel(PrefBlock::Teacher);
    Draw3DGrup2 = Panel(PrefBlock::Group);
    Draw3DAula2 = Panel(PrefBlock::Room);
    LAsig = NameLabel(PrefBlock::Line);
    LProf = NameLabel(PrefBlock::Teacher);
    LGrup = NameLabel(PrefBlock::Group);
    LAula = NameLabel(PrefBlock::Room);
    stRecuento = CountLabel(PrefBlock::Line);
    stRecuentoProf = CountLabel(PrefBlock::Teacher);
    stRecuentoGrup = CountLabel(PrefBlock::Group);
    stRecuentoAula = CountLabel(PrefBlock::Room);
    EditPref = Box(PrefBlock::Line);
    EditPrefProf = Box(PrefBlock::Teacher);
    EditPrefGrup = Box(PrefBlock::Group);
    EditPrefAula = Box(PrefBlock::Room);
    gridPref = Grid(PrefBlock::Line);
    gridPrefProf = Grid(PrefBlock::Teacher);
    gridPrefGrup = Grid(PrefBlock::Group);
    gridPrefAula = Grid(PrefBlock::Room);

    connect(BCortar, &QPushButton::clicked, this, [this] { BCortarClick(); });
    connect(BCopiar, &QPushButton::clicked, this, [this] { BCopiarClick(); });
    connect(BPegar, &QPushButton::clicked, this, [this] { BPegarClick(); });
    connect(BPegarEn, &QPushButton::clicked, this, [this] { BPegarEnClick(); });
    connect(BAsistente, &QPushButton::clicked, this, [this] { BAsistenteClick(); });

    SizePreferenceGrids();
    // Calls the editor directly and not the window's own loading method, so the title keeps its
    // plain form until a later load.
    editor_.LoadPreferenceGrids();
    ShowState();
    MarkDesignedCaptions(*this);
}

TFormPref::~TFormPref()
{
    // The boxes and grids lose the focus while they go: nothing is stored
    // then.
    for (const BlockWidgets& w : blocks_) {
        // The base class deletes the child widgets after editor_ and the other members are gone,
        // so a signal still connected would run a handler on destroyed members.
        disconnect(w.box, nullptr, this, nullptr);
        disconnect(w.grid, nullptr, this, nullptr);
    }
}

// Makes one block and ties its focus signals to the editor. The handlers capture the block by
// value because they outlive this call; the panel stays hidden until ShowState finds its block
// visible.
void TFormPref::BuildBlock(PrefBlock b, const char* panelName, const char* nameLabel, const char* countLabel,
                           const char* boxName, const char* gridName)
{
    BlockWidgets& w = blocks_[Index(b)];
    w.panel = new QFrame(this);
    w.panel->setObjectName(panelName);
    w.panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(w.panel);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    w.name = NamedLabel(w.panel, nameLabel, QString());
    w.name->setWordWrap(true);
    // Room for two lines is kept even for a short name, so the box and grid below do not shift
    // between a one-line and a two-line name. A line spacing of 15 gives a minimum of 34.
    w.name->setMinimumHeight(w.name->fontMetrics().lineSpacing() * 2 + 4);
    w.name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w.counts = NamedLabel(w.panel, countLabel, QString());
    w.counts->setWordWrap(true);
    PaintLabel(w.name, kLabelColour);
    PaintLabel(w.counts, kLabelColour);
    w.box = new ExpressionBox(boxName, w.panel);
    w.box->setFixedHeight(w.box->fontMetrics().lineSpacing() * 3 + 10);
    w.grid = new PrefGridView(editor_, b, gridName, w.panel);
    column->addWidget(w.name);
    column->addWidget(w.counts);
    column->addWidget(w.box);
    column->addWidget(w.grid, 0, Qt::AlignLeft);
    column->addStretch(1);
    w.panel->setMinimumWidth(150);
    w.panel->hide();

    connect(w.box, &ExpressionBox::entered, this, [this, b] {
        editor_.Enter(b, false);
        ShowState();
    });
    connect(w.box, &ExpressionBox::left, this, [this, b] {
        // A box whose block was filled again meanwhile stores nothing.
        if (editor_.Focused() == b)
            editor_.LeaveBox(Box(b)->Text());
        else
            editor_.LeaveGrid();
        ShowState();
    });
    connect(w.grid, &PrefGridView::entered, this, [this, b] {
        editor_.Enter(b, true);
        ShowState();
    });
    // No text is handed over here, since each key typed in the grid has already reached the
    // editor.
    connect(w.grid, &PrefGridView::left, this, [this] {
        editor_.LeaveGrid();
        ShowState();
    });
    // A typed code changes only cells and labels, so the lighter refresh is enough and the grid
    // keeps its current cell.
    connect(w.grid, &PrefGridView::typed, this, [this] { ShowCodes(); });
}

void TFormPref::SizePreferenceGrids()
{
    // When MacrosPref is zero the preferences are edited in the grids alone, and the boxes and the
    // assistant are hidden.
    const bool expressions = main_.model().MacrosPref != 0;
    for (PrefBlock b : kPrefBlocks) {
        Grid(b)->SizeToWeek();
        Box(b)->setVisible(expressions);
        // Uses the width that SizeToWeek has just fixed, so it must come after it. A grid of 125
        // leaves the panel at 150, one of 200 asks for 208.
        Panel(b)->setMinimumWidth(std::max(150, Grid(b)->width() + 8));
    }
    BAsistente->setVisible(expressions);
    // The blocks' area asks again for the room they now take: a scroll area
    // does not hear of its content's new size by itself.
    if (auto* blocks = findChild<QScrollArea*>("ScrollPref"))
        blocks->updateGeometry();
}

void TFormPref::LoadPreferenceGrids()
{
    // The plain title is remembered once, on the first load; otherwise each load would append
    // another colon to the one before.
    if (caption_.isEmpty())
        caption_ = windowTitle();
    // The editor is filled first and the grids sized afterwards, so they measure the week that was
    // just loaded.
    editor_.LoadPreferenceGrids();
    SizePreferenceGrids();
    setWindowTitle(caption_ + ": ");
    // A box or grid that keeps the focus through the filling keeps its block
    // the focused one.
    for (PrefBlock b : kPrefBlocks) {
        if (!editor_.Block(b).visible)
            continue;
        if (Box(b)->hasFocus())
            editor_.Enter(b, false);
        else if (Grid(b)->hasFocus())
            editor_.Enter(b, true);
    }
    ShowState();
}

// Refreshes the cells and labels but leaves the box texts alone, so an expression being typed is
// not overwritten.
void TFormPref::ShowCodes()
{
    for (PrefBlock b : kPrefBlocks) {
        Grid(b)->Model().CodesChanged();
        Grid(b)->viewport()->update();
        const PrefBlockState& s = editor_.Block(b);
        NameLabel(b)->setText(FromCp1252(s.nameLabel));
        CountLabel(b)->setText(FromCp1252(s.countLabel));
    }
}

void TFormPref::ShowState()
{
    // Hiding a panel can move the focus, and the focus handlers call this method again. The flag
    // makes such a nested call return at once and lets the outer one finish.
    if (showing_)
        return;
    showing_ = true;
    const PrefBlock lit = editor_.Highlighted();
    for (PrefBlock b : kPrefBlocks) {
        const PrefBlockState& s = editor_.Block(b);
        Panel(b)->setVisible(s.visible);
        // A box that already holds the stored text is not written again, so an ordinary refresh
        // does not disturb it.
        if (Box(b)->Text() != s.text)
            Box(b)->SetText(s.text);
        const uint32_t colour = b == lit ? kFocusedLabelColour : kLabelColour;
        PaintLabel(NameLabel(b), colour);
        PaintLabel(CountLabel(b), colour);
    }
    ShowCodes();
    ImagePref->SetLegendWidth(editor_.LegendWidth());
    const PrefCommands& c = editor_.Commands();
    const bool expressions = main_.model().MacrosPref != 0;
    BCortar->setEnabled(c.cut);
    BCopiar->setEnabled(c.copy);
    BPegar->setEnabled(c.paste);
    BPegarEn->setEnabled(c.pasteInto);
    // The assistant works on expressions, so the editor's permission alone is not enough to enable
    // it.
    BAsistente->setEnabled(c.assistant && expressions);
    BAsistente->setVisible(expressions);
    showing_ = false;
}

// Cell and header sizes depend on the font, which can change between construction and showing, so
// they are measured again here.
void TFormPref::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SizePreferenceGrids();
    ShowState();
}

void TFormPref::CommitEdits() { CommitFocusedBox(); }

// Stores the text of the focused box without waiting for it to lose the focus. It does nothing
// when no block is focused or when the focus is in the grid, and unchanged text is not stored
// again. The display is left to the caller.
void TFormPref::CommitFocusedBox()
{
    const PrefBlock b = editor_.Focused();
    if (b == PrefBlock::None || !Box(b)->hasFocus())
        return;
    const std::string typed = Box(b)->Text();
    if (typed != editor_.Block(b).text)
        editor_.StoreExpression(b, typed);
}

void TFormPref::BCortarClick()
{
    // Clicking the button leaves the focus in the box, so its text has not been stored yet;
    // without this step the editor would cut the older expression.
    CommitFocusedBox();
    editor_.Cut();
    ShowState();
}

void TFormPref::BCopiarClick()
{
    CommitFocusedBox();
    editor_.Copy();
    ShowState();
}

void TFormPref::BPegarClick()
{
    editor_.Paste();
    ShowState();
}

// Pastes the buffer into several records at once, for teachers, groups or rooms. A line block or
// an empty buffer ends it before any list is offered.
void TFormPref::BPegarEnClick()
{
    const PrefBlock b = editor_.Focused();
    if (!editor_.BufferFilled() || (b != PrefBlock::Teacher && b != PrefBlock::Group && b != PrefBlock::Room))
        return;
    // A chooseRecords function, when set, stands in for the selection dialog and must return the
    // same kind of optional list.
    const std::optional<std::vector<std::string>> names =
        chooseRecords ? chooseRecords(b) : ChooseRecords(main_.host(), main_.program.dm, b, this);
    // No value means the choice was abandoned and nothing is pasted. An empty list is a value and
    // still goes on to the editor.
    if (!names)
        return;
    editor_.PasteInto(*names);
    ShowState();
}

void TFormPref::BAsistenteClick()
{
    // The assistant starts from the stored expression, so text still being typed is stored first.
    CommitFocusedBox();
    const PrefBlock b = editor_.Focused();
    if (b == PrefBlock::None)
        return;
    TFormPrefAsist assistant(main_.model(), this);
    if (const IniFile* language = main_.program.app.LanguageFile.File())
        TranslateForm(assistant, *language);
    assistant.SetSample(editor_.Block(b).text);
    // As above, a function that is set replaces the modal run, and its result is read in the same
    // way: 1, the value of an accepted dialog, takes the new text, while any other leaves the
    // expression as it was.
    const int result = runAssistant ? runAssistant(assistant) : assistant.exec();
    if (result == 1)
        editor_.TakeAssistantText(assistant.Sample());
    ShowState();
}

} // namespace zw
