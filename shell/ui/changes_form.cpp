/*
 * Shows proposed moves of sessions in a modal dialog, with their valuation and a coloured week
 * grid for each teacher, group or room they touch. ShowChangesWindow creates the form, translates
 * it, lets PrepareShow fill it and turns the button pressed into a result. Navigation changes the
 * shown combination in the shared ChangesState and calls Actualiza, which decides what is visible,
 * rewrites the texts and rebuilds the grids. LayoutGrids then arranges the grids in rows, and does
 * so again whenever the available width changes. The form and its grids refer to the caller's
 * model, table and state, which must outlive them.
 */
#include "shell/ui/changes_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/window_fit.h"
#include "shell/ui/named_widgets.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// The form registered last, returned by CurrentChangesForm. The constructor sets it and the
// destructor clears it, so it is null while no form is registered.
TFormVerCambios* g_form = nullptr;

QString Q(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }


// Red is in the low byte and blue in the third: 0x0000FF is pure red, and 0xFF8000 gives red 0,
// green 128, blue 255.
QColor Bgr(int32_t colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

const ResourceTable& TableOf(const Model& m, ResourceKind kind)
{
    return kind == ResourceKind::Group ? m.Groups : kind == ResourceKind::Teacher ? m.Teachers : m.Rooms;
}

QLabel* Caption(QWidget* parent, const char* name, const char* utf8)
{
    auto* l = new QLabel(QString::fromUtf8(utf8), parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The week grid of one teacher, group or room, with the cells the moves of
// the record shown leave and reach coloured.
class ResourceWeekGrid : public QWidget {
public:
    // All the sizes are worked out here from the week and the font, and painting relies on them. A
    // change of days, periods or half hours therefore needs new grids, which Actualiza makes.
    ResourceWeekGrid(QWidget* parent, Model& m, const CombinationRecord& record, ResourceKind kind,
                     int32_t index)
        : QWidget(parent), m_(m), record_(record), kind_(kind), index_(index), font_("Arial")
    {
        // The headings and the subjects are sized to their texts: whole day
        // names, whole period labels, and a subject abbreviation per cell.
        font_.setPointSize(8);
        const QFontMetrics fm(font_);
        firstRowHeight_ = fm.height() + 4;
        // With half hours a period holds two lines of text, one for each half: a font 14 pixels
        // high gives rows of 32 instead of 16.
        rowHeight_ = (fm.height() + 2) * (m.MediasHoras ? 2 : 1);
        columnWidth_ = std::max(32, fm.horizontalAdvance("MMMMM") + 12);
        for (int d = 0; d < m.Days && d < MaxDays; ++d)
            columnWidth_ = std::max(columnWidth_, fm.horizontalAdvance(DayName(d)) + 8);
        firstColumnWidth_ = 18;
        for (int r = 0; r < m.Periods; ++r)
            firstColumnWidth_ = std::max(firstColumnWidth_, fm.horizontalAdvance(PeriodLabel(r)) + 8);
        // Each row has one more pixel for its grid line. With a heading of 18 and six rows of 16
        // the height is 18 + 6 * 17 + 1 = 121.
        setFixedSize(firstColumnWidth_ + m.Days * columnWidth_ + 1,
                     firstRowHeight_ + m.Periods * (rowHeight_ + 1) + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setFont(font_);
        const ResourceTable& table = TableOf(m_, kind_);
        const Resource* resource = table.At(index_);
        // An index without a resource leaves the grid blank.
        if (!resource)
            return;
        const int perDay = m_.HalfSlotsPerDay();
        // Headings: day names and period labels.
        p.fillRect(0, 0, width(), firstRowHeight_, QColor(0xD4, 0xD0, 0xC8));
        p.fillRect(0, 0, firstColumnWidth_, height(), QColor(0xD4, 0xD0, 0xC8));
        const QFontMetrics fm(font_);
        for (int d = 0; d < m_.Days && d < MaxDays; ++d)
            p.drawText(QRect(firstColumnWidth_ + d * columnWidth_ + 3, 0, columnWidth_ - 3, firstRowHeight_),
                       Qt::AlignVCenter, fm.elidedText(DayName(d), Qt::ElideRight, columnWidth_ - 4));
        for (int r = 0; r < m_.Periods; ++r)
            p.drawText(QRect(3, firstRowHeight_ + r * (rowHeight_ + 1), firstColumnWidth_ - 3, rowHeight_),
                       Qt::AlignVCenter, PeriodLabel(r));
        for (int d = 0; d < m_.Days; ++d) {
            for (int r = 0; r < m_.Periods; ++r) {
                const QRect cell(firstColumnWidth_ + d * columnWidth_, firstRowHeight_ + r * (rowHeight_ + 1),
                                 columnWidth_ - 1, rowHeight_);
                // Half-slots are numbered through the week, two for each period. With 12 a day,
                // day 1 and period 2 (both from zero) start at 12 + 4 = 16, and the lower half is
                // 17.
                const int h0 = d * perDay + 2 * r;
                // Without half hours only the first half-slot of the period is looked at, and it
                // fills the whole cell.
                if (!m_.MediasHoras) {
                    DrawHalf(p, cell, *resource, h0, -1);
                } else {
                    const QRect upper(cell.left(), cell.top(), cell.width(), rowHeight_ / 2);
                    const QRect lower(cell.left(), cell.top() + rowHeight_ / 2, cell.width(), rowHeight_ - rowHeight_ / 2);
                    const int32_t top = DrawHalf(p, upper, *resource, h0, -1);
                    if (DrawHalf(p, lower, *resource, h0 + 1, top) >= 0) {
                        p.setPen(Qt::black);
                        p.drawLine(cell.left(), upper.bottom() + 1, cell.right(), upper.bottom() + 1);
                    }
                }
            }
        }
        // Grid lines.
        p.setPen(QColor(0x80, 0x80, 0x80));
        // The lines fall on the pixel left free between cells, which are one pixel narrower than
        // their column. The loops run to Days and Periods inclusive to close the right and bottom
        // edges.
        for (int d = 0; d <= m_.Days; ++d)
            p.drawLine(firstColumnWidth_ + d * columnWidth_ - 1, 0, firstColumnWidth_ + d * columnWidth_ - 1,
                       firstRowHeight_ + m_.Periods * (rowHeight_ + 1));
        for (int r = 0; r <= m_.Periods; ++r)
            p.drawLine(0, firstRowHeight_ + r * (rowHeight_ + 1) - 1, firstColumnWidth_ + m_.Days * columnWidth_,
                       firstRowHeight_ + r * (rowHeight_ + 1) - 1);
    }

private:
    QString DayName(int d) const
    {
        // A day without a name, or past the table of names, shows its number counted from 1.
        const std::string_view name = d < MaxDays ? TextOf(m_.DayNames[d]) : std::string_view();
        return name.empty() ? QString::number(d + 1) : Q(name);
    }
    QString PeriodLabel(int r) const
    {
        // The period rows advance by half periods, so period r is at row 2r: r = 2 reads row 4.
        // Where that row is outside the frame or has no label, the number 3 is shown instead.
        const int row = 2 * r;
        const std::string_view label =
            row < PeriodRowsPerFrame ? TextOf(m_.PeriodTexts[0][row].secondLabel) : std::string_view();
        return label.empty() ? QString::number(r + 1) : Q(label);
    }

    int32_t SessionAt(int h) const
    {
        // The session the model has there now, before the moves of the record are considered. The
        // first occupancy layer wins; the second is read only when the first has no session. A
        // half-slot outside the grid counts as empty.
        if (h < 0 || h >= GridCells)
            return -1;
        const ResourceTable& table = TableOf(m_, kind_);
        const int32_t s0 = table.Occ(static_cast<size_t>(index_), 0, h);
        return s0 >= 0 ? s0 : table.Occ(static_cast<size_t>(index_), 1, h);
    }

    // Draws one half-slot; returns the session shown there (-1 none).
    // `above` is the session shown in the upper half (-1 for the upper half).
    int32_t DrawHalf(QPainter& p, const QRect& r, const Resource& resource, int h, int32_t above)
    {
        // The cell shows the week as the record would leave it: a session the moves bring here
        // replaces the present one, -2 empties the cell, and another negative value leaves what
        // the model has. The model itself is not changed for this.
        int32_t session = SessionAt(h);
        const MoveAtCell at = FindMoveAtCell(m_, record_, kind_, index_, h);
        if (at.session >= 0)
            session = at.session;
        else if (at.session == -2)
            session = -1;
        // A negative colour means that the moves do not mark this cell, which stays white.
        const int32_t colour = MoveCellColour(at);
        p.fillRect(r, colour >= 0 ? Bgr(colour) : QColor(Qt::white));
        p.setPen(Qt::black);
        // The resource's own mark for this half-slot is drawn at the left edge, and the subject
        // starts further right to leave it room. A dot or a zero draws nothing, and a half-slot
        // past the end of the marks counts as a space.
        const char mark = h < static_cast<int>(resource.grid.size()) ? resource.grid[static_cast<size_t>(h)] : ' ';
        if (mark != '.' && mark != 0)
            p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter, QString(QChar(mark)));
        const int perDay = m_.HalfSlotsPerDay();
        // The text is looked up by day and half-slot within the day: with 12 a day, 16 is day 1,
        // half-slot 4. The test of perDay keeps the divisions from dividing by zero.
        const int cellText = perDay > 0 ? m_.solution->FindCellText(m_, h / perDay, h % perDay,
                                                                    TableOf(m_, kind_).KindLetter(), index_)
                                        : -1;
        if (IsSessionIndex(m_, session)) {
            // A lower half with the same assignments as the upper one does not repeat the subject,
            // unless the cell has a text of its own. The session is still returned, since the
            // caller uses it to tell an occupied half from an empty one.
            if (above >= 0 && cellText < 0 && SameAssignmentsAtCells(m_, session, above, h, h - 1))
                return session;
            p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter, Q(SubjectOf(session)));
            return session;
        }
        // A cell's own text appears only where no session is shown, and only its first line. The
        // result stays -1, because a text is not a session.
        if (cellText >= 0 && cellText < static_cast<int>(m_.CellTexts.size()))
            p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter,
                       Q(TextOf(m_.CellTexts[static_cast<size_t>(cellText)].lines[0])));
        return -1;
    }

    std::string SubjectOf(int32_t session) const
    {
        const int32_t subject = SubjectShownFor(m_, session, kind_, index_);
        // A subject number outside the table gives an empty text, so the cell keeps its colour
        // without a name.
        if (subject < 0 || subject >= static_cast<int32_t>(m_.SubjectNames.size()))
            return {};
        return std::string(TextOf(m_.SubjectNames[static_cast<size_t>(subject)].ABREV));
    }

    Model& m_;
    const CombinationRecord& record_;
    ResourceKind kind_;
    int32_t index_;
    QFont font_;
    int rowHeight_ = 12, firstRowHeight_ = 16, columnWidth_ = 32, firstColumnWidth_ = 18;
};

// Only the widgets are built here. The figures, moves and grids stay empty until PrepareShow or
// Actualiza runs, which leaves room to translate the captions in between.
TFormVerCambios::TFormVerCambios(QWidget* parent, Model& m, CombinationTable& table, ChangesState& state)
    : QDialog(parent), m_(m), table_(table), state_(state)
{
    setObjectName("FormVerCambios");
    setWindowTitle("Cambios");
    g_form = this;

    // ---- Top band ---------------------------------------------------------------
    auto* band = new QBoxLayout(QBoxLayout::LeftToRight);
    // The band and its two blocks, actions_ and figures_, are kept so that FitTopBand can measure
    // them and change the direction.
    band_ = band;
    auto button = [this](const char* name, const char* text) { return NamedButton(this, name, text); };
    BSalvarEstado_ = button("BSalvarEstado", "Salvar &estado actual");
    BPoner_ = button("BPoner", "&Poner");
    BNoPoner_ = button("BNoPoner", "&No poner");
    BAlto_ = button("BAlto", "&Alto");
    BPonerDesplazadas_ = button("BPonerDesplazadas", "Poner desplazadas (&Generar)");
    BPrimera_ = button("BPrimera", "&Primera");
    BAnterior_ = button("BAnterior", "&Anterior");
    BSiguiente_ = button("BSiguiente", "&Siguiente");
    BUltima_ = button("BUltima", "&Última");
    auto* actions = new QVBoxLayout;
    auto* row1 = new QHBoxLayout;
    for (QPushButton* b : {BSalvarEstado_, BPoner_, BNoPoner_, BAlto_, BPonerDesplazadas_})
        row1->addWidget(b);
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    LCombinaciones_ = Caption(this, "LCombinaciones", "Combinaciones: ");
    LActual_ = Caption(this, "LActual", "Actual: ");
    for (QPushButton* b : {BPrimera_, BAnterior_, BSiguiente_, BUltima_})
        row2->addWidget(b);
    row2->addSpacing(12);
    row2->addWidget(LCombinaciones_);
    row2->addSpacing(12);
    row2->addWidget(LActual_);
    row2->addStretch();
    actions->addLayout(row1);
    actions->addLayout(row2);
    band->addLayout(actions);
    actions_ = actions;
    auto* figures = new QHBoxLayout;
    figures_ = figures;

    // The valuation and the colour legend.
    auto* valuation = new QGridLayout;
    valuation->setHorizontalSpacing(8);
    valuation->addWidget(Caption(this, "LValoracion", "Valoración "), 0, 0);
    valuation->addWidget(Caption(this, "LHuecosProf", "Huecos en Profesores"), 0, 1, 1, 2, Qt::AlignCenter);
    valuation->addWidget(Caption(this, "LOtrasCond", "Otras condiciones no respetadas"), 0, 3, 1, 4, Qt::AlignCenter);
    const char* heads[][2] = {{"LTotal", "Total"}, {"LMedia", "Media"}, {"LX", "'x'"}, {"LP", "'p'"},
                              {"LAlternas", "Alternas:"}, {"LPonderacion", "Ponderación:"}, {"LValor", "Valor"}};
    // The headings take columns 1 to 7 in the order of the texts from ValuationTexts, which
    // DescribeCombination writes by position. Reordering one side alone would put figures under
    // the wrong heading.
    for (int i = 0; i < 7; ++i)
        valuation->addWidget(Caption(this, heads[i][0], heads[i][1]), 1, i + 1, Qt::AlignCenter);
    LPropuesta_ = Caption(this, "LPropuesta", "Propuesta");
    valuation->addWidget(LPropuesta_, 2, 0);
    valuation->addWidget(Caption(this, "LEstadoActual", "Estado actual"), 3, 0);
    // Row 0 is the proposal and row 1 the current state; both lie two rows lower in the layout,
    // below the headings.
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < 7; ++i) {
            auto* l = new QLabel(this);
            l->setObjectName(QString("LVal%1%2").arg(r).arg(i));
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(52);
            valuation_[r][i] = l;
            valuation->addWidget(l, r + 2, i + 1);
        }
    }
    figures->addLayout(valuation);
    auto* legend = new QVBoxLayout;
    const struct {
        const char* name;
        const char* text;
        int32_t colour;
    } keys[] = {{"LDestino", "Destino", kColourReached},
                {"LOrigen", "Origen", kColourLeft},
                {"LOrigenDestino", "Origen y destino", kColourLeftAndReached}};
    for (const auto& k : keys) {
        QLabel* l = Caption(this, k.name, k.text);
        l->setStyleSheet(QString("background: %1; padding: 1px 6px;").arg(Bgr(k.colour).name()));
        legend->addWidget(l);
    }
    legend->addStretch();
    figures->addLayout(legend);
    figures->addStretch();
    band->addLayout(figures);

    // ---- Below: moves or warnings on the left, grids on the right ----------------------
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* leftPanel = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    StringGridCambios_ = new QTableWidget(kChangeGridRows, 10, leftPanel);
    StringGridCambios_->setObjectName("StringGridCambios");
    StringGridCambios_->verticalHeader()->setVisible(false);
    StringGridCambios_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width for each of the ten columns. Another column also means changing the table's column
    // count and the loop that fills it in DescribeCombination.
    const int widths[] = {30, 63, 60, 59, 53, 25, 26, 40, 92, 87};
    for (int c = 0; c < 10; ++c)
        StringGridCambios_->setColumnWidth(c, widths[c] + 8);
    StringGridCambios_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    ListBox_ = new QListWidget(leftPanel);
    ListBox_->setObjectName("ListBox");
    ListBox_->setFont(QFont("Monospace"));
    leftLayout->addWidget(StringGridCambios_);
    leftLayout->addWidget(ListBox_);
    PageControl1_ = new QTabWidget(split);
    PageControl1_->setObjectName("PageControl1");
    const char* tabs[][2] = {{"TabProfesores", "Profesores"}, {"TabGrupos", "Grupos"}, {"TabAulas", "Aulas"}};
    for (int k = 0; k < 3; ++k) {
        scroll_[k] = new QScrollArea(PageControl1_);
        scroll_[k]->setObjectName(QString("ScrollBox%1").arg(k + 1));
        // LayoutGrids gives the page its size, and the scroll bars follow from it. A resizable
        // page would be stretched to the view instead.
        scroll_[k]->setWidgetResizable(false);
        auto* page = new QWidget;
        scroll_[k]->setWidget(page);
        PageControl1_->addTab(scroll_[k], QString::fromUtf8(tabs[k][1]));
        scroll_[k]->setProperty("tabName", tabs[k][0]);
    }
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({600, 680});
    // Moving the splitter changes the width of the tabs without resizing the dialog, so
    // resizeEvent would not rearrange the grids.
    connect(split, &QSplitter::splitterMoved, this, [this] { LayoutGrids(); });

    // All of it scrolls on a screen too small for it.
    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(band);
    main->addWidget(split, 1);
    outer->addWidget(ScrollingBody(body, this));

    // These four buttons close the dialog with their own code, which exec returns to
    // ShowChangesWindow.
    connect(BPoner_, &QPushButton::clicked, this, [this] { done(kChangesPut); });
    connect(BNoPoner_, &QPushButton::clicked, this, [this] { done(kChangesDontPut); });
    connect(BAlto_, &QPushButton::clicked, this, [this] { done(kChangesHalt); });
    connect(BPonerDesplazadas_, &QPushButton::clicked, this, [this] { done(kChangesPutDisplaced); });
    connect(BPrimera_, &QPushButton::clicked, this, [this] { Navigate(0); });
    connect(BAnterior_, &QPushButton::clicked, this, [this] { Navigate(1); });
    connect(BSiguiente_, &QPushButton::clicked, this, [this] { Navigate(2); });
    connect(BUltima_, &QPushButton::clicked, this, [this] { Navigate(3); });
    // Saving leaves the dialog open, and does nothing while no save function is set.
    connect(BSalvarEstado_, &QPushButton::clicked, this, [this] {
        if (saveState_)
            saveState_();
    });
    ResizeWithinScreen(*this, 1100, 700);
    MarkDesignedCaptions(*this);
}

TFormVerCambios::~TFormVerCambios()
{
    // The pointer is cleared only if it still names this form, so a form created later stays
    // registered.
    if (g_form == this)
        g_form = nullptr;
}

const CombinationRecord& TFormVerCambios::Shown() const
{
    // The number is brought within the records before use: -1 gives the first record, and one past
    // the end gives the last.
    const int r = std::clamp(state_.shownCombination, 0, kCombinationRecords - 1);
    return table_.records[static_cast<size_t>(r)];
}

int TFormVerCambios::GridCount(ResourceKind kind) const
{
    // The order teachers, groups, rooms is that of the tabs and of the kinds in Actualiza; the
    // three have to agree, since they share the index.
    const int k = kind == ResourceKind::Teacher ? 0 : kind == ResourceKind::Group ? 1 : 2;
    return static_cast<int>(grids_[k].size());
}

void TFormVerCambios::Navigate(int how)
{
    // The step is 0 for the first combination, 1 for the previous, 2 for the next and anything
    // else for the last. The count goes to the two moves that have to know where the combinations
    // end.
    const int count = table_.CombinationCount;
    if (how == 0)
        ShowFirstCombination(state_);
    else if (how == 1)
        ShowPriorCombination(state_);
    else if (how == 2)
        ShowNextCombination(state_, count);
    else
        ShowLastCombination(state_, count);
    Actualiza();
}

void TFormVerCambios::DescribeCombination()
{
    // A record with fewer moves than the one before would otherwise leave old rows below its own.
    StringGridCambios_->clearContents();
    const bool combinations = state_.mode == kChangesModeCombinations;
    if (combinations) {
        // The captions are taken at the first use rather than in the constructor, so they are
        // already translated. Later calls start again from these, so the new number replaces the
        // old one instead of following it.
        if (currentCaption_.isEmpty()) {
            combinationsCaption_ = LCombinaciones_->text().trimmed();
            currentCaption_ = LActual_->text().trimmed();
        }
        LCombinaciones_->setText(combinationsCaption_ + " " + QString::number(table_.CombinationCount));
        // Combinations are numbered from zero inside and from one on the screen.
        LActual_->setText(currentCaption_ + " " + QString::number(state_.shownCombination + 1));
        const ChangeGridRow title = CombinationTitleRow(*m_.host);
        QStringList heads;
        for (const std::string& t : title)
            heads << Q(t);
        StringGridCambios_->setHorizontalHeaderLabels(heads);
        const std::vector<ChangeGridRow> rows = CombinationRows(m_, Shown());
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 10; ++c)
                StringGridCambios_->setItem(static_cast<int>(r), c, new QTableWidgetItem(Q(rows[r][static_cast<size_t>(c)])));
        }
    }
    const std::array<std::string, 7> proposed = ValuationTexts(m_, Shown());
    // The figures of the current state have their own record in the table, so they do not depend
    // on which combination is shown.
    const std::array<std::string, 7> current = ValuationTexts(m_, table_.records[kStatisticsRecord]);
    for (int i = 0; i < 7; ++i) {
        valuation_[0][i]->setText(Q(proposed[static_cast<size_t>(i)]));
        valuation_[1][i]->setText(Q(current[static_cast<size_t>(i)]));
    }
}

void TFormVerCambios::Actualiza()
{
    // What can be seen depends on the state and the move log. The table of moves and the list of
    // messages exclude each other, and the row of proposed figures appears together with the
    // table.
    const ChangesButtons b = ChangesButtonsFor(state_, table_.MoveLog());
    BPoner_->setVisible(b.put);
    BPonerDesplazadas_->setVisible(b.putDisplaced);
    BAlto_->setVisible(b.halt);
    for (QPushButton* n : {BPrimera_, BAnterior_, BSiguiente_, BUltima_})
        n->setVisible(b.navigation);
    LCombinaciones_->setVisible(b.counters);
    LActual_->setVisible(b.counters);
    StringGridCambios_->setVisible(b.moveGrid);
    ListBox_->setVisible(!b.moveGrid);
    LPropuesta_->setVisible(b.moveGrid);
    for (QLabel* l : valuation_[0])
        l->setVisible(b.moveGrid);
    ListBox_->clear();
    for (const std::string& line : state_.messages.Lines())
        ListBox_->addItem(Q(line));

    DescribeCombination();

    const TouchedResources touched = CollectTouchedResources(m_, Shown());
    const ResourceKind kinds[3] = {ResourceKind::Teacher, ResourceKind::Group, ResourceKind::Room};
    for (int k = 0; k < 3; ++k) {
        // The new page is built apart and replaces the old one when complete. grids_ is emptied
        // first because its pointers belong to the old page, which is deleted below.
        QWidget* page = new QWidget;
        grids_[k].clear();
        const ResourceTable& table = TableOf(m_, kinds[k]);
        for (int32_t index : touched.Of(kinds[k])) {
            auto* caption = new QLabel(page);
            const Resource& r = table[static_cast<size_t>(index)];
            const std::string text = kinds[k] == ResourceKind::Teacher
                                         ? " (" + std::string(TextOf(r.ABREV)) + ")-" + std::string(TextOf(r.names))
                                         : " " + std::string(TextOf(r.ABREV));
            caption->setText(Q(text));
            caption->setFrameShape(QFrame::Panel);
            caption->setFrameShadow(QFrame::Sunken);
            QFont f("Arial");
            f.setPointSize(8);
            caption->setFont(f);
            caption->setStyleSheet("color: blue;");
            auto* grid = new ResourceWeekGrid(page, m_, Shown(), kinds[k], index);
            // The caption travels with its grid as a property, so LayoutGrids can place the pair
            // without a second list.
            grid->setProperty("caption", QVariant::fromValue<QObject*>(caption));
            caption->setFixedSize(grid->width(), caption->sizeHint().height());
            grids_[k].push_back(grid);
        }
        // takeWidget gives the old page back to the caller, so it is deleted here, and its
        // captions and grids go with it as its children. setWidget makes the scroll area the owner
        // of the new page.
        delete scroll_[k]->takeWidget();
        scroll_[k]->setWidget(page);
    }
    LayoutGrids();
}

void TFormVerCambios::LayoutGrids()
{
    for (int k = 0; k < 3; ++k) {
        QWidget* page = scroll_[k]->widget();
        if (!page || grids_[k].empty()) {
            // An empty tab shrinks its page, so no scroll bars remain for grids that are not
            // there.
            if (page)
                page->resize(10, 10);
            continue;
        }
        // The size of a grid depends on the week and the font, not on its resource, so the first
        // stands for all of the tab.
        const int gw = grids_[k][0]->width(), gh = grids_[k][0]->height();
        // Tabs 680 wide and grids of 200 give 660 / 210 = 3 in a row. The minimum of 1 still shows
        // a column in a narrow window and keeps the divisor below from being zero.
        const int perRow = std::max(1, (PageControl1_->width() - 20) / (gw + 10));
        int bottom = 0, right = 0;
        for (size_t n = 0; n < grids_[k].size(); ++n) {
            // With three in a row, n = 4 is row 1, column 1, and a grid 200 wide starts at 205 + 5
            // = 210.
            const int row = static_cast<int>(n) / perRow, col = static_cast<int>(n) % perRow;
            const int left = (gw + 5) * col + 5;
            auto* caption = qobject_cast<QLabel*>(grids_[k][n]->property("caption").value<QObject*>());
            const int ch = caption ? caption->height() + 4 : 20;
            // The caption stands above its grid. With a caption of 18 (ch = 22) and a grid of 120,
            // rows are 146 apart: in row 1 the caption is at 148 and the grid at 170.
            grids_[k][n]->move(left, (gh + ch + 4) * row + ch + 2);
            if (caption)
                caption->move(left, (gh + ch + 4) * row + 2);
            bottom = std::max(bottom, (gh + ch + 4) * row + ch + 2 + gh);
            right = std::max(right, left + gw);
        }
        page->resize(right + 5, bottom + 5);
    }
}

void TFormVerCambios::FitTopBand()
{
    // The valuation and the legend go below the buttons where the window
    // cannot show them beside them, rather than out of sight to the right.
    const int spacing = std::max(band_->spacing(), 0);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // Room is kept for the body's scroll bar, should it need one.
    const int across = actions_->sizeHint().width() + spacing + figures_->sizeHint().width() + margins.left() +
                       margins.right() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Blocks of 700 and 500 with spacing 6, margins 18 and a scroll bar of 16 need 1240 pixels: in
    // a window of 1100 they go one below the other, in one of 1300 side by side.
    const auto direction = across <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (band_->direction() != direction)
        band_->setDirection(direction);
}

void TFormVerCambios::resizeEvent(QResizeEvent* e)
{
    FitTopBand();
    QDialog::resizeEvent(e);
    LayoutGrids();
}

void TFormVerCambios::PrepareShow(std::span<int32_t> displacedOut)
{
    // Only a manual move reports displaced sessions; in other modes displacedOut is left
    // untouched. The whole span is written, with -1 past the 205 collected, so a span of 210 ends
    // in five times -1.
    if (state_.mode == kChangesModeManualMove) {
        std::array<int32_t, 205> collected;
        CollectDisplacedSessions(state_, table_.MoveLog(), collected);
        for (size_t i = 0; i < displacedOut.size(); ++i)
            displacedOut[i] = i < collected.size() ? collected[i] : -1;
    }
    Actualiza();
}

void TFormVerCambios::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The grids were first arranged before the dialog was on the screen, when the tabs might not
    // yet have their final width.
    LayoutGrids();
}

TFormVerCambios* CurrentChangesForm() { return g_form; }

int ShowChangesWindow(QWidget* parent, Model& m, CombinationTable& table, ChangesState& state, const IniFile* language,
                      std::span<int32_t> displacedOut, std::function<void()> saveState)
{
    Host& host = *m.host;
    state.shownCombination = 0;
    host.ShowStatus(MessageText(host, "STrabajando", " - Trabajando . . ."));
    host.SetBusy(true);
    int result = kChangesDontPut;
    {
        // The form lives in this block only, so it is destroyed and no longer registered before
        // the status line is cleared.
        TFormVerCambios form(parent, m, table, state);
        // Without a save of its own, "Salvar estado actual" is the main
        // window's command, as it is in the menu.
        if (!saveState) {
            if (TMainForm* main = MainFormOf(parent))
                saveState = [main] { SaveStateCommand(*main); };
        }
        form.SetSaveState(std::move(saveState));
        // Translation has to come before PrepareShow, which takes the counters' captions as the
        // base for later texts.
        if (language)
            TranslateForm(form, *language);
        form.PrepareShow(displacedOut);
        // The busy state ends before exec, because from there on the dialog waits for the user.
        host.SetBusy(false);
        // A sensible size on the screen it opens on, over its parent.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect room = screen->availableGeometry();
            form.resize(std::min(form.width(), room.width() - 40), std::min(form.height(), room.height() - 60));
            const QPoint centre = parent ? parent->window()->geometry().center() : room.center();
            QRect placed(QPoint(0, 0), form.size());
            placed.moveCenter(centre);
            // The upper limit is never allowed below the lower one, which std::clamp requires. In
            // a room from 0 to 1279, a window 1100 wide that would start at 300 moves to 179, so
            // its right side stays visible.
            placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
            placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
            form.move(placed.topLeft());
        }
        // Closing the dialog without a button, as Escape does, also returns a code from exec, and
        // ChangesResult interprets it together with the state.
        result = ChangesResult(state, form.exec());
    }
    host.ShowStatus("");
    return result;
}

} // namespace zw
