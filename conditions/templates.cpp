#include "conditions/templates.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "model/host.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_filter.h"
#include "platform/dbf/dbf_format.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/staging.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

using dbf::CharField;
using dbf::FloatField;
using dbf::IndexDef;
using dbf::IntegerField;

std::vector<IndexDef> Tags(std::initializer_list<const char*> fields)
{
    std::vector<IndexDef> tags;
    for (const char* f : fields)
        tags.push_back(IndexDef{f, f, false});
    return tags;
}

// The five cursors of the template database.
std::vector<dbf::Cursor*> TemplateCursors(DataMod& dm)
{
    return {&dm.TablaNomAsgPl, &dm.TablaNomAsgPlList, &dm.TablaNivCurPl, &dm.TablaNivCurPlList,
            &dm.TablaAsigCurPl};
}

// The extension of a file name in capitals ("" none).
std::string UpperExtension(const fs::path& p) { return UpperAscii(p.extension().string()); }

// A template is built in a staging folder of this stem beside the templates
// (platform/staging.h: its name carries the program's mark), locked while
// it is filled, and renamed into place when whole; a folder left by a
// creation that never ended (nobody holds it) is cleared by the next one.
constexpr std::string_view kTemplateStaging = ".zw-plantilla-";

// A template the editor can open: its three tables there, each whole.
bool ReadableTemplate(const fs::path& folder)
{
    for (std::string_view table : {kNomAsgPlTable, kNivCurPlTable, kAsigCurPlTable}) {
        const std::string path = FindPathNoCase((folder / std::string(table)).string());
        if (path.empty())
            return false;
        const std::optional<std::string> bytes = ReadWholeFile(path);
        dbf::TableImage image;
        if (!bytes || !dbf::ParseTable(*bytes, &image))
            return false;
    }
    return true;
}

// True for a file a creation writes in its staging folder: a table or an
// index file (any case), or the temporary file of one.
bool TemplateFile(const fs::path& p)
{
    std::string name = p.filename().string();
    if (const size_t dot = name.rfind(".tmp"); dot != std::string::npos && IsTempFileOf(name, name.substr(0, dot)))
        name.resize(dot);
    const std::string ext = UpperExtension(fs::path(name));
    return ext == ".DBF" || ext == ".MDX";
}

// In a staging folder left because it holds files the program did not
// write: the user has been told of it.
constexpr const char* kToldFile = "avisado";

// Clears a staging folder of a creation: the files it wrote, then the
// folder. Anything else is not the creation's: it stays, and so does the
// folder, and it is named to the user once (`left`, when given: the folder
// is marked as told). True when the folder is gone.
bool ClearTemplateStaging(const fs::path& folder, std::vector<std::string>* left = nullptr)
{
    std::vector<fs::path> files;
    std::string foreign;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(kind) && !it->is_symlink(kind) && TemplateFile(it->path()))
            files.push_back(it->path());
        else if (name != kToldFile)
            foreign += (foreign.empty() ? "" : ", ") + name;
    }
    bool whole = true;
    for (const fs::path& f : files)
        whole = StepRemoveFile(f.string()) == 0 && whole;
    if (!foreign.empty()) {
        const fs::path told = folder / kToldFile;
        if (left && !fs::exists(fs::symlink_status(told, ec)) && FileStep("write " + told.string()) == 0) {
            if (FileError why; AtomicWriteFile(told.string(), "", 0644u, why))
                left->push_back(folder.string() + " (" + foreign + ")");
        }
        return false;
    }
    return whole && StepRemoveFile((folder / kToldFile).string()) == 0 && StepRemoveFolder(folder.string()) == 0;
}

// The staging folders that creations which never ended left: cleared. One
// that another creation is filling (it holds its lock) is left alone. The
// caller holds the lock of the templates folder.
void ClearLeftStaging(const std::string& base, std::vector<std::string>* left)
{
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)
            && IsStagingName(it->path().filename().string(), kTemplateStaging))
            found.push_back(it->path());
    }
    for (const fs::path& p : found) {
        FolderLock lock;
        if (LeftStagingFolder(p.string(), lock))
            ClearTemplateStaging(p, left);
    }
}

} // namespace

// ---- The three tables ------------------------------------------------------------

dbf::TableDef NomAsgPlDefinition()
{
    return {{FloatField("N"), CharField("ABREV", 4), CharField("ABREV8", 8), CharField("NOMBRE", 40),
             FloatField("POND"), CharField("COLORFUENT", 10), CharField("COLORFONDO", 10), FloatField("ESTILOFOND")},
            Tags({"N", "ABREV", "ABREV8", "NOMBRE"})};
}

dbf::TableDef NivCurPlDefinition()
{
    return {{CharField("NIVCUR", 8), CharField("NIVEL", 5), CharField("CURSO", 3)}, Tags({"NIVCUR"})};
}

dbf::TableDef AsigCurPlDefinition()
{
    return {{IntegerField("N"), CharField("NIVCUR", 8), CharField("ABREV", 4), CharField("BLOQUE", 1),
             CharField("NHORAS", 3), CharField("SESIONES", 28)},
            Tags({"ABREV", "NIVCUR", "N", "BLOQUE", "NHORAS", "SESIONES"})};
}

dbf::Result CreateTemplateTables(dbf::Engine& engine, const std::string& folder)
{
    const std::pair<std::string_view, dbf::TableDef> tables[] = {{kNomAsgPlTable, NomAsgPlDefinition()},
                                                                 {kNivCurPlTable, NivCurPlDefinition()},
                                                                 {kAsigCurPlTable, AsigCurPlDefinition()}};
    for (const auto& [name, def] : tables)
        if (dbf::Result r = engine.CreateTable(folder, name, def); !r)
            return r;
    return {};
}

// ---- Folders and names -----------------------------------------------------------

std::string TemplatesFolder(const std::string& startFolder)
{
    const std::string wanted = (fs::path(startFolder) / std::string(kTemplatesFolderName)).string();
    const std::string found = FindPathNoCase(wanted);
    std::error_code ec;
    return !found.empty() && fs::is_directory(found, ec) ? found : wanted;
}

std::vector<std::string> TemplateNames(const std::string& startFolder, std::vector<std::string>* unreadable)
{
    std::vector<std::string> names, skipped;
    std::error_code ec;
    for (fs::directory_iterator it(TemplatesFolder(startFolder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind) || it->is_symlink(kind))
            continue;
        const std::string name = it->path().filename().string();
        if (CheckTemplateName(name) != TemplateNameCheck::Ok)
            continue;
        (ReadableTemplate(it->path()) ? names : skipped).push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::sort(skipped.begin(), skipped.end());
    if (unreadable)
        *unreadable = std::move(skipped);
    return names;
}

std::string UnreadableTemplatesText(Host& host, const std::vector<std::string>& unreadable)
{
    if (unreadable.empty())
        return {};
    std::string list;
    for (const std::string& name : unreadable)
        list += (list.empty() ? "" : ", ") + name;
    return FormattedMessage(host, "SPlantillasIlegibles",
                            "No se muestran las plantillas que no se pueden leer (les falta una tabla o está "
                            "dañada): %s",
                            list.c_str());
}

std::string TemplateFolder(const std::string& startFolder, std::string_view name)
{
    if (CheckTemplateName(name) != TemplateNameCheck::Ok)
        return {};
    const std::string found = FindPathNoCase((fs::path(TemplatesFolder(startFolder)) / std::string(name)).string());
    std::error_code ec;
    return !found.empty() && fs::is_directory(found, ec) ? found : std::string();
}

TemplateNameCheck CheckTemplateName(std::string_view name)
{
    if (name.empty())
        return TemplateNameCheck::Empty;
    if (name.size() > kMaxTemplateName)
        return TemplateNameCheck::TooLong;
    if (name == "." || name == ".." || name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        return TemplateNameCheck::NotPlain;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return TemplateNameCheck::Control;
    // Blanks at either end would not survive the settings files.
    if (name.front() == ' ' || name.back() == ' ')
        return TemplateNameCheck::NotPlain;
    // A hidden folder is never listed (and the creation's own folders are
    // hidden ones).
    if (name.front() == '.')
        return TemplateNameCheck::Hidden;
    return TemplateNameCheck::Ok;
}

std::string TemplateNameMessage(Host& host, TemplateNameCheck check)
{
    switch (check) {
    case TemplateNameCheck::Ok: return {};
    case TemplateNameCheck::Empty: return MessageText(host, "SPlantillaSinNombre", "Escriba el nombre de la plantilla.");
    case TemplateNameCheck::TooLong:
        return FormattedMessage(host, "SPlantillaNombreLargo",
                                "El nombre de una plantilla tiene como máximo %d caracteres.",
                                static_cast<int>(kMaxTemplateName));
    case TemplateNameCheck::NotPlain:
        return MessageText(host, "SPlantillaNombreMal",
                           "El nombre de una plantilla no puede llevar los caracteres / \\ : ni ser . o ..");
    case TemplateNameCheck::Hidden:
        return MessageText(host, "SPlantillaNombreOculto", "El nombre de una plantilla no puede empezar por un punto.");
    case TemplateNameCheck::Control:
        return MessageText(host, "SPlantillaNombreControl",
                           "El nombre de una plantilla no puede llevar caracteres de control (como el de borrar).");
    }
    return {};
}

std::string ChooseTemplate(const std::vector<std::string>& names, std::string_view current)
{
    if (std::find(names.begin(), names.end(), current) != names.end())
        return std::string(current);
    return names.empty() ? std::string() : names.front();
}

std::string LeftTemplateStagingText(Host& host, const std::vector<std::string>& left)
{
    std::string text;
    for (const std::string& folder : left)
        text += (text.empty() ? "" : "\n")
                + FormattedMessage(host, "SPlantillaCarpetaQueda",
                                   "La carpeta %s, en la que el programa preparaba una plantilla, tiene archivos que "
                                   "no escribió él y se deja como está. Bórrela cuando ya no los necesite.",
                                   Utf8ToCp1252(folder));
    return text;
}

dbf::Result CreateTemplate(dbf::Engine& engine, Host& host, const std::string& startFolder,
                           const std::string& name, std::vector<std::string>* left)
{
    if (const TemplateNameCheck check = CheckTemplateName(name); check != TemplateNameCheck::Ok)
        return dbf::Result::Fail(TemplateNameMessage(host, check));
    const std::string base = TemplatesFolder(startFolder);
    std::error_code ec;
    if (!fs::is_directory(base, ec) && !fs::create_directories(base, ec))
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaNoCreada",
                                                  "No se ha podido crear la carpeta de la plantilla %s: %s",
                                                  (fs::path(base) / name).string().c_str(), ec.message().c_str()));
    if (!TemplateFolder(startFolder, name).empty())
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaExiste", "La plantilla %s ya existe.", name.c_str()));
    const fs::path target = fs::path(base) / name;
    if (fs::exists(target, ec))
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaExiste", "La plantilla %s ya existe.", name.c_str()));
    // Built aside, in a staging folder, and renamed into place when whole: a
    // creation that fails or never ends leaves no template that cannot be
    // opened, and the next one clears what it left.
    FolderLock parent;
    parent.Lock(base, true);
    ClearLeftStaging(base, left);
    const StagingFolder staging(base, kTemplateStaging);
    parent.Unlock();
    if (staging.path().empty())
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaNoCreada",
                                                  "No se ha podido crear la carpeta de la plantilla %s: %s",
                                                  target.string().c_str(), std::strerror(staging.error())));
    const fs::path folder = staging.path();
    // The tables first, then their index files.
    std::vector<fs::path> sources;
    for (const char* ext : {".DBF", ".MDX"}) {
        std::vector<fs::path> found;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_regular_file(kind) && UpperExtension(it->path()) == ext)
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        sources.insert(sources.end(), found.begin(), found.end());
    }
    dbf::Result r;
    bool anyTable = false;
    for (const fs::path& source : sources) {
        anyTable = anyTable || UpperExtension(source) == ".DBF";
        const fs::path copy = folder / source.filename();
        if (!FindPathNoCase(copy.string()).empty())
            continue;
        if (const int error = FileStep("copy " + copy.string()); error != 0)
            r = dbf::Result::Fail(std::strerror(error));
        else
            r = dbf::CopyFileBytes(copy.string(), source.string());
        if (!r)
            break;
    }
    if (r && !anyTable) {
        if (const int error = FileStep("create the tables in " + folder.string()); error != 0)
            r = dbf::Result::Fail(std::strerror(error));
        else
            r = CreateTemplateTables(engine, folder.string());
    }
    if (!r) {
        ClearTemplateStaging(folder, left);
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaNoCopiada",
                                                  "No se han podido copiar las tablas de la plantilla %s: %s",
                                                  name.c_str(), r.message().c_str()));
    }
    // Into place only when no folder of that name appeared meanwhile.
    if (const int error = StepRenameNoReplace(folder.string(), target.string()); error != 0) {
        ClearTemplateStaging(folder, left);
        if (error == EEXIST)
            return dbf::Result::Fail(
                FormattedMessage(host, "SPlantillaExiste", "La plantilla %s ya existe.", name.c_str()));
        return dbf::Result::Fail(FormattedMessage(host, "SPlantillaNoCreada",
                                                  "No se ha podido crear la carpeta de la plantilla %s: %s",
                                                  target.string().c_str(), std::strerror(error)));
    }
    // In place, the template has the bits of the templates folder (without
    // its sticky bit), which the staging folder may not have had while it
    // was filled.
    if (staging.mode() != staging.placedMode())
        (void)::chmod(target.c_str(), staging.placedMode());
    return {};
}

// ---- Opening a template ------------------------------------------------------------

void CloseTemplate(DataMod& dm)
{
    for (dbf::Cursor* c : TemplateCursors(dm))
        c->Close();
}

dbf::Result OpenTemplate(DataMod& dm, const std::string& name)
{
    CloseTemplate(dm);
    const std::string folder = TemplateFolder(dm.StartFolder, name);
    if (folder.empty())
        return dbf::Result::Fail("the template " + name + " does not exist");
    dm.SetDatabaseFolder(dm.DatabasePlanti, folder);
    // The tags the program works with; other programs' index files are
    // never read.
    dbf::Engine& e = dm.Engine();
    e.DeclareIndexes(dm.DatabasePlanti.name, kNomAsgPlTable, NomAsgPlDefinition().indexes);
    e.DeclareIndexes(dm.DatabasePlanti.name, kNivCurPlTable, NivCurPlDefinition().indexes);
    e.DeclareIndexes(dm.DatabasePlanti.name, kAsigCurPlTable, AsigCurPlDefinition().indexes);
    for (dbf::Cursor* c : TemplateCursors(dm)) {
        if (dbf::Result r = c->Open(); !r) {
            CloseTemplate(dm);
            return r;
        }
    }
    return {};
}

// ---- Editing --------------------------------------------------------------------------

dbf::Result RenumberTemplateRows(DataMod& dm, dbf::Cursor& t)
{
    if (!t.Active())
        return {};
    if (!t.FlushBuffers())
        return t.LastResult();
    ScopedFlag loading(dm.LoadingTables);
    ControlsOff off(t);
    const dbf::Bookmark mark = t.GetBookmark();
    dbf::Result result;
    int32_t n = 1;
    for (uint32_t rec : RowSnapshot(t)) {
        if (!t.GotoRecNo(rec))
            continue;
        RowWriter w(t);
        w.Edit();
        w.Number("N", n++);
        w.Post();
        if (result)
            result = w.Result("a template row could not be numbered");
    }
    if (dbf::Result r = t.SetIndex("N"); !r && result)
        result = r;
    if (!mark.empty() && t.BookmarkValid(mark))
        t.GotoBookmark(mark);
    else
        t.First();
    return result;
}

dbf::Result ShowCourseSubjects(DataMod& dm, const std::string& course)
{
    dbf::Cursor& t = dm.TablaAsigCurPl;
    if (!t.Active())
        return {};
    if (!t.FlushBuffers())
        return t.LastResult();
    t.SetFiltered(false);
    if (dbf::Result r = t.SetFilter(dbf::Predicate::Equals("NIVCUR", course)); !r)
        return r;
    t.SetFiltered(true);
    t.First();
    return RenumberTemplateRows(dm, t);
}

std::string TemplateSortKey(const dbf::Cursor& t, std::string_view field)
{
    return fs::path(t.TableName()).stem().string() + std::string(field);
}

bool SameSortKey(std::string_view a, std::string_view b)
{
    return !a.empty() && dbf::UpperCp1252(a) == dbf::UpperCp1252(b);
}

} // namespace zw
