/*
 * Empties and re-creates the working tables, then prepares the Import folder. RebuildWorkTables
 * closes the cursors, walks the list of schema.cpp and sends each table and twin through
 * RecreateTable, which deletes the old files before the engine creates new ones. Import is seeded
 * from the fresh tables only after that, and its Asig table is checked last. Messages collect in
 * one list and are joined into a single failing result at the end.
 */
#include "tables/rebuild.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dbf/dbf_engine.h"
#include "platform/files.h"
#include "tables/data_module.h"
#include "tables/schema.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

bool Hidden(const fs::path& p)
{
    const std::string name = p.filename().string();
    return name.empty() || name.front() == '.';
}

// Deletes every file of `folder` named <base>.dbf, <base>.mdx or <base>.dbt
// in any case (a folder copied from a case-insensitive disk may hold more
// than one spelling).
dbf::Result DeleteTableFiles(const std::string& folder, std::string_view base)
{
    const std::string names[] = {std::string(base) + ".dbf", std::string(base) + ".mdx", std::string(base) + ".dbt"};
    // The matches are gathered first and deleted after the loop, because the standard leaves open
    // whether a directory iterator notices files removed while it runs. An unreadable folder thus
    // returns before anything is deleted.
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const std::string& n : names)
            if (dbf::SameName(name, n))
                doomed.push_back(it->path());
    }
    if (ec)
        return dbf::Result::Fail(dbf::ErrorCode::ReadFailed, folder, ec.message(),
                                 "cannot read the folder " + folder + ": " + ec.message());
    for (const fs::path& p : doomed) {
        std::error_code rec;
        // remove also returns false, without an error, when the file is already gone; that counts
        // as deleted.
        if (!fs::remove(p, rec) && rec)
            return dbf::Result::Fail(dbf::ErrorCode::WriteFailed, p.string(), rec.message(),
                                     "cannot delete " + p.string() + ": " + rec.message());
    }
    return {};
}

// Deletes the files of a working table and creates it empty from its layout.
dbf::Result RecreateTable(DataMod& dm, const WorkTable& t)
{
    dbf::Engine& engine = dm.Engine();
    const std::string& database = dm.Database.name;
    const std::string path = engine.TablePath(database, t.createdAs);
    // Tested before any file is deleted, so a table that a cursor still holds keeps its files and
    // rows.
    if (engine.OpenCursorCount(path) > 0)
        return dbf::Result::Fail(dbf::ErrorCode::InUse, path, {},
                                 "the table " + path + " is in use and cannot be created again");
    if (dbf::Result r = DeleteTableFiles(engine.FolderOf(database), t.fileBase); !r)
        return r;
    return engine.CreateTable(database, t.createdAs, t.definition());
}

// Declares for a table made elsewhere the tags of `layout` whose fields it
// has.
void DeclareTagsItHas(dbf::Engine& engine, const std::string& database, const std::string& table,
                      const dbf::TableDef& layout)
{
    dbf::TableDef def;
    // A table whose definition cannot be read gets no tags, and no failure is reported.
    if (!engine.ReadDefinition(database, table, &def))
        return;
    auto has = [&](const std::string& field) {
        for (const dbf::FieldDef& f : def.fields)
            if (dbf::SameName(f.name, field))
                return true;
        return false;
    };
    std::vector<dbf::IndexDef> tags;
    for (const dbf::IndexDef& ix : layout.indexes) {
        // A tag without an expression is keyed on the field of its own name.
        const std::string expr = ix.expression.empty() ? ix.name : ix.expression;
        bool all = true;
        std::string part;
        // The added "+" closes the last part, so the loop needs no extra step after it.
        // "TURNO+NIVEL+CURSO+GRUPO" gives four names, and the tag TNCG is kept only when the table
        // has all four fields.
        for (char c : expr + "+") {
            if (c == '+') {
                all = all && has(part);
                part.clear();
            } else {
                part += c;
            }
        }
        if (all)
            tags.push_back(ix);
    }
    engine.DeclareIndexes(database, table, tags);
}

// Copies the model tables the Import folder lacks into it.
void SeedImportFolder(DataMod& dm, const std::string& importFolder, std::vector<std::string>& failures)
{
    const std::string start = dm.Engine().FolderOf(dm.Database.name);
    for (const char* ext : {".dbf", ".mdx"}) {
        std::vector<fs::path> sources;
        std::error_code ec;
        for (fs::directory_iterator it(start, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (Hidden(it->path()) || !it->is_regular_file(fec))
                continue;
            // The listing is finished before the first copy is made, so the copies cannot disturb
            // the iteration.
            sources.push_back(it->path());
        }
        if (ec) {
            failures.push_back("cannot read the folder " + start + ": " + ec.message());
            return;
        }
        for (const fs::path& source : sources) {
            const std::string name = source.filename().string();
            for (std::string_view base : kImportSeedTables) {
                if (!dbf::SameName(name, std::string(base) + ext))
                    continue;
                // A file Import already has, in any spelling, is never
                // overwritten.
                if (!FindPathNoCase((fs::path(importFolder) / name).string()).empty())
                    continue;
                const std::string destination = (fs::path(importFolder) / name).string();
                if (dbf::Result r = CopyFileBytes(destination, source.string()); !r) {
                    failures.push_back(r.message());
                    continue;
                }
                // Tags are declared once per table, in the .dbf pass; the .mdx pass only copies
                // bytes. The copy has no tags of its own in the engine until they are declared
                // under the Import folder.
                if (std::string_view(ext) == ".dbf")
                    if (const WorkTable* t = FindWorkTable(base))
                        DeclareTagsItHas(dm.Engine(), importFolder, name, t->definition());
            }
        }
    }
}

// Import/Asig in the import layout: a table without the layout's mark field
// is replaced by an empty one; one with it keeps its rows.
dbf::Result BringImportAsigToLayout(DataMod& dm, const std::string& importFolder)
{
    dbf::Engine& engine = dm.Engine();
    const std::string table(kImportAsigTable);
    const dbf::TableDef layout = ImportAsigDefinition();
    if (engine.TableExists(importFolder, table)) {
        dbf::TableDef def;
        // An unreadable table may still hold the user's rows, so the function stops here instead
        // of going on to CreateTable.
        if (dbf::Result r = engine.ReadDefinition(importFolder, table, &def); !r)
            return dbf::Result::Fail("the import table " + engine.TablePath(importFolder, table) +
                                     " cannot be read and was left as it is: " + r.message());
        for (const dbf::FieldDef& f : def.fields)
            if (dbf::SameName(f.name, kImportLayoutMark)) {
                DeclareTagsItHas(engine, importFolder, table, layout);
                return {};
            }
    }
    return engine.CreateTable(importFolder, table, layout);
}

} // namespace

dbf::Result CopyFileBytes(const std::string& destination, const std::string& source)
{
    // The spelling found on disk replaces the one asked for, so "asig.dbf" also finds "ASIG.DBF"
    // on a case-sensitive disk.
    std::string from = FindPathNoCase(source);
    if (from.empty())
        return dbf::Result::Fail("cannot copy " + source + ": the file does not exist");
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return dbf::Result::Fail("cannot copy " + source + ": it is not a file");
    const std::string to = ResolvePathForWriting(destination);
    if (to.empty())
        return dbf::Result::Fail("cannot copy to " + destination + ": its folder does not exist");
    return dbf::CopyFileBytes(to, from);
}

dbf::Result CreateAsigTable(DataMod& dm)
{
    // RecreateTable refuses a table with an open cursor, so the three cursors on asig must be
    // closed before it counts them.
    dm.TablaAsig.Close();
    dm.TablaAsigEstruct.Close();
    dm.TablaAsigEditSes.Close();
    // Never null while the list in schema.cpp keeps its "asig" row.
    const WorkTable* asig = FindWorkTable("asig");
    return RecreateTable(dm, *asig);
}

dbf::Result RebuildWorkTables(DataMod& dm)
{
    // Must come first: a cursor left open would make RecreateTable fail for its table.
    dm.CloseAllTables();
    std::vector<std::string> failures;

    for (const WorkTable& t : WorkTables()) {
        const dbf::Result r = dbf::SameName(t.fileBase, "asig") ? CreateAsigTable(dm) : RecreateTable(dm, t);
        if (!r)
            failures.push_back(r.message());
        // The twin name is dereferenced unchecked, so each name in the twin column of the working
        // tables needs its own row among the twin tables.
        if (!t.twin.empty()) {
            // The twin is made from the same layout, empty.
            if (dbf::Result tr = RecreateTable(dm, *FindWorkTable(t.twin)); !tr)
                failures.push_back(tr.message());
        }
    }

    const std::string start = dm.Engine().FolderOf(dm.Database.name);
    // An existing folder in another spelling, such as "IMPORT", is used as it is; the standard
    // spelling serves only to create a new one.
    std::string importFolder = FindPathNoCase((fs::path(start) / std::string(kImportFolderName)).string());
    if (importFolder.empty())
        importFolder = (fs::path(start) / std::string(kImportFolderName)).string();
    std::error_code ec;
    fs::create_directories(importFolder, ec);
    // The folder itself is tested, not the result of create_directories, which also returns false
    // when the folder was already there.
    if (!fs::is_directory(importFolder, ec)) {
        failures.push_back("cannot create the folder " + importFolder);
    } else {
        // This order matters. Seeding may copy the new, empty Asig, whose layout has no TIPOCON
        // field; the next step sees that the mark is missing and creates the table again in the
        // import layout. The other way round, the Asig created there would already be in place and
        // seeding would pass over it.
        SeedImportFolder(dm, importFolder, failures);
        if (dbf::Result r = BringImportAsigToLayout(dm, importFolder); !r)
            failures.push_back(r.message());
    }

    if (dbf::Result r = dm.EnsureWeightsTable(); !r)
        failures.push_back(r.message());

    if (failures.empty())
        return {};
    std::string message = "the working tables could not all be rebuilt:";
    for (const std::string& f : failures)
        message += "\n" + f;
    return dbf::Result::Fail(message);
}

} // namespace zw
