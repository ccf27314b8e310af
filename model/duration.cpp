#include "model/duration.h"

#include <algorithm>

namespace zw {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a duration list item by item; `visit(value)` returns false to stop.
template <typename Visit>
void WalkItems(std::string_view list, Visit visit)
{
    for (size_t k = 0; k < list.size() && list[k] != '\0'; ++k) {
        const char c = list[k];
        uint8_t value;
        if (c == '(' || c == ')' || c == '.') {
            value = static_cast<uint8_t>(c);
        } else if (IsDigit(c) && k + 1 < list.size() && list[k + 1] == kHalfSign) {
            value = static_cast<uint8_t>(2 * (c - '0') + 1);
            ++k;
        } else {
            // Digits and any other character: (c - '0') x 2, kept to 8 bits.
            value = static_cast<uint8_t>((static_cast<unsigned>(static_cast<uint8_t>(c)) - '0') * 2u);
        }
        if (!visit(value))
            return;
    }
}

} // namespace

int ParseDuration(std::string_view text)
{
    text = text.substr(0, std::min<size_t>(3, text.size()));
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);

    // Cut at the first character that is neither a digit nor a half sign,
    // then at a half sign that is not the last character left.
    size_t end = 0;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == kHalfSign))
        ++end;
    text = text.substr(0, end);
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == kHalfSign && k + 1 < text.size()) {
            text = text.substr(0, k);
            break;
        }
    }

    int number = 0;
    bool half = false;
    for (const char c : text) {
        if (IsDigit(c))
            number = number * 10 + (c - '0');
        else
            half = true;   // only ever the last character
    }
    return number * 2 + (half ? 1 : 0);
}

std::string DurationText(int halfSlots)
{
    if (halfSlots < 0)
        halfSlots = 0;
    if (halfSlots == 1)
        return std::string(1, kHalfSign);
    std::string text = std::to_string(halfSlots / 2);
    if (halfSlots % 2 != 0)
        text += kHalfSign;
    return text;
}

uint8_t DurationItem(std::string_view list, int i)
{
    if (i < 0)
        return 0;
    uint8_t result = 0;
    int index = 0;
    WalkItems(list, [&](uint8_t value) {
        if (index++ == i) {
            result = value;
            return false;
        }
        return true;
    });
    return result;
}

int SumDurationItems(std::string_view list)
{
    int sum = 0;
    WalkItems(list, [&](uint8_t value) {
        if (value != kBlockOpenItem && value != kBlockCloseItem && value != kGapItem)
            sum += value;
        return true;
    });
    return sum;
}

int FillDurationItems(std::string_view list, std::span<int8_t> lengths, int* total)
{
    std::fill(lengths.begin(), lengths.end(), int8_t{0});
    const size_t room = lengths.empty() ? 0 : lengths.size() - 1;
    size_t written = 0;
    int count = 0;
    WalkItems(list, [&](uint8_t value) {
        if (value == 0)
            return false;   // an item 0 ends the list as its end does
        if (written < room)
            lengths[written++] = static_cast<int8_t>(value);
        ++count;
        return true;
    });
    if (total != nullptr)
        *total = count;
    return static_cast<int>(written);
}

} // namespace zw
