#pragma once

// The preference assistant without its widgets: it composes a preference
// expression from choices (a type, the hours from and to, and every day, a
// number of days or some days of the week) for users who would rather not
// type one. Each "Añadir" appends one term per chosen day to the sample and
// normalises the whole text; the editor takes the sample back as if it had
// been typed into the block's box. The window is conditions/ui/
// form_pref_asist.h (`TFormPrefAsist`). Texts are Windows-1252.

#include <array>
#include <string>
#include <string_view>

#include "model/model.h"

namespace zw {

// The types offered, in the order of the radio buttons: absolute
// prohibition, prohibition, avoid if possible, start of an interval, end of
// an interval, obligatory.
inline constexpr std::array<char, 6> kAssistantTypes = {'z', 'x', 'p', 'a', 'd', 'o'};
// The day letters, Monday to Sunday.
inline constexpr std::array<char, 7> kAssistantDayLetters = {'L', 'M', 'X', 'J', 'V', 'S', 'D'};

// The three day choices, which exclude each other.
struct AssistantDays {
    bool allDays = true;             // CBTodosDias
    std::array<bool, 7> day{};       // CBLunes .. CBDomingo
    bool countDays = false;          // CBNumDias (EdNumDias enabled while it is checked)

    // Checking every day unchecks the days and the number of days; checking
    // a day unchecks the other two; checking the number of days unchecks
    // every day and the days. Unchecking changes nothing else.
    void SetAllDays(bool on);
    void SetDay(int index, bool on);
    void SetCountDays(bool on);
    bool operator==(const AssistantDays&) const = default;
};

struct AssistantChoice {
    char type = 'x';
    std::string from = "0";          // EdDesde, as typed
    std::string to;                  // EdHasta, as typed
    AssistantDays days;
    std::string count = "6";         // EdNumDias, as typed
};

// The choice a new assistant starts with: prohibition, from 0 to the
// number of periods, every day.
AssistantChoice InitialAssistantChoice(const Model& m);
// Whether the box of day `index` (0 Monday) is offered in this week.
inline bool AssistantDayOffered(const Model& m, int index) { return index >= 0 && index < m.Days; }

// "Añadir": the sample with the chosen terms appended (a "," first when the
// sample ends with ")"), compiled and rendered again into at most 80
// characters. Hours and counts are passed as typed: the compiler keeps what
// it understands.
std::string AssistantAdd(const Model& m, std::string_view sample, const AssistantChoice& choice);

} // namespace zw
