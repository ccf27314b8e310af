// The data set's files: the data file and the settings file beside it,
// saved together under the school's lock and settled after a save that
// stopped midway; what another program saved of them since this one read
// them, asked about before a save replaces it; the read of the files as
// one save left them; and whether the data set in memory differs from
// what they hold.

#include "model/data_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "model/data_file_internal.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"

namespace zw {

namespace fs = std::filesystem;
using namespace data_file_internal;

namespace {

// The largest settings file read with a data file: far more than any the
// program writes, so that a device or a huge file is never taken whole.
constexpr size_t kSettingsFileLimit = 1 << 20;

enum class SetWrite { Written, Failed, NewerSave };

// What NameTheMisplacedName reads of a file: far more than a data file's
// header takes.
constexpr size_t kHeaderBytes = 4096;

// Writes the data set's files to `target` (resolved) holding the data set's
// lock for writing (taken again within the caller's). Where they are the
// files this program read or wrote, what another program saved of them
// since is looked for first, what an interrupted save left settled: where
// there is some other than what `agreed` found, nothing is written and
// `newer` says what it is. What was written, or tried, is noted
// (NoteDataSetFilesWritten); `notes` (when given) gets what settling what
// an earlier save left met (TellFileSetNotes).
SetWrite WriteDataSetUnderLock(Model& m, const std::string& target, const std::string& image, const NewerSave& agreed,
                               NewerSave& newer, FileError& error, std::string& failedPath,
                               std::vector<FileSetNote>* notes)
{
    const std::string settingsPath = m.dataFile->SettingsFileOf(target);
    std::string settings;
    std::vector<FileToWrite> files{{target, image, {}, MaxDataFileSize()}};
    if (!settingsPath.empty()) {
        settings = m.dataFile->SettingsFileImage();
        files.push_back({settingsPath, settings, {}, kSettingsFileLimit});
    }
    DataSetLock lock;
    if (LockDataSet(m, target, DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy) {
        error = BusyError(lock);
        return SetWrite::Failed;
    }
    // A folder nobody may write there (a read-only mount, an immutable
    // folder): the save fails before it asks anything.
    errno = 0;
    if (const std::string folder = fs::path(target).parent_path().string();
        !m.dataFile->Files().MayWriteIn(folder.empty() ? std::string(".") : folder)
        && (errno == EROFS || errno == EPERM)) {
        error = {FileError::Kind::System, errno};
        return SetWrite::Failed;
    }
    if (m.FilesSeen && SameFile(m.FilesSeen->dataFile, target)) {
        // A save that another program committed and did not finish is its
        // save as well: finished first, it is looked at with the rest; one
        // that cannot be finished (its list kept) is asked about too, as a
        // save whose files are not in place. A set that a stopped save
        // keeps from any write (something no save puts there in a file's
        // place, a file that reaches the other) is not written:
        // ReplaceFileSet says why.
        std::vector<FileError> kept;
        FileError settle;
        SettleFileSet({target, settingsPath}, m.dataFile->Files(), &settle, notes, &kept);
        const bool writable = settle.kind != FileError::Kind::Crossed
                              && std::none_of(kept.begin(), kept.end(), [](const FileError& e) {
                                     return e.kind == FileError::Kind::Linked;
                                 });
        newer = writable ? NewerSaveOf(m, target, SeenFiles::DataSet, agreed, kept) : NewerSave{};
        if (newer)
            return SetWrite::NewerSave;
    }
    // A file in the settings file's place that is no settings file (its
    // read used nothing of it and said it would be replaced here) is no
    // save's: its bytes are kept under an aside name before it is.
    if (!KeepForeignSettingsAside(target, settingsPath, error, notes)) {
        failedPath = settingsPath;
        return SetWrite::Failed;
    }
    size_t failed = 0;
    const bool written = ReplaceFileSet(files, error, &failed, m.dataFile->Files(), notes);
    NameTheMisplacedName(error, target, settingsPath);
    NoteDataSetFilesWritten(m, target, image,
                            settingsPath.empty() ? std::nullopt : std::optional<std::string_view>(settings), !written);
    if (written)
        return SetWrite::Written;
    failedPath = files[std::min(failed, files.size() - 1)].path;
    return SetWrite::Failed;
}

} // namespace

bool KeepForeignSettingsAside(const std::string& dataFile, const std::string& settingsPath, FileError& error,
                              std::vector<FileSetNote>* notes)
{
    if (settingsPath.empty() || CrossedFiles({dataFile, settingsPath}))
        return true;
    const std::optional<std::string> head = ReadFileHead(settingsPath, kHeaderBytes);
    if (!head || BeginsAsSettingsFile(*head))
        return true;
    const std::string aside = KeepAside(settingsPath);
    if (aside.empty()) {
        error = {FileError::Kind::System, errno != 0 ? errno : EIO};
        return false;
    }
    if (notes) {
        FileSetNote kept;
        kept.kind = FileSetNote::Kind::KeptAside;
        kept.file = aside;
        kept.target = settingsPath;
        notes->push_back(std::move(kept));
    }
    return true;
}

bool BeginsAsSettingsFile(std::string_view head)
{
    // The word both headers share ("ZENTAS-VS"), then where a settings
    // file has its NUL and a data file a blank.
    constexpr size_t kWord = 9, kMagic = sizeof DataFileMagic - 1;
    return head.size() > kMagic && head.compare(0, kWord, std::string_view(DataFileMagic, kWord)) == 0 &&
           head[kMagic] == '\0';
}

void NameTheMisplacedName(FileError& error, const std::string& dataFile, const std::string& settingsFile)
{
    if (error.kind != FileError::Kind::Crossed || error.stands != FileError::Stands::OtherName
        || settingsFile.empty())
        return;
    const std::optional<std::string> head = ReadFileHead(dataFile, kHeaderBytes);
    if (!head)
        return;
    // Bytes that begin neither as a settings file nor as a data file leave
    // the name as it was (never the data file's).
    DataFileHeader header;
    if (BeginsAsSettingsFile(*head))
        error = CrossedNamedBy(error, dataFile);
    else if (ScanDataFileHeader(*head, header) != HeaderCheck::Incompatible)
        error = CrossedNamedBy(error, settingsFile);
}

int SaveDataFile(Model& m, const std::string& path)
{
    std::string name = ExtractFileName(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (name == "anonimo.dat") {
        const std::string question = MessageText(
            *m.host, "SGuardaAnonimo", "Es recomendable guardar el archivo con un nombre distinto de ANONIMO. ¿Salvar?");
        if (m.host->ShowMessage(question, CaptionAdvertencia(*m.host), MessageButtons::YesNo, MessageIcon::Question)
            == IDNO)
            return 0;
    }
    return data_file_internal::SaveDataSetImage(m, path, DataFileImage(m));
}

namespace data_file_internal {

int SaveDataSetImage(Model& m, const std::string& path, const std::string& image)
{
    const std::string target = ResolvePathForWriting(path);
    SetWrite written = SetWrite::Failed;
    FileError error{FileError::Kind::Missing, ENOENT};
    std::string failedPath = path;
    NewerSave agreed;
    std::vector<FileSetNote> notes;
    for (;;) {
        NewerSave newer;
        {
            // The wait for another program's save or read shows itself
            // before the save's own progress text.
            DataSetLock lock;
            if (!target.empty() && LockDataSet(m, target, DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy) {
                error = BusyError(lock);
            } else {
                BusyIndication working(*m.host, ": " + Utf8ToCp1252(path));
                if (!target.empty())
                    written = WriteDataSetUnderLock(m, target, image, agreed, newer, error, failedPath, &notes);
            }
        }
        if (written != SetWrite::NewerSave)
            break;
        // Asked once the lock is let go: another program waits for no
        // question. Declined, nothing is written and nothing changes.
        TellFileSetNotes(*m.host, target, notes);
        notes.clear();
        if (!AskReplaceNewerSave(*m.host, target, newer, SeenFiles::DataSet))
            return 0;
        agreed = std::move(newer);
    }
    TellFileSetNotes(*m.host, target.empty() ? path : target, notes);
    if (written != SetWrite::Written) {
        ShowSaveFailed(m, failedPath, error);
        return 0;
    }
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    for (int32_t i = 0; i <= last; ++i)
        m.Sessions[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(kFixed | kMarked);
    // Only the data file itself now holds the changes: a saved state or a
    // backup copy leaves them to be saved.
    if (SameFile(m.dataFile->CurrentDataFile(), target)) {
        m.SolutionModified = 0;
        NoteDataSetSaved(m);
    }
    m.dataFile->UpdateRecentFiles();
    return 1;
}

} // namespace data_file_internal

DataSetLock::State LockDataSet(Host& host, const std::string& dataFile, DataSetLock::Mode mode,
                               std::chrono::milliseconds wait, DataSetLock& lock)
{
    // The school the lock is of: its saved states share it.
    const std::string school = Utf8ToCp1252(SplitPath(ExtractFileName(dataFile)).name);
    ShownLockWait shown(host, [&](LockHolder holder) {
        switch (holder) {
        case LockHolder::Writing:
            return FormattedMessage(host, "SEsperaGuardando",
                                    "Esperando a que otro programa termine de guardar el horario %s . . .", school);
        case LockHolder::Reading:
            return FormattedMessage(host, "SEsperaLeyendo",
                                    "Esperando a que otro programa termine de leer el horario %s . . .", school);
        case LockHolder::Unknown:
            break;
        }
        return FormattedMessage(host, "SEsperaOtroPrograma",
                                "Esperando a que otro programa termine de guardar o leer el horario %s . . .", school);
    });
    const DataSetLock::State state = lock.Lock(dataFile, mode, wait, &shown);
    shown.WaitOver();
    if (state == DataSetLock::State::None && lock.TellUnlocked()) {
        // Without the lock a save and a read of another program are no
        // longer kept apart: either may meet the other half done.
        host.ShowMessage(FormattedMessage(host, "SSinBloqueo",
                                          "No se puede bloquear el horario %s con el archivo %s: %s. Se guarda y se "
                                          "lee sin bloqueo: si otro programa lo guarda a la vez, uno de los dos "
                                          "guardados puede perderse, y una lectura que coincida con un guardado "
                                          "puede encontrarlo a medias (los datos de uno con los ajustes de otro).",
                                          Utf8ToCp1252(ExtractFileName(dataFile)), Utf8ToCp1252(lock.file()),
                                          LockFileCauseText(host, lock)),
                         CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    }
    return state;
}

std::string LockFileCauseText(Host& host, const RecordLock& lock)
{
    // Something else in the lock file's place, named as what it is.
    struct stat st {};
    if (!lock.file().empty() && ::lstat(lock.file().c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return MessageText(host, "SCausaEnlace", "es un enlace simbólico, que no se sigue");
        if (S_ISDIR(st.st_mode))
            return FileCauseText(host, {FileError::Kind::System, EISDIR}, true);
        if (S_ISFIFO(st.st_mode))
            return MessageText(host, "SCausaTuberia", "es una tubería (FIFO)");
        if (S_ISSOCK(st.st_mode))
            return MessageText(host, "SCausaSocket", "es un socket");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return MessageText(host, "SCausaDispositivo", "es un dispositivo");
    }
    const int e = lock.error();
    const FileError cause = e == ELOOP || e == EISDIR || e == ENODEV ? FileError{FileError::Kind::NotRegular, e}
                            : e == EACCES || e == EPERM               ? FileError{FileError::Kind::ReadOnly, e}
                                                                      : FileError{FileError::Kind::System, e};
    return FileCauseText(host, cause, true);
}

DataSetLock::State LockDataSet(Model& m, const std::string& dataFile, DataSetLock::Mode mode, DataSetLock& lock)
{
    return LockDataSet(*m.host, dataFile, mode, m.dataFile->LockWait(), lock);
}

namespace {

// Each file moved aside, and its name now.
std::string MovedText(Host& host, const std::vector<std::pair<std::string, std::string>>& moved)
{
    std::string text;
    for (const auto& [from, to] : moved)
        text += (text.empty() ? "" : "; ")
                + FormattedMessage(host, "SArchivoApartado", "%s es ahora %s", Utf8ToCp1252(from), Utf8ToCp1252(to));
    return text;
}

} // namespace

void TellFileSetNotes(Host& host, const std::string& dataFile, const std::vector<FileSetNote>& notes)
{
    // A list left in place is told once; one that was undone is gone.
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::string school = Utf8ToCp1252(ExtractFileName(dataFile));
    for (const FileSetNote& note : notes) {
        const bool leftInPlace = note.kind == FileSetNote::Kind::Refused || note.kind == FileSetNote::Kind::TwoSaves
                                 || (note.kind == FileSetNote::Kind::Restored && !note.finished)
                                 || (note.kind == FileSetNote::Kind::Incomplete && !note.undone);
        if (leftInPlace) {
            // A list said to stay that is gone since (moved aside by the
            // same save) is no longer there to tell of; the files of two
            // saves are told while the mark that says so stays.
            const std::string& left = note.kind == FileSetNote::Kind::TwoSaves ? note.file : note.list;
            struct stat st {};
            if (::lstat(left.c_str(), &st) != 0)
                continue;
            const std::string key = left + "|" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                    + ":" + std::to_string(st.st_mtim.tv_sec) + "."
                                    + std::to_string(st.st_mtim.tv_nsec);
            std::lock_guard<std::mutex> guard(mutex);
            if (!told.insert(key).second)
                continue;
        }
        std::string text;
        if (note.kind == FileSetNote::Kind::Refused && note.why.remedy == FileError::Remedy::CopyFolder)
            text = FormattedMessage(host, "SAvisoDiscoSoloLectura",
                                    "Junto al horario %s hay una lista de un guardado a medias (%s) que no se puede "
                                    "resolver aquí: se usan los archivos del horario como están, que pueden ser de "
                                    "dos guardados. Para resolverlo: %s.",
                                    school, Utf8ToCp1252(note.list), CopyFolderAdvice(host, note.why));
        else if (note.kind == FileSetNote::Kind::Refused && note.why.kind == FileError::Kind::Damaged) {
            const std::string whose = note.owner == ::geteuid()
                                          ? MessageText(host, "SDeEsteUsuario", "de este usuario")
                                          : FormattedMessage(host, "SDelUsuario", "del usuario %s",
                                                             Utf8ToCp1252(UserNameOf(note.owner)));
            const std::string kept = note.why.kept.empty()
                                         ? MessageText(host, "SListaQueda", "La lista queda en la carpeta.")
                                         : FormattedMessage(host, "SListaYTemporalesQuedan",
                                                            "La lista y sus archivos temporales (%s) quedan en la "
                                                            "carpeta.",
                                                            NamesText(note.why.kept));
            // What the files hold, as the list tells: none of what only its
            // save put there, or all it put.
            text = note.why.changed.empty()
                       ? FormattedMessage(host, "SAvisoListaDanada",
                                          "Junto al horario %s hay una lista de un guardado a medias (%s), %s, que no "
                                          "se aplica: %s. Como ningún archivo del horario tiene lo que ese guardado "
                                          "iba a poner en él (no llegó a ponerlo, o se guardó de nuevo después), se "
                                          "usan como están. %s",
                                          school, Utf8ToCp1252(note.list), whose, ListRefusalText(host, note.why), kept)
                       : FormattedMessage(host, "SAvisoListaDanadaPuesta",
                                          "Junto al horario %s hay una lista de un guardado a medias (%s), %s, que no "
                                          "se aplica: %s. Como todos los archivos del horario tienen ya lo que ese "
                                          "guardado iba a poner, se usan como están. %s",
                                          school, Utf8ToCp1252(note.list), whose, ListRefusalText(host, note.why), kept);
        }
        else if (note.kind == FileSetNote::Kind::Refused && note.why.kind == FileError::Kind::ChangedAlone)
            text = FormattedMessage(host, "SAvisoArchivoCambiadoSolo",
                                    "Junto al horario %s hay una lista de un guardado a medias (%s) y después cambió "
                                    "su archivo %s sin que cambiaran los demás: se usan los archivos del horario como "
                                    "están, que pueden ser de dos guardados. La lista y sus archivos temporales quedan "
                                    "en la carpeta hasta que lo resuelva quien pueda cambiarla.",
                                    school, Utf8ToCp1252(note.list), Utf8ToCp1252(note.why.other));
        else if (note.kind == FileSetNote::Kind::Refused)
            text = FormattedMessage(host, "SAvisoListaAjena",
                                    "Junto al horario %s hay una lista de un guardado a medias de otro usuario (%s), "
                                    "%s, que no se aplica: %s. Se usan los archivos del horario como están. Esa lista "
                                    "solo la puede quitar su usuario o quien administre la carpeta.",
                                    school, Utf8ToCp1252(UserNameOf(note.owner)), Utf8ToCp1252(note.list),
                                    ListRefusalText(host, note.why));
        else if (note.kind == FileSetNote::Kind::Restored && note.finished)
            text = FormattedMessage(host, "SAvisoGuardadoTerminado",
                                    "Un guardado anterior del horario %s quedó a medias (su lista era %s) y después "
                                    "se quitó su archivo %s. Se ha terminado ese guardado, que vuelve a poner ese "
                                    "archivo en su sitio.",
                                    school, Utf8ToCp1252(note.list), Utf8ToCp1252(note.target));
        else if (note.kind == FileSetNote::Kind::Restored)
            text = FormattedMessage(host, "SAvisoArchivoQuitado",
                                    "Un guardado anterior del horario %s quedó a medias (su lista %s) y después se "
                                    "quitó su archivo %s. Se lee lo que ese guardado dejó en %s, que queda en la "
                                    "carpeta hasta que lo termine quien pueda cambiarla.",
                                    school, Utf8ToCp1252(note.list), Utf8ToCp1252(note.target),
                                    Utf8ToCp1252(note.file));
        else if (note.kind == FileSetNote::Kind::Superseded)
            text = FormattedMessage(host, "SAvisoGuardadoReemplazado",
                                    "Un guardado anterior del horario %s quedó a medias (su lista era %s) y después "
                                    "cambiaron todos los archivos del horario, como en un guardado nuevo: ese guardado "
                                    "se ha apartado, y sus archivos quedan en la carpeta con otro nombre (%s). El "
                                    "programa ya no los usa ni los quita.",
                                    school, Utf8ToCp1252(note.list), MovedText(host, note.moved));
        else if (note.kind == FileSetNote::Kind::TwoSaves && !note.target.empty() && !note.list.empty())
            text = FormattedMessage(host, "SAvisoSinConfigApartado",
                                    "El horario %s se usa sin su configuración (falta %s): un guardado anterior quedó "
                                    "a medias, y con la respuesta de un usuario se apartó (su lista es ahora %s). Así "
                                    "se sigue usando hasta que se guarde el horario de nuevo.",
                                    school, Utf8ToCp1252(note.target), Utf8ToCp1252(note.list));
        else if (note.kind == FileSetNote::Kind::TwoSaves && !note.target.empty())
            text = FormattedMessage(host, "SAvisoSinConfigMarca",
                                    "El horario %s se usa sin su configuración (falta %s): un guardado anterior quedó "
                                    "a medias, y con la respuesta de un usuario se apartó (lo dice la marca %s). Así "
                                    "se sigue usando hasta que se guarde el horario de nuevo.",
                                    school, Utf8ToCp1252(note.target), Utf8ToCp1252(note.file));
        else if (note.kind == FileSetNote::Kind::TwoSaves && !note.list.empty())
            text = FormattedMessage(host, "SAvisoDosGuardados",
                                    "Los archivos del horario %s pueden ser de dos guardados: uno anterior quedó a "
                                    "medias, y con la respuesta de un usuario se apartó (su lista es ahora %s) y se "
                                    "usan los archivos como están. Así se siguen usando hasta que se guarde el "
                                    "horario de nuevo.",
                                    school, Utf8ToCp1252(note.list));
        else if (note.kind == FileSetNote::Kind::TwoSaves)
            text = FormattedMessage(host, "SAvisoDosGuardadosMarca",
                                    "Los archivos del horario %s pueden ser de dos guardados: uno anterior quedó a "
                                    "medias, y con la respuesta de un usuario se apartó y se usan los archivos como "
                                    "están (lo dice la marca %s). Así se siguen usando hasta que se guarde el horario "
                                    "de nuevo.",
                                    school, Utf8ToCp1252(note.file));
        else if (note.kind == FileSetNote::Kind::KeptAside)
            text = FormattedMessage(host, "SAvisoConfigApartada",
                                    "El archivo %s no era un archivo de configuración: antes de guardar el horario %s "
                                    "se ha apartado como %s, que el programa no usa ni quita, y en su lugar queda la "
                                    "configuración de este guardado.",
                                    Utf8ToCp1252(note.target), school, Utf8ToCp1252(note.file));
        else if (note.kind == FileSetNote::Kind::Committed)
            text = FormattedMessage(host, "SAvisoGuardadoPorTerminar",
                                    "El horario %s se ha guardado, pero no se ha podido poner %s en su sitio (%s). "
                                    "Quien abra el horario lee ya este guardado, con lo que falta tomado de %s; %s. "
                                    "Hasta entonces, su lista %s y esos archivos quedan en la carpeta.",
                                    school, Utf8ToCp1252(note.target), WriteRefusalText(host, note.why, note.target),
                                    NamesText(note.why.kept), WhoFinishesText(host, note.target),
                                    Utf8ToCp1252(note.list));
        else if (note.kind == FileSetNote::Kind::Aside && note.record && !note.moved.empty()) {
            // Its temporaries are no longer used; its list is the record
            // that every reader reads.
            std::vector<std::pair<std::string, std::string>> temps(note.moved.begin(), note.moved.end() - 1);
            const std::string temporaries =
                temps.empty() ? std::string()
                              : FormattedMessage(host, "STemporalesApartados",
                                                 " Sus archivos temporales quedan en la carpeta con otro nombre (%s), "
                                                 "que el programa ya no usa ni quita.",
                                                 MovedText(host, temps));
            text = FormattedMessage(host, "SAvisoGuardadoApartadoAviso",
                                    "Un guardado anterior del horario %s quedó a medias y no se podía terminar: se "
                                    "ha apartado, y su lista %s es ahora %s, que el programa sigue leyendo para avisar "
                                    "a quien abra el horario de que sus archivos pueden ser de dos guardados, hasta "
                                    "que se guarde de nuevo.%s",
                                    school, Utf8ToCp1252(note.moved.back().first),
                                    Utf8ToCp1252(note.moved.back().second), temporaries);
        }
        else if (note.kind == FileSetNote::Kind::Aside)
            text = FormattedMessage(host, "SAvisoGuardadoApartado",
                                    "Un guardado anterior del horario %s quedó a medias y no se podía terminar: se "
                                    "ha apartado, y sus archivos quedan en la carpeta con otro nombre (%s). El "
                                    "programa ya no los usa ni los quita.",
                                    school, MovedText(host, note.moved));
        else if (note.undone)
            text = FormattedMessage(host, "SAvisoGuardadoDeshecho",
                                    "Un guardado anterior del horario %s quedó a medias y no se puede terminar: %s. Se "
                                    "ha deshecho (su lista era %s), y el horario queda como estaba antes.",
                                    school, MissingText(host, note.file, note.target), Utf8ToCp1252(note.list));
        else
            text = FormattedMessage(host, "SAvisoGuardadoIncompleto",
                                    "Un guardado anterior del horario %s quedó a medias y no se puede terminar: %s. Se "
                                    "usa el horario como estaba antes; su lista %s y lo que queda de ese guardado "
                                    "siguen en la carpeta hasta que se guarde el horario.",
                                    school, MissingText(host, note.file, note.target), Utf8ToCp1252(note.list));
        host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    }
}

FileError BusyError(const DataSetLock& lock)
{
    switch (lock.holder()) {
    case LockHolder::Writing: return {FileError::Kind::BusyWriting, EWOULDBLOCK};
    case LockHolder::Reading: return {FileError::Kind::BusyReading, EWOULDBLOCK};
    case LockHolder::Unknown: break;
    }
    return {FileError::Kind::Busy, EWOULDBLOCK};
}

bool WriteDataSetFiles(Model& m, const std::string& path, FileError& error, std::string& failedPath,
                       std::vector<FileSetNote>* notes)
{
    failedPath = path;
    const std::string target = ResolvePathForWriting(path);
    if (target.empty()) {
        error = {FileError::Kind::Missing, ENOENT};
        return false;
    }
    NewerSave newer;
    switch (WriteDataSetUnderLock(m, target, DataFileImage(m), {}, newer, error, failedPath, notes)) {
    case SetWrite::Written: return true;
    case SetWrite::Failed: return false;
    case SetWrite::NewerSave: break;
    }
    // Only a save asks whether to replace another program's save.
    error = {FileError::Kind::ChangedSince, 0};
    failedPath = newer.files.front().path;
    return false;
}

NewerSave NewerSaveOf(const Model& m, const std::string& dataFile, SeenFiles which, const NewerSave& agreed,
                      const std::vector<FileError>& kept)
{
    NewerSave newer;
    if (!m.FilesSeen || dataFile.empty() || !SameFile(m.FilesSeen->dataFile, dataFile))
        return newer;
    const DataSetFilesSeen& seen = *m.FilesSeen;
    // Every file that changed is named; they are asked about again unless
    // each stands as the user agreed to replace it.
    bool agreedAll = true;
    const auto look = [&](const std::string& path, const FileStamp& was, const std::optional<FileStamp>& pending,
                          size_t limit) {
        FileStamp now = StampOfFile(path, limit);
        if (SameContent(now, was) || (pending && SameContent(now, *pending)))
            return;
        agreedAll = agreedAll && std::any_of(agreed.files.begin(), agreed.files.end(), [&](const NewerSave::File& f) {
                        return f.path == path && SameContent(f.now, now);
                    });
        newer.files.push_back({path, std::move(now)});
    };
    if (which == SeenFiles::DataSet)
        look(seen.dataFile, seen.data, seen.pendingData, MaxDataFileSize());
    if (!seen.settingsFile.empty() && seen.settings)
        look(seen.settingsFile, *seen.settings, seen.pendingSettings, kSettingsFileLimit);
    // A stopped save kept beside them: its files are not in place, but a
    // save committed them after this program read the school (or before,
    // and this program read around it): asked about by its list.
    for (const FileError& list : kept) {
        if (list.file.empty() || list.kind == FileError::Kind::Linked || list.kind == FileError::Kind::Crossed)
            continue;
        agreedAll = agreedAll && std::find(agreed.lists.begin(), agreed.lists.end(), list.file) != agreed.lists.end();
        newer.lists.push_back(list.file);
        // A stopped save known to have put nothing in place: never applied
        // (another user's under the sticky bit), or whose files hold
        // nothing of it.
        const bool putNothing = (list.kind == FileError::Kind::Damaged || list.kind == FileError::Kind::Spoiled)
                                && list.changed.empty() && list.unclear.empty();
        newer.listsChangedNothing = newer.lists.size() == 1 ? putNothing : newer.listsChangedNothing && putNothing;
    }
    if (agreedAll) {
        newer.files.clear();
        newer.lists.clear();
    }
    return newer;
}

namespace {

// The lists `lists`, each named whole.
std::string ListsText(const std::vector<std::string>& lists)
{
    std::string text;
    for (const std::string& list : lists)
        text += (text.empty() ? "" : ", ") + Utf8ToCp1252(list);
    return text;
}

} // namespace

bool AskReplaceNewerSave(Host& host, const std::string& dataFile, const NewerSave& newer, SeenFiles which)
{
    std::string files;
    for (const NewerSave::File& f : newer.files) {
        const std::string name = Utf8ToCp1252(ExtractFileName(f.path));
        const std::string when = LocalTimeText(f.now);
        const std::optional<std::string> owner = OtherOwnerOf(f.now);
        std::string said = name;
        if (!f.now.exists)
            said = FormattedMessage(host, "SArchivoQuitado", "%s, que ya no está", name);
        else if (!when.empty() && owner)
            said = FormattedMessage(host, "SArchivoGuardadoPor", "%s el %s, por el usuario %s", name, when,
                                    Utf8ToCp1252(*owner));
        else if (!when.empty())
            said = FormattedMessage(host, "SArchivoGuardadoEl", "%s el %s", name, when);
        files += (files.empty() ? "" : "; ") + said;
    }
    for (const std::string& list : newer.lists)
        files += (files.empty() ? "" : "; ")
                 + FormattedMessage(host, "SGuardadoAMediasLista",
                                    "un guardado a medias que no se ha podido terminar (su lista %s)",
                                    Utf8ToCp1252(list));
    const std::string school = Utf8ToCp1252(SplitPath(ExtractFileName(dataFile)).name);
    // Where no file changed since this program read them and no stopped
    // save beside them put anything in place, nobody saved the school.
    const bool noneSaved = newer.files.empty() && newer.listsChangedNothing;
    const std::string question =
        which == SeenFiles::DataSet && noneSaved
            ? FormattedMessage(host, "SGuardadoAMediasSinCambios",
                               "Junto al horario %s hay un guardado a medias que no cambió ninguno de sus archivos ni "
                               "se ha podido terminar (su lista %s). ¿Guardar el horario de este programa y apartar "
                               "ese guardado?\\n\\nSi responde No, no se guarda nada: los cambios siguen aquí y "
                               "puede guardarlos con otro nombre con 'Salvar horario como...'.",
                               school, ListsText(newer.lists))
        : which == SeenFiles::DataSet
            ? FormattedMessage(host, "SOtroGuardado",
                               "Otro programa ha guardado el horario %s después de que este lo abriera o guardara "
                               "(%s). ¿Reemplazar ese guardado por el de este programa?\\n\\nSi responde No, no se "
                               "guarda nada: los cambios siguen aquí y puede guardarlos con otro nombre con 'Salvar "
                               "horario como...'.",
                               school, files)
            : FormattedMessage(host, "SOtroGuardadoConfig",
                               "Otro programa ha guardado el horario %s después de que este lo abriera o guardara "
                               "(%s). ¿Reemplazar su configuración por la de este programa?\\n\\nSi responde No, la "
                               "configuración no se guarda ahora: sigue aquí y se guarda con el horario.",
                               school, files);
    return host.ShowMessage(question, CaptionAdvertencia(host), MessageButtons::YesNo, MessageIcon::Question) != IDNO;
}

void NoteDataSetFilesWritten(Model& m, const std::string& dataFile, std::optional<std::string_view> data,
                             std::optional<std::string_view> settings, bool failed)
{
    if (dataFile.empty())
        return;
    const bool seen = m.FilesSeen && SameFile(m.FilesSeen->dataFile, dataFile);
    if (!seen && (failed || !data || !SameFile(m.dataFile->CurrentDataFile(), dataFile)))
        return;
    if (!seen) {
        // Its files are this program's from now on: "Salvar como" to a new
        // name, a data set that no file held before.
        m.FilesSeen = DataSetFilesSeen{};
        m.FilesSeen->dataFile = dataFile;
        m.FilesSeen->settingsFile = m.dataFile->SettingsFileOf(dataFile);
    }
    DataSetFilesSeen& s = *m.FilesSeen;
    const auto note = [&](std::optional<std::string_view> bytes, const std::string& path, FileStamp& kept,
                          std::optional<FileStamp>& pending) {
        if (!bytes)
            return;
        if (failed) {
            pending = StampOfBytes(*bytes);
        } else {
            kept = StampOfBytes(*bytes, path);
            pending.reset();
        }
    };
    note(data, s.dataFile, s.data, s.pendingData);
    // A settings file that was not read with the data file is compared
    // from its first write on.
    if (settings && !s.settingsFile.empty() && (s.settings || !failed)) {
        if (!s.settings)
            s.settings = FileStamp{};
        note(settings, s.settingsFile, *s.settings, s.pendingSettings);
    }
}

namespace {

// Settles what an interrupted save of `paths` (the data file first) left
// (SettleFileSet) for a reader that took the data set's lock for reading
// (`state`), where it reads alone: its hold is then taken for writing, so
// that no other reader meets the files half settled. A reader that found no
// lock file settles only a save committed and not finished, holding the
// lock for writing meanwhile (it makes the lock file; the wait shown
// through `host`). False where it does not read alone, or the save could
// not be finished: the reader then reads what that save committed
// (CommittedFilesOf), which a reader changes nothing to read. `notes` gets
// what is to be told (TellFileSetNotes).
bool SettleForReading(DataSetLock& lock, DataSetLock::State state, const std::vector<std::string>& paths,
                      FileOps& ops, Host& host, std::chrono::milliseconds wait, std::vector<FileSetNote>& notes)
{
    if (state == DataSetLock::State::None && lock.absent()) {
        // Only a look: what is to be told comes from the settle below, or
        // from the read of what was committed where there is none.
        const std::optional<std::vector<std::string>> committed = CommittedFilesOf(paths);
        if ((committed && *committed == paths)
            || LockDataSet(host, paths.front(), DataSetLock::Mode::Write, wait, lock) == DataSetLock::State::Busy)
            return false;
    } else if (state == DataSetLock::State::Held && !lock.UpgradeNow()) {
        return false;
    }
    return SettleFileSet(paths, ops, nullptr, &notes);
}

// How many times a reader that no lock keeps apart from other programs'
// saves reads a data set whose files another program replaced while it
// read them, before it says so.
constexpr int kUnlockedReads = 3;

// Runs `read`, which reads the files `paths` of a data set once; where no
// lock keeps other programs' saves out (`state` None), again while another
// program replaced any of them, or made or removed a temporary or a list
// beside them, meanwhile (FileSetStamp), so that what was read is of one
// save. False when they still changed after kUnlockedReads reads.
bool ReadUnchanged(DataSetLock::State state, const std::vector<std::string>& paths, const std::function<void()>& read)
{
    if (state != DataSetLock::State::None) {
        read();
        return true;
    }
    for (int attempt = 0; attempt < kUnlockedReads; ++attempt) {
        const std::string before = FileSetStamp(paths);
        read();
        if (FileSetStamp(paths) == before)
            return true;
    }
    return false;
}

// Reads the files of the data set of `dataFile` holding its lock for
// reading (waiting up to `wait`, shown through `host`): `read` reads them,
// told how the lock stands. Where no save has made the lock file yet, they
// are read unlocked, and read again under the lock when a save made it
// meanwhile (it does before its first step). Busy when another program
// kept the lock for the whole wait: what `read` read is then not to be
// used.
DataSetLock::State ReadUnderLock(Host& host, const std::string& dataFile, std::chrono::milliseconds wait,
                                 DataSetLock& lock, const std::function<void(DataSetLock::State)>& read)
{
    DataSetLock::State state = LockDataSet(host, dataFile, DataSetLock::Mode::Read, wait, lock);
    for (bool again = true; state != DataSetLock::State::Busy;) {
        const bool unlocked = state == DataSetLock::State::None && lock.absent();
        const std::string file = lock.file();
        read(state);
        std::error_code ec;
        if (!again || !unlocked || !fs::exists(fs::symlink_status(file, ec)))
            break;
        again = false;
        state = LockDataSet(host, dataFile, DataSetLock::Mode::Read, wait, lock);
    }
    return state;
}

// What a reader of the data set's files `paths` (the data file first)
// reads, holding its lock as `state`: the files themselves once what an
// interrupted save left is settled (SettleForReading), else the files that
// save committed (CommittedFilesOf). Where neither can be read, a list
// keeps them: `error` names it and says why (Unfinished, ForeignSave or
// Mixed).
struct FilesToRead {
    std::optional<std::vector<std::string>> files;   // none: neither can be read
    bool committed = false;                          // what the stopped save committed
    FileError error;                                 // why none
    std::vector<std::string> midway;                 // the files that save left midway
};

FilesToRead SettledElseCommitted(DataSetLock& lock, DataSetLock::State state, const std::vector<std::string>& paths,
                                 FileOps& ops, Host& host, std::chrono::milliseconds wait,
                                 std::vector<FileSetNote>& notes)
{
    FilesToRead read;
    if (!SettleForReading(lock, state, paths, ops, host, wait, notes)) {
        read.files = CommittedFilesOf(paths, &read.midway, &read.error, &notes);
        // Where no list names a temporary, the files themselves.
        read.committed = read.files && *read.files != paths;
    } else {
        read.files = paths;
    }
    // Files a user answered to read as they stand, of two saves: every
    // reader is told, until a whole save.
    if (read.files && !read.committed) {
        for (FileSetNote& note : TwoSavesNotes(paths))
            notes.push_back(std::move(note));
    }
    return read;
}

// How a read refused because of a stopped save came out of the question
// that offers its remedy.
enum class Answered { NotAsked, Declined, Done, Failed };

// For a read of the data set of `dataFile` (its files `paths`) refused
// because of a stopped save (`why`) whose remedy the program can do with
// the user's answer (FileError::Remedy::Finish, PutAside): asks, holding
// no lock, and, answered Yes, does it holding the data set's lock for
// writing (`failure` says why not, where it could not). What the settle
// met before is told first, so that the question comes after it.
Answered ResolveWithAnswer(Host& host, const std::string& dataFile, const std::string& shown,
                           const std::vector<std::string>& paths, const FileError& why, FileOps& ops,
                           std::chrono::milliseconds wait, std::vector<FileSetNote>& notes, FileError& failure)
{
    if (why.remedy != FileError::Remedy::Finish && why.remedy != FileError::Remedy::PutAside)
        return Answered::NotAsked;
    TellFileSetNotes(host, dataFile, notes);
    notes.clear();
    std::vector<std::string> files;
    for (const std::string& f : paths) {
        if (!f.empty() && ::access(f.c_str(), F_OK) == 0)
            files.push_back(f);
    }
    if (host.ShowMessage(StoppedSaveQuestion(host, shown, why, files), CaptionAdvertencia(host), MessageButtons::YesNo,
                         MessageIcon::Question)
        == IDNO)
        return Answered::Declined;
    DataSetLock lock;
    if (LockDataSet(host, dataFile, DataSetLock::Mode::Write, wait, lock) == DataSetLock::State::Busy) {
        failure = BusyError(lock);
        return Answered::Failed;
    }
    if (!ResolveStoppedSave(paths, why.file, why.remedy, failure, &notes, ops, {MaxDataFileSize(), kSettingsFileLimit})) {
        if (failure.kind == FileError::Kind::None)
            failure = {FileError::Kind::Unfinished, EIO, {}};
        return Answered::Failed;
    }
    return Answered::Done;
}

// How many times a read asks about a stopped save and reads again: a
// second list beside the first is asked about as well.
constexpr int kResolvedRounds = 3;

} // namespace

std::optional<std::string> ReadSettledDataFile(DataFileServices& services, const std::string& path,
                                               size_t maxBytes, FileError& error, Host& host,
                                               std::optional<std::string>* settingsBytes)
{
    error = {};
    const std::string found = FindPathNoCase(path);
    const std::string file = found.empty() ? path : found;
    const std::string settings = services.SettingsFileOf(file);
    DataSetLock lock;
    std::optional<std::string> bytes;
    std::vector<FileSetNote> notes;
    const auto readOnce = [&](DataSetLock::State state) {
        error = {};
        bytes.reset();
        if (settingsBytes)
            settingsBytes->reset();
        const FilesToRead toRead = SettledElseCommitted(lock, state, {file, settings}, services.Files(), host,
                                                        services.LockWait(), notes);
        if (!toRead.files) {
            error = toRead.error;
            return;
        }
        bytes = services.Files().Read(toRead.files->front(), maxBytes, &error);
        if (settingsBytes) {
            const std::string& settingsRead = toRead.files->size() > 1 ? (*toRead.files)[1] : std::string();
            if (bytes && !settingsRead.empty()) {
                FileError unread;
                *settingsBytes = services.Files().Read(settingsRead, kSettingsFileLimit, &unread);
            }
        }
    };
    const auto read = [&](DataSetLock::State state) {
        if (!ReadUnchanged(state, {file, settings}, [&] { readOnce(state); })) {
            bytes.reset();
            if (settingsBytes)
                settingsBytes->reset();
            error = {FileError::Kind::Raced, EWOULDBLOCK};
        }
    };
    for (int round = 0;; ++round) {
        const DataSetLock::State held = ReadUnderLock(host, file, services.LockWait(), lock, read);
        lock.Unlock();
        if (held == DataSetLock::State::Busy) {
            TellFileSetNotes(host, file, notes);
            error = BusyError(lock);
            return std::nullopt;
        }
        if (bytes || round == kResolvedRounds)
            break;
        FileError failure;
        const Answered answered = ResolveWithAnswer(host, file, file, {file, settings}, error, services.Files(),
                                                    services.LockWait(), notes, failure);
        if (answered == Answered::NotAsked || answered == Answered::Declined)
            break;
        if (answered == Answered::Failed) {
            error = failure;
            break;
        }
    }
    NameTheMisplacedName(error, file, settings);
    TellFileSetNotes(host, file, notes);
    return bytes;
}

// ---- Whether the data set is modified ---------------------------------------------------

namespace {

// What the question "modified?" compares: the data file a save would write,
// its connection cells without their placements, and the part of the
// settings file beside it that belongs to the data set.
std::string ComparedImage(Model& m)
{
    return DataFileImage(m, DataImageUse::Comparison) + m.dataFile->DataSetSettingsImage();
}

} // namespace

void NoteDataSetSaved(Model& m)
{
    m.KeptDataImage = ComparedImage(m);
    m.KeptDataSetSettings = m.dataFile->DataSetSettingsImage();
    m.DataModified = 0;
}

void NoteDataSetUnsaved(Model& m)
{
    m.KeptDataImage.reset();
    m.KeptDataSetSettings.reset();
    m.FilesSeen.reset();
    m.DataModified = 1;
}

bool DataSetModified(Model& m)
{
    m.DataModified = m.DataLoaded && (!m.KeptDataImage || ComparedImage(m) != *m.KeptDataImage) ? 1 : 0;
    return m.DataModified != 0;
}

namespace data_file_internal {

namespace {

// The settings file beside the data file `dataFile` could not be read
// (`error`) though something stands in its place: the data set was read
// without its settings.
void TellSettingsUnread(Host& host, const std::string& dataFile, const std::string& settingsFile,
                        const FileError& error)
{
    struct stat place {};
    std::string what;
    if (::lstat(settingsFile.c_str(), &place) == 0 && S_ISLNK(place.st_mode)) {
        struct stat end {};
        what = ::stat(settingsFile.c_str(), &end) == 0
                   ? FileCauseText(host, {FileError::Kind::NotRegular, 0}, false)
                   : MessageText(host, "SCausaEnlaceRoto", "es un enlace simbólico que no lleva a ningún archivo");
    } else {
        what = FileCauseText(host, error, false);
    }
    host.ShowMessage(FormattedMessage(host, "SAvisoSinConfig",
                                      "El archivo de configuración %s del horario %s no se puede leer (%s): se lee el "
                                      "horario sin su configuración.",
                                      Utf8ToCp1252(settingsFile), Utf8ToCp1252(ExtractFileName(dataFile)), what),
                     CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

std::optional<DataSetImages> ReadDataSetFrom(Model& m, const std::string& path, bool withSettings)
{
    const std::string resolved = ResolvePathForWriting(path);
    const std::string found = FindPathNoCase(path);
    const std::string settingsPath = resolved.empty() ? std::string() : m.dataFile->SettingsFileOf(resolved);
    DataFileProblem problem;
    std::optional<DataSetImages> images;
    std::vector<FileSetNote> notes;
    FileOps& ops = m.dataFile->Files();
    std::optional<FileError> unreadSettings;
    const auto readOnce = [&](DataSetLock::State state, DataSetLock& lock) {
        problem = {};
        images.reset();
        unreadSettings.reset();
        std::string dataRead = found.empty() ? path : found;
        std::string settingsRead = settingsPath;
        if (!resolved.empty()) {
            // A save stopped after its commit (this user's or another's),
            // in a folder this user may not change or while another program
            // reads too: what it committed is read in place of the files, so
            // that the data set read is that save's.
            FilesToRead toRead = SettledElseCommitted(lock, state, {resolved, settingsPath}, ops, *m.host,
                                                      m.dataFile->LockWait(), notes);
            if (!toRead.files) {
                problem.kind = DataFileProblem::Kind::MidSave;
                problem.file = toRead.error;
                problem.code = problem.file.code;
                problem.midway = std::move(toRead.midway);
                return;
            }
            if (toRead.committed) {
                dataRead = (*toRead.files)[0];
                settingsRead = (*toRead.files)[1];
            }
        }
        // A file that a stopped save committed and this user may not read:
        // nothing is read rather than half of that save.
        const auto unreadableCommit = [&](const FileError& error) {
            problem = {};
            problem.kind = DataFileProblem::Kind::MidSave;
            problem.file = {FileError::Kind::System, error.code != 0 ? error.code : EIO, {}};
            problem.code = problem.file.code;
            problem.midway = {resolved, settingsPath};
        };
        const bool committedRead = dataRead != (found.empty() ? path : found) || settingsRead != settingsPath;
        FileError error;
        // The header first: a file whose first word says it is no data file
        // (however large) is refused from its first bytes, never read whole.
        std::optional<std::string> bytes = ReadFileHead(dataRead, kHeaderBytes);
        if (bytes && bytes->size() == kHeaderBytes) {
            constexpr const char* kBlanks = " \t\n\v\f\r";
            const size_t word = bytes->find_first_not_of(kBlanks);
            DataFileHeader header;
            DataFileProblem why;
            if (word == std::string::npos || bytes->find_first_of(kBlanks, word) == std::string::npos
                || ScanDataFileHeader(*bytes, header, &why) != HeaderCheck::Incompatible
                || (why.kind != DataFileProblem::Kind::NotDataFile && why.kind != DataFileProblem::Kind::UnknownLetter))
                bytes.reset();
        } else {
            bytes.reset();
        }
        if (!bytes)
            bytes = ops.Read(dataRead, MaxDataFileSize(), &error);
        if (!bytes && committedRead) {
            unreadableCommit(error);
            return;
        }
        if (!bytes) {
            switch (error.kind) {
            case FileError::Kind::NotRegular:
                problem.kind = DataFileProblem::Kind::NotRegular;
                break;
            case FileError::Kind::TooLarge:
                problem.kind = DataFileProblem::Kind::TooLarge;
                problem.limit = static_cast<int64_t>(MaxDataFileSize());
                break;
            default:
                problem.kind = DataFileProblem::Kind::CannotOpen;
                problem.code = error.code;
                break;
            }
            return;
        }
        const FileStamp dataSeen = StampOfRead(dataRead, bytes);
        images = DataSetImages{std::move(*bytes), std::nullopt, {resolved, settingsPath, dataSeen, std::nullopt, {}, {}}};
        if (withSettings && !settingsRead.empty()) {
            images->settings = ops.Read(settingsRead, kSettingsFileLimit, &error);
            if (!images->settings && settingsRead != settingsPath) {
                images.reset();
                unreadableCommit(error);
                return;
            }
            // Something in the settings file's place that cannot be read
            // (a folder, a pipe, a link to nothing, a file this user may
            // not read): the data set is read without its settings, and
            // the user told.
            struct stat place {};
            if (!images->settings && ::lstat(settingsRead.c_str(), &place) == 0)
                unreadSettings = error;
            images->seen.settings = StampOfRead(settingsRead, images->settings);
        }
    };
    const auto read = [&](DataSetLock::State state, DataSetLock& lock) {
        if (!ReadUnchanged(state, {resolved.empty() ? path : resolved, settingsPath},
                           [&] { readOnce(state, lock); })) {
            images.reset();
            problem = {};
            problem.kind = DataFileProblem::Kind::CannotOpen;
            problem.file = {FileError::Kind::Raced, EWOULDBLOCK};
            problem.code = EWOULDBLOCK;
        }
    };
    const std::string school = resolved.empty() ? path : resolved;
    for (int round = 0;; ++round) {
        {
            DataSetLock lock;
            if (ReadUnderLock(*m.host, resolved, m.dataFile->LockWait(), lock,
                              [&](DataSetLock::State state) { read(state, lock); })
                == DataSetLock::State::Busy) {
                images.reset();
                problem = {};
                problem.kind = DataFileProblem::Kind::CannotOpen;
                problem.file = BusyError(lock);
                problem.code = EWOULDBLOCK;
            }
        }
        if (images || problem.kind != DataFileProblem::Kind::MidSave || round == kResolvedRounds)
            break;
        // A stopped save that the program can finish, or move aside, with
        // the user's answer: asked once the lock is let go (another program
        // waits for no question), then read again.
        FileError failure;
        const Answered answered = ResolveWithAnswer(*m.host, school, path, {resolved, settingsPath}, problem.file,
                                                    ops, m.dataFile->LockWait(), notes, failure);
        if (answered == Answered::NotAsked)
            break;
        if (answered == Answered::Declined) {
            TellFileSetNotes(*m.host, school, notes);
            return std::nullopt;
        }
        if (answered == Answered::Failed) {
            problem = {};
            problem.kind = DataFileProblem::Kind::CannotOpen;
            problem.file = failure;
            problem.code = failure.code;
            break;
        }
    }
    // Told once the lock is let go: another program waits for no message box.
    NameTheMisplacedName(problem.file, resolved, settingsPath);
    if (!images)
        ShowRefusal(m, path, problem);
    else if (unreadSettings)
        TellSettingsUnread(*m.host, school, settingsPath, *unreadSettings);
    TellFileSetNotes(*m.host, school, notes);
    return images;
}

} // namespace data_file_internal

} // namespace zw
