/*
 * Converts between the bytes of dBase tables and memo files and values in memory. Existing table
 * bytes go through ParseTable, which checks the header and yields a TableImage; a new table goes
 * through NormaliseDefinition first and then BuildImage, which relies on the limits checked there.
 * The field decoders and encoders work on one field's raw bytes, cut out of a record by offset and
 * width, and the encoders take the size of the string passed in as the field width. A memo field
 * holds only a block number: MemoBlockOf extracts it and MemoFile::Read fetches the text stored at
 * that block.
 */
#include "platform/dbf/dbf_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"

namespace zw::dbf {

// ---------------------------------------------------------------- names

bool SameName(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }

// The zw:: prefix is needed: without it the name would resolve to this very function and the call
// would never end.
std::string UpperAscii(std::string_view s) { return zw::UpperAscii(s); }

// ---------------------------------------------------------------- field helpers

namespace {

FieldDef Make(std::string name, FieldType type, char letter, int width, int decimals)
{
    FieldDef f;
    f.name = std::move(name);
    f.type = type;
    f.typeChar = letter;
    f.width = width;
    f.decimals = decimals;
    return f;
}

} // namespace

FieldDef CharField(std::string name, int width) { return Make(std::move(name), FieldType::Character, 'C', width, 0); }
// Six characters hold any signed 16-bit number, as "-32768" is six long; the eleven of the next
// one do the same for 32 bits with "-2147483648".
FieldDef ShortIntField(std::string name) { return Make(std::move(name), FieldType::Numeric, 'N', 6, 0); }
FieldDef IntegerField(std::string name) { return Make(std::move(name), FieldType::Numeric, 'N', 11, 0); }
// Width 20 counts the point and the sign too, so with 4 decimals 15 places are left before the
// point, one of them taken by a minus.
FieldDef FloatField(std::string name) { return Make(std::move(name), FieldType::Numeric, 'N', 20, 4); }
FieldDef NumericField(std::string name, int width, int decimals)
{
    return Make(std::move(name), FieldType::Numeric, 'N', width, decimals);
}
FieldDef LogicalField(std::string name) { return Make(std::move(name), FieldType::Logical, 'L', 1, 0); }
FieldDef DateField(std::string name) { return Make(std::move(name), FieldType::Date, 'D', 8, 0); }
FieldDef MemoField(std::string name) { return Make(std::move(name), FieldType::Memo, 'M', 10, 0); }

bool TableImage::HasMemo() const
{
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldLayout& f) { return f.type == FieldType::Memo; });
}

// ---------------------------------------------------------------- little-endian helpers

std::uint32_t ReadLe32(std::string_view b, std::size_t at)
{
    // A read past the end gives 0, so a caller cannot tell missing bytes from a stored zero and
    // must check the length first where that matters.
    if (at + 4 > b.size())
        return 0;
    // The step through unsigned char matters where char is signed: a byte such as 0xFF would
    // otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

namespace {

std::uint32_t ReadLe16(std::string_view b, std::size_t at)
{
    if (at + 2 > b.size())
        return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Does no bounds check: the string must already hold at + 2 bytes. Bits of v above the low 16 are
// dropped.
void WriteLe16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Both arguments are passed as unsigned long long, so the format may contain nothing but %llu, at
// most twice. With a single %llu the second argument is ignored.
std::string Format(const char* fmt, unsigned long long a, unsigned long long b = 0)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

Result Damaged(ErrorCode code, std::string what) { return Result::Fail(code, {}, what, what); }

} // namespace

// Overwrites four bytes in place, lowest first; the string must already reach at + 4.
void WriteLe32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// ---------------------------------------------------------------- header

namespace {

// A letter alone does not settle the type. Where the width is not one the decoders can handle, the
// field becomes Other, so a 'D' field 10 wide is not treated as a date. An 'M' field may be 4 wide
// because MemoBlockOf also reads binary block numbers.
FieldType TypeOf(char letter, int width, bool level7)
{
    switch (letter) {
    case 'C': return FieldType::Character;
    case 'N': return FieldType::Numeric;
    case 'F': return FieldType::Float;
    case 'L': return width >= 1 ? FieldType::Logical : FieldType::Other;
    case 'D': return width == 8 ? FieldType::Date : FieldType::Other;
    case 'M': return (width == 10 || width == 4) ? FieldType::Memo : FieldType::Other;
    case 'I':
    case '+': return (level7 && width == 4) ? FieldType::Long : FieldType::Other;
    case 'O': return (level7 && width == 8) ? FieldType::Double : FieldType::Other;
    default: return FieldType::Other;
    }
}

std::string TrimName(std::string_view raw)
{
    // The name ends at its first NUL, so bytes left behind it in the slot are ignored: "ID", NUL,
    // "xx" gives "ID".
    std::size_t end = raw.find('\0');
    if (end == std::string_view::npos)
        end = raw.size();
    while (end > 0 && raw[end - 1] == ' ')
        --end;
    return std::string(raw.substr(0, end));
}

} // namespace

// Everything is gathered in a local image and moved to *out at the very end, so a failure leaves
// *out as it was. The checks build on each other: later reads and the division rely on the earlier
// ones.
Result ParseTable(std::string_view bytes, TableImage* out)
{
    if (bytes.size() < 32)
        return Damaged(ErrorCode::DamagedTooShort, "the file is too short to be a dBase table");
    TableImage img;
    img.version = static_cast<std::uint8_t>(bytes[0]);
    // The low three bits tell the level: 0x04 and 0x8C both give 4, while 0x03 and 0x83 give 3.
    // This choice fixes the start, size and layout of the field descriptors below.
    img.level7 = (img.version & 0x07) == 0x04;
    const std::uint32_t count = ReadLe32(bytes, 4);
    img.headerLength = ReadLe16(bytes, 8);
    img.recordLength = ReadLe16(bytes, 10);
    img.productionIndex = bytes[28] != 0;
    img.codePage = static_cast<std::uint8_t>(bytes[29]);

    const std::size_t descStart = img.level7 ? 68 : 32;
    const std::size_t descSize = img.level7 ? 48 : 32;
    const std::size_t nameSize = img.level7 ? 32 : 11;
    // Together with the next check this keeps each bytes[at] of the loop inside the file, since at
    // stays below headerLength.
    if (img.headerLength < descStart + 1)
        return Damaged(ErrorCode::DamagedHeader, Format("the header length %llu is too small", img.headerLength));
    if (img.headerLength > bytes.size())
        return Damaged(ErrorCode::DamagedHeader, Format("the header length %llu runs past the end of the file (%llu bytes)",
                                   img.headerLength, bytes.size()));

    bool terminated = false;
    // Byte 0 of each record is the delete flag, so the first field starts at 1.
    std::size_t recordOffset = 1;
    for (std::size_t at = descStart; at < img.headerLength; at += descSize) {
        // The end mark is tested before the descriptor size, because it may be the last byte of
        // the header with no room for a whole descriptor after it.
        if (bytes[at] == '\x0D') {
            terminated = true;
            break;
        }
        // A remainder shorter than a descriptor leaves the loop with terminated still false, which
        // is reported as a missing end mark.
        if (at + descSize > img.headerLength)
            break;
        std::string_view d = bytes.substr(at, descSize);
        FieldLayout f;
        f.name = TrimName(d.substr(0, nameSize));
        f.typeChar = d[img.level7 ? 32 : 11];
        f.width = static_cast<unsigned char>(d[img.level7 ? 33 : 16]);
        f.decimals = static_cast<unsigned char>(d[img.level7 ? 34 : 17]);
        f.type = TypeOf(f.typeChar, f.width, img.level7);
        if (f.name.empty())
            return Damaged(ErrorCode::DamagedFieldList, Format("field %llu has no name", img.fields.size() + 1));
        if (f.width == 0)
            return Damaged(ErrorCode::DamagedFieldWidth, "field \"" + f.name + "\" has width 0");
        if (img.fields.size() >= kMaxFields)
            return Damaged(ErrorCode::DamagedFieldCount, Format("the header lists more than %llu fields", kMaxFields));
        // Offsets are not read from the file but summed from the widths: fields of width 5 and 8
        // lie at 1 and 6, and the next would start at 14.
        f.offset = static_cast<int>(recordOffset);
        recordOffset += static_cast<std::size_t>(f.width);
        img.fields.push_back(std::move(f));
    }
    if (!terminated)
        return Damaged(ErrorCode::DamagedFieldList, "the field list of the header has no end mark");
    if (img.fields.empty())
        return Damaged(ErrorCode::DamagedFieldList, "the table has no fields");
    // Records may be longer than their fields but not shorter. As there is at least one field of
    // width 1 or more, passing this check also means recordLength is at least 2, so the divisions
    // below never divide by zero.
    if (recordOffset > img.recordLength)
        return Damaged(ErrorCode::DamagedFieldWidth, Format("the fields (%llu bytes) run past the record length %llu",
                                   recordOffset, img.recordLength));
    const std::size_t available = bytes.size() - img.headerLength;
    // Dividing the room avoids a product of count and recordLength that could overflow. With 1000
    // bytes after the header and records of 300 there is room for 3, so a count of 4 fails; the
    // 100 odd bytes are tolerated.
    if (count > available / img.recordLength)
        return Damaged(ErrorCode::DamagedRowCount, Format("the record count %llu runs past the end of the file "
                                   "(room for %llu records)",
                                   count, available / img.recordLength));
    img.header = std::string(bytes.substr(0, img.headerLength));
    // Copies just the counted records; bytes after the last of them, such as an end-of-file mark,
    // are not kept in the image.
    img.rows = std::string(bytes.substr(img.headerLength, static_cast<std::size_t>(count) * img.recordLength));
    img.rowCount = count;
    *out = std::move(img);
    return {};
}

// Edits the definitions in place, setting the type letter and any fixed width. A failure can leave
// the fields before the bad one already changed. *level7 comes back true when a name needs the
// longer slot, and that value belongs in the call to BuildImage.
Result NormaliseDefinition(std::vector<FieldDef>& fields, bool* level7)
{
    *level7 = false;
    if (fields.empty())
        return Result::Fail("a table needs at least one field");
    std::size_t recordLength = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FieldDef& f = fields[i];
        if (f.name.empty() || f.name.size() > 31)
            return Result::Fail("field name \"" + f.name + "\" must have 1 to 31 characters");
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_'))
                return Result::Fail("field name \"" + f.name + "\" holds a character other than "
                                    "letters, digits and '_'");
        // Comparing with the earlier fields alone covers each pair once. Case is ignored, so "Id"
        // and "ID" clash.
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(fields[j].name, f.name))
                return Result::Fail("field name \"" + f.name + "\" appears twice");
        // The short descriptor has 11 bytes for the name, which is 10 characters and a closing
        // NUL; the level 7 slot of 32 likewise fits the limit of 31.
        if (f.name.size() > 10)
            *level7 = true;
        switch (f.type) {
        case FieldType::Character:
            f.typeChar = 'C';
            // Width 0 is taken as a request for the smallest field and becomes 1; a negative width
            // still fails below.
            if (f.width == 0)
                f.width = 1;
            if (f.width < 1 || f.width > 254)
                return Result::Fail("character field \"" + f.name + "\" needs a width of 1 to 254");
            f.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            f.typeChar = f.type == FieldType::Numeric ? 'N' : 'F';
            // Decimals need two more characters, the point and a digit before it: width 6 with 4
            // decimals fits "1.2345", while width 5 with 4 decimals is refused.
            if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 15 ||
                (f.decimals > 0 && f.decimals > f.width - 2))
                return Result::Fail("numeric field \"" + f.name + "\" has a bad width or decimals");
            break;
        case FieldType::Logical: f.typeChar = 'L'; f.width = 1; f.decimals = 0; break;
        case FieldType::Date: f.typeChar = 'D'; f.width = 8; f.decimals = 0; break;
        case FieldType::Memo: f.typeChar = 'M'; f.width = 10; f.decimals = 0; break;
        // Long and Double end up here as well: they can be read and filled in an existing table,
        // but not defined in a new one.
        default:
            return Result::Fail("field \"" + f.name + "\" has a type this layer cannot write");
        }
        recordLength += static_cast<std::size_t>(f.width);
    }
    if (recordLength > 32767)
        return Result::Fail("the record is longer than 32767 bytes");
    if (fields.size() > 1024)
        return Result::Fail("a table holds at most 1024 fields");
    return {};
}

// Builds the header of a table without rows. The fields must have passed NormaliseDefinition,
// since name lengths and widths are not checked again here.
TableImage BuildImage(const std::vector<FieldDef>& fields, bool level7)
{
    TableImage img;
    img.level7 = level7;
    const std::size_t descStart = level7 ? 68 : 32;
    const std::size_t descSize = level7 ? 48 : 32;
    // The extra byte is for the end mark. Three fields give 32 + 3 * 32 + 1 = 129, or 68 + 3 * 48
    // + 1 = 213 at level 7.
    img.headerLength = static_cast<std::uint32_t>(descStart + descSize * fields.size() + 1);
    std::size_t offset = 1;
    for (const FieldDef& fd : fields) {
        FieldLayout f;
        // Assigns only the FieldDef part of the layout; the offset is the one thing a layout adds
        // here, and it follows from the widths before it.
        static_cast<FieldDef&>(f) = fd;
        f.offset = static_cast<int>(offset);
        offset += static_cast<std::size_t>(fd.width);
        img.fields.push_back(std::move(f));
    }
    img.recordLength = static_cast<std::uint32_t>(offset);
    const bool memo = img.HasMemo();
    // Each of these values must give the right level when ParseTable masks it with 0x07: 4 for the
    // level 7 pair, 3 for the other.
    img.version = memo ? (level7 ? 0x8C : 0x83) : (level7 ? 0x04 : 0x03);
    img.codePage = kCodePageAnsi;

    std::string& h = img.header;
    // The zero fill is relied on below: names are copied without a closing NUL, and header bytes
    // that are not set must read as 0.
    h.assign(img.headerLength, '\0');
    h[0] = static_cast<char>(img.version);
    WriteLe16(h, 8, img.headerLength);
    WriteLe16(h, 10, img.recordLength);
    h[28] = 0; // no production index
    h[29] = static_cast<char>(kCodePageAnsi);
    if (level7) {
        static const char driver[] = "DBWINUS0";
        // The length leaves out the literal's NUL, so the eight characters take bytes 32 to 39,
        // well before the first descriptor at 68.
        std::memcpy(&h[32], driver, sizeof driver - 1);
    }
    std::size_t at = descStart;
    for (const FieldLayout& f : img.fields) {
        std::memcpy(&h[at], f.name.data(), f.name.size());
        if (level7) {
            h[at + 32] = f.typeChar;
            h[at + 33] = static_cast<char>(f.width);
            h[at + 34] = static_cast<char>(f.decimals);
        } else {
            h[at + 11] = f.typeChar;
            WriteLe32(h, at + 12, static_cast<std::uint32_t>(f.offset)); // where some readers look for it
            h[at + 16] = static_cast<char>(f.width);
            h[at + 17] = static_cast<char>(f.decimals);
        }
        at += descSize;
    }
    // After the loop at is headerLength - 1, the one byte reserved for the mark.
    h[at] = '\x0D';
    StampHeader(h, 0);
    return img;
}

// Changes only bytes 1 to 7, the date and the row count, so it can be run again on the header of
// an existing table. A header shorter than 8 bytes is left alone.
void StampHeader(std::string& header, std::uint32_t recordCount)
{
    if (header.size() < 8)
        return;
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    // tm_year counts from 1900, so 2024 is stored as 124, and the clamp keeps it in one byte.
    // tm_mon starts at 0, hence the + 1 for the month.
    header[1] = static_cast<char>(std::clamp(tmv.tm_year, 0, 255));
    header[2] = static_cast<char>(tmv.tm_mon + 1);
    header[3] = static_cast<char>(tmv.tm_mday);
    WriteLe32(header, 4, recordCount);
}

std::string BlankRecord(const TableImage& image)
{
    // The blank fill also sets the delete flag in byte 0 to a space, which marks a live row. The
    // loop then matters for the types whose blank is not spaces, such as '?' in a logical field.
    std::string rec(image.recordLength, ' ');
    for (const FieldLayout& f : image.fields) {
        std::string raw = rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
        EncodeBlank(f, raw);
        rec.replace(static_cast<std::size_t>(f.offset), raw.size(), raw);
    }
    return rec;
}

// ---------------------------------------------------------------- numbers

std::optional<double> ParseNumber(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // A trailing or leading point ("7." or ".5") is a valid dBase number.
    std::string buf(text);
    // Dropping the point can leave nothing, or just a minus: "." becomes empty and "-." becomes
    // "-". Both are refused below as not a number.
    if (buf.back() == '.')
        buf.pop_back();
    if (!buf.empty() && buf[0] == '.')
        buf.insert(buf.begin(), '0');
    else if (buf.size() > 1 && buf[0] == '-' && buf[1] == '.')
        buf.insert(buf.begin() + 1, '0');
    if (buf.empty() || buf == "-")
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    // The whole text must be used up, so "12abc" is refused. The finite test is needed because
    // std::from_chars also reads words such as "inf" and "nan".
    if (ec != std::errc() || ptr != buf.data() + buf.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string FormatNumber(double value)
{
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0)
        return "0";
    // Fixed notation never uses an exponent, so the text can be long: the largest double has 309
    // digits and the tiniest need over 320 characters.
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    return std::string(buf, ptr);
}

namespace {

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// The first byte is the highest. Input shorter than n gives a number made of the bytes there are,
// so callers that need a full value check the size first.
std::uint64_t ReadBe(std::string_view raw, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n && i < raw.size(); ++i)
        v = (v << 8) | static_cast<unsigned char>(raw[i]);
    return v;
}

void WriteBe(std::string& raw, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        raw[n - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

bool IsBlank(const FieldLayout& f, std::string_view raw)
{
    switch (f.type) {
    case FieldType::Logical: return !DecodeLogical(raw).has_value();
    case FieldType::Long:
    // All bytes zero means blank in these types. A stored number 0 is different, because the
    // encoder flips its top bit: a Long 0 is kept as 80 00 00 00.
    case FieldType::Double: return ReadBe(raw, raw.size()) == 0;
    default: return TrimRight(raw).find_first_not_of(' ') == std::string_view::npos;
    }
}

std::optional<bool> DecodeLogical(std::string_view raw)
{
    if (raw.empty())
        return std::nullopt;
    switch (raw[0]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: return std::nullopt;
    }
}

// No value means blank or unreadable; the caller cannot tell which from the result, but IsBlank
// can.
std::optional<double> DecodeNumber(const FieldLayout& f, std::string_view raw)
{
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Character: {
        std::string_view t = TrimRight(raw);
        if (f.type != FieldType::Character && !t.empty() && t.find('*') != std::string_view::npos)
            return std::nullopt; // overflow mark of some writers
        return ParseNumber(t);
    }
    case FieldType::Long: {
        if (raw.size() != 4)
            return std::nullopt;
        std::uint32_t u = static_cast<std::uint32_t>(ReadBe(raw, 4));
        if (u == 0)
            return std::nullopt;
        // The stored form has its sign bit flipped, which makes the raw bytes sort in numeric
        // order: 80 00 00 05 reads 5 and 7F FF FF FF reads -1.
        return static_cast<double>(static_cast<std::int32_t>(u ^ 0x80000000u));
    }
    case FieldType::Double: {
        if (raw.size() != 8)
            return std::nullopt;
        std::uint64_t u = ReadBe(raw, 8);
        if (u == 0)
            return std::nullopt;
        // A set top bit marks a number that is not negative, where only that bit was flipped;
        // otherwise all bits were inverted. So 1.0, which is 3F F0 and zeros, is stored as BF F0
        // and zeros.
        if (u & 0x8000000000000000ull)
            u ^= 0x8000000000000000ull;
        else
            u = ~u;
        double d = 0;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    case FieldType::Logical: {
        auto b = DecodeLogical(raw);
        if (!b)
            return std::nullopt;
        return *b ? 1.0 : 0.0;
    }
    default: return std::nullopt;
    }
}

std::string DecodeText(const FieldLayout& f, std::string_view raw)
{
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Long:
    case FieldType::Double: {
        if (auto v = DecodeNumber(f, raw)) {
            if (f.type == FieldType::Numeric || f.type == FieldType::Float) {
                // Keep the field's own rounding: "7.5000" reads "7.5".
                const double scale = std::pow(10.0, std::min(f.decimals, 15));
                // With 2 decimals 7.125 becomes 712.5, rounds to 713 and reads "7.13". Scaling a
                // huge value can overflow to infinity, in which case the unrounded number is used.
                double r = std::round(*v * scale) / scale;
                return FormatNumber(std::isfinite(r) ? r : *v);
            }
            return FormatNumber(*v);
        }
        if (f.type == FieldType::Long || f.type == FieldType::Double)
            return "";
        // Text that is not a number, such as a field full of '*', is returned as it stands without
        // its outer blanks, so the user still sees what is stored.
        std::string_view t = TrimRight(raw);
        std::size_t start = t.find_first_not_of(' ');
        return start == std::string_view::npos ? std::string() : std::string(t.substr(start));
    }
    case FieldType::Logical: {
        auto b = DecodeLogical(raw);
        return b ? (*b ? "True" : "False") : "";
    }
    case FieldType::Date: {
        std::string_view t = TrimRight(raw);
        return t.find_first_not_of(' ') == std::string_view::npos ? std::string() : std::string(t);
    }
    default: return std::string(TrimRight(raw));
    }
}

// Fills raw without changing its size, so raw must arrive as long as the field. The '?' of a
// logical field is a byte that DecodeLogical reads as no value.
void EncodeBlank(const FieldLayout& f, std::string& raw)
{
    switch (f.type) {
    case FieldType::Logical: std::fill(raw.begin(), raw.end(), ' '); if (!raw.empty()) raw[0] = '?'; break;
    case FieldType::Long:
    case FieldType::Double: std::fill(raw.begin(), raw.end(), '\0'); break;
    default: std::fill(raw.begin(), raw.end(), ' '); break;
    }
}

// Returns false when the number cannot be held, and then leaves raw as it was. On entry the size
// of raw gives the width, so an empty string cannot be passed for a new value.
bool EncodeNumber(const FieldLayout& f, double value, std::string& raw)
{
    if (!std::isfinite(value))
        return false;
    if (value == 0)
        value = 0; // no "-0"
    const std::size_t width = raw.size();
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        char buf[64];
        // A number too long for the buffer makes std::to_chars fail, which counts as not fitting;
        // a numeric field defined here is at most 20 wide anyway.
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                       std::clamp(f.decimals, 0, 15));
        if (ec != std::errc())
            return false;
        std::string text(buf, ptr);
        // Rounding can leave a signed zero: -0.001 with 2 decimals gives "-0.00", which is stored
        // as "0.00".
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos)
            text = text[0] == '-' ? text.substr(1) : text;
        if (text.size() > width)
            return false;
        // Numbers stand at the right: 7.5 with width 8 and 2 decimals becomes four blanks and
        // "7.50". In a character field, below, they stand at the left.
        raw.assign(width - text.size(), ' ');
        raw += text;
        return true;
    }
    case FieldType::Character: {
        std::string text = FormatNumber(value);
        if (text.size() > width)
            return false;
        raw = text + std::string(width - text.size(), ' ');
        return true;
    }
    case FieldType::Logical:
        if (raw.empty())
            return false;
        raw[0] = value != 0 ? 'T' : 'F';
        return true;
    case FieldType::Long: {
        double r = std::round(value);
        // The lowest 32-bit number is excluded on purpose: -2147483648 would encode to four zero
        // bytes, which mean blank.
        if (r < -2147483647.0 || r > 2147483647.0 || width != 4)
            return false;
        std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::int32_t>(r)) ^ 0x80000000u;
        WriteBe(raw, u, 4);
        return true;
    }
    case FieldType::Double: {
        if (width != 8)
            return false;
        std::uint64_t u = 0;
        std::memcpy(&u, &value, sizeof u);
        // The inverse of the decoding in DecodeNumber. Negative zero would pass this test and turn
        // into eight zero bytes, a blank, which is why it was replaced by plain 0 at the top.
        if (value >= 0)
            u ^= 0x8000000000000000ull;
        else
            u = ~u;
        WriteBe(raw, u, 8);
        return true;
    }
    default: return false;
    }
}

// A field that is neither logical nor character gets the number 1 or 0, so types that EncodeNumber
// does not handle, such as dates and memos, return false.
bool EncodeLogical(const FieldLayout& f, bool value, std::string& raw)
{
    if (f.type == FieldType::Logical) {
        if (raw.empty())
            return false;
        raw[0] = value ? 'T' : 'F';
        return true;
    }
    if (f.type == FieldType::Character)
        return EncodeText(f, value ? "T" : "F", 0, raw);
    return EncodeNumber(f, value ? 1 : 0, raw);
}

// Blank text clears a number, logical or date field instead of failing. Text that does not suit
// the type returns false with raw unchanged, while text too long for a character field is cut and
// still returns true.
bool EncodeText(const FieldLayout& f, std::string_view text, int maxChars, std::string& raw)
{
    const std::size_t width = raw.size();
    switch (f.type) {
    case FieldType::Character: {
        std::size_t limit = width;
        // maxChars can only tighten the limit, and 0 or less means no limit beyond the width. With
        // width 10 and maxChars 4, "ABCDEF" is stored as "ABCD" and six blanks.
        if (maxChars > 0 && static_cast<std::size_t>(maxChars) < limit)
            limit = static_cast<std::size_t>(maxChars);
        std::string_view cut = text.substr(0, std::min(limit, text.size()));
        raw.assign(cut);
        raw.append(width - cut.size(), ' ');
        return true;
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Long:
    case FieldType::Double: {
        if (TrimRight(text).find_first_not_of(' ') == std::string_view::npos) {
            EncodeBlank(f, raw);
            return true;
        }
        auto v = ParseNumber(text);
        if (!v)
            return false;
        std::string tmp = raw;
        if (!EncodeNumber(f, *v, tmp))
            return false;
        raw = tmp;
        return true;
    }
    case FieldType::Logical: {
        std::string t = UpperAscii(TrimRight(text));
        // Removes leading blanks. The search returns npos when it finds nothing, and std::min
        // turns that into the length of the text.
        t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
        if (t.empty()) {
            EncodeBlank(f, raw);
            return true;
        }
        if (t == "T" || t == "TRUE" || t == "Y" || t == "YES" || t == "S" || t == "SI" || t == "1")
            return EncodeLogical(f, true, raw);
        if (t == "F" || t == "FALSE" || t == "N" || t == "NO" || t == "0")
            return EncodeLogical(f, false, raw);
        return false;
    }
    case FieldType::Date: {
        std::string_view t = TrimRight(text);
        if (t.find_first_not_of(' ') == std::string_view::npos) {
            EncodeBlank(f, raw);
            return true;
        }
        // The text must be eight digits, year first as dBase stores dates; separators and leading
        // blanks are refused. The length test also keeps raw at the date width of 8.
        if (t.size() != 8 || t.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        raw.assign(t);
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- memo files

std::uint32_t MemoBlockOf(std::string_view raw)
{
    // A result of 0 covers blank, unreadable and out of range alike. Block 0 is the memo file's
    // header, so MemoFile::Read takes 0 as no memo and returns an empty text.
    if (raw.size() == 4) // binary block number of some writers
        return ReadLe32(raw, 0);
    auto v = ParseNumber(raw);
    // The range is tested before the cast because converting a double that does not fit an
    // unsigned 32-bit integer is undefined.
    if (!v || *v < 0 || *v > 4294967295.0)
        return 0;
    return static_cast<std::uint32_t>(*v);
}

void EncodeMemoBlock(std::uint32_t block, std::string& raw)
{
    if (raw.size() == 4) {
        WriteLe32(raw, 0, block);
        return;
    }
    std::fill(raw.begin(), raw.end(), ' ');
    if (block == 0)
        return;
    std::string text = std::to_string(block);
    // The highest block number, 4294967295, has ten digits and so just fits the usual width of 10.
    // A number that does not fit leaves the field blank.
    if (text.size() <= raw.size())
        raw.replace(raw.size() - text.size(), text.size(), text);
}

MemoFormat MemoFormatFor(bool level7) { return level7 ? MemoFormat::Dbase4 : MemoFormat::Dbase3; }

// Makes a memo file that holds only its header. For Dbase4 the block size must not be zero, and it
// should be a multiple of 64 below 65536, or FromHeader will not read it back from the two bytes
// that store it.
std::string EmptyMemoFile(MemoFormat format, std::uint32_t blockSize)
{
    if (format == MemoFormat::Dbase3)
        blockSize = kMemoBlockSize;
    std::string bytes(std::max<std::uint32_t>(blockSize, kMemoBlockSize), '\0');
    // The first four bytes give the next free block, counted past the header. If the block size is
    // a quarter of kMemoBlockSize, the header covers blocks 0 to 3 and this is 4.
    WriteLe32(bytes, 0, blockSize >= kMemoBlockSize ? 1 : (kMemoBlockSize + blockSize - 1) / blockSize);
    if (format == MemoFormat::Dbase3) {
        bytes[16] = 0x03;
    } else {
        WriteLe16(bytes, 20, blockSize);
    }
    return bytes;
}

MemoFile MemoFile::FromHeader(std::string_view head, std::uint64_t fileSize)
{
    MemoFile m;
    m.size = fileSize;
    // dBase IV and level 7 memo files keep their block size in the header
    // and start each memo with FF FF 08 00; dBase III files do neither.
    const std::uint32_t blockSize = ReadLe16(head, 20);
    const bool version3 = head.size() > 16 && head[16] == 0x03;
    // Anything that fails this test keeps the defaults of MemoFile. That includes a head shorter
    // than 22 bytes, for which ReadLe16 gives 0.
    if (!version3 && blockSize >= 64 && blockSize % 64 == 0) {
        m.format = MemoFormat::Dbase4;
        m.blockSize = blockSize;
    }
    return m;
}

std::uint32_t MemoFile::NextFreeBlock() const
{
    // Block 0 (and, with small blocks, the ones after it) holds the header.
    const std::uint64_t header = (kMemoBlockSize + blockSize - 1) / blockSize;
    // Worked out from the file size, rounded up, not from the count in the header: 1300 bytes in
    // blocks of 512 use blocks 0 to 2, so the next is 3. A partly filled last block is therefore
    // never reused.
    const std::uint64_t used = (size + blockSize - 1) / blockSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(used, header), 0xFFFFFFFFu));
}

// Reads through the callback so that the file need not be in memory. An empty result can mean no
// memo, a block past the end, a failed read or an oversized text. At most limit bytes are
// returned.
std::string MemoFile::Read(std::uint32_t block, MemoReadAt readAt, void* context, std::size_t limit) const
{
    if (block == 0)
        return {};
    const std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize;
    if (at >= size)
        return {};
    const std::uint64_t rest = size - at;
    std::string head;
    if (!readAt(context, at, static_cast<std::size_t>(std::min<std::uint64_t>(rest, 8)), &head))
        return {};
    if (head.size() >= 8 && static_cast<unsigned char>(head[0]) == 0xFF &&
        static_cast<unsigned char>(head[1]) == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
        // The stored length includes these 8 leading bytes, so 13 means 5 bytes of text and less
        // than 8 is invalid.
        const std::uint32_t len = ReadLe32(head, 4);
        if (len < 8)
            return {};
        // A length that runs past the end of the file is cut to what is there. rest - 8 cannot
        // wrap, since 8 bytes were just read from this position.
        const std::uint64_t n = std::min<std::uint64_t>(len - 8, rest - 8);
        // An oversized memo is refused only when the caller would accept that much; a smaller
        // limit still gets the beginning of the text.
        if (n > kMaxMemoBytes && limit >= kMaxMemoBytes)
            return {};
        std::string text;
        if (!readAt(context, at + 8, static_cast<std::size_t>(std::min<std::uint64_t>(n, limit)), &text))
            return {};
        return text;
    }
    // dBase III: the text runs to the first 0x1A, read a block at a time.
    std::string text;
    std::uint64_t pos = at;
    std::size_t step = blockSize; // most texts end in their first block
    while (pos < size && text.size() < limit) {
        std::string chunk;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({size - pos, step, static_cast<std::uint64_t>(limit - text.size())}));
        // Doubling up to 1 MiB keeps the number of reads low for long texts without reading far
        // past the end of short ones.
        step = std::min<std::size_t>(step * 2, 1 << 20);
        // An empty chunk has to end the loop, because pos would no longer advance.
        if (!readAt(context, pos, n, &chunk) || chunk.empty())
            return {};
        const std::size_t end = chunk.find('\x1A');
        text.append(chunk, 0, end == std::string::npos ? chunk.size() : end);
        if (text.size() > kMaxMemoBytes)
            return {};
        if (end != std::string::npos)
            break;
        // Advances by what was really read, so a callback that returns fewer bytes than asked
        // leaves no gap in the text.
        pos += chunk.size();
    }
    return text;
}

std::string MemoFile::BlocksFor(std::string_view text) const
{
    std::string out;
    if (format == MemoFormat::Dbase4) {
        // The explicit length is needed because the literal contains a NUL, at which a plain
        // assign would stop.
        out.assign("\xFF\xFF\x08\x00", 4);
        std::string len(4, '\0');
        WriteLe32(len, 0, static_cast<std::uint32_t>(text.size() + 8));
        out += len;
        out += text;
    } else {
        out.assign(text);
        out += "\x1A\x1A";
    }
    // Rounds up to whole blocks, so that the next memo starts on a block boundary: with blocks of
    // 512, 600 bytes become 1024.
    const std::size_t padded = (out.size() + blockSize - 1) / blockSize * blockSize;
    out.resize(padded, '\0');
    return out;
}

MemoBytes MemoBytes::Parse(std::string bytes)
{
    MemoBytes m;
    // The header is examined before the move below, because moving the string empties the bytes
    // that the view and size refer to.
    m.file = MemoFile::FromHeader(std::string_view(bytes).substr(0, std::min<std::size_t>(bytes.size(), 512)),
                                  bytes.size());
    m.bytes = std::move(bytes);
    return m;
}

std::string MemoBytes::Read(std::uint32_t block) const
{
    // The lambda must stay free of captures to serve as a plain function pointer, so the bytes
    // travel through context. The const_cast only satisfies the void* parameter, as the lambda
    // reads them as const. An offset at or past the end yields an empty string, where substr could
    // throw.
    return file.Read(
        block,
        [](void* context, std::uint64_t offset, std::size_t n, std::string* out) {
            const std::string& b = *static_cast<const std::string*>(context);
            *out = offset < b.size() ? b.substr(static_cast<std::size_t>(offset), n) : std::string();
            return true;
        },
        const_cast<std::string*>(&bytes));
}

} // namespace zw::dbf
