#include "platform/ini.h"

#include <cstdint>
#include <limits>

#include "platform/ascii.h"
#include "platform/files.h"

namespace zw {

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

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
    if (i >= s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : ((s[i] >= '0' && s[i] <= '9') ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    int64_t value;
    if (hex) {
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        value = static_cast<int64_t>(v);
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return false;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

std::string OneLine(std::string_view value)
{
    std::string s(value);
    for (char& c : s) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return s;
}

} // namespace

IniFile::IniFile(const std::string& path)
{
    Load(path);
}

bool IniFile::Load(const std::string& path)
{
    const std::string found = FindPathNoCase(path);
    path_ = found.empty() ? path : found;
    lines_.clear();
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
    lines_.clear();
    modified_ = false;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = i;
        while (e < bytes.size() && bytes[e] != '\n' && bytes[e] != '\r')
            ++e;
        std::string eol;
        size_t next = e;
        if (e < bytes.size()) {
            if (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') {
                eol = "\r\n";
                next = e + 2;
            } else {
                eol = std::string(1, bytes[e]);
                next = e + 1;
            }
        }
        lines_.push_back(ParseLine(std::string(bytes.substr(i, e - i)), std::move(eol)));
        i = next;
    }
}

IniFile::Line IniFile::ParseLine(std::string text, std::string eol)
{
    Line line;
    line.eol = std::move(eol);
    const std::string_view t = Trim(text);
    if (t.empty()) {
        line.kind = LineKind::Blank;
    } else if (t.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
        line.kind = LineKind::Section;
        const size_t close = t.rfind(']');
        line.name = std::string(Trim(t.substr(1, close - 1)));
    } else {
        line.kind = LineKind::Key;
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            line.name = std::string(t);
        } else {
            line.name = std::string(Trim(t.substr(0, eq)));
            line.value = std::string(Trim(t.substr(eq + 1)));
        }
    }
    line.text = std::move(text);
    return line;
}

std::string IniFile::ToBytes() const
{
    std::string out;
    for (const Line& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

bool IniFile::Save()
{
    if (path_.empty())
        return false;
    if (!AtomicWriteFile(path_, ToBytes()))
        return false;
    modified_ = false;
    return true;
}

bool IniFile::SaveAs(const std::string& path)
{
    const std::string resolved = ResolvePathForWriting(path);
    path_ = resolved.empty() ? path : resolved;
    return Save();
}

std::string IniFile::NewLineEnding() const
{
    size_t crlf = 0, lf = 0;
    for (const Line& l : lines_) {
        if (l.eol == "\r\n")
            ++crlf;
        else if (l.eol == "\n")
            ++lf;
    }
    return lf > crlf ? "\n" : "\r\n";
}

bool IniFile::FindSection(std::string_view section, Range& range) const
{
    const std::string_view want = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && EqualNoCase(lines_[i].name, want)) {
            size_t end = i + 1;
            while (end < lines_.size() && lines_[end].kind != LineKind::Section)
                ++end;
            range = {i, end};
            return true;
        }
    }
    return false;
}

size_t IniFile::FindKey(const Range& range, std::string_view key) const
{
    const std::string_view want = Trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (lines_[i].kind == LineKind::Key && EqualNoCase(lines_[i].name, want))
            return i;
    }
    return npos;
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
    return Unquote(lines_[k].value);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string s = ReadString(section, key, "");
    int v = 0;
    return ParseInteger(s, v) ? v : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string keyName(Trim(key));
    const std::string text = OneLine(value);
    Range r{};
    modified_ = true;
    if (!FindSection(section, r)) {
        const std::string eol = NewLineEnding();
        if (!lines_.empty() && lines_.back().eol.empty())
            lines_.back().eol = eol;
        lines_.push_back(ParseLine("[" + OneLine(Trim(section)) + "]", eol));
        lines_.push_back(ParseLine(keyName + "=" + text, eol));
        return;
    }
    const size_t k = FindKey(r, keyName);
    if (k != npos) {
        Line& l = lines_[k];
        l = ParseLine(l.name + "=" + text, l.eol);
        return;
    }
    // After the last non-blank line of the section (the header at least).
    size_t at = r.header;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (lines_[i].kind != LineKind::Blank)
            at = i;
    }
    const std::string eol = NewLineEnding();
    if (lines_[at].eol.empty())
        lines_[at].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at + 1), ParseLine(keyName + "=" + text, eol));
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
    const size_t k = FindKey(r, key);
    if (k == npos)
        return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    modified_ = true;
}

void IniFile::EraseSection(std::string_view section)
{
    Range r{};
    if (!FindSection(section, r))
        return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r.header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(r.end));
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
    return FindSection(section, r) && FindKey(r, key) != npos;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const Line& l : lines_) {
        if (l.kind != LineKind::Section)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || EqualNoCase(n, l.name);
        if (!seen)
            names.push_back(l.name);
    }
    return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    Range r{};
    if (!FindSection(section, r))
        return names;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (lines_[i].kind == LineKind::Key)
            names.push_back(lines_[i].name);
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
            values.emplace_back(lines_[i].name, Unquote(lines_[i].value));
    }
    return values;
}

} // namespace zw
