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
//     -o FILE       the result (default <temp dir>/zentawin_generado.dat)
//
// Without an input file it uses the example school data/example/ejemplo.dat.
// A pause after a ring that found no place is not waited out. The exit
// status is 0 when the result is sound and reads back the same.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generation/describe.h"
#include "generation/incidences.h"
#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "platform/codepage.h"

using namespace zw;

namespace {

// Messages go to the standard error; questions get their default answer,
// and "save the modified solution?" is answered No.
class ConsoleHost : public Host {
public:
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon icon) override
    {
        std::fprintf(stderr, "[message] %s\n", Cp1252ToUtf8(text).c_str());
        if (buttons == MessageButtons::YesNoCancel && icon == MessageIcon::Warning)
            return IDNO;
        return Host::ShowMessage(text, "", buttons, icon);
    }
    void ShowOutOfMemory(std::string_view tag) override
    {
        std::fprintf(stderr, "[out of memory] %.*s\n", static_cast<int>(tag.size()), tag.data());
    }
};

// Counts the rings tried and the rings that found no place.
class BenchWindow : public HeadlessWindow {
public:
    using HeadlessWindow::HeadlessWindow;
    void ShowProgress(const Model&, const GenerationRun&, int32_t) override { ++ringsTried; }
    void PlaySound(const std::string& file) override
    {
        if (file == "nopuedo.wav")
            ++ringsFailed;
    }
    long ringsTried = 0;
    long ringsFailed = 0;
};

// No backup copy: the bench writes its own result.
// The errors the checks before the run found are kept to be printed.
class BenchServices : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
    EntityChecks& Checks() override { return checks; }
    InMemoryEntityChecks checks;
};

class CountingIncidences : public MemoryIncidenceSink {};

std::string DefaultInput()
{
    const std::filesystem::path local = "data/example/ejemplo.dat";
    if (std::filesystem::exists(local))
        return local.string();
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path() / local;
    return source.string();
}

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
};

// Reads `input` and runs `mode` on it with the seed; null (with a message)
// when the model cannot be had or the file cannot be read.
std::unique_ptr<BenchRun> LoadAndRun(Host& host, const std::string& input, const std::string& mode,
                                     uint64_t seed, int power, int limit)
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
    b->run.window = &b->window;
    b->run.services = &b->services;
    b->run.incidences = &b->incidences;
    b->run.SearchPower = static_cast<uint8_t>(power);
    b->run.MaxMinutesPerSession = limit;
    b->run.PauseSeconds = 0;
    SeedGeneration(b->run, seed);
    const auto t0 = std::chrono::steady_clock::now();
    b->finished = RunGenerationHeadless(*b->m, b->run, mode, false);
    b->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return b;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_generate [--mode M] [--seed N] [--limit MIN] [--power P] [--runs N] "
                         "[-o out.dat] [input.dat]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output, mode = kModePlaceAll;
    uint64_t seed = 1;
    int limit = 0, power = 2, runs = 1;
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
        else if (a == "-o" && (v = next()))
            output = v;
        else if (!a.empty() && a[0] != '-' && input.empty())
            input = a;
        else
            return Usage();
    }
    if (input.empty())
        input = DefaultInput();
    if (output.empty())
        output = (std::filesystem::temp_directory_path() / "zentawin_generado.dat").string();
    if (power < 1 || power > 6 || limit < 0 || limit > 59 || runs < 1)
        return Usage();

    ConsoleHost host;
    const std::unique_ptr<BenchRun> first = LoadAndRun(host, input, mode, seed, power, limit);
    if (!first)
        return 1;
    Model* m = first->m.get();
    const BenchWindow& window = first->window;
    const BenchServices& services = first->services;
    const CountingIncidences& incidences = first->incidences;
    const int finished = first->finished;
    const double seconds = first->seconds;

    for (const ErrorRow& row : services.checks.Rows)
        std::fprintf(stderr, "[check] %s %s %d\n", Cp1252ToUtf8(row.text).c_str(), row.table.c_str(), row.line + 1);

    int placed = 0, unplaced = 0;
    Count(*m, placed, unplaced);
    const std::vector<std::string> findings = CheckOccupancy(*m);
    const uint64_t print = Fingerprint(*m);

    std::printf("input:          %s\n", input.c_str());
    std::printf("mode:           %s, seed %llu, power %d, limit %d min per ring\n", mode.c_str(),
                static_cast<unsigned long long>(seed), power, limit);
    std::printf("sessions:       %d (%d placed, %d unplaced)%s\n", placed + unplaced, placed, unplaced,
                finished ? "" : ", run not finished");
    std::printf("rings tried:    %ld (%ld found no place)\n", window.ringsTried, window.ringsFailed);
    std::printf("incidences:     %zu\n", incidences.Rows().size());
    std::printf("time:           %.3f s\n", seconds);
    std::printf("occupancy:      %s\n", findings.empty() ? "sound" : findings.front().c_str());
    std::printf("fingerprint:    %016llx\n", static_cast<unsigned long long>(print));

    if (!SaveDataFile(*m, output)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    auto back = std::make_unique<Model>();
    if (!AllocateModel(*back))
        return 1;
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
    bool sound = findings.empty() && same;

    // Further runs with the following seeds, for the spread of the time.
    if (runs > 1) {
        std::vector<double> times{seconds};
        int worst = unplaced;
        for (int k = 1; k < runs; ++k) {
            const std::unique_ptr<BenchRun> rk =
                LoadAndRun(host, input, mode, seed + static_cast<uint64_t>(k), power, limit);
            if (!rk)
                return 1;
            times.push_back(rk->seconds);
            int p = 0, u = 0;
            Count(*rk->m, p, u);
            worst = std::max(worst, u);
            sound = sound && CheckOccupancy(*rk->m).empty();
        }
        std::sort(times.begin(), times.end());
        std::printf("runs:           %d (seeds %llu..%llu): time min %.3f s, median %.3f s, max %.3f s; "
                    "at most %d unplaced\n",
                    runs, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed + runs - 1),
                    times.front(), times[times.size() / 2], times.back(), worst);
    }
    return sound ? 0 : 1;
}
