/*
 * Turns a database name and a table name into a file path and carries out the operations on whole
 * tables at that path. Names pass through the alias map and a lookup that ignores case; the path
 * then becomes a canonical key, used by both the map of open tables and the map of index tags, so
 * that two spellings of one file meet in one entry. Open tables are held only by weak pointers and
 * live as long as their users hold them, while the tags stay with the engine and are passed to
 * each load. Creating and deleting are refused while a cursor is counted on the file.
 */
#include "platform/dbf/dbf_engine.h"

#include <filesystem>

#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"

namespace zw::dbf {

namespace fs = std::filesystem;

namespace {

// The folder with each of its components found without regard to case,
// where the exact spelling does not exist.
std::string ResolveFolderNoCase(const std::string& folder)
{
    if (folder.empty())
        return folder;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return folder;
    fs::path in(folder);
    // Starts at the root (empty for a relative path) and looks each component up in the folder
    // resolved so far. With only data/WORK on disk, "Data/Work" comes out as "data/WORK".
    fs::path out = in.root_path();
    for (const fs::path& part : in.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        fs::path exact = out / name;
        // ".." is a step up, not an entry to search for, so it is taken as it stands.
        if (fs::exists(exact, ec) || name == "..") {
            out = exact;
            continue;
        }
        std::string found = detail::FindInFolderNoCase(out.empty() ? std::string() : out.string(), name);
        // A component that is not found keeps its given spelling and the walk goes on, so a
        // missing folder still yields a full path.
        out = found.empty() ? exact : fs::path(found);
    }
    return out.string();
}

// Finds the file beside `path` with the same stem and another extension, in any case; empty when
// there is none, which callers test before they remove anything.
std::string Sibling(const std::string& path, const std::string& ext)
{
    fs::path p(path);
    return detail::FindInFolderNoCase(p.parent_path().string(), p.stem().string() + ext);
}

} // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::SetAlias(std::string_view alias, std::string folder) { aliases_[UpperAscii(alias)] = std::move(folder); }

void Engine::RemoveAlias(std::string_view alias) { aliases_.erase(UpperAscii(alias)); }

std::string Engine::AliasFolder(std::string_view alias) const
{
    auto it = aliases_.find(UpperAscii(alias));
    return it == aliases_.end() ? std::string() : it->second;
}

std::string Engine::FolderOf(std::string_view database) const
{
    auto it = aliases_.find(UpperAscii(database));
    std::string folder = it != aliases_.end() ? it->second : std::string(database);
    // Done on a copy, before the folder is split into components; the alias keeps its own
    // spelling.
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return ResolveFolderNoCase(folder);
}

std::string Engine::TablePath(std::string_view database, std::string_view table) const
{
    std::string name(table);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (!fs::path(name).has_extension())
        name += ".dbf";
    std::string folder = FolderOf(database);
    const fs::path given(name);
    if (given.has_parent_path()) { // a table name with folders of its own
        // The table's own folders are appended to the database's: "sub\items" under /data gives
        // folder /data/sub and name items.dbf. An absolute table path replaces the database
        // folder, as the path operator / does.
        folder = ResolveFolderNoCase((folder.empty() ? given.parent_path() : fs::path(folder) / given.parent_path()).string());
        name = given.filename().string();
    }
    std::string found = detail::FindInFolderNoCase(folder, name);
    if (!found.empty())
        return found;
    // No file matches, so the name is kept as given under the resolved folder; CreateTable writes
    // its new file there.
    return folder.empty() ? name : (fs::path(folder) / name).string();
}

bool Engine::TableExists(std::string_view database, std::string_view table) const
{
    std::error_code ec;
    return fs::is_regular_file(TablePath(database, table), ec);
}

// One file must give one key, or it would get two in-memory tables. The weakly canonical form
// removes ".." steps and follows links, and also accepts a file that does not exist yet.
std::string Engine::Key(const std::string& path) const
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return p.string();
}

std::shared_ptr<detail::SharedTable> Engine::Loaded(const std::string& path) const
{
    auto it = open_.find(Key(path));
    return it == open_.end() ? nullptr : it->second.lock();
}

std::size_t Engine::OpenCursorCount(const std::string& path) const
{
    auto t = Loaded(path);
    return t ? t->CursorCount() : 0;
}

Result Engine::Acquire(const std::string& path, std::shared_ptr<detail::SharedTable>* out)
{
    const std::string key = Key(path);
    // The lookup may add an empty entry; that reads as "not loaded", just like an entry whose
    // table has expired.
    if (auto t = open_[key].lock()) {
        *out = std::move(t);
        return {};
    }
    std::shared_ptr<detail::SharedTable> t;
    if (Result r = detail::SharedTable::Load(path, tags_[key], &t); !r)
        return r;
    // Stored before `t` is moved out. Only the caller's pointer keeps the table alive; once the
    // last one goes, the next Acquire loads the file again.
    open_[key] = t;
    *out = std::move(t);
    return {};
}

Result Engine::CreateTable(std::string_view database, std::string_view table, const TableDef& def)
{
    const std::string path = TablePath(database, table);
    if (OpenCursorCount(path) > 0)
        return Result::Fail(ErrorCode::InUse, path, {}, "the table " + path + " is in use and cannot be created again");
    // The definition and the index expressions are checked in full before the first write, so a
    // rejected definition leaves the old files alone.
    std::vector<FieldDef> fields = def.fields;
    bool level7 = false;
    if (Result r = NormaliseDefinition(fields, &level7); !r)
        return Result::Fail(path + ": " + r.message());
    for (const IndexDef& ix : def.indexes) {
        if (ix.name.empty())
            return Result::Fail(path + ": an index has no name");
        std::string expr = ix.expression.empty() ? ix.name : ix.expression;
        std::string part;
        auto check = [&](const std::string& name) -> bool {
            for (const FieldDef& f : fields)
                if (SameName(f.name, name))
                    return f.type != FieldType::Memo;
            return false;
        };
        // The added '+' closes the last part: "A+B" is read as "A+B+", which checks A and then B.
        // Spaces are skipped, and a memo field is refused as a key.
        for (char c : expr + "+") {
            if (c == '+') {
                if (!check(part))
                    return Result::Fail(path + ": the index \"" + ix.name + "\" names \"" + part +
                                        "\", which is not an indexable field");
                part.clear();
            } else if (c != ' ') {
                part += c;
            }
        }
    }
    TableImage img = BuildImage(fields, level7);
    // A table without rows is its header followed directly by the dBase end-of-file byte 0x1A.
    if (Result r = detail::WriteFileReplacing(path, img.header + '\x1A'); !r)
        return r;
    std::error_code ec;
    // An index file left by the replaced table would describe rows that are gone.
    const std::string mdx = Sibling(path, ".mdx");
    if (!mdx.empty())
        fs::remove(mdx, ec);
    // An existing memo file is overwritten under the spelling it has on disk, so no second one
    // appears that differs only in case.
    const std::string oldMemo = Sibling(path, ".dbt");
    if (img.HasMemo()) {
        const std::string memo = oldMemo.empty() ? fs::path(path).replace_extension(".dbt").string() : oldMemo;
        if (Result r = detail::WriteFileReplacing(memo, EmptyMemoFile(MemoFormatFor(level7))); !r)
            return r;
    } else if (!oldMemo.empty()) {
        fs::remove(oldMemo, ec);
    }
    std::vector<IndexDef> tags = def.indexes;
    for (IndexDef& t : tags)
        if (t.expression.empty())
            t.expression = t.name;
    tags_[Key(path)] = std::move(tags);
    return {};
}

Result Engine::DeleteTable(std::string_view database, std::string_view table)
{
    const std::string path = TablePath(database, table);
    if (OpenCursorCount(path) > 0)
        return Result::Fail(ErrorCode::InUse, path, {}, "the table " + path + " is in use and cannot be deleted");
    std::error_code ec;
    // The side files go first and their removal errors are ignored; only a failure on the table
    // file itself is reported. A table that is already missing counts as deleted.
    for (const std::string& f : {Sibling(path, ".dbt"), Sibling(path, ".mdx")})
        if (!f.empty())
            fs::remove(f, ec);
    if (fs::exists(path, ec) && !fs::remove(path, ec))
        return Result::Fail(ErrorCode::WriteFailed, path, ec.message(), "cannot delete " + path + ": " + ec.message());
    tags_.erase(Key(path));
    return {};
}

Result CheckTableFile(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return Result::Fail(ErrorCode::NotRegular, path, {}, path + " is not a regular file");
    if (!fs::is_regular_file(status))
        return Result::Fail(ErrorCode::NotFound, path, {}, "the table " + path + " does not exist");
    return {};
}

Result Engine::EmptyTable(std::string_view database, std::string_view table)
{
    const std::string path = TablePath(database, table);
    std::error_code ec;
    if (Result r = CheckTableFile(path); !r)
        return r;
    std::shared_ptr<detail::SharedTable> t = Loaded(path);
    // A table already in memory is emptied through that shared object, so its cursors see the
    // change. Otherwise a temporary one is loaded and dropped on return.
    if (!t)
        if (Result r = detail::SharedTable::Load(path, tags_[Key(path)], &t); !r)
            return r;
    return t->Empty(nullptr);
}

Result Engine::ReadDefinition(std::string_view database, std::string_view table, TableDef* out)
{
    const std::string path = TablePath(database, table);
    std::shared_ptr<detail::SharedTable> t = Loaded(path);
    if (!t)
        if (Result r = detail::SharedTable::Load(path, tags_[Key(path)], &t); !r)
            return r;
    TableDef def;
    // The cast copies only the definition part of each field and leaves its place in the record
    // behind.
    for (const FieldLayout& f : t->fields())
        def.fields.push_back(static_cast<const FieldDef&>(f));
    def.indexes = t->TagDefs();
    *out = std::move(def);
    return {};
}

void Engine::DeclareIndexes(std::string_view database, std::string_view table, const std::vector<IndexDef>& tags)
{
    std::vector<IndexDef>& known = tags_[Key(TablePath(database, table))];
    for (IndexDef t : tags) {
        if (t.expression.empty())
            t.expression = t.name;
        bool replaced = false;
        // A tag of a known name is replaced in place and keeps its position; a new one goes to the
        // end. If the list repeats a name, the last one wins.
        for (IndexDef& k : known)
            if (SameName(k.name, t.name)) {
                k = t;
                replaced = true;
            }
        if (!replaced)
            known.push_back(t);
    }
}

Result CopyFileBytes(const std::string& destination, const std::string& source)
{
    std::string bytes;
    if (Result r = detail::ReadFileBytes(source, &bytes); !r)
        return r;
    return detail::WriteFileReplacing(destination, bytes);
}

} // namespace zw::dbf
