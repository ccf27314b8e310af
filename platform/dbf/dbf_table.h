#pragma once

// The in-memory image of one .dbf file, shared by every cursor open on it.
// Internal to the dBase layer: the program uses Engine and Cursor.
//
// Rows keep their record numbers for the life of the image (deleted rows stay
// in place, flagged), so a record number is a stable bookmark. Index tags are
// sorted record orders kept in memory and built on first use; once built, a
// tag is kept in step with every change. Every change is written through to
// the file before it is applied in memory, so the file and the image agree.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/dbf_format.h"

namespace zw::dbf {

class Cursor;

namespace detail {

// The keys of a tag by record number. Every key of a tag has the same
// length, so they lie one after another in one buffer.
class KeyColumn {
public:
    void Reset(std::size_t width, std::uint32_t rows)
    {
        width_ = width;
        data_.assign(width * rows, '\0');
    }
    void Clear() { data_.clear(); }
    std::size_t size() const { return width_ == 0 ? count_ : data_.size() / width_; }
    std::string_view operator[](std::uint32_t recno) const
    {
        return std::string_view(data_).substr(static_cast<std::size_t>(recno) * width_, width_);
    }
    void Set(std::uint32_t recno, std::string_view key)
    {
        data_.replace(static_cast<std::size_t>(recno) * width_, width_, key.substr(0, width_));
    }
    void PushBack(std::string_view key)
    {
        data_.append(key.substr(0, width_));
        ++count_;
    }

private:
    std::string data_;
    std::size_t width_ = 0;
    std::size_t count_ = 0; // rows of a tag whose keys are empty
};

struct Tag {
    IndexDef def;
    std::vector<int> parts; // field indices joined by the key
    bool built = false;
    KeyColumn keys;                   // by record number
    std::vector<std::uint32_t> order; // live record numbers in key order
    std::uint64_t version = 0;        // bumped whenever `order` changes
};

enum class ChangeKind { Inserted, Updated, Deleted, Reset };

class SharedTable {
public:
    ~SharedTable();
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;

    // Reads the table at `path` (and its memo file when it has memo fields).
    static Result Load(const std::string& path, const std::vector<IndexDef>& tags,
                       std::shared_ptr<SharedTable>* out);

    const std::string& path() const { return path_; }
    const TableImage& image() const { return image_; }
    const std::vector<FieldLayout>& fields() const { return image_.fields; }
    int FieldIndex(std::string_view name) const;

    std::uint32_t RowCount() const { return image_.rowCount; }
    std::uint32_t LiveCount() const { return live_; }
    std::string_view Record(std::uint32_t recno) const { return image_.Row(recno); }
    bool IsDeleted(std::uint32_t recno) const;
    // Memo text of memo field `field` (a field index) of a row, read from
    // the memo file when asked for.
    std::string Memo(std::uint32_t recno, int field, std::size_t limit = kMaxMemoBytes) const;
    bool MemoWritable() const { return memoPresent_; }

    // The generation changes when the table is emptied: older bookmarks die.
    std::uint64_t generation() const { return generation_; }

    // The tag of that name: a declared tag, else a tag on the field of that
    // name, else a '+' expression of field names. Built on first use.
    Result FindTag(std::string_view name, Tag** out);
    std::vector<IndexDef> TagDefs() const;
    // Key of a row for `tag`, and key built from the texts a caller seeks.
    std::string KeyOf(const Tag& tag, std::string_view record) const;
    std::string SeekKey(const Tag& tag, const std::vector<std::string>& values, bool partial) const;
    // Strict order of two rows in `tag` (key, then record number).
    bool Before(const Tag& tag, std::uint32_t a, std::uint32_t b) const;
    int CompareKeys(const Tag& tag, std::string_view a, std::string_view b) const;
    // The length of every key of `tag`.
    std::size_t KeyWidth(const Tag& tag) const;

    // Writes: `record` is a full record (delete flag first); `memos` holds
    // one text per field (only memo fields are looked at), or is null when
    // no memo was touched. Append gives the new record number. A failure
    // leaves the file's rows and the image as they were.
    Result Update(std::uint32_t recno, const std::string& record, const std::vector<std::string>* memos,
                  const Cursor* origin);
    Result Append(const std::string& record, const std::vector<std::string>* memos, const Cursor* origin,
                  std::uint32_t* recno);
    Result Delete(std::uint32_t recno, const Cursor* origin);
    Result Empty(const Cursor* origin);

    void Attach(Cursor* c);
    void Detach(Cursor* c);
    std::size_t CursorCount() const { return cursors_.size(); }

private:
    SharedTable() = default;
    Result OpenForWrite();
    Result WriteAt(int fd, std::uint64_t offset, std::string_view bytes, const std::string& what);
    Result WriteHeaderCount(std::uint32_t count);
    // Writes the memo texts of `wanted` that differ from `old` to new blocks
    // and points the memo fields of `rec` at them; `stored` gets the texts
    // the row then has.
    Result StoreMemos(std::string& rec, const std::vector<std::string>& old, const std::vector<std::string>& wanted,
                      std::vector<std::string>* stored);
    void BuildTag(Tag& t);
    void TagRemove(Tag& t, std::uint32_t recno);
    void TagInsert(Tag& t, std::uint32_t recno);
    void Notify(ChangeKind kind, std::uint32_t recno, const Cursor* origin);
    void CloseFiles();

    std::string path_;
    std::string memoPath_;
    TableImage image_;
    // Memo texts stay in the memo file and are read by block when asked for.
    bool memoPresent_ = false;
    MemoFile memo_;
    int memoReadFd_ = -1;
    Result OpenMemo();
    std::vector<std::string> MemosOf(std::uint32_t recno) const;
    std::uint32_t live_ = 0;
    std::uint64_t generation_ = 1;
    std::vector<std::unique_ptr<Tag>> tags_;
    std::vector<Cursor*> cursors_;
    int fd_ = -1;
    int memoFd_ = -1;
    bool headerCleaned_ = false;
};

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`; the old file stays whole when any step fails.
Result WriteFileReplacing(const std::string& path, std::string_view bytes);
Result ReadFileBytes(const std::string& path, std::string* out);
// The path of an existing file `name` in `folder`, whatever its case; empty
// when there is none.
std::string FindInFolderNoCase(const std::string& folder, const std::string& name);
// The memo file beside a table file, whatever its case ("" when none).
std::string MemoPathFor(const std::string& tablePath);

} // namespace detail
} // namespace zw::dbf
