// The test form of the tree view and list view tests: a tree and a list side by side, whose
// events are noted, and a fixture that shows it and checks that the real tree view shows the tree.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "ShownForm.h"

namespace zqt::testing {

namespace zc = zcontrols;
using zcom::Variant;

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class TreeAndList : public zforms::Form {
 public:
  TreeAndList() : Form(u"frmTreeAndList") {
    tree = zc::TreeView::Create();
    images = zc::ImageList::Create();
    images->Add(u"Closed");
    tree->SetImageList(images.Get());
    Layout().SetClientSize(6000, 4000);
    Layout().Arrange(zforms::LeftToRight({zforms::Show(*tree, 1), zforms::Show(List.Design(), 1)}));
    tree->OnMouseDown([this](std::int16_t b, std::int16_t, float, float) {
      events.push_back(u"MouseDown " + std::u16string(1, u'0' + b));
    });
    tree->OnNodeClick([this](zc::Node& n) { events.push_back(u"NodeClick " + n.Text()); });
    tree->OnClick([this] { events.push_back(u"TreeClick"); });
    List.Design().ItemClick = [this](zc::ListItem& i) { events.push_back(u"ItemClick " + i.Text()); };
    List.Design().Click = [this] { events.push_back(u"Click"); };
  }
  zforms::Ctl<zc::ListView> List{this, u"List"};
  zcom::ComPtr<zc::TreeView> tree;
  zcom::ComPtr<zc::ImageList> images;
  std::vector<std::u16string> events;
};

class TreeAndKeysTest : public zqt::testing::ShownFormTest<TreeAndList> {
 protected:
  void SetUp() override {
    ShownFormTest::SetUp();
    if (HasFatalFailure()) return;
    view = qobject_cast<QTreeView*>(driver.WidgetOf(form->tree.Get()));
    list = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->List));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(list, nullptr);
  }
  zc::Node& Add(const Variant& parent, const std::u16string& text) {
    return form->tree->Nodes().Add(
        parent, parent.Type() == zcom::VarType::Missing ? Variant::Missing() : Variant(std::int32_t{zc::tvwChild}),
        Variant::Missing(), Variant(std::u16string_view(text)));
  }
  // The view shows the tree: the same rows in the same order, open where the tree is open,
  // and the tree's selection.
  void ExpectViewShowsTree() {
    QAbstractItemModel* m = view->model();
    int rows = 0;
    std::function<void(const std::vector<zc::Node*>&, const QModelIndex&)> walk =
        [&](const std::vector<zc::Node*>& nodes, const QModelIndex& parent) {
          ASSERT_EQ(m->rowCount(parent), static_cast<int>(nodes.size()))
              << "under " << parent.data().toString().toStdString();
          for (std::size_t i = 0; i < nodes.size(); ++i) {
            const QModelIndex at = m->index(static_cast<int>(i), 0, parent);
            ++rows;
            ASSERT_EQ(at.data().toString(), QString::fromStdU16String(nodes[i]->Text()));
            if (nodes[i]->Children() > 0) {
              ASSERT_EQ(view->isExpanded(at), nodes[i]->Expanded()) << at.data().toString().toStdString();
              walk(nodes[i]->DisplayedChildren(), at);
            }
            if (nodes[i] == form->tree->SelectedItem()) {
              EXPECT_EQ(view->selectionModel()->currentIndex(), at);
            }
          }
        };
    walk(form->tree->DisplayedTopLevel(), {});
    EXPECT_EQ(rows, form->tree->Nodes().Count());
    if (!form->tree->SelectedItem()) {
      // Nothing selected; a view with the keyboard focus marks a row to show it, no other has one.
      EXPECT_FALSE(view->selectionModel()->hasSelection());
      if (!view->hasFocus()) {
        EXPECT_FALSE(view->selectionModel()->currentIndex().isValid());
      }
    }
  }
  QString Current(QTreeView* v) { return v->selectionModel()->currentIndex().data().toString(); }

  QTreeView* view = nullptr;
  QTreeView* list = nullptr;
};

}  // namespace zqt::testing
