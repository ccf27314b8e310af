/*
 * Turns the period texts into minutes, and the minutes into the table of which rows of two frames
 * run at the same time. StartTimeOfDay takes a well-written time; StoredStartTime tries that first
 * and then reads the five places with blanks as zeros; NormalizeStart goes further and patches a
 * text that both refuse. UpdateTimeFrames keeps the order the steps need: the overlap step reads
 * the minutes and the frame flags that the two steps before it write.
 */
#include "model/time_frames.h"

#include <algorithm>
#include <cstring>

#include "model/text.h"

namespace zw {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a text kept with a length byte: the byte or, when a writer
// left it short, the NUL-terminated length, within what the array holds.
size_t TextLength(const char* text, uint8_t lengthByte, size_t capacity)
{
    // The larger of the two lengths wins: a byte of 3 with the text "08:30" gives 5. The cap at
    // capacity - 1 leaves room for the closing NUL.
    return std::min<size_t>(std::max<size_t>(lengthByte, strnlen(text, capacity)), capacity - 1);
}

template <size_t N>
void SetText(char (&field)[N], uint8_t& lengthByte, const char* text)
{
    const size_t n = std::min(std::strlen(text), N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, text, n);
    lengthByte = static_cast<uint8_t>(n);
}

int TwoDigits(char a, char b)
{
    // One non-digit makes the whole pair 0, so "1x" gives 0 and not 10.
    if (!IsDigit(a) || !IsDigit(b))
        return 0;
    return (a - '0') * 10 + (b - '0');
}

void NormalizeStart(PeriodRow& row)
{
    constexpr size_t kCapacity = sizeof row.start;
    static_assert(kCapacity > 5);
    const size_t len = TextLength(row.start, row.startLength, kCapacity);
    if (const std::optional<std::string> hhmm = StoredStartTime(std::string_view(row.start, len))) {
        SetText(row.start, row.startLength, hhmm->c_str());
        row.startMinutes = TwoDigits(row.start[0], row.start[1]) * 60 + TwoDigits(row.start[3], row.start[4]);
        return;
    }
    // A short text is read as if blanks completed it.
    for (size_t k = len; k < 5; ++k)
        row.start[k] = ' ';
    // The range is not checked on this path: "25:00", which StoredStartTime refuses, stays as it
    // is and gives 1500 minutes.
    for (size_t k : {0u, 1u, 3u, 4u}) {
        if (row.start[k] == ' ')
            row.start[k] = '0';
    }
    row.start[2] = ':';
    // Characters after the fifth stay in the text when it was longer than that; the rest of the
    // field is cleared.
    const size_t newLen = std::max<size_t>(len, 5);
    std::fill(row.start + newLen, row.start + kCapacity, '\0');
    row.startLength = static_cast<uint8_t>(newLen);
    row.startMinutes = TwoDigits(row.start[0], row.start[1]) * 60 + TwoDigits(row.start[3], row.start[4]);
}

void NormalizeDuration(PeriodRow& row)
{
    constexpr size_t kCapacity = sizeof row.duration;
    const size_t len = TextLength(row.duration, row.durationLength, kCapacity);
    size_t k = 0;
    while (k < len && row.duration[k] == ' ')
        ++k;
    int32_t minutes = 0;
    // Nine digits at most, so that the value fits in 32 bits.
    for (size_t digits = 0; k < len && IsDigit(row.duration[k]) && digits < 9; ++k, ++digits)
        minutes = minutes * 10 + (row.duration[k] - '0');
    // A text without digits and a written "0" both end here. Any other text stays as written, so "
    // 45" keeps its blank and gives 45.
    if (minutes == 0) {
        SetText(row.duration, row.durationLength, "60");
        minutes = 60;
    } else {
        row.durationLength = static_cast<uint8_t>(len);
    }
    row.durationMinutes = minutes;
}

std::string HhMm(int hours, int minutes)
{
    const char hhmm[] = {static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                         static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
    return std::string(hhmm, sizeof hhmm);
}

// The text without the blanks around it and without ":ss" after the minutes.
std::string_view WithoutSeconds(std::string_view text)
{
    std::string_view t = StripBlanks(text);
    // "8:30:15" loses its ":15" because the "8:30" before it still has minutes of its own. "08:30"
    // ends in the same pattern, but the "08" left over would be too short, so its minutes are not
    // taken for seconds.
    if (t.size() >= 3 && t[t.size() - 3] == ':' && IsDigit(t[t.size() - 2]) && IsDigit(t.back())) {
        const std::string_view head = t.substr(0, t.size() - 3);
        if (head.size() >= 4 && head[head.size() - 3] == ':' && TwoDigits(t[t.size() - 2], t.back()) < 60)
            t = head;
    }
    return t;
}

} // namespace

std::optional<std::string> StartTimeOfDay(std::string_view text)
{
    const std::string_view t = WithoutSeconds(text);
    int hours = 0;
    if (t.size() == 4 && IsDigit(t[0]) && t[1] == ':')
        hours = t[0] - '0';
    else if (t.size() == 5 && IsDigit(t[0]) && IsDigit(t[1]) && t[2] == ':')
        hours = TwoDigits(t[0], t[1]);
    else
        return std::nullopt;
    // Both shapes let through above end in the two minute characters, so they are read from the
    // back.
    const char m1 = t[t.size() - 2], m2 = t.back();
    if (!IsDigit(m1) || !IsDigit(m2))
        return std::nullopt;
    const int minutes = TwoDigits(m1, m2);
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return HhMm(hours, minutes);
}

std::optional<std::string> StoredStartTime(std::string_view text)
{
    if (std::optional<std::string> hhmm = StartTimeOfDay(text))
        return hhmm;
    // "hh:mm" in its five places, read where the text stood before its
    // blanks were taken away; a blank, or a place the text does not reach,
    // counts as 0.
    const std::string_view t = WithoutSeconds(text);
    // Both views lie in the same storage, so the pointer difference is the number of blanks
    // dropped in front: 1 for " 8: 5", which puts the '8' back in the second place. With nothing
    // but blanks, lead is 0 and five starts empty, so the result is 00:00 however many blanks
    // there were.
    const size_t lead = t.empty() ? 0 : static_cast<size_t>(t.data() - text.data());
    std::string five(text.substr(0, lead + t.size()));
    if (five.size() > 5)
        return std::nullopt;
    five.resize(5, ' ');
    // "7:3" is refused here, since its third place holds '3'.
    if (five[2] != ':' && five[2] != ' ')
        return std::nullopt;
    int digits[4] = {};
    const size_t at[4] = {0, 1, 3, 4};
    for (size_t k = 0; k < 4; ++k) {
        const char c = five[at[k]];
        if (c != ' ' && !IsDigit(c))
            return std::nullopt;
        digits[k] = c == ' ' ? 0 : c - '0';
    }
    const int hours = digits[0] * 10 + digits[1], minutes = digits[2] * 10 + digits[3];
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return HhMm(hours, minutes);
}

void NormalizePeriodTimes(Model& m)
{
    for (auto& frame : m.PeriodTexts) {
        for (PeriodRow& row : frame) {
            NormalizeStart(row);
            NormalizeDuration(row);
        }
    }
}

void ComputeTimeFrameUsed(Model& m)
{
    m.TimeFrameUsed.fill(0);
    if (!m.UsarBandas) {
        m.TimeFrameUsed[0] = 1;
        return;
    }
    // A table that is not allocated counts as empty, and a Count past the table's limit is cut to
    // it.
    const int count = std::clamp<int>(m.Groups.Count, 0, m.Groups.Allocated() ? m.Groups.Limit() : 0);
    for (int g = 0; g < count; ++g) {
        const Resource& r = m.Groups[static_cast<size_t>(g)];
        if (r.id >= kNone)
            continue;
        if (r.timeFrame >= 0 && r.timeFrame < TimeFrames)
            m.TimeFrameUsed[static_cast<size_t>(r.timeFrame)] = 1;
    }
}

void ComputeFrameOverlap(Model& m)
{
    std::memset(m.FrameOverlap, 0, sizeof m.FrameOverlap);
    const int step = m.MediasHoras ? 1 : 2;
    for (int fa = 0; fa < TimeFrames; ++fa) {
        if (!m.TimeFrameUsed[static_cast<size_t>(fa)])
            continue;
        for (int fb = 0; fb < TimeFrames; ++fb) {
            // Rows of one frame are compared by their index, never through the table.
            if (fb == fa || !m.TimeFrameUsed[static_cast<size_t>(fb)])
                continue;
            for (int a = 0; a < PeriodRowsPerFrame; a += step) {
                const int64_t sA = m.PeriodTexts[fa][a].startMinutes;
                const int64_t eA = sA + m.PeriodTexts[fa][a].durationMinutes;
                for (int b = 0; b < PeriodRowsPerFrame; b += step) {
                    const int64_t sB = m.PeriodTexts[fb][b].startMinutes;
                    const int64_t eB = sB + m.PeriodTexts[fb][b].durationMinutes;
                    // In minutes, against a row A from 480 to 540: a row B from 510 to 570 is
                    // marked, and one from 540 to 600 is not, because touching ends do not
                    // overlap. A row B from 450 to 600 is marked only in the opposite entry, so a
                    // caller that wants any overlap has to look at both.
                    const bool overlap = (sB == sA && eB == eA) || (sA <= sB && sB < eA) || (sA < eB && eB <= eA);
                    m.FrameOverlap[fa][fb][a][b] = overlap ? 1 : 0;
                }
            }
        }
    }
}

void UpdateTimeFrames(Model& m)
{
    NormalizePeriodTimes(m);
    ComputeTimeFrameUsed(m);
    ComputeFrameOverlap(m);
}

int FrameOverlapAt(const Model& m, int frameA, int frameB, int rowA, int rowB)
{
    if (frameA < 0 || frameA >= TimeFrames || frameB < 0 || frameB >= TimeFrames || rowA < 0
        || rowA >= PeriodRowsPerFrame || rowB < 0 || rowB >= PeriodRowsPerFrame)
        return 0;
    return m.FrameOverlap[frameA][frameB][rowA][rowB];
}

} // namespace zw
