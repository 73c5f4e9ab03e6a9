// The tree view, image list and screen pointer models.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Com/ComError.h"
#include "Controls/Control.h"
#include "Controls/ImageList.h"
#include "Controls/Screen.h"
#include "Text/TextCompare.h"
#include "Controls/TreeView.h"

namespace {

using namespace zcontrols;
using zcom::Variant;
// The Missing variant, passed wherever an optional argument is left out.
const Variant M = Variant::Missing();

// Runs f and gives the ComError number it raised (0 when it raised nothing).
template <class F>
std::int32_t ErrorOf(F&& f) {
  // Only a ComError is caught; any other exception leaves ErrorOf and fails the test.
  try {
    f();
  } catch (const zcom::ComError& e) {
    return e.Number();
  }
  return 0;
}

// Joins each node's text with a trailing comma: nodes A and B give "A,B,", and no nodes give an
// empty string.
std::u16string Texts(const std::vector<Node*>& nodes) {
  std::u16string r;
  for (auto* n : nodes) r += n->Text() + u",";
  return r;
}

class TreeViewTest : public ::testing::Test {
 protected:
  // The list holds three keyed images at indexes 1 to 3, so an image index of 4 or more is unknown
  // until more are added.
  void SetUp() override {
    images = ImageList::Create();
    for (auto k : {u"Closed", u"Open", u"Doc"}) images->Add(k);
    tree = TreeView::Create();
    tree->SetImageList(images.Get());
  }
  // Forwards relative, relationship, key and text to the collection's Add, leaving both images
  // out.
  Node& Add(const Variant& rel, const Variant& how, const Variant& key, const Variant& text) {
    return tree->Nodes().Add(rel, how, key, text);
  }
  zcom::ComPtr<ImageList> images;
  zcom::ComPtr<TreeView> tree;
};

TEST_F(TreeViewTest, RelationshipsPlaceTheNewNode) {
  struct Case {
    std::int32_t how;
    const char16_t* expected;  // top-level order, or the children of B for tvwChild
  } cases[] = {
      {tvwFirst, u"X,A,B,C,"},
      {tvwLast, u"A,B,C,X,"},
      {tvwNext, u"A,B,X,C,"},
      {tvwPrevious, u"A,X,B,C,"},
  };
  // Each case starts from a cleared collection, so the same A,B,C level is rebuilt before X goes
  // in.
  for (const auto& c : cases) {
    tree->Nodes().Clear();
    for (auto t : {u"A", u"B", u"C"}) Add(M, M, t, t);
    // With tvwNext the relative "b" matches key B, and X lands right after it: A,B,X,C.
    Add(u"b", c.how, u"X", u"X");  // keys ignore case
    EXPECT_EQ(Texts(tree->TopLevel()), c.expected) << c.how;
  }
  // Child: the last child of the relative; a relative given without relationship means tvwNext.
  tree->Nodes().Clear();
  for (auto t : {u"A", u"B"}) Add(M, M, t, t);
  Add(u"A", tvwChild, u"A1", u"A1");
  Add(u"A", tvwChild, u"A2", u"A2");
  // A missing relationship behaves as tvwNext, so A1b becomes a sibling right after A1 under A,
  // not a top-level node.
  Add(u"A1", M, M, u"A1b");
  // Index 1 is A, the first node added; tvwChild appends A3 after A2.
  Add(1, tvwChild, M, u"A3");  // relative by index
  EXPECT_EQ(Texts(tree->Nodes().Item(u"A").ChildNodes()), u"A1,A1b,A2,A3,");
  EXPECT_EQ(Texts(tree->TopLevel()), u"A,B,");
  EXPECT_EQ(tree->Nodes().Item(u"A2").Parent()->Key(), u"A");
}

// Each refusal must raise its own error number and leave the collection at its single Root node.
TEST_F(TreeViewTest, RefusalsHaveDistinctErrorsAndAddNothing) {
  Add(M, M, u"Root", u"Root");
  struct Case {
    const char* what;
    Variant rel, how, key, image;
    std::int32_t error;
  } cases[] = {
      {"relative key missing", Variant(u"Nope"), Variant(4), M, M, ControlErrors::kElementNotFound},
      {"relative index out of range", Variant(7), Variant(4), M, M, ControlErrors::kIndexOutOfBounds},
      {"key taken, other case", M, M, Variant(u"ROOT"), M, ControlErrors::kKeyNotUnique},
      {"image key not in list", M, M, M, Variant(u"Missing"), ControlErrors::kImageNotFound},
      {"image index not in list", M, M, M, Variant(4), ControlErrors::kImageNotFound},
      {"relationship out of range", Variant(u"Root"), Variant(5), M, M, ControlErrors::kInvalidArgument},
      {"key not a text", M, M, Variant(12), M, ControlErrors::kInvalidKey},
  };
  for (auto& c : cases) {
    // An image index of 4 is refused because the fixture's list holds only three images.
    EXPECT_EQ(ErrorOf([&] { tree->Nodes().Add(c.rel, c.how, c.key, u"t", c.image); }), c.error) << c.what;
    EXPECT_EQ(tree->Nodes().Count(), 1) << c.what;
  }
  // The selected image is checked like the image.
  EXPECT_EQ(ErrorOf([&] { tree->Nodes().Add(M, M, M, u"t", u"Closed", u"Nope"); }), ControlErrors::kImageNotFound);
  // Without an image list no image is known, keys or indexes alike.
  tree->SetImageList(nullptr);
  // With no image list, even a key that the detached list held is refused.
  EXPECT_EQ(ErrorOf([&] { tree->Nodes().Add(M, M, M, u"t", u"Closed"); }), ControlErrors::kImageNotFound);
  EXPECT_EQ(ErrorOf([&] { tree->Nodes().Add(M, M, M, u"t", M, 1); }), ControlErrors::kImageNotFound);
  EXPECT_EQ(tree->Nodes().Count(), 1);
  // Everything optional: a keyless, textless top-level node.
  Node& bare = tree->Nodes().Add();
  EXPECT_EQ(bare.Text(), u"");
  EXPECT_EQ(bare.Key(), u"");
  EXPECT_TRUE(bare.Image().IsEmpty());
}

// Indexes follow the order of addition, not the displayed order: B keeps index 1 although A is
// shown before it.
TEST_F(TreeViewTest, ItemsByIndexInOrderOfAdditionAndByKey) {
  Add(M, M, u"B", u"b");
  Add(M, tvwFirst, u"A", u"a");  // shown first, added second
  Add(u"B", tvwChild, M, u"b1");
  auto& nodes = tree->Nodes();
  EXPECT_EQ(nodes.Count(), 3);
  EXPECT_EQ(nodes.Item(1).Text(), u"b");
  EXPECT_EQ(nodes.Item(2).Text(), u"a");
  EXPECT_EQ(nodes.Item(Variant(3)).Index(), 3);
  // Lookup by key ignores case, and it returns the very node found by index, not a copy.
  EXPECT_EQ(&nodes.Item(Variant(u"a")), &nodes.Item(2));
  // Indexes are 1-based, so both 0 and Count()+1 (here 4) are out of bounds.
  EXPECT_EQ(ErrorOf([&] { nodes.Item(0); }), ControlErrors::kIndexOutOfBounds);
  EXPECT_EQ(ErrorOf([&] { nodes.Item(4); }), ControlErrors::kIndexOutOfBounds);
  EXPECT_EQ(ErrorOf([&] { nodes.Item(u"C"); }), ControlErrors::kElementNotFound);
  // Find answers a missing key with null, while Item raises kElementNotFound.
  EXPECT_EQ(nodes.Find(u"c"), nullptr);
}

TEST_F(TreeViewTest, RemoveTakesTheSubtreeRenumbersAndFreesKeys) {
  Add(M, M, u"A", u"A");
  Add(u"A", tvwChild, u"A1", u"A1");
  Add(u"A1", tvwChild, u"A11", u"A11");
  Add(M, M, u"B", u"B");
  Add(u"A", tvwChild, M, u"A2");
  tree->SetSelectedItem(&tree->Nodes().Item(u"A11"));
  tree->SetDropHighlight(&tree->Nodes().Item(u"A1"));
  // Removing A1 takes its child A11 too, so five nodes drop to three.
  tree->Nodes().Remove(Variant(u"a1"));
  auto& nodes = tree->Nodes();
  EXPECT_EQ(nodes.Count(), 3);
  EXPECT_EQ(nodes.Find(u"A11"), nullptr);
  // The selection and the drop highlight pointed into the removed subtree, so both must be cleared
  // rather than left dangling.
  EXPECT_EQ(tree->SelectedItem(), nullptr);
  EXPECT_EQ(tree->DropHighlight(), nullptr);
  EXPECT_EQ(Texts(nodes.All()), u"A,B,A2,");
  // Indexes are renumbered with no gaps: A, B and A2 become 1, 2 and 3.
  for (std::int32_t i = 1; i <= nodes.Count(); ++i) EXPECT_EQ(nodes.Item(i).Index(), i);
  EXPECT_EQ(nodes.Item(u"A").Children(), 1);
  Add(u"A", tvwChild, u"A11", u"again");  // the key is free again
  // Index 1 is A, and removing it also takes its children A2 and the new A11, which leaves only B.
  nodes.Remove(Variant(1));
  EXPECT_EQ(Texts(nodes.All()), u"B,");
  nodes.Clear();
  EXPECT_EQ(nodes.Count(), 0);
  EXPECT_TRUE(tree->TopLevel().empty());
  Add(M, M, u"A", u"A");  // keys are gone with Clear
}

TEST_F(TreeViewTest, NodePropertiesAndTheirChecks) {
  // The image key "closed" matches Closed with case ignored, and is stored with the spelling
  // given.
  Node& n = tree->Nodes().Add(M, M, u"K", u"Text", u"closed", 2);
  EXPECT_EQ(n.Image().ToText(), u"closed");
  EXPECT_EQ(n.SelectedImage().ToText(), u"2");
  // ExpandedImage is an index into the list: refused where the list has no image.
  EXPECT_EQ(ErrorOf([&] { n.SetExpandedImage(std::int16_t{6}); }), ControlErrors::kImageNotFound);
  EXPECT_TRUE(n.ExpandedImage().IsEmpty());
  // Three keyless images bring the list to six, so index 6 now exists.
  for (int i = 4; i <= 6; ++i) images->Add();
  n.SetExpandedImage(std::int16_t{6});
  EXPECT_EQ(n.ExpandedImage().Type(), zcom::VarType::I2);
  EXPECT_EQ(ErrorOf([&] { n.SetImage(u"Gone"); }), ControlErrors::kImageNotFound);
  // A refused set leaves the previous image in place.
  EXPECT_EQ(n.Image().ToText(), u"closed");
  // The tag keeps its type: the text "144" stays a text.
  n.SetTag(u"144");
  EXPECT_EQ(n.Tag().Type(), zcom::VarType::Str);
  EXPECT_EQ(n.Tag().ToText(), u"144");
  n.SetTag(std::int32_t{144});
  EXPECT_EQ(n.Tag().Type(), zcom::VarType::I4);
  // Keys: changing to a taken key is refused, case ignored.
  tree->Nodes().Add(M, M, u"Other");
  EXPECT_EQ(ErrorOf([&] { n.SetKey(u"OTHER"); }), ControlErrors::kKeyNotUnique);
  // The node's own key is no clash with itself, so only the spelling changes, and lookup by the
  // old spelling still finds it.
  n.SetKey(u"k");  // same key, new spelling
  EXPECT_EQ(tree->Nodes().Find(u"K"), &n);
  // An empty key takes the node out of key lookup.
  n.SetKey(u"");
  EXPECT_EQ(tree->Nodes().Find(u"k"), nullptr);
}

TEST_F(TreeViewTest, FullPathUsesThePathSeparator) {
  Add(M, M, u"R", u"C:");
  Add(u"R", tvwChild, u"S", u"Site");
  Node& leaf = Add(u"S", tvwChild, M, u"images");
  // The default separator is a backslash, and each ancestor's text, from the root down, is joined
  // with it.
  EXPECT_EQ(leaf.FullPath(), u"C:\\Site\\images");
  tree->SetPathSeparator(u"/");
  EXPECT_EQ(leaf.FullPath(), u"C:/Site/images");
  // Depth counts from 0 at the top level, so a node under R and S is at depth 2.
  EXPECT_EQ(leaf.Depth(), 2);
  EXPECT_EQ(leaf.Root()->Key(), u"R");
}

TEST_F(TreeViewTest, SortedOrdersTheDisplayedChildrenOnly) {
  Node& p = Add(M, M, u"P", u"P");
  for (auto t : {u"b", u"C", u"a"}) Add(u"P", tvwChild, M, t);
  EXPECT_EQ(p.Child()->Text(), u"b");
  p.SetSorted(true);
  // The comparison ignores case, so C sorts after b.
  EXPECT_EQ(Texts(p.DisplayedChildren()), u"a,b,C,");
  // ChildNodes keeps the order of addition; only the displayed order is sorted.
  EXPECT_EQ(Texts(p.ChildNodes()), u"b,C,a,");
  EXPECT_EQ(p.Child()->Text(), u"a");
  EXPECT_EQ(p.Child()->Next()->Text(), u"b");
  EXPECT_EQ(p.Child()->LastSibling()->Text(), u"C");
  // Sibling links follow the displayed order, so the first sorted child has no previous sibling.
  EXPECT_EQ(p.Child()->Previous(), nullptr);
  EXPECT_EQ(Texts(tree->Nodes().All()), u"P,b,C,a,");  // the collection keeps the order of addition
  p.SetExpanded(true);
  // Rows list an expanded node's children in their displayed, sorted order.
  EXPECT_EQ(Texts(tree->Rows()), u"P,a,b,C,");
  tree->Nodes().Item(2).SetSorted(true);  // sorting a childless node is allowed
}

TEST_F(TreeViewTest, SelectionAndDropHighlight) {
  Node& a = Add(M, M, u"A", u"A");
  Node& b = Add(M, M, u"B", u"B");
  EXPECT_EQ(tree->SelectedItem(), nullptr);
  // Only one node is selected at a time; selecting A below unselects B.
  b.SetSelected(true);
  EXPECT_EQ(tree->SelectedItem(), &b);
  a.SetSelected(true);
  EXPECT_TRUE(a.Selected());
  EXPECT_FALSE(b.Selected());
  b.SetSelected(false);  // not the selected one: nothing changes
  EXPECT_EQ(tree->SelectedItem(), &a);
  a.SetSelected(false);
  EXPECT_EQ(tree->SelectedItem(), nullptr);
  auto other = TreeView::Create();
  Node& foreign = other->Nodes().Add();
  // A node from another tree is refused as a drop highlight.
  EXPECT_EQ(ErrorOf([&] { tree->SetDropHighlight(&foreign); }), ControlErrors::kInvalidArgument);
  tree->SetDropHighlight(&a);
  EXPECT_EQ(tree->DropHighlight(), &a);
}

TEST_F(TreeViewTest, RowsHitTestAndEnsureVisible) {
  // With a row height of 10, row i covers y from 10i up to, but not including, 10i+10, so y 19.9
  // falls in row 1 and y 20 in a row that does not exist.
  tree->SetRowHeight(10);
  Add(M, M, u"A", u"A");
  Add(u"A", tvwChild, u"A1", u"A1");
  Node& deep = Add(u"A1", tvwChild, M, u"A11");
  Add(M, M, u"B", u"B");
  EXPECT_EQ(Texts(tree->Rows()), u"A,B,");
  EXPECT_EQ(tree->HitTest(5, 0)->Text(), u"A");
  EXPECT_EQ(tree->HitTest(5, 19.9f)->Text(), u"B");
  EXPECT_EQ(tree->HitTest(5, 20), nullptr);
  // A negative x lies outside the control and hits nothing.
  EXPECT_EQ(tree->HitTest(-1, 5), nullptr);
  EXPECT_FALSE(deep.Visible());
  // RowOf gives -1 for a node that has no row while its ancestors are collapsed.
  EXPECT_EQ(tree->RowOf(deep), -1);
  // EnsureVisible expands the ancestors A and A1, so A11 gets a row.
  deep.EnsureVisible();
  EXPECT_TRUE(deep.Visible());
  EXPECT_EQ(Texts(tree->Rows()), u"A,A1,A11,B,");
  EXPECT_EQ(tree->HitTest(0, tree->RowCentre(deep)), &deep);
  // With a height of two rows, making the last row visible scrolls.
  tree->SetSize(100, 20);
  // B is row 3 of 4, and with two rows showing the view scrolls until B is the last one: TopRow
  // 3-2+1 = 2.
  tree->Nodes().Item(u"B").EnsureVisible();
  EXPECT_EQ(tree->TopRow(), 2);
  // y 15 falls in the second visible row, row 2+1 = 3, which is B.
  EXPECT_EQ(tree->HitTest(5, 15)->Text(), u"B");
  tree->Nodes().Item(u"A").EnsureVisible();
  // A is row 0, above the window, so the view scrolls up to put it at the top.
  EXPECT_EQ(tree->TopRow(), 0);
  // An x of 100 equals the control's width, which lies outside it.
  EXPECT_EQ(tree->HitTest(100, 5), nullptr);  // right of the control
}

// The displayed order of a level and the rows, worked out plainly from the sibling order.
std::vector<Node*> PlainShown(const std::vector<Node*>& nodes, bool sorted) {
  // stable_sort keeps nodes whose texts compare equal with case ignored, such as "A" and "a", in
  // their sibling order.
  std::vector<Node*> shown(nodes);
  if (sorted)
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Node* a, const Node* b) { return ztext::CompareTextNoCase(a->Text(), b->Text()) < 0; });
  return shown;
}

std::vector<Node*> PlainRows(const TreeView& tree) {
  std::vector<Node*> rows;
  // Depth-first: a node's children follow it only while it is expanded, each level ordered by its
  // parent's Sorted flag.
  std::function<void(const std::vector<Node*>&, bool)> walk = [&](const std::vector<Node*>& nodes, bool sorted) {
    for (Node* n : PlainShown(nodes, sorted)) {
      rows.push_back(n);
      if (n->Expanded()) walk(n->ChildNodes(), n->Sorted());
    }
  };
  // The top level uses the tree's own Sorted flag.
  walk(tree.TopLevel(), tree.Sorted());
  return rows;
}

// The tree keeps each level's displayed order and row counts between changes: after every step
// of a long fixed run of adds (every relationship), removals, renames, sorting, opening, closing
// and EnsureVisible, rows, row look-ups both ways, hit tests and sibling links agree with a plain
// walk of the tree.
TEST_F(TreeViewTest, KeptOrdersAndRowCountsFollowEveryChange) {
  // The texts include case variants, letters outside ASCII, an empty text and digit strings, so
  // sorting meets ties and comparisons that are not plain ASCII.
  const char16_t* texts[] = {u"b",          u"A", u"a", u"\u00df", u"SS", u"ss", u"\u00c9mile",
                             u"\u00e9mile", u"z", u"",  u"Zed",    u"10", u"9"};
  // A fixed seed gives the same run every time, so a failure reported at a step number can be
  // reproduced.
  std::mt19937 rng(33);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  tree->SetRowHeight(10);
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<Node*> all = tree->Nodes().All();
    Node* some = all.empty() ? nullptr : all[pick(all.size())];
    // Below 8 nodes every step adds one; above that, 0 to 3 add, 4 renames, 5 sorts, 6 and 7
    // toggle expansion, 8 ensures visibility and 9 removes, while above 150 nodes 10 and 11 also
    // remove, which keeps the tree from growing without bound.
    const std::size_t what = all.size() < 8 ? 0 : pick(all.size() > 150 ? 12 : 10);
    if (what <= 3 || !some) {
      // Four times in five the new node gets a relative by index, with a relationship drawn from 0
      // to 4; otherwise both are left missing.
      const Variant rel = some && pick(5) ? Variant(some->Index()) : M;
      tree->Nodes().Add(rel, rel.Type() == zcom::VarType::Missing ? M : Variant(static_cast<std::int32_t>(pick(5))), M,
                        texts[pick(std::size(texts))]);
    } else if (what == 4) {
      some->SetText(texts[pick(std::size(texts))]);
    } else if (what == 5) {
      if (pick(4))
        some->SetSorted(!some->Sorted());
      else
        tree->SetSorted(!tree->Sorted());
    } else if (what <= 7) {
      some->SetExpanded(!some->Expanded());
    } else if (what == 8) {
      some->EnsureVisible();
    } else {
      // Removal takes the node's whole subtree with it.
      tree->Nodes().Remove(*some);
    }

    const std::vector<Node*> rows = PlainRows(*tree);
    ASSERT_EQ(tree->Rows(), rows);
    ASSERT_EQ(tree->RowCount(), static_cast<std::int32_t>(rows.size()));
    EXPECT_EQ(tree->NodeAtRow(-1), nullptr);
    // A row number equal to the row count is one past the end and must give null.
    EXPECT_EQ(tree->NodeAtRow(static_cast<std::int64_t>(rows.size())), nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(tree->NodeAtRow(static_cast<std::int64_t>(i)), rows[i]) << "row " << i;
      ASSERT_EQ(tree->RowOf(*rows[i]), static_cast<std::int32_t>(i)) << "row " << i;
    }
    if (!rows.empty()) {
      const auto last = static_cast<std::int32_t>(rows.size()) - 1;
      // y is taken in the visible window: with last = 5 and TopRow 2, the middle of the last row
      // is at 3*10+5 = 35.
      EXPECT_EQ(tree->HitTest(1, static_cast<float>(last - tree->TopRow()) * 10 + 5), rows.back());
    }
    const std::set<Node*> shown(rows.begin(), rows.end());
    for (Node* n : tree->Nodes().All()) {
      if (!shown.count(n)) {
        ASSERT_EQ(tree->RowOf(*n), -1);
      }
      const std::vector<Node*> kids = PlainShown(n->ChildNodes(), n->Sorted());
      ASSERT_EQ(n->DisplayedChildren(), kids);
      ASSERT_EQ(n->Child(), kids.empty() ? nullptr : kids.front());
      const std::vector<Node*> level = n->Parent() ? PlainShown(n->Parent()->ChildNodes(), n->Parent()->Sorted())
                                                   : PlainShown(tree->TopLevel(), tree->Sorted());
      // A node missing from its level gives at == level.size(), which the next assertion reports.
      const auto at = static_cast<std::size_t>(std::find(level.begin(), level.end(), n) - level.begin());
      ASSERT_LT(at, level.size());
      EXPECT_EQ(n->Previous(), at > 0 ? level[at - 1] : nullptr);
      EXPECT_EQ(n->Next(), at + 1 < level.size() ? level[at + 1] : nullptr);
      EXPECT_EQ(n->FirstSibling(), level.front());
      EXPECT_EQ(n->LastSibling(), level.back());
    }
    // The run stops at the first failing step so that later steps do not repeat the same failure.
    if (HasFailure()) return;
  }
  EXPECT_GT(tree->Nodes().Count(), 50);  // the run built a tree worth checking
}

TEST_F(TreeViewTest, ClickRaisesMouseDownNodeClickAndClick) {
  tree->SetRowHeight(10);
  Add(M, M, u"A", u"A");
  Add(M, M, u"B", u"B");
  std::vector<std::string> seen;
  tree->OnMouseDown([&](std::int16_t button, std::int16_t, float, float y) {
    seen.push_back("down" + std::to_string(button) + ":" + std::to_string(static_cast<int>(y)));
  });
  tree->OnNodeClick([&](Node& n) {
    seen.push_back("node:" + std::string(n.Text().begin(), n.Text().end()) + (n.Selected() ? "*" : ""));
  });
  tree->OnClick([&] { seen.push_back("click"); });
  // y 15 is row 1, which is B, and B is already selected by the time NodeClick runs: the order is
  // MouseDown, NodeClick, then Click.
  tree->ClickAt(3, 15);
  // Below the rows no node is hit, so NodeClick is skipped while MouseDown and Click still come.
  tree->ClickAt(3, 95);       // below the rows: no node
  // With button 2 only MouseDown is raised.
  tree->ClickAt(3, 5, 2, 0);  // right button: MouseDown only
  EXPECT_EQ(seen, (std::vector<std::string>{"down1:15", "node:B*", "click", "down1:95", "click", "down2:5"}));
  // A handler may clear the tree while it runs.
  tree->OnNodeClick([&](Node&) { tree->Nodes().Clear(); });
  tree->ClickAt(3, 5);
  EXPECT_EQ(tree->Nodes().Count(), 0);
}

TEST_F(TreeViewTest, AnErrorInAHandlerIsReportedAndTheGestureGoesOn) {
  tree->SetRowHeight(10);
  Add(M, M, u"A", u"A");
  std::vector<std::int32_t> reported;
  // SetEventErrorSink returns the previous sink, which is restored at the end so that other tests
  // keep theirs.
  auto old = SetEventErrorSink([&](std::int32_t number, const std::string&) { reported.push_back(number); });
  bool clicked = false;
  // The handler's error number reaches the sink, and the later Click handler still runs.
  tree->OnNodeClick([](Node&) { throw zcom::ComError(91, "Object variable not set"); });
  tree->OnClick([&] { clicked = true; });
  tree->ClickAt(3, 5);
  SetEventErrorSink(old);
  EXPECT_EQ(reported, std::vector<std::int32_t>{91});
  EXPECT_TRUE(clicked);
}

TEST_F(TreeViewTest, FromTellsATreeViewFromOtherObjects) {
  zcom::IUnknown* asUnknown = tree.Get();
  // From gives the same object back for a tree view, and nothing for an image list or null.
  EXPECT_EQ(TreeView::From(asUnknown).Get(), tree.Get());
  EXPECT_FALSE(TreeView::From(images.Get()));
  EXPECT_FALSE(TreeView::From(nullptr));
  void* p = nullptr;
  EXPECT_EQ(images->QueryInterface(IID_TreeView, &p), zcom::E_NOINTERFACE);
}

TEST(ImageListTest, ImagesByKeyAndByIndex) {
  auto list = ImageList::Create();
  list->Add(u"Closed");
  list->Add(u"Open", u"open.bmp");
  list->Add();  // no key
  // Adding at index 1 puts First in front, which moves Closed to 2, Open to 3 and the keyless
  // image to 4.
  list->Add(u"First", u"", 1);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Item(1).key, u"First");
  EXPECT_EQ(list->Item(u"OPEN").index, 3);
  EXPECT_EQ(list->Item(Variant(u"closed")).index, 2);
  EXPECT_TRUE(list->Holds(Variant(std::int16_t{4})));
  // Index 5 lies past the four images.
  EXPECT_FALSE(list->Holds(Variant(5)));
  EXPECT_FALSE(list->Holds(Variant(u"")));
  EXPECT_EQ(ErrorOf([&] { list->Add(u"closed"); }), ControlErrors::kKeyNotUnique);
  EXPECT_EQ(ErrorOf([&] { list->Item(0); }), ControlErrors::kIndexOutOfBounds);
  EXPECT_EQ(ErrorOf([&] { list->Item(u"x"); }), ControlErrors::kElementNotFound);
  // Removing First moves each later image down by one, so Closed is back at 1.
  list->Remove(Variant(u"First"));
  EXPECT_EQ(list->Item(u"Closed").index, 1);
  EXPECT_EQ(list->Find(u"first"), nullptr);
}

TEST(ControlErrorsTest, StatusCarriesTheErrorNumber) {
  // StatusOf turns the error into a failing HRESULT from which ErrorNumberOf gets the number back;
  // a plain E_FAIL carries none and gives 0.
  zcom::HRESULT hr = StatusOf(zcom::ComError(ControlErrors::kKeyNotUnique, "x"));
  EXPECT_TRUE(zcom::Failed(hr));
  EXPECT_EQ(ErrorNumberOf(hr), ControlErrors::kKeyNotUnique);
  EXPECT_EQ(ErrorNumberOf(zcom::E_FAIL), 0);
}

TEST(ScreenTest, OnePointerForTheProcess) {
  // The pointer is shared by the whole process, so the count of changes is compared with its value
  // at the start rather than with zero.
  auto before = Screen::MousePointerChanges();
  Screen::SetMousePointer(kHourglass);
  EXPECT_EQ(Screen::MousePointer(), kHourglass);
  Screen::SetMousePointer(kDefault);
  EXPECT_EQ(Screen::MousePointer(), kDefault);
  EXPECT_EQ(Screen::MousePointerChanges(), before + 2);
}

}  // namespace
