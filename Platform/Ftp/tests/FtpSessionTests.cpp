// The client's session against servers that greet slowly or without end or answer CWD slowly,
// and the wait for the data connection.
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class FtpSession : public ScriptedFtpTest {};

TEST_F(FtpSession, GreetingsThatNeverEndFailAtTheConnectLimitAndSaySo) {
  struct Case {
    const char* mode;
  };
  // The connect limit covers the login folder's question after the login, too.
  for (const Case& c : {Case{"tricklegreeting"}, Case{"endlessgreeting"}, Case{"pwdstall"}}) {
    SCOPED_TRACE(c.mode);
    server.Stop();
    Start(c.mode, FtpServer::Options().password, false);
    if (IsSkipped()) return;
    SetServer(ftp, server);
    ftp.SetConnectTimeoutSeconds(2);
    ftp.SetResponseTimeoutSeconds(7);
    const auto start = Clock::now();
    const std::string text = Error([&] { ftp.OpenConnection(); }, kErrConnectFailed);
    EXPECT_LT(SecondsSince(start), 6.0);
    // The limit that ended it, not the reply timeout nor the server's unfinished text.
    EXPECT_NE(text.find("within 2 seconds"), std::string::npos) << text;
    EXPECT_EQ(text.find("7 seconds"), std::string::npos) << text;
    EXPECT_EQ(text.find("Endless welcome"), std::string::npos) << text;
    EXPECT_FALSE(ftp.Connected());
  }
}

// While a server that took the connection keeps its greeting back, the progress handler runs every
// tenth of a second or so (a window can take a cancel then), and an abort or a close asked for from
// it ends the attempt at once, said as such in the session's language.
TEST_F(FtpSession, AConnectionWaitingForItsGreetingRaisesProgressAndStopsWhenAsked) {
  struct Case {
    const char* what;
    std::int32_t language;
    std::function<void(EzFtp&)> stop;
    const char* text;
  };
  const Case cases[] = {
      {"AbortTransfer", 2, [](EzFtp& f) { f.SetAbortTransfer(true); }, "Connecting to the server \"%s\" was aborted."},
      {"CloseConnection", 2, [](EzFtp& f) { f.CloseConnection(); }, "Connecting to the server \"%s\" was aborted."},
      {"in French", 1, [](EzFtp& f) { f.SetAbortTransfer(true); },
       "L'établissement de la connexion au serveur \"%s\" a été interrompu."},
  };
  Start("nogreeting", FtpServer::Options().password, false);
  if (IsSkipped()) return;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EzFtp f;
    SetServer(f, server);
    f.SetMessageLanguage(c.language);
    f.SetConnectTimeoutSeconds(20);
    int calls = 0;
    f.TransferProgress = [&](std::int64_t done, std::int64_t total) {
      EXPECT_EQ(done, 0);
      EXPECT_EQ(total, 0);
      if (++calls == 3) c.stop(f);
    };
    const auto start = Clock::now();
    const std::string text = ExpectError([&] { f.OpenConnection(); }, kErrTransferAborted, server.Settings().password);
    EXPECT_EQ(calls, 3);
    EXPECT_LT(SecondsSince(start), 2.0);
    char expected[200];
    std::snprintf(expected, sizeof expected, c.text, server.HostPort().c_str());
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(f.Connected());
  }
}

// A listing that never ends but trickles valid lines fast enough for the low-speed limit ends at
// the listing's own time limit, and says so.
TEST_F(FtpSession, AListingThatTricklesWithoutEndEndsAtTheListingLimit) {
  Start("tricklelist");
  ftp.SetListingTimeoutSeconds(2);
  const std::string text = Error([&] { ftp.ListRemoteDirectory(u"*.*"); }, kErrConnectionLost);
  EXPECT_NE(text.find("longer than the limit of 2 seconds"), std::string::npos) << text;
  EXPECT_EQ(EzFtp().ListingTimeoutSeconds(), 120);  // the default
  EXPECT_EQ(EzFtp().LinkCheckSeconds(), 20);
  // Other operations keep the total limit.
  Connect(ftp, server);
  ftp.SetRemoteDirectory(u"/");
  EXPECT_EQ(ftp.RemoteDirectory(), u"/");
}

// The checks of a listing's links (which of them open as folders) share a time of their own: a
// server that answers them slowly, or not in that time, gets its remaining links shown as files, the
// listing itself succeeds, and the session goes on on a connection in step.
TEST_F(FtpSession, SlowLinkChecksEndAtTheirTimeAndTheListingSucceeds) {
  struct Case {
    const char* what;
    double delay;  // each CWD's answer
    int checkSeconds;
    int folders;  // links shown as folders
  };
  for (const Case& c : {Case{"answered in time", 0.2, 20, 3}, Case{"the time runs out", 1.2, 2, 1},
                        Case{"no answer in time", 3, 1, 0}}) {
    SCOPED_TRACE(c.what);
    server.Stop();
    Start("slowcwd", FtpServer::Options().password, true, c.delay);
    if (IsSkipped()) return;
    fs::create_directories(server.Root() / "real");
    std::string listing;
    for (int i = 0; i < 3; ++i) {
      if (!fs::is_symlink(server.Root() / ("link" + std::to_string(i))))
        fs::create_directory_symlink("real", server.Root() / ("link" + std::to_string(i)));
      char line[128];
      std::snprintf(line, sizeof line, "lrwxrwxrwx    1 o g 4 Jan 01 12:00 link%d -> real\r\n", i);
      listing += line;
    }
    WriteFile(listingFile, listing + "-rw-r--r--    1 o g 4 Jan 01 12:00 plain.txt\r\n");
    ftp.SetLinkCheckSeconds(c.checkSeconds);
    ftp.SetResponseTimeoutSeconds(30);
    ftp.SetConnectTimeoutSeconds(30);  // a data connection's wait counts from its request's start
    const auto listed = List(ftp);
    ASSERT_EQ(listed.size(), 4u);
    int folders = 0;
    for (const auto& [name, entry] : listed) folders += entry.attributes == kAttrDirectory;
    EXPECT_EQ(folders, c.folders);
    EXPECT_EQ(listed.at("plain.txt").attributes, kAttrNormal);
    // The next request is answered by its own reply, not by a late answer to a check.
    ftp.SetRemoteDirectory(u"real");
    EXPECT_EQ(ftp.RemoteDirectory(), u"/real");
  }
}

// Runs on one CPU while it lives (and so does a server started meanwhile).
class OneCpu {
 public:
  OneCpu() {
    cpu_set_t one;
    CPU_ZERO(&one);
    pinned_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    for (int cpu = 0; pinned_ && cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &saved_)) continue;
      CPU_SET(cpu, &one);
      pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
      break;
    }
  }
  ~OneCpu() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

TEST(FtpSessionTiming, NoUploadWaitsASecondForItsDataConnection) {
  // Client and server on one CPU: the server's passive reply often arrives before the transfer
  // library has finished sending the command, the case in which it used to sit a second
  // with no socket to watch before it opened the data connection (about one upload in eight).
  if (!FtpServer::Available()) GTEST_SKIP() << "pyftpdlib missing";
  OneCpu oneCpu;
  FtpServer server;
  std::string error;
  ASSERT_TRUE(server.Start({}, &error)) << error;
  EzFtp ftp;
  Connect(ftp, server);
  WriteFile(server.LocalDir() / "page.htm", "<p>small</p>\n");
  ftp.SetLocalFile(U((server.LocalDir() / "page.htm").string()));
  int waited = 0;
  for (int i = 0; i < 60; ++i) {
    ftp.SetRemoteFile(U("page" + std::to_string(i) + ".htm"));  // the same folder: EPSV comes first
    const auto start = Clock::now();
    ftp.UploadFile();
    const double seconds = SecondsSince(start);
    if (seconds >= 0.9 && seconds < 1.5) ++waited;
  }
  // The stall hit about half of these uploads; one or two slow ones on a machine busy with other
  // work are not it.
  EXPECT_LE(waited, 2);
  EXPECT_EQ(ReadFile(server.Root() / "page59.htm"), "<p>small</p>\n");
}

}  // namespace
}  // namespace zftp::test
