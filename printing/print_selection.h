#pragma once

// The filters of a print of timetables and the state a print keeps between
// runs: which timetables the report prints (only the current one, a range of
// timetable numbers, a list of abbreviations, a department), whether it
// prints in colour, and the layout from which the next report takes its
// page.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/cell_layout.h"

namespace zw {

// The list and department fields hold at most this many characters: 99, so
// a list typed in the dialog keeps at most 97 with its two added commas.
inline constexpr size_t kSelectionTextLimit = 99;

struct PrintSelection {
    bool OnlyCurrent = false;
    int32_t FirstNumber = 0;
    int32_t LastNumber = 0;
    std::string AbbreviationList;         // "" or ",A,B,"
    std::string DepartmentFilter;
    std::string CurrentAbbreviation;      // at most 19 characters
    int32_t TimetableCounter = 0;
};

// What the weekly print keeps for the whole run of the program.
struct PrintState {
    PrintSelection Selection;
    bool PrintInColour = false;           // off until a print dialog is confirmed
    CellLayout* CurrentPrintLayout = nullptr;
};

// Empties the filters of a new print (the current abbreviation stays).
void ClearPrintSelection(PrintSelection& s);

// The number a text begins with, as the C library's atol reads it (leading
// blanks, a sign, digits; 0 when there are none; held to the int range).
int32_t LeadingInteger(std::string_view text);

// A typed list of abbreviations as the filters take it: trailing blanks
// removed, at most 97 characters kept, then enclosed in commas; empty stays
// empty.
std::string WrapAbbreviationList(std::string_view typed);
// A typed department: trailing blanks removed, at most 99 characters.
std::string TrimmedSelectionText(std::string_view typed);

// Whether the list (",A,B,") names `abbreviation`: the list is split at its
// commas and each item taken without the blanks around it, so that ",A, B,"
// names B (case counts).
bool ListNames(std::string_view list, std::string_view abbreviation);

// Whether the timetable numbered `counter` with that abbreviation and
// department prints: an abbreviation beginning with '*' never does; then
// only the first filter in force applies, in the order only-current, range,
// list, department (teachers only, letter case ignored).
bool PassesPrintFilters(const PrintSelection& s, int32_t counter, std::string_view abbreviation,
                        std::string_view department, bool teacherPage);

// The periods a print shows of a layout in a week of `periods` periods
// (held to 1..MaxPeriods): its first period (at least 1) to its last (held
// between the first and `periods`); the whole week when the first lies past
// the week (a layout kept from a longer week). The layout is not changed.
struct PeriodRange {
    int first = 1, last = 1;
};
PeriodRange PrintedPeriods(const CellLayout& layout, int periods);

// The sheet a layout prints on, in millimetres: its paper as stored, turned
// on its side when the layout is marked landscape and the paper stands
// upright. A portrait layout keeps its paper as it stands (a row of the
// paper table may be wider than high).
struct PrintedSheet {
    float width = 210, height = 297;
};
PrintedSheet SheetOf(const CellLayout& layout);

} // namespace zw
