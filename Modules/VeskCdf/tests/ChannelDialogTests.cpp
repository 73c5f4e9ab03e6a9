// MakeChannel through its dialogs, driven by the scripted user: the written file, the refusals,
// cancelling each dialog, and a failed write.
#include <sys/stat.h>
#include <unistd.h>

#include "ChannelTestSupport.h"
#include "Files/FileSystem.h"
#include "Controls/Screen.h"
#include "FrmChannels.h"
#include "FrmItems.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"
#include "RegistryEnvironment.h"

using namespace zelmar::channel;
using namespace zelmar::channel::testing;
namespace zc = zcontrols;

namespace {

// gtest takes ownership of the environment; the pointer is kept only so that the registration runs
// during static initialisation, before the tests start.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zcdf", {ZELMAR_SERVICES_LIB}));

// These are the whole prompts the wizard's message boxes show, so the tests compare whole strings
// rather than fragments.
const std::u16string kWritten = u"The channel file has been written.";
const std::u16string kWriteError = u"The channel file could not be written.";
// The refusal for a destination outside the site folder is the general write error followed by one
// space and the specific reason.
const std::u16string kOutside = kWriteError + u" The channel file must lie inside the site folder.";

// Make must unload all three dialogs before it returns, whether it wrote the file, was cancelled
// or failed, so most tests end with this check.
bool NothingLoaded() { return !frmChannels().IsLoaded() && !frmItems().IsLoaded() && !frmSelectFile().IsLoaded(); }

class ChannelDialog : public ChannelTest {};

// The scripted user calls the handlers as the forms open. frmChannels opens the picker through
// cmdChannel and the item dialog through cmdNewItem, then cmdCreate reaches the save dialog
// (answered with news.cdf) and the closing message.
TEST_F(ChannelDialog, TheWorkedExampleByteForByte) {
  Put("index.htm");
  Put("today.htm");
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             EXPECT_EQ(f.CChannel->Text(), u"http://R");
                             EXPECT_TRUE(user_.Click(f.cmdChannel));
                             EXPECT_EQ(f.CChannel->Text(), u"http://R/index.htm");
                             EXPECT_TRUE(user_.Type(f.CTitle, u"News"));
                             EXPECT_TRUE(user_.Type(f.CAbstract, u"Daily news"));
                             // Tab 3 is the schedule and login page. Checking chkSchedule and
                             // choosing the second day option, with CDays still at its default
                             // "1", produces the INTERVALTIME DAY="1" element below.
                             EXPECT_TRUE(user_.ClickTab(f.TabStrip1, 3));
                             EXPECT_TRUE(user_.Click(f.chkSchedule));
                             EXPECT_TRUE(user_.Click((*f.chkSchedDay)[1]));
                             EXPECT_TRUE(user_.ClickTab(f.TabStrip1, 2));
                             EXPECT_TRUE(user_.Click(f.cmdNewItem));
                             // The row exists only after frmItems' Create has run.
                             EXPECT_EQ(f.ItemsView->ListItems().Count(), 1);
                             EXPECT_TRUE(user_.Click(f.cmdCreate));
                           })
      .OnForm<FrmSelectFile>(u"frmSelectFile",
                             [&](FrmSelectFile& p) {
                               // The picker lists the site folder's files in name order.
                               EXPECT_EQ(Rows(*p.FileList), (std::vector<std::u16string>{u"index.htm", u"today.htm"}));
                               ClickRow(*p.FileList, u"index.htm");
                             })
      .OnForm<FrmItems>(u"frmItems",
                        [&](FrmItems& i) {
                          EXPECT_TRUE(user_.Type(i.CItem, u"http://R/today.htm"));
                          EXPECT_TRUE(user_.Type(i.CTitle, u"Today"));
                          // Index 1 of the usage list is "Channel", just after an empty first
                          // entry; the French list shows the same layout.
                          EXPECT_TRUE(user_.Select(i.CUsage, 1));
                          EXPECT_EQ(i.CUsage->Text(), u"Channel");
                          EXPECT_TRUE(user_.Click(i.cmdCreate));
                        })
      .SaveAs(u"news.cdf")
      .AnswerMessage();
  // Make returns true only when the file was written.
  EXPECT_TRUE(Make());
  EXPECT_EQ(Read(site_ / "news.cdf"),
            "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n"
            "\r\n"
            "<CHANNEL HREF=\"http://R/index.htm\" BASE=\"http://R/news.cdf\">\r\n"
            "  <TITLE>News</TITLE>\r\n"
            "  <ABSTRACT>Daily news</ABSTRACT>\r\n"
            "  <SCHEDULE>\r\n"
            "    <INTERVALTIME DAY=\"1\"/>\r\n"
            "  </SCHEDULE>\r\n"
            "\r\n"
            "  <ITEM HREF=\"http://R/today.htm\">\r\n"
            "    <TITLE>Today</TITLE>\r\n"
            "    <USAGE VALUE=\"Channel\"></USAGE>\r\n"
            "  </ITEM>\r\n"
            "</CHANNEL>");
  // The only message is the confirmation that the file was written.
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].title, u"Zelmar Vesk.Channel-IE Wizard");
  EXPECT_EQ(user_.Messages()[0].prompt, kWritten);
  EXPECT_EQ(user_.Messages()[0].style, 48);
  ASSERT_EQ(user_.SaveRequests().size(), 1u);
  // The save dialog opens in the site folder and offers only .cdf files.
  EXPECT_EQ(user_.SaveRequests()[0].initDir, U(site_.string()));
  EXPECT_EQ(user_.SaveRequests()[0].filter, u"Channel Files (*.cdf)|*.cdf");
  EXPECT_TRUE(NothingLoaded());
  // Make must leave the mouse pointer at its default after any busy period.
  EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
}

// Only the channel dialog opens here. Its handler inspects the freshly loaded state, then cancels,
// so Make returns false.
TEST_F(ChannelDialog, AfterLoad) {
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) {
    EXPECT_EQ(f.Caption(), u"Zelmar Vesk.Channel-IE Wizard");
    // The test takes a larger ZStamp to mean a page lies in front. After load the channel page
    // must be above both others, and each tab click must raise its own page.
    EXPECT_GT(f.PicChannel->ZStamp(), f.picItems->ZStamp());
    EXPECT_GT(f.PicChannel->ZStamp(), f.picScheduleLogin->ZStamp());
    EXPECT_EQ(f.CChannel->Text(), u"http://R");
    EXPECT_TRUE(f.cmdCreate->Enabled());
    EXPECT_FALSE(f.cmdEditItem->Enabled());
    EXPECT_FALSE(f.cmdRemoveItem->Enabled());
    EXPECT_FALSE(f.picSchedule->Enabled());
    // The first day option is selected at load, which matches CDays' default of "1".
    EXPECT_TRUE((*f.chkSchedDay)[0].Value());
    EXPECT_EQ(f.CDays->Text(), u"1");
    EXPECT_EQ(f.CMethod->ListIndex(), 0);
    EXPECT_EQ(f.CMethod->ListCount(), 6);
    EXPECT_EQ(f.CMethod->List(5), u"RPA");
    EXPECT_EQ(f.ChannelFile, u"");
    EXPECT_FALSE(f.HitOk);
    EXPECT_EQ(f.lblChannel->Caption(), u"C&hannel: ");
    EXPECT_EQ((*f.chkSchedDay)[1].Caption(), u"E&very Days");
    EXPECT_EQ(f.cmdCreate->Caption(), u"Cr&eate");
    EXPECT_EQ(f.ItemsView->ColumnHeaders().Count(), 7);
    EXPECT_EQ(f.ItemsView->ColumnHeaders()(7).Width(), 0);
    EXPECT_EQ(f.ItemsView->ExtendedStyle(), 64 | 8);
    EXPECT_EQ(f.FontName(), u"Arial");
    // The addresses ignore typing.
    EXPECT_FALSE(user_.Type(f.CChannel, u"x"));
    EXPECT_FALSE(user_.Type(f.CLogo, u"x"));
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
    EXPECT_TRUE(user_.ClickTab(f.TabStrip1, 2));
    EXPECT_GT(f.picItems->ZStamp(), f.PicChannel->ZStamp());
    EXPECT_TRUE(user_.ClickTab(f.TabStrip1, 3));
    EXPECT_GT(f.picScheduleLogin->ZStamp(), f.picItems->ZStamp());
    EXPECT_TRUE(user_.ClickTab(f.TabStrip1, 1));
    EXPECT_GT(f.PicChannel->ZStamp(), f.picScheduleLogin->ZStamp());
    EXPECT_TRUE(user_.Click(f.cmdCancel));
  });
  EXPECT_FALSE(Make());
  EXPECT_TRUE(NothingLoaded());
}

// The French language translates tabs, buttons and the item dialog, but the channel window's
// caption stays the same in both languages.
TEST_F(ChannelDialog, FrenchCaptionsAndTheSameWindowCaption) {
  channel_->put_Language(cdfFrench);
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             EXPECT_EQ(f.Caption(), u"Zelmar Vesk.Channel-IE Wizard");
                             EXPECT_EQ(f.TabStrip1->Tabs(2).Caption(), u"Éléments");
                             EXPECT_EQ(f.cmdCancel->Caption(), u"&Annuler");
                             EXPECT_EQ(f.ZRUrlBdr1->Language(), cdfFrench);
                             user_.Click(f.cmdNewItem);
                             user_.Click(f.cmdCancel);
                           })
      .OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) {
        EXPECT_EQ(i.Caption(), u"Définition d'un élément");
        // The schedule frame's caption stays English while the picture over it is translated.
        EXPECT_EQ(i.fmSchedule->Caption(), u"Schedule");
        EXPECT_EQ(i.picSchedule->Caption(), u"Planification");
        std::vector<std::u16string> entries;
        // The usage entries are gathered in list order, and the first entry is empty.
        for (int k = 0; k < i.CUsage->ListCount(); ++k) entries.push_back(i.CUsage->List(k));
        EXPECT_EQ(entries,
                  (std::vector<std::u16string>{u"", u"Canal", u"Composant du Bureau", u"Ecran de Veille", u"Email"}));
        user_.Click(i.cmdCancel);
      });
  EXPECT_FALSE(Make());
}

// Make refuses an empty root, and also a site folder argument that is empty or does not exist. In
// each case it refuses before loading any form or showing any message.
TEST_F(ChannelDialog, RefusalsShowNothing) {
  std::string missing = (root_ / "missing").string();
  std::string empty;
  EXPECT_FALSE(Make(""));
  EXPECT_FALSE(Make("R", &empty));
  EXPECT_FALSE(Make("R", &missing));
  EXPECT_TRUE(user_.ModalForms().empty());
  EXPECT_TRUE(user_.Messages().empty());
  EXPECT_TRUE(NothingLoaded());
}

// Handlers registered for the same form are used one per opening, in the order they were added, so
// each way out of each dialog is tried exactly once.
TEST_F(ChannelDialog, CancelAtEachDialogWritesNothing) {
  Put("index.htm");
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             user_.Click(f.cmdLogo);  // picker cancelled: the field stays empty
                             EXPECT_EQ(f.CLogo->Text(), u"");
                             user_.Click(f.cmdChannel);  // picker closed from its frame
                             EXPECT_EQ(f.CChannel->Text(), u"http://R");
                             user_.Click(f.cmdNewItem);  // item dialog cancelled
                             user_.Click(f.cmdNewItem);  // item dialog closed from its frame
                             EXPECT_EQ(f.ItemsView->ListItems().Count(), 0);
                             // Cancelling the save dialog returns to the channel dialog without
                             // ending Make.
                             user_.Click(f.cmdCreate);  // save dialog cancelled: the dialog stays
                             EXPECT_TRUE(f.Visible());
                             EXPECT_FALSE(f.HitOk);
                             // The close box only hides this dialog, so Make itself must unload it
                             // for NothingLoaded to hold afterwards.
                             user_.CloseBox(f);  // closed from its frame: only hidden
                             EXPECT_TRUE(f.IsLoaded());
                           })
      .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) { user_.Click(p.cmdCancel); })
      .OnForm<FrmSelectFile>(u"frmSelectFile",
                             [&](FrmSelectFile& p) {
                               // CloseBox reports false and the picker stays loaded, but the
                               // channel address keeps its earlier value.
                               EXPECT_FALSE(user_.CloseBox(p));
                               EXPECT_TRUE(p.IsLoaded());
                             })
      .OnForm<FrmItems>(u"frmItems",
                        [&](FrmItems& i) {
                          user_.Type(i.CItem, u"x");
                          user_.Click(i.cmdCancel);
                        })
      .OnForm<FrmItems>(u"frmItems",
                        [&](FrmItems& i) {
                          user_.Type(i.CItem, u"x");
                          user_.CloseBox(i);
                        })
      .CancelSave();
  EXPECT_FALSE(Make());
  // Only index.htm remains in the site folder, so no cancelled path wrote anything.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site_), {}), 1);
  EXPECT_TRUE(NothingLoaded());
}

// The link lies inside the site folder by name but leads to root_, so the path is resolved before
// the containment check, and nothing may appear in root_.
TEST_F(ChannelDialog, ALinkInTheSiteFolderLeadingOutsideIsAWriteError) {
  std::filesystem::create_directory_symlink(root_, site_ / "lnk");
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) { user_.Click(f.cmdCreate); })
      .SaveAs(U((site_ / "lnk" / "escaped.cdf").string()))
      .AnswerMessage();
  EXPECT_FALSE(Make());
  EXPECT_FALSE(std::filesystem::exists(root_ / "escaped.cdf"));
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].prompt, kOutside);
}

// A destination in the parent of the site folder is refused with the same message and style as the
// link case.
TEST_F(ChannelDialog, AFileOutsideTheSiteFolderIsAWriteError) {
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) { user_.Click(f.cmdCreate); })
      .SaveAs(U((root_ / "outside.cdf").string()))
      .AnswerMessage();
  EXPECT_FALSE(Make());
  EXPECT_FALSE(std::filesystem::exists(root_ / "outside.cdf"));
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].prompt, kOutside);
  EXPECT_EQ(user_.Messages()[0].style, 48);
  EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
}

// The folder is made read-only so that replacing old.cdf fails. The first message asks whether to
// replace the file and is answered Yes; the second reports the failure.
TEST_F(ChannelDialog, AFailedWriteKeepsTheOldFile) {
  Put("ro/old.cdf", "old contents");
  std::filesystem::permissions(site_ / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool root = ::geteuid() == 0;  // the folder's permissions do not stop root
  // Root ignores folder permissions, so the write failure is injected instead, which changes the
  // system reason in the expected text.
  if (root) zfiles::testing::FailWritesAfter(4);
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) { user_.Click(f.cmdCreate); })
      .SaveAs(U((site_ / "ro" / "old.cdf").string()))
      .AnswerMessage(zforms::vbYes)  // replace the existing file
      .AnswerMessage();
  EXPECT_FALSE(Make());
  // The injection and the permissions are both undone after Make, so that later tests and the
  // fixture's cleanup can write and delete.
  if (root) zfiles::testing::FailWritesAfter(-1);
  std::filesystem::permissions(site_ / "ro", std::filesystem::perms::owner_all);
  EXPECT_EQ(Read(site_ / "ro" / "old.cdf"), "old contents");
  // old.cdf keeps its contents and no other file is left behind in the folder after the failed
  // replace.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site_ / "ro"), {}), 1);
  ASSERT_EQ(user_.Messages().size(), 2u);
  // The message gives the system's reason after its own words.
  const std::u16string reason = U(std::string("Path/File access error: ") + (site_ / "ro" / "old.cdf").string() + ": " +
                                  (root ? "Input/output error" : "Permission denied"));
  EXPECT_EQ(user_.Messages()[1].prompt, kWriteError + u" " + reason);
  EXPECT_TRUE(NothingLoaded());
}

TEST_F(ChannelDialog, APathThatNamesNoFileSaysTheNameIsMissing) {
  std::filesystem::create_directories(site_ / "sub");
  // An existing folder is named twice, with and without a trailing slash, and both must give the
  // missing-name refusal.
  for (const std::string& path : {(site_ / "sub").string() + "/", (site_ / "sub").string()}) {
    // Messages accumulate across both passes, so the new one is found at the count recorded before
    // this pass.
    const std::size_t seen = user_.Messages().size();
    user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) { user_.Click(f.cmdCreate); })
        .SaveAs(U(path))
        .AnswerMessage();
    EXPECT_FALSE(Make()) << path;
    // The save dialog asks nothing about replacing a folder; the writer says what is wrong.
    ASSERT_EQ(user_.Messages().size(), seen + 1);
    EXPECT_EQ(user_.Messages()[seen].prompt,
              kWriteError + u" The chosen path names no file: the file name is missing.");
  }
  // The refused writes leave the folder in place and empty.
  EXPECT_TRUE(std::filesystem::is_directory(site_ / "sub"));
  EXPECT_TRUE(std::filesystem::is_empty(site_ / "sub"));
}

}  // namespace
