/*
 * Converts text through Unicode code points, with Windows-1252 as the hub. Going out,
 * Cp1252ToUnicode feeds AppendUtf8; coming in, Utf8ToCp1252 assembles a code point and
 * UnicodeToCp1252 looks for its byte. Code page 850 goes through the same reverse lookup ahead of
 * time, into a table, so converting it costs one index per byte. The lookup reports a missing
 * character as -1, which its callers turn into '?'; bad input is signalled in no other way.
 */
#include "platform/codepage.h"

#include <array>

namespace zw {

namespace {

// 0x80..0x9F of Windows-1252; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// 0x80..0xFF of code page 850 as Unicode.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252 byte for a code point, or -1.
int UnicodeToCp1252(char32_t u)
{
    // U+0080..U+009F must go to the table instead: U+0081 stands there as itself and returns 0x81,
    // while U+0080 is absent and gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return 0x80 + i;
    return -1;
}

// Three bytes are enough because the code points come from Cp1252ToUnicode, whose highest is
// 0x2122; a source going past 0xFFFF would need a four-byte branch. For example, 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Indexed by the byte minus 0x80: byte 0x82 reads entry 2, U+00E9, and yields 0xE9, while 0xC4 is
// U+2500 and yields '?'.
const std::array<char, 128> kOemToAnsi = [] {
    std::array<char, 128> t{};
    for (int i = 0; i < 128; ++i) {
        const int b = UnicodeToCp1252(kCp850High[i]);
        t[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return t;
}();

} // namespace

char32_t Cp1252ToUnicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return kCp1252High[c - 0x80];
    return c;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t u = 0;
        size_t len = 0;
        if (c < 0x80) { u = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { u = c & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // Keeps the s[i + k] reads below inside the view.
        if (i + len > s.size()) { out += '?'; break; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            u = (u << 6) | (cc & 0x3F);
        }
        // Steps over the lead byte alone, so that the byte that broke the sequence is examined
        // afresh: C3 41 gives "?A".
        if (!ok) { out += '?'; ++i; continue; }
        // A well-formed four-byte character is passed whole, so it leaves one '?' and not four.
        i += len;
        const int b = UnicodeToCp1252(u);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

char Oem850ToCp1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b < 0x80 ? c : kOemToAnsi[b - 0x80];
}

std::string Oem850ToCp1252(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out)
        c = Oem850ToCp1252(c);
    return out;
}

} // namespace zw
