/*
 * Turns typed preference text into a fixed array of four-character terms, turns such an array back
 * into text, and stamps it onto a weekly grid. The compiler hops from one '(' or alternation
 * keyword to the next, takes head and type from the two characters before the parenthesis, and
 * leaves the bounds to ReadRange. Both text functions build on RenderUnits, which yields the
 * pieces that must not be cut. Stamping reads the terms directly, with numbers stored as '0' plus
 * their value, so Periods must be known both when compiling and when stamping.
 */
#include "model/distribution.h"

#include <algorithm>
#include <vector>

#include "model/duration.h"
#include "model/grids.h"

namespace zw {

namespace {

// The position in this string is the stored head: 'X' is at index 2, so it becomes 'C'. Compiling
// and rendering both rely on this order.
constexpr std::string_view kDayLetters = "LMXJVSD";   // Monday .. Sunday
constexpr size_t npos = std::string_view::npos;

int DaysOf(const Model& m) { return std::clamp(m.Days, 0, MaxDays); }
int DayLength(const Model& m) { return 2 * std::clamp(m.Periods, 0, MaxPeriods); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 'A'..'G' for a day letter (either case), else 0.
char DayHead(char c)
{
    const size_t k = kDayLetters.find(Upper(c));
    return (c != '\0' && k != npos) ? static_cast<char>('A' + k) : '\0';
}

// The head of a term from the character two before its '('.
char TermHead(const Model& m, char c)
{
    // A digit is a count only up to the number of days. In a five-day week '6' fails here, is no
    // day letter either, and so ends as '@'.
    if (c >= '1' && c <= '0' + DaysOf(m))
        return c;
    const char day = DayHead(c);
    return day != '\0' ? day : '@';
}

bool IsTermType(char t)
{
    switch (t) {
    case '.': case 'p': case 'x': case 'z': case 'o': case 'a': case 'd': case 'B': case 'I':
        return true;
    default:
        return t >= '1' && t <= '9';
    }
}

std::string_view From(std::string_view text, size_t pos)
{
    // substr throws when the start lies past the end; the empty view returned instead parses as 0.
    return pos < text.size() ? text.substr(pos) : std::string_view();
}

// The range of the term whose '(' is at `paren`: from after the '(', to after
// the next ',' when it comes before the next '(', else three characters after
// the '('. Both held to the day and put in order.
void ReadRange(const Model& m, std::string_view text, size_t paren, char& from, char& to)
{
    int f = ParseDuration(From(text, paren + 1));
    const size_t comma = text.find(',', paren + 1);
    const size_t next = text.find('(', paren + 1);
    // Without a usable comma the second bound is read at a fixed offset: "(1 3)" gives 2 from "1"
    // and 6 from "3", in half-slots.
    int e = (comma != npos && (next == npos || comma < next)) ? ParseDuration(From(text, comma + 1))
                                                              : ParseDuration(From(text, paren + 3));
    const int day = DayLength(m);
    f = std::min(f, day);
    e = std::min(e, day);
    // A lone bound relies on this swap: the text "p(3)" reads 6, then 0 from the empty rest, and
    // becomes the range 0 to 6.
    if (f > e)
        std::swap(f, e);
    from = static_cast<char>('0' + f);
    to = static_cast<char>('0' + e);
}

class CodeWriter {
public:
    explicit CodeWriter(DistributionCode& code) : code_(code) { code_.fill('\0'); }
    // False once the code is full.
    bool Append(char head, char type, char from, char to)
    {
        if (count_ >= MaxDistributionTerms)
            return false;
        char* slot = code_.data() + count_ * DistributionTermSize;
        slot[0] = head;
        slot[1] = type;
        slot[2] = from;
        slot[3] = to;
        // The tenth term is stored and still returns false, so false tells the caller to stop, not
        // that this term was lost.
        return ++count_ < MaxDistributionTerms;
    }

private:
    DistributionCode& code_;
    int count_ = 0;
};

size_t FindKeyword(std::string_view text, size_t from)
{
    for (std::string_view keyword : {"Alt", "alt", "ALT"}) {
        const size_t k = text.find(keyword, from);
        if (k != npos)
            return k;
    }
    return npos;
}

void AppendBound(std::string& out, int n)
{
    out += DurationText(n);
}

// The text of each term, separator included; the second range of an
// interval pair is joined to its first so that the pair is never split.
std::vector<std::string> RenderUnits(const DistributionCode& code)
{
    std::vector<std::string> units;
    for (int t = 0; t < MaxDistributionTerms; ++t) {
        const char* term = code.data() + t * DistributionTermSize;
        const char head = term[0], type = term[1];
        // The separator follows the slot index, not the number of units, so an interval pair
        // counts as two terms towards the line break.
        const char* separator = t == 0 ? "" : (t % 3 == 0 ? "\r\n" : ",");
        if (head == 'T') {
            units.push_back(std::string(separator) + "Alt");
            continue;
        }
        std::string prefix;
        if (head >= '1' && head <= '9') {
            prefix += head;
            prefix += type;
        } else if (head >= 'A' && head <= 'G') {
            prefix += kDayLetters[static_cast<size_t>(head - 'A')];
            // 'i' only marks a second range inside the code; in the text that range shows just its
            // day letter, as in "M(3,4)".
            if (type != 'i')
                prefix += type;
        } else if (head == '@') {
            if (type != 'i')
                prefix += type;
        } else {
            continue;   // an empty slot, or nothing this renderer knows
        }
        std::string text;
        if (type == 'B') {
            // A blocks rule brings its own line break in place of the separator, whatever its
            // slot.
            if (t > 0)
                text += "\r\n";
            text += prefix + "(" + std::to_string(std::max(0, term[2] - '0')) + ")";
        } else {
            if (type != 'i')
                text += separator;
            text += prefix + "(";
            AppendBound(text, term[2] - '0');
            text += ",";
            AppendBound(text, term[3] - '0');
            text += ")";
        }
        // The check for an empty list matters because an 'I' with an unknown head was skipped
        // above and left no unit to join.
        const bool joinsPair = type == 'i' && t > 0 && code[static_cast<size_t>((t - 1) * DistributionTermSize + 1)] == 'I'
                               && !units.empty();
        if (joinsPair)
            units.back() += text;
        else
            units.push_back(std::move(text));
    }
    return units;
}

} // namespace

void DistributionTextToCode(const Model& m, DistributionCode& code, std::string_view text)
{
    CodeWriter writer(code);
    if (const size_t nul = text.find('\0'); nul != npos)
        text = text.substr(0, nul);
    text = text.substr(0, std::min(text.size(), MaxDistributionText));

    size_t p = 0;
    while (p < text.size()) {
        // After a keyword the cursor rests on the '(' itself, so the next pass finds that
        // parenthesis first and compiles its term. After a term it lies beyond the '(', which
        // keeps the loop advancing.
        const size_t keyword = FindKeyword(text, p);
        const size_t paren = text.find('(', p);
        if (keyword == npos && paren == npos)
            return;
        if (keyword != npos && (paren == npos || keyword < paren)) {
            // Several keywords before the same '(' give one term: the cursor
            // moves to that '('.
            if (!writer.Append('T', '@', '@', '@') || paren == npos)
                return;
            p = paren;
            continue;
        }
        p = paren;
        if (p == 0)
            return;   // a '(' with no type before it
        const char head = p >= 2 ? TermHead(m, text[p - 2]) : '@';
        // Case is folded so that "P(" and "p(" compile alike. 'B' and 'I' are then raised again,
        // since a lower-case 'i' in the code is reserved for a second range.
        char type = Lower(text[p - 1]);
        if (type == 'b')
            type = 'B';
        else if (type == 'i')
            type = 'I';
        if (!IsTermType(type))
            return;

        if (type == 'B') {
            // The count is one character held to '1'..'7': "B(9)" stores '7', while "B()" or a
            // text ending at the '(' stores '1'.
            const char n = p + 1 < text.size() ? text[p + 1] : '\0';
            if (!writer.Append(head, 'B', std::clamp(n, '1', '7'), '@'))
                return;
            ++p;
            continue;
        }

        char from, to;
        ReadRange(m, text, p, from, to);
        if (type != 'I') {
            if (!writer.Append(head, type, from, to))
                return;
            ++p;
            continue;
        }

        // An interval pair: the second range is the next '('.
        const size_t partner = text.find('(', p + 1);
        if (partner == npos)
            return;
        char partnerHead = DayHead(text[partner - 1]);
        if (partnerHead == '\0')
            partnerHead = '@';
        char from2, to2;
        ReadRange(m, text, partner, from2, to2);
        char firstHead = head;
        // A pair names a day on both sides or on neither: "LI(1,2)(3,4)" has no second day, so
        // both heads become '@'.
        if (firstHead == '@' || partnerHead == '@')
            firstHead = partnerHead = '@';
        // With a long enough day, "LI(1,2)M(3,4)" is stored as A I 2 4 followed by B i 6 8.
        if (!writer.Append(firstHead, 'I', from, to) || !writer.Append(partnerHead, 'i', from2, to2))
            return;
        // Go on after the second range, which is part of this term and must
        // not be read again as a term of its own.
        p = partner + 1;
    }
}

std::string DistributionCodeToText(const DistributionCode& code)
{
    std::string text;
    for (const std::string& unit : RenderUnits(code))
        text += unit;
    return text;
}

size_t DistributionCodeToText(const DistributionCode& code, char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return 0;
    size_t length = 0;
    for (const std::string& unit : RenderUnits(code)) {
        // The extra 1 reserves the terminating NUL. With size 8, "p(1,2)" fits as 6 + 1, but a
        // following ",x(1,2)" would need 14, so output stops there and 6 is returned.
        if (length + unit.size() + 1 > size)
            break;
        std::copy(unit.begin(), unit.end(), out + length);
        length += unit.size();
    }
    out[length] = '\0';
    return length;
}

bool HasAlternation(const DistributionCode& code)
{
    for (int t = 0; t < MaxDistributionTerms; ++t)
        if (code[static_cast<size_t>(t * DistributionTermSize)] == 'T')
            return true;
    return false;
}

void StampCode(const Model& m, PreferenceGrid& grid, const DistributionCode& code, int mode)
{
    const int days = DaysOf(m);
    const int dayLength = DayLength(m);
    for (int t = 0; t < MaxDistributionTerms; ++t) {
        const char* term = code.data() + t * DistributionTermSize;
        const char head = term[0], type = term[1];
        // In a blocks rule the third character is a count, not a half-slot, so it must not reach
        // the range code below.
        if (type == 'B' || type == 'I' || type == 'i')
            continue;
        int firstDay, lastDay;
        if (head == '@') {
            firstDay = 0;
            lastDay = days - 1;
        } else if (head >= 'A' && head < 'A' + days) {
            firstDay = lastDay = head - 'A';
        } else {
            continue;   // counts, "Alt", empty slots, days past the week
        }
        if (mode == 0 && (type == 'a' || type == 'd' || type == 'o'))
            continue;
        const int f = std::max(0, term[2] - '0');
        // The code may have been compiled with more periods than the model has now; without this
        // cap the range would spill into the next day's cells.
        const int e = std::min(dayLength, term[3] - '0');
        for (int d = firstDay; d <= lastDay; ++d)
            for (int h = f; h < e; ++h)
                grid[static_cast<size_t>(d * dayLength + h)] = type;
    }
}

int MergeCode(const Model& m, PreferenceGrid& grid, const DistributionCode& code, int mode)
{
    // Stamping onto a separate grid settles overlaps among the terms by their order first; only
    // the result then meets `grid`.
    PreferenceGrid stamped;
    stamped.fill('.');
    StampCode(m, stamped, code, mode);
    return MergeGrid(m, grid, stamped, mode);
}

} // namespace zw
