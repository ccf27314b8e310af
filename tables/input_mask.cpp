/*
 * Checks a value against a picture mask in two steps. Parser turns the picture into a tree of Node
 * items by recursive descent, and MatchSeq and MatchNode then walk that tree over the value.
 * Matching carries a set of the offsets reached so far instead of backtracking, so every way of
 * reading an optional, a choice or a repeat is followed at once. The value fits when its full
 * length is among the final offsets.
 */
#include "tables/input_mask.h"

#include <cctype>
#include <memory>
#include <set>
#include <vector>

namespace zw {

namespace {

struct Node;
using Seq = std::vector<Node>;

struct Node {
    enum Kind { Digit, Letter, UpperLetter, AnyChar, UpperAny, Literal, Optional, Choice, Repeat } kind = Literal;
    char c = 0;
    std::vector<Seq> alternatives; // Optional, Choice
    int count = -1;                // Repeat: -1 any number
    // Held through a pointer because a Node cannot contain another Node by value.
    std::shared_ptr<Node> item;    // Repeat
};

// Letters of Windows-1252 by case.
bool IsUpper(unsigned char c)
{
    // 0xD7 is the multiplication sign, which sits among the capitals; IsLower leaves out the
    // division sign 0xF7 in the same way.
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x8A || c == 0x8C || c == 0x8E ||
           c == 0x9F;
}
bool IsLower(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7) || c == 0x9A || c == 0x9C || c == 0x9E;
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // False for a malformed picture, such as an unclosed group or a stray closer; `out` may then
    // hold the items read so far.
    bool ParseAll(Seq& out)
    {
        if (!ParseSeq(out, false))
            return false;
        return pos_ == s_.size();
    }

private:
    // A sequence up to the end, or inside a group up to ',' or the closer.
    bool ParseSeq(Seq& out, bool inGroup)
    {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            // The separator is left unread, because ParseItem has to see whether it closes the
            // group or starts another alternative.
            if (inGroup && (c == ',' || c == ']' || c == '}'))
                return true;
            Node n;
            if (!ParseItem(n))
                return false;
            out.push_back(std::move(n));
        }
        // Running out of text is the normal end at the top level, but inside a group it means the
        // closer is missing.
        return !inGroup;
    }

    bool ParseItem(Node& n)
    {
        const char c = s_[pos_++];
        switch (c) {
        case '#': n.kind = Node::Digit; return true;
        case '?': n.kind = Node::Letter; return true;
        case '&': n.kind = Node::UpperLetter; return true;
        case '@': n.kind = Node::AnyChar; return true;
        case '!': n.kind = Node::UpperAny; return true;
        // Takes the next character literally, so ";#" stands for a "#" and not for a digit; a ";"
        // at the very end is malformed.
        case ';':
            if (pos_ >= s_.size())
                return false;
            n.kind = Node::Literal;
            n.c = s_[pos_++];
            return true;
        case '[':
        case '{': {
            n.kind = c == '[' ? Node::Optional : Node::Choice;
            const char closer = c == '[' ? ']' : '}';
            for (;;) {
                Seq alt;
                if (!ParseSeq(alt, true) || pos_ >= s_.size())
                    return false;
                n.alternatives.push_back(std::move(alt));
                const char sep = s_[pos_++];
                if (sep == closer)
                    return true;
                // Catches the wrong closer, as in "[#}".
                if (sep != ',')
                    return false;
            }
        }
        case '*': {
            n.kind = Node::Repeat;
            int count = -1;
            // Digits after "*" are always read as the count: "*3#" is exactly three digits, "*#"
            // any number of them, none included. Repeating a literal digit needs the escape, as in
            // "*3;5".
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                count = (count < 0 ? 0 : count * 10) + (s_[pos_++] - '0');
                // Checked after each digit, so a long run of digits cannot overflow the int.
                if (count > 255)
                    return false;
            }
            if (pos_ >= s_.size())
                return false;
            n.count = count;
            n.item = std::make_shared<Node>();
            return ParseItem(*n.item);
        }
        case ']':
        case '}':
        case ',':
            return false;
        default:
            n.kind = Node::Literal;
            n.c = c;
            return true;
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
};

using Ends = std::set<size_t>;

Ends MatchSeq(const Seq& seq, std::string_view v, const Ends& starts);

// Returns every offset at which the item can end when it begins at one of `starts`; an empty set
// means no match. For "[#]#" on "5" the optional gives {0, 1}, and the second "#" then gets from 0
// to 1, the full length.
Ends MatchNode(const Node& n, std::string_view v, const Ends& starts)
{
    Ends out;
    switch (n.kind) {
    case Node::Optional:
        // Skipping the group is a valid reading, so the starts themselves count as ends before the
        // alternatives are tried.
        out = starts;
        [[fallthrough]];
    case Node::Choice:
        for (const Seq& alt : n.alternatives) {
            Ends e = MatchSeq(alt, v, starts);
            out.insert(e.begin(), e.end());
        }
        return out;
    case Node::Repeat: {
        Ends current = starts;
        if (n.count >= 0) {
            for (int i = 0; i < n.count && !current.empty(); ++i)
                current = MatchNode(*n.item, v, current);
            return current;
        }
        out = starts;
        while (!current.empty()) {
            Ends next = MatchNode(*n.item, v, current);
            Ends fresh;
            // Only offsets not seen before go into the next round. An item that can match nothing,
            // as in "*[#]", would otherwise return the same offsets forever.
            for (size_t e : next)
                if (out.insert(e).second)
                    fresh.insert(e);
            current = std::move(fresh);
        }
        return out;
    }
    default:
        break;
    }
    for (size_t s : starts) {
        if (s >= v.size())
            continue;
        const unsigned char c = static_cast<unsigned char>(v[s]);
        bool ok = false;
        switch (n.kind) {
        case Node::Digit: ok = std::isdigit(c) != 0; break;
        case Node::Letter: ok = IsUpper(c) || IsLower(c); break;
        case Node::UpperLetter: ok = IsUpper(c); break;
        case Node::AnyChar: ok = true; break;
        // Refuses lower-case letters only; digits, blanks and signs pass, and nothing is
        // converted.
        case Node::UpperAny: ok = !IsLower(c); break;
        case Node::Literal: ok = static_cast<char>(c) == n.c; break;
        default: break;
        }
        if (ok)
            out.insert(s + 1);
    }
    return out;
}

Ends MatchSeq(const Seq& seq, std::string_view v, const Ends& starts)
{
    Ends current = starts;
    for (const Node& n : seq) {
        if (current.empty())
            break;
        current = MatchNode(n, v, current);
    }
    return current;
}

} // namespace

bool MatchesPictureMask(std::string_view value, std::string_view picture)
{
    // Tested before the picture is parsed, so an empty value passes even with a malformed picture,
    // while any other value fails with one.
    if (value.empty())
        return true;
    Seq seq;
    Parser p(picture);
    if (!p.ParseAll(seq))
        return false;
    // Matching a prefix is not enough: "12" against "#" ends at offset 1, not 2, and is refused.
    return MatchSeq(seq, value, Ends{0}).count(value.size()) != 0;
}

} // namespace zw
