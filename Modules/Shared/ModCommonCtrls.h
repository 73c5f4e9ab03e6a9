// List-view and toolbar styling: hot-tracking rows, a bold column header, a flat toolbar.
// They keep no state; the header font handle lives in a variable of the calling form.
#pragma once
#include <cstdint>

#include "Controls/ListView.h"
#include "Controls/Toolbar.h"

namespace zelmar::shared {

// Extended list-view styles SetListViewExStyle accepts.
inline constexpr std::int32_t LVS_EX_GRIDLINES = 1;
inline constexpr std::int32_t LVS_EX_CHECKBOXES = 4;
inline constexpr std::int32_t LVS_EX_TRACKSELECT = 8;
inline constexpr std::int32_t LVS_EX_HEADERDRAGDROP = 16;
inline constexpr std::int32_t LVS_EX_FULLROWSELECT = 32;
inline constexpr std::int32_t LVS_EX_ONECLICKACTIVATE = 64;
inline constexpr std::int32_t LVS_EX_TWOCLICKACTIVATE = 128;

// Adds one of the seven single style bits above to the list's extended style; any other value
// leaves it as it was. No list (nullptr, a window handle of 0): nothing.
void SetListViewExStyle(zcontrols::ListView* list, std::int32_t style);
// Gives the list's header a copy of its current font with the weight (700 bold, 400 normal) and
// the three flags changed; the font that `fontHandle` held is deleted and the new one stored
// there. Nothing changes when the header's font cannot be read (or there is no list).
void SetListViewHeaderFont(zcontrols::ListView* list, std::int32_t& fontHandle, bool bold, std::uint8_t italic,
                           std::uint8_t underline, std::uint8_t strikeOut);
// Deletes the font when the handle is greater than 0; the variable keeps its value.
void DeleteFontHandle(std::int32_t& fontHandle);
// Switches the flat style, adds the transparent and no-divider styles, refreshes the toolbar.
void SetFlatToolbar(zcontrols::Toolbar& toolbar);

}  // namespace zelmar::shared
