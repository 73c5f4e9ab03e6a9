/*
 * Builds the nodes of a word arrangement that a form passes to FormLayout::Arrange: each helper
 * returns one Arrangement of one kind, and container nodes nest their children in items.
 */
#include "Layout.h"

namespace zforms {

Arrangement Show(zcontrols::Control& control, int stretch) {
  Arrangement a;
  a.kind = Arrangement::Kind::Control;
  a.control = &control;
  a.stretch = stretch;
  return a;
}

Arrangement Show(zcontrols::TreeView& tree, int stretch, std::u16string name) {
  Arrangement a;
  a.name = std::move(name);
  a.kind = Arrangement::Kind::Tree;
  a.tree = &tree;
  a.stretch = stretch;
  return a;
}

namespace {
// Shared by TopToBottom and LeftToRight, which differ only in the kind they set.
Arrangement Box(Arrangement::Kind kind, std::vector<Arrangement> items, int stretch) {
  Arrangement a;
  a.kind = kind;
  a.items = std::move(items);
  a.stretch = stretch;
  return a;
}
}  // namespace

Arrangement TopToBottom(std::vector<Arrangement> items, int stretch) {
  return Box(Arrangement::Kind::TopToBottom, std::move(items), stretch);
}

Arrangement LeftToRight(std::vector<Arrangement> items, int stretch) {
  return Box(Arrangement::Kind::LeftToRight, std::move(items), stretch);
}

Arrangement LabelledFields(std::vector<std::pair<zcontrols::Control*, zcontrols::Control*>> rows, int stretch) {
  Arrangement a;
  a.kind = Arrangement::Kind::LabelledFields;
  // Flattens the pairs into alternating items, so two rows give label1, field1, label2, field2;
  // both pointers of each pair are dereferenced, so neither may be null.
  for (auto& [label, field] : rows) {
    a.items.push_back(Show(*label));
    a.items.push_back(Show(*field));
  }
  a.stretch = stretch;
  return a;
}

Arrangement On(zcontrols::Control& container, Arrangement body, int stretch) {
  Arrangement a;
  a.kind = Arrangement::Kind::On;
  a.control = &container;
  // On always holds exactly one item, its body.
  a.items.push_back(std::move(body));
  a.stretch = stretch;
  return a;
}

Arrangement Space() {
  Arrangement a;
  a.kind = Arrangement::Kind::Space;
  // Stretch 1 with no parameter to change it, so it takes the leftover room and pushes the items
  // after it to the far end.
  a.stretch = 1;
  return a;
}

}  // namespace zforms
