/*
 * Builds a table's production index in memory as one string of 512-byte pages, then saves it. For
 * each tag, in name order, the records' character fields are joined into fixed-length keys,
 * sorted, and packed into a tree from the leaves up. The tag's header and its tag table entry
 * follow once the root page is known, and the file header comes last because it holds the final
 * page count. WriteProductionIndex wraps this: it loads the table, writes the index, and then sets
 * the table's index flag.
 */
#include "platform/dbf/dbf_mdx.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/dbf/dbf_table.h"
#include "platform/files.h"

namespace zw::dbf {

namespace {

constexpr std::size_t kPage = 512;            // the file counts in pages of 512 bytes
constexpr std::size_t kBlock = 1024;          // a node or a tag header is two pages
constexpr std::size_t kHeaderBytes = 2048;    // the file header and its tag table
// 544 + 47 * 32 is exactly 2048, so 47 entries fill the header to its end; a 48th would overwrite
// the first tag's header block.
constexpr std::size_t kTagTable = 544, kTagEntry = 32, kTagEntries = 48;
constexpr std::size_t kMaxKey = 100;

// Low byte first, so 1024 is stored as 0x00 0x04. Bits above the sixteenth are dropped, and the
// caller must make sure that both bytes already exist.
void Put16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

void PutDate(std::string& b, std::size_t at)
{
    // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the + 1.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    b[at] = static_cast<char>(tm.tm_year % 256);
    b[at + 1] = static_cast<char>(tm.tm_mon + 1);
    b[at + 2] = static_cast<char>(tm.tm_mday);
}

// The bytes are the raw field contents, blanks included. Since each field keeps its full width,
// joined keys compare field by field without a separator.
struct Key {
    std::string bytes;
    std::uint32_t record;   // 1-based
};

// The sizes of the fewest nodes of at most `cap` items that hold `n`
// items, as even as they can be (one empty node for none).
std::vector<std::size_t> Chunks(std::size_t n, std::size_t cap)
{
    // With n = 130 and cap = 63 this gives three nodes of 44, 43 and 43 items.
    const std::size_t count = std::max<std::size_t>(1, (n + cap - 1) / cap);
    std::vector<std::size_t> sizes(count, n / count);
    for (std::size_t i = 0; i < n % count; ++i)
        ++sizes[i];
    return sizes;
}

// A finished node waiting for its parent, which stores both members. Under a descending tag `last`
// is the last key in sort order, so the lowest by bytes.
struct Node {
    std::uint32_t page;
    std::string last;       // the highest key below it
};

// The fields of a key expression, each a character field of the table.
Result KeyFields(const TableImage& table, const IndexDef& tag, std::vector<const FieldLayout*>* fields)
{
    fields->clear();
    // A tag without an expression indexes the field that bears its own name.
    std::string expression = tag.expression.empty() ? tag.name : tag.expression;
    std::size_t start = 0;
    // The test is <= so that an expression ending in '+' still yields an empty last name, which is
    // then looked up like the others.
    while (start <= expression.size()) {
        std::size_t plus = expression.find('+', start);
        if (plus == std::string::npos)
            plus = expression.size();
        std::string name = expression.substr(start, plus - start);
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        const FieldLayout* found = nullptr;
        for (const FieldLayout& f : table.fields) {
            if (SameName(f.name, name) && f.type == FieldType::Character)
                found = &f;
        }
        if (!found)
            return Result::Fail("the index tag " + tag.name + " names \"" + name + "\", which is not a character field");
        fields->push_back(found);
        start = plus + 1;
    }
    return {};
}

} // namespace

// Fails without touching `out`, which is assigned only after every tag has been built.
Result BuildProductionIndex(const TableImage& table, std::string_view tableName, const std::vector<IndexDef>& tags,
                            std::string* out)
{
    if (tags.empty() || tags.size() > kTagEntries - 1)
        return Result::Fail("an index file holds 1 to 47 tags");
    std::vector<IndexDef> sorted = tags;
    std::sort(sorted.begin(), sorted.end(), [](const IndexDef& a, const IndexDef& b) { return UpperAscii(a.name) < UpperAscii(b.name); });

    std::string file(kHeaderBytes, '\0');
    std::uint32_t nextPage = static_cast<std::uint32_t>(kHeaderBytes / kPage);
    // Keeps file.size() equal to nextPage * kPage; the first block gets page 4. Appending may move
    // the string's buffer, so callers hold page numbers, not pointers.
    auto newBlock = [&]() {
        const std::uint32_t page = nextPage;
        file.append(kBlock, '\0');
        nextPage += static_cast<std::uint32_t>(kBlock / kPage);
        return page;
    };
    auto at = [](std::uint32_t page) { return static_cast<std::size_t>(page) * kPage; };

    for (std::size_t t = 0; t < sorted.size(); ++t) {
        const IndexDef& tag = sorted[t];
        std::vector<const FieldLayout*> fields;
        if (Result r = KeyFields(table, tag, &fields); !r)
            return r;
        std::size_t keyLength = 0;
        for (const FieldLayout* f : fields)
            keyLength += static_cast<std::size_t>(f->width);
        if (keyLength == 0 || keyLength > kMaxKey)
            return Result::Fail("the key of the index tag " + tag.name + " is longer than 100 bytes");
        // An item is a 4-byte number plus the key, rounded up to a multiple of 4. A 10-byte key
        // takes 16 bytes, so a node holds 1012 / 16 = 63 items; the 8 bytes held back are the
        // node's start, the other 4 a branch's final child pointer.
        const std::size_t keyRecord = (keyLength + 4 + 3) / 4 * 4;
        const std::size_t perNode = (kBlock - 8 - 4) / keyRecord;

        std::vector<Key> keys(table.rowCount);
        // Records flagged as deleted are indexed too, as the delete flag is not looked at.
        for (std::uint32_t r = 0; r < table.rowCount; ++r) {
            const std::string_view row = table.Row(r);
            std::string key;
            for (const FieldLayout* f : fields)
                key.append(row.substr(static_cast<std::size_t>(f->offset), static_cast<std::size_t>(f->width)));
            keys[r] = Key{std::move(key), r + 1};
        }
        // Stable, so records with equal keys stay in record order, in descending tags as well.
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            return tag.descending ? b.bytes < a.bytes : a.bytes < b.bytes;
        });

        // Taken before any node so that the header is the tag's first block; it is filled in
        // below, when the root is known.
        const std::uint32_t headerPage = newBlock();
        // The leaves, then each level of branches above them, up to one root.
        std::vector<Node> level;
        std::size_t first = 0;
        // An empty table still gets one leaf with a count of 0, so there is always a root.
        for (const std::size_t n : Chunks(keys.size(), perNode)) {
            const std::uint32_t page = newBlock();
            Put32(file, at(page), static_cast<std::uint32_t>(n));
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t e = at(page) + 8 + k * keyRecord;
                Put32(file, e, keys[first + k].record);
                file.replace(e + 4, keyLength, keys[first + k].bytes);
            }
            level.push_back(Node{page, n ? keys[first + n - 1].bytes : std::string(keyLength, ' ')});
            first += n;
        }
        // A branch takes up to perNode + 1 children, at least 10 even for the longest key, so each
        // pass shrinks the level until one node remains.
        while (level.size() > 1) {
            std::vector<Node> above;
            first = 0;
            for (const std::size_t children : Chunks(level.size(), perNode + 1)) {
                const std::uint32_t page = newBlock();
                // The count is of keys, one fewer than the children, because the last child is
                // stored without a key.
                Put32(file, at(page), static_cast<std::uint32_t>(children - 1));
                for (std::size_t k = 0; k + 1 < children; ++k) {
                    const std::size_t e = at(page) + 8 + k * keyRecord;
                    Put32(file, e, level[first + k].page);
                    file.replace(e + 4, keyLength, level[first + k].last);
                }
                // The child of the keys above the last one.
                Put32(file, at(page) + 8 + (children - 1) * keyRecord, level[first + children - 1].page);
                above.push_back(Node{page, level[first + children - 1].last});
                first += children;
            }
            level = std::move(above);
        }

        // The tag header.
        std::string expression;
        for (std::size_t f = 0; f < fields.size(); ++f)
            expression += (f ? "+" : "") + UpperAscii(fields[f]->name);
        const std::size_t h = at(headerPage);
        Put32(file, h, level.front().page);
        // Pages used by this tag, its header included: a first tag with a single leaf has its
        // header at page 4, its root at 6 and a count of 4.
        Put32(file, h + 4, nextPage - headerPage);
        file[h + 8] = static_cast<char>(tag.descending ? 0x18 : 0x10);
        file[h + 9] = 'C';
        Put16(file, h + 12, static_cast<std::uint32_t>(keyLength));
        Put16(file, h + 14, static_cast<std::uint32_t>(perNode));
        Put16(file, h + 18, static_cast<std::uint32_t>(keyRecord));
        file.replace(h + 24, expression.size(), expression);

        // The tag's entry in the tag table, threaded in name order.
        const std::size_t e = kTagTable + t * kTagEntry;
        Put32(file, e, headerPage);
        const std::string name = UpperAscii(tag.name).substr(0, 10);
        file.replace(e + 4, name.size(), name);
        file[e + 15] = static_cast<char>(tag.descending ? 0x18 : 0x10);
        // Neighbours are numbered from 1, with 0 for none: three tags get next 2, 3, 0 and
        // previous 0, 1, 2.
        file[e + 17] = static_cast<char>(t + 1 < sorted.size() ? t + 2 : 0);
        file[e + 18] = static_cast<char>(t);
        file[e + 19] = 0x02;
        file[e + 20] = 'C';
    }

    // The file header.
    file[0] = 2;
    PutDate(file, 1);
    std::string base = UpperAscii(std::string(std::filesystem::path(std::string(tableName)).stem().string()));
    file.replace(4, std::min<std::size_t>(base.size(), 16), base.substr(0, 16));
    Put16(file, 20, static_cast<std::uint32_t>(kBlock / kPage));
    Put16(file, 22, static_cast<std::uint32_t>(kBlock));
    file[24] = 1;
    file[25] = static_cast<char>(kTagEntries);
    file[26] = static_cast<char>(kTagEntry);
    Put16(file, 28, static_cast<std::uint32_t>(sorted.size()));
    // Correct only after the last tag is built, when nextPage is the file's length in pages.
    Put32(file, 32, nextPage);
    Put32(file, 36, nextPage);
    PutDate(file, 44);
    *out = std::move(file);
    return {};
}

Result WriteProductionIndex(const std::string& tablePath, const std::string& indexPath, const std::vector<IndexDef>& tags)
{
    std::string bytes;
    if (Result r = detail::ReadFileBytes(tablePath, &bytes); !r)
        return r;
    TableImage image;
    if (Result r = ParseTable(bytes, &image); !r)
        return r.WithSubject(tablePath);
    std::string index;
    if (Result r = BuildProductionIndex(image, std::filesystem::path(tablePath).filename().string(), tags, &index); !r)
        return r.WithSubject(tablePath);
    // The index is written before the table is flagged, so a failure here leaves the table without
    // a flag for an index it lacks.
    if (Result r = detail::WriteFileReplacing(indexPath, index); !r)
        return r;
    // The table is rewritten only if the flag is not yet 1. The bytes read at the start go back
    // whole, so the table must not change in between.
    if (bytes.size() > 28 && bytes[28] != 1) {
        bytes[28] = 1;
        if (Result r = detail::WriteFileReplacing(tablePath, bytes); !r)
            return r;
    }
    return {};
}

} // namespace zw::dbf
