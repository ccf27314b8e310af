#pragma once

// The colours and brush style of a subject's or a connection's cells: the
// background, the text and the brush style (used only when printing), as
// the colour picker chooses them and the tables keep them. Colours are
// Windows colour values (0xBBGGRR); the tables keep them as decimal texts
// (COLORFONDO, COLORFUENT) and the style as a small number 0..7
// (ESTILOFOND).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zw {

struct ColourChoice {
    int32_t ColorFondo = 0;  // background
    int32_t ColorLetra = 0;  // text
    int32_t EstiloFondo = 0; // brush style 0..7
    bool operator==(const ColourChoice&) const = default;
};

// The brush styles in the order of the style list, which is the order of
// their numbers: solid, clear, horizontal, vertical, forward diagonal,
// backward diagonal, cross, diagonal cross. Each with its message key and
// its Spanish name.
inline constexpr int kBrushStyleCount = 8;
struct BrushStyleName {
    const char* key;
    const char* utf8Default;
};
std::span<const BrushStyleName> BrushStyleNames();

// The custom colours at the head of both colour lists.
std::span<const uint32_t> CustomColours();
// The grey scale that follows them, from black in steps of 10.
std::span<const uint32_t> GreyScale();

// A stored colour text as a number: decimal digits, with an optional sign and
// blanks around them. Nothing for an empty text or one that is not a whole
// number of the 32-bit range (such a text is no colour).
std::optional<int32_t> ColourFromText(std::string_view text);
// A stored style held to 0..7 (anything else is solid).
int32_t BrushStyleOf(int64_t stored);
// The decimal text a table keeps of a colour.
std::string ColourText(int32_t colour);

// The picker's start from a row's stored values: each colour from its text
// when that is a number, else black; the style held to 0..7.
ColourChoice ChoiceFromStored(std::string_view background, int64_t style, std::string_view text);

// A sample's colour from a stored text: an empty text leaves `current`, a
// text that is no colour gives `fallback`.
int32_t SampleColour(std::string_view text, int32_t current, int32_t fallback);
// The sample's defaults when a stored text is no colour: a white cell with
// black text, as the grids paint a cell without colours.
inline constexpr int32_t kDefaultSampleBackground = 0xFFFFFF;
inline constexpr int32_t kDefaultSampleText = 0x000000;

} // namespace zw
