#include "dataentry/depart_exchange.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dataentry/depart_lines.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_mdx.h"
#include "platform/files.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

using dbf::CharField;
using dbf::FloatField;
using dbf::ShortIntField;

constexpr int kCuadWidth = 200;

std::string Stem(DepartExchangeTable t)
{
    switch (t) {
    case DepartExchangeTable::Depart: return "Depart";
    case DepartExchangeTable::Profe: return "Profe";
    case DepartExchangeTable::AsigDepart: return "asigdepart";
    case DepartExchangeTable::AsigDeProf: return "AsigDeProf";
    }
    return "Depart";
}

dbf::Result Failed(Host& h, const char* key, const char* text, const std::string& subject, const std::string& why)
{
    std::string message = FormattedMessage(h, key, text, subject);
    if (!why.empty())
        message += "\n" + why;
    return dbf::Result::Fail(message);
}

// The export builds the new set in a hidden folder of this stem beside the
// exchange folder and swaps the two folders in one step.
constexpr std::string_view kDepartStaging = ".zw-departamento-";

// A folder of its own beside the exchange folder, removed with everything in
// it.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& parent)
    {
        std::string pattern = (fs::path(parent) / (std::string(kDepartStaging) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~StagingFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool IsStaging(const fs::path& p) { return p.filename().string().starts_with(kDepartStaging); }

// The staging folders that exports which never ended left beside the
// exchange folder (and, from older versions, inside it). A sub-folder that
// one holds and the exchange folder lacks was the exchange folder's own
// (the export was stopped while moving it back): it goes back first.
void RemoveStaleStaging(const std::string& folder)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const fs::path& where : {fs::path(folder).parent_path(), fs::path(folder)})
        for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (IsStaging(it->path()) && it->is_directory(kind) && !it->is_symlink(kind))
                stale.push_back(it->path());
        }
    for (const fs::path& p : stale) {
        if (p.parent_path() != fs::path(folder))
            for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code kind;
                const fs::path back = fs::path(folder) / it->path().filename();
                if (it->is_directory(kind) && !it->is_symlink(kind) && !IsStaging(it->path()) && !fs::exists(back, kind))
                    fs::rename(it->path(), back, kind);
            }
        fs::remove_all(p, ec);
    }
}

struct LineRow {
    std::string asig, nivel, curso, nhoras;
    int32_t ngrupos = 0;
};
struct TeacherRow {
    std::string nombre, abrev;
};

dbf::Result RowFailure(dbf::Cursor& c, const RowWriter& w, const std::string& table)
{
    if (!w.ok())
        return w.Result(table + ": a row could not be written whole");
    return c.LastResult().ok() ? dbf::Result::Fail(table + ": a row could not be written") : c.LastResult();
}

bool SetFloat(dbf::Cursor& c, const char* field, double value)
{
    const dbf::Field f = c.FieldByName(field);
    return f && f.SetAsFloat(value);
}

// Files of `folder` whose names equal `name` but for case, other than `keep`.
void RemoveCaseVariants(const std::string& folder, const std::string& name, const std::string& keep)
{
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string found = it->path().filename().string();
        if (found != keep && dbf::SameName(found, name) && it->is_regular_file(ec))
            doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed)
        fs::remove(p, ec);
}

bool HasFields(dbf::Cursor& c, std::initializer_list<const char*> fields, std::string* missing)
{
    for (const char* f : fields)
        if (!c.FieldByName(f)) {
            *missing = f;
            return false;
        }
    return true;
}

// True when `name` is one of the files of the four tables (any case).
bool IsExchangeFile(const std::string& name)
{
    for (DepartExchangeTable t : kDepartExchangeTables)
        for (const char* ext : {".dbf", ".mdx"})
            if (dbf::SameName(name, Stem(t) + ext))
                return true;
    return false;
}

// The files of the four tables one by one over the old ones: where the
// folders cannot be swapped (a file system without it, an exchange folder
// that is a link).
dbf::Result PublishFileByFile(Host& h, const std::string& stage, const std::string& folder)
{
    std::error_code ec;
    for (DepartExchangeTable t : kDepartExchangeTables) {
        const bool indexed = !DepartExchangeDefinition(t).indexes.empty();
        for (const std::string ext : {".dbf", ".mdx"}) {
            const std::string name = Stem(t) + ext;
            const fs::path target = fs::path(folder) / name;
            if (ext == ".mdx" && !indexed) {
                RemoveCaseVariants(folder, name, "");
                continue;
            }
            fs::rename(fs::path(stage) / name, target, ec);
            if (ec)
                return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.",
                              Utf8ToCp1252(target.string()), ec.message());
            RemoveCaseVariants(folder, name, name);
        }
    }
    return {};
}

// Puts the set built in `stage` in place of the exchange folder's: every
// other file of the folder is linked (or copied) into the stage, the two
// folders are swapped in one step, and the folder's sub-folders move over.
// `stage` then holds the old set.
dbf::Result PublishStaged(Host& h, const std::string& stage, const std::string& folder)
{
    std::error_code ec;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return PublishFileByFile(h, stage, folder);
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        std::error_code kind;
        if (IsStaging(p) || IsExchangeFile(name))
            continue;
        const fs::path copy = fs::path(stage) / name;
        std::error_code step;
        if (it->is_symlink(kind)) {
            fs::copy_symlink(p, copy, step);
        } else if (it->is_directory(kind)) {
            folders.push_back(p.filename());
            continue;
        } else {
            fs::create_hard_link(p, copy, step);
            if (step) {
                step.clear();
                fs::copy_file(p, copy, step);
            }
        }
        if (step)
            return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.", Utf8ToCp1252(copy.string()),
                          step.message());
    }
    if (ec)
        return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.", Utf8ToCp1252(folder), ec.message());
    ::chmod(stage.c_str(), st.st_mode & 07777);
    if (::renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Failed(h, "SErrEscribirDepart", "No se ha podido escribir %s.", Utf8ToCp1252(folder),
                          std::strerror(errno));
        return PublishFileByFile(h, stage, folder);
    }
    // The sub-folders were the folder's own: they move to the new one.
    for (const fs::path& name : folders)
        fs::rename(fs::path(stage) / name, fs::path(folder) / name, ec);
    return {};
}

} // namespace

// ---- The tables -------------------------------------------------------------------------

std::string DepartExchangeFile(DepartExchangeTable t) { return Stem(t) + ".dbf"; }

dbf::TableDef DepartExchangeDefinition(DepartExchangeTable t)
{
    dbf::TableDef def;
    auto add = [&](dbf::FieldDef f) { def.fields.push_back(std::move(f)); };
    auto tag = [&](const char* field) { def.indexes.push_back({field, field, false}); };
    switch (t) {
    case DepartExchangeTable::Depart:
        add(CharField("DEPART", 40));
        add(ShortIntField("NDIAS"));
        add(ShortIntField("NHORAS"));
        add(ShortIntField("USARMH"));
        for (int i = 1; i <= MaxPeriods; ++i)
            add(CharField("HORA" + std::to_string(i), 20));
        break;
    case DepartExchangeTable::Profe:
        add(CharField("NOMBRE", 40));
        add(CharField("ABREV", 10));
        add(FloatField("THORAS"));
        add(CharField("DEPART", 40));
        add(CharField("CUAD1", kCuadWidth));
        add(CharField("CUAD2", kCuadWidth));
        tag("NOMBRE");
        tag("ABREV");
        break;
    case DepartExchangeTable::AsigDepart:
        add(CharField("ASIG", 10));
        add(CharField("ASIGTEXT", 100));
        add(CharField("NIVEL", 5));
        add(CharField("CURSO", 3));
        add(ShortIntField("NGRUPOS"));
        add(FloatField("NHORAS"));
        add(ShortIntField("NGRUPOSUSADOS"));
        add(FloatField("THORAS"));
        tag("ASIGTEXT");
        break;
    case DepartExchangeTable::AsigDeProf:
        add(CharField("PROF", 10));
        add(CharField("ASIG", 10));
        add(CharField("ASIGTEXT", 100));
        add(CharField("NIVEL", 5));
        add(CharField("CURSO", 3));
        add(ShortIntField("NGRUPOSPROF"));
        add(FloatField("THORASPROF"));
        add(ShortIntField("NGRUPOSSIN"));
        tag("PROF");
        tag("ASIGTEXT");
        break;
    }
    return def;
}

std::string DepartExchangeFolder(const DataMod& dm) { return dm.DatabaseDepart.folder; }

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (a.empty() || b.empty())
        return false;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

std::string LineDisplayText(Model& m, std::string_view asig, std::string_view level, std::string_view course)
{
    std::string name(asig);
    if (const SubjectName* s = SubjectNameAt(m, FindSubjectName(m, asig, -1)))
        name = std::string(TextOf(s->NOMBRE));
    std::string text = name + " (" + std::string(level) + " - " + std::string(course) + " )";
    if (text.size() > 100)
        text.resize(100);
    return text;
}

dbf::Result WriteDepartExchangeTables(Model& m, DataMod& dm, const std::string& department)
{
    Host& h = *m.host;
    dbf::Engine& e = dm.Engine();
    const std::string folder = DepartExchangeFolder(dm);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return Failed(h, "SErrCarpetaDepart", "No se puede crear la carpeta %s.", Utf8ToCp1252(folder), ec.message());

    // What goes out: the department's active lines and its teachers.
    if (dm.TablaAsigDepart.Active() && !dm.TablaAsigDepart.FlushBuffers())
        return dm.TablaAsigDepart.LastResult();
    std::vector<LineRow> lines;
    {
        dbf::Cursor c(e, dm.TablaAsigDepart.DatabaseName(), dm.TablaAsigDepart.TableName(), "N");
        if (dbf::Result r = c.Open(); !r)
            return r;
        if (dbf::Result r = FilterToDepartment(c, department); !r)
            return r;
        for (uint32_t rec : RowSnapshot(c)) {
            if (!c.GotoRecNo(rec))
                continue;
            const dbf::Field marca = c.FieldByName("MARCA");
            if (!marca || !marca.AsBoolean())
                continue;
            lines.push_back({FieldText(c, "ASIG"), FieldText(c, "NIVEL"), FieldText(c, "CURSO"),
                             FieldText(c, "NHORAS"), FieldInteger(c, "NGRUPOS")});
        }
    }
    std::vector<TeacherRow> teachers;
    {
        dbf::Cursor c(e, dm.TablaProf.DatabaseName(), dm.TablaProf.TableName(), "ABREV");
        if (dbf::Result r = c.Open(); !r)
            return r;
        if (dbf::Result r = FilterToDepartment(c, department); !r)
            return r;
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                teachers.push_back({FieldText(c, "NOMBRE"), FieldText(c, "ABREV")});
    }

    // The four tables, built aside.
    RemoveStaleStaging(folder);
    StagingFolder stage(fs::path(folder).parent_path().string());
    if (stage.path().empty())
        return Failed(h, "SErrCarpetaDepart", "No se puede crear la carpeta %s.", Utf8ToCp1252(folder),
                      std::strerror(errno));
    for (DepartExchangeTable t : kDepartExchangeTables)
        if (dbf::Result r = e.CreateTable(stage.path(), DepartExchangeFile(t), DepartExchangeDefinition(t)); !r)
            return r;
    auto open = [&](DepartExchangeTable t, dbf::Cursor& c) {
        c.SetDatabaseName(stage.path());
        c.SetTableName(DepartExchangeFile(t));
        return c.Open();
    };
    {
        dbf::Cursor c(e);
        if (dbf::Result r = open(DepartExchangeTable::Depart, c); !r)
            return r;
        RowWriter w(c);
        w.Append();
        w.Text("DEPART", department);
        w.Number("NDIAS", m.Days);
        w.Number("NHORAS", m.Periods);
        w.Number("USARMH", m.MediasHoras ? 1 : 0);
        for (int i = 1; i <= MaxPeriods; ++i)
            w.Text("HORA" + std::to_string(i), TextOf(m.PeriodTexts[0][2 * (i - 1)].secondLabel));
        if (!w.Post() || !w.ok())
            return RowFailure(c, w, "Depart");
    }
    {
        dbf::Cursor c(e);
        if (dbf::Result r = open(DepartExchangeTable::AsigDepart, c); !r)
            return r;
        for (const LineRow& l : lines) {
            RowWriter w(c);
            w.Append();
            w.Text("ASIG", l.asig);
            w.Text("NIVEL", l.nivel);
            w.Text("CURSO", l.curso);
            w.Text("ASIGTEXT", LineDisplayText(m, FieldText(c, "ASIG"), FieldText(c, "NIVEL"), FieldText(c, "CURSO")));
            w.Number("NGRUPOS", l.ngrupos);
            const double hours = ParseDuration(l.nhoras) * 0.5;
            const bool numbers = SetFloat(c, "NHORAS", hours) &&
                                 SetFloat(c, "THORAS", FieldInteger(c, "NGRUPOS") * hours);
            w.Number("NGRUPOSUSADOS", 0);
            if (!numbers || !w.Post() || !w.ok())
                return RowFailure(c, w, "asigdepart");
        }
    }
    {
        dbf::Cursor profe(e), pairs(e);
        if (dbf::Result r = open(DepartExchangeTable::Profe, profe); !r)
            return r;
        if (dbf::Result r = open(DepartExchangeTable::AsigDeProf, pairs); !r)
            return r;
        for (const TeacherRow& t : teachers) {
            RowWriter w(profe);
            w.Append();
            w.Text("NOMBRE", t.nombre);
            w.Text("ABREV", t.abrev);
            w.Text("DEPART", department);
            w.Text("CUAD1", std::string(kCuadWidth, '.'));
            if (!SetFloat(profe, "THORAS", 0) || !w.Post() || !w.ok())
                return RowFailure(profe, w, "Profe");
            for (const LineRow& l : lines) {
                RowWriter p(pairs);
                p.Append();
                p.Text("PROF", t.abrev);
                p.Text("ASIG", l.asig);
                p.Text("NIVEL", l.nivel);
                p.Text("CURSO", l.curso);
                p.Text("ASIGTEXT",
                       LineDisplayText(m, FieldText(pairs, "ASIG"), FieldText(pairs, "NIVEL"), FieldText(pairs, "CURSO")));
                p.Number("NGRUPOSPROF", 0);
                p.Number("NGRUPOSSIN", 0);
                if (!SetFloat(pairs, "THORASPROF", 0) || !p.Post() || !p.ok())
                    return RowFailure(pairs, p, "AsigDeProf");
            }
        }
    }
    // Production indexes, for the program on the other side.
    for (DepartExchangeTable t : kDepartExchangeTables) {
        const dbf::TableDef def = DepartExchangeDefinition(t);
        if (def.indexes.empty())
            continue;
        const std::string table = (fs::path(stage.path()) / DepartExchangeFile(t)).string();
        const std::string index = (fs::path(stage.path()) / (Stem(t) + ".mdx")).string();
        if (dbf::Result r = dbf::WriteProductionIndex(table, index, def.indexes); !r)
            return r;
    }

    // In place: the rest of the exchange folder joins the new set, and the
    // two folders are swapped in one step, so that whoever looks finds the
    // old set or the new one, never a mix.
    if (dbf::Result r = PublishStaged(h, stage.path(), folder); !r)
        return r;
    return {};
}

// ---- Copies ----------------------------------------------------------------------------------

std::string FileInFolderNoCase(const std::string& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = fs::path(folder) / std::string(name);
    if (fs::exists(exact, ec))
        return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (dbf::SameName(it->path().filename().string(), name))
            return it->path().string();
    return {};
}

FolderCopy CopyFolderFiles(const std::string& from, const std::string& to, bool tablesOnly, bool lowerCase)
{
    FolderCopy out;
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(from, ec);
    if (ec) {
        out.failures.push_back(Utf8ToCp1252(from) + ": " + ec.message());
        return out;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(e))
            continue;
        const std::string ext = LowerAscii(it->path().extension().string());
        if (tablesOnly && ext != ".dbf" && ext != ".mdx")
            continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& source : files) {
        const std::string lower = LowerAscii(source.filename().string());
        std::string target = (fs::path(to) / lower).string();
        if (!lowerCase)
            if (std::string existing = FileInFolderNoCase(to, lower); !existing.empty())
                target = existing;
        if (dbf::Result r = dbf::CopyFileBytes(target, source.string()); !r) {
            const std::string why = !r.detail().empty() ? r.detail() : r.message();
            out.failures.push_back(Utf8ToCp1252(source.filename().string()) + ": " + why);
            continue;
        }
        if (lowerCase)
            RemoveCaseVariants(to, lower, lower);
        ++out.copied;
    }
    return out;
}

// ---- The import --------------------------------------------------------------------------------

namespace {

struct Assignment {
    std::string prof, asig, nivel, curso;
    int32_t groups = 0;
};
struct Grid {
    std::string abrev, depart, cuad1, cuad2;
};

dbf::Result OpenExchange(Host& h, DataMod& dm, DepartExchangeTable t, dbf::Cursor& c)
{
    const std::string folder = DepartExchangeFolder(dm);
    const std::string file = DepartExchangeFile(t);
    if (FileInFolderNoCase(folder, file).empty())
        return Failed(h, "SErrFaltaTablaDepart", "Falta la tabla %s en la carpeta de intercambio.", file, "");
    c.SetDatabaseName(folder);
    c.SetTableName(file);
    if (dbf::Result r = c.Open(); !r)
        return Failed(h, "SErrLeerTablaDepart", "No se puede leer la tabla %s.", file, r.message());
    return {};
}

} // namespace

dbf::Result ReadDepartExchangeTables(Model& m, DataMod& dm, const std::string& department,
                                     std::span<int32_t> numbers, DepartImport* out)
{
    Host& h = *m.host;
    dbf::Engine& e = dm.Engine();
    DepartImport result;
    std::string missing;

    // Both tables whole first.
    std::vector<Assignment> assignments;
    {
        dbf::Cursor c(e);
        if (dbf::Result r = OpenExchange(h, dm, DepartExchangeTable::AsigDeProf, c); !r)
            return r;
        if (!HasFields(c, {"PROF", "ASIG", "NIVEL", "CURSO", "NGRUPOSPROF"}, &missing))
            return Failed(h, "SErrCampoDepart", "A la tabla %s le falta un campo:", "AsigDeProf", missing);
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                assignments.push_back({FieldText(c, "PROF"), FieldText(c, "ASIG"), FieldText(c, "NIVEL"),
                                       FieldText(c, "CURSO"), FieldInteger(c, "NGRUPOSPROF")});
    }
    std::vector<Grid> grids;
    {
        dbf::Cursor c(e);
        if (dbf::Result r = OpenExchange(h, dm, DepartExchangeTable::Profe, c); !r)
            return r;
        if (!HasFields(c, {"ABREV", "DEPART", "CUAD1"}, &missing))
            return Failed(h, "SErrCampoDepart", "A la tabla %s le falta un campo:", "Profe", missing);
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                grids.push_back({FieldText(c, "ABREV"), FieldText(c, "DEPART"), FieldText(c, "CUAD1"),
                                 FieldText(c, "CUAD2")});
    }

    // The teachers' shares of the department's active lines.
    if (dm.TablaAsigDepart.Active() && !dm.TablaAsigDepart.FlushBuffers())
        return dm.TablaAsigDepart.LastResult();
    {
        dbf::Cursor lines(e, dm.TablaAsigDepart.DatabaseName(), dm.TablaAsigDepart.TableName(), "N");
        if (dbf::Result r = lines.Open(); !r)
            return r;
        if (dbf::Result r = FilterToDepartment(lines, department); !r)
            return r;
        const std::vector<uint32_t> rows = RowSnapshot(lines);
        for (const Assignment& a : assignments) {
            if (a.prof.empty() || a.groups <= 0)
                continue;
            for (uint32_t rec : rows) {
                if (!lines.GotoRecNo(rec))
                    continue;
                const dbf::Field marca = lines.FieldByName("MARCA");
                if (!marca || !marca.AsBoolean() || FieldText(lines, "DEPART") != department ||
                    FieldText(lines, "ASIG") != a.asig || FieldText(lines, "NIVEL") != a.nivel ||
                    FieldText(lines, "CURSO") != a.curso)
                    continue;
                ++result.matches;
                int slot = -1;
                bool empty = false;
                for (int i = 1; i <= 10 && slot < 0; ++i)
                    if (FieldText(lines, "PR" + std::to_string(i)) == a.prof)
                        slot = i;
                for (int i = 1; i <= 10 && slot < 0; ++i)
                    if (FieldText(lines, "PR" + std::to_string(i)).empty()) {
                        slot = i;
                        empty = true;
                    }
                if (slot < 0)
                    continue; // every slot holds another teacher: the next line
                RowWriter w(lines);
                w.Edit();
                if (empty)
                    w.Text("PR" + std::to_string(slot), a.prof);
                w.Text("NGR" + std::to_string(slot), std::to_string(std::min(a.groups, 99)));
                if (!w.Post() || !w.ok()) {
                    lines.Cancel();
                    return w.Result("the department line could not be stored");
                }
                ReadAsigDepartRecord(m, lines, FieldInteger(lines, "ID"), numbers);
                m.DataModified = 1;
                dm.EditsPendingCheck = 1;
                dm.EditsPendingRebuild = 1;
                ++result.assignments;
                break;
            }
        }
    }

    // The teachers' grids, in prof.dbf and in the model.
    {
        ScopedFlag loading(dm.BulkLoad);
        dbf::Cursor prof(e, dm.TablaProf.DatabaseName(), dm.TablaProf.TableName(), "ABREV");
        if (dbf::Result r = prof.Open(); !r)
            return r;
        const int32_t cells = std::clamp(m.Days * m.Periods * 2, 0, GridCells);
        for (const Grid& g : grids) {
            if (g.depart != department || g.abrev.empty() || !prof.FindKey(g.abrev))
                continue;
            ++result.matches;
            RowWriter w(prof);
            w.Edit();
            w.Text("CUAD1", g.cuad1);
            w.Text("CUAD2", g.cuad2);
            if (!w.Post() || !w.ok()) {
                prof.Cancel();
                return w.Result("the teacher's grid could not be stored");
            }
            ++result.grids;
            const int32_t t = FindResourceByName(m, m.Teachers, FieldText(prof, "ABREV"), -1);
            Resource* r = IsRealIndex(t) ? m.Teachers.At(t) : nullptr;
            if (!r)
                continue;
            std::fill(r->grid.begin(), r->grid.begin() + cells, '.');
            for (int32_t i = 0; i < std::min(cells, kCuadWidth) && i < static_cast<int32_t>(g.cuad1.size()); ++i)
                r->grid[static_cast<size_t>(i)] = g.cuad1[static_cast<size_t>(i)];
            for (int32_t i = kCuadWidth; i < cells && i - kCuadWidth < static_cast<int32_t>(g.cuad2.size()); ++i)
                r->grid[static_cast<size_t>(i)] = g.cuad2[static_cast<size_t>(i - kCuadWidth)];
            m.DataModified = 1;
            dm.EditsPendingCheck = 1;
            dm.EditsPendingRebuild = 1;
        }
    }
    if (out)
        *out = result;
    return {};
}

} // namespace zw
