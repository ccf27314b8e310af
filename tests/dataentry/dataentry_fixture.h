#pragma once

// What the tests of the data-entry logic share: a host that names the
// message it shows by its key and answers from a list, and a school day
// whose period times pass the time-frame checks.

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace zw::test {

class KeyedHost : public Host {
public:
    // Every text reads "[key]default", so a test sees which message it got.
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        return "[" + std::string(key) + "]" + Utf8ToCp1252(utf8Default);
    }
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon) override
    {
        messages.emplace_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? IDYES : IDOK;
    }
    // The keys of the messages shown, in order.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const std::string& t : messages) {
            const size_t end = t.find(']');
            keys.push_back(t.size() > 1 && t[0] == '[' && end != std::string::npos ? t.substr(1, end - 1) : t);
        }
        return keys;
    }

    std::vector<std::string> messages;
    std::deque<int> answers;
};

// Periods of half an hour from 8:00 in both frames: row r starts at
// 8:00 + 30 r minutes and lasts 30 minutes.
inline void SetSchoolDay(Model& m)
{
    for (int f = 0; f < TimeFrames; ++f) {
        for (int r = 0; r < PeriodRowsPerFrame; ++r) {
            PeriodRow& row = m.PeriodTexts[f][r];
            const int minutes = 8 * 60 + 30 * r;
            char start[16];
            std::snprintf(start, sizeof start, "%02d:%02d", minutes / 60, minutes % 60);
            CopyText(row.start, start);
            row.startLength = 5;
            CopyText(row.duration, "30");
            row.durationLength = 2;
        }
    }
}

} // namespace zw::test
