#include "model/text.h"

#include <algorithm>
#include <cstring>

namespace zw {

std::string_view TextOf(const char* field, size_t size)
{
    if (!field || size == 0)
        return {};
    const void* nul = std::memchr(field, '\0', size);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
    return std::string_view(field, n);
}

void CopyText(char* field, size_t size, std::string_view text)
{
    if (!field || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memmove(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

char* TrimRight(char* s)
{
    if (!s)
        return s;
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        --n;
    s[n] = '\0';
    return s;
}

char* TrimLeft(char* s)
{
    if (!s)
        return s;
    size_t lead = 0;
    while (s[lead] == ' ')
        ++lead;
    if (lead > 0)
        std::memmove(s, s + lead, std::strlen(s + lead) + 1);
    return s;
}

std::string& TrimRight(std::string& s)
{
    const size_t last = s.find_last_not_of(' ');
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
}

std::string& TrimLeft(std::string& s)
{
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    return s;
}

std::string_view StripBlanks(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

void PutText(std::span<char> buffer, std::string_view s, size_t position)
{
    if (position >= buffer.size())
        return;
    const size_t n = std::min(s.size(), buffer.size() - position);
    if (n > 0)
        std::memcpy(buffer.data() + position, s.data(), n);
}

namespace {

// The match itself, on texts already cut to the limit (and upper-cased when
// case is ignored).
int MatchCut(std::string_view pattern, std::string_view name)
{
    if (pattern == name || pattern == "*")
        return 1;
    const size_t star = pattern.rfind('*');
    if (star != 0) {
        // No '*', or the last one is not the first character.
        if (star != std::string_view::npos && star + 1 == pattern.size())
            return name.starts_with(pattern.substr(0, star)) ? 1 : 0;
        return 0;
    }
    // '*' then characters without '*': they must occur somewhere in the name.
    return name.find(pattern.substr(1)) != std::string_view::npos ? 1 : 0;
}

} // namespace

int WildcardMatch(std::string_view patternIn, std::string_view nameIn, bool ignoreCase)
{
    // The checks before a run match every line against every resource:
    // without case folding nothing is copied.
    if (!ignoreCase)
        return MatchCut(patternIn.substr(0, WildcardTextLimit), nameIn.substr(0, WildcardTextLimit));
    const std::string pattern = UpperAscii(std::string(patternIn.substr(0, WildcardTextLimit)));
    const std::string name = UpperAscii(std::string(nameIn.substr(0, WildcardTextLimit)));
    return MatchCut(pattern, name);
}

} // namespace zw
