// The list view and the tree view: item models that read the controls' own models, and views
// whose presses, header clicks and keys run the controls' gestures.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>
#include <limits>

#include "Binding.h"
#include "Controls/Fonts.h"
#include "Controls/ImageList.h"
#include "Controls/ListView.h"
#include "Forms/Gestures.h"
#include "QtDriver.h"

namespace zqt {
namespace zc = zcontrols;

namespace {

// ---------------------------------------------------------------- list view

// Rows and columns read straight from the list's items (by position, so a stale row never
// reaches a removed item); Sync tells the view what changed since the last time.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(zc::ListView* list) : list_(list) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!list_ || index.row() >= list_->ListItems().Count()) return {};
    const zc::ListItem& item = list_->ListItems()(index.row() + 1);
    const int col = index.column();
    switch (role) {
      case Qt::DisplayRole:
        if (col == 0) return Q(item.Text());
        return col < list_->ColumnHeaders().Count() ? Q(item.SubItems(col)) : QVariant();
      case Qt::DecorationRole:
        if (col != 0) return {};
        return PictureIcon(PictureName(list_->View() == zc::lvwIcon ? item.Icon() : item.SmallIcon(), nullptr));
      case Qt::ForegroundRole:
        if (item.Ghosted()) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
      case Qt::TextAlignmentRole:
        if (col >= 1 && col <= list_->ColumnHeaders().Count()) return AlignmentOf(col + 1);
        return {};
    }
    return {};
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (!list_ || o != Qt::Horizontal || section >= list_->ColumnHeaders().Count()) return {};
    if (role == Qt::DisplayRole) return Q(list_->ColumnHeaders()(section + 1).Text());
    if (role == Qt::TextAlignmentRole) return AlignmentOf(section + 1);
    return {};
  }

  // Brings the view up to the list: rows appended at the end are inserted, anything else
  // resets the view's rows. The rows the view knows are compared in place, so a refresh that
  // finds the same rows (a selection, a changed text) allocates nothing. Returns how many rows
  // the view kept (their texts may have changed; see RowsChanged).
  int Sync() {
    const int columns = list_ ? std::max(1, list_->ColumnHeaders().Count()) : 0;
    const int n = list_ ? list_->ListItems().Count() : 0;
    const int old = static_cast<int>(rows_.size());
    bool kept = columns == columns_ && n >= old;
    for (int i = 0; kept && i < old; ++i) kept = rows_[static_cast<std::size_t>(i)] == &list_->ListItems()(i + 1);
    if (!kept) {
      beginResetModel();
      columns_ = columns;
      rows_.clear();
      Append(n);
      endResetModel();
      return 0;
    }
    if (n > old) {
      beginInsertRows({}, old, n - 1);
      Append(n);
      endInsertRows();
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    return old;
  }

  // Rows first..last (0-based) may show other texts, pictures or colours.
  void RowsChanged(int first, int last) {
    if (first <= last) Q_EMIT dataChanged(index(first, 0), index(last, columns_ - 1));
  }

  void Detach() {
    beginResetModel();
    list_ = nullptr;
    rows_.clear();
    endResetModel();
  }

 private:
  QVariant AlignmentOf(int column) const {
    switch (list_->ColumnHeaders()(column).Alignment()) {
      case zc::lvwColumnRight: return int(Qt::AlignRight | Qt::AlignVCenter);
      case zc::lvwColumnCenter: return int(Qt::AlignHCenter | Qt::AlignVCenter);
      default: return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }

  // The list's rows from rows_.size() up to `n`.
  void Append(int n) {
    rows_.reserve(static_cast<std::size_t>(n));
    for (int i = static_cast<int>(rows_.size()) + 1; i <= n; ++i) rows_.push_back(&list_->ListItems()(i));
  }

  zc::ListView* list_;
  std::vector<const zc::ListItem*> rows_;
  int columns_ = 0;
};

class ListBinding : public Binding {
 public:
  ListBinding(QtDriver& d, zc::ListView& c, QWidget* parent) : Binding(d, &c), list_(c), model_(&c) {
    auto* v = new QTreeView(parent);
    v->setObjectName(Q(c.Name()));
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setItemsExpandable(false);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::NoSelection);  // the list's own selection is shown
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(&model_);
    v->header()->setStretchLastSection(true);
    v->header()->setSectionsMovable(false);
    QObject::connect(v->header(), &QHeaderView::sectionClicked, this, [this](int section) {
      if (section < list_.ColumnHeaders().Count())
        Act([&] { list_.UserClickColumn(list_.ColumnHeaders()(section + 1)); });
    });
    // Scrolling by the person moves the list's first shown row, so that the list's EnsureVisible
    // and its mouse positions start from what the screen shows.
    QObject::connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, v] {
      if (detached_ || syncing_) return;
      QModelIndex top = v->indexAt(QPoint(0, 0));
      if (!top.isValid()) return;
      list_.SetTopIndex(top.row() + 1);
      topApplied_ = top.row() + 1;
    });
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
    widget_ = v;
  }

  void Sync() override {
    auto* v = static_cast<QTreeView*>(widget_);
    syncing_ = true;
    SyncView(v);
    syncing_ = false;
  }

  void SyncView(QTreeView* v) {
    const int before = model_.rowCount({});
    const int kept = model_.Sync();
    // The view reads every row it paints afresh: the rows it shows now are repainted (a range
    // over every row would cost the view a walk over all of them). The first row's height stands
    // for all rows, so it is always among them. New rows make the view lay out and repaint all.
    if (kept > 0 && model_.rowCount({}) == kept) {
      model_.RowsChanged(0, 0);
      const QModelIndex top = v->indexAt(QPoint(0, 0));
      if (top.isValid() && top.row() < kept) {
        const QModelIndex bottom = v->indexAt(QPoint(0, v->viewport()->height() - 1));
        model_.RowsChanged(top.row(), bottom.isValid() ? std::min(bottom.row(), kept - 1) : kept - 1);
      }
    }
    const bool report = list_.View() == zc::lvwReport;
    v->setHeaderHidden(!report);
    QHeaderView* h = v->header();
    h->setSectionsClickable((list_.HeaderStyle() & zc::ListView::HDS_BUTTONS) != 0);
    zc::LogFont lf;
    if (zc::fonts::GetObject(list_.HeaderFont(), &lf)) {
      QFont f = v->font();
      f.setBold(lf.weight >= 700);
      f.setItalic(lf.italic != 0);
      f.setUnderline(lf.underline != 0);
      h->setFont(f);
    }
    const int columns = list_.ColumnHeaders().Count();
    if (columns != widthsFor_) {
      for (int i = 1; i <= columns; ++i) h->resizeSection(i - 1, Px(list_.ColumnHeaders()(i).Width()));
      widthsFor_ = columns;
    }
    // Selection: the rows the list holds selected, a range for each run of them.
    QItemSelection sel;
    const int n = list_.ListItems().Count();
    const int lastColumn = model_.columnCount({}) - 1;
    for (int i = 1; i <= n; ++i) {
      if (!list_.ListItems()(i).Selected()) continue;
      int last = i;
      while (last < n && list_.ListItems()(last + 1).Selected()) ++last;
      sel.select(model_.index(i - 1, 0), model_.index(last - 1, lastColumn));
      i = last;
    }
    v->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling: the first row the list shows.
    const int rowsShown = std::max(1, v->viewport()->height() / std::max(1, v->sizeHintForRow(0)));
    if (n > 0) list_.SetVisibleRows(rowsShown);
    if (n > 0 && (list_.TopIndex() != topApplied_ || n != before)) {
      const int top = std::clamp(list_.TopIndex(), 1, n);
      if (top != topApplied_) v->scrollTo(model_.index(top - 1, 0), QAbstractItemView::PositionAtTop);
      topApplied_ = top;
    }
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (detached_) return false;
    auto* v = static_cast<QTreeView*>(widget_);
    if (o == v->viewport() && e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      QModelIndex at = v->indexAt(m->position().toPoint());
      const auto button = ButtonOf(m->button());
      const auto shift = ShiftOf(m->modifiers());
      v->setFocus(Qt::MouseFocusReason);
      if (at.isValid() && at.row() < list_.ListItems().Count()) {
        zc::ListItem& item = list_.ListItems()(at.row() + 1);
        Act([&] { list_.UserClickItem(item, button, shift); });
      } else {
        Act([&] { list_.UserClickEmpty(button, shift); });
      }
      return true;
    }
    if (o == v && e->type() == QEvent::KeyPress) {
      // The keys that move the selection go to the list's row click; the view's own moves would
      // select a row the list does not know about.
      auto* k = static_cast<QKeyEvent*>(e);
      const int page = std::max(1, list_.VisibleRows() - 1);
      int step = 0;
      switch (k->key()) {
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_PageUp: step = -page; break;
        case Qt::Key_PageDown: step = page; break;
        case Qt::Key_Home: step = std::numeric_limits<int>::min() / 2; break;
        case Qt::Key_End: step = std::numeric_limits<int>::max() / 2; break;
        default: return false;
      }
      const int n = list_.ListItems().Count();
      if (n == 0) return true;
      int row = list_.SelectedItem() ? list_.SelectedItem()->Index() : 0;
      row = std::clamp(row + step, 1, n);
      zc::ListItem& item = list_.ListItems()(row);
      Act([&] {
        list_.UserClickItem(item);
        item.EnsureVisible();
      });
      return true;
    }
    return false;
  }

 protected:
  void OnDetach() override { model_.Detach(); }

 private:
  zc::ListView& list_;
  ListModel model_;
  int widthsFor_ = -1;
  int topApplied_ = 0;
  bool syncing_ = false;
};

// ---------------------------------------------------------------- tree view

// A copy of what the tree shows (nodes in display order, texts, pictures), so that the view
// never reads a node that code removed since; Sync takes a new copy.
class TreeModel : public QAbstractItemModel {
 public:
  struct Entry {
    zc::Node* node;
    int parent;  // -1 at the top level
    int row;
    std::vector<int> children;
    QString text;
    std::u16string picture, expandedPicture, selectedPicture;
    bool expanded;
  };

  explicit TreeModel(zc::TreeView* tree) : tree_(tree) {}

  const std::vector<Entry>& Entries() const { return entries_; }
  QModelIndex IndexOf(int entry) const {
    return entry < 0 ? QModelIndex() : createIndex(entries_[static_cast<std::size_t>(entry)].row, 0, entry);
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const std::vector<int>& list = parent.isValid() ? entries_[parent.internalId()].children : top_;
    if (column != 0 || row < 0 || row >= static_cast<int>(list.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(list[static_cast<std::size_t>(row)]));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    return IndexOf(entries_[child.internalId()].parent);
  }
  int rowCount(const QModelIndex& parent) const override {
    if (!parent.isValid()) return static_cast<int>(top_.size());
    return static_cast<int>(entries_[parent.internalId()].children.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Entry& e = entries_[index.internalId()];
    if (role == Qt::DisplayRole) return e.text;
    if (role == Qt::DecorationRole) {
      if (e.expanded && !e.expandedPicture.empty()) return PictureIcon(e.expandedPicture);
      if (tree_ && e.node == tree_->SelectedItem() && !e.selectedPicture.empty()) return PictureIcon(e.selectedPicture);
      return PictureIcon(e.picture);
    }
    return {};
  }

  // Takes a new copy; true when the nodes are the same as before (only their data changed).
  bool Sync() {
    std::vector<Entry> now;
    std::vector<int> top;
    if (tree_) {
      zc::ImageList* images = tree_->GetImageList();
      std::vector<std::pair<zc::Node*, int>> stack;
      auto push = [&](const std::vector<zc::Node*>& shown, int parent) {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) stack.emplace_back(*it, parent);
      };
      push(tree_->DisplayedTopLevel(), -1);
      while (!stack.empty()) {
        auto [n, parent] = stack.back();
        stack.pop_back();
        const int self = static_cast<int>(now.size());
        std::vector<int>& siblings = parent < 0 ? top : now[static_cast<std::size_t>(parent)].children;
        const int row = static_cast<int>(siblings.size());
        siblings.push_back(self);
        now.push_back(Entry{n,
                            parent,
                            row,
                            {},
                            Q(n->Text()),
                            PictureName(n->Image(), images),
                            PictureName(n->ExpandedImage(), images),
                            PictureName(n->SelectedImage(), images),
                            n->Expanded()});
        if (n->Children() > 0) push(n->DisplayedChildren(), self);
      }
    }
    bool same = now.size() == entries_.size();
    for (std::size_t i = 0; same && i < now.size(); ++i)
      same = now[i].node == entries_[i].node && now[i].parent == entries_[i].parent;
    if (same) {
      entries_ = std::move(now);
      top_ = std::move(top);
      if (!entries_.empty()) EmitAll(top_);
      return true;
    }
    beginResetModel();
    entries_ = std::move(now);
    top_ = std::move(top);
    endResetModel();
    return false;
  }

  void Detach() {
    beginResetModel();
    tree_ = nullptr;
    entries_.clear();
    top_.clear();
    endResetModel();
  }

 private:
  void EmitAll(const std::vector<int>& level) {
    if (level.empty()) return;
    Q_EMIT dataChanged(IndexOf(level.front()), IndexOf(level.back()));
    for (int e : level) EmitAll(entries_[static_cast<std::size_t>(e)].children);
  }

  zc::TreeView* tree_;
  std::vector<Entry> entries_;
  std::vector<int> top_;
};

class TreeBinding : public Binding {
 public:
  TreeBinding(QtDriver& d, zc::TreeView& tree, QWidget* parent, zc::Control* control)
      : Binding(d, control), tree_(&tree), model_(&tree) {
    auto* v = new QTreeView(parent);
    v->setObjectName(control ? Q(control->Name()) : QStringLiteral("TreeView"));
    v->setHeaderHidden(true);
    v->setUniformRowHeights(true);
    v->setExpandsOnDoubleClick(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setModel(&model_);
    QObject::connect(v, &QTreeView::expanded, this, [this](const QModelIndex& i) { Expand(i, true); });
    QObject::connect(v, &QTreeView::collapsed, this, [this](const QModelIndex& i) { Expand(i, false); });
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
    widget_ = v;
  }

  void Sync() override {
    auto* v = static_cast<QTreeView*>(widget_);
    syncing_ = true;
    model_.Sync();
    const auto& entries = model_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].children.empty()) continue;
      QModelIndex at = model_.IndexOf(static_cast<int>(i));
      if (v->isExpanded(at) != entries[i].expanded) v->setExpanded(at, entries[i].expanded);
    }
    QModelIndex selected;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].node == tree_->SelectedItem()) selected = model_.IndexOf(static_cast<int>(i));
    if (selected.isValid()) {
      v->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
      v->scrollTo(selected);
    } else {
      v->selectionModel()->clearSelection();
    }
    syncing_ = false;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (detached_) return false;
    auto* v = static_cast<QTreeView*>(widget_);
    if (o == v->viewport() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      QModelIndex at = v->indexAt(p);
      // A press left of the text (the expand box) expands or collapses; the view does that.
      if (at.isValid() && p.x() < v->visualRect(at).left()) return false;
      zc::Node* node = at.isValid() ? Live(model_.Entries()[at.internalId()].node) : nullptr;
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
    if (o == v && e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      zc::Node* sel = tree_->SelectedItem();
      if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
        auto rows = tree_->Rows();
        auto it = std::find(rows.begin(), rows.end(), sel);
        std::ptrdiff_t r = it == rows.end() ? -1 : it - rows.begin();
        r += k->key() == Qt::Key_Down ? 1 : -1;
        if (r >= 0 && r < static_cast<std::ptrdiff_t>(rows.size())) {
          zc::Node* next = rows[static_cast<std::size_t>(r)];
          zc::TreeView& tree = *tree_;
          Act([&] { zforms::UserClickNode(tree, *next); });
        }
        return true;
      }
      if ((k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) && sel && sel->Children() > 0) {
        const bool open = k->key() == Qt::Key_Right;
        Act([&] { sel->SetExpanded(open); });
        return true;
      }
    }
    return false;
  }

 protected:
  void OnDetach() override { model_.Detach(); }

 private:
  // The node when the tree still holds it (a press may arrive before the view caught up).
  zc::Node* Live(zc::Node* node) const {
    for (zc::Node* n : tree_->Nodes().All())
      if (n == node) return node;
    return nullptr;
  }
  void Expand(const QModelIndex& i, bool open) {
    if (syncing_ || detached_ || !i.isValid()) return;
    zc::Node* node = Live(model_.Entries()[i.internalId()].node);
    if (node && node->Expanded() != open) Act([&] { node->SetExpanded(open); });
  }

  zcom::ComPtr<zc::TreeView> tree_;
  TreeModel model_;
  bool syncing_ = false;
};

}  // namespace

std::unique_ptr<Binding> MakeTreeBinding(QtDriver& d, zc::TreeView& tree, QWidget* parent, zc::Control* control) {
  return std::make_unique<TreeBinding>(d, tree, parent, control);
}

std::unique_ptr<Binding> MakeListBinding(QtDriver& d, zc::ListView& list, QWidget* parent) {
  return std::make_unique<ListBinding>(d, list, parent);
}

}  // namespace zqt
