// The real tree view shows a node open exactly when the tree has it open, whatever came first: a
// node opened while it has no children shows open with them once they come, be it one window
// update or many later (a folder's listing arriving from a slow server); a node whose children
// went and came back (a folder listed again) shows as the tree has it then, open or closed.
#include <gtest/gtest.h>

#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "Controls/TreeView.h"
#include "TreeAndListForm.h"

namespace {
namespace zc = zcontrols;
using zcom::Variant;
using zqt::testing::TreeAndKeysTest;
using zqt::testing::U16;

TEST_F(TreeAndKeysTest, ANodeOpenedBeforeItHasChildrenShowsOpenWithThemWhenTheyCome) {
  zc::TreeView& tree = *form->tree;
  zc::Node* root = nullptr;
  const auto addRoot = [&](bool sorted) {
    root = &Add(Variant::Missing(), u"ftp.example.org/");
    root->SetSorted(sorted);
    root->SetSelected(true);
    root->SetExpanded(true);
  };
  const auto addFolders = [&](zc::Node& parent, int count) {
    for (int i = count; i > 0; --i) Add(Variant(parent.Index()), U16("folder" + std::to_string(i)));
  };
  struct Case {
    const char* what;
    // Steps, the window brought up to date after each: the view must show the tree then.
    std::vector<std::function<void()>> steps;
  };
  const std::vector<Case> cases{
      {"the folders of an opened root come in a later update",
       {[&] { addRoot(false); }, [&] { addFolders(*root, 3); }}},
      {"... of a sorted root", {[&] { addRoot(true); }, [&] { addFolders(*root, 3); }}},
      {"... one update each",
       {[&] { addRoot(true); }, [&] { addFolders(*root, 1); }, [&] { Add(Variant(root->Index()), u"more"); }}},
      {"a sub-folder opened before its own folders come",
       {[&] {
          addRoot(true);
          addFolders(*root, 2);
        },
        [&] { root->Child()->SetExpanded(true); }, [&] { addFolders(*root->Child(), 2); }}},
      {"... inside a closed folder, which opens later",
       {[&] {
          addRoot(true);
          addFolders(*root, 2);
          root->SetExpanded(false);
          root->Child()->SetExpanded(true);
        },
        [&] { addFolders(*root->Child(), 2); }, [&] { root->SetExpanded(true); }}},
      {"the folders of an open root go and others come",
       {[&] {
          addRoot(true);
          addFolders(*root, 3);
        },
        [&] {
          while (root->Children() > 0) tree.Nodes().Remove(*root->ChildNodes().front());
        },
        [&] { addFolders(*root, 2); }}},
      {"an open sub-folder loses its folders, is closed, and gets others",
       {[&] {
          addRoot(true);
          addFolders(*root, 2);
          addFolders(*root->Child(), 2);
          root->Child()->SetExpanded(true);
        },
        [&] {
          zc::Node& sub = *root->Child();
          while (sub.Children() > 0) tree.Nodes().Remove(*sub.ChildNodes().front());
          sub.SetExpanded(false);
        },
        [&] { addFolders(*root->Child(), 2); }}},
      {"the tree is filled again and its new root opened before its folders come",
       {[&] {
          addRoot(true);
          addFolders(*root, 3);
        },
        [&] {
          tree.Nodes().Clear();
          addRoot(true);
        },
        [&] { addFolders(*root, 3); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Nodes().Clear();
    driver.Flush();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("after step " + std::to_string(i + 1));
      c.steps[i]();
      driver.Flush();
      ExpectViewShowsTree();
    }
    EXPECT_TRUE(root->Expanded());
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0, {})));
  }
}

}  // namespace
