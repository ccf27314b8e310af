#pragma once

// Text helpers for the model's fixed-width, NUL-terminated Windows-1252 text
// fields: trims, positioned copies, safe copies into char[N], bounded views,
// and the name-pattern match that filters and lookups use.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/ascii.h" // UpperAscii

namespace zw {

// ---- Fixed arrays ---------------------------------------------------------------

// The text of a field: up to its first NUL, never past its size.
std::string_view TextOf(const char* field, size_t size);
template <size_t N>
std::string_view TextOf(const char (&field)[N]) { return TextOf(field, N); }
template <size_t N>
std::string_view TextOf(const std::array<char, N>& field) { return TextOf(field.data(), N); }

// Copies `text` into a field of `size` bytes: at most size-1 characters (a
// longer text is cut), then NULs to the end of the field.
void CopyText(char* field, size_t size, std::string_view text);
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) { CopyText(field, N, text); }
template <size_t N>
void CopyText(std::array<char, N>& field, std::string_view text) { CopyText(field.data(), N, text); }

// ---- Trims ----------------------------------------------------------------------

// Removes trailing blanks (' ' only) in place; returns s.
char* TrimRight(char* s);
// Removes leading blanks in place, moving the rest to the front; returns s.
char* TrimLeft(char* s);
std::string& TrimRight(std::string& s);
std::string& TrimLeft(std::string& s);
// `t` without its leading and trailing blanks (' ' only).
std::string_view StripBlanks(std::string_view t);

// Copies the characters of `s` into `buffer` from `position` on, without a
// terminator (for fixed-width text). What does not fit in the buffer is left
// out.
void PutText(std::span<char> buffer, std::string_view s, size_t position);

// ---- Name patterns --------------------------------------------------------------

// Texts longer than this take part in a pattern match by their first
// WildcardTextLimit characters only.
inline constexpr size_t WildcardTextLimit = 127;

// 1 when `name` matches `pattern`, else 0. A pattern matches a name equal to
// it; "*" matches anything; a pattern ending in '*' matches a name that
// begins with the characters before that '*' (an earlier '*' among them
// stands for itself); a pattern whose only '*' is its first character
// matches a name that holds the rest anywhere; a '*' anywhere else matches
// only an equal name. With `ignoreCase` the ASCII letters of both are
// compared without regard to case.
int WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase);

} // namespace zw
