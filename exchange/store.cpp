#include "exchange/store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "model/data_file.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/data_set_lock.h"
#include "platform/zip_archive.h"

namespace zw {

namespace {

namespace fs = std::filesystem;

constexpr const char* kListScript = "/clp16/nube/lista_nube.php";
constexpr const char* kUploadScript = "/clp16/nube/sube.php";
constexpr const char* kLeaveScript = "/clp16/nube/baja.php";
constexpr const char* kRemoveScript = "/clp16/nube/borra.php";

// Settings files are 110998 bytes; anything near a megabyte is not one.
constexpr size_t kSettingsMemberLimit = 1 << 20;

// The archive problems Fetch reports in StoreOutcome::detail: a code, then
// the member's name after a blank.
constexpr const char* kNotZip = "zip";
constexpr const char* kUnsafe = "unsafe";
constexpr const char* kMissing = "missing";
constexpr const char* kLarge = "large";
constexpr const char* kDamaged = "damaged";
constexpr const char* kNotData = "notdata";
constexpr const char* kNotFile = "notfile";
constexpr const char* kMembers = "members";
// The reasons of a damaged member, after kDamaged and a '-'.
constexpr const char* kLonger = "longer";
constexpr const char* kShorter = "shorter";
constexpr const char* kChecksum = "checksum";
constexpr const char* kEncrypted = "encrypted";

// A store archive holds the data file and its settings file; an archive of
// more members than this is none.
constexpr size_t kStoreArchiveMembers = 8;

std::string DamagedCode(zip::Damage d)
{
    switch (d) {
    case zip::Damage::Longer: return std::string(kDamaged) + "-" + kLonger;
    case zip::Damage::Shorter: return std::string(kDamaged) + "-" + kShorter;
    case zip::Damage::Checksum: return std::string(kDamaged) + "-" + kChecksum;
    case zip::Damage::Encrypted: return std::string(kDamaged) + "-" + kEncrypted;
    default: return kDamaged;
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The file-name part of a path (either separator) without its extension.
std::string BareName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

// A name from the list (or typed to open or delete): its file-name part
// without extension; empty when it could not name a file of the store.
std::string EntryName(std::string_view text)
{
    std::string name = BareName(Trimmed(text));
    if (name.empty() || name.size() > kStoreNameLimit || name.front() == '.')
        return {};
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return {};
    }
    return name;
}

StoreOutcome Fail(StoreOutcome::Step step, net::Result r = {}, std::string detail = {})
{
    StoreOutcome o;
    o.step = step;
    o.net = std::move(r);
    o.detail = std::move(detail);
    return o;
}

StoreOutcome LocalFailure(const std::string& path, const FileError& why)
{
    StoreOutcome o = Fail(StoreOutcome::Step::LocalFiles, {}, path);
    o.file = why.kind == FileError::Kind::None ? FileError{FileError::Kind::System, why.code != 0 ? why.code : EIO}
                                               : why;
    return o;
}

StoreOutcome LocalFailure(const std::string& path, const std::error_code& ec)
{
    return LocalFailure(path, FileError{FileError::Kind::System, ec.value()});
}

// Writes the local copy of a timetable as a save of the data set writes
// it: its data file and (`settingsBytes`) its settings file replaced
// together, under the data set's lock (model/data_file.h LockDataSet, the
// wait shown through `host`), so that another program saving or reading
// the same copy never meets half of them. Without settings a settings file
// left by an earlier copy goes (under the same lock): it is not this
// timetable's. False with the file that failed in `failedPath` and why in
// `error`. `hooks`: LocalCopyHooks.
bool WriteLocalCopy(Host& host, const std::string& dataPath, std::string_view dataBytes,
                    const std::string& settingsPath, const std::optional<std::string_view>& settingsBytes,
                    std::string& failedPath, FileError& error, const LocalCopyHooks& hooks = {})
{
    failedPath = dataPath;
    DataSetLock lock;
    if (LockDataSet(host, dataPath, DataSetLock::Mode::Write, kFileSetLockWait, lock) == DataSetLock::State::Busy) {
        error = BusyError(lock);
        return false;
    }
    // A stopped save that cannot be finished is asked about as well; one
    // that keeps the set from any write is not written (ReplaceFileSet
    // says why).
    if (hooks.mayReplace) {
        std::vector<FileError> kept;
        SettleFileSet({dataPath, settingsPath}, FileOps::System(), nullptr, nullptr, &kept);
        if (!hooks.mayReplace(kept)) {
            error = {FileError::Kind::ChangedSince, 0};
            return false;
        }
    }
    std::vector<FileToWrite> files = {{dataPath, dataBytes, {}}};
    if (settingsBytes) {
        files.push_back({settingsPath, *settingsBytes, {}});
    } else if (const std::string stale = FindPathNoCase(settingsPath); !stale.empty()) {
        std::error_code ec;
        fs::remove(stale, ec);
    }
    size_t failed = 0;
    const bool written = ReplaceFileSet(files, error, &failed);
    NameTheMisplacedName(error, dataPath, settingsPath);
    if (hooks.written)
        hooks.written(written);
    if (written)
        return true;
    failedPath = files[std::min(failed, files.size() - 1)].path;
    return false;
}

// The largest archive a download accepts: a data file at its largest and a
// settings file, with room for the archive's own records.
size_t ArchiveLimit()
{
    return MaxDataFileSize() + kSettingsMemberLimit + (1 << 20);
}

} // namespace

bool IsStoreListReply(std::string_view reply)
{
    return reply.starts_with(kStoreListHead);
}

StoreList ParseStoreList(std::string_view reply)
{
    StoreList list;
    size_t pos = 10;
    int n = 1;
    while (pos < reply.size() && reply[pos] >= '0' && static_cast<unsigned char>(reply[pos]) < 0x80
           && n <= kStoreCapacity) {
        StoreEntry e;
        e.date = std::string(reply.substr(pos, 19));
        const size_t pathStart = std::min(pos + 24, reply.size());
        const size_t br = reply.find("<br", pathStart);
        const size_t end = br == std::string_view::npos ? reply.size() : br;
        e.name = BareName(Trimmed(reply.substr(pathStart, end - pathStart)));
        list.entries.push_back(std::move(e));
        ++n;
        if (br == std::string_view::npos)
            break;
        pos = br + 6;
    }
    list.fileCount = n;
    return list;
}

std::string StoreFileName(std::string_view folded)
{
    std::string text(folded);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            c = '_';
    }
    std::string name = BareName(text);
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep)
            c = '_';
    }
    if (name.size() > kStoreNameLimit)
        name.resize(kStoreNameLimit);
    return name;
}

std::string StoreTarget(StoreScript script, std::string_view centreId, std::string_view archive)
{
    if (centreId.empty())
        return {};
    const char* path = script == StoreScript::List     ? kListScript
                       : script == StoreScript::Upload ? kUploadScript
                       : script == StoreScript::Leave  ? kLeaveScript
                                                       : kRemoveScript;
    std::string target = std::string(path) + "?cod_centro=" + net::UrlEncode(centreId);
    if (script != StoreScript::List)
        target += "&fichero=" + net::UrlEncode(archive);
    return target;
}

std::string StoreKeptCopiesText(Host& host, const std::string& name, const StoreOutcome& o)
{
    if (o.keptCopies.empty())
        return {};
    std::string names;
    for (const std::string& copy : o.keptCopies)
        names += (names.empty() ? "" : ", ") + copy;
    switch (o.copies) {
    case StoreOutcome::Copies::Kept:
        if (o.keptCopies.size() == 1)
            return FormattedMessage(host, "SNubeCopiaAnterior",
                                    "El servidor de la nube no deja borrar la copia anterior del horario «%s»: "
                                    "guarda %s, que se sustituye cada vez que se guarda el horario. Pida a quien "
                                    "administre el servidor que la borre si no debe quedar allí.",
                                    name.c_str(), names.c_str());
        return FormattedMessage(host, "SNubeCopias",
                                "El servidor de la nube no deja borrar ni sustituir las copias anteriores del horario "
                                "«%s»: cada vez que se guarde quedará una más. Ahora guarda estas: %s. Pida a quien "
                                "administre el servidor que las borre; todas empiezan por «%s.zip~zentawin-».",
                                name.c_str(), names.c_str(), name.c_str());
    case StoreOutcome::Copies::Failed:
        return FormattedMessage(host, "SNubeCopiasFallo",
                                "El servidor de la nube no deja borrar lo que se ha subido del horario «%s»: se queda "
                                "allí %s. Pida a quien administre el servidor que lo borre; todo lo que deja el "
                                "programa empieza por «%s.zip~zentawin-».",
                                name.c_str(), names.c_str(), name.c_str());
    case StoreOutcome::Copies::NotRemoved:
        return FormattedMessage(host, "SNubeCopiasQuedan",
                                "El horario «%s» ya no está en la nube, pero el servidor no deja borrar estas copias "
                                "suyas: %s. Pida a quien administre el servidor que las borre; todas empiezan por "
                                "«%s.zip~zentawin-».",
                                name.c_str(), names.c_str(), name.c_str());
    }
    return {};
}

std::string StoreFailureText(Host& host, const StoreOutcome& o)
{
    using Step = StoreOutcome::Step;
    const std::string why = NetFailureText(host, o.net);
    const std::string detail = Utf8ToCp1252(o.detail);
    switch (o.step) {
    case Step::None:
        return {};
    case Step::NotConfigured:
        return NotConfiguredText(host, o.detail);
    case Step::BadName:
        return MessageText(host, "SNubeNombre", "El nombre del horario no es válido.");
    case Step::Full:
        return MessageText(host, "SMaxArchivosNube", "El número máximo de archivos es 20.");
    case Step::LocalFiles:
        return FormattedMessage(host, "SNubeLocalCausa", "No se ha podido escribir %s: %s.", detail.c_str(),
                                FileCauseText(host, o.file, true).c_str());
    case Step::Zip:
        return FormattedMessage(host, "SNubeZip", "No se ha podido crear el archivo comprimido (%s).",
                                detail.c_str());
    case Step::List:
        if (o.net.failure == net::Failure::Connect)
            return MessageText(host, "SNoConectaNube", "No se puede conectar con la nube") + ": " + why;
        return FormattedMessage(host, "SNubeLista", "No se puede leer la lista de horarios de la nube: %s.",
                                why.c_str());
    case Step::NotStore:
        return FormattedMessage(host, "SNubeNoLista",
                                "El servidor no ha respondido como la nube de horarios; quizá la red pide "
                                "identificarse antes. Su respuesta empieza por: %s",
                                detail.c_str());
    case Step::Upload:
        return FormattedMessage(host, "SNubeSubir", "No se ha podido subir el horario a la nube: %s.", why.c_str());
    case Step::Notice:
        return FormattedMessage(host, "SNubeAviso", "La nube no ha registrado la operación: %s.", why.c_str());
    case Step::Download:
        return FormattedMessage(host, "SNubeBajar",
                                "No se ha podido descargar el horario de la nube: %s. El horario abierto no ha "
                                "cambiado.",
                                why.c_str());
    case Step::Archive: {
        const size_t blank = o.detail.find(' ');
        const std::string code = o.detail.substr(0, blank);
        const std::string member = blank == std::string::npos ? std::string() : Utf8ToCp1252(o.detail.substr(blank + 1));
        std::string what;
        if (code == kUnsafe)
            what = FormattedMessage(host, "SNubeZipNombre", "contiene el nombre no permitido %s", member.c_str());
        else if (code == kMissing)
            what = FormattedMessage(host, "SNubeZipFalta", "no contiene %s", member.c_str());
        else if (code == kLarge)
            what = FormattedMessage(host, "SNubeZipGrande", "%s es demasiado grande", member.c_str());
        else if (code.starts_with(kDamaged)) {
            what = FormattedMessage(host, "SNubeZipDanado", "%s está dañado", member.c_str());
            const std::string reason = code.size() > std::strlen(kDamaged) ? code.substr(std::strlen(kDamaged) + 1) : "";
            std::string why;
            if (reason == kLonger)
                why = MessageText(host, "SNubeZipMasDatos", "tiene más datos de los que declara el archivo comprimido");
            else if (reason == kShorter)
                why = MessageText(host, "SNubeZipMenosDatos", "acaba antes de lo que declara el archivo comprimido");
            else if (reason == kChecksum)
                why = MessageText(host, "SNubeZipSuma", "sus datos no coinciden con su suma de comprobación");
            else if (reason == kEncrypted)
                why = MessageText(host, "SNubeZipCifrado", "está cifrado");
            if (!why.empty())
                what += " (" + why + ")";
        } else if (code == kMembers)
            what = MessageText(host, "SNubeZipMiembros", "contiene más archivos de los que guarda la nube");
        else if (code == kNotFile)
            what = FormattedMessage(host, "SNubeZipNoArchivo", "%s no es un archivo", member.c_str());
        else if (code == kNotData)
            what = FormattedMessage(host, "SNubeZipNoDatos", "%s no es un archivo de datos", member.c_str());
        else
            what = MessageText(host, "SNubeZipNoZip", "no es un archivo comprimido completo");
        return FormattedMessage(host, "SNubeArchivo",
                                "El archivo descargado de la nube no es un horario válido: %s. El horario "
                                "abierto no ha cambiado.",
                                what.c_str());
    }
    case Step::ServerDelete:
        return FormattedMessage(host, "SNubeRetirar",
                                "El horario se ha abierto, pero no se ha podido retirar de la nube: %s.",
                                why.c_str());
    case Step::RemoveCopies:
        // Copies are named only where some may be left.
        if (o.detail.empty())
            return FormattedMessage(host, "SNubeCopiasSinVer",
                                    "El horario ya no está en la nube, pero no se ha podido comprobar si el servidor "
                                    "guarda aún copias que dejaran sus guardados: %s.",
                                    why.c_str());
        return FormattedMessage(host, "SNubeCopiasSinBorrar",
                                "El horario ya no está en la nube, pero no se han podido borrar del servidor estas "
                                "copias que dejaron sus guardados, que pueden seguir allí: %s. Causa: %s.",
                                detail.c_str(), why.c_str());
    }
    return {};
}

CloudStore::CloudStore(NetworkSettings settings, std::string startFolder, net::Progress progress)
    : settings_(std::move(settings)), progress_(std::move(progress)), host_(&Host::Null()),
      ftp_(settings_.StoreFtp(), [this](const net::Transferred& t) { return !progress_ || progress_(t); })
{
    while (startFolder.size() > 1 && startFolder.back() == '/')
        startFolder.pop_back();
    folder_ = (startFolder.empty() ? std::string(".") : startFolder) + "/" + kStoreFolderName;
}

std::string CloudStore::DataPath(const std::string& name) const
{
    return folder_ + "/" + name + ".dat";
}

std::string CloudStore::SettingsPath(const std::string& name) const
{
    return folder_ + "/" + name + ".CFG";
}

std::string CloudStore::ArchivePath(const std::string& name) const
{
    return folder_ + "/" + name + ".zip";
}

StoreOutcome CloudStore::Notice(StoreScript script, const std::string& name)
{
    const std::string target = StoreTarget(script, settings_.centreId, name + ".zip");
    if (target.empty())
        return Fail(StoreOutcome::Step::NotConfigured, {}, "[PSoft16] IdCentro");
    std::string reply;
    net::Result r = net::HttpPost(settings_.Web(), target, reply, kStoreReplyLimit, progress_);
    if (!r)
        return Fail(StoreOutcome::Step::Notice, std::move(r));
    return {};
}

StoreOutcome CloudStore::List(StoreList& list)
{
    list = {};
    ftp_.Resume();
    if (const std::string missing = Missing(); !missing.empty())
        return Fail(StoreOutcome::Step::NotConfigured, {}, missing);
    // A save stopped between its steps is finished first, so that its
    // timetable is listed. The list itself comes from the web scripts: an
    // FTP server that stops answering ends the repair (one wait), not the
    // list.
    (void)FinishInterruptedSaves({});
    std::string reply;
    net::Result r = net::HttpPost(settings_.Web(), StoreTarget(StoreScript::List, settings_.centreId), reply,
                                  kStoreReplyLimit, progress_);
    if (!r)
        return Fail(StoreOutcome::Step::List, std::move(r));
    if (!IsStoreListReply(reply)) {
        // Its first bytes, printable, for the message.
        std::string begins;
        for (const char ch : std::string_view(reply).substr(0, 40)) {
            const auto c = static_cast<unsigned char>(ch);
            begins += c < 0x20 || c >= 0x7F ? ' ' : ch;
        }
        return Fail(StoreOutcome::Step::NotStore, {}, begins);
    }
    list = ParseStoreList(reply);
    return {};
}

StoreOutcome CloudStore::Save(const std::string& name, std::string_view dataImage, std::string_view settingsImage,
                              int listedFiles, const LocalCopyHooks& hooks)
{
    ftp_.Resume();
    if (const std::string missing = Missing(); !missing.empty())
        return Fail(StoreOutcome::Step::NotConfigured, {}, missing);
    if (listedFiles > kStoreCapacity)
        return Fail(StoreOutcome::Step::Full);
    if (name.empty() || name != StoreFileName(name))
        return Fail(StoreOutcome::Step::BadName);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        return LocalFailure(folder_, ec);
    // The local copies, as a data-file save would leave them; the data set
    // in memory and its own file are not touched.
    FileError written;
    std::string failedPath;
    if (!WriteLocalCopy(*host_, DataPath(name), dataImage, SettingsPath(name), settingsImage, failedPath, written,
                        hooks))
        return LocalFailure(failedPath, written);
    std::string error;
    const std::vector<zip::Member> members = {{name + ".dat", std::string(dataImage)},
                                              {name + ".CFG", std::string(settingsImage)}};
    if (!zip::WriteArchive(ArchivePath(name), members, error))
        return Fail(StoreOutcome::Step::Zip, {}, error);
    FileError readError;
    const std::optional<std::string> archive = ReadRegularFile(ArchivePath(name), ArchiveLimit(), &readError);
    if (!archive)
        return LocalFailure(ArchivePath(name), readError);
    // What an earlier save of this name stopped between its steps left
    // goes (its timetable set right first).
    std::vector<std::string> kept;
    if (net::Result halted = FinishInterruptedSaves(name + ".zip", &kept); !halted)
        return Fail(StoreOutcome::Step::Upload, std::move(halted));
    std::vector<std::string> left;
    net::Result r = ftp_.Put(name + ".zip", *archive, kept.empty() ? std::string() : kept.front(), &left);
    if (!r) {
        StoreOutcome o = Fail(StoreOutcome::Step::Upload, std::move(r));
        o.keptCopies = std::move(left);
        o.copies = StoreOutcome::Copies::Failed;
        return o;
    }
    // Copies the server would not delete: the user hears of them when the
    // server begins to keep an old copy, and when they begin to pile up
    // (a server that will not let a save take one over either).
    std::vector<std::string> copies;
    if (kept.size() <= 1 && !left.empty()
        && (!ftp_.WorkNamesOf(name + ".zip", copies) || !net::TellKeptCopies(kept.size(), copies.size())))
        copies.clear();
    StoreOutcome o = Notice(StoreScript::Upload, name);
    o.keptCopies = std::move(copies);
    return o;
}

StoreOutcome CloudStore::ReadArchive(const std::string& archive, const std::string& name,
                                      std::vector<zip::Member>& members, bool& withSettings)
{
    members.clear();
    withSettings = true;
    const auto refused = [](std::string detail) { return Fail(StoreOutcome::Step::Archive, {}, std::move(detail)); };
    const std::string dataMember = name + ".dat";
    const std::string settingsMember = name + ".CFG";
    // The data file is read by what its own header says it holds: its
    // header first, then its connection headers, never past its end.
    const zip::ExtentOf extent = [](std::string_view head, bool whole) {
        const DataFileExtent e = DataFileExtentOf(head, whole);
        zip::Extent z;
        z.kind = e.kind == DataFileExtent::Kind::More   ? zip::Extent::Kind::More
                 : e.kind == DataFileExtent::Kind::Size ? zip::Extent::Kind::Size
                                                        : zip::Extent::Kind::Refused;
        z.bytes = e.bytes;
        z.most = e.most;
        return z;
    };
    zip::ReadOptions options;
    options.maxMembers = kStoreArchiveMembers;
    options.progress = [this] { return !progress_ || progress_(net::Transferred{}); };
    const zip::Expected data{dataMember, MaxDataFileSize(), extent};
    zip::ReadResult read =
        zip::ReadExpectedMembers(archive, {data, {settingsMember, kSettingsMemberLimit}}, members, options);
    if (read.problem == zip::ReadProblem::Missing && read.name == settingsMember) {
        // An archive without the settings file still holds the timetable.
        withSettings = false;
        read = zip::ReadExpectedMembers(archive, {data}, members, options);
    }
    switch (read.problem) {
    case zip::ReadProblem::None: break;
    case zip::ReadProblem::CannotOpen: return refused(kNotZip);
    case zip::ReadProblem::TooManyMembers: return refused(kMembers);
    case zip::ReadProblem::UnsafeName: return refused(std::string(kUnsafe) + " " + read.name);
    case zip::ReadProblem::Missing: return refused(std::string(kMissing) + " " + read.name);
    case zip::ReadProblem::NotAFile: return refused(std::string(kNotFile) + " " + read.name);
    case zip::ReadProblem::TooLarge: return refused(std::string(kLarge) + " " + read.name);
    case zip::ReadProblem::Damaged: return refused(DamagedCode(read.damage) + " " + read.name);
    case zip::ReadProblem::NotAccepted: return refused(std::string(kNotData) + " " + read.name);
    case zip::ReadProblem::Cancelled: return Fail(StoreOutcome::Step::Download, {net::Failure::Cancelled, 0, {}});
    }
    DataFileHeader header;
    if (ScanDataFileHeader(members[0].bytes, header) != HeaderCheck::Accepted)
        return refused(std::string(kNotData) + " " + dataMember);
    return {};
}

net::Result CloudStore::FinishInterruptedSaves(const std::string& tidy, std::vector<std::string>* kept)
{
    // Saves of this program, stopped between their steps. A listing that
    // fails ends the repair.
    if (!ftp_.FinishUploads({}, tidy, nullptr, kept))
        return ftp_.Halted();
    // Those of its earlier versions left "<name>.zip.part" and
    // "<name>.zip.anterior", names a user may give files too. A pair of
    // them without "<name>.zip" is taken for such a save only when the
    // part is this timetable's whole archive: it then takes the name.
    std::vector<std::string> names;
    if (!ftp_.Names({}, names))
        return ftp_.Halted();
    std::sort(names.begin(), names.end());
    const auto present = [&](const std::string& n) { return std::binary_search(names.begin(), names.end(), n); };
    for (const std::string& part : names) {
        if (!part.ends_with(".zip.part"))
            continue;
        const std::string target = part.substr(0, part.size() - 5);
        const std::string name = EntryName(target);
        if (name.empty() || name + ".zip" != target || present(target) || !present(target + ".anterior"))
            continue;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        const std::string check = ArchivePath(name) + ".comprobar";
        std::vector<zip::Member> members;
        bool withSettings = true;
        const bool whole = ftp_.Get(part, check, ArchiveLimit()) && ReadArchive(check, name, members, withSettings).ok();
        fs::remove(check, ec);
        if (whole && ftp_.Rename(part, target))
            (void)ftp_.Delete(target + ".anterior");
    }
    return ftp_.Halted();
}

StoreOutcome CloudStore::Fetch(const std::string& typed, std::string& dataFile)
{
    dataFile.clear();
    ftp_.Resume();
    if (const std::string missing = Missing(); !missing.empty())
        return Fail(StoreOutcome::Step::NotConfigured, {}, missing);
    const std::string name = EntryName(typed);
    if (name.empty())
        return Fail(StoreOutcome::Step::BadName);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        return LocalFailure(folder_, ec);
    if (net::Result halted = FinishInterruptedSaves({}); !halted)
        return Fail(StoreOutcome::Step::Download, std::move(halted));
    // The archive of an earlier open goes first: a download that fails, or
    // an archive that is refused, leaves none behind.
    const std::string archive = ArchivePath(name);
    fs::remove(archive, ec);
    net::Result r = ftp_.Get(name + ".zip", archive, ArchiveLimit());
    if (!r)
        return Fail(StoreOutcome::Step::Download, std::move(r));
    std::vector<zip::Member> members;
    bool withSettings = true;
    if (StoreOutcome o = ReadArchive(archive, name, members, withSettings); !o.ok()) {
        fs::remove(archive, ec);
        return o;
    }

    FileError written;
    std::string failedPath;
    if (!WriteLocalCopy(*host_, DataPath(name), members[0].bytes, SettingsPath(name),
                        withSettings ? std::optional<std::string_view>(members[1].bytes) : std::nullopt, failedPath,
                        written))
        return LocalFailure(failedPath, written);
    dataFile = DataPath(name);
    return {};
}

StoreOutcome CloudStore::Release(const std::string& typed)
{
    ftp_.Resume();
    const std::string name = EntryName(typed);
    if (name.empty())
        return Fail(StoreOutcome::Step::BadName);
    if (StoreOutcome o = Notice(StoreScript::Leave, name); !o.ok())
        return o;
    net::Result r = ftp_.Delete(name + ".zip");
    if (!r)
        return Fail(StoreOutcome::Step::ServerDelete, std::move(r));
    // What its saves left goes with it: no later repair brings the
    // timetable back.
    return RemoveCopies(name);
}

StoreOutcome CloudStore::Delete(const std::string& typed)
{
    ftp_.Resume();
    if (const std::string missing = Missing(); !missing.empty())
        return Fail(StoreOutcome::Step::NotConfigured, {}, missing);
    const std::string name = EntryName(typed);
    if (name.empty())
        return Fail(StoreOutcome::Step::BadName);
    if (StoreOutcome o = Notice(StoreScript::Remove, name); !o.ok())
        return o;
    // As after an open: what its saves left goes too, first of all the new
    // file of a save that stopped before it took the name, which the next
    // list would otherwise finish.
    return RemoveCopies(name);
}

StoreOutcome CloudStore::RemoveCopies(const std::string& name)
{
    StoreOutcome o;
    if (net::Result r = ftp_.DeleteWorkNames(name + ".zip", o.keptCopies); !r) {
        // The copies that may be left, as far as known (none: not known).
        std::string copies;
        for (const std::string& copy : o.keptCopies)
            copies += (copies.empty() ? "" : ", ") + copy;
        return Fail(StoreOutcome::Step::RemoveCopies, std::move(r), std::move(copies));
    }
    o.copies = StoreOutcome::Copies::NotRemoved;
    return o;
}

} // namespace zw
