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
    int content = 0;   // what the panel shows needs; 0 or less: it shows nothing
    int workNeed = 0;  // what the work area needs: the data grid, the week
    int chosen = 0;    // the width the user last gave the panel; 0 or less: none
};

// The narrowest the work area is made to give room to what a side panel
// shows, and the width of a panel that shows nothing.
inline constexpr int kNarrowestWorkArea = 320;
inline constexpr int kClosedInfoPanelWidth = 5;

// The side panel's width: closed while it shows nothing; else the width its
// content needs, or the wider one the user chose where that leaves the work
// area what it needs. The content goes before the work area's need (the
// work area scrolls), but the work area keeps its narrowest.
inline int InfoPanelWidthFor(const InfoPanelRoom& room)
{
    const int shared = std::max(room.shared, 0);
    if (room.content <= 0)
        return std::min(kClosedInfoPanelWidth, shared);
    const int roomy = shared - std::max(room.workNeed, kNarrowestWorkArea);
    int width = room.content;
    if (room.chosen > width && room.chosen <= roomy)
        width = room.chosen;
    return std::clamp(width, 0, std::max(shared - kNarrowestWorkArea, 0));
}

} // namespace zw
