/*
 * Stands between the two edit dialogs and MultiMoves. Both commands take the same path: the cell
 * is checked, the change table is reset, the dialog runs through a callback, and its answer goes
 * on with either the session and flat cell index or the converted request. An unusable cell, or a
 * permutation without a session, returns kMultiNothing before the dialog opens.
 */
#include "solution/permutation_dialogs.h"

#include "model/placement.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "solution/editing_helpers.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// Shorter text passes whole, and empty text stays empty, since position 0 is valid in an empty
// string.
std::string Cut10(const std::string& s) { return s.substr(0, 10); }

// The table pointer is tested first because the next test dereferences it. The day and half-slot
// bounds keep the flat cell index inside the week.
bool ValidCell(const Model& m, const GridCell& c)
{
    return c.table && ResourceInUse(*c.table, c.index) && c.day >= 0 && c.day < m.Days && c.halfSlot >= 0
           && c.halfSlot < m.HalfSlotsPerDay();
}

} // namespace

SwapDialogFields SwapDialogStart(const Model& m, const ResourceTable* table, int32_t index)
{
    SwapDialogFields f;
    f.maxDay = m.Days;
    f.maxHour = m.Periods;
    if (table && ResourceInUse(*table, index)) {
        const std::string name(TextOf((*table)[static_cast<size_t>(index)].ABREV));
        switch (table->Kind()) {
        case ResourceKind::Teacher: f.teacher = name; break;
        case ResourceKind::Group: f.group = name; break;
        case ResourceKind::Room: f.room = name; break;
        }
    }
    return f;
}

SwapRequest SwapRequestOf(const SwapDialogFields& f)
{
    SwapRequest r;
    // A typed 3 becomes index 2, and an untouched 0 becomes -1.
    r.day1 = f.day1 - 1;
    r.hour1 = f.hour1 - 1;
    r.day2 = f.day2 - 1;
    r.hour2 = f.hour2 - 1;
    r.teacherPattern = Cut10(f.teacher);
    r.groupPattern = Cut10(f.group);
    r.roomPattern = Cut10(f.room);
    r.subject1 = Cut10(f.subject1);
    r.group1 = Cut10(f.group1);
    r.teacher1 = Cut10(f.teacher1);
    r.subject2 = Cut10(f.subject2);
    r.group2 = Cut10(f.group2);
    r.teacher2 = Cut10(f.teacher2);
    return r;
}

int32_t PermutationSession(SolutionEditor& editor, const GridCell& cell)
{
    Model& m = editor.model();
    int32_t s = SessionOfGridCell(m, cell);
    const SessionNames& n = editor.CurrentSessionNames;
    // The names count only when the cell holds no session; with all four empty no search is made
    // and the result stays negative.
    if (s < 0 && (!n.subject.empty() || !n.group.empty() || !n.teacher.empty() || !n.room.empty())) {
        const int32_t found = editor.FindSessionByNames(0);
        if (found >= 0)
            s = found;
    }
    return s;
}

int RunPermutationCommand(MultiMoves& moves, SolutionEditor& editor, const GridCell& cell,
                          const std::function<int()>& dialog)
{
    Model& m = editor.model();
    if (!ValidCell(m, cell))
        return kMultiNothing;
    m.solution->ResetChangeTable(1);
    const int32_t s = PermutationSession(editor, cell);
    if (s < 0)
        return kMultiNothing;
    const int answer = dialog ? dialog() : kPermuteClose;
    // Days lie end to end in the cell index: with 12 half slots a day, day 2 and half slot 3 give
    // cell 27.
    return moves.PermutationCommand(answer, s, cell.day * m.HalfSlotsPerDay() + cell.halfSlot);
}

int RunSwapCommand(MultiMoves& moves, const GridCell& cell, const std::function<int(SwapDialogFields&)>& dialog)
{
    Model& m = moves.model();
    if (!ValidCell(m, cell))
        return kMultiNothing;
    m.solution->ResetChangeTable(1);
    SwapDialogFields fields = SwapDialogStart(m, cell.table, cell.index);
    // Without a callback the answer is 2, which is neither of the two swapping answers.
    const int answer = dialog ? dialog(fields) : 2;
    return moves.SwapCommand(answer, SwapRequestOf(fields));
}

} // namespace zw
