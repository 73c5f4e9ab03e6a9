// The list view: an item model that reads the list's own items, and a view whose presses,
// header clicks, keys, resting pointer and drags run the list's gestures. The list's extended
// styles show: one-click activation draws the row under the pointer as a hot link, hover
// selection selects the row the pointer rests on.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <QTreeView>
#include <limits>

#include "Binding.h"
#include "EntryGuard.h"
#include "Controls/Fonts.h"
#include "Controls/ImageList.h"
#include "Controls/ListView.h"
#include "FileIcons.h"
#include "Forms/Gestures.h"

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
    return Guarded(QVariant(), [&] { return DataOf(index, role); });
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    return Guarded(QVariant(), [&] { return HeaderOf(section, o, role); });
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
  QVariant DataOf(const QModelIndex& index, int role) const {
    // The view asks for its current row even when it has none (Ctrl+C on an empty list).
    if (!list_ || !index.isValid() || index.row() >= list_->ListItems().Count()) return {};
    const zc::ListItem& item = list_->ListItems()(index.row() + 1);
    const int col = index.column();
    switch (role) {
      case Qt::DisplayRole:
        if (col == 0) return Q(item.Text());
        return col < list_->ColumnHeaders().Count() ? Q(item.SubItems(col)) : QVariant();
      case Qt::DecorationRole: {
        if (col != 0) return {};
        const std::u16string picture =
            PictureName(list_->View() == zc::lvwIcon ? item.Icon() : item.SmallIcon(), nullptr);
        return IsFilePicture(picture) ? FileIcon(Q(item.Text())) : PictureIcon(picture);
      }
      case Qt::ForegroundRole:
        if (item.Ghosted()) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
      case Qt::TextAlignmentRole:
        if (col >= 1 && col <= list_->ColumnHeaders().Count()) return AlignmentOf(col + 1);
        return {};
    }
    return {};
  }

  QVariant HeaderOf(int section, Qt::Orientation o, int role) const {
    if (!list_ || o != Qt::Horizontal || section < 0 || section >= list_->ColumnHeaders().Count()) return {};
    if (role == Qt::DisplayRole) return Q(list_->ColumnHeaders()(section + 1).Text());
    if (role == Qt::TextAlignmentRole) return AlignmentOf(section + 1);
    return {};
  }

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

// The list's view: a report shows every column under its header; the icon, small-icon and list
// views show each row's picture and text only, the text whole (the view scrolls sideways for a
// long one), and no header.
void ShowListView(QTreeView& v, const zc::ListView& list, int columns) {
  const bool report = list.View() == zc::lvwReport;
  v.setHeaderHidden(!report);
  for (int c = 1; c < columns; ++c) v.setColumnHidden(c, !report);
  QHeaderView* h = v.header();
  if (columns > 0) h->setSectionResizeMode(0, report ? QHeaderView::Interactive : QHeaderView::ResizeToContents);
  h->setStretchLastSection(report);
}

// Every row as tall as a row with a picture, whatever its cells hold, so that rows of one height
// never cut their pictures (the view takes one row's height for all); the hot row drawn as a link.
class RowDelegate : public QStyledItemDelegate {
 public:
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max({size.height(), option.decorationSize.height() + 4, 20}));
    return size;
  }
  void SetHot(int row) { hot_ = row; }
  int Hot() const { return hot_; }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != hot_) return;
    option->font.setUnderline(true);
    option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::Link));
    option->state |= QStyle::State_MouseOver;
  }

 private:
  int hot_ = -1;
};

class ListBinding : public Binding {
 public:
  ListBinding(BindingHost& d, zc::ListView& c, QWidget* parent) : Binding(d, &c), list_(c), model_(&c) {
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
    On(v->header(), &QHeaderView::sectionClicked, this, [this](int section) {
      if (section < list_.ColumnHeaders().Count())
        Act([&] { list_.UserClickColumn(list_.ColumnHeaders()(section + 1)); });
    });
    // Scrolling by the person moves the list's first shown row, so that the list's EnsureVisible
    // and its mouse positions start from what the screen shows.
    On(v->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, v] {
      if (detached_ || syncing_) return;
      QModelIndex top = v->indexAt(QPoint(0, 0));
      if (!top.isValid()) return;
      list_.SetTopIndex(top.row() + 1);
      topApplied_ = top.row() + 1;
    });
    v->setItemDelegate(&delegate_);
    v->setMouseTracking(true);
    v->setAcceptDrops(true);
    v->viewport()->setAcceptDrops(true);
    hover_.setSingleShot(true);
    hover_.setInterval(kHoverMs);
    On(&hover_, &QTimer::timeout, this, [this] { HoverRests(); });
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
    widget_ = v;
    ShowFocusPlainly(*v);
  }

  // How long the pointer rests on a row before hover selection selects it.
  static constexpr int kHoverMs = 400;

  void Sync() override {
    auto* v = static_cast<QTreeView*>(widget_);
    syncing_ = true;
    SyncView(v);
    MarkFocus(*v, SelectedIndex());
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
    ShowListView(*v, list_, model_.columnCount({}));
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
      contentFor_ = -1;
    }
    // A column the form gave no width takes the width of its content (header included) when the
    // rows change; the last column fills what is left.
    if (report && model_.rowCount({}) != contentFor_) {
      contentFor_ = model_.rowCount({});
      for (int i = 1; i < columns; ++i)
        if (!list_.ColumnHeaders()(i).WidthGiven())
          h->resizeSection(
              i - 1, std::max(static_cast<QAbstractItemView*>(v)->sizeHintForColumn(i - 1), h->sectionSizeHint(i - 1)));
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

  // The row of the list's selected item, or none.
  QModelIndex SelectedIndex() {
    zc::ListItem* item = list_.SelectedItem();
    return item && item->Index() <= model_.rowCount({}) ? model_.index(item->Index() - 1, 0) : QModelIndex();
  }

  bool Filter(QObject* o, QEvent* e) override {
    if (detached_) return false;
    auto* v = static_cast<QTreeView*>(widget_);
    if (o == v && e->type() == QEvent::FocusIn) MarkFocus(*v, SelectedIndex());
    if (o == v->viewport() && e->type() == QEvent::Resize) {
      // The rows shown follow the room; a list that showed its last row (a log following its
      // lines) still shows it when its room shrinks, as when a bar below it appears.
      const int n = list_.ListItems().Count();
      if (n > 0) {
        const bool lastShown = list_.TopIndex() + list_.VisibleRows() > n;
        const int rows = std::max(1, v->viewport()->height() / std::max(1, v->sizeHintForRow(0)));
        list_.SetVisibleRows(rows);
        // Once the view has taken its new size (its scroll range follows it).
        if (lastShown && list_.TopIndex() + rows <= n)
          Later(this, [this, v] {
            const int count = list_.ListItems().Count();
            if (detached_ || count == 0) return;
            v->scrollTo(model_.index(std::max(0, count - list_.VisibleRows()), 0), QAbstractItemView::PositionAtTop);
          });
      }
      return false;
    }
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
    if (o == v->viewport()) {
      switch (e->type()) {
        case QEvent::MouseMove: PointerAt(static_cast<QMouseEvent*>(e)->position().toPoint()); break;
        case QEvent::Leave: PointerAt(QPoint(-1, -1)); break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
          auto* d = static_cast<QDropEvent*>(e);
          const QPoint at = d->position().toPoint();
          const std::int16_t state = e->type() == QEvent::DragEnter ? zc::vbEnter : zc::vbOver;
          Act([&] { list_.UserDragOver(nullptr, TwipsOf(at.x()), TwipsOf(at.y()), state); });
          // Entering is taken so that the moves come; nothing is ever dropped here.
          if (e->type() == QEvent::DragEnter)
            d->acceptProposedAction();
          else
            d->ignore();
          return true;
        }
        case QEvent::ToolTip: {
          // A cell whose text the column cuts shows the whole of it.
          auto* help = static_cast<QHelpEvent*>(e);
          const QModelIndex at = v->indexAt(help->pos());
          const QString text = at.isValid() ? at.data().toString() : QString();
          const bool cut = !text.isEmpty() &&
                           static_cast<QAbstractItemView*>(v)->sizeHintForIndex(at).width() > v->visualRect(at).width();
          if (cut)
            QToolTip::showText(help->globalPos(), text, v->viewport(), v->visualRect(at));
          else if (!list_.ToolTipText().empty())
            QToolTip::showText(help->globalPos(), Q(list_.ToolTipText()), v->viewport());
          else
            QToolTip::hideText();
          return true;
        }
        case QEvent::DragLeave: Act([&] { list_.UserDragOver(nullptr, 0, 0, zc::vbLeave); }); return true;
        case QEvent::Drop: {
          // Refused: the drag ends here, so it leaves the list.
          auto* d = static_cast<QDropEvent*>(e);
          d->ignore();
          const QPoint at = d->position().toPoint();
          Act([&] { list_.UserDragOver(nullptr, TwipsOf(at.x()), TwipsOf(at.y()), zc::vbLeave); });
          return true;
        }
        default: break;
      }
    }
    if (o == v && e->type() == QEvent::KeyPress) {
      // The keys that move the selection go to the list's row click; the view's own moves would
      // select a row the list does not know about.
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->matches(QKeySequence::SelectAll)) {
        Act([&] { list_.UserSelectAll(); });
        return true;
      }
      const int page = std::max(1, list_.VisibleRows() - 1);
      const int n = list_.ListItems().Count();
      const int current = list_.SelectedItem() ? list_.SelectedItem()->Index() : 0;
      if (k->key() == Qt::Key_Space) {
        // Space is the focused row's click; with Ctrl or Shift the view would toggle its own
        // selection behind the list's back, so it does nothing.
        if ((k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) Act([&] { list_.UserKeyClick(); });
        return true;
      }
      const QString typed = TypeAhead::TextOf(*k);
      if (!typed.isEmpty()) {
        // Type-ahead goes to the row found like any other key move.
        const int found =
            typeAhead_.Find(typed, current - 1, n, [this](int i) { return Q(list_.ListItems()(i + 1).Text()); });
        if (found >= 0) Go(found + 1, 0);
        return true;
      }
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
      if (n > 0) Go(std::clamp(current + step, 1, n), ShiftOf(k->modifiers()));
      return true;
    }
    return false;
  }

  // A key moved to row `row` (1-based): the row is selected (a key runs no click) and brought
  // into view.
  void Go(int row, std::int16_t shift) {
    zc::ListItem& item = list_.ListItems()(row);
    Act([&] {
      list_.UserKeySelect(item, shift);
      item.EnsureVisible();
    });
  }

  // The pointer moved to `at` in the viewport (outside it: (-1, -1)): the hot row follows it, and
  // hover selection waits for it to rest.
  void PointerAt(QPoint at) {
    auto* v = static_cast<QTreeView*>(widget_);
    const std::int32_t style = list_.ExtendedStyle();
    const bool hot = (style & (zc::LVS_EX_ONECLICKACTIVATE | zc::LVS_EX_TWOCLICKACTIVATE)) != 0;
    const QModelIndex index = v->viewport()->rect().contains(at) ? v->indexAt(at) : QModelIndex();
    const int row = index.isValid() && hot ? index.row() : -1;
    if (row != delegate_.Hot()) {
      delegate_.SetHot(row);
      v->viewport()->update();
    }
    if (row >= 0)
      v->viewport()->setCursor(Qt::PointingHandCursor);
    else
      v->viewport()->unsetCursor();
    hoverRow_ = index.isValid() ? index.row() : -1;
    if (hoverRow_ >= 0 && (style & zc::LVS_EX_TRACKSELECT) != 0)
      hover_.start();
    else
      hover_.stop();
  }

  void HoverRests() {
    if (detached_ || hoverRow_ < 0 || hoverRow_ >= list_.ListItems().Count()) return;
    zc::ListItem& item = list_.ListItems()(hoverRow_ + 1);
    if (item.Selected() && list_.SelectedItem() == &item) return;
    Act([&] { list_.UserHoverItem(item); });
  }

 protected:
  void OnDetach() override {
    hover_.stop();
    model_.Detach();
  }

 private:
  zc::ListView& list_;
  ListModel model_;
  int widthsFor_ = -1;
  int contentFor_ = -1;
  int topApplied_ = 0;
  bool syncing_ = false;
  TypeAhead typeAhead_;
  RowDelegate delegate_;
  QTimer hover_;
  int hoverRow_ = -1;
};

}  // namespace

std::unique_ptr<Binding> MakeListBinding(BindingHost& d, zc::ListView& list, QWidget* parent) {
  return std::make_unique<ListBinding>(d, list, parent);
}

}  // namespace zqt
