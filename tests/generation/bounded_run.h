#pragma once

// Runs without a person that a regression in the search cannot keep going.
// The window counts the candidate cells the search tries (it is told of each
// one, as the generation window is) and, past a budget, stops the run as the
// Parar button would: the run does not finish, and a test that expects it to
// fails in seconds, saying how many cells were tried, rather than hanging
// for minutes. A count, not a clock, so that the result never depends on the
// machine's load.
//
//   Model m;  ...Leer...
//   ASSERT_EQ(zw::test::GenerateWithin(m, 11), 1);

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "generation/run.h"
#include "generation/run_state.h"
#include "model/host.h"
#include "model/model.h"

namespace zw::test {

// Candidate cells a whole run of the example school may try: some ten times
// what its runs in the tests try today (about 24,000 at search powers 2 and
// 4); a school of a few lines, some thirty times (at most 300 today).
inline constexpr int64_t kExampleSchoolCells = 250'000;
inline constexpr int64_t kSmallSchoolCells = 10'000;

// Past `budget` cells: a failure that says so, once.
inline bool OverBudget(int64_t cells, int64_t budget)
{
    if (cells != budget + 1)
        return false;
    ADD_FAILURE() << "the search tried more than " << budget << " candidate cells: stopped";
    return true;
}

class BoundedWindow : public HeadlessWindow {
public:
    BoundedWindow(Model& m, GenerationRun& run, int64_t budget = kExampleSchoolCells)
        : HeadlessWindow(m, run), run_(run), budget_(budget)
    {
    }
    void ShowMemoryUse(const GenerationRun& r) override
    {
        if (OverBudget(++cells_, budget_))
            PressStop(run_);
        HeadlessWindow::ShowMemoryUse(r);
    }

private:
    GenerationRun& run_;
    int64_t budget_;
    int64_t cells_ = 0;
};

// The services of a run without a person: no backup copy is written.
class QuietServices : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
};

// A place-all run without a person (no backup copy, no messages) within a
// budget of candidate cells, kept with its window for what a test does with
// the run afterwards; its settings (search power...) are set before Generate.
struct BoundedRun {
    QuietServices services;
    GenerationRun run;
    std::unique_ptr<BoundedWindow> window;

    int Generate(Model& m, uint64_t seed, int64_t budget = kExampleSchoolCells)
    {
        run.services = &services;
        run.PauseSeconds = 0;
        SeedGeneration(run, seed);
        window = std::make_unique<BoundedWindow>(m, run, budget);
        run.window = window.get();
        Host* host = m.host;
        m.host = &Host::Null();
        const int done = RunGenerationHeadless(m, run, kModePlaceAll, false);
        m.host = host;
        return done;
    }
};

// GenerateUnattended (generation/run.h) within a budget of candidate cells.
inline int GenerateWithin(Model& m, uint64_t seed, int64_t budget = kExampleSchoolCells)
{
    BoundedRun bounded;
    return bounded.Generate(m, seed, budget);
}

} // namespace zw::test
