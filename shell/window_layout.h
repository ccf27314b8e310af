#pragma once

// The sizes the main window's layout buttons give the solution panel, and
// the main window's first size.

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

} // namespace zw
