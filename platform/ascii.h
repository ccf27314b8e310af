#pragma once

// ASCII letter case: the names of files, sections, keys, fields and records
// are matched with a-z and A-Z taken as the same letters and every other byte
// (Windows-1252 accented letters included) compared as it is.

#include <string>
#include <string_view>

namespace zw {

// ASCII letters a-z to A-Z; every other byte as it is.
char UpperAscii(char c);
std::string UpperAscii(std::string_view s);
// ASCII letters A-Z to a-z; every other byte as it is.
std::string LowerAscii(std::string_view s);

// True when `a` and `b` are equal with the ASCII letters compared without
// regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace zw
