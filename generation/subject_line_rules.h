#pragma once

// The rule set of one subject line: whether its names are known, whether its
// hours and sessions add up, whether its type, connection numbers and levels
// are valid, and whether its ordinary and flexible connections agree with the
// other lines. Every broken rule becomes one row of the errors table
// (section "ASIG", LINEA = the line's row in the subject-line working table
// - 1), written through AddDataError (generation/validation.h), so every
// finding blocks a generation.

#include <cstdint>
#include <span>

#include "model/model.h"

namespace zw {

class ValidationTables;

// The values a rule's message is formatted with; the line's row number
// (LINEA + 1) is always the last.
enum class RuleValues {
    Row,                     // "%d": the row
    Unformatted,             // the translated text as it stands, no row
    ConnectionRow,           // NCON, row
    FlexibleRow,             // NCONFLEX, row
    LevelFlexibleRow,        // NIVELCON, NCONFLEX, row
    ConnectionFlexibleRow,   // NCON, NCONFLEX, row
};

// One rule: its number, its message key, the Spanish default (UTF-8), the
// section code, the column code (ITEM) and the values of its message.
struct SubjectLineRule {
    int number;
    const char* key;
    const char* text;
    const char* section;
    int item;
    RuleValues values;
};

// Rules beyond the numbered set, for data that the connection grids or the
// session plans would otherwise drop without a word.
inline constexpr int kRuleTooManyConnectionSessions = 40;   // SESICON over 14 items
inline constexpr int kRuleTooManyMembersAtLevel = 41;        // a 21st line at one flexible level
inline constexpr int kRuleFlexibleOnlyLevelZero = 42;        // every line of a flexible connection at level 0

// The rules in the order they are evaluated for a line: 1 to 39 (37 writes
// nothing and has no entry), 40 after 12, 41 and 42 after 22.
std::span<const SubjectLineRule> SubjectLineRules();
// The rule numbered `number`; null for an unknown number.
const SubjectLineRule* FindSubjectLineRule(int number);

// Checks line slot `line` (a free slot, identifier 29999, or a slot outside
// the table is skipped) and writes a row for every broken rule. Trims
// trailing blanks off ASIG, GRUP, PROF, AULA0..AULA4, SESI and SESICON in the
// line, zeroes the bytes of SESI and SESICON after their text up to position
// 2 x Days - 1, and sets m.MediasHoras when a half sign stands in NHORAS,
// SESI or SESICON. The line's row is its plan's row number (its slot + 1 when
// there is no plan table or the plan has no number); its time frame is the
// plan's.
void CheckSubjectLine(Model& m, ValidationTables& tables, int32_t line);

} // namespace zw
