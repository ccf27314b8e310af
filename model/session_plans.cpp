#include "model/session_plans.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "model/connections.h"
#include "model/host.h"
#include "model/records.h"

namespace zw {

namespace {

bool IsTeacherIndex(const Model& m, int32_t t) { return t >= 0 && t < m.Teachers.Limit(); }

bool SameText(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; }

// The first subject-teacher row of the subject whose level and course are
// the group's; kNone when there is none.
int32_t SubjectTeacherRowFor(const Model& m, int32_t subjectName, int32_t group)
{
    const Resource* g = m.Groups.At(group);
    if (!g)
        return kNone;
    const int count = std::clamp<int>(m.SubjectTeacherRowCount, 0,
                                      std::min<int>(MaxSubjectTeacherRows, static_cast<int>(m.SubjectTeacherRows.size())));
    for (int r = 0; r < count; ++r) {
        const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
        if (row.subjectName == subjectName && SameText(row.NIVEL, g->NIVEL(), kNivelSize)
            && SameText(row.CURSO, g->CURSO(), kCursoSize))
            return r;
    }
    return kNone;
}

} // namespace

void FreeSessionPlans(Model& m)
{
    m.SessionPlans.clear();
    m.SessionPlans.shrink_to_fit();
}

void FillWildcardTeacher(Model& m, int32_t s)
{
    Session* session = SessionAt(m, s);
    if (!session || session->assignment == kNone || session->cell == -1)
        return;
    auto undetermined = [](int32_t t) { return t == kSeveral || t == kNone; };
    if (!undetermined(session->teacher) || !undetermined(session->reassignedTeacher))
        return;
    for (int32_t t = 0; t < s; ++t) {
        const Session& earlier = m.Sessions[static_cast<size_t>(t)];
        if (earlier.assignment == session->assignment && earlier.chosenTeacher == session->chosenTeacher) {
            session->subjectTeacherRow = earlier.subjectTeacherRow;
            return;
        }
    }
    const SubjectAssignment* line = SubjectAssignmentAt(m, session->assignment);
    if (!line || line->PROF[0] != '*' || line->group < 0 || line->group >= kSeveral)
        return;
    const int32_t r = SubjectTeacherRowFor(m, line->subjectName, line->group);
    if (r == kNone)
        return;
    session->subjectTeacherRow = r;
    SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
    for (int k = 0; k < 10; ++k) {
        const int32_t teacher = row.teachers[k];
        if (IsTeacherIndex(m, teacher) && teacher == session->chosenTeacher) {
            if (row.given[k] < 255)
                ++row.given[k];
            break;
        }
    }
}

} // namespace zw
