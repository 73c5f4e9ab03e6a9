/*
 * Implements the list view's columns, rows, deferred sorting, selection and user gestures. Rows
 * are owned records in ListItems, each pointing back to its ListView. The view keeps raw pointers
 * into them (the focused row, the range anchor, the text index), which Forget and Clear drop
 * before rows are destroyed. SortNow sorts only while sortPending_ is set, and readers of row
 * numbers call it first. Selection goes through Mark, which keeps selectedSum_ as a running sum of
 * a hash of each selected row.
 */
#include "ListView.h"

#include <algorithm>

#include "Com/ComError.h"
#include "Text/TextCompare.h"

namespace zcontrols {

namespace {
[[noreturn]] void IndexOutOfBounds() { throw zcom::ComError(35600, "Index out of bounds"); }
[[noreturn]] void InvalidValue() { throw zcom::ComError(380, "Invalid property value"); }

}  // namespace

// ---- ColumnHeaders

ColumnHeader& ColumnHeaders::Add(int index, std::u16string key, std::u16string text, std::optional<double> width,
                                 std::int16_t alignment) {
  if (index == -1) index = Count() + 1;
  if (index < 1 || index > Count() + 1) IndexOutOfBounds();
  auto c = std::unique_ptr<ColumnHeader>(new ColumnHeader());
  c->key_ = std::move(key);
  c->text_ = std::move(text);
  // Without a width the column gets 1440, and widthGiven_ records that none was given.
  c->width_ = width.value_or(1440);
  c->widthGiven_ = width.has_value();
  // The column put first is always left-aligned, whatever alignment was passed. The column it
  // pushes to second keeps its own.
  c->alignment_ = index == 1 ? lvwColumnLeft : alignment;
  c->owner_ = owner_;
  auto& ref = *c;
  cols_.insert(cols_.begin() + (index - 1), std::move(c));
  Renumber();
  Touch();
  return ref;
}

ColumnHeader& ColumnHeaders::operator()(int index) const {
  if (index < 1 || index > Count()) IndexOutOfBounds();
  return *cols_[index - 1];
}

// Checks the index through operator(), which raises 35600, before erasing.
void ColumnHeaders::Remove(int index) {
  (*this)(index);
  cols_.erase(cols_.begin() + (index - 1));
  Renumber();
  Touch();
}

void ColumnHeaders::Clear() {
  cols_.clear();
  Touch();
}

void ColumnHeaders::Renumber() {
  for (std::size_t i = 0; i < cols_.size(); ++i) cols_[i]->index_ = static_cast<int>(i) + 1;
}

// ---- ListItem

void ListItem::Touch() const { NotifyChanged(*owner_); }

int ListItem::Index() const {
  // Sorting first makes the number match the order in which rows are read.
  owner_->SortNow();
  return index_;
}

void ListItem::SetText(std::u16string t) {
  // The row leaves the text index under its old text and re-enters under the new one, since
  // removing after the change would look under the wrong key.
  owner_->byText_.Remove(this);
  text_ = std::move(t);
  owner_->byText_.Add(this);
  owner_->Resort();
  Touch();
}

std::u16string ListItem::SubItems(int index) const {
  // Subitem indexes run 1..columns-1. Subitems never set read as empty: with 4 columns and 1
  // stored, SubItems(3) gives "".
  if (index < 1 || index >= owner_->columns_.Count()) InvalidValue();
  return index <= static_cast<int>(subItems_.size()) ? subItems_[index - 1] : u"";
}

void ListItem::SetSubItems(int index, std::u16string text) {
  if (index < 1 || index >= owner_->columns_.Count()) InvalidValue();
  if (index > static_cast<int>(subItems_.size())) subItems_.resize(index);
  subItems_[index - 1] = std::move(text);
  if (owner_->sortKey_ == index) owner_->Resort();
  Touch();
}

void ListItem::SetSelected(bool on) {
  if (on) {
    // In single-select mode the previous selection goes first, so at most one row stays selected.
    if (!owner_->multiSelect_) owner_->UnselectAll();
    owner_->Mark(*this, true);
    owner_->Focus(this);
  } else {
    owner_->Mark(*this, false);
    if (owner_->selectedItem_ == this) owner_->Focus(nullptr);
  }
  Touch();
}

void ListItem::EnsureVisible() {
  ListView& lv = *owner_;
  lv.SortNow();
  // Scrolls as little as needed. With topIndex 1, 10 visible rows and row 15, topIndex becomes 6,
  // showing rows 6 to 15.
  if (index_ < lv.topIndex_) {
    lv.topIndex_ = index_;
  } else if (index_ >= lv.topIndex_ + lv.visibleRows_) {
    lv.topIndex_ = index_ - lv.visibleRows_ + 1;
  }
  Touch();
}

// ---- ListItems

ListItem& ListItems::Add(int index, std::u16string key, std::u16string text, zcom::Variant icon,
                         zcom::Variant smallIcon) {
  if (index == -1) index = Count() + 1;
  if (index < 1 || index > Count() + 1) IndexOutOfBounds();
  if (!key.empty()) {
    // Keys are compared exactly, and an empty key is never checked, so many rows may have none.
    for (auto& i : items_) {
      if (i->key_ == key) throw zcom::ComError(35602, "Key is not unique in collection");
    }
  }
  auto item = std::unique_ptr<ListItem>(new ListItem(owner_));
  item->key_ = std::move(key);
  item->text_ = std::move(text);
  item->icon_ = std::move(icon);
  item->smallIcon_ = std::move(smallIcon);
  auto& ref = *item;
  // The row is registered before it is in items_; TextIndex::Add does nothing until the index is
  // first built.
  owner_.byText_.Add(&ref);
  // Appending needs no renumbering. Inserting sorts first, so the position counts among sorted
  // rows, then renumbers every row.
  if (index == Count() + 1) {
    item->index_ = index;
    items_.push_back(std::move(item));
  } else {
    owner_.SortNow();  // a position among sorted rows
    items_.insert(items_.begin() + (index - 1), std::move(item));
    Renumber();
  }
  owner_.Resort();
  NotifyChanged(owner_);
  return ref;
}

ListItem& ListItems::operator()(int index) const {
  if (index < 1 || index > Count()) IndexOutOfBounds();
  owner_.SortNow();
  return *items_[index - 1];
}

ListItem& ListItems::Item(const std::u16string& key) const {
  for (auto& i : items_) {
    if (!key.empty() && i->key_ == key) return *i;
  }
  throw zcom::ComError(35601, "Element not found");
}

void ListItems::Remove(int index) {
  ListItem& item = (*this)(index);
  // The view's pointers to the row and its text-index entries go while it is alive, because after
  // the erase they would name a destroyed row.
  owner_.Forget(&item);
  owner_.byText_.Remove(&item);
  items_.erase(items_.begin() + (index - 1));
  Renumber();
  NotifyChanged(owner_);
}

// Index() sorts first, so the number found matches the one Remove(int) checks.
void ListItems::Remove(const std::u16string& key) { Remove(Item(key).Index()); }

void ListItems::Clear() {
  // Every row goes, so nothing is left to sort, select or scroll. selectedSum_ is zeroed directly
  // because the rows are not unmarked one by one.
  owner_.sortPending_ = false;
  owner_.Focus(nullptr);
  owner_.selectedSum_ = 0;
  owner_.anchor_ = nullptr;
  owner_.topIndex_ = 1;
  owner_.byText_.Clear();
  items_.clear();
  NotifyChanged(owner_);
}

void ListItems::Renumber() {
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = static_cast<int>(i) + 1;
}

// ---- ListView

ListView::ListView(std::u16string name) : Control(std::move(name)), columns_(this), items_(*this) {}

// A window shows the new order (the sort itself waits until the order is read).
void ListView::SetSorted(bool on) {
  sorted_ = on;
  Resort();
  NotifyChanged(*this);
}

void ListView::SetSortKey(std::int16_t k) {
  if (k < 0) InvalidValue();
  sortKey_ = k;
  Resort();
  NotifyChanged(*this);
}

void ListView::SetSortOrder(std::int16_t o) {
  if (o != lvwAscending && o != lvwDescending) InvalidValue();
  sortOrder_ = o;
  Resort();
  NotifyChanged(*this);
}

void ListView::SortNow() const {
  if (!sortPending_) return;
  // The flag is cleared before the Sorted check, so a pending sort is dropped when Sorted is off.
  sortPending_ = false;
  if (!sorted_) return;
  auto text = [this](const ListItem& i) -> std::u16string_view {
    if (sortKey_ == 0) return i.text_;
    return sortKey_ <= static_cast<int>(i.subItems_.size()) ? std::u16string_view(i.subItems_[sortKey_ - 1])
                                                            : std::u16string_view();
  };
  bool descending = sortOrder_ == lvwDescending;
  // SortNow is const so readers can call it, yet it reorders the rows, which is what the
  // const_casts allow.
  auto& rows = const_cast<std::vector<std::unique_ptr<ListItem>>&>(items_.items_);
  // stable_sort keeps rows that compare equal, ignoring case, in their present order. Descending
  // flips the test rather than negating it, so ties stay stable there too.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    int c = ztext::CompareTextNoCase(text(*a), text(*b));
    return descending ? c > 0 : c < 0;
  });
  const_cast<zcontrols::ListItems&>(items_).Renumber();
  NotifyChanged(*this);
}

void ListView::Forget(ListItem* item) {
  Mark(*item, false);
  if (selectedItem_ == item) Focus(nullptr);
  if (anchor_ == item) anchor_ = nullptr;
}

namespace {
// A well-mixed 64-bit hash of a row's address (the finalizer of splitmix64).
std::uint64_t RowHash(const ListItem* item) {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
}  // namespace

void ListView::Mark(ListItem& item, bool on) {
  // Skipping an unchanged state keeps selectedSum_ from counting a row twice or subtracting one
  // never added.
  if (item.selected_ == on) return;
  item.selected_ = on;
  if (on)
    selectedSum_ += RowHash(&item);
  else
    selectedSum_ -= RowHash(&item);
}

void ListView::UnselectAll() {
  // Without severalSelected_, only selectedItem_ is unmarked, which relies on no other row being
  // selected then.
  if (severalSelected_) {
    for (auto& row : items_.items_) Mark(*row, false);
    severalSelected_ = multiSelect_;
  } else if (selectedItem_) {
    Mark(*selectedItem_, false);
  }
}

void ListView::SetSelectedItem(ListItem* item) {
  if (item) {
    item->SetSelected(true);
  } else if (selectedItem_) {
    selectedItem_->SetSelected(false);
  }
}

// ---- the text index

void ListView::TextIndex::Add(ListItem* item) {
  if (!made_) return;
  // exact_ keys on the text as it is and folded_ on its case-folded form, so both kinds of
  // whole-text search are lookups. Rows with equal texts share one list.
  exact_[item->Text()].push_back(item);
  folded_[ztext::FoldCase(item->Text())].push_back(item);
}

void ListView::TextIndex::Erase(Map& map, const std::u16string& key, ListItem* item) {
  auto it = map.find(key);
  if (it == map.end()) return;
  std::erase(it->second, item);
  if (it->second.empty()) map.erase(it);
}

void ListView::TextIndex::Remove(ListItem* item) {
  if (!made_) return;
  Erase(exact_, item->Text(), item);
  Erase(folded_, ztext::FoldCase(item->Text()), item);
}

void ListView::TextIndex::Clear() {
  exact_.clear();
  folded_.clear();
  made_ = false;
}

ListItem* ListView::TextIndex::First(const std::vector<std::unique_ptr<ListItem>>& rows, const std::u16string& text,
                                     bool exact, int start) {
  // The index is built on the first lookup from all rows; before that, Add and Remove skip all
  // work.
  if (!made_) {
    made_ = true;
    for (const auto& row : rows) Add(row.get());
  }
  const Map& map = exact ? exact_ : folded_;
  auto it = map.find(exact ? text : ztext::FoldCase(text));
  if (it == map.end()) return nullptr;
  ListItem* best = nullptr;
  // Picks, among the rows with this text, the one with the smallest index at or after start. With
  // rows 2, 5 and 9 and start 3, it gives row 5.
  for (ListItem* item : it->second)
    if (item->index_ >= start && (!best || item->index_ < best->index_)) best = item;
  return best;
}

ListItem* ListView::FindItemExact(const std::u16string& text) const {
  SortNow();
  return byText_.First(items_.items_, text, true, 1);
}

ListItem* ListView::FindItem(const std::u16string& text, std::int16_t where, int start, std::int16_t match) const {
  if (start < 1) start = 1;
  // Whole-text matches on item text use the folded index, ignoring case as the scan below does.
  // Partial matches and other fields walk the rows from start.
  if (where == lvwText && match != lvwPartial) {
    SortNow();
    return byText_.First(items_.items_, text, false, start);
  }
  for (int i = start; i <= items_.Count(); ++i) {
    ListItem& item = items_(i);
    std::vector<std::u16string_view> fields;
    if (where == lvwText) {
      fields.push_back(item.text_);
    } else if (where == lvwSubItem) {
      for (auto& s : item.subItems_) fields.push_back(s);
    } else if (where == lvwTag) {
      fields.push_back(item.tag_);
    }
    for (auto f : fields) {
      // Partial is a prefix test: "Ap" finds "apple" but not "Map".
      bool hit = match == lvwPartial
                     ? f.size() >= text.size() && ztext::CompareTextNoCase(f.substr(0, text.size()), text) == 0
                     : ztext::CompareTextNoCase(f, text) == 0;
      if (hit) return &item;
    }
  }
  return nullptr;
}

void ListView::Select(ListItem& item, std::int16_t shift) {
  SortNow();
  // Bit 1 of shift extends a range and bit 2 is Ctrl. A range needs an anchor other than the
  // clicked row, and the anchor stays put so later ranges extend from it.
  const bool ctrl = (shift & 2) != 0;
  const bool range = (shift & 1) != 0 && anchor_ && anchor_ != &item;
  if (multiSelect_ && range) {
    const int from = std::min(anchor_->index_, item.index_);
    const int to = std::max(anchor_->index_, item.index_);
    // Rows between anchor and item are selected. With Ctrl the rows outside keep their state;
    // without it they are cleared.
    for (auto& row : items_.items_)
      if (row->index_ >= from && row->index_ <= to)
        Mark(*row, true);
      else if (!ctrl)
        Mark(*row, false);
    Focus(&item);
  } else if (multiSelect_ && ctrl) {
    item.SetSelected(!item.selected_);
    if (item.selected_) Focus(&item);
    anchor_ = &item;
  } else {
    UnselectAll();
    item.SetSelected(true);
    anchor_ = &item;
  }
  NotifyChanged(*this);
}

bool ListView::UserClickItem(ListItem& item, std::int16_t button, std::int16_t shift) {
  if (!InputEnabled() || !Visible() || item.owner_ != this) return false;
  const SelectionState before = Selection();
  Select(item, shift);
  SelectionChangedSince(before);
  // Rows are 240 high and the point is the middle of the row, so row 3 with topIndex 1 gives y
  // 600.
  float y = static_cast<float>((item.index_ - topIndex_) * 240 + 120);
  MouseDown(button, shift, 120.0f, y);
  ItemClick(item);
  Click();
  return true;
}

bool ListView::UserSelectAll() {
  if (!InputEnabled() || !Visible() || !multiSelect_ || items_.items_.empty()) return false;
  SortNow();
  const SelectionState before = Selection();
  for (auto& row : items_.items_) Mark(*row, true);
  // The focus stays on the current row if there is one, else it goes to the first, and an existing
  // anchor is kept.
  ListItem& focused = selectedItem_ ? *selectedItem_ : *items_.items_.front();
  Focus(&focused);
  if (!anchor_) anchor_ = &focused;
  NotifyChanged(*this);
  SelectionChangedSince(before);
  ItemClick(focused);
  Click();
  return true;
}

bool ListView::UserKeySelect(ListItem& item, std::int16_t shift) {
  if (!InputEnabled() || !Visible() || item.owner_ != this) return false;
  const SelectionState before = Selection();
  // Only bit 1 passes, so keys extend a range but never toggle rows as Ctrl clicks do.
  Select(item, static_cast<std::int16_t>(shift & 1));
  SelectionChangedSince(before);
  return true;
}

bool ListView::UserKeyClick() {
  if (!InputEnabled() || !Visible() || !selectedItem_) return false;
  ListItem& item = *selectedItem_;
  ItemClick(item);
  Click();
  return true;
}

bool ListView::UserHoverItem(ListItem& item) {
  if (!InputEnabled() || !Visible() || item.owner_ != this || (exStyle_ & LVS_EX_TRACKSELECT) == 0) return false;
  const SelectionState before = Selection();
  Select(item, 0);
  SelectionChangedSince(before);
  return true;
}

bool ListView::UserDragOver(Control* source, float x, float y, std::int16_t state) {
  if (!InputEnabled() || !Visible()) return false;
  DragOver(source, x, y, state);
  return true;
}

bool ListView::UserClickColumn(ColumnHeader& column) {
  if (!InputEnabled() || !Visible()) return false;
  ColumnClick(column);
  return true;
}

bool ListView::UserClickEmpty(std::int16_t button, std::int16_t shift) {
  if (!InputEnabled() || !Visible()) return false;
  // The point lies in the row just below the last visible one.
  MouseDown(button, shift, 120.0f, static_cast<float>(visibleRows_ * 240 + 120));
  Click();
  return true;
}

}  // namespace zcontrols
