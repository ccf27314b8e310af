/*
 * Turns an abbreviation, a connection number or the line tab's combo texts into predicates on the
 * subject lines. Nothing here opens or filters a table: each function returns its predicate for
 * the caller to apply and keeps no state between calls. Only the combo filter reads the model, to
 * learn whether a connection is flexible.
 */
#include "dataentry/line_filters.h"

#include <charconv>
#include <vector>

#include "tables/copy_subject_lines.h"

namespace zw {

using dbf::Predicate;

namespace {

constexpr const char* kRooms[5] = {"AULA0", "AULA1", "AULA2", "AULA3", "AULA4"};

// Without the cast, bytes from 0x80 up are negative where char is signed and would count as blank,
// so an accented letter at either end would be trimmed away.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::string TrimmedFilterText(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && Blank(text[b]))
        ++b;
    while (e > b && Blank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

Predicate TeacherLinesFilter(std::string_view abbreviation)
{
    return Predicate::Equals("PROF", std::string(abbreviation));
}

Predicate GroupLinesFilter(std::string_view abbreviation)
{
    return Predicate::Equals("GRUP", std::string(abbreviation));
}

Predicate RoomLinesFilter(std::string_view abbreviation)
{
    if (abbreviation == "*")
        return Predicate::Equals("AULAN", "29998");
    std::vector<Predicate> clauses;
    // One clause per place the room may stand: position 2 asks for the abbreviation in AULA2 and
    // an empty text in the other four.
    for (int position = 0; position < 5; ++position) {
        std::vector<Predicate> terms;
        for (int i = 0; i < 5; ++i)
            terms.push_back(Predicate::Equals(kRooms[i], i == position ? std::string(abbreviation) : std::string()));
        clauses.push_back(Predicate::AllOf(terms));
    }
    return Predicate::AnyOf(clauses);
}

Predicate ConnectionLinesFilter(std::string_view connectionText, bool flexible)
{
    return Predicate::Equals(flexible ? "NCONFLEX" : "NCON", std::string(connectionText));
}

Predicate NoLinesFilter(std::string_view field) { return Predicate::Equals(std::string(field), "####"); }

ComboFilter BuildComboFilter(const Model& m, const std::array<std::string, 5>& texts)
{
    static constexpr const char* kFields[4] = {"ASIG", "PROF", "GRUP", "AULA0"};
    std::vector<Predicate> clauses;
    for (size_t i = 0; i < 4; ++i) {
        if (!TrimmedFilterText(texts[i]).empty())
            clauses.push_back(Predicate::Equals(kFields[i], texts[i]));
    }
    const std::string number = TrimmedFilterText(texts[4]);
    int n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The whole text must be the number: "12a" stops before its end and "1000" is out of range, so
    // neither adds a clause, while "7" and "007" both give connection 7.
    if (!number.empty() && ec == std::errc() && end == number.data() + number.size() && n >= 1 && n <= 999) {
        const auto k = static_cast<size_t>(n);
        const bool flexible = k < m.Connections.size() && m.Connections[k].kind != 0;
        clauses.push_back(Predicate::Equals(flexible ? "NCONFLEX" : "NCON", ConnectionText(n)));
    }
    ComboFilter f;
    f.any = !clauses.empty();
    if (f.any)
        f.predicate = Predicate::AllOf(clauses);
    return f;
}

} // namespace zw
