// The robots wizard driven end to end by the scripted user on a scratch site: MakeRobotFile run
// with what the user does in the wizard, and the gestures a person makes there (open a folder,
// pick a file, Disallow a folder or a page).
#pragma once
#include <functional>

#include "Files/FileSystem.h"
#include "Controls/Screen.h"
#include "Forms/ScriptedUser.h"
#include "FrmWizRobot.h"
#include "ModVeskRobot.h"
#include "RobotTestSupport.h"

namespace robot_test {

namespace zc = zcontrols;
using zelmar::robot::frmWizRobot;
using zelmar::robot::FrmWizRobot;
using zelmar::robot::ISpider;
using zelmar::robot::Library;

using Wizard = std::function<void(FrmWizRobot&)>;

inline std::vector<std::u16string> Texts(zcontrols::ListView& list) {
  std::vector<std::u16string> out;
  for (int i = 1; i <= list.ListItems().Count(); ++i) out.push_back(list.ListItems()(i).Text());
  return out;
}

class WizardTest : public SiteFolder {
 protected:
  void SetUp() override {
    SiteFolder::SetUp();
    Library().gBasePath.clear();
    spider_ = NewSpider();
    ASSERT_EQ(SetBasePath(*spider_, Site()), zcom::S_OK);
    user_.AcknowledgeMessages(true);
  }
  void TearDown() override {
    zfiles::testing::FailWritesAfter(-1);
    spider_.Reset();
    SiteFolder::TearDown();
  }

  // Runs MakeRobotFile with `act` as what the user does in the wizard.
  bool Make(Wizard act) {
    user_.OnForm<FrmWizRobot>(u"frmWizRobot", std::move(act));
    bool written = false;
    EXPECT_EQ(spider_->MakeRobotFile(&written), zcom::S_OK);
    EXPECT_FALSE(frmWizRobot().IsLoaded());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
    return written;
  }

  // The node of a folder below the site folder ("docs/inner"), or nullptr.
  static zc::Node* NodeOf(FrmWizRobot& w, const std::string& rel) {
    zc::Node* node = w.Tree().Nodes().Find(u"Root");
    std::u16string path = U(rel);
    std::size_t start = 0;
    while (node && start < path.size()) {
      std::size_t end = path.find(u'/', start);
      if (end == std::u16string::npos) end = path.size();
      std::u16string name = path.substr(start, end - start);
      zc::Node* next = nullptr;
      for (zc::Node* child : node->ChildNodes())
        if (child->Text() == name) next = child;
      node = next;
      start = end + 1;
    }
    return node;
  }
  // Opens a folder with a left click on its node ("" = the site folder).
  void Open(FrmWizRobot& w, const std::string& rel, std::int16_t button = 1) {
    zc::Node* node = NodeOf(w, rel);
    ASSERT_NE(node, nullptr) << rel;
    node->EnsureVisible();
    ASSERT_TRUE(user_.ClickNode(w.Tree(), *node, button)) << rel;
  }
  // Clicks the row of a file of the open folder.
  void Pick(FrmWizRobot& w, const std::string& name) {
    zc::ListItem* row = nullptr;
    for (int i = 1; i <= w.FileView->ListItems().Count(); ++i)
      if (w.FileView->ListItems()(i).Text() == U(name)) row = &w.FileView->ListItems()(i);
    ASSERT_NE(row, nullptr) << name;
    ASSERT_TRUE(user_.ClickRow(*w.FileView, *row)) << name;
  }
  // Adds a folder ("private/") or a page ("docs/a.htm") to the Disallow list, as a user would.
  void Disallow(FrmWizRobot& w, const std::string& rel) {
    if (!rel.empty() && rel.back() == '/') {
      Open(w, rel.substr(0, rel.size() - 1));
    } else {
      auto slash = rel.rfind('/');
      Open(w, slash == std::string::npos ? "" : rel.substr(0, slash));
      Pick(w, slash == std::string::npos ? rel : rel.substr(slash + 1));
    }
    ASSERT_TRUE(w.CmdDisallow->Enabled()) << rel;
    ASSERT_TRUE(user_.Click(*w.CmdDisallow)) << rel;
  }
  Wizard DisallowThenMake(std::vector<std::string> rels) {
    return [this, rels](FrmWizRobot& w) {
      for (const auto& r : rels) Disallow(w, r);
      EXPECT_TRUE(user_.Click(*w.CmdMake));
    };
  }

  zforms::ScriptedUser user_{[](const std::string& m) { ADD_FAILURE() << m; }};
  zcom::ComPtr<ISpider> spider_;
};

}  // namespace robot_test
