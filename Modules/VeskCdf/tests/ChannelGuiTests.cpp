// The channel library's windows on the real-window driver: the layout of each dialog, each page
// of its tab strip in front in turn, in both languages; and a channel file written through real
// clicks and keys.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeView>
#include <QTest>
#include <QApplication>
#include <map>
#include <set>

#include "ChannelTestSupport.h"
#include "FrmChannels.h"
#include "FrmItems.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "RegistryEnvironment.h"
#include "WindowCheck.h"

using namespace zelmar::channel;
using namespace zelmar::channel::testing;
using zcom::Variant;
using zqt::testing::RealUser;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zcdfgui", {ZELMAR_SERVICES_LIB}));

// A press on tab `index` (from 1) of the tab strip's real tab bar.
void ClickTab(zqt::QtDriver& driver, zcontrols::TabStrip& strip, int index) {
  QWidget* w = driver.WidgetOf(&strip);
  ASSERT_NE(w, nullptr);
  auto* bar = w->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index - 1).center());
  ASSERT_EQ(strip.SelectedItem(), &strip.Tabs(index));
}

// The access keys of the labels and buttons on view in `window` (shown, and what the window
// shows at their centre), with the captions that carry each one.
std::map<QChar, QStringList> AccessKeys(QWidget& window) {
  std::map<QChar, QStringList> keys;
  auto add = [&](QWidget* w, const QString& caption) {
    if (!w->isVisible()) return;
    QWidget* top = window.childAt(w->mapTo(&window, w->rect().center()));
    if (top != w && !w->isAncestorOf(top)) return;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != u'&') continue;
      if (caption[i + 1] != u'&') keys[caption[i + 1].toLower()].push_back(caption);
      ++i;
    }
  };
  for (auto* l : window.findChildren<QLabel*>()) add(l, l->text());
  for (auto* b : window.findChildren<QAbstractButton*>()) add(b, b->text());
  return keys;
}

void ExpectOwnAccessKeys(QWidget& window, const std::string& where) {
  for (const auto& [key, captions] : AccessKeys(window))
    EXPECT_EQ(captions.size(), 1) << where << ": " << captions.join(QStringLiteral(", ")).toStdString();
}

// The names of the widgets the Tab key visits in `window`, in order, among `names`.
std::vector<std::string> TabOrder(QWidget& window, const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && names.count(w->objectName().toStdString()))
      out.push_back(w->objectName().toStdString());
  return out;
}

class ChannelGui : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    ASSERT_EQ(channel_->put_FontName(zcom::BStr(u"MS Sans Serif").Get()), zcom::S_OK);
    Library().gHttpRoot = u"http://R";
    Library().gBaseFolder = U(site_.string());
  }
  void TearDown() override {
    for (zforms::Form* f : zforms::LoadedForms()) {
      if (auto* h = dynamic_cast<zforms::HideOnCloseForm*>(f)) h->CanUnload = true;
      f->Unload();
    }
    ChannelTest::TearDown();
  }
  void Check(zforms::Form& form, const std::string& shot) { zqt::testing::ExpectLaidOut(driver_, form, shot); }

  zqt::QtDriver driver_;
};

TEST_F(ChannelGui, EveryDialogIsLaidOutInBothLanguages) {
  Put("index.htm");
  Put("news/today.htm");
  Put("images/logo.gif");
  for (std::int32_t language : {cdfFrench, cdfEnglish}) {
    SCOPED_TRACE(language);
    const std::string lang = language == cdfFrench ? "fr" : "en";
    ASSERT_EQ(channel_->put_Language(language), zcom::S_OK);

    FrmChannels& channel = *frmChannels();
    channel.Load();
    channel.CTitle->SetText(u"News");
    channel.CAbstract->SetText(u"Every morning,\r\nthe news of the day.");
    Check(channel, "channel-frmChannels-" + lang);
    ClickTab(driver_, *channel.TabStrip1, 2);
    channel.ItemsView->ListItems().Add(-1, u"", u"http://R/news/today.htm", Variant(), Variant(u"Item"));
    Check(channel, "channel-frmChannels-items-" + lang);
    ClickTab(driver_, *channel.TabStrip1, 3);
    channel.chkSchedule->SetValue(zcontrols::vbChecked);
    Check(channel, "channel-frmChannels-login-" + lang);
    channel.CanUnload = true;
    channel.Unload();

    FrmItems& item = *frmItems();
    item.Load();
    item.CItem->SetText(u"http://R/news/today.htm");
    Check(item, "channel-frmItems-" + lang);
    ClickTab(driver_, *item.TabStrip1, 2);
    item.chkSchedule->SetValue(zcontrols::vbChecked);
    Check(item, "channel-frmItems-schedule-" + lang);
    item.CanUnload = true;
    item.Unload();

    FrmSelectFile& picker = *frmSelectFile();
    picker.pmGetLocalDir(Library().gBaseFolder, true, kPickPages);
    ASSERT_EQ(picker.FileList->ListItems().Count(), 1);
    Check(picker, "channel-frmSelectFile-" + lang);
    picker.CanUnload = true;
    picker.Unload();
  }
}

// The item list shows its rows as small icons labelled with the whole address, so that items
// whose addresses share a long beginning can be told apart; the other fields and the headers stay
// out of this view.
TEST_F(ChannelGui, TheItemListShowsEachItemsWholeAddress) {
  FrmChannels& channel = *frmChannels();
  channel.Load();
  QWidget* window = driver_.ShowWindowOnly(channel);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ClickTab(driver_, *channel.TabStrip1, 2);
  const std::u16string addresses[] = {u"http://www.example.org/news/2026/december/today.htm",
                                      u"http://www.example.org/news/2026/december/yesterday.htm"};
  for (const auto& a : addresses) {
    zcontrols::ListItem& row = channel.ItemsView->ListItems().Add(-1, u"", a, Variant(), Variant(u"Item"));
    row.SetSubItems(1, u"A title");
  }
  driver_.Flush();
  auto* view = qobject_cast<QTreeView*>(driver_.WidgetOf(&*channel.ItemsView));
  ASSERT_NE(view, nullptr);
  QTest::qWait(50);
  EXPECT_TRUE(view->isHeaderHidden());
  for (int c = 1; c < view->model()->columnCount(); ++c) EXPECT_TRUE(view->isColumnHidden(c)) << c;
  const QFontMetrics metrics(view->font());
  for (int r = 0; r < 2; ++r) {
    const QModelIndex at = view->model()->index(r, 0);
    EXPECT_EQ(at.data().toString().toStdU16String(), addresses[r]);
    // The column holds the picture and the whole text: nothing is cut.
    EXPECT_GE(view->columnWidth(0), metrics.horizontalAdvance(at.data().toString()) + view->iconSize().width()) << r;
  }
  // In a report the same list shows every column under its header.
  channel.ItemsView->SetView(zcontrols::lvwReport);
  driver_.Flush();
  EXPECT_FALSE(view->isHeaderHidden());
  EXPECT_FALSE(view->isColumnHidden(1));
}

TEST_F(ChannelGui, TheKeyboardFollowsTheRowsAndALabelsAccessKeyMovesToItsField) {
  ASSERT_EQ(channel_->put_Language(cdfEnglish), zcom::S_OK);
  FrmChannels& channel = *frmChannels();
  channel.Load();
  QWidget* window = driver_.ShowWindowOnly(channel);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(
      TabOrder(*window, {"CChannel", "cmdChannel", "CLogo", "cmdLogo", "CIcon", "cmdIcon", "CTitle", "CAbstract"}),
      (std::vector<std::string>{"CChannel", "cmdChannel", "CLogo", "cmdLogo", "CIcon", "cmdIcon", "CTitle",
                                "CAbstract"}));
  for (const char* label : {"lblChannel", "lblLogo", "lblIcon", "lblTitle", "lblAbstract"}) {
    auto* l = qobject_cast<QLabel*>(RealUser::Find(*window, label));
    ASSERT_NE(l, nullptr) << label;
    ASSERT_NE(l->buddy(), nullptr) << label;
    EXPECT_EQ(l->buddy()->objectName().toStdString(), "C" + std::string(label + 3)) << label;
  }
  channel.CanUnload = true;
  channel.Unload();

  FrmItems& item = *frmItems();
  item.Load();
  window = driver_.ShowWindowOnly(item);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TabOrder(*window, {"CUsage", "chkSchedule", "chkSchedDay", "CDays", "cmdCreate", "cmdCancel"}),
            (std::vector<std::string>{"CUsage", "chkSchedule", "chkSchedDay", "CDays", "chkSchedDay", "cmdCreate",
                                      "cmdCancel"}));
}

// Tab goes through each page of each dialog as it is laid out (the tab, the rows top to bottom,
// each field before its picture button, then Create and Cancel; the picker: its folders, its files,
// OK and Cancel), and Shift+Tab goes back the same way, in both languages.
TEST_F(ChannelGui, TabAndShiftTabFollowEachPagesLayout) {
  Put("index.htm");
  using Walk = std::vector<std::string>;
  // Each page of the window in front in turn, with its walk.
  auto walkPages = [&](QWidget& window, zcontrols::TabStrip& tabs, const std::vector<Walk>& pages) {
    for (int page = 1; page <= static_cast<int>(pages.size()); ++page) {
      SCOPED_TRACE(page);
      ClickTab(driver_, tabs, page);
      driver_.Flush();
      zqt::testing::ExpectTabOrder(window, pages[static_cast<std::size_t>(page - 1)]);
    }
  };
  for (std::int32_t language : {cdfFrench, cdfEnglish}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(channel_->put_Language(language), zcom::S_OK);
    FrmChannels& channel = *frmChannels();
    channel.Load();
    channel.chkSchedule->SetValue(zcontrols::vbChecked);  // the schedule's controls take the focus
    QWidget* window = driver_.ShowWindowOnly(channel);
    ASSERT_NE(window, nullptr);
    walkPages(*window, *channel.TabStrip1,
              {{"TabStrip1", "CChannel", "cmdChannel", "CLogo", "cmdLogo", "CIcon", "cmdIcon", "CTitle", "CAbstract",
                "cmdCreate", "cmdCancel"},
               {"TabStrip1", "ItemsView", "cmdNewItem", "cmdCreate", "cmdCancel"},
               // The spin control beside the day count: its two arrows.
               {"TabStrip1", "CDomain", "CMethod", "CUser", "CPassword", "chkSchedule", "chkSchedDay", "CDays", "up",
                "down", "chkSchedDay", "cmdCreate", "cmdCancel"}});
    channel.CanUnload = true;
    channel.Unload();

    FrmItems& item = *frmItems();
    item.CItem->SetText(u"http://R/index.htm");  // Create and the schedule page take input with an address
    item.chkSchedule->SetValue(zcontrols::vbChecked);
    window = driver_.ShowWindowOnly(item);
    ASSERT_NE(window, nullptr);
    walkPages(
        *window, *item.TabStrip1,
        {{"TabStrip1", "CItem", "cmdItem", "CLogo", "cmdLogo", "CIcon", "cmdIcon", "CTitle", "CAbstract", "CUsage",
          "cmdCreate", "cmdCancel"},
         {"TabStrip1", "chkSchedule", "chkSchedDay", "CDays", "up", "down", "chkSchedDay", "cmdCreate", "cmdCancel"}});
    item.CanUnload = true;
    item.Unload();

    FrmSelectFile& picker = *frmSelectFile();
    picker.pmGetLocalDir(Library().gBaseFolder, true, kPickPages);
    window = driver_.ShowWindowOnly(picker);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(RealUser::ClickEntry(*window, "FileList", "index.htm"));  // OK takes input with a file
    zqt::testing::ExpectTabOrder(*window, {"FolderList", "FileList", "cmdOk", "cmdCancel"});
    picker.CanUnload = true;
    picker.Unload();
  }
}

// Each page in front shows access keys of its own and the window's: none is shared with another
// caption on view (the English design captions are the dialogs' own, so only the item label is
// checked there), and Alt with the item label's key moves to the item field.
TEST_F(ChannelGui, TheAccessKeysOnViewInAWindowDiffer) {
  ASSERT_EQ(channel_->put_Language(cdfFrench), zcom::S_OK);
  FrmChannels& channel = *frmChannels();
  channel.Load();
  QWidget* window = driver_.ShowWindowOnly(channel);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (int page = 1; page <= 3; ++page) {
    ClickTab(driver_, *channel.TabStrip1, page);
    driver_.Flush();
    ExpectOwnAccessKeys(*window, "frmChannels page " + std::to_string(page));
  }
  channel.CanUnload = true;
  channel.Unload();

  for (std::int32_t language : {cdfFrench, cdfEnglish}) {
    ASSERT_EQ(channel_->put_Language(language), zcom::S_OK);
    FrmItems& item = *frmItems();
    item.Load();
    window = driver_.ShowWindowOnly(item);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QTest::qWait(20);
    EXPECT_EQ(AccessKeys(*window)[u'm'].size(), 1) << language;  // the item label's key
    if (language == cdfFrench) {
      for (int page = 1; page <= 2; ++page) {
        ClickTab(driver_, *item.TabStrip1, page);
        driver_.Flush();
        ExpectOwnAccessKeys(*window, "frmItems page " + std::to_string(page));
      }
      ClickTab(driver_, *item.TabStrip1, 1);
    }
    QTest::keyClick(window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), driver_.WidgetOf(&*item.CItem)) << language;
    item.CanUnload = true;
    item.Unload();
  }
}

// In the site picker a file selected with the keys is not picked until Enter (the picker's default
// button, OK) takes it.
TEST_F(ChannelGui, ThePickerTakesAFileSelectedWithTheKeysOnEnter) {
  Put("about.htm");
  Put("index.htm");
  ASSERT_EQ(channel_->put_Language(cdfFrench), zcom::S_OK);
  std::u16string picked;
  RealUser person;
  person.On("frmChannels", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdChannel")); })
      .On("frmSelectFile",
          [](QWidget& w) {
            QWidget* files = RealUser::Find(w, "FileList");
            ASSERT_NE(files, nullptr);
            files->setFocus(Qt::TabFocusReason);
            QTest::keyClick(files, Qt::Key_End);
            QTest::keyClick(files, Qt::Key_Home);
            QTest::keyClick(files, Qt::Key_Down);
            EXPECT_TRUE(w.isVisible()) << "a key only selects";
            EXPECT_TRUE(RealUser::Find(w, "cmdOk")->isEnabled());
            QTest::keyClick(files, Qt::Key_Return);
          })
      .On("frmChannels", [&](QWidget& w) {
        picked = frmChannels()->CChannel->Text();
        RealUser::Click(RealUser::Find(w, "cmdCancel"));
      });
  EXPECT_FALSE(Make("R"));
  for (const auto& f : person.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(person.Pending(), 0);
  EXPECT_EQ(picked, u"http://R/index.htm");
}

TEST_F(ChannelGui, AChannelFileIsWrittenThroughRealClicksAndKeys) {
  Put("index.htm");
  Put("news/to day.htm");  // a blank, which an address carries as %20
  ASSERT_EQ(channel_->put_Language(cdfEnglish), zcom::S_OK);
  std::u16string picked;
  RealUser person;
  person
      .On("frmChannels",
          [](QWidget& w) {
            RealUser::Type(RealUser::Find(w, "CTitle"), QStringLiteral("News & Views"));
            RealUser::Type(RealUser::Find(w, "CAbstract"), QStringLiteral("Every morning"));
            RealUser::Click(RealUser::Find(w, "cmdChannel"));
          })
      .On("frmSelectFile",
          [](QWidget& w) {
            EXPECT_TRUE(RealUser::ClickEntry(w, "FolderList", "news"));
            QTest::qWait(20);
            EXPECT_TRUE(RealUser::ClickEntry(w, "FileList", "to day.htm"));  // a plain click picks the file
          })
      .On("frmChannels",
          [&](QWidget& w) {
            picked = frmChannels()->CChannel->Text();
            RealUser::Click(RealUser::Find(w, "cmdCreate"));
          })
      .On("SaveDialog",
          [](QWidget& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->clear();
            RealUser::Type(name, QStringLiteral("news file.cdf"));
            QTest::keyClick(name, Qt::Key_Return);
          })
      .On("MsgBox", [](QWidget& box) { RealUser::Answer(box); });
  EXPECT_TRUE(Make("R"));
  for (const auto& f : person.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(person.Pending(), 0);
  EXPECT_EQ(picked, u"http://R/news/to%20day.htm");
  const std::string file = Read(site_ / "news file.cdf");
  EXPECT_NE(file.find("<CHANNEL HREF=\"http://R/news/to%20day.htm\" BASE=\"http://R/news%20file.cdf\""),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("<TITLE>News &amp; Views</TITLE>"), std::string::npos) << file;
  EXPECT_NE(file.find("<ABSTRACT>Every morning</ABSTRACT>"), std::string::npos) << file;
  EXPECT_TRUE(zforms::LoadedForms().empty());
  EXPECT_EQ(driver_.ModalLoops(), 0);
}

}  // namespace
