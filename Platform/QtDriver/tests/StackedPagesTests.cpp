// A form placed in twips whose pages lie one upon another on a tab strip: ZOrder brings a page in
// front in the real window, the layout check sees only the page in front, a tree-view control
// shows its tree and takes clicks, and a picture button shows its picture.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "WindowCheck.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;

// Both pages are placed at the same rectangle on the tab strip, so only their stacking order
// decides which one shows.
class Pages : public zforms::Form {
 public:
  Pages() : Form(u"frmPages") {
    Tabs.Design().AddTab(u"", u"First");
    Tabs.Design().AddTab(u"", u"Second");
    // Selecting tab index 1 brings Page1 to the front; any other tab brings Page2, as
    // UserClickTab(2) does below.
    Tabs.Design().Click = [this] { (Tabs.Design().SelectedItem()->Index() == 1 ? Page1 : Page2)->ZOrder(0); };
    Page1.Design().Hold(Name.Design());
    Page1.Design().Hold(Pick.Design());
    Page2.Design().Hold(Folders.Design());
    Pick.Design().SetPicture(u"Open");
    Page1.Design().ZOrder(0);
    // The clicked node's text is kept so the test can check which entry a real click reached.
    Folders.Design().Tree().OnNodeClick([this](zc::Node& n) { clicked = n.Text(); });
    auto& layout = Layout();
    layout.SetClientSize(4320, 3600);
    layout.Place(Tabs.Design(), 120, 120, 4080, 3360);
    for (zc::Frame* page : {&Page1.Design(), &Page2.Design()}) layout.Place(*page, 240, 480, 3840, 2880);
    layout.Place(Name.Design(), 120, 240, 2400, 315);
    layout.Place(Pick.Design(), 2640, 240, 615, 315);
    layout.Place(Folders.Design(), 120, 240, 3600, 2400);
  }
  Ctl<zc::TabStrip> Tabs{this, u"Tabs"};
  Ctl<zc::Frame> Page1{this, u"Page1"};
  Ctl<zc::TextBox> Name{this, u"Name"};
  Ctl<zc::CommandButton> Pick{this, u"Pick"};
  Ctl<zc::Frame> Page2{this, u"Page2"};
  Ctl<zc::TreeViewControl> Folders{this, u"Folders"};
  std::u16string clicked;

 protected:
  // Add takes relative, relationship, key and text; the child "docs" lies under key "Root", which
  // is opened so "docs" is a visible row to click.
  void Form_Load() override {
    auto& nodes = Folders->Tree().Nodes();
    nodes.Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"Root"), zcom::Variant(u"site"));
    nodes.Add(zcom::Variant(u"Root"), zcom::Variant(std::int32_t{zc::tvwChild}), zcom::Variant(u"Docs"),
              zcom::Variant(u"docs"));
    nodes.Find(u"Root")->SetExpanded(true);
  }
};

TEST(StackedPages, ZOrderBringsAPageInFrontAndTheCheckSeesOnlyThatPage) {
  zqt::QtDriver driver;
  auto form = std::make_shared<Pages>();
  form->RaiseInitialize();
  for (const auto& p : zqt::testing::CheckWindow(driver, *form)) ADD_FAILURE() << p;
  QWidget* page1 = driver.WidgetOf(&form->Page1.Design());
  QWidget* page2 = driver.WidgetOf(&form->Page2.Design());
  ASSERT_TRUE(page1 && page2);
  // A widget's place among its parent's children follows its stacking, the last being drawn on
  // top, so a larger index means in front.
  auto stackIndex = [](QWidget* w) { return w->parentWidget()->children().indexOf(w); };
  EXPECT_GT(stackIndex(page1), stackIndex(page2));
  auto* pick = qobject_cast<QPushButton*>(driver.WidgetOf(&form->Pick.Design()));
  ASSERT_NE(pick, nullptr);
  EXPECT_FALSE(pick->icon().isNull());

  // The tab click runs the Click handler, raising Page2; Flush carries that to the real widgets
  // before the order is compared.
  form->Tabs->UserClickTab(2);
  driver.Flush();
  EXPECT_GT(stackIndex(page2), stackIndex(page1));
  for (const auto& p : zqt::testing::CheckWindow(driver, *form)) ADD_FAILURE() << p;
  QWidget* window = driver.WindowOf(*form);
  ASSERT_NE(window, nullptr);
  auto* tree = qobject_cast<QTreeView*>(driver.WidgetOf(&form->Folders.Design()));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->objectName(), "Folders");
  // The tree inside the control and the control itself map to the same QTreeView.
  EXPECT_EQ(driver.WidgetOf(&form->Folders->Tree()), tree);
  EXPECT_TRUE(zqt::testing::RealUser::ClickEntry(*window, "Folders", "docs"));
  EXPECT_EQ(form->clicked, u"docs");
  form->Unload();
}

}  // namespace
