#include "shell/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "model/byte_image.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/saved_states.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/data_set_lock.h"

namespace zw {

// File layout (offsets in bytes):
//      0    20  header "ZENTAS-VS.00E", NUL, 0D 0A 00 2C 00 41
//     20 93960  30 layout blocks of 3132 bytes: for model 0 to 4, the views
//               group, all groups, teacher, all teachers, room, all rooms
//  93980   256  backup name
//  94236     8  backup interval in minutes, double
//  94244     2  u16 days; 94246 u16 periods; 94248 six u16 breaks;
//  94260     2  u16 most hours a day; 94262 u16 fewest
//  94264    12  six u16 current models: teacher, group, room, all groups,
//               all teachers, all rooms
//  94276    81  data folder (program-wide file only; the other skips it)
//  94357    84  timetable, teacher, group and room words, 21 bytes each
//  94441    41  language name (program-wide file only)
//  94482    41  template name
//  94523   147  day names, 7 x 21
//  94670  4480  period rows, 2 frames x 40 x 56
//  99150 11760  day-period texts, 2 frames x 7 days x 40 x 21
// 110910    64  screen font
// 110974    22  u16 auto-reorganize, info-panel width, solution-panel height,
//               reserved, two template-editor splitters, five weights, sync
// 110998  1560  program-wide file only: six recent files of 260 bytes
// 112558  3200  two e-mail bodies of 20 lines of 80 bytes
// 115758   700  seven 100-byte e-mail texts

namespace {

constexpr char kHeader[SettingsHeaderSize] = {'Z', 'E', 'N', 'T', 'A', 'S', '-', 'V', 'S', '.',
                                              '0', '0', 'E', '\0', 0x0D, 0x0A, 0x00, 0x2C, 0x00, 0x41};
// The largest settings file beside a data file that is read, as the read of
// the data set reads it: a larger file (one that is no settings file, say
// a sparse file of terabytes) is never read whole.
constexpr size_t kSettingsFileLimit = 1 << 20;
constexpr int kPeriodRowImageSize = 56;
constexpr size_t kRecentFileSize = 260;
constexpr size_t kDataFolderSize = 81;
constexpr int kEmailLines = 20;
constexpr int kEmailLineSize = 80;

// Layout blocks of one model, in stored order.
constexpr int kStoredViewOrder[ViewKinds] = {ViewGroup, ViewAllGroups, ViewTeacher, ViewAllTeachers, ViewRoom,
                                             ViewAllRooms};
// The current-model entries in stored order: teacher, group, room, all
// groups, all teachers, all rooms (indices into CellLayoutModel).
constexpr int kStoredModelOrder[ViewKinds] = {0, 1, 2, 4, 3, 5};

// Ranges of the week parameters, as the general parameters edit them.
constexpr int kMaxBreak = MaxPeriods;
constexpr int kMaxHoursLimit = MaxPeriods;
constexpr double kMinBackupMinutes = 1.0;
constexpr double kMaxBackupMinutes = 100000.0;

// A settings file's header: the magic word and the NUL after it. A data
// file shares the word and has a blank there: its bytes are no settings.
bool HasHeader(std::string_view bytes)
{
    return bytes.size() >= SettingsHeaderSize && BeginsAsSettingsFile(bytes);
}

template <size_t N>
void Format(char (&field)[N], const char* fmt, auto... args)
{
    std::snprintf(field, N, fmt, args...);
}

// ---- Period rows ------------------------------------------------------------------

void WritePeriodRow(ByteImageWriter& w, const PeriodRow& p)
{
    w.Bytes(p.label, sizeof p.label);
    w.Bytes(p.secondLabel, sizeof p.secondLabel);
    w.U8(p.startLength);
    w.Bytes(p.start, sizeof p.start);
    w.U8(p.durationLength);
    w.Bytes(p.duration, sizeof p.duration);
    w.I32(p.startMinutes);
    w.I32(p.durationMinutes);
}

// The minutes a period row's texts can give: a start of "hh:mm" of two
// digits each, a duration of at most nine digits.
constexpr int32_t kMostStartMinutes = 99 * 60 + 99;
constexpr int32_t kMostDurationMinutes = 999999999;

// True when the row's minutes were out of range (they are then taken from
// the defaults' 0 and 60, until the texts give them again).
bool ReadPeriodRow(ByteImageReader& r, PeriodRow& p)
{
    if (!r.Has(kPeriodRowImageSize)) {
        r.Skip(kPeriodRowImageSize);
        return false;
    }
    r.Text(p.label, sizeof p.label);
    r.Text(p.secondLabel, sizeof p.secondLabel);
    r.Int(p.startLength);
    r.Text(p.start, sizeof p.start);
    r.Int(p.durationLength);
    r.Text(p.duration, sizeof p.duration);
    r.Int(p.startMinutes);
    r.Int(p.durationMinutes);
    bool bounded = false;
    if (p.startMinutes < 0 || p.startMinutes > kMostStartMinutes) {
        p.startMinutes = 0;
        bounded = true;
    }
    if (p.durationMinutes < 0 || p.durationMinutes > kMostDurationMinutes) {
        p.durationMinutes = 60;
        bounded = true;
    }
    return bounded;
}

// A path field: the path when it fits whole, else nothing (a cut path
// would name another file).
void WritePath(ByteImageWriter& w, const std::string& path, size_t size)
{
    w.Text(path.size() < size && path.find('\0') == std::string::npos ? std::string_view(path) : "", size);
}

bool ReadPath(ByteImageReader& r, std::string& path, size_t size)
{
    std::string field(size, '\0');
    if (!r.Text(field.data(), size))
        return false;
    path = field.c_str();
    return true;
}

// A backup name is a file name in the current folder: a name with a folder
// in it, or "." or "..", is not taken.
bool PlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

uint16_t Low16(int32_t v)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return std::clamp(v, lo, hi);
}

} // namespace

CellLayout* Settings::CurrentLayout(int viewKind)
{
    if (!IsViewKind(viewKind))
        return nullptr;
    const int model = CellLayoutModel[static_cast<size_t>(viewKind - 1)];
    return LayoutAt(CellLayouts, viewKind, model);
}

const CellLayout* Settings::CurrentLayout(int viewKind) const
{
    return const_cast<Settings*>(this)->CurrentLayout(viewKind);
}

// ---- Defaults -------------------------------------------------------------------------

void PeriodTextDefaults(Model& m)
{
    for (int f = 0; f < TimeFrames; ++f) {
        for (int r = 0; r < PeriodRowsPerFrame; ++r) {
            const bool odd = r % 2 != 0;
            const int p = r / 2 + 1;
            // A fresh row, so that no byte of the old texts stays behind
            // them; the minute counts are derived from the texts later.
            PeriodRow row;
            row.startMinutes = m.PeriodTexts[f][r].startMinutes;
            row.durationMinutes = m.PeriodTexts[f][r].durationMinutes;
            Format(row.label, odd ? "%d\xBD" : "%d", p);
            if (f == 0)
                Format(row.start, odd ? "%02d:30" : "%02d:00", r / 2);
            else
                Format(row.start, odd ? "%02d:45" : "%02d:30", r / 2);
            row.startLength = static_cast<uint8_t>(std::strlen(row.start));
            CopyText(row.duration, odd ? "30" : "60");
            row.durationLength = static_cast<uint8_t>(std::strlen(row.duration));
            m.PeriodTexts[f][r] = row;
            for (int d = 0; d < MaxDays; ++d) {
                std::memset(m.FrameDayPeriodTexts[f][d][r], 0, sizeof m.FrameDayPeriodTexts[f][d][r]);
                Format(m.FrameDayPeriodTexts[f][d][r], odd ? "%d-%d\xBD" : "%d-%d", d + 1, p);
            }
        }
    }
}

namespace {

// The week of a new data set: 5 days of 6 periods, no breaks, 2 to 5 hours
// a teacher and day.
void WeekDefaults(Model& m)
{
    m.Days = 5;
    m.Periods = 6;
    m.Cortes.fill(0);
    m.MaxHorasDia = 5;
    m.MinHorasDia = 2;
}

} // namespace

void SharedSettingsDefaults(Model& m, Settings& s)
{
    WeekDefaults(m);
    RecomputeBlocks(m);
    s.SyncEnabled = 1;

    CopyText(s.TimetableWord, "HORARIO");
    CopyText(s.TeacherWord, "PROFESOR");
    CopyText(s.GroupWord, "GRUPO");
    CopyText(s.RoomWord, "AULA");
    const char* days[MaxDays] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"};
    for (int d = 0; d < MaxDays; ++d)
        CopyText(m.DayNames[d], days[d]);

    PeriodTextDefaults(m);

    s.AutoReorganize = 1;
    s.InfoPanelWidth = 5;
    s.SolutionPanelHeight = 5;
    s.LastSolutionPanelHeight = 5;
    s.Reserved = 0;
    s.GenerationWeights = {50, 20, 10, 5, 50};
    s.SplitNomAsgPlPos = 450;
    s.SplitCursosPlPos = 540;
    s.CellLayoutModel.fill(0);
    AllCellLayoutDefaults(s.CellLayouts, m.Periods);
    CopyText(s.BackupName, DefaultBackupName);
    s.BackupMinutes = 10.0;
}

void ProgramSettingsDefaults(Settings& s, AppState& app)
{
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    s.DataFolder = folder;
    CopyText(s.LanguageName, "Castellano");
    for (std::string& f : app.RecentFiles)
        f.clear();
}

// ---- Language -----------------------------------------------------------------------------

std::string LanguagePath(const AppState& app, const Settings& s)
{
    return LanguageFilePath(app.StartFolder, TextOf(s.LanguageName));
}

void OpenLanguage(AppState& app, const Settings& s)
{
    app.LanguageFile.Open(LanguagePath(app, s));
}

// ---- Paths ------------------------------------------------------------------------------

std::string ProgramSettingsPath(const AppState& app)
{
    std::string folder = app.StartFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + ProgramSettingsName;
    const std::string found = FindPathNoCase(path);
    return found.empty() ? path : found;
}

std::string DataSettingsPathFor(const std::string& dataFile)
{
    const PathParts parts = SplitPath(dataFile);
    if (parts.name.empty())
        return {};
    // A saved state keeps its settings beside it under its whole name: the
    // name part alone would be the settings file of the data file it came from.
    const std::string path = SavedStateNumber(dataFile, parts.name + parts.ext) != 0
                                 ? SavedStateSettingsPath(dataFile)
                                 : parts.drive + parts.folder + parts.name + SettingsExtension;
    const std::string found = FindPathNoCase(path);
    return found.empty() ? path : found;
}

std::string DataSettingsPath(AppState& app)
{
    SplitCurrentDataFile(app);
    return DataSettingsPathFor(app.CurrentDataFile);
}

// ---- Image --------------------------------------------------------------------------------

std::string SettingsImage(const Model& m, const Settings& s, const AppState& app, int mode)
{
    std::string out;
    out.reserve(ProgramSettingsSize);
    ByteImageWriter w(out);
    w.Bytes(kHeader, sizeof kHeader);
    for (int model = 0; model < CellLayoutModels; ++model)
        for (int view : kStoredViewOrder)
            WriteCellLayout(out, *LayoutAt(s.CellLayouts, view, model));
    w.Bytes(s.BackupName, sizeof s.BackupName);
    w.F64(s.BackupMinutes);
    w.U16(Low16(m.Days));
    w.U16(Low16(m.Periods));
    for (int32_t c : m.Cortes)
        w.U16(Low16(c));
    w.U16(Low16(m.MaxHorasDia));
    w.U16(Low16(m.MinHorasDia));
    for (int i : kStoredModelOrder)
        w.U16(Low16(s.CellLayoutModel[static_cast<size_t>(i)]));
    WritePath(w, s.DataFolder, kDataFolderSize);
    for (const char* word : {s.TimetableWord, s.TeacherWord, s.GroupWord, s.RoomWord})
        w.Bytes(word, 21);
    w.Bytes(s.LanguageName, sizeof s.LanguageName);
    w.Bytes(s.CurrentTemplateName, sizeof s.CurrentTemplateName);
    w.Bytes(m.DayNames, sizeof m.DayNames);
    for (int f = 0; f < TimeFrames; ++f)
        for (const PeriodRow& row : m.PeriodTexts[f])
            WritePeriodRow(w, row);
    w.Bytes(m.FrameDayPeriodTexts, sizeof m.FrameDayPeriodTexts);
    WriteSavedFont(out, s.ScreenFont);
    w.U16(Low16(s.AutoReorganize));
    w.U16(Low16(s.InfoPanelWidth));
    w.U16(Low16(s.SolutionPanelHeight));
    w.U16(Low16(s.Reserved));
    w.U16(Low16(s.SplitNomAsgPlPos));
    w.U16(Low16(s.SplitCursosPlPos));
    for (int32_t weight : s.GenerationWeights)
        w.U16(Low16(weight));
    w.U16(Low16(s.SyncEnabled));
    if (mode == ProgramSettings) {
        for (int i = 0; i < RecentFileSlots; ++i)
            WritePath(w, i < RecentFileSlots - 1 ? app.RecentFiles[static_cast<size_t>(i)] : std::string(),
                      kRecentFileSize);
        w.Bytes(m.TextoEmailProfes, sizeof m.TextoEmailProfes);
        w.Bytes(m.TextoEmailAdmin, sizeof m.TextoEmailAdmin);
        for (const char* text : {m.TituloEmailProfes, m.TituloEmailAdmin, m.DireccionEmailAdmin,
                                 m.DireccionEmailCentro, m.SMTPEmailCentro, m.UsuarioEmailCentro,
                                 m.PasswordEmailCentro})
            w.Bytes(text, 100);
    }
    return out;
}

SettingsLoad ReadSettingsImage(std::string_view bytes, Model& m, Settings& s, AppState& app, int mode,
                               bool* outOfRange)
{
    if (!HasHeader(bytes))
        return SettingsLoad::ForeignHeader;
    ByteImageReader r(bytes);
    r.Skip(SettingsHeaderSize);
    // Whatever is out of its range takes its default (or its nearest value
    // in range, for the week and the backup interval) and is told once.
    bool bounded = false;
    auto bound = [&](int32_t v, int32_t lo, int32_t hi) {
        if (v < lo || v > hi)
            bounded = true;
        return ClampInt(v, lo, hi);
    };

    // Layouts. A block cut short keeps what it could not read.
    for (int model = 0; model < CellLayoutModels; ++model) {
        for (int view : kStoredViewOrder) {
            const size_t used = ReadCellLayout(bytes.substr(r.Position(), std::min<size_t>(CellLayoutBlockSize,
                                                                                            r.Remaining())),
                                               *LayoutAt(s.CellLayouts, view, model), view, &bounded, model);
            r.Skip(used);
        }
    }

    // Backup settings.
    char backupName[sizeof s.BackupName];
    if (r.Text(backupName, sizeof backupName)) {
        const bool plain = PlainFileName(TextOf(backupName));
        bounded = bounded || (!plain && !TextOf(backupName).empty());
        CopyText(s.BackupName, plain ? TextOf(backupName) : DefaultBackupName);
    }
    double minutes = 0;
    if (r.F64(minutes)) {
        if (std::isnan(minutes) || minutes < kMinBackupMinutes || minutes > kMaxBackupMinutes)
            bounded = true;
        if (std::isnan(minutes) || minutes < kMinBackupMinutes)
            minutes = kMinBackupMinutes;
        s.BackupMinutes = std::min(minutes, kMaxBackupMinutes);
    }

    // Week parameters and current models, each clamped to what the general
    // parameters and the layout arrays allow.
    uint16_t v = 0;
    if (r.Int(v))
        m.Days = bound(v, 1, MaxDays);
    if (r.Int(v))
        m.Periods = bound(v, 1, MaxPeriods);
    for (int32_t& c : m.Cortes)
        if (r.Int(v))
            c = bound(v, 0, kMaxBreak);
    if (r.Int(v))
        m.MaxHorasDia = bound(v, 0, kMaxHoursLimit);
    if (r.Int(v))
        m.MinHorasDia = bound(v, 0, kMaxHoursLimit);
    RecomputeBlocks(m);
    for (int i : kStoredModelOrder) {
        if (r.Int(v)) {
            bounded = bounded || v >= CellLayoutModels;
            s.CellLayoutModel[static_cast<size_t>(i)] = v < CellLayoutModels ? v : 0;
        }
    }

    std::string folder;
    if (mode == ProgramSettings) {
        if (ReadPath(r, folder, kDataFolderSize) && !folder.empty())
            s.DataFolder = folder;
    } else {
        r.Skip(kDataFolderSize);
    }
    for (char* word : {s.TimetableWord, s.TeacherWord, s.GroupWord, s.RoomWord})
        r.Text(word, 21);
    char language[sizeof s.LanguageName];
    if (mode == ProgramSettings) {
        if (r.Text(language, sizeof language))
            std::memcpy(s.LanguageName, language, sizeof language);
    } else {
        r.Skip(sizeof language);
    }
    // The template name becomes the name of a folder: one that is not a
    // plain name (a separator, "." or "..") reads as no template.
    char templateName[sizeof s.CurrentTemplateName];
    if (r.Text(templateName, sizeof templateName)) {
        const bool plain = PlainFileName(TextOf(templateName));
        bounded = bounded || (!plain && !TextOf(templateName).empty());
        CopyText(s.CurrentTemplateName, plain ? TextOf(templateName) : "");
    }
    for (auto& day : m.DayNames)
        r.Text(day, sizeof day);
    for (int f = 0; f < TimeFrames; ++f)
        for (PeriodRow& row : m.PeriodTexts[f])
            bounded = ReadPeriodRow(r, row) || bounded;
    for (auto& frame : m.FrameDayPeriodTexts)
        for (auto& day : frame)
            for (auto& text : day)
                r.Text(text, sizeof text);
    char font[SavedFontSize];
    if (r.Bytes(font, sizeof font)) {
        s.ScreenFont = ReadSavedFont(font);     // whatever its colour
        bounded = BoundFont(s.ScreenFont) || bounded;
    }
    // The switches are 0 or 1; the sizes and positions, 16-bit values, are
    // fitted to the window where they are used.
    auto oneOrZero = [&](int32_t& field) {
        if (!r.Int(v))
            return;
        bounded = bounded || v > 1;
        field = v <= 1 ? v : 1;
    };
    oneOrZero(s.AutoReorganize);
    for (int32_t* field : {&s.InfoPanelWidth, &s.SolutionPanelHeight, &s.Reserved, &s.SplitNomAsgPlPos,
                           &s.SplitCursosPlPos})
        if (r.Int(v))
            *field = v;
    s.LastSolutionPanelHeight = s.SolutionPanelHeight;
    for (int32_t& weight : s.GenerationWeights)
        if (r.Int(v))
            weight = v;
    oneOrZero(s.SyncEnabled);

    if (mode == ProgramSettings) {
        // Slots 0 to 4 as stored; of two equal ones only the first keeps
        // its text; slot 5 is not read.
        for (int i = 0; i < RecentFileSlots; ++i) {
            std::string path;
            if (!ReadPath(r, path, kRecentFileSize))
                break;
            if (i == RecentFileSlots - 1)
                break;
            auto& slots = app.RecentFiles;
            const bool repeated = !path.empty() && std::find(slots.begin(), slots.begin() + i, path) != slots.begin() + i;
            slots[static_cast<size_t>(i)] = repeated ? std::string() : path;
        }
        // The e-mail bodies are 20 lines of 80 bytes, each its own text field.
        for (char* body : {m.TextoEmailProfes, m.TextoEmailAdmin})
            for (int line = 0; line < kEmailLines; ++line)
                r.Text(body + line * kEmailLineSize, kEmailLineSize);
        for (char* text : {m.TituloEmailProfes, m.TituloEmailAdmin, m.DireccionEmailAdmin, m.DireccionEmailCentro,
                           m.SMTPEmailCentro, m.UsuarioEmailCentro, m.PasswordEmailCentro})
            r.Text(text, 100);
    }
    if (outOfRange && bounded)
        *outOfRange = true;
    return SettingsLoad::Read;
}

SettingsLoad LoadSettings(Model& m, Settings& s, AppState& app, int mode, bool* outOfRange)
{
    if (mode == SettingsDefaults) {
        SharedSettingsDefaults(m, s);
        return SettingsLoad::Read;
    }
    if (mode == ProgramSettings) {
        SharedSettingsDefaults(m, s);
        ProgramSettingsDefaults(s, app);
        const auto bytes = ReadWholeFile(ProgramSettingsPath(app));
        if (!bytes)
            return SettingsLoad::Missing;
        return ReadSettingsImage(*bytes, m, s, app, ProgramSettings, outOfRange);
    }
    if (mode != DataSettings)
        return SettingsLoad::Missing;

    return LoadDataSettingsFrom(DataSettingsPath(app), m, s, app, outOfRange);
}

SettingsLoad LoadDataSettingsFrom(const std::string& path, Model& m, Settings& s, AppState& app, bool* outOfRange)
{
    return LoadDataSettingsImage(path.empty() ? std::nullopt : ReadRegularFile(path, kSettingsFileLimit), m, s, app,
                                 outOfRange);
}

SettingsLoad LoadDataSettingsImage(const std::optional<std::string>& bytes, Model& m, Settings& s, AppState& app,
                                   bool* outOfRange)
{
    if (!bytes)
        return SettingsLoad::Missing;
    // Defaults first, so that a file cut short leaves defaults past its end
    // and one with another header leaves only defaults.
    SharedSettingsDefaults(m, s);
    return ReadSettingsImage(*bytes, m, s, app, DataSettings, outOfRange);
}

void TellSettingsRead(Host& host, const std::string& path, SettingsLoad loaded, bool outOfRange, bool school)
{
    const bool foreign = loaded == SettingsLoad::ForeignHeader;
    if (!foreign && !outOfRange)
        return;
    // A school's settings file of another kind is replaced at the next
    // save, its bytes kept aside first: told now.
    const std::string text =
        foreign && school
            ? FormattedMessage(host, "SConfigNoEsConfigHorario",
                               "El archivo %s no es un archivo de configuración: no se usa nada de él y se usan los "
                               "valores por defecto. Al guardar el horario se apartará con otro nombre, en la misma "
                               "carpeta, y en su lugar quedará la configuración del horario.",
                               Utf8ToCp1252(path))
        : foreign ? FormattedMessage(host, "SConfigNoEsConfig",
                                   "El archivo %s no es un archivo de configuración: no se usa nada de él y se "
                                   "usan los valores por defecto.",
                                   Utf8ToCp1252(path))
                : FormattedMessage(host, "SConfigFueraDeRango",
                                   "Algunos valores del archivo de configuración %s no se pueden usar: se "
                                   "usan en su lugar los valores por defecto.",
                                   Utf8ToCp1252(path));
    host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
}

namespace {

// Where the data set's part of the settings file lies: the week's
// parameters from the number of days to the minimum hours, then the period
// rows and the per-day labels.
constexpr size_t kWeekAt = 94244, kWeekEnd = 94264;
constexpr size_t kPeriodsAt = 94670, kPeriodsEnd = 110910;

} // namespace

std::string DataSetSettingsImage(const Model& m, const Settings& s, const AppState& app)
{
    constexpr size_t weekAt = kWeekAt, weekEnd = kWeekEnd;
    constexpr size_t periodsAt = kPeriodsAt, periodsEnd = kPeriodsEnd;
    const std::string image = SettingsImage(m, s, app, DataSettings);
    if (image.size() < periodsEnd)
        return {};
    return image.substr(weekAt, weekEnd - weekAt) + image.substr(periodsAt, periodsEnd - periodsAt);
}

std::string NewDataSetSettingsImage(const Settings& s, const AppState& app)
{
    // A scratch model holds only what the image reads: the week and the
    // period texts of a new data set.
    auto fresh = std::make_unique<Model>();
    WeekDefaults(*fresh);
    PeriodTextDefaults(*fresh);
    NormalizePeriodTimes(*fresh);
    return DataSetSettingsImage(*fresh, s, app);
}

namespace {

// The lock of the current data set held for writing (the wait shown
// through `host`) and what an interrupted save of it left settled, for a
// write of its settings file alone. False (`error` says why) when another
// program kept the data set for the whole wait, or the interrupted save
// cannot be finished now (it would be finished over the write later).
// `notes` gets what the settle met that is to be told (TellFileSetNotes).
// The wait lasts at most `wait`.
bool LockForSettingsWrite(AppState& app, const std::string& settingsPath, DataSetLock& lock, FileError& error,
                          Host& host, std::vector<FileSetNote>& notes,
                          std::chrono::milliseconds wait = kFileSetLockWait)
{
    const std::string dataFile = ResolvePathForWriting(app.CurrentDataFile);
    if (LockDataSet(host, dataFile, DataSetLock::Mode::Write, wait, lock) == DataSetLock::State::Busy) {
        error = BusyError(lock);
        return false;
    }
    // Refused as the settle says, its cause and remedy as they are: a list
    // kept beside the school is named with what unblocks it. A damaged list
    // the files are read beside keeps this write off too: the settings file
    // alone would then seem to hold part of its save.
    if (dataFile.empty())
        return true;
    FileError settle;
    std::vector<FileError> kept;
    if (!SettleFileSet({dataFile, settingsPath}, FileOps::System(), &settle, &notes, &kept) || !kept.empty()) {
        error = settle.kind != FileError::Kind::None ? settle : kept.front();
        NameTheMisplacedName(error, dataFile, settingsPath);
        if (error.kind == FileError::Kind::None)
            error = {FileError::Kind::Unfinished, EIO, {}};
        // A settings file this user may not write at all is refused for
        // that, whatever the list: what unblocks the list would not make it
        // writable. (Where something no save puts there stands in a file's
        // place, or a file reaches the other, the list names it.)
        if (error.kind != FileError::Kind::Linked && error.kind != FileError::Kind::Crossed) {
            if (std::optional<FileError> own = OwnWriteRefusal(settingsPath))
                error = std::move(*own);
        }
        return false;
    }
    return true;
}

// Writes `image` as the file of `mode`; shows nothing. `path`: the file
// tried ("" when there is none to write). A wait for the data set's lock
// lasts at most `wait`.
bool WriteSettingsImage(const std::string& image, AppState& app, int mode, std::string& path, FileError& error,
                        Host& host, std::vector<FileSetNote>& notes,
                        std::chrono::milliseconds wait = kFileSetLockWait)
{
    path.clear();
    error = {FileError::Kind::Missing, ENOENT};
    if (mode == ProgramSettings)
        path = ResolvePathForWriting(ProgramSettingsPath(app));
    else if (mode == DataSettings) {
        const std::string wanted = DataSettingsPath(app);
        if (!wanted.empty())
            path = ResolvePathForWriting(wanted);
    }
    if (path.empty())
        return false;
    if (mode == ProgramSettings)
        return AtomicWriteFile(path, image, 0600, error);
    DataSetLock lock;
    // A file of another kind in its place is kept aside first, and named.
    return LockForSettingsWrite(app, path, lock, error, host, notes, wait)
           && KeepForeignSettingsAside(ResolvePathForWriting(app.CurrentDataFile), path, error, &notes)
           && AtomicWriteFile(path, image, error);
}

void ShowSettingsWriteFailed(Host& host, const std::string& path, int mode, const FileError& error)
{
    const std::string shown = path.empty() ? (mode == ProgramSettings ? ProgramSettingsName : SettingsExtension) : path;
    const std::string text =
        path.empty() ? FormattedMessage(host, "SErrorGrabarConfig", "No se ha podido grabar el archivo de configuración %s",
                                        Utf8ToCp1252(shown))
                     : FormattedMessage(host, "SErrorGrabarConfigCausa",
                                        "No se ha podido grabar el archivo de configuración %s: %s.",
                                        Utf8ToCp1252(shown), FileCauseText(host, error, true));
    host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

bool SaveSettingsKeepingTheDataSet(Model& m, const Settings& s, AppState& app, Host& host)
{
    const std::string path = DataSettingsPath(app);
    // A data file named "*.cfg", or like the program-wide settings file in
    // the start folder, goes without a settings file. A settings file that
    // is the data file under another name (a link to it) is refused below.
    if (!path.empty()
        && ((SameFile(path, app.CurrentDataFile) && !CrossedFiles({app.CurrentDataFile, path}))
            || SameFile(path, ProgramSettingsPath(app))))
        return true;
    const std::string dataFile = ResolvePathForWriting(app.CurrentDataFile);
    std::string tried;
    FileError error;
    bool ok = false;
    NewerSave agreed;
    std::vector<FileSetNote> notes;
    // As long as a save of the data set waits for another program's.
    const std::chrono::milliseconds wait = m.dataFile->LockWait();
    for (;;) {
        NewerSave newer;
        {
            // The file read here is the one replaced, once an interrupted save
            // of the data set is finished: no other program's save comes
            // between (the write takes the lock again within this one).
            DataSetLock lock;
            if (!path.empty() && !LockForSettingsWrite(app, path, lock, error, host, notes, wait)) {
                tried = path;
            } else if (!(newer = NewerSaveOf(m, dataFile, SeenFiles::SettingsOnly, agreed))) {
                std::string image = SettingsImage(m, s, app, DataSettings);
                constexpr size_t weekSize = kWeekEnd - kWeekAt, periodsSize = kPeriodsEnd - kPeriodsAt;
                // The data set's part as the user last saved it: as the file
                // holds it; without a settings file (or with one of another
                // kind), as the data set was last read or written; never saved,
                // as a new data set has it.
                std::string kept;
                const std::optional<std::string> held =
                    path.empty() ? std::nullopt : ReadRegularFile(path, kSettingsFileLimit);
                if (held && HasHeader(*held) && held->size() >= kPeriodsEnd)
                    kept = held->substr(kWeekAt, weekSize) + held->substr(kPeriodsAt, periodsSize);
                else if (m.KeptDataImage && m.KeptDataSetSettings
                         && m.KeptDataSetSettings->size() == weekSize + periodsSize)
                    kept = *m.KeptDataSetSettings;
                else
                    kept = NewDataSetSettingsImage(s, app);
                if (image.size() >= kPeriodsEnd && kept.size() == weekSize + periodsSize) {
                    image.replace(kWeekAt, weekSize, kept, 0, weekSize);
                    image.replace(kPeriodsAt, periodsSize, kept, weekSize, periodsSize);
                }
                ok = WriteSettingsImage(image, app, DataSettings, tried, error, host, notes, wait);
                if (ok)
                    NoteDataSetFilesWritten(m, dataFile, std::nullopt, image);
            }
        }
        if (!newer)
            break;
        // Asked once the lock is let go: another program waits for no
        // question. Declined, the settings are written with the next save.
        TellFileSetNotes(host, app.CurrentDataFile, notes);
        notes.clear();
        if (!AskReplaceNewerSave(host, dataFile, newer, SeenFiles::SettingsOnly))
            return false;
        agreed = std::move(newer);
    }
    // Told once the lock is let go: another program waits for no message box.
    if (!ok)
        ShowSettingsWriteFailed(host, tried, DataSettings, error);
    TellFileSetNotes(host, app.CurrentDataFile, notes);
    return ok;
}

bool SaveSettings(const Model& m, const Settings& s, AppState& app, int mode, Host& host)
{
    return WriteSettingsFile(SettingsImage(m, s, app, mode), app, mode, host);
}

bool WriteSettingsFile(const std::string& image, AppState& app, int mode, Host& host)
{
    std::string path;
    FileError error;
    std::vector<FileSetNote> notes;
    const bool ok = WriteSettingsImage(image, app, mode, path, error, host, notes);
    if (!ok)
        ShowSettingsWriteFailed(host, path, mode, error);
    TellFileSetNotes(host, app.CurrentDataFile, notes);
    return ok;
}

void FitPanelSizes(Settings& s, int windowWidth, int windowHeight)
{
    // No width chosen: the panel is as wide as what it shows needs
    // (InfoPanelWidthFor).
    if (s.InfoPanelWidth <= 0 || s.InfoPanelWidth >= windowWidth)
        s.InfoPanelWidth = 0;
    if (s.SolutionPanelHeight <= 0 || s.SolutionPanelHeight >= windowHeight) {
        s.SolutionPanelHeight = std::max(0, windowHeight / 2);
        s.LastSolutionPanelHeight = s.SolutionPanelHeight;
    }
}

void ReadDataSetPeriodRows(const std::optional<std::string>& bytes, Model& into)
{
    // Read into a scratch data set, so that nothing else of `into` (its
    // week, its e-mail texts) and nothing of the settings in use changes.
    auto scratch = std::make_unique<Model>();
    Settings s;
    AppState app;
    PeriodTextDefaults(*scratch);
    if (LoadDataSettingsImage(bytes, *scratch, s, app) != SettingsLoad::Read)
        PeriodTextDefaults(*scratch);
    std::memcpy(into.PeriodTexts, scratch->PeriodTexts, sizeof into.PeriodTexts);
    std::memcpy(into.FrameDayPeriodTexts, scratch->FrameDayPeriodTexts, sizeof into.FrameDayPeriodTexts);
}

} // namespace zw
