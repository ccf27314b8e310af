#pragma once

// Row filters as structured predicates, and a parser of the filter texts the
// program builds (FIELD='text' joined with AND, OR, NOT and parentheses).
//
// Build a filter from values with the constructors below rather than by
// pasting a value into a filter text: a value is never parsed, so a quote or
// a keyword inside it cannot change what the filter does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_format.h"

namespace zw::dbf {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

class Predicate {
public:
    // Matches every row.
    Predicate();

    // A field compared with a value given as text. Character fields compare
    // their text without trailing blanks (also trimmed from `value`); numeric
    // fields compare numbers, with `value` read as a number ("29998"); a value
    // that is not a number equals no numeric field; an empty value equals a
    // blank field. Logical fields take "T"/"F", "True"/"False", "1"/"0".
    static Predicate Compare(std::string field, CompareOp op, std::string value);
    static Predicate Equals(std::string field, std::string value);
    // The field's text begins with `prefix`.
    static Predicate StartsWith(std::string field, std::string prefix);
    // The field's text matches `pattern`, in which '%' stands for any run of
    // characters and '_' for one character.
    static Predicate Like(std::string field, std::string pattern);
    // The field is blank.
    static Predicate IsNull(std::string field);
    static Predicate And(Predicate a, Predicate b);
    static Predicate Or(Predicate a, Predicate b);
    static Predicate Not(Predicate a);
    // All of the terms, or any of them, joined at once (in time linear in
    // their number; chaining And or Or copies the terms joined so far).
    static Predicate AllOf(const std::vector<Predicate>& terms);
    static Predicate AnyOf(const std::vector<Predicate>& terms);

    // The same predicate comparing texts without regard to case (ASCII and
    // the accented letters of Windows-1252).
    Predicate IgnoringCase() const;

    bool MatchesAll() const;
    // The predicate in filter syntax, with quotes inside values doubled.
    std::string ToString() const;

    struct Node;
    const Node* node() const { return node_.get(); }

private:
    explicit Predicate(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
    static Predicate JoinTerms(bool any, const std::vector<Predicate>& terms);
    std::shared_ptr<const Node> node_;
};

struct Predicate::Node {
    enum class Kind { All, Compare, StartsWith, Like, IsNull, And, Or, Not };
    Kind kind = Kind::All;
    std::string field;
    CompareOp op = CompareOp::Equal;
    std::string value;
    bool ignoreCase = false;
    std::vector<std::shared_ptr<const Node>> children;
};

// Parses a filter text. Accepted: comparisons `FIELD op 'text'` or
// `FIELD op number` (op one of = <> != < > <= >=, the literal may also stand
// first), `FIELD LIKE 'pattern'`, `FIELD IS [NOT] NULL`, `FIELD = NULL`,
// AND, OR, NOT and parentheses; keywords in any case; a quote inside a
// literal is written twice. As the dBase engines do, `FIELD = 'abc*'`
// (a trailing '*' after at least one character) selects the values that
// begin with "abc"; a lone '*' is a plain value. An empty text matches every
// row. Parentheses and NOTs may nest kMaxFilterNesting deep together; a text
// nested deeper fails with a message.
inline constexpr int kMaxFilterNesting = 200;
Result ParseFilter(std::string_view text, Predicate* out);

// A predicate bound to the fields of a table, ready to test records.
class BoundPredicate {
public:
    BoundPredicate() = default;
    // Fails when the predicate names a field the table does not have.
    static Result Bind(const Predicate& p, const std::vector<FieldLayout>& fields, BoundPredicate* out);
    // Tests one record (its full bytes, delete flag first).
    bool Matches(std::string_view record) const;
    bool MatchesAll() const { return nodes_.empty(); }

private:
    struct BNode {
        Predicate::Node::Kind kind;
        int field = -1;
        CompareOp op = CompareOp::Equal;
        std::string value; // upper-cased when ignoreCase
        bool ignoreCase = false;
        bool valueIsNumber = false;
        double number = 0;
        int logical = -1; // -1 unknown, 0 false, 1 true
        std::vector<int> children;
    };
    bool Eval(int index, std::string_view record) const;
    std::vector<FieldLayout> fields_;
    std::vector<BNode> nodes_;
    int root_ = -1;
};

// Windows-1252 upper case of one byte and of a text.
char UpperCp1252(char c);
std::string UpperCp1252(std::string_view s);
// '%' any run, '_' one character.
bool LikeMatch(std::string_view text, std::string_view pattern);

} // namespace zw::dbf
