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
    static std::uint64_t counter = 0;
    return ++counter;
}

} // namespace

// ---------------------------------------------------------------- files

Result ReadFileBytes(const std::string& path, std::string* out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::Fail("cannot open " + path + ": " + std::strerror(errno));
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            ::close(fd);
            return Result::Fail("cannot read " + path + ": " + std::strerror(e));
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
    if (!AtomicWriteFile(path, bytes)) {
        const int e = errno;
        return Result::Fail("cannot write " + path + (e != 0 ? ": " + std::string(std::strerror(e)) : std::string()));
    }
    return {};
}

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

std::string MemoPathFor(const std::string& tablePath)
{
    fs::path p(tablePath);
    return FindInFolderNoCase(p.parent_path().string(), p.stem().string() + ".dbt");
}

// ---------------------------------------------------------------- loading

SharedTable::~SharedTable() { CloseFiles(); }

void SharedTable::CloseFiles()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (memoFd_ >= 0)
        ::close(memoFd_);
    fd_ = memoFd_ = -1;
}

Result SharedTable::Load(const std::string& path, const std::vector<IndexDef>& tags,
                         std::shared_ptr<SharedTable>* out)
{
    std::string bytes;
    if (Result r = ReadFileBytes(path, &bytes); !r)
        return r;
    std::shared_ptr<SharedTable> t(new SharedTable());
    t->path_ = path;
    t->generation_ = NextGeneration();
    if (Result r = ParseTable(bytes, &t->image_); !r)
        return Result::Fail(path + ": " + r.message());
    bytes.clear();
    bytes.shrink_to_fit();
    for (const std::string& rec : t->image_.records)
        if (rec[0] != '*')
            ++t->live_;

    if (t->image_.HasMemo()) {
        std::vector<int> memoFields;
        for (std::size_t i = 0; i < t->image_.fields.size(); ++i)
            if (t->image_.fields[i].type == FieldType::Memo)
                memoFields.push_back(static_cast<int>(i));
        t->memos_.assign(t->image_.records.size(), std::vector<std::string>(t->image_.fields.size()));
        t->memoPath_ = MemoPathFor(path);
        std::string memoBytes;
        if (!t->memoPath_.empty() && ReadFileBytes(t->memoPath_, &memoBytes)) {
            MemoFile mf = MemoFile::Parse(std::move(memoBytes));
            t->memoPresent_ = true;
            t->memoFormat_ = mf.format;
            t->memoBlockSize_ = mf.blockSize;
            t->memoNextBlock_ = mf.NextFreeBlock();
            // Damaged block numbers can make many rows share one huge text:
            // what a table may hold in memos is bounded.
            std::size_t total = 0;
            for (std::size_t r = 0; r < t->image_.records.size(); ++r)
                for (int fi : memoFields) {
                    const FieldLayout& f = t->image_.fields[static_cast<std::size_t>(fi)];
                    std::string text = mf.Read(MemoBlockOf(
                        std::string_view(t->image_.records[r]).substr(static_cast<std::size_t>(f.offset),
                                                                      static_cast<std::size_t>(f.width))));
                    total += text.size();
                    if (total > kMaxMemoBytesPerTable)
                        return Result::Fail(t->memoPath_ + ": the memo texts exceed " +
                                            std::to_string(kMaxMemoBytesPerTable >> 20) + " MB; the file is damaged");
                    t->memos_[r][static_cast<std::size_t>(fi)] = std::move(text);
                }
        }
    }
    for (const IndexDef& d : tags) {
        auto tag = std::make_unique<Tag>();
        tag->def = d;
        t->tags_.push_back(std::move(tag));
    }
    *out = std::move(t);
    return {};
}

int SharedTable::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < image_.fields.size(); ++i)
        if (SameName(image_.fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool SharedTable::IsDeleted(std::uint32_t recno) const
{
    return recno >= image_.records.size() || image_.records[recno][0] == '*';
}

const std::string& SharedTable::Memo(std::uint32_t recno, int field) const
{
    static const std::string empty;
    if (recno >= memos_.size() || field < 0 || static_cast<std::size_t>(field) >= memos_[recno].size())
        return empty;
    return memos_[recno][static_cast<std::size_t>(field)];
}

// ---------------------------------------------------------------- tags

namespace {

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

std::vector<IndexDef> SharedTable::TagDefs() const
{
    std::vector<IndexDef> out;
    for (const auto& t : tags_)
        out.push_back(t->def);
    return out;
}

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
            return Result::Fail("the table " + path_ + " has no index \"" + std::string(name) + "\"");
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
        const bool last = i + 1 == values.size();
        if (IsNumericType(f.type)) {
            auto n = ParseNumber(v);
            key += n ? OrderedDouble(*n) : std::string(9, '\0');
        } else if (f.type == FieldType::Logical) {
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

int SharedTable::CompareKeys(const Tag& tag, const std::string& a, const std::string& b) const
{
    int c = a.compare(b);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return tag.def.descending ? -c : c;
}

bool SharedTable::Before(const Tag& tag, std::uint32_t a, std::uint32_t b) const
{
    int c = CompareKeys(tag, tag.keys[a], tag.keys[b]);
    return c < 0 || (c == 0 && a < b);
}

void SharedTable::BuildTag(Tag& t)
{
    const std::uint32_t n = RowCount();
    t.keys.assign(n, std::string());
    t.order.clear();
    t.order.reserve(live_);
    for (std::uint32_t r = 0; r < n; ++r) {
        if (IsDeleted(r))
            continue;
        t.keys[r] = KeyOf(t, image_.records[r]);
        t.order.push_back(r);
    }
    std::sort(t.order.begin(), t.order.end(), [&](std::uint32_t a, std::uint32_t b) { return Before(t, a, b); });
    t.built = true;
    ++t.version;
}

void SharedTable::TagRemove(Tag& t, std::uint32_t recno)
{
    auto it = std::lower_bound(t.order.begin(), t.order.end(), recno,
                               [&](std::uint32_t x, std::uint32_t target) { return Before(t, x, target); });
    if (it == t.order.end() || *it != recno)
        it = std::find(t.order.begin(), t.order.end(), recno);
    if (it != t.order.end())
        t.order.erase(it);
    ++t.version;
}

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
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            return Result::Fail("cannot open " + path_ + " for writing: " + std::strerror(errno));
    }
    if (!headerCleaned_) {
        // No .mdx is kept in step with the rows written here, so the header
        // must not send other readers to one.
        if (image_.header.size() > 28 && image_.header[28] != 0) {
            if (Result r = WriteAt(fd_, 28, std::string_view("\0", 1), path_); !r)
                return r;
            image_.header[28] = 0;
            image_.productionIndex = false;
        }
        headerCleaned_ = true;
    }
    return {};
}

Result SharedTable::WriteAt(int fd, std::uint64_t offset, std::string_view bytes, const std::string& what)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Result::Fail("cannot write " + what + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result SharedTable::WriteHeaderCount(std::uint32_t count)
{
    std::string h = image_.header;
    StampHeader(h, count);
    if (Result r = WriteAt(fd_, 1, std::string_view(h).substr(1, 7), path_); !r)
        return r;
    image_.header = std::move(h);
    return {};
}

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
            return Result::Fail("the memo file of " + path_ + " is missing");
        const std::string& text = wanted[i];
        std::string raw(static_cast<std::size_t>(f.width), ' ');
        if (!text.empty()) {
            // New text goes to fresh blocks at the end of the memo file; the
            // old blocks are left as they are, as dBase does.
            MemoFile mf;
            mf.format = memoFormat_;
            mf.blockSize = memoBlockSize_;
            const std::string blocks = mf.BlocksFor(text);
            if (memoFd_ < 0) {
                memoFd_ = ::open(memoPath_.c_str(), O_RDWR | O_CLOEXEC);
                if (memoFd_ < 0)
                    return Result::Fail("cannot open " + memoPath_ + ": " + std::strerror(errno));
            }
            const std::uint32_t block = memoNextBlock_;
            const std::uint64_t count = blocks.size() / memoBlockSize_;
            if (block + count > 0xFFFFFFFFull)
                return Result::Fail("the memo file " + memoPath_ + " is full");
            if (Result r = WriteAt(memoFd_, static_cast<std::uint64_t>(block) * memoBlockSize_, blocks, memoPath_); !r)
                return r;
            const std::uint32_t next = block + static_cast<std::uint32_t>(count);
            std::string head(4, '\0');
            WriteLe32(head, 0, next);
            if (Result r = WriteAt(memoFd_, 0, head, memoPath_); !r)
                return r;
            memoNextBlock_ = next;
            EncodeMemoBlock(block, raw);
        }
        rec.replace(static_cast<std::size_t>(f.offset), raw.size(), raw);
        (*stored)[i] = text;
    }
    return {};
}

Result SharedTable::Update(std::uint32_t recno, const std::string& record, const std::vector<std::string>* memos,
                           const Cursor* origin)
{
    if (recno >= RowCount() || IsDeleted(recno))
        return Result::Fail("the row no longer exists in " + path_);
    if (record.size() != image_.recordLength)
        return Result::Fail("internal error: record of the wrong length");
    if (Result r = OpenForWrite(); !r)
        return r;
    std::string rec = record;
    rec[0] = ' ';
    const bool memoTable = image_.HasMemo() && recno < memos_.size();
    std::vector<std::string> stored;
    if (memoTable && memos)
        if (Result r = StoreMemos(rec, memos_[recno], *memos, &stored); !r)
            return r;
    const std::uint64_t at = image_.headerLength + static_cast<std::uint64_t>(recno) * image_.recordLength;
    if (Result r = WriteAt(fd_, at, rec, path_); !r)
        return r;
    image_.records[recno] = std::move(rec);
    if (memoTable && memos)
        memos_[recno] = std::move(stored);
    for (auto& t : tags_) {
        if (!t->built)
            continue;
        std::string key = KeyOf(*t, image_.records[recno]);
        if (key != t->keys[recno]) {
            TagRemove(*t, recno);
            t->keys[recno] = std::move(key);
            TagInsert(*t, recno);
        }
    }
    Notify(ChangeKind::Updated, recno, origin);
    return {};
}

Result SharedTable::Append(const std::string& record, const std::vector<std::string>* memos, const Cursor* origin,
                           std::uint32_t* recnoOut)
{
    if (record.size() != image_.recordLength)
        return Result::Fail("internal error: record of the wrong length");
    if (RowCount() == 0xFFFFFFFFu)
        return Result::Fail("the table " + path_ + " is full");
    if (Result r = OpenForWrite(); !r)
        return r;
    const std::uint32_t recno = RowCount();
    std::string rec = record;
    rec[0] = ' ';
    std::vector<std::string> stored;
    if (image_.HasMemo()) {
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
    if (Result r = WriteAt(fd_, at, rec + '\x1A', path_); !r)
        return r;
    if (Result r = WriteHeaderCount(recno + 1); !r)
        return r;
    image_.records.push_back(rec);
    if (image_.HasMemo())
        memos_.push_back(std::move(stored));
    ++live_;
    for (auto& t : tags_) {
        if (!t->built)
            continue;
        t->keys.push_back(KeyOf(*t, rec));
        TagInsert(*t, recno);
    }
    *recnoOut = recno;
    Notify(ChangeKind::Inserted, recno, origin);
    return {};
}

Result SharedTable::Delete(std::uint32_t recno, const Cursor* origin)
{
    if (recno >= RowCount() || IsDeleted(recno))
        return Result::Fail("the row no longer exists in " + path_);
    if (Result r = OpenForWrite(); !r)
        return r;
    const std::uint64_t at = image_.headerLength + static_cast<std::uint64_t>(recno) * image_.recordLength;
    if (Result r = WriteAt(fd_, at, "*", path_); !r)
        return r;
    image_.records[recno][0] = '*';
    --live_;
    for (auto& t : tags_)
        if (t->built)
            TagRemove(*t, recno);
    Notify(ChangeKind::Deleted, recno, origin);
    return {};
}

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
    image_.records.clear();
    memos_.clear();
    live_ = 0;
    generation_ = NextGeneration();
    for (auto& t : tags_) {
        t->keys.clear();
        t->order.clear();
        ++t->version;
    }
    Result memoResult;
    if (memoPresent_) {
        // The rows are gone already; an old memo file left behind is only
        // dead space, so its failure is reported but changes nothing above.
        std::string memo = EmptyMemoFile();
        if (memoFormat_ == MemoFormat::Dbase4) {
            memo.assign(memoBlockSize_, '\0');
            WriteLe32(memo, 0, 1);
            memo[20] = static_cast<char>(memoBlockSize_ & 0xFF);
            memo[21] = static_cast<char>((memoBlockSize_ >> 8) & 0xFF);
        }
        memoResult = WriteFileReplacing(memoPath_, memo);
        if (memoResult)
            memoNextBlock_ = 1;
    }
    Notify(ChangeKind::Reset, 0, origin);
    return memoResult;
}

void SharedTable::Attach(Cursor* c) { cursors_.push_back(c); }

void SharedTable::Detach(Cursor* c) { cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end()); }

void SharedTable::Notify(ChangeKind kind, std::uint32_t recno, const Cursor* origin)
{
    // A listener may open or close cursors: walk a copy.
    std::vector<Cursor*> copy = cursors_;
    for (Cursor* c : copy)
        if (std::find(cursors_.begin(), cursors_.end(), c) != cursors_.end())
            c->TableChanged(kind, recno, c == origin);
}

} // namespace zw::dbf::detail
