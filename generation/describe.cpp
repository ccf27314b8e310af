/*
 * Builds one fixed-width line of text for a session by stamping abbreviations and numbers into a
 * blank buffer at set columns. For each resource the first real index of a list of candidates is
 * looked up in its table, so a reassigned resource goes before the session's own. A part that has
 * no text leaves its column blank.
 */
#include "generation/describe.h"

#include <cstdio>
#include <span>

#include "model/model.h"
#include "model/placement.h"
#include "model/text.h"

namespace zw {

namespace {

std::string_view AbrevOf(const ResourceTable& t, int32_t i)
{
    const Resource* r = IsRealIndex(i) ? t.At(i) : nullptr;
    return r ? TextOf(r->ABREV) : std::string_view();
}

// The first of the candidates that is below 29998.
int32_t FirstReal(std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c))
            return c;
    }
    return kNone;
}

void Put(std::span<char> buffer, std::string_view text, size_t position)
{
    if (!text.empty())
        PutText(buffer, text, position);
}

} // namespace

std::string DescribeSession(const Model& m, int32_t session)
{
    if (!IsSessionIndex(m, session))
        return {};
    const Session& s = m.Sessions[static_cast<size_t>(session)];
    if (!IsRealMember(s))
        return {};

    std::string line(kSessionDescriptionSize, ' ');
    const std::span<char> buffer(line.data(), line.size());

    if (IsRealIndex(s.subjectName) && s.subjectName < static_cast<int32_t>(m.SubjectNames.size()))
        Put(buffer, TextOf(m.SubjectNames[static_cast<size_t>(s.subjectName)].ABREV), 0);
    Put(buffer, AbrevOf(m.Groups, FirstReal({s.reassignedGroup, s.group})), 11);
    Put(buffer, AbrevOf(m.Teachers, FirstReal({s.reassignedTeacher, s.teacher, s.chosenTeacher})), 22);
    Put(buffer, AbrevOf(m.Rooms, FirstReal({s.reassignedRoom, s.room, s.chosenRoom})), 33);

    const int unit = m.Unit();
    // A length above one unit is used as it is; otherwise the piece and those after it count. With
    // a unit of 2, piece 1 of 3 gives (3 - 1) * 2 = 4 and prints 2.0.
    const int length = s.length > unit ? s.length : (s.pieces - s.piece) * unit;
    if (length != 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%1.1f", static_cast<double>(length) / unit);
        Put(buffer, number, 44);
    }
    if (s.TIPO != 0)
        Put(buffer, std::string_view(reinterpret_cast<const char*>(&s.TIPO), 1), 50);
    // NCONFLEX goes before NCON; the column stays blank only when both are kNone.
    const int32_t connection = s.NCONFLEX != kNone ? s.NCONFLEX : s.NCON;
    if (connection != kNone) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(connection));
        Put(buffer, number, 53);
    }
    return line;
}

} // namespace zw
