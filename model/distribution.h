#pragma once

// Preference expressions: the text a user types into a PREF field, compiled
// into a DistributionCode of at most ten four-character terms
// [head][type][from][to], rendered back as normalised text, and stamped onto a
// PreferenceGrid.
//
//   head  'A'..'G' one day (Monday..Sunday), '@' every day, '1'..'9' a count
//         of days, 'T' the alternation marker "Alt" (the term is T@@@)
//   type  a cell code '.', 'p', 'x', 'z', 'o', 'a', 'd', '1'..'9';
//         'B' a blocks rule (from holds the count '1'..'7', to is '@');
//         'I' the first range of an interval pair, whose next term, of type
//         'i', is the second range
//   from, to  '0' + half-slot, the range [from, to) of a day
//
// In the text a term reads <head><type>(<from>,<to>), with the day letters
// L M X J V S D, a count digit, or nothing for every day; bounds are
// durations in periods ("1\xBD" is three half-slots). An interval pair reads
// LI(1,2)M(3,4) or I(1,2)(3,4); a blocks rule B(n); the alternation "Alt".
// Texts are Windows-1252.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/model.h"
#include "model/records.h"

namespace zw {

inline constexpr int MaxDistributionTerms = 10;
inline constexpr int DistributionTermSize = 4;
// The longest text the compiler reads.
inline constexpr size_t MaxDistributionText = 80;
// The buffer that callers of the rendering usually provide.
inline constexpr size_t DistributionTextBuffer = 100;

// Compiles `text` (only its first 80 characters are read) into `code`, which
// is cleared first. Nothing is reported: an unknown type ends the compilation
// with the terms compiled so far, bounds are held to the day and ordered,
// terms beyond ten are dropped. Reads Days and Periods.
void DistributionTextToCode(const Model& m, DistributionCode& code, std::string_view text);

// The normalised text of `code`; terms are separated by ',', with a line
// break (CR LF) before terms 3, 6 and 9 and before every blocks rule after
// the first term. Ten long terms can exceed 80 characters.
std::string DistributionCodeToText(const DistributionCode& code);

// The same into a NUL-terminated buffer of `size` bytes. When the whole
// text does not fit, it is cut before the first term that would not fit
// (an interval pair is kept or left out as a whole), so the buffer always
// holds whole terms. Returns the number of characters written.
size_t DistributionCodeToText(const DistributionCode& code, char* out, size_t size);

template <size_t N>
size_t DistributionCodeToText(const DistributionCode& code, char (&out)[N])
{
    return DistributionCodeToText(code, out, N);
}

// True when one of the terms is the alternation marker.
bool HasAlternation(const DistributionCode& code);

// Writes the plain terms of `code` (one day or every day) into the used cells
// of `grid`. Count terms, blocks rules, interval pairs and "Alt" are never
// stamped. Mode 0 leaves out the types 'a', 'd' and 'o'; other modes write
// every type.
void StampCode(const Model& m, PreferenceGrid& grid, const DistributionCode& code, int mode);

// Stamps `code` onto a grid of '.' and merges that into `grid` by code
// precedence in the same mode (see MergeGrid). Returns MergeGrid's result.
int MergeCode(const Model& m, PreferenceGrid& grid, const DistributionCode& code, int mode);

} // namespace zw
