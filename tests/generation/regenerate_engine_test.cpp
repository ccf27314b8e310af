// Regeneration through the engine's own preparation: the check before a
// generation rebuilds the keys and plans, and its findings stop the
// regeneration with the old timetable in place.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generation/pre_generation_check.h"
#include "generation/run_state.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/regenerate.h"
#include "model/school_builder.h"
#include "model/text.h"

namespace zw {
namespace {

using test::OccupancyFindings;
using test::SchoolBuilder;

// The in-memory checks, with a finding on a subject line when asked.
class LineFindingChecks : public InMemoryEntityChecks {
public:
    bool finding = false;
    void CheckSubjectLines(Model& m) override
    {
        if (finding)
            AddDataError(m, "Horas", "ASIG", 0, -1);
    }
};

TEST(RegenerateEngineTest, PreparationOfTheEngineCarriesPlacementsOrPutsThemBack)
{
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    SchoolBuilder b(m);
    const int32_t g1 = b.Group("1A"), g2 = b.Group("1B");
    const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");
    const int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2");
    const int32_t mat = b.Assignment("MAT", g1, ana, au1);
    const int32_t len = b.Assignment("LEN", g2, bea, au2);
    b.Sessions(mat, "3", "21");
    b.Sessions(len, "2", "11");

    GenerationRun run;
    LineFindingChecks entity;
    GenerationPreparation preparation(run, entity);
    AssignmentOrder order;
    m.FullChecksPending = 0;
    m.DataChanged = 1;
    ResetSessions(m, 0);
    ASSERT_EQ(Numerar(m, preparation, order), 1);
    ASSERT_EQ(Apila(m, order), 1);
    // Every ring at its own cell: rings k at day k.
    int day = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (m.Sessions[static_cast<size_t>(i)].cell == -1) {
            ASSERT_EQ(PlaceRing(m, i, day++ * 12), 1);
        }
    }
    ASSERT_EQ(OccupancyFindings(m), "");
    auto timetable = [&] {
        std::map<int32_t, std::vector<int32_t>> t;
        for (int32_t i = 0; i <= m.LastSession; ++i)
            if (m.Sessions[static_cast<size_t>(i)].cell >= 0)
                t[m.Sessions[static_cast<size_t>(i)].subjectName].push_back(m.Sessions[static_cast<size_t>(i)].cell);
        return t;
    };
    const auto before = timetable();
    const int32_t last = m.LastSession;

    // A new room for LEN: the check rebuilds the keys, every cell is kept.
    m.SubjectAssignments[static_cast<size_t>(len)].room = au1;
    CopyText(m.SubjectAssignments[static_cast<size_t>(len)].AULA[0], "AU1");
    ASSERT_EQ(Regenerate(m, preparation, order, false), 1);
    EXPECT_EQ(timetable(), before);
    EXPECT_EQ(OccupancyFindings(m), "");
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (m.Sessions[static_cast<size_t>(i)].assignment == len) {
            EXPECT_EQ(m.Sessions[static_cast<size_t>(i)].room, au1);
        }
    }

    // A finding in the changed data stops the regeneration: the timetable
    // stays as it was.
    entity.finding = true;
    CopyText(m.SubjectAssignments[static_cast<size_t>(mat)].SESI, "111");
    EXPECT_EQ(Regenerate(m, preparation, order, false), 0);
    EXPECT_EQ(m.DataErrors, 1);
    EXPECT_EQ(m.LastSession, last);
    EXPECT_EQ(timetable(), before);
    EXPECT_EQ(OccupancyFindings(m), "");
}

} // namespace
} // namespace zw
