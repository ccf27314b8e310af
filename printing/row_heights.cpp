#include "printing/row_heights.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace zw {

namespace {

bool RowLaid(const WeekRows& rows, int f, int r)
{
    return rows.top[f][r] >= 0 && rows.height[f][r] >= 0;
}

// The pixels a cell's lines take at the layout's size, its border included.
int LayoutHeightOf(const CellRows& cell, const CellLineShape& shape)
{
    return (std::max(0, cell.sessions) + std::max(0, cell.texts)) * std::max(1, shape.lineHeight) + 4;
}

// The pixels a cell's lines take closed up at the smallest readable size,
// its border included; a cell of one line keeps it at the layout's size.
int ClosedUpHeightOf(const CellRows& cell, const CellLineShape& shape)
{
    if (std::max(0, cell.sessions) + std::max(0, cell.texts) <= 1)
        return LayoutHeightOf(cell, shape);
    const int closed = static_cast<int>(std::ceil(LeastInnerForLines(cell.sessions, cell.texts, shape) - 1e-9)) + 4;
    return std::min(closed, LayoutHeightOf(cell, shape));
}

// A cell that needs height to print every session: its top and bottom
// (pixels down the frame) and its lines.
struct NeedyCell {
    int top = 0, bottom = 0;
    int sessions = 0, texts = 0;
};

// What the rows of `spare` can give in all.
int SpareTotal(const std::map<int, int>& spare)
{
    int total = 0;
    for (const auto& [at, pixels] : spare)
        total += pixels;
    return total;
}

// Up to `need` pixels taken from rows that can give `spare` each (by the
// row's bottom): in proportion to what each can give, the pixels the shares
// leave over one by one from the top. Added to `gives`; the pixels given.
int GiveInProportion(const std::map<int, int>& spare, int need, std::map<int, int>& gives)
{
    const int spareTotal = SpareTotal(spare);
    need = std::min(need, spareTotal);
    if (need <= 0)
        return 0;
    std::map<int, int> share;
    int given = 0;
    for (const auto& [at, pixels] : spare) {
        share[at] = static_cast<int>(static_cast<double>(pixels) * need / spareTotal);
        given += share[at];
    }
    for (auto it = spare.begin(); given < need && it != spare.end(); ++it)
        if (share[it->first] < it->second) {
            ++share[it->first];
            ++given;
        }
    for (const auto& [at, pixels] : share)
        gives[at] += pixels;
    return given;
}

// How far a row's edge at `y` moves: down by what was asked above it and
// up by what was given above it (at `y` itself too).
int ShiftAt(const std::map<int, int>& asks, const std::map<int, int>& gives, int y)
{
    int shift = 0;
    for (const auto& [at, pixels] : asks) {
        if (at > y)
            break;
        shift += pixels;
    }
    for (const auto& [at, pixels] : gives) {
        if (at > y)
            break;
        shift -= pixels;
    }
    return shift;
}

// `room` pixels shared among the asks (by the rows' bottoms, `total` in
// all, of which `totalNeed` is needed to print every session): what every
// cell needs to leave no session out first, then the rest of the asks in
// proportion. Where not every cell can have what it needs, the smallest
// needs are met whole first (of equal ones, the higher on the page), so
// that as many cells as can leave nothing out; the needs left share what
// remains in proportion, in whole pixels that never pass the room. The
// asks become what each is granted; the pixels granted.
int ShareAmongAsks(std::map<int, int>& asks, const std::map<int, int>& needs, int total, int totalNeed, double room)
{
    int granted = 0;
    if (totalNeed >= room) {
        std::vector<std::pair<int, int>> order;   // need, bottom
        for (const auto& [at, need] : needs)
            order.emplace_back(need, at);
        std::sort(order.begin(), order.end());
        int left = static_cast<int>(std::floor(room));
        for (auto& [at, pixels] : asks)
            pixels = 0;
        size_t met = 0;
        for (; met < order.size() && order[met].first <= left; ++met) {
            asks[order[met].second] = order[met].first;
            left -= order[met].first;
        }
        int unmet = 0;
        for (size_t i = met; i < order.size(); ++i)
            unmet += order[i].first;
        for (size_t i = met; i < order.size() && unmet > 0; ++i)
            asks[order[i].second] = static_cast<int>(static_cast<double>(order[i].first) * left / unmet);
    } else {
        for (auto& [at, pixels] : asks) {
            const auto need = needs.find(at);
            const int needed = need != needs.end() ? need->second : 0;
            pixels = needed + static_cast<int>((pixels - needed) * (room - totalNeed) / (total - totalNeed));
        }
    }
    for (const auto& a : asks)
        granted += a.second;
    return granted;
}

// The sessions the `needy` cells leave out once their rows have moved by
// `asks` and `gives`.
int HiddenSessions(const std::vector<NeedyCell>& needy, const std::map<int, int>& asks,
                   const std::map<int, int>& gives, const CellLineShape& shape)
{
    int hidden = 0;
    for (const NeedyCell& c : needy) {
        const int height = c.bottom + ShiftAt(asks, gives, c.bottom) - (c.top + ShiftAt(asks, gives, c.top));
        hidden += FitCellLines(c.sessions, c.texts, height - 4, shape).hidden;
    }
    return hidden;
}

} // namespace

int LeastGivingRow(const CellLineShape& shape, int leastRow)
{
    const int lineHeight = std::max(1, shape.lineHeight);
    return std::max(leastRow, static_cast<int>(std::ceil(lineHeight * FloorScale(shape.largestFont))) + 4);
}

std::array<int, PeriodRowsPerFrame> RowsKeep(const WeekRows& rows, int frame, const std::vector<CellRows>& cells,
                                             const CellLineShape& shape, int least, CellsKeep keeps)
{
    std::array<int, PeriodRowsPerFrame> keep{};
    keep.fill(0);
    if (frame < 0 || frame >= TimeFrames)
        return keep;
    const int step = std::max(1, rows.step);
    for (int r = std::max(0, rows.firstRow); r <= rows.lastRow && r < PeriodRowsPerFrame; r += step)
        if (RowLaid(rows, frame, r))
            keep[static_cast<size_t>(r)] = std::min(rows.height[frame][r], least);
    // The cells of fewer rows first, then down the page: a cell over
    // several rows counts what the rows above its lowest already keep.
    std::vector<const CellRows*> order;
    for (const CellRows& c : cells)
        if (c.frame == frame && c.row >= 0 && c.row <= c.lastRow && c.lastRow < PeriodRowsPerFrame)
            order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const CellRows* a, const CellRows* b) {
        return a->lastRow != b->lastRow ? a->lastRow < b->lastRow : a->row > b->row;
    });
    for (const CellRows* c : order) {
        int lacking = keeps == CellsKeep::ClosedUp ? ClosedUpHeightOf(*c, shape) : LayoutHeightOf(*c, shape);
        for (int x = c->row; x <= c->lastRow; x += step)
            if (RowLaid(rows, frame, x))
                lacking -= keep[static_cast<size_t>(x)];
        for (int x = c->lastRow; x >= c->row && lacking > 0; x -= step) {
            if (!RowLaid(rows, frame, x))
                continue;
            const int raise = std::min(lacking, rows.height[frame][x] - keep[static_cast<size_t>(x)]);
            keep[static_cast<size_t>(x)] += std::max(0, raise);
            lacking -= std::max(0, raise);
        }
    }
    return keep;
}

int GrowRowsForCells(WeekRows& rows, const std::vector<CellRows>& cells, const CellLineShape& shape, int leastRow,
                     const GridRoom& room)
{
    // Each cell's ask below its last row, and the part of it without which
    // the cell would leave sessions out (its lines closed up at the
    // smallest readable size); rows ending at one height share the largest.
    std::map<int, int> asks, needs;
    std::vector<NeedyCell> needy;
    for (const CellRows& c : cells) {
        if (c.frame < 0 || c.frame >= TimeFrames || !rows.laid[static_cast<size_t>(c.frame)] || c.row < 0 ||
            c.lastRow < c.row || c.lastRow >= PeriodRowsPerFrame)
            continue;
        const int f = c.frame;
        const int top = rows.top[f][c.row], bottom = rows.top[f][c.lastRow] + rows.height[f][c.lastRow];
        const int want = LayoutHeightOf(c, shape) - (bottom - top);
        if (want <= 0)
            continue;
        asks[bottom] = std::max(asks[bottom], want);
        const double least = LeastInnerForSessions(c.sessions, c.texts, shape);
        const int need = std::min(want, static_cast<int>(std::ceil(least - 1e-9)) + 4 - (bottom - top));
        if (need > 0) {
            needs[bottom] = std::max(needs[bottom], need);
            needy.push_back({top, bottom, c.sessions, c.texts});
        }
    }
    int total = 0, totalNeed = 0;
    for (const auto& a : asks)
        total += a.second;
    for (const auto& n : needs)
        totalNeed += n.second;
    if (total == 0)
        return 0;

    // What each row keeps when it gives, and which rows the timetable's
    // cells take (with one time frame laid out: rows of two frames stand
    // beside one another and give nothing).
    const bool oneFrame = rows.laid[0] != rows.laid[1];
    const int shownFrame = rows.laid[0] ? 0 : 1;
    const int step = std::max(1, rows.step);
    std::array<int, PeriodRowsPerFrame> keep{};
    std::array<bool, PeriodRowsPerFrame> taken{};
    if (oneFrame) {
        keep = RowsKeep(rows, shownFrame, cells, shape, LeastGivingRow(shape, leastRow));
        for (const CellRows& c : cells)
            for (int x = c.row; c.frame == shownFrame && x >= 0 && x <= c.lastRow && x < PeriodRowsPerFrame; x += step)
                taken[static_cast<size_t>(x)] = true;
    }
    // What the rows, taken or free, can give down to `down` (from their
    // heights, or from `from`), by their bottoms.
    using Heights = std::array<int, PeriodRowsPerFrame>;
    auto spareOf = [&](bool takenRows, const Heights& down, const Heights* from = nullptr) {
        std::map<int, int> spare;
        for (int r = std::max(0, rows.firstRow); r <= rows.lastRow && r < PeriodRowsPerFrame; r += step) {
            const auto x = static_cast<size_t>(r);
            if (taken[x] != takenRows || !RowLaid(rows, shownFrame, r))
                continue;
            const int height = rows.height[shownFrame][r];
            const int has = from ? (*from)[x] : height;
            if (has > down[x])
                spare[rows.top[shownFrame][r] + height] += has - down[x];
        }
        return spare;
    };

    // The page below the band first; past it the free rows.
    const double pageRoom = std::max(0.0, room.belowBand);
    std::map<int, int> gives;
    int given = 0;
    if (total > pageRoom && oneFrame)
        given = GiveInProportion(spareOf(false, keep), static_cast<int>(std::ceil(total - pageRoom)), gives);
    double roomNow = pageRoom + given;
    if (total > roomNow) {
        // While a cell needs more to print every session: the band's own
        // space under the grid, then the rows whose cells need less than
        // their height.
        if (totalNeed > roomNow) {
            const int f0 = rows.laid[0] ? 0 : 1;
            int gridBottom = rows.top[f0][rows.firstRow];
            for (int f = 0; f < TimeFrames; ++f)
                for (int r = rows.firstRow; r <= rows.lastRow && rows.laid[static_cast<size_t>(f)]; r += step)
                    if (RowLaid(rows, f, r))
                        gridBottom = std::max(gridBottom, rows.top[f][r] + rows.height[f][r]);
            const double underGrid = std::max(0.0, room.toBandBottom - (gridBottom - rows.top[f0][rows.firstRow]));
            roomNow += std::min(underGrid, totalNeed - roomNow);
        }
        if (totalNeed > roomNow && oneFrame) {
            const int lacking = static_cast<int>(std::ceil(totalNeed - roomNow - 1e-9));
            const int slack = GiveInProportion(spareOf(true, keep), lacking, gives);
            given += slack;
            roomNow += slack;
        }
        if (totalNeed > roomNow && oneFrame) {
            // Every row a cell takes has given all it had over its lines at
            // the layout's size, and a cell still needs more: the cells of
            // several lines may close their lines up, down to the smallest
            // readable size, their rows giving what that frees in
            // proportion: by the least that shows the most sessions it can
            // show, and not at all where it shows no session more.
            WeekRows atLayout = rows;
            for (int r = std::max(0, rows.firstRow); r <= rows.lastRow && r < PeriodRowsPerFrame; r += step)
                if (taken[static_cast<size_t>(r)] && RowLaid(rows, shownFrame, r))
                    atLayout.height[shownFrame][r] = keep[static_cast<size_t>(r)];
            const Heights closed =
                RowsKeep(atLayout, shownFrame, cells, shape, LeastGivingRow(shape, leastRow), CellsKeep::ClosedUp);
            const std::map<int, int> spare = spareOf(true, closed, &keep);
            const int lacking = static_cast<int>(std::ceil(totalNeed - roomNow - 1e-9));
            // The sessions the needy cells leave out with `closing` pixels
            // closed up.
            auto hiddenWith = [&](int closing, std::map<int, int>& closingGives) {
                closingGives = gives;
                const int freed = GiveInProportion(spare, closing, closingGives);
                std::map<int, int> granted = asks;
                ShareAmongAsks(granted, needs, total, totalNeed, roomNow + freed);
                return HiddenSessions(needy, granted, closingGives, shape);
            };
            std::map<int, int> trial;
            const int most = std::min(lacking, SpareTotal(spare));
            int closing = 0, fewest = hiddenWith(0, trial);
            for (int pixels = 1; pixels <= most && fewest > 0; ++pixels)
                if (const int hidden = hiddenWith(pixels, trial); hidden < fewest) {
                    fewest = hidden;
                    closing = pixels;
                }
            const int freed = GiveInProportion(spare, closing, gives);
            given += freed;
            roomNow += freed;
        }
        total = ShareAmongAsks(asks, needs, total, totalNeed, roomNow);
    }
    // Every row moves down by what was asked above it and up by what was
    // given above it; a row's bottom by what was asked and given at it too.
    for (int f = 0; f < TimeFrames; ++f)
        for (int r = 0; r < PeriodRowsPerFrame; ++r) {
            if (!RowLaid(rows, f, r))
                continue;
            const int top = rows.top[f][r], bottom = top + rows.height[f][r];
            rows.top[f][r] = top + ShiftAt(asks, gives, top);
            rows.height[f][r] = bottom + ShiftAt(asks, gives, bottom) - rows.top[f][r];
        }
    return total - given;
}

bool ShareThePageHeight(WeekRows& rows, int leastRow, int page, double gridTop, double& bandHeight)
{
    // The breaks between rows shrink with the rows, so that the last period
    // is on the page as the first is; the cells then fit their lines in
    // smaller fonts as a crowded cell does. With no factor at all that
    // fits, the rows stand at the least height one below the other, past
    // the page.
    if (bandHeight <= page)
        return false;
    const int f0 = rows.laid[0] ? 0 : 1;
    const int step = std::max(1, rows.step);
    const int top = rows.top[f0][rows.firstRow];
    int bottom = top;
    for (int f = 0; f < TimeFrames; ++f)
        for (int r = rows.firstRow; r <= rows.lastRow && rows.laid[static_cast<size_t>(f)]; r += step)
            if (RowLaid(rows, f, r))
                bottom = std::max(bottom, rows.top[f][r] + rows.height[f][r]);
    const double grid = bottom - top;
    // What the band keeps below its last row.
    const double below = std::max(0.0, bandHeight - gridTop - grid);
    if (grid <= 0)
        return false;
    const double room = std::max(0.0, page - gridTop - below);

    const WeekRows laid = rows;
    struct Row {
        int f, r;
    };
    std::vector<Row> shown;
    for (int f = 0; f < TimeFrames; ++f)
        for (int r = rows.firstRow; r <= rows.lastRow && rows.laid[static_cast<size_t>(f)]; r += step)
            if (RowLaid(laid, f, r))
                shown.push_back({f, r});
    std::stable_sort(shown.begin(), shown.end(),
                     [&](const Row& a, const Row& b) { return laid.top[a.f][a.r] < laid.top[b.f][b.r]; });
    // The rows at factor `k`; the bottom of the lowest shown row.
    auto lay = [&](double k) {
        auto scaled = [&](int y) { return top + static_cast<int>(std::floor((y - top) * k + 1e-9)); };
        // A row lower than the least height pushes what lies below its
        // bottom down by what it lacks.
        std::vector<std::pair<int, int>> pushes;
        auto pushed = [&](int y) {
            int add = 0;
            for (const auto& [at, by] : pushes)
                if (at <= y)
                    add += by;
            return y + add;
        };
        bool done[TimeFrames][PeriodRowsPerFrame] = {};
        int lowest = top;
        for (const Row& row : shown) {
            const int t = laid.top[row.f][row.r], b = t + laid.height[row.f][row.r];
            const int st = pushed(scaled(t));
            int sb = pushed(scaled(b));
            if (sb - st < leastRow) {
                pushes.emplace_back(scaled(b), leastRow - (sb - st));
                sb = st + leastRow;
            }
            rows.top[row.f][row.r] = st;
            rows.height[row.f][row.r] = sb - st;
            done[row.f][row.r] = true;
            lowest = std::max(lowest, sb);
        }
        for (int f = 0; f < TimeFrames; ++f)
            for (int r = 0; r < PeriodRowsPerFrame; ++r) {
                if (done[f][r] || !RowLaid(laid, f, r))
                    continue;
                const int t = laid.top[f][r], b = t + laid.height[f][r];
                rows.top[f][r] = pushed(scaled(t));
                rows.height[f][r] = std::max(1, pushed(scaled(b)) - rows.top[f][r]);
            }
        return lowest;
    };
    double k = room / grid;
    if (lay(k) - top > room) {
        double fitting = 0, over = k;
        for (int i = 0; i < 40; ++i) {
            const double mid = (fitting + over) / 2;
            (lay(mid) - top <= room ? fitting : over) = mid;
        }
        k = fitting;
    }
    const int fitted = lay(k);
    bandHeight = Trunc(gridTop + (fitted - top) + below);
    if (fitted - top <= room)
        bandHeight = std::min<double>(page, bandHeight);
    return true;
}

} // namespace zw
