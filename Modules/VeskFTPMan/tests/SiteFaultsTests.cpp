// The site manager against what a hostile server or a changing site folder can do: names that
// differ only in case, files that are not what the list showed when the upload starts, a server
// without an absolute login folder, a connection lost in the first listing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Controls/Screen.h"
#include "FrmSiteManager.h"
#include "ConnectDialogSupport.h"
#include "SiteSessionSupport.h"

using namespace zelmar::ftp;
using namespace zelmar::ftp::testing;

namespace {

bool Contains(const std::vector<std::u16string>& lines, std::u16string_view part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::u16string& l) { return l.find(part) != std::u16string::npos; });
}

// Rows are picked by their exact names: the one of two names that differ in case that is asked for
// is the one deleted, or sent over the server's file of the same name.
TEST_F(SiteManagerSession, CommandsActOnTheExactNameOfTwoThatDifferInCase) {
  zftp::test::WriteFile(server.Root() / "Index.htm", "upper");
  zftp::test::WriteFile(server.Root() / "index.htm", "lower");
  zftp::test::WriteFile(site / "c" / "README.txt", "local upper\n");
  zftp::test::WriteFile(site / "c" / "readme.txt", "local lower\n");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    zc::ListItem* lower = w.RemoteSystemFiles->FindItemExact(u"index.htm");
    ASSERT_NE(lower, nullptr);
    ASSERT_TRUE(user.ClickRow(*w.RemoteSystemFiles, *lower));
    EXPECT_TRUE(user.Click((*w.mnuRemoteFilesItem)[1]));
    EXPECT_EQ(w.RemoteSystemFiles->FindItemExact(u"index.htm"), nullptr);
    EXPECT_NE(w.RemoteSystemFiles->FindItemExact(u"Index.htm"), nullptr);

    OpenLocal(w, u"c");
    zc::ListItem* readme = w.LocalSystemFiles->FindItemExact(u"readme.txt");
    ASSERT_NE(readme, nullptr);
    ASSERT_TRUE(user.ClickRow(*w.LocalSystemFiles, *readme));
    EXPECT_TRUE(user.Click(*w.ToRemote));
  });
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "Index.htm"), "upper");
  EXPECT_FALSE(fs::exists(server.Root() / "index.htm"));
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "readme.txt"), "local lower\n");
  EXPECT_FALSE(fs::exists(server.Root() / "README.txt"));
}

// A named pipe is not listed. A row whose file changed after the listing is opened once, below the
// site folder and without waiting, and is refused unless it is still a regular file of the site:
// the log says why in the file's own terms, the files before it are sent, and the remote list
// shows them.
TEST_F(SiteManagerSession, AFileThatIsNoLongerARegularFileOfTheSiteIsNotSent) {
  zftp::test::WriteFile(server.LocalDir() / "private" / "secret.txt", "secret\n");
  zftp::test::WriteFile(site / "t" / "a.txt", "a\n");
  ASSERT_EQ(::mkfifo((site / "t" / "listed-pipe.txt").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;  // what becomes of the selected file x.txt
    std::u16string reason;
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
       u"it is a named pipe, not a regular file."},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, u"it is a folder, not a regular file."},
      {"a link out of the site",
       [&](const fs::path& p) { fs::create_symlink(server.LocalDir() / "private" / "secret.txt", p); },
       u"it lies outside the site folder."},
      {"a relative link out of the site", [](const fs::path& p) { fs::create_symlink("../../private/secret.txt", p); },
       u"it lies outside the site folder."},
      {"gone", [](const fs::path&) {}, u"it no longer exists, or it is a symbolic link that leads nowhere."},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink("missing.txt", p); },
       u"it no longer exists, or it is a symbolic link that leads nowhere."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path x = site / "t" / "x.txt";
    zftp::test::WriteFile(x, "x\n");
    fs::remove(server.Root() / "a.txt");
    auto d = Manager(server.Settings().password);
    Session(d.Get(), [&](FrmSiteManager& w) {
      OpenLocal(w, u"t");
      EXPECT_EQ(Rows(*w.LocalSystemFiles), (std::vector<std::u16string>{u"a.txt", u"x.txt"}));
      SelectLocal(w, {u"a.txt", u"x.txt"});
      fs::remove(x);
      c.change(x);
      EXPECT_TRUE(user.Click(*w.ToRemote));
      EXPECT_TRUE(Contains(Log(w), u"x.txt\" is not sent: " + c.reason)) << zcom::Utf16ToUtf8(Log(w).back());
      EXPECT_NE(w.RemoteSystemFiles->FindItemExact(u"a.txt"), nullptr) << "the list shows what arrived";
      EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
      EXPECT_TRUE(Connected());
    });
    EXPECT_EQ(zftp::test::ReadFile(server.Root() / "a.txt"), "a\n");
    EXPECT_FALSE(fs::exists(server.Root() / "x.txt"));
    fs::remove_all(x);
  }
}

// A new folder's name that no server takes is refused with a message that says why and sends
// nothing; the session goes on. The window's own error texts follow its language, the server's
// reply in them stays as the server wrote it.
TEST_F(SiteManagerSession, NamesTooLongAreRefusedAndErrorsSpeakTheWindowsLanguage) {
  fs::create_directories(server.Root() / "pub" / "exists");
  auto d = Manager(server.Settings().password);
  ASSERT_EQ(zcom::PutProperty(d.Get(), u"Language", Variant(std::int32_t{1})), zcom::S_OK);
  Session(d.Get(), [&](FrmSiteManager& w) {
    OpenRemote(w, u"pub");
    const std::size_t lines = Log(w).size();
    user.AnswerInput(std::u16string(10000, u'd'));
    user.AnswerMessage();
    EXPECT_TRUE(user.Click((*w.mnuRemoteDirItem)[0]));
    EXPECT_EQ(Log(w).size(), lines);
    user.AnswerInput(u"exists");
    EXPECT_TRUE(user.Click((*w.mnuRemoteDirItem)[0]));
    EXPECT_EQ(Log(w).back(), u"L'ajout du dossier distant \"/pub/exists\" a échoué : 550 File exists.");
    EXPECT_TRUE(Connected());
  });
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(
      user.Messages()[0].prompt,
      u"Ce nom est trop long pour un serveur FTP : 10000 octets, alors que les serveurs en acceptent au plus 255.");
  EXPECT_EQ(server.Log().find("Command too long"), std::string::npos);
  EXPECT_EQ(zftp::test::Entries(server.Root() / "pub"), (std::vector<std::string>{"deeper", "exists", "old.txt"}));
}

// The session against the scripted server in one of its modes.
template <const char* Mode>
class ScriptedSiteSession : public SiteManagerSession {
 protected:
  zftp::test::FtpServer::Options ServerOptions() const override {
    zftp::test::FtpServer::Options o;
    o.scriptedMode = Mode;
    return o;
  }
};
constexpr char kNoPwd[] = "nopwd";
constexpr char kNoGreeting[] = "nogreeting";
constexpr char kStall[] = "stall";
using SiteWithoutAbsoluteLoginFolder = ScriptedSiteSession<kNoPwd>;
using SiteWithStallingListing = ScriptedSiteSession<kStall>;
using SiteWithSilentServer = ScriptedSiteSession<kNoGreeting>;

// The server does not say where the user starts: the folders of the tree are the login folder's,
// and Remove directory names the login folder's "old", never "/old", which lies elsewhere and
// stays: once the control has changed folder, it reaches the login folder's "old" all the same.
TEST_F(SiteWithoutAbsoluteLoginFolder, RemoveDirectoryNeverTargetsTheFolderOfTheSameNameAtTheTop) {
  fs::create_directories(server.Root() / "old");
  fs::create_directories(server.Root() / "home" / "old");
  zftp::test::WriteFile(server.Root() / "home" / "p.txt", "p\n");
  auto d = Manager(server.Settings().password);
  Session(d.Get(), [&](FrmSiteManager& w) {
    EXPECT_EQ(w.RemotePWD->Caption(), U(server.HostPort()));
    EXPECT_EQ(Rows(*w.RemoteSystemFiles), (std::vector<std::u16string>{u"p.txt"}));
    OpenRemote(w, u"old");
    EXPECT_TRUE(Contains(Log(w), T(FtpText::MG_FTP_LOG_CHDIR) + u"old"));
    EXPECT_TRUE(user.Click((*w.mnuRemoteDirItem)[2]));
    EXPECT_TRUE(Contains(Log(w), T(FtpText::MG_FTP_LOG_REMOVE_DIR) + u"old"));
    EXPECT_FALSE(Contains(Log(w), u"/old"));
  });
  EXPECT_TRUE(fs::is_directory(server.Root() / "old"));
  EXPECT_FALSE(fs::exists(server.Root() / "home" / "old"));
}

// The connection is lost in the first listing, before the window shows: the window still shows
// why, in its log and to whoever reads the log lines.
TEST_F(SiteWithStallingListing, TheReasonOfALossInTheFirstListingStaysInTheLog) {
  for (int i = 0; i < 300; ++i) zftp::test::WriteFile(server.Root() / ("file" + std::to_string(i) + ".txt"), "x");
  auto d = Manager(server.Settings().password);
  zftp::EzFtp& ftp = frmDadIzodAdezira()->FTP();
  ftp.SetLowSpeedTimeSeconds(1);
  ftp.SetResponseTimeoutSeconds(1);
  ftp.SetTotalTimeoutSeconds(3);
  std::vector<std::u16string> shown;
  ConfirmDialog();
  user.AnswerMessage();
  user.OnForm<FrmSiteManager>(u"frmDadIzodAdezira", [&](FrmSiteManager& w) {
    shown = Log(w);
    ExpectDisconnectedState(w);
    user.CloseBox(w);
  });
  EXPECT_TRUE(Connect(d.Get()));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt, T(FtpText::MG_FTP_CONNECTION_LOST));
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front().find(T(FtpText::MG_FTP_LOG_CONNECT)), 0u);
  EXPECT_NE(shown.back(), T(FtpText::MG_FTP_CONNECTION_LOST));
  EXPECT_NE(shown.back().find(u"lost"), std::u16string::npos) << zcom::Utf16ToUtf8(shown.back());
}

// A server that takes the connection and never greets: the connect dialog stays on screen while the
// attempt runs, and its Cancel, or its close box, stops the attempt at once, long before the connect
// limit; the site manager then opens disconnected, its log saying that the connection was stopped,
// in the library's language.
TEST_F(SiteWithSilentServer, TheConnectDialogStopsAConnectionTheServerNeverGreets) {
  for (const auto& c : zelmar::ftp::testing::kConnectStops) {
    SCOPED_TRACE(c.what);
    auto d = Manager(server.Settings().password);
    ASSERT_EQ(zcom::PutProperty(d.Get(), u"Language", Variant(std::int32_t{c.language})), zcom::S_OK);
    ConfirmDialog();
    user.OnDoEvents(zelmar::ftp::testing::StopWhileConnecting(user, c.how));  // the attempt's first progress
    std::vector<std::u16string> shown;
    user.OnForm<FrmSiteManager>(u"frmDadIzodAdezira", [&](FrmSiteManager& w) {
      shown = Log(w);
      ExpectDisconnectedState(w);
      user.CloseBox(w);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Connect(d.Get()));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(shown, (std::vector<std::u16string>{
                         T(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()),
                         zelmar::ftp::testing::StoppedConnectLine(U(server.HostPort()), c.language)}));
    EXPECT_FALSE(frmFtpConnect().IsLoaded());
    EXPECT_EQ(user.PendingSteps(), 0);
  }
}

}  // namespace
