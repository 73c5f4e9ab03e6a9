/*
 * Turns user gestures into control calls that both drivers share: Enter becomes a click of the
 * form's default button, and tree presses become clicks at row coordinates worked out from the
 * tree's rows.
 */
#include "Gestures.h"

#include "Form.h"

namespace zforms {

namespace {
// Searches depth first in child order, so a default button nested inside an earlier frame wins
// over a later sibling's.
zcontrols::CommandButton* DefaultIn(const zcontrols::ControlContainer& box) {
  for (zcontrols::Control* c : box.Children()) {
    if (auto* b = dynamic_cast<zcontrols::CommandButton*>(c); b && b->Default()) return b;
    if (auto* inner = dynamic_cast<const zcontrols::ControlContainer*>(c))
      if (zcontrols::CommandButton* b = DefaultIn(*inner)) return b;
  }
  return nullptr;
}
}  // namespace

zcontrols::CommandButton* DefaultButton(Form& form) { return DefaultIn(form); }

bool UserPressEnter(Form& form) {
  zcontrols::CommandButton* b = DefaultButton(form);
  return b && b->UserClick();
}

bool UserClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button, std::int16_t shift) {
  float y = tree.RowCentre(node);
  // A negative centre means the node has no visible row, and then no event is raised.
  if (y < 0) return false;
  zcontrols::GuardedCall([&] { tree.ClickAt(1.0f, y, button, shift); });
  return true;
}

bool UserKeySelectNode(zcontrols::TreeView& tree, zcontrols::Node& node) {
  if (tree.RowOf(node) < 0) return false;
  zcontrols::GuardedCall([&] { tree.KeySelect(node); });
  return true;
}

bool UserClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button, std::int16_t shift) {
  // For example, 10 rows, top row 4 and row height 240 give below 6 and y 1560, the middle of the
  // first empty slot past the last row; a negative count clamps to 0.
  auto below = static_cast<std::int64_t>(tree.RowCount()) - tree.TopRow();
  float y = static_cast<float>(below < 0 ? 0 : below) * tree.RowHeight() + tree.RowHeight() / 2;
  zcontrols::GuardedCall([&] { tree.ClickAt(1.0f, y, button, shift); });
  return true;
}

}  // namespace zforms
