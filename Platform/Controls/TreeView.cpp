/*
 * Implements the tree view's node model. NodeCollection owns every node in order of addition and
 * indexes their keys. Each NodeLevel links one parent's children and caches their displayed order,
 * with a Fenwick tree of subtree row counts. Adds, removals, expands and collapses pass their row
 * change through TreeView::Spread, which updates each enclosing level up to the first collapsed
 * ancestor. A rename or Sorted change only marks a level stale, and Shown() rebuilds it on next
 * use. NodeAtRow, RowOf and HitTest descend or climb these levels, and ClickAt and KeySelect turn
 * input into selection and guarded events.
 */
#include "Controls/TreeView.h"

#include <algorithm>

#include "Text/TextCompare.h"

namespace zcontrols {

namespace {

using zcom::ComError;
using zcom::Variant;
using zcom::VarType;

// Missing and Empty, also behind a reference, both read as an argument not given.
bool Absent(const Variant& v) {
  const Variant& d = v.Deref();
  return d.Type() == VarType::Missing || d.Type() == VarType::Empty;
}

// Maps a ControlErrors number to its message; any other number gets the generic message.
[[noreturn]] void Raise(std::int32_t number) {
  switch (number) {
    case ControlErrors::kIndexOutOfBounds: throw ComError(number, "Index out of bounds");
    case ControlErrors::kElementNotFound: throw ComError(number, "Element not found");
    case ControlErrors::kKeyNotUnique: throw ComError(number, "Key is not unique in collection");
    case ControlErrors::kInvalidKey: throw ComError(number, "Invalid key");
    case ControlErrors::kImageNotFound: throw ComError(number, "Image not found in the image list");
    case ControlErrors::kTypeMismatch: throw ComError(number, "Type mismatch");
    default: throw ComError(number, "Invalid procedure call or argument");
  }
}

// A node's key from an Add or SetKey argument; "" = none.
std::u16string KeyText(const Variant& key) {
  // An absent key is no key, and any non-text key, a number included, is kInvalidKey.
  if (Absent(key)) return {};
  const Variant& d = key.Deref();
  if (d.Type() != VarType::Str) Raise(ControlErrors::kInvalidKey);
  return std::u16string(zcom::BstrView(d.StrVal()));
}

}  // namespace

// ---------------------------------------------------------------- NodeLevel

const std::vector<Node*>& NodeLevel::Shown() const {
  // The cached order and sums stay valid until Changed() marks the level stale.
  if (!stale_) return shown_;
  if (sorted_) {
    // Each text folded once for the sort; equal ones keep their sibling order.
    std::vector<std::pair<std::u16string, Node*>> keyed;
    keyed.reserve(nodes_.size());
    for (Node* n : nodes_) keyed.emplace_back(ztext::FoldCase(n->text_), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    shown_.clear();
    for (const auto& k : keyed) shown_.push_back(k.second);
  } else {
    shown_ = nodes_;
  }
  const std::size_t n = shown_.size();
  // Builds the Fenwick tree in one pass: each slot adds its total into the next slot that covers
  // it. i & (~i + 1) is i's lowest set bit, so for i = 6 it is 2 and slot 8 receives slot 6's sum.
  // With child rows [1, 3, 1], sums_ ends as [0, 1, 4, 1].
  sums_.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    // Places are refreshed only here, so place_ is meaningful only while the level is fresh.
    shown_[i - 1]->place_ = i - 1;
    sums_[i] += shown_[i - 1]->rows_;
    const std::size_t up = i + (i & (~i + 1));
    if (up <= n) sums_[up] += sums_[i];
  }
  stale_ = false;
  return shown_;
}

std::int32_t NodeLevel::RowsBefore(std::size_t place) const {
  std::int32_t sum = 0;
  // Adds slot sums while stripping the lowest set bit. With sums_ [0, 1, 4, 1], place 3 takes
  // slots 3 and 2, giving 1 + 4 = 5 rows.
  for (std::size_t i = place; i > 0; i -= i & (~i + 1)) sum += sums_[i];
  return sum;
}

std::size_t NodeLevel::PlaceOfRow(std::int32_t row, std::int32_t* before) const {
  // Called for its effect: rebuilds shown_ and sums_ if the level is stale.
  Shown();
  const std::size_t n = shown_.size();
  std::size_t step = 1;
  while (step * 2 <= n) step *= 2;
  // The most children whose rows all lie before `row`: the child after them holds it.
  std::size_t place = 0;
  std::int32_t rest = row;
  for (; step > 0; step /= 2) {
    // Descends the Fenwick tree by halving steps, taking a block whenever its whole sum fits in
    // what is left of the row. With sums_ [0, 1, 4, 1] and row 2, step 2 fails (4 > 2) and step 1
    // takes slot 1. That gives place 1 with before = 1, so the second child's subtree holds the
    // row.
    if (place + step <= n && sums_[place + step] <= rest) {
      place += step;
      rest -= sums_[place];
    }
  }
  *before = row - rest;
  return place;
}

void NodeLevel::AddRows(std::size_t place, std::int32_t delta) {
  // place is 0-based and Fenwick slots are 1-based, so the walk starts at place + 1 and climbs by
  // lowest set bit.
  for (std::size_t i = place + 1; i < sums_.size(); i += i & (~i + 1)) sums_[i] += delta;
}

// ---------------------------------------------------------------- Node

void Node::SetText(std::u16string_view text) {
  text_ = std::u16string(text);
  // Always reported as a change of the node. Only in a sorted level does the text also move the
  // node, which stales the level and is reported as an order change of the parent.
  NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
  NodeLevel& level = Siblings();
  if (level.sorted_) {
    level.Changed();
    NotifyChanged(*tree_, parent_, TreeChange::kOrder);
  }
}

void Node::Open(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  // A closed node is one row. An open node adds its children's subtrees, whose count kids_.rows_
  // keeps current even while the node is closed.
  const std::int32_t rows = 1 + (expanded ? kids_.rows_ : 0);
  const std::int32_t delta = rows - rows_;
  rows_ = rows;
  // Spread carries the delta to each enclosing level that is still open; Open itself reports
  // nothing.
  tree_->Spread(this, delta);
}

void Node::SetExpanded(bool expanded) {
  Open(expanded);
  NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
}

void Node::SetKey(std::u16string_view key) {
  // A key differing from the current one only in case (equal under KeysEqual, same length) does
  // not conflict with itself.
  if (KeysEqual(key, key_) && key.size() == key_.size()) {
    if (!key_.empty()) {
      // Same key up to case: keep the index entry, take the new spelling.
      tree_->nodes_.byKey_.erase(key_);
      key_ = std::u16string(key);
      tree_->nodes_.byKey_.emplace(key_, this);
    }
    return;
  }
  // Find gives nullptr for an empty key, so clearing the key never raises.
  if (!key.empty() && tree_->nodes_.Find(key)) Raise(ControlErrors::kKeyNotUnique);
  // The uniqueness check runs before the old entry is erased, so a refusal leaves both key and map
  // unchanged.
  if (!key_.empty()) tree_->nodes_.byKey_.erase(key_);
  key_ = std::u16string(key);
  if (!key_.empty()) tree_->nodes_.byKey_.emplace(key_, this);
}

void Node::SetImage(const Variant& image) {
  // Clearing skips the image-list check, so it works without an image list.
  if (Absent(image)) {
    image_ = Variant();
    NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
    return;
  }
  tree_->CheckImage(image);
  // Stores the value behind any reference in the argument.
  image_ = image.Deref();
  NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
}

void Node::SetSelectedImage(const Variant& image) {
  if (Absent(image)) {
    selectedImage_ = Variant();
    NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
    return;
  }
  tree_->CheckImage(image);
  selectedImage_ = image.Deref();
  NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
}

void Node::SetExpandedImage(const Variant& image) {
  if (Absent(image)) {
    expandedImage_ = Variant();
    NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
    return;
  }
  tree_->CheckImage(image);
  expandedImage_ = image.Deref();
  NotifyChanged(*tree_, this, TreeChange::kNodeChanged);
}

bool Node::Selected() const { return tree_->selected_ == this; }

void Node::SetSelected(bool selected) {
  // Unselecting clears the tree's selection only when this node holds it, and a change is reported
  // either way.
  if (selected)
    tree_->selected_ = this;
  else if (tree_->selected_ == this)
    tree_->selected_ = nullptr;
  NotifyChanged(*tree_);
}

bool Node::Visible() const {
  // Only the ancestors count; the node's own Expanded state does not affect whether it has a row.
  for (Node* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

void Node::EnsureVisible() {
  // Opens each collapsed ancestor. Open spreads the new rows upward, so the counts are current by
  // the time RowOf runs.
  for (Node* p = parent_; p; p = p->parent_) {
    if (p->expanded_) continue;
    p->Open(true);
    NotifyChanged(*tree_, p, TreeChange::kNodeChanged);
  }
  std::int32_t row = tree_->RowOf(*this);
  if (row < 0) return;
  // Scrolls as little as needed: a row above the view becomes TopRow, and a row below it becomes
  // the last row in view. With 4 rows in view and TopRow 3, row 10 sets TopRow to 7.
  if (row < tree_->topRow_) tree_->topRow_ = row;
  std::int32_t n = tree_->VisibleRowCount();
  if (n > 0 && row >= tree_->topRow_ + n) tree_->topRow_ = row - n + 1;
  NotifyChanged(*tree_);
}

std::u16string Node::FullPath() const {
  std::vector<const Node*> chain;
  // Collects this node up to its top-level ancestor, then joins the texts top-down; a top-level
  // node gives its text alone.
  for (const Node* p = this; p; p = p->parent_) chain.push_back(p);
  std::u16string r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) r += tree_->pathSeparator_;
    r += (*it)->text_;
  }
  return r;
}

std::int32_t Node::Depth() const {
  std::int32_t d = 0;
  for (const Node* p = parent_; p; p = p->parent_) ++d;
  return d;
}

// Top-level nodes have no parent and share the tree's top_ level.
NodeLevel& Node::Siblings() const { return parent_ ? parent_->kids_ : tree_->top_; }

// Returns a copy of the displayed order, rebuilt first if stale.
std::vector<Node*> Node::DisplayedChildren() const { return kids_.Shown(); }

Node* Node::Child() const {
  const auto& shown = kids_.Shown();
  return shown.empty() ? nullptr : shown.front();
}

Node* Node::Next() const {
  const auto& shown = Siblings().Shown();
  // place_ is valid here because Shown() has just refreshed the level.
  return place_ + 1 < shown.size() ? shown[place_ + 1] : nullptr;
}

Node* Node::Previous() const {
  const auto& shown = Siblings().Shown();
  return place_ > 0 ? shown[place_ - 1] : nullptr;
}

// The level holds at least this node, so front() and back() always exist.
Node* Node::FirstSibling() const { return Siblings().Shown().front(); }

Node* Node::LastSibling() const { return Siblings().Shown().back(); }

Node* Node::Root() const {
  const Node* p = this;
  while (p->parent_) p = p->parent_;
  return const_cast<Node*>(p);
}

// ---------------------------------------------------------------- NodeCollection

Node& NodeCollection::Add(const Variant& relative, const Variant& relationship, const Variant& key, const Variant& text,
                          const Variant& image, const Variant& selectedImage) {
  // Relative node.
  Node* rel = nullptr;
  // A text relative is looked up by key; anything else must convert to a 1-based index.
  if (!Absent(relative)) {
    const Variant& r = relative.Deref();
    if (r.Type() == VarType::Str) {
      rel = Find(zcom::BstrView(r.StrVal()));
      if (!rel) Raise(ControlErrors::kElementNotFound);
    } else {
      std::int32_t i = 0;
      if (zcom::Failed(r.ToI4(&i))) Raise(ControlErrors::kTypeMismatch);
      if (i < 1 || i > Count()) Raise(ControlErrors::kIndexOutOfBounds);
      // The index counts in order of addition, not in displayed order.
      rel = items_[static_cast<std::size_t>(i - 1)].get();
    }
  }
  // Relationship.
  std::int32_t how = rel ? tvwNext : tvwLast;
  if (!Absent(relationship)) {
    if (zcom::Failed(relationship.ToI4(&how))) Raise(ControlErrors::kTypeMismatch);
    if (how < tvwFirst || how > tvwChild) Raise(ControlErrors::kInvalidArgument);
  }
  // Key.
  std::u16string k = KeyText(key);
  if (!k.empty() && byKey_.find(std::u16string_view(k)) != byKey_.end()) Raise(ControlErrors::kKeyNotUnique);
  // Images.
  if (!Absent(image)) tree_->CheckImage(image);
  if (!Absent(selectedImage)) tree_->CheckImage(selectedImage);

  // Everything checked: build and link the node (room first, growing geometrically, so that
  // nothing below can fail and 20,000 adds do not copy the collection 20,000 times).
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() * 2 + 16);
  auto owned = std::unique_ptr<Node>(new Node(tree_));
  Node* n = owned.get();
  n->key_ = std::move(k);
  if (!Absent(text)) {
    const Variant& t = text.Deref();
    // A non-text label is converted with ToText, so a number becomes its text.
    n->text_ = t.Type() == VarType::Str ? std::u16string(zcom::BstrView(t.StrVal())) : t.ToText();
  }
  if (!Absent(image)) n->image_ = image.Deref();
  if (!Absent(selectedImage)) n->selectedImage_ = selectedImage.Deref();

  NodeLevel* level = &tree_->top_;
  std::vector<Node*>* list = &level->nodes_;
  std::size_t at = list->size();
  if (rel) {
    if (how == tvwChild) {
      n->parent_ = rel;
      level = &rel->kids_;
      list = &level->nodes_;
      at = list->size();
    } else {
      n->parent_ = rel->parent_;
      level = &rel->Siblings();
      list = &level->nodes_;
      // The relative's position in sibling order, found by linear search.
      auto place = [&] { return static_cast<std::size_t>(std::find(list->begin(), list->end(), rel) - list->begin()); };
      switch (how) {
        case tvwFirst: at = 0; break;
        case tvwLast: at = list->size(); break;
        // With siblings [A, B, C] and B as the relative, tvwNext inserts at 2, giving [A, B, N,
        // C]; tvwPrevious inserts at 1, giving [A, N, B, C].
        case tvwNext: at = place() + 1; break;
        default: at = place(); break;  // tvwPrevious
      }
    }
  } else if (how == tvwFirst) {
    at = 0;
  }
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), n);
  // The level is marked stale before Spread, so Spread only adjusts rows_ here and Shown()
  // rebuilds the sums later.
  level->Changed();
  // A new node is one row; Spread adds it to its level and to each open ancestor.
  tree_->Spread(n, n->rows_);
  if (!n->key_.empty()) byKey_.emplace(n->key_, n);
  // The 1-based index is the node's place at the end of items_, taken before the push.
  n->index_ = static_cast<std::int32_t>(items_.size() + 1);
  items_.push_back(std::move(owned));
  NotifyChanged(*tree_, n, TreeChange::kAdded);
  return *n;
}

void NodeCollection::Clear() {
  // Pointers into the tree are reset before items_.clear() destroys the nodes they name.
  tree_->selected_ = nullptr;
  tree_->dropHighlight_ = nullptr;
  // Only the top level needs resetting; child levels live inside the nodes being destroyed.
  tree_->top_.nodes_.clear();
  tree_->top_.rows_ = 0;
  tree_->top_.Changed();
  tree_->topRow_ = 0;
  byKey_.clear();
  items_.clear();
  NotifyChanged(*tree_, nullptr, TreeChange::kCleared);
}

void NodeCollection::Remove(const Variant& indexOrKey) { Remove(Item(indexOrKey)); }

void NodeCollection::Remove(Node& node) {
  if (node.tree_ != tree_) Raise(ControlErrors::kInvalidArgument);
  // Reported before any unlinking, so listeners still see the node in place.
  NotifyChanged(*tree_, &node, TreeChange::kRemoving);
  // Unlink from the siblings (its rows leave the counts above), then mark the whole subtree.
  tree_->Spread(&node, -node.rows_);
  NodeLevel& level = node.Siblings();
  level.nodes_.erase(std::find(level.nodes_.begin(), level.nodes_.end(), &node));
  level.Changed();
  // Walks the subtree to drop each removed node's key, selection and drop highlight; the nodes
  // stay alive until items_ is erased below.
  std::vector<Node*> stack{&node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->removing_ = true;
    if (!n->key_.empty()) byKey_.erase(n->key_);
    if (tree_->selected_ == n) tree_->selected_ = nullptr;
    if (tree_->dropHighlight_ == n) tree_->dropHighlight_ = nullptr;
    for (Node* c : n->kids_.nodes_) stack.push_back(c);
  }
  // Add needs an existing parent, so descendants always come after their ancestor in items_. Every
  // removed node therefore lies at or after this index, and the erase can start there.
  std::size_t first = static_cast<std::size_t>(node.index_ - 1);
  items_.erase(std::remove_if(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
                              [](const std::unique_ptr<Node>& p) { return p->removing_; }),
               items_.end());
  // Nodes before first keep their indexes; later survivors shift down.
  Renumber(first);
  NotifyChanged(*tree_);
}

void NodeCollection::Renumber(std::size_t from) {
  for (std::size_t i = from; i < items_.size(); ++i) items_[i]->index_ = static_cast<std::int32_t>(i + 1);
}

Node& NodeCollection::Item(std::int32_t index) {
  if (index < 1 || index > Count()) Raise(ControlErrors::kIndexOutOfBounds);
  return *items_[static_cast<std::size_t>(index - 1)];
}

Node& NodeCollection::Item(std::u16string_view key) {
  if (Node* n = Find(key)) return *n;
  Raise(ControlErrors::kElementNotFound);
}

Node& NodeCollection::Item(const Variant& indexOrKey) {
  const Variant& v = indexOrKey.Deref();
  // A text argument is a key; anything else must convert to an index, else kTypeMismatch.
  if (v.Type() == VarType::Str) return Item(zcom::BstrView(v.StrVal()));
  std::int32_t i = 0;
  if (zcom::Failed(v.ToI4(&i))) Raise(ControlErrors::kTypeMismatch);
  return Item(i);
}

Node* NodeCollection::Find(std::u16string_view key) const {
  // An empty key never names a node.
  if (key.empty()) return nullptr;
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

std::vector<Node*> NodeCollection::All() const {
  std::vector<Node*> r;
  r.reserve(items_.size());
  for (const auto& p : items_) r.push_back(p.get());
  return r;
}

// ---------------------------------------------------------------- TreeView

zcom::ComPtr<TreeView> TreeView::Create() { return zcom::ComPtr<TreeView>::Attach(new TreeView()); }

zcom::ComPtr<TreeView> TreeView::From(zcom::IUnknown* object) {
  zcom::ComPtr<TreeView> r;
  if (!object) return r;
  zcom::IUnknown* p = nullptr;
  // QueryInterface hands back a counted reference, which Attach takes over without adding another.
  if (zcom::Succeeded(object->QueryInterface(IID_TreeView, reinterpret_cast<void**>(&p))) && p)
    r = zcom::ComPtr<TreeView>::Attach(static_cast<TreeView*>(p));
  return r;
}

TreeView::~TreeView() = default;

void TreeView::CheckImage(const Variant& image) const {
  // Without an image list, every image is refused.
  if (!images_ || !images_->Holds(image)) Raise(ControlErrors::kImageNotFound);
}

void TreeView::SetSelectedItem(Node* node) {
  // A node of another tree is refused, and nullptr clears the selection.
  if (node && node->tree_ != this) Raise(ControlErrors::kInvalidArgument);
  selected_ = node;
  NotifyChanged(*this);
}

void TreeView::SetDropHighlight(Node* node) {
  if (node && node->tree_ != this) Raise(ControlErrors::kInvalidArgument);
  dropHighlight_ = node;
  NotifyChanged(*this);
}

std::vector<Node*> TreeView::DisplayedTopLevel() const { return top_.Shown(); }

void TreeView::Spread(Node* node, std::int32_t delta) {
  // Climbs while there is a change. Each level's rows_ always counts, but a collapsed parent shows
  // a single row, so the climb stops there and the levels above are untouched.
  while (delta != 0) {
    NodeLevel& level = node->Siblings();
    level.rows_ += delta;
    // Shown() rebuilds a stale level's sums in full, so only a fresh level is patched.
    if (!level.stale_) level.AddRows(node->place_, delta);
    Node* parent = node->parent_;
    if (!parent || !parent->expanded_) return;
    parent->rows_ += delta;
    node = parent;
  }
}

std::vector<Node*> TreeView::Rows() const {
  std::vector<Node*> rows;
  rows.reserve(static_cast<std::size_t>(top_.rows_));
  std::vector<Node*> stack;
  auto push = [&stack](const NodeLevel& level) {
    const auto& shown = level.Shown();
    // Children are pushed in reverse so that the first displayed one is popped first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) stack.push_back(*it);
  };
  push(top_);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    rows.push_back(n);
    // A collapsed node keeps its children out of the rows.
    if (n->expanded_ && !n->kids_.nodes_.empty()) push(n->kids_);
  }
  return rows;
}

Node* TreeView::NodeAtRow(std::int64_t row) const {
  const NodeLevel* level = &top_;
  // Each pass finds the child whose subtree holds the row, then returns that child or drops into
  // its children. With child rows [1, 3, 1] and row 2, the second child is found with 1 row before
  // it. That leaves 1, which is below the child's own row, so row 0 of its children is sought
  // next.
  while (row >= 0 && row < level->rows_) {
    std::int32_t before = 0;
    const std::size_t place = level->PlaceOfRow(static_cast<std::int32_t>(row), &before);
    Node* n = level->shown_[place];
    row -= before;
    if (row == 0) return n;
    row -= 1;  // below the node's own row: among its (open) children
    level = &n->kids_;
  }
  return nullptr;
}

std::int32_t TreeView::RowOf(const Node& node) const {
  // A node of another tree, or one under a collapsed ancestor, has no row.
  if (node.tree_ != this || !node.Visible()) return -1;
  std::int32_t row = 0;
  for (const Node* n = &node; n; n = n->parent_) {
    const NodeLevel& level = n->Siblings();
    level.Shown();  // n's place is known once its level is
    // Adds the rows before each node on its level, plus one for each ancestor's own row.
    row += level.RowsBefore(n->place_);
    if (n->parent_) ++row;
  }
  return row;
}

std::int32_t TreeView::VisibleRowCount() const {
  if (height_ <= 0) return 0;
  // Counts whole rows only, but gives at least one when there is any height: a height of 1000 with
  // 240-high rows gives 4.
  auto n = static_cast<std::int32_t>(height_ / rowHeight_);
  return n < 1 ? 1 : n;
}

float TreeView::RowCentre(const Node& node) const {
  std::int32_t row = RowOf(node);
  if (row < 0) return -1;
  // Row 2 with TopRow 0 and 240-high rows centres at 600.
  return (static_cast<float>(row - topRow_) + 0.5f) * rowHeight_;
}

Node* TreeView::HitTest(float x, float y) const {
  // A zero width or height leaves that side unbounded.
  if (x < 0 || y < 0) return nullptr;
  if (width_ > 0 && x >= width_) return nullptr;
  if (height_ > 0 && y >= height_) return nullptr;
  // y = 500 with 240-high rows falls in row TopRow + 2; rows past the end give nullptr.
  return NodeAtRow(static_cast<std::int64_t>(y / rowHeight_) + topRow_);
}

void TreeView::ClickAt(float x, float y, std::int16_t button, std::int16_t shift) {
  // Holds a reference so that the tree outlives handlers that drop theirs.
  zcom::ComPtr<TreeView> keepAlive(this);
  RaiseMouseDown(button, shift, x, y);
  // Only the left button goes on to select, raise NodeClick and raise Click.
  if (button != 1) return;
  if (Node* n = HitTest(x, y)) {
    // Set directly rather than through SetSelectedItem, because HitTest only returns nodes of this
    // tree.
    selected_ = n;
    NotifyChanged(*this);
    RaiseNodeClick(*n);
  }
  RaiseClick();
}

void TreeView::KeySelect(Node& node) {
  if (node.tree_ != this) Raise(ControlErrors::kInvalidArgument);
  zcom::ComPtr<TreeView> keepAlive(this);
  selected_ = &node;
  NotifyChanged(*this);
  RaiseNodeClick(node);
}

}  // namespace zcontrols
