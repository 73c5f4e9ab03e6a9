#include "FormWalk.h"

namespace zhost {

namespace zc = zcontrols;

bool ClickNode(zc::TreeView& tree, zc::Node& node) {
  node.EnsureVisible();
  const float y = tree.RowCentre(node);
  if (y < 0) return false;
  tree.ClickAt(1.0f, y);
  return true;
}

zc::Node* ChildNamed(zc::Node* node, std::u16string_view text) {
  if (node)
    for (zc::Node* child : node->ChildNodes())
      if (child->Text() == text) return child;
  return nullptr;
}

zc::Node* NodeAtPath(zc::TreeView& tree, const std::vector<std::u16string>& names,
                     const std::function<bool(zc::Node&)>& open, std::size_t* stoppedAt) {
  zc::Node* node = tree.Nodes().Find(u"Root");
  for (std::size_t i = 0; node && i < names.size(); ++i) {
    zc::Node* next = ChildNamed(node, names[i]);
    if (!next || (open && !open(*next))) {
      if (stoppedAt) *stoppedAt = i;
      return nullptr;
    }
    node = next;
  }
  if (!node && stoppedAt) *stoppedAt = 0;
  return node;
}

zc::ListItem* RowNamed(zc::ListView& list, std::u16string_view text) {
  return list.FindItemExact(std::u16string(text));
}

}  // namespace zhost
