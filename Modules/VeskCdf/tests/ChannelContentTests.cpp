// A channel with every field, a login and three items, in each line-end format, read back by a
// strict XML parser; the site file picker; the schedule fields; the item list.
#include "ChannelTestSupport.h"
#include "Controls/Screen.h"
#include "FrmChannels.h"
#include "FrmItems.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"
#include "Shared/ModConvert.h"

using namespace zelmar::channel;
using namespace zelmar::shared;
using namespace zelmar::channel::testing;
namespace zc = zcontrols;

namespace {

// The written channel file is UTF-8, so expected text is converted before comparing bytes.
std::string Utf8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

// The title mixes the characters XML must escape (&, <, >, ") with accented and non-Latin text,
// which checks escaping and UTF-8 output together.
const std::u16string kTitle = u"Tom & Jerry <\"live\"> l'été — 東京";
// The CR LF inside the abstract checks that line ends within text follow the save format like the
// rest of the file.
const std::u16string kAbstract = u"First line\r\nSecond & <third> line";

class ChannelContent : public ChannelTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    // Builds the site the pickers list: pages at the root and in news, pictures in images and
    // images/small, and an icon at the root.
    Put("index.htm");
    Put("news/today.htm");
    Put("news/sport.htm");
    Put("images/logo.gif");
    Put("images/small/photo.jpg");
    Put("site.ico");
  }

  // The user's work for the full channel: every field of the channel dialog, then three items.
  void ScriptFullChannel(const std::u16string& saveAs) {
    // The handlers for one form name are used in the order listed. The first three pickers answer
    // the channel dialog's cmdChannel, cmdLogo and cmdIcon, and the next two answer item 1's
    // cmdItem and cmdLogo.
    user_
        .OnForm<FrmChannels>(u"frmChannels",
                             [&](FrmChannels& f) {
                               user_.Click(f.cmdChannel);
                               user_.Click(f.cmdLogo);
                               user_.Click(f.cmdIcon);
                               user_.Type(f.CTitle, kTitle);
                               f.CAbstract->SetText(kAbstract);  // pasted
                               user_.ClickTab(f.TabStrip1, 3);
                               user_.Type(f.CDomain, u"corp");
                               user_.Select(f.CMethod, 4);
                               user_.Type(f.CUser, u"ann");
                               user_.Type(f.CPassword, u"s&cret\"");
                               // The password field shows one star for each typed character: seven
                               // characters, seven stars.
                               EXPECT_EQ(f.CPassword->DisplayText(), u"*******");
                               user_.Click(f.chkSchedule);
                               // TypeOver replaces the count's starting "1".
                               TypeOver(*f.CDays, u"30");
                               EXPECT_EQ(f.CDays->Text(), u"30");
                               user_.ClickTab(f.TabStrip1, 2);
                               for (int i = 0; i < 3; ++i) user_.Click(f.cmdNewItem);
                               // Create writes the channel; the SaveAs answer then names
                               // out/full.cdf, taken relative to the save dialog's start folder.
                               user_.Click(f.cmdCreate);
                             })
        .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) { ClickRow(*p.FileList, u"index.htm"); })
        .OnForm<FrmSelectFile>(u"frmSelectFile",
                               [&](FrmSelectFile& p) {
                                 // Each picker starts at the site root, so the images folder must
                                 // be clicked to reach logo.gif.
                                 user_.ClickNode(p.FolderList(), *Folder(p.FolderList(), u"images"));
                                 ClickRow(*p.FileList, u"logo.gif");
                               })
        .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) { ClickRow(*p.FileList, u"site.ico"); })
        // Item 1: every field, usage Channel, no schedule; its page and logo from the picker.
        .OnForm<FrmItems>(u"frmItems",
                          [&](FrmItems& i) {
                            user_.Click(i.cmdItem);
                            user_.Click(i.cmdLogo);
                            user_.Type(i.CIcon, u"http://R/site.ico");
                            user_.Type(i.CTitle, u"Today & more");
                            i.CAbstract->SetText(u"Two\r\nlines");
                            i.SelectUsage(u"Channel");
                            user_.Click(i.cmdCreate);
                          })
        .OnForm<FrmSelectFile>(u"frmSelectFile",
                               [&](FrmSelectFile& p) {
                                 user_.ClickNode(p.FolderList(), *Folder(p.FolderList(), u"news"));
                                 // today.htm becomes item 1's HREF, as the expected output shows.
                                 ClickRow(*p.FileList, u"today.htm");
                               })
        .OnForm<FrmSelectFile>(u"frmSelectFile",
                               [&](FrmSelectFile& p) {
                                 zc::Node* images = Folder(p.FolderList(), u"images");
                                 // A folder inside another is reached only once its parent node is
                                 // expanded.
                                 images->SetExpanded(true);
                                 user_.ClickNode(p.FolderList(), *Folder(p.FolderList(), u"small", images));
                                 ClickRow(*p.FileList, u"photo.jpg");
                               })
        // Item 2: usage Email, daily.
        .OnForm<FrmItems>(u"frmItems",
                          [&](FrmItems& i) {
                            user_.Type(i.CItem, u"http://R/news/sport.htm");
                            i.SelectUsage(u"Email");
                            user_.ClickTab(i.TabStrip1, 2);
                            user_.Click(i.chkSchedule);
                            // Choosing daily disables the day count.
                            user_.Click((*i.chkSchedDay)[1]);
                            EXPECT_FALSE(i.CDays->Enabled());
                            user_.Click(i.cmdCreate);
                          })
        // Item 3: usage ScreenSaver, every 7 days.
        .OnForm<FrmItems>(u"frmItems",
                          [&](FrmItems& i) {
                            user_.Type(i.CItem, u"http://R/index.htm");
                            i.SelectUsage(u"ScreenSaver");
                            user_.Click(i.chkSchedule);
                            // Item 3 is written with an interval of 7 days.
                            TypeOver(*i.CDays, u"7");
                            user_.Click(i.cmdCreate);
                          })
        .SaveAs(saveAs)
        .AnswerMessage();
  }
};

TEST_P(ChannelContent, EveryFieldLoginAndThreeItemsInEachFormat) {
  std::int32_t format = GetParam();
  // The save format must be set before Make runs the script.
  channel_->put_SaveFormat(format);
  ScriptFullChannel(u"out/full.cdf");
  // The save dialog refuses a folder that does not exist, so out is made before Make runs.
  std::filesystem::create_directories(site_ / "out");
  EXPECT_TRUE(Make("www.example.org/"));
  std::string bytes = Read(site_ / "out" / "full.cdf");
  const std::string expected =
      "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n"
      "\r\n"
      "<CHANNEL HREF=\"http://www.example.org/index.htm\" BASE=\"http://www.example.org/out/full.cdf\">\r\n"
      "  <TITLE>" +
      Utf8(u"Tom &amp; Jerry &lt;\"live\"&gt; l'été — 東京") +
      "</TITLE>\r\n"
      "  <LOGO HREF=\"http://www.example.org/images/logo.gif\" STYLE=\"IMAGE\"/>\r\n"
      "  <LOGO HREF=\"http://www.example.org/site.ico\" STYLE=\"ICON\"/>\r\n"
      "  <ABSTRACT>First line\r\nSecond &amp; &lt;third&gt; line</ABSTRACT>\r\n"
      "  <SCHEDULE>\r\n"
      "    <INTERVALTIME DAY=\"30\"/>\r\n"
      "  </SCHEDULE>\r\n"
      "  <LOGIN DOMAIN=\"corp\" METHOD=\"NTLM\" USER=\"ann\" PASS=\"s&#38;cret&#34;\"/>\r\n"
      "\r\n"
      "  <ITEM HREF=\"http://www.example.org/news/today.htm\">\r\n"
      "    <TITLE>Today &amp; more</TITLE>\r\n"
      "    <LOGO HREF=\"http://www.example.org/images/small/photo.jpg\" STYLE=\"IMAGE\"/>\r\n"
      "    <LOGO HREF=\"http://R/site.ico\" STYLE=\"ICON\"/>\r\n"
      "    <ABSTRACT>Two\r\nlines</ABSTRACT>\r\n"
      "    <USAGE VALUE=\"Channel\"></USAGE>\r\n"
      "  </ITEM>\r\n"
      "\r\n"
      "  <ITEM HREF=\"http://R/news/sport.htm\">\r\n"
      "    <USAGE VALUE=\"Email\"></USAGE>\r\n"
      "    <SCHEDULE>\r\n"
      "      <INTERVALTIME DAY=\"1\"/>\r\n"
      "    </SCHEDULE>\r\n"
      "  </ITEM>\r\n"
      "\r\n"
      "  <ITEM HREF=\"http://R/index.htm\">\r\n"
      "    <USAGE VALUE=\"ScreenSaver\"></USAGE>\r\n"
      "    <SCHEDULE>\r\n"
      "      <INTERVALTIME DAY=\"7\"/>\r\n"
      "    </SCHEDULE>\r\n"
      "  </ITEM>\r\n"
      "</CHANNEL>";
  std::string want = expected;
  // The Unix format drops every CR and the Mac format every LF, so each "\r\n" becomes "\n" or
  // "\r". Every other format keeps the DOS bytes.
  if (format == sfUnix || format == sfMac) {
    want.clear();
    for (char c : expected)
      if (c != (format == sfUnix ? '\r' : '\n')) want += c;
  }
  EXPECT_EQ(bytes, want);

  // Parses the file again with a strict parser; the escaped text comes back as typed, with line
  // breaks shown as backslash n.
  std::string facts = StrictFacts(site_ / "out" / "full.cdf");
  EXPECT_NE(facts.find("declaration=<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("CHANNEL/TITLE[1]=" + Utf8(kTitle) + "\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("CHANNEL/ABSTRACT[1]=First line\\nSecond & <third> line\n"), std::string::npos) << facts;
  // The numeric references in PASS parse back to the typed & and ".
  EXPECT_NE(facts.find("CHANNEL/LOGIN[1]@PASS=s&cret\"\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("CHANNEL/ITEM[3]/SCHEDULE[1]/INTERVALTIME[1]@DAY=7\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("CHANNEL/ITEM[1]/ABSTRACT[1]=Two\\nlines\n"), std::string::npos) << facts;
}

// The values 0 and 7 are not named formats; the test expects them to be written with DOS line
// ends, like sfDos.
INSTANTIATE_TEST_SUITE_P(Formats, ChannelContent, ::testing::Values(sfDos, sfUnix, sfMac, 0, 7));

// ---- the site file picker

class SitePicker : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    // The site holds a name with a space, a page of another kind, pictures of three extensions,
    // two icon names differing only in case, a page two folders deep and an empty folder.
    Put("index.htm");
    Put("a page.htm");
    Put("notes.txt");
    Put("images/logo.gif");
    Put("images/photo.jpg");
    Put("images/art.png");
    Put("images/site.ico");
    Put("images/SITE.ICO");
    Put("a/b/deep.html");
    std::filesystem::create_directories(site_ / "empty");
  }
};

TEST_F(SitePicker, PagesPicturesIconsAndTheirAddresses) {
  std::string base = site_.string() + "/";  // a trailing separator gives the same addresses
  // Pickers open in the order of the channel dialog's clicks: page, logo, icon, then page again.
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             user_.Click(f.cmdChannel);
                             // The first picker's answer, from folder a/b below.
                             EXPECT_EQ(f.CChannel->Text(), u"http://R/a/b/deep.html");
                             user_.Click(f.cmdLogo);
                             EXPECT_EQ(f.CLogo->Text(), u"http://R/images/photo.jpg");
                             user_.Click(f.cmdIcon);
                             EXPECT_EQ(f.CIcon->Text(), u"http://R/images/site.ico");
                             user_.Click(f.cmdChannel);
                             // The space in the file name becomes %20 in the address.
                             EXPECT_EQ(f.CChannel->Text(), u"http://R/a%20page.htm");
                             user_.Click(f.cmdCancel);
                           })
      .OnForm<FrmSelectFile>(u"frmSelectFile",
                             [&](FrmSelectFile& p) {
                               EXPECT_EQ(p.Caption(), u"Select a File of the Site");
                               // OK stays disabled until a file is selected.
                               EXPECT_FALSE(p.cmdOk->Enabled());
                               zc::TreeView& tree = p.FolderList();
                               // The root node's text is the site folder exactly as given,
                               // trailing separator included.
                               EXPECT_EQ(tree.Nodes().Find(u"Root")->Text(), U(base));
                               // Only the root's pages are listed; notes.txt is left out.
                               EXPECT_EQ(Rows(*p.FileList), (std::vector<std::u16string>{u"a page.htm", u"index.htm"}));
                               EXPECT_EQ(p.FileList->ListItems()(1).SmallIcon().ToText(), u"HtmlFile");
                               zc::Node* a = Folder(tree, u"a");
                               user_.ClickNode(tree, *a);
                               // Folder a holds only a folder, so no file is listed.
                               EXPECT_TRUE(p.FileList->ListItems().Count() == 0);
                               a->SetExpanded(true);
                               user_.ClickNode(tree, *Folder(tree, u"b", a));
                               // A plain click on a row accepts it and closes the picker.
                               ClickRow(*p.FileList, u"deep.html");
                             })
      .OnForm<FrmSelectFile>(u"frmSelectFile",
                             [&](FrmSelectFile& p) {
                               // No picture lies at the root, so the logo picker lists nothing at
                               // first.
                               EXPECT_TRUE(p.FileList->ListItems().Count() == 0);
                               // A right press selects and lists the folder.
                               zc::Node* images = Folder(p.FolderList(), u"images");
                               // Button 2 is the right button; it too selects the folder and lists
                               // it.
                               user_.ClickNode(p.FolderList(), *images, 2);
                               EXPECT_EQ(p.FolderList().SelectedItem(), images);
                               // Pictures here are gif and jpg files; art.png and the icons are
                               // left out.
                               EXPECT_EQ(Rows(*p.FileList), (std::vector<std::u16string>{u"logo.gif", u"photo.jpg"}));
                               // A Ctrl-click only selects the row; OK accepts it.
                               ClickRow(*p.FileList, u"photo.jpg", 2);
                               EXPECT_TRUE(p.Visible());
                               // The Ctrl-click leaves the picker open, yet it enables OK.
                               EXPECT_TRUE(p.cmdOk->Enabled());
                               user_.Click(p.cmdOk);
                             })
      .OnForm<FrmSelectFile>(u"frmSelectFile",
                             [&](FrmSelectFile& p) {
                               // The icon picker opens at the root, which holds no icon, so images
                               // is clicked first.
                               user_.ClickNode(p.FolderList(), *Folder(p.FolderList(), u"images"));
                               // The extension compares exactly: SITE.ICO is not an icon.
                               EXPECT_EQ(Rows(*p.FileList), (std::vector<std::u16string>{u"site.ico"}));
                               ClickRow(*p.FileList, u"site.ico");
                             })
      .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) { ClickRow(*p.FileList, u"a page.htm"); });
  // The channel dialog was cancelled, so Make returns false. "R" is the web root that starts the
  // picked addresses, and base is the site folder.
  EXPECT_FALSE(Make("R", &base));
}

TEST_F(SitePicker, AVanishedFolderLeavesTheTreeAndTheRootIsListed) {
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             user_.Click(f.cmdChannel);
                             EXPECT_EQ(f.CChannel->Text(), u"http://R");
                             user_.Click(f.cmdCancel);
                           })
      .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) {
        zc::TreeView& tree = p.FolderList();
        // The folder is removed after the tree was built, so clicking its node finds it gone.
        std::filesystem::remove_all(site_ / "empty");
        user_.ClickNode(tree, *Folder(tree, u"empty"));
        // The vanished folder's node is taken out of the tree, and the root becomes the selected
        // folder and is listed.
        EXPECT_EQ(Folder(tree, u"empty"), nullptr);
        EXPECT_EQ(tree.SelectedItem(), tree.Nodes().Find(u"Root"));
        EXPECT_EQ(Rows(*p.FileList), (std::vector<std::u16string>{u"a page.htm", u"index.htm"}));
        // The close box closes the picker without a choice.
        user_.CloseBox(p);
      });
  EXPECT_FALSE(Make());
}

// OK follows the selection of the file list however it is made: keys (arrows and type-ahead alike)
// or the resting pointer select a file and enable OK, which then picks it (Enter presses OK).
TEST_F(SitePicker, OkFollowsTheSelectionHoweverItIsMade) {
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) {
    user_.Click(f.cmdChannel);
    EXPECT_EQ(f.CChannel->Text(), u"http://R/index.htm");
    user_.Click(f.cmdChannel);
    EXPECT_EQ(f.CChannel->Text(), u"http://R/a%20page.htm");
    user_.Click(f.cmdCancel);
  });
  // Two pickers: the first selects index.htm by a key and accepts it with Enter, the second
  // selects "a page.htm" by the resting pointer and accepts it with OK.
  for (bool hover : {false, true}) {
    user_.OnForm<FrmSelectFile>(u"frmSelectFile", [&, hover](FrmSelectFile& p) {
      zc::ListView& files = *p.FileList;
      EXPECT_FALSE(p.cmdOk->Enabled());
      zc::ListItem& row = *files.FindItemExact(hover ? u"a page.htm" : u"index.htm");
      EXPECT_TRUE(hover ? user_.Hover(files, row) : user_.KeySelect(files, row));
      EXPECT_TRUE(p.Visible()) << "selecting is not picking";
      EXPECT_TRUE(p.cmdOk->Enabled());
      EXPECT_TRUE(hover ? user_.Click(p.cmdOk) : user_.PressEnter(p)) << "OK is the default button";
    });
  }
  EXPECT_FALSE(Make());
}

TEST_F(SitePicker, WhatAFolderListsOfItsEntries) {
  // Adds a name starting with a dot, a read-only page, and a folder whose name ends like a page.
  Put(".hidden.htm");
  Put("readonly.htm");
  std::filesystem::permissions(site_ / "readonly.htm", std::filesystem::perms::owner_read);
  std::filesystem::create_directories(site_ / "folder.htm");
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             user_.Click(f.cmdChannel);
                             user_.Click(f.cmdCancel);
                           })
      .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) {
        // Hidden and read-only files are listed, a folder never, whatever its name.
        EXPECT_EQ(Rows(*p.FileList),
                  (std::vector<std::u16string>{u".hidden.htm", u"a page.htm", u"index.htm", u"readonly.htm"}));
        user_.ClickNode(p.FolderList(), *Folder(p.FolderList(), u"empty"));
        // The empty folder lists no file.
        EXPECT_TRUE(p.FileList->ListItems().Count() == 0);
        user_.Click(p.cmdOk);  // nothing selected: OK does nothing
        EXPECT_TRUE(p.Visible());
        user_.Click(p.cmdCancel);
      });
  EXPECT_FALSE(Make());
}

// ---- the schedule fields

TEST_F(ChannelTest, DayCountSpinAndEnablingRules) {
  // Message boxes are answered automatically and recorded in Messages.
  user_.AcknowledgeMessages(true);
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) {
    auto& days = *f.CDays;
    // The count cannot be typed while the schedule is off; Type reports false.
    EXPECT_FALSE(user_.Type(days, u"5"));  // the frame is disabled
    user_.Click(f.chkSchedule);
    EXPECT_TRUE(f.picSchedule->Enabled());
    // Clearing the count corrects it to "1".
    user_.ClearText(days);
    EXPECT_EQ(days.Text(), u"1");
    // A count above 365 is corrected to 365.
    TypeOver(days, u"400");
    EXPECT_EQ(days.Text(), u"365");
    days.SetText(u"007");  // leading zeros stay
    EXPECT_EQ(days.Text(), u"007");
    // The key filter drops the letter, so typing 1, a, 2 gives "12".
    TypeOver(days, u"1a2");  // letters are filtered
    EXPECT_EQ(days.Text(), u"12");
    days.SetText(u"0");
    EXPECT_EQ(days.Text(), u"1");
    // "x9" is no number and becomes "1".
    days.SetText(u"x9");
    EXPECT_EQ(days.Text(), u"1");
    // The spin control counts up from 1 to 2; at 365 it stays, its upper limit.
    user_.SpinUp(*f.UpDown1);
    EXPECT_EQ(days.Text(), u"2");
    days.SetText(u"365");
    user_.SpinUp(*f.UpDown1);
    EXPECT_EQ(days.Text(), u"365");
    user_.Click((*f.chkSchedDay)[1]);
    EXPECT_FALSE(f.CDays->Enabled());
    EXPECT_FALSE(f.UpDown1->Enabled());
    EXPECT_FALSE(f.lblDays->Enabled());
    // Turning the schedule off disables the frame but keeps the chosen option and the count.
    user_.Click(f.chkSchedule);
    EXPECT_FALSE(f.picSchedule->Enabled());
    EXPECT_TRUE((*f.chkSchedDay)[1].Value());
    EXPECT_EQ(days.Text(), u"365");
    user_.Click(f.chkSchedule);
    user_.Click((*f.chkSchedDay)[0]);
    EXPECT_TRUE(f.CDays->Enabled());
    // A count that is no whole number from 1 to 365 stops Create with a message.
    days.SetText(u"12abc");
    // Set by code, the text keeps its letters; only CheckDayCount at Create catches it.
    EXPECT_EQ(days.Text(), u"12abc");
    user_.Click(f.cmdCreate);
    EXPECT_TRUE(f.Visible());
    ASSERT_EQ(user_.Messages().size(), 1u);
    EXPECT_EQ(user_.Messages()[0].prompt, u"The number of days must be a whole number from 1 to 365.");
    // Nothing was saved, since the save dialog was never opened.
    EXPECT_TRUE(user_.SaveRequests().empty());
    user_.Click(f.cmdCancel);
  });
  EXPECT_FALSE(Make());
}

// ---- the item list

TEST_F(ChannelTest, AddEditRemoveItems) {
  // In French the usage list shows French names, while the rows keep the English values.
  channel_->put_Language(cdfFrench);
  // Schedule 0 means none, 1 daily, and 2 every N days with the given count.
  auto fill = [&](FrmItems& i, const char16_t* url, const char16_t* usage, int schedule, const char16_t* days) {
    TypeOver(*i.CItem, url);
    i.SelectUsage(usage);
    if (schedule > 0) {
      user_.Click(i.chkSchedule);
      user_.Click((*i.chkSchedDay)[schedule == 1 ? 1 : 0]);
      if (schedule == 2) TypeOver(*i.CDays, days);
    }
    user_.Click(i.cmdCreate);
  };
  user_
      .OnForm<FrmChannels>(
          u"frmChannels",
          [&](FrmChannels& f) {
            auto& rows = f.ItemsView->ListItems();
            for (int k = 0; k < 3; ++k) user_.Click(f.cmdNewItem);
            ASSERT_EQ(rows.Count(), 3);
            // The day column holds empty for no schedule, "1" for daily and the count for every N
            // days.
            EXPECT_EQ(rows(1).SubItems(6), u"");
            EXPECT_EQ(rows(2).SubItems(6), u"1");
            EXPECT_EQ(rows(3).SubItems(6), u"30");
            EXPECT_EQ(rows(1).SubItems(5), u"ScreenSaver");
            // Rows added by Add show the "Item" icon.
            EXPECT_EQ(rows(1).SmallIcon().ToText(), u"Item");
            EXPECT_FALSE(f.cmdEditItem->Enabled());
            // Edit and Remove follow the selection however it is made (a key, the resting pointer),
            // and a press reads the rule again.
            for (bool hover : {false, true}) {
              ASSERT_TRUE(hover ? user_.Hover(*f.ItemsView, rows(3)) : user_.KeySelect(*f.ItemsView, rows(3)));
              EXPECT_TRUE(f.cmdEditItem->Enabled());
              EXPECT_TRUE(f.cmdRemoveItem->Enabled());
              // Clearing the selection by code raises no event, so the buttons keep their state
              // until a press makes the handler read the selection again.
              rows(3).SetSelected(false);  // by code: the buttons stay as they were
              EXPECT_TRUE(user_.Click(hover ? f.cmdRemoveItem : f.cmdEditItem));
              EXPECT_EQ(rows.Count(), 3) << "nothing selected: Remove removes nothing, Edit opens nothing";
              EXPECT_FALSE(f.cmdEditItem->Enabled());
              EXPECT_FALSE(f.cmdRemoveItem->Enabled());
            }
            user_.ClickRow(*f.ItemsView, rows(2));
            EXPECT_TRUE(f.cmdEditItem->Enabled());
            // The first Edit is cancelled by its dialog; the second changes the row to b2 with the
            // desktop usage.
            user_.Click(f.cmdEditItem);  // edited in place, cancelled: unchanged
            user_.Click(f.cmdEditItem);
            EXPECT_EQ(rows(2).Text(), u"http://R/b2.htm");
            EXPECT_EQ(rows(2).SubItems(5), u"DesktopComponent");
            user_.ClickRow(*f.ItemsView, rows(1));
            // Row 1 is edited with OK and no change, so its usage is written back the same.
            user_.Click(f.cmdEditItem);
            EXPECT_EQ(rows(1).SubItems(5), u"ScreenSaver");
            // Removes row 1, leaving b2 and c.
            user_.Click(f.cmdRemoveItem);
            EXPECT_EQ(Rows(*f.ItemsView), (std::vector<std::u16string>{u"http://R/b2.htm", u"http://R/c.htm"}));
            EXPECT_FALSE(f.cmdEditItem->Enabled());
            EXPECT_FALSE(f.cmdRemoveItem->Enabled());
            user_.Click(f.cmdCancel);
          })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) { fill(i, u"http://R/a.htm", u"ScreenSaver", 0, u""); })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) { fill(i, u"http://R/b.htm", u"Channel", 1, u""); })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) { fill(i, u"http://R/c.htm", u"", 2, u"30"); })
      .OnForm<FrmItems>(u"frmItems",
                        [&](FrmItems& i) {
                          // The daily item comes back with the daily choice and "Canal".
                          EXPECT_EQ(i.CItem->Text(), u"http://R/b.htm");
                          // The row's English value "Channel" is shown by its French name.
                          EXPECT_EQ(i.CUsage->Text(), u"Canal");
                          EXPECT_EQ(i.chkSchedule->Value(), zc::vbChecked);
                          EXPECT_TRUE((*i.chkSchedDay)[1].Value());
                          TypeOver(*i.CItem, u"changed");
                          user_.Click(i.cmdCancel);
                        })
      .OnForm<FrmItems>(u"frmItems",
                        [&](FrmItems& i) {
                          TypeOver(*i.CItem, u"http://R/b2.htm");
                          // Entry 2 of the list is written to the row as DesktopComponent.
                          user_.Select(i.CUsage, 2);  // "Composant du Bureau"
                          user_.Click(i.cmdCreate);
                        })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) {
        // Row 1's ScreenSaver usage is shown by its French name, without a schedule.
        EXPECT_EQ(i.CUsage->Text(), u"Ecran de Veille");
        EXPECT_EQ(i.chkSchedule->Value(), zc::vbUnchecked);
        user_.Click(i.cmdCreate);
      });
  EXPECT_FALSE(Make());
}

TEST_F(ChannelTest, ANewItemStartsEmptyAndNeedsAnAddress) {
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             user_.Click(f.cmdNewItem);
                             user_.Click(f.cmdCancel);
                           })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) {
        EXPECT_EQ(i.Caption(), u"Item Definition");
        // Create and the schedule stay disabled until the address has text.
        EXPECT_FALSE(i.cmdCreate->Enabled());
        EXPECT_FALSE(i.picSchedule->Enabled());
        EXPECT_FALSE(i.fmSchedule->Enabled());
        EXPECT_TRUE((*i.chkSchedDay)[0].Value());
        EXPECT_EQ(i.CDays->Text(), u"1");
        EXPECT_EQ(i.CUsage->ListIndex(), 0);
        // The usage list has five entries with the first one chosen; Channel is at 1 and
        // ScreenSaver at 4.
        EXPECT_EQ(i.CUsage->ListCount(), 5);
        EXPECT_EQ(i.CUsage->List(1), u"Channel");
        EXPECT_EQ(i.CUsage->List(4), u"ScreenSaver");
        user_.Type(i.CItem, u" ");
        // A single space counts as text and enables Create and the schedule.
        EXPECT_TRUE(i.cmdCreate->Enabled());
        EXPECT_TRUE(i.picSchedule->Enabled());
        user_.ClearText(i.CItem);
        // Clearing the address disables Create and the schedule again.
        EXPECT_FALSE(i.cmdCreate->Enabled());
        EXPECT_FALSE(i.picSchedule->Enabled());
        user_.Click(i.cmdCancel);
      });
  EXPECT_FALSE(Make());
}

}  // namespace
