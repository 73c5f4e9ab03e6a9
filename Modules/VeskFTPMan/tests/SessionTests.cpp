// The main road end to end: the classes, the connect dialog and the FTP window, driven by the
// scripted user against a real FTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>

#include "Controls/Screen.h"
#include "Forms/ScriptedUser.h"
#include "FrmFtpClient.h"
#include "FrmFtpConnect.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "FtpWindowSupport.h"
#include "SingleClientSupport.h"
#include "ModFtpManager.h"
#include "VeskFtp.h"

using namespace zelmar::ftp;
using zcom::Variant;
namespace fs = std::filesystem;
namespace zc = zcontrols;
using zelmar::ftp::testing::LogLines;
using zelmar::ftp::testing::NodeNamed;

namespace {

// Window texts are UTF-16, so the UTF-8 strings from the server fixture are converted before
// comparing.
std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

// A session against the fixture's FTP server. The root holds top.html and folder pub; pub holds
// img.bin, notes.txt with CRLF line ends and the sub-folder deeper.
class VeskFtpSession : public zftp::test::FtpServerTest {
 protected:
  void SetUp() override {
    FtpServerTest::SetUp();
    // When the base fixture skips the test, no server files are written.
    if (IsSkipped()) return;
    zftp::test::WriteFile(server.Root() / "pub" / "img.bin", Binary());
    zftp::test::WriteFile(server.Root() / "pub" / "notes.txt", "one\r\ntwo\r\n");
    zftp::test::WriteFile(server.Root() / "pub" / "deeper" / "x.html", "<p>");
    zftp::test::WriteFile(server.Root() / "top.html", "<html>");
  }

  // 4096 bytes from a formula, then a mix of "\r\n", "\n" and "\r". Example: i = 13 gives 91 + 1 =
  // 92, and i = 40 gives 283 & 0xFF = 27. Any line-end conversion in transit would change the
  // tail, so a byte-exact compare catches a text-mode transfer.
  static std::string Binary() {
    std::string b;
    for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>((i * 7 + i / 13) & 0xFF));
    b += "\r\n\r\n\n\r";
    return b;
  }

  // The password chosen here is what the connect dialog ends up holding: the server's own, a wrong
  // one, or empty.
  zcom::ComPtr<zcom::IDispatch> Client(const std::string& password) {
    return zelmar::ftp::testing::SingleClientFor(server, password);
  }
  // Drives the open from FTP and returns the local path it reports, or an empty string when
  // nothing was fetched.
  std::u16string Open(zcom::IDispatch* d) { return zelmar::ftp::testing::OpenFromFtp(d); }

  // Opens folder `folder` under the root and picks file `file` in the list.
  static void OpenAndPick(zforms::ScriptedUser& user, FrmFtpClient& w, std::u16string_view folder,
                          const std::u16string& file) {
    // ASSERT failures here return only from this helper; the caller's form handler carries on
    // after it.
    zc::Node* node = NodeNamed(w, folder);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *node));
    zc::ListItem* row = w.RemoteSystemFiles->FindItem(file);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(user.ClickRow(*w.RemoteSystemFiles, *row));
  }

  // Any step the scripted user cannot carry out is reported as a test failure through this
  // callback.
  zforms::ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// The dialog arrives already filled, so Connect must be enabled. find_first_not_of('*') gives npos
// only when every shown character is an asterisk, so the password never appears in clear.
void ConnectAsFilled(zforms::ScriptedUser& user) {
  user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
    EXPECT_TRUE(f.cmdConnect->Enabled());
    EXPECT_EQ(f.CPassword->DisplayText().find_first_not_of(u'*'), std::u16string::npos);
    EXPECT_TRUE(user.Click(*f.cmdConnect));
  });
}

// Steps are queued on the scripted user before Open runs and are used in the order given as the
// forms and dialogs appear.
TEST_F(VeskFtpSession, DownloadsABinaryFileByteExact) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    // The path label shows host:port followed by the root "/".
    EXPECT_EQ(w.RemotePWD->Caption(), U(server.HostPort() + "/"));
    EXPECT_FALSE(w.FTPClientToolbar->Buttons()(5).Enabled());  // no file picked yet
    ASSERT_NE(NodeNamed(w, u"pub"), nullptr);
    // The tree holds folders only, so the root file top.html has no node.
    EXPECT_EQ(NodeNamed(w, u"top.html"), nullptr);
    OpenAndPick(user, w, u"pub", u"img.bin");
    // Opening pub adds its sub-folder as a child node of pub, not of the root.
    EXPECT_NE(NodeNamed(w, u"deeper"), nullptr);  // sub-folders under the opened node
    EXPECT_EQ(NodeNamed(w, u"deeper")->Parent(), NodeNamed(w, u"pub"));
    EXPECT_TRUE(w.FTPClientToolbar->Buttons()(5).Enabled());
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 5));
  });
  user.SaveAs(u"img.bin");
  user.AnswerMessage();
  // Open triggers the queued steps: the window handler, then the save dialog, then the completion
  // message.
  const std::u16string path = Open(d.Get());
  EXPECT_EQ(path, U((server.LocalDir() / "img.bin").string()));
  EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "img.bin"), Binary());
  ASSERT_EQ(user.SaveRequests().size(), 1u);
  EXPECT_EQ(user.SaveRequests()[0].fileName, u"img.bin");
  // The save dialog proposes the remote file's name and starts in the fixture's local folder.
  EXPECT_EQ(user.SaveRequests()[0].initDir, U(server.LocalDir().string()));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].title, u"Zelmar Vesk.FTP Library");
  EXPECT_EQ(user.Messages()[0].style, 64);
  // By the time Open returns, both forms are unloaded and the session is closed.
  EXPECT_FALSE(frmFTPClient().Exists());  // unloaded by the class
  EXPECT_FALSE(frmFtpConnect().Exists());
  EXPECT_FALSE(Connected());  // the window closed its session when it unloaded
}

TEST_F(VeskFtpSession, DownloadsATextFileWithLfLineEnds) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    OpenAndPick(user, w, u"pub", u"notes.txt");
    EXPECT_TRUE(user.Click((*w.mnuFileItem)[3]));
  });
  // The save dialog is given a full path here, not a bare name, and the download goes to that
  // path.
  user.SaveAs(U((server.LocalDir() / "n.txt").string()));
  user.AnswerMessage();
  EXPECT_EQ(Open(d.Get()), U((server.LocalDir() / "n.txt").string()));
  // The server copy has CRLF line ends; the local copy must have LF only.
  EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "n.txt"), "one\ntwo\n");
}

TEST_F(VeskFtpSession, CancelAtTheConnectDialogReturnsNothing) {
  // An empty password leaves the dialog filled except for the password.
  auto d = Client("");
  user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
    // Host and user filled, password empty: Connect waits for a password.
    EXPECT_FALSE(f.cmdConnect->Enabled());
    EXPECT_TRUE(user.Type(*f.CPassword, u"x"));
    EXPECT_TRUE(f.cmdConnect->Enabled());
    EXPECT_TRUE(user.ClearText(*f.CHost));
    EXPECT_FALSE(f.cmdConnect->Enabled());
    // Connect checks only that the host is not empty, so one blank is enough to enable it.
    EXPECT_TRUE(user.Type(*f.CHost, u" "));  // a blank counts as text
    EXPECT_TRUE(f.cmdConnect->Enabled());
    EXPECT_TRUE(user.Click(*f.cmdCancel));
  });
  // Cancel makes Open return an empty path.
  EXPECT_EQ(Open(d.Get()), u"");
  // The close box does the same as Cancel.
  user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) { user.CloseBox(f); });
  EXPECT_EQ(Open(d.Get()), u"");
  // Each of the two Open calls showed the connect dialog once, as a modal form.
  EXPECT_EQ(user.ModalForms(), (std::vector<std::u16string>{u"frmFtpConnect", u"frmFtpConnect"}));
  EXPECT_FALSE(frmFtpConnect().Exists());
  EXPECT_FALSE(frmFTPClient().Exists());
}

TEST_F(VeskFtpSession, WrongPasswordThenRetryFromTheWindow) {
  const std::string wrong = "Wrong-Secret-42";
  auto d = Client(wrong);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    auto lines = LogLines(w);
    // The wrong password gives exactly two log lines; the first is the connect prefix followed by
    // host:port.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Strings().Text(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()));
    for (const auto& l : lines) EXPECT_EQ(l.find(U(wrong)), std::u16string::npos);
    auto& b = w.FTPClientToolbar->Buttons();
    // After the failed login the window offers to connect again and not to disconnect, in both the
    // toolbar and the File menu.
    EXPECT_TRUE(b(2).Enabled());
    EXPECT_FALSE(b(3).Enabled());
    EXPECT_TRUE((*w.mnuFileItem)[0].Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[1].Enabled());
    EXPECT_FALSE(Connected());
    // The click opens the connect dialog again, handled by the handler queued further down, which
    // types the real credentials; the session is then live in the same window.
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 2));
    // Connected now, in the same window.
    EXPECT_TRUE(Connected());
    EXPECT_FALSE(b(2).Enabled());
    EXPECT_TRUE(b(3).Enabled());
    EXPECT_NE(NodeNamed(w, u"pub"), nullptr);
    // Once connected with the real password, no log line may contain it either.
    for (const auto& l : LogLines(w)) EXPECT_EQ(l.find(U(server.Settings().password)), std::u16string::npos);
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 7));  // Exit
  });
  user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
    // The window's Connect asks for everything again.
    EXPECT_EQ(f.CHost->Text(), u"");
    EXPECT_EQ(f.CUserID->Text(), u"");
    EXPECT_EQ(f.CPassword->Text(), u"");
    EXPECT_FALSE(f.cmdConnect->Enabled());
    user.Type(*f.CHost, U(server.HostPort()));
    user.Type(*f.CUserID, U(server.Settings().user));
    user.Type(*f.CPassword, U(server.Settings().password));
    EXPECT_TRUE(user.Click(*f.cmdConnect));
  });
  // The window was left with Exit and no download, so Open reports no path.
  EXPECT_EQ(Open(d.Get()), u"");
  // No message prompt from the whole run may contain the wrong password.
  for (const auto& m : user.Messages()) EXPECT_EQ(m.prompt.find(U(wrong)), std::u16string::npos);
}

TEST_F(VeskFtpSession, SaveFileOnFtpUploadsUnderATypedNameAndRefusesAnInvalidOne) {
  zftp::test::WriteFile(server.LocalDir() / "page.html", "<p>a</p>\n");
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    // In save mode the file list is disabled and the transfer button is enabled without any row
    // picked.
    EXPECT_FALSE(w.RemoteSystemFiles->Enabled());  // Save mode works with the folder tree only
    EXPECT_TRUE(w.FTPClientToolbar->Buttons()(5).Enabled());
    zc::Node* pub = NodeNamed(w, u"pub");
    ASSERT_NE(pub, nullptr);
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *pub));
    // The first queued answer, "../evil.html", is refused with a message; the window stays open
    // for another try.
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 5));  // refused name
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 5));  // good name
  });
  // These answers are used in order by the two clicks above: refused name, its message, good name,
  // completion message.
  user.AnswerInput(u"../evil.html");
  user.AnswerMessage();
  user.AnswerInput(u"sent.html");
  user.AnswerMessage();
  Variant r;
  std::vector<Variant> args{Variant(U((server.LocalDir() / "page.html").string()))};
  // The save call must succeed at the COM level and return true, because the second name was
  // uploaded into pub.
  ASSERT_EQ(zcom::CallMethod(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
  EXPECT_TRUE(r.BoolVal());
  EXPECT_TRUE(fs::exists(server.Root() / "pub" / "sent.html"));
  // The refused name created nothing outside pub.
  EXPECT_FALSE(fs::exists(server.Root() / "evil.html"));
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[0].prompt, Strings().Text(FtpText::MG_FTP_INVALID_FILENAME));
  EXPECT_EQ(user.Messages()[0].style, 48);
  EXPECT_EQ(user.Messages()[1].prompt, Strings().Text(FtpText::MG_FTP_UPLOAD_DONE));
  // The busy pointer is back to the default once the upload ends.
  EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
}

TEST_F(VeskFtpSession, AStaleSelectionNeverDownloadsAnotherFolder_sFile) {
  // Gives the root its own notes.txt, so a stale selection could fetch the wrong file.
  zftp::test::WriteFile(server.Root() / "notes.txt", "root copy");
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    OpenAndPick(user, w, u"pub", u"notes.txt");
    EXPECT_TRUE(w.FTPClientToolbar->Buttons()(FrmFtpClient::kTransferButton).Enabled());
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *NodeNamed(w, U(server.HostPort() + "/"))));
    ASSERT_NE(w.RemoteSystemFiles->FindItem(u"notes.txt"), nullptr);  // the root's own notes.txt
    // Moving to the root shows its notes.txt, but no row is picked in the new list, so Download is
    // disabled and a click on it is not delivered.
    EXPECT_FALSE(w.FTPClientToolbar->Buttons()(FrmFtpClient::kTransferButton).Enabled());
    EXPECT_FALSE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
    w.cltGetFile();  // even called directly, no row picked in this list means nothing to fetch
    user.CloseBox(w);
  });
  // Nothing was fetched: no save dialog was shown and the local folder stays empty.
  EXPECT_EQ(Open(d.Get()), u"");
  EXPECT_TRUE(user.SaveRequests().empty());
  EXPECT_TRUE(zftp::test::Entries(server.LocalDir()).empty());
}

// The file that Download fetches follows the selection however it is made: a key (arrows and
// type-ahead select alike), the resting pointer, or a selection the window was not told of (made
// while it took no clicks): Download fetches the row selected when it is pressed.
TEST_F(VeskFtpSession, DownloadFetchesTheSelectedFileHoweverItWasSelected) {
  enum class Way { kKey, kHover, kUntold };
  for (Way way : {Way::kKey, Way::kHover, Way::kUntold}) {
    SCOPED_TRACE(static_cast<int>(way));
    // Deletes the previous round's download, so each round has to fetch the file again.
    fs::remove(server.LocalDir() / "notes.txt");
    auto d = Client(server.Settings().password);
    ConnectAsFilled(user);
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      // img.bin is picked first by a click. notes.txt is then selected another way, so Download
      // must follow the later selection.
      OpenAndPick(user, w, u"pub", u"img.bin");
      zc::ListItem& notes = *w.RemoteSystemFiles->FindItem(u"notes.txt");
      switch (way) {
        case Way::kKey: EXPECT_TRUE(user.KeySelect(*w.RemoteSystemFiles, notes)); break;
        case Way::kHover: EXPECT_TRUE(user.Hover(*w.RemoteSystemFiles, notes)); break;
        case Way::kUntold: notes.SetSelected(true); break;
      }
      EXPECT_TRUE(w.FTPClientToolbar->Buttons()(FrmFtpClient::kTransferButton).Enabled());
      EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
    });
    user.SaveAs(u"notes.txt");
    user.AnswerMessage();
    EXPECT_EQ(Open(d.Get()), U((server.LocalDir() / "notes.txt").string()));
    ASSERT_FALSE(user.SaveRequests().empty());
    EXPECT_EQ(user.SaveRequests().back().fileName, u"notes.txt");
    EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "notes.txt"), "one\ntwo\n");
  }
}

TEST_F(VeskFtpSession, ACloseDuringADownloadWaitsAndTheHostGetsTheFile) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    OpenAndPick(user, w, u"pub", u"img.bin");
    // The close arrives at the pause of the first log line of the download.
    user.SaveAs(u"img.bin");
    // The handler runs during the download's event pumping. The close is refused there, and the
    // download still completes and returns its path.
    user.OnDoEvents([&] { EXPECT_FALSE(user.CloseBox(w)); });
    user.AnswerMessage();
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
  });
  EXPECT_EQ(Open(d.Get()), U((server.LocalDir() / "img.bin").string()));
  EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "img.bin"), Binary());
}

TEST_F(VeskFtpSession, ACloseDuringAFolderClickEndsTheSessionAfterItQuietly) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    // The close attempt runs while the folder click is being handled; it is refused then, and the
    // window closes once the click returns.
    user.OnDoEvents([&] { EXPECT_FALSE(user.CloseBox(w)); });
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *NodeNamed(w, u"pub")));
    EXPECT_FALSE(w.Visible());  // closed once the click had unwound
  });
  EXPECT_EQ(Open(d.Get()), u"");
  // The closed window shows no connection-lost message.
  EXPECT_TRUE(user.Messages().empty());  // no "connection lost" after the window is gone
}

TEST_F(VeskFtpSession, ADownloadFailingOnTheServerIsLoggedAndTheSessionStays) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    OpenAndPick(user, w, u"pub", u"notes.txt");
    // Removes the file after it was listed, so the server refuses the transfer.
    fs::remove(server.Root() / "pub" / "notes.txt");
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(w.FTP().Connected());
    const std::vector<std::u16string> log = LogLines(w);
    ASSERT_FALSE(log.empty());
    // The failure goes to the log, whose last line contains "not found", and the session stays
    // connected.
    EXPECT_NE(log.back().find(u"not found"), std::u16string::npos) << zcom::Utf16ToUtf8(log.back());
    EXPECT_EQ(w.vrFTP_LOCALFILE, u"");
    user.CloseBox(w);
  });
  // The save dialog comes before the transfer. The failed transfer leaves no local file and shows
  // no message box.
  user.SaveAs(u"notes.txt");
  EXPECT_EQ(Open(d.Get()), u"");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_TRUE(zftp::test::Entries(server.LocalDir()).empty());
}

TEST_F(VeskFtpSession, ColumnClicksSortTheFileListAndToggleTheOrder) {
  zftp::test::WriteFile(server.Root() / "b.txt", "1234567");
  zftp::test::WriteFile(server.Root() / "a.txt", "12");
  zftp::test::WriteFile(server.Root() / "C.txt", "123");
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    auto names = [&] {
      std::vector<std::u16string> out;
      for (int i = 1; i <= w.RemoteSystemFiles->ListItems().Count(); ++i)
        out.push_back(w.RemoteSystemFiles->ListItems()(i).Text());
      return out;
    };
    // Root files by name: "a", "b" and "C" sort together regardless of case, and pub is a folder,
    // so it is not listed.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a.txt", u"b.txt", u"C.txt", u"top.html"}));
    EXPECT_TRUE(user.ClickColumn(*w.RemoteSystemFiles, 3));  // Length, ascending (as text)
    // The lengths are a.txt 2, C.txt 3, top.html 6 and b.txt 7, giving "2" < "3" < "6" < "7".
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a.txt", u"C.txt", u"top.html", u"b.txt"}));
    EXPECT_TRUE(user.ClickColumn(*w.RemoteSystemFiles, 1));  // FileName, descending
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"top.html", u"C.txt", u"b.txt", u"a.txt"}));
    user.CloseBox(w);
  });
  EXPECT_EQ(Open(d.Get()), u"");
}

TEST_F(VeskFtpSession, SaveModeCancelOrEmptyNameUploadsNothingAndAFailedConnectionReturnsFalse) {
  zftp::test::WriteFile(server.LocalDir() / "page.html", "<p>a</p>\n");
  std::vector<Variant> args{Variant(U((server.LocalDir() / "page.html").string()))};
  {
    auto d = Client(server.Settings().password);
    ConnectAsFilled(user);
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      // Both answers are queued before the two clicks that use them: Cancel first, then an empty
      // name.
      user.CancelInput();
      user.AnswerInput(u"");
      EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));  // Cancel
      EXPECT_TRUE(w.Visible());
      EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));  // empty name
      EXPECT_TRUE(w.Visible());
      user.CloseBox(w);
    });
    Variant r;
    ASSERT_EQ(zcom::CallMethod(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
    EXPECT_FALSE(r.BoolVal());
    EXPECT_TRUE(user.Messages().empty());
    // Neither attempt uploaded anything or showed a message, so the root still holds only pub and
    // top.html.
    EXPECT_EQ(zftp::test::Entries(server.Root()), (std::vector<std::string>{"pub", "top.html"}));
  }
  {
    // With the wrong password the login fails, so the transfer button stays disabled and the save
    // call returns false.
    auto d = Client("Wrong-Secret-42");
    ConnectAsFilled(user);
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      EXPECT_FALSE(Connected());
      EXPECT_FALSE(w.FTPClientToolbar->Buttons()(FrmFtpClient::kTransferButton).Enabled());
      EXPECT_EQ(w.FTP().LocalFile(), U((server.LocalDir() / "page.html").string()));  // kept for a retry
      user.CloseBox(w);
    });
    Variant r;
    ASSERT_EQ(zcom::CallMethod(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
    EXPECT_FALSE(r.BoolVal());
    EXPECT_EQ(zftp::test::Entries(server.Root()), (std::vector<std::string>{"pub", "top.html"}));
  }
}

TEST_F(VeskFtpSession, LostConnectionEmptiesTheViewsKeepsWhyInTheLogAndOffersConnect) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  std::u16string label;
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    label = w.RemotePWD->Caption();
    // Stopping the server makes the next folder click find the connection gone.
    server.Stop();
    zc::Node* pub = NodeNamed(w, u"pub");
    ASSERT_NE(pub, nullptr);
    user.ClickNode(w.RemoteSystemDir(), *pub);
    // After the loss both the tree and the file list are emptied.
    EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 0);
    EXPECT_EQ(w.RemoteSystemFiles->ListItems().Count(), 0);
    // The log keeps why: its last line is the client's reason for the loss.
    const int lines = w.FtpLog->ListItems().Count();
    ASSERT_GT(lines, 0);
    EXPECT_FALSE(w.FtpLog->ListItems()(lines).Text().empty());
    // The path label is the one part of the view the handling leaves as it was.
    EXPECT_EQ(w.RemotePWD->Caption().rfind(label, 0), 0u);
    EXPECT_FALSE(Connected());
    // The session is closed and marked as not saved, with only the connect button enabled.
    EXPECT_FALSE(w.vrFTP_FILE_SAVED);
    auto& b = w.FTPClientToolbar->Buttons();
    EXPECT_TRUE(b(2).Enabled());
    EXPECT_FALSE(b(3).Enabled());
    EXPECT_FALSE(b(5).Enabled());
  });
  // Answers the connection-lost message. Exactly one is shown, together with one beep.
  user.AnswerMessage();
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) { user.CloseBox(w); });
  EXPECT_EQ(Open(d.Get()), u"");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt, Strings().Text(FtpText::MG_FTP_CONNECTION_LOST));
  EXPECT_EQ(user.Messages()[0].style, 48);
  EXPECT_EQ(user.Beeps(), 1);
}

TEST_F(VeskFtpSession, ClicksDuringAnOperationAreDroppedAndEntriesGoUnderTheOpenedNode) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    zc::Node* root = w.RemoteSystemDir().Nodes().Find(u"Root");
    zc::Node* pub = NodeNamed(w, u"pub");
    ASSERT_NE(pub, nullptr);
    // The root's child count is taken before the click, so later clicks can be shown to have added
    // nothing under it.
    const int rootChildren = root->Children();
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *pub));
    // The root click arrived while the folder was being opened: pub's folders still went under pub.
    ASSERT_NE(NodeNamed(w, u"deeper"), nullptr);
    EXPECT_EQ(NodeNamed(w, u"deeper")->Parent(), pub);
    EXPECT_EQ(root->Children(), rootChildren);
    EXPECT_NE(w.RemoteSystemFiles->FindItem(u"notes.txt"), nullptr);
    EXPECT_EQ(w.RemoteSystemFiles->FindItem(u"top.html"), nullptr);
    user.CloseBox(w);
  });
  // Runs during the pub click's event pumping while the window is busy. Both the root click and
  // the Disconnect click are dropped.
  user.OnDoEvents([&] {
    FrmFtpClient& w = *frmFTPClient();
    EXPECT_TRUE(w.Busy());
    user.ClickNode(w.RemoteSystemDir(), *w.RemoteSystemDir().Nodes().Find(u"Root"));
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 3));  // Disconnect, dropped as well
  });
  EXPECT_EQ(Open(d.Get()), u"");
  // Every queued step ran; none is left waiting.
  EXPECT_EQ(user.PendingSteps(), 0);
}

TEST_F(VeskFtpSession, HostileEntryNameProposesItsBaseNameOnly) {
  auto d = Client(server.Settings().password);
  ConnectAsFilled(user);
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    // What a hostile server could announce, delivered as the control's event.
    w.FTP_NextDirectoryEntry(u"../../evil", 128, 5);
    w.FTP_NextDirectoryEntry(u"..", 16, 0);
    zc::ListItem* row = w.RemoteSystemFiles->FindItem(u"../../evil");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(user.ClickRow(*w.RemoteSystemFiles, *row));
    const int lines = w.FtpLog->ListItems().Count();
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, 5));
    // Cancelling the save dialog adds no log line, and ".." gets no tree node.
    EXPECT_EQ(w.FtpLog->ListItems().Count(), lines);  // a cancelled dialog logs nothing
    EXPECT_EQ(NodeNamed(w, u".."), nullptr);
    user.CloseBox(w);
  });
  user.CancelSave();
  EXPECT_EQ(Open(d.Get()), u"");
  ASSERT_EQ(user.SaveRequests().size(), 1u);
  // The save dialog proposes only the last path segment, "evil", in the local folder.
  EXPECT_EQ(user.SaveRequests()[0].fileName, u"evil");
  EXPECT_EQ(user.SaveRequests()[0].initDir, U(server.LocalDir().string()));
}

}  // namespace

#ifdef ZHOST_BIN
#include "RunCommand.h"

namespace {

// The example host's ftp-get command against the same server.
class VeskFtpHost : public zftp::test::FtpServerTest {
 protected:
  // Runs zhost with the arguments; returns its exit status, its standard output in *out.
  int Zhost(const std::string& args, std::string* out) {
    // Standard error is discarded, so *out holds only the command's standard output.
    return RunCommand(std::string(ZHOST_BIN) + " " + args + " 2>/dev/null", out);
  }
};

TEST_F(VeskFtpHost, FtpGetDownloadsThePathIntoTheFolder) {
  // Built with an explicit length of 10 so that the embedded NUL and the bytes after it are kept.
  zftp::test::WriteFile(server.Root() / "site" / "img" / "logo.gif", std::string("GIF89a\r\n\0\x01", 10));
  std::string out;
  // The command is registered first; its exit status must be 0 before ftp-get is used.
  ASSERT_EQ(Zhost("register", &out), 0);
  ::setenv("ZHOST_FTP_PASSWORD", server.Settings().password.c_str(), 1);
  const std::string common = "ftp-get --host " + server.HostPort() + " --user " + server.Settings().user +
                             " --download " + server.LocalDir().string();
  // A successful get ends its output with the saved path, and its log line comes before the
  // message.
  EXPECT_EQ(Zhost(common + " --path /site/img/logo.gif", &out), 0);
  // The window's log lines, its message and the result, in the order they happened.
  const std::string path = (server.LocalDir() / "logo.gif").string() + "\n";
  ASSERT_GE(out.size(), path.size());
  EXPECT_EQ(out.substr(out.size() - path.size()), path);
  EXPECT_LT(out.find("Downloading logo.gif"), out.find("[message]")) << out;
  EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "logo.gif"), std::string("GIF89a\r\n\0\x01", 10));
  // A missing file exits with 1 and prints no result line; the wrong password below also exits
  // with 1.
  EXPECT_EQ(Zhost(common + " --path site/img/missing.gif", &out), 1);
  EXPECT_EQ(out.find("missing.gif\n"), std::string::npos) << out;  // no result line
  ::setenv("ZHOST_FTP_PASSWORD", "not-the-password", 1);
  EXPECT_EQ(Zhost(common + " --path site/img/logo.gif --set Language=1", &out), 1);
  ::unsetenv("ZHOST_FTP_PASSWORD");
  // Missing arguments (no path or password) exit with 2.
  EXPECT_EQ(Zhost("ftp-get --host h --user u", &out), 2);
}

}  // namespace
#endif
