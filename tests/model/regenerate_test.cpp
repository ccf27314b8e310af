/*
 * Tests how a timetable survives when its sessions are rebuilt from edited school data. The usual
 * path is to build a school, prepare numbered and stacked sessions, place their rings, take a
 * snapshot, edit the data and call Regenerate, then compare snapshots. Since regeneration can
 * renumber sessions, snapshots are keyed by subject text and not by index. The occupancy grids are
 * a second record of the same placements, so nearly all of the tests also ask OccupancyFindings,
 * which returns an empty text when grids and sessions agree. Other tests call the scoring,
 * matching and grid rebuilding steps directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/regenerate.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "model/solution_services.h"
#include "model/text.h"

using namespace zw;
using zw::test::OccupancyFindings;
using zw::test::SchoolBuilder;

namespace {

// Stands in for the user interface: it answers each message with IDOK at once and keeps the texts
// and icons in step, so that messages[i] belongs to icons[i]. Here busy holds the last state set,
// which lets a test see that it was switched off again.
class RecordingHost : public Host {
public:
    std::vector<std::string> messages;
    std::vector<MessageIcon> icons;
    bool busy = false;

    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon icon) override
    {
        messages.emplace_back(text);
        icons.push_back(icon);
        return IDOK;
    }
    void SetBusy(bool b) override { busy = b; }
};

using FakeChecks = zw::test::PlanRebuildingChecks;

// The model keeps a plain pointer to host, which works because both are members of the same
// fixture and live equally long. Tests that hang a local object on the model must take it off
// again themselves.
struct RegenerateTest : ::testing::Test {
    Model m;
    RecordingHost host;
    FakeChecks checks;
    AssignmentOrder order;

    // The tables must exist before a SchoolBuilder or a session index touches them, so a failed
    // allocation ends the test here.
    void SetUp() override { ASSERT_EQ(AllocateModel(m), 1); }

    // Can be called again on the same model, as the tests with loops do. The host is attached
    // after the builder's constructor has run.
    SchoolBuilder Builder(int days = 5, int periods = 6)
    {
        SchoolBuilder b(m, days, periods);
        m.host = &host;
        // Copies 13 characters without a terminator. The one at index 8 is the format letter that
        // Regenerate examines; 'S' is a letter it leaves alone.
        std::memcpy(m.FileHeader.data(), "ZENTAS-VS.00S", 13);
        return b;
    }

    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

    // Fresh sessions from the data (what a new solution does).
    void Prepare()
    {
        // The steps depend on each other: the old sessions are cleared, Numerar works on the
        // emptied table, and Apila stacks with the same order object that Numerar was given.
        m.DataChanged = 1;
        ResetSessions(m, 0);
        ASSERT_EQ(Numerar(m, checks, order), 1);
        ASSERT_EQ(Apila(m, order), 1);
    }

    bool Fits(int32_t i, int32_t c) const { return zw::test::RingFitsAt(m, i, c); }

    // Places every ring at a free cell, starting the search at a random cell.
    void PlaceAll(unsigned seed)
    {
        std::mt19937 rng(seed);
        const int used = UsedCells(m), unit = m.Unit();
        for (int32_t i = m.LastSession; i >= 0; --i) {
            // Fillers have nothing to place. A session that already has a cell belongs to a ring
            // placed through another member, so each ring is handled once.
            if (!IsRealMember(S(i)) || S(i).cell != -1)
                continue;
            // The start is a multiple of the unit, so rings never begin between two units. With 60
            // used cells and a unit of 2, the draw gives 0 to 29 and the start 0 to 58.
            const int start = static_cast<int>(rng() % static_cast<unsigned>(used / unit)) * unit;
            for (int k = 0; k < used; k += unit) {
                // Wraps round, so all the aligned cells are tried once. A ring that fits nowhere
                // is left unplaced without an error; tests that need a full timetable check
                // Unplaced() themselves.
                const int c = (start + k) % used;
                if (Fits(i, c) && PlaceRing(m, i, c) == 1)
                    break;
            }
        }
        ASSERT_EQ(OccupancyFindings(m), "");
    }

    std::string SubjectOf(const Session& s)
    {
        // Sessions without a subject name all share the key "-", so the lookup never needs a null
        // check in the callers.
        const SubjectName* n = SubjectNameAt(m, s.subjectName);
        return n ? std::string(TextOf(n->ABREV)) : std::string("-");
    }

    // What the timetable says of each subject: the sorted cells and flags of
    // its placed sessions.
    std::map<std::string, std::vector<std::pair<int32_t, int>>> Timetable()
    {
        std::map<std::string, std::vector<std::pair<int32_t, int>>> t;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = S(i);
            // The flags are cut down to the two that regeneration must carry, so other bits cannot
            // make two snapshots differ.
            if (IsRealMember(s) && s.cell >= 0)
                t[SubjectOf(s)].emplace_back(s.cell, s.flags & (kFixed | kMarked));
        }
        // Sessions of a subject may come in another index order afterwards; sorting makes the
        // comparison depend on the placements alone.
        for (auto& [name, cells] : t)
            std::sort(cells.begin(), cells.end());
        return t;
    }

    // Fillers are left out, because they stand for no lesson and would make the count depend on
    // the shape of the connections.
    int Unplaced()
    {
        int n = 0;
        for (int32_t i = 0; i <= m.LastSession; ++i)
            n += IsRealMember(S(i)) && S(i).cell < 0 ? 1 : 0;
        return n;
    }

    // Gives the lowest index, so just one member of the ring. The result -1 must not reach S(),
    // where the cast turns it into a huge index.
    int32_t FirstOf(const char* subject)
    {
        for (int32_t i = 0; i <= m.LastSession; ++i)
            if (IsRealMember(S(i)) && SubjectOf(S(i)) == subject)
                return i;
        return -1;
    }
};

// A school with singles, blocks, an ordinary connection and a flexible one.
struct School {
    // Indices into the group, teacher and room tables, valid as long as no entry before them is
    // removed.
    int32_t g1a, g1b, g2a, ana, bea, car, dan, au1, lab, gym;
    // Indices of assignment lines, not of sessions: one line can yield several sessions, and a
    // deleted line shifts those behind it.
    int32_t mat, len, fis, qui, ef, fra, ale, rel, val;
};

// `frame2a`: the time frame of group 2A.
School MakeSchool(SchoolBuilder& b, int frame2a = 0)
{
    School s{};
    s.g1a = b.Group("1A");
    s.g1b = b.Group("1B");
    s.g2a = b.Group("2A", frame2a);
    s.ana = b.Teacher("ANA");
    s.bea = b.Teacher("BEA");
    s.car = b.Teacher("CAR");
    s.dan = b.Teacher("DAN");
    s.au1 = b.Room("AU1");
    // The '2' lets this room take two rings at the same cell; the other rooms take one.
    s.lab = b.Room("LAB", '2');
    s.gym = b.Room("GYM");
    // The defaults describe a line outside any connection. A connection is given by sesicon
    // together with either ncon for an ordinary one or flex and level for a flexible one.
    auto line = [&](const char* name, int32_t g, int32_t t, int32_t r, const char* hours, const char* sesi,
                    const char* sesicon = "", int ncon = kNone, int flex = kNone, int level = kNone) {
        const int32_t a = b.Assignment(name, g, t, r);
        b.Sessions(a, hours, sesi, sesicon, ncon, flex, level);
        return a;
    };
    // Each digit is the length of one session in periods: "211" is a block of two and two singles.
    // The block counts as two sessions, one for each piece, so MAT has four in all.
    s.mat = line("MAT", s.g1a, s.ana, s.au1, "4", "211");
    s.len = line("LEN", s.g1b, s.bea, s.au1, "3", "111");
    s.fis = line("FIS", s.g2a, s.car, s.lab, "3", "21");
    s.qui = line("QUI", s.g2a, s.ana, s.lab, "2", "11");
    s.ef = line("EF", s.g1a, s.dan, s.gym, "2", "2");
    // FRA and ALE share connection 5, so one session of each meets in a ring. FRA has a second
    // session, which does not belong to it.
    s.fra = line("FRA", s.g1a, s.car, s.lab, "2", "11", "1", 5);
    s.ale = line("ALE", s.g1b, s.dan, s.au1, "1", "1", "1", 5);
    // REL and VAL form flexible connection 7 on levels 1 and 2, with no room. REL's block of two
    // faces a single of VAL, so the two sides differ in length.
    s.rel = line("REL", s.g1a, s.bea, kNone, "2", "2", "2", kNone, 7, 1);
    s.val = line("VAL", s.g1b, s.dan, kNone, "1", "1", "1", kNone, 7, 2);
    return s;
}

// ---- Scores -------------------------------------------------------------------------

TEST(MatchScoreTest, ScoresOfPairs)
{
    // An unplaced piece of a block of two, with four different numbers for subject, group, teacher
    // and room so that mixing up two fields changes a score.
    Session base;
    base.assignment = 3;
    base.subjectName = 1;
    base.group = 2;
    base.teacher = 3;
    base.room = 4;
    base.cell = -1;
    base.length = 2;
    base.pieces = 2;
    Session old = base;
    old.cell = 10;
    // Equals the new ring's total of 2 pieces of length 2. The legacy score compares against this
    // total, while the strict score wants equal lengths and gives 0.
    old.length = 4;   // a whole session of the legacy files

    // Takes the session by value, so each case starts from an unchanged base.
    auto with = [](Session s, auto change) {
        change(s);
        return s;
    };
    Session filler;
    filler.assignment = kNone;
    filler.cell = -1;

    struct Case {
        const char* what;
        Session n, o;
        int score, split, legacy;
    };
    // The scores add up from the fields that agree. Another room costs 8 (15 - 7), another teacher
    // and group together cost 6 (15 - 9), and the subject accounts for the last 1. The split score
    // ignores piece and time frame, which the strict score insists on. A different connection, a
    // new session already placed or an old one already matched gives 0 in all three. Two fillers
    // count as a full match strictly, but as 1 in the looser scores.
    const Case cases[] = {
        {"same", base, with(base, [](Session& s) { s.cell = 10; }), 15, 15, 0},
        {"legacy whole session", base, old, 0, 15, 15},
        {"other room", base, with(base, [](Session& s) { s.room = 9; }), 7, 7, 0},
        {"other teacher and group", base, with(base, [](Session& s) { s.teacher = 9; s.group = 9; }), 9, 9, 0},
        {"nothing alike", base, with(base, [](Session& s) { s.subjectName = s.group = s.teacher = s.room = 8; }), 0,
         0, 0},
        {"other piece", base, with(base, [](Session& s) { s.piece = 1; }), 0, 15, 0},
        {"other frame", base, with(base, [](Session& s) { s.timeFrame = 1; }), 0, 15, 0},
        {"other connection", base, with(base, [](Session& s) { s.NCON = 4; }), 0, 0, 0},
        {"other flexible connection", base, with(base, [](Session& s) { s.NCONFLEX = 4; }), 0, 0, 0},
        {"new one placed", with(base, [](Session& s) { s.cell = 0; }), base, 0, 0, 0},
        {"old one matched", base, with(base, [](Session& s) { s.matched = 1; }), 0, 0, 0},
        {"two fillers", filler, filler, 15, 1, 1},
        {"filler and real", filler, base, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchScore(c.n, c.o), c.score);
        EXPECT_EQ(MatchScoreSplit(c.n, c.o), c.split);
        EXPECT_EQ(MatchScoreLegacy(c.n, c.o), c.legacy);
    }
}

// ---- Regeneration ----------------------------------------------------------------------

TEST_F(RegenerateTest, UnchangedDataKeepsTheWholeTimetable)
{
    auto b = Builder();
    MakeSchool(b);
    Prepare();
    PlaceAll(1);
    // A fixed ring, a marked one, and a reassigned teacher are carried too.
    const int32_t mat = FirstOf("MAT"), len = FirstOf("LEN");
    // Set on each member of the ring, since Timetable() reads the flags session by session and
    // FirstOf gave just one of them.
    WalkRing(m, mat, [&](int32_t k) { S(k).flags |= kFixed; return true; });
    S(len).flags |= kMarked;
    // The snapshot does not cover chosenRoom, so it is checked separately at the end.
    S(len).chosenRoom = 2;
    const auto before = Timetable();
    const int unplaced = Unplaced();
    const int32_t last = m.LastSession;
    ASSERT_EQ(unplaced, 0);

    // Any value but -1 will do: it shows that Regenerate drops the selection, whose index may no
    // longer name the same session.
    m.CurrentSession = 4;
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(m.LastSession, last);
    EXPECT_EQ(Timetable(), before);
    EXPECT_EQ(Unplaced(), 0);
    EXPECT_EQ(S(FirstOf("LEN")).chosenRoom, 2);
    EXPECT_EQ(OccupancyFindings(m), "");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(m.SessionsUpToDate, 1);
    EXPECT_EQ(m.FullChecksPending, 1);
    EXPECT_EQ(m.CurrentSession, -1);
    EXPECT_FALSE(host.busy);
}

// The reassignments of unplaced sessions stay with them, in a connection's
// ring as in a single session, also when a new line renumbers the sessions.
TEST_F(RegenerateTest, UnplacedSessionsKeepTheirReassignments)
{
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    PlaceAll(3);
    const int32_t fra = FirstOf("FRA"), qui = FirstOf("QUI");
    // Unplaced first, reassigned afterwards: the rings leave the grids while the sessions still
    // have the values they were entered with.
    UnplaceRing(m, fra);
    UnplaceRing(m, qui);
    // The two sides of the connection get different reassignments, so a swap between members of
    // the ring would show in the comparison.
    WalkRing(m, fra, [&](int32_t k) {
        if (SubjectOf(S(k)) == "ALE")
            S(k).reassignedTeacher = s.ana;
        else
            S(k).reassignedRoom = s.gym;
        return true;
    });
    S(qui).reassignedGroup = s.g1b;
    S(qui).reassignedTeacher = kSeveral;   // a pattern typed
    // Lists the reassigned sessions by subject and sorts them, so the result does not depend on
    // session numbers. The last element records whether the session is placed, and must stay false
    // here.
    auto given = [&] {
        std::vector<std::tuple<std::string, int32_t, int32_t, int32_t, bool>> g;
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& k = S(i);
            if (IsRealMember(k) && (k.reassignedGroup != kNone || k.reassignedTeacher != kNone || k.reassignedRoom != kNone))
                g.emplace_back(SubjectOf(k), k.reassignedGroup, k.reassignedTeacher, k.reassignedRoom, k.cell >= 0);
        }
        std::sort(g.begin(), g.end());
        return g;
    };
    const auto before = given();
    // One each for FRA, ALE and QUI. A filler in the ring may have been given a room too, but
    // IsRealMember leaves it out.
    ASSERT_EQ(before.size(), 3u);
    const auto timetable = Timetable();

    // A further line for group 2A, made after the snapshots, gives the new sessions another count
    // and order.
    b.Sessions(b.Assignment("MUS", s.g2a, s.bea, s.au1), "1", "1");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(given(), before);
    EXPECT_EQ(Timetable(), timetable);
    EXPECT_EQ(OccupancyFindings(m), "");
}

// Sessions of QUI given teacher DAN and room GYM, placed or not; then QUI
// changes. The reassignments stay with sessions of QUI's own line: they
// follow a new teacher of the line, and never pass to another line of the
// group, nor to a line that took QUI's slot after QUI was taken out, be it
// of QUI for another group.
enum class QuiChange { HoursTakenAwayAndBioAdded, SlotTakenByBio, SlotTakenByQuiOfAnotherGroup, NewTeacher };
// With placed set, the QUI rings still have their cells when Regenerate runs; otherwise they are
// taken out first. kept tells whether both reassignments must be found afterwards or none at all.
struct ReassignedCase {
    const char* what;
    QuiChange change;
    bool placed;
    bool kept;
};
struct ReassignmentsTest : RegenerateTest, ::testing::WithParamInterface<ReassignedCase> {};

TEST_P(ReassignmentsTest, StayWithTheSessionsOfTheirOwnLine)
{
    const ReassignedCase& c = GetParam();
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    std::vector<int32_t> quiRings;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (IsRealMember(S(i)) && S(i).assignment == s.qui) {
            // Done while nothing is placed, so the occupancy entries that PlaceAll writes never
            // predate the reassignment.
            S(i).reassignedTeacher = s.dan;
            S(i).reassignedRoom = s.gym;
            quiRings.push_back(i);
        }
    }
    // QUI's "11" gives two single sessions, each a ring of its own, so unplacing both indices
    // below takes out two rings.
    ASSERT_EQ(quiRings.size(), 2u);
    PlaceAll(8);
    if (!c.placed) {
        for (int32_t i : quiRings)
            UnplaceRing(m, i);
    }
    ASSERT_EQ(OccupancyFindings(m), "");

    switch (c.change) {
    case QuiChange::HoursTakenAwayAndBioAdded:
        // The line stays in its slot but yields no sessions, so the other indices in School hold.
        // BIO then brings two singles for the same group, the nearest candidates for a wrong
        // match.
        b.Sessions(s.qui, "0", "");
        b.Sessions(b.Assignment("BIO", s.g2a, s.bea, s.au1), "2", "11");
        break;
    case QuiChange::SlotTakenByBio:
    case QuiChange::SlotTakenByQuiOfAnotherGroup: {
        // The new line is made at the end and moved into QUI's slot, as a
        // road that hands that slot out would leave it: BIO for QUI's group,
        // or QUI, with its teacher and room, for group 1B.
        const bool quiAgain = c.change == QuiChange::SlotTakenByQuiOfAnotherGroup;
        // Read before the slot is overwritten. The new QUI line is given the same subject index,
        // so that it shares subject, teacher and room with the old one and differs by its group.
        const int32_t subjectName = m.SubjectAssignments[static_cast<size_t>(s.qui)].subjectName;
        const int32_t line = quiAgain ? b.Assignment("QUI", s.g1b, s.ana, s.lab) : b.Assignment("BIO", s.g2a, s.bea, s.au1);
        b.Sessions(line, "2", "11");
        if (quiAgain)
            m.SubjectAssignments[static_cast<size_t>(line)].subjectName = subjectName;
        m.SubjectAssignments[static_cast<size_t>(s.qui)] = m.SubjectAssignments[static_cast<size_t>(line)];
        // The copy brought along the id of the slot it came from. A line's id has to equal its
        // index, so it is set again.
        m.SubjectAssignments[static_cast<size_t>(s.qui)].id = s.qui;
        // The new line was the last one, so emptying its slot and lowering the count leaves no gap
        // in the table.
        m.SubjectAssignments[static_cast<size_t>(line)] = EmptySubjectAssignment();
        --m.SubjectAssignmentCount;
        break;
    }
    case QuiChange::NewTeacher:
        // A line keeps its teacher twice, as an index and as text. Both are changed, or the data
        // would contradict itself when it is numbered again.
        m.SubjectAssignments[static_cast<size_t>(s.qui)].teacher = s.bea;
        CopyText(m.SubjectAssignments[static_cast<size_t>(s.qui)].PROF, "BEA");
        break;
    }
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");

    std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>> given;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& k = S(i);
        if (IsRealMember(k)
            && (k.reassignedGroup != kNone || k.reassignedTeacher != kNone || k.reassignedRoom != kNone))
            given.emplace_back(SubjectOf(k), k.reassignedGroup, k.reassignedTeacher, k.reassignedRoom);
    }
    decltype(given) expected;
    // Both QUI singles must still have DAN and GYM, and no group. In the other cases the list
    // stays empty, which also proves that no other line picked the values up.
    if (c.kept)
        expected.assign(2, {"QUI", kNone, s.dan, s.gym});
    EXPECT_EQ(given, expected);
}

// The text of each case becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, ReassignmentsTest,
    ::testing::Values(
        ReassignedCase{"UnplacedQuiWithoutHoursBioAdded", QuiChange::HoursTakenAwayAndBioAdded, false, false},
        ReassignedCase{"UnplacedQuiTakenOutBioInItsSlot", QuiChange::SlotTakenByBio, false, false},
        ReassignedCase{"PlacedQuiTakenOutBioInItsSlot", QuiChange::SlotTakenByBio, true, false},
        ReassignedCase{"UnplacedQuiTakenOutQuiOf1BInItsSlot", QuiChange::SlotTakenByQuiOfAnotherGroup, false, false},
        ReassignedCase{"PlacedQuiTakenOutQuiOf1BInItsSlot", QuiChange::SlotTakenByQuiOfAnotherGroup, true, false},
        ReassignedCase{"UnplacedQuiGivenAnotherTeacher", QuiChange::NewTeacher, false, true},
        ReassignedCase{"PlacedQuiGivenAnotherTeacher", QuiChange::NewTeacher, true, true}),
    [](const ::testing::TestParamInfo<ReassignedCase>& info) { return std::string(info.param.what); });

// With another room the strict score of an old and a new session is 7 instead of 15, yet the cells
// have to be carried, since the change takes nothing away that the old placement needs.
TEST_F(RegenerateTest, ChangedRoomKeepsEveryCell)
{
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    PlaceAll(2);
    const auto before = Timetable();

    // EF moves from GYM to a room nobody uses: every cell kept.
    const int32_t aula = b.Room("AU2");
    m.SubjectAssignments[static_cast<size_t>(s.ef)].room = aula;
    CopyText(m.SubjectAssignments[static_cast<size_t>(s.ef)].AULA[0], "AU2");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(Timetable(), before);
    EXPECT_EQ(S(FirstOf("EF")).room, aula);
    EXPECT_EQ(OccupancyFindings(m), "");
    EXPECT_TRUE(host.messages.empty());
}

// LAB takes two rings at a time, so MAT and FIS can both stand at cell 0, and a third ring there
// is one too many. LEN's other session at cell 2 shows that the loss is limited to the cell that
// is full.
TEST_F(RegenerateTest, ChangedRoomThatIsFullTakesTheRingOut)
{
    auto b = Builder();
    const int32_t lab = b.Room("LAB", '2'), au1 = b.Room("AU1");
    const int32_t a = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), lab);
    const int32_t c = b.Assignment("FIS", b.Group("2A"), b.Teacher("CAR"), lab);
    const int32_t x = b.Assignment("LEN", b.Group("1B"), b.Teacher("BEA"), au1);
    b.Sessions(a, "1", "1");
    b.Sessions(c, "1", "1");
    b.Sessions(x, "2", "11");
    Prepare();
    for (const char* name : {"MAT", "FIS"})
        ASSERT_EQ(PlaceRing(m, FirstOf(name), 0), 1);
    std::vector<int32_t> len;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        if (SubjectOf(S(i)) == "LEN")
            len.push_back(i);
    ASSERT_EQ(len.size(), 2u);
    ASSERT_EQ(PlaceRing(m, len[0], 0), 1);
    ASSERT_EQ(PlaceRing(m, len[1], 2), 1);
    ASSERT_EQ(OccupancyFindings(m), "");

    // LEN moves into LAB, which holds two rings at cell 0 already.
    m.SubjectAssignments[static_cast<size_t>(x)].room = lab;
    CopyText(m.SubjectAssignments[static_cast<size_t>(x)].AULA[0], "LAB");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    auto t = Timetable();
    EXPECT_EQ(t["MAT"], (std::vector<std::pair<int32_t, int>>{{0, 0}}));
    EXPECT_EQ(t["FIS"], (std::vector<std::pair<int32_t, int>>{{0, 0}}));
    EXPECT_EQ(t["LEN"], (std::vector<std::pair<int32_t, int>>{{2, 0}}));
    // A ring taken out is reported once, even when the last argument of Regenerate is false.
    EXPECT_EQ(host.messages.size(), 1u);

}

// The two lines have different groups and teachers, so the room is their sole conflict at cell 0.
TEST_F(RegenerateTest, RoomClashOfOneAtATimeTakesOneRingOut)
{
    auto b = Builder();
    const int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2");
    const int32_t a = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), au1);
    const int32_t x = b.Assignment("LEN", b.Group("1B"), b.Teacher("BEA"), au2);
    b.Sessions(a, "1", "1");
    b.Sessions(x, "1", "1");
    Prepare();
    ASSERT_EQ(PlaceRing(m, FirstOf("MAT"), 0), 1);
    ASSERT_EQ(PlaceRing(m, FirstOf("LEN"), 0), 1);

    // LEN moves into AU1, which takes one ring at a time: the carried
    // session overwrites MAT's entry, and the clash removal takes out the
    // ring stacked later.
    m.SubjectAssignments[static_cast<size_t>(x)].room = au1;
    CopyText(m.SubjectAssignments[static_cast<size_t>(x)].AULA[0], "AU1");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    auto t = Timetable();
    // Which subject survives is left open; the checks ask for one placed session at cell 0 and one
    // unplaced.
    EXPECT_EQ(t.size(), 1u);
    EXPECT_EQ(t.begin()->second, (std::vector<std::pair<int32_t, int>>{{0, 0}}));
    EXPECT_EQ(Unplaced(), 1);
    // The ring stacked later has the highest index, so it is the last session that lost its cell.
    EXPECT_EQ(S(m.LastSession).cell, -1);
}

TEST_F(RegenerateTest, LongerSessionCutIntoSinglesKeepsTheOldSinglesAndWarns)
{
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    PlaceAll(3);
    const auto before = Timetable();
    // Two pieces of the block and two singles.
    ASSERT_EQ(before.at("MAT").size(), 4u);

    // MAT: 211 -> 1111. The old block of two matches no ring of one; its
    // two singles find two of the four new singles.
    CopyText(m.SubjectAssignments[static_cast<size_t>(s.mat)].SESI, "1111");
    ASSERT_EQ(Regenerate(m, checks, order, true), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    // Four new singles less the two that took over an old single's cell.
    EXPECT_EQ(Unplaced(), 2);
    const auto after = Timetable();
    ASSERT_EQ(after.at("MAT").size(), 2u);
    // Which of the new singles got which cell does not matter, but each cell and its flags must
    // come from the old timetable, the block's included.
    for (auto cell : after.at("MAT"))
        EXPECT_NE(std::find(before.at("MAT").begin(), before.at("MAT").end(), cell), before.at("MAT").end());
    for (const auto& [name, cells] : before) {
        if (name != "MAT") {
            EXPECT_EQ(after.at(name), cells) << name;
        }
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.icons[0], MessageIcon::Warning);
    // Looks for fragments and not the whole text. Accented letters are single Latin-1 bytes; the
    // escapes end correctly because the n and t after them are not hexadecimal digits.
    EXPECT_NE(host.messages[0].find("Se han quitado algunas sesiones"), std::string::npos);
    EXPECT_NE(host.messages[0].find("reorganizaci\xF3n autom\xE1tica"), std::string::npos);
}

// LEN and QUI share a cell; one of them is then given the other's teacher.
// The ring of the line that changed leaves the cell, whichever of the two
// the new order stacks first; the other keeps it.
struct NewTeacherClashTest : RegenerateTest, ::testing::WithParamInterface<bool> {};

// With the parameter true LEN gets QUI's teacher ANA, otherwise QUI gets LEN's teacher BEA. Both
// directions are needed, since the stacking order favours one of the lines and a rule based on
// order alone would pass in one case.
TEST_P(NewTeacherClashTest, TheEditedLineGivesWay)
{
    const bool lenEdited = GetParam();
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    const int32_t len = FirstOf("LEN");
    int32_t qui = -1;
    // Needs a QUI session that is a ring by itself, which means its next is its own index. The
    // loop keeps the last one found.
    for (int32_t i = 0; i <= m.LastSession; ++i)
        if (SubjectOf(S(i)) == "QUI" && S(i).next == i)
            qui = i;
    ASSERT_GE(qui, 0);
    ASSERT_EQ(S(len).next, len);
    // Allowed before the edit: the two rings differ in group, teacher and room.
    ASSERT_EQ(PlaceRing(m, len, 0), 1);
    ASSERT_EQ(PlaceRing(m, qui, 0), 1);
    ASSERT_EQ(OccupancyFindings(m), "");

    SubjectAssignment& edited = m.SubjectAssignments[static_cast<size_t>(lenEdited ? s.len : s.qui)];
    edited.teacher = lenEdited ? s.ana : s.bea;
    CopyText(edited.PROF, lenEdited ? "ANA" : "BEA");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    const auto after = Timetable();
    const char* kept = lenEdited ? "QUI" : "LEN";
    const char* gone = lenEdited ? "LEN" : "QUI";
    ASSERT_EQ(after.count(kept), 1u);
    EXPECT_EQ(after.at(kept), (std::vector<std::pair<int32_t, int>>{{0, 0}}));
    EXPECT_EQ(after.count(gone), 0u);
    EXPECT_EQ(host.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EitherLine, NewTeacherClashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LenEdited" : "QuiEdited");
                         });

// The week shrinks from five days to four after everything was placed, so carried cells must be
// checked against the new limit.
TEST_F(RegenerateTest, SessionsOutsideAShorterWeekStayUnplaced)
{
    auto b = Builder();
    MakeSchool(b);
    Prepare();
    PlaceAll(4);
    const auto before = Timetable();
    int onFriday = 0;
    // A day has 12 cells here, so the fifth one starts at 4 * 12 = 48.
    for (const auto& [name, cells] : before)
        for (auto [cell, flags] : cells)
            onFriday += cell >= 4 * 12 ? 1 : 0;
    ASSERT_GT(onFriday, 0);

    m.Days = 4;
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    for (const auto& [name, cells] : Timetable())
        for (auto [cell, flags] : cells)
            EXPECT_LT(cell, 4 * 12) << name;
    // At least as many, because onFriday counts placed sessions and PlaceAll may have left others
    // without a cell.
    EXPECT_GE(Unplaced(), onFriday);
}

// An empty session table is marked by LastSession -1. There is then nothing to lose, so no message
// may appear although all the new sessions are unplaced.
TEST_F(RegenerateTest, WithoutOldSessionsNothingIsSaid)
{
    auto b = Builder();
    MakeSchool(b);
    m.LastSession = -1;
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_GT(m.LastSession, 0);
    // Fillers are subtracted, as Unplaced() does not count them: with 20 sessions and 2 fillers it
    // must return 18.
    EXPECT_EQ(Unplaced(), m.LastSession + 1 - [&] {
        int fillers = 0;
        for (int32_t i = 0; i <= m.LastSession; ++i)
            fillers += IsRealMember(S(i)) ? 0 : 1;
        return fillers;
    }());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(OccupancyFindings(m), "");
}

// Letters before 'K' in these cases are raised to it, 'K' itself stays, and 'S' and a zero byte
// are left as they are. The letter is set after Builder(), which writes the whole header again
// each time round.
TEST_F(RegenerateTest, FormatLetterIsRaisedToK)
{
    const struct {
        char letter, after;
    } cases[] = {{'H', 'K'}, {'J', 'K'}, {'K', 'K'}, {'S', 'S'}, {'\0', '\0'}};
    for (auto c : cases) {
        SCOPED_TRACE(c.letter);
        auto b = Builder();
        MakeSchool(b);
        m.FileHeader[8] = c.letter;
        Prepare();
        ASSERT_EQ(Regenerate(m, checks, order, false), 1);
        EXPECT_EQ(m.FileHeader[8], c.after);
    }
}

TEST_F(RegenerateTest, FailedPreparationPutsTheOldTimetableBack)
{
    auto b = Builder();
    MakeSchool(b);
    Prepare();
    PlaceAll(5);
    // A copy by value of the used part of the table, taken because Regenerate works on the table
    // in place.
    const std::vector<Session> sessions(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1);
    const int32_t last = m.LastSession;
    // One occupancy grid is compared as well, since sessions could be restored while the grids
    // still described the failed attempt.
    const std::vector<int32_t> groups(m.Groups.Occupancy(0).begin(), m.Groups.Occupancy(0).end());

    // The checks refuse the data.
    checks.result = 0;
    EXPECT_EQ(Regenerate(m, checks, order, false), 0);
    EXPECT_EQ(m.LastSession, last);
    EXPECT_TRUE(std::equal(sessions.begin(), sessions.end(), m.Sessions.begin()));
    EXPECT_TRUE(std::equal(groups.begin(), groups.end(), m.Groups.Occupancy(0).begin()));
    EXPECT_EQ(OccupancyFindings(m), "");
    // The old timetable is back, but it does not reflect the current data, so it must not count as
    // up to date.
    EXPECT_EQ(m.SessionsUpToDate, 0);

    // Too many sessions for the table: Apila refuses.
    checks.result = 1;
    // 3000 lines of seven singles ask for 21000 sessions. The checks accept the data this time, so
    // the failure comes one step later, when the table may already be partly filled.
    for (int i = 0; i < 3000; ++i)
        b.Sessions(b.Assignment("X", kNone, kNone, kNone), "9", "1111111");
    m.Days = 7;
    m.host = &host;
    EXPECT_EQ(Regenerate(m, checks, order, false), 0);
    // The week is set back before the checks, because the restored sessions were placed in a week
    // of five days.
    m.Days = 5;
    EXPECT_EQ(m.LastSession, last);
    EXPECT_TRUE(std::equal(sessions.begin(), sessions.end(), m.Sessions.begin()));
    // The entry behind the last old session must be empty again; otherwise the failed attempt
    // would have left its own sessions there.
    EXPECT_EQ(m.Sessions[static_cast<size_t>(last + 1)].assignment, kNone);
    EXPECT_EQ(OccupancyFindings(m), "");
}

// An index held by a view is worthless once sessions are renumbered, so the view gets a table from
// old to new indices, and no plain reset beside it. The caller can ask for the same table through
// the last argument.
TEST_F(RegenerateTest, TheSolutionViewHearsWhereEachSessionWentOrNothingWhenTheOldOnesStay)
{
    // What the solution view is told of the sessions.
    struct Listener : SolutionServices {
        int resets = 0;
        std::vector<std::vector<int32_t>> renumbered;
        void SessionsReset(Model&) override { ++resets; }
        void SessionsRenumbered(Model&, const std::vector<int32_t>& newOfOld) override
        {
            renumbered.push_back(newOfOld);
        }
    } view;
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    PlaceAll(6);
    m.solution = &view;

    // The first MAT ring gives way: every later session moves down.
    const int32_t len = FirstOf("LEN");
    const Session before = S(len);
    // MAT goes from "211" to "11": its block disappears, and the sessions stacked after it get
    // lower indices.
    b.Sessions(s.mat, "2", "11");
    std::vector<int32_t> newOfOld;
    ASSERT_EQ(Regenerate(m, checks, order, false, &newOfOld), 1);
    EXPECT_EQ(view.resets, 0);
    ASSERT_EQ(view.renumbered.size(), 1u);
    EXPECT_EQ(view.renumbered[0], newOfOld);
    ASSERT_LT(static_cast<size_t>(len), newOfOld.size());
    // The table is indexed by old number and holds the new one. The session found there must have
    // LEN's line and cell under another number.
    const int32_t now = newOfOld[static_cast<size_t>(len)];
    ASSERT_GE(now, 0);
    EXPECT_NE(now, len);
    EXPECT_EQ(S(now).assignment, before.assignment);
    EXPECT_EQ(S(now).cell, before.cell);

    // Refused: the old sessions stand again, nothing to hear.
    view.renumbered.clear();
    checks.result = 0;
    EXPECT_EQ(Regenerate(m, checks, order, false), 0);
    EXPECT_EQ(view.resets, 0);
    EXPECT_TRUE(view.renumbered.empty());
    // The listener is a local object while the model belongs to the fixture, so the pointer must
    // be replaced before the listener goes out of scope.
    m.solution = &SolutionServices::Null();
}

// Regenerate must turn one long session into the pieces that the current model uses, with the same
// start and flags.
TEST_F(RegenerateTest, LegacyWholeSessionsAreCarriedToTheirPieces)
{
    auto b = Builder();
    const int32_t mat = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), b.Room("AU1"));
    b.Sessions(mat, "3", "21");
    b.Sessions(b.Assignment("LEN", b.Group("1B"), b.Teacher("BEA"), kNone), "1", "1");
    Prepare();
    // As a file of letter 'D' kept it: MAT's block of two periods is one
    // session of four half-slots at cell 14; the slot of its second piece
    // holds an unplaced single.
    m.FileHeader[8] = 'D';
    // Finds the first member of MAT's block: the single from "21" has one piece, so pieces == 2
    // excludes it.
    int32_t block = -1;
    for (int32_t i = 0; i <= m.LastSession && block < 0; ++i)
        if (S(i).assignment == mat && S(i).pieces == 2)
            block = i;
    ASSERT_GE(block, 0);
    // Read before the block is overwritten, as the link to the second piece is lost then.
    const int32_t other = S(block).next;
    // Built from a copy and closed on itself, so it forms a ring of one that still carries MAT's
    // subject, group, teacher and room.
    Session whole = S(block);
    whole.length = 4;
    whole.pieces = 1;
    whole.next = block;
    whole.cell = 14;
    whole.flags = kFixed;
    S(block) = whole;
    // The second piece is cut loose as a ring of its own. Left linked to the block, it would point
    // into a ring that no longer contains it.
    S(other).next = other;
    S(other).pieces = 1;
    S(other).piece = 0;
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    // Four half-slots from cell 14 become two pieces of two, at 14 and at 14 + 2 = 16, and both
    // inherit the fixed flag.
    EXPECT_EQ(Timetable()["MAT"], (std::vector<std::pair<int32_t, int>>{{14, kFixed}, {16, kFixed}}));
    EXPECT_EQ(m.FileHeader[8], 'K');
}

// FRA brings one session to connection 6 and ALE two, so in one of the two rings FRA's place is
// taken by a filler. Code that knows a ring by its first member has to cope with this.
TEST_F(RegenerateTest, ConnectionRingThatStartsWithAFillerIsCarried)
{
    auto b = Builder();
    const int32_t p = b.Assignment("FRA", b.Group("1A"), b.Teacher("ANA"), kNone);
    const int32_t q = b.Assignment("ALE", b.Group("1B"), b.Teacher("BEA"), kNone);
    b.Sessions(p, "1", "1", "1", 6);
    b.Sessions(q, "2", "11", "11", 6);
    Prepare();
    bool fillerFirst = false;
    // A filler whose next has a higher index comes before a further member of its ring. The
    // assertion keeps the test from passing without the case it is about.
    for (int32_t i = 0; i <= m.LastSession; ++i)
        fillerFirst = fillerFirst || (!IsRealMember(S(i)) && S(i).next > i);
    ASSERT_TRUE(fillerFirst) << "the grid has no ring headed by a filler";
    PlaceAll(6);
    const auto before = Timetable();
    ASSERT_EQ(Unplaced(), 0);
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(Timetable(), before);
    EXPECT_EQ(OccupancyFindings(m), "");
}

// RebuildOccupancy has to work from the sessions alone, so the grids are spoilt first and then
// emptied.
TEST_F(RegenerateTest, RebuiltGridsHoldEveryPlacedSessionAndDropInconsistentRings)
{
    auto b = Builder();
    MakeSchool(b);
    Prepare();
    PlaceAll(7);
    // Grids damaged: an entry overwritten, another emptied.
    m.Groups.Occupancy(0)[0] = 3;
    ClearOccupancy(m);
    // A ring whose members no longer agree on their ring cell.
    int32_t block = -1;
    // Looks for the first piece of a block outside any connection, so that the ring consists of
    // exactly the two pieces.
    for (int32_t i = 0; i <= m.LastSession && block < 0; ++i)
        if (IsRealMember(S(i)) && S(i).pieces == 2 && S(i).piece == 0 && S(i).NCON == kNone
            && S(i).NCONFLEX == kNone)
            block = i;
    ASSERT_GE(block, 0);
    // Moves the second piece by 12 cells, one day, while the first stays. No single cell for the
    // ring explains both any more.
    S(S(block).next).cell += 12;
    // The result is the number of rings dropped. The whole block goes, both pieces of it, hence
    // the two unplaced sessions below.
    EXPECT_EQ(RebuildOccupancy(m), 1);
    EXPECT_EQ(S(block).cell, -1);
    EXPECT_EQ(OccupancyFindings(m), "");
    EXPECT_EQ(Unplaced(), 2);
}

// Random edits of a placed school: one line's hours changed, one line
// deleted, one teacher renamed. Every other line keeps its placements and
// the grids agree with the sessions.
TEST_F(RegenerateTest, RandomEditsKeepEveryPlacementThatStillMatches)
{
    // The seed drives both the placement and the edits, so the trace message is enough to repeat a
    // failing round.
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto b = Builder();
        // From seed 9 on, group 2A keeps the second time frame, an afternoon
        // shift that never meets the morning one.
        m.UsarBandas = seed > 8 ? 1 : 0;
        for (int row = 0; row < PeriodRowsPerFrame; ++row) {
            for (int frame = 0; frame < TimeFrames; ++frame) {
                // Rows of half an hour from 8:00 in the first frame and 15:00 in the second. Row 3
                // of the second frame is 900 + 90 = 990 minutes, which is 16:30. The hour is taken
                // modulo 24, so late rows stay valid times.
                const int minutes = (frame == 0 ? 8 * 60 : 15 * 60) + 30 * row;
                char start[8];
                std::snprintf(start, sizeof start, "%02d:%02d", minutes / 60 % 24, minutes % 60);
                CopyText(m.PeriodTexts[frame][row].start, start);
                CopyText(m.PeriodTexts[frame][row].duration, "30");
            }
        }
        const School s = MakeSchool(b, seed > 8 ? 1 : 0);
        const int32_t extra[] = {b.Assignment("HIS", s.g1a, s.bea, kNone), b.Assignment("GEO", s.g1b, s.car, kNone),
                                 b.Assignment("MUS", s.g2a, s.dan, s.gym), b.Assignment("TEC", s.g2a, s.bea, s.lab)};
        const char* sesis[] = {"11", "2", "21", "111"};
        for (int k = 0; k < 4; ++k)
            b.Sessions(extra[k], "3", sesis[k]);
        Prepare();
        // Makes sure that the later seeds really have sessions in the second frame and do not just
        // repeat the first eight.
        if (m.UsarBandas) {
            bool afternoon = false;
            for (int32_t i = 0; i <= m.LastSession; ++i)
                afternoon = afternoon || S(i).timeFrame == 1;
            ASSERT_TRUE(afternoon);
        }
        PlaceAll(seed);
        const auto before = Timetable();

        // The lines outside connections that an edit may touch.
        std::vector<int32_t> plain = {s.mat, s.len, s.fis, s.qui, s.ef, extra[0], extra[1], extra[2], extra[3]};
        std::shuffle(plain.begin(), plain.end(), rng);
        const int32_t changed = plain[0], deleted = plain[1];
        // The names are read before the edits: deleting a line shifts the indices, after which
        // changed and deleted may point at other lines.
        const std::string changedName(TextOf(m.SubjectAssignments[static_cast<size_t>(changed)].ASIG));
        const std::string deletedName(TextOf(m.SubjectAssignments[static_cast<size_t>(deleted)].ASIG));

        const char* newSesi[] = {"1", "2", "11", "3", "21"};
        // Must come before the deletion, while the index of the changed line still holds.
        CopyText(m.SubjectAssignments[static_cast<size_t>(changed)].SESI, newSesi[rng() % 5]);
        // A deleted line: the lines after it move up.
        for (int32_t i = deleted; i + 1 < m.SubjectAssignmentCount; ++i) {
            m.SubjectAssignments[static_cast<size_t>(i)] = m.SubjectAssignments[static_cast<size_t>(i + 1)];
            m.SubjectAssignments[static_cast<size_t>(i)].id = i;
        }
        m.SubjectAssignments[static_cast<size_t>(--m.SubjectAssignmentCount)] = SubjectAssignment{};
        // A renamed teacher, renamed in the lines too.
        const int32_t renamed = static_cast<int32_t>(rng() % 4);
        const std::string oldName(TextOf(m.Teachers[static_cast<size_t>(renamed)].ABREV));
        CopyText(m.Teachers[static_cast<size_t>(renamed)].ABREV, "NEW");
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
            if (TextOf(m.SubjectAssignments[static_cast<size_t>(i)].PROF) == oldName)
                CopyText(m.SubjectAssignments[static_cast<size_t>(i)].PROF, "NEW");

        ASSERT_EQ(Regenerate(m, checks, order, false), 1);
        EXPECT_EQ(OccupancyFindings(m), "");
        const auto after = Timetable();
        // The changed line may keep or lose cells depending on its new lengths, so it is held to
        // the check of the grids alone.
        for (const auto& [name, cells] : before) {
            if (name == deletedName) {
                EXPECT_EQ(after.count(name), 0u);
            } else if (name != changedName) {
                // A line that lost everything has no entry, and at() would throw; an empty list
                // gives a readable failure instead.
                EXPECT_EQ(after.count(name) ? after.at(name) : decltype(cells){}, cells) << name;
            }
        }
        host.messages.clear();
    }
}

} // namespace

namespace {

// Two members of one connection ring whose rows come in the other order:
// each new member takes over the old member of its own line.
TEST_F(RegenerateTest, RingMembersPairWithTheOldMemberTheyMatch)
{
    // Calls MatchOldSessions directly with a small table made by hand, since the order of members
    // inside a ring is hard to force through Regenerate.
    auto b = Builder();
    const int32_t x = b.Assignment("FRA", b.Group("1A"), b.Teacher("ANA"), kNone);
    const int32_t y = b.Assignment("ALE", b.Group("1B"), b.Teacher("BEA"), kNone);
    const int32_t ring = b.Ring({{x, 2, 0, 0}, {y, 2, 0, 0}});
    ASSERT_EQ(ring, 0);

    OldSessionTable old;
    old.sessions = {S(1), S(0)};   // old positions: ALE, then FRA
    old.last = 1;
    // The links came along with the copied sessions. They are set for the new positions, so that
    // the old table holds one closed ring of two.
    old[0].next = 1;
    old[1].next = 0;
    // The old ring is placed at cell 6 while the new one has no cell, as a match requires.
    old[0].cell = old[1].cell = 6;
    old[0].chosenRoom = 7;         // ALE's
    old[1].chosenRoom = 8;         // FRA's

    RingPairing pairing;
    // Passed by reference, so it is checked after the call: a ring of two must still be reported
    // as two.
    int32_t size = 2;
    ASSERT_EQ(MatchOldSessions(m, old, 0, pairing, 1, size), 15);
    EXPECT_EQ(size, 2);
    for (int p = 0; p < 2; ++p) {
        // Position p of both arrays describes one pair. Pairing by order in the ring would join
        // FRA with ALE, and the assignments would differ.
        const int32_t n = pairing.newIndex[static_cast<size_t>(p)];
        const int32_t o = pairing.oldPosition[static_cast<size_t>(p)];
        ASSERT_GE(n, 0);
        EXPECT_EQ(S(n).assignment, old[o].assignment) << p;
    }
    // A ring of another size never matches.
    size = 1;
    EXPECT_EQ(MatchOldSessions(m, old, 0, pairing, 2, size), 0);
}

// Two lines alike in everything: an old ring of the second, strictly or
// loosely, is matched with the second's new ring, though the first's stands
// before it. Whole rings and split ones alike.
TEST_F(RegenerateTest, AmongRingsAlikeTheOwnLineIsTakenFirst)
{
    // Both lines score 15 against the old session, so the score cannot decide. The test fixes the
    // rule for such a tie: the line's own identity wins over the lower index.
    auto b = Builder();
    const int32_t first = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), kNone);
    // A full copy apart from the id, so that nothing else tells the two lines apart.
    m.SubjectAssignments[1] = m.SubjectAssignments[0];
    m.SubjectAssignments[1].id = 1;
    m.SubjectAssignmentCount = 2;
    const int32_t twin = 1;
    const int32_t a = b.Single(first), c = b.Single(twin);
    ASSERT_LT(a, c);
    OldSessionTable old;
    old.sessions.assign(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1);
    old.last = m.LastSession;
    for (const bool split : {false, true}) {
        // The flag is set on the old session alone, which leads the matching down the route for
        // split rings.
        old[c].split = split ? 1 : 0;
        for (int mode : {1, 2}) {
            SCOPED_TRACE(testing::Message() << (split ? "split" : "whole") << ", mode " << mode);
            // New for each round, so that a result of the round before cannot pass for a match.
            RingPairing pairing;
            int32_t size = 1;
            EXPECT_EQ(MatchOldSessions(m, old, c, pairing, mode, size), 15);
            EXPECT_EQ(pairing.newIndex[0], c);
        }
    }
}

TEST_F(RegenerateTest, FlexibleConnectionThatNoLongerMatchesLosesItsCells)
{
    auto b = Builder();
    const School s = MakeSchool(b);
    Prepare();
    PlaceAll(8);
    const auto before = Timetable();
    // Both must be placed beforehand, otherwise their absence at the end would prove nothing.
    ASSERT_TRUE(before.count("REL") && before.count("VAL"));

    // VAL gets another teacher: no new session of the connection scores 15
    // against it, so the whole connection stays unplaced.
    m.SubjectAssignments[static_cast<size_t>(s.val)].teacher = s.car;
    CopyText(m.SubjectAssignments[static_cast<size_t>(s.val)].PROF, "CAR");
    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    const auto after = Timetable();
    // REL itself did not change, but a ring is carried as a whole or not at all, so it loses its
    // cells with VAL.
    EXPECT_EQ(after.count("REL") + after.count("VAL"), 0u);
    for (const auto& [name, cells] : before) {
        if (name != "REL" && name != "VAL") {
            EXPECT_EQ(after.at(name), cells) << name;
        }
    }
}

} // namespace

namespace {

// Pieces of a block that an earlier regeneration split into rings of their
// own keep their separate cells: each takes one piece of the new block,
// and the block's ring, which no longer closes, is split too.
TEST_F(RegenerateTest, SplitPiecesStaySplit)
{
    // Sets up by hand what an earlier split leaves behind, and then checks that a further
    // regeneration neither joins the pieces nor moves them.
    auto b = Builder();
    const int32_t mat = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), b.Room("AU1"));
    b.Sessions(mat, "2", "2");
    b.Sessions(b.Assignment("LEN", b.Group("1B"), b.Teacher("BEA"), kNone), "1", "1");
    Prepare();
    std::vector<int32_t> pieces;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        if (S(i).assignment == mat)
            pieces.push_back(i);
    ASSERT_EQ(pieces.size(), 2u);
    // With 12 cells a day, 14 is on the second day and 30 on the third, so the two could not be
    // the pieces of one unbroken block.
    const int32_t cells[] = {14, 30};
    for (int k = 0; k < 2; ++k) {
        Session& s = S(pieces[static_cast<size_t>(k)]);
        // Each piece becomes a complete ring of one: linked to itself, first and sole piece, in no
        // block. The split mark is what still tells it from an ordinary single.
        s.next = pieces[static_cast<size_t>(k)];
        s.split = 1;
        s.piece = 0;
        s.pieces = 1;
        s.block = static_cast<int16_t>(kNone);
        s.cell = cells[k];
    }
    // The cells were written straight into the sessions, past PlaceRing, so the grids must be
    // rebuilt. The result 0 says that no ring was dropped.
    ASSERT_EQ(RebuildOccupancy(m), 0);
    ASSERT_EQ(OccupancyFindings(m), "");

    ASSERT_EQ(Regenerate(m, checks, order, false), 1);
    EXPECT_EQ(OccupancyFindings(m), "");
    EXPECT_EQ(Timetable()["MAT"], (std::vector<std::pair<int32_t, int>>{{14, 0}, {30, 0}}));
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        if (S(i).assignment == mat) {
            // The new sessions start out as one block of two from "2"; after matching, both must
            // again be rings of their own and be marked as split.
            EXPECT_EQ(S(i).next, i);
            EXPECT_EQ(S(i).split, 1);
        }
    }
}

} // namespace
