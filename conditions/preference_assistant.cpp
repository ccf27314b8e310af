/*
 * Turns the assistant's choices into preference text: the setters keep the three day modes
 * exclusive, and AssistantAdd takes one branch by mode, appends its terms and normalises sample
 * and additions together.
 */
#include "conditions/preference_assistant.h"

#include "conditions/preference_editor.h"

namespace zw {

void AssistantDays::SetAllDays(bool on)
{
    allDays = on;
    if (on) {
        day.fill(false);
        countDays = false;
    }
}

void AssistantDays::SetDay(int index, bool on)
{
    if (index < 0 || index >= static_cast<int>(day.size()))
        return;
    day[static_cast<size_t>(index)] = on;
    if (on)
        allDays = countDays = false;
}

void AssistantDays::SetCountDays(bool on)
{
    countDays = on;
    if (on) {
        allDays = false;
        day.fill(false);
    }
}

AssistantChoice InitialAssistantChoice(const Model& m)
{
    AssistantChoice c;
    c.to = std::to_string(m.Periods);
    return c;
}

std::string AssistantAdd(const Model& m, std::string_view sample, const AssistantChoice& choice)
{
    std::string text(sample);
    const std::string body = std::string(1, choice.type) + "(" + choice.from + "," + choice.to + ")";
    auto append = [&](const std::string& term) {
        // Every term itself ends in ")", so this test also separates the terms added in one call.
        if (!text.empty() && text.back() == ')')
            text += ',';
        text += term;
    };
    if (choice.days.allDays) {
        append(body);
    } else if (choice.days.countDays) {
        append(choice.count + body);
    } else {
        // Days 0 and 2 with type x, hours 0 to 6, append "Lx(0,6),Xx(0,6)" to an empty sample;
        // with no day set, the sample is only normalised.
        for (size_t d = 0; d < choice.days.day.size(); ++d)
            if (choice.days.day[d])
                append(kAssistantDayLetters[d] + body);
    }
    return NormalisedExpression(m, text);
}

} // namespace zw
