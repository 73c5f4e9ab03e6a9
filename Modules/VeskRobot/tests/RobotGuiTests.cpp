// The robots wizard on the real-window driver: its layout in both languages, and robots.txt
// written through real clicks.
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <string>
#include <vector>

#include "FrmWizRobot.h"
#include "ModVeskRobot.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "RegistryEnvironment.h"
#include "RobotTestSupport.h"
#include "WindowCheck.h"

using namespace zelmar::robot;
using namespace robot_test;
using zqt::testing::RealUser;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zrobotgui", {ZELMAR_SERVICES_LIB}));

class RobotGui : public SiteFolder {
 protected:
  void SetUp() override {
    SiteFolder::SetUp();
    spider_ = NewSpider();
    ASSERT_EQ(SetBasePath(*spider_, Site()), zcom::S_OK);
    ASSERT_EQ(spider_->put_FontName(zcom::BStr(u"MS Sans Serif").Get()), zcom::S_OK);
  }
  void TearDown() override {
    for (zforms::Form* f : zforms::LoadedForms()) {
      if (auto* h = dynamic_cast<zforms::HideOnCloseForm*>(f)) h->CanUnload = true;
      f->Unload();
    }
    spider_.Reset();
    SiteFolder::TearDown();
  }

  zqt::QtDriver driver_;
  zcom::ComPtr<ISpider> spider_;
};

TEST_F(RobotGui, TheWizardIsLaidOutInBothLanguages) {
  Write("index.htm");
  Write("notes.txt");
  Write("logo.gif");
  Folder("private");
  Folder("docs/old");
  for (std::int32_t language : {1, 2}) {
    SCOPED_TRACE(language);
    const std::string lang = language == 1 ? "fr" : "en";
    ASSERT_EQ(spider_->put_Language(language), zcom::S_OK);
    FrmWizRobot& wizard = *frmWizRobot();
    wizard.yrGetLocalDir(U(Site()), true);
    ASSERT_EQ(wizard.FileView->ListItems().Count(), 3);
    wizard.FolderList->ListItems().Add(-1, u"", u"/private/", zcom::Variant(), zcom::Variant(u"Closed"));
    zqt::testing::ExpectLaidOut(driver_, wizard, "robots-frmWizRobot-" + lang);
    wizard.CanUnload = true;
    wizard.Unload();
  }
}

// Tab goes through the wizard as it is laid out: the folders, the files of the folder, Disallow
// below them, the Disallow list, Delete, then Make and Cancel; Shift+Tab goes back the same way, in
// both languages.
TEST_F(RobotGui, TabAndShiftTabFollowTheLayout) {
  Folder("private");
  Folder("docs");
  Write("index.htm");
  for (std::int32_t language : {1, 2}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(spider_->put_Language(language), zcom::S_OK);
    FrmWizRobot& wizard = *frmWizRobot();
    wizard.yrGetLocalDir(U(Site()), true);
    QWidget* window = driver_.ShowWindowOnly(wizard);
    ASSERT_NE(window, nullptr);
    // Every button takes input: a folder listed and selected, another folder selected.
    ASSERT_TRUE(RealUser::ClickEntry(*window, "FolderView", "private"));
    RealUser::Click(RealUser::Find(*window, "CmdDisallow"));
    ASSERT_TRUE(RealUser::ClickEntry(*window, "FolderView", "docs"));
    ASSERT_TRUE(RealUser::ClickEntry(*window, "FolderList", "/private/"));
    driver_.Flush();
    const std::vector<std::string> walk{"FolderView", "FileView", "CmdDisallow", "FolderList",
                                        "CmdDelete",  "CmdMake",  "CmdCancel"};
    zqt::testing::ExpectTabOrder(*window, walk);
    wizard.CanUnload = true;
    wizard.Unload();
  }
}

// Folders 11 and 50 deep are read in the folder tree: opened with the keys alone (Right opens a
// folder, then goes into it), the selected folder's name is in sight, the tree scrolled across as
// far as it takes.
TEST_F(RobotGui, DeepFoldersAreReadInTheTree) {
  std::string path;
  for (int depth = 1; depth <= 50; ++depth) path += "/folder " + std::to_string(depth);
  Folder(path.substr(1));
  Write(path.substr(1) + "/deepest.htm");
  ASSERT_EQ(spider_->put_Language(2), zcom::S_OK);
  FrmWizRobot& wizard = *frmWizRobot();
  wizard.yrGetLocalDir(U(Site()), true);
  QWidget* window = driver_.ShowWindowOnly(wizard);
  ASSERT_NE(window, nullptr);
  auto* tree = qobject_cast<QTreeView*>(RealUser::Find(*window, "FolderView"));
  ASSERT_NE(tree, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  tree->setFocus(Qt::TabFocusReason);
  for (int depth = 1; depth <= 50; ++depth) {
    QTest::keyClick(tree, Qt::Key_Right);  // opens the folder
    QTest::keyClick(tree, Qt::Key_Right);  // goes to its first sub-folder
    driver_.Flush();
    ASSERT_EQ(wizard.Tree().SelectedItem()->Text(), U("folder " + std::to_string(depth)));
    if (depth == 11 || depth == 50) {
      SCOPED_TRACE(depth);
      QTest::qWait(20);
      EXPECT_EQ(zqt::testing::CurrentNameOutOfSight(*tree), "");
      zqt::testing::SaveScreenshot(driver_, wizard, "robots-frmWizRobot-depth" + std::to_string(depth));
    }
  }
  EXPECT_EQ(wizard.FileView->ListItems().Count(), 1);  // deepest.htm
  wizard.CanUnload = true;
  wizard.Unload();
}

TEST_F(RobotGui, RobotsTxtIsWrittenThroughRealClicks) {
  Folder("private");
  Write("docs/old.htm");
  Write("index.htm");
  ASSERT_EQ(spider_->put_Language(2), zcom::S_OK);
  RealUser person;
  person
      .On("frmWizRobot",
          [](QWidget& w) {
            EXPECT_TRUE(RealUser::ClickEntry(w, "FolderView", "private"));
            QTest::qWait(20);
            RealUser::Click(RealUser::Find(w, "CmdDisallow"));
            EXPECT_TRUE(RealUser::ClickEntry(w, "FolderView", "docs"));
            QTest::qWait(20);
            EXPECT_TRUE(RealUser::ClickEntry(w, "FileView", "old.htm"));
            QTest::qWait(20);
            RealUser::Click(RealUser::Find(w, "CmdDisallow"));
          })
      .On(
          "frmWizRobot", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "CmdMake")); },
          [] { return frmWizRobot()->CmdMake->Enabled(); })
      .On("MsgBox", [](QWidget& box) { RealUser::Answer(box); });
  bool written = false;
  EXPECT_EQ(spider_->MakeRobotFile(&written), zcom::S_OK);
  for (const auto& f : person.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(person.Pending(), 0);
  EXPECT_TRUE(written);
  const std::string robots = Robots();
  EXPECT_NE(robots.find("Disallow : /private/"), std::string::npos) << robots;
  EXPECT_NE(robots.find("Disallow : /docs/old.htm"), std::string::npos) << robots;
  EXPECT_EQ(ParserComplaints({"/private/a.htm", "/docs/old.htm"}, {"/index.htm", "/docs/new.htm"}), "");
  EXPECT_TRUE(zforms::LoadedForms().empty());
  EXPECT_EQ(driver_.ModalLoops(), 0);
}

// At the real window, by keyboard and pointer: Disallow follows the selection however the person
// makes it (arrow keys, type-ahead, Space, the resting pointer), and its access key adds only what
// the rule allows, once. Both languages: the access key is the caption's.
TEST_F(RobotGui, DisallowFollowsKeysTypeAheadAndTheRestingPointer) {
  Write("about.htm");
  Write("index.htm");
  Write("style.css");
  struct Case {
    std::int32_t language;
    Qt::Key disallow;  // the access key of Disallow
  };
  for (const Case& c : {Case{2, Qt::Key_D}, Case{1, Qt::Key_I}}) {
    SCOPED_TRACE(c.language);
    ASSERT_EQ(spider_->put_Language(c.language), zcom::S_OK);
    RealUser person;
    bool chosen = false;
    person
        .On("frmWizRobot",
            [&](QWidget& w) {
              FrmWizRobot& wizard = *frmWizRobot();
              zcontrols::ListView& files = *wizard.FileView;
              QWidget* view = RealUser::Find(w, "FileView");
              QWidget* disallow = RealUser::Find(w, "CmdDisallow");
              ASSERT_NE(view, nullptr);
              auto rowOf = [&](const char16_t* name) { return files.FindItemExact(name)->Index(); };
              auto selected = [&] { return files.SelectedItem() ? files.SelectedItem()->Text() : std::u16string(); };
              // Up or Down from the selected row to the row of `name`.
              auto arrowTo = [&](const char16_t* name) {
                const int to = rowOf(name);
                for (int at = rowOf(selected().c_str()); at != to; at += to > at ? 1 : -1)
                  QTest::keyClick(view, to > at ? Qt::Key_Down : Qt::Key_Up);
                EXPECT_EQ(selected(), name);
              };
              auto enabled = [&] {
                EXPECT_EQ(disallow->isEnabled(), wizard.CmdDisallow->Enabled()) << "the button shows its state";
                return wizard.CmdDisallow->Enabled();
              };
              ASSERT_TRUE(RealUser::ClickEntry(w, "FileView", "index.htm"));
              ASSERT_TRUE(enabled());
              arrowTo(u"style.css");
              EXPECT_FALSE(enabled()) << "a style sheet is not a page";
              QTest::keyClick(&w, c.disallow, Qt::AltModifier);
              arrowTo(u"index.htm");
              EXPECT_TRUE(enabled());
              QTest::keyClick(view, Qt::Key_Space);
              QTest::keyClick(&w, c.disallow, Qt::AltModifier);
              EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.FolderList->ListItems().Count() == 1; }, 5000));
              EXPECT_FALSE(enabled());
              view->setFocus();
              arrowTo(u"style.css");
              QTest::keyClick(view, Qt::Key_Space);
              arrowTo(u"index.htm");
              EXPECT_FALSE(enabled()) << "index.htm is listed";
              QTest::keyClick(&w, c.disallow, Qt::AltModifier);
              QTest::keyClicks(view, "s");  // type-ahead
              EXPECT_EQ(selected(), u"style.css");
              EXPECT_FALSE(enabled());
              // The resting pointer selects about.htm (the list has hover selection).
              auto* list = static_cast<QAbstractItemView*>(view);
              const QModelIndex about = list->model()->index(rowOf(u"about.htm") - 1, 0);
              QTest::mouseMove(list->viewport(), QPoint(1, list->viewport()->height() - 1));
              QTest::mouseMove(list->viewport(), list->visualRect(about).center());
              EXPECT_TRUE(QTest::qWaitFor([&] { return selected() == u"about.htm"; }, 5000)) << "hover selection";
              EXPECT_TRUE(enabled());
              QTest::keyClick(&w, c.disallow, Qt::AltModifier);
              EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.FolderList->ListItems().Count() == 2; }, 5000));
              chosen = true;
            })
        .On(
            "frmWizRobot", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "CmdMake")); }, [&] { return chosen; })
        .On("MsgBox", [](QWidget& box) { RealUser::Answer(box); });
    bool written = false;
    EXPECT_EQ(spider_->MakeRobotFile(&written), zcom::S_OK);
    for (const auto& f : person.Failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(written);
    const std::string robots = Robots();
    EXPECT_EQ(robots.substr(robots.find("\r\n#\r\n") + 5), "Disallow : /index.htm\r\nDisallow : /about.htm") << robots;
  }
}

// A fast typist in the folder tree: Up, then Down typed while the folder above is being listed.
// The Down is handled after that listing, so the big folder stays selected with its files listed
// (not the folder above with an empty list).
TEST_F(RobotGui, ADownTypedWhileTheFolderAboveIsListedIsNotLost) {
  Folder("a");
  for (int i = 0; i < 300; ++i) Write("big/page" + std::to_string(i) + ".htm");
  ASSERT_EQ(spider_->put_Language(2), zcom::S_OK);
  std::u16string selected;
  int rows = -1;
  RealUser person;
  person.On("frmWizRobot", [&](QWidget& w) {
    FrmWizRobot& wizard = *frmWizRobot();
    EXPECT_TRUE(RealUser::ClickEntry(w, "FolderView", "big"));
    ASSERT_EQ(wizard.FileView->ListItems().Count(), 300);
    RealUser::Find(w, "FolderView")->setFocus();
    RealUser::PressKeys(w, {Qt::Key_Up}, {{Qt::Key_Down}});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return wizard.Tree().SelectedItem()->Text() == u"big" && wizard.FileView->ListItems().Count() == 300; }));
    QApplication::processEvents();
    selected = wizard.Tree().SelectedItem()->Text();
    rows = wizard.FileView->ListItems().Count();
    RealUser::Click(RealUser::Find(w, "CmdCancel"));
  });
  bool written = true;
  EXPECT_EQ(spider_->MakeRobotFile(&written), zcom::S_OK);
  for (const auto& f : person.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(selected, u"big");
  EXPECT_EQ(rows, 300);
  EXPECT_FALSE(written);
}

// A press on another folder while a folder is being listed (the listing lets events run first):
// the later folder takes the list, and the listing it interrupted adds nothing after it, so the
// list holds the files of the selected folder only (the interrupted one used to append its files,
// and a page of the other folder could be disallowed under this one's path).
TEST_F(RobotGui, AFolderPressedWhileAnotherIsListedTakesTheList) {
  Folder("a");
  for (int i = 0; i < 300; ++i) Write("big/page" + std::to_string(i) + ".htm");
  Write("docs/guide.htm");
  ASSERT_EQ(spider_->put_Language(2), zcom::S_OK);
  std::u16string selected;
  std::vector<std::u16string> rows;
  RealUser person;
  person.On("frmWizRobot", [&](QWidget& w) {
    FrmWizRobot& wizard = *frmWizRobot();
    EXPECT_TRUE(RealUser::ClickEntry(w, "FolderView", "a"));
    RealUser::Find(w, "FolderView")->setFocus();
    // Down lists big; while that listing lets events run, the person presses docs.
    QTimer::singleShot(0, &w, [&w] { EXPECT_TRUE(RealUser::ClickEntry(w, "FolderView", "docs")); });
    QTest::keyClick(RealUser::Find(w, "FolderView"), Qt::Key_Down);
    QApplication::processEvents();
    selected = wizard.Tree().SelectedItem()->Text();
    for (int i = 1; i <= wizard.FileView->ListItems().Count(); ++i)
      rows.push_back(wizard.FileView->ListItems()(i).Text());
    RealUser::Click(RealUser::Find(w, "CmdCancel"));
  });
  bool written = true;
  EXPECT_EQ(spider_->MakeRobotFile(&written), zcom::S_OK);
  for (const auto& f : person.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(selected, u"docs");
  EXPECT_EQ(rows, std::vector<std::u16string>{u"guide.htm"});
}

}  // namespace
