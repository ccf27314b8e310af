// Reads cell layouts damaged four ways (bytes at random, fields at random,
// codes at random, the designer's values at and past their edges), for
// every view kind and model, and counts how many read as a layout the
// designer makes: every value in its range, every cell code "." or an
// element's own, every element's box inside its line and no smaller than
// the least, every element the file held as the designer makes it kept,
// and the layout read again as it stands, untold.
//
//   bench_damaged_layouts [SEEDS]      SEEDS per way of damage (500)
//
// The printed side of the same space, each layout's elements counted from
// the PDFs of the example school's timetables, is the damaged-settings test
// run with ZW_LAYOUT_SEEDS set to the seeds wanted.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "model/cell_layout.h"
#include "tests/model/damaged_layouts.h"

using namespace zw;

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage("usage: bench_damaged_layouts [SEEDS]\n"
                                 "Reads cell layouts damaged four ways, SEEDS seeds each (500), and prints how many\n"
                                 "read as layouts the designer makes.");
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    int failed = 0;
    for (int d = 0; d < test::kDamages; ++d) {
        const auto damage = static_cast<test::Damage>(d);
        int held = 0, told = 0, kept = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            std::mt19937 random(static_cast<uint32_t>(seed * 7919 + d));
            const int view = static_cast<int>(random() % ViewKinds) + 1;
            const int model = static_cast<int>(random() % CellLayoutModels);
            const std::string block = test::DamagedLayoutBlock(ViewCellLayoutDefault(view, model), damage, random);
            CellLayout read;
            bool outOfRange = false;
            ReadCellLayout(block, read, view, &outOfRange, model);
            told += outOfRange;
            std::vector<std::string> faults = test::NotAsTheDesignerMakes(read);
            for (const size_t e : test::ElementsHeldWhole(block, read)) {
                ++kept;
                if (CodeText(read.CellCodes[e]) != test::BlockCode(block, e) || !(read.CellRects[e] == test::BlockRect(block, e)))
                    faults.push_back("slot " + std::to_string(e) + " not kept");
            }
            std::string again;
            WriteCellLayout(again, read);
            CellLayout second;
            bool toldAgain = false;
            ReadCellLayout(again, second, view, &toldAgain, model);
            if (toldAgain || !(second == read))
                faults.push_back("read again, not as it stands");
            if (faults.empty()) {
                ++held;
            } else if (failed++ < 10) {
                std::printf("  %s, seed %d, view %d, model %d: %s\n", test::DamageName(damage), seed, view, model,
                            faults.front().c_str());
            }
        }
        std::printf("%-15s %d of %d layouts held (%d told, %d elements kept whole)\n", test::DamageName(damage), held,
                    seeds, told, kept);
    }
    return failed == 0 ? 0 : 1;
}
