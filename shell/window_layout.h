#pragma once

// The sizes the main window's layout buttons give the solution panel, the
// side panel's width beside the work area, and the main window's first size.

#include <algorithm>
#include <optional>
#include <string_view>

namespace zw {

// The solution panel's height for the layout button `name`: "SBLayout1"
// (data and solution) half of the window below the tool bar, truncated;
// "SBLayout2" (data only) 0; "SBLayout3" (solution only) the whole height
// the data and solution panels share (`sharedHeight`), so that the data
// panel closes, but nothing while data errors are shown. Nothing for
// another name.
inline std::optional<int> LayoutSolutionHeight(std::string_view name, int windowHeight, int toolBarHeight,
                                               int sharedHeight, bool dataErrors)
{
    if (name == "SBLayout1")
        return static_cast<int>((windowHeight - toolBarHeight) * 0.5);
    if (name == "SBLayout2")
        return 0;
    if (name == "SBLayout3" && !dataErrors)
        return std::max(sharedHeight, 0);
    return std::nullopt;
}

// The main window's first size on a screen whose free area is `available`
// (width or height): the whole of a small screen, nine tenths of a large
// one, so that the window is usable before (or without) a window manager
// maximising it.
inline int InitialMainWindowExtent(int available, int comfortable)
{
    if (available <= 0)
        return comfortable;
    return available <= comfortable ? available : std::max(comfortable, available * 9 / 10);
}
inline constexpr int kComfortableMainWidth = 1024;
inline constexpr int kComfortableMainHeight = 700;

// The side panel (PanelInfo) shares the main window's width with the work
// area (the data-entry frame over the solution frame).
struct InfoPanelRoom {
    int shared = 0;    // the width the two share, the splitter's handle left out
    int content = 0;   // the narrowest what the panel shows takes; 0 or less: it shows nothing
    int workNeed = 0;  // what the work area needs: the data grid, the week
    int chosen = 0;    // the width the user last gave the panel; 0 or less: none
    int whole = 0;     // the width that shows all of it unscrolled; below content: as content
};

// The narrowest the work area is made to give room to what a side panel
// shows, the width of a panel that shows nothing, and what the work area
// keeps of its need beside a panel that would take more.
inline constexpr int kNarrowestWorkArea = 320;
inline constexpr int kClosedInfoPanelWidth = 5;
inline constexpr int kKeptWorkArea = 700;

// The side panel's width: closed while it shows nothing; else as wide as
// what it shows where that leaves the work area its need, or at least
// kKeptWorkArea of it (all of a smaller need); or the wider width the user
// chose where that leaves the work area its need. Where the window is
// narrower the panel takes what the work area's need leaves it, and no less
// than its narrowest as long as the work area keeps what it keeps: past
// that the panel gives way and scrolls. The work area never goes below its
// narrowest.
inline int InfoPanelWidthFor(const InfoPanelRoom& room)
{
    const int shared = std::max(room.shared, 0);
    if (room.content <= 0)
        return std::min(kClosedInfoPanelWidth, shared);
    const int need = std::max(room.workNeed, kNarrowestWorkArea);
    const int kept = std::min(need, kKeptWorkArea);
    const int whole = std::max(room.content, room.whole);
    const int beside = shared - need;
    int width = whole;
    if (shared - whole < kept)
        width = std::max(beside, std::min(room.content, shared - kept));
    if (room.chosen > width && room.chosen <= beside)
        width = room.chosen;
    return std::clamp(width, 0, std::max(shared - kNarrowestWorkArea, 0));
}

} // namespace zw
