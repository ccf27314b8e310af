/*
 * Keeps one table file, its memo file and its in-memory key orders in step. Load parses the file
 * into an image, opens the memo file for reading and stores tag definitions, which FindTag
 * resolves and sorts on first use. Update, Append and Delete open the table for writing through
 * OpenForWrite, store memo text before the row that points to it, write the row, and then change
 * the image, the built tags and the cursors, in that order. Empty replaces the whole file instead,
 * so it must drop the open descriptors and take a new generation. Rows, keys and tag orders share
 * one numbering, the zero-based record number.
 */
#include "platform/dbf/dbf_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dbf/dbf_cursor.h"
#include "platform/files.h"

namespace zw::dbf::detail {

namespace fs = std::filesystem;

namespace {

// Generations are unique across every table image of the run, so that a
// bookmark of a closed and reloaded table never passes for a live one.
std::uint64_t NextGeneration()
{
    // Counting starts at 1, so no table gets generation 0 from here.
    static std::uint64_t counter = 0;
    return ++counter;
}

} // namespace

// ---------------------------------------------------------------- files

Result ReadFileBytes(const std::string& path, std::string* out)
{
    // The bytes gather in a local string and reach the caller's string at the end, so a failed
    // read leaves `out` untouched.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::Fail(ErrorCode::OpenFailed, path, std::strerror(errno), "cannot open " + path + ": " + std::strerror(errno));
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal can interrupt a read before any byte arrives; the same read is then tried
            // again.
            if (errno == EINTR)
                continue;
            // Saved before close, which may set errno itself and hide the reason for the failed
            // read.
            int e = errno;
            ::close(fd);
            return Result::Fail(ErrorCode::ReadFailed, path, std::strerror(e), "cannot read " + path + ": " + std::strerror(e));
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    *out = std::move(bytes);
    return {};
}

Result WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    // A table or memo file that is replaced keeps its permissions; a new one
    // gets those of a new document under the user's umask.
    errno = 0;
    // errno is cleared before this call and copied right after it, so the message can't carry the
    // reason of some earlier failure. When it is still 0, the message ends after the path.
    if (!AtomicWriteFile(path, bytes)) {
        const int e = errno;
        const std::string reason = e != 0 ? std::string(std::strerror(e)) : std::string();
        return Result::Fail(ErrorCode::WriteFailed, path, reason,
                            "cannot write " + path + (reason.empty() ? reason : ": " + reason));
    }
    return {};
}

// An exact match wins over one that differs in case, which matters where the file system lets both
// exist. With an empty folder the current directory is searched and the bare name comes back,
// without a "./" in front. A folder that can't be read gives the same empty result as a missing
// file.
std::string FindInFolderNoCase(const std::string& folder, const std::string& name)
{
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    const fs::path exact = dir / name;
    if (fs::exists(exact, ec))
        return (folder.empty() ? fs::path(name) : exact).string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string found = it->path().filename().string();
        if (SameName(found, name))
            return (folder.empty() ? fs::path(found) : dir / found).string();
    }
    return {};
}

// For "data/Cust.dbf" this looks in "data" for "Cust.dbt", and the folder search also accepts
// "CUST.DBT".
std::string MemoPathFor(const std::string& tablePath)
{
    fs::path p(tablePath);
    return FindInFolderNoCase(p.parent_path().string(), p.stem().string() + ".dbt");
}

// ---------------------------------------------------------------- loading

SharedTable::~SharedTable() { CloseFiles(); }

// The descriptors go back to -1, so a second call does nothing and the write paths open their
// files anew when they next need them.
void SharedTable::CloseFiles()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (memoFd_ >= 0)
        ::close(memoFd_);
    if (memoReadFd_ >= 0)
        ::close(memoReadFd_);
    fd_ = memoFd_ = memoReadFd_ = -1;
}

// Can be called again to reopen the memo file, as Empty does after replacing it. The memo counts
// as present once the open and the size query have both succeeded; an empty path is a success with
// no memo.
Result SharedTable::OpenMemo()
{
    if (memoReadFd_ >= 0)
        ::close(memoReadFd_);
    memoReadFd_ = -1;
    memoPresent_ = false;
    if (memoPath_.empty())
        return {};
    memoReadFd_ = ::open(memoPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (memoReadFd_ < 0)
        return Result::Fail(ErrorCode::OpenFailed, memoPath_, std::strerror(errno), "cannot open " + memoPath_ + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(memoReadFd_, &st) != 0)
        return Result::Fail(ErrorCode::ReadFailed, memoPath_, std::strerror(errno), "cannot read " + memoPath_ + ": " + std::strerror(errno));
    // A memo file shorter than one block gives a shorter header string, and a failed read gives an
    // empty one; the real file size is passed along with it.
    std::string head(kMemoBlockSize, '\0');
    const ssize_t n = ::pread(memoReadFd_, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    memo_ = MemoFile::FromHeader(head, static_cast<std::uint64_t>(st.st_size));
    memoPresent_ = true;
    return {};
}

// `out` is set at the very end, so a caller never gets a half-loaded table. Tag definitions are
// copied without a check here: one that names a missing field makes FindTag fail later, not the
// load.
Result SharedTable::Load(const std::string& path, const std::vector<IndexDef>& tags,
                         std::shared_ptr<SharedTable>* out)
{
    std::string bytes;
    if (Result r = ReadFileBytes(path, &bytes); !r)
        return r;
    // The constructor is private, so std::make_shared can't reach it.
    std::shared_ptr<SharedTable> t(new SharedTable());
    t->path_ = path;
    t->generation_ = NextGeneration();
    if (Result r = ParseTable(bytes, &t->image_); !r)
        return r.WithSubject(path);
    // The parsed image is used from here on; freeing the raw file bytes now avoids holding a large
    // table twice while the rest loads.
    bytes.clear();
    bytes.shrink_to_fit();
    // live_ counts the rows not flagged '*'. Append and Delete adjust it later, so this is the one
    // full count.
    for (std::uint32_t r = 0; r < t->image_.rowCount; ++r)
        if (t->image_.Row(r)[0] != '*')
            ++t->live_;

    if (t->image_.HasMemo()) {
        // A missing or unreadable memo file leaves the memos empty and the
        // table read only for them.
        t->memoPath_ = MemoPathFor(path);
        if (!t->OpenMemo())
            t->memoPresent_ = false;
    }
    for (const IndexDef& d : tags) {
        auto tag = std::make_unique<Tag>();
        tag->def = d;
        t->tags_.push_back(std::move(tag));
    }
    *out = std::move(t);
    return {};
}

// Returns the first match, or -1, which callers must test before using it as an index.
int SharedTable::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < image_.fields.size(); ++i)
        if (SameName(image_.fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// A record number past the end counts as deleted, so callers needn't check the range first.
bool SharedTable::IsDeleted(std::uint32_t recno) const
{
    return recno >= image_.rowCount || image_.Row(recno)[0] == '*';
}

// Returns empty text for a missing memo file, a row or field out of range, and a field that isn't
// a memo. The deleted flag isn't looked at, so a deleted row's text can still be read.
std::string SharedTable::Memo(std::uint32_t recno, int field, std::size_t limit) const
{
    if (!memoPresent_ || recno >= image_.rowCount || field < 0 ||
        static_cast<std::size_t>(field) >= image_.fields.size())
        return {};
    const FieldLayout& f = image_.fields[static_cast<std::size_t>(field)];
    if (f.type != FieldType::Memo)
        return {};
    const std::uint32_t block =
        MemoBlockOf(image_.Row(recno).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width)));
    const int fd = memoReadFd_;
    // The reader callback captures nothing and gets the descriptor through its context pointer.
    // The const_cast serves that untyped pointer; the callback just reads the value.
    return memo_.Read(
        block,
        [](void* context, std::uint64_t offset, std::size_t n, std::string* text) {
            const int fd = *static_cast<const int*>(context);
            text->assign(n, '\0');
            std::size_t done = 0;
            while (done < n) {
                const ssize_t got = ::pread(fd, text->data() + done, n - done, static_cast<off_t>(offset + done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return false;
                // The end of the file isn't an error: the text is cut to the bytes that were
                // there. Asking for 512 bytes with 200 left gives 200 and success.
                if (got == 0)
                    break;
                done += static_cast<std::size_t>(got);
            }
            text->resize(done);
            return true;
        },
        const_cast<int*>(&fd), limit);
}

// The result has one entry per field, empty for those that aren't memos, so it lines up by index
// with the `old` and `wanted` lists of StoreMemos.
std::vector<std::string> SharedTable::MemosOf(std::uint32_t recno) const
{
    std::vector<std::string> texts(image_.fields.size());
    for (std::size_t i = 0; i < image_.fields.size(); ++i)
        if (image_.fields[i].type == FieldType::Memo)
            texts[i] = Memo(recno, static_cast<int>(i));
    return texts;
}

// ---------------------------------------------------------------- tags

namespace {

// Turns a double into 9 bytes whose plain byte order is numeric order. Positive numbers get their
// sign bit flipped and negative ones all their bits, which puts negatives first and reverses their
// magnitudes. So -1.0 (BFF0...) becomes 400F FF... and 1.0 (3FF0...) becomes BFF0 00..., which
// sorts after it. The high byte goes first. The leading 1 byte puts every number after a field
// without one, whose key is nine zero bytes.
std::string OrderedDouble(double d)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    if (u & 0x8000000000000000ull)
        u = ~u;
    else
        u ^= 0x8000000000000000ull;
    std::string out(9, '\1');
    for (int i = 0; i < 8; ++i)
        out[1 + i] = static_cast<char>((u >> (56 - 8 * i)) & 0xFF);
    return out;
}

bool IsNumericType(FieldType t)
{
    return t == FieldType::Numeric || t == FieldType::Float || t == FieldType::Long || t == FieldType::Double;
}

// Blanks are dropped wherever they stand, so "LAST + FIRST" gives "LAST" and "FIRST". Empty parts
// are kept: "LAST+" gives "LAST" and an empty name, and an empty expression gives one empty name.
std::vector<std::string> SplitExpression(std::string_view e)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : e) {
        if (c == '+') {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

} // namespace

// Besides the tags given to Load, this lists those FindTag has added for field names and
// expressions.
std::vector<IndexDef> SharedTable::TagDefs() const
{
    std::vector<IndexDef> out;
    for (const auto& t : tags_)
        out.push_back(t->def);
    return out;
}

// Works in three steps: find or create the tag, resolve its expression to field indices, and sort
// it if that hasn't been done. Tags are held by unique_ptr, so the pointer handed out stays valid
// when tags_ grows later.
Result SharedTable::FindTag(std::string_view name, Tag** out)
{
    Tag* tag = nullptr;
    for (auto& t : tags_)
        if (SameName(t->def.name, name)) {
            tag = t.get();
            break;
        }
    if (!tag) {
        // A tag named after a field orders by that field; a '+' expression
        // orders by the fields it joins.
        if (FieldIndex(name) < 0 && name.find('+') == std::string_view::npos)
            return Result::Fail(ErrorCode::NoIndex, path_, std::string(name), "the table " + path_ + " has no index \"" + std::string(name) + "\"");
        auto t = std::make_unique<Tag>();
        t->def.name = std::string(name);
        t->def.expression = std::string(name);
        tags_.push_back(std::move(t));
        tag = tags_.back().get();
    }
    if (tag->parts.empty()) {
        for (const std::string& part : SplitExpression(tag->def.expression)) {
            int fi = FieldIndex(part);
            if (fi < 0 || image_.fields[static_cast<std::size_t>(fi)].type == FieldType::Memo) {
                // An empty list marks the expression as unresolved. Leaving the parts found so far
                // would make the next call take them for the whole key.
                tag->parts.clear();
                return Result::Fail("the index \"" + tag->def.name + "\" names \"" + part +
                                    "\", which is not an indexable field of " + path_);
            }
            tag->parts.push_back(fi);
        }
    }
    if (!tag->built)
        BuildTag(*tag);
    *out = tag;
    return {};
}

// Joins the key bytes of the tag's fields in order, so that comparing two keys as bytes compares
// the rows field by field. Numbers take 9 bytes and logicals one (0 for no value, 1 for false, 2
// for true); other fields keep their raw bytes. Its length must agree with KeyWidth, and SeekKey
// must encode the same way.
std::string SharedTable::KeyOf(const Tag& tag, std::string_view record) const
{
    std::string key;
    for (int fi : tag.parts) {
        const FieldLayout& f = image_.fields[static_cast<std::size_t>(fi)];
        std::string_view raw = record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
        if (IsNumericType(f.type)) {
            auto v = DecodeNumber(f, raw);
            key += v ? OrderedDouble(*v) : std::string(9, '\0');
        } else if (f.type == FieldType::Logical) {
            auto b = DecodeLogical(raw);
            key += static_cast<char>(b ? (*b ? 2 : 1) : 0);
        } else {
            key += raw;
        }
    }
    return key;
}

// Builds a key to compare with those of KeyOf from text values, one per part. With fewer values
// than parts it stops early and gives a prefix of a full key. With `partial`, the last text value
// isn't padded: for fields of widths 10 and 5, "SMITH" and "JO" give "SMITH", five blanks and
// "JO", which is 12 bytes instead of 15.
std::string SharedTable::SeekKey(const Tag& tag, const std::vector<std::string>& values, bool partial) const
{
    std::string key;
    bool allText = true;
    std::size_t totalWidth = 0;
    for (int fi : tag.parts) {
        const FieldLayout& f = image_.fields[static_cast<std::size_t>(fi)];
        allText = allText && (f.type == FieldType::Character || f.type == FieldType::Date);
        totalWidth += static_cast<std::size_t>(f.width);
    }
    // This applies only when every part is text, since a single string can't stand for the encoded
    // bytes of a number or logical. The value is cut to the joined width before padding, so the
    // subtraction below can't wrap.
    if (values.size() == 1 && tag.parts.size() > 1 && allText) {
        // One value for an expression tag: the joined key itself.
        key = values[0].substr(0, std::min(values[0].size(), totalWidth));
        if (!partial)
            key.append(totalWidth - key.size(), ' ');
        return key;
    }
    for (std::size_t i = 0; i < tag.parts.size() && i < values.size(); ++i) {
        const FieldLayout& f = image_.fields[static_cast<std::size_t>(tag.parts[i])];
        const std::string& v = values[i];
        // Last among the given values, not among the tag's parts, so a single value for a tag of
        // several parts can still be a prefix.
        const bool last = i + 1 == values.size();
        if (IsNumericType(f.type)) {
            auto n = ParseNumber(v);
            key += n ? OrderedDouble(*n) : std::string(9, '\0');
        } else if (f.type == FieldType::Logical) {
            // The text is first encoded as the field would store it and then decoded as KeyOf
            // does, so both give the same key byte. Text that can't be encoded counts as a blank
            // field.
            std::string raw = " ";
            FieldLayout lf = f;
            if (!EncodeText(lf, v, 0, raw))
                raw = " ";
            auto b = DecodeLogical(raw);
            key += static_cast<char>(b ? (*b ? 2 : 1) : 0);
        } else {
            std::string part = v.substr(0, std::min(v.size(), static_cast<std::size_t>(f.width)));
            if (!(partial && last))
                part.append(static_cast<std::size_t>(f.width) - part.size(), ' ');
            key += part;
        }
    }
    return key;
}

// Must match what KeyOf produces byte for byte, because KeyColumn finds a row's key by multiplying
// the record number by this width. A character field of width 10 joined with a numeric one gives
// 10 + 9 = 19.
std::size_t SharedTable::KeyWidth(const Tag& tag) const
{
    std::size_t width = 0;
    for (int fi : tag.parts) {
        const FieldLayout& f = image_.fields[static_cast<std::size_t>(fi)];
        width += IsNumericType(f.type) ? 9 : f.type == FieldType::Logical ? 1 : static_cast<std::size_t>(f.width);
    }
    return width;
}

int SharedTable::CompareKeys(const Tag& tag, std::string_view a, std::string_view b) const
{
    // The comparison is by unsigned byte, as the number encoding needs, and a key that is a prefix
    // of another sorts before it. The result is reduced to -1, 0 or 1 before the sign is turned
    // for a descending tag.
    int c = a.compare(b);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return tag.def.descending ? -c : c;
}

// Equal keys fall back to the record number, so no two rows tie and each has one exact place for
// the binary searches. The fallback ignores direction: with the same key, record 4 comes before
// record 9 in a descending tag too.
bool SharedTable::Before(const Tag& tag, std::uint32_t a, std::uint32_t b) const
{
    int c = CompareKeys(tag, tag.keys[a], tag.keys[b]);
    return c < 0 || (c == 0 && a < b);
}

// Keys get a slot for every record, deleted ones included, while the order lists live rows only.
// With 4 records of which number 2 is deleted, there are 4 slots, slot 2 holds zero bytes, and the
// order has 3 entries. Append relies on this, as it adds its key at the end.
void SharedTable::BuildTag(Tag& t)
{
    const std::uint32_t n = RowCount();
    t.keys.Reset(KeyWidth(t), n);
    t.order.clear();
    t.order.reserve(live_);
    for (std::uint32_t r = 0; r < n; ++r) {
        if (IsDeleted(r))
            continue;
        t.keys.Set(r, KeyOf(t, image_.Row(r)));
        t.order.push_back(r);
    }
    std::sort(t.order.begin(), t.order.end(), [&](std::uint32_t a, std::uint32_t b) { return Before(t, a, b); });
    t.built = true;
    ++t.version;
}

// The binary search needs the key the row was sorted under, so this must run before that key is
// overwritten.
void SharedTable::TagRemove(Tag& t, std::uint32_t recno)
{
    auto it = std::lower_bound(t.order.begin(), t.order.end(), recno,
                               [&](std::uint32_t x, std::uint32_t target) { return Before(t, x, target); });
    // If the search doesn't land on the row, a plain scan of the order looks for it.
    if (it == t.order.end() || *it != recno)
        it = std::find(t.order.begin(), t.order.end(), recno);
    if (it != t.order.end())
        t.order.erase(it);
    ++t.version;
}

// The row's key must already be in `keys`, since the search compares through it, and the row must
// not be in the order yet.
void SharedTable::TagInsert(Tag& t, std::uint32_t recno)
{
    auto it = std::lower_bound(t.order.begin(), t.order.end(), recno,
                               [&](std::uint32_t x, std::uint32_t target) { return Before(t, x, target); });
    t.order.insert(it, recno);
    ++t.version;
}

// ---------------------------------------------------------------- writing

Result SharedTable::OpenForWrite()
{
    // The descriptor stays open for later writes; CloseFiles resets it, and the next write opens
    // the path again.
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return Result::Fail(ErrorCode::OpenFailed, path_, std::strerror(errno), "cannot open " + path_ + " for writing: " + std::strerror(errno));
    }
    if (!headerCleaned_) {
        // No .mdx is kept in step with the rows written here, so the header
        // must not send other readers to one.
        if (image_.header.size() > 28 && image_.header[28] != 0) {
            // The file is changed before the image and before headerCleaned_ is set, so a failure
            // here stops the row write and the next write tries again.
            if (Result r = WriteAt(fd_, 28, std::string_view("\0", 1), path_); !r)
                return r;
            image_.header[28] = 0;
            image_.productionIndex = false;
        }
        headerCleaned_ = true;
    }
    return {};
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. An error
// after a partial write leaves the bytes already written in the file.
Result SharedTable::WriteAt(int fd, std::uint64_t offset, std::string_view bytes, const std::string& what)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Result::Fail(ErrorCode::WriteFailed, what, std::strerror(errno), "cannot write " + what + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Needs the descriptor from OpenForWrite. It stamps a copy of the header and writes bytes 1 to 7
// of it, which hold the date of the last update and the record count; the image takes the copy
// once the write has succeeded.
Result SharedTable::WriteHeaderCount(std::uint32_t count)
{
    std::string h = image_.header;
    StampHeader(h, count);
    if (Result r = WriteAt(fd_, 1, std::string_view(h).substr(1, 7), path_); !r)
        return r;
    image_.header = std::move(h);
    return {};
}

// Fields whose text is unchanged, or that lie past the end of `wanted`, keep the block number
// already in `rec`, so a caller that updates a row must pass in its present ones. Emptied text
// writes no block and blanks the field.
Result SharedTable::StoreMemos(std::string& rec, const std::vector<std::string>& old,
                               const std::vector<std::string>& wanted, std::vector<std::string>* stored)
{
    *stored = old;
    stored->resize(image_.fields.size());
    for (std::size_t i = 0; i < image_.fields.size(); ++i) {
        const FieldLayout& f = image_.fields[i];
        if (f.type != FieldType::Memo || i >= wanted.size() || wanted[i] == (*stored)[i])
            continue;
        if (!memoPresent_)
            return Result::Fail(ErrorCode::MemoMissing, path_, {}, "the memo file of " + path_ + " is missing");
        const std::string& text = wanted[i];
        std::string raw(static_cast<std::size_t>(f.width), ' ');
        if (!text.empty()) {
            // New text goes to fresh blocks at the end of the memo file; the
            // old blocks are left as they are, as dBase does.
            const std::string blocks = memo_.BlocksFor(text);
            if (memoFd_ < 0) {
                memoFd_ = ::open(memoPath_.c_str(), O_RDWR | O_CLOEXEC);
                if (memoFd_ < 0)
                    return Result::Fail(ErrorCode::OpenFailed, memoPath_, std::strerror(errno), "cannot open " + memoPath_ + ": " + std::strerror(errno));
            }
            const std::uint32_t block = memo_.NextFreeBlock();
            const std::uint64_t count = blocks.size() / memo_.blockSize;
            // The sum is taken in 64 bits, so it can't wrap before the test. It keeps the next
            // free block number within the 32 bits the memo header has for it.
            if (block + count > 0xFFFFFFFFull)
                return Result::Fail(ErrorCode::Full, memoPath_, {}, "the memo file " + memoPath_ + " is full");
            // With 512-byte blocks, 1024 bytes stored at block 8 go to offset 4096, and the next
            // free block is 10.
            const std::uint64_t at = static_cast<std::uint64_t>(block) * memo_.blockSize;
            if (Result r = WriteAt(memoFd_, at, blocks, memoPath_); !r)
                return r;
            memo_.size = std::max<std::uint64_t>(memo_.size, at + blocks.size());
            const std::uint32_t next = block + static_cast<std::uint32_t>(count);
            std::string head(4, '\0');
            // The text is written before the header moves past it, and the row gets its block
            // number after both. A failure in between leaves unused blocks, not a row that points
            // at missing text.
            WriteLe32(head, 0, next);
            if (Result r = WriteAt(memoFd_, 0, head, memoPath_); !r)
                return r;
            EncodeMemoBlock(block, raw);
        }
        rec.replace(static_cast<std::size_t>(f.offset), raw.size(), raw);
        (*stored)[i] = text;
    }
    return {};
}

// The steps that can fail come first: memo text, then the row in the file. The image, the tags and
// the cursors follow once the row is written. A null `memos` leaves the block numbers in `record`
// as they are.
Result SharedTable::Update(std::uint32_t recno, const std::string& record, const std::vector<std::string>* memos,
                           const Cursor* origin)
{
    if (recno >= RowCount() || IsDeleted(recno))
        return Result::Fail(ErrorCode::RowGone, path_, {}, "the row no longer exists in " + path_);
    if (record.size() != image_.recordLength)
        return Result::Fail("internal error: record of the wrong length");
    if (Result r = OpenForWrite(); !r)
        return r;
    std::string rec = record;
    // Marks the row live whatever flag byte the caller passed; `rec` is a copy because this byte
    // and the memo fields may change.
    rec[0] = ' ';
    const bool memoTable = image_.HasMemo();
    std::vector<std::string> stored;
    if (memoTable && memos)
        if (Result r = StoreMemos(rec, MemosOf(recno), *memos, &stored); !r)
            return r;
    // Widened to 64 bits before the multiplication, as a large table's offset wouldn't fit in 32.
    const std::uint64_t at = image_.headerLength + static_cast<std::uint64_t>(recno) * image_.recordLength;
    if (Result r = WriteAt(fd_, at, rec, path_); !r)
        return r;
    std::memcpy(image_.RowData(recno), rec.data(), rec.size());
    for (auto& t : tags_) {
        if (!t->built)
            continue;
        // The image already holds the new record, while `keys` still holds the old key. A row
        // whose key didn't change keeps its place, and the tag's version stays the same.
        std::string key = KeyOf(*t, image_.Row(recno));
        if (key != t->keys[recno]) {
            // Remove, set, insert: the removal searches by the old key and the insertion by the
            // new one.
            TagRemove(*t, recno);
            t->keys.Set(recno, key);
            TagInsert(*t, recno);
        }
    }
    Notify(ChangeKind::Updated, recno, origin);
    return {};
}

// Writes the row at the end and raises the count afterwards, so the header doesn't count a row
// that isn't there. If raising it fails, the image is unchanged and the next append writes at the
// same offset.
Result SharedTable::Append(const std::string& record, const std::vector<std::string>* memos, const Cursor* origin,
                           std::uint32_t* recnoOut)
{
    if (record.size() != image_.recordLength)
        return Result::Fail("internal error: record of the wrong length");
    // The highest 32-bit count is refused because recno + 1 would wrap to 0; the second test keeps
    // the row buffer within what its string type can hold.
    if (RowCount() == 0xFFFFFFFFu || image_.rows.size() + image_.recordLength > image_.rows.max_size())
        return Result::Fail(ErrorCode::Full, path_, {}, "the table " + path_ + " is full");
    if (Result r = OpenForWrite(); !r)
        return r;
    const std::uint32_t recno = RowCount();
    std::string rec = record;
    rec[0] = ' ';
    std::vector<std::string> stored;
    if (image_.HasMemo()) {
        // Block numbers in the caller's record, perhaps copied from another row, are blanked so
        // that two rows don't share memo text. The old texts are passed as empty, so only
        // non-empty new ones get blocks.
        for (const FieldLayout& f : image_.fields)
            if (f.type == FieldType::Memo)
                rec.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width),
                            static_cast<std::size_t>(f.width), ' ');
        // Memo blocks first: a failure there appends nothing.
        if (Result r = StoreMemos(rec, std::vector<std::string>(image_.fields.size()),
                                  memos ? *memos : std::vector<std::string>(), &stored);
            !r)
            return r;
    }
    const std::uint64_t at = image_.headerLength + static_cast<std::uint64_t>(recno) * image_.recordLength;
    // The end mark 0x1A sits where the next row will start, so the next append overwrites it. With
    // a 97-byte header and 20-byte records, record 3 fills bytes 157 to 176 and the mark is at
    // 177.
    if (Result r = WriteAt(fd_, at, rec + '\x1A', path_); !r)
        return r;
    if (Result r = WriteHeaderCount(recno + 1); !r)
        return r;
    image_.rows += rec;
    ++image_.rowCount;
    ++live_;
    for (auto& t : tags_) {
        if (!t->built)
            continue;
        // The key column has one slot per record, so the new key lands in slot `recno`. It must be
        // there before TagInsert compares with it.
        t->keys.PushBack(KeyOf(*t, rec));
        TagInsert(*t, recno);
    }
    *recnoOut = recno;
    Notify(ChangeKind::Inserted, recno, origin);
    return {};
}

// Changes just the flag byte in the file; the rest of the record, its memo blocks and its key
// slots stay, and later record numbers don't move.
Result SharedTable::Delete(std::uint32_t recno, const Cursor* origin)
{
    if (recno >= RowCount() || IsDeleted(recno))
        return Result::Fail(ErrorCode::RowGone, path_, {}, "the row no longer exists in " + path_);
    if (Result r = OpenForWrite(); !r)
        return r;
    const std::uint64_t at = image_.headerLength + static_cast<std::uint64_t>(recno) * image_.recordLength;
    if (Result r = WriteAt(fd_, at, "*", path_); !r)
        return r;
    image_.RowData(recno)[0] = '*';
    --live_;
    // The key slot still holds the row's key, so the removal can search by it even though the row
    // is now flagged.
    for (auto& t : tags_)
        if (t->built)
            TagRemove(*t, recno);
    Notify(ChangeKind::Deleted, recno, origin);
    return {};
}

// The table file is replaced by a header with count 0 and an end mark. If that fails, nothing in
// memory has changed. A memo failure after it is returned too, but by then the table is empty and
// the cursors are told so.
Result SharedTable::Empty(const Cursor* origin)
{
    std::string header = image_.header;
    if (header.size() > 28)
        header[28] = 0;
    StampHeader(header, 0);
    if (Result r = WriteFileReplacing(path_, header + '\x1A'); !r)
        return r;
    CloseFiles(); // the old descriptors name the replaced file
    headerCleaned_ = true;
    image_.header = std::move(header);
    image_.productionIndex = false;
    image_.rows.clear();
    image_.rows.shrink_to_fit();
    image_.rowCount = 0;
    live_ = 0;
    generation_ = NextGeneration();
    // Built tags stay marked as built with nothing in them, so later appends insert into them
    // directly.
    for (auto& t : tags_) {
        t->keys.Clear();
        t->order.clear();
        ++t->version;
    }
    Result memoResult;
    if (memoPresent_) {
        // The rows are gone already; an old memo file left behind is only
        // dead space, so its failure is reported but changes nothing above.
        memoResult = WriteFileReplacing(memoPath_, EmptyMemoFile(memo_.format, memo_.blockSize));
        // The old descriptors name the replaced file.
        if (Result r = OpenMemo(); !r && memoResult)
            memoResult = r;
    }
    Notify(ChangeKind::Reset, 0, origin);
    return memoResult;
}

void SharedTable::Attach(Cursor* c) { cursors_.push_back(c); }

void SharedTable::Detach(Cursor* c) { cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end()); }

// The cursor that made the change is told as well, with a flag that says it was the origin.
void SharedTable::Notify(ChangeKind kind, std::uint32_t recno, const Cursor* origin)
{
    // A listener may open or close cursors: walk a copy.
    std::vector<Cursor*> copy = cursors_;
    // An earlier listener may have detached a cursor that is still in the copy, so each pointer is
    // looked up in the current list before it is used. Cursors attached during the walk aren't
    // told of this change.
    for (Cursor* c : copy)
        if (std::find(cursors_.begin(), cursors_.end(), c) != cursors_.end())
            c->TableChanged(kind, recno, c == origin);
}

} // namespace zw::dbf::detail
