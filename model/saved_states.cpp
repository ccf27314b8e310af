#include "model/saved_states.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "model/data_file.h"
#include "model/host.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"

namespace zw {

namespace fs = std::filesystem;

int SolutionCommandServices::SaveCurrentDataFile(Model& m)
{
    const std::string path = CurrentDataFile();
    return path.empty() ? 0 : SaveDataFile(m, path);
}

namespace {

// The folder of a data file as a path to list ("." when it names none).
std::string FolderOf(std::string_view dataFile)
{
    const PathParts parts = SplitPath(dataFile);
    const std::string folder = parts.drive + parts.folder;
    return folder.empty() ? std::string(".") : folder;
}

std::string NameOf(std::string_view dataFile) { return SplitPath(dataFile).name; }

// "Archivo actual (%s) ha sido modificado. ¿Salvar?" with the data file's
// name, answered with `buttons`.
int AskSaveModified(Model& m, std::string_view dataFile, MessageButtons buttons)
{
    const std::string name = NameOf(dataFile);
    const std::string text = FormattedMessage(*m.host, "SArchivActModif",
                                              "Archivo actual (%s) ha sido modificado. ¿Salvar?", name.c_str());
    return m.host->ShowMessage(text, CaptionAdvertencia(*m.host), buttons, MessageIcon::Question);
}

std::time_t ModifiedTime(const fs::directory_entry& entry)
{
    std::error_code error;
    const fs::file_time_type t = entry.last_write_time(error);
    if (error)
        return 0;
    const auto system = std::chrono::file_clock::to_sys(t);
    return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
}

// ---- What a stopped save or deletion of a state leaves ----------------------------

// A name of the folder read against the states of a data file: the state's
// own name as the entry spells it ("ESCUELA.Z03", number 3) and what follows
// it ("", ".CFG", ".tmpAb12Cd" ...). Number 0: no state's name.
struct StateStem {
    int number = 0;
    std::string stem;
    std::string rest;
};

StateStem StemOf(std::string_view dataFile, const std::string& entry)
{
    const size_t n = NameOf(dataFile).size() + 4;   // the name and ".Znn"
    StateStem s;
    if (n == 4 || entry.size() < n)
        return s;
    s.number = SavedStateNumber(dataFile, std::string_view(entry).substr(0, n));
    if (s.number != 0) {
        s.stem = entry.substr(0, n);
        s.rest = entry.substr(n);
    }
    return s;
}

bool IsSettingsExtension(std::string_view text) { return UpperAscii(text) == ".CFG"; }

struct FolderEntry {
    std::string name;
    bool directory = false;
};

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        std::error_code typeError;
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    return true;
}

// What the folder holds of the states of a data file.
struct StatesInFolder {
    std::set<int> states;                                 // numbers of the states there
    // Stems (upper-cased) that name a file besides the state, its settings
    // and the program's own files: "ESCUELA.Z03.DAT" is a data file of its
    // own, whose settings file is "ESCUELA.Z03.CFG" as a state's would be.
    std::set<std::string> taken;
    // Stems as spelled with the program's temporaries or commit list beside
    // them, and the spellings of the settings files whose temporaries stand
    // there.
    std::map<std::string, std::set<std::string>> unsettled;
    // Settings files "<state>.CFG" as spelled, with their state's number.
    std::vector<std::pair<std::string, int>> settings;
};

StatesInFolder ReadStatesInFolder(std::string_view dataFile, const fs::path& folder,
                                  const std::vector<FolderEntry>& entries)
{
    StatesInFolder f;
    std::map<std::string, std::vector<std::string>> ownFiles;   // by stem: the temporaries and the commit list
    for (const FolderEntry& e : entries) {
        // A stopped save moved aside is the user's to keep: no file of a
        // state's.
        if (IsAsideName(e.name))
            continue;
        const StateStem s = StemOf(dataFile, e.name);
        if (s.number == 0)
            continue;
        if (s.rest.empty()) {
            if (e.directory)
                f.taken.insert(UpperAscii(s.stem));
            else
                f.states.insert(s.number);
            continue;
        }
        if (s.rest.size() >= 4 && IsSettingsExtension(std::string_view(s.rest).substr(0, 4))) {
            const std::string settings = s.stem + s.rest.substr(0, 4);
            if (s.rest.size() == 4)
                f.settings.emplace_back(settings, s.number);
            else if (IsProgramTempOf(e.name, settings))
                f.unsettled[s.stem].insert(settings);
            // "<state>.CFG.bak" and the like name no file of the state's.
            continue;
        }
        if (IsProgramTempOf(e.name, s.stem)) {
            f.unsettled[s.stem];
            continue;
        }
        // The commit list of a replacement of the state's files.
        auto own = ownFiles.find(s.stem);
        if (own == ownFiles.end())
            own = ownFiles.emplace(s.stem, ProgramTempsOf((folder / s.stem).string())).first;
        if (std::find(own->second.begin(), own->second.end(), (folder / e.name).string()) != own->second.end()) {
            f.unsettled[s.stem];
            continue;
        }
        // A file of its own under the state's name: "ESCUELA.Z03.DAT", or
        // one on its way there ("ESCUELA.Z03.DAT" and the program's mark).
        f.taken.insert(UpperAscii(s.stem));
    }
    return f;
}

// A settings file that the program wrote: a regular file of this user (not
// a link) that begins with the settings files' header, the magic word and
// its NUL (a data file has a blank there).
bool IsOwnSettingsFile(const std::string& path)
{
    constexpr size_t kMagic = sizeof DataFileMagic - 1;
    constexpr size_t kMostSettingsBytes = 1 << 20;
    if (!IsOwnRegularFile(path))
        return false;
    const std::optional<std::string> bytes = ReadRegularFile(path, kMostSettingsBytes);
    return bytes && bytes->size() > kMagic && bytes->compare(0, 9, DataFileMagic, 9) == 0 && (*bytes)[kMagic] == '\0';
}

} // namespace

// ---- Names ------------------------------------------------------------------------

std::string SavedStatePath(std::string_view dataFile, int number)
{
    if (number < 1 || number > MaxSavedStates)
        return {};
    const PathParts parts = SplitPath(dataFile);
    char ext[8];
    std::snprintf(ext, sizeof ext, ".Z%02d", number);
    return parts.drive + parts.folder + parts.name + ext;
}

int SavedStateNumber(std::string_view dataFile, std::string_view fileName)
{
    const PathParts file = SplitPath(fileName);
    if (!file.drive.empty() || !file.folder.empty())
        return 0;
    const std::string name = NameOf(dataFile);
    if (name.empty() || UpperAscii(file.name) != UpperAscii(name))
        return 0;
    const std::string& ext = file.ext;
    if (ext.size() != 4 || ext[0] != '.' || UpperAscii(ext[1]) != 'Z')
        return 0;
    const char d1 = ext[2], d2 = ext[3];
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9')
        return 0;
    const int number = (d1 - '0') * 10 + (d2 - '0');
    return number >= 1 && number <= MaxSavedStates ? number : 0;
}

std::string SavedStateSettingsPath(std::string_view statePath)
{
    return std::string(statePath) + ".CFG";
}

bool ListSavedStates(std::string_view dataFile, std::vector<SavedState>& states)
{
    states.clear();
    if (NameOf(dataFile).empty())
        return false;                     // no data file: no states either
    std::error_code error;
    fs::directory_iterator it(FolderOf(dataFile), error);
    if (error)
        return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.is_directory(typeError))
            continue;
        const int number = SavedStateNumber(dataFile, entry.path().filename().string());
        if (number == 0)
            continue;
        states.push_back({number, entry.path().string(), ModifiedTime(entry)});
    }
    std::stable_sort(states.begin(), states.end(),
                     [](const SavedState& a, const SavedState& b) { return a.number < b.number; });
    return true;
}

std::string SavedStateLine(const SavedState& state)
{
    std::tm local{};
    const std::time_t t = state.modified;
    localtime_r(&t, &local);
    char when[32];
    if (std::strftime(when, sizeof when, "%Y-%m-%d  %H:%M:%S", &local) == 0)
        when[0] = '\0';
    char line[64];
    std::snprintf(line, sizeof line, "%02d   %s", state.number, when);
    return line;
}

int NextFreeSavedState(std::string_view dataFile)
{
    std::vector<SavedState> states;
    if (!ListSavedStates(dataFile, states))
        return -1;
    bool used[MaxSavedStates + 1] = {};
    for (const SavedState& s : states)
        used[s.number] = true;
    for (int n = 1; n <= MaxSavedStates; ++n) {
        if (!used[n])
            return n;
    }
    return 0;
}

// ---- Commands ---------------------------------------------------------------------

int NewSolution(Model& m, PreparationChecks& checks, SolutionCommandServices& ui)
{
    if (DataSetModified(m) || m.SolutionModified) {
        if (AskSaveModified(m, ui.CurrentDataFile(), MessageButtons::YesNo) == IDYES)
            ui.SaveCurrentDataFile(m);
    }
    const std::string question =
        MessageText(*m.host, "SSolucEliminada", "La solución actual será eliminada. ¿Continuar?");
    if (m.host->ShowMessage(question, CaptionAdvertencia(*m.host), MessageButtons::YesNo, MessageIcon::Question)
        != IDYES)
        return 0;

    m.ChecksEnabled = 0;
    m.solution->CloseSolutionFrames();
    m.ChecksEnabled = 1;

    ResetSessions(m, 1);
    m.FullChecksPending = 0;
    AssignmentOrder order;
    if (!Numerar(m, checks, order)) {
        ui.ShowDataFrame(m);
        return 0;
    }
    if (!Apila(m, order))
        return 0;

    m.FullChecksPending = 1;
    m.SolutionExists = 1;
    m.SessionsUpToDate = 0;
    m.SolutionModified = 0;
    m.DataChanged = 1;
    m.dataFile->UpdateCaption();
    ui.OpenSolutionFrame(m);
    return 1;
}

int SaveCurrentState(Model& m, std::string_view dataFile)
{
    // Another program's state save waits until this one has taken its
    // number and written it (the save takes the same lock again, without a
    // second wait: a state shares its school's lock).
    DataSetLock lock;
    if (!NameOf(dataFile).empty()
        && LockDataSet(m, SavedStatePath(dataFile, 1), DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy) {
        m.host->ShowMessage(FormattedMessage(*m.host, "SErrorGuardarEstado", "No se ha podido guardar el estado de %s: %s.",
                                             Utf8ToCp1252(ExtractFileName(dataFile)),
                                             FileCauseText(*m.host, BusyError(lock), true)),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return 0;
    }
    // A state whose save was committed before a stop is finished here, so
    // that its number is not taken again.
    ClearStateLeftovers(dataFile, m.dataFile->Files(), m.dataFile->LockWait(), *m.host);
    const int number = NextFreeSavedState(dataFile);
    if (number < 0)
        return 0;
    if (number == 0) {
        m.host->ShowMessage(MessageText(*m.host, "SLimiteEstados",
                                        "Se ha alcanzado el limite de estados \\nDeben ser borrados algunos de los existentes"),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        return 0;
    }
    const std::string path = SavedStatePath(dataFile, number);
    const int saved = SaveDataFile(m, path);
    if (saved)
        m.host->ShowStatus(FormattedMessage(*m.host, "SEstadoGuardado", "Estado %d guardado en %s", number,
                                            Utf8ToCp1252(path)));
    return saved;
}

int RestoreSavedState(Model& m, SolutionCommandServices& ui, int number)
{
    if (number < 1 || number > MaxSavedStates)
        return 0;
    const std::string dataFile = ui.CurrentDataFile();
    if (DataSetModified(m)) {
        const int answer = AskSaveModified(m, dataFile, MessageButtons::YesNoCancel);
        if (answer == IDCANCEL)
            return 0;
        // The data set is about to be replaced: when its save failed (and
        // was shown), it stays rather than being lost.
        if (answer == IDYES && !ui.SaveCurrentDataFile(m))
            return 0;
    }
    // Nothing that shows the data set closes before the state is known to
    // be readable: a missing or refused state is told and changes nothing.
    const std::string wanted = SavedStatePath(dataFile, number);
    const std::string found = FindPathNoCase(wanted);
    const std::string path = found.empty() ? wanted : found;
    if (!DataFileAccepted(m, path))
        return 0;

    m.ChecksEnabled = 0;
    ui.CloseChildWindows(m);
    m.ChecksEnabled = 1;
    ui.RebuildWorkTables(m);
    if (!Leer(m, path)) {
        ui.ShowDataAgain(m);
        return 0;
    }
    ui.ShowDataFrame(m);
    ui.OpenSolutionFrame(m);
    // What showing the state settles is part of reading it.
    NoteDataSetSaved(m);
    m.dataFile->UpdateCaption();
    ui.FocusDataFrame(m);
    return 1;
}

int DeleteStates(std::string_view dataFile, int number, FileOps& ops, std::chrono::milliseconds wait, Host& host,
                 FileError* refused)
{
    if (refused)
        *refused = {};
    if (number != -1 && (number < 1 || number > MaxSavedStates))
        return 0;
    DataSetLock lock;
    if (NameOf(dataFile).empty())
        return 0;
    if (LockDataSet(host, SavedStatePath(dataFile, 1), DataSetLock::Mode::Write, wait, lock) == DataSetLock::State::Busy) {
        if (refused)
            *refused = BusyError(lock);
        return 0;
    }
    ClearStateLeftovers(dataFile, ops, wait, host);
    int deleted = 0;
    // A pass may miss files that the folder listing moves while it deletes:
    // the listing is read again until a pass deletes nothing.
    for (;;) {
        std::vector<SavedState> states;
        if (!ListSavedStates(dataFile, states))
            return deleted;
        int pass = 0;
        for (const SavedState& s : states) {
            if (number != -1 && s.number != number)
                continue;
            // The settings file is found before its state goes: a stop
            // between the two leaves it for ClearStateLeftovers.
            const std::string settings = FindPathNoCase(SavedStateSettingsPath(s.path));
            if (!ops.Remove(s.path))
                continue;
            ++pass;
            std::error_code error;
            if (!settings.empty() && fs::is_regular_file(fs::symlink_status(settings, error)))
                ops.Remove(settings);
        }
        deleted += pass;
        if (pass == 0)
            return deleted;
    }
}

void ClearStateLeftovers(std::string_view dataFile, FileOps& ops, std::chrono::milliseconds wait, Host& host)
{
    // Under the school's lock: a temporary found is never that of a save
    // another program is making now.
    DataSetLock lock;
    if (NameOf(dataFile).empty()
        || LockDataSet(host, SavedStatePath(dataFile, 1), DataSetLock::Mode::Write, wait, lock)
               == DataSetLock::State::Busy)
        return;
    const fs::path folder = FolderOf(dataFile);
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries))
        return;
    const StatesInFolder before = ReadStatesInFolder(dataFile, folder, entries);
    // Stopped saves: finished when committed, else their temporaries go.
    // The settings file of a stem that another file shares is left out: its
    // temporaries may be that file's.
    for (const auto& [stem, settingsNames] : before.unsettled) {
        std::vector<std::string> paths{(folder / stem).string()};
        if (!before.taken.contains(UpperAscii(stem))) {
            std::set<std::string> names = settingsNames;
            if (names.empty()) {
                const std::string found = FindPathNoCase(SavedStateSettingsPath((folder / stem).string()));
                names.insert(found.empty() ? stem + ".CFG" : fs::path(found).filename().string());
            }
            for (const std::string& name : names)
                paths.push_back((folder / name).string());
        }
        (void)SettleFileSet(paths, ops);
    }
    // Stopped deletions: settings files whose state is gone (read again, as
    // a finished save may have put its state in place).
    if (!ListFolder(folder, entries))
        return;
    const StatesInFolder after = ReadStatesInFolder(dataFile, folder, entries);
    for (const auto& [name, number] : after.settings) {
        const std::string path = (folder / name).string();
        if (!after.states.contains(number) && !after.taken.contains(UpperAscii(name.substr(0, name.size() - 4)))
            && IsOwnSettingsFile(path))
            ops.Remove(path);
    }
}

} // namespace zw
