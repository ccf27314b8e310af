#include "model/grids.h"

#include <algorithm>

namespace zw {

namespace {

// Cells in use, never more than the grid holds.
int UsedCells(const Model& m)
{
    return std::clamp(m.CellsInUse(), 0, GridCells);
}

bool IsProhibitionCode(char c) { return c == '.' || c == 'p' || c == 'x' || c == 'z'; }

} // namespace

int RoomCapacityAt(const Model&, const PreferenceGrid& grid, int cell, int length)
{
    int capacity = 9;
    for (int k = 0; k < length; ++k) {
        const int c = cell + k;
        if (c < 0 || c >= GridCells)
            continue;
        const char code = grid[static_cast<size_t>(c)];
        switch (code) {
        case 'z':
            capacity = 0;
            break;
        case '.': case 'p': case 'x': case 'a': case 'd': case 'o': case '1':
            capacity = std::min(capacity, 1);
            break;
        default:
            if (code >= '2' && code <= '8')
                capacity = std::min(capacity, code - '0');
            break;
        }
    }
    return capacity;
}

int MergeGrid(const Model& m, PreferenceGrid& target, const PreferenceGrid& source, int mode)
{
    int changed = 0;
    const int used = UsedCells(m);
    for (int c = 0; c < used; ++c) {
        const char s = source[static_cast<size_t>(c)];
        char& t = target[static_cast<size_t>(c)];
        const char before = t;
        switch (mode) {
        case 0:
            if (IsProhibitionCode(s) && t < s)
                t = s;
            break;
        case 1:
            if (s == 'a' && (t == '.' || t == 'd'))
                t = 'a';
            else if (s == 'd' && t == 'a')
                t = 'd';
            else if (s == 'o' && (t == '.' || t == 'p' || t == 'a' || t == 'd'))
                t = 'o';
            break;
        case 2:
            if (s == 'o' && (t == '.' || t == 'p' || t == 'a' || t == 'd'))
                t = 'o';
            else if (s == 'a' && (t == '.' || t == 'd'))
                t = 'a';
            else if (s == 'd' && t == '.')
                t = 'd';
            else if (IsProhibitionCode(s) && t < s)
                t = s;
            break;
        default:
            break;
        }
        if (t != before)
            ++changed;
    }
    return changed;
}

void CountCellCodes(const Model& m, const PreferenceGrid& grid, AvailabilityCounter* counters, int counterCount)
{
    if (counters == nullptr)
        return;
    const int days = std::clamp(m.Days, 0, MaxDays);
    const int periods = std::clamp(m.Periods, 0, MaxPeriods);
    for (int d = 0; d < days; ++d) {
        for (int p = 0; p < periods; ++p) {
            const int k = d * periods + p;
            if (k >= counterCount)
                return;
            for (int half = 0; half < 2; ++half) {
                const char c = grid[static_cast<size_t>(d * periods * 2 + p * 2 + half)];
                if (c == '.' || c == 'a' || c == 'd' || c == 'o' || c == 'p')
                    ++counters[k][half * 2];
                else if (c == 'x' || c == 'z')
                    ++counters[k][half * 2 + 1];
            }
        }
    }
}

} // namespace zw
