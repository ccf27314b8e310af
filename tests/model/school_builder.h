#pragma once

// A small school set up directly in the model records, for tests: groups,
// teachers, rooms, subject names, subject assignments, and sessions linked
// into rings, all unplaced. Nothing here runs the session preparation; the
// records are filled the way it would leave them.
//
//   Model m;
//   zw::test::SchoolBuilder b(m);          // allocates, 5 days x 6 periods
//   int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("LAB", '2');
//   int32_t a = b.Assignment("MAT", g, t, r);
//   int32_t s = b.Single(a, 2);           // one session of one period
//   int32_t k = b.Ring({{a, 2, 0, 0}, {a, 2, 0, 1}});   // a block of two pieces
//   zw::test::SchoolBuilder::Small(m);     // a ready-made small school

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/ordering.h"
#include "model/placement.h"
#include "model/session_plans.h"

namespace zw::test {

class SchoolBuilder {
public:
    // One ring member: its assignment, its length in half-slots, its ring
    // offset and piece (in placement units).
    struct Member {
        int32_t assignment;
        int length = 2;
        int ringOffset = 0;
        int piece = 0;
    };

    // Allocates the model when needed, empties it and sets the week.
    explicit SchoolBuilder(Model& m, int days = 5, int periods = 6) : m_(m)
    {
        if (m_.Sessions.empty() && !AllocateModel(m_))
            throw std::runtime_error("model allocation failed");
        InitModel(m_);
        ResetSessions(m_, 1);
        m_.Days = days;
        m_.Periods = periods;
        m_.LastSession = -1;              // no session yet
        m_.DataLoaded = 1;
        m_.SolutionExists = 1;
    }

    Model& model() { return m_; }

    int32_t Group(const char* abrev, int timeFrame = 0)
    {
        const int32_t i = NewResource(m_.Groups, abrev);
        m_.Groups[static_cast<size_t>(i)].timeFrame = timeFrame;
        return i;
    }
    int32_t Teacher(const char* abrev) { return NewResource(m_.Teachers, abrev); }
    // `capacity` fills the room's condition grid: '.' one session at a time,
    // '2'..'9' that many, 'z' none.
    int32_t Room(const char* abrev, char capacity = '.')
    {
        const int32_t i = NewResource(m_.Rooms, abrev);
        m_.Rooms[static_cast<size_t>(i)].grid.fill(capacity);
        return i;
    }

    int32_t Subject(const char* abrev)
    {
        const int32_t i = m_.SubjectNameCount++;
        SubjectName& s = m_.SubjectNames[static_cast<size_t>(i)];
        s.id = i;
        Copy(s.ABREV, abrev);
        Copy(s.NOMBRE, abrev);
        return i;
    }

    // A subject line of `subject` (a new subject name) for group g with
    // teacher t and room r (kNone for none, kSeveral for '*' or several).
    int32_t Assignment(const char* subject, int32_t g, int32_t t, int32_t r)
    {
        const int32_t i = m_.SubjectAssignmentCount++;
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        a.id = i;
        a.subjectName = Subject(subject);
        Copy(a.ASIG, subject);
        a.group = g;
        a.teacher = t;
        a.room = r;
        if (IsRealIndex(g))
            Copy(a.GRUP, m_.Groups[static_cast<size_t>(g)].ABREV);
        if (IsRealIndex(t))
            Copy(a.PROF, m_.Teachers[static_cast<size_t>(t)].ABREV);
        else if (t == kSeveral)
            Copy(a.PROF, "*");
        if (IsRealIndex(r))
            Copy(a.AULA[0], m_.Rooms[static_cast<size_t>(r)].ABREV);
        return i;
    }

    // Sets what the session preparation reads of a line: its weekly hours
    // (NHORAS), its session lengths (SESI), its connection lengths (SESICON)
    // and its connections. Returns the line.
    SubjectAssignment& Sessions(int32_t line, const char* nhoras, const char* sesi, const char* sesicon = "",
                                int ncon = kNone, int nconflex = kNone, int level = kNone)
    {
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(line)];
        Copy(a.NHORAS, nhoras);
        Copy(a.SESI, sesi);
        Copy(a.SESICON, sesicon);
        a.NCON = static_cast<int16_t>(ncon);
        a.NCONFLEX = static_cast<int16_t>(nconflex);
        a.NIVELCON = static_cast<int16_t>(level);
        return a;
    }

    // Names a further room of a line (AULA1 .. AULA4).
    void ExtraRoom(int32_t line, int slot, int32_t room)
    {
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(line)];
        Copy(a.AULA[slot], m_.Rooms[static_cast<size_t>(room)].ABREV);
    }

    // A ring of the given members (in ring order), unplaced; returns the index
    // of the first. A member whose assignment is kNone is a filler.
    int32_t Ring(std::initializer_list<Member> members) { return Ring(std::vector<Member>(members)); }
    int32_t Ring(const std::vector<Member>& members)
    {
        const int32_t first = m_.LastSession + 1;
        if (members.empty() || first + static_cast<int32_t>(members.size()) > MaxSessions)
            throw std::runtime_error("no room for the ring");
        int32_t k = first;
        for (const Member& mb : members) {
            Session& s = m_.Sessions[static_cast<size_t>(k)];
            s = Session{};
            s.assignment = mb.assignment;
            s.cell = -1;
            s.length = static_cast<uint8_t>(mb.length);
            s.ringOffset = static_cast<int16_t>(mb.ringOffset);
            s.piece = static_cast<int16_t>(mb.piece);
            s.next = k + 1;
            if (IsRealIndex(mb.assignment) && mb.assignment < MaxSubjectAssignments) {
                const SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(mb.assignment)];
                s.subjectName = a.subjectName;
                s.group = a.group;
                s.teacher = a.teacher;
                s.room = a.room;
                if (m_.UsarBandas && IsRealIndex(a.group))
                    s.timeFrame = static_cast<uint8_t>(m_.Groups[static_cast<size_t>(a.group)].timeFrame);
            }
            ++k;
        }
        m_.Sessions[static_cast<size_t>(k - 1)].next = first;
        m_.LastSession = k - 1;
        return first;
    }

    // A ring of one session.
    int32_t Single(int32_t assignment, int length = 2) { return Ring({{assignment, length, 0, 0}}); }

    // A block of `pieces` consecutive pieces of one assignment, each of
    // `length` half-slots, placed together.
    int32_t Block(int32_t assignment, int pieces, int length = 2)
    {
        std::vector<Member> members;
        for (int p = 0; p < pieces; ++p)
            members.push_back({assignment, length, 0, p});
        return Ring(members);
    }

    // A small school: 5 days x 6 periods; groups 1A, 1B, 2A; teachers ANA,
    // BEA, CAR, DAN; rooms AU1 (one at a time), LAB (two at a time), GYM
    // (three); seven subject lines, each with one single session, a block of
    // two pieces, and a connection ring of 1A and 1B taught at once.
    // Returns the first session of each ring.
    static std::vector<int32_t> Small(Model& m)
    {
        SchoolBuilder b(m);
        const int32_t g1a = b.Group("1A"), g1b = b.Group("1B"), g2a = b.Group("2A");
        const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR"), dan = b.Teacher("DAN");
        const int32_t au1 = b.Room("AU1"), lab = b.Room("LAB", '2'), gym = b.Room("GYM", '3');
        const int32_t lines[] = {
            b.Assignment("MAT", g1a, ana, au1), b.Assignment("LEN", g1b, bea, au1),
            b.Assignment("FIS", g2a, car, lab), b.Assignment("EF", g1a, dan, gym),
            b.Assignment("EF", g1b, dan, gym),  b.Assignment("QUI", g2a, ana, lab),
            b.Assignment("ING", g2a, bea, kNone),
        };
        std::vector<int32_t> rings;
        for (int32_t a : lines) {
            rings.push_back(b.Single(a));
            rings.push_back(b.Block(a, 2));
        }
        // French for 1A and German for 1B at the same time.
        const int32_t fr = b.Assignment("FRA", g1a, car, lab), de = b.Assignment("ALE", g1b, bea, lab);
        rings.push_back(b.Ring({{fr, 2, 0, 0}, {de, 2, 0, 0}}));
        return rings;
    }

private:
    template <size_t N>
    static void Copy(char (&field)[N], const char* text)
    {
        std::memset(field, 0, N);
        std::memcpy(field, text, std::min(std::strlen(text), N - 1));
    }

    static int32_t NewResource(ResourceTable& t, const char* abrev)
    {
        const int32_t i = t.Count++;
        Resource& r = t[static_cast<size_t>(i)];
        r.id = i;
        r.N = i + 1;
        Copy(r.ABREV, abrev);
        std::strncpy(r.names, abrev, sizeof r.names - 1);
        return i;
    }

    Model& m_;
};

// Whether the ring of i placed at ring cell c stays in c's day and finds its
// group, teacher and room (first room layer) free everywhere.
inline bool RingFitsAt(const Model& m, int32_t i, int32_t c)
{
    bool ok = true;
    WalkRing(m, i, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (!IsRealMember(s))
            return true;
        const int32_t cell = c + (s.ringOffset + s.piece) * m.Unit();
        for (int32_t x = cell; x < cell + s.length && ok; ++x) {
            if (x >= UsedCells(m) || DayOf(m, x) != DayOf(m, c)) {
                ok = false;
                break;
            }
            const int32_t g = PlacedGroup(m, s), t = PlacedTeacher(m, s), r = PlacedRoom(m, s);
            ok = (g < 0 || m.Groups.Occ(static_cast<size_t>(g), FrameLayer(s), x) == -1)
                 && (t < 0 || m.Teachers.Occ(static_cast<size_t>(t), FrameLayer(s), x) == -1)
                 && (r < 0 || m.Rooms.Occ(static_cast<size_t>(r), 0, x) == -1);
        }
        return ok;
    });
    return ok;
}

// The engine's preparation checks reduced to what the ordering reads: the
// plans are rebuilt first, as the engine's check does; `result` 0 stops the
// preparation as failed checks do.
class PlanRebuildingChecks : public PreparationChecks {
public:
    int result = 1;
    int TakeWorkingTables(Model&) override { return 1; }
    void ReleaseWorkingTables(Model&) override {}
    int CheckDataBeforeGeneration(Model& m, AssignmentOrder& order, OrderingWeights& weights) override
    {
        m.DataChanged = 1;
        if (!AsignaClav(m))
            return 0;
        FillLineUsableCells(m, order);
        FillConnectionWeights(m, weights);
        return result;
    }
    int32_t GroupLoad(int32_t) const override { return 0; }
    void SetGroupDifficulty(int32_t, uint8_t) override {}
};

// The findings of the occupancy check of a model, one a line: empty when
// the flags, counters and placements agree.
inline std::string OccupancyFindings(const Model& m)
{
    std::string out;
    for (const std::string& line : CheckOccupancy(m, 5))
        out += line + "\n";
    return out;
}

} // namespace zw::test
