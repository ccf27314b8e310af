/*
 * Reads a solution file that goes with the current data file and shows it. The command closes the
 * solution frames, asks for a file with a filter built from the data file's name, checks the
 * chosen name and extension, and passes the path to the model's reader. A refusal, a cancelled
 * dialog or a failed read does not leave the window bare: a frame opens again if the model still
 * holds a solution.
 */
#include "shell/ui/legacy_solution_command.h"

#include <set>
#include <string>

#include "model/host.h"
#include "model/legacy_solution.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"

namespace zw {

namespace {

// Changes the ASCII letters alone; accented letters and other bytes pass through as they are.
std::string LowerAscii(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// "<name>.R??" as the data file's name is written, in capitals and in
// lower case, since this system tells the cases of file names apart.
std::string SolutionPatterns(const std::string& name)
{
    std::set<std::string> seen;
    std::string patterns;
    for (const std::string& pattern : {name + ".R??", name + ".r??", UpperAscii(name) + ".R??", LowerAscii(name) + ".r??"}) {
        if (!seen.insert(pattern).second)
            continue;
        patterns += (patterns.empty() ? "" : " ") + pattern;
    }
    return patterns;
}

void Refuse(TMainForm& main, const char* key, const char* utf8Default)
{
    main.host().ShowMessage(MessageText(main.host(), key, utf8Default), CaptionAtencion(main.host()),
                            MessageButtons::Ok, MessageIcon::Error);
}

bool ReadChosenSolution(TMainForm& main, const std::optional<QString>& chosen)
{
    if (!chosen)
        return false;
    const std::string path = chosen->toStdString();
    main.program.app.SolutionFile = path;
    const PathParts parts = SplitPath(path);
    // The comparison ignores case because the dialog's patterns offer the name in several cases.
    if (UpperAscii(parts.name) != UpperAscii(main.program.app.CurrentFileName)) {
        Refuse(main, "SIgualNombre", "El nombre del fichero 'solución', debe ser el mismo que el del fichero 'datos'.");
        return false;
    }
    // The extension carries its dot, so its first letter is at index 1: ".r01" passes, while "."
    // or no extension fails on the size before that index is read.
    if (parts.ext.size() < 2 || UpperAscii(parts.ext[1]) != 'R') {
        Refuse(main, "SPriLetraR", "La primera letra de la extensión debe ser 'R'");
        return false;
    }
    return ReadSolutionFile(main.model(), path) == 1;
}

} // namespace

bool OpenLegacySolution(TMainForm& main)
{
    Model& m = main.model();
    AppState& app = main.program.app;
    m.ChecksEnabled = 0;
    main.CloseSolutionFrames();
    // The checks are off just while the frames close; they are back on before the dialog opens,
    // whatever the user then chooses.
    m.ChecksEnabled = 1;

    SplitCurrentDataFile(app);
    const std::string name = app.CurrentFileName;
    FileDialogRequest request;
    request.folder = QString::fromStdString(main.program.settings.DataFolder);
    request.filter = QString::fromStdString(
        Cp1252ToUtf8(MessageText(main.host(), "SArchiSoluc", "Archivos de soluciones de Zentas")) + " ("
        + SolutionPatterns(name) + ")");
    // A cancelled dialog comes back as an empty optional, which counts as not read and gives no
    // message.
    const bool read = ReadChosenSolution(main, ChooseFile(main, request));
    // A solution that stays in memory is shown again.
    if (read || m.SolutionExists)
        main.OpenSolutionFrame();
    return read;
}

void ConnectLegacySolutionCommand(TMainForm& main)
{
    TMainForm* w = &main;
    main.Commands().Connect("MAbrirSolClick", [w] { OpenLegacySolution(*w); });
}

} // namespace zw
