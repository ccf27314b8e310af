/*
 * Keeps the last data folder in the program's ini file, works out the name a data set is saved
 * under, moves its notes companion and resets a model for a new set. The folder is stored as the
 * caller gives it and loses its final slashes only when read back. A new set is built in place
 * over the caller's model and settings, taking its shared words from a temporary pair of defaults.
 */
#include "shell/file_commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "model/data_file.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

std::string WithoutFinalSeparator(std::string folder)
{
    // The size test keeps the root: "/data//" becomes "/data", while "/" stays "/" and an empty
    // string stays empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool SamePath(const std::string& a, const std::string& b)
{
    // With an error code, equivalent does not throw when a path is missing; it yields false, so
    // the paths count as different.
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

} // namespace

std::string ProgramIniPath(const AppState& app)
{
    return app.StartFolder + "Zentawin.ini";
}

std::string ReadLastDataFolder(const AppState& app)
{
    const IniFile ini(ProgramIniPath(app));
    const std::string folder = ini.ReadString("Path", "Path", WithoutFinalSeparator(app.StartFolder));
    // The default above covers a missing entry; this test covers one that is present but empty.
    return folder.empty() ? WithoutFinalSeparator(app.StartFolder) : WithoutFinalSeparator(folder);
}

bool WriteLastDataFolder(const AppState& app, const std::string& folder)
{
    IniFile ini(ProgramIniPath(app));
    ini.WriteString("Path", "Path", folder);
    return ini.Save();
}

std::string FolderWithoutSeparator(const std::string& path)
{
    return WithoutFinalSeparator(ExtractFilePath(path));
}

void NewDataSet(Model& m, Settings& s)
{
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    // No file holds it yet.
    m.FilesSeen.reset();
    m.Days = 5;
    m.Periods = 6;
    m.Cortes.fill(0);
    m.MaxHorasDia = 5;
    m.MinHorasDia = 2;
    for (int32_t* option : {&m.MediasHoras, &m.SesionesMitadHora, &m.PrGrAs, &m.ProfIndet, &m.AulaIndet,
                            &m.AulasAlter, &m.ConexFlex, &m.MacrosPref, &m.NoNuevosNomasgProfGrupAula,
                            &m.UsarBandas, &m.UsarNombresAsig})
        *option = 0;
    RecomputeBlocks(m);
    // The words, day names and period texts are those of the shared
    // defaults; the rest of the settings (layouts, panels, weights) stays.
    auto defaultsHolder = std::make_unique<Model>();
    auto freshHolder = std::make_unique<Settings>();
    Model& defaults = *defaultsHolder;
    Settings& fresh = *freshHolder;
    SharedSettingsDefaults(defaults, fresh);
    std::memcpy(s.TimetableWord, fresh.TimetableWord, sizeof s.TimetableWord);
    std::memcpy(s.TeacherWord, fresh.TeacherWord, sizeof s.TeacherWord);
    std::memcpy(s.GroupWord, fresh.GroupWord, sizeof s.GroupWord);
    std::memcpy(s.RoomWord, fresh.RoomWord, sizeof s.RoomWord);
    std::memcpy(m.DayNames, defaults.DayNames, sizeof m.DayNames);
    PeriodTextDefaults(m);
    // The layouts show the new week whole, not the range of the school
    // read before.
    ShowWholeDay(s.CellLayouts, m.Periods);
    s.SyncEnabled = 1;
    s.AutoReorganize = 1;
    m.SolutionExists = 0;
}

bool HasDataExtension(const std::string& path)
{
    return UpperAscii(ExtractFileExt(path)) == ".DAT";
}

std::string DataFileNameFor(const std::string& chosen)
{
    // "course.dat" is kept as typed, while "course.v2" becomes "course.DAT", because the last
    // extension is replaced and not extended.
    const std::string named = HasDataExtension(chosen) ? chosen : ChangeFileExt(chosen, ".DAT");
    const std::string existing = FindPathNoCase(named);
    return existing.empty() ? named : existing;
}

bool MoveNotesCompanion(const std::string& oldDataFile, const std::string& newDataFile)
{
    const std::string oldNotes = FindPathNoCase(ChangeFileExt(oldDataFile, NotesCompanionExtension));
    std::error_code error;
    if (oldNotes.empty() || !fs::is_regular_file(oldNotes, error))
        return true;
    const std::string newNotes = ChangeFileExt(newDataFile, NotesCompanionExtension);
    // Two names of one file leave nothing to move, and going on to the copy and delete below could
    // remove the only notes.
    if (SamePath(oldNotes, newNotes))
        return true;
    fs::rename(oldNotes, newNotes, error);
    if (!error)
        return true;
    // A rename fails between file systems, for instance, so the content is copied instead. The old
    // file is removed only after the write succeeded; if that removal fails, a spare copy remains
    // and the move still counts as done.
    const std::optional<std::string> bytes = ReadWholeFile(oldNotes);
    if (!bytes || !AtomicWriteFile(newNotes, *bytes))
        return false;   // the old companion stays where it was
    fs::remove(oldNotes, error);
    return true;
}

} // namespace zw
