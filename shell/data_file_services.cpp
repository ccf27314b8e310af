#include "shell/data_file_services.h"

#include <vector>

#include "model/saved_states.h"
#include "model/text.h"
#include "platform/files.h"
#include "shell/program.h"

namespace zw {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

} // namespace

DataFileWindow& DataFileWindow::Null()
{
    static DataFileWindow none;
    return none;
}

ShellDataFileServices::ShellDataFileServices(Model& m, Settings& s, AppState& app, DataMod& dm,
                                             DataFileWindow* window)
    : TablePickListServices<DataFileServices>(dm), m_(m), s_(s), app_(app),
      window_(window ? window : &DataFileWindow::Null())
{
}

std::string SettingsFileBeside(const std::string& dataFile, const std::string& programSettings)
{
    // A data file named "*.cfg" would be its own settings file, and one
    // named like the program-wide settings file in the start folder would
    // overwrite them: such a data file goes without one. A settings file
    // that is the data file under another name (a link to it, a hard link)
    // stays the settings file: every read of the set tells it and every
    // write refuses it.
    if (dataFile.empty())
        return {};
    const std::string settings = DataSettingsPathFor(dataFile);
    if (settings.empty() || (SameFile(settings, dataFile) && !CrossedFiles({dataFile, settings}))
        || SameFile(settings, programSettings))
        return {};
    return settings;
}

std::string ShellDataFileServices::SettingsFileOf(const std::string& dataFile)
{
    return SettingsFileBeside(dataFile, ProgramSettingsPath(app_));
}

bool ShellDataFileServices::HasOwnSettingsFile()
{
    return !SettingsFileOf(app_.CurrentDataFile).empty();
}

void ShellDataFileServices::LoadDataFileSettings(const std::optional<std::string>& image)
{
    // A data file without a settings file beside it has the period texts
    // of a new data set: those of the school read before are not its times.
    // A saved state written before states kept settings of their own takes
    // those of the data file it came from. The rest of the settings
    // (layouts, panels, words) stays, but for the periods the layouts show.
    // Values of the settings file out of their ranges take their defaults;
    // the rest of the file, and the data file, are read as they are. The
    // user is told once, with the file named.
    SettingsLoad loaded = SettingsLoad::Missing;
    bool outOfRange = false;
    std::string read;
    if (HasOwnSettingsFile()) {
        SplitCurrentDataFile(app_);
        read = SettingsFileOf(app_.CurrentDataFile);
        loaded = LoadDataSettingsImage(image, m_, s_, app_, &outOfRange);
        const std::string& current = app_.CurrentDataFile;
        if (loaded == SettingsLoad::Missing && SavedStateNumber(current, ExtractFileName(current)) != 0) {
            read = SettingsFileOf(ChangeFileExt(current, ".DAT"));
            loaded = LoadDataSettingsFrom(read, m_, s_, app_, &outOfRange);
        }
    }
    TellSettingsRead(*m_.host, read, loaded, outOfRange, true);
    if (loaded == SettingsLoad::Missing)
        PeriodTextDefaults(m_);
    // Only a settings file of the data set says which periods its layouts
    // show; the ranges in memory belong to the school read before (or to
    // the defaults), and the data set's day is known once it is read.
    wholeDayPending_ = loaded != SettingsLoad::Read;
    // The day names are the language's, whatever a settings file holds, as
    // every activation of the main window makes them.
    LoadDayNames(m_, app_.LanguageFile);
}

std::string ShellDataFileServices::SettingsFileImage()
{
    return SettingsImage(m_, s_, app_, DataSettings);
}

std::string ShellDataFileServices::DataSetSettingsImage()
{
    return HasOwnSettingsFile() ? zw::DataSetSettingsImage(m_, s_, app_) : std::string();
}

void ShellDataFileServices::SetCurrentDataFile(const std::string& path)
{
    app_.CurrentDataFile = path;
    SplitCurrentDataFile(app_);
}

void ShellDataFileServices::UpdateRecentFiles()
{
    EnterRecentFile(app_);
    s_.DataFolder = CurrentDataFolder(app_);
    window_->RecentFilesChanged();
}

void ShellDataFileServices::DataFileLoaded()
{
    if (wholeDayPending_)
        ShowWholeDay(s_.CellLayouts, m_.Periods);
    wholeDayPending_ = false;
    s_.DataFolder = CurrentDataFolder(app_);
    window_->ShowAutoReorganize(s_.AutoReorganize != 0);
}

// ---- The recent-files list ---------------------------------------------------

bool EnterRecentFile(AppState& app)
{
    SplitCurrentDataFile(app);
    const std::string& current = app.CurrentDataFile;
    constexpr size_t newest = RecentFileSlots - 2;   // slot 4; slot 5 stays empty
    if (current.empty() || !SameNoCase(app.CurrentFileExt, ".DAT") || SameNoCase(current, app.RecentFiles[newest])
        || UpperAscii(app.CurrentFileDrive + app.CurrentFileFolder).find("NUBE") != std::string::npos)
        return false;

    std::vector<std::string> kept;
    for (size_t i = 0; i <= newest; ++i) {
        const std::string& entry = app.RecentFiles[i];
        if (!entry.empty() && !SameNoCase(entry, current))
            kept.push_back(entry);
    }
    kept.push_back(current);
    const size_t slots = newest + 1;
    if (kept.size() > slots)
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(slots));
    for (std::string& entry : app.RecentFiles)
        entry.clear();
    const size_t first = slots - kept.size();
    for (size_t i = 0; i < kept.size(); ++i)
        app.RecentFiles[first + i] = kept[i];
    return true;
}

std::vector<std::string> RecentFilesNewestFirst(const AppState& app)
{
    std::vector<std::string> out;
    for (size_t i = RecentFileSlots - 1; i-- > 0;) {
        if (!app.RecentFiles[i].empty())
            out.push_back(app.RecentFiles[i]);
    }
    return out;
}

std::string CurrentDataFolder(AppState& app)
{
    SplitCurrentDataFile(app);
    if (app.CurrentDataFile.empty())
        return {};
    return app.CurrentFileDrive + app.CurrentFileFolder;
}

} // namespace zw
