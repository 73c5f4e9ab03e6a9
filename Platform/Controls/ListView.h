// The list view of the common controls, headless: items with sub-items, column headers,
// selection, sorting by column text, and the window-level style state (extended style bits,
// header font) that the styling utilities read and write.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Com/Variant.h"
#include "Control.h"
#include "Fonts.h"

namespace zcontrols {

inline constexpr std::int16_t lvwIcon = 0;
inline constexpr std::int16_t lvwSmallIcon = 1;
inline constexpr std::int16_t lvwList = 2;
inline constexpr std::int16_t lvwReport = 3;

inline constexpr std::int16_t lvwAscending = 0;
inline constexpr std::int16_t lvwDescending = 1;

inline constexpr std::int16_t lvwColumnLeft = 0;
inline constexpr std::int16_t lvwColumnRight = 1;
inline constexpr std::int16_t lvwColumnCenter = 2;

// FindItem: what to search, and whole or partial match.
inline constexpr std::int16_t lvwText = 0;
inline constexpr std::int16_t lvwSubItem = 1;
inline constexpr std::int16_t lvwTag = 2;
inline constexpr std::int16_t lvwWholeWord = 0;
inline constexpr std::int16_t lvwPartial = 1;

// Extended styles of the list window that change what the person's input does (ExtendedStyle).
inline constexpr std::int32_t LVS_EX_TRACKSELECT = 8;         // resting the pointer on a row selects it
inline constexpr std::int32_t LVS_EX_ONECLICKACTIVATE = 64;   // the row under the pointer is hot; one click activates
inline constexpr std::int32_t LVS_EX_TWOCLICKACTIVATE = 128;  // the row under the pointer is hot

// DragOver's State: the dragged thing came in, went out, or moved inside.
inline constexpr std::int16_t vbEnter = 0;
inline constexpr std::int16_t vbLeave = 1;
inline constexpr std::int16_t vbOver = 2;

class ListView;

class ColumnHeader {
 public:
  int Index() const { return index_; }
  int SubItemIndex() const { return index_ - 1; }
  const std::u16string& Key() const { return key_; }
  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string t) {
    text_ = std::move(t);
    Touch();
  }
  double Width() const { return width_; }
  void SetWidth(double w) {
    width_ = w;
    widthGiven_ = true;
    Touch();
  }
  // False while the column has the width it got for want of one (a window sizes it to its content).
  bool WidthGiven() const { return widthGiven_; }
  std::int16_t Alignment() const { return alignment_; }
  void SetAlignment(std::int16_t a) {
    alignment_ = a;
    Touch();
  }

 private:
  friend class ColumnHeaders;
  void Touch() const {
    if (owner_) NotifyChanged(*owner_);
  }
  const Control* owner_ = nullptr;
  int index_ = 0;
  std::u16string key_;
  std::u16string text_;
  double width_ = 1440;
  bool widthGiven_ = false;
  std::int16_t alignment_ = lvwColumnLeft;
};

// Columns, 1-based.
class ColumnHeaders {
 public:
  explicit ColumnHeaders(const Control* owner = nullptr) : owner_(owner) {}
  // index -1 appends; the first column is always left-aligned. Without a width a column is 1,440
  // twips wide (WidthGiven false).
  ColumnHeader& Add(int index = -1, std::u16string key = u"", std::u16string text = u"",
                    std::optional<double> width = std::nullopt, std::int16_t alignment = lvwColumnLeft);
  int Count() const { return static_cast<int>(cols_.size()); }
  ColumnHeader& operator()(int index) const;  // error 35600 when out of range
  void Remove(int index);
  void Clear();

 private:
  void Renumber();
  void Touch() const {
    if (owner_) NotifyChanged(*owner_);
  }
  const Control* owner_;
  std::vector<std::unique_ptr<ColumnHeader>> cols_;
};

class ListItem {
 public:
  int Index() const;
  const std::u16string& Key() const { return key_; }
  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string t);
  const std::u16string& Tag() const { return tag_; }
  void SetTag(std::u16string t) { tag_ = std::move(t); }
  const zcom::Variant& Icon() const { return icon_; }
  void SetIcon(zcom::Variant v) {
    icon_ = std::move(v);
    Touch();
  }
  const zcom::Variant& SmallIcon() const { return smallIcon_; }
  void SetSmallIcon(zcom::Variant v) {
    smallIcon_ = std::move(v);
    Touch();
  }
  // Sub-items 1 to the column count minus 1 (else error 380); unset ones read "".
  std::u16string SubItems(int index) const;
  void SetSubItems(int index, std::u16string text);
  bool Selected() const { return selected_; }
  // Selecting one item of a single-selection list clears the others; it becomes SelectedItem.
  void SetSelected(bool on);
  // Drawn dimmed (a converted file, a cut item).
  bool Ghosted() const { return ghosted_; }
  void SetGhosted(bool on) {
    ghosted_ = on;
    Touch();
  }
  // Scrolls the list so that the item is in view.
  void EnsureVisible();

 private:
  friend class ListItems;
  friend class ListView;
  explicit ListItem(ListView& owner) : owner_(&owner) {}
  void Touch() const;
  ListView* owner_;
  int index_ = 0;
  std::u16string key_;
  std::u16string text_;
  std::u16string tag_;
  zcom::Variant icon_;
  zcom::Variant smallIcon_;
  std::vector<std::u16string> subItems_;
  bool selected_ = false;
  bool ghosted_ = false;
};

// Rows, 1-based, in display order (sorted when the list is).
class ListItems {
 public:
  explicit ListItems(ListView& owner) : owner_(owner) {}
  // index -1 appends (a sorted list puts the item at its place); a key already used raises
  // error 35602.
  ListItem& Add(int index = -1, std::u16string key = u"", std::u16string text = u"",
                zcom::Variant icon = zcom::Variant(), zcom::Variant smallIcon = zcom::Variant());
  int Count() const { return static_cast<int>(items_.size()); }
  ListItem& operator()(int index) const;            // error 35600 when out of range
  ListItem& Item(const std::u16string& key) const;  // error 35601 when no item has the key
  void Remove(int index);
  void Remove(const std::u16string& key);
  void Clear();

 private:
  friend class ListView;
  friend class ListItem;
  void Renumber();
  ListView& owner_;
  std::vector<std::unique_ptr<ListItem>> items_;
};

class ListView : public Control {
 public:
  explicit ListView(std::u16string name = u"");

  zcontrols::ColumnHeaders& ColumnHeaders() { return columns_; }
  const zcontrols::ColumnHeaders& ColumnHeaders() const { return columns_; }
  zcontrols::ListItems& ListItems() { return items_; }
  const zcontrols::ListItems& ListItems() const { return items_; }

  std::int16_t View() const { return view_; }
  void SetView(std::int16_t v) {
    view_ = v;
    NotifyChanged(*this);
  }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool on) {
    multiSelect_ = on;
    if (on) severalSelected_ = true;
    NotifyChanged(*this);
  }

  // Sorting compares the texts of column SortKey (0 = the item's text, n = sub-item n), case
  // ignored; equal texts keep their order. While Sorted, a change of the three, an added item or a
  // changed sort text marks the list unsorted, and it is sorted once when its order is next read
  // (an item by position, an item's Index, FindItem, a click, EnsureVisible, Refresh): adding
  // many rows costs one sort, not one per row.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  std::int16_t SortKey() const { return sortKey_; }
  void SetSortKey(std::int16_t k);
  std::int16_t SortOrder() const { return sortOrder_; }
  void SetSortOrder(std::int16_t o);

  // The focused item, or nullptr (Nothing).
  ListItem* SelectedItem() const { return selectedItem_; }
  void SetSelectedItem(ListItem* item);
  // First item from `start` (1-based) whose text, sub-item or tag matches, case ignored; nullptr if
  // none. A whole-text search goes through an index kept with the rows (its cost does not grow
  // with the row count); the other searches read the rows in turn.
  ListItem* FindItem(const std::u16string& text, std::int16_t where = lvwText, int start = 1,
                     std::int16_t match = lvwWholeWord) const;
  // The first item in display order whose text is exactly `text`, case included; nullptr if none.
  // Through the same index: for a command that must act on one name and no other.
  ListItem* FindItemExact(const std::u16string& text) const;

  // Rows the window shows at once, and the first one shown (1-based); EnsureVisible moves it.
  int VisibleRows() const { return visibleRows_; }
  void SetVisibleRows(int n) { visibleRows_ = n < 1 ? 1 : n; }
  int TopIndex() const { return topIndex_; }
  // A window tells the list the first row it shows after the person scrolled it.
  void SetTopIndex(int i) { topIndex_ = i < 1 ? 1 : i; }
  void Refresh() {
    SortNow();
    ++refreshCount_;
    NotifyChanged(*this);
  }
  int RefreshCount() const { return refreshCount_; }

  // Window-level state reached by the styling utilities.
  std::int32_t ExtendedStyle() const { return exStyle_; }
  void SetExtendedStyle(std::int32_t s) {
    exStyle_ = s;
    NotifyChanged(*this);
  }
  // The column header window's style bits; a new list's header is drawn as push buttons.
  static constexpr std::int32_t HDS_BUTTONS = 2;
  std::int32_t HeaderStyle() const { return headerStyle_; }
  void SetHeaderStyle(std::int32_t s) {
    headerStyle_ = s;
    NotifyChanged(*this);
  }
  // The column header's font handle (Fonts.h); kDefaultGuiFont until styled.
  std::int32_t HeaderFont() const { return headerFont_; }
  void SetHeaderFont(std::int32_t handle) {
    headerFont_ = handle;
    NotifyChanged(*this);
  }

  // User gestures: a row click (the row is selected, then SelectionChanged when that changed the
  // selection, MouseDown, ItemClick, Click); a column-header click (ColumnClick); a click on the
  // empty area (MouseDown, Click).
  // In a MultiSelect list, Ctrl (shift & 2) toggles the clicked row and keeps the others; Shift
  // (shift & 1) selects the rows from the anchor (the row last clicked without Shift) to the
  // clicked one in displayed order, the others kept only with Ctrl too. The clicked row becomes
  // the focused one (SelectedItem); ItemClick names only the clicked row.
  bool UserClickItem(ListItem& item, std::int16_t button = 1, std::int16_t shift = 0);
  // Select-all from the keyboard (MultiSelect lists only; false otherwise): every row is selected,
  // the focused row stays focused (the first row when none was), then SelectionChanged (when rows
  // were added to the selection), ItemClick for the focused row, Click.
  bool UserSelectAll();
  bool UserClickColumn(ColumnHeader& column);
  bool UserClickEmpty(std::int16_t button = 1, std::int16_t shift = 0);
  // A keyboard move (arrows, Home, End, paging, type-ahead) to a row: it becomes the selected and
  // focused row (with Shift in a MultiSelect list, the rows from the anchor to it), then
  // SelectionChanged when that changed the selection. A key only selects: it does not run what a
  // click runs (no MouseDown, ItemClick or Click).
  bool UserKeySelect(ListItem& item, std::int16_t shift = 0);
  // Space on the focused row: ItemClick for it, then Click (no MouseDown: no button was pressed).
  // False when no row is focused.
  bool UserKeyClick();
  // The pointer rests on a row. With LVS_EX_TRACKSELECT the row becomes the only selected one and
  // the focused one, then SelectionChanged when that changed the selection (no click event);
  // otherwise nothing happens (false).
  bool UserHoverItem(ListItem& item);
  // Something dragged over the list (DragOver): `source` is the control dragged, nullptr for
  // something from outside the program; x, y in twips; state vbEnter, vbLeave or vbOver.
  bool UserDragOver(Control* source, float x, float y, std::int16_t state = vbOver);

  Event<> Click;
  Event<ListItem&> ItemClick;
  // The person changed which rows are selected, or which one is focused, however he did it: a
  // click, a key, type-ahead, the resting pointer, select-all. Whatever a form enables from the
  // selection follows it here. Changes made by code raise nothing (the code knows what it did).
  Event<> SelectionChanged;
  Event<ColumnHeader&> ColumnClick;
  Event<std::int16_t, std::int16_t, float, float> MouseDown;  // Button, Shift, x, y (twips)
  Event<Control*, float, float, std::int16_t> DragOver;       // Source, x, y (twips), State

 private:
  friend class ListItem;
  friend class ListItems;
  void Resort() { sortPending_ = sorted_; }
  // Selects as a press on the row with those Shift and Ctrl keys selects (no event).
  void Select(ListItem& item, std::int16_t shift);
  void SortNow() const;  // the pending sort, if any
  void Forget(ListItem* item);
  // Marks a row selected or not, keeping selectedSum_: the sum over the selected rows of a hash
  // of each, so that a gesture tells in constant time whether it changed the set of selected rows
  // (a row unselected and selected again on the way leaves the sum as it was).
  void Mark(ListItem& item, bool on);
  void Focus(ListItem* item) { selectedItem_ = item; }
  struct SelectionState {
    std::uint64_t sum;
    const ListItem* focused;
    bool operator==(const SelectionState&) const = default;
  };
  SelectionState Selection() const { return {selectedSum_, selectedItem_}; }
  // Raises SelectionChanged when the selection differs from `before`.
  void SelectionChangedSince(const SelectionState& before) {
    if (!(Selection() == before)) SelectionChanged();
  }
  // Unselects every row; in time independent of the number of rows while only one row at a
  // time can have been selected (the selected item).
  void UnselectAll();
  // Rows by their text, exact and case-folded: made at the first look-up (a list that is only
  // filled and shown pays nothing for it), then kept as rows are added, renamed and removed.
  class TextIndex {
   public:
    void Add(ListItem* item);
    void Remove(ListItem* item);
    void Clear();
    // The row of the bucket first in display order, from position `start` on; `rows` are the
    // list's rows, from which the index is made the first time.
    ListItem* First(const std::vector<std::unique_ptr<ListItem>>& rows, const std::u16string& text, bool exact,
                    int start);

   private:
    using Map = std::unordered_map<std::u16string, std::vector<ListItem*>>;
    static void Erase(Map& map, const std::u16string& key, ListItem* item);
    Map exact_, folded_;
    bool made_ = false;
  };
  zcontrols::ColumnHeaders columns_;
  zcontrols::ListItems items_;
  std::int16_t view_ = lvwIcon;
  bool multiSelect_ = false;
  // False while no row but selectedItem_ can be selected (the list has been single-select since
  // its selection was last cleared row by row).
  bool severalSelected_ = false;
  bool sorted_ = false;
  mutable bool sortPending_ = false;
  std::int16_t sortKey_ = 0;
  std::int16_t sortOrder_ = lvwAscending;
  ListItem* selectedItem_ = nullptr;
  ListItem* anchor_ = nullptr;  // where a Shift+click range starts
  std::uint64_t selectedSum_ = 0;
  int visibleRows_ = 10;
  int topIndex_ = 1;
  int refreshCount_ = 0;
  std::int32_t exStyle_ = 0;
  std::int32_t headerFont_ = kDefaultGuiFont;
  std::int32_t headerStyle_ = HDS_BUTTONS;
  mutable TextIndex byText_;
};

}  // namespace zcontrols
