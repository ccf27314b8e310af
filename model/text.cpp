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

void PutText(std::span<char> buffer, std::string_view s, size_t position)
{
    if (position >= buffer.size())
        return;
    const size_t n = std::min(s.size(), buffer.size() - position);
    if (n > 0)
        std::memcpy(buffer.data() + position, s.data(), n);
}

int WildcardMatch(std::string_view patternIn, std::string_view nameIn, bool ignoreCase)
{
    std::string pattern(patternIn.substr(0, WildcardTextLimit));
    std::string name(nameIn.substr(0, WildcardTextLimit));
    if (ignoreCase) {
        pattern = UpperAscii(pattern);
        name = UpperAscii(name);
    }
    if (pattern == name || pattern == "*")
        return 1;
    const size_t star = pattern.rfind('*');
    if (star != 0) {
        // No '*', or the last one is not the first character.
        if (star != std::string::npos && star + 1 == pattern.size())
            return std::string_view(name).starts_with(std::string_view(pattern).substr(0, star)) ? 1 : 0;
        return 0;
    }
    // '*' then characters without '*': they must occur somewhere in the name.
    return name.find(std::string_view(pattern).substr(1)) != std::string::npos ? 1 : 0;
}

} // namespace zw
