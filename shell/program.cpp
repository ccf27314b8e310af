/*
 * Wires the parts of a Program together on construction, and offers two helpers for day names and
 * the unsaved data set's name.
 */
#include "shell/program.h"

#include "model/text.h"
#include "shell/language_editor.h"

namespace zw {

Program::Program(std::string startFolder)
    : dm(std::move(startFolder)), tables(dm), dataFile(model, settings, app, dm), generation(dm, tables, settings)
{
    // Taken from the data module, which has settled an empty argument; InStartFolder relies on the
    // closing slash.
    app.StartFolder = dm.StartFolder;
    if (app.StartFolder.empty() || app.StartFolder.back() != '/')
        app.StartFolder += '/';
    ConfigureDataModule(dm);
    // These pointers lead to members of this same object.
    model.dataFile = &dataFile;
    run.services = &generation;
    run.incidences = &tables.incidences.Sink();
}

void LoadDayNames(Model& m, const Language& language)
{
    const PrintedTexts texts = LoadPrintedTexts(language);
    for (int d = 0; d < MaxDays; ++d)
        CopyText(m.DayNames[d], texts.days[d]);
}

bool IsAnonymousName(const std::string& name)
{
    return UpperAscii(name) == "ANONIMO";
}

} // namespace zw
