/*
 * Gives the ring of a session other teachers, groups or rooms than its own, and lists the rooms
 * free for it. Each text is resolved to a resource index, ring members already using that resource
 * raise a yes/no question, and the index is then written to the members that share the change.
 * Teacher, group and room run in that order; a No ends the chain but keeps the kinds already
 * written. A placed ring must first be taken out, which PlaceWithPendingReassignment does under a
 * snapshot before placing it again. The free-room list is worked out in memory and then written as
 * table rows.
 */
#include "solution/reassignment.h"

#include <algorithm>

#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/snapshot.h"
#include "model/text.h"
#include "solution/cell_check.h"
#include "solution/editing_helpers.h"
#include "solution/session_flags.h"
#include "tables/data_module.h"

namespace zw {

namespace {

std::string AbbreviationOr(const ResourceTable& table, int32_t i, const char* none)
{
    return ResourceInUse(table, i) ? std::string(TextOf(table[static_cast<size_t>(i)].ABREV)) : std::string(none);
}

// The index is checked before the array is touched, since the field can hold a marker instead of a
// real subject; the text is then empty.
std::string SubjectText(const Model& m, const Session& s)
{
    if (!IsRealIndex(s.subjectName) || static_cast<size_t>(s.subjectName) >= m.SubjectNames.size())
        return {};
    return std::string(TextOf(m.SubjectNames[static_cast<size_t>(s.subjectName)].ABREV));
}

std::string GroupText(const Model& m, const Session& s)
{
    return ResourceInUse(m.Groups, s.reassignedGroup) ? AbbreviationOr(m.Groups, s.reassignedGroup, "----")
                                              : AbbreviationOr(m.Groups, s.group, "----");
}

// The reassigned teacher wins. The chosen one counts only when the session's own field is
// kSeveral, and "----" stands for no usable teacher.
std::string TeacherText(const Model& m, const Session& s)
{
    if (ResourceInUse(m.Teachers, s.reassignedTeacher))
        return AbbreviationOr(m.Teachers, s.reassignedTeacher, "----");
    if (s.teacher == kSeveral && ResourceInUse(m.Teachers, s.chosenTeacher))
        return AbbreviationOr(m.Teachers, s.chosenTeacher, "----");
    return AbbreviationOr(m.Teachers, s.teacher, "----");
}

// The teacher a member is taught by for the room rule: its reassigned one,
// else its own, else its chosen one; kNone when none.
int32_t TeacherKey(const Model& m, const Session& s)
{
    for (int32_t t : {s.reassignedTeacher, s.teacher, s.chosenTeacher}) {
        if (ResourceInUse(m.Teachers, t))
            return t;
    }
    return kNone;
}

enum class Kind { Teacher, Group, Room };

// Returns a reference so that Run can read, clear and write the field of any kind with the same
// code. Room leaves the switch and takes the final return.
int32_t& Reassigned(Session& s, Kind k)
{
    switch (k) {
    case Kind::Teacher: return s.reassignedTeacher;
    case Kind::Group: return s.reassignedGroup;
    case Kind::Room: break;
    }
    return s.reassignedRoom;
}

// The state of one reassignment started from s0. The ring must be filled before Run is called;
// panel changes the room rules in Clash and Run.
struct Reassigner {
    Model& m;
    int32_t s0;
    bool panel;
    std::vector<int32_t> ring;   // from s0

    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

    // Any answer other than Yes counts as No.
    bool Ask(const std::string& text)
    {
        return m.host->ShowMessage(text, CaptionAdvertencia(*m.host), MessageButtons::YesNo, MessageIcon::Question)
               == IDYES;
    }

    // The question about member x that already uses `r`, or empty when x
    // does not clash.
    std::string Clash(Kind k, Session& x, int32_t r)
    {
        Session& s = S(s0);
        Host& h = *m.host;
        switch (k) {
        case Kind::Teacher:
            // A member already reassigned to r raises no question; otherwise its own or chosen
            // teacher must be r. With r = 5, a member whose teacher is 5 and whose reassigned
            // teacher is another asks, while one reassigned to 5 does not.
            if (x.reassignedTeacher == r || (x.teacher != r && x.chosenTeacher != r))
                return {};
            return FormattedMessage(h, "SProfReasig",
                                    "El profesor reasignado tiene %s del grupo %s en esa misma sesión.\\n "
                                    "¿Efectuar el cambio?.",
                                    SubjectText(m, x), GroupText(m, x));
        case Kind::Group:
            if (x.reassignedGroup == r || x.group != r)
                return {};
            return FormattedMessage(h, "SGrupReasig",
                                    "El grupo reasignado tiene %s del profesor %s en esa misma sesión.\\n "
                                    "¿Efectuar el cambio?.",
                                    SubjectText(m, x), TeacherText(m, x));
        case Kind::Room:
            if (x.reassignedRoom == r || (x.room != r && x.chosenRoom != r))
                return {};
            // In the panel, sharing the room matters only within the connection column of s0.
            if (panel && x.connectionColumn != s.connectionColumn)
                return {};
            return FormattedMessage(h, "SAulaReasig",
                                    "El aula reasignada tiene %s del profesor %s grupo %s en esa misma sesión.\\n "
                                    "¿Efectuar el cambio?.",
                                    SubjectText(m, x), TeacherText(m, x), GroupText(m, x));
        }
        return {};
    }

    // Whether member x receives the new value of kind k.
    bool Receives(Kind k, Session& x, int32_t i)
    {
        Session& s = S(s0);
        if (!IsRealMember(x))
            return false;
        // Without a block s0 stands alone, so that sessions which merely lack a block are not
        // taken for one.
        const bool sameBlock = s.block != kNone ? x.block == s.block : i == s0;
        if (k != Kind::Room)
            return sameBlock;
        // A member with NCONFLEX set takes the room only in the connection column of s0, even when
        // block or teacher would match.
        if (x.NCONFLEX != kNone && x.connectionColumn != s.connectionColumn)
            return false;
        const int32_t t0 = TeacherKey(m, s);
        // The room also follows the teacher across blocks. As the teacher kind ran earlier,
        // TeacherKey already sees the new teacher here. Testing kNone keeps members without a
        // teacher from matching each other.
        return (t0 != kNone && TeacherKey(m, x) == t0) || sameBlock || i == s0;
    }

    // One kind: false when the user answered No (the rest is abandoned).
    bool Run(Kind k, const ResourceTable& table, const std::string& text, const std::string& label)
    {
        Session& s = S(s0);
        // The old value is kept so that a No can put it back; until then s0 counts as not
        // reassigned.
        const int32_t kept = Reassigned(s, k);
        Reassigned(s, k) = kNone;
        // Text equal to the label means no reassignment: the field of s0 stays cleared, the rest
        // of the ring keeps its values, and the solution counts as modified only if there was
        // something to clear.
        if (text == label || (panel && k == Kind::Room && text.empty())) {
            if (kept != kNone)
                m.SolutionModified = 1;
            return true;
        }
        const int32_t r = FindResourceByName(m, table, text, -1);
        // All questions come before the first write, so a No at the third member leaves the ring
        // as it was for this kind.
        for (int32_t i : ring) {
            Session& x = S(i);
            if (i == s0 || !IsRealMember(x))
                continue;
            const std::string question = Clash(k, x, r);
            if (!question.empty() && !Ask(question)) {
                Reassigned(s, k) = kept;
                return false;
            }
        }
        for (int32_t i : ring) {
            Session& x = S(i);
            if (Receives(k, x, i))
                Reassigned(x, k) = r;
        }
        m.SolutionModified = 1;
        return true;
    }
};

void Reassign(Model& m, SessionNames& names, int32_t s0, const ReassignmentFields& f, bool panel)
{
    // A session that still has a cell is left alone, so callers must unplace its ring first.
    if (IsSessionIndex(m, s0) && IsRealMember(m.Sessions[static_cast<size_t>(s0)])
        && m.Sessions[static_cast<size_t>(s0)].cell < 0) {
        Reassigner r{m, s0, panel, {}};
        WalkRing(m, s0, [&](int32_t k) {
            r.ring.push_back(k);
            return true;
        });
        (void)(r.Run(Kind::Teacher, m.Teachers, f.teacher, f.teacherLabel)
               && r.Run(Kind::Group, m.Groups, f.group, f.groupLabel)
               && r.Run(Kind::Room, m.Rooms, f.room, f.roomLabel));
    }
    // Runs even when the reassignment was skipped or declined.
    if (!names.duration.empty() && names.duration[0] == '.')
        names.duration.clear();
}

} // namespace

void ApplyReassignment(Model& m, SessionNames& names, int32_t s, const ReassignmentFields& fields)
{
    Reassign(m, names, s, fields, false);
    // Cut first, trimmed after, so a leading blank uses up one of the four characters: " AB C"
    // becomes " AB " and then "AB".
    std::string type = fields.typeLabel.substr(0, 4);
    names.type = TrimRight(TrimLeft(type));
}

void ApplyPanelReassignment(Model& m, SessionNames& names, int32_t s, const ReassignmentFields& fields)
{
    Reassign(m, names, s, fields, true);
}

// Compares the typed resources with those stored in s alone, not in the rest of its ring; one
// difference is enough.
bool ReassignmentPending(Model& m, int32_t s, const ReassignmentFields& f)
{
    if (!IsSessionIndex(m, s))
        return false;
    const Session& x = m.Sessions[static_cast<size_t>(s)];
    return x.reassignedTeacher != FindResourceByName(m, m.Teachers, f.teacher, -1)
           || x.reassignedGroup != FindResourceByName(m, m.Groups, f.group, -1)
           || x.reassignedRoom != FindResourceByName(m, m.Rooms, f.room, -1);
}

int PlaceWithPendingReassignment(SolutionEditor& editor, int32_t s, const ReassignmentFields& fields,
                                 int fallbackCell)
{
    Model& m = editor.model();
    if (!IsSessionIndex(m, s) || !IsRealMember(m.Sessions[static_cast<size_t>(s)]))
        return kMoveNothingHeld;
    // Read before the ring is taken out, so that a placed ring returns to its own cell. The
    // fallback serves only a ring without one.
    int32_t cell = RingCellOf(m, s);
    if (cell < 0)
        cell = fallbackCell;
    if (cell < 0 || cell >= UsedCells(m))
        return kMoveRefused;

    // Taken before the first change, so that a refused placement can undo the release, the
    // unplacing and the reassignment together.
    const SolutionSnapshot before(m);
    std::vector<std::pair<int32_t, uint8_t>> flags;
    WalkRing(m, s, [&](int32_t k) {
        flags.emplace_back(k, m.Sessions[static_cast<size_t>(k)].flags);
        return true;
    });
    // The ring leaves with the teachers it was counted for; the placement
    // counts it again with its new resources.
    ReleaseWildcardTeachersOfRing(m, s);
    UnplaceRing(m, s);
    // Works only now that the ring has no cell. A No to one of its questions does not stop the
    // placement, which goes on with the kinds accepted so far.
    ApplyPanelReassignment(m, editor.CurrentSessionNames, s, fields);
    m.CurrentSession = s;
    const int answer = editor.PlaceCurrentSession(DayOf(m, cell), HalfSlotOf(m, cell));
    // Both answers restore the snapshot and reach the caller as kMoveRefused.
    if (answer == kMoveRefused || answer == kMoveNothingHeld) {
        before.Restore(m);
        return kMoveRefused;
    }
    // Only the fixed and marked bits are added back; the other flags stay as the placement left
    // them.
    for (const auto& [k, f] : flags)
        m.Sessions[static_cast<size_t>(k)].flags |= static_cast<uint8_t>(f & (kFixed | kMarked));
    return answer;
}

// Returns how many rooms are in use, not how many are free: an occupied one becomes -1 in its
// place. Rooms 0, 2 and 5 with 2 occupied give {0, -1, 5} and 3.
int FindFreeRooms(const Model& m, int32_t s, int cell, int span, std::vector<int32_t>& list)
{
    list.clear();
    const int32_t rooms = m.Rooms.Allocated() ? std::min<int32_t>(m.Rooms.Count, m.Rooms.Limit()) : 0;
    for (int32_t i = 0; i < rooms; ++i) {
        if (m.Rooms[static_cast<size_t>(i)].id != kNone)
            list.push_back(i);
    }
    const int n = static_cast<int>(list.size());
    // Without a cell there is no time to test, so every listed room stays.
    if (cell < 0)
        return n;
    const int length = IsSessionIndex(m, s) ? m.Sessions[static_cast<size_t>(s)].length : span;
    for (int32_t& e : list) {
        if (!RoomFreeOver(m, e, cell, span, length))
            e = -1;
    }
    return n;
}

bool FillFreeRoomTable(DataMod& dm, const Model& m, int32_t s, std::string* error)
{
    int cell = -1, span = 0;
    if (IsSessionIndex(m, s)) {
        const Session& x = m.Sessions[static_cast<size_t>(s)];
        cell = x.cell;
        // With 3 pieces, piece 1 and a unit of 2, the span is (3 - 1) * 2 = 4.
        span = (x.pieces - x.piece) * m.Unit();
    }
    std::vector<int32_t> list;
    FindFreeRooms(m, s, cell, span, list);
    // Indexed by room, so the row loop can look up each room without searching the list and its -1
    // entries.
    std::vector<uint8_t> free(static_cast<size_t>(m.Rooms.Limit()), 0);
    for (int32_t e : list) {
        if (e >= 0)
            free[static_cast<size_t>(e)] = 1;
    }

    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    dbf::Cursor& table = dm.TablaSTOcup;
    table.Close();
    if (dbf::Result r = dm.EmptyTable(table); !r)
        return fail(r.message());
    table.SetIndexName("OCUP");
    if (dbf::Result r = table.Open(); !r)
        return fail(r.message());
    table.DisableControls();
    // The earlier value is put back afterwards instead of 0, so a load already under way keeps its
    // mark.
    const int32_t loading = dm.LoadingTables;
    dm.LoadingTables = 1;
    bool ok = true;
    std::string why;
    int32_t n = 1;
    const int32_t rooms = m.Rooms.Allocated() ? std::min<int32_t>(m.Rooms.Count, m.Rooms.Limit()) : 0;
    for (int32_t i = 0; i < rooms && ok; ++i) {
        const Resource& room = m.Rooms[static_cast<size_t>(i)];
        // Skipped before n advances, so the N column has no gaps.
        if (room.id < 0 || room.id >= MaxRooms)
            continue;
        // The chain stops at the first step that fails; the unfinished row is then cancelled and
        // the loop ends.
        ok = table.Append() && table.FieldByName("N").SetAsInteger(n++)
             && table.FieldByName("ID").SetAsInteger(room.id)
             && table.FieldByName("OCUP").SetAsString(free[static_cast<size_t>(i)] ? "" : "X")
             && table.FieldByName("ABREV").SetAsString(TextOf(room.ABREV))
             && table.FieldByName("NOMBRE").SetAsString(TextOf(room.NOMBRE(), sizeof room.names)) && table.Post();
        if (!ok) {
            why = table.LastError();
            table.Cancel();
        }
    }
    // Reached after a failed row too, so the loading mark and the controls are restored before the
    // error is reported.
    dm.LoadingTables = loading;
    table.First();
    table.EnableControls();
    return ok ? true : fail(why.empty() ? "stocup.dbf: a row could not be written" : why);
}

} // namespace zw
