#include "model/regenerate.h"

#include <algorithm>
#include <new>
#include <string>

#include "model/data_file.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/session_plans.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "model/time_frames.h"

namespace zw {

void RingPairing::Reset()
{
    newIndex.fill(-1);
    for (int p = 0; p < MaxRingPairing; ++p)
        oldPosition[static_cast<size_t>(p)] = p;
}

namespace {

// ---- Small helpers ---------------------------------------------------------------

Session& S(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
const Session& S(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

// The last new session index (the table is never addressed past its size).
int32_t LastNew(const Model& m)
{
    return std::min<int32_t>({m.LastSession, MaxSessions - 1, static_cast<int32_t>(m.Sessions.size()) - 1});
}

// The format letter of the data file read last (0 when none was read).
char FormatLetter(const Model& m)
{
    const char c = m.FileHeader[8];
    return c == '\0' ? '\0' : UpperAscii(c);
}

// Data of a file before the letter 'E' kept whole sessions, not pieces.
bool LegacyData(const Model& m)
{
    const char c = FormatLetter(m);
    return c != '\0' && c < 'E';
}

bool Accepts(int mode, int score) { return mode == 1 ? score == 15 : score > 0; }

int IdentityScore(const Session& n, const Session& o)
{
    return (n.subjectName == o.subjectName ? 1 : 0) + (n.group == o.group ? 2 : 0) + (n.teacher == o.teacher ? 4 : 0)
           + (n.room == o.room ? 8 : 0);
}

// Whether a new session belongs to the line the old one was made from: it
// names the same slot with the same subject for the same group (a line
// taken out and another put in its slot is another line). Two fillers are
// alike; a filler and a real session are not.
bool SameLine(const Session& n, const Session& o)
{
    const bool realNew = IsRealMember(n), realOld = IsRealMember(o);
    if (!realNew || !realOld)
        return realNew == realOld;
    return n.assignment == o.assignment && n.subjectName == o.subjectName && n.group == o.group;
}

// Which new rings a match may take: those of the old ring's own line before
// any other, or those of its own line only.
enum class LineRule { PreferOwn, OwnOnly };

using ScoreFunction = int (*)(const Session&, const Session&);

// A score under a line rule: 0 for a session of another line when only the
// own line may match.
struct LineScore {
    ScoreFunction score;
    LineRule rule;
    int operator()(const Session& n, const Session& o) const
    {
        return rule == LineRule::OwnOnly && !SameLine(n, o) ? 0 : score(n, o);
    }
};

// Walks the candidates in index order: with PreferOwn first those of the old
// first session's own line, then the others. `visit(j)` returns true to stop.
template <class Visit>
void ForEachCandidate(int32_t count, const Model& m, const Session& oldFirst, LineRule rule, Visit&& visit)
{
    for (const bool own : {true, false}) {
        for (int32_t j = 0; j < count; ++j) {
            if (SameLine(m.Sessions[static_cast<size_t>(j)], oldFirst) == own && visit(j))
                return;
        }
        if (rule == LineRule::OwnOnly)
            return;
    }
}

// The members of the new ring of i, sorted by index; empty when the ring has
// more than MaxRingPairing members.
std::vector<int32_t> NewRingMembers(const Model& m, int32_t i)
{
    std::vector<int32_t> members;
    bool tooLong = false;
    WalkRing(m, i, [&](int32_t k) {
        if (static_cast<int>(members.size()) >= MaxRingPairing) {
            tooLong = true;
            return false;
        }
        members.push_back(k);
        return true;
    });
    if (tooLong)
        members.clear();
    std::sort(members.begin(), members.end());
    return members;
}

// The size of the old ring that i heads: its members, reached through the
// next links, are exactly i .. i + size - 1. 0 when i heads no such ring.
int32_t ContiguousOldRing(const OldSessionTable& old, int32_t i)
{
    int32_t count = 0, highest = i;
    int32_t k = i;
    do {
        if (!old.Holds(k) || k < i || ++count > MaxRingPairing)
            return 0;
        highest = std::max(highest, k);
        k = old[k].next;
    } while (k != i);
    return highest - i + 1 == count ? count : 0;
}

// Pairs each of the `count` old sessions from `first` on, in turn, with the
// first new member not matched nor taken yet whose score `mode` accepts;
// memberAt(p) is the session index of the p-th new member. When every old
// session finds one, each new member takes over the old one it matched in
// `pairing`, `lowest` is the lowest score of the pairs and `lastScore` the
// score of the last pair; otherwise false, and `pairing` is left as it was.
template <class MemberAt>
bool PairRingMembers(const Model& m, const OldSessionTable& old, int32_t first, int32_t count, MemberAt memberAt,
                     const LineScore& score, int mode, RingPairing& pairing, int& lowest, int& lastScore)
{
    std::vector<uint8_t> taken(static_cast<size_t>(count), 0);
    std::vector<int32_t> chosen(static_cast<size_t>(count));
    lowest = 255;
    lastScore = 0;
    for (int32_t o = 0; o < count; ++o) {
        int32_t found = -1;
        for (int32_t p = 0; p < count && found < 0; ++p) {
            const Session& x = S(m, memberAt(p));
            if (taken[static_cast<size_t>(p)] || x.matched)
                continue;
            const int sc = score(x, old[first + o]);
            if (Accepts(mode, sc)) {
                found = p;
                lowest = std::min(lowest, sc);
                lastScore = sc;
            }
        }
        if (found < 0)
            return false;
        taken[static_cast<size_t>(found)] = 1;
        chosen[static_cast<size_t>(o)] = found;
    }
    for (int32_t o = 0; o < count; ++o) {
        const int32_t p = chosen[static_cast<size_t>(o)];
        pairing.newIndex[static_cast<size_t>(p)] = memberAt(p);
        pairing.oldPosition[static_cast<size_t>(p)] = o;
    }
    return true;
}

// The ring matching of MatchOldSessions under a line rule (below).
int MatchRing(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
              LineRule rule);

void ShowProgress(Model& m, const char* step)
{
    m.host->ShowStatus(m.host->Translate("STrabajando", " - Trabajando . . .") + step);
    m.host->SetBusy(true);
    m.dataFile->SetMeter(0);
}

// Shows the walked fraction on the meter when it is an even percentage
// other than the last one shown.
class Meter {
public:
    Meter(Model& m, int32_t total) : m_(m), total_(std::max<int32_t>(total, 1)) {}
    void At(int32_t done)
    {
        const int p = static_cast<int>(static_cast<int64_t>(std::clamp<int32_t>(done, 0, total_)) * 100 / total_);
        if (p % 2 == 0 && p != shown_) {
            m_.dataFile->SetMeter(p);
            shown_ = p;
        }
    }

private:
    Model& m_;
    int32_t total_;
    int shown_ = -1;
};

// ---- Writing a carried session ---------------------------------------------------

// Writes the carried session n into the grids of its group and teacher
// (overwriting) and into a capacity layer of its room. False when the room
// has no layer left for it at some half-slot: the caller takes the ring out.
bool WriteCarried(Model& m, int32_t n)
{
    const Session& s = S(m, n);
    const int length = CoveredLength(m, s);
    if (length <= 0)
        return true;
    const int frame = FrameLayer(s);
    const int32_t g = PlacedGroup(m, s), t = PlacedTeacher(m, s), r = PlacedRoom(m, s);
    for (int h = 0; h < length; ++h) {
        const int q = s.cell + h;
        if (g >= 0)
            m.Groups.Occ(static_cast<size_t>(g), frame, q) = n;
        if (t >= 0)
            m.Teachers.Occ(static_cast<size_t>(t), frame, q) = n;
    }
    if (r < 0)
        return true;
    const size_t ri = static_cast<size_t>(r);
    const int capacity = std::clamp(RoomCapacityAt(m, m.Rooms[ri].grid, s.cell, s.length), 0, RoomLayers);
    const int slot = HalfSlotOf(m, s.cell);
    auto ours = [&](int32_t e) { return e == n || SameRing(m, e, n); };
    for (int h = 0; h < length; ++h) {
        const int q = s.cell + h;
        if (!m.UsarBandas) {
            if (capacity == 1) {
                m.Rooms.Occ(ri, 0, q) = n;
                continue;
            }
            if (capacity <= 0)
                continue;                 // the room takes nobody here: nothing is written
            bool done = false;
            for (int l = 0; l < capacity && !done; ++l) {
                int32_t& e = m.Rooms.Occ(ri, l, q);
                if (e >= 0 && ours(e))
                    done = true;
                else if (e < 0) {
                    e = n;
                    done = true;
                }
            }
            if (!done)
                return false;
        } else if (FrameOverlapAt(m, 0, 1, slot, slot)) {
            bool done = false;
            for (int l = 0; l < capacity && !done; ++l) {
                int32_t& e = m.Rooms.Occ(ri, l, q);
                if (e >= 0 && (ours(e) || (IsSessionIndex(m, e) && !SameTimeSlotAs(m, s, S(m, e), q))))
                    done = true;
                else if (e < 0) {
                    e = n;
                    done = true;
                }
            }
            if (!done)
                return false;
        } else {
            int perFrame[TimeFrames] = {};
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t e = m.Rooms.Occ(ri, l, q);
                if (e >= 0)
                    ++perFrame[IsSessionIndex(m, e) ? FrameLayer(S(m, e)) : frame];
            }
            bool done = false;
            for (int l = 0; l < RoomLayers && !done; ++l) {
                int32_t& e = m.Rooms.Occ(ri, l, q);
                if (e >= 0 && ours(e))
                    done = true;
                else if (e < 0 && perFrame[frame] < capacity) {
                    e = n;
                    done = true;
                }
            }
            if (!done)
                return false;
        }
    }
    return true;
}

// ---- The rings of the new sessions -------------------------------------------------

// Every new session on its ring (all rings closed, after the broken ones
// were split): the members of each ring and the ring of each session.
struct NewRings {
    std::vector<std::vector<int32_t>> members;   // by ring, ordered by lowest index
    std::vector<int32_t> ringOf;                 // by session

    void Build(const Model& m)
    {
        const int32_t last = LastNew(m);
        members.clear();
        ringOf.assign(static_cast<size_t>(std::max<int32_t>(last + 1, 0)), -1);
        for (int32_t k = 0; k <= last; ++k) {
            if (ringOf[static_cast<size_t>(k)] >= 0)
                continue;
            const int32_t id = static_cast<int32_t>(members.size());
            members.emplace_back();
            WalkRing(m, k, [&](int32_t x) {
                if (ringOf[static_cast<size_t>(x)] >= 0)
                    return false;
                ringOf[static_cast<size_t>(x)] = id;
                members.back().push_back(x);
                return true;
            });
        }
    }
};

// The ordinary connection of a ring: the NCON of its first real member
// (kNone when it has none).
int32_t RingConnection(const Model& m, const std::vector<int32_t>& ring)
{
    for (int32_t k : ring) {
        if (IsRealMember(S(m, k)))
            return S(m, k).NCON;
    }
    return ring.empty() ? kNone : S(m, ring.front()).NCON;
}

void UnplaceWholeRing(Model& m, const NewRings& rings, int32_t ring)
{
    UnplaceRing(m, rings.members[static_cast<size_t>(ring)].front());
}

// ---- The regeneration ------------------------------------------------------------

class Regeneration {
public:
    Regeneration(Model& m, OldSessionTable& old)
        : newOfOld(static_cast<size_t>(std::max<int32_t>(old.last + 1, 0)), -1), m_(m), old_(old),
          legacy_(LegacyData(m)), changed_(static_cast<size_t>(std::max<int32_t>(LastNew(m) + 1, 0)), 0)
    {
    }

    void CarryPlacements();
    void SplitBrokenRings();
    void RemoveRingClashes();
    void UnplaceUndeterminedTeachers();
    void RemoveSessionClashes();
    void RestoreFlexibleConnections();
    void SeparateRoomsInRings();
    // Pairs the old rings that carried nothing (unplaced, or refused) with
    // the new rings that match them, for the map only: nothing is carried
    // and the matched flags are as before.
    void PairUncarriedRings();

    // New index of each old session (-1 none).
    std::vector<int32_t> newOfOld;

private:
    void CarryRing(const RingPairing& pairing, int32_t base, int32_t size, bool flexible);
    int TimeKey(const Session& s) const;
    void IndexPlacedRings();
    void Unplace(int32_t ring);
    int32_t Loser(int32_t earlier, int32_t later) const;
    bool RoomOverfilled(const Session& mSession, int32_t room, int32_t upToRing);

    Model& m_;
    OldSessionTable& old_;
    bool legacy_;
    // Of each new session: carried from an old one of another subject,
    // group, teacher or room (its line changed).
    std::vector<uint8_t> changed_;
    NewRings rings_;
    // Of each ring while the clashes are removed: whether it is placed,
    // whether a member's line changed, its ordinary connection, and the
    // rings placed at each time key.
    std::vector<uint8_t> ringPlaced_;
    std::vector<uint8_t> ringChanged_;
    std::vector<int32_t> ringConnection_;
    std::vector<std::vector<int32_t>> byTime_;
};

void Regeneration::CarryRing(const RingPairing& pairing, int32_t base, int32_t size, bool flexible)
{
    const int unit = m_.Unit();
    const int used = UsedCells(m_);
    bool dropped = false;
    size = std::clamp<int32_t>(size, 0, MaxRingPairing);
    for (int32_t p = 0; p < size; ++p) {
        const int32_t n = pairing.newIndex[static_cast<size_t>(p)];
        if (!IsSessionIndex(m_, n))
            continue;
        const int32_t position = pairing.oldPosition[static_cast<size_t>(p)];
        Session* o = position >= 0 && old_.Holds(base + position) ? &old_[base + position] : nullptr;
        if (o)
            newOfOld[static_cast<size_t>(base + position)] = n;
        Session& ns = S(m_, n);
        auto takeSplit = [&]() {
            ns.split = o->split;
            if (ns.split) {
                const int32_t next = p == 0 ? pairing.newIndex[0] + size - 1 : n - 1;
                if (IsSessionIndex(m_, next))
                    ns.next = next;
            }
        };
        if (!IsRealMember(ns)) {
            if (o) {
                takeSplit();
                o->matched = 1;
            }
            ns.matched = 1;
            continue;
        }
        if (!o)
            continue;
        if (flexible) {
            ns.assignment = o->assignment;
            ns.subjectName = o->subjectName;
            ns.group = o->group;
            ns.teacher = o->teacher;
            ns.room = o->room;
        }
        // A session whose subject, group, teacher or room is not the old
        // one's: its line changed, and it gives way in a clash.
        if (IdentityScore(ns, *o) != 15)
            changed_[static_cast<size_t>(n)] = 1;
        ns.cell = o->cell;
        ns.timeFrame = o->timeFrame;
        ns.flags = o->flags;
        ns.chosenTeacher = o->chosenTeacher;
        ns.savedTeacher = o->savedTeacher;
        ns.chosenRoom = o->chosenRoom;
        ns.savedRoom = o->savedRoom;
        // The reassignments stay with the sessions of their own line.
        if (SameLine(ns, *o)) {
            ns.reassignedGroup = o->reassignedGroup;
            ns.reassignedTeacher = o->reassignedTeacher;
            ns.reassignedRoom = o->reassignedRoom;
        }
        if (!legacy_) {
            takeSplit();
            ns.block = o->block;
            ns.piece = o->piece;
            ns.pieces = o->pieces;
            ns.ringOffset = o->ringOffset;
            if (ns.NCON != kNone) {
                if (ConnectionCell* cc = ConnectionCellAt(m_, ns.NCON, ns.connectionRow, ns.connectionColumn)) {
                    cc->piece = ns.piece;
                    cc->pieces = ns.pieces;
                }
            }
        } else if (o->length > unit && ns.cell >= 0) {
            ns.cell += ns.piece * unit;
        }
        if (ns.cell < 0 || ns.cell >= used) {
            ns.cell = -1;
            continue;
        }
        o->matched = 1;
        ns.matched = 1;
        if (dropped || !IsRealMember(ns)) {
            // The ring already left for want of room (or a flexible match
            // made this member a filler): it stays out.
            ns.cell = -1;
            continue;
        }
        if (!WriteCarried(m_, n)) {
            UnplaceRing(m_, n);
            dropped = true;
        }
    }
}

void Regeneration::CarryPlacements()
{
    RingPairing pairing;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2)
            ShowProgress(m_, " 2/4");
        Meter meter(m_, old_.last + 1);
        int32_t i = 0;
        while (i <= old_.last) {
            meter.At(i);
            const Session& o = old_[i];
            int32_t size = 0;
            if (!IsRealMember(o)) {
                // A ring of a connection may begin with a filler: it is
                // taken whole when its first real member waits to be carried.
                size = ContiguousOldRing(old_, i);
                if (size == 0) {
                    ++i;
                    continue;
                }
                int32_t real = -1;
                for (int32_t k = i; k < i + size && real < 0; ++k)
                    real = IsRealMember(old_[k]) ? k : -1;
                if (real < 0 || old_[real].matched || old_[real].cell < 0) {
                    i += size;
                    continue;
                }
            } else {
                if (o.matched || o.cell < 0) {
                    ++i;
                    continue;
                }
                size = o.next - i + 1;
                if (size < 1 || i + size - 1 > old_.last)
                    size = 1;
            }
            int32_t walkEnd = i + size;

            if (o.NCONFLEX != kNone) {
                const int32_t connection = o.NCONFLEX;
                int32_t blockSize = 0;
                if (MatchConnectionBlock(m_, old_, connection, pairing, blockSize)) {
                    int32_t firstOld = i, lastOld = i;
                    for (int32_t k = 0; k <= old_.last; ++k) {
                        if (old_[k].NCONFLEX == connection) {
                            firstOld = std::min(firstOld, k);
                            lastOld = std::max(lastOld, k);
                        }
                    }
                    // The pairing counts from the connection's first old session.
                    CarryRing(pairing, firstOld, blockSize, true);
                    i = std::max(walkEnd, lastOld + 1);
                } else {
                    int32_t k = i;
                    while (k <= old_.last && old_[k].NCONFLEX == connection) {
                        old_[k].cell = -1;
                        ++k;
                    }
                    for (int32_t x = k; x <= old_.last; ++x) {
                        if (old_[x].NCONFLEX == connection)
                            old_[x].cell = -1;
                    }
                    i = std::max(walkEnd, k);
                }
                continue;
            }

            int32_t carried = size;
            const int score = MatchOldSessions(m_, old_, i, pairing, pass, carried);
            if (pass == 1 ? score == 15 : score != 0)
                CarryRing(pairing, i, carried, false);
            i = walkEnd;
        }
    }
}

void Regeneration::PairUncarriedRings()
{
    const int32_t last = LastNew(m_);
    std::vector<uint8_t> newMatched(static_cast<size_t>(std::max<int32_t>(last + 1, 0)));
    for (int32_t k = 0; k <= last; ++k)
        newMatched[static_cast<size_t>(k)] = S(m_, k).matched != 0;
    std::vector<uint8_t> oldMatched(old_.sessions.size());
    for (size_t k = 0; k < old_.sessions.size(); ++k)
        oldMatched[k] = old_.sessions[k].matched != 0;
    // The old sessions that were not carried (unplaced ones, or rings that
    // found no new ring) are paired with new ones of their own line, which
    // take their reassignments: a line whose teacher or room changed keeps
    // them; another line of the group, or one put in the slot of a line
    // taken out, gets none. A carried new session keeps its cell, so MatchScore
    // leaves it out. Perfect matches first, so that a loose one never takes
    // a session that matches another perfectly.
    RingPairing pairing;
    for (int mode = 1; mode <= 2; ++mode) {
        int32_t i = 0;
        while (i <= old_.last) {
            const Session& o = old_[i];
            if (!IsRealMember(o) || newOfOld[static_cast<size_t>(i)] >= 0) {
                ++i;
                continue;
            }
            int32_t size = o.next - i + 1;
            if (size < 1 || i + size - 1 > old_.last)
                size = 1;
            const int32_t walkEnd = i + size;
            int32_t paired = size, base = i;
            int score = 0;
            if (o.NCONFLEX != kNone) {
                // A flexible connection pairs whole, from its first old session.
                const int32_t connection = o.NCONFLEX;
                for (int32_t k = 0; k <= old_.last; ++k) {
                    if (old_[k].NCONFLEX == connection) {
                        base = k;
                        break;
                    }
                }
                score = MatchConnectionBlock(m_, old_, connection, pairing, paired);
            } else {
                score = MatchRing(m_, old_, i, pairing, mode, paired, LineRule::OwnOnly);
            }
            const bool accepted = o.NCONFLEX != kNone || mode == 2 ? score != 0 : score == 15;
            if (accepted) {
                for (int32_t p = 0; p < std::clamp<int32_t>(paired, 0, MaxRingPairing); ++p) {
                    const int32_t n = pairing.newIndex[static_cast<size_t>(p)];
                    const int32_t position = pairing.oldPosition[static_cast<size_t>(p)];
                    if (!IsSessionIndex(m_, n) || position < 0 || !old_.Holds(base + position))
                        continue;
                    Session& ns = S(m_, n);
                    const Session& os = old_[base + position];
                    ns.matched = 1;
                    old_[base + position].matched = 1;
                    if (newOfOld[static_cast<size_t>(base + position)] >= 0)
                        continue;
                    newOfOld[static_cast<size_t>(base + position)] = n;
                    // What the user gave an unplaced session stays with it,
                    // as it does with a carried one, on its own line.
                    if (IsRealMember(ns) && IsRealMember(os) && ns.cell < 0 && SameLine(ns, os)) {
                        ns.reassignedGroup = os.reassignedGroup;
                        ns.reassignedTeacher = os.reassignedTeacher;
                        ns.reassignedRoom = os.reassignedRoom;
                    }
                }
            }
            i = walkEnd;
        }
    }
    for (int32_t k = 0; k <= last; ++k)
        S(m_, k).matched = newMatched[static_cast<size_t>(k)];
    for (size_t k = 0; k < old_.sessions.size(); ++k)
        old_.sessions[k].matched = oldMatched[k];
}

void Regeneration::SplitBrokenRings()
{
    // The next links make a graph in which every session has one way out:
    // a session leads back to itself exactly when it lies on a cycle. One
    // walk per unvisited session finds them all.
    const int32_t last = LastNew(m_);
    const size_t n = static_cast<size_t>(std::max<int32_t>(last + 1, 0));
    std::vector<uint8_t> state(n, 0);          // 0 unvisited, 1 on the walk, 2 done
    std::vector<uint8_t> onCycle(n, 0);
    std::vector<int32_t> position(n, 0);
    std::vector<int32_t> path;
    for (int32_t k = 0; k <= last; ++k) {
        if (state[static_cast<size_t>(k)])
            continue;
        path.clear();
        int32_t x = k;
        while (IsSessionIndex(m_, x) && state[static_cast<size_t>(x)] == 0) {
            state[static_cast<size_t>(x)] = 1;
            position[static_cast<size_t>(x)] = static_cast<int32_t>(path.size());
            path.push_back(x);
            x = S(m_, x).next;
        }
        if (IsSessionIndex(m_, x) && state[static_cast<size_t>(x)] == 1) {
            for (size_t j = static_cast<size_t>(position[static_cast<size_t>(x)]); j < path.size(); ++j)
                onCycle[static_cast<size_t>(path[j])] = 1;
        }
        for (int32_t p : path)
            state[static_cast<size_t>(p)] = 2;
    }
    for (int32_t k = 0; k <= last; ++k) {
        if (onCycle[static_cast<size_t>(k)])
            continue;
        Session& s = S(m_, k);
        s.next = k;
        s.piece = 0;
        s.pieces = 1;
        s.block = kNone;
        s.split = 1;
    }
    rings_.Build(m_);
}

// The time key of a placed session: sessions at the same time share it.
// Without time frames only equal cells are at the same time; with them,
// sessions of the two frames may meet anywhere in one day.
int Regeneration::TimeKey(const Session& s) const
{
    return m_.UsarBandas ? DayOf(m_, s.cell) : s.cell;
}

void Regeneration::IndexPlacedRings()
{
    const size_t count = rings_.members.size();
    ringPlaced_.assign(count, 0);
    ringChanged_.assign(count, 0);
    ringConnection_.assign(count, kNone);
    byTime_.assign(GridCells, {});
    const int used = UsedCells(m_);
    for (size_t r = 0; r < count; ++r) {
        const std::vector<int32_t>& ring = rings_.members[r];
        ringConnection_[r] = RingConnection(m_, ring);
        for (int32_t k : ring) {
            if (static_cast<size_t>(k) < changed_.size() && changed_[static_cast<size_t>(k)])
                ringChanged_[r] = 1;
            const Session& s = S(m_, k);
            if (!IsRealMember(s) || s.cell < 0 || s.cell >= used)
                continue;
            ringPlaced_[r] = 1;
            std::vector<int32_t>& bucket = byTime_[static_cast<size_t>(TimeKey(s))];
            if (bucket.empty() || bucket.back() != static_cast<int32_t>(r))
                bucket.push_back(static_cast<int32_t>(r));
        }
    }
}

void Regeneration::Unplace(int32_t ring)
{
    UnplaceWholeRing(m_, rings_, ring);
    ringPlaced_[static_cast<size_t>(ring)] = 0;
}

// Which ring of a clashing pair leaves: the one whose line changed when the
// other's did not (the edit gives way to what it met); otherwise the later
// one, unless only the later one belongs to an ordinary connection.
int32_t Regeneration::Loser(int32_t earlier, int32_t later) const
{
    const bool earlierChanged = ringChanged_[static_cast<size_t>(earlier)] != 0;
    if (earlierChanged != (ringChanged_[static_cast<size_t>(later)] != 0))
        return earlierChanged ? earlier : later;
    const bool earlierConnected = ringConnection_[static_cast<size_t>(earlier)] != kNone;
    const bool laterConnected = ringConnection_[static_cast<size_t>(later)] != kNone;
    return laterConnected && !earlierConnected ? earlier : later;
}

// Whether more rings than the room takes over M's span use `room` at M's
// time, counted over the rings up to `upToRing`.
bool Regeneration::RoomOverfilled(const Session& ms, int32_t room, int32_t upToRing)
{
    int count = 0;
    for (int32_t r : byTime_[static_cast<size_t>(TimeKey(ms))]) {
        if (r > upToRing || !ringPlaced_[static_cast<size_t>(r)])
            continue;
        for (int32_t k : rings_.members[static_cast<size_t>(r)]) {
            const Session& y = S(m_, k);
            if (IsRealMember(y) && y.cell >= 0 && PlacedRoom(m_, y) == room && SameTimeSessions(m_, ms, y)) {
                ++count;
                break;
            }
        }
    }
    const int capacity = RoomCapacityAt(m_, m_.Rooms[static_cast<size_t>(room)].grid, ms.cell, ms.length);
    return count > capacity;
}

void Regeneration::RemoveRingClashes()
{
    ShowProgress(m_, " 3/4");
    const int32_t last = LastNew(m_);
    for (int32_t k = 0; k <= last; ++k)
        S(m_, k).matched = 0;

    IndexPlacedRings();
    const int32_t count = static_cast<int32_t>(rings_.members.size());
    const int used = UsedCells(m_);
    auto firstPlaced = [&](const std::vector<int32_t>& ring) {
        for (int32_t k : ring) {
            if (IsRealMember(S(m_, k)) && S(m_, k).cell >= 0)
                return k;
        }
        return ring.front();
    };
    Meter meter(m_, count);
    std::vector<int32_t> later;
    for (int32_t a = 0; a < count; ++a) {
        meter.At(a);
        if (!ringPlaced_[static_cast<size_t>(a)])
            continue;
        const std::vector<int32_t>& ra = rings_.members[static_cast<size_t>(a)];
        // Only rings placed at the time of one of a's members can clash
        // with it; they are taken in index order.
        later.clear();
        for (int32_t k : ra) {
            const Session& s = S(m_, k);
            if (!IsRealMember(s) || s.cell < 0 || s.cell >= used)
                continue;
            for (int32_t r : byTime_[static_cast<size_t>(TimeKey(s))])
                if (r > a)
                    later.push_back(r);
        }
        std::sort(later.begin(), later.end());
        later.erase(std::unique(later.begin(), later.end()), later.end());

        for (int32_t b : later) {
            if (!ringPlaced_[static_cast<size_t>(a)])
                break;
            if (!ringPlaced_[static_cast<size_t>(b)])
                continue;
            const int32_t na = ringConnection_[static_cast<size_t>(a)], nb = ringConnection_[static_cast<size_t>(b)];
            if (na != kNone && na == nb)
                continue;
            const std::vector<int32_t>& rb = rings_.members[static_cast<size_t>(b)];
            const Session& fa = S(m_, firstPlaced(ra));
            const Session& fb = S(m_, firstPlaced(rb));
            if (fa.assignment == fb.assignment && SameTimeSessions(m_, fa, fb)) {
                Unplace(b);
                continue;
            }
            bool clash = false;
            for (int32_t x : ra) {
                const Session& ms = S(m_, x);
                if (!IsRealMember(ms) || ms.cell < 0)
                    continue;
                const int32_t g = PlacedGroup(m_, ms), t = PlacedTeacher(m_, ms), r = PlacedRoom(m_, ms);
                for (int32_t y : rb) {
                    const Session& xs = S(m_, y);
                    if (!IsRealMember(xs) || xs.cell < 0 || !SameTimeSessions(m_, ms, xs))
                        continue;
                    if ((g >= 0 && g == PlacedGroup(m_, xs)) || (t >= 0 && t == PlacedTeacher(m_, xs))
                        || (r >= 0 && r == PlacedRoom(m_, xs) && RoomOverfilled(ms, r, b))) {
                        clash = true;
                        break;
                    }
                }
                if (clash)
                    break;
            }
            if (!clash)
                continue;
            const int32_t loser = Loser(a, b);
            Unplace(loser);
            if (loser == a)
                break;
        }
    }
}

void Regeneration::UnplaceUndeterminedTeachers()
{
    const int32_t last = LastNew(m_);
    for (int32_t k = 0; k <= last; ++k) {
        const Session& s = S(m_, k);
        if (IsRealMember(s) && s.cell >= 0 && s.teacher == kSeveral && s.chosenTeacher == kNone) {
            UnplaceRing(m_, k);
            ringPlaced_[static_cast<size_t>(rings_.ringOf[static_cast<size_t>(k)])] = 0;
        }
    }
}

void Regeneration::RemoveSessionClashes()
{
    const int32_t last = LastNew(m_);
    const int used = UsedCells(m_);
    // The placed sessions at each time, in index order.
    std::vector<std::vector<int32_t>> byTime(GridCells);
    for (int32_t k = 0; k <= last; ++k) {
        const Session& s = S(m_, k);
        if (IsRealMember(s) && s.cell >= 0 && s.cell < used)
            byTime[static_cast<size_t>(TimeKey(s))].push_back(k);
    }
    for (int32_t i = 0; i <= last; ++i) {
        const Session& a = S(m_, i);
        if (!IsRealMember(a) || a.cell < 0 || a.cell >= used)
            continue;
        const std::vector<int32_t>& bucket = byTime[static_cast<size_t>(TimeKey(a))];
        const int32_t ra = rings_.ringOf[static_cast<size_t>(i)];
        const int32_t ga = PlacedGroup(m_, a), ta = PlacedTeacher(m_, a);
        for (auto it = std::upper_bound(bucket.begin(), bucket.end(), i); it != bucket.end(); ++it) {
            if (a.cell < 0)
                break;
            const Session& b = S(m_, *it);
            const int32_t rb = rings_.ringOf[static_cast<size_t>(*it)];
            if (b.cell < 0 || ra == rb || !SameTimeSessions(m_, a, b))
                continue;
            if ((ga >= 0 && ga == PlacedGroup(m_, b)) || (ta >= 0 && ta == PlacedTeacher(m_, b)))
                Unplace(Loser(ra, rb));
        }
    }
}

void Regeneration::RestoreFlexibleConnections()
{
    ShowProgress(m_, " 4/4");
    const int32_t last = LastNew(m_);
    Meter meter(m_, last + 1);
    for (int32_t k = 0; k <= last; ++k) {
        meter.At(k);
        Session& s = S(m_, k);
        if (s.NCONFLEX == kNone || s.cell < 0)
            continue;
        int32_t found = -1;
        for (int32_t o = 0; o <= old_.last && found < 0; ++o) {
            const Session& x = old_[o];
            if (x.NCONFLEX == s.NCONFLEX && x.connectionRow == s.connectionRow
                && x.connectionColumn == s.connectionColumn && x.subjectName == s.subjectName && x.group == s.group
                && x.teacher == s.teacher)
                found = o;
        }
        if (found < 0)
            continue;
        const int32_t next = s.next, assignment = s.assignment;
        s = old_[found];
        s.next = next;

        std::string subject, group, teacher;
        if (const SubjectName* sn = SubjectNameAt(m_, s.subjectName))
            subject = std::string(TextOf(sn->ABREV));
        if (const Resource* g = IsRealIndex(s.group) ? m_.Groups.At(s.group) : nullptr)
            group = std::string(TextOf(g->ABREV));
        if (s.teacher == kSeveral)
            teacher = "*";
        else if (const Resource* t = IsRealIndex(s.teacher) ? m_.Teachers.At(s.teacher) : nullptr)
            teacher = std::string(TextOf(t->ABREV));
        const int32_t line = FindSubjectAssignmentKeyed(m_, subject, group, teacher, s.NCON);
        if (const SubjectAssignment* a = line != kNone ? SubjectAssignmentAt(m_, line) : nullptr) {
            s.assignment = line;
            s.room = a->room;
        } else {
            // No line of the data has this session any more: it keeps the
            // line it was built from rather than becoming a filler.
            s.assignment = assignment;
        }
        if (s.cell < 0 || s.cell >= UsedCells(m_)) {
            s.cell = -1;
            continue;
        }
        const int length = CoveredLength(m_, s);
        const int frame = FrameLayer(s);
        const int32_t g = PlacedGroup(m_, s), t = PlacedTeacher(m_, s), r = PlacedRoom(m_, s);
        for (int h = 0; h < length; ++h) {
            const int q = s.cell + h;
            if (g >= 0)
                m_.Groups.Occ(static_cast<size_t>(g), frame, q) = k;
            if (t >= 0)
                m_.Teachers.Occ(static_cast<size_t>(t), frame, q) = k;
            if (r >= 0)
                m_.Rooms.Occ(static_cast<size_t>(r), 0, q) = k;
        }
    }
}

void Regeneration::SeparateRoomsInRings()
{
    const int32_t last = LastNew(m_);
    auto teacherOf = [&](const Session& s) -> int32_t {
        if (IsRealIndex(s.teacher) && m_.Teachers.At(s.teacher) && m_.Teachers[static_cast<size_t>(s.teacher)].id < kNone)
            return s.teacher;
        if (IsRealIndex(s.chosenTeacher) && m_.Teachers.At(s.chosenTeacher)
            && m_.Teachers[static_cast<size_t>(s.chosenTeacher)].id < kNone)
            return s.chosenTeacher;
        return -1;
    };
    for (int32_t k = 0; k <= last; ++k) {
        const Session& s = S(m_, k);
        const int32_t teacher = teacherOf(s);
        if (!IsRealMember(s) || s.cell < 0 || teacher < 0 || s.chosenRoom >= kSeveral)
            continue;
        bool clash = false;
        int32_t steps = 0;
        for (int32_t x = s.next; IsSessionIndex(m_, x) && x != k && !clash && steps++ <= last; x = S(m_, x).next) {
            const Session& o = S(m_, x);
            const int32_t other = teacherOf(o);
            if (other < 0)
                continue;
            clash = o.chosenRoom == s.chosenRoom && other != teacher && o.connectionColumn == s.connectionColumn;
        }
        if (!clash)
            continue;
        UnplaceRing(m_, k);
        WalkRing(m_, k, [&](int32_t x) {
            if (IsRealMember(S(m_, x)))
                S(m_, x).chosenRoom = kNone;
            return true;
        });
    }
}

int CountUnplacedReal(const Session* sessions, int32_t last)
{
    int count = 0;
    for (int32_t k = 0; k <= last; ++k)
        count += IsRealMember(sessions[k]) && sessions[k].cell < 0 ? 1 : 0;
    return count;
}

void RecountWildcardTeachers(Model& m)
{
    const int rows = std::min<int>(MaxSubjectTeacherRows, static_cast<int>(m.SubjectTeacherRows.size()));
    for (int r = 0; r < rows; ++r)
        std::fill(std::begin(m.SubjectTeacherRows[static_cast<size_t>(r)].given),
                  std::end(m.SubjectTeacherRows[static_cast<size_t>(r)].given), 0);
    FillEveryWildcardTeacher(m);
}

// Puts the old sessions back after a failed preparation: the timetable is
// as it was before the regeneration began.
void PutBack(Model& m, const OldSessionTable& old, int32_t lastSession, int32_t blockCounter)
{
    Session empty{};
    empty.cell = 0;
    empty.length = 0;
    empty.next = 0;
    const size_t n = std::min<size_t>(m.Sessions.size(), MaxSessions);
    std::fill_n(m.Sessions.begin(), n, empty);
    for (int32_t k = 0; k <= old.last && static_cast<size_t>(k) < n; ++k)
        m.Sessions[static_cast<size_t>(k)] = old[k];
    m.LastSession = lastSession;
    m.BlockCounter = blockCounter;
    const uint8_t modified = m.SolutionModified;
    if (RebuildOccupancy(m) == 0)
        m.SolutionModified = modified;   // nothing changed
    RecountWildcardTeachers(m);
}

} // namespace

// ---- Scores ------------------------------------------------------------------------

int MatchScore(const Session& n, const Session& o)
{
    if (o.matched)
        return 0;
    const bool realNew = IsRealMember(n), realOld = IsRealMember(o);
    if (!realNew && !realOld)
        return 15;
    if (realNew != realOld)
        return 0;
    if (n.NCON != o.NCON || n.NCONFLEX != o.NCONFLEX || n.piece != o.piece || n.length != o.length
        || n.timeFrame != o.timeFrame || n.cell >= 0)
        return 0;
    return IdentityScore(n, o);
}

int MatchScoreSplit(const Session& n, const Session& o)
{
    if (o.matched)
        return 0;
    const bool realNew = IsRealMember(n), realOld = IsRealMember(o);
    if (!realNew && !realOld)
        return 1;
    if (realNew != realOld)
        return 0;
    if (n.NCON != o.NCON || n.NCONFLEX != o.NCONFLEX || n.cell >= 0)
        return 0;
    return IdentityScore(n, o);
}

int MatchScoreLegacy(const Session& n, const Session& o)
{
    if (o.matched)
        return 0;
    const bool realNew = IsRealMember(n), realOld = IsRealMember(o);
    if (!realNew && !realOld)
        return 1;
    if (realNew != realOld)
        return 0;
    if (n.NCON != o.NCON || n.NCONFLEX != o.NCONFLEX || n.cell >= 0)
        return 0;
    if (static_cast<int>(n.pieces) * static_cast<int>(n.length) != static_cast<int>(o.length))
        return 0;
    return IdentityScore(n, o);
}

// ---- Ring matching ----------------------------------------------------------------

namespace {

int MatchRingSplit(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
                   LineRule rule);
int MatchRingLegacy(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
                    LineRule rule);

int MatchRing(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
              LineRule rule)
{
    if (!old.Holds(first))
        return 0;
    if (old[first].split)
        return MatchRingSplit(m, old, first, pairing, mode, size, rule);
    if (LegacyData(m))
        return MatchRingLegacy(m, old, first, pairing, mode, size, rule);
    pairing.Reset();
    const int32_t s = size;
    if (s < 1 || s > MaxRingPairing || !old.Holds(first + s - 1))
        return 0;
    const LineScore score{MatchScore, rule};
    int result = 0;
    ForEachCandidate(LastNew(m) + 1, m, old[first], rule, [&](int32_t j) {
        const Session& candidate = S(m, j);
        if (candidate.matched || !Accepts(mode, score(candidate, old[first])))
            return false;
        const std::vector<int32_t> members = NewRingMembers(m, j);
        if (static_cast<int32_t>(members.size()) != s)
            return false;
        int lowest = 0, lastScore = 0;
        const auto memberAt = [&](int32_t p) { return members[static_cast<size_t>(p)]; };
        if (!PairRingMembers(m, old, first, s, memberAt, score, mode, pairing, lowest, lastScore))
            return false;
        result = lowest;
        return true;
    });
    return result;
}

int MatchRingSplit(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
                   LineRule rule)
{
    pairing.Reset();
    const int32_t s = size;
    if (!old.Holds(first) || s < 1 || s > MaxRingPairing || !old.Holds(first + s - 1))
        return 0;
    const LineScore score{MatchScoreSplit, rule};
    int result = 0;
    ForEachCandidate(LastNew(m) - s + 2, m, old[first], rule, [&](int32_t j) {
        if (S(m, j).matched || !Accepts(mode, score(S(m, j), old[first])))
            return false;
        // The new members of a split ring stand next to each other.
        int lowest = 0, lastScore = 0;
        const auto memberAt = [j](int32_t p) { return j + p; };
        if (!PairRingMembers(m, old, first, s, memberAt, score, mode, pairing, lowest, lastScore))
            return false;
        result = lastScore;
        return true;
    });
    return result;
}

int MatchRingLegacy(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size,
                    LineRule rule)
{
    pairing.Reset();
    const int32_t s = size;
    if (!old.Holds(first) || s < 1 || s > MaxRingPairing || !old.Holds(first + s - 1))
        return 0;
    const int unit = m.Unit();
    const bool connected = old[first].NCON != kNone;
    std::vector<int32_t> oldReal;
    for (int32_t o = 0; o < s; ++o) {
        const Session& x = old[first + o];
        if (connected && x.length > unit)
            return 0;
        if (IsRealMember(x))
            oldReal.push_back(o);
    }
    const LineScore score{MatchScoreLegacy, rule};
    int result = 0;
    ForEachCandidate(LastNew(m) + 1, m, old[first], rule, [&](int32_t j) {
        if (S(m, j).matched || !Accepts(mode, score(S(m, j), old[first])))
            return false;
        const std::vector<int32_t> members = NewRingMembers(m, j);
        if (members.empty())
            return false;
        bool ok = true;
        std::vector<int32_t> positions(members.size(), -1);
        if (connected) {
            if (S(m, members.front()).cell >= 0)
                return false;
            size_t next = 0;
            for (size_t p = 0; p < members.size() && ok; ++p) {
                const Session& x = S(m, members[p]);
                if (!IsRealMember(x))
                    continue;
                if (next >= oldReal.size()) {
                    ok = false;
                    break;
                }
                const int32_t o = oldReal[next++];
                ok = !x.matched && Accepts(mode, score(x, old[first + o]));
                positions[p] = o;
            }
            ok = ok && next == oldReal.size();
        } else {
            // Each new piece takes the old whole session it belongs to.
            std::vector<uint8_t> used(static_cast<size_t>(s), 0);
            for (size_t p = 0; p < members.size() && ok; ++p) {
                const Session& x = S(m, members[p]);
                int32_t found = -1;
                for (int32_t o = 0; o < s && found < 0 && !x.matched; ++o) {
                    if (Accepts(mode, score(x, old[first + o])))
                        found = o;
                }
                ok = found >= 0;
                positions[p] = found;
                if (ok)
                    used[static_cast<size_t>(found)] = 1;
            }
            for (int32_t o : oldReal)
                ok = ok && used[static_cast<size_t>(o)];
        }
        if (!ok)
            return false;
        for (size_t p = 0; p < members.size(); ++p) {
            pairing.newIndex[p] = members[p];
            pairing.oldPosition[p] = positions[p];
        }
        size = static_cast<int32_t>(members.size());
        result = 1;
        return true;
    });
    return result;
}

} // namespace

int MatchOldSessions(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size)
{
    return MatchRing(m, old, first, pairing, mode, size, LineRule::PreferOwn);
}

int MatchOldSessionsSplit(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode,
                          int32_t& size)
{
    return MatchRingSplit(m, old, first, pairing, mode, size, LineRule::PreferOwn);
}

int MatchOldSessionsLegacy(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode,
                           int32_t& size)
{
    return MatchRingLegacy(m, old, first, pairing, mode, size, LineRule::PreferOwn);
}

int MatchConnectionBlock(Model& m, OldSessionTable& old, int32_t connection, RingPairing& pairing, int32_t& size)
{
    pairing.Reset();
    std::vector<int32_t> oldOf, newOf;
    for (int32_t o = 0; o <= old.last; ++o) {
        if (old[o].NCONFLEX == connection) {
            old[o].matched = 0;
            oldOf.push_back(o);
        }
    }
    const int32_t last = LastNew(m);
    for (int32_t n = 0; n <= last; ++n) {
        if (S(m, n).NCONFLEX == connection)
            newOf.push_back(n);
    }
    auto fail = [&]() {
        for (int32_t o : oldOf)
            old[o].matched = 0;
        return 0;
    };
    if (oldOf.empty() || newOf.empty() || static_cast<int>(newOf.size()) > MaxRingPairing)
        return fail();
    int32_t lowest = old.last + 1, highest = -1;
    for (int32_t n : newOf) {
        int32_t found = -1;
        for (int32_t o : oldOf) {
            if (!old[o].matched && (!IsRealMember(old[o]) || MatchScore(S(m, n), old[o]) == 15)) {
                found = o;
                break;
            }
        }
        if (found < 0)
            return fail();
        old[found].matched = 1;
        lowest = std::min(lowest, found);
        highest = std::max(highest, found);
    }
    if (highest - lowest != newOf.back() - newOf.front())
        return fail();
    for (int32_t o : oldOf) {
        if (!old[o].matched)
            return fail();
    }
    // The n-th new session of the connection takes the n-th old one.
    for (size_t k = 0; k < newOf.size(); ++k) {
        pairing.newIndex[k] = newOf[k];
        pairing.oldPosition[k] = oldOf[k] - oldOf.front();
    }
    size = highest - lowest + 1;
    return 1;
}

// ---- Occupancy ----------------------------------------------------------------------

int RebuildOccupancy(Model& m)
{
    ClearOccupancy(m);
    const int32_t last = LastNew(m);
    if (last < 0)
        return 0;
    const int unit = m.Unit();
    const int used = UsedCells(m);
    std::vector<uint8_t> seen(static_cast<size_t>(last + 1), 0);
    std::vector<int32_t> members;
    int dropped = 0;
    for (int32_t k = 0; k <= last; ++k) {
        if (S(m, k).cell < 0)
            S(m, k).cell = -1;
    }
    for (int32_t k = 0; k <= last; ++k) {
        if (seen[static_cast<size_t>(k)])
            continue;
        members.clear();
        WalkRing(m, k, [&](int32_t x) {
            if (seen[static_cast<size_t>(x)])
                return false;
            seen[static_cast<size_t>(x)] = 1;
            members.push_back(x);
            return true;
        });
        int placed = 0, unplaced = 0;
        int32_t ringCell = -1;
        bool ok = true;
        for (int32_t x : members) {
            const Session& s = S(m, x);
            if (!IsRealMember(s))
                continue;
            if (s.cell < 0) {
                ++unplaced;
                continue;
            }
            ++placed;
            const int32_t c = s.cell - (s.ringOffset + s.piece) * unit;
            if (ringCell < 0 && placed == 1)
                ringCell = c;
            ok = ok && c == ringCell && c >= 0 && s.cell < used && DayOf(m, c) == DayOf(m, s.cell);
        }
        if (placed == 0)
            continue;
        ok = ok && unplaced == 0;
        for (size_t i = 0; i < members.size() && ok; ++i) {
            Session& s = S(m, members[i]);
            if (IsRealMember(s) && !PlaceSession(m, s, members[i], ringCell, 1))
                ok = false;
        }
        if (!ok) {
            UnplaceRing(m, members.front());
            // A member the walk did not reach (a damaged link) keeps no cell
            // either.
            for (int32_t x : members) {
                if (IsRealMember(S(m, x)))
                    S(m, x).cell = -1;
            }
            ++dropped;
        }
    }
    return dropped;
}

// ---- Regenerate ----------------------------------------------------------------------

int Regenerate(Model& m, PreparationChecks& checks, AssignmentOrder& order, bool autoReorganize,
               std::vector<int32_t>* newOfOld)
{
    // Phase 1: the copy of the old sessions, then the new sessions.
    OldSessionTable old;
    const int32_t lastSession = m.LastSession;
    old.last = LastNew(m);
    try {
        old.sessions.reserve(static_cast<size_t>(std::max<int32_t>(old.last + 1, 0)) + 100);
        old.sessions.assign(m.Sessions.begin(), m.Sessions.begin() + std::max<int32_t>(old.last + 1, 0));
    } catch (const std::bad_alloc&) {
        m.host->ShowMessage(MessageText(*m.host, "SMemInsufRegen", "Memoria insuficiente para regenerar."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        return 0;
    }
    const int32_t blockCounter = m.BlockCounter;
    const int oldUnplaced = CountUnplacedReal(old.sessions.data(), old.last);

    // The sessions the user chose, which the reset forgets. The solution
    // view hears where its sessions went once the new ones stand, or
    // nothing when the old ones are put back.
    int32_t edited = m.EditedSession, stored = m.StoredSession;
    m.FullChecksPending = 0;
    EmptySessions(m, 0);
    if (!Numerar(m, checks, order) || !Apila(m, order)) {
        // The preparation told the user why; the timetable is put back.
        PutBack(m, old, lastSession, blockCounter);
        m.EditedSession = edited;
        m.StoredSession = stored;
        return 0;
    }
    m.FullChecksPending = 1;
    ShowProgress(m, " 1/4");
    const int32_t last = LastNew(m);
    for (int32_t k = 0; k <= last; ++k)
        S(m, k).matched = 0;
    for (Session& s : old.sessions)
        s.matched = 0;

    Regeneration r(m, old);
    // Phase 2: carrying the placements over, strictly and then loosely.
    r.CarryPlacements();
    r.PairUncarriedRings();
    // Phase 3: rings that no longer close become rings of their own.
    r.SplitBrokenRings();
    // Phases 4 to 6: clashes the changes caused.
    r.RemoveRingClashes();
    r.UnplaceUndeterminedTeachers();
    r.RemoveSessionClashes();
    // Phase 7: flexible connections keep their former sessions.
    r.RestoreFlexibleConnections();
    // Phase 8: two teachers of one ring never share a chosen room.
    r.SeparateRoomsInRings();

    // Phase 9: the grids hold exactly the placed sessions (the carrying
    // overwrote entries of rings that left afterwards).
    m.dataFile->SetMeter(0);
    RebuildOccupancy(m);
    for (int32_t k = 0; k <= last; ++k) {
        if (S(m, k).cell < 0)
            S(m, k).cell = -1;
    }
    RecountWildcardTeachers(m);
    m.solution->SessionsRenumbered(m, r.newOfOld);
    m.host->ShowStatus("");
    m.host->SetBusy(false);

    // Phase 10: the user hears of sessions the changes took out.
    if (old.last > 0 && last > 0 && CountUnplacedReal(m.Sessions.data(), last) > oldUnplaced) {
        std::string text = MessageText(*m.host, "SQuitadoSes",
                                       "Se han quitado algunas sesiones debido a los cambios efectuados en los datos.\\n\\n");
        if (autoReorganize)
            text += MessageText(*m.host, "STengaEnCuenta",
                                "Tenga en cuenta que está activada la reorganización automática.");
        m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
    }

    // Phase 11.
    m.SessionsUpToDate = 1;
    const char letter = FormatLetter(m);
    if (letter != '\0' && letter < 'K')
        m.FileHeader[8] = 'K';
    m.CurrentSession = -1;
    // The sessions the user chose are the same sessions under their new
    // indices (-1 when the changes took them away).
    auto renumber = [&](int32_t& i) {
        i = i >= 0 && static_cast<size_t>(i) < r.newOfOld.size() ? r.newOfOld[static_cast<size_t>(i)] : -1;
    };
    renumber(edited);
    renumber(stored);
    m.EditedSession = edited;
    m.StoredSession = stored;
    if (newOfOld)
        *newOfOld = std::move(r.newOfOld);
    return 1;
}

} // namespace zw
