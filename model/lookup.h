#pragma once

// Lookups of subject names, resources and subject assignments by the
// abbreviations that lines, tables and imported files name them by; a Shell
// sort over callbacks; and the stepping of an index combination.
//
// The lookups answer with the record's id, kNone (29999) when nothing
// matches, and FindResourceByName with kSeveral (29998) for a name that
// matches only as a pattern.

#include <cstdint>
#include <span>
#include <string_view>

#include "model/model.h"

namespace zw {

// The subject name among 0..SubjectNameCount-1, other than `skip` (-1 skips
// none), whose ABREV equals `abbreviation`; kNone when none or when the
// abbreviation is empty.
int32_t FindSubjectName(Model& m, std::string_view abbreviation, int32_t skip);

// In `table` (records 0..table.Count-1): the record other than `skip` whose
// ABREV equals `name`; else kSeveral when `name` taken as a pattern
// (WildcardMatch, case kept) matches the ABREV of some record, `skip`
// included; else kNone. An empty name gives kNone.
int32_t FindResourceByName(Model& m, const ResourceTable& table, std::string_view name, int32_t skip);

// The first subject assignment in index order whose subject name, group and
// teacher match the three abbreviations; kNone when none. For each of the
// three, a line without one (29999) matches only an empty abbreviation, a
// line with a real index matches the ABREV of that record, and a '*' teacher
// (29998) matches any abbreviation.
int32_t FindSubjectAssignment(Model& m, std::string_view subject, std::string_view group,
                              std::string_view teacher);
// As FindSubjectAssignment, preferring the first matching line whose NCON is
// `connection`; the first matching line when none has it.
int32_t FindSubjectAssignmentKeyed(Model& m, std::string_view subject, std::string_view group,
                                   std::string_view teacher, int32_t connection);

// Sorts positions 0..n-1 by Shell's method through the callbacks:
// compare(i, j) > 0 when i must come after j, and swap(i, j). Gaps n/2,
// n/4, ... 1; equal elements are not exchanged. Fewer than two elements call
// no callback.
template <typename Compare, typename Swap>
void ShellSort(int n, Compare&& compare, Swap&& swap)
{
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = 1; i <= n - gap; ++i) {
            for (int j = i; j >= 1 && compare(j - 1, j - 1 + gap) > 0; j -= gap)
                swap(j - 1, j - 1 + gap);
        }
    }
}

// Steps the m-element combination of 0..n-1 held ascending in `indices` to
// the next one and returns n minus the element that was increased: 0 or
// less once every combination has been given. Starting from 0, 1, .., m-1
// every subset comes once, the largest elements changing slowest. Elements
// are bytes, so n is at most 255. An m outside 1..indices.size() gives 0.
int AdvanceCombination(std::span<uint8_t> indices, int n, int m);

} // namespace zw
