#pragma once

// The edit commands of the data-entry frame: each exists as an item of the
// frame's pop-up menu, as an entry of the main window's edit menu (run
// through the main window's command of that name) and, for five of them, as
// a speed button of the main window; the three are always enabled and
// disabled together. Which commands a page offers follows the page and the
// grid's selection; `EditCommandSet` keeps what the rules want enabled, and
// a command is really enabled only while a handler does its work.

#include <array>
#include <functional>
#include <span>

#include "dataentry/data_pages.h"

namespace zw {

enum class EditCommand : int {
    Cut = 0,
    Copy,
    Paste,
    Delete,
    Insert,       // insert line
    Suppress,     // suppress line
    Recover,      // recover line
    Duplicate,    // duplicate line
    Replicate,    // replicate line (in every teacher, in every group)
    Filter,
    Search,
    SendToDepart, // send the selection to the departments
};
inline constexpr int kEditCommandCount = 12;

struct EditCommandInfo {
    EditCommand command;
    const char* frameItem;   // objectName of the pop-up menu item
    const char* caption;     // Spanish caption (UTF-8)
    const char* shortcut;    // "" none
    const char* mainCommand; // command of the main window's registry ("" none)
    const char* handler;     // the frame's operation
};

std::span<const EditCommandInfo> DataEditCommands();
const EditCommandInfo& CommandInfo(EditCommand c);

// The enabled state the rules want for every command.
class EditCommandSet {
public:
    bool Wanted(EditCommand c) const { return wanted_[Index(c)]; }
    void Set(EditCommand c, bool on) { wanted_[Index(c)] = on; }
    void Enable(std::initializer_list<EditCommand> cs)
    {
        for (EditCommand c : cs)
            Set(c, true);
    }
    void Disable(std::initializer_list<EditCommand> cs)
    {
        for (EditCommand c : cs)
            Set(c, false);
    }
    // Every command off (the frame's DisableEditCommands).
    void DisableAll() { wanted_.fill(false); }

    // The handler that does the command's work; a command without one stays
    // disabled whatever the rules want.
    void SetHandler(EditCommand c, std::function<void()> handler) { handlers_[Index(c)] = std::move(handler); }
    bool HasHandler(EditCommand c) const { return static_cast<bool>(handlers_[Index(c)]); }
    bool Enabled(EditCommand c) const { return Wanted(c) && HasHandler(c); }
    // Runs the command when it is enabled; false otherwise.
    bool Run(EditCommand c) const;

    bool operator==(const EditCommandSet& o) const { return wanted_ == o.wanted_; }

private:
    static size_t Index(EditCommand c) { return static_cast<size_t>(c); }
    std::array<bool, kEditCommandCount> wanted_{};
    std::array<std::function<void()>, kEditCommandCount> handlers_;
};

// The commands a page's show enables, after every command was disabled;
// `noNewRecords` is the option that forbids new subject names, teachers,
// groups and rooms. The pages of the teachers, groups, rooms, connections
// and departments enable theirs when their grid is entered.
void EnableForPage(EditCommandSet& set, DataPage page, bool noNewRecords);
void EnableForGridEntry(EditCommandSet& set, DataPage page);

// After a mouse press or key release in a grid: cut, copy, delete and send
// to departments follow the selection (none while the grid lists the lines
// of one teacher, group, room or connection).
void EnableForSelection(EditCommandSet& set, int selectedRows, bool entityLinesGrid);

} // namespace zw
