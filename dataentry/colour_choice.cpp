/*
 * Converts colours and brush styles between the texts and numbers the tables keep and the values
 * the picker works with. ColourFromText does the parsing for both ChoiceFromStored and
 * SampleColour, which differ in what they put in place of a bad text. The style and colour lists
 * are constants, so the spans handed out stay valid.
 */
#include "dataentry/colour_choice.h"

#include <charconv>

namespace zw {

namespace {

constexpr BrushStyleName kStyles[kBrushStyleCount] = {
    {"SSolido", "Sólido"},         {"SLimpio", "Limpio"},
    {"SHorizontal", "Horizontal"}, {"SVertical", "Vertical"},
    {"SDiagonal", "Diagonal"},     {"SDiagonalInv", "Diagonal inversa"},
    {"SCruz", "Cruz"},             {"SCruzDiagonal", "Cruz diagonal"},
};

constexpr uint32_t kCustom[] = {
    0xffffff, 0x000000, 0xff2020, 0xff4040, 0xff6060, 0xff8080, 0x00ff00, 0x00df00, 0x00bf00,
    0x009f00, 0x2020ff, 0x4040ff, 0x6060ff, 0x8080ff, 0xffff00, 0xffff40, 0xffff80, 0xffffc0,
    0x00ffff, 0x40ffff, 0x80ffff, 0xc0ffff, 0xff00ff, 0xff40ff, 0xff80ff, 0xffc0ff,
};

constexpr std::array<uint32_t, 26> Greys()
{
    std::array<uint32_t, 26> g{};
    for (uint32_t i = 0; i < g.size(); ++i) {
        // The same value goes into the three colour bytes: the last step, 25, gives 250, or
        // 0xFAFAFA, so the scale stops short of white.
        const uint32_t v = i * 10;
        g[i] = v | (v << 8) | (v << 16);
    }
    return g;
}
constexpr std::array<uint32_t, 26> kGreys = Greys();

} // namespace

std::span<const BrushStyleName> BrushStyleNames() { return kStyles; }
std::span<const uint32_t> CustomColours() { return kCustom; }
std::span<const uint32_t> GreyScale() { return kGreys; }

std::optional<int32_t> ColourFromText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
        text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The number is tested before it is narrowed, so a large 64-bit value cannot wrap into the range.
int32_t BrushStyleOf(int64_t stored)
{
    return stored >= 0 && stored < kBrushStyleCount ? static_cast<int32_t>(stored) : 0;
}

std::string ColourText(int32_t colour) { return std::to_string(colour); }

ColourChoice ChoiceFromStored(std::string_view background, int64_t style, std::string_view text)
{
    ColourChoice c;
    c.ColorFondo = ColourFromText(background).value_or(0);
    c.ColorLetra = ColourFromText(text).value_or(0);
    c.EstiloFondo = BrushStyleOf(style);
    return c;
}

int32_t SampleColour(std::string_view text, int32_t current, int32_t fallback)
{
    bool blank = true;
    for (char ch : text)
        blank = blank && (ch == ' ' || ch == '\0');
    if (blank)
        return current;
    const std::optional<int32_t> v = ColourFromText(text);
    // A negative number parses but is not shown as a sample, so it gives the fallback as well.
    return v && *v >= 0 ? *v : fallback;
}

} // namespace zw
