#pragma once

// Damaged cell layouts as a settings file may hold them, and what a layout
// read from one must be: the generator and the oracle the layout tests and
// the damaged-layouts bench share.

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"

namespace zw::test {

// Offsets inside a layout block's image.
inline constexpr size_t kLineCountAt = 0, kLineHeightAt = 4, kCellWidthAt = 8, kHeaderHeightAt = 12;
inline constexpr size_t kCellCodesAt = 20, kCellRectsAt = 172, kOrientationAt = 680, kMarginsAt = 696;

inline int32_t BlockI32(const std::string& block, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, block.data() + at, sizeof v);
    return v;
}

inline void PutI32(std::string& block, size_t at, int32_t v) { std::memcpy(block.data() + at, &v, sizeof v); }
inline void PutF32(std::string& block, size_t at, float v) { std::memcpy(block.data() + at, &v, sizeof v); }

// The ways a layout is damaged.
enum class Damage { RandomBytes, RandomFields, RandomCodes, DesignerEdges };
inline constexpr int kDamages = 4;
inline const char* DamageName(Damage d)
{
    switch (d) {
    case Damage::RandomBytes: return "random bytes";
    case Damage::RandomFields: return "random fields";
    case Damage::RandomCodes: return "random codes";
    case Damage::DesignerEdges: return "designer edges";
    }
    return "";
}

// Whether `code` is a cell element's own code, spelled as its own.
inline bool IsOwnCode(std::string_view code)
{
    return !code.empty() && KnownCellCode(code) == code;
}

// The code a cell element slot of a block holds, as the reader reads it
// (at most four characters).
inline std::string_view BlockCode(const std::string& block, size_t slot)
{
    const char* code = block.data() + kCellCodesAt + slot * ElementCodeSize;
    return std::string_view(code, strnlen(code, ElementCodeSize - 1));
}

inline LayoutRect BlockRect(const std::string& block, size_t slot)
{
    const size_t at = kCellRectsAt + slot * 16;
    return {BlockI32(block, at), BlockI32(block, at + 4), BlockI32(block, at + 8), BlockI32(block, at + 12)};
}

// `defaults` written as a block, then damaged `damage`'s way.
inline std::string DamagedLayoutBlock(const CellLayout& defaults, Damage damage, std::mt19937& random)
{
    std::string block;
    WriteCellLayout(block, defaults);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    auto slot = [&] { return static_cast<size_t>(pick(CellElementSlots)); };
    const int32_t kValues[] = {-1, 0, 1, LeastElementBox - 1, LeastElementBox, 24, 44, 124, 718, 719, 10000, 10001,
                               std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    auto value = [&] {
        return pick(3) == 0 ? static_cast<int32_t>(random()) : kValues[pick(std::size(kValues))];
    };
    switch (damage) {
    case Damage::RandomBytes:
        // 3% of the block's bytes (image and fonts).
        for (int i = 0; i < CellLayoutBlockSize * 3 / 100; ++i)
            block[pick(CellLayoutBlockSize)] = static_cast<char>(random() & 0xFF);
        break;
    case Damage::RandomFields:
        for (uint32_t n = 1 + pick(5); n > 0; --n) {
            switch (pick(5)) {
            case 0: PutI32(block, kLineCountAt + 4 * pick(4), value()); break;
            case 1: PutI32(block, kCellRectsAt + 16 * slot() + 4 * pick(4), value()); break;
            case 2: PutI32(block, kOrientationAt, value()); break;
            case 3: PutF32(block, kMarginsAt + 4 * pick(4), static_cast<float>(value()) / 8); break;
            default: PutF32(block, kOrientationAt + 4 + 4 * pick(2), static_cast<float>(value()) / 4); break;
            }
        }
        break;
    case Damage::RandomCodes:
        for (uint32_t n = 1 + pick(4); n > 0; --n) {
            const size_t s = slot();
            char code[ElementCodeSize] = {};
            const std::string_view known = CellElementCodes()[pick(static_cast<uint32_t>(CellElementCodes().size()))];
            switch (pick(6)) {
            case 0: break;   // empty
            case 1: code[0] = '.'; break;
            case 2: std::memcpy(code, known.data(), known.size()); break;
            case 3:
                std::memcpy(code, known.data(), known.size());
                code[0] = static_cast<char>(code[0] ^ 0x20);   // another case
                break;
            case 4: code[0] = known[0]; break;                  // cut to one letter
            default:
                for (uint32_t i = 0, len = 1 + pick(ElementCodeSize); i < len; ++i)
                    code[i] = static_cast<char>(random() & 0xFF);
                break;
            }
            std::memcpy(block.data() + kCellCodesAt + s * ElementCodeSize, code, ElementCodeSize);
            if (pick(2) == 0)
                PutI32(block, kCellRectsAt + 16 * s + 4 * pick(4), value());
        }
        break;
    case Damage::DesignerEdges: {
        // The largest bands the page holds and the least boxes, each at its
        // edge or one past it.
        CellLayout r = defaults;
        const int32_t past = static_cast<int32_t>(pick(2));
        r.LineCount = static_cast<int32_t>(1 + pick(MaxCellLines));
        switch (pick(4)) {
        case 0: r.CellWidth = CellWidthRange(r).most + past; break;
        case 1: r.LineHeight = LineHeightRange(r).most + past; break;
        case 2: r.HeaderHeight = HeaderHeightRange(r).most + past; break;
        default:
            r.MarginLeft = r.MarginRight = MostMargin(SheetOfLayout(r).width) + 0.5f * static_cast<float>(past);
            break;
        }
        for (size_t e = 0; e < CellElementSlots; ++e) {
            if (!CodeInUse(r.CellCodes[e]) || pick(2) == 0)
                continue;
            const int32_t w = LeastElementBox - static_cast<int32_t>(pick(2)), h = LeastElementBox;
            const int32_t left = static_cast<int32_t>(pick(static_cast<uint32_t>(std::max(1, r.CellWidth - w + 1))));
            r.CellRects[e] = {left, 0, left + w, h};
        }
        block.clear();
        WriteCellLayout(block, r);
        break;
    }
    }
    return block;
}

// What makes a layout read one the designer could not make: a value out of
// its range, a cell code neither "." nor an element's own, an element's box
// outside its line or smaller than the least.
inline std::vector<std::string> NotAsTheDesignerMakes(const CellLayout& r)
{
    std::vector<std::string> out;
    if (r.LineCount < 1 || r.LineCount > MaxCellLines)
        out.push_back("lines " + std::to_string(r.LineCount));
    if (!LineHeightRange(r).Holds(r.LineHeight))
        out.push_back("line height " + std::to_string(r.LineHeight));
    if (!CellWidthRange(r).Holds(r.CellWidth))
        out.push_back("cell width " + std::to_string(r.CellWidth));
    if (!HeaderHeightRange(r).Holds(r.HeaderHeight))
        out.push_back("header band " + std::to_string(r.HeaderHeight));
    const LayoutSheet sheet = SheetOfLayout(r);
    for (const float m : {r.MarginLeft, r.MarginRight})
        if (!(m >= 0 && m <= MostMargin(sheet.width)))
            out.push_back("margin " + std::to_string(m));
    for (const float m : {r.MarginTop, r.MarginBottom})
        if (!(m >= 0 && m <= MostMargin(sheet.height)))
            out.push_back("margin " + std::to_string(m));
    const bool roomForTheLeast = r.CellWidth >= LeastElementBox && r.LineHeight >= LeastElementBox;
    for (size_t e = 0; e < CellElementSlots; ++e) {
        const std::string_view code = CodeText(r.CellCodes[e]);
        const std::string slot = "slot " + std::to_string(e) + " ";
        if (code != "." && !IsOwnCode(code))
            out.push_back(slot + "code '" + std::string(code) + "'");
        else if (code != "." && roomForTheLeast && !CellBoxFits(r, r.CellRects[e]))
            out.push_back(slot + "box " + std::to_string(r.CellRects[e].left) + "," +
                          std::to_string(r.CellRects[e].top) + "," + std::to_string(r.CellRects[e].right) + "," +
                          std::to_string(r.CellRects[e].bottom));
    }
    return out;
}

// The slots of `block` whose element the designer makes as the block holds
// it (a code of its own spelling, a box inside the line of the block's
// width and height, no smaller than the least), when `read` kept the line:
// such an element is read as it is.
inline std::vector<size_t> ElementsHeldWhole(const std::string& block, const CellLayout& read)
{
    std::vector<size_t> out;
    CellLayout line;
    line.CellWidth = BlockI32(block, kCellWidthAt);
    line.LineHeight = BlockI32(block, kLineHeightAt);
    if (line.CellWidth != read.CellWidth || line.LineHeight != read.LineHeight)
        return out;
    for (size_t e = 0; e < CellElementSlots; ++e) {
        const std::string_view code = BlockCode(block, e);
        if (IsOwnCode(code) && CellBoxFits(line, BlockRect(block, e)))
            out.push_back(e);
    }
    return out;
}

// Whether `layout`, written as the program writes it, reads back equal to
// itself and untold.
inline bool ReadsBackUntold(const CellLayout& layout, int view, int model)
{
    std::string bytes;
    WriteCellLayout(bytes, layout);
    CellLayout back;
    bool told = false;
    ReadCellLayout(bytes, back, view, &told, model);
    return !told && back == layout;
}

} // namespace zw::test
