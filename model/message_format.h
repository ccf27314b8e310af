#pragma once

// The texts of messages: the fixed message buffer (at most 499 characters,
// with each backslash-n of a language file turned into a line break) and the
// printf-style formatting of a message with its values.
//
// Only a message's own text is bounded by the buffer; the values it is
// formatted with (file names of any folder depth, other messages put into
// it) come out whole, so that a message never ends inside a name or a
// sentence.
//
// A translated message comes from a language file that the user can edit, so
// it is used as a format only when its conversions are those of the Spanish
// default written in the source; otherwise the default is formatted instead.
// Values are formatted one conversion at a time, each converted to the C type
// its conversion asks for, so that no text can make the formatting read a
// value of the wrong type or one that was not passed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zw {

// Message buffers hold 500 characters: 499 and the terminator.
inline constexpr size_t MessageBufferSize = 500;
inline constexpr size_t MessageMaxLength = MessageBufferSize - 1;
inline constexpr size_t CaptionBufferSize = 50;

// Copies `text` into `out` as the lookup fills its buffers: at most 499
// characters and never more than `out` holds with its terminator; then each
// backslash followed by "n" becomes a blank and a line feed (the length does
// not change). An empty `out` is left alone.
void FillMessageBuffer(std::span<char> out, std::string_view text);
// The same, as a text: what a buffer of `capacity` bytes would hold.
std::string MessageBufferText(std::string_view text, size_t capacity = MessageBufferSize);

// One value for a conversion of a message.
struct FormatArg {
    enum class Kind { Int, Double, Text } kind;
    int64_t i = 0;
    double d = 0;
    std::string s;

    FormatArg(std::string_view text) : kind(Kind::Text), s(text) {}
    FormatArg(const char* text) : kind(Kind::Text), s(text ? text : "") {}
    FormatArg(const std::string& text) : kind(Kind::Text), s(text) {}
    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}
    template <typename T>
        requires std::is_floating_point_v<T>
    FormatArg(T v) : kind(Kind::Double), d(static_cast<double>(v)) {}
};

// True when both formats are valid and consume the same values in the same
// order (the same conversions with the same length modifiers, and the same
// '*' widths and precisions). Flags and fixed widths may differ.
bool SameConversions(std::string_view format, std::string_view reference);

// Formats `format` with `args`. Nothing when the format is not valid (an
// unknown conversion, "%n", a positional argument, a width or precision
// above 499) or the values do not fit its conversions (wrong kind, too few,
// too many). Every value is put in whole, however long the result.
std::optional<std::string> FormatPrintf(std::string_view format, std::span<const FormatArg> args);

// The formatted message: `translated` when its conversions match those of
// `fallback` and it formats with `args`, else `fallback` formatted, else
// `fallback` as it stands. The values are whole (see FormatPrintf).
std::string FormatMessageText(std::string_view translated, std::string_view fallback,
                              std::span<const FormatArg> args);

template <typename... Args>
std::string FormatMessageText(std::string_view translated, std::string_view fallback, const Args&... args)
{
    const std::vector<FormatArg> list{FormatArg(args)...};
    return FormatMessageText(translated, fallback, std::span<const FormatArg>(list));
}

} // namespace zw
