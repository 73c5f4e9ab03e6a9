#include "Gestures.h"

namespace zforms {

bool UserClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button, std::int16_t shift) {
  float y = tree.RowCentre(node);
  if (y < 0) return false;
  zcontrols::GuardedCall([&] { tree.ClickAt(1.0f, y, button, shift); });
  return true;
}

bool UserClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button, std::int16_t shift) {
  auto below = static_cast<std::int64_t>(tree.RowCount()) - tree.TopRow();
  float y = static_cast<float>(below < 0 ? 0 : below) * tree.RowHeight() + tree.RowHeight() / 2;
  zcontrols::GuardedCall([&] { tree.ClickAt(1.0f, y, button, shift); });
  return true;
}

}  // namespace zforms
