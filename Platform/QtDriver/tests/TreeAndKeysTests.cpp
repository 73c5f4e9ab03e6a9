// The real tree view and list view: keys that move the selection (paging, Home, End, type-ahead)
// run the tree's node click, without the press and click of a mouse button, and only select in a
// list; and a tree of 20,000 nodes is told node by node what changed, never taken again whole for
// one change.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "ShownForm.h"
#include "TreeAndListForm.h"
#include "WindowCheck.h"

namespace {
namespace zc = zcontrols;
using zcom::Variant;
using zqt::testing::TreeAndKeysTest;
using zqt::testing::U16;

TEST_F(TreeAndKeysTest, TreeKeysAndTypeAheadRunTheNodeClick) {
  // "alpha" (holding "apple", closed), "beta", "gamma", "item 00".."item 39", "zeta".
  zc::Node& alpha = Add(Variant::Missing(), u"alpha");
  Add(Variant(alpha.Index()), u"apple");
  for (auto t : {u"beta", u"gamma"}) Add(Variant::Missing(), t);
  for (int i = 0; i < 40; ++i)
    Add(Variant::Missing(), U16(i < 10 ? "item 0" + std::to_string(i) : "item " + std::to_string(i)));
  Add(Variant::Missing(), u"zeta");
  driver.Flush();
  view->setFocus();
  const auto rows = [&] { return form->tree->Rows(); };
  auto shown = [&](const zc::Node* n) {
    return view->viewport()->rect().contains(view->visualRect(view->selectionModel()->currentIndex())) &&
           n == form->tree->SelectedItem();
  };
  struct Case {
    const char* what;
    std::function<void()> keys;
    std::u16string selected;  // "" = no move
  };
  auto key = [&](Qt::Key k) { return [&, k] { QTest::keyClick(view, k); }; };
  auto type = [&](const char* s) { return [&, s] { QTest::keyClicks(view, s); }; };
  const std::vector<Case> cases{
      {"End goes to the last row", key(Qt::Key_End), u"zeta"},
      {"Home goes to the first row", key(Qt::Key_Home), u"alpha"},
      {"a closed node's children are no rows: 'a' finds only alpha", type("a"), u""},
      {"a letter goes to the next row starting with it", type("g"), u"gamma"},
      {"the same letter again goes on to the next one", type("ii"), u"item 01"},
      {"a longer prefix searches from the current row", type("item 2"), u"item 20"},
      {"a letter no row starts with moves nothing", type("q"), u""},
      {"Up moves one row", key(Qt::Key_Up), u"item 19"},
      {"PageUp from near the top stops at the first row",
       [&] {
         QTest::keyClick(view, Qt::Key_Home);
         form->events.clear();
         QTest::keyClick(view, Qt::Key_Down);
         form->events.clear();
         QTest::keyClick(view, Qt::Key_PageUp);
       },
       u"alpha"},
      {"Home on the first row moves nothing", key(Qt::Key_Home), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // each case types afresh
    zc::Node* before = form->tree->SelectedItem();
    form->events.clear();
    c.keys();
    if (c.selected.empty()) {
      EXPECT_EQ(form->tree->SelectedItem(), before);
      EXPECT_TRUE(form->events.empty());
    } else {
      // Each move is the node click of its row, with no mouse press; the last one is the row looked for.
      ASSERT_FALSE(form->events.empty());
      EXPECT_EQ(form->events.back(), u"NodeClick " + c.selected);
      for (const std::u16string& e : form->events) EXPECT_EQ(e.rfind(u"NodeClick ", 0), 0u) << zcom::Utf16ToUtf8(e);
    }
    ASSERT_NE(form->tree->SelectedItem(), nullptr);
    if (!c.selected.empty()) {
      EXPECT_EQ(form->tree->SelectedItem()->Text(), c.selected);
    }
    EXPECT_EQ(Current(view), QString::fromStdU16String(form->tree->SelectedItem()->Text()));
  }
  // PageDown goes a page of rows down, brings the row into view, and PageUp comes back.
  form->events.clear();
  QTest::keyClick(view, Qt::Key_PageDown);
  const auto r = rows();
  const auto paged = std::find(r.begin(), r.end(), form->tree->SelectedItem()) - r.begin();
  ASSERT_LT(paged, static_cast<std::ptrdiff_t>(r.size()));
  EXPECT_GT(paged, 2);
  EXPECT_TRUE(shown(form->tree->SelectedItem()));
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"NodeClick " + r[paged]->Text()}));
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(form->tree->SelectedItem(), &alpha);
  // The children of an open node are rows the keys reach.
  alpha.SetExpanded(true);
  driver.Flush();
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  QTest::keyClicks(view, "a");
  ASSERT_NE(form->tree->SelectedItem(), nullptr);
  EXPECT_EQ(form->tree->SelectedItem()->Text(), u"apple");
  // Left and Right: a closed node or a leaf goes to its parent, an open one closes; a closed node
  // opens, an open one goes to its first child. Every move is the tree's node click; the view never
  // moves its own selection.
  struct Arrow {
    Qt::Key key;
    std::u16string selected;
    bool alphaOpen;
    bool clicked;
  };
  for (const Arrow& a : {Arrow{Qt::Key_Right, u"apple", true, false}, Arrow{Qt::Key_Left, u"alpha", true, true},
                         Arrow{Qt::Key_Left, u"alpha", false, false}, Arrow{Qt::Key_Left, u"alpha", false, false},
                         Arrow{Qt::Key_Right, u"alpha", true, false}, Arrow{Qt::Key_Right, u"apple", true, true}}) {
    SCOPED_TRACE((a.key == Qt::Key_Left ? "Left to " : "Right to ") + zcom::Utf16ToUtf8(a.selected));
    form->events.clear();
    QTest::keyClick(view, a.key);
    driver.Flush();
    ASSERT_NE(form->tree->SelectedItem(), nullptr);
    EXPECT_EQ(form->tree->SelectedItem()->Text(), a.selected);
    EXPECT_EQ(alpha.Expanded(), a.alphaOpen);
    EXPECT_EQ(form->events,
              a.clicked ? std::vector<std::u16string>{u"NodeClick " + a.selected} : std::vector<std::u16string>{});
    EXPECT_EQ(Current(view), QString::fromStdU16String(a.selected));
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().front().data().toString(), QString::fromStdU16String(a.selected));
  }
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(Current(view), QString("zeta"));
  EXPECT_TRUE(shown(form->tree->SelectedItem()));
}

// In a list a key only selects (a click's action, such as a picker that closes on a click, does not
// run); Space on the selected row is the click.
TEST_F(TreeAndKeysTest, ListKeysAndTypeAheadSelectWithoutAClickAndSpaceClicks) {
  for (auto t : {u"apple", u"banana", u"blueberry", u"cherry"}) form->List->ListItems().Add(-1, u"", t);
  driver.Flush();
  list->setFocus();
  struct Case {
    const char* typed;  // nullptr: the key
    Qt::Key key;
    std::u16string selected;
  };
  for (const Case& c : std::vector<Case>{{"b", {}, u"banana"},
                                         {"b", {}, u"blueberry"},
                                         {"bl", {}, u"blueberry"},
                                         {"C", {}, u"cherry"},
                                         {"a", {}, u"apple"},
                                         {"x", {}, u""},
                                         {nullptr, Qt::Key_Down, u"banana"},
                                         {nullptr, Qt::Key_End, u"cherry"},
                                         {nullptr, Qt::Key_Up, u"blueberry"},
                                         {nullptr, Qt::Key_Home, u"apple"}}) {
    SCOPED_TRACE(c.typed ? c.typed : "key");
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    const zc::ListItem* before = form->List->SelectedItem();
    form->events.clear();
    if (c.typed)
      QTest::keyClicks(list, c.typed);
    else
      QTest::keyClick(list, c.key);
    EXPECT_TRUE(form->events.empty()) << zcom::Utf16ToUtf8(form->events.front());
    if (c.selected.empty()) {
      EXPECT_EQ(form->List->SelectedItem(), before);
      continue;
    }
    ASSERT_NE(form->List->SelectedItem(), nullptr);
    EXPECT_EQ(form->List->SelectedItem()->Text(), c.selected);
    driver.Flush();
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().data().toString(), QString::fromStdU16String(c.selected));
  }
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"ItemClick apple", u"Click"}));
  // Ctrl+Space or Shift+Space: nothing (the view's own toggle would select behind the list's back).
  form->events.clear();
  for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::ShiftModifier}) QTest::keyClick(list, Qt::Key_Space, m);
  driver.Flush();
  EXPECT_TRUE(form->events.empty());
  EXPECT_EQ(form->List->SelectedItem()->Text(), u"apple");
  ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedRows().front().data().toString(), QString("apple"));
}

TEST_F(TreeAndKeysTest, ABigTreeIsToldOnlyWhatChanged) {
  // 500 folders of 39 files: 20,000 nodes.
  std::vector<zc::Node*> folders;
  for (int f = 0; f < 500; ++f) {
    zc::Node& folder = Add(Variant::Missing(), U16("folder" + std::to_string(1000 + f)));
    folders.push_back(&folder);
    for (int i = 0; i < 39; ++i) Add(Variant(folder.Index()), U16("page" + std::to_string(100 + i) + ".html"));
  }
  driver.Flush();
  ASSERT_EQ(form->tree->Nodes().Count(), 20000);
  ExpectViewShowsTree();
  zc::TreeView& tree = *form->tree;
  struct Case {
    const char* what;
    std::function<void()> change;
    int rowsDataChanged;  // rows the view is told to repaint; -1 = not counted
  };
  const std::vector<Case> cases{
      {"a folder opens", [&] { folders[3]->SetExpanded(true); }, 1},
      {"a node's text changes", [&] { folders[3]->ChildNodes()[5]->SetText(u"renamed.html"); }, 1},
      {"code selects a node", [&] { tree.SetSelectedItem(folders[3]->ChildNodes()[7]); }, 1},
      {"entries are added one by one to an open folder, then sorted",
       [&] {
         for (int i = 40; i > 0; --i) Add(Variant(folders[3]->Index()), U16("new" + std::to_string(i)));
         folders[3]->SetSorted(true);
       },
       -1},
      {"a text in the sorted folder moves its node", [&] { folders[3]->ChildNodes()[0]->SetText(u"zzz.html"); }, -1},
      {"a node inside a closed folder is added", [&] { Add(Variant(folders[9]->Index()), u"late.html"); }, 0},
      {"a folder is removed", [&] { tree.Nodes().Remove(*folders[4]); }, 0},
      {"the selected node is removed", [&] { tree.Nodes().Remove(*tree.SelectedItem()); }, -1},
      {"a node is added to the top level and opened",
       [&] {
         zc::Node& top = Add(Variant::Missing(), u"aaa");
         Add(Variant(top.Index()), u"inside");
         top.SetExpanded(true);
       },
       -1},
      {"a node is added and removed before the view catches up",
       [&] {
         zc::Node& gone = Add(Variant(folders[3]->Index()), u"gone");
         tree.Nodes().Remove(gone);
       },
       0},
      {"the top level is sorted", [&] { tree.SetSorted(true); }, -1},
  };
  QAbstractItemModel* m = view->model();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    c.change();
    driver.Flush();
    EXPECT_EQ(resets.count(), 0);
    if (c.rowsDataChanged >= 0) {
      int rows = 0;
      for (const auto& args : changed)
        rows += args[1].value<QModelIndex>().row() - args[0].value<QModelIndex>().row() + 1;
      EXPECT_LE(rows, 2 * c.rowsDataChanged);  // the node, and the one it took the selection from
      EXPECT_GE(rows, c.rowsDataChanged);
    }
    ExpectViewShowsTree();
  }
  // Clearing empties the view; a new fill shows whole.
  tree.Nodes().Clear();
  for (int i = 0; i < 100; ++i) Add(Variant::Missing(), U16("again" + std::to_string(i)));
  driver.Flush();
  ExpectViewShowsTree();
}

// A node deeper or longer than the view has room for scrolls into sight across as well as down,
// wherever the selection goes (code, a click, the keys): its picture and name, or the start of a
// name wider than the view, never a bar cut off at the edge or rows left blank.
TEST_F(TreeAndKeysTest, ADeepOrLongNameScrollsAcrossIntoSight) {
  // A chain of 50 folders below "root", and a name of 300 letters at the top level.
  std::vector<zc::Node*> chain{&Add(Variant::Missing(), u"root")};
  for (int depth = 1; depth <= 50; ++depth)
    chain.push_back(&Add(Variant(chain.back()->Index()), U16("folder " + std::to_string(depth))));
  for (zc::Node* n : chain) n->SetExpanded(true);
  zc::Node& wide = Add(Variant::Missing(), std::u16string(300, u'w'));
  driver.Flush();
  Activate();
  view->setFocus();
  const QScrollBar& across = *view->horizontalScrollBar();
  struct Case {
    const char* what;
    std::function<void()> select;
    zc::Node* selected;
  };
  const std::vector<Case> cases{
      {"code selects the folder at depth 11", [&] { form->tree->SetSelectedItem(chain[11]); }, chain[11]},
      {"code selects the folder at depth 50", [&] { form->tree->SetSelectedItem(chain[50]); }, chain[50]},
      {"Home goes back to the top", [&] { QTest::keyClick(view, Qt::Key_Home); }, chain[0]},
      {"End goes to the wide name: its start", [&] { QTest::keyClick(view, Qt::Key_End); }, &wide},
      {"Up goes to the deepest folder", [&] { QTest::keyClick(view, Qt::Key_Up); }, chain[50]},
      {"Left goes to its parent, one step out", [&] { QTest::keyClick(view, Qt::Key_Left); }, chain[49]},
      {"a click on a folder in sight",
       [&] {
         const QModelIndex above = view->indexAbove(view->selectionModel()->currentIndex());
         QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(above).center());
       },
       chain[48]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.select();
    driver.Flush();
    QTest::qWait(20);
    ASSERT_EQ(form->tree->SelectedItem(), c.selected);
    EXPECT_EQ(zqt::testing::CurrentNameOutOfSight(*view), "");
    EXPECT_GT(across.maximum(), 0);  // there is more to the tree than the view shows across
  }
}

}  // namespace

// A tree or a list that Tab reaches with no current row shows where the focus is: it marks a row
// (the first, nothing being selected) without selecting it or raising an event, and keeps the mark
// when its rows change while it has the focus.
TEST_F(TreeAndKeysTest, TabShowsTheFocusInATreeAndAListWithoutSelectingOrAnEvent) {
  for (auto t : {u"alpha", u"beta"}) Add(Variant::Missing(), t);
  for (auto t : {u"apple", u"banana"}) form->List->ListItems().Add(-1, u"", t);
  driver.Flush();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  for (QTreeView* v : {view, list}) {
    SCOPED_TRACE(v == view ? "tree" : "list");
    QTreeView* other = v == view ? list : view;
    other->setFocus(Qt::OtherFocusReason);
    v->selectionModel()->clearCurrentIndex();
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), v) << QApplication::focusWidget()->objectName().toStdString();
    EXPECT_EQ(Current(v), v == view ? "alpha" : "apple");
    EXPECT_FALSE(v->selectionModel()->hasSelection());
  }
  EXPECT_EQ(form->tree->SelectedItem(), nullptr);
  EXPECT_EQ(form->List->SelectedItem(), nullptr);
  EXPECT_TRUE(form->events.empty());
  // The rows change while the view has the focus: the mark stays.
  for (QTreeView* v : {view, list}) {
    SCOPED_TRACE(v == view ? "tree" : "list");
    v->setFocus(Qt::TabFocusReason);
    if (v == view)
      Add(Variant::Missing(), u"gamma");
    else
      form->List->ListItems().Add(1, u"", u"avocado");
    driver.Flush();
    EXPECT_TRUE(v->selectionModel()->currentIndex().isValid());
    EXPECT_FALSE(v->selectionModel()->hasSelection());
  }
  EXPECT_TRUE(form->events.empty());
}

// The view with the focus is plain to see among others: a frame of the highlight colour, its
// selection in the highlight colour while a view without the focus shows its own in grey; an empty
// list shows its frame too. Its current row (the focus mark) follows the selection that keys and
// clicks make, and stays nowhere behind it.
TEST_F(TreeAndKeysTest, TheFocusedViewAndItsCurrentRowArePlainToSee) {
  for (auto t : {u"alpha", u"beta"}) Add(Variant::Missing(), t);
  form->tree->SetSelectedItem(&form->tree->Nodes().Item(1));
  driver.Flush();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
  // Colours alike but for the style's shading.
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
  };
  // The colour of a view's frame (its top-left corner) and of its selected row's background.
  auto frame = [](QTreeView* v) { return v->grab().toImage().pixelColor(0, 0); };
  auto selection = [](QTreeView* v) {
    const QModelIndex at = v->selectionModel()->selectedRows().value(0);
    const QRect r = v->visualRect(at);
    return v->viewport()->grab().toImage().pixelColor(r.right() - 2, r.center().y());
  };
  struct Case {
    const char* what;
    std::function<void()> setUp;
    QTreeView* focused;
  };
  const std::vector<Case> cases = {
      {"the tree with a selected row", [&] { view->setFocus(Qt::TabFocusReason); }, view},
      {"the list, empty", [&] { list->setFocus(Qt::TabFocusReason); }, list},
      {"the list with a selected row",
       [&] {
         for (auto t : {u"apple", u"banana", u"cherry"}) form->List->ListItems().Add(-1, u"", t);
         form->List->ListItems()(1).SetSelected(true);
         driver.Flush();
         list->setFocus(Qt::TabFocusReason);
       },
       list},
      {"back to the tree", [&] { view->setFocus(Qt::TabFocusReason); }, view},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    driver.Flush();
    QApplication::processEvents();
    QTreeView* other = c.focused == view ? list : view;
    ASSERT_EQ(QApplication::focusWidget(), c.focused);
    EXPECT_TRUE(near(frame(c.focused), highlight));
    EXPECT_FALSE(near(frame(other), highlight));
    if (c.focused->selectionModel()->hasSelection()) {
      EXPECT_TRUE(near(selection(c.focused), highlight));
    }
    if (other->selectionModel()->hasSelection()) {
      EXPECT_FALSE(near(selection(other), highlight)) << "a view without the focus shows its selection in grey";
    }
  }
  // Keys and clicks move the list's selection: the current row goes with it.
  list->setFocus(Qt::TabFocusReason);
  struct Move {
    std::function<void()> act;
    const char* current;
  };
  auto rowCentre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
  for (const Move& m : {Move{[&] { QTest::keyClick(list, Qt::Key_Down); }, "banana"},
                        Move{[&] { QTest::keyClick(list, Qt::Key_End); }, "cherry"},
                        Move{[&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(0)); }, "apple"},
                        Move{[&] { form->List->ListItems()(2).SetSelected(true); }, "banana"}}) {
    SCOPED_TRACE(m.current);
    m.act();
    driver.Flush();
    EXPECT_EQ(Current(list), QString(m.current));
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().data().toString(), QString(m.current));
  }
}
