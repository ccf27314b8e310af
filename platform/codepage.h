#pragma once

// Text conversion between the code pages the program's files use and UTF-8.
// Windows-1252 is the program's own byte text (model records, language files,
// dBase tables); OEM code page 850 comes from old DOS-era imports.

#include <string>
#include <string_view>

namespace zw {

// Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252. A character the code page lacks, or a malformed
// sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// OEM code page 850 to Windows-1252 (a character Windows-1252 lacks, such as a
// box-drawing one, becomes '?'; control bytes stay as they are).
std::string Oem850ToCp1252(std::string_view bytes);
char Oem850ToCp1252(char c);

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char c);

} // namespace zw
