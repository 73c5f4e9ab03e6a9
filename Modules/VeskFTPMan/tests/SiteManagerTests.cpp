// The site manager end to end: SiteManager.ConnectToFTP, the connect dialog and the two-pane
// window, driven by the scripted user against a real FTP server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Controls/Screen.h"
#include "Forms/ScriptedUser.h"
#include "FrmFtpConnect.h"
#include "FrmSiteManager.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "ModFtpManager.h"
#include "SingleClientSupport.h"
#include "SiteSessionSupport.h"
#include "VeskFtp.h"

using namespace zelmar::ftp;
using zcom::Variant;
namespace fs = std::filesystem;
namespace zc = zcontrols;

namespace {

using zelmar::ftp::testing::Binary;
using zelmar::ftp::testing::SiteManagerSession;
using zelmar::ftp::testing::T;
using zelmar::ftp::testing::U;

// Loads the window without connecting, once for each of languages 1 and 2, and checks three
// things: which commands are enabled or visible, the captions against the string table, and the
// choice between ASCII and binary by file extension. The window must no longer exist after Unload,
// so the next pass loads it anew under the new language.
TEST(SiteManagerWindow, StatesAndTextsAtLoad) {
  for (std::int32_t language : {1, 2}) {
    Strings().SetLanguage(language);
    FrmSiteManager& w = *frmDadIzodAdezira();
    w.Load();
    // Buttons 2, 3 and 4 are the toolbar's Connect, Disconnect and Upload, as the case labels
    // below name them.
    auto& b = w.FtpToolbar->Buttons();
    struct Case {
      const char* what;
      bool enabled;
      bool expected;
    };
    // At load the toolbar buttons, ToRemote and the popup items are enabled while most File and
    // Remote menu items are not; the table keeps each pair of actual and expected state so that a
    // failure names the control that changed.
    const Case cases[] = {
        {"button Connect", b(2).Enabled(), true},
        {"button Disconnect", b(3).Enabled(), true},
        {"button Upload", b(4).Enabled(), true},
        {"ToRemote", w.ToRemote->Enabled(), true},
        {"File Connect", (*w.mnuFileItem)[0].Enabled(), true},
        {"File Disconnect", (*w.mnuFileItem)[1].Enabled(), false},
        {"File Upload", (*w.mnuFileItem)[3].Enabled(), false},
        {"File Exit", (*w.mnuFileItem)[5].Enabled(), true},
        {"New directory", (*w.mnuRemoteDirItem)[0].Enabled(), false},
        {"Delete directory", (*w.mnuRemoteDirItem)[2].Enabled(), false},
        {"Delete files", (*w.mnuRemoteFilesItem)[1].Enabled(), false},
        {"popup New directory", (*w.mnuRemoteDirPopupItem)[0].Enabled(), true},
        {"popup Delete directory", (*w.mnuRemoteDirPopupItem)[2].Enabled(), true},
        {"popup Delete files", (*w.mnuRemoteFilesPopupItem)[1].Enabled(), true},
        {"ASCII option", w.ASCIIMode->Enabled(), false},
        {"Binary option", w.BinaryMode->Enabled(), false},
    };
    // Each row is checked on its own, and its label is streamed, so one wrong control does not
    // hide the others.
    for (const auto& c : cases) EXPECT_EQ(c.enabled, c.expected) << c.what;
    EXPECT_FALSE(w.mnuLocal->Visible());
    // Index 1 of the Remote directory menu and index 0 of the Remote files menu are hidden at
    // load, unlike their neighbours checked above.
    EXPECT_FALSE((*w.mnuRemoteDirItem)[1].Visible());
    EXPECT_FALSE((*w.mnuRemoteFilesItem)[0].Visible());
    EXPECT_FALSE(w.ProgressBar->Visible());
    EXPECT_FALSE(w.ToLocal->Visible());
    // At load the bar's range ends at 100; the progress test further down shows Max following the
    // transfer's total once bytes move.
    EXPECT_EQ(w.ProgressBar->Max(), 100);
    // Each caption or header is paired with its table id; the loop below compares it with T for
    // that id in the current language, and FtpStrings::Name(id) labels any failure.
    const std::pair<std::u16string, FtpText> texts[] = {
        {w.mnuFile->Caption(), FtpText::ID_FTP_MNU_FILE},
        {(*w.mnuFileItem)[0].Caption(), FtpText::ID_FTP_MNU_CONNECT},
        {(*w.mnuFileItem)[1].Caption(), FtpText::ID_FTP_MNU_DISCONNECT},
        {(*w.mnuFileItem)[3].Caption(), FtpText::ID_FTP_MNU_UPLOAD},
        {(*w.mnuFileItem)[5].Caption(), FtpText::ID_FTP_MNU_EXIT},
        {w.mnuRemote->Caption(), FtpText::ID_FTP_MNU_REMOTE},
        {(*w.mnuRemoteDirItem)[0].Caption(), FtpText::ID_FTP_MNU_NEW_DIR},
        {(*w.mnuRemoteDirPopupItem)[2].Caption(), FtpText::ID_FTP_MNU_DELETE_DIR},
        {(*w.mnuRemoteFilesPopupItem)[1].Caption(), FtpText::ID_FTP_MNU_DELETE_FILES},
        {w.LocalSystem->Caption(), FtpText::ID_FTP_LOCAL_SYSTEM},
        {w.RemoteSystem->Caption(), FtpText::ID_FTP_REMOTE_SYSTEM},
        {w.BinaryMode->Caption(), FtpText::ID_FTP_BINARY},
        {b(4).ToolTipText(), FtpText::ID_FTP_TBR_UPLOAD},
        {w.LocalSystemFiles->ColumnHeaders()(1).Text(), FtpText::ID_FTP_LV_FILENAME},
        {w.RemoteSystemFiles->ColumnHeaders()(3).Text(), FtpText::ID_FTP_LV_LENGTH},
    };
    for (const auto& [shown, id] : texts) EXPECT_EQ(shown, T(id)) << FtpStrings::Name(id);
    // These two headers are literal texts that the test expects to read the same in both
    // languages.
    EXPECT_EQ(w.LocalSystemFiles->ColumnHeaders()(4).Text(), u"Date");
    EXPECT_EQ(w.RemoteSystemFiles->ColumnHeaders()(2).Text(), u"Content-Type");
    EXPECT_EQ(w.Caption(), u"Zelmar Vesk.FTP Manager");
    // Names ending in html, css, txt, pl and cdf go in ASCII mode; gif, jpg and a name with no
    // extension at all go in binary.
    const std::pair<const char16_t*, bool> modes[] = {
        {u"page.html", true}, {u"style.css", true}, {u"notes.txt", true},  {u"run.pl", true},
        {u"feed.cdf", true},  {u"logo.gif", false}, {u"photo.jpg", false}, {u"noext", false},
    };
    for (const auto& [name, ascii] : modes) EXPECT_EQ(w.IsASCIIFile(name), ascii) << zcom::Utf16ToUtf8(name);
    // Unload must report success, and the window must then be gone, or the next pass would read
    // captions from the old window.
    EXPECT_TRUE(w.Unload());
    EXPECT_FALSE(frmDadIzodAdezira().Exists());
  }
  // Leaves language 2 set for the tests that follow, whatever order the loop ran in.
  Strings().SetLanguage(2);
}

// Session opens the window through the manager and runs the lambda while it is shown; on return
// the connection is closed and the recorded modal forms show the connect dialog came first.
TEST_F(SiteManagerSession, ConnectToFtpOpensTheWindowWithBothPanesFilled) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    EXPECT_TRUE(Connected());
    EXPECT_EQ(w.Caption(), u"Zelmar Vesk.FTP Manager");
    // The window keeps the host with its port, the site's base folder and the login exactly as
    // they were given to the manager.
    EXPECT_EQ(w.iFTPRoot, U(server.HostPort()));
    EXPECT_EQ(w.iFTPBase, U(site.string()));
    EXPECT_EQ(w.iFTPLogin, U(server.Settings().user));
    // Local pane: the whole tree, the site folder's files.
    zc::Node* root = w.LocalSystemDir().Nodes().Find(u"Root");
    ASSERT_NE(root, nullptr);
    // The local root node's text is the full site path, and that node starts out selected, so its
    // files fill the list.
    EXPECT_EQ(root->Text(), U(site.string()));
    EXPECT_TRUE(root->Selected());
    ASSERT_NE(NodeNamed(w.LocalSystemDir(), u"deep"), nullptr);
    // The local tree is read in full at connect time: deep already sits under sub before any
    // folder is opened.
    EXPECT_EQ(NodeNamed(w.LocalSystemDir(), u"deep")->Parent(), NodeNamed(w.LocalSystemDir(), u"sub"));
    // Rows are file names only, sorted by name; the folders of the site are nodes, not rows.
    EXPECT_EQ(Rows(*w.LocalSystemFiles), (std::vector<std::u16string>{u"img.bin", u"notes.txt", u"page.html"}));
    EXPECT_EQ(w.LocalPWD->Caption(), U(site.string()));
    // Remote pane: the root and its first level, the root's files.
    zc::Node* remoteRoot = w.RemoteSystemDir().Nodes().Find(u"Root");
    ASSERT_NE(remoteRoot, nullptr);
    // The remote root shows host:port followed by "/", and the remote path label matches it.
    EXPECT_EQ(remoteRoot->Text(), U(server.HostPort() + "/"));
    EXPECT_EQ(w.RemotePWD->Caption(), U(server.HostPort() + "/"));
    ASSERT_NE(NodeNamed(w.RemoteSystemDir(), u"pub"), nullptr);
    // Only the root's first level is read at connect; deeper, inside pub, appears only once pub is
    // opened, as the upload test checks.
    EXPECT_EQ(NodeNamed(w.RemoteSystemDir(), u"deeper"), nullptr);  // one level only
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"top.html"}));
    // Connecting adds exactly one log line, the connect line naming host:port.
    EXPECT_EQ(Log(w), (std::vector<std::u16string>{T(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort())}));
    // Commands right after connecting.
    auto& b = w.FtpToolbar->Buttons();
    // Once connected, Connect is off and Disconnect and Upload are on in the toolbar, while File
    // Upload stays off because no local row is selected yet.
    EXPECT_FALSE(b(2).Enabled());
    EXPECT_TRUE(b(3).Enabled());
    EXPECT_TRUE(b(4).Enabled());
    EXPECT_TRUE(w.ToRemote->Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[3].Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[0].Enabled());
    EXPECT_TRUE((*w.mnuFileItem)[1].Enabled());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
    EXPECT_FALSE(w.ProgressBar->Visible());
    EXPECT_FALSE(w.CAuto->Visible());
    EXPECT_TRUE(w.AutomaticMode());
  });
  // Leaving Session has closed the connection.
  EXPECT_FALSE(Connected());
  EXPECT_EQ(user.ModalForms(), (std::vector<std::u16string>{u"frmFtpConnect", u"frmDadIzodAdezira"}));
}

TEST_F(SiteManagerSession, UploadsAMultiSelectionBinaryExactAndTextInAsciiMode) {
  // A file with one CRLF and one LF line end, to show how ASCII mode treats mixed endings.
  zftp::test::WriteFile(site / "crlf.html", "x\r\ny\n");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // Opening pub lists its files and adds its subfolders to the tree under pub.
    OpenRemote(w, u"pub");
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"old.txt"}));
    ASSERT_NE(NodeNamed(w.RemoteSystemDir(), u"deeper"), nullptr);
    EXPECT_EQ(NodeNamed(w.RemoteSystemDir(), u"deeper")->Parent(), NodeNamed(w.RemoteSystemDir(), u"pub"));
    // Selected in an order unlike the list's own, to show that uploads follow the list's sorted
    // order.
    SelectLocal(w, {u"img.bin", u"page.html", u"crlf.html"});
    EXPECT_TRUE((*w.mnuFileItem)[3].Enabled());
    // The count taken here lets the checks below index only the lines that this click adds.
    const int before = w.FtpLog->ListItems().Count();
    EXPECT_TRUE(user.ClickButton(*w.FtpToolbar, 4));
    auto lines = Log(w);
    // Seven lines: an upload line and a done line for each of the three files, then one
    // change-directory line for the re-listing.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(before + 7));
    // In the list's order (sorted by name), an upload and a done line per file, then one re-listing.
    const std::u16string done = u" " + T(FtpText::MG_FTP_UPLOAD_DONE);
    EXPECT_EQ(lines[before + 0], T(FtpText::MG_FTP_LOG_UPLOAD) + u"crlf.html");
    EXPECT_EQ(lines[before + 1], u"crlf.html" + done);
    EXPECT_EQ(lines[before + 2], T(FtpText::MG_FTP_LOG_UPLOAD) + u"img.bin");
    EXPECT_EQ(lines[before + 3], u"img.bin" + done);
    EXPECT_EQ(lines[before + 4], T(FtpText::MG_FTP_LOG_UPLOAD) + u"page.html");
    EXPECT_EQ(lines[before + 5], u"page.html" + done);
    // The re-listing changes into the current remote folder, /pub, so the new files show up in the
    // pane.
    EXPECT_EQ(lines[before + 6], T(FtpText::MG_FTP_LOG_CHDIR) + u"/pub");
    EXPECT_EQ(Rows(*w.RemoteSystemFiles),
              (std::vector<std::u16string>{u"crlf.html", u"img.bin", u"old.txt", u"page.html"}));
    EXPECT_FALSE(w.ProgressBar->Visible());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  });
  // The binary file arrives byte for byte, all 4096 bytes of it.
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "pub" / "img.bin"), Binary(4096));
  // pyftpdlib stores ASCII uploads with the server's own line ends (LF).
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "pub" / "page.html"), "<p>one</p>\n<p>two</p>\n");
  // Even the mixed file arrives with LF only, so ASCII mode is chosen by type and its CRLF is
  // rewritten.
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "pub" / "crlf.html"), "x\ny\n");
}

// Files whose extension says text but whose bytes do not pass as text are sent in binary, and so
// come back byte for byte.
TEST_F(SiteManagerSession, TextTypedFilesThatAreNotTextGoInBinary) {
  // Built with an explicit length of 10 so that the string keeps the bytes after its embedded
  // NULs; the same holds for the length of 7 below.
  const std::string utf16("\xFF\xFEh\0i\0\r\0\n\0", 10);
  const std::string nul("a\r\nb\0c\r", 7);
  // A lone CR next to a CRLF still counts as text: the CRLF becomes LF on the server while the
  // lone CR stays.
  const std::string lone("a\rb\r\n");
  zftp::test::WriteFile(site / "t" / "utf16.txt", utf16);
  zftp::test::WriteFile(site / "t" / "nul.html", nul);
  zftp::test::WriteFile(site / "t" / "lone.txt", lone);
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenLocal(w, u"t");
    SelectLocal(w, {u"utf16.txt", u"nul.html", u"lone.txt"});
    // No remote folder was opened, so the files land in the server root.
    EXPECT_TRUE(user.Click(*w.ToRemote));
  });
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "utf16.txt"), utf16);
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "nul.html"), nul);
  // A real text goes in ASCII mode: the server stores its own line ends.
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "lone.txt"), "a\rb\n");
}

// A symbolic link in the site folder may name another file of the site, not one outside it: that
// file is not sent, the log says why, and the files after it wait for another upload.
TEST_F(SiteManagerSession, AFileLinkedFromOutsideTheSiteFolderIsNotSent) {
  // The link's target lies under the test's local folder but outside the site folder.
  zftp::test::WriteFile(server.LocalDir() / "private" / "secret.txt", "secret\n");
  zftp::test::WriteFile(site / "t" / "a.txt", "a\n");
  // A relative link to a.txt in the same folder, so it points inside the site.
  fs::create_symlink("a.txt", site / "t" / "b-inside.txt");
  fs::create_symlink(server.LocalDir() / "private" / "secret.txt", site / "t" / "c-secret.txt");
  zftp::test::WriteFile(site / "t" / "d.txt", "d\n");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenLocal(w, u"t");
    // The order of the selection is inside link, outside link, then a plain file sorted after
    // them.
    SelectLocal(w, {u"b-inside.txt", u"c-secret.txt", u"d.txt"});
    EXPECT_TRUE(user.Click(*w.ToRemote));
    const auto lines = Log(w);
    const auto why = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
      return l.find(u"c-secret.txt\" is not sent: it lies outside the site folder.") != std::u16string::npos;
    });
    ASSERT_NE(why, lines.end());
    // After the refusal there is only one more line, the re-listing, so d.txt is never tried.
    EXPECT_EQ(why + 1, lines.end() - 1) << "then only the listing of the remote folder";
    // Only the inside link reached the server, beside the file that was already there.
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"b-inside.txt", u"top.html"}));
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  });
  // The inside link was followed: the server holds a.txt's contents under the link's name.
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "b-inside.txt"), "a\n");
  // The server root holds nothing else, so neither the secret nor d.txt was sent.
  EXPECT_EQ(zftp::test::Entries(server.Root()), (std::vector<std::string>{"b-inside.txt", "pub", "top.html"}));
}

TEST_F(SiteManagerSession, UploadWithNothingSelectedOnlyRelists) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    const int before = w.FtpLog->ListItems().Count();
    EXPECT_TRUE(user.Click(*w.ToRemote));
    auto lines = Log(w);
    // With nothing selected the click adds a single line, the re-listing of the current folder,
    // which is the root "/".
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(before + 1));
    EXPECT_EQ(lines.back(), T(FtpText::MG_FTP_LOG_CHDIR) + u"/");
  });
  // The server root is unchanged.
  EXPECT_EQ(zftp::test::Entries(server.Root()), (std::vector<std::string>{"pub", "top.html"}));
}

TEST_F(SiteManagerSession, NewDirectoryUploadIntoItThenRemoveIt) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // While pub is open, the popup's New directory raises an input box, and the answer given is a
    // name that contains a space.
    OpenRemote(
        w, u"pub", [&](zc::Menu&) { EXPECT_TRUE(user.Click((*w.mnuRemoteDirPopupItem)[0])); },
        [&] { user.AnswerInput(u"new dir"); });
    // The input box came from the popup's New directory.
    ASSERT_EQ(user.InputPrompts().size(), 1u);
    // The new folder appears as a node under pub without needing a fresh listing.
    zc::Node* made = NodeNamed(w.RemoteSystemDir(), u"new dir");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), NodeNamed(w.RemoteSystemDir(), u"pub"));
    EXPECT_TRUE(fs::is_directory(server.Root() / "pub" / "new dir"));
    auto made_lines = Log(w);
    // The log names the new folder by its full remote path.
    EXPECT_NE(std::find(made_lines.begin(), made_lines.end(), T(FtpText::MG_FTP_LOG_MAKE_DIR) + u"/pub/new dir"),
              made_lines.end());
    OpenRemote(w, u"new dir");
    // Opening the new folder makes it the current remote directory, which the path label shows.
    EXPECT_EQ(w.RemotePWD->Caption(), U(server.HostPort() + "/pub/new dir"));
    OpenLocal(w, u"sub");
    EXPECT_EQ(Rows(*w.LocalSystemFiles), (std::vector<std::u16string>{u"inner.txt"}));
    SelectLocal(w, {u"inner.txt"});
    EXPECT_TRUE(user.Click(*w.ToRemote));
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"inner.txt"}));
    fs::remove(server.Root() / "pub" / "new dir" / "inner.txt");  // the directory must be empty to go
    // Remove directory in the main menu is on because a node other than the root is selected.
    EXPECT_TRUE((*w.mnuRemoteDirItem)[2].Enabled());
    EXPECT_TRUE(user.Click((*w.mnuRemoteDirItem)[2]));
    EXPECT_FALSE(fs::exists(server.Root() / "pub" / "new dir"));
    // After removal the node is gone, its parent pub is selected, and pub's files are listed
    // again.
    EXPECT_EQ(NodeNamed(w.RemoteSystemDir(), u"new dir"), nullptr);
    zc::Node* pub = NodeNamed(w.RemoteSystemDir(), u"pub");
    ASSERT_NE(pub, nullptr);
    EXPECT_TRUE(pub->Selected());
    EXPECT_EQ(w.RemotePWD->Caption(), U(server.HostPort() + "/pub"));
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"old.txt"}));
    auto lines = Log(w);
    EXPECT_NE(std::find(lines.begin(), lines.end(), T(FtpText::MG_FTP_LOG_REMOVE_DIR) + u"/pub/new dir"), lines.end());
  });
  EXPECT_TRUE(fs::exists(server.Root() / "pub" / "old.txt"));
}

TEST_F(SiteManagerSession, NewDirectoryNamesThatTargetAnotherPathAreRefused) {
  auto d = Manager(server.Settings().password);
  // The message raised by the invalid name gets acknowledged, so the dialog does not block the
  // test.
  user.AcknowledgeMessages(true);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenRemote(
        w, u"Root", [&](zc::Menu&) { EXPECT_TRUE(user.Click((*w.mnuRemoteDirPopupItem)[0])); },
        [&] { user.AnswerInput(u"../escape"); });
    // The log is snapshot after the refused name so that the cancelled attempt below can be
    // measured against it.
    const auto lines = Log(w);
    OpenRemote(
        w, u"Root", [&](zc::Menu&) { EXPECT_TRUE(user.Click((*w.mnuRemoteDirPopupItem)[0])); },
        [&] { user.CancelInput(); });
    // The listing of the press only: the node click that the same click raises lists nothing more.
    EXPECT_EQ(Log(w).size(), lines.size() + 1);
    // The tree still holds only the root and pub, so no node was added for either attempt.
    EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 2);
  });
  // Exactly one message: the refused name; the cancel raises none.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt, T(FtpText::MG_FTP_INVALID_FILENAME));
  EXPECT_EQ(zftp::test::Entries(server.Root()), (std::vector<std::string>{"pub", "top.html"}));
  // Nothing was made above the server root.
  EXPECT_FALSE(fs::exists(server.Root().parent_path() / "escape"));
}

TEST_F(SiteManagerSession, RemoveDirectoryRemovesTheSelectedNodesOwnDirectory) {
  fs::create_directories(server.Root() / "pub" / "deeper" / "gone");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenRemote(w, u"pub");
    OpenRemote(w, u"deeper");
    ASSERT_NE(NodeNamed(w.RemoteSystemDir(), u"gone"), nullptr);
    // The folder goes away on the server: opening it fails and the current directory stays deeper.
    fs::remove(server.Root() / "pub" / "deeper" / "gone");
    OpenRemote(w, u"gone");
    // The failed open leaves the server-side current directory at /pub/deeper.
    EXPECT_EQ(w.FTP().RemoteDirectory(), u"/pub/deeper");
    EXPECT_TRUE(user.Click((*w.mnuRemoteDirItem)[2]));  // removes /pub/deeper/gone, not /pub/deeper
    // The parent folder survives, so the removal used the selected node's own path, not the
    // current directory.
    EXPECT_TRUE(fs::is_directory(server.Root() / "pub" / "deeper"));
    // The root cannot be removed.
    OpenRemote(w, u"Root");
    // With the root selected, Remove directory is off.
    EXPECT_FALSE((*w.mnuRemoteDirItem)[2].Enabled());
  });
  // The file inside deeper is still there, further proof that deeper itself was not removed.
  EXPECT_TRUE(fs::exists(server.Root() / "pub" / "deeper" / "x.html"));
}

TEST_F(SiteManagerSession, DeleteFilesGoesOnAfterARefusedOne) {
  zftp::test::WriteFile(server.Root() / "pub" / "a.txt", "a");
  zftp::test::WriteFile(server.Root() / "pub" / "b.txt", "b");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenRemote(w, u"pub");
    // Three files are selected; the first of them will be gone from the server before the delete
    // starts.
    SelectRemote(w, {u"a.txt", u"b.txt", u"old.txt"});
    EXPECT_TRUE((*w.mnuRemoteFilesItem)[1].Enabled());
    fs::remove(server.Root() / "pub" / "a.txt");  // the server will refuse this one
    const int before = w.FtpLog->ListItems().Count();
    EXPECT_TRUE(user.Click((*w.mnuRemoteFilesItem)[1]));
    auto lines = Log(w);
    // At least five lines: a delete line for each of the three files plus the refusal for a.txt.
    ASSERT_GE(lines.size(), static_cast<std::size_t>(before + 5));
    EXPECT_EQ(lines[before], T(FtpText::MG_FTP_LOG_DELETE_FILE) + u"a.txt");
    // The refusal takes the line at before + 1, and the delete of b.txt still follows it, so one
    // failure does not end the loop.
    EXPECT_EQ(lines[before + 2], T(FtpText::MG_FTP_LOG_DELETE_FILE) + u"b.txt");
    // The re-listing of pub after the deletes shows it empty.
    EXPECT_TRUE(Rows(*w.RemoteSystemFiles).empty());
  });
  EXPECT_FALSE(fs::exists(server.Root() / "pub" / "b.txt"));
  EXPECT_FALSE(fs::exists(server.Root() / "pub" / "old.txt"));
}

TEST_F(SiteManagerSession, WrongPasswordThenConnectFromTheWindowTwice) {
  const std::string wrong = "Wrong-Secret-42";
  auto d = Manager(wrong);
  ConfirmDialog();
  user.OnForm<FrmSiteManager>(u"frmDadIzodAdezira", [&](FrmSiteManager& w) {
    auto lines = Log(w);
    // A wrong password leaves two lines: the connect line and one more after it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], T(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()));
    ExpectDisconnectedState(w);
    // The failed login leaves both trees empty.
    EXPECT_EQ(w.LocalSystemDir().Nodes().Count(), 0);
    EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 0);
    // Two rounds show that a Disconnect leaves the window ready to connect again.
    for (int round = 0; round < 2; ++round) {
      // The dialog handler is registered before the toolbar click, so it runs when Connect shows
      // the dialog modally.
      user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
        EXPECT_EQ(f.CHost->Text(), U(server.HostPort()));
        // The host is filled in and locked; only the password is typed in the dialog.
        EXPECT_TRUE(f.CHost->Locked());
        EXPECT_EQ(f.CUserID->Text(), U(server.Settings().user));
        EXPECT_TRUE(user.ReplaceText(*f.CPassword, U(server.Settings().password)));
        EXPECT_TRUE(user.Click(*f.cmdConnect));
      });
      EXPECT_TRUE(user.ClickButton(*w.FtpToolbar, 2));
      EXPECT_TRUE(Connected());
      EXPECT_EQ(w.LocalSystemDir().Nodes().Find(u"Root")->Text(), U(site.string()));
      EXPECT_NE(NodeNamed(w.RemoteSystemDir(), u"pub"), nullptr);
      EXPECT_EQ(Rows(*w.LocalSystemFiles).size(), 3u);
      EXPECT_TRUE(user.Click((*w.mnuFileItem)[1]));  // Disconnect
      ExpectDisconnectedState(w);
      // A Disconnect clears the log and both panes, unlike the lost connection case further down.
      EXPECT_EQ(w.FtpLog->ListItems().Count(), 0);
      EXPECT_EQ(w.LocalSystemDir().Nodes().Count(), 0);
      EXPECT_EQ(w.RemoteSystemFiles->ListItems().Count(), 0);
      EXPECT_EQ(w.LocalPWD->Caption(), u"");
      EXPECT_EQ(w.RemotePWD->Caption(), u"");
    }
    // Exit closes the window; the window must no longer exist afterward.
    EXPECT_TRUE(user.Click((*w.mnuFileItem)[5]));  // Exit
  });
  EXPECT_TRUE(Connect(d.Get()));
  EXPECT_FALSE(frmDadIzodAdezira().Exists());
  // The wrong password never appears in any logged line or message text.
  for (const auto& l : logged) EXPECT_EQ(l.find(U(wrong)), std::u16string::npos);
  for (const auto& m : user.Messages()) EXPECT_EQ(m.prompt.find(U(wrong)), std::u16string::npos);
}

TEST_F(SiteManagerSession, LostConnectionWhileIdleLeavesTheWindowDisconnectedAndEmpty) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // The server stops while the window is idle; the answer is queued for the message that the
    // next command will raise.
    server.Stop();
    user.AnswerMessage();
    // Opening pub is the first command to notice the loss.
    OpenRemote(w, u"pub");
    ExpectDisconnectedState(w);
    EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 0);
    EXPECT_EQ(w.LocalSystemDir().Nodes().Count(), 0);
    EXPECT_EQ(w.LocalSystemFiles->ListItems().Count(), 0);
    // The log is kept: it ends with why the connection was lost.
    const auto lines = Log(w);
    ASSERT_FALSE(lines.empty());
    // The window's last log line is the last line logged overall, and it is not a change-directory
    // line, so the listing never ran.
    EXPECT_EQ(lines.back(), logged.back());
    EXPECT_EQ(lines.back().find(T(FtpText::MG_FTP_LOG_CHDIR)), std::u16string::npos) << zcom::Utf16ToUtf8(lines.back());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  });
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt, T(FtpText::MG_FTP_CONNECTION_LOST));
  EXPECT_EQ(user.Messages()[0].title, u"Zelmar Vesk.FTP Library");
  // The message, its title and its style are fixed, and one beep comes with it.
  EXPECT_EQ(user.Messages()[0].style, 48);
  EXPECT_EQ(user.Beeps(), 1);
}

TEST_F(SiteManagerSession, LostConnectionMidUpload) {
  // 8 << 20 is 8,388,608 bytes, large enough that the upload is still running when the window
  // pumps events.
  zftp::test::WriteFile(site / "big.bin", Binary(8 << 20));
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    SelectLocal(w, {u"big.bin", u"img.bin"});
    bool stopped = false;
    // The callback runs while the upload pumps events: the window is busy and the bar shown, and
    // there the server is killed.
    user.OnDoEvents([&] {
      EXPECT_TRUE(w.Busy());
      EXPECT_TRUE(w.ProgressBar->Visible());
      server.Kill();
      stopped = true;
    });
    user.AnswerMessage();
    EXPECT_TRUE(user.ClickButton(*w.FtpToolbar, 4));
    // The flag proves that the callback ran during the upload.
    EXPECT_TRUE(stopped);
    ExpectDisconnectedState(w);
    EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 0);
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  });
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt, T(FtpText::MG_FTP_CONNECTION_LOST));
  // img.bin, after the failing file, was not sent.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), T(FtpText::MG_FTP_LOG_UPLOAD) + u"img.bin"), 0);
}

// A close or a Disconnect during a multi-file upload stops the file under transfer at once; no
// further file is started (the server's copy of the next one stays as it was). The log ends with the
// stopped file's remote name and says that it may be incomplete; a Disconnect keeps that log, a close
// shows the same words in a message before the window goes. Commands and clicks that arrive
// meanwhile are ignored.
TEST_F(SiteManagerSession, ACloseOrDisconnectDuringAnUploadStopsItAndNamesTheFile) {
  // The large file keeps the upload running long enough for the callback to act during it.
  zftp::test::WriteFile(site / "big.bin", Binary(8 << 20));
  struct Case {
    const char* what;
    bool close;
  };
  // The same run is done once with a close and once with a Disconnect, each against a fresh
  // session.
  for (const Case& c : {Case{"close", true}, Case{"disconnect", false}}) {
    SCOPED_TRACE(c.what);
    // Rewritten each round so that the check below proves img.bin was left untouched on the
    // server.
    zftp::test::WriteFile(server.Root() / "pub" / "img.bin", "the server's copy");
    // Cleared so that the checks on logged below see only this round's lines.
    logged.clear();
    auto d = Manager(server.Settings().password);
    const std::size_t messagesBefore = user.Messages().size();
    std::vector<std::u16string> kept;
    Session(d.Get(), [&](FrmSiteManager& w) {
      OpenRemote(w, u"pub");
      SelectLocal(w, {u"big.bin", u"img.bin"});
      user.OnDoEvents([&] {
        EXPECT_TRUE(w.ProgressBar->Visible());
        EXPECT_TRUE(user.ClickButton(*w.FtpToolbar, 4));  // Upload again: ignored
        zc::Node* root = w.RemoteSystemDir().Nodes().Find(u"Root");
        // A click on the root node while busy is ignored: pub stays selected.
        user.ClickNode(w.RemoteSystemDir(), *root);
        EXPECT_TRUE(NodeNamed(w.RemoteSystemDir(), u"pub")->Selected());
        if (c.close) {
          // The close box does not close the window at once; it returns false and the window stays
          // loaded until the upload unwinds.
          EXPECT_FALSE(user.CloseBox(w));
        } else {
          EXPECT_TRUE(user.Click((*w.mnuFileItem)[1]));
        }
        EXPECT_TRUE(w.IsLoaded());
        EXPECT_TRUE(Connected());  // not yet: the upload unwinds first
      });
      // In the close case a message shows the stop before the window goes, so its answer is queued
      // here.
      if (c.close) user.AnswerMessage();
      // This click starts the upload; the callback above fires inside it.
      EXPECT_TRUE(user.Click(*w.ToRemote));
      // After unwinding, a close has unloaded the window while a Disconnect keeps it.
      EXPECT_EQ(w.IsLoaded(), !c.close);
      if (!c.close) {
        ExpectDisconnectedState(w);
        kept = Log(w);
      }
    });
    EXPECT_FALSE(Connected());
    // The upload line, then the stop: it names the remote file, which may be incomplete.
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged[logged.size() - 2], T(FtpText::MG_FTP_LOG_UPLOAD) + u"big.bin");
    EXPECT_EQ(logged.back(), u"Uploading to \"/pub/big.bin\" was aborted. The remote file may be incomplete.");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), T(FtpText::MG_FTP_LOG_UPLOAD) + u"img.bin"), 0);
    // The next file of the selection was never started, so the server's copy stays as it was.
    EXPECT_EQ(zftp::test::ReadFile(server.Root() / "pub" / "img.bin"), "the server's copy");
    if (fs::exists(server.Root() / "pub" / "big.bin")) {
      EXPECT_LT(fs::file_size(server.Root() / "pub" / "big.bin"), static_cast<std::uintmax_t>(8 << 20) + 6);
    }
    if (c.close) {
      ASSERT_EQ(user.Messages().size(), messagesBefore + 1);
      // The message shown on close carries exactly the last logged line.
      EXPECT_EQ(user.Messages().back().prompt, logged.back());
      EXPECT_EQ(user.Messages().back().style, 48);
    } else {
      EXPECT_EQ(user.Messages().size(), messagesBefore);
      ASSERT_FALSE(kept.empty());
      EXPECT_EQ(kept.back(), logged.back());  // the log stays, with the stop at its end
    }
  }
}

TEST_F(SiteManagerSession, ALocalListingOvertakenByASecondClickKeepsOneFolder) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // While sub is being listed, the callback opens other; either folder may win, but the pane
    // must stay consistent with the node that ends up selected.
    user.OnDoEvents([&] { OpenLocal(w, u"other"); });
    OpenLocal(w, u"sub");
    zc::Node* selected = w.LocalSystemDir().SelectedItem();
    ASSERT_NE(selected, nullptr);
    // The path label follows the selected node whichever click won.
    EXPECT_EQ(w.LocalPWD->Caption(), selected->FullPath());
    const auto rows = Rows(*w.LocalSystemFiles);
    if (selected->Text() == u"sub")
      EXPECT_EQ(rows, (std::vector<std::u16string>{u"inner.txt"}));
    else
      EXPECT_EQ(rows, (std::vector<std::u16string>{u"o.txt"}));
    // And the other way round: the inner click is the last word while the outer one waits.
    user.OnDoEvents([&] { OpenLocal(w, u"sub"); });
    user.OnDoEvents([&] {});
    zc::Node* other = NodeNamed(w.LocalSystemDir(), u"other");
    w.LocalSystemDir().SetSelectedItem(other);
    // The outer click on other is made directly; the click on sub queued in the callback is the
    // one that stays, so sub's files remain listed.
    w.LocalSystemDir_NodeClick(*other);
    EXPECT_TRUE(NodeNamed(w.LocalSystemDir(), u"sub")->Selected());
    EXPECT_EQ(Rows(*w.LocalSystemFiles), (std::vector<std::u16string>{u"inner.txt"}));
    EXPECT_EQ(w.LocalPWD->Caption(), NodeNamed(w.LocalSystemDir(), u"sub")->FullPath());
  });
}

TEST_F(SiteManagerSession, LocalListShowsIconsSizesAndEnablesUpload) {
  // htx and css take the HTML icon, gif and png the picture icon, zip the other icon, txt the text
  // icon.
  zftp::test::WriteFile(site / "t" / "a.htx", "x");
  zftp::test::WriteFile(site / "t" / "b.gif", "GIF");
  zftp::test::WriteFile(site / "t" / "c.png", std::string(1500, 'p'));
  zftp::test::WriteFile(site / "t" / "d.zip", std::string(999, 'z'));
  zftp::test::WriteFile(site / "t" / "e.txt", "");
  zftp::test::WriteFile(site / "t" / "f.css", std::string(1000, 'c'));
  fs::create_directories(site / "t" / "folder");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenLocal(w, u"t");
    struct Row {
      const char16_t* name;
      const char16_t* icon;
      const char16_t* size;
    };
    // Sizes of 0, 1, 3 and 999 bytes all show as 1; 1000 and 1500 bytes show as 2.
    const Row expected[] = {{u"a.htx", u"HtmlFile", u"1 Ko"}, {u"b.gif", u"Pictures", u"1 Ko"},
                            {u"c.png", u"Pictures", u"2 Ko"}, {u"d.zip", u"OtherFile", u"1 Ko"},
                            {u"e.txt", u"TextFile", u"1 Ko"}, {u"f.css", u"HtmlFile", u"2 Ko"}};
    // The folder is a node in the tree, not a row.
    ASSERT_EQ(w.LocalSystemFiles->ListItems().Count(), 6);  // the folder is not a row
    for (int i = 0; i < 6; ++i) {
      auto& row = w.LocalSystemFiles->ListItems()(i + 1);
      EXPECT_EQ(row.Text(), expected[i].name);
      EXPECT_EQ(row.SmallIcon().ToText(), expected[i].icon) << zcom::Utf16ToUtf8(row.Text());
      EXPECT_EQ(row.SubItems(2), expected[i].size);
      // The date column is filled for every row.
      EXPECT_FALSE(row.SubItems(3).empty());
    }
    // Upload enabling: a click with a row selected, a click with none.
    EXPECT_TRUE(user.ClickRow(*w.LocalSystemFiles, w.LocalSystemFiles->ListItems()(2)));
    EXPECT_TRUE(w.ToRemote->Enabled());
    EXPECT_TRUE(w.FtpToolbar->Buttons()(4).Enabled());
    EXPECT_TRUE((*w.mnuFileItem)[3].Enabled());
    // The same row clicked again with Ctrl deselects it, and every upload command goes off.
    EXPECT_TRUE(user.ClickRow(*w.LocalSystemFiles, w.LocalSystemFiles->ListItems()(2), 1, 2));  // Ctrl: off
    EXPECT_FALSE(w.ToRemote->Enabled());
    EXPECT_FALSE(w.FtpToolbar->Buttons()(4).Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[3].Enabled());
    // Sorting: one toggle for every column.
    EXPECT_TRUE(user.ClickColumn(*w.LocalSystemFiles, 3));
    EXPECT_EQ(w.LocalSystemFiles->SortOrder(), zc::lvwAscending);
    EXPECT_TRUE(user.ClickColumn(*w.LocalSystemFiles, 1));
    EXPECT_EQ(w.LocalSystemFiles->SortOrder(), zc::lvwDescending);
    EXPECT_EQ(w.LocalSystemFiles->ListItems()(1).Text(), u"f.css");
  });
}

// The upload command follows the selection however it is made: a click, keys, the resting pointer;
// a drag over the list shows the no-drop pointer while it is over the list.
TEST_F(SiteManagerSession, TheUploadCommandFollowsTheSelectionAndADragShowsNoDrop) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    auto& list = *w.LocalSystemFiles;
    ASSERT_GE(list.ListItems().Count(), 2);
    // All three upload commands must always agree; the helper returns their common state.
    auto uploadShown = [&] {
      const bool on = w.ToRemote->Enabled();
      EXPECT_EQ(w.FtpToolbar->Buttons()(FrmSiteManager::kButtonUpload).Enabled(), on);
      EXPECT_EQ((*w.mnuFileItem)[FrmSiteManager::kFileUpload].Enabled(), on);
      return on;
    };
    EXPECT_TRUE(user.ClickRow(list, list.ListItems()(1)));
    EXPECT_TRUE(uploadShown());
    EXPECT_TRUE(user.ClickRow(list, list.ListItems()(1), 1, 2));  // Ctrl: nothing selected
    ASSERT_FALSE(uploadShown());
    EXPECT_TRUE(user.KeySelect(list, list.ListItems()(1)));
    EXPECT_TRUE(uploadShown()) << "a key selected a row";
    EXPECT_TRUE(user.ClickRow(list, list.ListItems()(1), 1, 2));
    ASSERT_FALSE(uploadShown());
    // Hover selects a row, and the upload commands follow it just as they do for a click.
    EXPECT_TRUE(user.Hover(list, list.ListItems()(2))) << "the window gives the list hover selection";
    EXPECT_TRUE(list.ListItems()(2).Selected());
    EXPECT_TRUE(uploadShown()) << "the resting pointer selected a row";
    EXPECT_TRUE(user.KeyClick(list)) << "Space on the focused row is a click";
    EXPECT_TRUE(uploadShown());

    // A drag can end by leaving the list or by a listing that runs while it is over the list; both
    // must bring back the default pointer.
    for (std::int16_t leaveOrList : {zc::vbLeave, zc::vbOver}) {
      EXPECT_TRUE(user.DragOver(list, 100, 100, zc::vbEnter));
      EXPECT_EQ(zc::Screen::MousePointer(), zc::kNoDrop);
      // The no-drop pointer stays while the drag moves within the list.
      EXPECT_TRUE(user.DragOver(list, 100, 340, zc::vbOver));
      EXPECT_EQ(zc::Screen::MousePointer(), zc::kNoDrop);
      if (leaveOrList == zc::vbLeave)
        EXPECT_TRUE(user.DragOver(list, 0, 0, zc::vbLeave)) << "the drag leaves, or ends refused";
      else
        w.LocalSystemDir_NodeClick(*w.LocalSystemDir().Nodes().Find(u"Root"));  // a listing
      EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
    }
  });
}

TEST_F(SiteManagerSession, AFolderGoneAfterConnectingLeavesTheTree) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // The folder is removed from disk after the tree was read, so the node still exists.
    fs::remove_all(site / "other");
    zc::Node* other = NodeNamed(w.LocalSystemDir(), u"other");
    other->SetSelected(true);
    // Clicking the vanished folder drops its node, selects the root and lists the root's three
    // files.
    w.LocalSystemDir_NodeClick(*other);
    EXPECT_EQ(NodeNamed(w.LocalSystemDir(), u"other"), nullptr);
    EXPECT_TRUE(w.LocalSystemDir().Nodes().Find(u"Root")->Selected());
    EXPECT_EQ(Rows(*w.LocalSystemFiles).size(), 3u);
  });
}

TEST_F(SiteManagerSession, ProgressBarKeepsAValidRangeAndEndsFull) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // 5,000,000,000 exceeds the 32-bit integer range; Max and Value still hold the exact totals as
    // doubles.
    const std::int64_t big = 5'000'000'000LL;
    w.FTP_TransferProgress(big / 2, big);
    EXPECT_TRUE(w.ProgressBar->Visible());
    EXPECT_EQ(w.ProgressBar->Max(), static_cast<double>(big));
    EXPECT_EQ(w.ProgressBar->Value(), static_cast<double>(big / 2));
    // At the total, Value reaches Max and the bar hides.
    w.FTP_TransferProgress(big, big);
    EXPECT_EQ(w.ProgressBar->Value(), w.ProgressBar->Max());
    EXPECT_FALSE(w.ProgressBar->Visible());
    // A zero total leaves the bar full, and Max stays above Min, so the range never collapses to
    // zero.
    w.FTP_TransferProgress(0, 0);
    EXPECT_EQ(w.ProgressBar->Value(), w.ProgressBar->Max());
    EXPECT_GT(w.ProgressBar->Max(), w.ProgressBar->Min());
  });
}

TEST_F(SiteManagerSession, RemoteEntriesAndMenuEnabling) {
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    // What the server could announce, delivered as the control's events during the root listing.
    w.FTP_NextDirectoryEntry(u"zero", 0, 0);
    w.FTP_NextDirectoryEntry(u"archive", 32, 0);
    w.FTP_NextDirectoryEntry(u"..", 16, 0);
    w.FTP_NextDirectoryEntry(u"...", 16, 0);
    w.FTP_NextDirectoryEntry(u"big.jpg", 128, 1536);
    // The last listing was the root's: its flag still sends folders there.
    ASSERT_NE(NodeNamed(w.RemoteSystemDir(), u"zero"), nullptr);
    EXPECT_EQ(NodeNamed(w.RemoteSystemDir(), u"zero")->Parent(), w.RemoteSystemDir().Nodes().Find(u"Root"));
    // Even a "..." entry becomes a node, unlike ".." here.
    EXPECT_NE(NodeNamed(w.RemoteSystemDir(), u"..."), nullptr);
    zc::ListItem* row = w.RemoteSystemFiles->FindItem(u"big.jpg");
    ASSERT_NE(row, nullptr);
    // A 1536-byte file shows as 2, with the picture icon.
    EXPECT_EQ(row->SubItems(2), u"2 Ko");
    EXPECT_EQ(row->SmallIcon().ToText(), u"Pictures");
    // The entry with attribute 32 becomes no file row.
    EXPECT_EQ(w.RemoteSystemFiles->FindItem(u"archive"), nullptr);
    // Nothing selected: delete files off; the root selected: remove directory off.
    OpenRemote(w, u"Root");
    // With the root open and nothing selected, Delete files and Remove directory are off while New
    // directory is on.
    EXPECT_FALSE((*w.mnuRemoteFilesItem)[1].Enabled());
    EXPECT_TRUE((*w.mnuRemoteDirItem)[0].Enabled());
    EXPECT_FALSE((*w.mnuRemoteDirItem)[2].Enabled());
    OpenRemote(w, u"pub");
    // With pub open, Remove directory is on in both the main menu and the popup.
    EXPECT_TRUE((*w.mnuRemoteDirItem)[2].Enabled());
    EXPECT_TRUE((*w.mnuRemoteDirPopupItem)[2].Enabled());
    SelectRemote(w, {u"old.txt"});
    // Selecting a remote file turns on Delete files in both the main menu and the popup.
    EXPECT_TRUE((*w.mnuRemoteFilesItem)[1].Enabled());
    EXPECT_TRUE((*w.mnuRemoteFilesPopupItem)[1].Enabled());
  });
}

}  // namespace
