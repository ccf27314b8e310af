/*
 * Walks, searches, filters and edits the rows of a shared DBF table. view_ lists record numbers in
 * record order or in the order of an index tag, and pos_ is an index into view_, so methods that
 * rebuild the view remember the row by record number and look it up again. Field reads come from
 * buffer_ and memoBuffer_ during an edit or insert and from the table otherwise; writes go to
 * those buffers until Post hands them to the table. TableChanged then patches view_ and pos_. Open
 * must succeed before any row can be reached.
 */
#include "platform/dbf/dbf_cursor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "platform/dbf/dbf_table.h"

namespace zw::dbf {

using detail::ChangeKind;

namespace {


// Field::AsBoolean uses this to choose between a nonzero test and a comparison of the text.
bool IsNumeric(FieldType t)
{
    return t == FieldType::Numeric || t == FieldType::Float || t == FieldType::Long || t == FieldType::Double;
}

// Compares the first `key.size()` bytes of a row key with a seek key, in the
// direction of the tag.
int ComparePrefix(const detail::Tag& tag, std::string_view rowKey, const std::string& key)
{
    // A row key longer than the seek key still compares equal when it starts with it: "ABC"
    // against "AB" gives 0. On a descending tag the sign is flipped, so row key "B" against "A"
    // gives -1 and counts as lying before it, which is what the binary searches over view_ need.
    int c = rowKey.compare(0, key.size(), key);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return tag.def.descending ? -c : c;
}

} // namespace

// ================================================================ Field

std::string Field::Name() const { return Valid() ? cursor_->FieldDefAt(index_).name : std::string(); }
FieldType Field::Type() const { return Valid() ? cursor_->FieldDefAt(index_).type : FieldType::Other; }
int Field::Size() const { return Valid() ? cursor_->FieldDefAt(index_).width : 0; }

std::string Field::AsString() const
{
    if (!Valid())
        return {};
    const FieldLayout& f = cursor_->FieldDefAt(index_);
    if (f.type == FieldType::Memo)
        return cursor_->MemoOf(index_);
    return DecodeText(f, cursor_->RawOf(index_));
}

// The limit counts bytes. It is passed down to the memo read, and the final resize also cuts text
// decoded from a fixed-width field.
std::string Field::AsString(std::size_t limit) const
{
    if (!Valid())
        return {};
    const FieldLayout& f = cursor_->FieldDefAt(index_);
    std::string text = f.type == FieldType::Memo ? cursor_->MemoOf(index_, limit) : DecodeText(f, cursor_->RawOf(index_));
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// A memo has no numeric encoding of its own, so its text is parsed; other types are decoded from
// the raw bytes of the record.
std::optional<double> Field::AsNumber() const
{
    if (!Valid())
        return std::nullopt;
    const FieldLayout& f = cursor_->FieldDefAt(index_);
    if (f.type == FieldType::Memo)
        return ParseNumber(cursor_->MemoOf(index_));
    return DecodeNumber(f, cursor_->RawOf(index_));
}

// Rounds to the nearest integer, so 2.5 gives 3 and -2.5 gives -3. A missing value gives 0, and so
// does a magnitude above 9.2e18, because the largest 64-bit integer is about 9.22e18 and llround
// has no defined result beyond it.
std::int64_t Field::AsInteger() const
{
    auto v = AsNumber();
    if (!v || std::fabs(*v) > 9.2e18)
        return 0;
    return static_cast<std::int64_t>(std::llround(*v));
}

double Field::AsFloat() const { return AsNumber().value_or(0.0); }

// A blank logical field reads as false. Text is upper-cased before the comparison, so "true" and
// "y" count as true, while any text outside the list is false.
bool Field::AsBoolean() const
{
    if (!Valid())
        return false;
    const FieldLayout& f = cursor_->FieldDefAt(index_);
    if (f.type == FieldType::Logical)
        return DecodeLogical(cursor_->RawOf(index_)).value_or(false);
    if (IsNumeric(f.type))
        return AsFloat() != 0;
    std::string t = UpperAscii(AsString());
    return t == "T" || t == "TRUE" || t == "Y" || t == "S" || t == "1";
}

// A memo is null when its text is empty; other types are judged by the bytes stored in the record.
bool Field::IsNull() const
{
    if (!Valid())
        return true;
    const FieldLayout& f = cursor_->FieldDefAt(index_);
    if (f.type == FieldType::Memo)
        return cursor_->MemoOf(index_).empty();
    return IsBlank(f, cursor_->RawOf(index_));
}

// The setters check Valid() first because cursor_ is dereferenced right after it. Whether the
// cursor is in edit or insert mode is checked further down, in the cursor's own setters.
bool Field::SetAsString(std::string_view text) const { return Valid() && cursor_->SetText(index_, text); }
bool Field::SetAsInteger(std::int64_t value) const
{
    // Integers up to 2^53 in magnitude pass through double unchanged; larger ones may be rounded.
    return Valid() && cursor_->SetNumber(index_, static_cast<double>(value));
}
bool Field::SetAsFloat(double value) const { return Valid() && cursor_->SetNumber(index_, value); }
bool Field::SetAsBoolean(bool value) const { return Valid() && cursor_->SetLogical(index_, value); }
bool Field::Clear() const
{
    if (!Valid())
        return false;
    if (Type() == FieldType::Memo)
        return cursor_->SetText(index_, "");
    // The string starts at exactly the field width because WriteRaw puts it in place of that many
    // bytes. EncodeBlank then sets the blank form for the field's type.
    std::string raw(static_cast<std::size_t>(Size()), ' ');
    EncodeBlank(cursor_->FieldDefAt(index_), raw);
    return cursor_->WriteRaw(index_, raw);
}

// ================================================================ Cursor: opening

Cursor::Cursor(Engine& engine) : engine_(engine) {}

// Stores the names without looking at them; the table and the index are looked up in Open, so a
// wrong name shows up there.
Cursor::Cursor(Engine& engine, std::string database, std::string table, std::string index)
    : engine_(engine), database_(std::move(database)), tableName_(std::move(table)), indexName_(std::move(index))
{
}

// Detaches so that the table does not keep a pointer to a destroyed cursor. Unlike Close, this
// calls no handler and sends no notification.
Cursor::~Cursor()
{
    if (table_) {
        table_->Detach(this);
        table_.reset();
    }
}

// Stores the failure for later queries and returns false, so a bool method can report an error and
// leave in one statement.
bool Cursor::Fail(std::string message)
{
    lastResult_ = Result::Fail(std::move(message));
    lastError_ = lastResult_.message();
    return false;
}

bool Cursor::Fail(const Result& failure)
{
    lastResult_ = failure;
    lastError_ = failure.message();
    return false;
}

// Each step that can fail works on local variables, and members are assigned once all have
// succeeded. A failed Open therefore leaves the cursor inactive and not attached to the table.
// Opening an active cursor succeeds and does nothing.
Result Cursor::Open()
{
    if (Active())
        return {};
    const std::string path = engine_.TablePath(database_, tableName_);
    if (Result r = CheckTableFile(path); !r)
        return r;
    std::shared_ptr<detail::SharedTable> table;
    if (Result r = engine_.Acquire(path, &table); !r)
        return r;
    detail::Tag* tag = nullptr;
    if (!indexName_.empty())
        if (Result r = table->FindTag(indexName_, &tag); !r)
            return r;
    // The filter is bound even while filtering is off, so that SetFiltered can switch it on later
    // without a step that might fail.
    BoundPredicate bound;
    if (Result r = BoundPredicate::Bind(filter_, table->fields(), &bound); !r)
        return r;
    path_ = path;
    table_ = std::move(table);
    tag_ = tag;
    bound_ = std::move(bound);
    table_->Attach(this);
    state_ = CursorState::Browse;
    modified_ = false;
    Reanchor(true);
    SettleOnVisible(0);
    // SettleOnVisible clears bof_ when it finds a row, but a freshly opened cursor counts as being
    // at the beginning.
    bof_ = true;
    Emit(Notification::Kind::DataSetChanged);
    if (AfterOpen)
        AfterOpen(*this);
    return {};
}

std::uint8_t Cursor::CodePageMark() const { return table_ ? table_->image().codePage : 0; }

// Leaves the index name, the filter and the filtered flag in place, so a later Open applies them
// again. The range is dropped because its keys were built from the tag now released.
void Cursor::Close()
{
    if (!Active())
        return;
    // A pending edit is discarded, not posted, and the cancel handlers are not called.
    if (state_ == CursorState::Edit || state_ == CursorState::Insert) {
        state_ = CursorState::Browse;
        buffer_.clear();
        memoBuffer_.clear();
    }
    // Runs while the table is still attached, so the handler can still read the current row.
    if (BeforeClose)
        BeforeClose(*this);
    table_->Detach(this);
    table_.reset();
    tag_ = nullptr;
    view_.clear();
    pos_.reset();
    bof_ = eof_ = true;
    range_.reset();
    state_ = CursorState::Inactive;
    modified_ = false;
    visibleValid_ = false;
    path_.clear();
    Emit(Notification::Kind::DataSetChanged);
}

// ================================================================ Cursor: order and visibility

void Cursor::Reanchor(bool force)
{
    if (!table_)
        return;
    if (tag_) {
        if (force || viewVersion_ != tag_->version || view_.size() != tag_->order.size()) {
            view_ = tag_->order;
            viewVersion_ = tag_->version;
        }
    } else if (force) {
        view_.clear();
        view_.reserve(table_->LiveCount());
        for (std::uint32_t r = 0; r < table_->RowCount(); ++r)
            if (!table_->IsDeleted(r))
                view_.push_back(r);
    }
    visibleValid_ = false;
}

// Without a range or a tag each row is in range. The bounds are compared as prefixes: with a high
// bound of "B" the key "BZ" is still inside, because just its first byte is compared. Tag
// direction plays no part here, which is why SetRange stores the bounds in ascending byte order.
bool Cursor::InRange(std::uint32_t recno) const
{
    if (!range_ || !tag_ || recno >= tag_->keys.size())
        return true;
    const std::string_view key = tag_->keys[recno];
    return key.compare(0, range_->low.size(), range_->low) >= 0 &&
           key.compare(0, range_->high.size(), range_->high) <= 0;
}

// The cheap tests come first; the filter reads the whole record and is evaluated only when
// filtering is on.
bool Cursor::Visible(std::uint32_t recno) const
{
    if (!table_ || table_->IsDeleted(recno))
        return false;
    if (!InRange(recno))
        return false;
    return !filtered_ || bound_.Matches(table_->Record(recno));
}

std::optional<std::size_t> Cursor::PositionOf(std::uint32_t recno) const
{
    // A binary search finds the row while the view is in key order (it may
    // not be after edits moved rows); a scan does the rest.
    if (!tag_) {
        auto it = std::lower_bound(view_.begin(), view_.end(), recno);
        if (it != view_.end() && *it == recno)
            return static_cast<std::size_t>(it - view_.begin());
    } else if (recno < tag_->keys.size()) {
        auto it = std::lower_bound(view_.begin(), view_.end(), recno, [&](std::uint32_t x, std::uint32_t target) {
            return table_->Before(*tag_, x, target);
        });
        if (it != view_.end() && *it == recno)
            return static_cast<std::size_t>(it - view_.begin());
    }
    // Reached when the binary search missed, either because the row is absent or because an edited
    // key has left the view out of order.
    auto it = std::find(view_.begin(), view_.end(), recno);
    if (it == view_.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - view_.begin());
}

// Unlike PositionOf, this gives the place where a row not yet in view_ belongs, so that inserting
// it there keeps the order.
std::size_t Cursor::InsertPosition(std::uint32_t recno) const
{
    if (!tag_)
        return static_cast<std::size_t>(std::upper_bound(view_.begin(), view_.end(), recno) - view_.begin());
    auto it = std::lower_bound(view_.begin(), view_.end(), recno, [&](std::uint32_t x, std::uint32_t target) {
        return table_->Before(*tag_, x, target);
    });
    return static_cast<std::size_t>(it - view_.begin());
}

// Takes the first visible row at or after the given index, else the nearest one before it. With
// five rows, from = 3 and rows 3 and 4 hidden, the cursor lands on index 2 with eof_ set, since
// nothing was left ahead. With no visible row at all, pos_ is empty and both flags are set. Sends
// no notification, which is left to the caller.
void Cursor::SettleOnVisible(std::size_t from)
{
    for (std::size_t i = from; i < view_.size(); ++i)
        if (Visible(view_[i])) {
            pos_ = i;
            bof_ = false;
            eof_ = false;
            return;
        }
    for (std::size_t i = std::min(from, view_.size()); i-- > 0;)
        if (Visible(view_[i])) {
            pos_ = i;
            bof_ = false;
            eof_ = true;
            return;
        }
    pos_.reset();
    bof_ = eof_ = true;
}

// The list is built on demand and kept until visibleValid_ is cleared. Code that changes the view,
// the rows, the range or the filter has to clear that flag, or RecordCount returns an old count.
const std::vector<std::uint32_t>& Cursor::VisibleRecords() const
{
    if (!visibleValid_) {
        visibleCache_.clear();
        if (table_)
            for (std::uint32_t r : view_)
                if (Visible(r))
                    visibleCache_.push_back(r);
        visibleValid_ = true;
    }
    return visibleCache_;
}

// ================================================================ Cursor: walking

bool Cursor::CheckBrowseMode()
{
    if (state_ == CursorState::Edit || state_ == CursorState::Insert) {
        // An edit with changes is posted, and a failed post returns false so the caller stops. An
        // edit or new row without changes is simply cancelled, so moving away from an untouched
        // new row stores nothing.
        if (modified_)
            return Post();
        Cancel();
    }
    return true;
}

bool Cursor::ReadyToMove()
{
    if (!Active())
        return Fail("the table is not open");
    return CheckBrowseMode();
}

// Callers pass an index whose row they have already found visible, so both end flags can be
// cleared.
void Cursor::MoveTo(std::size_t i)
{
    pos_ = i;
    bof_ = eof_ = false;
    Moved();
}

// Listeners hear of the move even when it ended on no row; AfterScroll runs only when there is a
// current row.
void Cursor::Moved()
{
    Emit(Notification::Kind::RowMoved);
    if (pos_ && AfterScroll)
        AfterScroll(*this);
}

bool Cursor::First()
{
    if (!ReadyToMove())
        return false;
    Reanchor(false);
    std::size_t start = 0;
    // On an ascending tag the rows below the range form the front of the view and can be skipped
    // by binary search. On a descending tag the front holds the high keys, so the scan starts at 0
    // and Visible rejects what lies outside.
    if (range_ && tag_ && !tag_->def.descending) {
        start = static_cast<std::size_t>(
            std::lower_bound(view_.begin(), view_.end(), range_->low,
                             [&](std::uint32_t x, const std::string& k) { return ComparePrefix(*tag_, tag_->keys[x], k) < 0; }) -
            view_.begin());
    }
    pos_.reset();
    for (std::size_t i = start; i < view_.size(); ++i)
        if (Visible(view_[i])) {
            pos_ = i;
            break;
        }
    // The beginning flag is set even though a row is current. Both flags end up set when no row is
    // visible.
    bof_ = true;
    eof_ = !pos_.has_value();
    Moved();
    return pos_.has_value();
}

bool Cursor::Last()
{
    if (!ReadyToMove())
        return false;
    Reanchor(false);
    pos_.reset();
    for (std::size_t i = view_.size(); i-- > 0;)
        if (Visible(view_[i])) {
            pos_ = i;
            break;
        }
    eof_ = true;
    bof_ = !pos_.has_value();
    Moved();
    return pos_.has_value();
}

// When no visible row follows, the cursor stays on its row and just sets eof_, with no
// notification. A loop that runs until eof_ therefore handles the last row once and then ends.
bool Cursor::Next()
{
    if (!ReadyToMove())
        return false;
    if (!pos_) {
        eof_ = true;
        return false;
    }
    for (std::size_t i = *pos_ + 1; i < view_.size(); ++i)
        if (Visible(view_[i])) {
            MoveTo(i);
            return true;
        }
    eof_ = true;
    return false;
}

// Mirrors Next: at the front the cursor keeps its row and sets bof_.
bool Cursor::Prior()
{
    if (!ReadyToMove())
        return false;
    if (!pos_) {
        bof_ = true;
        return false;
    }
    for (std::size_t i = *pos_; i-- > 0;)
        if (Visible(view_[i])) {
            MoveTo(i);
            return true;
        }
    bof_ = true;
    return false;
}

// A row being inserted counts as content, though it is not in the table yet.
bool Cursor::IsEmpty() const { return state_ != CursorState::Insert && RecordCount() == 0; }

int Cursor::RecordCount() const
{
    if (!table_)
        return 0;
    // Without a range or a filter the table's own count is enough, which avoids testing each row
    // for visibility.
    if (!range_ && !filtered_)
        return static_cast<int>(table_->LiveCount());
    return static_cast<int>(VisibleRecords().size());
}

int Cursor::TableRowCount() const { return table_ ? static_cast<int>(table_->LiveCount()) : 0; }

// Returns the record number, not the position in view_, or -1 when there is no current row. During
// an insert it still names the row the cursor stood on before.
std::int64_t Cursor::RecNo() const
{
    if (!table_ || !pos_ || *pos_ >= view_.size())
        return -1;
    return view_[*pos_];
}

void Cursor::Refresh()
{
    if (!Active() || !CheckBrowseMode())
        return;
    const std::int64_t current = RecNo();
    Reanchor(true);
    std::optional<std::size_t> p = current >= 0 ? PositionOf(static_cast<std::uint32_t>(current)) : std::nullopt;
    const bool wasEof = eof_, wasBof = bof_;
    SettleOnVisible(p.value_or(0));
    // The old end flags hold only if the cursor is back on the same row. If that row has gone or
    // is hidden, the flags set by SettleOnVisible describe the new place.
    if (p && pos_ == p) {
        eof_ = wasEof;
        bof_ = wasBof;
    }
    Emit(Notification::Kind::DataSetChanged);
}

bool Cursor::GotoRecNo(std::uint32_t recno)
{
    if (!ReadyToMove())
        return false;
    // A row that is deleted, filtered out or out of range cannot be made current here. This fails
    // without moving and without setting an error.
    if (!Visible(recno))
        return false;
    auto p = PositionOf(recno);
    // A visible row can be absent from an outdated view, so the view is rebuilt once before giving
    // up.
    if (!p) {
        Reanchor(true);
        p = PositionOf(recno);
        if (!p)
            return false;
    }
    MoveTo(*p);
    return true;
}

// ================================================================ Cursor: tags, search, range

Result Cursor::SetIndex(std::string_view name)
{
    if (!Active()) {
        indexName_ = std::string(name);
        return {};
    }
    // A row being edited or inserted stays so: only the order of the rows
    // around it changes.
    detail::Tag* tag = nullptr;
    if (!name.empty())
        if (Result r = table_->FindTag(name, &tag); !r)
            return r;
    const std::int64_t current = RecNo();
    indexName_ = std::string(name);
    tag_ = tag;
    // The bounds are keys of the previous tag and mean nothing in the order of another one.
    range_.reset();
    Reanchor(true);
    std::optional<std::size_t> p = current >= 0 ? PositionOf(static_cast<std::uint32_t>(current)) : std::nullopt;
    SettleOnVisible(p.value_or(0));
    if (!p)
        bof_ = true;
    Emit(Notification::Kind::DataSetChanged);
    return {};
}

std::vector<IndexDef> Cursor::IndexDefs() const { return table_ ? table_->TagDefs() : std::vector<IndexDef>{}; }

bool Cursor::Seek(const std::vector<std::string>& values, bool exact)
{
    if (!Active())
        return Fail("the table is not open");
    if (!tag_)
        return Fail("a key search needs an index");
    if (!CheckBrowseMode())
        return false;
    // The binary search below relies on a view sorted by the tag, so an outdated copy has to be
    // replaced first.
    Reanchor(false);
    const std::string key = table_->SeekKey(*tag_, values, !exact);
    auto it = std::lower_bound(view_.begin(), view_.end(), key, [&](std::uint32_t x, const std::string& k) {
        return ComparePrefix(*tag_, tag_->keys[x], k) < 0;
    });
    std::size_t i = static_cast<std::size_t>(it - view_.begin());
    if (exact) {
        // Several rows can share the key and the first may be hidden, so the whole run of equal
        // keys is tried. With keys A, B, B, D and the first B filtered out, a search for B starts
        // at index 1 and stops at 2. A search for C starts at D, finds it unequal and fails with
        // the cursor where it was.
        for (; i < view_.size() && ComparePrefix(*tag_, tag_->keys[view_[i]], key) == 0; ++i)
            if (Visible(view_[i])) {
                MoveTo(i);
                return true;
            }
        return false;
    }
    // The nearest search takes the next visible row after the key, or the last one before it when
    // nothing follows.
    SettleOnVisible(i);
    // Overrides the flag from SettleOnVisible: finding a row, even one before the key, does not
    // count as being at the end.
    eof_ = !pos_.has_value();
    Moved();
    return pos_.has_value();
}

bool Cursor::FindKey(const std::vector<std::string>& values) { return Seek(values, true); }

bool Cursor::FindNearest(const std::vector<std::string>& values) { return Seek(values, false); }

Result Cursor::SetRange(const std::vector<std::string>& low, const std::vector<std::string>& high)
{
    if (!Active())
        return Result::Fail("the table is not open");
    if (!tag_)
        return Result::Fail("a range needs an index");
    if (!CheckBrowseMode())
        return Result::Fail(lastError_);
    // Giving fewer values than the tag has parts makes that bound a partial key, so ("Smith") can
    // bound a tag on name and date.
    const bool partialLow = low.size() < tag_->parts.size();
    const bool partialHigh = high.size() < tag_->parts.size();
    Range r;
    r.low = table_->SeekKey(*tag_, low, partialLow);
    r.high = table_->SeekKey(*tag_, high, partialHigh);
    if (tag_->def.descending)
        std::swap(r.low, r.high);
    // Together the two swaps leave low at or below high for either tag direction. On a descending
    // tag, "C" to "A" is put right by the first swap; "A" to "C" is reversed by the first and
    // restored by the second.
    if (r.high < r.low) // given in the order of a descending tag
        std::swap(r.low, r.high);
    range_ = std::move(r);
    visibleValid_ = false;
    First();
    Emit(Notification::Kind::DataSetChanged);
    return {};
}

// Keeps the current row, which stays visible as far as the range is concerned; the rows around it
// come back into view.
void Cursor::CancelRange()
{
    if (!range_)
        return;
    range_.reset();
    visibleValid_ = false;
    if (Active()) {
        const std::int64_t current = RecNo();
        std::optional<std::size_t> p = current >= 0 ? PositionOf(static_cast<std::uint32_t>(current)) : std::nullopt;
        SettleOnVisible(p.value_or(0));
        Emit(Notification::Kind::DataSetChanged);
    }
}

// ================================================================ Cursor: filters

Result Cursor::SetFilter(const Predicate& p)
{
    // Binding comes before anything is stored, so a filter that does not fit the fields leaves the
    // previous one in force. On a closed cursor the binding waits for Open.
    if (Active()) {
        BoundPredicate bound;
        if (Result r = BoundPredicate::Bind(p, table_->fields(), &bound); !r)
            return r;
        bound_ = std::move(bound);
    }
    filter_ = p;
    filterText_ = p.ToString();
    // While filtering is off the new predicate has no effect on the rows shown, so neither the
    // position nor the listeners need attention.
    if (Active() && filtered_) {
        if (!CheckBrowseMode())
            return Result::Fail(lastError_);
        visibleValid_ = false;
        const std::int64_t current = RecNo();
        std::optional<std::size_t> pos = current >= 0 ? PositionOf(static_cast<std::uint32_t>(current)) : std::nullopt;
        SettleOnVisible(pos.value_or(0));
        Emit(Notification::Kind::DataSetChanged);
    }
    return {};
}

Result Cursor::SetFilterText(std::string_view text)
{
    Predicate p;
    if (Result r = ParseFilter(text, &p); !r)
        return r;
    if (Result r = SetFilter(p); !r)
        return r;
    // SetFilter stored the text rebuilt from the predicate; this puts back the wording the caller
    // gave.
    filterText_ = std::string(text);
    return {};
}

void Cursor::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    // If a pending edit cannot be posted, filtering stays as it was.
    if (Active() && !CheckBrowseMode())
        return;
    filtered_ = on;
    visibleValid_ = false;
    if (Active()) {
        const std::int64_t current = RecNo();
        std::optional<std::size_t> pos = current >= 0 ? PositionOf(static_cast<std::uint32_t>(current)) : std::nullopt;
        SettleOnVisible(pos.value_or(0));
        // No row was current, for instance because the filter hid them all. The cursor then starts
        // at the first visible row, flagged as at the beginning.
        if (!on && !pos) {
            SettleOnVisible(0);
            bof_ = true;
        }
        Emit(Notification::Kind::DataSetChanged);
    }
}

// ================================================================ Cursor: bookmarks

Bookmark Cursor::GetBookmark() const
{
    Bookmark b;
    const std::int64_t r = RecNo();
    if (r < 0)
        return b;
    b.table = table_.get();
    b.generation = table_->generation();
    b.recno = static_cast<std::uint32_t>(r);
    return b;
}

// The test is on the shared table, not on the cursor, so a bookmark made by another cursor on the
// same SharedTable is accepted. A valid bookmark may still name a row hidden by the filter or
// range, and then GotoBookmark fails in GotoRecNo.
bool Cursor::BookmarkValid(const Bookmark& b) const
{
    return table_ && !b.empty() && b.table == table_.get() && b.generation == table_->generation() &&
           !table_->IsDeleted(b.recno);
}

bool Cursor::GotoBookmark(const Bookmark& b)
{
    if (!BookmarkValid(b))
        return Fail("the bookmark names no row of this table");
    return GotoRecNo(b.recno);
}

// ================================================================ Cursor: fields

int Cursor::FieldCount() const { return table_ ? static_cast<int>(table_->fields().size()) : 0; }

const FieldLayout& Cursor::FieldDefAt(int index) const
{
    // An index out of range, or a closed cursor, yields this empty layout, so callers can use the
    // reference without a test of their own.
    static const FieldLayout none;
    if (!table_ || index < 0 || index >= FieldCount())
        return none;
    return table_->fields()[static_cast<std::size_t>(index)];
}

// A name outside a nonempty limit list is treated like an unknown field and gives an empty Field.
// FieldAt does not consult that list. The Field refers back to this cursor and must not outlive
// it.
Field Cursor::FieldByName(std::string_view name)
{
    if (!table_)
        return {};
    if (!limitFields_.empty() &&
        std::none_of(limitFields_.begin(), limitFields_.end(), [&](const std::string& n) { return SameName(n, name); }))
        return {};
    const int i = table_->FieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

Field Cursor::FieldAt(int index)
{
    if (!table_ || index < 0 || index >= FieldCount())
        return {};
    return Field(this, index);
}

void Cursor::LimitFields(const std::vector<std::string>& names) { limitFields_ = names; }

void Cursor::SetDeclaredWidth(std::string_view field, int width)
{
    for (auto& [name, w] : declaredWidths_)
        if (SameName(name, field)) {
            w = width;
            return;
        }
    declaredWidths_.emplace_back(std::string(field), width);
}

// Chooses the source of field reads: the buffer in edit or insert mode, so unsaved values are
// seen, and otherwise the stored record. Empty when there is no current row.
std::string_view Cursor::CurrentBytes() const
{
    if (state_ == CursorState::Edit || state_ == CursorState::Insert)
        return buffer_;
    const std::int64_t r = RecNo();
    if (r < 0)
        return {};
    return table_->Record(static_cast<std::uint32_t>(r));
}

std::string_view Cursor::RawOf(int field) const
{
    const std::string_view bytes = CurrentBytes();
    const FieldLayout& f = FieldDefAt(field);
    const std::size_t off = static_cast<std::size_t>(f.offset);
    const std::size_t width = static_cast<std::size_t>(f.width);
    // Covers the case of no current row, where bytes is empty and substr could throw for a field
    // further along.
    if (off + width > bytes.size())
        return {};
    return bytes.substr(off, width);
}

std::string Cursor::MemoOf(int field, std::size_t limit) const
{
    if (state_ == CursorState::Edit || state_ == CursorState::Insert)
        return static_cast<std::size_t>(field) < memoBuffer_.size()
                   ? memoBuffer_[static_cast<std::size_t>(field)].substr(0, limit)
                   : std::string();
    const std::int64_t r = RecNo();
    return r < 0 ? std::string() : table_->Memo(static_cast<std::uint32_t>(r), field, limit);
}

// Reads any row without moving the cursor. The row being edited shows its unsaved values. Insert
// mode is left out on purpose, because buffer_ then holds a new row while RecNo still names an
// existing one.
std::string Cursor::ValueAt(std::uint32_t recno, int field) const
{
    if (!table_ || recno >= table_->RowCount() || field < 0 || field >= FieldCount())
        return {};
    const FieldLayout& f = FieldDefAt(field);
    const bool editingThis = state_ == CursorState::Edit && RecNo() == static_cast<std::int64_t>(recno);
    if (f.type == FieldType::Memo)
        return editingThis ? MemoOf(field) : table_->Memo(recno, field);
    const std::string_view bytes = editingThis ? std::string_view(buffer_) : table_->Record(recno);
    return DecodeText(f, bytes.substr(static_cast<std::size_t>(f.offset),
                                                        static_cast<std::size_t>(f.width)));
}

// raw must be exactly as long as the field; another length would shift the fields behind it in
// buffer_.
bool Cursor::WriteRaw(int field, const std::string& raw)
{
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return Fail("the table is not in edit or insert mode");
    const FieldLayout& f = FieldDefAt(field);
    buffer_.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width), raw);
    modified_ = true;
    Emit(Notification::Kind::FieldChanged, field, RecNo());
    return true;
}

bool Cursor::SetText(int field, std::string_view text)
{
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return Fail("the table is not in edit or insert mode");
    const FieldLayout& f = FieldDefAt(field);
    if (f.type == FieldType::Memo) {
        if (!table_->MemoWritable())
            return Fail("the memo file of " + path_ + " is missing");
        // Guarantees a slot for the field index before it is written. Memo text is kept outside
        // buffer_, because the record has no room for it.
        memoBuffer_.resize(static_cast<std::size_t>(FieldCount()));
        memoBuffer_[static_cast<std::size_t>(field)] = std::string(text);
        memoTouched_ = true;
        modified_ = true;
        Emit(Notification::Kind::FieldChanged, field, RecNo());
        return true;
    }
    int declared = 0;
    for (const auto& [name, w] : declaredWidths_)
        if (SameName(name, f.name))
            declared = w;
    // The value is encoded into a copy of the current bytes, which already has the field's width.
    // If encoding fails, buffer_ is unchanged.
    std::string raw(RawOf(field));
    if (!EncodeText(f, text, declared, raw))
    {
        std::string message = "\"";
        message.append(text);
        message += "\" is not a valid value for the field ";
        message += f.name;
        return Fail(std::move(message));
    }
    return WriteRaw(field, raw);
}

bool Cursor::SetNumber(int field, double value)
{
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return Fail("the table is not in edit or insert mode");
    const FieldLayout& f = FieldDefAt(field);
    if (f.type == FieldType::Memo)
        return SetText(field, FormatNumber(value));
    std::string raw(RawOf(field));
    if (!EncodeNumber(f, value, raw))
        return Fail("the value " + FormatNumber(value) + " does not fit the field " + f.name);
    return WriteRaw(field, raw);
}

bool Cursor::SetLogical(int field, bool value)
{
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return Fail("the table is not in edit or insert mode");
    const FieldLayout& f = FieldDefAt(field);
    if (f.type == FieldType::Memo)
        return SetText(field, value ? "T" : "F");
    std::string raw(RawOf(field));
    if (!EncodeLogical(f, value, raw))
        return Fail("a logical value does not fit the field " + f.name);
    return WriteRaw(field, raw);
}

// ================================================================ Cursor: editing

bool Cursor::StartInsert()
{
    if (!ReadyToMove())
        return false;
    if (BeforeInsert && !BeforeInsert(*this))
        return false;
    buffer_ = BlankRecord(table_->image());
    memoBuffer_.assign(static_cast<std::size_t>(FieldCount()), std::string());
    memoTouched_ = false;
    state_ = CursorState::Insert;
    modified_ = false;
    Emit(Notification::Kind::StateChanged);
    if (OnNewRecord && !OnNewRecord(*this)) {
        // The handler may have left insert mode itself by posting or cancelling, so the new row is
        // dropped only if it is still there.
        if (state_ == CursorState::Insert) {
            state_ = CursorState::Browse;
            buffer_.clear();
            memoBuffer_.clear();
            modified_ = false;
            Emit(Notification::Kind::StateChanged);
        }
        return false;
    }
    // A handler that succeeded may also have ended the insert, and then there is no new row left
    // to announce.
    if (state_ != CursorState::Insert)
        return false;
    // Values set by the new-record handler do not count as the user's edit.
    modified_ = false;
    if (AfterInsert)
        AfterInsert(*this);
    return true;
}

bool Cursor::Append() { return StartInsert(); }

bool Cursor::Insert() { return StartInsert(); }

bool Cursor::Edit()
{
    if (!Active())
        return Fail("the table is not open");
    if (state_ == CursorState::Edit || state_ == CursorState::Insert)
        return true;
    if (RecNo() < 0)
        return StartInsert(); // editing an empty table starts a new row
    if (BeforeEdit && !BeforeEdit(*this))
        return false;
    const std::uint32_t r = static_cast<std::uint32_t>(RecNo());
    buffer_ = std::string(table_->Record(r));
    // Memos are loaded up front because MemoOf reads from memoBuffer_ for as long as the edit
    // lasts. memoTouched_ stays false, so Post passes no memos unless one is set.
    memoBuffer_.assign(static_cast<std::size_t>(FieldCount()), std::string());
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldDefAt(i).type == FieldType::Memo)
            memoBuffer_[static_cast<std::size_t>(i)] = table_->Memo(r, i);
    memoTouched_ = false;
    state_ = CursorState::Edit;
    modified_ = false;
    Emit(Notification::Kind::StateChanged);
    if (AfterEdit)
        AfterEdit(*this);
    return true;
}

bool Cursor::Post()
{
    if (!Active())
        return Fail("the table is not open");
    // A listener reacting to the table change may call Post again, directly or by moving the
    // cursor. That inner call reports success and leaves the running post to finish.
    if (posting_)
        return true;
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return true;
    if (BeforePost && !BeforePost(*this))
        return false;
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return false; // the handler cancelled
    std::uint32_t recno = 0;
    {
        posting_ = true;
        // Clears the flag on each way out of the block, including the error returns and an
        // exception.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{posting_};
        if (state_ == CursorState::Edit) {
            recno = static_cast<std::uint32_t>(RecNo());
            // On failure the state and the buffers are kept, so the values can be corrected and
            // posted again.
            if (Result r = table_->Update(recno, buffer_, memoTouched_ ? &memoBuffer_ : nullptr, this); !r)
                return Fail(r);
        } else {
            if (Result r = table_->Append(buffer_, memoTouched_ ? &memoBuffer_ : nullptr, this, &recno); !r)
                return Fail(r);
        }
    }
    state_ = CursorState::Browse;
    buffer_.clear();
    memoBuffer_.clear();
    memoTouched_ = false;
    modified_ = false;
    visibleValid_ = false;
    posted_ = {table_.get(), table_->generation(), recno};
    // The posted row is current while its post is heard, even when it no
    // longer passes the filter or range: whoever reacts to the post reads
    // (and may write again) that row, never its neighbour.
    if (auto p = PositionOf(recno)) {
        pos_ = p;
        bof_ = eof_ = false;
    }
    {
        // Counts posts nested through handlers that edit and post again. Just the outermost one
        // may move off a hidden row, or the outer handler would find a different row current.
        ++postsHeard_;
        struct Heard {
            Cursor& c;
            int failures = std::uncaught_exceptions();
            ~Heard()
            {
                // A handler that failed leaves the cursor on a row shown,
                // without telling anyone more.
                if (--c.postsHeard_ == 0 && std::uncaught_exceptions() > failures)
                    c.LeaveHiddenRow(false);
            }
        } heard{*this};
        Emit(Notification::Kind::StateChanged, -1, recno);
        if (AfterPost)
            AfterPost(*this);
    }
    // Once the outermost post is heard, a row that left the rows shown gives
    // way to the next one shown (the one before it at the end).
    if (postsHeard_ == 0)
        LeaveHiddenRow(true);
    return true;
}

// Gives -1 once the row posted last has been deleted or the table's generation has changed.
std::int64_t Cursor::PostedRecNo() const
{
    return BookmarkValid(posted_) ? static_cast<std::int64_t>(posted_.recno) : -1;
}

// Runs read with the last posted row current, even if the filter hides it, without notifying
// anyone. Requires browse state, since in edit or insert mode the fields would come from the
// buffers instead.
bool Cursor::ReadPosted(const std::function<void()>& read)
{
    const std::int64_t posted = PostedRecNo();
    if (posted < 0 || state_ != CursorState::Browse)
        return false;
    if (RecNo() == posted) {
        read();
        return true;
    }
    const std::optional<std::size_t> at = PositionOf(static_cast<std::uint32_t>(posted));
    if (!at)
        return false;
    // Afterwards the cursor stands on its own row again.
    struct Back {
        Cursor& c;
        std::int64_t row;
        bool bof, eof;
        ~Back()
        {
            // The row is found again by number, not by its old index, because the callback may
            // have changed view_.
            c.pos_ = row >= 0 ? c.PositionOf(static_cast<std::uint32_t>(row)) : std::nullopt;
            c.bof_ = bof;
            c.eof_ = eof;
        }
    } back{*this, RecNo(), bof_, eof_};
    pos_ = at;
    bof_ = eof_ = false;
    read();
    return true;
}

// Does nothing while the current row is visible or being edited. Otherwise it searches from the
// row's own place, so the next visible row takes over.
void Cursor::LeaveHiddenRow(bool tell)
{
    const std::int64_t r = RecNo();
    if (!Active() || r < 0 || state_ != CursorState::Browse || Visible(static_cast<std::uint32_t>(r)))
        return;
    SettleOnVisible(*pos_);
    if (tell)
        Moved();
}

// A handler that returns false keeps the edit going. pos_ needs no repair, because starting an
// edit or insert does not move it.
void Cursor::Cancel()
{
    if (state_ != CursorState::Edit && state_ != CursorState::Insert)
        return;
    if (BeforeCancel && !BeforeCancel(*this))
        return;
    state_ = CursorState::Browse;
    buffer_.clear();
    memoBuffer_.clear();
    memoTouched_ = false;
    modified_ = false;
    Emit(Notification::Kind::StateChanged);
    if (AfterCancel)
        AfterCancel(*this);
}

bool Cursor::Delete()
{
    if (!Active())
        return Fail("the table is not open");
    // A new row is not in the table yet, so deleting it amounts to cancelling the insert.
    if (state_ == CursorState::Insert) {
        Cancel();
        return true;
    }
    const std::int64_t r = RecNo();
    if (r < 0)
        return Fail("there is no row to delete");
    if (BeforeDelete && !BeforeDelete(*this))
        return false;
    if (state_ == CursorState::Edit) {
        state_ = CursorState::Browse;
        buffer_.clear();
        memoBuffer_.clear();
        modified_ = false;
    }
    // pos_ is not touched here; the Deleted case of TableChanged takes the row out of view_ and
    // picks the next one.
    if (Result res = table_->Delete(static_cast<std::uint32_t>(r), this); !res)
        return Fail(res);
    if (AfterDelete)
        AfterDelete(*this);
    return true;
}

bool Cursor::FlushBuffers() { return CheckBrowseMode(); }

// ================================================================ Cursor: changes from the table

void Cursor::TableChanged(ChangeKind kind, std::uint32_t recno, bool fromSelf)
{
    visibleValid_ = false;
    switch (kind) {
    case ChangeKind::Inserted: {
        const std::size_t p = InsertPosition(recno);
        view_.insert(view_.begin() + static_cast<std::ptrdiff_t>(p), recno);
        // If the tag is exactly one version ahead, this insertion accounts for the difference and
        // the next Reanchor need not copy the order. A view at version 7 moves to 8; with the tag
        // already at 9 it stays at 7 and is copied later.
        if (tag_ && viewVersion_ + 1 == tag_->version)
            viewVersion_ = tag_->version; // still the tag's order
        // Keeps the cursor on the same row: at index 1, an insertion at index 0 moves that row to
        // 2.
        if (pos_ && p <= *pos_)
            ++*pos_;
        Emit(Notification::Kind::RowInserted, -1, recno);
        break;
    }
    // The row keeps its place in view_ even if its key changed. The order is corrected when a
    // later Reanchor copies it from the tag.
    case ChangeKind::Updated:
        Emit(Notification::Kind::RowChanged, -1, recno);
        break;
    case ChangeKind::Deleted: {
        auto p = PositionOf(recno);
        if (p) {
            view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(*p));
            if (tag_ && viewVersion_ + 1 == tag_->version)
                viewVersion_ = tag_->version;
            if (pos_) {
                if (*p < *pos_) {
                    --*pos_;
                } else if (*p == *pos_) {
                    if (state_ == CursorState::Edit) {
                        state_ = CursorState::Browse;
                        buffer_.clear();
                        memoBuffer_.clear();
                        modified_ = false;
                    }
                    // The row is already erased, so its old index names the row after it. In a
                    // view of 2, 5, 8, deleting 5 leaves the cursor on 8; deleting 8 while on it
                    // falls back to 5 with eof_ set.
                    SettleOnVisible(*p);
                }
            }
        }
        Emit(Notification::Kind::RowDeleted, -1, recno);
        break;
    }
    case ChangeKind::Reset:
        view_.clear();
        viewVersion_ = tag_ ? tag_->version : 0;
        pos_.reset();
        bof_ = eof_ = true;
        // An edit loses the row it was based on and is dropped. A pending insert survives, since
        // its buffer began as a blank record.
        if (state_ == CursorState::Edit) {
            state_ = CursorState::Browse;
            buffer_.clear();
            memoBuffer_.clear();
            modified_ = false;
        }
        Emit(Notification::Kind::DataSetChanged);
        break;
    }
    (void)fromSelf;
}

// ================================================================ Cursor: listeners

int Cursor::AddListener(Listener l)
{
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(l));
    return id;
}

void Cursor::RemoveListener(int id)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& p) { return p.first == id; }),
                     listeners_.end());
}

// Calls nest: notifications resume when EnableControls has been called as often as this.
void Cursor::DisableControls() { ++disabled_; }

void Cursor::EnableControls()
{
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0) {
        pendingReset_ = false;
        // One full change stands in for whatever was held back, so listeners reread everything.
        Emit(Notification::Kind::DataSetChanged);
    }
}

void Cursor::Emit(Notification::Kind kind, int field, std::int64_t recno)
{
    // Suppressed notifications are dropped, not queued. Handlers such as AfterScroll and AfterPost
    // are called elsewhere and still run.
    if (disabled_ > 0) {
        pendingReset_ = true;
        return;
    }
    Notification n;
    n.kind = kind;
    n.field = field;
    n.recno = recno;
    // A listener may add or remove listeners while it is called, which would invalidate iteration
    // over listeners_ itself. Such changes take effect from the next notification.
    const auto copy = listeners_;
    for (const auto& [id, l] : copy)
        if (l)
            l(n);
}

} // namespace zw::dbf
