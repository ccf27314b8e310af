/*
 * Fills fixed-size message buffers and formats messages from printf-style texts with typed values.
 * ParseFormat splits a format into Conversion records and refuses what it does not know;
 * SameConversions compares two such lists, and FormatPrintf walks one list while taking arguments
 * in order. Each conversion is rebuilt and given to snprintf on its own with one value of the
 * matching C type. FormatMessageText ties these together, trying the translated text first and
 * falling back step by step.
 */
#include "model/message_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zw {

void FillMessageBuffer(std::span<char> out, std::string_view text)
{
    if (out.empty())
        return;
    // The last limit leaves room for the terminator: a buffer of 50 takes 49 characters.
    const size_t n = std::min({text.size(), MessageMaxLength, out.size() - 1});
    std::memcpy(out.data(), text.data(), n);
    out[n] = '\0';
    // Works on the copied text, so a backslash whose "n" was cut off by the limit stays as it is.
    // Two characters replace two, so the terminator keeps its place.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (out[i] == '\\' && out[i + 1] == 'n') {
            out[i] = ' ';
            out[i + 1] = '\n';
        }
    }
}

std::string MessageBufferText(std::string_view text, size_t capacity)
{
    // A capacity of 0 still gets one byte for the terminator and gives an empty text.
    std::vector<char> buffer(std::max<size_t>(capacity, 1));
    FillMessageBuffer(buffer, text);
    // Built from a C string, so the result ends at the first zero byte.
    return std::string(buffer.data());
}

namespace {

// One conversion of a printf format.
struct Conversion {
    std::string flags;     // "-+ #0"
    int width = -1;        // -1 none
    // When set, the width is taken from an argument of its own, ahead of the value.
    bool widthStar = false;
    int precision = -1;    // -1 none
    bool precisionStar = false;
    std::string length;    // "", "hh", "h", "l", "ll", "j", "z", "t", "L"
    char conv = 0;
    size_t begin = 0, end = 0;   // the conversion's text in the format

    // The kind of value consumed, with its length: what must match.
    std::string Signature() const
    {
        // Conversions that take the same type share one class letter, so a translation may use %x
        // where the default has %u. "%-8li" gives "ld", and "%*.*f" gives "*.*f".
        char cls = conv;
        switch (conv) {
        case 'd': case 'i': cls = 'd'; break;
        case 'u': case 'o': case 'x': case 'X': cls = 'u'; break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': cls = 'f'; break;
        default: break;
        }
        std::string s;
        if (widthStar)
            s += '*';
        if (precisionStar)
            s += ".*";
        return s + length + cls;
    }
};

// The conversions of `format` ("%%" is not one); nothing when it is not a
// format this program accepts.
std::optional<std::vector<Conversion>> ParseFormat(std::string_view f)
{
    std::vector<Conversion> list;
    size_t i = 0;
    // Reads digits at `i`. With no digits it succeeds and leaves `out` alone; above 499 it fails.
    // The test inside the loop stops long digit strings before `v` can overflow.
    auto number = [&](int& out) {
        long v = 0;
        bool any = false;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            v = v * 10 + (f[i] - '0');
            if (v > static_cast<long>(MessageMaxLength))
                return false;
            ++i;
            any = true;
        }
        if (any)
            out = static_cast<int>(v);
        return true;
    };
    while (i < f.size()) {
        if (f[i] != '%') {
            ++i;
            continue;
        }
        Conversion c;
        c.begin = i++;
        if (i < f.size() && f[i] == '%') {
            ++i;
            continue;
        }
        // strchr also finds the terminating zero of its string, so a zero byte in the format must
        // be ruled out separately.
        while (i < f.size() && std::strchr("-+ #0", f[i]) && f[i] != '\0')
            c.flags += f[i++];
        if (i < f.size() && f[i] == '*') {
            c.widthStar = true;
            ++i;
        } else if (!number(c.width)) {
            return std::nullopt;
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            // A point without digits means precision 0, as in C.
            c.precision = 0;
            if (i < f.size() && f[i] == '*') {
                c.precisionStar = true;
                ++i;
            } else if (!number(c.precision)) {
                return std::nullopt;
            }
        }
        // In "%1$s" the 1 has already been read as a width, so the '$' is what gives a positional
        // argument away.
        if (i < f.size() && f[i] == '$')
            return std::nullopt;               // positional arguments
        // The two-letter lengths must come first: with "h" tried before "hh", the second h would
        // be taken for the conversion letter.
        for (const char* len : {"hh", "ll", "h", "l", "j", "z", "t", "L"}) {
            if (f.substr(i).starts_with(len)) {
                c.length = len;
                i += std::strlen(len);
                break;
            }
        }
        // The text ends inside a conversion, as in "50%".
        if (i >= f.size())
            return std::nullopt;
        c.conv = f[i++];
        if (!std::strchr("diouxXeEfFgGaAcs", c.conv) || c.conv == '\0')
            return std::nullopt;               // %n, %p and anything unknown
        const bool isFloat = std::strchr("eEfFgGaA", c.conv) != nullptr;
        if (c.length == "L" && !isFloat)
            return std::nullopt;
        if (isFloat && !c.length.empty() && c.length != "L" && c.length != "l")
            return std::nullopt;
        if ((c.conv == 'c' || c.conv == 's') && !c.length.empty())
            return std::nullopt;               // wide characters and strings
        c.end = i;
        list.push_back(std::move(c));
    }
    return list;
}

// The limit of 499 either way bounds the padding a value can ask for and lets the caller negate
// the result without overflow.
std::optional<int> StarValue(const FormatArg& a)
{
    if (a.kind != FormatArg::Kind::Int)
        return std::nullopt;
    if (a.i < -static_cast<int64_t>(MessageMaxLength) || a.i > static_cast<int64_t>(MessageMaxLength))
        return std::nullopt;
    return static_cast<int>(a.i);
}

// The value an integer conversion prints, narrowed as its length says.
int64_t SignedValue(int64_t v, const std::string& length)
{
    // With "hh", 300 prints as 44. Lengths not listed here keep all 64 bits.
    if (length == "hh") return static_cast<signed char>(v);
    if (length == "h") return static_cast<short>(v);
    if (length.empty()) return static_cast<int>(v);
    return v;
}

// Narrowing decides how negative values print: -1 gives 255 with "hh" and 4294967295 with no
// length where unsigned has 32 bits.
uint64_t UnsignedValue(int64_t v, const std::string& length)
{
    const auto u = static_cast<uint64_t>(v);
    if (length == "hh") return static_cast<unsigned char>(u);
    if (length == "h") return static_cast<unsigned short>(u);
    if (length.empty()) return static_cast<unsigned>(u);
    return u;
}

// Appends one value as `conversion` prints it, whole: a file name of the
// deepest folder comes out entire, whatever room a message's text has.
void AppendFormatted(std::string& out, const char* conversion, auto value)
{
    // The first call only measures. An error or an empty result appends nothing.
    const int n = std::snprintf(nullptr, 0, conversion, value);
    if (n <= 0)
        return;
    const size_t at = out.size();
    // One byte more than the text, because snprintf also writes a terminator; the last resize
    // takes it off again. If the second call disagrees with the first, `out` goes back to its old
    // length.
    out.resize(at + static_cast<size_t>(n) + 1);
    const int written = std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, conversion, value);
    out.resize(written == n ? at + static_cast<size_t>(n) : at);
}

} // namespace

// A format that cannot be parsed equals nothing, not even itself. "%-10s %d" and "%s: %i" are the
// same, "%d %s" and "%s %d" are not, because order counts.
bool SameConversions(std::string_view format, std::string_view reference)
{
    const auto a = ParseFormat(format);
    const auto b = ParseFormat(reference);
    if (!a || !b || a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].Signature() != (*b)[i].Signature())
            return false;
    return true;
}

std::optional<std::string> FormatPrintf(std::string_view format, std::span<const FormatArg> args)
{
    const auto list = ParseFormat(format);
    if (!list)
        return std::nullopt;
    std::string out;
    size_t next = 0;      // next argument
    size_t pos = 0;       // next character of the format
    // Copies the format from `pos` up to `end`. ParseFormat has accepted the text, so a percent
    // sign found here belongs to a "%%" pair.
    auto literal = [&](size_t end) {
        // Literal text, with "%%" as one percent sign.
        for (size_t i = pos; i < end; ++i) {
            out += format[i];
            if (format[i] == '%' && i + 1 < end && format[i + 1] == '%')
                ++i;
        }
    };
    for (const Conversion& c : *list) {
        literal(c.begin);
        pos = c.end;
        int width = c.width, precision = c.precision;
        bool leftJustify = false;
        // Arguments are taken in C's order: the '*' width, the '*' precision, then the value. Each
        // is checked against the list's end before it is read.
        if (c.widthStar) {
            if (next >= args.size())
                return std::nullopt;
            const auto v = StarValue(args[next++]);
            if (!v)
                return std::nullopt;
            width = *v < 0 ? -*v : *v;      // a negative '*' width means left-justified
            leftJustify = *v < 0;
        }
        if (c.precisionStar) {
            if (next >= args.size())
                return std::nullopt;
            const auto v = StarValue(args[next++]);
            if (!v)
                return std::nullopt;
            precision = *v;
        }
        if (next >= args.size())
            return std::nullopt;
        const FormatArg& a = args[next++];

        // The conversion rebuilt with explicit numbers and the length this
        // code passes its value with.
        std::string conversion = "%";
        // '#' is kept only where C defines it; with d, i, u, c or s its effect is undefined.
        for (char flag : c.flags)
            if (flag != '#' || std::strchr("oxXeEfFgGaA", c.conv))
                conversion += flag;
        // A '-' already among the flags may be repeated without changing the result.
        if (leftJustify)
            conversion += '-';
        if (width >= 0)
            conversion += std::to_string(width);
        if (precision >= 0)     // a negative '*' precision means none
            conversion += "." + std::to_string(precision);
        switch (c.conv) {
        case 'd': case 'i':
            if (a.kind != FormatArg::Kind::Int)
                return std::nullopt;
            // The value is narrowed to the length in the format and then passed as long long, so
            // the rebuilt text has "ll": "%5hd" becomes "%5lld".
            AppendFormatted(out, (conversion + "ll" + c.conv).c_str(), static_cast<long long>(SignedValue(a.i, c.length)));
            break;
        case 'u': case 'o': case 'x': case 'X':
            if (a.kind != FormatArg::Kind::Int)
                return std::nullopt;
            AppendFormatted(out, (conversion + "ll" + c.conv).c_str(),
                            static_cast<unsigned long long>(UnsignedValue(a.i, c.length)));
            break;
        case 'c':
            if (a.kind != FormatArg::Kind::Int)
                return std::nullopt;
            AppendFormatted(out, (conversion + 'c').c_str(), static_cast<int>(static_cast<unsigned char>(a.i)));
            break;
        case 's':
            if (a.kind != FormatArg::Kind::Text)
                return std::nullopt;
            AppendFormatted(out, (conversion + 's').c_str(), a.s.c_str());
            break;
        // ParseFormat lets only the floating-point letters get this far. The length is dropped
        // because the value is held as a double, even for "L".
        default:   // floating point
            if (a.kind != FormatArg::Kind::Double)
                return std::nullopt;
            AppendFormatted(out, (conversion + c.conv).c_str(), a.d);
            break;
        }
    }
    // Left-over values are refused too, so the arguments must fit the format exactly.
    if (next != args.size())
        return std::nullopt;
    // The text after the last conversion, or the whole format when it has none.
    literal(format.size());
    return out;
}

std::string FormatMessageText(std::string_view translated, std::string_view fallback,
                              std::span<const FormatArg> args)
{
    // Matching conversions are not enough, since the arguments may still not fit; the fallback is
    // then tried with the same arguments, and if that fails too it is returned with its
    // conversions unfilled.
    if (SameConversions(translated, fallback))
        if (auto s = FormatPrintf(translated, args))
            return *s;
    if (auto s = FormatPrintf(fallback, args))
        return *s;
    return std::string(fallback);
}

} // namespace zw
