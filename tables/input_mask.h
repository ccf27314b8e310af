#pragma once

// Picture masks of the grids' input, checked when a row is posted:
//   #      a digit
//   ?      a letter;  &  a letter (upper case);  @  any character;  !  any
//          character (upper case)
//   ;c     the character c itself
//   [...]  an optional element
//   {...}  a choice
//   a,b    alternatives inside [] or {}
//   *n x   n repetitions of the element x (of an optional x: 0 to n);
//          * alone repeats x any number of times
//   any other character stands for itself.
// Masks and values are Windows-1252 bytes.

#include <string_view>

namespace zw {

// True when the whole of `value` matches `picture`. An empty value matches
// every picture (a blank field is not checked). A malformed picture matches
// nothing but the empty value.
bool MatchesPictureMask(std::string_view value, std::string_view picture);

} // namespace zw
