// Keys typed while a window is busy - its work lets events run, as a folder listing does before it
// reads the disk - are handled after that work, in the order typed: arrows, access keys and
// typing alike. Every key here is real input: it takes the window system's path (shortcuts first,
// then the focused widget), and the later keys are typed while the first key's work lets events run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "Forms/Gestures.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zcom::Variant;
using zforms::Ctl;

class BusyForm : public zforms::Form {
 public:
  BusyForm() : Form(u"frmBusy") {
    zc::TreeView& tree = Folders.Design().Tree();
    for (auto text : {u"a", u"b", u"c"})
      tree.Nodes().Add(Variant::Missing(), Variant::Missing(), Variant::Missing(), text);
    tree.OnNodeClick([this](zc::Node& n) { List(n.Text()); });
    Name.Design().Change = [this] { List(u"typed " + Name->Text()); };
    Go.Design().SetCaption(u"&Go");
    Go.Design().Click = [this] { events.push_back(u"Go"); };
    Tabs.Design().AddTab(u"", u"&One");
    Tabs.Design().AddTab(u"", u"&Two");
    Tabs.Design().Click = [this] { events.push_back(u"tab " + Tabs->SelectedItem()->Caption()); };
    Keep.Design().SetCaption(u"&Keep");
    Keep.Design().Click = [this] { events.push_back(u"Keep"); };
    Send.Design().SetCaption(u"&Send");
    Send.Design().Click = [this] { Work(); };
    mnuFile.Design().SetCaption(u"&File");
    mnuFile.Design().Hold(mnuStop.Design());
    mnuFile.Design().Hold(mnuQuit.Design());
    mnuStop.Design().SetCaption(u"S&top");
    mnuStop.Design().Click = [this] { events.push_back(u"Stop"); };
    mnuQuit.Design().SetCaption(u"&Quit");
    mnuQuit.Design().Click = [this] { events.push_back(u"Quit"); };
    auto& layout = Layout();
    layout.SetClientSize(6000, 3600);
    layout.Place(Folders.Design(), 120, 120, 2000, 3000);
    layout.Place(Files.Design(), 2240, 120, 2000, 3000);
    layout.Place(Name.Design(), 4360, 120, 1500, 315);
    layout.Place(Go.Design(), 4360, 600, 1500, 360);
    layout.Place(Tabs.Design(), 4360, 1080, 1500, 1200);
    layout.Place(Keep.Design(), 4360, 2400, 1500, 315);
    layout.Place(Send.Design(), 4360, 2800, 1500, 360);
  }
  // A transfer: events let run again and again for a while, as its progress does.
  void Work() {
    events.push_back(u"send");
    for (int i = 0; i < 20; ++i) {
      zforms::DoEvents();
      QTest::qSleep(20);
    }
    events.push_back(u"sent");
  }
  // A folder listing: the list emptied, pending events let run, then three files of `what`.
  void List(const std::u16string& what) {
    events.push_back(u"open " + what);
    Files->ListItems().Clear();
    zforms::DoEvents();
    for (char16_t i : {u'1', u'2', u'3'}) Files->ListItems().Add(-1, u"", what + u"/" + i);
    events.push_back(u"listed " + what);
  }

  Ctl<zc::TreeViewControl> Folders{this, u"Folders"};
  Ctl<zc::ListView> Files{this, u"Files"};
  Ctl<zc::TextBox> Name{this, u"Name"};
  Ctl<zc::CommandButton> Go{this, u"Go"};
  Ctl<zc::TabStrip> Tabs{this, u"Tabs"};  // Ctrl+Tab, a shortcut that acts at once
  Ctl<zc::CheckBox> Keep{this, u"Keep"};
  Ctl<zc::CommandButton> Send{this, u"Send"};
  Ctl<zc::Menu> mnuFile{this, u"mnuFile"};
  Ctl<zc::Menu> mnuStop{this, u"mnuStop"};
  Ctl<zc::Menu> mnuQuit{this, u"mnuQuit"};
  std::vector<std::u16string> events;

 protected:
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t) override {
    events.push_back(u"close");
    Cancel = 1;
  }
};

using Key = zqt::testing::RealUser::Key;

class HeldKeysTest : public zqt::testing::ShownFormTest<BusyForm> {
 protected:
  void SetUp() override {
    ShownFormTest::SetUp();
    if (!HasFatalFailure()) Activate();
  }
  // Waits until `count` events came (or a generous while passed), then lets pending events run.
  void WaitForEvents(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->events.size() >= count; }));
    QApplication::processEvents();
  }
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    for (int i = 1; i <= form->Files->ListItems().Count(); ++i) rows.push_back(form->Files->ListItems()(i).Text());
    return rows;
  }
  zc::TreeView& Tree() { return form->Folders->Tree(); }
};

TEST_F(HeldKeysTest, KeysTypedDuringAListingAreHandledAfterItInOrder) {
  struct Case {
    const char* what;
    std::u16string start;  // the folder selected first
    Key first;
    std::vector<Key> later;
    std::vector<std::u16string> events;
    std::u16string selected;  // the folder selected at the end, whose files the list shows
  };
  const Case cases[] = {
      {"Up, then Down while the folder above is listed",
       u"b",
       {Qt::Key_Up},
       {{Qt::Key_Down}},
       {u"open a", u"listed a", u"open b", u"listed b"},
       u"b"},
      {"Down, then Down",
       u"a",
       {Qt::Key_Down},
       {{Qt::Key_Down}},
       {u"open b", u"listed b", u"open c", u"listed c"},
       u"c"},
      {"Down, then End and Up",
       u"a",
       {Qt::Key_Down},
       {{Qt::Key_End}, {Qt::Key_Up}},
       {u"open b", u"listed b", u"open c", u"listed c", u"open b", u"listed b"},
       u"b"},
      {"Down, then an access key",
       u"a",
       {Qt::Key_Down},
       {{Qt::Key_G, Qt::AltModifier}},
       {u"open b", u"listed b", u"Go"},
       u"b"},
      {"Down, then a shortcut",
       u"a",
       {Qt::Key_Down},
       {{Qt::Key_Tab, Qt::ControlModifier}},
       {u"open b", u"listed b", u"tab &Two"},
       u"b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zforms::UserClickNode(Tree(), Tree().Nodes().Item(c.start == u"a" ? 1 : c.start == u"b" ? 2 : 3));
    driver.Flush();
    driver.WidgetOf(&*form->Folders)->setFocus();
    form->events.clear();
    zqt::testing::RealUser::PressKeys(*window, c.first, c.later);
    WaitForEvents(c.events.size());
    EXPECT_EQ(form->events, c.events);
    ASSERT_NE(Tree().SelectedItem(), nullptr);
    EXPECT_EQ(Tree().SelectedItem()->Text(), c.selected);
    const std::u16string& s = c.selected;
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{s + u"/1", s + u"/2", s + u"/3"}));
  }
}

// An access key presses its button while the key is handled: the key typed right after it comes
// second, and the press acts on what was selected when the access key came. (A button's own
// answer to its access key clicks a tenth of a second later, after the next key's work, and drops
// a second press of the key within that tenth.)
TEST_F(HeldKeysTest, AnAccessKeyActsBeforeTheKeyTypedRightAfterIt) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::u16string> events;
  } cases[] = {
      {"a button, then Down", {{Qt::Key_G, Qt::AltModifier}, {Qt::Key_Down}}, {u"Go", u"open b", u"listed b"}},
      {"a check box, then Down", {{Qt::Key_K, Qt::AltModifier}, {Qt::Key_Down}}, {u"Keep", u"open b", u"listed b"}},
      {"a button twice", {{Qt::Key_G, Qt::AltModifier}, {Qt::Key_G, Qt::AltModifier}}, {u"Go", u"Go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zforms::UserClickNode(Tree(), Tree().Nodes().Item(1));
    driver.Flush();
    driver.WidgetOf(&*form->Folders)->setFocus();
    form->events.clear();
    for (const Key& k : c.keys) QTest::keyClick(window->windowHandle(), k.key, k.modifiers);
    WaitForEvents(c.events.size());
    EXPECT_EQ(form->events, c.events);
  }
}

TEST_F(HeldKeysTest, LettersTypedDuringTheWorkOfTheOneBeforeComeAfterIt) {
  QWidget* name = driver.WidgetOf(&*form->Name);
  name->setFocus();
  zqt::testing::RealUser::PressKeys(*window, {Qt::Key_X}, {{Qt::Key_Y}, {Qt::Key_Z}});
  WaitForEvents(6);
  EXPECT_EQ(form->Name->Text(), u"xyz");
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"open typed x", u"listed typed x", u"open typed xy",
                                                       u"listed typed xy", u"open typed xyz", u"listed typed xyz"}));
}

// A message box that opens while the work lets events run takes its keys at once; the key typed
// before it opened still waits for the work.
TEST_F(HeldKeysTest, ADialogOpenedWhileTheWorkLetsEventsRunTakesItsKeys) {
  std::int32_t answer = 0;
  driver.WidgetOf(&*form->Folders)->setFocus();
  QTimer::singleShot(0, window, [&] {
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);  // for the tree, after its listing
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    // Should the box not take its key, Yes is pressed after a while, and the answer says so.
    QTimer::singleShot(10000, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->button(QMessageBox::Yes)->click();
    });
    answer = zforms::MsgBox(u"Replace?", zforms::vbYesNo);
    form->events.push_back(u"answered");
  });
  QTest::keyClick(window->windowHandle(), Qt::Key_Down);  // nothing selected yet: the first folder
  WaitForEvents(5);
  EXPECT_EQ(answer, zforms::vbNo);  // Escape on a Yes/No box
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"open a", u"answered", u"listed a", u"open b", u"listed b"}));
}

// The keys that reach a menu, and Escape, the close box's key, act in the middle of work that lets
// events run, as a click does there: that is how the keyboard stops a transfer (a window's
// Disconnect or Close). Every other key still waits for the work, in the order typed.
TEST_F(HeldKeysTest, KeysThatWorkAMenuOrCloseTheWindowActDuringTheWork) {
  const struct {
    const char* what;
    std::vector<Key> later;
    std::vector<std::u16string> events;
  } cases[] = {
      {"the menu's access key, then its item's",
       {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_T}},
       {u"send", u"Stop", u"sent"}},
      {"the menu's access key, then Down and Enter",
       {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_Down}, {Qt::Key_Return}},
       {u"send", u"Quit", u"sent"}},
      {"Escape", {{Qt::Key_Escape}}, {u"send", u"close", u"sent"}},
      {"a Down typed before the menu still waits",
       {{Qt::Key_Down}, {Qt::Key_F, Qt::AltModifier}, {Qt::Key_T}},
       {u"send", u"Stop", u"sent", u"open b", u"listed b"}},
      {"a button's access key waits", {{Qt::Key_G, Qt::AltModifier}}, {u"send", u"sent", u"Go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zforms::UserClickNode(Tree(), Tree().Nodes().Item(1));
    driver.Flush();
    driver.WidgetOf(&*form->Folders)->setFocus();
    form->events.clear();
    // The keys come while the work lets events run the first time.
    QPointer<QWindow> handle = window->windowHandle();
    QTimer::singleShot(0, handle, [handle, &c] {
      for (const Key& k : c.later)
        if (handle) QTest::keyClick(handle.data(), k.key, k.modifiers);
    });
    driver.Act([this] { form->Send->UserClick(); });
    WaitForEvents(c.events.size());
    EXPECT_EQ(form->events, c.events);
    // No menu stays open for the next case.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
}

// The key that starts the work (an access key, or Enter for the default button) is released while
// the work lets events run: its release holds nothing, so Tab and then Space on the button it
// reaches act at once, as after a click on the button that started it; also while the window is
// not the active one (a dialog shown again for the work), the keys going to its focused widget.
TEST_F(HeldKeysTest, TheReleaseOfTheKeyThatStartedTheWorkHoldsNoKeyTypedAfterIt) {
  const struct {
    const char* what;
    Key start;
    bool inactive;  // another window is the active one while the work runs
  } cases[] = {
      {"the access key of the button", {Qt::Key_S, Qt::AltModifier}, false},
      {"Enter for the default button", {Qt::Key_Return}, false},
      {"Enter, the window not active", {Qt::Key_Return}, true},
  };
  form->Send->SetDefault(true);
  QPointer<QWindow> handle = window->windowHandle();
  const Key* start = nullptr;
  bool inactive = false;
  QWidget other;
  other.resize(50, 50);
  // The release, Tab (to Go, after the text box) and Space come while the work lets events run.
  form->Send->Click = [&] {
    if (inactive) {
      other.show();
      other.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    QTimer::singleShot(0, handle, [&] {
      if (!handle) return;
      QTest::keyRelease(handle.data(), start->key, start->modifiers);
      QTest::keyClick(handle.data(), Qt::Key_Tab);
      QTest::keyClick(handle.data(), Qt::Key_Space);
    });
    form->Work();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.Flush();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    driver.WidgetOf(&*form->Name)->setFocus();
    form->events.clear();
    start = &c.start;
    inactive = c.inactive;
    QTest::keyPress(handle.data(), c.start.key, c.start.modifiers);
    WaitForEvents(3);
    EXPECT_EQ(form->events, (std::vector<std::u16string>{u"send", u"Go", u"sent"}));
    other.hide();
  }
}

// A window whose activation lets events run before its modal loop starts (it paints itself first),
// and a key typed into it meanwhile: its loop types the key (it used to wait for the program to be
// back where the window was shown, that is until the window had closed, and was lost with it).
class ActivatedForm : public zforms::Form {
 public:
  ActivatedForm() : Form(u"frmActivated") {
    Done.Design().SetCaption(u"Done");
    Done.Design().Click = [this] { Hide(); };
    Layout().Arrange(zforms::TopToBottom({zforms::Show(Name.Design()), zforms::Show(Done.Design())}));
  }
  Ctl<zc::TextBox> Name{this, u"Name"};
  Ctl<zc::CommandButton> Done{this, u"Done"};
  std::function<void()> typing;

 protected:
  void Form_Activate() override {
    if (typing) typing();
    zforms::DoEvents();
  }
};

TEST(HeldKeysModal, AKeyTypedWhileAWindowIsShownGoesToItsLoop) {
  zqt::QtDriver driver;
  auto form = std::make_shared<ActivatedForm>();
  form->RaiseInitialize();
  form->Load();
  QWidget* name = driver.WidgetOf(&*form->Name);
  ASSERT_NE(name, nullptr);
  // The key comes while the activation lets events run.
  form->typing = [name] {
    QCoreApplication::postEvent(name, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
  };
  zqt::testing::RealUser user(5000);
  user.On(
      "frmActivated", [](QWidget& w) { zqt::testing::RealUser::Click(zqt::testing::RealUser::Find(w, "Done")); },
      [&] { return form->Name->Text() == u"x"; });
  form->Show(zforms::vbModal);
  EXPECT_TRUE(user.Failures().empty()) << user.Failures().front();
  EXPECT_EQ(form->Name->Text(), u"x");
  form->Unload();
}

}  // namespace
