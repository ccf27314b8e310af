/*
 * Finds records by abbreviation with linear scans in index order, so the lowest matching index
 * wins, and steps index combinations. Each scan holds the model's count to the table's limit and
 * to the records stored. The two subject assignment searches share LineMatches, which turns a
 * line's three indices back into abbreviations and compares those. Results are the id stored in
 * the record, not its position.
 */
#include "model/lookup.h"

#include <algorithm>

#include "model/text.h"

namespace zw {

namespace {

int32_t Clamp(int32_t count, size_t size)
{
    // A negative count becomes 0 and one above the stored size is cut to it, so the scans stay
    // inside the container.
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(size));
}

// Does a line's index into a table match an abbreviation? `abbrevOf` gives
// the ABREV of a real index, or null when the index is past the table.
template <typename AbbrevOf>
bool IndexMatches(int32_t index, std::string_view abbreviation, AbbrevOf abbrevOf)
{
    if (index == kNone)
        return abbreviation.empty();
    // This matches an empty abbreviation too, and no record is looked up.
    if (index == kSeveral)
        return true;
    const char* abbrev = abbrevOf(index);
    // A null from `abbrevOf` means the index has no record, which counts as no match.
    return abbrev && TextOf(abbrev, 11) == abbreviation;
}

bool LineMatches(Model& m, const SubjectAssignment& a, std::string_view subject, std::string_view group,
                 std::string_view teacher)
{
    const auto subjectAbbrev = [&](int32_t i) -> const char* {
        const SubjectName* s = SubjectNameAt(m, i);
        return s ? s->ABREV : nullptr;
    };
    const auto groupAbbrev = [&](int32_t i) -> const char* {
        const Resource* r = m.Groups.At(i);
        return r ? r->ABREV : nullptr;
    };
    const auto teacherAbbrev = [&](int32_t i) -> const char* {
        const Resource* r = m.Teachers.At(i);
        return r ? r->ABREV : nullptr;
    };
    return IndexMatches(a.subjectName, subject, subjectAbbrev) && IndexMatches(a.group, group, groupAbbrev)
        && IndexMatches(a.teacher, teacher, teacherAbbrev);
}

} // namespace

int32_t FindSubjectName(Model& m, std::string_view abbreviation, int32_t skip)
{
    // Without this test an empty abbreviation could match a record whose ABREV is blank.
    if (abbreviation.empty())
        return kNone;
    const int32_t count = Clamp(std::min(m.SubjectNameCount, MaxSubjectNames), m.SubjectNames.size());
    for (int32_t i = 0; i < count; ++i) {
        if (i != skip && TextOf(m.SubjectNames[i].ABREV) == abbreviation)
            return m.SubjectNames[i].id;
    }
    return kNone;
}

// An exact match anywhere in the table wins over a pattern match, hence two full passes. The
// second pass does not leave out `skip`, so a plain name held only by the skipped record gives
// kSeveral, not kNone.
int32_t FindResourceByName(Model& /*m*/, const ResourceTable& table, std::string_view name, int32_t skip)
{
    if (name.empty())
        return kNone;
    const std::span<const Resource> records = table.Records();
    const int32_t count = Clamp(std::min(table.Count, table.Limit()), records.size());
    // A name equals only names of the same first character, and a name
    // without '*' matches as a pattern only the names it equals: the first
    // character sorts out most records before their text is measured.
    const bool plain = name.find('*') == std::string_view::npos;
    for (int32_t i = 0; i < count; ++i) {
        if (i != skip && records[i].ABREV[0] == name[0] && TextOf(records[i].ABREV) == name)
            return records[i].id;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The first-character shortcut holds only for plain names: "*A" can match a name beginning
        // with any letter.
        if ((!plain || records[i].ABREV[0] == name[0]) && WildcardMatch(name, TextOf(records[i].ABREV), false))
            return kSeveral;
    }
    return kNone;
}

int32_t FindSubjectAssignment(Model& m, std::string_view subject, std::string_view group,
                              std::string_view teacher)
{
    const int32_t count = Clamp(std::min(m.SubjectAssignmentCount, MaxSubjectAssignments),
                                m.SubjectAssignments.size());
    for (int32_t i = 0; i < count; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[i];
        if (LineMatches(m, a, subject, group, teacher))
            return a.id;
    }
    return kNone;
}

int32_t FindSubjectAssignmentKeyed(Model& m, std::string_view subject, std::string_view group,
                                   std::string_view teacher, int32_t connection)
{
    const int32_t count = Clamp(std::min(m.SubjectAssignmentCount, MaxSubjectAssignments),
                                m.SubjectAssignments.size());
    int32_t first = kNone;
    for (int32_t i = 0; i < count; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[i];
        if (!LineMatches(m, a, subject, group, teacher))
            continue;
        // The right connection ends the search at once; otherwise the first match is kept in
        // `first` and returned after the loop.
        if (a.NCON == connection)
            return a.id;
        if (first == kNone)
            first = a.id;
    }
    return first;
}

int AdvanceCombination(std::span<uint8_t> indices, int n, int m)
{
    // 0 is also the answer at the end of the sequence, so a caller's loop stops on a bad `m` as
    // well.
    if (m < 1 || static_cast<size_t>(m) > indices.size())
        return 0;
    int i = 0;
    // Finds the run of consecutive values at the start, resets it to 0, 1, .. and raises the
    // element that ends it. With n = 4 and m = 2 the steps are {0,1}, {0,2}, {1,2}, {0,3}, {1,3},
    // {2,3}; the next call makes {0,4} and returns 0. Testing i < m - 1 first keeps indices[i + 1]
    // within the m elements.
    while (i < m - 1 && indices[i + 1] == indices[i] + 1) {
        indices[i] = static_cast<uint8_t>(i);
        ++i;
    }
    indices[i] = static_cast<uint8_t>(indices[i] + 1);
    return n - indices[i];
}

} // namespace zw
