/*
 * Shows one connection as a grid of rows and columns and rearranges its sessions, by dragging or
 * by stepping through other arrangements. SelectConnection loads the sizes, the enumeration state
 * and the remembered layouts, and the methods after it read the cells straight from the model.
 * Grid coordinates include two heading rows and one heading column, which are taken off before a
 * cell is read. Press records a block and Release moves it. A change that makes the enumeration
 * stale clears ready_, and OtherLevelArrangement then selects the connection again before it goes
 * on.
 */
#include "dataentry/connection_panel.h"

#include <algorithm>
#include <cstdio>

#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "model/connections.h"
#include "model/flexible.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/regenerate.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

// The layouts of a row remembered as already shown.
constexpr size_t kSeenLayouts = 1000;
// Marks an empty column in a layout. Lines are narrowed to 16 bits there, so the highest line
// index must stay below 65535, or a real line would be taken for an empty column.
constexpr uint16_t kNoAssignment = 65535;

// The test for an occupied cell; a negative or too large index counts as empty.
bool IsLine(int32_t assignment) { return assignment >= 0 && assignment < MaxSubjectAssignments; }
// Two missing teachers or rooms are not a clash, so kNone does not equal itself here.
bool SameIndex(int32_t a, int32_t b) { return a == b && a != kNone; }

// The two colours of a heading cell: odd ones grey with white text.
void Heading(ConnectionCellLook& look, int32_t n)
{
    look.background = n % 2 ? kPanelGrey : kPanelWhite;
    look.textColour = n % 2 ? kPanelWhite : kPanelGrey;
}

} // namespace

// Blank text and numbers outside 1 to 999 both give kNone, so callers have one value to test for.
int32_t ConnectionNumberOf(std::string_view abreviation)
{
    if (abreviation.find_first_not_of(' ') == std::string_view::npos)
        return kNone;
    const int32_t n = LeadingNumber(abreviation);
    return n >= 1 && n <= 999 ? n : kNone;
}

ConnectionDistribution::ConnectionDistribution(Model& m, GenerationRun& run) : m_(m), run_(run) {}

// Looks the connection up anew at each call, because the list in the model can change while
// current_ stays. The pointer must not be kept across a change of that list.
Connection* ConnectionDistribution::Current()
{
    return Shown() && static_cast<size_t>(current_) < m_.Connections.size()
               ? &m_.Connections[static_cast<size_t>(current_)]
               : nullptr;
}

const Connection* ConnectionDistribution::Current() const
{
    return const_cast<ConnectionDistribution*>(this)->Current();
}

bool ConnectionDistribution::Flexible() const
{
    const Connection* c = Current();
    return c && c->kind > 0;
}

bool ConnectionDistribution::Fixed() const
{
    const Connection* c = Current();
    return c && c->kind == kFixedFlexibleConnection;
}

// Limited to the real rows. The grid keeps one more row behind them, at index conn->rows, with the
// pattern that Look draws, and this check keeps the rules and moves away from it.
ConnectionCell* ConnectionDistribution::Cell(int32_t row, int32_t column)
{
    if (!Shown() || row < 0 || row >= rows_)
        return nullptr;
    return ConnectionCellAt(m_, current_, row, column);
}

const ConnectionCell* ConnectionDistribution::Cell(int32_t row, int32_t column) const
{
    return const_cast<ConnectionDistribution*>(this)->Cell(row, column);
}

// Gives one past the rightmost occupied column over all rows, so gaps count: lines in columns 0
// and 4 alone give 5.
int32_t ConnectionDistribution::ComputeUsedColumns() const
{
    const Connection* c = Current();
    if (!c || c->grid.empty())
        return 0;
    int32_t used = 0;
    for (int32_t r = 0; r < c->rows; ++r)
        for (int32_t col = 0; col < c->columns; ++col)
            if (const ConnectionCell* cell = ConnectionCellAt(m_, current_, r, col); cell && IsLine(cell->assignment))
                used = std::max(used, col + 1);
    return used;
}

// ---- The connection shown ---------------------------------------------------------------------------

void ConnectionDistribution::SelectConnection(int32_t c)
{
    // Earlier state is dropped first, so a return halfway leaves neither a drag nor an enumeration
    // of the connection before.
    current_ = c;
    ready_ = false;
    dragColumn_ = -1;
    const Connection* conn = Current();
    if (!conn) {
        usedColumns_ = rows_ = 0;
        enumeration_.clear();
        return;
    }
    rows_ = conn->grid.empty() ? 0 : conn->rows;
    usedColumns_ = ComputeUsedColumns();
    ResetEnumeration();
    // selectedRow_ is kept from the connection before and may lie beyond this one's rows. Then
    // ready_ stays false, and the remembered layouts and placements are not renewed.
    if (selectedRow_ >= rows_)
        return;
    seen_.clear();
    seenNext_ = 0;
    // The layout on view counts as shown, so the search does not offer it as a new one.
    Remember(Layout(selectedRow_));

    // Where each cell's session stands in the timetable.
    RefreshConnectionPlacements(m_, c);
    ready_ = true;
}

// The cap keeps the number of pairs at 255 * 254 / 2 = 32385 or less. Columns beyond it take no
// part in the pair search but are still drawn and dragged.
int32_t ConnectionDistribution::EnumeratedColumns() const { return std::min(usedColumns_, 255); }

void ConnectionDistribution::ResetEnumeration()
{
    enumeration_.assign(static_cast<size_t>(std::max(rows_, 0)), RowEnumeration{});
    // The number of ways to choose two columns: 5 columns give 5 * 4 / 2 = 10, and 0 or 1 column
    // gives none.
    const int64_t pairs = static_cast<int64_t>(EnumeratedColumns()) * (EnumeratedColumns() - 1) / 2;
    for (RowEnumeration& e : enumeration_)
        e.combinations = pairs;
}

// The row must be valid, as nothing here checks it. The remembered layouts belong to one search at
// a time, so they are emptied along with the row's own counters.
void ConnectionDistribution::RestartRow(int32_t row)
{
    RowEnumeration& e = enumeration_[static_cast<size_t>(row)];
    e = RowEnumeration{};
    e.combinations = static_cast<int64_t>(EnumeratedColumns()) * (EnumeratedColumns() - 1) / 2;
    seen_.clear();
    seenNext_ = 0;
    Remember(Layout(row));
}

std::vector<uint16_t> ConnectionDistribution::Layout(int32_t row) const
{
    // The vector is as long as the used columns, so layouts taken at different widths never
    // compare equal.
    std::vector<uint16_t> layout(static_cast<size_t>(usedColumns_), kNoAssignment);
    for (int32_t col = 0; col < usedColumns_; ++col)
        if (const ConnectionCell* cell = Cell(row, col); cell && IsLine(cell->assignment))
            layout[static_cast<size_t>(col)] = static_cast<uint16_t>(cell->assignment);
    return layout;
}

bool ConnectionDistribution::Seen(const std::vector<uint16_t>& layout) const
{
    return std::find(seen_.begin(), seen_.end(), layout) != seen_.end();
}

void ConnectionDistribution::Remember(std::vector<uint16_t> layout)
{
    if (seen_.size() < kSeenLayouts) {
        seen_.push_back(std::move(layout));
        // Once the list is full this becomes 0, the oldest entry, and from then on each new layout
        // replaces the oldest one left.
        seenNext_ = seen_.size() % kSeenLayouts;
    } else {
        seen_[seenNext_] = std::move(layout);
        seenNext_ = (seenNext_ + 1) % kSeenLayouts;
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------------

ConnectionCellLook ConnectionDistribution::Look(int32_t gridRow, int32_t gridColumn, bool focused) const
{
    ConnectionCellLook look;
    const Connection* conn = Current();
    if (!conn || gridRow < 0 || gridColumn < 0)
        return look;
    char text[8];
    if (gridRow == 0) {
        if (gridColumn >= 1) {
            Heading(look, gridColumn);
            // The remainder keeps the number to three digits, so it fits the small buffer.
            std::snprintf(text, sizeof text, "%2d", gridColumn % 1000);
            look.text = text;
        }
        return look;
    }
    if (gridRow == 1) {
        if (gridColumn >= 1) {
            look.background = kPanelGrey;
            // The pattern row lies behind the last real row, so it is read directly and not
            // through Cell. A length of 255 leaves the heading grey; other lengths show white when
            // odd and black when even. The cell runs on when its right-hand neighbour, at index
            // gridColumn, has the same length.
            const ConnectionCell* pattern = ConnectionCellAt(m_, current_, conn->rows, gridColumn - 1);
            if (pattern && pattern->length != 255) {
                look.background = pattern->length % 2 ? kPanelWhite : kPanelBlack;
                const ConnectionCell* next = ConnectionCellAt(m_, current_, conn->rows, gridColumn);
                look.runsOn = next && next->length == pattern->length;
            }
        }
        return look;
    }
    // Grid row 2 is row 0 of the connection, after the two heading rows.
    const int32_t row = gridRow - 2;
    if (gridColumn == 0) {
        Heading(look, gridRow);
        if (Flexible() && row == selectedRow_)
            look.textColour = kPanelRed;
        // The first occupied cell speaks for the whole row: its line's NIVELCON is shown when it
        // lies in 1 to 99, otherwise the row's own number counted from 1. A row without lines gets
        // no text.
        for (int32_t col = 0; col < usedColumns_; ++col) {
            const ConnectionCell* cell = Cell(row, col);
            if (!cell || !IsLine(cell->assignment))
                continue;
            const SubjectAssignment* a = SubjectAssignmentAt(m_, cell->assignment);
            const int32_t level = a ? a->NIVELCON : kNone;
            look.text = std::to_string(level >= 1 && level <= 99 ? level : gridRow - 1);
            break;
        }
        return look;
    }
    const ConnectionCell* cell = Cell(row, gridColumn - 1);
    if (!cell || !IsLine(cell->assignment))
        return look;
    const SubjectAssignment* a = SubjectAssignmentAt(m_, cell->assignment);
    const SubjectName* name = a && IsRealIndex(a->subjectName) ? SubjectNameAt(m_, a->subjectName) : nullptr;
    if (name) {
        look.background = name->COLORFONDO;
        look.textColour = name->COLORFUENT;
        look.text = std::string(TextOf(name->ABREV).substr(0, 2));
    }
    if (Flexible() && focused)
        std::swap(look.background, look.textColour);
    // With three pieces, pieces 0 and 1 run on to the right and piece 2 closes the block.
    look.runsOn = cell->pieces > 1 && cell->piece >= 0 && cell->piece < cell->pieces - 1;
    if (cell->placedCell >= 0) {
        const Session* s = cell->session >= 0 ? SessionAt(m_, cell->session) : nullptr;
        // In an ordinary connection, a placed session that also belongs to a flexible one is not
        // marked here; in a flexible connection each placed cell is.
        look.placed = Flexible() || !s || s->NCONFLEX == kNone;
    }
    return look;
}

std::string ConnectionDistribution::PlacementLabel(int32_t gridRow, int32_t gridColumn) const
{
    const ConnectionCell* cell = Cell(gridRow - 2, gridColumn - 1);
    if (!cell || gridRow < 2 || gridColumn < 1)
        return {};
    if (const Session* s = cell->session >= 0 ? SessionAt(m_, cell->session) : nullptr;
        s && s->NCON == current_ && s->NCONFLEX != kNone)
        return {};
    // Without periods the division below would be by zero.
    if (cell->placedCell < 0 || m_.Periods < 1)
        return {};
    // The timetable counts in half periods. With 6 periods a day has 12 cells, so cell 27 is on
    // day 27 / 12 + 1 = 3, and its remainder 3 gives the hour (3 + 2) * 0.5 = 2.5.
    const int perDay = 2 * m_.Periods;
    char text[64];
    std::snprintf(text, sizeof text, ": %d, ", cell->placedCell / perDay + 1);
    std::string label = m_.host->Translate("SDia", "Día") + text + m_.host->Translate("SHora", "Hora");
    std::snprintf(text, sizeof text, ": %1.1f", (cell->placedCell % perDay + 2) * 0.5);
    return label + text;
}

// ---- Selection and dragging --------------------------------------------------------------------------------

void ConnectionDistribution::SelectRow(int32_t gridRow)
{
    // A click on a heading row selects the first row. The inner maximum keeps the upper bound from
    // falling below the lower one when there are no rows, which std::clamp does not allow.
    selectedRow_ = std::clamp(gridRow - 2, 0, std::max(rows_ - 1, 0));
}

std::string ConnectionDistribution::PlacedText() const
{
    return MessageText(*m_.host, "SConexColocada", "Esta sesión está colocada en el horario y no se puede mover.");
}

void ConnectionDistribution::Refuse(const std::string& text) { m_.host->ShowStatus(text); }

// Starts a drag and tells whether one is under way. gridRow still counts the heading rows, but
// column is already a cell column from 0. The row is selected even when the drag is then refused.
bool ConnectionDistribution::Press(int32_t gridRow, int32_t column)
{
    dragColumn_ = -1;
    if (!Shown())
        return false;
    usedColumns_ = ComputeUsedColumns();
    SelectRow(gridRow);
    if (!Flexible() || column < 0 || column >= usedColumns_)
        return false;
    const ConnectionCell* cell = Cell(selectedRow_, column);
    if (!cell || !IsLine(cell->assignment))
        return false;
    if (cell->placedCell >= 0) {
        Refuse(PlacedText());
        return false;
    }
    const int32_t n = cell->connection;
    int32_t start = column, width = 1;
    if (n == kNone) {
        // Pressing any piece takes the whole session: piece 2 of 3 in column 6 gives start 4 and
        // width 3.
        if (cell->pieces > 1 && cell->piece >= 0) {
            start = column - cell->piece;
            width = cell->pieces;
        }
    } else {
        // The columns every row's cells of ordinary connection n take: from
        // where none of them runs on from the left to where all of them end.
        auto runsOnFromLeft = [&](int32_t col) {
            for (int32_t r = 0; r < rows_; ++r)
                if (const ConnectionCell* c = Cell(r, col); c && c->connection == n && c->piece > 0)
                    return true;
            return false;
        };
        auto allEnd = [&](int32_t col) {
            for (int32_t r = 0; r < rows_; ++r)
                if (const ConnectionCell* c = Cell(r, col); c && c->connection == n && c->piece < c->pieces - 1)
                    return false;
            return true;
        };
        // Widens the block to both sides until no row's session is cut. If n fills columns 3 to 5
        // with one session of three pieces, a press on column 4 goes back to 3 and forward to 5,
        // so the width is 3.
        while (start > 0 && runsOnFromLeft(start))
            --start;
        int32_t end = start;
        while (end < usedColumns_ - 1 && !allEnd(end))
            ++end;
        width = end - start + 1;
        // One placed cell in any row holds the whole block, because its rows have to move
        // together.
        for (int32_t col = start; col <= end; ++col)
            for (int32_t r = 0; r < rows_; ++r)
                if (const ConnectionCell* c = Cell(r, col); c && c->connection == n && c->placedCell >= 0) {
                    Refuse(PlacedText());
                    return false;
                }
    }
    // A piece number larger than its column would put the start left of the grid.
    if (start < 0)
        return false;
    dragColumn_ = start;
    dragWidth_ = width;
    dragRow_ = selectedRow_;
    return true;
}

PanelMove ConnectionDistribution::Release(int32_t target)
{
    PanelMove result = PanelMove::None;
    const int32_t start = dragColumn_, width = dragWidth_, row = dragRow_;
    // Cleared before anything is tested, so the drag ends whatever the outcome and a second call
    // without a new Press does nothing.
    dragColumn_ = -1;
    Connection* conn = Current();
    const ConnectionCell* first = start >= 0 ? Cell(row, start) : nullptr;
    if (conn && Flexible() && first && IsLine(first->assignment) && target >= 0 && target != start) {
        const int32_t n = first->connection;
        // The rows that hold the same ordinary connection in the start column move along, so that
        // its sessions stay in step.
        std::vector<int32_t> moving{row};
        if (n != kNone)
            for (int32_t r = 0; r < rows_; ++r)
                if (const ConnectionCell* c = Cell(r, start); r != row && c && c->connection == n)
                    moving.push_back(r);
        Host& h = *m_.host;
        std::string refusal;
        // A drop far to the right lands directly behind the last used column and leaves no gap.
        if (target >= usedColumns_)
            target = usedColumns_;
        // The block must end inside the grid: with 40 columns, a block two wide cannot start at
        // column 39, since 39 + 2 is 41.
        if (target + width > conn->columns) {
            refusal = MessageText(h, "SConexNoCabe", "Las sesiones no caben en esa columna: no se han movido.");
        } else if (target < usedColumns_) {
            // The cells are all tested before the first one is moved, so a refusal leaves the grid
            // as it was. The block's own lines count as taken, so shifting a three-column session
            // by one column is refused. Behind the used columns there are no lines to meet, which
            // is why this test is left out there.
            for (int32_t r : moving) {
                for (int32_t k = 0; k < width && refusal.empty(); ++k) {
                    const ConnectionCell* from = Cell(r, start + k);
                    const ConnectionCell* to = Cell(r, target + k);
                    if (!from || !to)
                        refusal = MessageText(h, "SConexNoCabe", "Las sesiones no caben en esa columna: no se han movido.");
                    else if (from->placedCell >= 0)
                        refusal = PlacedText();
                    else if (IsLine(to->assignment))
                        refusal = MessageText(h, "SConexOcupada",
                                              "La columna de destino no está libre: no se ha movido nada.");
                    else if (IsLine(from->assignment) && !Acceptable(r, from->assignment, target + k))
                        refusal = MessageText(h, "SConexChoque",
                                              "En esa columna hay una sesión colocada o el mismo profesor o aula en "
                                              "otra fila: no se ha movido nada.");
                }
            }
        }
        const bool ok = refusal.empty();
        if (ok) {
            for (int32_t r : moving)
                for (int32_t k = 0; k < width; ++k) {
                    ConnectionCell* from = Cell(r, start + k);
                    ConnectionCell* to = Cell(r, target + k);
                    if (from && to) {
                        *to = *from;
                        // The source is emptied after the copy, or the session would stand in the
                        // grid twice.
                        InitConnectionCell(*from);
                    }
                }
            result = PanelMove::Changed;
            AfterChange();
        } else {
            Refuse(refusal);
            result = PanelMove::Refused;
        }
    }
    return result;
}

// To be called after cells were moved by hand. Compacting can shift columns, so the used width is
// counted afterwards, and clearing ready_ makes the next OtherLevelArrangement start its
// enumeration afresh.
void ConnectionDistribution::AfterChange()
{
    if (!Shown())
        return;
    CompactConnectionGrid(m_, current_);
    usedColumns_ = ComputeUsedColumns();
    ready_ = false;
}

// ---- The rules ------------------------------------------------------------------------------------------------

bool ConnectionDistribution::Movable(int32_t row, int32_t c0, int32_t c1) const
{
    const ConnectionCell* a = Cell(row, c0);
    const ConnectionCell* b = Cell(row, c1);
    if (!a || !b)
        return false;
    // A line can trade places only if it is not in the timetable, is the first piece of its
    // session and belongs to no ordinary connection. The later pieces are carried along by
    // TrySwap.
    for (const ConnectionCell* c : {a, b})
        if (IsLine(c->assignment) && (c->placedCell >= 0 || c->piece != 0 || c->connection != kNone))
            return false;
    const bool la = IsLine(a->assignment), lb = IsLine(b->assignment);
    if (!la && !lb)
        return false;
    // One line and one empty cell make a plain move, which always changes the row.
    if (la != lb)
        return true;
    const SubjectAssignment* x = SubjectAssignmentAt(m_, a->assignment);
    const SubjectAssignment* y = SubjectAssignmentAt(m_, b->assignment);
    if (!x || !y)
        return false;
    // Lines alike in subject, group, teacher and room would give the same picture after a swap, so
    // such a pair is skipped.
    return x->subjectName != y->subjectName || x->group != y->group || x->teacher != y->teacher ||
           x->room != y->room;
}

// Tells whether a line may stand in a column of its row. A placed session in any row, its own
// included, locks the column; otherwise only a shared teacher or room in another row speaks
// against it. Groups are not compared.
bool ConnectionDistribution::Acceptable(int32_t row, int32_t line, int32_t column) const
{
    const SubjectAssignment* a = SubjectAssignmentAt(m_, line);
    if (!a)
        return false;
    for (int32_t r = 0; r < rows_; ++r) {
        const ConnectionCell* cell = Cell(r, column);
        if (!cell)
            return false;
        if (cell->placedCell >= 0)
            return false;
        // The line's own row is left out of the comparison because its present cell is about to be
        // replaced.
        if (r == row || !IsLine(cell->assignment))
            continue;
        const SubjectAssignment* b = SubjectAssignmentAt(m_, cell->assignment);
        if (b && (SameIndex(a->teacher, b->teacher) || SameIndex(a->room, b->room)))
            return false;
    }
    return true;
}

bool ConnectionDistribution::BreaksNeighbourRule(int32_t row) const
{
    // Looks for two neighbouring columns with the same subject and group in this row, neither line
    // of type B, while one session of another row runs across both. If another row's session has
    // its pieces in columns 2 and 3, this row may not have the same subject and group in 2 and 3.
    for (int32_t j = 0; j + 1 < usedColumns_; ++j) {
        const ConnectionCell* c0 = Cell(row, j);
        const ConnectionCell* c1 = Cell(row, j + 1);
        if (!c0 || !c1 || !IsLine(c0->assignment) || !IsLine(c1->assignment))
            continue;
        const SubjectAssignment* a = SubjectAssignmentAt(m_, c0->assignment);
        const SubjectAssignment* b = SubjectAssignmentAt(m_, c1->assignment);
        if (!a || !b || !IsRealIndex(a->subjectName) || a->subjectName != b->subjectName || a->group != b->group ||
            a->TIPO == 'B' || b->TIPO == 'B')
            continue;
        for (int32_t r = 0; r < rows_; ++r) {
            if (r == row)
                continue;
            const ConnectionCell* o0 = Cell(r, j);
            const ConnectionCell* o1 = Cell(r, j + 1);
            if (o0 && o1 && IsLine(o1->assignment) && o1->assignment == o0->assignment && o1->piece > 0)
                return true;
        }
    }
    return false;
}

bool ConnectionDistribution::TrySwap(int32_t row, int32_t c0, int32_t c1)
{
    int32_t width = 1;
    // The wider of the two sessions sets how many columns are exchanged on both sides. This relies
    // on Movable having made sure that each line is at its first piece.
    for (int32_t c : {c0, c1})
        if (const ConnectionCell* cell = Cell(row, c); cell && IsLine(cell->assignment))
            width = std::max<int32_t>(width, cell->pieces);
    // Two blocks that would overlap cannot trade places.
    if (c0 + width > c1 || c1 + width > usedColumns_)
        return false;
    // Both directions are tested for the full width before anything is swapped, so a false result
    // leaves the row untouched. The pointers followed in the swap loop below have been tested here
    // as well.
    for (int32_t k = 0; k < width; ++k) {
        const ConnectionCell* a = Cell(row, c0 + k);
        const ConnectionCell* b = Cell(row, c1 + k);
        if (!a || !b)
            return false;
        if (IsLine(a->assignment) && !Acceptable(row, a->assignment, c1 + k))
            return false;
        if (IsLine(b->assignment) && !Acceptable(row, b->assignment, c0 + k))
            return false;
    }
    for (int32_t k = 0; k < width; ++k)
        std::swap(*Cell(row, c0 + k), *Cell(row, c1 + k));
    return true;
}

// ---- Rearrangements ------------------------------------------------------------------------------------------------

PanelMove ConnectionDistribution::OtherLevelArrangement()
{
    if (!Shown() || !Flexible())
        return PanelMove::None;
    // After another kind of change the counters and remembered layouts no longer fit the grid, so
    // they are built anew.
    if (!ready_)
        SelectConnection(current_);
    if (rows_ < 1 || usedColumns_ < 2 || enumeration_.size() != static_cast<size_t>(rows_)) {
        Refuse(MessageText(*m_.host, "SConexSinCombinaciones", "Esta fila no tiene columnas que cambiar."));
        return PanelMove::None;
    }
    const int32_t row = std::clamp(selectedRow_, 0, rows_ - 1);
    selectedRow_ = row;
    RowEnumeration& e = enumeration_[static_cast<size_t>(row)];
    // The row's pairs were used up by an earlier call, so it begins again with the present layout
    // as the first one seen.
    if (e.combination >= e.combinations)
        RestartRow(row);
    bool swapped = false;
    for (;;) {
        // A pair of columns has one swap to try. When the counter reaches 2 it goes back to 1 and
        // the next pair that Movable accepts is fetched.
        if (++e.permutation >= 2) {
            e.permutation = 1;
            do {
                if (AdvanceCombination(e.columns, EnumeratedColumns(), 2) <= 0) {
                    // The pairs ran out: the next call starts the row again.
                    e.combination = e.combinations;
                    Refuse(MessageText(*m_.host, "SConexFinCombNivel",
                                       "No hay más combinaciones de esta fila: la próxima vuelve a empezar."));
                    if (swapped)
                        CompactConnectionGrid(m_, current_);
                    return swapped ? PanelMove::Changed : PanelMove::None;
                }
                ++e.combination;
            } while (!Movable(row, e.columns[0], e.columns[1]));
        }
        if (!Movable(row, e.columns[0], e.columns[1]) || !TrySwap(row, e.columns[0], e.columns[1]))
            continue;
        // A swap that is then rejected is not undone; the search goes on from the row as it now
        // stands. The flag records this, so that the caller hears of a change even when the pairs
        // run out.
        swapped = true;
        std::vector<uint16_t> layout = Layout(row);
        if (Seen(layout) || BreaksNeighbourRule(row))
            continue;
        // The row's own enumeration goes on from here at the next call.
        Remember(std::move(layout));
        // ready_ stays true here, unlike in AfterChange, so the next call keeps the counters and
        // the remembered layouts.
        CompactConnectionGrid(m_, current_);
        return PanelMove::Changed;
    }
}

PanelMove ConnectionDistribution::OtherArrangement()
{
    if (!Shown())
        return PanelMove::None;
    // The whole grid may be laid out anew, so the enumeration of single rows no longer fits.
    ready_ = false;
    if (!CompactFlexibleConnection(m_, current_)) {
        // Zero rotations stand for the first arrangement, from which the next call starts again.
        m_.FlexRotations.fill(0);
        Refuse(MessageText(*m_.host, "SConexFinCombinaciones",
                           "No hay más combinaciones: la próxima vuelve a empezar por la primera."));
        return PanelMove::None;
    }
    usedColumns_ = ComputeUsedColumns();
    return PanelMove::Changed;
}

void ConnectionDistribution::SetFixed(bool fixed)
{
    // An ordinary connection is left as it is, since being fixed applies to flexible ones alone.
    if (Connection* c = Current(); c && c->kind > 0) {
        c->kind = fixed ? kFixedFlexibleConnection : kFlexibleConnection;
        m_.DataModified = 1;
    }
}

RebuildOutcome ConnectionDistribution::Rebuild(const std::function<void()>& accepted)
{
    if (!Shown())
        return RebuildOutcome::NoConnection;
    // The placed sessions are collected first, so the user can be asked before anything is
    // changed; Cancelled leaves the model as it was.
    std::vector<int32_t> placed;
    for (int32_t i = 0; i <= m_.LastSession; ++i)
        if (const Session* s = SessionAt(m_, i); s && s->cell >= 0 && (s->NCON == current_ || s->NCONFLEX == current_))
            placed.push_back(i);
    if (!placed.empty()) {
        Host& h = *m_.host;
        const std::string question =
            MessageText(h, "SHaySesColocEnConex",
                        "Hay sesiones colocadas en esta conexión. Para efectuar esta acción hay que quitarlas. "
                        "¿Continuar?");
        if (h.ShowMessage(question, CaptionAdvertencia(h), MessageButtons::YesNo, MessageIcon::Warning) != IDYES)
            return RebuildOutcome::Cancelled;
        for (int32_t i : placed)
            if (SessionAt(m_, i)->cell >= 0)
                UnplaceRing(m_, i);
        m_.SolutionModified = 1;
    }
    m_.FlexRotations.fill(0);
    // Runs after the user has agreed and the sessions are out, but before the lines are worked
    // through again. An empty function is allowed.
    if (accepted)
        accepted();
    {
        // Names the connection for AsignaClav and Regenerate, so it must be set before both and
        // last until they are done.
        ScopedValue<int32_t> rebuild(m_.ConnectionToRebuild, current_);
        m_.DataChanged = 1;
        AsignaClav(m_);
        if (m_.SolutionExists && m_.LastSession >= 0 && m_.SubjectAssignmentCount > 0) {
            GenerationPreparation preparation(run_, run_.services->Checks());
            AssignmentOrder order;
            std::vector<int32_t> newOfOld;
            // Regeneration can renumber what the run has selected, so its selections are
            // translated through the table from old to new numbers.
            if (Regenerate(m_, preparation, order, false, &newOfOld))
                RenumberRunSelections(m_, run_, newOfOld);
        }
        // The grid may have other rows and columns now, so the sizes held here are read again.
        SelectConnection(current_);
    }
    // Set outright to kNone, whatever value it had before the call.
    m_.ConnectionToRebuild = kNone;
    ready_ = false;
    return RebuildOutcome::Rebuilt;
}

} // namespace zw
