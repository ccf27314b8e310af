#pragma once

// The table engine: databases (named aliases that point at folders), the
// tables open in memory (one per file, shared by all its cursors), the index
// tags declared for each file, and the operations on whole tables: create,
// delete, empty, look at a definition.
//
// One Engine lives for the whole run; tests make their own. It must outlive
// every cursor opened through it.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_types.h"

namespace zw::dbf {

namespace detail {
class SharedTable;
}

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Points `alias` (any case) at `folder`; open cursors keep the folder
    // they were opened in until they are reopened.
    void SetAlias(std::string_view alias, std::string folder);
    void RemoveAlias(std::string_view alias);
    // The folder of an alias, or "" when there is no such alias.
    std::string AliasFolder(std::string_view alias) const;
    // The folder a database names: an alias's folder, else the database text
    // itself taken as a folder path (backslashes read as separators).
    std::string FolderOf(std::string_view database) const;

    // The file of a table: `table` with ".dbf" added when it has no
    // extension, looked up in the database's folder without regard to case.
    // When no such file exists, the path under the name as given.
    std::string TablePath(std::string_view database, std::string_view table) const;
    bool TableExists(std::string_view database, std::string_view table) const;

    // Creates the table empty with `def`, replacing any file of that name
    // (and its memo and index files). Level 7 when a field name is longer
    // than 10 characters, dBase III+ otherwise. The index tags are kept for
    // the file in memory. Fails when a cursor holds the table open.
    Result CreateTable(std::string_view database, std::string_view table, const TableDef& def);
    // Deletes the table's .dbf, .dbt and .mdx where they exist. Fails when a
    // cursor holds the table open.
    Result DeleteTable(std::string_view database, std::string_view table);
    // Removes every row; the structure and the tags stay. Open cursors on the
    // table see it empty.
    Result EmptyTable(std::string_view database, std::string_view table);
    // The fields of an existing table and the tags known for it.
    Result ReadDefinition(std::string_view database, std::string_view table, TableDef* out);
    // Declares index tags for a file that was not created through this
    // engine (a table another program wrote); added to those already known.
    void DeclareIndexes(std::string_view database, std::string_view table, const std::vector<IndexDef>& tags);

    // How many cursors have the file open (by path).
    std::size_t OpenCursorCount(const std::string& path) const;

    // For cursors: the shared table of a file, loaded on first use.
    Result Acquire(const std::string& path, std::shared_ptr<detail::SharedTable>* out);

private:
    std::string Key(const std::string& path) const;
    std::shared_ptr<detail::SharedTable> Loaded(const std::string& path) const;

    std::map<std::string, std::string> aliases_; // upper-case alias -> folder
    std::map<std::string, std::weak_ptr<detail::SharedTable>> open_;
    std::map<std::string, std::vector<IndexDef>> tags_;
};

// Copies the bytes of `source` into `destination` (replacing it whole, or
// leaving it as it was when the copy fails). Do not copy over a table that a
// cursor holds open.
Result CopyFileBytes(const std::string& destination, const std::string& source);

// Succeeds for a regular file; a missing one fails with NotFound, a folder,
// a device or a pipe with NotRegular (opening a pipe would wait forever).
Result CheckTableFile(const std::string& path);

} // namespace zw::dbf
