#pragma once

// The two settings files: the program-wide ZENTAWIN.CFG in the start folder
// and, beside each data file, the file of the data file's name with the
// extension "CFG". Both hold the thirty cell layouts, the backup settings,
// the week parameters, the printed words, the day names, the period texts,
// the screen font, the panel sizes, the generation weights and a few
// switches; the program-wide file adds the recent files and the e-mail
// settings. The files are binary, little-endian, laid out field by field
// (see settings.cpp); the data file's settings file is 110998 bytes long,
// the program-wide file 116458.
//
// What the files hold lives in three places: the week parameters, the day
// names, the period texts and the e-mail settings in `Model`; the current
// data file, the recent files and the language file in `AppState`; the rest
// in `Settings`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/cell_layout.h"
#include "model/model.h"
#include "shell/app_state.h"

namespace zw {

class Host;

inline constexpr size_t DataSettingsSize = 110998;
inline constexpr size_t ProgramSettingsSize = 116458;
inline constexpr size_t SettingsHeaderSize = 20;
inline constexpr const char* ProgramSettingsName = "ZENTAWIN.CFG";
inline constexpr const char* SettingsExtension = ".CFG";
inline constexpr const char* DefaultBackupName = "RESPALDO";
inline constexpr int GenerationWeightCount = 5;

// The modes of LoadSettings and SaveSettings.
enum SettingsMode : int {
    SettingsDefaults = 0,     // the defaults of the shared settings only
    ProgramSettings = 1,      // ZENTAWIN.CFG
    DataSettings = 2,         // the data file's settings file
};

struct Settings {
    CellLayoutGrid CellLayouts;              // [view kind - 1][model]
    // The current model (0..4) of each view kind: teacher, group, room,
    // all teachers, all groups, all rooms.
    std::array<int32_t, ViewKinds> CellLayoutModel = {};

    char BackupName[256] = {};
    double BackupMinutes = 10.0;
    std::string DataFolder;                  // folder of the last data file, with its '/'
    char TimetableWord[21] = {};
    char TeacherWord[21] = {};
    char GroupWord[21] = {};
    char RoomWord[21] = {};
    char LanguageName[41] = {};
    char CurrentTemplateName[41] = {};
    FontRecord ScreenFont;
    int32_t AutoReorganize = 1;
    int32_t InfoPanelWidth = 5;
    int32_t SolutionPanelHeight = 5;
    int32_t LastSolutionPanelHeight = 5;
    int32_t Reserved = 0;
    int32_t SplitNomAsgPlPos = 450;
    int32_t SplitCursosPlPos = 540;
    // Gaps, prohibited, preferred, weighting, alternation.
    std::array<int32_t, GenerationWeightCount> GenerationWeights = {50, 20, 10, 5, 50};
    int32_t SyncEnabled = 1;

    // The current layout of a view kind (1..6); null for another number.
    CellLayout* CurrentLayout(int viewKind);
    const CellLayout* CurrentLayout(int viewKind) const;
};

// ---- Defaults -----------------------------------------------------------------
// The shared settings, those both files hold: week parameters, words, day
// names, period texts, panel sizes, weights, switches, every cell layout and
// its current model, the backup settings. The layout defaults read Periods.
void SharedSettingsDefaults(Model& m, Settings& s);
// The period rows (labels 1, 1½, 2 ..., no texts, starts 00:00, 00:30 ...
// in frame 0 and 00:30, 00:45 ... in frame 1, 60 and 30 minutes) and the
// per-day period labels ("1-1", "1-1½" ...) of a new data set; the rows'
// minute counts are left to be derived from the texts.
void PeriodTextDefaults(Model& m);
// What only the program-wide file holds besides: the data folder (the
// current directory), the language "Castellano" and no recent files.
void ProgramSettingsDefaults(Settings& s, AppState& app);

// ---- Language -------------------------------------------------------------------
// The file of the language `s.LanguageName` in the start folder (see
// LanguageFilePath), and opening it as the program's language file.
std::string LanguagePath(const AppState& app, const Settings& s);
void OpenLanguage(AppState& app, const Settings& s);

// ---- Files ----------------------------------------------------------------------
// The program-wide file in the start folder and the data file's settings
// file beside the current data file (which also refreshes the parts of its
// path). An existing file is found whatever the case of its name. The data
// file's one is empty while there is no current data file.
std::string ProgramSettingsPath(const AppState& app);
std::string DataSettingsPath(AppState& app);
// The settings file of the data file `dataFile`: its folder and name with
// the extension "CFG" (ESCUELA.DAT: ESCUELA.CFG); a saved state's keeps the
// state's whole name (ESCUELA.Z03: ESCUELA.Z03.CFG), so that a state never
// writes the settings of the data file it came from. Empty for no name.
std::string DataSettingsPathFor(const std::string& dataFile);

enum class SettingsLoad {
    Read,            // the file was read (a short file leaves defaults past its end)
    Missing,         // no file, or it could not be read
    ForeignHeader,   // the file is not a settings file: defaults, file kept
};

// Mode 1: the defaults of the program-wide file, then the file over them.
// Mode 2: the data file's settings file over the shared settings; nothing
// changes when the file is missing; a file with another header gives the
// shared defaults. Mode 0: the shared defaults. Every number read is bounded
// before use: the week (days, periods, breaks, hour limits) and the backup
// interval are clamped to their ranges; a current model, a cell layout's
// value (ClampCellLayout, BoundFont), the screen font, a period row's
// minutes and the two switches out of range take their defaults; a backup
// or template name that is not a plain name is not taken. `outOfRange`
// (when given) is set when any of that happened (TellSettingsRead).
// The panel sizes are fitted to the window by FitPanelSizes.
SettingsLoad LoadSettings(Model& m, Settings& s, AppState& app, int mode, bool* outOfRange = nullptr);

// Mode 2 from the settings file `path`.
SettingsLoad LoadDataSettingsFrom(const std::string& path, Model& m, Settings& s, AppState& app,
                                  bool* outOfRange = nullptr);
// Mode 2 from the bytes of a settings file read already (nothing: no file).
SettingsLoad LoadDataSettingsImage(const std::optional<std::string>& bytes, Model& m, Settings& s, AppState& app,
                                   bool* outOfRange = nullptr);

// Reads a whole settings file image of `mode` (1 or 2) over the current
// values, as LoadSettings does after its defaults.
SettingsLoad ReadSettingsImage(std::string_view bytes, Model& m, Settings& s, AppState& app, int mode,
                               bool* outOfRange = nullptr);

// Tells the user once what reading the settings file `path` (named whole)
// came to: a file that is not a settings file (SettingsLoad::ForeignHeader),
// of which nothing is used, or one with settings out of range
// (`outOfRange`), whose defaults are used in their place; nothing when it
// was read whole.
// `school`: the settings file of a school, replaced at its next save.
void TellSettingsRead(Host& host, const std::string& path, SettingsLoad loaded, bool outOfRange,
                      bool school = false);
// The file image of `mode` (1 or 2).
std::string SettingsImage(const Model& m, const Settings& s, const AppState& app, int mode);

// The settings of the data file's settings file that belong to the data
// set, as the file holds them: the week's parameters, the period rows of
// both time frames (texts, start times, lengths) and the per-day period
// labels. A change of them makes the data set modified until a save writes
// them. The file's other settings are kept apart: the cell layouts and
// their current models are written by their own command when they change;
// the printed words and day names belong to the language file, which their
// dialog writes; the rest are the program's and the window's preferences
// (data folder, language, template, screen font, panel sizes, backup,
// generation weights, automatic reorganisation, synchronisation), which
// the file keeps at every save.
std::string DataSetSettingsImage(const Model& m, const Settings& s, const AppState& app);

// Writes the file of `mode` (1 or 2) atomically; the program-wide file,
// which holds the SMTP password, is readable by its owner only. A failure is
// shown through `host` and returns false.
bool SaveSettings(const Model& m, const Settings& s, AppState& app, int mode, Host& host);

// Writes the data file's settings file for a change of the settings alone
// (a cell layout, the language), out of a save of the data set: the data
// set's part (DataSetSettingsImage) stays as the file holds it or, while
// there is no settings file yet, as the data set was last read or written
// (Model::KeptDataSetSettings), or as a new data set has it when no file
// ever held the data set. The file never holds week or period changes that
// its data file lacks; a save of the data set writes them with the data
// file. Where another program saved the settings file after this one read
// or wrote it (model/data_file.h NewerSaveOf), the user is asked first
// whether to replace it; declined, nothing is written and false returned.
// Otherwise as SaveSettings.
bool SaveSettingsKeepingTheDataSet(Model& m, const Settings& s, AppState& app, Host& host);
// The data set's part of a new data set: the default week and period texts.
std::string NewDataSetSettingsImage(const Settings& s, const AppState& app);
// Writes `image` as the file of `mode` (1 or 2), as SaveSettings does. The
// data file's settings file is written under the data set's lock, once
// what an interrupted save of the data set left is finished
// (model/data_file.h), so that it takes turns with other programs' saves
// and no earlier save is finished over it later.
bool WriteSettingsFile(const std::string& image, AppState& app, int mode, Host& host);

// The panel sizes against the main window: an info-panel width of 0 or
// less, or not smaller than the window's width, becomes 0 (none chosen); a
// solution-panel height of 0 or less, or not smaller than the window's
// height, becomes half the height (and the last height the same).
void FitPanelSizes(Settings& s, int windowWidth, int windowHeight);

// The period rows of both time frames and the per-day period labels of the
// data file's settings file image `bytes` (nothing: no file) into `into`,
// bounded as LoadSettings bounds them; a new data set's where it holds none
// (no file, another header). Nothing else changes.
void ReadDataSetPeriodRows(const std::optional<std::string>& bytes, Model& into);

} // namespace zw
