#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Controls/ListView.h"

using namespace zcontrols;

namespace {

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lv.SetView(lvwReport);
    lv.ColumnHeaders().Add(-1, u"", u"FileName");
    lv.ColumnHeaders().Add(-1, u"", u"Content-Type");
    lv.ColumnHeaders().Add(-1, u"", u"Length", 720, lvwColumnRight);
    struct Row {
      const char16_t *name, *type, *length;
    };
    for (Row r : {Row{u"index.html", u"text/html", u"900"}, Row{u"B.gif", u"image/gif", u"10"},
                  Row{u"a.txt", u"text/plain", u"2000"}, Row{u"c.css", u"text/css", u"10"}}) {
      auto& item = lv.ListItems().Add(-1, u"", r.name);
      item.SetSubItems(1, r.type);
      item.SetSubItems(2, r.length);
    }
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> v;
    for (int i = 1; i <= lv.ListItems().Count(); ++i) v.push_back(lv.ListItems()(i).Text());
    return v;
  }
  ListView lv{u"RemoteSystemFiles"};
};

TEST_F(ListViewTest, SortsByTheTextOfTheChosenColumn) {
  struct Case {
    std::int16_t key, order;
    std::vector<std::u16string> expected;
  };
  const std::vector<Case> cases = {
      {0, lvwAscending, {u"a.txt", u"B.gif", u"c.css", u"index.html"}},  // case ignored
      {0, lvwDescending, {u"index.html", u"c.css", u"B.gif", u"a.txt"}},
      {1, lvwAscending, {u"B.gif", u"c.css", u"index.html", u"a.txt"}},
      // Lengths compare as text, not as numbers; equal texts keep their order.
      {2, lvwAscending, {u"B.gif", u"c.css", u"a.txt", u"index.html"}},
  };
  lv.SetSorted(true);
  for (const auto& c : cases) {
    lv.SetSortKey(c.key);
    lv.SetSortOrder(c.order);
    EXPECT_EQ(Texts(), c.expected) << "key " << c.key << " order " << c.order;
    for (int i = 1; i <= lv.ListItems().Count(); ++i) EXPECT_EQ(lv.ListItems()(i).Index(), i);
  }
  // While sorted, an added row goes to its place.
  lv.SetSortKey(0);
  lv.SetSortOrder(lvwAscending);
  lv.ListItems().Add(-1, u"", u"b.htm");
  EXPECT_EQ(lv.ListItems()(3).Text(), u"b.htm");
}

TEST_F(ListViewTest, RowClickSelectsThenRaisesMouseDownItemClickClick) {
  std::vector<std::string> events;
  lv.MouseDown = [&](std::int16_t button, std::int16_t, float, float) {
    events.push_back("MouseDown" + std::to_string(button) + ":" +
                     (lv.SelectedItem()
                          ? std::string(lv.SelectedItem()->Text().begin(), lv.SelectedItem()->Text().end())
                          : std::string("none")));
  };
  lv.ItemClick = [&](ListItem& item) { events.push_back("ItemClick" + std::to_string(item.Index())); };
  lv.Click = [&] { events.push_back("Click"); };
  lv.ColumnClick = [&](ColumnHeader& c) { events.push_back("ColumnClick" + std::to_string(c.Index())); };

  EXPECT_TRUE(lv.UserClickItem(lv.ListItems()(3)));
  EXPECT_TRUE(lv.UserClickColumn(lv.ColumnHeaders()(2)));
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown1:a.txt", "ItemClick3", "Click", "ColumnClick2"}));

  // Single selection: a second click moves the selection.
  lv.UserClickItem(lv.ListItems()(1));
  EXPECT_FALSE(lv.ListItems()(3).Selected());
  EXPECT_EQ(lv.SelectedItem(), &lv.ListItems()(1));

  // Multi-selection with Ctrl keeps the others.
  lv.SetMultiSelect(true);
  lv.UserClickItem(lv.ListItems()(2), 1, 2);
  EXPECT_TRUE(lv.ListItems()(1).Selected());
  EXPECT_TRUE(lv.ListItems()(2).Selected());

  lv.SetEnabled(false);
  EXPECT_FALSE(lv.UserClickItem(lv.ListItems()(1)));
}

TEST_F(ListViewTest, ShiftClickRangesFromTheAnchorInShownOrderAndSelectAll) {
  // Rows as added: index.html B.gif a.txt c.css; sorted: a.txt B.gif c.css index.html.
  lv.SetMultiSelect(true);
  lv.SetSorted(true);
  std::vector<std::u16string> clicked;
  lv.ItemClick = [&](ListItem& item) { clicked.push_back(item.Text()); };
  auto selected = [&] {
    std::u16string s;
    for (int i = 1; i <= lv.ListItems().Count(); ++i)
      if (lv.ListItems()(i).Selected()) s += lv.ListItems()(i).Text().substr(0, 1);
    return s;
  };
  struct Step {
    int row;  // shown position; 0 = select all
    std::int16_t shift;
    std::u16string selected;
  };
  for (const Step& s : {Step{2, 0, u"B"}, Step{4, 1, u"Bci"}, Step{1, 1, u"aB"}, Step{4, 2, u"aBi"},
                        Step{3, 3, u"aBci"}, Step{0, 0, u"aBci"}}) {
    if (s.row == 0)
      EXPECT_TRUE(lv.UserSelectAll());
    else
      EXPECT_TRUE(lv.UserClickItem(lv.ListItems()(s.row), 1, s.shift));
    EXPECT_EQ(selected(), s.selected) << s.row << " shift " << s.shift;
  }
  EXPECT_EQ(clicked,
            (std::vector<std::u16string>{u"B.gif", u"index.html", u"a.txt", u"index.html", u"c.css", u"c.css"}))
      << "ItemClick names the clicked row only; select-all names the focused one";

  // A removed anchor: Shift+click is a plain click.
  lv.UserClickItem(lv.ListItems()(2));
  lv.ListItems().Remove(2);
  lv.UserClickItem(lv.ListItems()(3), 1, 1);
  EXPECT_EQ(selected(), u"i");

  lv.SetMultiSelect(false);
  EXPECT_FALSE(lv.UserSelectAll());

  // Back to one row at a time: rows left selected by the multiple selection go at the next click
  // or selection, and from then on one row is selected at a time.
  lv.SetMultiSelect(true);
  EXPECT_TRUE(lv.UserSelectAll());
  lv.SetMultiSelect(false);
  lv.ListItems()(2).SetSelected(true);
  EXPECT_EQ(selected(), u"c");
  lv.UserClickItem(lv.ListItems()(1));
  EXPECT_EQ(selected(), u"a");
  lv.ListItems()(3).SetSelected(true);
  lv.UserClickItem(lv.ListItems()(3));
  EXPECT_EQ(selected(), u"i");
  lv.ListItems()(3).SetSelected(false);
  lv.UserClickItem(lv.ListItems()(2));
  EXPECT_EQ(selected(), u"c");
}

// Keys and the resting pointer select without a click event, only SelectionChanged; Space on the
// focused row and a drag over the list raise theirs; a disabled list takes none of them.
TEST_F(ListViewTest, KeysAndHoverSelectWithoutAClickSpaceAndDragRaiseTheirEvents) {
  std::vector<std::string> events;
  lv.MouseDown = [&](std::int16_t, std::int16_t, float, float) { events.push_back("MouseDown"); };
  lv.ItemClick = [&](ListItem& item) { events.push_back("ItemClick" + std::to_string(item.Index())); };
  lv.Click = [&] { events.push_back("Click"); };
  lv.SelectionChanged = [&] { events.push_back("SelectionChanged"); };
  lv.DragOver = [&](Control* source, float x, float y, std::int16_t state) {
    events.push_back("DragOver" + std::string(source ? "+" : "-") + std::to_string(static_cast<int>(x)) + "," +
                     std::to_string(static_cast<int>(y)) + ":" + std::to_string(state));
  };
  EXPECT_FALSE(lv.UserKeyClick()) << "no focused row yet";
  EXPECT_TRUE(lv.UserKeySelect(lv.ListItems()(2)));
  EXPECT_EQ(lv.SelectedItem(), &lv.ListItems()(2));
  EXPECT_EQ(events, (std::vector<std::string>{"SelectionChanged"}));
  lv.SetMultiSelect(true);
  EXPECT_TRUE(lv.UserKeySelect(lv.ListItems()(4), 1));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lv.ListItems()(i).Selected(), i >= 2) << i;
  EXPECT_TRUE(lv.UserKeyClick());
  EXPECT_EQ(events, (std::vector<std::string>{"SelectionChanged", "SelectionChanged", "ItemClick4", "Click"}));
  events.clear();

  EXPECT_FALSE(lv.UserHoverItem(lv.ListItems()(1))) << "hover selection is a style of the list";
  EXPECT_FALSE(lv.ListItems()(1).Selected());
  lv.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT);
  EXPECT_TRUE(lv.UserHoverItem(lv.ListItems()(1)));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lv.ListItems()(i).Selected(), i == 1) << i;
  EXPECT_EQ(lv.SelectedItem(), &lv.ListItems()(1));
  EXPECT_EQ(events, (std::vector<std::string>{"SelectionChanged"}));
  events.clear();

  ListView other(u"Other");
  EXPECT_TRUE(lv.UserDragOver(nullptr, 120, 240, vbEnter));
  EXPECT_TRUE(lv.UserDragOver(&other, 360, 480));
  EXPECT_TRUE(lv.UserDragOver(nullptr, 0, 0, vbLeave));
  EXPECT_EQ(events, (std::vector<std::string>{"DragOver-120,240:0", "DragOver+360,480:2", "DragOver-0,0:1"}));

  events.clear();
  lv.SetEnabled(false);
  EXPECT_FALSE(lv.UserKeySelect(lv.ListItems()(3)));
  EXPECT_FALSE(lv.UserKeyClick());
  EXPECT_FALSE(lv.UserHoverItem(lv.ListItems()(3)));
  EXPECT_FALSE(lv.UserDragOver(nullptr, 0, 0));
  EXPECT_FALSE(lv.ListItems()(3).Selected());
  EXPECT_TRUE(events.empty());
}

// SelectionChanged comes for every gesture that changes the selected rows or the focused row, and
// only then: a gesture that leaves the selection as it was (the selected row clicked again, a key
// or the pointer on it) raises none, nor does code. In a click it comes before MouseDown.
TEST_F(ListViewTest, SelectionChangedFollowsEveryChangeOfTheSelectionByTheUser) {
  lv.SetExtendedStyle(LVS_EX_TRACKSELECT);
  std::vector<std::string> events;
  lv.MouseDown = [&](std::int16_t, std::int16_t, float, float) { events.push_back("MouseDown"); };
  lv.SelectionChanged = [&] {
    std::string s = "Changed:";
    for (int i = 1; i <= lv.ListItems().Count(); ++i)
      if (lv.ListItems()(i).Selected()) s += std::to_string(i);
    s += lv.SelectedItem() ? "@" + std::to_string(lv.SelectedItem()->Index()) : "@-";
    events.push_back(s);
  };
  enum class Gesture { kClick, kKey, kHover, kSelectAll, kCode };
  struct Case {
    bool multi;
    Gesture gesture;
    int row;
    std::int16_t shift;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {false, Gesture::kClick, 2, 0, {"Changed:2@2", "MouseDown"}},
      {false, Gesture::kClick, 2, 0, {"MouseDown"}},  // the selected row again
      {false, Gesture::kKey, 3, 0, {"Changed:3@3"}},
      {false, Gesture::kKey, 3, 0, {}},
      {false, Gesture::kHover, 1, 0, {"Changed:1@1"}},
      {false, Gesture::kHover, 1, 0, {}},
      {false, Gesture::kCode, 4, 0, {}},
      {false, Gesture::kSelectAll, 0, 0, {}},  // one row at a time: no select-all
      {true, Gesture::kKey, 1, 0, {"Changed:1@1"}},
      {true, Gesture::kKey, 3, 1, {"Changed:123@3"}},                // Shift: a range from the anchor
      {true, Gesture::kClick, 3, 2, {"Changed:12@-", "MouseDown"}},  // Ctrl: the row leaves the selection
      {true, Gesture::kClick, 3, 2, {"Changed:123@3", "MouseDown"}},
      {true, Gesture::kSelectAll, 0, 0, {"Changed:1234@3"}},
      {true, Gesture::kSelectAll, 0, 0, {}},
      {true, Gesture::kClick, 4, 0, {"Changed:4@4", "MouseDown"}},
  };
  for (const Case& c : cases) {
    lv.SetMultiSelect(c.multi);
    events.clear();
    ListItem* item = c.row > 0 ? &lv.ListItems()(c.row) : nullptr;
    switch (c.gesture) {
      case Gesture::kClick: lv.UserClickItem(*item, 1, c.shift); break;
      case Gesture::kKey: lv.UserKeySelect(*item, c.shift); break;
      case Gesture::kHover: lv.UserHoverItem(*item); break;
      case Gesture::kSelectAll: lv.UserSelectAll(); break;
      case Gesture::kCode: item->SetSelected(true); break;
    }
    EXPECT_EQ(events, c.expected) << "row " << c.row << " gesture " << static_cast<int>(c.gesture) << " multi "
                                  << c.multi << " shift " << c.shift;
  }
  // A row removed or the list cleared by code takes its selection along without an event, and
  // the next gesture compares with what is left.
  lv.ListItems().Remove(4);
  events.clear();
  lv.UserKeySelect(lv.ListItems()(1));
  EXPECT_EQ(events, (std::vector<std::string>{"Changed:1@1"}));
  lv.ListItems().Clear();
  lv.ListItems().Add(-1, u"", u"again");
  events.clear();
  lv.UserHoverItem(lv.ListItems()(1));
  EXPECT_EQ(events, (std::vector<std::string>{"Changed:1@1"}));
}

TEST_F(ListViewTest, RemoveClearFindAndKeys) {
  lv.ListItems()(2).SetSelected(true);
  lv.ListItems().Remove(2);
  EXPECT_EQ(lv.SelectedItem(), nullptr) << "a removed item is no longer selected";
  EXPECT_EQ(lv.ListItems().Count(), 3);
  EXPECT_EQ(lv.ListItems()(2).Text(), u"a.txt");
  EXPECT_EQ(lv.ListItems()(2).Index(), 2);

  EXPECT_EQ(lv.FindItem(u"A.TXT"), &lv.ListItems()(2));
  EXPECT_EQ(lv.FindItem(u"a."), nullptr);
  EXPECT_EQ(lv.FindItem(u"a.", lvwText, 1, lvwPartial), &lv.ListItems()(2));
  EXPECT_EQ(lv.FindItem(u"text/css", lvwSubItem), &lv.ListItems()(3));

  lv.ListItems().Add(-1, u"k1", u"keyed");
  EXPECT_THROW(lv.ListItems().Add(-1, u"k1", u"again"), zcom::ComError);
  EXPECT_EQ(lv.ListItems().Item(u"k1").Text(), u"keyed");
  EXPECT_THROW(lv.ListItems()(9), zcom::ComError);
  EXPECT_THROW(lv.ListItems()(1).SetSubItems(3, u"no such column"), zcom::ComError);

  lv.ListItems().Clear();
  EXPECT_EQ(lv.ListItems().Count(), 0);
  EXPECT_EQ(lv.SelectedItem(), nullptr);
}

TEST_F(ListViewTest, EnsureVisibleScrollsTheLastLineIntoView) {
  lv.SetVisibleRows(3);
  for (int i = 0; i < 20; ++i) {
    auto& line = lv.ListItems().Add(-1, u"", u"line");
    line.EnsureVisible();
    EXPECT_LE(lv.TopIndex(), line.Index());
    EXPECT_GT(lv.TopIndex() + lv.VisibleRows(), line.Index());
  }
  lv.ListItems()(1).EnsureVisible();
  EXPECT_EQ(lv.TopIndex(), 1);
}

TEST(ListItemsTest, IndexesFollowInsertionsAndRemovalsAnywhere) {
  ListView lv;
  auto check = [&](std::vector<std::u16string> expected) {
    std::vector<std::u16string> texts;
    for (int i = 1; i <= lv.ListItems().Count(); ++i) {
      EXPECT_EQ(lv.ListItems()(i).Index(), i);
      texts.push_back(lv.ListItems()(i).Text());
    }
    EXPECT_EQ(texts, expected);
  };
  lv.ListItems().Add(-1, u"", u"b");
  lv.ListItems().Add(-1, u"", u"d");
  lv.ListItems().Add(1, u"", u"a");
  lv.ListItems().Add(3, u"", u"c");
  check({u"a", u"b", u"c", u"d"});
  lv.ListItems().Remove(2);
  check({u"a", u"c", u"d"});
  lv.ListItems().Remove(3);
  check({u"a", u"c"});
}

}  // namespace

namespace {

// Rows added to a sorted list are sorted once, when the order is next read: every way of reading
// it sees the sorted order, and items added at a position go among the sorted rows.
TEST(ListViewDeferredSort, EveryReadSeesTheSortedOrder) {
  zcontrols::ListView lv;
  lv.SetView(zcontrols::lvwReport);
  lv.ColumnHeaders().Add(-1, u"", u"Name");
  lv.ColumnHeaders().Add(-1, u"", u"Size");
  lv.SetSorted(true);
  zcontrols::ListItem& c = lv.ListItems().Add(-1, u"", u"c");
  zcontrols::ListItem& a = lv.ListItems().Add(-1, u"", u"a");
  EXPECT_EQ(a.Index(), 1);  // Index sorts first
  EXPECT_EQ(c.Index(), 2);
  lv.ListItems().Add(-1, u"", u"b");
  EXPECT_EQ(lv.ListItems()(2).Text(), u"b");
  lv.ListItems().Add(-1, u"", u"aa");
  EXPECT_EQ(lv.FindItem(u"aa")->Index(), 2);
  lv.SetSortKey(1);  // sort by the sub-item, set after the rows
  a.SetSubItems(1, u"9");
  c.SetSubItems(1, u"1");
  EXPECT_EQ(lv.ListItems()(1).Text(), u"aa");  // "" sorts first
  EXPECT_EQ(lv.ListItems()(lv.ListItems().Count()).Text(), u"a");
  lv.ListItems().Remove(1);  // by position, after the sort
  EXPECT_EQ(lv.ListItems().Count(), 3);
  EXPECT_EQ(lv.ListItems()(1).Text(), u"b");
  lv.ListItems().Clear();
  lv.ListItems().Add(-1, u"", u"z");
  EXPECT_EQ(lv.ListItems()(1).Text(), u"z");
}

}  // namespace

// Names that differ only in case: the whole-text search ignores case and gives the first row in
// display order; the exact search gives the row of that very name. Both follow renames, removals,
// clearing and a change of the order.
TEST(ListViewTextIndex, ExactAndCaseIgnoredLookupsFollowTheRows) {
  zcontrols::ListView lv;
  lv.SetView(zcontrols::lvwReport);
  lv.ColumnHeaders().Add(-1, u"", u"Name");
  lv.SetSorted(true);
  zcontrols::ListItem& lower = lv.ListItems().Add(-1, u"", u"index.htm");
  zcontrols::ListItem& upper = lv.ListItems().Add(-1, u"", u"Index.htm");
  zcontrols::ListItem& other = lv.ListItems().Add(-1, u"", u"Straße.txt");
  struct Case {
    const char16_t* text;
    zcontrols::ListItem* exact;
    zcontrols::ListItem* anyCase;
  };
  for (const Case& c :
       {Case{u"index.htm", &lower, &lower}, Case{u"Index.htm", &upper, &lower}, Case{u"INDEX.HTM", nullptr, &lower},
        Case{u"STRASSE.TXT", nullptr, &other}, Case{u"Straße.txt", &other, &other}, Case{u"index", nullptr, nullptr}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.text));
    EXPECT_EQ(lv.FindItemExact(c.text), c.exact);
    EXPECT_EQ(lv.FindItem(c.text), c.anyCase);
  }
  EXPECT_EQ(lv.FindItem(u"index.htm", zcontrols::lvwText, lower.Index() + 1), &upper) << "from a later start";

  lv.SetSortOrder(zcontrols::lvwDescending);  // equal texts keep their order: lower stays before upper
  EXPECT_EQ(lv.FindItem(u"INDEX.HTM"), &lower);
  lower.SetText(u"renamed.htm");
  EXPECT_EQ(lv.FindItemExact(u"index.htm"), nullptr);
  EXPECT_EQ(lv.FindItem(u"INDEX.HTM"), &upper);
  EXPECT_EQ(lv.FindItemExact(u"renamed.htm"), &lower);
  lv.ListItems().Remove(upper.Index());
  EXPECT_EQ(lv.FindItem(u"index.htm"), nullptr);
  EXPECT_EQ(lv.FindItemExact(u"Straße.txt"), &other);
  lv.ListItems().Clear();
  EXPECT_EQ(lv.FindItemExact(u"Straße.txt"), nullptr);
  lv.ListItems().Add(-1, u"", u"Straße.txt");
  EXPECT_EQ(lv.FindItemExact(u"Straße.txt")->Text(), u"Straße.txt");
}
