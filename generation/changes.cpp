/*
 * Turns records of moves into what the changes window displays and turns its buttons into an
 * answer for the caller. Each move names one session, and most functions walk that session's ring
 * to reach the teachers, groups and rooms concerned. ShownResource decides which resource a member
 * appears under, so the resource lists, the cell lookup and the grid rows agree with one another.
 * The paging functions and CollectDisplacedSessions set the record number that ChangesResult later
 * returns.
 */
#include "generation/changes.h"

#include <algorithm>
#include <cstdio>

#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/text.h"

namespace zw {

namespace {

int32_t FirstReal(std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c))
            return c;
    }
    return kNone;
}

const ResourceTable& TableOf(const Model& m, ResourceKind kind)
{
    return kind == ResourceKind::Group ? m.Groups : kind == ResourceKind::Teacher ? m.Teachers : m.Rooms;
}

std::string_view Abrev(const ResourceTable& t, int32_t i)
{
    const Resource* r = IsRealIndex(i) ? t.At(i) : nullptr;
    return r ? TextOf(r->ABREV) : std::string_view();
}

std::string_view SubjectAbrev(const Model& m, int32_t subject)
{
    if (subject < 0 || subject >= static_cast<int32_t>(m.SubjectNames.size()))
        return {};
    return TextOf(m.SubjectNames[static_cast<size_t>(subject)].ABREV);
}

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Visits the moves of a record that name a session: an entry to pass over is
// skipped, the first -1 ends the list.
template <typename Visit>
void ForEachMove(const Model& m, const CombinationRecord& record, Visit&& visit)
{
    const int count = std::clamp(record.moveCount, 0, MaxCombinationMoves);
    // The loop covers the whole array, and moveCount only decides what -1 means: inside the count
    // it is passed over, beyond it the list ends. With a count of 2 and sessions -1, 7, -1, the
    // first is skipped, 7 is visited and the third stops the walk.
    for (int i = 0; i < MaxCombinationMoves; ++i) {
        const CombinationMove& move = record.moves[static_cast<size_t>(i)];
        if (move.session == -1 && i >= count)
            return;
        if (move.session < 0 || move.session == kSkippedMove || !IsSessionIndex(m, move.session))
            continue;
        visit(move);
    }
}

} // namespace

int32_t ShownResource(const Session& s, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Group:
        return FirstReal({s.reassignedGroup, s.group});
    case ResourceKind::Teacher:
        return FirstReal({s.reassignedTeacher, s.teacher, s.chosenTeacher});
    case ResourceKind::Room:
        return FirstReal({s.reassignedRoom, s.room, s.chosenRoom});
    }
    return kNone;
}

void ChangeMessages::Add(std::string_view text)
{
    if (lines_.size() >= static_cast<size_t>(kChangeListCapacity))
        return;
    std::string line(text.substr(0, kChangeMessageWidth));
    lines_.push_back(std::move(line));
}

// A negative count is refused as well as a full record, so the index below stays inside the array.
bool AppendMove(CombinationRecord& record, int32_t session, int32_t newCell, int32_t formerCell)
{
    if (record.moveCount < 0 || record.moveCount >= MaxCombinationMoves)
        return false;
    record.moves[static_cast<size_t>(record.moveCount)] = {session, newCell, formerCell};
    ++record.moveCount;
    return true;
}

const std::vector<int32_t>& TouchedResources::Of(ResourceKind kind) const
{
    return lists[static_cast<size_t>(kind)];
}

TouchedResources CollectTouchedResources(const Model& m, const CombinationRecord& record)
{
    // One flag per table slot removes duplicates when several moves touch the same resource, and
    // reading the flags back in order yields sorted lists.
    std::array<std::vector<uint8_t>, 3> marked;
    for (ResourceKind kind : {ResourceKind::Group, ResourceKind::Teacher, ResourceKind::Room})
        marked[static_cast<size_t>(kind)].assign(static_cast<size_t>(TableOf(m, kind).Limit()), 0);
    ForEachMove(m, record, [&](const CombinationMove& move) {
        WalkRing(m, move.session, [&](int32_t k) {
            const Session& s = m.Sessions[static_cast<size_t>(k)];
            for (ResourceKind kind : {ResourceKind::Group, ResourceKind::Teacher, ResourceKind::Room}) {
                const int32_t r = ShownResource(s, kind);
                auto& flags = marked[static_cast<size_t>(kind)];
                if (r >= 0 && r < static_cast<int32_t>(flags.size()))
                    flags[static_cast<size_t>(r)] = 1;
            }
            return true;
        });
    });
    TouchedResources out;
    for (size_t kind = 0; kind < 3; ++kind) {
        for (size_t r = 0; r < marked[kind].size(); ++r) {
            if (!marked[kind][r])
                continue;
            // Entries past the capacity are counted, not stored: 130 marked teachers give a list
            // of 100 and add 30 to dropped.
            if (out.lists[kind].size() < static_cast<size_t>(kChangeListCapacity))
                out.lists[kind].push_back(static_cast<int32_t>(r));
            else
                ++out.dropped;
        }
    }
    return out;
}

int32_t SubjectShownFor(const Model& m, int32_t session, ResourceKind kind, int32_t index)
{
    if (!IsSessionIndex(m, session))
        return kNone;
    // The given session is the fallback when no member matches. Returning false from the visitor
    // ends the walk at the first match.
    int32_t shown = session;
    WalkRing(m, session, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s) && ShownResource(s, kind) == index) {
            shown = k;
            return false;
        }
        return true;
    });
    return m.Sessions[static_cast<size_t>(shown)].subjectName;
}

MoveAtCell FindMoveAtCell(const Model& m, const CombinationRecord& record, ResourceKind kind, int32_t index,
                          int cell)
{
    MoveAtCell at;
    const int unit = m.Unit();
    ForEachMove(m, record, [&](const CombinationMove& move) {
        WalkRing(m, move.session, [&](int32_t k) {
            const Session& s = m.Sessions[static_cast<size_t>(k)];
            // The member is in the timetable of the resource it is shown
            // under: a reassigned one, not its own.
            if (!IsRealMember(s) || ShownResource(s, kind) != index)
                return true;
            auto covers = [&](int32_t base) {
                // A negative base means the move has no position on that side, so it covers no
                // cell.
                return base >= 0 && base + s.ringOffset * unit <= cell && cell <= base + (s.ringOffset + s.piece) * unit;
            };
            if (covers(move.formerCell)) {
                at.left = true;
                // Leaving is noted only while nothing else is known, so it cannot replace an
                // arrival found earlier.
                if (at.session == -1)
                    at.session = -2;
            }
            if (covers(move.newCell)) {
                // The first arrival wins and also replaces a -2. If one move leaves the cell and a
                // later move of session 12 reaches it, the result is session 12 with both flags
                // set.
                if (!at.reached)
                    at.session = move.session;
                at.reached = true;
            }
            return true;
        });
    });
    return at;
}

int32_t MoveCellColour(const MoveAtCell& at)
{
    // The combined case must be tested first, since either single test would also accept it.
    if (at.left && at.reached)
        return kColourLeftAndReached;
    if (at.left)
        return kColourLeft;
    if (at.reached)
        return kColourReached;
    return -1;
}

std::string CellPositionText(const Model& m, int32_t cell)
{
    const int perDay = m.HalfSlotsPerDay();
    if (cell < 0 || perDay <= 0)
        return {};
    const int32_t day = cell / perDay;
    if (day >= MaxDays)
        return {};
    // With 24 half-slots a day, cell 29 is day 1 with remainder 5, and (5 + 2) * 0.5 prints as 3.5
    // after that day's name.
    return std::string(TextOf(m.DayNames[day])) + "(" + Format("%1.1f", (cell % perDay + 2) * 0.5) + ")";
}

// The order of the titles must match the columns row[0] to row[9] filled in CombinationRows.
ChangeGridRow CombinationTitleRow(Host& host)
{
    return {host.Translate("SNum", "Nº"),   host.Translate("SAsig", "Asig"),     host.Translate("SGrup", "Grup"),
            host.Translate("SProf", "Prof"), host.Translate("SAula", "Aula"),     host.Translate("SSes", "Ses"),
            host.Translate("STip", "Tip"),   host.Translate("SConex", "Conex"),   host.Translate("SOrigen", "Origen"),
            host.Translate("SDestino", "Destino")};
}

std::vector<ChangeGridRow> CombinationRows(const Model& m, const CombinationRecord& record)
{
    std::vector<ChangeGridRow> rows;
    const int count = std::clamp(record.moveCount, 0, MaxCombinationMoves);
    // Unlike ForEachMove, this loop never reads beyond moveCount.
    for (int i = 0; i < count && rows.size() < static_cast<size_t>(kChangeGridRows); ++i) {
        const CombinationMove& move = record.moves[static_cast<size_t>(i)];
        if (move.session < 0 || move.session == kSkippedMove || !IsSessionIndex(m, move.session))
            continue;
        WalkRing(m, move.session, [&](int32_t k) {
            const Session& s = m.Sessions[static_cast<size_t>(k)];
            // Only the first piece of a session makes a row, so a session split into several
            // pieces is listed once.
            if (!IsRealMember(s) || s.piece >= 1)
                return true;
            // The limit is tested again here because a single ring can add several rows.
            if (rows.size() >= static_cast<size_t>(kChangeGridRows))
                return false;
            ChangeGridRow row;
            char number[16];
            std::snprintf(number, sizeof number, "%3d", static_cast<int>(rows.size()) + 1);
            row[0] = number;
            row[1] = SubjectAbrev(m, s.subjectName);
            row[2] = Abrev(m.Groups, ShownResource(s, ResourceKind::Group));
            row[3] = Abrev(m.Teachers, ShownResource(s, ResourceKind::Teacher));
            row[4] = Abrev(m.Rooms, ShownResource(s, ResourceKind::Room));
            // A length above one unit is used as it is; otherwise the pieces from this one onward
            // are counted. With a unit of 2, length 4 shows 2.0, while length 2 with 3 pieces
            // gives 3 * 2 = 6 and shows 3.0.
            const int n = s.length > m.Unit() ? s.length : (s.pieces - s.piece) * m.Unit();
            if (n != 0)
                row[5] = Format("%1.1f", 0.5 * n);
            if (s.TIPO != 0)
                row[6] = std::string(1, static_cast<char>(s.TIPO));
            if (s.assignment >= 0 && s.assignment < static_cast<int32_t>(m.SubjectAssignments.size())) {
                const int32_t ncon = m.SubjectAssignments[static_cast<size_t>(s.assignment)].NCON;
                if (ncon != kNone)
                    row[7] = std::to_string(ncon);
            }
            // Both positions belong to the move, so all rows of one ring show the same origin and
            // destination.
            row[8] = CellPositionText(m, move.formerCell);
            row[9] = CellPositionText(m, move.newCell);
            rows.push_back(std::move(row));
            return true;
        });
    }
    return rows;
}

std::array<std::string, 7> ValuationTexts(const Model& m, const CombinationRecord& record)
{
    const double teachers = m.Teachers.Count;
    // The test avoids a division by zero; 45 gaps over 10 teachers show as 4.50.
    const double media = teachers > 0 ? record.gaps / teachers : 0.0;
    return {Format("%.1f", record.gaps),          Format("%.2f", media),
            Format("%.1f", record.prohibited),    Format("%.1f", record.unwanted),
            Format("%.1f", record.alternationDeficit), Format("%.1f", record.weightingFailures),
            Format("%.1f", record.score)};
}

void ShowFirstCombination(ChangesState& s) { s.shownCombination = 0; }

void ShowPriorCombination(ChangesState& s)
{
    if (s.shownCombination > 0)
        --s.shownCombination;
}

void ShowNextCombination(ChangesState& s, int combinationCount)
{
    // With no combinations the bound is -1, so the number stays where it is.
    if (s.shownCombination < combinationCount - 1)
        ++s.shownCombination;
}

void ShowLastCombination(ChangesState& s, int combinationCount)
{
    s.shownCombination = std::max(combinationCount - 1, 0);
}

void CollectDisplacedSessions(ChangesState& s, const CombinationRecord& moveLog, std::span<int32_t> out)
{
    // Filling first puts the end mark after the last session. When the sessions use up the whole
    // span, no -1 follows them.
    std::fill(out.begin(), out.end(), -1);
    const int count = std::clamp(moveLog.moveCount, 0, MaxCombinationMoves);
    size_t used = 0;
    for (int i = 0; i < count && used < out.size(); ++i) {
        const CombinationMove& move = moveLog.moves[static_cast<size_t>(i)];
        if (move.session < 0 || move.session == kSkippedMove || move.newCell != -1)
            continue;
        bool movedLater = false;
        // Any later move of the same session cancels this entry, so only its last move counts. A
        // session taken out at move 1 and put at cell 30 by move 4 is not listed; one taken out at
        // both is listed once, at move 4.
        for (int j = i + 1; j < count && !movedLater; ++j)
            movedLater = moveLog.moves[static_cast<size_t>(j)].session == move.session;
        if (!movedLater)
            out[used++] = move.session;
    }
    s.shownCombination = kMoveLogRecord;
}

int ChangesResult(const ChangesState& s, int modalResult)
{
    // The minus sign keeps combination numbers apart from the positive button results: record 3
    // gives -3, while 3 itself means halt. Record 0 gives 0, which PlaceRingAdvanced takes as the
    // first combination.
    if (modalResult == kChangesPut)
        return s.mode == kChangesModeCombinations ? -s.shownCombination : s.shownCombination;
    if (modalResult == kChangesHalt || modalResult == kChangesPutDisplaced)
        return modalResult;
    return kChangesDontPut;
}

ChangesButtons ChangesButtonsFor(const ChangesState& s, const CombinationRecord& moveLog)
{
    if (s.mode == kChangesModeCombinations)
        return {true, false, true, true, true, true};
    // A blocked move can be neither made nor made with its displaced
    // sessions placed again.
    const bool blocked = s.MoveBlocked != 0;
    // Placing the displaced sessions is offered only from three logged moves upward.
    return {!blocked, !blocked && moveLog.moveCount > 2, false, false, false, false};
}

} // namespace zw
