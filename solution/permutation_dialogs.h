#pragma once

// What the permutation and swap dialogs start with and give back, and the
// two commands around them: the selected cell's session is marked,
// unmarked or permuted after the permutation dialog's answer; the swap
// dialog's days, hours and patterns, or its two subject lines, are swapped.

#include <cstdint>
#include <functional>
#include <string>

#include "model/model.h"
#include "solution/edit_commands.h"
#include "solution/permutation.h"

namespace zw {

class SolutionEditor;

// The swap dialog's controls: days and hours as typed (0 = the whole band),
// the resource patterns of the first page and the subject lines of the
// second.
struct SwapDialogFields {
    int day1 = 0, hour1 = 0, day2 = 0, hour2 = 0;
    int maxDay = 0, maxHour = 0;
    std::string teacher = "*", group = "*", room = "*";
    std::string subject1, group1, teacher1, subject2, group2, teacher2;
};

// The fields a swap dialog opens with: every pattern "*" but the one of the
// calling timetable's kind, which names its resource.
SwapDialogFields SwapDialogStart(const Model& m, const ResourceTable* table, int32_t index);
// The request the fields make: days and hours less one, texts cut to 10
// characters.
SwapRequest SwapRequestOf(const SwapDialogFields& fields);

// The session the permutation command acts on: the cell's, else, with a
// name typed in the search criteria, the session those names find. -1 none.
int32_t PermutationSession(SolutionEditor& editor, const GridCell& cell);

// The permutation command on the selected cell: nothing without a session;
// else `dialog` answers (PermutationAnswer) and the list follows. Returns
// the MultiMoveResult.
int RunPermutationCommand(MultiMoves& moves, SolutionEditor& editor, const GridCell& cell,
                          const std::function<int()>& dialog);
// The swap command: `dialog` edits the fields and answers 1 (cells or
// bands), 6 (teachers of two lines) or anything else (nothing).
int RunSwapCommand(MultiMoves& moves, const GridCell& cell, const std::function<int(SwapDialogFields&)>& dialog);

} // namespace zw
