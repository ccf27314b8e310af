/*
 * Builds, prints, parses and evaluates row filters. A Predicate is a tree of shared, constant
 * nodes, made by the factory functions or by the parser, which calls the same factories. Bind
 * resolves the tree against a table's fields into a flat node list with numbers, logicals and
 * upper-cased values worked out beforehand, and Matches then walks that list for each raw record.
 * Binding is therefore tied to one record layout and has to be repeated for another, while the
 * Predicate itself can be bound many times.
 */
#include "platform/dbf/dbf_filter.h"

#include <cctype>
#include <functional>
#include <optional>

namespace zw::dbf {

using Node = Predicate::Node;
using Kind = Predicate::Node::Kind;

// ---------------------------------------------------------------- text helpers

char UpperCp1252(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 0x20);
    // Lower-case accented letters lie 0x20 above their capitals, so 0xE9 (é) becomes 0xC9 (É).
    // 0xF7 is the division sign, which would otherwise turn into the multiplication sign 0xD7.
    if ((u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    // These four have capitals outside that distance. Bytes not covered here, such as 0xDF (ß),
    // come back unchanged.
    switch (u) {
    case 0x9A: return static_cast<char>(0x8A); // š
    case 0x9C: return static_cast<char>(0x8C); // œ
    case 0x9E: return static_cast<char>(0x8E); // ž
    case 0xFF: return static_cast<char>(0x9F); // ÿ
    default: return c;
    }
}

std::string UpperCp1252(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = UpperCp1252(c);
    return out;
}

bool LikeMatch(std::string_view text, std::string_view pattern)
{
    // Iterative matcher with back-tracking to the last '%'.
    std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '%' takes one more character and matching resumes just after
            // it. For "abcbd" and "a%bd", the "b" at index 1 fits but "c" is not "d", so the '%'
            // grows to "bc" and the remaining "bd" fits. Only the last '%' needs retrying, so no
            // recursion is required.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // With the text used up, leftover '%' signs stand for nothing; any other leftover character
    // means no match.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

namespace {

// Strips trailing blanks and NULs, the padding of fixed-width values; those inside the text stay.
std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::shared_ptr<const Node> Leaf(Kind kind, std::string field, CompareOp op, std::string value)
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->field = std::move(field);
    n->op = op;
    n->value = std::move(value);
    return n;
}

// Copies the whole tree, since nodes are shared between predicates and must not change in place.
// Every node gets the flag, so JoinTerms can later lift children out of their parent without
// losing it.
std::shared_ptr<const Node> WithCase(const std::shared_ptr<const Node>& n)
{
    auto c = std::make_shared<Node>(*n);
    c->ignoreCase = true;
    for (auto& child : c->children)
        child = WithCase(child);
    return c;
}

const char* OpText(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal: return "=";
    case CompareOp::NotEqual: return "<>";
    case CompareOp::Less: return "<";
    case CompareOp::LessEqual: return "<=";
    case CompareOp::Greater: return ">";
    case CompareOp::GreaterEqual: return ">=";
    }
    return "=";
}

// Doubles each quote inside the text, which the parser turns back into one: it's becomes 'it''s'.
std::string Quote(std::string_view v)
{
    std::string out = "'";
    for (char c : v) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

std::string NodeText(const Node& n)
{
    switch (n.kind) {
    case Kind::All: return "";
    case Kind::Compare: return n.field + OpText(n.op) + Quote(n.value);
    case Kind::StartsWith: return n.field + " LIKE " + Quote(n.value + "%");
    case Kind::Like: return n.field + " LIKE " + Quote(n.value);
    case Kind::IsNull: return n.field + " IS NULL";
    case Kind::And:
    case Kind::Or: {
        // The parentheses keep the grouping when an OR stands inside an AND, because AND binds
        // tighter on reading.
        std::string out = "(";
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            if (i)
                out += n.kind == Kind::And ? " AND " : " OR ";
            out += NodeText(*n.children[i]);
        }
        return out + ")";
    }
    case Kind::Not: return "NOT (" + NodeText(*n.children[0]) + ")";
    }
    return "";
}

// Reads the accepted spellings of true and false in any case, ignoring trailing padding. Any other
// text gives no value, which Bind leaves as "not a logical".
std::optional<bool> LogicalLiteral(std::string_view v)
{
    std::string t = UpperCp1252(TrimRight(v));
    if (t == "T" || t == "TRUE" || t == "Y" || t == "1" || t == ".T.")
        return true;
    if (t == "F" || t == "FALSE" || t == "N" || t == "0" || t == ".F.")
        return false;
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- Predicate

Predicate::Predicate() : node_(std::make_shared<Node>()) {}

Predicate Predicate::Compare(std::string field, CompareOp op, std::string value)
{
    return Predicate(Leaf(Kind::Compare, std::move(field), op, std::move(value)));
}

Predicate Predicate::Equals(std::string field, std::string value)
{
    return Compare(std::move(field), CompareOp::Equal, std::move(value));
}

Predicate Predicate::StartsWith(std::string field, std::string prefix)
{
    return Predicate(Leaf(Kind::StartsWith, std::move(field), CompareOp::Equal, std::move(prefix)));
}

Predicate Predicate::Like(std::string field, std::string pattern)
{
    return Predicate(Leaf(Kind::Like, std::move(field), CompareOp::Equal, std::move(pattern)));
}

Predicate Predicate::IsNull(std::string field)
{
    return Predicate(Leaf(Kind::IsNull, std::move(field), CompareOp::Equal, {}));
}

Predicate Predicate::And(Predicate a, Predicate b) { return AllOf({std::move(a), std::move(b)}); }

Predicate Predicate::Or(Predicate a, Predicate b) { return AnyOf({std::move(a), std::move(b)}); }

Predicate Predicate::AllOf(const std::vector<Predicate>& terms) { return JoinTerms(false, terms); }

Predicate Predicate::AnyOf(const std::vector<Predicate>& terms) { return JoinTerms(true, terms); }

// Terms of the same kind give their children; a term that matches every row
// drops out of an AND and makes an OR match every row.
Predicate Predicate::JoinTerms(bool any, const std::vector<Predicate>& terms)
{
    const Kind kind = any ? Kind::Or : Kind::And;
    std::vector<std::shared_ptr<const Node>> children;
    for (const Predicate& p : terms) {
        const Node* src = p.node();
        // "Matches everything" decides an OR at once, but adds nothing to an AND.
        if (src->kind == Kind::All) {
            if (any)
                return Predicate();
            continue;
        }
        // Joining (a AND b) with c gives one node with three children, which keeps long chains
        // flat and the recursion in Bind and Eval shallow.
        if (src->kind == kind)
            children.insert(children.end(), src->children.begin(), src->children.end());
        else
            children.push_back(p.node_);
    }
    // Reached when every term of an AND dropped out, and also for an empty list of either kind:
    // the result matches every row.
    if (children.empty())
        return Predicate();
    // A single term needs no joining node and is shared as it is.
    if (children.size() == 1)
        return Predicate(children[0]);
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->children = std::move(children);
    return Predicate(n);
}

// Always adds a node and simplifies nothing. The negation of the match-everything predicate is
// thus an ordinary tree that matches no row, and MatchesAll is false for it.
Predicate Predicate::Not(Predicate a)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::Not;
    n->children.push_back(a.node_);
    return Predicate(n);
}

Predicate Predicate::IgnoringCase() const { return Predicate(WithCase(node_)); }

bool Predicate::MatchesAll() const { return node_->kind == Kind::All; }

std::string Predicate::ToString() const { return NodeText(*node_); }

// ---------------------------------------------------------------- parser

namespace {

// A fresh token has type End, which Next relies on at the end of the text. `pos` counts from 0;
// messages add 1.
struct Token {
    enum Type { End, Ident, String, Number, Op, LParen, RParen } type = End;
    std::string text;
    std::size_t pos = 0;
};

// Recursive descent with one token of lookahead in tok_: ParseOr calls ParseAnd, then ParseNot,
// ParsePrimary and ParseComparison, so NOT binds tightest and OR loosest. On success each of them
// leaves tok_ on the first token it did not use. The first failure is passed straight up.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Result Run(Predicate* out)
    {
        if (Result r = Next(); !r)
            return r;
        // Empty or blank text is a valid filter that selects every row.
        if (tok_.type == Token::End) {
            *out = Predicate();
            return {};
        }
        Predicate p;
        if (Result r = ParseOr(&p); !r)
            return r;
        // Whatever follows a complete filter is an error: in "A=1 B=2" the parse stops at B. `out`
        // is written only on success.
        if (tok_.type != Token::End)
            return Error("unexpected \"" + tok_.text + "\"");
        *out = std::move(p);
        return {};
    }

private:
    Result Error(const std::string& what) const
    {
        const std::string detail = what + " at position " + std::to_string(tok_.pos + 1);
        return Result::Fail(ErrorCode::BadFilter, {}, detail, "filter: " + detail);
    }

    // Keywords are not reserved by the scanner; they arrive as names and are recognised by the
    // grammar only where one is expected.
    bool IsKeyword(const char* kw) const
    {
        return tok_.type == Token::Ident && SameName(tok_.text, kw);
    }

    // Reads the next token into tok_, replacing the old one. Callers that still need the old text
    // must copy it first, as ParseComparison does with the field name.
    Result Next()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
        tok_ = Token{};
        tok_.pos = i_;
        if (i_ >= s_.size())
            return {};
        const char c = s_[i_];
        if (c == '(' || c == ')') {
            tok_.type = c == '(' ? Token::LParen : Token::RParen;
            tok_.text = c;
            ++i_;
            return {};
        }
        if (c == '\'' || c == '"') {
            ++i_;
            std::string value;
            for (;;) {
                if (i_ >= s_.size())
                    return Result::Fail("filter: a quoted text is not closed");
                if (s_[i_] == c) {
                    // A doubled quote is one quote of the text and does not close it: 'a''b' gives
                    // a'b. The other kind of quote needs no doubling.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                        value += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                value += s_[i_++];
            }
            tok_.type = Token::String;
            tok_.text = std::move(value);
            return {};
        }
        if (c == '=' || c == '<' || c == '>' || c == '!') {
            std::string op(1, c);
            ++i_;
            // Takes the second character of ==, <=, >=, != and <>; "<>" is accepted only after
            // '<'.
            if (i_ < s_.size() && (s_[i_] == '=' || (c == '<' && s_[i_] == '>'))) {
                op += s_[i_];
                ++i_;
            }
            if (op == "!")
                return Result::Fail("filter: unexpected \"!\" at position " + std::to_string(tok_.pos + 1));
            tok_.type = Token::Op;
            tok_.text = op;
            return {};
        }
        // The cast matters: the character tests are undefined for negative values, which bytes
        // above 0x7F have where char is signed. A minus sign belongs to a number only at its
        // start, and the token keeps the text, which is converted in Bind.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            std::size_t start = i_++;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.'))
                ++i_;
            tok_.type = Token::Number;
            tok_.text = std::string(s_.substr(start, i_ - start));
            return {};
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i_++;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
                ++i_;
            tok_.type = Token::Ident;
            tok_.text = std::string(s_.substr(start, i_ - start));
            return {};
        }
        // The brackets allow names that the plain rule would split, such as one with a space;
        // everything up to the next ']' is taken literally.
        if (c == '[') { // a bracketed field name
            std::size_t end = s_.find(']', i_);
            if (end == std::string_view::npos)
                return Result::Fail("filter: a bracketed name is not closed");
            tok_.type = Token::Ident;
            tok_.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
            i_ = end + 1;
            return {};
        }
        return Result::Fail("filter: unexpected character '" + std::string(1, c) + "' at position " +
                            std::to_string(i_ + 1));
    }

    // The terms of a chain are gathered and joined once.
    Result ParseOr(Predicate* out)
    {
        // The list starts with one empty term for the first operand to fill. A lone term is passed
        // up as it is, without a joining node.
        std::vector<Predicate> terms(1);
        if (Result r = ParseAnd(&terms.back()); !r)
            return r;
        while (IsKeyword("OR")) {
            if (Result r = Next(); !r)
                return r;
            terms.emplace_back();
            if (Result r = ParseAnd(&terms.back()); !r)
                return r;
        }
        *out = terms.size() == 1 ? std::move(terms[0]) : Predicate::AnyOf(terms);
        return {};
    }

    Result ParseAnd(Predicate* out)
    {
        std::vector<Predicate> terms(1);
        if (Result r = ParseNot(&terms.back()); !r)
            return r;
        while (IsKeyword("AND")) {
            if (Result r = Next(); !r)
                return r;
            terms.emplace_back();
            if (Result r = ParseNot(&terms.back()); !r)
                return r;
        }
        *out = terms.size() == 1 ? std::move(terms[0]) : Predicate::AllOf(terms);
        return {};
    }

    // A run of NOTs is counted, not recursed into; each counts as a level of
    // nesting.
    Result ParseNot(Predicate* out)
    {
        int nots = 0;
        // Gives back the levels taken here on every way out, including the early error returns. It
        // refers to `nots`, so it sees the final count.
        struct DepthGuard { int& d; int& n; ~DepthGuard() { d -= n; } } guard{depth_, nots};
        while (IsKeyword("NOT")) {
            // Checked before going deeper, because the finished tree is walked recursively and
            // each NOT adds a level to it. Parentheses share the same counter.
            if (depth_ >= kMaxFilterNesting)
                return Error("the filter is nested too deeply");
            ++depth_;
            ++nots;
            if (Result r = Next(); !r)
                return r;
        }
        if (Result r = ParsePrimary(out); !r)
            return r;
        // One wrapper per NOT read. They apply to the primary just parsed, so "NOT A=1 AND B=2"
        // means (NOT A=1) AND B=2.
        for (int i = 0; i < nots; ++i)
            *out = Predicate::Not(std::move(*out));
        return {};
    }

    Result ParsePrimary(Predicate* out)
    {
        if (tok_.type == Token::LParen) {
            if (depth_ >= kMaxFilterNesting)
                return Error("the filter is nested too deeply");
            ++depth_;
            // Parentheses recurse through ParseOr, so the level is held until the closing one has
            // been consumed or an error returns.
            struct DepthGuard { int& d; ~DepthGuard() { --d; } } guard{depth_};
            if (Result r = Next(); !r)
                return r;
            if (Result r = ParseOr(out); !r)
                return r;
            if (tok_.type != Token::RParen)
                return Error("a closing parenthesis is missing");
            return Next();
        }
        return ParseComparison(out);
    }

    // For a comparison written value first: swapping the sides turns the operator round but does
    // not negate it. "5 < QTY" becomes QTY > 5, and = and <> stay as they are.
    static CompareOp Mirror(CompareOp op)
    {
        switch (op) {
        case CompareOp::Less: return CompareOp::Greater;
        case CompareOp::LessEqual: return CompareOp::GreaterEqual;
        case CompareOp::Greater: return CompareOp::Less;
        case CompareOp::GreaterEqual: return CompareOp::LessEqual;
        default: return op;
        }
    }

    static CompareOp OpOf(const std::string& t)
    {
        if (t == "=" || t == "==") return CompareOp::Equal;
        if (t == "<>" || t == "!=") return CompareOp::NotEqual;
        if (t == "<") return CompareOp::Less;
        if (t == "<=") return CompareOp::LessEqual;
        if (t == ">") return CompareOp::Greater;
        // The scanner yields only the eight operators known here, so what remains is ">=".
        return CompareOp::GreaterEqual;
    }

    Result ParseComparison(Predicate* out)
    {
        // NULL cannot start a comparison as a field name. After the name come four forms: IS [NOT]
        // NULL, [NOT] LIKE, = or <> NULL, and an operator with a literal.
        if (tok_.type == Token::Ident && !IsKeyword("NULL")) {
            std::string field = tok_.text;
            if (Result r = Next(); !r)
                return r;
            if (IsKeyword("IS")) {
                if (Result r = Next(); !r)
                    return r;
                bool negate = false;
                if (IsKeyword("NOT")) {
                    negate = true;
                    if (Result r = Next(); !r)
                        return r;
                }
                if (!IsKeyword("NULL"))
                    return Error("NULL is expected after IS");
                *out = Predicate::IsNull(field);
                if (negate)
                    *out = Predicate::Not(*out);
                return Next();
            }
            bool negateLike = false;
            if (IsKeyword("NOT")) {
                negateLike = true;
                if (Result r = Next(); !r)
                    return r;
                // Once NOT has been read after a field name, only LIKE may follow.
                if (!IsKeyword("LIKE"))
                    return Error("LIKE is expected after NOT");
            }
            if (IsKeyword("LIKE")) {
                if (Result r = Next(); !r)
                    return r;
                if (tok_.type != Token::String)
                    return Error("a quoted pattern is expected after LIKE");
                *out = Predicate::Like(field, tok_.text);
                if (negateLike)
                    *out = Predicate::Not(*out);
                return Next();
            }
            if (tok_.type != Token::Op)
                return Error("a comparison is expected after \"" + field + "\"");
            const CompareOp op = OpOf(tok_.text);
            if (Result r = Next(); !r)
                return r;
            if (IsKeyword("NULL")) {
                // "= NULL" and "<> NULL" are read as IS NULL and IS NOT NULL; an ordering against
                // NULL is refused.
                if (op != CompareOp::Equal && op != CompareOp::NotEqual)
                    return Error("NULL can only be compared with = or <>");
                *out = Predicate::IsNull(field);
                if (op == CompareOp::NotEqual)
                    *out = Predicate::Not(*out);
                return Next();
            }
            if (tok_.type != Token::String && tok_.type != Token::Number)
                return Error("a quoted text or a number is expected");
            *out = Literal(field, op, tok_.text, tok_.type == Token::String);
            return Next();
        }
        if (tok_.type == Token::String || tok_.type == Token::Number) {
            // Copied before Next overwrites the token. A value in front needs an operator and a
            // field name after it.
            std::string value = tok_.text;
            const bool quoted = tok_.type == Token::String;
            if (Result r = Next(); !r)
                return r;
            if (tok_.type != Token::Op)
                return Error("a comparison is expected");
            const CompareOp op = Mirror(OpOf(tok_.text));
            if (Result r = Next(); !r)
                return r;
            if (tok_.type != Token::Ident)
                return Error("a field name is expected");
            *out = Literal(tok_.text, op, value, quoted);
            return Next();
        }
        return Error(tok_.type == Token::End ? std::string("the filter ends too early")
                                             : "unexpected \"" + tok_.text + "\"");
    }

    static Predicate Literal(const std::string& field, CompareOp op, const std::string& value, bool quoted)
    {
        // The partial comparison that the data files' filters rely on:
        // 'abc*' selects the values that begin with "abc".
        if (quoted && value.size() > 1 && value.back() == '*' &&
            (op == CompareOp::Equal || op == CompareOp::NotEqual)) {
            // The star is cut off, so 'abc*' tests for the prefix "abc". A lone '*', an unquoted
            // value or an ordering operator does not get here and is compared as written.
            Predicate p = Predicate::StartsWith(field, value.substr(0, value.size() - 1));
            return op == CompareOp::Equal ? p : Predicate::Not(p);
        }
        return Predicate::Compare(field, op, value);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Token tok_;
    int depth_ = 0;
};

} // namespace

Result ParseFilter(std::string_view text, Predicate* out)
{
    Parser p(text);
    return p.Run(out);
}

// ---------------------------------------------------------------- binding and evaluation

Result BoundPredicate::Bind(const Predicate& p, const std::vector<FieldLayout>& fields, BoundPredicate* out)
{
    // Built in a local object and moved out at the end, so a failed bind leaves `out` as it was.
    // The field list is copied and need not outlive the call.
    BoundPredicate b;
    b.fields_ = fields;
    // The node list stays empty, which Matches takes as "every row" without decoding anything.
    if (p.MatchesAll()) {
        *out = std::move(b);
        return {};
    }
    Result error;
    // Adds a node after its children and returns its index, so children have lower indexes than
    // their parent and the root comes last. -1 means that a field was not found; it travels up
    // with the reason in `error`.
    std::function<int(const Node&)> add = [&](const Node& n) -> int {
        BNode bn;
        bn.kind = n.kind;
        bn.op = n.op;
        bn.ignoreCase = n.ignoreCase;
        if (n.kind == Kind::And || n.kind == Kind::Or || n.kind == Kind::Not) {
            for (const auto& c : n.children) {
                int ci = add(*c);
                if (ci < 0)
                    return -1;
                bn.children.push_back(ci);
            }
        } else if (n.kind != Kind::All) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (SameName(fields[i].name, n.field)) {
                    bn.field = static_cast<int>(i);
                    break;
                }
            if (bn.field < 0) {
                error = Result::Fail("filter: the table has no field \"" + n.field + "\"");
                return -1;
            }
            const FieldLayout& f = fields[static_cast<std::size_t>(bn.field)];
            // Trailing blanks are dropped from a compared value only; in a prefix or a LIKE
            // pattern they count.
            bn.value = std::string(n.kind == Kind::Compare ? TrimRight(n.value) : std::string_view(n.value));
            // Folded once here; Eval folds the field's text in the same way for each record, and
            // both sides must agree.
            if (bn.ignoreCase)
                bn.value = UpperCp1252(bn.value);
            if (auto v = ParseNumber(n.value)) {
                bn.valueIsNumber = true;
                bn.number = *v;
            }
            if (f.type == FieldType::Logical)
                if (auto l = LogicalLiteral(n.value))
                    bn.logical = *l ? 1 : 0;
        }
        b.nodes_.push_back(std::move(bn));
        return static_cast<int>(b.nodes_.size() - 1);
    };
    b.root_ = add(*p.node());
    if (b.root_ < 0)
        return error;
    *out = std::move(b);
    return {};
}

bool BoundPredicate::Matches(std::string_view record) const
{
    if (nodes_.empty())
        return true;
    return Eval(root_, record);
}

namespace {

// Uses only == and <, so one template serves numbers and texts. Texts compare by unsigned byte,
// which puts accented letters after 'z'.
template <typename T>
bool Apply(CompareOp op, const T& a, const T& b)
{
    switch (op) {
    case CompareOp::Equal: return a == b;
    case CompareOp::NotEqual: return !(a == b);
    case CompareOp::Less: return a < b;
    case CompareOp::LessEqual: return !(b < a);
    case CompareOp::Greater: return b < a;
    case CompareOp::GreaterEqual: return !(a < b);
    }
    return false;
}

} // namespace

bool BoundPredicate::Eval(int index, std::string_view record) const
{
    // And and Or stop at the first child that settles the result; the leaf kinds fall through to
    // the decoding below.
    const BNode& n = nodes_[static_cast<std::size_t>(index)];
    switch (n.kind) {
    case Kind::All: return true;
    case Kind::And:
        for (int c : n.children)
            if (!Eval(c, record))
                return false;
        return true;
    case Kind::Or:
        for (int c : n.children)
            if (Eval(c, record))
                return true;
        return false;
    case Kind::Not: return !Eval(n.children[0], record);
    default: break;
    }
    const FieldLayout& f = fields_[static_cast<std::size_t>(n.field)];
    const std::size_t off = static_cast<std::size_t>(f.offset);
    // A record too short to hold the field gives an empty view, so nothing is read past its end.
    std::string_view raw = off + static_cast<std::size_t>(f.width) <= record.size()
                               ? record.substr(off, static_cast<std::size_t>(f.width))
                               : std::string_view();
    if (n.kind == Kind::IsNull)
        return f.type == FieldType::Memo ? true : IsBlank(f, raw);

    const bool numeric = f.type == FieldType::Numeric || f.type == FieldType::Float ||
                         f.type == FieldType::Long || f.type == FieldType::Double;
    if (n.kind == Kind::Compare && numeric) {
        auto v = DecodeNumber(f, raw);
        // Against '' the question is whether a number is present: a filled field counts as 1 and a
        // blank one as 0, compared with 0. So = '' selects the blanks, and <> '' or > '' the
        // filled ones.
        if (n.value.empty()) // compared with '': blank equals
            return Apply(n.op, v.has_value() ? 1 : 0, 0);
        // With a blank field or a value that is not a number there is nothing to order, so only <>
        // holds. A blank QTY passes QTY <> 5 but not QTY < 5.
        if (!n.valueIsNumber || !v)
            return n.op == CompareOp::NotEqual;
        return Apply(n.op, *v, n.number);
    }
    if (n.kind == Kind::Compare && f.type == FieldType::Logical) {
        auto v = DecodeLogical(raw);
        // Blank, false and true become -1, 0 and 1, so '' finds the blanks, and a blank field
        // differs from both T and F.
        int have = v ? (*v ? 1 : 0) : -1;
        if (n.value.empty())
            return Apply(n.op, have, -1);
        // The value is not a logical literal, so no field can equal it and only <> holds.
        if (n.logical < 0)
            return n.op == CompareOp::NotEqual;
        return Apply(n.op, have, n.logical);
    }
    std::string text = f.type == FieldType::Memo ? std::string() : DecodeText(f, raw);
    if (n.ignoreCase)
        text = UpperCp1252(text);
    switch (n.kind) {
    case Kind::Compare: return Apply(n.op, std::string_view(text), std::string_view(n.value));
    // The cut stops at the end of a shorter text, which then simply differs from the prefix. An
    // empty prefix matches every text.
    case Kind::StartsWith: return std::string_view(text).substr(0, n.value.size()) == n.value;
    case Kind::Like: return LikeMatch(text, n.value);
    default: return false;
    }
}

} // namespace zw::dbf
