// Gestures that both drivers perform the same way: the scripted user's steps and a real window's
// mouse presses and keys come here, so the events fire in the same order.
#pragma once
#include <cstdint>

#include "Controls/Intrinsic.h"
#include "Controls/TreeView.h"

namespace zforms {

class Form;

// The form's default button (the first, in the order the form holds its controls, whose Default
// is True), or nullptr when it has none.
zcontrols::CommandButton* DefaultButton(Form& form);
// Enter in the form's window with the focus on no button and in no multi-line text box: a click
// of the default button. False when the form has none or it takes no input (disabled, hidden).
bool UserPressEnter(Form& form);

// A press at the node's row: MouseDown, then (left button) the node is selected and NodeClick
// raised, then Click. False when the node has no row (an ancestor is collapsed).
bool UserClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button = 1, std::int16_t shift = 0);
// A key that moves the tree's selection to the node: it is selected and NodeClick raised (no
// MouseDown, no Click). False when the node has no row (an ancestor is collapsed).
bool UserKeySelectNode(zcontrols::TreeView& tree, zcontrols::Node& node);
// A press on the tree's empty area below the last row (MouseDown, Click).
bool UserClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button = 1, std::int16_t shift = 0);

}  // namespace zforms
