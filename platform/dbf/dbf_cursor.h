#pragma once

// A cursor on a dBase table, with the behaviour the working tables' users
// rely on: open and close, walking in the order of an index tag,
// key searches and ranges, filters, bookmarks, field access by name, and the
// edit cycle (append/insert, edit, post, cancel, delete) with its events.
//
// Every cursor on one file shares one in-memory table; a posted row is
// written to the file at once, so other cursors and later opens see it.
//
// Walking: First() then Next() until Eof(). A cursor keeps the order of the
// rows it walks as it was when the walk began (First, Last, a search, a new
// index, range or Refresh), so rows edited during a walk - by this cursor or
// another - keep their places: a walk neither skips nor repeats a row. Rows
// added meanwhile join at their sorted place; deleted and filtered-out rows
// are passed over.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_filter.h"

namespace zw::dbf {

namespace detail {
class SharedTable;
struct Tag;
enum class ChangeKind;
}

class Cursor;

enum class CursorState { Inactive, Browse, Edit, Insert };

// A row's place that survives moves, edits and re-sorting; it dies with the
// row (deleted, or the table emptied or reloaded).
struct Bookmark {
    const void* table = nullptr;
    std::uint64_t generation = 0;
    std::uint32_t recno = 0;
    bool empty() const { return table == nullptr; }
};

// A field of the current row (the edit buffer while editing). Cheap to copy;
// valid while its cursor stays open.
class Field {
public:
    Field() = default;
    bool Valid() const { return cursor_ != nullptr; }
    explicit operator bool() const { return Valid(); }
    int Index() const { return index_; }
    std::string Name() const;
    FieldType Type() const;
    int Size() const;

    std::string AsString() const;
    // At most the first `limit` bytes of the text; a memo is read no
    // further than that.
    std::string AsString(std::size_t limit) const;
    std::int64_t AsInteger() const;  // numbers rounded; text holding digits read as a number; else 0
    double AsFloat() const;
    bool AsBoolean() const;
    bool IsNull() const;
    // The number, or nothing when the value is blank or not a number.
    std::optional<double> AsNumber() const;

    // Setters need the cursor in Edit or Insert state. They fail, leaving
    // the value as it was, when the value does not fit the field's type; a
    // text longer than the declared width is cut.
    bool SetAsString(std::string_view text) const;
    bool SetAsInteger(std::int64_t value) const;
    bool SetAsFloat(double value) const;
    bool SetAsBoolean(bool value) const;
    bool Clear() const;

private:
    friend class Cursor;
    Field(Cursor* c, int index) : cursor_(c), index_(index) {}
    Cursor* cursor_ = nullptr;
    int index_ = -1;
};

// What changed, for listeners (the data-entry grids).
struct Notification {
    enum class Kind {
        DataSetChanged, // rows or their order changed as a whole (open, index, filter, range, empty)
        RowMoved,       // the current row is another one
        RowChanged,     // a row's values changed (recno), posted by this or another cursor
        RowInserted,    // a row was added (recno)
        RowDeleted,     // a row was deleted (recno)
        FieldChanged,   // a field of the edit buffer was set (field)
        StateChanged,   // browse / edit / insert
    };
    Kind kind = Kind::DataSetChanged;
    int field = -1;
    std::int64_t recno = -1;
};

class Cursor {
public:
    // An event hook; returning false aborts the operation silently.
    using Hook = std::function<bool(Cursor&)>;
    using After = std::function<void(Cursor&)>;
    using Listener = std::function<void(const Notification&)>;

    explicit Cursor(Engine& engine);
    Cursor(Engine& engine, std::string database, std::string table, std::string index = {});
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // ---- the table this cursor opens
    void SetDatabaseName(std::string database) { database_ = std::move(database); }
    void SetTableName(std::string table) { tableName_ = std::move(table); }
    const std::string& DatabaseName() const { return database_; }
    const std::string& TableName() const { return tableName_; }
    // The file it has open ("" when closed).
    const std::string& Path() const { return path_; }

    Result Open();
    void Close();
    bool Active() const { return table_ != nullptr; }
    // The code page mark of the open table's header (0x57 or 0x03: Windows
    // ANSI; 0x01, 0x02, 0x64...: DOS code pages). Texts are handed over as
    // the bytes the file holds, whatever the mark says.
    std::uint8_t CodePageMark() const;

    // ---- walking
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Rows this cursor can reach (range and filter applied).
    int RecordCount() const;
    // Rows of the table (not deleted), whatever the range and filter.
    int TableRowCount() const;
    // Record number of the current row in the file (from 0), -1 when none.
    std::int64_t RecNo() const;
    // Re-reads the order of the current index (after edits moved rows),
    // keeping the current row.
    void Refresh();
    // The rows this cursor shows, in order (for grids).
    const std::vector<std::uint32_t>& VisibleRecords() const;
    // Moves to a row by record number (false when it is not visible here).
    bool GotoRecNo(std::uint32_t recno);

    // ---- index tags
    // "" orders rows as they stand in the file. A tag declared for the file,
    // else a field of that name, else fields joined with '+'. The current
    // row stays current; a row being edited or inserted is neither posted
    // nor dropped.
    Result SetIndex(std::string_view name);
    const std::string& IndexName() const { return indexName_; }
    // Set before Open: the index to open with.
    void SetIndexName(std::string name) { indexName_ = std::move(name); }
    std::vector<IndexDef> IndexDefs() const;

    // Key search on the current tag: one value per field of the tag (or one
    // value for a whole expression key). FindKey wants an exact key and
    // leaves the cursor where it was when there is none; FindNearest moves to
    // the first row whose key is at or after the value (the last row when
    // none is).
    bool FindKey(const std::vector<std::string>& values);
    bool FindKey(std::string_view value) { return FindKey(std::vector<std::string>{std::string(value)}); }
    bool FindNearest(const std::vector<std::string>& values);
    bool FindNearest(std::string_view value) { return FindNearest(std::vector<std::string>{std::string(value)}); }
    // Limits the rows to keys from `low` to `high` (inclusive) on the current
    // tag, and goes to the first of them. Fails without a current tag.
    Result SetRange(const std::vector<std::string>& low, const std::vector<std::string>& high);
    void CancelRange();
    bool HasRange() const { return range_.has_value(); }

    // ---- filters
    Result SetFilter(const Predicate& p);
    // Parses a filter text (see ParseFilter).
    Result SetFilterText(std::string_view text);
    const std::string& FilterText() const { return filterText_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }

    // ---- bookmarks
    Bookmark GetBookmark() const;
    bool GotoBookmark(const Bookmark& b);
    bool BookmarkValid(const Bookmark& b) const;

    // ---- fields
    int FieldCount() const;
    const FieldLayout& FieldDefAt(int index) const;
    // An invalid Field when the table has no such field (or it is not among
    // the fields this cursor is limited to).
    Field FieldByName(std::string_view name);
    Field FieldAt(int index);
    // Limits FieldByName to these names (the persistent fields of a form);
    // an empty list lifts the limit.
    void LimitFields(const std::vector<std::string>& names);
    // Text written through this cursor into `field` is cut to `width`.
    void SetDeclaredWidth(std::string_view field, int width);
    // The value of a field in any row, without moving (for grids).
    std::string ValueAt(std::uint32_t recno, int field) const;

    // ---- editing
    CursorState State() const { return state_; }
    bool Modified() const { return modified_; }
    bool Append();
    bool Insert();
    bool Edit();
    // Stores the row. AfterPost, and the listeners' StateChanged (whose
    // recno names the row), run with the posted row current, even when it
    // no longer passes the filter or range; once they have, such a row gives
    // way to the next row shown (RowMoved).
    bool Post();
    // The row this cursor posted last, -1 when there is none (nothing
    // posted since it opened, or that row was deleted).
    std::int64_t PostedRecNo() const;
    // Runs `read` with the row this cursor posted last as the current row,
    // even when the filter or range no longer shows it, and puts the cursor
    // back where it was, telling no one: whoever reads after calling Post()
    // reads the row that was posted, never the row shown in its place.
    // `read` only reads. False, without running it, when there is no posted
    // row or a row is being edited.
    bool ReadPosted(const std::function<void()>& read);
    void Cancel();
    bool Delete();
    // Posts a pending edit (rows are always written through).
    bool FlushBuffers();
    // The message of the last failure of an operation.
    const std::string& LastError() const { return lastError_; }
    // The last failure with its code, for a message in the user's language.
    const Result& LastResult() const { return lastResult_; }

    // ---- events
    Hook BeforeInsert, OnNewRecord, BeforeEdit, BeforePost, BeforeDelete, BeforeCancel;
    After AfterInsert, AfterEdit, AfterPost, AfterDelete, AfterCancel, AfterScroll, AfterOpen, BeforeClose;

    // ---- listeners
    int AddListener(Listener l);
    void RemoveListener(int id);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

private:
    friend class Field;
    friend class detail::SharedTable;

    void TableChanged(detail::ChangeKind kind, std::uint32_t recno, bool fromSelf);
    void Emit(Notification::Kind kind, int field = -1, std::int64_t recno = -1);
    bool CheckBrowseMode();
    // False (with the reason kept) unless the cursor is open and any pending
    // edit is stored: the check before every move.
    bool ReadyToMove();
    // Makes row `i` of the view current and tells the listeners and
    // AfterScroll.
    void MoveTo(std::size_t i);
    // Tells the listeners that the current row changed, and AfterScroll when
    // there is a current row.
    void Moved();
    bool Fail(std::string message);
    bool Fail(const Result& failure);
    void Reanchor(bool force);
    bool Visible(std::uint32_t recno) const;
    bool InRange(std::uint32_t recno) const;
    std::optional<std::size_t> PositionOf(std::uint32_t recno) const;
    std::size_t InsertPosition(std::uint32_t recno) const;
    void SettleOnVisible(std::size_t from);
    // Moves off a current row that the filter or range no longer shows, to
    // the next row shown (the one before it at the end), and tells the
    // listeners when `tell`.
    void LeaveHiddenRow(bool tell);
    bool StartInsert();
    bool Seek(const std::vector<std::string>& values, bool exact);
    void ResetNavigation();
    std::string_view CurrentBytes() const;
    std::string& EditBytes();
    std::string_view RawOf(int field) const;
    std::string MemoOf(int field, std::size_t limit = kMaxMemoBytes) const;
    bool WriteRaw(int field, const std::string& raw);
    bool SetText(int field, std::string_view text);
    bool SetNumber(int field, double value);
    bool SetLogical(int field, bool value);

    Engine& engine_;
    std::string database_, tableName_, path_, indexName_;
    std::shared_ptr<detail::SharedTable> table_;
    detail::Tag* tag_ = nullptr;

    // The walk order: a copy of the tag order (or record order) as of the
    // last anchoring, kept in step with inserts and deletes.
    std::vector<std::uint32_t> view_;
    std::uint64_t viewVersion_ = 0;
    std::optional<std::size_t> pos_;
    bool bof_ = true, eof_ = true;

    struct Range { std::string low, high; };
    std::optional<Range> range_;
    Predicate filter_;
    BoundPredicate bound_;
    std::string filterText_;
    bool filtered_ = false;

    CursorState state_ = CursorState::Inactive;
    std::string buffer_;
    std::vector<std::string> memoBuffer_;
    bool memoTouched_ = false;
    bool modified_ = false;
    // A post is writing the row: the table's listeners (a view following
    // the new row) may move the cursor meanwhile, which must not post the
    // same row a second time.
    bool posting_ = false;
    // Posts of this cursor whose AfterPost and listeners are running; the
    // posted row stays current until the outermost has been heard.
    int postsHeard_ = 0;
    // The row posted last (empty when none).
    Bookmark posted_;
    std::string lastError_;
    Result lastResult_;

    std::vector<std::string> limitFields_;
    std::vector<std::pair<std::string, int>> declaredWidths_;

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    int disabled_ = 0;
    bool pendingReset_ = false;

    mutable std::vector<std::uint32_t> visibleCache_;
    mutable bool visibleValid_ = false;
};

} // namespace zw::dbf
