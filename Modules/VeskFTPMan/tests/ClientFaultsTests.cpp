// The FTP window against servers that refuse, stall or talk without end: a folder that cannot be
// opened is named with the server's reason, in the window's language; a name no server takes is
// refused before sending; the window keeps letting messages run while a transfer waits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ConnectDialogSupport.h"
#include "Forms/ScriptedUser.h"
#include "FrmFtpClient.h"
#include "FrmFtpConnect.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "FtpWindowSupport.h"
#include "ModFtpManager.h"
#include "SingleClientSupport.h"
#include "VeskFtp.h"

using namespace zelmar::ftp;
using zcom::Variant;
namespace fs = std::filesystem;
namespace zc = zcontrols;
using zelmar::ftp::testing::LogLines;
using zelmar::ftp::testing::NodeNamed;

namespace {

std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

class ClientFaults : public zftp::test::FtpServerTest {
 protected:
  void TearDown() override {
    if (frmFTPClient().IsLoaded()) frmFTPClient()->Unload();
    SetLanguage(2);
    FtpServerTest::TearDown();
  }
  // The server again, in `mode` of the scripted server.
  void Restart(const std::string& mode) {
    server.Stop();
    zftp::test::FtpServer::Options options;
    options.scriptedMode = mode;
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
  }
  void ConnectAsFilled() {
    user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) { EXPECT_TRUE(user.Click(*f.cmdConnect)); });
  }

  zforms::ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// A refusal ("421"), no answer, or an answer without end: the log's one line about it is the reason
// (in the window's language, the server's words as it wrote them), never a later step's "no open
// connection"; the window is then disconnected, with its log.
TEST_F(ClientFaults, AFolderThatCannotBeOpenedIsLoggedWithItsReason) {
  struct Case {
    const char* mode;
    std::int16_t language;
    std::u16string reason;
  };
  const Case cases[] = {
      {"cwd421", 2,
       u"The connection to the server was lost (Changing to the remote folder \"/trap\"): 421 Too many open folders, "
       u"closing control connection."},
      {"cwd421", 1,
       u"La connexion au serveur a été perdue (Le passage au dossier distant \"/trap\") : 421 Too many open folders, "
       u"closing control connection."},
      {"cwdstall", 2,
       u"The connection to the server was lost (Changing to the remote folder \"/trap\"): the server did not answer "
       u"within 2 seconds"},
      {"cwdendless", 2,
       u"The connection to the server was lost (Changing to the remote folder \"/trap\"): the server did not answer "
       u"within 2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.language == 1 ? " in French" : ""));
    Restart(c.mode);
    zftp::test::WriteFile(server.Root() / "trap" / "f.bin", "f");
    auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
    ASSERT_EQ(zcom::PutProperty(d.Get(), u"Language", Variant(std::int32_t{c.language})), zcom::S_OK);
    ConnectAsFilled();
    std::vector<std::u16string> log;
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      w.FTP().SetResponseTimeoutSeconds(2);
      zc::Node* trap = NodeNamed(w, u"trap");
      ASSERT_NE(trap, nullptr);
      user.AnswerMessage();
      ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *trap));
      log = LogLines(w);
      EXPECT_FALSE(w.FTP().Connected());
      EXPECT_EQ(w.RemoteSystemDir().Nodes().Count(), 0);
      user.CloseBox(w);
    });
    EXPECT_EQ(zelmar::ftp::testing::OpenFromFtp(d.Get()), u"");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.reason) << zcom::Utf16ToUtf8(log.back());
    for (const auto& line : log) {
      EXPECT_EQ(line.find(u"no open connection"), std::u16string::npos) << zcom::Utf16ToUtf8(line);
      EXPECT_EQ(line.find(u"Aucune connexion"), std::u16string::npos) << zcom::Utf16ToUtf8(line);
    }
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_EQ(user.Messages().back().prompt, Strings().Text(FtpText::MG_FTP_CONNECTION_LOST));
  }
}

// An upload the server kept only half of is no saved file: the log says so with both counts, in
// the window's language.
TEST_F(ClientFaults, AnUploadTheServerDidNotKeepWholeIsNotSaved) {
  server.Stop();
  zftp::test::FtpServer::Options options;
  options.scriptedMode = "halfstore";
  options.bytes = 5000;
  std::string error;
  ASSERT_TRUE(server.Start(options, &error)) << error;
  zftp::test::WriteFile(server.LocalDir() / "data.bin", std::string(10000, 'd'));
  for (const std::int16_t language : {2, 1}) {
    SCOPED_TRACE(language);
    auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
    ASSERT_EQ(zcom::PutProperty(d.Get(), u"Language", Variant(std::int32_t{language})), zcom::S_OK);
    ConnectAsFilled();
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
      const std::vector<std::u16string> log = LogLines(w);
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(),
                language == 2
                    ? u"Uploading to \"/data.bin\" failed: the server holds only 5000 bytes of the file, while 10000 "
                      u"were sent."
                    : u"L'envoi vers \"/data.bin\" a échoué : le serveur ne détient que 5000 octets du fichier, "
                      u"alors que 10000 ont été envoyés.");
      user.CloseBox(w);
    });
    user.AnswerInput(u"data.bin");
    Variant r;
    std::vector<Variant> args{Variant(U((server.LocalDir() / "data.bin").string()))};
    ASSERT_EQ(zcom::CallMethod(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
    EXPECT_FALSE(r.BoolVal());
  }
}

// An upload name no server takes is refused with a message that says why, and nothing is sent.
TEST_F(ClientFaults, AnUploadNameTooLongForAServerIsRefusedBeforeSending) {
  zftp::test::WriteFile(server.LocalDir() / "page.html", "<p>a</p>\n");
  auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
  ConnectAsFilled();
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    const int lines = w.FtpLog->ListItems().Count();
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.FtpLog->ListItems().Count(), lines);
    EXPECT_TRUE(w.FTP().Connected());
    user.CloseBox(w);
  });
  user.AnswerInput(std::u16string(10000, u'n') + u".html");
  user.AnswerMessage();
  Variant r;
  std::vector<Variant> args{Variant(U((server.LocalDir() / "page.html").string()))};
  ASSERT_EQ(zcom::CallMethod(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
  EXPECT_FALSE(r.BoolVal());
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].prompt,
            u"This name is too long for an FTP server: 10005 bytes, where servers take at most 255.");
  EXPECT_EQ(user.Messages()[0].style, 48);
  EXPECT_TRUE(zftp::test::Entries(server.Root()).empty());
  EXPECT_EQ(server.Log().find("Command too long"), std::string::npos);
}

// While a download waits on a server that sends a few bytes a second, the window keeps letting
// pending messages run (it repaints), many times before the transfer ends at its low-speed limit; a
// close that comes meanwhile waits for the transfer, which leaves no file.
TEST_F(ClientFaults, TheWindowKeepsLettingMessagesRunWhileADownloadWaits) {
  Restart("trickle");
  zftp::test::WriteFile(server.Root() / "big.bin", std::string(1000000, 'b'));
  auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
  ConnectAsFilled();
  int during = 0;
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    w.FTP().SetLowSpeedTimeSeconds(2);
    zc::ListItem* row = w.RemoteSystemFiles->FindItem(u"big.bin");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(user.ClickRow(*w.RemoteSystemFiles, *row));
    user.SaveAs(u"big.bin");
    user.OnDoEvents([] {});                                    // the download's log line
    user.OnDoEvents([&] { EXPECT_FALSE(user.CloseBox(w)); });  // the first progress report
    user.AnswerMessage();                                      // the connection lost at the low-speed limit
    const int before = user.DoEventsCount();
    EXPECT_TRUE(user.ClickButton(*w.FTPClientToolbar, FrmFtpClient::kTransferButton));
    during = user.DoEventsCount() - before;
  });
  EXPECT_EQ(zelmar::ftp::testing::OpenFromFtp(d.Get()), u"");
  // The transfer lasted at least the two seconds of the limit; reports came about ten a second.
  EXPECT_GE(during, 5);
  EXPECT_TRUE(zftp::test::Entries(server.LocalDir()).empty());
}

// A server that takes the connection and never greets: the connect dialog stays on screen while the
// attempt runs, and its Cancel, or its close box, stops the attempt at once, long before the connect
// limit; the window then opens disconnected, its log saying that the connection was stopped, in
// the library's language.
TEST_F(ClientFaults, TheConnectDialogStopsAConnectionTheServerNeverGreets) {
  Restart("nogreeting");
  for (const auto& c : zelmar::ftp::testing::kConnectStops) {
    SCOPED_TRACE(c.what);
    auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
    ASSERT_EQ(zcom::PutProperty(d.Get(), u"Language", Variant(std::int32_t{c.language})), zcom::S_OK);
    ConnectAsFilled();
    user.OnDoEvents([] {});                                                   // the connect line of the log
    user.OnDoEvents(zelmar::ftp::testing::StopWhileConnecting(user, c.how));  // the attempt's first progress
    std::vector<std::u16string> log;
    user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
      log = LogLines(w);
      EXPECT_FALSE(w.FTP().Connected());
      EXPECT_TRUE(w.FTPClientToolbar->Buttons()(FrmFtpClient::kConnectButton).Enabled());
      user.CloseBox(w);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zelmar::ftp::testing::OpenFromFtp(d.Get()), u"");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(
        log, (std::vector<std::u16string>{Strings().Text(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()),
                                          zelmar::ftp::testing::StoppedConnectLine(U(server.HostPort()), c.language)}));
    EXPECT_FALSE(frmFtpConnect().IsLoaded());
    EXPECT_EQ(user.PendingSteps(), 0);
  }
}

// Cancel pressed right after Connect, before the dialog is shown again to connect (its window
// stays on the screen meanwhile, and a click reaches it): the attempt stops before it starts, as a
// Cancel while connecting stops it, and the window opens disconnected.
TEST_F(ClientFaults, ACancelRightAfterConnectStopsTheAttempt) {
  Restart("nogreeting");
  auto d = zelmar::ftp::testing::SingleClientFor(server, server.Settings().password);
  user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
    EXPECT_TRUE(user.Click(*f.cmdConnect));
    EXPECT_TRUE(user.Click(*f.cmdCancel));
  });
  std::vector<std::u16string> log;
  user.OnForm<FrmFtpClient>(u"frmFTPClient", [&](FrmFtpClient& w) {
    log = LogLines(w);
    EXPECT_FALSE(w.FTP().Connected());
    user.CloseBox(w);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(zelmar::ftp::testing::OpenFromFtp(d.Get()), u"");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(log, (std::vector<std::u16string>{Strings().Text(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()),
                                              zelmar::ftp::testing::StoppedConnectLine(U(server.HostPort()), 2)}));
  EXPECT_FALSE(frmFtpConnect().IsLoaded());
  EXPECT_EQ(user.PendingSteps(), 0);
}

}  // namespace
