// The slots new records take: the lowest free one, a free slot that
// sessions still name after every other, and what counts as naming it.

#include <gtest/gtest.h>

#include <vector>

#include "model/line_sessions.h"
#include "school_builder.h"

namespace zw::test {
namespace {

TEST(SlotRuleTest, NamedSlotsComeAfterEveryOtherAndAreStillGiven)
{
    // Slots 0 .. 5: 0 and 3 taken, 1 and 4 named by sessions.
    const std::vector<bool> named = {false, true, false, false, true, false};
    const auto available = [](int32_t i) { return i != 0 && i != 3; };
    struct Case {
        int32_t capacity;
        size_t wanted;
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {6, 1, {2}},
        {6, 2, {2, 5}},
        {6, 3, {2, 5, 1}},          // the free ones are spent: a named one
        {6, 4, {2, 5, 1, 4}},       // exactly every slot there is
        {6, 5, {2, 5, 1, 4}},       // one past it
        {5, 2, {2, 1}},             // slot 5 beyond the capacity
        {2, 1, {1}},                // only a named slot free
        {6, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " slots, " << c.wanted << " wanted");
        EXPECT_EQ(ChooseSlots(c.capacity, c.wanted, named, available), c.slots);
    }
}

TEST(SlotRuleTest, SessionsNameLinesAndResourcesByEveryFieldUpToTheLastSession)
{
    Model m;
    SchoolBuilder b(m);
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1");
    const int32_t line = b.Assignment("MAT", g, t, r);
    ASSERT_EQ(line, 0);
    m.LastSession = 1;
    // Session 1 names line slot 2 and slot 1 of each kind by one of its
    // fields; session 2, past the last one, names slot 1 of everything.
    struct Field {
        ResourceKind kind;
        int32_t Session::*field;
    };
    const Field fields[] = {
        {ResourceKind::Group, &Session::group},          {ResourceKind::Group, &Session::reassignedGroup},
        {ResourceKind::Teacher, &Session::teacher},      {ResourceKind::Teacher, &Session::chosenTeacher},
        {ResourceKind::Teacher, &Session::savedTeacher}, {ResourceKind::Teacher, &Session::reassignedTeacher},
        {ResourceKind::Room, &Session::room},            {ResourceKind::Room, &Session::chosenRoom},
        {ResourceKind::Room, &Session::savedRoom},       {ResourceKind::Room, &Session::reassignedRoom},
    };
    Session& beyond = m.Sessions[2];
    beyond.assignment = 1;
    for (const Field& f : fields)
        beyond.*f.field = 1;
    for (const Field& f : fields) {
        SCOPED_TRACE(static_cast<int>(f.kind));
        Session& s = m.Sessions[1];
        s = Session{};
        s.*f.field = 1;
        EXPECT_EQ(ChooseResourceSlots(m, f.kind, 2), (std::vector<int32_t>{2, 3}));
        // The other kinds: slot 1 is as free as any.
        for (ResourceKind other : {ResourceKind::Group, ResourceKind::Teacher, ResourceKind::Room})
            if (other != f.kind) {
                EXPECT_EQ(ChooseResourceSlots(m, other, 1), (std::vector<int32_t>{1}));
            }
    }
    m.Sessions[1] = Session{};
    m.Sessions[1].assignment = 2;
    EXPECT_EQ(ChooseLineSlots(m, 3), (std::vector<int32_t>{1, 3, 4}));
    // A caller may offer a slot in use that it is about to free: its
    // sessions still name it.
    m.Sessions[0].assignment = line;
    const auto orFreed = [&](int32_t i) {
        return i == line || m.SubjectAssignments[static_cast<size_t>(i)].id == kNone;
    };
    EXPECT_EQ(ChooseLineSlots(m, 2, orFreed), (std::vector<int32_t>{1, 3}));
    // Every slot wanted: the named ones close the list.
    const std::vector<int32_t> all = ChooseLineSlots(m, MaxSubjectAssignments, orFreed);
    ASSERT_EQ(all.size(), static_cast<size_t>(MaxSubjectAssignments));
    EXPECT_EQ(std::vector<int32_t>(all.end() - 2, all.end()), (std::vector<int32_t>{line, 2}));
}

} // namespace
} // namespace zw::test
