// Gestures on the tree view that both drivers perform the same way: the scripted user's steps
// and a real window's mouse presses come here, so the events fire in the same order.
#pragma once
#include <cstdint>

#include "Controls/TreeView.h"

namespace zforms {

// A press at the node's row: MouseDown, then (left button) the node is selected and NodeClick
// raised, then Click. False when the node has no row (an ancestor is collapsed).
bool UserClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button = 1, std::int16_t shift = 0);
// A press on the tree's empty area below the last row (MouseDown, Click).
bool UserClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button = 1, std::int16_t shift = 0);

}  // namespace zforms
