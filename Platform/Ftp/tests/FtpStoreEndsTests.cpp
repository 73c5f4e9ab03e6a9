// Every wait of a transfer ends: a server that answers a store in a way that does not take the
// bytes, or that gives its verdict while the bytes are still on their way (in the client's socket
// buffers included), ends the transfer at once with its reply quoted, or at the limit that the
// message names.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FtpTestUtil.h"

namespace zftp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class FtpStoreEnds : public ScriptedFtpTest {
 protected:
  // The server again in `mode`, answering with `reply`; a new connection with short limits.
  void Restart(const char* mode, const std::string& reply = "", std::int64_t bytes = 0, double delay = 0) {
    server.Stop();
    FtpServer::Options options;
    options.scriptedMode = mode;
    options.reply = reply;
    options.bytes = bytes;
    options.delaySeconds = delay;
    StartWith(options, false);
    if (IsSkipped()) return;
    SetServer(ftp, server);
    ftp.SetConnectTimeoutSeconds(2);
    ftp.SetResponseTimeoutSeconds(3);
    ftp.SetLowSpeedTimeSeconds(3);
    ftp.OpenConnection();
  }
  // Uploads `size` bytes as "up.bin"; the failure's text, and how long the upload took.
  std::string FailedUpload(std::size_t size, std::int32_t number, double* seconds) {
    WriteFile(server.LocalDir() / "up.bin", Bytes(size, 3));
    ftp.SetBinaryTransfer(true);
    ftp.SetLocalFile(U((server.LocalDir() / "up.bin").string()));
    ftp.SetRemoteFile(u"up.bin");
    const auto start = Clock::now();
    const std::string text = Error([&] { ftp.UploadFile(); }, number);
    *seconds = SecondsSince(start);
    return text;
  }
  // Downloads a file of `size` bytes as "big.bin"; the failure's text, and how long it took.
  std::string FailedDownload(std::size_t size, std::int32_t number, double* seconds) {
    WriteFile(server.Root() / "big.bin", Bytes(size, 9));
    ftp.SetBinaryTransfer(true);
    ftp.SetRemoteFile(u"big.bin");
    ftp.SetLocalFile(U((server.LocalDir() / "big.bin").string()));
    const auto start = Clock::now();
    const std::string text = Error([&] { ftp.DownloadFile(); }, number);
    *seconds = SecondsSince(start);
    return text;
  }
};

// A file small enough for the systems' buffers, one that fills them, one far larger.
const std::vector<std::size_t> kSizes = {10000, 300000, 3000000};

// A store answered with a reply of the wrong kind ends at once; one opened and then never read,
// or never answered, ends at the reply limit or at the low-speed limit (the time the server takes
// the bytes in its buffers decides which), as the message says; one answered while the bytes are
// still on their way ends at once with the server's verdict. Only a transfer the server opened, or
// a store whose own answer may still come (after one of the wrong kind), may have left an
// incomplete file.
TEST_F(FtpStoreEnds, EveryStoreTheServerDoesNotTakeEndsAtOnceOrAtALimitItNames) {
  struct Case {
    const char* what;
    const char* mode;
    std::string reply;
    std::int64_t bytes;
    std::int32_t number;
    std::vector<std::string> says;  // one of these
    double seconds;                 // at most
    bool incomplete;
  };
  const std::string outOfStep =
      "the server's replies no longer match the requests (the server answered \"331 Need account for storing files.\")";
  const Case cases[] = {
      {"a reply of the wrong kind",
       "storreply",
       "331 Need account for storing files.",
       0,
       kErrTransferFailed,
       {outOfStep},
       1.5,
       true},
      {"opened, then nothing",
       "storreply",
       "150 Ok to send data.",
       0,
       kErrConnectionLost,
       {"the server did not answer within 3 seconds",
        "the transfer was too slow: fewer than 3072 bytes moved in 3 seconds"},
       12,
       true},
      // A success that confirms no store leaves the store's own reply awaited.
      {"opened, then a success that is no verdict",
       "storreply",
       "150 Ok to send data.\n200 Command okay.",
       0,
       kErrConnectionLost,
       {"the server did not answer within 3 seconds",
        "the transfer was too slow: fewer than 3072 bytes moved in 3 seconds"},
       12,
       true},
      {"no answer", "storsilent", "", 0, kErrConnectionLost, {"the server did not answer within 3 seconds"}, 6, false},
      // A line of a code and a blank ends a reply, whatever the code of its first line.
      {"refused in a reply of several lines that ends with another code",
       "storreply",
       "150-Opening the data connection.\n452 Disk full.",
       0,
       kErrRemoteRefused,
       {"Uploading to \"/up.bin\" failed: the server refused to store the file: 452 Disk full."},
       1.5,
       false},
      {"refused and closed",
       "stor421",
       "",
       0,
       kErrConnectionLost,
       {"421 Service not available, closing control connection."},
       1.5,
       false},
      {"a refusal while the bytes go",
       "storcut",
       "452 Disk full.",
       5000,
       kErrTransferFailed,
       {"Uploading to \"/up.bin\" failed: 452 Disk full. The remote file may be incomplete."},
       1.5,
       true},
      {"no data connection",
       "pasvhole",
       "",
       0,
       kErrConnectionLost,
       {"the data connection was not made within 2 seconds"},
       5,
       false},
  };
  for (const Case& c : cases) {
    for (std::size_t size : kSizes) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(size) + " bytes");
      Restart(c.mode, c.reply, c.bytes);
      if (IsSkipped()) return;
      double seconds = 0;
      const std::string text = FailedUpload(size, c.number, &seconds);
      EXPECT_LT(seconds, c.seconds) << text;
      bool said = false;
      for (const std::string& one : c.says) said = said || text.find(one) != std::string::npos;
      EXPECT_TRUE(said) << text;
      EXPECT_EQ(text.find("may be incomplete") != std::string::npos, c.incomplete) << text;
      EXPECT_EQ(ftp.Connected(), c.number != kErrConnectionLost);
    }
  }
}

// A server that takes the first 5,000 bytes of a store, then ends the session ("421", both
// connections closed) is quoted at once, whether the rest of the file is still in the client's
// hands or already in the system's socket buffers, and whether the server closes at once or a
// moment later.
TEST_F(FtpStoreEnds, ARefusalDuringAStoreIsQuotedAtOnceWhateverTheFileSize) {
  for (double delay : {0.0, 0.5}) {
    for (std::size_t size : {100000u, 300000u, 3000000u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, the server closing after " + std::to_string(delay) + " s");
      Restart("storcut", "", 5000, delay);
      if (IsSkipped()) return;
      ftp.SetLowSpeedTimeSeconds(20);
      ftp.SetResponseTimeoutSeconds(20);
      double seconds = 0;
      const std::string text = FailedUpload(size, kErrConnectionLost, &seconds);
      EXPECT_LT(seconds, delay + 3) << text;
      EXPECT_EQ(text,
                "The connection to the server was lost (Uploading to \"/up.bin\"): 421 Disk quota exceeded, closing "
                "control connection. The remote file may be incomplete.");
    }
  }
}

// A server that cannot write or read the file resets the data connection and gives its verdict
// right after: the verdict is quoted, not the reset the client meets first, at once, whatever the
// file's size. A refusal leaves the client connected (the next request opens a new connection); a
// "421" ends the session. No partial file is left.
TEST_F(FtpStoreEnds, AVerdictRightAfterTheDataConnectionIsResetIsQuoted) {
  struct Case {
    const char* mode;
    std::string reply;
    std::int32_t number;
    std::string says;
  };
  const Case cases[] = {
      {"storabort", "451 Failure writing to local file.", kErrTransferFailed,
       "Uploading to \"/up.bin\" failed: 451 Failure writing to local file. The remote file may be incomplete."},
      {"storabort", "421 Disk quota exceeded, closing control connection.", kErrConnectionLost,
       "The connection to the server was lost (Uploading to \"/up.bin\"): 421 Disk quota exceeded, closing control "
       "connection. The remote file may be incomplete."},
      {"retrabort", "426 Failure reading the local file.", kErrTransferFailed,
       "Downloading \"/big.bin\" failed: 426 Failure reading the local file."},
  };
  for (const Case& c : cases) {
    const bool upload = std::string(c.mode) == "storabort";
    for (std::size_t size : {300000u, 3000000u}) {
      SCOPED_TRACE(c.reply + ", " + std::to_string(size) + " bytes");
      Restart(c.mode, c.reply, 20000);
      if (IsSkipped()) return;
      ftp.SetLowSpeedTimeSeconds(20);
      ftp.SetResponseTimeoutSeconds(20);
      fs::remove(server.LocalDir() / "up.bin");
      double seconds = 0;
      const std::string text =
          upload ? FailedUpload(size, c.number, &seconds) : FailedDownload(size, c.number, &seconds);
      // Nothing of a download is left beside the local file given.
      EXPECT_EQ(Entries(server.LocalDir()), upload ? std::vector<std::string>{"up.bin"} : std::vector<std::string>{});
      EXPECT_LT(seconds, 3.0) << text;
      EXPECT_EQ(text, c.says);
      EXPECT_EQ(ftp.Connected(), c.number != kErrConnectionLost);
    }
  }
}

// A server that stops sending a file and gives its verdict meanwhile ends the download at once,
// quoted, and no partial file is left.
TEST_F(FtpStoreEnds, AReplyDuringADownloadEndsItAtOnce) {
  struct Case {
    const char* reply;
    std::int32_t number;
  };
  for (const Case& c : {Case{"421 Timeout, closing control connection.", kErrConnectionLost},
                        Case{"426 Connection closed; transfer aborted.", kErrTransferFailed}}) {
    SCOPED_TRACE(c.reply);
    Restart("stall", c.reply);
    if (IsSkipped()) return;
    ftp.SetLowSpeedTimeSeconds(20);
    ftp.SetResponseTimeoutSeconds(20);
    double seconds = 0;
    const std::string text = FailedDownload(1000000, c.number, &seconds);
    EXPECT_LT(seconds, 3.0) << text;
    EXPECT_NE(text.find(c.reply), std::string::npos) << text;
    EXPECT_TRUE(Entries(server.LocalDir()).empty());
  }
}

}  // namespace
}  // namespace zftp::test
