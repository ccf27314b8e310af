#pragma once

// What reading and writing a data file asks of the rest of the program,
// over the program's settings, its run state and the working tables: the
// settings file beside the data file, the current data file, the
// recent-files list, the data folder and the two pick lists (Depart.dbf and
// textocel.dbf). What shows on the main window (caption, history menus, the
// automatic-reorganisation check mark, the progress meter) goes through
// `DataFileWindow`, which the main window implements.

#include <string>

#include "model/data_file.h"
#include "model/model.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "tables/data_module.h"
#include "tables/pick_lists.h"

namespace zw {

// The main window's side of the data file. The default shows nothing.
class DataFileWindow {
public:
    virtual ~DataFileWindow() = default;

    // Sets the window caption from the current data file.
    virtual void UpdateCaption() {}
    // The recent-files list changed: rebuild the history menus.
    virtual void RecentFilesChanged() {}
    // Shows the automatic-reorganisation setting on its menu item.
    virtual void ShowAutoReorganize(bool /*on*/) {}
    // The progress meter, 0..100.
    virtual void SetMeter(int /*percent*/) {}

    static DataFileWindow& Null();
};

// The settings file that goes with the data file `dataFile`: "" where it
// goes without one (a data file named "*.cfg", or named like the
// program-wide settings file `programSettings`). A settings file that is
// another name of the data file stays its settings file, which every read
// tells and every write refuses.
std::string SettingsFileBeside(const std::string& dataFile, const std::string& programSettings);

class ShellDataFileServices final : public TablePickListServices<DataFileServices> {
public:
    // Every argument must outlive this object; `window` null: none.
    ShellDataFileServices(Model& m, Settings& s, AppState& app, DataMod& dm, DataFileWindow* window = nullptr);

    void SetWindow(DataFileWindow* window) { window_ = window ? window : &DataFileWindow::Null(); }

    // Tests make a step of the data set's save fail or stop here; null: the
    // system's.
    void SetFileOps(FileOps* ops) { ops_ = ops; }
    // How long a save or a read waits for another program's (tests make it
    // short).
    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    void LoadDataFileSettings(const std::optional<std::string>& image) override;
    std::chrono::milliseconds LockWait() override { return lockWait_; }
    std::string SettingsFileOf(const std::string& dataFile) override;
    std::string SettingsFileImage() override;
    FileOps& Files() override { return ops_ ? *ops_ : FileOps::System(); }
    std::string DataSetSettingsImage() override;
    bool PeriodRowsOf(const std::optional<std::string>& image, Model& into) override
    {
        ReadDataSetPeriodRows(image, into);
        return true;
    }
    void SetCurrentDataFile(const std::string& path) override;
    std::string CurrentDataFile() override { return app_.CurrentDataFile; }
    void UpdateRecentFiles() override;
    void UpdateCaption() override { window_->UpdateCaption(); }
    void DataFileLoaded() override;
    void SetMeter(int percent) override { window_->SetMeter(percent); }

private:
    // True when the current data file has a settings file of its own: there
    // is a current data file, and the settings file beside it is neither the
    // data file itself nor the program-wide settings file.
    bool HasOwnSettingsFile();

    Model& m_;
    Settings& s_;
    AppState& app_;
    DataFileWindow* window_;
    FileOps* ops_ = nullptr;
    std::chrono::milliseconds lockWait_ = kFileSetLockWait;
    // The data set being read brought no settings file: once its day is
    // known its layouts show the whole of it.
    bool wholeDayPending_ = false;
};

// ---- The recent-files list ---------------------------------------------------

// Enters the current data file in the recent-files list when it is a ".DAT"
// file (any case), not already the newest entry (any case) and not under a
// folder whose name holds "NUBE" (any case; the online store's working
// copies): the other entries keep their order, the file becomes the newest
// (slot 4), the oldest drops out when all five slots were taken, empty
// slots stay at the low end. The path is kept as given. True when entered.
bool EnterRecentFile(AppState& app);

// The recent files, newest first (the order of the history menus).
std::vector<std::string> RecentFilesNewestFirst(const AppState& app);

// The folder of the current data file with its trailing '/'; empty when
// there is no current data file. Refreshes the parts of its path.
std::string CurrentDataFolder(AppState& app);

} // namespace zw
