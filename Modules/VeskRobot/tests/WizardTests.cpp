// MakeRobotFile end to end: the wizard driven by the scripted user, the file it writes, and what a
// real robots parser makes of that file.
#include <sys/stat.h>

#include "Shared/ModConvert.h"
#include "WizardTestSupport.h"

using namespace zelmar::robot;
using namespace zelmar::shared;
using namespace robot_test;
namespace zc = zcontrols;

namespace {

// A full session: two Disallow gestures, then Make. SaveFormat is still the sfDos default, so
// lines end in "\r\n". The last Disallow line gets no line end after it.
TEST_F(WizardTest, TheWorkedExampleByteForByte) {
  Folder("private");
  Write("old/page.htm");
  EXPECT_TRUE(Make([&](FrmWizRobot& w) {
    Disallow(w, "private/");
    Disallow(w, "old/page.htm");
    // Rows show the path relative to the site with a leading "/", and folders end in "/". The Tag
    // of each row keeps the absolute path.
    EXPECT_EQ(Texts(*w.FolderList), (std::vector<std::u16string>{u"/private/", u"/old/page.htm"}));
    EXPECT_EQ(w.FolderList->ListItems()(1).Tag(), U(Site() + "/private/"));
    EXPECT_EQ(w.FolderList->ListItems()(2).Tag(), U(Site() + "/old/page.htm"));
    EXPECT_EQ(w.FolderList->ListItems()(1).SmallIcon().ToText(), u"Closed");
    EXPECT_EQ(w.FolderList->ListItems()(2).SmallIcon().ToText(), u"HtmlFile");
    EXPECT_TRUE(w.CmdMake->Enabled());
    EXPECT_TRUE(user_.Click(*w.CmdMake));
  }));
  // HTTPRoot is empty here, so there is no "# Site:" line. Compare the test where HTTPRoot is set.
  EXPECT_EQ(Robots(),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n#\r\n"
            "Disallow : /private/\r\nDisallow : /old/page.htm");
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].title, u"Zelmar Vesk.Robot Engine Wizard");
  EXPECT_EQ(user_.Messages()[0].prompt, u"The robots.txt file has been written.");
  EXPECT_EQ(user_.Messages()[0].style, 48);
}

TEST_F(WizardTest, OpensOnTheSiteFolderWithEverythingButCancelDisabled) {
  Write("index.htm");
  Write("style.css");
  Write("logo.gif");
  Write("notes.txt");
  Write("data.bin");
  Write("zeta/x.htm");
  Folder("alpha/deep");
  // Make returns false when the session ends with Cancel.
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    EXPECT_EQ(w.Caption(), u"Zelmar Vesk.Robot Engine Wizard");
    zc::TreeView& tree = w.Tree();
    zc::Node& root = tree.Nodes().Item(1);
    EXPECT_EQ(root.Key(), u"Root");
    EXPECT_EQ(root.Text(), U(Site()));
    EXPECT_EQ(root.Image().ToText(), u"MyComp");
    EXPECT_TRUE(root.Expanded());
    EXPECT_EQ(tree.SelectedItem(), &root);
    EXPECT_EQ(tree.DropHighlight(), &root);
    // zeta holds a page but comes after alpha, so the root's folders are shown sorted by name.
    ASSERT_EQ(root.DisplayedChildren().size(), 2u);
    EXPECT_EQ(root.DisplayedChildren()[0]->Text(), u"alpha");
    EXPECT_EQ(root.DisplayedChildren()[0]->Image().ToText(), u"Closed");
    EXPECT_EQ(root.DisplayedChildren()[0]->SelectedImage().ToText(), u"2");
    ASSERT_NE(NodeOf(w, "alpha/deep"), nullptr);  // the whole tree is read at once
    // Only files of the opened folder are listed, sorted by name. The folders alpha and zeta are
    // not rows here.
    EXPECT_EQ(Texts(*w.FileView),
              (std::vector<std::u16string>{u"data.bin", u"index.htm", u"logo.gif", u"notes.txt", u"style.css"}));
    std::vector<std::u16string> icons;
    for (int i = 1; i <= w.FileView->ListItems().Count(); ++i)
      icons.push_back(w.FileView->ListItems()(i).SmallIcon().ToText());
    // Icons follow the extension: .htm and .css get HtmlFile, .gif gets Pictures, .txt gets
    // TextFile, and anything else gets OtherFile.
    EXPECT_EQ(icons, (std::vector<std::u16string>{u"OtherFile", u"HtmlFile", u"Pictures", u"TextFile", u"HtmlFile"}));
    EXPECT_EQ(w.FileView->SelectedItem(), nullptr);
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    EXPECT_FALSE(w.CmdDelete->Enabled());
    EXPECT_FALSE(w.CmdMake->Enabled());
    EXPECT_TRUE(w.CmdCancel->Enabled());
    EXPECT_EQ(w.CmdDisallow->Caption(), u"&Disallow");
    EXPECT_EQ(w.CmdDelete->Caption(), u"De&lete");
    EXPECT_EQ(w.CmdMake->Caption(), u"&Make");
    EXPECT_EQ(w.CmdCancel->Caption(), u"&Cancel");
    EXPECT_EQ(w.FileView->ColumnHeaders()(1).Text(), u"Filename");
    EXPECT_EQ(w.FolderList->ColumnHeaders()(1).Text(), u"Folder name");
    EXPECT_EQ(w.FileView->ExtendedStyle(), 64 | 8);
    EXPECT_EQ(w.FolderList->ExtendedStyle(), 64 | 8);
    EXPECT_FALSE(w.TextToSave->Visible());
    EXPECT_EQ(w.FontName(), u"Arial");
    EXPECT_TRUE(user_.Click(*w.CmdCancel));
  }));
  EXPECT_FALSE(HasRobots());
  EXPECT_TRUE(user_.Messages().empty());
}

TEST_F(WizardTest, DisallowDeleteAndMakeFollowTheirRules) {
  Write("index.htm");
  Write("style.css");
  Write("docs/a.htm");
  Folder("docs/inner");
  Write("news/n.htm");
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    // The site folder itself cannot be added; a page of it can, once.
    Open(w, "");
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    Pick(w, "index.htm");
    EXPECT_TRUE(w.CmdDisallow->Enabled());
    // FileMode is true while a page row, not a folder, is the current choice.
    EXPECT_TRUE(w.FileMode());
    user_.Click(*w.CmdDisallow);
    EXPECT_EQ(Texts(*w.FolderList), (std::vector<std::u16string>{u"/index.htm"}));
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    EXPECT_TRUE(w.CmdMake->Enabled());
    // A style sheet has the page icon but is not a page.
    Pick(w, "style.css");
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    EXPECT_FALSE(w.FileMode());

    // A listed folder refuses itself and its pages; its sub-folders can still be added.
    Disallow(w, "docs/");
    // Once docs/ is listed, opening docs itself leaves Disallow disabled.
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    Pick(w, "a.htm");
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    // docs/inner/ is still accepted, because only the folder and its own pages are refused.
    Disallow(w, "docs/inner/");

    // A page, then its folder: two rows.
    Disallow(w, "news/n.htm");
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    Disallow(w, "news/");
    EXPECT_EQ(Texts(*w.FolderList),
              (std::vector<std::u16string>{u"/index.htm", u"/docs/", u"/docs/inner/", u"/news/n.htm", u"/news/"}));

    // Delete needs a selected row; removing the folder row lets it be added again.
    EXPECT_FALSE(w.CmdDelete->Enabled());
    user_.ClickRow(*w.FolderList, w.FolderList->ListItems()(5));
    EXPECT_TRUE(w.CmdDelete->Enabled());
    user_.Click(*w.CmdDelete);
    EXPECT_EQ(w.FolderList->ListItems().Count(), 4);
    EXPECT_FALSE(w.CmdDelete->Enabled());
    EXPECT_TRUE(w.CmdMake->Enabled());
    Open(w, "news");
    EXPECT_TRUE(w.CmdDisallow->Enabled());

    // Deleting every row disables Make and Delete.
    while (w.FolderList->ListItems().Count() > 0) {
      user_.ClickRow(*w.FolderList, w.FolderList->ListItems()(1));
      EXPECT_TRUE(user_.Click(*w.CmdDelete));
    }
    EXPECT_FALSE(w.CmdMake->Enabled());
    EXPECT_FALSE(w.CmdDelete->Enabled());
    // Click returns false on a disabled button, so Make does nothing and the session ends through
    // Cancel.
    EXPECT_FALSE(user_.Click(*w.CmdMake));
    user_.Click(*w.CmdCancel);
  }));
  EXPECT_FALSE(HasRobots());
}

// Disallow and Delete follow the selection however the person makes it: a click, a key (arrows
// and type-ahead select a row the same way), the resting pointer, Space. A press that comes after
// the selection moved without telling the form (code changed it) adds nothing the rule refuses.
TEST_F(WizardTest, DisallowAndDeleteFollowTheSelectionHoweverItIsMade) {
  Write("about.htm");
  Write("index.htm");
  Write("style.css");
  enum class Way { kClick, kKey, kHover, kKeyThenSpace };
  // Each way runs a whole session, and robots.txt is rewritten each time. The check after the loop
  // therefore sees every way's own file.
  for (Way way : {Way::kClick, Way::kKey, Way::kHover, Way::kKeyThenSpace}) {
    SCOPED_TRACE(static_cast<int>(way));
    EXPECT_TRUE(Make([&](FrmWizRobot& w) {
      auto row = [&](const char16_t* name) -> zc::ListItem& {
        zc::ListItem* r = w.FileView->FindItemExact(name);
        EXPECT_NE(r, nullptr);
        return *r;
      };
      auto select = [&](zc::ListView& list, zc::ListItem& r) {
        switch (way) {
          case Way::kClick: EXPECT_TRUE(user_.ClickRow(list, r)); break;
          case Way::kKey: EXPECT_TRUE(user_.KeySelect(list, r)); break;
          case Way::kHover: EXPECT_TRUE(user_.Hover(list, r)); break;
          case Way::kKeyThenSpace:
            EXPECT_TRUE(user_.KeySelect(list, r));
            EXPECT_TRUE(user_.KeyClick(list));
            break;
        }
      };
      Pick(w, "index.htm");
      ASSERT_TRUE(w.CmdDisallow->Enabled());
      select(*w.FileView, row(u"style.css"));
      EXPECT_FALSE(w.CmdDisallow->Enabled()) << "a style sheet is not a page";
      EXPECT_FALSE(user_.Click(*w.CmdDisallow));
      select(*w.FileView, row(u"index.htm"));
      EXPECT_TRUE(w.CmdDisallow->Enabled());
      EXPECT_TRUE(user_.Click(*w.CmdDisallow));
      select(*w.FileView, row(u"about.htm"));
      EXPECT_TRUE(w.CmdDisallow->Enabled());
      select(*w.FileView, row(u"index.htm"));
      EXPECT_FALSE(w.CmdDisallow->Enabled()) << "the page is listed already";

      // The button as a click left it, the selection moved by code: the press reads the rule again.
      select(*w.FileView, row(u"about.htm"));
      ASSERT_TRUE(w.CmdDisallow->Enabled());
      for (const char16_t* name : {u"style.css", u"index.htm"}) {
        // SetSelected moves the selection by code, without the events the form reacts to. Disallow
        // stays enabled from about.htm, so the press itself must refuse style.css and the already
        // listed index.htm.
        row(name).SetSelected(true);
        w.CmdDisallow->Click();
      }
      w.FileView->SetSelectedItem(nullptr);
      // With no file row selected and the root node chosen by code, the press targets the site
      // folder, which the rule refuses.
      w.Tree().SetSelectedItem(&w.Tree().Nodes().Item(1));
      w.CmdDisallow->Click();  // the site folder itself
      EXPECT_EQ(Texts(*w.FolderList), (std::vector<std::u16string>{u"/index.htm"}));
      EXPECT_FALSE(w.CmdDisallow->Enabled());

      // Delete: enabled by a selected row of the list, however selected; a stale press removes nothing.
      EXPECT_FALSE(w.CmdDelete->Enabled());
      select(*w.FolderList, w.FolderList->ListItems()(1));
      EXPECT_TRUE(w.CmdDelete->Enabled());
      // Clearing the selection by code leaves Delete enabled. The count staying at 1 shows that
      // the press removed nothing.
      w.FolderList->ListItems()(1).SetSelected(false);
      w.CmdDelete->Click();
      EXPECT_EQ(w.FolderList->ListItems().Count(), 1);
      EXPECT_FALSE(w.CmdDelete->Enabled());
      EXPECT_TRUE(user_.Click(*w.CmdMake));
    }));
    EXPECT_EQ(Robots(),
              "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n#\r\nDisallow : /index.htm");
  }
}

TEST_F(WizardTest, ARobotsParserRefusesExactlyTheChosenPaths) {
  Folder("private");
  Write("private/secret.htm");
  Write("docs/guide.htm");
  Write("docs/other.htm");
  Write("index.htm");
  Write("index2.htm");
  // sfUnix gives "\n" line ends, and a non-empty HTTPRoot adds the "# Site:" line after the header
  // comment.
  spider_->put_SaveFormat(sfUnix);
  zcom::BStr root(u"http://www.site.test/");
  spider_->put_HTTPRoot(root.Get());
  EXPECT_TRUE(Make(DisallowThenMake({"private/", "docs/guide.htm", "index.htm"})));
  EXPECT_EQ(Robots(),
            "User-agent: *\n# File created by Zelmar Vesk.Robot Engine Wizard\n# Site: http://www.site.test/\n#\n"
            "Disallow : /private/\nDisallow : /docs/guide.htm\nDisallow : /index.htm");
  // Hands the written file to a robots parser with paths that must be refused and paths that must
  // be allowed. An empty result means no path went the wrong way.
  EXPECT_EQ(ParserComplaints(
                {"/private/", "/private/secret.htm", "/docs/guide.htm", "/index.htm"},
                {"/", "/private", "/privateer/x.htm", "/docs/", "/docs/other.htm", "/index2.htm", "/robots.txt"}),
            "");
}

TEST_F(WizardTest, AwkwardNamesAreWrittenSoEachLineNamesExactlyItsPath) {
  Write("my page.htm");
  Write("a#b.htm");
  Write("100%.htm");
  Write("café.htm");
  Write("line\nbreak.htm");
  Write("back\\slash.htm");
  Folder("two words");
  Folder("ça");
  Folder("x\\y");
  // Each name is percent-encoded byte by byte: space as %20, "#" as %23, "%" as %25, newline as
  // %0A and "\" as %5C. Non-ASCII characters are written as their UTF-8 bytes, so é becomes
  // %C3%A9.
  EXPECT_TRUE(Make(DisallowThenMake({"my page.htm", "a#b.htm", "100%.htm", "café.htm", "line\nbreak.htm",
                                     "back\\slash.htm", "two words/", "ça/", "x\\y/"})));
  EXPECT_EQ(Robots(),
            "User-agent: *\r\n# File created by Zelmar Vesk.Robot Engine Wizard\r\n#\r\n"
            "Disallow : /my%20page.htm\r\nDisallow : /a%23b.htm\r\nDisallow : /100%25.htm\r\n"
            "Disallow : /caf%C3%A9.htm\r\nDisallow : /line%0Abreak.htm\r\nDisallow : /back%5Cslash.htm\r\n"
            "Disallow : /two%20words/\r\nDisallow : /%C3%A7a/\r\nDisallow : /x%5Cy/");
  // The allowed list holds the near misses a decoded or split name would produce, such as
  // "/cafe.htm", "/back/slash.htm" and "/x/y/".
  EXPECT_EQ(ParserComplaints({"/my%20page.htm", "/a%23b.htm", "/100%25.htm", "/caf%C3%A9.htm", "/back%5Cslash.htm",
                              "/two%20words/", "/two%20words/p.htm", "/%C3%A7a/", "/x%5Cy/z.htm"},
                             {"/my", "/a.htm", "/a", "/100.htm", "/cafe.htm", "/line.htm", "/break.htm",
                              "/back/slash.htm", "/two/", "/ca/", "/x/y/", "/"}),
            "");
}

TEST_F(WizardTest, EachSaveFormatGivesItsLineEnds) {
  Folder("p");
  struct Case {
    std::int32_t format;
    const char* eol;
  };
  // 0 and 9 are none of the three formats, and both fall back to "\r\n", the same as sfDos.
  for (const Case& c : {Case{sfDos, "\r\n"}, Case{sfUnix, "\n"}, Case{sfMac, "\r"}, Case{0, "\r\n"}, Case{9, "\r\n"}}) {
    spider_->put_SaveFormat(c.format);
    EXPECT_TRUE(Make(DisallowThenMake({"p/"}))) << c.format;
    std::string e = c.eol;
    EXPECT_EQ(Robots(), "User-agent: *" + e + "# File created by Zelmar Vesk.Robot Engine Wizard" + e + "#" + e +
                            "Disallow : /p/")
        << c.format;
    EXPECT_EQ(ParserComplaints({"/p/x.htm"}, {"/q.htm"}), "") << c.format;
  }
}

TEST_F(WizardTest, CancelAndTheCloseBoxWriteNothingAndTheNextSessionStartsAfresh) {
  Folder("a");
  // The robots.txt that already exists must survive both sessions unchanged.
  Write("robots.txt", "kept");
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    Disallow(w, "a/");
    user_.Click(*w.CmdCancel);
  }));
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    // The second session starts with an empty list, so rows do not survive a Cancel.
    EXPECT_EQ(w.FolderList->ListItems().Count(), 0);
    Disallow(w, "a/");
    // CloseBox returns false. The form stays loaded but hidden with HitOk false, so Make writes
    // nothing and returns false.
    EXPECT_FALSE(user_.CloseBox(w));
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_FALSE(w.Visible());
    EXPECT_FALSE(w.HitOk);
  }));
  EXPECT_EQ(Robots(), "kept");
  EXPECT_TRUE(user_.Messages().empty());
  // Folders made since are in the next session's tree.
  Folder("b");
  // The tree is read again for each session, so "b", made after the earlier sessions, can be
  // disallowed.
  EXPECT_TRUE(Make(DisallowThenMake({"b/"})));
  EXPECT_NE(Robots().find("Disallow : /b/"), std::string::npos);
}

TEST_F(WizardTest, AFailedWriteShowsTheErrorAndKeepsTheOldFile) {
  Folder("a");
  Write("robots.txt", "the old rules");
  // A read-only site folder makes writing robots.txt fail for a user who is not root.
  ASSERT_EQ(::chmod(Site().c_str(), 0555), 0);
  // Root may write into a read-only folder: make the write fail as the system would for others.
  if (::geteuid() == 0) zfiles::testing::FailWritesAfter(0);
  // Make returns false after a failed write, and the error is the only message shown.
  EXPECT_FALSE(Make(DisallowThenMake({"a/"})));
  ::chmod(Site().c_str(), 0755);
  EXPECT_EQ(Robots(), "the old rules");
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].title, u"Zelmar Vesk.Robot Engine Wizard");
  // The message names the system's reason after its own text.
  EXPECT_EQ(user_.Messages()[0].prompt, u"The robots.txt file could not be written. Path/File access error: " +
                                            zcom::Utf8ToUtf16(Site() + "/robots.txt") + u": " +
                                            (::geteuid() == 0 ? u"Input/output error" : u"Permission denied"));
  EXPECT_EQ(user_.Messages()[0].style, 48);
  int entries = 0;
  // Counts everything left in the site folder after the failure.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(site_)) ++entries;
  EXPECT_EQ(entries, 2);  // a/ and robots.txt: no temporary file left behind
}

TEST_F(WizardTest, AFolderGoneFromTheDiskLeavesTheTreeAndTheRootIsShown) {
  Folder("gone");
  Folder("kept");
  Write("gone/g.htm");
  Write("kept/k.htm");
  Write("top.htm");
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    // The folder is removed while the wizard is open. Opening its node then drops the node, falls
    // back to the root and lists the root's files.
    std::filesystem::remove_all(site_ / "gone");
    Open(w, "gone");
    EXPECT_EQ(NodeOf(w, "gone"), nullptr);
    EXPECT_EQ(w.Tree().SelectedItem(), &w.Tree().Nodes().Item(1));
    EXPECT_EQ(Texts(*w.FileView), (std::vector<std::u16string>{u"top.htm"}));
    EXPECT_FALSE(w.CmdDisallow->Enabled());
    Open(w, "kept");
    EXPECT_EQ(Texts(*w.FileView), (std::vector<std::u16string>{u"k.htm"}));
    user_.Click(*w.CmdCancel);
  }));
}

TEST_F(WizardTest, ARightPressOpensAFolderAndAPressBesideTheNodesOnlyClearsTheHighlight) {
  Write("sub/s.htm");
  Write("r.htm");
  EXPECT_FALSE(Make([&](FrmWizRobot& w) {
    // Button 2 is a right press, which opens the folder just as a left click does.
    Open(w, "sub", 2);
    zc::Node* sub = NodeOf(w, "sub");
    EXPECT_EQ(w.Tree().SelectedItem(), sub);
    EXPECT_EQ(w.Tree().DropHighlight(), sub);
    EXPECT_EQ(Texts(*w.FileView), (std::vector<std::u16string>{u"s.htm"}));
    EXPECT_TRUE(w.CmdDisallow->Enabled());
    // A press on empty tree space clears only the drop highlight. The selection and the file list
    // stay on "sub".
    user_.ClickTreeEmpty(w.Tree());
    EXPECT_EQ(w.Tree().DropHighlight(), nullptr);
    EXPECT_EQ(w.Tree().SelectedItem(), sub);
    EXPECT_EQ(Texts(*w.FileView), (std::vector<std::u16string>{u"s.htm"}));
    user_.Click(*w.CmdCancel);
  }));
}

TEST_F(WizardTest, InFrenchTheButtonsMessagesAndHeaderAreFrench) {
  Folder("privé");
  spider_->put_Language(zrFrench);
  EXPECT_TRUE(Make([&](FrmWizRobot& w) {
    EXPECT_EQ(w.CmdDisallow->Caption(), u"&Interdire");
    EXPECT_EQ(w.CmdDelete->Caption(), u"&Supprimer");
    EXPECT_EQ(w.CmdMake->Caption(), u"&Créer");
    EXPECT_EQ(w.CmdCancel->Caption(), u"&Annuler");
    EXPECT_EQ(w.Caption(), u"Zelmar Vesk.Robot Engine Wizard");
    Disallow(w, "privé/");
    user_.Click(*w.CmdMake);
  }));
  // Restored right after the session, because the language is library-wide. The French message was
  // already shown during Make.
  spider_->put_Language(zrEnglish);
  EXPECT_EQ(Robots(),
            "User-agent: *\r\n# Fichier créé par Zelmar Vesk.Robot Engine Wizard\r\n#\r\nDisallow : /priv%C3%A9/");
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].prompt, u"Le fichier robots.txt a été créé.");
  EXPECT_EQ(ParserComplaints({"/priv%C3%A9/x.htm"}, {"/priv/"}), "");
}

}  // namespace
