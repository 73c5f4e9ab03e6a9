// The tree view: a collection of nodes shown as an outline, each node with a text, optional key,
// images from the tree's image list and a tag.
//
//   auto tree = zcontrols::TreeView::Create();
//   tree->SetImageList(images.Get());
//   auto& nodes = tree->Nodes();
//   zcontrols::Node& root = nodes.Add(zcom::Variant::Missing(), zcom::Variant::Missing(), u"Root", u"C:\\", u"MyComp");
//   zcontrols::Node& child = nodes.Add(u"Root", zcontrols::tvwChild, u"C:\\SiteDir", u"Site", u"Closed", 2);
//   child.SetTag(u"144");
//   root.SetExpanded(true);
//
// Model
// - `Nodes()` holds every node in order of addition: `Item(i)` counts from 1 in that order, and a
//   node's `Index()` is its place there (removing nodes renumbers the later ones).
// - Each node has a parent (none at the top level) and children in sibling order, the order the
//   Add relationships gave them. `Sorted` on a node (or on the tree, for the top level) changes only
//   the displayed order of its children (alphabetical by text, case ignored): `Child()`, `Next()`,
//   `Previous()`, `FirstSibling()`, `LastSibling()` and the displayed rows follow it; the collection
//   and the indexes do not.
// - Keys are unique in the tree and compare without regard to case; "" (or a missing argument)
//   means no key.
// - Images (Image, SelectedImage, ExpandedImage) are an image-list key (text) or a 1-based index
//   (number). They are checked against the tree's image list when set: a key or index the list
//   does not hold is refused, and without an image list every image is refused.
// - Rows: the displayed nodes (those whose ancestors are all expanded) in display order, top to
//   bottom, each RowHeight() high, starting at y = 0 for row TopRow(). HitTest(x, y) gives the node
//   of the row under a point.
// - Cost: each level keeps its displayed order and the row count of each child's subtree until one
//   of its children is added, removed or renamed (a sorted level then folds each text once and
//   sorts again), so a click, a key, a hit test or a row look-up costs O(depth x log siblings) however
//   many nodes the tree holds; expanding or collapsing a node costs the same. Rows() and
//   DisplayedChildren() build lists and cost their length.
// - Failures raise zcom::ComError with a ControlErrors number (ImageList.h); a refused Add adds
//   nothing and changes nothing.
//
// Node references stay valid until the node is removed (Remove, or Clear, or removal of an
// ancestor) or the tree is destroyed. Everything runs on the thread that owns the tree.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Com/Unknown.h"
#include "Com/Variant.h"
#include "Controls/Control.h"
#include "Controls/ImageList.h"

namespace zcontrols {

inline constexpr zcom::IID IID_TreeView = zcom::Guid::Parse("{7A1C2E40-3B5D-4F60-8A71-9C2D3E4F5A11}");

// Where Nodes().Add puts the new node relative to the node named by `Relative`.
enum TreeRelationship : std::int32_t {
  tvwFirst = 0,     // first among the relative's siblings (top level: first top-level node)
  tvwLast = 1,      // last among the relative's siblings (top level: last top-level node)
  tvwNext = 2,      // right after the relative (the default when a relative is given)
  tvwPrevious = 3,  // right before the relative
  tvwChild = 4,     // last child of the relative
};

class TreeView;
class Node;

// The children of one node, or the tree's top level: in sibling order, and, worked out when first
// needed and kept until a child is added, removed or renamed or Sorted changes, in displayed order
// with the rows of each child's subtree summed in a Fenwick tree.
class NodeLevel {
 public:
  const std::vector<Node*>& Nodes() const { return nodes_; }

 private:
  friend class Node;
  friend class NodeCollection;
  friend class TreeView;
  // The children in displayed order, each knowing its place in it.
  const std::vector<Node*>& Shown() const;
  // The rows of the subtrees of the first `place` shown children (the level fresh: Shown() first).
  std::int32_t RowsBefore(std::size_t place) const;
  // The shown child whose subtree holds `row` (0 <= row < rows_), and the rows before it.
  std::size_t PlaceOfRow(std::int32_t row, std::int32_t* before) const;
  // The subtree of the shown child at `place` grew by `delta` rows.
  void AddRows(std::size_t place, std::int32_t delta);
  void Changed() { stale_ = true; }

  std::vector<Node*> nodes_;
  bool sorted_ = false;
  std::int32_t rows_ = 0;  // the rows of every child's subtree, as if this level were open
  mutable bool stale_ = true;
  mutable std::vector<Node*> shown_;
  mutable std::vector<std::int32_t> sums_;  // Fenwick tree over the rows of shown_, 1-based
};

class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  TreeView& Tree() const { return *tree_; }

  const std::u16string& Key() const { return key_; }
  // Changes the key ("" removes it); kKeyNotUnique when another node has it.
  void SetKey(std::u16string_view key);
  const std::u16string& Text() const { return text_; }
  // A new text moves the node in a sorted level (reported as a change of the parent's order).
  void SetText(std::u16string_view text);

  // Images: Missing/Empty reads as "no image". Setters refuse (kImageNotFound) what the image list
  // does not hold; Missing or Empty clears.
  const zcom::Variant& Image() const { return image_; }
  void SetImage(const zcom::Variant& image);
  const zcom::Variant& SelectedImage() const { return selectedImage_; }
  void SetSelectedImage(const zcom::Variant& image);
  // The image shown while the node is expanded (normally an index into the image list).
  const zcom::Variant& ExpandedImage() const { return expandedImage_; }
  void SetExpandedImage(const zcom::Variant& image);

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);

  // Any value, kept as given: the text "144" stays a text.
  const zcom::Variant& Tag() const { return tag_; }
  void SetTag(zcom::Variant tag) { tag_ = std::move(tag); }

  // Displayed order of this node's children: alphabetical while True.
  bool Sorted() const { return kids_.sorted_; }
  void SetSorted(bool sorted) {
    kids_.sorted_ = sorted;
    kids_.Changed();
    NotifyChanged(*tree_, this, TreeChange::kOrder);
  }

  // True when this node is the tree's SelectedItem; setting True selects it, False unselects it.
  bool Selected() const;
  void SetSelected(bool selected);

  // True when every ancestor is expanded (the node has a row).
  bool Visible() const;
  // Expands every ancestor and scrolls so that the node's row is in view.
  void EnsureVisible();

  // 1-based place in the collection (order of addition).
  std::int32_t Index() const { return index_; }
  // Texts from the top-level ancestor down to this node, joined by the tree's PathSeparator.
  std::u16string FullPath() const;
  // 0 for a top-level node.
  std::int32_t Depth() const;

  Node* Parent() const { return parent_; }
  std::int32_t Children() const { return static_cast<std::int32_t>(kids_.nodes_.size()); }
  // Children in sibling order (the order of the Add relationships), not the displayed order.
  const std::vector<Node*>& ChildNodes() const { return kids_.nodes_; }
  // Children in displayed order (sorted when Sorted).
  std::vector<Node*> DisplayedChildren() const;
  Node* Child() const;  // first displayed child, nullptr when none
  Node* Next() const;   // next displayed sibling
  Node* Previous() const;
  Node* FirstSibling() const;
  Node* LastSibling() const;
  Node* Root() const;  // the top-level ancestor (itself at the top level)

 private:
  friend class TreeView;
  friend class NodeCollection;
  friend class NodeLevel;
  explicit Node(TreeView* tree) : tree_(tree) {}
  NodeLevel& Siblings() const;
  // Opens or closes the node, keeping the row counts; no report.
  void Open(bool expanded);

  TreeView* tree_;
  Node* parent_ = nullptr;
  NodeLevel kids_;
  std::int32_t index_ = 0;
  std::int32_t rows_ = 1;          // this node's row and, while expanded, those of its children's subtrees
  mutable std::size_t place_ = 0;  // place among the displayed siblings (while their level is fresh)
  std::u16string key_;
  std::u16string text_;
  zcom::Variant image_, selectedImage_, expandedImage_, tag_;
  bool expanded_ = false;
  bool removing_ = false;
};

// The tree's node collection.
class NodeCollection {
 public:
  NodeCollection(const NodeCollection&) = delete;
  NodeCollection& operator=(const NodeCollection&) = delete;

  // Adds a node; every argument is optional (zcom::Variant::Missing(), or Empty).
  //  relative: key (text) or 1-based index (number) of an existing node; none = top level.
  //  relationship: a TreeRelationship; default tvwNext with a relative, else tvwLast.
  //  key: text, unique in the tree (case ignored); none or "" = no key.
  //  text: the label (numbers are written as text).
  //  image, selectedImage: image-list key or index.
  // Refusals (nothing is added): kElementNotFound (relative key not in the tree),
  // kIndexOutOfBounds (relative index outside 1..Count), kInvalidArgument (relationship not 0..4),
  // kInvalidKey (key not a text), kKeyNotUnique (key taken), kImageNotFound (image or selected
  // image not in the image list, or no image list).
  Node& Add(const zcom::Variant& relative = zcom::Variant::Missing(),
            const zcom::Variant& relationship = zcom::Variant::Missing(),
            const zcom::Variant& key = zcom::Variant::Missing(), const zcom::Variant& text = zcom::Variant::Missing(),
            const zcom::Variant& image = zcom::Variant::Missing(),
            const zcom::Variant& selectedImage = zcom::Variant::Missing());

  // Removes every node.
  void Clear();
  // Removes a node (by index or key, or the node itself) together with its whole subtree.
  void Remove(const zcom::Variant& indexOrKey);
  void Remove(Node& node);

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // kIndexOutOfBounds / kElementNotFound when absent.
  Node& Item(std::int32_t index);
  Node& Item(std::u16string_view key);
  Node& Item(const char16_t* key) { return Item(std::u16string_view(key)); }
  Node& Item(const zcom::Variant& indexOrKey);
  Node* Find(std::u16string_view key) const;  // nullptr when no node has the key

  // Every node in order of addition.
  std::vector<Node*> All() const;

 private:
  friend class TreeView;
  friend class Node;
  explicit NodeCollection(TreeView* tree) : tree_(tree) {}
  void Renumber(std::size_t from);

  TreeView* tree_;
  std::vector<std::unique_ptr<Node>> items_;
  std::unordered_map<std::u16string, Node*, KeyHash, KeyEqual> byKey_;
};

// A reference-counted object answering IID_TreeView (plus IUnknown): hosts pass it around as an
// IUnknown*, and code that receives one asks TreeView::From whether it is a tree view.
class TreeView : public zcom::Object<zcom::IUnknown> {
 public:
  static zcom::ComPtr<TreeView> Create();
  // The tree view behind an object reference; empty when the object is not one (or is null).
  static zcom::ComPtr<TreeView> From(zcom::IUnknown* object);

  NodeCollection& Nodes() { return nodes_; }
  const NodeCollection& Nodes() const { return nodes_; }

  // The image list the node images refer to (shared, reference-counted); nullptr = none.
  zcontrols::ImageList* GetImageList() const { return images_.Get(); }
  void SetImageList(zcontrols::ImageList* images) {
    images_ = zcom::ComPtr<zcontrols::ImageList>(images);
    NotifyChanged(*this, nullptr, TreeChange::kAll);
  }

  // Separator of Node::FullPath; "\" by default.
  const std::u16string& PathSeparator() const { return pathSeparator_; }
  void SetPathSeparator(std::u16string_view sep) { pathSeparator_ = std::u16string(sep); }

  // Displayed order of the top-level nodes: alphabetical while True.
  bool Sorted() const { return top_.sorted_; }
  void SetSorted(bool sorted) {
    top_.sorted_ = sorted;
    top_.Changed();
    NotifyChanged(*this, nullptr, TreeChange::kOrder);
  }

  // The selected node (nullptr = none). Setting a node of another tree raises kInvalidArgument.
  Node* SelectedItem() const { return selected_; }
  void SetSelectedItem(Node* node);
  // The node shown as a drop target (nullptr = none).
  Node* DropHighlight() const { return dropHighlight_; }
  void SetDropHighlight(Node* node);

  // Top-level nodes in sibling order, and in displayed order.
  const std::vector<Node*>& TopLevel() const { return top_.nodes_; }
  std::vector<Node*> DisplayedTopLevel() const;

  // Rows: displayed nodes top to bottom (all rows, scrolled-out ones included).
  std::vector<Node*> Rows() const;
  std::int32_t RowCount() const { return top_.rows_; }
  // The node of a 0-based row, nullptr outside 0..RowCount()-1.
  Node* NodeAtRow(std::int64_t row) const;
  // 0-based row of a node, -1 when it has none (an ancestor is collapsed).
  std::int32_t RowOf(const Node& node) const;
  // Row geometry, in the units of the mouse coordinates (twips by default: 240 = 16 pixels).
  float RowHeight() const { return rowHeight_; }
  void SetRowHeight(float h) { rowHeight_ = h > 0 ? h : rowHeight_; }
  // Client area size; 0 = unbounded (every row is in view, any x >= 0 hits).
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetSize(float width, float height) {
    width_ = width;
    height_ = height;
  }
  // First row in view (scroll position).
  std::int32_t TopRow() const { return topRow_; }
  void SetTopRow(std::int32_t row) {
    topRow_ = row < 0 ? 0 : row;
    NotifyChanged(*this);
  }
  // The y of the middle of a node's row relative to the control, -1 when the node has no row.
  float RowCentre(const Node& node) const;
  // The node whose row is under (x, y), nullptr over no node.
  Node* HitTest(float x, float y) const;

  // Events. Handlers may change the tree (even clear it).
  void OnNodeClick(std::function<void(Node&)> handler) { onNodeClick_ = std::move(handler); }
  // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt.
  void OnMouseDown(std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> handler) {
    onMouseDown_ = std::move(handler);
  }
  void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  // Each handler runs guarded: an error escaping it is reported and the next event still runs.
  void RaiseNodeClick(Node& node) {
    if (auto h = onNodeClick_) GuardedCall([&] { h(node); });
  }
  void RaiseMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
    if (auto h = onMouseDown_) GuardedCall([&] { h(button, shift, x, y); });
  }
  void RaiseClick() {
    if (auto h = onClick_) GuardedCall([&] { h(); });
  }
  // What a user's click at (x, y) does: MouseDown; then, for the left button, when a node is
  // under the point, it becomes the SelectedItem and NodeClick is raised for it; then Click.
  void ClickAt(float x, float y, std::int16_t button = 1, std::int16_t shift = 0);
  // What a key that moves the selection to `node` does (arrows, paging, Home, End, type-ahead):
  // the node becomes the SelectedItem and NodeClick is raised for it. No MouseDown and no Click:
  // no button was pressed, and what a form does on a press (a menu opened at the pointer, a
  // second listing of the folder) is not a key's.
  void KeySelect(Node& node);

 protected:
  bool Supports(const zcom::IID& iid) const override { return iid == IID_TreeView; }

 private:
  friend class Node;
  friend class NodeCollection;
  TreeView() : nodes_(this) {}
  ~TreeView() override;
  void CheckImage(const zcom::Variant& image) const;
  std::int32_t VisibleRowCount() const;
  // The rows of `node`'s subtree changed by `delta`: its level and the open levels above count again.
  void Spread(Node* node, std::int32_t delta);

  NodeCollection nodes_;
  NodeLevel top_;
  zcom::ComPtr<zcontrols::ImageList> images_;
  std::u16string pathSeparator_ = u"\\";
  Node* selected_ = nullptr;
  Node* dropHighlight_ = nullptr;
  float rowHeight_ = 240.0f;
  float width_ = 0, height_ = 0;
  std::int32_t topRow_ = 0;
  std::function<void(Node&)> onNodeClick_;
  std::function<void(std::int16_t, std::int16_t, float, float)> onMouseDown_;
  std::function<void()> onClick_;
};

// A tree view placed on a form: the control part (name, container, Enabled, Visible) around the
// tree object, so that the form's code and a host's built-in user find it by name like any other
// control. The tree lives as long as the control, or longer while someone holds a reference.
class TreeViewControl : public Control {
 public:
  explicit TreeViewControl(std::u16string name = u"") : Control(std::move(name)), tree_(TreeView::Create()) {}
  TreeView& Tree() const { return *tree_; }

 private:
  zcom::ComPtr<TreeView> tree_;
};

}  // namespace zcontrols
