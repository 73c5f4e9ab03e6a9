// The tree view: an item model over a copy of what the tree shows, kept up to date node by node
// from the tree's change reports (so that a change costs what it touches, not the tree's size),
// and a view whose presses and keys run the tree's gestures.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Binding.h"
#include "EntryGuard.h"
#include "Controls/ImageList.h"
#include "Forms/Gestures.h"

namespace zqt {
namespace zc = zcontrols;

namespace {

// What the view shows of one node. The view reads only these copies, never a node; an entry
// goes when its node is reported removed, before the node itself goes.
struct Entry {
  zc::Node* node;
  Entry* parent;                 // nullptr at the top level
  int row;                       // place among the parent's shown children
  std::vector<Entry*> children;  // in displayed order
  QString text;
  std::u16string picture, expandedPicture, selectedPicture;
  bool expanded;
};

class TreeModel : public QAbstractItemModel {
 public:
  explicit TreeModel(zc::TreeView* tree) : tree_(tree) {}

  // The entry shown for a node, nullptr when none (not shown yet, or removed).
  Entry* Find(const zc::Node* node) const {
    if (!node) return nullptr;
    auto it = entries_.find(node);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  QModelIndex IndexOf(const Entry* e) const { return e ? createIndex(e->row, 0, e) : QModelIndex(); }
  static Entry* EntryOf(const QModelIndex& i) { return static_cast<Entry*>(i.internalPointer()); }
  void Repaint(const Entry* e) {
    if (e) Q_EMIT dataChanged(IndexOf(e), IndexOf(e));
  }

  // The entry the view shows selected (the selected picture is drawn for it).
  Entry* shownSelection = nullptr;

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const std::vector<Entry*>& list = parent.isValid() ? EntryOf(parent)->children : top_;
    if (column != 0 || row < 0 || row >= static_cast<int>(list.size())) return {};
    return createIndex(row, 0, list[static_cast<std::size_t>(row)]);
  }
  QModelIndex parent(const QModelIndex& child) const override {
    return child.isValid() ? IndexOf(EntryOf(child)->parent) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    return static_cast<int>(parent.isValid() ? EntryOf(parent)->children.size() : top_.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    return Guarded(QVariant(), [&] { return DataOf(index, role); });
  }
  QVariant DataOf(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Entry& e = *EntryOf(index);
    if (role == Qt::DisplayRole) return e.text;
    if (role == Qt::DecorationRole) {
      if (e.expanded && !e.expandedPicture.empty()) return PictureIcon(e.expandedPicture);
      if (&e == shownSelection && !e.selectedPicture.empty()) return PictureIcon(e.selectedPicture);
      return PictureIcon(e.picture);
    }
    return {};
  }

  // A report of the tree, as it comes. Removals and clearing are applied at once (the nodes are
  // about to go); the rest is noted and applied by Sync.
  void Report(const zc::Node* node, zc::TreeChange what) {
    if (!tree_) return;
    switch (what) {
      case zc::TreeChange::kState: return;
      case zc::TreeChange::kAdded:
        ++added_;
        parents_.insert(node->Parent());
        return;
      case zc::TreeChange::kNodeChanged: changed_.insert(node); return;  // a move comes as kOrder
      case zc::TreeChange::kOrder: parents_.insert(node); return;
      case zc::TreeChange::kRemoving: Remove(*node); return;
      case zc::TreeChange::kCleared: Reset(); return;
      case zc::TreeChange::kAll: rebuild_ = true; return;
    }
  }

  // Brings the copy up to the tree. `expand` receives the entries whose expanded state the view
  // must check. True when the copy was taken afresh (many nodes added, or everything changed).
  bool Sync(std::vector<Entry*>* expand) {
    if (!tree_) return false;
    if (added_ > 64 && added_ > entries_.size() / 4) rebuild_ = true;
    if (rebuild_) {
      Rebuild(expand);
      return true;
    }
    auto parents = std::move(parents_);
    parents_.clear();
    for (const zc::Node* p : parents)
      if (!p || Find(p)) Reconcile(p, expand);  // a parent without an entry is new: built with its own parent
    auto changed = std::move(changed_);
    changed_.clear();
    for (const zc::Node* n : changed) {
      Entry* e = Find(n);
      if (!e) continue;
      Fill(*e);
      Repaint(e);
      if (!e->children.empty()) expand->push_back(e);
    }
    added_ = 0;
    return false;
  }

  void Detach() {
    beginResetModel();
    tree_ = nullptr;
    Forget();
    endResetModel();
  }

 private:
  void Fill(Entry& e) const {
    zc::ImageList* images = tree_->GetImageList();
    const zc::Node& n = *e.node;
    e.text = Q(n.Text());
    e.picture = PictureName(n.Image(), images);
    e.expandedPicture = PictureName(n.ExpandedImage(), images);
    e.selectedPicture = PictureName(n.SelectedImage(), images);
    e.expanded = n.Expanded();
  }

  // A new entry for `node` and its whole subtree.
  Entry* Build(zc::Node* node, Entry* parent, int row, std::vector<Entry*>* expand) {
    auto owned = std::make_unique<Entry>();
    Entry* e = owned.get();
    e->node = node;
    e->parent = parent;
    e->row = row;
    Fill(*e);
    entries_[node] = std::move(owned);
    if (node->Children() > 0) {
      const std::vector<zc::Node*> shown = node->DisplayedChildren();
      e->children.reserve(shown.size());
      for (zc::Node* c : shown) e->children.push_back(Build(c, e, static_cast<int>(e->children.size()), expand));
      if (e->expanded) expand->push_back(e);
    }
    return e;
  }

  static void Renumber(std::vector<Entry*>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i) list[i]->row = static_cast<int>(i);
  }

  // The shown children of `parent` (nullptr: the top level) made those of the tree. Nodes
  // removed are gone already, so the shown ones are in the tree; new ones are inserted run by
  // run where they stand. When the order changed (sorting), the rows are put back in the new order.
  // A parent that gets rows is checked again: the view opens no row without children, so a node
  // opened while it had none (or lost them all) opens in the view only once they come.
  void Reconcile(const zc::Node* parent, std::vector<Entry*>* expand) {
    const std::vector<zc::Node*> now = parent ? parent->DisplayedChildren() : tree_->DisplayedTopLevel();
    Entry* pe = Find(parent);
    std::vector<Entry*>& kids = pe ? pe->children : top_;
    const QModelIndex at = IndexOf(pe);
    std::size_t j = 0;
    bool inOrder = true;
    for (zc::Node* n : now) {
      if (j < kids.size() && kids[j]->node == n)
        ++j;
      else if (Find(n))
        inOrder = false;
    }
    if (!inOrder || j != kids.size()) {
      if (!kids.empty()) {
        beginRemoveRows(at, 0, static_cast<int>(kids.size()) - 1);
        kids.clear();
        endRemoveRows();
      }
      if (now.empty()) return;
      beginInsertRows(at, 0, static_cast<int>(now.size()) - 1);
      for (zc::Node* n : now) {
        Entry* e = Find(n);
        if (e)
          e->row = static_cast<int>(kids.size());
        else
          e = Build(n, pe, static_cast<int>(kids.size()), expand);
        kids.push_back(e);
      }
      endInsertRows();
      if (pe) expand->push_back(pe);
      // The view forgot what was open below the rows it took out.
      std::vector<Entry*> stack(kids.begin(), kids.end());
      while (!stack.empty()) {
        Entry* e = stack.back();
        stack.pop_back();
        if (!e->expanded || e->children.empty()) continue;
        expand->push_back(e);
        stack.insert(stack.end(), e->children.begin(), e->children.end());
      }
      return;
    }
    // kids is now[0, i) followed by the shown entries not reached yet.
    if (pe && kids.size() < now.size()) expand->push_back(pe);
    for (std::size_t i = 0; i < now.size();) {
      if (i < kids.size() && kids[i]->node == now[i]) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < now.size() && !(i < kids.size() && kids[i]->node == now[end])) ++end;
      beginInsertRows(at, static_cast<int>(i), static_cast<int>(end) - 1);
      std::vector<Entry*> made;
      made.reserve(end - i);
      for (std::size_t k = i; k < end; ++k) made.push_back(Build(now[k], pe, static_cast<int>(k), expand));
      kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(i), made.begin(), made.end());
      Renumber(kids, end);
      endInsertRows();
      i = end;
    }
  }

  // The node and its subtree are about to go: their rows go first.
  void Remove(const zc::Node& node) {
    std::vector<const zc::Node*> subtree{&node};
    for (std::size_t i = 0; i < subtree.size(); ++i)
      for (const zc::Node* c : subtree[i]->ChildNodes()) subtree.push_back(c);
    for (const zc::Node* n : subtree) {
      changed_.erase(n);
      parents_.erase(n);
    }
    Entry* e = Find(&node);
    if (!e) return;  // never shown
    std::vector<Entry*>& siblings = e->parent ? e->parent->children : top_;
    beginRemoveRows(IndexOf(e->parent), e->row, e->row);
    siblings.erase(siblings.begin() + e->row);
    Renumber(siblings, static_cast<std::size_t>(e->row));
    endRemoveRows();
    for (const zc::Node* n : subtree) {
      auto it = entries_.find(n);
      if (it == entries_.end()) continue;
      if (it->second.get() == shownSelection) shownSelection = nullptr;
      entries_.erase(it);
    }
  }

  void Reset() {
    beginResetModel();
    Forget();
    endResetModel();
  }

  void Rebuild(std::vector<Entry*>* expand) {
    beginResetModel();
    Forget();
    const std::vector<zc::Node*> top = tree_->DisplayedTopLevel();
    top_.reserve(top.size());
    entries_.reserve(static_cast<std::size_t>(tree_->Nodes().Count()));
    for (zc::Node* n : top) top_.push_back(Build(n, nullptr, static_cast<int>(top_.size()), expand));
    rebuild_ = false;
    endResetModel();
  }

  void Forget() {
    entries_.clear();
    top_.clear();
    parents_.clear();
    changed_.clear();
    added_ = 0;
    shownSelection = nullptr;
  }

  zc::TreeView* tree_;
  std::unordered_map<const zc::Node*, std::unique_ptr<Entry>> entries_;
  std::vector<Entry*> top_;
  // Noted since the last Sync: parents whose shown children may differ (nullptr: the top level),
  // nodes whose own data changed, how many nodes were added.
  std::unordered_set<const zc::Node*> parents_;
  std::unordered_set<const zc::Node*> changed_;
  std::size_t added_ = 0;
  bool rebuild_ = true;
};

// The view of a tree: as wide as its widest name at its depth (or as the view, when all fit), so
// that a name deeper or longer than the view has room scrolls into sight rather than being cut;
// and whatever scrolls to a node (a selection, a key, the person's search) brings its picture and
// name into sight across as well as down, its start first when the name is wider than the view.
class TreeWidget : public QTreeView {
 public:
  explicit TreeWidget(QWidget* parent) : QTreeView(parent) {
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The width follows the rows around the ones on view: scrolling to others measures them.
    On(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { resizeColumnToContents(0); });
  }

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
    const int across = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid()) return;
    // The rows scrolled to are measured, so that the name has its room, and the scroll bar knows it.
    resizeColumnToContents(0);
    updateGeometries();
    const QRect at = visualRect(index);
    if (!at.isValid()) return;
    // In the view's content: from the node's expand mark to the end of its name.
    QScrollBar& bar = *horizontalScrollBar();
    const int left = std::max(0, at.left() + bar.value() - indentation());
    const int right = at.left() + bar.value() + sizeHintForIndex(index).width();
    const int room = viewport()->width();
    int to = across;
    if (right - left > room || left < to)
      to = left;
    else if (right > to + room)
      to = right - room;
    bar.setValue(to);
  }

 protected:
  int sizeHintForColumn(int column) const override {
    return std::max(QTreeView::sizeHintForColumn(column), viewport()->width());
  }
};

class TreeBinding : public Binding {
 public:
  TreeBinding(BindingHost& d, zc::TreeView& tree, QWidget* parent, zc::Control* control)
      : Binding(d, control), tree_(&tree), model_(&tree) {
    auto* v = new TreeWidget(parent);
    v->setObjectName(control ? Q(control->Name()) : QStringLiteral("TreeView"));
    v->setHeaderHidden(true);
    v->setUniformRowHeights(true);
    v->setExpandsOnDoubleClick(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setModel(&model_);
    On(v, &QTreeView::expanded, this, [this](const QModelIndex& i) { Expand(i, true); });
    On(v, &QTreeView::collapsed, this, [this](const QModelIndex& i) { Expand(i, false); });
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
    widget_ = v;
    ShowFocusPlainly(*v);
  }

  void TreeReport(const zc::Node* node, zc::TreeChange what) override {
    if (!detached_) model_.Report(node, what);
  }

  void Sync() override {
    auto* v = static_cast<QTreeView*>(widget_);
    syncing_ = true;
    std::vector<Entry*> expand;
    const bool rebuilt = model_.Sync(&expand);
    for (Entry* e : expand) {
      const QModelIndex at = model_.IndexOf(e);
      if (v->isExpanded(at) != e->expanded) v->setExpanded(at, e->expanded);
    }
    Entry* selected = model_.Find(tree_->SelectedItem());
    const QModelIndex want = model_.IndexOf(selected);
    const bool moved = rebuilt || selected != model_.shownSelection;
    if (moved) {
      model_.Repaint(model_.shownSelection);
      model_.Repaint(selected);
      model_.shownSelection = selected;
    }
    if (want.isValid() && (moved || v->selectionModel()->currentIndex() != want)) {
      v->selectionModel()->setCurrentIndex(want, QItemSelectionModel::ClearAndSelect);
      if (moved) v->scrollTo(want);
    } else if (!want.isValid() && (moved || v->selectionModel()->hasSelection())) {
      v->selectionModel()->clear();
    }
    if (v->hasFocus()) MarkFocus(*v, want);
    syncing_ = false;
  }

  bool Filter(QObject* o, QEvent* e) override {
    if (detached_) return false;
    auto* v = static_cast<QTreeView*>(widget_);
    if (o == v->viewport() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      QModelIndex at = v->indexAt(p);
      // A press left of the text (the expand box) expands or collapses; the view does that.
      if (at.isValid() && p.x() < v->visualRect(at).left()) return false;
      zc::Node* node = at.isValid() ? Live(TreeModel::EntryOf(at)->node) : nullptr;
      if (e->type() == QEvent::MouseButtonDblClick) {
        if (node && node->Children() > 0) Act([&] { node->SetExpanded(!node->Expanded()); });
        return true;
      }
      const auto button = ButtonOf(m->button());
      const auto shift = ShiftOf(m->modifiers());
      v->setFocus(Qt::MouseFocusReason);
      zc::TreeView& tree = *tree_;
      if (node)
        Act([&] { zforms::UserClickNode(tree, *node, button, shift); });
      else
        Act([&] { zforms::UserClickTreeEmpty(tree, button, shift); });
      return true;
    }
    if (o == v && e->type() == QEvent::KeyPress) return Key(*v, *static_cast<QKeyEvent*>(e));
    if (o == v && e->type() == QEvent::FocusIn) MarkFocus(*v, model_.IndexOf(model_.Find(tree_->SelectedItem())));
    return false;
  }

 protected:
  void OnDetach() override { model_.Detach(); }

 private:
  // The keys that move the selection select the row they lead to through the tree, which raises
  // its node click (not the press: a form's answer to a press, such as a menu opened at the
  // pointer, is not a key's); a key that leads nowhere new does nothing. Right opens the selected
  // node, or goes to its first child when it is open; Left closes it, or goes to its parent when
  // it is closed or has no children. No key is left to the view: its own moves would select a row
  // behind the tree's back.
  bool Key(QTreeView& v, const QKeyEvent& k) {
    zc::Node* sel = tree_->SelectedItem();
    const QString typed = TypeAhead::TextOf(k);
    const int key = k.key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
        key == Qt::Key_Home || key == Qt::Key_End || !typed.isEmpty()) {
      const zc::TreeView& tree = *tree_;
      if (tree.RowCount() == 0) return true;
      const std::ptrdiff_t last = tree.RowCount() - 1;
      const std::ptrdiff_t current = sel ? tree.RowOf(*sel) : -1;
      const int page = std::max(1, v.viewport()->height() / std::max(1, v.sizeHintForRow(0)) - 1);
      std::ptrdiff_t r = current;
      switch (key) {
        case Qt::Key_Up: r = current - 1; break;
        case Qt::Key_Down: r = current + 1; break;
        case Qt::Key_PageUp: r = std::max<std::ptrdiff_t>(0, current - page); break;
        case Qt::Key_PageDown: r = std::min(last, current + page); break;
        case Qt::Key_Home: r = 0; break;
        case Qt::Key_End: r = last; break;
        default:
          r = typeAhead_.Find(typed, static_cast<int>(current), static_cast<int>(last + 1),
                              [&](int i) { return Q(tree.NodeAtRow(i)->Text()); });
      }
      if (r >= 0 && r <= last && r != current) {
        zc::Node* next = tree.NodeAtRow(r);
        zc::TreeView& selecting = *tree_;
        Act([&] { zforms::UserKeySelectNode(selecting, *next); });
      }
      return true;
    }
    // Space would select the view's current row behind the tree's back (it may only mark the focus).
    if (key == Qt::Key_Space) return true;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      if (!sel) return true;
      const bool open = key == Qt::Key_Right;
      zc::Node* next = nullptr;
      if (sel->Children() > 0 && sel->Expanded() != open)
        Act([&] { sel->SetExpanded(open); });
      else
        next = open ? sel->Child() : sel->Parent();
      zc::TreeView& tree = *tree_;
      if (next) Act([&] { zforms::UserKeySelectNode(tree, *next); });
      return true;
    }
    return false;
  }

  // The node when the tree still shows it (a press may arrive before the view caught up).
  zc::Node* Live(zc::Node* node) const { return model_.Find(node) ? node : nullptr; }
  void Expand(const QModelIndex& i, bool open) {
    if (syncing_ || detached_ || !i.isValid()) return;
    zc::Node* node = Live(TreeModel::EntryOf(i)->node);
    if (node && node->Expanded() != open) Act([&] { node->SetExpanded(open); });
  }

  zcom::ComPtr<zc::TreeView> tree_;
  TreeModel model_;
  TypeAhead typeAhead_;
  bool syncing_ = false;
};

}  // namespace

std::unique_ptr<Binding> MakeTreeBinding(BindingHost& d, zc::TreeView& tree, QWidget* parent, zc::Control* control) {
  return std::make_unique<TreeBinding>(d, tree, parent, control);
}

}  // namespace zqt
