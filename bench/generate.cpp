// The generation benchmark: loads a data file, runs one generation mode with
// a given seed and time limit, writes the result to a second data file, reads
// that back, and prints the sessions placed and unplaced, the rings tried,
// the time and the result of the occupancy check, and lists the sessions
// left unplaced.
//
//   bench_generate [options] [input.dat]
//     --mode M      generation mode (default PonerTodas)
//     --seed N      seed of the run's random generator (default 1)
//     --limit MIN   minutes one ring may take, 0 = none (default 0)
//     --power P     search power 1..6 (default 2)
//     --runs N      N runs with the seeds seed .. seed+N-1; the first is
//                   reported in full and written, then the spread of the times
//     --checks yes|no  the answer to the question before a full run (yes)
//     --wall SECONDS   stops the run as Parar does after that long (SIGINT
//                   and SIGTERM too); the figures and the result reached
//                   are written
//     --escalate    after the run, "PonerNoColocadas" at powers 3 to 6
//                   while sessions are left, the sessions left printed after
//                   each step; with --wall, after power 6 it starts again
//                   at power 3 from the best result with the next seed, until
//                   every session is placed or the wall limit is reached
//     --reference   the search at its old costs (the run's reference
//                   switch): the same decisions, the time of before
//     --modes       then every mode on the result, each after setting up what
//                   it acts on (sessions taken out, a line or sessions marked,
//                   the edited or stored session): the rings it acted on,
//                   the sessions it moved or placed, the marks lost and the
//                   occupancy check
//     -o FILE       the result (default <temp dir>/zentawin_generado.dat)
//   bench_generate --compare [--seed N] [--runs N] [--wall S] [--checks yes|no] [input.dat ...]
//                 "PonerTodas" at powers 2 to 6 with the reference switch
//                 and without, in one process: times, ratios and whether
//                 the placements are the same
//
// Without an input file it uses the example school data/example/ejemplo.dat.
// A pause after a ring that found no place is not waited out. Day names and
// period texts come from the data file's settings file, as in the program.
// The findings of the checks before the run are printed, the count of each
// section first. The exit status is 0 when every session is placed, the
// result is sound and reads back the same (and every mode of --modes
// finished soundly); 2 when the checks refused the data (nothing is
// written); 3 when the bench could not do its work (wrong options, an input
// it cannot read, a result it cannot write, no memory); 1 otherwise
// (sessions left, a run stopped or unsound). With --compare: 0 when every
// pair placed the same.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "bench/bench_args.h"
#include "generation/describe.h"
#include "generation/incidences.h"
#include "generation/pre_generation_check.h"
#include "generation/ring_placement.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/app_state.h"
#include "shell/settings.h"

using namespace zw;

namespace {

// The exit status.
constexpr int kExitWhole = 0;     // every session placed, sound
constexpr int kExitLeft = 1;      // sessions left, the run stopped or unsound
constexpr int kExitRefused = 2;   // the checks before the run refused the data
constexpr int kExitFailed = 3;    // the bench could not do its work

// Messages go to the standard error; questions get their default answer,
// and "save the modified solution?" is answered No.
class ConsoleHost : public Host {
public:
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon icon) override
    {
        std::fprintf(stderr, "[message] %s\n", Cp1252ToUtf8(text).c_str());
        if (text.find("HACER COMPROBACIONES") != std::string_view::npos)
            return checks ? IDYES : IDNO;
        if (buttons == MessageButtons::YesNoCancel && icon == MessageIcon::Warning)
            return IDNO;
        return Host::ShowMessage(text, "", buttons, icon);
    }
    bool checks = true;   // the answer to the question before a full run
    void ShowOutOfMemory(std::string_view tag) override
    {
        std::fprintf(stderr, "[out of memory] %.*s\n", static_cast<int>(tag.size()), tag.data());
    }
};

// SIGINT and SIGTERM ask the run to stop as Parar does.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int) { gStopSignal = 1; }

// Counts the rings tried and the rings that found no place; at the wall
// limit or a stop signal presses Parar.
class BenchWindow : public HeadlessWindow {
public:
    BenchWindow(Model& m, GenerationRun& run) : HeadlessWindow(m, run), run_(run) {}
    // Parar acts while a ring is being placed, as the window's button.
    void ShowMemoryUse(const GenerationRun& r) override
    {
        HeadlessWindow::ShowMemoryUse(r);
        if (placing_ && !stopped && (gStopSignal || (wall > 0 && Seconds() >= wall))) {
            stopped = true;
            PressStop(run_);
        }
    }
    void StartSessionClock() override
    {
        HeadlessWindow::StartSessionClock();
        placing_ = true;
        ringStart_ = std::chrono::steady_clock::now();
    }
    void StopSessionClock() override
    {
        HeadlessWindow::StopSessionClock();
        if (placing_)
            searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - ringStart_).count();
        placing_ = false;
    }
    // Seconds spent placing rings (the search), out of the run's time.
    double searchSeconds = 0;
    // Seconds since the run started.
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double wall = 0;        // seconds, 0 none
    bool stopped = false;   // Parar was pressed for the wall or a signal
    void ShowProgress(const Model&, const GenerationRun&, int32_t ring) override
    {
        ++ringsTried;
        rings.push_back(ring);
    }
    std::vector<int32_t> rings;
    void PlaySound(const std::string& file) override
    {
        if (file == "nopuedo.wav")
            ++ringsFailed;
    }
    long ringsTried = 0;
    long ringsFailed = 0;

private:
    GenerationRun& run_;
    bool placing_ = false;
    std::chrono::steady_clock::time_point ringStart_;
};

// No backup copy: the bench writes its own result.
// The errors the checks before the run found are kept to be printed; a
// preparation they refused shows the data frame.
class BenchServices : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
    EntityChecks& Checks() override { return checks; }
    void ShowDataFrame() override { refused = true; }
    InMemoryEntityChecks checks;
    bool refused = false;
};

class CountingIncidences : public MemoryIncidenceSink {};

// A fingerprint of the timetable: every session's cell, chosen teacher and
// chosen room.
uint64_t Fingerprint(const Model& m)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](int32_t v) {
        for (int b = 0; b < 4; ++b) {
            h ^= static_cast<uint8_t>(v >> (8 * b));
            h *= 1099511628211ull;
        }
    };
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        mix(s.cell);
        mix(s.chosenTeacher);
        mix(s.chosenRoom);
    }
    return h;
}

void Count(const Model& m, int& placed, int& unplaced)
{
    placed = unplaced = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s))
            continue;
        (s.cell != -1 ? placed : unplaced) += 1;
    }
}

// One generation of a data file: the model, the run and what the run
// reported through its seams.
struct BenchRun {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    GenerationRun run;
    BenchWindow window{*m, run};
    BenchServices services;
    CountingIncidences incidences;
    int finished = 0;
    double seconds = 0;
    // The findings of the checks before the first run (with a full run,
    // the capacity tests'), and whether they refused the data.
    std::vector<ErrorRow> checkRows;
    bool refused = false;
};

// Reads `input` and runs `mode` on it with the seed; null (with a message)
// when the model cannot be had or the file cannot be read.
// The day names and period texts of the data file's settings file, over
// the defaults, as the program reads them when it opens the file.
void ReadDataSettings(Model& m, const std::string& input)
{
    Settings settings;
    AppState app;
    const int32_t days = m.Days, periods = m.Periods;
    SharedSettingsDefaults(m, settings);
    m.Days = days;
    m.Periods = periods;
    app.CurrentDataFile = input;
    SplitCurrentDataFile(app);
    (void)LoadSettings(m, settings, app, DataSettings);
}

// Escalation: the sessions left, placed again by "PonerNoColocadas" at
// powers 3 to 6 (the run's generator going on from the first run); with a
// wall limit, round after round from the best result with the next seed,
// until none is left, the wall limit is reached or a signal came. The
// sessions left are printed after each step.
void Escalate(BenchRun& b, const std::string& input, uint64_t seed, int power, double wall,
              std::chrono::steady_clock::time_point t0)
{
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    auto left = [&] {
        int placed = 0, unplaced = 0;
        Count(*b.m, placed, unplaced);
        return unplaced;
    };
    int best = left();
    std::printf("escalation:     after power %d (seed %llu): %d unplaced, %.3f s%s\n", power,
                static_cast<unsigned long long>(seed), best, elapsed(), b.window.stopped ? " (stopped)" : "");
    // The best result so far, to start the next round from.
    // In a folder of its own, which goes whole at the end (the data set's
    // lock file stays beside a saved data file).
    const std::filesystem::path bestFolder =
        std::filesystem::temp_directory_path() / ("zentawin_escalation_" + std::to_string(getpid()));
    std::error_code made;
    std::filesystem::create_directories(bestFolder, made);
    const std::string bestFile = (bestFolder / "mejor.dat").string();
    bool bestSaved = false;
    for (uint64_t round = 0; best > 0 && !b.window.stopped; ++round) {
        if (round > 0) {
            if (wall <= 0)
                break;   // without a wall limit: one round
            if (left() > best && bestSaved) {
                if (Leer(*b.m, bestFile) != 1) {
                    std::fprintf(stderr, "cannot read back %s\n", bestFile.c_str());
                    break;
                }
                ReadDataSettings(*b.m, input);
            }
            std::printf("escalation:     from the best result (%d unplaced) with seed %llu\n", best,
                        static_cast<unsigned long long>(seed + round));
            SeedGeneration(b.run, seed + round);
        }
        for (int p = 3; p <= 6 && left() > 0 && !b.window.stopped; ++p) {
            b.run.SearchPower = static_cast<uint8_t>(p);
            b.finished = RunGenerationHeadless(*b.m, b.run, kModePlaceUnplaced, false);
            const int now = left();
            std::printf("escalation:     after power %d (seed %llu): %d unplaced, %.3f s%s\n", p,
                        static_cast<unsigned long long>(seed + round), now, elapsed(),
                        b.window.stopped ? " (stopped)" : "");
            std::fflush(stdout);
            if (now < best) {
                best = now;
                bestSaved = now > 0 && wall > 0 && SaveDataFile(*b.m, bestFile);
            }
        }
    }
    std::error_code gone;
    std::filesystem::remove_all(bestFolder, gone);
}

std::unique_ptr<BenchRun> LoadAndRun(Host& host, const std::string& input, const std::string& mode,
                                     uint64_t seed, int power, int limit, double wall = 0, bool escalate = false,
                                     bool reference = false)
{
    auto b = std::make_unique<BenchRun>();
    if (!AllocateModel(*b->m)) {
        std::fprintf(stderr, "out of memory\n");
        return nullptr;
    }
    b->m->host = &host;
    if (!Leer(*b->m, input)) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return nullptr;
    }
    ReadDataSettings(*b->m, input);
    b->window.wall = wall;
    b->run.window = &b->window;
    b->run.services = &b->services;
    b->run.incidences = &b->incidences;
    b->run.SearchPower = static_cast<uint8_t>(power);
    b->run.MaxMinutesPerSession = limit;
    b->run.PauseSeconds = 0;
    b->run.ReferenceSearch = reference;
    SeedGeneration(b->run, seed);
    const auto t0 = std::chrono::steady_clock::now();
    b->window.start = t0;
    b->finished = RunGenerationHeadless(*b->m, b->run, mode, false);
    b->checkRows = b->services.checks.Rows;
    b->refused = b->services.refused;
    if (escalate && !b->refused)
        Escalate(*b, input, seed, power, wall, t0);
    b->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return b;
}

// The findings of the checks: each section's heading with the count of the
// findings under it (the standard output), then every finding with its
// section and row (the standard error). Returns the count of findings.
int PrintChecks(Host& host, const std::vector<ErrorRow>& rows)
{
    const std::string headings[] = {ErrorsHeading(host), WarningsHeading(host)};
    auto isHeading = [&](const ErrorRow& r) {
        return r.table.empty() && r.line < 0 && (r.text == headings[0] || r.text == headings[1]);
    };
    std::vector<std::pair<std::string, int>> sections;
    int findings = 0;
    for (const ErrorRow& r : rows) {
        if (isHeading(r)) {
            sections.push_back({r.text, 0});
            continue;
        }
        ++findings;
        if (sections.empty())
            sections.push_back({"", 0});
        ++sections.back().second;
        std::fprintf(stderr, "[check] %s%s%s\n", Cp1252ToUtf8(r.text).c_str(), r.table.empty() ? "" : " | ",
                     r.table.empty() ? ""
                                     : (r.table + (r.line >= 0 ? " row " + std::to_string(r.line + 1) : "")).c_str());
    }
    if (!sections.empty()) {
        std::string line;
        for (auto [heading, count] : sections) {
            if (!heading.empty() && heading.back() == ':')
                heading.pop_back();
            line += (line.empty() ? "" : ", ") + Cp1252ToUtf8(heading.empty() ? "(no heading)" : heading) + ": "
                    + std::to_string(count);
        }
        std::printf("checks:         %s\n", line.c_str());
    }
    return findings;
}

// ---- The other modes on the result of a full run --------------------------------

int32_t LineOf(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)].assignment; }

// The first pieces of `count` placed rings, every `step`-th from the top
// (the top ring itself left out); with `single`, rings of one session
// outside connections.
std::vector<int32_t> SomeRings(const Model& m, int count, int step, bool single = false)
{
    std::vector<int32_t> rings;
    int seen = 0;
    for (int32_t i = m.LastSession; i >= 0 && static_cast<int>(rings.size()) < count; i = PrevRingStart(m, i)) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s) || s.cell == -1 || (s.flags & kFixed))
            continue;
        if (single && (s.next != i || s.NCON != kNone || s.NCONFLEX != kNone))
            continue;
        if (++seen % step == 0)
            rings.push_back(RingStartMember(m, i));
    }
    return rings;
}

struct ModeFigures {
    int acted = 0;          // rings handed to the placement
    int changed = 0;        // sessions whose cell changed
    int unplaced = 0;
    int marksLost = 0;      // fixed or marked sessions that lost a mark
    bool onChosen = true;   // every ring acted on is of the line chosen
    bool finished = false;
    std::string occupancy;
};

// Runs `mode` on the timetable of `m` (already placed) after setting up what
// the mode acts on, as a user would: a line or sessions marked, sessions
// taken out, the edited or stored session chosen.
ModeFigures RunMode(Model& m, GenerationRun& run, BenchWindow& window, const std::string& mode, uint64_t seed,
                    int power)
{
    ModeFigures f;
    const bool edited = mode == kModePlaceEdited || mode == kModeMoveEdited;
    const std::vector<int32_t> picks = SomeRings(m, 6, 37, edited);
    int32_t chosenLine = -1;
    run.DisplacedSessions.fill(-1);
    m.EditedSession = m.StoredSession = -1;
    if (mode == kModePlaceUnplaced) {
        for (int32_t r : picks)
            UnplaceRing(m, r);
    } else if (mode == kModePlaceMarked && !picks.empty()) {
        chosenLine = LineOf(m, picks.front());
        m.SubjectAssignments[static_cast<size_t>(chosenLine)].MARCA = 1;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            if (LineOf(m, i) == chosenLine && m.Sessions[static_cast<size_t>(i)].cell != -1)
                UnplaceRing(m, i);
        }
    } else if (mode == kModePlaceEdited && !picks.empty()) {
        chosenLine = LineOf(m, picks.front());
        UnplaceRing(m, picks.front());
        m.StoredSession = picks.front();
    } else if (mode == kModePlaceDisplaced) {
        for (size_t k = 0; k < picks.size() && k < 3; ++k) {
            UnplaceRing(m, picks[k]);
            run.DisplacedSessions[k] = picks[k];
        }
    } else if (mode == kModeMoveMarked) {
        for (int32_t r : picks)
            WalkRing(m, r, [&](int32_t k) {
                m.Sessions[static_cast<size_t>(k)].flags |= kMarked;
                return true;
            });
    } else if (mode == kModeMoveEdited && !picks.empty()) {
        chosenLine = LineOf(m, picks.front());
        m.EditedSession = picks.front();
    }
    std::vector<int32_t> cells;
    std::vector<int> lines;
    std::vector<uint8_t> flags;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        cells.push_back(m.Sessions[static_cast<size_t>(i)].cell);
        lines.push_back(LineOf(m, i));
        flags.push_back(m.Sessions[static_cast<size_t>(i)].flags & (kFixed | kMarked));
    }
    window.rings.clear();
    run.SearchPower = static_cast<uint8_t>(power);
    SeedGeneration(run, seed);
    f.finished = RunGenerationHeadless(m, run, mode, false) == 1;
    f.acted = static_cast<int>(window.rings.size());
    for (int32_t ring : window.rings)
        f.onChosen = f.onChosen && (chosenLine < 0 || LineOf(m, ring) == chosenLine);
    // The regeneration may have renumbered the sessions: sessions are
    // compared line by line, in order.
    std::map<int, std::vector<std::pair<int32_t, uint8_t>>> before, after;
    for (size_t i = 0; i < cells.size(); ++i)
        before[lines[i]].push_back({cells[i], flags[i]});
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        after[s.assignment].push_back({s.cell, static_cast<uint8_t>(s.flags & (kFixed | kMarked))});
    }
    for (auto& [line, list] : before) {
        std::vector<std::pair<int32_t, uint8_t>>& now = after[line];
        std::sort(list.begin(), list.end());
        std::sort(now.begin(), now.end());
        std::vector<int32_t> a, b;
        int markedBefore = 0, markedAfter = 0;
        for (const auto& [c, fl] : list) {
            a.push_back(c);
            markedBefore += fl != 0;
        }
        for (const auto& [c, fl] : now) {
            b.push_back(c);
            markedAfter += fl != 0;
        }
        std::vector<int32_t> gone;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
        f.changed += static_cast<int>(gone.size());
        // A fresh run starts from no placement and no mark.
        if (line >= 0 && line < MaxSubjectAssignments && mode != kModePlaceAll)
            f.marksLost += std::max(0, markedBefore - markedAfter);
    }
    if (chosenLine >= 0 && mode == kModePlaceMarked)
        m.SubjectAssignments[static_cast<size_t>(chosenLine)].MARCA = 0;
    int placed = 0;
    Count(m, placed, f.unplaced);
    const std::vector<std::string> findings = CheckOccupancy(m);
    f.occupancy = findings.empty() ? "sound" : findings.front();
    return f;
}

// ---- Before and after -------------------------------------------------------------

// One cell of the comparison: the median time over the seeds, the most
// sessions left, whether a run was cut by the wall limit, and the
// fingerprints of the timetables (one per seed).
struct LevelFigures {
    double seconds = 0;
    double search = 0;   // of which placing rings
    int unplaced = 0;
    bool cut = false;
    std::vector<uint64_t> prints;
};

LevelFigures RunLevel(Host& host, const std::string& input, uint64_t seed, int runs, int power, double wall,
                      bool reference)
{
    LevelFigures f;
    std::vector<double> times, searches;
    for (int k = 0; k < runs; ++k) {
        const std::unique_ptr<BenchRun> b = LoadAndRun(host, input, kModePlaceAll, seed + static_cast<uint64_t>(k),
                                                       power, 0, wall, false, reference);
        if (!b)
            return f;
        int placed = 0, unplaced = 0;
        Count(*b->m, placed, unplaced);
        times.push_back(b->seconds);
        searches.push_back(b->window.searchSeconds);
        f.unplaced = std::max(f.unplaced, unplaced);
        f.cut = f.cut || b->window.stopped;
        f.prints.push_back(Fingerprint(*b->m));
    }
    std::sort(times.begin(), times.end());
    std::sort(searches.begin(), searches.end());
    f.seconds = times[times.size() / 2];
    f.search = searches[searches.size() / 2];
    return f;
}

// For each input and each power from 2 to 6: "PonerTodas" with the search
// at its old cost (the run's reference switch: every condition grid
// recomputed at every cell, every moved flag cleared before every ring, the
// working tables of the room choice cleared whole at every cell, the
// teacher's gaps counted half-slot by half-slot) and as it is, timed in the
// same process: the whole run (preparation and checks included) and, of it,
// the time spent placing rings. The exit status says whether every pair
// placed the same sessions at the same cells.
int CompareLevels(Host& host, const std::vector<std::string>& inputs, uint64_t seed, int runs, double wall)
{
    bool same = true;
    auto seconds = [&](bool cut, double v) {
        char text[32];
        std::snprintf(text, sizeof text, cut ? "> %.0f s" : "%.3f s", cut ? wall : v);
        return std::string(text);
    };
    std::printf("%-14s %5s | %11s %11s %7s | %11s %11s %7s | %s\n", "input", "power", "run before", "after",
                "ratio", "placing bef", "after", "ratio", "sessions left before / after");
    for (const std::string& input : inputs) {
        const std::string name = std::filesystem::path(input).filename().string();
        for (int power = 2; power <= 6; ++power) {
            const LevelFigures before = RunLevel(host, input, seed, runs, power, wall, true);
            const LevelFigures after = RunLevel(host, input, seed, runs, power, wall, false);
            const bool cut = before.cut || after.cut;
            const bool identical = !cut && before.prints == after.prints;
            same = same && (cut || identical);
            std::printf("%-14s %5d | %11s %11s %6.1fx | %11s %11s %6.1fx | %d / %d%s\n", name.c_str(), power,
                        seconds(before.cut, before.seconds).c_str(), seconds(after.cut, after.seconds).c_str(),
                        after.seconds > 0 ? before.seconds / after.seconds : 0.0,
                        seconds(before.cut, before.search).c_str(), seconds(after.cut, after.search).c_str(),
                        after.search > 0 ? before.search / after.search : 0.0, before.unplaced, after.unplaced,
                        cut         ? " (cut at the wall limit)"
                        : identical ? ", same placements"
                                    : ", PLACEMENTS DIFFER");
            std::fflush(stdout);
        }
    }
    return same ? 0 : 1;
}

constexpr const char* kUsage =
    "usage: bench_generate [--mode M] [--seed N] [--limit MIN] [--power P] [--runs N] "
    "[--checks yes|no] [--wall S] [--escalate] [--reference] [--modes] [-o out.dat] "
    "[input.dat]\n"
    "       bench_generate --compare [--seed N] [--runs N] [--wall S] [--checks yes|no] "
    "[input.dat ...]";

int Usage()
{
    std::fprintf(stderr, "%s\n", kUsage);
    return kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage(kUsage);
    std::string input, output, mode = kModePlaceAll;
    uint64_t seed = 1;
    int limit = 0, power = 2, runs = 1;
    bool modes = false, escalate = false, checks = true, compare = false, reference = false;
    std::vector<std::string> inputs;
    double wall = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--mode" && (v = next()))
            mode = v;
        else if (a == "--seed" && (v = next()))
            seed = std::strtoull(v, nullptr, 10);
        else if (a == "--limit" && (v = next()))
            limit = std::atoi(v);
        else if (a == "--power" && (v = next()))
            power = std::atoi(v);
        else if (a == "--runs" && (v = next()))
            runs = std::atoi(v);
        else if (a == "--modes")
            modes = true;
        else if (a == "--escalate")
            escalate = true;
        else if (a == "--compare")
            compare = true;
        else if (a == "--reference")
            reference = true;
        else if (a == "--wall" && (v = next()))
            wall = std::atof(v);
        else if (a == "--checks" && (v = next()) && (std::string(v) == "yes" || std::string(v) == "no"))
            checks = std::string(v) == "yes";
        else if (a == "-o" && (v = next()))
            output = v;
        else if (!a.empty() && a[0] != '-')
            inputs.push_back(a);
        else
            return Usage();
    }
    if (inputs.size() > 1 && !compare)
        return Usage();
    input = inputs.empty() ? bench::ExampleSchoolFile() : inputs.front();
    if (output.empty())
        output = (std::filesystem::temp_directory_path() / "zentawin_generado.dat").string();
    if (power < 1 || power > 6 || limit < 0 || limit > 59 || runs < 1 || wall < 0)
        return Usage();

    ConsoleHost host;
    host.checks = checks;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    if (compare) {
        if (inputs.empty())
            inputs.push_back(input);
        return CompareLevels(host, inputs, seed, runs, wall);
    }
    const std::unique_ptr<BenchRun> first =
        LoadAndRun(host, input, mode, seed, power, limit, wall, escalate, reference);
    if (!first)
        return kExitFailed;
    Model* m = first->m.get();
    const BenchWindow& window = first->window;
    const CountingIncidences& incidences = first->incidences;
    const int finished = first->finished;
    const double seconds = first->seconds;

    const int findings = PrintChecks(host, first->checkRows);
    if (first->refused) {
        std::printf("refused by the checks: %d findings\n", findings);
        std::printf("output:         not written\n");
        return kExitRefused;
    }

    int placed = 0, unplaced = 0;
    Count(*m, placed, unplaced);
    const std::vector<std::string> occupancy = CheckOccupancy(*m);
    const uint64_t print = Fingerprint(*m);

    std::printf("input:          %s\n", input.c_str());
    std::printf("week:           %d days (%s .. %s) of %d periods\n", m->Days,
                Cp1252ToUtf8(std::string(TextOf(m->DayNames[0]))).c_str(),
                Cp1252ToUtf8(std::string(TextOf(m->DayNames[std::clamp(m->Days, 1, MaxDays) - 1]))).c_str(),
                m->Periods);
    std::printf("mode:           %s, seed %llu, power %d, limit %d min per ring%s\n", mode.c_str(),
                static_cast<unsigned long long>(seed), power, limit,
                reference ? ", search at its old costs (reference)" : "");
    const bool stopped = first->window.stopped;
    std::printf("sessions:       %d (%d placed, %d unplaced)%s\n", placed + unplaced, placed, unplaced,
                finished ? "" : stopped ? ", run stopped (wall limit or signal)" : ", run not finished");
    std::printf("rings tried:    %ld (%ld found no place)\n", window.ringsTried, window.ringsFailed);
    std::printf("incidences:     %zu\n", incidences.Rows().size());
    std::printf("time:           %.3f s\n", seconds);
    std::printf("occupancy:      %s\n", occupancy.empty() ? "sound" : occupancy.front().c_str());
    std::printf("fingerprint:    %016llx\n", static_cast<unsigned long long>(print));

    // A run the checks refused (or that did not get going) has no result:
    // the input's sessions are not written out as if they were one.
    if (!finished && !stopped) {
        std::printf("output:         not written (the run did not finish)\n");
        return kExitLeft;
    }
    if (!SaveDataFile(*m, output)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return kExitFailed;
    }
    auto back = std::make_unique<Model>();
    if (!AllocateModel(*back))
        return kExitFailed;
    back->host = &host;
    const bool read = Leer(*back, output) == 1;
    int placedBack = 0, unplacedBack = 0;
    if (read)
        Count(*back, placedBack, unplacedBack);
    const bool same = read && placedBack == placed && unplacedBack == unplaced && Fingerprint(*back) == print
                      && CheckOccupancy(*back).empty();
    std::printf("output:         %s (%s)\n", output.c_str(), same ? "reads back the same" : "DOES NOT READ BACK");
    for (int32_t i = 0; i <= m->LastSession; ++i) {
        const Session& s = m->Sessions[static_cast<size_t>(i)];
        if (IsRealMember(s) && s.cell == -1)
            std::printf("unplaced:       %5d %s\n", i, Cp1252ToUtf8(DescribeSession(*m, i)).c_str());
    }
    bool sound = occupancy.empty() && same && finished;
    bool whole = unplaced == 0;

    // Every mode on the result, one after the other.
    if (modes) {
        for (const char* mode : {kModePlaceUnplaced, kModePlaceMarked, kModePlaceEdited, kModePlaceDisplaced,
                                 kModeMoveUnconditioned, kModeMoveMarked, kModeMoveEdited, kModePlaceAll}) {
            first->window.ringsTried = first->window.ringsFailed = 0;
            const auto t0 = std::chrono::steady_clock::now();
            const ModeFigures f = RunMode(*m, first->run, first->window, mode, seed, power);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("mode %-17s %s: %d rings acted on%s, %d sessions moved or placed, %d unplaced, "
                        "%d marks lost, %.3f s, occupancy %s\n",
                        mode, f.finished ? "finished" : "NOT FINISHED", f.acted,
                        f.onChosen ? "" : " (NOT ALL OF THE CHOSEN LINE)", f.changed, f.unplaced, f.marksLost, t,
                        f.occupancy.c_str());
            sound = sound && f.finished && f.onChosen && f.marksLost == 0 && f.occupancy == "sound";
            whole = whole && f.unplaced == 0;
        }
    }

    // Further runs with the following seeds, for the spread of the time.
    if (runs > 1) {
        std::vector<double> times{seconds};
        int worst = unplaced;
        for (int k = 1; k < runs; ++k) {
            const std::unique_ptr<BenchRun> rk =
                LoadAndRun(host, input, mode, seed + static_cast<uint64_t>(k), power, limit, 0, false, reference);
            if (!rk)
                return kExitFailed;
            times.push_back(rk->seconds);
            int p = 0, u = 0;
            Count(*rk->m, p, u);
            worst = std::max(worst, u);
            sound = sound && CheckOccupancy(*rk->m).empty() && !rk->refused;
        }
        std::sort(times.begin(), times.end());
        std::printf("runs:           %d (seeds %llu..%llu): time min %.3f s, median %.3f s, max %.3f s; "
                    "at most %d unplaced\n",
                    runs, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed + runs - 1),
                    times.front(), times[times.size() / 2], times.back(), worst);
        whole = whole && worst == 0;
    }
    return sound && whole ? kExitWhole : kExitLeft;
}
