#pragma once

// A small school, a run and a fake generation window for the tests of the
// placement search, the ring placement and the advanced generation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation/bounded_run.h"
#include "generation/incidences.h"
#include "generation/run_state.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"

namespace zw::test {

// Records what the search shows and lets a test act where the window's
// buttons and timer would: after a given number of candidate cells, or when
// the fake clock of the current ring reaches a limit.
class FakeWindow : public GenerationWindow {
public:
    struct Try {
        int power;
        std::string labels;   // weighting, alternation, contiguity, preferences, prohibitions
        int minLevel;         // the minimum-sessions level in force
    };
    std::vector<Try> tries;
    int cellsSeen = 0;
    int stopAfterCells = -1;     // StopRequest := stopValue at that many cells
    int stopValue = 1;
    int clockSeconds = 0;        // one second per candidate cell
    int sessionLimitSeconds = 0; // 0 none; at the limit the ring is skipped (StopRequest 2)
    int clockStarts = 0, clockStops = 0;
    int repaints = 0;
    std::vector<bool> running;
    int changesAnswer = 0;
    int changesShown = 0;
    int closed = 0;
    int lastCombinationCount = 0;
    GenerationRun* run = nullptr;

    void ShowMemoryUse(const GenerationRun&) override
    {
        if (OverBudget(++cellsSeen, kSmallSchoolCells) && run)
            run->StopRequest = 1;
        ++clockSeconds;
        if (run && stopAfterCells >= 0 && cellsSeen >= stopAfterCells)
            run->StopRequest = stopValue;
        if (run && sessionLimitSeconds > 0 && clockSeconds >= sessionLimitSeconds)
            run->StopRequest = 2;
    }
    void RepaintMiniMap() override { ++repaints; }
    void ShowSearchTry(int power, const char* w, const char* a, const char* c, const char* p,
                       const char* x) override
    {
        tries.push_back({power, std::string(w) + a + c + p + x, run ? run->CurrentMinSessionsLevel : -1});
    }
    void ShowCombinationCount(int n) override { lastCombinationCount = n; }
    void ShowRunning(bool r) override { running.push_back(r); }
    void StartSessionClock() override
    {
        ++clockStarts;
        clockSeconds = 0;
    }
    void StopSessionClock() override { ++clockStops; }
    int ShowChanges(Model&, GenerationRun&, int) override
    {
        ++changesShown;
        return changesAnswer;
    }
    void Close() override { ++closed; }
};

// 5 days x 6 periods (12 half-slots a day, unit 2), every condition grid
// free, every teacher allowed 6 periods a day.
struct SearchFixture : ::testing::Test {
    Model m;
    SchoolBuilder b{m};
    GenerationRun run;
    FakeWindow window;
    MemoryIncidenceSink incidences;

    void SetUp() override { Prepare(); }

    void Prepare()
    {
        AllocateRunTables(m, run);
        run.window = &window;
        window.run = &run;
        run.incidences = &incidences;
        run.PlacingMode = 1;
        run.SearchPower = 1;
        run.GenerationMode = kModePlaceAll;
        SeedRandom(run.Random, 7);
    }

    // Call after the resources are made.
    void FreeGrids(int maxPeriodsPerDay = 6)
    {
        for (ResourceTable* t : {&m.Groups, &m.Teachers}) {
            for (int i = 0; i < t->Count; ++i)
                (*t)[static_cast<size_t>(i)].grid.fill('.');
        }
        for (int i = 0; i < m.Teachers.Count; ++i) {
            m.Teachers[static_cast<size_t>(i)].MAXHDIA = maxPeriodsPerDay;
            m.Teachers[static_cast<size_t>(i)].MINHDIA = 0;
        }
        for (int i = 0; i < m.SubjectAssignmentCount; ++i) {
            PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(i)].grid;
            if (grid[0] == 0)
                grid.fill('.');
        }
    }

    // Links every ring the builder made the way the session preparation
    // does: first -> last -> last-1 -> ... -> first+1 -> first. Members of one
    // assignment after the first become pieces of one block.
    void StackRings()
    {
        int32_t i = 0;
        while (i <= m.LastSession) {
            int32_t j = i;
            while (j < m.LastSession && m.Sessions[static_cast<size_t>(j)].next != i)
                ++j;
            m.Sessions[static_cast<size_t>(i)].next = j;
            for (int32_t k = i + 1; k <= j; ++k)
                m.Sessions[static_cast<size_t>(k)].next = k - 1;
            int pieces = 0;
            for (int32_t k = i; k <= j; ++k)
                pieces += m.Sessions[static_cast<size_t>(k)].assignment == m.Sessions[static_cast<size_t>(i)].assignment;
            if (pieces == j - i + 1 && pieces > 1) {
                for (int32_t k = i; k <= j; ++k) {
                    m.Sessions[static_cast<size_t>(k)].pieces = static_cast<int16_t>(pieces);
                    m.Sessions[static_cast<size_t>(k)].block = static_cast<int16_t>(i);
                }
            }
            i = j + 1;
        }
    }

    int Cell(int day, int halfSlot) const { return day * m.HalfSlotsPerDay() + halfSlot; }
    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

    void ExpectSound()
    {
        const std::vector<std::string> findings = CheckOccupancy(m);
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front());
    }
};

} // namespace zw::test
