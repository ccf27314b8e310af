/*
 * Keeps an INI file as one text buffer and a list of lines that point into it by offset, so that
 * lines nobody changes are written back as they were read. Loading splits the bytes and classifies
 * each line; lookups use sorted indexes of line numbers, built when first needed. A write adds its
 * text at the end of the buffer and repoints or inserts a line, leaving the old bytes unused.
 * Whatever shifts line numbers must call Changed() before the next lookup. Saving joins the lines
 * in list order.
 */
#include "platform/ini.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/ascii.h"
#include "platform/files.h"

namespace zw {

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// The byte 0x1A counts as blank too, so a line that holds nothing else is a blank line and no name
// or value ends with it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a';
}

std::string_view Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// A value between a pair of equal quotes is read without them.
std::string Unquote(std::string_view v)
{
    // The size test keeps a lone quote as it is. Only one pair goes: ""a"" is read as "a" with its
    // inner quotes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whole-string integer as the class library's StrToIntDef takes it: optional
// sign, decimal digits or "$"/"0x" and hexadecimal digits (up to 32 bits, so
// "$FFFFFFFF" is -1), nothing after.
bool ParseInteger(std::string_view s, int& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a prefix without digits, such as "-" or "$", is no number.
    if (i >= s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : ((s[i] >= '0' && s[i] <= '9') ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Tested at each digit, so v stays below 2^32 before the next multiplication and 64 bits
        // cannot overflow, however long the string is.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    int64_t value;
    if (hex) {
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        value = static_cast<int64_t>(v);
        // A minus sign allows one more: 2147483648 is refused, -2147483648 is taken.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return false;
    }
    if (negative)
        value = -value;
    // Only hexadecimal can fail here: "-$80000000" is first -2147483648, and its negation no
    // longer fits 32 bits.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

// A line break inside a value would end its line in the file, and the rest would be read back as a
// line of its own. Each such character becomes one space, so CR LF gives two.
std::string OneLine(std::string_view value)
{
    std::string s(value);
    for (char& c : s) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return s;
}

// A value as it is written, so that it reads back as it is: one that the
// reader would trim (blanks at an end) or unquote (held between equal
// quotes) goes between double quotes, of which the reader removes only the
// outer pair.
std::string WrittenValue(std::string_view value)
{
    std::string s = OneLine(value);
    if (s.empty())
        return s;
    const bool trimmed = IsBlank(s.front()) || IsBlank(s.back());
    const bool quoted = s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
    if (trimmed || quoted)
        s = '"' + s + '"';
    return s;
}

// ASCII case-insensitive order of two names.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so that the order does not depend on whether char is signed.
        // The sorts and the binary searches must share this order.
        const unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Where one name begins the other, the shorter comes first: "Key" before "Key1".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Stands for "no header yet" in BuildIndex, and is also the highest count a run of blank lines may
// reach.
constexpr std::uint32_t kNoSection = std::numeric_limits<std::uint32_t>::max();

} // namespace

IniFile::IniFile(const std::string& path)
{
    Load(path);
}

// A file that does not exist is no failure: the result is true with no lines, and path_ is kept so
// that Save can create it. False means that the file was found but could not be read; no lines are
// held then either.
bool IniFile::Load(const std::string& path)
{
    const std::string found = FindPathNoCase(path);
    path_ = found.empty() ? path : found;
    text_.clear();
    lines_.clear();
    Changed();
    modified_ = false;
    if (found.empty())
        return true;
    std::optional<std::string> bytes = ReadWholeFile(path_);
    if (!bytes)
        return false;
    LoadFromBytes(*bytes);
    return true;
}

void IniFile::LoadFromBytes(std::string_view bytes)
{
    text_.assign(bytes);
    lines_.clear();
    Changed();
    modified_ = false;
    const std::string_view all(text_);
    size_t i = 0;
    while (i < all.size()) {
        size_t e = i;
        while (e < all.size() && all[e] != '\n' && all[e] != '\r')
            ++e;
        Eol eol = Eol::None;
        size_t next = e;
        if (e < all.size()) {
            // CR LF must be taken as one ending, or each such line would be followed by an extra
            // blank one.
            if (all[e] == '\r' && e + 1 < all.size() && all[e + 1] == '\n') {
                eol = Eol::CrLf;
                next = e + 2;
            } else {
                eol = all[e] == '\r' ? Eol::Cr : Eol::Lf;
                next = e + 1;
            }
        }
        Line line = AddLine(all.substr(i, e - i), eol);
        line.start = i;
        // Runs of equal blank lines are kept as one entry.
        if (line.kind == LineKind::Blank && !lines_.empty()) {
            Line& last = lines_.back();
            // Ending and text must match as well: a line of two spaces after an empty one gets its
            // own entry, or ToBytes could not give both back.
            if (last.kind == LineKind::Blank && last.eol == eol && last.repeat < kNoSection &&
                TextOf(last) == all.substr(i, e - i)) {
                ++last.repeat;
                i = next;
                continue;
            }
        }
        lines_.push_back(line);
        i = next;
    }
}

// Classifies `text` (a line without its ending); the spans are relative to
// the line's start, which the caller sets.
IniFile::Line IniFile::AddLine(std::string_view text, Eol eol)
{
    Line line;
    line.eol = eol;
    line.length = static_cast<std::uint32_t>(text.size());
    const std::string_view t = Trim(text);
    // Both views lie in the same characters, so the difference of their pointers is the number of
    // blanks cut off in front.
    const std::uint32_t lead = static_cast<std::uint32_t>(t.empty() ? 0 : t.data() - text.data());
    std::string_view name;
    if (t.empty()) {
        line.kind = LineKind::Blank;
    } else if (t.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
        line.kind = LineKind::Section;
        // The last bracket closes the name: "[a]b]" is the section "a]b", and text after that
        // bracket is no part of it. A line with "[" but no "]" is taken as a key below.
        const size_t close = t.rfind(']');
        name = Trim(t.substr(1, close - 1));
    } else {
        line.kind = LineKind::Key;
        const size_t eq = t.find('=');
        // The first "=" ends the name, so "a=b=c" is the key "a" with the value "b=c". Without any
        // "=", the whole line is the name and ValueOf gives an empty value.
        name = eq == std::string_view::npos ? t : Trim(t.substr(0, eq));
    }
    if (!name.empty()) {
        // Counted from the start of the untrimmed line: in "  [ Main ]" the name lies 2 into the
        // trimmed text, which itself starts at 2, so nameStart is 4 and nameLength 4.
        line.nameStart = static_cast<std::uint32_t>(name.data() - t.data()) + lead;
        line.nameLength = static_cast<std::uint32_t>(name.size());
    }
    return line;
}

// Adds a line at the end of the text and of the line list.
void IniFile::Append(std::string_view text, Eol eol)
{
    Line line = AddLine(text, eol);
    line.start = text_.size();
    text_.append(text);
    lines_.push_back(line);
    Changed();
}

// The view points into text_ and is good only until the buffer next grows or is replaced; callers
// that add text must copy what they need first.
std::string_view IniFile::TextOf(const Line& l) const
{
    return std::string_view(text_).substr(static_cast<size_t>(l.start), l.length);
}

std::string_view IniFile::NameOf(const Line& l) const
{
    return TextOf(l).substr(l.nameStart, l.nameLength);
}

std::string IniFile::ValueOf(const Line& l) const
{
    if (l.kind != LineKind::Key)
        return {};
    const std::string_view t = Trim(TextOf(l));
    const size_t eq = t.find('=');
    return eq == std::string_view::npos ? std::string() : Unquote(Trim(t.substr(eq + 1)));
}

namespace {

// These numbers must stay in step with the values of IniFile::Eol, which ToBytes casts to int.
const char* EolText(int eol)
{
    switch (eol) {
    case 1: return "\r\n";
    case 2: return "\n";
    case 3: return "\r";
    default: return "";
    }
}

} // namespace

std::string IniFile::ToBytes() const
{
    std::string out;
    out.reserve(text_.size());
    // Walks the lines and not text_, since the buffer still holds the text of replaced and erased
    // lines.
    for (const Line& l : lines_) {
        const std::string_view text = TextOf(l);
        const char* eol = EolText(static_cast<int>(l.eol));
        for (std::uint32_t k = 0; k < l.repeat; ++k) {
            out += text;
            out += eol;
        }
    }
    return out;
}

bool IniFile::Save()
{
    if (path_.empty())
        return false;
    if (!AtomicWriteFile(path_, ToBytes()))
        return false;
    // Cleared only after the write succeeded, so a failed save leaves the changes marked as
    // unsaved.
    modified_ = false;
    return true;
}

bool IniFile::SaveAs(const std::string& path)
{
    const std::string resolved = ResolvePathForWriting(path);
    // The new path stays even when the save fails, so a later Save goes there too. Where a folder
    // of it does not exist, the path is tried as given.
    path_ = resolved.empty() ? path : resolved;
    return Save();
}

// Fills three lists of line numbers: headers in file order, headers by name, and pairs of header
// and key line ordered by header and then by name. It also counts the line endings for
// NewLineEnding.
void IniFile::BuildIndex() const
{
    if (indexValid_)
        return;
    sections_.clear();
    sectionsByName_.clear();
    keysByName_.clear();
    crlfCount_ = lfCount_ = 0;
    std::uint32_t owner = kNoSection;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.eol == Eol::CrLf)
            crlfCount_ += l.repeat;
        else if (l.eol == Eol::Lf)
            lfCount_ += l.repeat;
        if (l.kind == LineKind::Section) {
            owner = static_cast<std::uint32_t>(i);
            sections_.push_back(owner);
        } else if (l.kind == LineKind::Key && owner != kNoSection) {
            keysByName_.emplace_back(owner, static_cast<std::uint32_t>(i));
        }
    }
    sectionsByName_ = sections_;
    std::stable_sort(sectionsByName_.begin(), sectionsByName_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareNoCase(NameOf(lines_[a]), NameOf(lines_[b])) < 0;
    });
    std::stable_sort(keysByName_.begin(), keysByName_.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return CompareNoCase(NameOf(lines_[a.second]), NameOf(lines_[b.second])) < 0;
    });
    indexValid_ = true;
}

IniFile::Eol IniFile::NewLineEnding() const
{
    BuildIndex();
    // A tie gives CR LF, which is also what a file without lines starts with. Lone CR endings
    // count for neither side.
    return lfCount_ > crlfCount_ ? Eol::Lf : Eol::CrLf;
}

bool IniFile::FindSection(std::string_view section, Range& range) const
{
    BuildIndex();
    const std::string_view want = Trim(section);
    auto it = std::lower_bound(sectionsByName_.begin(), sectionsByName_.end(), want,
                               [&](std::uint32_t line, std::string_view name) {
                                   return CompareNoCase(NameOf(lines_[line]), name) < 0;
                               });
    // The search stops at the first name that is not smaller, which may be a different one, hence
    // the second comparison.
    if (it == sectionsByName_.end() || CompareNoCase(NameOf(lines_[*it]), want) != 0)
        return false;
    // The section ends before the next header in file order, whatever its name. With headers at 0,
    // 4 and 9, the one at 4 has the range 4 to 9, the end not included; the last one runs to the
    // end of the list.
    auto next = std::upper_bound(sections_.begin(), sections_.end(), *it);
    range = {*it, next == sections_.end() ? lines_.size() : *next};
    return true;
}

size_t IniFile::FindKey(const Range& range, std::string_view key) const
{
    BuildIndex();
    const std::string_view want = Trim(key);
    const std::uint32_t owner = static_cast<std::uint32_t>(range.header);
    auto it = std::lower_bound(keysByName_.begin(), keysByName_.end(), want,
                               [&](const std::pair<std::uint32_t, std::uint32_t>& k, std::string_view name) {
                                   // Must order as the sort in BuildIndex does, by header first
                                   // and then by name, or the binary search would miss keys.
                                   if (k.first != owner)
                                       return k.first < owner;
                                   return CompareNoCase(NameOf(lines_[k.second]), name) < 0;
                               });
    if (it == keysByName_.end() || it->first != owner || CompareNoCase(NameOf(lines_[it->second]), want) != 0)
        return npos;
    return it->second;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    Range r{};
    if (!FindSection(section, r))
        return std::string(defaultValue);
    const size_t k = FindKey(r, key);
    if (k == npos)
        return std::string(defaultValue);
    // A key that is there with nothing after "=" gives an empty string, not the default.
    return ValueOf(lines_[k]);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string s = ReadString(section, key, "");
    int v = 0;
    // An absent key reads as "", which is no number, so absent, empty and malformed values all
    // give the default.
    return ParseInteger(s, v) ? v : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any number but 0 is true. Words such as "yes" are no numbers and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string keyName(Trim(key));
    const std::string text = WrittenValue(value);
    Range r{};
    modified_ = true;
    if (!FindSection(section, r)) {
        const Eol eol = NewLineEnding();
        // A last line without an ending would run into the new header: "a=1" would become
        // "a=1[S]".
        if (!lines_.empty() && lines_.back().eol == Eol::None)
            lines_.back().eol = eol;
        Append("[" + OneLine(Trim(section)) + "]", eol);
        Append(keyName + "=" + text, eol);
        return;
    }
    const size_t k = FindKey(r, keyName);
    if (k != npos) {
        // The name stays, so the indexes stay valid.
        Line& l = lines_[k];
        // Copied into a string of its own, because the name is a view into text_, which grows
        // below. Blanks around the name and the "=" are dropped: " a = 1" becomes "a=2".
        const std::string newText = std::string(NameOf(l)) + "=" + text;
        Line changed = AddLine(newText, l.eol);
        changed.start = text_.size();
        text_ += newText;
        l = changed;
        return;
    }
    // After the last non-blank line of the section (the header at least).
    size_t at = r.header;
    // Tested before i is lowered, so the header itself is never looked at. With the header at 3, a
    // key at 4, blanks at 5 and 6 and the end at 7, it stops at 4 and the new line goes in at 5,
    // which keeps the blank lines before the next section.
    for (size_t i = r.end; i-- > r.header + 1;) {
        if (lines_[i].kind != LineKind::Blank) {
            at = i;
            break;
        }
    }
    const Eol eol = NewLineEnding();
    if (lines_[at].eol == Eol::None)
        lines_[at].eol = eol;
    const std::string newText = keyName + "=" + text;
    Line line = AddLine(newText, eol);
    line.start = text_.size();
    text_ += newText;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at + 1), line);
    // Later lines have moved down by one, so the line numbers in the indexes no longer hold.
    Changed();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseKey(std::string_view section, std::string_view key)
{
    Range r{};
    if (!FindSection(section, r))
        return;
    // Every line of the name: a second one would otherwise be read in the
    // first one's place.
    const std::string_view want = Trim(key);
    bool erased = false;
    // Runs from the end, so that an erased line shifts only lines already looked at.
    for (size_t i = r.end; i-- > r.header + 1;) {
        if (lines_[i].kind == LineKind::Key && CompareNoCase(NameOf(lines_[i]), want) == 0) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    Changed();
    modified_ = true;
}

void IniFile::EraseSection(std::string_view section)
{
    Range r{};
    if (!FindSection(section, r))
        return;
    // Takes the comments and blank lines up to the next header along. Only the first block of the
    // name goes; a later one of the same name is what lookups find next.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r.header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(r.end));
    Changed();
    modified_ = true;
}

bool IniFile::SectionExists(std::string_view section) const
{
    Range r{};
    return FindSection(section, r);
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const
{
    Range r{};
    // The order matters: FindKey needs the range that FindSection fills in.
    return FindSection(section, r) && FindKey(r, key) != npos;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    BuildIndex();
    for (std::uint32_t header : sections_) {
        Range r{};
        // A name counts once, at its first header.
        if (FindSection(NameOf(lines_[header]), r) && r.header == header)
            names.emplace_back(NameOf(lines_[header]));
    }
    return names;
}

// Names come in file order, and one that stands twice is listed twice, though ReadString reads
// only the first.
std::vector<std::string> IniFile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    Range r{};
    if (!FindSection(section, r))
        return names;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (lines_[i].kind == LineKind::Key)
            names.emplace_back(NameOf(lines_[i]));
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::SectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    Range r{};
    if (!FindSection(section, r))
        return values;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (lines_[i].kind == LineKind::Key)
            values.emplace_back(std::string(NameOf(lines_[i])), ValueOf(lines_[i]));
    }
    return values;
}

} // namespace zw
