#pragma once

// The long-lived objects of a run of the program, made in this order: the
// data module (which takes the start folder and points its databases at
// it), then the model, the settings and the run state that the main window
// fills, and the seams that join the engine to the working tables. The
// program makes one; tests make their own on a temporary start folder.

#include <functional>
#include <string>

#include "generation/run_state.h"
#include "model/model.h"
#include "shell/app_state.h"
#include "shell/data_file_services.h"
#include "shell/engine_tables.h"
#include "shell/generation_services.h"
#include "shell/settings.h"
#include "tables/data_module.h"

namespace zw {

struct Program {
    // `startFolder` empty: the process's current folder, taken once.
    explicit Program(std::string startFolder = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DataMod dm;
    Model model;
    Settings settings;
    AppState app;
    EngineTables tables;
    ShellDataFileServices dataFile;
    ShellGenerationServices generation;
    GenerationRun run;

    // Allocates the model at start-up (AllocateModel; tests make it fail).
    std::function<int(Model&)> allocateModel = AllocateModel;

    // `name` in the start folder.
    std::string InStartFolder(const std::string& name) const { return app.StartFolder + name; }
};

// The seven day names from the language (keys "SLunes" .. "SDomingo",
// defaults "Lunes" .. "Domingo"), each cut to 20 characters.
void LoadDayNames(Model& m, const Language& language);

// True when `name` (the current file's name part) is the name of a data set
// never saved ("ANONIMO", any case).
bool IsAnonymousName(const std::string& name);

} // namespace zw
