#pragma once

// Duration texts of subject lines. Values are counted in half-slots: a period
// is 2, a half period ('\xBD', the Windows-1252 one-half sign) is 1.
//
// A duration (`NHORAS`, a bound of a preference range) is a decimal number of
// periods with an optional trailing half sign: "3" is 6, "2\xBD" is 5.
// A duration list (`SESI`, `SESICON`) has one item per session: a digit n is
// a session of n periods (2n), a digit followed by the half sign one of n and a
// half (2n + 1); '(' and ')' enclose the sessions of one connection block and
// '.' marks a gap.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace zw {

inline constexpr char kHalfSign = '\xBD';

// Item values of the markers of a duration list (their character codes).
inline constexpr uint8_t kBlockOpenItem = '(';
inline constexpr uint8_t kBlockCloseItem = ')';
inline constexpr uint8_t kGapItem = '.';

// The most session items a session plan keeps (its arrays hold one more, the
// terminating 0).
inline constexpr int MaxPlanItems = 14;

// The value in half-slots of a duration text. Only the first three
// characters are read; blanks around them are ignored; the text ends at the
// first character that is neither a digit nor the half sign, and at a half
// sign that is not its last character. "2\xBD" gives 5, "1\xBD" 3, "1\xBD" "2"
// 2, "1234" 246, an empty or non-numeric text 0.
int ParseDuration(std::string_view text);

// The text of a duration of `halfSlots` (negative counts as 0): "\xBD" for 1,
// "n" for 2n, "n\xBD" for 2n + 1. ParseDuration reads it back while it has at
// most three characters (every value below 200).
std::string DurationText(int halfSlots);

// Item i (0-based) of a duration list: a length in half-slots, 40 for '(',
// 41 for ')', 46 for '.', 0 past the end. Another character c gives
// (c - '0') x 2 modulo 256.
uint8_t DurationItem(std::string_view list, int i);

// The sum of the length items of a list, leaving out '(', ')' and '.'.
int SumDurationItems(std::string_view list);

// Fills `lengths` with the items of `list` up to its end (an item 0), keeping
// room for the terminating 0: at most lengths.size() - 1 items are written,
// the rest of `lengths` is zeroed. Items are stored as their byte value (the
// markers as their character codes). Returns the number of items written;
// `total`, when given, receives how many items the list really has, so that
// the caller can tell that it was cut short.
int FillDurationItems(std::string_view list, std::span<int8_t> lengths, int* total = nullptr);

// The same for NUL-terminated fixed-width fields (never read past the field).
template <size_t N>
int ParseDuration(const char (&field)[N])
{
    return ParseDuration(std::string_view(field, strnlen(field, N)));
}

template <size_t N>
uint8_t DurationItem(const char (&field)[N], int i)
{
    return DurationItem(std::string_view(field, strnlen(field, N)), i);
}

template <size_t N>
int SumDurationItems(const char (&field)[N])
{
    return SumDurationItems(std::string_view(field, strnlen(field, N)));
}

template <size_t N>
int FillDurationItems(const char (&field)[N], std::span<int8_t> lengths, int* total = nullptr)
{
    return FillDurationItems(std::string_view(field, strnlen(field, N)), lengths, total);
}

} // namespace zw
