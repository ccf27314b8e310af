#pragma once

// The example school placed by the generation, as the merges of the tests
// take it: both timetables bring their cells.

#include <memory>
#include <string>

#include "generation/incidences.h"
#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/data_file.h"
#include "model/host.h"
#include "platform/files.h"

namespace zw::testing {

// The generation's services with the data checks in memory.
class CheckServices : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
    EntityChecks& Checks() override { return checks; }
    InMemoryEntityChecks checks;
};

// Places every session of `m` it can without a window (seed 1); the result
// of the run.
inline int PlaceAllHeadless(Model& m)
{
    CheckServices services;
    GenerationRun run;
    HeadlessWindow window(m, run);
    MemoryIncidenceSink incidences;
    run.window = &window;
    run.services = &services;
    run.incidences = &incidences;
    run.PauseSeconds = 0;
    SeedGeneration(run, 1);
    return RunGenerationHeadless(m, run, kModePlaceAll, false);
}

// The example school of data/example read into a model of its own and
// placed once; null when it could not be read or placed.
inline std::unique_ptr<Model> PlacedExampleSchool(Host& host)
{
    const auto bytes = ReadWholeFile(std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat");
    auto x = std::make_unique<Model>();
    if (!bytes || AllocateModel(*x) != 1)
        return nullptr;
    x->host = &host;
    if (ReadDataFileBytes(*x, *bytes, "ejemplo.dat") != 1 || PlaceAllHeadless(*x) != 1)
        return nullptr;
    return x;
}

} // namespace zw::testing
