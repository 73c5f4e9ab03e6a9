// The tag tree and the META list, filled into the tree view model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Controls/ImageList.h"
#include "Controls/Screen.h"
#include "Controls/TreeView.h"
#include "TagTree/TagTree.h"

namespace {

using namespace zcontrols;
using zcom::Variant;
using zelmar::localizer::AddMetaWizard;
using zelmar::localizer::GetAllTagsList;

// Language codes as the header gives them for GetAllTagsList: 1 selects the French texts, 2 the
// English ones.
constexpr std::int32_t kFrench = 1, kEnglish = 2;
// The five image keys the tag tree's rows name; TagTreeView adds "Ouvert" after them as a sixth
// image, so that the ExpandedImage value 6 finds an image.
const char16_t* const kTreeImages[] = {u"Ferme", u"ScriptObject", u"Script", u"ScriptProperty", u"ScriptMethod"};

// A tree view with an image list holding the given keys (an excluded key keeps its place as an
// image without key) and one more image, so that index 6 exists for the five tree keys.
zcom::ComPtr<TreeView> MakeTree(std::initializer_list<const char16_t*> keys, const std::u16string& without = u"") {
  auto images = ImageList::Create();
  // A blanked key still takes its slot, so every later key keeps the index it would have had; only
  // the lookup by that key fails.
  for (auto k : keys) images->Add(without == k ? u"" : k);
  // The extra keyless image makes the list one longer than the keys given, so index 6 exists when
  // five keys are passed.
  images->Add();
  auto tree = TreeView::Create();
  tree->SetImageList(images.Get());
  return tree;
}
zcom::ComPtr<TreeView> TagTreeView(const std::u16string& without = u"") {
  auto images = ImageList::Create();
  // Same pattern as MakeTree, but the sixth image carries the key "Ouvert" instead of having none.
  for (auto k : kTreeImages) images->Add(without == k ? u"" : k);
  images->Add(u"Ouvert");
  auto tree = TreeView::Create();
  tree->SetImageList(images.Get());
  return tree;
}

// Calls a tree method the way the host does: through a reference to its own variable.
zcom::HRESULT Call(zcom::HRESULT (*method)(zcom::IUnknown**, std::int32_t), TreeView* tree, std::int32_t language,
                   bool* referenceCleared = nullptr) {
  // ref plays the host's variable; the extra AddRef gives it its own reference, so releasing
  // whatever it still holds afterwards leaves the tree's count balanced.
  zcom::IUnknown* ref = tree;
  tree->AddRef();
  zcom::HRESULT hr = method(&ref, language);
  // Both methods set the variable to null on success, while a failing AddMetaWizard leaves it
  // holding the tree, which is what the tests check through this flag.
  if (referenceCleared) *referenceCleared = ref == nullptr;
  // Nothing is released when the method cleared the variable.
  if (ref) ref->Release();
  return hr;
}

zcom::ComPtr<TreeView> Fill(std::int32_t language, const std::u16string& without = u"") {
  auto tree = TagTreeView(without);
  // EXPECT rather than ASSERT: a failed fill is reported, but the tree is still returned so the
  // calling test goes on.
  EXPECT_EQ(Call(GetAllTagsList, tree.Get(), language), zcom::S_OK);
  return tree;
}

std::string U8(const std::u16string& s) {
  std::string r;
  // Only for failure messages: each non-ASCII character becomes '?', e.g. "Mathématiques" prints
  // as "Math?matiques".
  for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}
// A node without a Tag maps to an empty string, so tagged and untagged nodes compare in one set of
// texts.
std::u16string TagOf(const Node& n) { return n.Tag().IsEmpty() ? u"" : n.Tag().ToText(); }
std::u16string ImageOf(const Node& n) { return n.Image().ToText(); }

// Pre-order walk in sibling order.
void Walk(const TreeView& tree, const std::function<void(Node&)>& f) {
  // Parent before children, children in sibling order, so two fills built in the same order give
  // equal sequences.
  std::function<void(Node*)> rec = [&](Node* n) {
    f(*n);
    for (Node* c : n->ChildNodes()) rec(c);
  };
  for (Node* r : tree.TopLevel()) rec(r);
}
std::vector<Node*> Subtree(Node& root) {
  std::vector<Node*> r;
  std::function<void(Node*)> rec = [&](Node* n) {
    r.push_back(n);
    for (Node* c : n->ChildNodes()) rec(c);
  };
  rec(&root);
  return r;
}
// One line per node, as zhost prints them: identity of a whole fill.
std::vector<std::u16string> Dump(const TreeView& tree) {
  std::vector<std::u16string> lines;
  Walk(tree, [&](Node& n) {
    // Two spaces per depth level, then tab-separated text, key, image, tag, E or - for Expanded,
    // and the expanded image; a node's line fixes every value the fills set.
    lines.push_back(std::u16string(2 * n.Depth(), u' ') + n.Text() + u"\t" + n.Key() + u"\t" + ImageOf(n) + u"\t" +
                    TagOf(n) + u"\t" + (n.Expanded() ? u"E" : u"-") + u"\t" + n.ExpandedImage().ToText());
  });
  return lines;
}
// What must not depend on the language: parent key, key, image and tag of every node, in order.
std::vector<std::u16string> Shape(const TreeView& tree) {
  std::vector<std::u16string> r;
  Walk(tree, [&](Node& n) {
    // Text is left out so that a French and an English fill can be compared; the parent key places
    // each node under its branch.
    r.push_back((n.Parent() ? n.Parent()->Key() : u"") + u"|" + n.Key() + u"|" + ImageOf(n) + u"|" + TagOf(n));
  });
  return r;
}
bool DigitsOnly(const std::u16string& s) {
  // Rejects empty strings and leading zeros, so "751" passes while "0" and "017" fail.
  return !s.empty() && s[0] != u'0' &&
         std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}
std::vector<std::u16string> ChildTexts(const Node& n) {
  std::vector<std::u16string> r;
  for (Node* c : n.ChildNodes()) r.push_back(c->Text());
  return r;
}

class TagTreeBothLanguages : public ::testing::TestWithParam<std::int32_t> {};
// Each TEST_P below runs once with 1 and once with 2.
INSTANTIATE_TEST_SUITE_P(Language, TagTreeBothLanguages, ::testing::Values(kFrench, kEnglish));

TEST_P(TagTreeBothLanguages, CountsKindsAndImages) {
  auto tree = Fill(GetParam());
  auto& nodes = tree->Nodes();
  ASSERT_EQ(nodes.Count(), 1222);
  int keyed = 0, commands = 0, expandedImage = 0, expanded = 0, ferme = 0;
  std::set<std::u16string> foldedKeys;
  for (Node* n : nodes.All()) {
    const bool hasTag = !n->Tag().IsEmpty();
    EXPECT_TRUE(n->SelectedImage().IsEmpty());
    if (!n->Key().empty()) {
      ++keyed;
      std::u16string folded = n->Key();
      // ASCII fold only, adding 32 to A to Z (0x4B 'K' becomes 0x6B 'k'); the folded set reaches
      // 177 entries only if no two keys differ just by case.
      for (auto& c : folded) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
      foldedKeys.insert(folded);
      // Category nodes have children and no tag; the VBScript comments entry is the exception.
      if (n->Key() == u"VBSFunctionComments") {
        EXPECT_EQ(TagOf(*n), u"751");
        EXPECT_EQ(n->Children(), 0);
      } else {
        EXPECT_FALSE(hasTag) << U8(n->Key());
        EXPECT_GT(n->Children(), 0) << U8(n->Key());
      }
    } else {
      ++commands;
      EXPECT_EQ(n->Children(), 0);
      // ASSERT stops here, because DigitsOnly on a tag that is not text would report a misleading
      // failure.
      ASSERT_EQ(n->Tag().Type(), zcom::VarType::Str) << U8(n->FullPath());
      EXPECT_TRUE(DigitsOnly(TagOf(*n))) << U8(TagOf(*n));
    }
    if (!n->ExpandedImage().IsEmpty()) {
      ++expandedImage;
      // Every expanded image in the fill is index 6, and only on nodes whose image is "Ferme".
      EXPECT_EQ(n->ExpandedImage().ToText(), u"6");
      EXPECT_EQ(ImageOf(*n), u"Ferme");
    }
    if (ImageOf(*n) == u"Ferme") ++ferme;
    if (n->Expanded()) ++expanded;
  }
  EXPECT_EQ(keyed, 177);
  EXPECT_EQ(commands, 1045);
  EXPECT_EQ(foldedKeys.size(), 177u) << "two keys differ only by case";
  EXPECT_EQ(expandedImage, 13);
  // Thirteen nodes with an expanded image and thirteen "Ferme" nodes together mean every "Ferme"
  // node has the expanded image 6.
  EXPECT_EQ(ferme, 13);
  // Only the two roots checked below are expanded; the other nodes stay collapsed.
  EXPECT_EQ(expanded, 2);
  EXPECT_TRUE(nodes.Item(u"Html").Expanded());
  EXPECT_TRUE(nodes.Item(u"Script").Expanded());
}

TEST_P(TagTreeBothLanguages, BranchSizesAndTagRanges) {
  auto tree = Fill(GetParam());
  // Per branch root: its subtree's node count, keyed nodes among them, the allowed tag range and
  // the number of distinct tags.
  struct Branch {
    const char16_t* root;
    int nodes, keyed;
    int lowTag, highTag;
    int distinctTags;
  } branches[] = {
      {u"Html", 148, 18, 17, 169, 130},
      {u"ScriptObject", 33, 6, 170, 196, 27},
      {u"HtmlObject", 314, 36, 827, 1065, 200},
      {u"Netscape", 219, 56, 1066, 1231, 163},
      {u"JScript", 262, 27, 398, 639, 232},
      {u"VBScript", 197, 30, 640, 807, 168},
      {u"Ssi", 26, 2, 374, 397, 24},
      {u"ASP", 19, 1, 809, 826, 18},
  };
  int total = 0;
  for (const auto& b : branches) {
    // Subtree includes the root itself, so the counts below count the root as one of the branch's
    // nodes.
    auto all = Subtree(tree->Nodes().Item(b.root));
    int keyed = 0;
    std::set<int> tags;
    for (Node* n : all) {
      keyed += !n->Key().empty();
      // Untagged nodes (the categories) are left out of the range check.
      if (n->Tag().IsEmpty()) continue;
      int t = std::stoi(U8(TagOf(*n)));
      tags.insert(t);
      EXPECT_GE(t, b.lowTag) << U8(b.root);
      EXPECT_LE(t, b.highTag) << U8(b.root);
    }
    EXPECT_EQ(static_cast<int>(all.size()), b.nodes) << U8(b.root);
    EXPECT_EQ(keyed, b.keyed) << U8(b.root);
    // Distinct tags equal tagged nodes unless a number repeats: JScript has 262 - 27 = 235 tagged
    // nodes but 232 numbers, the three repeated words; VBScript has 197 - 30 + 1 = 168 because its
    // comments entry is keyed and tagged.
    EXPECT_EQ(static_cast<int>(tags.size()), b.distinctTags) << U8(b.root);
    total += static_cast<int>(all.size());
  }
  // "Script" itself and its three commands: 144, 131, 143.
  Node& script = tree->Nodes().Item(u"Script");
  // 1 + 3 + 314 + 219 + 262 + 197 = 996: the four script branches hang under the Script root.
  EXPECT_EQ(static_cast<int>(Subtree(script).size()), 1 + 3 + 314 + 219 + 262 + 197);
  // The eight subtrees sum to 148 + 33 + 314 + 219 + 262 + 197 + 26 + 19 = 1218, and the Script
  // root with its three commands add 4 more.
  EXPECT_EQ(total + 4, 1222) << "the branches, the Script root and its commands cover the tree";
  // Numbers that label no node.
  std::set<std::u16string> all;
  // Untagged nodes put "" into the set, which none of the checked numbers matches.
  Walk(*tree, [&](Node& n) { all.insert(TagOf(n)); });
  for (auto none : {u"872", u"923", u"956", u"976", u"1012", u"1029", u"1036", u"1142", u"1165", u"1166", u"808",
                    u"411", u"614", u"70", u"100"})
    EXPECT_FALSE(all.count(none)) << U8(none);
}

TEST_P(TagTreeBothLanguages, TopLevelAndScriptOrder) {
  auto tree = Fill(GetParam());
  const bool fr = GetParam() == kFrench;
  std::vector<std::u16string> top;
  for (Node* n : tree->TopLevel()) top.push_back(n->Key());
  EXPECT_EQ(top, (std::vector<std::u16string>{u"Html", u"ScriptObject", u"Script", u"Ssi", u"ASP"}));
  EXPECT_EQ(tree->Nodes().Item(u"ScriptObject").Text(), fr ? u"Mathématiques" : u"Math");
  Node& script = tree->Nodes().Item(u"Script");
  std::vector<std::u16string> under;
  // Commands are listed as text=tag and branches by key, so one vector fixes the mixed order under
  // Script.
  for (Node* n : script.ChildNodes()) under.push_back(n->Key().empty() ? n->Text() + u"=" + TagOf(*n) : n->Key());
  EXPECT_EQ(under, (std::vector<std::u16string>{
                       u"Quillet=144", fr ? u"Script : Option pour Navigateurs Incompatibles=131" : u"NoScript=131",
                       u"Server=143", u"HtmlObject", u"Netscape", u"JScript", u"VBScript"}));
  // Item with a number looks a node up by its position among added nodes; position 1 is the first
  // node added.
  EXPECT_EQ(tree->Nodes().Item(1).Key(), u"Html");
  EXPECT_EQ(tree->RowOf(tree->Nodes().Item(1)), 0);
  EXPECT_EQ(tree->TopRow(), 0);
  for (auto k : {u"ScriptObject", u"Ssi", u"ASP", u"HtmlObject", u"JScript"})
    EXPECT_FALSE(tree->Nodes().Item(k).Expanded()) << U8(k);
}

TEST(TagTree, LanguagesShareShapeButNotTexts) {
  auto fr = Fill(kFrench);
  auto en = Fill(kEnglish);
  // Same (parent, key, image, tag) set; the sibling order differs in a few branches.
  auto a = Shape(*fr), b = Shape(*en);
  // The unsorted sequences differ, so the sibling order depends on the language; after sorting
  // they match, so the same lines occur equally often in both.
  EXPECT_NE(a, b);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  auto& f = fr->Nodes();
  auto& e = en->Nodes();
  EXPECT_EQ(f.Item(u"Structure").Child()->Text(), u"Type du Document");
  EXPECT_EQ(e.Item(u"Structure").Child()->Text(), u"Document Type");
  // Orders that depend on the language.
  EXPECT_EQ(ChildTexts(f.Item(u"Formatage"))[10], u"Niveaux de Titres");
  EXPECT_EQ(ChildTexts(e.Item(u"Formatage"))[7], u"Headings");
  EXPECT_EQ(ChildTexts(f.Item(u"Formatage"))[4], u"Césure");
  EXPECT_EQ(ChildTexts(e.Item(u"Formatage")).back(), u"Word Break");
  // The same command, 40, sits last among French siblings but second among English ones.
  EXPECT_EQ(TagOf(*f.Item(u"StylesPhysiques").ChildNodes().back()), u"40");
  EXPECT_EQ(TagOf(*e.Item(u"StylesPhysiques").ChildNodes()[1]), u"40");
  auto frCats = ChildTexts(f.Item(u"VBSFunction"));
  auto enCats = ChildTexts(e.Item(u"VBSFunction"));
  EXPECT_EQ(frCats.front(), u"Chaîne de Caractères");
  EXPECT_EQ(enCats.front(), u"Array Handling");
  EXPECT_EQ(enCats[5], u"Formats");
  EXPECT_EQ(enCats[6], u"Error Handling");
  EXPECT_EQ(frCats.back(), u"Variants");
  EXPECT_EQ(enCats.back(), u"Variants");
  // Group words follow the language; other texts do not.
  EXPECT_EQ(f.Item(u"HtmlObject").Text(), u"Objets Html");
  EXPECT_EQ(e.Item(u"HtmlObject").Text(), u"Html Object Model");
  EXPECT_EQ(f.Item(u"Utl").Text(), u"Utilitaires");
  EXPECT_EQ(e.Item(u"SMSClientProperty").Text(), u"Property");
  EXPECT_EQ(f.Item(u"JSObjectNumberMethod").Text(), u"Méthode");
  EXPECT_EQ(e.Item(u"JSReserved").Text(), u"Reserved Words");
  EXPECT_EQ(f.Item(u"JScript").Text(), u"JavaScript");
  EXPECT_EQ(f.Item(u"VBScript").Text(), u"Visual Basic Script");
  EXPECT_EQ(f.Item(u"Java").Text(), u"Applet  Java");
}

TEST(TagTree, SpotValuesFromTheBranches) {
  auto tree = Fill(kEnglish);
  auto& nodes = tree->Nodes();
  // at() throws on a bad index, so a shorter branch fails the test instead of reading past its
  // end.
  auto leaf = [&](const char16_t* parent, std::size_t i) { return nodes.Item(parent).ChildNodes().at(i); };
  EXPECT_EQ(leaf(u"ASP", 0)->Text(), u"<%= ... %>");
  EXPECT_EQ(leaf(u"ASP", 4)->Text() + TagOf(*leaf(u"ASP", 4)), u"If814");
  EXPECT_EQ(leaf(u"ASP", 5)->Text() + TagOf(*leaf(u"ASP", 5)), u"Include813");
  EXPECT_EQ(ChildTexts(nodes.Item(u"SsiConfig"))[1], u"CmdPostFix");
  EXPECT_EQ(TagOf(*leaf(u"VBSFunctionStrings", 15)), u"753");
  EXPECT_EQ(leaf(u"VBSFunctionStrings", 15)->Text(), u"Rigth()");
  EXPECT_EQ(leaf(u"VBSOperators", 11)->Text(), u"\\");
  EXPECT_EQ(leaf(u"HtmlObjectWindow", 0)->Text() + TagOf(*leaf(u"HtmlObjectWindow", 0)), u"alert()827");
  // Item(Count()) is the highest position, the last node added; FullPath joins ancestor texts with
  // a backslash.
  EXPECT_EQ(nodes.Item(nodes.Count()).FullPath(), u"Active Server Pages\\Title");  // the last node added
  EXPECT_EQ(ImageOf(*leaf(u"NetCasterObject", 0)), u"ScriptObject");
  EXPECT_EQ(ImageOf(*leaf(u"SecurityPrivilegeManager", 0)), u"ScriptMethod");
  EXPECT_EQ(ImageOf(nodes.Item(u"HtmlObjectWindowParent")), u"ScriptProperty");
  EXPECT_EQ(TagOf(*leaf(u"FF5", 3)), u"887");
  // Three words appear twice in the JavaScript branch with one number each.
  for (auto [statement, reserved] : {std::pair{0, 2}, std::pair{11, 19}, std::pair{15, 34}}) {
    EXPECT_EQ(TagOf(*leaf(u"JSStatement", statement)), TagOf(*leaf(u"JSReserved", reserved)));
    EXPECT_EQ(leaf(u"JSStatement", statement)->Text(), leaf(u"JSReserved", reserved)->Text());
  }
}

TEST(TagTree, SecondFillEqualsTheFirstAndReplacesEarlierNodes) {
  auto tree = TagTreeView();
  // A node left from earlier use; the fill must remove it, which Find returning nullptr below
  // shows.
  tree->Nodes().Add(Variant::Missing(), Variant::Missing(), u"Old", u"old node", u"Ferme");
  ASSERT_EQ(Call(GetAllTagsList, tree.Get(), kFrench), zcom::S_OK);
  auto first = Dump(*tree);
  EXPECT_EQ(tree->Nodes().Find(u"Old"), nullptr);
  ASSERT_EQ(Call(GetAllTagsList, tree.Get(), kFrench), zcom::S_OK);
  // A second fill into the used view gives the same lines, so the fill does not depend on what the
  // view held before.
  EXPECT_EQ(Dump(*tree), first);
  EXPECT_EQ(tree->Nodes().Count(), 1222);
}

TEST(TagTree, ReferencePointerAndNonTreeViewArguments) {
  auto tree = TagTreeView();
  // A pointer other than the default, so the fill's reset to kDefault is visible.
  Screen::SetMousePointer(kCrosshair);
  bool cleared = false;
  EXPECT_EQ(Call(GetAllTagsList, tree.Get(), kEnglish, &cleared), zcom::S_OK);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(Screen::MousePointer(), kDefault);

  // Another object, or no object: nothing changes, not the pointer, not the reference.
  Screen::SetMousePointer(kCrosshair);
  // Snapshot of the change count: an unchanged count below shows no call set the pointer, even to
  // its current value.
  auto changes = Screen::MousePointerChanges();
  auto images = ImageList::Create();
  for (auto method : {GetAllTagsList, AddMetaWizard}) {
    // An image list stands for an object that is not a tree view; the variable must keep pointing
    // to it.
    zcom::IUnknown* ref = images.Get();
    EXPECT_EQ(method(&ref, kEnglish), zcom::S_OK);
    EXPECT_EQ(ref, images.Get());
    zcom::IUnknown* none = nullptr;
    EXPECT_EQ(method(&none, kEnglish), zcom::S_OK);
    // Here the reference pointer itself is null, not just the object it would point to.
    EXPECT_EQ(method(nullptr, kEnglish), zcom::S_OK);
  }
  EXPECT_EQ(Screen::MousePointerChanges(), changes);
  EXPECT_EQ(Screen::MousePointer(), kCrosshair);
  // Restores the default so later tests do not start from a crosshair.
  Screen::SetMousePointer(kDefault);
}

// The error rule: a refused node is skipped with its own settings, its descendants follow it,
// and every node that is added keeps exactly the values of a complete fill.
TEST(TagTree, RefusedNodesTakeTheirSettingsAndSubtreesWithThem) {
  const auto full = Fill(kEnglish);
  std::multiset<std::u16string> fullLines;
  for (auto& l : Dump(*full)) fullLines.insert(l);

  // expected -1 means the count is derived from the full fill below.
  struct Case {
    const char16_t* without;
    int expected;
  } cases[] = {
      {u"ScriptMethod", -1},                        // computed below
      {u"Script", 1222 - (314 + 219 + 262 + 197)},  // the four script roots: their branches go
      {u"Ferme", 0},                                // no top-level node at all
  };
  for (auto& c : cases) {
    int expected = c.expected;
    if (expected < 0) {  // every node with that image, and its descendants
      expected = 0;
      Walk(*full, [&](Node& n) {
        bool gone = false;
        // A node is lost if it or any ancestor has the refused image: a "ScriptMethod" category
        // with three leaves removes four nodes.
        for (Node* p = &n; p; p = p->Parent()) gone = gone || ImageOf(*p) == c.without;
        expected += !gone;
      });
    }
    // The blanked image key is still in its slot, so adding a node with that image fails while the
    // others resolve as before.
    auto tree = TagTreeView(c.without);
    bool cleared = false;
    Screen::SetMousePointer(kArrow);
    EXPECT_EQ(Call(GetAllTagsList, tree.Get(), kEnglish, &cleared), zcom::S_OK);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Screen::MousePointer(), kDefault);
    EXPECT_EQ(tree->Nodes().Count(), expected) << U8(c.without);
    // Each surviving line, depth included, also occurs in the complete fill, so no node changed
    // place or value.
    for (auto& line : Dump(*tree)) EXPECT_TRUE(fullLines.count(line)) << U8(line);
    Walk(*tree, [&](Node& n) {
      EXPECT_NE(ImageOf(n), c.without);
      // Checks that a refused node's Tag is never written onto another node, e.g. its parent
      // category.
      if (!n.Key().empty() && n.Key() != u"VBSFunctionComments") {
        EXPECT_TRUE(n.Tag().IsEmpty()) << U8(n.Key());
      }
    });
  }
  // Without "Script", the driver's commands under it stay and the branches after it are whole.
  auto tree = TagTreeView(u"Script");
  Call(GetAllTagsList, tree.Get(), kFrench);
  EXPECT_EQ(tree->Nodes().Item(u"Script").Children(), 3);
  EXPECT_EQ(Subtree(tree->Nodes().Item(u"Ssi")).size(), 26u);
  EXPECT_EQ(Subtree(tree->Nodes().Item(u"ASP")).size(), 19u);
  // Without index 6 the expanded image is refused, and nothing else changes.
  auto five = ImageList::Create();
  for (auto k : kTreeImages) five->Add(k);
  auto noSix = TreeView::Create();
  noSix->SetImageList(five.Get());
  // Only five images: ExpandedImage 6 is refused for Html, yet the count stays 1222 and Expanded
  // is still set.
  Call(GetAllTagsList, noSix.Get(), kFrench);
  EXPECT_EQ(noSix->Nodes().Count(), 1222);
  EXPECT_TRUE(noSix->Nodes().Item(u"Html").ExpandedImage().IsEmpty());
  EXPECT_TRUE(noSix->Nodes().Item(u"Html").Expanded());
}

TEST(TagTree, MetaListInBothLanguages) {
  struct Case {
    std::int32_t language;
    std::vector<std::u16string> top, refresh;
  } cases[] = {
      {kEnglish,
       {u"Author", u"Description", u"Keywords", u"Expires", u"Refresh", u"Reply-To", u"PICS-Label"},
       {u"Current Document", u"External(s) Document(s)"}},
      {kFrench,
       {u"Auteur du Document", u"Description du Document", u"Mot(s)-Clé", u"Date d'Expiration", u"Raffraichissement",
        u"Adresse de Retour", u"PICS-Label"},
       {u"Document en Cours", u"Document(s) Externe(s)"}},
  };
  for (auto& c : cases) {
    // Seven META image keys; MakeTree adds a keyless eighth.
    auto tree = MakeTree({u"Author", u"Description", u"Keywords", u"Expires", u"Refresh", u"Reply-To", u"Pics"});
    // Unlike GetAllTagsList, the META list adds to what the view holds: "Before" stays first and
    // the count is 1 + 9.
    tree->Nodes().Add(Variant::Missing(), Variant::Missing(), u"Before", u"kept");
    bool cleared = false;
    EXPECT_EQ(Call(AddMetaWizard, tree.Get(), c.language, &cleared), zcom::S_OK);
    EXPECT_TRUE(cleared);
    std::vector<std::u16string> top;
    for (Node* n : tree->TopLevel()) top.push_back(n->Text());
    EXPECT_EQ(top.front(), u"kept");
    top.erase(top.begin());
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(ChildTexts(tree->Nodes().Item(u"Refresh")), c.refresh);
    EXPECT_EQ(tree->Nodes().Count(), 10);
    for (Node* n : tree->Nodes().All()) {
      if (n->Key() == u"Before") continue;
      EXPECT_EQ(n->Tag().Type(), zcom::VarType::Str);
      // Each META node's Tag is its own key, stored as text; the two Refresh children use the
      // "Refresh" image.
      EXPECT_EQ(TagOf(*n), n->Key());
      EXPECT_EQ(ImageOf(*n), n->Parent() ? u"Refresh" : n->Key());
      EXPECT_TRUE(n->ExpandedImage().IsEmpty());
      EXPECT_FALSE(n->Expanded());
    }
    EXPECT_EQ(tree->SelectedItem(), nullptr);
  }
}

TEST(TagTree, MetaListPassesItsFirstFailure) {
  // A second call fails at once on the taken key "Author".
  auto tree = MakeTree({u"Author", u"Description", u"Keywords", u"Expires", u"Refresh", u"Reply-To", u"Pics"});
  // The first call fills nine nodes: seven kinds plus the two Refresh children.
  ASSERT_EQ(Call(AddMetaWizard, tree.Get(), kEnglish), zcom::S_OK);
  bool cleared = true;
  zcom::HRESULT hr = Call(AddMetaWizard, tree.Get(), kEnglish, &cleared);
  EXPECT_TRUE(zcom::Failed(hr));
  EXPECT_EQ(ErrorNumberOf(hr), ControlErrors::kKeyNotUnique);
  EXPECT_FALSE(cleared);
  // Still nine: the failing second call added nothing before it stopped.
  EXPECT_EQ(tree->Nodes().Count(), 9);
  // Without "Expires": the first three are added, the fourth fails.
  auto partial = MakeTree({u"Author", u"Description", u"Keywords", u"Refresh", u"Reply-To", u"Pics"});
  hr = Call(AddMetaWizard, partial.Get(), kFrench, &cleared);
  EXPECT_EQ(ErrorNumberOf(hr), ControlErrors::kImageNotFound);
  EXPECT_FALSE(cleared);
  EXPECT_EQ(partial->Nodes().Count(), 3);
  // Position 3 is the third node added, the last one before the failure.
  EXPECT_EQ(partial->Nodes().Item(3).Key(), u"Keywords");
}

// A text that cannot be allocated fails the step that needed it: the tree view is never handed
// a blank node. The fill goes on under its error rule; the META list stops and passes the failure
// back with the caller's reference kept.
TEST(TagTree, FailedAllocationsNeverAddBlankNodes) {
  std::multiset<std::u16string> fullLines;
  for (auto& l : Dump(*Fill(kEnglish))) fullLines.insert(l);
  // Budgets from none up to well short of a full fill; each must still end in S_OK with only
  // complete nodes.
  for (long allowed : {0L, 1L, 7L, 100L, 1000L, 3000L}) {
    SCOPED_TRACE(allowed);
    auto tree = TagTreeView();
    bool cleared = false;
    zcom::HRESULT hr;
    {
      // The failure scope is closed before the checks, so the test's own allocations are not
      // affected.
      zcom::alloc::ScopedFailure fail(allowed);
      hr = Call(GetAllTagsList, tree.Get(), kEnglish, &cleared);
    }
    EXPECT_EQ(hr, zcom::S_OK);
    EXPECT_TRUE(cleared);
    // With a budget of zero no node can be added at all.
    if (allowed == 0) {
      EXPECT_EQ(tree->Nodes().Count(), 0);
    }
    // None of these budgets is enough for all 1222 nodes.
    EXPECT_LT(tree->Nodes().Count(), 1222);
    for (auto& line : Dump(*tree)) EXPECT_TRUE(fullLines.count(line)) << U8(line);
  }
  // Budgets rise until one lets the META list finish; the loop stops at the first success.
  for (long allowed = 0; allowed < 40; ++allowed) {
    SCOPED_TRACE(allowed);
    auto tree = MakeTree({u"Author", u"Description", u"Keywords", u"Expires", u"Refresh", u"Reply-To", u"Pics"});
    bool cleared = true;
    zcom::HRESULT hr;
    {
      zcom::alloc::ScopedFailure fail(allowed);
      hr = Call(AddMetaWizard, tree.Get(), kFrench, &cleared);
    }
    if (hr == zcom::S_OK) {
      EXPECT_TRUE(cleared);
      EXPECT_EQ(tree->Nodes().Count(), 9);
      break;
    }
    // Every smaller budget reports E_OUTOFMEMORY and leaves the caller's reference in place.
    EXPECT_EQ(hr, zcom::E_OUTOFMEMORY);
    EXPECT_FALSE(cleared);
    EXPECT_LT(tree->Nodes().Count(), 9);
    for (Node* n : tree->Nodes().All()) {
      // No added node has an empty text or key, so a failed allocation never yields a blank node.
      EXPECT_FALSE(n->Text().empty());
      EXPECT_FALSE(n->Key().empty());
    }
  }
}

}  // namespace
