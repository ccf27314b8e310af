#include "shell/program.h"

#include <cstring>

#include "model/text.h"

namespace zw {

Program::Program(std::string startFolder)
    : dm(std::move(startFolder)), tables(dm), dataFile(model, settings, app, dm), generation(dm, tables, settings)
{
    app.StartFolder = dm.StartFolder;
    if (app.StartFolder.empty() || app.StartFolder.back() != '/')
        app.StartFolder += '/';
    ConfigureDataModule(dm);
    model.dataFile = &dataFile;
    run.services = &generation;
    run.incidences = &tables.incidences.Sink();
}

void LoadDayNames(Model& m, const Language& language)
{
    static constexpr const char* keys[MaxDays] = {"SLunes", "SMartes", "SMiercoles", "SJueves",
                                                  "SViernes", "SSabado", "SDomingo"};
    static constexpr const char* defaults[MaxDays] = {"Lunes", "Martes", "Miercoles", "Jueves",
                                                      "Viernes", "Sabado", "Domingo"};
    for (int d = 0; d < MaxDays; ++d) {
        const std::string text = language.Translate(keys[d], defaults[d]);
        char* name = m.DayNames[d];
        const size_t n = std::min<size_t>(text.size(), sizeof m.DayNames[d] - 1);
        std::memset(name, 0, sizeof m.DayNames[d]);
        std::memcpy(name, text.data(), n);
    }
}

bool IsAnonymousName(const std::string& name)
{
    return UpperAscii(name) == "ANONIMO";
}

} // namespace zw
